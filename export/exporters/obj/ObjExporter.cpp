/*
 * Turns the object tree of an export context into Wavefront OBJ text with an MTL library, either
 * as one file or, for games, as one file per level of detail. Materials are written before
 * geometry, so a failure there ends the run before an OBJ file is opened. The OBJ and MTL texts go
 * to a temporary file first and take their real name only when writing and closing succeeded and
 * the user did not cancel. WriteObjObject calls itself for the children and shares the open file
 * and the running index bases with BeginObjFile, which must come before it, and EndObjFile, which
 * must follow it.
 */
#include "export/exporters/obj/ObjExporter.h"

#include "export/ExportFiles.h"
#include "export/ExportManager.h"
#include "export/ExportNumbers.h"
#include "export/TexturePacking.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/materials/MaterialFile.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLStreamWriter.h"

#include <QCheckBox>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

namespace
{

// Cuts at the last dot only, so "tree.v2.obj" gives "tree.v2"; a path without a dot comes back
// whole.
std::string WithoutExtension(const std::string& strPath)
{
    const size_t uiDot = strPath.rfind('.');
    return uiDot == std::string::npos ? strPath : strPath.substr(0, uiDot);
}

std::string FileNameOf(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    return uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
}

// The tag carries no trailing space, because a space is put before each number: "v" gives "v 1 2
// 3".
void AppendLine3(std::string& rstrOut, const char* szTag, const EyeVec3& v)
{
    rstrOut += szTag;
    for (float f : {v.x, v.y, v.z})
    {
        rstrOut += ' ';
        AppendShortReal(rstrOut, f);
    }
    rstrOut += '\n';
}

// The lines of items 0 to uiCount - 1, each appended by fnAppend (text, item): blocks of items are
// formatted side by side and joined in their order, so the text is the one a single loop makes.
template <typename TAppend> std::string FormatInBlocks(size_t uiCount, const TAppend& fnAppend)
{
    constexpr size_t c_uiBlock = 2048;
    // Rounds up so that a partly filled last block counts: 5000 items make (5000 + 2047) / 2048 =
    // 3 blocks, the last holding items 4096 to 4999. No items make no blocks and an empty text.
    // The count is signed because older OpenMP versions accept only signed loop variables.
    const std::ptrdiff_t nBlocks = static_cast<std::ptrdiff_t>((uiCount + c_uiBlock - 1) / c_uiBlock);
    std::vector<std::string> vBlocks(static_cast<size_t>(nBlocks));
    // A block that runs out of memory ends the whole text as one loop would.
    std::vector<std::exception_ptr> vFailures(static_cast<size_t>(nBlocks));
#pragma omp parallel for schedule(dynamic, 1) if (nBlocks > 1)
    for (std::ptrdiff_t b = 0; b < nBlocks; ++b)
    {
        try
        {
            // Each pass writes only to its own slot of the two vectors, so no lock is needed. In
            // return fnAppend may only read what the blocks share.
            std::string& rstrBlock = vBlocks[static_cast<size_t>(b)];
            rstrBlock.reserve(c_uiBlock * 64);
            const size_t uiEnd = std::min(uiCount, static_cast<size_t>(b + 1) * c_uiBlock);
            for (size_t i = static_cast<size_t>(b) * c_uiBlock; i < uiEnd; ++i)
                fnAppend(rstrBlock, i);
        }
        catch (...)
        {
            // An exception must not leave the body of an OpenMP loop, or the program is
            // terminated. It is parked here and thrown again once the threads have joined.
            vFailures[static_cast<size_t>(b)] = std::current_exception();
        }
    }
    // Walks the slots in block order, so with several failures the one from the earliest block is
    // reported, whichever thread failed first.
    for (const std::exception_ptr& pFailure : vFailures)
        if (pFailure)
            std::rethrow_exception(pFailure);
    size_t uiBytes = 0;
    for (const std::string& rstrBlock : vBlocks)
        uiBytes += rstrBlock.size();
    std::string strText;
    strText.reserve(uiBytes + 256);
    for (const std::string& rstrBlock : vBlocks)
        strText += rstrBlock;
    return strText;
}

// "%d" without a text of its own for every number.
void AppendInteger(std::string& rstrOut, int n)
{
    // The longest 32-bit value, "-2147483648", takes 11 characters, so the conversion cannot run
    // out of room. to_chars writes no terminating zero, which is why the text is appended up to
    // the returned end pointer.
    char szBuffer[16];
    const std::to_chars_result cResult = std::to_chars(szBuffer, szBuffer + sizeof(szBuffer), n);
    rstrOut.append(szBuffer, cResult.ptr);
}

// The result of fwrite is not looked at here: the stream remembers an error, and FinishFile asks
// for it once at the end. A file filled through Put must therefore be finished there before it
// counts as written.
void Put(FILE* pFile, const std::string& strText)
{
    std::fwrite(strText.data(), 1, strText.size(), pFile);
}

// Closes the temporary file and moves it onto the target when everything was written.
bool FinishFile(FILE* pFile, const std::string& strTemporary, const std::string& strTarget)
{
    // The error flag has to be read before fclose, which ends the life of the stream. Closing also
    // flushes buffered text and can fail by itself, for example on a full disk, so both results
    // count. They are separate statements so that the file is closed even after a write error.
    const bool bWritten = std::ferror(pFile) == 0;
    const bool bClosed = std::fclose(pFile) == 0;
    if (!bWritten || !bClosed)
    {
        DiscardTemporaryFile(strTemporary);
        return false;
    }
    return CommitTemporaryFile(strTemporary, strTarget);
}

const char* const c_szObjHeader = "# Wavefront Object File\n# Generated using Grovix tools\n\n";
const char* const c_szMtlHeader = "# Wavefront Object Material File\n# Generated using Grovix tools\n\n";
} // namespace

