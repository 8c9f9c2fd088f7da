/*
 * Turns an export context into a tree file for a game runtime, in two generations of the format
 * that share the RuntimeExport helpers and the templates below. In both, Export stores its
 * arguments and WriteEngineFile drives the run: it appends billboards, packs textures, walks the
 * levels object by object into vertices, indices and draw calls, then saves. Textures are packed
 * before the walk, because draw calls look up the material positions that PackMaterials records.
 * Generation 9 also needs the bounds of the whole tree before the walk, since its vertices are
 * converted against them. When no file is saved, the textures packed for it are removed again.
 */
#include "export/exporters/runtime/GameEngineExporter.h"

#include "export/TexturePacking.h"

#include "export/ExportManager.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/exporters/runtime/RuntimeVertex.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/LengthUnits.h"
#include "model/tree/TreeModel.h"

#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cfloat>

using namespace GrovixDataBuffer;

namespace RuntimeExport
{

// File name without its folder and last extension, for either kind of slash: "C:/trees/Oak.v2.xml"
// gives "Oak.v2". The folder is cut off first, so a dot in a folder name cannot shorten the
// result.
std::string BaseName(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    std::string strName = uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
    const size_t uiDot = strName.rfind('.');
    if (uiDot != std::string::npos)
        strName.resize(uiDot);
    return strName;
}

// The option is one-based, with 0 for no chosen unit: 3 selects unit index 2, while 0 takes the
// unit closest to the application's size indicator, or to 0 when there is no application object.
float UnitScaleOfExport(int nConvertUnit)
{
    const int nUnit = nConvertUnit != 0
                          ? nConvertUnit - 1
                          : FindClosestUnit(g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 0.0f);
    return GetUnitScaleInMeters(nUnit);
}

// Unit scale and axis flag are filled in even without a model; the item list then stays empty.
// Otherwise the items follow the order of the map, sorted by key.
void FillTreeInfo(CExportContext& rContext, GrovixSDK::CTreeInfoWriter& rInfo)
{
    rInfo.m_fUnitScale = UnitScaleOfExport(rContext.m_sOptions.m_nConvertUnit);
    rInfo.m_bSwapYZ = rContext.m_sOptions.m_bTransformSwapYZ ? 1 : 0;
    rInfo.m_vItems.clear();
    if (rContext.m_pModel == nullptr)
        return;
    if (const std::map<std::string, std::string>* pInfo = rContext.m_pModel->GetTreeInfo())
        for (const auto& [strKey, strValue] : *pInfo)
        {
            GrovixSDK::CTreeInfoItemWriter cItem;
            cItem.m_strKey = strKey;
            cItem.m_strValue = strValue;
            rInfo.m_vItems.push_back(cItem);
        }
}

// The name decides whether a material belongs to billboards. Mode 2 exports both kinds, mode 3
// billboard materials alone, and every other mode the rest alone.
bool IsMaterialExported(const std::string& strName, int nLodMode)
{
    const bool bBillboard = strName.find("_Billboard_Mat") != std::string::npos;
    return bBillboard ? (nLodMode == 2 || nLodMode == 3) : nLodMode != 3;
}

// One type for the whole object: that of its first batch if it lies in 0 to 6, else that of its
// first vertex, else 0.
uint32_t GeometryTypeOf(const SExportHierarchy& rObject)
{
    // The range is tested before the cast, as a negative type would become a huge unsigned number.
    if (!rObject.m_vBatches.empty() && rObject.m_vBatches.front() != nullptr &&
        rObject.m_vBatches.front()->m_eGeometryType >= 0 && rObject.m_vBatches.front()->m_eGeometryType < 7)
        return uint32_t(rObject.m_vBatches.front()->m_eGeometryType);
    return rObject.m_vVertices.empty() ? 0u : rObject.m_vVertices.front().m_eGeometryType;
}

// A quad counts as two triangles, so three quads and two triangles give 8.
size_t CountTriangles(const std::vector<SExportPolygon>& vPolygons)
{
    size_t n = 0;
    for (const SExportPolygon& p : vPolygons)
        n += p.IsQuad() ? 2 : 1;
    return n;
}

// Looks the packer up just to learn whether it exists; the definition found is dropped. An empty
// name means that no packer was chosen and gives no warning. The export goes on either way.
void WarnOfMissingTexturePacker(const SExportOptions& rOptions)
{
    STexturePackingDefinition sDefinition;
    if (rOptions.m_strTexturePacking.empty() ||
        FindTexturePackingDefinition(rOptions.m_strTexturePacking, sDefinition))
        return;
    EyePrintf(g_pSysApp,
              "<warning> Could not load texture packer %s: the materials are written without maps.\n",
              rOptions.m_strTexturePacking.c_str());
}

// Snapshot for RemovePackedTextures: the names in the target folder and the number of texture
// records so far. It has to be taken before packing starts, or the new files would count as the
// user's and be kept.
SPackedTextureNote NotePackedTextures(const CExportContext& rContext, const std::string& strTarget)
{
    SPackedTextureNote sNote;
    sNote.m_strFolder = QFileInfo(QString::fromStdString(strTarget)).absolutePath().toStdString();
    // Hidden files are listed too, so that one of the same name is also recognised as already
    // there.
    for (const QString& strName :
         QDir(QString::fromStdString(sNote.m_strFolder)).entryList(QDir::Files | QDir::Hidden))
        sNote.m_setBefore.insert(strName.toStdString());
    sNote.m_uiFirstRecord = rContext.m_vTextureFiles.size();
    return sNote;
}

// Undoes the packing since the note. With 5 records at the note and 8 now, records 0 to 4 stay
// untouched and 5 to 7 are examined. Those outside the target folder or refused by fnSelect are
// kept; an empty fnSelect refuses none.
void RemovePackedTextures(CExportContext& rContext, const SPackedTextureNote& rNote,
                          const std::function<bool(const std::string&)>& fnSelect)
{
    std::vector<SExportTextureMap>& rvRecords = rContext.m_vTextureFiles;
    const QString strFolder = QString::fromStdString(rNote.m_strFolder);
    // The minimum keeps the end iterator inside the list if it has become shorter than it was at
    // the note.
    std::vector<SExportTextureMap> vKept(
        rvRecords.begin(), rvRecords.begin() + std::min(rNote.m_uiFirstRecord, rvRecords.size()));
    for (size_t i = vKept.size(); i < rvRecords.size(); ++i)
    {
        const QFileInfo cFile(QString::fromStdString(rvRecords[i].m_strFile));
        const std::string strName = cFile.fileName().toStdString();
        const bool bHere = cFile.absolutePath() == strFolder;
        if (!bHere || (fnSelect && !fnSelect(strName)))
        {
            vKept.push_back(rvRecords[i]);
            continue;
        }
        // A file of that name that was there before the export is the user's: it stays.
        for (const std::string& strFile : {strName, strName + ".exportsettings"})
            if (rNote.m_setBefore.count(strFile) == 0)
                QFile::remove(strFolder + "/" + QString::fromStdString(strFile));
    }
    // A record examined and not kept is gone from the list even where its file stayed on disk
    // because it was there before.
    rvRecords = vKept;
}

} // namespace RuntimeExport

