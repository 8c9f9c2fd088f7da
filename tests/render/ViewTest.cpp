#include "support/ShaderTestSupport.h"

#include "eye/EyeGrid.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeXMLInterface.h"
#include "eye/EyeTextureText.h"
#include "platform/OpenGL.h"
#include "render/3dCamera.h"
#include "eye/Navigation.h"
#include "render/OrthoProjection.h"
#include "render/CentralProjection.h"
#include "eye/ViewState.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QOpenGLFramebufferObject>

#include <cmath>
#include <memory>

namespace
{
constexpr float c_fPi = 3.14159265f;

EyeVec3 CameraPosition(Eye3dCamera& rCamera)
{
    EyeMatrix4 m;
    m.SetIdentity();
    rCamera.GetMatrix(m);
    return MatrixColumn(m, 3);
}

EyeVec3 CameraForward(Eye3dCamera& rCamera)
{
    EyeMatrix4 m;
    m.SetIdentity();
    rCamera.GetMatrix(m);
    return (-MatrixColumn(m, 2)).Normalized();
}

void ExpectNear(const EyeVec3& a, const EyeVec3& b, float fTolerance, const char* szWhat)
{
    EXPECT_NEAR(a.x, b.x, fTolerance) << szWhat;
    EXPECT_NEAR(a.y, b.y, fTolerance) << szWhat;
    EXPECT_NEAR(a.z, b.z, fTolerance) << szWhat;
}

// A framed standard camera: the 2 x 4 x 1 box at the origin.
void FrameTestBox(C3dCamera& rCamera)
{
    rCamera.FrameBox(EyeBounds(EyeVec3(-1, -2, -0.5f), EyeVec3(1, 2, 0.5f)), EyeVec3(1, 0, 0),
                     EyeVec3(0, 0, 1), 1.0f);
}

// Saves a projection into a document and loads it into another through the text form.
void RoundTrip(CProjection& rFrom, CProjection& rTo)
{
    EyeMasterXMLInterface cOut;
    cOut.NewDocument("View", "");
    rFrom.Save(&cOut);
    EyeMasterXMLInterface cIn;
    ASSERT_TRUE(cIn.LoadFromString(cOut.SaveToString()));
    EXPECT_TRUE(rTo.Load(&cIn));
}
} // namespace

TEST(ViewTest, RecordDefaultsNamesAndKinds)
{
    SViewState sView;
    EXPECT_EQ(sView.m_fFieldOfView, 45.0f);
    EXPECT_EQ(sView.m_fNearPlane, 0.1f);
    EXPECT_EQ(sView.m_fFarPlane, 100.0f);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(sView.m_afViewMatrix[i], i % 5 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(sView.m_adModelview[i], 0.0);
    }
    EXPECT_EQ(sView.m_anViewport[2], 0);

    EyeGrid cGrid;
    std::vector<std::unique_ptr<CProjection>> vProjections;
    vProjections.emplace_back(new CPerspective(&cGrid, &sView));
    vProjections.emplace_back(new CXYPlane(&cGrid, &sView));
    vProjections.emplace_back(new CXZPlane(&cGrid, &sView));
    vProjections.emplace_back(new CYZPlane(&cGrid, &sView));
    vProjections.emplace_back(new CCamera(nullptr, &cGrid, &sView));
    const char* const aszNames[] = {"perspective", "xy plane", "xz plane", "yz plane", "No camera specified"};
    for (size_t i = 0; i < vProjections.size(); ++i)
    {
        EXPECT_EQ(vProjections[i]->GetName(), aszNames[i]);
        EXPECT_EQ(vProjections[i]->GetKind(), int32_t(i));
    }
    EXPECT_EQ(vProjections[0]->GetCamera()->GetName(), "Perspective Camera");
    EXPECT_TRUE(vProjections[0]->CanCopyCamera());
    EXPECT_FALSE(vProjections[0]->CanResetCamera());
    EXPECT_EQ(vProjections[1]->GetCamera(), nullptr);
}

