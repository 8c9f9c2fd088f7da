/*
 * Turns mouse input, zoom requests and saved state into operations on the 2D grid for the three
 * plane views, and into calls on a scene camera for the camera view. The plane classes differ in
 * the axis indices and the rotation they supply; the shared base code reads boxes through those
 * indices, so it has no case per plane. Press, move and release points pass through the grid's
 * snapping, and a finished rubber band leaves a flag and two points from which the selection box
 * is built. The camera view holds a pointer that is cleared when the object is removed and looked
 * up again by index after loading.
 */
#include "render/OrthoProjection.h"
#include "render/CameraProjections.h"

#include "eye/Eye3dCamera.h"
#include "eye/EyeGrid.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ViewState.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
// Lets the shared code address a component by the index GetAxes returns: 0 is x, 1 is y and
// anything else is z.
float Axis(const EyeVec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
void SetAxis(EyeVec3& v, int i, float f)
{
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = f;
}
// Without an application object the scheme falls back to 0.
int ControlScheme()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetControlScheme() : 0;
}
} // namespace

COrthoProjection::COrthoProjection(EyeGrid* pGrid, SViewState* pViewState) : CProjection(pGrid, pViewState) {}

// The pick matrix is stored in the view state before the model-view rotation is applied, and
// CaptureMatrices runs last so that it sees the finished state.
void COrthoProjection::ApplyProjection(bool bPick)
{
    SViewState* v = m_pViewState;
    m_pGrid->Draw();
    if (bPick)
    {
        glMatrixMode(GL_PROJECTION);
        // The pushed matrix is popped after the pick projection has been read back, so picking
        // leaves the normal projection as it was.
        glPushMatrix();
        glLoadIdentity();
        // Narrows the projection to a 6 by 6 pixel square around the mouse. gluPickMatrix wants
        // window coordinates, hence the added viewport origin. It must be multiplied in before
        // glOrtho to act on the projected result.
        gluPickMatrix(m_nMouseX + v->m_anViewport[0], v->m_anViewport[1] + m_nMouseY, 6.0, 6.0,
                      v->m_anViewport);
        const SGridBox& cView = m_pGrid->GetView();
        glOrtho(cView.fMinX, cView.fMaxX, cView.fMinY, cView.fMaxY, -m_fClipDepth, m_fClipDepth);
        glGetDoublev(GL_PROJECTION_MATRIX, v->m_adPickProjection);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    v->m_bOrthographic = true;
    glMatrixMode(GL_MODELVIEW);
    // The rotation multiplies onto the current model-view matrix; no identity is loaded here, so
    // whatever is current after the grid has drawn is its starting point.
    ApplyRotation();
    CaptureMatrices(bPick);
}

// The overlay needs plain fixed-function state: no program, texture, lighting or depth test that
// could tint or hide its lines. Popping the enable bits restores those switches before the base
// class draws, but the program stays unbound, as GL_ENABLE_BIT does not cover it.
void COrthoProjection::DrawOverlay(bool bActive, bool bShowLabel)
{
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glUseProgram(0);
    m_pGrid->DrawOverlay(false);
    glPopAttrib();
    CProjection::DrawOverlay(bActive, bShowLabel);
}

// The depth range is symmetric about the world origin, at four times the box's farthest distance
// from it along the depth axis. A box from -2 to 5 gives 4 * 5 = 20, so the planes lie at -20 and
// 20. The pick projection uses the same value.
void COrthoProjection::SetExtents(const EyeBounds& cBox)
{
    CProjection::SetExtents(cBox);
    int u = 0, v = 1, d = 2;
    GetAxes(u, v, d);
    m_fClipDepth = 4.0f * std::max(std::fabs(Axis(cBox.vMin, d)), std::fabs(Axis(cBox.vMax, d)));
    m_pGrid->SetClipPlanes(-m_fClipDepth, m_fClipDepth);
}

// Frames the box last given to SetExtents, reduced to its u and v sides. The view directions and
// the margin argument are ignored, since a plane view has a fixed direction and the grid applies
// its own margin.
void COrthoProjection::ZoomExtents(const EyeVec3&, const EyeVec3&, float)
{
    int u = 0, v = 1, d = 2;
    GetAxes(u, v, d);
    m_pGrid->ZoomToBoxWithMargin(SGridBox(Axis(m_boxExtents.vMin, u), Axis(m_boxExtents.vMin, v),
                                          Axis(m_boxExtents.vMax, u), Axis(m_boxExtents.vMax, v)));
}

// Scales the box about its centre before the grid frames it. A side from 2 to 6 with a margin of
// 1.5 has centre 4 and half size 2 * 1.5 = 3, so 1 to 7 is passed on.
void COrthoProjection::ZoomBox(const EyeBounds& cBox, const EyeVec3&, const EyeVec3&, float fMargin)
{
    int u = 0, v = 1, d = 2;
    GetAxes(u, v, d);
    const float cu = 0.5f * (Axis(cBox.vMin, u) + Axis(cBox.vMax, u));
    const float cv = 0.5f * (Axis(cBox.vMin, v) + Axis(cBox.vMax, v));
    const float hu = (Axis(cBox.vMax, u) - Axis(cBox.vMin, u)) / 2.0f * fMargin;
    const float hv = (Axis(cBox.vMax, v) - Axis(cBox.vMin, v)) / 2.0f * fMargin;
    m_pGrid->ZoomToBoxWithMargin(SGridBox(cu - hu, cv - hv, cu + hu, cv + hv));
}

// Reports a box once OnLeftUp has finished a rubber band; otherwise both outputs stay untouched.
bool COrthoProjection::GetSelectionBox(EyeBounds& rBox, bool& rbCrossing)
{
    if (!m_bSelectionBoxDone)
        return false;
    // A drag to the right and down is the one direction that is not crossing. Press (1, 5) and
    // release (4, 2) gives false; every other direction, including a purely horizontal or vertical
    // drag, gives true.
    rbCrossing = !(m_afReleasePoint[0] > m_afPressPoint[0] && m_afReleasePoint[1] < m_afPressPoint[1]);
    int u = 0, v = 1, d = 2;
    GetAxes(u, v, d);
    SetAxis(rBox.vMin, u, std::min(m_afPressPoint[0], m_afReleasePoint[0]));
    SetAxis(rBox.vMax, u, std::max(m_afPressPoint[0], m_afReleasePoint[0]));
    SetAxis(rBox.vMin, v, std::min(m_afPressPoint[1], m_afReleasePoint[1]));
    SetAxis(rBox.vMax, v, std::max(m_afPressPoint[1], m_afReleasePoint[1]));
    // The band has no depth of its own, so the box spans the whole float range along the view axis
    // and takes in objects at any distance.
    SetAxis(rBox.vMin, d, -FLT_MAX);
    SetAxis(rBox.vMax, d, FLT_MAX);
    return true;
}

// PixelToGrid hands the pixel to the grid, and GetSnappedMouse then reads the position back, so
// the two calls must stay in this order.
void COrthoProjection::StoreGridPoint(int32_t x, int32_t y, float* pafPoint)
{
    m_pGrid->PixelToGrid(float(x), float(y));
    EyeVec2 vMouse;
    m_pGrid->GetSnappedMouse(vMouse, false);
    pafPoint[0] = vMouse.x;
    pafPoint[1] = vMouse.y;
}

// Starts a grid drag in mode 1 with Shift held and in mode 2, the selection band, without it.
// While the middle button is down no drag starts.
bool COrthoProjection::OnLeftDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnLeftDown(x, y, pMouse, bNavigate);
    StoreGridPoint(x, y, m_afPressPoint);
    if (!m_bMiddleDown && bNavigate)
    {
        const bool bShift = g_pSysApp != nullptr && g_pSysApp->IsShiftDown();
        m_pGrid->BeginDrag(float(x), float(y), bShift ? 1 : 2);
    }
    return false;
}

