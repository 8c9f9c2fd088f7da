// What a branch adds to the leaf-collision pass: its mesh, in runs of a few faces with their boxes, as
// obstacles that leaves must not cut through, and the collapse of its mesh (and what grows on it) when a
// leaf that takes its parent is culled.

#include "generators/branch/BranchNode.h"

#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

void CBranchNode::CollectCollisionSegments(void* pCollisionContext)
{
    SLeafCollisionContext* pContext = static_cast<SLeafCollisionContext*>(pCollisionContext);
    if (pContext == nullptr)
        return;
    SBranchLodData* pLevel = GetLodRecord(0);
    if (IsSelectable(true) && pLevel != nullptr)
    {
        CSkin& rSkin = pLevel->m_cSkin0;
        CTreeModel* pModel = GetTreeModel();
        const bool bQuads = pModel != nullptr && pModel->UseQuadsForBranches() &&
                            rSkin.m_pQuadIndices != nullptr && rSkin.m_uiNumQuadIndices > 0;
        const uint32_t* pIndices = bQuads ? rSkin.m_pQuadIndices : rSkin.m_pIndices;
        const uint32_t uiEnd = bQuads ? rSkin.m_uiNumQuadIndices : rSkin.m_uiNumIndices;
        // Runs of 33 triangles or 25 quads keep the boxes tight around the bark.
        const uint32_t uiChunk = bQuads ? 100u : 99u;
        if (pIndices != nullptr && rSkin.m_pVertices != nullptr)
            for (uint32_t uiFirst = 0; uiFirst < uiEnd; uiFirst += uiChunk)
            {
                SCollisionObstacle sObstacle;
                sObstacle.m_uiFirstIndex = uiFirst;
                sObstacle.m_uiEndIndex = std::min(uiFirst + uiChunk, uiEnd);
                sObstacle.m_sBounds.SetEmpty();
                for (uint32_t i = sObstacle.m_uiFirstIndex; i < sObstacle.m_uiEndIndex; ++i)
                    sObstacle.m_sBounds.Include(rSkin.m_pVertices[pIndices[i]].m_vPosition);
                sObstacle.m_pVertices = rSkin.m_pVertices;
                sObstacle.m_pIndices = pIndices;
                sObstacle.m_bQuads = bQuads ? 1 : 0;
                sObstacle.m_pOwner = this;
                pContext->m_vObstacles.push_back(sObstacle);
            }
    }
    CNode::CollectCollisionSegments(pCollisionContext);
}

void CBranchNode::ClearSkinVertexData()
{
    // The branch's mesh goes, and with it everything that grows on it; the next compute pass finds the
    // collapsed skin and computes the branch again.
    m_uFlagsB |= 4u;
    if (SBranchLodData* pLevel = GetLodRecord(0))
    {
        pLevel->m_cSkin0.CollapseIndexedVertices();
        pLevel->m_cSkin1.CollapseIndexedVertices();
    }
    CNode::ClearSkinVertexData();
}

bool CBranchNode::NeedsRecompute()
{
    return (m_uFlagsB & 4u) != 0;
}

void CBranchNode::GetLayerWrap(bool& rbWrapU, bool& rbWrapV)
{
    rbWrapU = true;
    rbWrapV = false;
}
