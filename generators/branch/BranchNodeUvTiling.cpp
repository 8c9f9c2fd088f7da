// The branch's "0-1 patches" texture tiling: the tiling record, the material of every patch row, the
// user's dropped materials, V per spine point with spine points at whole V values, the cut of the skin
// into patch skins and their hand-off to the generator's batches.

#include "generators/branch/BranchNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <numbers>

namespace
{
constexpr float c_fTilingTwoPi = 2.0f * std::numbers::pi_v<float>;
// Message table positions of the 'First' materials a weld may shift (short text, level-1 text).
constexpr int32_t c_nMessageFirstShifted = 53;
constexpr int32_t c_nMessageFirstShiftedLevelOne = 54;
// A per-patch layout never makes more rows than this (a vanishing row length would make endless ones).
constexpr int32_t c_nMaxPatchRows = 4096;
// The skin is cut into unit UV cells with this tolerance; the message when the patch materials and the
// cut disagree.
constexpr float c_fPatchCutTolerance = 5e-5f;
constexpr int32_t c_nMessageTileMaterialMismatch = 46;

// The next draw of the tiling's random position (wraps past 9999 to 0).
float NextTilingRandom(SBranchUvTiling& rTiling)
{
    return NextRandom(rTiling.m_uiRandom);
}

// Weighted choice from a candidate list with total fTotal; material 0 (whole map) when none is reached.
SMaterialCandidate ChooseCandidate(SBranchUvTiling& rTiling, const std::vector<SMaterialCandidate>& vList,
                                   float fTotal)
{
    const float r = NextTilingRandom(rTiling);
    float fSum = 0.0f;
    for (const SMaterialCandidate& rCandidate : vList)
    {
        fSum += rCandidate.m_fWeight;
        if (fTotal * r <= fSum)
            return rCandidate;
    }
    return SMaterialCandidate{0, 1.0f, -10};
}

// Inserts at position k + 1 the point between points k and k + 1 at fraction f (every field blended as
// a spine point blends, the wind data by the model's wind mode), with V set to fV; its V copy keeps the
// blended value.
void InsertSpinePoint(std::vector<SSpinePoint>& vSpine, size_t k, float f, float fV, int nWindMode)
{
    SSpinePoint sPoint;
    SSpinePoint::Interpolate(sPoint, vSpine[k], vSpine[k + 1], f, nWindMode);
    sPoint.m_fTexV = fV;
    // The rings are built after the tiling step: the new point has none yet.
    sPoint.m_nRingStart = -1;
    sPoint.m_nRingCount = 0;
    vSpine.insert(vSpine.begin() + static_cast<long>(k + 1), sPoint);
}

// The position in the patch assignments of the patch in tile (nTileU, nTileV), or -1 when the tiling
// has no rows. Rows laid out from the base count from the first row's lower edge; rows laid out from
// the tip count from the tip row (tile V 0, below V 1), so that the tip row keeps the first choice
// however many rows lie below it.
int32_t PatchAssignmentIndex(const SBranchUvTiling& rTiling, int32_t nTileU, int32_t nTileV)
{
    const int32_t n = std::max(rTiling.m_nLastPatch - rTiling.m_nFirstPatch + 1, 1);
    const int32_t nRows = static_cast<int32_t>(rTiling.m_vAssignments.size()) / n;
    if (nRows <= 0)
        return -1;
    const int32_t nColumn = std::clamp(nTileU, 0, n - 1);
    const int32_t nRow = rTiling.m_bDropFirst ? nRows - 1 + nTileV : nTileV - rTiling.m_nFirstRowV;
    return std::clamp(nRow, 0, nRows - 1) * n + nColumn;
}

// The index a drop on patch rPatch is stored under: the position of the patch in the order the rows
// are chosen (rows from the base, or from the tip when they were laid out from the tip), patches around
// within a row. The material choice applies the drop while it chooses that row, so the drop also sets
// the row's length.
int32_t PickedPatchIndex(const SBranchUvTiling& rTiling, const CSkin& rPatch)
{
    const int32_t n = std::max(rTiling.m_nLastPatch - rTiling.m_nFirstPatch + 1, 1);
    const int32_t nColumn = std::clamp(rPatch.m_iTileU, 0, n - 1);
    const int32_t nRow = rTiling.m_bDropFirst ? -rPatch.m_iTileV : rPatch.m_iTileV - rTiling.m_nFirstRowV;
    return std::max(nRow, 0) * n + nColumn;
}

float SafeAspect(float fAspect)
{
    return fAspect > 0.0f && std::isfinite(fAspect) ? fAspect : 1.0f;
}

// The material a surface shows where a child leaves it (weight 1): the surface's answer for its own
// materials collection, with the UV area of a tiled branch's last patch in "Materials:Branch" (the whole
// map otherwise); material 0 without a surface.
SMaterialCandidate SurfaceEndMaterial(CNode* pSurface)
{
    SMaterialCandidate sEnd{0, 1.0f, -10};
    if (pSurface == nullptr)
        return sEnd;
    const int32_t nCollection = pSurface->GetReferenceRecord();
    sEnd.m_nMaterial = pSurface->QueryIntValue(nCollection);
    if (pSurface->IsBranchKind() && nCollection == CBranchNode::eMaterialsBranch)
    {
        const SBranchUvTiling* pTiling = static_cast<const CBranchNode*>(pSurface)->m_pUvTiling.get();
        if (pTiling != nullptr && !pTiling->m_vAssignments.empty())
            sEnd.m_nUvArea = pTiling->m_vAssignments.back().m_nUvArea;
    }
    return sEnd;
}

// The "UV Mapping:Tiling:Style" values that cut the skin into patches (and so keep a tiling record).
bool IsPatchTilingStyle(int32_t nStyle)
{
    return nStyle == 1 || nStyle == 2;
}
} // namespace

