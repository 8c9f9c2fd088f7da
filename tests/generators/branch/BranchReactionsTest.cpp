// Edits of a branch node's own rows (geometry-only rows keep the walk), the growth start frames the
// walk leaves, the reversed spine of a trunk, SubD children on their parent's cage, and the relief a
// SubD skin hands to its cage.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cfloat>

#include <cmath>
#include <memory>

using namespace BranchTest;

namespace
{
float ReactionsAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float c = a.Dot(b) / (a.Length() * b.Length());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.29578f;
}

// The node row of a record, after the node's rows were made.
EyeProperty* ReactionsRow(CBranchNode* pNode, int32_t nRecord)
{
    const SPropertyRecord& rRecord = pNode->GetPropertyRecords()[static_cast<size_t>(nRecord)];
    return pNode->FindProperty(rRecord.m_strName);
}

// Sets a node row as the property bar does (a curve row's Value, else the plain value).
void SetReactionsRow(CBranchNode* pNode, int32_t nRecord, float fValue)
{
    EyeProperty* pRow = ReactionsRow(pNode, nRecord);
    ASSERT_NE(pRow, nullptr);
    if (pRow->IsSplineProperty())
        static_cast<CSplineProperty*>(pRow)->SetValue(fValue);
    else
        pRow->SetReal(fValue);
    pNode->EyePropertyContainer::Update();
}

// The trunk's radius at the height of a point (the spine point nearest in height).
float RadiusAtHeight(CBranchNode* pTrunk, const EyeVec3& v)
{
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    size_t nNear = 0;
    for (size_t i = 1; i < vSpine.size(); ++i)
        if (std::fabs(vSpine[i].m_vPosition.z - v.z) < std::fabs(vSpine[nNear].m_vPosition.z - v.z))
            nNear = i;
    return vSpine.empty() ? 0.0f : vSpine[nNear].m_fRadius;
}

struct SRowEditCase
{
    const char* szName;
    int32_t nRecord;
    bool bWelded;
    bool bRecomputes;
};

class BranchRowEdit : public ::testing::TestWithParam<SRowEditCase>
{
};

