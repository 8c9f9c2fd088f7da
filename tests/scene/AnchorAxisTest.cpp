// The anchor object that edits a node's anchor offsets and rotation, the gizmo set that gives every
// selected node of an anchored kind its anchor, and the axis tripod's placement and display modes.

#include "scene/Anchor.h"
#include "scene/Axis.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ViewState.h"
#include "model/graph/NodeServices.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/GeneratorTestKinds.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// Compares each component with an absolute tolerance. A failure is reported at the lines in here,
// so callers that loop need a trace of their own to tell which round failed.
void ExpectAnchorVec(const EyeVec3& v, const EyeVec3& e, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, fTolerance);
    EXPECT_NEAR(v.y, e.y, fTolerance);
    EXPECT_NEAR(v.z, e.z, fTolerance);
}

// Node edit mode, so that selecting a node selects the node; the application before is restored.
class CNodeEditApp : public EyeSysApp
{
  public:
    // Detach runs while the base's argument is evaluated, so g_pSysApp is already null when the
    // EyeSysApp constructor starts. It touches only static members and hands the pointer back,
    // because the object itself is not constructed yet.
    CNodeEditApp() : EyeSysApp(Detach(this)) {}
    // The saved pointer sits in one static slot, so only one of these applications may be alive at
    // a time; a second one would overwrite what the first has to restore.
    ~CNodeEditApp() override { g_pSysApp = s_pPrevious; }
    // Counts up from 0x5000, so the first GUID carries 0x5001 and objects created under one
    // application get different ones.
    EyeGuid CreateGuid() override
    {
        EyeGuid guid;
        guid.m_uData1 = ++m_uNext;
        return guid;
    }
    int GetEditMode() override { return 1; }
    void Print(const std::string&) override {}
    EyeVec3 GetViewDirection() override { return m_vView; }
    // Only counts the requests, so a test can take the count before a step and compare it
    // afterwards.
    void RequestManipulatorUpdate() override { ++m_nManipulatorUpdates; }

    EyeVec3 m_vView{0.0f, 0.0f, -1.0f};
    int m_nManipulatorUpdates = 0;

  private:
    static EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        s_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    static inline EyeSysApp* s_pPrevious = nullptr;
    uint32_t m_uNext = 0x5000;
};

// A stick on the test root (so it uses an anchor), its node-level rows created, with a gizmo set
// whose display system is a list.
struct SAnchorTree : STestTree
{
    // The base tree is built first and the application next, as the first member, so all of this
    // body runs with m_cApp in place. The gizmo set comes last, when the node it will watch is
    // already linked into the tree.
    SAnchorTree()
    {
        m_pSticks = AddSticks(pRootGenerator);
        m_pSticks->EyePropertyContainer::Update();
        m_pNode = static_cast<CTestStickNode*>(m_pSticks->CreateNode(1));
        m_pNode->SetGenerator(m_pSticks);
        m_pSticks->AddNode(m_pNode);
        m_pNode->LinkTo(pRoot, true);
        // This start is where the anchor sits once the node is selected, and the expected offsets
        // in the tests are counted from (1, 2, 3).
        m_pNode->m_vecStart = EyeVec3(1, 2, 3);
        // The two callbacks stand for adding to and removing from the display. They capture this,
        // so the fixture must stay where it was built, and removing an object that is not listed
        // changes nothing.
        m_pGizmos = std::make_unique<CViewGizmos>(
            &model, [this](EyeDisplayObject* p) { m_vShown.push_back(p); },
            [this](EyeDisplayObject* p)
            { m_vShown.erase(std::remove(m_vShown.begin(), m_vShown.end(), p), m_vShown.end()); });
    }
    // Destroying the set calls the remove callback, which needs m_vShown, so the set goes while
    // every other member is still alive. If a test has already reset it, this does nothing.
    ~SAnchorTree() { m_pGizmos.reset(); }

    CNodeEditApp m_cApp;
    CGenerator* m_pSticks = nullptr;
    CTestStickNode* m_pNode = nullptr;
    std::vector<EyeDisplayObject*> m_vShown;
    std::unique_ptr<CViewGizmos> m_pGizmos;
};
} // namespace

