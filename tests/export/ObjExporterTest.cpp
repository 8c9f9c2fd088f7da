// The OBJ writer: its exact texts and number formats, the MTL library beside it, positions and
// normals through the export transform, and an independent reader (Assimp) agreeing on the counts.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/ExportNumbers.h"
#include "export/ExportProgressDialog.h"
#include "export/context/ExportContext.h"
#include "scene/EyeLight.h"
#include "support/GeneratorTestKinds.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <regex>

namespace
{
// Two boxes with the materials Bark (gloss 0.5) and Leaf (gloss 0, a colour texture read from a
// small Targa image), grouped by material into the objects Bark and Leaf.
struct STwoBoxes
{
    STwoBoxes()
    {
        const std::string strLeafImage = textures.filePath("leaf.tga").toStdString();
        EXPECT_TRUE(WriteTestImage(strLeafImage, 8, 4, true));
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 1);
        pAssets->GetMaterial(1)->m_aMaps[3].m_vColor = EyeVec3(0.5f, 0.5f, 0.5f);
        pAssets->AddMaterial("Leaf", 2);
        pAssets->GetMaterial(2)->m_aMaps[3].m_vColor = EyeVec3(0.0f, 0.0f, 0.0f);
        pAssets->GetMaterial(2)->m_aMaps[0].m_strTexFilename = strLeafImage;
        MakeBoxSkin(aSkins[0], EyeVec3(0, 0, 0), 1.0f);
        MakeBoxSkin(aSkins[1], EyeVec3(4, 0, 0), 0.5f);
    }
    // Collects both boxes into a context and exports it to the path.
    bool Export(const SExportOptions& sOptions, const std::string& strPath)
    {
        pContext = std::make_unique<CExportContext>(&tree.model, sOptions);
        pContext->AddBatch(MakeBatch(&aSkins[0], 1));
        pContext->AddBatch(MakeBatch(&aSkins[1], 2));
        pContext->CollectMaterials(nullptr);
        return pContext->Export(strPath);
    }
    static SExportOptions ByMaterial()
    {
        SExportOptions o;
        o.m_eGrouping = 1;
        return o;
    }
    QTemporaryDir textures;
    STestTree tree;
    CSkin aSkins[2];
    std::unique_ptr<CExportContext> pContext;
};
} // namespace

TEST(ObjExporter, WritesObjAndMtlWithTheirExactTexts)
{
    QTemporaryDir cFolder;
    STwoBoxes s;
    const std::string strPath = cFolder.filePath("my tree.obj").toStdString();
    ASSERT_TRUE(s.Export(STwoBoxes::ByMaterial(), strPath));

    const std::string strObj = ReadTextFile(cFolder.filePath("my tree.obj"));
    const std::string strMtl = ReadTextFile(cFolder.filePath("my tree.mtl"));
    ASSERT_EQ(
        strObj.rfind("# Wavefront Object File\n# Generated using Grovix tools\n\nmtllib my tree.mtl\n\n", 0),
        0u);
    ASSERT_EQ(strMtl.rfind("# Wavefront Object Material File\n# Generated using Grovix tools\n\n", 0), 0u);
    EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("my tree.gxmat")));
    // The leaf's texture is written beside the mesh in the export's format, named after its material.
    EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("Leaf.png")));
    // No temporary file stays behind.
    EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);

    EXPECT_EQ(CountLinesStartingWith(strObj, "v "), 16u);
    EXPECT_EQ(CountLinesStartingWith(strObj, "vn "), 48u);
    EXPECT_EQ(CountLinesStartingWith(strObj, "vt "), 48u);
    EXPECT_EQ(CountLinesStartingWith(strObj, "f "), 12u);
    EXPECT_NE(strObj.find("g BarkSG\nusemtl Bark_Mat\ns 1\n\n"), std::string::npos);
    EXPECT_NE(strObj.find("g LeafSG\nusemtl Leaf_Mat\ns 1\n\n"), std::string::npos);
    // Quads of a mesh export: four corners "position/vertex/vertex", each followed by a blank; the
    // second object's numbers continue after the first's.
    const std::regex cFace(R"(^f (\d+)/(\d+)/\2 (\d+)/(\d+)/\4 (\d+)/(\d+)/\6 (\d+)/(\d+)/\8 $)");
    std::vector<std::smatch> vFaces;
    int nFirstSecondObjectFace = 0;
    int nFaces = 0;
    for (const std::string& strLine : SplitLines(strObj))
    {
        if (strLine.rfind("f ", 0) != 0)
            continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(strLine, m, cFace)) << strLine;
        if (++nFaces == 7)
            nFirstSecondObjectFace = std::stoi(m[1]) >= 9 && std::stoi(m[2]) >= 25 ? 1 : -1;
        EXPECT_LE(std::stoi(m[1]), 16);
        EXPECT_LE(std::stoi(m[2]), 48);
    }
    EXPECT_EQ(nFirstSecondObjectFace, 1);
    // Numbers in the shortest "%g" form.
    EXPECT_NE(strObj.find("\nv 4.5 0.5 0.5\n"), std::string::npos);
    EXPECT_NE(strObj.find("\nvn 1 0 0\nvt 0 0\n"), std::string::npos);

    // Every material the OBJ names is in the MTL; gloss 0.5 gives Ns 128, gloss 0 gives 1.
    EXPECT_NE(strMtl.find("newmtl Bark_Mat\nNs 128\nillum 2\n\n\n"), std::string::npos);
    EXPECT_NE(strMtl.find("newmtl Leaf_Mat\nmap_Kd Leaf.png\nNs 1\nillum 2\n\n\n"), std::string::npos);
    for (const std::string& strLine : SplitLines(strObj))
    {
        if (strLine.rfind("usemtl ", 0) == 0)
        {
            EXPECT_NE(strMtl.find("newmtl " + strLine.substr(7) + "\n"), std::string::npos) << strLine;
        }
    }
}

