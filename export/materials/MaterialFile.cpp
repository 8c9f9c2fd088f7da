#include "export/materials/MaterialFile.h"

#include "export/ExportFiles.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "export/context/FloatMemo.h"
#include "export/context/ImageBands.h"
#include "export/context/UnwrapLayout.h"
#include "export/materials/MaterialVariants.h"
#include "export/materials/TextureImage.h"
#include "export/materials/TexturePrefetch.h"
#include "export/materials/TextureSteps.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeMessageCapture.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLStreamWriter.h"
#include "model/graph/AffinityLoop.h"
#include "model/tree/TreeModel.h"
#include "scene/EyeLight.h"

#include <FreeImage.h>

#include <QDir>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <set>

namespace
{
float LinearToSrgb(float c)
{
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(std::max(c, 0.0f), 1.0f / 2.4f) - 0.055f;
}

// A texel's channel as a byte: truncated, and clamped by comparisons without branching.
inline BYTE TextureByte(float f)
{
    int i = static_cast<int>(f * 255.0f);
    i = i < 0 ? 0 : i;
    return static_cast<BYTE>(i > 255 ? 255 : i);
}

std::string FileNameOf(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    return uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
}

std::string MaterialBaseName(const CAssets::SMaterial& rMaterial)
{
    return rMaterial.m_strName.size() < 4 ? rMaterial.m_strName
                                          : rMaterial.m_strName.substr(0, rMaterial.m_strName.size() - 4);
}

// The file a colour variant names for a map other than the colour ones: its base material's.
std::string BaseMaterialTextureStem(const CAssets::SMaterial& rMaterial, int nMap)
{
    const std::string strBase = MaterialBaseName(rMaterial);
    const size_t uiCut = strBase.rfind('_');
    return (uiCut == std::string::npos ? strBase : strBase.substr(0, uiCut)) + "_" + GetMaterialMapName(nMap);
}

// The name (without extension) of the texture a map of an export copy writes; empty for a map of a
// colour variant that names its base material's file and writes none.
std::string TextureStemOf(const SExportOptions& o, const CAssets::SMaterial& rMaterial, int nMap)
{
    bool bVariant = false;
    for (const EyeVec3& vColor : rMaterial.m_avVariationColors)
        bVariant = bVariant || vColor.x >= 0.0f;
    // A colour variant differs from its base material only in the colour maps: the others are the
    // base's files.
    if (!o.m_bTextureUnwrapUVs && o.m_bTextureVariations && rMaterial.m_fVariationAmount != 0.0f &&
        nMap != 0 && nMap != 6 && bVariant)
        return std::string();
    if (o.m_bTextureUnwrapUVs)
    {
        std::string strStem = FileNameOf(rMaterial.m_aMaps[nMap].m_strTexFilename);
        const size_t uiDot = strStem.rfind('.');
        if (uiDot != std::string::npos)
            strStem.resize(uiDot);
        return strStem;
    }
    const std::string strBase = MaterialBaseName(rMaterial);
    return nMap == 0 ? strBase : strBase + "_" + GetMaterialMapName(nMap);
}

// ExportMaterialMap into the file stem strStem (empty: the map of a colour variant, whose file is its
// base material's).
bool ExportMaterialMapAs(CExportContext& rContext, CAssets::SMaterial& rMaterial, int nMap,
                         const std::string& strFolder, const std::string& strStem, SExportTextureMap& rRecord)
{
    const SExportOptions& o = rContext.m_sOptions;
    CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[nMap];
    if (strStem.empty())
    {
        rMap.m_strTexFilename = BaseMaterialTextureStem(rMaterial, nMap);
        return true;
    }
    std::vector<SMapImage> vImages;
    if (!o.m_bTextureSkipWriting && !rContext.LoadMaterialMaps(rMaterial, {nMap}, false, vImages))
        return false;
    // Tests of a machine without the memory for one texture name its file (without extension) here.
    if (const char* szFailing = std::getenv("GROVIX_TEST_TEXTURE_OUT_OF_MEMORY");
        szFailing != nullptr && strStem == szFailing)
        throw std::bad_alloc();
    rMap.m_strTexFilename = strStem;
    if (o.m_bTextureSkipWriting)
        return true;
    const bool bColorMap = nMap == 0 || nMap == 4 || nMap == 6 || nMap == 10;
    return rContext.WriteMapImage(strFolder + strStem + rContext.GetTextureExtension(),
                                  rMap.m_nTexSource != 0, vImages[0], bColorMap, rRecord, 0);
}

bool IsTextured(const CAssets::SMaterialMap& rMap)
{
    return (rMap.m_uiFlags & CAssets::c_uiTexEnabled) != 0 && !rMap.m_strTexFilename.empty();
}

// The light's "Rendering:Flip backside normals", read through the property.
bool FlipsBacksideNormals(CExportContext& rContext)
{
    if (rContext.m_pModel == nullptr || rContext.m_pModel->m_pLight == nullptr)
        return false;
    EyeProperty* pProperty = rContext.m_pModel->m_pLight->FindProperty("Rendering:Flip backside normals");
    return pProperty != nullptr && pProperty->GetInt() != 0;
}

void CopyLibraryMaterial(std::map<int32_t, SExportMaterial>& rMaterials, const CAssets::SMaterial& rSource)
{
    rMaterials.erase(rSource.m_nID);
    rMaterials.emplace(rSource.m_nID, SExportMaterial(rSource));
    if (rSource.m_fVariationAmount <= 0.0f)
        return;
    for (int k = 1; k <= 3; ++k)
    {
        SExportMaterial sVariant(rSource);
        sVariant.m_strName += "_v" + std::to_string(k + 1);
        sVariant.m_nID = MaterialVariantId(rSource.m_nID, k);
        if (rMaterials.count(sVariant.m_nID) != 0)
            continue;
        for (int c = 0; c < 3; ++c)
            if (c != k - 1)
                sVariant.m_avVariationColors[c] = EyeVec3(-1.0f, -1.0f, -1.0f);
        rMaterials.emplace(sVariant.m_nID, sVariant);
    }
    for (EyeVec3& vColor : rMaterials.at(rSource.m_nID).m_avVariationColors)
        vColor = EyeVec3(-1.0f, -1.0f, -1.0f);
}
} // namespace

