// The leaf-mesh kind: its schema, leaves computed on branches (the same across runs and thread counts),
// fallen leaves, bounds, export batches, children on mesh anchors and its node record.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/leaf/LeafMeshTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"
#include "support/ModelWords.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "eye/EyeMultiProperty.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/GeneratorPropertyAccess.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numeric>

namespace
{
using LeafMeshTest::AddAnchoredLeafMesh;
using LeafMeshTest::SLeafModel;

std::vector<uint32_t> ComputeWithThreads(int nThreads)
{
    const int nPrevious = omp_get_max_threads();
    omp_set_num_threads(nThreads);
    SLeafModel tree(8);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Local Orientation:Sky influence", 0.3f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Deformation:Curl", 0.2f);
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Flip", true);
    const bool bComputed = tree.Compute();
    omp_set_num_threads(nPrevious);
    EXPECT_TRUE(bComputed);
    return tree.SkinWords();
}
} // namespace

TEST(LeafMeshSchema, SeedRowsThenTheRecordsInOrder)
{
    SLeafModel tree;
    CLeafMeshNode* pTemplate = static_cast<CLeafMeshNode*>(tree.pLeaves->GetTemplateNode());
    const TPropertyRecords& vRecords = pTemplate->GetPropertyRecords();
    ASSERT_EQ(vRecords.size(), 112u);
    std::vector<int32_t> vOrder = pTemplate->GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), 112u);
    EXPECT_EQ(
        pTemplate->GetRandomSeedNames(),
        (std::vector<std::string>{"Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors"}));

    // The generator's rows: the six seed rows, then the records in property-bar order.
    std::vector<std::string> vNames;
    for (size_t i = 0; i < tree.pLeaves->GetPropertyCount(); ++i)
        vNames.push_back(tree.pLeaves->GetProperty(i)->GetName());
    const auto itFirst = std::find(vNames.begin(), vNames.end(), "Random Seeds:Generation");
    ASSERT_NE(itFirst, vNames.end());
    std::vector<std::string> vExpected = {"Random Seeds:Generation",    "Random Seeds:Forces",
                                          "Random Seeds:Leaves",        "Random Seeds:LOD",
                                          "Random Seeds:Vertex colors", "Random Seeds:Randomize all"};
    for (int32_t r : vOrder)
        vExpected.push_back(vRecords[static_cast<size_t>(r)].m_strName);
    ASSERT_GE(static_cast<size_t>(vNames.end() - itFirst), vExpected.size());
    EXPECT_EQ(std::vector<std::string>(itFirst, itFirst + static_cast<std::ptrdiff_t>(vExpected.size())),
              vExpected);
    EXPECT_EQ(vExpected[6], "Forces:Align:Style");
    EXPECT_EQ(vExpected[vExpected.size() - 2], "Collision:Sphere threshold");
    EXPECT_EQ(vExpected.back(), "Lightmap:Weight");

    // A few records the computation reads by position, with their defaults and choices.
    EXPECT_EQ(vRecords[CLeafMeshNode::eSize].m_strName, "Leaves:Size");
    EXPECT_FLOAT_EQ(vRecords[CLeafMeshNode::eSize].GetDefaultFloat(), 1.0f);
    EXPECT_EQ(vRecords[CLeafMeshNode::eType].m_strName, "Leaves:Type");
    EXPECT_TRUE(vRecords[CLeafMeshNode::eType].m_bMaterialList);
    EXPECT_EQ(vRecords[CLeafMeshNode::eSensitivityAnchor].GetDefaultInt(), 2);
    EXPECT_EQ(vRecords[75].m_vChoiceNames.size(), 6u);
    EXPECT_EQ(vRecords[CLeafMeshNode::eVertexSeed].GetDefaultInt(), 15000);
    EXPECT_TRUE(vRecords[CLeafMeshNode::eVertexSeed].m_bRandomizable);
    EXPECT_EQ(vRecords[57].m_nSeedIndex, 1);
    EXPECT_EQ(vRecords[60].m_nSeedIndex, 2);
    EXPECT_EQ(vRecords[CLeafMeshNode::eMeshLod].m_nSeedIndex, -1);

    // A second build changes nothing.
    pTemplate->BuildPropertyRecords();
    EXPECT_EQ(pTemplate->GetPropertyRecords().size(), 112u);
    EXPECT_EQ(pTemplate->GetPropertyOrder().size(), 112u);
    std::sort(vOrder.begin(), vOrder.end());
    std::vector<int32_t> vAll(112);
    std::iota(vAll.begin(), vAll.end(), 0);
    EXPECT_EQ(vOrder, vAll);
}

