// The sketch surface's strokes (start on the ground or a stroke, point spacing, hover, smoothing), the
// stroke measures, the resampling of curves, the level summary, and the conversion into forces and
// generators of a tree window's model with its one undo step.
#include "editors/Sketch.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace sketch_test
{
// Presses at the first point, drags through the others and releases, as the mouse handlers do.
bool Draw(CSketch& rSketch, const std::vector<EyeVec2>& vPoints)
{
    rSketch.SetMousePosition(vPoints.front());
    if (!rSketch.StartStroke())
        return false;
    for (size_t i = 1; i < vPoints.size(); ++i)
    {
        rSketch.SetMousePosition(vPoints[i]);
        rSketch.ExtendStroke();
    }
    rSketch.FinishStroke();
    return true;
}

std::vector<EyeVec2> Line(EyeVec2 a, EyeVec2 b, int nSteps)
{
    std::vector<EyeVec2> v;
    for (int i = 0; i <= nSteps; ++i)
        v.push_back(a + (b - a) * (float(i) / float(nSteps)));
    return v;
}

// Line a -> b, then on to c.
std::vector<EyeVec2> Bent(EyeVec2 a, EyeVec2 b, EyeVec2 c, int nSteps)
{
    std::vector<EyeVec2> v = Line(a, b, nSteps);
    const std::vector<EyeVec2> vSecond = Line(b, c, nSteps);
    v.insert(v.end(), vSecond.begin() + 1, vSecond.end());
    return v;
}

const SSketchStroke& Trunk(const CSketch& rSketch, size_t n)
{
    return *rSketch.GetGroundLine().m_vChildren.at(n);
}

// A hand-made stroke of a level under a parent, with its measures and profiles set.
SSketchStroke& AddStroke(SSketchStroke& rParent, float fPosition, const std::array<float, 6>& afStatistics)
{
    auto pStroke = std::make_unique<SSketchStroke>();
    pStroke->m_pParent = &rParent;
    pStroke->m_nLevel = rParent.m_nLevel + 1;
    pStroke->m_fPosition = fPosition;
    pStroke->m_afStatistics = afStatistics;
    pStroke->m_vDroopProfile = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    pStroke->m_vWiggleProfile = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    rParent.m_vChildren.push_back(std::move(pStroke));
    return *rParent.m_vChildren.back();
}

CSplineProperty* Curve(CGenerator* pGenerator, const char* szName)
{
    return dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(szName));
}

float Number(CGenerator* pGenerator, const char* szName)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    if (CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
        return pCurve->m_fValue;
    return pProperty != nullptr ? float(pProperty->GetInt()) : -1.0f;
}

CGenerator* GeneratorNamed(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// A tree window with an empty model and a sketch surface bound to it; the window is the active
// document of the application, as in the program.
class SketchConversionTest : public ::testing::Test
{
  protected:
    SketchConversionTest()
        : m_pApp(CDocumentTestApp::Install()), m_pWindow(std::make_unique<CTreeWindow>()), m_cSketch(nullptr)
    {
        m_pApp->m_pDocument = m_pWindow.get();
        m_pWindow->AddDisplayObject(&m_pWindow->m_cTreeModel);
        m_cSketch.SetTreeModel(&m_pWindow->m_cTreeModel);
        m_cSketch.SetTreeWindow(m_pWindow.get());
    }
    ~SketchConversionTest() override { m_pApp->m_pDocument = nullptr; }
    CTreeModel& Model() { return m_pWindow->m_cTreeModel; }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CTreeWindow> m_pWindow;
    CSketch m_cSketch;
};
} // namespace sketch_test

namespace sketch_test
{
// A press on the ground starts a trunk whose position is the distance from the ground's middle over
// 10; the first point is the press point on the ground.
TEST(SketchSurface, APressOnTheGroundStartsATrunkAtItsDistanceFromTheMiddle)
{
    const struct
    {
        float x;
        float fPosition;
    } asCases[] = {{5.0f, 0.5f}, {-5.0f, 0.5f}, {-10.0f, 1.0f}, {10.0f, 1.0f}, {0.0f, 0.0f}, {2.5f, 0.25f}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.x);
        CSketch cSketch(nullptr);
        cSketch.SetMousePosition({c.x, 0.4f});
        ASSERT_TRUE(cSketch.StartStroke());
        ASSERT_EQ(cSketch.GetGroundLine().m_vChildren.size(), 1u);
        const SSketchStroke& rTrunk = Trunk(cSketch, 0);
        EXPECT_EQ(cSketch.GetCurrentStroke(), &rTrunk);
        EXPECT_EQ(rTrunk.m_pParent, &cSketch.GetGroundLine());
        EXPECT_EQ(rTrunk.m_nLevel, 1);
        EXPECT_NEAR(rTrunk.m_fPosition, c.fPosition, 1e-5f);
        ASSERT_EQ(rTrunk.m_vPoints.size(), 1u);
        EXPECT_FLOAT_EQ(rTrunk.m_vPoints[0].x, c.x);
        EXPECT_FLOAT_EQ(rTrunk.m_vPoints[0].y, 0.0f);
        EXPECT_EQ(cSketch.GetGroundLine().m_nLevel, 0);
    }
}

