// The spine walk's outcomes: kept, rejected by the kill ratio, pruned (up, down, general), removed on
// touching the ground, too long for a short parent, broken off at the break spot; their messages; the
// segment count floor; gravity, twist and the start angle.

#include "tests/generators/branch/BranchTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace BranchTest;

namespace
{
constexpr int32_t c_nParentTooShort = 17;
constexpr int32_t c_nKillRatio = 19;

struct SOutcomeCase
{
    const char* szName;
    const char* szProperty;
    float fValue;
    bool bKept;
    int32_t nMessage;
};

class BranchSpineOutcome : public ::testing::TestWithParam<SOutcomeCase>
{
};

// The trunk stands straight up on the ground (start angle 0.5); each case changes one setting.
TEST_P(BranchSpineOutcome, KeepsOrRemovesTheTrunkWithItsMessage)
{
    const SOutcomeCase c = GetParam();
    SBranchModel tree;
    if (c.szProperty != nullptr)
    {
        EyeProperty* pProperty = tree.pTrunks->FindProperty(c.szProperty);
        ASSERT_NE(pProperty, nullptr);
        if (pProperty->IsSplineProperty())
            SBranchModel::SetCurve(tree.pTrunks, c.szProperty, c.fValue);
        else
            SBranchModel::SetBool(tree.pTrunks, c.szProperty, c.fValue != 0.0f);
    }
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(pTrunk->m_bValidPosition && !pTrunk->m_vSpine.empty(), c.bKept);
    EXPECT_EQ(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices > 0, c.bKept);
    for (int32_t nMessage : {c_nParentTooShort, 18, c_nKillRatio, 20, 21})
        EXPECT_EQ(HasMessage(tree.pTrunks, pTrunk, nMessage), nMessage == c.nMessage) << nMessage;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BranchSpineOutcome,
    ::testing::Values(SOutcomeCase{"Defaults", nullptr, 0.0f, true, -1},
                      // 20 long and 1 thick: a ratio of 20 passes 25 and fails 19.
                      SOutcomeCase{"KillRatioAbove", "Skin:Radius:Length kill ratio", 25.0f, true, -1},
                      SOutcomeCase{"KillRatioBelow", "Skin:Radius:Length kill ratio", 19.0f, false,
                                   c_nKillRatio},
                      // Pointing straight up: any up prune removes it, no down prune does.
                      SOutcomeCase{"PruneUp", "Spine:Prune:Up", 0.1f, false, -1},
                      SOutcomeCase{"PruneDown", "Spine:Prune:Down", 1.0f, true, -1},
                      SOutcomeCase{"PruneGeneralHalf", "Spine:Prune:General", 0.5f, true, -1},
                      SOutcomeCase{"PruneGeneralAbove", "Spine:Prune:General", 0.51f, false, -1},
                      // Its base stands on the ground.
                      SOutcomeCase{"Ground", "Spine:Prune:Ground", 1.0f, false, -1}),
    [](const ::testing::TestParamInfo<SOutcomeCase>& info) { return std::string(info.param.szName); });

// "Segments:Accuracy" below 2 still walks a base and a tip point.
TEST(BranchSpineWalk, AccuracyBelowTwoStillGivesBaseAndTip)
{
    SBranchModel tree;
    SBranchModel::SetInt(tree.pTrunks, "Segments:Accuracy", 0);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(pTrunk->m_vSpine.size(), 2u);
    EXPECT_NEAR((pTrunk->m_vSpine[1].m_vPosition - pTrunk->m_vSpine[0].m_vPosition).Length(),
                pTrunk->m_fSpineLength, 1e-3f);
}

// Start angle 0.5 turns the trunk up; its spine is straight and as long as "Spine:Length:Absolute".
TEST(BranchSpineWalk, AStraightTrunkRunsUpItsFullLength)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_FALSE(pTrunk->m_vSpine.empty());
    const EyeVec3 vBase = pTrunk->m_vSpine.front().m_vPosition;
    const EyeVec3 vTip = pTrunk->m_vSpine.back().m_vPosition;
    EXPECT_NEAR(vTip.x - vBase.x, 0.0f, 1e-3f);
    EXPECT_NEAR(vTip.y - vBase.y, 0.0f, 1e-3f);
    EXPECT_NEAR(vTip.z - vBase.z, pTrunk->m_fSpineLength, 1e-3f);
    EXPECT_NEAR(pTrunk->m_fSpineLength, 20.0f, 0.01f);
    EXPECT_NEAR(pTrunk->m_sLod0.m_fLength, pTrunk->m_fSpineLength, 1e-3f);
    EXPECT_FLOAT_EQ(pTrunk->m_sLod0.m_vSpine.back().m_fPercent, 1.0f);
}

