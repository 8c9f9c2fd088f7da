// The wind wizard dialog: its first-run choices, the leaf description following the model choice, the
// remembered choices (stored on acceptance only) and the leaf generator rows.

#include "widgets/NoWheelComboBox.h"
#include "widgets/WindWizardDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSettings>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
// Every case starts from a store without wizard choices (the program's settings live in a sandbox).
class WindWizardDialogTest : public ::testing::Test
{
  protected:
    // Removing the group name drops every key below it as well, so each dialog starts from its
    // defaults whatever an earlier case accepted.
    void SetUp() override { QSettings().remove("WindWizard"); }
    void TearDown() override { QSettings().remove("WindWizard"); }
};
} // namespace

// With the group cleared the constructor has nothing to restore, so the values compared here are
// the ones a first-time user sees.
TEST_F(WindWizardDialogTest, FirstRunShowsTheBuiltDefaults)
{
    CWindWizardDialog cDialog;
    Ui_WindWizardDialog* pForm = cDialog.GetForm();
    EXPECT_EQ(cDialog.windowTitle(), "Wind Wizard");
    EXPECT_FALSE(cDialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // Asserted, not just expected, because the next line reads entry 3. The count also makes 0 to
    // 6 the valid model indexes, which the next test steps past with -1 and 7.
    ASSERT_EQ(pForm->m_pwModelCombo->count(), 7);
    EXPECT_EQ(pForm->m_pwModelCombo->itemText(3), "Palm tree");
    EXPECT_EQ(pForm->m_pwConditions->count(), 6);
    EXPECT_EQ(pForm->m_pwLeafDescriptionCombo->count(), 5);
    EXPECT_EQ(pForm->m_pwModelCombo->currentText(), "Stately shade tree");
    EXPECT_EQ(pForm->m_pwWeightsAndLevels->currentText(), "Set them for me");
    EXPECT_EQ(pForm->m_pwConditions->currentText(), "Breezy");
    EXPECT_EQ(pForm->m_pwLeafDescriptionCombo->currentText(), "Small, rustly leaves (e.g., oak leaves)");
    EXPECT_FALSE(cDialog.AreLeavesIndividual());
    EXPECT_EQ(pForm->m_pwFavorSlider->value(), 3);
    EXPECT_EQ(pForm->m_pwModelCombo->maxVisibleItems(), 100);
}

// Calls the slot directly for each index and then goes through the combo once, so the rule and its
// connection to the widget are checked separately.
TEST_F(WindWizardDialogTest, LeafDescriptionFollowsTheModelChoice)
{
    CWindWizardDialog cDialog;
    const struct
    {
        int m_nModel;
        int m_nExpected; // -1: stays at the value set before
    } c_aCases[] = {{1, 2}, {3, 3}, {6, 3}, {0, 0}, {2, 0}, {4, 0}, {5, 0}, {-1, -1}, {7, -1}};
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_nModel);
        // No model in the table selects description 4, so a combo left alone can be told from one
        // that the slot has set.
        cDialog.GetForm()->m_pwLeafDescriptionCombo->setCurrentIndex(4);
        cDialog.SlotModelChanged(c.m_nModel);
        // For model 7 the expected -1 turns into 4, the value set just before; for model 1 the
        // description must have moved from 4 to 2.
        EXPECT_EQ(cDialog.GetLeafDescription(), c.m_nExpected < 0 ? 4 : c.m_nExpected);
    }
    // Choosing in the combo goes through the same rule; the user may still change the description.
    cDialog.GetForm()->m_pwModelCombo->setCurrentIndex(CWindWizardDialog::eModelTallPine);
    EXPECT_EQ(cDialog.GetLeafDescription(), CWindWizardDialog::eLeavesNeedles);
    cDialog.GetForm()->m_pwLeafDescriptionCombo->setCurrentIndex(CWindWizardDialog::eLeavesLarge);
    EXPECT_EQ(cDialog.GetLeafDescription(), CWindWizardDialog::eLeavesLarge);
}

// Runs three dialogs in turn: the first accepts its choices, the second must show them and then
// rejects new ones, and the third must still show those of the first.
TEST_F(WindWizardDialogTest, AcceptedChoicesReturnAndCancelledOnesDoNot)
{
    {
        CWindWizardDialog cDialog;
        Ui_WindWizardDialog* pForm = cDialog.GetForm();
        pForm->m_pwModelCombo->setCurrentIndex(CWindWizardDialog::eModelPalm);
        // Set after the model, since changing the model picks a description itself and would
        // overwrite this one.
        pForm->m_pwLeafDescriptionCombo->setCurrentIndex(CWindWizardDialog::eLeavesLongNarrow);
        pForm->m_pwWeightsAndLevels->setCurrentIndex(1);
        pForm->m_pwConditions->setCurrentIndex(4);
        pForm->m_pwIndividualLeaves->setChecked(true);
        pForm->m_pwFavorSlider->setValue(1);
        cDialog.SlotAccepted();
        EXPECT_EQ(cDialog.result(), QDialog::Accepted);
    }
    // The check box is stored as its Qt check state, where checked is 2 and not 1.
    EXPECT_EQ(QSettings().value("WindWizard/m_pwIndividualLeaves").toInt(), 2);
    {
        CWindWizardDialog cDialog;
        EXPECT_EQ(cDialog.GetModelChoice(), CWindWizardDialog::eModelPalm);
        // The stored description wins over the one the restored model choice would set.
        EXPECT_EQ(cDialog.GetLeafDescription(), CWindWizardDialog::eLeavesLongNarrow);
        EXPECT_EQ(cDialog.GetWeightsAndLevelsChoice(), 1);
        EXPECT_EQ(cDialog.GetConditionsChoice(), 4);
        EXPECT_TRUE(cDialog.AreLeavesIndividual());
        EXPECT_EQ(cDialog.GetForm()->m_pwFavorSlider->value(), 1);
        cDialog.GetForm()->m_pwModelCombo->setCurrentIndex(CWindWizardDialog::eModelGrass);
        cDialog.GetForm()->m_pwConditions->setCurrentIndex(0);
        // If rejecting stored anything, the third dialog would open with grass and condition 0
        // instead of palm and 4.
        cDialog.SlotRejected();
        EXPECT_EQ(cDialog.result(), QDialog::Rejected);
    }
    CWindWizardDialog cDialog;
    EXPECT_EQ(cDialog.GetModelChoice(), CWindWizardDialog::eModelPalm);
    EXPECT_EQ(cDialog.GetConditionsChoice(), 4);
}

