#include "platform/ThreadWaiting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <omp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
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
    };
    const SCase aCases[] = {
        // The runtime's own default spins 300,000 times before it sleeps.
        {"", "", "GOMP_SPINCOUNT = '0'"},
        {"ACTIVE", "", "GOMP_SPINCOUNT = '30000000000'"},
        // A spin count of the user's wins too: no policy is added beside it.
        {"", "5000", "GOMP_SPINCOUNT = '5000'"},
    };
    for (const SCase& c : aCases)
    {
        const std::string strReport =
            RunProbe({{"OMP_WAIT_POLICY", c.szPolicy}, {"GOMP_SPINCOUNT", c.szSpinCount}});
        EXPECT_NE(strReport.find(c.szExpected), std::string::npos)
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

namespace
{
// A thread's scheduling attributes as the system reports them (sched_getattr(2)).
struct SSchedulingState
{
    uint32_t m_uiSize;
    uint32_t m_uiPolicy;
    uint64_t m_uiFlags;
    int32_t m_nNice;
    uint32_t m_uiPriority;
    uint64_t m_uiRuntime;
    uint64_t m_uiDeadline;
    uint64_t m_uiPeriod;
};

bool ReadSchedulingState(SSchedulingState& rState)
{
    rState = {};
    return syscall(SYS_sched_getattr, 0, &rState, sizeof(rState), 0) == 0;
}

struct SSliceOutcome
{
    bool m_bRead = false;
    SSchedulingState m_sBefore{};
    SSchedulingState m_sAfter{};
    SSchedulingState m_sAgain{};
};

// On a thread of its own: the thread's attributes after fnPrepare, after the request, and after a
// second request that follows another change of slice.
SSliceOutcome RequestOnNewThread(const std::function<void()>& fnPrepare)
{
    SSliceOutcome sOutcome;
    std::thread cThread(
        [&]
        {
            fnPrepare();
            sOutcome.m_bRead = ReadSchedulingState(sOutcome.m_sBefore);
            RequestShortSchedulerSlice();
            sOutcome.m_bRead = ReadSchedulingState(sOutcome.m_sAfter) && sOutcome.m_bRead;
            // A second request of the same thread asks nothing of the system again.
            SSchedulingState sLonger = sOutcome.m_sAfter;
            sLonger.m_uiSize = sizeof(sLonger);
            sLonger.m_uiRuntime = 3000000;
            syscall(SYS_sched_setattr, 0, &sLonger, 0);
            RequestShortSchedulerSlice();
            sOutcome.m_bRead = ReadSchedulingState(sOutcome.m_sAgain) && sOutcome.m_bRead;
        });
    cThread.join();
    return sOutcome;
}
} // namespace

// A worker asks for the shortest slice once and keeps its policy, niceness and (real-time) priority.
TEST(ThreadWaiting, AWorkerAsksForAShortSliceAndKeepsItsPriority)
{
    // Whether this system reports a slice a thread chose (older kernels keep no such setting).
    const SSliceOutcome sPlain = RequestOnNewThread([] {});
    ASSERT_TRUE(sPlain.m_bRead);
    if (sPlain.m_sAfter.m_uiRuntime == 0)
        GTEST_SKIP() << "the system keeps no slice of a thread's own";

    struct SCase
    {
        const char* szName;
        int nSetNice;
        bool bRealTime;
        uint32_t uiPolicy;
        int32_t nNice;
        uint64_t uiRuntime;
    };
    const SCase aCases[] = {
        {"default thread", 0, false, SCHED_OTHER, 0, 100000},
        {"lowered priority", 7, false, SCHED_OTHER, 7, 100000},
        // A real-time thread runs as its policy says: no slice is asked for it.
        {"real-time thread", 0, true, SCHED_FIFO, 0, 0},
    };
    for (const SCase& c : aCases)
    {
        bool bPrepared = true;
        const SSliceOutcome s = RequestOnNewThread(
            [&]
            {
                if (c.nSetNice != 0)
                    bPrepared = setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), c.nSetNice) == 0;
                if (c.bRealTime)
                {
                    sched_param sParam{};
                    sParam.sched_priority = 1;
                    bPrepared = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sParam) == 0;
                }
            });
        if (!bPrepared)
        {
            std::printf("%s: not allowed to set up here, left out\n", c.szName);
            continue;
        }
        ASSERT_TRUE(s.m_bRead) << c.szName;
        EXPECT_EQ(s.m_sAfter.m_uiPolicy, c.uiPolicy) << c.szName;
        EXPECT_EQ(s.m_sAfter.m_nNice, c.nNice) << c.szName;
        EXPECT_EQ(s.m_sAfter.m_uiPriority, s.m_sBefore.m_uiPriority) << c.szName;
        if (c.uiPolicy == SCHED_OTHER)
        {
            EXPECT_EQ(s.m_sAfter.m_uiRuntime, c.uiRuntime) << c.szName;
            // Asked once per thread: a slice changed since stays as it was set.
            EXPECT_EQ(s.m_sAgain.m_uiRuntime, 3000000u) << c.szName;
        }
    }
}
