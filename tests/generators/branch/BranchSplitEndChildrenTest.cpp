// Children of every kind placed at the end of a split branch: each of the two sits on the end of the
// limb its extension index names (not both on the tip of the whole spine), and on a branch that does not
// split the one child sits at the spine's end as before.

#include "generators/cap/CapNode.h"
#include "generators/card/CardNode.h"
#include "generators/common/Manipulator.h"
#include "generators/leaf/LeafNode.h"
#include "generators/spine/SpineNode.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include <functional>
#include <set>

namespace BranchTest
{
namespace
{
// The application stand-in comes first so that it outlives the model (leaf kinds build table rows).
struct SSplitEndModel : LeafMeshTest::SLeafAppHolder, SBranchModel
{
    explicit SSplitEndModel(bool bSplit) { ShapeSplitTrunk(bSplit); }
    // A generator of the kind on the trunk (or the generator set as the end parent) with children only
    // at its ends ("Any" end).
    template <class TKind> CGenerator* AddAtEnds(const char* szName)
    {
        CGenerator* pGenerator = AddGeneratorOf<TKind>(pEndParent != nullptr ? pEndParent : pTrunks, szName);
        FixSeeds(pGenerator);
        SetCurve(pGenerator, "Generation:Frequency", 0.0f);
        SetInt(pGenerator, "Generation:Shared:Extend parent", 1);
        return pGenerator;
    }
    CGenerator* pEndParent = nullptr;
};

// Where a child sits: its start for the kinds placed through the common placement, the centre of the
// surface for a cap (no slope, offset or displacement lift it off the end point).
EyeVec3 StartOf(CNode* pNode)
{
    return pNode->GetStartPosition();
}
EyeVec3 CapCentreOf(CNode* pNode)
{
    const CSkin& rSurface = static_cast<CCapNode*>(pNode)->m_sLod0.m_cSurface;
    return rSurface.m_uiNumVertices > 0 ? rSurface.m_pVertices[rSurface.m_uiNumVertices - 1].m_vPosition
                                        : EyeVec3(1e9f, 1e9f, 1e9f);
}

struct SEndKindCase
{
    const char* m_szName;
    std::function<CGenerator*(SSplitEndModel&)> m_fnAdd;
    std::function<EyeVec3(CNode*)> m_fnWhere;
};

const std::vector<SEndKindCase>& EndKindCases()
{
    static const std::vector<SEndKindCase> s_vCases = {
        {"cap",
         [](SSplitEndModel& t)
         {
             CGenerator* p = t.AddAtEnds<CCapNode>("Caps");
             SSplitEndModel::SetCurve(p, "Cap:Slope", 0.0f);
             SSplitEndModel::SetCurve(p, "Cap:Offset", 0.0f);
             SSplitEndModel::SetCurve(p, "Displacement:Amount", 0.0f);
             return p;
         },
         CapCentreOf},
        {"leaf", [](SSplitEndModel& t) { return t.AddAtEnds<CLeafNode>("Old leaves"); }, StartOf},
        {"leaf mesh", [](SSplitEndModel& t) { return t.AddAtEnds<CLeafMeshNode>("Leaves"); }, StartOf},
        {"card", [](SSplitEndModel& t) { return t.AddAtEnds<CCardNode>("Cards"); }, StartOf},
        {"spine", [](SSplitEndModel& t) { return t.AddAtEnds<CSpineNode>("Spines"); }, StartOf},
    };
    return s_vCases;
}
} // namespace

TEST(BranchSplitEndChildren, EachChildSitsOnTheEndOfItsLimb)
{
    for (const SEndKindCase& c : EndKindCases())
    {
        SCOPED_TRACE(c.m_szName);
        SSplitEndModel t(true);
        CGenerator* pGenerator = c.m_fnAdd(t);
        ASSERT_TRUE(t.Compute());
        CBranchNode* pTrunk = t.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->GetExtensionCount(), 2);
        const SBranchLodData& rLevel = pTrunk->m_sLod0;
        ASSERT_FALSE(rLevel.m_avHalfSpines[0].empty());
        ASSERT_FALSE(rLevel.m_avHalfSpines[1].empty());
        const EyeVec3 avLimbEnd[2] = {rLevel.m_avHalfSpines[0].back().m_vPosition,
                                      rLevel.m_avHalfSpines[1].back().m_vPosition};
        // The limbs end well apart, and neither on the tip of the whole spine.
        ASSERT_GT((avLimbEnd[0] - avLimbEnd[1]).Length(), 0.1f);

        const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
        ASSERT_EQ(vNodes.size(), 2u);
        std::set<int32_t> setIndices;
        for (CNode* pNode : vNodes)
        {
            const int32_t nIndex = pNode->m_nPlacementCode;
            SCOPED_TRACE(nIndex);
            ASSERT_TRUE(nIndex == 0 || nIndex == 1);
            setIndices.insert(nIndex);
            EXPECT_TRUE(pNode->m_bValidPosition);
            EXPECT_LT((c.m_fnWhere(pNode) - avLimbEnd[nIndex]).Length(), 1e-3f);
        }
        EXPECT_EQ(setIndices, (std::set<int32_t>{0, 1}));
        EXPECT_GT((c.m_fnWhere(vNodes[0]) - c.m_fnWhere(vNodes[1])).Length(), 0.1f);
    }
}