// The release point is stored first because GetSelectionBox needs it as soon as the flag is set. A
// press without real movement ends in the last branch, which just drops the drag mode, so a click
// makes no box.
bool COrthoProjection::OnLeftUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnLeftUp(x, y, pMouse, bNavigate);
    StoreGridPoint(x, y, m_afReleasePoint);
    if (bNavigate)
    {
        if (m_pGrid->GetDragMode() == 1 && IsDrag())
            m_pGrid->EndDrag(nullptr);
        else
        {
            if (m_pGrid->GetDragMode() == 2 && IsDrag())
            {
                m_bSelectionBoxDone = true;
                m_pGrid->PixelToGrid(float(x), float(y));
            }
            m_pGrid->SetDragMode(0);
        }
    }
    // Tells the caller whether the other button is still held; OnMiddleUp mirrors this with the
    // left one.
    return m_bMiddleDown;
}

bool COrthoProjection::OnMiddleDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnMiddleDown(x, y, pMouse, bNavigate);
    // Pressing the middle button cancels a band begun with the left one, so the later left release
    // finds mode 0 and selects nothing.
    m_pGrid->SetDragMode(0);
    StoreGridPoint(x, y, m_afPressPoint);
    return false;
}

bool COrthoProjection::OnMiddleUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnMiddleUp(x, y, pMouse, bNavigate);
    m_pGrid->SetDragMode(0);
    StoreGridPoint(x, y, m_afReleasePoint);
    return m_bLeftDown;
}

