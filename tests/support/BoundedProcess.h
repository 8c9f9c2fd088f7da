#pragma once
// Runs a program the way a user's shell with limits does: an address-space limit (ulimit -v), a time
// limit after which it is killed, the standard output and error streams gathered, and the largest
// resident size it reached. End-to-end tests of hostile input use it to see that the program ends
// with a message instead of allocating until the machine gives out.

#include <cstddef>
#include <string>
#include <vector>

struct SBoundedRun
{
    // Exit status of a normal end; -1 when the program was killed by a signal or did not start.
    int m_nExitCode = -1;
    int m_nSignal = 0;
    bool m_bTimedOut = false;
    double m_dSeconds = 0.0;
    // The largest resident set the program had, in bytes.
    std::size_t m_uiPeakBytes = 0;
    // Standard output and standard error, interleaved as written.
    std::string m_strOutput;
};

struct SBoundedRunLimits
{
    std::size_t m_uiAddressSpaceBytes = std::size_t(8000000) * 1024u; // ulimit -v 8000000
    // Guards against hangs only: many times a quiet run, also on a loaded two-core machine.
    double m_dTimeoutSeconds = 240.0;
};

// Starts strProgram with the arguments in strWorkFolder, on Qt's off-screen platform with a settings
// folder of its own below the work folder, and waits for it within the limits.
SBoundedRun RunBoundedProcess(const std::string& strProgram, const std::vector<std::string>& vArguments,
                              const std::string& strWorkFolder, const SBoundedRunLimits& sLimits = {});

// The program's command-line executable beside the test program.
std::string GrovixProgramPath();
