// The tree window's frame: the light, transparency and shadow constants, the model's render pass, the
// depth shadows from the scene light, the display system's frame and the status overlay after it.
#include "render/TreeWindow.h"

#include "export/ExportManager.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "scene/Anchor.h"
#include "scene/Axis.h"
#include "scene/EyeLight.h"
#include "scene/NodeManipulators.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t c_uiShadowsDrawFlag = 0x800;

float LinearFromSrgb(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// A packed colour (red in the low byte) as four floats 0..1; (1, 1, 1, 1) when the light lacks it.
std::array<float, 4> LightColor(EyeLight* pLight, const char* szName)
{
    EyeProperty* pColor = pLight != nullptr ? pLight->FindProperty(szName) : nullptr;
    if (pColor == nullptr)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    const uint32_t u = pColor->GetColor();
    return {float(u & 0xFFu) / 255.0f, float((u >> 8) & 0xFFu) / 255.0f, float((u >> 16) & 0xFFu) / 255.0f,
            float((u >> 24) & 0xFFu) / 255.0f};
}

float LightReal(EyeLight* pLight, const char* szName, float fMissing)
{
    EyeProperty* pValue = pLight != nullptr ? pLight->FindProperty(szName) : nullptr;
    return pValue != nullptr ? float(pValue->GetReal()) : fMissing;
}

std::array<float, 4> Linear(const std::array<float, 4>& c)
{
    return {LinearFromSrgb(c[0]), LinearFromSrgb(c[1]), LinearFromSrgb(c[2]), c[3]};
}

bool IsMultisampleAvailable()
{
    return GLEW_VERSION_1_3 != 0;
}

// The largest square depth map the GL implementation can hold and draw into.
int32_t MaxShadowTextureSize()
{
    GLint nTexture = 0, nRenderbuffer = 0;
    GLint anViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, anViewport);
    GLint nMax = nTexture;
    for (GLint nOther : {nRenderbuffer, anViewport[0], anViewport[1]})
        if (nOther > 0)
            nMax = std::min(nMax, nOther);
    return nMax > 0 ? nMax : 1024;
}
} // namespace

void CTreeWindow::InitializeGL()
{
    // The scene objects make their drawing resources now that a context exists.
    if (EyeDisplayObject* pLight = m_cTreeModel.GetLightObject())
        pLight->InitResources();
    if (EyeDisplayObject* pFan = GetFanObject(m_cTreeModel.m_pFan))
        pFan->InitResources();
    if (m_pGizmos != nullptr && m_pGizmos->GetAxis() != nullptr)
        m_pGizmos->GetAxis()->InitResources();
    m_cTreeModel.InitResources();
    // An image path that names the old gradient file is left over from earlier versions.
    ClearLegacyGradientImage();
    m_bRedrawPending = true;
    // The first frames bake the tree's ambient occlusion once the leaf-collision pass lets them.
    m_cTreeModel.m_bAmbientOcclusionRequested = true;
}

void CTreeWindow::InitResources()
{
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    if (EyeProperty* pLayout = GetWindowProperty(ePropLayout))
        pLayout->SetInt(rSystem.m_nLayout);
    const std::string strData =
        (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) + "/../app_data/";
    // A missing image file is reported; the window then paints the same image itself (BindWindowImage).
    m_cSliderTexture.Load(strData + "StrengthIndicator.tga", true);
    m_cSliderOutlineTexture.Load(strData + "StrengthIndicatorOutline.tga", true);
    rSystem.InitializeGraphics();
    m_cLabelText.SetSize(12.0f);
    m_cNoiseTexture.Load(strData + "game_wind_noise.tga", true);
    const char* const c_aszMessageIcons[3] = {"error.png", "warning.png", "Note.png"};
    for (int i = 0; i < 3; ++i)
        m_acMessageIcons[i].Load(strData + "Property Bar/" + c_aszMessageIcons[i], false);
    rSystem.Resize(uint32_t(std::max(m_nWidth, 1)), uint32_t(std::max(m_nHeight, 1)));
}

