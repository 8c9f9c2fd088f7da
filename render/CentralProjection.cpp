/*
 * Turns a camera's matrix into OpenGL projection and modelview state for a perspective view, and
 * passes user input on to that camera. Mouse, wheel and framing calls go to m_pCamera, which holds
 * the matrix and pivot; ApplyProjection reads the matrix back, so a camera change reaches GL only
 * at the next apply. The clipboard, default and saved cameras are matrix-and-pivot pairs that all
 * return through SetCameraAndPivot. FocusOnPoint merely records a glide, and Animate has to be
 * called repeatedly to carry it out.
 */
#include "render/CentralProjection.h"

#include "eye/EyeGrid.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "platform/OpenGL.h"
#include "render/3dCamera.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"

#include <algorithm>
#include <cmath>

namespace
{
// The camera clipboard shared by every perspective view.
struct SCameraClipboard
{
    bool m_bFilled = false;
    EyeMatrix4 m_matCamera;
    EyeVec3 m_vecPivot;
    SCameraClipboard() { m_matCamera.SetIdentity(); }
};
// Lives as long as the process and is not written by Save, so a copied camera can still be pasted
// after another document is loaded, but not after a restart.
SCameraClipboard s_sClipboard;

float ElapsedSeconds()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f;
}

// Multiplies onto the current GL matrix, so the caller must first select GL_PROJECTION and load
// either the identity or a pick matrix.
void LoadPerspective(const SViewState* v, float fAspect)
{
    gluPerspective(v->m_fFieldOfView, fAspect, v->m_fNearPlane, v->m_fFarPlane);
}
} // namespace

CPerspective::CPerspective(EyeGrid* pGrid, SViewState* pViewState)
    : CProjection(pGrid, pViewState), m_pCamera(new C3dCamera)
{
    m_pCamera->SetName("Perspective Camera");
    m_matDefaultCamera.SetIdentity();
    m_matSavedCamera.SetIdentity();
}

CPerspective::~CPerspective()
{
    delete m_pCamera;
}

void CPerspective::ApplyProjection(bool bPick)
{
    SViewState* v = m_pViewState;
    if (m_pCamera != nullptr)
    {
        m_pCamera->SetLocalMatrix(GetCameraMatrix());
        m_pCamera->SetupView(v);
        glMatrixMode(GL_PROJECTION);
        if (bPick)
        {
            // gluPickMatrix works in window coordinates, so the viewport is read first and its
            // origin is added to the mouse position, with y counted from the bottom. With an
            // origin of (100, 50) and a mouse at (20, 30), the region is six pixels square around
            // (120, 80).
            glGetIntegerv(GL_VIEWPORT, v->m_anViewport);
            glLoadIdentity();
            gluPickMatrix(m_nMouseX + v->m_anViewport[0], v->m_anViewport[1] + m_nMouseY, 6.0, 6.0,
                          v->m_anViewport);
            LoadPerspective(v, m_fAspectRatio);
            glGetDoublev(GL_PROJECTION_MATRIX, v->m_adPickProjection);
        }
        // The ordinary perspective replaces the pick matrix here, which lives on only in
        // m_adPickProjection. GL therefore ends up with the same projection whether or not bPick
        // is set.
        glLoadIdentity();
        LoadPerspective(v, m_fAspectRatio);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(v->m_afInverseViewMatrix);
    }
    else
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        LoadPerspective(v, m_fAspectRatio);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    v->m_bOrthographic = false;
    CaptureMatrices(bPick);
}

void CPerspective::DrawGrid()
{
    if (g_pSysApp != nullptr && g_pSysApp->IsBeautyRender())
        return;
    if (m_pGrid == nullptr)
        return;
    // Saves the enable flags changed below, so the matching pop gives later drawing its old state.
    // Both early returns come before this push, which keeps the attribute stack balanced.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    float e = 0.0f;
    if (m_boxExtents.IsValid())
    {
        const EyeVec3 vSize = m_boxExtents.GetSize();
        e = 0.5f * std::max({vSize.x, vSize.y, vSize.z});
    }
    bool bSnap = false;
    float fDensity = 1.0f;
    m_pGrid->GetTransSnap(bSnap, fDensity);
    const float fStep = float(m_pGrid->GetSpacing()) * fDensity;
    // Rounds the half-extent up to the next whole grid step, so the outline falls on a grid line
    // beyond the box. A largest side of 10 gives e = 5, and with a step of 2 that becomes (2 + 1)
    // * 2 = 6; an e of exactly 6 becomes 8. A zero step would divide by zero, so e then stays as
    // it is.
    if (fStep != 0.0f)
        e = (std::trunc(e / fStep) + 1.0f) * fStep;
    m_pGrid->SetView(SGridBox(-e, -e, e, e));
    m_pGrid->DrawAxes();
    glPopAttrib();
}

