#pragma once
// Another process keeping one processor of the benchmark busy, as a build or a second program would:
// a shell that spins, pinned to the last processor of the benchmark's affinity mask, from
// construction to destruction. Run the benchmark pinned to as many processors as its most threads
// (taskset -c 10-13 for 4 threads) so that the busy processor is one its threads need: with a wider
// mask the threads would run beside the busy processor, and the figure could not show its cost, so the
// spinning process is then not started and the benchmark says why.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class CBusyCore
{
  public:
    // nMostThreads: the most threads the benchmark runs with.
    explicit CBusyCore(int nMostThreads)
    {
        cpu_set_t sMask;
        CPU_ZERO(&sMask);
        if (sched_getaffinity(0, sizeof(sMask), &sMask) != 0)
        {
            m_szProblem = "the benchmark's processors are not known";
            return;
        }
        for (int nCpu = 0; nCpu < CPU_SETSIZE; ++nCpu)
            if (CPU_ISSET(nCpu, &sMask))
                m_nCpu = nCpu;
        if (m_nCpu < 0)
        {
            m_szProblem = "the benchmark has no processor";
            return;
        }
        if (CPU_COUNT(&sMask) > nMostThreads)
        {
            m_szProblem =
                "pin the benchmark to as many processors as its most threads (taskset -c): with more, "
                "the busy processor is not one its threads need";
            return;
        }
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
        if (m_nChild <= 0)
            m_szProblem = "no process to keep a processor busy";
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

    // Whether the spinning process runs; the processor it holds; why it does not run.
    bool IsRunning() const { return m_nChild > 0; }
    int Cpu() const { return m_nCpu; }
    const char* Problem() const { return m_szProblem; }

  private:
    const char* m_szProblem = nullptr;
    int m_nCpu = -1;
    pid_t m_nChild = -1;
};
