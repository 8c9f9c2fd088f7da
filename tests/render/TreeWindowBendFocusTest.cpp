// The bend focus of a tree window: which states of the edit tools' bend gizmo count as holding the
// focus, how much the model's drawing is darkened then, and the quarter-second tree fade a mouse move
// starts when a bend gizmo engages or lets go; and the window's small operations (normals length,
// border colour, removing a list of objects).

#include "eye/EyeMouseState.h"
#include "eye/ViewState.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "render/TreeWindow.h"
#include "scene/Anchor.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <algorithm>

namespace
{
class CBendFocusApp : public CDocumentTestApp
{
  public:
    CBendFocusApp() : CDocumentTestApp(Detach()) {}
    bool IsSpaceDown() override { return m_bSpace; }
    bool m_bSpace = false;

  private:
    // The registered application steps aside while this one exists, as Install does it.
    static EyeSysApp* Detach()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pPrevious;
    }
};

// Edit tools whose bend gizmo state the test sets; a hover can make a gizmo current, as pointing at a
// bendable node does.
class CBendStateTools : public CEditTools
{
  public:
    bool HasCurrentBend() const override { return m_bCurrent; }
    bool IsBendDragging() const override { return m_bDragging; }
    bool Hover(int32_t, int32_t, SViewState*) override
    {
        m_bCurrent = m_bCurrentAfterHover;
        return false;
    }
    bool m_bCurrent = false;
    bool m_bDragging = false;
    bool m_bCurrentAfterHover = false;
};

class TreeWindowBendFocusTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureTreeKindRegistered();
        m_pApp = std::make_unique<CBendFocusApp>();
        m_pWindow = std::make_unique<CTreeWindow>();
        auto pTools = std::make_unique<CBendStateTools>();
        m_pTools = pTools.get();
        C3dDisplaySystem& rSystem = *m_pWindow->Get3dDisplaySystem();
        pTools->SetTreeModel(&m_pWindow->m_cTreeModel);
        rSystem.m_pEditTools = std::move(pTools);
        m_pWindow->SetSize(400, 300);
    }
    void TearDown() override
    {
        m_pWindow.reset();
        m_pApp.reset();
    }

    std::unique_ptr<CBendFocusApp> m_pApp;
    std::unique_ptr<CTreeWindow> m_pWindow;
    CBendStateTools* m_pTools = nullptr;
};
} // namespace

TEST_F(TreeWindowBendFocusTest, FocusActivityAndDimmingFollowTheGizmoState)
{
    struct SCase
    {
        bool bCurrent, bDragging, bSpace;
        bool bActive, bFocus;
        float fDimming; // with the fade value at 0.4
    };
    const SCase aCases[] = {
        {false, false, false, false, false, 0.0f},
        {true, false, false, true, true, 0.35f * 0.6f},
        // Space held hands the mouse to navigation: no bend and no focus.
        {true, false, true, false, false, 0.0f},
        // A drag holds the focus even with Space, and the tree shows at full strength while it moves.
        {true, true, false, false, true, 0.0f},
        {false, true, true, false, true, 0.0f},
    };
    CTreeWindow& rWindow = *m_pWindow;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bCurrent << c.bDragging << c.bSpace);
        m_pTools->m_bCurrent = c.bCurrent;
        m_pTools->m_bDragging = c.bDragging;
        m_pApp->m_bSpace = c.bSpace;
        rWindow.m_fFadeValue = rWindow.m_fFadeStart = rWindow.m_fFadeTarget = 0.4f;
        rWindow.m_fFadeEndTime = 5.0f;
        EXPECT_EQ(CTreeWindow::IsBendActive(*m_pTools), c.bActive);
        EXPECT_EQ(rWindow.IsBendFocusActive(), c.bFocus);
        EXPECT_NEAR(rWindow.GetDrawDimming(), c.fDimming, 1e-6f);
        if (c.bDragging)
        {
            EXPECT_FLOAT_EQ(rWindow.GetFadeValue(), 1.0f);
            EXPECT_FLOAT_EQ(rWindow.m_fFadeTarget, 1.0f);
            EXPECT_FLOAT_EQ(rWindow.m_fFadeEndTime, -1.0f);
        }
    }
    // The model asks the window through its dimming hook.
    CTreeModel& rModel = rWindow.m_cTreeModel;
    ASSERT_NE(rModel.m_pfnDrawDimming, nullptr);
    m_pTools->m_bCurrent = true;
    m_pTools->m_bDragging = false;
    m_pApp->m_bSpace = false;
    rWindow.m_fFadeValue = 0.0f;
    EXPECT_NEAR(rModel.m_pfnDrawDimming(rModel.m_pDrawDimmingContext), 0.35f, 1e-6f);
}

