// The world-building export of a small tree with proxies and a zone: both text formats byte for byte
// for one tile and a 3 x 3 grid, the console report, an empty collection, an unwritable target, and
// the name sources with and without a mesh asset.

#include "assets/Assets.h"
#include "generators/spine/ProxyNode.h"
#include "generators/zone/ZoneNode.h"
#include "model/tree/WorldBuilding.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// The file is read in binary so that line endings are compared as written, with no translation. A
// file that cannot be opened gives an empty string, so a missing export shows up as a failed
// comparison.
std::string ReadWorldFile(const std::string& strPath)
{
    std::ifstream cFile(strPath, std::ios::binary);
    std::stringstream cText;
    cText << cFile.rdbuf();
    return cText.str();
}

// A root with two proxy generators ("Rocks": two proxies, the second turned a quarter turn about the
// up axis; "Bushes": one proxy) and a zone 10 wide in x and 20 in y. Proxies are shown (draw flag
// 0x1000) and placed by hand.
struct SWorldTree : STestTree
{
    SWorldTree()
    {
        model.m_uiDrawFlags = 0x1000u;
        pRoot->m_bValidPosition = true;
        // "Rocks" is added before "Bushes", yet the tests expect "Bushes" first in the file and on
        // the console: the export's order does not follow the order of creation here.
        m_pRocks = AddGenerator(new CProxyNode, "Rocks");
        m_pBushes = AddGenerator(new CProxyNode, "Bushes");
        m_pZones = AddGenerator(new CZoneNode, "Zone");

        m_pRock1 = AddProxy(m_pRocks, EyeVec3(1.0f, 2.0f, 3.0f), EyeMatrix3(), 1.0f);
        // The first vector is (0, 1, 0) and the third stays (0, 0, 1). Format 1 writes this turn
        // as -1.5708, minus a quarter turn in radians; format 0 writes the third vector and then
        // the first, "0 0 1 0 1 0".
        const EyeMatrix3 matQuarter(EyeVec3(0.0f, 1.0f, 0.0f), EyeVec3(-1.0f, 0.0f, 0.0f),
                                    EyeVec3(0.0f, 0.0f, 1.0f));
        m_pRock2 = AddProxy(m_pRocks, EyeVec3(-4.5f, 0.25f, 0.0f), matQuarter, 2.0f);
        m_pBush = AddProxy(m_pBushes, EyeVec3(10.0f, 20.0f, 0.5f), EyeMatrix3(), 0.5f);

        m_pZone = m_pZones->CreateNode(1);
        m_pZone->SetGenerator(m_pZones);
        m_pZones->AddNode(m_pZone);
        m_pZone->LinkTo(pRoot, true);
        m_pZone->m_bValidPosition = true;
        // The box gives the tile its size: 10 - 0 in x and 20 - 0 in y, reported as "tile: 10 20".
        // The height of 5 appears only in the extents.
        m_pZone->SetBoundingBox(EyeBounds(EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(10.0f, 20.0f, 5.0f)));
    }
    // The template and the generator are handed to the model as raw pointers, and the fixture
    // deletes neither. The returned pointer is for later changes in a test.
    CGenerator* AddGenerator(CNode* pTemplate, const char* pName)
    {
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&model, pTemplate);
        model.AddGenerator(pGenerator);
        model.CreateLink(pRootGenerator, pGenerator);
        pGenerator->EyePropertyContainer::Update();
        pGenerator->SetName(pName);
        return pGenerator;
    }
    CProxyNode* AddProxy(CGenerator* pGenerator, const EyeVec3& vAt, const EyeMatrix3& matFrame, float fScale)
    {
        CProxyNode* p = static_cast<CProxyNode*>(pGenerator->CreateNode(1));
        p->SetGenerator(pGenerator);
        pGenerator->AddNode(p);
        p->LinkTo(pRoot, true);
        // Every record is assigned from the generator first. Position, frame and size are set
        // after the loop so that the hand-placed values are the last ones written and the expected
        // texts can rely on them.
        for (uint32_t r = 0; r < CProxyNode::eRecordCount; ++r)
            pGenerator->AssignNodeProperty(p, r);
        p->m_vecStart = vAt;
        p->m_matStartFrame = matFrame;
        p->SetSizeScalar(fScale);
        p->m_bValidPosition = true;
        return p;
    }
    // Runs the export and answers the console text.
    std::string Export(const std::string& strPath, int32_t nNameSource, int32_t nTiles, int32_t nFormat)
    {
        CHeadlessApp* pApp = CHeadlessApp::Get();
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // string, so the check is an EXPECT followed by a return by hand. That return comes before
        // BeginCapture, so no capture is left open.
        EXPECT_NE(pApp, nullptr);
        if (pApp == nullptr)
            return std::string();
        pApp->BeginCapture();
        model.ExportWorldBuilding(strPath, nNameSource, nTiles, nFormat);
        return pApp->EndCapture();
    }

    // The constructor fills these pointers. Tests use them to hide a generator or the zone, or to
    // change the bush's mesh, between exports of the same tree.
    CGenerator* m_pRocks = nullptr;
    CGenerator* m_pBushes = nullptr;
    CGenerator* m_pZones = nullptr;
    CProxyNode* m_pRock1 = nullptr;
    CProxyNode* m_pRock2 = nullptr;
    CProxyNode* m_pBush = nullptr;
    CNode* m_pZone = nullptr;
};
} // namespace

