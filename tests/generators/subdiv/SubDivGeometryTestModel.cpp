// Subdivision branches computed in a tree model: a trunk under a cage generator and limbs on it, their
// cages handed to the cage, the limbs' holes in the trunk and the subdivided skins the cage writes
// back, the same at one and eight threads.

#include "generators/branch/BranchNode.h"
#include "generators/cage/CageNode.h"
#include "generators/subdiv/SubDivNode.h"
#include "model/graph/NodeHandData.h"
#include "support/KindModelFixture.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace
{
struct SCagedSubDivModel : TKindModel<CSubDivNode>
{
    SCagedSubDivModel()
    {
        pCage = AddGeneratorOf<CCageNode>(model.FindTreeGenerator(), "Cage");
        SetInt(pCage, "Subdivision:Level", 1);
        pTrunks = AddGeneratorOf<CSubDivNode>(pCage, "Trunk");
        SetCurve(pTrunks, "Generation:Frequency", 1.0f);
        Shape(pTrunks, 10.0f, 1.0f, 6);
        // Straight up from the ground (no tilt off the ground's frame).
        SetCurve(pTrunks, "Spine:Start angle", 0.0f);
        FixSeedsFrom(pTrunks, 100);
    }

    // Straight, untapered, with a fixed number of rings.
    void Shape(CGenerator* pGenerator, float fLength, float fRadius, int32_t nRings)
    {
        SetBool(pGenerator, "Spine:Perturbance:Enabled", false);
        SetCurve(pGenerator, "Spine:Length", fLength);
        Curve(pGenerator, "Spine:Length")->SetVariance(0.0f);
        SetCurve(pGenerator, "Branch:Absolute radius", fRadius);
        Curve(pGenerator, "Branch:Absolute radius")->SetVariance(0.0f);
        SetProfilePreset(pGenerator, "Branch:Absolute radius", 1);
        SetCurve(pGenerator, "Segments:Absolute length", static_cast<float>(nRings));
        SetCurve(pGenerator, "Segments:Radial", 8.0f);
    }

    CGenerator* AddLimbs(int nCount)
    {
        CGenerator* pLimbs = AddGeneratorOf<CSubDivNode>(pTrunks, "Limbs");
        SetCurve(pLimbs, "Generation:Frequency", static_cast<float>(nCount));
        Shape(pLimbs, 3.0f, 0.3f, 4);
        SetCurve(pLimbs, "Spine:Start angle", 0.5f);
        FixSeedsFrom(pLimbs, 300);
        return pLimbs;
    }

    CCageNode* Cage() const
    {
        const std::vector<CNode*>& vNodes = pCage->GetNodes();
        return vNodes.empty() ? nullptr : dynamic_cast<CCageNode*>(vNodes.front());
    }

    // Every written skin vertex of the subdivision branches, word for word.
    std::vector<float> Surface() const
    {
        std::vector<float> vAll;
        for (CGenerator* pGenerator : {pTrunks, pLimbs})
            if (pGenerator != nullptr)
                for (CNode* pNode : pGenerator->GetNodes())
                    for (const CSkin* pSkin : {&static_cast<CSubDivNode*>(pNode)->m_cBranchSkin,
                                               &static_cast<CSubDivNode*>(pNode)->m_cCapSkin})
                        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                        {
                            const EyeVec3& v = pSkin->m_pVertices[i].m_vPosition;
                            vAll.insert(vAll.end(), {v.x, v.y, v.z});
                        }
        return vAll;
    }

    CGenerator* pCage = nullptr;
    CGenerator* pLimbs = nullptr;
};

bool RaisedBySubDiv(CGenerator* pGenerator, CNode* pNode, int32_t nMessage)
{
    for (const SMessageSet& rSet : pGenerator->m_cMessages.m_vMessages)
        if (rSet.m_nMessage == nMessage &&
            rSet.m_setReporters.count(static_cast<SMessageReporterObject*>(pNode)) != 0)
            return true;
    return false;
}

struct SSubDivThreads
{
    explicit SSubDivThreads(int n) : m_nPrevious(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~SSubDivThreads() { omp_set_num_threads(m_nPrevious); }
    int m_nPrevious;
};
} // namespace

TEST(SubDivCompute, ATrunkUnderACageGetsASmoothSkinFromItsCage)
{
    SCagedSubDivModel m;
    ASSERT_TRUE(m.Compute());
    CSubDivNode* pTrunk = m.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_TRUE(RaisedBySubDiv(m.pTrunks, pTrunk, CSubDivNode::c_nMessageNoLongerSupported));
    EXPECT_TRUE(pTrunk->m_bValidPosition);
    // Six segments: seven rings.
    ASSERT_EQ(pTrunk->m_sRings.m_vSamples.size(), 7u);
    EXPECT_NEAR(pTrunk->m_sSpine.m_fLength, 10.0f, 1e-4f);
    // Straight up: the tip ring 10 above the base.
    EXPECT_NEAR(
        (pTrunk->m_sRings.m_vSamples.back().m_vPosition - pTrunk->m_sRings.m_vSamples.front().m_vPosition).z,
        10.0f, 1e-3f);
    // Six bands of eight, then the cap.
    EXPECT_GT(pTrunk->m_sCage.m_vFaces.size(), 48u);
    CCageNode* pCage = m.Cage();
    ASSERT_NE(pCage, nullptr);
    ASSERT_EQ(pCage->m_vSources.size(), 1u);
    EXPECT_EQ(pCage->m_vSources[0].m_pNode, pTrunk);
    // The cage refined the faces (level 1: four quads, eight triangles each) into the trunk's skins.
    EXPECT_EQ(pCage->GetCageSize(), static_cast<float>(pTrunk->m_sCage.m_vFaces.size()));
    EXPECT_GE(pTrunk->m_cBranchSkin.GetTriangleCount(), 8u * 48u);
    EXPECT_GT(pTrunk->m_cCapSkin.m_uiNumVertices, 0u);
    // Smooth: the refined surface lies within the cage's radius around the axis.
    const EyeVec3 vBase = pTrunk->m_sRings.m_vSamples.front().m_vPosition;
    for (uint32_t i = 0; i < pTrunk->m_cBranchSkin.m_uiNumVertices; ++i)
    {
        const EyeVec3 d = pTrunk->m_cBranchSkin.m_pVertices[i].m_vPosition - vBase;
        EXPECT_LE(std::hypot(d.x, d.y), 1.0f + 1e-3f);
    }
}

TEST(SubDivCompute, LimbsOpenHolesInTheTrunkAndJoinItsSurfaceTheSameAtEveryThreadCount)
{
    SCagedSubDivModel m;
    m.pLimbs = m.AddLimbs(2);
    std::vector<float> vOne;
    {
        SSubDivThreads sThreads(1);
        ASSERT_TRUE(m.Compute());
        vOne = m.Surface();
    }
    CSubDivNode* pTrunk = m.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<CNode*>& vLimbs = m.pLimbs->GetNodes();
    ASSERT_EQ(vLimbs.size(), 2u);
    size_t nHeld = 0;
    for (CNode* pNode : vLimbs)
    {
        CSubDivNode* pLimb = static_cast<CSubDivNode*>(pNode);
        EXPECT_FALSE(pLimb->HasPrepassResult());
        ASSERT_TRUE(pLimb->m_bValidPosition);
        EXPECT_FALSE(pLimb->m_sAttachment.m_vClaimedFaces.empty());
        EXPECT_GE(pLimb->m_sAttachment.m_vOpening.size(), 4u);
        nHeld += pLimb->m_sAttachment.m_vClaimedFaces.size();
        for (int32_t f : pLimb->m_sAttachment.m_vClaimedFaces)
            EXPECT_FALSE(pTrunk->m_sCage.m_vFaces[static_cast<size_t>(f)].m_bUsed);
        // The limb's attachment band starts on the trunk's cage.
        EXPECT_EQ(pLimb->m_sRings.m_vSamples.front().m_nRingCount,
                  static_cast<int32_t>(pLimb->m_sAttachment.m_vOpening.size()));
    }
    size_t nFree = 0;
    for (const SCageQuad& rFace : pTrunk->m_sCage.m_vFaces)
        nFree += rFace.m_bUsed ? 1 : 0;
    EXPECT_EQ(nFree + nHeld, pTrunk->m_sCage.m_vFaces.size());
    CCageNode* pCage = m.Cage();
    ASSERT_NE(pCage, nullptr);
    EXPECT_EQ(pCage->m_vSources.size(), 3u);
    // The joined control mesh passed the cage's checks: no error point, every source refined.
    EXPECT_FALSE(pCage->m_bErrorPointSet);
    for (int32_t nMessage = 87; nMessage <= 92; ++nMessage)
        EXPECT_FALSE(RaisedBySubDiv(m.pCage, pCage, nMessage)) << nMessage;
    for (CNode* pNode : vLimbs)
        EXPECT_GT(static_cast<CSubDivNode*>(pNode)->m_cBranchSkin.m_uiNumVertices, 0u);

    // A limb computed again on its own finds its hole where it left it.
    CSubDivNode* pFirst = static_cast<CSubDivNode*>(vLimbs[0]);
    const std::vector<int32_t> vHeld = pFirst->m_sAttachment.m_vClaimedFaces;
    pFirst->m_bNeedsCompute = true;
    ASSERT_TRUE(m.model.ComputeModel());
    EXPECT_FALSE(pFirst->HasPrepassResult());
    EXPECT_EQ(pFirst->m_sAttachment.m_vClaimedFaces, vHeld);

    SSubDivThreads sThreads(8);
    ASSERT_TRUE(m.Compute());
    const std::vector<float> vEight = m.Surface();
    ASSERT_EQ(vEight.size(), vOne.size());
    EXPECT_EQ(std::memcmp(vEight.data(), vOne.data(), vOne.size() * sizeof(float)), 0);
}

TEST(SubDivCompute, NodesWithNoPlaceEndEmpty)
{
    struct SCase
    {
        const char* szName;
        float fValue;
    };
    // A zero or absurd length grows no spine and leaves nothing for the cage.
    const SCase aCases[] = {{"Spine:Length", 0.0f}, {"Spine:Length", 1e30f}};
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.fValue);
        SCagedSubDivModel m;
        ASSERT_TRUE(m.Compute());
        ASSERT_FALSE(m.Trunk()->m_sCage.m_vVertices.empty());
        m.SetCurve(m.pTrunks, rCase.szName, rCase.fValue);
        ASSERT_TRUE(m.Compute());
        CSubDivNode* pTrunk = m.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_TRUE(RaisedBySubDiv(m.pTrunks, pTrunk, CSubDivNode::c_nMessageNoLongerSupported));
        if (rCase.fValue == 0.0f)
        {
            // Grown first, then given no length: nothing of the earlier build is left.
            EXPECT_FALSE(pTrunk->m_bValidPosition);
            EXPECT_TRUE(pTrunk->m_sCage.m_vVertices.empty());
            EXPECT_FALSE(pTrunk->GetBoundingBox().IsValid());
            EXPECT_TRUE(pTrunk->m_sSpine.m_vPoints.empty());
            EXPECT_TRUE(pTrunk->m_sCage.m_vFaces.empty());
            EXPECT_EQ(pTrunk->m_cBranchSkin.m_uiNumVertices, 0u);
        }
    }
    // A subdivision branch straight under the tree (no cage) has no cage and no skin.
    TKindModel<CSubDivNode> plain;
    plain.pTrunks = plain.AddGeneratorOf<CSubDivNode>(plain.model.FindTreeGenerator(), "Trunk");
    plain.SetCurve(plain.pTrunks, "Generation:Frequency", 1.0f);
    ASSERT_TRUE(plain.Compute());
    ASSERT_NE(plain.Trunk(), nullptr);
    EXPECT_FALSE(plain.Trunk()->m_bValidPosition);
    EXPECT_TRUE(plain.Trunk()->m_sCage.m_vFaces.empty());
}

