// Worker counts from the processor topology: one node-update worker per physical core the process may
// use, never more than OpenMP's thread count.

#include "platform/CpuTopology.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>

#include <algorithm>

TEST(CpuTopology, NodeUpdatesTakeOneWorkerPerCoreUpToTheThreadCount)
{
    cpu_set_t sMask;
    CPU_ZERO(&sMask);
    ASSERT_EQ(sched_getaffinity(0, sizeof(sMask), &sMask), 0);
    const int nProcessors = CPU_COUNT(&sMask);
    const int nCores = AvailablePhysicalCores();
    EXPECT_GE(nCores, 1);
    EXPECT_LE(nCores, nProcessors);

    const int nBefore = omp_get_max_threads();
    for (int nThreads : {1, 2, nProcessors, 2 * nProcessors})
    {
        omp_set_num_threads(nThreads);
        EXPECT_EQ(NodeUpdateWorkers(), std::min(nThreads, nCores)) << nThreads << " threads";
    }
    omp_set_num_threads(nBefore);
}
