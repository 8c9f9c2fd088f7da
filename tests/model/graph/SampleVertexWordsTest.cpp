// Every word of every computed vertex is written by its skin builder: each sample model opened and
// computed once with every fresh allocation filled with one byte pattern and once with another gives
// the same vertices and side records, word for word. A builder that leaves a word of a vertex unwritten
// passes the allocator's leftover bytes on to the vertex stream, the exports and every whole-vertex
// comparison.

#include "eye/RandomTable.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/tree/TreeModel.h"
#include "support/SampleReadApp.h"
#include "support/VertexWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using TestSupport::CSampleReadApp;

// Opens and computes a sample with every allocation filled with nFill.
std::vector<SVertexWordsSkin> ComputeSampleWords(const std::string& strFile, int nFill)
{
    std::vector<SVertexWordsSkin> vSkins;
    SetAllocationFill(nFill);
    {
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, strFile);
        CTreeModel& rModel = cDocument.m_cTreeModel;
        SetAllocationFill(-1);
        vSkins = CollectVertexWords(rModel);
    }
    return vSkins;
}
} // namespace

TEST(SampleVertexWords, EveryVertexWordIsWrittenWhateverTheAllocatorLeftInTheBlock)
{
    for (const char* szFile : {"Sapling.gxm", "Broadleaf.gxm", "Conifer.gxm"})
    {
        SCOPED_TRACE(szFile);
        // Two fills that are ordinary finite floats, so that no computation on a leftover word traps or
        // turns both runs into the same NaN.
        const std::vector<SVertexWordsSkin> vFirst = ComputeSampleWords(szFile, 0x3C);
        const std::vector<SVertexWordsSkin> vSecond = ComputeSampleWords(szFile, 0x5A);
        // A model whose compute made nothing would pass any comparison.
        EXPECT_GE(vFirst.size(), 2u);
        EXPECT_GT(CountVertices(vFirst), 100u);
        EXPECT_EQ(DescribeVertexWordDifferences(vFirst, vSecond), "")
            << "vertex words left as the allocator gave them";
    }
}
