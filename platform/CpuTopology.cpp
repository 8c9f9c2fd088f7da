#include "platform/CpuTopology.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <utility>

namespace
{
// A number in a topology file of the processor; -1 when it cannot be read.
int ReadTopologyValue(const std::string& strCpuFolder, int nCpu, const char* szName)
{
    std::ifstream cFile(strCpuFolder + "/cpu" + std::to_string(nCpu) + "/topology/" + szName);
    int nValue = -1;
    if (!(cFile >> nValue))
        return -1;
    return nValue;
}

// The processors of the process's affinity mask; empty when it cannot be read.
std::vector<int> AffinityProcessors()
{
    std::vector<int> vProcessors;
    cpu_set_t sMask;
    CPU_ZERO(&sMask);
    if (sched_getaffinity(0, sizeof(sMask), &sMask) != 0)
        return vProcessors;
    for (int nCpu = 0; nCpu < CPU_SETSIZE; ++nCpu)
        if (CPU_ISSET(nCpu, &sMask))
            vProcessors.push_back(nCpu);
    return vProcessors;
}
} // namespace

int CountPhysicalCores(const std::string& strCpuFolder, const std::vector<int>& vProcessors)
{
    std::set<std::pair<int, int>> setCores;
    for (const int nCpu : vProcessors)
    {
        const int nPackage = ReadTopologyValue(strCpuFolder, nCpu, "physical_package_id");
        const int nCore = ReadTopologyValue(strCpuFolder, nCpu, "core_id");
        // Without a topology every processor counts as a core.
        if (nPackage < 0 || nCore < 0)
            return std::max(1, static_cast<int>(vProcessors.size()));
        setCores.insert({nPackage, nCore});
    }
    return std::max(1, static_cast<int>(setCores.size()));
}

int AvailablePhysicalCores()
{
    static const int s_nCores = CountPhysicalCores("/sys/devices/system/cpu", AffinityProcessors());
    return s_nCores;
}

int NodeUpdateWorkers()
{
    return std::max(1, std::min(omp_get_max_threads(), AvailablePhysicalCores()));
}
