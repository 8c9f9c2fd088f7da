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
