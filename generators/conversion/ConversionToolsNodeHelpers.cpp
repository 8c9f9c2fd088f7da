// The mesh converter's region points as the user places them: moved to a world position, centred in
// the tube, or put at the centre of the tube that a pick ray enters.

#include "generators/conversion/ConversionToolsNode.h"

#include "model/geometry/RayCast.h"

#include <cmath>

void CConversionToolsNode::SetRegionPointWorld(int32_t i, const EyeVec3& vWorld)
{
    if (i < 0 || i > 2)
        return;
    const EyeMatrix3 M = m_matStartFrame.GetInverse();
    const EyeVec3 d = vWorld - m_vecStart;
    const EyeVec3 vLocal = M.GetRow(0) * d.x + M.GetRow(1) * d.y + M.GetRow(2) * d.z;
    EyeVec3* apPoints[3] = {&m_vRegionTop, &m_vRegionBottom, &m_vCustomPoint};
    EyeVec3& rPoint = *apPoints[i];
    // Exact comparison: re-setting the same position does not recompute; a NaN always counts as a change.
    const bool bChanged = !(rPoint.x == vLocal.x && rPoint.y == vLocal.y && rPoint.z == vLocal.z);
    rPoint = vLocal;
    if (bChanged)
    {
        Invalidate();
        m_bCurvesCurrent = false;
    }
}

bool CConversionToolsNode::CenterHelper(int32_t i, EyeVec3& rvOut)
{
    CNode* pParent = GetParentNode();
    CNode* pMesh = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    if (pMesh == nullptr || i < 0 || i > 2)
        return true;
    pMesh->BuildRayCast();
    const EyeVec3 P = m_avPointWorld[static_cast<size_t>(i)];
    EyeVec3 a(0.0f, 0.0f, 1.0f);
    if (i == ePointTop && !m_aTilingSlices.empty())
        a = m_aTilingSlices.back().m_mFrame.GetRow(2);
    else if (i == ePointBottom && !m_aTilingSlices.empty())
        a = m_aTilingSlices.front().m_mFrame.GetRow(2);
    bool bFailed = false;
    float fRadius = 0.0f;
    rvOut = ProbeRegionRadius(P, P - a, pMesh->m_cRayCast, bFailed, fRadius, nullptr, nullptr);
    return bFailed;
}

bool CConversionToolsNode::PlaceHelperOnMesh(const EyeVec3& vStart, const EyeVec3& vDirection, EyeVec3& rvOut)
{
    CNode* pParent = GetParentNode();
    CNode* pMesh = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    if (pMesh == nullptr)
        return false;
    pMesh->BuildRayCast();
    SRayHit sNear;
    if (!pMesh->IntersectRayUnlimited(vStart, vDirection, sNear))
        return false;
    float fSpan = (m_avPointWorld[ePointTop] - m_avPointWorld[ePointBottom]).Length();
    if (!(fSpan > 0.0f))
        fSpan = 1.0f;
    const float e = 0.01f * fSpan;
    SRayHit sFar;
    if (!pMesh->IntersectRayUnlimited(sNear.m_vPosition + vDirection * e, vDirection, sFar))
        return false;
    const EyeVec3 M = (sNear.m_vPosition + sFar.m_vPosition) * 0.5f;
    const EyeVec3 a = EstimateTubeAxis(*pMesh, M);
    bool bFailed = false;
    float fRadius = 0.0f;
    const EyeVec3 c = ProbeRegionRadius(M, M - a, pMesh->m_cRayCast, bFailed, fRadius, nullptr, nullptr);
    if (bFailed)
        return false;
    rvOut = c;
    return true;
}