TEST_F(TreeWindowBendFocusTest, MoveThatEngagesOrReleasesTheBendStartsTheFade)
{
    CTreeWindow& rWindow = *m_pWindow;
    EyeMouseState cMouse;
    cMouse.SetPosition(EyeVec2(200.0f, 150.0f));
    const float fNow = g_pSysApp->GetElapsedSeconds();

    // A plain move with no bend around leaves the fade alone.
    rWindow.OnMouseMove(&cMouse, EyeVec2(1.0f, 0.0f), nullptr);
    EXPECT_FLOAT_EQ(rWindow.m_fFadeEndTime, -1.0f);

    // The hover makes a gizmo current: the tree fades back over the next quarter second.
    m_pTools->m_bCurrentAfterHover = true;
    rWindow.OnMouseMove(&cMouse, EyeVec2(1.0f, 0.0f), nullptr);
    EXPECT_FLOAT_EQ(rWindow.m_fFadeTarget, 0.0f);
    EXPECT_FLOAT_EQ(rWindow.m_fFadeStart, 1.0f);
    EXPECT_NEAR(rWindow.m_fFadeEndTime, fNow + 0.25f, 0.2f);

    // Staying on it starts nothing new.
    rWindow.m_fFadeValue = 0.3f;
    const float fEnd = rWindow.m_fFadeEndTime;
    rWindow.OnMouseMove(&cMouse, EyeVec2(1.0f, 0.0f), nullptr);
    EXPECT_FLOAT_EQ(rWindow.m_fFadeEndTime, fEnd);

    // Leaving it fades the tree in again from where the fade stands.
    m_pTools->m_bCurrentAfterHover = false;
    rWindow.OnMouseMove(&cMouse, EyeVec2(1.0f, 0.0f), nullptr);
    EXPECT_FLOAT_EQ(rWindow.m_fFadeTarget, 1.0f);
    EXPECT_FLOAT_EQ(rWindow.m_fFadeStart, 0.3f);
}

TEST_F(TreeWindowBendFocusTest, SpaceMoveAsksForTheSpaceHoverPick)
{
    CTreeWindow& rWindow = *m_pWindow;
    C3dDisplaySystem& rSystem = *rWindow.Get3dDisplaySystem();
    EyeMouseState cMouse;
    cMouse.SetPosition(EyeVec2(120.0f, 80.0f));
    struct SCase
    {
        bool bSpace;
        int32_t nPendingBefore, nAfter;
    };
    const SCase aCases[] = {
        {true, C3dDisplaySystem::ePickNone, C3dDisplaySystem::ePickSpaceHover},
        // A press's pick the next frame has not served yet is kept.
        {true, C3dDisplaySystem::ePickSpacePress, C3dDisplaySystem::ePickSpacePress},
        {false, C3dDisplaySystem::ePickNone, C3dDisplaySystem::ePickNone},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bSpace << " " << c.nPendingBefore);
        m_pApp->m_bSpace = c.bSpace;
        rSystem.m_nPickRequest = c.nPendingBefore;
        rWindow.OnMouseMove(&cMouse, EyeVec2(2.0f, 0.0f), nullptr);
        EXPECT_EQ(rSystem.m_nPickRequest, c.nAfter);
    }
}

// The window's small operations that the application and the views call.
TEST_F(TreeWindowBendFocusTest, SmallWindowOperations)
{
    CTreeWindow& rWindow = *m_pWindow;
    C3dDisplaySystem& rSystem = *rWindow.Get3dDisplaySystem();

    // The drawn normals grow with the far plane and the window's normals scale.
    struct SCase
    {
        float fFar;
        double dScale;
        float fLength;
    };
    const SCase aCases[] = {{100.0f, 1.0, 0.025f}, {400.0f, 2.0, 0.2f}, {1000.0f, 0.01, 0.0025f}};
    for (const SCase& c : aCases)
    {
        rSystem.GetActiveViewState()->m_fFarPlane = c.fFar;
        rWindow.GetWindowProperty(CTreeWindow::ePropNormalsScale)->SetReal(c.dScale);
        EXPECT_NEAR(rWindow.GetNormalsLength(), c.fLength, 1e-6f) << c.fFar << " " << c.dScale;
    }

    // Showing the host gives the views their grey border.
    const float afRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    rSystem.SetBorderColor(afRed);
    rWindow.OnWindowShown();
    EXPECT_FLOAT_EQ(rSystem.m_afBorderColor[0], 0.5f);
    EXPECT_FLOAT_EQ(rSystem.m_afBorderColor[1], 0.5f);
    EXPECT_FLOAT_EQ(rSystem.m_afBorderColor[3], 1.0f);

    // Removing a list takes its display objects out of the views and leaves other objects alone.
    CAnchor cFirst, cSecond, cKept;
    for (EyeDisplayObject* p : {&cFirst, &cSecond, &cKept})
        rSystem.AddObject(p);
    const auto Has = [&](EyeDisplayObject* p)
    {
        return std::find(rSystem.m_vRootObjects.begin(), rSystem.m_vRootObjects.end(), p) !=
               rSystem.m_vRootObjects.end();
    };
    rWindow.RemoveObjects({&cFirst, &cSecond, &rWindow.m_cTreeModel});
    EXPECT_FALSE(Has(&cFirst));
    EXPECT_FALSE(Has(&cSecond));
    EXPECT_TRUE(Has(&cKept));
    rSystem.RemoveObject(&cKept);
}