// ---- The record ------------------------------------------------------------------------------------

void CBranchNode::RefreshUvTiling()
{
    const int32_t nStyle = GetValueChoice(eUvTilingStyle);
    bool bWanted = IsPatchTilingStyle(nStyle);
    bool bInherited = false;
    if (!bWanted && IsExtensionNode() && GetValueChoice(eUvExtensionStyle) == 0)
    {
        CNode* pParent = GetParentNode();
        if (pParent != nullptr && pParent->IsBranchKind() &&
            static_cast<CBranchNode*>(pParent)->m_pUvTiling != nullptr)
            bWanted = bInherited = true;
    }
    if (!bWanted)
    {
        m_pUvTiling.reset();
        return;
    }
    if (m_pUvTiling == nullptr)
        m_pUvTiling = std::make_unique<SBranchUvTiling>();
    m_pUvTiling->m_bPerPatch = nStyle == 2 && !bInherited;
    m_pUvTiling->m_bDropFirst = false;
    const CTreeModel* pModel = GetTreeModel();
    const size_t nLevels = static_cast<size_t>(std::max(1, pModel != nullptr ? pModel->m_nLodCount : 1));
    m_pUvTiling->m_vLevels.resize(nLevels);
}

bool CBranchNode::HasCutoutData()
{
    return m_pUvTiling != nullptr;
}

bool CBranchNode::HasCutouts()
{
    return m_pUvTiling != nullptr;
}

float CBranchNode::GetCutoutScale()
{
    return m_pUvTiling != nullptr ? m_pUvTiling->m_fVTileLength : 1.0f;
}

void CBranchNode::ClearKindEdits()
{
    if (m_pUvTiling == nullptr)
        return;
    m_pUvTiling->m_vDrops.clear();
    m_pUvTiling->m_vDropIndices.clear();
}

int32_t CBranchNode::GetReferenceRecord()
{
    return IsExtensionNode() ? eMaterialsExtension : eMaterialsBranch;
}

SMaterialCandidate CBranchNode::GetPatchAssignment(int32_t nPatch) const
{
    if (m_pUvTiling == nullptr)
        return SMaterialCandidate{m_nMaterialId, 1.0f, -10};
    const std::vector<SMaterialCandidate>& vAssignments = m_pUvTiling->m_vAssignments;
    if (nPatch >= 0 && static_cast<size_t>(nPatch) < vAssignments.size())
        return vAssignments[static_cast<size_t>(nPatch)];
    if (nPatch < 0 && !vAssignments.empty())
        return vAssignments.back();
    if (!m_pUvTiling->m_bPerPatch)
        return m_pUvTiling->m_sDefault;
    return SMaterialCandidate{0, 1.0f, -10};
}

// ---- Material choice -------------------------------------------------------------------------------

