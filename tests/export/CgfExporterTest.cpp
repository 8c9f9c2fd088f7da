// The Lumberyard exporter through the export run, its files read back by our own chunk-file and
// material-file readers: node names and parents per level-of-detail mode, mesh arrays, physics
// proxies, material chunks and sub-material numbers, the ".mtl" attributes with packed textures, the
// project folder of texture references, and a failed run that leaves none of its files.

#include "export/exporters/cgf/CgfExporter.h"
#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "eye/ConstantBuffer.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "platform/OpenGL.h"
#include "support/CgfReader.h"
#include "support/GeneratorTestKinds.h"
#include "support/ShaderTestSupport.h"
#include "support/TestEnvironment.h"
#include "widgets/NoWheelComboBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

namespace
{
// A test tree with the materials Bark (id 2, two-sided) and Leaf (id 7), and box skins for the
// levels of detail: level i holds a Bark box of half size 1 / (i + 1) and, on level 0, a Leaf box.
struct SCgfTree
{
    // The figures chosen here come back in the expected values of the tests. Bark alone is
    // two-sided, which gives it the flags 524418 against Leaf's 524416, and its amount 0.75
    // returns as the BackDiffuseMultiplier of the "Colours" case.
    SCgfTree()
    {
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 2);
        pAssets->GetMaterial(2)->m_bTwoSided = true;
        pAssets->GetMaterial(2)->m_aMaps[CAssets::eMapSubsurfaceAmount].m_vColor =
            EyeVec3(0.75f, 0.75f, 0.75f);
        pAssets->AddMaterial("Leaf", 7);
        // Half sizes are 1, 0.5 and 1/3, so each level is recognised by its extent alone: level 2
        // reaches 100/3 in the file's centimetres.
        for (int i = 0; i < 3; ++i)
            MakeBoxSkin(aSkins[i], EyeVec3(0, 0, 0), 1.0f / static_cast<float>(i + 1));
        // Set apart on the x axis, from 3.5 to 4.5, so its vertices cannot be mistaken for those
        // of a Bark box, which end at 1.
        MakeBoxSkin(cLeafSkin, EyeVec3(4, 0, 0), 0.5f);
    }
    // Options shared by the runs; a test changes only what it is about, such as the texture
    // packing. No transform scale is set here, so the tests compare positions at the default
    // scale.
    static SExportOptions Options(int nLodMode)
    {
        SExportOptions o;
        o.m_bGame = true;
        o.m_eLodMode = nLodMode;
        o.m_nGroupHierarchyLevel = 0;
        o.m_strTextureSaveFormat = "TIFF";
        return o;
    }
    // Collects nLods levels (and the collision objects) and exports them to the path.
    bool Export(const SExportOptions& o, int nLods, const std::string& strPath,
                const std::vector<SExportCollisionObject>& vCollision = {})
    {
        // Each call starts with a new context. It gets the address of the tree's model, and the
        // batches below get the addresses of the skins, so this struct has to outlive the run.
        pContext = std::make_unique<CExportContext>(&tree.model, o);
        for (int nLod = 0; nLod < nLods; ++nLod)
        {
            // The level number has to be set before the batches of that level are added, since
            // AddBatch is not given a level itself.
            pContext->m_sOptions.m_nCurrentLod = nLod;
            pContext->AddBatch(MakeBatch(&aSkins[nLod], 2));
            if (nLod == 0)
                pContext->AddBatch(MakeBatch(&cLeafSkin, 7));
        }
        // Added after all the levels on purpose: the proxy nodes are still expected ahead of the
        // "oak" node, so their place in the file does not follow from the order of these calls.
        for (const SExportCollisionObject& c : vCollision)
            pContext->AddCollisionObject(c);
        // Comes after the last batch, because the materials to collect are those the batches use,
        // and before Export, which writes them.
        pContext->CollectMaterials(nullptr);
        // The exporter's messages are caught so that a failing assertion can print them through
        // strOutput. Google Test allows one capture of stdout at a time, so the matching
        // GetCapturedStdout must run before the next Export.
        testing::internal::CaptureStdout();
        const bool bWritten = pContext->Export(strPath);
        strOutput = testing::internal::GetCapturedStdout();
        return bWritten;
    }
    STestTree tree;
    CSkin aSkins[3];
    CSkin cLeafSkin;
    // Declared after the tree and the skins: members are destroyed in reverse order, so the
    // context goes before the objects it was given pointers to.
    std::unique_ptr<CExportContext> pContext;
    std::string strOutput;
};

// Two equal end points make a sphere and two different ones a capsule: (1,1,1) twice with radius
// 0.5 is expected back as "sphere", (0,0,0) to (0,0,2) with 0.25 as "capsule".
SExportCollisionObject Collision(const EyeVec3& p1, const EyeVec3& p2, float r)
{
    SExportCollisionObject c;
    c.m_vPos1 = p1;
    c.m_vPos2 = p2;
    c.m_fRadius = r;
    return c;
}

// The name of the node's parent node ("" for the top node, whose parent 0 is the material chunk).
std::string ParentName(const SCgfReadFile& f, const SCgfReadNode& n)
{
    // A parent id that belongs to no node gives "" as well, so a lower node with a broken parent
    // fails the comparison with its expected parent name.
    const SCgfReadNode* p = f.FindNodeByChunk(n.m_nParent);
    return p != nullptr ? p->m_strName : "";
}

