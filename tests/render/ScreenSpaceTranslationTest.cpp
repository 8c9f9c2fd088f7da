#include "support/ShaderTestSupport.h"

#include "eye/EyeDisplayObject.h"
#include "platform/OpenGL.h"
#include "render/ScreenSpaceTranslation.h"
#include "eye/ViewState.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class CMovable : public EyeDisplayObject
{
  public:
    CMovable() { CreateTransformProperties(true, true, true); }
    EyeGuid GetClassGuid() const override { return EyeGuid{0x5ce9e0d1, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}}; }
    std::string GetClassName() const override { return "Movable"; }
};

// A view record looking down -Y from (0, -10, 0) with +Z up, 100 x 100 pixels.
SViewState MakeView(bool bOrthographic)
{
    SViewState s;
    // Model-view: world to eye, eye looks along -Z: x -> x, z -> y, -y -> z, then 10 back.
    const double adModelview[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -10, 1};
    std::memcpy(s.m_adModelview, adModelview, sizeof(adModelview));
    double adProjection[16] = {};
    if (bOrthographic)
    {
        // glOrtho(-5, 5, -5, 5, 0.1, 100).
        adProjection[0] = 0.2;
        adProjection[5] = 0.2;
        adProjection[10] = -2.0 / 99.9;
        adProjection[14] = -100.1 / 99.9;
        adProjection[15] = 1.0;
    }
    else
    {
        // gluPerspective(90, 1, 0.1, 100).
        adProjection[0] = 1.0;
        adProjection[5] = 1.0;
        adProjection[10] = -100.1 / 99.9;
        adProjection[11] = -1.0;
        adProjection[14] = -20.0 / 99.9;
    }
    std::memcpy(s.m_adProjection, adProjection, sizeof(adProjection));
    const int anViewport[4] = {0, 0, 100, 100};
    std::memcpy(s.m_anViewport, anViewport, sizeof(anViewport));
    const float afRight[3] = {1, 0, 0}, afUp[3] = {0, 0, 1};
    std::memcpy(s.m_afRight, afRight, sizeof(afRight));
    std::memcpy(s.m_afUp, afUp, sizeof(afUp));
    return s;
}
} // namespace

TEST(ScreenSpaceTranslationTest, ObjectsFollowTheCursorInTheViewPlane)
{
    CScopedShaderApp cApp;
    for (bool bOrthographic : {false, true})
    {
        SViewState sView = MakeView(bOrthographic);
        CMovable a, b;
        a.SetTranslation(EyeVec3(0, 0, 0));
        b.SetTranslation(EyeVec3(1, 2, 3));
        // Grab the centre pixel at the depth of the plane y = 0.
        double w[3] = {};
        gluProject(0, 0, 0, sView.m_adModelview, sView.m_adProjection, sView.m_anViewport, &w[0], &w[1],
                   &w[2]);
        CScreenSpaceTranslation cMover;
        cMover.Begin(&sView, 50, 50, float(w[2]), {&a, &b});
        ASSERT_TRUE(cMover.m_bActive);
        EXPECT_NEAR(cMover.m_afPlane[1], -1.0f, 1e-6f) << "the plane faces the viewer";
        // Ten pixels right and up.
        cMover.Drag(&sView, 60, 60);
        const EyeVec3 vA = a.GetTranslation(), vB = b.GetTranslation();
        EXPECT_GT(vA.x, 0.0f);
        EXPECT_GT(vA.z, 0.0f);
        EXPECT_NEAR(vA.y, 0.0f, 1e-3f) << "moves stay in the view plane";
        EXPECT_NEAR(vB.x - vA.x, 1.0f, 1e-5f) << "the objects keep their offsets";
        EXPECT_NEAR(vB.y - vA.y, 2.0f, 1e-5f);
        EXPECT_NEAR(vB.z - vA.z, 3.0f, 1e-5f);
        if (bOrthographic)
        {
            EXPECT_NEAR(vA.x, 1.0f, 1e-3f) << "ten pixels of a ten-unit, 100-pixel view";
        }
        // Back to the grab pixel: back to the start.
        cMover.Drag(&sView, 50, 50);
        EXPECT_NEAR(a.GetTranslation().Length(), 0.0f, 1e-4f);
        cMover.Clear();
        EXPECT_FALSE(cMover.m_bActive);
        cMover.Drag(&sView, 70, 70);
        EXPECT_NEAR(a.GetTranslation().Length(), 0.0f, 1e-4f) << "nothing moves after the drag";
    }

    // A record that cannot unproject leaves the mover inactive.
    SViewState sBroken;
    CMovable c;
    CScreenSpaceTranslation cMover;
    cMover.Begin(&sBroken, 1, 1, 0.5f, {&c});
    EXPECT_FALSE(cMover.m_bActive);
    EXPECT_TRUE(cMover.m_vEntries.empty());
}
