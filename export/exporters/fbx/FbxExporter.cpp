/*
 * Builds an FBX scene from the collected export data and writes it, for the plain export and for
 * the game variant, which shares ExportScene and differs through IsGame. Materials come first,
 * then the skeleton, then the object tree, because meshes look up materials and joints in maps the
 * earlier steps filled. Scene objects are made through one manager that lives for a single export
 * and is destroyed by ResetExport. Wind animation goes to cache files beside the target, and their
 * frame count later sets the scene's time span. A failure or a cancel before the final write
 * leaves the scene unwritten.
 */
#include "export/exporters/fbx/FbxExporter.h"

#include "export/ExportManager.h"
#include "export/TexturePacking.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/materials/MaterialFile.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLStreamWriter.h"
#include "eye/LengthUnits.h"
#include "model/file/ModelFile.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"

#include <QCheckBox>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
std::string WithoutExtension(const std::string& strPath)
{
    // Cuts at the last dot, so "oak.v2.fbx" keeps "oak.v2".
    const size_t uiDot = strPath.rfind('.');
    return uiDot == std::string::npos ? strPath : strPath.substr(0, uiDot);
}

std::string FileNameOf(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    return uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
}

// The axis system the option "FBX axis" names; false for a value that names none (no conversion).
bool AxisSystemOfOption(int nOption, FbxAxisSystem& rAxis)
{
    // Options 0, 4 and 5 give the same system; 3 and 6 differ from it in the last argument alone.
    // For an unknown option rAxis is left as it was.
    switch (nOption)
    {
    case 0:
        rAxis = FbxAxisSystem(FbxAxisSystem::eYUp, true, 1, true);
        return true;
    case 1:
        rAxis = FbxAxisSystem(FbxAxisSystem::eZUp, true, -1, true);
        return true;
    case 2:
        rAxis = FbxAxisSystem::Max();
        return true;
    case 3:
    case 6:
        rAxis = FbxAxisSystem(FbxAxisSystem::eYUp, true, 1, false);
        return true;
    case 4:
    case 5:
        rAxis = FbxAxisSystem(FbxAxisSystem::eYUp, true, 1, true);
        return true;
    default:
        return false;
    }
}

void SetVector(double ad[3], double x, double y, double z)
{
    ad[0] = x;
    ad[1] = y;
    ad[2] = z;
}
} // namespace

CTreeGeometryFBXExporter::CTreeGeometryFBXExporter() : CTreeGeometryFBXExporter(true) {}

// A virtual call in a constructor resolves to the class under construction, so GetExtension gives
// this class's extension even while a derived object is being built. The game variant therefore
// passes false and registers itself.
CTreeGeometryFBXExporter::CTreeGeometryFBXExporter(bool bRegister) : m_bRegistered(bRegister)
{
    if (m_bRegistered)
        RegisterExporter(GetExtension(), this);
}

CTreeGeometryFBXExporter::~CTreeGeometryFBXExporter()
{
    if (m_bRegistered)
        UnregisterExporter(GetExtension(), this);
}

// The path and context must be stored before ExportScene, which takes no arguments and reads them
// from the members.
bool CTreeGeometryFBXExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strPath = strPath;
    m_strFilename = strPath;
    m_pContext = pContext;
    return ExportScene();
}

// Unit numbers are those of ExportScene, counted from 0. Number 5 and every number not listed take
// the default of 30.48, one foot.
double CTreeGeometryFBXExporter::CentimetresPerUnit(int nUnit)
{
    switch (nUnit)
    {
    case 0:
        return 100000.0;
    case 1:
        return 100.0;
    case 2:
        return 1.0;
    case 3:
        return 160934.4;
    case 4:
        return 91.44;
    case 6:
        return 2.54;
    default:
        return 30.48;
    }
}

// Lines follow the order of this list rather than the map's. A key the map lacks is left out, and
// an entry Size with the value 12 becomes the line "Size: 12".
std::string CTreeGeometryFBXExporter::TreeInfoComment(const std::map<std::string, std::string>& mapInfo)
{
    std::string strComment;
    for (const char* szKey : {"Names", "ScientificNames", "SpeciesCategories", "FileCategories", "Biome",
                              "Size", "Tags", "Description"})
    {
        auto it = mapInfo.find(szKey);
        if (it != mapInfo.end())
            strComment += it->first + ": " + it->second + "\n";
    }
    return strComment;
}

std::string CTreeGeometryFBXExporter::ApplicationVersionText()
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), "%d.%d.%d %s", c_nProgramVersionMajor, c_nProgramVersionMinor,
                  c_nProgramVersionPatch, "");
    return acText;
}

// Applies the export transform in single precision and widens the result, so positions in the
// scene carry float accuracy.
void CTreeGeometryFBXExporter::Transform(const EyeVec3& v, double out[3]) const
{
    const EyeVec3 t = m_pContext->TransformPosition(v);
    SetVector(out, t.x, t.y, t.z);
}

// The first use of a name keeps it and later ones are numbered from 2: "Leaf", "Leaf_2", "Leaf_3".
// The counters last for one export, since ResetExport clears them.
std::string CTreeGeometryFBXExporter::UniqueNodeName(const std::string& strName)
{
    const int n = ++m_mapNodeNames[strName];
    return n == 1 ? strName : strName + "_" + std::to_string(n);
}

// Falls back to the default material under key -1. Both material steps store that entry last, so
// one of them has to finish before geometry asks for a material.
FbxSurfacePhong* CTreeGeometryFBXExporter::MaterialFor(int nId)
{
    auto it = m_mapFbxMaterials.find(nId);
    if (it != m_mapFbxMaterials.end() && it->second != nullptr)
        return it->second;
    return m_mapFbxMaterials[-1];
}

bool CTreeGeometryFBXExporter::SmoothBones() const
{
    return m_pContext->m_sOptions.m_bBonesSmooth;
}

// The maps hold plain pointers to objects obtained through the manager, so they are emptied
// together with it and the next export cannot pick up old pointers. Each way out of ExportScene
// after the scene was made passes through here.
void CTreeGeometryFBXExporter::ResetExport()
{
    if (m_pManager != nullptr)
        m_pManager->Destroy();
    m_pManager = nullptr;
    m_pScene = nullptr;
    m_pRootBoneNode = nullptr;
    m_mapFbxMaterials.clear();
    m_mapBoneNodes.clear();
    m_mapNodeNames.clear();
}