TEST(AnchorObject, IdentityAndItsDocumentRecord)
{
    CNodeEditApp cApp;
    CAnchor cAnchor;
    EXPECT_EQ(cAnchor.GetClassName(), "Anchor");
    EXPECT_EQ(cAnchor.GetName(), "Anchor");
    const uint8_t aGuid[16] = {0xF1, 0x9A, 0xB3, 0xD2, 0xC9, 0xB2, 0xA9, 0x4B,
                               0xB5, 0xDD, 0xE3, 0xD5, 0xF2, 0x7E, 0x98, 0xF2};
    EXPECT_EQ(std::memcmp(cAnchor.GetClassGuid().Bytes(), aGuid, 16), 0);
    EXPECT_FALSE(cAnchor.ContributesToBounds());
    EXPECT_TRUE(cAnchor.WantsFrontOfChildList());
    EXPECT_EQ(cAnchor.GetBoundingRadius(), 0.0f);
    EXPECT_NE(cAnchor.FindProperty("Tools:Align with look vector"), nullptr);

    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    cAnchor.Save(&xml);
    CAnchor cRead;
    // The two GUIDs must differ beforehand, otherwise the equality after Load would prove nothing.
    ASSERT_NE(cRead.m_guid, cAnchor.m_guid);
    cRead.Load(&xml);
    EXPECT_EQ(cRead.m_guid, cAnchor.m_guid);
}

TEST(AnchorObject, MovingTheAnchorWritesTheNodesOffset)
{
    SAnchorTree t;
    t.m_pNode->SetSelected(true);
    CAnchor* pAnchor = t.m_pGizmos->FindAnchor(t.m_pNode);
    ASSERT_NE(pAnchor, nullptr);
    ExpectAnchorVec(pAnchor->GetTranslation(), EyeVec3(1, 2, 3));
    // Cleared by hand, so that finding it set again below can only come from moving the anchor.
    t.m_pNode->m_bNeedsCompute = false;

    pAnchor->SetTranslation(EyeVec3(2, 2, 3));
    EXPECT_FLOAT_EQ(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorX), 1.0f);
    EXPECT_FLOAT_EQ(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorY), 0.0f);
    EXPECT_FLOAT_EQ(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorZ), 0.0f);
    EXPECT_TRUE(t.m_pNode->m_bNeedsCompute);

    // In a turned base frame the offset is measured along the node's own axes.
    t.m_pNode->m_matStartFrame = EyeMatrix3(EyeVec3(0, 1, 0), EyeVec3(-1, 0, 0), EyeVec3(0, 0, 1));
    // The start still reads (1, 2, 3) and the stored offset is (1, 0, 0). The anchor then moves by
    // (1, 3, 0) in the world, which is 3 along the node's X axis (0, 1, 0) and -1 along its Y axis
    // (-1, 0, 0). With the 1 already stored in X this gives (4, -1, 0).
    pAnchor->SyncFromNode();
    pAnchor->SetTranslation(EyeVec3(2, 5, 3));
    ExpectAnchorVec(EyeVec3(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorX),
                            t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorY),
                            t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorZ)),
                    EyeVec3(4, -1, 0));
}

TEST(AnchorObject, TurningTheAnchorWritesTheRotationWithTinyAxisPartsAsZero)
{
    SAnchorTree t;
    t.m_pNode->SetSelected(true);
    CAnchor* pAnchor = t.m_pGizmos->FindAnchor(t.m_pNode);
    ASSERT_NE(pAnchor, nullptr);
    pAnchor->SetRotation(EyeVec3(5e-8f, 0.0f, 1.0f), 30.0f);
    // Compared exactly, unlike the Z part and the angle: the 5e-8 passed in has to arrive as a
    // true zero, not merely as something small.
    EXPECT_EQ(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAxisX), 0.0f);
    EXPECT_EQ(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAxisY), 0.0f);
    EXPECT_NEAR(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAxisZ), 1.0f, 1e-5f);
    EXPECT_NEAR(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAngle), 30.0f, 1e-3f);
}

