#include "support/TestEnvironment.h"
#include "support/HeadlessApp.h"
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"
#include <QApplication>
#include <memory>

namespace
{
int g_nArgc = 1;
char g_szProgram[] = "grovix_tests";
char* g_apArgv[] = {g_szProgram, nullptr};
std::unique_ptr<QApplication> g_pApplication;
std::unique_ptr<COffscreenGLContext> g_pGLContext;
} // namespace

void CTestEnvironment::SetUp()
{
    // The one application object of the test run; framework objects take their GUIDs from it.
    // It stays registered for the whole process, like the main window of the program.
    static CHeadlessApp* s_pApp = new CHeadlessApp;
    (void)s_pApp;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(CompatibilitySurfaceFormat());
    g_pApplication = std::make_unique<QApplication>(g_nArgc, g_apArgv);
    g_pGLContext = std::make_unique<COffscreenGLContext>();
    if (!g_pGLContext->Create())
        g_pGLContext.reset();
}

void CTestEnvironment::TearDown()
{
    g_pGLContext.reset();
}

COffscreenGLContext* CTestEnvironment::GetGLContext()
{
    return g_pGLContext.get();
}

void CGLTest::SetUp()
{
    COffscreenGLContext* pContext = CTestEnvironment::GetGLContext();
    ASSERT_NE(pContext, nullptr) << "no OpenGL context";
    ASSERT_TRUE(pContext->MakeCurrent());
    // Every test starts from the context's default state, whatever the tests before it left switched
    // on (the model's transparency styles turn on alpha testing and alpha to coverage, for one).
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    for (GLenum eCapability : {GL_ALPHA_TEST, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_BLEND, GL_DEPTH_TEST,
                               GL_CULL_FACE, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_TEXTURE_2D})
        glDisable(eCapability);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Drawing that enables blending itself blends with the default function (scene objects leave it
    // set to alpha blending), and pixel transfers use the default packing.
    glBlendFunc(GL_ONE, GL_ZERO);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    while (glGetError() != GL_NO_ERROR)
    {
    }
}
