// The FBX writers on small collected scenes: the file read back by Assimp and by the tests' own record
// reader (scene information, units, time modes, joints and skin weights, materials and textures,
// leaf-reference instances, spine curves), and failed or cancelled runs that leave no file.

#include "export/exporters/fbx/FbxExporter.h"
#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/ExportProgressDialog.h"
#include "export/context/ExportContext.h"
#include "model/file/ModelFile.h"
#include "support/FbxBinaryReader.h"
#include "support/GeneratorTestKinds.h"
#include "support/VertexCacheReader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
// A box with the textured material Bark (colour and normal maps) and a triangle pair with the plain
// material Leaf, grouped by material into the objects Bark and Leaf.
struct SFbxScene
{
    // Registers material 1 as Bark and material 2 as Leaf. Export's batches refer to these
    // numbers, so they must stay in step with the defaults there. The tests expect the names with
    // "_Mat" added for materials, and unchanged for the grouped objects.
    SFbxScene()
    {
        // The source image lies in a folder of its own, apart from the export's target folder, so
        // a listing of the target folder holds only what an export put there. It is written before
        // the materials name it, since the exporter has to find a real file to read.
        const std::string strImage = textures.filePath("bark.tga").toStdString();
        EXPECT_TRUE(WriteTestImage(strImage, 8, 4, true));
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 1);
        pAssets->GetMaterial(1)->m_aMaps[0].m_strTexFilename = strImage;
        pAssets->GetMaterial(1)->m_aMaps[2].m_strTexFilename = strImage;
        pAssets->AddMaterial("Leaf", 2);
        // Clearing the enabled flag leaves map 0 with a colour alone. The material test relies on
        // both halves: Leaf_Mat must report no diffuse texture, and its diffuse colour must read
        // back with green 0.5 and blue 0.75.
        pAssets->GetMaterial(2)->m_aMaps[0].m_vColor = EyeVec3(0.25f, 0.5f, 0.75f);
        pAssets->GetMaterial(2)->m_aMaps[0].m_uiFlags &= ~CAssets::c_uiTexEnabled;
        // The box reaches from -1 to 1 about the origin. Its lowest z of -1 is the foot that the
        // axis test measures, and its eight distinct corners are the point count the cache test
        // finds in the file header.
        MakeBoxSkin(aSkins[0], EyeVec3(0, 0, 0), 1.0f);
        // Two triangles over four positions that share the edge 1-2. Several tests depend on these
        // numbers: the z values 10, 18, 20 and 22.5 all differ, so a joint weight can be looked up
        // by z alone, 22.5 is the height of the whole scene and x = 6 its widest reach.
        MakeTriangleSkin(aSkins[1], {{0, 0, 10}, {0, 0, 20}, {6, 0, 18}, {0, 0, 22.5f}}, {0, 1, 2, 3, 2, 1});
    }
    // Collects the two skins (materials as given) and exports to the path.
    bool Export(const SExportOptions& sOptions, const std::string& strPath, int nBoxMaterial = 1,
                const std::function<void(CExportContext&)>& fnBefore = nullptr)
    {
        // A new context replaces the one of an earlier call. It stays in the member after the
        // export, so it lives as long as the scene does. It is built on the address of the scene's
        // own tree and takes batches made from the scene's own skins.
        pContext = std::make_unique<CExportContext>(&tree.model, sOptions);
        pContext->AddBatch(MakeBatch(&aSkins[0], nBoxMaterial));
        pContext->AddBatch(MakeBatch(&aSkins[1], 2));
        // The order matters: materials are gathered from the two batches first, and the hook runs
        // after that. A test can therefore change a batch's material to a number that was never
        // collected, as the default material test does with 77. Leaf batches added in the hook use
        // material 2, which has been collected by then.
        pContext->CollectMaterials(nullptr);
        // A std::function made from the default nullptr is empty and tests false, so callers
        // without a hook go straight on to the export.
        if (fnBefore)
            fnBefore(*pContext);
        return pContext->Export(strPath);
    }
    // The base options of most tests here. Grouping 1 makes one object per material, which is
    // where the object names Bark and Leaf come from; the leaf scaling test overrides it with 2 to
    // group by geometry type.
    static SExportOptions ByMaterial()
    {
        SExportOptions o;
        o.m_eGrouping = 1;
        return o;
    }
    // Members are destroyed in reverse order of declaration, so the context goes first, then the
    // skins and the tree it points to, and the texture folder last. Moving pContext above them
    // would leave it with dangling pointers during destruction.
    QTemporaryDir textures;
    STestTree tree;
    CSkin aSkins[2];
    std::unique_ptr<CExportContext> pContext;
};

// Uses EXPECT because the ASSERT macros can only stand in functions that return void. A file that
// can't be read is reported with the reader's message and the caller goes on with whatever was
// parsed. The lookup helpers return pointers into this object, so callers keep it in a variable
// while they use them.
SFbxFile ReadBack(const std::string& strPath)
{
    SFbxFile sFile;
    std::string strError;
    EXPECT_TRUE(ReadFbxFile(strPath, sFile, strError)) << strError;
    return sFile;
}

// Binary FBX stores an object's name as the name, a zero byte, a one byte and the class, so
// "Bark", 0, 1, "Model" gives "Bark". Without a zero byte find returns npos and the whole string
// is kept. A record with fewer than two values makes at() throw, which fails the test.
std::string NameOf(const FbxRecord& rObject)
{
    const std::string& s = rObject.m_vValues.at(1).m_strBytes;
    return s.substr(0, s.find('\0'));
}

// Object id -> record, over every object of the file.
std::map<int64_t, const FbxRecord*> ObjectsById(const SFbxFile& sFile)
{
    // The pointers refer to records inside sFile and are valid only while it lives and is not
    // changed. Value 0 of an object record is its id; if two objects had the same id, the later
    // one would replace the earlier. A file without an Objects section gives an empty map.
    std::map<int64_t, const FbxRecord*> map;
    if (const FbxRecord* pObjects = FindFbxRecord(sFile.m_vRecords, "Objects"))
        for (const FbxRecord& r : pObjects->m_vChildren)
            map[r.m_vValues.at(0).m_nInteger] = &r;
    return map;
}

// (child, parent, property) of every connection.
std::vector<std::tuple<int64_t, int64_t, std::string>> Connections(const SFbxFile& sFile)
{
    // Value 0 of a connection is its kind, so the child and parent ids stand at 1 and 2. Only
    // connections to a property have a fourth value, such as "DiffuseColor"; the others get an
    // empty string here. The order of the file is kept.
    std::vector<std::tuple<int64_t, int64_t, std::string>> v;
    if (const FbxRecord* p = FindFbxRecord(sFile.m_vRecords, "Connections"))
        for (const FbxRecord& c : p->m_vChildren)
            v.emplace_back(c.m_vValues.at(1).m_nInteger, c.m_vValues.at(2).m_nInteger,
                           c.m_vValues.size() > 3 ? c.m_vValues[3].m_strBytes : std::string());
    return v;
}

std::vector<std::string> ModelNames(const SFbxFile& sFile)
{
    // Takes only Model records, because a Geometry can have the same name as its model. Repeated
    // names stay in the list, so a test can count them, and sorting makes the result independent
    // of the ids, by which the map is ordered. The result holds copies, so it may be taken from a
    // temporary file.
    std::vector<std::string> v;
    for (const auto& [nId, pRecord] : ObjectsById(sFile))
        if (pRecord->m_strName == "Model")
            v.push_back(NameOf(*pRecord));
    std::sort(v.begin(), v.end());
    return v;
}

const FbxRecord* GlobalProperty(const SFbxFile& sFile, const std::string& strName)
{
    // Returns null when either the section or the property is absent. A property record holds its
    // name, types and flags ahead of its value, which is why the callers read the last entry with
    // back().
    const FbxRecord* pGlobal = FindFbxRecord(sFile.m_vRecords, "GlobalSettings");
    return pGlobal != nullptr ? FindFbxProperty(*pGlobal, strName) : nullptr;
}
} // namespace

TEST(FbxExporter, RegistryKeysAndDescriptions)
{
    // The upper-case extension must find the exporter too. Mesh and game exports look in separate
    // registries: both lookups succeed for FBX but must give two different objects, since one
    // object can't answer IsGame both ways.
    CTreeGeometryExporter* pMesh = FindExporter("tree.FBX");
    CTreeGeometryExporter* pGame = FindGameExporter("tree.fbx");
    ASSERT_NE(pMesh, nullptr);
    ASSERT_NE(pGame, nullptr);
    EXPECT_NE(pMesh, pGame);
    // The leading blanks belong to the descriptions, four for the mesh exporter and two for the
    // game exporter, and are compared exactly.
    EXPECT_EQ(pMesh->GetDescription(), "    Autodesk FBX");
    EXPECT_EQ(pGame->GetDescription(), "  Autodesk FBX");
    EXPECT_FALSE(pMesh->IsGame());
    EXPECT_TRUE(pGame->IsGame());
    EXPECT_EQ(pMesh->GetWindMode(), 4);
    EXPECT_FALSE(pGame->UsesEngineGrouping());
}