void CTreeWindow::UpdateAmbientLighting()
{
    EyeLight* pLight = m_cTreeModel.m_pLight;
    const std::array<float, 4> afSky = Linear(LightColor(pLight, "Environment:Ambient:Sky"));
    const std::array<float, 4> afHorizon = Linear(LightColor(pLight, "Environment:Ambient:Horizon"));
    const std::array<float, 4> afGround = Linear(LightColor(pLight, "Environment:Ambient:Ground"));
    m_cTreeModel.SetAmbientColors(afSky.data(), afHorizon.data(), afGround.data(),
                                  LightReal(pLight, "Environment:Ambient:Intensity", 1.0f));
}

void CTreeWindow::Render()
{
    // No frame while an export runs: its progress window processes events meanwhile.
    if (CExportManager::Instance()->IsProgressVisible())
        return;
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    CTreeModel& rModel = m_cTreeModel;
    CConstantBuffer& rBlock = g_cConstantBuffer;
    SyncForceObjects();
    float* c = rBlock.m_afValues;
    EyeLight* pLight = rModel.m_pLight;

    // An image render with a background colour of its own has set it on the display system already.
    if (!rSystem.m_bBackgroundOverride)
    {
        const std::array<float, 4> afBackground = GetBackgroundColor();
        rSystem.SetBackgroundColor(afBackground.data());
    }
    rSystem.m_nBackgroundStyle = m_vProperties[ePropBackgroundStyle]->GetInt();
    rSystem.SetPanoramaAdjustments(float(m_vProperties[ePropPanoramaContrast]->GetReal()),
                                   float(m_vProperties[ePropPanoramaBrightness]->GetReal()),
                                   float(m_vProperties[ePropPanoramaRotation]->GetReal()));

    // Screenshot assist: the block the render-mode programs read; switching it rebuilds them.
    const float fAssistBefore = rModel.m_afScreenshotAssist[0];
    auto Real = [this](int nEntry) { return float(m_vProperties[size_t(nEntry)]->GetReal()); };
    float* a = rModel.m_afScreenshotAssist;
    a[0] = m_vProperties[ePropAssistEnabled]->GetBool() ? 1.0f : 0.0f;
    a[1] = Real(ePropAssistVariationHue) * 0.5f;
    a[2] = Real(ePropAssistVariationHue + 1);
    a[3] = Real(ePropAssistVariationHue + 2);
    a[4] = Real(ePropAssistBoostHue);
    a[5] = Real(ePropAssistBoostHue + 1);
    a[6] = Real(ePropAssistBoostHue + 2);
    a[7] = Real(ePropAssistBoostHue + 3);
    a[8] = float(m_vProperties[ePropAssistSeed]->GetInt()) / 0.47f;
    a[9] = Real(ePropAssistVariationHue + 3);
    a[10] = 0.0f;
    a[11] = 0.0f;
    if (rModel.m_bRenderModesDirty || a[0] != fAssistBefore)
    {
        rModel.BuildRenderModeShaders();
        m_bRedrawPending = true;
    }

    for (int i = 0; i < 6; ++i)
        glDisable(GL_CLIP_PLANE0 + i);
    glDisable(GL_STENCIL_TEST);

    // Light direction: the light's local -Z axis in world coordinates.
    EyeMatrix4 cLightMatrix;
    if (pLight != nullptr)
        pLight->GetMatrix(cLightMatrix);
    EyeVec3 vDirection(-cLightMatrix[8], -cLightMatrix[9], -cLightMatrix[10]);
    const float fLength =
        std::sqrt(vDirection.x * vDirection.x + vDirection.y * vDirection.y + vDirection.z * vDirection.z);
    if (fLength != 0.0f)
        vDirection = vDirection * (1.0f / fLength);
    rBlock.Set4(106, vDirection.x, vDirection.y, vDirection.z, 1.0f);

    const std::array<float, 4> afColor = LightColor(pLight, "Environment:Directional:Color");
    const float fIntensity = LightReal(pLight, "Environment:Directional:Intensity", 1.0f);
    rBlock.Set4(131, afColor.data());
    c[123] = LinearFromSrgb(afColor[0]) * fIntensity;
    c[124] = LinearFromSrgb(afColor[1]) * fIntensity;
    c[125] = LinearFromSrgb(afColor[2]) * fIntensity;
    c[126] = afColor[3];
    UpdateAmbientLighting();

    // Transparency: the display system's alpha test and blending follow the window's style.
    const int32_t t = m_vProperties[ePropTransparency]->GetInt();
    rModel.m_nTransparencyStyle = t;
    const bool bMultisample = IsMultisampleAvailable();
    bool bAlphaTest = true, bBlending = false;
    switch (t)
    {
    case 0:
        if (bMultisample)
        {
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            glEnable(GL_MULTISAMPLE);
        }
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        if (bMultisample)
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        bAlphaTest = t == 1 || t == 3;
        bBlending = t == 2 || t == 3;
        break;
    default:
        break;
    }
    rSystem.m_bAlphaTest = bAlphaTest;
    rSystem.m_bBlending = bBlending;
    rSystem.m_bWireframe = false;

    rBlock.SetTexture(BindWindowImage(2), 7, false, false);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The grid stays out of offscreen images; the frame leaves the grid as it found it.
    const bool bGridShownBefore = rSystem.IsActiveGridShown();
    rSystem.SetGridShown(m_bRenderingImage ? false : m_vProperties[ePropShowGrid]->GetBool());

    const bool bFirstCompute = !rModel.m_bHasComputed;
    const int32_t nShownLodBefore = rModel.m_nShownLod;
    // The frame's wind moves on to now (or to the timeline's frame) before the model computes and draws.
    rModel.ResetWindSimulation(rModel.m_bLightmapRenderMode);
    rModel.RenderPass(rSystem.GetActiveViewState());
    // The statistics count the level shown: another level is counted again.
    if (rModel.m_nShownLod != nShownLodBefore)
        rModel.m_bStatisticsDirty = true;
    // The first computed tree is framed in every view.
    if (bFirstCompute && rModel.m_bHasComputed)
        rSystem.ZoomAll();

    if (rModel.m_bShadowBufferDirty)
    {
        m_bShadowBufferDirty = true;
        rModel.m_bShadowBufferDirty = false;
    }
    if (m_bShadowBufferDirty)
    {
        m_bRedrawPending = true;
        CreateShadowBuffer();
        m_bShadowBufferDirty = false;
    }
    if ((rModel.m_uiDrawFlags & c_uiShadowsDrawFlag) != 0)
    {
        if (m_bShadowBufferReady)
            RenderShadowMap();
        else
            c[377] = 0.0f;
        c[397] = LightReal(pLight, "Shadows:Ground weight", 1.0f);
    }
    else
    {
        c[374] = LightReal(pLight, "Shadows:Bias", 1.0f);
        c[375] = 1.0f / float(m_nShadowSize);
        c[376] = 0.0f;
        c[377] = 0.0f;
    }
    if (m_bShadowBufferReady)
        rBlock.SetMatrix(48, rModel.m_afLightViewProjection);
    if (rModel.m_bRenderModesDirty)
        m_bShadowBufferDirty = true;

    const auto tDrawStart = std::chrono::steady_clock::now();
    rSystem.DrawFrame();
    rModel.m_fLastFrameMs =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - tDrawStart).count();
    glDepthFunc(GL_LEQUAL);
    if (m_bShadowBufferDirty)
        rModel.m_bInvalidateRendering = true;
    CompleteHandDrawnStroke();

    rBlock.Set4(446, 0.0f, 0.0f, 1.0f, 0.0f);
    if (!m_bRenderingImage && !(g_pSysApp != nullptr && g_pSysApp->IsBeautyRender()))
        DrawStatusOverlay();
    // A click on a light or the wind object turned the gizmo: the setting shows its mode again.
    if (rSystem.m_bManipulatorPicked)
    {
        rSystem.m_bManipulatorPicked = false;
        const CTransformManipulator& rGizmo = *rSystem.m_pTransformManipulator;
        const int32_t nMode = rGizmo.IsTranslateMode() ? 1
                              : rGizmo.IsRotateMode()  ? 2
                              : rGizmo.IsScaleMode()   ? 3
                                                       : 0;
        m_vProperties[ePropManipulatorMode]->SetInt(nMode);
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(true, false);
    }

    rSystem.SetGridShown(bGridShownBefore);
    rModel.m_vFrameStrings.clear();

    // The gizmo follows the selection, and the edited nodes' dials and arrows are made again.
    if (m_bManipulatorRebuildRequested)
    {
        rSystem.UpdateManipulators();
        m_pNodeManipulators->RequestRebuild();
        m_bManipulatorRebuildRequested = false;
        m_bRedrawPending = true;
    }
    // A requested ambient-occlusion bake waits until the tree has settled: computed, its leaf-collision
    // pass over and its batches rebuilt after it (a later rebuild would drop the baked values).
    if (rModel.m_bAmbientOcclusionRequested && !rModel.m_bNeedsCompute && !rModel.m_bCollisionPassDue &&
        !rModel.m_bRebuildGeneratorBatches &&
        !(rModel.m_pCollisionThread != nullptr && rModel.m_pCollisionThread->IsRunning()))
    {
        rModel.m_bAmbientOcclusionRequested = false;
        rModel.m_bVertexAoPending = true;
        if (rModel.m_pOcclusion != nullptr)
            rModel.m_pOcclusion->BuildOcclusionVolume(pLight != nullptr ? pLight->GetAmbientOcclusionQuality()
                                                                        : 1);
        rModel.ComputeVertexAmbientOcclusion();
        RequestRedraw();
    }
    // Anchors follow nodes whose anchor values changed outside the anchor drag, once this frame's
    // compute has placed the nodes; while a file is read the nodes are not all there, so the refresh
    // waits for a later frame.
    if (m_pGizmos != nullptr && m_pGizmos->IsAnchorRefreshPending())
    {
        if (!IsLoading() && !IsLoadingFile())
        {
            m_pGizmos->ApplyAnchorRefresh();
            rSystem.UpdateManipulators();
            m_pNodeManipulators->RequestRebuild();
        }
        RequestRedraw();
    }
    if (rSystem.Animate())
        RequestRedraw();
    m_bRedrawPending = false;
}

