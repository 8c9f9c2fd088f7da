#include "model/graph/NodeMemory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace
{
using NodeMemory::c_nSlabBytes;

constexpr std::size_t c_nAlignment = 16;
constexpr std::size_t c_nLargestInSlab = c_nSlabBytes / 4;
// A thread that ends leaves its slab to the next thread that needs one while this much is left.
constexpr std::size_t c_nLeastToPassOn = 1024;
// Slabs start on a cache line, and the balance has the first line to itself, so that frees do not
// write into a node's line.
constexpr std::align_val_t c_eSlabAlignment{64};

// The slab's balance: the count of blocks cut from it, added once its last owner moved on (retired
// it), minus the blocks freed. Before retirement only frees change it, so it stays at or below zero;
// after it, whoever brings it to zero frees the slab.
struct SSlab
{
    std::atomic<std::int64_t> m_nBalance{0};
};

constexpr std::size_t c_nFirstOffset = 64;
static_assert(sizeof(SSlab) <= c_nFirstOffset, "the balance fits in front of the blocks");

// Every block starts with its slab (null for a block of its own), padded to the alignment.
struct SPrefix
{
    SSlab* m_pSlab;
    std::size_t m_nUnused;
};
static_assert(sizeof(SPrefix) == c_nAlignment, "blocks keep their alignment");
// Kinds of no more than the default alignment come here (the others take the aligned operators).
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ <= c_nAlignment, "blocks are aligned like operator new's");

std::atomic<std::size_t> g_nLiveSlabs{0};
std::atomic<int> g_nBlockFill{-1};

// A slab being cut from: by a thread, or left by a thread that ended.
struct SCutState
{
    SSlab* m_pSlab;
    char* m_pNext;
    char* m_pEnd;
    std::int64_t m_nCut;
};

// Slabs of ended threads with room left. Never destroyed: threads end (and nodes are freed) while
// the process ends too.
struct SLeftSlabs
{
    std::mutex m_cMutex;
    std::vector<SCutState> m_vSlabs;
};

SLeftSlabs& LeftSlabs()
{
    static SLeftSlabs* s_pLeft = new SLeftSlabs;
    return *s_pLeft;
}

void FreeSlab(SSlab* pSlab)
{
    pSlab->~SSlab();
    ::operator delete(static_cast<void*>(pSlab), c_eSlabAlignment);
    g_nLiveSlabs.fetch_sub(1, std::memory_order_relaxed);
}

// The calling thread's slab. Trivially destructible, so that it stays usable while the thread ends.
struct SCurrentSlab
{
    SCutState m_cState;
    bool m_bRegistered;
    bool m_bClosed;
};
thread_local SCurrentSlab t_cCurrent{};

void Retire(SCutState& rState)
{
    SSlab* pSlab = rState.m_pSlab;
    if (pSlab == nullptr)
        return;
    const std::int64_t nCut = rState.m_nCut;
    rState = SCutState{};
    if (pSlab->m_nBalance.fetch_add(nCut, std::memory_order_acq_rel) + nCut == 0)
        FreeSlab(pSlab);
}

// When the thread ends, its slab goes to the next thread that starts one (OpenMP ends and starts
// workers as team sizes change: each would otherwise leave a slab held by its few nodes), or is
// retired when little is left of it. Later nodes of the thread get blocks of their own.
struct SSlabCloser
{
    ~SSlabCloser()
    {
        SCurrentSlab& rCurrent = t_cCurrent;
        rCurrent.m_bClosed = true;
        SCutState& rState = rCurrent.m_cState;
        if (rState.m_pSlab != nullptr &&
            static_cast<std::size_t>(rState.m_pEnd - rState.m_pNext) >= c_nLeastToPassOn)
        {
            SLeftSlabs& rLeft = LeftSlabs();
            std::lock_guard<std::mutex> cLock(rLeft.m_cMutex);
            try
            {
                rLeft.m_vSlabs.push_back(rState);
                rState = SCutState{};
                return;
            }
            catch (const std::bad_alloc&)
            {
                // No room to list it: the slab is retired below instead.
            }
        }
        Retire(rState);
    }
};
thread_local SSlabCloser t_cCloser;

