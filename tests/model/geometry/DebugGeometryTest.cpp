// A node's debug overlay: its coloured segments drawn in list order, the OpenGL state left as it was.

#include "model/geometry/DebugGeometry.h"

#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
class CDebugGeometryTest : public CGLTest
{
  protected:
    // Draws the overlay in feedback mode through an orthographic view that maps [-10, 10] onto a
    // 20 x 20 viewport; answers the feedback values (per segment a token, then two vertices of window
    // x, y, z and RGBA).
    std::vector<GLfloat> Feedback(const SDebugGeometry& rOverlay, float fWidth, bool bNoDepthTest)
    {
        std::vector<GLfloat> vBuffer(1024);
        glViewport(0, 0, 20, 20);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D_COLOR, vBuffer.data());
        glRenderMode(GL_FEEDBACK);
        rOverlay.DrawLines(fWidth, bNoDepthTest);
        const GLint nValues = glRenderMode(GL_RENDER);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        vBuffer.resize(static_cast<size_t>(std::max(nValues, 0)));
        return vBuffer;
    }

    // The same view for the overlay's points: per point a token, then window x, y, z and RGBA.
    std::vector<GLfloat> PointFeedback(const SDebugGeometry& rOverlay, bool bNoDepthTest)
    {
        std::vector<GLfloat> vBuffer(1024);
        glViewport(0, 0, 20, 20);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D_COLOR, vBuffer.data());
        glRenderMode(GL_FEEDBACK);
        rOverlay.DrawPoints(bNoDepthTest, 1.0f);
        const GLint nValues = glRenderMode(GL_RENDER);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        vBuffer.resize(static_cast<size_t>(std::max(nValues, 0)));
        return vBuffer;
    }
};

TEST_F(CDebugGeometryTest, SegmentsInListOrderWithTheirColours)
{
    SDebugGeometry sOverlay;
    const float afRed[4] = {1, 0, 0, 1};
    const float afBlue[4] = {0, 0, 1, 0.5f};
    sOverlay.AddLine(EyeVec3(-5, -5, 0), EyeVec3(5, -5, 0), afRed);
    sOverlay.AddLine(EyeVec3(0, 2, 0), EyeVec3(0, 8, 0), afBlue);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    const std::vector<GLfloat> v = Feedback(sOverlay, 3.0f, true);
    ASSERT_EQ(v.size(), 30u);
    struct SExpected
    {
        float afFrom[2];
        float afTo[2];
        const float* pColor;
    };
    const SExpected aExpected[2] = {{{5, 5}, {15, 5}, afRed}, {{10, 12}, {10, 18}, afBlue}};
    for (size_t s = 0; s < 2; ++s)
    {
        const GLfloat* p = v.data() + s * 15;
        EXPECT_TRUE(p[0] == GL_LINE_TOKEN || p[0] == GL_LINE_RESET_TOKEN) << s;
        for (int nEnd = 0; nEnd < 2; ++nEnd)
        {
            const GLfloat* q = p + 1 + nEnd * 7;
            const float* pWant = nEnd == 0 ? aExpected[s].afFrom : aExpected[s].afTo;
            EXPECT_NEAR(q[0], pWant[0], 1e-3f) << s;
            EXPECT_NEAR(q[1], pWant[1], 1e-3f) << s;
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(q[3 + c], aExpected[s].pColor[c], 1e-3f) << s << " " << c;
        }
    }
    // The depth test, the line width and the current colour are as before.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat fWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &fWidth);
    EXPECT_EQ(fWidth, 1.0f);
    GLfloat afColor[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, afColor);
    EXPECT_NEAR(afColor[1], 0.5f, 1e-3f);
    glDisable(GL_DEPTH_TEST);

    // Cleared, the overlay draws nothing.
    sOverlay.ClearLines();
    EXPECT_TRUE(Feedback(sOverlay, 3.0f, true).empty());
}

