// Spine lookups by length percentage, the attachment record a welding child gets from its branch, the
// subdivision spine of a SubD branch and the placement of ordinary children toward it.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/cage/CageNode.h"

#include <cmath>

using namespace BranchTest;

namespace
{
// A cage whose refinement level the test sets.
class CLevelCage : public CCageNode
{
  public:
    int32_t GetSubdivisionLevel() override { return m_nLevel; }
    int32_t m_nLevel = 0;
};

// A branch whose enclosing cage the test sets.
class CSubdSpineBranch : public CBranchNode
{
  public:
    CNode* FindCageAncestor() override { return m_pCage; }
    CNode* m_pCage = nullptr;
};

SSpinePoint SubdSpinePoint(float x, float y, float z, float fDistance, float fPercent, float fRadius = 1.0f)
{
    SSpinePoint s;
    s.m_vPosition = EyeVec3(x, y, z);
    s.m_fDistance = fDistance;
    s.m_fPercent = fPercent;
    s.m_fRadius = fRadius;
    return s;
}

// Four points of a bent spine with made-up lengths and percentages (two points share a percentage).
std::vector<SSpinePoint> BentSubdSpine()
{
    return {SubdSpinePoint(0, 0, 0, 0.0f, 0.0f, 2.0f), SubdSpinePoint(0, 0, 2, 2.0f, 0.4f, 1.5f),
            SubdSpinePoint(1, 0, 3, 3.5f, 0.4f, 1.0f), SubdSpinePoint(3, 1, 3, 5.0f, 1.0f, 0.5f)};
}
} // namespace

TEST(BranchSpineLookup, FindSpineSegmentAtTable)
{
    const std::vector<SSpinePoint> vSpine = BentSubdSpine();
    struct SCase
    {
        float m_fPercent;
        bool m_bFound;
        int32_t m_nIndex;
        int32_t m_nPrevious;
        float m_fFraction;
    };
    const SCase aCases[] = {
        {0.0f, true, 0, 0, 1.0f},       // the base: point 0 twice, fraction 1
        {0.1f, true, 1, 0, 0.25f},      // inside the first segment
        {0.4f, true, 1, 0, 1.0f},       // on a point: the first of two with that percentage
        {0.7f, true, 3, 2, 0.5f},       // past the shared percentage
        {1.0f, true, 3, 2, 1.0f},       // the tip
        {1.0000001f, true, 3, 2, 1.0f}, // within the tolerance
        {1.01f, false, -7, -7, -7.0f},  // past the tip: nothing found, outputs untouched
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_fPercent);
        const SSpinePoint* pPoint = nullptr;
        const SSpinePoint* pPrevious = nullptr;
        float f = -7.0f;
        int32_t nPrevious = -7, nIndex = -7;
        SSpineAttachment sRecord;
        sRecord.m_nIndex = -7;
        sRecord.m_fDistance = -7.0f;
        EXPECT_EQ(FindSpineSegmentAt(c.m_fPercent, pPoint, pPrevious, f, &sRecord, vSpine, nPrevious, nIndex),
                  c.m_bFound);
        EXPECT_EQ(nIndex, c.m_nIndex);
        EXPECT_EQ(nPrevious, c.m_nPrevious);
        EXPECT_NEAR(f, c.m_fFraction, 1e-5f);
        if (!c.m_bFound)
        {
            EXPECT_EQ(pPoint, nullptr);
            EXPECT_EQ(sRecord.m_nIndex, -7);
            continue;
        }
        EXPECT_EQ(pPoint, &vSpine[static_cast<size_t>(c.m_nIndex)]);
        EXPECT_EQ(pPrevious, &vSpine[static_cast<size_t>(c.m_nPrevious)]);
        // The record: the point before the place and the distance past it.
        EXPECT_EQ(sRecord.m_nIndex, c.m_nPrevious);
        EXPECT_NEAR(sRecord.m_fDistance, (pPoint->m_fDistance - pPrevious->m_fDistance) * c.m_fFraction,
                    1e-5f);
    }
}

TEST(BranchSpineLookup, AWeldingChildGetsItsAttachmentRecordFromTheBranch)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 10.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 4u);
    for (float p : {0.0f, 0.37f, 0.81f, 1.0f})
    {
        SCOPED_TRACE(p);
        SSpineAttachment sRecord;
        sRecord.m_nIndex = -3;
        sRecord.m_fDistance = -3.0f;
        EyeVec3 vPosition;
        EyeMatrix3 matStart, matAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        ASSERT_TRUE(pTrunk->AttachChild(p, 0.0f, -1, vPosition, matStart, matAttach, fPath, fRadius, &sRecord,
                                        0, nullptr, true));
        ASSERT_GE(sRecord.m_nIndex, 0);
        ASSERT_LT(static_cast<size_t>(sRecord.m_nIndex), vSpine.size());
        // The record leads from its spine point to the child's place.
        const SSpinePoint& B = vSpine[static_cast<size_t>(sRecord.m_nIndex)];
        EXPECT_NEAR(B.m_fDistance + sRecord.m_fDistance, fPath - pTrunk->m_fPathValue, 1e-3f);
        EXPECT_LE(B.m_fPercent, p + 1e-6f);
    }
}

