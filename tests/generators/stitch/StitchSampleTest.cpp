// The stitch-styles sample end to end: opened from its model file and computed, the column's five stitches
// each join their pieces in their own style (a bake on the tube mesh, then a band, a wrap, a cut and a
// snapping stitch), without a failure message.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/stitch/StitchNode.h"
#include "model/file/TreeDocument.h"
#include "model/graph/SplineProperty.h"
#include "support/SampleReadApp.h"

#include <map>

TEST(StitchSample, EveryStyleJoinsItsPieces)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "StitchStyles.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    std::map<int32_t, int> mapStyles;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (auto* pStitch = dynamic_cast<CStitchNode*>(pNode))
            {
                const int32_t nStyle = pStitch->GetStyle();
                SCOPED_TRACE(pGenerator->GetName());
                ++mapStyles[nStyle];
                pGenerator->m_cMessages.Collect();
                for (int32_t nMessage : {49, 70, 71, 72, 73, 74, 76, 77, 78, 79, 80, 81})
                    EXPECT_FALSE(BranchTest::HasMessage(pGenerator, pStitch, nMessage)) << nMessage;
                EXPECT_TRUE(pStitch->m_bValidPosition);
                const SStitchLodData& rData = *pStitch->GetLodData(0);
                switch (nStyle)
                {
                case CStitchNode::eStyleBand:
                    EXPECT_GT(rData.m_cBandSkin.m_uiNumIndices, 0u);
                    EXPECT_GT(rData.m_cParentSkin.m_uiNumIndices, 0u);
                    EXPECT_GT(rData.m_cChildSkin.m_uiNumIndices, 0u);
                    break;
                case CStitchNode::eStyleWrap:
                case CStitchNode::eStyleCut:
                    EXPECT_GT(rData.m_cParentSkin.m_uiNumIndices, 0u);
                    break;
                case CStitchNode::eStyleBake:
                    EXPECT_GT(rData.m_cParentSkin.m_uiNumIndices, 0u);
                    EXPECT_GT(pStitch->m_aBakeSkins[0].m_uiNumIndices, 0u);
                    EXPECT_FALSE(rData.m_vStitchLoop.empty());
                    break;
                case CStitchNode::eStyleSnapToLoop:
                {
                    // The piece it carries starts on the loop it found on the piece below.
                    ASSERT_GT(rData.m_vStitchLoop.size(), 2u);
                    CNode* pPiece = pStitch->GetFirstChildNode();
                    ASSERT_NE(pPiece, nullptr);
                    const CSkin* pSkin = pPiece->GetSkin(0, 0);
                    ASSERT_NE(pSkin, nullptr);
                    for (const SSkinVertex& rLoop : rData.m_vStitchLoop)
                    {
                        float fNearest = FLT_MAX;
                        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                            fNearest = std::min(
                                fNearest, (pSkin->m_pVertices[i].m_vPosition - rLoop.m_vPosition).Length());
                        EXPECT_LT(fNearest, 1e-3f);
                    }
                    break;
                }
                default:
                    ADD_FAILURE() << "style " << nStyle;
                }
            }
    for (int32_t nStyle : {0, 1, 2, 4, 5})
        EXPECT_EQ(mapStyles[nStyle], 1) << nStyle;
}

// The band of the trunk sample's stitch holds while a user leans the stitch off the trunk, each way round
// and up to 30 degrees: no failure message, a valid stitch and a band that stands on the parent.
TEST(StitchSample, TheBandHoldsWhileTheStitchLeansOffItsTrunk)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "Stitched.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CStitchNode* pStitch = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (pStitch == nullptr)
                pStitch = dynamic_cast<CStitchNode*>(pNode);
    ASSERT_NE(pStitch, nullptr);
    ASSERT_EQ(pStitch->GetStyle(), CStitchNode::eStyleBand);
    ASSERT_TRUE(pStitch->m_bValidPosition);
    const EyeMatrix3 matUpright = pStitch->m_matStartFrame;
    const EyeMatrix3 matBase = pStitch->GetAnchorBaseFrame();
    const EyeVec3 vTrunkAxis = matUpright.GetRow(2);
    CGenerator* pGenerator = pStitch->GetGenerator();
    auto* pHeight = static_cast<CSplineProperty*>(pGenerator->FindProperty("Blend Region:Height"));
    ASSERT_NE(pHeight, nullptr);
    // The sample's height, and a tall stitch (two and a half times as high).
    for (float fHeight : {0.8f, 2.0f})
    {
        pHeight->SetValue(fHeight);
        pGenerator->EyePropertyContainer::Update();
        for (int nRow : {0, 1})
            for (float fSign : {1.0f, -1.0f})
                for (float fTilt : {0.0f, 5.0f, 10.0f, 15.0f, 20.0f, 25.0f, 30.0f})
                {
                    SCOPED_TRACE(::testing::Message() << "height " << fHeight << ", about row " << nRow
                                                      << ", " << fSign * fTilt << " degrees");
                    EyeMatrix3 matLeaning = matUpright;
                    matLeaning.RotateAxisAngle({matUpright.GetRow(nRow), fSign * fTilt});
                    pStitch->WriteAnchorRotation(matLeaning, matBase);
                    pStitch->FinishPlacementEdit(false);
                    ASSERT_TRUE(rModel.ComputeModel());
                    ASSERT_NEAR(pStitch->m_matStartFrame.GetRow(2).Dot(vTrunkAxis),
                                std::cos(fTilt * 3.14159265f / 180.0f), 2e-3f);
                    pGenerator->m_cMessages.Collect();
                    for (int32_t nMessage : {70, 71, 72, 73, 75, 76, 77, 78, 79})
                        EXPECT_FALSE(BranchTest::HasMessage(pGenerator, pStitch, nMessage)) << nMessage;
                    EXPECT_TRUE(pStitch->m_bValidPosition);
                    EXPECT_GT(pStitch->GetLodData(0)->m_cBandSkin.m_uiNumIndices, 0u);
                }
    }
}
