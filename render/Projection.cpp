/*
 * Holds the state and default behaviour that the concrete projections of a view build on. Mouse
 * handlers, SetSize and SetExtents store their input in members, and most camera operations are
 * empty or answer false until a derived class overrides them. Two methods talk to OpenGL:
 * CaptureMatrices reads the loaded matrices back into the shared view record, so it must run after
 * they are loaded, and DrawOverlay replaces them with a pixel projection for the label. Animate
 * turns the rates stored by SetCaptureCamera into MoveCamera calls.
 */
#include "render/Projection.h"

#include "eye/EyeGrid.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTextureText.h"
#include "eye/EyeXMLInterface.h"
#include "platform/OpenGL.h"
#include "eye/ViewState.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{
// One offset for the whole process, not one per projection: a value set for one view is read back
// by all others.
int32_t s_anViewOrigin[2] = {0, 0};
} // namespace

CFrustumCull::~CFrustumCull() = default;

bool SBarRectangle::IsValid() const
{
    // The default corners fail the sentinel tests. The order tests accept equality, so a bar of
    // zero width or height still counts as valid.
    const float* c = m_afCorners;
    return c[0] != FLT_MAX && c[1] != FLT_MAX && c[2] != -FLT_MAX && c[3] != -FLT_MAX && c[0] <= c[2] &&
           c[1] <= c[3];
}

// Both pointers are borrowed and not deleted here. The grid may be null, as the mouse handlers
// check it; the view record must exist, since it is used unchecked. The extents start as a unit
// cube around the origin.
CProjection::CProjection(EyeGrid* pGrid, SViewState* pViewState)
    : m_pGrid(pGrid), m_pViewState(pViewState),
      m_boxExtents(EyeVec3(-0.5f, -0.5f, -0.5f), EyeVec3(0.5f, 0.5f, 0.5f))
{
}

CProjection::~CProjection() = default;

void CProjection::DrawGrid() {}

void CProjection::DrawOverlay(bool bActive, bool bShowLabel)
{
    // Image and beauty renders leave the label and bars out; without an application object the
    // view counts as interactive.
    const bool bImage =
        g_pSysApp != nullptr && (g_pSysApp->IsRenderingImage() || g_pSysApp->IsBeautyRender());
    if (bShowLabel && !bImage)
    {
        // One unit becomes one pixel, with the origin at the bottom left. The scene's matrices are
        // overwritten, not pushed, so they must be loaded again before more scene drawing.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0.0, double(m_uiWidth), 0.0, double(m_uiHeight));
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Brings back the enables, polygon mode, line width and colour at the end. The current
        // shader program is not part of these groups, so none is bound afterwards.
        glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glLineWidth(1.0f);
        glUseProgram(0);
        // The bars come as a pair: if either is empty, neither is drawn.
        if (m_aBars[0].IsValid() && m_aBars[1].IsValid())
        {
            glDisable(GL_TEXTURE_2D);
            glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
            for (const SBarRectangle& rBar : m_aBars)
                glRectf(rBar.m_afCorners[0], rBar.m_afCorners[1], rBar.m_afCorners[2], rBar.m_afCorners[3]);
        }
        const float s = g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
        EyeTextureText cText;
        cText.SetSize(14.0f * s);
        cText.SetAlignment(0);
        if (m_bLocked)
            glColor4f(0.75f, 0.0f, 0.0f, 1.0f);
        else
            glColor4fv(bActive ? m_vecActiveLabelColor : m_vecLabelColor);
        std::string strText = GetName();
        if (m_bLocked)
            strText += "-LOCKED!";
        glEnable(GL_TEXTURE_2D);
        EyeTextureText::BeginText(true);
        glPushMatrix();
        // With s = 1 and a height of 600 the text starts from (4, 598), just inside the top left
        // corner.
        glTranslatef(4.0f * s, float(m_uiHeight) - 2.0f * s, 0.0f);
        cText.Draw(strText);
        const EyeBounds cBounds = cText.GetBounds(strText);
        const float fWidth = cBounds.IsValid() ? cBounds.vMax.x - cBounds.vMin.x : 0.0f;
        // Left margin plus text width, truncated: s = 1 and a width of 57.6 give 61. When no label
        // is drawn, GetLabelWidth keeps returning the last value.
        m_nLabelWidth = int32_t(4.0f * s + fWidth);
        glPopMatrix();
        glPopAttrib();
    }
    // Stands outside the label branch so that image renders refresh it too. This is a separate
    // field from the m_anViewport that CaptureMatrices fills.
    glGetIntegerv(GL_VIEWPORT, m_pViewState->m_anViewRectangle);
}

