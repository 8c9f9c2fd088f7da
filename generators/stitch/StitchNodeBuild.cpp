// The stitch's geometry after the compute: the rebuild of level 0 in the tree's bone pass, the band road's
// mesh build for one level, the levels of detail, and the triangles a stitch takes from its parent's and
// its child's skins, which it gives back before it cuts again.

#include "generators/stitch/StitchNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "generators/branch/BranchNode.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeValue.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fBuildPi = 3.14159265358979f;

} // namespace

int32_t CStitchNode::NodeMaterial(CNode* pNode)
{
    if (pNode == nullptr)
        return 0;
    CNode* pSurface = pNode->GetSpineOwner();
    return pSurface != nullptr ? pSurface->QueryIntValue(pNode->GetReferenceRecord()) : 0;
}

// ---- Triangles taken from other skins --------------------------------------------------------------------

void CStitchNode::RememberTakenTriangles(STakenTriangles& rTaken, CSkin& rSkin,
                                         const std::vector<uint32_t>& vBefore)
{
    rTaken.m_pSkin = &rSkin;
    rTaken.m_uiVertexCount = rSkin.m_uiNumVertices;
    rTaken.m_uiIndexCount = rSkin.m_uiNumIndices;
    rTaken.m_vTriangles.clear();
    const uint32_t n = std::min<uint32_t>(rSkin.m_uiNumIndices, static_cast<uint32_t>(vBefore.size()));
    for (uint32_t i = 0; i + 2 < n; i += 3)
    {
        const uint32_t* p = rSkin.m_pIndices + i;
        if (p[0] == vBefore[i] && p[1] == vBefore[i + 1] && p[2] == vBefore[i + 2])
            continue;
        rTaken.m_vTriangles.push_back({i, {vBefore[i], vBefore[i + 1], vBefore[i + 2]}});
    }
}

int32_t CStitchNode::GiveBackTriangles(STakenTriangles& rTaken, CSkin* pSkin)
{
    int32_t nRestored = 0;
    // Only the skin the triangles were taken from, while it still has the same layout: a skin computed
    // anew since then has all its triangles already.
    if (pSkin != nullptr && pSkin == rTaken.m_pSkin && pSkin->m_pIndices != nullptr &&
        pSkin->m_uiNumVertices == rTaken.m_uiVertexCount && pSkin->m_uiNumIndices == rTaken.m_uiIndexCount)
    {
        for (const STakenTriangle& r : rTaken.m_vTriangles)
        {
            uint32_t* p = pSkin->m_pIndices + r.m_uiFirstIndex;
            if (r.m_uiFirstIndex + 2 >= pSkin->m_uiNumIndices || p[0] != 0 || p[1] != 0 || p[2] != 0)
                continue;
            bool bInside = true;
            for (uint32_t k = 0; k < 3; ++k)
                bInside = bInside && r.m_auiIndices[k] < pSkin->m_uiNumVertices;
            if (!bInside)
                continue;
            for (uint32_t k = 0; k < 3; ++k)
                p[k] = r.m_auiIndices[k];
            ++nRestored;
        }
    }
    rTaken = STakenTriangles();
    return nRestored;
}

CStitchNode::STakenTriangles& CStitchNode::TakenTriangles(int32_t nLod, int32_t nSide)
{
    const size_t i = static_cast<size_t>(std::max(nLod, 0)) * 2 + static_cast<size_t>(nSide);
    if (m_vTakenTriangles.size() <= i)
        m_vTakenTriangles.resize(i + 1);
    return m_vTakenTriangles[i];
}

void CStitchNode::CutRemembering(CSkin* pSkin, int32_t nLod, int32_t nSide,
                                 const std::function<void()>& fnCut)
{
    std::vector<uint32_t> vBefore;
    if (m_bValidPosition && pSkin != nullptr && pSkin->m_pIndices != nullptr)
        vBefore.assign(pSkin->m_pIndices, pSkin->m_pIndices + pSkin->m_uiNumIndices);
    fnCut();
    if (pSkin != nullptr && !vBefore.empty())
    {
        STakenTriangles& rTaken = TakenTriangles(nLod, nSide);
        RememberTakenTriangles(rTaken, *pSkin, vBefore);
        if (nSide == 0 && !rTaken.m_vTriangles.empty())
            m_bParentCutChanged = true;
    }
}