namespace
{

// The billboard level is appended by the billboard renderer; answers whether it was.
bool AddBillboards(CExportContext& rContext, const std::string& strPath)
{
    // The renderer's success is read from the root: it must have gained a child, and the rendering
    // flag must not be set. A level that was added by a failed rendering still counts as none.
    const size_t uiBefore = rContext.m_sRoot.m_vChildren.size();
    AddBillboardsToExport(rContext, RuntimeExport::BaseName(strPath), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    return rContext.m_sRoot.m_vChildren.size() > uiBefore && !rContext.m_bRenderingFailed;
}

// The model's own wind state comes first; the context's running wind stands in when there is no
// model. The result is a reference into one of the two, so it must not outlive them.
const SWindState& ModelWind(CExportContext& rContext)
{
    return rContext.m_pModel != nullptr ? rContext.m_pModel->m_sWindState : rContext.m_sWindRunning;
}

// Serves the bone types of both generations, which share these field names except for the mass.
// Bones come out in the key order of the map, and their points are copied without applying the
// export transform here.
template <class TBone> void CopyBones(CExportContext& rContext, std::vector<TBone>& rvBones)
{
    rvBones.clear();
    for (const auto& [uiId, rBone] : rContext.m_mapBones)
    {
        TBone r;
        r.m_uiId = rBone.m_nId;
        r.m_uiParentId = rBone.m_nParentId;
        r.m_afStart[0] = rBone.m_vStart.x;
        r.m_afStart[1] = rBone.m_vStart.y;
        r.m_afStart[2] = rBone.m_vStart.z;
        r.m_afEnd[0] = rBone.m_vEnd.x;
        r.m_afEnd[1] = rBone.m_vEnd.y;
        r.m_afEnd[2] = rBone.m_vEnd.z;
        r.m_fRadius = rBone.m_fRadius;
        // The size tells the two bone types apart. With four-byte fields, two ids, two points and
        // a radius make 36 bytes, and the mass brings them to 40. If the larger type changes size,
        // its mass is silently no longer copied.
        if constexpr (sizeof(TBone) == 40)
            r.m_fMass = rBone.m_fMass;
        rvBones.push_back(r);
    }
}

// Replaces the list with one entry per collision object of the context: two centres, a radius and
// the object's name as user data. No transform is applied here.
void CopyCollisionObjects(CExportContext& rContext, std::vector<GrovixSDK::CCollisionObjectWriter>& rvObjects)
{
    rvObjects.clear();
    for (const SExportCollisionObject& r : rContext.m_vCollisionObjects)
    {
        GrovixSDK::CCollisionObjectWriter c;
        c.m_vCenter1[0] = r.m_vPos1.x;
        c.m_vCenter1[1] = r.m_vPos1.y;
        c.m_vCenter1[2] = r.m_vPos1.z;
        c.m_vCenter2[0] = r.m_vPos2.x;
        c.m_vCenter2[1] = r.m_vPos2.y;
        c.m_vCenter2[2] = r.m_vPos2.z;
        c.m_fRadius = r.m_fRadius;
        c.m_strUserData = r.m_strName;
        rvObjects.push_back(c);
    }
}

// Progress fraction k / n with n at least 1.
float Fraction(size_t k, size_t n)
{
    // Callers pass the index of the item about to start, so three levels report 0, 0.33 and 0.67.
    // An empty list gives 0 instead of a division by zero.
    return n == 0 ? 0.0f : float(k) / float(n);
}

// The generation-specific part of the geometry walk: indices and draw calls of one object.
template <class TLod, class TDrawCall, class FSecond>
void AppendObjectTriangles(const SExportHierarchy& rObject, uint32_t uiBase, TLod& rLod,
                           std::map<uint32_t, uint32_t>& rmapMaterialIndex, FSecond fnSecond)
{
    // The triangles are counted first so that the index list grows at most once per object. The
    // count is an upper bound, since triangles may be left out below.
    size_t uiTriangles = 0;
    for (const auto& [nMaterial, vPolygons] : rObject.m_mapPolygons)
        uiTriangles += RuntimeExport::CountTriangles(vPolygons);
    rLod.m_vIndices.reserve(rLod.m_vIndices.size() + 3 * uiTriangles);
    const uint32_t uiVertices = uint32_t(rObject.m_vVertices.size());
    for (const auto& [nMaterial, vPolygons] : rObject.m_mapPolygons)
    {
        // One draw call per material group of the object. The group's material id is translated
        // into a position in the writer's material list.
        TDrawCall sCall;
        sCall.m_uiMaterial = rmapMaterialIndex[uint32_t(nMaterial)];
        // Sets the field that differs between the generations: the batch type in generation 8, the
        // camera-facing flag in generation 9.
        fnSecond(sCall);
        sCall.m_uiFirstIndex = uint32_t(rLod.m_vIndices.size());
        RuntimeExport::ForEachTriangle(vPolygons,
                                       [&](uint32_t a, uint32_t b, uint32_t c)
                                       {
                                           // A corner outside the object's vertices would point into
                                           // another object's: such a triangle is left out.
                                           if (a >= uiVertices || b >= uiVertices || c >= uiVertices)
                                               return;
                                           // Polygons number the vertices within their object,
                                           // while the level has one common vertex list: with a
                                           // base of 1000, corner 5 becomes 1005. The range test
                                           // above therefore has to use the unshifted number.
                                           rLod.m_vIndices.push_back(a + uiBase);
                                           rLod.m_vIndices.push_back(b + uiBase);
                                           rLod.m_vIndices.push_back(c + uiBase);
                                       });
        // Taken as a difference so that left-out triangles are not counted. If the list held 300
        // indices and one of 10 triangles is skipped, the call starts at 300 and covers 27.
        sCall.m_uiIndexCount = uint32_t(rLod.m_vIndices.size()) - sCall.m_uiFirstIndex;
        rLod.m_vDrawCalls.push_back(sCall);
    }
}

} // namespace

// Presets shared by both generations. Where a row is hidden, its value is set as well, because the
// user can no longer change it in the dialog.
void SetupEngineGameDialog(CExportMeshDialogGame& rDialog)
{
    Ui_CExportMeshDialogGame& u = *rDialog.m_pUi;
    u.m_pTransformSwapYZ->setChecked(false);
    u.m_pTransformFlipX->setChecked(true);
    u.m_pTransformFlipY->setChecked(false);
    u.m_pTransformFlipZ->setChecked(false);
    // If the list has no PNG entry, the current format stays selected.
    const int nPng = u.m_pTextureSaveFormat->findText("PNG");
    if (nPng >= 0)
        u.m_pTextureSaveFormat->setCurrentIndex(nPng);
    u.m_pTextureFlipV->setChecked(true);
    u.m_pTransformScale->setValue(30.48);
    u.m_pIncludeVertexBlends->setChecked(true);
    u.m_pTextureUnwrapSplitMergedMaterials->setChecked(false);
    u.m_pIncludeLeafReferences->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pIncludeLeafReferences);
    rDialog.HideVertexPackingRows();
    u.m_pIncludeBones->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pIncludeBones);
    if (u.m_pGroupHierarchyLevel->count() > 0)
        u.m_pGroupHierarchyLevel->setCurrentIndex(0);
    CExportMeshDialogGame::HideRow(u.m_pGroupHierarchyLevel, u.m_pGroupHierarchyLevelLabel);
    CExportMeshDialogGame::HideRow(u.m_pColorPacking, u.m_pColorPackingLabel);
}

