#include "support/ShaderTestSupport.h"

#include "eye/EyeDisplayObject.h"
#include "eye/EyeGrid.h"
#include "eye/EyeMouseState.h"
#include "eye/ViewState.h"
#include "model/geometry/DebugGeometry.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/Projection.h"
#include "support/TestEnvironment.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class CBoxObject : public EyeDisplayObject
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid{0x5ce9e0c1, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}}; }
    std::string GetClassName() const override { return "BoxObject"; }
};

// Records its name in a shared log each time the display system runs its after-draw step.
class CAfterDrawObject : public CBoxObject
{
  public:
    CAfterDrawObject(std::string strName, std::vector<std::string>& rLog)
        : m_strName(std::move(strName)), m_rLog(rLog)
    {
    }
    void AfterDraw() override { m_rLog.push_back(m_strName); }
    std::string m_strName;
    std::vector<std::string>& m_rLog;
};

// An RGBA colour target with depth and stencil, bound while it lives.
struct SOffscreenTarget
{
    SOffscreenTarget(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight)
    {
        glGenTextures(1, &m_uiTexture);
        glBindTexture(GL_TEXTURE_2D, m_uiTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nWidth, nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &m_uiDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uiDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, nWidth, nHeight);
        glGenFramebuffers(1, &m_uiFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uiTexture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uiDepth);
    }
    ~SOffscreenTarget()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_uiFramebuffer);
        glDeleteRenderbuffers(1, &m_uiDepth);
        glDeleteTextures(1, &m_uiTexture);
    }
    // RGBA bytes, bottom row first.
    std::vector<uint8_t> Read() const
    {
        std::vector<uint8_t> vPixels(size_t(m_nWidth) * m_nHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_nWidth, m_nHeight, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        return vPixels;
    }
    int m_nWidth, m_nHeight;
    GLuint m_uiTexture = 0, m_uiDepth = 0, m_uiFramebuffer = 0;
};

EyeMouseState MouseAt(int x, int y)
{
    EyeMouseState cMouse;
    cMouse.SetPosition(EyeVec2(float(x), float(y)));
    return cMouse;
}
} // namespace

TEST(C3dDisplaySystemTest, ViewsAndLayouts)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    EXPECT_EQ(cSystem.GetProjection(0)->GetKind(), 1);
    EXPECT_EQ(cSystem.GetProjection(1)->GetKind(), 2);
    EXPECT_EQ(cSystem.GetProjection(2)->GetKind(), 0);
    EXPECT_EQ(cSystem.GetProjection(3)->GetKind(), 3);
    EXPECT_EQ(cSystem.m_nActiveView, 2);
    cSystem.m_nWidth = 800;
    cSystem.m_nHeight = 600;

    // The four-view rectangles of an 800 x 600 window with border 2.
    cSystem.SetLayout(LO_FOUR);
    const SViewRect aExpected[4] = {
        {0, 303, 397, 297}, {0, 0, 397, 297}, {403, 303, 397, 297}, {403, 0, 397, 297}};
    const int aPlaces[4] = {1, 2, 0, 3};
    for (int v = 0; v < 4; ++v)
    {
        SViewRect r;
        int nPlace = -1, nViews = 0;
        ASSERT_TRUE(cSystem.GetViewRect(v, r, nPlace, nViews));
        EXPECT_EQ(r, aExpected[v]) << v;
        EXPECT_EQ(nPlace, aPlaces[v]);
        EXPECT_EQ(nViews, 4);
    }
    // The splitter point belongs to view 2; one pixel left of it to view 0.
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(400, 300)), 2);
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(399, 300)), 0);
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(399, 299)), 1);
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(400, 299)), 3);
    // Window positions in the active view's own coordinates.
    int32_t x = 0, y = 0;
    cSystem.ConvertMouseToProjectionCoordinates(MouseAt(500, 400), x, y);
    EXPECT_EQ(x, 500 - 403);
    EXPECT_EQ(y, 400 - 303);
    EXPECT_FLOAT_EQ(cSystem.GetSplitterY(), 300.0f);

    // Setting the layout it already has: view 2 active and the previous layout single.
    cSystem.m_nActiveView = 1;
    cSystem.SetLayout(LO_FOUR);
    EXPECT_EQ(cSystem.m_nActiveView, 2);
    EXPECT_EQ(cSystem.m_nPreviousLayout, LO_ONE);
    cSystem.m_nActiveView = 3;
    cSystem.SetLayout(LO_ONE);
    EXPECT_EQ(cSystem.m_nSingleView, 3);
    cSystem.SetLayout(LO_ONE);
    EXPECT_EQ(cSystem.m_nPreviousLayout, LO_FOUR);
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(5, 5)), 3);

    // Two views over and under, side by side.
    cSystem.SetLayout(LO_TWO_HORIZONTAL);
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(10, 299)), 3);
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(10, 300)), 2);
    SViewRect r;
    int nPlace = 0, nViews = 0;
    EXPECT_FALSE(cSystem.GetViewRect(0, r, nPlace, nViews));
    cSystem.SetLayout(LO_TWO_VERTICAL);
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(399, 10)), 0);
    ASSERT_TRUE(cSystem.GetViewRect(2, r, nPlace, nViews));
    EXPECT_EQ(r, (SViewRect{403, 0, 397, 600}));

    // An unknown layout reports and answers view 2.
    cSystem.m_nLayout = 7;
    CCapturedOutput cOutput(false);
    EXPECT_EQ(cSystem.DetermineProjection(MouseAt(1, 1)), 2);
    EXPECT_EQ(cOutput.Text(), "<error>Default reached in DetermineProjection( )\n");
}