void CStitchNode::RedrawParentIfCutChanged()
{
    if (!m_bParentCutChanged)
        return;
    m_bParentCutChanged = false;
    if (CNode* pParent = GetParentGeometry())
    {
        pParent->m_bGeometryUploaded = false;
        if (pParent->m_pGenerator != nullptr)
            pParent->m_pGenerator->m_bBatchesDirty = true;
    }
}

void CStitchNode::GiveBackSkins(int32_t nLod)
{
    CNode* pParent = GetParentGeometry();
    if (GiveBackTriangles(TakenTriangles(nLod, 0), pParent != nullptr ? pParent->GetSkin(nLod, 0) : nullptr) >
        0)
        m_bParentCutChanged = true;
    CNode* pChild = GetFirstChildNode();
    GiveBackTriangles(TakenTriangles(nLod, 1), pChild != nullptr ? pChild->GetSkin(nLod, 0) : nullptr);
}

void CStitchNode::GiveBackAllSkins()
{
    const size_t nLevels = (m_vTakenTriangles.size() + 1) / 2;
    for (size_t i = 0; i < nLevels; ++i)
        GiveBackSkins(static_cast<int32_t>(i));
    m_vTakenTriangles.clear();
}

void CStitchNode::ReportCutTriangles()
{
    for (CNode* pNode : {GetParentGeometry(), GetFirstChildNode()})
    {
        CSkin* pSkin = pNode != nullptr ? pNode->GetSkin(0, 0) : nullptr;
        if (pSkin == nullptr || pSkin->m_pIndices == nullptr)
            continue;
        uint32_t uiCut = 0;
        for (uint32_t i = 0; i + 2 < pSkin->m_uiNumIndices; i += 3)
            uiCut +=
                pSkin->m_pIndices[i] == 0 && pSkin->m_pIndices[i + 1] == 0 && pSkin->m_pIndices[i + 2] == 0;
        pNode->SetWeldCutCount(uiCut);
    }
}

CNode* CStitchNode::GetParentGeometry()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
}

CNode* CStitchNode::GetFirstChildNode() const
{
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild != nullptr && pChild->IsNode())
            return static_cast<CNode*>(pChild);
    return nullptr;
}

// ---- The band road's mesh ---------------------------------------------------------------------------------

void CStitchNode::BuildStitchMesh(SStitchLodData& rData, int32_t nLod)
{
    CNode* pParent = GetParentGeometry();
    CNode* pChild = GetFirstChildNode();
    if (pParent == nullptr || pChild == nullptr)
    {
        m_bValidPosition = false;
        return;
    }
    CNode& rParent = *pParent;
    if (nLod == 0)
    {
        int32_t nMaterial = 0;
        int32_t nMesh = 0;
        int32_t nArea = -10;
        GetEditedSeasonMaterial(m_aValues[eBandMaterial], this, eBandMaterial, m_vEdits, 0, nMaterial, nMesh,
                                true, &nArea);
        m_anMaterialIds[eBandMaterialId] = nMaterial;
        m_nBandUvArea = nArea;
    }
    // What an earlier build of this level took from the two skins comes back first, so that the cuts
    // see whole meshes.
    GiveBackSkins(nLod);
    m_anMaterialIds[eChildMaterialId] = NodeMaterial(pChild);

    BuildChildBakeSkin(*pChild, nLod);

    CutRemembering(rParent.GetSkin(nLod, 0), nLod, 0, [&] { CutParentSide(rData, rParent, nLod); });
    if (!FindLoop(rData.m_vParentCutPoints, rData.m_cParentSkin, rData.m_vParentLoop))
    {
        m_bValidPosition = false;
        AddMessage(72);
    }

    CutRemembering(pChild->GetSkin(nLod, 0), nLod, 1, [&] { CutChildSide(rData, *pChild, nLod); });
    if (!FindLoop(rData.m_vSecondCutPoints, rData.m_cChildSkin, rData.m_vSecondLoop))
    {
        m_bValidPosition = false;
        AddMessage(73);
    }

    const float fMeanRadius = (m_fStitchRadius + m_fMinRadius) * 0.5f;
    m_fBandAspect = fMeanRadius > 0.0f ? (m_vP0 - m_vP1).Length() / (fMeanRadius * 2.0f * c_fBuildPi) : 1.0f;
    if (!m_bValidPosition)
        return;

    PrepareStitchSpine(rData);
    BuildBandSurface(rData, nLod);
    ZipBandRings(rData);
    SplitBandSeam(rData);
    if (!m_bValidPosition)
        return;
    m_anMaterialIds[eParentMaterialId] = NodeMaterial(&rParent);
    m_anMaterialIds[ePatchMaterialId] = m_anMaterialIds[eParentMaterialId];
    m_aBandSkins[3] = m_aBandSkins[1];
    BuildParentBlendSkin(rData, rParent);
    m_aBandSkins[4] = m_aBandSkins[3];
    ShapeParentBlendSkin(rData);
    if (!m_bValidPosition)
        return;
    // The seam split's placeholders are no triangles: neither drawn, counted nor exported.
    DropDegenerateTriangles(rData.m_cBandSkin);
    rData.m_cBandSkin.SetLodDataW(1.0f);
    rData.m_cParentSkin.SetLodDataW(1.0f);
    rData.m_cChildSkin.SetLodDataW(1.0f);
    rData.m_bBandUvsInMap = true;
    ApplyVertexEdits(2, nLod);
}