TEST(FbxExporter, UnitsTreeInformationAndVersionTexts)
{
    // Units 0 to 6 have their own factor. The last two rows try the values on either side of that
    // range, 7 and -1, and both must fall back to 30.48, the factor of unit 5.
    const std::pair<int, double> aUnits[] = {{0, 100000.0}, {1, 100.0}, {2, 1.0},   {3, 160934.4}, {4, 91.44},
                                             {5, 30.48},    {6, 2.54},  {7, 30.48}, {-1, 30.48}};
    for (const auto& [nUnit, dCm] : aUnits)
        EXPECT_DOUBLE_EQ(CTreeGeometryFBXExporter::CentimetresPerUnit(nUnit), dCm) << nUnit;

    // The comment's lines follow a fixed order of keys, not the alphabetical order of the map: in
    // the third case Names and Size come before Description. Keys outside the known ones, here
    // Other, Date and Zzz, are dropped, and when nothing is left the result is an empty string
    // without a line break.
    const std::pair<std::map<std::string, std::string>, std::string> aInfo[] = {
        {{{"Tags", "tall"}}, "Tags: tall\n"},
        {{{"Other", "x"}, {"Date", "today"}}, ""},
        {{{"Description", "d"}, {"Names", "Oak"}, {"Size", "9 m"}, {"Zzz", "no"}},
         "Names: Oak\nSize: 9 m\nDescription: d\n"},
        {{{"Biome", "b"}, {"ScientificNames", "Q"}, {"FileCategories", "f"}, {"SpeciesCategories", "s"}},
         "ScientificNames: Q\nSpeciesCategories: s\nFileCategories: f\nBiome: b\n"},
    };
    for (const auto& [mapInfo, strComment] : aInfo)
        EXPECT_EQ(CTreeGeometryFBXExporter::TreeInfoComment(mapInfo), strComment);

    // The text ends in a blank, which is part of the expected value. The scene information test
    // compares the file's ApplicationVersion with this same function, so this is the one place
    // where the form of the text is fixed.
    EXPECT_EQ(CTreeGeometryFBXExporter::ApplicationVersionText(),
              std::to_string(c_nProgramVersionMajor) + "." + std::to_string(c_nProgramVersionMinor) + "." +
                  std::to_string(c_nProgramVersionPatch) + " ");
}

TEST(FbxExporter, NamesInCachePathsLoseTheirSeparators)
{
    // Each forbidden or control character turns into one underscore, so the five characters <q>|"
    // become _q___ with the same length. An empty name and the names "." and ".." get an
    // underscore in front, as they would otherwise stand for a folder itself or its parent. The
    // bytes of a non-ASCII letter must pass through unchanged.
    const std::pair<const char*, const char*> aCases[] = {
        {"Trunk", "Trunk"},     {"a/b", "a_b"},      {"a\\b", "a_b"},
        {"..", "_.."},          {".", "_."},         {"", "_"},
        {"x:y*z?", "x_y_z_"},   {"<q>|\"", "_q___"}, {"tab\tend", "tab_end"},
        {"Zweig ä", "Zweig ä"},
    };
    for (const auto& [szName, szSafe] : aCases)
        EXPECT_EQ(CTreeGeometryFBXExporter::SafePathPart(szName), szSafe) << szName;
}

TEST(FbxExporter, SpineKnotsForAnyNumberOfPoints)
{
    // A spine of n points has 3n - 2 control points N, and an open cubic needs N + 4 knots, with
    // four equal ones at each end and steps of one between. For n = 3 that is N = 7 and 11 knots,
    // running from 0 to N - 3 = 4.
    const std::pair<size_t, std::vector<double>> aCases[] = {
        {2, {0, 0, 0, 0, 1, 1, 1, 1}},
        {3, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}},
        {4, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}},
    };
    // The function takes the number of control points, not of spine points, hence the conversion
    // in the call.
    for (const auto& [n, vKnots] : aCases)
        EXPECT_EQ(CTreeGeometryFBXExporter::SpineKnots(3 * n - 2), vKnots) << n;
}

TEST(FbxExporter, SceneMaterialsAndTexturesReadBack)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("tree.fbx").toStdString();
    SFbxScene s;
    // The exporter writes messages to standard output, and the capture keeps them out of the test
    // log. GoogleTest allows one capture at a time, and ASSERT leaves the test at once, so the
    // result is kept in a variable and checked only after the capture has ended. The other tests
    // keep to the same order.
    testing::internal::CaptureStdout();
    const bool bWritten = s.Export(SFbxScene::ByMaterial(), strPath);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("tree.gxmat")));

    Assimp::Importer cImporter;
    // Triangulation is the only step asked for, so the box's six quads count as twelve faces.
    // Joining identical vertices is left out on purpose, because the vertex count below is that of
    // the written corners.
    const aiScene* pScene = cImporter.ReadFile(strPath, aiProcess_Triangulate);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t uiTriangles = 0, uiVertices = 0;
    for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
    {
        uiTriangles += pScene->mMeshes[i]->mNumFaces;
        uiVertices += pScene->mMeshes[i]->mNumVertices;
        EXPECT_TRUE(pScene->mMeshes[i]->HasNormals());
        EXPECT_TRUE(pScene->mMeshes[i]->HasVertexColors(0));
        EXPECT_TRUE(pScene->mMeshes[i]->HasTextureCoords(1)) << "blend_ao";
    }
    // Six quads and two triangles, each polygon corner its own vertex.
    EXPECT_EQ(uiTriangles, 12u + 2u);
    // Splitting a quad makes two faces that index the same four vertices, so the box stays at 6 x
    // 4 = 24 and does not grow to 36. The two triangles add 2 x 3 = 6.
    EXPECT_EQ(uiVertices, 24u + 6u);
    std::map<std::string, std::string> mapTextures;
    for (unsigned i = 0; i < pScene->mNumMaterials; ++i)
    {
        aiString strName, strTexture;
        pScene->mMaterials[i]->Get(AI_MATKEY_NAME, strName);
        // Every material of the scene gets an entry, and "-" stands for one without a diffuse
        // texture. The comparison of the whole map then catches a missing material, an extra one
        // and a texture on the wrong material.
        mapTextures[strName.C_Str()] =
            pScene->mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &strTexture) == AI_SUCCESS
                ? strTexture.C_Str()
                : "-";
        if (std::string(strName.C_Str()) == "Leaf_Mat")
        {
            aiColor3D c;
            ASSERT_EQ(pScene->mMaterials[i]->Get(AI_MATKEY_COLOR_DIFFUSE, c), AI_SUCCESS);
            EXPECT_NEAR(c.g, 0.5f, 1e-6f);
            EXPECT_NEAR(c.b, 0.75f, 1e-6f);
        }
    }
    // The source was bark.tga, but the exported texture is a PNG named after the material, and the
    // reference holds no folder. The material names carry the suffix "_Mat", while the texture's
    // name does not.
    EXPECT_EQ(mapTextures, (std::map<std::string, std::string>{{"Bark_Mat", "Bark.png"}, {"Leaf_Mat", "-"}}));

    // Texture objects and the properties they are connected to.
    const SFbxFile sFile = ReadBack(strPath);
    const auto mapObjects = ObjectsById(sFile);
    // Both ends are looked up before they are used, because a connection to the scene's root has
    // the parent id 0, for which the Objects section has no record. Collecting into a set makes
    // the comparison independent of the order of connections.
    std::set<std::string> setLinks;
    for (const auto& [nChild, nParent, strProperty] : Connections(sFile))
        if (mapObjects.count(nChild) && mapObjects.count(nParent) &&
            mapObjects.at(nChild)->m_strName == "Texture")
            setLinks.insert(NameOf(*mapObjects.at(nChild)) + " > " + NameOf(*mapObjects.at(nParent)) + " " +
                            strProperty);
    EXPECT_EQ(setLinks, (std::set<std::string>{"Bark_Mat_Color > Bark_Mat DiffuseColor",
                                               "Bark_Mat_Normal > Bark_Mat NormalMap"}));
    // Layer element names of the object meshes.
    std::set<std::string> setElements;
    // The first value of a layer element is its index within its kind, so the two UV sets appear
    // as 0 and 1. The loop looks at the Geometry named Bark only; the model of the same name has
    // no layer elements.
    for (const auto& [nId, pRecord] : mapObjects)
        if (pRecord->m_strName == "Geometry" && NameOf(*pRecord) == "Bark")
            for (const FbxRecord& e : pRecord->m_vChildren)
                if (e.m_strName.rfind("LayerElement", 0) == 0)
                    setElements.insert(e.m_strName + " " + std::to_string(e.m_vValues[0].m_nInteger) + " " +
                                       FindFbxRecord(e.m_vChildren, "Name")->m_vValues[0].m_strBytes);
    EXPECT_EQ(setElements,
              (std::set<std::string>{"LayerElementColor 0 color", "LayerElementMaterial 0 material",
                                     "LayerElementNormal 0 normal", "LayerElementUV 0 uv0",
                                     "LayerElementUV 1 blend_ao"}));

    // Scene information and the declared settings.
    const FbxRecord* pInfo = FindFbxRecord(sFile.m_vRecords, "FBXHeaderExtension/SceneInfo");
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(FindFbxProperty(*pInfo, "Original|ApplicationName")->m_vValues.back().m_strBytes,
              "Grovix Vurudiz");
    EXPECT_EQ(FindFbxProperty(*pInfo, "Original|ApplicationVersion")->m_vValues.back().m_strBytes,
              CTreeGeometryFBXExporter::ApplicationVersionText());
    EXPECT_EQ(FindFbxRecord(pInfo->m_vChildren, "MetaData/Keywords")->m_vValues[0].m_strBytes, "grovix");
    // The default axis option is "Maya Y-Up".
    EXPECT_EQ(GlobalProperty(sFile, "UpAxis")->m_vValues.back().m_nInteger, 1);
    EXPECT_EQ(sFile.m_uiVersion, 7400u);
}

