// The geometry of hand-drawn strokes: the plane a stroke is drawn in, where the mouse ray meets it,
// and which mouse moves add a point to the stroke.

#include "eye/ViewState.h"
#include "render/3dDisplaySystem.h"
#include "render/Projection.h"
#include "support/NodeTestKinds.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(StrokeGeometryTest, PlaneFromThreePoints)
{
    struct SCase
    {
        const char* szName;
        float a[3], b[3], c[3];
        float afPlane[4];
        float fLength;
    };
    const SCase aCases[] = {
        {"ground", {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 1, 0}, 6.0f},
        {"raised, turned", {0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {0, 0, -1, 2}, 1.0f},
        {"wall off the origin", {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0, -1}, 1.0f},
        // Points on one line: no plane, the normal stays zero and so does its length.
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0, 0}, 0.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        float afPlane[4] = {9, 9, 9, 9};
        EXPECT_FLOAT_EQ(C3dDisplaySystem::PlaneFromThreePoints(afPlane, c.a, c.b, c.c), c.fLength);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(afPlane[i], c.afPlane[i], 1e-6f) << "component " << i;
    }
}

TEST(StrokeGeometryTest, RayMeetsOnlyAPlaneFacingIt)
{
    // The plane z = 1 with its normal pointing down, toward rays coming from below.
    const float afPlane[4] = {0, 0, -1, 1};
    struct SCase
    {
        const char* szName;
        float afRay[6];
        bool bHit;
        float afPoint[3];
    };
    const SCase aCases[] = {
        {"straight up", {0, 0, 0, 0, 0, 1}, true, {0, 0, 1}},
        {"slanted", {1, 2, -1, 0, 0.6f, 0.8f}, true, {1, 3.5f, 1}},
        {"parallel", {0, 0, 0, 1, 0, 0}, false, {}},
        {"pointing away", {0, 0, 0, 0, 0, -1}, false, {}},
        // Facing the plane but already past it: the hit would lie behind the origin.
        {"behind the origin", {0, 0, 2, 0, 0, 1}, false, {}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        float afPoint[3] = {7, 7, 7};
        ASSERT_EQ(C3dDisplaySystem::IntersectRayPlane(c.afRay, afPlane, afPoint), c.bHit);
        if (c.bHit)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(afPoint[i], c.afPoint[i], 1e-5f);
        else
            EXPECT_EQ(afPoint[0], 7.0f) << "a miss writes nothing";
    }
}

namespace
{
// A display system whose active view looks along +z through identity matrices onto a 100 x 100
// viewport: pixel (50, 50) lies on the z axis and one pixel is 0.02 units.
void LookAlongZ(C3dDisplaySystem& rSystem)
{
    SViewState& s = *rSystem.GetActiveViewState();
    for (int i = 0; i < 16; ++i)
        s.m_adModelview[i] = s.m_adProjection[i] = (i % 5 == 0) ? 1.0 : 0.0;
    s.m_anViewport[0] = s.m_anViewport[1] = 0;
    s.m_anViewport[2] = s.m_anViewport[3] = 100;
    // The plane z = 0 facing the viewer.
    rSystem.m_afStrokePlane[0] = 0.0f;
    rSystem.m_afStrokePlane[1] = 0.0f;
    rSystem.m_afStrokePlane[2] = -1.0f;
    rSystem.m_afStrokePlane[3] = 0.0f;
    rSystem.m_fStrokeMinimumStep = 0.1f;
}
} // namespace

TEST(StrokeGeometryTest, AMovePastTheMinimumStepAddsAPoint)
{
    C3dDisplaySystem cSystem(nullptr);
    LookAlongZ(cSystem);
    struct SCase
    {
        const char* szName;
        float fLastX;
        bool bAdded;
    };
    const SCase aCases[] = {{"exactly the step", 0.1f, false},
                            {"just past it", 0.1001f, true},
                            {"well inside it", 0.05f, false},
                            {"far away", 2.0f, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        cSystem.m_vStrokePoints.assign(1, EyeVec3(c.fLastX, 0.0f, 0.0f));
        cSystem.AddStrokePoint(50, 50);
        ASSERT_EQ(cSystem.m_vStrokePoints.size(), c.bAdded ? 2u : 1u);
        if (c.bAdded)
        {
            const EyeVec3 p = cSystem.m_vStrokePoints.back();
            EXPECT_NEAR(p.x, 0.0f, 1e-6f);
            EXPECT_NEAR(p.y, 0.0f, 1e-6f);
            EXPECT_NEAR(p.z, 0.0f, 1e-6f);
        }
    }

    // A pixel further right is 0.02 units further along x; the mouse offset of an extension shifts
    // where the ray is cast.
    cSystem.m_vStrokePoints.assign(1, EyeVec3(-5.0f, 0.0f, 0.0f));
    cSystem.m_nStrokeMouseOffsetX = -10;
    cSystem.AddStrokePoint(50, 50);
    ASSERT_EQ(cSystem.m_vStrokePoints.size(), 2u);
    EXPECT_NEAR(cSystem.m_vStrokePoints.back().x, 0.2f, 1e-5f);

    // A plane that faces away from the view takes no point.
    cSystem.m_afStrokePlane[2] = 1.0f;
    cSystem.AddStrokePoint(80, 50);
    EXPECT_EQ(cSystem.m_vStrokePoints.size(), 2u);
}

namespace
{
// A node a stroke can begin on: the start is found at a fixed place on it, and the point a child
// would take there is a fixed point; both note what they were asked.
class CStrokeNode : public CTestNode
{
  public:
    CStrokeNode() : CTestNode(DefaultTestKindConfig()) {}
    bool CanBeHandDrawn() override { return true; }
    bool FindSpinePositionNear(const EyeVec3& /*vPoint*/, float& rfFraction, float& rfAngle, int32_t& rnPart,
                               const EyeVec3&, const EyeVec3&, const EyeVec3&) override
    {
        rfFraction = 0.4f;
        rfAngle = 0.25f;
        rnPart = m_nSide;
        return m_bFound;
    }
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition, EyeMatrix3&,
                     EyeMatrix3&, float&, float&, void*, uint32_t, CGenerator*, bool bFlag) override
    {
        m_fPercent = fPercent;
        m_fAngle = fAngle;
        m_nAnchor = nAnchorIndex;
        m_bFlag = bFlag;
        rvPosition = EyeVec3(0.3f, -0.2f, 0.5f);
        return true;
    }
    int32_t m_nSide = 0;
    bool m_bFound = true;
    float m_fPercent = -1.0f, m_fAngle = -1.0f;
    int32_t m_nAnchor = 0;
    bool m_bFlag = false;
};
} // namespace

// A stroke begun on a node: the node becomes the stroke's target at the press, the first point is
// where a child at the found spine position and turn would sit (asked with the side flag), and the
// stroke plane faces the view through it. A press the view cannot unproject begins no stroke but
// keeps the node as the target; a start the node cannot find clears it.
TEST(StrokeGeometryTest, AStrokeOnANodeBeginsWhereAChildWouldSit)
{
    struct SCase
    {
        const char* szName;
        int32_t nSide;
        bool bFound, bUnprojects;
        bool bBegun, bTarget;
    };
    const SCase aCases[] = {{"front side", 0, true, true, true, true},
                            {"far side", 2, true, true, true, true},
                            {"no start on the node", 0, false, true, false, false},
                            {"unprojection fails", 0, true, false, false, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        C3dDisplaySystem cSystem(nullptr);
        LookAlongZ(cSystem);
        CProjection& rProjection = *cSystem.GetProjection(cSystem.m_nActiveView);
        rProjection.m_bLeftDown = true;
        rProjection.m_nMouseX = 50;
        rProjection.m_nMouseY = 50;
        cSystem.m_fPickedDepth = 0.5f;
        if (!c.bUnprojects)
            std::fill(std::begin(cSystem.GetActiveViewState()->m_adProjection),
                      std::end(cSystem.GetActiveViewState()->m_adProjection), 0.0);
        CStrokeNode cNode;
        cNode.m_nSide = c.nSide;
        cNode.m_bFound = c.bFound;
        cSystem.m_vStrokePoints.clear();
        cSystem.BeginFreehandStroke(&cNode);
        EXPECT_EQ(cSystem.m_bStrokeInProgress, c.bBegun);
        EXPECT_EQ(cSystem.m_pStrokeTargetNode, c.bTarget ? &cNode : nullptr);
        EXPECT_TRUE(cSystem.m_bSuppressClickSelection);
        if (!c.bBegun)
        {
            EXPECT_TRUE(cSystem.m_vStrokePoints.empty());
            continue;
        }
        EXPECT_EQ(cSystem.m_nStrokeSide, c.nSide);
        EXPECT_FLOAT_EQ(cNode.m_fPercent, 0.4f);
        EXPECT_FLOAT_EQ(cNode.m_fAngle, 0.25f);
        EXPECT_EQ(cNode.m_nAnchor, -1);
        EXPECT_EQ(cNode.m_bFlag, c.nSide == 2);
        ASSERT_EQ(cSystem.m_vStrokePoints.size(), 1u);
        EXPECT_NEAR((cSystem.m_vStrokePoints[0] - EyeVec3(0.3f, -0.2f, 0.5f)).Length(), 0.0f, 1e-6f);
        // Through the first point, spanned by the view's right and up.
        const float* p = cSystem.m_afStrokePlane;
        EXPECT_NEAR(p[0] * 0.3f - p[1] * 0.2f + p[2] * 0.5f + p[3], 0.0f, 1e-6f);
        const SViewState& s = *cSystem.GetActiveViewState();
        EXPECT_NEAR(p[0] * s.m_afRight[0] + p[1] * s.m_afRight[1] + p[2] * s.m_afRight[2], 0.0f, 1e-6f);
        EXPECT_NEAR(p[0] * s.m_afUp[0] + p[1] * s.m_afUp[1] + p[2] * s.m_afUp[2], 0.0f, 1e-6f);
        EXPECT_NEAR(
            std::fabs(p[0] * s.m_afDirection[0] + p[1] * s.m_afDirection[1] + p[2] * s.m_afDirection[2]),
            1.0f, 1e-5f);
    }
}
