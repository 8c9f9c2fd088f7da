// The game runtime exports end to end: the program writes the three runtime files of a sample model
// from the command line, and exports of known boxes are compared with their batches. A strict reader
// walks every table of every file: counts, offsets, padding, index ranges and draw-call coverage.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/ExportProgressDialog.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/exporters/runtime/GameEngineExporter.h"
#include "export/exporters/runtime/RuntimeSdkExporter.h"
#include "eye/ConstantBuffer.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "platform/OpenGL.h"
#include "support/GeneratorTestKinds.h"
#include "support/ProgramRun.h"
#include "support/RuntimeFileReader.h"
#include "support/StandInApp.h"
#include "support/TestEnvironment.h"
#include "widgets/NoWheelComboBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <set>

using TestSupport::CRuntimeFile;
using TestSupport::CRuntimeTable;
using TestSupport::ReadFloatWord;
using TestSupport::ReadWord;

namespace
{
// What a walk of a file found, level by level.
struct SRuntimeLevel
{
    uint32_t uiVertices = 0;
    uint32_t uiIndices = 0;
    uint32_t uiDrawCalls = 0;
};

// Filled by WalkSdkFile or WalkEngineFile, so that the tests can compare files of different
// layouts in the same way. Format errors are not kept here; they go to the file's own m_vErrors,
// which a test checks after the walk.
struct SRuntimeWalk
{
    std::vector<SRuntimeLevel> vLevels;
    // Set before the levels are walked, since the draw calls are checked against it.
    uint32_t uiMaterials = 0;
    std::vector<std::string> vMaterialNames;
    // Per material: its number of maps; and the texture file of every used map.
    std::vector<uint32_t> vMapCounts;
    // May name a file more than once when several maps share it. Tests that compare it with a
    // folder listing remove the duplicates first.
    std::vector<std::string> vTextures;
    uint32_t uiTotalVertices() const
    {
        uint32_t n = 0;
        for (const SRuntimeLevel& l : vLevels)
            n += l.uiVertices;
        return n;
    }
    uint32_t uiTotalIndices() const
    {
        uint32_t n = 0;
        for (const SRuntimeLevel& l : vLevels)
            n += l.uiIndices;
        return n;
    }
};

// Checks the draw calls (16-byte records) of a level: contiguous from 0, covering every index, with
// material indices inside the material array; and every index inside the vertex list.
void CheckLevelRecords(const CRuntimeTable& t, const std::vector<uint8_t>& vCalls,
                       const std::vector<uint32_t>& vIndices, uint32_t uiVertices, uint32_t uiMaterials)
{
    // The index at which the next draw call has to start. For the two boxes it goes from 0 to 36
    // to 72, and 72 must then equal the number of indices, so gaps, overlaps and an uncovered tail
    // are all reported.
    uint32_t uiNext = 0;
    // Reads whole records only: material at byte 0, first index at 8, index count at 12. The word
    // at 4 differs between the formats and is checked by a test of its own.
    for (size_t k = 0; k + 16 <= vCalls.size(); k += 16)
    {
        const uint32_t uiMaterial = ReadWord(&vCalls[k]);
        const uint32_t uiFirst = ReadWord(&vCalls[k + 8]);
        const uint32_t uiCount = ReadWord(&vCalls[k + 12]);
        if (uiFirst != uiNext)
            t.Error("draw call at " + std::to_string(uiFirst) + " instead of " + std::to_string(uiNext));
        // A file without materials skips this check, since no material index could pass it.
        if (uiMaterials > 0 && uiMaterial >= uiMaterials)
            t.Error("draw call material " + std::to_string(uiMaterial) + " beyond the materials");
        uiNext = uiFirst + uiCount;
    }
    if (uiNext != vIndices.size())
        t.Error("draw calls cover " + std::to_string(uiNext) + " of " + std::to_string(vIndices.size()) +
                " indices");
    for (const uint32_t i : vIndices)
        if (i >= uiVertices)
        {
            t.Error("index " + std::to_string(i) + " beyond " + std::to_string(uiVertices) + " vertices");
            // One message is enough; a list of wrong indices would otherwise bury the other
            // errors.
            break;
        }
}

// Adds one entry to vMapCounts even when a material has no maps, so the vector stays parallel to
// the materials. Texture names are kept only for maps marked as used.
void WalkMaterialMaps(const CRuntimeTable& cMaps, SRuntimeWalk& w)
{
    w.vMapCounts.push_back(cMaps.Count());
    for (uint32_t m = 0; m < cMaps.Count(); ++m)
    {
        const CRuntimeTable cMap = cMaps.Table(m);
        const bool bUsed = cMap.Byte(0) != 0;
        const std::string strTexture = cMap.String(1);
        // The value is dropped on purpose. The read itself makes the reader check that four floats
        // lie at that place, as do the other reads in these walkers whose results are not used.
        cMap.Floats(2, 4);
        if (bUsed && !strTexture.empty())
            w.vTextures.push_back(strTexture);
    }
}

// Keys must rise strictly, so two equal keys are reported as well as two in the wrong order. The
// first key has nothing before it and is not compared.
void WalkTreeInfo(const CRuntimeTable& cInfo)
{
    if (cInfo.Count() != 6)
        cInfo.Error("tree information has " + std::to_string(cInfo.Count()) + " fields");
    const CRuntimeTable cItems = cInfo.Table(5);
    std::string strPrevious;
    for (uint32_t i = 0; i < cItems.Count(); ++i)
    {
        const std::string strKey = cItems.Table(i).String(0);
        cItems.Table(i).String(1);
        if (i > 0 && !(strPrevious < strKey))
            cItems.Error("keys out of order");
        strPrevious = strKey;
    }
}

// Reads two groups of three floats, a single float and a string for each object, just to have the
// reader check their bounds.
void WalkCollisionObjects(const CRuntimeTable& cObjects)
{
    for (uint32_t i = 0; i < cObjects.Count(); ++i)
    {
        const CRuntimeTable c = cObjects.Table(i);
        c.Floats(0, 3);
        c.Floats(1, 3);
        c.F32(2);
        c.String(3);
    }
}

// Takes the size of the common table from the caller, since it is 16 for generation 9 and 12 for
// the runtime SDK. The other parts of the wind table are the same in both files.
void WalkWind(const CRuntimeTable& cWind, uint32_t uiCommonFields)
{
    if (cWind.Count() != 20 || cWind.Table(0).Count() != uiCommonFields)
        cWind.Error("wind table of " + std::to_string(cWind.Count()) + " fields");
    for (uint32_t i = 1; i <= 4; ++i)
    {
        const CRuntimeTable c = cWind.Table(i);
        // Tables 1 to 3 start with five curves and table 4 with four. The fields after the curves
        // are single values, which must not be read as counted arrays.
        for (uint32_t k = 0; k < c.Count(); ++k)
            if (k < (i == 4 ? 4u : 5u) && c.Counted(k, 4) != 20)
                c.Error("curve without 20 samples");
    }
    for (uint32_t k = 15; k < 20; ++k)
        cWind.Byte(k);
}

// A game-engine file of generation 8 or 9.
SRuntimeWalk WalkEngineFile(const CRuntimeFile& cFile, bool bGeneration9)
{
    SRuntimeWalk w;
    const CRuntimeTable cRoot = cFile.Root();
    // The field numbers below mean something only for a root of the right size. With another count
    // the walk ends here, with the error noted and an empty result.
    if (cRoot.Count() != (bGeneration9 ? 21u : 10u))
    {
        cRoot.Error("root of " + std::to_string(cRoot.Count()) + " fields");
        return w;
    }
    const uint32_t uiVertexSize = bGeneration9 ? 144 : 140;
    const CRuntimeTable cMaterials = cRoot.Table(bGeneration9 ? 10 : 5);
    w.uiMaterials = cMaterials.Count();
    for (uint32_t m = 0; m < cMaterials.Count(); ++m)
    {
        const CRuntimeTable c = cMaterials.Table(m);
        w.vMaterialNames.push_back(c.String(0));
        // Between the name in the first field and the maps in the last, a material holds single
        // bytes. Their number differs between the generations, so the last field is found from the
        // count.
        for (uint32_t k = 1; k < c.Count() - 1; ++k)
            c.Byte(k);
        WalkMaterialMaps(c.Table(c.Count() - 1), w);
    }
    const CRuntimeTable cLods = cRoot.Table(bGeneration9 ? 5 : 3);
    for (uint32_t l = 0; l < cLods.Count(); ++l)
    {
        const CRuntimeTable cLod = cLods.Table(l);
        SRuntimeLevel sLevel;
        std::vector<uint8_t> vIndexBytes, vCalls;
        // The vertex size is passed in because the array stores only a count. With the wrong one
        // of 140 and 144, the array would not end where its field does.
        sLevel.uiVertices = cLod.Counted(0, uiVertexSize);
        sLevel.uiIndices = cLod.Counted(1, 4, &vIndexBytes);
        sLevel.uiDrawCalls = cLod.Counted(2, 16, &vCalls);
        std::vector<uint32_t> vIndices;
        for (size_t k = 0; k + 4 <= vIndexBytes.size(); k += 4)
            vIndices.push_back(ReadWord(&vIndexBytes[k]));
        CheckLevelRecords(cLod, vCalls, vIndices, sLevel.uiVertices, w.uiMaterials);
        w.vLevels.push_back(sLevel);
    }
    WalkCollisionObjects(cRoot.Table(bGeneration9 ? 7 : 4));
    cRoot.U32(bGeneration9 ? 11 : 6);
    cRoot.Counted(bGeneration9 ? 20 : 8, 36);
    WalkTreeInfo(cRoot.Table(bGeneration9 ? 3 : 9));
    if (bGeneration9)
    {
        cRoot.Floats(2, 6);
        const CRuntimeTable cBillboard = cRoot.Table(6);
        cBillboard.Byte(0);
        cBillboard.Byte(1);
        cBillboard.U32(2);
        cRoot.String(12);
        WalkWind(cRoot.Table(15), 16);
        for (uint32_t i : {4u, 8u, 9u, 13u, 14u, 16u, 17u, 18u, 19u})
            if (cRoot.U32(i) != 0)
                cRoot.Error("reserved field " + std::to_string(i) + " not 0");
    }
    else
    {
        cRoot.Byte(2);
        if (cRoot.FieldSize(7) != 1308)
            cRoot.Error("legacy wind block of " + std::to_string(cRoot.FieldSize(7)) + " bytes");
    }
    return w;
}

// A runtime-SDK file: information and data tables per level, in parallel.
SRuntimeWalk WalkSdkFile(const CRuntimeFile& cFile)
{
    SRuntimeWalk w;
    const CRuntimeTable cRoot = cFile.Root();
    // As in the engine walk, a root of another size is reported and not read further.
    if (cRoot.Count() != 41)
    {
        cRoot.Error("root of " + std::to_string(cRoot.Count()) + " fields");
        return w;
    }
    cRoot.String(2);
    cRoot.Floats(3, 6);
    WalkTreeInfo(cRoot.Table(4));
    const CRuntimeTable cMaterials = cRoot.Table(6);
    w.uiMaterials = cMaterials.Count();
    for (uint32_t m = 0; m < cMaterials.Count(); ++m)
    {
        const CRuntimeTable c = cMaterials.Table(m);
        w.vMaterialNames.push_back(c.String(0));
        c.Byte(1);
        WalkMaterialMaps(c.Table(2), w);
    }
    WalkWind(cRoot.Table(10), 12);
    WalkCollisionObjects(cRoot.Table(15));
    cRoot.Counted(16, 40);
    for (uint32_t i : {20u, 21u, 23u, 24u, 26u, 27u})
        cRoot.String(i);
    for (uint32_t i : {22u, 25u})
    {
        const CRuntimeTable cAttributes = cRoot.Table(i);
        for (uint32_t a = 0; a < cAttributes.Count(); ++a)
        {
            const CRuntimeTable c = cAttributes.Table(a);
            // An attribute has a type from 0 to 8 and one to four components.
            if (c.U32(0) > 8 || c.U32(1) < 1 || c.U32(1) > 4)
                c.Error("attribute type or count out of range");
            c.Byte(2);
            c.U32(3);
            c.String(4);
            c.String(5);
        }
    }
    const CRuntimeTable cInfos = cRoot.Table(31);
    const CRuntimeTable cDatas = cRoot.Table(40);
    if (cInfos.Count() != cDatas.Count())
        cRoot.Error("level information and data differ in number");
    // Runs to the shorter of the two arrays. A difference in number was reported just above, and
    // the levels that do exist in both are still checked.
    for (uint32_t l = 0; l < cInfos.Count() && l < cDatas.Count(); ++l)
    {
        const CRuntimeTable cInfo = cInfos.Table(l);
        const CRuntimeTable cData = cDatas.Table(l);
        SRuntimeLevel sLevel;
        const CRuntimeTable cStreamInfos = cInfo.Table(0);
        const CRuntimeTable cStreamDatas = cData.Table(0);
        for (uint32_t s = 0; s < cStreamInfos.Count(); ++s)
        {
            const CRuntimeTable cSi = cStreamInfos.Table(s);
            const CRuntimeTable cSd = cStreamDatas.Table(s);
            uint32_t uiStride = 0;
            const uint32_t uiCount = cSd.Block(1, &uiStride);
            // Name, stride and vertex count are stored twice, in the information table and with
            // the data. A reader may size its buffers from the first and fill them from the
            // second, so they have to agree.
            if (cSi.String(0) != cSd.String(0) || cSi.U32(1) != uiStride || cSi.U32(2) != uiCount)
                cSi.Error("stream information does not match its data");
            // Indices refer to whole vertices, which may be spread over several streams, so the
            // first stream stands for the vertex count of the level.
            if (s == 0)
                sLevel.uiVertices = uiCount;
        }
        std::vector<uint8_t> vCalls, vIndexBytes;
        sLevel.uiDrawCalls = cInfo.Counted(1, 16, &vCalls);
        uint32_t uiWidth = 0;
        sLevel.uiIndices = cData.Block(1, &uiWidth, &vIndexBytes);
        // Indices are 2 or 4 bytes wide. Width 0 is accepted only for a level that has no indices.
        if (uiWidth != 2 && uiWidth != 4 && !(uiWidth == 0 && sLevel.uiIndices == 0))
            cData.Error("index width " + std::to_string(uiWidth));
        // 16-bit indices are allowed up to 65534 vertices; from 65535 on, the file must use 32
        // bits.
        if (uiWidth == 2 && sLevel.uiVertices >= 65535)
            cData.Error("16-bit indices for " + std::to_string(sLevel.uiVertices) + " vertices");
        std::vector<uint32_t> vIndices;
        // The test for a width above 0 is needed: with width 0 and no bytes, k would stay at 0 and
        // the loop would not end. Two bytes 34 12 are put together as 0x1234.
        for (size_t k = 0; uiWidth > 0 && k + uiWidth <= vIndexBytes.size(); k += uiWidth)
            vIndices.push_back(uiWidth == 2 ? uint32_t(vIndexBytes[k] | (vIndexBytes[k + 1] << 8))
                                            : ReadWord(&vIndexBytes[k]));
        CheckLevelRecords(cInfo, vCalls, vIndices, sLevel.uiVertices, w.uiMaterials);
        w.vLevels.push_back(sLevel);
    }
    const CRuntimeTable cBillboard = cRoot.Table(30);
    cBillboard.Byte(0);
    for (uint32_t i : {7u, 8u, 9u, 11u, 12u, 13u, 14u, 17u, 18u, 19u, 28u, 29u, 32u, 39u})
        if (cRoot.U32(i) != 0)
            cRoot.Error("reserved field " + std::to_string(i) + " not 0");
    return w;
}

// Gives an empty string when there is no error, so it can be streamed into a message without
// looking at the list first.
std::string FirstError(const CRuntimeFile& cFile)
{
    return cFile.m_vErrors.empty() ? std::string() : cFile.m_vErrors.front();
}

// Two boxes (24 vertices and 12 triangles each) of two materials, exported from a context.
struct SRuntimeBoxes
{
    SRuntimeBoxes()
    {
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 1);
        pAssets->AddMaterial("Leaf", 2);
        // The first box reaches from -1 to 1 on each axis. The second, around (4, 0, 2) with half
        // size 0.5, reaches to 4.5 in x and 2.5 in z, which gives the joint extent used by
        // ExpectedBoxExtents.
        MakeBoxSkin(aSkins[0], EyeVec3(0, 0, 0), 1.0f);
        MakeBoxSkin(aSkins[1], EyeVec3(4, 0, 2), 0.5f);
    }
    // The options that the tests start from and then change one by one. The packer names belong to
    // definitions installed with the program.
    static SExportOptions GameOptions()
    {
        SExportOptions o;
        o.m_bGame = true;
        o.m_strTexturePacking = "Standard";
        o.m_strVertexPacking = "Standard";
        o.m_strBillboardVertexPacking = "Standard_Billboard";
        return o;
    }
    // Builds a new context for each call, so one object can export several times without carrying
    // batches over. The context and the printed text stay until the next call, and tests read both
    // after the export.
    bool Export(const SExportOptions& o, const std::string& strPath)
    {
        pContext = std::make_unique<CExportContext>(&tree.model, o);
        pContext->AddBatch(MakeBatch(&aSkins[0], 1));
        pContext->AddBatch(MakeBatch(&aSkins[1], 2, eExportLeaves));
        // Comes after the batches, whose material ids 1 and 2 lead to the materials added in the
        // constructor, and before the export that writes them.
        pContext->CollectMaterials(nullptr);
        // Only one capture of the output can be open at a time, so a test must not call Export
        // while it captures output itself.
        testing::internal::CaptureStdout();
        const bool b = pContext->Export(strPath);
        strOutput = testing::internal::GetCapturedStdout();
        return b;
    }
    // Declared before the context, and so destroyed after it: the context was given the address of
    // the model, and its batches the addresses of the skins.
    STestTree tree;
    CSkin aSkins[2];
    std::unique_ptr<CExportContext> pContext;
    std::string strOutput;
};

