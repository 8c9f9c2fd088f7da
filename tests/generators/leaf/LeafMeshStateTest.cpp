// The leaf mesh's per-leaf state as it reaches the vertices (wind lock, sizes, weights, curves) and the
// kind's small answers to the rest of the model.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "generators/leaf/LeafMeshNode.h"
#include "model/graph/Generator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using LeafMeshTest::SLeafModel;

const char* const c_aszLeafStateLockRows[] = {"Wind:Games:Lock to parent", "Wind:VFX:Lock to parent",
                                              "Wind:Legacy UE4/Tessary:Lock to parent", "Wind:Lock to parent"};

// A tree with one leaf on the trunk and leaf meshes on that leaf.
struct SLeafOnLeafModel : SLeafModel
{
    SLeafOnLeafModel() : SLeafModel(1)
    {
        pChildLeaves = model.CreateGenerator(pLeaves->GetTemplateNode());
        pChildLeaves->SetName("Leaves on leaves");
        model.CreateLink(pLeaves, pChildLeaves);
        SetCurve(pChildLeaves, "Generation:Frequency", 3.0f);
        FixSeeds(pChildLeaves);
    }
    void SetLock(bool bLock)
    {
        for (const char* szRow : c_aszLeafStateLockRows)
            if (pChildLeaves->FindProperty(szRow) != nullptr)
                SetBool(pChildLeaves, szRow, bLock);
    }
    std::vector<CLeafMeshNode*> ChildLeaves() const
    {
        std::vector<CLeafMeshNode*> v;
        for (CNode* pNode : pChildLeaves->GetNodes())
            v.push_back(static_cast<CLeafMeshNode*>(pNode));
        return v;
    }
    CGenerator* pChildLeaves = nullptr;
};

struct SLeafStateVertex
{
    EyeVec3 m_vPosition;
    EyeVec3 m_vAnchor;
};

std::vector<SLeafStateVertex> ChildVertices(const SLeafOnLeafModel& rTree)
{
    std::vector<SLeafStateVertex> v;
    for (CLeafMeshNode* pLeaf : rTree.ChildLeaves())
    {
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            v.push_back({rSkin.m_pVertices[i].m_vPosition, rSkin.m_pVertices[i].m_vAnchor});
    }
    return v;
}
} // namespace

// A leaf locked to the wind of the leaf it sits on sways about that leaf's position (its anchor) but
// keeps its own geometry where it was placed.
TEST(LeafMeshWindLock, LockedLeavesKeepTheirGeometryAndTakeTheParentLeafsAnchor)
{
    for (int nWindMode : {6, 7, 2})
    {
        SCOPED_TRACE(nWindMode);
        BranchTest::CScopedWindMode cMode(nWindMode);
        SLeafOnLeafModel tree;
        tree.SetLock(false);
        ASSERT_TRUE(tree.Compute());
        ASSERT_FALSE(tree.ChildLeaves().empty());
        const std::vector<SLeafStateVertex> vFree = ChildVertices(tree);
        ASSERT_FALSE(vFree.empty());

        tree.SetLock(true);
        ASSERT_TRUE(tree.Compute());
        const std::vector<SLeafStateVertex> vLocked = ChildVertices(tree);
        ASSERT_EQ(vLocked.size(), vFree.size());
        const EyeVec3 vParentLeaf = tree.Leaves().at(0)->m_vLeafPosition;
        bool bAnyMoved = false;
        for (size_t i = 0; i < vFree.size(); ++i)
        {
            EXPECT_NEAR((vLocked[i].m_vPosition - vFree[i].m_vPosition).Length(), 0.0f, 1e-4f) << i;
            EXPECT_NEAR((vLocked[i].m_vAnchor - vParentLeaf).Length(), 0.0f, 1e-4f) << i;
            bAnyMoved = bAnyMoved || (vFree[i].m_vAnchor - vParentLeaf).Length() > 1e-3f;
        }
        // The fixture is only telling when the free leaves sit away from the parent leaf.
        EXPECT_TRUE(bAnyMoved);
    }
}

// The kind's fixed answers and the values it hands on from its state.
TEST(LeafMeshAnswers, FixedAnswersAndHandedOnValues)
{
    SLeafModel tree(1);
    tree.pLeaves->AddToCollection(5);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);

    struct SFlagCase
    {
        const char* m_szName;
        std::function<bool(CNode&)> m_fnAsk;
    };
    const SFlagCase aFlags[] = {
        {"AvoidsBreakExtensions", [](CNode& r) { return r.AvoidsBreakExtensions(); }},
        {"IsSecondaryGeometry", [](CNode& r) { return r.IsSecondaryGeometry(); }},
        {"AcceptsChildGenerators", [](CNode& r) { return r.AcceptsChildGenerators(); }},
        {"SharesMaterialChoice", [](CNode& r) { return r.SharesMaterialChoice(); }},
    };
    CNode& rNode = *pLeaf;
    for (const SFlagCase& c : aFlags)
        EXPECT_TRUE(c.m_fnAsk(rNode)) << c.m_szName;

    // The radius received at the attachment is what the leaf answers for its own children.
    pLeaf->m_fParentRadius = 0.375f;
    pLeaf->m_fParentRadius2 = 0.25f;
    float fSecond = 0.0f;
    EXPECT_EQ(rNode.GetRadiusAt(0.5f, 7u, fSecond), 0.375f);
    EXPECT_EQ(fSecond, 0.25f);

    // The material set is the chosen mesh asset.
    for (int32_t nAsset : {-3, -1, 0, 12})
    {
        pLeaf->m_nMeshAsset = nAsset;
        EXPECT_EQ(rNode.GetMaterialSetIndex(0), nAsset);
    }

    std::vector<std::string> vGroups = {"Earlier"};
    rNode.DescribeMaterialGroups(vGroups);
    EXPECT_EQ(vGroups, (std::vector<std::string>{"Earlier", "Leaves:Type"}));

    // The generator's collection once, also through the trunk.
    std::vector<int32_t> vCollections;
    rNode.CollectCollections(vCollections);
    rNode.CollectCollections(vCollections);
    EXPECT_EQ(vCollections, (std::vector<int32_t>{5}));
    vCollections.clear();
    tree.Trunk()->CollectCollections(vCollections);
    EXPECT_EQ(vCollections, (std::vector<int32_t>{5}));

    // "Forces:Align:Match branch parent" and the winding bit.
    for (bool b : {true, false})
    {
        SLeafModel::SetBool(tree.pLeaves, "Forces:Align:Match branch parent", b);
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(tree.Leaves().at(0)->GetForceAlignMatchParent(), b);
    }
    pLeaf = tree.Leaves().at(0);
    pLeaf->m_uFlags = static_cast<uint8_t>(pLeaf->m_uFlags | CLeafMeshNode::eFlagWindingFixed);
    EXPECT_TRUE(pLeaf->HasFixedWinding());
    pLeaf->m_uFlags = static_cast<uint8_t>(pLeaf->m_uFlags & ~CLeafMeshNode::eFlagWindingFixed);
    EXPECT_FALSE(pLeaf->HasFixedWinding());
}