SViewState* CProjection::CaptureMatrices(bool bPick)
{
    SViewState* v = m_pViewState;
    // Each capture drops the scene camera binding, so a binding has to be set after this call to
    // last.
    v->m_bBoundToSceneCamera = false;
    v->m_pSceneCamera = nullptr;
    glGetDoublev(GL_MODELVIEW_MATRIX, v->m_adModelview);
    glGetFloatv(GL_MODELVIEW_MATRIX, v->m_afViewMatrix);
    EyeMatrix4 cInverse(v->m_afViewMatrix);
    cInverse.Invert();
    for (int i = 0; i < 16; ++i)
        v->m_afInverseViewMatrix[i] = cInverse[i];
    glGetFloatv(GL_PROJECTION_MATRIX, v->m_afProjectionMatrix);
    glGetDoublev(GL_PROJECTION_MATRIX, v->m_adProjection);
    // A pick pass leaves m_adPickProjection as the last ordinary capture wrote it, because the GL
    // projection then includes the narrow pick matrix.
    if (!bPick)
        for (int i = 0; i < 16; ++i)
            v->m_adPickProjection[i] = v->m_adProjection[i];
    // For an offscreen square render the viewport already in the record stays, and the gluProject
    // calls below work with it.
    if (!v->m_bOffscreenSquareRender)
        glGetIntegerv(GL_VIEWPORT, v->m_anViewport);
    v->m_auiViewSize[0] = m_uiWidth;
    v->m_auiViewSize[1] = m_uiHeight;
    const float* m = v->m_afInverseViewMatrix;
    // The inverse view matrix is column-major camera-to-world: elements 0-2 are right, 4-6 up,
    // 8-10 backward and 12-14 the eye. The camera looks down its negative z axis, hence the minus
    // sign: a third column of (0, 0, 1) gives the direction (0, 0, -1).
    for (int i = 0; i < 3; ++i)
    {
        v->m_afEye[i] = m[12 + i];
        v->m_afRight[i] = m[i];
        v->m_afUp[i] = m[4 + i];
        v->m_afDirection[i] = -m[8 + i];
    }
    double adP0[3], adP1[3], adWin0[3], adWin1[3];
    for (int i = 0; i < 3; ++i)
    {
        // Two points one world unit apart, side by side at a tenth of the far distance: a far
        // plane of 1000 puts them 100 units ahead of the eye.
        adP0[i] = double(v->m_afEye[i]) + double(v->m_afDirection[i]) * double(v->m_fFarPlane) * 0.1;
        adP1[i] = adP0[i] + double(v->m_afRight[i]);
    }
    gluProject(adP0[0], adP0[1], adP0[2], v->m_adModelview, v->m_adProjection, v->m_anViewport, &adWin0[0],
               &adWin0[1], &adWin0[2]);
    gluProject(adP1[0], adP1[1], adP1[2], v->m_adModelview, v->m_adProjection, v->m_anViewport, &adWin1[0],
               &adWin1[1], &adWin1[2]);
    const double d = std::hypot(adWin1[0] - adWin0[0], adWin1[1] - adWin0[1]);
    // Avoids dividing by zero or storing a non-finite size. Everything above has already been
    // written to the record when null is returned.
    if (d == 0.0 || !std::isfinite(d))
        return nullptr;
    // World units per pixel at the depth of the two points: if they land 50 pixels apart, the size
    // is 0.02. Under a perspective projection it holds for that depth only.
    v->m_fPixelSize = float(1.0 / d);
    return v;
}

