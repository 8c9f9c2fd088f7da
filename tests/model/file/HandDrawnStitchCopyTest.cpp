// A hand-drawn stitch receiver holds a single drawn node: the next stroke goes into a copy the
// document makes, linked under the same parent, empty, and taken away again by one undo step. A
// stroke that cannot start leaves no undo step.

#include "tests/model/file/TreeDocumentTestSupport.h"

class HandDrawnStitchCopyTest : public CTreeDocumentTestBase
{
};

TEST_F(HandDrawnStitchCopyTest, TheReceiverIsCopiedUnderTheSameParent)
{
    CTreeModel& rModel = Model();
    CGenerator* pTrunk = AddGenerator("Branch", rModel.FindTreeGenerator(), "Trunk");
    CGenerator* pStitch = AddGenerator("Stitch", pTrunk, "Drawn stitch");
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pStitch, nullptr);
    pStitch->SetLevel(2);
    pStitch->SetHandDrawn(true);
    pStitch->m_bHandDrawnTarget = true;
    pTrunk->SetSelected(true);
    m_pDocument->FlushPendingUndo();
    const size_t nGenerators = rModel.m_vGenerators.size();

    CGenerator* pCopy = rModel.DuplicateHandDrawnTarget(pStitch);
    m_pDocument->FlushPendingUndo();
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, pStitch);
    EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators + 1);
    EXPECT_EQ(pCopy->GetTemplateNode()->GetClassName(), "Stitch");
    EXPECT_EQ(pCopy->GetName(), pStitch->GetName()) << "the same settings";
    std::vector<CGenerator*> vParents;
    rModel.GetParents(pCopy, vParents);
    ASSERT_EQ(vParents.size(), 1u);
    EXPECT_EQ(vParents.front(), pTrunk);
    EXPECT_TRUE(pCopy->m_bHandDrawn);
    EXPECT_TRUE(pCopy->m_bHandDrawnTarget);
    EXPECT_EQ(pCopy->GetLevel(), 2);
    EXPECT_EQ(pCopy->GetNodeCount(), 0u) << "the stroke draws its node";
    EXPECT_FALSE(pCopy->IsSelected());
    EXPECT_FALSE(pStitch->IsSelected());

    m_pDocument->Undo();
    EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators) << "one undo step takes the copy away";

    // Without an active document of the model nothing is copied.
    m_pApp->m_pDocument = nullptr;
    EXPECT_EQ(rModel.DuplicateHandDrawnTarget(rModel.m_vGenerators.back()), nullptr);
    m_pApp->m_pDocument = m_pDocument.get();
}

// A stroke whose receiver cannot be made (the hand-drawn templates are missing) starts nothing and
// leaves no undo step behind.
TEST_F(HandDrawnStitchCopyTest, AStrokeWhoseTemplateFailsToLoadLeavesNoUndoStep)
{
    CTreeModel& rModel = Model();
    CGenerator* pTree = rModel.FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    ASSERT_FALSE(pTree->GetNodes().empty());
    CNode* pRoot = pTree->GetNodes().front();
    m_pDocument->FlushPendingUndo();
    const size_t nSteps = m_pDocument->m_vUndo.size();
    const size_t nGenerators = rModel.m_vGenerators.size();

    m_pApp->m_strApplicationFolder = "/nonexistent/grovix/bin";
    EyeVec3 vOut;
    EXPECT_FALSE(
        rModel.CreateHandDrawnGenerator(pRoot, 0.0f, 0.0f, EyeVec3(0, 0, 0), EyeVec3(0, 0, 1), vOut));
    m_pApp->m_strApplicationFolder.clear();
    m_pDocument->FlushPendingUndo();
    EXPECT_EQ(m_pDocument->m_vUndo.size(), nSteps);
    EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators);
    EXPECT_EQ(rModel.m_pDrawnNode, nullptr);
}

// A stroke started on a trunk with no drawn receiver below it makes the receiver from the template of the
// trunk's kind: a subdivision trunk (under its cage) gets the subdivision branches' template, a plain
// trunk the branches' one.
TEST_F(HandDrawnStitchCopyTest, AStrokeOnASubdivisionTrunkTakesTheSubdivisionTemplate)
{
    const struct
    {
        const char* szKind;
        const char* szExpected;
    } aCases[] = {{"SubDiv", "Subdivision branches"}, {"Branch", "Branches"}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szKind);
        CTreeModel& rModel = Model();
        CGenerator* pCage = AddGenerator("Cage", rModel.FindTreeGenerator(), "Cage");
        ASSERT_NE(pCage, nullptr);
        CGenerator* pTrunk = AddGenerator(c.szKind, pCage, "Trunk");
        ASSERT_NE(pTrunk, nullptr);
        rModel.MarkAllDirty();
        ASSERT_TRUE(rModel.ComputeModel());
        ASSERT_FALSE(pTrunk->GetNodes().empty());
        m_pDocument->FlushPendingUndo();
        const size_t nGenerators = rModel.m_vGenerators.size();
        EyeVec3 vOut;
        ASSERT_TRUE(rModel.CreateHandDrawnGenerator(pTrunk->GetNodes().front(), 0.5f, 0.0f, EyeVec3(0, 0, 1),
                                                    EyeVec3(1, 0, 0), vOut));
        ASSERT_GT(rModel.m_vGenerators.size(), nGenerators);
        bool bFound = false;
        for (size_t i = nGenerators; i < rModel.m_vGenerators.size(); ++i)
            bFound = bFound || rModel.m_vGenerators[i]->GetName() == c.szExpected;
        EXPECT_TRUE(bFound);
        m_pDocument->FlushPendingUndo();
        m_pDocument->Undo();
        m_pDocument->FlushPendingUndo();
        EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators);
    }
}
