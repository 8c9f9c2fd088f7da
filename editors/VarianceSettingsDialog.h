#pragma once
// CVarianceSettingsDialog: the "Variance Settings" popup of the curve rows. It edits how the random
// variance of the row's curve properties behaves (amount, distribution, outliers, cohesion with its
// scale and offset) for every property the row stands for at once; each opening is one undo step.
// One dialog serves the whole program (CGxiSpline creates it with the main window as parent).

#include "widgets/ClickAwayDialog.h"

#include <QPoint>
#include <vector>

class CClickSlider;
class CDoubleSpinBox;
class CSplineProperty;
class CThumbWheel;
class EyeProperty;
class QComboBox;
class QSlider;

// The controls of the form.
struct Ui_CVarianceSettingsDialog
{
    CThumbWheel* m_pwVarianceWheel = nullptr;
    CDoubleSpinBox* m_pwVariance = nullptr;
    QComboBox* m_pwDistribution = nullptr;
    QSlider* m_pwFavorOutliers = nullptr;
    CClickSlider* m_pwCohesion = nullptr;
    CThumbWheel* m_pwScaleThumbwheel = nullptr;
    CDoubleSpinBox* m_pwCohesionScale = nullptr;
    CThumbWheel* m_pwOffsetThumbwheel = nullptr;
    CDoubleSpinBox* m_pwCohesionOffset = nullptr;
};

class CVarianceSettingsDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    explicit CVarianceSettingsDialog(QWidget* pParent = nullptr);
    ~CVarianceSettingsDialog() override;

    // Shows the popup at ptGlobal + (10, 0) for the curve properties of the list (others are
    // skipped), loaded from the first; the next change records one undo step.
    void PopUp(const std::vector<EyeProperty*>& vProperties, const QPoint& ptGlobal);
    // Writes all six controls into every edited property (nothing while the dialog updates itself).
    void ApplyToProperties();

    Ui_CVarianceSettingsDialog* GetForm() const { return m_pUi; }
    const std::vector<CSplineProperty*>& GetProperties() const { return m_vProperties; }

    // The one dialog of the program, created by the first curve row (null before).
    static CVarianceSettingsDialog* Shared();
    static void CreateShared(QWidget* pParent);

  public slots:
    void SliderMoved(int nPos);
    void StartSpin();
    void EndSpin();
    void SlotThumbWheelMoved(int nValue);
    void SlotOffsetThumbWheelMoved(int nValue);
    void SlotVarianceThumbWheelMoved(int nValue);
    void SlotTextEdited();
    void SlotTextChanged(double dValue);
    void SlotDistributionChanged(int nIndex);

  private:
    void BuildForm();
    void StepSpinBox(CDoubleSpinBox* pBox, int nValue);

    Ui_CVarianceSettingsDialog* m_pUi = nullptr;
    std::vector<CSplineProperty*> m_vProperties;
    bool m_bUpdating = true;
    bool m_bUndoPending = false;
};