// ---- Rebuild pass and levels of detail ---------------------------------------------------------------

bool CStitchNode::BuildLevel(SStitchLodData& rData, int32_t nLod)
{
    const bool bWasValid = m_bValidPosition;
    switch (m_nStyle)
    {
    case eStyleBand:
        if (nLod > 0 && m_bInPlace)
            RebuildBandAlongSpine(rData, nLod);
        else if (nLod > 0 || GetValueChoice(eBandUvStyle) == 0)
        {
            BuildStitchMesh(rData, nLod);
            // A band that could not be built leaves the child whole.
            if (rData.m_cBandSkin.m_uiNumVertices == 0)
                GiveBackSkins(nLod);
        }
        break;
    case eStyleBake:
        // Level 0 is cut by the compute and projected onto the child here; the lower levels cut their own
        // patch and loop.
        if (nLod == 0)
        {
            ProjectChildForBake();
            BuildBakeTangentSkin();
            rData.m_cParentSkin.SetLodDataW(1.0f);
        }
        else if (CNode* pParent = GetParentGeometry())
        {
            CutBakePatchAndLoop(rData, nLod, *pParent);
            rData.m_cParentSkin.SetLodDataW(1.0f);
        }
        break;
    case eStyleWrap:
    case eStyleCut:
        if (CNode* pParent = GetParentGeometry())
        {
            CutParentForWrap(rData, nLod, *pParent);
            if (m_nStyle == eStyleWrap)
                ShapeWrapSkin(rData);
        }
        break;
    default:
        break;
    }
    return bWasValid && !m_bValidPosition;
}

void CStitchNode::RemapBandToUvArea(SStitchLodData& rData)
{
    // Only a band built since the last remap: its coordinates still run over the whole map.
    if (!rData.m_bBandUvsInMap)
        return;
    rData.m_bBandUvsInMap = false;
    if (m_nStyle != eStyleBand || !GetValueBool(eBandAllowUvAreas) || m_nBandUvArea == -10 ||
        rData.m_cBandSkin.m_uiNumVertices == 0)
        return;
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    if (pAssets == nullptr)
        return;
    std::vector<CAssets::SUVArea> vAreas;
    pAssets->GetMaterialUvAreas(m_anMaterialIds[eBandMaterialId], vAreas);
    if (m_nBandUvArea >= 0 && static_cast<size_t>(m_nBandUvArea) < vAreas.size())
        rData.m_cBandSkin.RemapTexCoords(vAreas[static_cast<size_t>(m_nBandUvArea)].m_afCorners);
}

bool CStitchNode::AddsBones()
{
    // No bones of its own, but the bone walk is the stitch's rebuild pass: it must reach every stitch.
    return true;
}