TEST(ObjExporter, AssimpReadsTheSameCountsAsTheBatches)
{
    QTemporaryDir cFolder;
    STwoBoxes s;
    const std::string strPath = cFolder.filePath("tree.obj").toStdString();
    ASSERT_TRUE(s.Export(SExportOptions(), strPath));
    uint32_t uiBatchVertices = 0;
    uint32_t uiBatchTriangles = 0;
    for (const SExportBatch& b : s.pContext->m_vBatches)
    {
        uiBatchVertices += b.m_pSkin->m_uiNumVertices;
        uiBatchTriangles += static_cast<uint32_t>(b.m_nEndTriangleIndex - b.m_nFirstTriangleIndex) / 3;
    }

    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strPath, aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    unsigned uiVertices = 0;
    unsigned uiTriangles = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        uiVertices += pScene->mMeshes[i]->mNumVertices;
        uiTriangles += pScene->mMeshes[i]->mNumFaces;
    }
    EXPECT_EQ(uiVertices, uiBatchVertices);
    EXPECT_EQ(uiTriangles, uiBatchTriangles);
    // Both materials came through the MTL.
    std::set<std::string> setNames;
    for (unsigned i = 0; i < pScene->mNumMaterials; ++i)
        setNames.insert(pScene->mMaterials[i]->GetName().C_Str());
    EXPECT_EQ(setNames.count("Bark_Mat"), 1u);
    EXPECT_EQ(setNames.count("Leaf_Mat"), 1u);
}

