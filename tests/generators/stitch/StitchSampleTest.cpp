// The stitch-styles sample end to end: opened from its model file and computed, the column's four stitches
// each join their pieces in their own style (a bake on the tube mesh, then a band, a wrap and a cut),
// without a failure message.

#include "tests/generators/branch/BranchTestSupport.h"

#include "generators/stitch/StitchNode.h"
#include "model/file/TreeDocument.h"
#include "support/SampleReadApp.h"

#include <QCoreApplication>

#include <map>

TEST(StitchSample, EveryStyleJoinsItsPieces)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.m_pDocument = &cDocument;
    ASSERT_TRUE(cDocument.Open(
        (QCoreApplication::applicationDirPath() + "/../samples/StitchStyles.gxm").toStdString(), false));
    cApp.m_pDocument = nullptr;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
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
                default:
                    ADD_FAILURE() << "style " << nStyle;
                }
            }
    for (int32_t nStyle : {0, 1, 2, 5})
        EXPECT_EQ(mapStyles[nStyle], 1) << nStyle;
}
