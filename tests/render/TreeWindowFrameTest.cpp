// The tree window's frame with a sample model open: the status overlay counts the triangles the model
// draws, depth shadows darken the tree where the light is blocked, the level-of-detail gauge moves the
// level shown, and the frame leaves its light and transparency settings in the constant block.

#include "assets/Assets.h"
#include "assets/TextureFiltering.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "platform/GLContext.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "scene/Anchor.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <algorithm>
#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QResizeEvent>

#include <cstdlib>
#include <functional>

namespace
{
class TreeWindowFrameTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_pApp = CDocumentTestApp::Install(); }
    void TearDown() override
    {
        m_pGroup.reset();
        m_pApp->m_pDocument = nullptr;
        m_pApp.reset();
    }

    // Opens a sample into a window shown by a viewport widget of the given size and paints until
    // the tree is computed and drawn.
    CTreeWindow* OpenSample(const char* szName, const QSize& cSize = QSize(320, 400))
    {
        CTreeWindow* pWindow = new CTreeWindow;
        m_pApp->m_pDocument = pWindow;
        const std::string strPath = std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/" + szName;
        EXPECT_TRUE(pWindow->Open(strPath, false)) << strPath;
        m_pApp->m_pDocument = nullptr;
        m_pGroup = std::make_unique<CDisplaySystemGroupWidget>(pWindow, nullptr, CompatibilitySurfaceFormat(),
                                                               nullptr);
        m_pView = m_pGroup->GetView();
        m_pView->resize(cSize);
        m_pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(m_pView, &cResize);
        while (m_pView->GetStartFrames() > 0)
            m_pView->grabFramebuffer();
        Paint();
        Paint();
        return pWindow;
    }

    QImage Paint() { return m_pView->grabFramebuffer(); }

    // The value the statistics panel shows after "TOTAL:" (commas removed); -1 when there is none.
    static long long OverlayTotal(const CTreeWindow& rWindow)
    {
        const std::vector<SOverlayText>& vTexts = rWindow.GetOverlayTexts();
        for (size_t i = 0; i < vTexts.size(); ++i)
        {
            if (vTexts[i].m_strText != "TOTAL:")
                continue;
            for (size_t j = i + 1; j < vTexts.size(); ++j)
                if (vTexts[j].m_strText != "TOTAL:")
                {
                    std::string strDigits;
                    for (char c : vTexts[j].m_strText)
                        if (c != ',')
                            strDigits += c;
                    return std::atoll(strDigits.c_str());
                }
        }
        return -1;
    }

    // Triangles in the filled batches of every generator at full detail, counted from the batches.
    static long long BatchTriangles(CTreeModel& rModel)
    {
        long long nTriangles = 0;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            if (pGenerator->m_vGeometryBatches.empty())
                continue;
            for (const TGeometryBatchBucket& rBucket : pGenerator->m_vGeometryBatches.front())
                for (const auto& [key, pBatch] : rBucket)
                    if (key.m_nKind != eGeometryOverlayLines && key.m_nKind != eGeometryDarkOverlay &&
                        key.m_nKind != eGeometryEditOnly && !pBatch->IsEmpty())
                        nTriangles += pBatch->GetVisiblePrimitiveCount();
        }
        return nTriangles;
    }

    // Pixels whose colour differs clearly between two pictures, and their summed brightness in each.
    struct SPixelChange
    {
        int m_nChanged = 0;
        long long m_nBrightnessA = 0;
        long long m_nBrightnessB = 0;
    };
    static SPixelChange ComparePictures(const QImage& a, const QImage& b)
    {
        SPixelChange sChange;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
                const int nA = ca.red() + ca.green() + ca.blue(), nB = cb.red() + cb.green() + cb.blue();
                if (std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) +
                        std::abs(ca.blue() - cb.blue()) <=
                    30)
                    continue;
                ++sChange.m_nChanged;
                sChange.m_nBrightnessA += nA;
                sChange.m_nBrightnessB += nB;
            }
        return sChange;
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CDisplaySystemGroupWidget> m_pGroup;
    CDisplaySystemWidget* m_pView = nullptr;
};

TEST_F(TreeWindowFrameTest, StatisticsPanelCountsTheTrianglesTheModelDraws)
{
    for (const char* szSample : {"Broadleaf.gxm", "Conifer.gxm", "Sapling.gxm"})
    {
        SCOPED_TRACE(szSample);
        CTreeWindow* pWindow = OpenSample(szSample);
        CTreeModel& rModel = pWindow->m_cTreeModel;
        ASSERT_TRUE(rModel.m_bHasComputed);
        const long long nExpected = BatchTriangles(rModel);
        EXPECT_GT(nExpected, 100);
        EXPECT_EQ(OverlayTotal(*pWindow), nExpected);

        // The panel is headed for the whole model and names the branch row with its unit.
        const std::vector<SOverlayText>& vTexts = pWindow->GetOverlayTexts();
        ASSERT_FALSE(vTexts.empty());
        EXPECT_EQ(vTexts.front().m_strText, "POLYGONS - MODEL");
        bool bBranchRow = false;
        for (const SOverlayText& rText : vTexts)
            bBranchRow = bBranchRow ||
                         (rText.m_strText.find(" tris") != std::string::npos && rText.m_fY == vTexts[4].m_fY);
        EXPECT_EQ(vTexts[3].m_strText, "branches:");
        EXPECT_TRUE(bBranchRow);
        // The status line's background box hugs the bottom-right corner with its margin.
        const SOverlayRect& rBox = pWindow->m_rStatusBox;
        EXPECT_NEAR(rBox.m_fRight, 320.0f - 2.5f, 0.01f);
        EXPECT_NEAR(rBox.m_fBottom, 2.5f, 0.01f);
        EXPECT_GT(rBox.m_fTop, 14.0f);
        EXPECT_LT(rBox.m_fLeft, 200.0f);
        m_pGroup.reset();
    }
}

TEST_F(TreeWindowFrameTest, ClosingTheWindowFreesItsShadowMap)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm");
    Paint();
    const GLuint uiTexture = pWindow->m_uiShadowTexture;
    ASSERT_NE(uiTexture, 0u);
    m_pView->makeCurrent();
    ASSERT_TRUE(glIsTexture(uiTexture));
    m_pView->doneCurrent();
    m_pGroup.reset();

    // Textures live in the shared context group: the closed window's map must be gone from it.
    QOpenGLContext* pShared = QOpenGLContext::globalShareContext();
    ASSERT_NE(pShared, nullptr);
    QOffscreenSurface cSurface;
    cSurface.setFormat(pShared->format());
    cSurface.create();
    ASSERT_TRUE(pShared->makeCurrent(&cSurface));
    EXPECT_FALSE(glIsTexture(uiTexture));
    pShared->doneCurrent();
}