TEST(SubDivCompute, AHandDrawnBranchFollowsItsStroke)
{
    SCagedSubDivModel m;
    ASSERT_TRUE(m.Compute());
    CSubDivNode* pTrunk = m.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    // One cubic segment in the start frame: up the frame's third axis, then off along its first.
    const std::vector<EyeVec3> vStroke = {
        {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 4.0f}, {2.0f, 0.0f, 6.0f}, {5.0f, 0.0f, 6.0f}};
    pTrunk->m_pHandDrawn = new SHandDrawnData();
    pTrunk->m_pHandDrawn->m_fStartSizeScalar = 0.0f;
    pTrunk->m_pHandDrawn->m_vTransformedControlPoints = vStroke;
    pTrunk->Invalidate();
    ASSERT_TRUE(m.model.ComputeModel());
    ASSERT_TRUE(pTrunk->m_bValidPosition);
    EXPECT_TRUE(pTrunk->m_pHandDrawn->m_bComputed);
    // The drawn path in model space, and the spine along it: from the start to the stroke's end, its
    // length the curve's.
    const EyeMatrix3& S = pTrunk->m_sDrawnPath.m_matStart;
    const float s = pTrunk->GetSizeScalar();
    const EyeVec3 vEnd =
        pTrunk->m_vecStart +
        (S.GetRow(0) * vStroke[3].x + S.GetRow(1) * vStroke[3].y + S.GetRow(2) * vStroke[3].z) * s;
    ASSERT_EQ(pTrunk->m_sDrawnPath.m_vControlPath.size(), 4u);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sSpine.m_vPoints;
    ASSERT_GE(vSpine.size(), 2u);
    const EyeVec3 vGap = vSpine.back().m_vPosition - vEnd;
    EXPECT_LT(vGap.Length(), 0.05f * pTrunk->m_sSpine.m_fLength);
    EXPECT_GT(pTrunk->m_sSpine.m_fLength, (vEnd - pTrunk->m_vecStart).Length());
    // And the cage still builds its skin around it.
    EXPECT_GT(pTrunk->m_cBranchSkin.GetTriangleCount(), 0u);
}