TEST(FbxExporter, OptionsChooseUnitAxisTimeModeAndVersion)
{
    struct SCase
    {
        // The first four fields are put into the export options, and the rest are the values
        // expected in the file.
        int nConvertUnit;
        int nAxis;
        float fFps;
        bool bCompatible;
        double dUnit;
        int nUp, nCoordSign, nTimeMode;
        uint32_t uiVersion;
    };
    // The unit option is one more than the unit number of CentimetresPerUnit: option 5 is unit 4
    // with 91.44, option 7 is unit 6 with 2.54. For the frame rate, 29.9995 is near enough to 30
    // for time mode 6 and 29.99 is not. A rate of 0 also gets mode 6, while 24 is written as the
    // custom mode 14. The compatible flag lowers the version from 7400 to 7300.
    const SCase aCases[] = {
        {5, 2, 30.0f, false, 91.44, 2, 1, 6, 7400},     {7, 6, 29.9995f, true, 2.54, 1, -1, 6, 7300},
        {2, 1, 29.99f, false, 100.0, 2, 1, 14, 7400},   {3, 3, 0.0f, false, 1.0, 1, -1, 6, 7400},
        {1, 0, 24.0f, false, 100000.0, 1, 1, 14, 7400},
    };
    for (const SCase& c : aCases)
    {
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("o.fbx").toStdString();
        SFbxScene s;
        SExportOptions o = SFbxScene::ByMaterial();
        o.m_nConvertUnit = c.nConvertUnit;
        o.m_nFBXAxis = c.nAxis;
        o.m_fAnimationFPS = c.fFps;
        o.m_bCacheFBXCompatible = c.bCompatible;
        testing::internal::CaptureStdout();
        const bool bWritten = s.Export(o, strPath);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten);
        const SFbxFile sFile = ReadBack(strPath);
        EXPECT_EQ(sFile.m_uiVersion, c.uiVersion);
        // FBX states its unit scale in centimetres, so the file's value can be compared directly
        // with the expected factor.
        EXPECT_DOUBLE_EQ(GlobalProperty(sFile, "UnitScaleFactor")->m_vValues.back().m_dReal, c.dUnit)
            << c.nConvertUnit;
        EXPECT_EQ(GlobalProperty(sFile, "UpAxis")->m_vValues.back().m_nInteger, c.nUp) << c.nAxis;
        EXPECT_EQ(GlobalProperty(sFile, "CoordAxisSign")->m_vValues.back().m_nInteger, c.nCoordSign)
            << c.nAxis;
        EXPECT_EQ(GlobalProperty(sFile, "TimeMode")->m_vValues.back().m_nInteger, c.nTimeMode) << c.fFps;
        // The explicit rate is read only in mode 14, the custom one, where the mode alone doesn't
        // tell the speed. For 24 frames per second the value must be 24 within 1e-4.
        if (c.nTimeMode == 14)
        {
            EXPECT_NEAR(GlobalProperty(sFile, "CustomFrameRate")->m_vValues.back().m_dReal, c.fFps, 1e-4);
        }
        // Assimp agrees on the unit.
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strPath, 0);
        ASSERT_NE(pScene, nullptr);
        double dUnit = 0.0;
        float fUnit = 0.0f;
        // Assimp's Get fails when the stored type differs from the one asked for, so the value is
        // tried as float first and then as double. The tolerance is relative, one millionth of the
        // expected unit, because a float holds only about seven digits and the units range from 1
        // to 100000.
        if (pScene->mMetaData->Get("UnitScaleFactor", fUnit))
            dUnit = fUnit;
        else
            pScene->mMetaData->Get("UnitScaleFactor", dUnit);
        EXPECT_NEAR(dUnit, c.dUnit, c.dUnit * 1e-6);
    }
}

TEST(FbxExporter, JointsAndSmoothSkinWeights)
{
    // Bone 1 from z 10 to 20; bone 2 continues from its end on the same node (no start joint of its
    // own); bone 3 is a second root, so a "Root" joint holds both.
    struct SWeights
    {
        // The three runs are one root with smooth weights, two roots with smooth weights, and one
        // root with rigid weights. They differ in which joints exist and in how many joints share
        // a vertex.
        bool bSecondRoot;
        bool bSmooth;
    };
    for (const SWeights& c : {SWeights{false, true}, SWeights{true, true}, SWeights{false, false}})
    {
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("b.fbx").toStdString();
        SFbxScene s;
        // The four leaf vertices belong to bone 2, which has a parent to share weights with. The
        // box's vertices get bone 0, which stands for no bone, so the export has to find a joint
        // for them.
        for (uint32_t v = 0; v < s.aSkins[1].m_uiNumVertices; ++v)
            s.aSkins[1].m_pVertexExtras[v].m_uiBoneId = 2;
        for (uint32_t v = 0; v < s.aSkins[0].m_uiNumVertices; ++v)
            s.aSkins[0].m_pVertexExtras[v].m_uiBoneId = 0;
        SExportOptions o = SFbxScene::ByMaterial();
        o.m_bIncludeBones = true;
        o.m_bBonesSmooth = c.bSmooth;
        // This axis choice keeps Z up, so the z values in the file equal those of the model and
        // the weights can be looked up by 10, 20 and 22.5 below.
        o.m_nFBXAxis = 2;
        testing::internal::CaptureStdout();
        const bool bWritten = s.Export(o, strPath, 1,
                                       [&c](CExportContext& r)
                                       {
                                           // The bones are put straight into the context's map,
                                           // under the key that is also their id. Bone 1 gets no
                                           // parent and so is a root; bone 2 names it as parent
                                           // and starts exactly at its end (0, 0, 20), which is
                                           // what lets the two share a joint. Bone 3 lies apart,
                                           // also without a parent.
                                           SExportBone& b1 = r.m_mapBones[1];
                                           b1.m_nId = 1;
                                           b1.m_vStart = EyeVec3(0, 0, 10);
                                           b1.m_vEnd = EyeVec3(0, 0, 20);
                                           b1.m_fRadius = 0.5f;
                                           SExportBone& b2 = r.m_mapBones[2];
                                           b2.m_nId = 2;
                                           b2.m_nParentId = 1;
                                           b2.m_vStart = EyeVec3(0, 0, 20);
                                           b2.m_vEnd = EyeVec3(0, 0, 30);
                                           if (c.bSecondRoot)
                                           {
                                               SExportBone& b3 = r.m_mapBones[3];
                                               b3.m_nId = 3;
                                               b3.m_vStart = EyeVec3(5, 0, 0);
                                               b3.m_vEnd = EyeVec3(5, 0, 1);
                                           }
                                       });
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten);
        const SFbxFile sFile = ReadBack(strPath);
        const std::vector<std::string> vNames = ModelNames(sFile);
        // The names are in byte order, as ModelNames sorts them, so the lower-case "b", the root
        // object named after b.fbx, comes last. There is no Bone_2_Start in either list, since
        // bone 2 starts at Bone_1_End. With one root the name Root takes the place of
        // Bone_1_Start; with two, Root is a joint of its own above both.
        const std::vector<std::string> vExpected =
            c.bSecondRoot ? std::vector<std::string>{"Bark",       "Bone_1_End", "Bone_1_Start",
                                                     "Bone_2_End", "Bone_3_End", "Bone_3_Start",
                                                     "Leaf",       "Root",       "b"}
                          : std::vector<std::string>{"Bark", "Bone_1_End", "Bone_2_End", "Leaf", "Root", "b"};
        EXPECT_EQ(vNames, vExpected);

        // Weights per joint name and control point position (z), from the file's clusters.
        const auto mapObjects = ObjectsById(sFile);
        const auto vConnections = Connections(sFile);
        // The keys are "geometry:joint". This map keeps one weight per height, which is enough for
        // the leaf points with their four different z values. The box's eight corners have only
        // two heights and would overwrite each other, so mapAll keeps the weights of all points in
        // a list as well.
        std::map<std::string, std::map<float, double>> mapWeights;
        std::map<std::string, std::vector<double>> mapAll;
        for (const auto& [nId, pRecord] : mapObjects)
        {
            // Skins and clusters are both Deformer records and are told apart by the third value.
            // A cluster holds the weights of one joint on one geometry.
            if (pRecord->m_strName != "Deformer" || pRecord->m_vValues.at(2).m_strBytes != "Cluster")
                continue;
            std::string strJoint;
            int64_t nSkin = 0;
            // The links run from joint to cluster, from cluster to skin and from skin to geometry,
            // each time child to parent. So the cluster is the parent in the connection that gives
            // the joint, and the child in the one that gives the skin.
            for (const auto& [nChild, nParent, strProperty] : vConnections)
            {
                if (nParent == nId && mapObjects.count(nChild))
                    strJoint = NameOf(*mapObjects.at(nChild));
                if (nChild == nId)
                    nSkin = nParent;
            }
            // Stays 0 when the skin hangs on nothing. The check that follows then stops the test,
            // because no object has the id 0, before the record is looked up.
            int64_t nGeometry = 0;
            for (const auto& [nChild, nParent, strProperty] : vConnections)
                if (nChild == nSkin)
                    nGeometry = nParent;
            ASSERT_EQ(mapObjects.count(nGeometry), 1u);
            const FbxRecord& rGeometry = *mapObjects.at(nGeometry);
            const std::vector<double>& vPoints =
                FindFbxRecord(rGeometry.m_vChildren, "Vertices")->m_vValues[0].m_vReals;
            const FbxRecord* pIndexes = FindFbxRecord(pRecord->m_vChildren, "Indexes");
            const FbxRecord* pWeights = FindFbxRecord(pRecord->m_vChildren, "Weights");
            for (size_t i = 0; i < pIndexes->m_vValues[0].m_vIntegers.size(); ++i)
            {
                // Indexes and Weights run side by side: entry i of one belongs to entry i of the
                // other. The points are a flat list of x, y and z, so point 3 has its z at 3 * 3 +
                // 2 = 11.
                const size_t uiPoint = static_cast<size_t>(pIndexes->m_vValues[0].m_vIntegers[i]);
                const float z = static_cast<float>(vPoints.at(uiPoint * 3 + 2));
                mapWeights[NameOf(rGeometry) + ":" + strJoint][z] = pWeights->m_vValues[0].m_vReals[i];
                mapAll[NameOf(rGeometry) + ":" + strJoint].push_back(pWeights->m_vValues[0].m_vReals[i]);
            }
        }
        // Bone 2's start joint is bone 1's end joint; its parent's start joint is the root bone's.
        const std::string strParent = c.bSecondRoot ? "Leaf:Bone_1_Start" : "Leaf:Root";
        // Bone 2 runs from z 20 to 30. The expected weights fit twice the distance from its start
        // over its length, held between 1e-5 and 1: at 22.5 that is 2 x 2.5 / 10 = 0.5, at 20 the
        // lower limit, and at 10 the upper one. The parent's joint gets the rest, so the two
        // weights of a point add up to 1.
        if (c.bSmooth)
        {
            EXPECT_NEAR(mapWeights["Leaf:Bone_1_End"][20.0f], 1e-5, 1e-9);
            EXPECT_NEAR(mapWeights[strParent][20.0f], 1.0 - 1e-5, 1e-6);
            EXPECT_NEAR(mapWeights["Leaf:Bone_1_End"][10.0f], 1.0, 1e-6);
            EXPECT_NEAR(mapWeights[strParent][10.0f], 0.0, 1e-6);
            EXPECT_NEAR(mapWeights["Leaf:Bone_1_End"][22.5f], 0.5, 1e-6);
            EXPECT_NEAR(mapWeights[strParent][22.5f], 0.5, 1e-6);
        }
        else
        {
            // Without smoothing each of the four points belongs wholly to its own bone, and the
            // parent has no cluster on the leaves. The absence is tested with count because
            // operator[] would insert the missing key and make it look present.
            EXPECT_EQ(mapWeights["Leaf:Bone_1_End"].size(), 4u);
            EXPECT_EQ(mapWeights.count(strParent), 0u);
        }
        // Vertices without a bone go to the "Root" joint when there is one (weight 1), else to the
        // lowest bone's root bone, whose start joint is then named "Root" (smoothed on that bone alone).
        EXPECT_EQ(mapAll["Bark:Root"].size(), 8u);
        // Three pairs of geometry and joint with smoothing, two for the leaves and one for the
        // box, and two without. The names of the keys are settled by the checks before, so this
        // count shows that no further joint has weights.
        EXPECT_EQ(mapAll.size(), c.bSmooth ? 3u : 2u) << testing::PrintToString(mapWeights);
        for (double w : mapAll["Bark:Root"])
        {
            // A separate Root joint or rigid weights give the full 1. In the remaining case the
            // box is smoothed along bone 1 itself, so its weights may fall a little short of 1,
            // and only a lower bound is tested.
            if (c.bSecondRoot || !c.bSmooth)
            {
                EXPECT_DOUBLE_EQ(w, 1.0);
            }
            else
            {
                EXPECT_GT(w, 0.9);
            }
        }

        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strPath, 0);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        unsigned uiBones = 0;
        for (unsigned i = 0; i < pScene->mNumMeshes; ++i)
            uiBones += pScene->mMeshes[i]->mNumBones;
        // Assimp counts a bone for each mesh it acts on, so the sum over the meshes has to match
        // the number of clusters found above.
        EXPECT_EQ(uiBones, c.bSmooth ? 3u : 2u);
    }
}