// Anchor rows that name an angle but no axis (a damaged or hand-edited file) turn nothing: the anchor's
// base frame stays the node's frame instead of being scaled by the cosine of the angle.
TEST(AnchorObject, AnAngleWithoutAnAxisTurnsNothing)
{
    // Rotating about a zero axis by the usual axis-angle formula leaves the identity times the
    // cosine: 0.87 of the frame at 30 degrees and nothing at all at 90. Angle 0 is the control,
    // where the cosine is 1 and hides the difference.
    for (float fAngle : {0.0f, 30.0f, 90.0f})
    {
        SCOPED_TRACE(fAngle);
        SAnchorTree t;
        t.m_pNode->m_matStartFrame = EyeMatrix3(EyeVec3(0, 1, 0), EyeVec3(-1, 0, 0), EyeVec3(0, 0, 1));
        // The rows have to exist before they are written below, and Update then carries their
        // values into the node's edits.
        t.m_pNode->RefreshNodeProperties();
        for (int nRow : {CNode::ePropAnchorAxisX, CNode::ePropAnchorAxisY, CNode::ePropAnchorAxisZ})
            t.m_pNode->m_apNodeProperties[nRow]->SetReal(0.0);
        t.m_pNode->m_apNodeProperties[CNode::ePropAnchorAngle]->SetReal(fAngle);
        t.m_pNode->EyePropertyContainer::Update();
        // Makes sure the angle really reached the node; had it been lost, the frame would stay
        // unturned for the wrong reason.
        ASSERT_EQ(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAngle), fAngle);
        // Selecting creates the anchor, so it comes after the start frame and the rows are set;
        // the base frame is then taken from the damaged values.
        t.m_pNode->SetSelected(true);
        CAnchor* pAnchor = t.m_pGizmos->FindAnchor(t.m_pNode);
        ASSERT_NE(pAnchor, nullptr);
        for (int nRow = 0; nRow < 3; ++nRow)
            ExpectAnchorVec(pAnchor->m_matBaseFrame.GetRow(nRow), t.m_pNode->m_matStartFrame.GetRow(nRow));
    }
}

TEST(AnchorObject, NothingIsWrittenBeforeItIsAttached)
{
    SAnchorTree t;
    t.m_pNode->RefreshNodeProperties();
    CAnchor cAnchor;
    cAnchor.SetTranslation(EyeVec3(5, 5, 5));
    cAnchor.SetRotation(EyeVec3(0, 0, 1), 45.0f);
    // With no node attached the setters have nowhere to write, so they must skip the edit instead
    // of following the null pointer that GetNode returns.
    EXPECT_TRUE(t.m_pNode->m_vEdits.empty());
    EXPECT_EQ(cAnchor.GetNode(), nullptr);
}

TEST(AnchorObject, AligningWithTheLookVectorTurnsItsZTowardsTheViewer)
{
    CNodeEditApp cApp;
    CAnchor cAnchor;
    // The angles start the anchor's Z already facing the viewer (0), tilted away from that (70)
    // and pointing mostly the other way (200). Each round sets the rotation anew, so none builds
    // on the result before it.
    for (float fAngle : {0.0f, 70.0f, 200.0f})
    {
        cAnchor.SetRotation(EyeVec3(1, 1, 0), fAngle);
        cAnchor.AlignWithLookVector(EyeVec3(0, 0, -1));
        EyeMatrix3 M;
        M.RotateAxisAngle(cAnchor.GetRotation());
        ExpectAnchorVec(M.GetRow(2), EyeVec3(0, 0, 1));
    }
}

// The align button takes the active view's look vector from the application, whichever view drew last.
TEST(AnchorObject, AlignButtonTurnsItsZAgainstTheActiveView)
{
    CNodeEditApp cApp;
    CAnchor cAnchor;
    // A decoy that matches none of the views below. An anchor aligned with it would end with Z at
    // (0, 1, 0), which no round expects.
    cAnchor.m_vLastLook = EyeVec3(0, -1, 0);
    const EyeVec3 aViews[] = {EyeVec3(1, 0, 0), EyeVec3(0, 0, -1), EyeVec3(0, 1, 0)};
    for (const EyeVec3& vView : aViews)
    {
        cApp.m_vView = vView;
        cAnchor.SetRotation(EyeVec3(1, 1, 0), 30.0f);
        // Reports a change of the align property directly, which is how pressing the button
        // reaches the anchor.
        cAnchor.OnPropertyChanged(cAnchor.m_pAlignProperty);
        EyeMatrix3 M;
        M.RotateAxisAngle(cAnchor.GetRotation());
        ExpectAnchorVec(M.GetRow(2), vView * -1.0f);
    }
}

