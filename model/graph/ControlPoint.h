#pragma once

// One control point of a hand-drawn curve: an anchor of the Bezier chain or one of its two handles.
// The owning node creates one object per control point, places it at its model-space position and links
// it into its chain; a move is written back into the owner's hand-drawn data as an offset in the
// point's basis frame. The objects belong to their node; the tree model only lists them. Each point is a
// display object of its own, so that a click in the viewport can pick and select it.

#include "eye/EyeDisplayObject.h"
#include "eye/EyeMath.h"

#include <string>
#include <vector>

class CNode;
class EyeDisplaySystem;

class CControlPoint : public EyeDisplayObject
{
  public:
    enum EKind
    {
        eHandleBefore = 0,
        eAnchor = 1,
        eHandleAfter = 2
    };
    enum EStyle
    {
        eCorner = 0,
        eLinear = 1,
        eSmooth = 2
    };

    CControlPoint() = default;
    // A point handed to a window's display system leaves its object list as it goes.
    ~CControlPoint() override;
    CControlPoint(const CControlPoint&) = delete;
    CControlPoint& operator=(const CControlPoint&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // Sets the selected flag; an anchor takes both its handles along.
    void SetSelected(bool bSelected) override;
    // The window's 3D display system draws the point among its scene objects.
    bool Supports3DRendering() override { return true; }
    // A square marker at the drawn position, yellow while selected; the depth pick draws it as well.
    void Draw(SViewState* pView, bool bPicking) override;
    // The translation to the drawn position (the point's position plus its draw offset), in the model's
    // space.
    EyeMatrix4 GetLocalMatrix() override;
    // A point has no box of its own: it is selected when its drawn position (in the model's space,
    // which is the world of the views) lies strictly inside the box and it is not hidden.
    void SelectPartsInBox(const EyeBounds& cBox, int32_t nMode) override;

    void SetStyle(int32_t nStyle) { m_nStyle = nStyle; }
    int32_t GetStyle() const { return m_nStyle; }
    // Stores both frames and the inverse of the basis; false (inverse left as it was) for a basis that
    // cannot be inverted.
    bool SetBasis(const EyeMatrix3& mOrientation, const EyeMatrix3& mBasis);
    // The owner's drawn point, the position the point takes and its unedited position; a report of
    // that same position is skipped, since it is the placement itself.
    void Place(const EyeVec3& vDrawnPoint, const EyeVec3& vPosition, const EyeVec3& vReference);
    // A move of the point by the user. Ignored for the first point of a chain (it never moves), for
    // the report right after a placement and for a move below the tolerance; otherwise the offset
    // from the reference position, in the basis frame, goes to the owner, which recomputes.
    // True when the owner was told.
    bool MoveTo(const EyeVec3& vPosition);
    // The offset of a position from the reference, as a row vector times the basis inverse.
    EyeVec3 OffsetOf(const EyeVec3& vPosition) const;
    // An anchor pushes its two tangent handles out from itself (or pulls them in for a negative amount):
    // each handle moves to anchor + (handle - anchor) x (1 + fAmount / 10) and reports its move. A
    // handle does nothing.
    void ScaleHandles(float fAmount);
    bool CanTranslate() const { return m_nIndex > 0; }

    // Links a chain of 3m + 1 points (anchors at 3k, the handle after anchor 3k at 3k + 1, the handle
    // before anchor 3k + 3 at 3k + 2) and sets each point's kind. A link past either end stays empty,
    // so a chain of another length is linked as far as it goes.
    static void LinkChain(const std::vector<CControlPoint*>& vChain);

    std::string m_strName;
    int32_t m_eKind = eAnchor;
    int32_t m_nIndex = -1;
    int32_t m_nStyle = eCorner;
    CNode* m_pOwnerNode = nullptr;
    CControlPoint* m_pPrevPoint = nullptr;
    CControlPoint* m_pNextPoint = nullptr;
    CControlPoint* m_pPrevAnchor = nullptr;
    CControlPoint* m_pNextAnchor = nullptr;
    EyeMatrix3 m_mOrientation;
    EyeVec3 m_vDrawnPoint;
    EyeMatrix3 m_mBasis;
    EyeMatrix3 m_mBasisInverse;
    // Where the point currently is (model space).
    EyeVec3 m_vPosition;
    EyeVec3 m_vPlacedPosition;
    EyeVec3 m_vLastPosition;
    EyeVec3 m_vReferencePosition;
    EyeVec3 m_vDrawOffset;
    bool m_bSkipMoveOnce = false;
    bool m_bRegistered = false;
    // The window display system that lists the point among its scene objects (null when none does).
    EyeDisplaySystem* m_pDisplaySystem = nullptr;
};
