#pragma once
// COptimalMeshDialog: the cut-out mesh editor. The user shapes the flat geometry of an embedded mesh
// asset over the texture of a material (outline points, pivot, mask, anchors, vertex colours and the
// straightening band) in its 2D view, generates outlines from the texture's opacity, and saves the
// result into the mesh's "High", "Med" and "Low" levels; the saves of one session are one undo step
// on the asset library, together with the action that opened the editor on a new mesh. Created once by the
// mesh pane and reused. GUI thread only.

#include "assets/Assets.h"
#include "editors/CutoutGeometry.h"
#include "widgets/ClickAwayDialog.h"

#include <QImage>

class CColorButton;
class CMiniColorDialog;
class CNoWheelComboBox;
class COpenGLPreview;
class COptimalMeshWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSplitter;
class QToolButton;

class COptimalMeshDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    explicit COptimalMeshDialog(QWidget* pParent);
    ~COptimalMeshDialog() override;

    // Binds the dialog to the mesh (already embedded) of the library and runs it modally.
    int EditMesh(CAssets* pAssets, CAssets::SMesh* pMesh);
    // Binds without running: what EditMesh does before exec.
    void BindMesh(CAssets* pAssets, CAssets::SMesh* pMesh);

    // Generates an outline from the opacity (slices or adaptive, with or without the centre column).
    void GenerateOutline(bool bAdaptive, bool bCentre);
    // Builds the mesh from the view's state into vPoints / vIndices and hands it to the view.
    void BuildMesh(std::vector<EyeVec3>& vPoints, std::vector<uint32_t>& vIndices);
    // The alpha grid of the current material at the height, masked by the view's mask with bMask.
    void BuildAlphaGrid(int nHeight, bool bMask, SCutoutBitGrid& rOut);
    void UpdateMainLabel();

    bool HasUnsavedChanges() const { return m_bUnsaved; }
    const SCutoutBitGrid& GetAlphaGrid() const { return m_cAlpha; }
    COptimalMeshWidget* GetView() const { return m_pwPreview; }

  public slots:
    void IntChanged(int);
    void SpinnerChange(double);
    void Other();
    void ModeChange();
    void ResetPoints();
    void ResetMask();
    void ColorClicked();
    void ColorChanged(QColor cColor);
    void ResetColor();
    void ResetAnchors();
    void ColorTypeChanged();
    void CenterMoved();
    void MaterialChanged(int);
    void SaveButton();
    void LoadButton();
    void UpdatePreviews();
    void StraightenLinear();
    void StraghtenReset();
    void GenerateSlices();
    void GenerateSlicesCenter();
    void GenerateAdaptive();
    void GenerateAdaptiveCenter();
    void Done();

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

  private:
    void BuildForm();
    CAssets::SMaterial* CurrentMaterial();
    CAssets::SMesh* Mesh() const;
    // Reads the material's colour, opacity and height pictures (once per material and files).
    void LoadMaterialPictures(CAssets::SMaterial& rMaterial);
    // The pictures the view shows for the display switches and the band.
    void UpdateViewTexture();
    // Asks before unsaved changes are dropped; whether the dialog may close.
    bool ConfirmClose();
    int SenderSlot(QPushButton* const (&apButtons)[3]) const;

    CAssets* m_pAssets = nullptr;
    // The edited mesh, looked up by id at each use: an undo restores the library while the editor is
    // open, and the record it held may then be another.
    int32_t m_nMeshId = -1;
    // The undo step this session's saves belong to (0 before the first).
    uint64_t m_nSessionUndoState = 0;
    bool m_bLoading = false;
    bool m_bUnsaved = false;
    SCutoutBitGrid m_cAlpha;
    CMiniColorDialog* m_pColorPopup = nullptr;

    // The current material's pictures, row 0 at v = 0.
    int32_t m_nPictureMaterial = -2;
    std::string m_strPictureKey;
    SCutoutOpacity m_sOpacity;
    QImage m_cColor;
    QImage m_cHeight;
    bool m_bOpacityUsable = false;

  public:
    // The form's widgets, by their object names.
    QToolButton* m_pAddPoints = nullptr;
    QToolButton* m_pSelectMove = nullptr;
    QToolButton* m_pRemovePoints = nullptr;
    QToolButton* m_pResetPoints = nullptr;
    QToolButton* m_pMirror = nullptr;
    CNoWheelComboBox* m_pMaterial = nullptr;
    QCheckBox* m_pShowColor = nullptr;
    QCheckBox* m_pShowOpacity = nullptr;
    QCheckBox* m_pShowHeight = nullptr;
    QComboBox* m_pUVWarnings = nullptr;
    QCheckBox* m_pShowAllMeshes = nullptr;
    QToolButton* m_pAddMask = nullptr;
    QToolButton* m_pRemoveMask = nullptr;
    QToolButton* m_pResetMask = nullptr;
    QToolButton* m_pStraighten = nullptr;
    QToolButton* m_pStraightenStraighten = nullptr;
    QToolButton* m_pResetStraighten = nullptr;
    QSlider* m_pSnapThreshold = nullptr;
    QSlider* m_pTessellation = nullptr;
    CNoWheelComboBox* m_pTesselationStyle = nullptr;
    QCheckBox* m_pwDoubleSided = nullptr;
    QSlider* m_pGenerateVertices = nullptr;
    QToolButton* m_pGenerateSlices = nullptr;
    QToolButton* m_pGenerateLRSlices = nullptr;
    QToolButton* m_pGenerateAdaptive = nullptr;
    QToolButton* m_pPaint = nullptr;
    CColorButton* m_pPaintColor = nullptr;
    QToolButton* m_pResetColor = nullptr;
    QToolButton* m_pAddAnchors = nullptr;
    QToolButton* m_pRemoveAnchors = nullptr;
    QToolButton* m_pResetAnchors = nullptr;
    QSplitter* m_pSplitter = nullptr;
    COptimalMeshWidget* m_pwPreview = nullptr;
    QLabel* m_pMainLabel = nullptr;
    QPushButton* m_apLoad[3] = {};
    QPushButton* m_apSave[3] = {};
    COpenGLPreview* m_apSlotPreview[3] = {};
    QLabel* m_apSlotLabel[3] = {};
    QPushButton* m_pDone = nullptr;
    QToolButton* m_apModes[9] = {};
};
