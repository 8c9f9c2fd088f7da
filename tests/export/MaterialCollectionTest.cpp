// The export's material copies: export names, colour variants chosen per batch, and the material
// numbering shared by trees exported together.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "export/materials/MaterialFile.h"
#include "export/materials/MaterialVariants.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QTemporaryDir>

namespace
{
// Each test fills a tree's material library or a bare material map, runs one step of the material
// export and checks what it left. Mostly, batches carrying library ids go into a context, and
// CollectMaterials or MergeTreeMaterials then copies the used materials and rewrites the batches'
// ids where a variant or a merged number applies. The results are read from the batches, from the
// copies by id and by export name, or from the written XML. This helper returns a reference into
// the library, and adding another material moves the records, so a reference must be used up
// before the next add or fetched again afterwards.
CAssets::SMaterial& AddLibraryMaterial(CTreeModel& rModel, const std::string& strName, int32_t nId)
{
    rModel.GetAssets()->AddMaterial(strName, nId);
    return *rModel.GetAssets()->GetMaterial(nId);
}
} // namespace

TEST(MaterialCollection, VariantsNeverTakeTheIdOfALibraryMaterial)
{
    // Library materials with ids above 1000 beside a material with colour variants: each batch keeps
    // its own material, whichever of the two is collected first.
    for (bool bLibraryFirst : {false, true})
    {
        STestTree tree;
        CAssets::SMaterial& rBark = AddLibraryMaterial(tree.model, "Bark", 5);
        // Set before Moss and Lichen are added, because those calls may move the record that rBark
        // refers to.
        rBark.m_fVariationAmount = 0.5f;
        // 1005 and 2005 are 5 plus one and two thousand. A numbering that made variant ids by
        // adding a thousand per variant would land on them.
        AddLibraryMaterial(tree.model, "Moss", 1005);
        AddLibraryMaterial(tree.model, "Lichen", 2005);
        CSkin aSkins[2];
        MakeBoxSkin(aSkins[0], EyeVec3(), 1.0f);
        MakeBoxSkin(aSkins[1], EyeVec3(), 1.0f);
        // 0.3 puts Bark's batch on variant 1, which is named "_v2" because the name counts from
        // one. The other skin serves both library materials with its own values untouched.
        for (uint32_t v = 0; v < aSkins[0].m_uiNumVertices; ++v)
            aSkins[0].m_pVertices[v].m_fBinormalW = 0.3f;
        CExportContext cContext(&tree.model, SExportOptions());
        if (bLibraryFirst)
            cContext.AddBatch(MakeBatch(&aSkins[1], 1005));
        cContext.AddBatch(MakeBatch(&aSkins[0], 5));
        if (!bLibraryFirst)
            cContext.AddBatch(MakeBatch(&aSkins[1], 1005));
        cContext.AddBatch(MakeBatch(&aSkins[1], 2005));
        cContext.CollectMaterials(nullptr);
        // Collecting has rewritten Bark's batch to its variant id, so the names are looked up by
        // the ids the batches hold now. The at() calls here and below throw on a missing id, where
        // operator[] would quietly insert an empty entry.
        std::map<int32_t, std::string> mapNames;
        for (const SExportBatch& b : cContext.m_vBatches)
            mapNames[b.m_nMaterial] = cContext.m_mapMaterials.at(b.m_nMaterial).m_strName;
        EXPECT_EQ(mapNames.at(1005), "Moss_Mat") << bLibraryFirst;
        EXPECT_EQ(mapNames.at(2005), "Lichen_Mat") << bLibraryFirst;
        EXPECT_EQ(mapNames.at(MaterialVariantId(5, 1)), "Bark_v2_Mat") << bLibraryFirst;
    }
}