TEST(SubDivCompute, AStrokeOnATurnedLimbIsFollowed)
{
    // A limb leaving the trunk at a quarter turn: the stroke lives in the turned start frame both when it
    // is drawn and when the spine is rebuilt from it.
    enum class EStroke
    {
        eDrawn,
        eConverted
    };
    for (EStroke eStroke : {EStroke::eDrawn, EStroke::eConverted})
    {
        SCOPED_TRACE(static_cast<int>(eStroke));
        SCagedSubDivModel m;
        m.pLimbs = m.AddLimbs(1);
        ASSERT_TRUE(m.Compute());
        ASSERT_EQ(m.pLimbs->GetNodes().size(), 1u);
        CSubDivNode* pLimb = static_cast<CSubDivNode*>(m.pLimbs->GetNodes().front());
        ASSERT_TRUE(pLimb->m_bValidPosition);
        ASSERT_GT(std::fabs(pLimb->GetStartAngle()), 10.0f);
        const std::vector<SSpinePoint> vGenerated = pLimb->m_sSpine.m_vPoints;
        ASSERT_GE(vGenerated.size(), 2u);
        EyeVec3 vTarget;
        if (eStroke == EStroke::eConverted)
        {
            // The generated limb becomes a drawn one and keeps its place.
            m.model.SetHandDrawn(pLimb, true, true, false);
            vTarget = vGenerated.back().m_vPosition;
        }
        else
        {
            // A straight stroke out from the start, along the world's first axis.
            const float fScale = pLimb->GetSizeScalar();
            pLimb->SetHandDrawn(true, pLimb->m_vecStart, pLimb->m_matStartFrame, fScale);
            std::vector<EyeVec3> vStroke;
            vTarget = pLimb->m_vecStart + EyeVec3(3.0f, 0.0f, 0.0f);
            for (int i = 0; i < 20; ++i)
                vStroke.push_back(pLimb->m_vecStart +
                                  EyeVec3(3.0f * static_cast<float>(i) / 19.0f, 0.0f, 0.0f));
            pLimb->FitHandDrawnStroke(vStroke, fScale, pLimb->GetDefaultStrokeStyle());
        }
        ASSERT_TRUE(pLimb->IsHandDrawn());
        ASSERT_TRUE(m.model.ComputeModel());
        ASSERT_TRUE(pLimb->m_bValidPosition);
        const std::vector<SSpinePoint>& vSpine = pLimb->m_sSpine.m_vPoints;
        ASSERT_GE(vSpine.size(), 2u);
        EXPECT_LT((vSpine.back().m_vPosition - vTarget).Length(), 0.15f)
            << vSpine.back().m_vPosition.x << " " << vSpine.back().m_vPosition.y << " "
            << vSpine.back().m_vPosition.z;
        // The control points sit on the stroke too.
        ASSERT_FALSE(pLimb->m_sDrawnPath.m_vControlPath.empty());
        EXPECT_LT((pLimb->m_sDrawnPath.m_vControlPath.back() - vTarget).Length(), 0.15f);
    }
}