TEST_F(TreeWindowFrameTest, DepthShadowsDarkenTheTreeWhereTheLightIsBlocked)
{
    CTreeWindow* pWindow = OpenSample("Broadleaf.gxm");
    // The status line's timings change from frame to frame: only the views are compared.
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    CTreeModel& rModel = pWindow->m_cTreeModel;
    ASSERT_NE(rModel.m_pLight, nullptr);
    // The light's default quality asks for shadows from a 2048-texel map.
    ASSERT_NE(rModel.m_uiDrawFlags & 0x800u, 0u);
    EXPECT_TRUE(pWindow->m_bShadowBufferReady);
    EXPECT_NE(pWindow->m_uiShadowTexture, 0u);
    EXPECT_EQ(pWindow->m_nShadowSize, 2048);
    const QImage cShadowed = Paint();
    EXPECT_FLOAT_EQ(g_cConstantBuffer.m_afValues[377], 1.0f);
    // The model keeps the map the window rendered, for its own draws to bind.
    EXPECT_EQ(rModel.m_uiShadowTexture, pWindow->m_uiShadowTexture);

    // The depth map holds the tree as the light sees it: a patch of nearer depths in the middle of a
    // cleared (far) map.
    m_pView->makeCurrent();
    std::vector<float> vDepth(size_t(pWindow->m_nShadowSize) * size_t(pWindow->m_nShadowSize));
    glBindTexture(GL_TEXTURE_2D, pWindow->m_uiShadowTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, vDepth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    size_t nNear = 0;
    for (float fDepth : vDepth)
        nNear += fDepth < 0.999f ? 1 : 0;
    EXPECT_GT(nNear, vDepth.size() / 1000);
    EXPECT_LT(nNear, vDepth.size() / 2);
    const size_t nSide = size_t(pWindow->m_nShadowSize);
    EXPECT_GT(vDepth[0], 0.999f);
    EXPECT_GT(vDepth[nSide * nSide - 1], 0.999f);

    rModel.m_uiDrawFlags &= ~0x800u;
    Paint();
    const QImage cUnshadowed = Paint();
    EXPECT_FLOAT_EQ(g_cConstantBuffer.m_afValues[377], 0.0f);
    EXPECT_FLOAT_EQ(g_cConstantBuffer.m_afValues[375], 1.0f / 2048.0f);

    // Where the picture changes it gets darker: the trunk below its branches, branches below others.
    const SPixelChange sChange = ComparePictures(cShadowed, cUnshadowed);
    EXPECT_GT(sChange.m_nChanged, 50) << "pixels changed by shadows";
    EXPECT_LT(sChange.m_nBrightnessA, sChange.m_nBrightnessB);

    // Switching back gives the shadowed picture again.
    rModel.m_uiDrawFlags |= 0x800u;
    Paint();
    EXPECT_LT(ComparePictures(cShadowed, Paint()).m_nChanged, 20);
}

TEST_F(TreeWindowFrameTest, ShadowMapSizeFollowsTheLightsQualityWithinTheDriversLimit)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(120, 160));
    EyeLight* pLight = pWindow->m_cTreeModel.m_pLight;
    ASSERT_NE(pLight, nullptr);
    GLint nMax = 0;
    m_pView->makeCurrent();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMax);
    const struct
    {
        int32_t m_nQuality;
        int32_t m_nSize;
    } aCases[] = {{0, 32}, {1, 1024}, {2, 2048}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_nQuality);
        pLight->SetShadowQuality(rCase.m_nQuality);
        pWindow->m_bShadowBufferDirty = true;
        Paint();
        EXPECT_EQ(pWindow->m_nShadowSize, std::min(rCase.m_nSize, int32_t(nMax)));
        EXPECT_TRUE(pWindow->m_bShadowBufferReady);
        m_pView->makeCurrent();
        GLint nWidth = 0;
        glBindTexture(GL_TEXTURE_2D, pWindow->m_uiShadowTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(nWidth, pWindow->m_nShadowSize);
        // A re-created map reaches the model, never the deleted name of the one before.
        EXPECT_EQ(pWindow->m_cTreeModel.m_uiShadowTexture, pWindow->m_uiShadowTexture);
    }
    // The window's graphics going away take the model's name with them.
    pWindow->ReleaseGraphics();
    EXPECT_EQ(pWindow->m_cTreeModel.m_uiShadowTexture, 0u);
}

