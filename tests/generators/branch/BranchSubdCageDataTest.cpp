// The faces a SubD branch hands to its enclosing cage: one per cage quad with relax values, wind words
// and the seam's U kept one tile on, attachment faces joining the first ring to the attachment loop
// (with one mean attachment V), and the branch's registration with the cage.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/cap/CapNode.h"

#include <cmath>

using namespace BranchTest;

namespace
{
// A branch whose enclosing cage is set by the test.
class CCagedBranch : public CBranchNode
{
  public:
    CNode* FindCageAncestor() override { return m_pCage; }
    CNode* m_pCage = nullptr;
};

std::vector<std::pair<CNode*, CNode*>> g_vCageDataIntake;

void RecordCageDataSource(CNode* pCage, CNode* pSource)
{
    g_vCageDataIntake.emplace_back(pCage, pSource);
}

// A copy of a computed SubD trunk's level 0 and values in a branch with a cage.
struct SCagedTrunk
{
    explicit SCagedTrunk(float fRelaxScale = 1.0f)
    {
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Subdivision:Relax scale", fRelaxScale);
        {
            // The copy is made of the trunk's own polygon skin, not of a cage's surface.
            SCageIntakeOff cOff;
            EXPECT_TRUE(tree.Compute());
        }
        pTrunk = tree.Trunk();
        if (pTrunk == nullptr)
            return;
        node.m_sLod0.m_vSpine = pTrunk->m_sLod0.m_vSpine;
        node.m_sLod0.m_cSkin0 = pTrunk->m_sLod0.m_cSkin0;
        for (int32_t i = 0; i < CBranchNode::c_nRecordCount; ++i)
            node.m_aValues[i] = pTrunk->m_aValues[i];
        // The copy reads the trunk generator's curves.
        node.m_pGenerator = pTrunk->m_pGenerator;
        node.m_pCage = &cage;
        g_vCageDataIntake.clear();
        pfnProgramIntake = g_pfnAddCageSource;
        g_pfnAddCageSource = &RecordCageDataSource;
    }
    ~SCagedTrunk()
    {
        // The cage kind's own intake serves the tests after this one.
        g_pfnAddCageSource = pfnProgramIntake;
        node.m_pGenerator = nullptr;
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
    CCagedBranch node;
    CBranchNode cage;
    TCageSourceIntake pfnProgramIntake = nullptr;
};
} // namespace

TEST(BranchSubdCageData, EveryCageQuadBecomesAFaceWithItsRelaxValues)
{
    for (float fRelaxScale : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(fRelaxScale);
        SCagedTrunk t(fRelaxScale);
        t.tree.SetWindMode(3);
        ASSERT_NE(t.pTrunk, nullptr);
        const CSkin& rSkin = t.node.m_sLod0.m_cSkin0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            for (int k = 0; k < 12; ++k)
                rSkin.m_pVertices[i].m_sBranchWind.m_afWords[k] = 2345.5f + static_cast<float>(k);
        t.node.BuildSubdCage();
        ASSERT_NE(t.node.m_pSubD, nullptr);
        const SBranchSubDData& rSubD = *t.node.m_pSubD;
        ASSERT_FALSE(rSubD.m_vCageQuads.empty());
        ASSERT_EQ(rSubD.m_vFaces.size(), rSubD.m_vCageQuads.size());
        ASSERT_EQ(rSubD.m_vSubdFaces.size(), rSubD.m_vCageQuads.size());
        ASSERT_EQ(g_vCageDataIntake.size(), 1u);
        EXPECT_EQ(t.node.GetPrepassSpine(), &rSubD.m_vFaces);
        EXPECT_EQ(g_vCageDataIntake[0].first, &t.cage);
        EXPECT_EQ(g_vCageDataIntake[0].second, &t.node);
        // The cage built on the branch gives its vertices spine point 0's wind data.
        SBranchWindBlock sWind;
        t.node.GetPrepassWind(sWind);
        for (int w = 0; w < 12; ++w)
            EXPECT_EQ(sWind.m_afValues[w], t.node.m_sLod0.m_vSpine[0].m_sBranchWind[w]) << w;

        // Relax: sqrt(p) r times the relax profile and scale, ring by ring.
        ASSERT_EQ(rSubD.m_vCageRelax.size(), rSubD.m_vCageVertices.size());
        for (const SSpinePoint& rPoint : t.node.m_sLod0.m_vSpine)
        {
            const float fExpected = std::sqrt(rPoint.m_fPercent) * rPoint.m_fRadius *
                                    t.pTrunk->GetCurveValue(103, rPoint.m_fPercent) * fRelaxScale;
            for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
                EXPECT_NEAR(rSubD.m_vCageRelax[static_cast<size_t>(rPoint.m_nRingStart + k)], fExpected,
                            1e-5f);
        }
        const float afWind[4] = {2.347f, 2.350f, 2.353f, 2.356f};
        for (size_t q = 0; q < rSubD.m_vFaces.size(); ++q)
        {
            const SBranchCageFace& rFace = rSubD.m_vFaces[q];
            EXPECT_EQ(rFace.m_pNode, &t.node);
            EXPECT_EQ(rFace.m_aFlags[0], 1);
            EXPECT_EQ(rFace.m_aFlags[1], 1);
            // Only the band up to a tip closed to a point is left out (the faces closing it take its place).
            EXPECT_EQ(rSubD.m_vSubdFaces[q].m_bEnabled, !rSubD.m_vCageQuads[q].m_bCollapsed);
            for (int j = 0; j < 4; ++j)
            {
                const int32_t i = rSubD.m_vCageQuads[q].m_anCorners[j];
                EXPECT_EQ(rSubD.m_vSubdFaces[q].m_anCorners[j], i);
                EXPECT_EQ(rSubD.m_vSubdFaces[q].m_afWeights[j], 1.0f);
                const SBranchCageCorner& rCorner = rFace.m_aCorners[j];
                EXPECT_EQ(rCorner.m_vPosition, rSubD.m_vCageVertices[static_cast<size_t>(i)]);
                EXPECT_EQ(rCorner.m_fRelax, rSubD.m_vCageRelax[static_cast<size_t>(i)]);
                EXPECT_EQ(rCorner.m_fPercent, rSkin.m_pVertexExtras[i].m_fBoneParameter);
                for (int w = 0; w < 4; ++w)
                    EXPECT_FLOAT_EQ(rCorner.m_afWind[w], afWind[w]);
            }
            // No face runs back across the whole texture at the seam: its corners' U stay within half
            // of the ring's U range of each other.
            float fLow = 1e30f, fHigh = -1e30f;
            for (const SBranchCageCorner& rCorner : rFace.m_aCorners)
            {
                fLow = std::min(fLow, rCorner.m_vTexCoords.x);
                fHigh = std::max(fHigh, rCorner.m_vTexCoords.x);
            }
            const int32_t i0 = rSubD.m_vCageQuads[q].m_anCorners[0];
            const EyeVec2 vRange = rSkin.m_pVertexExtras[i0].m_vSpineRange;
            EXPECT_LT(fHigh - fLow, 0.5f * std::fabs(vRange.y - vRange.x)) << "face " << q;
        }
    }
}

// Without an enclosing cage the branch hands over nothing, registers nowhere and is left without
// geometry; the trunk in the model, under the Tree node, has the root cage and keeps its skin.
TEST(BranchSubdCageData, WithoutACageNoFacesAreMade)
{
    SCagedTrunk t;
    ASSERT_NE(t.pTrunk, nullptr);
    ASSERT_GT(t.node.m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    t.node.m_pCage = nullptr;
    t.node.BuildSubdCage();
    ASSERT_NE(t.node.m_pSubD, nullptr);
    EXPECT_TRUE(t.node.m_pSubD->m_vFaces.empty());
    EXPECT_TRUE(t.node.m_pSubD->m_vSubdFaces.empty());
    EXPECT_TRUE(t.node.m_pSubD->m_vCageVertices.empty());
    EXPECT_TRUE(g_vCageDataIntake.empty());
    EXPECT_EQ(t.node.m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    EXPECT_EQ(t.node.m_sLod0.m_cSkin1.m_uiNumVertices, 0u);
    EXPECT_TRUE(t.node.m_sLod0.m_vSpine.empty());

    ASSERT_NE(t.pTrunk->FindCageAncestor(), nullptr);
    EXPECT_EQ(t.pTrunk->FindCageAncestor(), t.tree.model.m_pRootNode->GetCageNode());
    ASSERT_NE(t.pTrunk->m_pSubD, nullptr);
    EXPECT_FALSE(t.pTrunk->m_pSubD->m_vFaces.empty());
    EXPECT_GT(t.pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
}

// Attachment records put a ring of faces before the quad faces: (s0 + k + 1, s0 + k, S + k, S + k + 1),
// closing on the first attachment; corners 2 and 3 on the attachments with the mean attachment V. A
// failed attachment leaves the quad faces only and registers nothing.
TEST(BranchSubdCageData, AttachmentFacesJoinTheFirstRingToTheLoop)
{
    for (bool bFailed : {false, true})
    {
        SCOPED_TRACE(bFailed);
        SCagedTrunk t;
        t.tree.SetWindMode(7);
        ASSERT_NE(t.pTrunk, nullptr);
        t.node.BuildSubdCageQuads();
        SBranchSubDData& rSubD = *t.node.m_pSubD;
        const CSkin& rSkin = t.node.m_sLod0.m_cSkin0;
        const std::vector<SSpinePoint>& vSpine = t.node.m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 2u);
        const int32_t s0 = vSpine[0].m_nRingStart;
        const int32_t N = vSpine[0].m_nRingCount - 1;
        ASSERT_GE(N, 3);
        // Every attachment half a unit below its ring vertex, except one farther down: one mean V.
        float fSum = 0.0f;
        const float g =
            (vSpine[1].m_fTexV - vSpine[0].m_fTexV) / (vSpine[1].m_fDistance - vSpine[0].m_fDistance);
        const float d = t.node.GetValueFloat(104);
        for (int32_t k = 0; k < N; ++k)
        {
            const float fDrop = k == 1 ? 1.5f : 0.5f;
            SBranchCageAttachment sAttachment;
            sAttachment.m_vPosition = rSkin.m_pVertices[s0 + k].m_vPosition - EyeVec3(0.0f, 0.0f, fDrop);
            for (int w = 0; w < 4; ++w)
                sAttachment.m_afWind[w] = 10.0f * static_cast<float>(w + 1);
            rSubD.m_vAttachments.push_back(sAttachment);
            fSum += vSpine[0].m_fTexV - g * fDrop * d;
        }
        rSubD.m_bAttachmentFailed = bFailed;
        const size_t S = rSubD.m_vCageVertices.size();
        const size_t Q = rSubD.m_vCageQuads.size();
        t.node.BuildSubdCageData();

        ASSERT_EQ(rSubD.m_vAttachmentV.size(), static_cast<size_t>(N));
        for (float v : rSubD.m_vAttachmentV)
            EXPECT_NEAR(v, fSum / static_cast<float>(N), 1e-4f);
        if (bFailed)
        {
            EXPECT_EQ(rSubD.m_vFaces.size(), Q);
            EXPECT_EQ(rSubD.m_vCageVertices.size(), S);
            EXPECT_TRUE(g_vCageDataIntake.empty());
            continue;
        }
        ASSERT_EQ(rSubD.m_vFaces.size(), Q + static_cast<size_t>(N));
        ASSERT_EQ(rSubD.m_vCageVertices.size(), S + static_cast<size_t>(N));
        EXPECT_EQ(g_vCageDataIntake.size(), 1u);
        const int32_t nS = static_cast<int32_t>(S);
        for (int32_t k = 0; k < N; ++k)
        {
            const bool bLast = k == N - 1;
            const int32_t aExpected[4] = {bLast ? s0 : s0 + k + 1, s0 + k, nS + k, bLast ? nS : nS + k + 1};
            const SBranchCageFace& rFace = rSubD.m_vFaces[static_cast<size_t>(k)];
            EXPECT_EQ(rFace.m_aFlags[0], 1);
            EXPECT_EQ(rFace.m_aFlags[1], 0);
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(rSubD.m_vSubdFaces[static_cast<size_t>(k)].m_anCorners[j], aExpected[j])
                    << k << " " << j;
            const SBranchCageFace& rQuadFace = rSubD.m_vFaces[Q > 0 ? static_cast<size_t>(N + k) : 0];
            EXPECT_EQ(rFace.m_aCorners[0].m_vPosition, rQuadFace.m_aCorners[3].m_vPosition);
            EXPECT_EQ(rFace.m_aCorners[1].m_vPosition, rQuadFace.m_aCorners[2].m_vPosition);
            const size_t a2 = static_cast<size_t>(k);
            const size_t a3 = bLast ? 0u : static_cast<size_t>(k) + 1;
            EXPECT_EQ(rFace.m_aCorners[2].m_vPosition, rSubD.m_vAttachments[a2].m_vPosition);
            EXPECT_EQ(rFace.m_aCorners[3].m_vPosition, rSubD.m_vAttachments[a3].m_vPosition);
            EXPECT_EQ(rSubD.m_vCageVertices[S + a2], rSubD.m_vAttachments[a2].m_vPosition);
            // U and relax from the ring corner beside, V from the loop, length percentage 0; wind mode 7
            // keeps the attachment's words as they are.
            EXPECT_EQ(rFace.m_aCorners[2].m_vTexCoords.x, rFace.m_aCorners[1].m_vTexCoords.x);
            EXPECT_EQ(rFace.m_aCorners[3].m_vTexCoords.x, rFace.m_aCorners[0].m_vTexCoords.x);
            EXPECT_EQ(rFace.m_aCorners[2].m_fRelax, rFace.m_aCorners[1].m_fRelax);
            EXPECT_NEAR(rFace.m_aCorners[2].m_vTexCoords.y, fSum / static_cast<float>(N), 1e-4f);
            EXPECT_EQ(rFace.m_aCorners[2].m_fPercent, 0.0f);
            EXPECT_EQ(rFace.m_aCorners[3].m_afWind[1], 20.0f);
        }
    }
}

namespace
{
// The offset a face corner carries beyond the relief of its cage vertex.
EyeVec3 RelaxOffset(const SBranchSubDData& rSubD, const SBranchCageCorner& rCorner, int32_t nVertex)
{
    const EyeVec3 vRelief = static_cast<size_t>(nVertex) < rSubD.m_vVertexSums.size()
                                ? rSubD.m_vVertexSums[static_cast<size_t>(nVertex)]
                                : EyeVec3();
    return rCorner.m_vSums - vRelief;
}
} // namespace

// The cage's second ring is relaxed toward the smoothed midpoints between the first and third rings:
// no offsets at relax scale 0, offsets growing with the scale, a bumped first ring moving the second
// ring's corner beside the bump further, and both faces sharing a second-ring corner moving it to the
// same place.
TEST(BranchSubdCageData, TheSecondRingRelaxesTowardSmoothedMidpoints)
{
    // Largest offset by (bumped, scale 0.5 or 1), and the offset beside the bump.
    float afLargest[2][2] = {};
    float afBeside[2] = {};
    for (float fRelaxScale : {0.0f, 0.5f, 1.0f})
        for (int nBump : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << fRelaxScale << " " << nBump);
            SCagedTrunk t(fRelaxScale);
            ASSERT_NE(t.pTrunk, nullptr);
            const std::vector<SSpinePoint>& vSpine = t.node.m_sLod0.m_vSpine;
            ASSERT_GE(vSpine.size(), 3u);
            CSkin& rSkin = t.node.m_sLod0.m_cSkin0;
            const int32_t n = vSpine[0].m_nRingCount - 1;
            ASSERT_GE(n, 3);
            if (nBump == 1)
            {
                // One first-ring vertex pushed out from the spine.
                SSkinVertex& rVertex = rSkin.m_pVertices[vSpine[0].m_nRingStart + 1];
                rVertex.m_vPosition =
                    vSpine[0].m_vPosition + (rVertex.m_vPosition - vSpine[0].m_vPosition) * 1.8f;
            }
            // The second ring relaxes where the first ring joins an attachment loop: one record below
            // every first-ring vertex.
            t.node.m_pSubD = std::make_unique<SBranchSubDData>();
            for (int32_t k = 0; k < n; ++k)
            {
                SBranchCageAttachment sAttachment;
                sAttachment.m_vPosition =
                    rSkin.m_pVertices[vSpine[0].m_nRingStart + k].m_vPosition - EyeVec3(0.0f, 0.0f, 0.5f);
                t.node.m_pSubD->m_vAttachments.push_back(sAttachment);
            }
            t.node.BuildSubdCage();
            ASSERT_NE(t.node.m_pSubD, nullptr);
            const SBranchSubDData& rSubD = *t.node.m_pSubD;
            const size_t N = static_cast<size_t>(n);
            ASSERT_GE(rSubD.m_vCageQuads.size(), 2 * N);
            ASSERT_EQ(rSubD.m_vFaces.size(), rSubD.m_vCageQuads.size() + N);
            float fLargest = 0.0f;
            for (size_t k = 0; k < N; ++k)
            {
                const SBranchCageFace& rQ = rSubD.m_vFaces[N + k];
                const SBranchCageFace& rNext = rSubD.m_vFaces[N + k + N];
                const SBranchCageQuad& rQuad = rSubD.m_vCageQuads[k];
                const SBranchCageQuad& rNextQuad = rSubD.m_vCageQuads[k + N];
                // The shared second-ring vertex ends at one place from both faces.
                ASSERT_EQ(rQuad.m_anCorners[1], rNextQuad.m_anCorners[2]);
                EXPECT_LT(((rQ.m_aCorners[1].m_vPosition + rQ.m_aCorners[1].m_vSums) -
                           (rNext.m_aCorners[2].m_vPosition + rNext.m_aCorners[2].m_vSums))
                              .Length(),
                          1e-5f);
                EXPECT_FLOAT_EQ(rQ.m_aCorners[1].m_vTexCoords.y, rNext.m_aCorners[2].m_vTexCoords.y);
                // First-ring corners carry no offset.
                EXPECT_LT(RelaxOffset(rSubD, rQ.m_aCorners[2], rQuad.m_anCorners[2]).Length(), 1e-6f);
                const float fOffset = RelaxOffset(rSubD, rQ.m_aCorners[1], rQuad.m_anCorners[1]).Length();
                fLargest = std::max(fLargest, fOffset);
                if (k == 1 && fRelaxScale == 1.0f)
                    afBeside[nBump] = fOffset;
            }
            if (fRelaxScale == 0.0f)
            {
                EXPECT_LT(fLargest, 1e-6f);
            }
            else
            {
                afLargest[nBump][fRelaxScale == 1.0f ? 1 : 0] = fLargest;
            }
        }
    for (int nBump : {0, 1})
    {
        EXPECT_GT(afLargest[nBump][1], 0.0f);
        EXPECT_NEAR(afLargest[nBump][1], 2.0f * afLargest[nBump][0], 1e-3f * afLargest[nBump][1]);
    }
    EXPECT_GT(afBeside[1], afBeside[0] + 1e-3f);
}

// Without attachment records (a trunk, or a branch whose attachment failed) the cage's rings keep their
// relief alone: no corner carries a relax offset.
TEST(BranchSubdCageData, NoRelaxOffsetsWithoutAnAttachmentLoop)
{
    for (bool bFailed : {false, true})
    {
        SCOPED_TRACE(bFailed);
        SCagedTrunk t(1.0f);
        ASSERT_NE(t.pTrunk, nullptr);
        const std::vector<SSpinePoint>& vSpine = t.node.m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        CSkin& rSkin = t.node.m_sLod0.m_cSkin0;
        // A bumped first ring, which would relax the second ring if it joined a loop.
        SSkinVertex& rVertex = rSkin.m_pVertices[vSpine[0].m_nRingStart + 1];
        rVertex.m_vPosition = vSpine[0].m_vPosition + (rVertex.m_vPosition - vSpine[0].m_vPosition) * 1.8f;
        t.node.m_pSubD = std::make_unique<SBranchSubDData>();
        if (bFailed)
        {
            SBranchCageAttachment sAttachment;
            t.node.m_pSubD->m_vAttachments.assign(static_cast<size_t>(vSpine[0].m_nRingCount - 1),
                                                  sAttachment);
            t.node.m_pSubD->m_bAttachmentFailed = true;
        }
        t.node.BuildSubdCage();
        const SBranchSubDData& rSubD = *t.node.m_pSubD;
        ASSERT_EQ(rSubD.m_vFaces.size(), rSubD.m_vCageQuads.size());
        for (size_t q = 0; q < rSubD.m_vCageQuads.size(); ++q)
            for (int j = 0; j < 4; ++j)
                EXPECT_LT(
                    RelaxOffset(rSubD, rSubD.m_vFaces[q].m_aCorners[j], rSubD.m_vCageQuads[q].m_anCorners[j])
                        .Length(),
                    1e-6f)
                    << q << " " << j;
    }
}

namespace
{
// A cage whose first three rings (n points each, seam folded) lie on circles of radius 1 at heights 0, 1
// and 2, with the quads of its first two rows made the way the branch makes them: quad k of a row has
// corners 0 and 1 on its upper ring at k + 1 and k, corners 2 and 3 on its lower ring at k and k + 1,
// the last quad of a row wrapping to point 0. The third ring's point vLastUpper replaces its last point.
struct SRelaxCage
{
    explicit SRelaxCage(const EyeVec3* pLastUpper)
    {
        const int n = 6;
        node.m_aValues[103].SetFloat(1.0f); // "Skin:Subdivision:Relax scale"
        node.m_sLod0.m_vSpine.resize(3);
        for (int r = 0; r < 3; ++r)
        {
            node.m_sLod0.m_vSpine[static_cast<size_t>(r)].m_nRingCount = n + 1;
            node.m_sLod0.m_vSpine[static_cast<size_t>(r)].m_nRingStart = r * (n + 1);
        }
        auto Ring = [&](int r, int k)
        {
            k %= n;
            if (r == 2 && k == n - 1 && pLastUpper != nullptr)
                return *pLastUpper;
            const float a = 2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(n);
            return EyeVec3(std::cos(a), std::sin(a), static_cast<float>(r));
        };
        node.m_pSubD = std::make_unique<SBranchSubDData>();
        SBranchSubDData& rSubD = *node.m_pSubD;
        rSubD.m_vCageQuads.resize(2 * n);
        // One attachment face in front of the quad faces.
        rSubD.m_vFaces.resize(1 + 2 * n);
        for (int nRow = 0; nRow < 2; ++nRow)
            for (int k = 0; k < n; ++k)
            {
                SBranchCageFace& rFace = rSubD.m_vFaces[static_cast<size_t>(1 + nRow * n + k)];
                const int aRing[4] = {nRow + 1, nRow + 1, nRow, nRow};
                const int aPoint[4] = {k + 1, k, k, k + 1};
                for (int j = 0; j < 4; ++j)
                {
                    rFace.m_aCorners[j].m_vPosition = Ring(aRing[j], aPoint[j]);
                    rFace.m_aCorners[j].m_vTexCoords = EyeVec2(0.0f, static_cast<float>(aRing[j]));
                }
            }
    }
    // Whether any corner got an offset or a new V.
    bool Moved() const
    {
        for (const SBranchCageFace& rFace : node.m_pSubD->m_vFaces)
            for (const SBranchCageCorner& rCorner : rFace.m_aCorners)
                if (rCorner.m_vSums.Length() > 1e-6f ||
                    (rCorner.m_vTexCoords.y != std::round(rCorner.m_vTexCoords.y)))
                    return true;
        return false;
    }
    CBranchNode node;
};
} // namespace

// The relax of a cage's second ring pairs ring point k with the second corner of quad n + k, and the last
// ring point with that quad's first corner (point 0 of the third ring), so the third ring's last point
// feeds no midpoint: moving it off its circle leaves every offset and V of the relaxed cage as it was.
// A cage of three equal circles relaxes (its last midpoint lies nearer the axis than the others).
TEST(BranchSubdCageData, TheLastRingPointPairsWithTheFirstCornerOfItsQuad)
{
    SRelaxCage regular(nullptr);
    regular.node.RelaxCageRing();
    EXPECT_TRUE(regular.Moved());
    const EyeVec3 vOff(3.0f, -2.0f, 2.5f);
    SRelaxCage moved(&vOff);
    moved.node.RelaxCageRing();
    const std::vector<SBranchCageFace>& vA = regular.node.m_pSubD->m_vFaces;
    const std::vector<SBranchCageFace>& vB = moved.node.m_pSubD->m_vFaces;
    ASSERT_EQ(vA.size(), vB.size());
    // The second ring's corners: corners 0 and 1 of the first row, 2 and 3 of the second.
    const size_t n = (vA.size() - 1) / 2;
    for (size_t q = 1; q < vA.size(); ++q)
        for (int j = q <= n ? 0 : 2; j < (q <= n ? 2 : 4); ++j)
        {
            EXPECT_EQ(vA[q].m_aCorners[j].m_vSums, vB[q].m_aCorners[j].m_vSums) << q << " " << j;
            EXPECT_EQ(vA[q].m_aCorners[j].m_vTexCoords.y, vB[q].m_aCorners[j].m_vTexCoords.y)
                << q << " " << j;
        }
}
