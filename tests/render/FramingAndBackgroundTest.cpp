// Framing, clip planes and projection switching of the 3D display system, with and without a model;
// the view background's image loading, its constants and what a tree window shows behind the tree.

#include "support/ShaderTestSupport.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeMouseState.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
#include "platform/GLContext.h"
#include "platform/OpenGL.h"
#include "render/3dCamera.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "support/GeneratorTestKinds.h"
#include "support/TestEnvironment.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QImage>
#include <QResizeEvent>

namespace
{
class CFramedBox : public EyeDisplayObject
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid{0x5ce9e0c2, 0x3, 0x4, {8, 7, 6, 5, 4, 3, 2, 1}}; }
    std::string GetClassName() const override { return "FramedBox"; }
};

// A box that asks to be framed along its own axes.
class CAxisFramedBox : public CFramedBox
{
  public:
    void GetZoomAxes(EyeVec3& rRight, EyeVec3& rUp) override
    {
        rRight = m_vRight;
        rUp = m_vUp;
    }
    EyeVec3 m_vRight{1.0f, 0.0f, 0.0f};
    EyeVec3 m_vUp{0.0f, 1.0f, 1.0f};
};

bool IsFinite(const EyeVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

EyeVec3 FramingCameraPosition(Eye3dCamera* pCamera)
{
    EyeMatrix4 m;
    m.SetIdentity();
    pCamera->GetMatrix(m);
    return MatrixColumn(m, 3);
}

EyeVec3 FramingCameraForward(Eye3dCamera* pCamera)
{
    EyeMatrix4 m;
    m.SetIdentity();
    pCamera->GetMatrix(m);
    return (-MatrixColumn(m, 2)).Normalized();
}
} // namespace

TEST(FramingTest, EveryKindOfSceneGetsFiniteFramingAndClipPlanes)
{
    CScopedShaderApp cApp;
    struct SCase
    {
        const char* szName;
        bool bModel;
        bool bPoint;
        EyeBounds cExpectedExtents;
    };
    const EyeBounds cDefault(EyeVec3(-20, -20, -5), EyeVec3(20, 20, 50));
    const SCase aCases[] = {
        // Nothing at all: the default box enlarged five times about its centre.
        {"no objects", false, false, EyeBounds(EyeVec3(-100, -100, -115), EyeVec3(100, 100, 160))},
        // A model without geometry: the default box itself.
        {"empty model", true, false, cDefault},
        // A point-sized object: a 0.2 box around it.
        {"point object", false, true, EyeBounds(EyeVec3(4.9f, 4.9f, 4.9f), EyeVec3(5.1f, 5.1f, 5.1f))},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        C3dDisplaySystem cSystem(nullptr);
        CTreeModel cModel;
        CFramedBox cPoint;
        if (c.bModel)
        {
            cSystem.m_pTreeModel = &cModel;
            cSystem.AddObject(&cModel);
        }
        if (c.bPoint)
        {
            cPoint.SetBoundingBox(EyeBounds(EyeVec3(5, 5, 5), EyeVec3(5, 5, 5)));
            cSystem.AddObject(&cPoint);
        }
        cSystem.m_nWidth = 320;
        cSystem.m_nHeight = 240;
        cSystem.ZoomAll();
        cSystem.ApplyClipPlanes();
        const EyeBounds cExtents = cSystem.GetProjection(2)->GetExtents();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(cExtents.vMin[i], c.cExpectedExtents.vMin[i], 1e-4f) << i;
            EXPECT_NEAR(cExtents.vMax[i], c.cExpectedExtents.vMax[i], 1e-4f) << i;
        }
        for (int v = 0; v < 4; ++v)
        {
            const SViewState* s = cSystem.GetViewState(v);
            EXPECT_TRUE(std::isfinite(s->m_fNearPlane) && std::isfinite(s->m_fFarPlane)) << v;
            EXPECT_GT(s->m_fNearPlane, 0.0f) << v;
            EXPECT_GT(s->m_fFarPlane, s->m_fNearPlane) << v;
        }
        Eye3dCamera* pCamera = cSystem.GetProjection(2)->GetCamera();
        ASSERT_NE(pCamera, nullptr);
        EXPECT_TRUE(IsFinite(FramingCameraPosition(pCamera)));
        EXPECT_TRUE(IsFinite(FramingCameraForward(pCamera)));
        // The framed box lies in front of the camera.
        const EyeVec3 vToCentre = c.cExpectedExtents.GetCenter() - FramingCameraPosition(pCamera);
        EXPECT_GT(vToCentre.Dot(FramingCameraForward(pCamera)), 0.0f);
        if (c.bModel)
        {
            // The automatic planes come from the default box's diagonal.
            const float fDiagonal = cDefault.GetSize().Length();
            EXPECT_FLOAT_EQ(cSystem.m_fAutomaticNear, 0.001f * fDiagonal);
            EXPECT_FLOAT_EQ(cSystem.m_fAutomaticFar, 12.0f * fDiagonal);
        }
    }
}

