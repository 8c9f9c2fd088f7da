// The control point objects of a hand-drawn spine: one per control point of the drawn curve, linked as a
// Bezier chain, listed with the model, following the curve after an edit, writing a move back as an
// offset, and released again by the model.

#include "tests/generators/spine/SpineTestSupport.h"

#include "model/graph/ControlPoint.h"
#include "model/graph/NodeHandData.h"

#include <memory>

using namespace SpineTest;

namespace
{
// A trunk drawn by hand: two Bezier segments (seven control points) in its start frame.
struct SDrawnTrunkModel : SSpineModel
{
    SDrawnTrunkModel()
    {
        SetBool(pTrunks, "Spine:Perturbance", false);
        SetInt(pTrunks, "Segments:Accuracy", 30);
        EXPECT_TRUE(Compute());
        pNode = Trunk();
        pNode->m_pHandDrawn = new SHandDrawnData();
        pNode->m_pHandDrawn->m_vTransformedControlPoints = {
            EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 2.0f), EyeVec3(0.0f, 1.0f, 4.0f),
            EyeVec3(0.0f, 2.0f, 6.0f), EyeVec3(0.0f, 3.0f, 8.0f), EyeVec3(0.0f, 5.0f, 9.0f),
            EyeVec3(0.0f, 6.0f, 10.0f)};
        pNode->Invalidate();
        EXPECT_TRUE(model.ComputeModel());
        // The model stores the drawing's frame with the stroke (the placement turned by the start
        // rotation), as a refit of the stroke does.
        if (pNode->m_pHandDrawnCurve != nullptr)
        {
            pNode->m_pHandDrawn->m_matStart = pNode->m_pHandDrawnCurve->m_mDrawFrame;
            pNode->m_pHandDrawn->m_matStartInverse = pNode->m_pHandDrawn->m_matStart.GetInverse();
        }
    }
    std::vector<std::unique_ptr<CControlPoint>>& Objects()
    {
        return pNode->m_pHandDrawnCurve->m_vControlPointObjects;
    }
    size_t Listed() const
    {
        size_t n = 0;
        for (const CControlPoint* p : model.m_vControlPoints)
            n += p != nullptr && p->m_pOwnerNode == pNode ? 1u : 0u;
        return n;
    }
    CSpineNode* pNode = nullptr;
};
} // namespace