// Wavefront positions are three numbers, also for a tree whose vertices carry baked occlusion: the
// format has no vertex colours, and neither exporter claims to write occlusion (so a command-line export
// to OBJ bakes none). An independent reader finds the positions and no colours.
TEST(ObjExporter, PositionLinesAreThreeNumbersWhateverTheOcclusion)
{
    struct SCase
    {
        const char* szName;
        bool bBaked;
        bool bGame;
    };
    for (const SCase& c : {SCase{"not baked", false, false}, SCase{"baked", true, false},
                           SCase{"baked, game export", true, true}})
    {
        SCOPED_TRACE(c.szName);
        QTemporaryDir cFolder;
        STwoBoxes s;
        // The top face of the bark box is dark.
        for (uint32_t i = 0; i < s.aSkins[0].m_uiNumVertices; ++i)
            if (s.aSkins[0].m_pVertices[i].m_vNormal.z > 0.5f)
                s.aSkins[0].m_pVertices[i].m_fAmbientOcclusion = 0.25f;
        if (EyeLight* pLight = s.tree.model.m_pLight)
            pLight->FindProperty("Ambient Occlusion:Min")->SetReal(0.0);
        if (c.bBaked)
        {
            s.tree.model.m_nOcclusionGridSize = 2;
            s.tree.model.m_vOcclusionVolume.assign(8, SOcclusionCell{EyeVec3(0, 0, 1), 1.0f});
        }
        SExportOptions sOptions = STwoBoxes::ByMaterial();
        sOptions.m_bGame = c.bGame;
        const std::string strPath = cFolder.filePath("tree.obj").toStdString();
        ASSERT_TRUE(s.Export(sOptions, strPath));
        CTreeGeometryExporter* pExporter = c.bGame ? FindGameExporter(strPath) : FindExporter(strPath);
        ASSERT_NE(pExporter, nullptr);
        EXPECT_FALSE(pExporter->WritesVertexOcclusion());

        const std::regex cPosition(R"(^v \S+ \S+ \S+$)");
        size_t uiPositions = 0;
        for (const std::string& strLine : SplitLines(ReadTextFile(cFolder.filePath("tree.obj"))))
            if (strLine.rfind("v ", 0) == 0)
            {
                EXPECT_TRUE(std::regex_match(strLine, cPosition)) << strLine;
                ++uiPositions;
            }
        EXPECT_EQ(uiPositions, 16u);

        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strPath, aiProcess_Triangulate);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        ASSERT_GT(pScene->mNumMeshes, 0u);
        for (unsigned m = 0; m < pScene->mNumMeshes; ++m)
            EXPECT_FALSE(pScene->mMeshes[m]->HasVertexColors(0)) << pScene->mMeshes[m]->mName.C_Str();
    }
}

TEST(ObjExporter, AxisSwapAndScaleMovePositionsAndTurnNormals)
{
    QTemporaryDir cFolder;
    STwoBoxes s;
    SExportOptions o;
    o.m_bTransformSwapYZ = true;
    o.m_fTransformScale = 2.0f;
    const std::string strPath = cFolder.filePath("swap.obj").toStdString();
    ASSERT_TRUE(s.Export(o, strPath));
    const std::vector<std::string> vLines = SplitLines(ReadTextFile(cFolder.filePath("swap.obj")));
    std::vector<std::string> vNormals;
    std::vector<std::string> vPositions;
    for (const std::string& strLine : vLines)
    {
        if (strLine.rfind("vn ", 0) == 0)
            vNormals.push_back(strLine);
        else if (strLine.rfind("v ", 0) == 0)
            vPositions.push_back(strLine);
    }
    ASSERT_EQ(vNormals.size(), 48u);
    // The third face's normal (0, 1, 0) becomes (0, 0, -1), still of unit length.
    EXPECT_EQ(vNormals[8], "vn 0 0 -1");
    EXPECT_EQ(vNormals[16], "vn 0 1 0");
    // The second box's corner (4.5, 0.5, 0.5) becomes 2 (4.5, 0.5, -0.5).
    EXPECT_NE(std::find(vPositions.begin(), vPositions.end(), "v 9 1 -1"), vPositions.end());
}

TEST(ObjExporter, AFailedWriteLeavesNoFileUnderTheTargetName)
{
    QTemporaryDir cFolder;
    STwoBoxes s;
    const QString strMissing = cFolder.filePath("missing/tree.obj");
    EXPECT_FALSE(s.Export(SExportOptions(), strMissing.toStdString()));
    EXPECT_FALSE(QFileInfo::exists(strMissing));

    // Through the manager: reported on the standard output, nothing written, false.
    TAtlasAdjustments mapAdjustments;
    testing::internal::CaptureStdout();
    const bool bWritten =
        CExportManager::Instance()->ExportTree(&s.tree.model, SExportOptions(), strMissing, mapAdjustments);
    const std::string strOutput = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bWritten);
    EXPECT_NE(strOutput.find("Something went wrong when exporting\n" + strMissing.toStdString()),
              std::string::npos);
    EXPECT_EQ(CExportManager::Instance()->GetContext(), nullptr);
}