CTreeGeometryOBJExporter::CTreeGeometryOBJExporter() : CTreeGeometryOBJExporter(true) {}

// While this constructor runs, virtual calls such as IsGame() still reach this class and not a
// derived one. The game variant therefore passes false and registers in its own constructor body.
CTreeGeometryOBJExporter::CTreeGeometryOBJExporter(bool bRegister) : m_bRegistered(bRegister)
{
    if (m_bRegistered)
        RegisterExporter(GetExtension(), this);
}

CTreeGeometryOBJExporter::~CTreeGeometryOBJExporter()
{
    // Removes only what this constructor registered; the game variant has already taken out its
    // own entry by the time this runs.
    if (m_bRegistered)
        UnregisterExporter(GetExtension(), this);
}

// The context is kept as a plain pointer and is not owned, so it must outlive the call. Both
// members have to be set before WriteObjFile, which reads them throughout.
bool CTreeGeometryOBJExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strFilename = strPath;
    m_pContext = pContext;
    return WriteObjFile();
}

bool CTreeGeometryOBJExporter::WriteMtlFile()
{
    CExportContext& rContext = *m_pContext;
    // Goes first because the library below reads the texture file names of the maps as this call
    // leaves them.
    if (!WriteMaterialFile(rContext, WithoutExtension(m_strFilename) + ".gxmat", m_strFilename, true, nullptr,
                           false))
        return false;
    const std::string strMtl = WithoutExtension(m_strFilename) + ".mtl";
    const std::string strTemporary = TemporaryPathFor(strMtl);
    FILE* pFile = std::fopen(strTemporary.c_str(), "w");
    if (pFile == nullptr)
        return false;
    std::string strText = c_szMtlHeader;
    for (const auto& [strName, pMaterial] : rContext.m_mapMaterialsByName)
    {
        const SExportMaterial& m = *pMaterial;
        strText += "newmtl " + strName + "\n";
        // A map the material file left out keeps its enabled bit without a file: it names no texture.
        auto Enabled = [&m](int nMap)
        {
            return (m.m_aMaps[nMap].m_uiFlags & CAssets::c_uiTexEnabled) != 0 &&
                   !m.m_aMaps[nMap].m_strTexFilename.empty();
        };
        if (Enabled(0))
            strText += "map_Kd " + m.m_aMaps[0].m_strTexFilename + "\n";
        if (Enabled(1))
            strText += "map_d " + m.m_aMaps[1].m_strTexFilename + "\n";
        if (Enabled(2))
        {
            // Readers differ in which of the two keywords they know, so the map is named under
            // both; "-bm 1" is a bump multiplier of one.
            strText += "map_bump " + m.m_aMaps[2].m_strTexFilename + "\n";
            strText += "bump " + m.m_aMaps[2].m_strTexFilename + " -bm 1\n";
        }
        // The specular exponent from the gloss value, within 1 to 128.
        const float q = m.m_aMaps[3].m_vColor.x;
        // The floor of 0.001 keeps the division finite when the gloss value reaches 1 or more.
        // Gloss 0 gives x = 1 and an exponent of 1; 0.1 gives x = 0.9 and about 60; 0.2 would give
        // 142.75 and is cut to 128. Values above roughly 0.185 therefore share the upper limit.
        const float x = std::max(1.0f - q, 0.001f);
        const float fNs = std::max(std::min((1.0f / (x * x) - 1.0f) * 2.0f * 126.0f + 1.0f, 128.0f), 1.0f);
        strText += "Ns ";
        AppendShortReal(strText, fNs);
        strText += "\nillum 2\n\n\n";
        if (CExportManager::Instance()->CheckCancel())
        {
            // A cancelled library would name only some of the materials: nothing takes its name.
            std::fclose(pFile);
            DiscardTemporaryFile(strTemporary);
            return false;
        }
    }
    Put(pFile, strText);
    return FinishFile(pFile, strTemporary, strMtl);
}

