/*
 * Builds the wind wizard's form, restores the last accepted choices into it and hands the current
 * ones out as plain indices. The constructor creates the widgets, fills the model list, connects
 * the signals and only then restores the settings; that order matters, because a change of model
 * also presets the leaf description. Rows for leaf generators are appended afterwards and read
 * back by position. Pressing OK writes the general choices to the settings, while cancelling
 * leaves the stored ones untouched. Combo box indices serve as both enum values and stored values,
 * so the order of the list entries has to stay in step with the enums in the header.
 */
#include "widgets/WindWizardDialog.h"

#include "eye/EyeSysApp.h"
#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cctype>
#include <string>

namespace
{
// Names under which the choices persist, shared by the constructor and SlotAccepted(). Renaming
// one makes a choice stored earlier unreadable, and its widget then starts with its default.
const char* const c_szKeyModel = "WindWizard/m_pModelCombo";
const char* const c_szKeyWeights = "WindWizard/m_pwWeightsAndLevels";
const char* const c_szKeyConditions = "WindWizard/m_pwConditions";
const char* const c_szKeyLeafDescription = "WindWizard/m_pwLeafDescriptionCombo";
const char* const c_szKeyIndividual = "WindWizard/m_pwIndividualLeaves";
const char* const c_szKeySlider = "WindWizard/m_pwFavorSlider";

QLabel* AddRightLabel(const QString& strText, QWidget* pParent)
{
    QLabel* pLabel = new QLabel(strText, pParent);
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}
} // namespace