TEST(WorldBuildingExport, OneTileWritesEachInstanceOnceInBothFormats)
{
    // The folder and its files are removed when cDir goes out of scope, so no run can read the
    // output of an earlier one.
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    SWorldTree t;
    struct SCase
    {
        int32_t nFormat;
        const char* pFile;
        std::string strExpected;
    };
    // After the name and the instance count, format 1 writes position, angle and scale; format 0
    // quotes the name and writes position, two frame vectors and scale. An unturned proxy has the
    // angle "-0", and the byte comparison tells that from "0".
    const SCase aCases[] = {
        {1, "forest.gxf",
         "Bushes\n1\n10 20 0.5 -0 0.5\n\n"
         "Rocks\n2\n1 2 3 -0 1\n-4.5 0.25 0 -1.5708 2\n\n"},
        {0, "world.gwa",
         "\"Bushes\"\n1\n10 20 0.5 0 0 1 1 0 0 0.5\n\n"
         "\"Rocks\"\n2\n1 2 3 0 0 1 1 0 0 1\n-4.5 0.25 0 0 0 1 0 1 0 2\n\n"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pFile);
        const std::string strPath = cDir.filePath(c.pFile).toStdString();
        const std::string strConsole = t.Export(strPath, eWorldNameGenerator, 1, c.nFormat);
        EXPECT_EQ(ReadWorldFile(strPath), c.strExpected);
        // Apart from the path, the console text is the same for both formats. The number before
        // each tab is an instance count, so the total is 1 + 2 = 3 trees.
        EXPECT_EQ(strConsole, "Exporting [" + strPath +
                                  "]...\n\n"
                                  "tile: 10 20\n\n"
                                  "extents: { min:(X:0., Y:0., Z:0.)\n  max:(X:10., Y:20., Z:5.) }\n\n\n"
                                  "1\tBushes\n2\tRocks\n"
                                  "\ndone [exported 3 trees].\n");
    }
}

