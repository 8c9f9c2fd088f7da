// Mesh assets read from FBX files: small scenes written with our FBX layer are loaded as mesh levels,
// plainly and through the library's loader. Node selection by name with the nodes below, geometry
// baked to the world in the program's axes, vertices shared per node with their channels, leaf nodes
// named as anchors or instances turned into leaf references numbered by material, and files that are
// no FBX scene refused with the loader's message.

#include "assets/Assets.h"
#include "assets/FbxSceneLoader.h"
#include "model/geometry/MeshInfo.h"
#include "platform/fbx/FbxScene.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
// One mesh node of a fixture scene: one polygon per entry of m_vPolygons (control point numbers).
struct SFixtureMesh
{
    std::string m_strName;
    std::vector<std::array<double, 4>> m_vPoints;
    std::vector<std::vector<int>> m_vPolygons;
    double m_adTranslation[3] = {0.0, 0.0, 0.0};
    double m_adRotation[3] = {0.0, 0.0, 0.0}; // degrees
    // Per control point, when given: normals (x, y, z), texture coordinates (u, v), colours (r, g, b).
    std::vector<double> m_vNormals;
    std::vector<double> m_vTexCoords;
    std::vector<double> m_vColors;
    std::string m_strMaterial; // none when empty
    std::vector<SFixtureMesh> m_vChildren;
};

const std::vector<std::array<double, 4>> c_vTriangle = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};

FbxNode* AddFixtureMesh(FbxManager* pManager, FbxNode* pParent, const SFixtureMesh& rMesh,
                        std::map<std::string, FbxSurfacePhong*>& rmapMaterials)
{
    FbxNode* pNode = pManager->Make<FbxNode>(rMesh.m_strName);
    pParent->AddChild(pNode);
    for (int k = 0; k < 3; ++k)
    {
        pNode->m_adTranslation[k] = rMesh.m_adTranslation[k];
        pNode->m_adRotation[k] = rMesh.m_adRotation[k];
    }
    FbxMesh* pMesh = pManager->Make<FbxMesh>(rMesh.m_strName);
    pMesh->m_vControlPoints = rMesh.m_vPoints;
    FbxLayer* pLayer = pMesh->GetLayer(0);
    // Every channel one value per control point, which each polygon vertex names (by polygon vertex,
    // through the index).
    auto AddElement = [pMesh](FbxLayerElement::EKind eKind, const std::vector<double>& vValues, int nPer)
    {
        FbxLayerElement* pElement = pMesh->CreateElement(eKind, eKind == FbxLayerElement::eUV ? "map1" : "");
        for (size_t i = 0; i < vValues.size(); i += size_t(nPer))
        {
            pElement->m_vDirect.insert(pElement->m_vDirect.end(), vValues.begin() + long(i),
                                       vValues.begin() + long(i) + nPer);
            if (eKind != FbxLayerElement::eUV)
                pElement->m_vDirect.push_back(1.0);
        }
        return pElement;
    };
    if (!rMesh.m_vNormals.empty())
        pLayer->m_pNormals = AddElement(FbxLayerElement::eNormal, rMesh.m_vNormals, 3);
    if (!rMesh.m_vTexCoords.empty())
        pLayer->m_pDiffuseUV = AddElement(FbxLayerElement::eUV, rMesh.m_vTexCoords, 2);
    if (!rMesh.m_vColors.empty())
        pLayer->m_pVertexColors = AddElement(FbxLayerElement::eVertexColor, rMesh.m_vColors, 3);
    int nMaterial = -1;
    if (!rMesh.m_strMaterial.empty())
    {
        FbxSurfacePhong*& rpPhong = rmapMaterials[rMesh.m_strMaterial];
        if (rpPhong == nullptr)
            rpPhong = pManager->Make<FbxSurfacePhong>(rMesh.m_strMaterial);
        nMaterial = pNode->AddMaterial(rpPhong);
        FbxLayerElement* pMaterials = pMesh->CreateElement(FbxLayerElement::eMaterial, "");
        pMaterials->m_nMapping = 5;
        pMaterials->m_vIndex = {nMaterial};
        pLayer->m_pMaterials = pMaterials;
    }
    pNode->SetNodeAttribute(pMesh);
    for (const std::vector<int>& vPolygon : rMesh.m_vPolygons)
    {
        pMesh->BeginPolygon(nMaterial, -1, -1, false);
        for (int c : vPolygon)
            pMesh->AddPolygon(c, -1);
        pMesh->EndPolygon();
    }
    for (FbxLayerElement* pElement : {pLayer->m_pNormals, pLayer->m_pDiffuseUV, pLayer->m_pVertexColors})
        if (pElement != nullptr)
            pElement->m_vIndex = pMesh->m_vPolygonVertices;
    for (const SFixtureMesh& rChild : rMesh.m_vChildren)
        AddFixtureMesh(pManager, pNode, rChild, rmapMaterials);
    return pNode;
}