std::string CPerspective::GetName()
{
    return "perspective";
}
int32_t CPerspective::GetKind()
{
    return eProjectionPerspective;
}
Eye3dCamera* CPerspective::GetCamera()
{
    return m_pCamera;
}

EyeMatrix4 CPerspective::GetCameraMatrix() const
{
    EyeMatrix4 m;
    m.SetIdentity();
    if (m_pCamera != nullptr)
        m_pCamera->GetMatrix(m);
    return m;
}

void CPerspective::SetCameraAndPivot(const EyeMatrix4& cMatrix, const EyeVec3& vPivot)
{
    m_pCamera->SetFromMatrix(cMatrix);
    if (m_pCamera->GetNavigation() != nullptr)
        m_pCamera->GetNavigation()->SetPivot(vPivot);
}

void CPerspective::CopyCamera()
{
    if (m_pCamera == nullptr)
        return;
    s_sClipboard.m_bFilled = true;
    s_sClipboard.m_matCamera = GetCameraMatrix();
    s_sClipboard.m_vecPivot = m_pCamera->GetNavigation()->GetPivot();
}

// Does not test m_bFilled itself; CanPasteCamera is what reports whether a copy was made. Until
// then the clipboard matrix is the identity.
void CPerspective::PasteCamera()
{
    if (m_pCamera == nullptr)
        return;
    SetCameraAndPivot(s_sClipboard.m_matCamera, s_sClipboard.m_vecPivot);
    RequestRedraw();
}

void CPerspective::ResetCamera()
{
    if (m_pCamera == nullptr)
        return;
    SetCameraAndPivot(m_matDefaultCamera, m_vecDefaultPivot);
    RequestRedraw();
}

bool CPerspective::CanCopyCamera()
{
    return true;
}
bool CPerspective::CanPasteCamera()
{
    return s_sClipboard.m_bFilled;
}
bool CPerspective::CanResetCamera()
{
    return m_bHasDefaultCamera;
}

void CPerspective::ZoomExtents(const EyeVec3& vRight, const EyeVec3& vUp, float fMargin)
{
    if (m_pCamera != nullptr)
        m_pCamera->FrameBox(m_boxExtents, vRight, vUp, fMargin);
}

void CPerspective::ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fMargin)
{
    if (m_pCamera != nullptr)
        m_pCamera->FrameBox(cBox, vRight, vUp, fMargin);
}

// The base class is animated first and its result is kept, so its redraw request still counts when
// no glide is running. A negative start time means there is no glide.
bool CPerspective::Animate()
{
    const bool bRedraw = CProjection::Animate();
    if (m_fGlideStartTime < 0.0f || m_pCamera == nullptr)
        return bRedraw;
    const float t = ElapsedSeconds();
    const float u = std::clamp((t - m_fGlideStartTime) / (m_fGlideEndTime - m_fGlideStartTime), 0.0f, 1.0f);
    // A logistic curve eases the glide in and out: u = 0 gives about 0.0025, u = 0.5 gives exactly
    // 0.5 and u = 1 gives about 0.9975. The clamp on u keeps a late frame from running past the
    // end of the curve.
    const float s = 1.0f / (1.0f + std::exp(-(12.0f * u - 6.0f)));
    m_pCamera->GetNavigation()->SetPivotAndUpdate(m_vecGlideStart + (m_vecGlideTarget - m_vecGlideStart) * s);
    // Cleared only after the pivot was set, so the first frame past the end time still applies the
    // final position with u = 1.
    if (t > m_fGlideEndTime)
        m_fGlideStartTime = m_fGlideEndTime = -1.0f;
    return true;
}

bool CPerspective::OnLeftDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnLeftDown(x, y, pMouse, bNavigate);
    m_pCamera->OnMouseDown(pMouse);
    return true;
}

bool CPerspective::OnLeftUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnLeftUp(x, y, pMouse, bNavigate);
    m_pCamera->OnMouseUp(pMouse);
    return true;
}

bool CPerspective::OnMiddleDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnMiddleDown(x, y, pMouse, bNavigate);
    m_pCamera->OnMouseDown(pMouse);
    return true;
}

bool CPerspective::OnMiddleUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnMiddleUp(x, y, pMouse, bNavigate);
    m_pCamera->OnMouseUp(pMouse);
    return true;
}

// The base class handles the move first; the camera then gets the deltas scaled by m_fMouseScale.
// The result is true whatever the camera did, and only rbHandled carries its answer.
bool CPerspective::OnMouseMove(int32_t x, int32_t y, float dx, float dy, EyeMouseState* pMouse,
                               bool bNavigate, bool& rbHandled)
{
    CProjection::OnMouseMove(x, y, dx, dy, pMouse, bNavigate, rbHandled);
    m_pCamera->OnMouseMove(pMouse, EyeVec2(dx * m_fMouseScale, dy * m_fMouseScale), rbHandled);
    return true;
}

