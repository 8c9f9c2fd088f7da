// Mouse routing and picking of the 3D display system. Drags and the wheel move the active view's
// camera as the gesture table of the control schemes says; a click on the trunk of a computed sample
// model, rendered offscreen in a tree window, picks the trunk's generator and node in the next frame.

#include "app/NavigationGestures.h"
#include "eye/Eye3dCamera.h"
#include "eye/EyeGrid.h"
#include "eye/EyeMouseState.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeForce.h"
#include "model/tree/TreeModel.h"
#include "platform/GLContext.h"
#include "render/3dDisplaySystem.h"
#include "render/CentralProjection.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "scene/Axis.h"
#include "scene/Fan.h"
#include "support/TestEnvironment.h"

#include <GL/glu.h>

#include <QImage>
#include <QResizeEvent>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The application as the main window answers it: held buttons and modifiers go through the real
// gesture table of the control schemes.
class CRoutingTestApp : public CHeadlessApp
{
  public:
    static std::unique_ptr<CRoutingTestApp> Install()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return std::unique_ptr<CRoutingTestApp>(new CRoutingTestApp(pPrevious));
    }
    ~CRoutingTestApp() override { g_pSysApp = m_pPrevious; }

    bool IsNavigating(int nKind) override { return m_sInput.IsNavigating(nKind); }
    bool IsRotateGesture() override { return m_sInput.IsRotateGesture(); }
    bool IsPanGesture(bool bAlso) override { return m_sInput.IsPanGesture(bAlso); }
    bool IsZoomGesture(bool bAlso) override { return m_sInput.IsZoomGesture(bAlso); }
    bool IsNavigationModifierDown() override { return m_sInput.IsNavigationModifierDown(); }
    bool UsesModifierNavigation() override { return m_sInput.UsesModifierNavigation(); }
    int GetControlScheme() override { return m_sInput.m_nControlScheme; }
    bool IsAltDown() override { return m_sInput.m_bAlt; }
    bool IsControlDown() override { return m_sInput.m_bControl; }
    bool IsShiftDown() override { return m_sInput.m_bShift; }
    int GetEditMode() override { return m_nEditMode; }
    bool IsKeyDown(char cKey) override { return cKey == 'T' && m_bPlaceKey; }
    bool IsSpaceDown() override { return m_bSpace; }
    int GetFanVisibility() override { return m_nFanVisibility; }
    void ReleaseDeferredCompute() override { ++m_nDeferredReleases; }
    void RequestPropertyBarUpdate(bool bRebuild, bool bImmediate) override
    {
        if (bRebuild && !bImmediate)
            ++m_nPropertyBarRebuilds;
    }
    bool IsReadingModelFile() override { return m_pDocument != nullptr && m_pDocument->IsLoadingFile(); }
    bool IsLoadingDocument() override { return m_pDocument != nullptr && m_pDocument->IsLoading(); }
    EyeDisplaySystem* GetActiveDisplaySystem() override { return m_pDocument; }

    // Buttons 0 left, 1 middle, 2 right seen going down and still held.
    void Hold(bool bLeft, bool bMiddle, bool bRight)
    {
        const bool ab[3] = {bLeft, bMiddle, bRight};
        for (int i = 0; i < 3; ++i)
            m_sInput.m_abRecorded[i] = m_sInput.m_abHeld[i] = ab[i];
    }

    SNavigationInput m_sInput;
    CTreeDocument* m_pDocument = nullptr;
    // 0 generator editing, 1 node editing.
    int m_nEditMode = 0;
    // The T key (click placement) held.
    bool m_bPlaceKey = false;
    bool m_bSpace = false;
    int m_nFanVisibility = 0;
    int m_nDeferredReleases = 0;
    int m_nPropertyBarRebuilds = 0;

  private:
    explicit CRoutingTestApp(EyeSysApp* pPrevious) : m_pPrevious(pPrevious) {}
    EyeSysApp* m_pPrevious;
};

EyeMouseState RoutedMouse(float x, float y, int32_t nMode)
{
    EyeMouseState cMouse;
    cMouse.SetPosition(EyeVec2(x, y));
    cMouse.SetMode(nMode);
    return cMouse;
}

struct SCameraPose
{
    EyeVec3 vPosition, vForward;
};

SCameraPose PoseOf(Eye3dCamera* pCamera)
{
    EyeMatrix4 m;
    m.SetIdentity();
    pCamera->GetMatrix(m);
    return {MatrixColumn(m, 3), (-MatrixColumn(m, 2)).Normalized()};
}

enum class EEffect
{
    None,
    Rotate,
    Pan,
    Zoom
};

const char* EffectName(EEffect e)
{
    switch (e)
    {
    case EEffect::Rotate:
        return "rotate";
    case EEffect::Pan:
        return "pan";
    case EEffect::Zoom:
        return "zoom";
    default:
        return "none";
    }
}

// What a camera change was: a turn, a move across the view, a move along the view, or nothing.
EEffect ClassifyMotion(const SCameraPose& a, const SCameraPose& b)
{
    const float fTurn = (a.vForward - b.vForward).Length();
    const EyeVec3 vMove = b.vPosition - a.vPosition;
    if (fTurn > 1e-3f)
        return EEffect::Rotate;
    if (vMove.Length() < 1e-4f)
        return EEffect::None;
    const float fAlong = std::fabs(vMove.Dot(a.vForward)) / vMove.Length();
    return fAlong > 0.999f ? EEffect::Zoom : EEffect::Pan;
}

class MouseRoutingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pApp = CRoutingTestApp::Install();
        m_pSystem = std::make_unique<C3dDisplaySystem>(nullptr);
        m_pSystem->m_nWidth = 400;
        m_pSystem->m_nHeight = 300;
        m_pSystem->SetLayout(LO_ONE);
        m_pSystem->ZoomAll();
    }
    void TearDown() override
    {
        m_pSystem.reset();
        m_pApp.reset();
    }

    // Press the first held button at (200, 150), drag by (dx, dy), release.
    SCameraPose Drag(float dx, float dy)
    {
        const SNavigationInput& s = m_pApp->m_sInput;
        const int32_t nButton = s.m_abHeld[0] ? 0 : s.m_abHeld[1] ? 1 : 2;
        EyeMouseState cDown = RoutedMouse(200, 150, nButton);
        m_pSystem->OnMouseDown(&cDown);
        EyeMouseState cMove = RoutedMouse(200 + dx, 150 + dy, 4);
        bool bJump = false;
        EXPECT_TRUE(m_pSystem->OnMouseMove(&cMove, dx, dy, bJump, 1.0f));
        EXPECT_FALSE(bJump);
        const SCameraPose sAfter = PoseOf(m_pSystem->GetActiveCamera());
        m_pApp->Hold(false, false, false);
        EyeMouseState cUp = RoutedMouse(200 + dx, 150 + dy, nButton);
        m_pSystem->OnMouseUp(&cUp);
        return sAfter;
    }

    std::unique_ptr<CRoutingTestApp> m_pApp;
    std::unique_ptr<C3dDisplaySystem> m_pSystem;
};

TEST_F(MouseRoutingTest, DragsMoveTheCameraAsTheGestureTableSays)
{
    struct SCase
    {
        const char* szName;
        int nScheme;
        bool bLeft, bMiddle, bRight, bAlt, bControl;
        EEffect eEffect;
    };
    const SCase aCases[] = {
        {"default: left", 0, true, false, false, false, false, EEffect::Rotate},
        {"default: middle", 0, false, true, false, false, false, EEffect::Pan},
        {"default: left and middle", 0, true, true, false, false, false, EEffect::Zoom},
        {"default: Alt and left stand for middle", 0, true, false, false, true, false, EEffect::Pan},
        {"default: right does not navigate", 0, false, false, true, false, false, EEffect::None},
        {"Maya: Alt and left", 1, true, false, false, true, false, EEffect::Rotate},
        {"Maya: Alt and middle", 1, false, true, false, true, false, EEffect::Pan},
        {"Maya: Alt and right", 1, false, false, true, true, false, EEffect::Zoom},
        {"Maya: left without Alt", 1, true, false, false, false, false, EEffect::None},
        {"3ds Max: Alt and middle", 2, false, true, false, true, false, EEffect::Rotate},
        {"3ds Max: middle", 2, false, true, false, false, false, EEffect::Pan},
        {"3ds Max: Alt, Ctrl and middle", 2, false, true, false, true, true, EEffect::Zoom},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        m_pSystem->ZoomAll();
        SNavigationInput& s = m_pApp->m_sInput;
        s = SNavigationInput();
        s.m_nControlScheme = c.nScheme;
        s.m_bAlt = c.bAlt;
        s.m_bControl = c.bControl;
        m_pApp->Hold(c.bLeft, c.bMiddle, c.bRight);
        const SCameraPose sBefore = PoseOf(m_pSystem->GetActiveCamera());
        const SCameraPose sAfter = Drag(20, 10);
        EXPECT_STREQ(EffectName(ClassifyMotion(sBefore, sAfter)), EffectName(c.eEffect));
    }
}

TEST_F(MouseRoutingTest, WheelZoomsAlongTheViewUnlessTheViewIsLocked)
{
    Eye3dCamera* pCamera = m_pSystem->GetActiveCamera();
    const SCameraPose sBefore = PoseOf(pCamera);
    EyeMouseState cMouse = RoutedMouse(200, 150, 1);
    m_pSystem->OnMouseWheel(&cMouse, 120);
    const SCameraPose sIn = PoseOf(pCamera);
    EXPECT_STREQ(EffectName(ClassifyMotion(sBefore, sIn)), "zoom");
    // One notch back returns towards where the camera was; the opposite notch moves it the other way.
    m_pSystem->OnMouseWheel(&cMouse, -120);
    const SCameraPose sOut = PoseOf(pCamera);
    EXPECT_LT((sOut.vPosition - sBefore.vPosition).Length(), (sIn.vPosition - sBefore.vPosition).Length());

    m_pSystem->GetProjection(m_pSystem->m_nActiveView)->m_bLocked = true;
    m_pSystem->OnMouseWheel(&cMouse, 120);
    EXPECT_STREQ(EffectName(ClassifyMotion(sOut, PoseOf(pCamera))), "none");
}