// Writes the meshes under the root of a binary FBX file; bYUp writes the file in Y-up axes.
std::string WriteFixtureScene(const QTemporaryDir& rFolder, const std::string& strName,
                              const std::vector<SFixtureMesh>& vMeshes, bool bYUp = false)
{
    FbxManager* pManager = FbxManager::Create();
    FbxScene* pScene = pManager->CreateScene("");
    if (bYUp)
        pScene->GetGlobalSettings().m_sAxis = FbxAxisSystem(FbxAxisSystem::eYUp, true, 1, true);
    std::map<std::string, FbxSurfacePhong*> mapMaterials;
    for (const SFixtureMesh& rMesh : vMeshes)
        AddFixtureMesh(pManager, pScene->GetRootNode(), rMesh, mapMaterials);
    const std::string strPath = rFolder.filePath(QString::fromStdString(strName)).toStdString();
    FbxExporter cExporter;
    const bool bWritten = cExporter.Initialize(strPath) && cExporter.Export(pScene);
    pManager->Destroy();
    EXPECT_TRUE(bWritten) << cExporter.GetLastError();
    return strPath;
}

SFixtureMesh Triangle(const std::string& strName, double x, double y, double z)
{
    SFixtureMesh s;
    s.m_strName = strName;
    s.m_vPoints = c_vTriangle;
    s.m_vPolygons = {{0, 1, 2}};
    s.m_adTranslation[0] = x;
    s.m_adTranslation[1] = y;
    s.m_adTranslation[2] = z;
    return s;
}

// The distinct x values of the vertices, which tell the nodes of the fixtures apart.
std::vector<float> SortedXs(const SMeshData& rLevel)
{
    std::vector<float> v;
    for (const SMeshVertex& rVertex : rLevel.m_vVertices)
        v.push_back(rVertex.m_vPosition.x);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}
} // namespace

