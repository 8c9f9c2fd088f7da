#include "platform/ThreadWaiting.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
const char* const c_szPolicy = "OMP_WAIT_POLICY";
const char* const c_szSpinCount = "GOMP_SPINCOUNT";
// Set beside the policy when this program chose it, not the user: the policy is then taken out again
// once the runtime has read it.
const char* const c_szChosen = "GROVIX_CHOSE_WAIT_POLICY";

bool ChoosePolicy()
{
    if (setenv(c_szPolicy, "PASSIVE", 1) != 0)
        return false;
    setenv(c_szChosen, "1", 1);
    return true;
}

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
        ChoosePolicy();
}

void RestoreUserThreadWaiting()
{
    if (std::getenv(c_szChosen) == nullptr)
        return;
    unsetenv(c_szPolicy);
    unsetenv(c_szChosen);
}

void RestartOwnProgram(char** argv)
{
    if (argv == nullptr || argv[0] == nullptr)
        return;
    // /proc/self/exe names this very file even when argv[0] is a relative name or the program was
    // started through a link, so the file it points to is started where it can be read.
    const std::string strPath = OwnProgramFile();
    constexpr const char c_szDeleted[] = " (deleted)";
    constexpr size_t c_nDeleted = sizeof(c_szDeleted) - 1;
    if (!strPath.empty() &&
        (strPath.size() < c_nDeleted || strPath.compare(strPath.size() - c_nDeleted, c_nDeleted, c_szDeleted) != 0))
        execv(strPath.c_str(), argv);
    execv("/proc/self/exe", argv);
}

void UsePassiveThreadWaiting(char** argv)
{
    if (EnvironmentChooses() || argv == nullptr || argv[0] == nullptr)
        return;
    if (!ChoosePolicy())
        return;
    // The same program with the same arguments.
    RestartOwnProgram(argv);
    // Still here: the restart failed, so this process goes on as it is, and the variable must not claim
    // a policy its runtime never read (children would inherit it).
    unsetenv(c_szPolicy);
    unsetenv(c_szChosen);
}