TEST_F(MouseRoutingTest, ClicksBecomeSelectRequestsAndReachTheViewUnderTheMouse)
{
    // A press and release without a move asks the next frame to select; a move cancels it.
    m_pApp->Hold(true, false, false);
    EyeMouseState cDown = RoutedMouse(100, 100, 0);
    m_pSystem->OnMouseDown(&cDown);
    EXPECT_EQ(m_pSystem->m_nPickRequest, C3dDisplaySystem::ePickSceneObjectPress);
    m_pApp->Hold(false, false, false);
    m_pSystem->OnMouseUp(&cDown);
    EXPECT_EQ(m_pSystem->m_nPickRequest, C3dDisplaySystem::ePickSelect);

    m_pSystem->m_nPickRequest = 0;
    m_pApp->Hold(true, false, false);
    m_pSystem->OnMouseDown(&cDown);
    EyeMouseState cMove = RoutedMouse(101, 100, 4);
    bool bJump = false;
    m_pSystem->OnMouseMove(&cMove, 1, 0, bJump, 1.0f);
    m_pApp->Hold(false, false, false);
    m_pSystem->OnMouseUp(&cMove);
    EXPECT_EQ(m_pSystem->m_nPickRequest, C3dDisplaySystem::ePickSceneObjectPress) << "no select after a drag";

    // A jump of more than 300 pixels is reported and moves nothing.
    const SCameraPose sBefore = PoseOf(m_pSystem->GetActiveCamera());
    m_pApp->Hold(true, false, false);
    EyeMouseState cFar = RoutedMouse(399, 100, 4);
    EXPECT_FALSE(m_pSystem->OnMouseMove(&cFar, 301, 0, bJump, 1.0f));
    EXPECT_TRUE(bJump);
    EXPECT_STREQ(EffectName(ClassifyMotion(sBefore, PoseOf(m_pSystem->GetActiveCamera()))), "none");
    m_pApp->Hold(false, false, false);

    // Four views: hovering makes the view under the mouse active; a drag then moves only its camera.
    m_pSystem->SetLayout(LO_FOUR);
    EyeMouseState cHover = RoutedMouse(300, 250, 4);
    m_pSystem->OnMouseMove(&cHover, 1, 1, bJump, 1.0f);
    EXPECT_EQ(m_pSystem->m_nActiveView, 2);
    EyeMouseState cLowerLeft = RoutedMouse(50, 50, 4);
    EXPECT_TRUE(m_pSystem->OnMouseMove(&cLowerLeft, 1, 1, bJump, 1.0f)) << "the active view changed";
    EXPECT_EQ(m_pSystem->m_nActiveView, 1);
}

TEST_F(MouseRoutingTest, SplittersAndMiddleDoubleClickChangeTheLayout)
{
    m_pSystem->SetLayout(LO_FOUR);
    // The crossing of the splitters drags both fractions, stopping at 0.9.
    m_pApp->Hold(true, false, false);
    EyeMouseState cDown = RoutedMouse(200, 150, 0);
    m_pSystem->OnMouseDown(&cDown);
    EXPECT_EQ(m_pSystem->m_nSplitterDragMode, 0);
    EXPECT_EQ(m_pSystem->m_nCursorShape, -1);
    EyeMouseState cMove = RoutedMouse(240, 210, 4);
    bool bJump = false;
    m_pSystem->OnMouseMove(&cMove, 40, 60, bJump, 1.0f);
    EXPECT_FLOAT_EQ(m_pSystem->m_fSplitterX, 0.6f);
    EXPECT_FLOAT_EQ(m_pSystem->m_fSplitterY, 0.7f);
    m_pSystem->OnMouseMove(&cMove, 200, 0, bJump, 1.0f);
    EXPECT_FLOAT_EQ(m_pSystem->m_fSplitterX, 0.9f);
    m_pApp->Hold(false, false, false);
    m_pSystem->OnMouseUp(&cMove);
    EXPECT_EQ(m_pSystem->m_nSplitterDragMode, 4);
    EXPECT_EQ(m_pSystem->m_nPickRequest, 0) << "a splitter press picks nothing";

    // A middle double click shows the view under the mouse alone, a second one the four again.
    m_pSystem->m_fSplitterX = m_pSystem->m_fSplitterY = 0.5f;
    EyeMouseState cDouble = RoutedMouse(50, 50, 1);
    m_pSystem->OnMouseDoubleClick(&cDouble);
    EXPECT_EQ(m_pSystem->m_nLayout, LO_ONE);
    EXPECT_EQ(m_pSystem->m_nSingleView, 1);
    m_pSystem->OnMouseDoubleClick(&cDouble);
    EXPECT_EQ(m_pSystem->m_nLayout, LO_FOUR);
    EXPECT_EQ(m_pSystem->m_nActiveView, 2);
}

TEST_F(MouseRoutingTest, SplitterHitsAndCursorsPerLayout)
{
    // 400 x 300 with the splitters in the middle (200, 150) and a border half-width of 2.
    struct SCase
    {
        int32_t nLayout;
        int x, y;
        bool bHit;
        int32_t nMode, nCursor;
    };
    const SCase aCases[] = {
        {LO_FOUR, 200, 150, true, 0, -1}, // the crossing: both, size-all
        {LO_FOUR, 202, 20, true, 2, 12},  // the vertical line: horizontal split cursor
        {LO_FOUR, 20, 152, true, 1, 11},  // the horizontal line: vertical split cursor
        {LO_FOUR, 20, 148, false, 3, 0},  // just below the band (y > Y - b)
        {LO_FOUR, 203, 20, false, 3, 0},           {LO_TWO_HORIZONTAL, 200, 151, true, 1, 11},
        {LO_TWO_HORIZONTAL, 200, 20, false, 3, 0}, {LO_TWO_VERTICAL, 199, 20, true, 2, 12},
        {LO_ONE, 200, 150, false, 4, 0}, // one view has no splitter and leaves the mode alone
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.nLayout) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        m_pSystem->SetLayout(c.nLayout);
        m_pSystem->m_nSplitterDragMode = 4;
        m_pSystem->m_nCursorShape = 0;
        const EyeMouseState cMouse = RoutedMouse(float(c.x), float(c.y), 4);
        // A test-only call sets the cursor but not the mode.
        EXPECT_EQ(m_pSystem->TestSplitter(cMouse, true), c.bHit);
        EXPECT_EQ(m_pSystem->m_nSplitterDragMode, 4);
        EXPECT_EQ(m_pSystem->m_nCursorShape, c.nCursor);
        EXPECT_EQ(m_pSystem->TestSplitter(cMouse, false), c.bHit);
        EXPECT_EQ(m_pSystem->m_nSplitterDragMode, c.nMode);
    }
}

// A computed sample in a tree window, drawn offscreen; clicks go through the window's mouse input.
class TreePickTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_pApp = CRoutingTestApp::Install(); }
    void TearDown() override
    {
        m_pGroup.reset();
        m_pApp.reset();
    }

    void OpenSample(const char* szName)
    {
        m_pWindow = new CTreeWindow;
        m_pApp->m_pDocument = m_pWindow;
        ASSERT_TRUE(m_pWindow->Open(std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/" + szName, false));
        m_pApp->m_pDocument = nullptr;
        m_pGroup = std::make_unique<CDisplaySystemGroupWidget>(m_pWindow, nullptr,
                                                               CompatibilitySurfaceFormat(), nullptr);
        m_pView = m_pGroup->GetView();
        const QSize cSize(200, 300);
        m_pView->resize(cSize);
        m_pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(m_pView, &cResize);
        while (m_pView->GetStartFrames() > 0)
            m_pView->grabFramebuffer();
        m_pView->grabFramebuffer();
        m_pView->grabFramebuffer();
    }

    // A left click at a window pixel (y from the bottom), served by the next frame.
    void ClickAt(int x, int y)
    {
        m_pApp->Hold(true, false, false);
        EyeMouseState cDown = RoutedMouse(float(x), float(y), 0);
        m_pWindow->OnMouseDown(&cDown);
        m_pApp->Hold(false, false, false);
        m_pWindow->OnMouseUp(&cDown);
        ASSERT_EQ(m_pWindow->Get3dDisplaySystem()->m_nPickRequest, C3dDisplaySystem::ePickSelect);
        m_pView->grabFramebuffer();
        EXPECT_EQ(m_pWindow->Get3dDisplaySystem()->m_nPickRequest, 0);
    }

    // The trunk's generator: the branch generator with a single node whose box is the tallest.
    CGenerator* TrunkGenerator() const
    {
        CGenerator* pTrunk = nullptr;
        auto Height = [](CGenerator* p) { return p->GetNodes().front()->GetBoundingBox().GetSize().z; };
        for (CGenerator* pGenerator : m_pWindow->m_cTreeModel.m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == "Branch" &&
                pGenerator->GetNodeCount() == 1 &&
                pGenerator->GetNodes().front()->GetBoundingBox().IsValid() &&
                (pTrunk == nullptr || Height(pGenerator) > Height(pTrunk)))
                pTrunk = pGenerator;
        return pTrunk;
    }

    std::unique_ptr<CRoutingTestApp> m_pApp;
    CTreeWindow* m_pWindow = nullptr;
    std::unique_ptr<CDisplaySystemGroupWidget> m_pGroup;
    CDisplaySystemWidget* m_pView = nullptr;
};

TEST_F(TreePickTest, ClickOnTheTrunkPicksItsGeneratorAndNode)
{
    OpenSample("Sapling.gxm");
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    ASSERT_TRUE(rModel.m_bHasComputed);
    // The trunk: the branch generator with a single node whose box is the tallest.
    CGenerator* pTrunkGenerator = nullptr;
    CNode* pTrunk = nullptr;
    float fTallest = 0.0f;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->GetTemplateNode() == nullptr ||
            pGenerator->GetTemplateNode()->GetClassName() != "Branch" || pGenerator->GetNodeCount() != 1)
            continue;
        CNode* pNode = pGenerator->GetNodes().front();
        const EyeBounds b = pNode->GetBoundingBox();
        if (b.IsValid() && b.GetSize().z > fTallest)
        {
            fTallest = b.GetSize().z;
            pTrunk = pNode;
            pTrunkGenerator = pGenerator;
        }
    }
    ASSERT_NE(pTrunk, nullptr);

    // A point on the trunk's axis a little above its base projects onto the trunk's pixels.
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    const SViewState* pState = pSystem->GetActiveViewState();
    const EyeBounds b = pTrunk->GetBoundingBox();
    const EyeVec3 vBase(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.15f * b.GetSize().z);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(gluProject(vBase.x, vBase.y, vBase.z, pState->m_adModelview, pState->m_adProjection,
                         pState->m_anViewport, &x, &y, &z),
              GL_TRUE);
    ClickAt(int(x), int(y));
    EXPECT_EQ(pSystem->m_pPickedGenerator, pTrunkGenerator);
    EXPECT_EQ(pSystem->m_pPickedNode, pTrunk);
    EXPECT_LT(pSystem->m_fTreeDepth, 1.0f);
    // In generator editing the generator is what the click selects; the node becomes the target of
    // node tools, and the pivot lies on the trunk.
    EXPECT_TRUE(pTrunkGenerator->IsSelected());
    EXPECT_EQ(pSystem->m_pClickedObject, static_cast<EyeSandboxIcon*>(pTrunkGenerator));
    EXPECT_EQ(rModel.m_pRayCastTarget, pTrunk);
    ASSERT_TRUE(pSystem->m_bPivotValid);
    EXPECT_NEAR(pSystem->m_vPivot.z, vBase.z, 0.1f * b.GetSize().z);

    // A click on empty sky (below the view's name label, which opens its own menu) picks nothing, clears
    // the selection and the pivot.
    ClickAt(3, 270);
    EXPECT_EQ(pSystem->m_pPickedGenerator, nullptr);
    EXPECT_EQ(pSystem->m_pPickedNode, nullptr);
    EXPECT_FALSE(pTrunkGenerator->IsSelected());
    EXPECT_FALSE(pSystem->m_bPivotValid);
    EXPECT_EQ(rModel.m_pRayCastTarget, nullptr);
}