TEST(FbxExporter, LeafReferencesShareOneTriangleUnderUniqueInstanceNames)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("l.fbx").toStdString();
    SFbxScene s;
    SExportOptions o = SFbxScene::ByMaterial();
    o.m_bIncludeLeafReferences = true;
    o.m_nFBXAxis = 2;
    // Both leaves get the same mesh, turn and scale and differ in position alone, so the exporter
    // can share one reference mesh between them and must still make two nodes.
    const EyeVec3 avPositions[2] = {EyeVec3(1, 2, 3), EyeVec3(-4, 0.5f, 7)};
    testing::internal::CaptureStdout();
    const bool bWritten = s.Export(o, strPath, 1,
                                   [&avPositions, &s](CExportContext& r)
                                   {
                                       // The mesh number 7 is what makes these batches instances;
                                       // a leaf batch with number 0 stays ordinary geometry, as
                                       // the card leaf test shows. They come on top of the scene's
                                       // own leaf skin, which is still exported as the object
                                       // Leaf.
                                       for (const EyeVec3& v : avPositions)
                                       {
                                           SExportBatch b = MakeBatch(&s.aSkins[1], 2, eExportLeaves);
                                           b.m_nMeshId = 7;
                                           b.m_vLeafPosition = v;
                                           b.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                                           b.m_fLeafRotationAngle = 90.0f;
                                           b.m_fScale = 2.0f;
                                           r.AddBatch(b);
                                       }
                                   });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    const SFbxFile sFile = ReadBack(strPath);
    const std::vector<std::string> vNames = ModelNames(sFile);
    // The first instance has the plain name and the second gets "_2". The third count is for the
    // node named after the material alone, which must exist once however many instances there are.
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "Leaf_Mat Instance"), 1);
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "Leaf_Mat Instance_2"), 1);
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "Leaf_Mat"), 1);
    // One reference triangle, the attribute of both instances.
    const auto mapObjects = ObjectsById(sFile);
    // The value 0 means that no reference has been found yet. A second Geometry of that name trips
    // the check inside the loop, and with no match at all no connection would count, so the number
    // of uses at the end would be 0 instead of 2.
    int64_t nReference = 0;
    for (const auto& [nId, pRecord] : mapObjects)
        if (pRecord->m_strName == "Geometry" && NameOf(*pRecord) == "Leaf_Mat")
        {
            EXPECT_EQ(nReference, 0) << "one reference mesh";
            nReference = nId;
            EXPECT_EQ(FindFbxRecord(pRecord->m_vChildren, "Vertices")->m_vValues[0].m_vReals,
                      std::vector<double>({0, 0, 0, 0.5, 1, 0, -0.5, 1, 0}));
            // FBX marks the last corner of a polygon by storing -(index + 1), so the triangle 0,
            // 1, 2 is written as 0, 1, -3.
            EXPECT_EQ(FindFbxRecord(pRecord->m_vChildren, "PolygonVertexIndex")->m_vValues[0].m_vIntegers,
                      std::vector<int32_t>({0, 1, -3}));
        }
    int nUses = 0;
    for (const auto& [nChild, nParent, strProperty] : Connections(sFile))
        if (nChild == nReference)
        {
            ++nUses;
            EXPECT_EQ(NameOf(*mapObjects.at(nParent)).rfind("Leaf_Mat Instance", 0), 0u);
        }
    EXPECT_EQ(nUses, 2);

    // Assimp places each instance at its leaf, turned a quarter about Z and scaled twice.
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strPath, 0);
    ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
    for (int i = 0; i < 2; ++i)
    {
        const aiNode* pNode = nullptr;
        // A lambda can't call itself by an auto name, so it is held in a std::function that it
        // captures by reference. The names are compared whole, because "Leaf_Mat Instance" is also
        // the beginning of "Leaf_Mat Instance_2".
        std::function<void(const aiNode*)> fnFind = [&](const aiNode* p)
        {
            if (std::string(p->mName.C_Str()) == (i == 0 ? "Leaf_Mat Instance" : "Leaf_Mat Instance_2"))
                pNode = p;
            for (unsigned k = 0; k < p->mNumChildren; ++k)
                fnFind(p->mChildren[k]);
        };
        fnFind(pScene->mRootNode);
        ASSERT_NE(pNode, nullptr) << i;
        aiMatrix4x4 m;
        // Walks from the node up to the root and multiplies each parent's matrix on the left,
        // which gives the transformation from the node's own space to the scene. Multiplying on
        // the right would apply the steps in the wrong order.
        for (const aiNode* p = pNode; p != nullptr; p = p->mParent)
            m = p->mTransformation * m;
        const aiVector3D vOrigin = m * aiVector3D(0, 0, 0);
        // Subtracting the origin takes out the translation, so the remaining vector shows the turn
        // and the scale alone.
        const aiVector3D vTip = m * aiVector3D(0.5f, 1, 0) - vOrigin;
        EXPECT_NEAR(vOrigin.x, avPositions[i].x, 1e-4f);
        EXPECT_NEAR(vOrigin.y, avPositions[i].y, 1e-4f);
        EXPECT_NEAR(vOrigin.z, avPositions[i].z, 1e-4f);
        // (0.5, 1) turned by 90 degrees about Z and doubled: (-2, 1).
        EXPECT_NEAR(vTip.x, -2.0f, 1e-4f);
        EXPECT_NEAR(vTip.y, 1.0f, 1e-4f);
    }
}

