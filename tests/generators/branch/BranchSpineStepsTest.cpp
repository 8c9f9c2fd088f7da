// The start frame and the per-segment turns of the spine walk, measured on straight branches: unify,
// alignment and roll of the start frame; path, early noise, ancestor pull, zigzag, parent curls and the
// spread of an extension.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>
#include <functional>

using namespace BranchTest;

namespace
{
constexpr float c_fDegrees = 57.2957795f;

float AngleDegrees(EyeVec3 a, EyeVec3 b)
{
    a.Normalize();
    b.Normalize();
    return std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f)) * c_fDegrees;
}

// The signed angle in degrees that turns a onto b about the axis (a and b across the axis).
float SignedAngleAbout(const EyeVec3& a, const EyeVec3& b, EyeVec3 vAxis)
{
    vAxis.Normalize();
    return std::atan2(a.Cross(b).Dot(vAxis), a.Dot(b)) * c_fDegrees;
}

// The part of v across the unit axis.
EyeVec3 Across(const EyeVec3& v, EyeVec3 vAxis)
{
    vAxis.Normalize();
    return v - vAxis * v.Dot(vAxis);
}

std::vector<EyeVec3> SegmentDirections(const std::vector<SSpinePoint>& vSpine)
{
    std::vector<EyeVec3> vDirections;
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
    {
        EyeVec3 d = vSpine[i + 1].m_vPosition - vSpine[i].m_vPosition;
        d.Normalize();
        vDirections.push_back(d);
    }
    return vDirections;
}

// A trunk 20 long walked in 20 segments of length 1; fnSet shapes it. The trunk lies along the ground
// at start angle 0 and stands up at 0.5.
struct SWalkedTrunk
{
    SWalkedTrunk(float fStartAngle, const std::function<void(CGenerator*)>& fnSet)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Orientation:Start angle", fStartAngle);
        SBranchModel::SetInt(tree.pTrunks, "Segments:Accuracy", 21);
        fnSet(tree.pTrunks);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        EXPECT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->m_vSpine.size(), 21u);
    }
    const std::vector<SSpinePoint>& Spine() const { return pTrunk->m_vSpine; }
    const EyeMatrix3& Start() const { return pTrunk->m_vSpine.front().m_mOrientation; }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
};

// Largest distance of a spine point from the line through the base along the start direction.
float LargestBend(const SWalkedTrunk& rWalk)
{
    const EyeVec3 vBase = rWalk.Spine().front().m_vPosition;
    const EyeVec3 vStart = rWalk.Start().GetRow(2);
    float fLargest = 0.0f;
    for (const SSpinePoint& rPoint : rWalk.Spine())
        fLargest = std::max(fLargest, Across(rPoint.m_vPosition - vBase, vStart).Length());
    return fLargest;
}
} // namespace

// ---- The start frame ------------------------------------------------------------------------------------