// Cancelling once the geometry is being written leaves the target as it was (the material library,
// written completely before, stays) and no temporary file behind; the export reports failure.
TEST(ObjExporter, CancelDuringTheGeometryKeepsTheTargetAsItWas)
{
    CExportManager* pManager = CExportManager::Instance();
    CExportProgressDialog* pDialog = pManager->GetProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    for (const bool bGame : {false, true})
    {
        QTemporaryDir cFolder;
        const QString strObj = cFolder.filePath("tree.obj");
        {
            QFile cOld(strObj);
            ASSERT_TRUE(cOld.open(QIODevice::WriteOnly));
            cOld.write("previous\n");
        }
        STwoBoxes s;
        SExportOptions o = STwoBoxes::ByMaterial();
        o.m_bGame = bGame;
        o.m_nGroupHierarchyLevel = 0;
        pDialog->Reset();
        pDialog->show();
        // The user presses Cancel as soon as the geometry starts (reports of a new message run the
        // pending events).
        QTimer cPress;
        QObject::connect(&cPress, &QTimer::timeout,
                         [pDialog]()
                         {
                             if (pDialog->m_strMessage == "Exporting geometry")
                                 pDialog->Cancel();
                         });
        cPress.start(0);
        testing::internal::CaptureStdout();
        const bool bWritten = s.Export(o, strObj.toStdString());
        testing::internal::GetCapturedStdout();
        cPress.stop();
        const bool bCancelled = pManager->CheckCancel();
        pDialog->Reset();
        pDialog->hide();
        ASSERT_TRUE(bCancelled) << bGame;
        EXPECT_FALSE(bWritten) << bGame;
        EXPECT_EQ(ReadTextFile(strObj), "previous\n") << bGame;
        const std::string strMtl = ReadTextFile(cFolder.filePath("tree.mtl"));
        EXPECT_NE(strMtl.find("newmtl Bark_Mat\n"), std::string::npos) << bGame;
        EXPECT_NE(strMtl.find("newmtl Leaf_Mat\n"), std::string::npos) << bGame;
        const QStringList astrFiles = QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& strName : astrFiles)
            EXPECT_FALSE(strName.endsWith(".part")) << strName.toStdString();
        // A game run that did not finish leaves no game material file.
        EXPECT_FALSE(astrFiles.contains("tree.gxgmat")) << bGame;
    }
}

// A game run whose material file cannot take its name (a folder holds it) fails, and leaves no
// temporary file behind.
TEST(ObjExporter, GameMaterialFileThatCannotTakeItsNameFailsTheExport)
{
    QTemporaryDir cFolder;
    const QString strBlocked = cFolder.filePath("tree.gxgmat");
    ASSERT_TRUE(QDir().mkpath(strBlocked + "/kept"));
    STwoBoxes s;
    SExportOptions o = STwoBoxes::ByMaterial();
    o.m_bGame = true;
    testing::internal::CaptureStdout();
    const bool bWritten = s.Export(o, cFolder.filePath("tree.obj").toStdString());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bWritten);
    EXPECT_TRUE(QFileInfo(strBlocked).isDir());
    for (const QString& strName : QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(strName.endsWith(".part")) << strName.toStdString();
}