// Runs the whole export in a fixed order: scene settings, opening the target, materials, bones,
// objects, time span, bind poses, axis conversion and writing. It returns true just when the final
// write succeeded.
bool CTreeGeometryFBXExporter::ExportScene()
{
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    CExportManager* pExportManager = CExportManager::Instance();
    m_bAnimated = o.m_bAnimationGrowth || o.m_bAnimationWind;
    // Progress is counted in objects times frames: 40 objects over 90 frames make 3600 steps. A
    // static export counts as one frame.
    m_nProgressTotal = static_cast<uint32_t>(std::max(rContext.m_nNumFrames, 1)) * rContext.m_nNumObjects;
    m_nProgressStep = 0;

    m_pManager = FbxManager::Create();
    if (m_pManager == nullptr)
        return false;
    m_pScene = m_pManager->CreateScene("");
    FbxGlobalSettings& rSettings = m_pScene->GetGlobalSettings();
    // A static export has no rate (0): it keeps the 30 frames mode.
    if (!IsGame())
    {
        // A rate within 0.001 of 30 uses the fixed mode; 25, for example, selects mode 14 and is
        // stored as a custom rate. Game exports keep the settings' defaults.
        if (std::abs(o.m_fAnimationFPS - 30.0f) < 0.001f || o.m_fAnimationFPS <= 0.0f)
            rSettings.m_nTimeMode = 6;
        else
        {
            rSettings.m_nTimeMode = 14;
            rSettings.m_dCustomFrameRate = o.m_fAnimationFPS;
        }
    }
    // The system the geometry is written in: the model's own Z-up system, or Y up (front +Z) once the
    // export transform has swapped Y and Z. Declaring Z up for swapped geometry would turn it twice.
    rSettings.m_sAxis =
        o.m_bTransformSwapYZ ? FbxAxisSystem(FbxAxisSystem::eYUp, true, 1, true) : FbxAxisSystem::Max();
    // Option 0 picks the unit closest to the application's size indicator, or to 6 when there is
    // no application. Other options are one above the unit number: option 3 means unit 2, which is
    // 1 cm.
    const int nUnit = o.m_nConvertUnit != 0
                          ? o.m_nConvertUnit - 1
                          : FindClosestUnit(g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 6.0f);
    rSettings.m_dUnitCm = CentimetresPerUnit(nUnit);

    FbxDocumentInfo* pInfo = m_pManager->Make<FbxDocumentInfo>("SceneInfo");
    pInfo->m_mapOriginal["ApplicationName"] = "Grovix Vurudiz";
    pInfo->m_mapOriginal["ApplicationVersion"] = ApplicationVersionText();
    // A model that belongs to no document leaves the original file name out.
    if (CTreeDocument* pDocument = pExportManager->FindDocumentOfModel(rContext.m_pModel))
        pInfo->m_mapOriginal["FileName"] = pDocument->GetFileName();
    pInfo->m_strKeywords = "grovix";
    if (rContext.m_pModel != nullptr)
        if (const std::map<std::string, std::string>* pTreeInfo = rContext.m_pModel->GetTreeInfo())
            pInfo->m_strComment = TreeInfoComment(*pTreeInfo);
    m_pScene->SetSceneInfo(pInfo);

    FbxExporter cExporter;
    if (IsGame() || o.m_bCacheFBXCompatible)
        cExporter.SetFileExportVersion("FBX201300");
    bool bResult = false;
    // The target is tried before the costly steps, so an unwritable path fails early. This return
    // skips the end of the method and has to clean up by itself.
    if (!cExporter.Initialize(m_strPath))
    {
        EyePrintf(g_pSysApp, "<error> Unable to write the FBX file [%s].\n", m_strPath.c_str());
        ResetExport();
        return false;
    }

    bool bMaterials = true;
    if (IsGame())
    {
        const int nLodMode = o.m_eLodMode;
        // Billboards are added before KeepExportedLevelsOfDetail and the material step, so that
        // both see the billboard objects and materials.
        if (nLodMode == 2 || nLodMode == 3)
            AddBillboardsToExport(rContext, BillboardBaseName(m_strPath),
                                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        rContext.KeepExportedLevelsOfDetail();
        bMaterials = ExportGameMaterials();
    }
    else
    {
        // When the material file cannot be written, bMaterials turns false, the geometry is
        // skipped and no FBX file is written.
        if (!WriteMaterialFile(rContext, WithoutExtension(m_strPath) + ".gxmat", m_strPath, true, nullptr,
                               false))
            bMaterials = false;
        else
            ExportMaterials();
    }
    if (!IsGame() && o.m_bAnimationWind && o.m_bAnimationGrowth)
        EyePrintf(g_pSysApp,
                  "<warning> FBX wind caches are not written with a growth animation: [%s] holds "
                  "the objects as collected.\n",
                  m_strPath.c_str());
    if (bMaterials && !pExportManager->CheckCancel())
    {
        pExportManager->SetProgress("Exporting geometry", 0.0f);
        if (o.m_bIncludeBones && !rContext.m_mapBones.empty())
        {
            // Several root bones are gathered under one extra joint named "Root". With a single
            // root bone no extra joint is made, and ExportBone gives that bone's start joint the
            // name instead.
            int nRoots = 0;
            for (const auto& [nId, rBone] : rContext.m_mapBones)
                nRoots += rBone.m_nParentId == 0 ? 1 : 0;
            if (nRoots >= 2)
            {
                FbxSkeleton* pSkeleton = m_pManager->Make<FbxSkeleton>("");
                pSkeleton->m_nSkeletonType = 0;
                pSkeleton->m_dSize = 100.0;
                m_pRootBoneNode = m_pManager->Make<FbxNode>("Root");
                m_pScene->GetRootNode()->AddChild(m_pRootBoneNode);
                m_pRootBoneNode->SetNodeAttribute(pSkeleton);
            }
            // Roots are collected first so that no loop runs over the bone map while ExportBone,
            // which indexes it by child id, may add entries.
            std::vector<SExportBone*> vRoots;
            for (auto& [nId, rBone] : rContext.m_mapBones)
                if (rBone.m_nParentId == 0)
                    vRoots.push_back(&rBone);
            for (SExportBone* pBone : vRoots)
                ExportBone(pBone, nullptr, nullptr, nullptr);
        }
        // Reset before the walk because ExportWindCaches raises it to the largest number of frames
        // any object wrote. The bones are done by now, which skinning relies on.
        m_nCacheFrames = 0;
        ExportObject(rContext.m_sRoot, nullptr);
        // The timeline spans the wind caches: the animation's length, or their frames where those last
        // longer.
        if (m_nCacheFrames > 0)
        {
            const double dFps = o.m_fAnimationFPS > 0.0f ? o.m_fAnimationFPS : 30.0;
            // At 25 frames a second, a length of 4 seconds with 110 cached frames gives max(4,
            // 4.4), so the span becomes 4.4 seconds.
            const double dSeconds =
                std::max(static_cast<double>(o.m_fAnimationLength), m_nCacheFrames / dFps);
            // The span is stored in FBX ticks, rounded to the nearest one.
            rSettings.m_nTimeSpanStop = static_cast<int64_t>(
                std::llround(dSeconds * static_cast<double>(FbxGlobalSettings::c_nTicksPerSecond)));
        }
        // A cancelled walk left the scene short: nothing takes the target's name.
        if (!pExportManager->CheckCancel())
        {
            // The poses are made once the whole tree has been walked, when all joints and meshes
            // exist, and before the axis conversion turns the scene.
            m_pManager->CreateMissingBindPoses(m_pScene);
            FbxAxisSystem sTarget;
            if (!IsGame() && AxisSystemOfOption(o.m_nFBXAxis, sTarget))
                sTarget.ConvertScene(m_pScene);
            bResult = cExporter.Export(m_pScene);
            if (!bResult)
                EyePrintf(g_pSysApp, "<error> Unable to write the FBX file [%s]: %s.\n", m_strPath.c_str(),
                          cExporter.GetLastError().c_str());
        }
    }
    // Success, failed materials, a failed write and a cancel all arrive here; bResult is still
    // false unless the exporter wrote the scene.
    ResetExport();
    return bResult;
}

// The UV set name must equal the name of the texture coordinate element that ExportObject creates,
// "uv0", or the texture would refer to a set the mesh lacks.
FbxFileTexture* CTreeGeometryFBXExporter::MakeTexture(const std::string& strName, const std::string& strFile)
{
    FbxFileTexture* pTexture = m_pManager->Make<FbxFileTexture>(strName);
    pTexture->m_nTextureTypeUse = 0;
    pTexture->m_nMappingType = 0;
    pTexture->m_bUseMaterial = true;
    pTexture->m_bUVSwap = false;
    pTexture->m_bPremultiplyAlpha = false;
    pTexture->m_nBlendMode = 4;
    pTexture->m_strFileName = strFile;
    pTexture->m_strRelativeFileName = strFile;
    pTexture->m_strUVSet = "uv0";
    return pTexture;
}

void CTreeGeometryFBXExporter::ExportMaterials()
{
    // Map 0 feeds the diffuse colour, map 1 the transparency and map 2 the normal map. Opacity and
    // normal have no constant as a fallback: without a texture nothing is connected.
    for (const auto& [nId, rMaterial] : m_pContext->m_mapMaterials)
    {
        FbxSurfacePhong* pPhong = m_pManager->Make<FbxSurfacePhong>(rMaterial.m_strName);
        // A map counts as textured when its enable flag is set and it names a file; a name left in
        // a disabled map is ignored.
        auto Textured = [&rMap = rMaterial.m_aMaps](int nMap) {
            return (rMap[nMap].m_uiFlags & CAssets::c_uiTexEnabled) != 0 &&
                   !rMap[nMap].m_strTexFilename.empty();
        };
        pPhong->m_bDiffuseSet = true;
        if (Textured(0))
        {
            // White lets the texture show its own colours, as the diffuse colour would otherwise
            // multiply it.
            SetVector(pPhong->m_adDiffuse, 1.0, 1.0, 1.0);
            pPhong->ConnectTexture("DiffuseColor", MakeTexture(rMaterial.m_strName + "_Color",
                                                               rMaterial.m_aMaps[0].m_strTexFilename));
        }
        else
        {
            const EyeVec3& c = rMaterial.m_aMaps[0].m_vColor;
            SetVector(pPhong->m_adDiffuse, c.x, c.y, c.z);
        }
        if (Textured(1))
            pPhong->ConnectTexture("TransparentColor", MakeTexture(rMaterial.m_strName + "_Opacity",
                                                                   rMaterial.m_aMaps[1].m_strTexFilename));
        if (Textured(2))
            pPhong->ConnectTexture("NormalMap", MakeTexture(rMaterial.m_strName + "_Normal",
                                                            rMaterial.m_aMaps[2].m_strTexFilename));
        m_mapFbxMaterials[nId] = pPhong;
    }
    m_mapFbxMaterials[-1] = m_pManager->Make<FbxSurfacePhong>("Default");
}

// Packs the textures of each exported material, makes its scene material and adds it to the game
// material file. It reports success even when the packer or the material file failed, so the
// geometry is still exported; a cancel is noticed by ExportScene's own check.
bool CTreeGeometryFBXExporter::ExportGameMaterials()
{
    CExportContext& rContext = *m_pContext;
    CExportManager* pExportManager = CExportManager::Instance();
    pExportManager->SetProgress("Packing textures", 0.0f);
    EyeXMLStreamWriter cMaterialFile;
    const std::string strGameMaterials = WithoutExtension(m_strPath) + ".gxgmat";
    // Without this file the loop still packs textures and fills the scene; just the calls that
    // write to it are left out.
    const bool bMaterialFile = rContext.WriteGameMaterialFileHeader(cMaterialFile, strGameMaterials);
    const int nLodMode = rContext.m_sOptions.m_eLodMode;
    const size_t uiCount = rContext.m_mapMaterials.size();
    size_t k = 0;
    bool bWarned = false;
    // Packing renders with the program's OpenGL context.
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    // A texture's object name: its file name without folder and extension.
    const auto TextureName = [](const std::string& strFile)
    {
        const std::string strName = FileNameOf(strFile);
        const size_t uiDot = strName.rfind('.');
        return uiDot == std::string::npos ? strName : strName.substr(0, uiDot);
    };
    for (auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        pExportManager->SetProgress("Packing textures", static_cast<float>(k++) /
                                                            static_cast<float>(std::max<size_t>(uiCount, 1)));
        const bool bBillboard = rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos;
        // Billboard materials are exported in modes 2 and 3, the others in every mode but 3: mode
        // 1 gives the tree alone, mode 2 both, mode 3 billboards alone. A skipped material is
        // missing from the map, so polygons using it would get the default material.
        if (bBillboard ? !(nLodMode == 2 || nLodMode == 3) : nLodMode == 3)
            continue;
        FbxSurfacePhong* pPhong = m_pManager->Make<FbxSurfacePhong>(rMaterial.m_strName);
        std::vector<SPackedTexture> vPacked;
        if (PackMaterialTextures(rContext, rMaterial, m_strPath, vPacked, true, nullptr))
        {
            // The material shows the first two outputs: colour and normal.
            std::vector<SPackedTexture> vShown = vPacked;
            // The copy is padded or cut to two entries so both can be read without a check, while
            // vPacked keeps the packer's real number of outputs for WriteGameMaterial.
            vShown.resize(2);
            if (vShown[0].m_bUsed)
            {
                // A used first output sets the diffuse colour in any case: white under a texture,
                // the packed constant without one.
                pPhong->m_bDiffuseSet = true;
                if (!vShown[0].m_strFile.empty())
                {
                    pPhong->m_adDiffuse[0] = pPhong->m_adDiffuse[1] = pPhong->m_adDiffuse[2] = 1.0;
                    pPhong->ConnectTexture(
                        "DiffuseColor", MakeTexture(TextureName(vShown[0].m_strFile), vShown[0].m_strFile));
                }
                else
                    for (int c = 0; c < 3; ++c)
                        pPhong->m_adDiffuse[c] = vShown[0].m_vColor[c];
            }
            if (vShown[1].m_bUsed && !vShown[1].m_strFile.empty())
                pPhong->ConnectTexture("NormalMap",
                                       MakeTexture(TextureName(vShown[1].m_strFile), vShown[1].m_strFile));
        }
        else if (!bWarned)
        {
            EyePrintf(
                g_pSysApp,
                "<warning> The texture packer \"%s\" could not be used: the game materials of %s name no "
                "packed textures.\n",
                rContext.m_sOptions.m_strTexturePacking.c_str(), FileNameOf(m_strPath).c_str());
            bWarned = true;
        }
        // Stored even if packing failed, so that polygons still find a material with the right
        // name.
        m_mapFbxMaterials[nId] = pPhong;
        // Written even without packed textures, so that the file holds the materials its count announces.
        if (bMaterialFile)
            rContext.WriteGameMaterial(cMaterialFile, rMaterial, vPacked, bBillboard);
        // Leaving the loop early still stores the default material and closes the material file
        // below.
        if (pExportManager->CheckCancel())
            break;
    }
    m_mapFbxMaterials[-1] = m_pManager->Make<FbxSurfacePhong>("Default");
    if (bMaterialFile)
        cMaterialFile.EndAll();
    return true;
}

// Makes a start and an end joint for the bone and then walks its children. Each joint's
// translation is relative to the joint above it. A child that begins exactly where its parent ends
// uses the parent's end joint as its start, which keeps a chain of bones connected; other children
// hang from the parent's start joint. The first call for a root passes null for all three parent
// arguments.
void CTreeGeometryFBXExporter::ExportBone(SExportBone* pBone, SExportBone* pParent, FbxNode* pParentStart,
                                          FbxNode* pParentEnd)
{
    double t[3] = {pBone->m_vStart.x, pBone->m_vStart.y, pBone->m_vStart.z};
    if (pParent != nullptr)
        SetVector(t, static_cast<double>(pBone->m_vStart.x) - static_cast<double>(pParent->m_vStart.x),
                  static_cast<double>(pBone->m_vStart.y) - static_cast<double>(pParent->m_vStart.y),
                  static_cast<double>(pBone->m_vStart.z) - static_cast<double>(pParent->m_vStart.z));
    FbxNode* pStart = nullptr;
    // The exact comparison works because both sides are differences to the parent's start taken in
    // double precision. With a parent from z 1 to z 3 and a child starting at z 3, t and the end
    // joint's translation are both (0, 0, 2). Bones of different m_pNode get separate joints even
    // when they touch.
    if (pParent != nullptr && pParentEnd != nullptr && pParentEnd->m_adTranslation[0] == t[0] &&
        pParentEnd->m_adTranslation[1] == t[1] && pParentEnd->m_adTranslation[2] == t[2] &&
        pBone->m_pNode == pParent->m_pNode)
        pStart = pParentEnd;
    else
    {
        FbxSkeleton* pSkeleton = m_pManager->Make<FbxSkeleton>("");
        pSkeleton->m_dSize = pBone->m_fRadius * 100.0;
        pStart = m_pManager->Make<FbxNode>("Bone_" + std::to_string(pBone->m_nId) + "_Start");
        SetVector(pStart->m_adTranslation, t[0], t[1], t[2]);
        pStart->SetNodeAttribute(pSkeleton);
        if (pParent != nullptr)
        {
            pSkeleton->m_nSkeletonType = 2;
            // t was measured from the parent's start, so the new joint must hang there and not
            // from the end joint.
            pParentStart->AddChild(pStart);
        }
        else if (m_pRootBoneNode == nullptr)
        {
            pSkeleton->m_nSkeletonType = 0;
            m_pScene->GetRootNode()->AddChild(pStart);
            // Overrides the numbered name given above; this branch is reached when the skeleton
            // has a single root bone.
            pStart->m_strName = "Root";
        }
        else
        {
            pSkeleton->m_nSkeletonType = 2;
            m_pRootBoneNode->AddChild(pStart);
        }
    }
    FbxSkeleton* pEndSkeleton = m_pManager->Make<FbxSkeleton>("");
    pEndSkeleton->m_nSkeletonType = 2;
    pEndSkeleton->m_dSize = pBone->m_fRadius * 100.0;
    FbxNode* pEnd = m_pManager->Make<FbxNode>("Bone_" + std::to_string(pBone->m_nId) + "_End");
    SetVector(pEnd->m_adTranslation, static_cast<double>(pBone->m_vEnd.x) - pBone->m_vStart.x,
              static_cast<double>(pBone->m_vEnd.y) - pBone->m_vStart.y,
              static_cast<double>(pBone->m_vEnd.z) - pBone->m_vStart.z);
    pStart->AddChild(pEnd);
    pEnd->SetNodeAttribute(pEndSkeleton);
    // Entered before the children are visited, because the test against cycles below looks for the
    // id in this map. For a joined bone the start node kept here is its parent's end joint.
    m_mapBoneNodes[pBone->m_nId] = {pBone, pStart, pEnd};
    // The loop runs over a copy, so nothing the recursion does to the bones can disturb it.
    const std::vector<uint32_t> vChildren = pBone->m_vChildren;
    for (uint32_t nChild : vChildren)
    {
        // A bone already exported (a cycle of ids) is not walked again.
        if (m_mapBoneNodes.count(nChild) != 0)
            continue;
        SExportBone& rChild = m_pContext->m_mapBones[nChild];
        ExportBone(&rChild, pBone, pStart, pEnd);
    }
}

// Binds one control point to one or two joints and makes the clusters as they are first needed.
// rClusters belongs to a single mesh, so the same joint gets a separate cluster in each mesh it
// moves. Without exported bones it does nothing.
void CTreeGeometryFBXExporter::AddSkinWeight(const float p[3], int nBoneId, int nControlPoint,
                                             std::map<FbxNode*, FbxCluster*>& rClusters)
{
    if (m_mapBoneNodes.empty())
        return;
    auto Cluster = [this, &rClusters](FbxNode* pJoint)
    {
        // The reference into the map lets the new cluster be stored by plain assignment; later
        // points on the same joint find it there.
        FbxCluster*& rpCluster = rClusters[pJoint];
        if (rpCluster == nullptr)
        {
            rpCluster = m_pManager->Make<FbxCluster>("");
            rpCluster->m_pLink = pJoint;
            rpCluster->m_nLinkMode = 0;
        }
        return rpCluster;
    };
    uint32_t nId = static_cast<uint32_t>(nBoneId);
    // A point without a bone follows the skeleton's root: the extra "Root" joint if there is one,
    // else the bone reached by climbing from the first map entry through its parents.
    if (nBoneId <= 0)
    {
        if (m_pRootBoneNode != nullptr)
        {
            Cluster(m_pRootBoneNode)->AddControlPointIndex(nControlPoint, 1.0);
            return;
        }
        nId = m_mapBoneNodes.begin()->first;
        // The limit ends the climb when parent ids form a cycle.
        for (int nGuard = 0; nGuard < 100000; ++nGuard)
        {
            auto it = m_mapBoneNodes.find(nId);
            if (it == m_mapBoneNodes.end() || it->second.m_pBone->m_nParentId == 0 ||
                m_mapBoneNodes.count(it->second.m_pBone->m_nParentId) == 0)
                break;
            nId = it->second.m_pBone->m_nParentId;
        }
    }
    auto it = m_mapBoneNodes.find(nId);
    // A bone that was not exported binds to the root of the lowest bone.
    if (it == m_mapBoneNodes.end())
    {
        // The second call goes no deeper: the climb stops at a bone that is in the map, so its
        // lookup succeeds.
        AddSkinWeight(p, 0, nControlPoint, rClusters);
        return;
    }
    const SBoneNodes& R = it->second;
    // Rigid binding gives the point to the bone's start joint with full weight.
    if (!SmoothBones())
    {
        Cluster(R.m_pStartNode)->AddControlPointIndex(nControlPoint, 1.0);
        return;
    }
    const EyeVec3 vAxis = R.m_pBone->m_vEnd - R.m_pBone->m_vStart;
    const float L = std::sqrt(vAxis.x * vAxis.x + vAxis.y * vAxis.y + vAxis.z * vAxis.z);
    const float dx = p[0] - R.m_pBone->m_vStart.x, dy = p[1] - R.m_pBone->m_vStart.y,
                dz = p[2] - R.m_pBone->m_vStart.z;
    // This is the straight distance from the bone's start, not a projection on its axis, so a
    // point far out to the side also counts as far along the bone.
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    float f = d / L;
    // A bone of length zero divides by zero and gives infinity or NaN; both are treated as lying
    // at the bone's end.
    if (!std::isfinite(f))
        f = 1.0f;
    f = std::min(std::max(f, 0.0f), 1.0f);
    // The square root moves weight to this bone quickly: a quarter of the way along, f is 0.25,
    // the bone gets 0.5 and its parent 0.5. At the start the bone keeps 0.00001, and from the end
    // onwards it has the full weight and the parent 0.
    const float w = f < 1e-5f ? 1e-5f : std::sqrt(f);
    Cluster(R.m_pStartNode)->AddControlPointIndex(nControlPoint, w);
    if (R.m_pBone->m_nParentId != 0)
    {
        auto itParent = m_mapBoneNodes.find(R.m_pBone->m_nParentId);
        if (itParent != m_mapBoneNodes.end())
            Cluster(itParent->second.m_pStartNode)->AddControlPointIndex(nControlPoint, 1.0 - w);
    }
}

// Exports one object and then its children recursively. It makes a node, then as the options and
// data allow a mesh with its skin, leaf instances, a spine curve and wind caches. With bones
// included, nodes stay untranslated and points remain in model space; without them each node
// carries the offset and points are relative to the pivot. These two choices must change together.
void CTreeGeometryFBXExporter::ExportObject(const SExportHierarchy& rObject, FbxNode* pParent)
{
    CExportManager* pExportManager = CExportManager::Instance();
    if (pExportManager->CheckCancel())
        return;
    const SExportOptions& o = m_pContext->m_sOptions;
    const bool bGame = IsGame();
    if (bGame || !m_bAnimated)
    {
        // Animated plain exports do not count here, as ExportWindCaches advances the same counter
        // once per frame. Games count objects, since they write no caches.
        const uint32_t nTotal = bGame ? m_pContext->m_nNumObjects : m_nProgressTotal;
        pExportManager->SetProgress("Exporting geometry", nTotal > 0 ? static_cast<float>(m_nProgressStep) /
                                                                           static_cast<float>(nTotal)
                                                                     : 0.0f);
        ++m_nProgressStep;
    }
    const SExportHierarchy& O = rObject;
    const bool bBones = o.m_bIncludeBones;
    if (pParent == nullptr)
        pParent = m_pScene->GetRootNode();
    FbxNode* N = m_pManager->Make<FbxNode>(O.m_strName);
    if (!bBones)
        Transform(O.m_vRelativePosition, N->m_adTranslation);
    pParent->AddChild(N);
    // Positions relative to the object's pivot, unless bones keep them in model space.
    auto Local = [&](const EyeVec3& v) { return bBones ? v : v - O.m_vPosition; };

    FbxMesh* pObjectMesh = nullptr;
    FbxNurbsCurve* pSpineCurve = nullptr;
    // An object without vertices (the root of a grouped export, say) carries no mesh.
    if ((o.m_bInclude3dGeometry || bGame) && !O.m_vVertices.empty())
    {
        FbxMesh* pMesh = m_pManager->Make<FbxMesh>(O.m_strName);
        pObjectMesh = pMesh;
        // Layers 0 and 1 (and 2 for games) are made before any is held: making one moves the others.
        pMesh->GetLayer(bGame ? 2 : 1);
        FbxLayer* pLayer0 = pMesh->GetLayer(0);
        FbxLayer* pLayer1 = pMesh->GetLayer(1);
        FbxLayerElement* pMaterials = pMesh->CreateElement(FbxLayerElement::eMaterial, "material");
        pMaterials->m_nMapping = 3;
        // One entry per polygon; the lower bound of 0 keeps a negative count from turning into a
        // huge size.
        pMaterials->m_vIndex.assign(static_cast<size_t>(std::max(O.m_nNumPolygons, 0)), 0);
        FbxLayerElement* pNormals = pMesh->CreateElement(FbxLayerElement::eNormal, "normal");
        FbxLayerElement* pUV = pMesh->CreateElement(FbxLayerElement::eUV, "uv0");
        FbxLayerElement* pColors = pMesh->CreateElement(FbxLayerElement::eVertexColor, "color");
        FbxLayerElement* pBlend = pMesh->CreateElement(FbxLayerElement::eUV, "blend_ao");
        pLayer0->m_pMaterials = pMaterials;
        pLayer0->m_pNormals = pNormals;
        pLayer0->m_pDiffuseUV = pUV;
        pLayer0->m_pVertexColors = pColors;
        // Layer 0 holds the visible texture coordinates as "uv0", layer 1 the blend weight and
        // ambient occlusion as a coordinate pair, and layer 2, for games, the lightmap.
        pLayer1->m_pDiffuseUV = pBlend;
        FbxLayerElement* pLightmap = nullptr;
        if (bGame)
        {
            pLightmap = pMesh->CreateElement(FbxLayerElement::eUV, "lightmap");
            pMesh->GetLayer(2)->m_pDiffuseUV = pLightmap;
        }
        N->SetNodeAttribute(pMesh);
        N->m_nShadingMode = 5;

        // Control points are the distinct points of the object, one per entry of m_vIndices, while
        // normals, coordinates and colours below are stored per vertex. If entry 12 of m_vIndices
        // is 40, control point 12 takes the position of vertex 40. Vertices at a seam can
        // therefore share a point and differ in the rest.
        pMesh->InitControlPoints(O.m_vIndices.size());
        std::map<FbxNode*, FbxCluster*> mapClusters;
        for (size_t i = 0; i < O.m_vIndices.size(); ++i)
        {
            const SExportVertex& v = O.m_vVertices[O.m_vIndices[i]];
            double p[3];
            // A vertex position is an offset from its anchor, so the two are added before the
            // pivot is taken off and the export transform applied.
            Transform(Local(v.m_vAnchor + v.m_vPosition), p);
            pMesh->m_vControlPoints[i] = {p[0], p[1], p[2], 1.0};
            if (bBones)
            {
                const float af[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                                     static_cast<float>(p[2])};
                AddSkinWeight(af, v.m_nBoneId, static_cast<int>(i), mapClusters);
            }
        }
        const size_t uiVertices = O.m_vVertices.size();
        pNormals->m_vDirect.reserve(uiVertices * 4);
        pUV->m_vDirect.reserve(uiVertices * 2);
        pColors->m_vDirect.reserve(uiVertices * 4);
        pBlend->m_vDirect.reserve(uiVertices * 2);
        for (const SExportVertex& v : O.m_vVertices)
        {
            const EyeVec3 n = m_pContext->TransformDirection(v.m_vNormal);
            pNormals->m_vDirect.insert(pNormals->m_vDirect.end(), {n.x, n.y, n.z, 1.0});
            pUV->m_vDirect.insert(pUV->m_vDirect.end(), {v.m_vTexCoord.x, v.m_vTexCoord.y});
            // The vertex alpha is passed on for games alone; the plain export writes it as opaque.
            pColors->m_vDirect.insert(pColors->m_vDirect.end(), {v.m_vColor.x, v.m_vColor.y, v.m_vColor.z,
                                                                 bGame ? v.m_fColorAlpha : 1.0});
            pBlend->m_vDirect.insert(pBlend->m_vDirect.end(), {v.m_fBlend, v.m_fAmbientOcclusion});
            if (pLightmap != nullptr)
                pLightmap->m_vDirect.insert(pLightmap->m_vDirect.end(),
                                            {v.m_vLightmapUV.x, v.m_vLightmapUV.y});
        }
        for (const auto& [nMaterial, vPolygons] : O.m_mapPolygons)
        {
            // An id without a material draws with the default material.
            const int nIndex = N->AddMaterial(MaterialFor(nMaterial));
            for (const SExportPolygon& sPolygon : vPolygons)
            {
                pMesh->BeginPolygon(nIndex, -1, -1, false);
                // A missing fourth point or a missing fourth vertex is enough to make the polygon
                // a triangle.
                const bool bTriangle = sPolygon.m_anPoints[3] == SExportPolygon::c_uiNone ||
                                       sPolygon.m_anVertices[3] == SExportPolygon::c_uiNone;
                const int nCorners = bTriangle ? 3 : 4;
                for (int c = 0; c < nCorners; ++c)
                {
                    // A quad that repeats a point loses the repeated corner: points 5, 6, 6, 8
                    // become the triangle 5, 6, 8. The index pushes below are skipped with it, so
                    // they stay in step with the corners.
                    if (c > 0 && !bTriangle && sPolygon.m_anPoints[c] == sPolygon.m_anPoints[c - 1])
                        continue;
                    const int nVertex = static_cast<int>(sPolygon.m_anVertices[c]);
                    // The texture coordinate index travels as AddPolygon's second argument; the
                    // other elements get theirs by the pushes that follow, exactly one for each
                    // corner added.
                    pMesh->AddPolygon(static_cast<int>(sPolygon.m_anPoints[c]), nVertex);
                    pNormals->m_vIndex.push_back(nVertex);
                    pColors->m_vIndex.push_back(nVertex);
                    pBlend->m_vIndex.push_back(nVertex);
                    if (pLightmap != nullptr)
                        pLightmap->m_vIndex.push_back(nVertex);
                }
                pMesh->EndPolygon();
            }
        }
        if (bBones && !mapClusters.empty())
        {
            FbxSkin* pSkin = m_pManager->Make<FbxSkin>("");
            // The clusters in the order their joints were made: the map's order is that of the joints'
            // addresses, which differs from run to run and would make the same tree's files differ.
            std::vector<std::pair<FbxNode*, FbxCluster*>> vClusters(mapClusters.begin(), mapClusters.end());
            std::sort(vClusters.begin(), vClusters.end(),
                      [](const auto& a, const auto& b) { return a.first->m_nId < b.first->m_nId; });
            for (auto& [pJoint, pCluster] : vClusters)
            {
                // Records where the joint stands at binding time. The complete chain of joints
                // must exist by now, which is why the bones are exported before any object.
                pCluster->m_sTransformLink = pJoint->EvaluateGlobalTransform();
                pSkin->AddCluster(pCluster);
            }
            pMesh->AddDeformer(pSkin);
        }
    }

    if (!bGame && o.m_bIncludeLeafReferences)
    {
        for (const auto& [nMaterial, vBatches] : O.m_mapLeafReferences)
        {
            // All leaves of one material hang under a group node with the material's name and
            // share a single mesh; what differs per leaf is the node's name, material and
            // transform.
            const std::string strName = m_pContext->m_mapMaterials[nMaterial].m_strName;
            FbxNode* pGroup = m_pManager->Make<FbxNode>(strName);
            N->AddChild(pGroup);
            FbxMesh* pReference = m_pManager->Make<FbxMesh>(strName);
            FbxLayerElement* pMaterialLayer =
                pReference->CreateElement(FbxLayerElement::eMaterial, "MaterialLayer");
            pMaterialLayer->m_nMapping = 3;
            pMaterialLayer->m_vIndex.assign(1, 0);
            pReference->GetLayer(0)->m_pMaterials = pMaterialLayer;
            // The shared mesh is a plain triangle with its tip at the origin, one unit high and
            // one wide, so each instance is placed by its attachment point.
            pReference->m_vControlPoints = {{0, 0, 0, 1}, {0.5, 1, 0, 1}, {-0.5, 1, 0, 1}};
            pReference->BeginPolygon(0, -1, -1, true);
            for (int c = 0; c < 3; ++c)
                pReference->AddPolygon(c, -1);
            pReference->EndPolygon();
            for (const SExportBatch* pBatch : vBatches)
            {
                FbxNode* pInstance = m_pManager->Make<FbxNode>(UniqueNodeName(strName + " Instance"));
                pInstance->SetNodeAttribute(pReference);
                pInstance->m_nShadingMode = 5;
                pInstance->AddMaterial(MaterialFor(pBatch->m_nMaterial));
                pGroup->AddChild(pInstance);
                Transform(Local(pBatch->m_vLeafPosition), pInstance->m_adTranslation);
                // The factor turns degrees into radians: 90 becomes about 1.5708.
                const double dAngle = pBatch->m_fLeafRotationAngle * 0.017453292;
                const double c = std::cos(dAngle), s = std::sin(dAngle);
                const double a[3] = {pBatch->m_vLeafRotationAxis.x, pBatch->m_vLeafRotationAxis.y,
                                     pBatch->m_vLeafRotationAxis.z};
                // Together with the loop below this is the axis-angle formula: cos times the
                // identity, plus (1 - cos) times the axis' outer product, plus sin times this
                // cross-product matrix. It needs an axis of unit length. A turn of 90 degrees
                // about Z sends the X axis to (0, 1, 0).
                const double cross[3][3] = {{0, -a[2], a[1]}, {a[2], 0, -a[0]}, {-a[1], a[0], 0}};
                FbxMatrix sRotation;
                // The export transform's scale along each axis: the instances grow with the tree.
                double adScale[3] = {1.0, 1.0, 1.0};
                for (int i = 0; i < 3; ++i)
                {
                    // R e_i (column i of R), then T applied to it: the rotation's image of axis i.
                    const EyeVec3 vColumn(
                        static_cast<float>((i == 0 ? c : 0.0) + (1 - c) * a[0] * a[i] + s * cross[0][i]),
                        static_cast<float>((i == 1 ? c : 0.0) + (1 - c) * a[1] * a[i] + s * cross[1][i]),
                        static_cast<float>((i == 2 ? c : 0.0) + (1 - c) * a[2] * a[i] + s * cross[2][i]));
                    const EyeVec3 vImage = m_pContext->TransformPosition(vColumn);
                    sRotation.m[0][i] = vImage.x;
                    sRotation.m[1][i] = vImage.y;
                    sRotation.m[2][i] = vImage.z;
                    const EyeVec3 vUnit = m_pContext->TransformPosition(
                        EyeVec3(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f));
                    // The length of a transformed unit axis is the export scale along it. With a
                    // transform that scales by 0.3, a leaf of scale 2 ends up with a scaling of
                    // 0.6.
                    adScale[i] = std::sqrt(static_cast<double>(vUnit.x) * vUnit.x +
                                           static_cast<double>(vUnit.y) * vUnit.y +
                                           static_cast<double>(vUnit.z) * vUnit.z);
                }
                sRotation.ToEuler(pInstance->m_adRotation);
                SetVector(pInstance->m_adScaling, pBatch->m_fScale * adScale[0],
                          pBatch->m_fScale * adScale[1], pBatch->m_fScale * adScale[2]);
            }
        }
    }

    if (!bGame && o.m_bIncludeBranchSpines && !O.m_vSpinePoints.empty())
    {
        const std::string strName = O.m_strName + "_Spine";
        FbxNurbsCurve* pCurve = m_pManager->Make<FbxNurbsCurve>(strName);
        pSpineCurve = pCurve;
        const size_t n = O.m_vSpinePoints.size();
        // The curve is a chain of cubic pieces with two helper points between neighbouring spine
        // points: 4 spine points give 10 control points, with the spine points at 0, 3, 6 and 9.
        const size_t uiPoints = 3 * n - 2;
        pCurve->m_nOrder = 4;
        pCurve->m_nDimension = 3;
        pCurve->m_vControlPoints.assign(uiPoints, {0, 0, 0, 1});
        for (size_t i = 0; i < n; ++i)
        {
            const float* af = O.m_vSpinePoints[i].m_af;
            double q[3];
            Transform(Local(EyeVec3(af[0], af[1], af[2])), q);
            pCurve->m_vControlPoints[3 * i] = {q[0], q[1], q[2], 1.0};
        }
        for (size_t i = 0; i + 1 < n; ++i)
            for (size_t k = 0; k < 4; ++k)
            {
                const double a = pCurve->m_vControlPoints[3 * i][k],
                             b = pCurve->m_vControlPoints[3 * i + 3][k];
                // The helpers lie a quarter and three quarters of the way along the straight line:
                // between 0 and 4 they are 1 and 3. The fourth component runs through the same sum
                // and stays 1.
                pCurve->m_vControlPoints[3 * i + 1][k] = (3 * a + b) * 0.25;
                pCurve->m_vControlPoints[3 * i + 2][k] = (a + 3 * b) * 0.25;
            }
        pCurve->m_vKnots = SpineKnots(uiPoints);
        FbxNode* pSpine = m_pManager->Make<FbxNode>(strName);
        pSpine->SetNodeAttribute(pCurve);
        // The spine's node is a sibling of the object's node, not its child, so it needs the same
        // offset to lie on the object.
        if (!bBones)
            Transform(O.m_vRelativePosition, pSpine->m_adTranslation);
        pParent->AddChild(pSpine);
    }

    // A growth animation rebuilds the objects at every frame step, under the object being cached:
    // wind caches are written for wind-only animations (the scene says so once).
    if (!bGame && o.m_bAnimationWind && !o.m_bAnimationGrowth &&
        (!O.m_vVertices.empty() || pSpineCurve != nullptr))
        ExportWindCaches(O, pObjectMesh, pSpineCurve);

    for (const SExportHierarchy* pChild : O.m_vChildren)
    {
        if (pExportManager->CheckCancel())
            break;
        // Passing N makes the child's offset relative to this object's node.
        ExportObject(*pChild, N);
    }
}

CTreeGeometryFBXExporter::SPointCache2Header::SPointCache2Header()
{
    std::memset(m_acSignature, 0, sizeof(m_acSignature));
    // Copies the 11 letters without a terminator; the rest of the field keeps the zeros set above.
    std::memcpy(m_acSignature, "POINTCACHE2", 11);
}

// Makes an object's name usable as one folder or file name: "Oak:1/a" becomes "Oak_1_a", ".."
// becomes "_.." and an empty name becomes "_". Two names that differ just in replaced characters
// give the same result.
std::string CTreeGeometryFBXExporter::SafePathPart(const std::string& strName)
{
    std::string s = strName;
    for (char& c : s)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || static_cast<unsigned char>(c) < 32)
            c = '_';
    // "." and ".." would name the folder itself or its parent.
    if (s.empty() || s == "." || s == "..")
        s = "_" + s;
    return s;
}