void CBranchNode::ResetUvTiling()
{
    if (m_pUvTiling == nullptr)
        return;
    SBranchUvTiling& rTiling = *m_pUvTiling;
    rTiling.m_vAssignments.clear();
    rTiling.m_vRowAspects.clear();
    rTiling.m_nRowCursor = 0;
    rTiling.m_uiRandom = 0;
    ReduceSeed(rTiling.m_uiRandom, static_cast<uint32_t>(GetValueInt(eUvTilingSeed)) % 9999u);

    // The material the parent shows where this branch leaves it.
    CNode* pParent = GetParentNode();
    const SMaterialCandidate sEnd =
        SurfaceEndMaterial(pParent != nullptr ? pParent->GetSpineOwner() : nullptr);

    const bool bExtension = IsExtensionNode();
    if (bExtension && GetValueChoice(eUvExtensionStyle) == 0)
    {
        rTiling.m_vFirst.clear();
        rTiling.m_vOther.assign(1, sEnd);
        rTiling.m_fOtherTotal = 1.0f;
        rTiling.m_fFirstTotal = 0.0f;
    }
    else
    {
        const int32_t nCollection = bExtension ? eMaterialsExtension : eMaterialsBranch;
        rTiling.m_vOther.clear();
        rTiling.m_vFirst.clear();
        rTiling.m_fOtherTotal = 0.0f;
        rTiling.m_fFirstTotal = 0.0f;
        if (m_pGenerator != nullptr)
        {
            rTiling.m_fOtherTotal =
                m_pGenerator->GetSeasonMaterialListForNode(nCollection, this, rTiling.m_vOther, false);
            rTiling.m_fFirstTotal =
                m_pGenerator->GetSeasonMaterialListForNode(nCollection, this, rTiling.m_vFirst, true);
        }
    }
    for (std::vector<SMaterialCandidate>* pList : {&rTiling.m_vOther, &rTiling.m_vFirst})
        for (SMaterialCandidate& rCandidate : *pList)
            if (rCandidate.m_nMaterial == 0)
            {
                rCandidate.m_nMaterial = sEnd.m_nMaterial;
                rCandidate.m_nUvArea = sEnd.m_nUvArea;
            }
    rTiling.m_bChosen = false;

    if (m_pWeld != nullptr && (m_uFlagsA & 1u) != 0 && rTiling.m_bPerPatch && !rTiling.m_vFirst.empty())
        AddMessage(m_pGenerator != nullptr && m_pGenerator->GetLevel() == 1 ? c_nMessageFirstShiftedLevelOne
                                                                            : c_nMessageFirstShifted);
}

float CBranchNode::ChoosePatchRowMaterial(int32_t nLevel, int32_t nPatchesAround)
{
    if (m_pUvTiling == nullptr)
        return 1.0f;
    SBranchUvTiling& rTiling = *m_pUvTiling;
    if (nLevel > 0)
    {
        // Levels above 0 replay the rows of level 0; past its last row they keep its last aspect.
        if (rTiling.m_vRowAspects.empty())
            return 1.0f;
        const size_t nRow = std::min(static_cast<size_t>(std::max(rTiling.m_nRowCursor, 0)),
                                     rTiling.m_vRowAspects.size() - 1);
        ++rTiling.m_nRowCursor;
        return rTiling.m_vRowAspects[nRow];
    }

    CTreeModel* pModel = GetTreeModel();
    const CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    auto Aspect = [pAssets](const SMaterialCandidate& rAssignment)
    {
        return pAssets != nullptr ? pAssets->GetMaterialAspect(rAssignment.m_nMaterial, rAssignment.m_nUvArea)
                                  : 1.0f;
    };

    const size_t nBefore = rTiling.m_vAssignments.size();
    float A = 1.0f;
    if (rTiling.m_bPerPatch)
    {
        rTiling.m_nFirstPatch = 0;
        rTiling.m_nLastPatch = nPatchesAround - 1;
        const bool bFirst = rTiling.m_vAssignments.empty() && !rTiling.m_vFirst.empty();
        const SMaterialCandidate sChoice =
            bFirst ? ChooseCandidate(rTiling, rTiling.m_vFirst, rTiling.m_fFirstTotal)
                   : ChooseCandidate(rTiling, rTiling.m_vOther, rTiling.m_fOtherTotal);
        A = Aspect(sChoice);
        rTiling.m_vAssignments.insert(rTiling.m_vAssignments.end(),
                                      static_cast<size_t>(std::max(nPatchesAround, 0)), sChoice);
    }
    else
    {
        rTiling.m_nFirstPatch = 0;
        rTiling.m_nLastPatch = 0;
        if (!rTiling.m_bChosen)
        {
            rTiling.m_sDefault = ChooseCandidate(rTiling, rTiling.m_vOther, rTiling.m_fOtherTotal);
            if (!rTiling.m_vDrops.empty())
                rTiling.m_sDefault = rTiling.m_vDrops.back();
            rTiling.m_bChosen = true;
        }
    }

    // Dropped materials override their patches; a drop in the row just added sets the row's aspect.
    const size_t nDrops = std::min(rTiling.m_vDrops.size(), rTiling.m_vDropIndices.size());
    for (size_t j = 0; j < nDrops; ++j)
    {
        const int32_t k = rTiling.m_vDropIndices[j];
        if (k < 0 || static_cast<size_t>(k) >= rTiling.m_vAssignments.size())
            continue;
        rTiling.m_vAssignments[static_cast<size_t>(k)] = rTiling.m_vDrops[j];
        if (static_cast<size_t>(k) >= nBefore)
            A = Aspect(rTiling.m_vDrops[j]);
    }
    A = SafeAspect(A);
    rTiling.m_vRowAspects.push_back(A);
    return A;
}