TEST_F(TreeWindowFrameTest, DraggingTheLevelOfDetailGaugeShowsALowerLevel)
{
    CTreeWindow* pWindow = OpenSample("Broadleaf.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    ASSERT_NE(rModel.m_pRootNode, nullptr);
    CGenerator* pTree = rModel.m_pRootNode->GetGenerator();
    ASSERT_NE(pTree->FindProperty("Dynamic LOD:Enabled"), nullptr);
    pTree->FindProperty("Dynamic LOD:Enabled")->SetBool(true);
    pTree->FindProperty("Dynamic LOD:Number")->SetInt(3);
    rModel.UpdateDynamicLodSettings();
    rModel.MarkAllDirty();
    Paint();
    Paint();
    ASSERT_TRUE(rModel.m_bLodEnabled);
    ASSERT_EQ(rModel.m_nLodCount, 3);
    EXPECT_EQ(rModel.m_nShownLod, 0);
    const long long nFullDetail = OverlayTotal(*pWindow);
    ASSERT_FALSE(pWindow->m_rLodThumb.IsEmpty());
    // The gauge runs from just above the menu button to 25 pixels below the split line, the thumb at
    // its top for full detail; button and gauge hug the left edge.
    EXPECT_FLOAT_EQ(pWindow->m_fLodGaugeBottom, 29.5f);
    EXPECT_FLOAT_EQ(pWindow->m_fLodGaugeTop, pWindow->Get3dDisplaySystem()->GetSplitterY() - 25.0f);
    EXPECT_FLOAT_EQ(pWindow->m_rLodSliderArea.m_fRight, 32.0f);
    EXPECT_FLOAT_EQ(pWindow->m_rLodSliderArea.m_fTop, pWindow->m_fLodGaugeTop + 5.0f);
    EXPECT_FLOAT_EQ(pWindow->m_rLodMenuButton.m_fLeft, 5.0f);
    EXPECT_FLOAT_EQ(pWindow->m_rLodMenuButton.m_fTop, 24.5f);
    EXPECT_FLOAT_EQ(pWindow->m_rLodThumb.m_fLeft, 20.0f);
    EXPECT_FLOAT_EQ(pWindow->m_fLodMarkerY, pWindow->m_fLodGaugeTop);

    // In an automatic mode the thumb follows the screen size and cannot be dragged.
    EyeMouseState cMouse;
    cMouse.SetMode(0);
    cMouse.SetButton(0, true);
    const SOverlayRect rThumbAtTop = pWindow->m_rLodThumb;
    cMouse.SetPosition(EyeVec2(0.5f * (rThumbAtTop.m_fLeft + rThumbAtTop.m_fRight),
                               0.5f * (rThumbAtTop.m_fBottom + rThumbAtTop.m_fTop)));
    rModel.m_nLodPreviewMode = 1;
    pWindow->OnMouseDown(&cMouse);
    EXPECT_FALSE(pWindow->m_bLodThumbDragging);
    cMouse.SetButton(0, false);
    pWindow->OnMouseUp(&cMouse);
    rModel.m_nLodPreviewMode = 0;
    Paint();

    // Press on the thumb, drag it to the bottom of the gauge, release.
    cMouse.SetMode(0);
    cMouse.SetButton(0, true);
    const SOverlayRect& rThumb = pWindow->m_rLodThumb;
    cMouse.SetPosition(
        EyeVec2(0.5f * (rThumb.m_fLeft + rThumb.m_fRight), 0.5f * (rThumb.m_fBottom + rThumb.m_fTop)));
    pWindow->OnMouseDown(&cMouse);
    EXPECT_TRUE(pWindow->m_bLodThumbDragging);
    cMouse.SetPosition(EyeVec2(25.0f, pWindow->m_fLodGaugeBottom - 3.0f));
    bool bReset = false;
    EXPECT_TRUE(pWindow->OnMouseMove(&cMouse, EyeVec2(0.0f, -50.0f), &bReset));
    cMouse.SetButton(0, false);
    pWindow->OnMouseUp(&cMouse);
    EXPECT_FALSE(pWindow->m_bLodThumbDragging);
    EXPECT_FLOAT_EQ(rModel.m_fLodManualPosition, 1.0f);

    Paint();
    Paint();
    EXPECT_EQ(rModel.m_nShownLod, 2);
    EXPECT_FLOAT_EQ(rModel.m_fLodPreviewPosition, 1.0f);
    EXPECT_FLOAT_EQ(pWindow->m_fLodMarkerY, pWindow->m_fLodGaugeBottom);
    EXPECT_GT(OverlayTotal(*pWindow), 0);
    EXPECT_LE(OverlayTotal(*pWindow), nFullDetail);
    // The lowest level is coarser than full detail.
    EXPECT_LT(OverlayTotal(*pWindow), nFullDetail);

    // Three tenths up the gauge lies in the middle level's band.
    cMouse.SetButton(0, true);
    cMouse.SetPosition(
        EyeVec2(0.5f * (rThumb.m_fLeft + rThumb.m_fRight), 0.5f * (rThumb.m_fBottom + rThumb.m_fTop)));
    pWindow->OnMouseDown(&cMouse);
    cMouse.SetPosition(EyeVec2(25.0f, pWindow->m_fLodGaugeBottom +
                                          0.3f * (pWindow->m_fLodGaugeTop - pWindow->m_fLodGaugeBottom)));
    pWindow->OnMouseMove(&cMouse, EyeVec2(0.0f, 10.0f), &bReset);
    cMouse.SetButton(0, false);
    pWindow->OnMouseUp(&cMouse);
    Paint();
    // Window positions are whole pixels.
    EXPECT_NEAR(rModel.m_fLodManualPosition, 0.7f, 0.01f);
    EXPECT_EQ(rModel.m_nShownLod, 1);

    // Back at the top of the gauge the full-detail level draws all it drew before.
    cMouse.SetButton(0, true);
    cMouse.SetPosition(
        EyeVec2(0.5f * (rThumb.m_fLeft + rThumb.m_fRight), 0.5f * (rThumb.m_fBottom + rThumb.m_fTop)));
    pWindow->OnMouseDown(&cMouse);
    cMouse.SetPosition(EyeVec2(25.0f, pWindow->m_fLodGaugeTop + 3.0f));
    pWindow->OnMouseMove(&cMouse, EyeVec2(0.0f, 50.0f), &bReset);
    cMouse.SetButton(0, false);
    pWindow->OnMouseUp(&cMouse);
    Paint();
    Paint();
    EXPECT_FLOAT_EQ(rModel.m_fLodManualPosition, 0.0f);
    EXPECT_EQ(rModel.m_nShownLod, 0);
    EXPECT_EQ(OverlayTotal(*pWindow), nFullDetail);
}

TEST_F(TreeWindowFrameTest, FrameWritesLightScreenshotAssistAndTransparency)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(120, 160));
    CTreeModel& rModel = pWindow->m_cTreeModel;
    C3dDisplaySystem* pSystem = pWindow->Get3dDisplaySystem();
    const float* c = g_cConstantBuffer.m_afValues;

    // The light's -Z axis in world coordinates, unit length.
    auto* pLight = static_cast<EyeTransform*>(rModel.GetLightObject());
    pLight->SetRotation(EyeVec3(1.0f, 0.0f, 0.0f), 0.0f);
    // The frame moves the wind on: its time register gets the application's clock.
    g_cConstantBuffer.m_afValues[378] = -1.0f;
    Paint();
    EXPECT_GE(c[378], 0.0f);
    EXPECT_NEAR(c[106], 0.0f, 1e-6f);
    EXPECT_NEAR(c[107], 0.0f, 1e-6f);
    EXPECT_NEAR(c[108], -1.0f, 1e-6f);
    pLight->SetRotation(EyeVec3(1.0f, 0.0f, 0.0f), 90.0f);
    Paint();
    const float fLength = std::sqrt(c[106] * c[106] + c[107] * c[107] + c[108] * c[108]);
    EXPECT_NEAR(fLength, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(c[107]), 1.0f, 1e-5f);

    // Screenshot assist: the seed divided by 0.47, the hue variation halved; switching it on rebuilds
    // the render-mode programs.
    pWindow->FindProperty("Screenshot Assist:Variations:Hue")->SetReal(0.5);
    Paint();
    EXPECT_NEAR(rModel.m_afScreenshotAssist[8], 42.0f / 0.47f, 1e-3f);
    EXPECT_FLOAT_EQ(rModel.m_afScreenshotAssist[1], 0.25f);
    EXPECT_FLOAT_EQ(rModel.m_afScreenshotAssist[0], 0.0f);
    pWindow->FindProperty("Screenshot Assist:Enabled")->SetBool(true);
    rModel.m_bRenderModesDirty = false;
    Paint();
    EXPECT_FLOAT_EQ(rModel.m_afScreenshotAssist[0], 1.0f);
    EXPECT_FALSE(rModel.m_bRenderModesDirty);

    // Transparency style decides the display system's alpha test and blending.
    const struct
    {
        int32_t m_nStyle;
        bool m_bAlphaTest;
        bool m_bBlending;
    } aCases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, true, true}, {4, false, false}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_nStyle);
        pWindow->FindProperty("General Rendering:Transparency")->SetInt(rCase.m_nStyle);
        pWindow->FindProperty("General Rendering:Render States:Wireframe")->SetBool(true);
        Paint();
        EXPECT_EQ(rModel.m_nTransparencyStyle, rCase.m_nStyle);
        EXPECT_EQ(pSystem->m_bAlphaTest, rCase.m_bAlphaTest);
        EXPECT_EQ(pSystem->m_bBlending, rCase.m_bBlending);
        EXPECT_FALSE(pSystem->m_bWireframe);
    }
}

TEST_F(TreeWindowFrameTest, OverlayHiddenLeavesOnlyTheViews)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(200, 240));
    const QImage cWithOverlay = Paint();
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    // Boxed labels queued meanwhile are neither drawn nor kept.
    const float afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 50; ++i)
        pWindow->AddBoxedOverlayText(100.0f, 120.0f, 12.0f, 10, afWhite, "12.5 m");
    const QImage cWithout = Paint();
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(true);
    const QImage cShownAgain = Paint();
    const QRect cMiddle(60, 100, 80, 40);
    EXPECT_LT(ComparePictures(cWithOverlay.copy(cMiddle), cShownAgain.copy(cMiddle)).m_nChanged, 5);
    // The statistics panel in the top-left corner and the status line at the bottom right are gone.
    const SPixelChange sTopLeft =
        ComparePictures(cWithOverlay.copy(0, 0, 60, 30), cWithout.copy(0, 0, 60, 30));
    EXPECT_GT(sTopLeft.m_nChanged, 100);
    const SPixelChange sBottomRight =
        ComparePictures(cWithOverlay.copy(150, 225, 50, 15), cWithout.copy(150, 225, 50, 15));
    EXPECT_GT(sBottomRight.m_nChanged, 20);
}