TEST(C3dDisplaySystemTest, SceneBoundsClipPlanesAndObjects)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    // No objects: the default box.
    EXPECT_EQ(cSystem.ComputeSceneBounds(), EyeBounds(EyeVec3(-20, -20, -5), EyeVec3(20, 20, 50)));
    EXPECT_EQ(cSystem.GetProjection(1)->GetExtents(),
              EyeBounds(EyeVec3(-100, -100, -115), EyeVec3(100, 100, 160)));
    // A flat object gets 0.1 on both sides of its flat axis; its diagonal sets the automatic planes.
    CBoxObject cObject;
    cObject.SetBoundingBox(EyeBounds(EyeVec3(0, 0, 0), EyeVec3(6, 8, 0)));
    cSystem.AddObject(&cObject);
    cSystem.AddObject(&cObject);
    std::vector<EyeDisplayObject*> vObjects;
    cSystem.GetObjects(vObjects);
    EXPECT_EQ(vObjects.size(), 1u);
    EXPECT_EQ(cSystem.ComputeSceneBounds(), EyeBounds(EyeVec3(0, 0, -0.1f), EyeVec3(6, 8, 0.1f)));
    cSystem.ZoomAll();
    const float fDiagonal = EyeVec3(6, 8, 0.2f).Length();
    EXPECT_FLOAT_EQ(cSystem.m_fAutomaticNear, 0.001f * fDiagonal);
    EXPECT_FLOAT_EQ(cSystem.m_fAutomaticFar, 12.0f * fDiagonal);
    cSystem.m_fNearScale = 2.0f;
    cSystem.ApplyClipPlanes();
    EXPECT_FLOAT_EQ(cSystem.GetViewState(0)->m_fNearPlane, 0.002f * fDiagonal);
    cSystem.m_bAutomaticPlanes = false;
    cSystem.ApplyClipPlanes();
    EXPECT_FALSE(cSystem.GetViewState(3)->m_bAutomaticPlanes);
    EXPECT_EQ(cSystem.GetViewState(3)->m_fFarPlane, 100.0f);
    cSystem.ForgetObject(&cObject);
    vObjects.clear();
    cSystem.GetObjects(vObjects);
    EXPECT_TRUE(vObjects.empty());
}

