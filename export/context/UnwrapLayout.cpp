// Unwrap groups: their keys, the user's settings they follow, the grouping of batches and the
// placement that maps a batch's texture coordinate into the unwrapped texture space.

#include "export/context/UnwrapLayout.h"

#include "assets/Assets.h"
#include "export/context/ExportContext.h"
#include "model/geometry/SkinVertex.h"
#include "model/tree/TreeModel.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <tuple>

// Sorts export batches into unwrap groups and maps their texture coordinates into the regions
// those groups occupy. ComputeUnwrappedUVs serves both sides: with insert it fills
// m_mapUnwrapGroups, and FindUnwrapGroup rebuilds the key without insert to look a batch up, so
// the settings and atlas maps must be the same in both calls. The mapping functions only read a
// group's angle, bounds, size and position, which must therefore be set before a coordinate is
// mapped.
TUnwrapSettingsReader g_pfnReadUnwrapSettings = nullptr;
TUnwrapRenderer g_pfnRenderUnwrappedTextures = nullptr;

// Keys
// ---------------------------------------------------------------------------------------------------------
bool SUnwrapGroupKey::operator<(const SUnwrapGroupKey& rOther) const
{
    // The instance is compared last although it is declared earlier, so groups that differ only in
    // their node are neighbours in the map.
    return std::tie(m_nPass, m_nMaterial, m_uiClass, m_nSubMaterial, m_nAtlas, m_uiInstance) <
           std::tie(rOther.m_nPass, rOther.m_nMaterial, rOther.m_uiClass, rOther.m_nSubMaterial,
                    rOther.m_nAtlas, rOther.m_uiInstance);
}

bool SUnwrapGroupKey::operator==(const SUnwrapGroupKey& rOther) const
{
    // Derived from the order, so two keys are equal exactly when the map treats them as one, also
    // after a field is added to operator<.
    return !(*this < rOther) && !(rOther < *this);
}

std::string SUnwrapGroupKey::GetText() const
{
    char acText[96];
    // Material 3, class 1, instance 0, sub-material 0 and atlas 2 give "3_1_0_0_2". Stored
    // adjustments are found by this exact text, so a changed format would lose them.
    std::snprintf(acText, sizeof(acText), "%d_%x_%x_%d_%d", m_nMaterial,
                  static_cast<unsigned>(m_uiClass & 0xFFFFFFFFu),
                  static_cast<unsigned>(m_uiInstance & 0xFFFFFFFFu), m_nSubMaterial, m_nAtlas);
    return acText;
}

// Settings
// -----------------------------------------------------------------------------------------------------
bool SUnwrapSettings::IsRowUnwrapped(int nRow) const
{
    // With an empty table, as in default settings, no row is unwrapped per node.
    return nRow >= 0 && static_cast<size_t>(nRow) < m_vRowUnwrapped.size() && m_vRowUnwrapped[nRow] != 0;
}

float SUnwrapSettings::GetRowScale(int nRow) const
{
    return nRow >= 0 && static_cast<size_t>(nRow) < m_vRowScale.size() ? m_vRowScale[nRow] : 1.0f;
}

int SUnwrapSettings::GetGeneratorRow(const CGenerator* pGenerator) const
{
    const auto it = m_mapGeneratorRows.find(pGenerator);
    // Row 0 is also an ordinary row, so a generator without an entry shares that row's choices.
    // The pointer is only compared, so null is accepted.
    return it != m_mapGeneratorRows.end() ? it->second : 0;
}

// Grouping
// -----------------------------------------------------------------------------------------------------
namespace
{
uint64_t LayoutIdentity(const void* p, int32_t nOffset = 0)
{
    // The part index is added to the address to tell the parts of one node apart: address 0x1000
    // with part 2 gives 0x1002. A null pointer without offset gives 0, the value for no identity.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) +
           static_cast<uint64_t>(static_cast<int64_t>(nOffset));
}
} // namespace

