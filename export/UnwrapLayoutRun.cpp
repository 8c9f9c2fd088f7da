// The unwrap layout of an export run: grouping, measuring, turning and sizing the groups, then one
// UDIM tile per group or packed atlas pages, and the hand-over to the unwrapped-texture renderer.

#include "export/context/UnwrapLayout.h"

#include "assets/Assets.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

namespace
{
constexpr float c_fHalfPi = 1.5707964f;

// The box starts inverted, so the first Grow sets all four sides and IsValid stays false until a
// point has arrived. A NaN coordinate fails both comparisons in std::min and std::max and leaves
// its axis unchanged.
struct SBounds2
{
    double m_dMinX = DBL_MAX, m_dMinY = DBL_MAX, m_dMaxX = -DBL_MAX, m_dMaxY = -DBL_MAX;
    void Grow(double x, double y)
    {
        m_dMinX = std::min(m_dMinX, x), m_dMaxX = std::max(m_dMaxX, x);
        m_dMinY = std::min(m_dMinY, y), m_dMaxY = std::max(m_dMaxY, y);
    }
    bool IsValid() const { return m_dMinX <= m_dMaxX && m_dMinY <= m_dMaxY; }
};

// The triangle index range of a batch in its skin, clamped to the skin.
void TriangleRange(const SExportBatch& rBatch, uint32_t& rFirst, uint32_t& rEnd)
{
    const CSkin& s = *rBatch.m_pSkin;
    // A negative first index means the start of the skin and a negative end means all its indices.
    // A first index at or past the end needs no clamp, because the callers' loops then run zero
    // times. The skin is dereferenced unchecked, so callers test HasGeometry first.
    rFirst = rBatch.m_nFirstTriangleIndex < 0 ? 0u : static_cast<uint32_t>(rBatch.m_nFirstTriangleIndex);
    rEnd = rBatch.m_nEndTriangleIndex < 0
               ? s.m_uiNumIndices
               : std::min(static_cast<uint32_t>(rBatch.m_nEndTriangleIndex), s.m_uiNumIndices);
}

bool HasGeometry(const SExportBatch& rBatch)
{
    return rBatch.m_pSkin != nullptr && rBatch.m_pSkin->m_pVertices != nullptr &&
           rBatch.m_pSkin->m_pIndices != nullptr;
}

// Calls f(u, v) for every indexed vertex of the batch (once per index), u with the side offset taken
// off when the group asks for it, without the batch's texture offset.
template <class F> void ForEachTexCoord(const SUnwrapGroup& rGroup, const SExportBatch& rBatch, F&& f)
{
    if (!HasGeometry(rBatch))
        return;
    const CSkin& s = *rBatch.m_pSkin;
    // The side offset lives in the vertex extras, so a skin without them is read with its plain
    // coordinates even if the group asks for the offset.
    const bool bSide = UsesUnwrapSideOffset(rGroup, rBatch) && s.m_pVertexExtras != nullptr;
    uint32_t uiFirst = 0, uiEnd = 0;
    TriangleRange(rBatch, uiFirst, uiEnd);
    for (uint32_t k = uiFirst; k < uiEnd; ++k)
    {
        const uint32_t i = s.m_pIndices[k];
        // An index past the vertex array is skipped, so a damaged index list shrinks the measured
        // box instead of reading out of range.
        if (i >= s.m_uiNumVertices)
            continue;
        float u = s.m_pVertices[i].m_vTexCoords.x;
        if (bSide)
            u -= UnwrapSideOffset(s.m_pVertexExtras[i]);
        f(u, s.m_pVertices[i].m_vTexCoords.y);
    }
}

// Sums half the cross product's length over the batch's triangles: edges (2,0,0) and (0,3,0) give
// a product of length 6 and an area of 3. The sum runs in double so that many small triangles are
// not lost beside a large total, and triangles whose area is not finite are left out.
float TriangleArea(const SExportBatch& rBatch)
{
    if (!HasGeometry(rBatch))
        return 0.0f;
    const CSkin& s = *rBatch.m_pSkin;
    uint32_t uiFirst = 0, uiEnd = 0;
    TriangleRange(rBatch, uiFirst, uiEnd);
    double dArea = 0.0;
    // One or two indices left over at the end of the range form no triangle and are ignored.
    for (uint32_t k = uiFirst; k + 3 <= uiEnd; k += 3)
    {
        const uint32_t a = s.m_pIndices[k], b = s.m_pIndices[k + 1], c = s.m_pIndices[k + 2];
        if (a >= s.m_uiNumVertices || b >= s.m_uiNumVertices || c >= s.m_uiNumVertices)
            continue;
        const EyeVec3 e1 = s.m_pVertices[b].m_vPosition - s.m_pVertices[a].m_vPosition;
        const EyeVec3 e2 = s.m_pVertices[c].m_vPosition - s.m_pVertices[a].m_vPosition;
        const float fArea = 0.5f * e1.Cross(e2).Length();
        if (std::isfinite(fArea))
            dArea += fArea;
    }
    return static_cast<float>(dArea);
}

// Moves the batch's texture offset by whole units so that its coordinates sit around the unit square.
// Counted rather than stepped, so coordinates far out (or not finite) cannot hold the layout up.
void CentreTexCoordOffset(SExportBatch& rBatch, double dMin, double dMax, float& rOffset)
{
    // Bounds that are not finite, or span more than 1e7, leave the offset as it is; no whole-unit
    // shift would bring them near the unit square.
    if (!std::isfinite(dMin) || !std::isfinite(dMax) || dMax - dMin > 1e7)
        return;
    // First the upper end is brought to 1 or below, then the lower end to 0 or above. Bounds 2.25
    // .. 2.75 shift by -ceil(1.75) = -2 to 0.25 .. 0.75; bounds -1.5 .. -0.5 shift by +2 to 0.5 ..
    // 1.5.
    double dShift = 0.0;
    if (dMax > 1.0)
        dShift -= std::ceil(dMax - 1.0);
    if (dMin + dShift < 0.0)
        dShift += std::ceil(-(dMin + dShift));
    const double a = dMin + dShift, b = dMax + dShift;
    // A range wider than the unit square can end up hanging too far past 1, so it goes back one
    // unit when that overhang exceeds the distance from its start to 1. Bounds -0.5 .. 1.9 reach
    // 0.5 .. 2.9 after the two steps; 1.9 is more than 0.5, so they return to -0.5 .. 1.9.
    if (b - 1.0 > 1.0 - a)
        dShift -= 1.0;
    else if (b < -a)
        dShift += 1.0;
    // The shift is a whole number, so a repeating texture shows the same picture before and after
    // it.
    rOffset += static_cast<float>(dShift);
    (void)rBatch;
}

// The whole degree in -50 .. 49 whose turn gives the smallest bounding box of the points (the first
// one on ties), as the group's angle: turned a quarter more when that box is wider than tall.
float FindGroupAngle(const std::vector<EyeVec2>& vPoints)
{
    // Tries all hundred angles by brute force, turning every point each time. With no points each
    // box stays invalid and the result is 0. The same turn (c * x - n * y, n * x + c * y) is used
    // when the group is measured, so the two must keep the same sign convention.
    double dBestArea = DBL_MAX;
    float fBest = 0.0f;
    bool bWide = false;
    for (int nDegree = -50; nDegree < 50; ++nDegree)
    {
        const double a = nDegree * 3.14159265358979323846 / 180.0;
        const double c = std::cos(a), n = std::sin(a);
        SBounds2 b;
        for (const EyeVec2& p : vPoints)
            b.Grow(c * p.x - n * p.y, n * p.x + c * p.y);
        if (!b.IsValid())
            continue;
        const double dArea = (b.m_dMaxX - b.m_dMinX) * (b.m_dMaxY - b.m_dMinY);
        if (dArea < dBestArea)
        {
            dBestArea = dArea;
            fBest = static_cast<float>(a);
            bWide = b.m_dMaxX - b.m_dMinX > b.m_dMaxY - b.m_dMinY;
        }
    }
    // A quarter turn keeps the box's area but stands it upright: a box 2 wide and 1 tall at 0
    // degrees yields -90 degrees and becomes 1 wide and 2 tall.
    return bWide ? fBest - c_fHalfPi : fBest;
}

const CAssets::SMaterial& DefaultMaterial(const CExportContext& rContext)
{
    // The static fallback outlives the call, so a reference can be returned even when there is no
    // model or the model has no assets.
    static const CAssets::SMaterial s_sDefault;
    if (rContext.m_pModel != nullptr && rContext.m_pModel->GetAssets() != nullptr)
        return rContext.m_pModel->GetAssets()->GetDefaultMaterial();
    return s_sDefault;
}

bool UsesOpacityMap(const CAssets::SMaterial& rMaterial)
{
    const CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[CAssets::eMapOpacity];
    return (rMap.m_uiFlags & CAssets::c_uiTexEnabled) != 0 && !rMap.m_strTexFilename.empty();
}

std::string PathWithoutExtension(const std::string& strPath)
{
    const size_t uiDot = strPath.find_last_of('.');
    const size_t uiSlash = strPath.find_last_of("/\\");
    // A dot before the last slash belongs to a folder name: "out.v2/tree" is returned whole, while
    // "out.v2/tree.fbx" loses ".fbx".
    if (uiDot == std::string::npos || (uiSlash != std::string::npos && uiDot < uiSlash))
        return strPath;
    return strPath.substr(0, uiDot);
}

std::string PathExtension(const std::string& strPath)
{
    // PathWithoutExtension returns a prefix of its argument, so what follows that prefix is the
    // extension with its dot, or an empty string when there is none.
    return strPath.substr(PathWithoutExtension(strPath).size());
}

std::string FileStem(const std::string& strPath)
{
    const std::string strBase = PathWithoutExtension(strPath);
    const size_t uiSlash = strBase.find_last_of("/\\");
    return uiSlash == std::string::npos ? strBase : strBase.substr(uiSlash + 1);
}

// Finds the smallest power of two not below f by doubling: 700 gives 1024 and 1024 stays 1024.
// Values of 1 or less, and NaN, give 1; the limit of 2^30 keeps the shift from overflowing an int.
int NextPowerOfTwo(float f)
{
    int n = 1;
    while (static_cast<float>(n) < f && n < (1 << 30))
        n <<= 1;
    return n;
}

bool IsBatchLayoutRun()
{
    // A message box needs a QApplication, so a process with a plain QCoreApplication, or with
    // none, is treated like a batch run and never asked.
    return g_pSysApp == nullptr || g_pSysApp->IsBatchMode() ||
           qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr;
}

// Whether the user still wants the tiles rendered; a batch run continues and says so.
bool ConfirmManyUdimTiles()
{
    const char* szQuestion =
        "Your settings will create >9999 UDIM tiles, which many apps will not support.\n\n"
        "Do you wish to continue rendering the tiles?";
    if (IsBatchLayoutRun())
    {
        EyePrintf(g_pSysApp,
                  "<warning> The unwrap layout makes 9999 or more UDIM tiles, which many apps do not "
                  "support; the tiles are rendered.\n");
        return true;
    }
    QMessageBox cBox(QMessageBox::Question, QObject::tr("Export Unwrapped"), QObject::tr(szQuestion),
                     QMessageBox::Yes | QMessageBox::No, CExportManager::FindMainWindow());
    cBox.setDefaultButton(QMessageBox::NoButton);
    // Any answer but Yes counts as a refusal.
    return cBox.exec() == QMessageBox::Yes;
}

void RenderPage(CExportContext& rContext, bool bAtlas, const EyeVec2& vSize, const std::string& strPath,
                int nPage, bool bDisplacement)
{
    if (g_pfnRenderUnwrappedTextures != nullptr)
        g_pfnRenderUnwrappedTextures(rContext, bAtlas, vSize, strPath, nPage, bDisplacement);
}
} // namespace

