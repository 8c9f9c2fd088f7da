#pragma once
// CGxiSpline: the property row of curve properties. For every selected object at once it edits the
// curve's Value or (in variance mode) its Variance with a spin box and a slider or thumb wheel, shows
// the Variance on a small button, opens the curve editor from the parent and profile thumbnails,
// switches the curve on and off, randomizes seed curves, and for force curves shows the force's
// name in its colour with a menu of its behaviour sets.

#include "editors/PropertyRow.h"

#include <QString>

class CClickSlider;
class CDoubleSpinBox;
class CSplineButton;
class CSplineProperty;
class CThumbWheel;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

class CGxiSpline : public CGxiProperty
{
    Q_OBJECT

  public:
    CGxiSpline();
    void Reset() override;
    void PaintLabel(QPainter* pPainter) override;
    void PlaceWidgets(int nDepth, bool bRefresh) override;
    QWidget* GetFocusWidget() override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

    // The variance button's text for a Variance.
    static QString VarianceText(float fVariance);
    // Writes a value of a curve row (typed, dragged, wheeled, slid or randomized) into the curve's Value,
    // or its Variance, clamped to the curve's range: when the kept value differs from the stored one,
    // fnBeforeChange (the row's undo step), the value, the change report and the read that lets the
    // owner take the change. True when it differed.
    static bool StoreValue(CSplineProperty* pCurve, float fValue, bool bVariance,
                           const TBeforeChange& fnBeforeChange = {});

    CDoubleSpinBox* m_pwSpinBox = nullptr;
    CClickSlider* m_pwSlider = nullptr;
    CThumbWheel* m_pwThumbWheel = nullptr;
    QPushButton* m_pwRandomize = nullptr;
    QPushButton* m_pwVarianceButton = nullptr;
    CSplineButton* m_pwParentCurveButton = nullptr;
    CSplineButton* m_pwProfileCurveButton = nullptr;
    QCheckBox* m_pwEnableCheck = nullptr;
    QComboBox* m_pwEnabledCombo = nullptr;
    QPushButton* m_pwForceNameButton = nullptr;
    bool m_bWidgetsCreated = false;

  public slots:
    void ValueChanged(double dValue);
    void EditingFinished();
    void ValueVariance();
    void ParentCurve();
    void ProfileCurve();
    void Enable(bool bState);
    void NameClick();
    void Randomize();
    void SlotThumbWheelMoved(int nValue);
    void SlotEnabledComboChanged(int nIndex);
    // Opens the shared variance settings popup for the row's curves at the cursor.
    void SlotVarianceSettings();
    // Chooses a behaviour set of the row's force for every bound curve (one undo step).
    void SetForceBehavior(int nSetId);

  protected:
    void CollectWidgets(std::vector<QWidget*>& vWidgets) override;

  private:
    CSplineProperty* FirstCurve();
    void CreateWidgets();
    void LoadValues();
    // Edits the Variance (variance mode, or a curve without Value), else the Value.
    bool EditsVariance();
    class CGenerator* FindGenerator();
};
