/*
 * Links the editing gizmos of a tree window to the nodes of its model, in both directions.
 * Selecting a node reaches the registered gizmo sets through the node services' function pointers,
 * and the set for that node's model makes an anchor that copies the node's position and frame.
 * Moving or turning the anchor runs the other way: the change is converted into the node's base
 * frame, written to its anchor rows and followed by an invalidation. A flag suppresses the
 * write-back while values are being copied from the node, so the two directions don't feed each
 * other. Refresh requests only mark the sets, and the anchors re-read their nodes later.
 */
#include "scene/Anchor.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ViewState.h"
#include "generators/spine/SpineNode.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeAnchorRows.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "scene/Axis.h"

#include <algorithm>
#include <cmath>

namespace
{
const uint8_t c_aAnchorClassGuid[16] = {0xF1, 0x9A, 0xB3, 0xD2, 0xC9, 0xB2, 0xA9, 0x4B,
                                        0xB5, 0xDD, 0xE3, 0xD5, 0xF2, 0x7E, 0x98, 0xF2};

// The gizmo sets of the open tree windows; the node services reach them by the node's model.
std::vector<CViewGizmos*>& GizmoSets()
{
    // Built on first call, so it is ready whatever order static objects are constructed in. The
    // pointers are not owned: a set adds itself in its constructor and takes itself out in its
    // destructor.
    static std::vector<CViewGizmos*> s_vSets;
    return s_vSets;
}

void OnAnchorHandles(CNode* pNode, bool /*bSkip*/)
{
    // Every set is asked; those showing another model ignore the node.
    for (CViewGizmos* pSet : GizmoSets())
        pSet->OnNodeSelection(pNode);
}

void OnAnchorRefreshRequest()
{
    CViewGizmos::RequestAnchorRefresh();
}

void OnAnchorNodeRemoved(CNode* pNode)
{
    for (CViewGizmos* pSet : GizmoSets())
        pSet->OnNodeRemoved(pNode);
}

EyeMatrix3 FrameOfRotation(const EyeAxisAngle& cRotation)
{
    EyeMatrix3 m;
    // A zero angle or zero-length axis gives no turn to apply, so the matrix keeps its default
    // value.
    if (cRotation.fAngle != 0.0f && cRotation.vAxis.LengthSquared() != 0.0f)
        m.RotateAxisAngle(cRotation);
    return m;
}
} // namespace

// ---- CAnchor -------------------------------------------------------------------------------------------

CAnchor::CAnchor()
{
    SetName("Anchor");
    CreateTransformProperties(true, true, false);
    // A button: its change aligns the anchor; nothing of it is stored.
    m_pAlignProperty = CreateProperty("Tools:Align with look vector", EyeProperty::eBoolean, false);
    m_guid = g_pSysApp != nullptr ? g_pSysApp->CreateGuid() : EyeGuid();
    SetBoundingBox(EyeBounds(EyeVec3(1.0f, 1.0f, 1.0f), EyeVec3(-1.0f, -1.0f, -1.0f)));
}

CAnchor::~CAnchor() = default;

EyeGuid CAnchor::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aAnchorClassGuid);
}

std::string CAnchor::GetClassName() const
{
    return "Anchor";
}

void CAnchor::Save(EyeMasterXMLInterface* pXml)
{
    // Only the identifier is written here; position and rotation are taken from the node whenever
    // the anchor attaches.
    if (pXml != nullptr)
        pXml->WriteBinary("guidID", m_guid.Bytes(), 16);
}

void CAnchor::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    const std::string strText = pXml->ReadString("guidID", std::string());
    // A missing identifier leaves the one made by the constructor in place.
    if (!strText.empty())
        EyeBase64Decode(strText, m_guid.Bytes(), 16);
}

void CAnchor::Compute()
{
    if (m_pNode != nullptr)
        InvalidateNode(m_pNode);
    EyeDisplayObject::Compute();
}

void CAnchor::OnPropertyChanged(EyeProperty* pProperty)
{
    if (pProperty != nullptr && pProperty == m_pAlignProperty)
    {
        // The active view's look vector; the last drawn view's without an application.
        AlignWithLookVector(g_pSysApp != nullptr ? g_pSysApp->GetViewDirection() : m_vLastLook);
        return;
    }
    EyeDisplayObject::OnPropertyChanged(pProperty);
}

bool CAnchor::IsDrivingProperty(EyeProperty* pProperty)
{
    return pProperty == m_pAlignProperty || EyeDisplayObject::IsDrivingProperty(pProperty);
}

void CAnchor::OnTransformChanged(bool bFromParent)
{
    // Only the anchor's own changes are edits of the node; one inherited from a parent object is
    // not written back.
    if (!bFromParent)
        WriteBackTransform();
    EyeDisplayObject::OnTransformChanged(bFromParent);
}