// Generation 8 -----------------------------------------------------------------------------------------

CTreeGeometryGameExporter::CTreeGeometryGameExporter()
{
    // During construction a virtual call reaches this class's own GetExtension, so the exporter
    // registers under its own key. The destructor uses the same key and pointer.
    RegisterExporter(GetExtension(), this);
}

CTreeGeometryGameExporter::~CTreeGeometryGameExporter()
{
    UnregisterExporter(GetExtension(), this);
}

bool CTreeGeometryGameExporter::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    SetupEngineGameDialog(rDialog);
    return true;
}

// The methods below read path and context from these members instead of parameters. The context is
// borrowed, and a null one makes WriteEngineFile return false.
bool CTreeGeometryGameExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strFilename = strPath;
    m_pContext = pContext;
    return WriteEngineFile();
}

// Writer and index map are cleared together, since the map holds positions in the writer's
// material list. It runs before an export to drop old data and after it to release the geometry.
void CTreeGeometryGameExporter::ResetWriter()
{
    m_cWriter = GameEngine8::CTreeWriter();
    m_mapMaterialIndex.clear();
}

// Fills the material list and the map from material id to list position. Skipped materials leave
// no gap: of the ids 4, 7 and 9 with 7 skipped, 4 maps to 0 and 9 to 1.
bool CTreeGeometryGameExporter::PackMaterials()
{
    CExportContext& rContext = *m_pContext;
    CExportManager* pManager = CExportManager::Instance();
    pManager->SetProgress("Packing textures", 0.0f);
    const int nLodMode = rContext.m_sOptions.m_eLodMode;
    size_t k = 0;
    for (const auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        // The counter also advances for materials skipped below, so the progress runs over the
        // whole map.
        pManager->SetProgress("Packing textures", Fraction(k++, rContext.m_mapMaterials.size()));
        if (!RuntimeExport::IsMaterialExported(rMaterial.m_strName, nLodMode))
            continue;
        GameEngine8::CMaterialWriter cMaterial;
        cMaterial.m_strName = rMaterial.m_strName;
        cMaterial.m_bTwoSided = rMaterial.m_bTwoSided ? 1 : 0;
        cMaterial.m_bBillboard = rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos ? 1 : 0;
        std::vector<SPackedTexture> vOutputs;
        // A material whose packing fails is still written, without maps, so that draw calls can
        // refer to it.
        if (PackMaterialTextures(rContext, rMaterial, m_strFilename, vOutputs, false, nullptr))
            RuntimeExport::AppendMaterialMaps(vOutputs, cMaterial.m_vMaps);
        const uint32_t uiIndex = uint32_t(m_cWriter.m_vMaterials.size());
        m_cWriter.m_vMaterials.push_back(cMaterial);
        m_mapMaterialIndex[uint32_t(nId)] = uiIndex;
    }
    return true;
}

