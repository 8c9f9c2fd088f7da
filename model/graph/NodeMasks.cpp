// Mask tests of the children a node places: every mask of the child generator's "Generation:Masks" must
// pass at the candidate position and frame ("Terrain" by elevation and slope, "Texcoord" by the texture
// coordinates of the node's surface there, "Image" by the mask image there), an exclusive mask inverted.
// The texture-coordinate and image masks read the node's surface through its own ray query.

#include "model/graph/Node.h"

#include "eye/RandomTable.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/AssetMask.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/tree/ModelServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// The candidate's draw: its coordinate sum scaled to 31 bits picks a position 1..9999 of the table.
float NodeMaskRandom(const EyeVec3& vPosition)
{
    const float s = vPosition.x + vPosition.y + vPosition.z;
    const double fScaled = std::trunc(static_cast<double>(s) * 2147483648.0);
    // Out of the 64-bit range (a far or non-finite position) the draw takes position 1.
    const uint32_t k = std::isfinite(fScaled) && std::fabs(fScaled) < 9.2e18
                           ? static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(fScaled)))
                           : 0u;
    return g_afRandomTable[k % 9999u + 1u];
}

// The texture coordinates of the node's surface under a candidate: a ray along the frame's second axis
// from ten node lengths out, cast at the node's own surface query.
bool ProbeSurface(CNode& rNode, const EyeVec3& vPosition, const EyeMatrix3& matFrame, EyeVec2& rvUv)
{
    const EyeVec3 d = matFrame.GetRow(1) * -1.0f;
    const float L = rNode.GetLength();
    const EyeVec3 vOrigin = vPosition - d * (10.0f * L);
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    if (!rNode.IntersectRay(vOrigin, d, sVertex, sExtra, L, -1, 0.0f))
        return false;
    rvUv = sVertex.m_vTexCoords;
    return true;
}
} // namespace

bool CNode::PassesMaskTerrain(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const SAssetMask& rMask)
{
    const float j = rMask.m_fFuzziness * (2.0f * NodeMaskRandom(vPosition) - 1.0f);
    float lo = 0.0f;
    float hi = 0.0f;
    float e = vPosition.z;
    if (rMask.m_bUseRelative)
    {
        const EyeBounds cBox = GetBoundingBox();
        if (!cBox.IsValid())
            return false;
        const float h = cBox.vMax.z - cBox.vMin.z;
        lo = cBox.vMin.z + h * std::min(rMask.m_fMinElevation, rMask.m_fMaxElevation);
        hi = cBox.vMin.z + h * std::max(rMask.m_fMinElevation, rMask.m_fMaxElevation);
        e += h * j;
    }
    else
    {
        lo = std::min(rMask.m_fAbsMinElevation, rMask.m_fAbsMaxElevation);
        hi = std::max(rMask.m_fAbsMinElevation, rMask.m_fAbsMaxElevation);
        e += (hi - lo) * j;
    }
    if (e > hi || e < lo)
        return false;
    const EyeVec3 vAxis = matFrame.GetRow(2);
    const float fLength = vAxis.Length();
    const float c = fLength > 0.0f ? vAxis.z / fLength : vAxis.z;
    const float a = std::fabs(j);
    float fLower = rMask.m_fMinSlope - a;
    if (!(fLower > 0.0f))
        fLower = 0.0f;
    float fUpper = rMask.m_fMaxSlope + a;
    if (!(fUpper < 1.0f))
        fUpper = 1.0f;
    return fLower <= std::fabs(c) && std::fabs(c) <= fUpper;
}

bool CNode::PassesMaskUvRange(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const SAssetMask& rMask)
{
    EyeVec2 vUv;
    if (!ProbeSurface(*this, vPosition, matFrame, vUv))
        return false;
    const float w = rMask.m_fFuzziness * NodeMaskRandom(vPosition);
    return !(vUv.x < rMask.m_fMinU - w || vUv.y < rMask.m_fMinV - w || vUv.x > rMask.m_fMaxU + w ||
             vUv.y > rMask.m_fMaxV + w);
}

bool CNode::PassesMaskTexture(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const SAssetMask& rMask)
{
    EyeVec2 vUv;
    if (!ProbeSurface(*this, vPosition, matFrame, vUv))
        return false;
    const auto pfnSample = GetModelServiceFactories().m_pfnSampleMask;
    const float m = pfnSample != nullptr ? pfnSample(rMask, vUv.x, vUv.y) : 0.0f;
    const float t = 0.5f + rMask.m_fFuzziness * (2.0f * NodeMaskRandom(vPosition) - 1.0f);
    return m >= t;
}

bool CNode::PassesMask(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const SAssetMask& rMask)
{
    bool bRaw = false;
    switch (rMask.m_eType)
    {
    case 0:
        bRaw = PassesMaskTerrain(vPosition, matFrame, rMask);
        break;
    case 1:
        bRaw = PassesMaskUvRange(vPosition, matFrame, rMask);
        break;
    case 2:
        bRaw = PassesMaskTexture(vPosition, matFrame, rMask);
        break;
    default:
        break;
    }
    return bRaw != rMask.m_bExclusive;
}

bool CNode::ChildMasksReadSkin()
{
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const auto pfnGetMask = GetModelServiceFactories().m_pfnGetMask;
    if (m_pGenerator == nullptr || pAssets == nullptr || pfnGetMask == nullptr)
        return false;
    std::vector<CLink*> vLinks;
    pModel->GetLinksFrom(m_pGenerator, vLinks);
    std::vector<int32_t> vMasks;
    for (CLink* pLink : vLinks)
    {
        CGenerator* pChildGenerator = pLink != nullptr ? pLink->GetChild() : nullptr;
        if (pChildGenerator == nullptr)
            continue;
        vMasks.clear();
        pChildGenerator->GetMaskIndices(vMasks);
        for (int32_t nId : vMasks)
        {
            const SAssetMask* pMask = pfnGetMask(pAssets, nId);
            // A relative elevation is measured in the node's box, which its skin spans.
            if (pMask != nullptr && (pMask->m_eType == 1 || pMask->m_eType == 2 ||
                                     (pMask->m_eType == 0 && pMask->m_bUseRelative)))
                return true;
        }
    }
    return false;
}

bool CNode::PassesChildMasks(CGenerator* pChildGenerator, const EyeVec3& vPosition, const EyeMatrix3& matFrame)
{
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const auto pfnGetMask = GetModelServiceFactories().m_pfnGetMask;
    if (pChildGenerator == nullptr || pAssets == nullptr || pfnGetMask == nullptr)
        return true;
    std::vector<int32_t> vMasks;
    pChildGenerator->GetMaskIndices(vMasks);
    for (int32_t nId : vMasks)
    {
        const SAssetMask* pMask = pfnGetMask(pAssets, nId);
        if (pMask != nullptr && !PassesMask(vPosition, matFrame, *pMask))
            return false;
    }
    return true;
}