// Strokes are hovered only closer than 1 unit.
TEST(SketchSurface, APressOneUnitOrMoreAwayStartsNothing)
{
    const struct
    {
        float y;
        bool bStarts;
    } asCases[] = {{0.99f, true}, {1.0f, false}, {5.0f, false}, {-0.5f, true}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.y);
        CSketch cSketch(nullptr);
        cSketch.SetMousePosition({1.0f, c.y});
        EXPECT_EQ(cSketch.StartStroke(), c.bStarts);
        EXPECT_EQ(cSketch.GetGroundLine().m_vChildren.size(), c.bStarts ? 1u : 0u);
    }
}

// While drawing, a point is appended only once the mouse is more than 1 unit from the last point; the
// new point's normal is its direction turned clockwise, and the point before it takes the chord's.
TEST(SketchSurface, PointsAreAddedOnlyMoreThanOneUnitApart)
{
    CSketch cSketch(nullptr);
    cSketch.SetMousePosition({0.0f, 0.0f});
    ASSERT_TRUE(cSketch.StartStroke());
    const SSketchStroke& rStroke = *cSketch.GetCurrentStroke();
    const struct
    {
        EyeVec2 vMouse;
        size_t nPoints;
    } asMoves[] = {{{0.0f, 0.5f}, 1}, {{0.0f, 1.0f}, 1}, {{0.0f, 1.01f}, 2}, {{0.0f, 2.0f}, 2},
                   {{0.0f, 2.2f}, 3}, {{1.2f, 2.2f}, 4}};
    for (const auto& m : asMoves)
    {
        cSketch.SetMousePosition(m.vMouse);
        cSketch.ExtendStroke();
        EXPECT_EQ(rStroke.m_vPoints.size(), m.nPoints) << m.vMouse.x << ", " << m.vMouse.y;
    }
    // Drawn upwards: normal (1, 0); the last move went right: normal (0, -1).
    EXPECT_NEAR(rStroke.m_vPoints[1].nx, 1.0f, 1e-5f);
    EXPECT_NEAR(rStroke.m_vPoints[1].ny, 0.0f, 1e-5f);
    EXPECT_NEAR(rStroke.m_vPoints[3].nx, 0.0f, 1e-5f);
    EXPECT_NEAR(rStroke.m_vPoints[3].ny, -1.0f, 1e-5f);
    // The point before it lies on the chord from (0, 1.01) to (1.2, 2.2).
    const EyeVec2 d = EyeVec2{1.2f, 1.19f} / EyeVec2{1.2f, 1.19f}.Length();
    EXPECT_NEAR(rStroke.m_vPoints[2].nx, d.y, 1e-4f);
    EXPECT_NEAR(rStroke.m_vPoints[2].ny, -d.x, 1e-4f);
    cSketch.FinishStroke();
    EXPECT_EQ(cSketch.GetCurrentStroke(), nullptr);
    EXPECT_TRUE(rStroke.IsFinished());
    EXPECT_FLOAT_EQ(rStroke.m_vPoints.back().t, 1.0f);
    EXPECT_FLOAT_EQ(rStroke.m_vPoints.back().s, rStroke.m_fLength);
}

// A click without moving leaves a one-point stroke: finished, length 0; a press on it at the same
// distance as the ground hovers it (the later stroke of the walk wins) and starts a branch at 0.
TEST(SketchSurface, AOnePointStrokeCarriesBranchesAtPositionZero)
{
    CSketch cSketch(nullptr);
    ASSERT_TRUE(Draw(cSketch, {{3.0f, 0.0f}}));
    const SSketchStroke& rDot = Trunk(cSketch, 0);
    EXPECT_TRUE(rDot.IsFinished());
    EXPECT_EQ(rDot.m_fLength, 0.0f);
    ASSERT_TRUE(Draw(cSketch, Line({3.0f, 0.5f}, {3.0f, 20.0f}, 20)));
    ASSERT_EQ(rDot.m_vChildren.size(), 1u);
    const SSketchStroke& rBranch = *rDot.m_vChildren.front();
    EXPECT_EQ(rBranch.m_nLevel, 2);
    EXPECT_EQ(rBranch.m_fPosition, 0.0f);
    // A twig on the branch is level 3.
    ASSERT_TRUE(Draw(cSketch, Line({3.2f, 10.0f}, {10.0f, 15.0f}, 10)));
    ASSERT_EQ(rBranch.m_vChildren.size(), 1u);
    EXPECT_EQ(rBranch.m_vChildren.front()->m_nLevel, 3);
    EXPECT_NEAR(rBranch.m_vChildren.front()->m_fPosition, 0.5f, 0.06f);
}