TEST(SubDivCompute, DeletingANodeOrItsGeneratorAsksForTheRefreshAfterDeletions)
{
    for (bool bGenerator : {false, true})
    {
        SCOPED_TRACE(bGenerator);
        SCagedSubDivModel m;
        m.pLimbs = m.AddLimbs(2);
        ASSERT_TRUE(m.Compute());
        ASSERT_EQ(m.pLimbs->GetNodes().size(), 2u);
        m.model.m_bProxyCullPending = false;
        EyeBase* pObject = bGenerator ? static_cast<EyeBase*>(m.pLimbs)
                                      : static_cast<EyeBase*>(m.pLimbs->GetNodes().front());
        ASSERT_TRUE(m.model.DeleteObjects({pObject}, true));
        EXPECT_TRUE(m.model.m_bProxyCullPending);
    }
}

TEST(SubDivCompute, ALimbThatFoundNoPlaceOnItsParentSaysSo)
{
    // Thick limbs crowd a short trunk: the first ones take the faces, the later ones find none. Branch
    // and cap children ask the limb through HasPrepassResult.
    SCagedSubDivModel m;
    m.pLimbs = m.AddLimbs(12);
    m.SetCurve(m.pLimbs, "Branch:Absolute radius", 0.9f);
    ASSERT_TRUE(m.Compute());
    size_t nRefused = 0;
    size_t nPlaced = 0;
    for (CNode* pLimb : m.pLimbs->GetNodes())
    {
        const bool bRefused = static_cast<CSubDivNode*>(pLimb)->m_bAttachmentRefused;
        EXPECT_EQ(pLimb->HasPrepassResult(), bRefused);
        (bRefused ? nRefused : nPlaced) += 1;
    }
    EXPECT_GT(nRefused, 0u);
    EXPECT_GT(nPlaced, 0u);
}