// Has to run before any member of the form is used, since the pointers are null until then. The
// widgets get Qt parents below the dialog, which therefore owns them; the form object only points
// to them. No signals are connected here.
void Ui_WindWizardDialog::setupUi(QDialog* pDialog)
{
    pDialog->setObjectName("WindWizardDialog");
    pDialog->resize(549, 470);
    pDialog->setMinimumHeight(439);
    pDialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    pDialog->setWindowTitle("Wind Wizard");

    QVBoxLayout* pMain = new QVBoxLayout(pDialog);
    pMain->setObjectName("verticalLayout");
    pMain->setContentsMargins(6, 6, 6, 6);

    m_pwGeneralGroup = new QGroupBox("General", pDialog);
    m_pwGeneralGroup->setObjectName("groupBox");
    m_pwGeneralLayout = new QFormLayout(m_pwGeneralGroup);
    m_pwGeneralLayout->setObjectName("formLayout");
    m_pwGeneralLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_pwGeneralLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pwGeneralLayout->setContentsMargins(6, 4, 6, 6);

    QLabel* pModelLabel = AddRightLabel("This model most closely resembles a", m_pwGeneralGroup);
    pModelLabel->setObjectName("label");
    pModelLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_pwModelCombo = new CNoWheelComboBox(m_pwGeneralGroup);
    m_pwModelCombo->setObjectName("m_pwModelCombo");
    m_pwModelCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pwModelCombo->setMinimumWidth(286);
    m_pwModelCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pwModelCombo->setIconSize(QSize(64, 64));
    m_pwGeneralLayout->addRow(pModelLabel, m_pwModelCombo);

    QLabel* pWeightsLabel = AddRightLabel("Generator wind weights and levels", m_pwGeneralGroup);
    pWeightsLabel->setObjectName("label_2");
    m_pwWeightsAndLevels = new CNoWheelComboBox(m_pwGeneralGroup);
    m_pwWeightsAndLevels->setObjectName("m_pwWeightsAndLevels");
    m_pwWeightsAndLevels->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pwWeightsAndLevels->setMinimumWidth(286);
    // The index is the answer: 0 lets the wizard set weights and levels, 1 keeps the existing
    // ones.
    m_pwWeightsAndLevels->addItems({"Set them for me", "Do nothing, mine are fine"});
    m_pwGeneralLayout->addRow(pWeightsLabel, m_pwWeightsAndLevels);

    QLabel* pConditionsLabel = AddRightLabel("Conditions", m_pwGeneralGroup);
    pConditionsLabel->setObjectName("label_4");
    m_pwConditions = new CNoWheelComboBox(m_pwGeneralGroup);
    m_pwConditions->setObjectName("m_pwConditions");
    m_pwConditions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pwConditions->setMinimumWidth(286);
    // GetConditionsChoice() returns the position in this list, 0 for "Breezy" up to 5 for "Do
    // nothing". The same number is stored in the settings, so reordering the entries would change
    // the meaning of stored choices.
    m_pwConditions->addItems({"Breezy", "Calm, occasional gusts", "Calm, occasional breezes", "Calm", "Stormy",
                              "Do nothing (my conditions are fine)"});
    m_pwGeneralLayout->addRow(pConditionsLabel, m_pwConditions);

    m_pwFavorLabel = new QLabel("Favor", m_pwGeneralGroup);
    m_pwFavorLabel->setObjectName("m_pwFavorLabel");
    QHBoxLayout* pFavor = new QHBoxLayout();
    pFavor->setObjectName("horizontalLayout");
    m_pwSpeedLabel = new QLabel("speed", m_pwGeneralGroup);
    m_pwSpeedLabel->setObjectName("m_pwSpeedLabel");
    m_pwFavorSlider = new QSlider(Qt::Horizontal, m_pwGeneralGroup);
    m_pwFavorSlider->setObjectName("m_pwFavorSlider");
    // Four positions, from 0 at the "speed" end to 3 at the "quality" end. QSlider clamps to this
    // range, so a stored value of 7 would come back as 3.
    m_pwFavorSlider->setRange(0, 3);
    m_pwFavorSlider->setPageStep(1);
    m_pwFavorSlider->setTickPosition(QSlider::NoTicks);
    m_pwQuality = new QLabel("quality", m_pwGeneralGroup);
    m_pwQuality->setObjectName("m_pwQuality");
    pFavor->addWidget(m_pwSpeedLabel);
    pFavor->addWidget(m_pwFavorSlider);
    pFavor->addWidget(m_pwQuality);
    m_pwGeneralLayout->addRow(m_pwFavorLabel, pFavor);
    pMain->addWidget(m_pwGeneralGroup);

    m_pwLeavesGroup = new QGroupBox("Leaves/Needles", pDialog);
    m_pwLeavesGroup->setObjectName("m_pwLeavesGroup");
    QFormLayout* pLeaves = new QFormLayout(m_pwLeavesGroup);
    pLeaves->setObjectName("formLayout_2");
    pLeaves->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pwLeafLikeLabel = AddRightLabel("The leaves/fronds of this model are most like", m_pwLeavesGroup);
    m_pwLeafLikeLabel->setObjectName("m_pwLeafLikeLabel");
    m_pwLeafDescriptionCombo = new CNoWheelComboBox(m_pwLeavesGroup);
    m_pwLeafDescriptionCombo->setObjectName("m_pwLeafDescriptionCombo");
    m_pwLeafDescriptionCombo->setMinimumWidth(237);
    m_pwLeafDescriptionCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pwLeafDescriptionCombo->addItems({"Small, rustly leaves (e.g., oak leaves)",
                                        "Large, floppy leaves (e.g., magnolia leaves)", "Pine needles",
                                        "Wide, flat fronds (e.g., banana tree)",
                                        "Long, narrow leaves (e.g., coconut palm)"});
    // The fixed content of this form takes rows 0 to 3: description, check box, spacer and the
    // spanning prompt. Generator rows are appended after it, so the first one lands in row 4,
    // which is c_nFirstLeafRow. Adding or removing a fixed row requires changing that constant
    // too, or GetLeafRowChoice() reads the wrong rows.
    pLeaves->setWidget(0, QFormLayout::LabelRole, m_pwLeafLikeLabel);
    pLeaves->setWidget(0, QFormLayout::FieldRole, m_pwLeafDescriptionCombo);
    m_pwIndividualLabel = new QLabel("Individually modeled leaves/needles", m_pwLeavesGroup);
    m_pwIndividualLabel->setObjectName("m_pwIndividualLabel");
    m_pwIndividualLeaves = new QCheckBox(m_pwLeavesGroup);
    m_pwIndividualLeaves->setObjectName("m_pwIndividualLeaves");
    pLeaves->setWidget(1, QFormLayout::LabelRole, m_pwIndividualLabel);
    pLeaves->setWidget(1, QFormLayout::FieldRole, m_pwIndividualLeaves);
    pLeaves->setItem(2, QFormLayout::LabelRole, new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    QLabel* pIdentify =
        new QLabel("Please identify what each of the following leaf generators represent:", m_pwLeavesGroup);
    pIdentify->setObjectName("label_3");
    pIdentify->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pLeaves->setWidget(3, QFormLayout::SpanningRole, pIdentify);
    pMain->addWidget(m_pwLeavesGroup);

    // Takes up spare height, so that the note and the buttons stay at the bottom when the dialog
    // grows.
    pMain->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pwNoteLabel = new QLabel("NOTE:  The Wind Wizard makes assumptions about the structure of your model and may "
                               "not always produce the desired result.  Please see the Wind Wizard section of the "
                               "documentation for information about fine tuning wind behavior.",
                               pDialog);
    m_pwNoteLabel->setObjectName("label_6");
    m_pwNoteLabel->setFrameShape(QFrame::NoFrame);
    m_pwNoteLabel->setWordWrap(true);
    pMain->addWidget(m_pwNoteLabel);

    m_pwButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pDialog);
    m_pwButtonBox->setObjectName("m_pwButtonBox");
    m_pwButtonBox->setCenterButtons(false);
    pMain->addWidget(m_pwButtonBox);
}