// Fewer than five points keep their raw positions; otherwise the middle is a moving average and the
// ends blend the raw points back in: fully at the first point once a >= 1, at the last once a > 1.
TEST(SketchSurface, SmoothingAveragesTheMiddleAndKeepsTheEnds)
{
    const TSketchCurve vZigzag = {{0, 0}, {1, 3}, {2, -2}, {3, 4}, {4, 0}, {5, 2}};
    for (size_t n = 1; n <= 4; ++n)
    {
        TSketchCurve v(vZigzag.begin(), vZigzag.begin() + long(n));
        CSketch::SmoothStroke(v);
        EXPECT_EQ(v, TSketchCurve(vZigzag.begin(), vZigzag.begin() + long(n))) << n;
    }
    // n = 5: window 1, blend 1.
    TSketchCurve vFive = {{0, 0}, {1, 0}, {2, 3}, {3, 0}, {4, 0}};
    CSketch::SmoothStroke(vFive);
    const TSketchCurve vExpected = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {3.5f, 0}};
    for (size_t i = 0; i < vExpected.size(); ++i)
    {
        EXPECT_NEAR(vFive[i].x, vExpected[i].x, 1e-5f) << i;
        EXPECT_NEAR(vFive[i].y, vExpected[i].y, 1e-5f) << i;
    }
    // n = 6: blend 2, so both ends keep their raw points.
    TSketchCurve vSix = vZigzag;
    CSketch::SmoothStroke(vSix);
    EXPECT_EQ(vSix.front(), vZigzag.front());
    EXPECT_EQ(vSix.back(), vZigzag.back());
    EXPECT_NEAR(vSix[2].y, (3.0f - 2.0f + 4.0f) / 3.0f, 1e-5f);
}

// Start angle against the parent's direction (on the ground: along the ground away from its middle, as
// the generators measure a trunk's angle), droop of bent strokes, and the flat results of short strokes.
TEST(SketchMeasures, StartAngleAndDroopFollowTheDrawnShape)
{
    const struct
    {
        const char* szCase;
        std::vector<EyeVec2> vTrunk;
        float fStartAngle;
        float fDroop;
        float fTolerance;
    } asCases[] = {
        {"vertical", Line({0, 0}, {0, 40}, 50), 0.5f, 0.0f, 1e-4f},
        {"vertical left of the middle", Line({-3, 0}, {-3, 40}, 50), 0.5f, 0.0f, 1e-4f},
        {"leaning out", Line({5, 0}, {25, 20}, 30), 0.25f, 0.0f, 1e-3f},
        {"along the ground", Line({-9, 0}, {-40, 0}, 39), 0.0f, 0.0f, 1e-4f},
        {"along the ground inwards", Line({-9, 0}, {30, 0}, 39), 1.0f, 0.0f, 1e-4f},
        // Up, then down to the right: the whole stroke points 90 degrees further down than it starts.
        {"bent down", Bent({0, 0}, {0, 30}, {30, 0}, 40), 0.5f, 0.5f, 0.06f},
        // Right, then up to the right: no droop.
        {"bent up", Bent({0, 0}, {30, 0.5f}, {60, 30}, 40), 0.0f, 0.0f, 0.02f},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.szCase);
        CSketch cSketch(nullptr);
        ASSERT_TRUE(Draw(cSketch, c.vTrunk));
        SSketchStroke& rTrunk = const_cast<SSketchStroke&>(Trunk(cSketch, 0));
        CSketch::ComputeStrokeStatistics(rTrunk);
        EXPECT_NEAR(rTrunk.m_afStatistics[eSketchStartAngle], c.fStartAngle, c.fTolerance);
        EXPECT_NEAR(rTrunk.m_afStatistics[eSketchDroop], c.fDroop, c.fTolerance);
        EXPECT_FLOAT_EQ(rTrunk.m_afStatistics[eSketchLength], rTrunk.m_fLength);
        EXPECT_FLOAT_EQ(rTrunk.m_afStatistics[eSketchRelativeLength], rTrunk.m_fLength / 20.0f);
    }
    // Four raw points: start angle 0 (no start direction), wiggle 0 at frequency 0.5, flat droop.
    CSketch cSketch(nullptr);
    ASSERT_TRUE(Draw(cSketch, Line({0, 0}, {30, 0}, 3)));
    SSketchStroke& rShort = const_cast<SSketchStroke&>(Trunk(cSketch, 0));
    ASSERT_EQ(rShort.m_vPoints.size(), 4u);
    CSketch::ComputeStrokeStatistics(rShort);
    EXPECT_EQ(rShort.m_afStatistics[eSketchStartAngle], 0.0f);
    EXPECT_EQ(rShort.m_afStatistics[eSketchWiggleAmplitude], 0.0f);
    EXPECT_EQ(rShort.m_afStatistics[eSketchWiggleFrequency], 0.5f);
    // Two points: a flat droop profile.
    ASSERT_TRUE(Draw(cSketch, Line({-5, 0}, {-5, 3}, 1)));
    SSketchStroke& rTwo = const_cast<SSketchStroke&>(Trunk(cSketch, 1));
    CSketch::ComputeStrokeStatistics(rTwo);
    EXPECT_EQ(rTwo.m_vDroopProfile, (TSketchCurve{{0, 0}, {1, 0}}));
    EXPECT_EQ(rTwo.m_afStatistics[eSketchDroop], 0.0f);
}

