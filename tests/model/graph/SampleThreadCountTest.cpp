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

template <typename T> void AppendWords(std::vector<uint32_t>& rvWords, const T* pData, size_t nCount)
{
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);
    const size_t nFirst = rvWords.size();
    rvWords.resize(nFirst + nCount * sizeof(T) / sizeof(uint32_t));
    if (nCount > 0)
        std::memcpy(rvWords.data() + nFirst, pData, nCount * sizeof(T));
}

// What a compute made of a model, generator by generator and node by node, as raw words: a value that
// differs in any bit makes the records differ.
struct SComputedModel
{
    size_t m_nNodes = 0;
    size_t m_nSkinVertices = 0;
    std::vector<uint32_t> m_vNodeWords;
    std::vector<uint32_t> m_vSkinWords;
};

SComputedModel ComputeSample(const std::string& strFile, int nThreads)
{
    SComputedModel cResult;
    const int nPrevious = omp_get_max_threads();
    omp_set_num_threads(nThreads);
    {
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, strFile);
        CTreeModel& rModel = cDocument.m_cTreeModel;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                ++cResult.m_nNodes;
                const uint32_t auFlags[] = {pNode->m_uiSeedId, static_cast<uint32_t>(pNode->m_nRandomTag),
                                            pNode->m_bRejected ? 1u : 0u, pNode->m_bShown ? 1u : 0u,
                                            pNode->m_bValidPosition ? 1u : 0u};
                AppendWords(cResult.m_vNodeWords, auFlags, std::size(auFlags));
                AppendWords(cResult.m_vNodeWords, &pNode->m_vecStart, 1);
                AppendWords(cResult.m_vNodeWords, &pNode->m_matStartFrame, 1);
                const float afValues[] = {pNode->GetLength(), pNode->GetSizeScalar(),
                                          pNode->m_fRelativeStartPercent, pNode->m_fAngleStartPercent};
                AppendWords(cResult.m_vNodeWords, afValues, std::size(afValues));
                for (int32_t nSkin = 0; nSkin < 4; ++nSkin)
                    if (const CSkin* pSkin = pNode->GetSkin(0, nSkin))
                    {
                        cResult.m_nSkinVertices += pSkin->m_uiNumVertices;
                        // The geometry of each vertex (not the words a skin kind may leave unwritten).
                        for (uint32_t v = 0; v < pSkin->m_uiNumVertices; ++v)
                        {
                            const SSkinVertex& rVertex = pSkin->m_pVertices[v];
                            const EyeVec3 avFrame[] = {rVertex.m_vPosition, rVertex.m_vNormal,
                                                       rVertex.m_vBinormal, rVertex.m_vTangent,
                                                       rVertex.m_vLodPosition};
                            AppendWords(cResult.m_vSkinWords, avFrame, std::size(avFrame));
                            AppendWords(cResult.m_vSkinWords, &rVertex.m_vTexCoords, 1);
                        }
                        AppendWords(cResult.m_vSkinWords, pSkin->m_pIndices, pSkin->m_uiNumIndices);
                    }
            }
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