// Trunk at x 10 with Branch below it at x 20 (its parent's 10 plus its own 10), Twig below Branch,
// and another node called TRUNK at x 40 after a Stem at x 30: a selector takes each node of its name,
// in any letter case, with every mesh below it.
TEST(FbxMeshLoadingTest, SelectorTakesTheNamedNodesAndEverythingBelowThem)
{
    QTemporaryDir cFolder;
    SFixtureMesh sTrunk = Triangle("Trunk", 10, 0, 0);
    SFixtureMesh sBranch = Triangle("Branch", 10, 0, 0);
    sBranch.m_vChildren = {Triangle("Twig", 0, 0, 5)};
    sTrunk.m_vChildren = {sBranch};
    const std::string strPath = WriteFixtureScene(
        cFolder, "tree.fbx", {sTrunk, Triangle("Stem", 30, 0, 0), Triangle("TRUNK", 40, 0, 0)});
    const struct
    {
        const char* m_szSelector;
        std::vector<float> m_vXs; // the distinct vertex x values
        size_t m_nTriangles;
    } c_aCases[] = {
        {"", {10, 11, 20, 21, 30, 31, 40, 41}, 5},
        {"#", {10, 11, 20, 21, 30, 31, 40, 41}, 5},
        {"#trunk", {10, 11, 20, 21, 40, 41}, 4},
        {"#Branch", {20, 21}, 2},
        {"#stem", {30, 31}, 1},
        {"#Leaf", {}, 0},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szSelector);
        CAssets cAssets(nullptr);
        CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Bark", -1)];
        rMesh.m_bUnitized = false;
        rMesh.m_vLods[0].m_strFilename = strPath + c.m_szSelector;
        CCapturedOutput cOutput(false);
        EXPECT_EQ(cAssets.LoadMeshFile(rMesh, 0), c.m_nTriangles > 0);
        const SMeshData& rLevel = rMesh.m_vLods[0];
        EXPECT_EQ(rLevel.m_vIndices.size(), 3 * c.m_nTriangles);
        // Positions come back at the file's size once the unitizing base is applied again.
        std::vector<float> vXs;
        for (const SMeshVertex& rVertex : rLevel.m_vVertices)
            vXs.push_back(std::round(rVertex.m_vPosition.x * rLevel.m_fOrigScale * 1000.0f) / 1000.0f);
        std::sort(vXs.begin(), vXs.end());
        vXs.erase(std::unique(vXs.begin(), vXs.end()), vXs.end());
        EXPECT_EQ(vXs, c.m_vXs);
        if (c.m_nTriangles == 0)
            EXPECT_NE(cOutput.Text().find("<warning>Mesh [" + strPath + "] failed to load."),
                      std::string::npos)
                << cOutput.Text();
        else
            EXPECT_TRUE(rLevel.m_bLoaded);
    }
}

// Within one node equal polygon vertices share one vertex, with the normal, texture coordinates and
// colour of the file; a second node with the very same geometry keeps vertices of its own. A Y-up
// file comes out Z up.
TEST(FbxMeshLoadingTest, VerticesAreSharedPerNodeWithTheirChannelsInTheProgramsAxes)
{
    QTemporaryDir cFolder;
    SFixtureMesh sQuad;
    sQuad.m_strName = "Quad";
    sQuad.m_vPoints = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 3, 0, 1}, {0, 3, 0, 1}};
    sQuad.m_vPolygons = {{0, 1, 2, 3}};
    sQuad.m_vNormals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    sQuad.m_vTexCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    sQuad.m_vColors = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0.5, 0.5};
    SFixtureMesh sCopy = sQuad;
    sCopy.m_strName = "Copy";
    for (bool bYUp : {false, true})
    {
        SCOPED_TRACE(bYUp ? "Y up" : "Z up");
        const std::string strPath =
            WriteFixtureScene(cFolder, bYUp ? "y.fbx" : "z.fbx", {sQuad, sCopy}, bYUp);
        SMeshData sLevel;
        sLevel.m_strFilename = strPath;
        ASSERT_TRUE(sLevel.LoadFile());
        ASSERT_EQ(sLevel.m_vVertices.size(), 8u);
        ASSERT_EQ(sLevel.m_vIndices.size(), 12u);
        // The file's point (x, y, z) of a Y-up file is the program's (x, -z, y).
        auto World = [bYUp](float x, float y, float z)
        { return bYUp ? EyeVec3(x, -z, y) : EyeVec3(x, y, z); };
        struct SCorner
        {
            EyeVec3 m_vPosition;
            EyeVec2 m_vTexCoords;
            EyeVec3 m_vColor;
        };
        const SCorner aCorners[] = {{World(0, 0, 0), {0, 0}, {1, 0, 0}},
                                    {World(2, 0, 0), {1, 0}, {0, 1, 0}},
                                    {World(2, 3, 0), {1, 1}, {0, 0, 1}},
                                    {World(0, 3, 0), {0, 1}, {0.5f, 0.5f, 0.5f}}};
        for (size_t nNode = 0; nNode < 2; ++nNode)
        {
            // Each node's vertices follow each other; its triangles name only them.
            for (size_t i = 0; i < 6; ++i)
            {
                const uint32_t uiIndex = sLevel.m_vIndices[6 * nNode + i];
                EXPECT_GE(uiIndex, 4 * nNode);
                EXPECT_LT(uiIndex, 4 * nNode + 4);
            }
            for (const SCorner& rCorner : aCorners)
            {
                SCOPED_TRACE(nNode);
                const auto it =
                    std::find_if(sLevel.m_vVertices.begin() + long(4 * nNode),
                                 sLevel.m_vVertices.begin() + long(4 * nNode + 4),
                                 [&](const SMeshVertex& v)
                                 { return (v.m_vPosition - rCorner.m_vPosition).Length() < 1e-5f; });
                ASSERT_NE(it, sLevel.m_vVertices.begin() + long(4 * nNode + 4));
                EXPECT_LT((it->m_vNormal - World(0, 0, 1)).Length(), 1e-5f);
                EXPECT_EQ(it->m_vTexCoords, rCorner.m_vTexCoords);
                EXPECT_LT((it->m_vColor - rCorner.m_vColor).Length(), 1e-5f);
            }
        }
    }
}

