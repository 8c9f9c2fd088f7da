// The unwrap layout: group keys and their text, the grouping of batches by the user's settings, UDIM
// tiles (numbering, sides, the size limit, the many-tiles question in batch runs), atlas placement,
// the file names of a single-group layout, keeping or dropping groups, V-wrapping strips, the blend
// geometry split, and the materials of unwrapped mesh and game exports.

#include "export/context/UnwrapLayout.h"
#include "ExportTestSupport.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace
{
// The settings the next layout reads, and the pages it hands to the renderer.
SUnwrapSettings g_sUnwrapTestSettings;
// One recorded call to the renderer hook. The context and the hook's last flag are not kept, so
// tests can check the page kind, size, path and page number but not those two.
struct SUnwrapRenderCall
{
    bool m_bAtlas;
    EyeVec2 m_vSize;
    std::string m_strPath;
    int m_nPage;
};
// The hook lambdas capture nothing, so what they record for a test has to live at namespace scope.
// SUnwrapHooks empties the call list on construction and the file list on destruction.
std::vector<SUnwrapRenderCall> g_vUnwrapRenderCalls;
std::vector<std::string> g_vUnwrapWrittenFiles;

// Installs the settings reader and a renderer that only records its calls, for one test.
struct SUnwrapHooks
{
    // Declare one before calling ExportUnwrappedTextures. The settings are copied into the global
    // first, because the reader installed below hands out that copy whenever the layout asks for
    // it.
    explicit SUnwrapHooks(const SUnwrapSettings& s = SUnwrapSettings())
    {
        g_sUnwrapTestSettings = s;
        g_vUnwrapRenderCalls.clear();
        // Overwrites the layout's whole settings struct, so a field the test did not set arrives
        // with its default and not with a value from an earlier test.
        g_pfnReadUnwrapSettings = [](SUnwrapSettings& r) { r = g_sUnwrapTestSettings; };
        // Like the renderer, writes the colour, opacity and normal pages; the other maps count as
        // uniform and are not written.
        g_pfnRenderUnwrappedTextures = [](CExportContext& rContext, bool bAtlas, const EyeVec2& vSize,
                                          const std::string& strPath, int nPage, bool)
        {
            // Recorded before the early return below, so tile pages are counted too although no
            // file is written for them.
            g_vUnwrapRenderCalls.push_back({bAtlas, vSize, strPath, nPage});
            if (!bAtlas)
                return;
            // The export's own temporary folder, as the renderer uses it.
            const std::string strBase =
                UnwrapImageFolder(rContext) + "/" +
                QFileInfo(QString::fromStdString(strPath)).completeBaseName().toStdString();
            // These suffixes belong to the pages the tests look for: ".tif" is map 0 and
            // "_Normal.tif" is map 2. Gloss is left out on purpose:
            // SingleGroupFilesCarryThePageName expects a map without a file to be switched off.
            for (const char* szSuffix : {".tif", "_Opacity.tif", "_Normal.tif"})
            {
                // The base was cut from the path's stem, so "/out/treeA.tif" would give
                // "treeA_Normal.tif" in the temporary folder; nothing is written to "/out".
                QFile cFile(QString::fromStdString(strBase + szSuffix));
                if (cFile.open(QIODevice::WriteOnly))
                    cFile.write("page");
                // Noted even when the open failed; removing a file that is not there merely
                // returns false.
                g_vUnwrapWrittenFiles.push_back(strBase + szSuffix);
            }
        };
    }
    // Runs at the end of each loop pass and also when a fatal assertion leaves the test early. The
    // hooks go back to null and not to their former values, so two of these objects must not be
    // alive at once.
    ~SUnwrapHooks()
    {
        g_pfnReadUnwrapSettings = nullptr;
        g_pfnRenderUnwrappedTextures = nullptr;
        for (const std::string& strFile : g_vUnwrapWrittenFiles)
            QFile::remove(QString::fromStdString(strFile));
        g_vUnwrapWrittenFiles.clear();
    }
};
// Settings for tiles instead of an atlas. The size is the wished longer side of a tile, before the
// layout rounds it to a multiple of 16.
SUnwrapSettings UdimSettings(int nSize)
{
    SUnwrapSettings s;
    s.m_bAtlas = false;
    s.m_nSize = nSize;
    return s;
}

// A square of side fSide in the xy plane (two triangles) whose texture coordinates span uvMin..uvMax.
void MakeUvSquare(CSkin& rSkin, const EyeVec2& vMin, const EyeVec2& vMax, float fSide = 1.0f)
{
    // Both triangles share the diagonal from corner 0 to corner 2. The side length scales the
    // geometry alone, so a test can vary surface size and texture range independently.
    MakeTriangleSkin(rSkin,
                     {EyeVec3(0, 0, 0), EyeVec3(fSide, 0, 0), EyeVec3(fSide, fSide, 0), EyeVec3(0, fSide, 0)},
                     {0, 1, 2, 0, 2, 3});
    // u grows with x and v with y, so with vMin below vMax the mapping is neither mirrored nor
    // turned, and the bounding box of the coordinates is exactly vMin to vMax.
    rSkin.m_pVertices[0].m_vTexCoords = EyeVec2(vMin.x, vMin.y);
    rSkin.m_pVertices[1].m_vTexCoords = EyeVec2(vMax.x, vMin.y);
    rSkin.m_pVertices[2].m_vTexCoords = EyeVec2(vMax.x, vMax.y);
    rSkin.m_pVertices[3].m_vTexCoords = EyeVec2(vMin.x, vMax.y);
}

// A context of a few materials, each with one square batch; skins live as long as the fixture.
struct SUnwrapFixture
{
    // The context gets no tree model, so what the layout needs must come from the options, the
    // hooks and the materials and batches added below.
    explicit SUnwrapFixture(const SExportOptions& o = MeshOptions()) : context(nullptr, o) {}
    // Static because it supplies the constructor's default argument, and because tests start from
    // it when they need further options.
    static SExportOptions MeshOptions()
    {
        SExportOptions o;
        o.m_bTextureUnwrapUVs = true;
        return o;
    }
    // A material with an opacity map (so its groups are turned) unless bOpaque.
    SExportMaterial& AddMaterial(int32_t nId, const std::string& strAtlas = "", int nAtlas = 0,
                                 bool bOpaque = true)
    {
        // Creates the entry on first use and returns it, so a caller can set one more field in the
        // same statement, as in AddMaterial(3).m_nUnwrapAction = 1.
        SExportMaterial& m = context.m_mapMaterials[nId];
        m.m_nID = nId;
        m.m_strName = "M" + std::to_string(nId);
        m.m_strAtlasName = strAtlas;
        m.m_nAtlas = nAtlas;
        // A square colour texture keeps a group's proportions equal to those of its coordinate
        // box: 0.5 by 1.0 covers 256 by 512 texels, a ratio of 1 to 2.
        m.m_avTextureSizes[0] = EyeVec2(512, 512);
        if (!bOpaque)
            m.m_aMaps[CAssets::eMapOpacity].m_strTexFilename = "leaf_opacity.png";
        return m;
    }
    // The returned reference points into the batch vector and the next AddBatch may move that
    // vector, so use it at once, as the blend test does to set the LOD.
    SExportBatch& AddBatch(int32_t nMaterial, const EyeVec2& vMin, const EyeVec2& vMax, float fSide = 1.0f)
    {
        // Each skin has its own heap allocation because the batch stores its address; when this
        // vector grows, the pointers move and the skins stay where they are.
        skins.push_back(std::make_unique<CSkin>());
        MakeUvSquare(*skins.back(), vMin, vMax, fSide);
        context.m_vBatches.push_back(MakeBatch(skins.back().get(), nMaterial));
        SExportBatch& b = context.m_vBatches.back();
        // The range counts indices, not triangles: the square's two triangles have 2 x 3 = 6
        // indices, so 0 to 6 covers the whole skin.
        b.m_nFirstTriangleIndex = 0;
        b.m_nEndTriangleIndex = 6;
        return b;
    }
    CExportContext context;
    std::vector<std::unique_ptr<CSkin>> skins;
};

// The base name of the unwrapped files of an export: its own temporary folder and the file's stem.
std::string UnwrapTempBase(CExportContext& rContext, const std::string& strStem)
{
    return UnwrapImageFolder(rContext) + "/" + strStem;
}
} // namespace

