// The block-affine parallel loop runs every index exactly once, on a worker numbered below the team
// size it was given, whatever the split of counts, teams and chunks, and also inside another parallel
// region (where the team shrinks to one thread).

#include "model/graph/AffinityLoop.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace
{
struct SLoopCase
{
    int nCount;
    int nThreads;
    int nChunk;
};

// Runs the loop and checks that each index ran once and on a valid worker.
void ExpectEveryIndexOnce(const SLoopCase& rCase)
{
    const size_t nCount = static_cast<size_t>(std::max(0, rCase.nCount));
    std::unique_ptr<std::atomic<int>[]> pRuns(new std::atomic<int>[nCount + 1]);
    for (size_t i = 0; i <= nCount; ++i)
        pRuns[i] = 0;
    std::atomic<int> nBadWorkers{0};
    ParallelForWithAffinity(rCase.nCount, rCase.nThreads, rCase.nChunk,
                            [&](int i, int t)
                            {
                                if (i >= 0 && static_cast<size_t>(i) < nCount)
                                    ++pRuns[static_cast<size_t>(i)];
                                else
                                    ++pRuns[nCount]; // out of range
                                if (t < 0 || t >= std::max(1, rCase.nThreads))
                                    ++nBadWorkers;
                            });
    int nWrong = 0;
    for (size_t i = 0; i < nCount; ++i)
        if (pRuns[i] != 1)
            ++nWrong;
    EXPECT_EQ(nWrong, 0) << "indices not run exactly once";
    EXPECT_EQ(pRuns[nCount].load(), 0) << "indices outside the range";
    EXPECT_EQ(nBadWorkers.load(), 0) << "worker numbers outside the team";
}

TEST(AffinityLoop, RunsEveryIndexOnceOnAValidWorker)
{
    const SLoopCase aCases[] = {
        {0, 4, 1},          // nothing to do
        {1, 4, 1},          // fewer indices than workers: most blocks are empty
        {3, 4, 1},          //
        {10, 1, 3},         // one worker runs on the calling thread
        {1000, 4, 7},       // chunks that do not divide the blocks
        {1000, 4, 5000},    // one chunk larger than every block
        {997, 3, 1},        // blocks of unequal length
        {64, 8, 0},         // a chunk below one is taken as one
        {5000, 6, 13},      //
        {1000, 4, 1 << 30}, // claims past the ends must not wrap the counters
    };
    const int nSavedThreads = omp_get_max_threads();
    omp_set_num_threads(8);
    for (const SLoopCase& rCase : aCases)
    {
        SCOPED_TRACE(testing::Message() << "count " << rCase.nCount << ", threads " << rCase.nThreads
                                        << ", chunk " << rCase.nChunk);
        ExpectEveryIndexOnce(rCase);
    }
    omp_set_num_threads(nSavedThreads);
}

TEST(AffinityLoop, UnequalWorkAndANestedCallStillRunEveryIndexOnce)
{
    // The first block costs far more than the others: the other workers take its chunks.
    std::vector<std::atomic<int>> vRuns(400);
    ParallelForWithAffinity(static_cast<int>(vRuns.size()), 4, 2,
                            [&](int i, int)
                            {
                                if (i < 100)
                                {
                                    volatile double f = 0.0;
                                    for (int k = 0; k < 20000; ++k)
                                        f = f + k;
                                }
                                ++vRuns[static_cast<size_t>(i)];
                            });
    for (size_t i = 0; i < vRuns.size(); ++i)
        ASSERT_EQ(vRuns[i].load(), 1) << "index " << i;

    // Called from inside a parallel region the team has one thread (unless nesting is on), which
    // works through all blocks.
    std::atomic<int> nNestedFailures{0};
#pragma omp parallel num_threads(2)
    {
        std::vector<std::atomic<int>> vNested(50);
        ParallelForWithAffinity(static_cast<int>(vNested.size()), 4, 3,
                                [&](int i, int) { ++vNested[static_cast<size_t>(i)]; });
        for (const std::atomic<int>& n : vNested)
            if (n.load() != 1)
                ++nNestedFailures;
    }
    EXPECT_EQ(nNestedFailures.load(), 0);
}

// Items shared with idle workers: every item runs once wherever the call comes from (a thread of no
// parallel region, a worker of an affinity loop whose other workers wait, a plain parallel region),
// and inside the affinity loop the waiting workers run some of them.
TEST(AffinityLoop, WorkSharedWithIdleWorkersRunsEveryItemOnceAndUsesTheWaitingWorkers)
{
    const int nSavedThreads = omp_get_max_threads();
    omp_set_num_threads(4);
    EXPECT_EQ(IdleLoopWorkers(), 0) << "outside a loop no worker waits";

    struct SRecord
    {
        std::vector<std::atomic<int>> vRuns = std::vector<std::atomic<int>>(64);
        std::mutex mutex;
        std::set<std::thread::id> setThreads;
        void Run(int i)
        {
            ++vRuns[static_cast<size_t>(i)];
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            const std::lock_guard<std::mutex> cLock(mutex);
            setThreads.insert(std::this_thread::get_id());
        }
        int Wrong() const
        {
            int n = 0;
            for (const std::atomic<int>& r : vRuns)
                n += r.load() != 1 ? 1 : 0;
            return n;
        }
    };

    // From a thread of no parallel region: a team of up to four threads for work of at least the
    // team's minimum; less work, or work below two shares, runs on the calling thread.
    const struct
    {
        unsigned uiWork;
        unsigned uiMinTeamWork;
        bool bShared;
    } aCases[] = {{6400, 6400, true}, {6400, 6401, false}, {150, 0, false}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "work " << rCase.uiWork << ", team minimum " << rCase.uiMinTeamWork);
        SRecord sRecord;
        ParallelForOnIdleWorkers(64, rCase.uiWork, 100, rCase.uiMinTeamWork, [&](int i) { sRecord.Run(i); });
        EXPECT_EQ(sRecord.Wrong(), 0);
        EXPECT_EQ(sRecord.setThreads.size() > 1u, rCase.bShared);
    }
    // One item in a loop of four workers: the three others run dry and wait; the item hands them its
    // own items.
    {
        SRecord sRecord;
        std::atomic<int> nSeenIdle{-1};
        ParallelForWithAffinity(
            1, 4, 1,
            [&](int, int)
            {
                const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (IdleLoopWorkers() < omp_get_num_threads() - 1 &&
                       std::chrono::steady_clock::now() < tEnd)
                    std::this_thread::yield();
                nSeenIdle = IdleLoopWorkers();
                // No team would be started for this work: the waiting workers take it.
                ParallelForOnIdleWorkers(64, 64 * 100, 100, 1u << 30, [&](int i) { sRecord.Run(i); });
            });
        EXPECT_EQ(sRecord.Wrong(), 0);
        if (nSeenIdle.load() > 0)
            EXPECT_GT(sRecord.setThreads.size(), 1u) << nSeenIdle.load() << " workers waited";
        else
            ADD_FAILURE() << "no worker of a four-thread loop ran dry";
        EXPECT_EQ(IdleLoopWorkers(), 0) << "the loop's count ends with the loop";
    }
    // Inside a plain parallel region nobody is known to wait: each thread runs its items itself.
    {
        std::atomic<int> nWrong{0};
#pragma omp parallel num_threads(2)
        {
            SRecord sRecord;
            ParallelForOnIdleWorkers(64, 64 * 100, 100, 0, [&](int i) { sRecord.Run(i); });
            nWrong += sRecord.Wrong() + (sRecord.setThreads.size() == 1u ? 0 : 1);
        }
        EXPECT_EQ(nWrong.load(), 0);
    }
    omp_set_num_threads(nSavedThreads);
}