// Gestures are tested in the order rotate, pan, zoom, and the first match wins. The result is
// false just when navigation is on and no gesture matched.
bool COrthoProjection::OnMouseMove(int32_t x, int32_t y, float dx, float dy, EyeMouseState* pMouse,
                                   bool bNavigate, bool& rbHandled)
{
    CProjection::OnMouseMove(x, y, dx, dy, pMouse, bNavigate, rbHandled);
    StoreGridPoint(x, y, m_afMovePoint);
    if (!bNavigate)
        return true;
    bool bPan = false, bRotate = false, bZoom = false;
    Eye3dCamera::GetNavigationOptions(bPan, bRotate, bZoom);
    if (g_pSysApp != nullptr && g_pSysApp->IsRotateGesture())
    {
        // A plane view cannot turn, so the rotate gesture stretches the drag begun in OnLeftDown
        // instead.
        m_pGrid->UpdateDrag(float(x), float(y));
        return true;
    }
    if (g_pSysApp != nullptr && g_pSysApp->IsPanGesture(false))
    {
        if (bPan)
        {
            dx = -dx;
            dy = -dy;
        }
        m_pGrid->Pan(dx, dy);
        return true;
    }
    if (g_pSysApp != nullptr && g_pSysApp->IsZoomGesture(false))
    {
        // The two reversals add up: with scheme 2 and reversed zooming, a move of (3, 5) becomes
        // (3, -5) and then (-3, 5), so the vertical part ends with its first sign.
        if (ControlScheme() == 2)
            dy = -dy;
        if (bZoom)
        {
            dx = -dx;
            dy = -dy;
        }
        m_pGrid->Zoom(dx, dy);
        return true;
    }
    return false;
}

bool COrthoProjection::OnWheel(int32_t, int32_t, int16_t nDelta, EyeMouseState*, bool)
{
    bool bPan = false, bRotate = false, bZoom = false;
    Eye3dCamera::GetNavigationOptions(bPan, bRotate, bZoom);
    // As in the perspective views: rolled away from the user the wheel zooms in, in every control
    // scheme; reversed zooming swaps that.
    const bool bReverse = !bZoom;
    // A delta of 120 gives 60 with the option set and -60 without it. The division is on integers,
    // so a delta of 1 or -1 becomes 0 and does not zoom.
    m_pGrid->Zoom(0.0f, float(bReverse ? nDelta / -2 : nDelta / 2));
    return true;
}

void COrthoProjection::SetSize(uint32_t uiWidth, uint32_t uiHeight)
{
    CProjection::SetSize(uiWidth, uiHeight);
    // The grid must know the new pixel size before the aspect ratio is matched to it.
    m_pGrid->SetMapSize(int32_t(uiWidth), int32_t(uiHeight));
    // The view keeps its height and its centre; its width follows the window.
    m_pGrid->MatchAspectWidth();
}

// The saved camera is left out while an undo state is handled, and Load skips it under the same
// test, so undo does not change it.
void COrthoProjection::Save(EyeMasterXMLInterface* pXml)
{
    CProjection::Save(pXml);
    if (IsRestoringUndo() || m_strSavedCamera.empty())
        return;
    pXml->AppendChild("SavedCamera");
    pXml->WriteString("m_strSavedCamera", m_strSavedCamera);
    pXml->Parent();
}

bool COrthoProjection::Load(EyeMasterXMLInterface* pXml)
{
    const bool bResult = CProjection::Load(pXml);
    if (!IsRestoringUndo() && pXml->EnterChild("SavedCamera"))
    {
        // The present string is the default, so it survives a document that has the element but
        // not the value.
        m_strSavedCamera = pXml->ReadString("m_strSavedCamera", m_strSavedCamera);
        pXml->Parent();
    }
    return bResult;
}

// Keeps the whole grid state as XML text, replacing any earlier one. RestoreCamera parses the same
// text, so it brings back whatever the grid's own Save and Load cover.
void COrthoProjection::SaveCamera()
{
    EyeMasterXMLInterface cXml;
    cXml.NewDocument("Grid", "SavedCamera");
    m_pGrid->Save(&cXml);
    m_strSavedCamera = cXml.SaveToString();
}

