// A model file whose hand-drawn branch holds a control-point list that is not whole Bezier spans (a
// hand-edited file) is trimmed on load with a warning, and computes without reading past its end.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/graph/NodeHandData.h"

namespace
{
class BranchHandDrawnLoad : public CTreeDocumentTestBase
{
};

TEST_F(BranchHandDrawnLoad, DamagedDrawingIsTrimmedToWholeSpans)
{
    CGenerator* pTrunks = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunks, nullptr);
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_FALSE(pTrunks->GetNodes().empty());
    CNode* pTrunk = pTrunks->GetNodes().front();
    pTrunk->m_pHandDrawn = new SHandDrawnData();
    // One whole span and two points of an unfinished one, each with a style and an offset.
    pTrunk->m_pHandDrawn->m_vTransformedControlPoints = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 1.0f),
                                                         EyeVec3(0.0f, 1.0f, 2.0f), EyeVec3(0.0f, 2.0f, 2.0f),
                                                         EyeVec3(0.0f, 3.0f, 2.0f), EyeVec3(0.0f, 4.0f, 2.0f)};
    pTrunk->m_pHandDrawn->m_vControlPointStyles.assign(6, 2);
    pTrunk->m_pHandDrawn->m_vControlPointOffsets.assign(6, EyeVec3());
    const std::string strFile = Path("damaged.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFile, false, false));

    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    m_pApp->BeginCapture();
    ASSERT_TRUE(rCopy.Open(strFile, false));
    const std::string strPrinted = m_pApp->EndCapture();
    CGenerator* pCopyTrunks = FindGeneratorByName(rCopy, "Trunk");
    ASSERT_NE(pCopyTrunks, nullptr);
    ASSERT_FALSE(pCopyTrunks->GetNodes().empty());
    CBranchNode* pCopy = static_cast<CBranchNode*>(pCopyTrunks->GetNodes().front());
    ASSERT_NE(pCopy->m_pHandDrawn, nullptr);
    EXPECT_EQ(pCopy->m_pHandDrawn->m_vTransformedControlPoints.size(), 4u);
    EXPECT_EQ(pCopy->m_pHandDrawn->m_vControlPointStyles.size(), 4u);
    EXPECT_EQ(pCopy->m_pHandDrawn->m_vControlPointOffsets.size(), 4u);
    EXPECT_NE(strPrinted.find("<warning>"), std::string::npos) << strPrinted;
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    EXPECT_FALSE(pCopy->m_vSpine.empty());
    ASSERT_NE(pCopy->m_pControlPoints, nullptr);
    EXPECT_EQ(pCopy->m_pControlPoints->m_vControlPoints.size(), 4u);
    m_pApp->m_pDocument = m_pDocument.get();
}
} // namespace