struct SFormat
{
    const char* szExtension;
    const char* szHeader;
    int nKind; // 8, 9 or 0 for the runtime SDK
};
const SFormat c_aRuntimeFormats[] = {
    {"gx", "Grovix______", 8}, {"gx09", "Grovix9_________", 9}, {"gxsdk", "GrovixSDK_______", 0}};

// Picks the walker from the kind in the format table. 8 and 9 share one walker, because their
// roots differ mainly in field numbers and record sizes.
SRuntimeWalk WalkRuntimeFile(const CRuntimeFile& cFile, int nKind)
{
    return nKind == 0 ? WalkSdkFile(cFile) : WalkEngineFile(cFile, nKind == 9);
}

// The boxes' extent (x -1 .. 4.5, y -1 .. 1, z -1 .. 2.5) in the export's axes and units.
std::vector<float> ExpectedBoxExtents(const CExportContext& rContext)
{
    // The matrix comes from the context of the export under test, so this can be called only after
    // that export. Minimum and maximum are taken after the transform, as a flipped axis exchanges
    // them.
    EyeBounds b(EyeVec3(-1.0f, -1.0f, -1.0f), EyeVec3(4.5f, 1.0f, 2.5f));
    b.Transform(EyeMatrix3(rContext.m_afTransform));
    return {b.vMin.x, b.vMin.y, b.vMin.z, b.vMax.x, b.vMax.y, b.vMax.z};
}

