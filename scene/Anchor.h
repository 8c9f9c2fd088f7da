#pragma once
// CAnchor: the viewport object that edits a selected node's anchor. It sits at the node's position
// turned like the node, is moved and turned with the ordinary manipulators, and writes every change
// back into the node's "Common:Anchor:" offsets and rotation. It draws three short axis lines and a dot.
// CViewGizmos keeps one anchor per selected node that uses anchors, and the view's axis tripod.

#include "eye/EyeDisplayObject.h"

#include <functional>
#include <memory>
#include <vector>

class CAxis;
class CNode;
class CTreeModel;
class EyeProperty;

class CAnchor : public EyeDisplayObject
{
  public:
    CAnchor();
    ~CAnchor() override;
    CAnchor(const CAnchor&) = delete;
    CAnchor& operator=(const CAnchor&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // The only value the anchor writes: its identifier as "guidID".
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // A move invalidates the attached node.
    void Compute() override;
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    void OnTransformChanged(bool bFromParent) override;
    bool ContributesToBounds() override;
    bool WantsFrontOfChildList() override;
    bool Supports3DRendering() override;
    // The three axis lines and the dot, in the overlay pass.
    void Draw(SViewState* pView, bool bPicking) override;

    // Attaches to the node: the anchor goes to the node's position, turned like its frame.
    void AttachToNode(CNode* pNode);
    // Attach again to the node already attached; nothing without one.
    void SyncFromNode();
    // Writes the anchor's transform into the node's anchor offsets and rotation.
    void WriteBackTransform();
    // Turns the anchor so that its Z axis points against vLook (towards the viewer).
    void AlignWithLookVector(const EyeVec3& vLook);
    // The viewport placed the anchor at a picked point: a node joining its parent's geometry (a stitch)
    // snaps itself to the point along the view direction; any other node is aimed at it (bAim) or has its
    // anchor moved there. Both of those raise the anchor-refresh flag.
    void PlaceAtPoint(const EyeVec3& vPoint, bool bAim);

    CNode* GetNode() const { return m_pNode; }

    EyeProperty* m_pAlignProperty = nullptr;
    CNode* m_pNode = nullptr;
    EyeVec3 m_vBasePosition;
    // The node's frame without its anchor rotation.
    EyeMatrix3 m_matBaseFrame;
    EyeVec3 m_vAnchorOffset;
    // The translation the last write-back handed on: a node that joins its parent's mesh places itself
    // when it changes.
    EyeVec3 m_vWrittenTranslation;
    bool m_bSuppressSync = true;
    bool m_bShown = true;
    // The look direction of the view that drew last; the align button uses it.
    EyeVec3 m_vLastLook{0.0f, -1.0f, 0.0f};

  private:
    static void InvalidateNode(CNode* pNode);
};

// The anchors of one tree window and its axis tripod. The node kinds report selection changes of
// nodes that use anchors through the node services; the anchors are added to and removed from the
// window's display system through the two functions given.
class CViewGizmos
{
  public:
    using TObjectFunction = std::function<void(EyeDisplayObject*)>;

    CViewGizmos(CTreeModel* pModel, TObjectFunction fnAdd, TObjectFunction fnRemove);
    ~CViewGizmos();
    CViewGizmos(const CViewGizmos&) = delete;
    CViewGizmos& operator=(const CViewGizmos&) = delete;

    // A node's selection changed: attach an anchor to it while it is selected, drop it otherwise.
    void OnNodeSelection(CNode* pNode);
    // The node goes away: its anchor too.
    void OnNodeRemoved(CNode* pNode);
    CAnchor* FindAnchor(const CNode* pNode) const;
    size_t GetAnchorCount() const { return m_vAnchors.size(); }
    CAxis* GetAxis() const { return m_pAxis.get(); }

    // Raises the anchor-refresh flag of every open tree window (a node's anchor values changed outside the
    // anchor drag).
    static void RequestAnchorRefresh();
    bool IsAnchorRefreshPending() const { return m_bAnchorRefresh; }
    // While the flag is raised: every anchor attaches again to its node, the flag drops and the
    // manipulators are rebuilt. True when it did.
    bool ApplyAnchorRefresh();

  private:
    CTreeModel* m_pModel;
    TObjectFunction m_fnAdd;
    TObjectFunction m_fnRemove;
    std::vector<std::unique_ptr<CAnchor>> m_vAnchors;
    std::unique_ptr<CAxis> m_pAxis;
    bool m_bAnchorRefresh = false;
};
