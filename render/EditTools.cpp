/*
 * Runs the interactive editing of a tree in a view: hovering picks a handle, beginning a drag
 * records undo, dragging turns mouse movement into property changes, and ending the drag has the
 * model refresh. The edit mode decides what a drag changes: 0 the generator's properties, 1 those
 * of the nodes, 2 whatever the chosen freehand tool works on. Hover stores the index of a handle
 * record and a drag line in world space, and the drag methods work from both. Because that index
 * refers to a list that can go stale, they compare the list with the nodes being edited before
 * they read the record.
 */
#include "render/EditTools.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "generators/common/Manipulator.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "render/EditHelper.h"
#include "scene/NodeManipulators.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace
{
bool SpaceHeld()
{
    return g_pSysApp != nullptr && g_pSysApp->IsSpaceDown();
}
} // namespace

// One value for all tool objects; each of them reads it again from the settings when it is
// constructed, if the key is there.
bool CEditTools::s_bRotateGizmoShown = false;

// A key missing from the settings leaves the value the member already has, so a first run starts
// from the defaults.
CEditTools::CEditTools()
{
    QSettings cSettings;
    if (cSettings.contains("preferences/ad_gizmo"))
        m_nArtDirectorGizmoHidden = cSettings.value("preferences/ad_gizmo").toInt();
    if (cSettings.contains("preferences/bend_gizmo"))
        s_bRotateGizmoShown = cSettings.value("preferences/bend_gizmo").toBool();
}

// The application object must still exist when the tools are destroyed, or the two gizmo settings
// are not saved.
CEditTools::~CEditTools()
{
    // A command-line run leaves the user's settings alone.
    if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode())
        return;
    QSettings cSettings;
    cSettings.setValue("preferences/ad_gizmo", m_nArtDirectorGizmoHidden);
    cSettings.setValue("preferences/bend_gizmo", s_bRotateGizmoShown);
}

void CEditTools::SetBendSize(float fSize)
{
    m_fBendSize = std::clamp(fSize, 0.0f, 1.0f);
}

// One step is a hundredth of the range: from a size of 0.5 a step of 10 gives 0.6, while a step of
// 80 asks for 1.3 and ends at 1.
void CEditTools::AdjustBendSize(float fStep)
{
    SetBendSize(m_fBendSize + fStep * 0.01f);
    RequestRedraw();
}

bool CEditTools::ToggleBendHandles()
{
    m_bBendHandlesShown = !m_bBendHandlesShown;
    RequestRedraw();
    return m_bBendHandlesShown;
}

// Null without a model as well as without an edit node. The methods ask for it afresh instead of
// keeping the pointer, so a change of the edit node takes effect at the next call.
CNode* CEditTools::GetActiveNode() const
{
    return m_pTreeModel != nullptr ? m_pTreeModel->GetEditNode() : nullptr;
}

// A node without vertex edits and a negative count both give 0, so the result can serve directly
// as the upper bound of a mesh index.
int32_t CEditTools::GetVertexMeshCount() const
{
    CNode* pNode = GetActiveNode();
    return pNode != nullptr && pNode->SupportsVertexEdits() ? std::max(pNode->GetVertexEditSkinCount(), 0)
                                                            : 0;
}

// The two failures differ: no edit node gives an empty string, an index outside 0 to count - 1
// gives the text "Error". In neither case is the node asked for a name.
std::string CEditTools::GetVertexMeshName(int32_t nIndex) const
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr)
        return std::string();
    if (nIndex < 0 || nIndex >= GetVertexMeshCount())
        return "Error";
    return pNode->GetVertexEditSkinName(nIndex);
}

bool CEditTools::IsVertexToolActive() const
{
    return GetEditMode() == 2 && m_uiFreehandTool == eVertex;
}

bool CEditTools::IsBendOrPaintToolActive() const
{
    return GetEditMode() == 2 && (m_uiFreehandTool == eBend || m_uiFreehandTool == ePaint) &&
           GetActiveNode() != nullptr;
}

bool CEditTools::IsSpaceClickTool() const
{
    return GetEditMode() == 2 &&
           (m_uiFreehandTool == ePaint || m_uiFreehandTool == eHandDraw || m_uiFreehandTool == eClickPlace) &&
           SpaceHeld();
}

bool CEditTools::CanPaintWithRightButton() const
{
    return GetActiveNode() != nullptr && SpaceHeld();
}

namespace
{
void DeselectAll()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
}

void RequestPropertyBarRebuild()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}
} // namespace

// The mode has to change before Refresh, which reads it to decide between making the node handles
// again and clearing them. When the mode is already 0 the selection stays as it is and only a
// redraw is requested.
void CEditTools::EnterGeneratorEdit()
{
    if (m_nEditMode != 0)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->RemoveAllControlPoints();
        m_nEditMode = 0;
        DeselectAll();
        if (CNode* pNode = GetActiveNode())
            if (CGenerator* pGenerator = pNode->GetGenerator())
                pGenerator->SetSelected(true);
        Refresh(nullptr, 0, 0, nullptr);
        RequestPropertyBarRebuild();
    }
    RequestRedraw();
}

void CEditTools::EnterNodeEdit(bool bKeepSelection)
{
    if (m_nEditMode != 1)
    {
        // With this flag set, Draw updates the bend gizmo even when the gizmo is not visible yet.
        m_bReloadBend = true;
        m_nEditMode = 1;
        DeselectAll();
        if (!bKeepSelection)
            TargetAndSelectEditNode();
        Refresh(nullptr, 0, 0, nullptr);
        RequestPropertyBarRebuild();
    }
    RequestRedraw();
}

