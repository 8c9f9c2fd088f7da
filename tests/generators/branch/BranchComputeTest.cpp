// Computing a tree of branches in an interactive and in a batch run: a trunk on the Tree generator and
// branches on the trunk take the generator's values, and "Displacement:Source" keeps its noise default.

#include "support/StandInApp.h"
#include "tests/generators/branch/BranchTestSupport.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/GpuBatch.h"

using namespace BranchTest;

namespace
{
// Stands in for the application of a batch run while it lives.
class CScopedBatchApp : public CStandInApp
{
  public:
    bool IsBatchMode() override { return true; }
};

class BranchCompute : public ::testing::TestWithParam<bool>
{
  protected:
    void SetUp() override
    {
        if (GetParam())
            m_pBatch = std::make_unique<CScopedBatchApp>();
    }
    std::unique_ptr<CScopedBatchApp> m_pBatch;
};

// Values set on the generators before and after the first compute reach every node.
TEST_P(BranchCompute, NodesTakeTheGeneratorValues)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:+ % of parent", 0.0f);
    CGenerator* pBranches = tree.AddBranches(tree.pTrunks, 4, "Branches");
    SBranchModel::SetCurve(pBranches, "Spine:Length:Absolute", 3.0f);
    SBranchModel::SetCurve(pBranches, "Spine:Length:+ % of parent", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_NEAR(pTrunk->m_fSpineLength, 8.0f, 1e-3f);
    EXPECT_TRUE(pTrunk->m_bHasSkin);
    ASSERT_EQ(SBranchModel::Nodes(pBranches).size(), 4u);
    for (CBranchNode* pNode : SBranchModel::Nodes(pBranches))
    {
        EXPECT_NEAR(pNode->m_fSpineLength, 3.0f, 1e-3f);
        EXPECT_TRUE(pNode->m_bHasSkin);
        EXPECT_GT(pNode->m_sLod0.m_cSkin0.m_uiNumIndices, 0u);
    }

    SBranchModel::SetCurve(pBranches, "Spine:Length:Absolute", 5.0f);
    ASSERT_TRUE(tree.Compute());
    for (CBranchNode* pNode : SBranchModel::Nodes(pBranches))
        EXPECT_NEAR(pNode->m_fSpineLength, 5.0f, 1e-3f);
}

// Without displacement assets the source is noise (-2) on the generator and on its nodes.
TEST_P(BranchCompute, DisplacementSourceDefaultsToNoise)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    EyeProperty* pSource = tree.pTrunks->FindProperty("Displacement:Source");
    ASSERT_NE(pSource, nullptr);
    EXPECT_EQ(pSource->GetValue().GetInt(), -2);
    EXPECT_EQ(tree.Trunk()->GetValueInt(CBranchNode::eDisplacementSource), -2);
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pSource->GetChoices(vNames, vValues));
    ASSERT_GE(vNames.size(), 2u);
    EXPECT_EQ(vNames[0], "Noise");
    EXPECT_EQ(vValues[0], -2);
}

// The trunk's skin reaches its generator's GPU batch as branch geometry.
TEST_P(BranchCompute, SkinsReachTheGeneratorBatches)
{
    SBranchModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    std::vector<CSkin*> vSkins;
    pTrunk->CollectGeometryBatches(0, vSkins);
    ASSERT_EQ(vSkins.size(), 1u);
    EXPECT_EQ(vSkins.front(), &pTrunk->m_sLod0.m_cSkin0);
    vSkins.clear();
    pTrunk->CollectSkins(0, vSkins);
    EXPECT_EQ(vSkins.size(), 1u);
    // The box holds every vertex of the skin.
    const EyeBounds cBox = pTrunk->GetBoundingBox();
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        for (int a = 0; a < 3; ++a)
        {
            const float* p = &rSkin.m_pVertices[i].m_vPosition.x;
            EXPECT_GE(p[a], (&cBox.vMin.x)[a] - 1e-4f);
            EXPECT_LE(p[a], (&cBox.vMax.x)[a] + 1e-4f);
        }
}