TEST(MaterialCollection, ExportNamesKeepLettersAndDigits)
{
    // A run of other characters becomes one underscore, so the four characters between "Leaf" and
    // "big" give a single "_". A leading space is replaced too, not trimmed, and the bytes of a
    // UTF-8 letter such as "ä" stay as they are. "_Mat" follows at the end.
    const std::pair<const char*, const char*> aCases[] = {
        {"Bark 01", "Bark_01_Mat"}, {"Leaf -- big", "Leaf_big_Mat"},
        {" Bark", "_Bark_Mat"},     {"Blätter", "Blätter_Mat"},
        {"a.b", "a_b_Mat"},
    };
    for (const auto& [szName, szExpected] : aCases)
    {
        // Indexing works on the context's own copies, so a context without a tree is enough when
        // CollectMaterials is not called.
        CExportContext cContext(nullptr, SExportOptions());
        cContext.m_mapMaterials[1].m_strName = szName;
        cContext.IndexMaterialsByName();
        // Indexing again does not rename again.
        cContext.IndexMaterialsByName();
        EXPECT_EQ(cContext.m_mapMaterials[1].m_strName, szExpected) << szName;
        // The index is keyed by the finished export name, not by the name the material started
        // with.
        ASSERT_EQ(cContext.m_mapMaterialsByName.count(szExpected), 1u);
    }
}

TEST(MaterialCollection, VariantsFollowTheFirstVertexOfEachBatch)
{
    STestTree tree;
    ASSERT_NE(tree.model.GetAssets(), nullptr);
    CAssets::SMaterial& rBark = AddLibraryMaterial(tree.model, "Bark", 5);
    rBark.m_fVariationAmount = 0.5f;
    // The three colours get x values of 0.1, 0.2 and 0.3, so the checks below can tell which of
    // them a copy kept.
    for (int c = 0; c < 3; ++c)
        rBark.m_avVariationColors[c] = EyeVec3(0.1f * static_cast<float>(c + 1), 0.2f, 0.3f);
    AddLibraryMaterial(tree.model, "Leaf", 6);

    CSkin aSkins[4];
    // The expected variants fit quarters of the range 0 to 1: 0.3 * 4 = 1.2 gives variant 1, 0.74
    // * 4 = 2.96 gives 2 and 0.99 * 4 = 3.96 gives 3. The values 0.74 and 0.99 sit just below a
    // boundary, so rounding instead of cutting off would fail here.
    const float afW[4] = {0.0f, 0.3f, 0.74f, 0.99f};
    CExportContext cContext(&tree.model, SExportOptions());
    for (int i = 0; i < 4; ++i)
    {
        MakeBoxSkin(aSkins[i], EyeVec3(), 1.0f);
        for (uint32_t v = 0; v < aSkins[i].m_uiNumVertices; ++v)
            aSkins[i].m_pVertices[v].m_fBinormalW = afW[i];
        cContext.AddBatch(MakeBatch(&aSkins[i], 5));
    }
    cContext.AddBatch(MakeBatch(&aSkins[0], 6));
    // An id no material has takes the library's default material under that id.
    cContext.AddBatch(MakeBatch(&aSkins[0], 42));
    cContext.CollectMaterials(nullptr);

    // The batches keep the order in which they were added, so index i is the skin with afW[i].
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cContext.m_vBatches[static_cast<size_t>(i)].m_nMaterial, MaterialVariantId(5, i)) << afW[i];
    std::vector<std::string> vNames;
    for (const auto& [strName, pMaterial] : cContext.m_mapMaterialsByName)
        vNames.push_back(strName);
    // Nothing is sorted here: the order is that of the name index itself, by bytes, which puts the
    // capital M of "Bark_Mat" before the small v of "Bark_v2_Mat".
    EXPECT_EQ(vNames, std::vector<std::string>({"Bark_Mat", "Bark_v2_Mat", "Bark_v3_Mat", "Bark_v4_Mat",
                                                "Default_Mat", "Leaf_Mat"}));
    // An x of -1 marks a variation colour as not in use. The base copy gives up its first colour,
    // although the library material has one.
    EXPECT_FLOAT_EQ(cContext.m_mapMaterials[5].m_avVariationColors[0].x, -1.0f);
    // Variant k keeps colour k - 1 alone: variant 2 holds the colour at index 1 with its x of 0.2,
    // and the colours on either side are switched off.
    const SExportMaterial& rVariant2 = cContext.m_mapMaterials[MaterialVariantId(5, 2)];
    EXPECT_FLOAT_EQ(rVariant2.m_avVariationColors[0].x, -1.0f);
    EXPECT_FLOAT_EQ(rVariant2.m_avVariationColors[1].x, 0.2f);
    EXPECT_FLOAT_EQ(rVariant2.m_avVariationColors[2].x, -1.0f);
    EXPECT_EQ(cContext.m_mapMaterials[42].m_strName, "Default_Mat");
    // The library keeps its own names.
    EXPECT_EQ(tree.model.GetAssets()->GetMaterial(5)->m_strName, "Bark");

    // Without variations: one entry, no amount, batch ids unchanged.
    SExportOptions sPlain;
    sPlain.m_bTextureVariations = false;
    CExportContext cPlain(&tree.model, sPlain);
    // This skin carries 0.99 and took variant 3 above, so an unchanged id of 5 shows that the
    // option, not the vertex value, decides.
    cPlain.AddBatch(MakeBatch(&aSkins[3], 5));
    cPlain.CollectMaterials(nullptr);
    EXPECT_EQ(cPlain.m_vBatches[0].m_nMaterial, 5);
    EXPECT_EQ(cPlain.m_mapMaterials.size(), 1u);
    EXPECT_FLOAT_EQ(cPlain.m_mapMaterials[5].m_fVariationAmount, 0.0f);
}