// Control points are picked with the scene objects: a click on one selects it (an anchor with its
// handles) unless the tree is nearer, and hidden points are not picked.
TEST_F(TreePickTest, ClickOnAControlPointPicksItUnlessTheTreeIsNearer)
{
    OpenSample("Sapling.gxm");
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    const SViewState* pState = pSystem->GetActiveViewState();
    CGenerator* pTrunkGenerator = TrunkGenerator();
    ASSERT_NE(pTrunkGenerator, nullptr);
    const EyeBounds b = pTrunkGenerator->GetNodes().front()->GetBoundingBox();
    const EyeVec3 vAxis(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.15f * b.GetSize().z);

    auto Project = [pState](const EyeVec3& v, double& x, double& y)
    {
        double z = 0;
        return gluProject(v.x, v.y, v.z, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport,
                          &x, &y, &z) == GL_TRUE;
    };
    auto Unproject = [pState](double x, double y, double z)
    {
        double ax = 0, ay = 0, az = 0;
        gluUnProject(x, y, z, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &ax, &ay,
                     &az);
        return EyeVec3(float(ax), float(ay), float(az));
    };
    double xAxis = 0, yAxis = 0;
    ASSERT_TRUE(Project(vAxis, xAxis, yAxis));
    // Along the ray through the trunk's pixel: halfway from the near plane to the axis lies in front
    // of the trunk, as far again beyond the axis lies behind it.
    const EyeVec3 vNear = Unproject(xAxis, yAxis, 0.0);
    const EyeVec3 vFront = vNear + (vAxis - vNear) * 0.5f;
    const EyeVec3 vBehind = vAxis + (vAxis - vNear) * 0.5f;
    const EyeVec3 vSky = Unproject(20.0, 280.0, 0.5);

    struct SCase
    {
        const char* szName;
        EyeVec3 vPosition;
        bool bHidden;
        bool bPointWins;
    };
    const SCase aCases[] = {
        {"in empty sky", vSky, false, true},
        {"in front of the trunk", vFront, false, true},
        {"behind the trunk", vBehind, false, false},
        {"hidden, in empty sky", vSky, true, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // One curve segment: anchor, its handle after, the next anchor's handle before, the anchor.
        std::vector<std::unique_ptr<CControlPoint>> vOwned;
        std::vector<CControlPoint*> vChain;
        for (int i = 0; i < 4; ++i)
        {
            vOwned.push_back(std::make_unique<CControlPoint>());
            vChain.push_back(vOwned.back().get());
            vChain.back()->m_nIndex = i;
            vChain.back()->m_vPosition = vSky + EyeVec3(0.0f, 0.0f, float(i + 1) * 0.3f * b.GetSize().z);
        }
        CControlPoint::LinkChain(vChain);
        CControlPoint* pAnchor = vChain[3];
        pAnchor->m_vPosition = c.vPosition;
        pAnchor->SetHidden(c.bHidden);
        for (CControlPoint* p : vChain)
            rModel.AddControlPoint(p);
        double x = 0, y = 0;
        const bool bProjected = Project(c.vPosition, x, y);
        EXPECT_TRUE(bProjected);
        if (bProjected)
        {
            ClickAt(int(x), int(y));
            EXPECT_EQ(pSystem->m_pPickedObject == pAnchor, c.bPointWins);
            EXPECT_EQ(pAnchor->IsSelected(), c.bPointWins);
            EXPECT_EQ(vChain[2]->IsSelected(), c.bPointWins); // the anchor's handle before
            EXPECT_FALSE(vChain[0]->IsSelected());
            EXPECT_EQ(pSystem->m_pClickedObject == static_cast<EyeSandboxIcon*>(pAnchor), c.bPointWins);
            // Behind the trunk the click reaches the tree.
            if (!c.bHidden)
            {
                EXPECT_EQ(pTrunkGenerator->IsSelected(), !c.bPointWins);
            }
        }
        rModel.m_vControlPoints.clear();
        pTrunkGenerator->SetSelected(false);
    }
}

// An asset dragged over the trunk: generator editing drops on the node and hovers its generator,
// node editing hovers the node and sets no drop node; over empty sky nothing is hovered.
TEST_F(TreePickTest, DropHoverOverTheTrunkFollowsTheEditMode)
{
    OpenSample("Sapling.gxm");
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    CGenerator* pTrunkGenerator = TrunkGenerator();
    ASSERT_NE(pTrunkGenerator, nullptr);
    CNode* pTrunk = pTrunkGenerator->GetNodes().front();
    ASSERT_FALSE(pTrunk->IsBatched());
    const EyeBounds b = pTrunk->GetBoundingBox();
    const SViewState* pState = pSystem->GetActiveViewState();
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(gluProject(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.15f * b.GetSize().z,
                         pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &x, &y, &z),
              GL_TRUE);
    struct SCase
    {
        const char* szName;
        int nEditMode;
        bool bOnTrunk;
        EyeBase* pHover;
        CNode* pDropNode;
    };
    const SCase aCases[] = {
        {"generator editing", 0, true, pTrunkGenerator, pTrunk},
        {"node editing", 1, true, pTrunk, nullptr},
        {"empty sky", 0, false, nullptr, nullptr},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        m_pApp->m_nEditMode = c.nEditMode;
        rModel.m_pDropNode = nullptr;
        rModel.SetHoverObject(nullptr);
        const EyeMouseState cMouse =
            c.bOnTrunk ? RoutedMouse(float(int(x)), float(int(y)), 4) : RoutedMouse(3, 296, 4);
        pSystem->m_cMouse.Assign(cMouse);
        pSystem->m_nPickRequest = C3dDisplaySystem::ePickDropHover;
        m_pView->grabFramebuffer();
        EXPECT_EQ(pSystem->m_nPickRequest, C3dDisplaySystem::ePickNone);
        EXPECT_EQ(rModel.m_pHoverObject, c.pHover);
        EXPECT_EQ(rModel.m_pDropNode, c.pDropNode);
    }
    rModel.m_pDropNode = nullptr;
    m_pApp->m_nEditMode = 0;
}

// A scene object drawn as the default cube from -1 to 1.
class CPressedCube : public EyeDisplayObject
{
  public:
    CPressedCube() { CreateTransformProperties(true, false, false); }
    EyeGuid GetClassGuid() const override
    {
        return EyeGuid{0x5ce9e0c3, 0x5, 0x6, {1, 1, 2, 3, 5, 8, 13, 21}};
    }
    std::string GetClassName() const override { return "PressedCube"; }
};
} // namespace

TEST_F(CGLTest, PressOnASceneObjectDragsItInsteadOfTheCamera)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    C3dDisplaySystem cSystem(nullptr);
    CPressedCube cCube;
    cCube.SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
    cSystem.AddObject(&cCube);
    cSystem.Resize(64, 48);
    cSystem.SetLayout(LO_ONE);
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cSystem.ZoomAll();
    cSystem.DrawFrame();
    const SViewState* pState = cSystem.GetActiveViewState();
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(
        gluProject(0, 0, 0, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &x, &y, &z),
        GL_TRUE);
    const SCameraPose sCamera = PoseOf(cSystem.GetActiveCamera());

    // The press asks the next frame for the scene object under the mouse, which starts the drag.
    pApp->Hold(true, false, false);
    EyeMouseState cDown = RoutedMouse(float(int(x)), float(int(y)), 0);
    cSystem.OnMouseDown(&cDown);
    ASSERT_EQ(cSystem.m_nPickRequest, C3dDisplaySystem::ePickSceneObjectPress);
    cSystem.DrawFrame();
    EXPECT_EQ(cSystem.m_pPickedObject, &cCube);
    ASSERT_TRUE(cSystem.m_cSceneObjectMover.m_bActive);

    // Dragging moves the cube across the view; the camera stays.
    EyeMouseState cMove = RoutedMouse(float(int(x) + 10), float(int(y)), 4);
    bool bJump = false;
    cSystem.OnMouseMove(&cMove, 10, 0, bJump, 1.0f);
    const EyeVec3 vMoved = cCube.GetTranslation();
    EXPECT_GT(vMoved.Length(), 0.01f);
    EXPECT_NEAR(vMoved.Dot(sCamera.vForward), 0.0f, 1e-3f) << "in the plane facing the viewer";
    EXPECT_STREQ(EffectName(ClassifyMotion(sCamera, PoseOf(cSystem.GetActiveCamera()))), "none");

    // The release ends the drag; the next press on empty space moves the camera again.
    pApp->Hold(false, false, false);
    cSystem.OnMouseUp(&cMove);
    EXPECT_FALSE(cSystem.m_cSceneObjectMover.m_bActive);
    pApp->Hold(true, false, false);
    EyeMouseState cEmpty = RoutedMouse(2, 2, 0);
    cSystem.OnMouseDown(&cEmpty);
    cSystem.DrawFrame();
    EXPECT_EQ(cSystem.m_pPickedObject, nullptr);
    EXPECT_FALSE(cSystem.m_cSceneObjectMover.m_bActive);
    EyeMouseState cRotate = RoutedMouse(12, 2, 4);
    cSystem.OnMouseMove(&cRotate, 10, 0, bJump, 1.0f);
    EXPECT_STREQ(EffectName(ClassifyMotion(sCamera, PoseOf(cSystem.GetActiveCamera()))), "rotate");
    pApp->Hold(false, false, false);
    cSystem.OnMouseUp(&cRotate);
    cSystem.RemoveObject(&cCube);
    cSystem.ReleaseGraphics();
    C3dDisplaySystem::ReleasePickTarget();
}

// A clicked scene object that the display system forgets leaves no pointer behind in the pick's
// results: picked, depth-picked and clicked object are cleared.
TEST_F(CGLTest, ForgottenObjectLeavesNoPickResultBehind)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    C3dDisplaySystem cSystem(nullptr);
    CPressedCube cCube, cOther;
    cCube.SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
    cSystem.AddObject(&cCube);
    cSystem.AddObject(&cOther);
    cSystem.Resize(64, 48);
    cSystem.SetLayout(LO_ONE);
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cOther.SetHidden(true);
    cSystem.ZoomAll();
    cSystem.DrawFrame();
    const SViewState* pState = cSystem.GetActiveViewState();
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(
        gluProject(0, 0, 0, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &x, &y, &z),
        GL_TRUE);
    EyeMouseState cClick = RoutedMouse(float(int(x)), float(int(y)), 0);
    pApp->Hold(true, false, false);
    cSystem.OnMouseDown(&cClick);
    pApp->Hold(false, false, false);
    cSystem.OnMouseUp(&cClick);
    ASSERT_EQ(cSystem.m_nPickRequest, C3dDisplaySystem::ePickSelect);
    cSystem.DrawFrame();
    ASSERT_EQ(cSystem.m_pPickedObject, &cCube);
    ASSERT_EQ(cSystem.m_pClickedObject, static_cast<EyeSandboxIcon*>(&cCube));
    ASSERT_EQ(EyeDisplayObject::GetPickedObject(), &cCube);

    // Forgetting another object keeps the results; forgetting the cube clears them.
    cSystem.ForgetObject(&cOther);
    EXPECT_EQ(cSystem.m_pPickedObject, &cCube);
    EXPECT_EQ(cSystem.m_pClickedObject, static_cast<EyeSandboxIcon*>(&cCube));
    cSystem.ForgetObject(&cCube);
    EXPECT_EQ(cSystem.m_pPickedObject, nullptr);
    EXPECT_EQ(cSystem.m_pClickedObject, nullptr);
    EXPECT_EQ(EyeDisplayObject::GetPickedObject(), nullptr);
    std::vector<EyeDisplayObject*> vObjects;
    cSystem.GetObjects(vObjects);
    EXPECT_EQ(vObjects, std::vector<EyeDisplayObject*>{});
    cSystem.ReleaseGraphics();
    C3dDisplaySystem::ReleasePickTarget();
}