TEST(BranchSubdSpine, SamplesPerSegmentFollowTheCageLevel)
{
    CLevelCage cCage;
    struct SCase
    {
        bool m_bCage;
        int32_t m_nLevel;
        size_t m_nPerSegment;
    };
    const SCase aCases[] = {{false, 0, 5}, {true, 0, 2}, {true, 2, 4}, {true, 5, 7}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_nPerSegment);
        cCage.m_nLevel = c.m_nLevel;
        CSubdSpineBranch cBranch;
        cBranch.m_pCage = c.m_bCage ? &cCage : nullptr;
        cBranch.m_pSubD = std::make_unique<SBranchSubDData>();
        cBranch.m_sLod0.m_vSpine = BentSubdSpine();
        const std::vector<SSpinePoint>& vIn = cBranch.m_sLod0.m_vSpine;
        cBranch.ComputeSubDSpine();
        const std::vector<SSpinePoint>& vOut = cBranch.m_pSubD->m_vSpine;
        // k samples per segment of n points, the repeated base samples dropped, the tip added.
        ASSERT_EQ(vOut.size(), vIn.size() * c.m_nPerSegment + 1);
        EXPECT_EQ(vOut.front().m_vPosition, vIn.front().m_vPosition);
        EXPECT_EQ(vOut.back().m_vPosition, vIn.back().m_vPosition);
        EXPECT_FLOAT_EQ(vOut.back().m_fRadius, vIn.back().m_fRadius);
        // Each segment's first sample is the B-spline knot (P[i-2] + 4 P[i-1] + P[i]) / 6.
        const size_t k = c.m_nPerSegment;
        const EyeVec3 vKnot = (vIn[0].m_vPosition + vIn[1].m_vPosition * 4.0f + vIn[2].m_vPosition) / 6.0f;
        EXPECT_LT((vOut[2 * k].m_vPosition - vKnot).Length(), 1e-5f);
        // Lengths are measured along the new points.
        float fLength = 0.0f;
        for (size_t i = 1; i < vOut.size(); ++i)
        {
            fLength += (vOut[i].m_vPosition - vOut[i - 1].m_vPosition).Length();
            EXPECT_NEAR(vOut[i].m_fDistance, fLength, 1e-4f);
            EXPECT_GT(vOut[i].m_fPercent, vOut[i - 1].m_fPercent);
        }
        EXPECT_FLOAT_EQ(vOut.back().m_fPercent, 1.0f);
        // Frames stay orthonormal.
        for (const SSpinePoint& rPoint : vOut)
            EXPECT_NEAR(rPoint.m_mOrientation.GetRow(2).Length(), 1.0f, 1e-4f);
    }
}

TEST(BranchSubdSpine, TheComputeBuildsItForSubdBranchesOnly)
{
    for (int32_t nType : {0, 1})
    {
        SCOPED_TRACE(nType);
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", nType);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const size_t n = pTrunk->m_sLod0.m_vSpine.size();
        ASSERT_GE(n, 2u);
        if (nType == 0)
        {
            EXPECT_TRUE(pTrunk->m_pSubD == nullptr || pTrunk->m_pSubD->m_vSpine.empty());
            continue;
        }
        ASSERT_NE(pTrunk->m_pSubD, nullptr);
        // The trunk belongs to the Tree node's root cage: level + 2 samples per segment from the base
        // to the tip, the level being the Tree generator's "Subdivision:Level".
        struct SLevelCase
        {
            int32_t nLevel;
            size_t nLow, nHigh;
        };
        for (const SLevelCase& c : {SLevelCase{0, 1, 3}, SLevelCase{3, 4, 6}})
        {
            SBranchModel::SetInt(tree.model.FindTreeGenerator(), "Subdivision:Level", c.nLevel);
            ASSERT_TRUE(tree.Compute());
            pTrunk = tree.Trunk();
            ASSERT_NE(pTrunk, nullptr);
            ASSERT_NE(pTrunk->m_pSubD, nullptr);
            const size_t nPoints = pTrunk->m_sLod0.m_vSpine.size();
            const std::vector<SSpinePoint>& vSubd = pTrunk->m_pSubD->m_vSpine;
            EXPECT_GE(vSubd.size(), c.nLow * nPoints) << c.nLevel;
            EXPECT_LE(vSubd.size(), c.nHigh * nPoints) << c.nLevel;
            ASSERT_FALSE(vSubd.empty());
            EXPECT_EQ(vSubd.front().m_vPosition, pTrunk->m_sLod0.m_vSpine.front().m_vPosition);
            EXPECT_FLOAT_EQ(vSubd.back().m_fPercent, 1.0f);
        }
    }
}

