// The chunk writer of the Lumberyard exporter, read back by our own chunk-file reader: header, chunk
// table, offsets and padding of the data area, the node and material name chunks' fixed heads, and
// files that are the same byte for byte when the same chunks are written again.

#include "export/exporters/cgf/CgfExporter.h"
#include "support/CgfReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace
{
// A writer outside the registry, aimed at a file of the folder.
struct SChunkWriter
{
    SChunkWriter(const QTemporaryDir& rFolder, const char* szName) : cWriter(false)
    {
        cWriter.m_strPath = rFolder.filePath(szName).toStdString();
        cWriter.ResetChunks();
    }
    // Writes the file and reads it back.
    SCgfReadFile WriteAndRead()
    {
        SCgfReadFile f;
        EXPECT_TRUE(cWriter.WriteChunkFile());
        EXPECT_TRUE(ReadCgfFile(cWriter.m_strPath, f));
        return f;
    }
    CTreeGeometryCGFExporter cWriter;
};

int32_t AddMaterialChunk(CTreeGeometryCGFExporter& w, const std::string& strName, int32_t nPhysics)
{
    w.BeginMaterialNameChunk(MakeCgfMaterialNameDescriptor(strName, 0));
    const uint8_t a[4] = {static_cast<uint8_t>(nPhysics & 0xFF), static_cast<uint8_t>((nPhysics >> 8) & 0xFF),
                          static_cast<uint8_t>((nPhysics >> 16) & 0xFF),
                          static_cast<uint8_t>((nPhysics >> 24) & 0xFF)};
    w.AppendChunkData(a, 4);
    return w.EndChunk();
}
} // namespace

TEST(CgfChunkFile, ThreeMaterialsAndANodeStartTheDataAtEighty)
{
    QTemporaryDir cFolder;
    SChunkWriter s(cFolder, "oak.cgf");
    EXPECT_EQ(AddMaterialChunk(s.cWriter, "oak", -1), 0);
    EXPECT_EQ(AddMaterialChunk(s.cWriter, "oakProxy", 4352), 1);
    EXPECT_EQ(AddMaterialChunk(s.cWriter, "oakCollide", 4097), 2);
    EXPECT_EQ(s.cWriter.AddNode("oak_group", 0, 0, std::string()), 3);
    const SCgfReadFile f = s.WriteAndRead();
    EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
    EXPECT_EQ(f.m_strSignature, "GXCh");
    EXPECT_EQ(f.m_uiVersion, 0x746u);
    EXPECT_EQ(f.m_uiChunkCount, 4u);
    EXPECT_EQ(f.m_uiTableOffset, 16u);
    ASSERT_EQ(f.m_vEntries.size(), 4u);
    // Each material chunk: 132 bytes and one type; the node: 204 bytes without a property text.
    const struct
    {
        uint16_t uiType, uiVersion;
        uint32_t uiSize, uiOffset;
    } aExpected[] = {{0x1014, 0x802, 136, 80},
                     {0x1014, 0x802, 136, 216},
                     {0x1014, 0x802, 136, 352},
                     {0x100B, 0x824, 204, 488}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.m_vEntries[i].m_uiType, aExpected[i].uiType);
        EXPECT_EQ(f.m_vEntries[i].m_uiVersion, aExpected[i].uiVersion);
        EXPECT_EQ(f.m_vEntries[i].m_uiId, i);
        EXPECT_EQ(f.m_vEntries[i].m_uiSize, aExpected[i].uiSize);
        EXPECT_EQ(f.m_vEntries[i].m_uiOffset, aExpected[i].uiOffset);
    }
    EXPECT_EQ(f.m_vBytes.size(), 692u);
    ASSERT_EQ(f.m_vMaterials.size(), 3u);
    EXPECT_EQ(f.m_vMaterials[1].m_strName, "oakProxy");
    EXPECT_EQ(f.m_vMaterials[1].m_nSubMaterials, 0);
    EXPECT_EQ(f.m_vMaterials[1].m_vPhysics, std::vector<int32_t>({4352}));
    ASSERT_EQ(f.m_vNodes.size(), 1u);
    const SCgfReadNode& n = f.m_vNodes[0];
    EXPECT_EQ(n.m_strName, "oak_group");
    EXPECT_EQ(n.m_nObject, 0);
    EXPECT_EQ(n.m_nParent, 0);
    EXPECT_EQ(n.m_nChildren, 0);
    EXPECT_EQ(n.m_nPropertyLength, 0);
    EXPECT_EQ(n.m_afTransform, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    for (int32_t c : n.m_anControllers)
        EXPECT_EQ(c, 0);
}

