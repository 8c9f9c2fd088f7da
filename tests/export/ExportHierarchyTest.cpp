// The object tree: grouping and names, polygons from triangles and quads, and the finishing pass
// (distinct positions, windings, polygon order, ids and bounds).

#include "ExportTestSupport.h"
#include "export/context/ExportContext.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

namespace
{
// A tree with a "Branch" generator whose nodes hang on the root; a "Twig" generator whose nodes hang
// on the first branch node.
struct SGroupedTree
{
    SGroupedTree()
    {
        pBranches = tree.AddSticks(tree.pRootGenerator);
        pBranches->SetName("Branch");
        pTwigs = tree.AddSticks(pBranches);
        pTwigs->SetName("Twig");
        // A generator computes its pending changes on its first property read, which would replace
        // the nodes made here: bring both up to date first.
        pBranches->Update();
        pTwigs->Update();
        for (int i = 0; i < 2; ++i)
            apBranches[i] = AddNode(pBranches, tree.pRoot);
        pTwig = AddNode(pTwigs, apBranches[0]);
    }
    CNode* AddNode(CGenerator* pGenerator, CNode* pParent)
    {
        CNode* pNode = pGenerator->CreateNode(1);
        pNode->SetGenerator(pGenerator);
        pParent->AddChild(pNode, true);
        pGenerator->AddNode(pNode);
        return pNode;
    }
    SExportBatch Batch(CNode* pNode, CSkin* pSkin, int32_t nMaterial = 1)
    {
        SExportBatch b = MakeBatch(pSkin, nMaterial);
        b.m_pNode = pNode;
        b.m_pGenerator = pNode->GetGenerator();
        return b;
    }
    STestTree tree;
    CGenerator* pBranches = nullptr;
    CGenerator* pTwigs = nullptr;
    CNode* apBranches[2] = {};
    CNode* pTwig = nullptr;
};

std::vector<std::string> ChildNames(const SExportHierarchy& rObject)
{
    std::vector<std::string> vNames;
    for (const SExportHierarchy* pChild : rObject.m_vChildren)
        vNames.push_back(pChild->m_strName);
    return vNames;
}
} // namespace

TEST(ExportHierarchy, UniqueNames)
{
    std::set<std::string> setUsed;
    const std::pair<const char*, const char*> aCases[] = {
        {"Branch", "Branch"}, {"Branch", "Branch_2"}, {"Branch", "Branch_3"},
        {"Leaf 1", "Leaf_1"}, {"Leaf 1", "Leaf_2"},   {"My Tree 2.0", "My_Tree_2.0"},
        {"Tree_", "Tree_"},   {"Tree_", "Tree_2"},    {"Branch_3", "Branch_4"},
    };
    for (const auto& [szName, szExpected] : aCases)
    {
        std::string strName = szName;
        EXPECT_EQ(MakeUniqueName(strName, setUsed), szExpected) << szName;
        EXPECT_EQ(strName, szExpected);
    }
}

TEST(ExportHierarchy, GroupsByGeneratorHierarchyToTheLevelAsked)
{
    SGroupedTree g;
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    struct SCase
    {
        int nLevel;
        std::vector<std::string> vRootChildren;
        size_t uiRootPolygons;
    };
    const SCase aCases[] = {{0, {}, 18}, {1, {"Branch", "Branch_2"}, 0}, {2, {"Branch", "Branch_2"}, 0}};
    for (const SCase& c : aCases)
    {
        SExportOptions o;
        o.m_nGroupHierarchyLevel = c.nLevel;
        CExportContext cContext(nullptr, o);
        cContext.AddBatch(g.Batch(g.apBranches[0], &cSkin));
        cContext.AddBatch(g.Batch(g.apBranches[1], &cSkin));
        cContext.AddBatch(g.Batch(g.pTwig, &cSkin));
        cContext.BuildObjectHierarchy();
        EXPECT_EQ(ChildNames(cContext.m_sRoot), c.vRootChildren) << c.nLevel;
        EXPECT_EQ(cContext.m_sRoot.CountPolygons(), c.uiRootPolygons) << c.nLevel;
        if (c.nLevel == 1)
        {
            EXPECT_EQ(cContext.m_sRoot.m_vChildren[0]->CountPolygons(), 12u); // the twig joins its trunk
        }
        if (c.nLevel == 2)
        {
            const SExportHierarchy& rFirst = *cContext.m_sRoot.m_vChildren[0];
            EXPECT_EQ(ChildNames(rFirst), std::vector<std::string>({"Twig"}));
            EXPECT_EQ(rFirst.CountPolygons(), 6u);
        }
    }
}

