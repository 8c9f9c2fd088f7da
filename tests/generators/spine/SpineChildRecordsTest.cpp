// What a spine parent hands its children: the attachment record it fills while placing them (the point
// before the place, the distance past it and the part, and nothing beyond the record), and the surface
// its welding children land on, the arms of a forked spine included.

#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "generators/leaf/LeafMeshNode.h"
#include "generators/leaf/LeafNode.h"
#include "generators/spine/SpineNode.h"
#include "model/geometry/TriangleHelpers.h"

#include <cfloat>
#include <cstring>
#include <new>
#include <set>
#include <string>

namespace
{
using BranchTest::SBranchModel;

// The distance from a point to the closest point of one skin (FLT_MAX without triangles).
float DistanceToOneSkin(const CSkin* pSkin, const EyeVec3& vPoint)
{
    float fNearest = FLT_MAX;
    if (pSkin == nullptr)
        return fNearest;
    for (uint32_t i = 0; i + 2 < pSkin->m_uiNumIndices; i += 3)
    {
        const EyeVec3& a = pSkin->m_pVertices[pSkin->m_pIndices[i]].m_vPosition;
        const EyeVec3& b = pSkin->m_pVertices[pSkin->m_pIndices[i + 1]].m_vPosition;
        const EyeVec3& c = pSkin->m_pVertices[pSkin->m_pIndices[i + 2]].m_vPosition;
        fNearest = std::min(fNearest, (ClosestPointOnTriangle(a, b, c, vPoint) - vPoint).Length());
    }
    return fNearest;
}

const CSkin* BranchSkinOfPart(const CSpineNode* pSpine, int32_t nPart)
{
    const SSpinePart* pPart = pSpine->m_vLods.at(0)->m_apParts.at(static_cast<size_t>(nPart)).get();
    return pPart != nullptr ? pPart->m_pBranchSkin.get() : nullptr;
}

// A record in the middle of a larger buffer whose other bytes hold a pattern: a write past the record
// shows as a changed guard byte.
struct SGuardedRecord
{
    static constexpr size_t c_nGuard = 32;
    SGuardedRecord()
    {
        std::memset(aBytes, 0xA5, sizeof(aBytes));
        pRecord = new (aBytes + c_nGuard) SSpineAttachment();
    }
    bool GuardsIntact() const
    {
        for (size_t i = 0; i < sizeof(aBytes); ++i)
        {
            const bool bInRecord = i >= c_nGuard && i < c_nGuard + sizeof(SSpineAttachment);
            if (!bInRecord && aBytes[i] != 0xA5)
                return false;
        }
        return true;
    }
    alignas(8) unsigned char aBytes[c_nGuard + sizeof(SSpineAttachment) + c_nGuard];
    SSpineAttachment* pRecord = nullptr;
};

// A spine-generator stem standing on the Tree generator (forked at 0.3 when asked, straight) with
// welded branches, welded deprecated leaves and welded leaf meshes on it, all placed from fFirst on.
// Fifteen children in all: the branches weld through the stem's own surface search, not through the
// ray-cast scene shared by the welds of more children.
struct SChildrenOnStem : LeafMeshTest::SLeafAppHolder
{
    static constexpr int c_nEach = 5;

    SChildrenOnStem(bool bForked, float fFirst)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Generation:Frequency", 0.0f);
        pStem = tree.AddGeneratorOf<CSpineNode>(tree.model.FindTreeGenerator(), "Stem");
        SBranchModel::SetCurve(pStem, "Generation:Frequency", 1.0f);
        SBranchModel::Curve(pStem, "Spine:Length")->SetVariance(0.0f);
        SBranchModel::SetBool(pStem, "Spine:Perturbance", false);
        SBranchModel::SetCurve(pStem, "Bifurcation:Chance", bForked ? 1.0f : 0.0f);
        SBranchModel::SetCurve(pStem, "Bifurcation:Spot", 0.3f);
        SBranchModel::Curve(pStem, "Bifurcation:Spot")->SetVariance(0.0f);
        SBranchModel::FixSeedsFrom(pStem, 4321);