TEST(ViewTest, DragThresholdSizeAndCaptureMotion)
{
    CScopedShaderApp cApp;
    SViewState sView;
    EyeGrid cGrid;
    CXYPlane cPlane(&cGrid, &sView);
    const struct
    {
        int dx, dy;
        bool bDrag;
    } aCases[] = {{3, 0, false}, {0, 3, false}, {3, 3, false}, {0, 4, true}, {-4, 0, true}, {0, -3, false}};
    for (const auto& c : aCases)
    {
        cPlane.m_nPressX = 100;
        cPlane.m_nPressY = 50;
        cPlane.SetMousePosition(100 + c.dx, 50 + c.dy);
        EXPECT_EQ(cPlane.IsDrag(), c.bDrag) << c.dx << " " << c.dy;
    }
    cPlane.SetSize(800, 400);
    EXPECT_EQ(cPlane.m_fAspectRatio, 2.0f);
    cPlane.SetSize(800, 0);
    EXPECT_TRUE(std::isfinite(cPlane.m_fAspectRatio));

    // The capture motion: the first frame only records the time, later frames move by the elapsed tenths.
    CPerspective cPerspective(&cGrid, &sView);
    FrameTestBox(*cPerspective.m_pCamera);
    cPerspective.SetCaptureCamera(true, 1.0f, 0.0f, 0.0f, 0.0f);
    const EyeVec3 vStart = CameraPosition(*cPerspective.m_pCamera);
    cApp->m_fTime = 2.0f;
    EXPECT_TRUE(cPerspective.Animate());
    ExpectNear(CameraPosition(*cPerspective.m_pCamera), vStart, 1e-5f, "first frame");
    cApp->m_fTime = 2.05f;
    EXPECT_TRUE(cPerspective.Animate());
    // 0.5 x 0.5 degrees per unit about world Z around the pivot.
    const EyeVec3 vMoved = CameraPosition(*cPerspective.m_pCamera);
    EXPECT_NEAR(std::atan2(vMoved.y, vMoved.x) - std::atan2(vStart.y, vStart.x), -0.25f * c_fPi / 180.0f,
                1e-4f);
    cPerspective.SetCaptureCamera(false, 0, 0, 0, 0);
    EXPECT_FALSE(cPerspective.Animate());
    EXPECT_EQ(cPerspective.m_fLastAnimateTime, -1.0f);
}

TEST(ViewTest, StandardNavigationFramingDragAnglesAndWheel)
{
    CScopedShaderApp cApp;
    C3dCamera cCamera;
    FrameTestBox(cCamera);
    CNavigation* pNav = cCamera.GetNavigation();
    ExpectNear(CameraPosition(cCamera) - pNav->GetPivot(), EyeVec3(-0.7071068f, -0.7071068f, 0.0f) * 8.0f,
               1e-4f, "framed at distance 8 looking along (0.707, 0.707, 0)");
    ExpectNear(CameraForward(cCamera), EyeVec3(0.7071068f, 0.7071068f, 0.0f), 1e-5f, "forward");
    EXPECT_FLOAT_EQ(pNav->m_fTranslationScale, 0.04f);
    EXPECT_FLOAT_EQ(pNav->m_fLongestExtent, 4.0f);

    // A left drag of (10, 0) turns the camera by -5 degrees about world Z around the pivot.
    cApp->m_bRotate = true;
    const EyeVec3 vBefore = CameraPosition(cCamera);
    bool bHandled = false;
    EyeMouseState cMouse;
    cCamera.OnMouseMove(&cMouse, EyeVec2(10.0f, 0.0f), bHandled);
    EXPECT_TRUE(bHandled);
    const EyeVec3 vAfter = CameraPosition(cCamera);
    EXPECT_NEAR((vAfter - pNav->GetPivot()).Length(), 8.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(vAfter.y, vAfter.x) - std::atan2(vBefore.y, vBefore.x), -5.0f * c_fPi / 180.0f,
                1e-5f);
    ExpectNear(CameraForward(cCamera), (pNav->GetPivot() - vAfter).Normalized(), 1e-5f,
               "still aimed at the pivot");
    // A vertical drag of 20 turns 10 degrees about the camera's right axis: the view tilts up, the
    // camera sinks below the pivot and still looks at it.
    cCamera.OnMouseMove(&cMouse, EyeVec2(0.0f, 20.0f), bHandled);
    const EyeVec3 vSunk = CameraPosition(cCamera) - pNav->GetPivot();
    EXPECT_NEAR(std::asin(vSunk.z / vSunk.Length()), -10.0f * c_fPi / 180.0f, 1e-4f);
    ExpectNear(CameraForward(cCamera), -vSunk.Normalized(), 1e-5f, "aimed at the pivot after the tilt");
    cApp->m_bRotate = false;

    // One notch rolled away from the user brings the camera closer (0.88) in every scheme, as in the
    // common 3D packages; reversed zooming takes it back (1.12).
    const struct
    {
        int nScheme;
        bool bReverse;
        float fFactor;
    } aWheel[] = {
        {0, false, 0.88f}, {1, false, 0.88f}, {2, false, 0.88f}, {0, true, 1.12f}, {2, true, 1.12f}};
    for (const auto& w : aWheel)
    {
        cApp->m_nScheme = w.nScheme;
        Eye3dCamera::SetNavigationOptions(false, false, w.bReverse);
        const float fBefore = (CameraPosition(cCamera) - pNav->GetPivot()).Length();
        cCamera.OnMouseWheel(&cMouse, 120);
        EXPECT_NEAR((CameraPosition(cCamera) - pNav->GetPivot()).Length(), fBefore * w.fFactor, 1e-3f)
            << w.nScheme << w.bReverse;
    }
    Eye3dCamera::SetNavigationOptions(false, false, false);
    cApp->m_nScheme = 0;

    // The dolly stops at 0.001 x the longest extent.
    for (int i = 0; i < 200; ++i)
        cCamera.OnMouseWheel(&cMouse, 600);
    EXPECT_NEAR((CameraPosition(cCamera) - pNav->GetPivot()).Length(), 0.004f, 1e-5f);

    // Zooming by field of view: one notch toward the user adds 4.8 degrees; it never falls below 0.001.
    cCamera.m_pZoomStyle->SetInt(1);
    cCamera.OnMouseWheel(&cMouse, -120);
    EXPECT_NEAR(cCamera.m_pFieldOfView->GetReal(), 49.8, 1e-4);
    cCamera.OnMouseWheel(&cMouse, 30000);
    EXPECT_NEAR(cCamera.m_pFieldOfView->GetReal(), 0.001, 1e-6);
}

