#pragma once
// The season popup of a tree window: a slider over the model's season with the season labels' names
// above it, steps to the previous and next label, the dropped-leaves switch and the label editor.
// Both popups work on the active tree window's model and change it only through
// CTreeModel::SetTimelineData; neither records undo steps.

#include "widgets/ClickAwayDialog.h"

#include <QList>

#include <string>

class CClickSlider;
class CDoubleSpinBox;
class CTreeModel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The model of the active tree window, or null.
CTreeModel* GetActiveSeasonModel();

// One row of the label editor.
struct SSeasonLabelRow
{
    QToolButton* m_pDelete = nullptr;
    QLineEdit* m_pName = nullptr;
    CDoubleSpinBox* m_pPosition = nullptr;
};

// "Edit Season Labels": one row per label, rows to add and delete, and a reset to the four defaults.
// All rows are written to the model when the editor hides, when a row is deleted and after a reset.
class CSeasonLabelDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    explicit CSeasonLabelDialog(QWidget* pParent);
    void PopUp(QPoint cPosition, const std::string& strTitle);
    // Inserts a label row before the Add row; with bFocus its name field takes the focus, text selected.
    void AddLabelRow(const std::string& strName, float fPosition, bool bFocus);
    // The rows, sorted by position, become the active model's labels; the season popup repaints.
    void ApplyLabels();
    const QList<SSeasonLabelRow>& GetRows() const { return m_lRows; }

  signals:
    void Closed();

  public slots:
    void Add();
    void Reset();
    void DeleteLabel();

  protected:
    void hideEvent(QHideEvent* pEvent) override;

  private:
    void AppendAddRow();

    QScrollArea* m_pScroll = nullptr;
    QPushButton* m_pReset = nullptr;
    QVBoxLayout* m_pRowsLayout = nullptr;
    QList<SSeasonLabelRow> m_lRows;
};

class CSeasonSelector : public CClickAwayDialog
{
    Q_OBJECT

  public:
    explicit CSeasonSelector(QWidget* pParent);
    ~CSeasonSelector() override;
    // Shows the popup at the screen position (kept on the screen) and loads it from the active model.
    void PopUp(QPoint cPosition, const std::string& strTitle);

    static constexpr int c_nSliderMaximum = 10000;
    CClickSlider* GetSlider() const { return m_pwSeasonSlider; }
    QCheckBox* GetShowDroppedLeaves() const { return m_pwShowDroppedLeaves; }
    CSeasonLabelDialog* GetLabelDialog() const { return m_pLabelDialog; }
    // The rectangle a label's name answers presses in (popup coordinates).
    QRect LabelHitRect(float fPosition, const std::string& strName) const;

  public slots:
    void SlotSliderMoved(int nValue);
    void SlotShowDroppedLeaves(bool bState);
    void LabelClick(float fValue);
    void EditLabels();
    void Previous();
    void Next();
    void EditClosed();

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

  private:
    // The slider's groove in popup coordinates.
    QRect Groove() const;
    void SetSliderToSeason(float fPosition);

    QToolButton* m_pPrevious = nullptr;
    CClickSlider* m_pwSeasonSlider = nullptr;
    QToolButton* m_pNext = nullptr;
    QCheckBox* m_pwShowDroppedLeaves = nullptr;
    QPushButton* m_pEdit = nullptr;
    CSeasonLabelDialog* m_pLabelDialog = nullptr;
    bool m_bUpdating = false;
};
