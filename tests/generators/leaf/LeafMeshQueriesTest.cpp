// What a leaf mesh answers the rest of the program through the node interface: its season state (a
// leaf that left the ground is blown away and takes no material), whether leaf collision may knock it
// out, the wind block its children take, which of its state bits a build rewrites, and that a leaf
// the tree does not show (hidden ancestor, not grown yet) stays out of exports and draws.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "eye/EyeMultiProperty.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using LeafMeshTest::SLeafModel;
using Model = BranchTest::SBranchModel;

// The season rows of the leaves without variance: start offset 0, time scale 1, the given drop time
// and ground duration.
void SetSeasonRows(CGenerator* pLeaves, float fDrop, float fGround)
{
    const std::pair<const char*, float> aRows[] = {{"Season:Start offset", 0.0f},
                                                   {"Season:Time scale", 1.0f},
                                                   {"Season:Drop time", fDrop},
                                                   {"Season:Fallen:Ground duration", fGround}};
    for (const auto& [szName, fValue] : aRows)
    {
        CSplineProperty* pCurve = Model::Curve(pLeaves, szName);
        ASSERT_NE(pCurve, nullptr);
        pCurve->SetVariance(0.0f);
        Model::SetCurve(pLeaves, szName, fValue);
    }
}

size_t ExportedBatches(CTreeModel& rModel, const std::vector<CLeafMeshNode*>& vLeaves)
{
    SExportOptions sOptions;
    CExportContext cContext(&rModel, sOptions);
    for (CLeafMeshNode* pLeaf : vLeaves)
        pLeaf->CollectExportBatches(&cContext);
    return cContext.m_vBatches.size();
}
} // namespace

// The season state the node interface answers: the leaf's season value, blown away once it has left
// the ground, or as soon as it has fallen while the timeline hides dropped leaves. A blown-away leaf
// takes the material -9 and is not built.
TEST(LeafMeshSeasonState, LeafThatLeftTheGroundIsBlownAway)
{
    SLeafModel tree(3);
    SetSeasonRows(tree.pLeaves, 0.5f, 0.3f);
    // The list's row takes a material of the library (a single row of material 0 is taken as it is,
    // without a season test).
    tree.model.GetAssets()->AddMaterial("Leaf", 3);
    EyeMultiProperty* pList = GetMaterialListProperty(tree.pLeaves, CLeafMeshNode::eType);
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetRowCount(), 1u);
    pList->GetRow(0).at(0)->SetInt(3);
    tree.pLeaves->EyePropertyContainer::Update();
    const struct
    {
        float fSeason;
        bool bShowDropped;
        bool bBlownAway;
    } aCases[] = {
        {0.2f, true, false},  // on the tree
        {0.2f, false, false}, // on the tree, dropped leaves hidden
        {0.7f, true, false},  // fallen, lying on the ground
        {0.7f, false, true},  // fallen while dropped leaves are hidden
        {0.9f, true, true},   // past the ground duration
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.fSeason << " " << c.bShowDropped);
        tree.model.m_sTimelineData.m_fSeason = c.fSeason;
        tree.model.m_sTimelineData.m_bSeasonShowDroppedLeaves = c.bShowDropped;
        tree.Compute();
        const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
        ASSERT_EQ(vLeaves.size(), 3u);
        for (CLeafMeshNode* pLeaf : vLeaves)
        {
            CNode* pNode = pLeaf;
            const SNodeSeasonState sState = pNode->GetSeasonState();
            EXPECT_NEAR(sState.m_fSeasonPosition, c.fSeason, 1e-5f);
            EXPECT_EQ(sState.m_bBlownAway, c.bBlownAway);
            int32_t nMaterial = 5;
            int32_t nGeometry = 5;
            GetSeasonMaterialForNode(tree.pLeaves, pLeaf, CLeafMeshNode::eType, nMaterial, nGeometry, true,
                                     nullptr);
            EXPECT_EQ(nMaterial, c.bBlownAway ? -9 : 3);
            EXPECT_EQ(nGeometry == -9, c.bBlownAway);
            // The compute took the same material and built only the leaves still there.
            EXPECT_EQ(pLeaf->m_nMaterial, c.bBlownAway ? -9 : 3);
            EXPECT_EQ(static_cast<bool>(pLeaf->m_bValidPosition), !c.bBlownAway);
            EXPECT_EQ(pLeaf->m_sLod.m_cFront.m_uiNumVertices > 0, !c.bBlownAway);
        }
    }
}

