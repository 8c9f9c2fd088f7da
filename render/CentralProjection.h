#pragma once
// CPerspective: the projection of the perspective view. It owns a C3dCamera ("Perspective Camera") and
// leaves all motion to it; on top it keeps a camera clipboard shared by all perspective views, the
// camera loaded with the document, one saved camera, a half-second glide of the pivot to a new focus
// point and the ground grid.

#include "render/Projection.h"

class C3dCamera;

class CPerspective : public CProjection
{
  public:
    CPerspective(EyeGrid* pGrid, SViewState* pViewState);
    ~CPerspective() override;

    void ApplyProjection(bool bPick) override;
    void MatchSceneCamera(CSceneCamera* pCamera, const EyeBounds& cSceneBox) override;
    void DrawGrid() override;
    std::string GetName() override;
    int32_t GetKind() override;
    Eye3dCamera* GetCamera() override;
    void CopyCamera() override;
    void PasteCamera() override;
    void ResetCamera() override;
    bool CanCopyCamera() override;
    bool CanPasteCamera() override;
    bool CanResetCamera() override;
    void ZoomExtents(const EyeVec3& vRight, const EyeVec3& vUp, float fMargin) override;
    void ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fMargin) override;
    bool Animate() override;
    bool OnLeftDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnLeftUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMiddleDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMiddleUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMouseMove(int32_t x, int32_t y, float dx, float dy, EyeMouseState* pMouse, bool bNavigate,
                     bool& rbHandled) override;
    bool OnWheel(int32_t x, int32_t y, int16_t nDelta, EyeMouseState* pMouse, bool bNavigate) override;
    void Save(EyeMasterXMLInterface* pXml) override;
    bool Load(EyeMasterXMLInterface* pXml) override;
    void ScaleScene(float fFactor) override;
    void FocusOnPoint(const EyeVec3& vPoint) override;
    void MoveCamera(float fLeftDx, float fLeftDy, float fMiddleDx, float fMiddleDy) override;
    void SaveCamera() override;
    void RestoreCamera() override;
    bool HasSavedCamera() override;

    C3dCamera* m_pCamera;
    EyeMatrix4 m_matDefaultCamera;
    EyeVec3 m_vecDefaultPivot;
    bool m_bHasDefaultCamera = false;
    EyeVec3 m_vecGlideStart;
    EyeVec3 m_vecGlideTarget;
    float m_fGlideStartTime = -1.0f;
    float m_fGlideEndTime = -1.0f;
    EyeMatrix4 m_matSavedCamera;
    EyeVec3 m_vecSavedPivot;
    bool m_bHasSavedCamera = false;

  private:
    EyeMatrix4 GetCameraMatrix() const;
    void SetCameraAndPivot(const EyeMatrix4& cMatrix, const EyeVec3& vPivot);
};
