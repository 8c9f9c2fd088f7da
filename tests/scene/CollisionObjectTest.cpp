// Collision objects: defaults, placing by two points (including the frames of degenerate placements),
// the export record, scaling, selection, the model file; and the collision thread's cancel flag and its
// completion on the GUI thread.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/ViewState.h"
#include "model/tree/CollisionThread.h"
#include "model/tree/SceneObjectFactory.h"
#include "platform/GLContext.h"
#include "scene/CollisionObject.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
class CollisionObjectTest : public CTreeDocumentTestBase
{
  protected:
    CCollisionObject& Create()
    {
        CCollisionObject* p = Model().CreateCollisionObject();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    static EyeProperty& Get(CCollisionObject& r, const char* szName)
    {
        EyeProperty* p = r.FindProperty(szName);
        EXPECT_NE(p, nullptr) << szName;
        return *p;
    }
    // The rotation rows of the object's matrix are unit length and at right angles to each other.
    static void ExpectOrthonormalFrame(CCollisionObject& r)
    {
        EyeMatrix4 m;
        r.GetMatrix(m);
        for (int a = 0; a < 3; ++a)
        {
            const EyeVec3 u(m(a, 0), m(a, 1), m(a, 2));
            EXPECT_NEAR(u.Length(), 1.0f, 1e-5f) << "axis " << a;
            for (int b = a + 1; b < 3; ++b)
                EXPECT_NEAR(u.Dot(EyeVec3(m(b, 0), m(b, 1), m(b, 2))), 0.0f, 1e-5f) << a << b;
        }
    }
};

void ExpectPoint(const EyeVec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(CollisionObjectTest, ANewObjectIsASphereAndACapsuleSpansItsHeight)
{
    CCollisionObject& r = Create();
    EXPECT_EQ(r.GetClassName(), "Collision");
    EXPECT_FALSE(r.IsCapsule());
    EXPECT_FLOAT_EQ(Get(r, "Collision object:Radius").GetReal(), 5.0f);
    EXPECT_FLOAT_EQ(Get(r, "Collision object:Height").GetReal(), 10.0f);
    EXPECT_FALSE(Get(r, "Collision object:Height").m_bEditable);
    EXPECT_EQ(r.GetBoundingBox(), EyeBounds(EyeVec3(-5, -5, -5), EyeVec3(5, 5, 5)));

    Get(r, "Collision object:Type").SetInt(1);
    EXPECT_TRUE(r.IsCapsule());
    EXPECT_TRUE(Get(r, "Collision object:Height").m_bEditable);
    EXPECT_EQ(r.GetBoundingBox(), EyeBounds(EyeVec3(-5, -5, -5), EyeVec3(5, 5, 15)));
    // One stack while the whole part of 3 x height / radius is below 2.
    EXPECT_EQ(CCollisionObject::GetCylinderStacks(0.5f, 1.0f), 1);
    EXPECT_EQ(CCollisionObject::GetCylinderStacks(10.0f, 5.0f), 6);
}

TEST_F(CollisionObjectTest, PlacingByTwoPointsGivesTheRecordAndAValidFrame)
{
    struct SCase
    {
        EyeVec3 vCentre;
        float fRadius;
        EyeVec3 vEnd;
        float fHeight;
        EyeVec3 vSecond;
    };
    const SCase aCases[] = {
        {{0, 0, 0}, 5.0f, {0, 0, 5}, 5.0f, {0, 0, 5}},
        // Along X the first reference axis gives no frame; another takes its place.
        {{1, 2, 3}, 2.0f, {4, 2, 3}, 3.0f, {4, 2, 3}},
        {{0, 0, 0}, 1.0f, {-2, 0, 0}, 2.0f, {-2, 0, 0}},
        // A radius of 0 still places a valid capsule.
        {{0, 0, 1}, 0.0f, {0, 3, 1}, 3.0f, {0, 3, 1}},
        // No length: the range minimum and the upward axis.
        {{2, 2, 2}, 1.0f, {2, 2, 2}, 0.1f, {2, 2, 2.1f}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.vEnd.x << " " << c.vEnd.y << " " << c.vEnd.z);
        CCollisionObject& r = Create();
        r.SetShape(c.vCentre, c.fRadius, true, c.vEnd);
        EXPECT_TRUE(r.IsCapsule());
        EXPECT_NEAR(Get(r, "Collision object:Height").GetReal(), c.fHeight, 1e-5f);
        ExpectOrthonormalFrame(r);
        EyeVec3 vPosition, vSecond;
        float fRadius = -1.0f;
        bool bCapsule = false;
        std::string strUser = "x";
        r.GetCollisionInfo(vPosition, fRadius, bCapsule, vSecond, strUser);
        EXPECT_TRUE(bCapsule);
        EXPECT_FLOAT_EQ(fRadius, c.fRadius);
        EXPECT_EQ(strUser, "");
        ExpectPoint(vPosition, c.vCentre.x, c.vCentre.y, c.vCentre.z);
        ExpectPoint(vSecond, c.vSecond.x, c.vSecond.y, c.vSecond.z);
        for (int a = 0; a < 3; ++a)
            EXPECT_TRUE(std::isfinite(r.GetBoundingBox().vMax[a]));
    }
    // A sphere only moves to its centre.
    CCollisionObject& rSphere = Create();
    rSphere.SetShape(EyeVec3(1, 2, 3), 4.0f, false, EyeVec3(9, 9, 9));
    EyeVec3 vPosition, vSecond;
    float fRadius = 0.0f;
    bool bCapsule = true;
    std::string strUser;
    rSphere.GetCollisionInfo(vPosition, fRadius, bCapsule, vSecond, strUser);
    EXPECT_FALSE(bCapsule);
    ExpectPoint(vPosition, 1, 2, 3);
    EXPECT_FLOAT_EQ(fRadius, 4.0f);
    EXPECT_FLOAT_EQ(Get(rSphere, "Transform:Rotation:Angle").GetReal(), 0.0f);
    // The model's core record reads the same through the factory table.
    EyeVec3 vCore, vCore2;
    float fCoreRadius = 0.0f;
    bool bCoreCapsule = true;
    std::string strCoreUser;
    ASSERT_TRUE(GetCollisionCoreData(&rSphere, vCore, fCoreRadius, bCoreCapsule, vCore2, strCoreUser));
    ExpectPoint(vCore, 1, 2, 3);
}

TEST_F(CollisionObjectTest, ScalingSelectionAndTheModelFile)
{
    CCollisionObject& r = Create();
    r.SetName("Capsule 1");
    Get(r, "Collision object:Type").SetInt(1);
    r.SetTranslation(EyeVec3(1, 2, 3));
    r.Scale(2.0f);
    EXPECT_FLOAT_EQ(Get(r, "Collision object:Radius").GetReal(), 10.0f);
    EXPECT_FLOAT_EQ(Get(r, "Collision object:Height").GetReal(), 20.0f);
    ExpectPoint(r.GetTranslation(), 2, 4, 6);

    r.SetHidden(true);
    r.SetSelected(true);
    EXPECT_FALSE(r.IsHidden());
    r.SetSelected(false);

    Get(r, "Collision object:User data").SetString("trunk guard");
    r.SetRotation(EyeVec3(0, 1, 0), 30.0f);
    const std::string strPath = Path("collision.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    CTreeDocument& rTarget = NewDocument();
    m_pApp->m_pDocument = &rTarget;
    ASSERT_TRUE(rTarget.Open(strPath, false));
    ASSERT_EQ(rTarget.m_cTreeModel.m_vCollisionObjects.size(), 1u);
    CCollisionObject& rRead = *rTarget.m_cTreeModel.m_vCollisionObjects.front();
    EXPECT_EQ(rRead.GetName(), "Capsule 1");
    EXPECT_TRUE(rRead.IsCapsule());
    EXPECT_FLOAT_EQ(Get(rRead, "Collision object:Radius").GetReal(), 10.0f);
    EXPECT_FLOAT_EQ(Get(rRead, "Collision object:Height").GetReal(), 20.0f);
    EXPECT_EQ(Get(rRead, "Collision object:User data").GetString(), "trunk guard");
    ExpectPoint(rRead.GetTranslation(), 2, 4, 6);
    EXPECT_NEAR(Get(rRead, "Transform:Rotation:Angle").GetReal(), 30.0f, 1e-4f);
    EXPECT_EQ(rRead.GetBoundingBox(), EyeBounds(EyeVec3(-10, -10, -10), EyeVec3(10, 10, 30)));
    m_pApp->m_pDocument = m_pDocument.get();
}

// A stop requested right after the thread was started is never lost: the flag was cleared before the
// thread began, so the pass sees it (the pass itself does not clear it).
TEST_F(CollisionObjectTest, AStopRightAfterTheStartReachesThePass)
{
    CTreeModel& rModel = Model();
    ASSERT_NE(rModel.m_pCollisionThread, nullptr);
    for (int i = 0; i < 20; ++i)
    {
        {
            std::lock_guard<std::mutex> cLock(rModel.m_cMutex);
            rModel.m_bStopCollision = true;
        }
        // A stop left from before this start does not cut the new pass short.
        rModel.m_pCollisionThread->Start();
        {
            std::lock_guard<std::mutex> cLock(rModel.m_cMutex);
            rModel.m_bStopCollision = true;
        }
        rModel.m_pCollisionThread->Wait();
        ASSERT_TRUE(rModel.IsCollisionStopRequested()) << "pass " << i;
    }
    rModel.ClearCollisionStopRequest();
}

// The end of a pass reaches the model on the GUI thread through the thread's finished signal.
TEST_F(CollisionObjectTest, TheFinishedPassIsCompletedOnTheGuiThread)
{
    CTreeModel& rModel = Model();
    CCollisionThread* pThread = dynamic_cast<CCollisionThread*>(rModel.m_pCollisionThread);
    ASSERT_NE(pThread, nullptr);
    QSignalSpy cFinished(pThread, &QThread::finished);
    rModel.m_bRebuildGeneratorBatches = false;
    rModel.m_nCollisionCullingLeafFaces = 7;
    rModel.m_nCollisionRemovedLeafFaces = 0;
    pThread->Start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return cFinished.count() > 0 && rModel.m_bRebuildGeneratorBatches; }, 10000));
    EXPECT_FALSE(pThread->IsRunning());
    // The completion published the pass's counts.
    EXPECT_EQ(rModel.m_nCollisionRemovedLeafFaces, rModel.m_nCollisionCullingLeafFaces);
    // Done runs the completion once: a later wait finds nothing left to complete.
    rModel.m_bRebuildGeneratorBatches = false;
    pThread->Wait();
    EXPECT_FALSE(rModel.m_bRebuildGeneratorBatches);
}