TEST(SpineControlPoints, SevenPointsMakeALinkedChainListedWithTheModel)
{
    SDrawnTrunkModel tree;
    ASSERT_NE(tree.pNode->m_pHandDrawnCurve, nullptr);
    ASSERT_EQ(tree.pNode->m_pHandDrawnCurve->m_vControlPoints.size(), 7u);
    tree.pNode->RefreshControlPoints();
    ASSERT_EQ(tree.Objects().size(), 7u);
    EXPECT_EQ(tree.Listed(), 7u);
    EXPECT_EQ(tree.pNode->m_pHandDrawn->m_vControlPointStyles.size(), 7u);
    EXPECT_EQ(tree.pNode->m_pHandDrawn->m_vControlPointOffsets.size(), 7u);

    // Kinds and links by index: anchors every third point, the handle after an anchor and the handle
    // before the next one (-1 for no link).
    struct SLinks
    {
        int nKind;
        int nPrev;
        int nNext;
        int nPrevAnchor;
        int nNextAnchor;
    };
    const SLinks aExpected[7] = {{1, -1, 1, -1, 3}, {2, 0, -1, -1, 3}, {0, -1, 3, 0, 6}, {1, 2, 4, 0, 6},
                                 {2, 3, -1, 0, 6},  {0, -1, 6, 3, -1}, {1, 5, -1, 3, -1}};
    auto IndexOf = [&tree](const CControlPoint* p) { return p == nullptr ? -1 : p->m_nIndex; };
    for (int i = 0; i < 7; ++i)
    {
        const CControlPoint& rPoint = *tree.Objects()[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(rPoint.m_nIndex, i);
        EXPECT_EQ(rPoint.m_strName, "cp." + std::to_string(i));
        EXPECT_EQ(rPoint.m_pOwnerNode, tree.pNode);
        EXPECT_EQ(rPoint.m_eKind, aExpected[i].nKind);
        EXPECT_EQ(IndexOf(rPoint.m_pPrevPoint), aExpected[i].nPrev);
        EXPECT_EQ(IndexOf(rPoint.m_pNextPoint), aExpected[i].nNext);
        EXPECT_EQ(IndexOf(rPoint.m_pPrevAnchor), aExpected[i].nPrevAnchor);
        EXPECT_EQ(IndexOf(rPoint.m_pNextAnchor), aExpected[i].nNextAnchor);
        // Unedited, each object sits on the curve's control point, which is its reference position.
        EXPECT_LT(
            (rPoint.m_vPosition - tree.pNode->m_pHandDrawnCurve->m_vControlPoints[static_cast<size_t>(i)])
                .Length(),
            1e-4f);
        EXPECT_LT((rPoint.m_vReferencePosition - rPoint.m_vPosition).Length(), 1e-4f);
    }
    EXPECT_FALSE(tree.Objects()[0]->CanTranslate());
    EXPECT_TRUE(tree.Objects()[1]->CanTranslate());

    // A second refresh with the same count keeps the objects and their listing.
    CControlPoint* pThird = tree.Objects()[3].get();
    tree.pNode->RefreshControlPoints();
    EXPECT_EQ(tree.Objects()[3].get(), pThird);
    EXPECT_EQ(tree.Listed(), 7u);
}

TEST(SpineControlPoints, AMoveBecomesAnOffsetAndTheObjectsFollowTheRecomputedCurve)
{
    SDrawnTrunkModel tree;
    tree.pNode->RefreshControlPoints();
    ASSERT_EQ(tree.Objects().size(), 7u);
    CControlPoint& rAnchor = *tree.Objects()[3];
    // The placement's own report is skipped, as is a move of the first point.
    const EyeVec3 vMoved = rAnchor.m_vPosition + EyeVec3(0.5f, 0.0f, 0.0f);
    EXPECT_FALSE(rAnchor.MoveTo(rAnchor.m_vPosition));
    EXPECT_FALSE(tree.Objects()[0]->MoveTo(vMoved));
    // The first move after listing only clears the listing mark; later moves recompute the node.
    EXPECT_TRUE(rAnchor.MoveTo(rAnchor.m_vPosition + EyeVec3(0.2f, 0.0f, 0.0f)));
    EXPECT_FALSE(rAnchor.m_bRegistered);
    tree.pNode->m_bNeedsCompute = false;
    EXPECT_TRUE(rAnchor.MoveTo(vMoved));
    // The offset is the move in the drawing's frame, stored with the node's hand-drawn data.
    const EyeVec3 vOffset = tree.pNode->m_pHandDrawn->m_vControlPointOffsets[3];
    const EyeVec3 vBack = tree.pNode->m_pHandDrawn->m_matStart.TransformVector(vOffset) *
                          (tree.pNode->GetSizeScalar() / tree.pNode->m_pHandDrawn->m_fStartSizeScalar);
    EXPECT_LT((vBack - EyeVec3(0.5f, 0.0f, 0.0f)).Length(), 1e-4f);
    EXPECT_TRUE(tree.pNode->m_bNeedsCompute) << "the move recomputes the node";
    // The same place again is no move.
    EXPECT_FALSE(rAnchor.MoveTo(vMoved));

    ASSERT_TRUE(tree.model.ComputeModel());
    const EyeVec3 vCurve = tree.pNode->m_pHandDrawnCurve->m_vControlPoints[3];
    EXPECT_LT((vCurve - vMoved).Length(), 1e-3f) << "the curve passes the moved control point";
    EXPECT_EQ(tree.Objects()[3].get(), &rAnchor);
    EXPECT_LT((rAnchor.m_vPosition - vCurve).Length(), 1e-5f) << "the object follows the recomputed curve";
}

TEST(SpineControlPoints, TheModelReleasesThemUnlessOneIsSelected)
{
    struct SCase
    {
        bool bSelected;
        bool bForce;
        size_t nLeft;
    };
    const SCase aCases[] = {{false, false, 0u}, {true, false, 7u}, {true, true, 0u}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bSelected << c.bForce);
        SDrawnTrunkModel tree;
        tree.pNode->RefreshControlPoints();
        ASSERT_EQ(tree.Listed(), 7u);
        tree.Objects()[2]->SetSelected(c.bSelected);
        tree.model.RemoveControlPoints(tree.pNode, c.bForce);
        EXPECT_EQ(tree.Listed(), c.nLeft);
        EXPECT_EQ(tree.Objects().size(), c.nLeft);
        // Released objects leave the node to rebuild them: the refresh count says so.
        EXPECT_EQ(tree.pNode->m_pHandDrawnCurve->m_uiRefreshCount, c.nLeft == 0u ? 1u : 0u);
    }

    // All at once, and switching drawing off leaves nothing listed that is gone.
    SDrawnTrunkModel tree;
    tree.pNode->RefreshControlPoints();
    tree.model.RemoveControlPoints(nullptr, false);
    EXPECT_TRUE(tree.model.m_vControlPoints.empty());
    EXPECT_TRUE(tree.Objects().empty());
    tree.pNode->RefreshControlPoints();
    ASSERT_EQ(tree.Listed(), 7u);
    tree.pNode->SetHandDrawn(false, EyeVec3(), EyeMatrix3(), 1.0f);
    EXPECT_EQ(tree.Listed(), 0u);
}