void CStitchNode::PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag)
{
    // The compute (which gives back the last cut's triangles and may cut again) ran without the parent
    // perhaps: whatever it changed of the parent's skin is drawn from the next frame.
    RedrawParentIfCutChanged();
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return;
    // An invalid stitch neither rebuilds nor passes the walk on: its children keep their last state.
    if (!m_bValidPosition)
        return;
    if (!IsHiddenOrIsolated())
    {
        // An in-place band keeps the parent beyond its child's end, which the child computes after the
        // stitch: a cut that saw no child spine, or another end than the child has now, is made again
        // (and the parent's mesh drawn again), whether or not the stitch computed this time.
        const bool bChildEndMoved =
            m_bInPlace && m_nStyle == eStyleBand && ChildSpineEnd() != m_vCutAtChildEnd;
        // A band the compute built already (on existing maps) keeps its largest V: the children read it.
        if (m_bRebuildPending || bChildEndMoved)
        {
            const bool bBuiltByCompute = !m_bRebuildPending && GetValueChoice(eBandUvStyle) == 1;
            m_bRebuildPending = false;
            m_fBandMaxV = 0.0f;
            if (bBuiltByCompute)
                RebuildBandAlongSpine(m_LodData, 0);
            else
                BuildLevel(m_LodData, 0);
            ReportCutTriangles();
            m_bGeometryUploaded = false;
            RedrawParentIfCutChanged();
        }
        RemapBandToUvArea(m_LodData);
    }
    for (EyeDisplayObject* pChild : m_lChildren)
        if (pChild != nullptr && pChild->IsNode())
            static_cast<CNode*>(pChild)->PropagateGrowthStep(pGrowthContext, fTime, bFlag);
    if (!m_vecHintPoints.empty() && m_bValidPosition)
        AddMessage(84);
}

void CStitchNode::GetWindSettings(SBranchUvSettings& rSettings)
{
    // Only a band has a mapping to hand on; the U clamp values stay the caller's.
    if (m_nStyle != eStyleBand)
        return;
    rSettings.m_fURelative = 0.0f;
    rSettings.m_fUOffset = 0.0f;
    rSettings.m_fVScale = 1.0f;
    rSettings.m_bVAbsolute = false;
    rSettings.m_fVOffset = m_fBandMaxV;
    rSettings.m_fTwist = 0.0f;
    rSettings.m_fRadiusBasis = (m_fStitchRadius + m_fMinRadius) * 0.5f;
    rSettings.m_fUTileCount = 1.0f;
    rSettings.m_nUAbsolute = 1;
    rSettings.m_bVKeepsAspect = true;
    rSettings.m_bAnchoredAtStart = true;
}

void CStitchNode::ComputeLod(int32_t nLod)
{
    // The level-of-detail pass reaches a stitch twice per level: first beside the nodes of its own
    // level (flag set), then once more after every node (flag clear). A band needs its child's level,
    // so it (and an in-place stitch) builds in the second; the others cut only their parent, in the
    // first.
    bool bFirstPass = false;
    bool bCollapse = false;
    if (CTreeModel* pModel = GetTreeModel())
        if (const SNodeLodState* pState = pModel->GetNodeLodState(this, nLod))
        {
            bFirstPass = pState->m_bFlag;
            bCollapse = pState->m_bRemoved;
        }
    SStitchLodData* pData = GetLodData(nLod);
    if (pData == nullptr)
        return;
    SStitchLodData* pPrevious = nLod > 0 ? GetLodData(nLod - 1) : nullptr;
    // A level whose parent mesh has gone collapses with it: there is nothing left to join.
    if (nLod > 0)
        if (CNode* pParent = GetParentGeometry(); pParent != nullptr && pParent->IsLodDegenerate(nLod))
            bCollapse = true;
    const bool bAfterCollapse = pPrevious != nullptr && (pPrevious->m_uFlags & 1u) != 0;
    if (bFirstPass != !(m_bInPlace || m_nStyle == eStyleBand))
    {
        // The children of a stitch that builds later learn already in this pass whether it stays.
        if (nLod > 0 && bFirstPass)
        {
            if (bCollapse || bAfterCollapse)
                pData->m_uFlags |= 1u;
            else
                pData->m_uFlags &= static_cast<uint8_t>(~1u);
        }
        return;
    }
    pData->m_uFlags &= static_cast<uint8_t>(~1u);
    const bool bWasValid = m_bValidPosition;
    if (nLod > 0)
    {
        pData->Reset();
        if (bAfterCollapse || bCollapse)
            // What an earlier pass built at this level goes back to the parent's and the child's skins.
            GiveBackSkins(nLod);
        if (bAfterCollapse)
        {
            pData->m_uFlags |= 1u;
            return;
        }
        if (!bCollapse && m_bValidPosition)
        {
            BuildLevel(*pData, nLod);
            // The lower levels' bands show the same area of the band material as level 0's.
            RemapBandToUvArea(*pData);
        }
    }
    if (bCollapse)
    {
        // The previous level shrinks into the stitch's bottom as this one takes over.
        pData->m_uFlags |= 1u;
        if (pPrevious != nullptr)
            for (CSkin* pSkin : MorphingSkins(*pPrevious, true))
                for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    pSkin->m_pVertices[i].m_vLodPosition = m_vP0;
    }
    else
        for (CSkin* pSkin : MorphingSkins(*pData, false))
            pSkin->ResetLodPositions();
    // A level that cannot be built is dropped with its message; the levels above it keep their geometry
    // and the stitch stays valid for them.
    if (bWasValid && !m_bValidPosition)
    {
        AddMessage(81);
        m_bValidPosition = true;
        GiveBackSkins(nLod);
        pData->Reset();
        pData->m_uFlags |= 1u;
    }
}

