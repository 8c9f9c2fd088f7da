// The branch's side of the vertex tool: it offers two meshes (the main skin and the weld blend skin,
// named in BranchNodeIdentity.cpp), and the re-application of the stored hand edits to every freshly built skin.
// The branch only looks the records up: it gets one when the vertex tool creates it.

#include "generators/branch/BranchNode.h"

#include "model/graph/VertexEdits.h"

#include <algorithm>

namespace
{
constexpr int32_t c_nMessageVertexEditsLost = 102;
} // namespace

bool CBranchNode::SupportsVertexEdits()
{
    return true;
}

int32_t CBranchNode::GetVertexEditSkinCount()
{
    return 2;
}

int32_t CBranchNode::GetLevelIndex(const SBranchLodData& rLevel) const
{
    if (&rLevel == &m_sLod0)
        return 0;
    for (size_t i = 0; i < m_vLods.size(); ++i)
        if (m_vLods[i].get() == &rLevel)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

SVertexEdits* CBranchNode::FindVertexEdits(int32_t nSkin, int32_t nLevel)
{
    return GetMeshEdits(nSkin, nLevel, false);
}

void CBranchNode::ApplyVertexEdits(SBranchLodData& rLevel, int32_t nSkin, int32_t nLevel, EVertexEditFrames eFrames)
{
    SVertexEdits* pEdits = FindVertexEdits(nSkin, nLevel);
    if (pEdits == nullptr)
        return;
    CSkin& rSkin = nSkin == 0 ? rLevel.m_cSkin0 : rLevel.m_cSkin1;
    if (pEdits->BindToMesh(this, &rSkin, static_cast<uint32_t>(nSkin), static_cast<uint32_t>(nLevel)))
        AddMessage(c_nMessageVertexEditsLost);
    pEdits->ApplyMoves();
    // The moved positions give the main skin its frames again before the normals are turned.
    if (eFrames == eVertexEditRingFrames)
        ComputeSkinFrames(rLevel);
    else if (eFrames == eVertexEditRecomputeNormals)
        rSkin.RecomputeNormals(1.0f, false);
    pEdits->ApplyRotations();
}

bool CBranchNode::HasCustomVertexEdits(int32_t nLevel)
{
    const SVertexEdits* pEdits = FindVertexEdits(0, nLevel);
    return pEdits != nullptr && !pEdits->m_aCustomVertices.empty();
}
