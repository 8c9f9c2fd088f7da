#include "model/geometry/ComputeBudget.h"

#include <cstdint>
#include <new>

#include <malloc.h>
#include <omp.h>

namespace
{
thread_local SComputeBudget* t_pCurrentBudget = nullptr;
thread_local int t_nBudgetLevel = 0;
} // namespace

void SComputeBudget::Reset()
{
    m_uiReserved.store(0, std::memory_order_relaxed);
    m_bExceeded.store(false, std::memory_order_relaxed);
    m_bStopped = false;
    m_uiHeapAtStart.store(0, std::memory_order_relaxed);
}

bool SComputeBudget::HeapGrewPastLimit()
{
    const struct mallinfo2 sInfo = mallinfo2();
    const std::size_t uiHeap = sInfo.uordblks + sInfo.hblkhd;
    std::size_t uiStart = 0;
    if (m_uiHeapAtStart.compare_exchange_strong(uiStart, uiHeap, std::memory_order_relaxed))
        return false;
    if (uiHeap <= uiStart || uiHeap - uiStart <= m_uiLimit)
        return false;
    m_bExceeded.store(true, std::memory_order_relaxed);
    return true;
}

bool SComputeBudget::Reserve(std::size_t uiBytes)
{
    std::size_t uiHeld = m_uiReserved.load(std::memory_order_relaxed);
    do
    {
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
    t_pCurrentBudget = m_pPrevious;
    t_nBudgetLevel = m_nPreviousLevel;
}

SComputeBudget* CComputeBudgetScope::Current()
{
    return t_pCurrentBudget != nullptr && omp_get_level() == t_nBudgetLevel ? t_pCurrentBudget : nullptr;
}