TEST(FbxExporter, PolygonsWithoutAMaterialDrawWithTheDefaultOne)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("d.fbx").toStdString();
    SFbxScene s;
    SExportOptions o = SFbxScene::ByMaterial();
    testing::internal::CaptureStdout();
    // The box's batch names a material the collection never saw.
    const bool bWritten =
        s.Export(o, strPath, 1, [](CExportContext& r) { r.m_vBatches[0].m_nMaterial = 77; });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    const SFbxFile sFile = ReadBack(strPath);
    const auto mapObjects = ObjectsById(sFile);
    // Model name to the names of the materials connected to it. The materials are children of the
    // models, and a set per model absorbs repeated links.
    std::map<std::string, std::set<std::string>> mapMaterials;
    for (const auto& [nChild, nParent, strProperty] : Connections(sFile))
        if (mapObjects.count(nChild) && mapObjects.count(nParent) &&
            mapObjects.at(nChild)->m_strName == "Material")
            mapMaterials[NameOf(*mapObjects.at(nParent))].insert(NameOf(*mapObjects.at(nChild)));
    // Two models must carry a material, one for each skin of the scene. Which name the box's
    // object gets is left open here; only the union of the materials is compared, and it must hold
    // the substitute Default next to Leaf_Mat, without Bark_Mat.
    ASSERT_EQ(mapMaterials.size(), 2u) << testing::PrintToString(mapMaterials);
    std::set<std::string> setAll;
    for (const auto& [strModel, setNames] : mapMaterials)
        setAll.insert(setNames.begin(), setNames.end());
    EXPECT_EQ(setAll, (std::set<std::string>{"Default", "Leaf_Mat"}));
}

TEST(FbxExporter, AQuadWithARepeatedCornerIsWrittenAsATriangle)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("q.fbx").toStdString();
    SFbxScene s;
    // Corners 1 and 2 of the second quad lie on one position.
    MakeTriangleSkin(s.aSkins[0],
                     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {},
                     {0, 1, 2, 3, 1, 4, 5, 6});
    testing::internal::CaptureStdout();
    const bool bWritten = s.Export(SFbxScene::ByMaterial(), strPath);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    const SFbxFile sFile = ReadBack(strPath);
    for (const auto& [nId, pRecord] : ObjectsById(sFile))
        if (pRecord->m_strName == "Geometry" && NameOf(*pRecord) == "Bark")
        {
            const std::vector<int32_t>& v =
                FindFbxRecord(pRecord->m_vChildren, "PolygonVertexIndex")->m_vValues[0].m_vIntegers;
            // A negative index closes a polygon, so counting up to each one gives the corners per
            // polygon: the first quad keeps 4, the second is left with 3. The repeated corner has
            // two different indices, 4 and 5, on the position (2, 0, 0), so it can only be
            // recognised by position.
            std::vector<int> vCorners;
            int n = 0;
            for (int32_t i : v)
            {
                ++n;
                if (i < 0)
                {
                    vCorners.push_back(n);
                    n = 0;
                }
            }
            EXPECT_EQ(vCorners, std::vector<int>({4, 3}));
            // Normals, colours and blend values follow every written corner.
            for (const FbxRecord& e : pRecord->m_vChildren)
                for (const char* szIndex : {"NormalsIndex", "ColorIndex", "UVIndex"})
                {
                    if (const FbxRecord* pIndex = FindFbxRecord(e.m_vChildren, szIndex))
                    {
                        // These arrays have one entry per written corner, 4 + 3 = 7. If the
                        // dropped corner kept its entry there would be 8, and the values of the
                        // corners after it would shift by one. Elements without such an array are
                        // passed over.
                        EXPECT_EQ(pIndex->m_vValues[0].m_vIntegers.size(), 7u) << e.m_strName;
                    }
                }
        }
}

TEST(FbxExporter, FailedOrCancelledRunsLeaveTheTargetAsItWas)
{
    // The manager and its dialog are shared by the whole process. A cancel left set here would
    // reach whatever is exported next, which is why the cancel case resets the dialog before and
    // after its run.
    CExportManager* pManager = CExportManager::Instance();
    CExportProgressDialog* pDialog = pManager->GetProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    enum EFault
    {
        eCancel,
        eMaterialFile,
        eMissingFolder
    };
    for (const bool bGame : {false, true})
        for (EFault eFault : {eCancel, eMaterialFile, eMissingFolder})
        {
            // The fault works by blocking the name tree.gxmat. A game export writes its material
            // file with the ending .gxgmat, so it would not meet the obstacle and would have no
            // reason to fail.
            if (bGame && eFault == eMaterialFile)
                continue;
            QTemporaryDir cFolder;
            const QString strTarget =
                eFault == eMissingFolder ? cFolder.filePath("none/tree.fbx") : cFolder.filePath("tree.fbx");
            if (eFault != eMissingFolder)
            {
                // The block ends before the export starts, and QFile closes and flushes in its
                // destructor, so the old content is on disk and the test holds no open handle on
                // the target.
                QFile cOld(strTarget);
                ASSERT_TRUE(cOld.open(QIODevice::WriteOnly));
                cOld.write("previous\n");
            }
            if (eFault == eMaterialFile)
            {
                // A folder with the name of the material file makes it impossible to create that
                // file, which fails the export without any change to permissions.
                ASSERT_TRUE(QDir().mkdir(cFolder.filePath("tree.gxmat")));
            }
            SFbxScene s;
            SExportOptions o = SFbxScene::ByMaterial();
            o.m_bGame = bGame;
            o.m_nGroupHierarchyLevel = 0;
            QTimer cPress;
            if (eFault == eCancel)
            {
                // The dialog is put into a fresh state and shown before the export begins, so that
                // the timer below meets the messages of this run and not those of an earlier one.
                pDialog->Reset();
                pDialog->show();
                QObject::connect(&cPress, &QTimer::timeout,
                                 [pDialog]()
                                 {
                                     if (pDialog->m_strMessage == "Exporting geometry")
                                         pDialog->Cancel();
                                 });
                // A timer with interval 0 fires each time the event loop gets its turn, so the
                // lambda runs only when the export lets Qt handle events. It waits for the message
                // "Exporting geometry" so that the cancel falls in the middle of the work; if that
                // text changes, nothing is cancelled and the checks below fail.
                cPress.start(0);
            }
            testing::internal::CaptureStdout();
            const bool bWritten = s.Export(o, strTarget.toStdString());
            testing::internal::GetCapturedStdout();
            // The timer is stopped before the dialog is used again, since a late tick could
            // otherwise cancel it once more. The cancel state is asked for before the reset that
            // prepares the dialog for the next case.
            cPress.stop();
            if (eFault == eCancel)
            {
                EXPECT_TRUE(pManager->CheckCancel());
                pDialog->Reset();
                pDialog->hide();
            }
            EXPECT_FALSE(bWritten) << bGame << " " << eFault;
            if (eFault != eMissingFolder)
            {
                // The old bytes have to survive, so a run that opened and emptied the target
                // before it failed would be caught here. For the missing folder there is no old
                // file, and the test is that none appears.
                EXPECT_EQ(ReadTextFile(strTarget), "previous\n") << bGame << " " << eFault;
            }
            else
            {
                EXPECT_FALSE(QFileInfo::exists(strTarget));
            }
            // Hidden files are listed too, so a temporary file with a leading dot would not go
            // unnoticed. Textures and material files may stay behind after a failed run; anything
            // else next to the target is an error. The folder that stands in for the material file
            // is not listed, as only files are asked for.
            for (const QString& strName : QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden))
                EXPECT_TRUE(strName == "tree.fbx" || strName.endsWith(".png") || strName.endsWith(".gxmat") ||
                            strName.endsWith(".gxgmat"))
                    << strName.toStdString();
        }
}