// Positive gravity bends a horizontal branch down, negative gravity bends it up; twist turns the
// frames about the growth direction without moving the points.
TEST(BranchSpineWalk, GravityBendsAndTwistTurnsTheFrames)
{
    auto Tip = [](float fGravity, float fTwist, EyeVec3& rvFirstAxis)
    {
        SBranchModel tree;
        // Start angle 0: the trunk lies along the ground disk, horizontal.
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Orientation:Start angle", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", fGravity);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Twist", fTwist);
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        rvFirstAxis = pTrunk->m_vSpine.back().m_mOrientation.GetRow(0);
        return pTrunk->m_vSpine.back().m_vPosition - pTrunk->m_vSpine.front().m_vPosition;
    };
    EyeVec3 vPlainAxis, vAxis;
    const EyeVec3 vPlain = Tip(0.0f, 0.0f, vPlainAxis);
    EXPECT_NEAR(vPlain.z, 0.0f, 1e-3f);
    EXPECT_LT(Tip(0.5f, 0.0f, vAxis).z, -1.0f);
    EXPECT_GT(Tip(-0.5f, 0.0f, vAxis).z, 1.0f);
    const EyeVec3 vTwisted = Tip(0.0f, 1.0f, vAxis);
    EXPECT_NEAR((vTwisted - vPlain).Length(), 0.0f, 1e-3f);
    EXPECT_LT(vAxis.Dot(vPlainAxis), 0.999f);
}

// A break with chance 1 cuts the level-of-detail spine at the break spot.
TEST(BranchSpineWalk, ABreakCutsTheSpineAtTheBreakSpot)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Break:Chance", 1.0f);
    SBranchModel::Curve(tree.pTrunks, "Spine:Break:Spot")->SetVariance(0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Break:Spot", 0.4f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_TRUE(pTrunk->m_bBroken);
    EXPECT_FLOAT_EQ(pTrunk->m_fBreakSpot, 0.4f);
    EXPECT_NEAR(pTrunk->m_sLod0.m_fLength, 0.4f * pTrunk->m_fSpineLength, 0.01f);
    EXPECT_NEAR(pTrunk->m_sLod0.m_vSpine.back().m_fPercent, 0.4f, 1e-3f);

    SBranchModel::SetCurve(tree.pTrunks, "Spine:Break:Chance", 0.0f);
    ASSERT_TRUE(tree.Compute());
    EXPECT_FALSE(tree.Trunk()->m_bBroken);
    EXPECT_NEAR(tree.Trunk()->m_sLod0.m_fLength, tree.Trunk()->m_fSpineLength, 0.01f);
}