// Refresh comes before the edits are handed to the helper, because with the vertex tool it calls
// RebindVertexEdits and GetCurrentMeshEdits should be asked only after that.
void CEditTools::EnterFreehandEdit()
{
    if (m_nEditMode != 2)
    {
        m_nEditMode = 2;
        DeselectAll();
        TargetAndSelectEditNode();
        Refresh(nullptr, 0, 0, nullptr);
        // The vertex tool's selection rides on the edit helper again.
        if (m_uiFreehandTool == eVertex)
            if (SVertexEdits* pEdits = GetCurrentMeshEdits())
                HandEditsToHelper(pEdits, true);
        RequestPropertyBarRebuild();
    }
    RequestRedraw();
}

// Adds to the selection instead of replacing it, which is why the mode switches call DeselectAll
// first.
void CEditTools::TargetAndSelectEditNode()
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr)
        return;
    // The model needs no check of its own here: GetActiveNode answers a node only when there is a
    // model.
    m_pTreeModel->SetRayCastTarget(pNode);
    pNode->SetSelected(true);
}

// The node handles are the window's node manipulators (drawn by them, hovered and dragged here).

int32_t CEditTools::GetHandleKind(CNode* pNode)
{
    // Null counts as a node without handles. Of the four answers, CollectHandleNodes and Refresh
    // treat 0 and 2 as kinds that offer handles, 1 and 3 as kinds that do not.
    if (pNode == nullptr)
        return 3;
    const std::string strClass = pNode->GetClassName();
    if (strClass == "BatchedLeaf")
        return 1;
    // These tests come before the remaining class names, so a start or stitch node answers 3 even
    // if its class is "Spine" or "Leaf".
    if (pNode->IsStartNode() || pNode->IsStitchKind() || pNode->IsConversionOrTargetKind() ||
        pNode->IsConversionToolsKind() || strClass == "Cage" || strClass == "SubDiv" || strClass == "Target")
        return 3;
    if (strClass == "Spine" || strClass == "Leaf" || strClass == "Leaf Mesh")
        return 2;
    return 0;
}

// Defines which nodes should have handles right now. AreHandlesCurrent compares the existing
// records with this list, so a condition added here also decides when stored records count as
// stale. The list is cleared first, and an empty one is a normal answer.
void CEditTools::CollectHandleNodes(std::vector<CNode*>& vNodes) const
{
    vNodes.clear();
    if (m_pTreeModel == nullptr || m_nArtDirectorGizmoHidden != 0 || m_nEditMode == 2)
        return;
    // In node editing the selected nodes offer handles only when the edit node is of a kind that
    // does (a batched leaf node or a cage stands for a whole generator's geometry).
    if (CNode* pEdit = GetActiveNode(); pEdit != nullptr && m_nEditMode == 1)
        if (const int32_t nKind = GetHandleKind(pEdit); nKind != 0 && nKind != 2)
            return;
    CNodeManipulators::CollectEditedNodes(*m_pTreeModel, m_nEditMode, vNodes);
}

// Brings handles, hover and tool state back in line after the edit node, the mode or the tool
// changed. The position matters only together with a view, to put the brush under the mouse; the
// mode switches pass a null view, so the brush then falls back to the node's surface.
void CEditTools::Refresh(const std::vector<EyeDisplayObject*>* /*pObjects*/, int32_t x, int32_t y,
                         SViewState* pView)
{
    CNode* pNode = GetActiveNode();
    if (pNode != nullptr)
    {
        const int32_t nKind = GetHandleKind(pNode);
        // A node kind without handles also ends a running drag and the hover, since the record
        // index they rely on means nothing once the records are cleared.
        if (nKind != 0 && nKind != 2)
        {
            m_bDragging = false;
            m_nHoveredRecord = -1;
            if (m_pNodeHandles != nullptr)
                m_pNodeHandles->Clear();
        }
    }
    if (m_nEditMode != 2)
    {
        // Node and generator editing: the handles are made again for the nodes being edited now.
        if (m_pNodeHandles != nullptr)
        {
            m_pNodeHandles->RequestRebuild();
            m_pNodeHandles->Update();
            // The new list can be shorter than the old one: a hovered index of 7 names no record
            // when only 5 are left.
            if (m_nHoveredRecord >= int32_t(m_pNodeHandles->GetRecordCount()))
                m_nHoveredRecord = -1;
        }
        return;
    }
    if (m_pNodeHandles != nullptr)
        m_pNodeHandles->Clear();
    if (m_uiFreehandTool == eVertex && pNode != nullptr)
        RebindVertexEdits();
    else if (m_uiFreehandTool == ePaint && pNode != nullptr && pNode != m_pBrushNode &&
             PaintNode() != nullptr)
    {
        // A new node to paint: the brush goes under the mouse, or on the node's surface midway up.
        m_pBrushNode = pNode;
        // The brush node is already set at this point, so later refreshes leave the brush where it
        // is until another node is edited or RemoveHandlesOf forgets this one.
        if (pView != nullptr && PlaceBrush(x, y, pView))
            return;
        EyeVec3 vPoint;
        if (pNode->FindSpineAt(0.5f, vPoint, 0))
        {
            EyeVec3 vDirection;
            m_fBrushRadius = pNode->GetBendDistance(0.5f, vPoint, vDirection);
            m_vBrushNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            m_vBrushPosition = vPoint;
            m_bBrushOnSurface = true;
        }
    }
}