TEST(FramingTest, AutomaticPlanesFollowTheSceneUnlessTheViewIsLocked)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    CFramedBox cBox;
    // A box whose diagonal is 10.
    cBox.SetBoundingBox(EyeBounds(EyeVec3(0, 0, 0), EyeVec3(10.0f / 3, 20.0f / 3, 20.0f / 3)));
    cSystem.AddObject(&cBox);
    cSystem.UpdateAutomaticClipPlanes();
    EXPECT_NEAR(cSystem.m_fAutomaticNear, 0.01f, 1e-5f);
    EXPECT_NEAR(cSystem.m_fAutomaticFar, 120.0f, 1e-3f);
    cSystem.m_fNearScale = 2.0f;
    cSystem.ApplyClipPlanes();
    EXPECT_NEAR(cSystem.GetViewState(1)->m_fNearPlane, 0.02f, 1e-5f);

    // A locked active view ignores framing: neither the scene box nor the planes change.
    cBox.SetBoundingBox(EyeBounds(EyeVec3(0, 0, 0), EyeVec3(100, 100, 100)));
    cSystem.GetProjection(cSystem.m_nActiveView)->m_bLocked = true;
    const EyeBounds cBefore = cSystem.m_boxScene;
    cSystem.ZoomAll();
    cSystem.ZoomSelected(true);
    EXPECT_EQ(cSystem.m_boxScene, cBefore);
    EXPECT_NEAR(cSystem.m_fAutomaticFar, 120.0f, 1e-3f);
    cSystem.GetProjection(cSystem.m_nActiveView)->m_bLocked = false;
    cSystem.ZoomAll();
    EXPECT_NEAR(cSystem.m_fAutomaticFar, 12.0f * std::sqrt(3.0f) * 100.0f, 0.1f);
}

TEST(FramingTest, ZoomSelectedFramesTheSelectionOrNothing)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    CFramedBox cFar, cNear;
    cFar.SetBoundingBox(EyeBounds(EyeVec3(39, -1, -1), EyeVec3(41, 1, 1)));
    cNear.SetBoundingBox(EyeBounds(EyeVec3(-1, -1, -1), EyeVec3(1, 1, 1)));
    cSystem.AddObject(&cFar);
    cSystem.AddObject(&cNear);
    cSystem.m_nWidth = 320;
    cSystem.m_nHeight = 240;
    cSystem.ZoomAll();
    Eye3dCamera* pCamera = cSystem.GetActiveCamera();
    const EyeVec3 vBefore = FramingCameraPosition(pCamera);

    // Nothing selected: nothing moves.
    cSystem.ZoomSelected(true);
    EXPECT_EQ(FramingCameraPosition(pCamera), vBefore);

    // The far box selected: the camera looks at it from closer than it looked at both.
    cFar.SetSelected(true);
    cSystem.ZoomSelected(true);
    const EyeVec3 vAfter = FramingCameraPosition(pCamera);
    const EyeVec3 vToFar = EyeVec3(40, 0, 0) - vAfter;
    EXPECT_NEAR(vToFar.Normalized().Dot(FramingCameraForward(pCamera)), 1.0f, 1e-3f);
    EXPECT_LT(vToFar.Length(), (EyeVec3(20, 0, 0) - vBefore).Length());
}