TEST_F(TreeWindowFrameTest, WindGaugeShowsWhileTheWindBlowsAndItsHandleSetsTheStrength)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(320, 400));
    CTreeModel& rModel = pWindow->m_cTreeModel;
    ASSERT_NE(rModel.m_pFan, nullptr);
    EyeProperty* pEnabled = rModel.m_pFan->FindProperty("Settings:Enabled");
    EyeProperty* pStrength = rModel.m_pFan->FindProperty("Settings:Strength");
    ASSERT_NE(pEnabled, nullptr);
    ASSERT_NE(pStrength, nullptr);

    // Without wind there is no gauge, and none of its handles can be grabbed.
    pEnabled->SetBool(false);
    const QImage cCalm = Paint();
    EXPECT_FALSE(rModel.IsFanWindActive());
    EXPECT_TRUE(pWindow->m_rWindStrengthHandle.IsEmpty());

    pEnabled->SetBool(true);
    Paint();
    const QImage cWindy = Paint();
    ASSERT_TRUE(rModel.IsFanWindActive());
    const SOverlayRect& rWidget = pWindow->m_rWindWidget;
    ASSERT_FALSE(pWindow->m_rWindStrengthHandle.IsEmpty());
    EXPECT_FLOAT_EQ(rWidget.m_fRight, 320.0f);
    EXPECT_GT(pWindow->m_fWindTop - pWindow->m_fWindBottom, 40.0f);
    // The strength marker stands at the target strength's height.
    const float fHeight = pWindow->m_fWindTop - pWindow->m_fWindBottom;
    EXPECT_NEAR(pWindow->m_fWindStrengthY,
                pWindow->m_fWindBottom +
                    fHeight * std::clamp(rModel.m_sWindState.m_fTargetStrength, 0.0f, 1.0f),
                1e-3f);
    // The gauge is drawn at the right edge: pixels there change, the left half stays as it was.
    const int nTopRow = 400 - int(pWindow->m_fWindTop);
    const int nRows = int(fHeight);
    EXPECT_GT(
        ComparePictures(cCalm.copy(260, nTopRow, 60, nRows), cWindy.copy(260, nTopRow, 60, nRows)).m_nChanged,
        50);

    // Dragging the strength handle to the top of the gauge sets full strength.
    const SOverlayRect rHandle = pWindow->m_rWindStrengthHandle;
    EyeMouseState cMouse;
    cMouse.SetMode(0);
    cMouse.SetButton(0, true);
    cMouse.SetPosition(
        EyeVec2(0.5f * (rHandle.m_fLeft + rHandle.m_fRight), 0.5f * (rHandle.m_fBottom + rHandle.m_fTop)));
    pWindow->OnMouseDown(&cMouse);
    cMouse.SetPosition(EyeVec2(0.5f * (rHandle.m_fLeft + rHandle.m_fRight), pWindow->m_fWindTop + 20.0f));
    bool bReset = false;
    EXPECT_TRUE(pWindow->OnMouseMove(&cMouse, EyeVec2(0.0f, 100.0f), &bReset));
    cMouse.SetButton(0, false);
    pWindow->OnMouseUp(&cMouse);
    EXPECT_FLOAT_EQ(static_cast<float>(pStrength->GetReal()), 1.0f);

    // With gusting on, a double click on the variance band starts a gust at once; on a handle it
    // does nothing.
    EyeProperty* pGusting = rModel.m_pFan->FindProperty("Gusting:Enabled");
    ASSERT_NE(pGusting, nullptr);
    pGusting->SetBool(true);
    pStrength->SetReal(0.3);
    Paint();
    Paint();
    rModel.m_sWindState.m_bGustRequested = false;
    const SOverlayRect rStrength = pWindow->m_rWindStrengthHandle;
    cMouse.SetPosition(EyeVec2(0.5f * (rStrength.m_fLeft + rStrength.m_fRight),
                               0.5f * (rStrength.m_fBottom + rStrength.m_fTop)));
    pWindow->OnMouseMove(&cMouse, EyeVec2(1.0f, 0.0f), &bReset);
    pWindow->OnMouseDoubleClick(&cMouse);
    EXPECT_FALSE(rModel.m_sWindState.m_bGustRequested);
    const SOverlayRect rBand = pWindow->m_rWindVarianceBand;
    ASSERT_FALSE(rBand.IsEmpty());
    cMouse.SetPosition(EyeVec2(rBand.m_fRight - 1.0f, 0.5f * (rBand.m_fBottom + rBand.m_fTop)));
    pWindow->OnMouseMove(&cMouse, EyeVec2(1.0f, 0.0f), &bReset);
    ASSERT_TRUE(pWindow->m_bWindBandHovered);
    pWindow->OnMouseDoubleClick(&cMouse);
    EXPECT_TRUE(rModel.m_sWindState.m_bGustRequested);
}

// The wind gauge hangs from the top of the upper views in every layout, also where the view drawn
// last is a lower one (four views, over and under): it stays above the split line and is drawn.
TEST_F(TreeWindowFrameTest, WindGaugeHangsFromTheTopOfTheUpperViewsInEveryLayout)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(320, 400));
    CTreeModel& rModel = pWindow->m_cTreeModel;
    ASSERT_NE(rModel.m_pFan, nullptr);
    rModel.m_pFan->FindProperty("Settings:Enabled")->SetBool(true);
    C3dDisplaySystem* pSystem = pWindow->Get3dDisplaySystem();
    Paint();
    Paint();
    ASSERT_TRUE(rModel.IsFanWindActive());
    // The gauge's top in one view sets the distance from the view top to the gauge top.
    const float fDrop = 400.0f - pWindow->m_fWindTop;
    ASSERT_GT(fDrop, 0.0f);
    const struct
    {
        int32_t m_nLayout;
        const char* m_szName;
        bool m_bDrawn;
    } aCases[] = {
        {LO_TWO_VERTICAL, "side by side", true},
        {LO_FOUR, "four views", true},
        {LO_TWO_HORIZONTAL, "over and under", true},
        {LO_ONE, "one view", true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        pSystem->SetLayout(c.m_nLayout);
        pWindow->m_rWindStrengthHandle.SetEmpty();
        Paint();
        float fUpperTop = 0.0f;
        for (int32_t v = 0; v < 4; ++v)
        {
            SViewRect r;
            int32_t nPlace = 0, nViews = 0;
            if (pSystem->GetViewRect(v, r, nPlace, nViews))
                fUpperTop = std::max(fUpperTop, float(r.y + r.h));
        }
        EXPECT_FLOAT_EQ(pWindow->m_fWindTop, fUpperTop - fDrop);
        EXPECT_GT(pWindow->m_fWindTop, pSystem->GetSplitterY());
        EXPECT_EQ(!pWindow->m_rWindStrengthHandle.IsEmpty(), c.m_bDrawn);
    }
}

TEST_F(TreeWindowFrameTest, ImageWithRenderModeLeavesTheWindowAsItWas)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(160, 200));
    CTreeModel& rModel = pWindow->m_cTreeModel;
    const std::string strMode = rModel.m_strRenderMode;
    const uint32_t uiFlags = rModel.m_uiDrawFlags;
    const uint32_t uiColor = pWindow->FindProperty("Viewport:Background:Color")->GetColor();
    // The user's selection: the image shows none of it, the window has it back afterwards.
    CGenerator* pSelected = rModel.m_vGenerators.back();
    pSelected->SetSelected(true);

    m_pView->makeCurrent();
    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject cTarget(96, 128, cFormat);
    const float afRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    pWindow->RenderImageWithRenderMode(96, 128, false, false, "Unlit.fx", true, afRed, &cTarget);
    const QImage cImage = cTarget.toImage();
    cTarget.release();

    // The corners show the chosen background; the tree stands in the middle, without the overlay's
    // dark panels.
    for (const QPoint& cCorner : {QPoint(0, 0), QPoint(95, 0), QPoint(0, 127), QPoint(95, 127)})
    {
        const QColor cColor = cImage.pixelColor(cCorner);
        EXPECT_EQ(cColor.red(), 255) << cCorner.x() << "," << cCorner.y();
        EXPECT_EQ(cColor.green(), 0);
        EXPECT_EQ(cColor.blue(), 0);
    }
    int nTree = 0;
    for (int y = 0; y < cImage.height(); ++y)
        for (int x = 0; x < cImage.width(); ++x)
        {
            const QColor c = cImage.pixelColor(x, y);
            nTree += (c.red() < 200 || c.green() > 60 || c.blue() > 60) ? 1 : 0;
        }
    EXPECT_GT(nTree, 40);

    // Afterwards the window has its size, render mode, flags and background again.
    EXPECT_EQ(pWindow->m_nWidth, 160);
    EXPECT_EQ(pWindow->m_nHeight, 200);
    EXPECT_EQ(rModel.m_strRenderMode, strMode);
    EXPECT_EQ(rModel.m_uiDrawFlags, uiFlags);
    EXPECT_EQ(pWindow->FindProperty("Viewport:Background:Color")->GetColor(), uiColor);
    EXPECT_FALSE(pWindow->m_bRenderingImage);
    EXPECT_TRUE(pSelected->IsSelected());
    pSelected->SetSelected(false);
}