// Forgets what the tools hold of an object: the brush placed on it, and the hover, drag and vertex
// edits if it is the edit node. The object is only compared by address here. Clearing the brush
// node also lets a later Refresh place the brush again on the same node.
void CEditTools::RemoveHandlesOf(EyeDisplayObject* pObject)
{
    if (pObject != nullptr && pObject == m_pBrushNode)
    {
        m_pBrushNode = nullptr;
        m_bBrushOnSurface = false;
        m_bPainting = false;
    }
    if (pObject != nullptr && pObject == GetActiveNode())
    {
        m_bDragging = false;
        m_nHoveredRecord = -1;
        HandEditsToHelper(nullptr, false);
    }
}

// Brings the overlays up to date just before drawing them, and only in the active view. The move
// handle is not placed again during a drag, so the position kept by the drag is the one that is
// drawn.
void CEditTools::Draw(SViewState* pView, bool bActiveView)
{
    // Outside a drag the gizmo follows the branch as it is drawn: an undo, a redo or a compute may
    // have moved its spine since the last hover.
    if (pView != nullptr && bActiveView && BendNode() != nullptr &&
        (m_bReloadBend || (m_bBendGizmoVisible && !m_bDragging)))
        UpdateBendGizmo(pView, false);
    if (pView != nullptr && bActiveView && m_bBendGizmoVisible)
        DrawBendGizmo(*pView);
    if (pView != nullptr && bActiveView)
    {
        // The edit node may have changed or moved since the last hover.
        if (!m_bDragging)
            PlaceMoveHandle(*pView);
        DrawMoveHandle(*pView);
        if (!m_bDragging)
            ValidateHelperEdits();
        DrawBrush(*pView);
        DrawVertexEdits(*pView);
    }
}

namespace
{
// Takes window coordinates as OpenGL counts them, y from the bottom, with z = 0 on the near plane
// and z = 1 on the far plane. It answers false and leaves the output alone when the matrices
// cannot be inverted.
bool UnprojectPoint(const SViewState& rView, double x, double y, double z, EyeVec3& rOut)
{
    double a[3] = {};
    if (gluUnProject(x, y, z, rView.m_adModelview, rView.m_adProjection, rView.m_anViewport, &a[0], &a[1],
                     &a[2]) != GL_TRUE)
        return false;
    rOut = EyeVec3(float(a[0]), float(a[1]), float(a[2]));
    return true;
}

// The world point halfway between the near and far points under a window position.
bool MidDepthPoint(const SViewState& rView, const EyeVec2& p, EyeVec3& rOut)
{
    // The middle is taken in world space, not at window depth 0.5. With perspective planes at 1
    // and 101 units, the point at the centre of the view lies 51 units out, whereas depth 0.5
    // would lie only about 2 units out.
    EyeVec3 vNear, vFar;
    if (!UnprojectPoint(rView, p.x, p.y, 0.0, vNear) || !UnprojectPoint(rView, p.x, p.y, 1.0, vFar))
        return false;
    rOut = (vNear + vFar) * 0.5f;
    return true;
}

// The point is inside when the three cross products do not have mixed signs, so both windings
// work, as a triangle strip needs, and a point on an edge counts as inside. For (0,0), (4,0),
// (0,4) the point (1,1) gives 4, 8, 4 and is inside; (5,5) gives 20 and -24 for the first two and
// is outside.
bool InTriangle(const EyeVec2& p, const EyeVec2& a, const EyeVec2& b, const EyeVec2& c)
{
    auto Side = [](const EyeVec2& u, const EyeVec2& v, const EyeVec2& w)
    { return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x); };
    const float d1 = Side(p, a, b), d2 = Side(p, b, c), d3 = Side(p, c, a);
    const bool bNegative = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
    const bool bPositive = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
    return !(bNegative && bPositive);
}
} // namespace

// In node editing the other selected nodes have records too, so that Drag can change them along
// with the edit node, but only the edit node's own handles can be picked. Without an edit node
// that restriction falls away.
bool CEditTools::IsHandleShown(const SManipulator& rRecord) const
{
    if (GetHandleProperty(&rRecord) == nullptr)
        return false;
    if (m_nEditMode != 1)
        return true;
    CNode* pEdit = GetActiveNode();
    return pEdit == nullptr || rRecord.m_pOwner == pEdit;
}

// Compares the nodes that should have handles with those the records were made for, order
// included. Records point at their nodes, so code that kept a record index asks this before
// reading the record: the node behind an old one may be gone.
bool CEditTools::AreHandlesCurrent() const
{
    if (m_pNodeHandles == nullptr)
        return false;
    std::vector<CNode*> vNodes;
    CollectHandleNodes(vNodes);
    std::erase(vNodes, nullptr);
    return vNodes == m_pNodeHandles->GetNodes();
}