TEST(FbxExporter, WindVertexCachesBesideTheFile)
{
    struct SCase
    {
        int nFormat;
        bool bFilePerFrame;
        float fLength;
    };
    // Format 2 is a PC2 file and is run with three lengths to check the frame count. Formats 1 and
    // 0 are Maya caches, here once with all frames in one file and once with a file per frame.
    for (const SCase& c : {SCase{2, false, 0.5f}, SCase{2, false, 0.25f}, SCase{2, false, 0.0f},
                           SCase{1, false, 0.2f}, SCase{0, true, 0.2f}})
    {
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("w.fbx").toStdString();
        SFbxScene s;
        // The object takes its name from the material, so the slash ends up in a name from which
        // folders and files are made. It has to become Ba_rk there, or the cache would land one
        // folder deeper.
        s.tree.model.GetAssets()->GetMaterial(1)->m_strName = "Ba/rk";
        SExportOptions o = SFbxScene::ByMaterial();
        o.m_bAnimationWind = true;
        o.m_fAnimationFPS = 30.0f;
        o.m_fAnimationLength = c.fLength;
        o.m_nCacheFBXFormat = c.nFormat;
        o.m_bCacheFBXFilePerFrame = c.bFilePerFrame;
        testing::internal::CaptureStdout();
        const bool bWritten = s.Export(o, strPath);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten) << c.nFormat;
        const QDir cCaches(cFolder.filePath("w_fpc"));
        std::string strObject;
        // The folder is searched for by its beginning instead of being assumed, so a wrong
        // replacement of the slash shows up in the next check with the list of folders that do
        // exist.
        for (const QString& strName : cCaches.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (strName.startsWith("Ba"))
                strObject = strName.toStdString();
        ASSERT_EQ(strObject, "Ba_rk") << testing::PrintToString(cCaches.entryList().join(' ').toStdString());
        const QString strCacheFolder = cCaches.filePath(QString::fromStdString(strObject));
        const SFbxFile sFile = ReadBack(strPath);
        std::set<std::string> setFiles;
        for (const auto& [nId, pRecord] : ObjectsById(sFile))
            if (pRecord->m_strName == "Cache")
                setFiles.insert(FindFbxProperty(*pRecord, "CacheFileName")->m_vValues.back().m_strBytes);
        if (c.nFormat == 2)
        {
            EXPECT_EQ(setFiles.count("w_fpc/Ba_rk/Ba_rk.pc2"), 1u) << testing::PrintToString(setFiles);
            QFile cPc2(strCacheFolder + "/Ba_rk.pc2");
            ASSERT_TRUE(cPc2.open(QIODevice::ReadOnly));
            const QByteArray a = cPc2.readAll();
            // Stops the test before the fixed header of 32 bytes is copied out of a shorter file.
            ASSERT_GE(a.size(), 32);
            // The length is given explicitly because the signature ends in a zero byte, at which a
            // string made from the literal alone would stop.
            EXPECT_EQ(std::string(a.constData(), 12), std::string("POINTCACHE2\0", 12));
            // After the 12 bytes of the signature come the version and the number of points as
            // integers, the start frame and the sample rate as floats, and the number of samples:
            // 12 + 8 + 8 + 4 = 32. They are copied with memcpy because the bytes in the array need
            // not be aligned for these types.
            int32_t anHeader[2];
            float afHeader[2];
            int32_t nSamples = 0;
            std::memcpy(anHeader, a.constData() + 12, 8);
            std::memcpy(afHeader, a.constData() + 20, 8);
            std::memcpy(&nSamples, a.constData() + 28, 4);
            EXPECT_EQ(anHeader[0], 1);
            // The cache follows the control points and not the 24 polygon corners, so corners at
            // one position share a point.
            EXPECT_EQ(anHeader[1], 8) << "the box's distinct positions";
            EXPECT_EQ(afHeader[0], 0.0f);
            EXPECT_EQ(afHeader[1], 1.0f);
            // The header counts exactly the frames the file holds.
            EXPECT_EQ(static_cast<size_t>(a.size()), 32u + 12u * 8u * static_cast<size_t>(nSamples));
            // Half a second at 30 frames per second is 15 samples, and the file is then 32 + 12 x
            // 8 x 15 = 1472 bytes long. A length of 0 leaves the header alone. A quarter of a
            // second gives 7.5 frames, so for it the test asks only for some frames and leaves the
            // rounding open.
            if (c.fLength == 0.5f || c.fLength == 0.0f)
            {
                EXPECT_EQ(nSamples, c.fLength > 0.0f ? 15 : 0);
            }
            else
            {
                EXPECT_GT(nSamples, 0);
            }
        }
        else
        {
            // With one file for all frames the data file has the object's name; with a file per
            // frame each name has the frame added, and the first one is enough here. The XML
            // description is what the FBX names in either case.
            const char* szData = c.nFormat == 1 ? "Ba_rk.mcx" : "Ba_rkFrame0.mc";
            EXPECT_EQ(setFiles.count("w_fpc/Ba_rk/Ba_rk.xml"), 1u) << testing::PrintToString(setFiles);
            const std::string strXml = ReadTextFile(strCacheFolder + "/Ba_rk.xml");
            EXPECT_NE(strXml.find("ChannelName=\"Ba_rk\""), std::string::npos) << strXml;
            // The quotation marks are part of the search for the single file, because OneFile is
            // also the beginning of OneFilePerFrame and would be found in both.
            EXPECT_NE(strXml.find(c.bFilePerFrame ? "OneFilePerFrame" : "\"OneFile\""), std::string::npos);
            const std::string strData = ReadTextFile(strCacheFolder + "/" + szData);
            // The first four bytes name the block type of the Maya container, FOR8 for the 64-bit
            // form and FOR4 for the 32-bit one. FVCA marks an array of float vectors, the form in
            // which the points are stored.
            EXPECT_EQ(strData.substr(0, 4), c.nFormat == 1 ? "FOR8" : "FOR4") << szData;
            EXPECT_NE(strData.find("FVCA"), std::string::npos);
        }
    }
}

TEST(FbxExporter, GrowthAndWindTogetherWriteTheObjectsWithoutCaches)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("g.fbx").toStdString();
    SFbxScene s;
    SExportOptions o = SFbxScene::ByMaterial();
    o.m_bAnimationWind = true;
    o.m_bAnimationGrowth = true;
    o.m_fAnimationFPS = 30.0f;
    o.m_fAnimationLength = 0.2f;
    o.m_nCacheFBXFormat = 2;
    testing::internal::CaptureStdout();
    const bool bWritten = s.Export(o, strPath);
    // Here the captured text is kept, since the warning is part of the behaviour under test: the
    // export succeeds, tells the user that the caches are left out and does not even create their
    // folder.
    const std::string strOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bWritten);
    EXPECT_NE(strOutput.find("<warning> FBX wind caches are not written"), std::string::npos) << strOutput;
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("g_fpc")));
    const std::vector<std::string> vNames = ModelNames(ReadBack(strPath));
    EXPECT_EQ(std::count(vNames.begin(), vNames.end(), "Bark"), 1);
}

namespace
{
// The writer's cache step on its own: an object of the test's making and a spine curve of its scene.
struct CCacheStep : CTreeGeometryFBXExporter
{
    // No Export call runs here, so the context, the path and the FBX manager are put in place by
    // hand before the step can be called. The context is held by address and must outlive this
    // object.
    CCacheStep(CExportContext& rContext, const std::string& strPath) : CTreeGeometryFBXExporter(false)
    {
        m_pContext = &rContext;
        m_strPath = strPath;
        m_pManager = FbxManager::Create();
    }
    // Ends what the constructor began, as no full run does it here.
    ~CCacheStep() override { ResetExport(); }
    FbxNurbsCurve* MakeCurve() { return m_pManager->Make<FbxNurbsCurve>("Spine"); }
};

// Gives the cache only when the geometry has exactly one deformer and that one is a vertex cache
// deformer. Otherwise the result is null, so a second deformer added by mistake fails the test as
// well.
const FbxCache* CacheOf(const FbxGeometryBase& rGeometry)
{
    if (rGeometry.m_vDeformers.size() != 1)
        return nullptr;
    const auto* pDeformer = dynamic_cast<const FbxVertexCacheDeformer*>(rGeometry.m_vDeformers[0]);
    return pDeformer != nullptr ? pDeformer->m_pCache : nullptr;
}
} // namespace

TEST(FbxExporter, ASpineCacheTakesThePointCacheNamesOnlyWithTheObjectsFrames)
{
    // The two runs differ only in whether the object has a triangle. The spine has two points in
    // both, so it is the object's own vertices that decide the cache's names and format.
    for (const bool bVertices : {false, true})
    {
        QTemporaryDir cFolder;
        SExportOptions o;
        o.m_bAnimationWind = true;
        o.m_fAnimationFPS = 10.0f;
        // A fifth of a second at 10 frames per second is two steps, enough to have frames and
        // quick to write.
        o.m_fAnimationLength = 0.2f;
        o.m_nCacheFBXFormat = 2;
        STestTree tree;
        CExportContext cContext(&tree.model, o);
        SExportHierarchy O;
        O.m_strName = "Twig";
        O.m_vSpinePoints.resize(2);
        O.m_vSpinePoints[1].m_af[1] = 1.0f;
        if (bVertices)
        {
            O.m_vVertices.resize(3);
            O.m_vIndices = {0, 1, 2};
        }
        CCacheStep cStep(cContext, cFolder.filePath("t.fbx").toStdString());
        FbxNurbsCurve* pCurve = cStep.MakeCurve();
        testing::internal::CaptureStdout();
        // The mesh argument is null, as there is only the curve to attach a cache to. The deformer
        // that the step hangs on the curve is the result examined below.
        cStep.ExportWindCaches(O, nullptr, pCurve);
        testing::internal::GetCapturedStdout();
        const FbxCache* pCache = CacheOf(*pCurve);
        ASSERT_NE(pCache, nullptr) << bVertices;
        // Without vertices no frames are written: the spine keeps Maya's description file and format.
        EXPECT_EQ(pCache->m_strRelativeFile,
                  bVertices ? "t_fpc/Twig/Twig_Spine.pc2" : "t_fpc/Twig/Twig_Spine.xml");
        EXPECT_EQ(pCache->m_strAbsoluteFile,
                  cFolder.filePath(bVertices ? "t_fpc/Twig/Twig_Spine.pc2" : "t_fpc/Twig/Twig_Spine.xml")
                      .toStdString());
        // The same numbers as in the layout test: 1 for a PC2 file and 2 for a Maya cache.
        // Although PC2 was chosen in the options, the object without vertices must not claim it,
        // because no such file is written.
        EXPECT_EQ(pCache->m_nFormat, bVertices ? 1 : 2);
        EXPECT_EQ(QFileInfo::exists(cFolder.filePath("t_fpc/Twig/Twig_Spine.pc2")), bVertices);
    }
}

