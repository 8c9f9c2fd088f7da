// Growth playback of branches: each compute keeps the full-grown branch, and the growth frame of the
// timeline's time cuts it to its grown fraction, hangs the limbs on the partly grown trunk and keeps
// limbs the trunk has not reached (or that start later) hidden.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/common/GrowthInfo.h"

#include <algorithm>
#include <cmath>

using namespace BranchTest;

namespace
{
struct SGrowthTree
{
    explicit SGrowthTree(bool bGrowth)
    {
        tree.model.m_sTimelineData.m_bGrowth = bGrowth;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 4, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        for (CGenerator* pGenerator : {tree.pTrunks, pLimbs})
        {
            SBranchModel::SetCurve(pGenerator, "Growth:Noise:Speed:Amount", 0.0f);
            SBranchModel::SetCurve(pGenerator, "Growth:Noise:Wobble:Amount", 0.0f);
            SBranchModel::SetCurve(pGenerator, "Growth:Timing:Offset", 0.0f);
        }
    }
    // Computes at timeline frame nFrame of nEnd; answers the growth time the model maps it to.
    float At(uint32_t nFrame, uint32_t nEnd)
    {
        tree.model.m_sTimelineData.m_uiEndFrame = nEnd;
        tree.model.m_sTimelineData.m_uiCurrentFrame = nFrame;
        EXPECT_TRUE(tree.Compute());
        return tree.model.m_sTimelineData.m_fGrowthFrame;
    }
    std::vector<CBranchNode*> Limbs() { return SBranchModel::Nodes(pLimbs); }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

float FullLength(const CBranchNode* pNode)
{
    return pNode->m_pGrowth->m_vSpine.empty() ? 0.0f : pNode->m_pGrowth->m_vSpine.back().m_fDistance;
}
} // namespace

// The timeline length that lets the trunk grow fully at 80 % of it.
uint32_t EndFrameFor(SGrowthTree& s)
{
    s.At(0, 100);
    CBranchNode* pTrunk = s.tree.Trunk();
    const float L = FullLength(pTrunk);
    const float k = pTrunk->GetValueFloat(75) * s.tree.model.m_sTimelineData.m_fBranchRate;
    EXPECT_GT(L, 0.0f);
    EXPECT_GT(k, 0.0f);
    return static_cast<uint32_t>(std::ceil(1.25f * L / std::max(k, 1e-6f))) + 1;
}

namespace
{
// Extensions of a trunk whose rings are rolled by a quarter of half a turn, growing without noise,
// shown long after both have grown fully.
CGenerator* GrowRolledExtensions(SGrowthTree& s)
{
    SBranchModel::SetCurve(s.tree.pTrunks, "Skin:Roll", 0.25f);
    CGenerator* pExtensions = s.tree.AddBranches(s.tree.pTrunks, 1, "Extensions");
    SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
    SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetCurve(pExtensions, "Growth:Noise:Speed:Amount", 0.0f);
    SBranchModel::SetCurve(pExtensions, "Growth:Noise:Wobble:Amount", 0.0f);
    const uint32_t nEnd = EndFrameFor(s);
    s.At(10 * nEnd, 10 * nEnd);
    return pExtensions;
}
} // namespace

TEST(BranchGrowth, WithoutGrowthPlaybackNoStateIsKept)
{
    SGrowthTree s(false);
    s.At(10, 100);
    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(pTrunk->m_pGrowth, nullptr);
    EXPECT_FALSE(pTrunk->m_bNotGrown);
    EXPECT_GT(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    // A node without growth is never reached on the timeline.
    EXPECT_EQ(pTrunk->GetCapRadius(1.0f), 5000000.0f);
}

TEST(BranchGrowth, TheTrunkGrowsAlongTheSpeedCurveOfItsTime)
{
    const float afShares[] = {0.0f, 0.2f, 0.45f, 0.7f, 1.0f};
    for (float fShare : afShares)
    {
        SCOPED_TRACE(fShare);
        SGrowthTree s(true);
        const uint32_t nEnd = EndFrameFor(s);
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk->m_pGrowth, nullptr);
        const float L = FullLength(pTrunk);
        const float T = s.At(static_cast<uint32_t>(fShare * static_cast<float>(nEnd)), nEnd);
        const float k = pTrunk->GetValueFloat(75) * s.tree.model.m_sTimelineData.m_fBranchRate;
        const float fExpected = pTrunk->GetCurveValue(75, std::clamp(k * T / L, 0.0f, 1.0f));
        if (fExpected <= 0.0f)
        {
            EXPECT_TRUE(pTrunk->m_bNotGrown);
            EXPECT_EQ(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
            // Nothing grows on a trunk that has not started.
            for (CBranchNode* pLimb : s.Limbs())
                EXPECT_EQ(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
            continue;
        }
        EXPECT_FALSE(pTrunk->m_bNotGrown);
        SGrowthInfo sInfo;
        sInfo = pTrunk->GetOrientationDefaults().m_sGrowth;
        EXPECT_TRUE(sInfo.m_bGrowing);
        EXPECT_NEAR(pTrunk->m_pGrowth->m_fShownFraction, std::min(fExpected, 1.0f), 1e-5f);
        EXPECT_NEAR(sInfo.m_fFraction, std::min(fExpected, 1.0f), 2e-3f);
        EXPECT_GT(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
        EXPECT_TRUE(IndicesInside(pTrunk->m_sLod0.m_cSkin0));
        // The full-grown state stays whole whatever the frame.
        EXPECT_NEAR(FullLength(pTrunk), L, 1e-3f);
    }
}

TEST(BranchGrowth, LimbsStartWhenTheTrunkReachesThem)
{
    SGrowthTree s(true);
    const uint32_t nEnd = EndFrameFor(s);
    CBranchNode* pTrunk = s.tree.Trunk();
    s.At(nEnd / 2, nEnd);
    SGrowthInfo sTrunk;
    sTrunk = pTrunk->GetOrientationDefaults().m_sGrowth;
    // The trunk is scaled down while it grows: a second scaling of the extension's rings would show.
    ASSERT_LT(sTrunk.m_fScale, 0.95f);
    ASSERT_GT(sTrunk.m_fFraction, 0.0f);
    ASSERT_LT(sTrunk.m_fFraction, 1.0f);
    int nChecked = 0;
    for (CBranchNode* pLimb : s.Limbs())
    {
        if (pLimb->m_pGrowth == nullptr || !pLimb->m_pGrowth->m_bSelectable)
            continue;
        ++nChecked;
        // A limb placed above the grown stretch of the trunk has not started.
        const float fNeeded = pLimb->m_pGrowth->m_fStartPercent * FullLength(pTrunk);
        if (fNeeded > sTrunk.m_fCurrentLength + 1e-3f)
        {
            EXPECT_TRUE(pLimb->m_bNotGrown);
            EXPECT_EQ(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
        }
        else if (!pLimb->m_bNotGrown)
        {
            // A grown limb is no longer than its full-grown spine.
            ASSERT_FALSE(pLimb->m_sLod0.m_vSpine.empty());
            EXPECT_LE(pLimb->m_sLod0.m_vSpine.back().m_fDistance, FullLength(pLimb) + 1e-4f);
        }
    }
    EXPECT_GT(nChecked, 0);
}

TEST(BranchGrowth, GrowthTimesFollowTheSpeed)
{
    SGrowthTree s(true);
    const uint32_t nEnd = EndFrameFor(s);
    s.At(nEnd, nEnd);
    CBranchNode* pTrunk = s.tree.Trunk();
    const float L = FullLength(pTrunk);
    ASSERT_GT(L, 0.0f);
    const float k = pTrunk->GetValueFloat(75) * s.tree.model.m_sTimelineData.m_fBranchRate;
    // The full length is reached at the start time plus L / k (the speed curve ends at 1).
    EXPECT_NEAR(pTrunk->GetCapRadius(L), pTrunk->m_pGrowth->m_fStartTime + L / k, 1e-2f * L / k);
    // Times rise with the length.
    EXPECT_LE(pTrunk->GetCapRadius(0.25f * L), pTrunk->GetCapRadius(0.75f * L));
    // A branch that does not advance never reaches a length.
    SBranchModel::SetCurve(s.tree.pTrunks, "Growth:Speed scale", 0.0f);
    s.At(nEnd, nEnd);
    EXPECT_EQ(s.tree.Trunk()->GetCapRadius(1.0f), -1.0f);
}

TEST(BranchGrowth, DecoratorsDoNotGrow)
{
    SGrowthTree s(true);
    SBranchModel::SetBool(s.pLimbs, "Decorator:Enabled", true);
    const uint32_t nEnd = EndFrameFor(s);
    s.At(nEnd, nEnd);
    const std::vector<CBranchNode*> vLimbs = s.Limbs();
    ASSERT_FALSE(vLimbs.empty());
    for (CBranchNode* pLimb : vLimbs)
    {
        EXPECT_TRUE(pLimb->m_bNotGrown);
        EXPECT_EQ(pLimb->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
    }
}

TEST(BranchGrowth, WeldedLimbsGrowOnTheTrunkAndKeepTheirWelds)
{
    SGrowthTree s(true);
    SBranchModel::SetBool(s.pLimbs, "Skin:Welding:Enabled", true);
    const uint32_t nEnd = EndFrameFor(s);
    for (uint32_t nFrame : {nEnd / 3, (2 * nEnd) / 3, nEnd})
    {
        SCOPED_TRACE(nFrame);
        s.At(nFrame, nEnd);
        for (CBranchNode* pLimb : s.Limbs())
        {
            EXPECT_TRUE(IndicesInside(pLimb->m_sLod0.m_cSkin0));
            EXPECT_TRUE(IndicesInside(pLimb->m_sLod0.m_cSkin1));
        }
    }
    // With the trunk full grown, every grown limb that welds keeps its weld on the trunk's surface.
    int nWelded = 0;
    for (CBranchNode* pLimb : s.Limbs())
    {
        if (!pLimb->WeldsIntoParent() || pLimb->m_bNotGrown)
            continue;
        ++nWelded;
        ASSERT_FALSE(pLimb->m_sLod0.m_vSpine.empty());
        EXPECT_LE(pLimb->m_sLod0.m_vSpine.back().m_fDistance, FullLength(pLimb) + 1e-3f);
        EyeVec3 vClosest;
        float fDistance = 0.0f;
        uint32_t uiTriangle = 0;
        s.tree.Trunk()->FindClosestSkinPoint(pLimb->m_pWeld->m_vCentre, vClosest, fDistance, uiTriangle);
        EXPECT_LT(fDistance, 1e-2f);
    }
    EXPECT_GT(nWelded, 0);
}

// An extension that grows along with its trunk ("Growth:Timing:Style" 2) sits on the trunk's tip as
// grown so far. A tapering trunk grown part way ends thicker than its full-grown tip, so the extension's
// radii follow the trunk's end radius now times the trunk's scale (the joint stays closed), and its skin
// takes those radii as they are instead of scaling them a second time.
TEST(BranchGrowth, AnExtensionGrowingWithItsTrunkFollowsTheTrunksEndNow)
{
    SGrowthTree s(true);
    CGenerator* pExtensions = s.tree.AddBranches(s.tree.pTrunks, 1, "Extensions");
    SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
    SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
    SBranchModel::SetBool(pExtensions, "Growth:Allow extension control", true);
    SBranchModel::SetInt(pExtensions, "Growth:Timing:Style", 2);
    // A plain round skin: its ring radius is the spine radius.
    for (const char* szName :
         {"Displacement:Amount", "Displacement:Length amount", "Displacement:Flares:Radius",
          "Growth:Noise:Speed:Amount", "Growth:Noise:Wobble:Amount"})
        SBranchModel::SetCurve(pExtensions, szName, 0.0f);
    const uint32_t nEnd = EndFrameFor(s);
    s.At(nEnd / 2, nEnd);

    CBranchNode* pTrunk = s.tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_pGrowth, nullptr);
    ASSERT_FALSE(pTrunk->m_sLod0.m_vSpine.empty());
    const float fEndNow = pTrunk->m_sLod0.m_vSpine.back().m_fRadius;
    ASSERT_GT(fEndNow, 1.05f * pTrunk->m_pGrowth->m_vSpine.back().m_fRadius);
    SGrowthInfo sTrunk;
    sTrunk = pTrunk->GetOrientationDefaults().m_sGrowth;
    // The trunk is scaled down while it grows: a second scaling of the extension's rings would show.
    ASSERT_LT(sTrunk.m_fScale, 0.95f);

    CBranchNode* pExtension = nullptr;
    for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
        if (pNode->IsExtensionNode() && pNode->m_pGrowth != nullptr && !pNode->m_bNotGrown)
            pExtension = pNode;
    ASSERT_NE(pExtension, nullptr);
    ASSERT_EQ(pExtension->GetValueInt(86), 2);
    const std::vector<SSpinePoint>& vSpine = pExtension->m_sLod0.m_vSpine;
    const CSkin& rSkin = pExtension->m_sLod0.m_cSkin0;
    ASSERT_GE(vSpine.size(), 2u);
    size_t nRings = 0;
    for (size_t j = 0; j < vSpine.size(); ++j)
    {
        SCOPED_TRACE(j);
        const SSpinePoint& rPoint = vSpine[j];
        const float fExpected =
            std::max(pExtension->EvaluateProfileAt(rPoint.m_fPercent) * fEndNow * sTrunk.m_fScale, 0.0f);
        EXPECT_NEAR(rPoint.m_fRadius, fExpected, 1e-4f + 1e-3f * fExpected);
        // Past the stretch over which the extension's rings blend into the trunk's end ring, the rings
        // are as wide as the spine radius.
        if (rPoint.m_fDistance <= 3.0f * pExtension->m_fStartRadius || rPoint.m_nRingCount < 3)
            continue;
        ++nRings;
        ASSERT_LE(static_cast<uint32_t>(rPoint.m_nRingStart + rPoint.m_nRingCount), rSkin.m_uiNumVertices);
        float fMean = 0.0f;
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
            fMean += (rSkin.m_pVertices[rPoint.m_nRingStart + k].m_vPosition - rPoint.m_vPosition).Length();
        fMean /= static_cast<float>(rPoint.m_nRingCount);
        EXPECT_NEAR(fMean, rPoint.m_fRadius, 0.02f * rPoint.m_fRadius + 1e-5f);
    }
    EXPECT_GT(nRings, 0u);
}

// While the trunk grows, its texture slides out with the tip: every V of the grown spine lies
// (1 - grown fraction) x the full-grown tip V above the full-grown V at the same point, and only with
// "Growth:Mapping:Animate texture" on.
TEST(BranchGrowth, TheTextureSlidesOutWithTheTip)
{
    for (bool bAnimate : {true, false})
    {
        SCOPED_TRACE(bAnimate);
        SGrowthTree s(true);
        SBranchModel::SetBool(s.tree.pTrunks, "Growth:Mapping:Animate texture", bAnimate);
        const uint32_t nEnd = EndFrameFor(s);
        s.At(nEnd / 2, nEnd);
        CBranchNode* pTrunk = s.tree.Trunk();
        ASSERT_NE(pTrunk->m_pGrowth, nullptr);
        const SBranchGrowthState& g = *pTrunk->m_pGrowth;
        ASSERT_FALSE(pTrunk->m_bNotGrown);
        ASSERT_GT(g.m_fShownFraction, 0.05f);
        ASSERT_LT(g.m_fShownFraction, 0.95f);
        ASSERT_FALSE(g.m_vSpine.empty());
        EXPECT_FLOAT_EQ(g.m_fFullTipV, g.m_vSpine.back().m_fTexV);
        EXPECT_GT(g.m_fFullTipV, 0.0f);
        const float fShift = bAnimate ? (1.0f - g.m_fShownFraction) * g.m_fFullTipV : 0.0f;
        const std::vector<SSpinePoint>& vGrown = pTrunk->m_sLod0.m_vSpine;
        ASSERT_GE(vGrown.size(), 2u);
        // The points before the cut keep their full-grown places along the spine.
        for (size_t i = 0; i + 1 < vGrown.size(); ++i)
        {
            EXPECT_NEAR(vGrown[i].m_fTexV, g.m_vSpine[i].m_fTexV + fShift, 1e-4f) << i;
            EXPECT_EQ(vGrown[i].m_fTexVBase, vGrown[i].m_fTexV) << i;
        }
        // The skin's first ring shows the shifted V.
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        ASSERT_GT(rSkin.m_uiNumVertices, 0u);
        EXPECT_NEAR(rSkin.m_pVertices[vGrown[0].m_nRingStart].m_vTexCoords.y, g.m_vSpine[0].m_fTexV + fShift,
                    1e-4f);
    }
}

// With "Growth:Mapping:Animate displacement" on, the noise relief of a growing trunk moves along V as
// it grows.
TEST(BranchGrowth, AnimatedDisplacementMovesTheReliefWhileGrowing)
{
    auto FirstRings = [](bool bAnimate, bool bGrowing)
    {
        SGrowthTree s(true);
        SBranchModel::SetCurve(s.tree.pTrunks, "Displacement:Amount", 0.3f);
        SBranchModel::SetBool(s.tree.pTrunks, "Growth:Mapping:Animate displacement", bAnimate);
        const uint32_t nEnd = EndFrameFor(s);
        s.At(bGrowing ? nEnd / 2 : nEnd, nEnd);
        CBranchNode* pTrunk = s.tree.Trunk();
        std::vector<EyeVec3> vPositions;
        const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        EXPECT_GE(vSpine.size(), 3u);
        for (size_t j = 1; j < 3 && j < vSpine.size(); ++j)
            for (int32_t k = 0; k < vSpine[j].m_nRingCount; ++k)
                vPositions.push_back(rSkin.m_pVertices[vSpine[j].m_nRingStart + k].m_vPosition -
                                     vSpine[j].m_vPosition);
        return vPositions;
    };
    auto MaxDifference = [](const std::vector<EyeVec3>& a, const std::vector<EyeVec3>& b)
    {
        EXPECT_EQ(a.size(), b.size());
        float fMax = 0.0f;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            fMax = std::max(fMax, std::fabs(a[i].Length() - b[i].Length()));
        return fMax;
    };
    // Ring radii about the spine at the same frame, with and without the animation: they differ while
    // the trunk grows; fully grown, the animation has nothing left to move.
    EXPECT_GT(MaxDifference(FirstRings(true, true), FirstRings(false, true)), 1e-3f);
    EXPECT_LT(MaxDifference(FirstRings(true, false), FirstRings(false, false)), 1e-5f);
}

// The growth wizard's branch presets by choice and generator level.
TEST(BranchGrowth, GrowthWizardPresetsByChoiceAndLevel)
{
    struct SCase
    {
        bool m_bInPlace;
        int32_t m_nLevel;
        float m_fSmoothing;
        int32_t m_nTimingStyle;
        float m_fStart;
        float m_fStartVariance;
        float m_fOffset;
        float m_fWobble;
        bool m_bAnimateTexture;
        int m_nSpeedPreset;
    };
    const SCase aCases[] = {
        {true, 1, 0.0f, 0, 1.0f, 0.0f, 15.0f, 0.0f, false, 12},
        {false, 1, 0.75f, 1, 0.8f, 0.1f, 10.0f, 0.1f, true, 12},
        {false, 3, 0.75f, 1, 0.4f, 0.1f, 10.0f, 0.1f, true, 4},
        {false, 9, 0.75f, 1, 0.2f, 0.1f, 10.0f, 0.1f, true, 4},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_bInPlace << " " << c.m_nLevel);
        SBranchModel tree;
        CGenerator* pGenerator = tree.pTrunks;
        SBranchModel::SetBool(pGenerator, "Growth:Mapping:Animate displacement", true);
        CNode* pTemplate = pGenerator->GetTemplateNode();
        ASSERT_NE(pTemplate, nullptr);
        pTemplate->ApplyGeneratorDefaults(pGenerator->GetDerivedProperties(), c.m_bInPlace, c.m_nLevel);
        auto Value = [&](const char* szName) { return SBranchModel::Curve(pGenerator, szName)->m_fValue; };
        auto Variance = [&](const char* szName)
        { return SBranchModel::Curve(pGenerator, szName)->m_fVariance; };
        EXPECT_FLOAT_EQ(Value("Growth:Speed scale"), 1.0f);
        EXPECT_FLOAT_EQ(Variance("Growth:Speed scale"), 0.1f);
        EXPECT_FLOAT_EQ(Value("Growth:Smoothing"), c.m_fSmoothing);
        EXPECT_EQ(pGenerator->FindProperty("Growth:Timing:Style")->GetInt(), c.m_nTimingStyle);
        EXPECT_FLOAT_EQ(Value("Growth:Timing:Start %"), c.m_fStart);
        EXPECT_FLOAT_EQ(Variance("Growth:Timing:Start %"), c.m_fStartVariance);
        EXPECT_FLOAT_EQ(Value("Growth:Timing:Offset"), c.m_fOffset);
        EXPECT_FLOAT_EQ(Variance("Growth:Timing:Offset"), c.m_fOffset);
        EXPECT_FLOAT_EQ(Value("Growth:Noise:Wobble:Amount"), c.m_fWobble);
        EXPECT_FLOAT_EQ(Value("Growth:Noise:Wobble:Frequency"), 3.0f);
        EXPECT_FLOAT_EQ(Value("Growth:Noise:Speed:Amount"), 0.5f);
        EXPECT_FLOAT_EQ(Value("Growth:Noise:Speed:Frequency"), 15.0f);
        EXPECT_EQ(pGenerator->FindProperty("Growth:Mapping:Animate texture")->GetBool(), c.m_bAnimateTexture);
        EXPECT_FALSE(pGenerator->FindProperty("Growth:Mapping:Animate displacement")->GetBool());
        // The speed profile: "S-Curve" on the first level, "Linear growth" below it.
        EyeBezierSpline cExpected;
        cExpected.SetPreset(c.m_nSpeedPreset);
        CSplineProperty* pSpeed = SBranchModel::Curve(pGenerator, "Growth:Speed scale");
        for (float x : {0.25f, 0.5f, 0.75f})
            EXPECT_NEAR(EvaluateCurve(&pSpeed->GetProfileSpline(), x), EvaluateCurve(&cExpected, x), 1e-5f)
                << x;
        // One flat parent curve on the timed rows (the start % of growing trees droops instead).
        ASSERT_EQ(pSpeed->m_vParentCurves.size(), 1u);
        EXPECT_NEAR(EvaluateCurve(&pSpeed->m_vParentCurves.front(), 0.3f), 1.0f, 1e-5f);
        // The radius profile rises from 0 to 1.
        CSplineProperty* pRadius = SBranchModel::Curve(pGenerator, "Growth:Radius");
        EXPECT_NEAR(EvaluateCurve(&pRadius->GetProfileSpline(), 0.0f), 0.0f, 1e-4f);
        EXPECT_NEAR(EvaluateCurve(&pRadius->GetProfileSpline(), 1.0f), 1.0f, 1e-4f);
    }
}

// An extension of a trunk whose rings are rolled continues the trunk's tip ring turned the same way:
// its start roll is kept as a fraction of half a turn, and the full-grown growth frame shows the
// extension as the ordinary compute built it, turned only by that stored number in degrees.
TEST(BranchGrowth, ExtensionsKeepTheirStartRollWhileGrowing)
{
    SGrowthTree s(true);
    CGenerator* pExtensions = GrowRolledExtensions(s);
    CBranchNode* pExtension = nullptr;
    for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
        if (pNode->IsExtensionNode() && pNode->m_pGrowth != nullptr)
            pExtension = pNode;
    ASSERT_NE(pExtension, nullptr);
    // A quarter of half a turn, one way or the other.
    EXPECT_NEAR(std::fabs(pExtension->m_pGrowth->m_fExtensionRoll), 0.25f, 1e-3f);
    const std::vector<SSpinePoint>& vGrown = pExtension->m_sLod0.m_vSpine;
    const std::vector<SSpinePoint>& vFull = pExtension->m_pGrowth->m_vSpine;
    ASSERT_FALSE(vGrown.empty());
    ASSERT_FALSE(vFull.empty());
    // Grown, the first frame is the full-grown one turned about its third axis by the stored number in
    // degrees (a quarter of a degree), not by the start roll (45 degrees) nor by a degree or more.
    const EyeVec3 vGrownSide = vGrown.front().m_mOrientation.GetRow(0);
    const EyeVec3 vFullSide = vFull.front().m_mOrientation.GetRow(0);
    const float fTurn =
        std::atan2(vFullSide.Cross(vGrownSide).Length(), vFullSide.Dot(vGrownSide)) * 180.0f / 3.14159265f;
    EXPECT_NEAR(fTurn, std::fabs(pExtension->m_pGrowth->m_fExtensionRoll), 0.02f);
}

// A growing extension continues its parent's end and every frame of its grown spine is turned about its
// own third axis by the stored extension roll (the value as stored, in degrees): fully grown, each
// grown frame is the full-grown one turned so.
TEST(BranchGrowth, GrownExtensionFramesTurnByTheStoredRoll)
{
    SGrowthTree s(true);
    CGenerator* pExtensions = GrowRolledExtensions(s);
    CBranchNode* pExtension = nullptr;
    for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
        if (pNode->IsExtensionNode() && pNode->m_pGrowth != nullptr && !pNode->m_bNotGrown)
            pExtension = pNode;
    ASSERT_NE(pExtension, nullptr);
    ASSERT_EQ(pExtension->GetValueChoice(CBranchNode::eSkinType), 0);
    const float fRoll = pExtension->m_pGrowth->m_fExtensionRoll;
    ASSERT_GT(std::fabs(fRoll), 0.1f);
    const std::vector<SSpinePoint>& vGrown = pExtension->m_sLod0.m_vSpine;
    const std::vector<SSpinePoint>& vFull = pExtension->m_pGrowth->m_vSpine;
    ASSERT_EQ(vGrown.size(), vFull.size());
    for (size_t i = 0; i < vGrown.size(); ++i)
    {
        EyeMatrix3 matTurned = vFull[i].m_mOrientation;
        matTurned.RotateZ(fRoll);
        for (int nRow = 0; nRow < 3; ++nRow)
            EXPECT_LT((vGrown[i].m_mOrientation.GetRow(nRow) - matTurned.GetRow(nRow)).Length(), 2e-4f)
                << "point " << i << " row " << nRow;
    }
}

// A point along the branch at a fraction of its first-level length (of the whole walked spine when it
// broke off; of the grown part while growth playback cuts the spine short): position, growth vector and
// frame blend between the samples around it, the frame kept orthonormal; nothing past the last sample,
// nothing on an empty spine.
TEST(BranchPlaceAlongPath, BlendsTheSamplesAroundAFractionOfTheFirstLevelLength)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->m_pGrowth, nullptr);

    // Three samples at lengths 0, 1 and 3 along +Z; the frame turns a quarter turn about Z from the first
    // to the second; the growth vectors grow along X.
    const EyeMatrix3 I;
    const EyeMatrix3 Q(EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f));
    const float h = std::sqrt(0.5f);
    const EyeMatrix3 H(EyeVec3(h, h, 0.0f), EyeVec3(-h, h, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f));
    std::vector<SSpinePoint> vSpine(3);
    const float afLength[3] = {0.0f, 1.0f, 3.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        vSpine[i].m_fDistance = afLength[i];
        vSpine[i].m_vPosition = EyeVec3(0.0f, 0.0f, afLength[i]);
        vSpine[i].m_vOffset = EyeVec3(afLength[i], 0.0f, 0.0f);
        vSpine[i].m_mOrientation = i == 0 ? I : Q;
    }

    struct SCase
    {
        const char* szName;
        float fFullLength;
        bool bBroken;
        float fSpineLength;
        bool bGrowing;
        float x;
        bool bPlaced;
        float fAlong; // position and growth vector
        EyeMatrix3 matFrame;
    };
    const SCase aCases[] = {
        {"Start", 4.0f, false, 0.0f, false, 0.0f, true, 0.0f, I},
        {"HalfWayToTheSecondSample", 4.0f, false, 0.0f, false, 0.125f, true, 0.5f, H},
        {"BetweenTheLaterSamples", 4.0f, false, 0.0f, false, 0.5f, true, 2.0f, Q},
        {"TheLastSample", 4.0f, false, 0.0f, false, 0.75f, true, 3.0f, Q},
        {"PastTheLastSample", 4.0f, false, 0.0f, false, 0.8f, false, 0.0f, I},
        {"PastTheFullLength", 3.0f, false, 0.0f, false, 1.5f, false, 0.0f, I},
        {"BrokenMeasuresTheWholeSpine", 3.0f, true, 6.0f, false, 0.5f, true, 3.0f, Q},
        {"BrokenHalfWayToTheSecondSample", 3.0f, true, 6.0f, false, 1.0f / 12.0f, true, 0.5f, H},
        {"NoLength", 0.0f, false, 0.0f, false, 0.0f, false, 0.0f, I},
        // Growth playback cut the spine at 3 of 4: fractions count along the grown part.
        {"GrownTip", 4.0f, false, 0.0f, true, 1.0f, true, 3.0f, Q},
        {"HalfTheGrownPart", 4.0f, false, 0.0f, true, 0.5f, true, 1.5f, Q},
        {"PastTheGrownTip", 4.0f, false, 0.0f, true, 1.01f, false, 0.0f, I},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        pTrunk->m_sLod0.m_vSpine = vSpine;
        pTrunk->m_fLod0Length = c.fFullLength;
        pTrunk->m_bBroken = c.bBroken;
        pTrunk->m_fSpineLength = c.fSpineLength;
        if (c.bGrowing)
            pTrunk->m_pGrowth = std::make_unique<SBranchGrowthState>();
        else
            pTrunk->m_pGrowth.reset();
        EyeVec3 vPosition(9.0f, 9.0f, 9.0f);
        EyeVec3 vMotion;
        EyeMatrix3 matFrame;
        ASSERT_EQ(pTrunk->PlaceAlongPath(c.x, vPosition, matFrame, vMotion), c.bPlaced);
        if (!c.bPlaced)
            continue;
        EXPECT_LT((vPosition - EyeVec3(0.0f, 0.0f, c.fAlong)).Length(), 1e-5f);
        EXPECT_LT((vMotion - EyeVec3(c.fAlong, 0.0f, 0.0f)).Length(), 1e-5f);
        for (int e = 0; e < 9; ++e)
            EXPECT_NEAR(matFrame[e], c.matFrame[e], 1e-5f) << e;
    }

    pTrunk->m_pGrowth.reset();
    pTrunk->m_sLod0.m_vSpine.clear();
    pTrunk->m_fLod0Length = 4.0f;
    EyeVec3 vPosition, vMotion;
    EyeMatrix3 matFrame;
    EXPECT_FALSE(pTrunk->PlaceAlongPath(0.0f, vPosition, matFrame, vMotion));
}
