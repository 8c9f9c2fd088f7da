#pragma once
// CAssetMaterialPane: the dock in which the user edits the plain materials of the model in the active
// tree window: a name combo to choose the current material, its preview, the copy/paste menu (copy,
// paste, paste new, paste map adjustments, duplicate), making a set from it, its settings (its season
// curve in the program's curve editor, its variation colours in the compact colour picker) and its
// twelve map tiles, whose thumbnails open the map editor. Every edit is one undo step that records the
// whole asset library; after an edit that changes the material's look the preview is stored in the
// material as its 50 x 50 thumbnail. Built once by the main window and bound to the active tree's
// model by SetModel. GUI thread only.

#include "assets/Assets.h"
#include "eye/EyePropertyContainer.h"

#include <QDockWidget>
#include <QPointer>

#include <functional>
#include <map>
#include <set>
#include <string>

class CColorButton;
class CDoubleSpinBox;
class CMapDialog;
class CSplineButton;
class CSplineProperty;
class CNoWheelComboBox;
class COpenGLPreview;
class COpenGLPushButton;
class CTreeModel;
class CUVMeshDialog;
class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QMimeData;
class QPushButton;
class QResizeEvent;
class QScrollArea;
class QShowEvent;
class QSlider;
class QTabWidget;
class QToolButton;

class CAssetMaterialPane : public QDockWidget, public EyePropertyContainer
{
    Q_OBJECT

  public:
    // Actions of the copy/paste menu, by the number each action carries in its data.
    enum ECopyPaste : int
    {
        eCopy = 0,
        ePaste = 1,
        ePasteNew = 2,
        eDuplicate = 3,
        ePasteMapAdjustments = 4
    };

    explicit CAssetMaterialPane(QWidget* pParent);
    ~CAssetMaterialPane() override;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // After the pane's season curve property changed (in the curve editor): the current material's
    // season curve takes it, and the generators that use the material compute again.
    void Compute() override;

    // Binds the pane to the model's asset library (null unbinds it) and refreshes; a material the
    // model's last pick found becomes the current one.
    void SetModel(CTreeModel* pModel);
    // Re-reads the current material and the library into every control.
    void RefreshControls();
    // Repaints the preview, the map thumbnails and the open map editor without re-reading anything.
    void RepaintPreviews();
    // Stores the preview, drawn at 50 x 50 and encoded as PNG, as the current material's thumbnail
    // (no undo step). Nothing while the preview is hidden or the material's colour texture is not
    // built yet: the stored thumbnail stays.
    void RenderPreviewImage();
    // Places the twelve map tiles in rows of as many columns as fit the maps' scroll area.
    void LayoutMapTiles();

    // The position of the current material in the library's material list; -1 when there is none.
    int GetCurrentMaterial() const { return m_nCurrentMaterial; }
    // The library the pane edits; null while no tree is open.
    CAssets* GetAssets() const { return m_pAssets; }
    // The season curve property ("SeasonCurve") the curve editor edits.
    CSplineProperty* GetSeasonCurve() const { return m_pSeasonCurve; }
    // The map editor, made by the first click on a map tile's thumbnail; null before.
    CMapDialog* GetMapDialog() const { return m_pMapDialog; }
    // The copy/paste menu's action carrying the number (ECopyPaste); null for another number.
    QAction* GetCopyPasteAction(int nData) const;
    // The payload of a drag of the current material (null without one); the caller owns it.
    QMimeData* MakeDragData();
    // How the pane asks for image files (parent, caption, filter); an empty list means cancelled.
    using TOpenFileNames = std::function<QStringList(QWidget*, const QString&, const QString&)>;
    void SetOpenFileNamesHandler(TOpenFileNames fnOpen) { m_fnOpenFileNames = std::move(fnOpen); }
    // What of each material the geometry takes from it (back side, cut-out meshes, set members, UV
    // areas, season), by id; GetGeometryChanges answers the materials whose part differs from the keys
    // taken before (or that came or went), with the sets that hold them.
    static std::map<int32_t, std::string> GetGeometryKeys(const CAssets& rAssets);
    static std::set<int32_t> GetGeometryChanges(const CAssets& rAssets,
                                                const std::map<int32_t, std::string>& mapBefore);
    // The materials and every set that holds one of them.
    static std::set<int32_t> WithSetsHolding(const CAssets& rAssets, std::set<int32_t> setMaterials);
    // When the file beside strFile named with the suffix before its extension exists: with bApply it
    // becomes the map's file (in white, read as it is when it is EXR or HDR). Whether it exists.
    static bool TrySiblingMap(const std::string& strFile, const std::string& strSuffix,
                              CAssets::SMaterial& rMaterial, int iIndex, bool bApply);