// A branch drawn from a one-point stroke has no parent direction, so start angle 0; the same branch
// on a vertical trunk starts at a right angle.
TEST(SketchMeasures, ABranchOfAOnePointStrokeHasNoStartAngle)
{
    for (const bool bDot : {true, false})
    {
        SCOPED_TRACE(bDot);
        CSketch cSketch(nullptr);
        ASSERT_TRUE(Draw(cSketch, bDot ? std::vector<EyeVec2>{{0, 0}} : Line({0, 0}, {0, 40}, 40)));
        ASSERT_TRUE(Draw(cSketch, Line({0, bDot ? 0.5f : 20.0f}, {30, bDot ? 0.5f : 20.0f}, 30)));
        CSketch::ComputeStrokeStatistics(const_cast<SSketchStroke&>(cSketch.GetGroundLine()));
        const SSketchStroke& rBranch = *Trunk(cSketch, 0).m_vChildren.at(0);
        EXPECT_NEAR(rBranch.m_afStatistics[eSketchStartAngle], bDot ? 0.0f : 0.5f, 1e-3f);
    }
}

// A zigzag stroke wiggles: raw points far from the smoothed line and many side changes; a straight
// one changes sides never.
TEST(SketchMeasures, ZigzagStrokesWiggle)
{
    std::vector<EyeVec2> vZigzag;
    for (int i = 0; i <= 40; ++i)
        vZigzag.push_back({(i % 2 == 0 ? -1.5f : 1.5f), 1.5f * float(i)});
    CSketch cSketch(nullptr);
    ASSERT_TRUE(Draw(cSketch, vZigzag));
    ASSERT_TRUE(Draw(cSketch, Line({5, 0}, {5, 60}, 40)));
    CSketch::ComputeStrokeStatistics(const_cast<SSketchStroke&>(cSketch.GetGroundLine()));
    const SSketchStroke& rZigzag = Trunk(cSketch, 0);
    const SSketchStroke& rStraight = Trunk(cSketch, 1);
    EXPECT_GT(rZigzag.m_afStatistics[eSketchWiggleFrequency], 4.0f);
    EXPECT_EQ(rStraight.m_afStatistics[eSketchWiggleFrequency], 0.0f);
    EXPECT_GT(rZigzag.m_afStatistics[eSketchWiggleAmplitude],
              10.0f * rStraight.m_afStatistics[eSketchWiggleAmplitude]);
    // The profile runs from 0 to 1 along the stroke, normalised to its largest distance.
    ASSERT_FALSE(rZigzag.m_vWiggleProfile.empty());
    EXPECT_EQ(rZigzag.m_vWiggleProfile.front(), (EyeVec2{0, 0}));
    EXPECT_EQ(rZigzag.m_vWiggleProfile.back().x, 1.0f);
    for (const EyeVec2& p : rZigzag.m_vWiggleProfile)
        EXPECT_LE(p.y, 1.0f + 1e-5f);
}

// The only trunk compares with itself: ratio 1 for every measure that is not 0; a branch compares
// with the longest branch under its trunk, and that trunk's best with the best of all trunks.
TEST(SketchMeasures, AncestorSamplesCompareWithTheBestOfTheLevel)
{
    CSketch cSketch(nullptr);
    ASSERT_TRUE(Draw(cSketch, Line({4, 0}, {4, 40}, 40)));
    ASSERT_TRUE(Draw(cSketch, Line({4, 20}, {24, 20}, 20)));
    ASSERT_TRUE(Draw(cSketch, Line({4, 30}, {14, 30}, 10)));
    SSketchStroke& rGround = const_cast<SSketchStroke&>(cSketch.GetGroundLine());
    CSketch::ComputeStrokeStatistics(rGround);
    CSketch::CollectAncestorSamples(rGround);
    const SSketchStroke& rTrunk = Trunk(cSketch, 0);
    ASSERT_EQ(rTrunk.m_vAncestorSamples.size(), 1u);
    for (int k = 0; k < eSketchMeasureCount; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rTrunk.m_vAncestorSamples[0][size_t(k)].x, 0.4f, 1e-4f);
        EXPECT_EQ(rTrunk.m_vAncestorSamples[0][size_t(k)].y, rTrunk.m_afStatistics[size_t(k)] != 0.0f ? 1.0f : 0.0f);
    }
    ASSERT_EQ(rTrunk.m_vChildren.size(), 2u);
    const SSketchStroke& rLong = *rTrunk.m_vChildren[0];
    const SSketchStroke& rShort = *rTrunk.m_vChildren[1];
    ASSERT_EQ(rShort.m_vAncestorSamples.size(), 2u);
    EXPECT_NEAR(rShort.m_vAncestorSamples[0][eSketchLength].y, rShort.m_fLength / rLong.m_fLength, 1e-5f);
    EXPECT_NEAR(rShort.m_vAncestorSamples[0][eSketchLength].x, rShort.m_fPosition, 1e-6f);
    // Depth 1: the best branch under the trunk against the best branch anywhere (the same one).
    EXPECT_NEAR(rShort.m_vAncestorSamples[1][eSketchLength].y, 1.0f, 1e-6f);
    EXPECT_NEAR(rShort.m_vAncestorSamples[1][eSketchLength].x, 0.4f, 1e-4f);
}