TEST(WorldBuildingExport, TwoTilesRepeatThePlacementOnAThreeByThreeGrid)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    SWorldTree t;
    // A hidden generator's proxies are left out: only the bush remains.
    t.m_pRocks->SetHidden(true);
    const std::string strForest = cDir.filePath("grid.gxf").toStdString();
    const std::string strConsole = t.Export(strForest, eWorldNameGenerator, 2, 1);
    // A tile count of 2 adds one tile on each side of the original: x is 10 - 10, 10 and 10 + 10,
    // y is 20 - 20, 20 and 20 + 20. The y value runs fastest, and height, angle and scale are
    // repeated unchanged.
    EXPECT_EQ(ReadWorldFile(strForest), "Bushes\n9\n"
                                        "0 0 0.5 -0 0.5\n0 20 0.5 -0 0.5\n0 40 0.5 -0 0.5\n"
                                        "10 0 0.5 -0 0.5\n10 20 0.5 -0 0.5\n10 40 0.5 -0 0.5\n"
                                        "20 0 0.5 -0 0.5\n20 20 0.5 -0 0.5\n20 40 0.5 -0 0.5\n\n");
    EXPECT_NE(strConsole.find("9\tBushes\n\ndone [exported 9 trees].\n"), std::string::npos) << strConsole;

    const std::string strWorld = cDir.filePath("grid.gwa").toStdString();
    t.Export(strWorld, eWorldNameGenerator, 2, 0);
    EXPECT_EQ(ReadWorldFile(strWorld), "\"Bushes\"\n9\n"
                                       "0 0 0.5 0 0 1 1 0 0 0.5\n0 20 0.5 0 0 1 1 0 0 0.5\n"
                                       "0 40 0.5 0 0 1 1 0 0 0.5\n10 0 0.5 0 0 1 1 0 0 0.5\n"
                                       "10 20 0.5 0 0 1 1 0 0 0.5\n10 40 0.5 0 0 1 1 0 0 0.5\n"
                                       "20 0 0.5 0 0 1 1 0 0 0.5\n20 20 0.5 0 0 1 1 0 0 0.5\n"
                                       "20 40 0.5 0 0 1 1 0 0 0.5\n\n");

    // Without a zone the tile size is 0: every tile repeats the instance where it stands.
    t.m_pZone->SetHidden(true);
    const std::string strStacked = cDir.filePath("stacked.gxf").toStdString();
    const std::string strNoZone = t.Export(strStacked, eWorldNameGenerator, 2, 1);
    // With offsets of 0 the nine tiles are not merged: the count stays 9 and the same line appears
    // nine times.
    std::string strNine;
    for (int i = 0; i < 9; ++i)
        strNine += "10 20 0.5 -0 0.5\n";
    EXPECT_EQ(ReadWorldFile(strStacked), "Bushes\n9\n" + strNine + "\n");
    EXPECT_NE(strNoZone.find("tile: 0 0\n\n"), std::string::npos) << strNoZone;
}

// One tree goes through all the failures in turn, so each step must undo the setting that would
// mask the next; the draw flag, for example, is switched back on before the missing folder is
// tried. Each step's path has not been written before, which is what gives the existence checks
// their meaning.
TEST(WorldBuildingExport, NothingCollectedOrAnUnwritableFileWritesNothing)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    SWorldTree t;

    // Proxies not shown (draw flag off): the warning, no file.
    t.model.m_uiDrawFlags = 0u;
    const std::string strEmpty = cDir.filePath("empty.gwa").toStdString();
    const std::string strWarned = t.Export(strEmpty, eWorldNameGenerator, 1, 0);
    EXPECT_FALSE(std::filesystem::exists(strEmpty));
    EXPECT_NE(strWarned.find("<warning> No world building data available.\n\ndone [exported 0 trees].\n"),
              std::string::npos)
        << strWarned;

    // A folder that does not exist: the error, no trees.
    t.model.m_uiDrawFlags = 0x1000u;
    // filePath only joins the names and creates nothing, so the folders in between do not exist
    // when the export opens its target.
    const std::string strMissing = cDir.filePath("no/such/folder/out.gxf").toStdString();
    const std::string strFailed = t.Export(strMissing, eWorldNameGenerator, 1, 1);
    EXPECT_FALSE(std::filesystem::exists(strMissing));
    EXPECT_NE(strFailed.find("<error> Could not open [" + strMissing + "] for writing.\n"), std::string::npos)
        << strFailed;
    // The closing line is expected even after the error, with a count of 0.
    EXPECT_NE(strFailed.find("\ndone [exported 0 trees].\n"), std::string::npos) << strFailed;

    // A tile count below 1 gives no tiles: no file, and above all no count line promising instances.
    for (int32_t nTiles : {0, -3})
    {
        const std::string strNoTiles = cDir.filePath("no_tiles.gxf").toStdString();
        const std::string strConsole = t.Export(strNoTiles, eWorldNameGenerator, nTiles, 1);
        EXPECT_FALSE(std::filesystem::exists(strNoTiles)) << nTiles;
        EXPECT_NE(strConsole.find("<warning> A tile count of " + std::to_string(nTiles) +
                                  " gives no tiles: nothing was written.\n\ndone [exported 0 trees].\n"),
                  std::string::npos)
            << strConsole;
    }

    // A format other than 0 and 1 writes nothing and counts nothing.
    const std::string strOther = cDir.filePath("other.txt").toStdString();
    const std::string strUnknown = t.Export(strOther, eWorldNameGenerator, 1, 2);
    EXPECT_FALSE(std::filesystem::exists(strOther));
    EXPECT_NE(strUnknown.find("\ndone [exported 0 trees].\n"), std::string::npos) << strUnknown;

    // A model without a root node stays silent.
    CNode* pRoot = t.model.m_pRootNode;
    t.model.m_pRootNode = nullptr;
    // The comparison is with the whole text: neither the opening "Exporting" line nor the closing
    // count may appear.
    EXPECT_EQ(t.Export(strOther, eWorldNameGenerator, 1, 0), "");
    // The root goes back so that the model is complete again when the tree is destroyed at the end
    // of the test.
    t.model.m_pRootNode = pRoot;
}