// An image with a background colour of its own: the colour fills the image even while the active view
// shows a background image (switched off for the image), and afterwards the view shows its image again
// and the display system has the window's colour back.
TEST_F(TreeWindowFrameTest, ImageBackgroundColourReplacesTheViewsBackgroundOnlyForTheImage)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(160, 200));
    C3dDisplaySystem* pSystem = pWindow->Get3dDisplaySystem();
    CProjection* pView = pSystem->GetProjection(pSystem->m_nActiveView);
    pView->m_bShowBackground = true;
    const std::array<float, 4> afWindowColour = pWindow->GetBackgroundColor();
    const uint32_t uiColor = pWindow->FindProperty("Viewport:Background:Color")->GetColor();

    m_pView->makeCurrent();
    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject cTarget(64, 80, cFormat);
    const float afGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    pWindow->RenderImageWithRenderMode(64, 80, false, false, "", true, afGreen, &cTarget);
    const QImage cImage = cTarget.toImage();
    cTarget.release();
    for (const QPoint& cCorner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 79), QPoint(63, 79)})
    {
        const QColor cColor = cImage.pixelColor(cCorner);
        EXPECT_EQ(cColor.red(), 0) << cCorner.x() << "," << cCorner.y();
        EXPECT_EQ(cColor.green(), 255);
        EXPECT_EQ(cColor.blue(), 0);
    }
    EXPECT_TRUE(pSystem->GetProjection(pSystem->m_nActiveView)->m_bShowBackground);
    EXPECT_FALSE(pSystem->m_bBackgroundOverride);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(pSystem->m_afBackgroundColor[i], afWindowColour[size_t(i)]) << i;
    EXPECT_EQ(pWindow->FindProperty("Viewport:Background:Color")->GetColor(), uiColor);
}

// A pending anchor refresh is served by the frame, after the compute placed the nodes; while the
// document is being loaded it waits for a later frame.
TEST_F(TreeWindowFrameTest, FrameServesThePendingAnchorRefreshUnlessTheDocumentLoads)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(160, 200));
    CViewGizmos* pGizmos = pWindow->GetGizmos();
    ASSERT_NE(pGizmos, nullptr);
    for (const bool bLoading : {true, false})
    {
        SCOPED_TRACE(bLoading);
        CViewGizmos::RequestAnchorRefresh();
        ASSERT_TRUE(pGizmos->IsAnchorRefreshPending());
        pWindow->m_bLoading = bLoading;
        m_pView->grabFramebuffer();
        pWindow->m_bLoading = false;
        EXPECT_EQ(pGizmos->IsAnchorRefreshPending(), bLoading);
    }
}

// An image is drawn with nothing selected (links included) and the wind of the wind object; the
// user's selection and the document's timeline wind setting are the same afterwards.
TEST_F(TreeWindowFrameTest, ImageWithRenderModeKeepsTheSelectionAndTheTimelineWindSetting)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(160, 200));
    CTreeModel& rModel = pWindow->m_cTreeModel;
    ASSERT_FALSE(rModel.m_vLinks.empty());
    ASSERT_FALSE(rModel.m_vGenerators.empty());
    m_pView->makeCurrent();
    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject cTarget(64, 80, cFormat);
    for (const bool bTimelineWind : {true, false})
    {
        SCOPED_TRACE(bTimelineWind);
        rModel.m_vLinks.front()->SetSelected(true);
        rModel.m_vGenerators.front()->SetSelected(true);
        rModel.m_sTimelineData.m_bWind = bTimelineWind;
        pWindow->RenderImageWithRenderMode(64, 80, true, false, "", false, nullptr, &cTarget);
        EXPECT_TRUE(rModel.m_vLinks.front()->IsSelected());
        EXPECT_TRUE(rModel.m_vGenerators.front()->IsSelected());
        EXPECT_EQ(rModel.m_sTimelineData.m_bWind, bTimelineWind);
    }
    cTarget.release();
}

// The selection outline the last frame drew for a selected generator or node is not in the image, which
// is drawn with nothing selected.
TEST_F(TreeWindowFrameTest, ImageShowsNoSelectionOutlineOfTheLastFrame)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(160, 200));
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    CTreeModel& rModel = pWindow->m_cTreeModel;
    CGenerator* pSelected = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator != rModel.m_vGenerators.front() && !pGenerator->GetNodes().empty())
            pSelected = pGenerator;
    ASSERT_NE(pSelected, nullptr);
    rModel.SetAllSelected(false, true);
    Paint();
    const QImage cUnselected = Paint();
    m_pView->makeCurrent();
    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject cTarget(160, 200, cFormat);
    auto Image = [&]
    {
        m_pView->makeCurrent();
        pWindow->RenderImageWithRenderMode(160, 200, true, false, "", false, nullptr, &cTarget);
        const QImage cImage = cTarget.toImage();
        cTarget.release();
        return cImage;
    };
    const QImage cPlain = Image();

    // The frame shows the selected generator outlined.
    for (int nCase = 0; nCase < 2; ++nCase)
    {
        SCOPED_TRACE(nCase == 0 ? "generator selected" : "node selected");
        EyeSandboxIcon* pObject = nCase == 0 ? static_cast<EyeSandboxIcon*>(pSelected)
                                             : static_cast<EyeSandboxIcon*>(pSelected->GetNodes().front());
        pObject->SetSelected(true);
        std::vector<EyeDisplayObject*> vSelection;
        rModel.UpdateCounts(vSelection, false);
        rModel.m_bOutlineDirty = true;
        Paint();
        const QImage cSelected = Paint();
        ASSERT_GT(ComparePictures(cUnselected, cSelected).m_nChanged, 20) << "no outline drawn";
        const bool bSelectedBefore = pObject->IsSelected();
        const bool bGeneratorBefore = pSelected->IsSelected();
        const QImage cAfterSelection = Image();
        EXPECT_LT(ComparePictures(cPlain, cAfterSelection).m_nChanged, 10);
        // The selection comes back after the image.
        EXPECT_EQ(pObject->IsSelected(), bSelectedBefore);
        EXPECT_EQ(pSelected->IsSelected(), bGeneratorBefore);
        rModel.SetAllSelected(false, true);
    }
}

TEST_F(TreeWindowFrameTest, PlaneViewsShowTheTreeThroughTheDefaultFog)
{
    // The window's fog begins half-way to the far plane; the plane views look from far behind the
    // scene, and their tree must not vanish in the fog.
    CTreeWindow* pWindow = OpenSample("Broadleaf.gxm", QSize(400, 400));
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    pWindow->FindProperty("Viewport:Layout")->SetInt(1);
    ASSERT_FLOAT_EQ(static_cast<float>(pWindow->FindProperty("Frustum:Fog start")->GetReal()), 0.5f);
    Paint();
    const QImage cWithTree = Paint();
    for (CGenerator* pGenerator : pWindow->m_cTreeModel.m_vGenerators)
        pGenerator->SetHidden(true);
    const QImage cWithout = Paint();
    // Lower left: the xz plane; lower right: the yz plane.
    for (const QRect& cView : {QRect(0, 205, 195, 195), QRect(205, 205, 195, 195)})
    {
        SCOPED_TRACE(cView.x());
        EXPECT_GT(ComparePictures(cWithTree.copy(cView), cWithout.copy(cView)).m_nChanged, 300);
    }
}