// Drawing into the view's pick image asks for the view to be drawn again; the ordinary passes do not.
TEST_F(CollisionObjectTest, ThePickPassAsksForAViewUpdate)
{
    ASSERT_NE(CTestEnvironment::GetGLContext(), nullptr);
    ASSERT_TRUE(CTestEnvironment::GetGLContext()->MakeCurrent());
    CCollisionObject& r = Create();
    for (const bool bPick : {false, true})
        for (const int nPass : {0, 1})
        {
            SViewState sView;
            sView.m_bPickRender = bPick;
            sView.m_nObjectPass = nPass;
            const int nBefore = m_pApp->m_nViewRedraws;
            r.Draw(&sView, false);
            EXPECT_EQ(m_pApp->m_nViewRedraws - nBefore, bPick && nPass == 0 ? 1 : 0) << bPick << nPass;
        }
    r.ReleaseResources();
}

// A collision thread whose pass body waits until the test lets it go on or the model stops it.
class CHeldCollisionThread : public CCollisionThread
{
  public:
    explicit CHeldCollisionThread(CTreeModel& rModel) : CCollisionThread(&rModel), m_rModel(rModel) {}
    std::atomic<bool> m_bHold{true};

  protected:
    void run() override
    {
        while (m_bHold.load() && !m_rModel.IsCollisionStopRequested())
            QThread::msleep(1);
        CCollisionThread::run();
    }

