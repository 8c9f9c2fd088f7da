/*
 * Checks the camera base class through a minimal subclass that supplies three overrides, so the
 * values read back come from the base. The plain tests cover defaults, copying, parenting and the
 * static navigation options; the fixture test reads the drawing colour back from GL state. The
 * navigation options outlive a test, so the one that changes them also turns them off again.
 */
#include "eye/Eye3dCamera.h"
#include "eye/EyeProperty.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"
#include <array>

namespace
{
// A camera with only the operations every camera must supply.
class CTestCamera : public Eye3dCamera
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid{0x7e57ca3, 0x1, 0x2, {1, 1, 2, 3, 5, 8, 13, 21}}; }
    std::string GetClassName() const override { return "TestCamera"; }
    void SetupView(SViewState*) override { ++m_nSetups; }
    int m_nSetups = 0;
};

std::array<float, 4> CurrentColor()
{
    // GL writes four floats for this query, red, green, blue and alpha, so the array must hold
    // four.
    std::array<float, 4> af{};
    glGetFloatv(GL_CURRENT_COLOR, af.data());
    return af;
}
} // namespace

TEST(CameraTest, DefaultsOfTheCameraOperations)
{
    CTestCamera cCamera;
    EXPECT_EQ(cCamera.GetProjectionType(), 0);
    EXPECT_EQ(cCamera.IsFrozen(), 0);
    EXPECT_EQ(cCamera.GetGridHalfSize(), 10.0f);
    EXPECT_EQ(cCamera.GetFocalPoint(), nullptr);
    EXPECT_EQ(cCamera.GetNavigationTypeProperty(), nullptr);
    EXPECT_EQ(cCamera.GetNavigation(), nullptr);
    EXPECT_FALSE(cCamera.ReservedQuery5());
    std::vector<EyeProperty*> vProperties;
    cCamera.GetNavigationProperties(vProperties);
    EXPECT_TRUE(vProperties.empty());

    // A value other than the default 0, so that a copy made by CopyFrom would show in cOther.
    cCamera.SetProjectionType(1);
    EXPECT_EQ(cCamera.GetProjectionType(), 1);
    CTestCamera cOther;
    cOther.CopyFrom(&cCamera);
    EXPECT_EQ(cOther.GetProjectionType(), 0) << "the base copies nothing";

    // A camera is a scene-graph object like any other.
    cCamera.AddChild(&cOther, true);
    EXPECT_EQ(cOther.GetParent(), &cCamera);
    // Both cameras live on the stack, so the link is undone before either is destroyed.
    cCamera.RemoveChild(&cOther, true);
}

TEST(CameraTest, NavigationOptionsAreProcessWide)
{
    // All start true, so reading false proves that the getter wrote each one.
    bool abOptions[3] = {true, true, true};
    Eye3dCamera::GetNavigationOptions(abOptions[0], abOptions[1], abOptions[2]);
    EXPECT_FALSE(abOptions[0] || abOptions[1] || abOptions[2]) << "off until set";
    Eye3dCamera::SetNavigationOptions(true, false, true);
    Eye3dCamera::GetNavigationOptions(abOptions[0], abOptions[1], abOptions[2]);
    EXPECT_TRUE(abOptions[0]);
    EXPECT_FALSE(abOptions[1]);
    EXPECT_TRUE(abOptions[2]);
    Eye3dCamera::SetNavigationOptions(false, false, false);
}

using CameraGLTest = CGLTest;

TEST_F(CameraGLTest, DrawColourShowsTheSelection)
{
    CTestCamera cCamera;
    // This colour matches neither expected one, so a call that set nothing would fail the first
    // comparison.
    glColor4f(0, 0, 0, 0);
    cCamera.ApplyDrawColor();
    const std::array<float, 4> afUnselected{0.9f, 0.8f, 1.0f, 1.0f};
    const std::array<float, 4> afSelected{1.0f, 1.0f, 0.0f, 1.0f};
    std::array<float, 4> af = CurrentColor();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(af[i], afUnselected[i]);
    cCamera.SetSelected(true);
    cCamera.ApplyDrawColor();
    af = CurrentColor();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(af[i], afSelected[i]);
    glColor4f(1, 1, 1, 1);
}