// The text joins material, class, instance, sub-material and atlas. Class and instance are written
// in hexadecimal, the others as signed decimals. Atlas adjustments are looked up by this text, so
// changing its format would detach them from their groups.
TEST(UnwrapLayout, KeyText)
{
    struct SCase
    {
        SUnwrapGroupKey m_sKey;
        const char* m_szText;
    };
    SUnwrapGroupKey a;
    a.m_nMaterial = 7;
    a.m_nAtlas = 1;
    SUnwrapGroupKey b = a;
    b.m_nPass = 3; // not part of the text
    SUnwrapGroupKey c;
    c.m_nMaterial = -1;
    // Cut to 32 bits, 0x12ABCDEF01 loses its leading 0x12 and prints as "abcdef01".
    c.m_uiClass = 0x12ABCDEF01ull; // low 32 bits only
    c.m_uiInstance = 0xFFull;
    c.m_nSubMaterial = -2;
    const SCase aCases[] = {{a, "7_0_0_0_1"}, {b, "7_0_0_0_1"}, {c, "-1_abcdef01_ff_-2_0"}};
    for (const SCase& k : aCases)
        EXPECT_EQ(k.m_sKey.GetText(), k.m_szText);
}

// The map of groups is sorted by this order, and tiles are numbered along it, so a change here
// would renumber the tiles of an export.
TEST(UnwrapLayout, KeyOrder)
{
    // The parameters follow the order of the key text, not the order of comparison: the instance
    // is passed fourth but is compared after the sub-material and the atlas.
    const auto Key = [](int nPass, int nMaterial, uint64_t uiClass, uint64_t uiInstance, int nSub, int nAtlas)
    {
        SUnwrapGroupKey k;
        k.m_nPass = nPass, k.m_nMaterial = nMaterial, k.m_uiClass = uiClass, k.m_uiInstance = uiInstance;
        k.m_nSubMaterial = nSub, k.m_nAtlas = nAtlas;
        return k;
    };
    struct SCase
    {
        const char* m_szName;
        SUnwrapGroupKey a, b; // a comes first
    };
    // In the pairs about precedence, the key that must come first has the larger value in a less
    // important field, so comparing the fields in the wrong order turns the result round. The pass
    // of -1 and the class with its top bit set catch a wrong signedness in the same way.
    const SCase aCases[] = {
        {"pass is signed and first", Key(-1, 9, 9, 9, 9, 9), Key(0, 0, 0, 0, 0, 0)},
        {"material before class", Key(0, 1, 99, 0, 0, 0), Key(0, 2, 0, 0, 0, 0)},
        {"class is unsigned", Key(0, 1, 1, 0, 0, 0), Key(0, 1, 0x8000000000000000ull, 0, 0, 0)},
        {"sub-material before atlas", Key(0, 1, 1, 0, 0, 5), Key(0, 1, 1, 0, 1, 0)},
        {"atlas before instance", Key(0, 1, 1, 99, 0, 0), Key(0, 1, 1, 0, 0, 1)},
        {"instance last", Key(0, 1, 1, 1, 0, 0), Key(0, 1, 1, 2, 0, 0)},
    };
    // Both directions are checked because a map needs a strict order: an operator that was true
    // both ways would pass the first check alone.
    for (const SCase& c : aCases)
    {
        EXPECT_TRUE(c.a < c.b) << c.m_szName;
        EXPECT_FALSE(c.b < c.a) << c.m_szName;
    }
    EXPECT_TRUE(Key(0, 1, 2, 3, 4, 5) == Key(0, 1, 2, 3, 4, 5));
}

// Calls ComputeUnwrappedUVs directly, without a layout run, to see which key and group settings
// one batch gets for each control mode and row state.
TEST(UnwrapLayout, BatchKeysFollowTheControlRows)
{
    SUnwrapFixture f;
    f.AddMaterial(3).m_nUnwrapAction = 1; // "Separate"
    // The page of a batch is found in two steps, from material id to atlas name and from name to
    // index: 1005 gives "Leaf", which gives 2. Material 1005 has no material entry of its own
    // here.
    f.context.m_mapAtlasNameByMaterial[1005] = "Leaf";
    f.context.m_mapAtlasIndexByName["Leaf"] = 2;
    // These addresses belong to no object and serve purely as identities. They reappear as numbers
    // in the expected keys, and code that followed one of them would crash the test.
    CGenerator* pGenerator = reinterpret_cast<CGenerator*>(uintptr_t(0x5000));
    CNode* pNode = reinterpret_cast<CNode*>(uintptr_t(0x9000));
    EyeDisplayObject* pObject = reinterpret_cast<EyeDisplayObject*>(uintptr_t(0x7000));

    // Going by the cases, mode 0 takes the row of the geometry type, 1 that of the material and 2
    // that of the generator. The last six fields are the expected key parts and group settings.
    struct SCase
    {
        const char* m_szName;
        int m_nMode;
        bool m_bRowUnwrapped;
        bool m_bPlain;
        int32_t m_nMaterial;
        bool m_bSceneObject;
        uint64_t m_uiClass, m_uiInstance;
        int32_t m_nSubMaterial, m_nAtlas;
        bool m_bPerNode;
        float m_fScale;
    };
    // A per-node instance is the node's address plus the batch's part, 0x9000 + 3, while a scene
    // object's address stands alone. In generator mode a scene object has no row, so it is per
    // node with scale 1 even though the rows say otherwise. Plain batches skip the rows and keep
    // scale 1.
    const SCase aCases[] = {
        {"type, stacked", 0, false, false, 2, false, eExportLeaves, 0, 0, 0, false, 0.5f},
        {"type, unwrapped", 0, true, false, 2, false, eExportLeaves, 0x9000 + 3, 0, 0, true, 0.5f},
        {"generator, unwrapped", 2, true, false, 2, false, 0x5000, 0x9000 + 3, 0, 0, true, 0.5f},
        {"material row", 1, false, false, 2, false, 0, 0, 0, 0, false, 0.5f},
        {"plain ignores the rows", 0, true, true, 2, false, 0, 0, 0, 0, false, 1.0f},
        {"separate material: sub-material", 1, false, true, 3, false, 0, 0, 6, 0, false, 1.0f},
        {"variant id keeps its id and finds its page", 1, false, true, 1005, false, 0, 0, 0, 2, false, 1.0f},
        {"scene object, generator mode", 2, false, false, 2, true, 0x7000, 0x7000, 0, 0, true, 1.0f},
        {"scene object, type row unwrapped", 0, true, false, 2, true, eExportLeaves, 0x7000, 0, 0, true,
         0.5f},
    };
    for (const SCase& c : aCases)
    {
        // Written straight into the context because no layout runs here to fetch the settings
        // through the reader. They are reset first so that no row survives from the previous case.
        SUnwrapSettings& s = f.context.m_sUnwrapSettings;
        s = SUnwrapSettings();
        s.m_nControlMode = c.m_nMode;
        // Row 4 (the leaves' type), row 2 (material 2 without a model) and the generator's row 1.
        s.m_vRowUnwrapped.assign(5, 0);
        // Rows that no batch here should reach keep scale 1, so a group scale of 0.5 shows that
        // one of the three prepared rows was used.
        s.m_vRowScale.assign(5, 1.0f);
        for (int nRow : {1, 2, 4})
            s.m_vRowUnwrapped[nRow] = c.m_bRowUnwrapped ? 1 : 0, s.m_vRowScale[nRow] = 0.5f;
        s.m_mapGeneratorRows[pGenerator] = 1;
        SExportBatch b;
        b.m_nMaterial = c.m_nMaterial;
        b.m_eGeometryType = eExportLeaves;
        b.m_pGenerator = pGenerator;
        b.m_pNode = pNode;
        b.m_nPart = 3;
        // With no sub-material given, the "Separate" material 3 falls back to the mesh id, which
        // is why its case expects 6 and the others 0.
        b.m_nSubMaterial = -1;
        b.m_nMeshId = 6;
        b.m_pSceneObject = c.m_bSceneObject ? pObject : nullptr;
        // The group map has to start empty: the checks below count one group holding one batch,
        // and groups of earlier cases point at batches that no longer exist.
        f.context.m_mapUnwrapGroups.clear();
        SUnwrapGroupKey k;
        ComputeUnwrappedUVs(f.context, k, b, true, c.m_bPlain, 0);
        EXPECT_EQ(k.m_nMaterial, c.m_nMaterial) << c.m_szName;
        EXPECT_EQ(k.m_uiClass, c.m_uiClass) << c.m_szName;
        EXPECT_EQ(k.m_uiInstance, c.m_uiInstance) << c.m_szName;
        EXPECT_EQ(k.m_nSubMaterial, c.m_nSubMaterial) << c.m_szName;
        EXPECT_EQ(k.m_nAtlas, c.m_nAtlas) << c.m_szName;
        ASSERT_EQ(f.context.m_mapUnwrapGroups.count(k), 1u) << c.m_szName;
        const SUnwrapGroup& g = f.context.m_mapUnwrapGroups[k];
        EXPECT_EQ(g.m_bUnwrapped != 0, c.m_bPerNode) << c.m_szName;
        EXPECT_EQ(g.m_fScale, c.m_fScale) << c.m_szName;
        ASSERT_EQ(g.m_vBatches.size(), 1u);
        // A group stores the batch's address, not a copy, so the batch must stay in place for as
        // long as the group is used.
        EXPECT_EQ(g.m_vBatches[0], &b);
        // Without insert no group is made.
        f.context.m_mapUnwrapGroups.clear();
        // In this form the call is a pure key lookup; GroupsKeptOrDropped uses it to ask whether a
        // batch's group survived the layout.
        ComputeUnwrappedUVs(f.context, k, b, false, c.m_bPlain, 0);
        EXPECT_TRUE(f.context.m_mapUnwrapGroups.empty());
    }
}