TEST(ExportHierarchy, GroupsByMaterialAndGeometryType)
{
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    CSkin cBlend;
    MakeBoxSkin(cBlend, EyeVec3(0, 0, 2), 0.5f);
    {
        SExportOptions o;
        o.m_eGrouping = 1;
        o.m_nVertexBlends = 2;
        CExportContext cContext(nullptr, o);
        SExportBatch b = MakeBatch(&cSkin, 3);
        b.m_pBlendSkin = &cBlend;
        b.m_nBlendMaterial = 3;
        cContext.AddBatch(b);
        cContext.m_mapMaterials[3].m_strName = "Bark_Mat";
        cContext.BuildObjectHierarchy();
        EXPECT_EQ(ChildNames(cContext.m_sRoot), std::vector<std::string>({"Bark", "Bark_Blend"}));
    }
    {
        SExportOptions o;
        o.m_eGrouping = 2;
        CExportContext cContext(nullptr, o);
        cContext.AddBatch(MakeBatch(&cSkin, 1, eExportBranches));
        cContext.AddBatch(MakeBatch(&cSkin, 1, eExportCameraFacingLeaves));
        cContext.AddBatch(MakeBatch(&cSkin, 2, eExportBranches));
        cContext.BuildObjectHierarchy();
        EXPECT_EQ(ChildNames(cContext.m_sRoot), std::vector<std::string>({"Branches", "CameraFacingLeaves"}));
        EXPECT_EQ(cContext.m_sRoot.m_vChildren[0]->m_mapPolygons.size(), 2u);
    }
}

TEST(ExportHierarchy, QuadsTrianglesAndDegenerateCorners)
{
    // Quad 0 is good; quad 1 repeats a corner (i2 = i3) and leaves one triangle; the two triangles are
    // one good and one degenerate.
    CSkin cSkin;
    MakeTriangleSkin(cSkin, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}, {0, 1, 2, 0, 1, 4},
                     {0, 1, 2, 3, 0, 1, 2, 2});
    for (bool bGame : {false, true})
    {
        SExportOptions o;
        o.m_bGame = bGame;
        o.m_nGroupHierarchyLevel = 0;
        CExportContext cContext(nullptr, o);
        cContext.AddBatch(MakeBatch(&cSkin, 1));
        cContext.BuildObjectHierarchy();
        const SExportHierarchy& rObject = bGame ? *cContext.m_sRoot.m_vChildren.at(0) : cContext.m_sRoot;
        EXPECT_EQ(rObject.m_nNumQuads, bGame ? 0 : 1);
        EXPECT_EQ(rObject.m_nNumTriangles, bGame ? 3 : 1);
        ASSERT_EQ(rObject.m_mapPolygons.count(1), 1u);
        const SExportPolygon& rLast = rObject.m_mapPolygons.at(1).back();
        EXPECT_FALSE(rLast.IsQuad());
        // The triangle of the repeated corner keeps the first three corners.
        EXPECT_EQ(rObject.m_vVertices[rLast.m_anVertices[2]].m_vPosition.y, 1.0f);
        if (bGame)
        {
            EXPECT_EQ(cContext.m_sRoot.m_vChildren[0]->m_strName, "LOD0");
        }
    }
    // The triangle list alone (no quads): the degenerate one is dropped.
    CSkin cTriangles;
    MakeTriangleSkin(cTriangles, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 1, 2, 0, 1, 3});
    SExportOptions sFlat;
    sFlat.m_nGroupHierarchyLevel = 0;
    CExportContext cContext(nullptr, sFlat);
    cContext.AddBatch(MakeBatch(&cTriangles, 1));
    cContext.BuildObjectHierarchy();
    EXPECT_EQ(cContext.m_sRoot.m_nNumTriangles, 1);
    EXPECT_EQ(cContext.m_sRoot.m_vVertices.size(), 3u);
}

