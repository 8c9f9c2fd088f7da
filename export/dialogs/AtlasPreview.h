#pragma once
// CAtlasPreview: the OpenGL view of the game export dialog that shows the texture atlas the export is
// about to build. Each atlas entry (one unwrap group of the export context) is drawn at its place in
// the atlas square with its material's colour texture; the user selects entries by clicking and moves,
// rotates or scales them with the mouse. The dialog reads these adjustments back, keyed by the
// entry's name (the group's key text).

#include "export/context/UnwrapLayout.h"
#include "platform/QtOpenGL.h"

#include <QImage>
#include <QPoint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CExportContext;
class CTreeModel;
class QOpenGLFramebufferObject;

// The points of one batch in an atlas entry: the batch's texture offset, its indexed texture
// coordinates taken three at a time (with the side-record offset taken off where the group uses it)
// and per point the mesh vertex's own texture coordinate.
struct SAtlasTriangleList
{
    EyeVec2 m_vOffset;
    std::vector<EyeVec2> m_vPoints;
    std::vector<EyeVec2> m_vOwnCoords;
};

// One entry of the atlas as the preview draws and edits it. Positions are atlas units (the atlas spans
// 0 to 1 on both axes), angles radians.
struct SAtlasEntry
{
    int32_t m_nMaterial = 0;
    // Lower-left corner and size of the entry's place.
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    // The adjustment: offset, scale about the centre of the place, rotation about that centre.
    float X = 0.0f, Y = 0.0f, ScaleX = 1.0f, ScaleY = 1.0f, Rotation = 0.0f;
    bool selected = false;
    bool fullHeight = false;
    // Bounds of the entry's texture coordinates in its turned frame, and that turn.
    float umin = 0.0f, vmin = 0.0f, umax = 1.0f, vmax = 1.0f;
    float textureRotation = 0.0f;
    // A tiling (opaque) entry fills its whole bounds: one quad instead of the triangles.
    bool boundsQuad = false;
    std::vector<SAtlasTriangleList> m_vLists;
};

using TAtlasEntries = std::map<SUnwrapGroupKey, SAtlasEntry>;

// The entries of the context's unwrap groups, with the preview and original coordinates the batches
// carry (m_vExtraA, m_vExtraB) and each group's adjustment.
TAtlasEntries AtlasEntriesOf(const CExportContext& rContext);
// Where a texture coordinate of a triangle list lands in the atlas (atlas units), the adjustment
// applied; the same mapping the export's vertex writers use.
EyeVec2 AtlasEntryPlace(const SAtlasEntry& rEntry, const EyeVec2& vPoint);
// The centre of the entry's adjusted place in the atlas (atlas units).
EyeVec2 AtlasEntryCentre(const SAtlasEntry& rEntry);
// The entries whose X, Y, ScaleX, ScaleY or Rotation differs from 0, 0, 1, 1, 0 by at least 0.00001,
// keyed by the entry's key text.
TAtlasAdjustments AtlasEntryAdjustments(const TAtlasEntries& rEntries);
// The view's half extents at zoom 1 (b across, a up): the atlas square is the largest centred square
// of a widget of that size.
void AtlasViewAspect(int nWidth, int nHeight, float& rfA, float& rfB);
// The pan kept inside the atlas at the zoom (no pan at zoom 1).
void ClampAtlasPan(float fZoom, float fA, float fB, float& rfPanX, float& rfPanY);

class CAtlasPreview : public QOpenGLWidget
{
    Q_OBJECT

  public:
    explicit CAtlasPreview(QWidget* pParent);
    ~CAtlasPreview() override;

    // Replaces the entries by a copy of the context's atlas entries and keeps the model (for its
    // materials and preview program) and the context; neither is owned. The caller repaints.
    void SetAtlas(CTreeModel* pModel, CExportContext* pContext);
    // Shows the named atlas (empty: the default one), clears every selection and repaints.
    void SetAtlasName(const std::string& strName);
    const std::string& GetAtlasName() const { return m_strAtlasName; }
    // 0 move, 1 rotate, 2 uniform scale, 3 scale; repaints and emits nothing.
    void SetTool(int nTool);
    int GetTool() const { return m_nTool; }
    // Empties the map, then adds every entry whose adjustment is not the identity.
    void GetAdjustments(TAtlasAdjustments& rAdjustments) const;
    const TAtlasEntries& GetEntries() const { return m_mapEntries; }
    TAtlasEntries& Entries() { return m_mapEntries; }
    float GetZoom() const { return m_fZoom; }
    float GetPanX() const { return m_fPanX; }
    float GetPanY() const { return m_fPanY; }
    // The widget position of an atlas point (atlas units) at the current zoom and pan.
    QPoint WidgetPosition(const EyeVec2& vAtlasPoint) const;

  signals:
    // The tool changed from the keyboard.
    void ToolChanged();

  public slots:
    // Every entry back to offset 0, 0, scale 1, 1, rotation 0; the selection stays. Repaints.
    void ResetAtlasAdjustments();

  protected:
    void paintGL() override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;

  private:
    // The material of an entry's id: the context's for ids above 0, else the library's default.
    const CAssets::SMaterial* EntryMaterial(const SAtlasEntry& rEntry) const;
    std::string EntryAtlasName(const SAtlasEntry& rEntry) const;
    void DrawEntry(const SAtlasEntry& rEntry, bool bTextured) const;
    void RenderPickPass(float fA, float fB);
    void Pick(const QPoint& cPosition, bool bToggle);

    CTreeModel* m_pModel = nullptr;
    CExportContext* m_pContext = nullptr;
    TAtlasEntries m_mapEntries;
    std::unique_ptr<QOpenGLFramebufferObject> m_pPickBuffer;
    QImage m_cPickImage;
    bool m_bPickPending = false;
    QPoint m_cLastPosition;
    std::string m_strAtlasName;
    int m_nTool = 0;
    float m_fPanX = 0.0f;
    float m_fPanY = 0.0f;
    float m_fZoom = 1.0f;
};