// Tiles are numbered from 1001 per page in key order; the longer side is the size rounded up to a
// multiple of 16, the shorter at least 16.
TEST(UnwrapLayout, UdimTilesAndTheirSides)
{
    // 500 is not a multiple of 16, so the longer sides must come out as 512 = 32 x 16.
    SUnwrapHooks cHooks(UdimSettings(500));
    SExportOptions o = SUnwrapFixture::MeshOptions();
    // With separate atlases allowed, the names "A" and "B" become two pages. Materials 1, 2 and 4
    // share the first and material 3 has the second to itself.
    o.m_bTextureUnwrapAllowSeparateAtlases = true;
    SUnwrapFixture f(o);
    f.AddMaterial(1, "A");
    f.AddMaterial(2, "A");
    f.AddMaterial(3, "B");
    f.AddMaterial(4, "A");
    f.AddBatch(1, EyeVec2(0, 0), EyeVec2(1, 1));
    // The thin strip would be about 512 x 0.002 = 1 pixel high, so it has to be raised to the
    // minimum side of 16.
    f.AddBatch(2, EyeVec2(0, 0), EyeVec2(1, 0.002f), 0.1f); // very thin
    f.AddBatch(3, EyeVec2(0, 0), EyeVec2(0.5f, 1.0f));
    f.AddBatch(4, EyeVec2(0, 0), EyeVec2(0.25f, 1.0f), 3.0f);
    ASSERT_TRUE(ExportUnwrappedTextures(f.context, "/out/tree.obj", nullptr, false, false, nullptr));

    // Numbering restarts on each page: A gives 1001, 1002 and 1003 to materials 1, 2 and 4, and B
    // starts again at 1001 for material 3, although that one lies between them in key order.
    const std::map<int, int> mapExpectedTile = {{1, 1001}, {2, 1002}, {3, 1001}, {4, 1003}};
    ASSERT_EQ(f.context.m_mapUnwrapGroups.size(), 4u);
    for (const auto& [k, g] : f.context.m_mapUnwrapGroups)
    {
        EXPECT_EQ(g.m_nUdimTile, mapExpectedTile.at(k.m_nMaterial)) << k.GetText();
        // The sizes are stored as floats; casting and comparing back shows that the width is a
        // whole number before the remainder is tested.
        const int w = static_cast<int>(g.m_vLayoutSize.x), h = static_cast<int>(g.m_vLayoutSize.y);
        EXPECT_EQ(static_cast<float>(w), g.m_vLayoutSize.x);
        EXPECT_EQ(w % 16, 0) << k.GetText();
        EXPECT_EQ(h % 16, 0) << k.GetText();
        EXPECT_GE(std::min(w, h), 16) << k.GetText();
        EXPECT_EQ(std::max(w, h), 512) << k.GetText();
    }
    // Groups are sorted by material before atlas, so the second entry is material 2, the thin
    // strip.
    const SUnwrapGroup& rThin = std::next(f.context.m_mapUnwrapGroups.begin())->second;
    EXPECT_EQ(rThin.m_vLayoutSize.y, 16.0f);
    // This is the tile count of the fuller page, A, and not the four groups of both pages
    // together.
    EXPECT_EQ(f.context.m_nNumUdimTiles, 3);
    // One render per page, each named with its page.
    ASSERT_EQ(g_vUnwrapRenderCalls.size(), 2u);
    // The page name is appended to the stem and the extension becomes ".tif", whatever the
    // export's own extension was.
    EXPECT_EQ(g_vUnwrapRenderCalls[0].m_strPath, "/out/treeA.tif");
    EXPECT_FALSE(g_vUnwrapRenderCalls[0].m_bAtlas);
    EXPECT_EQ(g_vUnwrapRenderCalls[1].m_strPath, "/out/treeB.tif");
    // The material references name the tiles.
    EXPECT_EQ(f.context.m_mapMaterials[3].m_aMaps[2].m_strTexFilename,
              UnwrapTempBase(f.context, "tree") + "B_Normal.<UDIM>.tif");
    // With a tile number given, that number takes the place of the <UDIM> token. The tile is the
    // one asked for, 1002, although material 1 itself lies on 1001.
    EXPECT_EQ(GetUnwrappedTextureFileName(f.context, f.context.m_mapMaterials[1], 0, 1002),
              UnwrapTempBase(f.context, "tree") + "A.1002.tif");
}

TEST(UnwrapLayout, UdimPlacementMovesIntoItsTile)
{
    SUnwrapGroup g;
    // The point (1, 2) used below is the middle of this box, so inside a tile it must always land
    // on (0.5, 0.5), and the whole part of the result is the tile's column and row.
    g.m_vMin = EyeVec2(0, 0);
    g.m_vMax = EyeVec2(2, 4);
    struct SCase
    {
        int m_nTile;
        float u, v;
    };
    // A tile is 1001 + column + 10 x row. For 1235 the remainder is 234, so column 4 and row 23
    // give (4.5, 23.5); 1010 is the last column of row 0 and 1011 the first of row 1.
    const SCase aCases[] = {
        {1001, 0.5f, 0.5f}, {1010, 9.5f, 0.5f}, {1011, 0.5f, 1.5f}, {1012, 1.5f, 1.5f}, {1235, 4.5f, 23.5f}};
    for (const SCase& c : aCases)
    {
        g.m_nUdimTile = c.m_nTile;
        const EyeVec2 p = PlaceUnwrappedUV(g, 1.0f, 2.0f);
        EXPECT_FLOAT_EQ(p.x, c.u) << c.m_nTile;
        EXPECT_FLOAT_EQ(p.y, c.v) << c.m_nTile;
    }
}