TEST(AnchorObject, PlacingAtAPointMovesOrAimsTheNode)
{
    SAnchorTree t;
    t.m_pNode->SetSelected(true);
    CAnchor* pAnchor = t.m_pGizmos->FindAnchor(t.m_pNode);
    ASSERT_NE(pAnchor, nullptr);
    // With false the point becomes the anchor's position: (2, 4, 6) less the start (1, 2, 3) is
    // the offset (1, 2, 3).
    pAnchor->PlaceAtPoint(EyeVec3(2, 4, 6), false);
    ExpectAnchorVec(EyeVec3(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorX),
                            t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorY),
                            t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorZ)),
                    EyeVec3(1, 2, 3));
    // Aiming at a point straight along +X turns the node's Z axis onto +X.
    pAnchor->PlaceAtPoint(EyeVec3(11, 2, 3), true);
    EyeVec3 vAxis(t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAxisX),
                  t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAxisY),
                  t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAxisZ));
    EyeMatrix3 M;
    // The axis is normalized here because the test does not rely on the stored parts having unit
    // length.
    M.RotateAxisAngle({vAxis.Normalized(), t.m_pNode->GetCommonEditFloat(CNode::eEditAnchorAngle)});
    // The target lies (10, 0, 0) from the node's start, which the earlier move did not change
    // because nothing was recomputed. Measured from the placed point (2, 4, 6) the direction would
    // be (9, -2, -3) and this check would fail.
    ExpectAnchorVec(M.GetRow(2), EyeVec3(1, 0, 0));
}

namespace
{
// A node that joins its parent's geometry, as a stitch does.
class CJoiningStick : public CTestStickNode
{
  public:
    // The one difference from a plain stick. On this answer PlaceAtPoint passes the point to the
    // registered placement service and leaves the anchor edits alone.
    bool ModifiesParentGeometry() override { return true; }
};

// What reached the stitch placement seam.
struct SSnapLog
{
    int m_nCalls = 0;
    CNode* m_pNode = nullptr;
    EyeVec3 m_vPoint;
    EyeVec3 m_vView;
};
// Global because the lambda registered below captures nothing and still needs somewhere to record
// its calls. It outlives the test, so the test resets it before use.
SSnapLog g_sSnapLog;
} // namespace

TEST(AnchorObject, AJoiningNodeIsHandedToItsOwnPlacementAndKeepsItsAnchor)
{
    CNodeEditApp cApp;
    cApp.m_vView = EyeVec3(0.0f, 1.0f, 0.0f);
    // The services are shared by the whole program, so the old entry is put back at the end. Only
    // EXPECT checks stand in between: a failing ASSERT would return early and leave this lambda
    // registered for later tests.
    auto pfnPrevious = g_sNodeServices.m_pfnSnapToSurfacePoint;
    g_sSnapLog = SSnapLog();
    g_sNodeServices.m_pfnSnapToSurfacePoint = [](CNode* pNode, const EyeVec3& vPoint, const EyeVec3& vView)
    {
        ++g_sSnapLog.m_nCalls;
        g_sSnapLog.m_pNode = pNode;
        g_sSnapLog.m_vPoint = vPoint;
        g_sSnapLog.m_vView = vView;
    };
    CTestStickNode cParent;
    CJoiningStick cStitch;
    cStitch.LinkTo(&cParent, true);
    cStitch.m_bNeedsCompute = false;
    cParent.m_bNeedsCompute = false;
    CAnchor cAnchor;
    cAnchor.AttachToNode(&cStitch);
    // Moving and aiming must both go through the service, one call each, which makes the two calls
    // counted after the loop.
    for (bool bAim : {false, true})
    {
        cAnchor.PlaceAtPoint(EyeVec3(4, 5, 6), bAim);
        ExpectAnchorVec(g_sSnapLog.m_vPoint, EyeVec3(4, 5, 6));
        // The view handed over is the direction the application reports, set to (0, 1, 0) above.
        ExpectAnchorVec(g_sSnapLog.m_vView, EyeVec3(0, 1, 0));
        EXPECT_EQ(g_sSnapLog.m_pNode, &cStitch);
    }
    EXPECT_EQ(g_sSnapLog.m_nCalls, 2);
    // Neither the anchor offsets nor the rotation were written by the anchor itself.
    for (auto nEdit :
         {CNode::eEditAnchorX, CNode::eEditAnchorY, CNode::eEditAnchorZ, CNode::eEditAnchorAngle})
        EXPECT_EQ(cStitch.GetCommonEditFloat(nEdit), 0.0f);

    // Without a registered placement nothing happens.
    g_sNodeServices.m_pfnSnapToSurfacePoint = nullptr;
    cAnchor.PlaceAtPoint(EyeVec3(1, 1, 1), false);
    // The count stays at 2 and the offset at 0: an empty entry is skipped, and the anchor does not
    // fall back to writing the offset itself.
    EXPECT_EQ(g_sSnapLog.m_nCalls, 2);
    EXPECT_EQ(cStitch.GetCommonEditFloat(CNode::eEditAnchorX), 0.0f);
    g_sNodeServices.m_pfnSnapToSurfacePoint = pfnPrevious;
    // Both nodes live on the stack, so the link is cut before either is destroyed and neither
    // destructor meets a pointer to the other.
    cStitch.LinkTo(nullptr, true);
}

