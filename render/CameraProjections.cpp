/*
 * Shows a tree window's view through a camera, either one of the tree model's scene cameras or a
 * named camera of the window's FBX scene, and in the other direction sets up a scene camera to
 * match a perspective or orthographic view. Both ApplyProjection methods load the OpenGL matrices
 * and then call CaptureMatrices for the shared view state, so they need a current OpenGL context.
 * The model and the FBX scene are looked up through the active display system on each use, and a
 * default view stands in when no camera is found. The choice of camera is saved and loaded with
 * documents but left out while an undo is being restored.
 */
#include "render/CameraProjections.h"
#include "model/graph/NodeServices.h"
#include "render/CentralProjection.h"
#include "render/OrthoProjection.h"
#include "render/TreeWindow.h"

#include "assets/FbxSceneLoader.h"
#include "eye/EyeGrid.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ViewState.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "scene/SceneCamera.h"

#include <cmath>

namespace
{
// The model of the active tree window; null when the active display system is none.
CTreeModel* ActiveTreeModel()
{
    // The result points into the document, so it is good only as long as the document is; ask
    // again rather than keep it.
    if (g_pSysApp == nullptr)
        return nullptr;
    CTreeDocument* pDocument = dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem());
    return pDocument != nullptr ? &pDocument->m_cTreeModel : nullptr;
}

// The camera scene of the active tree window; null when there is no active tree window or it holds no
// scene.
TFbxSceneHolder* ActiveFbxScene()
{
    if (g_pSysApp == nullptr)
        return nullptr;
    CTreeWindow* pWindow = dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem());
    if (pWindow == nullptr || !pWindow->GetFbxCameraScene())
        return nullptr;
    // This is the address of the window's holder, not of the scene, which is why callers reach the
    // scene through (*pScene)->.
    return &pWindow->GetFbxCameraScene();
}

bool RestoringUndo()
{
    return g_pSysApp != nullptr && g_pSysApp->IsRestoringUndo();
}

} // namespace

// Draws the grid's axes seen from either side, untextured and blended. The push saves the enable
// flags alone, so other state that DrawAxes changes, such as colour or line width, isn't put back
// by the pop.
void DrawCameraViewGrid(EyeGrid* pGrid)
{
    if (pGrid == nullptr)
        return;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    pGrid->DrawAxes();
    glPopAttrib();
}

// Scene-camera projection -------------------------------------------------------------------------

CSceneCameraProjection::CSceneCameraProjection(EyeGrid* pGrid, SViewState* pViewState)
    : CProjection(pGrid, pViewState)
{
}

CSceneCameraProjection::~CSceneCameraProjection() = default;

// Turns a loaded index into a camera pointer as soon as the model can supply it. If Load reads
// index 2 and the model has no such camera yet, the index stays 2 and the next ApplyProjection or
// GetName tries again. Once the camera is found the index becomes -1, meaning that nothing is
// pending.
void CSceneCameraProjection::ResolveCamera()
{
    if (m_pSceneCamera != nullptr || m_nCameraIndex == -1)
        return;
    CTreeModel* pModel = ActiveTreeModel();
    if (pModel == nullptr)
        return;
    m_pSceneCamera = pModel->GetSceneCamera(m_nCameraIndex);
    if (m_pSceneCamera != nullptr)
        m_nCameraIndex = -1;
}

