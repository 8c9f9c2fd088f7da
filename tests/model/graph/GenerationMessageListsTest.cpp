/*
 * Checks how SThreadMessageLists turns raises and clears into a sorted set of messages with their
 * reporters. Add queues an entry in a per-thread list, and Collect then merges the lists in index
 * order into m_vMessages and empties them. A raise carries a message number, while a clear carries
 * -1 and takes its reporter out of the messages it holds. Nothing shows in m_vMessages until
 * Collect has run, and what it holds carries over to the next Collect. Some tests fill
 * m_vThreadLists by hand to fix the merge order, and others call Add from OpenMP threads.
 */
#include "model/graph/GenerationMessages.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/tree/MessageTable.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

namespace
{
// Adds nothing to its base: the tests tell reporters apart by address alone.
struct SReporter : SMessageReporterObject
{
};

// Keeps the collected order, so comparing the result with an expected vector checks order as well
// as content.
std::vector<int32_t> CollectedMessages(const SThreadMessageLists& cLists)
{
    std::vector<int32_t> vMessages;
    for (const SMessageSet& cSet : cLists.m_vMessages)
        vMessages.push_back(cSet.m_nMessage);
    return vMessages;
}

// Returns null when the message is not collected. The pointer refers into m_vMessages, so don't
// hold it across a later Collect or Clear.
const SMessageSet* FindSet(const SThreadMessageLists& cLists, int32_t nMessage)
{
    for (const SMessageSet& cSet : cLists.m_vMessages)
        if (cSet.m_nMessage == nMessage)
            return &cSet;
    return nullptr;
}
} // namespace

TEST(GenerationMessageListsTest, ListsAreMadeForTwiceTheThreadMaximumAndEntriesDefaultToTheEmptyMessage)
{
    SThreadMessageLists cLists;
    EXPECT_EQ(cLists.m_vThreadLists.size(), static_cast<size_t>(2 * omp_get_max_threads()));
    EXPECT_EQ(SMessageEntry().m_nMessage, 106);
    EXPECT_EQ(SMessageEntry().m_pReporter, nullptr);
    // With nothing collected the result is -2 and the count argument stays untouched, which the
    // odd starting value 77 makes visible.
    int32_t nCount = 77;
    EXPECT_EQ(cLists.GetTopMessage(nCount), -2);
    EXPECT_EQ(nCount, 77);
}

TEST(GenerationMessageListsTest, ARepeatedMessageIsListedOnceWithEachReporterOnce)
{
    SThreadMessageLists cLists;
    SReporter a, b;
    cLists.Add(23, &a);
    cLists.Add(23, &a);
    cLists.Add(23, &b);
    cLists.Collect();
    ASSERT_EQ(cLists.m_vMessages.size(), 1u);
    EXPECT_EQ(cLists.m_vMessages[0].m_nMessage, 23);
    // Three raises leave two reporters, because the second raise by a adds nothing to the set.
    EXPECT_EQ(cLists.m_vMessages[0].m_setReporters.size(), 2u);
    for (const auto& vList : cLists.m_vThreadLists)
        EXPECT_TRUE(vList.empty());
}

TEST(GenerationMessageListsTest, ClearingAppliesInListOrderAcrossThreadLists)
{
    ASSERT_GE(omp_get_max_threads(), 1);
    SReporter node;
    {
        // Clear, then raise, in one list: the node keeps the message.
        SThreadMessageLists cLists;
        // Written straight into the list because Add drops a clear while nothing is raised or
        // collected, and this one comes first.
        cLists.m_vThreadLists[0].push_back({-1, &node});
        cLists.m_vThreadLists[0].push_back({23, &node});
        cLists.Collect();
        ASSERT_NE(FindSet(cLists, 23), nullptr);
    }
    {
        // The clear sits in a later list than the raise: the node ends without the message.
        SThreadMessageLists cLists;
        // Twice a thread maximum of at least 1 gives two lists or more, so index 1 below exists.
        ASSERT_GE(cLists.m_vThreadLists.size(), 2u);
        cLists.m_vThreadLists[0].push_back({23, &node});
        cLists.m_vThreadLists[1].push_back({-1, &node});
        cLists.Collect();
        EXPECT_EQ(FindSet(cLists, 23), nullptr);
        EXPECT_TRUE(cLists.m_vMessages.empty());
    }
}

