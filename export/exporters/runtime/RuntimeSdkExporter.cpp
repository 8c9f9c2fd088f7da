#include "export/exporters/runtime/RuntimeSdkExporter.h"

#include "export/ExportManager.h"
#include "export/TexturePacking.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/exporters/runtime/GameEngineExporter.h"
#include "export/exporters/runtime/RuntimeVertex.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ShaderProgram.h"
#include "model/tree/TreeModel.h"
#include "scripting/LuaSandbox.h"
#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <lua.hpp>

#include <cfloat>
#include <set>

using namespace GrovixDataBuffer;

namespace
{
std::string WithoutLeadingUnderscores(const std::string& strName)
{
    return strName.substr(std::min(strName.find_first_not_of('_'), strName.size()));
}

std::string DataFolder(const char* szName)
{
    const std::string strApp = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    return strApp + "/../" + szName + "/";
}
} // namespace

CTreeGeometryCustomGameExporter::CTreeGeometryCustomGameExporter(bool bRegister) : m_bRegistered(bRegister)
{
    ResetWriter();
    if (m_bRegistered)
        RegisterExporter(GetExtension(), this);
}

CTreeGeometryCustomGameExporter::~CTreeGeometryCustomGameExporter()
{
    CloseLua();
    if (m_bRegistered)
        UnregisterExporter(GetExtension(), this);
}

bool CTreeGeometryCustomGameExporter::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    Ui_CExportMeshDialogGame& u = *rDialog.m_pUi;
    u.m_pIncludeLeafReferences->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pIncludeLeafReferences);
    u.m_pIncludeBones->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pIncludeBones);
    CExportMeshDialogGame::HideRow(u.m_pTextureUnwrapSplitMergedMaterials);
    CExportMeshDialogGame::HideRow(u.m_pIgnoreSmoothLOD);
    CExportMeshDialogGame::HideRow(u.m_pPreset);
    if (u.m_pGroupHierarchyLevel->count() > 0)
        u.m_pGroupHierarchyLevel->setCurrentIndex(0);
    CExportMeshDialogGame::HideRow(u.m_pGroupHierarchyLevel, u.m_pGroupHierarchyLevelLabel);
    CExportMeshDialogGame::HideRow(u.m_pColorPacking, u.m_pColorPackingLabel);
    return true;
}

bool CTreeGeometryCustomGameExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strFilename = strPath;
    m_pContext = pContext;
    return WriteRuntimeFile();
}

void CTreeGeometryCustomGameExporter::ResetWriter()
{
    // The wind table is overwritten whole by every run; everything else starts empty.
    GrovixSDK::CWindConfigSDKWriter cWind = m_cWriter.m_cWind;
    m_cWriter = GrovixSDK::CTreeWriter();
    m_cWriter.m_cWind = cWind;
    m_mapMaterialIndex.clear();
    m_vStreams.clear();
    m_bForce32bitIndices = false;
    m_bLuaError = false;
    for (int i = 0; i < 3; ++i)
    {
        m_afBounds[i] = FLT_MAX;
        m_afBounds[i + 3] = -FLT_MAX;
    }
    std::fill(m_afTreeExtents, m_afTreeExtents + 6, 0.0f);
}

void CTreeGeometryCustomGameExporter::CloseLua()
{
    LuaSandbox::CloseState(m_pLua);
    m_pLua = nullptr;
}

bool CTreeGeometryCustomGameExporter::PackMaterials()
{
    CExportContext& rContext = *m_pContext;
    CExportManager* pManager = CExportManager::Instance();
    pManager->SetProgress("Packing textures", 0.0f);
    const int nLodMode = rContext.m_sOptions.m_eLodMode;
    const size_t uiCount = rContext.m_mapMaterials.size();
    size_t a = 0;
    for (const auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        pManager->SetProgress("Packing textures", uiCount > 0 ? float(a++) / float(uiCount) : 0.0f);
        if (!RuntimeExport::IsMaterialExported(rMaterial.m_strName, nLodMode))
            continue;
        GrovixSDK::CMaterialWriter cMaterial;
        cMaterial.m_strName = rMaterial.m_strName;
        cMaterial.m_bBillboard = rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos ? 1 : 0;
        std::vector<SPackedTexture> vOutputs;
        if (PackMaterialTextures(rContext, rMaterial, m_strFilename, vOutputs, false, nullptr))
            RuntimeExport::AppendMaterialMaps(vOutputs, cMaterial.m_vMaps);
        m_mapMaterialIndex[uint32_t(nId)] = uint32_t(m_cWriter.m_vMaterials.size());
        m_cWriter.m_vMaterials.push_back(cMaterial);
    }
    return true;
}