// Fits the camera's whole frame into the view and records two bars for the space left over. An
// orthographic camera keeps the full viewport and gets a wider range, with the bars covering the
// surplus; a perspective camera gets a smaller viewport instead. The bars are measured in pixels
// from the view's lower left corner.
void CSceneCameraProjection::ApplyProjection(bool bPick)
{
    ResolveCamera();
    m_aBars[0].Clear();
    m_aBars[1].Clear();
    // Read before the perspective case shrinks the viewport, so m_anViewport keeps the full view
    // that the offsets start from.
    glGetIntegerv(GL_VIEWPORT, m_anViewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SViewState* v = m_pViewState;
    const float w = float(m_uiWidth), h = float(m_uiHeight), d = m_fAspectRatio;
    auto SetBar = [this](int i, float x0, float y0, float x1, float y1)
    {
        float* c = m_aBars[i].m_afCorners;
        c[0] = x0;
        c[1] = y0;
        c[2] = x1;
        c[3] = y1;
    };
    CSceneCamera* pCamera = m_pSceneCamera;
    const bool bOrthographic = pCamera != nullptr && pCamera->IsOrthographic();
    // Without a camera the view shows a plain unit square, with no bars and an identity model
    // matrix.
    if (pCamera == nullptr)
        glOrtho(0.0, 1.0, 0.0, 1.0, -10.0, 10.0);
    else if (bOrthographic)
    {
        const float W = pCamera->ReadReal("Settings:Width", 5.0f);
        const float H = pCamera->ReadReal("Settings:Height", 5.0f);
        const float D = pCamera->ReadReal("Settings:Depth", 2.0f);
        const float b = pCamera->GetAspectRatio();
        if (d < b)
        {
            // The view is relatively taller: the width fits, bars above and below.
            const float fViewHeight = W / d;
            // The surplus height is split evenly below and above the frame. For a 5 by 5 camera in
            // a view 400 wide and 800 high, d is 0.5 and the view height 10, so m is 2.5 and the
            // range runs from -2.5 to 7.5. Each bar is then (1 - 5/10) * 800 / 2 = 200 pixels
            // high.
            const float m = (fViewHeight - H) * 0.5f;
            glOrtho(-W * 0.5f, W * 0.5f, -m, fViewHeight - m, -D * 0.5f, D * 0.5f);
            const float t = (1.0f - H / fViewHeight) * h * 0.5f;
            SetBar(0, 0.0f, h - t, w, h);
            SetBar(1, 0.0f, 0.0f, w, t);
        }
        else
        {
            const float fViewWidth = d * H;
            // The height runs from 0 to H, not around 0, because an orthographic camera stands at
            // the bottom centre of its frame, where COrthoProjection::MatchSceneCamera puts it. In
            // depth it stands in the middle.
            glOrtho(-fViewWidth * 0.5f, fViewWidth * 0.5f, 0.0f, H, -D * 0.5f, D * 0.5f);
            const float t = (1.0f - W / fViewWidth) * w * 0.5f;
            SetBar(0, 0.0f, 0.0f, t, h);
            SetBar(1, w - t, 0.0f, w, h);
        }
    }
    else
    {
        // The camera's planes replace the view's own in the shared state, where they remain after
        // this call.
        v->m_fNearPlane = pCamera->ReadReal("Settings:Near", 0.01f);
        v->m_fFarPlane = pCamera->ReadReal("Settings:Far", 100.0f);
        const float f = pCamera->ReadReal("Settings:FOV", 45.0f);
        const float b = pCamera->GetAspectRatio();
        const int32_t nWidth = int32_t(m_uiWidth), nHeight = int32_t(m_uiHeight);
        if (b > d)
        {
            // The camera is relatively wider: a band across the view's full width.
            const int32_t h2 = int32_t(w / b);
            // With a camera aspect of 2 in a view of 800 by 600, the band is 400 high and starts
            // 100 pixels up, leaving a bar of 100 below and above.
            const int32_t t = (nHeight - h2) >> 1;
            glViewport(m_anViewport[0], m_anViewport[1] + t, nWidth, h2);
            SetBar(0, 0.0f, 0.0f, w, float(t));
            SetBar(1, 0.0f, h - float(t), w, h);
        }
        else
        {
            // With a camera aspect of 1 in a view of 800 by 600, the picture is 600 wide with a
            // bar of 100 on either side.
            const int32_t w2 = int32_t(h * b);
            const int32_t t = (nWidth - w2) >> 1;
            glViewport(m_anViewport[0] + t, m_anViewport[1], w2, nHeight);
            SetBar(0, w - float(t), 0.0f, w, h);
            SetBar(1, 0.0f, 0.0f, float(t), h);
        }
        // The camera's aspect is used, not the view's, because the viewport now has the camera's
        // shape; the view's aspect would stretch the picture.
        gluPerspective(f, b, v->m_fNearPlane, v->m_fFarPlane);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (pCamera != nullptr)
    {
        EyeMatrix4 cWorld = pCamera->GetWorldMatrix();
        // Perspective capture cameras look along their local +Y with +Z up.
        if (!bOrthographic)
        {
            // OpenGL looks along -Z with +Y up, and a quarter turn about X carries -Z to +Y and +Y
            // to +Z. Orthographic cameras skip it: they look along their local -Z, as
            // COrthoProjection::MatchSceneCamera sets them up.
            cWorld.RotateAxis(EyeVec3(1.0f, 0.0f, 0.0f), 90.0f);
        }
        cWorld.Invert();
        glMultMatrixf(cWorld.Data());
    }
    // Has to follow the viewport and both matrices, since it captures what is loaded at this
    // point.
    CaptureMatrices(bPick);
    v->m_bOrthographic = bOrthographic;
    // Set even when no camera was found, so code that reads this flag must still check the pointer
    // for null.
    v->m_bBoundToSceneCamera = true;
    v->m_pSceneCamera = pCamera;
}

std::string CSceneCameraProjection::GetName()
{
    ResolveCamera();
    return m_pSceneCamera != nullptr ? m_pSceneCamera->GetName() : "Camera Projection (ERROR: no camera)";
}

int32_t CSceneCameraProjection::GetKind()
{
    return eProjectionSceneCamera;
}

bool CSceneCameraProjection::IsSceneCameraProjection()
{
    return true;
}

// Writes the camera as its index in the model, since a pointer means nothing in a document. While
// an undo is being restored, or without an active model, no index is written.
void CSceneCameraProjection::Save(EyeMasterXMLInterface* pXml)
{
    CProjection::Save(pXml);
    if (RestoringUndo())
        return;
    if (CTreeModel* pModel = ActiveTreeModel())
        pXml->WriteInt("index", pModel->GetSceneCameraIndex(m_pSceneCamera));
}

// A record without an index keeps the present one. The result is that of the base class alone, so
// a camera that can't be found yet doesn't make C3dDisplaySystem::Load replace this projection.
bool CSceneCameraProjection::Load(EyeMasterXMLInterface* pXml)
{
    const bool bLoaded = CProjection::Load(pXml);
    if (!RestoringUndo())
    {
        m_nCameraIndex = pXml->ReadInt("index", m_nCameraIndex);
        ResolveCamera();
    }
    return bLoaded;
}

// FBX camera -----------------------------------------------------------------------------------------

std::function<void(int32_t)> CFbxCamera::s_fnStepTimeline;

CFbxCamera::CFbxCamera(EyeGrid* pGrid, SViewState* pViewState) : CProjection(pGrid, pViewState) {}

CFbxCamera::~CFbxCamera() = default;

// Lets the FBX scene load the matrices for the named camera, and falls back to a fixed perspective
// view when there is no scene or no such camera. The camera's field of view, planes and aspect are
// worked on in local copies and reach the view state only on success, so a failed lookup can't
// disturb the values the fallback uses.
void CFbxCamera::ApplyProjection(bool bPick)
{
    SViewState* v = m_pViewState;
    TFbxSceneHolder* pScene = ActiveFbxScene();
    float fFieldOfView = v->m_fFieldOfView, fAspect = m_fAspectRatio, fNear = v->m_fNearPlane,
          fFar = v->m_fFarPlane;
    // The scene loads both matrices itself; a name no camera of the scene has shows the default view.
    bool bOrthographic = false;
    if (pScene != nullptr &&
        ApplyFbxSceneCamera(*pScene, m_strCameraName, fFieldOfView, fAspect, fNear, fFar))
    {
        float fRight = 1.0f, fTop = 1.0f;
        bOrthographic = (*pScene)->IsOrthographic(fRight, fTop);
        v->m_fFieldOfView = fFieldOfView;
        v->m_fNearPlane = fNear;
        v->m_fFarPlane = fFar;
        m_fAspectRatio = fAspect;
        if (bPick)
        {
            // The projection the camera loaded (its own planes, film offset or orthographic extent): the
            // pick looks through the same one.
            double adLoaded[16];
            glGetDoublev(GL_PROJECTION_MATRIX, adLoaded);
            glMatrixMode(GL_PROJECTION);
            // The pick matrix is built on a pushed copy, so the projection used for drawing is
            // back in place after the pop.
            glPushMatrix();
            glGetIntegerv(GL_VIEWPORT, v->m_anViewport);
            glLoadIdentity();
            int32_t nOriginX = 0, nOriginY = 0;
            GetViewOrigin(nOriginX, nOriginY);
            // Narrows the view to 6 by 6 pixels around the mouse. It must be applied before the
            // loaded projection is multiplied in, because it works on that projection's result.
            // The mouse is moved into window coordinates first: at 120, with the viewport at 400
            // and the view's origin at 20, it lands on 500.
            gluPickMatrix(m_nMouseX + v->m_anViewport[0] - nOriginX,
                          v->m_anViewport[1] + m_nMouseY - nOriginY, 6.0, 6.0, v->m_anViewport);
            glMultMatrixd(adLoaded);
            glGetDoublev(GL_PROJECTION_MATRIX, v->m_adPickProjection);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
    }
    else
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(v->m_fFieldOfView, m_fAspectRatio, v->m_fNearPlane, v->m_fFarPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The default view looks from (-30, -30, 30) at the origin, with Z up.
        gluLookAt(-30.0, -30.0, 30.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    }
    v->m_bOrthographic = bOrthographic;
    CaptureMatrices(bPick);
}

void CFbxCamera::DrawGrid()
{
    DrawCameraViewGrid(m_pGrid);
}

std::string CFbxCamera::GetName()
{
    return m_strCameraName.empty() ? "FbxCamera" : m_strCameraName;
}

int32_t CFbxCamera::GetKind()
{
    return eProjectionFbxCamera;
}

// The base class still follows the mouse, but its answer is dropped and true is returned in its
// place. The other button handlers and OnMouseMove do the same.
bool CFbxCamera::OnLeftDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnLeftDown(x, y, pMouse, bNavigate);
    return true;
}

bool CFbxCamera::OnLeftUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnLeftUp(x, y, pMouse, bNavigate);
    return true;
}

bool CFbxCamera::OnMiddleDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnMiddleDown(x, y, pMouse, bNavigate);
    return true;
}

bool CFbxCamera::OnMiddleUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate)
{
    CProjection::OnMiddleUp(x, y, pMouse, bNavigate);
    return true;
}