TEST(ViewGizmos, PlacingRaisesTheRefreshFlagAndTheRefreshFollowsTheNode)
{
    SAnchorTree t;
    t.m_pNode->SetSelected(true);
    CAnchor* pAnchor = t.m_pGizmos->FindAnchor(t.m_pNode);
    ASSERT_NE(pAnchor, nullptr);
    // Selecting attaches the anchor without asking for a refresh, and applying with none pending
    // returns false.
    EXPECT_FALSE(t.m_pGizmos->IsAnchorRefreshPending());
    EXPECT_FALSE(t.m_pGizmos->ApplyAnchorRefresh());

    for (bool bAim : {false, true})
    {
        pAnchor->PlaceAtPoint(EyeVec3(2, 4, 6), bAim);
        EXPECT_TRUE(t.m_pGizmos->IsAnchorRefreshPending()) << bAim;
        // The node moved since the anchor attached: the refresh puts the anchor back on it.
        t.m_pNode->m_vecStart = bAim ? EyeVec3(-1, 0, 2) : EyeVec3(7, 8, 9);
        // Taken after placing, so that the check below counts only the one request made by the
        // refresh itself.
        const int nUpdates = t.m_cApp.m_nManipulatorUpdates;
        EXPECT_TRUE(t.m_pGizmos->ApplyAnchorRefresh());
        ExpectAnchorVec(pAnchor->GetTranslation(), t.m_pNode->m_vecStart);
        EXPECT_EQ(t.m_cApp.m_nManipulatorUpdates, nUpdates + 1);
        EXPECT_FALSE(t.m_pGizmos->IsAnchorRefreshPending());
        // The refresh consumes the flag, so a second call finds nothing to do.
        EXPECT_FALSE(t.m_pGizmos->ApplyAnchorRefresh());
    }

    // The node services reach the open windows' flag too.
    ASSERT_NE(g_sNodeServices.m_pfnRequestAnchorRefresh, nullptr);
    // Calls the registered function without naming a gizmo set, and the flag of this fixture's set
    // still has to rise.
    g_sNodeServices.m_pfnRequestAnchorRefresh();
    EXPECT_TRUE(t.m_pGizmos->IsAnchorRefreshPending());
}

