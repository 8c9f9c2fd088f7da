#include "model/graph/NodeMemory.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace
{
using NodeMemory::c_nSlabBytes;

constexpr std::size_t c_nAlignment = 16;
constexpr std::size_t c_nLargestInSlab = c_nSlabBytes / 4;
constexpr std::align_val_t c_eSlabAlignment{64};

// Nodes freed minus nodes cut, plus the count of nodes cut once the owning thread moved on (retired
// the slab): zero then means every node is gone. Before retirement only frees change it, so it stays
// at or below zero, and whoever brings a retired slab to zero frees it.
struct alignas(64) SSlab
{
    std::atomic<std::int64_t> m_nBalance{0};
};

// Every block starts with its slab (null for a block of its own), padded to the alignment.
struct SPrefix
{
    SSlab* m_pSlab;
    std::size_t m_nUnused;
};
static_assert(sizeof(SPrefix) == c_nAlignment, "blocks keep their alignment");

constexpr std::size_t c_nFirstOffset = (sizeof(SSlab) + c_nAlignment - 1) / c_nAlignment * c_nAlignment;

std::atomic<std::size_t> g_nLiveSlabs{0};

void FreeSlab(SSlab* pSlab)
{
    pSlab->~SSlab();
    ::operator delete(static_cast<void*>(pSlab), c_eSlabAlignment);
    g_nLiveSlabs.fetch_sub(1, std::memory_order_relaxed);
}

// The slab a thread cuts from. Trivially destructible, so that it stays usable while the thread ends.
struct SCurrentSlab
{
    SSlab* m_pSlab;
    char* m_pNext;
    char* m_pEnd;
    std::int64_t m_nCut;
    bool m_bRegistered;
    bool m_bClosed;
};
thread_local SCurrentSlab t_cCurrent{};

void Retire(SCurrentSlab& rCurrent)
{
    SSlab* pSlab = rCurrent.m_pSlab;
    if (pSlab == nullptr)
        return;
    const std::int64_t nCut = rCurrent.m_nCut;
    rCurrent.m_pSlab = nullptr;
    rCurrent.m_pNext = rCurrent.m_pEnd = nullptr;
    rCurrent.m_nCut = 0;
    if (pSlab->m_nBalance.fetch_add(nCut, std::memory_order_acq_rel) + nCut == 0)
        FreeSlab(pSlab);
}

// Hands the thread's slab over when the thread ends; later nodes of the thread get blocks of their own.
struct SSlabCloser
{
    ~SSlabCloser()
    {
        t_cCurrent.m_bClosed = true;
        Retire(t_cCurrent);
    }
};
thread_local SSlabCloser t_cCloser;

void* AllocateOwnBlock(std::size_t nBytes)
{
    SPrefix* pPrefix = static_cast<SPrefix*>(::operator new(sizeof(SPrefix) + nBytes));
    pPrefix->m_pSlab = nullptr;
    return pPrefix + 1;
}

void StartSlab(SCurrentSlab& rCurrent)
{
    Retire(rCurrent);
    char* pMemory = static_cast<char*>(::operator new(c_nSlabBytes, c_eSlabAlignment));
    rCurrent.m_pSlab = new (pMemory) SSlab;
    rCurrent.m_pNext = pMemory + c_nFirstOffset;
    rCurrent.m_pEnd = pMemory + c_nSlabBytes;
    rCurrent.m_nCut = 0;
    g_nLiveSlabs.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

namespace NodeMemory
{
void* Allocate(std::size_t nBytes)
{
    if (nBytes > SIZE_MAX - c_nSlabBytes)
        throw std::bad_alloc();
    const std::size_t nBlock = sizeof(SPrefix) + (nBytes + c_nAlignment - 1) / c_nAlignment * c_nAlignment;
    if (nBytes > c_nLargestInSlab)
        return AllocateOwnBlock(nBytes);
    SCurrentSlab& rCurrent = t_cCurrent;
    if (rCurrent.m_bClosed)
        return AllocateOwnBlock(nBytes);
    if (!rCurrent.m_bRegistered)
    {
        rCurrent.m_bRegistered = true;
        // The first use of the closer registers its destructor for the end of this thread.
        static_cast<void>(&t_cCloser);
    }
    if (rCurrent.m_pSlab == nullptr || static_cast<std::size_t>(rCurrent.m_pEnd - rCurrent.m_pNext) < nBlock)
        StartSlab(rCurrent);
    SPrefix* pPrefix = reinterpret_cast<SPrefix*>(rCurrent.m_pNext);
    rCurrent.m_pNext += nBlock;
    ++rCurrent.m_nCut;
    pPrefix->m_pSlab = rCurrent.m_pSlab;
    return pPrefix + 1;
}

void Free(void* p) noexcept
{
    if (p == nullptr)
        return;
    SPrefix* pPrefix = static_cast<SPrefix*>(p) - 1;
    SSlab* pSlab = pPrefix->m_pSlab;
    if (pSlab == nullptr)
    {
        ::operator delete(static_cast<void*>(pPrefix));
        return;
    }
    if (pSlab->m_nBalance.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeSlab(pSlab);
}

std::size_t LiveSlabs()
{
    return g_nLiveSlabs.load(std::memory_order_relaxed);
}
} // namespace NodeMemory