bool CTreeGeometryCustomGameExporter::AccumulateBounds(const SExportHierarchy& rObject)
{
    if (!rObject.m_vVertices.empty() && rObject.m_sBounds.IsValid())
        for (int i = 0; i < 3; ++i)
        {
            m_afBounds[i] = std::min(m_afBounds[i], (&rObject.m_sBounds.vMin.x)[i]);
            m_afBounds[i + 3] = std::max(m_afBounds[i + 3], (&rObject.m_sBounds.vMax.x)[i]);
        }
    for (const SExportHierarchy* pChild : rObject.m_vChildren)
    {
        if (CExportManager::Instance()->CheckCancel())
            return false;
        if (!AccumulateBounds(*pChild))
            return false;
    }
    return true;
}

bool CTreeGeometryCustomGameExporter::WriteRuntimeFile()
{
    if (m_pContext == nullptr)
        return false;
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    CExportManager* pManager = CExportManager::Instance();
    ResetWriter();

    const std::string strTexturePacking = o.m_strTexturePacking;
    EyeXMLInterface cTexturePacker;
    // The definition the packing uses: a user's of the name before the installed one.
    std::vector<std::string> vTextureFolders;
    if (m_strTexturePackingFolder.empty())
        vTextureFolders = {GetUserTexturePackingFolder(), DataFolder("texture_packing")};
    else
        vTextureFolders = {m_strTexturePackingFolder};
    bool bLoaded = false;
    if (LuaSandbox::IsSafeFileName(strTexturePacking))
        for (const std::string& strFolder : vTextureFolders)
            if (!bLoaded && !strFolder.empty() &&
                QFileInfo::exists(QString::fromStdString(strFolder + strTexturePacking + ".xml")))
                bLoaded = cTexturePacker.Load(strFolder + strTexturePacking + ".xml") &&
                          cTexturePacker.GetBaseName() == "GrovixTexturePacker";
    if (!bLoaded)
    {
        EyePrintf(g_pSysApp, "Could not load texture packer %s\n", strTexturePacking.c_str());
        ResetWriter();
        return false;
    }

    bool bResult = false;
    bool bPacked = false;
    RuntimeExport::SPackedTextureNote sTextures;
    m_cWriter.m_uiVersionMajor = 9;
    m_cWriter.m_uiVersionMinor = 3;
    if (rContext.m_pModel != nullptr)
        m_cWriter.m_strUserData = rContext.m_pModel->GetSdkUserData();
    RuntimeExport::FillTreeInfo(rContext, m_cWriter.m_cTreeInfo);
    m_cWriter.m_strTexturePackerName = WithoutLeadingUnderscores(strTexturePacking);
    m_cWriter.m_strTexturePackerXml = cTexturePacker.SaveToString();

    bool bFailed = !LoadVertexPacker(false);
    bool bBillboards = false;
    if (!bFailed && (o.m_eLodMode == 2 || o.m_eLodMode == 3))
    {
        const size_t uiBefore = rContext.m_sRoot.m_vChildren.size();
        AddBillboardsToExport(rContext, RuntimeExport::BaseName(m_strFilename),
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        // Billboard images that could not be rendered fail the export: the old file stays.
        bFailed = rContext.m_bRenderingFailed;
        bBillboards = rContext.m_sRoot.m_vChildren.size() > uiBefore && !bFailed;
        if (bBillboards)
        {
            m_cWriter.m_cBillboardInfo.m_bPresent = 1;
            m_cWriter.m_cBillboardInfo.m_bHorizontal = o.m_bTextureBillboardTopDown ? 1 : 0;
            m_cWriter.m_cBillboardInfo.m_uiNumBillboards = uint32_t(GetBillboardSideViewCount(o));
        }
    }
    if (!bFailed)
    {
        rContext.KeepExportedLevelsOfDetail();
        bFailed = pManager->CheckCancel();
    }
    if (!bFailed)
    {
        sTextures = RuntimeExport::NotePackedTextures(rContext, m_strFilename);
        bPacked = true;
        PackMaterials();
        m_cWriter.m_uiLightmapResolution = uint32_t(std::max(rContext.GetLightmapResolution(), 0));
        const SWindState& rWind =
            rContext.m_pModel != nullptr ? rContext.m_pModel->m_sWindState : rContext.m_sWindRunning;
        RuntimeVertex::FillWindConfig(rWind, o.m_fTransformScale, false, m_cWriter.m_cWind.m_cCommon,
                                      m_cWriter.m_cWind.m_sMotion);
        pManager->SetProgress("Exporting geometry", 0.0f);
        bFailed = !AccumulateBounds(rContext.m_sRoot);
        EyeBounds sBox(EyeVec3(m_afBounds[0], m_afBounds[1], m_afBounds[2]),
                       EyeVec3(m_afBounds[3], m_afBounds[4], m_afBounds[5]));
        sBox.Transform(EyeMatrix3(rContext.m_afTransform));
        const float afExtents[6] = {sBox.vMin.x, sBox.vMin.y, sBox.vMin.z,
                                    sBox.vMax.x, sBox.vMax.y, sBox.vMax.z};
        std::copy(afExtents, afExtents + 6, m_afTreeExtents);
    }
    const std::vector<SExportHierarchy*>& vLods = rContext.m_sRoot.m_vChildren;
    for (size_t i = 0; i < vLods.size() && !bFailed; ++i)
    {
        // A cancelled export leaves no file: a file with levels missing would pass for a whole one.
        if (pManager->CheckCancel() || m_bLuaError)
        {
            bFailed = true;
            break;
        }
        pManager->SetProgress("Exporting geometry", float(i) / float(vLods.size()));
        if (bBillboards && i + 1 == vLods.size())
        {
            CloseLua();
            if (!LoadVertexPacker(true))
            {
                if (m_bLuaError)
                    bFailed = true;
                else
                {
                    // Without its packer the billboard level is left out, and so is everything that
                    // says the file has one.
                    m_cWriter.m_cBillboardInfo = GrovixSDK::CBillboardInfoWriter();
                    m_cWriter.m_strBillboardPackerName.clear();
                    m_cWriter.m_strBillboardPackerXml.clear();
                    m_cWriter.m_vBillboardAttributes.clear();
                    std::vector<uint32_t> vNewIndex;
                    std::vector<GrovixSDK::CMaterialWriter> vKept;
                    std::set<std::string> setKeptTextures, setDroppedTextures;
                    for (GrovixSDK::CMaterialWriter& rMaterial : m_cWriter.m_vMaterials)
                    {
                        vNewIndex.push_back(rMaterial.m_bBillboard ? 0u : uint32_t(vKept.size()));
                        if (!rMaterial.m_bBillboard)
                            vKept.push_back(rMaterial);
                        for (const GrovixSDK::CMaterialMapWriter& rMap : rMaterial.m_vMaps)
                            (rMaterial.m_bBillboard ? setDroppedTextures : setKeptTextures)
                                .insert(rMap.m_strTexture);
                    }
                    m_cWriter.m_vMaterials = vKept;
                    // The billboard materials' packed textures would lie beside the file unused.
                    RuntimeExport::RemovePackedTextures(rContext, sTextures,
                                                        [&](const std::string& strName) {
                                                            return setDroppedTextures.count(strName) != 0 &&
                                                                   setKeptTextures.count(strName) == 0;
                                                        });
                    for (GrovixSDK::CLodInfoWriter& rInfo : m_cWriter.m_vLodInfos)
                        for (SDrawCall& rCall : rInfo.m_vDrawCalls)
                            if (rCall.m_uiMaterial < vNewIndex.size())
                                rCall.m_uiMaterial = vNewIndex[rCall.m_uiMaterial];
                }
                break;
            }
        }
        // A cancel noticed inside the level's walk leaves it incomplete: no file either.
        if (!PackLod(*vLods[i]))
            bFailed = true;
    }
    // A cancel pressed during the last object of the last level arrives here: no file either.
    if (!bFailed && pManager->CheckCancel())
        bFailed = true;
    if (!bFailed && !m_bLuaError)
    {
        std::copy(m_afTreeExtents, m_afTreeExtents + 6, m_cWriter.m_afExtents);
        m_cWriter.m_vCollisionObjects.clear();
        for (const SExportCollisionObject& r : rContext.m_vCollisionObjects)
        {
            GrovixSDK::CCollisionObjectWriter c;
            const float af[7] = {r.m_vPos1.x, r.m_vPos1.y, r.m_vPos1.z, r.m_vPos2.x,
                                 r.m_vPos2.y, r.m_vPos2.z, r.m_fRadius};
            std::copy(af, af + 3, c.m_vCenter1);
            std::copy(af + 3, af + 6, c.m_vCenter2);
            c.m_fRadius = af[6];
            c.m_strUserData = r.m_strName;
            m_cWriter.m_vCollisionObjects.push_back(c);
        }
        for (const auto& [uiId, rBone] : rContext.m_mapBones)
        {
            GrovixSDK::SBoneRecord r;
            r.m_uiId = rBone.m_nId;
            r.m_uiParentId = rBone.m_nParentId;
            const float af[6] = {rBone.m_vStart.x, rBone.m_vStart.y, rBone.m_vStart.z,
                                 rBone.m_vEnd.x,   rBone.m_vEnd.y,   rBone.m_vEnd.z};
            std::copy(af, af + 3, r.m_afStart);
            std::copy(af + 3, af + 6, r.m_afEnd);
            r.m_fRadius = rBone.m_fRadius;
            r.m_fMass = rBone.m_fMass;
            m_cWriter.m_vBones.push_back(r);
        }
        bResult = m_cWriter.SaveFile(m_strFilename);
    }
    // Without the file its packed textures would lie about unused.
    if (!bResult && bPacked)
        RuntimeExport::RemovePackedTextures(rContext, sTextures);
    if (m_bLuaError && m_pLua != nullptr)
    {
        const char* szMessage = lua_tolstring(m_pLua, -1, nullptr);
        EyePrintf(g_pSysApp, "<error> LUA: %s\n", szMessage != nullptr ? szMessage : "");
    }
    CloseLua();
    ResetWriter();
    return bResult;
}

namespace
{
CTreeGeometryCustomGameExporter s_cRuntimeSdkExporter;
} // namespace
