#pragma once
// Fixture for tests that draw into an offscreen square framebuffer of N x N RGBA pixels (with a depth
// buffer when bDepth) and read its pixels back: bound in SetUp with a viewport over it and identity
// matrices, released in TearDown.

#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <array>

template <int N, bool bDepth = false>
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
        if (bDepth)
        {
            glGenRenderbuffers(1, &m_uiDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, m_uiDepth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, N, N);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uiDepth);
        }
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
        if (m_uiDepth != 0)
            glDeleteRenderbuffers(1, &m_uiDepth);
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
    GLuint m_uiDepth = 0;
};