TEST(FramingTest, ProjectionSwitchingKeepsBackgroundAndExtentsAndRefusesUnknownKinds)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_nWidth = 320;
    cSystem.m_nHeight = 240;
    cSystem.m_nActiveView = 0;
    CProjection* pPlane = cSystem.GetProjection(0);
    ASSERT_EQ(pPlane->GetKind(), eProjectionXYPlane);

    // The kind it already has: the same object stays.
    cSystem.SetProjectionType(eProjectionXYPlane, nullptr, nullptr);
    EXPECT_EQ(cSystem.GetProjection(0), pPlane);

    // Unknown kinds print their message and change nothing.
    struct SRefused
    {
        int32_t nKind;
        bool bView;
        const char* szMessage;
    };
    for (const SRefused& r : {SRefused{5, false, "<error>[INTERNAL ERROR] Invalid projection type [5]\n"},
                              SRefused{9, false, "<error>[INTERNAL ERROR] Invalid projection type [9]\n"},
                              SRefused{7, true, "<error>Invalid projection type (projection unchanged)."}})
    {
        SCOPED_TRACE(r.nKind);
        CCapturedOutput cOutput(false);
        if (r.bView)
            cSystem.SetViewProjection(0, r.nKind);
        else
            cSystem.SetProjectionType(r.nKind, nullptr, nullptr);
        EXPECT_EQ(cOutput.Text(), r.szMessage);
        EXPECT_EQ(cSystem.GetProjection(0), pPlane);
    }

    // A new kind replaces the projection and keeps its background switch and extents.
    pPlane->m_bShowBackground = false;
    const EyeBounds cExtents = pPlane->GetExtents();
    cSystem.SetProjectionType(eProjectionPerspective, nullptr, nullptr);
    CProjection* pNew = cSystem.GetProjection(0);
    EXPECT_EQ(pNew->GetKind(), eProjectionPerspective);
    EXPECT_FALSE(pNew->m_bShowBackground);
    EXPECT_EQ(pNew->GetExtents(), cExtents);
    cSystem.ToggleBackground();
    EXPECT_TRUE(pNew->m_bShowBackground);
    cSystem.SetViewProjection(0, eProjectionYZPlane);
    EXPECT_EQ(cSystem.GetProjection(0)->GetKind(), eProjectionYZPlane);
    EXPECT_TRUE(cSystem.GetProjection(0)->m_bShowBackground);

    // Kind 4 without any scene camera: a perspective view framing everything.
    cSystem.SetProjectionType(eProjectionCamera, nullptr, nullptr);
    EXPECT_EQ(cSystem.GetProjection(0)->GetKind(), eProjectionPerspective);

    // A camera handle that matches no camera.
    CCapturedOutput cOutput(false);
    cSystem.SetCameraByPointer(3);
    EXPECT_NE(cOutput.Text().find("Camera not found (projection unchanged)\n"), std::string::npos);
}

TEST(FramingTest, ViewsThroughLockedAndFrozenCameras)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_nWidth = 320;
    cSystem.m_nHeight = 240;
    C3dCamera cCamera;
    cCamera.SetTranslation(EyeVec3(0, -30, 5));
    const EyeVec3 vCamera = FramingCameraPosition(&cCamera);

    // Looking through a camera again replaces the projection even though the kind is the same.
    cSystem.SetProjectionType(eProjectionCamera, &cCamera, nullptr);
    CProjection* pFirst = cSystem.GetProjection(cSystem.m_nActiveView);
    ASSERT_EQ(pFirst->GetKind(), eProjectionCamera);
    cSystem.SetProjectionType(eProjectionCamera, &cCamera, nullptr);
    EXPECT_NE(cSystem.GetProjection(cSystem.m_nActiveView), pFirst);

    EyeMouseState cMouse;
    cMouse.SetPosition(EyeVec2(100, 100));
    // "Locked": navigation does not reach the view.
    cCamera.m_pFrozen->SetInt(2);
    EXPECT_FALSE(cSystem.DetachCameraView());
    cSystem.OnMouseWheel(&cMouse, 120);
    EXPECT_EQ(FramingCameraPosition(&cCamera), vCamera);
    EXPECT_EQ(cSystem.GetActiveProjectionKind(), eProjectionCamera);

    // "Frozen": the view becomes a perspective view of its own, placed at the camera; the camera stays.
    cCamera.m_pFrozen->SetInt(1);
    EXPECT_TRUE(cSystem.DetachCameraView());
    EXPECT_EQ(cSystem.GetActiveProjectionKind(), eProjectionPerspective);
    EXPECT_EQ(FramingCameraPosition(&cCamera), vCamera);
    const EyeVec3 vOwn = FramingCameraPosition(cSystem.GetActiveCamera());
    EXPECT_NEAR((vOwn - vCamera).Length(), 0.0f, 1e-3f);
}

