// The small geometric helpers of the branch code (the one-sided ray and triangle test, the clamped
// spine-point lookup) and what a SubD branch's cage record answers: its wind block, the record
// itself, and the quads its SubD children mark as used (their faces leave the cage until given back).

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/geometry/SkinVertex.h"

#include <set>

using namespace BranchTest;

namespace
{
TEST(BranchGeometryHelpers, IntersectRayTriangleIsOneSidedWithItsTolerance)
{
    struct SCase
    {
        const char* szName;
        EyeVec3 vOrigin;
        EyeVec3 vDirection;
        float fScale; // of the triangle
        int nHit;
        float fT, fU, fV;
    };
    // The triangle (0,0,0), (1,0,0), (0,1,0) scaled; its front faces +Z (e1 x e2).
    const SCase aCases[] = {
        {"inside, from the front", {0.25f, 0.25f, 1.0f}, {0, 0, -1}, 1.0f, 1, 1.0f, 0.25f, 0.25f},
        {"inside, from behind", {0.25f, 0.25f, -1.0f}, {0, 0, 1}, 1.0f, 0, 0, 0, 0},
        {"parallel to the plane", {0.0f, 0.0f, 1.0f}, {1, 0, 0}, 1.0f, 0, 0, 0, 0},
        {"on the long edge (u' + v' = det)", {0.5f, 0.5f, 1.0f}, {0, 0, -1}, 1.0f, 1, 1.0f, 0.5f, 0.5f},
        {"on the corner u' = det", {1.0f, 0.0f, 1.0f}, {0, 0, -1}, 1.0f, 1, 1.0f, 1.0f, 0.0f},
        {"just past the long edge", {0.5f, 0.501f, 1.0f}, {0, 0, -1}, 1.0f, 0, 0, 0, 0},
        {"below u = 0", {-0.001f, 0.5f, 1.0f}, {0, 0, -1}, 1.0f, 0, 0, 0, 0},
        {"below v = 0", {0.5f, -0.001f, 1.0f}, {0, 0, -1}, 1.0f, 0, 0, 0, 0},
        {"behind the origin: negative t", {0.25f, 0.25f, -1.0f}, {0, 0, -1}, 1.0f, 1, -1.0f, 0.25f, 0.25f},
        // A triangle this small has a determinant below the threshold: missed even dead centre.
        {"determinant below 0.000001", {0.00002f, 0.00002f, 1.0f}, {0, 0, -1}, 0.0001f, 0, 0, 0, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const EyeVec3 p0(0, 0, 0), p1(c.fScale, 0, 0), p2(0, c.fScale, 0);
        float t = 7.0f, u = 7.0f, v = 7.0f;
        ASSERT_EQ(IntersectRayTriangle(c.vOrigin, c.vDirection, p0, p1, p2, t, u, v), c.nHit);
        if (c.nHit == 0)
            continue;
        EXPECT_NEAR(t, c.fT, 1e-5f);
        EXPECT_NEAR(u, c.fU, 1e-5f);
        EXPECT_NEAR(v, c.fV, 1e-5f);
    }
}

TEST(BranchGeometryHelpers, GetSpinePointClampedKeepsToTheSpine)
{
    std::vector<SSpinePoint> vSpine(3);
    const std::pair<int64_t, size_t> aCases[] = {{-5, 0}, {-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {100, 2}};
    for (const auto& [nIndex, nExpected] : aCases)
        EXPECT_EQ(&GetSpinePointClamped(nIndex, vSpine), &vSpine[nExpected]) << nIndex;
    const std::vector<SSpinePoint> vOne(1);
    EXPECT_EQ(&GetSpinePointClamped(-1, vOne), &vOne[0]);
    EXPECT_EQ(&GetSpinePointClamped(1, vOne), &vOne[0]);
}

// Without a record a branch answers the node's default block of its model's wind mode; a new record
// starts with the default block of the current wind mode, and the record is what GetPrepassRecord
// answers.
TEST(BranchCageRecord, WindBlockAndRecordOfTheCage)
{
    for (int nMode : {6, 7, 3})
    {
        SCOPED_TRACE(nMode);
        CScopedWindMode cApp(nMode);
        CBranchNode cNode;
        EXPECT_EQ(cNode.GetPrepassRecord(), nullptr);
        SBranchWind sDefault;
        DefaultBranchWind(sDefault, nMode);
        SBranchWindBlock sBlock;
        std::fill(std::begin(sBlock.m_afValues), std::end(sBlock.m_afValues), -3.0f);
        cNode.GetPrepassWind(sBlock);
        for (int w = 0; w < 12; ++w)
            EXPECT_FLOAT_EQ(sBlock.m_afValues[w], sDefault.m_afWords[w]) << w;

        cNode.m_pSubD = std::make_unique<SBranchSubDData>();
        EXPECT_EQ(cNode.GetPrepassRecord(), cNode.m_pSubD.get());
        std::fill(std::begin(sBlock.m_afValues), std::end(sBlock.m_afValues), -3.0f);
        cNode.GetPrepassWind(sBlock);
        for (int w = 0; w < 12; ++w)
            EXPECT_FLOAT_EQ(sBlock.m_afValues[w], sDefault.m_afWords[w]) << w;
        // The record's block, not the default, once it holds one.
        for (int w = 0; w < 12; ++w)
            cNode.m_pSubD->m_afBaseWind[w] = 100.0f + static_cast<float>(w);
        cNode.GetPrepassWind(sBlock);
        for (int w = 0; w < 12; ++w)
            EXPECT_FLOAT_EQ(sBlock.m_afValues[w], 100.0f + static_cast<float>(w)) << w;
    }
    // Mode 7's default: the triple (0.0001, 50.5099, 0) four times.
    CScopedWindMode cApp(7);
    const SBranchSubDData sRecord;
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(sRecord.m_afBaseWind[3 * k], 0.0001f);
        EXPECT_FLOAT_EQ(sRecord.m_afBaseWind[3 * k + 1], 50.5099f);
        EXPECT_FLOAT_EQ(sRecord.m_afBaseWind[3 * k + 2], 0.0f);
    }
}

// A cage record of nQuads quads whose subdivision faces follow nAttachment attachment faces.
void MakeCageRecord(CBranchNode& rNode, size_t nQuads, size_t nAttachment, size_t nSubdFaces)
{
    rNode.m_pSubD = std::make_unique<SBranchSubDData>();
    rNode.m_pSubD->m_vCageQuads.resize(nQuads);
    rNode.m_pSubD->m_vFaces.resize(nAttachment + nQuads);
    rNode.m_pSubD->m_vSubdFaces.resize(nSubdFaces);
    for (SSubdFace& rFace : rNode.m_pSubD->m_vSubdFaces)
        rFace.m_bEnabled = true;
}

// Marking takes every listed quad that has a subdivision face and leaves that face out; indices out of
// either range are skipped; the list ends empty. Giving the quads back brings the faces back.
TEST(BranchCageRecord, MarkedQuadsLeaveTheCageUntilGivenBack)
{
    struct SCase
    {
        const char* szName;
        size_t nAttachment;
        size_t nSubdFaces;
        std::vector<int32_t> vList;
        std::set<int32_t> setTaken;
    };
    const SCase aCases[] = {
        {"quad faces only", 0, 6, {0, 3, -1, 6, 40}, {0, 3}},
        {"after two attachment faces", 2, 8, {1, 5}, {1, 5}},
        {"fewer faces than quads", 0, 3, {1, 4}, {1}},
        {"no faces yet", 0, 0, {1, 2}, {}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CBranchNode cNode;
        MakeCageRecord(cNode, 6, c.nAttachment, c.nSubdFaces);
        const SBranchSubDData& rSubD = *cNode.m_pSubD;
        std::vector<int32_t> vList = c.vList;
        cNode.MarkSubDCageQuadsUsed(vList);
        EXPECT_TRUE(vList.empty());
        for (int32_t q = 0; q < 6; ++q)
        {
            const bool bTaken = c.setTaken.count(q) != 0;
            EXPECT_EQ(rSubD.m_vCageQuads[static_cast<size_t>(q)].m_bFree, !bTaken) << q;
            const size_t nFace = c.nAttachment + static_cast<size_t>(q);
            if (nFace < rSubD.m_vSubdFaces.size())
            {
                EXPECT_EQ(rSubD.m_vSubdFaces[nFace].m_bEnabled, !bTaken) << q;
            }
        }
        // The attachment faces are never touched.
        for (size_t f = 0; f < c.nAttachment && f < rSubD.m_vSubdFaces.size(); ++f)
            EXPECT_TRUE(rSubD.m_vSubdFaces[f].m_bEnabled) << f;
        cNode.ReleaseCageAttachment(std::vector<int32_t>(c.setTaken.begin(), c.setTaken.end()));
        for (int32_t q = 0; q < 6; ++q)
            EXPECT_TRUE(rSubD.m_vCageQuads[static_cast<size_t>(q)].m_bFree) << q;
        for (const SSubdFace& rFace : rSubD.m_vSubdFaces)
            EXPECT_TRUE(rFace.m_bEnabled);
    }
    // Without a record nothing is marked and the list stays as it was.
    CBranchNode cEmpty;
    std::vector<int32_t> vList = {0, 1};
    cEmpty.MarkSubDCageQuadsUsed(vList);
    EXPECT_EQ(vList.size(), 2u);
    EXPECT_EQ(cEmpty.m_pSubD, nullptr);
}

// In a computed tree the quads a SubD limb's attachment holds are exactly the trunk's cage faces left
// out of the cage; every other quad face stays in.
TEST(BranchCageRecord, AttachedSubdLimbsLeaveTheirQuadsOutOfTheParentsCage)
{
    SBranchModel tree;
    SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
    SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", 2.0f);
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
    SBranchModel::SetInt(pLimbs, "Skin:Type", 1);
    SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.2f);
    SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
    SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_pSubD, nullptr);
    const SBranchSubDData& rSubD = *pTrunk->m_pSubD;
    const size_t Q = rSubD.m_vCageQuads.size();
    ASSERT_GT(Q, 0u);
    ASSERT_GE(rSubD.m_vSubdFaces.size(), Q);
    const size_t c = rSubD.m_vSubdFaces.size() - Q;
    std::set<int32_t> setHeld;
    for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
        if (pLimb->m_pSubD != nullptr)
            setHeld.insert(pLimb->m_pSubD->m_vAttachQuads.begin(), pLimb->m_pSubD->m_vAttachQuads.end());
    ASSERT_FALSE(setHeld.empty());
    for (size_t q = 0; q < Q; ++q)
    {
        const bool bHeld = setHeld.count(static_cast<int32_t>(q)) != 0;
        EXPECT_EQ(rSubD.m_vCageQuads[q].m_bFree, !bHeld) << q;
        EXPECT_EQ(rSubD.m_vSubdFaces[c + q].m_bEnabled, !bHeld) << q;
    }
}
} // namespace