TEST(BranchSplitEndChildren, OnABranchThatDoesNotSplitOneChildSitsAtTheSpineEnd)
{
    for (const SEndKindCase& c : EndKindCases())
    {
        SCOPED_TRACE(c.m_szName);
        SSplitEndModel t(false);
        CGenerator* pGenerator = c.m_fnAdd(t);
        ASSERT_TRUE(t.Compute());
        CBranchNode* pTrunk = t.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->GetExtensionCount(), 1);
        const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
        ASSERT_EQ(vNodes.size(), 1u);
        EXPECT_EQ(vNodes[0]->m_nPlacementCode, 0);
        EXPECT_LT((c.m_fnWhere(vNodes[0]) - pTrunk->m_sLod0.m_vSpine.back().m_vPosition).Length(), 1e-3f);
    }
}

// The positions of the dials a node of the kind builds (its first slot stays empty).
template <class TKind> std::vector<EyeVec3> DialPositionsOf(CNode* pNode)
{
    TKind* pKind = static_cast<TKind*>(pNode);
    pKind->RefreshNodeProperties();
    std::vector<void*> vRoom(1, nullptr);
    pKind->AddManipulators(vRoom);
    std::vector<SManipulator> vList(vRoom.size());
    pKind->BuildManipulators(vList, nullptr);
    std::vector<EyeVec3> vPositions;
    for (size_t i = 1; i < vList.size(); ++i)
        vPositions.push_back(vList[i].m_vPosition);
    return vPositions;
}

// The dials of a node at a split parent's end are drawn on its own limb's end, none on the tip of the
// whole spine.
TEST(BranchSplitEndChildren, DialsSitOnTheLimbEnd)
{
    struct SDialCase
    {
        const char* m_szName;
        size_t m_nKindCase;
        std::function<std::vector<EyeVec3>(CNode*)> m_fnDials;
    };
    const SDialCase aCases[] = {{"leaf", 1, DialPositionsOf<CLeafNode>},
                                {"leaf mesh", 2, DialPositionsOf<CLeafMeshNode>},
                                {"card", 3, DialPositionsOf<CCardNode>}};
    for (const SDialCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SSplitEndModel t(true);
        CGenerator* pGenerator = EndKindCases()[c.m_nKindCase].m_fnAdd(t);
        ASSERT_TRUE(t.Compute());
        CBranchNode* pTrunk = t.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const EyeVec3 vTip = pTrunk->m_sLod0.m_vSpine.back().m_vPosition;
        ASSERT_EQ(pGenerator->GetNodes().size(), 2u);
        for (CNode* pNode : pGenerator->GetNodes())
        {
            const int32_t nIndex = pNode->m_nPlacementCode;
            SCOPED_TRACE(nIndex);
            ASSERT_TRUE(nIndex == 0 || nIndex == 1);
            const EyeVec3 vLimbEnd = pTrunk->m_sLod0.m_avHalfSpines[nIndex].back().m_vPosition;
            const std::vector<EyeVec3> vDials = c.m_fnDials(pNode);
            ASSERT_FALSE(vDials.empty());
            auto CountAt = [&](const EyeVec3& v)
            {
                return std::count_if(vDials.begin(), vDials.end(),
                                     [&](const EyeVec3& d) { return (d - v).Length() < 1e-3f; });
            };
            EXPECT_GT(CountAt(vLimbEnd), 0);
            EXPECT_EQ(CountAt(vTip), 0);
        }
    }
}

