#pragma once
// The projection of one view of a display system: it sets up the OpenGL projection and model-view of
// its view, records the resulting matrices in the view's SViewState, draws the view label, receives
// the view's mouse and wheel input and saves itself with the view. CProjection holds what every
// projection shares; the concrete ones are CPerspective, the three plane views and the camera views.

#include "eye/EyeMath.h"

#include <cstdint>
#include <string>

class CSceneCamera;
class Eye3dCamera;
class EyeDisplayObject;
class EyeGrid;
class EyeMasterXMLInterface;
class EyeMouseState;
struct SViewState;

// Projection kinds.
enum EProjectionKind : int32_t
{
    eProjectionPerspective = 0,
    eProjectionXYPlane = 1,
    eProjectionXZPlane = 2,
    eProjectionYZPlane = 3,
    eProjectionCamera = 4,
    eProjectionSceneCamera = 5,
    eProjectionFbxCamera = 6
};

class CFrustumCull
{
  public:
    virtual ~CFrustumCull();
};

// A rectangle in view pixels (x0, y0, x1, y1); empty when x0 = y0 = FLT_MAX and x1 = y1 = -FLT_MAX.
struct SBarRectangle
{
    float m_afCorners[4] = {3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    bool IsValid() const;
    void Clear() { *this = SBarRectangle(); }
};

class CProjection : public CFrustumCull
{
  public:
    CProjection(EyeGrid* pGrid, SViewState* pViewState);
    ~CProjection() override;
    CProjection(const CProjection&) = delete;
    CProjection& operator=(const CProjection&) = delete;

    // Loads the GL projection and model-view matrices of the view (with the 6 x 6 pixel pick matrix
    // around the mouse when bPick), sets the record's orthographic flag and ends with CaptureMatrices.
    virtual void ApplyProjection(bool bPick) = 0;
    // The view's ground grid; nothing in the base.
    virtual void DrawGrid();
    // The view label (with the lock marker) and the grey bars; always refreshes the view rectangle.
    virtual void DrawOverlay(bool bActive, bool bShowLabel);
    virtual std::string GetName() = 0;
    // Reads the GL matrices and viewport back into the view record and derives eye, axes and pixel
    // size; null when the projected pixel distance is 0 (the pixel size is then kept).
    virtual SViewState* CaptureMatrices(bool bPick);
    virtual int32_t GetKind() = 0;
    virtual Eye3dCamera* GetCamera();
    virtual void CopyCamera();
    virtual void PasteCamera();
    virtual void ResetCamera();
    virtual bool CanCopyCamera();
    virtual bool CanPasteCamera();
    virtual bool CanResetCamera();
    virtual void SetExtents(const EyeBounds& cBox);
    virtual EyeBounds GetExtents();
    // Frames the stored extents; nothing in the base.
    virtual void ZoomExtents(const EyeVec3& vRight, const EyeVec3& vUp, float fMargin);
    virtual void ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fMargin);
    virtual int32_t GetLabelWidth();
    virtual bool GetSelectionBox(EyeBounds& rBox, bool& rbCrossing);
    virtual void OnObjectRemoved(EyeDisplayObject* pObject);
    // The capture-camera motion; true asks for a redraw.
    virtual bool Animate();
    // Mouse bookkeeping; x, y in view pixels from the bottom left.
    virtual bool OnLeftDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate);
    virtual bool OnLeftUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate);
    virtual bool OnMiddleDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate);
    virtual bool OnMiddleUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate);
    virtual bool OnMouseMove(int32_t x, int32_t y, float dx, float dy, EyeMouseState* pMouse, bool bNavigate,
                             bool& rbHandled);
    virtual bool OnWheel(int32_t x, int32_t y, int16_t nDelta, EyeMouseState* pMouse, bool bNavigate);
    // More than 3 pixels between the press and the mouse in x or y.
    virtual bool IsDrag();
    virtual void SetSize(uint32_t uiWidth, uint32_t uiHeight);
    virtual void SetMousePosition(int32_t x, int32_t y);
    virtual void Save(EyeMasterXMLInterface* pXml);
    virtual bool Load(EyeMasterXMLInterface* pXml);
    virtual void ScaleScene(float fFactor);
    virtual void SetFbxCameraName(const std::string& strName);
    // Width / height of the safe frame; -1 for none.
    virtual float GetSafeFrameAspect();
    virtual void FocusOnPoint(const EyeVec3& vPoint);
    virtual void MoveCamera(float fLeftDx, float fLeftDy, float fMiddleDx, float fMiddleDy);
    virtual void SaveCamera();
    virtual void RestoreCamera();
    virtual bool HasSavedCamera();
    virtual bool IsSceneCameraProjection();
    // Sets a capture camera up so that it shows what the view shows; nothing in the base.
    virtual void MatchSceneCamera(CSceneCamera* pCamera, const EyeBounds& cSceneBox);

    // The process-wide offset of a letterboxed safe frame inside the view.
    static void SetViewOrigin(int32_t x, int32_t y);
    static void GetViewOrigin(int32_t& x, int32_t& y);
    void SetCaptureCamera(bool bEnabled, float fLeftX, float fLeftY, float fMiddleX, float fMiddleY);

    EyeGrid* m_pGrid;
    SViewState* m_pViewState;
    bool m_bLeftDown = false;
    bool m_bMiddleDown = false;
    bool m_bNavigate = true;
    int32_t m_nMouseX = 0;
    int32_t m_nMouseY = 0;
    int32_t m_nPressX = 0;
    int32_t m_nPressY = 0;
    float m_fAspectRatio = 1.0f;
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    EyeBounds m_boxExtents;
    bool m_bSelectionBoxDone = false;
    float m_fMouseScale = 1.0f;
    int32_t m_nLabelWidth = 0;
    bool m_bShowBackground = true;
    bool m_bCaptureCamera = false;
    float m_afCaptureLeft[2] = {0.0f, 0.0f};
    float m_afCaptureMiddle[2] = {0.0f, 0.0f};
    float m_fLastAnimateTime = -1.0f;
    float m_vecLabelColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_vecActiveLabelColor[4] = {1.0f, 1.0f, 0.7f, 1.0f};
    bool m_bLocked = false;
    SBarRectangle m_aBars[2];
};