// A file that cannot be opened reads as an empty string. Where that would hide a failure, the
// callers check for text or compare with known contents.
std::string ReadAll(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The ASSERT ends only this helper and not the test that calls it, though the test is still marked
// as failed.
void WriteText(const QString& strPath, const std::string& strText)
{
    QFile f(strPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << strPath.toStdString();
    f.write(strText.data(), qint64(strText.size()));
}

// A vertex packing folder of the test's own, holding copies of the installed packers; the program's
// runtime-SDK exporter reads from it while the folder lives.
struct SPackerFolder
{
    // Works on the exporter that the program itself uses and does not create one. Copies are used
    // so that a test can add or change packers without touching the installed ones.
    SPackerFolder()
    {
        pExporter = dynamic_cast<CTreeGeometryCustomGameExporter*>(FindGameExporter("t.gxsdk"));
        const QDir cInstalled(QCoreApplication::applicationDirPath() + "/../vertex_packing");
        for (const QString& strName : cInstalled.entryList(QDir::Files))
            QFile::copy(cInstalled.filePath(strName), cFolder.filePath(strName));
        if (pExporter != nullptr)
            pExporter->m_strVertexPackingFolder = cFolder.path().toStdString() + "/";
    }
    // The exporter outlives this object while the folder is deleted with it. Both paths are
    // therefore cleared, including the texture folder, which one of the tests sets by hand.
    ~SPackerFolder()
    {
        if (pExporter != nullptr)
        {
            pExporter->m_strVertexPackingFolder.clear();
            pExporter->m_strTexturePackingFolder.clear();
        }
    }
    QTemporaryDir cFolder;
    CTreeGeometryCustomGameExporter* pExporter = nullptr;
};

// Stands in for the test application and presses the export's Cancel button when a printed message
// holds the trigger text (a packing script prints it from inside the geometry walk).
class CCancelOnPrintApp : public CStandInApp
{
  public:
    explicit CCancelOnPrintApp(std::string strTrigger) : m_strTrigger(std::move(strTrigger)) {}
    // Looks for the trigger first and then passes the text on to the application it stands in for,
    // so the captured output still shows that the script ran.
    void Print(const std::string& strText) override
    {
        if (strText.find(m_strTrigger) != std::string::npos)
            CExportManager::Instance()->GetProgressDialog()->Cancel();
        PreviousApp()->Print(strText);
    }
    bool IsBatchMode() override { return PreviousApp()->IsBatchMode(); }
    std::string GetApplicationFolder() override { return PreviousApp()->GetApplicationFolder(); }

  private:
    std::string m_strTrigger;
};

// A geometry packer "Cancelling" in the test's packer folder: the standard one, its script started
// by the given lines.
void WriteCancellingPacker(SPackerFolder& rPackers, const std::string& strFirstLines)
{
    // Copies the standard description under a new name with its program exchanged, and writes that
    // program as the given lines followed by the standard script. Vertices are thus packed as
    // usual once the added lines have run.
    std::string strDescription = ReadAll(rPackers.cFolder.filePath("Standard.xml"));
    const size_t uiProgram = strDescription.find("standard.lua");
    ASSERT_NE(uiProgram, std::string::npos);
    strDescription.replace(uiProgram, std::strlen("standard.lua"), "cancelling.lua");
    WriteText(rPackers.cFolder.filePath("Cancelling.xml"), strDescription);
    WriteText(rPackers.cFolder.filePath("cancelling.lua"),
              strFirstLines + ReadAll(rPackers.cFolder.filePath("standard.lua")));
}

// The last object with vertices in walk order (an object, then its children in order).
const SExportHierarchy* LastObjectWithVertices(const SExportHierarchy& rObject)
{
    // Starts with the object itself and lets a later child replace it, so the deepest last one
    // wins: for a root without vertices and children A and B that both have some, the result is B.
    // Null when no object has vertices.
    const SExportHierarchy* pLast = rObject.m_vVertices.empty() ? nullptr : &rObject;
    for (const SExportHierarchy* pChild : rObject.m_vChildren)
        if (const SExportHierarchy* p = LastObjectWithVertices(*pChild))
            pLast = p;
    return pLast;
}

// The first vertex stands for the whole object, which works because a box is exported with one
// geometry type. An object without vertices is ruled out before its first vertex is looked at.
bool IsLeafBox(const SExportHierarchy& rObject)
{
    return !rObject.m_vVertices.empty() && rObject.m_vVertices.front().m_eGeometryType == eExportLeaves;
}

// Presses the export's Cancel button while the leaf box, the last object of the walk, is written:
// the engine exporters call back after each object, the runtime SDK's packer "Cancelling" prints the
// trigger from every vertex of the leaf box. Armed only inside Export.
struct SCancelInTheLeafBox
{
    // Two ways lead to the same moment. The runtime SDK is reached through a script line that
    // prints for vertices of the leaf type, the engine exporters through a callback. Callers must
    // check Ready before using the object.
    SCancelInTheLeafBox()
    {
        WriteCancellingPacker(cPackers,
                              "if in_original_geometry_type == " + std::to_string(int(eExportLeaves)) +
                                  " then print(\"press cancel\") end\n");
        p8 = dynamic_cast<CTreeGeometryGameExporter*>(FindGameExporter("t.gx"));
        p9 = dynamic_cast<CTreeGeometryGameExporter9*>(FindGameExporter("t.gx09"));
        if (p8 != nullptr)
            p8->m_fnObjectAdded = [this](const SExportHierarchy& r) { OnObject(r); };
        if (p9 != nullptr)
            p9->m_fnObjectAdded = [this](const SExportHierarchy& r) { OnObject(r); };
    }
    ~SCancelInTheLeafBox()
    {
        if (p8 != nullptr)
            p8->m_fnObjectAdded = nullptr;
        if (p9 != nullptr)
            p9->m_fnObjectAdded = nullptr;
    }
    bool Ready() const { return cPackers.pExporter != nullptr && p8 != nullptr && p9 != nullptr; }
    // The export with the progress dialog open, as an interactive one runs.
    bool Export(SRuntimeBoxes& s, SExportOptions o, const std::string& strPath)
    {
        CExportManager* pManager = CExportManager::Instance();
        CExportProgressDialog* pDialog = pManager->GetProgressDialog();
        // Set for each format, though the game-engine formats have no vertex packer and are
        // cancelled through their callback.
        o.m_strVertexPacking = "Cancelling";
        CCancelOnPrintApp cApp("press cancel");
        // Clears a cancel left from an earlier run, which would otherwise end this export before
        // it reaches the leaf box.
        pDialog->Reset();
        pDialog->show();
        nObjectsAfterCancel = -1;
        bArmed = true;
        const bool bWritten = s.Export(o, strPath);
        bArmed = false;
        // Has to be read before the dialog is reset in the next line, which clears the cancelled
        // state.
        bCancelled = pManager->CheckCancel();
        pDialog->Reset();
        pDialog->hide();
        return bWritten;
    }
    void OnObject(const SExportHierarchy& rObject)
    {
        if (!bArmed)
            return;
        // This comes first so that the object which triggers the cancel is not counted itself. A
        // value of 0 after the export then means that nothing more was written once the button was
        // pressed.
        if (nObjectsAfterCancel >= 0)
            ++nObjectsAfterCancel;
        else if (IsLeafBox(rObject))
        {
            CExportManager::Instance()->GetProgressDialog()->Cancel();
            nObjectsAfterCancel = 0;
        }
    }
    SPackerFolder cPackers;
    CTreeGeometryGameExporter* p8 = nullptr;
    CTreeGeometryGameExporter9* p9 = nullptr;
    bool bArmed = false;
    bool bCancelled = false;
    // Objects the engine exporters wrote after the cancel; -1 before it.
    int nObjectsAfterCancel = -1;
};

// Writes fail once a file grows past the given size. The limit holds for every user, root included;
// SIGXFSZ is ignored meanwhile, so that the write reports the failure instead of ending the process.
class CFileSizeLimit
{
  public:
    // Lowers the limit for the whole process, so it belongs in a narrow block. With the signal
    // ignored, a write past the limit returns an error. IsSet must be checked, since without a
    // limit the export would simply succeed.
    explicit CFileSizeLimit(rlim_t uiBytes)
    {
        m_bSet = getrlimit(RLIMIT_FSIZE, &m_sPrevious) == 0;
        m_pfnPrevious = std::signal(SIGXFSZ, SIG_IGN);
        rlimit sLimit = m_sPrevious;
        // Only the soft limit is changed. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without special rights.
        sLimit.rlim_cur = uiBytes;
        m_bSet = m_bSet && setrlimit(RLIMIT_FSIZE, &sLimit) == 0;
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_sPrevious);
        std::signal(SIGXFSZ, m_pfnPrevious);
    }
    bool IsSet() const { return m_bSet; }

  private:
    rlimit m_sPrevious{};
    void (*m_pfnPrevious)(int) = SIG_DFL;
    bool m_bSet = false;
};

// File names, sorted and separated by blanks.
std::string SortedNames(QStringList astrNames)
{
    // Expected and found names both pass through here, so neither the order in which a folder
    // lists its files nor the order in which a test names them matters.
    astrNames.sort();
    return astrNames.join(' ').toStdString();
}

// The files of a folder, hidden ones included.
std::string FilesIn(const QTemporaryDir& rFolder)
{
    return SortedNames(QDir(rFolder.path()).entryList(QDir::Files | QDir::Hidden));
}
} // namespace

