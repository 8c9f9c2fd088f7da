// Subdivision in the real main window, as a user works: the sapling's stem made a SubD surface is
// smoothed by the Tree's cage, raising "Subdivision:Level" in the property bar refines it and one undo
// gives the coarse surface back.

#include "SaplingViewFixture.h"

#include "support/BarRowSteps.h"

#include "editors/PropertyBar.h"
#include "generators/branch/BranchNode.h"
#include "model/graph/SplineProperty.h"

#include <QAction>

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
    // As thick at the top as at the foot: a stem that tapers to a point ends in quads without area,
    // which a cage refuses.
    EyeProperty* pRadius = m_pTrunkGenerator->FindProperty("Skin:Radius:Absolute");
    ASSERT_TRUE(pRadius != nullptr && pRadius->IsSplineProperty());
    static_cast<CSplineProperty*>(pRadius)->EnsureProfileCurve();
    static_cast<CSplineProperty*>(pRadius)->m_pProfileCurve->SetPreset(1);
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
    // Two levels of Catmull-Clark: sixteen faces for every control quad.
    EXPECT_EQ(StemTriangles(), 16u * uiCoarse);

    Undo();
    EXPECT_EQ(pTree->FindProperty("Subdivision:Level")->GetInt(), 0);
    EXPECT_EQ(StemTriangles(), uiCoarse);
}
