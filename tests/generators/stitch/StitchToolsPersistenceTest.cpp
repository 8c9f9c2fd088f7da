// A stitch placed with the tools keeps its placement through the model file: saved and opened again it
// sits at the same point with the same frame, with the same anchor edits and gizmo offset, and recomputes.
// A file written before stitches kept a gizmo offset opens with the stitch at its parent's start.

#include "generators/stitch/StitchNode.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QFile>

#include <regex>

namespace
{
class StitchToolsPersistence : public CTreeDocumentTestBase
{
  protected:
    static CStitchNode* FirstStitchOf(CTreeModel& rModel)
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == "Stitch" && !pGenerator->GetNodes().empty())
                return static_cast<CStitchNode*>(pGenerator->GetNodes().front());
        return nullptr;
    }
    CTreeDocument& OpenCopy(const std::string& strPath, bool& rbOpened)
    {
        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        rbOpened = rCopy.Open(strPath, false);
        if (rbOpened)
        {
            rCopy.m_cTreeModel.MarkAllDirty();
            rbOpened = rCopy.m_cTreeModel.ComputeModel();
        }
        m_pApp->m_pDocument = m_pDocument.get();
        return rCopy;
    }
    static std::vector<float> AnchorEdits(CStitchNode& r)
    {
        std::vector<float> v;
        for (int32_t n = CNode::eEditAnchorX; n <= CNode::eEditAnchorAngle; ++n)
            v.push_back(r.GetCommonEditFloat(n));
        return v;
    }
};

void ExpectSame(const EyeVec3& a, const EyeVec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(StitchToolsPersistence, APlacementMadeWithTheToolsSurvivesSaveAndOpen)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    static_cast<CSplineProperty*>(pTrunk->FindProperty("Spine:Orientation:Start angle"))->SetValue(0.5f);
    pTrunk->EyePropertyContainer::Update();
    AddGenerator("Stitch", pTrunk, "Stitches");
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    CStitchNode* pStitch = FirstStitchOf(Model());
    ASSERT_NE(pStitch, nullptr);
    // Leaning toward a viewer below and to the side, moved off the stem's axis, lower on the stem.
    pStitch->OrientToLookVector(EyeVec3(-0.5f, 0.3f, -0.8f));
    pStitch->MoveAnchorTo(pStitch->GetStartPosition() + EyeVec3(0.02f, -0.01f, 0.0f),
                          pStitch->GetAnchorBaseFrame());
    pStitch->m_fGizmoOffset *= 0.5f;
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    const EyeVec3 vStart = pStitch->GetStartPosition();
    const EyeMatrix3 mFrame = pStitch->m_matStartFrame;
    const std::vector<float> vEdits = AnchorEdits(*pStitch);
    ASSERT_NE(vEdits, std::vector<float>(7, 0.0f));
    const std::string strPath = Path("placed.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    bool bOpened = false;
    CTreeDocument& rCopy = OpenCopy(strPath, bOpened);
    ASSERT_TRUE(bOpened);
    CStitchNode* pLoaded = FirstStitchOf(rCopy.m_cTreeModel);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->m_fGizmoOffset, pStitch->m_fGizmoOffset);
    EXPECT_EQ(AnchorEdits(*pLoaded), vEdits);
    ExpectSame(pLoaded->GetStartPosition(), vStart);
    for (int nRow = 0; nRow < 3; ++nRow)
        ExpectSame(pLoaded->m_matStartFrame.GetRow(nRow), mFrame.GetRow(nRow));
    EXPECT_EQ(pLoaded->m_bValidPosition, pStitch->m_bValidPosition);
    EXPECT_EQ(pLoaded->m_nRingMisses, pStitch->m_nRingMisses);

    // Without the gizmo offset (a file from before stitches kept one) the stitch starts at the stem's foot.
    const std::string strText = ReadDocumentText(strPath);
    const std::regex cOffset("<m_fGizmoOffset>[^<]*</m_fGizmoOffset>");
    ASSERT_TRUE(std::regex_search(strText, cOffset));
    const std::string strOld = std::regex_replace(strText, cOffset, "");
    const std::string strOldPath = Path("old.gxm");
    QFile cFile(QString::fromStdString(strOldPath));
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cFile.write(strOld.data(), static_cast<qint64>(strOld.size()));
    cFile.close();
    CTreeDocument& rOld = OpenCopy(strOldPath, bOpened);
    ASSERT_TRUE(bOpened);
    CStitchNode* pOld = FirstStitchOf(rOld.m_cTreeModel);
    ASSERT_NE(pOld, nullptr);
    EXPECT_EQ(pOld->m_fGizmoOffset, 0.0f);
    EXPECT_EQ(AnchorEdits(*pOld), vEdits);
}