void ComputeUnwrappedUVs(CExportContext& rContext, SUnwrapGroupKey& rKey, SExportBatch& rBatch, bool bInsert,
                         bool bPlain, int nPass)
{
    rKey = SUnwrapGroupKey();
    rKey.m_nPass = nPass;
    rKey.m_nMaterial = rBatch.m_nMaterial;
    float fScale = 1.0f;
    bool bPerNode = false;
    const bool bBake = rContext.m_bBakeSingleNode != 0 || rContext.m_bBakeBranchMesh != 0;

    // Ids from 1000 up are reduced to their last three digits, 2005 to 5, for the row choice and
    // the tests on m; the key keeps the full id.
    int m = rBatch.m_nMaterial >= 1000 ? rBatch.m_nMaterial % 1000 : rBatch.m_nMaterial;
    if (m > 0)
    {
        if (!bPlain && rContext.m_pModel != nullptr && rContext.m_pModel->GetAssets() != nullptr)
            m = rContext.m_pModel->GetAssets()->GetMaterialIndex(m);
        // While baking, the atlas field stays 0, so pages do not split the groups.
        if (!bBake)
        {
            const auto itName = rContext.m_mapAtlasNameByMaterial.find(rBatch.m_nMaterial);
            if (itName != rContext.m_mapAtlasNameByMaterial.end())
            {
                const auto itPage = rContext.m_mapAtlasIndexByName.find(itName->second);
                if (itPage != rContext.m_mapAtlasIndexByName.end())
                    rKey.m_nAtlas = itPage->second;
            }
        }
    }

    if (!bPlain)
    {
        const SUnwrapSettings& s = rContext.m_sUnwrapSettings;
        const int nMode = s.m_nControlMode;
        if (rBatch.m_pSceneObject == nullptr)
        {
            // The material is already in the key, so material mode only picks the row and leaves
            // the class 0.
            int nRow = m;
            if (nMode == 0)
                rKey.m_uiClass = static_cast<uint64_t>(static_cast<uint32_t>(rBatch.m_eGeometryType)),
                nRow = rBatch.m_eGeometryType;
            else if (nMode == 2)
                rKey.m_uiClass = LayoutIdentity(rBatch.m_pGenerator),
                nRow = s.GetGeneratorRow(rBatch.m_pGenerator);
            // Without this the instance stays 0 and all nodes with the same remaining key share
            // one region.
            if (s.IsRowUnwrapped(nRow))
                rKey.m_uiInstance = LayoutIdentity(rBatch.m_pNode, rBatch.m_nPart), bPerNode = true;
            fScale = s.GetRowScale(nRow);
        }
        else if (nMode == 2)
        {
            // In generator mode a scene object consults no row: it always gets its own region, at
            // scale 1.
            rKey.m_uiClass = rKey.m_uiInstance = LayoutIdentity(rBatch.m_pSceneObject);
            bPerNode = true;
        }
        else
        {
            const int nRow = nMode == 0 ? rBatch.m_eGeometryType : m;
            if (nMode == 0)
                rKey.m_uiClass = static_cast<uint64_t>(static_cast<uint32_t>(rBatch.m_eGeometryType));
            if (s.IsRowUnwrapped(nRow))
                rKey.m_uiInstance = LayoutIdentity(rBatch.m_pSceneObject);
            fScale = s.GetRowScale(nRow);
            bPerNode = rKey.m_uiInstance != 0;
        }
    }

    if (m > 0)
    {
        const auto it = rContext.m_mapMaterials.find(rBatch.m_nMaterial);
        // Only materials with this action are split further; a batch with sub-material -1 and mesh
        // id 7 is keyed by 7.
        if (it != rContext.m_mapMaterials.end() && it->second.m_nUnwrapAction == 1)
            rKey.m_nSubMaterial = rBatch.m_nSubMaterial != -1 ? rBatch.m_nSubMaterial : rBatch.m_nMeshId;
    }
    // Sets the flag but not the key: the grouping is unchanged, while branch groups now take the
    // side offset off u.
    if (rContext.m_bBakeSingleNode)
        bPerNode = true;

    if (bInsert)
    {
        // Finds or creates the group; scale and flag are rewritten by each batch. The group keeps
        // the batch's address, so the batch must neither move nor be destroyed while the group is
        // in use.
        SUnwrapGroup& rGroup = rContext.m_mapUnwrapGroups[rKey];
        rGroup.m_fScale = fScale;
        rGroup.m_bUnwrapped = bPerNode ? 1 : 0;
        rGroup.m_vBatches.push_back(&rBatch);
    }
}

void ApplyUnwrapAdjustments(TUnwrapGroups& rGroups, const TAtlasAdjustments& rAdjustments)
{
    if (rAdjustments.empty())
        return;
    for (auto& [sKey, rGroup] : rGroups)
    {
        const auto it = rAdjustments.find(sKey.GetText());
        // A group without an entry keeps the adjustment it already has; nothing is reset.
        if (it == rAdjustments.end())
            continue;
        rGroup.m_vAdjustOffset = EyeVec2(it->second.m_fX, it->second.m_fY);
        rGroup.m_vAdjustScale = EyeVec2(it->second.m_fScaleX, it->second.m_fScaleY);
        rGroup.m_fAdjustAngle = it->second.m_fRotation;
        rGroup.m_bAdjustFlag = it->second.m_bApplied ? 1 : 0;
    }
}

// Placement
// ----------------------------------------------------------------------------------------------------
float UnwrapSideOffset(const SSkinVertexExtra& rExtra)
{
    return rExtra.m_vSpineRange.x;
}

bool UsesUnwrapSideOffset(const SUnwrapGroup& rGroup, const SExportBatch& rBatch)
{
    return rGroup.m_bUnwrapped &&
           (rBatch.m_eGeometryType == eExportBranches || rBatch.m_eGeometryType == eExportSubDivBranches);
}

