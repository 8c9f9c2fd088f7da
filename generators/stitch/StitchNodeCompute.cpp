// The stitch compute: the reset, the placement on the parent, the ring fit that finds the opening on the
// parent mesh, and the spines and planes derived from it. The join geometry itself is built later from
// these results.

#include "generators/stitch/StitchNode.h"

#include "model/geometry/RayCast.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

SPendingStitchPlacement g_sPendingStitchPlacement;

namespace
{
constexpr float c_fDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float c_fEdgeRetryTurn = 0.01f * c_fDegreesToRadians;

// Whether stitches may use and cut the node's mesh.
bool CanBeStitched(CNode* pNode)
{
    return pNode != nullptr && (pNode->IsBranchKind() || pNode->IsBranchMeshKind());
}
} // namespace

void CStitchNode::ComputeNode()
{
    // 1. The reset every compute starts from. The triangles the last build took from the parent's and
    // the child's skins come back (a skin computed anew has them already).
    GiveBackAllSkins();
    m_bRebuildPending = true;
    m_vStatusColor[0] = 1.0f;
    m_vStatusColor[1] = 0.0f;
    m_vStatusColor[2] = 0.0f;
    m_vStatusColor[3] = 1.0f;
    m_bHasSkin = false;
    m_bValidPosition = false;
    m_vecHintPoints.clear();
    std::fill(std::begin(m_anMaterialIds), std::end(m_anMaterialIds), -1);
    m_nBandUvArea = -10;
    SetBoundingBox(EyeBounds());

    // 2. Spines, work record and working skins.
    m_vecParentSpine.clear();
    m_vecStitchSpine.clear();
    m_LodData.Reset();
    for (CSkin& rSkin : m_aBandSkins)
        rSkin.Reset();
    for (CSkin& rSkin : m_aBakeSkins)
        rSkin.Reset();
    m_fStitchRadius = 1.0f;
    m_fToolRadius = 1.0f;
    m_fMinRadius = 0.0f;
    m_fReportedValue = 0.0f;
    m_fFalloffDistance = 0.0f;
    m_fBandMaxV = 0.0f;
    m_vecRegionSlices.clear();

    if (!GetValueBool(eEnabled))
        return;
    m_nStyle = GetStyle();
    m_bInPlace = GetValueBool(eInPlace);
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;

    if (ComputeStartFrame(nullptr))
    {
        m_bValidPosition = true;
        // An in-place band on existing maps (what a conversion in place adds) moves once to where the
        // converted region ended; other stitches never take that placement.
        if (!m_bPlacementApplied && m_bInPlace && m_nStyle == eStyleBand && GetValueChoice(eBandUvStyle) == 1)
        {
            m_bPlacementApplied = true;
            ApplyPendingPlacement();
            ComputeStartFrame(nullptr);
        }
        CNode* pGeometry = GetParentGeometry();
        if (pGeometry == nullptr)
            pGeometry = pParent;
        CNode& rGeometry = *pGeometry;
        FitStitchRing(rGeometry);
        if (m_bValidPosition && m_nStyle == eStyleBake)
            PlaceBakeRegion(rGeometry);
        if (m_bValidPosition && m_nStyle == eStyleSnapToLoop)
            SnapToParentLoop(m_LodData, rGeometry);
        // A band on existing maps follows the stitch spine and is built here, not in the rebuild pass.
        if (m_bValidPosition && m_nStyle == eStyleBand && GetValueChoice(eBandUvStyle) == 1)
        {
            m_bRebuildPending = false;
            RebuildBandAlongSpine(m_LodData, 0);
        }
    }
    if (!CanBeStitched(pParent))
        AddMessage(104);
    ReportCutTriangles();
}