bool CBranchNode::IsCutoutAt(int32_t nMaterial)
{
    if (m_pUvTiling == nullptr)
        return false;
    SBranchUvTiling& rTiling = *m_pUvTiling;
    const SMaterialCandidate sDrop{nMaterial, 1.0f, rTiling.m_nPickedUvArea};
    if (rTiling.m_bPerPatch)
    {
        const int32_t nPatch = rTiling.m_nPickedPatch;
        if (nPatch < 0)
            return true;
        // Keep the two lists in step while removing the older drops on this patch.
        rTiling.m_vDrops.resize(std::min(rTiling.m_vDrops.size(), rTiling.m_vDropIndices.size()));
        rTiling.m_vDropIndices.resize(rTiling.m_vDrops.size());
        for (size_t j = rTiling.m_vDropIndices.size(); j-- > 0;)
            if (rTiling.m_vDropIndices[j] == nPatch)
            {
                rTiling.m_vDropIndices.erase(rTiling.m_vDropIndices.begin() + static_cast<long>(j));
                rTiling.m_vDrops.erase(rTiling.m_vDrops.begin() + static_cast<long>(j));
            }
        rTiling.m_vDropIndices.push_back(nPatch);
        rTiling.m_vDrops.push_back(sDrop);
    }
    else
    {
        // One drop serves the whole branch; its index -1 keeps the lists in step and applies to no
        // single patch when the style later becomes per-patch.
        rTiling.m_vDrops.assign(1, sDrop);
        rTiling.m_vDropIndices.assign(1, -1);
    }
    Invalidate();
    return true;
}

// ---- V coordinates ---------------------------------------------------------------------------------

void CBranchNode::PrepareUvTiling(const SBranchUvSettings& sSettings, SBranchLodData& rLevel, int32_t nLevel)
{
    std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    if (m_pUvTiling == nullptr || vSpine.size() < 2)
        return;
    if (nLevel == 0)
        ResetUvTiling();
    if (m_pUvTiling->m_bPerPatch)
    {
        ComputePatchRowVCoords(vSpine, nLevel, sSettings);
        OptimizeTilingSegments(rLevel);
        return;
    }
    ComputeTiledVCoords(rLevel, sSettings);
    if (GetValueBool(eUvTilingOptimizeSegments))
        InsertWholeVSpinePoints(vSpine);
    OptimizeTilingSegments(rLevel);
    if (nLevel == 0)
        ChoosePatchRowMaterial(0, 1);
}

void CBranchNode::InsertWholeVSpinePoints(std::vector<SSpinePoint>& vSpine)
{
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
    {
        const float d = vSpine[i].m_fTexV;
        const float e = vSpine[i + 1].m_fTexV;
        const float f = (d < 0.0f && e < 0.0f) ? std::trunc(d - 0.5f) : std::trunc(d + 0.5f);
        if (d < f && f < e)
        {
            InsertSpinePoint(vSpine, i, (f - d) / (e - d), f, nWindMode);
            ++i;
        }
    }
}