namespace
{
// Six limbs across an upright trunk, placed around it.
struct SLimbRing
{
    explicit SLimbRing(const std::function<void(CGenerator*)>& fnSet, float fStartAngle = 0.5f)
    {
        pLimbs = tree.AddBranches(tree.pTrunks, 6, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 4.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Orientation:Start angle", fStartAngle);
        fnSet(pLimbs);
        EXPECT_TRUE(tree.Compute());
        vLimbs = SBranchModel::Nodes(pLimbs);
        EXPECT_EQ(vLimbs.size(), 6u);
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
    std::vector<CBranchNode*> vLimbs;
};

// Unify turns the cross-section half a turn on limbs whose direction faces away from the placement
// frame's outward axis turned back by the angle around the parent; the direction itself stays.
TEST(BranchSpineStart, UnifyTurnsLimbsFacingAwayHalfATurn)
{
    auto Set = [](bool bUnify)
    {
        return [bUnify](CGenerator* g)
        {
            SBranchModel::SetCurve(g, "Spine:Orientation:Alignment", 0.0f);
            SBranchModel::SetBool(g, "Spine:Orientation:Unify", bUnify);
        };
    };
    SLimbRing plain(Set(false));
    SLimbRing unified(Set(true));
    ASSERT_EQ(plain.vLimbs.size(), unified.vLimbs.size());
    int nTurned = 0, nKept = 0;
    for (size_t i = 0; i < plain.vLimbs.size(); ++i)
    {
        const CBranchNode& rPlain = *plain.vLimbs[i];
        const CBranchNode& rUnified = *unified.vLimbs[i];
        const EyeMatrix3& P = rUnified.m_matStartFrame;
        const float x = 2.0f * 3.14159265f * rUnified.m_fAngleStartPercent;
        const EyeVec3 c = P.GetRow(1) * std::cos(x) + P.GetRow(0) * std::sin(x);
        const EyeMatrix3& A = rPlain.m_vSpine.front().m_mOrientation;
        const EyeMatrix3& B = rUnified.m_vSpine.front().m_mOrientation;
        const bool bTurn = c.Dot(B.GetRow(2)) < 0.0f;
        ASSERT_GT(std::fabs(c.Dot(B.GetRow(2))), 1e-3f) << i;
        EXPECT_EQ((rUnified.m_uFlagsA & 4u) != 0, bTurn) << i;
        EXPECT_EQ(rPlain.m_uFlagsA & 4u, 0u) << i;
        EXPECT_LT((A.GetRow(2) - B.GetRow(2)).Length(), 1e-5f) << i;
        const float fSign = bTurn ? -1.0f : 1.0f;
        EXPECT_LT((A.GetRow(0) * fSign - B.GetRow(0)).Length(), 1e-5f) << i;
        EXPECT_LT((A.GetRow(1) * fSign - B.GetRow(1)).Length(), 1e-5f) << i;
        ++(bTurn ? nTurned : nKept);
    }
    EXPECT_GT(nTurned, 0);
    EXPECT_GT(nKept, 0);
}

// Alignment turns the first axis toward the up-facing direction across the branch, by its share of
// the angle between them: 1 reaches it, 0.5 halves the angle.
TEST(BranchSpineStart, AlignmentTurnsTheFirstAxisTowardUp)
{
    for (float fStartAngle : {0.5f, 0.3f})
    {
        SCOPED_TRACE(fStartAngle);
        auto Set = [](float fAlignment)
        {
            return [fAlignment](CGenerator* g)
            { SBranchModel::SetCurve(g, "Spine:Orientation:Alignment", fAlignment); };
        };
        SLimbRing none(Set(0.0f), fStartAngle);
        bool bAnyOff = false;
        for (float fAlignment : {0.5f, 1.0f})
        {
            SCOPED_TRACE(fAlignment);
            SLimbRing aligned(Set(fAlignment), fStartAngle);
            for (size_t i = 0; i < none.vLimbs.size(); ++i)
            {
                const EyeMatrix3& A = none.vLimbs[i]->m_vSpine.front().m_mOrientation;
                const EyeMatrix3& B = aligned.vLimbs[i]->m_vSpine.front().m_mOrientation;
                EXPECT_LT((A.GetRow(2) - B.GetRow(2)).Length(), 1e-5f) << i;
                EyeVec3 p = A.GetRow(2).Cross(EyeVec3(0.0f, 0.0f, 1.0f));
                p.Normalize();
                EyeVec3 q = p.Cross(A.GetRow(2));
                q.Normalize();
                const float fBefore = AngleDegrees(A.GetRow(0), q);
                bAnyOff = bAnyOff || fBefore > 10.0f;
                EXPECT_NEAR(AngleDegrees(B.GetRow(0), q), (1.0f - fAlignment) * fBefore, 0.01f) << i;
            }
        }
        EXPECT_TRUE(bAnyOff);
    }
}

// "Spine:Orientation:Roll" turns the start frame about its direction by roll x 180 degrees, the other
// way round on limbs that unify turned.
TEST(BranchSpineStart, RollTurnsTheFrameByHalfTurnsWithTheUnifySign)
{
    auto Set = [](float fRoll)
    {
        return [fRoll](CGenerator* g)
        {
            SBranchModel::SetCurve(g, "Spine:Orientation:Alignment", 0.0f);
            SBranchModel::SetBool(g, "Spine:Orientation:Unify", true);
            SBranchModel::SetCurve(g, "Spine:Orientation:Roll", fRoll);
        };
    };
    SLimbRing plain(Set(0.0f));
    float fFirstTurn = 0.0f;
    for (float fRoll : {0.25f, -0.25f, 0.5f})
    {
        SCOPED_TRACE(fRoll);
        SLimbRing rolled(Set(fRoll));
        bool bBothSigns[2] = {false, false};
        for (size_t i = 0; i < plain.vLimbs.size(); ++i)
        {
            const EyeMatrix3& A = plain.vLimbs[i]->m_vSpine.front().m_mOrientation;
            const EyeMatrix3& B = rolled.vLimbs[i]->m_vSpine.front().m_mOrientation;
            EXPECT_LT((A.GetRow(2) - B.GetRow(2)).Length(), 1e-5f) << i;
            const bool bUnified = (rolled.vLimbs[i]->m_uFlagsA & 4u) != 0;
            bBothSigns[bUnified ? 1 : 0] = true;
            // The turn in the plain sense (unified limbs negated).
            const float fTurn =
                SignedAngleAbout(A.GetRow(0), B.GetRow(0), A.GetRow(2)) * (bUnified ? -1.0f : 1.0f);
            if (fRoll == 0.5f)
            {
                EXPECT_NEAR(std::fabs(fTurn), 90.0f, 0.01f) << i;
                continue;
            }
            EXPECT_NEAR(std::fabs(fTurn), 45.0f, 0.01f) << i;
            if (fFirstTurn == 0.0f)
                fFirstTurn = fTurn * (fRoll > 0.0f ? 1.0f : -1.0f);
            EXPECT_NEAR(fTurn * (fRoll > 0.0f ? 1.0f : -1.0f), fFirstTurn, 0.01f) << i;
        }
        EXPECT_TRUE(bBothSigns[0] && bBothSigns[1]);
    }
}
} // namespace

// ---- The turns along the walk ---------------------------------------------------------------------------

namespace
{
// The path turns the frame about its own second axis by the amount times the second difference of the
// repeating path curve: nothing at the first two segments, nothing for a straight curve, nothing at
// path length 0; a rising S-curve bends the walk in the plane of the start frame's first and third
// axes, and a path twist turns it out of that plane.
TEST(BranchSpineTurns, PathTurnsBySecondDifferencesOfTheRepeatingCurve)
{
    struct SCase
    {
        const char* m_szName;
        float m_fAmount;
        float m_fLength;
        int m_nPreset;
        float m_fTwist;
        bool m_bBends;
    };
    const SCase aCases[] = {
        {"SCurve", 0.2f, 5.0f, 12, 0.0f, true},      {"Straight", 0.2f, 5.0f, 4, 0.0f, false},
        {"Flat", 0.2f, 5.0f, 3, 0.0f, false},        {"NoLength", 0.2f, 0.0f, 12, 0.0f, false},
        {"NoAmount", 0.0f, 5.0f, 12, 0.0f, false},   {"Twisted", 0.2f, 5.0f, 12, 0.1f, true},
        {"ShortPeriod", 0.1f, 3.0f, 12, 0.0f, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SWalkedTrunk walk(0.0f,
                          [&c](CGenerator* g)
                          {
                              SBranchModel::SetCurve(g, "Spine:Path:Amount", c.m_fAmount);
                              SBranchModel::SetCurve(g, "Spine:Path:Length", c.m_fLength);
                              SBranchModel::SetProfilePreset(g, "Spine:Path:Amount", c.m_nPreset);
                              SBranchModel::SetCurve(g, "Spine:Path:Twist", c.m_fTwist);
                              SBranchModel::SetProfilePreset(g, "Spine:Path:Twist", 12);
                          });
        const std::vector<EyeVec3> vDirections = SegmentDirections(walk.Spine());
        const EyeMatrix3& F = walk.Start();
        // The first two segments run along the start direction.
        EXPECT_LT(AngleDegrees(vDirections[0], F.GetRow(2)), 1e-3f);
        EXPECT_LT(AngleDegrees(vDirections[1], F.GetRow(2)), 1e-3f);
        if (!c.m_bBends)
        {
            EXPECT_LT(LargestBend(walk), 1e-4f);
            continue;
        }
        const EyeBezierSpline& rCurve =
            SBranchModel::Curve(walk.tree.pTrunks, "Spine:Path:Amount")->GetProfileSpline();
        auto Repeating = [&rCurve](float u)
        {
            const float fWhole = std::floor(u);
            return EvaluateCurve(&rCurve, u - fWhole) +
                   (EvaluateCurve(&rCurve, 1.0f) - EvaluateCurve(&rCurve, 0.0f)) * fWhole;
        };
        const float L = walk.pTrunk->m_fSpineLength;
        const float pa = c.m_fAmount * 180.0f * c.m_fLength / L;
        float fLargestTurn = 0.0f;
        float fSenseSeen = 0.0f;
        for (size_t i = 2; i < vDirections.size(); ++i)
        {
            const float u0 = L * static_cast<float>(i) / 20.0f / c.m_fLength;
            const float u1 = L * static_cast<float>(i - 1) / 20.0f / c.m_fLength;
            const float u2 = L * static_cast<float>(i - 2) / 20.0f / c.m_fLength;
            const float fExpected = pa * (Repeating(u0) - 2.0f * Repeating(u1) + Repeating(u2));
            fLargestTurn = std::max(fLargestTurn, std::fabs(fExpected));
            // The twist's own turns take the frame's second axis along; only the plane is checked.
            if (c.m_fTwist != 0.0f)
                continue;
            // Turns about the start frame's second axis, which the turns leave in place.
            EXPECT_NEAR(vDirections[i].Dot(F.GetRow(1)), 0.0f, 1e-4f) << i;
            const float fTurn = SignedAngleAbout(vDirections[i - 1], vDirections[i], F.GetRow(1));
            EXPECT_NEAR(std::fabs(fTurn), std::fabs(fExpected), 0.02f) << i;
            // Turns of opposite second differences go opposite ways.
            if (std::fabs(fExpected) > 0.1f)
            {
                const float fSense = (fTurn > 0.0f) == (fExpected > 0.0f) ? 1.0f : -1.0f;
                if (fSenseSeen == 0.0f)
                    fSenseSeen = fSense;
                EXPECT_EQ(fSense, fSenseSeen) << i;
            }
        }
        EXPECT_GT(fLargestTurn, 0.5f);
        if (c.m_fTwist != 0.0f)
        {
            float fOut = 0.0f;
            for (const EyeVec3& d : vDirections)
                fOut = std::max(fOut, std::fabs(d.Dot(F.GetRow(1))));
            EXPECT_GT(fOut, 1e-3f);
        }
    }
}

// Early noise turns the frame only when the gathered noise passes the threshold: threshold 0 turns it
// at every segment, a higher one at fewer segments by larger turns, 45 degrees (1) never for a small
// amount.
TEST(BranchSpineTurns, EarlyNoiseWaitsForItsThreshold)
{
    auto TurningSegments = [](float fThreshold, float& rfLargestBend)
    {
        SWalkedTrunk walk(0.0f,
                          [fThreshold](CGenerator* g)
                          {
                              SBranchModel::SetCurve(g, "Spine:Noise:Early:Amount", 0.05f);
                              SBranchModel::SetProfilePreset(g, "Spine:Noise:Early:Amount", 1);
                              SBranchModel::SetCurve(g, "Spine:Noise:Early:Threshold", fThreshold);
                          });
        rfLargestBend = LargestBend(walk);
        const std::vector<EyeVec3> vDirections = SegmentDirections(walk.Spine());
        int nTurns = AngleDegrees(walk.Start().GetRow(2), vDirections[0]) > 1e-3f ? 1 : 0;
        for (size_t i = 1; i < vDirections.size(); ++i)
            nTurns += AngleDegrees(vDirections[i - 1], vDirections[i]) > 1e-3f ? 1 : 0;
        return nTurns;
    };
    float fBend0 = 0.0f, fBendSome = 0.0f, fBendAll = 0.0f;
    const int nEvery = TurningSegments(0.0f, fBend0);
    const int nSome = TurningSegments(0.02f, fBendSome);
    const int nNever = TurningSegments(1.0f, fBendAll);
    EXPECT_GE(nEvery, 18);
    EXPECT_GT(nSome, 0);
    EXPECT_LT(nSome, nEvery);
    EXPECT_EQ(nNever, 0);
    EXPECT_GT(fBend0, 0.05f);
    EXPECT_LT(fBendAll, 1e-4f);
}

// The ancestor pull turns the direction toward the placement frame's direction by its share of the
// angle at every segment (a flat curve): the angle shrinks by (1 - pull) per segment, and grows for a
// negative pull.
TEST(BranchSpineTurns, AncestorPullScalesTheAngleToThePlacementDirection)
{
    for (float fPull : {0.5f, 0.2f, -0.25f})
    {
        SCOPED_TRACE(fPull);
        SWalkedTrunk walk(0.0f,
                          [fPull](CGenerator* g)
                          {
                              SBranchModel::SetCurve(g, "Spine:Shape:Ancestor", fPull);
                              SBranchModel::SetProfilePreset(g, "Spine:Shape:Ancestor", 1);
                          });
        const EyeVec3 P2 = walk.pTrunk->m_matStartFrame.GetRow(2);
        float fExpected = AngleDegrees(walk.Start().GetRow(2), P2);
        ASSERT_NEAR(fExpected, 90.0f, 1e-3f);
        const std::vector<EyeVec3> vDirections = SegmentDirections(walk.Spine());
        for (size_t i = 0; i < vDirections.size(); ++i)
        {
            fExpected *= 1.0f - fPull;
            // Past 170 degrees the pull turns through the opposite direction; below 0.1 degrees the
            // float angle is no finer than the tolerance.
            if (fExpected > 170.0f || fExpected < 0.1f)
                break;
            EXPECT_NEAR(AngleDegrees(vDirections[i], P2), fExpected, 0.01f) << i;
        }
    }
}

// The zigzag turns about the frame's own second axis by half the intensity first, then by the full
// intensity with alternating signs: the walk swings between +e/2 and -e/2 about its start direction.
TEST(BranchSpineTurns, ZigzagSwingsSymmetricallyAboutTheStartDirection)
{
    for (float fIntensity : {0.2f, 0.1f})
    {
        SCOPED_TRACE(fIntensity);
        SWalkedTrunk walk(0.0f,
                          [fIntensity](CGenerator* g)
                          {
                              SBranchModel::SetCurve(g, "Spine:Shape:Zigzag:Intensity", fIntensity);
                              // One zig every 4 R0 / L = 0.2 of the length.
                              SBranchModel::SetCurve(g, "Spine:Shape:Zigzag:Segment length:Absolute", 0.0f);
                              SBranchModel::SetCurve(g, "Spine:Shape:Zigzag:Segment length:+ Relative", 1.0f);
                          });
        const float fHalf = 0.5f * 45.0f * fIntensity;
        const EyeMatrix3& F = walk.Start();
        std::vector<float> vRuns;
        for (const EyeVec3& d : SegmentDirections(walk.Spine()))
        {
            const float fAngle = SignedAngleAbout(F.GetRow(2), d, F.GetRow(1));
            EXPECT_NEAR(std::fabs(fAngle), fHalf, 0.01f);
            if (vRuns.empty() || (vRuns.back() > 0.0f) != (fAngle > 0.0f))
                vRuns.push_back(fAngle);
        }
        // Swings of alternating sign, one per zig: at t = 0, 0.25 ... (the zig length 0.2 rounded up to
        // whole segments of 0.05).
        EXPECT_GE(vRuns.size(), 4u);
    }
    // A negative intensity switches the zigzag off.
    SWalkedTrunk off(0.0f,
                     [](CGenerator* g) { SBranchModel::SetCurve(g, "Spine:Shape:Zigzag:Intensity", -0.2f); });
    EXPECT_LT(LargestBend(off), 1e-4f);
}

// Each parent curl turns the walk about one axis of the placement frame (Up about the third, Right
// about the first, Out about the second) by 10 x its value degrees per segment, whatever the influence.
TEST(BranchSpineTurns, ParentCurlsTurnAboutThePlacementAxes)
{
    struct SCase
    {
        const char* m_szRecord;
        int m_nAxis;
        float m_fValue;
        float m_fInfluence;
    };
    const SCase aCases[] = {
        {"Spine:Shape:Parent Curl:Up", 2, 0.2f, 1.0f},    {"Spine:Shape:Parent Curl:Right", 0, 0.2f, 1.0f},
        {"Spine:Shape:Parent Curl:Out", 1, 0.2f, 1.0f},   {"Spine:Shape:Parent Curl:Up", 2, -0.3f, 1.0f},
        {"Spine:Shape:Parent Curl:Right", 0, 0.2f, 0.5f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_szRecord) + " " + std::to_string(c.m_fValue) + " " +
                     std::to_string(c.m_fInfluence));
        // Start angle 0.25: the start direction is oblique to all three placement axes.
        SWalkedTrunk walk(0.25f,
                          [&c](CGenerator* g)
                          {
                              SBranchModel::SetCurve(g, c.m_szRecord, c.m_fValue);
                              SBranchModel::SetProfilePreset(g, c.m_szRecord, 1);
                              SBranchModel::SetCurve(g, "Segments:Influence", c.m_fInfluence);
                          });
        const EyeVec3 vAxis = walk.pTrunk->m_matStartFrame.GetRow(c.m_nAxis);
        const std::vector<EyeVec3> vDirections = SegmentDirections(walk.Spine());
        EyeVec3 vPrevious = walk.Start().GetRow(2);
        ASSERT_GT(Across(vPrevious, vAxis).Length(), 0.1f);
        float fSign = 0.0f;
        for (size_t i = 0; i < vDirections.size(); ++i)
        {
            const EyeVec3& d = vDirections[i];
            EXPECT_NEAR(d.Dot(vAxis), vPrevious.Dot(vAxis), 1e-4f) << i;
            const float fTurn = SignedAngleAbout(Across(vPrevious, vAxis), Across(d, vAxis), vAxis);
            EXPECT_NEAR(std::fabs(fTurn), 10.0f * std::fabs(c.m_fValue), 0.01f) << i;
            if (fSign == 0.0f)
                fSign = fTurn > 0.0f ? 1.0f : -1.0f;
            EXPECT_GT(fTurn * fSign, 0.0f) << i;
            vPrevious = d;
        }
    }
}

// An extension spreads from its parent's direction by k x spread x curve(t) x (1 - t) degrees per
// segment (flat curve), about one fixed axis.
TEST(BranchSpineTurns, ExtensionSpreadFadesAlongTheExtension)
{
    struct SCase
    {
        float m_fSpread;
        float m_fInfluence;
    };
    for (const SCase& c : {SCase{4.0f, 1.0f}, SCase{6.0f, 0.5f}})
    {
        SCOPED_TRACE(c.m_fSpread);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 5.0f);
        CGenerator* pExtensions = tree.AddBranches(tree.pTrunks, 1, "Extensions");
        SBranchModel::SetInt(pExtensions, "Generation:Shared:Extend parent", 1);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pExtensions, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetInt(pExtensions, "Segments:Accuracy", 11);
        SBranchModel::SetCurve(pExtensions, "Segments:Influence", c.m_fInfluence);
        SBranchModel::SetCurve(pExtensions, "Extensions:Spine:Spread", c.m_fSpread);
        SBranchModel::SetProfilePreset(pExtensions, "Extensions:Spine:Spread", 1);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pExtension = nullptr;
        for (CBranchNode* pNode : SBranchModel::Nodes(pExtensions))
            if (pNode->IsExtensionNode() && !pNode->m_vSpine.empty())
                pExtension = pNode;
        ASSERT_NE(pExtension, nullptr);
        ASSERT_EQ(pExtension->m_vSpine.size(), 11u);
        const std::vector<EyeVec3> vDirections = SegmentDirections(pExtension->m_vSpine);
        const EyeVec3 vStart = pExtension->m_vSpine.front().m_mOrientation.GetRow(2);
        EyeVec3 vAxis = vStart.Cross(vDirections[0]);
        ASSERT_GT(vAxis.Length(), 1e-4f);
        vAxis.Normalize();
        const float s = c.m_fSpread * c.m_fInfluence;
        EyeVec3 vPrevious = vStart;
        for (size_t i = 0; i < vDirections.size(); ++i)
        {
            const float t = static_cast<float>(i) / 10.0f;
            EXPECT_NEAR(vDirections[i].Dot(vAxis), 0.0f, 1e-4f) << i;
            EXPECT_NEAR(SignedAngleAbout(vPrevious, vDirections[i], vAxis), s * (1.0f - t), 0.01f) << i;
            vPrevious = vDirections[i];
        }
    }
}
} // namespace
