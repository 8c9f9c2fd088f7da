#pragma once
// A parallel loop over [0, nCount) that keeps each worker on its own share first. The range is cut into
// one contiguous block per worker; worker t starts with block t and, once that runs dry, takes chunks
// from the other blocks. The node lists keep the children of one parent together, in parent order, so a
// worker goes through neighbouring nodes, made one after the other and close in memory, where a shared
// loop counter would scatter them over all workers (and, from one loop to the next over the same list,
// the same worker number gets the same block). Taking from the other blocks keeps every worker busy to
// the end when nodes cost unequal time.

#include "model/graph/ThreadSlot.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace AffinityLoop
{
// The counter is 64-bit: every worker claims past the end of every block once, and the sum of those
// claims must not wrap.
struct SBlock
{
    std::atomic<long long> m_nNext{0};
    long long m_nEnd = 0;
};

// Claims the next chunk of a block: false once the block is used up.
inline bool Claim(SBlock& rBlock, int nChunk, int& rnFirst, int& rnEnd)
{
    if (rBlock.m_nNext.load(std::memory_order_relaxed) >= rBlock.m_nEnd)
        return false;
    const long long nFirst = rBlock.m_nNext.fetch_add(nChunk, std::memory_order_relaxed);
    if (nFirst >= rBlock.m_nEnd)
        return false;
    rnFirst = static_cast<int>(nFirst);
    rnEnd = static_cast<int>(std::min(nFirst + nChunk, rBlock.m_nEnd));
    return true;
}
} // namespace AffinityLoop

// Calls body(i, t) once for every i in [0, nCount) with the number t of the worker that runs it, on a
// team of nThreads (or fewer, as OpenMP grants: inside another parallel region one thread): t is below
// nThreads. Chunks of nChunk indices are claimed at a time.
template <typename TBody> void ParallelForWithAffinity(int nCount, int nThreads, int nChunk, TBody&& body)
{
    const int W = std::max(1, nThreads);
    nChunk = std::max(1, nChunk);
    if (nCount <= 0)
        return;
    if (W == 1)
    {
        for (int i = 0; i < nCount; ++i)
            body(i, 0);
        return;
    }
    std::vector<SThreadSlot<AffinityLoop::SBlock>> vBlocks(static_cast<size_t>(W));
    for (int t = 0; t < W; ++t)
    {
        AffinityLoop::SBlock& rBlock = vBlocks[static_cast<size_t>(t)].m_value;
        rBlock.m_nNext.store(static_cast<long long>(nCount) * t / W, std::memory_order_relaxed);
        rBlock.m_nEnd = static_cast<long long>(nCount) * (t + 1) / W;
    }
#pragma omp parallel num_threads(W)
    {
        // A team smaller than asked for still covers every block by taking from the others.
        const int t = omp_get_thread_num();
        for (int k = 0; k < W; ++k)
        {
            AffinityLoop::SBlock& rBlock = vBlocks[static_cast<size_t>((t + k) % W)].m_value;
            int nFirst = 0;
            int nEnd = 0;
            while (AffinityLoop::Claim(rBlock, nChunk, nFirst, nEnd))
                for (int i = nFirst; i < nEnd; ++i)
                    body(i, t);
        }
    }
}

// The same with chunks of about a 32nd of a worker's share: small enough to even out items of unequal
// cost, large enough that thousands of cheap items do not queue on a block's counter.
template <typename TBody> void ParallelForWithAffinity(int nCount, int nThreads, TBody&& body)
{
    const int W = std::max(1, nThreads);
    ParallelForWithAffinity(nCount, W, nCount / (W * 32), std::forward<TBody>(body));
}