// Appends the object and then its descendants to the same level, so a level becomes one flat
// vertex and index list. An object without vertices adds nothing itself but its children are still
// visited. False means that the user cancelled.
bool CTreeGeometryGameExporter::AddObjectGeometry(const SExportHierarchy& rObject,
                                                  GameEngine8::CLodWriter& rLod)
{
    CExportManager* pManager = CExportManager::Instance();
    if (!rObject.m_vVertices.empty())
    {
        const uint32_t uiBase = uint32_t(rLod.m_vVertices.size());
        const int nCount = int(rObject.m_vVertices.size());
        // The list gets its full size before the parallel loop, and pOut is taken after that. Each
        // iteration then writes its own slot and no reallocation can move the memory under the
        // threads.
        rLod.m_vVertices.resize(rLod.m_vVertices.size() + size_t(nCount));
        const float* m = m_pContext->m_afTransform;
        GameEngine8::SVertex* pOut = rLod.m_vVertices.data() + uiBase;
#pragma omp parallel for schedule(static)
        for (int i = 0; i < nCount; ++i)
            RuntimeVertex::ConvertVertex8(rObject.m_vVertices[size_t(i)], m, pOut[i]);
        const uint32_t uiType = RuntimeExport::GeometryTypeOf(rObject);
        AppendObjectTriangles<GameEngine8::CLodWriter, SDrawCall>(
            rObject, uiBase, rLod, m_mapMaterialIndex, [uiType](SDrawCall& r) { r.m_uiBatchType = uiType; });
    }
    // The optional callback is called for objects without vertices too, and before their children.
    if (m_fnObjectAdded)
        m_fnObjectAdded(rObject);
    for (const SExportHierarchy* pChild : rObject.m_vChildren)
    {
        if (pManager->CheckCancel())
            return false;
        if (!AddObjectGeometry(*pChild, rLod))
            return false;
    }
    return true;
}