void* AllocateOwnBlock(std::size_t nBytes)
{
    SPrefix* pPrefix = static_cast<SPrefix*>(::operator new(sizeof(SPrefix) + nBytes));
    pPrefix->m_pSlab = nullptr;
    return pPrefix + 1;
}

// Retires the thread's slab and takes one an ended thread left, or a new one.
void StartSlab(SCutState& rState)
{
    Retire(rState);
    {
        SLeftSlabs& rLeft = LeftSlabs();
        std::lock_guard<std::mutex> cLock(rLeft.m_cMutex);
        if (!rLeft.m_vSlabs.empty())
        {
            rState = rLeft.m_vSlabs.back();
            rLeft.m_vSlabs.pop_back();
            return;
        }
    }
    char* pMemory = static_cast<char*>(::operator new(c_nSlabBytes, c_eSlabAlignment));
    rState.m_pSlab = new (pMemory) SSlab;
    rState.m_pNext = pMemory + c_nFirstOffset;
    rState.m_pEnd = pMemory + c_nSlabBytes;
    rState.m_nCut = 0;
    g_nLiveSlabs.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

namespace NodeMemory
{
void* Allocate(std::size_t nBytes)
{
    if (nBytes > SIZE_MAX - c_nSlabBytes)
        throw std::bad_alloc();
    // Under the address sanitizer every node gets a block of its own.
    constexpr bool c_bSlabs = !GROVIX_ADDRESS_SANITIZER;
    SCurrentSlab& rCurrent = t_cCurrent;
    void* pBlock = nullptr;
    if (!c_bSlabs || nBytes > c_nLargestInSlab || rCurrent.m_bClosed)
        pBlock = AllocateOwnBlock(nBytes);
    else
    {
        if (!rCurrent.m_bRegistered)
        {
            rCurrent.m_bRegistered = true;
            // The first use of the closer registers its destructor for the end of this thread.
            static_cast<void>(&t_cCloser);
        }
        const std::size_t nBlock =
            sizeof(SPrefix) + (nBytes + c_nAlignment - 1) / c_nAlignment * c_nAlignment;
        SCutState& rState = rCurrent.m_cState;
        // A slab an ended thread left may hold less than the block: it is retired in turn (a new
        // slab holds any block up to the largest).
        while (rState.m_pSlab == nullptr || static_cast<std::size_t>(rState.m_pEnd - rState.m_pNext) < nBlock)
            StartSlab(rState);
        SPrefix* pPrefix = reinterpret_cast<SPrefix*>(rState.m_pNext);
        rState.m_pNext += nBlock;
        ++rState.m_nCut;
        pPrefix->m_pSlab = rState.m_pSlab;
        pBlock = pPrefix + 1;
    }
    const int nFill = g_nBlockFill.load(std::memory_order_relaxed);
    if (nFill >= 0)
        std::memset(pBlock, nFill, nBytes);
    return pBlock;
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

void RetireLeftSlabs()
{
    std::vector<SCutState> vLeft;
    {
        SLeftSlabs& rLeft = LeftSlabs();
        std::lock_guard<std::mutex> cLock(rLeft.m_cMutex);
        vLeft.swap(rLeft.m_vSlabs);
    }
    for (SCutState& rState : vLeft)
        Retire(rState);
}

std::size_t LiveSlabs()
{
    return g_nLiveSlabs.load(std::memory_order_relaxed);
}

void SetBlockFill(int nFill)
{
    g_nBlockFill.store(nFill >= 0 && nFill <= 255 ? nFill : -1, std::memory_order_relaxed);
}
} // namespace NodeMemory
