#pragma once
// The memory one generator may take in one compute pass for the nodes it makes and the geometry they
// build. Values a user can type (a hundred thousand segments around a branch, a million children per
// parent) would otherwise make a compute allocate until the process dies. Node counts are reserved
// before the nodes are made; skin vertices are reserved by CSkin::ResizeVertices on the thread of a
// node's compute, which the compute scheduler names with CComputeBudgetScope. Each node's geometry
// counts against its own generator, also when its parent's compute makes it.
// What nodes allocate besides (spine points, child lists, a kind's own tables) is not reserved; a bound
// on the whole process's heap, tied to the machine's memory, catches a pass that would exhaust it.

#include <atomic>
#include <cstddef>
#include <cstdint>

struct SComputeBudget
{
    // Bytes a generator's nodes and their geometry may take in one pass.
    static constexpr std::size_t c_uiGeneratorBytes = std::size_t(512) << 20;
    // What a branch or spine node takes besides its own object and skins (child list, spine points),
    // counted with each node before it is made; a leaf, card or leaf mesh node keeps much less.
    static constexpr std::size_t c_uiNodeAllowanceBytes = 2048;
    static constexpr std::size_t c_uiLeafAllowanceBytes = 256;

    // Starts a pass: nothing reserved.
    void Reset();
    // Reserves the bytes; false (nothing reserved, the budget marked as passed) when the pass's total
    // would go beyond the limit.
    bool Reserve(std::size_t uiBytes);
    // Whether the process's heap holds more than the machine leaves for a compute (PassHeapBound); the
    // budget is then marked as passed by the heap. Reads the allocator's totals, so callers ask now
    // and then.
    bool HeapPastPassBound();
    // The heap the whole process may hold while a compute runs: three quarters of the physical memory,
    // and of the address-space limit when one is set.
    static std::size_t PassHeapBound();
    // Replaces the bound (0 restores the machine's own); for tests of the bound.
    static void SetPassHeapBound(std::size_t uiBytes);
    // Counts a node with work of the running pass, of any generator and on any thread, updated on a
    // team of nThreads (1 on a thread of no team): true when the caller is to ask about the heap
    // (HeapPastPassBound), once per 32 node updates of each thread of the team, so that a team asks as
    // often in its time as one thread does and a pass past the bound stops within as many nodes.
    static bool CountNodeWithWork(int nThreads);
    // Starts the count of a pass.
    static void StartPassCount();
    // Marks the budget as passed by an allocation that failed on its own.
    void MarkExceeded() { m_bExceeded.store(true, std::memory_order_relaxed); }
    bool WasExceeded() const { return m_bExceeded.load(std::memory_order_relaxed); }

    std::size_t m_uiLimit = c_uiGeneratorBytes;
    std::atomic<std::size_t> m_uiReserved{0};
    std::atomic<bool> m_bExceeded{false};
    // Set when the whole-process bound, not this generator's own limit, was passed.
    std::atomic<bool> m_bPastPassBound{false};
    // Set once the tree model has stopped the generator in this pass.
    bool m_bStopped = false;
};

// Reserves uiBytes from the budget of this thread's compute (nothing outside one); throws
// std::bad_alloc when refused, which the compute's boundary turns into a stopped generator.
void ReserveForCurrentCompute(std::size_t uiBytes);

// Names the budget that geometry built on this thread counts against, while it exists. Only at the
// scope's own OpenMP level: inside a parallel region opened below it a failed reservation could not be
// passed on to the compute's boundary, so such allocations are not counted.
class CComputeBudgetScope
{
  public:
    explicit CComputeBudgetScope(SComputeBudget* pBudget);
    ~CComputeBudgetScope();
    CComputeBudgetScope(const CComputeBudgetScope&) = delete;
    CComputeBudgetScope& operator=(const CComputeBudgetScope&) = delete;

    // The budget of this thread's current compute; null outside one.
    static SComputeBudget* Current();

  private:
    SComputeBudget* m_pPrevious;
    int m_nPreviousLevel;
};