void CBranchNode::ComputePatchRowVCoords(std::vector<SSpinePoint>& vSpine, int32_t nLevel,
                                         const SBranchUvSettings& sSettings)
{
    SBranchUvTiling& rTiling = *m_pUvTiling;
    rTiling.m_nRowCursor = 0;
    if (vSpine.empty())
        return;
    const float b = std::max(sSettings.m_fUTileCount, 1.0f);
    int32_t n = static_cast<int32_t>(b + 0.5f);
    if (sSettings.m_fUOffset != std::trunc(sSettings.m_fUOffset) || sSettings.m_fTwist != 0.0f)
        ++n;
    const float g = vSpine.back().m_fDistance;
    const float w = m_fStartRadius * c_fTilingTwoPi / b;
    // A row of no length (a branch of start radius 0) spans the whole spine: the layout always ends.
    auto RowLength = [w, g](float fAspect)
    {
        const float m = w / SafeAspect(fAspect);
        return m > 0.0f && std::isfinite(m) ? m : std::max(g, 1.0f);
    };

    std::vector<std::pair<float, float>> vBreaks;
    const bool bFromBase = IsExtensionNode() || sSettings.m_bAnchoredAtStart;
    if (bFromBase)
    {
        float m = RowLength(ChoosePatchRowMaterial(nLevel, n));
        vBreaks.emplace_back(0.0f, 0.0f);
        float s = 0.0f;
        while (g > s && static_cast<int32_t>(vBreaks.size()) <= c_nMaxPatchRows)
        {
            vBreaks.emplace_back(vBreaks.back().first + m, vBreaks.back().second + 1.0f);
            const float a = ChoosePatchRowMaterial(nLevel, n);
            s += m;
            m = RowLength(a);
        }
    }
    else
    {
        rTiling.m_bDropFirst = true;
        float o = RowLength(ChoosePatchRowMaterial(nLevel, n));
        vBreaks.emplace_back(g, 1.0f);
        float t = g;
        while (t > 0.0f && static_cast<int32_t>(vBreaks.size()) <= c_nMaxPatchRows)
        {
            vBreaks.insert(vBreaks.begin(), {vBreaks.front().first - o, vBreaks.front().second - 1.0f});
            const float a = ChoosePatchRowMaterial(nLevel, n);
            t -= o;
            o = RowLength(a);
        }
    }
    rTiling.m_nFirstRowV = EyeTruncToInt(std::round(vBreaks.front().second));

    for (SSpinePoint& rPoint : vSpine)
        for (size_t j = 0; j + 1 < vBreaks.size(); ++j)
        {
            const auto& [l0, v0] = vBreaks[j];
            const auto& [l1, v1] = vBreaks[j + 1];
            if (rPoint.m_fDistance < l0 || rPoint.m_fDistance > l1)
                continue;
            rPoint.m_fTexV = l1 == l0 ? v0 : v0 + (v1 - v0) * (rPoint.m_fDistance - l0) / (l1 - l0);
            rPoint.m_fTexVBase = rPoint.m_fTexV;
        }

    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    if (vSpine.size() >= 2)
        for (const auto& [fLength, fV] : vBreaks)
            for (size_t k = 0; k + 1 < vSpine.size(); ++k)
            {
                const float l0 = vSpine[k].m_fDistance;
                const float l1 = vSpine[k + 1].m_fDistance;
                if (l0 < fLength && fLength < l1 && l0 != l1)
                {
                    InsertSpinePoint(vSpine, k, (fLength - l0) / (l1 - l0), fV, nWindMode);
                    break;
                }
            }

    if (m_pWeld != nullptr)
    {
        if (nLevel != 0)
            return;
        ChoosePatchRowMaterial(0, n);
    }
    else if (nLevel != 0)
    {
        return;
    }
    if (!bFromBase)
    {
        // The rows were chosen from the tip: the assignments run from the base.
        std::vector<SMaterialCandidate>& vAssignments = rTiling.m_vAssignments;
        const size_t nRows = n > 0 ? vAssignments.size() / static_cast<size_t>(n) : 0;
        std::vector<SMaterialCandidate> vReversed;
        vReversed.reserve(vAssignments.size());
        for (size_t r = nRows; r-- > 0;)
            vReversed.insert(vReversed.end(),
                             vAssignments.begin() + static_cast<long>(r * static_cast<size_t>(n)),
                             vAssignments.begin() + static_cast<long>((r + 1) * static_cast<size_t>(n)));
        vAssignments.swap(vReversed);
    }
}

