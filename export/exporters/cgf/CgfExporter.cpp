/*
 * Turns the export's object tree into a chunk file and a material file that appear together or not
 * at all. Export stores the path and context, and WriteCgf runs the whole job: materials first,
 * then collision proxies, then one mesh and its node per detail level, and last the files. Meshes
 * and nodes share the chunk table, the data area and the map from material to chunk id, so the
 * materials must be in place before any geometry and chunks are written strictly one after
 * another. Names of temporary and texture files are kept in members until the run succeeds, so
 * that a failed or cancelled run can delete them. The dialog setup fixes the options the format
 * leaves no choice in.
 */
#include "export/exporters/cgf/CgfExporter.h"

#include "export/ExportFiles.h"
#include "export/ExportManager.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Positions and normals of the chunk file are in centimetres: the export transform times 100.
struct SCgfTransform
{
    // Row vector times matrix, so each row of three is the image of one axis: m[0] to m[2] say
    // where x goes. There is no translation.
    float m[9];
    EyeVec3 Apply(const EyeVec3& v) const
    {
        return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
                v.x * m[2] + v.y * m[5] + v.z * m[8]};
    }
};

SCgfTransform CentimetreTransform(const CExportContext& rContext)
{
    SCgfTransform t;
    for (int i = 0; i < 9; ++i)
        t.m[i] = rContext.m_afTransform[i] * 100.0f;
    return t;
}

// 0..1 as a byte, truncated; values outside the range saturate.
uint8_t UnitToByte(float f)
{
    // Written as a negated comparison so that NaN ends here as well and never reaches the cast. Of
    // the other values, 0.5 gives 127 and 1.0 or more gives 255.
    if (!(f > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::min(f * 255.0f, 255.0f));
}

// The vertex record of a mesh chunk: position then normal.
struct SCgfVertex
{
    float m_af[6];
};

// Three vertex indices, then the chunk id of the face's material.
struct SCgfFace
{
    int32_t m_an[4];
};

// AppendWords copies these structures straight from memory, so padding inside them would end up in
// the file.
static_assert(sizeof(SCgfVertex) == 24 && sizeof(SCgfFace) == 16, "records of 32-bit words only");

// The records as little-endian 32-bit words (floats by their bit pattern).
template <typename T> void AppendWords(CTreeGeometryCGFExporter& rWriter, const std::vector<T>& vRecords)
{
    static_assert(sizeof(T) % 4 == 0);
    // Elements of any type are treated as a run of 32-bit words; two vertices of 24 bytes make 12
    // words. An empty vector yields none, and AppendChunkData then adds nothing.
    const size_t uiWords = vRecords.size() * sizeof(T) / 4;
    std::vector<uint8_t> vBytes(uiWords * 4);
    const uint8_t* pSource = reinterpret_cast<const uint8_t*>(vRecords.data());
    for (size_t i = 0; i < uiWords; ++i)
    {
        uint32_t x = 0;
        std::memcpy(&x, pSource + 4 * i, 4);
        for (int b = 0; b < 4; ++b)
            vBytes[4 * i + static_cast<size_t>(b)] = static_cast<uint8_t>((x >> (8 * b)) & 0xFF);
    }
    rWriter.AppendChunkData(vBytes.data(), vBytes.size());
}
} // namespace

std::string CgfTextureFolder(const std::string& strPath)
{
    const QString strTargetFolder = QFileInfo(QString::fromStdString(strPath)).absoluteDir().absolutePath();
    QDir cFolder(strTargetFolder);
    // cdUp fails at the top of the file system, which ends the search.
    while (!cFolder.exists("project.json"))
        if (!cFolder.cdUp())
            return std::string();
    const QString strRelative = cFolder.relativeFilePath(strTargetFolder);
    if (strRelative.isEmpty() || strRelative == ".")
        return std::string();
    return strRelative.toStdString() + "/";
}

CTreeGeometryCGFExporter::CTreeGeometryCGFExporter() : CTreeGeometryCGFExporter(true) {}

// Passing false makes an instance that stays out of the registry; the destructor reads the same
// flag, so it unregisters just what was registered.
CTreeGeometryCGFExporter::CTreeGeometryCGFExporter(bool bRegister) : m_bRegistered(bRegister)
{
    if (m_bRegistered)
        RegisterExporter(GetExtension(), this);
}

