// The node memory: blocks cut one after the other from the slab of the thread that asks, freed from any
// thread, slabs of ended threads passed on, and slabs given back once retired and empty.

#include "model/graph/NodeMemory.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Runs fn on a thread of its own, which starts without a slab and, ending with room in one, passes it
// on.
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
// What a block of nBytes takes of a slab: its slab pointer and the size rounded to 16 bytes.
constexpr size_t TakenBy(size_t nBytes)
{
    return 16 + (nBytes + 15) / 16 * 16;
}

// Each case starts with no slab left by an ended thread, so that a new thread starts a new slab. The
// counts are of the whole process: ctest runs every case in a process of its own, where no other
// thread makes or frees nodes meanwhile.
class NodeMemoryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
#if GROVIX_ADDRESS_SANITIZER
        GTEST_SKIP() << "under the address sanitizer every node has a block of its own";
#endif
        NodeMemory::RetireLeftSlabs();
    }
    void TearDown() override
    {
        NodeMemory::RetireLeftSlabs();
    }
};
} // namespace

// Blocks of every size a slab serves are aligned, follow each other in the slab in the order asked
// for, and keep what was written into them while their neighbours are written.
TEST_F(NodeMemoryTest, BlocksOfOneThreadFollowEachOtherAlignedAndApart)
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
                // The sizes sum to less than a slab: each block follows the last.
                if (i > 0)
                {
                    EXPECT_EQ(vBlocks[i].m_p, vBlocks[i - 1].m_p + TakenBy(vBlocks[i - 1].m_nBytes));
                }
            }
            for (const SBlock& rBlock : vBlocks)
                NodeMemory::Free(rBlock.m_p);
        });
}

// A slab lives while a thread cuts from it or any of its blocks lives, whichever thread frees them: a
// thread moving on to a new slab retires the old one, and its last free gives it back.
TEST_F(NodeMemoryTest, SlabGoesBackWhenRetiredAndEmpty)
{
    const size_t nBefore = NodeMemory::LiveSlabs();
    std::vector<SBlock> vFirstSlab;
    SBlock cLater{};
    OnNewThread(
        [&]
        {
            vFirstSlab.push_back(Allocate(600, 7));
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
            // Blocks until the thread starts a second slab (four largest blocks exceed one).
            for (int i = 0; i < 8 && NodeMemory::LiveSlabs() == nBefore + 1; ++i)
                vFirstSlab.push_back(Allocate(c_nLargestInSlab, 8));
            cLater = vFirstSlab.back();
            vFirstSlab.pop_back();
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 2);
            for (const SBlock& rBlock : vFirstSlab)
                NodeMemory::Free(rBlock.m_p);
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
        });
    // The ended thread's slab waits for another thread; once retired, its last block gives it back.
    NodeMemory::RetireLeftSlabs();
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
    EXPECT_TRUE(Holds(cLater, 8));
    NodeMemory::Free(cLater.m_p);
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore);
}

// A thread that ends with room in its slab passes it on: the next thread cuts on where it stopped,
// instead of each thread of a changing team leaving a slab held by a few nodes. A passed-on slab too
// small for a block is retired, and the block comes from a new slab.
TEST_F(NodeMemoryTest, EndedThreadsSlabServesTheNextThread)
{
    const size_t nBefore = NodeMemory::LiveSlabs();
    std::vector<SBlock> vBlocks;
    OnNewThread([&] { vBlocks.push_back(Allocate(600, 1)); });
    // Every block of the left slab freed: it waits, unretired, for the next thread.
    const SBlock cFirst = vBlocks.front();
    NodeMemory::Free(cFirst.m_p);
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
    OnNewThread(
        [&]
        {
            vBlocks.push_back(Allocate(600, 2));
            EXPECT_EQ(vBlocks[1].m_p, vBlocks[0].m_p + TakenBy(600));
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
            // Three largest blocks leave less than a fourth needs, and more than is passed on.
            for (unsigned char u = 3; u < 6; ++u)
                vBlocks.push_back(Allocate(c_nLargestInSlab, u));
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
        });
    OnNewThread(
        [&]
        {
            vBlocks.push_back(Allocate(c_nLargestInSlab, 6));
            EXPECT_NE(vBlocks.back().m_p, vBlocks[4].m_p + TakenBy(c_nLargestInSlab));
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 2);
        });
    for (size_t i = 1; i < vBlocks.size(); ++i)
        EXPECT_TRUE(Holds(vBlocks[i], static_cast<unsigned char>(i + 1))) << "block " << i;
    // The first slab was retired when it proved too small, with all five blocks of both threads
    // counted: it goes back with the last of them, not before.
    for (size_t i = 1; i + 2 < vBlocks.size(); ++i)
        NodeMemory::Free(vBlocks[i].m_p);
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 2);
    NodeMemory::Free(vBlocks[vBlocks.size() - 2].m_p);
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
    NodeMemory::RetireLeftSlabs();
    NodeMemory::Free(vBlocks.back().m_p);
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore);
}

// Objects beyond a quarter slab get blocks of their own and start no slab; freeing null is harmless.
TEST_F(NodeMemoryTest, LargeObjectsBypassTheSlabs)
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