// Plain distance between a position as the reader returns it and an engine vector; both have to be
// in centimetres already.
float Distance(const std::array<float, 3>& a, const EyeVec3& b)
{
    return std::sqrt((a[0] - b.x) * (a[0] - b.x) + (a[1] - b.y) * (a[1] - b.y) + (a[2] - b.z) * (a[2] - b.z));
}
} // namespace

// Export runs: the billboard pictures of the modes 2 and 3 render with the shared OpenGL context.
class CgfExportRun : public CGLTest
{
};

// The upper-case extension shows that the lookup ignores case. The format belongs to the game
// export alone, so the lookup among the ordinary exporters must find nothing for the same
// extension.
TEST(CgfExporter, RegisteredAsTheLumberyardGameFormat)
{
    CTreeGeometryExporter* p = FindGameExporter("C:/Game/oak.CGF");
    ASSERT_NE(dynamic_cast<CTreeGeometryCGFExporter*>(p), nullptr);
    EXPECT_EQ(FindExporter("oak.cgf"), nullptr);
    EXPECT_EQ(p->GetDescription(), "   Lumberyard");
    EXPECT_EQ(p->GetWindMode(), 3);
    EXPECT_FALSE(p->UsesEngineGrouping());
    EXPECT_FALSE(IsPlannedExportFormat("oak.cgf", true));
}

// Node names and parents, in file order, per level-of-detail mode; the billboard object of the test
// tree (never drawn) holds no card, so its node names no mesh (-1).
TEST_F(CgfExportRun, NodesPerLevelOfDetailMode)
{
    // One run: nLods is the number of mesh levels handed to the exporter, which can differ from
    // the number of levels in the file, because modes 2 and 3 bring in a billboard.
    struct SCase
    {
        int nLodMode;
        int nLods;
        // name, parent name, whether its object is a mesh chunk
        std::vector<std::tuple<std::string, std::string, bool>> vNodes;
    };
    // In mode 2 the billboard follows the last mesh level: two levels take the names "oak" and
    // "$lod1_oak", and the billboard becomes "$lod2_oak". In mode 3 it takes the place of level 0,
    // and the two mesh levels given to the run do not appear at all.
    const SCase aCases[] = {
        {0, 1, {{"oak_group", "", false}, {"oak", "oak_group", true}}},
        {1,
         3,
         {{"oak_group", "", false},
          {"oak", "oak_group", true},
          {"$lod1_oak_group", "oak_group", false},
          {"$lod1_oak", "$lod1_oak_group", true},
          {"$lod2_oak_group", "oak_group", false},
          {"$lod2_oak", "$lod2_oak_group", true}}},
        {2,
         2,
         {{"oak_group", "", false},
          {"oak", "oak_group", true},
          {"$lod1_oak_group", "oak_group", false},
          {"$lod1_oak", "$lod1_oak_group", true},
          {"$lod2_oak_group", "oak_group", false},
          {"$lod2_oak", "$lod2_oak_group", false}}},
        {3, 2, {{"oak_group", "", false}, {"oak", "oak_group", false}}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nLodMode);
        // A folder and a tree of its own for each case, so that no file or context of an earlier
        // mode can satisfy the checks of a later one.
        QTemporaryDir cFolder;
        SCgfTree s;
        const std::string strPath = cFolder.filePath("oak.cgf").toStdString();
        ASSERT_TRUE(s.Export(SCgfTree::Options(c.nLodMode), c.nLods, strPath)) << s.strOutput;
        SCgfReadFile f;
        ASSERT_TRUE(ReadCgfFile(strPath, f));
        EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(f.m_vNodes.size(), c.vNodes.size());
        for (size_t i = 0; i < c.vNodes.size(); ++i)
        {
            const SCgfReadNode& n = f.m_vNodes[i];
            const auto& [strName, strParent, bMesh] = c.vNodes[i];
            EXPECT_EQ(n.m_strName, strName);
            EXPECT_EQ(ParentName(f, n), strParent) << strName;
            // The two kinds of node mark a missing mesh differently: a group node holds object 0,
            // a geometry node without a mesh holds -1.
            const int32_t nNoMesh = strName.find("_group") != std::string::npos ? 0 : -1;
            EXPECT_EQ(f.FindMesh(n.m_nObject) != nullptr, bMesh) << strName;
            // Together with the line above this rules out a dangling reference. For "$lod2_oak" in
            // mode 2 no mesh is found and the object must be exactly -1; for "oak" a mesh is found
            // and the object must be something else.
            EXPECT_EQ(n.m_nObject == nNoMesh, !bMesh) << strName;
            // Geometry nodes draw with the tree's multi-material, chunk 0.
            EXPECT_EQ(n.m_nMaterial, 0) << strName;
        }
        // Every mesh chunk belongs to a node; the levels become smaller boxes.
        EXPECT_EQ(f.m_vMeshes.size(),
                  static_cast<size_t>(std::count_if(c.vNodes.begin(), c.vNodes.end(),
                                                    [](const auto& t) { return std::get<2>(t); })));
        if (c.nLodMode == 1)
        {
            const SCgfReadMesh* pLod2 = f.FindMesh(f.FindNode("$lod2_oak")->m_nObject);
            ASSERT_NE(pLod2, nullptr);
            // Largest absolute coordinate over all vertices. It also shows that the Leaf box stays
            // on level 0, as that box would raise the result from 33.3 to 450.
            float fMax = 0.0f;
            for (const auto& p : pLod2->m_vPositions)
                fMax = std::max({fMax, std::abs(p[0]), std::abs(p[1]), std::abs(p[2])});
            EXPECT_FLOAT_EQ(fMax, 100.0f / 3.0f);
        }
    }
}