// True only when the file was saved. Failed billboard rendering, a cancel and a failed save all
// end in false, with the writer reset.
bool CTreeGeometryGameExporter::WriteEngineFile()
{
    if (m_pContext == nullptr)
        return false;
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    RuntimeExport::WarnOfMissingTexturePacker(o);
    CExportManager* pManager = CExportManager::Instance();
    ResetWriter();
    m_cWriter.m_uiVersionMajor = 9;
    m_cWriter.m_uiVersionMinor = 3;
    RuntimeExport::FillTreeInfo(rContext, m_cWriter.m_cTreeInfo);
    if (o.m_eLodMode == 2 || o.m_eLodMode == 3)
        m_cWriter.m_bHasBillboards = AddBillboards(rContext, m_strFilename) ? 1 : 0;
    // Comes after the billboard level is appended and before the level list is read below: the
    // walk covers whatever children the root then has.
    rContext.KeepExportedLevelsOfDetail();
    bool bResult = false;
    // Billboard images that could not be rendered fail the export: the old file stays.
    if (!rContext.m_bRenderingFailed && !pManager->CheckCancel())
    {
        const RuntimeExport::SPackedTextureNote sTextures =
            RuntimeExport::NotePackedTextures(rContext, m_strFilename);
        PackMaterials();
        // A negative resolution is raised to 0, as the cast would turn it into a huge number.
        m_cWriter.m_uiLightmapResolution = uint32_t(std::max(rContext.GetLightmapResolution(), 0));
        m_cWriter.m_sLegacyWind = RuntimeVertex::BuildLegacyWindBlock(
            ModelWind(rContext), rContext.m_afTransform, o.m_fTransformScale);
        pManager->SetProgress("Exporting geometry", 0.0f);
        const std::vector<SExportHierarchy*>& vLods = rContext.m_sRoot.m_vChildren;
        m_cWriter.m_vLods.reserve(vLods.size());
        bool bCancelled = false;
        for (size_t j = 0; j < vLods.size() && !bCancelled; ++j)
        {
            if (pManager->CheckCancel())
            {
                bCancelled = true;
                break;
            }
            pManager->SetProgress("Exporting geometry", Fraction(j, vLods.size()));
            m_cWriter.m_vLods.emplace_back();
            // A cancel inside the walk leaves this level half filled; it is discarded because the
            // save below is then skipped.
            bCancelled = !AddObjectGeometry(*vLods[j], m_cWriter.m_vLods.back());
        }
        // A cancelled export leaves no file: a file with some levels missing would pass for a whole one,
        // and a cancel pressed during the last object arrives only here.
        if (!bCancelled && pManager->CheckCancel())
            bCancelled = true;
        if (!bCancelled)
        {
            CopyCollisionObjects(rContext, m_cWriter.m_vCollisionObjects);
            CopyBones(rContext, m_cWriter.m_vBones);
            bResult = m_cWriter.SaveFile(m_strFilename);
        }
        // Without the file its packed textures would lie about unused.
        if (!bResult)
            RuntimeExport::RemovePackedTextures(rContext, sTextures);
    }
    ResetWriter();
    return bResult;
}

