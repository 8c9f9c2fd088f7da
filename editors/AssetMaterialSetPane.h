#pragma once
// CAssetMaterialSetPane: the dock that edits the material sets of the model in the active tree window.
// A set is a material of the library whose IsGroup flag is set; it stands for a weighted list of plain
// materials, its members. The pane shows one set at a time, chosen in a name combo: the add/remove
// dialog, copy and paste of whole sets, dragging the set onto the model, the set's season override
// with its own season curve, and one row per member with its material, weight, season curve (that of
// the member material itself) and preview. Every edit of the library is one undo step that records
// the whole asset library. Built once by the main window, tabbed with the material pane, and bound to
// the active tree's model by SetModel. GUI thread only.

#include "assets/Assets.h"
#include "eye/EyePropertyContainer.h"

#include <QDockWidget>
#include <QWidget>

#include <set>
#include <vector>

class CDoubleSpinBox;
class CNoWheelComboBox;
class CSplineButton;
class CSplineProperty;
class CTreeModel;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The widgets of one member row (the form "MaterialGroupChild"), built in code.
class Ui_MaterialGroupChild
{
  public:
    void setupUi(QWidget* pRow);

    QGridLayout* gridLayout = nullptr;
    QToolButton* m_pDelete = nullptr;
    QComboBox* m_pMaterial = nullptr;
    QLabel* label = nullptr;
    CDoubleSpinBox* m_pWeight = nullptr;
    QLabel* label_2 = nullptr;
    CSplineButton* m_pSeason = nullptr;
    QPushButton* m_pPreview = nullptr;
};

// One member row of the material set pane: the member's material, weight, season curve and preview,
// and a button that deletes the member. Its curve property belongs to the pane's property container
// and goes with the row.
class CMaterialGroupChildWidget : public QWidget, public Ui_MaterialGroupChild
{
    Q_OBJECT

  public:
    explicit CMaterialGroupChildWidget(QWidget* pParent = nullptr);
    ~CMaterialGroupChildWidget() override;
    // Takes the curve property out of its container (and out of an open curve editor).
    void ReleaseSeasonCurve();

    // "SeasonCurve": its profile curve mirrors the member material's season curve.
    CSplineProperty* m_pSeasonCurve = nullptr;
};

class CAssetMaterialSetPane : public QDockWidget, public EyePropertyContainer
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

    explicit CAssetMaterialSetPane(QWidget* pParent);
    ~CAssetMaterialSetPane() override;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // After a curve property of the pane changed: the set's season curve and each member material's
    // season curve take the curves of the pane's properties.
    void Compute() override;

    // Binds the pane to the model's asset library (null unbinds it) and refreshes; the first set that
    // holds the material the model's last pick found becomes the current one.
    void SetModel(CTreeModel* pModel);
    // Refills every control from the current set.
    void RefreshControls();
    // Builds one member row showing the material with the id (none for an unknown id) and appends it.
    void AddChildRow(int iMaterialID);
    // The index of the member row that is the widget's parent; -1 for none (also for a null widget).
    int FindChildRow(QWidget* pSender) const;

    // The library the pane edits; null while no tree is open.
    CAssets* GetAssets() const { return m_pAssets; }
    // The position of the current set in the library's material list; -1 when there is none.
    int GetCurrentSet() const { return m_nCurrentSet; }
    const std::vector<CMaterialGroupChildWidget*>& GetChildRows() const { return m_vChildRows; }
    // The set's own season curve property.
    CSplineProperty* GetSeasonCurve() const { return m_pSeasonCurve; }
    // The copy/paste menu's action carrying the number (ECopyPaste); null for another number.
    QAction* GetCopyPasteAction(int nData) const;
    // The payload of a drag of the current set (null without one); the caller owns it.
    QMimeData* MakeDragData() const;

  public slots:
    void NameComboChange(int iCurrentIndex);
    // Adds, removes, renames and reorders the sets through the add/remove dialog.
    void AddRemove();
    void slotCopyPaste(bool);
    void EndScroll();
    // Starts a drag of the current set (its GX_Material payload) onto the model.
    void Drag();
    void AddChild();
    void OverrideChanged(bool bChecked);
    void SlotSeasonCurve();
    void ChildMaterialChanged(int);
    void ChildMaterialDelete();
    void ChildMaterialSeasonCurve();
    void ChildMaterialWeightChanged(double dValue);
    void ChildMaterialWeightDone();
    void ChildMaterialWeightStartScroll();
    void ChildMaterialPreviewClicked();

  private:
    void BuildForm();
    // The current set, or null while there is none (or no library).
    CAssets::SMaterial* CurrentSet();
    // Whether a slot may act on the current set: bound, not refreshing, a set chosen.
    bool CanEdit();
    // The member whose row sent the signal, when a slot may act on it; -1 otherwise.
    int SenderMember();
    void RecordUndo(const char* szAction);
    // Fills member row i from member i of the current set (with the refreshing flag set).
    void FillChildRow(size_t i);
    // The row's material combo lists every plain material; the one with the id is selected (none for
    // an unknown id, or "<INVALID>" with bMarkInvalid); whether the id was found.
    bool FillMaterialCombo(QComboBox* pCombo, int32_t nMaterialID, bool bMarkInvalid);
    // The row's preview button shows the preview of the material with the id (no icon without one).
    void ShowPreview(QPushButton* pButton, int32_t nMaterialID);
    // The geometry that uses the materials, or a set that holds one of them, computes again.
    void InvalidateUsers(std::set<int32_t> setMaterials);
    // The geometry that uses the current set computes again, and the view is redrawn.
    void SetChanged();
    // Ends an operation that added a set: it becomes current and everything that lists sets follows.
    void FinishNewSet();

    CTreeModel* m_pModel = nullptr;
    CAssets* m_pAssets = nullptr;
    std::vector<CMaterialGroupChildWidget*> m_vChildRows;
    int m_nCurrentSet = -1;
    // Set for the whole of RefreshControls: the slots the changed controls reach return at once.
    bool m_bRefreshingControls = false;
    bool m_bHasCopy = false;
    bool m_bWeightDrag = false;
    CAssets::SMaterial m_sHeldCopy;
    CSplineProperty* m_pSeasonCurve = nullptr;

    QWidget* m_pContents = nullptr;
    QPushButton* m_pwDrag = nullptr;
    CNoWheelComboBox* m_pwNameCombo = nullptr;
    QPushButton* m_pwAddRemove = nullptr;
    QToolButton* m_pwCopyPaste = nullptr;
    QAction* m_apCopyPaste[4] = {};
    QCheckBox* m_pOverrideSeason = nullptr;
    CSplineButton* m_pwSeason_2 = nullptr;
    QGroupBox* m_pChildren = nullptr;
    QPushButton* m_pAddChild = nullptr;
    QScrollArea* m_pChildrenScroll = nullptr;
    QWidget* m_pChildrenContents = nullptr;
    QVBoxLayout* m_pChildrenLayout = nullptr;
};
