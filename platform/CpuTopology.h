#pragma once
// The processor cores this process may run on, for sizing worker teams: one worker per physical core
// does the most for compute-bound node updates, whatever the number of hardware threads per core.

// Physical cores among the processors the process may run on (its affinity mask); at least 1. Read
// from the system once.
int AvailablePhysicalCores();

// The workers of the node updates: one per physical core, never more than OpenMP's thread count.
int NodeUpdateWorkers();

// OpenMP's idle workers sleep instead of spinning, so that a loaded machine (another program, or a
// neighbouring test) does not slow every small parallel loop to a crawl. OpenMP reads its environment
// once, before main: unless the environment already names a wait policy, this sets the passive one
// and starts the program again with the same arguments. Call it first thing in main.
void RestartWithPassiveWaiting(char** argv);