// A branch wider than a third of its parent's length is removed with its message.
TEST(BranchSpineWalk, AShortParentCannotCarryAThickBranch)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 2.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Length kill ratio", 0.0f);
    CGenerator* pBranches = tree.AddBranches(tree.pTrunks, 2, "Branches");
    SBranchModel::SetCurve(pBranches, "Skin:Radius:+ % of parent", 0.0f);
    SBranchModel::Curve(pBranches, "Skin:Radius:+ % of parent")->SetVariance(0.0f);
    SBranchModel::SetCurve(pBranches, "Skin:Radius:Absolute", 1.0f);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CBranchNode*> vBranches = SBranchModel::Nodes(pBranches);
    ASSERT_EQ(vBranches.size(), 2u);
    for (CBranchNode* pBranch : vBranches)
    {
        EXPECT_FALSE(pBranch->m_bValidPosition);
        EXPECT_TRUE(pBranch->m_vSpine.empty());
        EXPECT_TRUE(HasMessage(pBranches, pBranch, c_nParentTooShort));
    }
}

// Branches sit on the trunk where the placement put them: their bases lie on the trunk's spine, and
// their start radius is the relative share of the trunk's radius there.
TEST(BranchSpineWalk, ChildrenStartOnTheParentSpine)
{
    SBranchModel tree;
    tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
    CGenerator* pBranches = tree.AddBranches(tree.pTrunks, 5, "Branches");
    SBranchModel::Curve(pBranches, "Skin:Radius:+ % of parent")->SetVariance(0.0f);
    SBranchModel::SetCurve(pBranches, "Skin:Radius:+ % of parent", 0.5f);
    SBranchModel::SetCurve(pBranches, "Spine:Orientation:Start angle", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    for (CBranchNode* pBranch : SBranchModel::Nodes(pBranches))
    {
        ASSERT_FALSE(pBranch->m_vSpine.empty());
        const EyeVec3 vBase = pBranch->m_vecStart;
        EXPECT_NEAR(vBase.x, pTrunk->m_vecStart.x, 1e-3f);
        EXPECT_NEAR(vBase.y, pTrunk->m_vecStart.y, 1e-3f);
        EXPECT_NEAR(pBranch->m_fParentRadius, 0.85f * pTrunk->m_sLod0.m_vSpine.front().m_fRadius, 1e-3f);
        EXPECT_NEAR(pBranch->m_fStartRadius, 0.5f * pBranch->m_fParentRadius, 1e-3f);
        // Start angle 90 degrees: the branch leaves the upright trunk horizontally.
        EXPECT_NEAR(pBranch->m_vSpine.front().m_mOrientation.GetRow(2).z, 0.0f, 1e-3f);
    }
}
} // namespace

namespace
{
// A group's stream restarts at (hierarchy seed x group seed) modulo 9999: seeds that differ by 9999
// restart it at the same place, also when the product no longer fits 32 bits.
TEST(BranchSeeds, TheStreamRestartIsExactForLargeProducts)
{
    auto BreakSeed = [](int32_t nSeed)
    {
        SBranchModel tree;
        EyeProperty* pSeed = tree.pTrunks->FindProperty("Random Seeds:Spine");
        EXPECT_NE(pSeed, nullptr);
        pSeed->SetInt(nSeed);
        tree.pTrunks->EyePropertyContainer::Update();
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        return pTrunk->m_aValues[CBranchNode::eSpineBreakSeed].GetRawInt();
    };
    // The trunk's hierarchy seed is 133333: 20000 and 10000 keep the product inside 32 bits, the seeds
    // two and three times 9999 larger take it past 2^32.
    EXPECT_EQ(BreakSeed(20000), BreakSeed(20000 + 2 * 9999));
    EXPECT_EQ(BreakSeed(10000), BreakSeed(10000 + 3 * 9999));
    // A seed that restarts the stream elsewhere draws another value.
    EXPECT_NE(BreakSeed(20000), BreakSeed(20001));
    EXPECT_NE(BreakSeed(10000), BreakSeed(10000 + 9998));
}
} // namespace

