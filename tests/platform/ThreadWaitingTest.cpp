#include "platform/ThreadWaiting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const c_szProbeFile = "GROVIX_WAIT_PROBE_FILE";

// Runs this test program again in a child process with the environment given (names set to values,
// empty value: removed), the child calling UsePassiveThreadWaiting first as the program's main does.
// The probe test of the child writes what its OpenMP runtime reports. Answers that report ("" when the
// child wrote none).
std::string RunProbe(const std::vector<std::pair<std::string, std::string>>& vEnvironment)
{
    QTemporaryDir cDir;
    const std::string strFile = (cDir.path() + "/probe.txt").toStdString();
    const std::string strSelf = QFile::symLinkTarget("/proc/self/exe").toStdString();
    const pid_t nChild = fork();
    if (nChild == 0)
    {
        // The environment as the user's: without the choice this test program made for itself.
        RestoreUserThreadWaiting();
        for (const auto& [strName, strValue] : vEnvironment)
        {
            if (strValue.empty())
                unsetenv(strName.c_str());
            else
                setenv(strName.c_str(), strValue.c_str(), 1);
        }
        setenv(c_szProbeFile, strFile.c_str(), 1);
        std::string strFilter = "--gtest_filter=ThreadWaitingProbe.WritesTheRuntimesPolicy";
        char* argv[] = {const_cast<char*>(strSelf.c_str()), strFilter.data(), nullptr};
        UsePassiveThreadWaiting(argv);
        // No restart (the environment chose): the probe runs here, in the runtime already loaded.
        execv(strSelf.c_str(), argv);
        _exit(111);
    }
    int nStatus = 0;
    waitpid(nChild, &nStatus, 0);
    QFile cFile(QString::fromStdString(strFile));
    if (!cFile.open(QIODevice::ReadOnly))
        return {};
    return cFile.readAll().toStdString();
}
} // namespace

// Only runs as the child of RunProbe: writes OpenMP's own account of its settings.
TEST(ThreadWaitingProbe, WritesTheRuntimesPolicy)
{
    const char* szFile = std::getenv(c_szProbeFile);
    if (szFile == nullptr)
        GTEST_SKIP() << "runs only as the child of the thread-waiting tests";
    const int nFile = open(szFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(nFile, 0);
    std::fflush(stderr);
    const int nSaved = dup(STDERR_FILENO);
    dup2(nFile, STDERR_FILENO);
    omp_display_env(1);
    // The name the system lists the process under.
    QFile cName("/proc/self/comm");
    if (cName.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "process name = '%s'\n", cName.readAll().trimmed().constData());
    // What a program this one starts would find, once the program has handed back the user's
    // environment.
    RestoreUserThreadWaiting();
    const char* szPolicy = std::getenv("OMP_WAIT_POLICY");
    std::fprintf(stderr, "children's policy = '%s'\n", szPolicy != nullptr ? szPolicy : "(unset)");
    std::fflush(stderr);
    dup2(nSaved, STDERR_FILENO);
    close(nSaved);
    close(nFile);
}

TEST(ThreadWaiting, IdleWorkersSleepUnlessTheUsersEnvironmentChooses)
{
    struct SCase
    {
        const char* szPolicy;
        const char* szSpinCount;
        const char* szExpected;
        // The policy that programs the run starts inherit: the user's, not the one chosen here.
        const char* szChildren;
    };
    const SCase aCases[] = {
        // The runtime's own default spins 300,000 times before it sleeps.
        {"", "", "GOMP_SPINCOUNT = '0'", "(unset)"},
        {"ACTIVE", "", "GOMP_SPINCOUNT = '30000000000'", "ACTIVE"},
        {"PASSIVE", "", "GOMP_SPINCOUNT = '0'", "PASSIVE"},
        // A spin count of the user's wins too: no policy is added beside it.
        {"", "5000", "GOMP_SPINCOUNT = '5000'", "(unset)"},
    };
    for (const SCase& c : aCases)
    {
        const std::string strReport =
            RunProbe({{"OMP_WAIT_POLICY", c.szPolicy}, {"GOMP_SPINCOUNT", c.szSpinCount}});
        EXPECT_NE(strReport.find(c.szExpected), std::string::npos)
            << "policy '" << c.szPolicy << "', spin count '" << c.szSpinCount << "':\n"
            << strReport;
        EXPECT_NE(strReport.find(std::string("children's policy = '") + c.szChildren + "'"),
                  std::string::npos)
            << "policy '" << c.szPolicy << "', spin count '" << c.szSpinCount << "':\n"
            << strReport;
    }
}

// The restarted program keeps its own name in the process lists (ps, top, perf), not the name of the
// link it was started again through.
TEST(ThreadWaiting, TheRestartedProgramKeepsItsName)
{
    const std::string strReport = RunProbe({{"OMP_WAIT_POLICY", ""}, {"GOMP_SPINCOUNT", ""}});
    ASSERT_NE(strReport.find("GOMP_SPINCOUNT = '0'"), std::string::npos) << strReport;
    // The system keeps the first 15 characters of a process name.
    const std::string strName =
        QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName().left(15).toStdString();
    EXPECT_NE(strReport.find("process name = '" + strName + "'"), std::string::npos) << strReport;
}
