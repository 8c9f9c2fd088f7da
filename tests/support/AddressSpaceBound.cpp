#include "support/AddressSpaceBound.h"

#include <cstdio>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The address space of this process in bytes; 0 when it cannot be read.
std::size_t AddressSpaceBytes()
{
    std::FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr)
        return 0;
    unsigned long ulPages = 0;
    const bool bRead = std::fscanf(pFile, "%lu", &ulPages) == 1;
    std::fclose(pFile);
    return bRead ? std::size_t(ulPages) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
}
} // namespace

bool RunsWithinAddressSpace(std::size_t nHeadroomBytes, const std::function<void()>& fnWork)
{
    std::fflush(nullptr);
    const pid_t nChild = fork();
    if (nChild < 0)
        return false;
    if (nChild == 0)
    {
        // The child leaves with _exit: no destructors or exit handlers of the parent's objects run.
        const std::size_t nBytes = AddressSpaceBytes();
        if (nBytes == 0)
            _exit(3);
        const rlimit sLimit{nBytes + nHeadroomBytes, nBytes + nHeadroomBytes};
        if (setrlimit(RLIMIT_AS, &sLimit) != 0)
            _exit(3);
        try
        {
            fnWork();
        }
        catch (const std::bad_alloc&)
        {
            _exit(2);
        }
        std::fflush(nullptr);
        _exit(0);
    }
    int nStatus = 0;
    if (waitpid(nChild, &nStatus, 0) != nChild)
        return false;
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}
