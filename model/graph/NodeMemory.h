#pragma once
// Memory for node objects. A parallel update makes thousands of nodes on its workers. From the general
// heap, every node costs a locked arena operation, and on a worker that lock waits for the stores of
// the node made just before it: those stores miss the cache whenever another thread (the GUI thread
// deleting the last tree) freed the memory, so node creation ran at half speed on the workers.
// Here each thread cuts its nodes one after the other from a slab of its own, without a lock or an
// atomic read-modify-write, so that the nodes a worker makes also lie side by side as before. Any
// thread may free any node. A slab goes back to the general heap once it is retired (its thread moved
// on to another slab, or ended with little room left in it) and the last of its nodes is freed; a
// thread that ends with room left hands its slab to the next thread that needs one.
//
// Space of freed nodes is not reused inside a slab: a slab stays while any of its nodes lives, so a
// few long-lived nodes can hold up to a slab each. Replacing a tree frees the slabs its nodes alone
// held (a slab a thread still cuts from, or one an ended thread left, stays for the next nodes).

#include <cstddef>

// 1 when the address sanitizer instruments this build (g++ defines __SANITIZE_ADDRESS__, clang answers
// __has_feature), else 0. Such a build gives every node a block of its own, so that the sanitizer sees
// each node's bounds and lifetime.
#if defined(__SANITIZE_ADDRESS__)
#define GROVIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GROVIX_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef GROVIX_ADDRESS_SANITIZER
#define GROVIX_ADDRESS_SANITIZER 0
#endif

namespace NodeMemory
{
// Bytes of one slab; objects larger than a quarter of it get a block of their own from the general
// heap.
constexpr std::size_t c_nSlabBytes = 32 * 1024;

// At least nBytes, aligned to 16 bytes; throws std::bad_alloc when memory runs out.
void* Allocate(std::size_t nBytes);
// Frees a block of Allocate (null is ignored).
void Free(void* p) noexcept;

// Retires the slabs ended threads left (each goes back once its last node is freed); for tests.
void RetireLeftSlabs();
// The slabs currently held (being cut from, left by an ended thread, or holding a live node).
std::size_t LiveSlabs();
// Every block handed out from now on is filled with this byte (0..255; anything else: no fill), so
// that tests can tell a field the constructor leaves unset from one it sets.
void SetBlockFill(int nFill);
} // namespace NodeMemory