TEST_F(CGLTest, DisplaySystemFrameFillsTheBackgroundAndBorders)
{
    CScopedShaderApp cApp;
    constexpr int W = 64, H = 48;
    GLuint uiTexture = 0, uiDepth = 0, uiFramebuffer = 0;
    glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &uiDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, uiDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
    glGenFramebuffers(1, &uiFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, uiFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, uiDepth);

    C3dDisplaySystem cSystem(nullptr);
    cSystem.Resize(W, H);
    cSystem.m_nLabelMode = 2;
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cSystem.SetLayout(LO_FOUR);
    cSystem.DrawFrame();
    std::vector<uint8_t> vPixels(size_t(W) * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
    auto Pixel = [&](int x, int y) { return &vPixels[(size_t(y) * W + x) * 4]; };
    // Background in the views, the border colour in the band, white above the splitter's left part.
    EXPECT_EQ(Pixel(5, 5)[0], 51);
    EXPECT_EQ(Pixel(5, 5)[2], 102);
    EXPECT_EQ(Pixel(32, 10)[0], 128) << "vertical border band";
    EXPECT_EQ(Pixel(5, 24)[1], 128) << "horizontal border band";
    // The edge lines lie on pixel boundaries: the rasteriser puts them in the row on either side.
    EXPECT_TRUE(Pixel(5, 26)[0] == 255 || Pixel(5, 25)[0] == 255) << "white edge of the upper left view";
    EXPECT_TRUE(Pixel(50, 22)[0] == 0 || Pixel(50, 21)[0] == 0) << "black edge of the lower right view";
    // Every view's record was filled by its projection.
    for (int v = 0; v < 4; ++v)
        EXPECT_GT(cSystem.GetViewState(v)->m_anViewport[2], 0) << v;
    EXPECT_EQ(cSystem.GetViewState(0)->m_nViewsInLayout, 4);
    EXPECT_EQ(cSystem.GetViewState(3)->m_nPlaceInLayout, 3);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &uiFramebuffer);
    glDeleteRenderbuffers(1, &uiDepth);
    glDeleteTextures(1, &uiTexture);
    cSystem.ReleaseGraphics();
}

TEST(C3dDisplaySystemTest, GridAndIconSettingsReachTheirViews)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    // Scale snap units with apply-to-all reach all four grids with the active grid's enabled flag.
    cSystem.GetGrid(2)->SetScaleSnap(true, 0.1f);
    cSystem.SetScaleSnapUnits(0.5f);
    for (int v = 0; v < 4; ++v)
    {
        bool bOn = false;
        float fUnits = 0.0f;
        cSystem.GetGrid(v)->GetScaleSnap(bOn, fUnits);
        EXPECT_TRUE(bOn) << v;
        EXPECT_EQ(fUnits, 0.5f) << v;
    }
    // Without apply-to-all only the active grid changes, keeping its own units.
    cSystem.SetApplyToAllGrids(false);
    cSystem.SetTranslationSnap(true);
    cSystem.SetRotationSnapUnits(15.0f);
    for (int v = 0; v < 4; ++v)
    {
        bool bOn = false;
        float fValue = 0.0f;
        cSystem.GetGrid(v)->GetTransSnap(bOn, fValue);
        EXPECT_EQ(bOn, v == 2) << v;
        EXPECT_EQ(fValue, 1.0f) << v;
        cSystem.GetGrid(v)->GetRotSnap(bOn, fValue);
        EXPECT_EQ(fValue, v == 2 ? 15.0f : 5.0f) << v;
    }
    // Icon settings: world size from the automatic far plane.
    cSystem.m_fAutomaticFar = 200.0f;
    cSystem.SetIconMode(1);
    cSystem.SetIconScale(3.0f);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(cSystem.GetViewState(v)->m_n3dIconsMode, 1);
        EXPECT_FLOAT_EQ(cSystem.GetViewState(v)->m_f3dIconWorldSize, 6.0f);
    }
}