const SManipulator* CEditTools::DraggableRecord(int32_t nRecord) const
{
    // Node values are dragged in node and generator editing, while the node handles are shown.
    if (m_pNodeHandles == nullptr || m_nEditMode == 2 || m_nArtDirectorGizmoHidden != 0 || nRecord < 0 ||
        size_t(nRecord) >= m_pNodeHandles->GetRecordCount())
        return nullptr;
    const SManipulator& r = m_pNodeHandles->GetRecord(size_t(nRecord));
    // A non-null answer guarantees an owner and a property for the current mode, and Drag reads
    // both without further checks. It says nothing about whether the records still match the
    // edited nodes; that is the question AreHandlesCurrent answers.
    return r.m_uActive != 0 && r.m_pOwner != nullptr && GetHandleProperty(&r) != nullptr ? &r : nullptr;
}

// The same handle stands for a different value in each mode: the node's own property in node
// editing, the matching property of its generator in generator editing, and none in freehand
// editing.
EyeProperty* CEditTools::GetHandleProperty(const SManipulator* pRecord) const
{
    if (pRecord == nullptr || m_nEditMode == 2)
        return nullptr;
    if (m_nEditMode == 1)
        return pRecord->m_pProperty;
    CGenerator* pGenerator = pRecord->m_pOwner != nullptr ? pRecord->m_pOwner->GetGenerator() : nullptr;
    if (pGenerator == nullptr)
        return nullptr;
    // A value index of 0 or more wins. The force index is looked at only without one, and an index
    // past the end of the generator's forces gives null instead of a read outside the list.
    if (pRecord->m_nValueIndex >= 0)
        return pGenerator->GetPropertyByIndex(uint32_t(pRecord->m_nValueIndex));
    if (pRecord->m_nForceIndex >= 0 && size_t(pRecord->m_nForceIndex) < pGenerator->m_vGeneratorForces.size())
        return pGenerator->m_vGeneratorForces[size_t(pRecord->m_nForceIndex)].m_pStrengthProperty;
    return nullptr;
}

// The tools are asked in a fixed order and the first that applies answers: brush, vertices, move
// handle, bend gizmo, then the node handles. The bend branch returns in either case, so node
// handles are not tested while a bend node or a visible gizmo exists. For node handles, true means
// that the hovered record changed, not that something is hovered.
bool CEditTools::Hover(int32_t x, int32_t y, SViewState* pView)
{
    if (pView != nullptr && !m_bDragging && m_uiFreehandTool == ePaint && m_nEditMode == 2)
        return BrushHover(x, y, pView);
    // The vertex tool answers whether a vertex is under the pointer (the display system's cursor).
    if (pView != nullptr && !m_bDragging && IsVertexToolActive())
        return VertexHover(x, y, pView);
    if (pView != nullptr && !m_bDragging && MoveHandleHover(x, y, *pView))
        return true;
    if (pView != nullptr && !m_bDragging && (m_bBendGizmoVisible || BendNode() != nullptr))
        return BendHover(x, y, *pView);
    if (pView == nullptr || m_bDragging || m_pNodeHandles == nullptr)
        return false;
    // Records left behind by nodes that went since the last frame are made again first.
    if (!AreHandlesCurrent())
        m_pNodeHandles->Update();
    // If the update did not bring the records in line, none of them may be read: the hover is
    // dropped, and reported as a change only when there was one.
    if (!AreHandlesCurrent())
    {
        const bool bChanged = m_nHoveredRecord != -1;
        m_nHoveredRecord = -1;
        return bChanged;
    }
    const EyeVec2 vMouse{float(x), float(y)};
    const EyeVec3 vLook(pView->m_afDirection[0], pView->m_afDirection[1], pView->m_afDirection[2]);
    int32_t nFound = -1;
    EyeVec2 avSegment[2];
    for (size_t i = 0; i < m_pNodeHandles->GetRecordCount(); ++i)
    {
        const SManipulator* pRecord = DraggableRecord(int32_t(i));
        if (pRecord == nullptr || !IsHandleShown(*pRecord))
            continue;
        // The handles are drawn in list order with the arrows beneath the rest: the last one drawn
        // under the mouse is picked.
        if (nFound >= 0 && pRecord->m_nKind == 5 && DraggableRecord(nFound)->m_nKind != 5)
            continue;
        // Gives the handle the world size of 40 pixels at its own position, so the tested shape
        // keeps its size on screen at every distance. Where a pixel covers 0.02 units the scale is
        // 0.8.
        const float fScale = CNodeManipulators::UnitsPerPixel(pRecord->m_vPosition, *pView) * 40.0f;
        const std::vector<EyeVec3> vStrip = CNodeManipulators::BuildStrip(*pRecord, fScale, vLook);
        std::vector<EyeVec2> vWindow;
        bool bOffScreen = false;
        for (const EyeVec3& p : vStrip)
        {
            double w[3] = {};
            // A single vertex outside the depth range rejects the whole strip. A point behind the
            // eye projects to a mirrored window position, and a triangle built from it could be
            // hit far from where the handle appears.
            if (gluProject(p.x, p.y, p.z, pView->m_adModelview, pView->m_adProjection, pView->m_anViewport,
                           &w[0], &w[1], &w[2]) != GL_TRUE ||
                w[2] < 0.0 || w[2] > 1.0)
                bOffScreen = true;
            vWindow.emplace_back(float(w[0]), float(w[1]));
        }
        if (bOffScreen)
            continue;
        // Each strip vertex after the second closes a triangle, so 6 vertices are tested with k
        // from 0 to 3. Writing the bound as k + 2 keeps a strip of fewer than three vertices from
        // wrapping the unsigned size.
        for (size_t k = 0; k + 2 < vWindow.size(); ++k)
            if (InTriangle(vMouse, vWindow[k], vWindow[k + 1], vWindow[k + 2]))
            {
                // Along the rim there (or at its middle); across it for a handle that drags across.
                size_t a = k + 2, b = k;
                if (pRecord->m_uDragAlongMiddle != 0 && vWindow.size() >= 4)
                {
                    // Strip vertices alternate between two rims, so m is kept even and moved by 2
                    // to stay on one rim. With 12 vertices m is 6 and the segment runs between
                    // vertices 8 and 4; with 4 vertices m is 2, and the limit gives vertices 2 and
                    // 0.
                    const size_t m = (vWindow.size() / 4) * 2;
                    a = std::min(m + 2, vWindow.size() - 2);
                    b = m >= 2 ? m - 2 : 0;
                }
                avSegment[0] = vWindow[a];
                avSegment[1] = vWindow[b];
                if (pRecord->m_uDragAcross != 0)
                {
                    // A quarter turn about the middle of the segment, keeping its length. The ends
                    // (2,0) and (0,0) have the middle (1,0) and the half vector (1,0), which gives
                    // (1,-1) and (1,1).
                    const EyeVec2 c = (avSegment[0] + avSegment[1]) * 0.5f,
                                  d = (avSegment[0] - avSegment[1]) * 0.5f;
                    avSegment[0] = c + EyeVec2(d.y, -d.x);
                    avSegment[1] = c - EyeVec2(d.y, -d.x);
                }
                nFound = int32_t(i);
                break;
            }
    }
    // The line is stored in world space from the second segment end to the first, and that
    // direction is the one in which a drag counts as positive. A segment that cannot be turned
    // into world points counts as no hit.
    if (nFound >= 0 && (!MidDepthPoint(*pView, avSegment[1], m_avDragLine[0]) ||
                        !MidDepthPoint(*pView, avSegment[0], m_avDragLine[1])))
        nFound = -1;
    const bool bChanged = nFound != m_nHoveredRecord;
    m_nHoveredRecord = nFound;
    return bChanged;
}

