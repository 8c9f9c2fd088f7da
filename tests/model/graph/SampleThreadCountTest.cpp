// The sample models computed with different OpenMP thread counts: each opened anew and computed from
// scratch gives the same nodes in the same order with the same placement, seeds and tags, and the
// same skins (the position, frame, texture coordinates and LOD position of every vertex, and every
// index, bit for bit) at every thread count.

#include "eye/RandomTable.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "support/ModelWords.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using TestSupport::CSampleReadApp;

using SComputedModel = TestSupport::SModelWords;

SComputedModel ComputeSample(const std::string& strFile, int nThreads)
{
    SComputedModel cResult;
    const int nPrevious = omp_get_max_threads();
    omp_set_num_threads(nThreads);
    {
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, strFile);
        cResult = TestSupport::ReadModelWords(cDocument.m_cTreeModel);
    }
    omp_set_num_threads(nPrevious);
    return cResult;
}
} // namespace

TEST(SampleThreadCounts, EverySampleComputesTheSameNodesAndSkinsAtEveryThreadCount)
{
    for (const char* szFile : {"Sapling.gxm", "Broadleaf.gxm", "Conifer.gxm"})
    {
        SCOPED_TRACE(szFile);
        const SComputedModel cOne = ComputeSample(szFile, 1);
        // A model whose compute made nothing would pass any comparison.
        ASSERT_GT(cOne.m_nNodes, 2u);
        ASSERT_GT(cOne.m_nSkinVertices, 100u);
        for (int nThreads : {2, 5, 8})
        {
            SCOPED_TRACE(nThreads);
            const SComputedModel cMany = ComputeSample(szFile, nThreads);
            EXPECT_EQ(cMany.m_nNodes, cOne.m_nNodes);
            EXPECT_EQ(cMany.m_nSkinVertices, cOne.m_nSkinVertices);
            EXPECT_TRUE(cMany.m_vNodeWords == cOne.m_vNodeWords);
            EXPECT_TRUE(cMany.m_vSkinWords == cOne.m_vSkinWords);
        }
    }
}