  public slots:
    void NameComboChange(int iCurrentIndex);
    // Adds a material for each image file the user chooses, with the maps found beside it.
    void AddSpecial();
    // Adds, removes, renames and reorders the materials through the add/remove dialog.
    void AddRemove();
    // Starts a drag of the current material (its GX_Material payload) onto the model.
    void Drag();
    void slotCopyPaste(bool);
    void UserData();
    void EndScroll();
    void TwoSidedToggled(bool bState);
    void UnwrapScaleChanged(double dValue);
    void UnwrapScaleDone();
    void UnwrapScaleStartScroll();
    void MakeGroup();
    void VariationAmountChange(int);
    void VariationColorChanged(QColor cColor);
    void ResolutionComboChanged(int nSelection);
    void AtlasChanged(int);
    void AtlasNameChanged();
    void BackSpacingChanged(double dValue);
    void BackSpacingDone();
    void BackSpacingStartScroll();
    void BackMaterialChanged(int);
    void MapEnabledButton();
    // A map tile's colour button opens the compact colour picker; its changes come to ColorChanged.
    void MapColorButton();
    void ColorChanged(QColor cColor);
    // A map tile's thumbnail opens the map editor on the map; its reports come to MapEdited.
    void MapImageButton();
    void MapEdited(bool bSaveForUndo, bool bForceReload);
    // The season button opens the curve editor on the season curve property.
    void SlotSeasonCurve();
    // A variation colour button opens the compact colour picker; its changes come to
    // VariationColorChanged.
    void VariationColorClicked();
    void MapValueChanged(double dValue);
    void MapValueDone();
    void MapValueStartScroll();
    void TextureFileDropped(QString strFile);
    void UnwrapActionChanged(int);
    void AddMesh();
    void CutoutMeshChanged(int);
    // A cut-out row's go-to button: shows the row's mesh in the mesh pane (nothing for a row without one).
    void GoToMesh();
    void DeleteSupplementalMesh();
    // A cut-out row's "Edit...": makes the row's mesh when it has none, then opens the cut-out editor on it.
    void GenerateMesh();
    // The UV areas tab: a new area opened in the UV area editor, a row's area opened, a row's area
    // removed, and the editor's report of an edit it wrote into the area.
    void AddUV();
    void EditUV();
    void DeleteUV();
    void UVEdited(bool bSaveForUndo);
    // Writes the current material's areas to a UV areas file; appends the areas of one.
    void SaveUVs();
    void LoadUVs();

  protected:
    // Before a preview of the pane paints, it is pointed at the current material's record again: the
    // library may have moved its records (a material added elsewhere) since the last refresh.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

  private:
    void BuildForm();
    // One map tile: a box titled with the label holding the value control (a colour button or a
    // number), the texture button and the enable toggle over its corner.
    void CreateMapRow(int nSlot, const char* szLabel, bool bColor);
    // The tile whose control of the array is the sender (the edited map slot then); -1 for none.
    template <class TWidget> int FindMapTile(TWidget* const (&apWidgets)[CAssets::eMapCount]);
    // Records the step of an edit of the map: its name lower-cased, " change".
    void RecordMapUndo(int nSlot);
    // A Height map edit also rebuilds the displacement the material makes from it.
    void HeightStep(int nSlot);
    // The current material, or null while there is none (or no library).
    CAssets::SMaterial* Current();
    // Whether an editing slot may change the current material: bound, not refreshing, one chosen.
    bool CanEdit();
    void RecordUndo(const char* szAction);
    // The model is told that every node's material and displacement choices follow the library.
    void RefreshModelChoices();
    // After a change of the current material's geometry (back side, cut-out meshes, a paste over it):
    // the generators that use it compute again.
    void RecomputeUsers();
    // Adds a material under the name, assigned from the source, keeping its own id and made-unique
    // name, and makes it current.
    void AddCopyOf(const CAssets::SMaterial& sSource, const std::string& strName);
    // A drag on a spin box records its step at its start; a typed value at its end, when it changed
    // the stored field.
    void StartValueDrag(const char* szAction);
    void FinishValue(const QDoubleSpinBox* pSpin, float CAssets::SMaterial::*pField, const char* szAction,
                     void (CAssetMaterialPane::*pfnApply)());
    void ApplyBackSpacing();
    // The cut-out mesh rows: one per cut-out mesh slot of the current material, each showing it.
    void RefreshCutoutRows(const CAssets::SMaterial& rMaterial);
    // The row (0: the primary cut-out mesh) whose widget at the position in the row is the object.
    int FindCutoutRow(QObject* pWidget, int nPosition) const;
    // The row of the container whose widget at the position in the row is the object; -1 for none.
    static int FindRow(const QWidget* pContainer, QObject* pWidget, int nPosition);
    // The UV area rows: one per area of the current material, its edit button showing its name.
    void RefreshUVRows(const CAssets::SMaterial& rMaterial);

