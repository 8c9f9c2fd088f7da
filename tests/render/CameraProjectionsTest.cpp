// Capture cameras of the scene and the views that look through them or through an FBX camera.

#include "support/ShaderTestSupport.h"
#include "support/TestEnvironment.h"

#include "eye/EyeGrid.h"
#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ViewState.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/CameraProjections.h"
#include "render/CentralProjection.h"
#include "render/OrthoProjection.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "scene/SceneCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// Sets a row of the camera by its "Group:Name" path. The ASSERT keeps a misspelt name from ending
// in a null pointer, but it leaves just this helper: the calling test goes on with the row unset.
void SetInt(CSceneCamera& rCamera, const char* szName, int32_t nValue)
{
    ASSERT_NE(rCamera.FindProperty(szName), nullptr) << szName;
    rCamera.FindProperty(szName)->SetInt(nValue);
}

// Counterpart of SetInt for rows with a real value; a missing row is handled the same way.
void SetReal(CSceneCamera& rCamera, const char* szName, double dValue)
{
    ASSERT_NE(rCamera.FindProperty(szName), nullptr) << szName;
    rCamera.FindProperty(szName)->SetReal(dValue);
}

// Compares a bar with two opposite corners, lower left then upper right, in view pixels with y
// counted upwards from the bottom as in glViewport.
void ExpectBar(const SBarRectangle& rBar, float x0, float y0, float x1, float y1)
{
    EXPECT_NEAR(rBar.m_afCorners[0], x0, 1e-3f);
    EXPECT_NEAR(rBar.m_afCorners[1], y0, 1e-3f);
    EXPECT_NEAR(rBar.m_afCorners[2], x1, 1e-3f);
    EXPECT_NEAR(rBar.m_afCorners[3], y1, 1e-3f);
}
} // namespace

TEST(SceneCameraTest, AspectAndOutputSizeFollowTheResolutionChoices)
{
    struct SCase
    {
        bool bOrthographic;
        int32_t nResolution;
        double dWidth, dHeight; // box (orthographic) or custom render size (perspective)
        float fAspect;
        int32_t nOutWidth, nOutHeight;
    };
    // Perspective choices name fixed sizes, and 5 takes the custom one. Orthographic choices give
    // the longer side as 1024 doubled once per step, and the box's aspect gives the other: choice
    // 3 with a 3 x 12 box is 8192 high and 8192 * 0.25 = 2048 wide.
    const SCase aCases[] = {
        {false, 2, 0, 0, 1920.0f / 1080.0f, 1920, 1080},
        {false, 0, 0, 0, 640.0f / 480.0f, 640, 480},
        {false, 4, 0, 0, 7680.0f / 4320.0f, 7680, 4320},
        {false, 5, 300, 600, 0.5f, 300, 600},
        {true, 0, 5, 5, 1.0f, 1024, 1024},
        {true, 1, 10, 5, 2.0f, 2048, 1024},
        {true, 3, 3, 12, 0.25f, 2048, 8192},
        {true, 0, 4, 0, 1.0f, 1024, 1024}, // a height of 0 counts as square
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bOrthographic << " " << c.nResolution);
        CSceneCamera cCamera(nullptr, c.bOrthographic);
        // The kind and the "Settings:Type" row use the same numbers, 1 for orthographic and 0 for
        // perspective, and must agree from construction on.
        EXPECT_EQ(cCamera.GetKind(), c.bOrthographic ? 1 : 0);
        EXPECT_EQ(cCamera.FindProperty("Settings:Type")->GetInt(), c.bOrthographic ? 1 : 0);
        if (c.bOrthographic)
        {
            // The two kinds read different rows: orthographic the export resolution and the box,
            // perspective the render resolution. The test makes no Compute call, so the aspect and
            // output size must follow the rows without one.
            SetInt(cCamera, "Export:Resolution", c.nResolution);
            SetReal(cCamera, "Settings:Width", c.dWidth);
            SetReal(cCamera, "Settings:Height", c.dHeight);
        }
        else
        {
            SetInt(cCamera, "Render:Resolution", c.nResolution);
            // The custom rows are set for choice 5 alone; for the other perspective cases the
            // zeros in the table are placeholders.
            if (c.nResolution == 5)
            {
                SetInt(cCamera, "Render:Width", int32_t(c.dWidth));
                SetInt(cCamera, "Render:Height", int32_t(c.dHeight));
            }
        }
        EXPECT_NEAR(cCamera.GetAspectRatio(), c.fAspect, 1e-5f);
        int32_t nWidth = 0, nHeight = 0;
        cCamera.GetOutputSize(nWidth, nHeight);
        EXPECT_EQ(nWidth, c.nOutWidth);
        EXPECT_EQ(nHeight, c.nOutHeight);
    }
}

