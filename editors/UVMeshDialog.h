#pragma once
// CUVMeshDialog: the "Edit Atlas UVs" popup in which the user shapes one UV area of a material: its
// name, its four corners in fields and in the view, the edit mode and the clamp to the texture. Each
// change is written into the area at once; the pane hears of it through UVAreaChanged one second
// after the first change of a burst (at once when the popup closes), and only the first report after
// opening asks for an undo step. GUI thread only.

#include "assets/Assets.h"
#include "widgets/ClickAwayDialog.h"

class CDoubleSpinBox;
class CUVMeshWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;

struct Ui_UVMeshDialog
{
    QLineEdit* m_pName = nullptr;
    // X and Y of corners 0 to 3.
    CDoubleSpinBox* m_pX0 = nullptr;
    CDoubleSpinBox* m_pY0 = nullptr;
    CDoubleSpinBox* m_pX1 = nullptr;
    CDoubleSpinBox* m_pY1 = nullptr;
    CDoubleSpinBox* m_pX2 = nullptr;
    CDoubleSpinBox* m_pY2 = nullptr;
    CDoubleSpinBox* m_pX3 = nullptr;
    CDoubleSpinBox* m_pY3 = nullptr;
    QComboBox* m_pMode = nullptr;
    QLabel* m_pClampLabel = nullptr;
    QCheckBox* m_pClamp = nullptr;
    QRadioButton* m_pShowColor = nullptr;
    QRadioButton* m_pShowOpacity = nullptr;
    QCheckBox* m_pShowAll = nullptr;
    CUVMeshWidget* m_pwPreview = nullptr;

    // The spin box of corner k's x (bY false) or y.
    CDoubleSpinBox* Corner(int k, bool bY) const;
};

class CUVMeshDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    explicit CUVMeshDialog(QWidget* pParent);
    ~CUVMeshDialog() override;

    // Opens the dialog on area nArea of the library's material, writes it back unchanged and shows,
    // raises and activates the popup. The area is reached through the library, the material's id and
    // the index at every use, so that a library whose material list was rebuilt (undo) is never
    // written through a stale pointer.
    void EditArea(CAssets* pAssets, CAssets::SMaterial* pMaterial, int nArea);
    // Lets go of the library: later edits write nowhere, and the popup hides (a pending report is
    // sent first). For a library that goes away or an area list that loses the edited area.
    void Unbind();

    Ui_UVMeshDialog* GetForm() const { return m_pUi; }
    // The edited material (null while unbound or when the library no longer has it).
    CAssets::SMaterial* GetMaterial() const;
    int GetArea() const { return m_nArea; }
    bool IsReportPending() const;
    // The edited area as it was when EditArea opened it (the state an undo step must keep, since the
    // first report comes after the change is already in the record); null while unbound.
    const CAssets::SUVArea* GetAreaAtOpening() const
    {
        return Area() != nullptr ? &m_sAreaAtOpening : nullptr;
    }
    // The edited area's record, or null while the dialog is not bound to a valid one.
    CAssets::SUVArea* Area() const;

  signals:
    // The edited area's record already holds the new values; bSaveForUndo is true for the first
    // report after the dialog was opened on an area.
    void UVAreaChanged(bool bSaveForUndo);

  public slots:
    void ComputeFromUI();
    void ComputeFromUI(double);
    void ComputeFromUI(int);
    void UpdateUI();
    void Save();
    void EmitTimer();
    void ChangeView();

  protected:
    bool event(QEvent* pEvent) override;

  private:
    // Sends a pending report at once.
    void FlushReport();
    // The fields' range: 0 to 1 while the clamp is active, else -100 to 100.
    void SetFieldRanges(bool bClamp);
    bool IsClampActive() const;

    Ui_UVMeshDialog* m_pUi = nullptr;
    bool m_bUpdating = false;
    CAssets* m_pAssets = nullptr;
    int32_t m_nMaterialId = -1;
    int m_nArea = -1;
    CAssets::SUVArea m_sAreaAtOpening;
    QTimer* m_pTimer = nullptr;
    bool m_bSaveForUndo = false;
};