namespace
{
// The edges of the used cage faces of the nodes that only one face holds, by corner position: the
// open rims of the joined control mesh.
size_t OpenCageEdges(const std::vector<CSubDivNode*>& vNodes)
{
    const auto Key = [](const EyeVec3& v) {
        return std::array<long, 3>{std::lround(v.x * 1e4f), std::lround(v.y * 1e4f), std::lround(v.z * 1e4f)};
    };
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> mapEdges;
    for (CSubDivNode* pNode : vNodes)
        for (const SCageQuad& rFace : pNode->m_sCage.m_vFaces)
            if (rFace.m_bUsed)
                for (int c = 0; c < 4; ++c)
                {
                    std::array<long, 3> a = Key(rFace.m_aCorners[c].m_vPosition);
                    std::array<long, 3> b = Key(rFace.m_aCorners[(c + 1) % 4].m_vPosition);
                    if (a == b)
                        continue;
                    if (b < a)
                        std::swap(a, b);
                    ++mapEdges[{a, b}];
                }
    size_t nOpen = 0;
    for (const auto& rEdge : mapEdges)
        nOpen += rEdge.second == 1 ? 1 : 0;
    return nOpen;
}
} // namespace

TEST(SubDivCompute, AnExtensionContinuesItsParentsSurfaceAndTextureFromItsTip)
{
    SCagedSubDivModel m;
    ASSERT_TRUE(m.Compute());
    // The trunk alone: only its base ring is open, the end cap closes the tip.
    ASSERT_NE(m.Trunk(), nullptr);
    EXPECT_EQ(OpenCageEdges({m.Trunk()}), 8u);

    m.pLimbs = m.AddGeneratorOf<CSubDivNode>(m.pTrunks, "Extensions");
    m.SetCurve(m.pLimbs, "Generation:Frequency", 0.0f);
    m.SetInt(m.pLimbs, "Generation:Shared:Extend parent", 1);
    m.Shape(m.pLimbs, 4.0f, 0.6f, 3);
    m.SetCurve(m.pLimbs, "Spine:Start angle", 0.5f);
    m.FixSeedsFrom(m.pLimbs, 500);
    ASSERT_TRUE(m.Compute());
    CSubDivNode* pTrunk = m.Trunk();
    ASSERT_EQ(m.pLimbs->GetNodes().size(), 1u);
    CSubDivNode* pTip = static_cast<CSubDivNode*>(m.pLimbs->GetNodes()[0]);
    ASSERT_TRUE(pTip->IsExtension());
    ASSERT_TRUE(pTip->m_bValidPosition);
    EXPECT_FALSE(pTip->HasPrepassResult());

    // It starts on the trunk's last ring and carries on along it (its start angle is not applied).
    const SSpinePoint& rEnd = pTrunk->m_sRings.m_vSamples.back();
    const std::vector<SSpinePoint>& vOwn = pTip->m_sRings.m_vSamples;
    ASSERT_EQ(vOwn.size(), 4u);
    EXPECT_LT((vOwn.front().m_vPosition - rEnd.m_vPosition).Length(), 1e-4f);
    EXPECT_NEAR((vOwn.back().m_vPosition - rEnd.m_vPosition).z, 4.0f, 1e-3f);
    // Its first ring is the trunk's last, V included; V goes on rising along it.
    ASSERT_EQ(vOwn.front().m_nRingCount, rEnd.m_nRingCount);
    for (int32_t k = 0; k < rEnd.m_nRingCount; ++k)
    {
        const SCageVertex& rMine =
            pTip->m_sCage.m_vVertices[static_cast<size_t>(vOwn.front().m_nRingStart + k)];
        const SCageVertex& rTheirs = pTrunk->m_sCage.m_vVertices[static_cast<size_t>(rEnd.m_nRingStart + k)];
        EXPECT_EQ(rMine.m_vPosition, rTheirs.m_vPosition) << k;
        EXPECT_FLOAT_EQ(rMine.m_vBaseTexCoords.y, rTheirs.m_vBaseTexCoords.y) << k;
    }
    EXPECT_FLOAT_EQ(vOwn.front().m_fTexVBase, rEnd.m_fTexVBase);
    EXPECT_GT(vOwn[1].m_fTexVBase, rEnd.m_fTexVBase);
    // The trunk's end cap gave way: the joined cage is open only at the trunk's base.
    EXPECT_FALSE(pTip->m_sAttachment.m_vClaimedFaces.empty());
    for (int32_t f : pTip->m_sAttachment.m_vClaimedFaces)
        EXPECT_FALSE(pTrunk->m_sCage.m_vFaces[static_cast<size_t>(f)].m_bUsed);
    EXPECT_EQ(OpenCageEdges({pTrunk, pTip}), 8u);
    CCageNode* pCage = m.Cage();
    ASSERT_NE(pCage, nullptr);
    EXPECT_FALSE(pCage->m_bErrorPointSet);
    EXPECT_EQ(pCage->m_vSources.size(), 2u);
    EXPECT_GT(pTip->m_cBranchSkin.m_uiNumVertices, 0u);

    // The subdivided skins meet along the join with the same texture V on both sides.
    size_t nShared = 0;
    for (uint32_t i = 0; i < pTip->m_cBranchSkin.m_uiNumVertices; ++i)
        for (uint32_t j = 0; j < pTrunk->m_cBranchSkin.m_uiNumVertices; ++j)
        {
            const SSkinVertex& a = pTip->m_cBranchSkin.m_pVertices[i];
            const SSkinVertex& b = pTrunk->m_cBranchSkin.m_pVertices[j];
            if ((a.m_vPosition - b.m_vPosition).Length() < 1e-4f)
            {
                ++nShared;
                EXPECT_NEAR(a.m_vTexCoords.y, b.m_vTexCoords.y, 1e-4f);
            }
        }
    EXPECT_GE(nShared, 8u);

    // Without a radius of its own the extension builds no rings: the trunk keeps its end cap.
    m.SetCurve(m.pLimbs, "Branch:Absolute radius", 0.0f);
    ASSERT_TRUE(m.Compute());
    ASSERT_EQ(m.pLimbs->GetNodes().size(), 1u);
    EXPECT_EQ(OpenCageEdges({m.Trunk()}), 8u);
    EXPECT_FALSE(m.Cage()->m_bErrorPointSet);
    m.SetCurve(m.pLimbs, "Branch:Absolute radius", 0.6f);

    // Two extensions on one tip: the first takes the cap, the second has no place.
    m.SetCurve(m.pLimbs, "Generation:Shared:Extend parent:Count", 2.0f);
    ASSERT_TRUE(m.Compute());
    ASSERT_EQ(m.pLimbs->GetNodes().size(), 2u);
    size_t nRefused = 0;
    for (CNode* pNode : m.pLimbs->GetNodes())
        nRefused += static_cast<CSubDivNode*>(pNode)->m_bAttachmentRefused ? 1 : 0;
    EXPECT_EQ(nRefused, 1u);
    EXPECT_FALSE(m.Cage()->m_bErrorPointSet);
}

