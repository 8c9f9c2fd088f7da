#pragma once
// Allocator settings for the whole process, made once at start-up before any thread exists.

// Keeps the memory a compute frees for the next one: a new or regenerated tree allocates its nodes
// again on every worker thread, and memory handed back to the system between two computes is paid for
// again as page faults (and with the system's memory-map lock, which serialises the workers). Large
// blocks come from the heap as well, for the same reason.
void ConfigureProcessHeap();