bool CAnchor::ContributesToBounds()
{
    return false;
}

bool CAnchor::WantsFrontOfChildList()
{
    return true;
}

bool CAnchor::Supports3DRendering()
{
    return true;
}

// Copies the node's state into the anchor and records the reference values that WriteBackTransform
// measures against: base position, base frame and starting offset. Null detaches; the suppress
// flag then stays set until the next attach to a node clears it.
void CAnchor::AttachToNode(CNode* pNode)
{
    m_bSuppressSync = true;
    m_pNode = pNode;
    if (pNode == nullptr)
        return;
    m_vBasePosition = pNode->GetStartPosition();
    // Equal to the base position, so the next write-back does not take the copied position for a
    // move by the user.
    m_vWrittenTranslation = m_vBasePosition;
    // The node's frame is its placement frame turned by the anchor rotation: take that turn away.
    const EyeMatrix3 matFrame = pNode->m_matStartFrame;
    // With base frame B and anchor rotation A, the node's frame is B times A, and multiplying by
    // A's inverse leaves B. The write-back multiplies by B's inverse, so an unturned gizmo yields
    // A again.
    m_matBaseFrame = matFrame.Multiply(NodeAnchorRotation(*pNode).GetInverse());
    SetTranslation(m_vBasePosition);
    m_vAnchorOffset = EyeVec3(pNode->GetCommonEditFloat(CNode::eEditAnchorX),
                              pNode->GetCommonEditFloat(CNode::eEditAnchorY),
                              pNode->GetCommonEditFloat(CNode::eEditAnchorZ));
    const EyeAxisAngle cRotation = matFrame.ToAxisAngle();
    SetRotation(cRotation.vAxis, cRotation.fAngle);
    // The matrix follows now, while the write-back is off: taking the node's values over is no edit
    // of the node (a later rebuild would write them back and compute the node again).
    EyeMatrix4 mMatrix;
    GetMatrix(mMatrix);
    m_bSuppressSync = false;
}

void CAnchor::SyncFromNode()
{
    if (m_pNode != nullptr)
        AttachToNode(m_pNode);
}

// A node that alters its parent's geometry needs the parent computed again too. The node must not
// be null; the callers check that.
void CAnchor::InvalidateNode(CNode* pNode)
{
    pNode->Invalidate();
    if (pNode->ModifiesParentGeometry())
        if (CNode* pParent = pNode->GetParentNode())
            pParent->Invalidate();
}

void CAnchor::WriteBackTransform()
{
    if (m_pNode == nullptr || m_bSuppressSync)
        return;
    CNode* pNode = m_pNode;
    // The node's rows exist while it is selected; a node reached otherwise gets them now.
    if (pNode->m_apNodeProperties == nullptr)
        pNode->RefreshNodeProperties();
    const EyeMatrix3 matBaseInverse = m_matBaseFrame.GetInverse();
    // A node that joins its parent's mesh (a stitch) moved with the gizmo places itself inside the parent
    // under the moved point; turned with the gizmo, it keeps the place it took.
    const EyeVec3 vTranslation = GetTranslation();
    // Compared with the last translation seen here, not with the base position, so a turn that
    // follows a move does not count as a second move.
    const bool bMoved = !(vTranslation == m_vWrittenTranslation);
    m_vWrittenTranslation = vTranslation;
    if (pNode->ModifiesParentGeometry() && g_sNodeServices.m_pfnSnapToSurfacePoint != nullptr)
    {
        if (bMoved)
        {
            g_sNodeServices.m_pfnSnapToSurfacePoint(
                pNode, vTranslation, g_pSysApp != nullptr ? g_pSysApp->GetViewDirection() : m_vLastLook);
            return;
        }
    }
    else
    {
        // The offset is the one held at attach plus the whole displacement since then, so repeated
        // calls during a drag don't add up. With an unrotated base frame, base position (2,0,0)
        // and offset (0,0,1), dragging to (2,3,0) writes (0,3,1), and on to (2,5,0) writes
        // (0,5,1).
        WriteNodeAnchorOffset(*pNode, matBaseInverse.TransformVector(vTranslation - m_vBasePosition) +
                                          m_vAnchorOffset);
    }
    const EyeMatrix3 R = FrameOfRotation(GetRotation());
    WriteNodeAnchorRotation(*pNode, matBaseInverse.Multiply(R));
    // The rows' changes become the node's edits.
    pNode->EyePropertyContainer::Update();
    InvalidateNode(pNode);
}