// The mesh of level 0: positions in centimetres, unit normals, texture coordinates as they are,
// colour bytes and the occlusion as alpha, topology ids 0, and faces numbered by sub-material.
TEST_F(CgfExportRun, MeshChunkArraysAndSubMaterials)
{
    QTemporaryDir cFolder;
    SCgfTree s;
    CSkin cTriangle;
    // The first corner has three different coordinates, so a swapped, flipped or unscaled axis
    // would change the expected (100, 200, 300).
    MakeTriangleSkin(cTriangle, {EyeVec3(1, 2, 3), EyeVec3(0, 0, 0), EyeVec3(1, 0, 0)}, {0, 1, 2});
    s.pContext.reset();
    SExportOptions o = SCgfTree::Options(0);
    s.pContext = std::make_unique<CExportContext>(&s.tree.model, o);
    // Leaf is added before Bark although its id is higher, so the face order checked below must
    // come from sorting by material id and not from the order of the batches.
    s.pContext->AddBatch(MakeBatch(&s.cLeafSkin, 7));
    s.pContext->AddBatch(MakeBatch(&cTriangle, 2));
    s.pContext->CollectMaterials(nullptr);
    const std::string strPath = cFolder.filePath("tri.cgf").toStdString();
    ASSERT_TRUE(s.pContext->Export(strPath));
    SCgfReadFile f;
    ASSERT_TRUE(ReadCgfFile(strPath, f));
    EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
    ASSERT_EQ(f.m_vMeshes.size(), 1u);
    const SCgfReadMesh& m = f.m_vMeshes[0];
    EXPECT_EQ(m.m_uiFlags, 0);
    EXPECT_EQ(m.m_uiArrays, 7);
    // 24 vertices of the box, four for each of its six sides, plus the three of the triangle. The
    // 13 faces are the box's twelve triangles and the single one.
    EXPECT_EQ(m.m_nVertices, 27);
    EXPECT_EQ(m.m_nTextureVertices, 27);
    EXPECT_EQ(m.m_nFaces, 13);
    // Faces in ascending material id: the Bark triangle (sub-material 0) first, then the Leaf box (1).
    EXPECT_EQ(m.m_vFaces[0][3], 0);
    for (int i = 1; i < 13; ++i)
        EXPECT_EQ(m.m_vFaces[static_cast<size_t>(i)][3], 1) << i;
    // Looks at all three corners because the face may start at any of them. Comparing floats
    // exactly works here, as 100, 200 and 300 have exact representations.
    bool bCorner = false;
    for (int k = 0; k < 3; ++k)
    {
        const auto& p = m.m_vPositions[static_cast<size_t>(m.m_vFaces[0][k])];
        bCorner = bCorner || (p == std::array<float, 3>{100, 200, 300});
    }
    EXPECT_TRUE(bCorner);
    for (size_t i = 0; i < m.m_vNormals.size(); ++i)
    {
        const auto& n = m.m_vNormals[i];
        // Compares the squared length, which is 1 exactly when the length is 1 and needs no square
        // root.
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f) << i;
    }
    EXPECT_EQ(m.m_vTopology, std::vector<int32_t>(27, 0));
    // The Leaf box: red 255, green about half, blue 0, occlusion 1; its corners at 4 +- 0.5.
    for (int k = 1; k < 13; ++k)
        for (int c = 0; c < 3; ++c)
        {
            // Goes through the face's indices instead of assuming a vertex order, so only vertices
            // of faces 1 to 12, the Leaf box, are looked at.
            const size_t v = static_cast<size_t>(m.m_vFaces[static_cast<size_t>(k)][c]);
            EXPECT_EQ(m.m_vColors[v][0], 255);
            // Half of 255 is 127.5, so the tolerance of 1 accepts the result whichever way it was
            // rounded.
            EXPECT_NEAR(m.m_vColors[v][1], 128, 1);
            EXPECT_EQ(m.m_vColors[v][2], 0);
            EXPECT_EQ(m.m_vAlpha[v], 255);
            // Box sides at 350 and 450 both lie 50 from the centre at 400, so one comparison
            // covers the two.
            EXPECT_NEAR(std::abs(m.m_vPositions[v][0] - 400.0f), 50.0f, 1e-3f);
            const auto& t = m.m_vTexCoords[v];
            EXPECT_TRUE((t[0] == 0.0f || t[0] == 1.0f) && (t[1] == 0.0f || t[1] == 1.0f));
        }
}

