#pragma once
// A parallel loop over [0, nCount) that keeps each worker on its own share first. The range is cut into
// one contiguous block per worker; worker t starts with block t and, once that runs dry, takes chunks
// from the other blocks. The node lists keep the children of one parent together, in parent order, so a
// worker goes through neighbouring nodes, made one after the other and close in memory, where a shared
// loop counter would scatter them over all workers (and, from one loop to the next over the same list,
// the same worker number gets the same block). Taking from the other blocks keeps every worker busy to
// the end when nodes cost unequal time.
//
// A worker that has run dry waits at the end of the loop for the others; meanwhile it runs the tasks
// they hand out. Work inside a node that can be split (the rings of a big skin) asks how many workers
// of its loop are waiting (IdleLoopWorkers) and hands them a share of its own (ParallelForOnIdleWorkers),
// so that the last nodes of a level, and a level of fewer nodes than workers, use the whole team.

#include "model/graph/ThreadSlot.h"
#include "platform/CpuTopology.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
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

// The count of workers of this thread's loop that have run dry (nullptr outside a loop, or in a loop
// whose team is one thread).
inline std::atomic<int>*& IdleCounter()
{
    thread_local std::atomic<int>* t_pIdle = nullptr;
    return t_pIdle;
}

// Whether other processors wait while this thread updates a level of few nodes on its own.
inline bool& UpdatesAloneWhileOthersWait()
{
    thread_local bool t_bAlone = false;
    return t_bAlone;
}

// Points this thread at its loop's idle count for its time in the loop, and back at the count of the
// loop around it afterwards.
class CIdleScope
{
  public:
    explicit CIdleScope(std::atomic<int>* pIdle) : m_pPrevious(IdleCounter()) { IdleCounter() = pIdle; }
    ~CIdleScope() { IdleCounter() = m_pPrevious; }
    CIdleScope(const CIdleScope&) = delete;
    CIdleScope& operator=(const CIdleScope&) = delete;

  private:
    std::atomic<int>* m_pPrevious;
};

// Marks this thread, for its time in the scope, as updating a level of few nodes while other
// processors wait for the next level (bAlone; see ParallelForOnIdleWorkers).
class CAloneScope
{
  public:
    explicit CAloneScope(bool bAlone) : m_bPrevious(UpdatesAloneWhileOthersWait())
    {
        UpdatesAloneWhileOthersWait() = bAlone;
    }
    ~CAloneScope() { UpdatesAloneWhileOthersWait() = m_bPrevious; }
    CAloneScope(const CAloneScope&) = delete;
    CAloneScope& operator=(const CAloneScope&) = delete;

  private:
    bool m_bPrevious;
};
} // namespace AffinityLoop

// How many workers of the affinity loop that runs this thread wait for the loop's end (0 outside one).
inline int IdleLoopWorkers()
{
    const std::atomic<int>* pIdle = AffinityLoop::IdleCounter();
    return pIdle != nullptr ? pIdle->load(std::memory_order_relaxed) : 0;
}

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
    std::atomic<int> nIdle{0};
#pragma omp parallel num_threads(W)
    {
        // A team smaller than asked for still covers every block by taking from the others.
        const int t = omp_get_thread_num();
        {
            const AffinityLoop::CIdleScope cScope(omp_get_num_threads() > 1 ? &nIdle : nullptr);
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
        // From here to the end of the region the worker runs the tasks the others hand out.
        nIdle.fetch_add(1, std::memory_order_relaxed);
    }
}

// The same with chunks of about a 32nd of a worker's share: small enough to even out items of unequal
// cost, large enough that thousands of cheap items do not queue on a block's counter.
template <typename TBody> void ParallelForWithAffinity(int nCount, int nThreads, TBody&& body)
{
    const int W = std::max(1, nThreads);
    ParallelForWithAffinity(nCount, W, nCount / (W * 32), std::forward<TBody>(body));
}

// Calls body(i) once for every i in [0, nCount), items that write nothing another item reads, of
// uiWork units of work in all (a skin's vertex count): shared by as many threads as the work is worth,
// uiWorkPerThread units each at least. Inside an affinity loop the items go as tasks to the loop's
// workers that wait for its end (they are running already, and the loop waits for them anyway), two
// tasks for each of them and this thread, taken as each thread comes free. On a
// thread of no parallel region a team is started only for work of uiMinTeamWork units or more, or for
// any work worth two threads while the thread updates a level of few nodes alone (CAloneScope: the
// other processors wait for it anyway): a new team's end waits for every one of its threads, and on a
// busy machine a thread can wait long for its core. Such a team has the node update's size, of which
// only as many threads as the work is worth take items: a team of another size than the one before
// ends or starts threads of the pool. Anywhere else, and for work too small to share, the items run
// here in order. Which thread runs an item never changes what it computes.
template <typename TBody>
void ParallelForOnIdleWorkers(int nCount, unsigned uiWork, unsigned uiWorkPerThread, unsigned uiMinTeamWork,
                              TBody&& body)
{
    if (nCount <= 0)
        return;
    const long long nWorthy = static_cast<long long>(uiWork) / std::max(1u, uiWorkPerThread);
    int nShares = 1;
    bool bTasks = false;
    int nTeam = 1;
    if (omp_get_level() == 0)
    {
        nTeam = NodeUpdateWorkers();
        if (uiWork >= uiMinTeamWork || AffinityLoop::UpdatesAloneWhileOthersWait())
            nShares = static_cast<int>(std::min<long long>(nWorthy, nTeam));
    }
    else if (const int nIdle = IdleLoopWorkers(); nIdle > 0)
    {
        // Two shares for each thread that can take one: a worker whose processor is slower, or taken
        // by another process, holds up the work by half a share at most, and a worker that runs dry
        // meanwhile finds shares left to take.
        nShares = static_cast<int>(std::min<long long>(nWorthy, 2LL * (nIdle + 1)));
        bTasks = true;
    }
    nShares = std::min(nShares, nCount);
    if (nShares < 2)
    {
        for (int i = 0; i < nCount; ++i)
            body(i);
        return;
    }
    // An item that throws (an allocation the memory bound refuses) must not leave a task or a team:
    // the first failure is kept, the items not yet begun are skipped, and it is thrown here once
    // every share has ended, as the same items run in order would have thrown it.
    std::exception_ptr pFailure;
    std::atomic<bool> bFailed{false};
    auto fnRun = [&](int i)
    {
        if (bFailed.load(std::memory_order_relaxed))
            return;
        try
        {
            body(i);
        }
        catch (...)
        {
#pragma omp critical(GrovixSharedItemFailure)
            {
                if (!pFailure)
                    pFailure = std::current_exception();
            }
            bFailed.store(true, std::memory_order_relaxed);
        }
    };
    auto* pRun = &fnRun;
    if (bTasks)
    {
        // The taskloop's task group ends when every share has run; this thread runs shares too.
#pragma omp taskloop num_tasks(nShares) firstprivate(pRun)
        for (int i = 0; i < nCount; ++i)
            (*pRun)(i);
    }
    else
    {
        // Items are taken one at a time: a thread the system has not scheduled yet (another process
        // holds its core) leaves its items to the others.
        std::atomic<int> nNext{0};
#pragma omp parallel num_threads(nTeam) firstprivate(pRun)
        {
            if (omp_get_thread_num() < nShares)
                for (int i = nNext.fetch_add(1, std::memory_order_relaxed); i < nCount;
                     i = nNext.fetch_add(1, std::memory_order_relaxed))
                    (*pRun)(i);
        }
    }
    if (pFailure)
        std::rethrow_exception(pFailure);
}