// Sizes, texts and padding of single chunks.
TEST(CgfChunkFile, ChunkSizesTextsAndPadding)
{
    const std::string strLong(70, 'n');
    struct SCase
    {
        const char* szTitle;
        std::function<void(CTreeGeometryCGFExporter&)> fnAdd;
        uint32_t uiSize;
        // Bytes the data area holds for the chunk, padding included.
        size_t uiStored;
        std::string strName;
        std::string strProperties;
    };
    const SCase aCases[] = {
        {"property text", [](CTreeGeometryCGFExporter& w) { w.AddNode("proxy", 5, 3, "sphere"); }, 211, 212,
         "proxy", "sphere"},
        {"name cut to 63 characters", [&](CTreeGeometryCGFExporter& w) { w.AddNode(strLong, 1, 0, ""); }, 204,
         204, strLong.substr(0, 63), ""},
        {"name of exactly 63 characters",
         [&](CTreeGeometryCGFExporter& w) { w.AddNode(strLong.substr(0, 63), 1, 0, ""); }, 204, 204,
         strLong.substr(0, 63), ""},
        {"empty chunk keeps size 0 and takes 4 bytes",
         [](CTreeGeometryCGFExporter& w)
         {
             w.BeginMeshChunk(SCgfMeshHeader());
             // An empty chunk is made by ending a chunk whose fixed head is taken back.
             w.m_vChunkData.resize(w.m_vChunkTable.back().m_uiOffset);
             w.EndChunk();
         },
         0, 4, "", ""},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szTitle);
        QTemporaryDir cFolder;
        SChunkWriter s(cFolder, "c.cgf");
        c.fnAdd(s.cWriter);
        // A second chunk after it shows where the first one's padding ends.
        s.cWriter.AddNode("next", 0, 0, "");
        SCgfReadFile f;
        ASSERT_TRUE(s.cWriter.WriteChunkFile());
        ASSERT_TRUE(ReadCgfFile(s.cWriter.m_strPath, f));
        ASSERT_EQ(f.m_vEntries.size(), 2u);
        EXPECT_EQ(f.m_vEntries[0].m_uiSize, c.uiSize);
        EXPECT_EQ(f.m_vEntries[0].m_uiOffset, 48u);
        EXPECT_EQ(f.m_vEntries[1].m_uiOffset, 48u + c.uiStored);
        for (size_t k = 48 + c.uiSize; k < 48 + c.uiStored; ++k)
            EXPECT_EQ(f.m_vBytes[k], 0) << k;
        if (c.uiSize > 0)
        {
            EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
            ASSERT_EQ(f.m_vNodes.size(), 2u);
            EXPECT_EQ(f.m_vNodes[0].m_strName, c.strName);
            EXPECT_EQ(f.m_vNodes[0].m_strProperties, c.strProperties);
            EXPECT_EQ(f.m_vNodes[0].m_nPropertyLength,
                      c.strProperties.empty() ? 0 : static_cast<int32_t>(c.strProperties.size() + 1));
        }
    }
}

