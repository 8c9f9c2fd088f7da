#pragma once
// Memory for node objects. A parallel update makes thousands of nodes on its workers. From the general
// heap, every node costs a locked arena operation, and on a worker that lock waits for the stores of
// the node made just before it: those stores miss the cache whenever another thread (the GUI thread
// deleting the last tree) freed the memory, so node creation ran at half speed on the workers.
// Here each thread cuts its nodes one after the other from a slab of its own, without any atomic
// operation, so that the nodes a worker makes also lie side by side as before. A slab goes back to the
// general heap once the thread has moved on to another slab and the last of its nodes is freed; any
// thread may free any node.

#include <cstddef>

namespace NodeMemory
{
// Bytes of one slab; objects larger than a quarter of it get a block of their own from the general
// heap. A slab stays while any of its nodes lives: the size bounds what a few long-lived nodes hold.
constexpr std::size_t c_nSlabBytes = 32 * 1024;

// At least nBytes, aligned to 16 bytes; throws std::bad_alloc when memory runs out.
void* Allocate(std::size_t nBytes);
// Frees a block of Allocate (null is ignored).
void Free(void* p) noexcept;

// The slabs currently held, for tests: in use by a thread or still holding a live node.
std::size_t LiveSlabs();
} // namespace NodeMemory