// Blocks of many slabs, none overlapping another, freed by several threads at once: every slab goes
// back exactly once.
TEST_F(NodeMemoryTest, ConcurrentFreesGiveEverySlabBackOnce)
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
    for (size_t i = 0; i < vBlocks.size(); ++i)
        ASSERT_TRUE(Holds(vBlocks[i], static_cast<unsigned char>(i))) << "block " << i;
    ASSERT_GT(NodeMemory::LiveSlabs(), nBefore + 10);
    NodeMemory::RetireLeftSlabs();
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

// With a fill set, every block is handed out filled with it, from a slab or of its own.
TEST_F(NodeMemoryTest, FillMarksEveryBlockHandedOut)
{
    for (unsigned char uFill : {0xA5, 0x5A})
    {
        NodeMemory::SetBlockFill(uFill);
        const SBlock cInSlab{static_cast<unsigned char*>(NodeMemory::Allocate(600)), 600};
        const SBlock cOwn{static_cast<unsigned char*>(NodeMemory::Allocate(c_nLargestInSlab + 1)),
                          c_nLargestInSlab + 1};
        NodeMemory::SetBlockFill(-1);
        EXPECT_TRUE(Holds(cInSlab, uFill)) << int(uFill);
        EXPECT_TRUE(Holds(cOwn, uFill)) << int(uFill);
        NodeMemory::Free(cInSlab.m_p);
        NodeMemory::Free(cOwn.m_p);
    }
}

// Nodes are made in the node memory (CNode's operators serve every kind) and deleted through either
// base.
TEST_F(NodeMemoryTest, NodesLiveInTheNodeMemory)
{
    const size_t nBefore = NodeMemory::LiveSlabs();
    CTestStickNode* pStick = nullptr;
    CTestRootNode* pRoot = nullptr;
    OnNewThread(
        [&]
        {
            pStick = new CTestStickNode;
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
            pRoot = new CTestRootNode;
            EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
        });
    NodeMemory::RetireLeftSlabs();
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
    delete static_cast<EyeDisplayObject*>(pStick);
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore + 1);
    delete static_cast<CGrovixBaseObject*>(pRoot);
    EXPECT_EQ(NodeMemory::LiveSlabs(), nBefore);
}

// A build under clang's address sanitizer (as scripts/fuzz makes) gives every node a block of its own,
// so that a write past a node's end is reported: the node memory is built with clang and the sanitizer
// and a program writes one byte past a small node. scripts/setup installs the clang it needs, so a
// machine without it fails here instead of passing on without the check; GROVIX_TESTS_WITHOUT_CLANG=1
// skips the test on purpose (and says so).
TEST(NodeMemorySanitizer, ClangBuildReportsWritesPastANode)
{
    if (qEnvironmentVariableIntValue("GROVIX_TESTS_WITHOUT_CLANG") == 1)
        GTEST_SKIP() << "GROVIX_TESTS_WITHOUT_CLANG=1: the sanitizer build of the node memory is not tested";
    const QString strCompiler = QStandardPaths::findExecutable("clang++-14");
    ASSERT_FALSE(strCompiler.isEmpty()) << "no clang++-14 (scripts/setup installs it) to build the node memory "
                                           "with the address sanitizer";
    QTemporaryDir cFolder;
    const QString strSourceRoot = QString(GROVIX_TEST_DATA_DIR) + "/../..";
    const QString strProgram = cFolder.filePath("overflow.cpp");
    {
        QFile cFile(strProgram);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("#include \"model/graph/NodeMemory.h\"\n"
                    "#include <cstdio>\n"
                    "int main()\n"
                    "{\n"
                    "    char* pFirst = static_cast<char*>(NodeMemory::Allocate(24));\n"
                    "    char* pSecond = static_cast<char*>(NodeMemory::Allocate(24));\n"
                    "    volatile char* pWrite = pFirst;\n"
                    "    pWrite[24] = 1;\n"
                    "    std::printf(\"not reported\\n\");\n"
                    "    NodeMemory::Free(pSecond);\n"
                    "    NodeMemory::Free(pFirst);\n"
                    "    return 0;\n"
                    "}\n");
    }
    QProcess cBuild;
    cBuild.setProcessChannelMode(QProcess::MergedChannels);
    cBuild.start(strCompiler,
                 {"-std=c++20", "-O1", "-fsanitize=address", "-I", strSourceRoot, strProgram,
                  strSourceRoot + "/model/graph/NodeMemory.cpp", "-o", cFolder.filePath("overflow")});
    ASSERT_TRUE(cBuild.waitForFinished(600000));
    ASSERT_EQ(cBuild.exitCode(), 0) << cBuild.readAll().toStdString();
    QProcess cRun;
    cRun.setProcessChannelMode(QProcess::MergedChannels);
    cRun.start(cFolder.filePath("overflow"), QStringList());
    ASSERT_TRUE(cRun.waitForFinished(240000));
    const std::string strOutput = cRun.readAll().toStdString();
    EXPECT_NE(cRun.exitCode(), 0) << strOutput;
    EXPECT_NE(strOutput.find("heap-buffer-overflow"), std::string::npos) << strOutput;
    EXPECT_EQ(strOutput.find("not reported"), std::string::npos) << strOutput;
}