TEST(SceneCameraTest, RowsShownByKindAndChoiceAndTheFrustumOfCompute)
{
    CSceneCamera cOrtho(nullptr, true);
    CSceneCamera cPerspective(nullptr, false);
    struct SRow
    {
        const char* szName;
        bool bOrtho, bPerspective;
    };
    for (const SRow& r : {SRow{"Settings:Width", true, false}, SRow{"Settings:FOV", false, true},
                          SRow{"Export:Resolution", true, false}, SRow{"Render:Resolution", false, true},
                          SRow{"Render:Width", false, false}, SRow{"Export:Custom resolution", false, false},
                          SRow{"Overlay:Size", true, true}})
    {
        // Both custom rows are hidden for both kinds at first, since a new camera does not start
        // on the custom choice.
        SCOPED_TRACE(r.szName);
        EXPECT_EQ(cOrtho.IsPropertyVisible(cOrtho.FindProperty(r.szName)), r.bOrtho);
        EXPECT_EQ(cPerspective.IsPropertyVisible(cPerspective.FindProperty(r.szName)), r.bPerspective);
    }
    // The custom entry has a different index in each list: 4 for the orthographic export and 5 for
    // the perspective render, where 4 is still a fixed size.
    SetInt(cOrtho, "Export:Resolution", 4);
    EXPECT_TRUE(cOrtho.IsPropertyVisible(cOrtho.FindProperty("Export:Custom resolution")));
    SetInt(cPerspective, "Render:Resolution", 5);
    EXPECT_TRUE(cPerspective.IsPropertyVisible(cPerspective.FindProperty("Render:Height")));

    // Switching the type through the row switches the kind at the next compute.
    SetInt(cOrtho, "Settings:Type", 0);
    // Compute carries the row's value over into the camera's kind. Row visibility follows the
    // kind, so the FOV row appears on a camera that was built orthographic.
    cOrtho.Compute();
    EXPECT_FALSE(cOrtho.IsOrthographic());
    EXPECT_TRUE(cOrtho.IsPropertyVisible(cOrtho.FindProperty("Settings:FOV")));

    // FOV 90, 640x480 render, near 1, far 10: the far rectangle spans +-10 a by +-10 at y = 10.
    SetInt(cPerspective, "Render:Resolution", 0);
    SetReal(cPerspective, "Settings:FOV", 90.0);
    SetReal(cPerspective, "Settings:Near", 1.0);
    SetReal(cPerspective, "Settings:Far", 10.0);
    cPerspective.Compute();
    const float a = 640.0f / 480.0f;
    // Two opposite corners as x, y, z, minimum first, with the camera looking along +Y. The FOV is
    // the vertical angle: half the height is 10 * tan(45 degrees) = 10, and half the width is 10 *
    // 640 / 480 = 13.33.
    const float afFar[6] = {-10.0f * a, 10.0f, -10.0f, 10.0f * a, 10.0f, 10.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(cPerspective.m_afFarRectangle[i], afFar[i], 1e-4f) << i;
    // Index 4 is the y of the second corner, which is the distance of the near plane.
    EXPECT_NEAR(cPerspective.m_afNearRectangle[4], 1.0f, 1e-6f);
}

TEST_F(CGLTest, SceneCameraViewFramesExactlyTheCamerasPicture)
{
    CScopedShaderApp cApp;
    // One grid and one view record serve the three projections below, so each ApplyProjection has
    // to overwrite what the one before it left in the record.
    EyeGrid cGrid;
    SViewState sView;

    // A 1080p perspective camera in a 500 x 500 view: a 500 x 281 band 109 pixels up, bars of 109.
    {
        CSceneCamera cCamera(nullptr, false);
        CSceneCameraProjection cProjection(&cGrid, &sView);
        cProjection.SetSceneCamera(&cCamera);
        cProjection.SetSize(500, 500);
        cProjection.m_fAspectRatio = 1.0f;
        // Starts from the whole view; ApplyProjection then narrows the GL viewport to the camera's
        // picture.
        glViewport(0, 0, 500, 500);
        cProjection.ApplyProjection(false);
        GLint anViewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, anViewport);
        EXPECT_EQ(anViewport[0], 0);
        // At 16:9 a width of 500 gives a height of 281.25, cut to 281. The rest, 219, is halved
        // and cut to 109.
        EXPECT_EQ(anViewport[1], 109);
        EXPECT_EQ(anViewport[2], 500);
        EXPECT_EQ(anViewport[3], 281);
        ExpectBar(cProjection.m_aBars[0], 0, 0, 500, 109);
        // The upper bar is measured from the top edge, 500 - 109 = 391, and so has the same height
        // as the lower one.
        ExpectBar(cProjection.m_aBars[1], 0, 391, 500, 500);
        EXPECT_FALSE(sView.m_bOrthographic);
        EXPECT_EQ(sView.m_pSceneCamera, &cCamera);
        // The test sets neither plane row, so these are the values of a camera with default
        // settings.
        EXPECT_FLOAT_EQ(sView.m_fNearPlane, 0.01f);
        EXPECT_FLOAT_EQ(sView.m_fFarPlane, 100.0f);
    }

    // An orthographic camera of 10 x 5 in a square view shows x from -5 to 5 and y from -2.5 to 7.5.
    {
        CSceneCamera cCamera(nullptr, true);
        SetReal(cCamera, "Settings:Width", 10.0);
        SetReal(cCamera, "Settings:Height", 5.0);
        CSceneCameraProjection cProjection(&cGrid, &sView);
        cProjection.SetSceneCamera(&cCamera);
        cProjection.SetSize(400, 400);
        cProjection.m_fAspectRatio = 1.0f;
        glViewport(0, 0, 400, 400);
        // The box stands on the camera's origin, so it covers y from 0 to 5. The square view needs
        // 10 units of height for its 10 of width and adds 2.5 below and above.
        cProjection.ApplyProjection(false);
        // OpenGL returns the matrix column by column: 0 and 5 hold the scales, 12 and 13 the
        // shifts in x and y.
        GLfloat afProjection[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
        // x' = 2x / 10, y' = (2y - (7.5 - 2.5)) / 10.
        EXPECT_NEAR(afProjection[0], 0.2f, 1e-6f);
        EXPECT_NEAR(afProjection[5], 0.2f, 1e-6f);
        EXPECT_NEAR(afProjection[12], 0.0f, 1e-6f);
        EXPECT_NEAR(afProjection[13], -0.5f, 1e-6f);
        // 400 pixels for 10 units make 40 per unit. The box's top at y = 5 lies 7.5 units above
        // the lower edge, at pixel 300, and its foot at pixel 100. The upper bar comes first here,
        // whereas the perspective case lists the lower one first.
        ExpectBar(cProjection.m_aBars[0], 0, 300, 400, 400);
        ExpectBar(cProjection.m_aBars[1], 0, 0, 400, 100);
        EXPECT_TRUE(sView.m_bOrthographic);
    }

    // Without a camera: the unit square and the error name.
    CSceneCameraProjection cEmpty(&cGrid, &sView);
    cEmpty.ApplyProjection(false);
    EXPECT_EQ(cEmpty.GetName(), "Camera Projection (ERROR: no camera)");
    // The first block put its camera into this shared record. A view without a camera must leave
    // null here, because the cameras of both blocks are already destroyed.
    EXPECT_EQ(sView.m_pSceneCamera, nullptr);
}

TEST_F(CGLTest, CameraViewKindsAreMadeByTheDisplaySystemAndKeepTheirName)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    // SetProjectionType below takes no view number and works on the active view, so view 0 has to
    // be active for GetProjection(0) to show the result. SetViewProjection names its view itself.
    cSystem.m_nActiveView = 0;

    cSystem.SetViewProjection(0, eProjectionSceneCamera);
    EXPECT_EQ(cSystem.GetProjection(0)->GetKind(), eProjectionSceneCamera);
    EXPECT_TRUE(cSystem.GetProjection(0)->IsSceneCameraProjection());

    cSystem.SetProjectionType(eProjectionFbxCamera, nullptr, "ShotCam");
    CProjection* pFbx = cSystem.GetProjection(0);
    ASSERT_EQ(pFbx->GetKind(), eProjectionFbxCamera);
    EXPECT_EQ(pFbx->GetName(), "ShotCam");
    // A view made from just a name has no aspect to offer and answers -1, which no real aspect
    // ratio can be.
    EXPECT_FLOAT_EQ(pFbx->GetSafeFrameAspect(), -1.0f);

    // The name survives the view's record; an empty name reads back as the fallback.
    EyeMasterXMLInterface cXml;
    ASSERT_TRUE(cXml.LoadFromString("<View/>"));
    // Save writes into the <View> document held in memory, and Load reads from the same object, so
    // the round trip needs no file.
    pFbx->Save(&cXml);
    EyeGrid cGrid;
    SViewState sView;
    CFbxCamera cRead(&cGrid, &sView);
    EXPECT_EQ(cRead.GetName(), "FbxCamera");
    EXPECT_TRUE(cRead.Load(&cXml));
    EXPECT_EQ(cRead.GetName(), "ShotCam");
}

