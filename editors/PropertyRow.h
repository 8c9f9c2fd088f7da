#pragma once
// The rows of the property bar. A row stands for one property name of the current selection and
// edits, in one step, the same-named property of every selected object: the bar binds it to that
// list (one property per object, in selection order) and the toolbox asks it to place its widgets
// and reload its values. Group rows are plain CGxiProperty rows without a property.
//
// Every edit records one undo step per bound property's container before it writes ("property
// change"), and only for a property the write changes; a drag (spin box, slider, thumb wheel) records
// once, at its first change. Every value widget writes through its row's store function. Slots return
// at once while the row updates its own widgets or lies in the pool.

#include "editors/ScrollableToolbox.h"

#include <QColor>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CClickSlider;
class CColorButton;
class QObject;
class CDoubleSpinBox;
class CNoWheelComboBox;
class CThumbWheel;
class EyeMultiProperty;
class EyeProperty;
class QAbstractSlider;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

// The application's main window (the registered application object, else the top-level window of
// that class). The rows sit below the application and reach its services by name.
QObject* GetMainWindow();

// Set while the property bar edits variance settings: value widgets are disabled then.
extern bool g_bVarianceMode;

// Rows of tables are about to go: the bar lets go of the properties of their containers first (the
// rows are built again at the next pass).
void ReleaseShownCells(const std::vector<EyeMultiProperty*>& vTables);

class CGxiProperty : public CScrollableToolboxItem
{
    Q_OBJECT

  public:
    CGxiProperty();
    ~CGxiProperty() override;

    EyeProperty* GetProperty() override;
    void Reset() override;
    void Paint(QPainter* pPainter, int nDepth) override;
    void PaintLabel(QPainter* pPainter) override;
    void PlaceWidgets(int nDepth, bool bRefresh) override;
    void CopyToClipboard(std::vector<SPropertyValue>& vClipboard) override;
    QWidget* GetFocusWidget() override;
    // The first property's editable flag; with bRecurse also true when a child row is editable.
    virtual bool IsEditable(bool bRecurse);

    // Binds the row to the same-named property of every edited object (nothing happens for the
    // row's own list).
    void SetProperties(const std::vector<EyeProperty*>& vProperties);

    // Called by the store functions of the rows right before a write changes a property: the rows
    // record their undo step there, so that a write that changes nothing records nothing.
    using TBeforeChange = std::function<void(EyeProperty*)>;

    // Slider helpers (a slider shows positions 0 to 1000 for a range). A Real has a slider range
    // when both clamp bounds are set; a curve when its Value range is finite and holds the Value.
    static bool HasSliderRange(const EyeProperty* pProperty);
    // Writes the slider position as a value into the property, through the store function of its row
    // (a curve's Value, or a Real); returns it (0 without a range).
    static float SliderToValue(EyeProperty* pProperty, QAbstractSlider* pSlider,
                               const TBeforeChange& fnBeforeChange = {});
    static void ValueToSlider(EyeProperty* pProperty, QAbstractSlider* pSlider);

    // Set by a multi-group parent on each entry's group row: a delete button instead of a name.
    bool m_bDeletable = false;
    // True while the row changes its own widgets and while it lies in the pool.
    bool m_bUpdating = true;
    // A value reload was asked for while the row was out of view.
    bool m_bPendingRefresh = false;
    // A drag (or click) of a value widget is in progress; its one undo step is recorded by the first
    // change it makes (m_bSpinRecorded), so a press that changes nothing leaves no step.
    bool m_bSpinning = false;
    bool m_bSpinRecorded = false;
    QWidget* m_pMainWidget = nullptr;
    QPushButton* m_pwDeleteButton = nullptr;

  public slots:
    void StartSpin();
    void EndSpin();
    void SlotSliderMoved(int nValue);
    void PressedMultipropDelete();

  protected:
    // Steps 1 to 3 of every row's refresh: visibility, the pending reload and the group behaviour.
    // True when the row goes on to create, place and load its editor; rbValues then says whether
    // to reload.
    bool BeginRefresh(int nDepth, bool& rbValues);
    // The rectangle the row's editors share.
    QRect ValueArea() const;
    // Editable and not in variance mode.
    bool ValueWidgetsEnabled();
    // Every widget of the row, for hiding and showing together.
    virtual void CollectWidgets(std::vector<QWidget*>& vWidgets);
    void ShowWidgets(bool bShow);
    // One undo step per bound property's container.
    void RecordUndo(const char* szAction);
    // Called before a drag writes a value: the drag's undo step is recorded the first time.
    void RecordSpinChange();
    // What a write of the row records right before it changes pProperty: during a drag the drag's one
    // step (the first change of the drag), otherwise one szAction step for the property's container.
    void RecordChange(EyeProperty* pProperty, const char* szAction);
    // RecordChange bound for the store functions.
    TBeforeChange Recorder(const char* szAction);
    // The current tree window's model hears about the edit.
    static void NotifyModel();
    // The value widgets the number and curve rows share, taken from the pool and bracketed for undo
    // (StartSpin/EndSpin of the row); the row connects their value signals to its own slots.
    // The spin box: whole numbers (step 1, no decimals, the int range) or reals (step 0.001, three
    // decimals, the float range).
    CDoubleSpinBox* AcquireValueSpinBox(bool bInteger);
    // The randomize button of seed values, with its picture.
    QPushButton* AcquireRandomizeButton();
    // The slider of a bounded value: positions 0 to 1000, jumping to the click; the row filters its
    // wheel events and its moves reach SlotSliderMoved.
    CClickSlider* AcquireValueSlider(int nPageStep);
    // Takes a widget of class T from the toolbox's pool.
    template <class T> T* Acquire(const QString& strObjectName = QString())
    {
        return m_pToolbox->AcquireWidget<T>(strObjectName);
    }
    QColor NameColour(bool bValueText);
};