// Generation 9 -----------------------------------------------------------------------------------------

CTreeGeometryGameExporter9::CTreeGeometryGameExporter9()
{
    // Gives the bounds array its start values, which a freshly constructed exporter would
    // otherwise lack.
    ResetWriter();
    RegisterExporter(GetExtension(), this);
}

CTreeGeometryGameExporter9::~CTreeGeometryGameExporter9()
{
    UnregisterExporter(GetExtension(), this);
}

bool CTreeGeometryGameExporter9::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    SetupEngineGameDialog(rDialog);
    return true;
}

bool CTreeGeometryGameExporter9::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strFilename = strPath;
    m_pContext = pContext;
    return WriteEngineFile();
}

// Besides writer and map, this resets the bounds: entries 0 to 2 hold the minimum and 3 to 5 the
// maximum.
void CTreeGeometryGameExporter9::ResetWriter()
{
    m_cWriter = GameEngine9::CTreeWriter();
    m_mapMaterialIndex.clear();
    for (int i = 0; i < 3; ++i)
    {
        // The inverted start values let the first box replace them: with x from -2 to 3, the
        // minimum of FLT_MAX and -2 is -2, and the maximum of -FLT_MAX and 3 is 3.
        m_afBounds[i] = FLT_MAX;
        m_afBounds[i + 3] = -FLT_MAX;
    }
    m_sTransformedBounds = EyeBounds();
}