TEST(ViewGizmos, SelectedNodesGetAnAnchorUntilDeselectedOrGone)
{
    SAnchorTree t;
    // The axis tripod is shown from the start.
    ASSERT_EQ(t.m_vShown.size(), 1u);
    EXPECT_EQ(t.m_vShown[0], t.m_pGizmos->GetAxis());

    t.m_pNode->SetSelected(true);
    ASSERT_EQ(t.m_pGizmos->GetAnchorCount(), 1u);
    EXPECT_EQ(t.m_vShown.size(), 2u);
    CAnchor* pAnchor = t.m_pGizmos->FindAnchor(t.m_pNode);
    ASSERT_NE(pAnchor, nullptr);
    EXPECT_EQ(pAnchor->GetNode(), t.m_pNode);

    t.m_pNode->SetSelected(false);
    EXPECT_EQ(t.m_pGizmos->GetAnchorCount(), 0u);
    EXPECT_EQ(t.m_vShown.size(), 1u);

    t.m_pNode->SetSelected(true);
    ASSERT_EQ(t.m_pGizmos->GetAnchorCount(), 1u);
    // The node is still selected here; the anchor must go because the node is reported gone, not
    // because of a selection change.
    t.m_pGizmos->OnNodeRemoved(t.m_pNode);
    EXPECT_EQ(t.m_pGizmos->GetAnchorCount(), 0u);

    // The set gives back what it showed when it goes.
    t.m_pNode->SetSelected(false);
    // After the reported removal the node still counted as selected, so it is deselected and
    // selected again to bring its anchor back. The reset then has both the tripod and the anchor
    // to take off the display.
    t.m_pNode->SetSelected(true);
    t.m_pGizmos.reset();
    EXPECT_TRUE(t.m_vShown.empty());
}

TEST(AxisObject, TheTripodSquareSitsNearTheTopRightCorner)
{
    struct SCase
    {
        int32_t m_anView[4];
        float m_fLineWidth;
        SAxisViewport m_sExpected;
    };
    const SCase aCases[] = {
        {{0, 0, 800, 600}, 1.0f, {683, 519, 65}},
        {{10, 20, 400, 300}, 1.0f, {293, 239, 65}},
        {{0, 0, 800, 600}, 2.0f, {566, 438, 130}},
        {{0, 0, 800, 600}, 1.5f, {625, 479, 97}},
    };
    // At line width 1 the square is 65 pixels wide and its lower left corner lies 117 left of the
    // view's right edge and 81 below its top: 10 + 400 - 117 = 293 and 20 + 300 - 81 = 239 for the
    // shifted view. Width 2 doubles all three. Width 1.5 would give 175.5, 121.5 and 97.5, and the
    // expected values use 175, 121 and 97, as in 800 - 175 = 625.
    for (const SCase& c : aCases)
    {
        const SAxisViewport s = CAxis::ComputeViewport(c.m_anView, c.m_fLineWidth);
        EXPECT_EQ(s.m_nX, c.m_sExpected.m_nX) << c.m_fLineWidth;
        EXPECT_EQ(s.m_nY, c.m_sExpected.m_nY) << c.m_fLineWidth;
        EXPECT_EQ(s.m_nSize, c.m_sExpected.m_nSize) << c.m_fLineWidth;
    }
}

TEST(AxisObject, DisplayModesAndIdentity)
{
    CAxis cAxis(nullptr);
    EXPECT_EQ(cAxis.GetClassName(), "Axis");
    EXPECT_EQ(cAxis.GetName(), "Axis");
    const uint8_t aGuid[16] = {0xD1, 0x48, 0x4A, 0x8F, 0x45, 0x9A, 0x26, 0x47,
                               0xAF, 0xD6, 0xED, 0x3C, 0x14, 0x10, 0x22, 0xC3};
    EXPECT_EQ(std::memcmp(cAxis.GetClassGuid().Bytes(), aGuid, 16), 0);
    EXPECT_FALSE(cAxis.ContributesToBounds());
    EXPECT_EQ(cAxis.GetBoundingRadius(), 0.0f);
    // Mode 2 shows the tripod whether or not it is selected, mode 1 only while it is selected, and
    // modes 0 and 3 not at all.
    EXPECT_TRUE(cAxis.IsDrawnInMode(2));
    EXPECT_FALSE(cAxis.IsDrawnInMode(1));
    EXPECT_FALSE(cAxis.IsDrawnInMode(0));
    EXPECT_FALSE(cAxis.IsDrawnInMode(3));
    cAxis.SetSelected(true);
    EXPECT_TRUE(cAxis.IsDrawnInMode(1));
    EXPECT_FALSE(cAxis.IsDrawnInMode(0));
}

