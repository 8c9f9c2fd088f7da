#pragma once
// Generation messages raised by nodes while they compute, collected per generator. Raising a message
// appends one entry to the list of the calling OpenMP thread without a lock; the lists are merged
// once the compute pass is over.

#include <cstdint>
#include <set>
#include <vector>

struct SMessageReporterObject;

// One raised message: a position in the generation message table, or -1 to remove the reporter from
// every collected message.
struct SMessageEntry
{
    int32_t m_nMessage = 106;
    SMessageReporterObject* m_pReporter = nullptr;
};

// One collected message with every object that raised it.
struct SMessageSet
{
    int32_t m_nMessage = 0;
    std::set<SMessageReporterObject*> m_setReporters;
};

// One worker's message list, on cache lines of its own.
struct alignas(64) SThreadMessageList : std::vector<SMessageEntry>
{
};

struct SThreadMessageLists
{
    // One list per OpenMP thread slot: twice the OpenMP maximum at this moment.
    SThreadMessageLists();

    // Appends {nMessage, pReporter} to the calling thread's list. Lock-free for every thread number
    // below the list count; a thread number beyond it (a larger team than at construction) goes to
    // the last list under a lock. A clear (-1) is dropped while no message has been raised through
    // Add since the lists were last emptied and nothing is collected: it would remove nothing.
    void Add(int32_t nMessage, SMessageReporterObject* pReporter);
    // Merges every per-thread list into the collected messages (in list order, entries in order),
    // empties the lists, drops sets without reporters and sorts the rest by the table's sort key,
    // then by position. Must not run while any thread may still Add.
    void Collect();
    // Empties every per-thread list and the collected messages.
    void Clear();
    // -2 when nothing is collected; otherwise the first collected message, its reporter count going
    // to rnReporterCount.
    int32_t GetTopMessage(int32_t& rnReporterCount) const;

    std::vector<SThreadMessageList> m_vThreadLists;
    std::vector<SMessageSet> m_vMessages;

  private:
    // Whether a clear may remove anything: set by the first raised message (by any thread, read and
    // written atomically), and after a merge whether any message stays collected. Every node of a
    // compute clears its messages first: without this, each compute queues one entry per node.
    bool m_bMayHaveReporters = false;
};
