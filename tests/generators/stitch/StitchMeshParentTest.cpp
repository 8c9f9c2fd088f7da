// Stitches on a mesh: a tube mesh following an upright trunk carries one stitch and a branch growing from
// it. A bake stitch projects the branch onto the patch it takes from the mesh in the rebuild pass and asks
// for its bake while the mesh has no render material; the mesh learns how many of its triangles the
// stitches cut away (it reports them hidden with its batches).

#include "generators/branch_mesh/BranchMeshNode.h"
#include "generators/stitch/StitchNode.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"
#include "tests/generators/stitch/StitchMeshTestModel.h"
#include "tests/generators/stitch/StitchTestModel.h"

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"

#include <omp.h>

#include <cmath>

namespace
{
TEST(StitchMeshParent, BakeStitchProjectsItsChildInTheRebuildPass)
{
    SStitchedMeshTree tree(CStitchNode::eStyleBake);
    ASSERT_TRUE(tree.Compute());
    PlaceStitch(tree);
    ASSERT_TRUE(tree.model.ComputeModel());
    CStitchNode& r = tree.Stitch();
    tree.pStitches->m_cMessages.Collect();
    ASSERT_TRUE(r.m_bValidPosition);
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &r, 74));
    ASSERT_FALSE(r.m_vecRegionSlices.empty());
    const CSkin& rPatch = r.GetLodData(0)->m_cParentSkin;
    ASSERT_GT(rPatch.m_uiNumIndices, 0u);
    // The patch runs from the region's bottom up to the stitch, its loop closed round the tube there.
    EXPECT_FALSE(r.GetLodData(0)->m_vStitchLoop.empty());
    for (uint32_t i = 0; i < rPatch.m_uiNumVertices; ++i)
        EXPECT_EQ(rPatch.m_pVertices[i].m_fLodDataW, 1.0f);
    // The three bake skins: projected, tangent and reference, one vertex each per patch vertex and seam copy.
    const CSkin& rProjected = r.m_aBakeSkins[0];
    const CSkin& rTangent = r.m_aBakeSkins[1];
    const CSkin& rReference = r.m_aBakeSkins[2];
    ASSERT_GE(rProjected.m_uiNumVertices, rPatch.m_uiNumVertices);
    EXPECT_EQ(rTangent.m_uiNumVertices, rProjected.m_uiNumVertices);
    EXPECT_EQ(rReference.m_uiNumVertices, rProjected.m_uiNumVertices);
    EXPECT_EQ(rProjected.m_uiNumIndices, rReference.m_uiNumIndices);
    EXPECT_TRUE(BranchTest::IndicesInside(rProjected));
    for (uint32_t i = 0; i < rPatch.m_uiNumVertices; ++i)
    {
        EXPECT_EQ(rReference.m_pVertices[i].m_vPosition, rPatch.m_pVertices[i].m_vPosition);
        EXPECT_EQ(rProjected.m_pVertexExtras[i].m_vTexCoords2, rPatch.m_pVertices[i].m_vTexCoords);
        const float fBlend = rProjected.m_pVertices[i].m_sBranchWind.m_afWords[1];
        EXPECT_GE(fBlend, 0.01f - 1e-6f);
        EXPECT_LE(fBlend, 0.95f);
        // The tube's wall faces the child's wall round the same axis: the frames agree, so each tangent-skin
        // normal stands nearly straight out of its surface.
        EXPECT_GT(rTangent.m_pVertices[i].m_vNormal.z, 0.9f) << i;
    }
    // The mesh has no render material yet: the stitch asks for its bake, and offers its projection to it.
    EXPECT_TRUE(BranchTest::HasMessage(tree.pStitches, &r, 83));
    EXPECT_TRUE(r.HasStitchResult());
}