// Removing the camera a view looks through leaves a perspective view that frames the scene as
// ZoomAll frames it in a fresh view; the view keeps its background flag.
TEST(FramingTest, RemovingTheViewedCameraFramesTheView)
{
    CScopedShaderApp cApp;
    auto Prepare = [](C3dDisplaySystem& rSystem, CFramedBox& rBox)
    {
        rSystem.m_nWidth = 320;
        rSystem.m_nHeight = 240;
        rBox.SetBoundingBox(EyeBounds(EyeVec3(40, 40, 0), EyeVec3(44, 46, 8)));
        rSystem.AddObject(&rBox);
    };
    // The reference: a fresh perspective view framing the box.
    C3dDisplaySystem cReference(nullptr);
    CFramedBox cReferenceBox;
    Prepare(cReference, cReferenceBox);
    cReference.ZoomAll(false);
    const EyeVec3 vFramed = FramingCameraPosition(cReference.GetActiveCamera());

    C3dDisplaySystem cSystem(nullptr);
    CFramedBox cBox;
    Prepare(cSystem, cBox);
    C3dCamera cCamera;
    cCamera.SetTranslation(EyeVec3(0, -30, 5));
    cSystem.AddObject(&cCamera);
    cSystem.SetProjectionType(eProjectionCamera, &cCamera, nullptr);
    ASSERT_EQ(cSystem.GetActiveProjectionKind(), eProjectionCamera);
    cSystem.GetProjection(cSystem.m_nActiveView)->m_bShowBackground = true;
    cSystem.RemoveObject(&cCamera);
    ASSERT_EQ(cSystem.GetActiveProjectionKind(), eProjectionPerspective);
    EXPECT_TRUE(cSystem.GetProjection(cSystem.m_nActiveView)->m_bShowBackground);
    const EyeVec3 vAfter = FramingCameraPosition(cSystem.GetActiveCamera());
    EXPECT_NEAR((vAfter - vFramed).Length(), 0.0f, 1e-3f * vFramed.Length())
        << vAfter.x << ", " << vAfter.y << ", " << vAfter.z;
}

// ---------------------------------------------------------------------------------------------
// Background

TEST_F(CGLTest, BackgroundImageScaleOnTheViewPerStyle)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_nImageWidth = 1000;
    cSystem.m_nImageHeight = 500;
    SViewState sState;
    sState.m_auiViewSize[0] = 800;
    sState.m_auiViewSize[1] = 600;
    struct SCase
    {
        int32_t nStyle;
        float x, y;
    };
    // c = 600 / 500 = 1.2, d = 800 / 1000 = 0.8, so c = 1.5 and d = 1.
    for (const SCase& c : {SCase{2, 1.0f / 1.5f, 1.0f}, SCase{3, 1.0f, 1.5f}, SCase{4, 1.0f, 1.0f},
                           SCase{5, -1.0f, 0.5f}, SCase{1, 1.0f, 1.5f}})
    {
        SCOPED_TRACE(c.nStyle);
        cSystem.m_nBackgroundStyle = c.nStyle;
        cSystem.SetupBackgroundConstants(&sState);
        EXPECT_NEAR(g_cConstantBuffer.m_afValues[175], c.x, 1e-5f);
        EXPECT_NEAR(g_cConstantBuffer.m_afValues[176], c.y, 1e-5f);
    }
}

TEST_F(CGLTest, BackgroundSolidColourConstantsAndLabelColours)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    SViewState sState;
    sState.m_auiViewSize[0] = sState.m_auiViewSize[1] = 100;
    struct SCase
    {
        const char* szName;
        int32_t nStyle;
        bool bOrthographic;
        float fRed;
        bool bSolid;
        float fLabel;
    };
    const SCase aCases[] = {
        // Dark solid: light labels (sRGB 0.3 is linear 0.073).
        {"dark solid", 1, false, 0.3f, true, 0.75f},
        {"bright solid", 1, false, 0.6f, true, 0.25f},
        // A plane view always shows the solid colour, whatever the style.
        {"panorama in a plane view", 5, true, 0.3f, true, 0.75f},
        {"panorama", 5, false, 0.3f, false, 0.25f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        g_cConstantBuffer.ResetToDefaults();
        const float afColor[4] = {c.fRed, 0.5f, 0.2f, 1.0f};
        cSystem.SetBackgroundColor(afColor);
        cSystem.m_nBackgroundStyle = c.nStyle;
        sState.m_bOrthographic = c.bOrthographic;
        cSystem.SetupBackgroundConstants(&sState);
        const float* f = g_cConstantBuffer.m_afValues;
        // The colour as set, and in linear space.
        EXPECT_FLOAT_EQ(f[450], c.fRed);
        EXPECT_NEAR(f[426], std::pow((c.fRed + 0.055f) / 1.055f, 2.4f), 1e-5f);
        EXPECT_EQ(f[416], c.bSolid ? 1.0f : 0.0f);
        EXPECT_EQ(f[118], c.bSolid ? -1.0f : f[426]);
        for (int v = 0; v < 4; ++v)
            EXPECT_FLOAT_EQ(cSystem.GetProjection(v)->m_vecLabelColor[0], c.fLabel) << v;
    }
}