void PlanTextureSteps(CExportContext& rContext, STexturePlan& rPlan)
{
    const SExportOptions& o = rContext.m_sOptions;
    rPlan.m_vMaterials.clear();
    rPlan.m_vExports.clear();
    rPlan.m_mapUnwrapStems.clear();
    rPlan.m_vMaterials.reserve(rContext.m_mapMaterialsByName.size());
    std::set<std::string> setHandled;
    std::set<std::string> setUnwrapStems;
    for (auto& [strName, pMaterial] : rContext.m_mapMaterialsByName)
    {
        SExportMaterial& m = *pMaterial;
        SMaterialSteps& rSteps = rPlan.m_vMaterials.emplace_back();
        rSteps.m_pMaterial = &m;
        rSteps.m_vMaps.reserve(CAssets::eMapCount);
        const float fSubsurface = m.m_aMaps[7].m_vColor.x;
        // Unwrapped textures: every map is named, each file exported once per call.
        rSteps.m_bAtlas =
            o.m_bTextureUnwrapUVs && (!o.m_bGame || rContext.m_mapUnwrapMaterials.count(m.m_nID) != 0);
        for (int i = 0; i < CAssets::eMapCount; ++i)
        {
            const CAssets::SMaterialMap& rMap = m.m_aMaps[i];
            SMapStep sStep;
            sStep.m_nMap = i;
            sStep.m_bTextured = IsTextured(rMap);
            if (rSteps.m_bAtlas)
            {
                sStep.m_bExport = sStep.m_bTextured && setHandled.insert(rMap.m_strTexFilename).second;
                // Library files of one name in two folders write two textures, the later one counted on
                // ("Bark", "Bark_2"), as material names are; tiles are named by their page and tile.
                if (sStep.m_bExport && rMap.m_strTexFilename.find("<UDIM>") == std::string::npos)
                {
                    const std::string strStem = TextureStemOf(o, m, i);
                    const std::string strUnique = TakeUniqueExportName(strStem, "", setUnwrapStems);
                    rPlan.m_mapUnwrapStems[rMap.m_strTexFilename] = strUnique;
                    if (strUnique != strStem)
                        sStep.m_strStem = strUnique;
                }
            }
            else
            {
                if ((i == 6 || i == 7) && fSubsurface < 0.00001f)
                    continue;
                if ((i == 1 || i == 2) && !sStep.m_bTextured)
                    continue;
                if (i == 5 && !sStep.m_bTextured && rMap.m_vColor.x < 0.00001f)
                    continue;
                if (i == 8 && !sStep.m_bTextured && rMap.m_vColor.x > 0.999f)
                    continue;
                sStep.m_bExport = sStep.m_bTextured;
            }
            rSteps.m_vMaps.push_back(std::move(sStep));
        }
        for (SMapStep& rStep : rSteps.m_vMaps)
            if (rStep.m_bExport)
                rPlan.m_vExports.emplace_back(&rSteps, &rStep);
    }
    // Two maps that write one file (materials whose names differ only in their last four letters) keep
    // the order of one after the other: the later one's texture stays.
    std::set<std::string> setStems;
    rPlan.m_bDistinctFiles = true;
    for (const auto& [pSteps, pStep] : rPlan.m_vExports)
    {
        const std::string strStem = pStep->m_strStem.empty()
                                        ? TextureStemOf(o, *pSteps->m_pMaterial, pStep->m_nMap)
                                        : pStep->m_strStem;
        rPlan.m_bDistinctFiles =
            rPlan.m_bDistinctFiles && (strStem.empty() || setStems.insert(strStem).second);
    }
}

