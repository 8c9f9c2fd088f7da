#pragma once
// Camera navigation: turns mouse drags, wheel steps and framing requests into new positions and
// orientations of one camera. Every camera owns one navigation, of the class its "Navigation type"
// names: Standard (orbit the pivot about world Z and the camera's right axis), Trackball (rotate about
// the camera's own axes) or Traveler (move the camera itself; the pivot follows in front of it).
// Camera matrices are column-major: right, up and backward axes in the first three columns.

#include "eye/EyeMath.h"

#include <cstdint>

class Eye3dCamera;
class EyeMasterXMLInterface;
class EyeMouseState;

// The forced flags of a mouse state (EyeMouseState::m_aucFlags) the capture-camera motion sets.
constexpr int c_nForceRotateFlag = 0;
constexpr int c_nForcePanFlag = 1;

class CNavigation
{
  public:
    explicit CNavigation(Eye3dCamera* pCamera);
    virtual ~CNavigation();
    CNavigation(const CNavigation&) = delete;
    CNavigation& operator=(const CNavigation&) = delete;

    // A new navigation of the same class for the camera, carrying this one's state.
    virtual CNavigation* Clone(Eye3dCamera* pCamera) = 0;
    // 0 Standard, 1 Trackball, 2 Traveler.
    virtual int32_t GetKind() = 0;
    virtual void OnMouseUp(EyeMouseState* pMouse);
    virtual void OnWheel(EyeMouseState* pMouse, int16_t nDelta) = 0;
    virtual void OnMouseMove(EyeMouseState* pMouse, const EyeVec2& vDelta, bool& rbHandled) = 0;
    // Frames the box (the pivot is already its centre).
    virtual void ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp) = 0;
    virtual void SetPivot(const EyeVec3& vPivot);
    virtual void SetPivotAndUpdate(const EyeVec3& vPivot);
    virtual EyeVec3 GetPivot();
    virtual void SetParentMatrix(const EyeMatrix4& cMatrix);
    virtual void Update();
    virtual void SetPivotAtOrigin(bool bAtOrigin);
    virtual void Save(EyeMasterXMLInterface* pXml);
    virtual void Load(EyeMasterXMLInterface* pXml);
    virtual void DrawPivot(float fHalfLength);
    // Scales the pivot and the camera position.
    virtual void ScaleScene(float fFactor);
    virtual bool IsAnimating();

    // Takes over everything but the camera binding.
    void Copy(const CNavigation& cOther);
    void SetSpeeds(float fTranslation, float fRotation);
    void GetSpeeds(float& rfTranslation, float& rfRotation) const;
    // m_vecCameraToPivot = camera position - pivot.
    void UpdateCameraToPivot();

    EyeVec3 m_vecPivot;
    EyeBounds m_boxExtents;
    Eye3dCamera* m_pCameraObject;
    float m_fTranslationScale = 1.0f;
    float m_fRotationScale = 0.5f;
    float m_fLongestExtent = 1.0f;
    float m_fTranslationSpeed = 1.0f;
    float m_fRotationSpeed = 1.0f;
    EyeVec3 m_vecCameraToPivot;
    EyeMatrix4 m_matParent;
    bool m_bPivotAtOrigin = false;

  protected:
    // The camera's matrix (identity without a camera) and its write-back (orthonormalised).
    EyeMatrix4 GetCameraMatrix() const;
    void SetCameraMatrix(EyeMatrix4 cMatrix);
    // Positions the camera at pivot - forward(R) x distance with rotation R, then updates the offset.
    void PlaceCamera(const EyeMatrix4& cRotation, float fDistance);
    // Longest side of a box, 0 for an invalid one.
    static float LongestSide(const EyeBounds& cBox);
};

class CStandardNavigation : public CNavigation
{
  public:
    using CNavigation::CNavigation;
    CNavigation* Clone(Eye3dCamera* pCamera) override;
    int32_t GetKind() override;
    void OnWheel(EyeMouseState* pMouse, int16_t nDelta) override;
    void OnMouseMove(EyeMouseState* pMouse, const EyeVec2& vDelta, bool& rbHandled) override;
    void ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp) override;
    // Aims at the pivot from the current position, without roll.
    void Update() override;
    void DrawPivot(float fHalfLength) override;
};

class CTrackballNavigation : public CNavigation
{
  public:
    using CNavigation::CNavigation;
    CNavigation* Clone(Eye3dCamera* pCamera) override;
    int32_t GetKind() override;
    void OnWheel(EyeMouseState* pMouse, int16_t nDelta) override;
    void OnMouseMove(EyeMouseState* pMouse, const EyeVec2& vDelta, bool& rbHandled) override;
    void ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp) override;
    // Keeps the orientation and follows the pivot.
    void Update() override;
    void DrawPivot(float fHalfLength) override;
};

class CTravelerNavigation : public CNavigation
{
  public:
    using CNavigation::CNavigation;
    CNavigation* Clone(Eye3dCamera* pCamera) override;
    int32_t GetKind() override;
    void OnWheel(EyeMouseState* pMouse, int16_t nDelta) override;
    void OnMouseMove(EyeMouseState* pMouse, const EyeVec2& vDelta, bool& rbHandled) override;
    void ZoomBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp) override;
    // Levels the camera and puts the pivot in front of it.
    void Update() override;
    // Pivot = camera position + forward x |camera-to-pivot|.
    void UpdatePivotFromCamera();
};

// Column-major rotation helpers of the navigation (degrees, right-handed about the axis).
EyeMatrix4 NavigationRotation(const EyeVec3& vAxis, float fDegrees);
// a x b with column vectors: b applied first.
EyeMatrix4 NavigationMultiply(const EyeMatrix4& a, const EyeMatrix4& b);
// Column i (0 right, 1 up, 2 backward, 3 position) of a column-major matrix.
EyeVec3 MatrixColumn(const EyeMatrix4& m, int i);