// Integer and Real properties: a choice list (Integers with choices) or a spin box, with a
// randomize button (seeds), a slider (finite Real ranges) or a thumb wheel beside it.
class CGxiNumber : public CGxiProperty
{
    Q_OBJECT

  public:
    CGxiNumber();
    void Reset() override;
    void PlaceWidgets(int nDepth, bool bRefresh) override;
    QWidget* GetFocusWidget() override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

    // The whole number a number row makes of a typed value: truncated into the 32-bit range.
    static int32_t RowInteger(double dValue);
    // Writes a value of a number row (typed, dragged, wheeled, slid, chosen or randomized): an Integer
    // property takes RowInteger of it, a Real property the value itself (the setters clamp to the
    // property's range); the read that follows lets the owner take the change. Other types are left
    // alone. True when the stored value changes; only then is it written, fnBeforeChange first: a
    // value beyond the range that clamps back to the stored one is no change and is not written.
    static bool StoreValue(EyeProperty* pProperty, double dValue, const TBeforeChange& fnBeforeChange = {});

    CNoWheelComboBox* m_pwCombo = nullptr;
    CDoubleSpinBox* m_pwSpinBox = nullptr;
    QPushButton* m_pwRandomize = nullptr;
    CThumbWheel* m_pwThumbWheel = nullptr;
    CClickSlider* m_pwSlider = nullptr;

  public slots:
    void ValueChanged(double dValue);
    void EditingFinished();
    void ComboChange(int iItem);
    void Randomize();
    void SlotThumbWheelMoved(int nValue);

  protected:
    void CollectWidgets(std::vector<QWidget*>& vWidgets) override;

  private:
    void CreateWidgets();
    void LoadValues();
    // Runs the import behind a choice list's import entry (a picture as a new material, or a mesh
    // file as a new mesh asset) in the row's model; the new asset's id, or -1 when nothing was added.
    int32_t ImportAsset(bool bMaterial);
};

class CGxiCheckbox : public CGxiProperty
{
    Q_OBJECT

  public:
    void PlaceWidgets(int nDepth, bool bRefresh) override;
    QWidget* GetFocusWidget() override;

  public slots:
    void Checked(int iState);
};

// Booleans whose container treats them as actions: pressing toggles them once per object.
class CGxiButton : public CGxiProperty
{
    Q_OBJECT

  public:
    void PaintLabel(QPainter* pPainter) override;
    void PlaceWidgets(int nDepth, bool bRefresh) override;
    QWidget* GetFocusWidget() override;

  public slots:
    void Pressed();
};

// String, Filename and Folder properties; the last two get a browse button.
class CGxiString : public CGxiProperty
{
    Q_OBJECT

  public:
    void Reset() override;
    void PlaceWidgets(int nDepth, bool bRefresh) override;
    QWidget* GetFocusWidget() override;

    QPushButton* m_pwBrowseButton = nullptr;

  public slots:
    void TextChanged();
    void Browse();

  protected:
    void CollectWidgets(std::vector<QWidget*>& vWidgets) override;
};

class CGxiColor : public CGxiProperty
{
    Q_OBJECT

  public:
    void Reset() override;
    void PlaceWidgets(int nDepth, bool bRefresh) override;

    // The picker was opened from this row and its first change has not been applied yet.
    bool m_bColorDialogOpen = false;

  public slots:
    void ButtonPressed();
    void ColorChanged(QColor cColor);
};

// The head row of a multi-property: add and remove buttons; its child rows are the entries.
class CGxiMultiGroup : public CGxiProperty
{
    Q_OBJECT

  public:
    void Reset() override;
    void Paint(QPainter* pPainter, int nDepth) override;
    void PlaceWidgets(int nDepth, bool bRefresh) override;

    QPushButton* m_pwRemoveButton = nullptr;

  public slots:
    void PressedPlus();
    void PressedMinus();

  protected:
    void CollectWidgets(std::vector<QWidget*>& vWidgets) override;
};

class CGxiUvPatchButton : public CGxiProperty
{
    Q_OBJECT

  public:
    void PaintLabel(QPainter* pPainter) override;
    void PlaceWidgets(int nDepth, bool bRefresh) override;

  public slots:
    void Pressed();
};

// A free row from the toolbox's pools of the class that edits the property: tables, curves, check
// boxes (buttons for driving Booleans), numbers, texts, colours, UV patches; a plain heading row for
// none.
CGxiProperty* AcquireRowFor(CScrollableToolbox* pToolbox, EyeProperty* pProperty);
// The row of a full name ("Group:Sub:Name") in rmapRows, made with its group rows when missing: each
// part after a colon is a child of the row named by what stands before it.
CScrollableToolboxItem* AcquireNamedRow(CScrollableToolbox* pToolbox,
                                        std::map<std::string, CScrollableToolboxItem*>& rmapRows,
                                        const std::string& strFullName, const std::string& strValueText,
                                        EyeProperty* pProperty);