TEST(AxisObject, TheViewsIconModeChoosesTheDisplayModeUnderTheWindowsCap)
{
    struct SCase
    {
        int m_nViewMode;
        int m_nWindowCap; // -1: no cap set
        int m_nExpected;
    };
    // The expected mode is the smaller of the view's mode and the window's cap, or the view's mode
    // alone without a cap. A cap of 0 therefore hides the tripod in any view, while a cap of 2
    // cannot raise mode 0 or 1.
    const SCase aCases[] = {{2, -1, 2}, {1, -1, 1}, {0, -1, 0}, {1, 2, 1},
                            {2, 2, 2},  {1, 0, 0},  {2, 0, 0},  {0, 2, 0}};
    for (const SCase& c : aCases)
    {
        CAxis cAxis(nullptr);
        // With -1 the callback stays unset, and GetDisplayMode has to manage without calling it.
        if (c.m_nWindowCap >= 0)
            cAxis.m_fnDisplayMode = [nCap = c.m_nWindowCap] { return nCap; };
        SViewState sView;
        sView.m_n3dIconsMode = c.m_nViewMode;
        EXPECT_EQ(cAxis.GetDisplayMode(sView), c.m_nExpected) << c.m_nViewMode << " " << c.m_nWindowCap;
    }
    // "Selected only": the tripod shows while the axis object is selected.
    CAxis cAxis(nullptr);
    cAxis.m_fnDisplayMode = [] { return 2; };
    SViewState sView;
    sView.m_n3dIconsMode = 1;
    EXPECT_FALSE(cAxis.IsDrawnInMode(cAxis.GetDisplayMode(sView)));
    cAxis.SetSelected(true);
    EXPECT_TRUE(cAxis.IsDrawnInMode(cAxis.GetDisplayMode(sView)));
}

namespace
{
// Draws into an offscreen framebuffer of kGizmoSize pixels with identity matrices, so that an object
// drawn at the origin lands in the middle.
constexpr int kGizmoSize = 200;

class GizmoDraw : public TGLFramebufferTest<kGizmoSize>
{
  protected:
    // The base goes first, since the GL calls here need the context and framebuffer it provides.
    // Clearing to black lets the tests read {0, 0, 0} as "nothing drawn".
    void SetUp() override
    {
        TGLFramebufferTest<kGizmoSize>::SetUp();
        // Without depth testing, what is drawn later covers what was drawn earlier, whatever its
        // depth.
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        m_sView.m_anViewport[2] = kGizmoSize;
        m_sView.m_anViewport[3] = kGizmoSize;
    }

    SViewState m_sView;
};
} // namespace

TEST_F(GizmoDraw, TheAnchorDrawsItsAxesAndADotThatLightsUpWhenSelected)
{
    CAnchor cAnchor;
    m_sView.m_nObjectPass = 0;
    cAnchor.Draw(&m_sView, false);
    EXPECT_EQ(FramebufferPixel(100, 100), (std::array<int, 3>{0, 0, 0})) << "nothing in the geometry pass";

    m_sView.m_nObjectPass = 1;
    cAnchor.Draw(&m_sView, false);
    // The X line runs right of the dot (clip x 0.3 is column 130), in full red.
    const std::array<int, 3> aLine = std::max(FramebufferPixel(130, 99), FramebufferPixel(130, 100));
    // Column 130 comes from (0.3 + 1) / 2 * 200. The line runs on the border between rows 99 and
    // 100, so either may receive it. Comparing arrays goes by the first differing element, here
    // red, so std::max picks the lit row over the black one.
    EXPECT_EQ(aLine, (std::array<int, 3>{255, 0, 0}));
    // An unselected anchor's dot is a dark half-transparent one: it halves the lines under it.
    const std::array<int, 3> aDot = FramebufferPixel(100, 100);
    // Half of a full channel is 127.5, so 128 is the most a line can keep under the dot.
    EXPECT_LE(*std::max_element(aDot.begin(), aDot.end()), 128);
    EXPECT_NE(aDot, (std::array<int, 3>{255, 255, 0}));

    cAnchor.SetSelected(true);
    cAnchor.Draw(&m_sView, false);
    // The framebuffer was not cleared after the unselected drawing, so exact yellow shows that the
    // lit dot fully covers the lines and the dark dot beneath it.
    EXPECT_EQ(FramebufferPixel(100, 100), (std::array<int, 3>{255, 255, 0}));
}

