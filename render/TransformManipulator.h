#pragma once
// CTransformManipulator: the gizmo that moves, turns and scales the selected scene objects in the
// viewport. The display system owns one: it builds it for the selection in the active view, hands it
// mouse presses, drags and releases before picking and navigation see them, and lets it draw itself
// after the scene of every view.
//
// This is the part of the gizmo the display system talks to. It keeps its settings and its targets;
// the handle geometry, the drags and the drawing are not there yet, so it takes no press and draws
// nothing.

#include "eye/EyeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class EyeDisplayObject;
class EyeMouseState;
struct SViewState;

// The snapping the active view's grid asks for, copied by the display system at every mouse press.
struct SSnapSettings
{
    bool m_bTranslate = false;
    float m_fTranslateSpacing = 1.0f;
    bool m_bRotate = false;
    float m_fRotateUnits = 1.0f;
    bool m_bScale = false;
    float m_fScaleUnits = 1.0f;
};

// One manipulated object with its transform when the gizmo was built; every drag starts from these.
struct STransformTarget
{
    EyeDisplayObject* m_pObject = nullptr;
    EyeVec3 m_vTranslation;
    EyeVec3 m_vScale = EyeVec3(1.0f, 1.0f, 1.0f);
    EyeVec3 m_vRotationAxis = EyeVec3(1.0f, 0.0f, 0.0f);
    float m_fRotationAngle = 0.0f;
};

class CTransformManipulator
{
  public:
    CTransformManipulator() = default;
    virtual ~CTransformManipulator() = default;
    CTransformManipulator(const CTransformManipulator&) = delete;
    CTransformManipulator& operator=(const CTransformManipulator&) = delete;

    // Mode masks: translate, rotate, scale (0: no gizmo).
    static constexpr uint32_t c_uiTranslateMask = 7;
    static constexpr uint32_t c_uiRotateMask = 56;
    static constexpr uint32_t c_uiScaleMask = 704;

    // Rebuilds the gizmo for the selected objects, laid out for the active view.
    virtual void Build(SViewState* pView, const std::vector<EyeDisplayObject*>& vSelection);
    // The handles again for a view whose camera may have moved.
    virtual void RefreshHandles(SViewState* pView);
    // The handle under a window position (0 none); it becomes the hovered handle.
    virtual int32_t HitTest(float x, float y, bool bStoreDirection);
    // A left press: true when a handle was grabbed (no pick, no navigation then).
    virtual bool BeginDrag(SViewState* pView, EyeMouseState* pMouse);
    // One drag step with the mouse movement since the last move.
    virtual void Drag(SViewState* pView, EyeMouseState* pMouse, float dx, float dy, const SSnapSettings& rSnap);
    virtual void EndDrag();
    // Moves the targets to a clicked point (the T-key click).
    virtual void PlaceAtPoint(const EyeVec3& vPoint, const EyeVec3& vViewDirection, EyeDisplayObject* pPicked,
                      const float afRay[6]);
    virtual void Draw(SViewState* pView, bool bActiveView);
    // An object leaves the scene: it is no target any more.
    virtual void RemoveTarget(const EyeDisplayObject* pObject);

    bool HasTargets() const { return !m_vTargets.empty(); }
    bool IsDragging() const { return m_nActiveHandle != 0; }
    int32_t GetActiveHandle() const { return m_nActiveHandle; }
    int32_t GetHoveredHandle() const { return m_nHoveredHandle; }
    uint32_t GetModeMask() const { return m_uiModeMask; }
    void SetModeMask(uint32_t uiMask) { m_uiModeMask = uiMask; }
    bool IsTranslateMode() const { return (m_uiModeMask & c_uiTranslateMask) != 0; }
    bool IsRotateMode() const { return (m_uiModeMask & c_uiRotateMask) != 0; }
    bool IsScaleMode() const { return (m_uiModeMask & c_uiScaleMask) != 0; }
    // The window's "Manipulator:Size scale"; the gizmo keeps three quarters of it.
    void SetSizeScale(float fScale) { m_fSizeScale = 0.75f * fScale; }

    std::vector<STransformTarget> m_vTargets;
    int32_t m_nActiveHandle = 0;
    int32_t m_nHoveredHandle = 0;
    uint32_t m_uiModeMask = c_uiTranslateMask;
    // 0 global, 1 parent, 2 local.
    int32_t m_nCoordinateSystem = 0;
    bool m_bShowText = true;
    float m_fSizeScale = 1.0f;
    bool m_bSmoothLines = true;
    std::string m_strRelativeText;
    std::string m_strAbsoluteText;
};
