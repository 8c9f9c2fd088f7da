#pragma once
// CTransformManipulator: the gizmo that moves, turns and scales the selected scene objects in the
// viewport. The display system owns one: it builds it for the selection in the active view, hands it
// mouse presses, drags and releases before picking and navigation see them, and lets it draw itself
// after the scene of every view.
//
// Matrices follow the program's convention (row vectors, p_world = p_frame * frame); the OpenGL
// arrays of a view read as such a matrix without transposing.

#include "eye/EyeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class EyeDisplayObject;
class EyeMouseState;
class EyeTextureText;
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

// One pick element of the handles: a segment in window pixels.
struct SHandleSegment
{
    float m_afFirst[2] = {0.0f, 0.0f};
    float m_afSecond[2] = {0.0f, 0.0f};
    double m_adDepth[2] = {0.0, 0.0};
    int32_t m_nHandle = 0;
};

class CTransformManipulator
{
  public:
    CTransformManipulator();
    virtual ~CTransformManipulator() = default;
    CTransformManipulator(const CTransformManipulator&) = delete;
    CTransformManipulator& operator=(const CTransformManipulator&) = delete;

    // Mode masks: translate, rotate, scale (0: no gizmo).
    static constexpr uint32_t c_uiTranslateMask = 7;
    static constexpr uint32_t c_uiRotateMask = 56;
    static constexpr uint32_t c_uiScaleMask = 704;
    // The bits of each axis over the three modes.
    static constexpr uint32_t c_auiAxisMasks[3] = {73, 146, 548};

    // Rebuilds the gizmo for the selected objects, laid out for the active view.
    virtual void Build(SViewState* pView, const std::vector<EyeDisplayObject*>& vSelection);
    // The handles again for a view whose camera may have moved.
    virtual void RefreshHandles(SViewState* pView);
    // The handle under a window position (0 none); it becomes the hovered handle.
    virtual int32_t HitTest(float x, float y, bool bStoreDirection);
    // A left press: true when a handle was grabbed (no pick, no navigation then).
    virtual bool BeginDrag(SViewState* pView, EyeMouseState* pMouse);
    // One drag step with the mouse movement since the last move.
    virtual void Drag(SViewState* pView, EyeMouseState* pMouse, float dx, float dy,
                      const SSnapSettings& rSnap);
    virtual void EndDrag();
    // Moves the targets to a clicked point (the T-key click).
    virtual void PlaceAtPoint(const EyeVec3& vPoint, const EyeVec3& vViewDirection, EyeDisplayObject* pPicked,
                              const float afRay[6]);
    // Turns a local axis of every movable target towards a world vector (no undo step).
    virtual void OrientAxisToVector(const EyeVec3& vLocalAxis, const EyeVec3& vVector);
    virtual void Draw(SViewState* pView, bool bActiveView);
    // An object leaves the scene: it is no target any more.
    virtual void RemoveTarget(const EyeDisplayObject* pObject);

    // Radius in world units that keeps the gizmo at its pixel size in the view.
    void UpdateSize(SViewState* pView);
    void BuildHandles(SViewState* pView);
    // A raw segment id as the id of the current mode.
    int32_t RemapHandle(int32_t nHandle) const;
    // The handle under the press and, for a translation, the plane it moves in.
    void PickHandleAndPlane(SViewState* pView, EyeMouseState* pMouse);
    void SetPlaneFromPoints(const EyeVec3& a, const EyeVec3& b, const EyeVec3& c);
    // The ray through a window position, in frame coordinates; false when unprojecting fails.
    bool ComputeMouseRay(SViewState* pView, float x, float y);
    bool IsSingleLightOrWind() const;
    // The object's parent frame: its stored world matrix without its own transform.
    static EyeMatrix4 GetParentFrame(EyeDisplayObject* pObject);
    // The value on the grid of the spacing nearest to it, halves away from zero for positive values
    // and towards zero for negative ones.
    static float Snap(float fValue, float fSpacing);
    // The name of a handle id in the hover text.
    static const char* GetHandleName(int32_t nHandle);
    // The hover line, or empty without a hovered handle.
    std::string GetHoverText() const;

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

    std::vector<SHandleSegment> m_vHandleSegments;
    std::vector<STransformTarget> m_vTargets;
    int32_t m_nActiveHandle = 0;
    int32_t m_nHoveredHandle = 0;
    uint32_t m_uiModeMask = c_uiTranslateMask;
    // 0 global, 1 parent, 2 local.
    int32_t m_nCoordinateSystem = 0;
    bool m_bShowText = true;
    EyeVec3 m_vRayOrigin;
    EyeVec3 m_vRayDirection;
    float m_afDragPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float m_afGrabDirection[2] = {0.0f, 0.0f};
    EyeVec3 m_vDragStart;
    EyeVec3 m_vPosition;
    EyeVec3 m_vDragDelta;
    float m_afPressPosition[2] = {0.0f, 0.0f};
    EyeMatrix4 m_mFrame;
    EyeMatrix4 m_mDrawingFrame;
    EyeMatrix4 m_mFreeRotation;
    float m_fSize = 0.0f;
    float m_fBoxLength = 0.0f;
    float m_fCornerLeg = 0.0f;
    float m_fConeRadius = 0.0f;
    float m_fShaftStart = 0.0f;
    float m_fSizeScale = 1.0f;
    float m_afCircle[12][2] = {};
    bool m_bSmoothLines = true;
    std::string m_strRelativeText;
    std::string m_strAbsoluteText;
    // The overlay gizmo's last position that could be computed.
    EyeVec3 m_vOverlayPosition;
    bool m_bOverlayPositionValid = false;

  protected:
    void BuildAxisHandles(SViewState* pView);
    void BuildRingHandles(SViewState* pView);
    void DragTranslate(SViewState* pView, EyeMouseState* pMouse, const SSnapSettings& rSnap);
    void DragRotate(SViewState* pView, EyeMouseState* pMouse, float dx, float dy, const SSnapSettings& rSnap);
    void DragScale(EyeMouseState* pMouse, float dy, const SSnapSettings& rSnap);
    // Before a drag's first change: the targets learn that they are manipulated and record their
    // undo steps, once a drag.
    void BeginChange();
    // A target whose selected ancestor moves it along.
    bool IsMovedByAncestor(const EyeDisplayObject* pObject, bool bTranslation) const;
    bool IsHighlighted(int32_t nAxis) const;
    bool IsRingHighlighted(int32_t nHandle) const;
    void DrawAxes(float fPassAlpha);
    void DrawRings();
    void DrawText(SViewState* pView);
    void DrawTextBox(EyeTextureText& rText, float x, float y, const std::string& strText);

    // The drag has changed a target (its undo steps are recorded).
    bool m_bChangeBegun = false;
    // The objects of the last build, selected or not, for the ancestor rule.
    std::vector<EyeDisplayObject*> m_vSelection;
};