namespace
{
// Every mesh vertex of the scene where Assimp's node transforms put it.
std::vector<aiVector3D> WorldPositions(const aiScene* pScene)
{
    // Walks down from the root and passes on the product of the matrices so far, so each vertex
    // comes out in scene coordinates. A mesh that several nodes use is added once for each of
    // them, which is right for instances.
    std::vector<aiVector3D> v;
    std::function<void(const aiNode*, const aiMatrix4x4&)> fnWalk = [&](const aiNode* p, const aiMatrix4x4& m)
    {
        const aiMatrix4x4 g = m * p->mTransformation;
        for (unsigned k = 0; k < p->mNumMeshes; ++k)
        {
            const aiMesh* pMesh = pScene->mMeshes[p->mMeshes[k]];
            for (unsigned i = 0; i < pMesh->mNumVertices; ++i)
                v.push_back(g * pMesh->mVertices[i]);
        }
        for (unsigned k = 0; k < p->mNumChildren; ++k)
            fnWalk(p->mChildren[k], g);
    };
    fnWalk(pScene->mRootNode, aiMatrix4x4());
    return v;
}

int MetadataInt(const aiScene* pScene, const char* szKey)
{
    // The start value -100 can't be an axis or a sign. When the key is missing it is returned
    // unchanged, and the caller's range check then stops the test before the number is used as an
    // index.
    int32_t n = -100;
    EXPECT_TRUE(pScene->mMetaData != nullptr && pScene->mMetaData->Get(szKey, n)) << szKey;
    return n;
}

// Looks at the node itself before its children, depth first, and returns the first match, or null
// when there is none. Names that occur more than once need CollectAiNodes instead.
const aiNode* FindAiNode(const aiNode* p, const std::string& strName)
{
    if (strName == p->mName.C_Str())
        return p;
    for (unsigned k = 0; k < p->mNumChildren; ++k)
        if (const aiNode* q = FindAiNode(p->mChildren[k], strName))
            return q;
    return nullptr;
}

void CollectAiNodes(const aiNode* p, std::vector<const aiNode*>& rv)
{
    rv.push_back(p);
    for (unsigned k = 0; k < p->mNumChildren; ++k)
        CollectAiNodes(p->mChildren[k], rv);
}
} // namespace

// The tree (model Z up, 22.5 tall) stands along the up axis the file declares, for every axis choice of
// the export dialog, with and without "Swap YZ": an application that uses that axis shows it upright.
TEST(FbxExporter, EveryAxisChoiceStandsUpInAssimp)
{
    // The dialog's choices in order and the up axis each names.
    const int anUp[7] = {1, 2, 2, 1, 1, 1, 1};
    for (const bool bSwap : {true, false})
        for (int nAxis = 0; nAxis < 7; ++nAxis)
        {
            SCOPED_TRACE("axis " + std::to_string(nAxis) + (bSwap ? " swapped" : ""));
            QTemporaryDir cFolder;
            const std::string strPath = cFolder.filePath("a.fbx").toStdString();
            SFbxScene s;
            SExportOptions o = SFbxScene::ByMaterial();
            o.m_bTransformSwapYZ = bSwap;
            o.m_nFBXAxis = nAxis;
            testing::internal::CaptureStdout();
            const bool bWritten = s.Export(o, strPath);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(bWritten);
            Assimp::Importer cImporter;
            const aiScene* pScene = cImporter.ReadFile(strPath, 0);
            ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
            const int nUp = MetadataInt(pScene, "UpAxis");
            const int nSign = MetadataInt(pScene, "UpAxisSign");
            EXPECT_EQ(nUp, anUp[nAxis]);
            ASSERT_TRUE(nUp >= 0 && nUp <= 2 && (nSign == 1 || nSign == -1));
            // The limits start beyond any possible height, so the first vertex replaces both. A
            // scene without vertices would leave them there and fail the checks below.
            float fLow = 1e9f, fHigh = -1e9f, fSide = 0.0f;
            for (const aiVector3D& v : WorldPositions(pScene))
            {
                // Multiplying by the declared sign measures the height along the axis the file
                // calls up, so a tree standing on its head would come out with -22.5 as its lowest
                // value.
                const float fHeight = nSign * v[static_cast<unsigned>(nUp)];
                fLow = std::min(fLow, fHeight);
                fHigh = std::max(fHigh, fHeight);
                for (unsigned k = 0; k < 3; ++k)
                    if (k != static_cast<unsigned>(nUp))
                        fSide = std::max(fSide, std::fabs(v[k]));
            }
            // Upright: from the box's foot (-1) to the leaf's tip (22.5); sideways no more than 6.
            EXPECT_NEAR(fLow, -1.0f, 1e-4f);
            EXPECT_NEAR(fHigh, 22.5f, 1e-4f);
            // The widest reach is the leaf corner at x = 6. Absolute values are compared, so a
            // mirrored or turned tree passes as long as it stands upright.
            EXPECT_LE(fSide, 6.0f + 1e-4f);
        }
}

// The wind caches of every layout are found from the FBX file (cache object, deformer, geometry) and
// read by their formats' published layouts: one frame per step with a point per control point, at the
// frame times, and the FBX timeline spans them.
TEST(FbxExporter, WindCachesAreFoundAndReadInEveryLayout)
{
    struct SCase
    {
        int nFormat;
        bool bFilePerFrame;
        const char* szFormat;
    };
    const SCase aCases[] = {
        {0, false, "mcc"}, {0, true, "mcc"}, {1, false, "mcx"}, {1, true, "mcx"}, {2, false, "pc2"}};
    // Ten seconds at three frames per second are 30 frames, each a third of a second apart, so the
    // frame times are not whole numbers and a wrong time scale would show.
    const float fFps = 3.0f, fLength = 10.0f;
    // Layout -> cache -> the points of its last frame.
    std::map<std::string, std::map<std::string, std::vector<float>>> mapLastFrames;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szFormat) + (c.bFilePerFrame ? " per frame" : ""));
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("w.fbx").toStdString();
        SFbxScene s;
        SExportOptions o = SFbxScene::ByMaterial();
        o.m_bAnimationWind = true;
        o.m_fAnimationFPS = fFps;
        o.m_fAnimationLength = fLength;
        o.m_nCacheFBXFormat = c.nFormat;
        o.m_bCacheFBXFilePerFrame = c.bFilePerFrame;
        // Without gusts (their seed follows the test tree's clock-drawn seeds) the layouts compare.
        o.m_bAnimationWindGusting = false;
        testing::internal::CaptureStdout();
        const bool bWritten = s.Export(o, strPath);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten);
        const SFbxFile sFile = ReadBack(strPath);
        const auto mapObjects = ObjectsById(sFile);
        const std::vector<SFbxCacheObject> vCaches = FindFbxCaches(sFile);
        ASSERT_EQ(vCaches.size(), 2u) << "one per object mesh";
        // The full count is 3 x 10 = 30, and the size checks below accept 29 or 30. The timeline
        // is compared in FBX time units, of which one second has 46186158000, so its end must not
        // depend on whether the last frame is written.
        const int nFrames = static_cast<int>(fFps * fLength);
        // The timeline covers the cache: 10 seconds.
        EXPECT_EQ(GlobalProperty(sFile, "TimeSpanStop")->m_vValues.back().m_nInteger, 10 * 46186158000LL);
        for (const SFbxCacheObject& rCache : vCaches)
        {
            SCOPED_TRACE(rCache.m_strName);
            EXPECT_EQ(rCache.m_nFileType, c.nFormat == 2 ? 1 : 2);
            EXPECT_EQ(rCache.m_strAbsoluteFileName,
                      cFolder.filePath(QString::fromStdString(rCache.m_strFileName)).toStdString());
            // An id of 0 means that the search from the cache through its deformer reached no
            // geometry. It is checked before the id is used to look up the control points.
            ASSERT_NE(rCache.m_nGeometry, 0) << "the deformer hangs on a mesh";
            EXPECT_EQ(rCache.m_strGeometry, rCache.m_strName);
            EXPECT_EQ(rCache.m_strChannel, rCache.m_strName);
            SCacheData sData;
            std::string strError;
            // A PC2 file counts in frames and knows nothing of seconds, so its reader needs the
            // frame rate. The Maya description holds its own times and is read without it.
            const bool bRead = c.nFormat == 2
                                   ? ReadPointCache2(rCache.m_strAbsoluteFileName, fFps, sData, strError)
                                   : ReadMayaCache(rCache.m_strAbsoluteFileName, sData, strError);
            ASSERT_TRUE(bRead) << strError;
            if (c.nFormat != 2)
            {
                EXPECT_EQ(sData.m_strFormat, c.szFormat);
                EXPECT_EQ(sData.m_strDistribution, c.bFilePerFrame ? "OneFilePerFrame" : "OneFile");
                // The first frame lies at 0, so the last one lies one step before the count: 30
                // frames at 3 per second end at 29 / 3 = 9.667 seconds.
                EXPECT_NEAR(sData.m_dEnd, (static_cast<double>(sData.m_vFrames.size()) - 1) / fFps, 1e-3);
            }
            // The frame loop's own count: a frame per step of the animation's length.
            ASSERT_GE(sData.m_vFrames.size(), static_cast<size_t>(nFrames - 1));
            ASSERT_LE(sData.m_vFrames.size(), static_cast<size_t>(nFrames));
            // The geometry's points as a flat list of x, y and z, the same arrangement as in a
            // cache frame. The lists can therefore be compared in length and value by value.
            const std::vector<double> vControl =
                FindFbxRecord(mapObjects.at(rCache.m_nGeometry)->m_vChildren, "Vertices")
                    ->m_vValues[0]
                    .m_vReals;
            for (int f = 0; f < static_cast<int>(sData.m_vFrames.size()); ++f)
            {
                const SCacheFrame& rFrame = sData.m_vFrames[static_cast<size_t>(f)];
                EXPECT_NEAR(rFrame.m_dSeconds, f / fFps, 1e-3) << f;
                if (c.nFormat != 2)
                {
                    EXPECT_EQ(rFrame.m_strChannel, rCache.m_strChannel);
                }
                // A deformer replaces the control points one by one, so each frame needs exactly
                // as many values as the mesh has. The check also guards the loop below, which uses
                // the index into both lists.
                ASSERT_EQ(rFrame.m_vPoints.size(), vControl.size()) << f;
            }
            // The test tree's wind sways the points a little about their control points.
            for (size_t i = 0; i < vControl.size(); ++i)
                EXPECT_NEAR(sData.m_vFrames.back().m_vPoints[i], vControl[i], 0.1) << i;
            // The star keeps the layouts with a file per frame apart from those with one file,
            // which have the same format name. Only the last frame is kept, the one in which
            // accumulated differences in time would be largest.
            mapLastFrames[c.szFormat + std::string(c.bFilePerFrame ? "*" : "")][rCache.m_strName] =
                sData.m_vFrames.back().m_vPoints;
        }
    }
    // Every layout holds the same frames.
    const auto& rReference = mapLastFrames.at("pc2");
    // PC2 is the yardstick, and its own entry is compared with itself at no harm. The sizes are
    // checked first so that a layout with fewer points is reported and not read past its end.
    for (const auto& [strLayout, mapCaches] : mapLastFrames)
        for (const auto& [strCache, vPoints] : mapCaches)
        {
            ASSERT_EQ(vPoints.size(), rReference.at(strCache).size()) << strLayout;
            for (size_t i = 0; i < vPoints.size(); ++i)
                EXPECT_NEAR(vPoints[i], rReference.at(strCache)[i], 1e-5f)
                    << strLayout << " " << strCache << " " << i;
        }
}