// A pick in four views runs in the active view's quadrant with the place the frame gives that view.
TEST_F(CGLTest, PickInFourViewsTakesTheActiveQuadrantsPlace)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    C3dDisplaySystem cSystem(nullptr);
    cSystem.Resize(64, 48);
    cSystem.SetLayout(LO_FOUR);
    for (int32_t nView = 0; nView < 4; ++nView)
    {
        SCOPED_TRACE(nView);
        SViewRect r;
        int32_t nPlace = -1, nViews = 0;
        ASSERT_TRUE(cSystem.GetViewRect(nView, r, nPlace, nViews));
        cSystem.m_nActiveView = nView;
        cSystem.GetViewState(nView)->m_nPlaceInLayout = -1;
        cSystem.m_nPickRequest = C3dDisplaySystem::ePickPivot;
        cSystem.PickInFourViews(r);
        EXPECT_EQ(cSystem.GetViewState(nView)->m_nPlaceInLayout, nPlace);
        EXPECT_EQ(cSystem.GetViewState(nView)->m_nViewsInLayout, 4);
        EXPECT_EQ(cSystem.m_nPickRequest, C3dDisplaySystem::ePickNone);
    }
    // Every view has a place of its own.
    std::vector<int32_t> vPlaces;
    for (int32_t nView = 0; nView < 4; ++nView)
        vPlaces.push_back(cSystem.GetViewState(nView)->m_nPlaceInLayout);
    std::sort(vPlaces.begin(), vPlaces.end());
    EXPECT_EQ(vPlaces, (std::vector<int32_t>{0, 1, 2, 3}));
    cSystem.ReleaseGraphics();
    C3dDisplaySystem::ReleasePickTarget();
}

// A drag of a pressed scene object takes the model's other selected forces along, wherever they
// hang in the scene; unselected and geometry forces stay.
TEST(SceneObjectDragTest, DragTakesTheModelsOtherSelectedForcesAlong)
{
    C3dDisplaySystem cSystem(nullptr);
    CTreeModel cModel;
    cSystem.m_pTreeModel = &cModel;
    CPressedCube cCube;
    cSystem.AddObject(&cCube);
    CForceObject cSelected(nullptr), cUnselected(nullptr), cGeometry(nullptr);
    cGeometry.FindProperty("Force:Type")->SetInt(c_nForceTypeGeometry);
    cSelected.SetSelected(true);
    cGeometry.SetSelected(true);
    // Only the model lists the forces: none of them is a root object of the display system.
    cModel.m_vForces = {&cUnselected, &cSelected, &cGeometry};
    SViewState* pState = cSystem.GetActiveViewState();
    for (int i = 0; i < 16; ++i)
        pState->m_adModelview[i] = pState->m_adProjection[i] = i % 5 == 0 ? 1.0 : 0.0;
    const int32_t anViewport[4] = {0, 0, 64, 48};
    std::copy(anViewport, anViewport + 4, pState->m_anViewport);
    cSystem.m_fPickedDepth = 0.5f;
    cSystem.BeginSceneObjectDrag(&cCube);
    std::vector<EyeDisplayObject*> vMoved;
    for (const CScreenSpaceTranslation::SEntry& rEntry : cSystem.m_cSceneObjectMover.m_vEntries)
        vMoved.push_back(rEntry.m_pObject);
    EXPECT_TRUE(cSystem.m_cSceneObjectMover.m_bActive);
    EXPECT_EQ(vMoved, (std::vector<EyeDisplayObject*>{&cCube, &cSelected}));
    cModel.m_vForces.clear();
    cSystem.RemoveObject(&cCube);
}

namespace
{
// An axis tripod that counts its draws.
class CCountedAxis : public CAxis
{
  public:
    CCountedAxis() : CAxis(nullptr) {}
    void Draw(SViewState* /*pView*/, bool /*bPicking*/) override { ++m_nDraws; }
    int m_nDraws = 0;
};
} // namespace

// The axis tripod is a helper: passes without helpers (shadow casters, scene-camera views) leave it
// out, and with axis objects switched off neither the frame nor the depth pick draws it.
TEST_F(CGLTest, AxisTripodIsAHelperAndFollowsTheShowAxisSwitch)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    C3dDisplaySystem cSystem(nullptr);
    CCountedAxis cAxis;
    cSystem.Resize(64, 48);
    SViewState* pState = cSystem.GetActiveViewState();
    struct SCase
    {
        const char* szName;
        bool bHelpers;
        bool bShowAxis;
        bool bDepthPick;
        int nDraws;
    };
    const SCase aCases[] = {
        {"frame with helpers", true, true, false, 1},
        {"frame without helpers", false, true, false, 0},
        {"frame, axis objects off", true, false, false, 0},
        {"depth pick", false, true, true, 2},
        {"depth pick, axis objects off", false, false, true, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        cSystem.m_bShowAxisObjects = c.bShowAxis;
        cAxis.m_nDraws = 0;
        if (c.bDepthPick)
        {
            EyeDisplayObject::BeginDepthPick(10, 10);
            cSystem.DepthPickObject(&cAxis);
        }
        else
            cSystem.DrawObject(&cAxis, pState, c.bHelpers, 0);
        EXPECT_EQ(cAxis.m_nDraws, c.nDraws);
    }
    cSystem.ReleaseGraphics();
}

TEST_F(CGLTest, SelectClicksOnASceneObjectFollowTheModifiers)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    struct SCase
    {
        const char* szName;
        int32_t nLayout;
        bool bSelectedBefore, bShift, bAlt, bOnCube;
        bool bSelectedAfter, bClicked, bPivot;
    };
    const SCase aCases[] = {
        {"plain click", LO_ONE, false, false, false, true, true, true, true},
        {"plain click in the four-view layout", LO_FOUR, false, false, false, true, true, true, true},
        // Shift adds to the selection without making the object the clicked one.
        {"Shift click", LO_ONE, false, true, false, true, true, false, true},
        // Alt toggles: a selected object is deselected.
        {"Alt click on a selected object", LO_ONE, true, false, true, true, false, false, false},
        {"Alt click on an unselected object", LO_ONE, false, false, true, true, true, false, true},
        // Empty space deselects everything.
        {"click on empty space", LO_ONE, true, false, false, false, false, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        C3dDisplaySystem cSystem(nullptr);
        CPressedCube cCube;
        cCube.SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
        cSystem.AddObject(&cCube);
        cSystem.Resize(96, 72);
        cSystem.SetLayout(c.nLayout);
        for (int v = 0; v < 4; ++v)
            cSystem.GetGrid(v)->SetEnableRendering(false);
        cSystem.ZoomAll();
        cSystem.DrawFrame();
        cCube.SetSelected(c.bSelectedBefore);
        // The cube's centre in window pixels (the view's viewport places it in the window).
        const SViewState* pState = cSystem.GetViewState(2);
        double x = 2, y = 2, z = 0;
        if (c.bOnCube)
            ASSERT_EQ(gluProject(0, 0, 0, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport,
                                 &x, &y, &z),
                      GL_TRUE);
        else if (c.nLayout == LO_FOUR)
            x = 94, y = 70;
        SNavigationInput& s = pApp->m_sInput;
        s = SNavigationInput();
        s.m_bShift = c.bShift;
        s.m_bAlt = c.bAlt;
        // Alt with the left button navigates in the default scheme; Maya's scheme leaves it a click.
        s.m_nControlScheme = 1;
        pApp->Hold(true, false, false);
        EyeMouseState cMouse = RoutedMouse(float(int(x)), float(int(y)), 0);
        cSystem.OnMouseDown(&cMouse);
        EXPECT_EQ(cSystem.m_nActiveView, 2);
        pApp->Hold(false, false, false);
        cSystem.OnMouseUp(&cMouse);
        ASSERT_EQ(cSystem.m_nPickRequest, C3dDisplaySystem::ePickSelect);
        cSystem.DrawFrame();
        EXPECT_EQ(cSystem.m_nPickRequest, 0);
        EXPECT_EQ(cCube.IsSelected(), c.bSelectedAfter);
        EXPECT_EQ(cSystem.m_pClickedObject == &cCube, c.bClicked);
        EXPECT_EQ(cSystem.m_bPivotValid, c.bPivot);
        if (c.bPivot)
        {
            // The pivot lies on the cube's surface facing the camera.
            const EyeVec3 p = cSystem.m_vPivot;
            EXPECT_NEAR(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 1.0f, 0.05f);
        }
        cSystem.RemoveObject(&cCube);
        cSystem.ReleaseGraphics();
    }
    C3dDisplaySystem::ReleasePickTarget();
}

namespace
{
// Records the boxes a rubber band asked it to select its parts in.
class CBandPartsProbe : public EyeDisplayObject
{
  public:
    EyeGuid GetClassGuid() const override
    {
        return EyeGuid{0x5ce9e0c4, 0x7, 0x8, {2, 3, 5, 7, 11, 13, 17, 19}};
    }
    std::string GetClassName() const override { return "BandPartsProbe"; }
    void SelectPartsInBox(const EyeBounds& cBox, int32_t nMode) override
    {
        m_vBoxes.push_back(cBox);
        m_vModes.push_back(nMode);
    }
    std::vector<EyeBounds> m_vBoxes;
    std::vector<int32_t> m_vModes;
};

// A left-button rubber band in the display system's active view from one window pixel to another;
// answers the world box the band finished with.
EyeBounds DragBand(C3dDisplaySystem& rSystem, CRoutingTestApp& rApp, int x0, int y0, int x1, int y1)
{
    rApp.Hold(true, false, false);
    EyeMouseState cDown = RoutedMouse(float(x0), float(y0), 0);
    rSystem.OnMouseDown(&cDown);
    EyeMouseState cMove = RoutedMouse(float(x1), float(y1), 4);
    bool bJump = false;
    rSystem.OnMouseMove(&cMove, float(x1 - x0), float(y1 - y0), bJump, 1.0f);
    rApp.Hold(false, false, false);
    EyeMouseState cUp = RoutedMouse(float(x1), float(y1), 0);
    rSystem.OnMouseUp(&cUp);
    EyeBounds cBox;
    bool bCrossing = false;
    EXPECT_TRUE(rSystem.GetProjection(rSystem.m_nActiveView)->GetSelectionBox(cBox, bCrossing));
    return cBox;
}
} // namespace

