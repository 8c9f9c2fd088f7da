#pragma once
// C3dCamera: the camera of a perspective view. Its settings are properties; it owns the navigation
// that turns mouse input into motion, switches the navigation style with "Navigation type", can zoom
// by changing the field of view, and stores its state with the view.
// CDemoCamera: a camera that flies around the scene by itself.

#include "eye/Eye3dCamera.h"

#include <cstdint>
#include <string>
#include <vector>

class CNavigation;
class EyeMasterXMLInterface;
class EyeProperty;
class EyeTexture;

class C3dCamera : public Eye3dCamera
{
  public:
    C3dCamera();
    ~C3dCamera() override;
    C3dCamera(const C3dCamera&) = delete;
    C3dCamera& operator=(const C3dCamera&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    const float* GetColor() override;
    bool IsAnimating() override;
    // The navigation's record.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    void Compute() override;
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    std::string GetPropertyDescription(EyeProperty* pProperty) override;
    bool Supports3DRendering() override;
    void Draw(SViewState* pView, bool bPicking) override;
    // A camera is no part of the scene's extent: framing the scene never frames the camera itself.
    bool ContributesToBounds() override;
    // One imageless icon per navigation style (null for any other style).
    EyeTexture* GetIconTexture() override;

    // The stored world matrix, its inverse and the field of view into the view record.
    void SetupView(SViewState* pView) override;
    // "Frozen": 0 Normal, 1 Frozen, 2 Locked.
    int32_t IsFrozen() override;
    void CopyFrom(const Eye3dCamera* pOther) override;
    void OnMouseUp(EyeMouseState* pMouse) override;
    void OnMouseWheel(EyeMouseState* pMouse, int16_t nDelta) override;
    void OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool& rbHandled) override;
    void FrameBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fFactor) override;
    void GetNavigationProperties(std::vector<EyeProperty*>& vProperties) override;
    void FrameTarget() override;
    EyeProperty* GetNavigationTypeProperty() override;
    float GetGridHalfSize() override;
    CNavigation* GetNavigation() override;
    void ScaleScene(float fFactor) override;

    // After property changes: projection type, navigation style and speeds.
    void Calculate();
    // The "Special_Camera_Attributes" block: navigation type, the two scales and the 16 matrix values.
    void SaveSpecialAttributes(EyeMasterXMLInterface* pXml);
    void LoadSpecialAttributes(EyeMasterXMLInterface* pXml);
    // Unless the box is valid and centred on p: the cube of half size R / 2 around the origin, R the
    // largest distance from p to a corner.
    void FitBoxAroundPoint(const EyeVec3& p, EyeBounds& rBox);

    EyeProperty* m_pProjectionType;
    EyeProperty* m_pNavigationType;
    EyeProperty* m_pTranslationScale;
    EyeProperty* m_pRotationScale;
    EyeProperty* m_pGridSize;
    EyeProperty* m_pFrozen;
    EyeProperty* m_pColor;
    EyeProperty* m_pFieldOfView;
    EyeProperty* m_pIconSizeScale;
    EyeProperty* m_pTarget;
    EyeProperty* m_pZoomStyle;
    EyeProperty* m_pLookAtFocalPoint;
    int32_t m_nInstalledNavigation = 0;
    CNavigation* m_pNavigation;

  private:
    void PassSpeeds();
};

class CDemoCamera : public Eye3dCamera
{
  public:
    CDemoCamera();
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    bool IsAnimating() override;
    // As C3dCamera with a field of view of 45 degrees.
    void SetupView(SViewState* pView) override;
    // A press plans a new leg at the next step.
    void OnMouseDown(EyeMouseState* pMouse) override;

    // Advances the flight to time t around the scene box; true (redraw).
    bool Animate(float t, EyeBounds cBox);
    void PlanFlight(float t, const EyeBounds& cBox);

    float m_fLastTime = 0.0f;
    EyeVec3 m_vEye, m_vEyeBase, m_vEyeAmplitude, m_vEyeVelocity, m_vEyeFrequency;
    EyeVec3 m_vTarget, m_vTargetBase, m_vTargetAmplitude, m_vTargetVelocity, m_vTargetFrequency;
    float m_fNextPlanTime = 0.0f;
    uint32_t m_uiRandomIndex = 0;

  private:
    float NextRandom();
};