namespace
{
// The accurate spine of a horizontal trunk bent down by gravity, after the passes set by fnSet.
std::vector<EyeVec3> BentSpine(const std::function<void(CGenerator*)>& fnSet)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Orientation:Start angle", 0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.6f);
    fnSet(tree.pTrunks);
    EXPECT_TRUE(tree.Compute());
    std::vector<EyeVec3> vPoints;
    for (const SSpinePoint& rPoint : tree.Trunk()->m_vSpine)
        vPoints.push_back(rPoint.m_vPosition);
    EXPECT_FALSE(HasMessage(tree.pTrunks, tree.Trunk(), 21));
    return vPoints;
}

float LargestMove(const std::vector<EyeVec3>& a, const std::vector<EyeVec3>& b)
{
    float fLargest = 0.0f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        fLargest = std::max(fLargest, (a[i] - b[i]).Length());
    return fLargest;
}

// Late noise moves the points off the walk; with full smoothing its offset never grows.
TEST(BranchSpinePasses, LateNoiseMovesPointsUnlessFullySmoothed)
{
    const std::vector<EyeVec3> vPlain = BentSpine([](CGenerator*) {});
    const std::vector<EyeVec3> vNoisy = BentSpine(
        [](CGenerator* g)
        {
            SBranchModel::SetCurve(g, "Spine:Noise:Late:Amount", 1.0f);
            SBranchModel::SetCurve(g, "Spine:Noise:Late:Smooth", 0.0f);
        });
    EXPECT_GT(LargestMove(vPlain, vNoisy), 0.05f);
    const std::vector<EyeVec3> vSmoothed = BentSpine(
        [](CGenerator* g)
        {
            SBranchModel::SetCurve(g, "Spine:Noise:Late:Amount", 1.0f);
            SBranchModel::SetCurve(g, "Spine:Noise:Late:Smooth", 1.0f);
        });
    EXPECT_LT(LargestMove(vPlain, vSmoothed), 1e-4f);
}

// Jinks replace the bend by straight pieces between piece ends: the base and the tip stay where they
// were, the points between move.
TEST(BranchSpinePasses, JinksStraightenPiecesBetweenFixedEnds)
{
    const std::vector<EyeVec3> vPlain = BentSpine([](CGenerator*) {});
    const std::vector<EyeVec3> vJinked =
        BentSpine([](CGenerator* g) { SBranchModel::SetCurve(g, "Spine:Jink:Amount", 1.0f); });
    ASSERT_EQ(vPlain.size(), vJinked.size());
    EXPECT_LT((vPlain.front() - vJinked.front()).Length(), 1e-5f);
    EXPECT_LT((vPlain.back() - vJinked.back()).Length(), 1e-4f);
    EXPECT_GT(LargestMove(vPlain, vJinked), 0.01f);
}