// A rubber band in the xy-plane view selects the control points whose drawn position lies inside it
// (points have no box of their own, so only their own test can select them); an anchor takes its
// handles along; hidden points and hidden objects' parts are left out.
TEST_F(MouseRoutingTest, RubberBandSelectsThePointsAndPartsInsideIt)
{
    m_pSystem->m_nSingleView = 0;
    m_pSystem->m_nActiveView = 0;
    m_pSystem->ZoomAll();
    const EyeBounds cBand = DragBand(*m_pSystem, *m_pApp, 100, 80, 300, 220);
    ASSERT_LT(cBand.vMin.x, cBand.vMax.x);
    ASSERT_LT(cBand.vMin.y, cBand.vMax.y);
    const EyeVec3 vIn(0.5f * (cBand.vMin.x + cBand.vMax.x), 0.5f * (cBand.vMin.y + cBand.vMax.y), 3.0f);
    const EyeVec3 vOut(cBand.vMax.x + (cBand.vMax.x - cBand.vMin.x), vIn.y, 3.0f);

    struct SCase
    {
        const char* szName;
        bool abInside[4];
        int nHidden; // -1 none
        bool abSelected[4];
    };
    // The chain: anchor 0, its handle after (1), the handle before anchor 3 (2), anchor 3.
    const SCase aCases[] = {
        {"an anchor inside takes its handle", {true, false, false, false}, -1, {true, true, false, false}},
        {"a handle inside alone", {false, false, true, false}, -1, {false, false, true, false}},
        {"everything inside", {true, true, true, true}, -1, {true, true, true, true}},
        {"a hidden anchor inside", {false, false, false, true}, 3, {false, false, false, false}},
        {"nothing inside", {false, false, false, false}, -1, {false, false, false, false}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<std::unique_ptr<CControlPoint>> vOwned;
        std::vector<CControlPoint*> vChain;
        for (int i = 0; i < 4; ++i)
        {
            vOwned.push_back(std::make_unique<CControlPoint>());
            vChain.push_back(vOwned.back().get());
            vChain.back()->m_nIndex = i;
            vChain.back()->m_vPosition = c.abInside[i] ? vIn : vOut;
            vChain.back()->SetHidden(i == c.nHidden);
        }
        CControlPoint::LinkChain(vChain);
        for (CControlPoint* p : vChain)
            m_pSystem->AddObject(p);
        DragBand(*m_pSystem, *m_pApp, 100, 80, 300, 220);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(vChain[i]->IsSelected(), c.abSelected[i]) << "point " << i;
        for (CControlPoint* p : vChain)
            m_pSystem->ForgetObject(p);
        // The points go away with this case: the gizmo the band's selection built must not keep them
        // for the next press.
        EXPECT_FALSE(m_pSystem->m_pTransformManipulator->HasTargets());
    }

    // The walk asks every shown object for its parts with the band's box, a hidden one not, and goes
    // on into a hidden object's children.
    CBandPartsProbe cHidden, cChild;
    cHidden.SetHidden(true);
    cHidden.AddChild(&cChild, true);
    m_pSystem->AddObject(&cHidden);
    DragBand(*m_pSystem, *m_pApp, 100, 80, 300, 220);
    EXPECT_TRUE(cHidden.m_vBoxes.empty());
    ASSERT_EQ(cChild.m_vBoxes.size(), 1u);
    EXPECT_EQ(cChild.m_vModes[0], 0);
    EXPECT_FLOAT_EQ(cChild.m_vBoxes[0].vMin.x, cBand.vMin.x);
    EXPECT_FLOAT_EQ(cChild.m_vBoxes[0].vMax.y, cBand.vMax.y);
    m_pSystem->ForgetObject(&cHidden);
}

// Edit tools and a gizmo that take what they are told to and count what reaches them.
class CRecordingTools : public CEditTools
{
  public:
    bool BeginDrag(SViewState* pState, int32_t, int32_t) override
    {
        m_pLastState = pState;
        ++m_nPresses;
        return m_bTake;
    }
    bool Drag(SViewState*, int32_t, int32_t, float dx, float) override
    {
        m_fLastDx = dx;
        ++m_nDrags;
        return m_bTake;
    }
    bool EndDrag() override
    {
        ++m_nReleases;
        return m_bTake;
    }
    bool Hover(int32_t, int32_t, SViewState*) override { return m_bHoverChanges; }
    bool IsDragging() const override { return m_bTake && m_nPresses > m_nReleases; }
    bool IsVertexToolActive() const override { return m_bVertexTool; }
    bool IsBendToolActive() const override { return m_bBendTool; }
    bool IsSpaceToolActive() const override { return m_bSpaceTool; }
    bool HasCurrentBend() const override { return m_bCurrentBend; }
    void BeginPaint() override { ++m_nPaints; }
    bool PickVertices(int32_t, int32_t, SViewState*) override
    {
        ++m_nVertexPicks;
        return m_bPickVertex;
    }
    void ScaleVertexFalloff(float fDelta, bool) override { m_fFalloffDelta = fDelta; }
    void AdjustBendSize(float fStep) override { m_fBendStep = fStep; }
    void Refresh(const std::vector<EyeDisplayObject*>* pObjects, int32_t, int32_t, SViewState*) override
    {
        ++m_nRefreshes;
        m_nRefreshedObjects = pObjects != nullptr ? int(pObjects->size()) : -1;
    }
    void RefreshVertexTarget(CNode* pNode, int32_t a, int32_t b) override
    {
        m_pVertexNode = pNode;
        m_anVertexTarget[0] = a;
        m_anVertexTarget[1] = b;
    }
    void Draw(SViewState*, bool bActiveView) override { ++m_anDraws[bActiveView ? 1 : 0]; }

    bool m_bTake = true;
    bool m_bHoverChanges = false;
    bool m_bVertexTool = false, m_bBendTool = false, m_bSpaceTool = false, m_bCurrentBend = false;
    bool m_bPickVertex = false;
    int m_nPresses = 0, m_nDrags = 0, m_nReleases = 0, m_nPaints = 0, m_nVertexPicks = 0;
    int m_nRefreshes = 0, m_nRefreshedObjects = -1;
    int m_anDraws[2] = {0, 0};
    float m_fLastDx = 0.0f, m_fFalloffDelta = 0.0f, m_fBendStep = 0.0f;
    SViewState* m_pLastState = nullptr;
    CNode* m_pVertexNode = nullptr;
    int32_t m_anVertexTarget[2] = {0, 0};
};

class CRecordingGizmo : public CTransformManipulator
{
  public:
    void Build(SViewState*, const std::vector<EyeDisplayObject*>& vSelection) override
    {
        ++m_nBuilds;
        m_vLastSelection = vSelection;
    }
    bool BeginDrag(SViewState*, EyeMouseState*) override
    {
        m_nActiveHandle = m_bGrab ? 1 : 0;
        return m_bGrab;
    }
    void Drag(SViewState*, EyeMouseState*, float, float, const SSnapSettings& rSnap) override
    {
        ++m_nDrags;
        m_sLastSnap = rSnap;
    }
    void EndDrag() override
    {
        ++m_nEnds;
        m_nActiveHandle = 0;
    }
    void PlaceAtPoint(const EyeVec3& vPoint, const EyeVec3&, EyeDisplayObject* pPicked, const float*) override
    {
        ++m_nPlacements;
        m_vPlacedAt = vPoint;
        m_pPlacedPicked = pPicked;
    }
    int32_t HitTest(float, float, bool) override
    {
        ++m_nHitTests;
        m_nHoveredHandle = m_nHit;
        return m_nHit;
    }
    void Draw(SViewState*, bool bActiveView) override { ++m_anDraws[bActiveView ? 1 : 0]; }

    int32_t m_nHit = 0;
    int m_nHitTests = 0;
    int m_anDraws[2] = {0, 0};
    bool m_bGrab = false;
    int m_nBuilds = 0, m_nDrags = 0, m_nEnds = 0, m_nPlacements = 0;
    std::vector<EyeDisplayObject*> m_vLastSelection;
    SSnapSettings m_sLastSnap;
    EyeVec3 m_vPlacedAt;
    EyeDisplayObject* m_pPlacedPicked = nullptr;
};

// The edit tools see a press, its drag and its release before picking and navigation: what they take
// neither asks for a pick nor moves the camera; what they leave navigates.
TEST_F(MouseRoutingTest, EditToolsTakeThePressDragAndReleaseFirst)
{
    auto pOwned = std::make_unique<CRecordingTools>();
    CRecordingTools& rTools = *pOwned;
    m_pSystem->m_pEditTools = std::move(pOwned);

    const SCameraPose sBefore = PoseOf(m_pSystem->GetActiveCamera());
    m_pApp->Hold(true, false, false);
    EXPECT_STREQ(EffectName(ClassifyMotion(sBefore, Drag(40, 0))), "none");
    EXPECT_EQ(m_pSystem->m_nPickRequest, C3dDisplaySystem::ePickNone);
    EXPECT_EQ(rTools.m_pLastState, m_pSystem->GetActiveViewState());
    EXPECT_FLOAT_EQ(rTools.m_fLastDx, 40.0f);
    EXPECT_EQ(rTools.m_nPresses, 1);
    EXPECT_EQ(rTools.m_nDrags, 1);
    EXPECT_EQ(rTools.m_nReleases, 1);
    EXPECT_EQ(m_pApp->m_nDeferredReleases, 1) << "a tool's change runs the model's deferred compute";

    // A click a tool takes is no select request.
    m_pApp->Hold(true, false, false);
    EyeMouseState cClick = RoutedMouse(120, 100, 0);
    m_pSystem->OnMouseDown(&cClick);
    EXPECT_TRUE(m_pSystem->IsDragging()) << "a tool's drag is a drag of the window";
    m_pApp->Hold(false, false, false);
    m_pSystem->OnMouseUp(&cClick);
    EXPECT_EQ(m_pSystem->m_nPickRequest, C3dDisplaySystem::ePickNone);
    EXPECT_FALSE(m_pSystem->IsDragging());

    // Tools that take nothing leave the drag to the camera.
    rTools.m_bTake = false;
    m_pApp->Hold(true, false, false);
    EXPECT_STREQ(EffectName(ClassifyMotion(sBefore, Drag(40, 0))), "rotate");
    EXPECT_EQ(rTools.m_nPresses, 3);
    EXPECT_EQ(m_pApp->m_nDeferredReleases, 1) << "a drag no tool changes releases nothing";

    // A pressed scene object follows the mouse before the tools see the drag.
    m_pApp->Hold(true, false, false);
    EyeMouseState cDown = RoutedMouse(200, 150, 0);
    m_pSystem->OnMouseDown(&cDown);
    m_pSystem->m_cSceneObjectMover.m_bActive = true;
    EXPECT_TRUE(m_pSystem->IsDragging());
    const int nDrags = rTools.m_nDrags;
    const SCameraPose sPressed = PoseOf(m_pSystem->GetActiveCamera());
    EyeMouseState cMove = RoutedMouse(230, 150, 4);
    bool bJump = false;
    m_pSystem->OnMouseMove(&cMove, 30, 0, bJump, 1.0f);
    EXPECT_EQ(rTools.m_nDrags, nDrags) << "the mover drags, not the tools";
    EXPECT_STREQ(EffectName(ClassifyMotion(sPressed, PoseOf(m_pSystem->GetActiveCamera()))), "none");
    m_pApp->Hold(false, false, false);

    // The release answers whether the tools' hover changed.
    for (bool bHover : {false, true})
    {
        rTools.m_bHoverChanges = bHover;
        EXPECT_EQ(m_pSystem->OnMouseUp(&cMove), bHover);
    }
    EXPECT_FALSE(m_pSystem->m_cSceneObjectMover.m_bActive) << "a release stops the mover";
}

// The gizmo is built for the selection when objects arrive and at every press; a handle it grabs
// takes the press (no pick, no navigation), its drags snap as the active grid says, and the release
// ends the drag and builds it again.
TEST_F(MouseRoutingTest, GizmoIsBuiltForTheSelectionAndTakesItsDrags)
{
    auto pOwned = std::make_unique<CRecordingGizmo>();
    CRecordingGizmo& rGizmo = *pOwned;
    m_pSystem->m_pTransformManipulator = std::move(pOwned);

    CForceObject cForce(nullptr);
    cForce.SetSelected(true);
    m_pSystem->m_bObjectsAdded = false;
    m_pSystem->AddObject(&cForce);
    ASSERT_EQ(rGizmo.m_nBuilds, 1);
    ASSERT_EQ(rGizmo.m_vLastSelection.size(), 1u);
    EXPECT_EQ(rGizmo.m_vLastSelection[0], &cForce);
    CForceObject cSecond(nullptr);
    m_pSystem->AddObject(&cSecond);
    EXPECT_EQ(rGizmo.m_nBuilds, 1) << "objects added in one batch build once";

    m_pSystem->GetGrid(m_pSystem->m_nActiveView)->SetTransSnap(true, 2.5f);
    rGizmo.m_bGrab = true;
    const SCameraPose sBefore = PoseOf(m_pSystem->GetActiveCamera());
    m_pApp->Hold(true, false, false);
    EyeMouseState cDown = RoutedMouse(200, 150, 0);
    m_pSystem->OnMouseDown(&cDown);
    EXPECT_EQ(rGizmo.m_nEnds, 1) << "every press ends a drag first";
    EXPECT_EQ(rGizmo.m_nBuilds, 2);
    EXPECT_EQ(m_pSystem->m_nPickRequest, C3dDisplaySystem::ePickNone);
    EXPECT_TRUE(m_pSystem->m_sSnapSettings.m_bTranslate);
    EyeMouseState cMove = RoutedMouse(240, 150, 4);
    bool bJump = false;
    m_pSystem->OnMouseMove(&cMove, 40, 0, bJump, 1.0f);
    EXPECT_EQ(rGizmo.m_nDrags, 1);
    EXPECT_FLOAT_EQ(rGizmo.m_sLastSnap.m_fTranslateSpacing, 2.5f);
    EXPECT_EQ(m_pSystem->m_nCursorShape, -1) << "a translate handle shows the size-all cursor";
    EXPECT_STREQ(EffectName(ClassifyMotion(sBefore, PoseOf(m_pSystem->GetActiveCamera()))), "none");
    m_pApp->Hold(false, false, false);
    m_pSystem->OnMouseUp(&cMove);
    EXPECT_EQ(rGizmo.m_nEnds, 2);
    EXPECT_EQ(rGizmo.m_nBuilds, 3);
    EXPECT_EQ(m_pSystem->m_nPickRequest, C3dDisplaySystem::ePickNone) << "a handle drag is no click";

    // Removing an object takes it out of the gizmo.
    STransformTarget sTarget;
    sTarget.m_pObject = &cForce;
    rGizmo.m_vTargets.push_back(sTarget);
    m_pSystem->RemoveObject(&cForce);
    EXPECT_TRUE(rGizmo.m_vTargets.empty());
    m_pSystem->ForgetObject(&cSecond);
}

// With T held a click places the gizmo's targets at the point under the mouse and changes nothing
// else: the selection, the clicked object and the ray-cast target stay.
TEST_F(TreePickTest, ClickWithTheTKeyPlacesTheTargetsAndKeepsTheSelection)
{
    OpenSample("Sapling.gxm");
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    auto pOwned = std::make_unique<CRecordingGizmo>();
    CRecordingGizmo& rGizmo = *pOwned;
    pSystem->m_pTransformManipulator = std::move(pOwned);
    CGenerator* pTrunkGenerator = TrunkGenerator();
    ASSERT_NE(pTrunkGenerator, nullptr);
    CNode* pTrunk = pTrunkGenerator->GetNodes().front();
    const SViewState* pState = pSystem->GetActiveViewState();
    const EyeBounds b = pTrunk->GetBoundingBox();
    const EyeVec3 vBase(b.GetCenter().x, b.GetCenter().y, b.vMin.z + 0.15f * b.GetSize().z);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(gluProject(vBase.x, vBase.y, vBase.z, pState->m_adModelview, pState->m_adProjection,
                         pState->m_anViewport, &x, &y, &z),
              GL_TRUE);
    // The builds of the frame that serves a click (press and release build the gizmo themselves).
    auto BuildsOfThePick = [&]()
    {
        m_pApp->Hold(true, false, false);
        EyeMouseState cDown = RoutedMouse(float(int(x)), float(int(y)), 0);
        m_pWindow->OnMouseDown(&cDown);
        m_pApp->Hold(false, false, false);
        m_pWindow->OnMouseUp(&cDown);
        EXPECT_EQ(pSystem->m_nPickRequest, C3dDisplaySystem::ePickSelect);
        const int nBefore = rGizmo.m_nBuilds;
        m_pView->grabFramebuffer();
        return rGizmo.m_nBuilds - nBefore;
    };
    // The frame builds after every pick, and a select click once more for the new selection.
    const int nSelectBuilds = BuildsOfThePick();
    EXPECT_EQ(nSelectBuilds, 2);
    ASSERT_TRUE(pTrunkGenerator->IsSelected());
    EXPECT_EQ(rGizmo.m_nPlacements, 0);

    m_pApp->m_bPlaceKey = true;
    // On the trunk again: the targets go to the trunk's surface, and the selection's build is left out.
    EXPECT_EQ(BuildsOfThePick(), nSelectBuilds - 1);
    m_pApp->m_bPlaceKey = false;
    EXPECT_EQ(rGizmo.m_nPlacements, 1);
    EXPECT_EQ(rGizmo.m_pPlacedPicked, pTrunk);
    EXPECT_NEAR(rGizmo.m_vPlacedAt.z, vBase.z, 0.1f * b.GetSize().z);
    EXPECT_TRUE(pTrunkGenerator->IsSelected());
    EXPECT_EQ(pSystem->m_pClickedObject, nullptr);
    EXPECT_EQ(m_pWindow->m_cTreeModel.m_pRayCastTarget, pTrunk);

    // On the sky: nothing is deselected either.
    m_pApp->m_bPlaceKey = true;
    ClickAt(3, 270);
    m_pApp->m_bPlaceKey = false;
    EXPECT_EQ(rGizmo.m_nPlacements, 2);
    EXPECT_TRUE(pTrunkGenerator->IsSelected());
}

// A left double click with a pivot: with Alt the tree shows only the edit node with its ancestors and
// descendants (a node hidden below it comes back); without Alt the view glides to the pivot and
// nothing is shown or hidden; without a pivot Alt focuses nothing.
TEST_F(TreePickTest, AltDoubleClickFocusesTheTreeOnTheEditNode)
{
    OpenSample("Sapling.gxm");
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    CGenerator* pTrunkGenerator = TrunkGenerator();
    ASSERT_NE(pTrunkGenerator, nullptr);
    CNode* pTrunk = pTrunkGenerator->GetNodes().front();
    // A node below the trunk (the sapling's leaves).
    CNode* pBelow = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (pNode->GetParentNode() == pTrunk)
                pBelow = pNode;
    ASSERT_NE(pBelow, nullptr);
    rModel.SetRayCastTarget(pTrunk);
    ASSERT_EQ(rModel.GetEditNode(), pTrunk);
    const EyeVec3 vPivot = pTrunk->GetBoundingBox().GetCenter();

    struct SCase
    {
        const char* szName;
        bool bAlt;
        bool bPivot;
        bool bFocused;
    };
    const SCase aCases[] = {
        {"Alt with a pivot", true, true, true},
        {"without Alt", false, true, false},
        {"Alt without a pivot", true, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        rModel.RevealAllNodes();
        pBelow->SetHidden(true);
        pSystem->m_bPivotValid = c.bPivot;
        pSystem->m_vPivot = vPivot;
        m_pApp->m_sInput.m_bAlt = c.bAlt;
        EyeMouseState cDouble = RoutedMouse(100, 150, 0);
        m_pWindow->OnMouseDoubleClick(&cDouble);
        m_pApp->m_sInput.m_bAlt = false;
        EXPECT_EQ(pBelow->IsHidden(), !c.bFocused);
        EXPECT_FALSE(pTrunk->IsHidden());
        if (!c.bAlt && c.bPivot)
        {
            const CPerspective* pView =
                dynamic_cast<const CPerspective*>(pSystem->GetProjection(pSystem->m_nActiveView));
            ASSERT_NE(pView, nullptr);
            EXPECT_NEAR((pView->m_vecGlideTarget - vPivot).Length(), 0.0f, 1e-4f);
        }
    }
    rModel.RevealAllNodes();
}

// A control point handed to the active window is one of its scene objects: the frame draws it, a
// click picks it without the model's list of pickables, and it leaves the window's list when it is
// deleted; a point that outlives its window no longer refers to it.
TEST_F(TreePickTest, ControlPointsOfTheActiveWindowAreItsSceneObjects)
{
    OpenSample("Sapling.gxm");
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    const SViewState* pState = pSystem->GetActiveViewState();
    double ax = 0, ay = 0, az = 0;
    gluUnProject(20.0, 280.0, 0.5, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &ax,
                 &ay, &az);
    const EyeVec3 vSky{float(ax), float(ay), float(az)};
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(gluProject(vSky.x, vSky.y, vSky.z, pState->m_adModelview, pState->m_adProjection,
                         pState->m_anViewport, &x, &y, &z),
              GL_TRUE);
    auto Pixel = [&](const QImage& cImage) { return cImage.pixel(int(x), cImage.height() - 1 - int(y)); };
    const QRgb uiSky = Pixel(m_pView->grabFramebuffer());
    auto Listed = [pSystem](const EyeDisplayObject* p)
    { return std::count(pSystem->m_vRootObjects.begin(), pSystem->m_vRootObjects.end(), p); };

    auto pPoint = std::make_unique<CControlPoint>();
    pPoint->m_nIndex = 1;
    pPoint->m_vPosition = vSky;
    m_pApp->m_pDocument = m_pWindow;
    rModel.AddControlPoint(pPoint.get());
    m_pApp->m_pDocument = nullptr;
    EXPECT_EQ(Listed(pPoint.get()), 1);
    EXPECT_EQ(pPoint->m_pDisplaySystem, static_cast<EyeDisplaySystem*>(m_pWindow));
    EXPECT_NE(Pixel(m_pView->grabFramebuffer()), uiSky) << "the frame draws the point";

    // Out of the model's list, the point is still picked as a scene object of the window.
    rModel.m_vControlPoints.clear();
    ClickAt(int(x), int(y));
    EXPECT_EQ(pSystem->m_pPickedObject, pPoint.get());
    EXPECT_TRUE(pPoint->IsSelected());

    const CControlPoint* pGone = pPoint.get();
    pPoint.reset();
    EXPECT_EQ(Listed(pGone), 0);
    EXPECT_EQ(pSystem->m_pPickedObject, nullptr);
    EXPECT_EQ(Pixel(m_pView->grabFramebuffer()), uiSky);

    auto pSurvivor = std::make_unique<CControlPoint>();
    m_pApp->m_pDocument = m_pWindow;
    rModel.AddControlPoint(pSurvivor.get());
    m_pApp->m_pDocument = nullptr;
    ASSERT_EQ(Listed(pSurvivor.get()), 1);
    m_pGroup.reset();
    m_pWindow = nullptr;
    EXPECT_EQ(pSurvivor->m_pDisplaySystem, nullptr);
}

// Space held in the window drives the camera through picks only: a left press asks for the space
// pick instead of the scene-object press, and neither a drag nor the wheel moves the camera.
TEST_F(MouseRoutingTest, SpaceNavigationTakesThePressAndRefusesDragAndWheel)
{
    struct SCase
    {
        bool bSpace;
        int32_t nPressRequest;
        const char* szDrag;
        const char* szWheel;
    };
    const SCase aCases[] = {
        {false, C3dDisplaySystem::ePickSceneObjectPress, "rotate", "zoom"},
        {true, C3dDisplaySystem::ePickSpacePress, "none", "none"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.bSpace ? "Space held" : "Space up");
        m_pApp->m_bSpace = c.bSpace;
        EXPECT_EQ(m_pSystem->IsSpaceNavigation(), c.bSpace);
        const SCameraPose sBefore = PoseOf(m_pSystem->GetActiveCamera());
        m_pApp->Hold(true, false, false);
        EyeMouseState cDown = RoutedMouse(200, 150, 0);
        m_pSystem->OnMouseDown(&cDown);
        EXPECT_EQ(m_pSystem->m_nPickRequest, c.nPressRequest);
        EyeMouseState cMove = RoutedMouse(240, 150, 4);
        bool bJump = false;
        m_pSystem->OnMouseMove(&cMove, 40, 0, bJump, 1.0f);
        EXPECT_STREQ(EffectName(ClassifyMotion(sBefore, PoseOf(m_pSystem->GetActiveCamera()))), c.szDrag);
        m_pApp->Hold(false, false, false);
        m_pSystem->OnMouseUp(&cMove);
        m_pSystem->m_nPickRequest = C3dDisplaySystem::ePickNone;
        const SCameraPose sWheel = PoseOf(m_pSystem->GetActiveCamera());
        m_pSystem->OnMouseWheel(&cMove, 120);
        EXPECT_STREQ(EffectName(ClassifyMotion(sWheel, PoseOf(m_pSystem->GetActiveCamera()))), c.szWheel);
    }
    m_pApp->m_bSpace = false;
}

// Hovering: the vertex tool shows the pointing hand over what it hovers; a current bend gizmo shows
// the size-all cursor (unless Space is held); otherwise the gizmo's handle under the mouse picks the
// cursor, unless the tools hover something themselves.
TEST_F(MouseRoutingTest, HoverCursorFollowsTheToolsAndTheGizmoHandles)
{
    auto pTools = std::make_unique<CRecordingTools>();
    CRecordingTools& rTools = *pTools;
    m_pSystem->m_pEditTools = std::move(pTools);
    auto pGizmo = std::make_unique<CRecordingGizmo>();
    CRecordingGizmo& rGizmo = *pGizmo;
    m_pSystem->m_pTransformManipulator = std::move(pGizmo);
    struct SCase
    {
        const char* szName;
        bool bVertexTool, bHovered, bCurrentBend, bSpace;
        int32_t nHandle;
        int32_t nCursor;
        bool bHitTest;
    };
    const SCase aCases[] = {
        {"vertex tool over a vertex", true, true, false, false, 8, 13, false},
        {"vertex tool over nothing", true, false, false, false, 8, 0, false},
        {"current bend", false, false, true, false, 8, -1, false},
        {"current bend, tools hover", false, true, true, false, 8, 0, false},
        {"current bend with Space", false, false, true, true, 8, -2, true},
        {"rotation ring", false, false, false, false, 8, -2, true},
        {"translate arrow", false, false, false, false, 3, -1, true},
        {"no handle", false, false, false, false, 0, 0, true},
        {"tools hover", false, true, false, false, 8, 0, false},
    };
    m_pApp->Hold(false, false, false);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        rTools.m_bVertexTool = c.bVertexTool;
        rTools.m_bHoverChanges = c.bHovered;
        rTools.m_bCurrentBend = c.bCurrentBend;
        m_pApp->m_bSpace = c.bSpace;
        rGizmo.m_nHit = c.nHandle;
        rGizmo.m_nHoveredHandle = -5;
        const int nHitTests = rGizmo.m_nHitTests;
        EyeMouseState cHover = RoutedMouse(210, 160, 4);
        bool bJump = false;
        const bool bRedraw = m_pSystem->OnMouseMove(&cHover, 1, 1, bJump, 1.0f);
        EXPECT_EQ(m_pSystem->m_nCursorShape, c.nCursor);
        EXPECT_EQ(rGizmo.m_nHitTests - nHitTests, c.bHitTest ? 1 : 0);
        EXPECT_EQ(bRedraw, c.bHitTest) << "a hit test that finds another handle redraws";
    }
    m_pApp->m_bSpace = false;
}

// The right press paints with the space tool; the wheel sizes the vertex tool's soft selection with
// Space held and the bend with Ctrl held, neither of them zooming; otherwise the wheel zooms.
TEST_F(MouseRoutingTest, ToolBranchesOfTheRightPressAndTheWheel)
{
    auto pTools = std::make_unique<CRecordingTools>();
    CRecordingTools& rTools = *pTools;
    rTools.m_bTake = false;
    m_pSystem->m_pEditTools = std::move(pTools);

    for (bool bSpaceTool : {false, true})
    {
        SCOPED_TRACE(bSpaceTool ? "space tool" : "no space tool");
        rTools.m_bSpaceTool = bSpaceTool;
        rTools.m_nPaints = rTools.m_nDrags = 0;
        m_pApp->Hold(false, false, true);
        EyeMouseState cDown = RoutedMouse(200, 150, 2);
        m_pSystem->OnMouseDown(&cDown);
        m_pApp->Hold(false, false, false);
        m_pSystem->OnMouseUp(&cDown);
        EXPECT_EQ(rTools.m_nPaints, bSpaceTool ? 1 : 0);
        EXPECT_EQ(rTools.m_nDrags, bSpaceTool ? 1 : 0);
    }
    rTools.m_bSpaceTool = false;

    struct SCase
    {
        const char* szName;
        bool bVertexTool, bSpace, bBendTool, bControl;
        float fFalloff, fBendStep;
        int nRebuilds;
        const char* szEffect;
    };
    const SCase aCases[] = {
        {"vertex tool with Space", true, true, false, false, 120.0f, 0.0f, 1, "none"},
        {"vertex tool", true, false, false, false, 0.0f, 0.0f, 0, "zoom"},
        {"bend tool with Ctrl", false, false, true, true, 0.0f, 2.4f, 0, "none"},
        {"bend tool", false, false, true, false, 0.0f, 0.0f, 0, "zoom"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        rTools.m_bVertexTool = c.bVertexTool;
        rTools.m_bBendTool = c.bBendTool;
        rTools.m_fFalloffDelta = rTools.m_fBendStep = 0.0f;
        m_pApp->m_bSpace = c.bSpace;
        m_pApp->m_sInput.m_bControl = c.bControl;
        m_pApp->m_nPropertyBarRebuilds = 0;
        const SCameraPose sBefore = PoseOf(m_pSystem->GetActiveCamera());
        EyeMouseState cWheel = RoutedMouse(200, 150, 4);
        m_pSystem->OnMouseWheel(&cWheel, 120);
        EXPECT_FLOAT_EQ(rTools.m_fFalloffDelta, c.fFalloff);
        EXPECT_FLOAT_EQ(rTools.m_fBendStep, c.fBendStep);
        EXPECT_EQ(m_pApp->m_nPropertyBarRebuilds, c.nRebuilds);
        EXPECT_STREQ(EffectName(ClassifyMotion(sBefore, PoseOf(m_pSystem->GetActiveCamera()))), c.szEffect);
    }
    m_pApp->m_bSpace = false;
    m_pApp->m_sInput.m_bControl = false;
}

namespace
{
// A wind object drawn as the default cube, counting its draws.
class CCountedFan : public CFan
{
  public:
    explicit CCountedFan(CTreeModel* pModel) : CFan(pModel)
    {
        SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
    }
    void Draw(SViewState* pView, bool bPicking) override
    {
        ++m_nDraws;
        EyeDisplayObject::Draw(pView, bPicking);
    }
    int m_nDraws = 0;
};
} // namespace

// With fan visibility 1 the wind object draws and picks only while the model's fan wind blows;
// visibility 0 always shows it, 2 never.
TEST_F(CGLTest, FanVisibilityOneFollowsTheModelsFanWind)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    CTreeModel cModel;
    CCountedFan cFan(&cModel);
    CFan* pOwnFan = cModel.m_pFan;
    cModel.m_pFan = &cFan;
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_pTreeModel = &cModel;
    cSystem.Resize(64, 48);
    SViewState* pState = cSystem.GetActiveViewState();
    struct SCase
    {
        int nVisibility;
        bool bWind, bTimelineWind;
        bool bShown;
    };
    const SCase aCases[] = {
        {0, false, false, true}, {1, true, false, true}, {1, false, false, false},
        {1, true, true, false},  {2, true, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "visibility " << c.nVisibility << ", wind " << c.bWind
                                        << ", timeline wind " << c.bTimelineWind);
        pApp->m_nFanVisibility = c.nVisibility;
        cFan.FindProperty("Settings:Enabled")->SetBool(c.bWind);
        cModel.m_sTimelineData.m_bWind = c.bTimelineWind;
        ASSERT_EQ(cModel.IsFanWindActive(), c.bWind && !c.bTimelineWind);
        cFan.m_nDraws = 0;
        cSystem.DrawObject(&cFan, pState, true, 0);
        EXPECT_EQ(cFan.m_nDraws, c.bShown ? 1 : 0) << "frame";
        cFan.m_nDraws = 0;
        EyeDisplayObject::BeginDepthPick(10, 10);
        cSystem.DepthPickObject(&cFan);
        EXPECT_EQ(cFan.m_nDraws, c.bShown ? 2 : 0) << "depth pick";
    }
    cModel.m_sTimelineData.m_bWind = false;
    cModel.m_pFan = pOwnFan;
    cSystem.ReleaseGraphics();
}

// A click on the wind object turns the gizmo to rotating and marks the pick for the window's frame;
// a click on another object leaves the mark clear.
TEST_F(CGLTest, ClickOnTheWindObjectMarksAManipulatorPick)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    CTreeModel cModel;
    CCountedFan cFan(&cModel);
    C3dDisplaySystem cSystem(nullptr);
    cSystem.Resize(64, 48);
    cSystem.SetLayout(LO_ONE);
    for (int v = 0; v < 4; ++v)
        cSystem.GetGrid(v)->SetEnableRendering(false);
    cSystem.AddObject(&cFan);
    cSystem.ZoomAll();
    for (bool bOnFan : {true, false})
    {
        SCOPED_TRACE(bOnFan ? "on the wind object" : "on empty space");
        cSystem.DrawFrame();
        cSystem.m_pTransformManipulator->SetModeMask(CTransformManipulator::c_uiTranslateMask);
        cSystem.m_bManipulatorPicked = false;
        const SViewState* pState = cSystem.GetActiveViewState();
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(
            gluProject(0, 0, 0, pState->m_adModelview, pState->m_adProjection, pState->m_anViewport, &x, &y, &z),
            GL_TRUE);
        cSystem.m_cMouse.SetPosition(bOnFan ? EyeVec2(float(int(x)), float(int(y))) : EyeVec2(1, 1));
        cSystem.m_nPickRequest = C3dDisplaySystem::ePickSelect;
        cSystem.DrawFrame();
        EXPECT_EQ(cSystem.m_pPickedObject, bOnFan ? &cFan : nullptr);
        EXPECT_EQ(cSystem.m_bManipulatorPicked, bOnFan);
        EXPECT_EQ(cSystem.m_pTransformManipulator->IsRotateMode(), bOnFan);
    }
    cSystem.RemoveObject(&cFan);
    cSystem.ReleaseGraphics();
    C3dDisplaySystem::ReleasePickTarget();
}

