/*
 * Limits the memory of a compute pass in two ways: an atomic count of reserved bytes in each
 * budget and a bound on the heap of the whole process. CComputeBudgetScope puts a budget into
 * thread-local state, where ReserveForCurrentCompute finds it and throws if the reservation is
 * refused. The heap check runs apart from this: CountNodeWithWork tells its caller when one is
 * due, from a process-wide counter that StartPassCount sets to zero.
 */
#include "model/geometry/ComputeBudget.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <malloc.h>
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
thread_local SComputeBudget* t_pCurrentBudget = nullptr;
thread_local int t_nBudgetLevel = 0;
std::atomic<std::size_t> g_uiPassHeapBound{0};
// The nodes with work of the running pass, on a cache line of their own: every worker counts on it.
struct alignas(64) SPassNodeCount
{
    std::atomic<uint32_t> m_uiCount{0};
};
SPassNodeCount g_sPassNodesWithWork;

std::size_t MachinePassHeapBound()
{
    std::size_t uiMemory = SIZE_MAX;
    const long nPages = sysconf(_SC_PHYS_PAGES);
    const long nPageSize = sysconf(_SC_PAGESIZE);
    if (nPages > 0 && nPageSize > 0)
        uiMemory = std::size_t(nPages) * std::size_t(nPageSize);
    struct rlimit sLimit = {};
    if (getrlimit(RLIMIT_AS, &sLimit) == 0 && sLimit.rlim_cur != RLIM_INFINITY &&
        std::size_t(sLimit.rlim_cur) < uiMemory)
        uiMemory = std::size_t(sLimit.rlim_cur);
    if (uiMemory == SIZE_MAX)
        return SIZE_MAX;
    // Dividing first keeps the product from overflowing; 16 GiB gives 12 GiB.
    return uiMemory / 4 * 3;
}
} // namespace

void SComputeBudget::Reset()
{
    m_uiReserved.store(0, std::memory_order_relaxed);
    m_bExceeded.store(false, std::memory_order_relaxed);
    m_bStopped = false;
    m_bPastPassBound.store(false, std::memory_order_relaxed);
}

std::size_t SComputeBudget::PassHeapBound()
{
    std::size_t uiBound = g_uiPassHeapBound.load(std::memory_order_relaxed);
    // Zero means not yet computed. Threads arriving together may each compute the bound, which
    // needs no lock.
    if (uiBound == 0)
    {
        uiBound = MachinePassHeapBound();
        g_uiPassHeapBound.store(uiBound, std::memory_order_relaxed);
    }
    return uiBound;
}

void SComputeBudget::SetPassHeapBound(std::size_t uiBytes)
{
    g_uiPassHeapBound.store(uiBytes, std::memory_order_relaxed);
}

bool SComputeBudget::CountNodeWithWork(int nThreads)
{
    constexpr uint32_t c_uiNodesPerThread = 32;
    const uint32_t uiInterval = c_uiNodesPerThread * static_cast<uint32_t>(std::max(1, nThreads));
    const uint32_t uiCount = g_sPassNodesWithWork.m_uiCount.fetch_add(1, std::memory_order_relaxed) + 1;
    // With 4 threads the interval is 128, and since fetch_add gives each caller its own count, one
    // thread alone gets true at 128, 256 and so on.
    return uiCount % uiInterval == 0;
}

void SComputeBudget::StartPassCount()
{
    g_sPassNodesWithWork.m_uiCount.store(0, std::memory_order_relaxed);
}

bool SComputeBudget::HeapPastPassBound()
{
    const struct mallinfo2 sInfo = mallinfo2();
    // Blocks the allocator maps directly are counted in hblkhd, not in uordblks.
    const std::size_t uiHeap = sInfo.uordblks + sInfo.hblkhd;
    if (uiHeap <= PassHeapBound())
        return false;
    m_bPastPassBound.store(true, std::memory_order_relaxed);
    m_bExceeded.store(true, std::memory_order_relaxed);
    return true;
}

bool SComputeBudget::Reserve(std::size_t uiBytes)
{
    std::size_t uiHeld = m_uiReserved.load(std::memory_order_relaxed);
    do
    {
        // Subtracting avoids a wrapping sum, and the first test keeps the difference from going
        // below zero. With a limit of 100 and 70 held, 40 is refused because 70 > 60.
        if (uiBytes > m_uiLimit || uiHeld > m_uiLimit - uiBytes)
        {
            m_bExceeded.store(true, std::memory_order_relaxed);
            return false;
        }
    } while (!m_uiReserved.compare_exchange_weak(uiHeld, uiHeld + uiBytes, std::memory_order_relaxed));
    return true;
}

void ReserveForCurrentCompute(std::size_t uiBytes)
{
    SComputeBudget* pBudget = CComputeBudgetScope::Current();
    if (pBudget != nullptr && !pBudget->Reserve(uiBytes))
        throw std::bad_alloc();
}

CComputeBudgetScope::CComputeBudgetScope(SComputeBudget* pBudget)
    : m_pPrevious(t_pCurrentBudget), m_nPreviousLevel(t_nBudgetLevel)
{
    t_pCurrentBudget = pBudget;
    t_nBudgetLevel = omp_get_level();
}

CComputeBudgetScope::~CComputeBudgetScope()
{
    // Restoring the saved pair lets scopes nest, provided they end in reverse order on their own
    // thread.
    t_pCurrentBudget = m_pPrevious;
    t_nBudgetLevel = m_nPreviousLevel;
}

SComputeBudget* CComputeBudgetScope::Current()
{
    return t_pCurrentBudget != nullptr && omp_get_level() == t_nBudgetLevel ? t_pCurrentBudget : nullptr;
}