void CBranchNode::OptimizeTilingSegments(SBranchLodData& rLevel)
{
    const float t = GetValueFloat(eUvTilingVTolerance);
    if (!(t > 0.0f))
        return;
    std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    for (size_t i = 2; i + 2 < vSpine.size();)
    {
        const float V = vSpine[i].m_fTexV;
        if (V == std::trunc(V))
        {
            if (std::fabs(vSpine[i - 1].m_fTexV - V) <= t)
            {
                vSpine.erase(vSpine.begin() + static_cast<long>(i - 1));
                --i;
                if (i < 2)
                    i = 2;
                continue;
            }
            if (std::fabs(vSpine[i + 1].m_fTexV - V) <= t)
            {
                vSpine.erase(vSpine.begin() + static_cast<long>(i + 1));
                continue;
            }
        }
        ++i;
    }
}

int32_t CBranchNode::AlignRingCountToTiling(int32_t nRingVertexCount, const SBranchUvSettings& sSettings)
{
    // The weld rings are counted in the compute, before the geometry step makes or frees the record: a
    // branch that is no extension has a record exactly when its style asks for one, so the style
    // decides, and the weld rings of the first compute match the skin's rings.
    if (IsExtensionNode() || !IsPatchTilingStyle(GetValueChoice(eUvTilingStyle)) ||
        !GetValueBool(eUvTilingOptimizeSegments))
        return nRingVertexCount;
    const int32_t n = static_cast<int32_t>(sSettings.m_fUTileCount + 0.5f);
    if (n <= 1)
        return nRingVertexCount;
    const int32_t c = nRingVertexCount + n / 2;
    return c - c % n + 1;
}

// ---- Patch skins -----------------------------------------------------------------------------------

void CBranchNode::CutSkinIntoPatches(SBranchLodData& rLevel, int32_t nLevel)
{
    if (m_pUvTiling == nullptr || nLevel < 0)
        return;
    SBranchUvTiling& rTiling = *m_pUvTiling;
    if (static_cast<size_t>(nLevel) >= rTiling.m_vLevels.size())
        rTiling.m_vLevels.resize(static_cast<size_t>(nLevel) + 1);
    SBranchUvTilingLevel& rEntry = rTiling.m_vLevels[static_cast<size_t>(nLevel)];
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    rEntry.m_vPatchSkins.clear();
    rEntry.m_vBlendPatchSkins.clear();
    rEntry.m_vBlendAssignments.clear();
    if (rLevel.m_cSkin0.m_uiNumIndices >= 3)
        rLevel.m_cSkin0.Tessellate(c_fPatchCutTolerance, nWindMode, rEntry.m_vPatchSkins);
    if (rLevel.m_cSkin1.m_uiNumIndices >= 3)
        rLevel.m_cSkin1.Tessellate(c_fPatchCutTolerance, nWindMode, rEntry.m_vBlendPatchSkins);
    // One material serves the whole branch: every patch gets the whole-branch assignment, which is also
    // what the branch answers its children for its materials record (the last patch's).
    if (!rTiling.m_bPerPatch)
        rTiling.m_vAssignments.resize(rEntry.m_vPatchSkins.size(), rTiling.m_sDefault);
    // Fewer patch materials than patches: the rows and the cut disagree, and the branch keeps no tiling.
    if (rTiling.m_vAssignments.size() < rEntry.m_vPatchSkins.size())
    {
        AddMessage(c_nMessageTileMaterialMismatch);
        m_pUvTiling.reset();
        return;
    }
    // Rows laid out from the tip choose one row more than they cover: after the reversal to base-first
    // order that extra choice is the first row, which no patch shows. The assignments are level 0's
    // (the other levels replay its rows): only level 0 drops it, so that a level cut into fewer patches
    // never takes a shown row away.
    if (nLevel == 0 && rTiling.m_bPerPatch && rTiling.m_bDropFirst &&
        rTiling.m_vAssignments.size() > rEntry.m_vPatchSkins.size())
    {
        const size_t n = static_cast<size_t>(std::max(rTiling.m_nLastPatch - rTiling.m_nFirstPatch + 1, 1));
        if (rTiling.m_vAssignments.size() >= rEntry.m_vPatchSkins.size() + n)
            rTiling.m_vAssignments.erase(rTiling.m_vAssignments.begin(),
                                         rTiling.m_vAssignments.begin() + static_cast<long>(n));
    }
    // A blend patch shows what the surface under the blend skin shows in the same UV cell (the cell's
    // patch of a tiled branch, the material of an untiled surface); nothing without a surface. A cell
    // that names no material (a surface kind without cells of its own) inherits what the same surface
    // shows for its materials collection, as the untiled blend skin does.
    CNode* pParent = GetBlendParent();
    const CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    const int32_t nSurfaceMaterial = pSurface != nullptr ? std::max(GetBlendMaterial(), 0) : 0;
    for (size_t i = 0; i < rEntry.m_vBlendPatchSkins.size(); ++i)
    {
        const CSkin& rPatch = *rEntry.m_vBlendPatchSkins[i];
        SMaterialCandidate sCell{0, 1.0f, -10};
        if (pSurface != nullptr)
            pSurface->GetRingRange(sCell, rPatch.m_iTileV, rPatch.m_iTileU);
        if (sCell.m_nMaterial == 0)
            sCell.m_nMaterial = nSurfaceMaterial;
        rEntry.m_vBlendAssignments.push_back(sCell);
    }

    // A patch whose material is one UV area of its texture shows that area: its unit-square texture
    // coordinates map into the area's corners (blend patches first, then the main patches).
    const CTreeModel* pModel = GetTreeModel();
    const CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    if (pAssets == nullptr)
        return;
    auto MapIntoArea = [pAssets](CSkin& rPatch, const SMaterialCandidate& rAssignment)
    {
        if (rAssignment.m_nUvArea == -10 || rAssignment.m_nUvArea < 0)
            return;
        std::vector<CAssets::SUVArea> vAreas;
        pAssets->GetMaterialUvAreas(rAssignment.m_nMaterial, vAreas);
        if (static_cast<size_t>(rAssignment.m_nUvArea) < vAreas.size())
            rPatch.RemapTexCoords(vAreas[static_cast<size_t>(rAssignment.m_nUvArea)].m_afCorners);
    };
    for (size_t i = 0; i < rEntry.m_vBlendPatchSkins.size(); ++i)
        MapIntoArea(*rEntry.m_vBlendPatchSkins[i], rEntry.m_vBlendAssignments[i]);
    for (std::unique_ptr<CSkin>& pPatch : rEntry.m_vPatchSkins)
        MapIntoArea(*pPatch, GetPatchSkinMaterial(*pPatch));
}