// A select click of the vertex tool picks vertices first: when it finds some, nothing else of the
// click happens (the selection stays); when it finds none, the click selects as usual.
TEST_F(CGLTest, VertexToolPicksVerticesBeforeTheSelectClick)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    C3dDisplaySystem cSystem(nullptr);
    auto pTools = std::make_unique<CRecordingTools>();
    CRecordingTools& rTools = *pTools;
    rTools.m_bVertexTool = true;
    cSystem.m_pEditTools = std::move(pTools);
    CPressedCube cCube;
    cCube.SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
    cSystem.AddObject(&cCube);
    cSystem.Resize(64, 48);
    cSystem.SetLayout(LO_ONE);
    cSystem.ZoomAll();
    cSystem.DrawFrame();
    for (bool bVertexFound : {true, false})
    {
        SCOPED_TRACE(bVertexFound ? "vertex found" : "no vertex");
        rTools.m_bPickVertex = bVertexFound;
        cCube.SetSelected(true);
        const int nPicks = rTools.m_nVertexPicks;
        cSystem.m_cMouse.SetPosition(EyeVec2(1, 1));
        cSystem.m_nPickRequest = C3dDisplaySystem::ePickSelect;
        cSystem.DrawFrame();
        EXPECT_EQ(rTools.m_nVertexPicks - nPicks, 1);
        EXPECT_EQ(cSystem.m_nPickRequest, C3dDisplaySystem::ePickNone);
        EXPECT_EQ(cCube.IsSelected(), bVertexFound) << "a click on empty space deselects";
    }
    cSystem.RemoveObject(&cCube);
    cSystem.ReleaseGraphics();
    C3dDisplaySystem::ReleasePickTarget();
}

