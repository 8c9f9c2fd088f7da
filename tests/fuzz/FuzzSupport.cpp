/*
 * Keeps one application object for the whole process, which the first InitApplication installs and
 * SetDocument then dereferences, so that order is required. WriteScratchFile needs no application.
 * A missing OpenGL context or an unopenable scratch file ends the process.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"
#include "support/HeadlessApp.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
// QApplication refers to this count and array for its whole life, so they are globals.
int g_nArgc = 1;
char g_szProgram[] = "grovix_fuzz";
char* g_apArgv[] = {g_szProgram, nullptr};
std::unique_ptr<CDocumentTestApp> g_pApp;
} // namespace

namespace FuzzSupport
{
void InitApplication(bool bOpenGL)
{
    static bool s_bDone = false;
    // The first call decides: after InitApplication(false), a later call with true creates no
    // context.
    if (s_bDone)
        return;
    s_bDone = true;
    g_pApp = CDocumentTestApp::Install();
    g_pApp->SetEcho(std::getenv("GROVIX_FUZZ_ECHO") != nullptr);
    if (!bOpenGL)
        return;
    // Takes effect only if set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(CompatibilitySurfaceFormat());
    static QApplication* s_pApplication = new QApplication(g_nArgc, g_apArgv);
    static COffscreenGLContext* s_pContext = new COffscreenGLContext;
    (void)s_pApplication;
    if (!s_pContext->Create() || !s_pContext->MakeCurrent())
    {
        std::fprintf(stderr, "no OpenGL context: run under xvfb-run\n");
        std::exit(1);
    }
}

void SetDocument(CTreeDocument* pDocument, bool bAutosaving)
{
    g_pApp->m_pDocument = pDocument;
    g_pApp->m_bAutosaving = bAutosaving;
}

std::string WriteScratchFile(const uint8_t* pData, size_t nSize, const char* szSuffix)
{
    // Process 4242 with ".gxk" gets grovix_fuzz_4242.gxk each time, so a new input replaces the
    // last.
    const std::string strPath =
        QDir::tempPath().toStdString() + "/grovix_fuzz_" + std::to_string(getpid()) + szSuffix;
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
    {
        std::perror(strPath.c_str());
        std::abort();
    }
    // With no bytes, the "wb" open has already left an empty file.
    if (nSize > 0)
        std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);
    return strPath;
}
} // namespace FuzzSupport