TEST(LeafMeshCompute, LeavesSitOnTheBranchesTheSameAcrossRunsAndThreads)
{
    SLeafModel tree(8);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 8u);
    const CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    EyeBounds cTrunk = pTrunk->GetBoundingBox();
    for (CLeafMeshNode* pLeaf : vLeaves)
    {
        ASSERT_TRUE(pLeaf->m_bValidPosition);
        EXPECT_TRUE(pLeaf->m_bHasSkin);
        EXPECT_EQ(pLeaf->m_nMeshAsset, -3); // no mesh asset: the built-in leaf
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        ASSERT_EQ(rSkin.m_uiNumVertices, 4u);
        ASSERT_GT(rSkin.m_uiNumIndices, 0u);
        EXPECT_TRUE(BranchTest::IndicesInside(rSkin));
        // The leaf hangs on the trunk: its anchor lies within the trunk's box, its corners within a
        // leaf size of it.
        const EyeVec3 a = rSkin.m_pVertices[0].m_vAnchor;
        EXPECT_GE(a.z, cTrunk.vMin.z - 1e-3f);
        EXPECT_LE(a.z, cTrunk.vMax.z + 1e-3f);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            EXPECT_LE((rSkin.m_pVertices[i].m_vPosition - pLeaf->m_vLeafPosition).Length(),
                      1.2f * pLeaf->m_fLeafSize);
    }

    // The same skins, bit for bit, on a second run and with one or four threads.
    const std::vector<uint32_t> vOne = ComputeWithThreads(1);
    ASSERT_FALSE(vOne.empty());
    EXPECT_EQ(ComputeWithThreads(1), vOne);
    EXPECT_EQ(ComputeWithThreads(4), vOne);
}

TEST(LeafMeshCompute, FallenLeavesLandOnTheGround)
{
    SLeafModel tree(5);
    tree.model.m_sTimelineData.m_fSeason = 1.0f;
    tree.model.m_sTimelineData.m_bSeasonShowDroppedLeaves = true;
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Drop time", 0.5f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Fallen:Ground duration", 1.0f);
    BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Fallen:Spread", 0.0f);
    ASSERT_TRUE(tree.Compute());
    int nFallen = 0;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        ASSERT_TRUE(pLeaf->m_bValidPosition);
        ASSERT_NE(pLeaf->m_uFlags & CLeafMeshNode::eFlagFallen, 0);
        ++nFallen;
        EXPECT_FLOAT_EQ(pLeaf->m_vLeafPosition.z, 0.0f);
        float fLowest = FLT_MAX;
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            fLowest = std::min(fLowest, rSkin.m_pVertices[i].m_vPosition.z);
        EXPECT_NEAR(fLowest, 0.0f, 1e-4f);
    }
    EXPECT_EQ(nFallen, 5);

    // Leaves that have left the ground are gone: no position, no skin.
    tree.model.m_sTimelineData.m_bSeasonShowDroppedLeaves = false;
    ASSERT_TRUE(tree.Compute());
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        EXPECT_FALSE(pLeaf->m_bValidPosition);
        EXPECT_FALSE(pLeaf->m_bHasSkin);
        EXPECT_EQ(pLeaf->m_sLod.m_cFront.m_uiNumVertices, 0u);
    }
}

TEST(LeafMeshCompute, BoundsAroundTheLeaf)
{
    SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    // Without a mesh (id 0) a size-2 leaf gets the box +-sqrt(2) around its position.
    pLeaf->m_nMeshAsset = 0;
    pLeaf->m_fLeafSize = 2.0f;
    pLeaf->m_vLeafPosition = EyeVec3(1.0f, 2.0f, 3.0f);
    pLeaf->UpdateBounds();
    const EyeBounds cBox = pLeaf->GetBoundingBox();
    EXPECT_FLOAT_EQ(cBox.vMax.x - 1.0f, 1.4142135f);
    EXPECT_FLOAT_EQ(cBox.vMin.z - 3.0f, -1.4142135f);
    // The built-in leaf: its farthest corner times the size.
    pLeaf->m_nMeshAsset = -3;
    pLeaf->UpdateBounds();
    EXPECT_NEAR(pLeaf->GetBoundingBox().vMax.y - 2.0f, 2.0f * std::sqrt(1.25f), 1e-5f);
}

namespace
{
// The largest angle (degrees) between any two front normals of one leaf, and the smallest dot of a normal
// with world up, over every placed leaf.
struct SLeafNormalSpread
{
    float fLargestAngle = 0.0f;
    float fLeastUp = 1.0f;
    int nVertices = 0;
};
SLeafNormalSpread MeasureLeafNormals(const SLeafModel& tree)
{
    SLeafNormalSpread r;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            EyeVec3 a = rSkin.m_pVertices[i].m_vNormal;
            a.Normalize();
            ++r.nVertices;
            r.fLeastUp = std::min(r.fLeastUp, a.z);
            for (uint32_t j = 0; j < rSkin.m_uiNumVertices; ++j)
            {
                EyeVec3 b = rSkin.m_pVertices[j].m_vNormal;
                b.Normalize();
                const float c = std::clamp(a.Dot(b), -1.0f, 1.0f);
                r.fLargestAngle = std::max(r.fLargestAngle, std::acos(c) * 57.29578f);
            }
        }
    }
    return r;
}
} // namespace