void CAnchor::AlignWithLookVector(const EyeVec3& vLook)
{
    EyeMatrix3 M = FrameOfRotation(GetRotation());
    // The negated look vector points back at the viewer: looking along (0,0,-1) gives the target
    // (0,0,1).
    CalculateRotationToVector(vLook * -1.0f, EyeVec3(0.0f, 0.0f, 1.0f), M);
    const EyeAxisAngle cRotation = M.ToAxisAngle();
    SetRotation(cRotation.vAxis, cRotation.fAngle);
    // The new rotation reaches the node through the write-back.
    WriteBackTransform();
    RequestRedraw();
}

// Edits the node directly instead of moving the gizmo, using the node's present position and base
// frame rather than the copies taken at attach. The anchors catch up through the refresh requested
// at the end. For a node that modifies its parent, bAim has no effect.
void CAnchor::PlaceAtPoint(const EyeVec3& vPoint, bool bAim)
{
    CNode* pNode = m_pNode;
    if (pNode == nullptr)
        return;
    // A stitch places itself on its parent's surface by its own rule, one undo step.
    if (pNode->ModifiesParentGeometry())
    {
        // Recorded before the node changes, and only when there is a snap function to change it.
        if (g_sNodeServices.m_pfnSnapToSurfacePoint != nullptr && g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pNode, "manipulation", false);
        if (g_sNodeServices.m_pfnSnapToSurfacePoint != nullptr)
            g_sNodeServices.m_pfnSnapToSurfacePoint(
                pNode, vPoint, g_pSysApp != nullptr ? g_pSysApp->GetViewDirection() : m_vLastLook);
        return;
    }
    if (pNode->m_apNodeProperties == nullptr)
        pNode->RefreshNodeProperties();
    const EyeVec3 P = pNode->GetStartPosition();
    const EyeMatrix3 matBase = NodeAnchorBaseFrame(*pNode);
    const EyeMatrix3 matBaseInverse = matBase.GetInverse();
    if (bAim)
    {
        EyeVec3 d = vPoint - P;
        // A point exactly on the node's start gives a zero vector, which has no length to divide
        // by.
        if (d.LengthSquared() != 0.0f)
            d.Normalize();
        EyeMatrix3 M;
        CalculateRotationToVector(d, EyeVec3(0.0f, 0.0f, 1.0f), M);
        WriteNodeAnchorRotation(*pNode, matBaseInverse.Multiply(M));
    }
    else
    {
        const EyeVec3 vOffset(pNode->GetCommonEditFloat(CNode::eEditAnchorX),
                              pNode->GetCommonEditFloat(CNode::eEditAnchorY),
                              pNode->GetCommonEditFloat(CNode::eEditAnchorZ));
        // The gap between point and node is turned into the base frame and added to the current
        // offset. With an unrotated base, node at (1,0,0), offset (0,0,2) and point (1,0,5), the
        // new offset is (0,0,7).
        WriteNodeAnchorOffset(*pNode, vOffset + matBaseInverse.TransformVector(vPoint - P));
    }
    pNode->EyePropertyContainer::Update();
    InvalidateNode(pNode);
    CViewGizmos::RequestAnchorRefresh();
}

void CAnchor::Draw(SViewState* pView, bool bPicking)
{
    if (bPicking || pView == nullptr || !m_bShown || pView->m_nObjectPass != 1 || pView->m_bPickRender ||
        pView->m_bShadowRender || pView->m_bOffscreenSquareRender)
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsBeautyRender() || g_pSysApp->IsRenderingImage()))
        return;
    // Kept as the look direction for snapping and aligning when there is no application object.
    m_vLastLook = EyeVec3(pView->m_afDirection[0], pView->m_afDirection[1], pView->m_afDirection[2]);
    // A recomputed node moved: follow it unless the user is moving the anchor.
    if (m_pNode != nullptr && !IsSelected() && !(m_pNode->GetStartPosition() == m_vBasePosition))
        SyncFromNode();

    GLint nProgram = 0;
    // The attribute stack does not hold the current program, so it is saved by hand and bound
    // again after the pop. Program 0 selects the fixed pipeline that the immediate-mode drawing
    // relies on.
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_POINT_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The parts in front of the scene (the stippled drawing of hidden parts stays off).
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(2.0f);
    const float afColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    glBegin(GL_LINES);
    // One line per axis, from -0.1 to 0.5 in the anchor's own space, so the short end marks the
    // negative side. For i = 1 it is green, from (0,-0.1,0) to (0,0.5,0).
    for (int i = 0; i < 3; ++i)
    {
        float afStart[3] = {0.0f, 0.0f, 0.0f};
        float afEnd[3] = {0.0f, 0.0f, 0.0f};
        afStart[i] = -0.1f;
        afEnd[i] = 0.5f;
        glColor4f(afColors[i][0], afColors[i][1], afColors[i][2], 1.0f);
        glVertex3fv(afStart);
        glVertex3fv(afEnd);
    }
    glEnd();

    // The dot lies on top of everything.
    const bool bHighlight =
        IsSelected() ||
        (m_pNode != nullptr && (m_pNode->IsSelected() || (m_pNode->GetGenerator() != nullptr &&
                                                          m_pNode->GetGenerator()->IsSelected())));
    // Squeezes the dot's depth into the nearest hundredth of the range: a depth of 0.5 becomes
    // 0.005 and passes against scene geometry deeper than 0.01.
    glDepthRange(0.0, 0.01);
    glPointSize(20.0f);
    if (bHighlight)
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glBegin(GL_POINTS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    glDepthRange(0.0, 1.0);
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(nProgram));
}

