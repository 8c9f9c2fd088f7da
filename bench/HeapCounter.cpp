/*
 * Replaces the global operator new and delete so that the heap bytes a stretch of code holds, and
 * their peak, can be measured. Every form of new ends in malloc or posix_memalign through one
 * retry loop, and every form of delete ends in free. Both sides update shared atomic counters, but
 * only between Start and Stop. Sizes come from the allocator itself, so the figures are usable
 * block sizes, which can exceed the bytes requested.
 */
#include "bench/HeapCounter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> g_bCounting{false};
std::atomic<std::int64_t> g_nHeld{0};
std::atomic<std::int64_t> g_nPeak{0};

void Taken(void* p)
{
    if (!g_bCounting.load(std::memory_order_relaxed))
        return;
    const auto n = static_cast<std::int64_t>(malloc_usable_size(p));
    // fetch_add returns the value before the addition, so n is added again to get this thread's
    // new total.
    const std::int64_t nHeld = g_nHeld.fetch_add(n, std::memory_order_relaxed) + n;
    std::int64_t nPeak = g_nPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads nPeak, so the loop ends once another thread has stored a higher
    // peak: with nHeld 100 and a peak raised from 80 to 120 meanwhile, 120 stays.
    while (nHeld > nPeak && !g_nPeak.compare_exchange_weak(nPeak, nHeld, std::memory_order_relaxed))
    {
    }
}

void Given(void* p)
{
    if (p != nullptr && g_bCounting.load(std::memory_order_relaxed))
        g_nHeld.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

// Memory from fnAllocate (null when there is none), counted; the new handler is asked for more until
// there is, as operator new does.
template <typename TAllocate> void* TakeFrom(TAllocate fnAllocate)
{
    for (;;)
    {
        if (void* p = fnAllocate())
        {
            Taken(p);
            return p;
        }
        std::new_handler fnHandler = std::get_new_handler();
        if (fnHandler == nullptr)
            throw std::bad_alloc();
        // The handler may free memory, install another handler or throw; it is fetched anew each
        // round.
        fnHandler();
    }
}

void* Take(std::size_t n)
{
    // malloc(0) may return null, which TakeFrom would take for exhausted memory.
    return TakeFrom([n] { return std::malloc(n == 0 ? 1 : n); });
}

void* TakeAligned(std::size_t n, std::align_val_t eAlign)
{
    // posix_memalign rejects alignments below the size of a pointer: with 8-byte pointers, 4
    // becomes 8.
    const auto nAlign = std::max(static_cast<std::size_t>(eAlign), sizeof(void*));
    return TakeFrom(
        [n, nAlign]() -> void*
        {
            void* p = nullptr;
            return posix_memalign(&p, nAlign, n == 0 ? 1 : n) == 0 ? p : nullptr;
        });
}

void Give(void* p) noexcept
{
    // The size must be read while the block is still allocated, so this comes before free.
    Given(p);
    std::free(p);
}
} // namespace

namespace HeapCounter
{
void Start()
{
    g_bCounting.store(false);
    g_nHeld.store(0);
    g_nPeak.store(0);
    g_bCounting.store(true);
}

void Stop()
{
    // The counters keep their values for reading, but later frees no longer lower them.
    g_bCounting.store(false);
}

std::int64_t Held()
{
    return g_nHeld.load();
}

std::int64_t Peak()
{
    return g_nPeak.load();
}

void ResetPeak()
{
    // The next peak starts from what is held now: with 300 held and a peak of 900, it drops to
    // 300.
    g_nPeak.store(g_nHeld.load());
}
} // namespace HeapCounter

void* operator new(std::size_t n)
{
    return Take(n);
}
void* operator new[](std::size_t n)
{
    return Take(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try
    {
        return Take(n);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try
    {
        return Take(n);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t eAlign)
{
    return TakeAligned(n, eAlign);
}
void* operator new[](std::size_t n, std::align_val_t eAlign)
{
    return TakeAligned(n, eAlign);
}
void* operator new(std::size_t n, std::align_val_t eAlign, const std::nothrow_t&) noexcept
{
    try
    {
        return TakeAligned(n, eAlign);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t eAlign, const std::nothrow_t&) noexcept
{
    try
    {
        return TakeAligned(n, eAlign);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    Give(p);
}
void operator delete[](void* p) noexcept
{
    Give(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Give(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Give(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Give(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Give(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Give(p);
}
// Size and alignment can be ignored, since free also releases posix_memalign blocks.
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Give(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Give(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Give(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Give(p);
}
