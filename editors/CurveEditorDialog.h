#pragma once
// CSplineEditorDialog: the single pop-up in which the parent curves or the profile curve of one or
// more curve properties are edited at once. It hosts the curve editor widget, chooses the curve
// (view and parent level), offers the built-in shapes, shows and edits the selected point's
// coordinates, switches between control points and drawn form, records undo steps and spreads an
// edit of the first property's curve to all the others.

#include "widgets/ClickAwayDialog.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <set>
#include <string>
#include <vector>

class CBezierSplineEditor;
class CNoWheelComboBox;
class CSplineProperty;
class EyeBezierSpline;
class EyeProperty;
class CDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The widgets of the dialog's form.
struct Ui_SplineEditorDialog
{
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* m_pParentLabel = nullptr;
    CNoWheelComboBox* m_pwParent = nullptr;
    QPushButton* m_pDraw = nullptr;
    CNoWheelComboBox* m_pwPresets = nullptr;
    QLabel* label_3 = nullptr;
    CDoubleSpinBox* m_pwX = nullptr;
    QLabel* label_4 = nullptr;
    CDoubleSpinBox* m_pwY = nullptr;
    QPushButton* m_pwPin = nullptr;
    CBezierSplineEditor* m_pwEditor = nullptr;
};

class CSplineEditorDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    explicit CSplineEditorDialog(QWidget* pParent = nullptr);
    ~CSplineEditorDialog() override;

    // Fills and shows the dialog for the curve properties of the list: nMode 1 parent curves, 2 the
    // profile curve, other values keep the mode; the top-left corner goes to ptGlobal; the X field
    // shows fXMin..fXMax for the curve's 0..1; nParentLevel (-1: none) is selected in parent mode.
    // Returns false.
    bool Edit(const std::vector<EyeProperty*>& vProperties, int nMode, const QPoint& ptGlobal, float fXMin,
              float fXMax, int nParentLevel);
    // The number of parent levels to offer (at least 1), with the level names and whether each
    // level's curve is changed from flat.
    int ListParentLevels(const std::set<CSplineProperty*>& setProperties, std::vector<std::string>& vNames,
                         std::vector<bool>& vModified);
    // Reloads the editor from the edited curve (after undo and redo).
    void RefreshEditor();

    // Called by the editor widget.
    void RecordUndo();
    void CurveEdited(bool bModified, bool bFromPaste);
    // The mouse drags while the first property's model works through a time-sliced pass: the edit
    // waits (for a later move or the release) instead of restarting the pass.
    bool WaitsForRunningPass();
    // The edited curve reaches the model: copied to the other edited properties, announced, the
    // tree recomputed and the bar refreshed.
    void AnnounceCurveEdit(bool bModified);
    void SetPointFields(bool bEnableX, float fX, bool bEnableY, float fY);

    // The property's curve this dialog edits in its mode and at the editor's level.
    EyeBezierSpline* GetEditedCurve(CSplineProperty* pProperty);
    const std::set<CSplineProperty*>& GetProperties() const { return m_setProperties; }
    Ui_SplineEditorDialog* GetForm() const { return m_pUi; }

  public slots:
    void XYEditingFinished();
    void XYStartScroll();
    void XYValueChanged(double dValue);
    void EndScroll();
    void Preset(int iItem);
    void Parent(int iItem);
    void Pin();
    void UpdateWindStrength();
    void ToggledDraw(bool bDraw);

  protected:
    bool event(QEvent* pEvent) override;

  private:
    void BuildForm();
    // Losing the activation: the properties are dropped; a pinned dialog stays, disabled, else it hides.
    void Deactivated();
    void MarkParentLevel(bool bModified);
    void SetControlsEnabled(bool bEnabled);
    void ApplyTypedPosition(bool bFinished);
    // Sets the Draw button from the code: the resulting toggle records no undo step of its own.
    void SetDrawChecked(bool bDraw);
    static class CTreeModel* FindModel(CSplineProperty* pProperty);

    Ui_SplineEditorDialog* m_pUi = nullptr;
    float m_fXMin = 0.0f;
    float m_fXMax = 1.0f;
    bool m_bProfileMode = false;
    bool m_bUpdating = true;
    // A typed position is being applied.
    bool m_bTyping = false;
    // A drag of the X or Y field is under way (its undo step is recorded).
    bool m_bSpinning = false;
    // A field drag's edit waited for a running pass; the drag's end announces it.
    bool m_bFieldEditWaiting = false;
    // A typed edit of the X or Y field has recorded its undo step.
    bool m_bFieldUndoTaken = false;
    // The Draw button is being set from the code.
    bool m_bDrawFromCode = false;
    std::set<CSplineProperty*> m_setProperties;
    bool m_bPinned = false;
    QTimer* m_pWindTimer = nullptr;
    bool m_bWindTimerWanted = false;
    // What the editor showed last, to refit only when it changes.
    CSplineProperty* m_pShownProperty = nullptr;
    bool m_bShownProfile = false;
};

// How property rows open the main window's curve editor (the main window installs the opener).
using TSplineEditorOpener =
    std::function<void(const std::vector<EyeProperty*>& vProperties, int nMode, const QPoint& ptGlobal)>;
void SetSplineEditorOpener(TSplineEditorOpener fnOpener);
// Opens the curve editor for the properties (nothing without an installed opener).
void OpenSplineEditor(const std::vector<EyeProperty*>& vProperties, int nMode, const QPoint& ptGlobal);