// Uploading puts skin 0 into a batch of branch geometry (kind 0), or of spine geometry (kind 2) for a
// "Spine only" branch; a hidden generator uploads nothing.
TEST_P(BranchCompute, UploadAddsTheSkinToABatchOfItsKind)
{
    for (const auto& [nSkinType, nKind] : {std::pair{0, 0}, std::pair{3, 2}})
    {
        SBranchModel tree;
        SBranchModel::SetInt(tree.pTrunks, "Skin:Type", nSkinType);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        // One row of one bucket, as the batch rebuild lays them out.
        tree.pTrunks->ResizeGeometryBatches(1);
        tree.pTrunks->m_vGeometryBatches[0].resize(1);
        pTrunk->m_bShown = true;
        pTrunk->UploadGeometry(0, 0, 0, 1, true);
        CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        ASSERT_NE(rSkin.m_pBatch, nullptr) << nSkinType;
        EXPECT_EQ(rSkin.m_pBatch->m_nKind, nKind);
        EXPECT_EQ(rSkin.m_uiBatchVertexEnd - rSkin.m_uiBatchVertexStart, rSkin.m_uiNumVertices);
        EXPECT_TRUE(pTrunk->m_bGeometryUploaded);

        rSkin.m_pBatch = nullptr;
        pTrunk->m_bGeometryUploaded = false;
        tree.pTrunks->SetHidden(true);
        pTrunk->UploadGeometry(0, 0, 0, 1, true);
        EXPECT_EQ(rSkin.m_pBatch, nullptr);
        EXPECT_FALSE(pTrunk->m_bGeometryUploaded);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, BranchCompute, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "Batch" : "Interactive"); });
} // namespace

namespace
{
// A child's wind block comes from the branch's spine samples around its position: blended in the games
// and visual-effects modes; in the legacy modes only the first four words, the weights in the integer
// parts of words 0 and 2 blending apart from their fractions.
TEST(BranchWind, ChildrenReadTheBlockOfTheSpineAtTheirPosition)
{
    SBranchModel tree;
    CBranchNode cNode;
    cNode.m_pGenerator = tree.pTrunks;
    cNode.m_nWindLevel = 2;
    cNode.m_sLod0.m_vSpine.resize(2);
    SSpinePoint& rA = cNode.m_sLod0.m_vSpine[0];
    SSpinePoint& rB = cNode.m_sLod0.m_vSpine[1];
    rA.m_fPercent = 0.4f;
    rB.m_fPercent = 0.6f;
    for (int w = 0; w < 12; ++w)
    {
        rA.m_sBranchWind[w] = static_cast<float>(w);
        rB.m_sBranchWind[w] = static_cast<float>(w) + 2.0f;
    }
    rA.m_sBranchWind[0] = 3500.25f;
    rB.m_sBranchWind[0] = 4500.75f;

    SBranchWindBlock sBlock;
    int32_t nLevel = -1;
    {
        tree.SetWindMode(0);
        cNode.GetBranchWind(sBlock, 0.5f, -1, nLevel);
        EXPECT_EQ(nLevel, 2);
        EXPECT_FLOAT_EQ(sBlock.m_afValues[0], 4000.25f);
        EXPECT_FLOAT_EQ(sBlock.m_afValues[1], 2.0f);
        EXPECT_FLOAT_EQ(sBlock.m_afValues[3], 4.0f);
        // Past the last sample nothing is found: the first four words are 0.
        cNode.GetBranchWind(sBlock, 1.5f, -1, nLevel);
        EXPECT_FLOAT_EQ(sBlock.m_afValues[1], 0.0f);
    }
    {
        tree.SetWindMode(6);
        cNode.GetBranchWind(sBlock, 1.5f, -1, nLevel);
        for (int w = 1; w < 12; ++w)
            EXPECT_FLOAT_EQ(sBlock.m_afValues[w], rB.m_sBranchWind[w]) << w;
    }
}
} // namespace

namespace
{
// A new branch generator starts with noise displacement also when a displacement asset has the id 0,
// which the stored record default would otherwise name.
TEST(BranchDisplacementSource, NewGeneratorsStartWithNoiseWhateverTheAssetIds)
{
    CTreeModel model;
    ASSERT_NE(model.GetAssets(), nullptr);
    model.GetAssets()->AddDisplacement("Bark", 0);
    model.GetAssets()->AddDisplacement("Moss", 1);
    model.RefreshDisplacementChoices(true, true);
    CBranchNode* pTemplate = new CBranchNode;
    pTemplate->BuildPropertyRecords();
    pTemplate->BuildRecordIndexMap();
    model.AddNodeTemplate(pTemplate);
    CGenerator* pGenerator = model.CreateGenerator(pTemplate);
    EyeProperty* pSource = pGenerator->FindProperty("Displacement:Source");
    ASSERT_NE(pSource, nullptr);
    EXPECT_EQ(pSource->GetValue().GetInt(), -2);
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pSource->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-2, -3, 0, 1}));

    // A chosen asset stays chosen when the choices are refreshed again.
    pSource->SetInt(1);
    model.RefreshDisplacementChoices(true, true);
    EXPECT_EQ(pSource->GetValue().GetInt(), 1);
}
} // namespace
