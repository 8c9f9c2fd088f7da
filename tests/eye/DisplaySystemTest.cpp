/*
 * Exercises the display system base class through a subclass that adds nothing but its class
 * identity, so the base behaviour itself answers the queries. The first tests need no graphics
 * context and check defaults and stored state. The viewport test runs in the OpenGL fixture and
 * reads the result back from GL, because the viewport origin and window size are static state
 * shared by the display systems. That state has to be set before it is applied, and the test
 * zeroes it at the end. The mouse tests cover button, position and copy rules, and show that
 * navigation is answered by the registered application.
 */
#include "eye/EyeDisplaySystem.h"
#include "eye/EyeMouseState.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"
#include "tests/eye/RenderTestApp.h"

namespace
{
// The smallest concrete display system.
class CTestDisplaySystem : public EyeDisplaySystem
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid{0x7e57d15, 0x1, 0x2, {8, 7, 6, 5, 4, 3, 2, 1}}; }
    std::string GetClassName() const override { return "TestDisplaySystem"; }
};

// The array holds exactly four integers, so this may be used only for state such as GL_VIEWPORT or
// GL_SCISSOR_BOX. A query that returns more values would write past the end.
std::array<GLint, 4> Query4(GLenum eWhat)
{
    std::array<GLint, 4> an{};
    glGetIntegerv(eWhat, an.data());
    return an;
}
} // namespace

TEST(DisplaySystemTest, FreshSurfaceAnswersItsDefaults)
{
    CTestDisplaySystem cSystem;
    EXPECT_EQ(cSystem.GetName(), "Display System Template");
    int32_t nWidth = -1, nHeight = -1;
    // Both variables start at -1, so reading 0 afterwards proves that GetSize wrote them.
    cSystem.GetSize(&nWidth, &nHeight, true);
    EXPECT_EQ(nWidth, 0);
    EXPECT_EQ(nHeight, 0);
    const std::array<float, 4> afClear{0, 0, 0, 0};
    EXPECT_EQ(cSystem.GetBackgroundColor(), afClear);
    EXPECT_EQ(cSystem.GetClearMask(), 0x4500u);
    EXPECT_FALSE(cSystem.ClearsOwnBackground());
    EyeMouseState cMouse;
    bool bReset = false;
    // The unhandled move must also leave the reset flag as the caller set it, which is why it is
    // initialised to false and checked again.
    EXPECT_FALSE(cSystem.OnMouseMove(&cMouse, {3, 4}, &bReset));
    EXPECT_FALSE(bReset);
    EXPECT_EQ(cSystem.ReservedQuery42(), 5);
    EXPECT_TRUE(cSystem.ReservedQuery16());
    EXPECT_FALSE(cSystem.ReservedQuery17());
    EXPECT_FALSE(cSystem.ReservedQuery20());
    EXPECT_TRUE(cSystem.ReservedQuery21());
    EXPECT_FALSE(cSystem.ReservedQuery30());
    EXPECT_EQ(cSystem.GetRootObjectList(), nullptr);
    std::vector<EyeDisplayObject*> vObjects;
    cSystem.GetObjects(vObjects);
    EXPECT_TRUE(vObjects.empty());
    EXPECT_TRUE(cSystem.IsActive());
    EXPECT_TRUE(cSystem.GetSecondFlag());
    const SClearValues* pValues = cSystem.GetClearValues();
    ASSERT_NE(pValues, nullptr);
    EXPECT_FALSE(pValues->m_bFlag);
    EXPECT_EQ(pValues->m_afValues[0], 0.0f);
    EXPECT_EQ(pValues->m_dValue, 0.0);
    EXPECT_EQ(pValues->m_nValue, 0);
}