TEST(MaterialCollection, MergedNamesAndTextureRectangles)
{
    std::map<int32_t, CAssets::SMaterial> mapMerged;
    mapMerged[1].m_strName = "Bark";
    mapMerged[2].m_strName = "Bark 2";
    mapMerged[3].m_strName = "Leaf 7";
    mapMerged[4].m_strName = "Moss 2";
    // A taken name counts on from its own trailing number until one is free: "Bark" passes the
    // taken "Bark 2" and becomes "Bark 3", and "Leaf 7" becomes "Leaf 8", not "Leaf 7 2". "Moss"
    // is free and stays, even though "Moss 2" exists.
    const std::pair<const char*, const char*> aCases[] = {
        {"Bark", "Bark 3"}, {"Leaf 7", "Leaf 8"}, {"Moss", "Moss"}, {"Twig", "Twig"}, {"Moss 2", "Moss 3"},
    };
    for (const auto& [szName, szExpected] : aCases)
    {
        std::string strName = szName;
        // The name is changed in place and the map is not added to, so the cases do not influence
        // one another.
        MakeUniqueMaterialName(strName, mapMerged);
        EXPECT_EQ(strName, szExpected) << szName;
    }
    // Rectangles are compared with a tolerance. Differences of 0.000005 count as equal, so neither
    // is less than the other, while 0.5 against 0.5001 does decide. The comparison must pass over
    // the first two nearly equal entries to reach that third one.
    const std::array<float, 4> a = {0.0f, 0.0f, 0.5f, 0.5f};
    std::array<float, 4> b = {0.000005f, 0.000005f, 0.500005f, 0.500005f};
    EXPECT_FALSE(UvBoundsLess(a, b));
    EXPECT_FALSE(UvBoundsLess(b, a));
    b[2] = 0.5001f;
    EXPECT_TRUE(UvBoundsLess(a, b));
    EXPECT_FALSE(UvBoundsLess(b, a));
}