TEST(UnwrapLayout, TilesAboveTheLimitAreRefused)
{
    struct SCase
    {
        int m_nSize;
        bool m_bLaidOut;
    };
    // The limit is inclusive: 8180 rounds up to 8192, which is still accepted, while 8193 is
    // refused.
    const SCase aCases[] = {{8192, true}, {8180, true}, {8193, false}, {16384, false}};
    for (const SCase& c : aCases)
    {
        SUnwrapHooks cHooks(UdimSettings(c.m_nSize));
        SUnwrapFixture f;
        f.AddMaterial(1);
        f.AddBatch(1, EyeVec2(0, 0), EyeVec2(1, 1));
        CCapturedOutput cOutput(false);
        EXPECT_EQ(ExportUnwrappedTextures(f.context, "/out/t.obj", nullptr, false, true, nullptr),
                  c.m_bLaidOut)
            << c.m_nSize;
        const std::string strText = cOutput.Text();
        // A refusal leaves no half-built layout behind: the call returns false, the groups are
        // gone and the error text names the limit of 8192.
        EXPECT_EQ(f.context.m_mapUnwrapGroups.size(), c.m_bLaidOut ? 1u : 0u) << c.m_nSize;
        EXPECT_EQ(strText.find("<error>") != std::string::npos, !c.m_bLaidOut) << strText;
        if (!c.m_bLaidOut)
        {
            EXPECT_NE(strText.find("8192"), std::string::npos) << strText;
        }
        // Holds for the accepted sizes as well: this call passes true as its fifth argument, and
        // the material then keeps its empty colour map name. UdimTilesAndTheirSides passes false
        // and finds the names set.
        EXPECT_TRUE(f.context.m_mapMaterials[1].m_aMaps[0].m_strTexFilename.empty());
    }
}

// A batch run answers the many-tiles question with "continue" and says so; 9998 tiles ask nothing.
TEST(UnwrapLayout, ManyUdimTilesContinueInBatchRuns)
{
    // The two counts sit on either side of the point where the question is asked.
    for (int nGroups : {9998, 9999})
    {
        SUnwrapHooks cHooks(UdimSettings(128));
        SUnwrapFixture f;
        // One skin serves thousands of batches; the material id alone separates the groups. None
        // of these ids has a material entry, so the layout also has to cope with a batch whose
        // material is unknown.
        CSkin cSkin;
        MakeUvSquare(cSkin, EyeVec2(0, 0), EyeVec2(1, 1));
        f.context.m_vBatches.reserve(static_cast<size_t>(nGroups));
        for (int i = 1; i <= nGroups; ++i)
            f.context.m_vBatches.push_back(MakeBatch(&cSkin, i));
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(ExportUnwrappedTextures(f.context, "/out/many.obj", nullptr, false, false, nullptr));
        const std::string strText = cOutput.Text();
        EXPECT_EQ(strText.find("<warning>") != std::string::npos, nGroups == 9999) << strText.substr(0, 300);
        // The number of tiles does not change the number of calls: a whole page of tiles is handed
        // to the renderer at once.
        EXPECT_EQ(g_vUnwrapRenderCalls.size(), 1u);
        EXPECT_EQ(f.context.m_nNumUdimTiles, nGroups);
        // The last group in key order has the highest material id and so the last tile: 1000 +
        // 9998 = 10998, or 10999 with one group more.
        EXPECT_EQ(f.context.m_mapUnwrapGroups.rbegin()->second.m_nUdimTile, 1000 + nGroups);
    }
}

// Several groups on one page: every texture coordinate of a group lands inside the group's own cell,
// and no two cells overlap.
TEST(UnwrapLayout, AtlasCoordinatesLieInTheirCells)
{
    SUnwrapHooks cHooks;
    SUnwrapFixture f;
    // Materials 1 and 3 get an opacity map so that their groups may turn; material 2 is opaque and
    // serves as the one that must not.
    f.AddMaterial(1, "", 0, false);
    f.AddMaterial(2);
    f.AddMaterial(3, "", 0, false);
    f.AddBatch(1, EyeVec2(0.1f, 0.2f), EyeVec2(0.9f, 0.6f), 2.0f);
    f.AddBatch(2, EyeVec2(2.0f, 3.0f), EyeVec2(2.5f, 4.0f)); // shifted by whole units first
    f.AddBatch(3, EyeVec2(-0.5f, 0.0f), EyeVec2(0.5f, 0.5f), 0.5f);
    // A turned diamond of coordinates: the turn search straightens it.
    CSkin& rSkin = *f.skins.back();
    // Replaces the range given to AddBatch with the edge midpoints of the unit square. Upright,
    // the diamond needs a 1 by 1 box; turned by 45 degrees it fits a square of side 0.707, half
    // the area.
    rSkin.m_pVertices[0].m_vTexCoords = EyeVec2(0.5f, 0.0f);
    rSkin.m_pVertices[1].m_vTexCoords = EyeVec2(1.0f, 0.5f);
    rSkin.m_pVertices[2].m_vTexCoords = EyeVec2(0.5f, 1.0f);
    rSkin.m_pVertices[3].m_vTexCoords = EyeVec2(0.0f, 0.5f);
    ASSERT_TRUE(ExportUnwrappedTextures(f.context, "/out/cells.fbx", nullptr, false, false, nullptr));
    ASSERT_EQ(g_vUnwrapRenderCalls.size(), 1u);
    EXPECT_TRUE(g_vUnwrapRenderCalls[0].m_bAtlas);
    // The page side comes from the default options and settings, since this test sets no size.
    EXPECT_EQ(g_vUnwrapRenderCalls[0].m_vSize.x, 2048.0f);
    EXPECT_EQ(g_vUnwrapRenderCalls[0].m_strPath, "/out/cells.tif");

    ASSERT_EQ(f.context.m_mapUnwrapGroups.size(), 3u);
    std::vector<const SUnwrapGroup*> vGroups;
    for (const auto& [k, g] : f.context.m_mapUnwrapGroups)
    {
        // Collected in key order, so index 0, 1 and 2 are materials 1, 2 and 3; the angle checks
        // at the end rely on this.
        vGroups.push_back(&g);
        ASSERT_EQ(g.m_vBatches.size(), 1u);
        const SExportBatch& b = *g.m_vBatches[0];
        for (uint32_t i = 0; i < b.m_pSkin->m_uiNumVertices; ++i)
        {
            // Takes the skin's raw coordinates; the batch is passed along because its whole-unit
            // shift is part of the mapping. The strict comparisons below demand a margin, as a
            // point on the cell's edge would fail.
            const EyeVec2 p = MapUnwrappedUV(g, b, b.m_pSkin->m_pVertices[i].m_vTexCoords, 0.0f);
            EXPECT_GT(p.x, g.m_vPosition.x) << k.GetText();
            EXPECT_LT(p.x, g.m_vPosition.x + g.m_vSize.x) << k.GetText();
            EXPECT_GT(p.y, g.m_vPosition.y) << k.GetText();
            EXPECT_LT(p.y, g.m_vPosition.y + g.m_vSize.y) << k.GetText();
        }
    }
    for (size_t i = 0; i < vGroups.size(); ++i)
        for (size_t j = i + 1; j < vGroups.size(); ++j)
        {
            const SUnwrapGroup& a = *vGroups[i];
            const SUnwrapGroup& b = *vGroups[j];
            // Two rectangles overlap only if their ranges overlap on both axes. The small
            // tolerance lets neighbouring cells share an edge.
            const bool bOverlap = a.m_vPosition.x + a.m_vSize.x > b.m_vPosition.x + 1e-6f &&
                                  b.m_vPosition.x + b.m_vSize.x > a.m_vPosition.x + 1e-6f &&
                                  a.m_vPosition.y + a.m_vSize.y > b.m_vPosition.y + 1e-6f &&
                                  b.m_vPosition.y + b.m_vSize.y > a.m_vPosition.y + 1e-6f;
            EXPECT_FALSE(bOverlap) << i << " " << j;
        }
    // The whole-unit shift moved the second batch back next to the unit square.
    EXPECT_EQ(f.context.m_vBatches[1].m_vTexCoordOffset.x, -2.0f);
    // The raw range of 2.0 to 2.5 by 3.0 to 4.0 becomes 0 to 0.5 by 0 to 1. Shifting by whole
    // units leaves the picture of a repeating texture unchanged.
    EXPECT_EQ(f.context.m_vBatches[1].m_vTexCoordOffset.y, -3.0f);
    // The diamond turned by 45 degrees (or its quarter-turned equivalent); opaque groups never turn.
    const float fDiamond = std::fmod(std::fabs(vGroups[2]->m_fAngle), 1.5707964f);
    // 0.785398 is an eighth of a turn. The absolute value and the remainder by a quarter turn make
    // -45, 45 and 135 degrees count as the same answer.
    EXPECT_NEAR(std::min(fDiamond, 1.5707964f - fDiamond), 0.785398f, 1e-5f);
    EXPECT_EQ(vGroups[1]->m_fAngle, 0.0f);
}