bool CTreeWindow::s_bShadowMapCutTold = false;

int32_t CTreeWindow::LimitShadowMapSize(int32_t nRequested, int32_t nLimit)
{
    if (nRequested <= nLimit)
        return nRequested;
    // A quality above what the graphics driver can hold would leave no shadows at all: the map is
    // made as large as it may be, and the user is told once.
    if (!s_bShadowMapCutTold)
    {
        s_bShadowMapCutTold = true;
        EyePrintf(g_pSysApp,
                  "<warning>Shadow map of %d texels per side is larger than this graphics driver allows; "
                  "using %d.\n",
                  nRequested, nLimit);
    }
    return nLimit;
}

void CTreeWindow::CreateShadowBuffer()
{
    GLint nPreviousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPreviousFramebuffer);
    if (m_uiShadowFramebuffer != 0)
        glDeleteFramebuffers(1, &m_uiShadowFramebuffer);
    if (m_uiShadowTexture != 0)
        glDeleteTextures(1, &m_uiShadowTexture);
    m_uiShadowFramebuffer = 0;
    m_uiShadowTexture = 0;
    // The model must not bind the deleted name until the next shadow pass gives it the new one.
    m_cTreeModel.m_uiShadowTexture = 0;

    m_nShadowSize = LimitShadowMapSize(
        m_cTreeModel.m_pLight != nullptr ? m_cTreeModel.m_pLight->GetShadowMapSize() : 1024,
        m_fnShadowSizeLimit ? m_fnShadowSizeLimit() : MaxShadowTextureSize());

    glGenTextures(1, &m_uiShadowTexture);
    if (m_uiShadowTexture == 0)
    {
        EyePrintf(g_pSysApp, "<warning> Failed to create shadow buffer texture (depth shadows disabled)\n.");
        m_bShadowBufferReady = false;
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_uiShadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, m_nShadowSize, m_nShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
    const float afBorder[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, afBorder);

    glGenFramebuffers(1, &m_uiShadowFramebuffer);
    if (m_uiShadowFramebuffer == 0)
    {
        EyePrintf(g_pSysApp, "<error>Failed to create depth shadow framebuffer -- depth shadows disabled.\n");
        m_bShadowBufferReady = false;
    }
    else
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiShadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_uiShadowTexture, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const GLenum eStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (eStatus == GL_FRAMEBUFFER_UNSUPPORTED)
        {
            EyePrintf(g_pSysApp,
                      "<warning>OpenGL framebuffer configuration not supported -- depth shadows disabled.\n");
            m_bShadowBufferReady = false;
        }
        else if (eStatus != GL_FRAMEBUFFER_COMPLETE)
        {
            EyePrintf(g_pSysApp,
                      "<error>Failed to create depth shadow framebuffer and attach it to texture -- "
                      "depth shadows disabled.\n");
            m_bShadowBufferReady = false;
        }
        else
            m_bShadowBufferReady = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // A window without a back buffer (an offscreen surface) keeps its own draw buffer.
        if (nPreviousFramebuffer == 0)
        {
            glDrawBuffer(GL_BACK);
            glReadBuffer(GL_BACK);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (nPreviousFramebuffer != 0)
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nPreviousFramebuffer));
    m_bShadowBufferDirty = false;
}