// Runs for all three formats. A box has 24 vertices and 12 triangles, so the file must hold 48
// vertices and 72 indices, in one level with one draw call per material.
TEST(RuntimeExport, BoxesComeOutWithTheVerticesAndTrianglesOfTheirBatches)
{
    for (const SFormat& f : c_aRuntimeFormats)
    {
        QTemporaryDir cFolder;
        SRuntimeBoxes s;
        const QString strPath = cFolder.filePath(QString("boxes.") + f.szExtension);
        ASSERT_TRUE(s.Export(SRuntimeBoxes::GameOptions(), strPath.toStdString()))
            << f.szExtension << s.strOutput;
        CRuntimeFile cFile;
        ASSERT_TRUE(cFile.Load(strPath.toStdString(), f.szHeader)) << f.szExtension;
        const SRuntimeWalk w = WalkRuntimeFile(cFile, f.nKind);
        EXPECT_TRUE(cFile.m_vErrors.empty()) << f.szExtension << ": " << FirstError(cFile);
        uint32_t uiBatchVertices = 0, uiBatchIndices = 0;
        for (const SExportBatch& b : s.pContext->m_vBatches)
        {
            uiBatchVertices += b.m_pSkin->m_uiNumVertices;
            // In spite of their names, the two members count indices and not triangles: a box
            // gives 36, and the sum is compared with the number of indices in the file.
            uiBatchIndices += uint32_t(b.m_nEndTriangleIndex - b.m_nFirstTriangleIndex);
        }
        ASSERT_EQ(uiBatchVertices, 48u);
        EXPECT_EQ(w.uiTotalVertices(), uiBatchVertices) << f.szExtension;
        EXPECT_EQ(w.uiTotalIndices(), uiBatchIndices) << f.szExtension;
        EXPECT_EQ(w.vMaterialNames, (std::vector<std::string>{"Bark_Mat", "Leaf_Mat"})) << f.szExtension;
        ASSERT_EQ(w.vLevels.size(), 1u) << f.szExtension;
        EXPECT_EQ(w.vLevels[0].uiDrawCalls, 2u) << f.szExtension;
        // No temporary file stays beside the target.
        EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << f.szExtension;
    }
}

TEST(RuntimeExport, GenerationNineExtentsAndTheRuntimeSdkHeaderHoldTheExport)
{
    QTemporaryDir cFolder;
    SRuntimeBoxes s;
    const QString strPath = cFolder.filePath("boxes.gx09");
    ASSERT_TRUE(s.Export(SRuntimeBoxes::GameOptions(), strPath.toStdString())) << s.strOutput;
    CRuntimeFile cFile;
    ASSERT_TRUE(cFile.Load(strPath.toStdString(), "Grovix9_________"));
    const std::vector<float> vExtents = cFile.Root().Floats(2, 6);
    const std::vector<float> vExpected = ExpectedBoxExtents(*s.pContext);
    ASSERT_EQ(vExtents.size(), 6u);
    // The tolerance grows with the value, 0.0001 of it but at least 0.0001, as the extents may be
    // scaled to other units and lose absolute precision.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(vExtents[i], vExpected[i], 1e-4f * std::max(1.0f, std::fabs(vExpected[i]))) << i;
    EXPECT_EQ(cFile.Root().String(12), "Standard");

    const QString strSdk = cFolder.filePath("boxes.gxsdk");
    SRuntimeBoxes t;
    SExportOptions o = SRuntimeBoxes::GameOptions();
    o.m_nConvertUnit = 3; // centimetres
    o.m_strTexturePacking = "__Standard";
    // The name differs from the installed packer only by its prefix and must not be matched
    // loosely. The export fails, names the packer in its output and leaves no file.
    ASSERT_FALSE(t.Export(o, strSdk.toStdString())) << "no packer of that name exists";
    EXPECT_NE(t.strOutput.find("Could not load texture packer __Standard\n"), std::string::npos)
        << t.strOutput;
    EXPECT_FALSE(QFile::exists(strSdk));
    o.m_strTexturePacking = "Standard";
    ASSERT_TRUE(t.Export(o, strSdk.toStdString())) << t.strOutput;
    CRuntimeFile cSdk;
    ASSERT_TRUE(cSdk.Load(strSdk.toStdString(), "GrovixSDK_______"));
    const CRuntimeTable cRoot = cSdk.Root();
    const std::vector<float> vSdkExtents = cRoot.Floats(3, 6);
    // Uses the context of the last export, which is the one that wrote the file. The unit was
    // changed, so the expected extents are in centimetres as well.
    const std::vector<float> vSdkExpected = ExpectedBoxExtents(*t.pContext);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(vSdkExtents[i], vSdkExpected[i], 1e-4f * std::max(1.0f, std::fabs(vSdkExpected[i]))) << i;
    // Field 1 of the tree information holds the size of a unit: 0.01 for centimetres.
    EXPECT_FLOAT_EQ(cRoot.Table(4).F32(1), 0.01f);
    EXPECT_EQ(cRoot.String(20), "Standard");
    // Searching backwards from position 0 finds the text only at the very start, so 0 means that
    // the string begins with it. The same form is used for file tags below.
    EXPECT_EQ(cRoot.String(21).rfind("<?xml", 0), 0u);
    EXPECT_EQ(cRoot.Table(22).Count(), 11u);
    EXPECT_EQ(cRoot.String(26), "Standard");
    EXPECT_TRUE(cSdk.m_vErrors.empty()) << FirstError(cSdk);
}

// Goes through one folder per format: a target folder that is missing, a cancel over an existing
// file, a cancel where no file was, and at last a finished export that may replace the old file.
TEST(RuntimeExport, FailedAndCancelledExportsLeaveThePreviousFile)
{
    CExportManager* pManager = CExportManager::Instance();
    CExportProgressDialog* pDialog = pManager->GetProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    for (const SFormat& f : c_aRuntimeFormats)
    {
        QTemporaryDir cFolder;
        const QString strPath = cFolder.filePath(QString("tree.") + f.szExtension);
        {
            // The block closes the file, so its text is on disk before an export looks at the
            // target.
            QFile cOld(strPath);
            ASSERT_TRUE(cOld.open(QIODevice::WriteOnly));
            cOld.write("previous\n");
        }
        // A folder that does not exist: nothing is written.
        SRuntimeBoxes s;
        EXPECT_FALSE(s.Export(SRuntimeBoxes::GameOptions(),
                              cFolder.filePath("none/t.x").toStdString() + "." + f.szExtension))
            << f.szExtension;
        // The user cancels as soon as the geometry starts.
        pDialog->Reset();
        pDialog->show();
        // With interval 0 the timer fires whenever events are handled during the export. It
        // presses Cancel only once the dialog shows the geometry message, so that the cancel does
        // not come during an earlier stage.
        QTimer cPress;
        QObject::connect(&cPress, &QTimer::timeout,
                         [pDialog]()
                         {
                             if (pDialog->m_strMessage == "Exporting geometry")
                                 pDialog->Cancel();
                         });
        cPress.start(0);
        const bool bWritten = s.Export(SRuntimeBoxes::GameOptions(), strPath.toStdString());
        // Stopped before the checks, since a later export in the same loop would be cancelled too.
        // The cancelled state is then read before Reset clears it.
        cPress.stop();
        const bool bCancelled = pManager->CheckCancel();
        pDialog->Reset();
        pDialog->hide();
        ASSERT_TRUE(bCancelled) << f.szExtension;
        EXPECT_FALSE(bWritten) << f.szExtension;
        EXPECT_EQ(ReadAll(strPath), "previous\n") << f.szExtension;
        EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << f.szExtension;
        // Cancelled where no file was: none is left, not a part of one.
        pDialog->show();
        cPress.start(0);
        const QString strFresh = cFolder.filePath(QString("fresh.") + f.szExtension);
        EXPECT_FALSE(s.Export(SRuntimeBoxes::GameOptions(), strFresh.toStdString())) << f.szExtension;
        cPress.stop();
        EXPECT_TRUE(pManager->CheckCancel()) << f.szExtension;
        pDialog->Reset();
        pDialog->hide();
        // Compares names and not just a number: the old file is still there under its name, and
        // neither the new target nor a hidden temporary file was added.
        EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QString("tree.") + f.szExtension}))
            << f.szExtension;
        // A finished export replaces it.
        ASSERT_TRUE(s.Export(SRuntimeBoxes::GameOptions(), strPath.toStdString())) << f.szExtension;
        EXPECT_EQ(ReadAll(strPath).rfind(f.szHeader, 0), 0u) << f.szExtension;
    }
}

