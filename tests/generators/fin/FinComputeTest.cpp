// Fins from a mesh asset, the same fins at one and eight threads, and the fin's model-file record (its
// mesh choice and its geometry read back as written).

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "assets/Assets.h"
#include "generators/fin/FinNode.h"
#include "model/geometry/MeshInfo.h"

#include <omp.h>

#include <cmath>
#include <set>

namespace
{
// The id is positive because a node's mesh choice treats some values specially: 0 keeps the
// generator's mesh and -1 means mesh 0, while an id such as 57 is taken as it stands.
constexpr int32_t c_nFinMeshId = 57;

// A fan of nSpokes triangles around the origin, the fin's base, reaching out to y = 1.
void AddFanMesh(CAssets& rAssets, int nSpokes)
{
    // AddMesh returns the mesh's index in GetMeshes(), not its id; the nodes later choose the mesh
    // by the id.
    const unsigned nIndex = rAssets.AddMesh("Fin fan", c_nFinMeshId);
    SMeshInfo& rMesh = rAssets.GetMeshes()[nIndex];
    rMesh.m_vLods.resize(1);
    SMeshData& rLevel = rMesh.m_vLods.front();
    rLevel.m_cExtents.SetEmpty();
    auto Add = [&rLevel](float x, float y)
    {
        SMeshVertex v;
        v.m_vPosition = EyeVec3(x, y, 0.0f);
        v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
        v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
        // x runs from -0.5 to 0.5, so the shift brings u into 0 to 1; y already lies in that
        // range.
        v.m_vTexCoords = EyeVec2(x + 0.5f, y);
        rLevel.m_vVertices.push_back(v);
        rLevel.m_cExtents.Include(v.m_vPosition);
    };
    Add(0.0f, 0.0f);
    // The half circle is open, so it takes one rim vertex more than it has spokes: 7 spokes give 8
    // rim vertices, 9 with the centre.
    for (int i = 0; i <= nSpokes; ++i)
    {
        const float a = 3.14159265f * static_cast<float>(i) / static_cast<float>(nSpokes);
        Add(0.5f * std::cos(a), std::sin(a));
    }
    // Rim vertices start at index 1, after the shared centre. With 7 spokes the last triangle is
    // {0, 7, 8}, which ends on the last vertex. The winding is counter-clockwise seen from +z, in
    // line with the vertex normals.
    for (uint32_t i = 1; i <= static_cast<uint32_t>(nSpokes); ++i)
        rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {0u, i, i + 1});
}

struct SFinTree : BranchTest::SBranchModel
{
    SFinTree()
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 6.0f);
        pFins = AddGeneratorOf<CFinNode>(pTrunks, "Fins");
        // The thread test compares two separately built trees value for value, so the seeds must
        // not differ between them.
        FixSeeds(pFins);
        // FinWordsWithThreads expects exactly this number of fins.
        SetCurve(pFins, "Generation:Frequency", 20.0f);
        SetCurve(pFins, "Fins:Size", 0.25f);
        SetCurve(pFins, "Deformation:Curl", 0.3f);
        SetCurve(pFins, "Deformation:Vertex:Amount", 0.05f);
        SetInt(pFins, "Orientation:Style", 3);
    }
    CGenerator* pFins = nullptr;
};

TEST(FinMesh, FinsTakeTheirMeshAsset)
{
    SFinTree tree;
    ASSERT_NE(tree.model.GetAssets(), nullptr);
    AddFanMesh(*tree.model.GetAssets(), 7);
    // The mesh choice is stored on the nodes, which exist only after a first compute; the second
    // compute then builds them with the fan.
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.pFins->GetNodes().empty());
    for (CNode* pNode : tree.pFins->GetNodes())
        static_cast<CFinNode*>(pNode)->SetSecondValue(0, c_nFinMeshId);
    // The override rebuilds the geometry.
    for (CNode* pNode : tree.pFins->GetNodes())
        pNode->InvalidateGeometry();
    ASSERT_TRUE(tree.Compute());
    for (CNode* pNode : tree.pFins->GetNodes())
    {
        CFinNode* pFin = static_cast<CFinNode*>(pNode);
        EXPECT_EQ(pFin->m_nMeshId, c_nFinMeshId);
        ASSERT_TRUE(pFin->m_bValidPosition);
        // 9 vertices and 7 * 3 = 21 indices can only be the fan: the built-in plate has 25 and 96.
        EXPECT_EQ(pFin->m_sLevel0.m_cSkin.m_uiNumVertices, 9u);
        EXPECT_EQ(pFin->m_sLevel0.m_cSkin.m_uiNumIndices, 21u);
        EXPECT_TRUE(BranchTest::IndicesInside(pFin->m_sLevel0.m_cSkin));
    }
}