  private:
    CTreeModel& m_rModel;
};

// A compute stops a pass (waiting completes it) and the next start follows before the stopped pass's
// finish signal is delivered: that late signal leaves the new pass running and pending, and the new
// pass's own end completes it.
TEST_F(CollisionObjectTest, OnlyTheEndOfTheLastStartedPassCompletesIt)
{
    CTreeModel& rModel = Model();
    m_pApp->SetBatchMode(false);
    delete rModel.m_pCollisionThread;
    auto* pThread = new CHeldCollisionThread(rModel);
    rModel.m_pCollisionThread = pThread;

    rModel.m_bCollisionPassDue = true;
    pThread->Start();
    ASSERT_TRUE(pThread->IsRunning());
    rModel.StopCollisionThread();
    EXPECT_FALSE(rModel.m_bCollisionPassDue) << "the wait completes the stopped pass";

    // The finish signal of the stopped pass is still queued.
    rModel.m_bCollisionPassDue = true;
    pThread->Start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pThread->IsRunning());
    EXPECT_TRUE(rModel.m_bCollisionPassDue) << "a stale finish completed a running pass";

    pThread->m_bHold = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rModel.m_bCollisionPassDue; }, 10000))
        << "the end of the running pass completed nothing";
    pThread->Wait();
}

