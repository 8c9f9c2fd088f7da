// The transform gizmo of the 3D display system, driven the way the window drives it: objects in a
// display system drawn offscreen, the press, drags and release through the display system's mouse
// handlers, and the results read from the objects' transforms, the undo records and the texts.

#include "render/TransformManipulator.h"
#include "eye/EyeGrid.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeTextureText.h"
#include "eye/ViewState.h"
#include "model/graph/ControlPoint.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "support/NodeTestKinds.h"
#include "support/TestEnvironment.h"

#include <GL/glu.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Held buttons for the display system's drag routing, and every undo record.
class CGizmoTestApp : public CHeadlessApp
{
  public:
    static std::unique_ptr<CGizmoTestApp> Install()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return std::unique_ptr<CGizmoTestApp>(new CGizmoTestApp(pPrevious));
    }
    ~CGizmoTestApp() override { g_pSysApp = m_pPrevious; }

    bool IsNavigating(int nKind) override { return nKind >= 0 && nKind < 3 && m_abHeld[nKind]; }
    bool IsSpaceDown() override { return m_bSpace; }
    void AddUndo(EyeBase* pObject, const std::string& strName, bool /*bCreated*/) override
    {
        m_vUndo.push_back({pObject, strName});
    }
    void RequestPropertyBarUpdate(bool bRebuild, bool /*bImmediate*/) override
    {
        if (!bRebuild)
            ++m_nPropertyBarRefreshes;
    }
    int m_nPropertyBarRefreshes = 0;
    // The display scale (the overlay line width).
    float GetLineWidth() override { return m_fLineWidth; }
    float m_fLineWidth = 1.0f;

    bool m_abHeld[3] = {false, false, false};
    bool m_bSpace = false;
    std::vector<std::pair<EyeBase*, std::string>> m_vUndo;

  private:
    explicit CGizmoTestApp(EyeSysApp* pPrevious) : m_pPrevious(pPrevious) {}
    EyeSysApp* m_pPrevious;
};

// A scene object with translation, rotation and scale, drawn as the default cube.
class CGizmoCube : public EyeDisplayObject
{
  public:
    CGizmoCube()
    {
        CreateTransformProperties(true, true, true);
        SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
    }
    EyeGuid GetClassGuid() const override
    {
        return EyeGuid{0x61a2e0c3, 0x7, 0x8, {2, 3, 5, 7, 11, 13, 17, 19}};
    }
    std::string GetClassName() const override { return "GizmoCube"; }
};

// A cube that notes what the click placing handed to it.
class CPlacedCube : public CGizmoCube
{
  public:
    void OnManipulate(const EyeVec3& vPoint, uint32_t uFlags, const EyeVec3& vViewDirection,
                      EyeDisplayObject* pPicked, const float* pafRay) override
    {
        ++m_nCalls;
        m_vPoint = vPoint;
        m_uFlags = uFlags;
        m_vViewDirection = vViewDirection;
        m_pPicked = pPicked;
        m_pRay = pafRay;
    }
    int m_nCalls = 0;
    EyeVec3 m_vPoint, m_vViewDirection;
    uint32_t m_uFlags = 99;
    EyeDisplayObject* m_pPicked = nullptr;
    const float* m_pRay = nullptr;
};

// The middle anchor of a two-span curve (index 3) at (1, 0, 0) with its handle before at (0.5, 0, 0)
// and after at (1.5, 0, 0), owned by a test node.
struct SGizmoCurve
{
    SGizmoCurve() : owner(std::make_shared<STestKindConfig>())
    {
        std::vector<CControlPoint*> vChain;
        for (int i = 0; i < 7; ++i)
        {
            CControlPoint& r = a[size_t(i)];
            r.m_nIndex = i;
            r.m_pOwnerNode = &owner;
            r.m_vPosition = EyeVec3(float(i) / 2.0f - 0.5f, 0.0f, 0.0f);
            vChain.push_back(&r);
        }
        CControlPoint::LinkChain(vChain);
    }
    CControlPoint& Anchor() { return a[3]; }
    CTestNode owner;
    std::array<CControlPoint, 7> a;
};

// Column i of a rotation, the image of unit axis i.
EyeVec3 AxisImage(const EyeMatrix4& m, int i)
{
    EyeVec3 v;
    v[i] = 1.0f;
    return m.TransformVector(v);
}

EyeMouseState GizmoMouse(float x, float y, int32_t nMode)
{
    EyeMouseState cMouse;
    cMouse.SetPosition(EyeVec2(x, y));
    cMouse.SetMode(nMode);
    return cMouse;
}

class TransformGizmoTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        m_pApp = CGizmoTestApp::Install();
        // The gizmo's texts draw with the program's font, as in the window.
        QFile cFont(QString(GROVIX_TEST_DATA_DIR) + "/../../app_data/verdana_large.fnt");
        ASSERT_TRUE(cFont.open(QIODevice::ReadOnly));
        const QByteArray aBytes = cFont.readAll();
        EyeTextureText::InitFont(reinterpret_cast<const unsigned char*>(aBytes.constData()),
                                 int32_t(aBytes.size()));
        m_pSystem = std::make_unique<C3dDisplaySystem>(nullptr);
        m_pSystem->Resize(400, 400);
        m_pSystem->SetLayout(LO_ONE);
        for (int v = 0; v < 4; ++v)
            m_pSystem->GetGrid(v)->SetEnableRendering(false);
    }
    void TearDown() override
    {
        for (EyeDisplayObject* p : m_vAdded)
            m_pSystem->ForgetObject(p);
        m_pSystem->ReleaseGraphics();
        C3dDisplaySystem::ReleasePickTarget();
        m_pSystem.reset();
        m_pApp.reset();
    }

    void Add(EyeDisplayObject* p)
    {
        m_pSystem->AddObject(p);
        m_vAdded.push_back(p);
    }

    // Frames the scene, draws it once (the walk stores the world matrices) and builds the gizmo.
    void Show()
    {
        m_pSystem->ZoomAll();
        m_pSystem->DrawFrame();
        m_pSystem->UpdateManipulators();
    }

    CTransformManipulator& Gizmo() { return *m_pSystem->m_pTransformManipulator; }
    SViewState* View() { return m_pSystem->GetActiveViewState(); }

    EyeVec2 ToWindow(const EyeVec3& p)
    {
        const SViewState* s = View();
        double x = 0, y = 0, z = 0;
        EXPECT_EQ(gluProject(p.x, p.y, p.z, s->m_adModelview, s->m_adProjection, s->m_anViewport, &x, &y, &z),
                  GL_TRUE);
        return EyeVec2(float(x), float(y));
    }

    // Press at a, one move to b and, unless asked not to, the release.
    void DragFromTo(const EyeVec2& a, const EyeVec2& b, bool bRelease = true)
    {
        m_pApp->m_abHeld[0] = true;
        EyeMouseState cDown = GizmoMouse(std::round(a.x), std::round(a.y), 0);
        m_pSystem->OnMouseDown(&cDown);
        EyeMouseState cMove = GizmoMouse(std::round(b.x), std::round(b.y), 4);
        bool bJump = false;
        m_pSystem->OnMouseMove(&cMove, std::round(b.x) - std::round(a.x), std::round(b.y) - std::round(a.y),
                               bJump, 1.0f);
        if (!bRelease)
            return;
        m_pApp->m_abHeld[0] = false;
        m_pSystem->OnMouseUp(&cMove);
    }

    // A press on the middle of the first pickable segment of a ring and a whole-pixel move whose length
    // along the ring is nearest to fPixels; the release is left to the caller.
    void DragRing(int32_t nHandle, float fPixels)
    {
        const SHandleSegment* pSegment = nullptr;
        for (const SHandleSegment& r : Gizmo().m_vHandleSegments)
            if (r.m_nHandle == nHandle && pSegment == nullptr)
                pSegment = &r;
        ASSERT_NE(pSegment, nullptr);
        const EyeVec2 p((pSegment->m_afFirst[0] + pSegment->m_afSecond[0]) / 2,
                        (pSegment->m_afFirst[1] + pSegment->m_afSecond[1]) / 2);
        EyeVec2 g(pSegment->m_afSecond[0] - pSegment->m_afFirst[0],
                  pSegment->m_afSecond[1] - pSegment->m_afFirst[1]);
        g.Normalize();
        const EyeVec2 p0(std::round(p.x), std::round(p.y));
        EyeVec2 vBest;
        float fBest = 1e9f;
        for (int dx = -20; dx <= 20; ++dx)
            for (int dy = -20; dy <= 20; ++dy)
                if (const float f = std::fabs(EyeVec2(float(dx), float(dy)).Dot(g) - fPixels); f < fBest)
                {
                    fBest = f;
                    vBest = EyeVec2(float(dx), float(dy));
                }
        ASSERT_LT(fBest, 0.3f);
        DragFromTo(p0, p0 + vBest, false);
    }

    void Release()
    {
        m_pApp->m_abHeld[0] = false;
        EyeMouseState cUp = GizmoMouse(0, 0, 0);
        m_pSystem->OnMouseUp(&cUp);
    }

    // The window point of a place on the gizmo's frame, at a fraction of its radius along an axis.
    EyeVec2 OnAxis(int nAxis, float fFraction)
    {
        EyeVec3 v;
        v[nAxis] = fFraction * Gizmo().m_fSize;
        return ToWindow(Gizmo().m_mFrame.TransformPoint(v));
    }

    std::unique_ptr<CGizmoTestApp> m_pApp;
    std::unique_ptr<C3dDisplaySystem> m_pSystem;
    std::vector<EyeDisplayObject*> m_vAdded;
};
} // namespace