TEST(ViewTest, NavigationStylesSwitchKeepingTheirState)
{
    CScopedShaderApp cApp;
    C3dCamera cCamera;
    FrameTestBox(cCamera);
    cCamera.GetNavigation()->SetPivot(EyeVec3(1.0f, 2.0f, 3.0f));
    cCamera.m_pTranslationScale->SetReal(2.5);
    cCamera.Compute();
    CNavigation* pStandard = cCamera.GetNavigation();
    cCamera.m_pNavigationType->SetInt(0);
    cCamera.Compute();
    EXPECT_EQ(cCamera.GetNavigation(), pStandard) << "the current style creates nothing";
    cCamera.m_pNavigationType->SetInt(2);
    cCamera.Compute();
    ASSERT_NE(cCamera.GetNavigation(), pStandard);
    EXPECT_EQ(cCamera.GetNavigation()->GetKind(), 2);
    float fTranslation = 0.0f, fRotation = 0.0f;
    cCamera.GetNavigation()->GetSpeeds(fTranslation, fRotation);
    EXPECT_EQ(fTranslation, 2.5f);
    // The traveler levels the camera and puts the pivot in front of it at the old distance.
    const EyeVec3 vToPivot = cCamera.GetNavigation()->GetPivot() - CameraPosition(cCamera);
    ExpectNear(vToPivot.Normalized(), CameraForward(cCamera), 1e-5f, "pivot in front");

    // Traveler framing straight down tilts up by the 0.1 rule.
    cCamera.GetNavigation()->SetPivot(EyeVec3());
    cCamera.GetNavigation()->ZoomBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)), EyeVec3(1, 0, 0),
                                     EyeVec3(0, 1, 0));
    EXPECT_GT(std::fabs(CameraForward(cCamera).y), 0.05f);

    // A clone moves the camera it was made for.
    C3dCamera cOther;
    cOther.CopyFrom(&cCamera);
    EXPECT_EQ(cOther.GetNavigation()->GetKind(), 2);
    EXPECT_EQ(cOther.GetNavigation()->m_pCameraObject, &cOther);
}

