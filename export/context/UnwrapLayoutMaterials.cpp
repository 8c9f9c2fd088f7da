// The materials of an unwrapped export: mesh exports point every map at its unwrapped texture; game
// exports with an atlas replace the materials drawn into an atlas page by one material per page.

#include "export/context/UnwrapLayout.h"

#include "assets/Assets.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapRender.h"
#include "eye/EyeSysApp.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

namespace
{
constexpr int c_nTwoSidedAtlasId = 23456;
constexpr int c_nOpaqueAtlasId = 12345;

std::string AtlasPageName(const CExportContext& rContext, int32_t nMaterial)
{
    const auto it = rContext.m_mapAtlasNameByMaterial.find(nMaterial);
    return it != rContext.m_mapAtlasNameByMaterial.end() ? it->second : std::string();
}

std::string MapSuffix(int nMap)
{
    return nMap > 0 ? "_" + GetMaterialMapName(nMap) : std::string();
}

std::string FileStem(const std::string& strPath)
{
    return QFileInfo(QString::fromStdString(strPath)).completeBaseName().toStdString();
}

// A page material: every map enabled, each taking the page's texture of that map where it was written.
SExportMaterial PageMaterial(const std::string& strPageBase, int32_t nId, bool bTwoSided,
                             const std::string& strName)
{
    SExportMaterial sMaterial;
    sMaterial.m_nID = nId;
    sMaterial.m_bTwoSided = bTwoSided;
    sMaterial.m_strName = strName;
    sMaterial.m_bExportNamed = true;
    for (int n = 0; n < CAssets::eMapCount; ++n)
    {
        CAssets::SMaterialMap& rMap = sMaterial.m_aMaps[n];
        rMap.m_uiFlags |= CAssets::c_uiTexEnabled;
        const std::string strFile = strPageBase + MapSuffix(n) + ".tif";
        if (QFileInfo::exists(QString::fromStdString(strFile)))
        {
            rMap.m_strTexFilename = strFile;
            sMaterial.m_astrSourceFiles[n] = strFile;
            rMap.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
        }
        else
            FindDroppedUnwrapColor(strFile, rMap.m_vColor);
    }
    return sMaterial;
}
} // namespace

std::string UnwrapImageFolder(CExportContext& rContext)
{
    for (const std::string& strFile : rContext.m_vTemporaryFiles)
        if (QFileInfo(QString::fromStdString(strFile)).fileName().startsWith("grovix-unwrap-") &&
            QFileInfo(QString::fromStdString(strFile)).isDir())
            return strFile;
    QTemporaryDir cFolder(QDir::tempPath() + "/grovix-unwrap-XXXXXX");
    // Never the shared temporary folder itself: two exports at once would write the same pages.
    if (!cFolder.isValid())
    {
        EyePrintf(g_pSysApp,
                  "<error> No temporary folder for the unwrapped textures could be made in [%s] (%s); the "
                  "textures are not unwrapped.\n",
                  QDir::tempPath().toUtf8().constData(), cFolder.errorString().toUtf8().constData());
        return std::string();
    }
    cFolder.setAutoRemove(false);
    const std::string strFolder = QDir::cleanPath(cFolder.path()).toStdString();
    rContext.m_vTemporaryFiles.insert(rContext.m_vTemporaryFiles.begin(), strFolder);
    return strFolder;
}

std::string GetUnwrappedTextureFileName(const CExportContext& rContext, const CAssets::SMaterial& rMaterial,
                                        int nMap, int nTile)
{
    if (rContext.m_strUnwrapName.empty())
        return std::string();
    // The page the material's groups were laid out on names the files (the empty page when separate
    // atlases are off), so that references and written files agree.
    std::string strName =
        rContext.m_strUnwrapName + AtlasPageName(rContext, rMaterial.m_nID) + MapSuffix(nMap);
    if (!rContext.m_sUnwrapSettings.m_bAtlas)
        strName += "." + (nTile == -1 ? std::string("<UDIM>") : std::to_string(nTile));
    return strName + ".tif";
}