// Writes the object before its children. After a cancel each further call returns at its first
// check, so the walk unwinds quickly and EndObjFile drops the short file.
void CTreeGeometryOBJExporter::WriteObjObject(SExportHierarchy& rObject)
{
    CExportManager* pManager = CExportManager::Instance();
    if (pManager->CheckCancel())
        return;
    // The count is read before it is raised, so the first object reports 0. It is reset once per
    // export and not per file, which lets the progress of the game variant run on across its
    // levels of detail. An object count of zero reports 0 and avoids the division.
    pManager->SetProgress("Exporting geometry", m_pContext->m_nNumObjects > 0
                                                    ? static_cast<float>(m_nObjectsDone) /
                                                          static_cast<float>(m_pContext->m_nNumObjects)
                                                    : 0.0f);
    ++m_nObjectsDone;
    SExportHierarchy& o = rObject;
    if (!o.m_vVertices.empty())
    {
        const CExportContext& rContext = *m_pContext;
        // Positions are written per entry of m_vIndices and not per vertex: each entry picks one
        // vertex that stands for a shared point. With 4 entries and 6 vertices the object gets 4
        // "v" lines but 6 "vn" and 6 "vt" lines, so faces need two separate indices.
        std::string strText = FormatInBlocks(
            o.m_vIndices.size(),
            [&o, &rContext](std::string& rstrOut, size_t i)
            {
                // The vertex position is relative to its anchor, so the two are added before the
                // scene transform is applied.
                const SExportVertex& v = o.m_vVertices[o.m_vIndices[i]];
                AppendLine3(rstrOut, "v", rContext.TransformPosition(v.m_vAnchor + v.m_vPosition));
            });
        strText += FormatInBlocks(o.m_vVertices.size(),
                                  [&o, &rContext](std::string& rstrOut, size_t i)
                                  {
                                      const SExportVertex& v = o.m_vVertices[i];
                                      AppendLine3(rstrOut, "vn", rContext.TransformDirection(v.m_vNormal));
                                      rstrOut += "vt ";
                                      AppendShortReal(rstrOut, v.m_vTexCoord.x);
                                      rstrOut += ' ';
                                      AppendShortReal(rstrOut, v.m_vTexCoord.y);
                                      rstrOut += '\n';
                                  });
        strText += "g " + o.m_strName + "SG\n";
        Put(m_pFile, strText);
        for (const auto& [nMaterial, vPolygons] : o.m_mapPolygons)
        {
            strText = "usemtl " + m_pContext->m_mapMaterials[nMaterial].m_strName + "\ns 1\n\n";
            for (const SExportPolygon& sPolygon : vPolygons)
            {
                strText += "f ";
                const int nCorners = sPolygon.IsQuad() ? 4 : 3;
                for (int k = 0; k < nCorners; ++k)
                {
                    // OBJ indices start at 1 and count through the whole file, so the object's own
                    // indices are shifted by the bases. If the first object has 4 points and 6
                    // vertices, the bases become 5 and 7, and a corner of the next object with
                    // point 0 and vertex 2 is written as "5/9/9". The order is position, texture
                    // coordinate, normal; the last two are equal because each vertex writes one of
                    // both.
                    const int nPosition = m_nPositionBase + static_cast<int>(sPolygon.m_anPoints[k]);
                    const int nVertex = m_nVertexBase + static_cast<int>(sPolygon.m_anVertices[k]);
                    AppendInteger(strText, nPosition);
                    strText += '/';
                    AppendInteger(strText, nVertex);
                    strText += '/';
                    AppendInteger(strText, nVertex);
                    strText += ' ';
                }
                strText += "\n";
                if (pManager->CheckCancel())
                {
                    // Leaving here skips the base update and the children, so the text is no
                    // longer consistent. That is acceptable only because EndObjFile discards the
                    // file of a cancelled run.
                    Put(m_pFile, strText);
                    return;
                }
            }
            strText += "\n";
            Put(m_pFile, strText);
        }
        // Must happen before the children are visited, since their lines follow in the same file.
        // An object without vertices writes nothing and leaves the bases alone, but its children
        // are still visited.
        m_nPositionBase += static_cast<int>(o.m_vIndices.size());
        m_nVertexBase += static_cast<int>(o.m_vVertices.size());
        Put(m_pFile, "\n\n");
    }
    for (SExportHierarchy* pChild : o.m_vChildren)
        WriteObjObject(*pChild);
}