// A drag on the X arrow moves the object along X as far as the mouse went; with the grid's snapping
// the new position lands on the grid (halves of a spacing up for positive values, towards zero for
// negative ones). Every drag that moves it records one undo step named "manipulation".
TEST_F(TransformGizmoTest, ArrowDragMovesAlongTheAxisAndSnapsToTheGrid)
{
    CGizmoCube cCube;
    Add(&cCube);
    cCube.SetSelected(true);
    struct SCase
    {
        bool bSnap;
        float fDrag, fExpected, fTolerance;
    };
    const SCase aCases[] = {{true, 0.3f, 1.0f, 1e-5f},
                            {true, -1.1f, 0.0f, 1e-5f},
                            {true, -1.6f, -1.0f, 1e-5f},
                            {false, 0.3f, 0.7f, 0.02f},
                            {false, -1.1f, -0.7f, 0.02f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "snap " << c.bSnap << " drag " << c.fDrag);
        cCube.SetTranslation(EyeVec3(0.4f, 0.0f, 0.0f));
        m_pSystem->GetGrid(m_pSystem->m_nActiveView)->SetTransSnap(c.bSnap, 1.0f);
        Show();
        ASSERT_TRUE(Gizmo().HasTargets());
        EXPECT_NEAR(Gizmo().m_vPosition.x, 0.4f, 1e-5f);
        m_pApp->m_vUndo.clear();
        const EyeVec3 vGrab = Gizmo().m_mFrame.TransformPoint(EyeVec3(0.6f * Gizmo().m_fSize, 0, 0));
        DragFromTo(ToWindow(vGrab), ToWindow(vGrab + EyeVec3(c.fDrag, 0, 0)), false);
        EXPECT_EQ(Gizmo().GetActiveHandle(), 1);
        EXPECT_NEAR(cCube.GetTranslation().x, c.fExpected, c.fTolerance);
        EXPECT_NEAR(cCube.GetTranslation().y, 0.0f, 1e-4f);
        EXPECT_NEAR(cCube.GetTranslation().z, 0.0f, 1e-4f);
        ASSERT_EQ(m_pApp->m_vUndo.size(), 1u);
        EXPECT_EQ(m_pApp->m_vUndo[0].first, &cCube);
        EXPECT_EQ(m_pApp->m_vUndo[0].second, "manipulation");
        m_pApp->m_abHeld[0] = false;
        EyeMouseState cUp = GizmoMouse(0, 0, 0);
        m_pSystem->OnMouseUp(&cUp);
        EXPECT_FALSE(Gizmo().IsDragging());
        m_pSystem->DrawFrame();
        EXPECT_NEAR(Gizmo().m_vPosition.x, cCube.GetTranslation().x, 1e-5f) << "rebuilt at the new place";
    }
}

// A press off every handle takes nothing: no undo step, no change, the press goes on to picking.
TEST_F(TransformGizmoTest, PressBesideTheHandlesTakesNothing)
{
    CGizmoCube cCube;
    Add(&cCube);
    cCube.SetSelected(true);
    Show();
    ASSERT_TRUE(Gizmo().HasTargets());
    // Four pixels from the X arrow grabs it, five do not.
    const EyeVec2 a = OnAxis(0, 0.5f), b = OnAxis(0, 0.9f);
    EyeVec2 n(-(b.y - a.y), b.x - a.x);
    n.Normalize();
    for (const auto& [fOffset, nHandle] : {std::pair{4.0f, 1}, std::pair{5.0f, 0}, std::pair{60.0f, 0}})
    {
        SCOPED_TRACE(fOffset);
        const EyeVec2 p = a + n * fOffset;
        EXPECT_EQ(Gizmo().HitTest(p.x, p.y, false), nHandle);
    }
    m_pApp->m_vUndo.clear();
    EyeMouseState cDown = GizmoMouse(5, 5, 0);
    m_pApp->m_abHeld[0] = true;
    m_pSystem->OnMouseDown(&cDown);
    EXPECT_FALSE(Gizmo().IsDragging());
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
    m_pApp->m_abHeld[0] = false;
    m_pSystem->OnMouseUp(&cDown);
}

// A handle grabbed and let go where it was grabbed, with a mouse move on the same pixel between, is
// no edit in any mode: no undo step, the object as it was.
TEST_F(TransformGizmoTest, AGrabWithoutAMoveRecordsNoUndoStep)
{
    CGizmoCube cCube;
    cCube.SetTranslation(EyeVec3(0.4f, 0.0f, 0.0f));
    cCube.SetScale(EyeVec3(2.0f, 1.0f, 1.0f));
    Add(&cCube);
    cCube.SetSelected(true);
    for (const uint32_t uiMask :
         {CTransformManipulator::c_uiTranslateMask, CTransformManipulator::c_uiRotateMask,
          CTransformManipulator::c_uiScaleMask})
    {
        SCOPED_TRACE(uiMask);
        Gizmo().SetModeMask(uiMask);
        Show();
        ASSERT_FALSE(Gizmo().m_vHandleSegments.empty());
        const SHandleSegment& r = Gizmo().m_vHandleSegments.front();
        const EyeVec2 p(std::round((r.m_afFirst[0] + r.m_afSecond[0]) / 2),
                        std::round((r.m_afFirst[1] + r.m_afSecond[1]) / 2));
        m_pApp->m_vUndo.clear();
        DragFromTo(p, p, false);
        EXPECT_TRUE(Gizmo().IsDragging()) << "a handle is grabbed";
        Release();
        EXPECT_TRUE(m_pApp->m_vUndo.empty());
        EXPECT_EQ(cCube.GetTranslation(), EyeVec3(0.4f, 0.0f, 0.0f));
        EXPECT_EQ(cCube.GetScale(), EyeVec3(2.0f, 1.0f, 1.0f));
        EXPECT_EQ(cCube.GetRotation().fAngle, 0.0f);
    }
    Gizmo().SetModeMask(CTransformManipulator::c_uiTranslateMask);
}