TEST(GenerationMessageListsTest, CollectedSetsAreSortedByTableValueThenPosition)
{
    SThreadMessageLists cLists;
    SReporter a;
    // Collect in an order that differs from the sorted one.
    const std::vector<int32_t> vRaised{96, 68, 23, 0, 7, 6, 105};
    for (int32_t nMessage : vRaised)
        cLists.Add(nMessage, &a);
    cLists.Collect();
    std::vector<int32_t> vExpected = vRaised;
    std::sort(vExpected.begin(), vExpected.end(), GenerationMessageLess);
    EXPECT_EQ(CollectedMessages(cLists), vExpected);
    // Checks the order without GenerationMessageLess, which also produced vExpected. Neighbours
    // may share a sort value, hence LE rather than LT.
    for (size_t i = 1; i < cLists.m_vMessages.size(); ++i)
    {
        const SMessageInfo* pPrevious = GetGenerationMessage(cLists.m_vMessages[i - 1].m_nMessage);
        const SMessageInfo* pNext = GetGenerationMessage(cLists.m_vMessages[i].m_nMessage);
        ASSERT_TRUE(pPrevious && pNext);
        EXPECT_LE(pPrevious->m_nSortOrder, pNext->m_nSortOrder);
    }
    int32_t nCount = 0;
    EXPECT_EQ(cLists.GetTopMessage(nCount), vExpected.front());
    // The count is 1 although seven messages are collected: the top message has a single reporter.
    EXPECT_EQ(nCount, 1);
}

TEST(GenerationMessageListsTest, ASetWhoseLastReporterClearedItselfDisappears)
{
    SThreadMessageLists cLists;
    SReporter a, b;
    cLists.Add(23, &a);
    cLists.Add(40, &a);
    cLists.Add(40, &b);
    cLists.Collect();
    ASSERT_EQ(cLists.m_vMessages.size(), 2u);

    // One clear takes a out of both collected messages: 23 loses its only reporter and vanishes,
    // while 40 stays with b.
    cLists.Add(-1, &a);
    cLists.Collect();
    ASSERT_EQ(cLists.m_vMessages.size(), 1u);
    EXPECT_EQ(cLists.m_vMessages[0].m_nMessage, 40);
    EXPECT_EQ(cLists.m_vMessages[0].m_setReporters.count(&b), 1u);
    EXPECT_EQ(cLists.m_vMessages[0].m_setReporters.count(&a), 0u);

    cLists.Clear();
    EXPECT_TRUE(cLists.m_vMessages.empty());
    int32_t nCount = 5;
    EXPECT_EQ(cLists.GetTopMessage(nCount), -2);
}

TEST(GenerationMessageListsTest, MessagesRaisedOnManyThreadsAreAllCollected)
{
    // At least two threads, even where the maximum is 1; that case has two lists, so each thread
    // still has its own.
    const int nThreads = std::max(2, omp_get_max_threads());
    SThreadMessageLists cLists;
    // Sized once before the loop, since the lists keep pointers to the elements and a reallocation
    // would leave them dangling.
    std::vector<SReporter> vReporters(400);
#pragma omp parallel for num_threads(nThreads) schedule(static, 7)
    for (int i = 0; i < static_cast<int>(vReporters.size()); ++i)
    {
        cLists.Add(10 + i % 5, &vReporters[static_cast<size_t>(i)]);
        // Every fourth reporter clears itself on the same thread after raising.
        if (i % 4 == 0)
            cLists.Add(-1, &vReporters[static_cast<size_t>(i)]);
    }
    cLists.Collect();
    size_t nTotal = 0;
    for (const SMessageSet& cSet : cLists.m_vMessages)
    {
        nTotal += cSet.m_setReporters.size();
        for (SMessageReporterObject* pReporter : cSet.m_setReporters)
        {
            // The reporter's offset in the vector gives back its loop index, and with it the
            // message it raised: index 7 must hold 10 + 7 % 5 = 12.
            const size_t i = static_cast<size_t>(static_cast<SReporter*>(pReporter) - vReporters.data());
            EXPECT_NE(i % 4, 0u);
            EXPECT_EQ(cSet.m_nMessage, static_cast<int32_t>(10 + i % 5));
        }
    }
    // Indices 0, 4, ... 396 cleared themselves, so 100 of the 400 reporters are gone.
    EXPECT_EQ(nTotal, 300u);
}

TEST(GenerationMessageListsTest, ATeamLargerThanTheListsWritesNoFurtherThanTheLastList)
{
    SThreadMessageLists cLists;
    const int nLists = static_cast<int>(cLists.m_vThreadLists.size());
    // Three threads more than there are lists: with 8 lists, threads 8 to 10 have none of their
    // own and must share an existing one without losing entries.
    const int nThreads = nLists + 3;
    std::vector<SReporter> vReporters(static_cast<size_t>(nThreads) * 10);
#pragma omp parallel num_threads(nThreads)
    {
        const int t = omp_get_thread_num();
        // Thread t uses only reporters t * 10 to t * 10 + 9, so no reporter repeats and the
        // collected set must be as large as the number of queued entries.
        for (int k = 0; k < 10; ++k)
            cLists.Add(50, &vReporters[static_cast<size_t>(t * 10 + k)]);
    }
    EXPECT_EQ(cLists.m_vThreadLists.size(), static_cast<size_t>(nLists));
    size_t nEntries = 0;
    for (const auto& vList : cLists.m_vThreadLists)
        nEntries += vList.size();
    // The runtime may give fewer threads than asked for; every entry made is kept.
    EXPECT_GE(nEntries, 10u);
    // Each thread that ran adds exactly ten entries, so any other remainder means some were lost
    // in a shared list.
    EXPECT_EQ(nEntries % 10, 0u);
    cLists.Collect();
    ASSERT_EQ(cLists.m_vMessages.size(), 1u);
    EXPECT_EQ(cLists.m_vMessages[0].m_setReporters.size(), nEntries);
}