// A waiting worker held up on its first item (its processor slower, or taken by another process)
// holds no more than the items of one of two shares per thread: the other threads take the rest as
// they come free. With one share per thread it would hold a quarter of the items of a four-thread loop.
TEST(AffinityLoop, AThreadHeldUpOnItsItemLeavesTheOtherSharesToTheOthers)
{
    const int nSavedThreads = omp_get_max_threads();
    omp_set_num_threads(4);
    constexpr int c_nItems = 64;
    std::vector<std::atomic<int>> vRuns(c_nItems);
    std::vector<std::thread::id> vThreadOfItem(c_nItems);
    std::atomic<int> nSeenIdle{-1};
    ParallelForWithAffinity(
        1, 4, 1,
        [&](int, int)
        {
            const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (IdleLoopWorkers() < omp_get_num_threads() - 1 && std::chrono::steady_clock::now() < tEnd)
                std::this_thread::yield();
            nSeenIdle = IdleLoopWorkers();
            ParallelForOnIdleWorkers(c_nItems, c_nItems * 100, 100, 1u << 30,
                                     [&](int i)
                                     {
                                         ++vRuns[static_cast<size_t>(i)];
                                         vThreadOfItem[static_cast<size_t>(i)] = std::this_thread::get_id();
                                         // The first item holds its thread up.
                                         std::this_thread::sleep_for(
                                             std::chrono::microseconds(i == 0 ? 200000 : 200));
                                     });
        });
    omp_set_num_threads(nSavedThreads);
    ASSERT_EQ(nSeenIdle.load(), 3) << "the three other workers of the loop ran dry";
    for (const std::atomic<int>& r : vRuns)
        EXPECT_EQ(r.load(), 1);
    int nHeldUp = 0;
    for (const std::thread::id& id : vThreadOfItem)
        nHeldUp += id == vThreadOfItem[0] ? 1 : 0;
    // Two shares for each of four threads: eight items each.
    EXPECT_LE(nHeldUp, c_nItems / 8);
}