// Materials 2 and 7 become sub-materials 0 and 1 of the multi-material chunk, followed by the proxy
// and collision materials; two collision objects come before the levels of detail as proxies.
TEST_F(CgfExportRun, MaterialChunksAndPhysicsProxies)
{
    QTemporaryDir cFolder;
    SCgfTree s;
    const std::string strPath = cFolder.filePath("oak.cgf").toStdString();
    ASSERT_TRUE(s.Export(SCgfTree::Options(0), 1, strPath,
                         {Collision(EyeVec3(1, 1, 1), EyeVec3(1, 1, 1), 0.5f),
                          Collision(EyeVec3(0, 0, 0), EyeVec3(0, 0, 2), 0.25f)}));
    SCgfReadFile f;
    ASSERT_TRUE(ReadCgfFile(strPath, f));
    EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
    ASSERT_EQ(f.m_vMaterials.size(), 3u);
    const SCgfReadMaterial& rMulti = f.m_vMaterials[0];
    EXPECT_EQ(rMulti.m_uiChunk, 0u);
    EXPECT_EQ(rMulti.m_strName, "oak");
    EXPECT_EQ(rMulti.m_nSubMaterials, 2);
    EXPECT_EQ(rMulti.m_vPhysics, std::vector<int32_t>({-1, -1}));
    // The names are separated by zero bytes and an extra one closes the list: 9 + 9 + 1 = 19. The
    // length must be passed, because a string built from the literal alone would end after
    // "Bark_Mat".
    EXPECT_EQ(rMulti.m_strNamesBlock, std::string("Bark_Mat\0Leaf_Mat\0\0", 19));
    EXPECT_EQ(f.m_vMaterials[1].m_strName, "oakProxy");
    EXPECT_EQ(f.m_vMaterials[1].m_vPhysics, std::vector<int32_t>({4352}));
    EXPECT_EQ(f.m_vMaterials[2].m_strName, "oakCollide");
    EXPECT_EQ(f.m_vMaterials[2].m_vPhysics, std::vector<int32_t>({4097}));

    std::vector<std::string> vNames;
    for (const SCgfReadNode& n : f.m_vNodes)
        vNames.push_back(n.m_strName);
    EXPECT_EQ(vNames, std::vector<std::string>({"oak_group", "$physics_proxy_1", "$physics_proxy_2", "oak"}));
    // The expected shape of one proxy: its axis from p1 to p2 and its radius, already multiplied
    // by 100 from the values given to Collision above.
    struct SProxy
    {
        const char* szName;
        const char* szKind;
        int32_t nFaces;
        EyeVec3 p1, p2;
        float r;
    };
    // In centimetres, like the meshes.
    const SProxy aProxies[] = {{"$physics_proxy_1", "sphere", 16, {100, 100, 100}, {100, 100, 100}, 50},
                               {"$physics_proxy_2", "capsule", 32, {0, 0, 0}, {0, 0, 200}, 25}};
    for (const SProxy& p : aProxies)
    {
        SCOPED_TRACE(p.szName);
        const SCgfReadNode* pNode = f.FindNode(p.szName);
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(pNode->m_strProperties, p.szKind);
        EXPECT_EQ(pNode->m_nMaterial, 1);
        EXPECT_EQ(ParentName(f, *pNode), "oak_group");
        const SCgfReadMesh* pMesh = f.FindMesh(pNode->m_nObject);
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->m_uiArrays, 4);
        // Two groups of nine: vertex 0 is the tip beyond p1 and 1 to 8 its ring, vertex 9 is the
        // tip beyond p2 and 10 to 17 its ring. The sphere uses the same layout with both rings
        // around one centre.
        EXPECT_EQ(pMesh->m_nVertices, 18);
        // Two fans of eight triangles close the ends and make the sphere's 16 faces; the capsule
        // has 16 more for the eight quads between its rings.
        EXPECT_EQ(pMesh->m_nFaces, p.nFaces);
        EXPECT_TRUE(pMesh->m_vColors.empty());
        // Proxy faces carry the number 1 throughout, unlike mesh faces, whose number is the index
        // of their sub-material.
        for (const auto& face : pMesh->m_vFaces)
            EXPECT_EQ(face[3], 1);
        // The caps on the axis beyond both ends, the rings around them at the radius.
        const EyeVec3 a = p.p1 == p.p2 ? EyeVec3(0, 0, 1) : (p.p2 - p.p1).Normalized();
        // For the capsule the tips are at z = 0 - 25 = -25 and 200 + 25 = 225. The sphere has no
        // axis to normalize, so z is taken, and its tips are at z = 50 and 150.
        EXPECT_NEAR(Distance(pMesh->m_vPositions[0], p.p1 - a * p.r), 0.0f, 1e-3f);
        EXPECT_NEAR(Distance(pMesh->m_vPositions[9], p.p2 + a * p.r), 0.0f, 1e-3f);
        for (size_t j = 1; j <= 8; ++j)
        {
            EXPECT_NEAR(Distance(pMesh->m_vPositions[j], p.p1), p.r, 1e-3f) << j;
            EXPECT_NEAR(Distance(pMesh->m_vPositions[j + 9], p.p2), p.r, 1e-3f) << j;
        }
        // Proxies hold the normal and texture coordinate arrays in full length but filled with
        // zeros, so they must not be held to the unit length that the drawn meshes keep.
        for (const auto& n : pMesh->m_vNormals)
            EXPECT_EQ(n, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(pMesh->m_vTexCoords, (std::vector<std::array<float, 2>>(18, {0.0f, 0.0f})));
        // A closed hull (every edge met once in each direction) whose faces all look away from the
        // middle of the axis.
        std::map<std::pair<int32_t, int32_t>, int> mapEdges;
        // Counts directed edges: a face (a, b, c) adds a-b, b-c and c-a. Two neighbours with the
        // same winding run through their common edge in opposite directions.
        for (const auto& face : pMesh->m_vFaces)
            for (int k = 0; k < 3; ++k)
                ++mapEdges[{face[k], face[(k + 1) % 3]}];
        // Both shapes are convex and this point lies inside them, so the direction from it to a
        // face's centre tells which side is outside.
        const EyeVec3 vMiddle = (p.p1 + p.p2) * 0.5f;
        const auto Point = [pMesh](int32_t i)
        {
            const auto& q = pMesh->m_vPositions[static_cast<size_t>(i)];
            return EyeVec3(q[0], q[1], q[2]);
        };
        for (const auto& face : pMesh->m_vFaces)
        {
            const EyeVec3 A = Point(face[0]), B = Point(face[1]), C = Point(face[2]);
            const EyeVec3 vCentre = (A + B + C) / 3.0f;
            // The cross product gives the face normal by its winding; a positive product with the
            // outward direction means counter-clockwise seen from outside. A face without area
            // gives 0 and fails too.
            EXPECT_GT((B - A).Cross(C - A).Dot(vCentre - vMiddle), 0.0f)
                << face[0] << " " << face[1] << " " << face[2];
        }
        // Only the capsule joins its rings by vertex number: 18 vertices, 32 * 3 / 2 = 48 edges
        // and 32 faces give 18 - 48 + 32 = 2, as a closed hull must. The sphere's two rings have
        // separate numbers, so the rim edges of its fans find no partner.
        if (std::string(p.szKind) == "capsule")
            for (const auto& [e, nCount] : mapEdges)
            {
                EXPECT_EQ(nCount, 1) << e.first << "-" << e.second;
                EXPECT_EQ(mapEdges.count({e.second, e.first}), 1u) << e.first << "-" << e.second;
            }
    }
    // "Billboard only" exports the billboard material alone.
    QTemporaryDir cBillboard;
    SCgfTree b;
    const std::string strBillboard = cBillboard.filePath("oak.cgf").toStdString();
    ASSERT_TRUE(b.Export(SCgfTree::Options(3), 1, strBillboard));
    ASSERT_TRUE(ReadCgfFile(strBillboard, f));
    ASSERT_FALSE(f.m_vMaterials.empty());
    // Bark and Leaf were added to this run as well; neither may appear among the names.
    EXPECT_EQ(f.m_vMaterials[0].m_vSubMaterialNames, std::vector<std::string>({"oak_Billboard_Mat"}));
}