SMaterialCandidate CBranchNode::GetPatchSkinMaterial(const CSkin& rPatch) const
{
    if (m_pUvTiling == nullptr)
        return SMaterialCandidate{m_nMaterialId, 1.0f, -10};
    const SBranchUvTiling& rTiling = *m_pUvTiling;
    if (!rTiling.m_bPerPatch)
        return rTiling.m_sDefault.m_nMaterial != 0 ? rTiling.m_sDefault
                                                   : SMaterialCandidate{m_nMaterialId, 1.0f, -10};
    SMaterialCandidate sAssignment =
        GetPatchAssignment(std::max(PatchAssignmentIndex(rTiling, rPatch.m_iTileU, rPatch.m_iTileV), 0));
    if (sAssignment.m_nMaterial == 0)
        sAssignment.m_nMaterial = m_nMaterialId;
    return sAssignment;
}

void CBranchNode::GetRingRange(SMaterialCandidate& rMaterial, int32_t nRow, int32_t nColumn) const
{
    if (m_pUvTiling == nullptr)
    {
        rMaterial = SMaterialCandidate{m_nMaterialId, 1.0f, -10};
        return;
    }
    // A record without per-level lists has no cells yet: the branch shows its own material.
    if (m_pUvTiling->m_vLevels.empty())
    {
        rMaterial = SMaterialCandidate{m_nMaterialId, 1.0f, -10};
        return;
    }
    rMaterial = SMaterialCandidate{0, 1.0f, -10};
    if (m_pUvTiling->m_vLevels[0].m_vPatchSkins.empty())
        return;
    const std::vector<std::unique_ptr<CSkin>>& vPatches = m_pUvTiling->m_vLevels[0].m_vPatchSkins;
    int32_t nFirstRow = INT32_MAX, nLastRow = INT32_MIN, nFirstU = INT32_MAX, nLastU = INT32_MIN;
    for (const std::unique_ptr<CSkin>& pPatch : vPatches)
    {
        nFirstRow = std::min(nFirstRow, pPatch->m_iTileV);
        nLastRow = std::max(nLastRow, pPatch->m_iTileV);
        nFirstU = std::min(nFirstU, pPatch->m_iTileU);
        nLastU = std::max(nLastU, pPatch->m_iTileU);
    }
    // A row past either end of the grid reads the row at the other end; U wraps around the branch.
    if (nRow < nFirstRow)
        nRow = nLastRow;
    else if (nRow > nLastRow)
        nRow = nFirstRow;
    const int32_t nColumns = nLastU - nFirstU + 1;
    nColumn = nFirstU + ((nColumn - nFirstU) % nColumns + nColumns) % nColumns;
    for (const std::unique_ptr<CSkin>& pPatch : vPatches)
        if (pPatch->m_iTileV == nRow && pPatch->m_iTileU == nColumn)
        {
            rMaterial = GetPatchSkinMaterial(*pPatch);
            return;
        }
}