TEST(ExportHierarchy, FinishingMergesPositionsPerInstanceOnly)
{
    SGroupedTree g;
    CSkin cSkin;
    MakeBoxSkin(cSkin, EyeVec3(), 1.0f);
    SExportOptions o;
    o.m_nGroupHierarchyLevel = 0;
    CExportContext cContext(nullptr, o);
    cContext.AddBatch(g.Batch(g.apBranches[0], &cSkin));
    cContext.AddBatch(g.Batch(g.apBranches[1], &cSkin));
    cContext.BuildObjectHierarchy();
    cContext.FinishObject(cContext.m_sRoot, EyeVec3());
    const SExportHierarchy& rRoot = cContext.m_sRoot;
    // Each box has 24 vertices (a normal per face) at 8 corners; the two nodes keep their own corners.
    EXPECT_EQ(rRoot.m_vVertices.size(), 48u);
    EXPECT_EQ(rRoot.m_vIndices.size(), 16u);
    EXPECT_EQ(cContext.m_nNumPolygons, 12);
    EXPECT_EQ(cContext.m_nNumObjects, 1u);
    EXPECT_FLOAT_EQ(rRoot.m_sBounds.vMin.x, -1.0f);
    EXPECT_FLOAT_EQ(rRoot.m_sBounds.vMax.z, 1.0f);
    for (const SExportPolygon& s : rRoot.m_mapPolygons.at(1))
        for (int k = 0; k < 4; ++k)
        {
            ASSERT_LT(s.m_anPoints[k], rRoot.m_vIndices.size());
            const SExportVertex& v = rRoot.m_vVertices[s.m_anVertices[k]];
            const SExportVertex& p = rRoot.m_vVertices[rRoot.m_vIndices[s.m_anPoints[k]]];
            EXPECT_EQ(v.m_pInstance, p.m_pInstance);
        }
}

// Subdivision-branch vertices (no source of their own) join any vertex at their position; the other
// vertices join their own source's or a subdivision vertex's. Which positions join must not depend on
// how the sources' addresses compare (they differ from one run and thread count to another): every
// case runs with the two sources' addresses in both orders.
TEST(ExportHierarchy, FinishingJoinsSubdivisionPositionsWhateverTheSourceAddresses)
{
    struct SVertex
    {
        int nSource; // 0: a subdivision-branch vertex, 1 or 2: a branch vertex of that source
        float x;
    };
    struct SCase
    {
        const char* szName;
        std::vector<SVertex> vVertices;
        std::vector<uint32_t> vPositions; // the position entry of every vertex
    };
    const SCase aCases[] = {
        {"subdivision vertices after two sources", {{1, 1}, {2, 0}, {0, 1}, {0, 0}}, {0, 1, 0, 1}},
        {"sources after a subdivision vertex", {{0, 0}, {1, 0}, {2, 0}, {1, 0}}, {0, 0, 0, 0}},
        {"a second source after a joined one", {{1, 0}, {0, 0}, {2, 0}, {2, 0}}, {0, 0, 1, 1}},
        {"subdivision vertices across nodes", {{0, 0}, {0, 1}, {0, 0}, {1, 2}, {2, 2}}, {0, 1, 0, 2, 3}},
    };
    for (const SCase& c : aCases)
        for (const bool bFirstLower : {true, false})
        {
            SCOPED_TRACE(std::string(c.szName) + (bFirstLower ? ", source 1 lower" : ", source 2 lower"));
            CExportContext cContext(nullptr, SExportOptions());
            SExportHierarchy& rObject = cContext.m_sRoot;
            const uintptr_t auiSources[3] = {0, bFirstLower ? 0x1000u : 0x2000u,
                                             bFirstLower ? 0x2000u : 0x1000u};
            for (const SVertex& s : c.vVertices)
            {
                SExportVertex v;
                v.m_vPosition = EyeVec3(s.x, 0.0f, 0.0f);
                v.m_eGeometryType =
                    static_cast<uint8_t>(s.nSource == 0 ? eExportSubDivBranches : eExportBranches);
                v.m_pInstance = auiSources[s.nSource];
                rObject.m_vVertices.push_back(v);
            }
            // One polygon per vertex (the finishing may reorder them) reads back its position entry.
            for (uint32_t i = 0; i < rObject.m_vVertices.size(); ++i)
            {
                SExportPolygon sPolygon;
                sPolygon.m_anVertices[0] = i;
                rObject.m_mapPolygons[1].push_back(sPolygon);
            }
            cContext.FinishObject(rObject, EyeVec3());
            std::vector<uint32_t> vPositions(c.vVertices.size(), SExportPolygon::c_uiNone);
            for (const SExportPolygon& sPolygon : rObject.m_mapPolygons.at(1))
                vPositions.at(sPolygon.m_anVertices[0]) = sPolygon.m_anPoints[0];
            EXPECT_EQ(vPositions, c.vPositions);
            const uint32_t uiEntries = *std::max_element(c.vPositions.begin(), c.vPositions.end()) + 1;
            EXPECT_EQ(rObject.m_vIndices.size(), uiEntries);
        }
}