// A child on a leaf takes the wind block of the leaf's first vertex only when the leaf has a usable
// mesh asset; the built-in leaf mesh, a missing asset or an unplaced leaf answer the wind mode's
// default block.
TEST(LeafMeshChildWind, BuiltInOrUnusableMeshAnswersTheDefaultBlock)
{
    SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    ASSERT_GT(pLeaf->m_sLod.m_cFront.m_uiNumVertices, 0u);
    // A mesh asset of its own: the built-in leaf registered in the asset library.
    CAssets* pAssets = tree.model.GetAssets();
    const unsigned nIndex = pAssets->AddMesh("Own leaf", 41);
    static_cast<SMeshInfo&>(pAssets->GetMeshes()[nIndex]) = tree.model.m_sLeafMeshUp;
    const int32_t nOwnMesh = pAssets->GetMeshes()[nIndex].m_nID;
    for (int i = 0; i < 12; ++i)
        pLeaf->m_sLod.m_cFront.m_pVertices[0].m_sBranchWind.m_afWords[i] = 0.5f + static_cast<float>(i);
    SBranchWindBlock sDefault;
    DefaultBranchWind(sDefault, CTreeModel::GetWindMode(&tree.model));
    ASSERT_NE(sDefault.m_afValues[0], 0.5f);

    const struct
    {
        int32_t nMesh;
        bool bPlaced;
        bool bOwnBlock;
    } aCases[] = {
        {nOwnMesh, true, true}, {-3, true, false}, {nOwnMesh + 1000, true, false}, {nOwnMesh, false, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nMesh << " " << c.bPlaced);
        pLeaf->m_nMeshAsset = c.nMesh;
        pLeaf->m_bValidPosition = c.bPlaced;
        SBranchWindBlock sBlock;
        int32_t nLevel = -1;
        CNode* pNode = pLeaf;
        pNode->GetBranchWind(sBlock, 0.5f, -1, nLevel);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(sBlock.m_afValues[i],
                      c.bOwnBlock ? 0.5f + static_cast<float>(i) : sDefault.m_afValues[i])
                << i;
    }
}

// A level-0 build decides the back-side bit from the material and the winding bit from its own
// repair, whatever the bits held before; a further level's build leaves the winding bit alone.
TEST(LeafMeshBuild, BackSideAndWindingBitsAreRewrittenByTheBuild)
{
    SLeafModel tree(1);
    Model::SetBool(tree.pLeaves, "Leaves:Fix winding", false);
    CAssets* pAssets = tree.model.GetAssets();
    pAssets->AddMaterial("Leaf", 0);
    pAssets->AddMaterial("Leaf back", 7);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    ASSERT_TRUE(pLeaf->m_bValidPosition);
    ASSERT_EQ(pLeaf->m_nMaterial, 0);
    const uint8_t uStale = CLeafMeshNode::eFlagBackSide | CLeafMeshNode::eFlagWindingFixed;

    const struct
    {
        bool bBackMaterial;
        float x;
        bool bBackBit;
        bool bWindingBit;
    } aCases[] = {{false, 0.0f, false, false}, {true, 0.0f, true, false}, {false, 0.5f, false, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bBackMaterial << " " << c.x);
        pAssets->GetMaterial(0)->m_nBackMaterialID = c.bBackMaterial ? 7 : -1;
        pLeaf->m_uFlags = static_cast<uint8_t>(pLeaf->m_uFlags | uStale);
        SLeafMeshLod sLevel;
        SLeafMeshLod& rLevel = c.x == 0.0f ? pLeaf->m_sLod : sLevel;
        pLeaf->BuildLeafMesh(pLeaf->m_nMeshAsset, rLevel, c.x, pLeaf->m_mFrame);
        ASSERT_GT(rLevel.m_cFront.m_uiNumVertices, 0u);
        EXPECT_EQ((pLeaf->m_uFlags & CLeafMeshNode::eFlagBackSide) != 0, c.bBackBit);
        EXPECT_EQ((pLeaf->m_uFlags & CLeafMeshNode::eFlagWindingFixed) != 0, c.bWindingBit);
        EXPECT_EQ(rLevel.m_cBack.m_uiNumVertices > 0, c.bBackBit);
    }
}

// Only leaves the tree shows are exported: a hidden branch, a hidden leaf and a leaf that the growth
// playback has not grown yet keep their leaves out; the model's visibility says the same.
TEST(LeafMeshExport, LeavesTheTreeDoesNotShowStayOut)
{
    SLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 2u);
    CNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_EQ(vLeaves[0]->GetParentNode(), pTrunk);
    ASSERT_EQ(ExportedBatches(tree.model, vLeaves), 2u);

    const struct
    {
        const char* szName;
        bool bTrunkHidden;
        bool bFirstHidden;
        bool bFirstNotGrown;
        size_t nBatches;
    } aCases[] = {{"shown", false, false, false, 2u},
                  {"hidden branch", true, false, false, 0u},
                  {"hidden leaf", false, true, false, 1u},
                  {"leaf not grown", false, false, true, 1u}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        pTrunk->SetHidden(c.bTrunkHidden);
        vLeaves[0]->SetHidden(c.bFirstHidden);
        vLeaves[0]->m_bGrowthHidden = c.bFirstNotGrown;
        EXPECT_EQ(ExportedBatches(tree.model, vLeaves), c.nBatches);
        EXPECT_EQ(vLeaves[0]->IsVisibleInTree(false), c.nBatches == 2u);
        EXPECT_EQ(vLeaves[1]->IsVisibleInTree(false), !c.bTrunkHidden);
    }
    pTrunk->SetHidden(false);
    vLeaves[0]->SetHidden(false);
    vLeaves[0]->m_bGrowthHidden = false;
}
