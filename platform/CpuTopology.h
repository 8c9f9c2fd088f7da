#pragma once
// The processor cores this process may run on, for sizing worker teams: one worker per physical core
// does the most for compute-bound node updates, whatever the number of hardware threads per core.

// Physical cores among the processors the process may run on (its affinity mask); at least 1. Read
// from the system once.
int AvailablePhysicalCores();

// The workers of the node updates: one per physical core, never more than OpenMP's thread count.
int NodeUpdateWorkers();
