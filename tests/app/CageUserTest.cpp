// Subdivision in the real main window, as a user works: the sapling's stem made a SubD surface is
// smoothed by the Tree's cage, raising "Subdivision:Level" in the property bar refines it and one undo
// gives the coarse surface back.

#include "SaplingViewFixture.h"

#include "support/BarRowSteps.h"

#include "editors/PropertyBar.h"
#include "generators/branch/BranchNode.h"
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