bool CTreeGeometryOBJExporter::BeginObjFile(const std::string& strTarget, std::string& rstrTemporary)
{
    rstrTemporary = TemporaryPathFor(strTarget);
    m_pFile = std::fopen(rstrTemporary.c_str(), "w");
    if (m_pFile == nullptr)
        return false;
    Put(m_pFile, c_szObjHeader);
    // Built from the export's main file name and not from strTarget, so "tree_LOD1.obj" names the
    // same "tree.mtl" as "tree.obj". Only the file name is given, as the library lies in the same
    // folder.
    Put(m_pFile, "mtllib " + FileNameOf(WithoutExtension(m_strFilename)) + ".mtl\n\n");
    // Indices start again in every OBJ file, so the bases must not carry over from a previous
    // level of detail.
    m_nPositionBase = 1;
    m_nVertexBase = 1;
    return true;
}

bool CTreeGeometryOBJExporter::EndObjFile(const std::string& strTemporary, const std::string& strTarget)
{
    // The member is cleared first, so it does not keep pointing to a closed stream on either way
    // out.
    FILE* pFile = m_pFile;
    m_pFile = nullptr;
    // A cancelled object walk left the file short: it is dropped, and the target keeps what it held.
    if (CExportManager::Instance()->CheckCancel())
    {
        std::fclose(pFile);
        DiscardTemporaryFile(strTemporary);
        return false;
    }
    return FinishFile(pFile, strTemporary, strTarget);
}

bool CTreeGeometryOBJExporter::WriteObjFile()
{
    m_nObjectsDone = 0;
    CExportManager* pManager = CExportManager::Instance();
    if (!WriteMtlFile() || pManager->CheckCancel())
        return false;
    pManager->SetProgress("Exporting geometry", 0.0f);
    std::string strTemporary;
    if (!BeginObjFile(m_strFilename, strTemporary))
        return false;
    WriteObjObject(m_pContext->m_sRoot);
    return EndObjFile(strTemporary, m_strFilename);
}

