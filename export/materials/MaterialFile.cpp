#include "export/materials/MaterialFile.h"

#include "export/ExportFiles.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "eye/EyeProperty.h"
#include "eye/EyeXMLStreamWriter.h"
#include "model/tree/TreeModel.h"
#include "scene/EyeLight.h"

#include <cctype>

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
        sVariant.m_nID = rSource.m_nID + 1000 * k;
        for (int c = 0; c < 3; ++c)
            if (c != k - 1)
                sVariant.m_avVariationColors[c] = EyeVec3(-1.0f, -1.0f, -1.0f);
        rMaterials.erase(sVariant.m_nID);
        rMaterials.emplace(sVariant.m_nID, sVariant);
    }
    for (EyeVec3& vColor : rMaterials.at(rSource.m_nID).m_avVariationColors)
        vColor = EyeVec3(-1.0f, -1.0f, -1.0f);
}
} // namespace

std::string GetTextureExtension(const CExportContext& rContext)
{
    std::string strExtension = "." + rContext.m_sOptions.m_strTextureSaveFormat;
    for (char& c : strExtension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strExtension;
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
            const bool bTextured = IsTextured(rMap);
            if ((i == 6 || i == 7) && fSubsurface < 0.00001f)
                continue;
            if ((i == 1 || i == 2) && !bTextured)
                continue;
            if (i == 5 && !bTextured && rMap.m_vColor.x < 0.00001f)
                continue;
            if (i == 8 && !bTextured && rMap.m_vColor.x > 0.999f)
                continue;
            // The map's texture keeps its library image: the file named here is the one the texture
            // bake writes beside the mesh.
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