        pLimbs = tree.AddBranches(pStem, c_nEach, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Generation:First", fFirst);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.15f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);

        pLeaves = tree.AddGeneratorOf<CLeafNode>(pStem, "Old leaves");
        SBranchModel::SetCurve(pLeaves, "Generation:Frequency", static_cast<float>(c_nEach));
        SBranchModel::SetCurve(pLeaves, "Generation:First", fFirst);
        SBranchModel::SetBool(pLeaves, "Placement:Weld", true);
        SBranchModel::SetCurve(pLeaves, "Leaves:Size", 6.0f);
        SBranchModel::Curve(pLeaves, "Leaves:Size")->SetVariance(0.0f);
        SBranchModel::FixSeeds(pLeaves);

        pLeafMeshes = tree.AddGeneratorOf<CLeafMeshNode>(pStem, "Leaf meshes");
        SBranchModel::SetCurve(pLeafMeshes, "Generation:Frequency", static_cast<float>(c_nEach));
        SBranchModel::SetCurve(pLeafMeshes, "Generation:First", fFirst);
        SBranchModel::SetBool(pLeafMeshes, "Leaves:Weld", true);
        SBranchModel::FixSeeds(pLeafMeshes);
    }
    CSpineNode* Stem() const
    {
        const std::vector<CNode*>& vNodes = pStem->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CSpineNode*>(vNodes.front());
    }
    template <class TKind> static std::vector<TKind*> NodesOf(const CGenerator* pGenerator)
    {
        std::vector<TKind*> v;
        for (CNode* pNode : pGenerator->GetNodes())
            v.push_back(static_cast<TKind*>(pNode));
        return v;
    }
    SBranchModel tree;
    CGenerator* pStem = nullptr;
    CGenerator* pLimbs = nullptr;
    CGenerator* pLeaves = nullptr;
    CGenerator* pLeafMeshes = nullptr;
};

// The record a spine writes for a child at a fraction and seed: the point before the place on the part
// the child sits on, and the distance past it.
void ExpectRecordOfPlace(CSpineNode* pSpine, float fPercent, uint32_t uiSeedId, const SSpineAttachment& rRecord)
{
    const int32_t nPart = pSpine->ChoosePart(fPercent, uiSeedId);
    SSpineSegment sSegment;
    ASSERT_TRUE(pSpine->FindSpineSegment(fPercent, nPart, false, sSegment));
    EXPECT_EQ(rRecord.m_nPart, nPart);
    EXPECT_EQ(rRecord.m_nIndex, sSegment.m_nBefore);
    EXPECT_NEAR(rRecord.m_fDistance, sSegment.m_fDistance, 1e-5f);
}
} // namespace

// A spine parent writes the child's record as the child holds it, field by field and nothing past it,
// as a branch parent does: the index of the point before the place and the distance from that point
// to the place (measured here on the straight spines), and on a spine the part.
TEST(SpineChildRecords, ParentsWriteOnlyTheRecordTheChildHolds)
{
    SChildrenOnStem t(true, 0.0f);
    SBranchModel::SetCurve(t.tree.pTrunks, "Generation:Frequency", 1.0f);
    SBranchModel::SetCurve(t.tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    ASSERT_TRUE(t.tree.Compute());
    CSpineNode* pStem = t.Stem();
    ASSERT_NE(pStem, nullptr);
    ASSERT_TRUE(pStem->m_bBifurcated);
    const std::vector<CBranchNode*> vTrunks = SBranchModel::Nodes(t.tree.pTrunks);
    ASSERT_EQ(vTrunks.size(), 1u);

    const struct
    {
        const char* szParent;
        float fPercent;
        uint32_t uiSeed;
    } aCases[] = {{"spine main part", 0.15f, 0u}, {"spine left arm", 0.7f, 0u}, {"spine right arm", 0.7f, 1u},
                  {"branch", 0.45f, 0u}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szParent);
        const bool bSpine = std::string(c.szParent).rfind("spine", 0) == 0;
        CNode* pParent = bSpine ? static_cast<CNode*>(pStem) : vTrunks.front();
        SGuardedRecord sGuarded;
        EyeVec3 vPosition;
        EyeMatrix3 mStart, mAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        ASSERT_TRUE(pParent->AttachChild(c.fPercent, 0.0f, -1, vPosition, mStart, mAttach, fPath, fRadius,
                                         sGuarded.pRecord, c.uiSeed, nullptr, true));
        EXPECT_TRUE(sGuarded.GuardsIntact());
        const SSpineAttachment& rRecord = *sGuarded.pRecord;
        const std::vector<SSpinePoint>* pPoints = nullptr;
        if (bSpine)
        {
            ExpectRecordOfPlace(pStem, c.fPercent, c.uiSeed, rRecord);
            const int32_t nPart = pStem->ChoosePart(c.fPercent, c.uiSeed);
            EXPECT_EQ(nPart, c.fPercent > 0.3f ? static_cast<int32_t>(c.uiSeed) + 1 : 0);
            pPoints = &pStem->m_vLods[0]->m_apParts[static_cast<size_t>(nPart)]->m_vPoints;
        }
        else
            pPoints = &vTrunks.front()->m_sLod0.m_vSpine;
        ASSERT_GE(rRecord.m_nIndex, 0);
        ASSERT_LT(static_cast<size_t>(rRecord.m_nIndex) + 1, pPoints->size());
        const SSpinePoint& rBefore = (*pPoints)[static_cast<size_t>(rRecord.m_nIndex)];
        EXPECT_LE(rBefore.m_fPercent, c.fPercent);
        EXPECT_GE((*pPoints)[static_cast<size_t>(rRecord.m_nIndex) + 1].m_fPercent, c.fPercent);
        EXPECT_GT(rRecord.m_fDistance, 0.0f);
        EXPECT_NEAR(rRecord.m_fDistance, (vPosition - rBefore.m_vPosition).Length(), 1e-3f);
    }
}