void COrthoProjection::RestoreCamera()
{
    if (m_strSavedCamera.empty())
        return;
    EyeMasterXMLInterface cXml;
    // Text that fails to parse leaves the grid unchanged.
    if (cXml.LoadFromString(m_strSavedCamera))
        m_pGrid->Load(&cXml);
}

bool COrthoProjection::HasSavedCamera()
{
    return !m_strSavedCamera.empty();
}

std::string CXYPlane::GetName()
{
    return "xy plane";
}
int32_t CXYPlane::GetKind()
{
    return eProjectionXYPlane;
}
void CXYPlane::GetAxes(int& ru, int& rv, int& rDepth) const
{
    ru = 0;
    rv = 1;
    rDepth = 2;
}
// Eye axes and world axes already agree here: x to the right, y up.
void CXYPlane::ApplyRotation() {}

std::string CXZPlane::GetName()
{
    return "xz plane";
}
int32_t CXZPlane::GetKind()
{
    return eProjectionXZPlane;
}
void CXZPlane::GetAxes(int& ru, int& rv, int& rDepth) const
{
    ru = 0;
    rv = 2;
    rDepth = 1;
}
// Maps a world point (x, y, z) to eye space as (x, z, -y), which puts z upright and matches the u
// and v of GetAxes.
void CXZPlane::ApplyRotation()
{
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
}

std::string CYZPlane::GetName()
{
    return "yz plane";
}
int32_t CYZPlane::GetKind()
{
    return eProjectionYZPlane;
}
void CYZPlane::GetAxes(int& ru, int& rv, int& rDepth) const
{
    ru = 1;
    rv = 2;
    rDepth = 0;
}
// OpenGL applies the last call to the vertex first: the turn about z gives (y, -x, z), and the
// turn about x then gives (y, z, x). Swapping the two lines would break the match with GetAxes.
void CYZPlane::ApplyRotation()
{
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
}

// CCamera -------------------------------------------------------------------------------------------

CCamera::CCamera(Eye3dCamera* pCamera, EyeGrid* pGrid, SViewState* pViewState)
    : CProjection(pGrid, pViewState), m_pCamera(pCamera)
{
}

// Load keeps an index, not a pointer. Each ApplyProjection retries the lookup until the camera
// list is long enough; -1 then marks it as settled, so later changes to the list do not switch the
// camera.
void CCamera::ResolveIndex()
{
    if (m_nCameraIndex == -1 || g_pSysApp == nullptr)
        return;
    std::vector<Eye3dCamera*> vCameras;
    g_pSysApp->GetCameras(vCameras);
    if (m_nCameraIndex >= 0 && m_nCameraIndex < int32_t(vCameras.size()))
    {
        m_pCamera = vCameras[size_t(m_nCameraIndex)];
        m_nCameraIndex = -1;
    }
}