void CTreeWindow::SyncForceObjects()
{
    const std::vector<EyeDisplayObject*>& vRoots = m_p3dDisplaySystem->m_vRootObjects;
    for (CForceObject* pForce : m_cTreeModel.m_vForces)
    {
        if (pForce != nullptr && std::find(vRoots.begin(), vRoots.end(), pForce) == vRoots.end())
            m_p3dDisplaySystem->AddObject(pForce);
    }
}

void CTreeWindow::RenderShadowMap()
{
    CTreeModel& rModel = m_cTreeModel;
    CConstantBuffer& rBlock = g_cConstantBuffer;
    float* c = rBlock.m_afValues;
    EyeLight* pLight = rModel.m_pLight;
    c[374] = LightReal(pLight, "Shadows:Bias", 1.0f);
    c[375] = 1.0f / float(m_nShadowSize);
    c[376] = 0.0f;
    c[377] = (rModel.m_uiDrawFlags & c_uiShadowsDrawFlag) != 0 ? 1.0f : 0.0f;
    if (!m_bShadowBufferReady)
        return;

    rModel.m_bShadowPass = true;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    if (IsMultisampleAvailable())
    {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDisable(GL_MULTISAMPLE);
    }

    // The light looks at the tree's box from far enough back to hold all of it.
    const EyeBounds cBox = rModel.GetBoundingBox();
    const bool bValid = cBox.IsValid();
    // The ground disc lies under the tree the shadows are cast from; while an image sequence renders
    // (the model's capture bracket) it only grows, so that a tree shrinking over the sequence keeps
    // one ground.
    EyeBounds& rGround = m_p3dDisplaySystem->m_boxGround;
    if (!rModel.IsCapturingWind())
        rGround = cBox;
    else if (bValid)
        rGround.Include(cBox);
    float fExtent = 0.0f;
    EyeVec3 vCentre;
    if (bValid)
    {
        const EyeVec3 vSize = cBox.GetSize();
        fExtent = std::max({vSize.x, vSize.y, vSize.z});
        vCentre = cBox.GetCenter();
    }
    const float R = fExtent * 0.5f * 1.5f + 0.00001f;
    const EyeVec3 d(c[106], c[107], c[108]);
    const EyeVec3 P = vCentre - d * R - d;

    EyeMatrix4 L;
    if (pLight != nullptr)
        pLight->GetMatrix(L);
    if (c[420] > 0.0f)
    {
        L.RotateAxis(EyeVec3(L[0], L[1], L[2]), c[425] * c[423]);
        L.RotateAxis(EyeVec3(L[4], L[5], L[6]), c[424] * c[425]);
    }
    // The light's frame without its own position: the view is placed at P, so the depth map looks at
    // the tree from the light's direction wherever the light object itself stands.
    L.SetTranslation(EyeVec3());
    EyeMatrix4 T;
    T.SetTranslation(P);
    EyeMatrix4 V = T.Multiply(L);
    V.Invert();

    GLint nPreviousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPreviousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uiShadowFramebuffer);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glViewport(0, 0, m_nShadowSize, m_nShadowSize);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-R, R, -R, R, 1.0, 4.0 * R);
    float afProjection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(V.Data());
    float afModelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, afModelview);
    EyeMatrix4 Mm(afModelview);
    Mm.Orthonormalize();

    const EyeMatrix4 cShadow = NavigationMultiply(EyeMatrix4(afProjection), Mm);
    std::memcpy(rModel.m_afLightViewProjection, cShadow.Data(), sizeof(rModel.m_afLightViewProjection));

    c[376] = 1.0f;
    m_p3dDisplaySystem->DrawShadowCasters(m_nShadowSize, rModel.m_afLightViewProjection);
    c[376] = 0.0f;

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (nPreviousFramebuffer == 0)
    {
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
    }
    else
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nPreviousFramebuffer));
    glPopAttrib();

    glBindTexture(GL_TEXTURE_2D, m_uiShadowTexture);
    const float afBorder[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, afBorder);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    rBlock.SetTexture(m_uiShadowTexture, 6, false, false);
    rModel.m_uiShadowTexture = m_uiShadowTexture;
    rModel.m_bShadowPass = false;
    ApplyViewport(0, 0, m_nWidth, m_nHeight);
}