TEST(MaterialCollection, TreesExportedTogetherShareEqualMaterials)
{
    STestTree first;
    STestTree second;
    AddLibraryMaterial(first.model, "Bark", 1);
    AddLibraryMaterial(second.model, "Bark", 3);
    // Same name, different settings: kept apart under a unique name.
    CAssets::SMaterial& rSecondLeaf = AddLibraryMaterial(second.model, "Leaf", 4);
    rSecondLeaf.m_bTwoSided = true;
    rSecondLeaf.m_aMaps[0].m_strTexFilename = "leaf.png";
    // Both leaves name the same texture, which leaves the two-sided setting as the difference that
    // keeps them apart.
    AddLibraryMaterial(first.model, "Leaf", 2).m_aMaps[0].m_strTexFilename = "leaf.png";
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    CExportContext cFirst(&first.model, SExportOptions());
    cFirst.AddBatch(MakeBatch(&cSkin, 1));
    cFirst.AddBatch(MakeBatch(&cSkin, 2));
    CExportContext cSecond(&second.model, SExportOptions());
    cSecond.AddBatch(MakeBatch(&cSkin, 3));
    cSecond.AddBatch(MakeBatch(&cSkin, 4));
    CExportContext cTarget(&first.model, SExportOptions());
    // The trees' contexts go in uncollected, their batches still holding library ids. The merge
    // fills the target's materials and renumbers the batches of both trees in place.
    CExportManager::Instance()->MergeTreeMaterials(cTarget, {&cFirst, &cSecond}, SExportOptions());
    EXPECT_EQ(cFirst.m_vBatches[0].m_nMaterial, 1);
    EXPECT_EQ(cFirst.m_vBatches[1].m_nMaterial, 2);
    // The second tree's Bark had id 3 in its own library and now shares number 1 with the first
    // tree's. Its Leaf finds no equal and takes the next number, 3, after the first tree's 1 and
    // 2.
    EXPECT_EQ(cSecond.m_vBatches[0].m_nMaterial, 1);
    EXPECT_EQ(cSecond.m_vBatches[1].m_nMaterial, 3);
    std::vector<std::string> vNames;
    for (const auto& [strName, pMaterial] : cTarget.m_mapMaterialsByName)
        vNames.push_back(strName);
    EXPECT_EQ(vNames, std::vector<std::string>({"Bark_Mat", "Leaf_2_Mat", "Leaf_Mat"}));
}

// Materials of one export name are counted on before their ending; a billboard material keeps its
// whole "_Billboard_Mat" ending, by which the game material file counts billboards.
TEST(MaterialCollection, UniqueNamesKeepTheBillboardEnding)
{
    STestTree tree;
    // Three of these become "Tree_Billboard" once cleaned. The first keeps the name and the others
    // get 2 and 3 in id order; Bark in between uses up no number.
    const char* aszNames[] = {"Tree Billboard", "Tree_Billboard", "Bark", "Tree-Billboard"};
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    CExportContext cContext(&tree.model, SExportOptions());
    for (int k = 0; k < 4; ++k)
    {
        // The context already exists at this point: it reads the library when collecting, so
        // materials added until then are found.
        AddLibraryMaterial(tree.model, aszNames[k], k + 1);
        cContext.AddBatch(MakeBatch(&cSkin, k + 1));
    }
    cContext.CollectMaterials(nullptr);
    std::vector<std::string> vNames;
    for (const auto& [strName, pMaterial] : cContext.m_mapMaterialsByName)
        vNames.push_back(strName);
    EXPECT_EQ(vNames, std::vector<std::string>({"Bark_Mat", "Tree_2_Billboard_Mat", "Tree_3_Billboard_Mat",
                                                "Tree_Billboard_Mat"}));
}

