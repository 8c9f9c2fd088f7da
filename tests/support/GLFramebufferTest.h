#pragma once
// Fixture for tests that draw into an offscreen square framebuffer of N x N RGBA pixels and read its
// pixels back: bound in SetUp with a viewport over it and identity matrices, released in TearDown.

#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <array>

template <int N>
class TGLFramebufferTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        glGenFramebuffers(1, &m_uiFramebuffer);
        glGenRenderbuffers(1, &m_uiColor);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uiColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, N, N);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uiColor);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, N, N);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &m_uiColor);
        glDeleteFramebuffers(1, &m_uiFramebuffer);
    }

    // Red, green and blue of the pixel in column x, row y (row 0 at the bottom).
    static std::array<int, 3> FramebufferPixel(int x, int y)
    {
        unsigned char auc[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, auc);
        return {auc[0], auc[1], auc[2]};
    }

    GLuint m_uiFramebuffer = 0;
    GLuint m_uiColor = 0;
};