// "Lighting:Puffiness" bends the normals of one flat leaf apart; "Lighting:World up" at 1 turns every
// normal to world up.
TEST(LeafMeshLighting, PuffinessSpreadsAndWorldUpLiftsTheNormals)
{
    SLeafModel plain(4);
    BranchTest::SBranchModel::SetCurve(plain.pLeaves, "Local Orientation:Sky influence", 0.0f);
    ASSERT_TRUE(plain.Compute());
    const SLeafNormalSpread sPlain = MeasureLeafNormals(plain);
    ASSERT_GT(sPlain.nVertices, 0);
    // Some leaf faces away from world up to begin with.
    EXPECT_LT(sPlain.fLeastUp, 0.99f);

    SLeafModel puffed(4);
    BranchTest::SBranchModel::SetCurve(puffed.pLeaves, "Local Orientation:Sky influence", 0.0f);
    BranchTest::SBranchModel::SetCurve(puffed.pLeaves, "Lighting:Puffiness", 1.0f);
    ASSERT_TRUE(puffed.Compute());
    EXPECT_GT(MeasureLeafNormals(puffed).fLargestAngle, sPlain.fLargestAngle + 10.0f);

    SLeafModel lifted(4);
    BranchTest::SBranchModel::SetCurve(lifted.pLeaves, "Local Orientation:Sky influence", 0.0f);
    BranchTest::SBranchModel::SetCurve(lifted.pLeaves, "Lighting:World up", 1.0f);
    ASSERT_TRUE(lifted.Compute());
    const SLeafNormalSpread sLifted = MeasureLeafNormals(lifted);
    ASSERT_GT(sLifted.nVertices, 0);
    EXPECT_GT(sLifted.fLeastUp, 0.9999f);
}

// The built-in leaf takes the width-to-height ratio of its material's colour map across its width; its
// length stays.
TEST(LeafMeshCompute, TheBuiltInLeafTakesTheMaterialsTextureRatio)
{
    SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    ASSERT_EQ(pLeaf->m_nMeshAsset, -3);
    CAssets* pAssets = tree.model.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    auto Extents = [pLeaf](float& rfWidth, float& rfLength)
    {
        const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
        const EyeVec3 X = pLeaf->m_mFinalFrame.GetRow(0);
        const EyeVec3 Y = pLeaf->m_mFinalFrame.GetRow(1);
        float afMin[2] = {FLT_MAX, FLT_MAX};
        float afMax[2] = {-FLT_MAX, -FLT_MAX};
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const EyeVec3 d = rSkin.m_pVertices[i].m_vPosition - pLeaf->m_vLeafPosition;
            const float a[2] = {d.Dot(X), d.Dot(Y)};
            for (int k = 0; k < 2; ++k)
            {
                afMin[k] = std::min(afMin[k], a[k]);
                afMax[k] = std::max(afMax[k], a[k]);
            }
        }
        rfWidth = afMax[0] - afMin[0];
        rfLength = afMax[1] - afMin[1];
    };
    float fWidth = 0.0f;
    float fLength = 0.0f;
    pLeaf->BuildLeafMesh(-3, pLeaf->m_sLod, 0.0f, pLeaf->m_mFinalFrame, EyeVec3());
    Extents(fWidth, fLength);
    ASSERT_GT(fWidth, 0.0f);
    const float fBefore = pAssets->GetMaterialAspect(pLeaf->m_nMaterial, -10);
    ASSERT_GT(fBefore, 0.0f);

    // A material whose colour map is twice as wide as high.
    const int32_t nWide = 9001;
    pAssets->AddMaterial("Wide", nWide);
    CAssets::SMaterial* pMaterial = pAssets->GetMaterial(nWide);
    ASSERT_NE(pMaterial, nullptr);
    pMaterial->m_aMaps[CAssets::eMapColor].m_fTexSizeX = 200.0f;
    pMaterial->m_aMaps[CAssets::eMapColor].m_fTexSizeY = 100.0f;
    ASSERT_FLOAT_EQ(pAssets->GetMaterialAspect(nWide, -10), 2.0f);
    pLeaf->m_nMaterial = nWide;
    pLeaf->BuildLeafMesh(-3, pLeaf->m_sLod, 0.0f, pLeaf->m_mFinalFrame, EyeVec3());
    float fWideWidth = 0.0f;
    float fWideLength = 0.0f;
    Extents(fWideWidth, fWideLength);
    EXPECT_NEAR(fWideWidth, 2.0f / fBefore * fWidth, 1e-4f);
    EXPECT_NEAR(fWideLength, fLength, 1e-4f);
}

