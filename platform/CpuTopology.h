#pragma once
// The processor cores this process may run on, for sizing worker teams: one worker per physical core
// does the most for compute-bound node updates, whatever the number of hardware threads per core.

#include <string>
#include <vector>

// Physical cores among the processors the process may run on (its affinity mask); at least 1. Read
// from the system once.
int AvailablePhysicalCores();

// Physical cores among the given processors, read from a topology tree laid out as the system's
// "/sys/devices/system/cpu" (cpuN/topology/physical_package_id and core_id): a core number is unique
// only within its package, so each distinct (package, core) pair counts once. When a processor's
// topology cannot be read every processor counts as a core. At least 1.
int CountPhysicalCores(const std::string& strCpuFolder, const std::vector<int>& vProcessors);

// The workers of the node updates: one per physical core, never more than OpenMP's thread count.
int NodeUpdateWorkers();