TEST_F(CGLTest, ViewProjectionsFillTheViewRecord)
{
    CScopedShaderApp cApp;
    glViewport(0, 0, 200, 100);
    SViewState sView;
    EyeGrid cGrid;
    CPerspective cPerspective(&cGrid, &sView);
    FrameTestBox(*cPerspective.m_pCamera);
    cPerspective.SetSize(200, 100);
    cPerspective.ApplyProjection(false);
    ExpectNear(EyeVec3(sView.m_afEye[0], sView.m_afEye[1], sView.m_afEye[2]),
               CameraPosition(*cPerspective.m_pCamera), 1e-4f, "eye");
    ExpectNear(EyeVec3(sView.m_afDirection[0], sView.m_afDirection[1], sView.m_afDirection[2]),
               EyeVec3(0.7071068f, 0.7071068f, 0.0f), 1e-5f, "direction");
    ExpectNear(EyeVec3(sView.m_afUp[0], sView.m_afUp[1], sView.m_afUp[2]), EyeVec3(0, 0, 1), 1e-5f, "up");
    EXPECT_FALSE(sView.m_bOrthographic);
    EXPECT_EQ(sView.m_anViewport[2], 200);
    EXPECT_EQ(sView.m_auiViewSize[0], 200u);
    // gluPerspective(45, 2, 0.1, 100): element [0] = f / aspect, [5] = f with f = cot(22.5 degrees).
    const float f = 1.0f / std::tan(22.5f * c_fPi / 180.0f);
    EXPECT_NEAR(sView.m_afProjectionMatrix[0], f / 2.0f, 1e-4f);
    EXPECT_NEAR(sView.m_afProjectionMatrix[5], f, 1e-4f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sView.m_adPickProjection[i], sView.m_adProjection[i]);
    // One pixel at a tenth of the far plane (10 units away) spans 2 x 10 / f / 100 world units.
    EXPECT_NEAR(sView.m_fPixelSize, 2.0f * 10.0f / f / 100.0f, 1e-4f);

    // The planes look along -Z, +Y and -X; the xy plane's clip depth is 4 x the largest |z|.
    const struct
    {
        std::unique_ptr<COrthoProjection> pPlane;
        EyeVec3 vDirection;
    } aPlanes[] = {{std::make_unique<CXYPlane>(&cGrid, &sView), EyeVec3(0, 0, -1)},
                   {std::make_unique<CXZPlane>(&cGrid, &sView), EyeVec3(0, 1, 0)},
                   {std::make_unique<CYZPlane>(&cGrid, &sView), EyeVec3(-1, 0, 0)}};
    for (const auto& p : aPlanes)
    {
        p.pPlane->SetExtents(EyeBounds(EyeVec3(-1, -1, -2), EyeVec3(1, 1, 5)));
        p.pPlane->SetSize(200, 100);
        p.pPlane->ApplyProjection(false);
        ExpectNear(EyeVec3(sView.m_afDirection[0], sView.m_afDirection[1], sView.m_afDirection[2]),
                   p.vDirection, 1e-5f, p.pPlane->GetName().c_str());
        EXPECT_TRUE(sView.m_bOrthographic);
    }
    EXPECT_EQ(aPlanes[0].pPlane->m_fClipDepth, 20.0f);
    EXPECT_EQ(aPlanes[1].pPlane->m_fClipDepth, 4.0f);
}

TEST(ViewTest, FocusGlideEndsNearTheTarget)
{
    CScopedShaderApp cApp;
    SViewState sView;
    EyeGrid cGrid;
    CPerspective cPerspective(&cGrid, &sView);
    FrameTestBox(*cPerspective.m_pCamera);
    CNavigation* pNav = cPerspective.m_pCamera->GetNavigation();
    cApp->m_fTime = 10.0f;
    cPerspective.FocusOnPoint(EyeVec3(4.0f, 0.0f, 0.0f));
    cApp->m_fTime = 10.25f;
    EXPECT_TRUE(cPerspective.Animate());
    EXPECT_NEAR(pNav->GetPivot().x, 2.0f, 1e-4f);
    cApp->m_fTime = 10.6f;
    EXPECT_TRUE(cPerspective.Animate());
    const float s = 1.0f / (1.0f + std::exp(-6.0f));
    EXPECT_NEAR(pNav->GetPivot().x, 4.0f * s, 1e-5f);
    EXPECT_EQ(cPerspective.m_fGlideStartTime, -1.0f);
    EXPECT_FALSE(cPerspective.Animate());
}