bool CPerspective::OnWheel(int32_t, int32_t, int16_t nDelta, EyeMouseState* pMouse, bool)
{
    m_pCamera->OnMouseWheel(pMouse, nDelta);
    return true;
}

// During an undo restore the camera is left out, and Load skips it under the same test. The two
// must stay matched, or one would look for nodes the other did not write.
void CPerspective::Save(EyeMasterXMLInterface* pXml)
{
    CProjection::Save(pXml);
    if (IsRestoringUndo())
        return;
    pXml->AppendChild("Camera");
    m_pCamera->Save(pXml);
    m_pCamera->SaveSpecialAttributes(pXml);
    pXml->Parent();
    if (m_bHasSavedCamera)
    {
        pXml->AppendChild("SavedCamera");
        pXml->WriteBinary("m_matSavedCamera", m_matSavedCamera.Data(), 64);
        pXml->WriteBinary("m_vecSavedPivot", &m_vecSavedPivot.x, 12);
        pXml->Parent();
    }
}

// The loaded camera also becomes the default that ResetCamera returns to. If the Camera node is
// absent, an error is printed, the current camera and default stay, and the result is still that
// of the base class. An absent SavedCamera node likewise leaves an earlier saved camera in place.
bool CPerspective::Load(EyeMasterXMLInterface* pXml)
{
    const bool bResult = CProjection::Load(pXml);
    if (IsRestoringUndo())
        return bResult;
    if (pXml->EnterChild("Camera"))
    {
        m_pCamera->Load(pXml);
        m_pCamera->LoadSpecialAttributes(pXml);
        pXml->Parent();
        m_bHasDefaultCamera = true;
        m_matDefaultCamera = GetCameraMatrix();
        m_vecDefaultPivot = m_pCamera->GetNavigation()->GetPivot();
    }
    else
        EyePrintf(g_pSysApp, "<error>Scene Graph Renderer:  Failed to find child node 'Camera'\n");
    if (pXml->EnterChild("SavedCamera"))
    {
        m_bHasSavedCamera = true;
        // The byte counts must equal those in Save: 64 for sixteen 4-byte floats and 12 for three.
        pXml->ReadBinary("m_matSavedCamera", m_matSavedCamera.Data(), 64);
        pXml->ReadBinary("m_vecSavedPivot", &m_vecSavedPivot.x, 12);
        pXml->Parent();
    }
    return bResult;
}

void CPerspective::ScaleScene(float fFactor)
{
    if (m_pCamera != nullptr)
        m_pCamera->ScaleScene(fFactor);
}

// Starts from the present pivot, so a call during a running glide redirects it from where it is
// instead of jumping back. For example, a call at 10.0 seconds sets an end time of 10.5.
void CPerspective::FocusOnPoint(const EyeVec3& vPoint)
{
    if (m_pCamera == nullptr)
        return;
    const float t = ElapsedSeconds();
    m_fGlideStartTime = t;
    m_fGlideEndTime = t + 0.5f;
    m_vecGlideStart = m_pCamera->GetNavigation()->GetPivot();
    m_vecGlideTarget = vPoint;
}

// Feeds the camera two synthetic mouse moves, one forced to rotate and one forced to pan, so no
// button needs to be down. Unlike OnMouseMove, it does not apply m_fMouseScale to the deltas.
void CPerspective::MoveCamera(float fLeftDx, float fLeftDy, float fMiddleDx, float fMiddleDy)
{
    bool bHandled = false;
    EyeMouseState cRotate;
    cRotate.m_aucFlags[c_nForceRotateFlag] = 1;
    m_pCamera->OnMouseMove(&cRotate, EyeVec2(fLeftDx, fLeftDy), bHandled);
    EyeMouseState cPan;
    cPan.m_aucFlags[c_nForcePanFlag] = 1;
    m_pCamera->OnMouseMove(&cPan, EyeVec2(fMiddleDx, fMiddleDy), bHandled);
}

void CPerspective::SaveCamera()
{
    if (m_pCamera == nullptr)
        return;
    m_bHasSavedCamera = true;
    m_matSavedCamera = GetCameraMatrix();
    m_vecSavedPivot = m_pCamera->GetNavigation()->GetPivot();
}

void CPerspective::RestoreCamera()
{
    if (m_pCamera == nullptr || !m_bHasSavedCamera)
        return;
    SetCameraAndPivot(m_matSavedCamera, m_vecSavedPivot);
}

bool CPerspective::HasSavedCamera()
{
    return m_bHasSavedCamera;
}