std::vector<CSkin*> CStitchNode::MorphingSkins(SStitchLodData& rData, bool bIntoBottom) const
{
    // The pieces that morph toward the next level: a band's three and a wrap's patch and band skin, and
    // a bake's two while it stays (a bake patch that goes leaves its parent's own surface in place). A
    // cut's patch keeps the targets its build gave it.
    switch (m_nStyle)
    {
    case eStyleBand:
        return {&rData.m_cParentSkin, &rData.m_cBandSkin, &rData.m_cChildSkin};
    case eStyleWrap:
        return {&rData.m_cParentSkin, &rData.m_cBandSkin};
    case eStyleBake:
        if (bIntoBottom)
            return {};
        return {&rData.m_cParentSkin, &rData.m_cBandSkin};
    default:
        return {};
    }
}

// ---- The band along the stitch spine (in place, or on existing maps) --------------------------------------

void CStitchNode::RebuildBandAlongSpine(SStitchLodData& rData, int32_t nLod)
{
    CNode* pParent = GetParentGeometry();
    if (pParent == nullptr)
    {
        m_bValidPosition = false;
        return;
    }
    GiveBackSkins(nLod);
    CutRemembering(pParent->GetSkin(nLod, 0), nLod, 0, [&] { CutParentSide(rData, *pParent, nLod); });
    if (!FindLoop(rData.m_vParentCutPoints, rData.m_cParentSkin, rData.m_vParentLoop))
    {
        m_bValidPosition = false;
        AddMessage(72);
    }
    const size_t k = rData.m_vParentLoop.size();
    if (k < 3)
        return;
    // The child's loop is the ideal circle at the top of the stitch.
    const float r = (m_fMinRadius + m_fStitchRadius) * 0.5f;
    const EyeVec3 X = m_mFrame.GetRow(0);
    const EyeVec3 Y = m_mFrame.GetRow(1);
    rData.m_vSecondLoop.assign(k, SSkinVertex());
    for (size_t i = 0; i < k; ++i)
    {
        const float a = static_cast<float>(i) / static_cast<float>(k - 1) * 2.0f * c_fBuildPi;
        rData.m_vSecondLoop[i] = rData.m_vParentLoop[i];
        rData.m_vSecondLoop[i].m_vPosition = m_vP1 + (X * std::cos(a) + Y * std::sin(a)) * r;
    }
    PrepareStitchSpine(rData);
    BuildBandSkin(rData, *pParent);
    ZipBandRings(rData);
    rData.m_cParentSkin.SetLodDataW(1.0f);
    rData.m_cChildSkin.SetLodDataW(1.0f);
    rData.m_cBandSkin.SetLodDataW(1.0f);
    rData.m_bBandUvsInMap = rData.m_cBandSkin.m_uiNumVertices > 0;
    if (m_bValidPosition)
        ApplyVertexEdits(1, nLod);
}

