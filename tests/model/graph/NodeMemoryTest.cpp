// The node memory: blocks cut one after the other from the slab of the thread that asks, freed from any
// thread, and slabs given back once their thread moved on and their last block is freed.

#include "model/graph/NodeMemory.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Runs fn on a thread of its own, which starts without a slab and hands its slab over when it ends.
template <typename TFunction> void OnNewThread(TFunction&& fn)
{
    std::thread cThread(std::forward<TFunction>(fn));
    cThread.join();
}

struct SBlock
{
    unsigned char* m_p;
    size_t m_nBytes;
};

SBlock Allocate(size_t nBytes, unsigned char uFill)
{
    SBlock cBlock{static_cast<unsigned char*>(NodeMemory::Allocate(nBytes)), nBytes};
    std::memset(cBlock.m_p, uFill, nBytes);
    return cBlock;
}

bool Holds(const SBlock& rBlock, unsigned char uFill)
{
    for (size_t i = 0; i < rBlock.m_nBytes; ++i)
        if (rBlock.m_p[i] != uFill)
            return false;
    return true;
}

constexpr size_t c_nLargestInSlab = NodeMemory::c_nSlabBytes / 4;
} // namespace

// Blocks of every size a slab serves are aligned, follow each other in the slab in the order asked
// for, and hold what was written into them while their neighbours are written.
TEST(NodeMemoryTest, BlocksOfOneThreadFollowEachOtherAlignedAndApart)
{
    OnNewThread(
        []
        {
            const size_t anSizes[] = {1, 15, 16, 17, 600, 1352, 3592, c_nLargestInSlab};
            std::vector<SBlock> vBlocks;
            unsigned char uFill = 1;
            for (size_t nBytes : anSizes)
                vBlocks.push_back(Allocate(nBytes, uFill++));
            for (size_t i = 0; i < vBlocks.size(); ++i)
            {
                SCOPED_TRACE(vBlocks[i].m_nBytes);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(vBlocks[i].m_p) % 16, 0u);
                EXPECT_TRUE(Holds(vBlocks[i], static_cast<unsigned char>(i + 1)));
                // Within one slab (the sizes sum to less than one) each block begins after the last.
                if (i > 0)
                {
                    EXPECT_GE(vBlocks[i].m_p, vBlocks[i - 1].m_p + vBlocks[i - 1].m_nBytes);
                }
            }
            EXPECT_LT(vBlocks.back().m_p - vBlocks.front().m_p,
                      static_cast<std::ptrdiff_t>(NodeMemory::c_nSlabBytes));
            for (const SBlock& rBlock : vBlocks)
                NodeMemory::Free(rBlock.m_p);
        });
}

// A slab lives while its thread cuts from it or any of its blocks lives, whichever thread frees them:
// the thread's end, a thread moving on to a new slab and the last free each give slabs back.
TEST(NodeMemoryTest, SlabGoesBackWhenRetiredAndEmpty)
{
    const size_t nBefore = NodeMemory::LiveSlabs();
    std::vector<SBlock> vFirstSlab;
    std::vector<SBlock> vLater;
    OnNewThread(
        [&]
        {
            vFirstSlab.push_back(Allocate(600, 7));
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
            // Blocks until the thread starts a second slab.
            while (NodeMemory::LiveSlabs() == nBefore + 1)
                vFirstSlab.push_back(Allocate(c_nLargestInSlab, 8));
            vLater.push_back(vFirstSlab.back());
            vFirstSlab.pop_back();
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 2);
            // The first slab is retired: freeing its blocks gives it back while the thread lives.
            for (const SBlock& rBlock : vFirstSlab)
                NodeMemory::Free(rBlock.m_p);
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
        });
    // The thread ended with a block of its current slab alive: the slab stays until that block goes.
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
    EXPECT_TRUE(Holds(vLater.front(), 8));
    NodeMemory::Free(vLater.front().m_p);
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore);
}

// Objects beyond a quarter slab get blocks of their own and start no slab; null frees nothing.
TEST(NodeMemoryTest, LargeObjectsBypassTheSlabs)
{
    const size_t nBefore = NodeMemory::LiveSlabs();
    OnNewThread(
        [&]
        {
            const SBlock cLarge = Allocate(c_nLargestInSlab + 1, 9);
            const SBlock cHuge = Allocate(4 * NodeMemory::c_nSlabBytes, 10);
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(cLarge.m_p) % 16, 0u);
            EXPECT_TRUE(Holds(cLarge, 9));
            EXPECT_TRUE(Holds(cHuge, 10));
            NodeMemory::Free(cLarge.m_p);
            NodeMemory::Free(cHuge.m_p);
            NodeMemory::Free(nullptr);
        });
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore);
}

// Blocks of many slabs freed by several threads at once: every slab goes back exactly once.
TEST(NodeMemoryTest, ConcurrentFreesGiveEverySlabBackOnce)
{
    const size_t nBefore = NodeMemory::LiveSlabs();
    std::vector<SBlock> vBlocks;
    OnNewThread(
        [&]
        {
            for (int i = 0; i < 4000; ++i)
                vBlocks.push_back(
                    Allocate(16 + static_cast<size_t>(i % 7) * 100, static_cast<unsigned char>(i)));
        });
    ASSERT_GT(NodeMemory::LiveSlabs(), nBefore + 10);
    constexpr size_t c_nThreads = 8;
    std::vector<std::thread> vThreads;
    for (size_t t = 0; t < c_nThreads; ++t)
        vThreads.emplace_back(
            [&vBlocks, t]
            {
                // Interleaved shares, so that the threads free blocks of the same slabs at once.
                for (size_t i = t; i < vBlocks.size(); i += c_nThreads)
                    NodeMemory::Free(vBlocks[i].m_p);
            });
    for (std::thread& rThread : vThreads)
        rThread.join();
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore);
}

// Nodes of every kind are made in the node memory and deleted through any base.
TEST(NodeMemoryTest, NodesLiveInTheNodeMemory)
{
    const size_t nBefore = NodeMemory::LiveSlabs();
    std::vector<EyeDisplayObject*> vNodes;
    OnNewThread(
        [&]
        {
            vNodes.push_back(new CTestStickNode);
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
            vNodes.push_back(new CTestRootNode);
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
        });
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
    for (EyeDisplayObject* pNode : vNodes)
        delete pNode;
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore);
}
