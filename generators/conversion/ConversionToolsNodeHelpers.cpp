// The mesh converter's region points as the user places them: moved to a world position, centred in
// the tube, or put at the centre of the tube that a pick ray enters; and the scene helpers that carry
// the points in the tree window.

#include "generators/conversion/ConversionToolsNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/LeafFrame.h"
#include "generators/conversion/TopoHelper.h"
#include "model/geometry/RayCast.h"
#include "model/graph/Generator.h"

#include <cmath>

EyeVec3* CConversionToolsNode::GetRegionPoint(int32_t i)
{
    EyeVec3* apPoints[3] = {&m_vRegionTop, &m_vRegionBottom, &m_vCustomPoint};
    return i >= 0 && i <= 2 ? apPoints[i] : nullptr;
}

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

// ---- Scene helpers ------------------------------------------------------------------------------------

bool CConversionToolsNode::IsHelperVisible(int32_t nHelper)
{
    if (nHelper == ePointCustom && m_nBlendSource != eCustomPoint)
        return false;
    if (m_pGenerator == nullptr || !m_pGenerator->IsHiddenOrIsolated())
        return true;
    // A hidden generator still shows the helpers while the user holds one of them.
    bool bAnySelected = false;
    for (CTopoHelper* pHelper : m_apHelpers)
        bAnySelected = bAnySelected || (pHelper != nullptr && pHelper->IsSelected());
    if (!bAnySelected)
        return false;
    return nHelper != ePointCustom || GetValueChoice(eBlendSource) == eCustomPoint;
}

void CConversionToolsNode::OnHelperMoved(int32_t nHelper, const EyeVec3& vPosition)
{
    if (nHelper < 0 || nHelper > 2)
        return;
    // A helper still where the node put it is no move (the way back into the start frame would round).
    if (!(vPosition == m_avPointWorld[static_cast<size_t>(nHelper)]))
        SetRegionPointWorld(nHelper, vPosition);
    CTopoHelper* pHelper = m_apHelpers[static_cast<size_t>(nHelper)];
    if (nHelper == ePointCustom && pHelper != nullptr)
    {
        // Turning the custom point's helper aims the blend fits.
        EyeMatrix4 m;
        pHelper->GetMatrix(m);
        EyeVec3 vAxis(m(2, 0), m(2, 1), m(2, 2));
        vAxis.Normalize();
        if (vAxis.Length() > 0.0f && !(vAxis == m_vCustomAxis))
        {
            m_vCustomAxis = vAxis;
            Invalidate();
            m_bCurvesCurrent = false;
        }
    }
}

void CConversionToolsNode::TurnCustomHelperToAxis()
{
    // A new helper (after a load), or one an undo left turned otherwise, points along the node's
    // direction again, so that the next move of it reports the direction the node has.
    CTopoHelper* pHelper = m_apHelpers[ePointCustom];
    if (pHelper == nullptr)
        return;
    // The turn as the helper holds it (its matrix may not be rebuilt yet: rebuilding it here would
    // report the old turn to the node as a move by the user).
    EyeMatrix3 matFrame;
    matFrame.RotateAxisAngle(pHelper->GetRotation());
    const EyeVec3 vHelperAxis = matFrame.GetRow(2);
    if ((vHelperAxis - m_vCustomAxis).Length() < 1.0e-5f)
        return;
    TurnFrameOntoDirection(matFrame, vHelperAxis, m_vCustomAxis);
    pHelper->TurnQuietly(matFrame);
}

void CConversionToolsNode::OrientHelper(int32_t nHelper)
{
    if (!m_bCurvesCurrent || nHelper < 0 || nHelper > 1 || m_aTilingSlices.empty())
        return;
    CTopoHelper* pHelper = m_apHelpers[static_cast<size_t>(nHelper)];
    if (pHelper == nullptr)
        return;
    const SRegionSlice& rEnd = nHelper == ePointTop ? m_aTilingSlices.back() : m_aTilingSlices.front();
    pHelper->TurnQuietly(rEnd.m_mFrame);
}

void CConversionToolsNode::OnHelperDeleted(int32_t nHelper)
{
    if (nHelper >= 0 && nHelper <= 2)
        m_apHelpers[static_cast<size_t>(nHelper)] = nullptr;
}

bool CConversionToolsNode::FollowsGeneratorSelection()
{
    return true;
}

void CConversionToolsNode::OnGeneratorSelected(bool bSelected)
{
    if (!bSelected)
        return;
    for (size_t i = 0; i < m_apHelpers.size(); ++i)
        if (m_apHelpers[i] != nullptr)
            m_apHelpers[i]->MoveQuietly(m_avPointWorld[i]);
}

void CConversionToolsNode::RefreshControlPoints()
{
    // Only a program with windows shows helpers; a batch run has nobody to drag them.
    if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode() || m_bDeleted)
        return;
    static const float c_afRegionColour[3] = {1.0f, 0.6f, 0.8f};
    static const float c_afCustomColour[3] = {0.0f, 1.0f, 0.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        CTopoHelper*& rpHelper = m_apHelpers[static_cast<size_t>(i)];
        if (rpHelper == nullptr)
            rpHelper =
                new CTopoHelper(this, i, 1.0f, i == ePointCustom ? c_afCustomColour : c_afRegionColour);
        // Where the node has the point: after an undo, a load or a move of the mesh as well.
        rpHelper->MoveQuietly(m_avPointWorld[static_cast<size_t>(i)]);
        if (i == ePointCustom)
            TurnCustomHelperToAxis();
        rpHelper->AddToActiveWindow();
        OrientHelper(i);
    }
}