// A ring drag turns by one degree per pixel along the ring's screen direction; with rotation
// snapping of 5 degrees 12 pixels give 10 degrees and 13 pixels 15.
TEST_F(TransformGizmoTest, RingDragTurnsByThePixelsAlongTheRingAndSnaps)
{
    CGizmoCube cCube;
    Add(&cCube);
    cCube.SetSelected(true);
    Gizmo().SetModeMask(CTransformManipulator::c_uiRotateMask);
    m_pSystem->GetGrid(m_pSystem->m_nActiveView)->SetRotSnap(true, 5.0f);
    for (const auto& [fPixels, fDegrees] : {std::pair{12.0f, 10.0f}, std::pair{13.0f, 15.0f}})
    {
        SCOPED_TRACE(fPixels);
        cCube.SetRotation(EyeVec3(1, 0, 0), 0.0f);
        Show();
        // A Z ring segment that can be picked, grabbed at its middle.
        const SHandleSegment* pSegment = nullptr;
        for (const SHandleSegment& r : Gizmo().m_vHandleSegments)
            if (r.m_nHandle == 9 && pSegment == nullptr)
                pSegment = &r;
        ASSERT_NE(pSegment, nullptr);
        const EyeVec2 p((pSegment->m_afFirst[0] + pSegment->m_afSecond[0]) / 2,
                        (pSegment->m_afFirst[1] + pSegment->m_afSecond[1]) / 2);
        EyeVec2 g(pSegment->m_afSecond[0] - pSegment->m_afFirst[0],
                  pSegment->m_afSecond[1] - pSegment->m_afFirst[1]);
        g.Normalize();
        // The whole-pixel move whose length along the ring is nearest to the wanted one.
        const EyeVec2 p0(std::round(p.x), std::round(p.y));
        EyeVec2 vBest;
        float fBest = 1e9f;
        for (int dx = -20; dx <= 20; ++dx)
            for (int dy = -20; dy <= 20; ++dy)
                if (const float f = std::fabs(EyeVec2(float(dx), float(dy)).Dot(g) - fPixels); f < fBest)
                {
                    fBest = f;
                    vBest = EyeVec2(float(dx), float(dy));
                }
        ASSERT_LT(fBest, 0.3f);
        DragFromTo(p0, p0 + vBest, false);
        ASSERT_EQ(Gizmo().GetActiveHandle(), 9);
        const EyeAxisAngle s = cCube.GetRotation();
        EXPECT_NEAR(std::fabs(s.fAngle), fDegrees, 1e-3f);
        EXPECT_NEAR(std::fabs(s.vAxis.z), 1.0f, 1e-4f);
        char szExpected[64];
        std::snprintf(szExpected, sizeof(szExpected), "r[%g deg (0.00, 0.00, 1.00)]", double(fDegrees));
        EXPECT_EQ(Gizmo().m_strRelativeText, szExpected);
        m_pApp->m_abHeld[0] = false;
        EyeMouseState cUp = GizmoMouse(0, 0, 0);
        m_pSystem->OnMouseUp(&cUp);
    }
}

// Scaling: the mouse rising 10 pixels on the X box of an object of scale (2, 1, 1) adds 1 x a
// quarter of its largest scale along X.
TEST_F(TransformGizmoTest, ScaleDragGrowsByAQuarterOfTheLargestScalePerTenPixels)
{
    CGizmoCube cCube;
    Add(&cCube);
    cCube.SetSelected(true);
    cCube.SetScale(EyeVec3(2, 1, 1));
    Gizmo().SetModeMask(CTransformManipulator::c_uiScaleMask);
    Show();
    const EyeVec2 a = OnAxis(0, 0.6f);
    DragFromTo(a, a + EyeVec2(0, 10), false);
    ASSERT_EQ(Gizmo().GetActiveHandle(), 11);
    const EyeVec3 s = cCube.GetScale();
    EXPECT_NEAR(s.x, 2.5f, 1e-5f);
    EXPECT_NEAR(s.y, 1.0f, 1e-5f);
    EXPECT_NEAR(s.z, 1.0f, 1e-5f);
    EXPECT_EQ(Gizmo().m_strRelativeText, "r[1.00, 0.00, 0.00]");
    EXPECT_EQ(Gizmo().m_strAbsoluteText, "a[2.50, 1.00, 1.00]");
    m_pApp->m_abHeld[0] = false;
    EyeMouseState cUp = GizmoMouse(0, 0, 0);
    m_pSystem->OnMouseUp(&cUp);
}

// Hovering a handle names it with the coordinate system; scaling says it uses local axes unless the
// system is local already.
TEST_F(TransformGizmoTest, HoverNamesTheHandleAndTheCoordinateSystem)
{
    CGizmoCube cCube;
    Add(&cCube);
    cCube.SetSelected(true);
    struct SCase
    {
        uint32_t uiMask;
        int32_t nSystem;
        const char* szText;
    };
    const SCase aCases[] = {
        {CTransformManipulator::c_uiTranslateMask, 0, "global: translate [x]"},
        {CTransformManipulator::c_uiTranslateMask, 2, "local: translate [x]"},
        {CTransformManipulator::c_uiScaleMask, 0, "global (using local for scale): scale [x]"},
        {CTransformManipulator::c_uiScaleMask, 1, "parent (using local for scale): scale [x]"},
        {CTransformManipulator::c_uiScaleMask, 2, "local: scale [x]"}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szText);
        Gizmo().SetModeMask(c.uiMask);
        Gizmo().m_nCoordinateSystem = c.nSystem;
        Show();
        const EyeVec2 p = OnAxis(0, 0.6f);
        EyeMouseState cHover = GizmoMouse(std::round(p.x), std::round(p.y), 4);
        bool bJump = false;
        m_pSystem->OnMouseMove(&cHover, 1, 0, bJump, 1.0f);
        EXPECT_EQ(Gizmo().GetHoverText(), c.szText);
        EyeMouseState cAway = GizmoMouse(3, 3, 4);
        m_pSystem->OnMouseMove(&cAway, 1, 0, bJump, 1.0f);
        EXPECT_EQ(Gizmo().GetHoverText(), "");
    }
}