TEST(CgfExporter, TextureFolderRelativeToTheGameProject)
{
    QTemporaryDir cRoot;
    const QString strGame = cRoot.filePath("Game");
    ASSERT_TRUE(QDir().mkpath(strGame + "/Objects/Trees"));
    // The file is created and left empty: its presence alone marks the project folder, whatever it
    // contains.
    QFile cProject(strGame + "/project.json");
    ASSERT_TRUE(cProject.open(QIODevice::WriteOnly));
    cProject.close();
    const struct
    {
        QString strTarget;
        std::string strFolder;
    } aCases[] = {
        {strGame + "/Objects/Trees/oak.cgf", "Objects/Trees/"},
        {strGame + "/oak.cgf", ""},
        {cRoot.filePath("oak.cgf"), ""},
    };
    // The result ends in a slash unless it is empty. It is empty both for a target directly in the
    // project folder and for one with no project above it.
    for (const auto& c : aCases)
        EXPECT_EQ(CgfTextureFolder(c.strTarget.toStdString()), c.strFolder) << c.strTarget.toStdString();
}

// The exported files again, with a packing definition whose outputs are either files or colours.
class CgfMaterialFileTest : public CGLTest
{
  protected:
    // The base class goes first, because the calls after it need the OpenGL context. The cache is
    // emptied so that no program of an earlier test is reused, and glGetError is called until it
    // reports nothing, as one call clears only one error flag.
    void SetUp() override
    {
        CGLTest::SetUp();
        ClearShaderCache(false);
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }
    // The program is unbound before the cache that holds it is cleared. The constant buffer is a
    // global, so values left in it would reach the tests that run next.
    void TearDown() override
    {
        UnbindShaderProgram();
        ClearShaderCache(false);
        g_cConstantBuffer.ResetToDefaults();
    }
    // Output 0 colour (0.4, 0.2, 0.6), output 1 (0, 0, 1) with gloss 0.6, output 2 (0.2, 0.4, 0.6);
    // the definition decides which of them become files.
    static void WritePacker(CScopedShaderApp& rApp, const std::string& strName, const char* szTypes[3])
    {
        // The shader is the same for each definition, so differences between the cases come from
        // the types in the XML alone. The gloss 0.6 in the alpha of output 1 is what the tests
        // expect as shininess: 0.6 * 255 = 153.
        rApp.WriteFile(
            "texture_packing/" + strName + ".fx",
            "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)\n{\n"
            "\tsOutput.m_vTexture0 = float4(0.4, 0.2, 0.6, 1.0);\n"
            "\tsOutput.m_vTexture1 = float4(0.0, 0.0, 1.0, 0.6);\n"
            "\tsOutput.m_vTexture2 = float4(0.2, 0.4, 0.6, 1.0);\n}\n");
        // The name given here is also the value a test puts into m_strTexturePacking, without
        // folder or extension.
        rApp.WriteFile("texture_packing/" + strName + ".xml",
                       "<GrovixTexturePacker Shader=\"" + strName +
                           ".fx\">\n<Texture0 Suffix=\"_Color\" Type=\"" + szTypes[0] +
                           "\"/>\n<Texture1 Suffix=\"_Normal\" Type=\"" + szTypes[1] +
                           "\"/>\n<Texture2 Suffix=\"_Subsurface\" Type=\"" + szTypes[2] +
                           "\"/>\n</GrovixTexturePacker>\n");
    }
};