// A row that only rebuilds the skin marks the geometry step alone; a row of the walk marks the compute.
TEST_P(BranchRowEdit, MarksComputeOrGeometryByTheRowsOptions)
{
    const SRowEditCase c = GetParam();
    SBranchModel tree;
    SBranchModel::SetBool(tree.pTrunks, "Skin:Welding:Enabled", c.bWelded);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ((pTrunk->m_uFlagsA & 1u) != 0, c.bWelded);
    pTrunk->RefreshNodeProperties();
    ASSERT_TRUE(pTrunk->m_bHasNodeProperties);
    ASSERT_FALSE(pTrunk->m_bNeedsCompute);
    ASSERT_FALSE(pTrunk->m_bNeedsGeometry);
    const float fBefore = pTrunk->GetValueFloat(c.nRecord);
    const bool bChildrenBefore = pTrunk->m_bNeedsChildren;
    SetReactionsRow(pTrunk, c.nRecord, fBefore + 0.3f);
    EXPECT_EQ(pTrunk->m_bNeedsCompute, c.bRecomputes);
    EXPECT_EQ(pTrunk->m_bNeedsChildren, c.bRecomputes || bChildrenBefore);
    EXPECT_TRUE(pTrunk->m_bNeedsGeometry);
    // The edit is kept either way, and the next compute applies it.
    EXPECT_GT(std::fabs(pTrunk->GetValueFloat(c.nRecord) - fBefore), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Rows, BranchRowEdit,
                         ::testing::Values(SRowEditCase{"SkinRoll", CBranchNode::eSkinRoll, false, false},
                                           SRowEditCase{"DisplacementAmount",
                                                        CBranchNode::eDisplacementAmount, false, false},
                                           // A welded branch casts its weld rings again with the new roll.
                                           SRowEditCase{"SkinRollWelded", CBranchNode::eSkinRoll, true, true},
                                           SRowEditCase{"Gravity", CBranchNode::eSpineGravity, false, true},
                                           SRowEditCase{"Twist", CBranchNode::eSpineTwist, false, true}),
                         [](const ::testing::TestParamInfo<SRowEditCase>& info)
                         { return std::string(info.param.szName); });

// A geometry-only edit rebuilds the skin from the same walk: the spine stays, the skin turns.
TEST(BranchRowEdit, GeometryOnlyEditRebuildsTheSkinOnTheSameSpine)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint> vSpine = pTrunk->m_vSpine;
    const EyeVec3 vFirst = pTrunk->m_sLod0.m_cSkin0.m_pVertices[0].m_vPosition;
    pTrunk->RefreshNodeProperties();
    SetReactionsRow(pTrunk, CBranchNode::eSkinRoll, 0.25f);
    ASSERT_FALSE(pTrunk->m_bNeedsCompute);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(pTrunk->m_vSpine.size(), vSpine.size());
    for (size_t i = 0; i < vSpine.size(); ++i)
        EXPECT_NEAR((pTrunk->m_vSpine[i].m_vPosition - vSpine[i].m_vPosition).Length(), 0.0f, 1e-5f) << i;
    ASSERT_GT(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    EXPECT_GT((pTrunk->m_sLod0.m_cSkin0.m_pVertices[0].m_vPosition - vFirst).Length(), 1e-3f);
}

// The attach rotation carries the placement's direction onto the start direction.
TEST(BranchGrowthStart, AttachRotationTurnsOneDirectionOntoTheOther)
{
    const EyeVec3 aPairs[][2] = {
        {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},  {{0.0f, 0.0f, 1.0f}, {0.0f, 0.6f, 0.8f}},
        {{1.0f, 2.0f, 3.0f}, {-3.0f, 1.0f, 0.5f}}, {{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {{0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 5.0f}},
    };
    for (const auto& rPair : aPairs)
    {
        const EyeMatrix3 M = ComputeAttachRotation(rPair[0], rPair[1]);
        const EyeVec3 vTurned = M.TransformVector(rPair[0].Normalized());
        EXPECT_NEAR((vTurned - rPair[1].Normalized()).Length(), 0.0f, 1e-5f);
        // A rotation: unit rows, keeping lengths.
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(M.GetRow(r).Length(), 1.0f, 1e-5f);
    }
    EXPECT_EQ(ComputeAttachRotation(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 3.0f)), EyeMatrix3());
}

// With growth playback the walk leaves its start frame, the placement frame and the attach rotation in
// the growth state; the limbs start off their placement direction, so the rotation is a real turn.
TEST(BranchGrowthStart, WalkStoresStartAndPlacementFrames)
{
    SBranchModel tree;
    tree.model.m_sTimelineData.m_bGrowth = true;
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
    SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.3f);
    ASSERT_TRUE(tree.Compute());
    std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    for (CBranchNode* pNode : vLimbs)
    {
        ASSERT_NE(pNode->m_pGrowth, nullptr);
        const SBranchGrowthState& g = *pNode->m_pGrowth;
        const EyeVec3 F2 = g.m_amatFrames[0].GetRow(2);
        const EyeVec3 P2 = g.m_amatFrames[1].GetRow(2);
        // The start frame is the spine start's turn of the placement frame; the second is the placement.
        EyeMatrix3 F = pNode->m_matStartFrame;
        float fRoll = 0.0f;
        pNode->ComputeSpineStart(F, fRoll);
        EXPECT_NEAR((F2 - F.GetRow(2)).Length(), 0.0f, 1e-4f);
        EXPECT_NEAR((P2 - pNode->m_matStartFrame.GetRow(2)).Length(), 0.0f, 1e-5f);
        EXPECT_GT(ReactionsAngle(P2, F2), 1.0f);
        EXPECT_NEAR((g.m_matAttach.TransformVector(P2.Normalized()) - F2.Normalized()).Length(), 0.0f, 1e-4f);
    }
}

// A trunk on the tree's root keeps its spine reversed; a limb on the trunk keeps none.
TEST(BranchReversedSpine, TrunkKeepsItsSpineFromTipToBase)
{
    SBranchModel tree;
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    const std::vector<SSpinePoint>& vReversed = pTrunk->m_sLod0.m_vReversedSpine;
    ASSERT_GE(vSpine.size(), 2u);
    ASSERT_EQ(vReversed.size(), vSpine.size());
    const size_t n = vSpine.size();
    const float fTotal = vSpine.back().m_fDistance - vSpine.front().m_fDistance;
    for (size_t i = 0; i < n; ++i)
    {
        const SSpinePoint& rFrom = vSpine[n - 1 - i];
        const SSpinePoint& rTo = vReversed[i];
        EXPECT_NEAR((rTo.m_vPosition - rFrom.m_vPosition).Length(), 0.0f, 1e-6f) << i;
        EXPECT_FLOAT_EQ(rTo.m_fRadius, rFrom.m_fRadius) << i;
        // Half a turn about Z and about Y: the first axis stays, the other two turn round.
        EXPECT_NEAR((rTo.m_mOrientation.GetRow(0) - rFrom.m_mOrientation.GetRow(0)).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((rTo.m_mOrientation.GetRow(1) + rFrom.m_mOrientation.GetRow(1)).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((rTo.m_mOrientation.GetRow(2) + rFrom.m_mOrientation.GetRow(2)).Length(), 0.0f, 1e-5f);
        // Lengths count from the tip.
        EXPECT_NEAR(rTo.m_fDistance, vSpine.back().m_fDistance - rFrom.m_fDistance, 1e-3f) << i;
        EXPECT_NEAR(rTo.m_fPercent, rTo.m_fDistance / fTotal, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(vReversed.front().m_fPercent, 0.0f);
    EXPECT_NEAR(vReversed.back().m_fPercent, 1.0f, 1e-6f);
    // A reversed extension asks for it; every other candidate is the spine itself.
    std::vector<SSpinePoint>* pSpine = nullptr;
    bool bThin = true, bBroken = true;
    ASSERT_TRUE(pTrunk->GetExtensionCandidate(-5, pSpine, bThin, bBroken));
    EXPECT_EQ(pSpine, &pTrunk->m_sLod0.m_vReversedSpine);
    ASSERT_TRUE(pTrunk->GetExtensionCandidate(0, pSpine, bThin, bBroken));
    EXPECT_EQ(pSpine, &pTrunk->m_sLod0.m_vSpine);

    const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_FALSE(vLimbs.empty());
    for (CBranchNode* pLimb : vLimbs)
    {
        EXPECT_FALSE(pLimb->m_sLod0.m_vSpine.empty());
        EXPECT_TRUE(pLimb->m_sLod0.m_vReversedSpine.empty());
    }
}

// SubD limbs on a SubD trunk take patches of its cage and start on it; limbs of another skin type on
// the same trunk keep their own start.
TEST(BranchSubdAttachment, SubdLimbsStartOnTheirParentsCage)
{
    for (int32_t nLimbType : {1, 2, 0})
    {
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", 1);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", 2.0f);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 2, "Limbs");
        SBranchModel::SetInt(pLimbs, "Skin:Type", nLimbType);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:Absolute", 0.2f);
        SBranchModel::SetCurve(pLimbs, "Skin:Radius:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", 0.5f);
        // The limbs' first rings are read from their own polygon skins, which a cage would replace.
        SCageIntakeOff cOff;
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pTrunk->m_pSubD, nullptr);
        const std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
        ASSERT_EQ(vLimbs.size(), 2u) << nLimbType;
        size_t nTaken = 0;
        for (const SBranchCageQuad& rQuad : pTrunk->m_pSubD->m_vCageQuads)
            nTaken += rQuad.m_bFree ? 0u : 1u;
        size_t nHeld = 0;
        for (CBranchNode* pLimb : vLimbs)
        {
            SCOPED_TRACE(nLimbType);
            ASSERT_TRUE(pLimb->m_bValidPosition);
            ASSERT_FALSE(pLimb->m_vSpine.empty());
            if (nLimbType == 0)
            {
                EXPECT_TRUE(pLimb->m_pSubD == nullptr || !pLimb->m_pSubD->m_bAttached);
                continue;
            }
            ASSERT_NE(pLimb->m_pSubD, nullptr);
            const SBranchSubDData& rRecord = *pLimb->m_pSubD;
            EXPECT_TRUE(rRecord.m_bAttached);
            EXPECT_FALSE(rRecord.m_bAttachmentFailed);
            EXPECT_FALSE(rRecord.m_vAttachQuads.empty());
            EXPECT_GE(rRecord.m_vAttachments.size(), 4u);
            // The first two rings meet the loop vertex for vertex (plus the seam copy), and the cage
            // joins them to the loop with one attachment face per record.
            const size_t N = rRecord.m_vAttachments.size();
            ASSERT_GE(pLimb->m_sLod0.m_vSpine.size(), 2u);
            EXPECT_EQ(static_cast<size_t>(pLimb->m_sLod0.m_vSpine[0].m_nRingCount), N + 1);
            EXPECT_EQ(static_cast<size_t>(pLimb->m_sLod0.m_vSpine[1].m_nRingCount), N + 1);
            size_t nAttachmentFaces = 0;
            for (const SBranchCageFace& rFace : rRecord.m_vFaces)
                nAttachmentFaces += rFace.m_aFlags[1] == 0 ? 1u : 0u;
            EXPECT_EQ(nAttachmentFaces, N);
            ASSERT_EQ(rRecord.m_vAttachmentV.size(), N);
            // The start angle puts the first ring on the loop about as well as the best turn of a fine
            // grid of turns does.
            const SSpinePoint& rFirst = pLimb->m_sLod0.m_vSpine[0];
            std::vector<EyeVec3> vLoop;
            for (const SBranchCageAttachment& rAttachment : rRecord.m_vAttachments)
                vLoop.push_back(rAttachment.m_vPosition);
            float fBuilt = 0.0f, fWorst = 0.0f, fBest = FLT_MAX;
            for (size_t i = 0; i < N; ++i)
                fBuilt += (pLimb->m_sLod0.m_cSkin0.m_pVertices[rFirst.m_nRingStart + static_cast<int32_t>(i)]
                               .m_vPosition -
                           vLoop[i])
                              .Length();
            for (float a = -180.0f; a < 180.0f; a += 0.25f)
            {
                const float e = pLimb->MeasureRingFit(a, 0.0f, rFirst, vLoop, static_cast<int32_t>(N) + 1);
                fWorst = std::max(fWorst, e);
                fBest = std::min(fBest, e);
            }
            ASSERT_GT(fWorst, fBest);
            EXPECT_LE(fBuilt, fBest + 0.05f * (fWorst - fBest) + 1e-4f)
                << "built " << fBuilt << ", best " << fBest << ", worst " << fWorst;
            nHeld += rRecord.m_vAttachQuads.size();
            // The walk starts at the cage hit, which lies on the trunk's surface (its radius off the axis).
            EXPECT_NEAR((pLimb->m_vSpine[0].m_vPosition - rRecord.m_vStart).Length(), 0.0f, 1e-5f);
            const float fOff = std::hypot(rRecord.m_vStart.x - pTrunk->m_vSpine[0].m_vPosition.x,
                                          rRecord.m_vStart.y - pTrunk->m_vSpine[0].m_vPosition.y);
            const float fRadius = RadiusAtHeight(pTrunk, rRecord.m_vStart);
            EXPECT_NEAR(fOff, fRadius, 0.15f * fRadius);
        }
        // Exactly the quads the limbs hold are taken.
        EXPECT_EQ(nTaken, nHeld) << nLimbType;
    }
}

// A SubD skin keeps its vertices on their rings and hands the relief to its cage; a polygon skin moves
// its vertices by the same relief.
TEST(BranchSubdAttachment, SubdSkinHandsItsReliefToTheCage)
{
    for (int32_t nType : {0, 1})
    {
        // The same skin without relief and with it.
        std::vector<EyeVec3> avPositions[2];
        std::unique_ptr<SBranchModel> pTree;
        // The trunk's own skin, which a cage would replace with its surface.
        SCageIntakeOff cOff;
        for (int nRelief : {0, 1})
        {
            pTree = std::make_unique<SBranchModel>();
            SBranchModel::SetInt(pTree->pTrunks, "Skin:Type", nType);
            SBranchModel::SetCurve(pTree->pTrunks, "Displacement:Amount", nRelief == 1 ? 0.4f : 0.0f);
            ASSERT_TRUE(pTree->Compute());
            ASSERT_NE(pTree->Trunk(), nullptr);
            const CSkin& rSkin = pTree->Trunk()->m_sLod0.m_cSkin0;
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                avPositions[nRelief].push_back(rSkin.m_pVertices[i].m_vPosition);
        }
        ASSERT_EQ(avPositions[0].size(), avPositions[1].size());
        ASSERT_FALSE(avPositions[0].empty());
        float fLargest = 0.0f;
        for (size_t i = 0; i < avPositions[0].size(); ++i)
            fLargest = std::max(fLargest, (avPositions[1][i] - avPositions[0][i]).Length());
        if (nType == 0)
        {
            EXPECT_GT(fLargest, 1e-2f);
            continue;
        }
        EXPECT_LT(fLargest, 1e-5f);
        CBranchNode* pTrunk = pTree->Trunk();
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        ASSERT_NE(pTrunk->m_pSubD, nullptr);
        const SBranchSubDData& rSubD = *pTrunk->m_pSubD;
        ASSERT_EQ(rSubD.m_vVertexSums.size(), rSkin.m_uiNumVertices);
        ASSERT_EQ(rSubD.m_vCageVertices.size(), rSkin.m_uiNumVertices);
        float fLargestSum = 0.0f;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            EXPECT_NEAR((rSubD.m_vCageVertices[i] - rSkin.m_pVertices[i].m_vPosition - rSubD.m_vVertexSums[i])
                            .Length(),
                        0.0f, 1e-5f);
            fLargestSum = std::max(fLargestSum, rSubD.m_vVertexSums[i].Length());
        }
        EXPECT_GT(fLargestSum, 1e-2f);
    }
}

// "Growth:Mapping:Animate displacement" slides the relief along a growing branch: a partly grown frame
// differs from the unanimated one, and both stay rings of the same spine.
TEST(BranchGrowthRelief, AnimatedReliefSlidesWhileTheBranchGrows)
{
    std::vector<EyeVec3> avSkins[2];
    float afShown[2] = {};
    for (int nAnimate : {0, 1})
    {
        SBranchModel tree;
        tree.model.m_sTimelineData.m_bGrowth = true;
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", 0.4f);
        SBranchModel::SetCurve(tree.pTrunks, "Growth:Noise:Speed:Amount", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Growth:Noise:Wobble:Amount", 0.0f);
        SBranchModel::SetBool(tree.pTrunks, "Growth:Mapping:Animate displacement", nAnimate == 1);
        tree.model.m_sTimelineData.m_uiEndFrame = 400;
        tree.model.m_sTimelineData.m_uiCurrentFrame = 40;
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(pTrunk->m_pGrowth, nullptr);
        afShown[nAnimate] = pTrunk->m_pGrowth->m_fShownFraction;
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            avSkins[nAnimate].push_back(rSkin.m_pVertices[i].m_vPosition);
    }
    ASSERT_GT(afShown[0], 0.0f);
    ASSERT_LT(afShown[0], 1.0f);
    EXPECT_FLOAT_EQ(afShown[0], afShown[1]);
    ASSERT_EQ(avSkins[0].size(), avSkins[1].size());
    ASSERT_FALSE(avSkins[0].empty());
    float fLargest = 0.0f;
    for (size_t i = 0; i < avSkins[0].size(); ++i)
        fLargest = std::max(fLargest, (avSkins[0][i] - avSkins[1][i]).Length());
    EXPECT_GT(fLargest, 1e-3f);
}

// A reversed extension of a trunk on the root ("Extend parent" 7) continues the trunk's spine from its
// base downward; an ordinary extension continues from the tip upward.
TEST(BranchReversedSpine, ReversedExtensionGrowsDownFromTheBase)
{
    for (int32_t nExtend : {1, 7})
    {
        SBranchModel tree;
        // A trunk of one radius from base to tip (a tip of radius 0 has no end to continue).
        tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extension");
        pExtensions->FindProperty("Generation:Shared:Extend parent")->SetInt(nExtend);
        pExtensions->EyePropertyContainer::Update();
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_GE(pTrunk->m_sLod0.m_vSpine.size(), 2u);
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode())
                pExtension = pNode;
        ASSERT_NE(pExtension, nullptr) << nExtend;
        ASSERT_GE(pExtension->m_vSpine.size(), 2u) << nExtend;
        const EyeVec3 vFrom = nExtend == 7 ? pTrunk->m_sLod0.m_vSpine.front().m_vPosition
                                           : pTrunk->m_sLod0.m_vSpine.back().m_vPosition;
        EXPECT_NEAR((pExtension->m_vSpine.front().m_vPosition - vFrom).Length(), 0.0f, 1e-3f) << nExtend;
        const EyeVec3 vRun =
            pExtension->m_vSpine.back().m_vPosition - pExtension->m_vSpine.front().m_vPosition;
        if (nExtend == 7)
            EXPECT_LT(vRun.z, 0.0f);
        else
            EXPECT_GT(vRun.z, 0.0f);
    }
}
} // namespace
