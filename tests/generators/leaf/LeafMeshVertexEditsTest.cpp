// Stored vertex edits on a leaf mesh: the records of the front and back meshes are bound to the
// freshly built skins and their moves and turns applied, a changed vertex count raises message 102,
// and the kind names its two meshes.

#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "model/graph/FreehandData.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Generator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The record the test's edit services keep: a move for every vertex of the skin it is bound to, the
// vertex count it was made for, and what was asked of it.
struct SLeafTestVertexEdits
{
    EyeVec3 m_vMove;
    uint32_t m_uiVertexCount = 0;
    CSkin* m_pSkin = nullptr;
    int32_t m_nSide = -1;
    int32_t m_nBinds = 0;
    int32_t m_nRotations = 0;
};

SLeafTestVertexEdits& AsLeafTestEdits(SVertexEdits& rEdits)
{
    return *reinterpret_cast<SLeafTestVertexEdits*>(&rEdits);
}

// Registers the test record with the vertex-edit services while it lives.
class CLeafVertexEditServices
{
  public:
    CLeafVertexEditServices() : m_sPrevious(g_sVertexEditServices)
    {
        g_sVertexEditServices.m_pfnCreate = [](int32_t, int32_t)
        {
            return std::shared_ptr<SVertexEdits>(reinterpret_cast<SVertexEdits*>(new SLeafTestVertexEdits),
                                                 [](SVertexEdits* p) { delete &AsLeafTestEdits(*p); });
        };
        // A count that no longer fits resets the record to the new mesh.
        g_sVertexEditServices.m_pfnBindToMesh = [](SVertexEdits& rEdits, CNode*, CSkin* pSkin, int32_t nSide,
                                                   int32_t)
        {
            SLeafTestVertexEdits& r = AsLeafTestEdits(rEdits);
            ++r.m_nBinds;
            r.m_pSkin = pSkin;
            r.m_nSide = nSide;
            const bool bReset = r.m_uiVertexCount != 0 && r.m_uiVertexCount != pSkin->m_uiNumVertices;
            r.m_uiVertexCount = pSkin->m_uiNumVertices;
            if (bReset)
                r.m_vMove = EyeVec3();
            return bReset;
        };
        g_sVertexEditServices.m_pfnApplyMoves = [](SVertexEdits& rEdits)
        {
            SLeafTestVertexEdits& r = AsLeafTestEdits(rEdits);
            for (uint32_t i = 0; r.m_pSkin != nullptr && i < r.m_pSkin->m_uiNumVertices; ++i)
                r.m_pSkin->m_pVertices[i].m_vPosition += r.m_vMove;
        };
        g_sVertexEditServices.m_pfnApplyRotations = [](SVertexEdits& rEdits)
        { ++AsLeafTestEdits(rEdits).m_nRotations; };
    }
    ~CLeafVertexEditServices() { g_sVertexEditServices = m_sPrevious; }

  private:
    SVertexEditServices m_sPrevious;
};

bool LeafRaised(CGenerator* pGenerator, CNode* pNode, int32_t nMessage)
{
    pGenerator->m_cMessages.Collect();
    for (const SMessageSet& set : pGenerator->m_cMessages.m_vMessages)
        if (set.m_nMessage == nMessage &&
            set.m_setReporters.count(static_cast<SMessageReporterObject*>(pNode)) != 0)
            return true;
    return false;
}

std::vector<EyeVec3> LeafPositions(const CSkin& rSkin)
{
    std::vector<EyeVec3> v;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        v.push_back(rSkin.m_pVertices[i].m_vPosition);
    return v;
}
} // namespace

TEST(LeafMeshVertexEdits, TheKindNamesItsTwoMeshes)
{
    CLeafMeshNode cLeaf;
    EXPECT_TRUE(cLeaf.SupportsVertexEdits());
    ASSERT_EQ(cLeaf.GetVertexEditSkinCount(), 2);
    EXPECT_EQ(cLeaf.GetVertexEditSkinName(0), "Front");
    EXPECT_EQ(cLeaf.GetVertexEditSkinName(1), "Back");
    EXPECT_EQ(cLeaf.GetVertexEditSkinName(2), "Error");
}

TEST(LeafMeshVertexEdits, StoredEditsMoveTheBuiltVertices)
{
    LeafMeshTest::SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    const std::vector<EyeVec3> vBuilt = LeafPositions(pLeaf->m_sLod.m_cFront);
    ASSERT_FALSE(vBuilt.empty());

    CLeafVertexEditServices cServices;
    pLeaf->EnsureVertexEditTable();
    SVertexEdits* pEdits = pLeaf->GetMeshEdits(0, 0, true);
    ASSERT_NE(pEdits, nullptr);
    SLeafTestVertexEdits& rEdits = AsLeafTestEdits(*pEdits);
    rEdits.m_vMove = EyeVec3(0.0f, 0.0f, 2.5f);
    const int32_t nBindsBefore = rEdits.m_nBinds;

    // The next build of the leaf carries the move; the record is bound to the new front skin.
    tree.pLeaves->m_cMessages.Clear();
    pLeaf->BuildLeafMesh(pLeaf->m_nMeshAsset, pLeaf->m_sLod, 0.0f, pLeaf->m_mFrame);
    const std::vector<EyeVec3> vEdited = LeafPositions(pLeaf->m_sLod.m_cFront);
    ASSERT_EQ(vEdited.size(), vBuilt.size());
    for (size_t i = 0; i < vBuilt.size(); ++i)
    {
        EXPECT_NEAR(vEdited[i].x, vBuilt[i].x, 1e-5f) << i;
        EXPECT_NEAR(vEdited[i].z, vBuilt[i].z + 2.5f, 1e-4f) << i;
    }
    EXPECT_EQ(rEdits.m_nBinds, nBindsBefore + 1);
    EXPECT_EQ(rEdits.m_pSkin, &pLeaf->m_sLod.m_cFront);
    EXPECT_EQ(rEdits.m_nSide, 0);
    EXPECT_EQ(rEdits.m_nRotations, 1);
    EXPECT_FALSE(LeafRaised(tree.pLeaves, pLeaf, 102));

    // Edits made for another vertex count are reset: message 102, and the mesh is built as it is.
    rEdits.m_uiVertexCount = static_cast<uint32_t>(vBuilt.size()) + 1;
    pLeaf->BuildLeafMesh(pLeaf->m_nMeshAsset, pLeaf->m_sLod, 0.0f, pLeaf->m_mFrame);
    EXPECT_TRUE(LeafRaised(tree.pLeaves, pLeaf, 102));
    const std::vector<EyeVec3> vReset = LeafPositions(pLeaf->m_sLod.m_cFront);
    ASSERT_EQ(vReset.size(), vBuilt.size());
    for (size_t i = 0; i < vBuilt.size(); ++i)
        EXPECT_NEAR(vReset[i].z, vBuilt[i].z, 1e-5f) << i;
}
