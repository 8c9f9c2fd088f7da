#include "support/BoundedProcess.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The environment of the child: this process's, with the off-screen platform and the settings folder.
std::vector<std::string> ChildEnvironment(const std::string& strWorkFolder)
{
    std::vector<std::string> vEnvironment;
    for (char** p = environ; p != nullptr && *p != nullptr; ++p)
    {
        const std::string strEntry = *p;
        if (strEntry.rfind("QT_QPA_PLATFORM=", 0) == 0 || strEntry.rfind("XDG_CONFIG_HOME=", 0) == 0)
            continue;
        vEnvironment.push_back(strEntry);
    }
    vEnvironment.push_back("QT_QPA_PLATFORM=offscreen");
    vEnvironment.push_back("XDG_CONFIG_HOME=" + strWorkFolder + "/settings");
    return vEnvironment;
}

// One "Vm..." entry of a process's status file, in bytes; 0 when it cannot be read.
std::size_t StatusBytes(const std::string& strProcess, const char* szKey)
{
    std::ifstream cStatus("/proc/" + strProcess + "/status");
    const std::string strKey = std::string(szKey) + ":";
    std::string strLine;
    while (std::getline(cStatus, strLine))
        if (strLine.rfind(strKey, 0) == 0)
            return std::size_t(std::strtoull(strLine.c_str() + strKey.size(), nullptr, 10)) * 1024u;
    return 0;
}

std::vector<char*> Pointers(std::vector<std::string>& vStrings)
{
    std::vector<char*> vPointers;
    for (std::string& rString : vStrings)
        vPointers.push_back(rString.data());
    vPointers.push_back(nullptr);
    return vPointers;
}
} // namespace

SBoundedRun RunBoundedProcess(const std::string& strProgram, const std::vector<std::string>& vArguments,
                              const std::string& strWorkFolder, const SBoundedRunLimits& sLimits)
{
    SBoundedRun sRun;
    // Everything the child needs is made before the fork: between fork and exec only calls that are
    // safe in a copy of a threaded process are made.
    std::vector<std::string> vArgumentStrings{strProgram};
    vArgumentStrings.insert(vArgumentStrings.end(), vArguments.begin(), vArguments.end());
    std::vector<std::string> vEnvironment = ChildEnvironment(strWorkFolder);
    std::vector<char*> vArgv = Pointers(vArgumentStrings);
    std::vector<char*> vEnvp = Pointers(vEnvironment);
    const rlimit sAddressLimit{rlim_t(sLimits.m_uiAddressSpaceBytes), rlim_t(sLimits.m_uiAddressSpaceBytes)};

    int aiPipe[2] = {-1, -1};
    if (pipe2(aiPipe, O_CLOEXEC) != 0)
        return sRun;
    // The child's largest resident set as the kernel reports it at the end starts from what this
    // process had resident when it forked (the copy's high-water mark carries over the exec). A test
    // process that has run many tests is large, so the program's own high-water mark is also read
    // while it runs and counts whenever the reported one is no larger than that inherited size.
    const std::size_t uiInherited = StatusBytes("self", "VmRSS");
    std::size_t uiSampledPeak = 0;
    const auto tStart = std::chrono::steady_clock::now();
    const pid_t nChild = fork();
    if (nChild < 0)
    {
        close(aiPipe[0]);
        close(aiPipe[1]);
        return sRun;
    }
    if (nChild == 0)
    {
        dup2(aiPipe[1], STDOUT_FILENO);
        dup2(aiPipe[1], STDERR_FILENO);
        const int nNull = open("/dev/null", O_RDONLY);
        if (nNull >= 0)
            dup2(nNull, STDIN_FILENO);
        if (chdir(strWorkFolder.c_str()) != 0 || setrlimit(RLIMIT_AS, &sAddressLimit) != 0)
            _exit(126);
        execve(vArgv[0], vArgv.data(), vEnvp.data());
        _exit(127);
    }
    close(aiPipe[1]);

    const auto tDeadline = tStart + std::chrono::duration<double>(sLimits.m_dTimeoutSeconds);
    char acBuffer[4096];
    for (;;)
    {
        const auto tNow = std::chrono::steady_clock::now();
        if (tNow >= tDeadline)
        {
            sRun.m_bTimedOut = true;
            kill(nChild, SIGKILL);
            break;
        }
        const int nWaitMs =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(tDeadline - tNow).count()) + 1;
        pollfd sPoll{aiPipe[0], POLLIN, 0};
        const int nReady = poll(&sPoll, 1, std::min(nWaitMs, 50));
        uiSampledPeak = std::max(uiSampledPeak, StatusBytes(std::to_string(nChild), "VmHWM"));
        if (nReady < 0 && errno != EINTR)
            break;
        if (nReady <= 0)
            continue;
        const ssize_t nRead = read(aiPipe[0], acBuffer, sizeof(acBuffer));
        if (nRead > 0)
            sRun.m_strOutput.append(acBuffer, size_t(nRead));
        else if (nRead == 0 || errno != EINTR)
            break;
    }
    close(aiPipe[0]);

    int nStatus = 0;
    rusage sUsage{};
    while (wait4(nChild, &nStatus, 0, &sUsage) < 0 && errno == EINTR)
    {
    }
    sRun.m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    const std::size_t uiReported = std::size_t(sUsage.ru_maxrss) * 1024u;
    sRun.m_uiPeakBytes = uiReported > uiInherited ? uiReported : uiSampledPeak;
    if (WIFEXITED(nStatus))
        sRun.m_nExitCode = WEXITSTATUS(nStatus);
    else if (WIFSIGNALED(nStatus))
        sRun.m_nSignal = WTERMSIG(nStatus);
    return sRun;
}

std::string GrovixProgramPath()
{
    return (QCoreApplication::applicationDirPath() + "/grovix").toStdString();
}