// Turns a window position into the point of the stored drag line that comes closest to the ray
// under the mouse. Steps between such points run along the line, however far the mouse strays from
// it.
bool CEditTools::PointOnDragLine(const SViewState& rView, float x, float y, EyeVec3& rPoint) const
{
    EyeVec3 vNear, vFar;
    if (!UnprojectPoint(rView, x, y, 0.0, vNear) || !UnprojectPoint(rView, x, y, 1.0, vFar))
        return false;
    // The closest points of the drag line and the mouse ray.
    const EyeVec3 u = (m_avDragLine[1] - m_avDragLine[0]).Normalized(), v = (vFar - vNear).Normalized();
    const EyeVec3 w = m_avDragLine[0] - vNear;
    const float b = u.Dot(v), d = u.Dot(w), e = v.Dot(w), fDenominator = 1.0f - b * b;
    // The denominator nears 0 when the ray runs along the drag line and no single closest point
    // exists. Answering the start of the line avoids dividing by a tiny number, which would make
    // the value jump.
    if (std::fabs(fDenominator) < 1e-9f)
    {
        rPoint = m_avDragLine[0];
        return true;
    }
    // For a line along x from the origin and a ray from (3,1,5) towards -z, b is 0 and d is -3, so
    // the distance is 3 and the point is (3,0,0).
    rPoint = m_avDragLine[0] + u * ((b * e - d) / fDenominator);
    return true;
}

// Tries a brush handle, the move handle, a bend handle and then the hovered node handle, and
// answers false when none of them starts a drag. Undo for the move handle and the node handles is
// recorded before a value changes, so the step holds the state from before the drag.
bool CEditTools::BeginDrag(SViewState* pView, int32_t x, int32_t y)
{
    // While the space key is held the brush handles are not tried, and the press goes on to the
    // handles below.
    const uint32_t uiBrushHandle =
        pView != nullptr && !SpaceHeld()
            ? BrushHandleAt(float(x + pView->m_anViewport[0]), float(y + pView->m_anViewport[1]))
            : 0u;
    if (uiBrushHandle != 0)
    {
        // A brush handle: its value follows the mouse; nothing of the model changes.
        m_uiHoveredBrushHandle = uiBrushHandle;
        m_uiActiveBrushHandle = uiBrushHandle;
        m_nPreviousDragX = x + pView->m_anViewport[0];
        m_nPreviousDragY = y + pView->m_anViewport[1];
        m_bDragging = true;
        return true;
    }
    if (pView != nullptr && m_uiHoveredBendHandle == eMoveHandle && GetActiveNode() != nullptr)
    {
        RevealHandleProperty(nullptr);
        RecordHandleNodesUndo(GetActiveNode());
        BeginMoveHandleDrag(*pView, x, y);
        m_uiActiveBendHandle = eMoveHandle;
        m_nPreviousDragX = x;
        m_nPreviousDragY = y;
        m_bDragging = true;
        return true;
    }
    if (pView != nullptr && m_uiHoveredBendHandle != 0)
        return BendBeginDrag(*pView, x, y);
    const SManipulator* pRecord = AreHandlesCurrent() ? DraggableRecord(m_nHoveredRecord) : nullptr;
    if (pView == nullptr || pRecord == nullptr)
        return false;
    const float fx = float(x + pView->m_anViewport[0]), fy = float(y + pView->m_anViewport[1]);
    // Drag measures its first step from this point, so it must exist before the drag begins.
    // Leaving here on failure comes before the drag flags and the undo step, so neither is left
    // behind.
    if (!PointOnDragLine(*pView, fx, fy, m_vPreviousDragPoint))
        return false;
    m_bCaptureDragStart = true;
    m_bDragging = true;
    m_bValueShown = false;
    RevealHandleProperty(pRecord);
    if (g_pSysApp != nullptr)
    {
        CGenerator* pGenerator = pRecord->m_pOwner->GetGenerator();
        if (m_nEditMode == 0 && pGenerator != nullptr)
        {
            // Generator editing changes the generator's value: every node of it follows.
            char szName[300];
            // A handle name too long for the buffer is cut off and still ends in a null character.
            std::snprintf(szName, sizeof(szName), "Edit '%s'", pRecord->m_strName.c_str());
            g_pSysApp->AddUndo(pGenerator, szName, false);
        }
        else
            // A drag changes the selected nodes alike.
            RecordHandleNodesUndo(nullptr);
    }
    m_bNodeManipulation = false;
    if (m_pTreeModel != nullptr && m_pNodeHandles->GetRecordCount() > 0)
    {
        // The flag remembers that the model was told of this drag, so that EndDrag asks for the
        // closing refresh here but not after a brush or bend drag.
        m_pTreeModel->BeginNodeManipulation();
        m_bNodeManipulation = true;
    }
    return true;
}