// A fin whose mesh level has no vertices builds nothing and stays where the placement put it on the
// trunk, not at the middle of an empty box (the origin).
TEST(FinMesh, AnEmptyMeshLeavesTheFinWhereItWasPlaced)
{
    SFinTree tree;
    AddFanMesh(*tree.model.GetAssets(), 7);
    // The mesh and its one level stay in place and only their content goes, so the fins still find
    // the mesh they ask for.
    SMeshData& rLevel = tree.model.GetAssets()->GetMeshes().back().m_vLods.front();
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_cExtents.SetEmpty();
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.pFins->GetNodes().empty());
    for (CNode* pNode : tree.pFins->GetNodes())
    {
        static_cast<CFinNode*>(pNode)->SetSecondValue(0, c_nFinMeshId);
        pNode->InvalidateGeometry();
    }
    ASSERT_TRUE(tree.Compute());
    // Heights that coincide collapse into one entry, so fins all moved to one common place would
    // leave a single height.
    std::set<float> setHeights;
    for (CNode* pNode : tree.pFins->GetNodes())
    {
        CFinNode* pFin = static_cast<CFinNode*>(pNode);
        EXPECT_EQ(pFin->m_sLevel0.m_cSkin.m_uiNumVertices, 0u);
        const EyeVec3 p = pFin->m_vecStart;
        // The comparison with the origin would let a NaN position through, since NaN equals
        // nothing.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_FALSE(p == EyeVec3()) << "a fin moved to the origin";
        setHeights.insert(p.z);
    }
    // The fins keep their own places along the trunk.
    EXPECT_GT(setHeights.size(), 1u);
}

std::vector<float> FinWordsWithThreads(int nThreads)
{
    // The thread count outlives this function, so the previous one is put back as soon as the tree
    // is computed.
    const int nPrevious = omp_get_max_threads();
    omp_set_num_threads(nThreads);
    SFinTree tree;
    const bool bComputed = tree.Compute();
    omp_set_num_threads(nPrevious);
    // ASSERT_TRUE can't be used here, as it returns without a value and this function returns a
    // vector.
    EXPECT_TRUE(bComputed);
    std::vector<float> vWords;
    for (CNode* pNode : tree.pFins->GetNodes())
    {
        const CSkin& rSkin = static_cast<CFinNode*>(pNode)->m_sLevel0.m_cSkin;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertex& v = rSkin.m_pVertices[i];
            // Seven floats per vertex, in node order and then vertex order, so a changed order
            // shows up as a difference too.
            vWords.insert(vWords.end(), {v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z, v.m_vNormal.x,
                                         v.m_vNormal.y, v.m_vNormal.z, v.m_fBinormalW});
        }
    }
    EXPECT_EQ(tree.pFins->GetNodes().size(), 20u);
    return vWords;
}

TEST(FinCompute, FinsAreTheSameAtOneAndEightThreads)
{
    const std::vector<float> vOne = FinWordsWithThreads(1);
    ASSERT_FALSE(vOne.empty());
    // The comparison is exact, without a tolerance: a single differing bit of rounding between the
    // thread counts fails it.
    EXPECT_EQ(FinWordsWithThreads(8), vOne);
}

class FinModelFile : public CTreeDocumentTestBase
{
};

TEST_F(FinModelFile, TheNodesMeshChoiceAndItsFinsRoundTrip)
{
    CGenerator* pTrunk = AddGenerator(*m_pDocument, "Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    static_cast<CSplineProperty*>(pTrunk->FindProperty("Spine:Orientation:Start angle"))->SetValue(0.5f);
    pTrunk->EyePropertyContainer::Update();
    CGenerator* pFins = AddGenerator(*m_pDocument, "Fin", pTrunk, "Fins");
    ASSERT_NE(pFins, nullptr);
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_FALSE(pFins->GetNodes().empty());
    CFinNode* pFin = static_cast<CFinNode*>(pFins->GetNodes().front());
    ASSERT_TRUE(pFin->m_bValidPosition);
    const uint32_t uiVertices = pFin->m_sLevel0.m_cSkin.m_uiNumVertices;
    ASSERT_GT(uiVertices, 0u);
    // These reference values come from the fin before it is given its choice of -1, and the
    // original is not computed again. The copy builds its fin with -1, so the checks at the end
    // also show that this choice yields the same fin.
    const EyeVec3 vFirst = pFin->m_sLevel0.m_cSkin.m_pVertices[0].m_vPosition;
    // -1 is the node's choice of mesh 0 (the built-in mesh), which keeps the same fin.
    pFin->SetSecondValue(0, -1);
    const std::string strFile = Path("fins.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFile, false, false));

    CTreeDocument& rCopy = NewDocument();
    // The application points at the copy while it is opened and computed, and gets the fixture's
    // own document back at the end.
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFile, false));
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    CGenerator* pRead = nullptr;
    for (CGenerator* pGenerator : rCopy.m_cTreeModel.m_vGenerators)
        if (pGenerator->GetName() == "Fins")
            pRead = pGenerator;
    ASSERT_NE(pRead, nullptr);
    // The fins are compared front to front, which makes sense only if both generators hold the
    // same number of nodes.
    ASSERT_EQ(pRead->GetNodes().size(), pFins->GetNodes().size());
    // The node's type is itself under test, so the cast is a checked one that yields null for
    // another kind of node.
    CFinNode* pReadFin = dynamic_cast<CFinNode*>(pRead->GetNodes().front());
    ASSERT_NE(pReadFin, nullptr) << "a fin generator reads back as fins, not fronds";
    EXPECT_EQ(pReadFin->GetSecondValue(0), -1);
    ASSERT_EQ(pReadFin->m_sLevel0.m_cSkin.m_uiNumVertices, uiVertices);
    EXPECT_LT((pReadFin->m_sLevel0.m_cSkin.m_pVertices[0].m_vPosition - vFirst).Length(), 1e-4f);
    m_pApp->m_pDocument = m_pDocument.get();
}
} // namespace