// Every view of the layout ends with the tools' drawing and the gizmo's; only the active view draws
// them as active.
TEST_F(CGLTest, ToolsAndGizmoDrawIntoEveryViewOfTheLayout)
{
    std::unique_ptr<CRoutingTestApp> pApp = CRoutingTestApp::Install();
    C3dDisplaySystem cSystem(nullptr);
    auto pTools = std::make_unique<CRecordingTools>();
    CRecordingTools& rTools = *pTools;
    cSystem.m_pEditTools = std::move(pTools);
    auto pGizmo = std::make_unique<CRecordingGizmo>();
    CRecordingGizmo& rGizmo = *pGizmo;
    cSystem.m_pTransformManipulator = std::move(pGizmo);
    cSystem.Resize(64, 48);
    struct SCase
    {
        int32_t nLayout;
        int nInactive;
    };
    for (const SCase& c : {SCase{LO_ONE, 0}, SCase{LO_FOUR, 3}, SCase{LO_TWO_VERTICAL, 1}})
    {
        SCOPED_TRACE(c.nLayout);
        cSystem.m_nLayout = c.nLayout;
        rTools.m_anDraws[0] = rTools.m_anDraws[1] = rGizmo.m_anDraws[0] = rGizmo.m_anDraws[1] = 0;
        cSystem.DrawFrame();
        EXPECT_EQ(rTools.m_anDraws[1], 1);
        EXPECT_EQ(rTools.m_anDraws[0], c.nInactive);
        EXPECT_EQ(rGizmo.m_anDraws[1], 1);
        EXPECT_EQ(rGizmo.m_anDraws[0], c.nInactive);
    }
    cSystem.ReleaseGraphics();
}