TEST(MaterialCollection, MaterialFileListsTheMapsThatCarrySomething)
{
    QTemporaryDir cFolder;
    const std::string strAlpha = cFolder.filePath("alpha.tga").toStdString();
    ASSERT_TRUE(WriteTestImage(strAlpha, 4, 4, true));
    STestTree tree;
    CAssets* pAssets = tree.model.GetAssets();
    pAssets->AddMaterial("Plain", 1);
    pAssets->AddMaterial("Rich", 2);
    CAssets::SMaterial& rRich = *pAssets->GetMaterial(2);
    rRich.m_aMaps[1].m_strTexFilename = strAlpha;           // Opacity, textured
    rRich.m_aMaps[5].m_vColor = EyeVec3(0.5f, 0.5f, 0.5f);  // Metallic worth writing
    rRich.m_aMaps[7].m_vColor = EyeVec3(0.25f, 0.0f, 0.0f); // subsurface amount: both subsurface maps
    rRich.m_aMaps[8].m_vColor = EyeVec3(0.5f, 0.5f, 0.5f);  // AO below 0.999
    CAssets::SMaterial& rPlain = *pAssets->GetMaterial(1);
    // These values are set outright so that maps 5, 7 and 8 have nothing to write: black for the
    // first two, and full white for AO, which is written when below 0.999.
    rPlain.m_aMaps[5].m_vColor = EyeVec3();
    rPlain.m_aMaps[7].m_vColor = EyeVec3();
    rPlain.m_aMaps[8].m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    SExportOptions o;
    o.m_strTextureSaveFormat = "TGA";
    CExportContext cContext(&tree.model, o);
    cContext.AddBatch(MakeBatch(&cSkin, 1));
    cContext.AddBatch(MakeBatch(&cSkin, 2));
    cContext.CollectMaterials(nullptr);
    const std::string strPath = cFolder.filePath("m.gxmat").toStdString();
    ASSERT_TRUE(
        WriteMaterialFile(cContext, strPath, cFolder.filePath("m.obj").toStdString(), true, nullptr, false));

    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(strPath.c_str()));
    const pugi::xml_node cMaterials = cDocument.child("Materials");
    EXPECT_EQ(cMaterials.attribute("Count").as_int(), 2);
    EXPECT_STREQ(cMaterials.attribute("Mesh").value(), "m.obj");
    // Gives the map names in file order. An unknown material name yields an empty node and so an
    // empty list, which fails the comparison without a crash.
    auto MapNames = [&](const char* szMaterial)
    {
        std::vector<std::string> vNames;
        for (const pugi::xml_node& c :
             cMaterials.find_child_by_attribute("Material", "Name", szMaterial).children("Map"))
            vNames.push_back(c.attribute("Name").value());
        return vNames;
    };
    EXPECT_EQ(MapNames("Plain_Mat"),
              std::vector<std::string>({"Color", "Gloss", "Specular", "Height", "Custom", "Custom2"}));
    // Five maps more than Plain: the textured Opacity, Metallic, AO, and the two subsurface maps
    // that the one colour on map 7 brings. Normal has no texture and stays out of both.
    EXPECT_EQ(
        MapNames("Rich_Mat"),
        std::vector<std::string>({"Color", "Opacity", "Gloss", "Specular", "Metallic", "SubsurfaceColor",
                                  "SubsurfaceAmount", "AO", "Height", "Custom", "Custom2"}));
    // A textured map names the file written beside the mesh (material name, map name, the export's
    // texture format) and its library source.
    const pugi::xml_node cOpacity = cMaterials.find_child_by_attribute("Material", "Name", "Rich_Mat")
                                        .find_child_by_attribute("Map", "Name", "Opacity");
    EXPECT_STREQ(cOpacity.attribute("File").value(), "Rich_Opacity.tga");
    EXPECT_STREQ(cOpacity.attribute("Source").value(), strAlpha.c_str());
    EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("Rich_Opacity.tga")));
    // The export copies now carry the exported file names; the library keeps its own.
    EXPECT_EQ(cContext.m_mapMaterials[2].m_aMaps[1].m_strTexFilename, "Rich_Opacity.tga");
    EXPECT_EQ(rRich.m_aMaps[1].m_strTexFilename, strAlpha);
}

// The engine file's material file lists the whole library: material sets are not materials and are
// neither written nor counted (their members are, once each).
TEST(MaterialCollection, LibraryMaterialFileLeavesOutMaterialSets)
{
    QTemporaryDir cFolder;
    STestTree tree;
    AddLibraryMaterial(tree.model, "Bark", 1);
    AddLibraryMaterial(tree.model, "Leaf", 2);
    CAssets::SMaterial& rSet = AddLibraryMaterial(tree.model, "LeafSet", 3);
    rSet.m_bIsGroup = true;
    rSet.m_vMembers.resize(1);
    rSet.m_vMembers[0].m_nID = 2;
    CExportContext cContext(&tree.model, SExportOptions());
    const std::string strPath = cFolder.filePath("e.gxmat").toStdString();
    // No batch was added and nothing collected: the last argument, true here, makes the writer
    // take the materials from the library itself.
    ASSERT_TRUE(
        WriteMaterialFile(cContext, strPath, cFolder.filePath("e.gxe").toStdString(), true, nullptr, true));
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(strPath.c_str()));
    const pugi::xml_node cMaterials = cDocument.child("Materials");
    std::vector<std::string> vNames;
    for (const pugi::xml_node& c : cMaterials.children("Material"))
        vNames.push_back(c.attribute("Name").value());
    // The library's default material is listed too.
    EXPECT_EQ(cMaterials.attribute("Count").as_int(), static_cast<int>(vNames.size()));
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "Bark_Mat"), 1);
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "Leaf_Mat"), 1);
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "LeafSet_Mat"), 0);
    EXPECT_EQ(cContext.m_mapMaterials.count(3), 0u);
}