// The overlay switches the depth test itself: on unless asked to show through, whatever the caller left
// on; the caller's setting is back afterwards. A depth buffer cleared to the near plane hides every
// depth-tested segment, so the drawn pixels tell whether the test ran.
TEST_F(CDebugGeometryTest, DepthTestIsSetForTheDrawAndRestored)
{
    const int nSize = 20;
    GLuint uiColour = 0, uiDepth = 0, uiFramebuffer = 0;
    glGenRenderbuffers(1, &uiColour);
    glBindRenderbuffer(GL_RENDERBUFFER, uiColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, nSize, nSize);
    glGenRenderbuffers(1, &uiDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, uiDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, nSize, nSize);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &uiFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, uiFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, uiColour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, uiDepth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, nSize, nSize);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    SDebugGeometry sOverlay;
    const float afWhite[4] = {1, 1, 1, 1};
    sOverlay.AddLine(EyeVec3(-9, 0.5f, 0), EyeVec3(9, 0.5f, 0), afWhite);
    const struct
    {
        bool m_bDepthBefore;
        bool m_bNoDepthTest;
        bool m_bDrawn;
    } aCases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, true}};
    for (const auto& c : aCases)
    {
        glClearColor(0, 0, 0, 0);
        glClearDepth(0.0);
        glDepthFunc(GL_LESS);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (c.m_bDepthBefore)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        sOverlay.DrawLines(3.0f, c.m_bNoDepthTest);
        glFinish();
        std::vector<uint8_t> vPixels(size_t(nSize) * nSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, nSize, nSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        const bool bDrawn = std::any_of(vPixels.begin(), vPixels.end(), [](uint8_t b) { return b != 0; });
        EXPECT_EQ(bDrawn, c.m_bDrawn) << c.m_bDepthBefore << " " << c.m_bNoDepthTest;
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.m_bDepthBefore)
            << c.m_bDepthBefore << " " << c.m_bNoDepthTest;
    }

    glDisable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &uiFramebuffer);
    glDeleteRenderbuffers(1, &uiColour);
    glDeleteRenderbuffers(1, &uiDepth);
}
} // namespace

// Points in list order, each in its colour and at its size; the point size, the depth test and the
// current colour are as before afterwards, and an empty list draws nothing.
TEST_F(CDebugGeometryTest, PointsInListOrderWithTheirColoursAndSizes)
{
    SDebugGeometry sOverlay;
    const float afRed[4] = {1, 0, 0, 1};
    const float afGreen[4] = {0, 1, 0, 0.5f};
    sOverlay.AddPoint(EyeVec3(-5, 5, 0), 4.0f, afRed, std::string());
    sOverlay.AddPoint(EyeVec3(3, -2, 0), 9.0f, afGreen, std::string());
    ASSERT_EQ(sOverlay.m_vPoints.size(), 2u);
    EXPECT_EQ(sOverlay.m_vPoints[1].m_fSize, 9.0f);
    glPointSize(2.0f);
    glEnable(GL_DEPTH_TEST);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    const std::vector<GLfloat> v = PointFeedback(sOverlay, true);
    ASSERT_EQ(v.size(), 16u);
    const struct
    {
        float afAt[2];
        const float* pColor;
    } aExpected[2] = {{{5, 15}, afRed}, {{13, 8}, afGreen}};
    for (size_t i = 0; i < 2; ++i)
    {
        const GLfloat* p = v.data() + i * 8;
        EXPECT_EQ(p[0], GLfloat(GL_POINT_TOKEN)) << i;
        EXPECT_NEAR(p[1], aExpected[i].afAt[0], 1e-3f) << i;
        EXPECT_NEAR(p[2], aExpected[i].afAt[1], 1e-3f) << i;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(p[4 + c], aExpected[i].pColor[c], 1e-3f) << i << " " << c;
    }
    GLfloat fSize = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &fSize);
    EXPECT_EQ(fSize, 2.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat afColor[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, afColor);
    EXPECT_NEAR(afColor[2], 0.75f, 1e-3f);
    glDisable(GL_DEPTH_TEST);
    glPointSize(1.0f);

    sOverlay.ClearPoints();
    EXPECT_TRUE(PointFeedback(sOverlay, false).empty());
}