// With one group the image is the group's own shape, and its files carry the page name the material
// references use.
TEST(UnwrapLayout, SingleGroupFilesCarryThePageName)
{
    struct SCase
    {
        const char* m_szName;
        bool m_bGame;
        bool m_bSeparate;
        const char* m_szPage;
        float m_fWidth, m_fHeight;
    };
    // The group's box is 0.5 by 1.0 on a square texture, so with the longer side at 2048 the width
    // is 1024. The page name appears when separate atlases are allowed; otherwise the material's
    // "Bark" is ignored.
    const SCase aCases[] = {
        {"mesh export, named page", false, true, "Bark", 1024.0f, 2048.0f},
        {"mesh export, one page", false, false, "", 1024.0f, 2048.0f},
        {"game export: powers of two", true, true, "Bark", 1024.0f, 2048.0f},
    };
    // A stem of this run only: the renderer stand-in writes its pages into the temporary folder.
    const std::string strStem = "unwrap_single_" + std::to_string(QCoreApplication::applicationPid());
    for (const SCase& c : aCases)
    {
        // Made anew for each case, so the calls start at zero and the files of the previous case
        // are gone before this one looks for written pages.
        SUnwrapHooks cHooks;
        SExportOptions o = SUnwrapFixture::MeshOptions();
        o.m_bGame = c.m_bGame;
        o.m_nTextureAtlasSize = 2048;
        o.m_bTextureUnwrapAllowSeparateAtlases = c.m_bSeparate;
        SUnwrapFixture f(o);
        f.AddMaterial(1, "Bark");
        f.AddBatch(1, EyeVec2(0, 0), EyeVec2(0.5f, 1.0f));
        ASSERT_TRUE(
            ExportUnwrappedTextures(f.context, "/out/" + strStem + ".fbx", nullptr, false, false, nullptr))
            << c.m_szName;
        ASSERT_EQ(g_vUnwrapRenderCalls.size(), 1u) << c.m_szName;
        const SUnwrapRenderCall& r = g_vUnwrapRenderCalls[0];
        EXPECT_EQ(r.m_strPath, "/out/" + strStem + c.m_szPage + ".fbx") << c.m_szName;
        EXPECT_NEAR(r.m_vSize.x, c.m_fWidth, 0.5f) << c.m_szName;
        EXPECT_NEAR(r.m_vSize.y, c.m_fHeight, 0.5f) << c.m_szName;
        const SUnwrapGroup& g = f.context.m_mapUnwrapGroups.begin()->second;
        // The single group's cell is the whole page and is not turned, since there is nothing to
        // pack it against.
        EXPECT_EQ(g.m_vPosition.x, 0.0f);
        EXPECT_EQ(g.m_vSize.x, 1.0f);
        EXPECT_EQ(g.m_vSize.y, 1.0f);
        EXPECT_EQ(g.m_fAngle, 0.0f);
        // The stored name is the base common to all pages; the page name is added later, when a
        // file name is built for a material.
        EXPECT_EQ(f.context.m_strUnwrapName, UnwrapTempBase(f.context, strStem));
        // The material's maps are checked for mesh exports alone. The page materials of a game
        // export come from ApplyUnwrappedMaterials, which has tests of its own below.
        if (!c.m_bGame)
        {
            // The renderer's base is the export's temporary folder and the stem of the path it was given.
            const std::string strRendered =
                UnwrapImageFolder(f.context) + "/" +
                QFileInfo(QString::fromStdString(r.m_strPath)).completeBaseName().toStdString();
            EXPECT_EQ(f.context.m_mapMaterials[1].m_aMaps[2].m_strTexFilename, strRendered + "_Normal.tif")
                << c.m_szName;
            EXPECT_EQ(f.context.m_mapMaterials[1].m_aMaps[0].m_strTexFilename, strRendered + ".tif")
                << c.m_szName;
            // A page that was not written (uniform) is named by no material.
            const CAssets::SMaterialMap& rGloss = f.context.m_mapMaterials[1].m_aMaps[CAssets::eMapGloss];
            EXPECT_TRUE(rGloss.m_strTexFilename.empty()) << c.m_szName;
            EXPECT_EQ(rGloss.m_uiFlags & CAssets::c_uiTexEnabled, 0u) << c.m_szName;
            EXPECT_NE(f.context.m_mapMaterials[1].m_aMaps[2].m_uiFlags & CAssets::c_uiTexEnabled, 0u);
        }
    }
}

TEST(UnwrapLayout, GroupsKeptOrDropped)
{
    struct SCase
    {
        const char* m_szName;
        bool m_bNonWrapping;
        int m_nAtlas;
        float m_fMaxU;
        bool m_bKept;
    };
    // The limit applies to the width of the coordinate box and includes 1.001. The material's own
    // setting outranks it: 1 keeps a box of 1.5 that the limit would drop, and 2 drops a box of
    // 0.5 that would fit.
    const SCase aCases[] = {
        {"inside the limit", true, 0, 1.001f, true}, {"just beyond the limit", true, 0, 1.0011f, false},
        {"wrapping allowed", false, 0, 1.5f, true},  {"forced in", true, 1, 1.5f, true},
        {"forced out", false, 2, 0.5f, false},
    };
    for (const SCase& c : aCases)
    {
        SUnwrapHooks cHooks;
        SExportOptions o = SUnwrapFixture::MeshOptions();
        o.m_bAtlasNonWrapping = c.m_bNonWrapping;
        SUnwrapFixture f(o);
        // Material 1 always fits, so the layout succeeds with at least one group even when the
        // tested one is dropped.
        f.AddMaterial(1);
        f.AddMaterial(2, "", c.m_nAtlas);
        f.AddBatch(1, EyeVec2(0, 0), EyeVec2(1, 1));
        f.AddBatch(2, EyeVec2(0, 0), EyeVec2(c.m_fMaxU, 1));
        ASSERT_TRUE(ExportUnwrappedTextures(f.context, "/out/k.obj", nullptr, false, true, nullptr));
        // The key is worked out again after the layout, without inserting, so a dropped group is
        // seen as missing and not created by the question.
        SUnwrapGroupKey k;
        ComputeUnwrappedUVs(f.context, k, f.context.m_vBatches[1], false, false, 0);
        EXPECT_EQ(f.context.m_mapUnwrapGroups.count(k) == 1, c.m_bKept) << c.m_szName;
        EXPECT_EQ(f.context.m_mapUnwrapGroups.size(), c.m_bKept ? 2u : 1u) << c.m_szName;
    }
}