TEST(ViewTest, ProjectionsSurviveSaveAndLoad)
{
    CScopedShaderApp cApp;
    SViewState sView;
    EyeGrid cGrid;
    CPerspective cFrom(&cGrid, &sView);
    FrameTestBox(*cFrom.m_pCamera);
    cFrom.m_pCamera->GetNavigation()->SetPivot(EyeVec3(0.5f, -0.25f, 1.0f));
    cFrom.m_pCamera->m_pNavigationType->SetInt(1);
    cFrom.m_pCamera->Compute();
    cFrom.SaveCamera();
    cFrom.SetExtents(EyeBounds(EyeVec3(-1, -2, -3), EyeVec3(4, 5, 6)));
    cFrom.SetSize(640, 480);
    cFrom.m_bShowBackground = false;
    cFrom.CopyCamera();
    EXPECT_TRUE(cFrom.CanPasteCamera());

    CPerspective cTo(&cGrid, &sView);
    RoundTrip(cFrom, cTo);
    EyeMatrix4 mFrom, mTo;
    mFrom.SetIdentity();
    mTo.SetIdentity();
    cFrom.m_pCamera->GetMatrix(mFrom);
    cTo.m_pCamera->GetMatrix(mTo);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(mTo[i], mFrom[i], 1e-5f) << i;
    ExpectNear(cTo.m_pCamera->GetNavigation()->GetPivot(), EyeVec3(0.5f, -0.25f, 1.0f), 1e-6f, "pivot");
    EXPECT_EQ(cTo.m_pCamera->GetNavigation()->GetKind(), 1);
    EXPECT_TRUE(cTo.CanResetCamera());
    EXPECT_TRUE(cTo.HasSavedCamera());
    EXPECT_EQ(cTo.m_uiWidth, 640u);
    EXPECT_EQ(cTo.m_fAspectRatio, cFrom.m_fAspectRatio);
    EXPECT_FALSE(cTo.m_bShowBackground);
    EXPECT_EQ(cTo.GetExtents(), cFrom.GetExtents());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cTo.m_matSavedCamera[i], cFrom.m_matSavedCamera[i]);

    // A record without keys: empty extents, size 0, aspect 1, background shown, and the camera error.
    EyeMasterXMLInterface cEmpty;
    cEmpty.NewDocument("View", "");
    CPerspective cBare(&cGrid, &sView);
    CCapturedOutput cOutput(false);
    EXPECT_TRUE(cBare.Load(&cEmpty));
    EXPECT_FALSE(cBare.GetExtents().IsValid());
    EXPECT_EQ(cBare.m_fAspectRatio, 1.0f);
    EXPECT_TRUE(cBare.m_bShowBackground);
    EXPECT_EQ(cOutput.Text(), "<error>Scene Graph Renderer:  Failed to find child node 'Camera'\n");

    // The plane's saved camera travels as text.
    CXYPlane cPlane(&cGrid, &sView);
    EXPECT_FALSE(cPlane.HasSavedCamera());
    cGrid.SetView(SGridBox(-3, -2, 5, 7));
    cPlane.SaveCamera();
    CXYPlane cPlaneTo(&cGrid, &sView);
    RoundTrip(cPlane, cPlaneTo);
    EXPECT_TRUE(cPlaneTo.HasSavedCamera());
    cGrid.SetView(SGridBox(0, 0, 1, 1));
    cPlaneTo.RestoreCamera();
    EXPECT_EQ(cGrid.GetView(), SGridBox(-3, -2, 5, 7));

    // A camera view saves no resolvable index: loading reports failure.
    CCamera cCameraView(cFrom.m_pCamera, &cGrid, &sView);
    CCamera cCameraTo(nullptr, &cGrid, &sView);
    EyeMasterXMLInterface cOut;
    cOut.NewDocument("View", "");
    cCameraView.Save(&cOut);
    EXPECT_FALSE(cCameraTo.Load(&cOut));
}

TEST(ViewTest, PlaneWheelAndSelectionBox)
{
    CScopedShaderApp cApp;
    SViewState sView;
    EyeGrid cGrid;
    CXYPlane cPlane(&cGrid, &sView);
    cPlane.SetSize(200, 200);
    const struct
    {
        int nScheme;
        bool bReverse;
        bool bWider;
    } aCases[] = {{0, false, false}, {1, false, false}, {2, false, false}, {0, true, true}, {1, true, true}};
    for (const auto& c : aCases)
    {
        cGrid.SetView(SGridBox(-10, -10, 10, 10));
        cApp->m_nScheme = c.nScheme;
        Eye3dCamera::SetNavigationOptions(false, false, c.bReverse);
        EyeMouseState cMouse;
        EXPECT_TRUE(cPlane.OnWheel(100, 100, 120, &cMouse, true));
        EXPECT_EQ(cGrid.GetView().GetWidth() > 20.0f, c.bWider) << c.nScheme << c.bReverse;
    }
    Eye3dCamera::SetNavigationOptions(false, false, false);

    // A selection drag ending right of and below its start is a window selection (direction false).
    cGrid.SetView(SGridBox(0, 0, 200, 200));
    EyeMouseState cMouse;
    cPlane.OnLeftDown(10, 150, &cMouse, true);
    cPlane.SetMousePosition(120, 40);
    cPlane.OnLeftUp(120, 40, &cMouse, true);
    EyeBounds cBox;
    bool bCrossing = true;
    ASSERT_TRUE(cPlane.GetSelectionBox(cBox, bCrossing));
    EXPECT_FALSE(bCrossing);
    EXPECT_EQ(cBox.vMin.z, -FLT_MAX);
    EXPECT_EQ(cBox.vMax.z, FLT_MAX);
    EXPECT_LT(cBox.vMin.x, cBox.vMax.x);
    cPlane.OnLeftDown(120, 40, &cMouse, true);
    EXPECT_FALSE(cPlane.GetSelectionBox(cBox, bCrossing));
}

