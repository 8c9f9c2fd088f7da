#include "platform/ProcessHeap.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>

namespace
{
long MinorFaults()
{
    rusage sUsage{};
    getrusage(RUSAGE_SELF, &sUsage);
    return sUsage.ru_minflt;
}

// A worker thread allocates many small blocks of nBytes in all and writes every byte (as the workers
// of a compute make their nodes), then this thread frees them all (as the model does when the nodes
// are made anew); answers the page faults of the allocating and writing.
long FaultsToFillOnWorker(size_t nBytes)
{
    constexpr size_t c_nBlock = 4000;
    std::vector<char*> vBlocks(nBytes / c_nBlock, nullptr);
    long nFaults = 0;
    std::thread cWorker(
        [&]
        {
            const long nBefore = MinorFaults();
            for (char*& pBlock : vBlocks)
            {
                pBlock = static_cast<char*>(std::malloc(c_nBlock));
                if (pBlock != nullptr)
                    std::memset(pBlock, 0x5A, c_nBlock);
            }
            nFaults = MinorFaults() - nBefore;
        });
    cWorker.join();
    for (char* pBlock : vBlocks)
        std::free(pBlock);
    return nFaults;
}
} // namespace

// The memory one compute's workers allocated and the model freed is reused by the next compute
// without faulting its pages in again (by default the allocator hands the freed top of a worker's
// heap back to the system: 5,108 faults a round here).
TEST(ProcessHeapTest, FreedMemoryStaysWithTheProcess)
{
    ConfigureProcessHeap();
    constexpr size_t c_nBytes = 20u * 1024u * 1024u; // 5,120 pages of 4 KiB
    FaultsToFillOnWorker(c_nBytes); // the first round faults the pages in
    for (int nRound = 0; nRound < 3; ++nRound)
        EXPECT_LT(FaultsToFillOnWorker(c_nBytes), 100) << "round " << nRound;
}

// A worker makes nodes with a small block beside each (as a node kind allocates its value array), and
// this thread frees them all. The freed memory merges into a few large free blocks, so the next tree
// is cut from it in order; small blocks kept apart in fast lists would leave every node block on its
// own (about 4,000 free blocks here).
TEST(ProcessHeapTest, FreedNodesMergeIntoLargeBlocks)
{
    ConfigureProcessHeap();
    constexpr size_t c_nNodes = 4000;
    constexpr size_t c_nNodeBytes = 736;
    constexpr size_t c_nValueBytes = 32;
    std::vector<void*> vBlocks(2 * c_nNodes, nullptr);
    std::thread cWorker(
        [&]
        {
            for (size_t i = 0; i < c_nNodes; ++i)
            {
                vBlocks[2 * i] = std::malloc(c_nNodeBytes);
                vBlocks[2 * i + 1] = std::malloc(c_nValueBytes);
            }
        });
    cWorker.join();
    const struct mallinfo2 sBefore = mallinfo2();
    for (void* pBlock : vBlocks)
        std::free(pBlock);
    const struct mallinfo2 sAfter = mallinfo2();
    EXPECT_LE(sAfter.fsmblks, sBefore.fsmblks) << "bytes the frees left in fast lists";
    EXPECT_LT(sAfter.ordblks, sBefore.ordblks + c_nNodes / 20) << "free blocks after the frees";
}