TEST(DisplaySystemTest, StoresSizeFlagsAndClearValues)
{
    CTestDisplaySystem cSystem;
    cSystem.SetSize(640, 480);
    int32_t nWidth = 0, nHeight = 0;
    cSystem.GetSize(&nWidth, &nHeight, false);
    EXPECT_EQ(nWidth, 640);
    EXPECT_EQ(nHeight, 480);
    // Either output may be null when the caller wants just the other one; this call passes if it
    // returns without touching the null pointer.
    cSystem.GetSize(nullptr, &nHeight, false);

    cSystem.Deactivate();
    EXPECT_FALSE(cSystem.IsActive());
    cSystem.Activate();
    EXPECT_TRUE(cSystem.IsActive());
    cSystem.SetSecondFlag(false);
    EXPECT_FALSE(cSystem.GetSecondFlag());

    SClearValues sValues;
    sValues.m_bFlag = true;
    sValues.m_afValues[2] = 0.5f;
    sValues.m_dValue = 2.25;
    sValues.m_nValue = -7;
    cSystem.SetClearValues(sValues);
    sValues.m_nValue = 99; // a copy was stored
    const SClearValues* pStored = cSystem.GetClearValues();
    EXPECT_TRUE(pStored->m_bFlag);
    EXPECT_EQ(pStored->m_afValues[2], 0.5f);
    EXPECT_EQ(pStored->m_dValue, 2.25);
    EXPECT_EQ(pStored->m_nValue, -7);

    // Surfaces are property containers like every framework object.
    cSystem.SetName("Viewport");
    EXPECT_EQ(cSystem.GetName(), "Viewport");
    EXPECT_EQ(cSystem.GetClassName(), "TestDisplaySystem");
}

using DisplaySystemGLTest = CGLTest;

TEST_F(DisplaySystemGLTest, ViewportIsAppliedRelativeToTheSharedOrigin)
{
    const std::array<GLint, 4> anStart{1, 2, 3, 4};
    glViewport(1, 2, 3, 4);
    glScissor(1, 2, 3, 4);

    // Without a window size nothing happens, whatever the origin.
    EyeDisplaySystem::SetViewport(5, 7, 100, 50, 0, 300);
    // The window height is 0 here and the window width is 0 in the second attempt, so each missing
    // dimension alone is shown to block the call. One attempt is checked through the viewport and
    // the other through the scissor box.
    EyeDisplaySystem::ApplyViewport(0, 0, 20, 10);
    EXPECT_EQ(Query4(GL_VIEWPORT), anStart);
    EyeDisplaySystem::SetViewport(5, 7, 100, 50, 300, 0);
    EyeDisplaySystem::ApplyViewport(0, 0, 20, 10);
    EXPECT_EQ(Query4(GL_SCISSOR_BOX), anStart);

    EyeDisplaySystem::SetViewport(5, 7, 100, 50, 300, 200);
    int32_t x = 0, y = 0, w = 0, h = 0;
    EyeDisplaySystem::GetViewport(x, y, w, h);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    // The origin is added to the position and the size is taken as passed: 5 + 10 = 15 and 7 + 20
    // = 27, with 30 by 40 unchanged. The stored 100 by 50 does not clip or replace it.
    EyeDisplaySystem::ApplyViewport(10, 20, 30, 40);
    const std::array<GLint, 4> anApplied{15, 27, 30, 40};
    EXPECT_EQ(Query4(GL_VIEWPORT), anApplied);
    EXPECT_EQ(Query4(GL_SCISSOR_BOX), anApplied);

    int32_t xOut = 0, yOut = 0;
    // This is the same origin sum as in ApplyViewport, but it is returned to the caller and no GL
    // state is involved.
    EyeDisplaySystem::WindowToViewport(10, 20, xOut, yOut);
    EXPECT_EQ(xOut, 15);
    EXPECT_EQ(yOut, 27);

    // The viewport is static and would outlive this test, so it goes back to zero to keep later
    // tests independent of the run order.
    EyeDisplaySystem::SetViewport(0, 0, 0, 0, 0, 0);
}