TEST_F(TreeWindowFrameTest, SafeFrameOutlinesTheScreenshotShape)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(200, 200));
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    pWindow->FindProperty("Screenshot Safe Frame:Show")->SetBool(true);
    pWindow->FindProperty("Screenshot Safe Frame:Width")->SetInt(1920);
    pWindow->FindProperty("Screenshot Safe Frame:Height")->SetInt(1080);
    const QImage cImage = Paint();
    // A wide frame in a square window: full width, 1080/1920 of the height, centred.
    auto RedRow = [&cImage](int y)
    {
        int nRed = 0;
        for (int x = 20; x < 180; ++x)
        {
            const QColor c = cImage.pixelColor(x, y);
            nRed += (c.red() > 200 && c.green() < 60 && c.blue() < 60) ? 1 : 0;
        }
        return nRed;
    };
    const int nTop = int(100.0f - 0.5f * 200.0f * 1080.0f / 1920.0f);
    const int nBottom = 199 - nTop;
    EXPECT_GT(std::max(RedRow(nTop), RedRow(nTop + 1)), 150);
    EXPECT_GT(std::max(RedRow(nBottom), RedRow(nBottom - 1)), 150);
    EXPECT_LT(RedRow(100), 10);
    EXPECT_LT(RedRow(nTop - 6), 10);
}

TEST_F(TreeWindowFrameTest, GroundDiscAndHeightRulerStandBesideTheTree)
{
    CTreeWindow* pWindow = OpenSample("Broadleaf.gxm", QSize(240, 300));
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    C3dDisplaySystem* pSystem = pWindow->Get3dDisplaySystem();
    // The shadow pass lays the ground under the tree's box.
    const EyeBounds cTree = pWindow->m_cTreeModel.GetBoundingBox();
    ASSERT_TRUE(pSystem->m_boxGround.IsValid());
    EXPECT_EQ(pSystem->m_boxGround.vMax.z, cTree.vMax.z);
    const QImage cAll = Paint();

    auto Toggle = [&](const char* szName, bool bOn)
    {
        pWindow->FindProperty(szName)->SetBool(bOn);
        pWindow->Compute();
        Paint();
        return Paint();
    };
    // The disc darkens the ground around the tree's foot and carries its shadow.
    const QImage cNoGround = Toggle("Viewport:Show ground", false);
    EXPECT_FALSE(pSystem->m_bShowGround);
    const SPixelChange sGround = ComparePictures(cAll, cNoGround);
    EXPECT_GT(sGround.m_nChanged, 100);
    EXPECT_LT(sGround.m_nBrightnessA, sGround.m_nBrightnessB);
    Toggle("Viewport:Show ground", true);

    // The ruler and its figure stand beside the tree in the 3D view ...
    const QImage cNoRuler = Toggle("Viewport:Show height", false);
    EXPECT_GT(ComparePictures(cAll, cNoRuler).m_nChanged, 20);
    EXPECT_LT(ComparePictures(cAll, Toggle("Viewport:Show height", true)).m_nChanged, 5);

    // ... but never in the view from above.
    pSystem->m_nActiveView = 0;
    pSystem->ZoomAll();
    const QImage cTopWith = Toggle("Viewport:Show height", true);
    const QImage cTopWithout = Toggle("Viewport:Show height", false);
    EXPECT_LT(ComparePictures(cTopWith, cTopWithout).m_nChanged, 5);
}

TEST_F(TreeWindowFrameTest, FrameLeavesTheGridAsItFoundItAndImagesKeepGroundAndRulerOut)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(120, 160));
    C3dDisplaySystem* pSystem = pWindow->Get3dDisplaySystem();
    ASSERT_TRUE(pWindow->FindProperty("Viewport:Show grid")->GetBool());
    // The frame shows the grid as the window asks, only for its own duration.
    pSystem->SetGridShown(false);
    Paint();
    EXPECT_FALSE(pSystem->IsActiveGridShown());
    pSystem->SetGridShown(true);
    Paint();
    EXPECT_TRUE(pSystem->IsActiveGridShown());

    // An image render leaves the ground out when asked to, and the ground and grid settings as they
    // were either way.
    m_pView->makeCurrent();
    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject cTarget(64, 80, cFormat);
    const float afBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    QImage aImages[2];
    for (bool bKeepGround : {false, true})
    {
        SCOPED_TRACE(bKeepGround);
        pSystem->SetGridShown(bKeepGround);
        pWindow->RenderImageWithRenderMode(64, 80, bKeepGround, true, "", true, afBlue, &cTarget);
        aImages[bKeepGround ? 1 : 0] = cTarget.toImage();
        EXPECT_EQ(pSystem->IsActiveGridShown(), bKeepGround);
        EXPECT_TRUE(pSystem->m_bGroundAllowed);
        EXPECT_FALSE(pSystem->m_bBackgroundOverride);
    }
    cTarget.release();
    const SPixelChange sGround = ComparePictures(aImages[0], aImages[1]);
    EXPECT_GT(sGround.m_nChanged, 50);
    EXPECT_GT(sGround.m_nBrightnessA, sGround.m_nBrightnessB);
}

TEST_F(TreeWindowFrameTest, AnnotationSegmentsDrawWhenTheModelShowsThem)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(160, 200));
    pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    CTreeModel& rModel = pWindow->m_cTreeModel;
    const EyeBounds cTree = rModel.GetBoundingBox();
    SDebugArrow sSegment;
    // Across the whole tree at half its height, in pure magenta.
    sSegment.m_vStart = EyeVec3(cTree.vMin.x, 0.0f, 0.5f * cTree.vMax.z);
    sSegment.m_vVector = EyeVec3(cTree.vMax.x - cTree.vMin.x, 0.0f, 0.0f);
    sSegment.m_afColor[0] = 1.0f;
    sSegment.m_afColor[1] = 0.0f;
    sSegment.m_afColor[2] = 1.0f;
    sSegment.m_fLineWidth = 3.0f;
    rModel.m_vDebugArrows.push_back(sSegment);
    auto Magenta = [](const QImage& cImage)
    {
        int n = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                const QColor c = cImage.pixelColor(x, y);
                n += (c.red() > 220 && c.green() < 40 && c.blue() > 220) ? 1 : 0;
            }
        return n;
    };
    rModel.m_bShowDebugArrows = false;
    EXPECT_EQ(Magenta(Paint()), 0);
    rModel.m_bShowDebugArrows = true;
    EXPECT_GT(Magenta(Paint()), 40);
}

TEST_F(TreeWindowFrameTest, FrameConstantsCarryTheTexelDensityTarget)
{
    m_pApp->m_fTexelDensityTarget = 512.0f;
    OpenSample("Sapling.gxm", QSize(80, 100));
    EXPECT_FLOAT_EQ(g_cConstantBuffer.m_afValues[177], 512.0f);
}

TEST_F(TreeWindowFrameTest, ClosingTheWindowRefreshesThePropertyBarFirst)
{
    OpenSample("Sapling.gxm", QSize(80, 100));
    const int nBefore = m_pApp->m_nPropertyBarRefreshes;
    m_pGroup.reset();
    EXPECT_EQ(m_pApp->m_nPropertyBarRefreshes, nBefore + 1);
}