namespace
{
// Lengths along a polyline from its first vertex; the total is the last.
void ComputeCumulativeLengths(const std::vector<SSkinVertex>& v, std::vector<float>& rvLengths,
                              float& rfTotal)
{
    rvLengths.assign(v.size(), 0.0f);
    for (size_t i = 1; i < v.size(); ++i)
        rvLengths[i] = rvLengths[i - 1] + (v[i].m_vPosition - v[i - 1].m_vPosition).Length();
    rfTotal = v.empty() ? 0.0f : rvLengths.back();
}

// The point at a fraction of the polyline's length (the last vertex at or past the end).
EyeVec3 PointAtLength(const std::vector<SSkinVertex>& v, const std::vector<float>& vLengths, float f,
                      float fTotal)
{
    const float fTarget = f * fTotal;
    if (v.size() < 2 || fTarget >= fTotal)
        return v.back().m_vPosition;
    size_t i = 1;
    while (i < v.size() && !(vLengths[i] > fTarget))
        ++i;
    if (i >= v.size())
        return v.back().m_vPosition;
    size_t j = i - 1;
    while (j > 0 && vLengths[j] == vLengths[i])
        --j;
    const float fSpan = vLengths[i] - vLengths[j];
    if (!(fSpan > 0.0f))
        return v[j].m_vPosition;
    return v[j].m_vPosition + (v[i].m_vPosition - v[j].m_vPosition) * ((fTarget - vLengths[j]) / fSpan);
}
} // namespace

