#pragma once
// CWindWizardDialog: the modal dialog of the wind wizard. It asks what the model most resembles,
// whether the wizard sets the generators' wind weights and levels, the weather, how the leaves look
// and (rows added by the wizard) what each leaf generator stands for. It applies nothing itself; the
// wizard reads its widgets after acceptance. The choices are remembered in the application settings
// ("WindWizard/..." keys) when the dialog is accepted and restored when it is built.

#include <QDialog>

class CNoWheelComboBox;
class QCheckBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QSlider;

// The widgets of the dialog's form, built in code.
class Ui_WindWizardDialog
{
  public:
    void setupUi(QDialog* pDialog);

    QGroupBox* m_pwGeneralGroup = nullptr;
    QFormLayout* m_pwGeneralLayout = nullptr;
    CNoWheelComboBox* m_pwModelCombo = nullptr;
    CNoWheelComboBox* m_pwWeightsAndLevels = nullptr;
    CNoWheelComboBox* m_pwConditions = nullptr;
    QLabel* m_pwFavorLabel = nullptr;
    QLabel* m_pwSpeedLabel = nullptr;
    QSlider* m_pwFavorSlider = nullptr;
    QLabel* m_pwQuality = nullptr;
    QGroupBox* m_pwLeavesGroup = nullptr;
    QLabel* m_pwLeafLikeLabel = nullptr;
    CNoWheelComboBox* m_pwLeafDescriptionCombo = nullptr;
    QLabel* m_pwIndividualLabel = nullptr;
    QCheckBox* m_pwIndividualLeaves = nullptr;
    QLabel* m_pwNoteLabel = nullptr;
    QDialogButtonBox* m_pwButtonBox = nullptr;
};

class CWindWizardDialog : public QDialog
{
    Q_OBJECT

  public:
    // Model choices (index of m_pwModelCombo).
    enum EModel
    {
        eModelShadeTree = 0,
        eModelTallPine = 1,
        eModelOrnamental = 2,
        eModelPalm = 3,
        eModelBush = 4,
        eModelGrass = 5,
        eModelFern = 6,
    };
    // Leaf descriptions (index of m_pwLeafDescriptionCombo).
    enum ELeafDescription
    {
        eLeavesSmall = 0,
        eLeavesLarge = 1,
        eLeavesNeedles = 2,
        eLeavesWideFronds = 3,
        eLeavesLongNarrow = 4,
    };
    // Choices of a leaf generator row.
    enum ELeafRow
    {
        eRowLeaves = 0,
        eRowFruit = 1,
        eRowFlowers = 2,
        eRowStationary = 3,
    };
    // Rows of the leaves group's form before the first leaf generator row.
    static constexpr int c_nFirstLeafRow = 4;

    // Builds the form, fills the model list, restores the stored choices and reports the use.
    explicit CWindWizardDialog(QWidget* pParent = nullptr);
    ~CWindWizardDialog() override;

    Ui_WindWizardDialog* GetForm() const { return m_pForm; }
    int GetModelChoice() const;
    int GetWeightsAndLevelsChoice() const;
    int GetConditionsChoice() const;
    int GetLeafDescription() const;
    bool AreLeavesIndividual() const;
    // Adds a leaf generator row: the name and a choice preselected from it.
    void AddLeafRow(const QString& strGeneratorName);
    // The choice of the k-th leaf generator row; -1 when that row has no combo box.
    int GetLeafRowChoice(int k) const;
    // The row choice a generator name suggests: fruit words win over flower words, which win over
    // words of stationary objects; otherwise leaves.
    static int SuggestLeafRowChoice(const QString& strName);

  public slots:
    void SlotAccepted();
    void SlotRejected();
    void SlotModelChanged(int nIndex);

  private:
    Ui_WindWizardDialog* m_pForm;
};