TEST(ExportHierarchy, FinishingFlipsWindingsOrdersPolygonsAndNumbersObjects)
{
    CSkin cSkin;
    // A triangle and a quad over one point set; the triangle's corners are blended less than fully.
    MakeTriangleSkin(cSkin, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}, {0, 1, 2, 3});
    struct SCase
    {
        bool bFlipX, bFlipY;
        bool bReversed;
    };
    for (const SCase& c : {SCase{false, false, false}, SCase{true, false, true}, SCase{true, true, false}})
    {
        SExportOptions o;
        o.m_bTransformFlipX = c.bFlipX;
        o.m_bTransformFlipY = c.bFlipY;
        o.m_nGroupHierarchyLevel = 0;
        CExportContext cContext(nullptr, o);
        cContext.AddBatch(MakeBatch(&cSkin, 1));
        SExportBatch b = MakeBatch(&cSkin, 1);
        b.m_nEndQuadIndex = b.m_nFirstQuadIndex = 0; // an empty quad range: its triangles
        cContext.AddBatch(b);
        cContext.BuildObjectHierarchy();
        cContext.FinishObject(cContext.m_sRoot, EyeVec3());
        const std::vector<SExportPolygon>& v = cContext.m_sRoot.m_mapPolygons.at(1);
        ASSERT_EQ(v.size(), 3u);
        // Triangles before quads.
        EXPECT_FALSE(v[0].IsQuad());
        EXPECT_FALSE(v[1].IsQuad());
        EXPECT_TRUE(v[2].IsQuad());
        const SExportVertex& rSecond = cContext.m_sRoot.m_vVertices[v[2].m_anVertices[1]];
        EXPECT_FLOAT_EQ(rSecond.m_vPosition.x + rSecond.m_vAnchor.x, c.bReversed ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(rSecond.m_vPosition.y + rSecond.m_vAnchor.y, c.bReversed ? 1.0f : 0.0f);
    }

    // Ids depth-first; an object without vertices has its bounds at the origin; the subtree box
    // holds the children's.
    CExportContext cContext(nullptr, SExportOptions());
    SExportHierarchy* pA = new SExportHierarchy;
    SExportHierarchy* pA1 = new SExportHierarchy;
    SExportHierarchy* pB = new SExportHierarchy;
    pA->m_vChildren.push_back(pA1);
    cContext.m_sRoot.m_vChildren = {pA, pB};
    pA1->m_vPosition = EyeVec3(1, 2, 3);
    cContext.FinishObject(cContext.m_sRoot, EyeVec3());
    EXPECT_EQ(cContext.m_sRoot.m_nId, 0u);
    EXPECT_EQ(pA->m_nId, 1u);
    EXPECT_EQ(pA1->m_nId, 2u);
    EXPECT_EQ(pB->m_nId, 3u);
    EXPECT_EQ(pB->m_sBounds, EyeBounds(EyeVec3(), EyeVec3()));
    // A pivot from the first child when an object has no polygons.
    EXPECT_FLOAT_EQ(pA->m_vPosition.z, 3.0f);
    // The root takes its first child's pivot before that child is finished.
    EXPECT_FLOAT_EQ(cContext.m_sRoot.m_vPosition.y, 0.0f);
    EXPECT_FLOAT_EQ(pA1->m_vRelativePosition.x, 0.0f);
    cContext.CountHierarchyNodes();
    EXPECT_EQ(cContext.m_nNumObjects, 4u);
}