TEST_F(GizmoDraw, TheTripodDrawsInItsCornerTurnedWithTheCamera)
{
    CAxis cAxis(nullptr);
    // Looking along +Y: world X to the right, Z up, Y away from the viewer.
    m_sView.m_nObjectPass = 1;
    cAxis.Draw(&m_sView, false);
    const SAxisViewport s = CAxis::ComputeViewport(m_sView.m_anViewport, 1.0f);
    // For the 200 by 200 view the square starts at (83, 119) and is 65 wide, so its middle comes
    // out as (83 + 32, 119 + 32) = (115, 151).
    const int cx = s.m_nX + s.m_nSize / 2;
    const int cy = s.m_nY + s.m_nSize / 2;
    EXPECT_EQ(FramebufferPixel(cx + 8, cy)[0], 0) << "nothing in the overlay pass";

    // The passes are the reverse of the anchor's: the tripod draws in pass 0 and stays out of pass
    // 1.
    m_sView.m_nObjectPass = 0;
    cAxis.Draw(&m_sView, false);
    // Eight pixels right of the middle the red X axis must show, and eight above it the blue Z
    // axis. Each line may fall on either of two neighbouring pixels, so the brighter one counts.
    // The pixel to the left stays black because X is drawn only towards its positive end.
    EXPECT_GT(std::max(FramebufferPixel(cx + 8, cy)[0], FramebufferPixel(cx + 8, cy - 1)[0]), 100);
    EXPECT_GT(std::max(FramebufferPixel(cx, cy + 8)[2], FramebufferPixel(cx - 1, cy + 8)[2]), 100);
    EXPECT_EQ(FramebufferPixel(cx - 8, cy), (std::array<int, 3>{0, 0, 0}));
    // The rest of the view stays untouched.
    EXPECT_EQ(FramebufferPixel(100, 100), (std::array<int, 3>{0, 0, 0}));

    cAxis.m_fnDisplayMode = [] { return 0; };
    // The tripod from the previous drawing is still in the framebuffer and would make the check
    // for an empty corner fail.
    glClear(GL_COLOR_BUFFER_BIT);
    cAxis.Draw(&m_sView, false);
    EXPECT_EQ(std::max(FramebufferPixel(cx + 8, cy)[0], FramebufferPixel(cx + 8, cy - 1)[0]), 0);
}

TEST_F(GizmoDraw, AnAnchorTheGizmoSetGivesASelectedNodeDrawsWithItsDotLitByTheNode)
{
    SAnchorTree t;
    t.m_pNode->SetSelected(true);
    CAnchor* pAnchor = t.m_pGizmos->FindAnchor(t.m_pNode);
    ASSERT_NE(pAnchor, nullptr);
    // Rules out the anchor's own selection, so a yellow dot below can only be due to the node.
    ASSERT_FALSE(pAnchor->IsSelected());
    ASSERT_NE(std::find(t.m_vShown.begin(), t.m_vShown.end(), pAnchor), t.m_vShown.end());

    struct SPass
    {
        int nPass;
        bool bDrawn;
    };
    // Only the overlay pass draws; the anchor itself is not selected, its node is, and that lights the dot.
    const SPass aPasses[] = {{0, false}, {2, false}, {1, true}};
    for (const SPass& s : aPasses)
    {
        SCOPED_TRACE(s.nPass);
        // Each pass starts from black, so the pixels read afterwards belong to that pass alone.
        glClear(GL_COLOR_BUFFER_BIT);
        m_sView.m_nObjectPass = s.nPass;
        pAnchor->Draw(&m_sView, false);
        const std::array<int, 3> aLine = std::max(FramebufferPixel(130, 99), FramebufferPixel(130, 100));
        EXPECT_EQ(aLine, s.bDrawn ? (std::array<int, 3>{255, 0, 0}) : (std::array<int, 3>{0, 0, 0}));
        // The anchor's translation is (1, 2, 3), yet its dot is expected in the middle under
        // identity matrices: Draw works around the object's own origin and does not apply the
        // translation itself.
        EXPECT_EQ(FramebufferPixel(100, 100),
                  s.bDrawn ? (std::array<int, 3>{255, 255, 0}) : (std::array<int, 3>{0, 0, 0}));
    }
}