// An item that throws ends the shared work with that exception on the calling thread, from a team of
// its own and from the tasks of an affinity loop alike: nothing escapes a task or a team (which would
// end the program), and no item runs twice.
TEST(AffinityLoop, AnItemThatThrowsEndsTheSharedWorkWithItsException)
{
    const int nSavedThreads = omp_get_max_threads();
    omp_set_num_threads(4);
    auto Share = [](std::vector<std::atomic<int>>& vRuns)
    {
        ParallelForOnIdleWorkers(static_cast<int>(vRuns.size()), 64 * 100, 100, 0,
                                 [&](int i)
                                 {
                                     ++vRuns[static_cast<size_t>(i)];
                                     if (i == 20)
                                         throw std::bad_alloc();
                                     std::this_thread::sleep_for(std::chrono::microseconds(200));
                                 });
    };
    auto Check = [](const std::vector<std::atomic<int>>& vRuns)
    {
        EXPECT_EQ(vRuns[20].load(), 1);
        for (const std::atomic<int>& r : vRuns)
            EXPECT_LE(r.load(), 1);
    };
    {
        std::vector<std::atomic<int>> vRuns(64);
        EXPECT_THROW(Share(vRuns), std::bad_alloc);
        Check(vRuns);
    }
    {
        std::vector<std::atomic<int>> vRuns(64);
        std::atomic<int> nCaught{0};
        ParallelForWithAffinity(1, 4, 1,
                                [&](int, int)
                                {
                                    const auto tEnd =
                                        std::chrono::steady_clock::now() + std::chrono::seconds(5);
                                    while (IdleLoopWorkers() < omp_get_num_threads() - 1 &&
                                           std::chrono::steady_clock::now() < tEnd)
                                        std::this_thread::yield();
                                    try
                                    {
                                        Share(vRuns);
                                    }
                                    catch (const std::bad_alloc&)
                                    {
                                        ++nCaught;
                                    }
                                });
        EXPECT_EQ(nCaught.load(), 1);
        Check(vRuns);
    }
    omp_set_num_threads(nSavedThreads);
}
// A team started for shared work on a thread of no parallel region has the pool's size, and only as
// many of its threads as the work is worth take items: the pool's threads outlive it (a team of
// another size ends some of them, and the next loop starts new ones). A thread that updates a level
// of few nodes alone (CAloneScope) shares any work worth two threads; elsewhere only work of the
// team's minimum.
TEST(AffinityLoop, TeamsForSharedWorkKeepThePoolThreadsAndTakeOnlyTheThreadsTheWorkIsWorth)
{
    const int nSavedThreads = omp_get_max_threads();
    omp_set_num_threads(4);
    if (NodeUpdateWorkers() < 4)
    {
        omp_set_num_threads(nSavedThreads);
        GTEST_SKIP() << "fewer than four cores";
    }
    // Each thread takes a number the first time it runs here: a thread started anew has a number no
    // earlier thread had.
    static std::atomic<int> s_nThreadsSeen{0};
    auto ThreadNumber = []
    {
        thread_local const int t_nNumber = ++s_nThreadsSeen;
        return t_nNumber;
    };
    auto TeamNumbers = [&]
    {
        std::set<int> setNumbers;
        std::mutex cMutex;
#pragma omp parallel num_threads(4)
        {
            const int nNumber = ThreadNumber();
            const std::lock_guard<std::mutex> cLock(cMutex);
            setNumbers.insert(nNumber);
        }
        return setNumbers;
    };
    const std::set<int> setPool = TeamNumbers();

    const struct
    {
        bool bAlone;
        unsigned uiMinTeamWork;
        size_t nThreads;
    } aCases[] = {{false, 200, 2}, {true, 1u << 30, 2}, {false, 1u << 30, 1}, {true, 0, 2}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << (rCase.bAlone ? "alone" : "not alone") << ", team minimum " << rCase.uiMinTeamWork);
        const AffinityLoop::CAloneScope cAlone(rCase.bAlone);
        std::mutex cMutex;
        std::set<std::thread::id> setThreads;
        // Sixteen items worth two threads (200 units, 100 a thread). Where a second thread is due, each
        // item waits until one joined, so that a thread the system starts late on a loaded machine still
        // finds items left (the time limit is a hang guard for a second thread that never comes).
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        ParallelForOnIdleWorkers(16, 200, 100, rCase.uiMinTeamWork,
                                 [&](int)
                                 {
                                     {
                                         const std::lock_guard<std::mutex> cLock(cMutex);
                                         setThreads.insert(std::this_thread::get_id());
                                     }
                                     for (;;)
                                     {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                         const std::lock_guard<std::mutex> cLock(cMutex);
                                         if (setThreads.size() >= rCase.nThreads ||
                                             std::chrono::steady_clock::now() >= tEnd)
                                             break;
                                     }
                                 });
        EXPECT_EQ(setThreads.size(), rCase.nThreads);
    }
    EXPECT_EQ(TeamNumbers(), setPool) << "threads of the pool ended";
    omp_set_num_threads(nSavedThreads);
}
} // namespace