// A plain branch has nothing to grow from at a subdivision trunk's tip (the subdivided skin has no rings
// to continue), so "Extend parent" places none there; its ordinary places along the trunk stay.
TEST(SubDivCompute, APlainBranchMakesNoExtensionOfASubdivisionTrunk)
{
    struct SCase
    {
        const char* pName;
        int32_t nExtend;
        float fFrequency;
        size_t nNodes;
    };
    for (const SCase& c : {SCase{"Any", 1, 0.0f, 0u}, SCase{"Bottom", 7, 0.0f, 0u},
                           SCase{"Any beside two along the trunk", 1, 2.0f, 2u}})
    {
        SCOPED_TRACE(c.pName);
        SCagedSubDivModel m;
        CGenerator* pTips = m.AddGeneratorOf<CBranchNode>(m.pTrunks, "Tips");
        m.SetCurve(pTips, "Generation:Frequency", c.fFrequency);
        m.SetInt(pTips, "Generation:Shared:Extend parent", c.nExtend);
        m.SetCurve(pTips, "Spine:Length:Absolute", 3.0f);
        m.SetCurve(pTips, "Spine:Length:+ % of parent", 0.0f);
        ASSERT_TRUE(m.Compute());
        ASSERT_EQ(pTips->GetNodes().size(), c.nNodes);
        for (CNode* pNode : pTips->GetNodes())
        {
            auto* pBranch = static_cast<CBranchNode*>(pNode);
            EXPECT_FALSE(pBranch->IsExtensionNode());
            EXPECT_TRUE(pBranch->m_bValidPosition);
            EXPECT_GT(pBranch->GetLodRecord(0)->m_cSkin0.m_uiNumVertices, 0u);
        }
        // The trunk keeps its end cap: its cage is open only at its base.
        EXPECT_EQ(OpenCageEdges({m.Trunk()}), 8u);
    }
}
