// Worker counts from the processor topology: one node-update worker per physical core the process may
// use, never more than OpenMP's thread count.

#include "platform/CpuTopology.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

namespace
{
// A processor of a topology fixture: its number and its package and core (-1: no file).
struct SFixtureCpu
{
    int m_nCpu;
    int m_nPackage;
    int m_nCore;
};

struct SCoreCountCase
{
    const char* m_szName;
    std::vector<SFixtureCpu> m_vCpus;
    // The processors asked about (the affinity mask); every fixture processor when empty.
    std::vector<int> m_vProcessors;
    int m_nCores;
};

// Writes the fixture as the system lays out its processor folders.
void WriteTopology(const std::filesystem::path& cRoot, const std::vector<SFixtureCpu>& vCpus)
{
    for (const SFixtureCpu& rCpu : vCpus)
    {
        const std::filesystem::path cFolder = cRoot / ("cpu" + std::to_string(rCpu.m_nCpu)) / "topology";
        std::filesystem::create_directories(cFolder);
        if (rCpu.m_nPackage >= 0)
            std::ofstream(cFolder / "physical_package_id") << rCpu.m_nPackage << "\n";
        if (rCpu.m_nCore >= 0)
            std::ofstream(cFolder / "core_id") << rCpu.m_nCore << "\n";
    }
}
} // namespace

TEST(CpuTopology, CountsEachCoreOfEachPackageOnce)
{
    const std::vector<SCoreCountCase> vCases = {
        {"one package, one thread per core", {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}}, {}, 4},
        // Core numbers start again in every package.
        {"two packages with the same core numbers", {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}}, {}, 4},
        {"hyperthreads", {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 1}}, {}, 2},
        {"two packages with hyperthreads",
         {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {4, 0, 0}, {5, 0, 1}, {6, 1, 0}, {7, 1, 1}},
         {},
         4},
        // Core numbers with gaps, as some processors number them.
        {"sparse core numbers", {{0, 0, 0}, {1, 0, 4}, {2, 0, 8}, {3, 0, 4}}, {}, 3},
        {"both threads of one core in the mask", {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 1}}, {0, 2}, 1},
        {"one thread of each package in the mask", {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}}, {0, 2}, 2},
        {"a processor without a core number", {{0, 0, 0}, {1, 0, 0}, {2, 0, -1}}, {}, 3},
        {"a processor without a package number", {{0, 0, 0}, {1, -1, 0}}, {}, 2},
        {"no processor", {}, {}, 1},
    };
    const std::filesystem::path cBase =
        std::filesystem::temp_directory_path() / ("grovix-cpu-topology-" + std::to_string(::getpid()));
    for (size_t i = 0; i < vCases.size(); ++i)
    {
        const SCoreCountCase& rCase = vCases[i];
        const std::filesystem::path cRoot = cBase / std::to_string(i);
        WriteTopology(cRoot, rCase.m_vCpus);
        std::vector<int> vProcessors = rCase.m_vProcessors;
        if (vProcessors.empty())
            for (const SFixtureCpu& rCpu : rCase.m_vCpus)
                vProcessors.push_back(rCpu.m_nCpu);
        EXPECT_EQ(CountPhysicalCores(cRoot.string(), vProcessors), rCase.m_nCores) << rCase.m_szName;
    }
    std::filesystem::remove_all(cBase);
}