// Growth playback keeps a leaf mesh at a split parent's end on its limb: full grown, it is the computed
// leaf again, on the same spot.
TEST(BranchSplitEndChildren, AGrownLeafMeshStaysOnItsLimb)
{
    SSplitEndModel t(true);
    CGenerator* pLeaves = EndKindCases()[2].m_fnAdd(t);
    SSplitEndModel::SetCurve(pLeaves, "Growth:Noise:Speed:Amount", 0.0f);
    SSplitEndModel::SetCurve(pLeaves, "Growth:Noise:Wobble:Amount", 0.0f);
    CTreeModel& rModel = t.model;
    // At the timeline's end the trunk is full grown and grows at once: the leaves' own timing shows.
    rModel.m_sTimelineData.m_uiCurrentFrame = rModel.m_sTimelineData.m_uiEndFrame;
    rModel.m_sTimelineData.m_fBranchRate = 1.0e6f;
    ASSERT_TRUE(t.Compute());
    std::vector<std::vector<EyeVec3>> vAllComputed;
    for (CNode* pNode : pLeaves->GetNodes())
    {
        const CSkin& rSkin = static_cast<CLeafMeshNode*>(pNode)->m_sLod.m_cFront;
        std::vector<EyeVec3> vComputed;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            vComputed.push_back(rSkin.m_pVertices[i].m_vPosition);
        vAllComputed.push_back(vComputed);
    }
    ASSERT_EQ(vAllComputed.size(), 2u);
    rModel.m_sTimelineData.m_bGrowth = true;
    ASSERT_TRUE(t.Compute());
    rModel.m_sTimelineData.m_fLeafRate = 0.01f;
    ASSERT_EQ(pLeaves->GetNodes().size(), 2u);
    for (size_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        CLeafMeshNode* pLeaf = static_cast<CLeafMeshNode*>(pLeaves->GetNodes()[k]);
        ASSERT_NE(pLeaf->m_pGrowth, nullptr);
        const std::vector<EyeVec3>& vComputed = vAllComputed[k];
        ASSERT_FALSE(vComputed.empty());
        rModel.m_sTimelineData.m_fGrowthFrame = 2.0f * pLeaf->m_pGrowth->m_fFullSize / 0.01f;
        pLeaf->ComputePrepass(c_nGrowthPlaybackPass);
        ASSERT_FALSE(pLeaf->m_bGrowthHidden);
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        ASSERT_EQ(rSkin.m_uiNumVertices, vComputed.size());
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            EXPECT_LT((rSkin.m_pVertices[i].m_vPosition - vComputed[i]).Length(), 1e-3f) << i;
    }
}

// "Extend parent" 7 puts a child on the trunk's separate spine (placement code -5), which runs from the
// tip down: the child sits at that spine's end, the trunk's base, not at the tip. (A cap there closes
// the base ring; its own tests cover it.)
TEST(BranchSplitEndChildren, AChildOnTheSeparateSpineSitsAtItsEnd)
{
    for (size_t i = 1; i < EndKindCases().size(); ++i)
    {
        const SEndKindCase& c = EndKindCases()[i];
        SCOPED_TRACE(c.m_szName);
        SSplitEndModel t(false);
        CGenerator* pGenerator = c.m_fnAdd(t);
        SSplitEndModel::SetInt(pGenerator, "Generation:Shared:Extend parent", 7);
        ASSERT_TRUE(t.Compute());
        CBranchNode* pTrunk = t.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const std::vector<SSpinePoint>& vReversed = pTrunk->m_sLod0.m_vReversedSpine;
        ASSERT_FALSE(vReversed.empty());
        const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
        ASSERT_EQ(vNodes.size(), 1u);
        EXPECT_EQ(vNodes[0]->m_nPlacementCode, -5);
        const EyeVec3 vBase = pTrunk->m_sLod0.m_vSpine.front().m_vPosition;
        ASSERT_LT((vReversed.back().m_vPosition - vBase).Length(), 1e-4f);
        EXPECT_LT((c.m_fnWhere(vNodes[0]) - vBase).Length(), 1e-3f);
        // The same spot when the child is computed again from the end fractions its first compute set.
        vNodes[0]->Invalidate();
        ASSERT_TRUE(t.Compute());
        ASSERT_EQ(pGenerator->GetNodes().size(), 1u);
        EXPECT_LT((c.m_fnWhere(pGenerator->GetNodes()[0]) - vBase).Length(), 1e-3f);
    }
}