TEST(LeafMeshCompute, CollisionRemovalCollapsesTheLeaf)
{
    SLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
    ASSERT_GT(rSkin.m_uiNumIndices, 0u);
    pLeaf->ClearSkinVertexData();
    for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
    {
        const SSkinVertex& v = rSkin.m_pVertices[rSkin.m_pIndices[i]];
        EXPECT_EQ(v.m_vPosition, EyeVec3());
        EXPECT_EQ(v.m_vNormal, EyeVec3());
    }
    // A collapsed leaf exports nothing (its first normal is zero).
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    pLeaf->CollectExportBatches(&cContext);
    EXPECT_TRUE(cContext.m_vBatches.empty());
    // The other leaf keeps its geometry.
    EXPECT_NE(tree.Leaves().at(1)->m_sLod.m_cFront.m_pVertices[0].m_vNormal, EyeVec3());
}

TEST(LeafMeshExport, LeavesBatchesAndTheBackMaterialBatch)
{
    SLeafModel tree(3);
    tree.model.GetAssets()->AddMaterial("Leaf", 0);
    tree.model.GetAssets()->AddMaterial("Leaf back", 7);
    tree.model.GetAssets()->GetMaterial(0)->m_nBackMaterialID = 7;
    ASSERT_TRUE(tree.Compute());
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    for (CLeafMeshNode* pLeaf : tree.Leaves())
        pLeaf->CollectExportBatches(&cContext);
    ASSERT_EQ(cContext.m_vBatches.size(), 6u);
    for (size_t i = 0; i < cContext.m_vBatches.size(); ++i)
    {
        const SExportBatch& b = cContext.m_vBatches[i];
        EXPECT_EQ(b.m_eGeometryType, eExportLeaves);
        ASSERT_NE(b.m_pSkin, nullptr);
        EXPECT_GT(b.m_pSkin->m_uiNumVertices, 0u);
        EXPECT_EQ(b.m_nMaterial, i % 2 == 0 ? 0 : 7);
        EXPECT_EQ(b.m_pNode, cContext.m_vBatches[i - i % 2].m_pNode);
    }
}

