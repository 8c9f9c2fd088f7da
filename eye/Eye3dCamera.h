#pragma once
#include "eye/EyeDisplayObject.h"
#include <cstdint>
#include <vector>

class CNavigation;
class Eye3dCameraDef;
class EyeMouseState;
class EyeProperty;
struct SViewState;

// The scene-graph object a 3D view looks through. The viewport cameras of the 3D display system
// supply the camera operations; the defaults here are inert. Also holds the three process-wide
// navigation options (reverse panning, rotating, zooming).
class Eye3dCamera : public EyeDisplayObject
{
  public:
    Eye3dCamera();
    ~Eye3dCamera() override;

    // Yellow when selected, pale violet otherwise.
    void ApplyDrawColor() override;

    // Writes the camera matrix, its inverse and the field of view into the view record.
    virtual void SetupView(SViewState* pView) = 0;
    // Projections pass mouse input to the camera only while this is 0.
    virtual int32_t IsFrozen();
    virtual void CopyFrom(const Eye3dCamera* pOther);
    virtual void ReservedHook4();
    virtual bool ReservedQuery5();
    // 0 perspective, 1 orthographic.
    virtual int32_t GetProjectionType();
    virtual void SetProjectionType(int32_t nType);
    virtual void OnMouseDown(EyeMouseState* pMouse);
    virtual void ReservedHook9();
    virtual void OnMouseUp(EyeMouseState* pMouse);
    virtual void OnMouseWheel(EyeMouseState* pMouse, int16_t nDelta);
    // rbHandled is set (never cleared) when the move was taken as a rotate, pan or zoom.
    virtual void OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool& rbHandled);
    // Moves so that the box, its extent multiplied by fFactor, is in view.
    virtual void FrameBox(const EyeBounds& cBox, const EyeVec3& vRight, const EyeVec3& vUp, float fFactor);
    // Appends the properties a navigation panel shows.
    virtual void GetNavigationProperties(std::vector<EyeProperty*>& vProperties);
    virtual EyeDisplayObject* GetFocalPoint();
    // Centres the navigation on the parent's bounds.
    virtual void FrameTarget();
    virtual EyeProperty* GetNavigationTypeProperty();
    // Projections show a grid from -s to s with this s.
    virtual float GetGridHalfSize();
    // Called by the display system after the scene of a view the camera looks through.
    virtual void DrawInView(SViewState* pView, int32_t nViewIndex);
    virtual CNavigation* GetNavigation();
    virtual void ScaleScene(float fFactor);

    static void SetNavigationOptions(bool bReversePanning, bool bReverseRotating, bool bReverseZooming);
    static void GetNavigationOptions(bool& bReversePanning, bool& bReverseRotating, bool& bReverseZooming);

  private:
    Eye3dCameraDef* m_pCameraDef;
};