TEST(ObjExporter, GameExportWritesOneFilePerLevelOfDetail)
{
    STestTree tree;
    tree.model.GetAssets()->AddMaterial("Bark", 1);
    CSkin aSkins[3];
    struct SCase
    {
        int nLodMode;
        std::vector<const char*> vFiles;
        float fFirstHalf; // the box of the level written to tree.obj (0: the billboard)
    };
    // "Billboard only" keeps the last level, which is the billboard: the test tree is never drawn,
    // so its views cover no pixel and the billboard object holds no card.
    const SCase aCases[] = {
        {0, {"tree.obj"}, 1.0f},
        {1, {"tree.obj", "tree_LOD1.obj", "tree_LOD2.obj"}, 1.0f},
        {3, {"tree.obj"}, 0.0f},
    };
    for (const SCase& c : aCases)
    {
        QTemporaryDir cFolder;
        SExportOptions o;
        o.m_bGame = true;
        o.m_eLodMode = c.nLodMode;
        o.m_nGroupHierarchyLevel = 0;
        CExportContext cContext(&tree.model, o);
        const float afHalf[3] = {1.0f, 0.5f, 0.25f};
        for (int nLod = 0; nLod < 3; ++nLod)
        {
            MakeBoxSkin(aSkins[nLod], EyeVec3(), afHalf[nLod]);
            cContext.m_sOptions.m_nCurrentLod = nLod;
            cContext.AddBatch(MakeBatch(&aSkins[nLod], 1));
        }
        cContext.CollectMaterials(nullptr);
        testing::internal::CaptureStdout();
        const bool bWritten = cContext.Export(cFolder.filePath("tree.obj").toStdString());
        const std::string strOutput = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten) << c.nLodMode;
        QStringList astrExpected;
        for (const char* szFile : c.vFiles)
            astrExpected << szFile;
        astrExpected << "tree.gxgmat"
                     << "tree.mtl";
        astrExpected.sort();
        EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), astrExpected);
        for (const char* szFile : c.vFiles)
        {
            const std::string strText = ReadTextFile(cFolder.filePath(szFile));
            EXPECT_NE(strText.find("mtllib tree.mtl\n"), std::string::npos) << szFile;
            // Game exports write triangles: 12 per box, and the group line names the level.
            const bool bBillboard = c.fFirstHalf == 0.0f;
            EXPECT_EQ(CountLinesStartingWith(strText, "f "), bBillboard ? 0u : 12u) << szFile;
            EXPECT_EQ(CountLinesStartingWith(strText, "g LOD"), bBillboard ? 0u : 1u) << szFile;
            EXPECT_EQ(CountLinesStartingWith(strText, "v "), bBillboard ? 0u : 8u) << szFile;
        }
        if (c.fFirstHalf != 0.0f)
        {
            const std::string strFirst = ReadTextFile(cFolder.filePath("tree.obj"));
            const std::string strCorner = "\nv " + FormatShortReal(c.fFirstHalf) + " ";
            EXPECT_NE(strFirst.find(strCorner), std::string::npos) << c.nLodMode;
        }
        const std::string strGame = ReadTextFile(cFolder.filePath("tree.gxgmat"));
        // "Billboard only" writes billboard materials alone: there is one material either way.
        const bool bBark = c.nLodMode != 3;
        EXPECT_NE(strGame.find("<Materials Count=\"1\" Packer=\"\""), std::string::npos) << strGame;
        // The file holds the materials its count announces, without packed maps when no packer is
        // chosen, and the run says that once.
        pugi::xml_document cGame;
        ASSERT_TRUE(cGame.load_string(strGame.c_str())) << strGame;
        const pugi::xml_node cMaterials = cGame.child("Materials");
        std::vector<std::string> vEntries;
        for (const pugi::xml_node& m : cMaterials.children("Material"))
        {
            vEntries.push_back(std::string(m.attribute("Name").value()) + "/" +
                               m.attribute("Billboard").value());
            EXPECT_FALSE(m.child("Map")) << strGame;
        }
        EXPECT_EQ(static_cast<int>(vEntries.size()), cMaterials.attribute("Count").as_int()) << strGame;
        EXPECT_EQ(vEntries, std::vector<std::string>({bBark ? "Bark_Mat/" : "tree_Billboard_Mat/1"}));
        size_t uiWarnings = 0;
        for (size_t i = strOutput.find("The texture packer \"\" could not be used"); i != std::string::npos;
             i = strOutput.find("The texture packer \"\" could not be used", i + 1))
            ++uiWarnings;
        EXPECT_EQ(uiWarnings, 1u) << strOutput;
        const std::string strMtl = ReadTextFile(cFolder.filePath("tree.mtl"));
        EXPECT_EQ(strMtl.find("newmtl Bark_Mat\n") != std::string::npos, bBark);
        EXPECT_EQ(strMtl.find("newmtl tree_Billboard_Mat\n") != std::string::npos, !bBark);
    }
}