TEST_F(CGLTest, BackgroundPassCarriesTheShadowTransformAndGivesBorrowedRegistersBack)
{
    CScopedShaderApp cApp;
    STestTree sTree;
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_pTreeModel = &sTree.model;
    for (int i = 0; i < 16; ++i)
        sTree.model.m_afLightViewProjection[i] = float(i + 1);
    // The model's shadow map: the background pass puts it on the shadow unit with the transform.
    GLuint uiShadowMap = 0;
    glGenTextures(1, &uiShadowMap);
    sTree.model.m_uiShadowTexture = uiShadowMap;
    for (bool bOrthographic : {false, true})
    {
        SCOPED_TRACE(bOrthographic);
        g_cConstantBuffer.ResetToDefaults();
        g_cConstantBuffer.SetTexture(0, 6, false, false);
        float* f = g_cConstantBuffer.m_afValues;
        f[99] = 5.0f;
        f[124] = 0.5f;
        f[112] = 0.25f;
        CProjection* pProjection = cSystem.GetProjection(bOrthographic ? 0 : 2);
        // The view's record as its projection leaves it once applied.
        pProjection->m_pViewState->m_bOrthographic = bOrthographic;
        cSystem.DrawBackground(pProjection);
        // The shadow transform reaches the background program; the light and eye registers the
        // background borrows are back as they were.
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(f[48 + i], float(i + 1)) << i;
        EXPECT_FLOAT_EQ(f[99], 5.0f);
        EXPECT_FLOAT_EQ(f[124], 0.5f);
        EXPECT_FLOAT_EQ(f[112], 0.25f);
        EXPECT_FLOAT_EQ(f[101], 1.0f);
        GLint nBound = 0;
        glActiveTexture(GL_TEXTURE6);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(GLuint(nBound), uiShadowMap);
    }
    g_cConstantBuffer.SetTexture(0, 6, false, false);
    sTree.model.m_uiShadowTexture = 0;
    glDeleteTextures(1, &uiShadowMap);
}

TEST_F(CGLTest, BackgroundImageLoadsOnceIntoAPowerOfTwoTexture)
{
    CScopedShaderApp cApp;
    // A light preset is found under the application's data folder by its bare name.
    QDir().mkpath(QString::fromStdString(cApp.Path("app_data/light_presets")));
    QImage cImage(1000, 500, QImage::Format_RGB32);
    cImage.fill(QColor(0, 200, 0));
    ASSERT_TRUE(cImage.save(QString::fromStdString(cApp.Path("app_data/light_presets/Field.jpg")), "JPG"));

    C3dDisplaySystem cSystem(nullptr);
    cSystem.InitializeGraphics();
    cSystem.m_strPendingImage = "Field.jpg";
    cSystem.LoadEnvironmentMap(cSystem.GetProjection(2));
    EXPECT_TRUE(cSystem.m_strPendingImage.empty());
    ASSERT_NE(cSystem.m_uiBackgroundTexture, 0u);
    EXPECT_EQ(cSystem.m_nImageWidth, 1000);
    EXPECT_EQ(cSystem.m_nImageHeight, 500);
    GLint nWidth = 0, nHeight = 0, nFormat = 0;
    glBindTexture(GL_TEXTURE_2D, cSystem.m_uiBackgroundTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &nHeight);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &nFormat);
    EXPECT_EQ(nWidth, 1024);
    EXPECT_EQ(nHeight, 512);
    EXPECT_EQ(nFormat, GL_RGB16F);
    // The texels are linear: sRGB 200 / 255 is 0.578.
    std::vector<float> vTexels(size_t(1024) * 512 * 3);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, vTexels.data());
    const size_t nMiddle = (size_t(256) * 1024 + 512) * 3;
    EXPECT_NEAR(vTexels[nMiddle + 1], 0.578f, 0.02f);
    EXPECT_NEAR(vTexels[nMiddle + 0], 0.0f, 0.01f);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Another frame with nothing pending keeps the texture.
    const GLuint uiTexture = cSystem.m_uiBackgroundTexture;
    cSystem.LoadEnvironmentMap(cSystem.GetProjection(2));
    EXPECT_EQ(cSystem.m_uiBackgroundTexture, uiTexture);

    // "-*-" drops the image; an unreadable file leaves none either.
    for (const char* szPath : {"-*-", "Missing.png"})
    {
        SCOPED_TRACE(szPath);
        cSystem.m_strPendingImage = szPath;
        cSystem.LoadEnvironmentMap(cSystem.GetProjection(2));
        EXPECT_EQ(cSystem.m_uiBackgroundTexture, 0u);
        EXPECT_EQ(cSystem.m_nImageWidth, 1);
        EXPECT_EQ(cSystem.m_nImageHeight, 1);
        EXPECT_TRUE(cSystem.m_strPendingImage.empty());
    }
    cSystem.ReleaseGraphics();
}

