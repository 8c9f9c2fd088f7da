// Edge cases of spine fronds: the flip only for even seed ids, the width floor of a sheet whose width
// curve is 0, and a mesh frond mapped about the spine line with "Centered surface".

#include "tests/generators/spine/SpineTestSupport.h"

#include "assets/Assets.h"

using namespace SpineTest;

namespace
{
// Frond sheets of five vertices per cross-section on straight spines.
void FrondEdgesSheets(CGenerator* pGenerator)
{
    SSpineModel::SetBool(pGenerator, "Spine:Perturbance", false);
    SSpineModel::SetBool(pGenerator, "Geometry Types:Frond", true);
    SSpineModel::SetInt(pGenerator, "Segments:Style", 3);
    SSpineModel::SetCurve(pGenerator, "Segments:Frond shape", 4.0f);
}

// A mesh asset of two quads whose corners sit at x = -1, 0 and 3 along y = 0 and y = 1; answers its id.
int32_t AddOffCentreFrondMesh(CTreeModel& rModel)
{
    CAssets* pAssets = rModel.GetAssets();
    const unsigned nIndex = pAssets->AddMesh("Off-centre frond", -1);
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[nIndex];
    SMeshData& rLevel = rMesh.m_vLods.at(0);
    for (float y : {0.0f, 1.0f})
        for (float x : {-1.0f, 0.0f, 3.0f})
        {
            SMeshVertex sVertex;
            sVertex.m_vPosition = EyeVec3(x, y, 0.0f);
            sVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            sVertex.m_vTexCoords = EyeVec2((x + 1.0f) * 0.25f, y);
            rLevel.m_vVertices.push_back(sVertex);
        }
    rLevel.m_vIndices = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
    rLevel.m_cExtents = EyeBounds(EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(3.0f, 1.0f, 0.0f));
    rLevel.m_cOrigExtents = rLevel.m_cExtents;
    rLevel.m_fOrigScale = 1.0f;
    return rMesh.m_nID;
}
} // namespace

TEST(SpineFrondEdges, TheFlipOfTheSettingAppliesOnlyToEvenSeedIds)
{
    // "Frond:Flip": 0 none, 1 mapping, 2 shape, 3 both; the mapping flip shows in the part's flag.
    const struct
    {
        int32_t nFlip;
        bool bMapping;
    } aCases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const auto& c : aCases)
    {
        SSpineModel tree;
        SSpineModel::SetCurve(tree.pTrunks, "Generation:Frequency", 6.0f);
        FrondEdgesSheets(tree.pTrunks);
        SSpineModel::SetInt(tree.pTrunks, "Frond:Flip", c.nFlip);
        ASSERT_TRUE(tree.Compute());
        int nEven = 0;
        int nOdd = 0;
        for (CSpineNode* pNode : SSpineModel::Nodes(tree.pTrunks))
        {
            ASSERT_FALSE(pNode->m_vLods.empty());
            const bool bEven = (pNode->m_uiSeedId & 1u) == 0;
            (bEven ? nEven : nOdd) += 1;
            EXPECT_EQ(pNode->m_vLods.front()->m_apParts[0]->m_bFrondMappingFlipped, c.bMapping && bEven)
                << c.nFlip << " seed " << pNode->m_uiSeedId;
        }
        // Both kinds of seed id took part.
        EXPECT_GT(nEven, 0);
        EXPECT_GT(nOdd, 0);
    }
}

TEST(SpineFrondEdges, AZeroWidthCurveKeepsATinySheetWidth)
{
    // With no height and no displacement the first and last vertex of a cross-section lie two half
    // widths apart: the width curve's value times the frond half width w, or w x 0.001 x w at 0.
    const struct
    {
        int nPreset; // 3 "Half", 2 "Min"
        bool bFloor;
    } aCases[] = {{3, false}, {2, true}};
    for (const auto& c : aCases)
    {
        SSpineModel tree;
        FrondEdgesSheets(tree.pTrunks);
        SSpineModel::SetProfilePreset(tree.pTrunks, "Frond:Shape:Height", 2);
        SSpineModel::SetProfilePreset(tree.pTrunks, "Frond:Shape:Width", c.nPreset);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        ASSERT_NE(pNode, nullptr);
        const SSpineLod& rLevel = *pNode->m_vLods.at(0);
        const SSpinePart& rPart = *rLevel.m_apParts[0];
        ASSERT_NE(rPart.m_pFrondSkin, nullptr);
        ASSERT_EQ(rPart.m_uiFrondShapeCount, 5u);
        const float w = rLevel.m_fFrondHalfWidth;
        ASSERT_GT(w, 0.0f);
        const float fHalf = c.bFloor ? w * 0.001f * w : 0.5f * w;
        for (uint32_t j = rPart.m_uiFrondStart; j <= rPart.m_uiFrondEnd; ++j)
        {
            const SSpinePoint& rSample = rPart.m_vPoints[j];
            if (rSample.m_bFrondSkipped)
                continue;
            const SSkinVertex* pSection = rPart.m_pFrondSkin->m_pVertices + rSample.m_nFrondStart;
            const float fSpan = (pSection[4].m_vPosition - pSection[0].m_vPosition).Length();
            EXPECT_NEAR(fSpan, 2.0f * fHalf, 1e-3f * w + 1e-6f) << c.nPreset << " sample " << j;
            EXPECT_GT(fSpan, 0.0f);
        }
    }
}

TEST(SpineFrondEdges, CenteredSurfaceMapsAnOffCentreMeshSymmetricallyAboutTheSpine)
{
    // The mesh spans x from -1 to 3: "Centered surface" maps it as if it spanned -3 to 3, so its x = 0
    // column sits on the spine line; "Surface" maps -1 .. 3 onto the sheet's width, off the line.
    const struct
    {
        int32_t nMapping;
        bool bOnSpine;
    } aCases[] = {{0, true}, {1, false}};
    for (const auto& c : aCases)
    {
        SSpineModel tree;
        FrondEdgesSheets(tree.pTrunks);
        // A cross-section symmetric about the spine (the contour read from the centre out), so that half
        // the arc lies on either side of it.
        SSpineModel::SetInt(tree.pTrunks, "Frond:Shape:Contour style", 0);
        SSpineModel::SetInt(tree.pTrunks, "Frond:Mapping", c.nMapping);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        ASSERT_NE(pNode, nullptr);
        const int32_t nMesh = AddOffCentreFrondMesh(tree.model);
        pNode->m_aiAssetSlots[0] = nMesh;
        pNode->ComputeGeometry();
        const SSpineLod& rLevel = *pNode->m_vLods.at(0);
        const SSpinePart& rPart = *rLevel.m_apParts[0];
        ASSERT_NE(rPart.m_pFrondMeshSkin, nullptr);
        ASSERT_EQ(rPart.m_pFrondMeshSkin->m_uiNumVertices, 6u);
        const std::vector<SSpinePoint>& v = rPart.m_vPoints;
        const float fOff = (rPart.m_pFrondMeshSkin->m_pVertices[1].m_vPosition -
                            v[rPart.m_uiFrondStart].m_vPosition)
                               .Length();
        if (c.bOnSpine)
            EXPECT_LT(fOff, 1e-3f);
        else
            EXPECT_GT(fOff, 0.1f * rLevel.m_fFrondHalfWidth);
    }
}