TEST(ObjExporter, NumbersIgnoreTheProcessLocale)
{
    QTemporaryDir cFolder;
    STwoBoxes s;
    bool bWritten = false;
    {
        CGermanNumbers cGerman;
        if (!cGerman.Active())
            GTEST_SKIP() << "no locale with a decimal comma can be built here";
        char szCheck[16];
        std::snprintf(szCheck, sizeof(szCheck), "%g", 1.5);
        ASSERT_STREQ(szCheck, "1,5");
        bWritten = s.Export(SExportOptions(), cFolder.filePath("de.obj").toStdString());
    }
    ASSERT_TRUE(bWritten);
    const std::string strText = ReadTextFile(cFolder.filePath("de.obj"));
    EXPECT_NE(strText.find("\nv 4.5 0.5 0.5\n"), std::string::npos);
    EXPECT_EQ(strText.find(','), std::string::npos);
    EXPECT_EQ(ReadTextFile(cFolder.filePath("de.mtl")).find(','), std::string::npos);
}

// The MTL names the textures beside it: each textured map is written in the export's format (named
// after the material and the map). A map whose texture could not be written is named all the same, in
// the MTL and in the material file, and its file is missing: the library file's name in the export's
// format when the library image could not be read, the exported name when the format cannot be written.
TEST(ObjExporter, MtlNamesTheTexturesBesideItWrittenOrMissing)
{
    struct SCase
    {
        const char* m_szTitle;
        const char* m_szSource; // library image of the colour and normal maps; "" for a missing file
        bool m_bAlpha;
        const char* m_szFormat;
        int m_nMaxSize;
        bool m_bWritten;
        const char* m_szLabel;
        int m_nWidth;
        int m_nHeight;
        const char* m_szColorStem; // what the colour and normal maps are named after
        const char* m_szNormalStem;
    };
    const SCase aCases[] = {
        {"tga to png", "leaf.tga", true, "PNG", -1, true, "PNG (RGB)", 16, 8, "Leaf", "Leaf_Normal"},
        {"bmp to jpeg", "leaf.bmp", false, "JPEG", -1, true, "JPEG (RGB)", 16, 8, "Leaf", "Leaf_Normal"},
        {"limited size", "leaf.tga", true, "TGA", 4, true, "TARGA (RGB)", 4, 2, "Leaf", "Leaf_Normal"},
        {"missing source", "", true, "PNG", -1, false, "", 0, 0, "absent", "absent"},
        {"dds through the block compressor", "leaf.tga", true, "DDS", -1, true, "DDS (DXT5)", 16, 8, "Leaf",
         "Leaf_Normal"},
        {"format that takes no colour images", "leaf.tga", true, "GIF", -1, false, "", 0, 0, "Leaf",
         "Leaf_Normal"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szTitle);
        QTemporaryDir cLibrary;
        QTemporaryDir cFolder;
        std::string strSource = cLibrary.filePath("absent.png").toStdString();
        if (*c.m_szSource != '\0')
        {
            strSource = cLibrary.filePath(c.m_szSource).toStdString();
            ASSERT_TRUE(WriteTestImage(strSource, 16, 8, c.m_bAlpha));
        }
        STestTree tree;
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Leaf", 2);
        CAssets::SMaterial& rLeaf = *pAssets->GetMaterial(2);
        rLeaf.m_aMaps[0].m_strTexFilename = strSource;
        rLeaf.m_aMaps[2].m_strTexFilename = strSource;
        rLeaf.m_aMaps[2].m_uiFlags |= CAssets::c_uiTexEnabled;
        CSkin cSkin;
        MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
        SExportOptions o;
        o.m_strTextureSaveFormat = c.m_szFormat;
        o.m_nTextureMaxSize = c.m_nMaxSize;
        CExportContext cContext(&tree.model, o);
        cContext.AddBatch(MakeBatch(&cSkin, 2));
        cContext.CollectMaterials(nullptr);
        ASSERT_TRUE(cContext.Export(cFolder.filePath("t.obj").toStdString()));

        std::string strExtension = c.m_szFormat;
        for (char& ch : strExtension)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string strColor = std::string(c.m_szColorStem) + "." + strExtension;
        const std::string strNormal = std::string(c.m_szNormalStem) + "." + strExtension;
        const std::string strMtl = ReadTextFile(cFolder.filePath("t.mtl"));
        pugi::xml_document cMaterials;
        ASSERT_TRUE(cMaterials.load_file(cFolder.filePath("t.gxmat").toStdString().c_str()));
        const pugi::xml_node cMaterial = cMaterials.child("Materials").child("Material");
        const pugi::xml_node cColor = cMaterial.find_child_by_attribute("Map", "Name", "Color");
        EXPECT_EQ(QFileInfo::exists(cFolder.filePath(QString::fromStdString(strColor))), c.m_bWritten);
        EXPECT_EQ(QFileInfo::exists(cFolder.filePath(QString::fromStdString(strNormal))), c.m_bWritten);
        EXPECT_NE(strMtl.find("map_Kd " + strColor + "\n"), std::string::npos) << strMtl;
        EXPECT_NE(strMtl.find("map_bump " + strNormal + "\nbump " + strNormal + " -bm 1\n"), std::string::npos)
            << strMtl;
        EXPECT_EQ(cColor.attribute("File").value(), strColor);
        EXPECT_TRUE(cColor.attribute("ColorR").empty());
        EXPECT_EQ(cMaterial.find_child_by_attribute("Map", "Name", "Normal").attribute("File").value(), strNormal);
        if (c.m_bWritten)
        {
            // Both written textures are listed with their format and size.
            ASSERT_EQ(cContext.m_vTextureFiles.size(), 2u);
            const SExportTextureMap& rTexture = cContext.m_vTextureFiles.front();
            EXPECT_EQ(rTexture.m_strFile, cFolder.filePath(QString::fromStdString(strColor)).toStdString());
            EXPECT_EQ(rTexture.m_strFormat, c.m_szLabel);
            EXPECT_EQ(rTexture.m_nWidth, c.m_nWidth);
            EXPECT_EQ(rTexture.m_nHeight, c.m_nHeight);
            FIBITMAP* pWritten =
                FreeImage_Load(ImageFormatFromFileName(strColor.c_str()),
                               cFolder.filePath(QString::fromStdString(strColor)).toUtf8().constData());
            ASSERT_NE(pWritten, nullptr);
            EXPECT_EQ(static_cast<int>(FreeImage_GetWidth(pWritten)), c.m_nWidth);
            // A colour map is colour only (its alpha is the opacity map's business); DDS files are
            // always compressed from RGBA.
            EXPECT_EQ(FreeImage_GetBPP(pWritten), std::string(c.m_szFormat) == "DDS" ? 32u : 24u);
            FreeImage_Unload(pWritten);
        }
        else
            EXPECT_TRUE(cContext.m_vTextureFiles.empty());
        // No temporary texture stays behind.
        for (const QString& strName : QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(strName.endsWith(".part")) << strName.toStdString();
    }
}

// "Skip texture save" names the textures the export would write, without writing them.
TEST(ObjExporter, SkippedTextureSaveNamesWithoutWriting)
{
    QTemporaryDir cLibrary;
    QTemporaryDir cFolder;
    const std::string strSource = cLibrary.filePath("leaf.tga").toStdString();
    ASSERT_TRUE(WriteTestImage(strSource, 8, 8, true));
    STestTree tree;
    tree.model.GetAssets()->AddMaterial("Leaf", 2);
    tree.model.GetAssets()->GetMaterial(2)->m_aMaps[0].m_strTexFilename = strSource;
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    SExportOptions o;
    o.m_bTextureSkipWriting = true;
    CExportContext cContext(&tree.model, o);
    cContext.AddBatch(MakeBatch(&cSkin, 2));
    cContext.CollectMaterials(nullptr);
    ASSERT_TRUE(cContext.Export(cFolder.filePath("t.obj").toStdString()));
    EXPECT_NE(ReadTextFile(cFolder.filePath("t.mtl")).find("map_Kd Leaf.png\n"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("Leaf.png")));
}