// Two objects under parents of different scales, dragged in parent axes: each takes the same drag
// from its own start, and the absolute text says there are several.
TEST_F(TransformGizmoTest, EveryTargetTakesTheSameDragInParentAxes)
{
    CGizmoCube cParentA, cParentB, cA, cB;
    cParentA.SetScale(EyeVec3(2, 2, 2));
    cParentB.SetScale(EyeVec3(3, 3, 3));
    cParentB.SetTranslation(EyeVec3(0, 4, 0));
    Add(&cParentA);
    Add(&cParentB);
    cParentA.AddChild(&cA, true);
    cParentB.AddChild(&cB, true);
    cA.SetSelected(true);
    cB.SetSelected(true);
    Gizmo().m_nCoordinateSystem = 1;
    Show();
    ASSERT_EQ(Gizmo().m_vTargets.size(), 2u);
    m_pApp->m_vUndo.clear();
    const EyeVec3 vGrab = Gizmo().m_mFrame.TransformPoint(EyeVec3(0.6f * Gizmo().m_fSize, 0, 0));
    DragFromTo(ToWindow(vGrab), ToWindow(vGrab + EyeVec3(0.5f, 0, 0)), false);
    ASSERT_EQ(Gizmo().GetActiveHandle(), 1);
    EXPECT_GT(cA.GetTranslation().x, 0.4f);
    EXPECT_NEAR(cA.GetTranslation().x, cB.GetTranslation().x, 1e-5f);
    EXPECT_EQ(m_pApp->m_vUndo.size(), 2u);
    m_pSystem->DrawFrame();
    EXPECT_EQ(Gizmo().m_strAbsoluteText, "a[multiple selections]");
    m_pApp->m_abHeld[0] = false;
    EyeMouseState cUp = GizmoMouse(0, 0, 0);
    m_pSystem->OnMouseUp(&cUp);
    cParentA.RemoveChild(&cA, true);
    cParentB.RemoveChild(&cB, true);
}

// A selected light shows its rotate gizmo in the view's upper right corner; when that corner cannot
// be unprojected the gizmo stays where it last was, and the failure is reported.
TEST_F(TransformGizmoTest, OverlayGizmoKeepsItsLastPlaceWhenUnprojectingFails)
{
    EyeLight cLight;
    cLight.SetTranslation(EyeVec3(5, 5, 5));
    Add(&cLight);
    CGizmoCube cCube;
    Add(&cCube);
    Gizmo().SetModeMask(CTransformManipulator::c_uiRotateMask);
    Show();
    Gizmo().Build(View(), {&cLight});
    ASSERT_TRUE(Gizmo().HasTargets());
    // The corner offset grows with the display scale; the wind's gizmo sits 65 pixels (times the
    // scale) lower than a light's.
    CFan cFan(nullptr);
    for (const auto& [bWind, fScale] : {std::pair{false, 2.0f}, std::pair{true, 1.0f}, std::pair{true, 2.0f}})
    {
        SCOPED_TRACE(testing::Message() << "wind " << bWind << " scale " << fScale);
        m_pApp->m_fLineWidth = fScale;
        Gizmo().Build(View(), {bWind ? static_cast<EyeDisplayObject*>(&cFan) : &cLight});
        ASSERT_TRUE(Gizmo().HasTargets());
        const EyeVec2 wScaled = ToWindow(Gizmo().m_vPosition);
        EXPECT_NEAR(wScaled.x, 400.0f - 32.0f * fScale, 1.0f);
        EXPECT_NEAR(wScaled.y, 400.0f - (bWind ? 97.0f : 32.0f) * fScale, 1.0f);
    }
    m_pApp->m_fLineWidth = 1.0f;
    Gizmo().Build(View(), {&cLight});
    const EyeVec3 vPlaced = Gizmo().m_vPosition;
    const EyeVec2 w = ToWindow(vPlaced);
    EXPECT_NEAR(w.x, 400.0f - 32.0f, 1.0f);
    EXPECT_NEAR(w.y, 400.0f - 32.0f, 1.0f);

    SViewState sBroken = *View();
    std::fill(std::begin(sBroken.m_adProjection), std::end(sBroken.m_adProjection), 0.0);
    CCapturedOutput cOutput(false);
    Gizmo().Build(&sBroken, {&cLight});
    EXPECT_NE(cOutput.Text().find("<error>Failed to compute overlay manipulator position"),
              std::string::npos);
    EXPECT_NEAR((Gizmo().m_vPosition - vPlaced).Length(), 0.0f, 1e-5f);
}