CTreeGeometryCGFExporter::~CTreeGeometryCGFExporter()
{
    if (m_bRegistered)
        UnregisterExporter(GetExtension(), this);
}

// Sets each option to the value this format needs before disabling or hiding its control, since
// the user cannot correct it afterwards.
bool CTreeGeometryCGFExporter::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    Ui_CExportMeshDialogGame& u = *rDialog.m_pUi;
    // The engine's axes and texture orientation are fixed.
    const std::pair<QCheckBox*, QLabel*> aFixed[] = {{u.m_pTransformSwapYZ, u.m_pTransformSwapYZLabel},
                                                     {u.m_pTransformFlipX, u.m_pTransformFlipXLabel},
                                                     {u.m_pTransformFlipY, u.m_pTransformFlipYLabel},
                                                     {u.m_pTransformFlipZ, u.m_pTransformFlipZLabel},
                                                     {u.m_pTextureFlipV, u.m_pTextureFlipVLabel}};
    for (const auto& [pCheck, pLabel] : aFixed)
    {
        pCheck->setChecked(false);
        pCheck->setEnabled(false);
        if (pLabel != nullptr)
            pLabel->setEnabled(false);
    }
    // The engine's resource compiler takes TIFF images.
    const int nTiff = u.m_pTextureSaveFormat->findText("TIFF");
    // findText returns -1 when the list has no such entry; the current choice then stays.
    if (nTiff >= 0)
        u.m_pTextureSaveFormat->setCurrentIndex(nTiff);
    u.m_pTextureSaveFormat->setEnabled(false);
    if (u.m_pTextureSaveFormatLabel != nullptr)
        u.m_pTextureSaveFormatLabel->setEnabled(false);
    // A starting value only: the field is not locked here.
    u.m_pTransformScale->setValue(0.3);
    u.m_pIncludeVertexBlends->setChecked(true);
    u.m_pTextureUnwrapSplitMergedMaterials->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pPreset);
    u.m_pIncludeLeafReferences->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pIncludeLeafReferences);
    u.m_pIncludeBones->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pIncludeBones);
    // An empty list has no entry 0 to select.
    if (u.m_pGroupHierarchyLevel->count() > 0)
        u.m_pGroupHierarchyLevel->setCurrentIndex(0);
    CExportMeshDialogGame::HideRow(u.m_pGroupHierarchyLevel, u.m_pGroupHierarchyLevelLabel);
    rDialog.HideVertexColorRow();
    rDialog.HideVertexPackingRows();
    return true;
}

// The context must not be null and has to outlive the call, as WriteCgf and the clean-up work on
// it through the member.
bool CTreeGeometryCGFExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strPath = strPath;
    m_strFilename = strPath;
    m_pContext = pContext;
    return WriteCgf();
}

// Deletes whatever the member names still list, so the caller decides by clearing them first:
// after a successful run they are empty and no file is touched.
void CTreeGeometryCGFExporter::DiscardMaterialFiles()
{
    if (!m_strMaterialTemporary.empty())
        DiscardTemporaryFile(m_strMaterialTemporary);
    if (m_pContext != nullptr)
    {
        // The run's list of written textures names only what stays.
        std::vector<SExportTextureMap>& vRecords = m_pContext->m_vTextureFiles;
        // The records are matched against m_vWrittenTextures, so this has to happen before that
        // list is cleared below. Textures recorded by others stay in the context.
        vRecords.erase(std::remove_if(vRecords.begin(), vRecords.end(),
                                      [this](const SExportTextureMap& r)
                                      {
                                          return std::find(m_vWrittenTextures.begin(),
                                                           m_vWrittenTextures.end(),
                                                           r.m_strFile) != m_vWrittenTextures.end();
                                      }),
                       vRecords.end());
    }
    for (const std::string& strFile : m_vWrittenTextures)
    {
        // Results are ignored on purpose here: a file that does not exist is already in the wanted
        // state.
        std::remove(strFile.c_str());
        // The TIFF writer's side file for alpha-coverage mipmaps.
        std::remove((strFile + ".exportsettings").c_str());
    }
    m_strMaterialFile.clear();
    m_strMaterialTemporary.clear();
    m_vWrittenTextures.clear();
}