// While the timeline grows the tree the tools get no objects and the model no ray-cast target; the
// vertex target follows the ray-cast target node with the caller's values, then the gizmo is built.
TEST_F(TreePickTest, ManipulatorUpdateFollowsTheTimelineAndTheVertexTarget)
{
    OpenSample("Sapling.gxm");
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    auto pTools = std::make_unique<CRecordingTools>();
    CRecordingTools& rTools = *pTools;
    rTools.m_bTake = false;
    pTools->SetTreeModel(&rModel);
    pSystem->m_pEditTools = std::move(pTools);
    auto pGizmo = std::make_unique<CRecordingGizmo>();
    CRecordingGizmo& rGizmo = *pGizmo;
    pSystem->m_pTransformManipulator = std::move(pGizmo);
    CGenerator* pTrunkGenerator = TrunkGenerator();
    ASSERT_NE(pTrunkGenerator, nullptr);
    CNode* pTrunk = pTrunkGenerator->GetNodes().front();
    ASSERT_NE(rModel.m_pFan, nullptr);
    rModel.m_pFan->SetSelected(true);
    rModel.SetRayCastTarget(pTrunk);
    ASSERT_EQ(rModel.m_pRayCastTarget, pTrunk);

    pSystem->UpdateManipulators();
    EXPECT_GE(rTools.m_nRefreshedObjects, 1) << "the selected wind object";
    EXPECT_EQ(rModel.m_pRayCastTarget, pTrunk);

    rModel.m_sTimelineData.m_bGrowth = true;
    const int nRefreshes = rTools.m_nRefreshes;
    pSystem->UpdateManipulators();
    rModel.m_sTimelineData.m_bGrowth = false;
    EXPECT_EQ(rTools.m_nRefreshes, nRefreshes + 1);
    EXPECT_EQ(rTools.m_nRefreshedObjects, 0);
    EXPECT_EQ(rModel.m_pRayCastTarget, nullptr);

    pSystem->m_pRayCastTargetNode = pTrunk;
    const int nBuilds = rGizmo.m_nBuilds;
    pSystem->RefreshVertexTarget(3, 5);
    EXPECT_EQ(rTools.m_pVertexNode, pTrunk);
    EXPECT_EQ(rTools.m_anVertexTarget[0], 3);
    EXPECT_EQ(rTools.m_anVertexTarget[1], 5);
    EXPECT_EQ(rGizmo.m_nBuilds, nBuilds + 1);
    pSystem->m_pRayCastTargetNode = nullptr;
    rModel.m_pFan->SetSelected(false);
}

// After a click that turned the gizmo (a light or the wind object), the frame writes the gizmo's mode
// into "Manipulator:Mode" and asks for a property-bar rebuild, once.
TEST_F(TreePickTest, FrameShowsTheGizmoModeAfterAManipulatorPick)
{
    OpenSample("Sapling.gxm");
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    EyeProperty* pMode = m_pWindow->FindProperty("Manipulator:Mode");
    ASSERT_NE(pMode, nullptr);
    ASSERT_EQ(pMode->GetInt(), 1);
    // The rebuilds a frame asks for without the mark.
    m_pApp->m_nPropertyBarRebuilds = 0;
    m_pView->grabFramebuffer();
    const int nPlainRebuilds = m_pApp->m_nPropertyBarRebuilds;
    struct SCase
    {
        uint32_t uiMask;
        int32_t nMode;
    };
    for (const SCase& c : {SCase{CTransformManipulator::c_uiRotateMask, 2}, SCase{CTransformManipulator::c_uiScaleMask, 3},
                           SCase{0, 0}, SCase{CTransformManipulator::c_uiTranslateMask, 1}})
    {
        SCOPED_TRACE(c.uiMask);
        pSystem->m_pTransformManipulator->SetModeMask(c.uiMask);
        pSystem->m_bManipulatorPicked = true;
        m_pApp->m_nPropertyBarRebuilds = 0;
        m_pView->grabFramebuffer();
        EXPECT_FALSE(pSystem->m_bManipulatorPicked);
        EXPECT_EQ(pMode->GetInt(), c.nMode);
        EXPECT_EQ(m_pApp->m_nPropertyBarRebuilds, nPlainRebuilds + 1);
    }
    // Without the mark the frame leaves the setting alone.
    pMode->SetInt(2);
    pSystem->m_pTransformManipulator->SetModeMask(CTransformManipulator::c_uiScaleMask);
    m_pView->grabFramebuffer();
    EXPECT_EQ(pMode->GetInt(), 2);
    pMode->SetInt(1);
}

// The node a drag works on is removed while the button is held: the drag's further moves do nothing,
// its release only ends it, and the next drag navigates as usual.
TEST_F(TreePickTest, ADragWhoseNodeIsRemovedIsIgnoredUntilItsRelease)
{
    OpenSample("Sapling.gxm");
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    C3dDisplaySystem* pSystem = m_pWindow->Get3dDisplaySystem();
    CGenerator* pTrunkGenerator = TrunkGenerator();
    ASSERT_NE(pTrunkGenerator, nullptr);
    CNode* pTrunk = pTrunkGenerator->GetNodes().front();
    Eye3dCamera* pCamera = pSystem->GetActiveCamera();
    ASSERT_NE(pCamera, nullptr);
    auto Drag = [&](bool bRemoveFirst)
    {
        m_pApp->Hold(true, false, false);
        EyeMouseState cMouse = RoutedMouse(150.0f, 150.0f, 0);
        cMouse.SetButton(0, true);
        m_pWindow->OnMouseDown(&cMouse);
        if (bRemoveFirst)
        {
            rModel.SetRayCastTarget(pTrunk);
            m_pWindow->OnObjectRemoved(pTrunk);
        }
        bool bMoved = false;
        for (int i = 1; i <= 5; ++i)
        {
            cMouse.SetPosition(EyeVec2(150.0f + 10.0f * float(i), 150.0f));
            bool bReset = false;
            bMoved = m_pWindow->OnMouseMove(&cMouse, EyeVec2(10.0f, 0.0f), &bReset) || bMoved;
        }
        m_pApp->Hold(false, false, false);
        cMouse.SetButton(0, false);
        m_pWindow->OnMouseUp(&cMouse);
        return bMoved;
    };
    const SCameraPose sBefore = PoseOf(pCamera);
    EXPECT_FALSE(Drag(true));
    const SCameraPose sAfterIgnored = PoseOf(pCamera);
    EXPECT_LT((sAfterIgnored.vPosition - sBefore.vPosition).Length(), 1e-5f);
    EXPECT_EQ(rModel.m_pRayCastTarget, nullptr);
    // The next drag turns the view again.
    EXPECT_TRUE(Drag(false));
    EXPECT_GT((PoseOf(pCamera).vPosition - sBefore.vPosition).Length(), 1e-3f);
}