TEST(BranchSubdSpine, OrdinaryChildrenArePulledTowardTheSubdivisionSpine)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 6.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.4f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    CLevelCage cCage;
    CSubdSpineBranch cBranch;
    cBranch.m_pCage = &cCage;
    cBranch.m_sLod0.m_vSpine = pTrunk->m_sLod0.m_vSpine;
    cBranch.m_bValidPosition = true;
    // Without a subdivision record nothing is placed.
    EyeVec3 vPlaced;
    EyeMatrix3 matPlaced;
    float fPath = 0.0f;
    EXPECT_FALSE(cBranch.AttachChildInPrepass(0.5f, 0.0f, vPlaced, matPlaced, fPath, 0, nullptr));
    cBranch.m_pSubD = std::make_unique<SBranchSubDData>();
    EXPECT_TRUE(cBranch.HasPrepassChildPlacement());

    struct SCase
    {
        int32_t m_nLevel;
        float m_fShare; // of the way from the skin's spine point to the subdivision spine
    };
    const SCase aCases[] = {{1, 0.75f}, {2, 0.9f}, {3, 1.0f - 1.0f / 18.0f}};
    for (const SCase& c : aCases)
        for (float p : {0.3f, 0.65f})
        {
            SCOPED_TRACE(c.m_nLevel);
            SCOPED_TRACE(p);
            cCage.m_nLevel = c.m_nLevel;
            cBranch.ComputeSubDSpine();
            EyeVec3 vSkin;
            EyeMatrix3 matSkin, matAttach;
            float fSkinPath = 0.0f, fRadius = 0.0f;
            ASSERT_TRUE(cBranch.AttachChild(p, 0.0f, -1, vSkin, matSkin, matAttach, fSkinPath, fRadius,
                                            nullptr, 0, nullptr, true));
            const SSpinePoint* pA = nullptr;
            const SSpinePoint* pB = nullptr;
            float f = 0.0f;
            int32_t nPrevious = 0, nIndex = 0;
            ASSERT_TRUE(cBranch.FindCageSpineSegmentAt(p, pA, pB, f, nPrevious, nIndex));
            const EyeVec3 vSmooth = pB->m_vPosition + (pA->m_vPosition - pB->m_vPosition) * f;
            ASSERT_TRUE(cBranch.AttachChildInPrepass(p, 0.25f, vPlaced, matPlaced, fPath, 0, nullptr));
            const EyeVec3 vExpected = vSkin + (vSmooth - vSkin) * c.m_fShare;
            EXPECT_LT((vPlaced - vExpected).Length(), 1e-4f);
            // A quarter turn puts the frame's first axis onto its unturned second axis.
            EyeMatrix3 m;
            for (int e = 0; e < 9; ++e)
                m[e] = pB->m_mOrientation[e] + (pA->m_mOrientation[e] - pB->m_mOrientation[e]) * f;
            m.Orthonormalize();
            EXPECT_GT(matPlaced.GetRow(0).Dot(m.GetRow(1)), 0.999f);
            EXPECT_NEAR(fPath,
                        pB->m_fDistance + (pA->m_fDistance - pB->m_fDistance) * f + cBranch.m_fPathValue,
                        1e-4f);
        }

    // A cage that does not refine places on the skin, as AttachChild does.
    cCage.m_nLevel = 0;
    cBranch.ComputeSubDSpine();
    EyeVec3 vSkin;
    EyeMatrix3 matSkin, matAttach;
    float fSkinPath = 0.0f, fRadius = 0.0f;
    ASSERT_TRUE(cBranch.AttachChild(0.5f, 0.0f, -1, vSkin, matSkin, matAttach, fSkinPath, fRadius, nullptr, 0,
                                    nullptr, true));
    ASSERT_TRUE(cBranch.AttachChildInPrepass(0.5f, 0.0f, vPlaced, matPlaced, fPath, 0, nullptr));
    EXPECT_LT((vPlaced - vSkin).Length(), 1e-6f);
    // A failed attachment of the branch to its own parent's cage places nothing.
    cBranch.m_pSubD->m_bAttachmentFailed = true;
    EXPECT_FALSE(cBranch.AttachChildInPrepass(0.5f, 0.0f, vPlaced, matPlaced, fPath, 0, nullptr));
    // Neither does a branch without a cage.
    cBranch.m_pSubD->m_bAttachmentFailed = false;
    cBranch.m_pCage = nullptr;
    EXPECT_FALSE(cBranch.AttachChildInPrepass(0.5f, 0.0f, vPlaced, matPlaced, fPath, 0, nullptr));
}