TEST_F(TreeWindowFrameTest, LightmapViewShowsItsPreviewSquare)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(200, 200));
    CTreeModel& rModel = pWindow->m_cTreeModel;
    float fLow = 0.0f, fHigh = 0.0f;
    CTreeWindow::GetLightmapPreviewSquare(200.0f, 200.0f, 0.3f, fLow, fHigh);
    // Inside the square, away from its edges; window rows run bottom up, image rows top down.
    const QRect cInside(int(fLow) + 4, 200 - int(fHigh) + 4, int(fHigh - fLow) - 8, int(fHigh - fLow) - 8);
    const QImage cNormal = Paint();
    rModel.m_bLightmapRenderMode = true;
    Paint();
    const QImage cLightmap = Paint();
    const SPixelChange sSquare = ComparePictures(cNormal.copy(cInside), cLightmap.copy(cInside));
    EXPECT_GT(sSquare.m_nChanged, cInside.width() * cInside.height() / 2);
    EXPECT_GT(sSquare.m_nBrightnessA, sSquare.m_nBrightnessB);
    // The square's size follows "Viewport:Lightmap view %": at 0 it ends well inside the old one.
    pWindow->FindProperty("Viewport:Lightmap view %")->SetReal(0.0);
    const QImage cSmall = Paint();
    const QRect cOuterBand(int(fLow) + 40, 200 - int(fHigh) + 4, 20, 20);
    EXPECT_GT(ComparePictures(cLightmap.copy(cOuterBand), cSmall.copy(cOuterBand)).m_nChanged, 200);
}

TEST_F(TreeWindowFrameTest, LightmapViewDrawsTheModelsLightmapLayout)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(240, 240));
    CTreeModel& rModel = pWindow->m_cTreeModel;
    float fLow = 0.0f, fHigh = 0.0f;
    pWindow->FindProperty("Viewport:Lightmap view %")->SetReal(0.9);
    CTreeWindow::GetLightmapPreviewSquare(240.0f, 240.0f, 0.9f, fLow, fHigh);
    const QRect cInside(int(fLow) + 4, 240 - int(fHigh) + 4, int(fHigh - fLow) - 8, int(fHigh - fLow) - 8);
    // Pixels of the square that the layout's white lines cover.
    auto WhitePixels = [&](const QImage& cImage)
    {
        int n = 0;
        const QImage c = cImage.copy(cInside);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
            {
                const QColor q = c.pixelColor(x, y);
                n += q.red() > 230 && q.green() > 230 && q.blue() > 230 ? 1 : 0;
            }
        return n;
    };

    // The view lays the model out on its first frame: one coordinate pair per triangle corner, one
    // owner per triangle, every coordinate inside the square.
    rModel.m_bLightmapRenderMode = true;
    rModel.m_bUnwrapStale = true;
    Paint();
    const QImage cLaidOut = Paint();
    ASSERT_FALSE(rModel.m_vLightmapTriangles.empty());
    EXPECT_EQ(rModel.m_vLightmapTriangles.size() % 6, 0u);
    EXPECT_EQ(rModel.m_vLightmapTriangleOwners.size(), rModel.m_vLightmapTriangles.size() / 6);
    for (float f : rModel.m_vLightmapTriangles)
        ASSERT_TRUE(f > 0.0f && f < 1.0f) << f;
    EXPECT_GE(rModel.m_nUnwrapLayoutSize, rModel.m_nUnwrapRequestedSize);
    EXPECT_EQ(rModel.m_nUnwrapRequestedSize, rModel.GetTextureResolution());

    // Without a layout the square shows no lines.
    SModelServiceFactories& rFactories = GetModelServiceFactories();
    const auto pfnKept = rFactories.m_pfnLayoutUnwrap;
    rFactories.m_pfnLayoutUnwrap = nullptr;
    rModel.m_bUnwrapStale = true;
    Paint();
    const QImage cEmpty = Paint();
    rFactories.m_pfnLayoutUnwrap = pfnKept;
    EXPECT_TRUE(rModel.m_vLightmapTriangles.empty());
    EXPECT_GT(WhitePixels(cLaidOut), 200);
    EXPECT_LT(WhitePixels(cEmpty), WhitePixels(cLaidOut) / 10);
}

TEST_F(TreeWindowFrameTest, ShadowMapNeverExceedsTheDriversLimit)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(120, 160));
    EyeLight* pLight = pWindow->m_cTreeModel.m_pLight;
    ASSERT_NE(pLight, nullptr);
    // A driver that holds depth maps of at most 512 texels per side.
    pWindow->m_fnShadowSizeLimit = [] { return int32_t(512); };
    const struct
    {
        int32_t m_nQuality;
        int32_t m_nSize;
    } aCases[] = {{0, 32}, {1, 512}, {4, 512}, {5, 512}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_nQuality);
        pLight->SetShadowQuality(rCase.m_nQuality);
        pWindow->m_bShadowBufferDirty = true;
        Paint();
        EXPECT_EQ(pWindow->m_nShadowSize, rCase.m_nSize);
        // The map is made at the limited size and shadows stay on.
        EXPECT_TRUE(pWindow->m_bShadowBufferReady);
        m_pView->makeCurrent();
        GLint nWidth = 0;
        glBindTexture(GL_TEXTURE_2D, pWindow->m_uiShadowTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(nWidth, rCase.m_nSize);
        EXPECT_FLOAT_EQ(g_cConstantBuffer.m_afValues[375], 1.0f / float(rCase.m_nSize));
    }
}

TEST_F(TreeWindowFrameTest, GroundFollowsTheTreeAndOnlyGrowsWhileASequenceIsCaptured)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(120, 160));
    CTreeModel& rModel = pWindow->m_cTreeModel;
    C3dDisplaySystem* pSystem = pWindow->Get3dDisplaySystem();
    ASSERT_NE(rModel.m_uiDrawFlags & 0x800u, 0u);
    const EyeBounds cTree = rModel.GetBoundingBox();
    ASSERT_TRUE(cTree.IsValid());
    const EyeVec3 vSize = cTree.GetSize();
    // A ground left by a larger tree earlier in the sequence: wider in x, lower and higher in z.
    const EyeBounds cEarlier(
        EyeVec3(cTree.vMin.x - vSize.x, cTree.vMin.y + 0.25f * vSize.y, cTree.vMin.z - 1.0f),
        EyeVec3(cTree.vMax.x + vSize.x, cTree.vMax.y - 0.25f * vSize.y, cTree.vMax.z + 2.0f));

    rModel.BeginWindCapture();
    pSystem->m_boxGround = cEarlier;
    Paint();
    const EyeBounds& rGround = pSystem->m_boxGround;
    EXPECT_FLOAT_EQ(rGround.vMin.x, cEarlier.vMin.x);
    EXPECT_FLOAT_EQ(rGround.vMax.x, cEarlier.vMax.x);
    EXPECT_FLOAT_EQ(rGround.vMin.y, cTree.vMin.y);
    EXPECT_FLOAT_EQ(rGround.vMax.y, cTree.vMax.y);
    EXPECT_FLOAT_EQ(rGround.vMin.z, cEarlier.vMin.z);
    EXPECT_FLOAT_EQ(rGround.vMax.z, cEarlier.vMax.z);
    // An empty ground takes the tree's box.
    pSystem->m_boxGround.SetEmpty();
    Paint();
    EXPECT_EQ(pSystem->m_boxGround, cTree);
    rModel.EndWindCapture();

    // Outside a sequence the ground is the tree's box again.
    pSystem->m_boxGround = cEarlier;
    Paint();
    EXPECT_EQ(pSystem->m_boxGround, cTree);
}

