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
#include <set>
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

// Releasing the objects sets the record's flag when it held some and clears it when it held none;
// either way the list ends empty and the model lists none of this node's points.
TEST(BranchControlPoints, ReleaseFlagsWhetherObjectsWereDropped)
{
    struct SCase
    {
        const char* szName;
        bool bHeld;
        bool bModelLists;
        bool bFlagBefore;
        bool bFlagAfter;
    };
    const SCase aCases[] = {
        {"held and listed", true, true, false, true},
        {"held, model lists none", true, false, false, true},
        {"none held, flag left set", false, false, true, false},
        {"none held, flag clear", false, false, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SCpTrunk s(c_vCpTwoSpans);
        ASSERT_NE(s.pTrunk, nullptr);
        ASSERT_EQ(s.Objects().size(), 7u);
        SBranchControlPoints& rRecord = *s.pTrunk->m_pControlPoints;
        if (!c.bHeld)
            s.tree.model.RemoveControlPoints(s.pTrunk, true);
        else if (!c.bModelLists)
            s.tree.model.m_vControlPoints.clear();
        ASSERT_EQ(rRecord.m_vObjects.empty(), !c.bHeld);
        rRecord.m_bFlag = c.bFlagBefore;
        s.pTrunk->ReleaseControlPoints();
        EXPECT_EQ(rRecord.m_bFlag, c.bFlagAfter);
        EXPECT_TRUE(rRecord.m_vObjects.empty());
        EXPECT_TRUE(s.Listed().empty());
    }
    // A refresh that replaces the objects still leaves the flag clear.
    SCpTrunk s(c_vCpTwoSpans);
    ASSERT_NE(s.pTrunk, nullptr);
    s.pTrunk->m_pHandDrawn->m_vTransformedControlPoints.resize(4);
    s.pTrunk->Invalidate();
    ASSERT_TRUE(s.tree.model.ComputeModel());
    s.pTrunk->RefreshControlPoints();
    ASSERT_EQ(s.Objects().size(), 4u);
    EXPECT_FALSE(s.pTrunk->m_pControlPoints->m_bFlag);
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
    // The threads that changed the scene.
    std::set<std::thread::id> m_setThreads;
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
            m_setThreads.insert(std::this_thread::get_id());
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

// Where a listed control point belongs: its limb's place among the drawn limbs and its chain index.
using TPointPlace = std::pair<int, int32_t>;

std::vector<TPointPlace> PlacesOf(const std::vector<CBranchNode*>& vLimbs,
                                  const std::vector<EyeDisplayObject*>& vObjects)
{
    std::vector<TPointPlace> v;
    for (EyeDisplayObject* pObject : vObjects)
    {
        const CControlPoint* p = dynamic_cast<const CControlPoint*>(pObject);
        const auto it =
            p != nullptr ? std::find(vLimbs.begin(), vLimbs.end(), p->m_pOwnerNode) : vLimbs.end();
        v.emplace_back(it != vLimbs.end() ? static_cast<int>(it - vLimbs.begin()) : -1,
                       p != nullptr ? p->m_nIndex : -1);
    }
    return v;
}

// Per step of the scenario: the window's scene and the model's list, as places.
struct SRefreshSteps
{
    std::vector<std::vector<TPointPlace>> m_vWindow;
    std::vector<std::vector<TPointPlace>> m_vModel;
};

// Two selected drawn limbs whose point counts change (4, 7, 4) refresh their control points after
// computes that run side by side on worker threads.
SRefreshSteps RunDrawnLimbRefreshes(int nThreads)
{
    SRefreshSteps sSteps;
    SScopedThreads cThreads(nThreads);
    SBranchModel tree;
    CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 4, "Limbs");
    EXPECT_TRUE(tree.Compute());
    std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(pLimbs);
    EXPECT_EQ(vLimbs.size(), 4u);
    if (vLimbs.size() != 4u)
        return sSteps;
    COverlapDisplay cDisplay;
    CSceneApp cApp(&cDisplay);
    const std::vector<CBranchNode*> vDrawn = {vLimbs[0], vLimbs[1]};
    for (CBranchNode* pLimb : vDrawn)
    {
        pLimb->m_pHandDrawn = new SHandDrawnData();
        pLimb->m_pHandDrawn->m_vTransformedControlPoints = c_vCpTwoSpans;
        pLimb->Invalidate();
    }
    EXPECT_TRUE(tree.model.ComputeModel());
    for (CBranchNode* pLimb : vDrawn)
    {
        pLimb->SetSelected(true);
        EXPECT_TRUE(pLimb->IsSelected());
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
        cDisplay.m_setThreads.clear();
        EXPECT_TRUE(tree.model.ComputeModel()) << nCount;
        EXPECT_EQ(cDisplay.m_nMostInside.load(), 1) << nCount;
        // Only the thread that asked for the compute touched the window's scene.
        EXPECT_EQ(cDisplay.m_setThreads, std::set<std::thread::id>{std::this_thread::get_id()}) << nCount;
        std::vector<CControlPoint*> vExpected;
        for (CBranchNode* pLimb : vDrawn)
        {
            EXPECT_NE(pLimb->m_pControlPoints, nullptr);
            if (pLimb->m_pControlPoints == nullptr)
                return sSteps;
            EXPECT_EQ(pLimb->m_pControlPoints->m_vObjects.size(), nCount);
            for (const std::unique_ptr<CControlPoint>& rObject : pLimb->m_pControlPoints->m_vObjects)
                vExpected.push_back(rObject.get());
        }
        // Both lists hold exactly the new points, limb by limb in node order, each limb's in chain order.
        EXPECT_EQ(tree.model.m_vControlPoints, vExpected) << nCount;
        const std::vector<EyeDisplayObject*> vShown(vExpected.begin(), vExpected.end());
        EXPECT_EQ(cDisplay.m_vRoot, vShown) << nCount;
        sSteps.m_vWindow.push_back(PlacesOf(vDrawn, cDisplay.m_vRoot));
        sSteps.m_vModel.push_back(
            PlacesOf(vDrawn, std::vector<EyeDisplayObject*>(tree.model.m_vControlPoints.begin(),
                                                            tree.model.m_vControlPoints.end())));
    }
    for (CBranchNode* pLimb : vDrawn)
        pLimb->ClearHandDrawn();
    EXPECT_TRUE(cDisplay.m_vRoot.empty());
    return sSteps;
}
} // namespace

// The refreshes wait for the end of the parallel node update and then run on the calling thread in
// node order: the window's scene and the model's list change one at a time and get the points in the
// same order at one and at four threads.
TEST(BranchControlPoints, ParallelComputesRefreshThePointsOneAtATime)
{
    const SRefreshSteps sOne = RunDrawnLimbRefreshes(1);
    const SRefreshSteps sFour = RunDrawnLimbRefreshes(4);
    ASSERT_EQ(sOne.m_vWindow.size(), 3u);
    EXPECT_EQ(sFour.m_vWindow, sOne.m_vWindow);
    EXPECT_EQ(sFour.m_vModel, sOne.m_vModel);
}
