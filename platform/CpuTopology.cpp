#include "platform/CpuTopology.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace
{
// A number in a topology file of the processor; -1 when it cannot be read.
int ReadTopologyValue(int nCpu, const char* szName)
{
    std::ifstream cFile("/sys/devices/system/cpu/cpu" + std::to_string(nCpu) + "/topology/" + szName);
    int nValue = -1;
    if (!(cFile >> nValue))
        return -1;
    return nValue;
}

int CountPhysicalCores()
{
    cpu_set_t sMask;
    CPU_ZERO(&sMask);
    if (sched_getaffinity(0, sizeof(sMask), &sMask) != 0)
        return 1;
    std::set<std::pair<int, int>> setCores;
    int nProcessors = 0;
    bool bTopologyKnown = true;
    for (int nCpu = 0; nCpu < CPU_SETSIZE; ++nCpu)
    {
        if (!CPU_ISSET(nCpu, &sMask))
            continue;
        ++nProcessors;
        const int nPackage = ReadTopologyValue(nCpu, "physical_package_id");
        const int nCore = ReadTopologyValue(nCpu, "core_id");
        if (nPackage < 0 || nCore < 0)
            bTopologyKnown = false;
        setCores.insert({nPackage, nCore});
    }
    // Without a topology every processor counts as a core.
    const int nCores = bTopologyKnown ? static_cast<int>(setCores.size()) : nProcessors;
    return std::max(1, nCores);
}
} // namespace

int AvailablePhysicalCores()
{
    static const int s_nCores = CountPhysicalCores();
    return s_nCores;
}

int NodeUpdateWorkers()
{
    return std::max(1, std::min(omp_get_max_threads(), AvailablePhysicalCores()));
}