bool TextureStepsRunSideBySide(const CExportContext& rContext, const STexturePlan& rPlan)
{
    return rPlan.m_vExports.size() > 1 && rPlan.m_bDistinctFiles && rContext.GetTextureExtension() != ".gnf";
}

void RunTextureSteps(CExportContext& rContext, STexturePlan& rPlan, const std::string& strFolder)
{
    // An unwrapped map with tiles writes one texture per tile and keeps naming all of them.
    const auto ExportStep = [&rContext, &strFolder](SExportMaterial& m, SMapStep& rStep, bool bAtlas)
    {
        const int i = rStep.m_nMap;
        CAssets::SMaterialMap& rMap = m.m_aMaps[i];
        std::string& rSource = m.m_astrSourceFiles[static_cast<size_t>(i)];
        const auto ExportOne = [&]()
        {
            rStep.m_sRecord.m_strFile.clear();
            rStep.m_bExported =
                rStep.m_strStem.empty()
                    ? rContext.ExportMaterialMap(m, i, strFolder, rStep.m_sRecord)
                    : ExportMaterialMapAs(rContext, m, i, strFolder, rStep.m_strStem, rStep.m_sRecord);
            if (!rStep.m_sRecord.m_strFile.empty())
                rStep.m_vWritten.push_back(rStep.m_sRecord.m_strFile);
        };
        if (!bAtlas || rMap.m_strTexFilename.find("<UDIM>") == std::string::npos)
        {
            ExportOne();
            return;
        }
        const std::string strUdim = rMap.m_strTexFilename;
        const std::string strUdimSource = rSource;
        for (int t = 0; t < rContext.m_nNumUdimTiles && rStep.m_bExported; ++t)
        {
            rMap.m_strTexFilename = GetUnwrappedTextureFileName(rContext, m, i, 1001 + t);
            rSource = rMap.m_strTexFilename;
            ExportOne();
        }
        rMap.m_strTexFilename = strUdim;
        rSource = strUdimSource;
    };
    const std::vector<std::pair<SMaterialSteps*, SMapStep*>>& vExports = rPlan.m_vExports;
    const int nExports = static_cast<int>(vExports.size());
    // Steps after one that threw are not begun: one after the other they would not have been.
    std::atomic<int> nFirstFailure{nExports};
    const auto RunStep = [&](int k, int /*nWorker*/)
    {
        if (k > nFirstFailure.load(std::memory_order_relaxed))
            return;
        SMaterialSteps& rSteps = *vExports[static_cast<size_t>(k)].first;
        SMapStep& rStep = *vExports[static_cast<size_t>(k)].second;
        rStep.m_bBegun = true;
        std::vector<std::string>* pvOuterCapture = CaptureThreadMessages(&rStep.m_vMessages);
        try
        {
            ExportStep(*rSteps.m_pMaterial, rStep, rSteps.m_bAtlas);
        }
        catch (...)
        {
            rStep.m_pFailure = std::current_exception();
            int nFirst = nFirstFailure.load(std::memory_order_relaxed);
            while (k < nFirst && !nFirstFailure.compare_exchange_weak(nFirst, k, std::memory_order_relaxed))
            {
            }
        }
        CaptureThreadMessages(pvOuterCapture);
    };
    // Side by side, a writer that has finished its textures helps with the rows of the others. The
    // steps of the largest source files begin first (the first ones go to the thread that starts the
    // team, the others wait for their threads to start): the last texture to end is the largest one.
    if (TextureStepsRunSideBySide(rContext, rPlan))
    {
        std::vector<std::pair<uintmax_t, int>> vBySize;
        vBySize.reserve(vExports.size());
        for (int k = 0; k < nExports; ++k)
        {
            const auto& [pSteps, pStep] = vExports[static_cast<size_t>(k)];
            const SExportMaterial& m = *pSteps->m_pMaterial;
            const std::string& strSource = m.m_astrSourceFiles[static_cast<size_t>(pStep->m_nMap)].empty()
                                               ? m.m_aMaps[pStep->m_nMap].m_strTexFilename
                                               : m.m_astrSourceFiles[static_cast<size_t>(pStep->m_nMap)];
            std::error_code cError;
            const uintmax_t uiSize = std::filesystem::file_size(strSource, cError);
            vBySize.emplace_back(cError ? 0 : uiSize, k);
        }
        std::stable_sort(vBySize.begin(), vBySize.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        ParallelForWithAffinity(nExports, omp_get_max_threads(), 1,
                                [&](int i, int nWorker)
                                { RunStep(vBySize[static_cast<size_t>(i)].second, nWorker); });
    }
    else
        for (int k = 0; k < nExports; ++k)
            RunStep(k, 0);
}

std::string TextureOptionsKey(const CExportContext& rContext)
{
    const SExportOptions& o = rContext.m_sOptions;
    return rContext.GetTextureExtension() + "," + std::to_string(o.m_nTextureMaxSize) + "," +
           std::to_string(o.m_bGame) + std::to_string(o.m_bTextureUnwrapUVs) +
           std::to_string(o.m_bTextureFlipOpacity) + std::to_string(o.m_bTextureFlipNormalG) +
           std::to_string(o.m_bTextureVariations) + std::to_string(o.m_bTextureSkipWriting) +
           std::to_string(rContext.m_bTexturePackingActive);
}

std::string TextureStepKey(const SExportMaterial& rMaterial, int nMap)
{
    const CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[nMap];
    std::string strKey;
    const auto Add = [&strKey](const std::string& strText)
    {
        strKey += std::to_string(strText.size());
        strKey += ':';
        strKey += strText;
    };
    const auto AddFloats = [&strKey](std::initializer_list<float> afValues)
    {
        char szValue[24];
        for (const float f : afValues)
        {
            std::snprintf(szValue, sizeof(szValue), "%a,", static_cast<double>(f));
            strKey += szValue;
        }
    };
    Add(rMaterial.m_strName);
    strKey += std::to_string(rMaterial.m_nID) + "," + std::to_string(nMap) + ",";
    AddFloats({rMaterial.m_fVariationAmount});
    for (const EyeVec3& v : rMaterial.m_avVariationColors)
        AddFloats({v.x, v.y, v.z});
    Add(rMap.m_strTexFilename);
    Add(rMaterial.m_astrSourceFiles[static_cast<size_t>(nMap)]);
    strKey += std::to_string(rMap.m_nTexSource) + "," +
              std::to_string(rMap.m_uiFlags & CAssets::c_uiStoredFlags) + ",";
    AddFloats({rMap.m_vColor.x, rMap.m_vColor.y, rMap.m_vColor.z, rMap.m_fTexBrightness, rMap.m_fTexContrast,
               rMap.m_fTexSaturation, rMap.m_vTexTint.x, rMap.m_vTexTint.y, rMap.m_vTexTint.z, rMap.m_fTexMin,
               rMap.m_fTexMax});
    return strKey;
}

std::vector<std::string> PlannedTextureFiles(CExportContext& rContext, const std::string& strMeshPath)
{
    const SExportOptions& o = rContext.m_sOptions;
    std::vector<std::string> vFiles;
    // Unwrapped textures have names only once their layout has run.
    const bool bUnwrapped = o.m_bTextureUnwrapUVs && !rContext.m_strUnwrapName.empty();
    if (o.m_bTextureSkipWriting || (o.m_bTextureUnwrapUVs && !bUnwrapped))
        return vFiles;
    const size_t uiFolderEnd = strMeshPath.find_last_of("/\\");
    const std::string strFolder =
        uiFolderEnd == std::string::npos ? std::string() : strMeshPath.substr(0, uiFolderEnd + 1);
    STexturePlan sPlan;
    PlanTextureSteps(rContext, sPlan);
    std::set<std::string> setFiles;
    const auto Add = [&](const std::string& strStem)
    {
        if (!strStem.empty() && setFiles.insert(strStem).second)
            vFiles.push_back(strFolder + strStem + rContext.GetTextureExtension());
    };
    for (const auto& [pSteps, pStep] : sPlan.m_vExports)
    {
        const CAssets::SMaterial& rMaterial = *pSteps->m_pMaterial;
        const int nMap = pStep->m_nMap;
        if (!pSteps->m_bAtlas)
            Add(TextureStemOf(o, rMaterial, nMap));
        else if (rMaterial.m_aMaps[nMap].m_strTexFilename.find("<UDIM>") == std::string::npos)
            Add(pStep->m_strStem.empty() ? TextureStemOf(o, rMaterial, nMap) : pStep->m_strStem);
        else
            // One file per tile, named as the tile's map is when it is written.
            for (int t = 0; t < rContext.m_nNumUdimTiles; ++t)
            {
                std::string strStem =
                    FileNameOf(GetUnwrappedTextureFileName(rContext, rMaterial, nMap, 1001 + t));
                const size_t uiDot = strStem.rfind('.');
                if (uiDot != std::string::npos)
                    strStem.resize(uiDot);
                Add(strStem);
            }
    }
    return vFiles;
}

std::string StoredMapSource(const CExportContext& rContext, const std::string& strSource)
{
    if (strSource.empty())
        return strSource;
    const std::filesystem::path cSource = std::filesystem::path(strSource).lexically_normal();
    const auto Within = [&cSource](const std::filesystem::path& cFolder)
    {
        const std::filesystem::path cRelative = cSource.lexically_relative(cFolder);
        return !cFolder.empty() && !cRelative.empty() && *cRelative.begin() != "..";
    };
    // The run's own temporary files and folders, and any export's folders in the system's temporary
    // folder (a combined export of several trees renders its pages into its own context's folder).
    for (const std::string& strTemporary : rContext.m_vTemporaryFiles)
        if (!strTemporary.empty() && Within(std::filesystem::path(strTemporary).lexically_normal()))
            return std::string();
    const std::filesystem::path cTemporary =
        std::filesystem::path(QDir::tempPath().toStdString()).lexically_normal();
    if (Within(cTemporary))
    {
        const std::string strFirst = cSource.lexically_relative(cTemporary).begin()->string();
        if (strFirst.rfind("grovix-unwrap-", 0) == 0 || strFirst.rfind("grovix-billboard-", 0) == 0)
            return std::string();
    }
    return strSource;
}

void RemoveTextureFiles(const std::vector<std::string>& vFiles)
{
    for (const std::string& strFile : vFiles)
        std::remove(strFile.c_str());
}

bool WriteMaterialFile(CExportContext& rContext, const std::string& strPath, const std::string& strMeshPath,
                       bool /*bWrite*/, EyeXMLStreamWriter* pWriter, bool bAllLibraryMaterials,
                       std::vector<std::string>* pNewTextures)
{
    CAssets* pAssets = rContext.m_pModel != nullptr ? rContext.m_pModel->GetAssets() : nullptr;
    if (bAllLibraryMaterials && pAssets != nullptr)
    {
        // Material sets are no materials of their own: their members are listed.
        rContext.m_mapMaterials.clear();
        for (const CAssets::SMaterial& rMaterial : pAssets->GetMaterials())
            if (!rMaterial.m_bIsGroup)
                CopyLibraryMaterial(rContext.m_mapMaterials, rMaterial);
        if (!pAssets->GetDefaultMaterial().m_bIsGroup)
            CopyLibraryMaterial(rContext.m_mapMaterials, pAssets->GetDefaultMaterial());
        rContext.IndexMaterialsByName();
    }

    EyeXMLStreamWriter cOwnWriter;
    EyeXMLStreamWriter* pOut = pWriter;
    if (pOut == nullptr)
    {
        if (!cOwnWriter.WriteHeader(TemporaryPathFor(strPath), "Generated using Grovix tools", false))
            return false;
        pOut = &cOwnWriter;
    }
    const SExportOptions& o = rContext.m_sOptions;
    pOut->BeginElement("Materials");
    pOut->WriteIntAttribute("Count", static_cast<int>(rContext.m_mapMaterials.size()));
    if (pWriter == nullptr)
        pOut->WriteAttribute("Mesh", FileNameOf(strMeshPath));
    pOut->WriteIntAttribute("FlipOpacity", o.m_bTextureFlipOpacity ? 1 : 0);

    const bool bFlipBackside = FlipsBacksideNormals(rContext);
    const std::string strExtension = rContext.GetTextureExtension();
    // Textures are written beside the mesh, each file once per call.
    const size_t uiFolderEnd = strMeshPath.find_last_of("/\\");
    const std::string strFolder =
        uiFolderEnd == std::string::npos ? std::string() : strMeshPath.substr(0, uiFolderEnd + 1);
    // First every map's step is chosen in file order, then the textures are written side by side (each
    // map's texture is its own work: it reads and renames only its own map), then the file is written in
    // the same order with the messages each texture step printed. Textures an export began early on
    // copies of the same materials are taken over instead of written again.
    STexturePlan sPlan;
    PlanTextureSteps(rContext, sPlan);
    std::vector<SMaterialSteps>& vMaterials = sPlan.m_vMaterials;
    const std::vector<std::pair<SMaterialSteps*, SMapStep*>>& vExports = sPlan.m_vExports;
    // The files the folder holds before this call: a call that fails removes only textures it made,
    // never one an earlier export or the user left there (a texture it wrote over stays).
    const auto Normal = [](const std::string& strFile)
    {
        std::error_code cError;
        const std::filesystem::path cAbsolute = std::filesystem::absolute(strFile, cError);
        return (cError ? std::filesystem::path(strFile) : cAbsolute).lexically_normal();
    };
    std::set<std::filesystem::path> setBefore;
    std::filesystem::path cFolder = Normal(strFolder.empty() ? std::string(".") : strFolder);
    if (!cFolder.has_filename())
        cFolder = cFolder.parent_path();
    {
        std::error_code cError;
        for (std::filesystem::directory_iterator it(cFolder, cError), itEnd; !cError && it != itEnd;
             it.increment(cError))
            setBefore.insert(it->path().lexically_normal());
    }
    // The textures this call wrote that the folder did not hold before.
    const auto NewTextures = [&]()
    {
        std::vector<std::string> vNew;
        for (const auto& [pWriting, pWritingStep] : vExports)
            for (const std::string& strFile : pWritingStep->m_vWritten)
            {
                const std::filesystem::path cFile = Normal(strFile);
                if (cFile.parent_path() == cFolder && setBefore.count(cFile) == 0)
                    vNew.push_back(strFile);
            }
        return vNew;
    };
    const auto RemoveWrittenTextures = [&]() { RemoveTextureFiles(NewTextures()); };
    CExportManager::Instance()->SetProgress("Exporting materials", 0.0f);
    CTexturePrefetch* pPrefetch = rContext.m_pTexturePrefetch;
    rContext.m_pTexturePrefetch = nullptr;
    if (pPrefetch == nullptr || !pPrefetch->TakeOver(sPlan, rContext, strFolder))
        RunTextureSteps(rContext, sPlan, strFolder);
    // A step that threw (out of memory) ends the file as it would have one after the other, and takes
    // with it every texture this call wrote: the export failed, and the folder keeps no textures of
    // it that no material file names.
    for (const auto& [pSteps, pStep] : vExports)
        if (pStep->m_pFailure)
        {
            for (const auto& [pPrinted, pPrintedStep] : vExports)
            {
                for (const std::string& strMessage : pPrintedStep->m_vMessages)
                    PrintMessageText(g_pSysApp, strMessage);
                if (pPrintedStep == pStep)
                    break;
            }
            RemoveWrittenTextures();
            if (pWriter == nullptr)
            {
                cOwnWriter.EndAll();
                DiscardTemporaryFile(TemporaryPathFor(strPath));
            }
            std::rethrow_exception(pStep->m_pFailure);
        }

    const size_t uiCount = vMaterials.size();
    size_t n = 0;
    for (SMaterialSteps& rSteps : vMaterials)
    {
        CExportManager::Instance()->SetProgress("Exporting materials",
                                                static_cast<float>(n++) / static_cast<float>(uiCount));
        SExportMaterial& m = *rSteps.m_pMaterial;
        pOut->BeginElement("Material");
        pOut->WriteIntAttribute("ID", m.m_nID > 0 ? m.m_nID : 0);
        pOut->WriteAttribute("Name", m.m_strName);
        pOut->WriteIntAttribute("TwoSided", m.m_bTwoSided ? 1 : 0);
        pOut->WriteAttribute("UserData", m.m_strUserData);
        pOut->WriteIntAttribute("VertexOpacity", o.m_nVertexBlends != 0 ? 1 : 0);
        pOut->WriteIntAttribute("FlipNormalsOnBackside", bFlipBackside ? 1 : 0);
        for (SMapStep& rStep : rSteps.m_vMaps)
        {
            const int i = rStep.m_nMap;
            CAssets::SMaterialMap& rMap = m.m_aMaps[i];
            const std::string& rSource = m.m_astrSourceFiles[static_cast<size_t>(i)];
            const bool bTextured = rStep.m_bTextured;
            for (const std::string& strMessage : rStep.m_vMessages)
                PrintMessageText(g_pSysApp, strMessage);
            // A texture that was not written is still named: the file it was to be (or, when its image
            // could not be read, the library file's name in the export's format) is missing.
            if (!rStep.m_bExported)
                EyePrintf(g_pSysApp,
                          "<warning> The %s texture of material %s could not be written from [%s].\n",
                          GetMaterialMapName(i).c_str(), m.m_strName.c_str(), rSource.c_str());
            SExportTextureMap& sRecord = rStep.m_sRecord;
            if (!sRecord.m_strFile.empty())
            {
                sRecord.m_nMaterialId = static_cast<uint32_t>(m.m_nID);
                rContext.m_vTextureFiles.push_back(sRecord);
            }
            // Opacity and normal maps exist only as textures.
            if (!rSteps.m_bAtlas && (i == 1 || i == 2) && !bTextured)
                continue;
            pOut->BeginElement("Map");
            pOut->WriteAttribute("Name", GetMaterialMapName(i));
            if (bTextured)
            {
                rMap.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
                std::string strFile = FileNameOf(rMap.m_strTexFilename);
                const size_t uiDot = strFile.rfind('.');
                if (uiDot != std::string::npos)
                    strFile = strFile.substr(0, uiDot);
                // A library file another map of the call wrote names the texture it was written to.
                if (rSteps.m_bAtlas && !rStep.m_bExport)
                    if (const auto it = sPlan.m_mapUnwrapStems.find(rMap.m_strTexFilename);
                        it != sPlan.m_mapUnwrapStems.end())
                        strFile = it->second;
                rMap.m_strTexFilename = strFile + strExtension;
                pOut->WriteAttribute("File", rMap.m_strTexFilename);
                pOut->WriteAttribute("Source",
                                     StoredMapSource(rContext, m.m_astrSourceFiles[static_cast<size_t>(i)]));
            }
            else
            {
                rMap.m_uiFlags &= ~CAssets::c_uiTexEnabled;
                rMap.m_strTexFilename.clear();
                if (rMap.m_nTexSource != 0)
                    pOut->WriteFloatAttribute("Value", rMap.m_vColor.x);
                else
                {
                    pOut->WriteFloatAttribute("ColorR", rMap.m_vColor.x);
                    pOut->WriteFloatAttribute("ColorG", rMap.m_vColor.y);
                    pOut->WriteFloatAttribute("ColorB", rMap.m_vColor.z);
                }
            }
            pOut->EndElement();
        }
        pOut->EndElement();
    }
    pOut->EndElement();
    // The document this list is part of is written on by its caller, who removes these textures
    // when the document fails.
    if (pWriter != nullptr)
    {
        if (pNewTextures != nullptr)
            *pNewTextures = NewTextures();
        return true;
    }
    // The own file takes its name only when it was written completely; a file that could not be
    // written takes the textures it names with it.
    if (!cOwnWriter.EndAll())
    {
        DiscardTemporaryFile(TemporaryPathFor(strPath));
        RemoveWrittenTextures();
        return false;
    }
    if (!CommitTemporaryFile(TemporaryPathFor(strPath), strPath))
    {
        RemoveWrittenTextures();
        return false;
    }
    return true;
}

bool CExportContext::ExportMaterialMap(CAssets::SMaterial& rMaterial, int nMap, const std::string& strFolder,
                                       SExportTextureMap& rRecord)
{
    return ExportMaterialMapAs(*this, rMaterial, nMap, strFolder, TextureStemOf(m_sOptions, rMaterial, nMap),
                               rRecord);
}

bool CExportContext::WriteMapImage(const std::string& strPath, bool bSingleChannel, const SMapImage& rImage,
                                   bool bColorMap, SExportTextureMap& rRecord, int nMode)
{
    const int W = rImage.m_nWidth, H = rImage.m_nHeight, C = rImage.m_nChannels;
    if (W <= 0 || H <= 0 || C < 3 ||
        rImage.m_vTexels.size() < static_cast<size_t>(W) * static_cast<size_t>(H) * static_cast<size_t>(C))
        return false;
    // A console target is a DDS file first; its format decides the bitmap.
    const bool bConsole = strPath.size() > 4 && strPath.compare(strPath.size() - 4, 4, ".gnf") == 0;
    const std::string strFormatPath = bConsole ? strPath.substr(0, strPath.size() - 4) + ".dds" : strPath;
    const FREE_IMAGE_FORMAT eFormat = ImageFormatFromFileName(strFormatPath.c_str());
    const bool bDds = eFormat == FIF_DDS;
    if (eFormat == FIF_UNKNOWN || (!bDds && !FreeImage_FIFSupportsWriting(eFormat)))
        return false;
    bSingleChannel = bSingleChannel && !bDds;
    const bool bAlpha = C >= 4;
    const bool bExr = eFormat == FIF_EXR;
    FIBITMAP* pBitmap = nullptr;
    if (bExr)
        pBitmap = FreeImage_AllocateT(bSingleChannel ? FIT_FLOAT : (bAlpha ? FIT_RGBAF : FIT_RGBF), W, H);
    else
        pBitmap = FreeImage_Allocate(W, H, bSingleChannel ? 8 : (bAlpha || bDds ? 32 : 24));
    if (pBitmap == nullptr)
        return false;
    if (!bExr && bSingleChannel)
    {
        RGBQUAD* pPalette = FreeImage_GetPalette(pBitmap);
        for (int i = 0; i < 256; ++i)
            pPalette[i].rgbRed = pPalette[i].rgbGreen = pPalette[i].rgbBlue = static_cast<BYTE>(i);
    }
    const int nBytes = bSingleChannel ? 1 : (bAlpha || bDds ? 4 : 3);
    // The image's rows run from the bottom like the bitmap's, and the DDS writer puts the top row first
    // itself, so every format takes the rows in the same order.
    const int nBands = MapImageBands(W, H);
    ParallelForOnIdleWorkers(
        nBands, MapImageWork(W, H), c_uiTexelsPerWorker, c_uiTexelsForTeam,
        [&](int nBand)
        {
            // The colour conversions of texels that repeat their values are looked up.
            CFloatMemo<LinearToSrgb> ToSrgb;
            for (int y = BandFirstRow(nBand, nBands, H); y < BandFirstRow(nBand + 1, nBands, H); ++y)
            {
                const float* pIn =
                    &rImage
                         .m_vTexels[static_cast<size_t>(y) * static_cast<size_t>(W) * static_cast<size_t>(C)];
                BYTE* pRow = FreeImage_GetScanLine(pBitmap, y);
                if (bExr)
                {
                    float* pOut = reinterpret_cast<float*>(pRow);
                    if (bSingleChannel)
                        for (int x = 0; x < W; ++x, pIn += C)
                            pOut[x] = 0.2126f * pIn[0] + 0.7152f * pIn[1] + 0.0722f * pIn[2];
                    else
                    {
                        const size_t uiOut = bAlpha ? 4 : 3;
                        for (int x = 0; x < W; ++x, pIn += C)
                            std::copy_n(pIn, uiOut, pOut + static_cast<size_t>(x) * uiOut);
                    }
                    continue;
                }
                for (int x = 0; x < W; ++x, pIn += C)
                {
                    float afRgb[3] = {pIn[0], pIn[1], pIn[2]};
                    if (bColorMap)
                        for (float& f : afRgb)
                            f = ToSrgb(f);
                    BYTE* pOut = pRow + static_cast<size_t>(x) * static_cast<size_t>(nBytes);
                    if (bSingleChannel)
                    {
                        pOut[0] = TextureByte(0.2126f * afRgb[0] + 0.7152f * afRgb[1] + 0.0722f * afRgb[2]);
                        continue;
                    }
                    pOut[FI_RGBA_RED] = TextureByte(afRgb[0]);
                    pOut[FI_RGBA_GREEN] = TextureByte(afRgb[1]);
                    pOut[FI_RGBA_BLUE] = TextureByte(afRgb[2]);
                    if (nBytes == 4)
                        pOut[FI_RGBA_ALPHA] = bAlpha ? TextureByte(pIn[3]) : 255;
                }
            }
        });
    // Everything but a console target goes through a temporary file, so that a failed save leaves
    // nothing under the texture's name.
    const std::string strWrite = bConsole ? strPath : TemporaryPathFor(strPath);
    SExportTextureMap sWritten;
    bool bWritten = SaveTextureImageAs(pBitmap, strPath, strWrite, nMode, sWritten);
    // Textures written early stay under their temporary names until the export takes them over.
    if (!bConsole && !(bWritten && m_bKeepTexturesTemporary))
        bWritten =
            bWritten ? CommitTemporaryFile(strWrite, strPath) : (DiscardTemporaryFile(strWrite), false);
    FreeImage_Unload(pBitmap);
    if (bWritten)
    {
        rRecord.m_strFile = sWritten.m_strFile;
        rRecord.m_strFormat = sWritten.m_strFormat;
        rRecord.m_nWidth = sWritten.m_nWidth;
        rRecord.m_nHeight = sWritten.m_nHeight;
    }
    return bWritten;
}

bool CExportContext::IsGameMaterialExported(const CAssets::SMaterial& rMaterial) const
{
    const bool bBillboard = rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos;
    return bBillboard ? (m_sOptions.m_eLodMode == 2 || m_sOptions.m_eLodMode == 3)
                      : m_sOptions.m_eLodMode != 3;
}

bool CExportContext::WriteGameMaterialFileHeader(EyeXMLStreamWriter& rWriter, const std::string& strPath)
{
    if (!rWriter.WriteHeader(strPath, "Generated using Grovix tools", false))
        return false;
    int nCount = 0;
    for (const auto& [nId, rMaterial] : m_mapMaterials)
        nCount += IsGameMaterialExported(rMaterial) ? 1 : 0;
    rWriter.BeginElement("Materials");
    rWriter.WriteIntAttribute("Count", nCount);
    rWriter.WriteAttribute("Packer", m_sOptions.m_strTexturePacking);
    return true;
}

void CExportContext::WriteGameMaterial(EyeXMLStreamWriter& rWriter, const CAssets::SMaterial& rMaterial,
                                       const std::vector<SPackedTexture>& vTextures, bool bBillboard)
{
    rWriter.BeginElement("Material");
    rWriter.WriteIntAttribute("ID", rMaterial.m_nID > 0 ? rMaterial.m_nID : 0);
    rWriter.WriteAttribute("Name", rMaterial.m_strName);
    rWriter.WriteIntAttribute("TwoSided", rMaterial.m_bTwoSided ? 1 : 0);
    rWriter.WriteAttribute("UserData", rMaterial.m_strUserData);
    rWriter.WriteIntAttribute("VertexOpacity", m_sOptions.m_nVertexBlends != 0 ? 1 : 0);
    rWriter.WriteIntAttribute("FlipNormalsOnBackside", FlipsBacksideNormals(*this) ? 1 : 0);
    if (bBillboard)
        rWriter.WriteIntAttribute("Billboard", 1);
    for (size_t i = 0; i < vTextures.size(); ++i)
    {
        const SPackedTexture& rTexture = vTextures[i];
        if (!rTexture.m_bUsed)
            continue;
        rWriter.BeginElement("Map");
        rWriter.WriteIntAttribute("Index", static_cast<int>(i));
        if (!rTexture.m_strFile.empty())
            rWriter.WriteAttribute("File", rTexture.m_strFile);
        else
        {
            rWriter.WriteFloatAttribute("ColorR", rTexture.m_vColor[0]);
            rWriter.WriteFloatAttribute("ColorG", rTexture.m_vColor[1]);
            rWriter.WriteFloatAttribute("ColorB", rTexture.m_vColor[2]);
            rWriter.WriteFloatAttribute("ColorA", rTexture.m_vColor[3]);
        }
        rWriter.EndElement();
    }
    rWriter.EndElement();
}