// Writes the object's moving points, and those of its spine, one wind frame after another, and
// attaches the cache files to the mesh and the curve. The points must come in the order of the
// control points ExportObject made, as the cache holds bare positions. PC2 files are written
// directly here, while the other formats go through the cache object. An object cache that cannot
// be opened ends the method with a warning and the export goes on.
void CTreeGeometryFBXExporter::ExportWindCaches(const SExportHierarchy& O, FbxMesh* pMesh,
                                                FbxNurbsCurve* pSpine)
{
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    CExportManager* pExportManager = CExportManager::Instance();
    const std::string strFileName = FileNameOf(m_strPath);
    const std::string strObject = SafePathPart(O.m_strName);
    // For "oak.fbx" and an object "Leaves" this is "oak_fpc/Leaves/", so each object has a folder
    // of its own below the target's folder.
    const std::string strRelative = SafePathPart(WithoutExtension(strFileName)) + "_fpc/" + strObject + "/";
    const size_t uiSlash = m_strPath.find_last_of("/\\");
    const std::string strFolder =
        uiSlash == std::string::npos ? std::string() : m_strPath.substr(0, uiSlash + 1);
    const std::string strAbsolute = strFolder + strRelative;
    // The result is not looked at here; a folder that could not be made shows up as a failed open
    // below.
    QDir().mkpath(QString::fromStdString(strAbsolute));
    const bool bPc2 = o.m_nCacheFBXFormat == 2;

    // A cache's file names and format: Maya's (one ".xml" per channel) or PC2's (the stem + ".pc2").
    auto NameCache =
        [&](FbxCache* pCache, const std::string& strChannel, const std::string& strStem, bool bPc2Names)
    {
        const std::string strFile = bPc2Names ? strStem + ".pc2" : SafePathPart(strChannel) + ".xml";
        // The scene keeps both names: the relative one does not depend on where the export folder
        // lies, the absolute one is used for opening the file here.
        pCache->m_strRelativeFile = strRelative + strFile;
        pCache->m_strAbsoluteFile = strAbsolute + strFile;
        pCache->m_nFormat = bPc2Names ? 1 : 2;
    };
    auto MakeCache = [&](const std::string& strChannel, const std::string& strStem, FbxGeometryBase* pTarget,
                         bool bPc2Names)
    {
        FbxCache* pCache = m_pManager->Make<FbxCache>(strChannel);
        NameCache(pCache, strChannel, strStem, bPc2Names);
        FbxVertexCacheDeformer* pDeformer = m_pManager->Make<FbxVertexCacheDeformer>(strChannel);
        pDeformer->m_pCache = pCache;
        pDeformer->m_strChannelName = strChannel;
        // There is no target when the geometry itself is left out of the export; the cache is then
        // written without a mesh to hang it on.
        if (pTarget != nullptr)
            pTarget->m_vDeformers.push_back(pDeformer);
        return pCache;
    };
    // The spine's cache starts with Maya's names; only an object with vertices, whose frames fill it,
    // turns it into a PC2 file.
    FbxCache* pSpineCache =
        pSpine != nullptr ? MakeCache(O.m_strName + "_Spine", strObject + "_Spine", pSpine, false) : nullptr;
    if (O.m_vVertices.empty())
        return;
    if (pSpineCache != nullptr && bPc2)
        NameCache(pSpineCache, O.m_strName + "_Spine", strObject + "_Spine", true);
    FbxCache* pObjectCache = MakeCache(O.m_strName, strObject, pMesh, bPc2);

    // The same count as for the curve in ExportObject. Zero is handled apart because 3 * 0 - 2
    // would wrap around in unsigned arithmetic.
    const size_t uiSpinePoints = O.m_vSpinePoints.empty() ? 0 : 3 * O.m_vSpinePoints.size() - 2;
    FILE* pObjectFile = nullptr;
    FILE* pSpineFile = nullptr;
    SPointCache2Header sHeader;
    // A first estimate, frame rate times length, that holds the place in the header; the true
    // count replaces it at the end.
    sHeader.m_nNumSamples = static_cast<int32_t>(o.m_fAnimationFPS * o.m_fAnimationLength);
    if (bPc2)
    {
        pObjectFile = std::fopen(pObjectCache->m_strAbsoluteFile.c_str(), "wb");
        if (pObjectFile == nullptr)
        {
            EyePrintf(g_pSysApp, "<warning> Unable to write the vertex cache [%s].\n",
                      pObjectCache->m_strAbsoluteFile.c_str());
            return;
        }
        sHeader.m_nNumPoints = static_cast<int32_t>(O.m_vIndices.size());
        std::fwrite(&sHeader, sizeof(sHeader), 1, pObjectFile);
        if (pSpineCache != nullptr)
        {
            pSpineFile = std::fopen(pSpineCache->m_strAbsoluteFile.c_str(), "wb");
            // A spine file that cannot be opened stays null, and the loop then writes the object's
            // frames alone.
            if (pSpineFile != nullptr)
            {
                SPointCache2Header sSpine = sHeader;
                sSpine.m_nNumPoints = static_cast<int32_t>(uiSpinePoints);
                std::fwrite(&sSpine, sizeof(sSpine), 1, pSpineFile);
            }
        }
    }
    else
    {
        const bool bMcx = o.m_nCacheFBXFormat == 1;
        if (!pObjectCache->OpenFileForWrite(o.m_bCacheFBXFilePerFrame, o.m_fAnimationFPS, O.m_strName, bMcx))
        {
            EyePrintf(g_pSysApp, "<warning> Unable to write the vertex cache [%s].\n",
                      pObjectCache->m_strAbsoluteFile.c_str());
            return;
        }
        // Clearing the pointer marks the spine cache as unusable, which the loop and the closing
        // code test for.
        if (pSpineCache != nullptr &&
            !pSpineCache->OpenFileForWrite(o.m_bCacheFBXFilePerFrame, o.m_fAnimationFPS,
                                           O.m_strName + "_Spine", bMcx))
            pSpineCache = nullptr;
    }

    // Positions of the object's distinct points: without bones relative to its pivot, then T.
    auto Transform = [&](std::vector<float>& v, size_t uiCount)
    {
        // The loop variable is a signed int, the form every OpenMP version accepts. Each pass
        // touches just its own three floats, so the points can be handled in parallel.
        const int n = static_cast<int>(uiCount);
#pragma omp parallel for schedule(static)
        for (int i = 0; i < n; ++i)
        {
            // Repeats what Local and the export transform do to the mesh in ExportObject; if the
            // two differed, the object would jump when its cache starts to play.
            EyeVec3 p(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
            if (!o.m_bIncludeBones)
                p = p - O.m_vPosition;
            p = rContext.TransformPosition(p);
            v[3 * i] = p.x;
            v[3 * i + 1] = p.y;
            v[3 * i + 2] = p.z;
        }
    };
    const float afInstance[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    const double dFrameSeconds = 1.0 / (o.m_fAnimationFPS > 0.0f ? o.m_fAnimationFPS : 30.0f);
    std::vector<float> vPositions, vSpine, vCurve;
    int32_t nFrames = 0;
    rContext.BeginWindAnimation(0.0f, 10.0f);
    while (rContext.AdvanceAnimationFrame())
    {
        // A cancel leaves the loop but not the method, so the files are still completed and closed
        // below.
        if (pExportManager->CheckCancel())
            break;
        pExportManager->SetProgress("Exporting animation", m_nProgressTotal > 0
                                                               ? static_cast<float>(m_nProgressStep) /
                                                                     static_cast<float>(m_nProgressTotal)
                                                               : 0.0f);
        ++m_nProgressStep;
        rContext.ComputeWindFrame(1, O, 0, afInstance, vPositions, nullptr);
        const size_t uiPoints = vPositions.size() / 3;
        Transform(vPositions, uiPoints);
        // Computed from the frame number rather than summed up, so rounding errors do not pile up:
        // frame 3 at 25 frames a second is 0.12 seconds.
        const double dTime = nFrames * dFrameSeconds;
        if (bPc2)
            std::fwrite(vPositions.data(), sizeof(float), vPositions.size(), pObjectFile);
        else
            pObjectCache->Write(pObjectCache->GetChannelIndex(O.m_strName), dTime, vPositions.data(),
                                uiPoints);
        // The two formats show a usable spine cache differently: PC2 by its open file, the others
        // by a pointer that is still set.
        if (uiSpinePoints > 0 && (pSpineFile != nullptr || (!bPc2 && pSpineCache != nullptr)))
        {
            rContext.ComputeWindFrame(2, O, 0, afInstance, vSpine, nullptr);
            const size_t n = vSpine.size() / 3;
            Transform(vSpine, n);
            vCurve.assign(uiSpinePoints * 3, 0.0f);
            // Spine point i is control point 3i and so starts at float 9i; its two helpers follow
            // at 9i + 3 and 9i + 6. Point 1, for example, fills floats 9 to 11. The second bound
            // keeps the writes inside vCurve if the frame delivers more points than the curve has.
            for (size_t i = 0; i < n && 3 * i < uiSpinePoints; ++i)
                for (size_t k = 0; k < 3; ++k)
                    vCurve[9 * i + k] = vSpine[3 * i + k];
            for (size_t i = 0; i + 1 < n; ++i)
                for (size_t k = 0; k < 3; ++k)
                {
                    // The same quarter steps as in ExportObject, so that the cached curve has the
                    // shape of the curve in the scene.
                    const float a = vCurve[9 * i + k], b = vCurve[9 * (i + 1) + k];
                    vCurve[9 * i + 3 + k] = (3 * a + b) * 0.25f;
                    vCurve[9 * i + 6 + k] = (a + 3 * b) * 0.25f;
                }
            if (bPc2)
                std::fwrite(vCurve.data(), sizeof(float), vCurve.size(), pSpineFile);
            else
                pSpineCache->Write(0, dTime, vCurve.data(), uiSpinePoints);
        }
        ++nFrames;
    }
    // The longest cache of all objects counts; ExportScene stretches the time span to it.
    m_nCacheFrames = std::max(m_nCacheFrames, nFrames);
    if (bPc2)
    {
        // The header counts the frames written, which the loop decides.
        for (FILE* pFile : {pObjectFile, pSpineFile})
        {
            if (pFile == nullptr)
                continue;
            // Just the sample count is overwritten, at its own offset, so the rest of the header
            // and the frames stay as written. After a cancel the count thus still matches the
            // file's contents.
            std::fseek(pFile, offsetof(SPointCache2Header, m_nNumSamples), SEEK_SET);
            std::fwrite(&nFrames, sizeof(nFrames), 1, pFile);
            std::fclose(pFile);
        }
    }
    else
    {
        pObjectCache->CloseFile();
        if (pSpineCache != nullptr)
            pSpineCache->CloseFile();
    }
}

// Knots for a cubic curve of N points, N + 4 in all. The four equal values at each end make the
// curve start and finish on its first and last points. For N = 10 they are 0 0 0 0, 1 to 6, 7 7 7
// 7.
std::vector<double> CTreeGeometryFBXExporter::SpineKnots(size_t uiPoints)
{
    // Four zeros, 1 ... N - 4, then four times N - 3.
    std::vector<double> vKnots(uiPoints + 4, 0.0);
    for (size_t k = 4; k < uiPoints; ++k)
        vKnots[k] = static_cast<double>(k - 3);
    for (size_t k = uiPoints; k < uiPoints + 4; ++k)
        vKnots[k] = static_cast<double>(uiPoints) - 3.0;
    return vKnots;
}

// ---------------------------------------------------------------------------------------------
// The game variant

CTreeGeometryFBXGameExporter::CTreeGeometryFBXGameExporter() : CTreeGeometryFBXExporter(false)
{
    // At this point the object already has its derived type, so GetExtension gives the game
    // variant's extension.
    RegisterExporter(GetExtension(), this);
}

CTreeGeometryFBXGameExporter::~CTreeGeometryFBXGameExporter()
{
    // This has to happen here, while the derived GetExtension still applies; the base destructor
    // then does nothing, because the base was built without registering.
    UnregisterExporter(GetExtension(), this);
}

// Leads to the same ExportScene as the plain export; the game path is chosen there by IsGame.
bool CTreeGeometryFBXGameExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strPath = strPath;
    m_strFilename = strPath;
    m_pContext = pContext;
    return ExportScene();
}

bool CTreeGeometryFBXGameExporter::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    Ui_CExportMeshDialogGame& u = *rDialog.m_pUi;
    rDialog.SelectTextureMaxSize(2048);
    // Cleared before the row is hidden, so that an earlier tick cannot stay on out of the user's
    // sight. ExportObject writes no leaf references for games in any case.
    u.m_pIncludeLeafReferences->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pIncludeLeafReferences);
    rDialog.HideVertexPackingRows();
    return true;
}

namespace
{
// Building these two objects at program start is what enters both exporters in their registries;
// nothing else has to refer to them.
CTreeGeometryFBXExporter s_cFbxExporter;
CTreeGeometryFBXGameExporter s_cFbxGameExporter;
} // namespace

std::vector<std::string> CTreeGeometryFBXGameExporter::CompanionFiles(CExportContext& rContext,
                                                                      const std::string& strPath)
{
    // Names the planned textures and the ".gxgmat" file, the files ExportGameMaterials produces
    // beside the target.
    std::vector<std::string> vFiles = PlannedPackedTextureFiles(rContext, strPath);
    vFiles.push_back(BesideTarget(strPath, ".gxgmat"));
    return vFiles;
}
