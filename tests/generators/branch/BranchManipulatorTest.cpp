// The branch's edit-tool handles: five spine handles, the radius handle and one arrow per force, with
// the length handle chosen by "Spine:Length:Absolute" and the radius handle by the parent's kind; a
// hand-drawn branch has force arrows only.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/common/Manipulator.h"
#include "model/graph/NodeHandData.h"

using namespace BranchTest;

namespace
{
std::vector<std::string> HandleNames(CBranchNode* pNode)
{
    std::vector<void*> vSlots(3, nullptr);
    pNode->AddManipulators(vSlots);
    std::vector<SManipulator> vList(vSlots.size());
    pNode->FillManipulators(vList);
    std::vector<std::string> vNames;
    for (size_t i = 3; i < vList.size(); ++i)
    {
        EXPECT_EQ(vList[i].m_pOwner, pNode);
        vNames.push_back(vList[i].m_strName);
    }
    return vNames;
}

TEST(BranchManipulators, SpineRadiusAndLengthHandles)
{
    struct SCase
    {
        float fAbsoluteLength;
        const char* szLength;
    };
    for (const SCase& c : {SCase{20.0f, "Length (absolute amount)"}, SCase{0.0f, "Length (relative to length of parent)"}})
    {
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", c.fAbsoluteLength);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.5f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 1, "Limbs");
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const std::vector<std::string> vExpected = {"Start angle", "Start angle", "Noise (late)", "Gravity", c.szLength,
                                                    "Radius (absolute)"};
        EXPECT_EQ(HandleNames(pTrunk), vExpected);
        EXPECT_EQ(pTrunk->m_nFirstManipulator, 3);
        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        const std::vector<std::string> vLimbNames = HandleNames(vLimbs.front());
        ASSERT_EQ(vLimbNames.size(), 6u);
        EXPECT_EQ(vLimbNames.back(), "Radius (relative to parent)");
    }
}

TEST(BranchManipulators, HandDrawnAndEmptyBranchesHaveNoSpineHandles)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    pTrunk->m_pHandDrawn = new SHandDrawnData();
    EXPECT_TRUE(HandleNames(pTrunk).empty());
    EXPECT_EQ(pTrunk->GetManipulatorCount(), 0u);
    CBranchNode empty;
    std::vector<void*> vSlots;
    empty.AddManipulators(vSlots);
    EXPECT_EQ(empty.m_nFirstManipulator, -1);
    EXPECT_TRUE(vSlots.empty());
}

// The handles sit on the second LOD 0 spine sample with their arcs in radians.
TEST(BranchManipulators, HandlesSitOnTheSpine)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    std::vector<void*> vSlots;
    pTrunk->AddManipulators(vSlots);
    std::vector<SManipulator> vList(vSlots.size());
    pTrunk->FillManipulators(vList);
    ASSERT_EQ(vList.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR((vList[i].m_vPosition - pTrunk->m_sLod0.m_vSpine[1].m_vPosition).Length(), 0.0f, 1e-5f);
        EXPECT_EQ(vList[i].m_nKind, 4);
    }
    EXPECT_NEAR(vList[0].m_fEndAngle, 0.34906584f, 1e-6f);
    EXPECT_EQ(vList[0].m_nValueIndex, static_cast<int32_t>(CBranchNode::eSpineStartAngle));
    EXPECT_EQ(vList[5].m_nValueIndex, static_cast<int32_t>(CBranchNode::eRadiusAbsolute));
    EXPECT_NEAR(vList[5].m_fEndAngle, 0.17453292f, 1e-6f);
}
} // namespace