// Control points move through their curve: a translate drag moves the point and records the undo
// step on its owner node as "cp manipulation"; the first point of a curve never moves, and holding it
// blocks the whole drag, which then records no step. The property bar follows every step that changed
// something.
TEST_F(TransformGizmoTest, ControlPointsMoveThroughTheirOwnerNodeWithItsUndoStep)
{
    CGizmoCube cFrame;
    Add(&cFrame);
    CTestNode cOwner(std::make_shared<STestKindConfig>());
    for (const auto& [nIndex, bMoves] : {std::pair{1, true}, std::pair{0, false}})
    {
        SCOPED_TRACE(nIndex);
        CControlPoint cPoint;
        cPoint.m_nIndex = nIndex;
        cPoint.m_pOwnerNode = &cOwner;
        cPoint.m_vPosition = EyeVec3(0.2f, 0.0f, 0.0f);
        Add(&cPoint);
        cPoint.SetSelected(true);
        Show();
        ASSERT_EQ(Gizmo().m_vTargets.size(), 1u);
        EXPECT_NEAR(Gizmo().m_vPosition.x, 0.2f, 1e-5f);
        m_pApp->m_vUndo.clear();
        m_pApp->m_nPropertyBarRefreshes = 0;
        const EyeVec3 vGrab = Gizmo().m_mFrame.TransformPoint(EyeVec3(0.6f * Gizmo().m_fSize, 0, 0));
        DragFromTo(ToWindow(vGrab), ToWindow(vGrab + EyeVec3(0.5f, 0, 0)), false);
        ASSERT_EQ(Gizmo().GetActiveHandle(), 1);
        // A blocked drag changes nothing and records nothing.
        ASSERT_EQ(m_pApp->m_vUndo.size(), bMoves ? 1u : 0u);
        if (bMoves)
        {
            EXPECT_EQ(m_pApp->m_vUndo[0].first, static_cast<EyeBase*>(&cOwner));
            EXPECT_EQ(m_pApp->m_vUndo[0].second, "cp manipulation");
        }
        EXPECT_NEAR(cPoint.m_vPosition.x, bMoves ? 0.7f : 0.2f, 0.02f);
        EXPECT_EQ(m_pApp->m_nPropertyBarRefreshes > 0, bMoves);
        m_pApp->m_abHeld[0] = false;
        EyeMouseState cUp = GizmoMouse(0, 0, 0);
        m_pSystem->OnMouseUp(&cUp);
        cPoint.SetSelected(false);
        m_pSystem->ForgetObject(&cPoint);
        m_vAdded.pop_back();
    }
}