// A tree window shows its background colour or its image behind the tree.
TEST(ViewBackgroundTest, TreeWindowShowsTheChosenBackground)
{
    std::unique_ptr<CDocumentTestApp> pApp = CDocumentTestApp::Install();
    QTemporaryDir cDir;
    QImage cImage(64, 32, QImage::Format_RGB32);
    cImage.fill(QColor(0, 200, 0));
    const QString strImage = cDir.filePath("Green.png");
    ASSERT_TRUE(cImage.save(strImage, "PNG"));

    CTreeWindow* pWindow = new CTreeWindow;
    CDisplaySystemGroupWidget cGroup(pWindow, nullptr, CompatibilitySurfaceFormat(), nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();
    const QSize cSize(160, 120);
    pView->resize(cSize);
    pView->grabFramebuffer();
    QResizeEvent cResize(cSize, QSize());
    QApplication::sendEvent(pView, &cResize);
    while (pView->GetStartFrames() > 0)
        pView->grabFramebuffer();

    struct SCase
    {
        const char* szName;
        int nStyle;
        bool bImage;
        QColor cExpected;
    };
    const SCase aCases[] = {
        {"solid colour", 1, false, QColor(0x6F, 0x7E, 0x8E)},
        {"full frame image", 2, true, QColor(0, 200, 0)},
        {"image dropped", 2, false, QColor(0x6F, 0x7E, 0x8E)},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        pWindow->GetWindowProperty(CTreeWindow::ePropBackgroundStyle)->SetInt(c.nStyle);
        pWindow->GetWindowProperty(CTreeWindow::ePropBackgroundImage)
            ->SetString(c.bImage ? strImage.toStdString() : std::string());
        pWindow->Compute();
        pView->grabFramebuffer();
        const QImage cPicture = pView->grabFramebuffer();
        // The right edge a third down from the top, away from the label, the status line and the grid.
        const QColor cPixel = cPicture.pixelColor(cPicture.width() - 4, cPicture.height() / 3);
        EXPECT_NEAR(cPixel.red(), c.cExpected.red(), 8);
        EXPECT_NEAR(cPixel.green(), c.cExpected.green(), 8);
        EXPECT_NEAR(cPixel.blue(), c.cExpected.blue(), 8);
    }
}

TEST(FramingTest, SceneCamerasByHandleMouseRayAndDoubleClickFraming)
{
    CScopedShaderApp cApp;
    C3dDisplaySystem cSystem(nullptr);
    cSystem.m_nWidth = 320;
    cSystem.m_nHeight = 240;
    C3dCamera cFirst, cSecond;
    cSystem.AddObject(&cFirst);
    cSystem.AddObject(&cSecond);
    // Handles count the scene cameras in order.
    cSystem.SetCameraByPointer(1);
    EXPECT_EQ(cSystem.GetActiveProjectionKind(), eProjectionCamera);
    EXPECT_EQ(cSystem.GetActiveCamera(), &cSecond);
    // Kind 4 without a camera while a camera view is shown keeps it.
    CProjection* pCameraView = cSystem.GetProjection(cSystem.m_nActiveView);
    cSystem.SetProjectionType(eProjectionCamera, nullptr, nullptr);
    EXPECT_EQ(cSystem.GetProjection(cSystem.m_nActiveView), pCameraView);
    cSystem.SetProjectionType(eProjectionPerspective, nullptr, nullptr);
    cSystem.RemoveObject(&cFirst);
    cSystem.RemoveObject(&cSecond);

    // A view whose matrices cannot be inverted gives the fallback ray and a warning.
    float afNear[3] = {}, afFar[3] = {};
    {
        CCapturedOutput cOutput(false);
        cSystem.GetMouseRay(afNear, afFar);
        EXPECT_EQ(cOutput.Text(), "<warning> Failed to compute automatic force location\n");
        EXPECT_EQ(EyeVec3(afNear[0], afNear[1], afNear[2]), EyeVec3(0, -10, 0));
        EXPECT_EQ(EyeVec3(afFar[0], afFar[1], afFar[2]), EyeVec3(0, 10, 0));
    }

    // A left double click without a pivot frames the active view again.
    EyeMouseState cMouse;
    cMouse.SetPosition(EyeVec2(100, 100));
    cSystem.ZoomAll();
    Eye3dCamera* pCamera = cSystem.GetActiveCamera();
    const EyeVec3 vFramed = FramingCameraPosition(pCamera);
    cSystem.OnMouseWheel(&cMouse, 480);
    ASSERT_GT((FramingCameraPosition(pCamera) - vFramed).Length(), 1e-3f);
    cMouse.SetMode(0);
    cSystem.m_bPivotValid = false;
    cSystem.OnMouseDoubleClick(&cMouse);
    EXPECT_NEAR((FramingCameraPosition(pCamera) - vFramed).Length(), 0.0f, 1e-3f);
}

TEST(FramingTest, TheLargestObjectChoosesTheFramingAxes)
{
    CScopedShaderApp cApp;
    struct SCase
    {
        const char* m_szName;
        EyeVec3 m_vRight;
        EyeVec3 m_vUp;
    };
    // The default axes, then a right axis that climbs (ZoomAll keeps only its height), then an up axis
    // lying in the ground plane.
    const SCase aCases[] = {{"default", EyeVec3(1, 0, 0), EyeVec3(0, 1, 1)},
                            {"climbing right", EyeVec3(0, 0, 8), EyeVec3(0, 1, 1)},
                            {"flat up", EyeVec3(1, 0, 0), EyeVec3(1, 1, 0)}};
    EyeVec3 avAll[3], avSelected[3];
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(aCases[i].m_szName);
        C3dDisplaySystem cSystem(nullptr);
        CAxisFramedBox cLarge;
        CFramedBox cSmall;
        cLarge.SetBoundingBox(EyeBounds(EyeVec3(-2, -2, 0), EyeVec3(2, 2, 6)));
        cSmall.SetBoundingBox(EyeBounds(EyeVec3(5, 5, 0), EyeVec3(6, 6, 1)));
        cLarge.m_vRight = aCases[i].m_vRight;
        cLarge.m_vUp = aCases[i].m_vUp;
        cSystem.AddObject(&cSmall);
        cSystem.AddObject(&cLarge);
        cSystem.m_nWidth = 320;
        cSystem.m_nHeight = 240;
        // The trackball looks along the framing axes (the standard navigation keeps its own turn).
        auto* pCamera = dynamic_cast<C3dCamera*>(cSystem.GetActiveCamera());
        ASSERT_NE(pCamera, nullptr);
        pCamera->m_pNavigationType->SetInt(1);
        pCamera->Compute();
        cSystem.ZoomAll();
        avAll[i] = FramingCameraForward(cSystem.GetActiveCamera());
        ASSERT_TRUE(IsFinite(avAll[i]));
        cLarge.SetSelected(true);
        cSmall.SetSelected(true);
        cSystem.ZoomSelected(true);
        avSelected[i] = FramingCameraForward(cSystem.GetActiveCamera());
        ASSERT_TRUE(IsFinite(avSelected[i]));
    }
    // Every choice of axes turns the view: the cameras look in clearly different directions.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
        {
            EXPECT_LT(avAll[i].Dot(avAll[j]), 0.999f) << i << " " << j;
            EXPECT_LT(avSelected[i].Dot(avSelected[j]), 0.999f) << i << " " << j;
        }
}
