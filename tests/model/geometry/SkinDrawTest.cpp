#include "model/geometry/Skin.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/TestEnvironment.h"
#include "tests/model/geometry/SkinTestHelpers.h"

#include <gtest/gtest.h>

using namespace SkinTest;

namespace
{
constexpr int kSize = 16;

// Renders into a small framebuffer with identity matrices, so that positions are clip coordinates.
class CSkinDrawTest : public TGLFramebufferTest<kSize>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<kSize>::SetUp();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }

    void TearDown() override
    {
        glDisable(GL_CULL_FACE);
        TGLFramebufferTest<kSize>::TearDown();
    }
};

// A square covering the whole view, wound counter-clockwise as seen by the viewer.
void MakeFullScreenSquare(CSkin& cSkin)
{
    FillSkin(cSkin, {MakeVertex(-1, -1, 0), MakeVertex(1, -1, 0), MakeVertex(1, 1, 0), MakeVertex(-1, 1, 0)},
             {0, 1, 2, 0, 2, 3});
}
} // namespace

TEST_F(CSkinDrawTest, ImmediateDrawingCullsBackFaces)
{
    CSkin cSkin;
    MakeFullScreenSquare(cSkin);
    cSkin.DrawImmediate(false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(FramebufferPixel(3, 3), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(FramebufferPixel(12, 12), (std::array<int, 3>{255, 255, 255}));

    // Reversed, the same square faces away and is culled.
    glClear(GL_COLOR_BUFFER_BIT);
    cSkin.FlipWinding();
    cSkin.DrawImmediate(true);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(FramebufferPixel(3, 3), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(FramebufferPixel(12, 12), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(CSkinDrawTest, DebugLinesShowTheVertexFrame)
{
    // One vertex at the centre of pixel (8, 8), used by a degenerate triangle; frame lines of
    // length 0.5 (half the view) with the headless application's unit glyph scale.
    const float fCentre = 1.0f / kSize;
    SSkinVertex v = MakeVertex(fCentre, fCentre, 0);
    v.m_vNormal = EyeVec3(1, 0, 0);
    v.m_vTangent = EyeVec3(0, 1, 0);
    v.m_vBinormal = EyeVec3(-1, 0, 0);
    CSkin cSkin;
    FillSkin(cSkin, {v}, {0, 0, 0});
    cSkin.DrawDebugLines(false, nullptr, false, 0.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(FramebufferPixel(11, 8), (std::array<int, 3>{0, 0, 255})); // normal, blue
    EXPECT_EQ(FramebufferPixel(8, 11), (std::array<int, 3>{255, 0, 0})); // tangent, red
    EXPECT_EQ(FramebufferPixel(5, 8), (std::array<int, 3>{0, 255, 0}));  // binormal, green
    EXPECT_EQ(FramebufferPixel(8, 5), (std::array<int, 3>{0, 0, 0}));

    // An anchor offset moves the frame; a transform moves the base point only.
    glClear(GL_COLOR_BUFFER_BIT);
    cSkin.SetAnchor(EyeVec3(0, -0.5f, 0), true);
    cSkin.DrawDebugLines(false, nullptr, false, 0.5f);
    EXPECT_EQ(FramebufferPixel(11, 4), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(FramebufferPixel(11, 8), (std::array<int, 3>{0, 0, 0}));

    glClear(GL_COLOR_BUFFER_BIT);
    cSkin.SetAnchor(EyeVec3(0, 0, 0), false);
    float afRows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1};
    const EyeMatrix4 mUp(afRows);
    cSkin.DrawDebugLines(false, &mUp, false, 0.5f);
    EXPECT_EQ(FramebufferPixel(11, 12), (std::array<int, 3>{0, 0, 255}));

    // A vertex keeping its own anchor is drawn there, transform or not.
    glClear(GL_COLOR_BUFFER_BIT);
    cSkin.m_bKeepVertexAnchors = true;
    cSkin.m_pVertices[0].m_vAnchor = EyeVec3(-0.5f, 0, 0);
    cSkin.DrawDebugLines(false, &mUp, false, 0.5f);
    EXPECT_EQ(FramebufferPixel(7, 8), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(FramebufferPixel(11, 12), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(CSkinDrawTest, DebugPointsFeedEveryAttribute)
{
    CSkin cSkin;
    FillSkin(cSkin, {MakeVertex(1.0f / kSize, 1.0f / kSize, 0)}, {0, 0, 0});
    cSkin.m_pVertices[0].m_uiColor = 0xFF00FF00u;
    glPointSize(1.0f);
    cSkin.DrawDebugPoints();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Without a shader the fixed pipeline draws the point in the current colour.
    EXPECT_EQ(FramebufferPixel(8, 8), (std::array<int, 3>{255, 255, 255}));
}