  public:
    // A UV areas file ("UVAreas" holding one "UVArea" per area): written in list order; read, the
    // areas in file order (false, nothing read, for a file that does not load or has another root).
    static bool WriteUVAreasFile(const std::string& strFile, const std::vector<CAssets::SUVArea>& vAreas);
    static bool ReadUVAreasFile(const std::string& strFile, std::vector<CAssets::SUVArea>& vAreas);

  private:
    void ApplyUnwrapScale();

    CTreeModel* m_pModel = nullptr;
    CAssets* m_pAssets = nullptr;
    int m_nCurrentMaterial = -1;
    bool m_bUpdating = false;
    bool m_bHasCopy = false;
    bool m_bValueDrag = false;
    CAssets::SMaterial m_sHeldCopy;
    TOpenFileNames m_fnOpenFileNames;

    QWidget* m_pContents = nullptr;
    CNoWheelComboBox* m_pwNameCombo = nullptr;
    QPushButton* m_pwDrag = nullptr;
    QPushButton* m_pwAddRemove = nullptr;
    QPushButton* m_pwAddSpecial = nullptr;
    QToolButton* m_pwCopyPaste = nullptr;
    QAction* m_apCopyPaste[5] = {};
    // Made when the first model is bound.
    COpenGLPreview* m_pwPreview = nullptr;
    QTabWidget* m_pSettingsTabs = nullptr;
    QCheckBox* m_pwTwoSided = nullptr;
    CColorButton* m_apVariations[3] = {};
    QSlider* m_pVariationAmount = nullptr;
    CNoWheelComboBox* m_pBackMaterial = nullptr;
    CDoubleSpinBox* m_pBackSpacing = nullptr;
    CDoubleSpinBox* m_pwUnwrapScale = nullptr;
    CNoWheelComboBox* m_pAtlas = nullptr;
    QLineEdit* m_pAtlasName = nullptr;
    CNoWheelComboBox* m_pwResolutionCombo = nullptr;
    QLineEdit* m_pwUserData = nullptr;
    QPushButton* m_pMakeNewGroup = nullptr;
    QPushButton* m_pAddMeshButton = nullptr;
    CNoWheelComboBox* m_pUnwrapAction = nullptr;
    QWidget* m_pMeshScrollContents = nullptr;
    QPushButton* m_pAddUVButton = nullptr;
    QWidget* m_pUVScrollContents = nullptr;
    // The UV area editor: made by the first EditUV, owned by the main window.
    QPointer<CUVMeshDialog> m_pUVDialog;
    QScrollArea* m_pMapsScroll = nullptr;
    QWidget* m_pMaps = nullptr;
    // The map tiles by map slot, made with the preview.
    QGroupBox* m_apMapTiles[CAssets::eMapCount] = {};
    QWidget* m_apMapValues[CAssets::eMapCount] = {};
    QToolButton* m_apMapEnabled[CAssets::eMapCount] = {};
    COpenGLPushButton* m_apMapButtons[CAssets::eMapCount] = {};
    CColorButton* m_apMapColors[CAssets::eMapCount] = {};
    CDoubleSpinBox* m_apMapNumbers[CAssets::eMapCount] = {};
    int m_nEditedMap = -1;
    bool m_bUndoPending = false;
    CSplineButton* m_pwSeason = nullptr;
    CSplineProperty* m_pSeasonCurve = nullptr;
    CMapDialog* m_pMapDialog = nullptr;
    // The record the previews were last given; compared with the current one before they paint.
    CAssets::SMaterial* m_pShownMaterial = nullptr;
    // The Color map's file when the map editor was last opened: a new Color file starts the search
    // for the material's other maps beside it.
    std::string m_strFileAtDialogOpen;
    // The variation button the colour picker was last opened from; null before.
    CColorButton* m_pVariationEdited = nullptr;
};
