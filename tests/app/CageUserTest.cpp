// Subdivision in the real main window, as a user works: the sapling's stem made a SubD surface is
// smoothed by the Tree's cage, raising "Subdivision:Level" in the property bar refines it and one undo
// gives the coarse surface back.

#include "SaplingViewFixture.h"

#include "support/BarRowSteps.h"

#include "editors/PropertyBar.h"
#include "generators/branch/BranchNode.h"
#include "generators/cage/CageNode.h"
#include "model/graph/SplineProperty.h"

#include <QAction>

#include <set>

namespace
{
class CageUserTest : public CSaplingViewFixture
{
  protected:
    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    uint32_t StemTriangles()
    {
        return static_cast<CBranchNode*>(m_pTrunk)->m_sLod0.m_cSkin0.GetTriangleCount();
    }
    // The triangles the cage wrote into the skins of all of its sources.
    static uint32_t SourceTriangles(CCageNode& rCage)
    {
        uint32_t uiTriangles = 0;
        for (const SCageSource& rSource : rCage.m_vSources)
        {
            std::vector<CSkin*> vSkins;
            rSource.m_pNode->CollectPrepassGeometry(vSkins);
            for (const CSkin* pSkin : vSkins)
                uiTriangles += pSkin != nullptr ? pSkin->GetTriangleCount() : 0u;
        }
        return uiTriangles;
    }
    // The messages the last pass collected on every generator.
    std::set<int32_t> Messages()
    {
        std::set<int32_t> setIds;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            for (const SMessageSet& r : pGenerator->m_cMessages.m_vMessages)
                setIds.insert(r.m_nMessage);
        return setIds;
    }
    void Undo()
    {
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitForTree(Model()));
    }
};
} // namespace

TEST_F(CageUserTest, RaisingTheCageLevelInThePropertyBarRefinesAndOneUndoRestores)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    EyeProperty* pSkinType = m_pTrunkGenerator->FindProperty("Skin:Type");
    ASSERT_NE(pSkinType, nullptr);
    pSkinType->SetInt(1);
    // The stem keeps its taper to a point: its tip closes for the cage.
    m_pTrunkGenerator->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(Model()));
    const uint32_t uiCoarse = StemTriangles();
    ASSERT_GT(uiCoarse, 0u);

    CGenerator* pTree = Model().FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    g_pSysApp->SetAllSelected(false);
    pTree->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->GetObjects().size() == 1; }, 5000));
    ASSERT_NE(pBar->GetRows().count("Subdivision:Level"), 0u);
    ASSERT_TRUE(TestSupport::TypeIntoBarRow(*m_pWindow, "Subdivision:Level", "2"));
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(pTree->FindProperty("Subdivision:Level")->GetInt(), 2);
    // Two levels of Catmull-Clark: sixteen faces for every control quad, and no subdivision error.
    EXPECT_EQ(StemTriangles(), 16u * uiCoarse);
    EXPECT_EQ(Messages(), std::set<int32_t>());

    Undo();
    EXPECT_EQ(pTree->FindProperty("Subdivision:Level")->GetInt(), 0);
    EXPECT_EQ(StemTriangles(), uiCoarse);
}

// A cage generator's own level typed into the bar on the smooth cactus: every source's skin refines one
// level further (four times the triangles), in one undo step, and Ctrl+Z gives both back.
TEST_F(CageUserTest, RaisingACageGeneratorsLevelInThePropertyBarRefinesItsSourcesAndOneUndoRestores)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("SmoothCactus.gxm"));
    CGenerator* pCages = nullptr;
    for (CGenerator* pGenerator : Model().m_vGenerators)
        if (pGenerator->GetTemplateNode() != nullptr &&
            pGenerator->GetTemplateNode()->GetClassName() == "Cage")
            pCages = pGenerator;
    ASSERT_NE(pCages, nullptr);
    ASSERT_EQ(pCages->GetNodeCount(), 1u);
    auto* pCage = dynamic_cast<CCageNode*>(pCages->GetNodes().front());
    ASSERT_NE(pCage, nullptr);
    EyeProperty* pLevel = pCages->FindProperty("Subdivision:Level");
    ASSERT_NE(pLevel, nullptr);
    const int nLevel = pLevel->GetInt();
    const uint32_t uiBefore = SourceTriangles(*pCage);
    ASSERT_GT(uiBefore, 0u);

    g_pSysApp->SetAllSelected(false);
    pCages->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->GetObjects().size() == 1; }, 5000));
    const size_t nSteps = m_pTree->m_vUndo.size();
    ASSERT_TRUE(TestSupport::TypeIntoBarRow(*m_pWindow, "Subdivision:Level", QString::number(nLevel + 1)));
    ASSERT_TRUE(WaitForTree(Model()));
    EXPECT_EQ(pLevel->GetInt(), nLevel + 1);
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(SourceTriangles(*pCage), 4u * uiBefore);
    EXPECT_EQ(Messages(), std::set<int32_t>());

    Undo();
    EXPECT_EQ(pLevel->GetInt(), nLevel);
    EXPECT_EQ(SourceTriangles(*pCage), uiBefore);
}