// Every outcome passes through the clean-up at the end, so failures are carried in bResult instead
// of returning early.
bool CTreeGeometryCGFExporter::WriteCgf()
{
    ResetChunks();
    // Names left from an earlier run would otherwise be deleted by DiscardMaterialFiles at the end
    // of this one.
    m_strMaterialFile.clear();
    m_strMaterialTemporary.clear();
    m_vWrittenTextures.clear();
    CExportContext& rContext = *m_pContext;
    CExportManager* pManager = CExportManager::Instance();
    const int nLodMode = rContext.m_sOptions.m_eLodMode;

    // Has to follow ResetChunks, which clears this member.
    m_strTextureFolder = CgfTextureFolder(m_strPath);
    const std::string strBase = BillboardBaseName(m_strPath);
    if (nLodMode == 2 || nLodMode == 3)
        AddBillboardsToExport(rContext, strBase, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});

    // Billboard pictures that could not be rendered fail the run before anything is written.
    bool bResult = !rContext.m_bRenderingFailed && !pManager->CheckCancel() && WriteMaterials();
    if (bResult)
    {
        pManager->SetProgress("Exporting geometry", 0.0f);
        // Root of the node tree: the proxies, the first mesh and the groups of the lower detail
        // levels name it as their parent.
        const int32_t nGroup = AddNode(strBase + "_group", 0, 0, std::string());
        for (size_t k = 0; k < rContext.m_vCollisionObjects.size(); ++k)
            WriteCollisionProxy("$physics_proxy_" + std::to_string(k + 1), nGroup,
                                rContext.m_vCollisionObjects[k]);

        const std::vector<SExportHierarchy*>& vLods = rContext.m_sRoot.m_vChildren;
        const size_t L = vLods.size();
        // Mode 3 exports just the last child: with four levels the loop starts at 3. With no
        // levels it starts at 0 and does not run.
        const size_t s = (nLodMode == 3 && L > 0) ? L - 1 : 0;
        for (size_t i = s; i < L; ++i)
        {
            if (pManager->CheckCancel())
                break;
            pManager->SetProgress("Exporting geometry", static_cast<float>(i) / static_cast<float>(L));
            // For a base name "oak", level 0 becomes the node "oak", while level 1 becomes
            // "$lod1_oak" below its own group "$lod1_oak_group". In mode 3 the single exported
            // level takes the plain name whatever its index.
            if (i == 0 || nLodMode == 3)
            {
                // The mesh chunk comes first because the node needs its id, and because one chunk
                // must be closed before another starts.
                const int32_t m = WriteMeshChunk(*vLods[i]);
                AddNode(strBase, m, nGroup, std::string());
            }
            else
            {
                const std::string strLod = "$lod" + std::to_string(i) + "_" + strBase;
                const int32_t nLodGroup = AddNode(strLod + "_group", 0, nGroup, std::string());
                const int32_t m = WriteMeshChunk(*vLods[i]);
                AddNode(strLod, m, nLodGroup, std::string());
            }
        }
        // The loop merely stops on a cancel; asking again here is what turns it into a failed run
        // with no chunk file.
        bResult = !pManager->CheckCancel() && WriteChunkFile();
    }
    // The material file takes its name together with the chunk file it describes; when that cannot
    // happen the chunk file goes too, so that no half of the pair stays behind.
    if (bResult && !CommitTemporaryFile(m_strMaterialTemporary, m_strMaterialFile))
    {
        std::remove(m_strPath.c_str());
        bResult = false;
    }
    if (bResult)
    {
        // Clearing these names hands the files over: DiscardMaterialFiles below then finds nothing
        // to delete. On failure they are still filled, and the temporary material file and the
        // textures go.
        m_strMaterialTemporary.clear();
        m_vWrittenTextures.clear();
    }
    DiscardMaterialFiles();
    ResetChunks();
    return bResult;
}