EyeVec2 PlaceUnwrappedUV(const SUnwrapGroup& g, float x, float y)
{
    const float fWidth = g.m_vMax.x - g.m_vMin.x, fHeight = g.m_vMax.y - g.m_vMin.y;
    // A group without width maps to its left edge instead of dividing by zero.
    const float s = fWidth != 0.0f ? (x - g.m_vMin.x) / fWidth : 0.0f;
    // A full-height strip keeps v unnormalised, so a texture repeating in V continues beyond 0..1.
    const float t = g.m_bFullHeight ? y : (fHeight != 0.0f ? (y - g.m_vMin.y) / fHeight : 0.0f);
    if (g.m_nUdimTile >= 1001)
    {
        // Tiles run ten to a row: 1013 gives k = 12, which shifts by 2 in u and 1 in v. The user's
        // adjustments are not applied to tiles.
        const int k = g.m_nUdimTile - 1001;
        return EyeVec2(s + static_cast<float>(k % 10), t + static_cast<float>(k / 10));
    }
    // A strip is scaled from its left edge, and only in u; its rotation and v adjustments are
    // ignored.
    if (g.m_bFullHeight)
        return EyeVec2(g.m_vAdjustScale.x * g.m_vSize.x * s + g.m_vPosition.x + g.m_vAdjustOffset.x, t);
    const float hx = 0.5f * g.m_vSize.x, hy = 0.5f * g.m_vSize.y;
    // Scaling is about the centre and comes before the rotation. With width 0.5, position 0.25,
    // scale 2 and no rotation or offset, s = 0 lands at 0 and s = 1 at 1, so the region grows
    // evenly around 0.5.
    const float p = (g.m_vSize.x * s - hx) * g.m_vAdjustScale.x;
    const float q = (g.m_vSize.y * t - hy) * g.m_vAdjustScale.y;
    const float c = std::cos(g.m_fAdjustAngle), n = std::sin(g.m_fAdjustAngle);
    const float p2 = c * p - n * q, q2 = n * p + c * q;
    return EyeVec2(p2 + hx + g.m_vPosition.x + g.m_vAdjustOffset.x,
                   q2 + hy + g.m_vPosition.y + g.m_vAdjustOffset.y);
}

EyeVec2 MapUnwrappedUV(const SUnwrapGroup& rGroup, const SExportBatch& rBatch, const EyeVec2& vTexCoord,
                       float fSideOffset)
{
    float u = vTexCoord.x, v = vTexCoord.y;
    if (UsesUnwrapSideOffset(rGroup, rBatch))
        u -= fSideOffset;
    u += rBatch.m_vTexCoordOffset.x;
    v += rBatch.m_vTexCoordOffset.y;
    // The offsets must be added before the turn, because the bounds used next are those of the
    // turned frame.
    const float c = std::cos(rGroup.m_fAngle), n = std::sin(rGroup.m_fAngle);
    return PlaceUnwrappedUV(rGroup, c * u - n * v, n * u + c * v);
}

const SUnwrapGroup* FindUnwrapGroup(CExportContext& rContext, const SExportBatch& rBatch)
{
    if (!rContext.m_sOptions.m_bTextureUnwrapUVs || rContext.m_mapUnwrapGroups.empty())
        return nullptr;
    SUnwrapGroupKey sKey;
    // Without insert the batch is only read.
    ComputeUnwrappedUVs(rContext, sKey, const_cast<SExportBatch&>(rBatch), false, rContext.m_sOptions.m_bGame,
                        0);
    const auto it = rContext.m_mapUnwrapGroups.find(sKey);
    // The pointer refers to the map's own entry and is valid until that entry is erased.
    return it != rContext.m_mapUnwrapGroups.end() ? &it->second : nullptr;
}

EyeVec2 MapLeafMeshUnwrappedUV(const SUnwrapGroup& g, const SExportBatch& rBatch, const EyeVec2& vTexCoord)
{
    // Unlike MapUnwrappedUV, no side offset is taken off here, whatever the group's per-node flag.
    const float a = vTexCoord.x + rBatch.m_vTexCoordOffset.x, b = vTexCoord.y + rBatch.m_vTexCoordOffset.y;
    const float c = std::cos(g.m_fAngle), n = std::sin(g.m_fAngle);
    const float fWidth = g.m_vMax.x - g.m_vMin.x, fHeight = g.m_vMax.y - g.m_vMin.y;
    float u = fWidth != 0.0f ? (c * a - n * b - g.m_vMin.x) / fWidth : 0.0f;
    float v = n * a + c * b;
    if (!g.m_bFullHeight)
        v = fHeight != 0.0f ? (v - g.m_vMin.y) / fHeight : 0.0f;
    if (g.m_nUdimTile > 0)
    {
        const int k = g.m_nUdimTile - 1001;
        return EyeVec2(u + static_cast<float>(k % 10), v + static_cast<float>(k / 10));
    }
    u = u * g.m_vSize.x + g.m_vPosition.x;
    // A strip's v leaves as it was after the turn, neither scaled nor moved.
    if (!g.m_bFullHeight)
        v = v * g.m_vSize.y + g.m_vPosition.y;
    return EyeVec2(u, v);
}
