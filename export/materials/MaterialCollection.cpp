// The export's own copies of the materials its batches use, with colour variants and export names.

#include "export/context/ExportContext.h"

#include "export/materials/MaterialVariants.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"

#include <QString>
#include <cmath>

namespace
{
// Variant k (1 to 3) of the base entry: its own id (MaterialVariantId), name + "_v(k + 1)", only
// colour k kept. An entry already under that id (a library material of an id that large) is kept.
void AddVariants(std::map<int32_t, SExportMaterial>& rMaterials, int32_t nId)
{
    for (int k = 1; k <= 3; ++k)
    {
        const int32_t nVariant = MaterialVariantId(nId, k);
        if (rMaterials.count(nVariant) != 0)
            continue;
        SExportMaterial sVariant = rMaterials.at(nId);
        sVariant.m_strName += "_v" + std::to_string(k + 1);
        sVariant.m_nID = nVariant;
        for (int c = 0; c < 3; ++c)
            if (c != k - 1)
                sVariant.m_avVariationColors[c] = EyeVec3(-1.0f, -1.0f, -1.0f);
        rMaterials.emplace(nVariant, sVariant);
    }
    for (EyeVec3& vColor : rMaterials.at(nId).m_avVariationColors)
        vColor = EyeVec3(-1.0f, -1.0f, -1.0f);
}

// False for a batch run that renders nothing: no OpenGL context is current (a batch run makes one only
// for a step that renders), and neither a bake nor an unwrapped layout, which read the display
// textures or their sizes, is asked for.
bool UsesDisplayTextures(const CExportContext& rContext)
{
    return g_pSysApp == nullptr || !g_pSysApp->IsBatchMode() || QOpenGLContext::currentContext() != nullptr ||
           rContext.m_bBakeSingleNode || rContext.m_sOptions.m_bTextureUnwrapUVs;
}
} // namespace

void CExportContext::CollectMaterials(const std::map<int32_t, CAssets::SMaterial>* pSource)
{
    CAssets* pAssets = m_pModel != nullptr ? m_pModel->GetAssets() : nullptr;
    static const CAssets::SMaterial s_sFallback;
    for (SExportBatch& b : m_vBatches)
    {
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            if (nPass == 1 && b.m_pBlendSkin == nullptr)
                break;
            int32_t& rnMaterial = nPass == 0 ? b.m_nMaterial : b.m_nBlendMaterial;
            CSkin* pSkin = nPass == 0 ? b.m_pSkin : b.m_pBlendSkin;
            const int32_t nIndexPosition = nPass == 0 ? b.m_nFirstTriangleIndex : 0;
            const int32_t nId = rnMaterial;
            if (m_mapMaterials.count(nId) == 0)
            {
                const CAssets::SMaterial* pMaterial = nullptr;
                if (pSource != nullptr)
                {
                    const auto it = pSource->find(nId);
                    if (it == pSource->end())
                    {
                        // A merged table must hold every id; a missing one ends the collection.
                        EyePrintf(g_pSysApp,
                                  "<error> Export material %d is missing from the merged materials.\n", nId);
                        IndexMaterialsByName();
                        return;
                    }
                    pMaterial = &it->second;
                }
                else if (pAssets != nullptr)
                {
                    CAssets::SMaterial* pLibrary = pAssets->GetMaterial(nId);
                    if (pLibrary != nullptr && m_bBakeSingleNode && pLibrary->m_eResolution != 1)
                    {
                        // A bake renders the textures at full resolution; the library's choice comes back
                        // with RestoreMaterialResolutions.
                        m_mapSavedResolutions[nId] = pLibrary->m_eResolution;
                        pLibrary->m_eResolution = 1;
                        for (CAssets::SMaterialMap& rMap : pLibrary->m_aMaps)
                            rMap.m_uiFlags |= CAssets::c_uiRebuild | CAssets::c_uiLoadNow;
                    }
                    CAssets::SMaterial& rSource =
                        pLibrary != nullptr ? *pLibrary
                                            : const_cast<CAssets::SMaterial&>(pAssets->GetDefaultMaterial());
                    // The copy takes the source's GL textures: they are brought up to date first (a
                    // forced full resolution, a changed map). A batch run that renders nothing has
                    // made no OpenGL context: it has no use for display textures, and its writers read
                    // the maps from their files.
                    if (UsesDisplayTextures(*this))
                        pAssets->UpdateMaterialTextures(rSource);
                    pMaterial = &rSource;
                }
                else
                    pMaterial = &s_sFallback;
                AddCollectedMaterial(nId, *pMaterial);
            }
            // The variant of the batch: its first vertex's binormal w picks the base or a variant.
            if (m_sOptions.m_bTextureVariations)
            {
                const SExportMaterial& rEntry = m_mapMaterials[nId];
                if (rEntry.m_fVariationAmount > 0.0f && pSkin != nullptr && pSkin->m_pIndices != nullptr &&
                    nIndexPosition >= 0 && static_cast<uint32_t>(nIndexPosition) < pSkin->m_uiNumIndices)
                {
                    const uint32_t uiVertex = pSkin->m_pIndices[nIndexPosition];
                    if (uiVertex < pSkin->m_uiNumVertices)
                    {
                        // Values of 1 or more would name variants that do not exist: keep within 0..3.
                        const int k = std::clamp(
                            static_cast<int>(pSkin->m_pVertices[uiVertex].m_fBinormalW * 4.0f), 0, 3);
                        rnMaterial = MaterialVariantId(nId, k);
                    }
                }
            }
        }
    }
    IndexMaterialsByName();
}