// Writes one object as a mesh chunk and returns its id, or -1 without adding a chunk when it has
// no faces. The arrays follow the head in a fixed order: vertices, faces, topology, texture
// coordinates, colours, alpha. A single triangle with three vertices takes 20 + 72 + 16 + 12 + 24
// + 9 + 3 = 156 bytes.
int32_t CTreeGeometryCGFExporter::WriteMeshChunk(const SExportHierarchy& rObject)
{
    const SCgfTransform M = CentimetreTransform(*m_pContext);
    const int nVertices = static_cast<int>(rObject.m_vVertices.size());
    std::vector<SCgfVertex> vVertices(static_cast<size_t>(nVertices));
    std::vector<float> vTexCoords(static_cast<size_t>(nVertices) * 2);
    std::vector<uint8_t> vColors(static_cast<size_t>(nVertices) * 3);
    std::vector<uint8_t> vAlpha(static_cast<size_t>(nVertices));
    std::vector<int32_t> vTopology(static_cast<size_t>(nVertices), 0);
#pragma omp parallel for schedule(static)
    // The arrays have their full size beforehand and each step writes just the slots of its own
    // vertex, so the threads need no lock.
    for (int i = 0; i < nVertices; ++i)
    {
        const size_t k = static_cast<size_t>(i);
        const SExportVertex& v = rObject.m_vVertices[k];
        // A vertex is stored as an offset from its anchor, so the two are added before the
        // transform.
        const EyeVec3 p = M.Apply(v.m_vAnchor + v.m_vPosition);
        EyeVec3 n = M.Apply(v.m_vNormal);
        // The transform carries the export scale and the factor 100, so the normal's length has to
        // be restored.
        n.Normalize();
        vVertices[k] = {{p.x, p.y, p.z, n.x, n.y, n.z}};
        vTexCoords[2 * k] = v.m_vTexCoord.x;
        vTexCoords[2 * k + 1] = v.m_vTexCoord.y;
        vColors[3 * k] = UnitToByte(v.m_vColor.x);
        vColors[3 * k + 1] = UnitToByte(v.m_vColor.y);
        vColors[3 * k + 2] = UnitToByte(v.m_vColor.z);
        vAlpha[k] = UnitToByte(v.m_fAmbientOcclusion);
    }

    std::vector<SCgfFace> vFaces;
    for (const auto& [nMaterial, vPolygons] : rObject.m_mapPolygons)
    {
        const int32_t nSubMaterial = m_mapMaterialChunks[nMaterial];
        for (const SExportPolygon& sPolygon : vPolygons)
            vFaces.push_back({{static_cast<int32_t>(sPolygon.m_anVertices[0]),
                               static_cast<int32_t>(sPolygon.m_anVertices[1]),
                               static_cast<int32_t>(sPolygon.m_anVertices[2]), nSubMaterial}});
    }
    // Checked before BeginMeshChunk, so that no entry without an end is left in the table.
    if (vFaces.empty())
        return -1;

    SCgfMeshHeader sHeader;
    // This value goes with a mesh that includes colours and alpha; the collision proxy, which
    // writes neither, uses 4.
    sHeader.m_uiArrays = 7;
    sHeader.m_nVertices = nVertices;
    sHeader.m_nTextureVertices = nVertices;
    sHeader.m_nFaces = static_cast<int32_t>(vFaces.size());
    BeginMeshChunk(sHeader);
    AppendWords(*this, vVertices);
    AppendWords(*this, vFaces);
    AppendWords(*this, vTopology);
    AppendWords(*this, vTexCoords);
    AppendChunkData(vColors.data(), vColors.size());
    AppendChunkData(vAlpha.data(), vAlpha.size());
    return EndChunk();
}