TEST(LeafMeshChildren, ChildrenSitOnMeshAnchors)
{
    SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    // A leaf on the built-in mesh has no anchors; anchor -1 is handed to the branch.
    EyeVec3 vPosition, vParentPosition;
    EyeMatrix3 mFrame, mCopy, mParentFrame, mParentCopy;
    float fPath = 0.0f, fRadius = 0.0f, fParentPath = 0.0f, fParentRadius = 0.0f;
    EXPECT_FALSE(pLeaf->AttachChild(0.5f, 0.0f, 0, vPosition, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                    nullptr, false));
    ASSERT_TRUE(pLeaf->AttachChild(0.5f, 0.25f, -1, vPosition, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                   nullptr, false));
    ASSERT_TRUE(tree.Trunk()->AttachChild(0.5f, 0.25f, -1, vParentPosition, mParentFrame, mParentCopy,
                                          fParentPath, fParentRadius, nullptr, 1, nullptr, false));
    EXPECT_EQ(vPosition, vParentPosition);
    EXPECT_EQ(mFrame, mParentFrame);

    // A mesh asset with one anchor in the middle of its first triangle, pointing toward its second corner.
    pLeaf->m_nMeshAsset = AddAnchoredLeafMesh(tree.model);
    CAssets* pAssets = tree.model.GetAssets();
    ASSERT_GT(pLeaf->m_nMeshAsset, 0);
    ASSERT_NE(pAssets->GetMeshInfo(pLeaf->m_nMeshAsset), nullptr);
    ASSERT_TRUE(pLeaf->AttachChild(0.5f, 0.0f, 0, vPosition, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                   nullptr, false));
    const CSkin& rSkin = pLeaf->m_sLod.m_cFront;
    EyeVec3 vCentre;
    for (int k = 0; k < 3; ++k)
        vCentre += rSkin.m_pVertices[rSkin.m_pIndices[k]].m_vPosition * (1.0f / 3.0f);
    EXPECT_NEAR((vPosition - vCentre).Length(), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(fRadius, 1.0f);
    EXPECT_EQ(mFrame, mCopy);
    EXPECT_NEAR(mFrame.GetRow(0).Length(), 1.0f, 1e-4f);
    // Past the anchor list: refused.
    EXPECT_FALSE(pLeaf->AttachChild(0.5f, 0.0f, 1, vPosition, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                    nullptr, false));
}

TEST(LeafMeshLegacyFiles, LegacyIndicesMoveToTheirRecords)
{
    CLeafMeshNode cNode;
    const struct
    {
        int32_t m_nOld;
        int32_t m_nNew;
    } aCases[] = {{0, 0},   {8, 8},   {9, -1},  {10, -1}, {11, 9}, {12, 10},
                  {23, 21}, {24, -1}, {25, -1}, {26, 22}, {30, 26}};
    for (const auto& c : aCases)
        EXPECT_EQ(cNode.MapLegacyPropertyIndex(c.m_nOld), c.m_nNew) << c.m_nOld;
}

namespace
{
class LeafMeshPersistence : public CTreeDocumentTestBase
{
};
} // namespace

TEST_F(LeafMeshPersistence, AltOffsetRoundTrips)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    CGenerator* pLeaves = AddGenerator("Leaf Mesh", pTrunk, "Leaves");
    ASSERT_NE(pLeaves, nullptr);
    static_cast<CSplineProperty*>(pLeaves->FindProperty("Generation:Frequency"))->SetValue(3.0f);
    pLeaves->EyePropertyContainer::Update();
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    std::vector<CNode*> vNodes = pLeaves->GetNodes();
    ASSERT_GE(vNodes.size(), 2u);
    static_cast<CLeafMeshNode*>(vNodes[0])->SetSecondValue(0, -1);
    static_cast<CLeafMeshNode*>(vNodes[1])->SetSecondValue(0, 3);

    const std::string strFirst = Path("leaves.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    const std::string strText = ReadDocumentText(strFirst);
    EXPECT_NE(strText.find("AltOffset"), std::string::npos);

    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFirst, false));
    m_pApp->m_pDocument = m_pDocument.get();
    std::vector<int32_t> vOverrides;
    for (CGenerator* pGenerator : rCopy.m_cTreeModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (pNode->GetClassName() == "Leaf Mesh")
                vOverrides.push_back(static_cast<CLeafMeshNode*>(pNode)->GetSecondValue(0));
    ASSERT_EQ(vOverrides.size(), vNodes.size());
    EXPECT_EQ(vOverrides[0], -1);
    EXPECT_EQ(vOverrides[1], 3);
    for (size_t i = 2; i < vOverrides.size(); ++i)
        EXPECT_EQ(vOverrides[i], 0);
    EXPECT_TRUE(static_cast<CLeafMeshNode*>(vNodes[2 % vNodes.size()])->IsSecondValueEmpty(0) ||
                vNodes.size() == 2);
}

// Geometry collection: the batch list carries the back skin of a leaf with a back side, the level list
// only the front skin; culled, rejected and deleted leaves give nothing, hidden ones nothing to the
// batch list; a culled leaf is not uploaded.
TEST(LeafMeshGeometry, CollectionAndUploadSkipCulledLeavesAndCarryTheBackSide)
{
    SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    ASSERT_GT(pLeaf->m_sLod.m_cFront.m_uiNumVertices, 0u);
    pLeaf->m_sLod.m_cBack.MakeBackside(pLeaf->m_sLod.m_cFront, 0.01f);
    ASSERT_GT(pLeaf->m_sLod.m_cBack.m_uiNumVertices, 0u);
    CSkin* pFront = &pLeaf->m_sLod.m_cFront;
    CSkin* pBack = &pLeaf->m_sLod.m_cBack;
    enum EState
    {
        ePlain,
        eCulled,
        eRejected,
        eDeleted,
        eHidden,
        eRemoved
    };
    struct SCase
    {
        EState eState;
        bool bBackSide;
        std::vector<CSkin*> vBatches;
        std::vector<CSkin*> vLevel;
    };
    const SCase aCases[] = {{ePlain, true, {pFront, pBack}, {pFront}},
                            {ePlain, false, {pFront}, {pFront}},
                            {eCulled, true, {}, {}},
                            {eRejected, true, {}, {}},
                            {eDeleted, true, {}, {}},
                            {eHidden, true, {}, {pFront}},
                            {eRemoved, true, {}, {}}};
    for (const SCase& c : aCases)
    {
        pLeaf->m_bCulled = c.eState == eCulled;
        pLeaf->m_bRejected = c.eState == eRejected;
        pLeaf->m_bDeleted = c.eState == eDeleted;
        pLeaf->SetHidden(c.eState == eHidden);
        pLeaf->m_sLod.m_bRemoved = c.eState == eRemoved;
        pLeaf->m_uFlags = static_cast<uint8_t>(c.bBackSide ? pLeaf->m_uFlags | CLeafMeshNode::eFlagBackSide
                                                           : pLeaf->m_uFlags & ~CLeafMeshNode::eFlagBackSide);
        std::vector<CSkin*> vBatches;
        pLeaf->CollectGeometryBatches(0, vBatches);
        EXPECT_EQ(vBatches, c.vBatches) << c.eState << c.bBackSide;
        std::vector<CSkin*> vLevel;
        pLeaf->CollectSkins(0, vLevel);
        EXPECT_EQ(vLevel, c.vLevel) << c.eState << c.bBackSide;
    }
    pLeaf->SetHidden(false);
    pLeaf->m_sLod.m_bRemoved = false;
    pLeaf->m_bDeleted = false;
    pLeaf->m_bRejected = false;

    // Upload into one row of one bucket: a culled leaf stays out, the same leaf not culled goes in.
    tree.pLeaves->ResizeGeometryBatches(1);
    tree.pLeaves->m_vGeometryBatches[0].resize(1);
    pLeaf->m_bShown = true;
    pLeaf->m_bNeedsCompute = false;
    pLeaf->m_bNeedsGeometry = false;
    for (bool bCulled : {true, false})
    {
        pLeaf->m_bCulled = bCulled;
        pLeaf->m_bGeometryUploaded = false;
        pFront->m_pBatch = nullptr;
        pLeaf->UploadGeometry(0, 0, 0, 1, true);
        EXPECT_EQ(pLeaf->m_bGeometryUploaded, !bCulled);
        EXPECT_EQ(pFront->m_pBatch != nullptr, !bCulled);
    }
}

