#pragma once
// A computed model as raw words, generator by generator and node by node (placement, frames, sizes and
// each skin's vertex geometry and indices): two computes that differ in any bit give different words.

#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace TestSupport
{
template <typename T> void AppendWords(std::vector<uint32_t>& rvWords, const T* pData, size_t nCount)
{
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);
    const size_t nFirst = rvWords.size();
    rvWords.resize(nFirst + nCount * sizeof(T) / sizeof(uint32_t));
    if (nCount > 0)
        std::memcpy(rvWords.data() + nFirst, pData, nCount * sizeof(T));
}

struct SModelWords
{
    size_t m_nNodes = 0;
    size_t m_nSkinVertices = 0;
    std::vector<uint32_t> m_vNodeWords;
    std::vector<uint32_t> m_vSkinWords;
};

// The words of the listed generators' nodes, in list order.
inline SModelWords ReadGeneratorWords(const std::vector<CGenerator*>& vGenerators)
{
    SModelWords s;
    for (CGenerator* pGenerator : vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
        {
            ++s.m_nNodes;
            const uint32_t auFlags[] = {pNode->m_uiSeedId, static_cast<uint32_t>(pNode->m_nRandomTag),
                                        pNode->m_bRejected ? 1u : 0u, pNode->m_bShown ? 1u : 0u,
                                        pNode->m_bValidPosition ? 1u : 0u};
            AppendWords(s.m_vNodeWords, auFlags, std::size(auFlags));
            AppendWords(s.m_vNodeWords, &pNode->m_vecStart, 1);
            AppendWords(s.m_vNodeWords, &pNode->m_matStartFrame, 1);
            AppendWords(s.m_vNodeWords, &pNode->m_matAttachFrame, 1);
            const float afValues[] = {pNode->GetLength(), pNode->GetSizeScalar(), pNode->m_fRelativeStartPercent,
                                      pNode->m_fAngleStartPercent};
            AppendWords(s.m_vNodeWords, afValues, std::size(afValues));
            for (int32_t nSkin = 0; nSkin < 4; ++nSkin)
                if (const CSkin* pSkin = pNode->GetSkin(0, nSkin))
                {
                    s.m_nSkinVertices += pSkin->m_uiNumVertices;
                    // The geometry of each vertex (not the words a skin kind may leave unwritten).
                    for (uint32_t v = 0; v < pSkin->m_uiNumVertices; ++v)
                    {
                        const SSkinVertex& rVertex = pSkin->m_pVertices[v];
                        const EyeVec3 avFrame[] = {rVertex.m_vPosition, rVertex.m_vNormal, rVertex.m_vBinormal,
                                                   rVertex.m_vTangent, rVertex.m_vLodPosition};
                        AppendWords(s.m_vSkinWords, avFrame, std::size(avFrame));
                        AppendWords(s.m_vSkinWords, &rVertex.m_vTexCoords, 1);
                    }
                    AppendWords(s.m_vSkinWords, pSkin->m_pIndices, pSkin->m_uiNumIndices);
                }
        }
    return s;
}

inline SModelWords ReadModelWords(CTreeModel& rModel)
{
    return ReadGeneratorWords(rModel.m_vGenerators);
}
// Per generator of the compute order, node by node in list order: the seed, the rejected, shown and
// placed states, the placement and the length; then the node counts by generator name. Random tags are
// left out: they come from one program-wide stream, whose position depends on every node made before
// (a pass abandoned part-way made some).
inline std::vector<uint32_t> PlacementWords(CTreeModel& rModel)
{
    std::vector<uint32_t> vWords;
    for (CGenerator* pGenerator : rModel.m_vComputeOrder)
    {
        vWords.push_back(0xfeedu);
        vWords.push_back(pGenerator->GetNodeCount());
        for (CNode* pNode : pGenerator->GetNodes())
        {
            const uint32_t auFlags[] = {pNode->m_uiSeedId, pNode->m_bRejected ? 1u : 0u, pNode->m_bShown ? 1u : 0u,
                                        pNode->m_bValidPosition ? 1u : 0u};
            AppendWords(vWords, auFlags, std::size(auFlags));
            AppendWords(vWords, &pNode->m_vecStart, 1);
            AppendWords(vWords, &pNode->m_matStartFrame, 1);
            const float afValues[] = {pNode->GetLength(), pNode->m_fRelativeStartPercent};
            AppendWords(vWords, afValues, std::size(afValues));
        }
    }
    return vWords;
}

} // namespace TestSupport