// A tiling texture (v from 0 to 8) becomes a full-height strip only when V wrapping is allowed, its
// material's atlas handling is "Default" and its group is not per node.
TEST(UnwrapLayout, VWrappingMakesFullHeightStrips)
{
    struct SCase
    {
        const char* m_szName;
        bool m_bAllow;
        int m_nAtlas;
        bool m_bPerNode;
        bool m_bStrip;
    };
    const SCase aCases[] = {
        {"allowed", true, 0, false, true},
        {"not allowed", false, 0, false, false},
        {"forced in", true, 1, false, false},
        {"per node", true, 0, true, false},
    };
    for (const SCase& c : aCases)
    {
        SUnwrapSettings s;
        // All seven rows get the same value, so the outcome does not depend on which row the batch
        // is assigned to.
        s.m_vRowUnwrapped.assign(7, c.m_bPerNode ? 1 : 0);
        SUnwrapHooks cHooks(s);
        SExportOptions o = SUnwrapFixture::MeshOptions();
        o.m_bTextureUnwrapAllowVWrapping = c.m_bAllow;
        SUnwrapFixture f(o);
        f.AddMaterial(1);
        f.AddMaterial(2, "", c.m_nAtlas);
        f.AddBatch(1, EyeVec2(0, 0), EyeVec2(1, 1));
        f.AddBatch(2, EyeVec2(0, 0), EyeVec2(1, 8));
        ASSERT_TRUE(ExportUnwrappedTextures(f.context, "/out/v.obj", nullptr, false, true, nullptr));
        // The last group in key order belongs to material 2, the tiling one.
        const SUnwrapGroup& g = f.context.m_mapUnwrapGroups.rbegin()->second;
        EXPECT_EQ(g.m_bFullHeight != 0, c.m_bStrip) << c.m_szName;
        if (c.m_bStrip)
        {
            // The strip's box is a single repeat of v, 0 to 1, although the batch runs to 8: the
            // repeats stay in the coordinates and need no room on the page.
            EXPECT_EQ(g.m_vMin.y, 0.0f);
            EXPECT_EQ(g.m_vMax.y, 1.0f);
            EXPECT_FLOAT_EQ(g.m_vSize.y, 1.0f);
            // v keeps repeating: the strip maps v unchanged.
            const EyeVec2 p = MapUnwrappedUV(g, *g.m_vBatches[0], EyeVec2(0.5f, 3.25f), 0.0f);
            EXPECT_FLOAT_EQ(p.y, 3.25f + g.m_vBatches[0]->m_vTexCoordOffset.y);
            // Only v is free to leave the page; u still has to stay inside the strip's own column.
            EXPECT_GT(p.x, g.m_vPosition.x);
            EXPECT_LT(p.x, g.m_vPosition.x + g.m_vSize.x);
        }
        else
            EXPECT_NEAR(g.m_vMax.y - g.m_vMin.y, 8.0f, 0.5f) << c.m_szName; // a box of its whole v range
    }
}

// Blend geometry becomes a batch of its own unless its group is per node; the groups' batch pointers
// stay valid while the batch list grows.
TEST(UnwrapLayout, BlendGeometrySplitsFromSharedGroups)
{
    // The first pass shares groups and must split the blend skins off; the second is per node and
    // must leave the batches as they are.
    for (bool bPerNode : {false, true})
    {
        SUnwrapSettings s;
        s.m_vRowUnwrapped.assign(7, bPerNode ? 1 : 0);
        SUnwrapHooks cHooks(s);
        SUnwrapFixture f;
        f.AddMaterial(1);
        f.AddMaterial(2);
        CSkin cBlend;
        MakeUvSquare(cBlend, EyeVec2(0, 0), EyeVec2(1, 0.2f));
        f.AddBatch(1, EyeVec2(0, 0), EyeVec2(1, 1));
        // The second batch gets another LOD so that the check further down can tell whether a
        // split-off batch inherits it from its own source.
        f.AddBatch(1, EyeVec2(0, 0), EyeVec2(1, 1)).m_nLod = 1;
        for (SExportBatch& b : f.context.m_vBatches)
            b.m_pBlendSkin = &cBlend, b.m_nBlendMaterial = 2;
        ASSERT_TRUE(ExportUnwrappedTextures(f.context, "/out/b.obj", nullptr, false, true, nullptr));
        const std::vector<SExportBatch>& v = f.context.m_vBatches;
        // Two batches, each with blend geometry, become four when split: the originals stay at 0
        // and 1 and the new ones follow at 2 and 3.
        ASSERT_EQ(v.size(), bPerNode ? 2u : 4u);
        if (!bPerNode)
        {
            for (size_t i : {0u, 1u})
            {
                // The original must give up its blend skin and material, otherwise the same
                // geometry would be exported twice.
                EXPECT_EQ(v[i].m_pBlendSkin, nullptr);
                EXPECT_EQ(v[i].m_nBlendMaterial, -1);
            }
            for (size_t i : {2u, 3u})
            {
                EXPECT_EQ(v[i].m_pSkin, &cBlend);
                EXPECT_EQ(v[i].m_nMaterial, 2);
                EXPECT_EQ(v[i].m_nPart, -1);
                EXPECT_EQ(v[i].m_pBlendSkin, nullptr);
                // Split batches keep the order of their sources: 2 comes from 0 and 3 from 1.
                EXPECT_EQ(v[i].m_nLod, v[i - 2].m_nLod);
            }
        }
        else
            EXPECT_EQ(v[0].m_pBlendSkin, &cBlend);
        size_t uiGrouped = 0;
        for (const auto& [k, g] : f.context.m_mapUnwrapGroups)
            for (const SExportBatch* p : g.m_vBatches)
            {
                // Adding batches may move the vector's storage. A group still holding an address
                // from before the move would point outside the current range from data() to data()
                // + size().
                EXPECT_GE(p, v.data());
                EXPECT_LT(p, v.data() + v.size());
                ++uiGrouped;
            }
        EXPECT_EQ(uiGrouped, v.size());
    }
}

// Without a renderer the layout must refuse before it changes anything, so the export can go on
// with its ordinary textures.
TEST(UnwrapLayout, NoRendererLeavesTheTexturesAlone)
{
    SUnwrapFixture f;
    f.AddMaterial(1);
    f.AddBatch(1, EyeVec2(0, 0), EyeVec2(1, 1));
    // A build without the renderer: the hook is empty while this runs.
    const TUnwrapRenderer pfnRenderer = g_pfnRenderUnwrappedTextures;
    // The former hook is saved and put back so that the tests that follow find it as it was.
    g_pfnRenderUnwrappedTextures = nullptr;
    EXPECT_FALSE(ExportUnwrappedTextures(f.context, "/out/n.obj", nullptr, false, false, nullptr));
    g_pfnRenderUnwrappedTextures = pfnRenderer;
    EXPECT_TRUE(f.context.m_mapUnwrapGroups.empty());
    EXPECT_TRUE(f.context.m_strUnwrapName.empty());
    EXPECT_TRUE(f.context.m_mapMaterials[1].m_aMaps[0].m_strTexFilename.empty());
}

