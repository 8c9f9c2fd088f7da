// The stitch's join steps for one level of detail: each checks that the stitch is still valid, reads the
// node's values and hands the skins to the join operations (StitchJoin.h), raising the step's messages and
// leaving the stitch invalid when a step fails.

#include "generators/stitch/StitchNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "generators/common/KindRecords.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <cmath>

namespace
{
bool CanBeStitched(CNode& rNode)
{
    return rNode.IsBranchKind() || rNode.IsBranchMeshKind();
}
} // namespace

void CStitchNode::CutParentSide(SStitchLodData& rData, CNode& rParentGeometry, int32_t nLod)
{
    if (!m_bValidPosition)
        return;
    if (!CanBeStitched(rParentGeometry))
    {
        m_bValidPosition = false;
        AddMessage(79);
        return;
    }
    CSkin* pSkin = rParentGeometry.GetSkin(nLod, 0);
    SStitchJoinFrame sFrame = GetJoinFrame();
    if (pSkin == nullptr || pSkin->m_pIndices == nullptr || sFrame.m_fHeight < 0.0f)
    {
        m_bValidPosition = false;
        return;
    }
    // In place, the child stands for the parent's piece along its own length only: the parent beyond
    // the child's end stays whole. The child may not be built yet (the stitch computes first): the bone
    // pass cuts again once it is, and whenever its end moves (StitchNodeBuild.cpp).
    if (m_bInPlace)
    {
        const std::optional<EyeVec3> vEnd = ChildSpineEnd();
        if (nLod == 0)
            m_vCutAtChildEnd = vEnd;
        SPlane sKeep;
        if (vEnd && PlaneFromNormalAndPoint(sKeep, sFrame.AxisZ(), *vEnd) > 0.0f)
            sFrame.m_sKeepAbove = sKeep;
    }
    std::vector<uint32_t> vCutVertices;
    ::CutParentSide(sFrame, *pSkin, m_aBandSkins[1], rData.m_cParentSkin, rData.m_vParentCutPoints,
                    &vCutVertices);
    // The user's moves of the parent piece come before the cut line is read off it, so that the loop
    // and the band's first ring meet the moved vertices.
    ApplyVertexEdits(0, nLod);
    const CSkin& rPiece = rData.m_cParentSkin;
    for (size_t i = 0; i < vCutVertices.size() && i < rData.m_vParentCutPoints.size(); ++i)
        if (vCutVertices[i] < rPiece.m_uiNumVertices)
            rData.m_vParentCutPoints[i] = rPiece.m_pVertices[vCutVertices[i]].m_vPosition;
}

std::optional<EyeVec3> CStitchNode::ChildSpineEnd() const
{
    CNode* pChild = GetFirstChildNode();
    if (pChild == nullptr)
        return std::nullopt;
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pChildSkin = nullptr;
    pChild->GetSpineAndSkin(pSpine, pChildSkin);
    if (pSpine == nullptr || pSpine->size() < 2)
        return std::nullopt;
    return pSpine->back().m_vPosition;
}

void CStitchNode::CutChildSide(SStitchLodData& rData, CNode& rChild, int32_t nLod)
{
    if (!m_bValidPosition)
        return;
    if (!CanBeStitched(rChild))
    {
        m_bValidPosition = false;
        AddMessage(79);
        return;
    }
    CSkin* pSkin = rChild.GetSkin(nLod, 0);
    const SStitchJoinFrame sFrame = GetChildJoinFrame(rChild);
    if (pSkin == nullptr || pSkin->m_pIndices == nullptr || sFrame.m_fHeight < 0.0f)
    {
        m_bValidPosition = false;
        return;
    }
    ::CutChildSide(sFrame, *pSkin, m_aBandSkins[2], rData.m_cChildSkin, rData.m_vSecondCutPoints);
}

SStitchJoinFrame CStitchNode::GetChildJoinFrame(CNode& rChild) const
{
    SStitchJoinFrame s = GetJoinFrame();
    std::vector<SSpinePoint>* pSpine = nullptr;
    CSkin* pSkin = nullptr;
    rChild.GetSpineAndSkin(pSpine, pSkin);
    EyeVec3 vPoint, vDirection;
    if (pSpine != nullptr && FindSpineCrossing(*pSpine, s.m_aPlanes[1], vPoint, vDirection))
    {
        s.m_vChildCentre = vPoint;
        s.m_vChildAxis = vDirection;
    }
    return s;
}

bool CStitchNode::FindLoop(const std::vector<EyeVec3>& vCutPoints, const CSkin& rSkin,
                           std::vector<SSkinVertex>& vLoop)
{
    if (!m_bValidPosition || m_vecParentSpine.empty())
        return false;
    SLoopSearch sSearch;
    sSearch.m_vCentre = m_vecParentSpine.front().m_vPosition;
    sSearch.m_vReference = m_vecParentSpine.front().m_mOrientation.GetRow(0);
    sSearch.m_vAxis = m_mFrame.GetRow(2);
    const float fDrawn = GetValueFloat(eLoopToleranceScale);
    sSearch.m_nDrawnEdge = std::isfinite(fDrawn) && fDrawn < 2.0e9f ? static_cast<int32_t>(fDrawn) : -1;
    sSearch.m_pDebug = &m_DebugGeometry;
    float fTolerance = 0.0f;
    if (!FindStitchLoop(sSearch, vCutPoints, rSkin, vLoop, fTolerance))
        return false;
    m_fLoopTolerance = fTolerance;
    return true;
}

