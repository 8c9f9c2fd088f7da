#pragma once
#include "eye/EyeNode.h"
#include <vector>

struct SViewState;

// A node of the scene graph: a parent and an ordered list of children (neither owned), world
// matrices and world bounds over the graph, default drawing and the depth picking that finds the
// object under the mouse. Links that would make an object its own ancestor are refused.
class EyeDisplayObject : public EyeNode
{
  public:
    EyeDisplayObject();
    // Leaves the parent's list (unless detached) and turns the children into roots.
    ~EyeDisplayObject() override;

    // Light blue, paler while hidden or isolated.
    const float* GetColor() override;
    std::string GetPropertyDescription(EyeProperty* pProperty) override;
    // Passes the change on to every child, so that it reaches the whole subtree.
    void OnTransformChanged(bool bFromParent) override;

    // True for objects a 3D display system draws itself.
    virtual bool Supports3DRendering();
    // The default draws a green cube from -1 to 1; nothing while picking.
    virtual void Draw(SViewState* pView, bool bPicking);
    // Corner marks of the box in the object's own space, in yellow; nothing while picking.
    virtual void DrawBoundingBox(SViewState* pView, bool bPicking);
    // True stops scene walks (world matrices, bounds) from descending into the children.
    virtual bool SkipsChildTraversal();
    // Screen-space additions after a view has been drawn.
    virtual void DrawOverlay(SViewState* pView);
    // Runs once the object and its children have been drawn in a view (not in the shadow pass); the
    // default does nothing.
    virtual void AfterDraw();
    // A manipulation of the object starts.
    virtual void OnManipulationBegin();
    // (1, 1) by default.
    virtual EyeVec2 GetIconScale();
    // A colour-cornered unit square.
    virtual void DrawIcon();
    // Makes pParent this object's parent; with bLink false only the parent pointer changes and the
    // child lists are the caller's concern.
    virtual void LinkTo(EyeDisplayObject* pParent, bool bLink);
    // True puts the object at the front of a child list (unless a document is loading).
    virtual bool WantsFrontOfChildList();
    // On a parent after its child list changed, and on an object after its own parent changed.
    virtual void OnChildrenChanged();
    // The matrix stored by the display system's scene walk, or identity.
    virtual EyeMatrix4 GetLocalMatrix();
    // The parent's GetLocalMatrix, or identity for a root.
    virtual EyeMatrix4 GetParentMatrix();
    // 4 for display objects, 2 for generators and links.
    virtual int32_t GetObjectCategory();
    // True for generated nodes.
    virtual bool IsNode();
    // True for objects that count as scene objects in the window's selection lists (forces, ...).
    virtual bool IsSceneObject();
    // A manipulator drag reaches the object here; a click placing (the T-key click) also hands in the
    // view direction, the object under the click and the click ray (origin and end, 6 floats; null
    // when there is none).
    virtual void OnManipulate(const EyeVec3& vPoint, uint32_t uFlags,
                              const EyeVec3& vViewDirection = EyeVec3(), EyeDisplayObject* pPicked = nullptr,
                              const float* pafRay = nullptr);
    // The axes the object prefers when a view frames it: right (1, 0, 0) and up (0, 1, 1) unless the
    // object knows better.
    virtual void GetZoomAxes(EyeVec3& rRight, EyeVec3& rUp);
    // A rubber band ended: selects the object's own parts that lie strictly inside the world-space
    // box (nMode 0 is the only mode so far). The object itself is selected by its caller through its
    // bounding box; objects without parts select nothing here.
    virtual void SelectPartsInBox(const EyeBounds& cBox, int32_t nMode);

    // Adds pChild to the list (at the front when it asks for it and no document is loading); with
    // bLink true the child's parent becomes this object as well.
    void AddChild(EyeDisplayObject* pChild, bool bLink);
    // Removes pChild from the list; with bUnlink true it becomes a root.
    void RemoveChild(EyeDisplayObject* pChild, bool bUnlink);
    EyeDisplayObject* GetParent() const { return m_pParent; }
    const std::vector<EyeDisplayObject*>& GetChildren() const { return m_lChildren; }
    int32_t GetChildCount() const { return static_cast<int32_t>(m_lChildren.size()); }
    // Null outside the list.
    EyeDisplayObject* GetChild(int32_t i) const;
    // The parent chain, root first, without the object itself.
    void GetAncestors(std::vector<EyeDisplayObject*>& vAncestors) const;

    // M_self * M_parent * ... * M_root: p_world = p_local * W.
    EyeMatrix4 GetWorldMatrix();
    // The object's own box in world space (grown to hold the origin first when asked).
    EyeBounds GetBounds(bool bIncludeOrigin);
    // Grows rAccumulator by the boxes of this subtree in world space. rWorld comes in as the parent's
    // world matrix and leaves as this object's.
    void ComputeWorldBounds(EyeBounds& rAccumulator, EyeMatrix4& rWorld, bool bIncludeOrigin);

    // This object and its descendants, parent before children.
    void CollectDescendants(std::vector<EyeDisplayObject*>& vObjects, bool bSkipHidden);
    void CollectSelected(std::vector<EyeDisplayObject*>& vObjects);
    void SetSelectedRecursive(bool bSelected);

    // Stores the display matrix (the world matrix of the display system's scene walk) when
    // HasTransform allows.
    void SetLocalMatrix(const EyeMatrix4& cMatrix);

    // Set by an owner that deletes a whole subtree and maintains the child lists itself.
    void SetDetached(bool bDetached) { m_bDetached = bDetached; }
    bool IsDetached() const { return m_bDetached; }

    // Depth picking, one pick at a time for the whole program (GUI thread, context current).
    // Remembers the pixel under the window position and its depth as the reference.
    static void BeginDepthPick(int32_t nX, int32_t nY);
    // The same at a pixel already in viewport coordinates (the pick target's own).
    static void BeginDepthPickAtPixel(int32_t nPixelX, int32_t nPixelY);
    // After a candidate was drawn: true when it changed the depth at the pixel (it is then the
    // picked object and its depth the new reference).
    static bool DepthPickTest(EyeDisplayObject* pObject);
    static EyeDisplayObject* GetPickedObject();
    static float GetPickedDepth();
    static void ClearPickedObject();

    // Disables the OpenGL clip planes 0 to 5.
    static void DisableClipPlanes();

  protected:
    // True when pObject is this object or one of its ancestors.
    bool HasInChain(const EyeDisplayObject* pObject) const;

    std::unique_ptr<EyeMatrix4> m_pLocalMatrix;
    std::vector<EyeDisplayObject*> m_lChildren;
    EyeDisplayObject* m_pParent = nullptr;
    bool m_bDetached = false;
};