void CTreeWindow::CompleteHandDrawnStroke()
{
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    CTreeModel& rModel = m_cTreeModel;
    CEditTools& rTools = *rSystem.GetEditTools();
    const uint32_t uiTool = rTools.GetFreehandTool();
    if (g_pSysApp == nullptr || !g_pSysApp->IsSpaceDown() ||
        (rTools.GetEditMode() == 2 && uiTool != CEditTools::eHandDraw && uiTool != CEditTools::eClickPlace) ||
        rModel.m_pDrawnNode != nullptr || rSystem.m_pStrokeTargetNode == nullptr || !rSystem.m_bStrokeInProgress)
        return;
    CNode* pTarget = rSystem.m_pStrokeTargetNode;
    // The stroke's start is taken: later frames of the same stroke only feed the drawn node.
    rSystem.m_pStrokeTargetNode = nullptr;
    CGenerator* pGenerator = pTarget->GetGenerator();
    bool bCreated = false;
    if (pGenerator != nullptr && pGenerator->m_bHandDrawnSource)
    {
        rTools.EnterFreehandEdit();
        const float* d = rSystem.GetActiveViewState()->m_afDirection;
        EyeVec3 vOut;
        bCreated = rModel.CreateHandDrawnGenerator(
            pTarget, rSystem.m_fStrokeSpinePosition, rSystem.m_fStrokeSecondParameter,
            EyeVec3(rSystem.m_afStrokeStart[0], rSystem.m_afStrokeStart[1], rSystem.m_afStrokeStart[2]),
            EyeVec3(d[0], d[1], d[2]), vOut);
        if (!bCreated && !g_pSysApp->IsBatchMode())
            QMessageBox::warning(QApplication::activeWindow(), "Hand Drawing",
                                 "Hand drawing templates are not installed. Reinstall the application or make "
                                 "sure that '<installaction location>/templates/Hand Drawn/' exists and is "
                                 "populated.",
                                 QMessageBox::Ok);
    }
    rSystem.m_pFreehandTargetNode = rModel.m_pDrawnNode;
    if (!bCreated)
    {
        // Nothing to draw into: the stroke ends here.
        rSystem.m_bStrokeInProgress = false;
        rModel.EndHandDrawnStroke();
    }
    else if (rModel.m_pDrawnNode != nullptr)
    {
        // The drawn node alone computes while the stroke lasts.
        rModel.m_pDrawnNode->Invalidate();
        RequestRedraw();
    }
}