// The process-wide debug line set draws after each view's scene, over the geometry (no depth test),
// until it is cleared.
TEST_F(CGLTest, DebugLineSetDrawsOverTheSceneUntilCleared)
{
    CScopedShaderApp cApp;
    constexpr int W = 64, H = 64;
    SOffscreenTarget cTarget(W, H);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    CBoxObject cBox; // the default draw: a green cube from -1 to 1 around the origin
    cBox.SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
    C3dDisplaySystem cSystem(nullptr);
    cSystem.Resize(W, H);
    cSystem.m_nLabelMode = 2;
    cSystem.m_bShowHeightIndicator = false;
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cSystem.AddObject(&cBox);
    cSystem.ZoomAll();

    // Red pixels in the square of half-size r around the view's centre, where the cube is.
    auto RedNearCentre = [&](const std::vector<uint8_t>& v, int r)
    {
        int nRed = 0;
        for (int y = H / 2 - r; y <= H / 2 + r; ++y)
            for (int x = W / 2 - r; x <= W / 2 + r; ++x)
            {
                const uint8_t* p = &v[(size_t(y) * W + x) * 4];
                nRed += p[0] > 200 && p[1] < 60 && p[2] < 60 ? 1 : 0;
            }
        return nRed;
    };
    auto GreenAtCentre = [&](const std::vector<uint8_t>& v)
    {
        const uint8_t* p = &v[(size_t(H / 2 + 6) * W + W / 2 + 9) * 4];
        return p[1] > 100 && p[0] < 100;
    };

    g_sDebugGeometry.ClearLines();
    cSystem.DrawFrame(); // the first frame takes in the new object's bounds
    cSystem.DrawFrame();
    const std::vector<uint8_t> vPlain = cTarget.Read();
    ASSERT_TRUE(GreenAtCentre(vPlain)) << "the cube fills the middle of the view";
    ASSERT_EQ(RedNearCentre(vPlain, 8), 0);

    // Three red axes through the cube's centre: hidden inside the cube with the depth test on, seen
    // through it with the depth test off.
    const float afRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    g_sDebugGeometry.AddLine(EyeVec3(-50, 0, 0), EyeVec3(50, 0, 0), afRed);
    g_sDebugGeometry.AddLine(EyeVec3(0, -50, 0), EyeVec3(0, 50, 0), afRed);
    g_sDebugGeometry.AddLine(EyeVec3(0, 0, -50), EyeVec3(0, 0, 50), afRed);
    cSystem.DrawFrame();
    const std::vector<uint8_t> vLines = cTarget.Read();
    EXPECT_GT(RedNearCentre(vLines, 1), 0) << "the lines cross at the cube's hidden centre";
    EXPECT_GT(RedNearCentre(vLines, 8), 8);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Two frames, two pictures alike; cleared lines leave the first picture.
    cSystem.DrawFrame();
    EXPECT_EQ(cTarget.Read(), vLines);
    g_sDebugGeometry.ClearLines();
    cSystem.DrawFrame();
    EXPECT_EQ(cTarget.Read(), vPlain);
    cSystem.RemoveObject(&cBox);
    cSystem.ReleaseGraphics();
}

// Every drawn object runs its after-draw step once per object pass, after its children and whether it
// is hidden or not; the shadow pass runs none.
TEST_F(CGLTest, AfterDrawFollowsEachObjectAndItsChildren)
{
    CScopedShaderApp cApp;
    SOffscreenTarget cTarget(32, 32);
    std::vector<std::string> vLog;
    CAfterDrawObject cParent("parent", vLog);
    CAfterDrawObject cChild("child", vLog);
    CAfterDrawObject cHidden("hidden", vLog);
    cParent.AddChild(&cChild, true);
    cHidden.SetHidden(true);
    C3dDisplaySystem cSystem(nullptr);
    cSystem.Resize(32, 32);
    cSystem.m_nLabelMode = 2;
    cSystem.AddObject(&cParent);
    cSystem.AddObject(&cHidden);

    cSystem.DrawFrame();
    const std::vector<std::string> vOnePass = {"child", "parent", "hidden"};
    std::vector<std::string> vExpected = vOnePass;
    vExpected.insert(vExpected.end(), vOnePass.begin(), vOnePass.end());
    EXPECT_EQ(vLog, vExpected) << "two object passes of the one view";

    vLog.clear();
    cSystem.SetLayout(LO_FOUR);
    cSystem.DrawFrame();
    EXPECT_EQ(vLog.size(), 4u * 2u * 3u) << "four views, two passes, three objects";

    vLog.clear();
    cSystem.DrawShadowCasters(32, nullptr);
    EXPECT_TRUE(vLog.empty());

    vLog.clear();
    cSystem.DrawObjectsForView(cSystem.GetActiveViewState());
    EXPECT_EQ(vLog, vExpected) << "a scene camera's view runs them as well";
    cSystem.RemoveObject(&cHidden);
    cSystem.RemoveObject(&cParent);
    cParent.RemoveChild(&cChild, true);
    cSystem.ReleaseGraphics();
}
