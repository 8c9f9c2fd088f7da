// The geometry of hand-drawn strokes: the plane a stroke is drawn in, where the mouse ray meets it,
// and which mouse moves add a point to the stroke.

#include "eye/ViewState.h"
#include "render/3dDisplaySystem.h"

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