void CStitchNode::BuildBandSkin(SStitchLodData& rData, CNode& /*rParentGeometry*/)
{
    if (!m_bValidPosition)
        return;
    if (m_vecStitchSpine.size() < 2)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR] Stitch spine initialized improperly.\n");
        m_bValidPosition = false;
        return;
    }
    CSkin& rBand = rData.m_cBandSkin;
    rBand.Reset();
    int32_t nMaterial = 0;
    int32_t nMesh = 0;
    int32_t nArea = -10;
    GetEditedSeasonMaterial(m_aValues[eBandMaterial], this, eBandMaterial, m_vEdits, 0, nMaterial, nMesh,
                            true, &nArea);
    m_anMaterialIds[eBandMaterialId] = nMaterial;
    m_nBandUvArea = nArea;

    int32_t nTotal = 0;
    for (SSpinePoint& rPoint : m_vecStitchSpine)
    {
        rPoint.m_nRingStart = nTotal;
        nTotal += std::max(rPoint.m_nRingCount, 0);
    }
    rBand.ResizeVertices(static_cast<uint32_t>(nTotal));
    const float R = m_fStitchRadius;
    const EyeVec3 Z = m_mFrame.GetRow(2).Normalized();
    const EyeVec3 vLift = Z * (0.01f * R);
    std::vector<float> vParentLengths, vChildLengths;
    float fParentTotal = 0.0f, fChildTotal = 0.0f;
    ComputeCumulativeLengths(rData.m_vParentLoop, vParentLengths, fParentTotal);
    ComputeCumulativeLengths(rData.m_vSecondLoop, vChildLengths, fChildTotal);
    const CSkin& rRegion = m_aBandSkins[1];
    const size_t nLast = m_vecStitchSpine.size() - 1;
    bool bMissed = false;
    for (size_t i = 0; i <= nLast; ++i)
    {
        const SSpinePoint& rPoint = m_vecStitchSpine[i];
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            const float f = rPoint.m_nRingCount > 1
                                ? static_cast<float>(k) / static_cast<float>(rPoint.m_nRingCount - 1)
                                : 0.0f;
            const size_t uk = static_cast<size_t>(k);
            EyeVec3 o, d;
            if (i == 0)
            {
                o = rPoint.m_vPosition + vLift;
                d = uk < rData.m_vParentLoop.size()
                        ? (rData.m_vParentLoop[uk].m_vPosition - m_vP0).Normalized()
                        : EyeVec3();
            }
            else if (i == nLast)
            {
                o = rPoint.m_vPosition - vLift;
                d = uk < rData.m_vSecondLoop.size()
                        ? (rData.m_vSecondLoop[uk].m_vPosition - m_vP1).Normalized()
                        : EyeVec3();
            }
            else
            {
                o = rPoint.m_vPosition;
                const EyeVec3 a =
                    (PointAtLength(rData.m_vParentLoop, vParentLengths, f, fParentTotal) - m_vP0)
                        .Normalized();
                const EyeVec3 b =
                    (PointAtLength(rData.m_vSecondLoop, vChildLengths, f, fChildTotal) - m_vP1).Normalized();
                d = (a + (b - a) * rPoint.m_fPercent).Normalized();
            }
            SSkinVertex& v = rBand.m_pVertices[rPoint.m_nRingStart + k];
            SSkinVertexExtra sExtra;
            if (!bMissed && rRegion.IntersectRay(o, d, v, sExtra, false))
            {
                if (i == 0 && uk < rData.m_vParentLoop.size())
                    v.m_vPosition = rData.m_vParentLoop[uk].m_vPosition;
                v.m_vTangent = Z.Cross(v.m_vNormal).Normalized();
                v.m_vBinormal = v.m_vNormal.Cross(v.m_vTangent).Normalized();
                v.m_fAmbientOcclusion = 1.0f;
                v.m_fLodDataW = 1.0f;
                rBand.m_pVertexExtras[rPoint.m_nRingStart + k].Reset();
            }
            else if (!bMissed)
            {
                bMissed = true;
                m_bValidPosition = false;
                AddMessage(77);
                m_vecHintPoints.push_back(o);
                m_vecHintPoints.push_back(o + d * (5.0f * R));
            }
        }
    }
    if (bMissed)
    {
        rBand.Reset();
        return;
    }

    // Texture coordinates: V along the stitch over the loop length per material aspect, U round from X.
    const EyeVec3 A = m_vecStitchSpine.front().m_vPosition;
    const EyeVec3 B = m_vecStitchSpine.back().m_vPosition;
    const EyeVec3 vAB = B - A;
    const float fAB = vAB.Length();
    const EyeVec3 vAxis = fAB > 0.0f ? vAB * (1.0f / fAB) : Z;
    float fAspect = 1.0f;
    if (CTreeModel* pModel = GetTreeModel())
        if (CAssets* pAssets = pModel->GetAssets())
        {
            const float fKnown = pAssets->GetMaterialAspect(nMaterial, m_nBandUvArea);
            fAspect = fKnown > 0.0f ? fKnown : 1.0f;
        }
    float L = 0.0f;
    for (size_t i = 1; i < rData.m_vParentLoop.size(); ++i)
        L += (rData.m_vParentLoop[i].m_vPosition - rData.m_vParentLoop[i - 1].m_vPosition).Length();
    const float fPinchLow = GetValueFloat(eBandPinchLow) * 0.01f;
    const float fUShift = GetValueFloat(eBandUShift);
    const float fVScale = GetValueFloat(eBandVScale);
    const EyeVec3 X = m_mFrame.GetRow(0);
    for (size_t i = 0; i <= nLast; ++i)
    {
        const SSpinePoint& rPoint = m_vecStitchSpine[i];
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            SSkinVertex& v = rBand.m_pVertices[rPoint.m_nRingStart + k];
            const float fAlong = (v.m_vPosition - A).Dot(vAxis);
            float V = fAspect > 0.0f && L > 0.0f ? fAlong / (L / fAspect) : fAlong;
            if (i == 0)
                V += fPinchLow;
            m_fBandMaxV = std::max(m_fBandMaxV, V);
            const EyeVec3 vRadial = v.m_vPosition - (A + vAxis * fAlong);
            float U = 0.0f;
            const float fLengths = X.Length() * vRadial.Length();
            if (fLengths > 0.0f)
            {
                const float c = X.Dot(vRadial) / fLengths;
                const float fAngle =
                    c >= 1.0f ? 0.0f : (c <= -1.0f ? 180.0f : std::acos(c) * 180.0f / c_fBuildPi);
                U = Z.Dot(X.Cross(vRadial)) > 0.0f ? fAngle / 360.0f : (360.0f - fAngle) / 360.0f;
            }
            if (k == 0)
                U = 0.0f;
            else if (k == rPoint.m_nRingCount - 1)
                U = 1.0f;
            v.m_vTexCoords = EyeVec2(U + fUShift, V * fVScale);
        }
    }
    for (SSpinePoint& rPoint : m_vecStitchSpine)
        rPoint.m_fTexV = rPoint.m_fPercent * m_fBandMaxV;
}