TEST(ViewTest, CameraAttributesAndDemoFlight)
{
    CScopedShaderApp cApp;
    // The special attributes block carries style, scales and matrix; without matrix values the
    // transform is the identity; without the block nothing changes and the error is reported.
    C3dCamera cFrom;
    FrameTestBox(cFrom);
    cFrom.m_pNavigationType->SetInt(2);
    cFrom.m_pTranslationScale->SetReal(3.0);
    cFrom.Compute();
    EyeMasterXMLInterface cOut;
    cOut.NewDocument("Camera", "");
    cFrom.SaveSpecialAttributes(&cOut);
    EyeMasterXMLInterface cIn;
    ASSERT_TRUE(cIn.LoadFromString(cOut.SaveToString()));
    C3dCamera cTo;
    cTo.LoadSpecialAttributes(&cIn);
    EXPECT_EQ(cTo.GetNavigation()->GetKind(), 2);
    EXPECT_EQ(cTo.m_pTranslationScale->GetReal(), 3.0);
    ExpectNear(CameraPosition(cTo), CameraPosition(cFrom), 1e-5f, "position");

    EyeMasterXMLInterface cBlockOnly;
    cBlockOnly.NewDocument("Camera", "");
    cBlockOnly.AppendChild("Special_Camera_Attributes");
    cBlockOnly.Parent();
    C3dCamera cPlain;
    cPlain.SetTranslation(EyeVec3(5, 5, 5));
    cPlain.LoadSpecialAttributes(&cBlockOnly);
    ExpectNear(CameraPosition(cPlain), EyeVec3(), 0.0f, "identity transform");
    EXPECT_EQ(cPlain.GetNavigation()->GetKind(), 0);

    EyeMasterXMLInterface cEmpty;
    cEmpty.NewDocument("Camera", "");
    C3dCamera cUntouched;
    cUntouched.SetTranslation(EyeVec3(1, 2, 3));
    {
        CCapturedOutput cOutput(false);
        cUntouched.LoadSpecialAttributes(&cEmpty);
        EXPECT_NE(cOutput.Text().find("Failed to find child node 'Special_Camera_Attributes'"),
                  std::string::npos);
    }
    ExpectNear(CameraPosition(cUntouched), EyeVec3(1, 2, 3), 0.0f, "unchanged");

    // Framing an empty box (sentinel corners) gives finite numbers: a unit extent, the camera on the pivot.
    C3dCamera cEmptyFrame;
    cEmptyFrame.FrameBox(EyeBounds(), EyeVec3(1, -1, 0), EyeVec3(0.25f, 0.25f, 1), 1.0f);
    const EyeVec3 vEmpty = CameraPosition(cEmptyFrame);
    EXPECT_TRUE(std::isfinite(vEmpty.x) && std::isfinite(vEmpty.y) && std::isfinite(vEmpty.z));
    EXPECT_EQ(cEmptyFrame.GetNavigation()->m_fLongestExtent, 1.0f);
    // With a parent the empty box is measured from the parent's position: still finite, the origin.
    C3dCamera cParent, cChild;
    cParent.AddChild(&cChild, true);
    cChild.FrameBox(EyeBounds(), EyeVec3(1, -1, 0), EyeVec3(0.25f, 0.25f, 1), 1.0f);
    const EyeVec3 vChild = CameraPosition(cChild);
    EXPECT_TRUE(std::isfinite(vChild.x) && std::isfinite(vChild.y) && std::isfinite(vChild.z));
    EXPECT_EQ(cChild.GetNavigation()->m_fLongestExtent, 1.0f);
    cParent.RemoveChild(&cChild, true);
    // A camera adds nothing to the scene's extent and has a zero box; its icon has no image.
    EXPECT_FALSE(cEmptyFrame.ContributesToBounds());
    EXPECT_EQ(cEmptyFrame.GetBoundingBox().GetSize(), EyeVec3());
    EXPECT_TRUE(cEmptyFrame.GetBoundingBox().IsValid());
    EXPECT_NE(cEmptyFrame.GetIconTexture(), nullptr);

    // Two demo cameras started in the same second fly the same legs; a new leg every 4 seconds and
    // after a press; the eye starts within the box's height range.
    CDemoCamera cDemoA, cDemoB;
    cDemoB.m_uiRandomIndex = cDemoA.m_uiRandomIndex;
    const EyeBounds cBox(EyeVec3(-2, -2, -1), EyeVec3(2, 2, 6));
    EXPECT_TRUE(cDemoA.Animate(1.0f, cBox));
    EXPECT_TRUE(cDemoB.Animate(1.0f, cBox));
    EXPECT_EQ(cDemoA.m_vEyeBase, cDemoB.m_vEyeBase);
    EXPECT_GE(cDemoA.m_vEyeBase.z, 0.0f);
    EXPECT_LE(cDemoA.m_vEyeBase.z, 6.0f);
    EXPECT_EQ(cDemoA.m_fNextPlanTime, 5.0f);
    ExpectNear(CameraPosition(cDemoA), cDemoA.m_vEye, 1e-4f, "the camera sits at the eye");
    ExpectNear(CameraForward(cDemoA), (cDemoA.m_vTarget - cDemoA.m_vEye).Normalized(), 1e-4f,
               "looking at the target");
    cDemoA.OnMouseDown(nullptr);
    cDemoA.Animate(2.0f, cBox);
    EXPECT_EQ(cDemoA.m_fNextPlanTime, 6.0f);
    // A zero box keeps eye and target at the origin.
    CDemoCamera cZero;
    cZero.Animate(1.0f, EyeBounds(EyeVec3(), EyeVec3()));
    ExpectNear(cZero.m_vEye, EyeVec3(), 0.0f, "eye");
    ExpectNear(cZero.m_vTarget, EyeVec3(), 0.0f, "target");
}