// A file may hold a not-a-number texture coordinate: corners at one place with a number and without
// one stay vertices of their own, and every corner keeps its own coordinates.
TEST(FbxMeshLoadingTest, ANotANumberCoordinateLeavesTheOtherCornersTheirOwnVertices)
{
    QTemporaryDir cFolder;
    SFixtureMesh sFan;
    sFan.m_strName = "Fan";
    sFan.m_vPoints = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    sFan.m_vPolygons = {{0, 3, 4}, {1, 3, 4}, {2, 3, 4}};
    const double dNan = std::numeric_limits<double>::quiet_NaN();
    sFan.m_vTexCoords = {dNan, 0, 0.5, 0, 1, 0, 1, 1, 0, 1};
    SMeshData sLevel;
    sLevel.m_strFilename = WriteFixtureScene(cFolder, "fan.fbx", {sFan});
    sLevel.LoadFile();
    ASSERT_EQ(sLevel.m_vIndices.size(), 9u);
    EXPECT_EQ(sLevel.m_vVertices.size(), 5u);
    for (uint32_t uiIndex : sLevel.m_vIndices)
        ASSERT_LT(uiIndex, sLevel.m_vVertices.size());
    EXPECT_EQ(sLevel.m_vVertices[sLevel.m_vIndices[3]].m_vTexCoords, EyeVec2(0.5f, 0.0f));
    EXPECT_EQ(sLevel.m_vVertices[sLevel.m_vIndices[6]].m_vTexCoords, EyeVec2(1.0f, 0.0f));
    EXPECT_NE(sLevel.m_vIndices[0], sLevel.m_vIndices[3]);
}

