// The control-point objects of a hand-drawn branch as the tree model sees them: listed once when made,
// replaced as a whole when the drawing's count changes, unlisted before they are freed, and a drag
// of one of them moves the drawn spine, which the objects follow.

#include "tests/generators/branch/BranchTestSupport.h"

#include "model/graph/NodeHandData.h"

#include "eye/EyeDisplaySystem.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace BranchTest;

namespace
{
const std::vector<EyeVec3> c_vCpTwoSpans = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 2.0f),
                                            EyeVec3(0.0f, 1.0f, 4.0f), EyeVec3(0.0f, 2.0f, 6.0f),
                                            EyeVec3(0.0f, 3.0f, 8.0f), EyeVec3(0.0f, 3.0f, 10.0f),
                                            EyeVec3(0.0f, 3.0f, 12.0f)};

// A computed trunk carrying a drawing, with its control-point objects made.
struct SCpTrunk
{
    explicit SCpTrunk(const std::vector<EyeVec3>& vPoints)
    {
        SBranchModel::SetInt(tree.pTrunks, "Segments:Accuracy", 10);
        EXPECT_TRUE(tree.Compute());
        pTrunk = tree.Trunk();
        if (pTrunk == nullptr)
            return;
        pTrunk->m_pHandDrawn = new SHandDrawnData();
        pTrunk->m_pHandDrawn->m_vTransformedControlPoints = vPoints;
        pTrunk->Invalidate();
        EXPECT_TRUE(tree.model.ComputeModel());
        pTrunk->RefreshControlPoints();
    }
    std::vector<CControlPoint*> Objects() const
    {
        std::vector<CControlPoint*> v;
        if (pTrunk != nullptr && pTrunk->m_pControlPoints != nullptr)
            for (const std::unique_ptr<CControlPoint>& rObject : pTrunk->m_pControlPoints->m_vObjects)
                v.push_back(rObject.get());
        return v;
    }
    // The points the model lists for this node.
    std::vector<CControlPoint*> Listed() const
    {
        std::vector<CControlPoint*> v;
        for (CControlPoint* p : tree.model.m_vControlPoints)
            if (p != nullptr && p->m_pOwnerNode == pTrunk)
                v.push_back(p);
        return v;
    }
    SBranchModel tree;
    CBranchNode* pTrunk = nullptr;
};
} // namespace

TEST(BranchControlPoints, ModelListsEachObjectOnceAndOnlyTheCurrentSet)
{
    SCpTrunk s(c_vCpTwoSpans);
    ASSERT_NE(s.pTrunk, nullptr);
    const std::vector<CControlPoint*> vFirst = s.Objects();
    ASSERT_EQ(vFirst.size(), 7u);
    EXPECT_EQ(s.Listed(), vFirst);
    for (const CControlPoint* p : vFirst)
        EXPECT_TRUE(p->m_bRegistered);

    // The same count: the same objects, listed once.
    s.pTrunk->RefreshControlPoints();
    EXPECT_EQ(s.Objects(), vFirst);
    EXPECT_EQ(s.tree.model.m_vControlPoints.size(), 7u);

    // Another count: the model forgets the old set and lists the new one.
    s.pTrunk->m_pHandDrawn->m_vTransformedControlPoints.resize(4);
    s.pTrunk->Invalidate();
    ASSERT_TRUE(s.tree.model.ComputeModel());
    s.pTrunk->RefreshControlPoints();
    const std::vector<CControlPoint*> vSecond = s.Objects();
    ASSERT_EQ(vSecond.size(), 4u);
    EXPECT_EQ(s.Listed(), vSecond);
    EXPECT_EQ(s.tree.model.m_vControlPoints.size(), 4u);
}

