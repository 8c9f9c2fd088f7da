// A stitch added as a user adds one: the sapling's stem selected, the generation dock's "Add" button,
// "Default generator" > "Stitch". The stitch generator appears under the stem, its stitch sits on the stem
// and fits its ring there, the property bar shows the stitch's rows by style, and one undo removes it.

#include "SaplingViewFixture.h"

#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "generators/stitch/StitchNode.h"

#include <QMenu>
#include <QPushButton>

namespace
{
// Runs in place of the menu: picks "Default generator" > "Stitch".
int s_nMenusRun = 0;
void PickStitch(QMenu* pMenu)
{
    ++s_nMenusRun;
    for (QAction* pAction : pMenu->actions())
        if (pAction->menu() != nullptr && pAction->text() == "Default generator")
            for (QAction* pKind : pAction->menu()->actions())
                if (pKind->text() == "Stitch")
                {
                    pKind->trigger();
                    return;
                }
    ADD_FAILURE() << "no \"Default generator\" > \"Stitch\" in the menu";
}

// The generation dock's button of that text.
QPushButton* DockButton(MainWindow& rWindow, const char* szText)
{
    QWidget* pDock = rWindow.findChild<QWidget*>("dockGenerationEditor");
    if (pDock == nullptr)
        return nullptr;
    for (QPushButton* pButton : pDock->findChildren<QPushButton*>("RibbonButton"))
        if (pButton->text() == szText)
            return pButton;
    return nullptr;
}

class StitchUserTest : public CSaplingViewFixture
{
  protected:
    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    CGenerator* StitchGenerator()
    {
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == "Stitch")
                return pGenerator;
        return nullptr;
    }
};
} // namespace

TEST_F(StitchUserTest, AStitchAddedUnderTheStemSitsOnItShowsItsRowsAndOneUndoRemovesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    ASSERT_TRUE(WaitForTree(Model()));
    ASSERT_EQ(StitchGenerator(), nullptr);
    g_pSysApp->SetAllSelected(false);
    m_pTrunkGenerator->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    m_pWindow->OnIdle();

    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    pEditor->m_pfnRunMenu = &PickStitch;
    QPushButton* pAdd = DockButton(*m_pWindow, "Add");
    ASSERT_NE(pAdd, nullptr);
    ASSERT_TRUE(pAdd->isEnabled());
    ASSERT_TRUE(pAdd->isVisible());
    const size_t nSteps = m_pTree->m_vUndo.size();
    QTest::mouseClick(pAdd, Qt::LeftButton);
    pEditor->m_pfnRunMenu = nullptr;
    ASSERT_EQ(s_nMenusRun, 1);
    ASSERT_TRUE(WaitForTree(Model()));

    CGenerator* pStitches = StitchGenerator();
    ASSERT_NE(pStitches, nullptr);
    EXPECT_EQ(Model().GetParent(pStitches), m_pTrunkGenerator);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    ASSERT_FALSE(pStitches->GetNodes().empty());
    CStitchNode* pStitch = static_cast<CStitchNode*>(pStitches->GetNodes().front());
    // On the stem's axis, three quarters of its length up, with its ring fitted round the stem.
    EXPECT_EQ(pStitch->GetParentNode(), m_pTrunk);
    EXPECT_NEAR(pStitch->m_fGizmoOffset, 0.75f * m_pTrunk->GetLength(), 1e-3f);
    ASSERT_EQ(pStitch->m_vecRing.size(), 32u);
    EXPECT_EQ(pStitch->m_nRingMisses, 0);
    EXPECT_TRUE(pStitch->m_bValidPosition);
    EXPECT_GT(pStitch->m_fStitchRadius, 0.0f);

    // The new generator is selected: the bar shows its rows, the wrap style's but not the band's.
    ASSERT_TRUE(pStitches->IsSelected());
    m_pWindow->SelectionChanged(false);
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pWindow->OnIdle();
            return pBar->GetRows().count("Settings:Style") != 0;
        },
        5000));
    // Rows stand under their labels.
    EXPECT_NE(pBar->GetRows().count("Settings:Height"), 0u);
    EXPECT_NE(pBar->GetRows().count("Wrap:Geometry:Seal"), 0u);
    for (const char* szHidden :
         {"Band:Geometry:Segments", "Band:Band Material:Material", "Weld:Enabled", "Dynamic LOD:Weight",
          "Bake:Falloff", "Settings:Tools:Center", "Wrap:Texture Blend:Randomize"})
        EXPECT_EQ(pBar->GetRows().count(szHidden), 0u) << szHidden;

    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(StitchGenerator(), nullptr);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
}
