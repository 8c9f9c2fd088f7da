#include "platform/ProcessHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ConfigureProcessHeap()
{
#if defined(__GLIBC__)
    // Free space at the top of a heap up to this size stays with the process (the default hands
    // back anything over 128 KiB, so each compute faults its nodes' memory in again).
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Each heap grows by this much beyond a request, in fewer and larger steps.
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    // Blocks up to 32 MiB (the largest the allocator allows here) come from the heap and are reused,
    // rather than mapped and unmapped each time (setting the trim threshold fixes this threshold at
    // its 128 KiB start otherwise).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Small freed blocks merge with their neighbours at once instead of waiting in the fast lists.
    // Small arrays (of node values, of child lists) lie between larger blocks; when the model frees a
    // tree, a small block held in a fast list keeps the blocks around it apart, and the worker that
    // makes the next tree then takes them back one by one from the sorted lists, where merged memory
    // is cut off the top of its heap in order.
    mallopt(M_MXFAST, 0);
#endif
}