// Starts the real program, once per format, so argument handling, model loading and texture
// packing take part as well. The file is then walked like those of the boxes.
TEST(RuntimeExport, CommandLineWritesEveryRuntimeFileOfTheSample)
{
    QTemporaryDir cFolder;
    // The sapling's "Visual Effects" wind read in another family's layout gives branch positions
    // outside the tree's box.
    const QString strModel = QCoreApplication::applicationDirPath() + "/../samples/Sapling.gxm";
    for (const SFormat& f : c_aRuntimeFormats)
    {
        const QString strTarget = cFolder.filePath(QString("tree.") + f.szExtension);
        QProcess cProcess;
        QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
        // Lets the program run without a display. The settings folder is moved into the test's own
        // folder as well, so that settings of whoever runs the test cannot change the export.
        cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
        cEnvironment.insert("XDG_CONFIG_HOME", cFolder.path() + "/settings");
        cProcess.setProcessEnvironment(cEnvironment);
        // Joins error output and normal output, so that one read returns both and the searches
        // below cover them.
        cProcess.setProcessChannelMode(QProcess::MergedChannels);
        cProcess.start(QCoreApplication::applicationDirPath() + "/grovix",
                       {strModel, "-export_game", strTarget});
        ASSERT_TRUE(cProcess.waitForStarted(10000));
        if (!cProcess.waitForFinished(180000))
            cProcess.kill();
        const std::string strOutput = cProcess.readAll().toStdString();
        ASSERT_EQ(cProcess.exitStatus(), QProcess::NormalExit) << f.szExtension;
        EXPECT_EQ(cProcess.exitCode(), 0) << f.szExtension << "\n" << strOutput;
        EXPECT_EQ(strOutput.find("<error>"), std::string::npos) << f.szExtension << "\n" << strOutput;
        CRuntimeFile cFile;
        ASSERT_TRUE(cFile.Load(strTarget.toStdString(), f.szHeader)) << f.szExtension;
        const SRuntimeWalk w = WalkRuntimeFile(cFile, f.nKind);
        EXPECT_TRUE(cFile.m_vErrors.empty()) << f.szExtension << ": " << FirstError(cFile);
        ASSERT_FALSE(w.vLevels.empty()) << f.szExtension;
        // A loose lower bound, as the exact number depends on the sample. It shows that a tree was
        // written and not an empty level.
        EXPECT_GT(w.vLevels[0].uiVertices, 100u) << f.szExtension;
        EXPECT_GT(w.vLevels[0].uiDrawCalls, 0u) << f.szExtension;
        EXPECT_GT(w.uiMaterials, 0u) << f.szExtension;
        // Every material carries the four outputs of the standard packing, and the textures its maps
        // name lie beside the file.
        EXPECT_EQ(w.vMapCounts, std::vector<uint32_t>(w.uiMaterials, 4u)) << f.szExtension;
        EXPECT_FALSE(w.vTextures.empty()) << f.szExtension;
        for (const std::string& strTexture : w.vTextures)
            EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(QString::fromStdString(strTexture))))
                << f.szExtension << ": " << strTexture;
        // The sample's wind is "Visual Effects"; each format gets the wind family it reads, and the run
        // says which it wrote.
        const char* szWritten = f.nKind == 8 ? "Legacy UE4/Tessary" : "Games";
        EXPECT_NE(strOutput.find(std::string("it is exported with '") + szWritten + "' wind"),
                  std::string::npos)
            << f.szExtension << "\n"
            << strOutput;
        if (f.nKind == 8)
        {
            // The sample keeps the legacy style "No wind": the legacy wind is written in a style that
            // moves, "Best" (quality word 4), not as a tree without wind (0).
            ASSERT_GE(cFile.Root().FieldSize(7), 4u);
            EXPECT_EQ(ReadWord(cFile.Root().Field(7)), 4u);
            EXPECT_NE(strOutput.find("in the style 'Best'"), std::string::npos) << strOutput;
        }
        if (f.nKind == 9)
        {
            // Every vertex's quantised branch positions are cells of the tree's box: 0 up to 251/256.
            const CRuntimeTable cLods = cFile.Root().Table(5);
            size_t nValues = 0, nOutside = 0;
            for (uint32_t l = 0; l < cLods.Count(); ++l)
            {
                std::vector<uint8_t> vVertices;
                const uint32_t uiCount = cLods.Table(l).Counted(0, 144, &vVertices);
                ASSERT_EQ(vVertices.size(), size_t(uiCount) * 144u);
                for (uint32_t v = 0; v < uiCount; ++v)
                    for (size_t uiOffset : {size_t(27 * 4), size_t(30 * 4)})
                    {
                        // Multiplying by 256 brings back the cell number without rounding: 251/256
                        // becomes exactly 251.
                        const float fCell = ReadFloatWord(&vVertices[size_t(v) * 144u + uiOffset]) * 256.0f;
                        ++nValues;
                        // Written as a negated range check, so that a value that is not a number
                        // fails the comparisons and is counted as outside.
                        if (!(fCell >= 0.0f && fCell <= 251.0f && fCell == std::floor(fCell)))
                            ++nOutside;
                    }
            }
            // Guards against an empty loop. More than 100 vertices with two values each give at
            // least 202 values.
            EXPECT_GT(nValues, 200u);
            EXPECT_EQ(nOutside, 0u) << "of " << nValues;
        }
    }
}

// An options file naming a packer that is not installed fails a runtime-SDK export with the packer's
// message and status 1, and writes no file. The game-engine formats have no vertex packer, and a
// texture packing that cannot be done leaves their materials without maps: the export is written and
// says which packer was missing.
TEST(RuntimeExport, CommandLineOptionsNamingAMissingPacker)
{
    QTemporaryDir cFolder;
    const struct
    {
        const char* szTarget;
        const char* szOptions;
        const char* szMessage;
        // Whether the program should finish with status 0 and a file, or with status 1 and none.
        bool bWritten;
    } aCases[] = {
        {"tree.gxsdk", "TexturePacking=No Such Packer", "Could not load texture packer No Such Packer",
         false},
        {"tree.gxsdk", "VertexPacking=No Such Packer", "Could not load vertex packer \"No Such Packer\"",
         false},
        {"tree.gx09", "TexturePacking=No Such Packer", "Could not load texture packer No Such Packer", true},
    };
    int n = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szTarget) + " " + c.szOptions);
        // Each case gets an options file of its own, so the settings of one case cannot be read by
        // the next.
        const QString strOptions = cFolder.filePath(QString("options%1.ini").arg(n++));
        WriteText(strOptions, std::string("[Options]\n") + c.szOptions + "\n");
        const QString strTarget = cFolder.filePath(c.szTarget);
        const SProgramRun sRun = RunProgramOffscreen(
            {SampleModelPath("Sapling.gxm"), "-export_options", strOptions, "-export_game", strTarget},
            cFolder.path(), {QString(), 240000, true, {}});
        EXPECT_EQ(sRun.nExitCode, c.bWritten ? 0 : 1) << sRun.strOutput;
        EXPECT_NE(sRun.strOutput.find(c.szMessage), std::string::npos) << sRun.strOutput;
        // The first two cases share a target. That works because neither of them writes it; a
        // finished case placed before them would break this check.
        EXPECT_EQ(QFileInfo::exists(strTarget), c.bWritten);
        if (!c.bWritten)
            continue;
        CRuntimeFile cFile;
        ASSERT_TRUE(cFile.Load(strTarget.toStdString(), "Grovix9_________"));
        const SRuntimeWalk w = WalkEngineFile(cFile, true);
        EXPECT_TRUE(cFile.m_vErrors.empty()) << FirstError(cFile);
        ASSERT_FALSE(w.vLevels.empty());
        EXPECT_GT(w.vLevels[0].uiVertices, 100u);
        EXPECT_GT(w.uiMaterials, 0u);
        // The materials are still there, but each one has an empty list of maps.
        EXPECT_EQ(w.vMapCounts, std::vector<uint32_t>(w.uiMaterials, 0u));
    }
}

// A missing billboard packer costs the export its billboard but not the rest. The tree is written
// with a flag of 0, one level and the 48 vertices of the boxes.
TEST(RuntimeExport, BillboardWithoutItsPackerIsNotReportedPresent)
{
    QTemporaryDir cFolder;
    const QString strPath = cFolder.filePath("boxes.gxsdk");
    SRuntimeBoxes s;
    SExportOptions o = SRuntimeBoxes::GameOptions();
    // With this mode an export gets a billboard level after the geometry, as the last case of the
    // following test shows with its two levels.
    o.m_eLodMode = 2;
    o.m_strBillboardVertexPacking = "No_Such_Packer";
    ASSERT_TRUE(s.Export(o, strPath.toStdString())) << s.strOutput;
    EXPECT_NE(s.strOutput.find("Could not load vertex packer \"No_Such_Packer\""), std::string::npos)
        << s.strOutput;
    CRuntimeFile cFile;
    ASSERT_TRUE(cFile.Load(strPath.toStdString(), "GrovixSDK_______"));
    const SRuntimeWalk w = WalkSdkFile(cFile);
    EXPECT_TRUE(cFile.m_vErrors.empty()) << FirstError(cFile);
    const CRuntimeTable cBillboard = cFile.Root().Table(30);
    EXPECT_EQ(cBillboard.Byte(0), 0);
    EXPECT_EQ(cBillboard.U32(2), 0u);
    for (const std::string& strName : w.vMaterialNames)
        EXPECT_EQ(strName.find("_Billboard_Mat"), std::string::npos) << strName;
    EXPECT_EQ(w.vLevels.size(), 1u);
    EXPECT_EQ(w.uiTotalVertices(), 48u);
}

