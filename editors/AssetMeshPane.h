#pragma once
// CAssetMeshPane: the dock in which the user edits the mesh assets of the model in the active tree
// window: the mesh list, a 3D preview of the current mesh with its counts, the three level-of-detail
// files (typed, browsed, detected, reloaded, exported as OBJ), adding meshes from files or drops, the
// add/remove dialog, copy and paste of whole meshes, a drag of the mesh onto the model, and the mesh
// settings (orientation, flips, winding, wind axes, scale, further levels). Every edit is one undo step
// on the asset library. Built once by the main window and bound by SetModel. GUI thread only.

#include "assets/Assets.h"
#include "widgets/MyLineEdit.h"

#include <QDockWidget>

#include <functional>
#include <map>
#include <set>
#include <string>

class CDoubleSpinBox;
class COptimalMeshDialog;
class CNoWheelComboBox;
class COpenGLPreview;
class CTreeModel;
class QAction;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QMimeData;
class QPushButton;
class QResizeEvent;
class QToolButton;

class CAssetMeshPane : public QDockWidget, public CCMyLineEditBuddy
{
    Q_OBJECT

  public:
    // Actions of the copy/paste menu, by the number each action carries in its data.
    enum ECopyPaste : int
    {
        eCopy = 0,
        ePaste = 1,
        ePasteNew = 2,
        eDuplicate = 3
    };

    // The filter of every mesh file dialog; the drag-enter test looks extensions up in it.
    static const char* const c_szMeshFilter;

    explicit CAssetMeshPane(QWidget* pParent);
    ~CAssetMeshPane() override;

    // Binds the pane to the model's asset library (null unbinds it) and refreshes; the cut-out mesh of
    // the material the model's last pick found becomes current.
    void SetModel(CTreeModel* pModel);
    // Fills every control from the current mesh.
    void RefreshControls();
    // The idle pass's refresh; bGeometryChanged makes the preview rebuild its geometry.
    void OnIdleRefresh(bool bGeometryChanged);
    // The text field of a level gained the focus: the preview shows that level.
    void LineEditFocused(QLineEdit* pEdit) override;

    // The position of the current mesh in the library's mesh list; -1 when there is none.
    int GetCurrentMesh() const { return m_nCurrentMesh; }
    // The copy/paste menu's action carrying the number (ECopyPaste); null for another number.
    QAction* GetCopyPasteAction(int nData) const;
    // The payload of a drag of the current mesh (null without one); the caller owns it.
    QMimeData* MakeDragData();
    // Whether a drag carrying these data may be dropped on the pane: every URL's extension is one of
    // the mesh filter's.
    bool AcceptsDrop(const QMimeData* pData) const;

    // Writes into the Med and Low files of the mesh the files of the chosen file's folder that follow
    // it in the listing and are named like it with "lod" and a number; levels without a find keep
    // their files.
    static void FindLodFiles(const std::string& strPath, CAssets::SMesh& rMesh);
    // The combo position that shows the orientation code, and back.
    static int OrientPosition(int nOrient) { return nOrient < 6 ? nOrient + 4 : nOrient - 6; }
    // The growth-axis entry (0 to 5: +X +Y +Z -X -Y -Z) of a wind vector, and the ripple entry (0
    // Normal, 1 X, 2 Y, 3 Z) of a mesh.
    static int WindPosition(const EyeVec3& vWind);
    static int RipplePosition(const SMeshInfo& rMesh);
    // Half the absolute UV cross product summed over the first level with triangles, square-rooted;
    // false when no level has triangles.
    static bool ComputeUVScale(const SMeshInfo& rMesh, float& rfScale);
    // The settings of each mesh that shape the geometry made from it, by id.
    static std::map<int32_t, std::string> GetSettingKeys(const CAssets& rAssets);
    // Recomputes the generators that use one of the meshes: directly, through a mesh whose further
    // levels chain to it, or through a material that cuts it out; nothing else.
    static void InvalidateUsers(CTreeModel& rModel, const CAssets& rAssets, std::set<int32_t> setMeshes);
    // The same for the meshes whose settings keys differ from those taken before, or that came or went.
    static void InvalidateChangedUsers(CTreeModel& rModel, const CAssets& rAssets,
                                       const std::map<int32_t, std::string>& mapBefore);

    // How the pane asks for files (parent, caption, filter, start); empty results mean cancelled.
    using TOpenFileNames = std::function<QStringList(QWidget*, const QString&, const QString&)>;
    using TFileName = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    void SetOpenFileNamesHandler(TOpenFileNames fn) { m_fnOpenFileNames = std::move(fn); }
    void SetOpenFileNameHandler(TFileName fn) { m_fnOpenFileName = std::move(fn); }
    void SetSaveFileNameHandler(TFileName fn) { m_fnSaveFileName = std::move(fn); }