// Every source a collection takes is brought up to date first (its pending texture rebuilds are done),
// from the tree's own library or, in a combined export, on the library record the merged copy comes
// from; materials no batch uses are left alone.
TEST(MaterialCollection, CollectedSourcesHaveTheirTexturesRebuilt)
{
    // Counts the maps still waiting for a rebuild, so an untouched material gives eMapCount.
    auto Pending = [](const CAssets::SMaterial& rMaterial)
    {
        int n = 0;
        for (const CAssets::SMaterialMap& rMap : rMaterial.m_aMaps)
            n += (rMap.m_uiFlags & CAssets::c_uiRebuild) != 0 ? 1 : 0;
        return n;
    };
    for (const bool bMerged : {false, true})
    {
        STestTree tree;
        AddLibraryMaterial(tree.model, "Bark", 1);
        AddLibraryMaterial(tree.model, "Leaf", 2);
        // What a rebuild of the combined textures leaves pending (the maps no combined texture reads).
        AddLibraryMaterial(tree.model, "Reference", 3);
        // Taken once the library holds all three (adding moves the records).
        CAssets::SMaterial& rUsed = *tree.model.GetAssets()->GetMaterial(1);
        CAssets::SMaterial& rUnused = *tree.model.GetAssets()->GetMaterial(2);
        CAssets::SMaterial& rReference = *tree.model.GetAssets()->GetMaterial(3);
        for (CAssets::SMaterial* pMaterial : {&rUsed, &rUnused, &rReference})
            for (CAssets::SMaterialMap& rMap : pMaterial->m_aMaps)
                rMap.m_uiFlags |= CAssets::c_uiRebuild;
        // The library hands out its default material as const, and the test has to flag one of its
        // maps. Only map 0 is flagged, which is why nothing may be left pending on it at the end.
        CAssets::SMaterial& rDefault =
            const_cast<CAssets::SMaterial&>(tree.model.GetAssets()->GetDefaultMaterial());
        rDefault.m_aMaps[0].m_uiFlags |= CAssets::c_uiRebuild;
        CSkin cSkin;
        MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
        CExportContext cContext(&tree.model, SExportOptions());
        cContext.AddBatch(MakeBatch(&cSkin, 1));
        // An id the library does not have: the default material stands in.
        cContext.AddBatch(MakeBatch(&cSkin, 9));
        tree.model.GetAssets()->UpdateMaterialTextures(rReference);
        const int nLeft = Pending(rReference);
        // Shows that an update clears at least one flag. If it cleared none, nLeft would equal
        // eMapCount and the check on the used material would pass without any rebuild.
        ASSERT_LT(nLeft, CAssets::eMapCount);
        if (bMerged)
        {
            CExportContext cTarget(&tree.model, SExportOptions());
            CExportManager::Instance()->MergeTreeMaterials(cTarget, {&cContext}, SExportOptions());
        }
        else
            cContext.CollectMaterials(nullptr);
        // The flags are read on the library records, not on the copies, so both ways of collecting
        // must have updated the source itself.
        EXPECT_EQ(Pending(rUsed), nLeft) << bMerged;
        EXPECT_EQ(Pending(rDefault), 0) << bMerged;
        EXPECT_EQ(Pending(rUnused), CAssets::eMapCount) << bMerged;
    }
}