// Resampling extends the pairs to both ends, keeps the first of equal positions, follows straight
// lines between the pairs and averages neighbouring values.
TEST(SketchMeasures, ResamplingGivesEvenlySpacedPoints)
{
    const TSketchCurve vSingle = CSketch::ResampleCurve({{0.3f, 0.8f}}, 7);
    ASSERT_EQ(vSingle.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(vSingle[i].x, float(i) / 6.0f, 1e-6f);
        EXPECT_NEAR(vSingle[i].y, 0.8f, 1e-4f);
    }
    const TSketchCurve vRising = CSketch::ResampleCurve({{0, 0}, {1, 1}}, 7);
    ASSERT_EQ(vRising.size(), 7u);
    // The two pairs are averaged into one level first: a flat line at 0.5.
    for (const EyeVec2& p : vRising)
        EXPECT_NEAR(p.y, 0.5f, 1e-3f);
    TSketchCurve vRampPairs;
    for (int i = 0; i <= 10; ++i)
        vRampPairs.push_back({0.1f * float(i), 0.1f * float(i)});
    // Away from the averaged ends the straight ramp is kept.
    const TSketchCurve vRamp = CSketch::ResampleCurve(vRampPairs, 7);
    for (size_t i = 2; i + 2 < 7; ++i)
        EXPECT_NEAR(vRamp[i].y, float(i) / 6.0f, 2e-3f) << i;
    // Of equal positions the first in sorted order stays: (0, 0), not (0, 5).
    const TSketchCurve vDuplicate = CSketch::ResampleCurve({{1, 2}, {0, 0}, {0, 5}}, 7);
    for (const EyeVec2& p : vDuplicate)
        EXPECT_NEAR(p.y, 1.0f, 1e-3f);
}

// The level summary: count, the range of starts widened by 10 % and clamped, and the droop weakened
// by wiggle.
TEST(SketchMeasures, TheLevelSummaryWidensTheRangeAndWeakensWigglyDroop)
{
    const struct
    {
        std::vector<float> vPositions;
        float fAmplitude;
        float fFrequency;
        float fFirst;
        float fLast;
        float fDroop;
    } asCases[] = {
        {{0.4f}, 0.0f, 0.5f, 0.36f, 0.44f, 0.4f},
        {{1.0f, 0.0f}, 2.0f, 1.0f, 0.0f, 1.0f, 0.2f},
        {{0.5f, 0.2f, 0.9f}, 0.5f, 1.0f, 0.18f, 0.99f, 0.3f},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.vPositions.size());
        SSketchStroke cGround;
        cGround.m_nLevel = 0;
        for (float fPosition : c.vPositions)
            AddStroke(cGround, fPosition, {10.0f, 0.5f, 0.1f, 0.4f, c.fAmplitude, c.fFrequency});
        CSketch::CollectAncestorSamples(cGround);
        const SSketchLevel sLevel = CSketch::GatherLevel(cGround, 1);
        EXPECT_EQ(sLevel.m_nCount, int(c.vPositions.size()));
        EXPECT_NEAR(sLevel.m_fFirst, c.fFirst, 1e-5f);
        EXPECT_NEAR(sLevel.m_fLast, c.fLast, 1e-5f);
        EXPECT_NEAR(sLevel.m_fDroop, c.fDroop, 1e-5f);
        EXPECT_EQ(sLevel.m_afMaxima[eSketchLength], 10.0f);
        ASSERT_EQ(sLevel.m_vSamples.size(), 1u);
        EXPECT_EQ(sLevel.m_vSamples[0][eSketchLength].size(), 7u);
        // The profile sum is rescaled to 0 .. 1.
        EXPECT_NEAR(sLevel.m_vDroopProfile.front().y, 0.0f, 1e-5f);
        EXPECT_NEAR(sLevel.m_vDroopProfile.back().y, 1.0f, 1e-5f);
        EXPECT_EQ(CSketch::GatherLevel(cGround, 2).m_nCount, 0);
    }
}