void CExportContext::AddCollectedMaterial(int32_t nId, const CAssets::SMaterial& rSource)
{
    if (!m_mapMaterials.emplace(nId, SExportMaterial(rSource)).second)
        return;
    SExportMaterial& rEntry = m_mapMaterials.at(nId);
    if (m_sOptions.m_bTextureVariations && rEntry.m_fVariationAmount > 0.0f)
        AddVariants(m_mapMaterials, nId);
    else if (!m_sOptions.m_bTextureVariations)
        rEntry.m_fVariationAmount = 0.0f;
}

std::string TakeUniqueExportName(const std::string& strStem, const std::string& strEnding,
                                 std::set<std::string>& rsetTaken)
{
    std::string strChosen = strStem + strEnding;
    for (int n = 2; !rsetTaken.insert(strChosen).second; ++n)
        strChosen = strStem + "_" + std::to_string(n) + strEnding;
    return strChosen;
}

void CExportContext::IndexMaterialsByName()
{
    m_mapMaterialsByName.clear();
    // The names taken so far in this file.
    std::set<std::string> setNames;
    for (auto& [nId, rMaterial] : m_mapMaterials)
    {
        if (!rMaterial.m_bExportNamed)
        {
            // Letters and digits stay; every other run of characters becomes one "_".
            const QString strName = QString::fromUtf8(rMaterial.m_strName.c_str());
            QString strExport;
            for (const QChar c : strName)
            {
                if (c.isLetterOrNumber())
                    strExport += c;
                else if (strExport.isEmpty() || strExport.back() != QChar('_'))
                    strExport += QChar('_');
            }
            strExport += "_Mat";
            rMaterial.m_strName = strExport.toUtf8().toStdString();
            rMaterial.m_bExportNamed = true;
        }
        if (setNames.count(rMaterial.m_strName) != 0)
        {
            // The count goes before the ending, and a billboard material keeps its whole ending
            // ("Tree_2_Billboard_Mat"): the game material file recognises billboards by it.
            const std::string& strName = rMaterial.m_strName;
            const auto EndsWith = [&strName](const std::string& strEnding)
            {
                return strName.size() > strEnding.size() &&
                       strName.compare(strName.size() - strEnding.size(), strEnding.size(), strEnding) == 0;
            };
            const std::string strEnding = EndsWith("_Billboard_Mat") ? "_Billboard_Mat"
                                          : EndsWith("_Mat")         ? "_Mat"
                                                                     : "";
            rMaterial.m_strName = TakeUniqueExportName(strName.substr(0, strName.size() - strEnding.size()),
                                                       strEnding, setNames);
        }
        else
            setNames.insert(rMaterial.m_strName);
        m_mapMaterialsByName[rMaterial.m_strName] = &rMaterial;
        if (!m_sOptions.m_bTextureUnwrapAllowSeparateAtlases)
            rMaterial.m_strAtlasName.clear();
        for (int i = 0; i < CAssets::eMapCount; ++i)
            rMaterial.m_astrSourceFiles[static_cast<size_t>(i)] = rMaterial.m_aMaps[i].m_strTexFilename;
    }
}

void CExportContext::RestoreMaterialResolutions()
{
    CAssets* pAssets = m_pModel != nullptr ? m_pModel->GetAssets() : nullptr;
    if (pAssets == nullptr)
        return;
    for (const auto& [nId, nResolution] : m_mapSavedResolutions)
    {
        CAssets::SMaterial* pMaterial = nId > 0 ? pAssets->GetMaterial(nId) : nullptr;
        if (pMaterial == nullptr)
            continue;
        pMaterial->m_eResolution = nResolution;
        pMaterial->m_aMaps[0].m_uiFlags |= CAssets::c_uiRebuild;
    }
}