// Leaves and leaf meshes welded on a spine keep where they sit on it, on the main part and on the arms,
// as the hint of their weld.
TEST(SpineChildRecords, LeavesOnASpineKeepTheirPlaceAsWeldHint)
{
    for (const bool bForked : {false, true})
    {
        SCOPED_TRACE(bForked ? "forked" : "unforked");
        SChildrenOnStem t(bForked, 0.1f);
        ASSERT_TRUE(t.tree.Compute());
        CSpineNode* pStem = t.Stem();
        ASSERT_NE(pStem, nullptr);
        ASSERT_EQ(pStem->m_bBifurcated, bForked);
        std::vector<CNode*> vChildren;
        for (CLeafNode* pLeaf : SChildrenOnStem::NodesOf<CLeafNode>(t.pLeaves))
            vChildren.push_back(pLeaf);
        for (CLeafMeshNode* pLeaf : SChildrenOnStem::NodesOf<CLeafMeshNode>(t.pLeafMeshes))
            vChildren.push_back(pLeaf);
        ASSERT_EQ(vChildren.size(), 2u * SChildrenOnStem::c_nEach);
        std::set<int32_t> setParts, setIndices;
        for (CNode* pChild : vChildren)
        {
            SCOPED_TRACE(pChild->m_fStartPercent);
            ASSERT_TRUE(pChild->m_bValidPosition);
            CLeafNode* pLeaf = dynamic_cast<CLeafNode*>(pChild);
            const SSpineAttachment* pRecord = pLeaf != nullptr
                                                  ? pLeaf->m_pAttachment.get()
                                                  : static_cast<CLeafMeshNode*>(pChild)->m_pAttachment.get();
            ASSERT_NE(pRecord, nullptr);
            ExpectRecordOfPlace(pStem, pChild->m_fStartPercent, pChild->m_uiSeedId, *pRecord);
            setParts.insert(pRecord->m_nPart);
            setIndices.insert(pRecord->m_nIndex);
        }
        // The places spread over several segments (and on a forked stem over both arms).
        EXPECT_GT(setIndices.size(), 2u);
        if (bForked)
        {
            EXPECT_TRUE(setParts.count(1) != 0 && setParts.count(2) != 0);
        }
        else
            EXPECT_EQ(setParts, std::set<int32_t>({0}));
    }
}

// Branches and leaves welded onto a spine land on the skin of the part they sit on: the main part of an
// unforked stem, and beyond the fork of a forked one the arm of their side.
TEST(SpineChildRecords, WeldedChildrenLandOnTheSkinOfTheirPart)
{
    const struct
    {
        const char* szName;
        bool bForked;
        float fFirst;
    } aCases[] = {{"unforked", false, 0.1f}, {"arms of a forked stem", true, 0.6f}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SChildrenOnStem t(c.bForked, c.fFirst);
        ASSERT_TRUE(t.tree.Compute());
        CSpineNode* pStem = t.Stem();
        ASSERT_NE(pStem, nullptr);
        ASSERT_EQ(pStem->m_bBifurcated, c.bForked);
        std::set<int32_t> setParts;

        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(t.pLimbs);
        ASSERT_EQ(vLimbs.size(), static_cast<size_t>(SChildrenOnStem::c_nEach));
        for (CBranchNode* pLimb : vLimbs)
        {
            SCOPED_TRACE(pLimb->m_fStartPercent);
            const int32_t nPart = pStem->ChoosePart(pLimb->m_fStartPercent, pLimb->m_uiSeedId);
            setParts.insert(nPart);
            EXPECT_NE(pLimb->m_uFlagsA & 1u, 0u) << "welded";
            ASSERT_NE(pLimb->m_pWeld, nullptr);
            EXPECT_TRUE(pLimb->m_pWeld->m_bValid);
            EXPECT_LT(DistanceToOneSkin(BranchSkinOfPart(pStem, nPart), pLimb->m_pWeld->m_vCentre), 1e-3f);
            for (const SSkinVertex& rVertex : pLimb->m_pWeld->m_vOuter)
                EXPECT_LT(DistanceToOneSkin(BranchSkinOfPart(pStem, nPart), rVertex.m_vPosition), 1e-3f);
        }

        const std::vector<CLeafNode*> vLeaves = SChildrenOnStem::NodesOf<CLeafNode>(t.pLeaves);
        ASSERT_EQ(vLeaves.size(), static_cast<size_t>(SChildrenOnStem::c_nEach));
        for (CLeafNode* pLeaf : vLeaves)
        {
            SCOPED_TRACE(pLeaf->m_fStartPercent);
            const int32_t nPart = pStem->ChoosePart(pLeaf->m_fStartPercent, pLeaf->m_uiSeedId);
            setParts.insert(nPart);
            ASSERT_TRUE(pLeaf->m_bValidPosition);
            EXPECT_NE(pLeaf->m_uFlags & CLeafNode::eFlagWelded, 0) << "welded";
            EXPECT_LT(DistanceToOneSkin(BranchSkinOfPart(pStem, nPart), pLeaf->m_vLeafPosition), 1e-3f);
        }
        if (c.bForked)
        {
            EXPECT_EQ(setParts, std::set<int32_t>({1, 2})) << "children on both arms";
        }
        else
            EXPECT_EQ(setParts, std::set<int32_t>({0}));
    }
}