// A mesh of 5 vertices with colours and alpha: 15 colour bytes and 5 alpha bytes, padded to 4.
TEST(CgfChunkFile, MeshArraysInTheirOrderAndPadded)
{
    QTemporaryDir cFolder;
    SChunkWriter s(cFolder, "m.cgf");
    SCgfMeshHeader h;
    h.m_uiArrays = 7;
    h.m_nVertices = 5;
    h.m_nTextureVertices = 5;
    h.m_nFaces = 1;
    s.cWriter.BeginMeshChunk(h);
    std::vector<uint8_t> vBody;
    const auto Word = [&vBody](uint32_t x)
    {
        for (int b = 0; b < 4; ++b)
            vBody.push_back(static_cast<uint8_t>(x >> (8 * b)));
    };
    const auto Float = [&Word](float f)
    {
        uint32_t x;
        std::memcpy(&x, &f, 4);
        Word(x);
    };
    for (int i = 0; i < 5; ++i)
        for (float f : {float(i), 2.0f * i, 3.0f * i, 0.0f, 0.0f, 1.0f})
            Float(f);
    for (uint32_t x : {0u, 1u, 4u, 2u})
        Word(x);
    for (int i = 0; i < 5; ++i)
        Word(0);
    for (int i = 0; i < 5; ++i)
    {
        Float(0.25f * i);
        Float(1.0f - 0.25f * i);
    }
    for (int i = 0; i < 15; ++i)
        vBody.push_back(static_cast<uint8_t>(10 + i));
    for (int i = 0; i < 5; ++i)
        vBody.push_back(static_cast<uint8_t>(200 + i));
    s.cWriter.AppendChunkData(vBody.data(), vBody.size());
    EXPECT_EQ(s.cWriter.EndChunk(), 0);
    const SCgfReadFile f = s.WriteAndRead();
    EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
    ASSERT_EQ(f.m_vEntries.size(), 1u);
    EXPECT_EQ(f.m_vEntries[0].m_uiSize, 20u + 120u + 16u + 20u + 40u + 15u + 5u);
    EXPECT_EQ(f.m_vBytes.size(), 32u + 236u);
    ASSERT_EQ(f.m_vMeshes.size(), 1u);
    const SCgfReadMesh& m = f.m_vMeshes[0];
    EXPECT_EQ(m.m_uiFlags, 0);
    EXPECT_EQ(m.m_uiArrays, 7);
    EXPECT_EQ(m.m_nVertexAnimation, 0);
    EXPECT_EQ(m.m_vPositions[4], (std::array<float, 3>{4, 8, 12}));
    EXPECT_EQ(m.m_vFaces[0], (std::array<int32_t, 4>{0, 1, 4, 2}));
    EXPECT_EQ(m.m_vTexCoords[1], (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(m.m_vColors[4], (std::array<uint8_t, 3>{22, 23, 24}));
    EXPECT_EQ(m.m_vAlpha, (std::vector<uint8_t>{200, 201, 202, 203, 204}));
}

// A node added with material 0 takes the multi-material's chunk id (an entry of 0 is made when there
// is none yet); any other material id stays.
TEST(CgfChunkFile, NodeMaterialFallsBackToTheMultiMaterial)
{
    QTemporaryDir cFolder;
    SChunkWriter s(cFolder, "n.cgf");
    s.cWriter.AddNode("before", 0, 0, "");
    EXPECT_EQ(s.cWriter.m_mapMaterialChunks.count(c_nCgfMultiMaterialKey), 1u);
    s.cWriter.m_mapMaterialChunks[c_nCgfMultiMaterialKey] = 7;
    s.cWriter.AddNode("after", 0, 0, "");
    SCgfNodeDescriptor d;
    d.m_strName = "own";
    d.m_nMaterial = 3;
    s.cWriter.AddNodeChunk(d, "capsule");
    const SCgfReadFile f = s.WriteAndRead();
    EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
    ASSERT_EQ(f.m_vNodes.size(), 3u);
    EXPECT_EQ(f.m_vNodes[0].m_nMaterial, 0);
    EXPECT_EQ(f.m_vNodes[1].m_nMaterial, 7);
    EXPECT_EQ(f.m_vNodes[2].m_nMaterial, 3);
    EXPECT_EQ(f.m_vNodes[2].m_strProperties, "capsule");
}

// Ids restart with every reset, and the same chunks give the same bytes; a file that cannot be
// created fails and leaves nothing.
TEST(CgfChunkFile, ResetFilesAreByteIdenticalAndUncreatableFilesFail)
{
    QTemporaryDir cFolder;
    SChunkWriter s(cFolder, "a.cgf");
    std::vector<std::vector<uint8_t>> vFiles;
    for (const char* szName : {"a.cgf", "b.cgf"})
    {
        s.cWriter.m_strPath = cFolder.filePath(szName).toStdString();
        s.cWriter.ResetChunks();
        s.cWriter.m_strTextureFolder = "kept/";
        AddMaterialChunk(s.cWriter, "oak", -1);
        // A name shorter than its field and a cut one, both over whatever the writer held before.
        EXPECT_EQ(s.cWriter.AddNode("a", 0, 0, "sphere"), 1);
        s.cWriter.AddNode(std::string(80, 'x'), 0, 1, "");
        vFiles.push_back(s.WriteAndRead().m_vBytes);
        s.cWriter.ResetChunks();
        EXPECT_TRUE(s.cWriter.m_vChunkTable.empty());
        EXPECT_TRUE(s.cWriter.m_vChunkData.empty());
        EXPECT_TRUE(s.cWriter.m_mapMaterialChunks.empty());
        EXPECT_TRUE(s.cWriter.m_strTextureFolder.empty());
        EXPECT_EQ(s.cWriter.m_nNextChunkId, 0);
    }
    EXPECT_EQ(vFiles[0], vFiles[1]);
    EXPECT_FALSE(vFiles[0].empty());

    s.cWriter.m_strPath = cFolder.filePath("missing/c.cgf").toStdString();
    s.cWriter.AddNode("a", 0, 0, "");
    EXPECT_FALSE(s.cWriter.WriteChunkFile());
    EXPECT_FALSE(QDir(cFolder.filePath("missing")).exists());
    // A folder in the target's place: the write fails, and no temporary file stays.
    ASSERT_TRUE(QDir().mkpath(cFolder.filePath("d.cgf")));
    s.cWriter.m_strPath = cFolder.filePath("d.cgf").toStdString();
    EXPECT_FALSE(s.cWriter.WriteChunkFile());
    EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.cgf", "b.cgf"}));
}