// A billboard packer that fails to load, whatever step fails, leaves every trace of a billboard out of
// the file: the billboard information, the billboard packer's name, description and attributes, and
// the billboard materials. A packer that loads fills them.
TEST(RuntimeExport, FailedBillboardPackerLeavesNoBillboardFields)
{
    SPackerFolder cPackers;
    ASSERT_NE(cPackers.pExporter, nullptr);
    ASSERT_TRUE(QFile::exists(cPackers.cFolder.filePath("Standard_Billboard.xml")));
    const std::string strDescription = ReadAll(cPackers.cFolder.filePath("Standard_Billboard.xml"));
    std::string strMissing = strDescription;
    const size_t uiProgram = strMissing.find("standard_billboard.lua");
    ASSERT_NE(uiProgram, std::string::npos);
    // This description can be read, but the script it names does not exist, so loading fails at a
    // later step than for a packer without a description.
    strMissing.replace(uiProgram, std::strlen("standard_billboard.lua"), "missing_script.lua");
    WriteText(cPackers.cFolder.filePath("Missing_Script.xml"), strMissing);
    std::string strEmptyStream = strDescription;
    const size_t uiStream = strEmptyStream.find("<Stream");
    ASSERT_NE(uiStream, std::string::npos);
    // Here the script exists and the description is readable, but its first stream has no
    // attributes, which makes the packer unusable.
    strEmptyStream.insert(uiStream, "<Stream Name=\"Empty\"/>");
    WriteText(cPackers.cFolder.filePath("Empty_Stream.xml"), strEmptyStream);

    struct SCase
    {
        const char* szPacker;
        const char* szMessage; // what the run prints; null when the packer loads
    };
    // The last case uses the untouched packer. It shows that the fields checked as empty in the
    // first two cases are filled when a packer loads.
    const SCase aCases[] = {
        {"Missing_Script", "Could not open lua file \"missing_script.lua\""},
        {"Empty_Stream", "cannot be used"},
        {"Standard_Billboard", nullptr},
    };
    for (const SCase& c : aCases)
    {
        QTemporaryDir cFolder;
        const QString strPath = cFolder.filePath("boxes.gxsdk");
        SRuntimeBoxes s;
        SExportOptions o = SRuntimeBoxes::GameOptions();
        o.m_eLodMode = 2;
        o.m_strBillboardVertexPacking = c.szPacker;
        // More faces than a billboard has: the file records the side views written.
        o.m_nTextureBillboardCount = 16;
        ASSERT_TRUE(s.Export(o, strPath.toStdString())) << c.szPacker << s.strOutput;
        CRuntimeFile cFile;
        ASSERT_TRUE(cFile.Load(strPath.toStdString(), "GrovixSDK_______")) << c.szPacker;
        const SRuntimeWalk w = WalkSdkFile(cFile);
        EXPECT_TRUE(cFile.m_vErrors.empty()) << c.szPacker << ": " << FirstError(cFile);
        const CRuntimeTable cRoot = cFile.Root();
        // The geometry packer loaded in each case, so its name and attributes must be present even
        // when those of the billboard are missing.
        EXPECT_EQ(cRoot.String(20), "Standard") << c.szPacker;
        EXPECT_GT(cRoot.Table(22).Count(), 0u) << c.szPacker;
        if (c.szMessage != nullptr)
        {
            EXPECT_NE(s.strOutput.find(c.szMessage), std::string::npos) << c.szPacker << s.strOutput;
            EXPECT_EQ(cRoot.Table(30).Byte(0), 0) << c.szPacker;
            EXPECT_EQ(cRoot.String(23), "") << c.szPacker;
            EXPECT_EQ(cRoot.String(24), "") << c.szPacker;
            EXPECT_EQ(cRoot.Table(25).Count(), 0u) << c.szPacker;
            for (const std::string& strName : w.vMaterialNames)
                EXPECT_EQ(strName.find("_Billboard_Mat"), std::string::npos) << c.szPacker << " " << strName;
            EXPECT_EQ(w.vLevels.size(), 1u) << c.szPacker;
        }
        else
        {
            EXPECT_EQ(cRoot.Table(30).Byte(0), 1) << s.strOutput;
            // 16 views were asked for, but the file must state the number written, which is one
            // less than the greatest number of views since one view is not a side view.
            EXPECT_EQ(cRoot.Table(30).U32(2), static_cast<uint32_t>(c_nMaxBillboardViews - 1));
            EXPECT_EQ(cRoot.String(23), "Standard_Billboard");
            EXPECT_EQ(cRoot.String(24).rfind("<?xml", 0), 0u);
            EXPECT_GT(cRoot.Table(25).Count(), 0u);
            EXPECT_EQ(w.vLevels.size(), 2u);
        }
    }
}

// The user cancels while the only level's vertices are being packed, after the bounds walk: the
// export fails and the previous file stays.
TEST(RuntimeExport, CancelInsideTheLastLevelKeepsThePreviousFile)
{
    SPackerFolder cPackers;
    ASSERT_NE(cPackers.pExporter, nullptr);
    // The line stands at the start of the script without a condition, so the first vertex that is
    // packed presses the button.
    WriteCancellingPacker(cPackers, "print(\"press cancel\")\n");

    CExportManager* pManager = CExportManager::Instance();
    CExportProgressDialog* pDialog = pManager->GetProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    QTemporaryDir cFolder;
    const QString strPath = cFolder.filePath("tree.gxsdk");
    WriteText(strPath, "previous\n");
    SExportOptions o = SRuntimeBoxes::GameOptions();
    o.m_strVertexPacking = "Cancelling";
    o.m_eLodMode = 1;
    SRuntimeBoxes s;
    bool bWritten = false, bCancelled = false;
    {
        CCancelOnPrintApp cApp("press cancel");
        pDialog->Reset();
        pDialog->show();
        bWritten = s.Export(o, strPath.toStdString());
        bCancelled = pManager->CheckCancel();
        pDialog->Reset();
        pDialog->hide();
    }
    ASSERT_TRUE(bCancelled) << s.strOutput;
    // Shows that the cancel came from the script and so from inside the packing, not from some
    // earlier stage.
    EXPECT_NE(s.strOutput.find("press cancel"), std::string::npos) << "the script ran: " << s.strOutput;
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(ReadAll(strPath), "previous\n");
    EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The same packer without a cancel writes the file.
    ASSERT_TRUE(s.Export(o, strPath.toStdString())) << s.strOutput;
    EXPECT_EQ(ReadAll(strPath).rfind("GrovixSDK_______", 0), 0u);
}

// Texture packer names that would leave the packing folder are refused, though a description lies
// where each of them points; a plain name loads.
TEST(RuntimeExport, TexturePackerNamesLeavingTheFolderAreRefused)
{
    SPackerFolder cPackers;
    ASSERT_NE(cPackers.pExporter, nullptr);
    QTemporaryDir cRoot;
    const QString strInstalled = QCoreApplication::applicationDirPath() + "/../texture_packing/Standard.xml";
    const std::string strDescription = ReadAll(strInstalled);
    ASSERT_FALSE(strDescription.empty()) << strInstalled.toStdString();
    ASSERT_TRUE(QDir(cRoot.path()).mkpath("packing/sub"));
    // A description is put at each place that a name could lead to. A refusal can then come only
    // from the name, and not from a file that was not found.
    for (const char* szFile :
         {"packing/Standard.xml", "packing/sub/Standard.xml", "Outside.xml", "packing/..Standard.xml"})
        WriteText(cRoot.filePath(szFile), strDescription);
    // The packer folder object clears this path again when the test ends, even if an ASSERT leaves
    // the test early.
    cPackers.pExporter->m_strTexturePackingFolder = cRoot.filePath("packing").toStdString() + "/";
    struct SCase
    {
        const char* szName;
        bool bLoads;
    };
    const SCase aCases[] = {
        {"Standard", true}, {"sub/Standard", false}, {"../Outside", false}, {"..Standard", false}};
    for (const SCase& c : aCases)
    {
        QTemporaryDir cFolder;
        const QString strPath = cFolder.filePath("boxes.gxsdk");
        SRuntimeBoxes s;
        SExportOptions o = SRuntimeBoxes::GameOptions();
        o.m_strTexturePacking = c.szName;
        EXPECT_EQ(s.Export(o, strPath.toStdString()), c.bLoads) << c.szName << ": " << s.strOutput;
        // Not finding the message and loading the packer have to go together, so one comparison
        // covers the accepted and the refused names.
        EXPECT_EQ(s.strOutput.find(std::string("Could not load texture packer ") + c.szName + "\n") ==
                      std::string::npos,
                  c.bLoads)
            << c.szName << ": " << s.strOutput;
        EXPECT_EQ(QFile::exists(strPath), c.bLoads) << c.szName;
    }
}

TEST(RuntimeExport, EngineFormatsAdaptTheGameExportDialog)
{
    struct SCase
    {
        const char* szTarget;
        bool bEngineStart; // the starting values of the two game-engine formats
        bool bVertexPacking;
    };
    const SCase aCases[] = {{"t.gx", true, false}, {"t.gx09", true, false}, {"t.gxsdk", false, true}};
    for (const SCase& c : aCases)
    {
        CTreeGeometryExporter* pExporter = FindGameExporter(c.szTarget);
        ASSERT_NE(pExporter, nullptr) << c.szTarget;
        CExportMeshDialogGame cDialog(nullptr);
        const Ui_CExportMeshDialogGame& u = *cDialog.m_pUi;
        // Both boxes are set to the opposite of what the engine formats should give, so that the
        // checks below see a change made by SetupGameDialog and not a value that was there before.
        u.m_pIncludeBones->setChecked(true);
        u.m_pTransformFlipX->setChecked(false);
        EXPECT_TRUE(pExporter->SetupGameDialog(cDialog)) << c.szTarget;
        // The dialog is never shown, so isVisible would be false for each widget. isVisibleTo
        // tells whether a widget would appear if the dialog were open.
        for (QWidget* pHidden : std::initializer_list<QWidget*>{
                 u.m_pIncludeBones, u.m_pIncludeLeafReferences, u.m_pGroupHierarchyLevel,
                 u.m_pGroupHierarchyLevelLabel, u.m_pColorPacking, u.m_pColorPackingLabel})
            EXPECT_FALSE(pHidden->isVisibleTo(&cDialog))
                << c.szTarget << " " << pHidden->objectName().toStdString();
        // Hiding the box is not enough: a hidden box that stays checked could still pass its
        // option on to the export.
        EXPECT_FALSE(u.m_pIncludeBones->isChecked()) << c.szTarget;
        EXPECT_EQ(u.m_pVertexPacking->isVisibleTo(&cDialog), c.bVertexPacking) << c.szTarget;
        EXPECT_EQ(u.m_pBillboardVertexPacking->isVisibleTo(&cDialog), c.bVertexPacking) << c.szTarget;
        EXPECT_EQ(u.m_pTransformFlipX->isChecked(), c.bEngineStart) << c.szTarget;
        if (c.bEngineStart)
        {
            EXPECT_DOUBLE_EQ(u.m_pTransformScale->value(), 30.48) << c.szTarget;
            EXPECT_TRUE(u.m_pTextureFlipV->isChecked()) << c.szTarget;
        }
        else
        {
            // The runtime SDK also does without the preset and the smooth LOD option, and it
            // leaves the flip box as it was set above.
            EXPECT_FALSE(u.m_pPreset->isVisibleTo(&cDialog)) << c.szTarget;
            EXPECT_FALSE(u.m_pIgnoreSmoothLOD->isVisibleTo(&cDialog)) << c.szTarget;
        }
    }
}