// Works as in generation 8, and also records the packer's name and a flag for flipped backside
// normals that is the same for every material.
bool CTreeGeometryGameExporter9::PackMaterials()
{
    CExportContext& rContext = *m_pContext;
    CExportManager* pManager = CExportManager::Instance();
    pManager->SetProgress("Packing textures", 0.0f);
    const std::string& strPacking = rContext.m_sOptions.m_strTexturePacking;
    // Leading underscores are dropped, so "__Std" becomes "Std". For an empty name or one made of
    // underscores alone the search finds nothing, and the minimum turns that into the length,
    // giving an empty string where substr would throw.
    m_cWriter.m_strTexturePackerName =
        strPacking.substr(std::min(strPacking.find_first_not_of('_'), strPacking.size()));
    // Stays 0 when the model, its light object or the property is absent.
    uint8_t bFlip = 0;
    if (rContext.m_pModel != nullptr)
        if (EyeDisplayObject* pLight = rContext.m_pModel->GetLightObject())
            if (EyeProperty* pFlip = pLight->FindProperty("Rendering:Flip backside normals"))
            {
                pFlip->Refresh();
                bFlip = pFlip->GetBool() ? 1 : 0;
            }
    const int nLodMode = rContext.m_sOptions.m_eLodMode;
    size_t k = 0;
    for (const auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        pManager->SetProgress("Packing textures", Fraction(k++, rContext.m_mapMaterials.size()));
        if (!RuntimeExport::IsMaterialExported(rMaterial.m_strName, nLodMode))
            continue;
        GameEngine9::CMaterialWriter cMaterial;
        cMaterial.m_strName = rMaterial.m_strName;
        cMaterial.m_bTwoSided = rMaterial.m_bTwoSided ? 1 : 0;
        cMaterial.m_bFlipNormalsOnBackside = bFlip;
        cMaterial.m_bBillboard = rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos ? 1 : 0;
        std::vector<SPackedTexture> vOutputs;
        if (PackMaterialTextures(rContext, rMaterial, m_strFilename, vOutputs, false, nullptr))
            RuntimeExport::AppendMaterialMaps(vOutputs, cMaterial.m_vMaps);
        const uint32_t uiIndex = uint32_t(m_cWriter.m_vMaterials.size());
        m_cWriter.m_vMaterials.push_back(cMaterial);
        m_mapMaterialIndex[uint32_t(nId)] = uiIndex;
    }
    return true;
}

// Joins the boxes of all objects that have vertices, over every level under the root, still in
// untransformed coordinates. WriteEngineFile transforms the result. False means that the user
// cancelled.
bool CTreeGeometryGameExporter9::AccumulateBounds(const SExportHierarchy& rObject)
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

// The same walk as in generation 8, but each vertex is converted against the transformed bounds of
// the whole tree, so m_sTransformedBounds must be final before the first call.
bool CTreeGeometryGameExporter9::AddObjectGeometry(const SExportHierarchy& rObject,
                                                   GameEngine9::CLodWriter& rLod)
{
    CExportManager* pManager = CExportManager::Instance();
    if (!rObject.m_vVertices.empty())
    {
        const uint32_t uiBase = uint32_t(rLod.m_vVertices.size());
        const int nCount = int(rObject.m_vVertices.size());
        rLod.m_vVertices.resize(rLod.m_vVertices.size() + size_t(nCount));
        const float* m = m_pContext->m_afTransform;
        const EyeBounds sBox = m_sTransformedBounds;
        GameEngine9::SVertex* pOut = rLod.m_vVertices.data() + uiBase;
        // The reduction gives each thread its own copy and joins them with a bitwise or at the
        // end, so the threads do not race on the flag.
        int nCameraFacing = 0;
#pragma omp parallel for schedule(static) reduction(| : nCameraFacing)
        for (int i = 0; i < nCount; ++i)
        {
            RuntimeVertex::ConvertVertex9(rObject.m_vVertices[size_t(i)], m, sBox, pOut[i]);
            nCameraFacing |= pOut[i].m_bCameraFacing;
        }
        // A single camera-facing vertex is enough to mark all draw calls of this object.
        const uint8_t bCameraFacing = nCameraFacing != 0 ? 1 : 0;
        AppendObjectTriangles<GameEngine9::CLodWriter, GameEngine9::SDrawCall>(
            rObject, uiBase, rLod, m_mapMaterialIndex,
            [bCameraFacing](GameEngine9::SDrawCall& r) { r.m_bCameraFacing = bCameraFacing; });
    }
    if (m_fnObjectAdded)
        m_fnObjectAdded(rObject);
    for (const SExportHierarchy* pChild : rObject.m_vChildren)
    {
        if (pManager->CheckCancel())
            return false;
        if (!AddObjectGeometry(*pChild, rLod))
            return false;
    }
    return true;
}