// Every way the drawing goes away takes the objects out of the model's list first.
TEST(BranchControlPoints, ObjectsLeaveTheModelBeforeTheyAreFreed)
{
    struct SCase
    {
        const char* szName;
        void (*pfnDrop)(SCpTrunk&);
    };
    const SCase aCases[] = {
        {"ClearHandDrawn", [](SCpTrunk& s) { s.pTrunk->ClearHandDrawn(); }},
        {"hand drawing switched off",
         [](SCpTrunk& s) { s.pTrunk->SetHandDrawn(false, EyeVec3(), EyeMatrix3(), 1.0f); }},
        {"model drops every point", [](SCpTrunk& s) { s.tree.model.RemoveControlPoints(nullptr, true); }},
    };
    for (const SCase& c : aCases)
    {
        SCpTrunk s(c_vCpTwoSpans);
        ASSERT_NE(s.pTrunk, nullptr) << c.szName;
        ASSERT_EQ(s.Listed().size(), 7u) << c.szName;
        c.pfnDrop(s);
        EXPECT_TRUE(s.tree.model.m_vControlPoints.empty()) << c.szName;
        EXPECT_TRUE(s.Objects().empty()) << c.szName;
    }
}

// Dragging cp.3 writes its offset into the drawing; the recomputed drawn spine passes through the
// new place and the object is placed there again.
TEST(BranchControlPoints, DraggedPointMovesTheDrawnSpine)
{
    SCpTrunk s(c_vCpTwoSpans);
    ASSERT_NE(s.pTrunk, nullptr);
    CControlPoint* pPoint = s.Objects().at(3);
    const EyeVec3 vStart = pPoint->m_vPosition;
    const EyeVec3 vTarget = vStart + EyeVec3(1.5f, 0.0f, 0.0f);
    // How far the drawn spine passes from a place.
    auto SpineDistance = [&s](const EyeVec3& v)
    {
        float fClosest = 1e30f;
        const std::vector<SSpinePoint>& vSpine = s.pTrunk->m_vSpine;
        for (size_t i = 0; i + 1 < vSpine.size(); ++i)
        {
            const EyeVec3 a = vSpine[i].m_vPosition;
            const EyeVec3 d = vSpine[i + 1].m_vPosition - a;
            const float fLength2 = d.Dot(d);
            const float t = fLength2 > 0.0f ? std::clamp((v - a).Dot(d) / fLength2, 0.0f, 1.0f) : 0.0f;
            fClosest = std::min(fClosest, (a + d * t - v).Length());
        }
        return fClosest;
    };
    const float fBefore = SpineDistance(vStart);
    // The first report after a placement is the placement itself.
    EXPECT_FALSE(pPoint->MoveTo(pPoint->m_vPosition));
    EXPECT_TRUE(pPoint->MoveTo(vTarget));
    ASSERT_EQ(s.pTrunk->m_pHandDrawn->m_vControlPointOffsets.size(), 7u);
    EXPECT_GT(s.pTrunk->m_pHandDrawn->m_vControlPointOffsets[3].Length(), 0.0f);

    s.pTrunk->Invalidate();
    ASSERT_TRUE(s.tree.model.ComputeModel());
    s.pTrunk->RefreshControlPoints();
    // cp.3 is the middle anchor: it lies on the curve, so the model-space point and the spine meet it.
    EXPECT_NEAR((s.pTrunk->m_pControlPoints->m_vControlPoints[3] - vTarget).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(s.Objects().at(3), pPoint);
    EXPECT_NEAR((pPoint->m_vPosition - vTarget).Length(), 0.0f, 1e-3f);
    // The spine now passes the new place and has left the old one (the drag was 1.5 long).
    EXPECT_LT(SpineDistance(vTarget), 0.5f);
    EXPECT_GT(SpineDistance(vStart), fBefore + 0.5f);
}

namespace
{
// A window scene that notes whether two changes to it ever overlap (each change takes a moment, so
// that changes from two threads at once are seen).
class COverlapDisplay : public EyeDisplaySystem
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "OverlapDisplay"; }
    std::vector<EyeDisplayObject*>* GetRootObjectList() override { return &m_vRoot; }
    void AddDisplayObject(EyeDisplayObject* pObject) override
    {
        Change([&] { m_vRoot.push_back(pObject); });
    }
    void ForgetObject(EyeDisplayObject* pObject) override
    {
        Change([&] { m_vRoot.erase(std::remove(m_vRoot.begin(), m_vRoot.end(), pObject), m_vRoot.end()); });
    }
    std::vector<EyeDisplayObject*> m_vRoot;
    std::atomic<int> m_nInside{0};
    std::atomic<int> m_nMostInside{0};

  private:
    template <class TChange> void Change(TChange fnChange)
    {
        const int nInside = ++m_nInside;
        int nMost = m_nMostInside.load();
        while (nInside > nMost && !m_nMostInside.compare_exchange_weak(nMost, nInside))
        {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard<std::mutex> cLock(m_cGuard);
            fnChange();
        }
        --m_nInside;
    }
    std::mutex m_cGuard;
};

