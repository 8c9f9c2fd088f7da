#include "model/graph/GenerationMessages.h"
#include "model/tree/MessageTable.h"

#include <algorithm>
#include <atomic>
#include <omp.h>

SThreadMessageLists::SThreadMessageLists()
{
    const int nLists = 2 * std::max(1, omp_get_max_threads());
    m_vThreadLists.resize(static_cast<size_t>(nLists));
}

void SThreadMessageLists::Add(int32_t nMessage, SMessageReporterObject* pReporter)
{
    if (m_vThreadLists.empty())
        return;
    // A node's clear and its earlier messages come from one thread, or from threads a team's end
    // has ordered: a relaxed flag is enough for it to see its own messages.
    std::atomic_ref<bool> rMayHaveReporters(m_bMayHaveReporters);
    if (nMessage == -1)
    {
        if (!rMayHaveReporters.load(std::memory_order_relaxed))
            return;
    }
    else if (!rMayHaveReporters.load(std::memory_order_relaxed))
        rMayHaveReporters.store(true, std::memory_order_relaxed);
    const int nThread = omp_get_thread_num();
    const size_t nLists = m_vThreadLists.size();
    const size_t nThreadIndex = nThread < 0 ? 0 : static_cast<size_t>(nThread);
    // The last list is private to its thread only while the team fits the lists.
    if (nThreadIndex + 1 < nLists ||
        (nThreadIndex + 1 == nLists && static_cast<size_t>(omp_get_num_threads()) <= nLists))
    {
        m_vThreadLists[nThreadIndex].push_back({nMessage, pReporter});
        return;
    }
    // A team larger than the lists were made for: the last list is shared by every thread from its
    // number on, under a lock.
#pragma omp critical(GrovixMessageOverflow)
    m_vThreadLists.back().push_back({nMessage, pReporter});
}

void SThreadMessageLists::Collect()
{
    for (std::vector<SMessageEntry>& vList : m_vThreadLists)
    {
        for (const SMessageEntry& cEntry : vList)
        {
            if (cEntry.m_nMessage == -1)
            {
                for (SMessageSet& cSet : m_vMessages)
                    cSet.m_setReporters.erase(cEntry.m_pReporter);
                continue;
            }
            auto it =
                std::find_if(m_vMessages.begin(), m_vMessages.end(),
                             [&](const SMessageSet& cSet) { return cSet.m_nMessage == cEntry.m_nMessage; });
            if (it == m_vMessages.end())
            {
                SMessageSet cSet;
                cSet.m_nMessage = cEntry.m_nMessage;
                cSet.m_setReporters.insert(cEntry.m_pReporter);
                m_vMessages.push_back(std::move(cSet));
            }
            else
                it->m_setReporters.insert(cEntry.m_pReporter);
        }
        vList.clear();
    }

    m_vMessages.erase(std::remove_if(m_vMessages.begin(), m_vMessages.end(),
                                     [](const SMessageSet& cSet) { return cSet.m_setReporters.empty(); }),
                      m_vMessages.end());
    std::stable_sort(m_vMessages.begin(), m_vMessages.end(),
                     [](const SMessageSet& a, const SMessageSet& b)
                     { return GenerationMessageLess(a.m_nMessage, b.m_nMessage); });
    m_bMayHaveReporters = !m_vMessages.empty();
}

void SThreadMessageLists::Clear()
{
    for (std::vector<SMessageEntry>& vList : m_vThreadLists)
        vList.clear();
    m_vMessages.clear();
    m_bMayHaveReporters = false;
}

int32_t SThreadMessageLists::GetTopMessage(int32_t& rnReporterCount) const
{
    if (m_vMessages.empty())
        return -2;
    rnReporterCount = static_cast<int32_t>(m_vMessages.front().m_setReporters.size());
    return m_vMessages.front().m_nMessage;
}