TEST(LeafMeshLod, FurtherLevelsAreBuiltShrunkOrRemoved)
{
    SLeafModel tree(10);
    // The level-of-detail pass ranks only nodes whose ancestors all count as placed and shown; the Tree
    // generator's root node does not mark itself placed, so the test marks it before the compute.
    tree.model.m_pRootNode->m_bValidPosition = true;
    ASSERT_TRUE(tree.Compute());
    ASSERT_TRUE(tree.Leaves().at(0)->IsSelectable(true));
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    // Leaves kept per level: all at the full tree, none at the last level.
    for (int n = 1; n < EyeBezierSpline::c_nPresetCount; ++n)
        if (std::string(EyeBezierSpline::GetPresetName(n)) == "Linear decay")
            tree.model.m_cLodLeavesCurve.SetPreset(n);
    tree.model.ComputeLods();
    int nRemovedAtLast = 0;
    int nKeptInTheMiddle = 0;
    for (CLeafMeshNode* pLeaf : tree.Leaves())
    {
        ASSERT_EQ(pLeaf->m_vExtraLods.size(), 2u);
        EXPECT_EQ(pLeaf->GetLevel(3), nullptr);
        EXPECT_EQ(pLeaf->GetSkin(1, 0), &pLeaf->m_vExtraLods[0]->m_cFront);
        for (int32_t j = 1; j <= 2; ++j)
        {
            const SLeafMeshLod* pLevel = pLeaf->GetLevel(j);
            ASSERT_NE(pLevel, nullptr);
            if (pLevel->m_bRemoved)
            {
                nRemovedAtLast += j == 2 ? 1 : 0;
                continue;
            }
            nKeptInTheMiddle += j == 1 ? 1 : 0;
            // A kept level holds the leaf again, its level-of-detail positions set.
            ASSERT_EQ(pLevel->m_cFront.m_uiNumVertices, pLeaf->m_sLod.m_cFront.m_uiNumVertices) << j;
        }
        std::vector<CSkin*> vSkins;
        pLeaf->CollectSkins(2, vSkins);
        EXPECT_EQ(vSkins.size(), pLeaf->GetLevel(2)->m_bRemoved ? 0u : 1u);
    }
    EXPECT_EQ(nRemovedAtLast, 10);
    EXPECT_GT(nKeptInTheMiddle, 0);
    EXPECT_LT(nKeptInTheMiddle, 10);

    // A new compute drops the further levels until the next level-of-detail pass.
    ASSERT_TRUE(tree.Compute());
    EXPECT_TRUE(tree.Leaves().at(0)->m_vExtraLods.empty());
}