// An empty sketch still adds the three forces, and no generator.
TEST_F(SketchConversionTest, AnEmptySketchAddsOnlyTheThreeForces)
{
    m_cSketch.MakeGenerators();
    ASSERT_EQ(Model().m_vForces.size(), 3u);
    const struct
    {
        const char* szName;
        int nType;
        float z;
        float fAngle;
    } asForces[] = {{"Down", 0, -5.0f, 0.0f}, {"Return", 7, -10.0f, 0.0f}, {"Up", 0, -15.0f, 180.0f}};
    for (size_t i = 0; i < 3; ++i)
    {
        CForceObject* pForce = Model().m_vForces[i];
        SCOPED_TRACE(asForces[i].szName);
        EXPECT_EQ(pForce->GetName(), asForces[i].szName);
        EXPECT_EQ(pForce->GetForceType(), asForces[i].nType);
        EXPECT_EQ(pForce->GetTranslation().z, asForces[i].z);
        EXPECT_NEAR(pForce->GetRotation().fAngle, asForces[i].fAngle, 1e-3f);
    }
    EXPECT_EQ(Model().m_vGenerators.size(), 1u);
    EXPECT_EQ(m_pWindow->GetUndoName(), "sketch");
}

// One trunk 4 units from the middle: "Trunk" in mode Absolute with Number 1 and the range around 0.4;
// its absolute length is the stroke's, its relative length 0; each parent curve made has 7 points at 1
// (or 0 for a measure that is 0: a straight upright trunk has no droop or side changes). Undo removes forces,
// generator and link in one step.
TEST_F(SketchConversionTest, OneTrunkBecomesATrunkGeneratorAndUndoesInOneStep)
{
    ASSERT_TRUE(Draw(m_cSketch, Line({4, 0}, {4, 40}, 50)));
    const float fLength = Trunk(m_cSketch, 0).m_fLength;
    m_cSketch.MakeGenerators();
    CGenerator* pTrunk = GeneratorNamed(Model(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_EQ(Model().m_vGenerators.size(), 2u);
    EXPECT_EQ(Number(pTrunk, "Generation:Mode"), 3.0f);
    EXPECT_EQ(Number(pTrunk, "Generation:Absolute:Number"), 1.0f);
    EXPECT_NEAR(Number(pTrunk, "Generation:First"), 0.36f, 1e-5f);
    EXPECT_NEAR(Number(pTrunk, "Generation:Last"), 0.44f, 1e-5f);
    EXPECT_NEAR(Number(pTrunk, "Spine:Length:Absolute"), fLength, 1e-4f);
    EXPECT_EQ(Number(pTrunk, "Spine:Length:+ % of parent"), 0.0f);
    // Upright, square to the ground.
    EXPECT_NEAR(Number(pTrunk, "Spine:Orientation:Start angle"), 0.5f, 1e-4f);
    ASSERT_EQ(Model().m_vLinks.size(), 1u);
    EXPECT_EQ(Model().m_vLinks[0]->GetParent(), Model().FindTreeGenerator());
    EXPECT_EQ(Model().m_vLinks[0]->GetChild(), pTrunk);
    const struct
    {
        const char* szProperty;
        float fLevel;
    } asCurves[] = {{"Spine:Length:Absolute", 1.0f},
                    {"Spine:Orientation:Start angle", 1.0f},
                    {"Forces:Down", 0.0f},
                    {"Spine:Noise:Late:Turbulence", 0.0f}};
    for (const auto& c : asCurves)
    {
        SCOPED_TRACE(c.szProperty);
        CSplineProperty* pCurve = Curve(pTrunk, c.szProperty);
        ASSERT_NE(pCurve, nullptr);
        ASSERT_GE(pCurve->m_vParentCurves.size(), 1u);
        const EyeBezierSpline& rCurve = pCurve->m_vParentCurves[0];
        ASSERT_EQ(rCurve.GetControlPointCount(), 7);
        for (const EyeBezierSpline::SControlPoint& p : rCurve.GetControlPoints())
            EXPECT_NEAR(p.m_vPosition.y, c.fLevel, 1e-3f);
    }
    // No droop anywhere: "Forces:Down" is on with Value 0 and a flat profile at 0.
    CSplineProperty* pDown = Curve(pTrunk, "Forces:Down");
    EXPECT_TRUE(pDown->m_bEnabled);
    EXPECT_EQ(pDown->m_fValue, 0.0f);
    ASSERT_NE(pDown->m_pProfileCurve.Get(), nullptr);
    ASSERT_EQ(pDown->m_pProfileCurve->GetControlPointCount(), 7);
    for (const EyeBezierSpline::SControlPoint& p : pDown->m_pProfileCurve->GetControlPoints())
        EXPECT_EQ(p.m_vPosition.y, 0.0f);

    EXPECT_EQ(m_pWindow->GetUndoName(), "sketch");
    m_pWindow->Undo();
    EXPECT_EQ(Model().m_vGenerators.size(), 1u);
    EXPECT_TRUE(Model().m_vForces.empty());
    EXPECT_TRUE(Model().m_vLinks.empty());
    EXPECT_TRUE(m_pWindow->GetUndoName().empty());
    m_pWindow->Redo();
    EXPECT_NE(GeneratorNamed(Model(), "Trunk"), nullptr);
    EXPECT_EQ(Model().m_vForces.size(), 3u);
    EXPECT_EQ(Model().m_vLinks.size(), 1u);
}

// Three trunks are one generator "Trunks" with Number 3; every deeper level is one "Branches" in mode
// Interval with Frequency 1 and Count 3, chained under the level above. A trunk at the end of the
// ground gives Last 1.
TEST_F(SketchConversionTest, EachLevelIsOneGeneratorChainedUnderTheLevelAbove)
{
    ASSERT_TRUE(Draw(m_cSketch, Line({-6, 0}, {-6, 30}, 30)));
    ASSERT_TRUE(Draw(m_cSketch, Line({10, 0}, {10, 40}, 40)));
    ASSERT_TRUE(Draw(m_cSketch, Line({2, 0}, {2, 35}, 35)));
    ASSERT_TRUE(Draw(m_cSketch, Line({10, 20}, {25, 30}, 20)));
    ASSERT_TRUE(Draw(m_cSketch, Line({-6, 15}, {-20, 25}, 20)));
    ASSERT_TRUE(Draw(m_cSketch, Line({24, 29.333f}, {30, 40}, 10)));
    m_cSketch.MakeGenerators();
    ASSERT_EQ(Model().m_vGenerators.size(), 4u);
    CGenerator* pTrunks = GeneratorNamed(Model(), "Trunks");
    ASSERT_NE(pTrunks, nullptr);
    EXPECT_EQ(Number(pTrunks, "Generation:Absolute:Number"), 3.0f);
    EXPECT_NEAR(Number(pTrunks, "Generation:First"), 0.2f * 0.9f, 1e-5f);
    EXPECT_EQ(Number(pTrunks, "Generation:Last"), 1.0f);
    std::vector<CGenerator*> vBranches;
    for (CGenerator* pGenerator : Model().m_vGenerators)
        if (pGenerator->GetName() == "Branches")
            vBranches.push_back(pGenerator);
    ASSERT_EQ(vBranches.size(), 2u);
    CGenerator* pParent = pTrunks;
    for (CGenerator* pBranches : vBranches)
    {
        EXPECT_EQ(Number(pBranches, "Generation:Mode"), 6.0f);
        EXPECT_EQ(Number(pBranches, "Generation:Interval:Frequency"), 1.0f);
        EXPECT_EQ(Number(pBranches, "Generation:Interval:Count"), 3.0f);
        // Branches take a relative length only.
        EXPECT_EQ(Number(pBranches, "Spine:Length:Absolute"), 0.0f);
        EXPECT_GT(Number(pBranches, "Spine:Length:+ % of parent"), 0.0f);
        bool bLinked = false;
        for (CLink* pLink : Model().m_vLinks)
            bLinked |= pLink->GetParent() == pParent && pLink->GetChild() == pBranches;
        EXPECT_TRUE(bLinked);
        pParent = pBranches;
    }
    // The deepest level has one parent curve per depth.
    EXPECT_EQ(Curve(vBranches.back(), "Spine:Orientation:Start angle")->m_vParentCurves.size(), 3u);
}
} // namespace sketch_test

namespace sketch_test
{
// A shown surface with its own GL context, driven by mouse events.
class SketchSurfaceWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_cSketch.resize(400, 400);
        m_cSketch.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_cSketch));
        (void)m_cSketch.grabFramebuffer();
        ASSERT_NE(m_cSketch.context(), nullptr);
    }

    QPoint PixelOf(const EyeVec2& vPoint)
    {
        const EyeVec2 a = m_cSketch.WindowToSketch(QPoint(0, 0));
        const EyeVec2 b = m_cSketch.WindowToSketch(QPoint(100, 100));
        return QPoint(int(std::lround((vPoint.x - a.x) / (b.x - a.x) * 100.0f)),
                      int(std::lround((vPoint.y - a.y) / (b.y - a.y) * 100.0f)));
    }

    void Send(QEvent::Type eType, const EyeVec2& vPoint, Qt::MouseButton eButton, Qt::MouseButtons eButtons)
    {
        QMouseEvent cEvent(eType, PixelOf(vPoint), eButton, eButtons, Qt::NoModifier);
        QApplication::sendEvent(&m_cSketch, &cEvent);
    }

    CSketch m_cSketch{nullptr};
};