  public slots:
    void NameComboChange(int iCurrentIndex);
    // Adds a mesh for each file the user chooses, with the level files found beside it.
    void AddSpecial();
    void AddRemove();
    void Browse();
    void Reload();
    void FixWinding(bool bState);
    void FlipNormals(bool bState);
    void DraftIsSimple(bool bState);
    void Filename();
    void slotCopyPaste(bool);
    void CollisionScaleStartScroll();
    void WeightStartScroll();
    void CollisionScaleChanged(double dValue);
    void WeightChanged(double dValue);
    void CollisionScaleDone();
    void WeightDone();
    void EndScroll();
    void Drag();
    void FlipChange(int);
    void OrientChange(int);
    void WindChange(int);
    void RippleChange(int);
    void LodIndexChanged(int nIndex);
    void Export();
    void SlotCollection(bool);
    void SlotSpineStyle(int);
    void SlotPivotStyle(int);
    void SlotAlignmentHelp(bool);
    void EditCutout(int iMaterialID);
    void EditCutout();
    void MoreChanged(int);
    void ScaleStartScroll();
    void ScaleChanged(double dValue);
    void ScaleDone();
    void ComputeScale();

  protected:
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    void BuildForm();
    void Connect();
    CAssets::SMesh* Current();
    // Whether a slot may change the current mesh: bound, not refreshing, one chosen.
    bool CanEdit();
    void RecordUndo(const char* szAction);
    // The model's mesh lists follow the library and the generators that use the meshes (by default
    // the current one) compute again.
    void RefreshModelChoices();
    void RefreshModelChoices(const std::set<int32_t>& setMeshes);
    void RefreshAssetPanes();
    // The question with Yes and No; whether the user answered Yes.
    bool Ask(const char* szQuestion);
    // The level (0 to 2) whose widget among the three is the sender; -1 for another sender.
    template <class TWidget> int SenderLevel(TWidget* const (&apWidgets)[3]) const;
    // Adds a mesh named after the file, with the file as its High level; the new mesh's index.
    unsigned AddMeshFromFile(const std::string& strPath, bool bFindLods);
    // After meshes were added: the last one becomes current and everything that lists meshes follows.
    void ShowAddedMesh(unsigned nIndex, bool bRaise);
    // Adds a copy of the source under the name (made unique), keeping its own id, and makes it current.
    void AddCopyOf(const CAssets::SMesh& sSource, const std::string& strName);
    // The transform settings act through a fresh load of every level.
    void ReloadAfterTransform();
    // Settings slots: record the step, write the field through the function, then the follow-ups.
    void StartValueDrag(const char* szAction);
    void ValueDragged(const CDoubleSpinBox* pSpin, float SMeshInfo::*pField);
    void FinishValue(const CDoubleSpinBox* pSpin, float SMeshInfo::*pField, const char* szAction);

    CTreeModel* m_pModel = nullptr;
    CAssets* m_pAssets = nullptr;
    int m_nCurrentMesh = -1;
    bool m_bRefreshing = false;
    bool m_bHasCopy = false;
    bool m_bSpinning = false;
    // Set while a browsed or dropped file reaches Filename.
    bool m_bFileChosen = false;
    CAssets::SMesh m_sClipboard;
    // Made at the first EditCutout, owned by the main window, reused.
    COptimalMeshDialog* m_pCutoutEditor = nullptr;
    TOpenFileNames m_fnOpenFileNames;
    TFileName m_fnOpenFileName;
    TFileName m_fnSaveFileName;

    QWidget* m_pContents = nullptr;
    QPushButton* m_pwDrag = nullptr;
    CNoWheelComboBox* m_pwNameCombo = nullptr;
    QPushButton* m_pwAddRemove = nullptr;
    QPushButton* m_pwAddSpecial = nullptr;
    QToolButton* m_pwCopyPaste = nullptr;
    QAction* m_apCopyPaste[4] = {};
    CMyLineEdit* m_apFilename[3] = {};
    QPushButton* m_apBrowse[3] = {};
    QPushButton* m_apReload[3] = {};
    QPushButton* m_apExport[3] = {};
    QPushButton* m_pMakeCutout = nullptr;
    // Made when the first model is bound.
    COpenGLPreview* m_pwPreview = nullptr;
    QWidget* m_pPreviewHolder = nullptr;
    CNoWheelComboBox* m_pwLodCombo = nullptr;
    QLabel* m_pwStats = nullptr;
    QCheckBox* m_pwShowAlignmentHelp = nullptr;
    CNoWheelComboBox* m_pMoreLods = nullptr;
    QCheckBox* m_pSimpleAtDraft = nullptr;
    QWidget* m_pDraft = nullptr;
    QLabel* m_pDraftLabel = nullptr;
    CNoWheelComboBox* m_pwOrient = nullptr;
    CNoWheelComboBox* m_pwFlip = nullptr;
    QCheckBox* m_pwFlipNormals = nullptr;
    QCheckBox* m_pwFixWinding = nullptr;
    QGroupBox* m_pwCollectionGroupBox = nullptr;
    QComboBox* m_pwSpineCollectionStyle = nullptr;
    QComboBox* m_pwPivotStyle = nullptr;
    CNoWheelComboBox* m_pwWind = nullptr;
    CNoWheelComboBox* m_pwRipple = nullptr;
    CDoubleSpinBox* m_pwScale = nullptr;
    QPushButton* m_pwComputeScale = nullptr;
    QGroupBox* m_pwProxyGroupBox = nullptr;
    CDoubleSpinBox* m_pwCollisionScale = nullptr;
    CDoubleSpinBox* m_pwWeight = nullptr;
};