// Leaf mesh nodes whose names hold "anchor" or "instance" give leaf references at their place, their
// materials numbered from 1 in the order the names first appear (none counts as a name of its own),
// and no geometry; a node named so that has children is geometry like any other. The references
// come from the whole file whatever the selector.
TEST(FbxMeshLoadingTest, AnchorAndInstanceLeavesBecomeLeafReferencesNumberedByMaterial)
{
    QTemporaryDir cFolder;
    SFixtureMesh sFirst = Triangle("LeafAnchor_01", 1, 2, 3);
    sFirst.m_strMaterial = "bark";
    SFixtureMesh sSecond = Triangle("INSTANCE", 4, 5, 6);
    sSecond.m_adRotation[2] = 90.0;
    SFixtureMesh sThird = Triangle("leaf_anchor_02", 7, 8, 9);
    sThird.m_strMaterial = "bark";
    SFixtureMesh sHolder = Triangle("anchor", 20, 0, 0);
    sHolder.m_vChildren = {sThird};
    const std::string strPath =
        WriteFixtureScene(cFolder, "leaves.fbx", {Triangle("Stem", 30, 0, 0), sFirst, sSecond, sHolder});
    const struct
    {
        const char* m_szSelector;
        std::vector<float> m_vXs;
    } c_aSelections[] = {{"", {20, 21, 30, 31}}, {"#Stem", {30, 31}}};
    for (const auto& rSelection : c_aSelections)
    {
        SCOPED_TRACE(rSelection.m_szSelector);
        TFbxSceneHolder pScene;
        CreateFbxScene(pScene, strPath);
        ASSERT_TRUE(pScene && pScene->ImportScene());
        SMeshData sLevel;
        sLevel.m_strFilename = strPath + rSelection.m_szSelector;
        pScene->ReadMeshData(sLevel);
        EXPECT_EQ(SortedXs(sLevel), rSelection.m_vXs);
        ASSERT_EQ(sLevel.m_vLeafReferences.size(), 3u);
        // Row r of a rotation is where the node's axis r goes.
        const float c_afTurned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
        const float c_afIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const struct
        {
            EyeVec3 m_vPosition;
            int32_t m_nGroup;
            const float (*m_pafRotation)[3];
        } c_aExpected[] = {{EyeVec3(1, 2, 3), 1, c_afIdentity},
                           {EyeVec3(4, 5, 6), 2, c_afTurned},
                           {EyeVec3(27, 8, 9), 1, c_afIdentity}};
        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const SMeshLeafReference& r = sLevel.m_vLeafReferences[i];
            EXPECT_LT((r.m_vPosition - c_aExpected[i].m_vPosition).Length(), 1e-5f);
            EXPECT_EQ(r.m_nMaterialGroup, c_aExpected[i].m_nGroup);
            EXPECT_EQ(r.m_nTriangle, -1);
            EXPECT_EQ(r.m_fDistance, 0.0f);
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    EXPECT_NEAR(r.m_mRotation[row][col], c_aExpected[i].m_pafRotation[row][col], 1e-5f)
                        << row << ", " << col;
        }
    }
}