TEST(ViewTest, TravelerWheelTiltsAndTrackballFollowsThePivot)
{
    CScopedShaderApp cApp;
    C3dCamera cCamera;
    FrameTestBox(cCamera);
    cCamera.m_pNavigationType->SetInt(2);
    cCamera.Compute();
    const EyeVec3 vBefore = CameraForward(cCamera);
    EyeMouseState cMouse;
    // Rotation scale 0.25 and speed 1: one notch tilts the view up by 3 degrees.
    cCamera.OnMouseWheel(&cMouse, 120);
    const EyeVec3 vAfter = CameraForward(cCamera);
    EXPECT_NEAR(std::asin(vAfter.z) - std::asin(vBefore.z), 3.0f * c_fPi / 180.0f, 1e-4f);

    // The trackball keeps its orientation and follows a moved pivot at the same offset.
    C3dCamera cBall;
    FrameTestBox(cBall);
    cBall.m_pNavigationType->SetInt(1);
    cBall.Compute();
    const EyeVec3 vOffset = CameraPosition(cBall) - cBall.GetNavigation()->GetPivot();
    const EyeVec3 vForward = CameraForward(cBall);
    cBall.GetNavigation()->SetPivotAndUpdate(EyeVec3(3.0f, -1.0f, 2.0f));
    ExpectNear(CameraPosition(cBall), EyeVec3(3.0f, -1.0f, 2.0f) + vOffset, 1e-4f, "offset kept");
    ExpectNear(CameraForward(cBall), vForward, 1e-5f, "orientation kept");
}

namespace
{
// An application whose display scale the label test chooses.
class CLabelScaleApp : public CHeadlessApp
{
  public:
    float GetLineWidth() override { return m_fScale; }
    float m_fScale = 1.0f;
};

// The lit pixels of a picture read from the framebuffer (rows bottom up): their box and the
// colour of the brightest one.
struct SLitPixels
{
    int m_nLeft = 1 << 30, m_nRight = -1, m_nBottom = 1 << 30, m_nTop = -1;
    unsigned char m_aucBrightest[3] = {0, 0, 0};
};
SLitPixels FindLitPixels(const std::vector<unsigned char>& vPixels, int w, int h)
{
    SLitPixels s;
    int nBest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned char* p = &vPixels[size_t(4 * (y * w + x))];
            const int nSum = p[0] + p[1] + p[2];
            if (nSum < 60)
                continue;
            s.m_nLeft = std::min(s.m_nLeft, x);
            s.m_nRight = std::max(s.m_nRight, x);
            s.m_nBottom = std::min(s.m_nBottom, y);
            s.m_nTop = std::max(s.m_nTop, y);
            if (nSum > nBest)
            {
                nBest = nSum;
                std::copy(p, p + 3, s.m_aucBrightest);
            }
        }
    return s;
}
} // namespace

