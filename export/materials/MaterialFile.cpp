#include "export/materials/MaterialFile.h"

#include "export/ExportFiles.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "export/materials/MaterialVariants.h"
#include "export/materials/TextureImage.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLStreamWriter.h"
#include "model/tree/TreeModel.h"
#include "scene/EyeLight.h"

#include <FreeImage.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace
{
std::string FileNameOf(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    return uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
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

// The bitmap in the form the target format stores: float RGB(A) for EXR, else 8 bits per channel
// with alpha kept where the image is transparent. Null when the format cannot take it.
FIBITMAP* TextureBitmapFor(FIBITMAP* pImage, FREE_IMAGE_FORMAT eFormat)
{
    const bool bAlpha = FreeImage_IsTransparent(pImage) != 0 || FreeImage_GetBPP(pImage) == 32;
    if (eFormat == FIF_EXR)
        return bAlpha ? FreeImage_ConvertToRGBAF(pImage) : FreeImage_ConvertToRGBF(pImage);
    if (bAlpha && FreeImage_FIFSupportsExportBPP(eFormat, 32))
        return FreeImage_ConvertTo32Bits(pImage);
    if (FreeImage_FIFSupportsExportBPP(eFormat, 24))
        return FreeImage_ConvertTo24Bits(pImage);
    return nullptr;
}

// Writes the map's library image as a texture of the export's format, at the size ExportTextureSize
// gives, through a temporary file. False (nothing left behind) when the image cannot be read
// or the format cannot be written.
bool WriteMapTexture(const std::string& strSource, const std::string& strTarget, int nMaxSize, bool bGame,
                     bool bKeepSize, int nMipmapMode, SExportTextureMap& rRecord)
{
    const FREE_IMAGE_FORMAT eIn = ReadableImageFormat(strSource.c_str());
    const std::string strFormatPath =
        strTarget.size() > 4 && strTarget.compare(strTarget.size() - 4, 4, ".gnf") == 0
            ? strTarget.substr(0, strTarget.size() - 4) + ".dds"
            : strTarget;
    const FREE_IMAGE_FORMAT eOut = FreeImage_GetFIFFromFilename(strFormatPath.c_str());
    // DDS is written by the block compressor, which FreeImage does not offer.
    const bool bDds = eOut == FIF_DDS;
    if (eIn == FIF_UNKNOWN || eOut == FIF_UNKNOWN || (!bDds && !FreeImage_FIFSupportsWriting(eOut)))
        return false;
    FIBITMAP* pImage =
        LoadImageWithinBudget(strSource.c_str(), eIn, eIn == FIF_JPEG ? JPEG_ACCURATE | JPEG_EXIFROTATE : 0);
    if (pImage == nullptr)
        return false;
    const int nWidth = static_cast<int>(FreeImage_GetWidth(pImage));
    const int nHeight = static_cast<int>(FreeImage_GetHeight(pImage));
    const std::pair<int, int> sSize = ExportTextureSize(nWidth, nHeight, nMaxSize, bGame, bKeepSize);
    if (sSize.first != nWidth || sSize.second != nHeight)
    {
        FIBITMAP* pRescaled = FreeImage_Rescale(pImage, sSize.first, sSize.second, FILTER_CATMULLROM);
        FreeImage_Unload(pImage);
        pImage = pRescaled;
        if (pImage == nullptr)
            return false;
    }
    FIBITMAP* pTexture = nullptr;
    if (bDds)
    {
        const bool bAlpha = FreeImage_IsTransparent(pImage) != 0 || FreeImage_GetBPP(pImage) == 32;
        pTexture = bAlpha ? FreeImage_ConvertTo32Bits(pImage) : FreeImage_ConvertTo24Bits(pImage);
    }
    else
        pTexture = TextureBitmapFor(pImage, eOut);
    FreeImage_Unload(pImage);
    if (pTexture == nullptr)
        return false;
    // A console target keeps its own name; everything else goes through a temporary file.
    const bool bConsole = strFormatPath != strTarget;
    const std::string strTemporary = bConsole ? strTarget : TemporaryPathFor(strTarget);
    SExportTextureMap sWritten;
    bool bWritten = SaveTextureImageAs(pTexture, strTarget, strTemporary, nMipmapMode, sWritten);
    if (!bConsole)
        bWritten = bWritten ? CommitTemporaryFile(strTemporary, strTarget)
                            : (DiscardTemporaryFile(strTemporary), false);
    if (bWritten)
    {
        rRecord.m_strFile = sWritten.m_strFile;
        rRecord.m_strFormat = sWritten.m_strFormat;
        rRecord.m_nWidth = sWritten.m_nWidth;
        rRecord.m_nHeight = sWritten.m_nHeight;
    }
    FreeImage_Unload(pTexture);
    return bWritten;
}

// Gives a textured map of an export copy its texture name and writes the texture into the folder:
// the colour map is named after the material (its export name without "_Mat"), every other map gets
// "_" and the map's name appended; a colour variant names its base material's file and writes
// nothing. The library's image is written converted to the export format; its adjustments are not
// baked in. False when the texture cannot be written; the name is then left unchanged.
bool ExportMapTexture(CExportContext& rContext, SExportMaterial& m, int nMap, const std::string& strFolder,
                      std::set<std::string>& setWritten, SExportTextureMap& rRecord)
{
    const SExportOptions& o = rContext.m_sOptions;
    CAssets::SMaterialMap& rMap = m.m_aMaps[nMap];
    std::string strBase =
        m.m_strName.size() < 4 ? m.m_strName : m.m_strName.substr(0, m.m_strName.size() - 4);
    const std::string strMapName = GetMaterialMapName(nMap);
    bool bVariant = false;
    for (const EyeVec3& vColor : m.m_avVariationColors)
        bVariant = bVariant || vColor.x >= 0.0f;
    if (!o.m_bTextureUnwrapUVs && o.m_bTextureVariations && m.m_fVariationAmount != 0.0f && nMap != 0 &&
        nMap != 6 && bVariant)
    {
        const size_t uiCut = strBase.rfind('_');
        rMap.m_strTexFilename =
            (uiCut == std::string::npos ? strBase : strBase.substr(0, uiCut)) + "_" + strMapName;
        return true;
    }
    std::string strStem;
    if (o.m_bTextureUnwrapUVs)
    {
        strStem = FileNameOf(rMap.m_strTexFilename);
        const size_t uiDot = strStem.rfind('.');
        if (uiDot != std::string::npos)
            strStem.resize(uiDot);
    }
    else
        strStem = nMap == 0 ? strBase : strBase + "_" + strMapName;
    const std::string strPath = strFolder + strStem + GetTextureExtension(rContext);
    if (!o.m_bTextureSkipWriting && setWritten.count(strPath) == 0)
    {
        // Opacity and colour maps keep their alpha coverage down the mipmaps, normal maps their length.
        const int nMipmapMode = nMap == 2 ? 2 : (nMap == 0 || nMap == 1 ? 1 : 0);
        // Billboard-like materials (their own pictures and the first atlas page) keep their size.
        const bool bKeepSize =
            m.m_strName.find("_Billboard_Mat") != std::string::npos || m.m_nID == 12345 || m.m_nID == 23456;
        if (!WriteMapTexture(m.m_astrSourceFiles[static_cast<size_t>(nMap)], strPath, o.m_nTextureMaxSize,
                             o.m_bGame, bKeepSize, nMipmapMode, rRecord))
            return false;
        setWritten.insert(strPath);
        rRecord.m_nMaterialId = static_cast<uint32_t>(m.m_nID);
    }
    rMap.m_strTexFilename = strStem;
    return true;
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

std::pair<int, int> ExportTextureSize(int nWidth, int nHeight, int nMaxSize, bool bGame, bool bKeepSize)
{
    int W = std::max(nWidth, 4);
    int H = std::max(nHeight, 4);
    if (bKeepSize)
        return {W, H};
    if (nMaxSize > 0)
    {
        const float s = std::min(static_cast<float>(nMaxSize) / static_cast<float>(std::max(W, H)), 1.0f);
        W = std::max(1, static_cast<int>(static_cast<float>(W) * s));
        H = std::max(1, static_cast<int>(static_cast<float>(H) * s));
    }
    if (bGame)
    {
        auto NextPowerOfTwo = [](int n)
        {
            int p = 1;
            while (p < n && p < (1 << 30))
                p <<= 1;
            return p;
        };
        W = NextPowerOfTwo(W);
        H = NextPowerOfTwo(H);
    }
    return {W, H};
}

std::string GetTextureExtension(const CExportContext& rContext)
{
    return rContext.GetTextureExtension();
}

bool WriteMaterialFile(CExportContext& rContext, const std::string& strPath, const std::string& strMeshPath,
                       bool /*bWrite*/, EyeXMLStreamWriter* pWriter, bool bAllLibraryMaterials)
{
    CAssets* pAssets = rContext.m_pModel != nullptr ? rContext.m_pModel->GetAssets() : nullptr;
    if (bAllLibraryMaterials && pAssets != nullptr)
    {
        rContext.m_mapMaterials.clear();
        for (const CAssets::SMaterial& rMaterial : pAssets->GetMaterials())
            CopyLibraryMaterial(rContext.m_mapMaterials, rMaterial);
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
    const std::string strExtension = GetTextureExtension(rContext);
    // Textures are written beside the mesh, each file once per call.
    const size_t uiFolderEnd = strMeshPath.find_last_of("/\\");
    const std::string strFolder =
        uiFolderEnd == std::string::npos ? std::string() : strMeshPath.substr(0, uiFolderEnd + 1);
    std::set<std::string> setWritten;
    const size_t uiCount = rContext.m_mapMaterialsByName.size();
    size_t n = 0;
    for (auto& [strName, pMaterial] : rContext.m_mapMaterialsByName)
    {
        CExportManager::Instance()->SetProgress("Exporting materials",
                                                static_cast<float>(n++) / static_cast<float>(uiCount));
        SExportMaterial& m = *pMaterial;
        pOut->BeginElement("Material");
        pOut->WriteIntAttribute("ID", m.m_nID > 0 ? m.m_nID : 0);
        pOut->WriteAttribute("Name", m.m_strName);
        pOut->WriteIntAttribute("TwoSided", m.m_bTwoSided ? 1 : 0);
        pOut->WriteAttribute("UserData", m.m_strUserData);
        pOut->WriteIntAttribute("VertexOpacity", o.m_nVertexBlends != 0 ? 1 : 0);
        pOut->WriteIntAttribute("FlipNormalsOnBackside", bFlipBackside ? 1 : 0);
        const float fSubsurface = m.m_aMaps[7].m_vColor.x;
        for (int i = 0; i < CAssets::eMapCount; ++i)
        {
            CAssets::SMaterialMap& rMap = m.m_aMaps[i];
            bool bTextured = IsTextured(rMap);
            if ((i == 6 || i == 7) && fSubsurface < 0.00001f)
                continue;
            if ((i == 1 || i == 2) && !bTextured)
                continue;
            if (i == 5 && !bTextured && rMap.m_vColor.x < 0.00001f)
                continue;
            if (i == 8 && !bTextured && rMap.m_vColor.x > 0.999f)
                continue;
            SExportTextureMap sRecord;
            if (bTextured && !ExportMapTexture(rContext, m, i, strFolder, setWritten, sRecord))
            {
                // A texture that was not written is named nowhere: the map keeps its value instead.
                EyePrintf(g_pSysApp,
                          "<warning> The %s texture of material %s could not be written from [%s].\n",
                          GetMaterialMapName(i).c_str(), m.m_strName.c_str(),
                          m.m_astrSourceFiles[static_cast<size_t>(i)].c_str());
                rMap.m_uiFlags &= ~CAssets::c_uiTexEnabled;
                bTextured = false;
            }
            if (!sRecord.m_strFile.empty())
                rContext.m_vTextureFiles.push_back(sRecord);
            // Opacity and normal maps exist only as textures.
            if ((i == 1 || i == 2) && !bTextured)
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
                rMap.m_strTexFilename = strFile + strExtension;
                pOut->WriteAttribute("File", rMap.m_strTexFilename);
                pOut->WriteAttribute("Source", m.m_astrSourceFiles[static_cast<size_t>(i)]);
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
    if (pWriter != nullptr)
        return true;
    // The own file takes its name only when it was written completely.
    if (!cOwnWriter.EndAll())
    {
        DiscardTemporaryFile(TemporaryPathFor(strPath));
        return false;
    }
    return CommitTemporaryFile(TemporaryPathFor(strPath), strPath);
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