void CEditTools::RecordHandleNodesUndo(CNode* pAlso)
{
    if (g_pSysApp == nullptr)
        return;
    // One undo step for every node whose handles are listed (they are recorded before anything
    // changes), and for the node the tool works on when the list does not hold it.
    const std::vector<CNode*> vNodes =
        m_pNodeHandles != nullptr && AreHandlesCurrent() ? m_pNodeHandles->GetNodes() : std::vector<CNode*>();
    for (CNode* pNode : vNodes)
        g_pSysApp->AddUndo(pNode, "node manipulation", false);
    // The search keeps a node whose handles are already listed from being recorded twice.
    if (pAlso != nullptr && std::find(vNodes.begin(), vNodes.end(), pAlso) == vNodes.end())
        g_pSysApp->AddUndo(pAlso, "node manipulation", false);
}

void CEditTools::RevealHandleProperty(const SManipulator* pRecord)
{
    const EyeProperty* pProperty = GetHandleProperty(pRecord);
    if (g_pSysApp != nullptr)
        g_pSysApp->ShowPropertyGroup(pProperty != nullptr ? pProperty->GetLabel() : std::string());
}

void CEditTools::SetValueText(const std::string& strLabel, float fValue)
{
    m_strValueLabel = strLabel;
    m_fValue = fValue;
    m_bValueShown = true;
}

namespace
{
// Adds a drag amount to a property: a curve property's value (notified only when it changed), any
// other property's real value (clamped by the property). Answers the value asked for.
float AddToProperty(EyeProperty* pProperty, float fDelta)
{
    if (pProperty->IsSplineProperty())
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        const float fValue = pCurve->m_fValue + fDelta;
        // An amount too small to change the float sends no notification: adding 0.01 to 1000000
        // leaves the same value, because floats of that size are 0.0625 apart.
        if (fValue != pCurve->m_fValue)
        {
            pCurve->m_fValue = fValue;
            pCurve->NotifyChanged();
        }
        return fValue;
    }
    const double dValue = pProperty->GetReal() + double(fDelta);
    pProperty->SetReal(dValue);
    return float(dValue);
}
} // namespace

void CEditTools::ApplyPropertyDelta(const SManipulator& rRecord, float fWorldAmount, float fScreenAmount)
{
    EyeProperty* pProperty = GetHandleProperty(&rRecord);
    if (pProperty == nullptr)
        return;
    const float fValue =
        AddToProperty(pProperty, rRecord.m_uUseScreenAmount != 0 ? fScreenAmount : fWorldAmount);
    SetValueText(m_nEditMode == 1 ? rRecord.m_strName + " (offset)" : rRecord.m_strName, fValue);
}