CWindWizardDialog::CWindWizardDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pForm(new Ui_WindWizardDialog)
{
    m_pForm->setupUi(this);

    // The order must match EModel: the position becomes the combo index that SlotModelChanged()
    // switches on and that is kept in the settings.
    static const char* const c_aszModels[][2] = {
        {"Stately shade tree", "shade_tree.png"}, {"Tall pine tree", "tall_pine.png"},
        {"Ornamental, cultivated tree", "ornamental.png"}, {"Palm tree", "palm.png"},
        {"Bush", "bush.png"}, {"Grass", "grass.png"}, {"Fern", "fern.png"}};
    // Without an application object the path is relative to the working directory, for example
    // "./../app_data/Wind Wizard/palm.png". An image that cannot be loaded costs only the icon;
    // the entry keeps its text.
    const QString strFolder = QString::fromStdString(
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) + "/../app_data/Wind Wizard/");
    for (const auto& aszModel : c_aszModels)
        m_pForm->m_pwModelCombo->addItem(QIcon(strFolder + aszModel[1]), aszModel[0]);

    connect(m_pForm->m_pwButtonBox, &QDialogButtonBox::accepted, this, &CWindWizardDialog::SlotAccepted);
    connect(m_pForm->m_pwButtonBox, &QDialogButtonBox::rejected, this, &CWindWizardDialog::SlotRejected);
    // Connected after the list is filled, because adding the first item moves the index from -1 to
    // 0 and would already call the slot. The cast selects the int overload of the signal.
    connect(m_pForm->m_pwModelCombo, static_cast<void (QComboBox::*)(int)>(&QComboBox::currentIndexChanged), this,
            &CWindWizardDialog::SlotModelChanged);

    // The default is full quality; it is set before the settings are read so that a stored value
    // replaces it.
    m_pForm->m_pwFavorSlider->setValue(3);

    QSettings cSettings;
    // The model has to be restored before the leaf description, because a changed index runs
    // SlotModelChanged(). With model 1 and description 0 stored, this line first presets
    // description 2, and the later restore puts 0 back. In the opposite order the user's own
    // description would be lost. The contains() tests keep the defaults when nothing has been
    // stored.
    if (cSettings.contains(c_szKeyModel))
        m_pForm->m_pwModelCombo->setCurrentIndex(cSettings.value(c_szKeyModel).toInt());
    if (cSettings.contains(c_szKeyWeights))
        m_pForm->m_pwWeightsAndLevels->setCurrentIndex(cSettings.value(c_szKeyWeights).toInt());
    if (cSettings.contains(c_szKeyConditions))
        m_pForm->m_pwConditions->setCurrentIndex(cSettings.value(c_szKeyConditions).toInt());
    if (cSettings.contains(c_szKeyLeafDescription))
        m_pForm->m_pwLeafDescriptionCombo->setCurrentIndex(cSettings.value(c_szKeyLeafDescription).toInt());
    // Stored as the number of the Qt::CheckState, 0 for unchecked and 2 for checked, not as a
    // bool; SlotAccepted() writes it with the matching cast.
    if (cSettings.contains(c_szKeyIndividual))
        m_pForm->m_pwIndividualLeaves->setCheckState(
            static_cast<Qt::CheckState>(cSettings.value(c_szKeyIndividual).toInt()));
    if (cSettings.contains(c_szKeySlider))
        m_pForm->m_pwFavorSlider->setValue(cSettings.value(c_szKeySlider).toInt());

    // Runs on construction, so a dialog that is later cancelled is reported too.
    ReportAnalyticsEvent("wizard", "wind", "");
}

