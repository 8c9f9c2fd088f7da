#pragma once
// Another process keeping one processor of the benchmark busy, as a build or a second program would:
// a shell that spins, pinned to the last processor of the benchmark's affinity mask, from
// construction to destruction. Run the benchmark pinned to as many processors as its threads (taskset
// -c 10-13 for 4 threads) so that the busy processor is one its threads need.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class CBusyCore
{
  public:
    CBusyCore()
    {
        cpu_set_t sMask;
        CPU_ZERO(&sMask);
        if (sched_getaffinity(0, sizeof(sMask), &sMask) != 0)
            return;
        for (int nCpu = 0; nCpu < CPU_SETSIZE; ++nCpu)
            if (CPU_ISSET(nCpu, &sMask))
                m_nCpu = nCpu;
        if (m_nCpu < 0)
            return;
        // Everything the child needs is made here: between vfork and exec it shares this memory and
        // only makes system calls.
        const pid_t nParent = getpid();
        cpu_set_t sOne;
        CPU_ZERO(&sOne);
        CPU_SET(m_nCpu, &sOne);
        const char* const szShell = "/bin/sh";
        char* const apArguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                                     const_cast<char*>("while :; do :; done"), nullptr};
        // A program of its own, not a copy of this one: a forked copy would share this process's pages
        // until it ends, and every page the benchmark then writes would be copied first, a cost no
        // other program on the machine causes.
        m_nChild = vfork();
        if (m_nChild == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != nParent)
                _exit(0);
            sched_setaffinity(0, sizeof(sOne), &sOne);
            execv(szShell, apArguments);
            _exit(127);
        }
        // A child that could not start the shell has ended by now.
        int nStatus = 0;
        if (m_nChild > 0 && waitpid(m_nChild, &nStatus, WNOHANG) == m_nChild)
            m_nChild = -1;
    }

    ~CBusyCore()
    {
        if (m_nChild <= 0)
            return;
        kill(m_nChild, SIGKILL);
        int nStatus = 0;
        waitpid(m_nChild, &nStatus, 0);
    }

    CBusyCore(const CBusyCore&) = delete;
    CBusyCore& operator=(const CBusyCore&) = delete;

    // Whether the spinning process runs; the processor it holds.
    bool IsRunning() const { return m_nChild > 0; }
    int Cpu() const { return m_nCpu; }

  private:
    int m_nCpu = -1;
    pid_t m_nChild = -1;
};
