#include "platform/ThreadWaiting.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
const char* const c_szPolicy = "OMP_WAIT_POLICY";
const char* const c_szSpinCount = "GOMP_SPINCOUNT";

// The system's scheduling attributes of a thread (its ABI, as sched_setattr(2) describes it; the C
// library has no declaration of its own).
struct SSchedulingAttributes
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

// The shortest slice the system grants a normal thread.
constexpr uint64_t c_uiShortSliceNanoseconds = 100000;

bool EnvironmentChooses()
{
    return std::getenv(c_szPolicy) != nullptr || std::getenv(c_szSpinCount) != nullptr;
}
} // namespace

std::string OwnProgramFile()
{
    char szPath[PATH_MAX];
    const ssize_t nLength = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (nLength <= 0 || static_cast<size_t>(nLength) >= sizeof(szPath) - 1)
        return std::string();
    return std::string(szPath, static_cast<size_t>(nLength));
}

void RequestShortSchedulerSlice()
{
    thread_local bool t_bRequested = false;
    if (t_bRequested)
        return;
    t_bRequested = true;
#if defined(__linux__) && defined(SYS_sched_setattr) && defined(SYS_sched_getattr)
    // The thread keeps its policy and niceness; only the slice changes. A policy other than the normal
    // one (a real-time thread) is left alone.
    SSchedulingAttributes sAttributes{};
    if (syscall(SYS_sched_getattr, 0, &sAttributes, sizeof(sAttributes), 0) != 0 ||
        sAttributes.m_uiPolicy != SCHED_OTHER)
        return;
    if (sAttributes.m_uiRuntime != 0 && sAttributes.m_uiRuntime <= c_uiShortSliceNanoseconds)
        return;
    sAttributes.m_uiSize = sizeof(sAttributes);
    sAttributes.m_uiFlags = 0;
    sAttributes.m_uiRuntime = c_uiShortSliceNanoseconds;
    syscall(SYS_sched_setattr, 0, &sAttributes, 0);
#endif
}

void ChoosePassiveThreadWaiting()
{
    if (!EnvironmentChooses())
        setenv(c_szPolicy, "PASSIVE", 1);
}

void UsePassiveThreadWaiting(char** argv)
{
    if (EnvironmentChooses() || argv == nullptr || argv[0] == nullptr)
        return;
    if (setenv(c_szPolicy, "PASSIVE", 1) != 0)
        return;
    // The same program with the same arguments. /proc/self/exe names this very file even when argv[0]
    // is a relative name or the program was started through a link; started through that name, though,
    // the process would be called "exe" in the system's process lists (ps, top, perf), so the file it
    // points to is started where it can be read.
    // A file deleted since it started is not started by name: a file of that name could be another
    // program.
    const std::string strPath = OwnProgramFile();
    constexpr const char c_szDeleted[] = " (deleted)";
    constexpr size_t c_nDeleted = sizeof(c_szDeleted) - 1;
    if (!strPath.empty() &&
        (strPath.size() < c_nDeleted || strPath.compare(strPath.size() - c_nDeleted, c_nDeleted, c_szDeleted) != 0))
        execv(strPath.c_str(), argv);
    execv("/proc/self/exe", argv);
    // Still here: the restart failed, so this process goes on as it is, and the variable must not claim
    // a policy its runtime never read (children would inherit it).
    unsetenv(c_szPolicy);
}