TEST(LeafMeshRows, WindRowsFollowTheWindModeAndPlainRowsStayHidden)
{
    SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    auto Shown = [&tree](const char* szName)
    {
        EyeProperty* pProperty = tree.pLeaves->FindProperty(szName);
        EXPECT_NE(pProperty, nullptr) << szName;
        return pProperty != nullptr && tree.pLeaves->IsPropertyVisible(pProperty);
    };
    const struct
    {
        int m_nMode;
        const char* m_szShown;
        const char* m_szHidden;
    } aCases[] = {{6, "Wind:Games:Weight", "Wind:VFX:Weight"},
                  {7, "Wind:VFX:Group", "Wind:Games:Lock to parent"},
                  {8, "Wind:Lumberyard:Cross", "Wind:Legacy UE4/Tessary:Weight"},
                  {9, "Wind:Legacy UE4/Tessary:Lock to parent", "Wind:Lumberyard:Weight"},
                  {2, "Wind:Legacy UE4/Tessary:Cross", "Wind:VFX:Cross"}};
    for (const auto& c : aCases)
    {
        tree.SetWindMode(c.m_nMode);
        EXPECT_TRUE(Shown(c.m_szShown)) << c.m_nMode;
        EXPECT_FALSE(Shown(c.m_szHidden)) << c.m_nMode;
        for (const char* szPlain :
             {"Wind:Scalar", "Wind:Cross", "Wind:Group", "Wind:Seed", "Wind:Lock to parent",
              "Leaves:Resolution:Mesh LOD", "Growth:Transitions:Orientation style"})
            EXPECT_FALSE(Shown(szPlain)) << szPlain;
        EXPECT_TRUE(Shown("Leaves:Size"));
    }
    // "Leaves:Keep failed welds" can be edited only while welding is on.
    EyeProperty* pKeep = tree.pLeaves->FindProperty("Leaves:Keep failed welds");
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Weld", false);
    Shown("Leaves:Keep failed welds");
    EXPECT_FALSE(pKeep->m_bEditable);
    BranchTest::SBranchModel::SetBool(tree.pLeaves, "Leaves:Weld", true);
    Shown("Leaves:Keep failed welds");
    EXPECT_TRUE(pKeep->m_bEditable);
    // Without vertex colours their rows go.
    tree.model.m_bComputeVertexColors = false;
    EXPECT_FALSE(Shown("Vertex Color:Red:Value"));
    tree.model.m_bComputeVertexColors = true;
    EXPECT_TRUE(Shown("Vertex Color:Red:Value"));
}

TEST(LeafMeshChildren, ChildrenTakeTheLeafsWind)
{
    SLeafModel tree(1);
    ASSERT_TRUE(tree.Compute());
    CLeafMeshNode* pLeaf = tree.Leaves().at(0);
    ASSERT_GT(pLeaf->m_sLod.m_cFront.m_uiNumVertices, 0u);
    // A leaf with a mesh asset of its own (the built-in leaf mesh gives children no wind of its own).
    CAssets* pAssets = tree.model.GetAssets();
    const unsigned nIndex = pAssets->AddMesh("Own leaf", 41);
    static_cast<SMeshInfo&>(pAssets->GetMeshes()[nIndex]) = tree.model.m_sLeafMeshUp;
    pLeaf->m_nMeshAsset = pAssets->GetMeshes()[nIndex].m_nID;
    for (int i = 0; i < 12; ++i)
        pLeaf->m_sLod.m_cFront.m_pVertices[0].m_sBranchWind.m_afWords[i] = 0.5f + static_cast<float>(i);
    SBranchWindBlock sBlock;
    int32_t nLevel = -1;
    pLeaf->GetBranchWind(sBlock, 0.5f, -1, nLevel);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(sBlock.m_afValues[i], 0.5f + static_cast<float>(i)) << i;
    // A leaf that was not placed answers the default block.
    pLeaf->m_bValidPosition = false;
    tree.SetWindMode(6);
    pLeaf->GetBranchWind(sBlock, 0.5f, -1, nLevel);
    EXPECT_EQ(sBlock.m_afValues[8], 50.5099f);
    EXPECT_EQ(sBlock.m_afValues[0], 0.0f);
}