bool CFbxCamera::OnMouseMove(int32_t x, int32_t y, float dx, float dy, EyeMouseState* pMouse, bool bNavigate,
                             bool& rbHandled)
{
    CProjection::OnMouseMove(x, y, dx, dy, pMouse, bNavigate, rbHandled);
    return true;
}

// Whole steps of 120 count one frame each, or five with Shift: 240 gives 2, or 10 with Shift, and
// -120 gives -1. The division cuts toward zero and the rest isn't carried over, so 60 gives 0.
int32_t CFbxCamera::WheelFrames(int16_t nDelta, bool bShift)
{
    const int32_t nSteps = int32_t(nDelta) / 120;
    return bShift ? nSteps * 5 : nSteps;
}

bool CFbxCamera::OnWheel(int32_t, int32_t, int16_t nDelta, EyeMouseState*, bool)
{
    // Without a scene the wheel has no camera animation to step through.
    if (ActiveFbxScene() == nullptr)
        return true;
    const int32_t nFrames = WheelFrames(nDelta, g_pSysApp != nullptr && g_pSysApp->IsShiftDown());
    // Calling an empty std::function would throw, so the callback is tested first; a wheel turn of
    // less than a full step doesn't call it either.
    if (nFrames != 0 && s_fnStepTimeline)
        s_fnStepTimeline(nFrames);
    return true;
}