// Continues whichever drag is running; the active handle set at its start selects the branch. True
// means that the drag keeps the mouse. If the edited nodes change during a node value drag, the
// records no longer match and the call changes nothing and answers false.
bool CEditTools::Drag(SViewState* pView, int32_t x, int32_t y, float dx, float dy)
{
    if (m_bPainting)
        return PaintStep(pView, x, y);
    if (m_bDragging && m_uiActiveBrushHandle != 0)
        return BrushHandleDrag(pView, dx, dy);
    if (pView != nullptr && m_bDragging && m_uiActiveBendHandle == eMoveHandle)
        return MoveHandleDrag(*pView, x, y);
    if (pView != nullptr && m_bDragging && m_uiActiveBendHandle != 0)
        return BendDrag(*pView, x, y);
    const SManipulator* pHovered =
        m_bDragging && AreHandlesCurrent() ? DraggableRecord(m_nHoveredRecord) : nullptr;
    if (!m_bDragging || pView == nullptr || pHovered == nullptr)
        return false;
    EyeVec3 p;
    if (!PointOnDragLine(*pView, float(x + pView->m_anViewport[0]), float(y + pView->m_anViewport[1]), p))
    {
        EyePrintf(g_pSysApp, "<warning> Failed to compute property manipulation data %d %d\n", 0, 0);
        return true;
    }
    const EyeVec3 vStep = p - m_vPreviousDragPoint;
    // Both points lie on the drag line, so the cosine comes out as 1 or -1 and acts as the sign of
    // the step. A zero step has no direction and is caught before it would be normalized.
    const float fAlong = vStep.Length() > 0.0f
                             ? vStep.Normalized().Dot((m_avDragLine[1] - m_avDragLine[0]).Normalized())
                             : 0.0f;
    const float w = fAlong * vStep.Length();
    // The mouse distance takes its sign from the world step. A step of 0.2 units against the line
    // with a mouse movement of (3,4) gives w = -0.2 and s = -5.
    const float s = std::hypot(dx, dy) * fAlong;
    // Moved on before the early returns below, so that movement made while no value is being
    // dragged does not arrive later as one large jump.
    m_vPreviousDragPoint = p;
    if (m_bCaptureDragStart)
    {
        m_vDragStartPoint = p;
        m_bCaptureDragStart = false;
    }
    // A handle its node drags itself is left alone, and only the left button drags a value; either
    // way the drag keeps the mouse (the camera does not move).
    if (pHovered->m_uNoPropertyDrag != 0 || !m_bLeftButtonHeld)
        return true;
    // The hovered handle's scale turns the step into a value change, for the world amount and the
    // screen amount alike; each handle takes the one it asks for.
    const float fScale = pHovered->m_afDragScale[pHovered->m_uDragAcross != 0 ? 1 : 0];
    // A world scale other than 0 replaces the handle's scale, but for the world amount alone. With
    // a scale of 3 and a world scale of 10, a step of 0.2 units gives 2 while 5 pixels still give
    // 15.
    const float fWorldScale = pHovered->m_fWorldDragScale != 0.0f ? pHovered->m_fWorldDragScale : fScale;
    const float fWorldDelta = w * fWorldScale, fScreenDelta = s * fScale;
    if (fWorldDelta == 0.0f && fScreenDelta == 0.0f)
        return true;
    if (m_nEditMode == 0)
    {
        ApplyPropertyDelta(*pHovered, fWorldDelta, fScreenDelta);
        // The generator's changed value reaches its nodes in the model's next compute: ask for it,
        // rather than count on a pass some earlier edit left running.
        CGenerator* pGenerator = pHovered->m_pOwner->GetGenerator();
        // The generator's own model is preferred; the model set on the tools serves only when the
        // generator has none. EndDrag chooses in the same way.
        if (CTreeModel* pModel = pGenerator != nullptr && pGenerator->GetTreeModel() != nullptr
                                     ? pGenerator->GetTreeModel()
                                     : m_pTreeModel)
            pModel->SetNeedsCompute();
        UpdateBendGizmo(pView, true);
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(false, false);
        RequestRedraw();
        return true;
    }
    // Copies instead of references, so that the names compared below stay fixed while the loop
    // changes properties and updates their nodes.
    const std::string strName = pHovered->m_strName;
    const std::string strType = pHovered->m_pOwner->GetTypeName();
    const std::string strProperty = pHovered->m_pProperty->GetName();
    for (size_t i = 0; i < m_pNodeHandles->GetRecordCount(); ++i)
    {
        // Listed nodes of the same type, with a handle for a property of the same name, receive
        // the drag as well. It is added to each one's own value: 1.0 and 2.0 with a delta of 0.5
        // become 1.5 and 2.5, so their differences remain.
        const SManipulator* pRecord = DraggableRecord(int32_t(i));
        if (pRecord == nullptr || pRecord->m_uNoPropertyDrag != 0 ||
            (int32_t(i) != m_nHoveredRecord &&
             (pRecord->m_pProperty->GetName() != strProperty || pRecord->m_pOwner->GetTypeName() != strType)))
            continue;
        // A node computed before the tree walk feeds the pre-pass generators above it.
        if (m_pTreeModel != nullptr && pRecord->m_pOwner->ComputesBeforeWalk(-1))
            m_pTreeModel->InvalidatePrepassGenerators(pRecord->m_pOwner->GetGenerator());
        const float fDelta = pRecord->m_uUseScreenAmount != 0 ? fScreenDelta : fWorldDelta;
        if (fDelta == 0.0f)
            continue;
        const float fValue = AddToProperty(pRecord->m_pProperty, fDelta);
        if (int32_t(i) == m_nHoveredRecord)
            SetValueText(strName + " (offset)", fValue);
        // The node takes the changed row over as its edit and computes again.
        pRecord->m_pOwner->EyePropertyContainer::Update();
        pRecord->m_pOwner->Invalidate();
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    RequestRedraw();
    return true;
}

// Resets the active handles of all the tools, whichever one was dragged, and answers whether a
// drag was running. After a drag the hovered record is dropped too, so the next Hover picks from
// the handles where they are then.
bool CEditTools::EndDrag()
{
    const bool bWasDragging = m_bDragging;
    m_bDragging = false;
    m_uiActiveBrushHandle = 0;
    m_uiActiveBendHandle = 0;
    m_uiHoveredBendHandle = 0;
    m_bValueShown = false;
    m_bCaptureDragStart = true;
    // The list must still be current because the first record's owner is read below. If the nodes
    // changed during the drag, the refresh is left out.
    if (bWasDragging && m_bNodeManipulation && m_pNodeHandles != nullptr &&
        m_pNodeHandles->GetRecordCount() > 0 && AreHandlesCurrent())
    {
        // The model of the first handle's node refreshes what the drag changed.
        const SManipulator& rFirst = m_pNodeHandles->GetRecord(0);
        CGenerator* pGenerator = rFirst.m_pOwner != nullptr ? rFirst.m_pOwner->GetGenerator() : nullptr;
        CTreeModel* pModel = pGenerator != nullptr && pGenerator->GetTreeModel() != nullptr
                                 ? pGenerator->GetTreeModel()
                                 : m_pTreeModel;
        if (pModel != nullptr)
            pModel->RefreshAfterManipulation();
    }
    m_bNodeManipulation = false;
    if (bWasDragging)
        m_nHoveredRecord = -1;
    return bWasDragging;
}

// During a drag this is the label and the value with two decimals, such as "Length: 1.50", and it
// stays empty until the first step has set a value. Otherwise it is the name of the hovered
// handle, or empty without one.
std::string CEditTools::GetStatusText() const
{
    if (m_bDragging)
    {
        if (!m_bValueShown)
            return std::string();
        char sz[256];
        std::snprintf(sz, sizeof(sz), "%s: %4.2f", m_strValueLabel.c_str(), double(m_fValue));
        return sz;
    }
    const SManipulator* pRecord =
        m_nHoveredRecord >= 0 && AreHandlesCurrent() ? DraggableRecord(m_nHoveredRecord) : nullptr;
    return pRecord != nullptr ? pRecord->m_strName : std::string();
}

// Clearing the active handle also keeps a running bend drag from reaching BendDrag again, while
// the general drag flag stays set until EndDrag.
void CEditTools::ClearBends()
{
    m_bBendGizmoVisible = false;
    m_uiVisibleBendHandles = 0;
    m_uiHoveredBendHandle = 0;
    m_uiActiveBendHandle = 0;
    m_vBendCurve.clear();
}

// The first text found wins: help for the bend handle, then for the brush handle, then the status
// text. The hint flag is false on each of these paths.
std::string CEditTools::GetHoverText(bool& rbHint)
{
    rbHint = false;
    if (const char* szHelp = GetHandleHelpText(m_uiHoveredBendHandle))
        return szHelp;
    if (const char* szHelp = GetHandleHelpText(m_uiHoveredBrushHandle))
        return szHelp;
    return GetStatusText();
}

std::string CEditTools::GetHoverTipText()
{
    // Drags are ruled out first because the status text would otherwise put the changing value
    // into the tip.
    if (IsDragging() || IsBendDragging() || SpaceHeld())
        return std::string();
    bool bHint = false;
    return GetHoverText(bHint);
}

bool CEditTools::IsBendToolActive() const
{
    return GetEditMode() == 2 && m_uiFreehandTool == eBend;
}

// Chooses the list that a click on a node places into, from how the clicked node relates to the
// edit node; 0 stands for no list. The call can also change the model, since a generator without a
// list of its own may be given one here.
int32_t CEditTools::GetClickList(CNode* pClicked)
{
    // A forced list wins over everything else, and for a null node the answer is 0 unless one is
    // forced.
    if (m_nForcedClickList != 0 || pClicked == nullptr)
        return m_nForcedClickList;
    CGenerator* pClickedGenerator = pClicked->GetGenerator();
    CNode* pEdit = GetActiveNode();
    if (pEdit == nullptr || m_pTreeModel == nullptr)
        return pClickedGenerator != nullptr ? pClickedGenerator->m_nClickGroup : 0;
    CGenerator* pEditGenerator = pEdit->GetGenerator();
    std::vector<CGenerator*> vParents;
    if (pEditGenerator != nullptr)
        m_pTreeModel->GetParents(pEditGenerator, vParents);
    // Only the first parent counts. The parents are collected only for an existing edit generator,
    // so a list that is not empty also shows that the pointer used below is not null.
    if (pClickedGenerator != nullptr && !vParents.empty() && vParents.front() == pClickedGenerator)
    {
        // The edit node's kind grows on the clicked kind: it places into its own list, or the lowest
        // one none of the clicked generator's children uses yet.
        const int32_t nOwn = int32_t(pEditGenerator->m_pClickPlaceProperty->GetInt());
        if (nOwn >= 1)
            return nOwn;
        std::vector<CGenerator*> vChildren;
        m_pTreeModel->GetChildren(pClickedGenerator, vChildren);
        // With children on lists 1, 2 and 4 the search answers 3. The edit generator may be among
        // those children, but its own number is below 1 here and blocks nothing. When all nine are
        // taken the answer is 0.
        for (int32_t n = 1; n <= 9; ++n)
        {
            const bool bUsed =
                std::any_of(vChildren.begin(), vChildren.end(),
                            [n](CGenerator* p) { return p->m_pClickPlaceProperty->GetInt() == n; });
            if (!bUsed)
            {
                m_pTreeModel->AssignClickList(pEditGenerator, n);
                return n;
            }
        }
        return 0;
    }
    // Another node of the edit node's own generator answers 1, while a node of an unrelated
    // generator prints the warning and answers 0.
    if (pClicked != pEdit)
    {
        if (pClickedGenerator != nullptr && pClickedGenerator == pEditGenerator)
            return 1;
        EyePrintf(g_pSysApp,
                  "<warning>The selected node is not a child of the clicked node.  No new nodes added.\n");
        return 0;
    }
    // Reached only when the clicked node is the edit node itself.
    return pClickedGenerator != nullptr ? pClickedGenerator->m_nClickGroup : 0;
}