// Follows the generation 8 order with one step added: the bounds are gathered, transformed and
// stored between texture packing and the geometry walk.
bool CTreeGeometryGameExporter9::WriteEngineFile()
{
    if (m_pContext == nullptr)
        return false;
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    RuntimeExport::WarnOfMissingTexturePacker(o);
    CExportManager* pManager = CExportManager::Instance();
    ResetWriter();
    m_cWriter.m_uiVersionMajor = 9;
    m_cWriter.m_uiVersionMinor = 3;
    RuntimeExport::FillTreeInfo(rContext, m_cWriter.m_cTreeInfo);
    // The mode is tested first, so nothing is rendered in the other modes. Without an added level
    // the billboard fields keep the values of the reset writer.
    if ((o.m_eLodMode == 2 || o.m_eLodMode == 3) && AddBillboards(rContext, m_strFilename))
    {
        m_cWriter.m_cBillboardInfo.m_bPresent = 1;
        m_cWriter.m_cBillboardInfo.m_bHorizontal = o.m_bTextureBillboardTopDown ? 1 : 0;
        m_cWriter.m_cBillboardInfo.m_uiNumBillboards = uint32_t(GetBillboardSideViewCount(o));
    }
    rContext.KeepExportedLevelsOfDetail();
    bool bResult = false;
    if (!rContext.m_bRenderingFailed && !pManager->CheckCancel())
    {
        const RuntimeExport::SPackedTextureNote sTextures =
            RuntimeExport::NotePackedTextures(rContext, m_strFilename);
        PackMaterials();
        // A cancel here is carried in bCancelled: the level loop is not entered and nothing is
        // saved.
        bool bCancelled = !AccumulateBounds(rContext.m_sRoot);
        EyeBounds sBox(EyeVec3(m_afBounds[0], m_afBounds[1], m_afBounds[2]),
                       EyeVec3(m_afBounds[3], m_afBounds[4], m_afBounds[5]));
        sBox.Transform(EyeMatrix3(rContext.m_afTransform));
        m_sTransformedBounds = sBox;
        const float afExtents[6] = {sBox.vMin.x, sBox.vMin.y, sBox.vMin.z,
                                    sBox.vMax.x, sBox.vMax.y, sBox.vMax.z};
        std::copy(afExtents, afExtents + 6, m_cWriter.m_afExtents);
        m_cWriter.m_uiLightmapResolution = uint32_t(std::max(rContext.GetLightmapResolution(), 0));
        const SWindState& rWind = ModelWind(rContext);
        RuntimeVertex::FillWindConfig(rWind, o.m_fTransformScale, true, m_cWriter.m_cWind.m_cCommon,
                                      m_cWriter.m_cWind.m_sMotion);
        // Set after FillWindConfig, so that the strength of the wind state is the value that
        // remains.
        m_cWriter.m_cWind.m_cCommon.m_fStrength = rWind.m_fStrength;
        pManager->SetProgress("Exporting geometry", 0.0f);
        const std::vector<SExportHierarchy*>& vLods = rContext.m_sRoot.m_vChildren;
        m_cWriter.m_vLods.reserve(vLods.size());
        for (size_t j = 0; j < vLods.size() && !bCancelled; ++j)
        {
            if (pManager->CheckCancel())
            {
                bCancelled = true;
                break;
            }
            pManager->SetProgress("Exporting geometry", Fraction(j, vLods.size()));
            m_cWriter.m_vLods.emplace_back();
            bCancelled = !AddObjectGeometry(*vLods[j], m_cWriter.m_vLods.back());
        }
        // As in the generation-8 file: a cancel during the last object arrives only here.
        if (!bCancelled && pManager->CheckCancel())
            bCancelled = true;
        if (!bCancelled)
        {
            CopyCollisionObjects(rContext, m_cWriter.m_vCollisionObjects);
            CopyBones(rContext, m_cWriter.m_vBones);
            bResult = m_cWriter.SaveFile(m_strFilename);
        }
        // Covers a cancel as well as a failed save, as bResult turns true only through SaveFile.
        if (!bResult)
            RuntimeExport::RemovePackedTextures(rContext, sTextures);
    }
    ResetWriter();
    return bResult;
}

namespace
{
// Constructing these two objects registers the exporters, so nothing here has to call them by
// name. Each one serves all exports of its generation, which is why every run resets the writer.
CTreeGeometryGameExporter s_cGameEngineExporter8;
CTreeGeometryGameExporter9 s_cGameEngineExporter9;
} // namespace