// Reads the settings, numbers the atlas pages, groups the batches of all contexts, measures and
// sizes the groups, places them as UDIM tiles or on atlas pages, renders the pages and finally
// applies the new materials. Groups, page numbers and tile count end up in rContext, whichever
// context the batches came from. With a non-empty pOthers only the contexts listed there are
// grouped, so rContext must be in the list for its own batches to count. The batches themselves
// change: blends are split off and texture offsets shifted. False means an unusable setting, no
// renderer or folder, or a cancelled run.
bool ExportUnwrappedTextures(CExportContext& rContext, const std::string& strPath,
                             const std::vector<CExportContext*>* pOthers, bool bDisplacement,
                             bool bLayoutOnly, TAtlasAdjustments* pAdjustments)
{
    CExportManager& rManager = *CExportManager::Instance();
    const SExportOptions& o = rContext.m_sOptions;
    const bool bBake = rContext.m_bBakeSingleNode != 0 || rContext.m_bBakeBranchMesh != 0;
    // Cleared before the first possible return, so a run that fails early leaves no groups or page
    // numbers of a previous one behind.
    rContext.m_mapUnwrapGroups.clear();
    rContext.m_mapAtlasIndexByName.clear();
    rContext.m_nNumUdimTiles = 0;
    // Without a renderer nothing is unwrapped: the batches keep their own textures and coordinates.
    if (!bLayoutOnly && g_pfnRenderUnwrappedTextures == nullptr)
        return false;

    rManager.SetProgress("Unwrapping geometry", 0.0f);
    SUnwrapSettings& s = rContext.m_sUnwrapSettings;
    // Back to the defaults first, so a setting the reader leaves alone does not carry over from an
    // earlier run.
    s = SUnwrapSettings();
    if (g_pfnReadUnwrapSettings != nullptr)
        g_pfnReadUnwrapSettings(s);
    // A game export always packs one atlas at the options' size (the game dialog presets the same).
    if (o.m_bGame)
        s.m_bAtlas = true, s.m_nSize = o.m_nTextureAtlasSize;
    const int T = s.m_nSize;
    const bool bAtlas = s.m_bAtlas;
    // The size is later a divisor and the argument of a logarithm, so values below 1 stop here.
    if (T < 1)
    {
        EyePrintf(g_pSysApp,
                  "<error> The unwrapped texture size %d is not valid; the textures are not unwrapped.\n", T);
        return false;
    }
    // Tile sides are rounded up to a multiple of 16 further down, and the larger side of each
    // sized tile comes from the full T, so the rounded value is what must stay within the limit: a
    // T of 1000 gives tiles of 1008 pixels.
    if (!bAtlas && ((T + 15) / 16) * 16 > c_nMaxUdimTileSide)
    {
        EyePrintf(
            g_pSysApp,
            "<error> UDIM tiles of %d pixels are larger than the %d pixels a tile may have; the textures "
            "are not unwrapped.\n",
            T, c_nMaxUdimTileSide);
        return false;
    }

    // Pages are rendered into the run's own folder; without one nothing is unwrapped.
    if (!bLayoutOnly && !rContext.m_bBakeSingleNode && UnwrapImageFolder(rContext).empty())
        return false;

    std::vector<CExportContext*> vContexts;
    if (pOthers != nullptr && !pOthers->empty())
    {
        for (CExportContext* p : *pOthers)
            if (p != nullptr)
                vContexts.push_back(p);
    }
    else
        vContexts.push_back(&rContext);
    // The other contexts get the same settings, so that all of them agree with the one layout made
    // here.
    for (CExportContext* p : vContexts)
        if (p != &rContext)
            p->m_sUnwrapSettings = s;

    // Atlas pages.
    if (!o.m_bTextureUnwrapAllowSeparateAtlases || bBake)
    {
        rContext.m_mapAtlasNameByMaterial.clear();
        // One page for everything: the empty name with index 0. A bake takes this path even when
        // separate atlases are allowed.
        rContext.m_mapAtlasIndexByName[""] = 0;
    }
    else
    {
        for (CExportContext* p : vContexts)
            for (const auto& [nId, rMaterial] : p->m_mapMaterials)
            {
                rContext.m_mapAtlasNameByMaterial[nId] = rMaterial.m_strAtlasName;
                if (rContext.m_mapAtlasIndexByName.count(rMaterial.m_strAtlasName) == 0)
                {
                    // The index is taken before the insertion, which would raise the size by one.
                    // Pages are thus numbered from 0 in the order their names first appear:
                    // "bark", "leaf", "bark" gives bark 0 and leaf 1.
                    const int32_t nIndex = static_cast<int32_t>(rContext.m_mapAtlasIndexByName.size());
                    rContext.m_mapAtlasIndexByName[rMaterial.m_strAtlasName] = nIndex;
                }
            }
        if (rContext.m_mapAtlasIndexByName.empty())
            rContext.m_mapAtlasIndexByName[""] = 0;
    }

    // Grouping; blend geometry of groups that are not per node becomes a batch of its own.
    for (CExportContext* p : vContexts)
    {
        size_t uiBlends = 0;
        for (const SExportBatch& b : p->m_vBatches)
            uiBlends += b.m_pBlendSkin != nullptr ? 1 : 0;
        // The groups hold pointers to the batches, and splitting off blends appends to this vector
        // while they are being collected. Each batch adds at most one blend batch, so this room
        // keeps the elements from moving and the pointers valid.
        p->m_vBatches.reserve(p->m_vBatches.size() + uiBlends);
        // The size is read again on each pass, so the blend batches appended below are visited and
        // grouped as well. They have no blend skin of their own, which ends the splitting.
        for (size_t i = 0; i < p->m_vBatches.size(); ++i)
        {
            SUnwrapGroupKey sKey;
            ComputeUnwrappedUVs(rContext, sKey, p->m_vBatches[i], true, o.m_bGame, 0);
            if (p->m_vBatches[i].m_pBlendSkin == nullptr || rContext.m_mapUnwrapGroups[sKey].m_bUnwrapped)
                continue;
            SExportBatch sBlend = p->m_vBatches[i];
            sBlend.m_nMaterial = p->m_vBatches[i].m_nBlendMaterial;
            sBlend.m_pSkin = p->m_vBatches[i].m_pBlendSkin;
            sBlend.m_nPart = -1;
            // The copied ranges index the original skin. Negative values make TriangleRange take
            // the whole blend skin instead.
            sBlend.m_nFirstTriangleIndex = sBlend.m_nEndTriangleIndex = -1;
            sBlend.m_nFirstQuadIndex = sBlend.m_nEndQuadIndex = -1;
            sBlend.m_nBlendMaterial = 0;
            sBlend.m_pBlendSkin = nullptr;
            sBlend.m_pLodGeometry = nullptr;
            // The original batch gives up its blend, so that geometry is not carried twice.
            p->m_vBatches[i].m_nBlendMaterial = -1;
            p->m_vBatches[i].m_pBlendSkin = nullptr;
            const size_t uiBefore = p->m_vBatches.size();
            p->AddBatch(sBlend);
            // The copy belongs to the level of detail of its batch, not to the one being collected.
            if (p->m_vBatches.size() > uiBefore)
                p->m_vBatches.back().m_nLod = sBlend.m_nLod;
        }
    }

    TUnwrapGroups& rGroups = rContext.m_mapUnwrapGroups;
    // A refusal only skips the rendering at the end of the UDIM branch; the groups are still
    // measured, sized and given tile numbers.
    bool bRenderTiles = true;
    if (!bAtlas && rGroups.size() >= static_cast<size_t>(c_nUdimQuestionTiles))
        bRenderTiles = ConfirmManyUdimTiles();

    // Measure, turn, keep or drop.
    const bool bSeveral = rGroups.size() > 1;
    // The largest area, box side and texture side over the kept groups, by which the sizing loop
    // divides. The starting values above zero keep those divisions defined when every group is
    // empty.
    float A = 0.001f, E = 0.001f, W = 1.0f;
    for (auto it = rGroups.begin(); it != rGroups.end();)
    {
        const SUnwrapGroupKey& sKey = it->first;
        SUnwrapGroup& g = it->second;
        const bool bHasMaterial = sKey.m_nMaterial > 0;
        const CAssets::SMaterial* pMaterial = &DefaultMaterial(rContext);
        if (bHasMaterial)
        {
            auto itMaterial = rContext.m_mapMaterials.find(sKey.m_nMaterial);
            if (itMaterial == rContext.m_mapMaterials.end())
            {
                // A material known only to another context gets a default entry here under its id,
                // so the lookup in the sizing loop finds an entry for every kept group.
                itMaterial = rContext.m_mapMaterials.emplace(sKey.m_nMaterial, SExportMaterial()).first;
                itMaterial->second.m_nID = sKey.m_nMaterial;
            }
            pMaterial = &itMaterial->second;
        }
        g.m_bOpaque = sKey.m_nSubMaterial == 0 && !UsesOpacityMap(*pMaterial) ? 1 : 0;

        if (bSeveral)
        {
            for (SExportBatch* pBatch : g.m_vBatches)
            {
                SBounds2 b;
                ForEachTexCoord(g, *pBatch, [&b](float u, float v) { b.Grow(u, v); });
                if (!b.IsValid())
                    continue;
                // ForEachTexCoord leaves the batch's offset out, so it is added to the bounds
                // before the whole-unit shift is chosen.
                const double dOffsetX = pBatch->m_vTexCoordOffset.x, dOffsetY = pBatch->m_vTexCoordOffset.y;
                CentreTexCoordOffset(*pBatch, b.m_dMinX + dOffsetX, b.m_dMaxX + dOffsetX,
                                     pBatch->m_vTexCoordOffset.x);
                CentreTexCoordOffset(*pBatch, b.m_dMinY + dOffsetY, b.m_dMaxY + dOffsetY,
                                     pBatch->m_vTexCoordOffset.y);
            }
            // Turning comes after centring because it measures the points with their final
            // offsets. Opaque groups keep the angle they have.
            if (!g.m_bOpaque)
            {
                std::vector<EyeVec2> vPoints;
                for (SExportBatch* pBatch : g.m_vBatches)
                {
                    const EyeVec2 vOffset = pBatch->m_vTexCoordOffset;
                    ForEachTexCoord(g, *pBatch,
                                    [&](float u, float v)
                                    { vPoints.emplace_back(u + vOffset.x, v + vOffset.y); });
                }
                g.m_fAngle = FindGroupAngle(vPoints);
            }
        }

        float fScalar = -FLT_MAX;
        float fArea = 0.0f;
        // Both boxes are filled in one pass: the turned one gives the group's rectangle, the plain
        // one tells whether the texture repeats.
        SBounds2 bTurned, bPlain;
        const double c = std::cos(g.m_fAngle), n = std::sin(g.m_fAngle);
        for (SExportBatch* pBatch : g.m_vBatches)
        {
            fScalar = std::max(fScalar, pBatch->m_fLightmapScalar);
            const EyeVec2 vOffset = pBatch->m_vTexCoordOffset;
            ForEachTexCoord(g, *pBatch,
                            [&](float u, float v)
                            {
                                const double x = u + vOffset.x, y = v + vOffset.y;
                                bPlain.Grow(x, y);
                                bTurned.Grow(c * x - n * y, n * x + c * y);
                            });
            // The group's area is that of its largest batch, not the sum over its batches.
            fArea = std::max(fArea, TriangleArea(*pBatch));
        }
        if (fScalar > -FLT_MAX)
            g.m_fLightmapScalar = fScalar;
        // Without any texture coordinate the boxes are still inverted; a point at the origin
        // stands in, so that the extents below come out as 0.
        if (!bTurned.IsValid())
            bTurned.Grow(0.0, 0.0), bPlain.Grow(0.0, 0.0);
        g.m_vMin = EyeVec2(static_cast<float>(bTurned.m_dMinX), static_cast<float>(bTurned.m_dMinY));
        g.m_vMax = EyeVec2(static_cast<float>(bTurned.m_dMaxX), static_cast<float>(bTurned.m_dMaxY));
        // The root evens out the differences in a game export: areas of 100 and 1 weigh 10 to 1
        // rather than 100 to 1.
        g.m_fArea = o.m_bGame ? std::sqrt(fArea) : fArea;
        if (g.m_vMax.x - g.m_vMin.x < 1e-6f && g.m_vMax.y - g.m_vMin.y < 1e-6f)
            g.m_vMax.x += 1e-6f, g.m_vMax.y += 1e-6f;

        const bool bInside = bPlain.m_dMinX >= -0.001f && bPlain.m_dMaxX <= 1.001f &&
                             bPlain.m_dMinY >= -0.001f && bPlain.m_dMaxY <= 1.001f;
        // A bake keeps every group. Otherwise m_nAtlas 2 drops the group and 1 keeps it; with
        // other values a group is dropped only if m_bAtlasNonWrapping is set and its coordinates
        // leave the unit square by more than 0.001. Coordinates 0 .. 3 are therefore kept with the
        // option off and dropped with it on.
        const bool bKeep = bBake || (pMaterial->m_nAtlas != 2 &&
                                     (pMaterial->m_nAtlas == 1 || !o.m_bAtlasNonWrapping || bInside));
        if (!bKeep)
        {
            // Leaving the pass here keeps a dropped group out of A, E and W, so it does not shrink
            // the others.
            it = rGroups.erase(it);
            continue;
        }
        // Read before the full-height case replaces the box, so E is based on the turned extents
        // in either case.
        const float fTurnedWidth = g.m_vMax.x - g.m_vMin.x, fTurnedHeight = g.m_vMax.y - g.m_vMin.y;
        if (o.m_bTextureUnwrapAllowVWrapping && !g.m_bUnwrapped && bPlain.m_dMaxY - bPlain.m_dMinY > 1.05 &&
            pMaterial->m_nAtlas == 0)
        {
            // A group that repeats along V is to span the page's whole height as a strip. The
            // angle returns to 0 and the plain box is taken so that V runs along that height. Its
            // area is reduced by the root of its height: a box 4 units tall counts half.
            g.m_fArea /= std::sqrt(std::max(1.0f, fTurnedHeight));
            g.m_bFullHeight = 1;
            g.m_fAngle = 0.0f;
            g.m_vMin = EyeVec2(static_cast<float>(bPlain.m_dMinX), static_cast<float>(bPlain.m_dMinY));
            g.m_vMax = EyeVec2(static_cast<float>(bPlain.m_dMaxX), static_cast<float>(bPlain.m_dMaxY));
        }
        A = std::max(A, g.m_fArea);
        E = std::max({E, fTurnedWidth, fTurnedHeight});
        if (bHasMaterial)
            W = std::max({W, std::fabs(pMaterial->m_avTextureSizes[0].x),
                          std::fabs(pMaterial->m_avTextureSizes[0].y)});
        ++it;
    }
    if (rManager.CheckCancel())
        return false;

    // Sizes.
    const float f = rContext.m_bBakeSingleNode ? 0.5f : o.m_bGame ? 0.1f : s.m_fFavor;
    for (auto& [sKey, g] : rGroups)
    {
        // One repeat of the texture fills the strip, whatever V range was measured.
        if (g.m_bFullHeight)
            g.m_vMin.y = 0.0f, g.m_vMax.y = 1.0f;
        const EyeVec2 r((g.m_vMax.x - g.m_vMin.x) / (E * E), (g.m_vMax.y - g.m_vMin.y) / (E * E));
        const CAssets::SMaterial* pMaterial = nullptr;
        if (sKey.m_nMaterial > 0)
            pMaterial = &rContext.m_mapMaterials[sKey.m_nMaterial];
        // Texture sides relative to the largest one: 1024 x 512 beside a largest side of 2048
        // gives 0.5 x 0.25. A group without a material counts as a hundredth.
        const EyeVec2 vMaterial = pMaterial != nullptr
                                      ? EyeVec2(std::fabs(pMaterial->m_avTextureSizes[0].x) / W,
                                                std::fabs(pMaterial->m_avTextureSizes[0].y) / W)
                                      : EyeVec2(0.01f, 0.01f);
        const float c = std::cos(g.m_fAngle), n = std::sin(g.m_fAngle);
        // r turned back into the texture's frame, scaled by the texture's size, and turned again.
        const float x0 = c * r.x + n * r.y, y0 = -n * r.x + c * r.y;
        const float x1 = x0 * vMaterial.x, y1 = y0 * vMaterial.y;
        const EyeVec2 vTexture(c * x1 - n * y1, n * x1 + c * y1);
        const EyeVec2 vArea(r.x * g.m_fArea / A, r.y * g.m_fArea / A);
        const float fUnwrapScale =
            pMaterial != nullptr ? pMaterial->m_fUnwrapScale : DefaultMaterial(rContext).m_fUnwrapScale;
        const float fFactor = g.m_fScale * fUnwrapScale;
        // A turn can leave a side negative; the rectangle's size is its magnitude.
        EyeVec2 vSize(std::fabs((vArea.x + f * (vTexture.x - vArea.x)) * fFactor),
                      std::fabs((vArea.y + f * (vTexture.y - vArea.y)) * fFactor));
        if (!std::isfinite(vSize.x) || !std::isfinite(vSize.y))
            vSize = EyeVec2(0.0f, 0.0f);
        if (!bAtlas)
        {
            const float fLarger = std::max(vSize.x, vSize.y);
            const auto Side = [T, fLarger](float fSide)
            {
                // The larger side gets T pixels and the other keeps the proportion, with at least
                // 16 pixels and rounding up to a multiple of 16. For T = 1024, sizes 0.5 and 0.2
                // give 1024 and 409, which becomes 416.
                int nSide = fLarger > 0.0f ? static_cast<int>(fSide / fLarger * static_cast<float>(T)) : 0;
                nSide = std::max(nSide, 16);
                return static_cast<float>(((nSide + 15) / 16) * 16);
            };
            g.m_vLayoutSize = EyeVec2(Side(vSize.x), Side(vSize.y));
        }
        else
            g.m_vLayoutSize = EyeVec2(vSize.x * static_cast<float>(T), vSize.y * static_cast<float>(T));
    }
    if (rManager.CheckCancel())
        return false;

    const std::string strBase = PathWithoutExtension(strPath);
    // The renderer's progress runs over the whole layout: one step per map pass and group in the UDIM
    // layout, per map pass and page in an atlas (the displacement pass counts, so the end is 1).
    const int nPassSteps = bDisplacement ? 13 : 12;
    rContext.m_nUnwrapStep = 0;
    rContext.m_nUnwrapStepTotal = nPassSteps;
    if (!bAtlas)
        rContext.m_nUnwrapStepTotal = nPassSteps * std::max<int>(1, static_cast<int>(rGroups.size()));
    else if (rGroups.size() > 1)
    {
        // Counts the distinct pages that still have groups, since pages without any are not
        // rendered.
        std::set<int32_t> setPages;
        for (const auto& [sKey, g] : rGroups)
            setPages.insert(sKey.m_nAtlas);
        rContext.m_nUnwrapStepTotal = nPassSteps * static_cast<int>(setPages.size());
    }
    if (!bAtlas)
    {
        for (const auto& [strPage, nPage] : rContext.m_mapAtlasIndexByName)
        {
            // Each page starts again at 1001 and numbers its groups in map order, so three groups
            // get 1001 to 1003. The stored count is that of the fullest page.
            int nTile = 1001;
            for (auto& [sKey, g] : rGroups)
                if (sKey.m_nAtlas == nPage)
                    g.m_nUdimTile = nTile++;
            rContext.m_nNumUdimTiles = std::max(rContext.m_nNumUdimTiles, nTile - 1001);
        }
        // Adjustments follow the automatic placement and precede the rendering in all three
        // layouts, so the images show the adjusted groups.
        if (pAdjustments != nullptr)
            ApplyUnwrapAdjustments(rGroups, *pAdjustments);
        if (bRenderTiles && !bLayoutOnly)
            for (const auto& [strPage, nPage] : rContext.m_mapAtlasIndexByName)
            {
                const bool bUsed =
                    std::any_of(rGroups.begin(), rGroups.end(),
                                [nPage = nPage](const auto& e) { return e.first.m_nAtlas == nPage; });
                if (bUsed)
                    RenderPage(rContext, false, EyeVec2(0.0f, 0.0f), strBase + strPage + ".tif", nPage,
                               bDisplacement);
            }
    }
    else if (rGroups.size() == 1)
    {
        SUnwrapGroup& g = rGroups.begin()->second;
        const float fLarger = std::max(g.m_vLayoutSize.x, g.m_vLayoutSize.y);
        // A lone group is not packed: its image takes the group's proportions with T as the larger
        // side, so 200 x 50 at T = 2048 gives 2048 x 512. A game export then raises each side to a
        // power of two, and a single-node bake replaces the result with its own image size.
        EyeVec2 vImage = fLarger > 0.0f ? EyeVec2(g.m_vLayoutSize.x * static_cast<float>(T) / fLarger,
                                                  g.m_vLayoutSize.y * static_cast<float>(T) / fLarger)
                                        : EyeVec2(static_cast<float>(T), static_cast<float>(T));
        vImage = EyeVec2(std::max(1.0f, vImage.x), std::max(1.0f, vImage.y));
        if (o.m_bGame)
            vImage = EyeVec2(static_cast<float>(NextPowerOfTwo(vImage.x)),
                             static_cast<float>(NextPowerOfTwo(vImage.y)));
        if (rContext.m_bBakeSingleNode)
            vImage = rContext.m_vBakeImageSize;
        g.m_vPosition = EyeVec2(0.0f, 0.0f);
        g.m_vSize = EyeVec2(1.0f, 1.0f);
        if (pAdjustments != nullptr)
            ApplyUnwrapAdjustments(rGroups, *pAdjustments);
        // The files carry the page name, as the material references to them do.
        std::string strPage;
        for (const auto& [strName, nPage] : rContext.m_mapAtlasIndexByName)
            if (nPage == rGroups.begin()->first.m_nAtlas)
                strPage = strName;
        if (!bLayoutOnly)
            RenderPage(rContext, true, vImage, strBase + strPage + PathExtension(strPath),
                       rGroups.begin()->first.m_nAtlas, bDisplacement);
    }
    else if (!rGroups.empty())
    {
        // A border of log2(T) pixels as a fraction of the page: 11 / 2048 for T = 2048.
        const float fMargin = std::log2(static_cast<float>(T)) / static_cast<float>(T);
        std::vector<std::pair<std::string, int>> vPages;
        for (const auto& [strPage, nPage] : rContext.m_mapAtlasIndexByName)
        {
            const bool bUsed =
                std::any_of(rGroups.begin(), rGroups.end(),
                            [nPage = nPage](const auto& e) { return e.first.m_nAtlas == nPage; });
            if (!bUsed)
                continue;
            // Pages are only noted here; rendering waits until all of them are packed and the
            // adjustments have been applied.
            vPages.emplace_back(strPage, nPage);
            EyeVec2 vPageSize;
            PackUnwrapAtlas(rContext, vPageSize, nPage);
            for (auto& [sKey, g] : rGroups)
            {
                if (sKey.m_nAtlas != nPage)
                    continue;
                // Packing leaves a group it cannot place with no size, which must not become a
                // divisor.
                if (g.m_vSize.x > 0.0f)
                {
                    // The border is converted into texture units and the range widened, while the
                    // rectangle on the page stays the same. At T = 1024, a group 0.25 wide with
                    // range 0 .. 1 gets 10 / 1024 / 0.25, about 0.039, on each side.
                    const float d = fMargin / g.m_vSize.x * (g.m_vMax.x - g.m_vMin.x);
                    g.m_vMin.x -= d, g.m_vMax.x += d;
                }
                // A full-height strip gets no border in V: its range must stay exactly one repeat.
                if (!g.m_bFullHeight && g.m_vSize.y > 0.0f)
                {
                    const float d = fMargin / g.m_vSize.y * (g.m_vMax.y - g.m_vMin.y);
                    g.m_vMin.y -= d, g.m_vMax.y += d;
                }
            }
        }
        if (pAdjustments != nullptr)
            ApplyUnwrapAdjustments(rGroups, *pAdjustments);
        if (!bLayoutOnly)
            for (const auto& [strPage, nPage] : vPages)
                RenderPage(rContext, true, EyeVec2(static_cast<float>(T), static_cast<float>(T)),
                           strBase + strPage + ".tif", nPage, bDisplacement);
    }

    rContext.m_strUnwrapName = UnwrapImageFolder(rContext) + "/" + FileStem(strPath);
    // A layout-only run ends with the groups placed and the materials untouched.
    if (bLayoutOnly)
        return true;
    // Checked after rendering and before the materials are switched, so a cancelled run does not
    // point them at incomplete images.
    if (rManager.CheckCancel())
        return false;
    ApplyUnwrappedMaterials(rContext, strPath, vContexts);
    return true;
}