// ---------------------------------------------------------------------------------------------
// The game variant

CTreeGeometryOBJGameExporter::CTreeGeometryOBJGameExporter() : CTreeGeometryOBJExporter(false)
{
    // Here the object is already a game exporter, so virtual calls made during registration reach
    // the overrides of this class.
    RegisterExporter(GetExtension(), this);
}

CTreeGeometryOBJGameExporter::~CTreeGeometryOBJGameExporter()
{
    UnregisterExporter(GetExtension(), this);
}

bool CTreeGeometryOBJGameExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strFilename = strPath;
    m_pContext = pContext;
    return WriteObjGameFiles();
}

// Runs in a fixed order: choose the levels, pack textures while writing both material texts, write
// the geometry, then settle the game material file. bResult carries the outcome from step to step,
// and the last step uses it to decide whether that file is kept.
bool CTreeGeometryOBJGameExporter::WriteObjGameFiles()
{
    m_nObjectsDone = 0;
    CExportContext& rContext = *m_pContext;
    CExportManager* pManager = CExportManager::Instance();
    // Billboards have to be added before the levels are filtered and the materials are walked;
    // otherwise their material would be neither packed nor listed.
    const int nLodMode = rContext.m_sOptions.m_eLodMode;
    // A billboard is wanted: its images, material and cards join the export (every material map).
    if (nLodMode == 2 || nLodMode == 3)
        AddBillboardsToExport(rContext, BillboardBaseName(m_strFilename),
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});

    // One object per level of detail below the root: keep the ones the mode asks for.
    rContext.KeepExportedLevelsOfDetail();
    const std::vector<SExportHierarchy*>& vLods = rContext.m_sRoot.m_vChildren;

    const std::string strStem = WithoutExtension(m_strFilename);
    EyeXMLStreamWriter cMaterialFile;
    const std::string strMaterialTemporary = TemporaryPathFor(strStem + ".gxgmat");
    const bool bMaterialFile = rContext.WriteGameMaterialFileHeader(cMaterialFile, strMaterialTemporary);

    const std::string strMtl = strStem + ".mtl";
    const std::string strMtlTemporary = TemporaryPathFor(strMtl);
    FILE* pMtl = std::fopen(strMtlTemporary.c_str(), "w");
    bool bResult = pMtl != nullptr;
    if (pMtl != nullptr)
    {
        std::string strText = c_szMtlHeader;
        pManager->SetProgress("Packing textures", 0.0f);
        const size_t uiCount = rContext.m_mapMaterials.size();
        size_t n = 0;
        // Packing renders: the program's OpenGL context is made current once for every material.
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        bool bCancelled = false;
        bool bWarned = false;
        for (auto& [nId, rMaterial] : rContext.m_mapMaterials)
        {
            pManager->SetProgress("Packing textures", static_cast<float>(n++) / static_cast<float>(uiCount));
            // Skipped materials still advance the progress, because the total counts them too. The
            // same test guards the MTL entry and the game material entry, so both files list the
            // same materials.
            if (!rContext.IsGameMaterialExported(rMaterial))
                continue;
            strText += "newmtl " + rMaterial.m_strName + "\n";
            // Only the name marks a billboard material: one whose name contains this text is
            // written as a billboard.
            const bool bBillboard = rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos;
            std::vector<SPackedTexture> vTextures;
            if (PackMaterialTextures(rContext, rMaterial, m_strFilename, vTextures, true, nullptr))
            {
                // The MTL library can name only the first two packed textures, as colour and bump
                // map. The full list goes to the game material file. A texture not marked as used
                // is left out here.
                if (vTextures.size() > 0 && vTextures[0].m_bUsed)
                    strText += "map_Kd " + vTextures[0].m_strFile + "\n";
                if (vTextures.size() > 1 && vTextures[1].m_bUsed)
                    strText += "map_bump " + vTextures[1].m_strFile + "\nbump " + vTextures[1].m_strFile + " -bm 1\n";
            }
            else if (!bWarned)
            {
                EyePrintf(g_pSysApp,
                          "<warning> The texture packer \"%s\" could not be used: the game materials of %s "
                          "name no packed textures.\n",
                          rContext.m_sOptions.m_strTexturePacking.c_str(), FileNameOf(m_strFilename).c_str());
                // One warning covers the run, however many materials fail to pack.
                bWarned = true;
            }
            // The entry is written even without packed textures, so that the game material file holds
            // exactly the materials its count announces.
            if (bMaterialFile)
                rContext.WriteGameMaterial(cMaterialFile, rMaterial, vTextures, bBillboard);
            strText += "\n\n";
            if (pManager->CheckCancel())
            {
                bCancelled = true;
                break;
            }
        }
        Put(pMtl, strText);
        if (bCancelled)
        {
            std::fclose(pMtl);
            DiscardTemporaryFile(strMtlTemporary);
            bResult = false;
        }
        else
            bResult = FinishFile(pMtl, strMtlTemporary, strMtl);
    }
    // Catches a cancel that the loop did not see, for instance when the last materials were
    // skipped before reaching the check at its end.
    if (bResult && pManager->CheckCancel())
        bResult = false;
    if (bResult)
    {
        pManager->SetProgress("Exporting geometry", 0.0f);
        // A tree without geometry still gets its file, so that a successful export always leaves
        // the target behind.
        if (vLods.empty())
        {
            std::string strTemporary;
            bResult = BeginObjFile(m_strFilename, strTemporary) && EndObjFile(strTemporary, m_strFilename);
        }
        // The first level takes the target's own name and later ones get a number: "tree.obj",
        // "tree_LOD1.obj", "tree_LOD2.obj". The first level that fails ends the loop.
        for (size_t i = 0; i < vLods.size() && bResult; ++i)
        {
            const std::string strPath =
                i == 0 ? m_strFilename : strStem + "_LOD" + std::to_string(i) + ".obj";
            std::string strTemporary;
            if (!BeginObjFile(strPath, strTemporary))
            {
                bResult = false;
                break;
            }
            WriteObjObject(*vLods[i]);
            bResult = EndObjFile(strTemporary, strPath);
        }
    }
    if (bMaterialFile)
    {
        // The game material file goes with the files it describes: a failed or cancelled run drops it,
        // and a material file that cannot be completed or take its name fails the run.
        const bool bMaterialsWritten = cMaterialFile.EndAll();
        if (bMaterialsWritten && bResult)
            bResult = CommitTemporaryFile(strMaterialTemporary, strStem + ".gxgmat");
        else
        {
            DiscardTemporaryFile(strMaterialTemporary);
            bResult = false;
        }
    }
    return bResult;
}

namespace
{
// Mesh registry first, then game registry, as static construction orders them.
CTreeGeometryOBJExporter s_cObjExporter;
// Objects in one source file are constructed in the order of their definitions and destroyed in
// reverse, so swapping these two lines would swap the registration order.
CTreeGeometryOBJGameExporter s_cObjGameExporter;
} // namespace

bool CTreeGeometryOBJGameExporter::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    Ui_CExportMeshDialogGame& u = *rDialog.m_pUi;
    rDialog.SelectTextureMaxSize(2048);
    // The boxes are cleared before their rows are hidden: a hidden box keeps its state, and the
    // user could no longer switch it off.
    u.m_pIncludeLeafReferences->setChecked(false);
    u.m_pIncludeBones->setChecked(false);
    CExportMeshDialogGame::HideRow(u.m_pIncludeLeafReferences);
    CExportMeshDialogGame::HideRow(u.m_pIncludeBones);
    rDialog.HideVertexPackingRows();
    rDialog.HideVertexColorRow();
    return true;
}