TEST_F(CgfMaterialFileTest, AttributesTexturesAndPublicParameters)
{
    CScopedShaderApp cApp;
    // The outputs are constant over the whole picture. "Auto" then yields a colour and "Texture"
    // still forces a file, which is why the normal output of "Files" has no texture entry.
    const char* aszFiles[3] = {"Texture", "Auto", "Texture"};
    const char* aszColours[3] = {"Auto", "Auto", "Auto"};
    WritePacker(cApp, "Files", aszFiles);
    WritePacker(cApp, "Colours", aszColours);
    const std::string strGame = cApp.Path("Game");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(strGame + "/Objects/Trees")));
    // Makes "Game" the project folder, so texture references start at "Objects/Trees/" and not at
    // the full path.
    cApp.WriteFile("Game/project.json", "{}");

    struct SExpected
    {
        // "<absent>" is the text the reader returns for an attribute or parameter that is not in
        // the file, which keeps it apart from one that is there but empty.
        std::string strName, strMtlFlags, strDiffuse, strAlphaTest;
        std::vector<std::pair<std::string, std::string>> vTextures;
        std::string strTransmittance, strBackDiffuse;
    };
    struct SCase
    {
        const char* szPacker;
        std::vector<SExpected> vMaterials;
        std::vector<std::string> vTextureFiles;
    };
    // A subsurface texture sets the transmittance to white and the multiplier to 1 for both
    // materials. With colours only, the two-sided Bark gets its own values, while the one-sided
    // Leaf has no transmittance colour and a multiplier of 0.
    const SCase aCases[] = {
        {"Files",
         {{"Bark_Mat",
           "524418",
           "1,1,1",
           "0.3",
           {{"Diffuse", "Objects/Trees/Bark_Color.dds"}, {"Opacity", "Objects/Trees/Bark_Subsurface.dds"}},
           "1,1,1",
           "1"},
          {"Leaf_Mat",
           "524416",
           "1,1,1",
           "<absent>",
           {{"Diffuse", "Objects/Trees/Leaf_Color.dds"}, {"Opacity", "Objects/Trees/Leaf_Subsurface.dds"}},
           "1,1,1",
           "1"}},
         {"Bark_Color.tiff", "Bark_Subsurface.tiff", "Leaf_Color.tiff", "Leaf_Subsurface.tiff"}},
        // Colours only: the two-sided Bark passes its subsurface colour and amount through.
        {"Colours",
         {{"Bark_Mat", "524418", "0.4,0.2,0.6", "0.3", {}, "0.2,0.4,0.6", "0.75"},
          {"Leaf_Mat", "524416", "0.4,0.2,0.6", "<absent>", {}, "<absent>", "0"}},
         {}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szPacker);
        const QString strFolder = QString::fromStdString(strGame + "/Objects/Trees");
        // Both cases export into the same folder, so it is emptied first; project.json lies two
        // levels higher and stays.
        QDir(strFolder).removeRecursively();
        QDir().mkpath(strFolder);
        SCgfTree s;
        SExportOptions o = SCgfTree::Options(0);
        o.m_strTexturePacking = c.szPacker;
        ASSERT_TRUE(s.Export(o, 1, (strFolder + "/oak.cgf").toStdString())) << s.strOutput;
        SCgfMtlFile m;
        ASSERT_TRUE(ReadCgfMtlFile((strFolder + "/oak.mtl").toStdString(), m));
        EXPECT_TRUE(m.m_bBomWithoutDeclaration);
        EXPECT_EQ(m.m_vRootAttributes, (std::vector<std::pair<std::string, std::string>>{
                                           {"MtlFlags", "524544"}, {"vertModifType", "0"}}));
        ASSERT_EQ(m.m_vMaterials.size(), c.vMaterials.size());
        for (size_t i = 0; i < c.vMaterials.size(); ++i)
        {
            const SExpected& e = c.vMaterials[i];
            const SCgfMtlMaterial& r = m.m_vMaterials[i];
            SCOPED_TRACE(e.strName);
            std::vector<std::string> vNames;
            for (const auto& [strKey, strValue] : r.m_vAttributes)
                vNames.push_back(strKey);
            // The order of the attributes is checked along with their names. AlphaTest comes last
            // and is missing altogether when a material has none.
            std::vector<std::string> vOrder = {"Name",     "MtlFlags", "GenMask",      "Diffuse",
                                               "Opacity",  "Specular", "Emissive",     "Shininess",
                                               "LayerAct", "Shader",   "StringGenMask"};
            if (e.strAlphaTest != "<absent>")
                vOrder.push_back("AlphaTest");
            EXPECT_EQ(vNames, vOrder);
            EXPECT_EQ(r.Attribute("Name"), e.strName);
            EXPECT_EQ(r.Attribute("MtlFlags"), e.strMtlFlags);
            EXPECT_EQ(r.Attribute("GenMask"), "2410801000");
            EXPECT_EQ(r.Attribute("Diffuse"), e.strDiffuse);
            EXPECT_EQ(r.Attribute("Opacity"), "1.0");
            EXPECT_EQ(r.Attribute("Specular"), "0.06,0.06,0.06");
            EXPECT_EQ(r.Attribute("Emissive"), "0,0,0");
            // The normal output is a colour in both cases: its gloss 0.6 sets the shininess.
            EXPECT_EQ(r.Attribute("Shininess"), "153");
            EXPECT_EQ(r.Attribute("Shader"), "Vegetation");
            EXPECT_EQ(r.Attribute("StringGenMask"),
                      "%LEAVES%DETAIL_BENDING%NORMAL_MAP%TEMP_VEGETATION%VERTCOLORS");
            EXPECT_EQ(r.Attribute("AlphaTest"), e.strAlphaTest);
            // References keep their order and end in ".dds", while the files checked below end in
            // ".tiff". The material's "_Mat" is not part of the texture name: Bark_Mat refers to
            // Bark_Color.
            EXPECT_EQ(r.m_vTextures, e.vTextures);
            EXPECT_EQ(r.PublicParam("IndirectColor"), "0.25,0.25,0.25");
            EXPECT_EQ(r.PublicParam("TransmittanceColor"), e.strTransmittance);
            EXPECT_EQ(r.PublicParam("BackDiffuseMultiplier"), e.strBackDiffuse);
            // Guards the n - 3 below: n is unsigned and would wrap round to a huge index if there
            // were fewer than three parameters.
            ASSERT_GE(r.m_vPublicParams.size(), 3u);
            const size_t n = r.m_vPublicParams.size();
            EXPECT_EQ(r.m_vPublicParams[n - 3].first, "bendDetailFrequency");
            EXPECT_EQ(r.m_vPublicParams[n - 2].first, "bendDetailBranchAmplitude");
            EXPECT_EQ(r.m_vPublicParams[n - 1].first, "bendDetailLeafAmplitude");
        }
        for (const std::string& strFile : c.vTextureFiles)
            EXPECT_TRUE(QFileInfo::exists(strFolder + "/" + QString::fromStdString(strFile))) << strFile;
    }
}