// On a branch without a separate spine of its own (a limb, not a trunk on the ground) a child on the
// separate end sits at the branch's base, not its tip, and its path value is the branch's own there.
TEST(BranchSplitEndChildren, AChildOnTheSeparateEndOfALimbSitsAtItsBase)
{
    for (size_t i = 1; i < EndKindCases().size(); ++i)
    {
        const SEndKindCase& c = EndKindCases()[i];
        SCOPED_TRACE(c.m_szName);
        SSplitEndModel t(false);
        CGenerator* pLimbs = t.AddBranches(t.pTrunks, 1, "Limbs");
        SSplitEndModel::SetCurve(pLimbs, "Spine:Length:Absolute", 4.0f);
        SSplitEndModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SSplitEndModel::SetProfilePreset(pLimbs, "Skin:Radius:Absolute", 1);
        t.pEndParent = pLimbs;
        CGenerator* pGenerator = c.m_fnAdd(t);
        SSplitEndModel::SetInt(pGenerator, "Generation:Shared:Extend parent", 7);
        ASSERT_TRUE(t.Compute());
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_EQ(vLimbs.size(), 1u);
        const CBranchNode* pLimb = vLimbs[0];
        ASSERT_TRUE(pLimb->m_sLod0.m_vReversedSpine.empty());
        const std::vector<SSpinePoint>& vSpine = pLimb->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            SCOPED_TRACE(nPass);
            const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
            ASSERT_EQ(vNodes.size(), 1u);
            EXPECT_EQ(vNodes[0]->m_nPlacementCode, -5);
            EXPECT_LT((c.m_fnWhere(vNodes[0]) - vSpine.front().m_vPosition).Length(), 1e-3f);
            EXPECT_GT((c.m_fnWhere(vNodes[0]) - vSpine.back().m_vPosition).Length(), 1.0f);
            EXPECT_NEAR(vNodes[0]->m_fPathValue, pLimb->m_fPathValue, 1e-3f);
            vNodes[0]->Invalidate();
            ASSERT_TRUE(t.Compute());
        }
    }
}

// A cap closes its limb's arc of the tip ring at every level of detail the branch builds, not the whole
// ring of the main spine.
TEST(BranchSplitEndChildren, ACapClosesItsLimbsArcAtEveryLevel)
{
    SSplitEndModel t(true);
    CGenerator* pCaps = EndKindCases()[0].m_fnAdd(t);
    t.model.m_bLodEnabled = true;
    t.model.m_nLodCount = 3;
    ASSERT_TRUE(t.Compute());
    t.model.ComputeLods();
    CBranchNode* pTrunk = t.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pCaps->GetNodes().size(), 2u);
    for (CNode* pNode : pCaps->GetNodes())
    {
        CCapNode* pCap = static_cast<CCapNode*>(pNode);
        const int32_t nIndex = pCap->m_nPlacementCode;
        SCOPED_TRACE(nIndex);
        ASSERT_TRUE(nIndex == 0 || nIndex == 1);
        for (int32_t nLod = 0; nLod < 3; ++nLod)
        {
            SCOPED_TRACE(nLod);
            const SBranchLodData* pLevel = pTrunk->GetLodRecord(nLod);
            ASSERT_NE(pLevel, nullptr);
            ASSERT_FALSE(pLevel->m_avHalfSpines[nIndex].empty());
            const std::vector<SSpinePoint>* pSpine = nullptr;
            const CSkin* pSkin = nullptr;
            ASSERT_TRUE(pCap->GetParentSpineAndSkin(nLod, pSpine, pSkin));
            EXPECT_EQ(pSpine, &pLevel->m_avHalfSpines[nIndex]);
            EXPECT_EQ(pSkin, &pLevel->m_cSkin0);
        }
        // Ring 0 of the surface lies on the limb's arc of the trunk's tip ring.
        const SSpinePoint& E = pTrunk->m_sLod0.m_avHalfSpines[nIndex].back();
        const CSkin& rSurface = pCap->m_sLod0.m_cSurface;
        const CSkin& rParent = pTrunk->m_sLod0.m_cSkin0;
        ASSERT_GE(E.m_nRingCount, 2);
        ASSERT_GE(rSurface.m_uiNumVertices, static_cast<uint32_t>(E.m_nRingCount - 1));
        for (int32_t k = 0; k + 1 < E.m_nRingCount; ++k)
            EXPECT_LT(
                (rSurface.m_pVertices[k].m_vPosition - rParent.m_pVertices[E.m_nRingStart + k].m_vPosition)
                    .Length(),
                1e-4f)
                << k;
    }
}
} // namespace BranchTest