TEST(SceneCameraTest, TheModelMakesCaptureCamerasOfThisClass)
{
    CScopedShaderApp cApp;
    CTreeModel cModel;
    CSceneCamera* pOrtho = cModel.CreateSceneCamera(true);
    CSceneCamera* pPerspective = cModel.CreateSceneCamera(false);
    ASSERT_NE(pOrtho, nullptr);
    ASSERT_NE(pPerspective, nullptr);
    EXPECT_TRUE(pOrtho->IsOrthographic());
    EXPECT_FALSE(pPerspective->IsOrthographic());
    EXPECT_EQ(pOrtho->GetName(), "Ortho camera");
    // The lookup must give back the very same object, not merely a camera with equal settings.
    EXPECT_EQ(GetSceneCameraObject(pPerspective), pPerspective);
    EXPECT_EQ(pPerspective->GetClassName(), "SceneCamera");
    // Indices count from 0 in the order of creation, so the second camera has index 1.
    EXPECT_EQ(cModel.GetSceneCameraIndex(pPerspective), 1);
    // A camera must not enlarge the scene's bounds, or placing one far away would change what a
    // view shows when it fits the whole scene.
    EXPECT_FALSE(pOrtho->ContributesToBounds());
}

TEST(SceneCameraTest, ViewsSetUpADroppedCameraToShowWhatTheyShow)
{
    CScopedShaderApp cApp;
    EyeGrid cGrid;
    SViewState sView;
    const EyeBounds cScene(EyeVec3(-1.0f, -2.0f, -3.0f), EyeVec3(3.0f, 6.0f, 9.0f));
    // Turns a direction of the camera's own axes into world space, without its position, and
    // compares it with the expected world direction.
    auto ExpectAxis = [](CSceneCamera& rCamera, const EyeVec3& vLocal, const EyeVec3& vWorld)
    {
        const EyeVec3 vTurned = rCamera.GetWorldMatrix().TransformVector(vLocal);
        EXPECT_NEAR(vTurned.x, vWorld.x, 1e-4f);
        EXPECT_NEAR(vTurned.y, vWorld.y, 1e-4f);
        EXPECT_NEAR(vTurned.z, vWorld.z, 1e-4f);
    };
    struct SPlane
    {
        int32_t nKind;
        EyeVec3 vPosition;
        EyeVec3 vLocalY; // where the camera's +Y points (the picture's up)
        EyeVec3 vLocalX;
    };
    // View rectangle u -2..4, v 1..5: width 6, height 4, the camera at (centre u, minimum v) and the
    // scene's centre in depth.
    for (const SPlane& p : {SPlane{eProjectionXYPlane, {1, 1, 3}, {0, 1, 0}, {1, 0, 0}},
                            SPlane{eProjectionXZPlane, {1, 2, 1}, {0, 0, 1}, {1, 0, 0}},
                            SPlane{eProjectionYZPlane, {1, 1, 1}, {0, 0, 1}, {0, 1, 0}}})
    {
        // The scene's centre is (1, 2, 3), and the view's rectangle gives u = 1 and v = 1. XY
        // takes its depth from z and stands at (1, 1, 3), XZ from y at (1, 2, 1), YZ from x at (1,
        // 1, 1).
        SCOPED_TRACE(p.nKind);
        std::unique_ptr<CProjection> pPlane;
        if (p.nKind == eProjectionXYPlane)
            pPlane = std::make_unique<CXYPlane>(&cGrid, &sView);
        else if (p.nKind == eProjectionXZPlane)
            pPlane = std::make_unique<CXZPlane>(&cGrid, &sView);
        else
            pPlane = std::make_unique<CYZPlane>(&cGrid, &sView);
        // The box is given as minimum u, minimum v, maximum u, maximum v. The camera stands at the
        // minimum v and not at the centre because an orthographic camera's box rises from its
        // origin.
        cGrid.SetView(SGridBox(-2.0f, 1.0f, 4.0f, 5.0f));
        // Built as the opposite kind, so the check below proves that matching changes it.
        CSceneCamera cCamera(nullptr, false);
        pPlane->MatchSceneCamera(&cCamera, cScene);
        EXPECT_TRUE(cCamera.IsOrthographic());
        EXPECT_FLOAT_EQ(cCamera.m_fWidth, 6.0f);
        EXPECT_FLOAT_EQ(cCamera.m_fHeight, 4.0f);
        // Matching also selects the camera.
        EXPECT_TRUE(cCamera.IsSelected());
        const EyeVec3 vAt = cCamera.GetTranslation();
        EXPECT_NEAR(vAt.x, p.vPosition.x, 1e-5f);
        EXPECT_NEAR(vAt.y, p.vPosition.y, 1e-5f);
        EXPECT_NEAR(vAt.z, p.vPosition.z, 1e-5f);
        // For an orthographic camera +Y is up in the picture. In the perspective case further down
        // +Y is the direction of view and +Z is up.
        ExpectAxis(cCamera, EyeVec3(0, 1, 0), p.vLocalY);
        ExpectAxis(cCamera, EyeVec3(1, 0, 0), p.vLocalX);
    }

    // A perspective view: the camera stands at the eye, +Y along the view, +Z up.
    CPerspective cPerspective(&cGrid, &sView);
    // No frame is drawn in this test, so the view record that MatchSceneCamera reads is filled by
    // hand: field of view, clip planes, eye, direction and up.
    sView.m_fFieldOfView = 30.0f;
    sView.m_fNearPlane = 0.5f;
    sView.m_fFarPlane = 80.0f;
    const float afEye[3] = {1, 2, 3}, afDirection[3] = {-1, 0, 0}, afUp[3] = {0, 1, 0};
    std::copy(afEye, afEye + 3, sView.m_afEye);
    std::copy(afDirection, afDirection + 3, sView.m_afDirection);
    std::copy(afUp, afUp + 3, sView.m_afUp);
    // Starts orthographic this time, so the switch to perspective is proved as well.
    CSceneCamera cCamera(nullptr, true);
    cPerspective.MatchSceneCamera(&cCamera, cScene);
    EXPECT_FALSE(cCamera.IsOrthographic());
    // Read through the property rows, so the matched values must have reached the rows and not
    // just the camera's fields.
    EXPECT_FLOAT_EQ(cCamera.FindProperty("Settings:FOV")->GetReal(), 30.0);
    EXPECT_FLOAT_EQ(cCamera.FindProperty("Settings:Far")->GetReal(), 80.0);
    EXPECT_NEAR(cCamera.GetTranslation().z, 3.0f, 1e-6f);
    // The view looks along -X with +Y up, so the camera's +Y must turn to -X and its +Z to the
    // world's +Y.
    ExpectAxis(cCamera, EyeVec3(0, 1, 0), EyeVec3(-1, 0, 0));
    ExpectAxis(cCamera, EyeVec3(0, 0, 1), EyeVec3(0, 1, 0));
}