CWindWizardDialog::~CWindWizardDialog()
{
    // The form is not a QObject, so Qt's parent ownership does not cover it. Its widgets are
    // children of the dialog and are destroyed afterwards by the base class.
    delete m_pForm;
}

int CWindWizardDialog::GetModelChoice() const
{
    return m_pForm->m_pwModelCombo->currentIndex();
}

int CWindWizardDialog::GetWeightsAndLevelsChoice() const
{
    return m_pForm->m_pwWeightsAndLevels->currentIndex();
}

int CWindWizardDialog::GetConditionsChoice() const
{
    return m_pForm->m_pwConditions->currentIndex();
}

int CWindWizardDialog::GetLeafDescription() const
{
    return m_pForm->m_pwLeafDescriptionCombo->currentIndex();
}

bool CWindWizardDialog::AreLeavesIndividual() const
{
    return m_pForm->m_pwIndividualLeaves->isChecked();
}

// Matches by substring, in any letter case, and the first group with a hit decides. "Apple
// Blossom" contains both "apple" and "blossom" and yields eRowFruit, "Flower Holder" yields
// eRowFlowers, and an empty name falls through to eRowLeaves.
int CWindWizardDialog::SuggestLeafRowChoice(const QString& strName)
{
    std::string strLower = strName.toStdString();
    // The cast to unsigned char is required: toStdString() gives UTF-8, whose non-ASCII bytes can
    // be negative as char, and std::tolower is undefined for such values.
    for (char& c : strLower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto AnyOf = [&strLower](std::initializer_list<const char*> lWords)
    {
        for (const char* szWord : lWords)
            if (strLower.find(szWord) != std::string::npos)
                return true;
        return false;
    };
    // New words must be lower case, as they are compared with the lowered name. Stems such as
    // "cherr" and "blueberr" cover both singular and plural.
    if (AnyOf({"apple", "pear", "peach", "lemon", "cone", "blueberr", "cherr", "coconut", "mango", "olive",
               "persimmon", "plum", "pomegranate", "pecan", "walnut", "orange", "lime", "banana", "plantain",
               "fruit", "apricot", "carambola", "abiu", "almond", "avocado", "cashew", "durian", "guava", "grape",
               "jujube", "kiwi", "lychee", "medlar", "nectarine", "sapodilla", "soursop", "tamarillo", "bud",
               "acorn"}))
        return eRowFruit;
    if (AnyOf({"flower", "petal", "blossom"}))
        return eRowFlowers;
    if (AnyOf({"clip", "thorn", "branch", "bare", "twig", "holder"}))
        return eRowStationary;
    return eRowLeaves;
}

// Each call appends one row, so the order of the calls defines the k of GetLeafRowChoice(): the
// third call fills row 6 and is read with k = 2.
void CWindWizardDialog::AddLeafRow(const QString& strGeneratorName)
{
    QFormLayout* pLayout = qobject_cast<QFormLayout*>(m_pForm->m_pwLeavesGroup->layout());
    if (pLayout == nullptr)
        return;
    CNoWheelComboBox* pCombo = new CNoWheelComboBox(m_pForm->m_pwLeavesGroup);
    // The order must match ELeafRow, because the suggested enum value is used directly as the
    // index.
    pCombo->addItems({"Leaves/Needles", "Fruit", "Flowers", "Stationary object"});
    pCombo->setCurrentIndex(SuggestLeafRowChoice(strGeneratorName));
    pLayout->addRow(new QLabel(strGeneratorName, m_pForm->m_pwLeavesGroup), pCombo);
}

int CWindWizardDialog::GetLeafRowChoice(int k) const
{
    QFormLayout* pLayout = qobject_cast<QFormLayout*>(m_pForm->m_pwLeavesGroup->layout());
    // With two generator rows the form has 6 rows: k = 1 reads row 5, while k = 2 gives 6 and
    // returns -1. A caller can thus count k up from 0 until -1 comes back.
    if (pLayout == nullptr || k < 0 || c_nFirstLeafRow + k >= pLayout->rowCount())
        return -1;
    QLayoutItem* pItem = pLayout->itemAt(c_nFirstLeafRow + k, QFormLayout::FieldRole);
    QComboBox* pCombo = pItem != nullptr ? qobject_cast<QComboBox*>(pItem->widget()) : nullptr;
    return pCombo != nullptr ? pCombo->currentIndex() : -1;
}

// Stores the choices before closing the dialog. The leaf generator rows are not stored, as they
// depend on the names passed to AddLeafRow().
void CWindWizardDialog::SlotAccepted()
{
    QSettings cSettings;
    cSettings.setValue(c_szKeyModel, m_pForm->m_pwModelCombo->currentIndex());
    cSettings.setValue(c_szKeyWeights, m_pForm->m_pwWeightsAndLevels->currentIndex());
    cSettings.setValue(c_szKeyConditions, m_pForm->m_pwConditions->currentIndex());
    cSettings.setValue(c_szKeyLeafDescription, m_pForm->m_pwLeafDescriptionCombo->currentIndex());
    cSettings.setValue(c_szKeyIndividual, static_cast<int>(m_pForm->m_pwIndividualLeaves->checkState()));
    cSettings.setValue(c_szKeySlider, m_pForm->m_pwFavorSlider->value());
    setResult(QDialog::Accepted);
    accept();
}

// Writes no settings, so the next dialog starts from the choices last accepted. The Escape key
// reaches reject() without passing through this slot, so cleanup placed only here would be
// skipped.
void CWindWizardDialog::SlotRejected()
{
    setResult(QDialog::Rejected);
    reject();
}

// Presets the leaf description that goes with the model. Any description picked by hand is
// overwritten when the model changes again, but the user can still adjust it afterwards. Palm, for
// instance, selects index 3, "Wide, flat fronds". An index without a case, such as -1 for no
// selection, leaves the description alone.
void CWindWizardDialog::SlotModelChanged(int nIndex)
{
    switch (nIndex)
    {
    case eModelTallPine:
        m_pForm->m_pwLeafDescriptionCombo->setCurrentIndex(eLeavesNeedles);
        break;
    case eModelPalm:
    case eModelFern:
        m_pForm->m_pwLeafDescriptionCombo->setCurrentIndex(eLeavesWideFronds);
        break;
    case eModelShadeTree:
    case eModelOrnamental:
    case eModelBush:
    case eModelGrass:
        m_pForm->m_pwLeafDescriptionCombo->setCurrentIndex(eLeavesSmall);
        break;
    default:
        break;
    }
}