// A pass ends on its own and, before its finish signal is delivered, a start (the idle step, a batch
// rebuild) or a compute's stop comes: the ended pass is completed then, and a start runs no second pass
// over the geometry the first one culled. Only a pass due again (after a compute) starts.
TEST_F(CollisionObjectTest, APassThatEndedBeforeItsFinishSignalIsCompletedByTheNextStartOrStop)
{
    CTreeModel& rModel = Model();
    m_pApp->SetBatchMode(false);
    delete rModel.m_pCollisionThread;
    auto* pThread = new CHeldCollisionThread(rModel);
    rModel.m_pCollisionThread = pThread;
    // Lets the held pass end and waits for it without delivering its finish signal.
    auto EndWithoutSignal = [&]
    {
        pThread->m_bHold = false;
        QElapsedTimer cTimer;
        cTimer.start();
        while (pThread->isRunning() && cTimer.elapsed() < 10000)
            QThread::msleep(1);
        pThread->m_bHold = true;
    };
    for (const bool bThenStop : {false, true})
    {
        rModel.m_bCollisionPassDue = true;
        pThread->Start();
        ASSERT_TRUE(pThread->IsRunning());
        EndWithoutSignal();
        ASSERT_FALSE(pThread->isRunning());
        EXPECT_TRUE(pThread->IsRunning()) << "a pass counts as running until it is completed";
        ASSERT_TRUE(rModel.m_bCollisionPassDue) << "the finish signal was delivered early";
        if (bThenStop)
        {
            rModel.StopCollisionThread();
            EXPECT_FALSE(rModel.m_bCollisionPassDue) << "the stop left the ended pass incomplete";
            // The compute makes a pass due again, which the next start runs.
            rModel.m_bCollisionPassDue = true;
        }
        pThread->Start();
        EXPECT_EQ(pThread->IsRunning(), bThenStop) << bThenStop;
        EXPECT_EQ(rModel.m_bCollisionPassDue, bThenStop) << bThenStop;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(rModel.m_bCollisionPassDue, bThenStop) << bThenStop;
        pThread->m_bHold = false;
        pThread->Wait();
        EXPECT_FALSE(rModel.m_bCollisionPassDue);
        QCoreApplication::sendPostedEvents();
        pThread->m_bHold = true;
    }
}
} // namespace
