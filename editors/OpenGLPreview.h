#pragma once
// A small OpenGL view of one asset of the current model (a material, a mesh with its anchors and
// leaf references, a displacement image, a mask image or one texture map of a material), and a
// push button whose face is the preview of one texture map and that takes dropped image files.
// GUI thread only.
#include "platform/QtOpenGL.h"

#include "assets/Assets.h"

#include <QPoint>
#include <QPushButton>

#include <memory>

class CGpuBatch;
class CTreeModel;
class EyeTexture;
class EyeTextureText;
class QImage;
class QCursor;
class QOpenGLFramebufferObject;

// The main window's own cursor answered by the named getter (rotate, size-all), or Qt's shape
// without a main window.
QCursor MainWindowCursor(const char* szGetter, Qt::CursorShape eFallback);

class COpenGLPreview : public QOpenGLWidget
{
    Q_OBJECT
  public:
    enum EKind : int
    {
        eKindMaterial = 0,
        eKindMesh = 1,
        eKindDisplacement = 2,
        eKindMask = 3,
        eKindMap = 4
    };

    explicit COpenGLPreview(QWidget* pParent);
    ~COpenGLPreview() override;

    // Shows the material on the sample meshes with the default orbit angles (the rest of the view
    // is kept); the widget asks for height-for-width.
    void SetMaterial(CAssets::SMaterial* pMaterial);
    // Shows the mesh turned 30 degrees about Z, then -30 degrees about X; bShowColors draws its
    // vertex colours.
    void SetMesh(CAssets::SMesh* pMesh, bool bShowColors);
    // The mesh level shown; a change rebuilds the geometry.
    void SetLod(int nLod);
    void SetDisplacement(CAssets::SRoughness* pDisplacement);
    void SetMask(CAssets::SMask* pMask);
    // One map (0 Color, 1 Opacity, 2 Normal, 3 Gloss, 4 Specular, 5 Metallic, 6 SubsurfaceColor,
    // 7 SubsurfaceAmount, 8 Height, 9 Custom, 10 Custom2, 11 AO) of the material, tinted by the map
    // colour with bTint.
    void SetMap(CAssets::SMaterial* pMaterial, int nMapIndex, bool bTint);
    // The map index SetMap and ShowMap take for a map slot of the library (CAssets::EMaterialMap):
    // the two orders differ from the AO slot on.
    static int MapIndexOfSlot(int nSlot);
    // A map preview then fits its zoom to the widget at every paint; other kinds ignore it.
    void EnableAutoFit();
    // Rebuilds the cached geometry or image at the next paint and repaints.
    void Refresh();
    // The preview drawn at 50 x 50, top side up; the widget keeps its size.
    QPixmap GrabThumbnail();
    int heightForWidth(int w) const override;

    // The view values: the mesh orientation (kind 1), azimuth and polar angle (kind 0), or zoom and
    // horizontal and vertical pan (kinds 2 to 4).
    const float* View() const { return m_afView; }
    int Kind() const { return m_eKind; }
    // The mesh's own origin in the preview's normalised space (where the axis tripod stands).
    const float* Origin() const { return m_vOrigin; }
    // Whether the widget's GL set-up ran (false after a failed start of the GL entry points).
    bool IsGLReady() const { return m_bGLReady; }
    // Times the mesh geometry was compiled; a toggle that needs new geometry raises it.
    int MeshBuildCount() const { return m_nMeshBuilds; }
    bool m_bLit = true;
    bool m_bCullBackfaces = false;
    bool m_bScribed = true;
    bool m_bShowUniqueUVs = false;