// The exporters are shared by successive exports and could keep something from a failed run. A
// first, a failing and a third export are made, and the first and third files must have the same
// bytes.
TEST(RuntimeExport, AnExportAfterAFailedOneWritesTheSameFileAsTheFirst)
{
    for (const SFormat& f : c_aRuntimeFormats)
    {
        QTemporaryDir cFolder;
        const QString strFirst = cFolder.filePath(QString("a.") + f.szExtension);
        const QString strThird = cFolder.filePath(QString("c.") + f.szExtension);
        SRuntimeBoxes s;
        ASSERT_TRUE(s.Export(SRuntimeBoxes::GameOptions(), strFirst.toStdString()))
            << f.szExtension << s.strOutput;
        // A failing run in between: the runtime SDK misses its vertex packer, the engine files their folder.
        SExportOptions o = SRuntimeBoxes::GameOptions();
        o.m_strVertexPacking = "No_Such_Packer";
        o.m_eLodMode = 1;
        const std::string strFailing = f.nKind == 0
                                           ? cFolder.filePath("b.gxsdk").toStdString()
                                           : cFolder.filePath("none/b.").toStdString() + f.szExtension;
        EXPECT_FALSE(s.Export(o, strFailing)) << f.szExtension;
        ASSERT_TRUE(s.Export(SRuntimeBoxes::GameOptions(), strThird.toStdString()))
            << f.szExtension << s.strOutput;
        const std::string strA = ReadAll(strFirst);
        // Two files that could not be read would both be empty and pass as equal.
        EXPECT_FALSE(strA.empty()) << f.szExtension;
        // The comparison is done inside EXPECT_TRUE so that a failure does not print two binary
        // files.
        EXPECT_TRUE(strA == ReadAll(strThird)) << f.szExtension;
    }
}

TEST(RuntimeExport, DrawCallsCarryTheirObjectsGeometryTypeOrCameraFacingFlag)
{
    for (const SFormat& f : c_aRuntimeFormats)
    {
        // In the runtime SDK the draw calls are in the information table and the vertex layout
        // depends on the packer, so the fixed offsets used here do not apply.
        if (f.nKind == 0)
            continue;
        QTemporaryDir cFolder;
        const QString strPath = cFolder.filePath(QString("boxes.") + f.szExtension);
        SRuntimeBoxes s;
        // Built by hand and not through Export, because the second batch needs the camera-facing
        // type.
        s.pContext = std::make_unique<CExportContext>(&s.tree.model, SRuntimeBoxes::GameOptions());
        s.pContext->AddBatch(MakeBatch(&s.aSkins[0], 1, eExportBranches));
        s.pContext->AddBatch(MakeBatch(&s.aSkins[1], 2, eExportCameraFacingLeaves));
        s.pContext->CollectMaterials(nullptr);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(s.pContext->Export(strPath.toStdString())) << f.szExtension;
        testing::internal::GetCapturedStdout();
        CRuntimeFile cFile;
        ASSERT_TRUE(cFile.Load(strPath.toStdString(), f.szHeader));
        const bool b9 = f.nKind == 9;
        const CRuntimeTable cLod = cFile.Root().Table(b9 ? 5 : 3).Table(0);
        std::vector<uint8_t> vVertices, vIndices, vCalls;
        const uint32_t uiVertexSize = b9 ? 144 : 140;
        ASSERT_EQ(cLod.Counted(0, uiVertexSize, &vVertices), 48u) << f.szExtension;
        cLod.Counted(1, 4, &vIndices);
        ASSERT_EQ(cLod.Counted(2, 16, &vCalls), 2u) << f.szExtension;
        // Holds the second word of each draw call. A multiset leaves the order of the calls open
        // but still tells two equal words from one.
        std::multiset<uint32_t> setSecond;
        for (size_t k = 0; k < vCalls.size(); k += 16)
        {
            const uint32_t uiSecond = ReadWord(&vCalls[k + 4]);
            setSecond.insert(uiSecond);
            // Every vertex the call draws belongs to an object of that kind.
            const uint32_t uiFirst = ReadWord(&vCalls[k + 8]);
            const uint32_t uiCount = ReadWord(&vCalls[k + 12]);
            for (uint32_t i = uiFirst; i < uiFirst + uiCount; ++i)
            {
                const uint32_t v = ReadWord(&vIndices[size_t(i) * 4]);
                if (b9)
                {
                    // Byte 136 of a generation 9 vertex is its camera-facing flag. It is compared
                    // with the low byte of the call's word; the set below then requires the whole
                    // word to be 0 or 1.
                    EXPECT_EQ(vVertices[size_t(v) * 144 + 136], uiSecond & 0xFFu) << "vertex " << v;
                }
            }
        }
        // Generation 9 stores whether the object faces the camera, 0 for the branches and 1 for
        // the leaves. Generation 8 stores the geometry type itself.
        const std::multiset<uint32_t> setExpected =
            b9 ? std::multiset<uint32_t>{0, 1}
               : std::multiset<uint32_t>{eExportBranches, eExportCameraFacingLeaves};
        EXPECT_EQ(setSecond, setExpected) << f.szExtension;
        EXPECT_TRUE(cFile.m_vErrors.empty()) << FirstError(cFile);
    }
}

// The user cancels while the last object of the last level is written, after every check inside the
// walk: each of the three exports fails and the previous file stays, with nothing beside it.
TEST(RuntimeExport, CancelDuringTheLastObjectKeepsThePreviousFile)
{
    SCancelInTheLeafBox cCancel;
    // Without the exporters or the packer folder the cancel would not be triggered, and the test
    // would not show what it is for.
    ASSERT_TRUE(cCancel.Ready());
    for (const SFormat& f : c_aRuntimeFormats)
    {
        QTemporaryDir cFolder;
        const QString strPath = cFolder.filePath(QString("tree.") + f.szExtension);
        WriteText(strPath, "previous\n");
        SExportOptions o = SRuntimeBoxes::GameOptions();
        o.m_eLodMode = 1;
        SRuntimeBoxes s;
        const bool bWritten = cCancel.Export(s, o, strPath.toStdString());
        ASSERT_TRUE(cCancel.bCancelled) << f.szExtension << s.strOutput;
        // The cancel came inside the last object of the walk.
        const SExportHierarchy* pLast = LastObjectWithVertices(s.pContext->m_sRoot);
        ASSERT_NE(pLast, nullptr) << f.szExtension;
        EXPECT_TRUE(IsLeafBox(*pLast)) << f.szExtension;
        if (f.nKind == 0)
        {
            // For the runtime SDK the printed trigger is the proof that the script reached the
            // leaf box, as its exporter is not given a callback.
            EXPECT_NE(s.strOutput.find("press cancel"), std::string::npos) << s.strOutput;
        }
        else
        {
            // 0 means that the button was pressed in the leaf box and no object followed. It would
            // be -1 if the leaf box had not been reached.
            EXPECT_EQ(cCancel.nObjectsAfterCancel, 0) << f.szExtension;
        }
        EXPECT_FALSE(bWritten) << f.szExtension;
        EXPECT_EQ(ReadAll(strPath), "previous\n") << f.szExtension;
        EXPECT_EQ(FilesIn(cFolder), SortedNames({QString("tree.") + f.szExtension})) << f.szExtension;
    }
}

// A write that fails after the file was opened (the file system refuses to let it grow): the export
// fails, the previous file stays, and no partial or temporary file is left.
TEST(RuntimeExport, AWriteFailingAfterTheFileOpenedKeepsThePreviousFile)
{
    for (const SFormat& f : c_aRuntimeFormats)
    {
        QTemporaryDir cFolder;
        SRuntimeBoxes s;
        const QString strWhole = cFolder.filePath(QString("whole.") + f.szExtension);
        // A complete export gives the size from which the limit is taken and also the bytes that
        // the last export of the loop must reproduce.
        ASSERT_TRUE(s.Export(SRuntimeBoxes::GameOptions(), strWhole.toStdString())) << f.szExtension;
        const qint64 nSize = QFileInfo(strWhole).size();
        ASSERT_GT(nSize, 2048) << f.szExtension;
        const QString strPath = cFolder.filePath(QString("tree.") + f.szExtension);
        WriteText(strPath, "previous\n");
        bool bWritten = true;
        {
            // Half of the size lets the file be opened and partly written before a write fails.
            // The earlier check for more than 2048 bytes keeps the limit above 1024.
            CFileSizeLimit cLimit(rlim_t(nSize / 2));
            ASSERT_TRUE(cLimit.IsSet());
            bWritten = s.Export(SRuntimeBoxes::GameOptions(), strPath.toStdString());
        }
        // The checks stand after the block, when the old limit is back, so that they and their
        // messages are not held to it.
        EXPECT_FALSE(bWritten) << f.szExtension;
        EXPECT_TRUE(ReadAll(strPath) == "previous\n") << f.szExtension << ": the previous file was replaced";
        // The complete file from the start of the loop lies in the same folder and has to be
        // expected beside the kept one.
        QStringList astrExpected{QString("tree.") + f.szExtension, QString("whole.") + f.szExtension};
        EXPECT_EQ(FilesIn(cFolder), SortedNames(astrExpected)) << f.szExtension;
        // Without the limit the same export writes the file.
        ASSERT_TRUE(s.Export(SRuntimeBoxes::GameOptions(), strPath.toStdString())) << f.szExtension;
        EXPECT_TRUE(ReadAll(strPath) == ReadAll(strWhole)) << f.szExtension;
    }
}