TEST_F(TreeWindowFrameTest, TheScenesLightSetsUpAFixedFunctionLightWhenShown)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(120, 160));
    C3dDisplaySystem* pSystem = pWindow->Get3dDisplaySystem();
    // The lights enabled when the scene's objects have drawn their first pass (the view's lighting
    // step runs right after it).
    int nEnabledAtLighting = -1;
    const std::function<void()> fnLighting = pSystem->m_fnLightingHook;
    pSystem->m_fnLightingHook = [&]
    {
        nEnabledAtLighting = 0;
        for (int i = 0; i < 8; ++i)
            nEnabledAtLighting += glIsEnabled(GLenum(GL_LIGHT0 + i)) ? 1 : 0;
        if (fnLighting)
            fnLighting();
    };
    auto PaintWithLightShown = [&](bool bShown)
    {
        pWindow->FindProperty("Viewport:Show light")->SetBool(bShown);
        pWindow->Compute();
        nEnabledAtLighting = -1;
        Paint();
        return nEnabledAtLighting;
    };
    const int nShown = PaintWithLightShown(true);
    const int nHidden = PaintWithLightShown(false);
    EXPECT_GE(nHidden, 0);
    EXPECT_EQ(nShown, nHidden + 1);
    EXPECT_EQ(PaintWithLightShown(true), nShown);
    pSystem->m_fnLightingHook = fnLighting;
}

// Each view's lighting step loads the light's ambient colours (linear) and intensity into the model's
// registers, whatever a view drawn before left there.
TEST_F(TreeWindowFrameTest, EachViewsLightingStepLoadsTheAmbientColours)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(80, 100));
    C3dDisplaySystem* pSystem = pWindow->Get3dDisplaySystem();
    ASSERT_TRUE(bool(pSystem->m_fnLightingHook));
    EyeLight* pLight = pWindow->m_cTreeModel.m_pLight;
    ASSERT_NE(pLight, nullptr);
    pLight->FindProperty("Environment:Ambient:Intensity")->SetReal(0.625);
    pLight->FindProperty("Environment:Ambient:Sky")->SetColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    float* c = g_cConstantBuffer.m_afValues;
    std::fill(c + 110, c + 123, -1.0f);
    m_pView->makeCurrent();
    pSystem->m_fnLightingHook();
    EXPECT_FLOAT_EQ(c[122], 0.625f);
    for (int i = 110; i < 122; ++i)
        EXPECT_GE(c[i], 0.0f) << i;
    // Sky: pure red stays pure red in linear light.
    EXPECT_FLOAT_EQ(c[110], 1.0f);
    EXPECT_FLOAT_EQ(c[111], 0.0f);
    EXPECT_FLOAT_EQ(c[112], 0.0f);
}

TEST_F(TreeWindowFrameTest, TheGraphicsStartAsksForAFrameAndTheOcclusionBake)
{
    CTreeWindow* pWindow = new CTreeWindow;
    m_pApp->m_pDocument = pWindow;
    ASSERT_TRUE(pWindow->Open(std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm", false));
    m_pApp->m_pDocument = nullptr;
    CTreeModel& rModel = pWindow->m_cTreeModel;
    EXPECT_FALSE(rModel.m_bAmbientOcclusionRequested);
    m_pGroup =
        std::make_unique<CDisplaySystemGroupWidget>(pWindow, nullptr, CompatibilitySurfaceFormat(), nullptr);
    m_pView = m_pGroup->GetView();
    const QSize cSize(120, 160);
    m_pView->resize(cSize);
    pWindow->m_bRedrawPending = false;
    // The first paint makes the context: the window's scene resources start, no frame is drawn yet.
    m_pView->grabFramebuffer();
    EXPECT_TRUE(rModel.m_bAmbientOcclusionRequested);
    EXPECT_TRUE(pWindow->m_bRedrawPending);
    QResizeEvent cResize(cSize, QSize());
    QApplication::sendEvent(m_pView, &cResize);
    while (m_pView->GetStartFrames() > 0)
        Paint();
    // The frames bake it once the leaf-collision pass is done.
    for (int i = 0; i < 20 && rModel.m_bAmbientOcclusionRequested; ++i)
    {
        if (rModel.m_pCollisionThread != nullptr)
            rModel.m_pCollisionThread->Wait();
        Paint();
    }
    EXPECT_FALSE(rModel.m_bAmbientOcclusionRequested);
}

TEST_F(TreeWindowFrameTest, BothUserShaderConstantsReachTheConstantBlock)
{
    CTreeWindow* pWindow = OpenSample("Sapling.gxm", QSize(80, 100));
    const float afFirst[4] = {0.75f, -0.5f, 2.0f, 0.125f};
    const float afSecond[4] = {-1.25f, 0.375f, 4.0f, -0.0625f};
    const char* const aszAxes[4] = {"X", "Y", "Z", "W"};
    for (int i = 0; i < 4; ++i)
    {
        pWindow->FindProperty(std::string("User Shader Constant 1:") + aszAxes[i])->SetReal(afFirst[i]);
        pWindow->FindProperty(std::string("User Shader Constant 2:") + aszAxes[i])->SetReal(afSecond[i]);
    }
    const std::vector<float> vKernel(g_cConstantBuffer.m_afValues + 478, g_cConstantBuffer.m_afValues + 578);
    pWindow->Compute();
    Paint();
    const float* c = g_cConstantBuffer.m_afValues;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(aszAxes[i]);
        EXPECT_FLOAT_EQ(c[438 + i], afFirst[i]);
        EXPECT_FLOAT_EQ(c[474 + i], afSecond[i]);
        // The second constant is the model's, as the first one is.
        EXPECT_FLOAT_EQ(pWindow->m_cTreeModel.m_afUserShaderConstant2[i], afSecond[i]);
    }
    // The disc kernel right after them is left as it was.
    EXPECT_EQ(std::vector<float>(c + 478, c + 578), vKernel);
}

TEST_F(TreeWindowFrameTest, AnisotropicFilteringReachesTheMaterialTextures)
{
    CTreeWindow* pWindow = OpenSample("Broadleaf.gxm", QSize(80, 100));
    CAssets* pAssets = pWindow->m_cTreeModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    m_pView->makeCurrent();
    ASSERT_TRUE(GLEW_EXT_texture_filter_anisotropic) << "the driver filters without anisotropy";
    GLfloat fMax = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fMax);
    // A texture of the first material, made as uploads make them.
    std::vector<std::pair<std::string, int32_t>> vMaterials;
    pAssets->GetMaterialNames(vMaterials);
    ASSERT_FALSE(vMaterials.empty());
    CAssets::SMaterial* pMaterial = pAssets->GetMaterial(vMaterials.front().second);
    ASSERT_NE(pMaterial, nullptr);
    GLuint uiTexture = 0;
    glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    const uint32_t auiPixels[4] = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, auiPixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    const uint32_t uiBefore = pMaterial->m_auiTextures[0];
    pMaterial->m_auiTextures[0] = uiTexture;

    auto Anisotropy = [&]
    {
        m_pView->makeCurrent();
        GLfloat f = 0.0f;
        glBindTexture(GL_TEXTURE_2D, uiTexture);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &f);
        glBindTexture(GL_TEXTURE_2D, 0);
        return f;
    };
    for (int nLevel : {1, 3, 0, 4})
    {
        SCOPED_TRACE(nLevel);
        pWindow->FindProperty("General Rendering:Anisotropic filtering")->SetInt(nLevel);
        pWindow->Compute();
        Paint();
        EXPECT_FALSE(AreTextureSettingsChanged(pAssets));
        EXPECT_FLOAT_EQ(Anisotropy(), std::min(float(1 << nLevel), fMax));
    }

    m_pView->makeCurrent();
    pMaterial->m_auiTextures[0] = uiBefore;
    glDeleteTextures(1, &uiTexture);
}
} // namespace