// A jink blends whole spine points: with one piece over the whole spine and full amount every point
// after the base becomes the interpolation between the piece's ends, wind data (by the model's wind
// mode), radius and colour included, not only its frame and position.
TEST(BranchSpinePasses, JinkBlendsWholePointsByTheModelsWindMode)
{
    for (int nMode : {3, 6, 7})
    {
        SCOPED_TRACE(nMode);
        SBranchModel tree;
        tree.SetWindMode(nMode);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Jink:Amount", 1.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Jink:Absolute", 1.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Jink:+ Relative", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Jink:Uniformity", 1.0f);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        // Five points on a bend; the middle ones carry wind words, radii and colours off the line
        // between the ends.
        std::vector<SSpinePoint> vSpine(5);
        for (size_t i = 0; i < vSpine.size(); ++i)
        {
            SSpinePoint& rPoint = vSpine[i];
            const float f = static_cast<float>(i);
            rPoint.m_vPosition = EyeVec3(i == 2 ? 1.0f : 0.0f, 0.0f, f);
            rPoint.m_fRadius = i == 2 ? 3.0f : 1.0f;
            rPoint.m_uiColor = i == 2 ? 0xFFFFFFFFu : 0xFF000000u;
            for (int w = 0; w < 12; ++w)
                rPoint.m_sBranchWind[w] = (i == 1 || i == 2 ? 4000.25f : 1000.5f) + static_cast<float>(w);
        }
        pTrunk->m_vSpine = vSpine;
        pTrunk->m_fSpineLength = 4.0f;
        pTrunk->ApplyJink();
        ASSERT_EQ(pTrunk->m_vSpine.size(), vSpine.size());
        EXPECT_LT((pTrunk->m_vSpine[0].m_vPosition - vSpine[0].m_vPosition).Length(), 1e-6f);
        for (size_t k = 1; k < vSpine.size(); ++k)
        {
            SCOPED_TRACE(k);
            SSpinePoint sStraight;
            SSpinePoint::Interpolate(sStraight, vSpine.front(), vSpine.back(),
                                     static_cast<float>(k) / static_cast<float>(vSpine.size() - 1), nMode);
            SSpinePoint sExpected;
            SSpinePoint::Interpolate(sExpected, vSpine[k], sStraight, 1.0f, nMode);
            const SSpinePoint& rPoint = pTrunk->m_vSpine[k];
            for (int w = 0; w < 12; ++w)
                EXPECT_FLOAT_EQ(rPoint.m_sBranchWind[w], sExpected.m_sBranchWind[w]) << w;
            EXPECT_FLOAT_EQ(rPoint.m_fRadius, sExpected.m_fRadius);
            EXPECT_EQ(rPoint.m_uiColor, sExpected.m_uiColor);
            EXPECT_LT((rPoint.m_vPosition - sExpected.m_vPosition).Length(), 1e-5f);
        }
        // The bent middle point lands on the chord with the chord's radius.
        EXPECT_LT(std::fabs(pTrunk->m_vSpine[2].m_vPosition.x), 1e-5f);
        EXPECT_NEAR(pTrunk->m_vSpine[2].m_fRadius, 1.0f, 1e-5f);
    }
}

// Straightening moves the inner points of each run onto the run's chord; 0 leaves the walk as it is.
TEST(BranchSpinePasses, StraighteningPullsRunsOntoTheirChords)
{
    const std::vector<EyeVec3> vPlain = BentSpine([](CGenerator*) {});
    const std::vector<EyeVec3> vZero =
        BentSpine([](CGenerator* g) { SBranchModel::SetCurve(g, "Spine:Shape:Straightness", 0.0f); });
    EXPECT_LT(LargestMove(vPlain, vZero), 1e-6f);
    const std::vector<EyeVec3> vStraight =
        BentSpine([](CGenerator* g) { SBranchModel::SetCurve(g, "Spine:Shape:Straightness", 1.0f); });
    EXPECT_GT(LargestMove(vPlain, vStraight), 0.01f);
    // Inside the first run the third point lies on the line from the base to some later point.
    const EyeVec3 vChordStart = vStraight[0];
    bool bOnChord = false;
    for (size_t i = 4; i < vStraight.size() && !bOnChord; ++i)
    {
        EyeVec3 d = vStraight[i] - vChordStart;
        d.Normalize();
        const EyeVec3 e = vStraight[2] - vChordStart;
        bOnChord = (e - d * e.Dot(d)).Length() < 1e-4f;
    }
    EXPECT_TRUE(bOnChord);
}
} // namespace

