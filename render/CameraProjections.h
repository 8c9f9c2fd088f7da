#pragma once
// Views through cameras that live elsewhere: a capture camera of the model (kind 5), and a named camera
// of an FBX scene loaded by the tree window (kind 6).

#include "render/Projection.h"

#include <cstdint>
#include <functional>
#include <string>

class CSceneCamera;

// Shows exactly the capture camera's frame, with grey bars over the rest of the view; it takes no
// navigation input.
class CSceneCameraProjection : public CProjection
{
  public:
    CSceneCameraProjection(EyeGrid* pGrid, SViewState* pViewState);
    ~CSceneCameraProjection() override;

    void ApplyProjection(bool bPick) override;
    std::string GetName() override;
    int32_t GetKind() override;
    void Save(EyeMasterXMLInterface* pXml) override;
    bool Load(EyeMasterXMLInterface* pXml) override;
    bool IsSceneCameraProjection() override;

    void SetSceneCamera(CSceneCamera* pCamera) { m_pSceneCamera = pCamera; }
    CSceneCamera* GetSceneCamera() const { return m_pSceneCamera; }
    // Takes the camera an index read from a document names, once the active tree window's model has it.
    void ResolveCamera();

    CSceneCamera* m_pSceneCamera = nullptr;
    // The GL viewport found when the projection was last applied.
    int32_t m_anViewport[4] = {0, 0, 0, 0};
    int32_t m_nCameraIndex = -1;
};

// Looks through a named camera of the FBX scene the active tree window holds; the wheel steps the
// timeline (one frame per notch of 120, five with Shift). Without a scene it shows a fixed default view
// and the wheel does nothing.
class CFbxCamera : public CProjection
{
  public:
    CFbxCamera(EyeGrid* pGrid, SViewState* pViewState);
    ~CFbxCamera() override;

    void ApplyProjection(bool bPick) override;
    void DrawGrid() override;
    std::string GetName() override;
    int32_t GetKind() override;
    bool OnLeftDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnLeftUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMiddleDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMiddleUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMouseMove(int32_t x, int32_t y, float dx, float dy, EyeMouseState* pMouse, bool bNavigate,
                     bool& rbHandled) override;
    bool OnWheel(int32_t x, int32_t y, int16_t nDelta, EyeMouseState* pMouse, bool bNavigate) override;
    void Save(EyeMasterXMLInterface* pXml) override;
    bool Load(EyeMasterXMLInterface* pXml) override;
    void SetFbxCameraName(const std::string& strName) override;
    float GetSafeFrameAspect() override;

    // The frames a wheel delta steps: delta / 120 (truncated), five times that with Shift.
    static int32_t WheelFrames(int16_t nDelta, bool bShift);
    // The application's timeline stepper (MainWindow::StepTimeline): moves the current frame by a
    // number of frames within the timeline. Set by the main window; empty without one.
    static std::function<void(int32_t)> s_fnStepTimeline;

    std::string m_strCameraName;
};

// The ground axes a camera view draws (the object-camera and FBX-camera views share it).
void DrawCameraViewGrid(EyeGrid* pGrid);
