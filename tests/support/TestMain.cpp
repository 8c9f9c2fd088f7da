#include "support/TestEnvironment.h"
#include "support/TestStartState.h"
#include "platform/ProcessHeap.h"
#include "platform/ThreadWaiting.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace
{
// The program's own cache (its shader cache file) and Qt's test-mode folders (the shader cache, the
// user's render modes and settings of the tests that switch it on) lie under the home and cache folders,
// so parallel test processes would write and delete one another's files. Each process gets a home and
// a cache folder of its own inside its temporary folder. The driver keeps its shader cache where it was
// (it only grows, and sharing it saves every process its compiles); the configuration and data folders
// keep their places unless a test sets them.
void UseProcessOwnTestHome(const QString& strTempFolder)
{
    const QByteArray strHome = qgetenv("HOME");
    if (strHome.isEmpty())
        return;
    // The driver's folder, unless one is set (also under the driver's older name): the cache home, or the
    // ".cache" folder of the user's home as the account names it (not $HOME); the driver appends its own
    // folder name ("mesa_shader_cache") to the one it is given.
    const bool bDriverCacheSet =
        !qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DIR") || !qEnvironmentVariableIsEmpty("MESA_GLSL_CACHE_DIR");
    if (!bDriverCacheSet)
    {
        QByteArray strDriverCache = qgetenv("XDG_CACHE_HOME");
        if (strDriverCache.isEmpty())
        {
            const passwd* pAccount = getpwuid(getuid());
            const bool bAccountHome = pAccount != nullptr && pAccount->pw_dir != nullptr;
            strDriverCache = (bAccountHome ? QByteArray(pAccount->pw_dir) : strHome) + "/.cache";
        }
        qputenv("MESA_SHADER_CACHE_DIR", strDriverCache);
    }
    const std::pair<const char*, const char*> aFolders[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                            {"XDG_DATA_HOME", "/.local/share"}};
    for (const auto& [pszName, pszDefault] : aFolders)
        if (qEnvironmentVariableIsEmpty(pszName))
            qputenv(pszName, strHome + pszDefault);
    const QString strOwnHome = strTempFolder + "/home";
    if (!QDir().mkpath(strOwnHome + "/.cache"))
    {
        std::fprintf(stderr, "Could not make the test's own home folder %s: the tests share the real one.\n",
                     qPrintable(strOwnHome));
        return;
    }
    qputenv("HOME", QFile::encodeName(strOwnHome));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(strOwnHome + "/.cache"));
}
} // namespace

int main(int argc, char** argv)
{
    // The tests run on the program's thread-waiting and allocator settings, which the program makes
    // first thing (many test processes share the cores, and spinning workers would slow them all).
    UsePassiveThreadWaiting(argv);
    ConfigureProcessHeap();
    // Every test process gets a temporary folder of its own, before any test environment asks for
    // one: ctest runs tests in parallel, and files the program writes under fixed names in the
    // temporary folder (billboard images, for one) would otherwise be overwritten or deleted by a
    // neighbouring test. Programs a test starts inherit it.
    QTemporaryDir cTempFolder(QDir::tempPath() + "/grovix-test-XXXXXX");
    if (cTempFolder.isValid())
    {
        setenv("TMPDIR", QFile::encodeName(cTempFolder.path()).constData(), 1);
        UseProcessOwnTestHome(cTempFolder.path());
    }
    // No start dialog in the program the tests build or start, unless a test asks for one.
    setenv("GROVIX_NO_START_DIALOG", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CTestEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CTestStartState);
    const int nResult = RUN_ALL_TESTS();
    // The results are in; the process ends without tearing Qt and OpenGL down. Mesa's software
    // renderer can wait for ever while the application destroys its shared context at exit (a test
    // that passed then hangs until ctest kills it), and nothing after the last test needs the
    // teardown but the temporary folder.
    std::fflush(stdout);
    std::fflush(stderr);
    cTempFolder.remove();
    std::_Exit(nResult);
}