TEST(MouseStateTest, StartsWithoutButtonsAtTheOrigin)
{
    EyeMouseState cMouse;
    EXPECT_EQ(cMouse.GetMode(), 4);
    EXPECT_EQ(cMouse.GetPosition(), EyeVec2(0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cMouse.IsButtonDown(i));
    EXPECT_EQ(cMouse.m_aucFlags[0], 0);
    EXPECT_EQ(cMouse.m_aucFlags[1], 0);
    EXPECT_EQ(cMouse.GetUserValue(0), 0);
}

TEST(MouseStateTest, CoordinatesTruncateTowardZero)
{
    EyeMouseState cMouse;
    struct SCase
    {
        float f;
        int32_t n;
    };
    for (const SCase& s : {SCase{-2.7f, -2}, SCase{2.7f, 2}, SCase{-0.5f, 0}, SCase{7.0f, 7}})
    {
        // Y gets the negated value, so each case covers both signs. For -2.7 the results are x =
        // -2 and y = 2; rounding down would give x = -3 instead.
        cMouse.SetPosition({s.f, -s.f});
        EXPECT_EQ(cMouse.GetX(), s.n) << s.f;
        EXPECT_EQ(cMouse.GetY(), -s.n) << s.f;
    }
}

TEST(MouseStateTest, AssignCopiesEverything)
{
    EyeMouseState cSource;
    cSource.SetPosition({12.5f, -3});
    cSource.SetButton(0, true);
    cSource.SetButton(2, true);
    cSource.SetButton(3, true); // no such button
    cSource.SetButton(-1, true);
    cSource.SetMode(2);
    cSource.SetUserValue(0, 11);
    cSource.SetUserValue(1, -12);
    cSource.m_aucFlags[0] = 0x5A;
    cSource.m_aucFlags[1] = 0x01;

    EyeMouseState cCopy;
    cCopy.Assign(cSource);
    EXPECT_EQ(cCopy.GetPosition(), EyeVec2(12.5f, -3));
    EXPECT_TRUE(cCopy.IsButtonDown(0));
    EXPECT_FALSE(cCopy.IsButtonDown(1));
    EXPECT_TRUE(cCopy.IsButtonDown(2));
    // Buttons 3 and -1 were set on the source but are out of range, so they were ignored and read
    // as not pressed.
    EXPECT_FALSE(cCopy.IsButtonDown(3));
    EXPECT_EQ(cCopy.GetMode(), 2);
    EXPECT_EQ(cCopy.GetUserValue(0), 11);
    EXPECT_EQ(cCopy.GetUserValue(1), -12);
    EXPECT_EQ(cCopy.m_aucFlags[0], 0x5A);
    EXPECT_EQ(cCopy.m_aucFlags[1], 0x01);

    // The copy is independent, and assigning to itself changes nothing.
    cSource.SetPosition({0, 0});
    EXPECT_EQ(cCopy.GetPosition(), EyeVec2(12.5f, -3));
    // Self-assignment must not clear or reset the state before reading from it.
    cCopy.Assign(cCopy);
    EXPECT_EQ(cCopy.GetPosition(), EyeVec2(12.5f, -3));
    EXPECT_EQ(cCopy.GetMode(), 2);
    const EyeMouseState cConstructed(cCopy);
    EXPECT_EQ(cConstructed.GetUserValue(1), -12);
}

TEST(MouseStateTest, NavigationFollowsTheApplication)
{
    EyeMouseState cMouse;
    cMouse.SetButton(0, true); // the application decides, not the stored buttons
    CScopedRenderApp cApp;
    EXPECT_FALSE(cMouse.IsNavigating(0));
    cApp->m_abNavigating[1] = true;
    // Button 0 is still stored as pressed and the application is navigating with button 1, yet the
    // answer for 0 stays false.
    EXPECT_FALSE(cMouse.IsNavigating(0));
    EXPECT_TRUE(cMouse.IsNavigating(1));
    // An index beyond the three buttons answers false and must not be used to read the
    // application's flags.
    EXPECT_FALSE(cMouse.IsNavigating(7));
}
