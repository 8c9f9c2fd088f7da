// A real document around a computed model: the selection history never names a deleted object and a
// compute starts it anew, and a saved file counts the computed geometry in its statistics block.

#include "tests/model/file/TreeDocumentTestSupport.h"
#include "tests/model/geometry/SkinTestHelpers.h"
#include "tests/model/tree/TreeModelTestSupport.h"

#include <algorithm>

using namespace TreeModelTest;

namespace
{
// A stick whose geometry is two triangles on a unit square, handed to its generator's batches as
// branch geometry (kind 0).
class CSquareStick : public CModelTestStick
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CSquareStick; }
    void ComputeGeometry() override
    {
        CModelTestStick::ComputeGeometry();
        SkinTest::MakeUnitSquare(m_cSquare);
        EyeBounds cBounds;
        m_cSquare.ComputeBounds(cBounds);
        m_cSquare.SetBounds(cBounds);
    }
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t, bool) override
    {
        m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), -1, nRow, nBucket, 0,
                                         &m_cSquare, 0, 0, 0);
    }
    CSkin m_cSquare;
};

class DocumentCompute : public CTreeDocumentTestBase
{
  protected:
    // A generator of sticks (of the template's kind) below the Tree generator, nFrequency per root.
    CGenerator* AddSticks(CModelTestStick* pTemplate, int nFrequency, const std::string& strName)
    {
        Model().AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&Model(), pTemplate);
        pGenerator->SetName(strName);
        Model().AddGenerator(pGenerator);
        Model().CreateLink(Model().FindTreeGenerator(), pGenerator);
        Curve(pGenerator, "Generation:Frequency")->SetValue(static_cast<float>(nFrequency));
        return pGenerator;
    }
    CGenerator* AddSticks(int nFrequency, const std::string& strName)
    {
        return AddSticks(new CModelTestStick, nFrequency, strName);
    }

    void Compute()
    {
        Model().MarkAllDirty();
        ASSERT_TRUE(Model().ComputeModel());
    }

    // Selects exactly these objects and lets the history record the selection.
    void SelectAndRecord(const std::vector<EyeDisplayObject*>& vObjects)
    {
        Model().SetAllSelected(false, true);
        for (EyeDisplayObject* pObject : vObjects)
            pObject->SetSelected(true);
        m_pDocument->UpdateSelectionHistory();
    }

    // Every object some recorded selection names.
    std::set<EyeDisplayObject*> RecordedObjects() const
    {
        std::set<EyeDisplayObject*> setAll = m_pDocument->m_setSelection;
        for (const auto* pStack : {&m_pDocument->m_vSelectionUndo, &m_pDocument->m_vSelectionRedo})
            for (const std::set<EyeDisplayObject*>& rSet : *pStack)
                setAll.insert(rSet.begin(), rSet.end());
        return setAll;
    }

    std::vector<EyeDisplayObject*> SelectedObjects()
    {
        std::vector<EyeDisplayObject*> vSelected;
        Model().UpdateCounts(vSelected, false);
        return vSelected;
    }
};

TEST_F(DocumentCompute, DeletedObjectsLeaveTheSelectionHistory)
{
    CGenerator* pDoomed = AddSticks(2, "Doomed");
    CGenerator* pKept = AddSticks(1, "Kept");
    Compute();
    ASSERT_EQ(pDoomed->GetNodes().size(), 2u);
    ASSERT_EQ(pKept->GetNodes().size(), 1u);
    CNode* pDoomedNode = pDoomed->GetNodes()[0];

    SelectAndRecord({pDoomed, pDoomedNode});
    SelectAndRecord({pKept});
    SelectAndRecord({pDoomed});
    m_pDocument->UndoSelection();
    // Recorded: {} and {Doomed, its node} to undo, {Kept} now, {Doomed} to redo.
    ASSERT_EQ(m_pDocument->m_vSelectionUndo.size(), 2u);
    ASSERT_EQ(m_pDocument->m_vSelectionRedo.size(), 1u);

    const std::vector<CNode*> vDoomedNodes = pDoomed->GetNodes();
    ASSERT_TRUE(Model().DeleteObjects({pDoomed}, false));

    const std::set<EyeDisplayObject*> setRecorded = RecordedObjects();
    EXPECT_FALSE(setRecorded.contains(pDoomed));
    for (CNode* pNode : vDoomedNodes)
        EXPECT_FALSE(setRecorded.contains(pNode));
    EXPECT_TRUE(setRecorded.contains(pKept));

    // Stepping back to the selection that held only deleted objects selects nothing.
    m_pDocument->UndoSelection();
    EXPECT_TRUE(SelectedObjects().empty());
    // Forward again: the kept generator, then the step that named only the deleted one.
    m_pDocument->RedoSelection();
    EXPECT_EQ(SelectedObjects(), (std::vector<EyeDisplayObject*>{pKept}));
    m_pDocument->RedoSelection();
    EXPECT_TRUE(SelectedObjects().empty());
}

TEST_F(DocumentCompute, AComputeStartsTheSelectionHistoryAnew)
{
    CGenerator* pDoomed = AddSticks(2, "Doomed");
    CGenerator* pKept = AddSticks(1, "Kept");
    Compute();
    SelectAndRecord({pDoomed});
    SelectAndRecord({pKept});
    ASSERT_FALSE(m_pDocument->m_vSelectionUndo.empty());

    // Delete the selected generator, compute, then step the selection back.
    ASSERT_TRUE(Model().DeleteObjects({pDoomed}, false));
    Compute();
    EXPECT_TRUE(m_pDocument->m_vSelectionUndo.empty());
    EXPECT_TRUE(m_pDocument->m_vSelectionRedo.empty());
    EXPECT_TRUE(m_pDocument->m_setSelection.empty());
    m_pDocument->UndoSelection();
    EXPECT_EQ(SelectedObjects(), (std::vector<EyeDisplayObject*>{pKept}));
}

TEST_F(DocumentCompute, ASavedFileCountsTheComputedGeometry)
{
    const int nSticks = 3;
    AddSticks(new CSquareStick, nSticks, "Squares");
    Compute();
    const std::string strPath = Path("counted.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    ASSERT_TRUE(xml.EnterChild("Statistics"));
    // Two triangles per stick.
    EXPECT_EQ(xml.ReadInt("TotalTriangles", -1), 2 * nSticks);
    ASSERT_TRUE(xml.EnterChild("Bounds"));
    // The unit squares lie in the plane z = 0 between 0 and 1.
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("MinX", -100.0f), 0.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("MaxX", -100.0f), 1.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloatAttribute("MaxY", -100.0f), 1.0f);
}

TEST_F(DocumentCompute, ASavedNewModelCountsNothing)
{
    const std::string strPath = Path("empty.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    ASSERT_TRUE(xml.EnterChild("Statistics"));
    EXPECT_EQ(xml.ReadInt("TotalTriangles", -1), 0);
}
} // namespace