// A leaf that the season takes away carries no children, and once a geometry step brings it back (its
// season row set to a fallen season and back) it carries them again in that same compute: each state
// equals a fresh compute of the same rows. The leaf is taken away either by a geometry step of its own
// or by a whole compute while the rows say fallen.
TEST(LeafMeshChildren, ALeafTheSeasonTakesAwayAndBringsBackHasTheChildrenOfAFreshCompute)
{
    struct SCase
    {
        const char* m_szName;
        bool m_bFreshWhileFallen;
    };
    const SCase asCases[] = {{"taken by a geometry step", false}, {"taken by a whole compute", true}};
    for (const SCase& rCase : asCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        SLeafModel tree(4);
        CGenerator* pLeaflets = tree.AddGeneratorOf<CLeafMeshNode>(tree.pLeaves, "Leaflets");
        BranchTest::SBranchModel::FixSeeds(pLeaflets);
        tree.model.m_sTimelineData.m_fSeason = 0.5f;
        BranchTest::SBranchModel::Curve(tree.pLeaves, "Season:Drop time")->SetVariance(0.0f);
        ASSERT_TRUE(tree.Compute());
        // Every leaf takes a mesh with one anchor (the built-in mesh carries no children).
        const int32_t nMesh = AddAnchoredLeafMesh(tree.model);
        for (CLeafMeshNode* pLeaf : tree.Leaves())
            pLeaf->m_nLeafTypeOverride = nMesh;
        ASSERT_TRUE(tree.Compute());
        auto Placed = [](CGenerator* pGenerator)
        {
            size_t n = 0;
            for (CNode* pNode : pGenerator->GetNodes())
                n += pNode->m_bValidPosition && !pNode->m_bRejected ? 1 : 0;
            return n;
        };
        ASSERT_EQ(Placed(tree.pLeaves), 4u);
        ASSERT_EQ(Placed(pLeaflets), 4u) << "every leaf carries a leaflet";
        auto Words = [&]
        {
            std::vector<uint32_t> v = TestSupport::PlacementWords(tree.model);
            const std::vector<uint32_t> vSkins = TestSupport::ReadModelWords(tree.model).m_vSkinWords;
            v.insert(v.end(), vSkins.begin(), vSkins.end());
            return v;
        };
        const std::vector<uint32_t> vOnTheTree = Words();

        // Dropped before the season (0.5) the leaves fall, and without shown dropped leaves they are gone;
        // the edit's own invalidation is a geometry step.
        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Drop time", 0.25f);
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_EQ(Placed(tree.pLeaves), 0u);
        EXPECT_EQ(Placed(pLeaflets), 0u) << "a gone leaf carries nothing";
        const std::vector<uint32_t> vFallen = Words();
        ASSERT_TRUE(tree.Compute());
        EXPECT_TRUE(Words() == vFallen) << "the geometry step gives the fresh compute's tree";
        if (!rCase.m_bFreshWhileFallen)
        {
            // Back to the geometry step's own state.
            BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Drop time", 0.75f);
            ASSERT_TRUE(tree.model.ComputeModel());
            BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Drop time", 0.25f);
            ASSERT_TRUE(tree.model.ComputeModel());
        }

        BranchTest::SBranchModel::SetCurve(tree.pLeaves, "Season:Drop time", 0.75f);
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_EQ(Placed(tree.pLeaves), 4u);
        EXPECT_EQ(Placed(pLeaflets), 4u) << "the leaves back on the tree carry their leaflets again";
        EXPECT_TRUE(Words() == vOnTheTree);
    }
}

TEST(LeafMeshRows, OlderWindRowsAndWindModeDefaults)
{
    SLeafModel tree(1);
    CGenerator* g = tree.pLeaves;
    CLeafMeshNode* pTemplate = static_cast<CLeafMeshNode*>(g->GetTemplateNode());
    auto Curve = [g](const char* szName) { return BranchTest::SBranchModel::Curve(g, szName); };

    // An older file's single set of wind rows goes into every mode's rows.
    Curve("Wind:Scalar")->SetValue(3.0f);
    Curve("Wind:Cross")->SetValue(0.25f);
    g->FindProperty("Wind:Group")->SetInt(1);
    g->FindProperty("Wind:Lock to parent")->SetBool(false);
    pTemplate->ConfigureGeneratorProperties(g);
    for (const char* szName :
         {"Wind:VFX:Weight", "Wind:Games:Weight", "Wind:Legacy UE4/Tessary:Weight", "Wind:Lumberyard:Weight"})
        EXPECT_FLOAT_EQ(Curve(szName)->m_fValue, 3.0f) << szName;
    EXPECT_FLOAT_EQ(Curve("Wind:Lumberyard:Cross")->m_fValue, 0.25f);
    EXPECT_EQ(g->FindProperty("Wind:VFX:Group")->GetInt(), 1);
    for (const char* szName :
         {"Wind:VFX:Lock to parent", "Wind:Games:Lock to parent", "Wind:Legacy UE4/Tessary:Lock to parent"})
        EXPECT_FALSE(g->FindProperty(szName)->GetBool()) << szName;

    // A wind mode's defaults reach only its own rows; mode 9 changes nothing.
    pTemplate->ApplyWindModeToProperties(g->GetDerivedProperties(), 9);
    EXPECT_FLOAT_EQ(Curve("Wind:Games:Weight")->m_fValue, 3.0f);
    pTemplate->ApplyWindModeToProperties(g->GetDerivedProperties(), 6);
    EXPECT_FLOAT_EQ(Curve("Wind:Games:Weight")->m_fValue, 1.0f);
    EXPECT_FLOAT_EQ(Curve("Wind:VFX:Weight")->m_fValue, 3.0f);
    const EyeBezierSpline* pProfile = Curve("Wind:Games:Weight")->m_pProfileCurve;
    ASSERT_NE(pProfile, nullptr);
    EXPECT_NEAR(EvaluateCurve(pProfile, 0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(EvaluateCurve(pProfile, 1.0f), 1.0f, 1e-4f);
}