// The view label: 14 x s text hanging from (4 s, h - 2 s), in the lock colour with "-LOCKED!" while
// the camera is locked, else in the active or inactive label colour; its width is 4 s plus the text's.
TEST_F(CGLTest, ViewLabelPlacementColourAndWidth)
{
    const std::string strFont = std::string(GROVIX_TEST_DATA_DIR) + "/../../app_data/verdana_large.fnt";
    QFile cFont(QString::fromStdString(strFont));
    ASSERT_TRUE(cFont.open(QIODevice::ReadOnly)) << strFont;
    const QByteArray aFont = cFont.readAll();
    EyeTextureText::InitFont(reinterpret_cast<const unsigned char*>(aFont.constData()), int32_t(aFont.size()));

    EyeSysApp* pPrevious = g_pSysApp;
    std::unique_ptr<CLabelScaleApp> pApp;
    {
        CCapturedOutput cQuiet(false);
        pApp = std::make_unique<CLabelScaleApp>();
    }
    g_pSysApp = pApp.get();
    constexpr int W = 240, H = 120;
    QOpenGLFramebufferObject cTarget(W, H);
    ASSERT_TRUE(cTarget.bind());
    SViewState sView;
    EyeGrid cGrid;
    CXYPlane cPlane(&cGrid, &sView);
    cPlane.SetSize(W, H);
    const float afInactive[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float afActive[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(afInactive, afInactive + 4, cPlane.m_vecLabelColor);
    std::copy(afActive, afActive + 4, cPlane.m_vecActiveLabelColor);
    const struct
    {
        float m_fScale;
        bool m_bLocked, m_bActive;
        int m_nChannel; // the channel of the label colour
    } aCases[] = {{1.0f, false, false, 2}, {1.0f, false, true, 1}, {1.0f, true, true, 0},
                  {2.0f, true, false, 0},  {2.0f, false, true, 1}};
    int nUnlockedWidth = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.m_fScale << " locked " << c.m_bLocked << " active "
                                        << c.m_bActive);
        pApp->m_fScale = c.m_fScale;
        cPlane.m_bLocked = c.m_bLocked;
        glViewport(0, 0, W, H);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        cPlane.DrawOverlay(c.m_bActive, true);
        std::vector<unsigned char> vPixels(size_t(4 * W * H));
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        const SLitPixels s = FindLitPixels(vPixels, W, H);
        ASSERT_GE(s.m_nRight, 0) << "no label drawn";

        const float fScale = c.m_fScale;
        const std::string strText = cPlane.GetName() + (c.m_bLocked ? "-LOCKED!" : "");
        EyeTextureText cMeasure;
        cMeasure.SetSize(14.0f * fScale);
        cMeasure.SetAlignment(0);
        const EyeBounds cBounds = cMeasure.GetBounds(strText);
        ASSERT_TRUE(cBounds.IsValid());
        EXPECT_EQ(cPlane.GetLabelWidth(), int32_t(4.0f * fScale + cBounds.vMax.x - cBounds.vMin.x));
        // The text hangs from its anchor: it starts at 4 s, stays below h - 2 s and within the width.
        EXPECT_GE(s.m_nLeft, int(4.0f * fScale) - 1);
        EXPECT_LE(s.m_nLeft, int(4.0f * fScale) + int(3.0f * fScale) + 1);
        EXPECT_LE(s.m_nTop, int(float(H) - 2.0f * fScale) + 1);
        EXPECT_GE(s.m_nTop, int(float(H) - 2.0f * fScale - 14.0f * fScale));
        EXPECT_LE(s.m_nRight, cPlane.GetLabelWidth() + 1);
        EXPECT_GT(s.m_nTop - s.m_nBottom, int(5.0f * fScale));
        // Locked: (0.75, 0, 0); otherwise the colour of the view's state.
        for (int k = 0; k < 3; ++k)
            if (k == c.m_nChannel)
                EXPECT_GT(s.m_aucBrightest[k], c.m_bLocked ? 150 : 200) << "channel " << k;
            else
                EXPECT_LT(s.m_aucBrightest[k], 40) << "channel " << k;
        if (c.m_bLocked)
        {
            EXPECT_LT(s.m_aucBrightest[0], 200);
            EXPECT_GT(cPlane.GetLabelWidth(), nUnlockedWidth);
        }
        else if (fScale == 1.0f)
            nUnlockedWidth = cPlane.GetLabelWidth();
    }
    cTarget.release();
    g_pSysApp = pPrevious;
}
