#pragma once
// CTopoHelper: one draggable point of a node in the tree window (the mesh converter's top, bottom and
// custom blend points). It is a scene object of the window that draws itself as an icon of constant
// screen size, always in front of the mesh it sits in, so that it can be seen and grabbed inside the
// tube. Moving it (with the gizmo or by dragging the dot) reports the new position to its node, which
// stores the point and recomputes; the node's undo step records the drag. The node owns its helpers.

#include "eye/EyeDisplayObject.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/GrovixBaseObject.h"

class CNode;
class EyeDisplaySystem;

class CTopoHelper : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    // A helper of point nIndex of pNode, drawn in the colour afColour at fScale times the icon size. Its
    // own message tells how to place it with a click; the message bar shows it while the helper is chosen.
    CTopoHelper(CNode* pNode, int32_t nIndex, float fScale, const float afColour[3]);
    // Tells the node it is gone and leaves the window's scene.
    ~CTopoHelper() override;
    CTopoHelper(const CTopoHelper&) = delete;
    CTopoHelper& operator=(const CTopoHelper&) = delete;

    EyeGuid GetClassGuid() const override;
    // "Conversion Tools Helper".
    std::string GetClassName() const override;
    // A move by the user reaches the node (unless the node itself is moving the helper), then the node
    // turns the helper to its frame there.
    void OnTransformChanged(bool bFromParent) override;
    // Becoming selected turns the helper to the node's frame at its point.
    void SetSelected(bool bSelected) override;
    // A click with 'T' held (a click ray is handed in) on the node or on the mesh it converts puts the
    // point on the axis of the tube the ray enters, one undo step of the node; a click on anything else,
    // or one that finds no tube, leaves the point where it was.
    void OnManipulate(const EyeVec3& vPoint, uint32_t uFlags, const EyeVec3& vViewDirection,
                      EyeDisplayObject* pPicked, const float* pafRay) override;
    // A drag records the node's undo step, not one of the helper.
    void OnManipulationBegin() override;
    bool RecordsManipulationUndo() override;
    // "Actions:Center": the point moves onto the axis of the tube it is in, one undo step of the node;
    // nothing when the probe finds no walls. "Actions:Copy placement" keeps the helper's position and
    // turn in a clipboard all helpers share; "Actions:Paste placement" gives them to this helper (one
    // undo step; nothing before a copy).
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool ContributesToBounds() override;
    // A chosen helper is one of the window's chosen scene objects: the property bar edits it.
    bool IsSceneObject() override { return true; }
    bool Supports3DRendering() override;
    // In the overlay pass of the view, the helper's icon (a ringed "T", a ringed "B" or a cross-hair)
    // facing the camera, 40 pixels across times the helper's size at any distance, in the helper's
    // colour or yellow while selected, with a 3-pixel dot at the point; drawn over the geometry.
    // Nothing while the node answers that it is not shown; the pick pass reuses the answer of the
    // last draw.
    void Draw(SViewState* pView, bool bPicking) override;
    // The yellow icon stands for the box.
    void DrawBoundingBox(SViewState* pView, bool bPicking) override;

    // Lists the helper among the scene objects of the application's active window (when that window
    // has a scene); nothing when it is listed already.
    void AddToActiveWindow();
    SThreadMessageLists* GetMessageLists() override { return &m_cMessages; }
    // The node moves or turns the helper: no report goes back to the node.
    void MoveQuietly(const EyeVec3& vPosition);
    void TurnQuietly(const EyeMatrix3& matFrame);

    int32_t GetIndex() const { return m_nIndex; }
    CNode* GetNode() const { return m_pNode; }
    // The node lets go of the helper before deleting it (its destructor then tells no one).
    void Detach() { m_pNode = nullptr; }
    bool WasLastDrawnVisible() const { return m_bLastVisible; }

    // The window display system that lists the helper (null when none does); a window that closes
    // first clears it.
    EyeDisplaySystem* m_pDisplaySystem = nullptr;

  private:
    // Binds the picture of the helper's mark; false when it could not be read.
    bool BindIcon() const;

    CNode* m_pNode = nullptr;
    int32_t m_nIndex = 0;
    float m_fScale = 1.0f;
    float m_afColour[3] = {1.0f, 1.0f, 1.0f};
    bool m_bMoving = false;
    bool m_bLastVisible = false;
    // The node's point before the last move reported to it.
    EyeVec3 m_vBeforeMove;
    EyeProperty* m_pCenterProperty = nullptr;
    EyeProperty* m_pCopyProperty = nullptr;
    EyeProperty* m_pPasteProperty = nullptr;
    SThreadMessageLists m_cMessages;
};