// Builds a sphere or capsule as a coarse closed mesh with its node. Each end has a pole and a ring
// of eight vertices: 0 and 1 to 8 at the first point, 9 and 10 to 17 at the second. Changing the
// eight steps means changing the face indices and the counts 18 and 36 as well.
int32_t CTreeGeometryCGFExporter::WriteCollisionProxy(const std::string& strName, int32_t nParent,
                                                      const SExportCollisionObject& rObject)
{
    // The collision objects are already in the export's axes and scale; the chunk file counts in
    // centimetres like its meshes.
    const EyeVec3 p1 = rObject.m_vPos1 * 100.0f;
    const EyeVec3 p2 = rObject.m_vPos2 * 100.0f;
    const float r = rObject.m_fRadius * 100.0f;
    // Ends closer than about 0.003 cm count as one point. The axis is then set to z, because so
    // short a difference gives no reliable direction.
    const bool bSphere = (p2 - p1).LengthSquared() < 0.00001f;
    const EyeVec3 a = bSphere ? EyeVec3(0.0f, 0.0f, 1.0f) : (p2 - p1).Normalized();
    EyeVec3 u = a.Cross(EyeVec3(0.0f, 0.0f, 1.0f));
    u.Normalize();
    // An axis along z, as for a sphere, makes the cross product vanish, so x is taken as the side
    // direction.
    if (u.LengthSquared() < 0.00001f)
        u = EyeVec3(1.0f, 0.0f, 0.0f);
    const EyeVec3 w = u.Cross(a).Normalized();

    constexpr float c_fPi = 3.14159265358979f;
    std::vector<SCgfVertex> vVertices;
    const auto Add = [&vVertices](const EyeVec3& p) {
        vVertices.push_back({{p.x, p.y, p.z, 0.0f, 0.0f, 0.0f}});
    };
    // The cap sign sends each pole outwards, against the axis at the first point and along it at
    // the second.
    for (const auto& [c, fCap] : {std::pair{p1, -1.0f}, std::pair{p2, 1.0f}})
    {
        Add(c + a * (r * fCap));
        for (int j = 0; j < 8; ++j)
        {
            // Eight steps of 45 degrees, starting in the direction of w.
            const float t = static_cast<float>(j) * 2.0f * c_fPi / 8.0f;
            Add(c + (w * std::cos(t) + u * std::sin(t)) * r);
        }
    }

    const int32_t s = m_mapMaterialChunks[c_nCgfProxyMaterialKey];
    std::vector<SCgfFace> vFaces;
    for (int32_t j = 0; j < 8; ++j)
    {
        // The last step wraps to the ring's first vertex. Step 0 gives the faces (0, 2, 1) and (9,
        // 10, 11), step 7 gives (0, 1, 8) and (9, 17, 10); the two caps wind in opposite
        // directions because they face opposite ways.
        const int32_t n = j == 7 ? 1 : j + 2;
        vFaces.push_back({{0, n, j + 1, s}});
        vFaces.push_back({{9, j + 10, n + 9, s}});
    }
    // The capsule's side: one quad between the rings per step, split along its diagonal from ring
    // vertex j to the next one's twin on the other ring, both halves facing outwards like the caps.
    if (!bSphere)
        for (int32_t j = 1; j <= 8; ++j)
        {
            // For j = 1 the quad is split into (1, 2, 11) and (1, 11, 10). A capsule so has 32
            // faces; a sphere needs no side, as its rings coincide, and has 16.
            const int32_t n = j == 8 ? 1 : j + 1;
            vFaces.push_back({{j, n, n + 9, s}});
            vFaces.push_back({{j, n + 9, j + 9, s}});
        }

    SCgfMeshHeader sHeader;
    sHeader.m_uiArrays = 4;
    sHeader.m_nVertices = 18;
    sHeader.m_nTextureVertices = 18;
    sHeader.m_nFaces = static_cast<int32_t>(vFaces.size());
    BeginMeshChunk(sHeader);
    AppendWords(*this, vVertices);
    AppendWords(*this, vFaces);
    // Topology, texture coordinates and the normals above are zero, but they are still written
    // because the head's counts announce them.
    const std::vector<int32_t> vTopology(18, 0);
    AppendWords(*this, vTopology);
    const std::vector<float> vTexCoords(36, 0.0f);
    AppendWords(*this, vTexCoords);
    const int32_t m = EndChunk();

    SCgfNodeDescriptor d;
    d.m_strName = strName.substr(0, 63);
    d.m_nObject = m;
    d.m_nParent = nParent;
    // Set explicitly so that AddNodeChunk does not put the multi-material in its place, which it
    // does for 0.
    d.m_nMaterial = s;
    return AddNodeChunk(d, bSphere ? "sphere" : "capsule");
}

namespace
{
// The default constructor enters this instance in the registry during static initialisation, and
// its destructor removes it at program end.
CTreeGeometryCGFExporter s_cCgfExporter;
} // namespace
