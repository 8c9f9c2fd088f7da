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
#include "support/HeadlessApp.h"
#include "support/VertexWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SVertexWordsAppDetacher
{
    SVertexWordsAppDetacher()
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
    }
    EyeSysApp* m_pPrevious;
};

// Stands in for the program while a sample is read: list rows get their cells as in the main window.
class CVertexWordsApp : private SVertexWordsAppDetacher, public CHeadlessApp
{
  public:
    ~CVertexWordsApp() override { g_pSysApp = m_pPrevious; }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
    bool IsLoadingDocument() override { return m_pDocument != nullptr && m_pDocument->IsLoading(); }
    bool IsReadingModelFile() override { return m_pDocument != nullptr && m_pDocument->IsLoadingFile(); }

    CTreeDocument* m_pDocument = nullptr;
};

// Opens and computes a sample with every allocation filled with nFill.
std::vector<SVertexWordsSkin> ComputeSampleWords(const std::string& strFile, int nFill)
{
    std::vector<SVertexWordsSkin> vSkins;
    SetAllocationFill(nFill);
    {
        // Every node made draws from the program-wide stream: each compute starts from one position.
        g_nNodeRandomIndex = 0;
        CVertexWordsApp cApp;
        CTreeDocument cDocument;
        cApp.m_pDocument = &cDocument;
        const std::string strPath = std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/" + strFile;
        const bool bOpened = cDocument.Open(strPath, false);
        cApp.m_pDocument = nullptr;
        EXPECT_TRUE(bOpened) << strPath;
        CTreeModel& rModel = cDocument.m_cTreeModel;
        rModel.MarkAllDirty();
        EXPECT_TRUE(rModel.ComputeModel());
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
