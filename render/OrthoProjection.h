#pragma once
// The plane views: parallel projection along one world axis. The 2D view lives in the view's EyeGrid
// (visible rectangle, zoom history, snapping, rubber band); the projections turn mouse input into grid
// operations, frame boxes and keep the grid state as the saved camera.
//   CXYPlane "xy plane": u = x, v = y, looking along -Z.
//   CXZPlane "xz plane": u = x, v = z, looking along +Y.
//   CYZPlane "yz plane": u = y, v = z, looking along -X.

#include "render/Projection.h"

class COrthoProjection : public CProjection
{
  public:
    COrthoProjection(EyeGrid* pGrid, SViewState* pViewState);

    void ApplyProjection(bool bPick) override;
    void DrawOverlay(bool bActive, bool bShowLabel) override;
    void SetExtents(const EyeBounds& cBox) override;
    void ZoomExtents(const EyeVec3& vRight, const EyeVec3& vUp, float fMargin) override;
    void ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fMargin) override;
    bool GetSelectionBox(EyeBounds& rBox, bool& rbCrossing) override;
    bool OnLeftDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnLeftUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMiddleDown(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMiddleUp(int32_t x, int32_t y, EyeMouseState* pMouse, bool bNavigate) override;
    bool OnMouseMove(int32_t x, int32_t y, float dx, float dy, EyeMouseState* pMouse, bool bNavigate,
                     bool& rbHandled) override;
    bool OnWheel(int32_t x, int32_t y, int16_t nDelta, EyeMouseState* pMouse, bool bNavigate) override;
    void SetSize(uint32_t uiWidth, uint32_t uiHeight) override;
    void Save(EyeMasterXMLInterface* pXml) override;
    bool Load(EyeMasterXMLInterface* pXml) override;
    void SaveCamera() override;
    void RestoreCamera() override;
    bool HasSavedCamera() override;
    void MatchSceneCamera(CSceneCamera* pCamera, const EyeBounds& cSceneBox) override;

    // The world axes of u, v and depth (0 x, 1 y, 2 z).
    virtual void GetAxes(int& ru, int& rv, int& rDepth) const = 0;
    // The class's model-view rotation.
    virtual void ApplyRotation() = 0;

    float m_afPressPoint[2] = {0.0f, 0.0f};
    float m_afReleasePoint[2] = {0.0f, 0.0f};
    float m_afMovePoint[2] = {0.0f, 0.0f};
    float m_fClipDepth = 0.0f;
    std::string m_strSavedCamera;

  private:
    // Converts the pixel and stores the snapped grid position in rafPoint.
    void StoreGridPoint(int32_t x, int32_t y, float* pafPoint);
};

class CXYPlane : public COrthoProjection
{
  public:
    using COrthoProjection::COrthoProjection;
    std::string GetName() override;
    int32_t GetKind() override;
    void GetAxes(int& ru, int& rv, int& rDepth) const override;
    void ApplyRotation() override;
};

class CXZPlane : public COrthoProjection
{
  public:
    using COrthoProjection::COrthoProjection;
    std::string GetName() override;
    int32_t GetKind() override;
    void GetAxes(int& ru, int& rv, int& rDepth) const override;
    void ApplyRotation() override;
};

class CYZPlane : public COrthoProjection
{
  public:
    using COrthoProjection::COrthoProjection;
    std::string GetName() override;
    int32_t GetKind() override;
    void GetAxes(int& ru, int& rv, int& rDepth) const override;
    void ApplyRotation() override;
};

// CCamera: a view through a camera object of the scene graph; input moves that camera unless frozen.
class CCamera : public CProjection
{
  public:
    CCamera(Eye3dCamera* pCamera, EyeGrid* pGrid, SViewState* pViewState);
    void ApplyProjection(bool bPick) override;
    void DrawGrid() override;
    std::string GetName() override;
    int32_t GetKind() override;
    Eye3dCamera* GetCamera() override;
    void ZoomExtents(const EyeVec3& vRight, const EyeVec3& vUp, float fMargin) override;
    void ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fMargin) override;
    void OnObjectRemoved(EyeDisplayObject* pObject) override;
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

    Eye3dCamera* m_pCamera;
    int32_t m_nCameraIndex = -1;

  private:
    bool CanMove() const;
    void ResolveIndex();
};