Eye3dCamera* CProjection::GetCamera()
{
    return nullptr;
}
void CProjection::CopyCamera() {}
void CProjection::PasteCamera() {}
void CProjection::ResetCamera() {}
bool CProjection::CanCopyCamera()
{
    return false;
}
bool CProjection::CanPasteCamera()
{
    return false;
}
bool CProjection::CanResetCamera()
{
    return false;
}
void CProjection::SetExtents(const EyeBounds& cBox)
{
    m_boxExtents = cBox;
}
EyeBounds CProjection::GetExtents()
{
    return m_boxExtents;
}
void CProjection::ZoomExtents(const EyeVec3&, const EyeVec3&, float) {}
void CProjection::ZoomBox(const EyeBounds&, const EyeVec3&, const EyeVec3&, float) {}
int32_t CProjection::GetLabelWidth()
{
    return m_nLabelWidth;
}
bool CProjection::GetSelectionBox(EyeBounds&, bool&)
{
    return false;
}
void CProjection::OnObjectRemoved(EyeDisplayObject*) {}

bool CProjection::Animate()
{
    if (!m_bCaptureCamera)
    {
        // Marks the clock as not started, so that enabling the capture later does not count the
        // idle time as one big step.
        m_fLastAnimateTime = -1.0f;
        return false;
    }
    const float t = g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f;
    if (m_fLastAnimateTime >= 0.0f)
    {
        // The rates are scaled by ten times the elapsed seconds: 0.05 s gives k = 0.5, and a rate
        // of 2 then moves by 1. The first call after a restart only records the time.
        const float k = (t - m_fLastAnimateTime) * 10.0f;
        MoveCamera(k * m_afCaptureLeft[0], k * m_afCaptureLeft[1], k * m_afCaptureMiddle[0],
                   k * m_afCaptureMiddle[1]);
    }
    m_fLastAnimateTime = t;
    return true;
}

bool CProjection::OnLeftDown(int32_t x, int32_t y, EyeMouseState*, bool bNavigate)
{
    m_bNavigate = bNavigate;
    m_bSelectionBoxDone = false;
    if (m_pGrid != nullptr)
        m_pGrid->PixelToGrid(float(x), float(y));
    // Press and mouse start out equal, so IsDrag is false until the mouse moves away.
    m_nPressX = m_nMouseX = x;
    m_nPressY = m_nMouseY = y;
    m_bLeftDown = true;
    return false;
}

bool CProjection::OnLeftUp(int32_t, int32_t, EyeMouseState*, bool bNavigate)
{
    m_bNavigate = bNavigate;
    m_bLeftDown = false;
    // True while the other button is still held; OnMiddleUp mirrors this with the left button.
    return m_bMiddleDown;
}

bool CProjection::OnMiddleDown(int32_t x, int32_t y, EyeMouseState*, bool bNavigate)
{
    m_bNavigate = bNavigate;
    m_bSelectionBoxDone = false;
    if (m_pGrid != nullptr)
        m_pGrid->PixelToGrid(float(x), float(y));
    m_nPressX = m_nMouseX = x;
    m_nPressY = m_nMouseY = y;
    m_bMiddleDown = true;
    return false;
}

bool CProjection::OnMiddleUp(int32_t, int32_t, EyeMouseState*, bool bNavigate)
{
    m_bNavigate = bNavigate;
    m_bMiddleDown = false;
    m_bSelectionBoxDone = false;
    return m_bLeftDown;
}

bool CProjection::OnMouseMove(int32_t x, int32_t y, float, float, EyeMouseState*, bool bNavigate, bool&)
{
    m_bNavigate = bNavigate;
    m_nMouseX = x;
    m_nMouseY = y;
    return false;
}

bool CProjection::OnWheel(int32_t, int32_t, int16_t, EyeMouseState*, bool)
{
    return false;
}

bool CProjection::IsDrag()
{
    // Each axis is tested alone: from (10, 10), (13, 13) is no drag but (14, 10) is. Moving back
    // near the press makes it false again.
    return std::abs(m_nPressX - m_nMouseX) > 3 || std::abs(m_nPressY - m_nMouseY) > 3;
}

void CProjection::SetSize(uint32_t uiWidth, uint32_t uiHeight)
{
    m_uiWidth = uiWidth;
    m_uiHeight = uiHeight;
    // A zero height would give an infinite aspect; such a view keeps a square one.
    m_fAspectRatio = uiHeight > 0 ? float(uiWidth) / float(uiHeight) : 1.0f;
}