class CSceneApp : public CStandInApp
{
  public:
    explicit CSceneApp(EyeDisplaySystem* pDisplay) : m_pDisplay(pDisplay) {}
    EyeDisplaySystem* GetActiveDisplaySystem() override { return m_pDisplay; }
    // Node edit mode: selecting a node selects the node itself.
    int GetEditMode() override { return 1; }

  private:
    EyeDisplaySystem* m_pDisplay;
};

// Sets the worker count of the parallel node update while it lives.
struct SScopedThreads
{
    explicit SScopedThreads(int nThreads) : m_nPrevious(omp_get_max_threads()) { omp_set_num_threads(nThreads); }
    ~SScopedThreads() { omp_set_num_threads(m_nPrevious); }
    int m_nPrevious;
};
} // namespace

// Two selected drawn limbs whose point counts change refresh their control points from their computes,
// which run side by side on worker threads: the model's list and the window's scene change one at a
// time, end up holding exactly the new points, and list them in the limbs' order whichever thread came
// first.
TEST(BranchControlPoints, ParallelComputesRefreshThePointsOneAtATime)
{
    SScopedThreads cThreads(4);
    SBranchModel tree;
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 4, "Limbs");
    ASSERT_TRUE(tree.Compute());
    std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    ASSERT_EQ(vLimbs.size(), 4u);
    COverlapDisplay cDisplay;
    CSceneApp cApp(&cDisplay);
    const std::vector<CBranchNode*> vDrawn = {vLimbs[0], vLimbs[1]};
    for (CBranchNode* pLimb : vDrawn)
    {
        pLimb->m_pHandDrawn = new SHandDrawnData();
        pLimb->m_pHandDrawn->m_vTransformedControlPoints = c_vCpTwoSpans;
        pLimb->Invalidate();
    }
    ASSERT_TRUE(tree.model.ComputeModel());
    for (CBranchNode* pLimb : vDrawn)
    {
        pLimb->SetSelected(true);
        ASSERT_TRUE(pLimb->IsSelected());
    }

    for (size_t nCount : {size_t(4), size_t(7), size_t(4)})
    {
        for (CBranchNode* pLimb : vDrawn)
        {
            pLimb->m_pHandDrawn->m_vTransformedControlPoints.assign(c_vCpTwoSpans.begin(),
                                                                    c_vCpTwoSpans.begin() + nCount);
            pLimb->Invalidate();
        }
        cDisplay.m_nMostInside = 0;
        ASSERT_TRUE(tree.model.ComputeModel()) << nCount;
        EXPECT_EQ(cDisplay.m_nMostInside.load(), 1) << nCount;
        std::vector<CControlPoint*> vExpected;
        for (CBranchNode* pLimb : vDrawn)
        {
            ASSERT_NE(pLimb->m_pControlPoints, nullptr);
            ASSERT_EQ(pLimb->m_pControlPoints->m_vObjects.size(), nCount);
            for (const std::unique_ptr<CControlPoint>& rObject : pLimb->m_pControlPoints->m_vObjects)
                vExpected.push_back(rObject.get());
        }
        EXPECT_EQ(tree.model.m_vControlPoints, vExpected) << nCount;
        std::vector<EyeDisplayObject*> vShown(vExpected.begin(), vExpected.end());
        std::vector<EyeDisplayObject*> vRoot = cDisplay.m_vRoot;
        std::sort(vShown.begin(), vShown.end());
        std::sort(vRoot.begin(), vRoot.end());
        EXPECT_EQ(vRoot, vShown) << nCount;
    }
    for (CBranchNode* pLimb : vDrawn)
        pLimb->ClearHandDrawn();
    EXPECT_TRUE(cDisplay.m_vRoot.empty());
}