void CStitchNode::ApplyPendingPlacement()
{
    // Only the stitch the conversion added takes its placement.
    if (!g_sPendingStitchPlacement.m_bPending || m_pGenerator == nullptr ||
        m_pGenerator->m_guid != g_sPendingStitchPlacement.m_guidStitch)
        return;
    RefreshNodeProperties();
    // Position and turn are both taken in the frame the anchor rotation turns.
    const EyeMatrix3 matBase = GetAnchorBaseFrame();
    WriteAnchorRotation(g_sPendingStitchPlacement.m_mFrame, matBase);
    MoveAnchorTo(g_sPendingStitchPlacement.m_vPosition, matBase);
    // The compute goes on from the new anchor (it takes its start frame again). The parent computed
    // before this node in the same pass and the move changes nothing of it, so it is not invalidated:
    // a parent invalidated in the middle of the model's compute is not computed again in that pass and
    // draws nothing until something else recomputes it.
    Invalidate();
    if (g_sNodeServices.m_pfnRequestAnchorRefresh != nullptr)
        g_sNodeServices.m_pfnRequestAnchorRefresh();
}

void CStitchNode::ComputeGeometry()
{
    m_bHasSkin = true;
    // A bake stitch shows only a preview until its parent's stitches are baked into a material.
    if (m_nStyle == eStyleBake && GetValueBool(eEnabled))
        if (CNode* pParent = GetParentNode(); pParent != nullptr && pParent->HasNoAnchors())
            AddMessage(83);
}

void CStitchNode::FitStitchRing(CNode& rGeometry)
{
    EyeBounds cBox;
    m_vecRing.assign(c_nRingRays, SStitchRingPoint());
    m_vCenter = m_vecStart;
    m_mFrame = m_matStartFrame;
    m_nRingMisses = 0;
    rGeometry.BuildRayCast();

    const EyeVec3 C = m_vCenter;
    const EyeVec3 X = m_mFrame.GetRow(0);
    const EyeVec3 Y = m_mFrame.GetRow(1);
    const EyeVec3 Z = m_mFrame.GetRow(2);
    float fLargest = 0.0f;
    float fSmallest = FLT_MAX;
    for (int32_t j = 0; j < c_nRingRays; ++j)
    {
        // Ray 31 repeats ray 0 (360 degrees).
        const float fAngle = static_cast<float>(j) / 31.0f * 360.0f * c_fDegreesToRadians;
        const EyeVec3 d = X * std::cos(fAngle) + Y * std::sin(fAngle);
        SRayHit sHit;
        SStitchRingPoint& rPoint = m_vecRing[static_cast<size_t>(j)];
        // A ray along a mesh edge can slip between its two triangles: it is tried again turned a
        // hundredth of a degree either way before it counts as a miss.
        bool bHit = rGeometry.IntersectRayUnlimited(C, d, sHit);
        for (float fTurn : {c_fEdgeRetryTurn, -c_fEdgeRetryTurn})
            if (!bHit)
            {
                const float fRetry = fAngle + fTurn;
                bHit = rGeometry.IntersectRayUnlimited(C, X * std::cos(fRetry) + Y * std::sin(fRetry), sHit);
            }
        if (bHit)
        {
            rPoint.m_vPosition = sHit.m_vPosition;
            rPoint.m_bHit = true;
            const float r = (sHit.m_vPosition - C).Length();
            fLargest = std::max(fLargest, r);
            fSmallest = std::min(fSmallest, r);
        }
        else
        {
            rPoint.m_vPosition = C + d * rGeometry.GetLength();
            rPoint.m_bHit = false;
            ++m_nRingMisses;
        }
        cBox.Include(rPoint.m_vPosition);
    }
    SetBoundingBox(cBox);
    m_DebugGeometry.ClearLines();
    m_DebugGeometry.ClearPoints();
    if (m_nRingMisses > 0)
    {
        m_bValidPosition = false;
        AddMessage(70);
        return;
    }

    m_bValidPosition = true;
    m_fMinRadius = fSmallest;
    m_fStitchRadius = fLargest;
    m_fToolRadius = fLargest;
    const float R = m_fStitchRadius;
    float m = (R - fSmallest) * 0.5f + fSmallest;
    if (m_nStyle == eStyleBand)
        m *= GetValueFloat(eBandChildRadiusScale);

    if (R > 0.0f)
    {
        const float t = std::clamp(2.0f * std::fabs(R - fSmallest) / R, 0.0f, 1.0f);
        float afColor[3] = {t, 1.0f - 0.5f * t, 0.0f};
        const float fTop = std::max({afColor[0], afColor[1], afColor[2]});
        for (int k = 0; k < 3; ++k)
            m_vStatusColor[k] = afColor[k] / fTop;
        m_vStatusColor[3] = 1.0f;
    }

    const float h = GetValueFloat(eHeight) * R;
    m_vP0 = C;
    m_vP1 = C + Z * h;
    if (m_nStyle == eStyleBake)
    {
        m_vP0 = C - Z * h;
        m_vP1 = C;
    }

    SSpinePoint sBase;
    sBase.m_mOrientation = m_mFrame;
    sBase.m_fRadius = m;
    sBase.m_fUnscaledRadius = m;
    sBase.m_nRingStart = 0;
    sBase.m_nRingCount = c_nRingRays;
    sBase.m_fDistance = 0.0f;
    sBase.m_fPercent = 0.0f;
    sBase.m_fAuxiliary = 0.0f;
    sBase.m_fTexV = 0.0f;
    sBase.m_uiColor = 0xFFFFFFFFu;

    SSpinePoint sParent0 = sBase;
    sParent0.m_vPosition = C - Z * (0.05f * R);
    SSpinePoint sStitch0 = sBase;
    sStitch0.m_vPosition = m_vP0;
    SSpinePoint sParent1 = sBase;
    sParent1.m_vPosition = C;
    sParent1.m_fDistance = 0.05f * R;
    sParent1.m_fPercent = 1.0f;
    sParent1.m_fAuxiliary = 1.0f;
    sParent1.m_fTexV = 1.0f;
    sParent1.m_nRingStart = c_nRingRays;
    SSpinePoint sStitch1 = sParent1;
    sStitch1.m_vPosition = m_vP1;
    sStitch1.m_fDistance = (m_vP1 - m_vP0).Length();
    m_vecParentSpine = {sParent0, sParent1};
    m_vecStitchSpine = {sStitch0, sStitch1};

    PlaneFromNormalAndPoint(m_aPlanes[0], Z, m_vP0);
    PlaneFromNormalAndPoint(m_aPlanes[2], Z, m_vP1);
    PlaneFromNormalAndPoint(m_aPlanes[3], Z * -1.0f, m_vP1);
}