// ---- CViewGizmos ------------------------------------------------------------------------------------------

CViewGizmos::CViewGizmos(CTreeModel* pModel, TObjectFunction fnAdd, TObjectFunction fnRemove)
    : m_pModel(pModel), m_fnAdd(std::move(fnAdd)), m_fnRemove(std::move(fnRemove)),
      m_pAxis(std::make_unique<CAxis>(pModel))
{
    // Each new set installs the same service functions again. They stay installed after a set is
    // gone and simply find fewer sets in the list.
    GizmoSets().push_back(this);
    g_sNodeServices.m_pfnUpdateAnchorHandles = &OnAnchorHandles;
    g_sNodeServices.m_pfnRemoveAnchorManipulator = &OnAnchorNodeRemoved;
    g_sNodeServices.m_pfnRequestAnchorRefresh = &OnAnchorRefreshRequest;
    if (m_fnAdd)
        m_fnAdd(m_pAxis.get());
}

CViewGizmos::~CViewGizmos()
{
    std::vector<CViewGizmos*>& vSets = GizmoSets();
    // Leaving the list first keeps service calls from reaching a set that is being torn down.
    vSets.erase(std::remove(vSets.begin(), vSets.end(), this), vSets.end());
    for (const std::unique_ptr<CAnchor>& pAnchor : m_vAnchors)
        if (m_fnRemove)
            m_fnRemove(pAnchor.get());
    m_vAnchors.clear();
    if (m_fnRemove)
        m_fnRemove(m_pAxis.get());
}

CAnchor* CViewGizmos::FindAnchor(const CNode* pNode) const
{
    for (const std::unique_ptr<CAnchor>& pAnchor : m_vAnchors)
        if (pAnchor->GetNode() == pNode)
            return pAnchor.get();
    return nullptr;
}

// Keeps at most one anchor per node in this set: deselecting removes it, and selecting again
// re-reads the node into the existing one.
void CViewGizmos::OnNodeSelection(CNode* pNode)
{
    if (pNode == nullptr || pNode->GetTreeModel() != m_pModel)
        return;
    if (!pNode->IsSelected())
    {
        OnNodeRemoved(pNode);
        return;
    }
    if (CAnchor* pAnchor = FindAnchor(pNode))
    {
        pAnchor->SyncFromNode();
        return;
    }
    auto pAnchor = std::make_unique<CAnchor>();
    // Attached before being handed over, so the receiver gets an anchor that already has the
    // node's transform.
    pAnchor->AttachToNode(pNode);
    if (m_fnAdd)
        m_fnAdd(pAnchor.get());
    m_vAnchors.push_back(std::move(pAnchor));
    RequestRedraw();
}

void CViewGizmos::OnNodeRemoved(CNode* pNode)
{
    // No model check is needed, since a node of another model has no anchor here and the search
    // fails.
    auto it = std::find_if(m_vAnchors.begin(), m_vAnchors.end(),
                           [pNode](const std::unique_ptr<CAnchor>& p) { return p->GetNode() == pNode; });
    if (it == m_vAnchors.end())
        return;
    if (m_fnRemove)
        m_fnRemove(it->get());
    m_vAnchors.erase(it);
    RequestRedraw();
}

void CViewGizmos::RequestAnchorRefresh()
{
    // Only marks the sets, whichever model they show, so several requests before the next
    // ApplyAnchorRefresh cost one sync.
    for (CViewGizmos* pSet : GizmoSets())
        pSet->m_bAnchorRefresh = true;
}

bool CViewGizmos::ApplyAnchorRefresh()
{
    if (!m_bAnchorRefresh)
        return false;
    // Cleared before the sync, so a request raised during it stays pending for the next call.
    m_bAnchorRefresh = false;
    for (const std::unique_ptr<CAnchor>& pAnchor : m_vAnchors)
        pAnchor->SyncFromNode();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestManipulatorUpdate();
    return true;
}