namespace
{
// An extension of the trunk: one of zero length is dropped with message 18; ground pruning leaves an
// extension standing with message 20 (a reversed extension starts at the trunk's base on the ground).
TEST(BranchSpineWalk, ExtensionMessages)
{
    struct SCase
    {
        const char* m_szName;
        int32_t m_nExtend;
        float m_fLengthScale;
        bool m_bPruneGround;
        bool m_bKept;
        int32_t m_nMessage;
    };
    const SCase aCases[] = {
        {"Plain", 1, 1.0f, false, true, -1},
        {"NoLength", 1, 0.0f, false, false, 18},
        {"ReversedOnTheGround", 7, 1.0f, true, true, 20},
        {"ReversedUnpruned", 7, 1.0f, false, true, -1},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", c.m_nExtend);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pExtensions, "Extensions:Spine:Length scale", c.m_fLengthScale);
        SBranchModel::SetBool(pExtensions, "Spine:Prune:Ground", c.m_bPruneGround);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode())
                pExtension = pNode;
        ASSERT_NE(pExtension, nullptr);
        EXPECT_EQ(pExtension->m_bValidPosition && !pExtension->m_vSpine.empty(), c.m_bKept);
        for (int32_t nMessage : {18, 20})
            EXPECT_EQ(HasMessage(pExtensions, pExtension, nMessage), nMessage == c.m_nMessage) << nMessage;
    }
}
} // namespace

namespace
{
// The first level's spine of a wiggly trunk (late noise, unsmoothed) with the given "Skin:Smooth".
std::vector<SSpinePoint> WigglySpine(float fSmooth)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Segments:Length:Absolute", 16.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Noise:Late:Amount", 1.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Noise:Late:Smooth", 0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Skin:Smooth", fSmooth);
    EXPECT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    return pTrunk != nullptr ? pTrunk->m_sLod0.m_vSpine : std::vector<SSpinePoint>();
}

// The summed angle (radians) between the third axes of consecutive points.
float AxisTurning(const std::vector<SSpinePoint>& vSpine)
{
    float fSum = 0.0f;
    for (size_t k = 1; k < vSpine.size(); ++k)
    {
        const float c = vSpine[k - 1].m_mOrientation.GetRow(2).Dot(vSpine[k].m_mOrientation.GetRow(2));
        fSum += std::acos(std::clamp(c, -1.0f, 1.0f));
    }
    return fSum;
}

// "Skin:Smooth" evens out the third axes of the inner spine points (the points stay where they are, the
// end frames as the path turned them, every frame orthonormal); more smoothing turns them less.
TEST(BranchSpineSmooth, SmoothingEvensOutTheInnerAxes)
{
    const std::vector<SSpinePoint> vPlain = WigglySpine(0.0f);
    ASSERT_GE(vPlain.size(), 8u);
    float fPreviousTurning = AxisTurning(vPlain);
    for (float fSmooth : {0.5f, 1.0f})
    {
        SCOPED_TRACE(fSmooth);
        const std::vector<SSpinePoint> vSmoothed = WigglySpine(fSmooth);
        ASSERT_EQ(vSmoothed.size(), vPlain.size());
        float fLargestTurn = 0.0f;
        for (size_t k = 0; k < vPlain.size(); ++k)
        {
            const EyeMatrix3& F = vSmoothed[k].m_mOrientation;
            EXPECT_LT((vSmoothed[k].m_vPosition - vPlain[k].m_vPosition).Length(), 1e-5f) << k;
            for (int r = 0; r < 3; ++r)
            {
                EXPECT_NEAR(F.GetRow(r).Length(), 1.0f, 1e-4f) << k;
                EXPECT_NEAR(F.GetRow(r).Dot(F.GetRow((r + 1) % 3)), 0.0f, 1e-4f) << k;
            }
            const float c = F.GetRow(2).Dot(vPlain[k].m_mOrientation.GetRow(2));
            if (k == 0 || k + 1 == vPlain.size())
                for (int e = 0; e < 9; ++e)
                    EXPECT_NEAR(F[e], vPlain[k].m_mOrientation[e], 1e-5f) << k;
            else
                fLargestTurn = std::max(fLargestTurn, std::acos(std::clamp(c, -1.0f, 1.0f)));
        }
        EXPECT_GT(fLargestTurn, 0.01f);
        const float fTurning = AxisTurning(vSmoothed);
        EXPECT_LT(fTurning, fPreviousTurning);
        fPreviousTurning = fTurning;
    }
}
} // namespace