// Every choice is stored as an integer under its own key, read back by a fresh settings object.
TEST_F(WindWizardDialogTest, AcceptStoresEveryChoiceUnderItsKey)
{
    {
        CWindWizardDialog cDialog;
        Ui_WindWizardDialog* pForm = cDialog.GetForm();
        pForm->m_pwModelCombo->setCurrentIndex(CWindWizardDialog::eModelBush);
        pForm->m_pwWeightsAndLevels->setCurrentIndex(1);
        pForm->m_pwConditions->setCurrentIndex(3);
        pForm->m_pwLeafDescriptionCombo->setCurrentIndex(CWindWizardDialog::eLeavesWideFronds);
        pForm->m_pwIndividualLeaves->setChecked(false);
        pForm->m_pwFavorSlider->setValue(2);
        // Clicking the real button covers the path from the button box to the accepting slot,
        // which the direct SlotAccepted() call in the test above skips.
        QTest::mouseClick(pForm->m_pwButtonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(cDialog.result(), QDialog::Accepted);
    }
    // The keys are written out because a renamed key would lose a remembered choice. The model's
    // key is m_pModelCombo, although the form's field is called m_pwModelCombo.
    const struct
    {
        const char* m_szKey;
        int m_nValue;
    } c_aKeys[] = {
        {"WindWizard/m_pModelCombo", CWindWizardDialog::eModelBush},
        {"WindWizard/m_pwWeightsAndLevels", 1},
        {"WindWizard/m_pwConditions", 3},
        {"WindWizard/m_pwLeafDescriptionCombo", CWindWizardDialog::eLeavesWideFronds},
        {"WindWizard/m_pwIndividualLeaves", 0},
        {"WindWizard/m_pwFavorSlider", 2},
    };
    QSettings cSettings;
    for (const auto& c : c_aKeys)
    {
        // A missing key would read as 0, which is also the value expected for the individual
        // leaves, so its presence has to be checked first.
        ASSERT_TRUE(cSettings.contains(c.m_szKey)) << c.m_szKey;
        bool bInteger = false;
        // toInt() also returns 0 for a value it cannot convert; the flag tells that apart from a
        // stored 0.
        EXPECT_EQ(cSettings.value(c.m_szKey).toInt(&bInteger), c.m_nValue) << c.m_szKey;
        EXPECT_TRUE(bInteger) << c.m_szKey;
    }
}

TEST_F(WindWizardDialogTest, LeafRowsArePreselectedFromTheGeneratorNames)
{
    // "Twig leaves" contains a leaf word and still has to give the stationary row, and "APPLE"
    // shows that upper case does not matter.
    const struct
    {
        const char* m_szName;
        int m_nExpected;
    } c_aCases[] = {
        {"Cherry blossoms", CWindWizardDialog::eRowFruit}, // fruit words win over flower words
        {"Pinecones", CWindWizardDialog::eRowFruit},
        {"APPLE", CWindWizardDialog::eRowFruit},
        {"Flower petals", CWindWizardDialog::eRowFlowers},
        {"Twig leaves", CWindWizardDialog::eRowStationary},
        {"Thorns", CWindWizardDialog::eRowStationary},
        {"Leaves", CWindWizardDialog::eRowLeaves},
        {"", CWindWizardDialog::eRowLeaves},
    };
    CWindWizardDialog cDialog;
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        EXPECT_EQ(CWindWizardDialog::SuggestLeafRowChoice(c.m_szName), c.m_nExpected);
        cDialog.AddLeafRow(c.m_szName);
    }
    // The rows follow the form's own four rows, in the order added.
    QFormLayout* pLayout = qobject_cast<QFormLayout*>(cDialog.GetForm()->m_pwLeavesGroup->layout());
    ASSERT_NE(pLayout, nullptr);
    const int nCases = static_cast<int>(std::size(c_aCases));
    ASSERT_EQ(pLayout->rowCount(), CWindWizardDialog::c_nFirstLeafRow + nCases);
    for (int k = 0; k < nCases; ++k)
        EXPECT_EQ(cDialog.GetLeafRowChoice(k), c_aCases[k].m_nExpected) << k;
    // Added rows count from 0, so the 8 cases end at row 7; 8 and -1 have no row and give -1.
    EXPECT_EQ(cDialog.GetLeafRowChoice(nCases), -1);
    EXPECT_EQ(cDialog.GetLeafRowChoice(-1), -1);
}