void CStitchNode::PrepareStitchSpine(SStitchLodData& rData)
{
    if (!m_bValidPosition || m_vecStitchSpine.size() < 2)
        return;
    m_vecStitchSpine.erase(m_vecStitchSpine.begin() + 1, m_vecStitchSpine.end() - 1);
    if (rData.m_vParentLoop.size() <= 2 || rData.m_vSecondLoop.size() <= 2)
    {
        AddMessage(76);
        m_bValidPosition = false;
        return;
    }
    // A damaged count keeps to the property's range.
    const int32_t n = std::clamp(GetValueInt(eBandSegments), 1, 15);
    std::vector<float> vFractions;
    if (n > 1)
    {
        std::vector<float> vTable;
        const CSplineProperty* pCurve = KindRecordCurve(m_pGenerator, eBandSegments);
        const EyeBezierSpline* pProfile = pCurve != nullptr ? pCurve->m_pProfileCurve.Get() : nullptr;
        m_aValues[eBandSegments].SampleCurve(static_cast<unsigned int>(n), vTable, pProfile, m_vEdits, false);
        // Fractions the sampling does not give are spread evenly.
        for (int32_t k = 1; k < n; ++k)
            vFractions.push_back(static_cast<size_t>(k) < vTable.size() &&
                                         vTable[static_cast<size_t>(k)] < 1.0f
                                     ? vTable[static_cast<size_t>(k)]
                                     : static_cast<float>(k) / static_cast<float>(n));
    }
    InsertBandRings(m_vecStitchSpine, static_cast<int32_t>(rData.m_vParentLoop.size()),
                    static_cast<int32_t>(rData.m_vSecondLoop.size()), vFractions);
}

void CStitchNode::BuildChildBakeSkin(CNode& rChild, int32_t nLod)
{
    if (!m_bValidPosition)
        return;
    if (!CanBeStitched(rChild))
    {
        m_bValidPosition = false;
        AddMessage(79);
        return;
    }
    CSkin* pSkin = rChild.GetSkin(nLod, 0);
    const SStitchJoinFrame sFrame = GetChildJoinFrame(rChild);
    if (pSkin == nullptr || pSkin->m_pIndices == nullptr || sFrame.m_fHeight < 0.0f)
    {
        m_bValidPosition = false;
        return;
    }
    ::BuildChildBakeSkin(sFrame, *pSkin, m_aBandSkins[0], m_afChildTexRange);
}

void CStitchNode::BuildBandSurface(SStitchLodData& rData, int32_t nLod)
{
    if (!m_bValidPosition)
        return;
    if (m_vecStitchSpine.size() < 2)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR] Stitch spine initialized improperly.\n");
        m_bValidPosition = false;
        return;
    }
    SBandInput sIn;
    sIn.m_pParentLoop = &rData.m_vParentLoop;
    sIn.m_pChildLoop = &rData.m_vSecondLoop;
    sIn.m_pChildBake = &m_aBandSkins[0];
    sIn.m_pParentRegion = &m_aBandSkins[1];
    if (CNode* pParent = GetParentGeometry())
        sIn.m_pParentOutside = pParent->GetSkin(nLod, 0);
    sIn.m_fnOverlap = [this](float f) { return GetCurveValue(eBandOverlap, f); };
    sIn.m_fPinchLow = GetValueFloat(eBandPinchLow);
    sIn.m_fPinchHigh = GetValueFloat(eBandPinchHigh);
    sIn.m_fUShift = GetValueFloat(eBandUShift);
    sIn.m_fVScale = GetValueFloat(eBandVScale);
    sIn.m_bCylindrical = GetValueBool(eInPlace) || GetValueChoice(eBandUvStyle) == 1;
    // V runs in units of the band material's height: a wide map repeats less often round the band.
    if (CTreeModel* pModel = GetTreeModel())
        if (CAssets* pAssets = pModel->GetAssets())
            sIn.m_fMaterialAspect = pAssets->GetMaterialAspect(m_anMaterialIds[eBandMaterialId], -10);
    switch (BuildBandRings(GetJoinFrame(), m_vecStitchSpine, sIn, rData.m_cBandSkin, m_vecHintPoints,
                           m_fBandMaxV))
    {
    case EBandResult::eBuilt:
        return;
    case EBandResult::eBadSpine:
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR] Stitch spine initialized improperly.\n");
        break;
    case EBandResult::eChildMissed:
        AddMessage(78);
        break;
    case EBandResult::eParentMissed:
        AddMessage(77);
        break;
    }
    m_bValidPosition = false;
}

void CStitchNode::ZipBandRings(SStitchLodData& rData)
{
    if (m_bValidPosition)
        ::ZipBandRings(m_vecStitchSpine, rData.m_cBandSkin);
}

void CStitchNode::SplitBandSeam(SStitchLodData& rData)
{
    if (m_bValidPosition)
        ::SplitBandSeam(rData.m_cBandSkin);
}