// With a render material the mesh has had its stitches baked in: no message.
TEST(StitchMeshParent, ABakedMeshAsksForNoBake)
{
    SStitchedMeshTree tree(CStitchNode::eStyleBake);
    EyeMultiProperty* pList = GetMaterialListProperty(tree.pMeshes, CBranchMeshNode::eRenderMaterial);
    ASSERT_NE(pList, nullptr);
    ASSERT_FALSE(pList->GetRow(0).empty());
    pList->GetRow(0).at(0)->SetInt(c_nRender);
    tree.pMeshes->EyePropertyContainer::Update();
    ASSERT_TRUE(tree.Compute());
    PlaceStitch(tree);
    ASSERT_TRUE(tree.model.ComputeModel());
    ASSERT_GT(tree.Mesh().m_nRenderMaterialId, 0);
    tree.pStitches->m_cMessages.Collect();
    EXPECT_TRUE(tree.Stitch().m_bValidPosition);
    EXPECT_FALSE(BranchTest::HasMessage(tree.pStitches, &tree.Stitch(), 83));
}

// The mesh reports as hidden exactly the triangles its stitch cut away, and none once the stitch is off.
TEST(StitchMeshParent, TheMeshLearnsHowManyTrianglesTheStitchCut)
{
    for (int32_t nStyle : {CStitchNode::eStyleWrap, CStitchNode::eStyleCut, CStitchNode::eStyleBake})
    {
        SCOPED_TRACE(nStyle);
        SStitchedMeshTree tree(nStyle);
        ASSERT_TRUE(tree.Compute());
        PlaceStitch(tree);
        ASSERT_TRUE(tree.model.ComputeModel());
        ASSERT_TRUE(tree.Stitch().m_bValidPosition);
        const CSkin* pMesh = tree.Mesh().GetSkin(0, 0);
        ASSERT_NE(pMesh, nullptr);
        const uint32_t uiCut = DegenerateTriangles(*pMesh);
        EXPECT_GT(uiCut, 0u);
        EXPECT_EQ(tree.Mesh().m_uiWeldCutCount, uiCut);
        // Only a Bake stitch hands the mesh's texture bake a projection of its child.
        EXPECT_EQ(tree.Stitch().HasStitchResult(), nStyle == CStitchNode::eStyleBake);
        tree.SetInt(tree.pStitches, "Settings:Enabled", 0);
        ASSERT_TRUE(tree.model.ComputeModel());
        EXPECT_EQ(DegenerateTriangles(*tree.Mesh().GetSkin(0, 0)), 0u);
        EXPECT_EQ(tree.Mesh().m_uiWeldCutCount, 0u);
    }
}

// The bake skins come out the same whether the model is computed by one worker or by eight. The tube has
// enough triangles (128 sides) for the patch cut to share them out among the threads.
TEST(StitchMeshParent, SameBakeSkinsAtOneAndEightThreads)
{
    std::vector<EyeVec3> avPositions[2];
    std::vector<EyeVec2> avCoords[2];
    std::vector<EyeVec3> avNormals[2];
    const int nWas = omp_get_max_threads();
    for (int k = 0; k < 2; ++k)
    {
        omp_set_num_threads(k == 0 ? 1 : 8);
        SStitchedMeshTree tree(CStitchNode::eStyleBake, 128);
        ASSERT_TRUE(tree.Compute());
        PlaceStitch(tree);
        ASSERT_TRUE(tree.model.ComputeModel());
        const CStitchNode& r = tree.Stitch();
        for (const CSkin* pSkin : {&r.m_aBakeSkins[0], &r.m_aBakeSkins[1], &r.m_aBakeSkins[2]})
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            {
                avPositions[k].push_back(pSkin->m_pVertices[i].m_vPosition);
                avCoords[k].push_back(pSkin->m_pVertices[i].m_vTexCoords);
                avNormals[k].push_back(pSkin->m_pVertices[i].m_vNormal);
            }
    }
    omp_set_num_threads(nWas);
    ASSERT_FALSE(avPositions[0].empty());
    EXPECT_EQ(avPositions[0], avPositions[1]);
    EXPECT_EQ(avCoords[0], avCoords[1]);
    EXPECT_EQ(avNormals[0], avNormals[1]);
}
} // namespace