namespace
{
// Exports with a current OpenGL context, so that the texture packing renders and writes its images,
// and with a user data folder of the test's own (where a user keeps packing definitions).
class RuntimeExportTextures : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        ClearShaderCache(false);
        // OpenGL hands out recorded errors one per call, so they are read until none is left. An
        // error from an earlier test would otherwise be taken for one of this test.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        m_bTestMode = QStandardPaths::isTestModeEnabled();
        // In test mode Qt uses a folder of its own and ignores XDG_DATA_HOME, so the mode is
        // turned off for the variable set below to have an effect.
        QStandardPaths::setTestModeEnabled(false);
        // Kept apart from the value, because an unset variable and an empty one both read as
        // empty. TearDown needs the difference to restore the right one.
        m_bHadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        m_aDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_cData.path().toUtf8());
        // Checked before anything is created, so that a packing definition of the test is not
        // written into the real user's folder.
        ASSERT_TRUE(GetUserTexturePackingFolder().rfind(m_cData.path().toStdString(), 0) == 0)
            << GetUserTexturePackingFolder();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(GetUserTexturePackingFolder())));
    }
    void TearDown() override
    {
        // Returns the program binding, the shader cache and the shared constants to a neutral
        // state for the tests that follow, then restores the environment and the test mode.
        UnbindShaderProgram();
        ClearShaderCache(false);
        g_cConstantBuffer.ResetToDefaults();
        if (m_bHadDataHome)
            qputenv("XDG_DATA_HOME", m_aDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        QStandardPaths::setTestModeEnabled(m_bTestMode);
    }
    // The installed standard packing with every output written as an image; "_Color" becomes the
    // given suffix.
    static std::string ForcedStandardPacking(const std::string& strColorSuffix)
    {
        std::string strText =
            ReadAll(QCoreApplication::applicationDirPath() + "/../texture_packing/Standard.xml");
        const size_t uiRoot = strText.find("<GrovixTexturePacker ");
        const size_t uiColor = strText.find("\"_Color\"");
        // Gives an empty string when the installed file no longer has the expected text. A caller
        // can check for it before writing the definition.
        if (uiRoot == std::string::npos || uiColor == std::string::npos)
            return std::string();
        // The position is moved by one to keep the opening quote. This replacement comes before
        // the insertion because the colour suffix lies further back in the text: inserting at the
        // root tag first would shift its position.
        strText.replace(uiColor + 1, std::strlen("_Color"), strColorSuffix);
        strText.insert(uiRoot + std::strlen("<GrovixTexturePacker "), "ForceTextures=\"true\" ");
        return strText;
    }
    // Puts a definition where the program looks for the user's own. SetUp has pointed that place
    // at a temporary folder, so the file goes away with the test.
    void WriteUserPacking(const std::string& strName, const std::string& strText)
    {
        WriteText(QString::fromStdString(GetUserTexturePackingFolder() + strName + ".xml"), strText);
    }

    QTemporaryDir m_cData;
    bool m_bTestMode = false;
    bool m_bHadDataHome = false;
    QByteArray m_aDataHome;
};
} // namespace

// A user's packing definition under the name of the installed one is the one the packing uses, and
// the runtime SDK file embeds that same definition.
TEST_F(RuntimeExportTextures, TheRuntimeSdkFileEmbedsTheUsersDefinitionThePackerUsed)
{
    // The suffix and the forced output do not occur together in the installed definition, so
    // finding them in the file and in the texture names shows which definition was used.
    const std::string strUser = ForcedStandardPacking("_UserColor");
    ASSERT_FALSE(strUser.empty());
    WriteUserPacking("Standard", strUser);
    QTemporaryDir cFolder;
    const QString strPath = cFolder.filePath("boxes.gxsdk");
    SRuntimeBoxes s;
    ASSERT_TRUE(s.Export(SRuntimeBoxes::GameOptions(), strPath.toStdString())) << s.strOutput;
    CRuntimeFile cFile;
    ASSERT_TRUE(cFile.Load(strPath.toStdString(), "GrovixSDK_______"));
    const SRuntimeWalk w = WalkSdkFile(cFile);
    EXPECT_TRUE(cFile.m_vErrors.empty()) << FirstError(cFile);
    // The texture packer's name and description.
    EXPECT_EQ(cFile.Root().String(26), "Standard");
    // Field 27 holds the text of the texture packing definition, and field 26 before it the name.
    const std::string strEmbedded = cFile.Root().String(27);
    EXPECT_NE(strEmbedded.find("_UserColor"), std::string::npos) << strEmbedded;
    EXPECT_NE(strEmbedded.find("ForceTextures"), std::string::npos) << strEmbedded;
    // The packing wrote the user's outputs, and the file names them.
    ASSERT_FALSE(w.vTextures.empty());
    EXPECT_TRUE(std::any_of(w.vTextures.begin(), w.vTextures.end(),
                            [](const std::string& t) { return t.rfind("Bark_UserColor.", 0) == 0; }))
        << w.vTextures.front();
    // The maps hold plain file names, which are looked up relative to the folder of the exported
    // file.
    for (const std::string& strTexture : w.vTextures)
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(QString::fromStdString(strTexture)))) << strTexture;
}

// The textures an export packed before it failed are removed with it; a file of the same name that was
// there before the export stays. Packed alike, a finished export keeps them all.
TEST_F(RuntimeExportTextures, AFailedExportRemovesTheTexturesItPackedButNoFileThatWasThere)
{
    WriteUserPacking("Forced", ForcedStandardPacking("_Color"));
    // Lives through the whole loop, but cancels only in exports that are run through its own
    // Export. The finished export below calls the one of the boxes and is left alone.
    SCancelInTheLeafBox cCancel;
    ASSERT_TRUE(cCancel.Ready());
    SExportOptions o = SRuntimeBoxes::GameOptions();
    o.m_strTexturePacking = "Forced";
    o.m_eLodMode = 1;
    for (const SFormat& f : c_aRuntimeFormats)
    {
        // What the packing writes, from a finished export.
        QTemporaryDir cFinished;
        SRuntimeBoxes s;
        SExportOptions oFinished = o;
        oFinished.m_strVertexPacking = "Cancelling";
        ASSERT_TRUE(s.Export(oFinished, cFinished.filePath(QString("tree.") + f.szExtension).toStdString()))
            << f.szExtension << s.strOutput;
        CRuntimeFile cFile;
        ASSERT_TRUE(
            cFile.Load(cFinished.filePath(QString("tree.") + f.szExtension).toStdString(), f.szHeader));
        const SRuntimeWalk w = WalkRuntimeFile(cFile, f.nKind);
        // At least two are needed: one name is given to the user's file below, and another one
        // must remain for the export to remove.
        ASSERT_GE(w.vTextures.size(), 2u) << f.szExtension;
        QStringList astrFinished{QString("tree.") + f.szExtension};
        for (const std::string& strTexture : w.vTextures)
            astrFinished << QString::fromStdString(strTexture);
        astrFinished.removeDuplicates();
        // The finished folder holds the file and the textures it names and nothing else, so the
        // names used in the second half are the complete list.
        EXPECT_EQ(FilesIn(cFinished), SortedNames(astrFinished)) << f.szExtension;

        // The same export, cancelled in its last object, into a folder holding one of those names.
        QTemporaryDir cFolder;
        const QString strPath = cFolder.filePath(QString("tree.") + f.szExtension);
        WriteText(strPath, "previous\n");
        const QString strUsers = QString::fromStdString(w.vTextures.front());
        // Occupies the name of one texture before the export starts. Whatever the packing does
        // with that name, the file must still be there afterwards, while the other textures have
        // to go.
        WriteText(cFolder.filePath(strUsers), "the user's\n");
        EXPECT_FALSE(cCancel.Export(s, o, strPath.toStdString())) << f.szExtension;
        ASSERT_TRUE(cCancel.bCancelled) << f.szExtension;
        EXPECT_EQ(ReadAll(strPath), "previous\n") << f.szExtension;
        QStringList astrLeft{QString("tree.") + f.szExtension, strUsers};
        EXPECT_EQ(FilesIn(cFolder), SortedNames(astrLeft)) << f.szExtension;
        // The context's list must shrink together with the files, otherwise it would name textures
        // that no longer exist.
        for (const SExportTextureMap& rTexture : s.pContext->m_vTextureFiles)
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(rTexture.m_strFile)))
                << f.szExtension << ": the list of written textures names " << rTexture.m_strFile;
    }
}

// A billboard level left out for want of its packer takes its packed textures with it: every file
// beside the runtime SDK file is a texture the file names.
TEST_F(RuntimeExportTextures, ABillboardLeftOutLeavesNoTexturesOfItsOwn)
{
    WriteUserPacking("Forced", ForcedStandardPacking("_Color"));
    QTemporaryDir cFolder;
    const QString strPath = cFolder.filePath("boxes.gxsdk");
    SRuntimeBoxes s;
    SExportOptions o = SRuntimeBoxes::GameOptions();
    o.m_strTexturePacking = "Forced";
    o.m_eLodMode = 2;
    o.m_strBillboardVertexPacking = "No_Such_Packer";
    ASSERT_TRUE(s.Export(o, strPath.toStdString())) << s.strOutput;
    ASSERT_NE(s.strOutput.find("Could not load vertex packer \"No_Such_Packer\""), std::string::npos)
        << s.strOutput;
    // The billboard was rendered and packed before its packer was found missing.
    bool bBillboardPacked = false;
    // Looks into the context, which still has the billboard material although the file leaves it
    // out. Without this check the test would also pass if no billboard had been packed at all.
    for (const auto& [nId, rMaterial] : s.pContext->m_mapMaterials)
        bBillboardPacked =
            bBillboardPacked || rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos;
    ASSERT_TRUE(bBillboardPacked);
    CRuntimeFile cFile;
    ASSERT_TRUE(cFile.Load(strPath.toStdString(), "GrovixSDK_______"));
    const SRuntimeWalk w = WalkSdkFile(cFile);
    EXPECT_TRUE(cFile.m_vErrors.empty()) << FirstError(cFile);
    ASSERT_FALSE(w.vTextures.empty());
    // Starts from the exported file and adds the textures that its maps name. An image of the
    // left-out billboard would show up as an extra name in the folder.
    QStringList astrExpected{"boxes.gxsdk"};
    for (const std::string& strTexture : w.vTextures)
        astrExpected << QString::fromStdString(strTexture);
    astrExpected.removeDuplicates();
    EXPECT_EQ(FilesIn(cFolder), SortedNames(astrExpected));
}
