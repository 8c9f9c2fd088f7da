// The upgrade dialog: which groups it shows for the selected legacy kinds, its defaults, and what
// its choices answer.
#include "widgets/UpgradeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(UpgradeDialogTest, GroupsFollowTheSelectedKindsAndDefaultsAreAllOn)
{
    const struct
    {
        bool m_bSpine, m_bLeaf;
    } asCases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : asCases)
    {
        UpgradeDialog cDialog(c.m_bSpine, c.m_bLeaf);
        EXPECT_EQ(cDialog.objectName(), "UpgradeDialog");
        EXPECT_EQ(cDialog.windowTitle(), "Upgrade");
        // The dialog is not shown here, so isVisible() would be false for both groups.
        // isVisibleTo() tells whether a group would appear once the dialog is shown.
        EXPECT_EQ(cDialog.m_pSpineGroup->isVisibleTo(&cDialog), c.m_bSpine);
        EXPECT_EQ(cDialog.m_pLeafGroup->isVisibleTo(&cDialog), c.m_bLeaf);
        // The four answers are true in each of the three cases, so they do not depend on which
        // groups are visible.
        EXPECT_TRUE(cDialog.CreateCaps());
        EXPECT_TRUE(cDialog.CreateFronds());
        EXPECT_TRUE(cDialog.EnableExtensions());
        EXPECT_TRUE(cDialog.FavourIndividualLeaves());
        EXPECT_EQ(cDialog.m_pwExtensions->text(), "Enable externsions (new feature)");
    }
}

TEST(UpgradeDialogTest, ChoicesAnswerAsSetAndTheButtonsAcceptOrReject)
{
    UpgradeDialog cDialog(true, true);
    cDialog.m_pwCaps->setChecked(false);
    cDialog.m_pwFronds->setChecked(false);
    // The text must match an entry of the list exactly, or the selection stays as it was.
    // Extensions are left untouched to show that the other choices do not change them.
    cDialog.m_pwLeaves->setCurrentText("Faster computing");
    EXPECT_FALSE(cDialog.CreateCaps());
    EXPECT_FALSE(cDialog.CreateFronds());
    EXPECT_TRUE(cDialog.EnableExtensions());
    EXPECT_FALSE(cDialog.FavourIndividualLeaves());
    QPushButton* pUpgrade = nullptr;
    QPushButton* pCancel = nullptr;
    // The buttons are looked up by their label. A changed label leaves its pointer null, and the
    // assertion below stops the test before the pointer is used.
    for (QPushButton* pButton : cDialog.findChildren<QPushButton*>())
    {
        if (pButton->text() == "Upgrade now")
            pUpgrade = pButton;
        if (pButton->text() == "Cancel")
            pCancel = pButton;
    }
    ASSERT_TRUE(pUpgrade && pCancel);
    pUpgrade->click();
    EXPECT_EQ(cDialog.result(), QDialog::Accepted);
    // The same dialog is used again: the second click replaces the stored result Accepted with
    // Rejected.
    pCancel->click();
    EXPECT_EQ(cDialog.result(), QDialog::Rejected);
}
