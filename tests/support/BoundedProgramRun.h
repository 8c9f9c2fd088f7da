#pragma once
// Runs the program (build/bin/grovix, beside the test program) as a user would from a shell, with
// bounds a hostile input must stay within: an address-space limit, a time limit, and the peak memory
// it actually used measured, so that a test can tell a clean refusal from a run that only survived
// because the machine was big enough.

#include <string>
#include <vector>

struct SBoundedRun
{
    // The program ended by itself within the time (false: killed at the time limit).
    bool m_bFinished = false;
    // Exit status when it exited; -1 when a signal ended it.
    int m_nExitCode = -1;
    // The signal that ended it (0 when it exited).
    int m_nSignal = 0;
    // Peak resident memory in bytes.
    long long m_nPeakBytes = 0;
    double m_dSeconds = 0.0;
    // Standard output and error together.
    std::string m_strOutput;
};

// Starts the program with the arguments in strWorkFolder on the off-screen platform, with a settings
// folder inside the work folder, an address space of at most nAddressSpaceBytes and nSeconds to end.
SBoundedRun RunProgramBounded(const std::vector<std::string>& vArguments, const std::string& strWorkFolder,
                              long long nAddressSpaceBytes = 8LL << 30, double dSeconds = 30.0);