void CCamera::ApplyProjection(bool bPick)
{
    ResolveIndex();
    SViewState* v = m_pViewState;
    glMatrixMode(GL_PROJECTION);
    if (m_pCamera != nullptr)
    {
        // Must come before the reads below: field of view, clip planes and the camera matrix are
        // all taken from the view state afterwards.
        m_pCamera->SetupView(v);
        const bool bOrtho = m_pCamera->GetProjectionType() == 1;
        const float f = v->m_fFieldOfView, a = m_fAspectRatio;
        auto fnApply = [&]
        {
            // The parallel view reuses the field of view as a size: 50 gives a half height of 50 *
            // 0.02 = 1, and an aspect ratio of 1.5 a half width of 1.5.
            if (bOrtho)
                glOrtho(-f * a * 0.02f, f * a * 0.02f, -f * 0.02f, f * 0.02f, v->m_fNearPlane,
                        v->m_fFarPlane);
            else
                gluPerspective(f, a, v->m_fNearPlane, v->m_fFarPlane);
        };
        // The pick projection is built and read back first, then the matrix is reset and the
        // normal projection built with the same lambda, so both share one set of parameters.
        if (bPick)
        {
            glLoadIdentity();
            gluPickMatrix(m_nMouseX + v->m_anViewport[0], v->m_anViewport[1] + m_nMouseY, 6.0, 6.0,
                          v->m_anViewport);
            fnApply();
            glGetDoublev(GL_PROJECTION_MATRIX, v->m_adPickProjection);
        }
        glLoadIdentity();
        fnApply();
        v->m_bOrthographic = bOrtho;
        glMatrixMode(GL_MODELVIEW);
        // The matrix places the camera in the world, so its inverse is the view transform.
        // Orthonormalizing first removes any scale, which would otherwise resize the whole scene.
        EyeMatrix4 cCamera(v->m_afViewMatrix);
        cCamera.Orthonormalize();
        cCamera.Invert();
        glLoadMatrixf(cCamera.Data());
    }
    else
    {
        glLoadIdentity();
        gluPerspective(v->m_fFieldOfView, m_fAspectRatio, v->m_fNearPlane, v->m_fFarPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // The camera's grid is a square about the origin, with a half size of 1 when there is no
    // camera.
    const float g = m_pCamera != nullptr ? m_pCamera->GetGridHalfSize() : 1.0f;
    if (m_pGrid != nullptr)
        m_pGrid->SetView(SGridBox(-g, -g, g, g));
    CaptureMatrices(bPick);
}

void CCamera::DrawGrid()
{
    DrawCameraViewGrid(m_pGrid);
}

std::string CCamera::GetName()
{
    return m_pCamera != nullptr ? m_pCamera->GetName() : "No camera specified";
}
int32_t CCamera::GetKind()
{
    return eProjectionCamera;
}
Eye3dCamera* CCamera::GetCamera()
{
    return m_pCamera;
}
// Guards every call that would move the camera, so a missing or frozen one ignores input and
// framing while the base class still tracks the buttons.
bool CCamera::CanMove() const
{
    return m_pCamera != nullptr && m_pCamera->IsFrozen() == 0;
}

void CCamera::ZoomExtents(const EyeVec3& vRight, const EyeVec3& vUp, float fMargin)
{
    if (CanMove())
        m_pCamera->FrameBox(m_boxExtents, vRight, vUp, fMargin);
}

void CCamera::ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fMargin)
{
    if (CanMove())
        m_pCamera->FrameBox(cBox, vRight, vUp, fMargin);
}

// Drops the pointer so that no later call reaches a removed object; drawing then takes the branch
// without a camera.
void CCamera::OnObjectRemoved(EyeDisplayObject* pObject)
{
    if (pObject == m_pCamera)
        m_pCamera = nullptr;
}

bool CCamera::Animate()
{
    return m_pCamera != nullptr && m_pCamera->IsAnimating();
}

bool CCamera::OnLeftDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnLeftDown(x, y, pMouse, bNavigate);
    if (CanMove())
        m_pCamera->OnMouseDown(pMouse);
    return true;
}

bool CCamera::OnLeftUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnLeftUp(x, y, pMouse, bNavigate);
    if (CanMove())
        m_pCamera->OnMouseUp(pMouse);
    return true;
}

bool CCamera::OnMiddleDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnMiddleDown(x, y, pMouse, bNavigate);
    if (CanMove())
        m_pCamera->OnMouseDown(pMouse);
    return true;
}

bool CCamera::OnMiddleUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnMiddleUp(x, y, pMouse, bNavigate);
    if (CanMove())
        m_pCamera->OnMouseUp(pMouse);
    return true;
}

bool CCamera::OnMouseMove(int32_t x, int32_t y, float dx, float dy, EyeMouseState* pMouse, bool bNavigate,
                          bool& rbHandled)
{
    CProjection::OnMouseMove(x, y, dx, dy, pMouse, bNavigate, rbHandled);
    if (CanMove())
        m_pCamera->OnMouseMove(pMouse, EyeVec2(dx, dy), rbHandled);
    return true;
}

bool CCamera::OnWheel(int32_t, int32_t, int16_t nDelta, EyeMouseState* pMouse, bool)
{
    if (CanMove())
        m_pCamera->OnMouseWheel(pMouse, nDelta);
    return true;
}

// Stores the camera's position in the application's list, so loading finds the same camera just if
// that list has the same order. A camera not in the list is written as -1, which Load treats like
// a missing value.
void CCamera::Save(EyeMasterXMLInterface* pXml)
{
    CProjection::Save(pXml);
    if (m_pCamera == nullptr)
        return;
    int32_t nIndex = -1;
    if (g_pSysApp != nullptr)
    {
        std::vector<Eye3dCamera*> vCameras;
        g_pSysApp->GetCameras(vCameras);
        const auto it = std::find(vCameras.begin(), vCameras.end(), m_pCamera);
        if (it != vCameras.end())
            nIndex = int32_t(it - vCameras.begin());
    }
    pXml->WriteInt("Camera_Index", nIndex);
}

// The result tells whether a camera index was found, not whether the base class loaded. m_pCamera
// keeps its old value until ResolveIndex succeeds.
bool CCamera::Load(EyeMasterXMLInterface* pXml)
{
    CProjection::Load(pXml);
    m_nCameraIndex = pXml->ReadInt("Camera_Index", -1);
    return m_nCameraIndex != -1;
}