TEST(UnwrapLayout, AdjustmentsApplyByKeyText)
{
    TUnwrapGroups mapGroups;
    SUnwrapGroupKey a, b;
    a.m_nMaterial = 7, a.m_nAtlas = 1;
    b.m_nMaterial = 8;
    // Indexing creates both groups with default values. The second key's text is "8_0_0_0_0",
    // which has no adjustment, so it shows that unmatched groups stay neutral.
    mapGroups[a];
    mapGroups[b];
    TAtlasAdjustments mapAdjustments;
    SAtlasAdjustment& r = mapAdjustments["7_0_0_0_1"];
    r.m_fX = 0.1f, r.m_fY = 0.2f, r.m_fScaleX = 2.0f, r.m_fScaleY = 0.5f, r.m_fRotation = 0.3f;
    ApplyUnwrapAdjustments(mapGroups, mapAdjustments);
    EXPECT_EQ(mapGroups[a].m_vAdjustOffset.y, 0.2f);
    EXPECT_EQ(mapGroups[a].m_vAdjustScale.x, 2.0f);
    EXPECT_EQ(mapGroups[a].m_fAdjustAngle, 0.3f);
    EXPECT_EQ(mapGroups[b].m_vAdjustScale.x, 1.0f);
    EXPECT_EQ(mapGroups[b].m_vAdjustOffset.x, 0.0f);

    // The adjustment scales and turns about the cell's centre, then moves.
    SUnwrapGroup& g = mapGroups[a];
    g.m_vMin = EyeVec2(0, 0), g.m_vMax = EyeVec2(1, 1);
    g.m_vPosition = EyeVec2(0.5f, 0.5f), g.m_vSize = EyeVec2(0.25f, 0.25f);
    // The scale returns to 1 to leave the turn and the move to be checked; the offset of (0.1,
    // 0.2) is still the one applied above.
    g.m_vAdjustScale = EyeVec2(1, 1);
    g.m_fAdjustAngle = 1.5707964f;
    // The point maps to (0.75, 0.625), which is 0.125 right of the cell's centre at (0.625,
    // 0.625). A quarter turn puts it 0.125 above the centre, and the offset then gives (0.725,
    // 0.95).
    const EyeVec2 p = PlaceUnwrappedUV(g, 1.0f, 0.5f); // right middle of the cell
    EXPECT_NEAR(p.x, 0.625f + 0.1f, 1e-5f);
    EXPECT_NEAR(p.y, 0.625f + 0.125f + 0.2f, 1e-5f); // turned to the top middle
}

TEST(UnwrapLayout, GameAtlasMaterialsReplaceTheUnwrappedOnes)
{
    struct SCase
    {
        const char* m_szName;
        bool m_bSplit;
        std::map<int32_t, int32_t> m_mapRemap;
        std::map<int32_t, std::string> m_mapNew; // id -> name
    };
    // Merged materials get 23456 + 10 x page index, whether or not their source is two-sided.
    // Split ones use 12345 + 10 x page for opaque sources and the 23456 series for two-sided ones.
    // Splitting creates both kinds for each page, used or not, so two sources lead to four new
    // materials.
    const SCase aCases[] = {
        {"merged", false, {{1, 23456}, {2, 23466}}, {{23456, "Atlas_Mat"}, {23466, "AtlasLeaf_Mat"}}},
        {"split",
         true,
         {{1, 23456}, {2, 12355}},
         {{12345, "Atlas_Opaque_Mat"},
          {12355, "AtlasLeaf_Opaque_Mat"},
          {23456, "Atlas_TwoSided_Mat"},
          {23466, "AtlasLeaf_TwoSided_Mat"}}},
    };
    for (const SCase& c : aCases)
    {
        SExportOptions o = SUnwrapFixture::MeshOptions();
        o.m_bGame = true;
        o.m_bAtlas = true;
        o.m_bTextureUnwrapSplitMergedMaterials = c.m_bSplit;
        SUnwrapFixture f(o);
        f.AddMaterial(1).m_bTwoSided = true;
        f.AddMaterial(2, "Leaf");
        f.AddMaterial(3);
        f.context.m_mapAtlasIndexByName = {{"", 0}, {"Leaf", 1}};
        // Lists the materials drawn into the pages, here with 1 for the two-sided one and 0 for
        // the other. Material 3 is missing, so it must survive and stay out of the remap.
        f.context.m_mapUnwrapMaterials = {{1, 1}, {2, 0}};
        // The file's stem, "Atlas", becomes the start of each new material's name, followed by the
        // page name.
        ApplyUnwrappedMaterials(f.context, "/games/Atlas.tga", {&f.context});
        EXPECT_EQ(f.context.m_mapMaterialRemap, c.m_mapRemap) << c.m_szName;
        std::map<int32_t, std::string> mapNew;
        for (const auto& [nId, m] : f.context.m_mapMaterials)
            if (nId != 3)
            {
                mapNew[nId] = m.m_strName;
                EXPECT_EQ(m.m_nID, nId);
                // The ids of the opaque series lie below 23456, so the id alone tells which side
                // setting to expect.
                EXPECT_EQ(m.m_bTwoSided, nId >= 23456) << nId;
            }
        EXPECT_EQ(mapNew, c.m_mapNew) << c.m_szName;
        EXPECT_EQ(f.context.m_mapMaterials.count(3), 1u);
        EXPECT_EQ(f.context.m_mapMaterialsByName.count("M1"), 0u) << c.m_szName;
        for (const auto& [nId, strName] : c.m_mapNew)
        {
            ASSERT_EQ(f.context.m_mapMaterialsByName.count(strName), 1u) << strName;
            // The lookup by name has to lead to the same material as the lookup by id; a stale
            // entry would hand a writer one of the replaced materials.
            EXPECT_EQ(f.context.m_mapMaterialsByName[strName]->m_nID, nId);
        }
    }
}

// A page material takes the page's textures that were written, and only those.
TEST(UnwrapLayout, GameAtlasMaterialTakesTheWrittenPages)
{
    const std::string strStem = "unwrap_page_" + std::to_string(QCoreApplication::applicationPid());
    SExportOptions o = SUnwrapFixture::MeshOptions();
    o.m_bGame = true;
    o.m_bAtlas = true;
    SUnwrapFixture f(o);
    const std::string strBase = UnwrapTempBase(f.context, strStem);
    // Real image files stand in for rendered pages, since ApplyUnwrappedMaterials is called
    // without a layout or a render before it.
    ASSERT_TRUE(WriteTestImage(strBase + ".tif", 4, 4, false));
    ASSERT_TRUE(WriteTestImage(strBase + "_Normal.tif", 4, 4, false));
    f.AddMaterial(1);
    f.context.m_mapAtlasIndexByName = {{"", 0}};
    f.context.m_mapUnwrapMaterials = {{1, 0}};
    ApplyUnwrappedMaterials(f.context, "/games/" + strStem + ".tga", {&f.context});
    // Page index 0 in a merged export gives the id 23456 + 10 x 0.
    const SExportMaterial& m = f.context.m_mapMaterials.at(23456);
    EXPECT_EQ(m.m_aMaps[0].m_strTexFilename, strBase + ".tif");
    EXPECT_EQ(m.m_aMaps[2].m_strTexFilename, strBase + "_Normal.tif");
    EXPECT_TRUE(m.m_aMaps[3].m_strTexFilename.empty());
    // Every map of a page material stays enabled even where its texture name is empty, unlike the
    // maps of a mesh export, which are switched off when their page was not written.
    for (const CAssets::SMaterialMap& rMap : m.m_aMaps)
        EXPECT_NE(rMap.m_uiFlags & CAssets::c_uiTexEnabled, 0u);
    QFile::remove(QString::fromStdString(strBase + ".tif"));
    QFile::remove(QString::fromStdString(strBase + "_Normal.tif"));
}