// The T-key click puts the targets at the clicked point, expressed in their parent's space.
TEST_F(TransformGizmoTest, PlaceAtPointPutsTheTargetThereInItsParentsSpace)
{
    CGizmoCube cParent, cPicked;
    CPlacedCube cChild;
    cParent.SetTranslation(EyeVec3(0, 4, 0));
    cParent.SetScale(EyeVec3(2, 2, 2));
    Add(&cParent);
    cParent.AddChild(&cChild, true);
    cChild.SetSelected(true);
    Show();
    ASSERT_EQ(Gizmo().m_vTargets.size(), 1u);
    const float afRay[6] = {1, 9, 3, 1, 2, 3};
    Gizmo().PlaceAtPoint(EyeVec3(1, 2, 3), EyeVec3(0, -1, 0), &cPicked, afRay);
    // The target hears of the placing with everything the click knew, after it was moved.
    ASSERT_EQ(cChild.m_nCalls, 1);
    EXPECT_NEAR((cChild.m_vPoint - EyeVec3(1, 2, 3)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((cChild.m_vViewDirection - EyeVec3(0, -1, 0)).Length(), 0.0f, 1e-6f);
    EXPECT_EQ(cChild.m_uFlags, 0u);
    EXPECT_EQ(cChild.m_pPicked, &cPicked);
    EXPECT_EQ(cChild.m_pRay, afRay);
    const EyeVec3 t = cChild.GetTranslation();
    EXPECT_NEAR(t.x, 0.5f, 1e-5f);
    EXPECT_NEAR(t.y, -1.0f, 1e-5f);
    EXPECT_NEAR(t.z, 1.5f, 1e-5f);
    m_pSystem->DrawFrame();
    const EyeVec3 w = cChild.GetLocalMatrix().GetTranslation();
    EXPECT_NEAR((w - EyeVec3(1, 2, 3)).Length(), 0.0f, 1e-4f) << "in the world it is at the point";
    cParent.RemoveChild(&cChild, true);
}

// Turning the Z axis towards a vector: afterwards the target's own Z axis points along it in the
// world, whatever its parent's turn and its own earlier rotation.
TEST_F(TransformGizmoTest, OrientAxisTurnsTheLocalAxisOntoTheVector)
{
    CGizmoCube cParent, cChild;
    cParent.SetRotation(EyeVec3(1, 0, 0), 30.0f);
    Add(&cParent);
    cParent.AddChild(&cChild, true);
    cChild.SetRotation(EyeVec3(0, 1, 0), 50.0f);
    cChild.SetSelected(true);
    Gizmo().SetModeMask(CTransformManipulator::c_uiRotateMask);
    Show();
    ASSERT_EQ(Gizmo().m_vTargets.size(), 1u);
    for (const EyeVec3& vTo : {EyeVec3(0, 1, 0), EyeVec3(0.6f, 0, -0.8f), EyeVec3(0, 0, -1)})
    {
        SCOPED_TRACE(testing::Message() << vTo.x << " " << vTo.y << " " << vTo.z);
        Gizmo().OrientAxisToVector(EyeVec3(0, 0, 1), vTo);
        m_pSystem->DrawFrame();
        const EyeVec3 vZ = cChild.GetLocalMatrix().TransformVector(EyeVec3(0, 0, 1)).Normalized();
        EXPECT_NEAR((vZ - vTo).Length(), 0.0f, 1e-4f);
    }
    cParent.RemoveChild(&cChild, true);
}

// A rebuild asked for while a drag runs (a recomputed node asks for one) keeps the drag's start
// values: moving the mouse back to the same place gives the same position, not the delta twice.
TEST_F(TransformGizmoTest, ARebuildDuringADragKeepsItsStartValues)
{
    CGizmoCube cCube;
    Add(&cCube);
    cCube.SetSelected(true);
    Show();
    const EyeVec3 vGrab = Gizmo().m_mFrame.TransformPoint(EyeVec3(0.6f * Gizmo().m_fSize, 0, 0));
    const EyeVec2 b = ToWindow(vGrab + EyeVec3(0.5f, 0, 0));
    DragFromTo(ToWindow(vGrab), b, false);
    ASSERT_TRUE(Gizmo().IsDragging());
    const float fMoved = cCube.GetTranslation().x;
    EXPECT_GT(fMoved, 0.4f);
    m_pSystem->DrawFrame();
    m_pSystem->UpdateManipulators();
    EyeMouseState cMove = GizmoMouse(std::round(b.x), std::round(b.y), 4);
    bool bJump = false;
    m_pSystem->OnMouseMove(&cMove, 0.0f, 0.0f, bJump, 1.0f);
    EXPECT_TRUE(Gizmo().IsDragging());
    EXPECT_NEAR(cCube.GetTranslation().x, fMoved, 1e-5f);
    m_pApp->m_abHeld[0] = false;
    m_pSystem->OnMouseUp(&cMove);
}

// A selection of control points and an ordinary object in rotate mode: the gizmo stands on the
// anchor and a ring drag swings the anchor's handles about it, while the object keeps its place and
// turn. Each point records its owner node's undo step.
TEST_F(TransformGizmoTest, RotatingControlPointsWithAnObjectTurnsOnlyThePoints)
{
    SGizmoCurve c;
    CGizmoCube cCube;
    cCube.SetTranslation(EyeVec3(3, 0, 0));
    Add(&cCube);
    for (CControlPoint& r : c.a)
        Add(&r);
    c.Anchor().SetSelected(true); // takes both its handles along
    cCube.SetSelected(true);
    Gizmo().SetModeMask(CTransformManipulator::c_uiRotateMask);
    m_pSystem->GetGrid(m_pSystem->m_nActiveView)->SetRotSnap(true, 5.0f);
    Show();
    ASSERT_EQ(Gizmo().m_vTargets.size(), 4u);
    EXPECT_NEAR((Gizmo().m_vPosition - EyeVec3(1, 0, 0)).Length(), 0.0f, 1e-5f) << "on the anchor";
    m_pApp->m_vUndo.clear();
    ASSERT_NO_FATAL_FAILURE(DragRing(9, 12.0f));
    ASSERT_EQ(Gizmo().GetActiveHandle(), 9);

    const EyeVec3 vAfter = c.a[4].m_vPosition - c.Anchor().m_vPosition;
    const EyeVec3 vBefore = c.a[2].m_vPosition - c.Anchor().m_vPosition;
    EXPECT_NEAR((c.Anchor().m_vPosition - EyeVec3(1, 0, 0)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(vAfter.Length(), 0.5f, 1e-4f);
    EXPECT_NEAR(vAfter.z, 0.0f, 1e-5f) << "about Z";
    EXPECT_NEAR(std::acos(std::clamp(vAfter.x / 0.5f, -1.0f, 1.0f)) * 180.0f / 3.14159265f, 10.0f, 1e-2f);
    EXPECT_NEAR((vBefore + vAfter).Length(), 0.0f, 1e-4f) << "the other handle turns with it";
    EXPECT_NEAR((cCube.GetTranslation() - EyeVec3(3, 0, 0)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(cCube.GetRotation().fAngle, 0.0f, 1e-6f) << "the object does not turn";
    int nPointSteps = 0;
    for (const auto& [pObject, strName] : m_pApp->m_vUndo)
        if (strName == "cp manipulation")
        {
            ++nPointSteps;
            EXPECT_EQ(pObject, static_cast<EyeBase*>(&c.owner));
        }
    EXPECT_EQ(nPointSteps, 3);
    Release();
    for (CControlPoint& r : c.a)
        r.SetSelected(false);
}

// Which control points the gizmo takes: a tangent handle alone cannot be turned (no gizmo), but it can
// be moved; an anchor takes every mode.
TEST_F(TransformGizmoTest, ATangentHandleAloneGetsNoRotateGizmo)
{
    SGizmoCurve c;
    for (CControlPoint& r : c.a)
        Add(&r);
    struct SCase
    {
        int nPoint;
        uint32_t uiMask;
        size_t nTargets;
    };
    const SCase aCases[] = {{4, CTransformManipulator::c_uiRotateMask, 0},
                            {4, CTransformManipulator::c_uiTranslateMask, 1},
                            {2, CTransformManipulator::c_uiRotateMask, 0},
                            {3, CTransformManipulator::c_uiRotateMask, 3},
                            {3, CTransformManipulator::c_uiScaleMask, 3}};
    for (const SCase& k : aCases)
    {
        SCOPED_TRACE(testing::Message() << "point " << k.nPoint << " mask " << k.uiMask);
        Gizmo().SetModeMask(k.uiMask);
        // A handle is selected on its own; an anchor takes its handles along.
        c.a[size_t(k.nPoint)].SetSelected(true);
        Show();
        EXPECT_EQ(Gizmo().m_vTargets.size(), k.nTargets);
        EXPECT_EQ(Gizmo().m_vHandleSegments.empty(), k.nTargets == 0);
        c.a[size_t(k.nPoint)].SetSelected(false);
    }
}

// Scaling a selected anchor stretches its tangent handles by 1 % per pixel the mouse rises, step by
// step as the mouse moves, and pulls them in when it goes down.
TEST_F(TransformGizmoTest, ScalingAnAnchorStretchesItsHandlesWithEachMove)
{
    SGizmoCurve c;
    for (CControlPoint& r : c.a)
        Add(&r);
    c.Anchor().SetSelected(true);
    Gizmo().SetModeMask(CTransformManipulator::c_uiScaleMask);
    Show();
    ASSERT_EQ(Gizmo().m_vTargets.size(), 3u);
    const EyeVec2 a = OnAxis(0, 0.6f);
    DragFromTo(a, a + EyeVec2(0, 10), false);
    ASSERT_EQ(Gizmo().GetActiveHandle(), 11);
    EXPECT_NEAR(c.a[4].m_vPosition.x, 1.0f + 0.5f * 1.1f, 1e-5f);
    EXPECT_NEAR(c.a[2].m_vPosition.x, 1.0f - 0.5f * 1.1f, 1e-5f);
    EXPECT_NEAR(c.Anchor().m_vPosition.x, 1.0f, 1e-6f);
    // Another 10 pixels up, then 20 down: each move scales what the last one left.
    bool bJump = false;
    EyeMouseState cUp = GizmoMouse(std::round(a.x), std::round(a.y) + 20, 4);
    m_pSystem->OnMouseMove(&cUp, 0.0f, 10.0f, bJump, 1.0f);
    EXPECT_NEAR(c.a[4].m_vPosition.x, 1.0f + 0.5f * 1.1f * 1.1f, 1e-5f);
    EyeMouseState cDown = GizmoMouse(std::round(a.x), std::round(a.y), 4);
    m_pSystem->OnMouseMove(&cDown, 0.0f, -20.0f, bJump, 1.0f);
    EXPECT_NEAR(c.a[4].m_vPosition.x, 1.0f + 0.5f * 1.1f * 1.1f * 0.8f, 1e-5f);
    Release();
    c.Anchor().SetSelected(false);
}

// Free rotation in local axes turns the object about the view's axes from outside: the new rotation
// is the accumulated turn applied after the start rotation, as in parent axes. The case is chosen so
// that the other order gives a different result.
TEST_F(TransformGizmoTest, FreeRotationInLocalAxesAppliesTheTurnAfterTheStartRotation)
{
    for (int nSystem : {1, 2})
    {
        SCOPED_TRACE(nSystem);
        CGizmoCube cCube;
        Add(&cCube);
        cCube.SetRotation(EyeVec3(1, 0, 0), 90.0f);
        cCube.SetSelected(true);
        Gizmo().SetModeMask(CTransformManipulator::c_uiRotateMask);
        Gizmo().m_nCoordinateSystem = nSystem;
        Show();
        ASSERT_EQ(Gizmo().m_vTargets.size(), 1u);
        // A place inside the disk away from every ring seen edge-on.
        const EyeVec2 o = ToWindow(Gizmo().m_mFrame.GetTranslation());
        EyeVec2 c = o;
        for (int i = 0; i < 16 && Gizmo().HitTest(std::round(c.x), std::round(c.y), false) != 10; ++i)
            c = o + EyeVec2(std::cos(float(i) * 0.4f), std::sin(float(i) * 0.4f)) * 20.0f;
        ASSERT_EQ(Gizmo().HitTest(std::round(c.x), std::round(c.y), false), 10);
        DragFromTo(c, c + EyeVec2(100, 0), false);
        ASSERT_EQ(Gizmo().GetActiveHandle(), 10);
        EXPECT_EQ(Gizmo().m_strRelativeText, "r[free rotate]");

        EyeMatrix4 mR0, mTurn;
        mR0.RotateAxis(EyeVec3(1, 0, 0), 90.0f);
        const float* pUp = View()->m_afUp;
        mTurn.RotateAxis(EyeVec3(pUp[0], pUp[1], pUp[2]), 0.3f * 100.0f);
        // Row vectors: a.Multiply(b) applies b, then a.
        const EyeMatrix4 mExpected = mTurn.Multiply(mR0), mOther = mR0.Multiply(mTurn);
        EyeMatrix4 mGot;
        mGot.RotateAxisAngle(cCube.GetRotation());
        float fOtherGap = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR((AxisImage(mGot, i) - AxisImage(mExpected, i)).Length(), 0.0f, 1e-4f) << "axis " << i;
            fOtherGap = std::max(fOtherGap, (AxisImage(mExpected, i) - AxisImage(mOther, i)).Length());
        }
        EXPECT_GT(fOtherGap, 0.1f) << "the two orders differ here";
        Release();
        cCube.SetSelected(false);
        m_pSystem->ForgetObject(&cCube);
        m_vAdded.pop_back();
    }
}
