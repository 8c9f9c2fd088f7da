/*
 * Checks the OpenGL context the CGLTest fixture provides, first by querying its version and
 * profile, then by drawing into an offscreen texture and reading the pixels back. Both context
 * tests end by expecting no GL error; since GL keeps an error flag until it is read, a failure in
 * an earlier call of the test shows up there. The renderer name test needs no fixture and only
 * passes strings to IsSoftwareRendererName.
 */
#include "support/TestEnvironment.h"
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"
#include <cstring>

using GLContextTest = CGLTest;

TEST_F(GLContextTest, ContextIsCompatibilityProfileOfAtLeast33)
{
    // A failed glGetIntegerv leaves its target unwritten, so the zeros make an unsupported query
    // fail the checks below.
    GLint nMajor = 0, nMinor = 0, nProfile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &nMajor);
    glGetIntegerv(GL_MINOR_VERSION, &nMinor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &nProfile);
    // Version 3.3 gives 33 and passes, 3.2 gives 32 and fails.
    EXPECT_GE(nMajor * 10 + nMinor, 33) << glGetString(GL_VERSION);
    EXPECT_TRUE(nProfile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << glGetString(GL_VERSION);
    EXPECT_FALSE(nProfile & GL_CONTEXT_CORE_PROFILE_BIT);

    // Immediate mode works only in a compatibility profile.
    glBegin(GL_POINTS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLContextTest, FramebufferObjectRendersAndReadsBack)
{
    ASSERT_NE(glGenFramebuffers, nullptr);
    const int nSize = 8;
    GLuint uiTexture = 0, uiFramebuffer = 0;
    glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nSize, nSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &uiFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, uiFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiTexture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    // Binding a framebuffer does not change the viewport, so it has to be set to the texture's
    // size.
    glViewport(0, 0, nSize, nSize);
    // Dividing by 255 lets each 8-bit channel read back as exactly the number written here.
    glClearColor(64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A quad over the left half in immediate mode, so drawing is proven as well as clearing.
    glMatrixMode(GL_PROJECTION);
    // With both matrices at identity the vertices are already clip coordinates: x from -1 to 0
    // covers pixel columns 0 to 3 of 8.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4ub(255, 0, 0, 255);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();

    unsigned char aPixels[nSize * nSize * 4];
    std::memset(aPixels, 0, sizeof(aPixels));
    glReadPixels(0, 0, nSize, nSize, GL_RGBA, GL_UNSIGNED_BYTE, aPixels);
    // Row 3, column 1 starts at byte 100 and column 6 at byte 120, both clear of the quad's edge
    // at column 4. Rows of 32 bytes need no padding under the default pack alignment of 4.
    const unsigned char* pLeft = aPixels + (3 * nSize + 1) * 4;
    const unsigned char* pRight = aPixels + (3 * nSize + 6) * 4;
    EXPECT_EQ(pRight[0], 64);
    EXPECT_EQ(pRight[1], 128);
    EXPECT_EQ(pRight[2], 192);
    EXPECT_EQ(pRight[3], 255);
    EXPECT_EQ(pLeft[0], 255);
    EXPECT_EQ(pLeft[1], 0);
    EXPECT_EQ(pLeft[2], 0);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &uiFramebuffer);
    glDeleteTextures(1, &uiTexture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The software rasterizers are told by the renderer's name, whatever its case and what follows it;
// hardware drivers' names, Mesa's own name and no name at all are not one.
TEST(SoftwareRendererTest, TheRenderersNameTellsASoftwareRasterizer)
{
    struct SCase
    {
        const char* m_szRenderer;
        bool m_bSoftware;
    };
    // The AMD name mentions LLVM though it is hardware, so that word alone must not decide; "Mesa
    // swrast" shows the telling word need not come first.
    const SCase aCases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                            {"softpipe", true},
                            {"Mesa swrast", true},
                            {"LLVMPIPE", true},
                            {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                            {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
                            {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
                            {"Mesa", false},
                            {"", false},
                            {nullptr, false}};
    for (const SCase& c : aCases)
        EXPECT_EQ(IsSoftwareRendererName(c.m_szRenderer), c.m_bSoftware)
            << (c.m_szRenderer != nullptr ? c.m_szRenderer : "(none)");
}