// Leaves placed from a mesh asset become instances that grow with the export's scale, under a node
// named after their material in each object; card leaves (no mesh asset) stay in the object's mesh.
TEST(FbxExporter, LeafReferencesScaleWithTheExportAndCardLeavesStayInTheMesh)
{
    for (const float fScale : {1.0f, 2.0f})
    {
        SCOPED_TRACE("scale " + std::to_string(fScale));
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("l.fbx").toStdString();
        SFbxScene s;
        SExportOptions o = SFbxScene::ByMaterial();
        // By geometry type: the leaves and the camera-facing leaves are two objects with references of
        // one material.
        o.m_eGrouping = 2;
        o.m_bIncludeLeafReferences = true;
        o.m_nFBXAxis = 2;
        o.m_fTransformScale = fScale;
        CSkin cCard;
        // A single triangle at z 5, apart from the leaf skin of the scene, so that its height
        // shows below where the card ended up.
        MakeTriangleSkin(cCard, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {0, 1, 2});
        struct SLeaf
        {
            int32_t eType;
            int32_t nMesh;
            EyeVec3 vPosition;
        };
        // The two instances come first, as the search for positions below looks only at entries 0
        // and 1. The third has mesh 0 and is the card; its position (9, 9, 9) must have no effect,
        // since its vertices already are where they belong.
        const SLeaf aLeaves[] = {{eExportLeaves, 7, {1, 2, 3}},
                                 {eExportCameraFacingLeaves, 7, {-4, 0.5f, 7}},
                                 {eExportLeaves, 0, {9, 9, 9}}};
        testing::internal::CaptureStdout();
        const bool bWritten =
            s.Export(o, strPath, 1,
                     [&](CExportContext& r)
                     {
                         for (const SLeaf& l : aLeaves)
                         {
                             SExportBatch b = MakeBatch(l.nMesh != 0 ? &s.aSkins[1] : &cCard, 2, l.eType);
                             b.m_nMeshId = l.nMesh;
                             b.m_vLeafPosition = l.vPosition;
                             b.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                             b.m_fLeafRotationAngle = 90.0f;
                             b.m_fScale = 2.0f;
                             r.AddBatch(b);
                         }
                     });
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten);
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strPath, 0);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        std::vector<const aiNode*> vNodes;
        CollectAiNodes(pScene->mRootNode, vNodes);
        int nGroups = 0;
        std::vector<const aiNode*> vInstances;
        for (const aiNode* p : vNodes)
        {
            const std::string strName = p->mName.C_Str();
            // Two objects each have a node named Leaf_Mat, and the second must not be renamed to
            // something like Leaf_Mat_2. That's why the nodes are counted over a full list and not
            // found by name.
            EXPECT_EQ(strName.find("Leaf_Mat_"), std::string::npos) << strName;
            nGroups += strName == "Leaf_Mat" ? 1 : 0;
            if (strName.rfind("Leaf_Mat Instance", 0) == 0)
                vInstances.push_back(p);
        }
        EXPECT_EQ(nGroups, 2) << "one material node in each object";
        ASSERT_EQ(vInstances.size(), 2u) << "the card leaf is no instance";
        for (size_t i = 0; i < vInstances.size(); ++i)
        {
            aiMatrix4x4 m;
            for (const aiNode* p = vInstances[i]; p != nullptr; p = p->mParent)
                m = p->mTransformation * m;
            const aiVector3D vOrigin = m * aiVector3D(0, 0, 0);
            const aiVector3D vTip = m * aiVector3D(0.5f, 1, 0) - vOrigin;
            // Each leaf where the scaled tree has it; (0.5, 1) turned a quarter about Z, times the leaf's
            // 2 and the export's scale.
            float fMiss = 1e9f;
            // The order of nodes in the scene need not be that of the leaves, so each instance is
            // measured against both positions and the nearer one counts. The positions are scaled
            // too: with a scale of 2 the first leaf is expected at (2, 4, 6).
            for (int k = 0; k < 2; ++k)
            {
                const EyeVec3 vWhere = aLeaves[k].vPosition * fScale;
                fMiss = std::min(fMiss, (vOrigin - aiVector3D(vWhere.x, vWhere.y, vWhere.z)).Length());
            }
            EXPECT_NEAR(fMiss, 0.0f, 1e-4f);
            EXPECT_NEAR(vTip.x, -2.0f * fScale, 1e-4f);
            EXPECT_NEAR(vTip.y, 1.0f * fScale, 1e-4f);
            // The corner (0.5, 1) has the length 1.118, which the leaf's own scale of 2 turns into
            // the root of 5, about 2.236. At an export scale of 2 it must be twice that, so the
            // scale is applied once and not twice.
            EXPECT_NEAR(vTip.Length(), std::sqrt(5.0f) * fScale, 1e-4f);
        }
        // The card's triangle is in the leaves object's mesh, at its place (z 5) times the scale.
        const aiNode* pLeaves = FindAiNode(pScene->mRootNode, "Leaves");
        ASSERT_NE(pLeaves, nullptr);
        // The instances' triangles hang on nodes of their own, so the Leaves object has one mesh
        // with the card's single triangle in it.
        ASSERT_EQ(pLeaves->mNumMeshes, 1u);
        const aiMesh* pMesh = pScene->mMeshes[pLeaves->mMeshes[0]];
        EXPECT_EQ(pMesh->mNumFaces, 1u);
        aiMatrix4x4 m;
        for (const aiNode* p = pLeaves; p != nullptr; p = p->mParent)
            m = p->mTransformation * m;
        // The node matrices are included, so it makes no difference whether the export scales the
        // vertices or the nodes: the height is 5 at scale 1 and 10 at scale 2.
        EXPECT_NEAR((m * pMesh->mVertices[0]).z, 5.0f * fScale, 1e-4f);
    }
}

// A game export's root object has no geometry: it carries no mesh (an empty one would be a mesh
// without points in engines).
TEST(FbxExporter, ObjectsWithoutGeometryCarryNoMesh)
{
    // The same two skins go through the game and the mesh path, and both must give the same number
    // of geometries.
    for (const bool bGame : {true, false})
    {
        SCOPED_TRACE(bGame ? "game" : "mesh");
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("g.fbx").toStdString();
        SFbxScene s;
        SExportOptions o = SFbxScene::ByMaterial();
        o.m_bGame = bGame;
        testing::internal::CaptureStdout();
        const bool bWritten = s.Export(o, strPath);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten);
        const SFbxFile sFile = ReadBack(strPath);
        int nMeshes = 0;
        for (const auto& [nId, pRecord] : ObjectsById(sFile))
            if (pRecord->m_strName == "Geometry")
            {
                ++nMeshes;
                const FbxRecord* pVertices = FindFbxRecord(pRecord->m_vChildren, "Vertices");
                ASSERT_NE(pVertices, nullptr);
                EXPECT_FALSE(pVertices->m_vValues.at(0).m_vReals.empty()) << NameOf(*pRecord);
            }
        // The scene groups into Bark and Leaf, one geometry each. A third would belong to an
        // object without vertices, such as the root, and the loop above would also report it by
        // name if its point list were empty.
        EXPECT_EQ(nMeshes, 2) << "the box's and the leaves' meshes only";
    }
}