void CFbxCamera::Save(EyeMasterXMLInterface* pXml)
{
    CProjection::Save(pXml);
    if (!RestoringUndo())
        pXml->WriteString("CameraName", m_strCameraName);
}

// A document record without a name clears the present one, after which GetName shows its general
// label. While an undo is being restored the name stays as it is.
bool CFbxCamera::Load(EyeMasterXMLInterface* pXml)
{
    const bool bLoaded = CProjection::Load(pXml);
    if (!RestoringUndo())
        m_strCameraName = pXml->ReadString("CameraName", std::string());
    return bLoaded;
}

void CFbxCamera::SetFbxCameraName(const std::string& strName)
{
    m_strCameraName = strName;
}

// Returns -1 when there is no FBX scene, so callers must test for it before they use the value as
// a ratio.
float CFbxCamera::GetSafeFrameAspect()
{
    TFbxSceneHolder* pScene = ActiveFbxScene();
    if (pScene == nullptr)
        return -1.0f;
    // The aspect of the camera this view looks through.
    (*pScene)->SetCurrentCamera(m_strCameraName.c_str());
    return GetFbxSceneCameraAspect(*pScene);
}

// Capture cameras set up from a view ("Drop a camera here") ------------------------------------------

namespace
{
// A camera without the named property is left as it is, with no error. SetCameraType treats a
// missing type the same way.
void SetCameraValue(CSceneCamera* pCamera, const char* szName, double dValue)
{
    if (EyeProperty* pProperty = pCamera->FindProperty(szName))
        pProperty->SetReal(dValue);
}

void SetCameraType(CSceneCamera* pCamera, int32_t nType)
{
    if (EyeProperty* pProperty = pCamera->FindProperty("Settings:Type"))
        pProperty->SetInt(nType);
}

// Call it last, after the settings, position and rotation are in place, so that Compute works from
// the final values.
void FinishMatchedCamera(CSceneCamera* pCamera)
{
    pCamera->Compute();
    pCamera->SetSelected(true);
    RequestRedraw();
}

float BoxAxis(const EyeVec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
} // namespace

// Copies the view's lens, clip planes, eye and orientation to the camera, under the same setting
// names that CSceneCameraProjection::ApplyProjection reads. The scene's box plays no part, as the
// view state already holds the planes.
void CPerspective::MatchSceneCamera(CSceneCamera* pCamera, const EyeBounds& cSceneBox)
{
    (void)cSceneBox;
    if (pCamera == nullptr)
        return;
    const SViewState* v = m_pViewState;
    SetCameraType(pCamera, CSceneCamera::eKindPerspective);
    SetCameraValue(pCamera, "Settings:FOV", v->m_fFieldOfView);
    SetCameraValue(pCamera, "Settings:Near", v->m_fNearPlane);
    SetCameraValue(pCamera, "Settings:Far", v->m_fFarPlane);
    pCamera->SetTranslation(EyeVec3(v->m_afEye[0], v->m_afEye[1], v->m_afEye[2]));
    // The camera looks along its local +Y with +Z up: turn +Y onto the view direction, then the turned
    // +Z onto the view's up vector.
    EyeMatrix3 matFrame;
    matFrame.SetIdentity();
    const EyeVec3 vDirection(v->m_afDirection[0], v->m_afDirection[1], v->m_afDirection[2]);
    const EyeVec3 vUp(v->m_afUp[0], v->m_afUp[1], v->m_afUp[2]);
    RotateByVectorToVector(vDirection, matFrame.TransformVector(EyeVec3(0.0f, 1.0f, 0.0f)), matFrame);
    // The axis is taken from matFrame again because the first turn has moved it. With up at right
    // angles to the direction, this turn rolls the camera about its line of sight and keeps the
    // aim. For a view along (1,0,0) the first turn brings +Y onto +X and leaves +Z upright, so an
    // up of (0,0,1) needs no roll.
    RotateByVectorToVector(vUp, matFrame.TransformVector(EyeVec3(0.0f, 0.0f, 1.0f)), matFrame);
    const EyeAxisAngle cRotation = matFrame.ToAxisAngle();
    pCamera->SetRotation(cRotation.vAxis, cRotation.fAngle);
    FinishMatchedCamera(pCamera);
}

// Takes the camera's width and height from the grid's view rectangle and its depth from the
// scene's box, along the axis the view looks down. Without a grid there is no rectangle, and the
// camera is left untouched and unselected.
void COrthoProjection::MatchSceneCamera(CSceneCamera* pCamera, const EyeBounds& cSceneBox)
{
    if (pCamera == nullptr || m_pGrid == nullptr)
        return;
    int u = 0, v = 1, d = 2;
    // Gives the world axis indices for the view's horizontal, its vertical and its depth, which
    // let the code below serve every plane.
    GetAxes(u, v, d);
    const SGridBox& rView = m_pGrid->GetView();
    const bool bBox = cSceneBox.IsValid();
    SetCameraType(pCamera, CSceneCamera::eKindOrthographic);
    SetCameraValue(pCamera, "Settings:Width", rView.fMaxX - rView.fMinX);
    SetCameraValue(pCamera, "Settings:Height", rView.fMaxY - rView.fMinY);
    // The depth and the centre below belong together, because the projection reaches half the
    // depth to either side of the camera. A box from -3 to 5 gives depth 8 and centre 1, which
    // covers -3 to 5 again. An invalid box gives 0 for both.
    SetCameraValue(pCamera, "Settings:Depth",
                   bBox ? BoxAxis(cSceneBox.vMax, d) - BoxAxis(cSceneBox.vMin, d) : 0.0f);
    // The camera sits at the bottom centre of the view rectangle, at the scene's centre in depth.
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
    afPosition[u] = 0.5f * (rView.fMinX + rView.fMaxX);
    afPosition[v] = rView.fMinY;
    afPosition[d] = bBox ? 0.5f * (BoxAxis(cSceneBox.vMin, d) + BoxAxis(cSceneBox.vMax, d)) : 0.0f;
    pCamera->SetTranslation(EyeVec3(afPosition[0], afPosition[1], afPosition[2]));
    // Kinds other than the XZ and YZ planes set no rotation, so the camera keeps the one it came
    // with.
    const int32_t nKind = GetKind();
    if (nKind == eProjectionXZPlane)
        pCamera->SetRotation(EyeVec3(1.0f, 0.0f, 0.0f), 90.0f);
    else if (nKind == eProjectionYZPlane)
    {
        // The camera's X, Y, Z axes onto world Y, Z, X.
        EyeMatrix3 matFrame;
        matFrame.SetIdentity();
        // The order matters: a camera axis goes through the Z turn first and then the Y turn. X
        // becomes Y and stays there, Y becomes -X and then Z, and Z is left alone and then becomes
        // X. The camera's line of sight, its local -Z, so runs along world -X.
        matFrame.RotateY(90.0f);
        matFrame.RotateZ(90.0f);
        const EyeAxisAngle cRotation = matFrame.ToAxisAngle();
        pCamera->SetRotation(cRotation.vAxis, cRotation.fAngle);
    }
    FinishMatchedCamera(pCamera);
}
