/*
 * Forks a child that limits itself and becomes the program, polls it until it ends or the time is
 * up, and turns its wait status and resource usage into the result. Output goes to a file in the
 * work folder and is read back after the child is reaped, so the parent need not drain a pipe
 * while it waits. A start that fails inside the child shows as exit code 127.
 */
#include "support/BoundedProgramRun.h"

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

SBoundedRun RunProgramBounded(const std::vector<std::string>& vArguments, const std::string& strWorkFolder,
                              long long nAddressSpaceBytes, double dSeconds)
{
    SBoundedRun sRun;
    const std::string strProgram = QCoreApplication::applicationDirPath().toStdString() + "/grovix";
    const std::string strOutputPath = strWorkFolder + "/program-output.txt";
    const std::string strSettings = strWorkFolder + "/settings";
    // Everything the child needs is made before the fork: it only calls async-signal-safe functions.
    std::vector<std::string> vArgv{strProgram};
    vArgv.insert(vArgv.end(), vArguments.begin(), vArguments.end());
    std::vector<char*> vArgPointers;
    // Pointers are taken once vArgv is complete, since growing the vector could move the strings
    // and leave earlier pointers dangling.
    for (std::string& rArgument : vArgv)
        vArgPointers.push_back(rArgument.data());
    vArgPointers.push_back(nullptr);
    std::fflush(nullptr);
    const auto tStart = std::chrono::steady_clock::now();
    const pid_t nChild = fork();
    if (nChild < 0)
        return sRun;
    if (nChild == 0)
    {
        const int nOutput = open(strOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (nOutput < 0 || chdir(strWorkFolder.c_str()) != 0)
            _exit(127);
        dup2(nOutput, 1);
        dup2(nOutput, 2);
        const rlimit sLimit{static_cast<rlim_t>(nAddressSpaceBytes), static_cast<rlim_t>(nAddressSpaceBytes)};
        // Set after the fork, so it binds the child alone, and it stays in force across execv.
        setrlimit(RLIMIT_AS, &sLimit);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", strSettings.c_str(), 1);
        execv(strProgram.c_str(), vArgPointers.data());
        _exit(127);
    }
    int nStatus = 0;
    rusage sUsage{};
    for (;;)
    {
        // WNOHANG gives 0 while the child runs. The time is tested after this call, so a child
        // that ended during the last pause still counts as finished.
        const pid_t nDone = wait4(nChild, &nStatus, WNOHANG, &sUsage);
        if (nDone == nChild)
        {
            sRun.m_bFinished = true;
            break;
        }
        const double dElapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
        if (nDone < 0 || dElapsed > dSeconds)
        {
            kill(nChild, SIGKILL);
            // The blocking wait reaps the killed child and fills in status and usage.
            wait4(nChild, &nStatus, 0, &sUsage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sRun.m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    // Linux reports ru_maxrss in KiB: 51200 becomes 52428800 bytes.
    sRun.m_nPeakBytes = static_cast<long long>(sUsage.ru_maxrss) * 1024;
    if (WIFEXITED(nStatus))
        sRun.m_nExitCode = WEXITSTATUS(nStatus);
    else if (WIFSIGNALED(nStatus))
        sRun.m_nSignal = WTERMSIG(nStatus);
    std::ifstream cOutput(strOutputPath, std::ios::binary);
    std::ostringstream cText;
    cText << cOutput.rdbuf();
    sRun.m_strOutput = cText.str();
    return sRun;
}