// A billboard material keeps its own flags and masks, with the alpha test, whatever its two sides.
TEST_F(CgfMaterialFileTest, BillboardMaterialTakesTheBillboardMasks)
{
    CScopedShaderApp cApp;
    const char* aszColours[3] = {"Auto", "Auto", "Auto"};
    WritePacker(cApp, "Colours", aszColours);
    // The billboard pictures render with the render modes of the folders below the top one.
    for (const char* szFolder : {"_Material", "Other"})
    {
        // The scoped application has a folder of its own, so the render modes are copied into it
        // from beside the test program.
        const QDir cModes(QCoreApplication::applicationDirPath() + "/../render_modes/" + szFolder);
        const QString strCopy = QString::fromStdString(cApp.Path("render_modes/")) + szFolder;
        ASSERT_TRUE(QDir().mkpath(strCopy));
        for (const QString& strName : cModes.entryList(QDir::Files))
            QFile::copy(cModes.filePath(strName), strCopy + "/" + strName);
    }
    QTemporaryDir cFolder;
    SCgfTree s;
    SExportOptions o = SCgfTree::Options(3);
    o.m_strTexturePacking = "Colours";
    ASSERT_TRUE(s.Export(o, 1, cFolder.filePath("oak.cgf").toStdString())) << s.strOutput;
    SCgfMtlFile m;
    ASSERT_TRUE(ReadCgfMtlFile(cFolder.filePath("oak.mtl").toStdString(), m));
    ASSERT_EQ(m.m_vMaterials.size(), 1u) << s.strOutput;
    const SCgfMtlMaterial& r = m.m_vMaterials[0];
    EXPECT_EQ(r.Attribute("Name"), "oak_Billboard_Mat");
    // The same flags as the one-sided Leaf in the test above, yet here with an alpha test, so that
    // attribute does not depend on the two-sided flag for a billboard.
    EXPECT_EQ(r.Attribute("MtlFlags"), "524416");
    EXPECT_EQ(r.Attribute("GenMask"), "1002410800000");
    EXPECT_EQ(r.Attribute("StringGenMask"), "%LEAVES%GROVIX_BILLBOARD%TEMP_VEGETATION%VERTCOLORS");
    EXPECT_EQ(r.Attribute("AlphaTest"), "0.3");
}

// A run whose chunk file cannot take its name fails and takes its material file and packed textures
// with it; no temporary file stays.
TEST_F(CgfMaterialFileTest, FailedExportLeavesNoMaterialFileOrTextures)
{
    CScopedShaderApp cApp;
    const char* aszFiles[3] = {"Texture", "Texture", "Texture"};
    WritePacker(cApp, "Files", aszFiles);
    QTemporaryDir cFolder;
    // A folder that already has the chunk file's name cannot be replaced by a file, which makes
    // the export fail at that step.
    ASSERT_TRUE(QDir().mkpath(cFolder.filePath("oak.cgf")));
    SCgfTree s;
    SExportOptions o = SCgfTree::Options(0);
    o.m_strTexturePacking = "Files";
    EXPECT_FALSE(s.Export(o, 1, cFolder.filePath("oak.cgf").toStdString()));
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would show.
    // The one name expected is the folder made above, not a file of the run.
    EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"oak.cgf"}));
    // The context's list of written textures must be emptied along with the files, so that it
    // names nothing that is gone.
    EXPECT_TRUE(s.pContext->m_vTextureFiles.empty());
    // The same run into a free target leaves the chunk file, the material file and six textures.
    QDir(cFolder.filePath("oak.cgf")).removeRecursively();
    SCgfTree t;
    EXPECT_TRUE(t.Export(o, 1, cFolder.filePath("oak.cgf").toStdString())) << t.strOutput;
    QStringList astrFiles =
        QDir(cFolder.path()).entryList({"*.cgf", "*.mtl", "*.tiff"}, QDir::Files | QDir::Hidden);
    // One chunk file, one material file and three textures for each of the two materials: 1 + 1 +
    // 2 * 3 = 8.
    EXPECT_EQ(astrFiles.size(), 8) << astrFiles.join(' ').toStdString();
}