void CBranchNode::AddTilingPatchesToBatches(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nLevel)
{
    if (m_pUvTiling == nullptr || m_pGenerator == nullptr || nLevel < 0 ||
        static_cast<size_t>(nLevel) >= m_pUvTiling->m_vLevels.size())
        return;
    const SBranchLodData* pLevel = GetLodRecord(nLevel);
    if (pLevel == nullptr || (pLevel->m_uFlags & 1u) != 0)
        return;
    SBranchUvTilingLevel& rEntry = m_pUvTiling->m_vLevels[static_cast<size_t>(nLevel)];
    const EyeBounds cBox = GetBoundingBox();
    for (std::unique_ptr<CSkin>& pPatch : rEntry.m_vPatchSkins)
    {
        pPatch->SetBounds(cBox);
        m_pGenerator->AddToGeometryBatch(
            0, static_cast<uint32_t>(nNodeIndex), eMaterialsBranch, nRow, nBucket,
            static_cast<uint32_t>(GetPatchSkinMaterial(*pPatch).m_nMaterial), pPatch.get(), 0, 0, 0);
    }
    for (size_t i = 0; i < rEntry.m_vBlendPatchSkins.size(); ++i)
    {
        rEntry.m_vBlendPatchSkins[i]->SetBounds(cBox);
        m_pGenerator->AddToGeometryBatch(1, static_cast<uint32_t>(nNodeIndex), eMaterialsBranch, nRow,
                                         nBucket,
                                         static_cast<uint32_t>(rEntry.m_vBlendAssignments[i].m_nMaterial),
                                         rEntry.m_vBlendPatchSkins[i].get(), 0, 0, 0);
    }
}

void CBranchNode::ApplyCutout(const EyeVec3& vOrigin, const EyeVec3& vDirection, int32_t nUvArea)
{
    if (m_pUvTiling == nullptr)
        return;
    SBranchUvTiling& rTiling = *m_pUvTiling;
    const CTreeModel* pModel = GetTreeModel();
    const int32_t nLod = pModel != nullptr ? pModel->m_nShownLod : 0;
    if (nLod < 0 || static_cast<size_t>(nLod) >= rTiling.m_vLevels.size())
        return;
    rTiling.m_nPickedPatch = -1;
    rTiling.m_nPickedUvArea = -10;
    const std::vector<std::unique_ptr<CSkin>>& vPatches =
        rTiling.m_vLevels[static_cast<size_t>(nLod)].m_vPatchSkins;
    const size_t nPatches = rTiling.m_vLevels[0].m_vPatchSkins.size();
    float fBest = FLT_MAX;
    for (size_t i = 0; i < nPatches && i < vPatches.size(); ++i)
    {
        SSkinVertex sVertex;
        SSkinVertexExtra sExtra;
        float fDistance = FLT_MAX;
        if (!vPatches[i]->IntersectRayFrom(vOrigin, vDirection, sVertex, sExtra, fDistance, FLT_MAX, 0, false,
                                           false, 2.0f))
            continue;
        if (fDistance < fBest)
        {
            fBest = fDistance;
            rTiling.m_nPickedPatch =
                rTiling.m_bPerPatch ? PickedPatchIndex(rTiling, *vPatches[i]) : static_cast<int32_t>(i);
            rTiling.m_nPickedUvArea = nUvArea;
        }
    }
}