TEST(SpineControlPoints, DeletingEmptyHandlesAndMovedStartsResetTheRefreshCount)
{
    SDrawnTrunkModel tree;
    SHandDrawnCurve& rCurve = *tree.pNode->m_pHandDrawnCurve;
    rCurve.m_uiRefreshCount = 5;
    tree.pNode->RebuildControlPoints();
    EXPECT_EQ(rCurve.m_uiRefreshCount, 0u) << "an empty list leaves nothing to rebuild";
    tree.pNode->RefreshControlPoints();
    tree.pNode->UpdateHandDrawnStart();
    EXPECT_TRUE(rCurve.m_vControlPointObjects.empty());
    EXPECT_EQ(rCurve.m_uiRefreshCount, 0u);
    EXPECT_EQ(tree.Listed(), 0u);
}

TEST(SpineControlPoints, ABasisThatCannotBeInvertedIsRefused)
{
    CControlPoint cPoint;
    EXPECT_TRUE(cPoint.SetBasis(EyeMatrix3(), EyeMatrix3(EyeVec3(2.0f, 0.0f, 0.0f), EyeVec3(0.0f, 1.0f, 0.0f),
                                                         EyeVec3(0.0f, 0.0f, 1.0f))));
    EXPECT_NEAR(cPoint.m_mBasisInverse(0, 0), 0.5f, 1e-6f);
    const EyeMatrix3 mZeroRow(EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 1.0f, 0.0f),
                              EyeVec3(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(cPoint.SetBasis(EyeMatrix3(), mZeroRow));
    EXPECT_NEAR(cPoint.m_mBasisInverse(0, 0), 0.5f, 1e-6f) << "the earlier inverse stays";
}

TEST(SpineControlPoints, ARefitRowDropsThemAndShowingTheRowsListsThem)
{
    SDrawnTrunkModel tree;
    EXPECT_EQ(tree.Listed(), 0u);
    // Showing the node's rows brings the handles of its drawn curve.
    tree.pNode->RefreshNodeProperties();
    ASSERT_EQ(tree.Listed(), 7u);
    EyeProperty* pRow = tree.pNode->FindProperty("Hand Drawn:Resample:Curve fit scalar");
    EyeProperty* pOther = tree.pNode->FindProperty("Spine:Disturbance seed");
    ASSERT_TRUE(pRow != nullptr && pOther != nullptr);
    auto SetRow = [](EyeProperty* p, float fValue)
    {
        if (p->IsSplineProperty())
            static_cast<CSplineProperty*>(p)->SetValue(fValue);
        else
            p->SetReal(fValue);
    };
    // A row without the refit reaction leaves them.
    SetRow(pOther, 77.0f);
    tree.pNode->EyePropertyContainer::Update();
    EXPECT_EQ(tree.Listed(), 7u);
    SetRow(pRow, 2.0f);
    tree.pNode->EyePropertyContainer::Update();
    EXPECT_EQ(tree.Listed(), 0u);
}
