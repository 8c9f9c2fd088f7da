// The branch's side of the mask tests of its children: the tests themselves are the node's
// (model/graph/NodeMasks.cpp); the branch gives the surface's texture coordinates under a candidate.

#include "generators/branch/BranchNode.h"

#include "model/graph/NodeMasks.h"

#include <cfloat>

bool CBranchNode::PassesMask(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const CAssets::SMask& rMask)
{
    return PassesNodeMask(*this, vPosition, matFrame, rMask);
}

bool CBranchNode::PassesMaskTerrain(const EyeVec3& vPosition, const EyeMatrix3& matFrame,
                                    const CAssets::SMask& rMask)
{
    return PassesNodeMaskTerrain(*this, vPosition, matFrame, rMask);
}

bool CBranchNode::ProbeMaskSurface(const EyeVec3& vPosition, const EyeMatrix3& matFrame, EyeVec2& rvUv)
{
    const CSkin& rSkin = m_sLod0.m_cSkin0;
    if (rSkin.m_uiNumIndices < 3)
        return false;
    const EyeVec3 d = matFrame.GetRow(1) * -1.0f;
    const float L = GetLength();
    const EyeVec3 vOrigin = vPosition - d * (10.0f * L);
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    float fDistance = FLT_MAX;
    if (!rSkin.IntersectRayFrom(vOrigin, d, sVertex, sExtra, fDistance, FLT_MAX, 0, false, false, 2.0f))
        return false;
    rvUv = sVertex.m_vTexCoords;
    return true;
}