// The game options dialog adapted to the format, with a settings store of its own: fixed axes and
// texture orientation (unchecked and locked), TIFF textures, scale 0.3, vertex blends, and no rows
// for presets, leaf references, bones, hierarchy grouping or vertex packing.
TEST(CgfExporter, GameDialogLocksAxesFormatAndScale)
{
    QTemporaryDir cSettings;
    // The paths are static and apply to QSettings objects made afterwards, so they must be set
    // before the dialog exists; otherwise the user's stored options could change the results.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cSettings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, cSettings.path());
    CTreeModel cModel;
    CTreeGeometryExporter* pExporter = FindGameExporter("oak.cgf");
    ASSERT_NE(pExporter, nullptr);
    CExportMeshDialogGame cDialog(nullptr);
    Ui_CExportMeshDialogGame& u = *cDialog.m_pUi;
    // Checked beforehand so that the exporter has to clear them; boxes that merely start out
    // unchecked would prove nothing. The vertex blends get the opposite treatment below.
    for (QCheckBox* p : {u.m_pTransformSwapYZ, u.m_pTransformFlipX, u.m_pTextureFlipV, u.m_pIncludeBones,
                         u.m_pIncludeLeafReferences, u.m_pTextureUnwrapSplitMergedMaterials})
        p->setChecked(true);
    u.m_pIncludeVertexBlends->setChecked(false);
    EXPECT_TRUE(pExporter->SetupGameDialog(cDialog));
    // Runs after the exporter's own setup, so the checks below also show that the locked values
    // survive it.
    cDialog.Setup({&cModel}, pExporter, "oak.cgf", false);
    const std::pair<QCheckBox*, QLabel*> aLocked[] = {{u.m_pTransformSwapYZ, u.m_pTransformSwapYZLabel},
                                                      {u.m_pTransformFlipX, u.m_pTransformFlipXLabel},
                                                      {u.m_pTransformFlipY, u.m_pTransformFlipYLabel},
                                                      {u.m_pTransformFlipZ, u.m_pTransformFlipZLabel},
                                                      {u.m_pTextureFlipV, u.m_pTextureFlipVLabel}};
    for (const auto& [pCheck, pLabel] : aLocked)
    {
        SCOPED_TRACE(pCheck->objectName().toStdString());
        EXPECT_FALSE(pCheck->isChecked());
        EXPECT_FALSE(pCheck->isEnabled());
        EXPECT_FALSE(pLabel->isEnabled());
    }
    EXPECT_FALSE(u.m_pTextureSaveFormat->isEnabled());
    EXPECT_FALSE(u.m_pTextureSaveFormatLabel->isEnabled());
    // The dialog is never shown, so isVisible would be false for every widget. isVisibleTo tells
    // whether a row would appear once the dialog is open, which is false only for rows that were
    // hidden.
    for (QWidget* p :
         {static_cast<QWidget*>(u.m_pPreset), static_cast<QWidget*>(u.m_pIncludeLeafReferences),
          static_cast<QWidget*>(u.m_pIncludeBones), static_cast<QWidget*>(u.m_pGroupHierarchyLevel),
          static_cast<QWidget*>(u.m_pGroupHierarchyLevelLabel), static_cast<QWidget*>(u.m_pColorPacking),
          static_cast<QWidget*>(u.m_pVertexPacking), static_cast<QWidget*>(u.m_pBillboardVertexPacking)})
        EXPECT_FALSE(p->isVisibleTo(&cDialog)) << p->objectName().toStdString();
    // Reads the options back as an export would get them, so the locks are proven in the result
    // and not only in the widgets.
    const SExportOptions o = cDialog.GetOptions();
    EXPECT_EQ(o.m_strTextureSaveFormat, "TIFF");
    EXPECT_FLOAT_EQ(o.m_fTransformScale, 0.3f);
    EXPECT_EQ(o.m_nVertexBlends, 1);
    EXPECT_FALSE(o.m_bTransformSwapYZ || o.m_bTransformFlipX || o.m_bTransformFlipY || o.m_bTransformFlipZ);
    EXPECT_FALSE(o.m_bTextureFlipV);
    EXPECT_FALSE(o.m_bIncludeBones || o.m_bIncludeLeafReferences || o.m_bTextureUnwrapSplitMergedMaterials);
    EXPECT_EQ(o.m_nGroupHierarchyLevel, 0);
    EXPECT_EQ(std::vector<int>({o.m_nColorRed, o.m_nColorGreen, o.m_nColorBlue, o.m_nColorAlpha}),
              std::vector<int>({2, 3, 4, 1}));
    const QString strDefault = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The path setting lasts for the whole process; without this, later tests would keep their
    // settings in a temporary folder that is deleted when this test ends.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, strDefault);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, strDefault);
}
