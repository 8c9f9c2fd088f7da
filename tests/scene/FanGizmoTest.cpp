// The fan gizmo: the wind object's fan drawn from its data files into a small square near the top-right
// corner of the view, its blades turned by the blade angle, with every GL state it touches restored.

#include "eye/ViewState.h"
#include "platform/OpenGL.h"
#include "scene/Fan.h"
#include "support/GLFramebufferTest.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int kGizmoView = 200;

class FanGizmoTest : public TGLFramebufferTest<kGizmoView, true>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest::SetUp();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        m_sView.m_anViewport[2] = kGizmoView;
        m_sView.m_anViewport[3] = kGizmoView;
        m_sView.m_fNearPlane = 0.1f;
        m_sView.m_fFarPlane = 100.0f;
    }

    // The frame after clearing to black and drawing the gizmo, as RGBA rows from the bottom.
    std::vector<unsigned char> DrawGizmo(CFan& rFan)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rFan.DrawFanGizmo(&m_sView);
        std::vector<unsigned char> vPixels(4 * kGizmoView * kGizmoView);
        glReadPixels(0, 0, kGizmoView, kGizmoView, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        return vPixels;
    }
    static bool IsLit(const std::vector<unsigned char>& v, int x, int y)
    {
        const unsigned char* p = &v[4 * (y * kGizmoView + x)];
        return p[0] + p[1] + p[2] > 0;
    }

    SViewState m_sView;
};
} // namespace

TEST_F(FanGizmoTest, TheFanFillsOnlyItsSquareNearTheTopRightCorner)
{
    CTreeModel cModel;
    CFan* pFan = cModel.m_pFan;
    ASSERT_NE(pFan, nullptr);
    {
        CCapturedOutput cOutput(false);
        pFan->InitResources();
        EXPECT_EQ(cOutput.Text().find("Failed to load model"), std::string::npos) << cOutput.Text();
    }
    // The fan's texture is in the data folder too.
    EXPECT_TRUE(pFan->GetFanTexture().IsLoaded());
    EXPECT_GT(pFan->GetFanTexture().GetWidth(), 0);
    const std::vector<unsigned char> vPixels = DrawGizmo(*pFan);
    // a = 65 pixels: columns 135..199, rows 70..134 (from the bottom).
    EXPECT_FLOAT_EQ(pFan->GetGizmoBottom(), 70.0f);
    int nInside = 0, nOutside = 0;
    for (int y = 0; y < kGizmoView; ++y)
        for (int x = 0; x < kGizmoView; ++x)
        {
            const bool bSquare = x >= 135 && y >= 70 && y < 135;
            if (IsLit(vPixels, x, y))
                ++(bSquare ? nInside : nOutside);
        }
    EXPECT_GT(nInside, 300);
    EXPECT_EQ(nOutside, 0);

    // Everything the gizmo changed is as it was.
    GLint anViewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    EXPECT_EQ(anViewport[2], kGizmoView);
    EXPECT_EQ(anViewport[1], 0);
    float afModelview[16] = {}, afProjection[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, afModelview);
    glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(afModelview[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(afProjection[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    float afDepthRange[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, afDepthRange);
    EXPECT_EQ(afDepthRange[0], 0.0f);
    EXPECT_EQ(afDepthRange[1], 1.0f);
}

TEST_F(FanGizmoTest, BladesTurnInThePictureAndTheFanTurnsWithItsRotation)
{
    CTreeModel cModel;
    CFan* pFan = cModel.m_pFan;
    ASSERT_NE(pFan, nullptr);
    pFan->InitResources();
    const std::vector<unsigned char> vStill = DrawGizmo(*pFan);
    EXPECT_EQ(DrawGizmo(*pFan), vStill);
    // A blade angle of -45 degrees: wind on at strength 0.05 for one second.
    pFan->FindProperty("Settings:Enabled")->SetBool(true);
    pFan->Update();
    cModel.m_sWindState.m_fEffectiveStrength = 0.05f;
    pFan->TurnBlades(1.0f);
    ASSERT_FLOAT_EQ(pFan->GetBladeAngle(), -45.0f);
    const std::vector<unsigned char> vTurned = DrawGizmo(*pFan);
    EXPECT_NE(vTurned, vStill);
    // Turning the fan turns the gizmo.
    pFan->SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 90.0f);
    EXPECT_NE(DrawGizmo(*pFan), vTurned);
}