void ApplyUnwrappedMaterials(CExportContext& rContext, const std::string& strPath,
                             const std::vector<CExportContext*>& vContexts)
{
    const SExportOptions& o = rContext.m_sOptions;
    if (!o.m_bAtlas)
    {
        // An atlas page whose map came out uniform is not written: no material names that file; the map
        // takes the page's plain colour, or is switched off when the page was never rendered (tiles are
        // written per group and always named).
        const bool bAtlasPages = rContext.m_sUnwrapSettings.m_bAtlas;
        for (auto& [nId, rMaterial] : rContext.m_mapMaterials)
            for (int n = 0; n < CAssets::eMapCount; ++n)
            {
                CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[n];
                std::string strFile = GetUnwrappedTextureFileName(rContext, rMaterial, n, -1);
                rMap.m_uiFlags |= CAssets::c_uiTexEnabled;
                rMap.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
                // A page left out as one plain colour is not named: the map takes that colour.
                if (FindDroppedUnwrapColor(strFile, rMap.m_vColor))
                    strFile.clear();
                else if (bAtlasPages && !QFileInfo::exists(QString::fromStdString(strFile)))
                {
                    rMap.m_uiFlags &= ~CAssets::c_uiTexEnabled;
                    strFile.clear();
                }
                rMap.m_strTexFilename = strFile;
                rMaterial.m_astrSourceFiles[n] = strFile;
            }
        rContext.IndexMaterialsByName();
        return;
    }

    const std::string strStem = FileStem(strPath);
    const std::string strFolder = UnwrapImageFolder(rContext) + "/";
    const bool bSplit = o.m_bTextureUnwrapSplitMergedMaterials;
    std::vector<CExportContext*> vAll = vContexts;
    if (std::find(vAll.begin(), vAll.end(), &rContext) == vAll.end())
        vAll.push_back(&rContext);
    for (CExportContext* p : vAll)
    {
        bool bFirstKind = false, bSecondKind = false;
        for (auto it = p->m_mapMaterials.begin(); it != p->m_mapMaterials.end();)
        {
            if (rContext.m_mapUnwrapMaterials.count(it->first) == 0)
            {
                ++it;
                continue;
            }
            const bool bTwoSidedKind = !bSplit || it->second.m_bTwoSided;
            const auto itPage = rContext.m_mapAtlasIndexByName.find(it->second.m_strAtlasName);
            const int nPage = itPage != rContext.m_mapAtlasIndexByName.end() ? itPage->second : 0;
            const int32_t nTarget = 10 * nPage + (bTwoSidedKind ? c_nTwoSidedAtlasId : c_nOpaqueAtlasId);
            p->m_mapMaterialRemap[it->first] = nTarget;
            rContext.m_mapMaterialRemap[it->first] = nTarget;
            (bTwoSidedKind ? bFirstKind : bSecondKind) = true;
            it = p->m_mapMaterials.erase(it);
        }
        for (const auto& [strPage, nPage] : rContext.m_mapAtlasIndexByName)
        {
            const std::string strPageBase = strFolder + strStem + strPage;
            if (!bSplit || bFirstKind)
            {
                const std::string strName =
                    strStem + strPage + (bSplit && bSecondKind ? "_TwoSided" : "") + "_Mat";
                const int32_t nId = 10 * nPage + c_nTwoSidedAtlasId;
                p->m_mapMaterials.insert_or_assign(nId, PageMaterial(strPageBase, nId, true, strName));
            }
            if (bSplit && bSecondKind)
            {
                const std::string strName = strStem + strPage + (bFirstKind ? "_Opaque" : "") + "_Mat";
                const int32_t nId = 10 * nPage + c_nOpaqueAtlasId;
                p->m_mapMaterials.insert_or_assign(nId, PageMaterial(strPageBase, nId, false, strName));
            }
        }
        // Every context's name index, not only the first: a removed material must not stay named.
        p->IndexMaterialsByName();
    }
}