SStitchJoinFrame CStitchNode::GetJoinFrame() const
{
    SStitchJoinFrame s;
    s.m_vCenter = m_vCenter;
    s.m_mFrame = m_mFrame;
    s.m_fRadius = m_fStitchRadius;
    s.m_vP0 = m_vP0;
    s.m_vP1 = m_vP1;
    s.m_aPlanes[0] = m_aPlanes[0];
    s.m_aPlanes[1] = m_aPlanes[2];
    s.m_aPlanes[2] = m_aPlanes[3];
    s.m_fHeight = GetValueFloat(eHeight) * m_fStitchRadius;
    s.m_fClearance = GetValueFloat(eClearance) * m_fStitchRadius;
    s.m_fSpread = GetValueFloat(eClearanceSpread) / 10.0f;
    s.m_fWeldPositionScale = GetValueFloat(eWeldScalePosition);
    s.m_fWeldUvScale = GetValueFloat(eWeldScaleUv);
    s.m_nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    return s;
}

void CStitchNode::SnapToParentLoop(SStitchLodData& rData, CNode& rParentGeometry)
{
    rData.m_vStitchLoop.clear();
    CSkin* pSkin = rParentGeometry.GetSkin(0, 0);
    if (!m_bValidPosition || pSkin == nullptr || pSkin->m_pIndices == nullptr)
        return;
    FindSnapLoop(GetJoinFrame(), *pSkin, rData.m_vStitchLoop);
    if (!rData.m_vStitchLoop.empty())
        OrderLoop(rData);
}