// The first click of a double click leaves a one-point stroke; the second starts none. A second button
// pressed while a stroke is drawn starts no other stroke, and the drawn one is finished on release.
TEST_F(SketchSurfaceWindowTest, DoubleClicksAndSecondButtonsStartNoFurtherStroke)
{
    // What a double click delivers: press, release, double click, release.
    Send(QEvent::MouseButtonPress, {5.0f, 0.0f}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {5.0f, 0.0f}, Qt::LeftButton, Qt::NoButton);
    Send(QEvent::MouseButtonDblClick, {5.0f, 0.0f}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {5.0f, 0.0f}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(m_cSketch.GetGroundLine().m_vChildren.size(), 1u);
    EXPECT_EQ(Trunk(m_cSketch, 0).m_vPoints.size(), 1u);
    EXPECT_TRUE(Trunk(m_cSketch, 0).IsFinished());

    Send(QEvent::MouseButtonPress, {-5.0f, 0.0f}, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i)
        Send(QEvent::MouseMove, {-5.0f, 2.0f * float(i)}, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonPress, {-5.0f, 20.0f}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(m_cSketch.GetGroundLine().m_vChildren.size(), 2u);
    Send(QEvent::MouseButtonRelease, {-5.0f, 20.0f}, Qt::LeftButton, Qt::RightButton);
    const SSketchStroke& rStroke = Trunk(m_cSketch, 1);
    EXPECT_TRUE(rStroke.m_vChildren.empty());
    EXPECT_EQ(rStroke.m_vPoints.size(), 11u);
    EXPECT_TRUE(rStroke.IsFinished());
    EXPECT_GT(rStroke.m_fLength, 15.0f);
}

// Moving the mouse near a stroke hovers it; moving away clears the hover. Dragging with the middle
// button pans the view by the mouse movement; the wheel zooms.
TEST_F(SketchSurfaceWindowTest, HoverPanAndZoomFollowTheMouse)
{
    Send(QEvent::MouseMove, {3.0f, 0.5f}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(m_cSketch.GetHoveredStroke(), &m_cSketch.GetGroundLine());
    // Within a pixel of 3 units right of the middle.
    EXPECT_NEAR(m_cSketch.GetHoverPosition(), 0.65f, 0.02f);
    Send(QEvent::MouseMove, {3.0f, 5.0f}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(m_cSketch.GetHoveredStroke(), nullptr);

    const SGridBox cBefore = m_cSketch.GetGrid().GetView();
    QTest::mousePress(&m_cSketch, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent cMove(QEvent::MouseMove, QPoint(240, 200), Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&m_cSketch, &cMove);
    QTest::mouseRelease(&m_cSketch, Qt::MiddleButton, Qt::NoModifier, QPoint(240, 200));
    const SGridBox cPanned = m_cSketch.GetGrid().GetView();
    // The content follows the mouse to the right: the view moves left by 40 pixels' worth.
    const float fPixel = cBefore.GetWidth() / 400.0f;
    EXPECT_NEAR(cPanned.fMinX, cBefore.fMinX - 40.0f * fPixel, 0.05f);
    EXPECT_NEAR(cPanned.GetWidth(), cBefore.GetWidth(), 1e-3f);
    EXPECT_TRUE(m_cSketch.GetGroundLine().m_vChildren.empty());

    QWheelEvent cWheel(QPointF(200, 200), m_cSketch.mapToGlobal(QPoint(200, 200)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&m_cSketch, &cWheel);
    EXPECT_GT(m_cSketch.GetGrid().GetView().GetHeight(), cPanned.GetHeight());
}

// A 200 x 100 picture is 40 x 20 units standing at (0, 0) with scale 1; a file that does not load
// is reported and leaves the stored file and placement, with no image drawn.
TEST_F(SketchSurfaceWindowTest, TheReferenceImageKeepsItsProportions)
{
    QTemporaryDir cDir;
    QImage cImage(200, 100, QImage::Format_RGB32);
    cImage.fill(Qt::red);
    const QString strImage = cDir.filePath("Reference.png");
    ASSERT_TRUE(cImage.save(strImage, "PNG"));
    m_cSketch.m_fImageX = 3.0f;
    m_cSketch.m_fImageScale = 2.0f;
    ASSERT_TRUE(m_cSketch.LoadBackgroundImage(strImage.toStdString()));
    EXPECT_TRUE(m_cSketch.HasBackgroundImage());
    EXPECT_EQ(m_cSketch.m_fImageWidth, 40.0f);
    EXPECT_EQ(m_cSketch.m_fImageHeight, 20.0f);
    EXPECT_EQ(m_cSketch.m_fImageX, 0.0f);
    EXPECT_EQ(m_cSketch.m_fImageScale, 1.0f);
    EXPECT_EQ(m_cSketch.m_strImageFile, strImage.toStdString());

    m_cSketch.m_fImageY = 7.0f;
    const std::string strMissing = cDir.filePath("Gone.png").toStdString();
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(m_cSketch.LoadBackgroundImage(strMissing));
    EXPECT_NE(cOutput.Text().find("<error> Failed to load '" + strMissing + "'."), std::string::npos);
    EXPECT_FALSE(m_cSketch.HasBackgroundImage());
    EXPECT_EQ(m_cSketch.m_strImageFile, strImage.toStdString());
    EXPECT_EQ(m_cSketch.m_fImageY, 7.0f);
    (void)m_cSketch.grabFramebuffer();
}
} // namespace sketch_test
