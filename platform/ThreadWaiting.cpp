#include "platform/ThreadWaiting.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
const char* const c_szPolicy = "OMP_WAIT_POLICY";
const char* const c_szSpinCount = "GOMP_SPINCOUNT";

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