    // The mesh pane's alignment-help switch, read by every mesh preview at each paint.
    static bool s_bShowAlignmentHelp;
    // Starts the GL entry points (glewInit); tests replace it to see a failed start.
    static unsigned (*s_pfnStartGL)();
    // The half extents of an image of iw x ih texels fitted into a widget of w x h pixels.
    static void FitHalfExtents(int w, int h, float fImageWidth, float fImageHeight, float& rfHx, float& rfHy);
    // The zoom of a map preview in auto-fit mode for the two pixel-per-texel ratios.
    static float AutoFitZoom(float fx, float fy);
    // Reads one sample mesh file into the batch (emptied first); false, with the batch empty, when
    // the file is missing or damaged.
    static bool LoadSampleMesh(const std::string& strFile, CGpuBatch& rBatch);
    // The folder of the material preview's sample meshes (app_data/Asset Bars by default); they are
    // read again from there at the next material paint. An empty name restores the default.
    static void SetSampleMeshFolder(const QString& strFolder);
    // Vertices of the sphere (0), card (1) and base (2) as loaded; 0 before loading or without file.
    static int SampleMeshVertexCount(int nMesh);
    // Plain unlit drawing: lighting, culling, depth test, normalisation, vertex and fragment programs,
    // the shader program, texturing, alpha test and colour material off.
    static void DisableShading();
    // Binds the model's texture-preview program with the current matrices for one map shown from
    // the GL texture (bAlphaPart: the texture's alpha part as grey), with the map's adjustments and
    // the tint; false, with nothing bound, when the model has no such program.
    static bool BindMapPreviewProgram(CTreeModel& rModel, uint32_t uiTexture,
                                      const CAssets::SMaterialMap& rMap, bool bNormalMap, bool bAlphaPart,
                                      const EyeVec3& vTint);

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

  private:
    struct SSampleMeshes;
    static SSampleMeshes& Samples();
    void ReleaseGLObject();
    void SetKind(int eKind);
    // A displacement or mask image: shown whole, from the front.
    void SetImageAsset(int eKind, void* pAsset);
    void SetIdentityView();
    void SquareViewport();
    void DrawErrorMark();
    void DrawMaterial();
    void BuildMeshList();
    void DrawMesh();
    void DrawUniqueUVs();
    void DrawOverlapWarning();
    void DrawImage(const float* pfImage, int nWidth, int nHeight, const std::string& strFilename);
    void DrawMap();
    // Clamps the pans of an image kind to the zoom and the half extents.
    void ClampPan(float fHx, float fHy);
    void DefaultMeshView();
    void DefaultMaterialView();

    int m_eKind = eKindMesh;
    void* m_pAsset = nullptr;
    int m_nMapIndex = 0;
    bool m_bDirty = true;
    unsigned m_uiGLObject = 0;
    QPoint m_ptLastMouse;
    int m_nWidth = 0;
    int m_nHeight = 0;
    float m_afView[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int m_nLod = 0;
    float m_vOrigin[3] = {0, 0, 0};
    bool m_bAutoFit = false;
    bool m_bTint = false;
    bool m_bVertexColors = false;
    bool m_bGLReady = false;
    bool m_bHasList = false;
    float m_fMeshExtent = 0.0f;
    int m_nMeshBuilds = 0;
    std::unique_ptr<EyeTexture> m_pAlignmentHelpTexture;
    std::unique_ptr<EyeTextureText> m_pText;
    std::unique_ptr<QOpenGLFramebufferObject> m_pThumbnailFbo;
    std::unique_ptr<QImage> m_pThumbnailImage;
};

class COpenGLPushButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit COpenGLPushButton(QWidget* pParent);
    ~COpenGLPushButton() override;

    // Repaints the preview while it shows.
    void UpdatePreview();
    // Dropped image files are taken (FileDropped) while on.
    void SetAcceptFileDrops(bool bAccept);
    // Shows the material's map on the button's face when the button is enabled and returns the
    // preview; a disabled button hides it and returns null.
    COpenGLPreview* ShowMap(CAssets::SMaterial* pMaterial, int nMapIndex);
    COpenGLPreview* Preview() const { return m_pPreview; }
    // Whether a file of this name may be dropped: its extension (after the last ".", any case) is
    // bmp, gif, jpg, jpeg, png, tga, tif or tiff.
    static bool IsDroppableImage(const QString& strFilename);

  signals:
    void FileDropped(const QString& strFilename);

  protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

  private:
    COpenGLPreview* m_pPreview = nullptr;
    bool m_bAcceptFileDrops = false;
};