void CProjection::SetMousePosition(int32_t x, int32_t y)
{
    // The press position stays, so this can change the answer of IsDrag.
    m_nMouseX = x;
    m_nMouseY = y;
}

void CProjection::Save(EyeMasterXMLInterface* pXml)
{
    // The key strings must match those in Load, or the value falls back to its default there.
    pXml->WriteFloat("m_boxExtents_m_vecMin_0", m_boxExtents.vMin.x);
    pXml->WriteFloat("m_boxExtents_m_vecMin_1", m_boxExtents.vMin.y);
    pXml->WriteFloat("m_boxExtents_m_vecMin_2", m_boxExtents.vMin.z);
    pXml->WriteFloat("m_boxExtents_m_vecMax_0", m_boxExtents.vMax.x);
    pXml->WriteFloat("m_boxExtents_m_vecMax_1", m_boxExtents.vMax.y);
    pXml->WriteFloat("m_boxExtents_m_vecMax_2", m_boxExtents.vMax.z);
    pXml->WriteInt("m_uiWidth", int(m_uiWidth));
    pXml->WriteInt("m_uiHeight", int(m_uiHeight));
    pXml->WriteFloat("m_fAspectRatio", m_fAspectRatio);
    pXml->WriteBool("m_bShowBackground", m_bShowBackground);
}

bool CProjection::Load(EyeMasterXMLInterface* pXml)
{
    // Missing extents load as an inverted box, minimum above maximum, not as the constructor's
    // unit cube.
    m_boxExtents.vMin.x = pXml->ReadFloat("m_boxExtents_m_vecMin_0", FLT_MAX);
    m_boxExtents.vMin.y = pXml->ReadFloat("m_boxExtents_m_vecMin_1", FLT_MAX);
    m_boxExtents.vMin.z = pXml->ReadFloat("m_boxExtents_m_vecMin_2", FLT_MAX);
    m_boxExtents.vMax.x = pXml->ReadFloat("m_boxExtents_m_vecMax_0", -FLT_MAX);
    m_boxExtents.vMax.y = pXml->ReadFloat("m_boxExtents_m_vecMax_1", -FLT_MAX);
    m_boxExtents.vMax.z = pXml->ReadFloat("m_boxExtents_m_vecMax_2", -FLT_MAX);
    m_uiWidth = uint32_t(pXml->ReadInt("m_uiWidth", 0));
    m_uiHeight = uint32_t(pXml->ReadInt("m_uiHeight", 0));
    // Read as stored, not derived from the loaded size; the next SetSize recomputes it.
    m_fAspectRatio = pXml->ReadFloat("m_fAspectRatio", 1.0f);
    m_bShowBackground = pXml->ReadBool("m_bShowBackground", true);
    return true;
}

void CProjection::ScaleScene(float) {}
void CProjection::SetFbxCameraName(const std::string&) {}
float CProjection::GetSafeFrameAspect()
{
    return -1.0f;
}
void CProjection::FocusOnPoint(const EyeVec3&) {}
void CProjection::MoveCamera(float, float, float, float) {}
void CProjection::SaveCamera() {}
void CProjection::RestoreCamera() {}
bool CProjection::HasSavedCamera()
{
    return false;
}
bool CProjection::IsSceneCameraProjection()
{
    return false;
}
void CProjection::MatchSceneCamera(CSceneCamera*, const EyeBounds&) {}

void CProjection::SetViewOrigin(int32_t x, int32_t y)
{
    s_anViewOrigin[0] = x;
    s_anViewOrigin[1] = y;
}

void CProjection::GetViewOrigin(int32_t& x, int32_t& y)
{
    x = s_anViewOrigin[0];
    y = s_anViewOrigin[1];
}

void CProjection::SetCaptureCamera(bool bEnabled, float fLeftX, float fLeftY, float fMiddleX, float fMiddleY)
{
    // The clock is left alone here: Animate resets it when it runs with the capture off.
    m_bCaptureCamera = bEnabled;
    m_afCaptureLeft[0] = fLeftX;
    m_afCaptureLeft[1] = fLeftY;
    m_afCaptureMiddle[0] = fMiddleX;
    m_afCaptureMiddle[1] = fMiddleY;
}