// Files that hold no FBX scene the reader can follow load nothing, with the loader's warning and
// an empty level, and nothing else happens.
TEST(FbxMeshLoadingTest, FilesThatAreNoFbxSceneLoadNothing)
{
    QTemporaryDir cFolder;
    const std::string strGood = WriteFixtureScene(cFolder, "good.fbx", {Triangle("Stem", 0, 0, 0)});
    std::ifstream cGood(strGood, std::ios::binary);
    const std::string strBytes((std::istreambuf_iterator<char>(cGood)), std::istreambuf_iterator<char>());
    auto Write = [&cFolder](const std::string& strName, const std::string& strText)
    {
        const std::string strPath = cFolder.filePath(QString::fromStdString(strName)).toStdString();
        std::ofstream(strPath, std::ios::binary) << strText;
        return strPath;
    };
    const struct
    {
        const char* m_szCase;
        std::string m_strPath;
    } c_aCases[] = {
        {"cut in half", Write("half.fbx", strBytes.substr(0, strBytes.size() / 2))},
        {"header only", Write("header.fbx", strBytes.substr(0, 27))},
        {"empty", Write("empty.fbx", "")},
        {"OBJ text", Write("text.fbx", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")},
        {"missing", cFolder.filePath("none.fbx").toStdString()},
        // One of the reader's own consistency checks fails (a skin weight on a vertex the mesh does
        // not have): that aborted the program.
        {"inconsistent for the reader", std::string(GROVIX_TEST_DATA_DIR) + "/fbx/skin_weight_outside.fbx"},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        CAssets cAssets(nullptr);
        CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Bark", -1)];
        rMesh.m_vLods[0].m_strFilename = c.m_strPath;
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(cAssets.LoadMeshFile(rMesh, 0));
        // The reader's reason follows in brackets where it gave one.
        EXPECT_NE(cOutput.Text().find("<warning>Mesh [" + c.m_strPath + "] failed to load"),
                  std::string::npos)
            << cOutput.Text();
        EXPECT_TRUE(rMesh.m_vLods[0].m_vVertices.empty());
        EXPECT_TRUE(rMesh.m_vLods[0].m_vIndices.empty());
    }
    CAssets cAssets(nullptr);
    CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Bark", -1)];
    rMesh.m_vLods[0].m_strFilename = c_aCases[5].m_strPath;
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(cAssets.LoadMeshFile(rMesh, 0));
    EXPECT_NE(
        cOutput.Text().find("failed to load (the FBX reader found the file inconsistent (out_idx != nullptr"),
        std::string::npos)
        << cOutput.Text();
}

// A mesh node without a normal layer gets the normals of its faces as they are wound after loading,
// a corner shared by two faces their mean; a node with normals keeps its own, also in the same file.
TEST(FbxMeshLoadingTest, AMeshWithoutNormalsGetsTheNormalsOfItsFaces)
{
    QTemporaryDir cFolder;
    // A fold: triangle 0 1 2 faces +Z, triangle 0 3 1 faces +Y; they share corners 0 and 1. Each corner's
    // u coordinate names it (0.1 per corner).
    SFixtureMesh sFold;
    sFold.m_strName = "Fold";
    sFold.m_vPoints = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    sFold.m_vPolygons = {{0, 1, 2}, {0, 3, 1}};
    sFold.m_vTexCoords = {0.0, 0, 0.1, 0, 0.2, 0, 0.3, 0};
    // A triangle of its own whose normals lean away from its face: they are the file's and stay.
    SFixtureMesh sGiven = Triangle("Given", 5, 0, 0);
    sGiven.m_vTexCoords = {0.5, 0, 0.6, 0, 0.7, 0};
    sGiven.m_vNormals = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    const std::string strPath = WriteFixtureScene(cFolder, "fold.fbx", {sFold, sGiven});

    const float s = 1.0f / std::sqrt(2.0f);
    const std::map<int, EyeVec3> mapFront = {
        {0, EyeVec3(0, s, s)}, {1, EyeVec3(0, s, s)}, {2, EyeVec3(0, 0, 1)}, {3, EyeVec3(0, 1, 0)},
        {5, EyeVec3(1, 0, 0)}, {6, EyeVec3(1, 0, 0)}, {7, EyeVec3(1, 0, 0)}};
    const struct
    {
        const char* m_szCase;
        bool m_bFlipNormals;
    } c_aCases[] = {{"as stored", false}, {"normals flipped", true}};
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        CAssets cAssets(nullptr);
        CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Fold", -1)];
        rMesh.m_bFlipNormals = c.m_bFlipNormals;
        rMesh.m_vLods[0].m_strFilename = strPath;
        ASSERT_TRUE(cAssets.LoadMeshFile(rMesh, 0));
        const SMeshData& rLevel = rMesh.m_vLods[0];
        ASSERT_EQ(rLevel.m_vVertices.size(), mapFront.size());
        for (const SMeshVertex& v : rLevel.m_vVertices)
        {
            const int nCorner = static_cast<int>(std::lround(v.m_vTexCoords.x * 10.0f));
            ASSERT_EQ(mapFront.count(nCorner), 1u) << nCorner;
            const EyeVec3 vExpected = c.m_bFlipNormals ? -mapFront.at(nCorner) : mapFront.at(nCorner);
            EXPECT_NEAR((v.m_vNormal - vExpected).Length(), 0.0f, 1e-5f)
                << "corner " << nCorner << ": " << v.m_vNormal.x << " " << v.m_vNormal.y << " "
                << v.m_vNormal.z;
        }
    }
}