// The object writer places the coordinates of grouped batches and turns their frames against the
// texture's turn; batches without a group keep their coordinates.
TEST(UnwrapLayout, ObjectVerticesTakeTheirGroupsPlacement)
{
    CSkin cSkin;
    // The three corners have different positions, so an exported vertex can be traced back to its
    // source even if the writer reorders them.
    MakeTriangleSkin(cSkin, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2});
    const EyeVec2 avUvs[3] = {EyeVec2(0.1f, 0.2f), EyeVec2(0.9f, 0.3f), EyeVec2(0.5f, 0.8f)};
    for (uint32_t i = 0; i < 3; ++i)
    {
        cSkin.m_pVertices[i].m_vTexCoords = avUvs[i];
        // A frame along the x and y axes makes the expected result a plain rotation in the plane,
        // with the normal along z.
        cSkin.m_pVertices[i].m_vBinormal = EyeVec3(1, 0, 0);
        cSkin.m_pVertices[i].m_vTangent = EyeVec3(0, 1, 0);
    }
    SExportOptions o = SUnwrapFixture::MeshOptions();
    o.m_nGroupHierarchyLevel = 0;
    o.m_eGrouping = 1;
    CExportContext cContext(nullptr, o);
    cContext.AddBatch(MakeBatch(&cSkin, 1));
    // Shares the skin with the first batch but has no group, so any difference between the two
    // objects comes from the group's placement.
    cContext.AddBatch(MakeBatch(&cSkin, 2));
    cContext.m_mapMaterials[1].m_strName = "Grouped";
    cContext.m_mapMaterials[2].m_strName = "Alone";
    SUnwrapGroupKey sKey;
    // The key must equal the one computed for the first batch; with default settings that is the
    // material id and zeros elsewhere.
    sKey.m_nMaterial = 1;
    SUnwrapGroup& g = cContext.m_mapUnwrapGroups[sKey];
    g.m_fAngle = 0.5f;
    g.m_fAdjustAngle = 0.25f;
    g.m_vMin = EyeVec2(-1, -1);
    g.m_vMax = EyeVec2(1, 2);
    g.m_vPosition = EyeVec2(0.5f, 0.25f);
    g.m_vSize = EyeVec2(0.25f, 0.5f);
    cContext.BuildObjectHierarchy();
    ASSERT_EQ(cContext.m_sRoot.m_vChildren.size(), 2u);
    for (const SExportHierarchy* pObject : cContext.m_sRoot.m_vChildren)
    {
        // The polygons' material tells the objects apart, so the test does not depend on the order
        // in which the hierarchy lists them.
        const bool bGrouped = pObject->m_mapPolygons.count(1) == 1;
        ASSERT_EQ(pObject->m_vVertices.size(), 3u) << pObject->m_strName;
        for (const SExportVertex& v : pObject->m_vVertices)
        {
            // Recovers the source corner from the position: x = 0 is corner 0, otherwise y = 0 is
            // corner 1, and what remains is corner 2.
            const int i = v.m_vPosition.x == 0.0f ? 0 : v.m_vPosition.y == 0.0f ? 1 : 2;
            const EyeVec2 vExpected =
                bGrouped ? MapUnwrappedUV(g, cContext.m_vBatches[0], avUvs[i], 0.0f) : avUvs[i];
            EXPECT_FLOAT_EQ(v.m_vTexCoord.x, vExpected.x) << pObject->m_strName;
            EXPECT_FLOAT_EQ(v.m_vTexCoord.y, vExpected.y) << pObject->m_strName;
            // The texture turns by 0.5 + 0.25, the group's angle plus the user's, so the frame
            // turns back by 0.75. Leaving either part out would tilt normal mapping on the
            // exported mesh.
            const float a = bGrouped ? -0.75f : 0.0f;
            // Turning (1, 0) by a gives (cos a, sin a), and turning (0, 1) gives (-sin a, cos a);
            // the normal is the axis of the turn and does not change.
            EXPECT_NEAR(v.m_vBinormal.x, std::cos(a), 1e-5f) << pObject->m_strName;
            EXPECT_NEAR(v.m_vBinormal.y, std::sin(a), 1e-5f) << pObject->m_strName;
            EXPECT_NEAR(v.m_vTangent.x, -std::sin(a), 1e-5f) << pObject->m_strName;
            EXPECT_NEAR(v.m_vTangent.y, std::cos(a), 1e-5f) << pObject->m_strName;
            EXPECT_NEAR(v.m_vNormal.z, 1.0f, 1e-6f);
        }
    }
}

// Leaf-mesh prototypes take the group's placement without the user's adjustments; with no
// adjustment it is the full placement.
TEST(UnwrapLayout, LeafMeshPlacementLeavesTheAdjustmentsOut)
{
    SUnwrapGroup g;
    g.m_fAngle = 0.3f;
    g.m_vMin = EyeVec2(-0.5f, 0.1f);
    g.m_vMax = EyeVec2(1.5f, 1.1f);
    g.m_vPosition = EyeVec2(0.25f, 0.5f);
    g.m_vSize = EyeVec2(0.5f, 0.25f);
    SExportBatch b;
    b.m_vTexCoordOffset = EyeVec2(1.0f, -2.0f);
    struct SCase
    {
        const char* m_szName;
        uint8_t m_bFullHeight;
        int32_t m_nTile;
    };
    // The three placements a group can have: its own cell, a strip where v repeats, and a tile.
    // For 1013 the remainder 12 means column 2 in row 1.
    const SCase aCases[] = {{"atlas cell", 0, 0}, {"strip", 1, 0}, {"tile 1013", 0, 1013}};
    for (const SCase& c : aCases)
    {
        g.m_bFullHeight = c.m_bFullHeight;
        g.m_nUdimTile = c.m_nTile;
        // Neutral adjustments first, because in this state the leaf-mesh mapping must agree with
        // the full one.
        g.m_vAdjustOffset = EyeVec2(0, 0), g.m_vAdjustScale = EyeVec2(1, 1), g.m_fAdjustAngle = 0.0f;
        for (const EyeVec2& uv : {EyeVec2(0.2f, 2.7f), EyeVec2(-0.4f, 3.0f)})
        {
            const EyeVec2 vFull = MapUnwrappedUV(g, b, uv, 0.0f);
            const EyeVec2 vLeaf = MapLeafMeshUnwrappedUV(g, b, uv);
            EXPECT_NEAR(vLeaf.x, vFull.x, 1e-5f) << c.m_szName;
            EXPECT_NEAR(vLeaf.y, vFull.y, 1e-5f) << c.m_szName;
            g.m_vAdjustOffset = EyeVec2(0.1f, 0.1f), g.m_vAdjustScale = EyeVec2(2, 2),
            g.m_fAdjustAngle = 0.5f;
            const EyeVec2 vAdjusted = MapLeafMeshUnwrappedUV(g, b, uv);
            // Exact equality is intended: the adjustments must not enter the calculation at all,
            // so the same input has to give the very same floats.
            EXPECT_EQ(vAdjusted.x, vLeaf.x) << c.m_szName;
            EXPECT_EQ(vAdjusted.y, vLeaf.y) << c.m_szName;
            // Confirms for cells and strips that the adjustments would have moved the point, so
            // the equality above is not met by accident.
            if (c.m_nTile == 0)
            {
                EXPECT_NE(MapUnwrappedUV(g, b, uv, 0.0f).x, vFull.x) << c.m_szName;
            }
            g.m_vAdjustOffset = EyeVec2(0, 0), g.m_vAdjustScale = EyeVec2(1, 1), g.m_fAdjustAngle = 0.0f;
        }
    }
    // A batch finds its group only while the export unwraps.
    for (bool bUnwrap : {true, false})
    {
        SExportOptions o;
        o.m_bTextureUnwrapUVs = bUnwrap;
        CExportContext cContext(nullptr, o);
        SExportBatch sLeaf;
        sLeaf.m_nMaterial = 4;
        sLeaf.m_eGeometryType = eExportLeaves;
        SUnwrapGroupKey k;
        // The group is inserted even when unwrapping is off, so the null result expected there
        // comes from the option and not from an empty map.
        ComputeUnwrappedUVs(cContext, k, sLeaf, true, false, 0);
        EXPECT_EQ(FindUnwrapGroup(cContext, sLeaf) != nullptr, bUnwrap);
        // No group was made for material 5, so the search must return null with unwrapping on as
        // well, and it must not add one.
        sLeaf.m_nMaterial = 5;
        EXPECT_EQ(FindUnwrapGroup(cContext, sLeaf), nullptr);
    }
}
