#pragma once
// A parallel loop over [0, n) that keeps each worker on its own share first. Worker t starts with the
// t-th of n contiguous blocks and, once that runs dry, takes chunks from the other blocks. The node
// lists keep the children of one parent together, in parent order, so a block holds mostly the nodes
// that the same worker made or updated just before: they are still in its caches, where a shared loop
// counter would hand them to any worker. Taking from the other blocks keeps every worker busy to the
// end when nodes cost unequal time.

#include "model/graph/ThreadSlot.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace AffinityLoop
{
struct SBlock
{
    std::atomic<int> m_nNext{0};
    int m_nEnd = 0;
};

// Claims the next chunk of a block: false once the block is used up.
inline bool Claim(SBlock& rBlock, int nChunk, int& rnFirst, int& rnEnd)
{
    const int nFirst = rBlock.m_nNext.fetch_add(nChunk, std::memory_order_relaxed);
    if (nFirst >= rBlock.m_nEnd)
        return false;
    rnFirst = nFirst;
    rnEnd = std::min(nFirst + nChunk, rBlock.m_nEnd);
    return true;
}
} // namespace AffinityLoop

// Calls body(i, t) once for every i in [0, nCount) with the worker t (below nThreads) that runs it,
// on a team of nThreads. Chunks of nChunk indices are claimed at a time.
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
        rBlock.m_nNext.store(static_cast<int>(static_cast<long long>(nCount) * t / W),
                             std::memory_order_relaxed);
        rBlock.m_nEnd = static_cast<int>(static_cast<long long>(nCount) * (t + 1) / W);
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