TEST(WorldBuildingExport, NameSourcesFallBackToTheGeneratorName)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    SWorldTree t;
    // With the rocks hidden the bush is the sole instance, so the file's first line is its name
    // whatever the name source makes of it.
    t.m_pRocks->SetHidden(true);
    CAssets* pAssets = t.model.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[pAssets->AddMesh("Shrub", -1)];
    const std::string strFolder = cDir.path().toStdString();
    // The mesh path lies below the folder the export writes to. Format 0 gives it relative to that
    // folder, "meshes/shrub.obj", while format 1 keeps just "shrub.obj". No such file is created;
    // the name alone matters.
    rMesh.m_vLods.front().m_strFilename = strFolder + "/meshes/shrub.obj";
    const int32_t nMesh = rMesh.m_nID;

    struct SCase
    {
        int32_t nMesh; // the proxy's mesh choice; 0 for none, 12345 names no asset
        int32_t nNameSource;
        int32_t nFormat;
        const char* pNameLine;
        const char* pConsoleName; // the name's file-name part
    };
    // The first four rows use the real mesh and show each source's own name. The others have an
    // unknown mesh or none, and all fall back to "Bushes", quoted in format 0 and bare in format
    // 1.
    const SCase aCases[] = {
        {nMesh, eWorldNameMeshFile, 0, "\"meshes/shrub.obj\"", "shrub.obj"},
        {nMesh, eWorldNameMeshFile, 1, "shrub.obj", "shrub.obj"},
        {nMesh, eWorldNameMeshName, 0, "\"Shrub\"", "Shrub"},
        {nMesh, eWorldNameGenerator, 0, "\"Bushes\"", "Bushes"},
        {12345, eWorldNameMeshFile, 0, "\"Bushes\"", "Bushes"},
        {12345, eWorldNameMeshName, 0, "\"Bushes\"", "Bushes"},
        {0, eWorldNameMeshName, 1, "Bushes", "Bushes"},
        {0, eWorldNameMaterial, 0, "\"Bushes\"", "Bushes"},
    };
    // All cases write to the same path, so each export has to replace the previous content; text
    // left at the front would fail the next first-line check.
    const std::string strPath = strFolder + "/names.txt";
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nMesh << " " << c.nNameSource << " " << c.nFormat);
        t.m_pBush->SetSecondValueByRow(0, c.nMesh);
        const std::string strConsole = t.Export(strPath, c.nNameSource, 1, c.nFormat);
        const std::string strFile = ReadWorldFile(strPath);
        EXPECT_EQ(strFile.substr(0, strFile.find('\n')), c.pNameLine);
        // The leading line break ties the match to the start of a line, so a count such as 11
        // cannot pass for 1.
        EXPECT_NE(strConsole.find(std::string("\n1\t") + c.pConsoleName + "\n"), std::string::npos)
            << strConsole;
    }
}