TEST(GenerationMessageListsTest, ReporterBaseDefaultsAnswerThePropertyBar)
{
    CGrovixBaseObject cObject;
    EXPECT_FALSE(cObject.HasRandomizeButton(nullptr));
    // Callers must expect null here from an object that does not supply lists.
    EXPECT_EQ(cObject.GetMessageLists(), nullptr);
}

TEST(GenerationMessageListsTest, ClearsQueueOnlyWhileAMessageCouldBeRemoved)
{
    SReporter a, b;
    // Counts entries still waiting for Collect, not collected messages.
    auto QueuedEntries = [](const SThreadMessageLists& cLists)
    {
        size_t nEntries = 0;
        for (const auto& vList : cLists.m_vThreadLists)
            nEntries += vList.size();
        return nEntries;
    };

    // Nothing raised: the clears of a compute change nothing and take no room.
    SThreadMessageLists cLists;
    for (int i = 0; i < 1000; ++i)
        cLists.Add(-1, i % 2 ? &a : &b);
    EXPECT_EQ(QueuedEntries(cLists), 0u);
    cLists.Collect();
    EXPECT_TRUE(cLists.m_vMessages.empty());

    // A raise, then the raiser's clear in the same pass: the clear still applies.
    cLists.Add(23, &a);
    cLists.Add(-1, &a);
    // The waiting raise is reason enough to queue the clear, although nothing is collected yet.
    EXPECT_EQ(QueuedEntries(cLists), 2u);
    cLists.Collect();
    EXPECT_TRUE(cLists.m_vMessages.empty());

    // After that merge nothing is collected: clears are dropped again.
    cLists.Add(-1, &a);
    EXPECT_EQ(QueuedEntries(cLists), 0u);

    // A collected message keeps the clears queued until its last reporter is gone.
    cLists.Add(40, &a);
    cLists.Add(40, &b);
    cLists.Collect();
    cLists.Add(-1, &a);
    cLists.Collect();
    ASSERT_EQ(cLists.m_vMessages.size(), 1u);
    EXPECT_EQ(cLists.m_vMessages[0].m_setReporters.size(), 1u);
    cLists.Add(-1, &b);
    EXPECT_EQ(QueuedEntries(cLists), 1u);
    cLists.Collect();
    EXPECT_TRUE(cLists.m_vMessages.empty());
    cLists.Add(-1, &b);
    EXPECT_EQ(QueuedEntries(cLists), 0u);

    // Clear() empties everything: a later clear has nothing to remove.
    cLists.Add(7, &a);
    // The raise of 7 is still queued, so Clear has to forget pending raises as well as collected
    // sets; otherwise the next clear would be queued.
    cLists.Clear();
    cLists.Add(-1, &a);
    EXPECT_EQ(QueuedEntries(cLists), 0u);
}

TEST(GenerationMessageListsTest, ClearsOfManyThreadsRemoveTheirOwnRaisesOnly)
{
    // In one parallel loop half the reporters raise and then clear (their clear must not be dropped),
    // the other half clear and then raise.
    std::vector<SReporter> vReporters(4000);
    SThreadMessageLists cLists;
    const int nCount = static_cast<int>(vReporters.size());
#pragma omp parallel for schedule(dynamic, 7)
    for (int i = 0; i < nCount; ++i)
    {
        SReporter* pReporter = &vReporters[static_cast<size_t>(i)];
        if (i % 2 == 0)
        {
            cLists.Add(23, pReporter);
            cLists.Add(-1, pReporter);
        }
        else
        {
            // Other threads' raises decide whether this clear is queued or dropped. The result is
            // the same, because the reporter's own raise follows it in the same list.
            cLists.Add(-1, pReporter);
            cLists.Add(23, pReporter);
        }
    }
    cLists.Collect();
    ASSERT_EQ(cLists.m_vMessages.size(), 1u);
    // The 2000 even reporters removed themselves, which leaves the 2000 odd ones; the loop below
    // checks that it is those.
    EXPECT_EQ(cLists.m_vMessages[0].m_setReporters.size(), vReporters.size() / 2);
    for (int i = 1; i < nCount; i += 2)
        EXPECT_TRUE(cLists.m_vMessages[0].m_setReporters.contains(&vReporters[static_cast<size_t>(i)]));
}
