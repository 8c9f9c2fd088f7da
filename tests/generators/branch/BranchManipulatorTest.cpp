// The branch's edit-tool handles: five spine handles, the radius handle and one arrow per force, with
// the length handle chosen by "Spine:Length:Absolute" and the radius handle by the parent's kind; a
// hand-drawn branch has force arrows only.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/common/Manipulator.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeHandData.h"
#include "support/HeadlessApp.h"

using namespace BranchTest;

namespace
{
// Fills the handles into a list of records the way the edit tools hand them over.
void FillHandleList(CBranchNode* pNode, std::vector<SManipulator>& vList)
{
    std::vector<SManipulator*> vRecords;
    for (SManipulator& r : vList)
        vRecords.push_back(&r);
    pNode->FillManipulators(vRecords.data(), static_cast<int32_t>(vRecords.size()));
}

std::vector<std::string> HandleNames(CBranchNode* pNode)
{
    std::vector<void*> vSlots(3, nullptr);
    pNode->AddManipulators(vSlots);
    std::vector<SManipulator> vList(vSlots.size());
    FillHandleList(pNode, vList);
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
        // Filling every handle leaves them up to date until the node's next update.
        pTrunk->SetManipulatorRebuild(true);
        EXPECT_EQ(HandleNames(pTrunk), vExpected);
        EXPECT_FALSE(pTrunk->NeedsManipulatorRebuild());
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
    FillHandleList(pTrunk, vList);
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

// Which drag measure each handle uses and whether it drags along its arc's middle.
TEST(BranchManipulators, DragRulesFollowTheHandle)
{
    struct SCase
    {
        float fAbsoluteLength;
        size_t nHandle;
        uint8_t uAcross;
        uint8_t uMiddle;
    };
    const SCase aCases[] = {
        {0.0f, 0, 1, 0}, {0.0f, 1, 1, 0}, {0.0f, 2, 1, 1}, {0.0f, 3, 1, 1},
        {0.0f, 4, 1, 1}, {20.0f, 4, 0, 1}, {0.0f, 5, 0, 1},
    };
    for (const SCase& c : aCases)
    {
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", c.fAbsoluteLength);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.5f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        std::vector<void*> vSlots;
        pTrunk->AddManipulators(vSlots);
        std::vector<SManipulator> vList(vSlots.size());
        FillHandleList(pTrunk, vList);
        ASSERT_EQ(vList.size(), 6u);
        EXPECT_EQ(vList[c.nHandle].m_uDragAcross, c.uAcross) << c.nHandle << " " << c.fAbsoluteLength;
        EXPECT_EQ(vList[c.nHandle].m_uDragAlongMiddle, c.uMiddle) << c.nHandle << " " << c.fAbsoluteLength;
    }
}

// A force of drawing size 2 at a known place: its arrow stands one size above it and points one more
// up; only a force bound by default is the generator's force entry.
class CSizedHandleForce : public CForceObject
{
  public:
    CSizedHandleForce(CTreeModel* pModel, const EyeVec3& vAt, const char* szName) : CForceObject(pModel)
    {
        CreateTransformProperties(true, false, false);
        SetTranslation(vAt);
        SetName(szName);
    }
    float GetDrawSize() override { return 2.0f; }
};

TEST(BranchManipulators, ForceArrowsStandAboveTheirForces)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CSizedHandleForce cWind(&tree.model, EyeVec3(1.0f, 2.0f, 3.0f), "Wind pull");
    CSizedHandleForce cMagnet(&tree.model, EyeVec3(-4.0f, 0.0f, 1.0f), "Magnet");
    pTrunk->m_vForces.clear();
    pTrunk->AddForceBinding(&cWind, true);
    pTrunk->AddForceBinding(&cMagnet, false);

    std::vector<void*> vSlots;
    pTrunk->AddManipulators(vSlots);
    std::vector<SManipulator> vList(vSlots.size());
    FillHandleList(pTrunk, vList);
    ASSERT_EQ(vList.size(), 8u);
    struct SArrow
    {
        size_t nHandle;
        const char* szName;
        EyeVec3 vBase;
        int32_t nForceIndex;
    };
    for (const SArrow& a : {SArrow{6, "Wind pull", EyeVec3(1.0f, 2.0f, 5.0f), 0},
                            SArrow{7, "Magnet", EyeVec3(-4.0f, 0.0f, 3.0f), -1}})
    {
        const SManipulator& r = vList[a.nHandle];
        EXPECT_EQ(r.m_nKind, 5) << a.szName;
        EXPECT_EQ(r.m_strName, a.szName);
        EXPECT_NEAR((r.m_vPosition - a.vBase).Length(), 0.0f, 1e-5f) << a.szName;
        EXPECT_NEAR((r.m_vLabelPoint - (a.vBase + EyeVec3(0.0f, 0.0f, 2.0f))).Length(), 0.0f, 1e-5f) << a.szName;
        EXPECT_EQ(r.m_nForceIndex, a.nForceIndex) << a.szName;
        EXPECT_EQ(r.m_nValueIndex, -1) << a.szName;
        EXPECT_FLOAT_EQ(r.m_fHandleWidth, 0.5f);
        EXPECT_FLOAT_EQ(r.m_fTipExtra, 0.2f);
        EXPECT_EQ(r.m_matFrame, EyeMatrix3());
    }
    pTrunk->m_vForces.clear();
}

// The edit tools' own records, handed over as slots: a refresh fills them in place; a missing record
// stops the refresh with a warning and the handles before it stay filled.
TEST(BranchManipulators, PlaceManipulatorsFillsTheToolsRecords)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    std::vector<SManipulator> vRecords(8);
    std::vector<void*> vSlots = {&vRecords[0], &vRecords[1]};
    pTrunk->AddManipulators(vSlots);
    ASSERT_EQ(pTrunk->m_nFirstManipulator, 2);
    ASSERT_EQ(vSlots.size(), 8u);
    for (size_t i = 2; i < vSlots.size(); ++i)
        vSlots[i] = &vRecords[i];
    pTrunk->PlaceManipulators(vSlots);
    EXPECT_EQ(vRecords[1].m_pOwner, nullptr);
    EXPECT_EQ(vRecords[2].m_strName, "Start angle");
    EXPECT_EQ(vRecords[7].m_strName, "Radius (absolute)");
    EXPECT_EQ(vRecords[7].m_pOwner, pTrunk);

    std::vector<SManipulator> vFresh(8);
    std::vector<void*> vGaps(8, nullptr);
    for (size_t i : {2u, 3u, 4u, 6u, 7u})
        vGaps[i] = &vFresh[i];
    CCapturedOutput cOutput(false);
    pTrunk->PlaceManipulators(vGaps);
    EXPECT_EQ(vFresh[4].m_strName, "Noise (late)");
    EXPECT_TRUE(vFresh[6].m_strName.empty());
    EXPECT_TRUE(vFresh[7].m_strName.empty());
    EXPECT_NE(cOutput.Text().find("Node manipulator out of bounds [5 of 8]"), std::string::npos);
}
} // namespace
