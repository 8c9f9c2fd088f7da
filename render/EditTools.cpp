#include "render/EditTools.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "generators/common/Manipulator.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "model/graph/VertexEdits.h"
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

bool CEditTools::s_bRotateGizmoShown = false;

CEditTools::CEditTools()
{
    QSettings cSettings;
    if (cSettings.contains("preferences/ad_gizmo"))
        m_nArtDirectorGizmoHidden = cSettings.value("preferences/ad_gizmo").toInt();
    if (cSettings.contains("preferences/bend_gizmo"))
        s_bRotateGizmoShown = cSettings.value("preferences/bend_gizmo").toBool();
}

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

CNode* CEditTools::GetActiveNode() const
{
    return m_pTreeModel != nullptr ? m_pTreeModel->GetEditNode() : nullptr;
}

int32_t CEditTools::GetVertexMeshCount() const
{
    CNode* pNode = GetActiveNode();
    return pNode != nullptr && pNode->SupportsVertexEdits() ? std::max(pNode->GetVertexEditSkinCount(), 0)
                                                            : 0;
}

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
        m_nEditMode = 1;
        DeselectAll();
        if (!bKeepSelection)
            TargetAndSelectEditNode();
        Refresh(nullptr, 0, 0, nullptr);
        RequestPropertyBarRebuild();
    }
    RequestRedraw();
}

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

void CEditTools::TargetAndSelectEditNode()
{
    CNode* pNode = GetActiveNode();
    if (pNode == nullptr)
        return;
    m_pTreeModel->SetRayCastTarget(pNode);
    pNode->SetSelected(true);
}

// The node handles are the window's node manipulators (drawn by them, hovered and dragged here).

void CEditTools::Refresh(const std::vector<EyeDisplayObject*>* /*pObjects*/, int32_t x, int32_t y,
                         SViewState* pView)
{
    if (m_nEditMode != 2)
        return;
    CNode* pNode = GetActiveNode();
    if (m_uiFreehandTool == eVertex && pNode != nullptr)
        RebindVertexEdits();
    else if (m_uiFreehandTool == ePaint && pNode != nullptr && pNode != m_pBrushNode && PaintNode() != nullptr)
    {
        // A new node to paint: the brush goes under the mouse, or on the node's surface midway up.
        m_pBrushNode = pNode;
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

void CEditTools::Draw(SViewState* pView, bool bActiveView)
{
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
    EyeVec3 vNear, vFar;
    if (!UnprojectPoint(rView, p.x, p.y, 0.0, vNear) || !UnprojectPoint(rView, p.x, p.y, 1.0, vFar))
        return false;
    rOut = (vNear + vFar) * 0.5f;
    return true;
}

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

const SManipulator* CEditTools::DraggableRecord(int32_t nRecord) const
{
    // Node values are dragged in node editing, while the node handles are shown.
    if (m_pNodeHandles == nullptr || m_nEditMode != 1 || m_nArtDirectorGizmoHidden != 0 || nRecord < 0 ||
        size_t(nRecord) >= m_pNodeHandles->GetRecordCount())
        return nullptr;
    const SManipulator& r = m_pNodeHandles->GetRecord(size_t(nRecord));
    return r.m_uActive != 0 && r.m_pProperty != nullptr && r.m_pOwner != nullptr ? &r : nullptr;
}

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
    const EyeVec2 vMouse{float(x), float(y)};
    const EyeVec3 vLook(pView->m_afDirection[0], pView->m_afDirection[1], pView->m_afDirection[2]);
    int32_t nFound = -1;
    EyeVec2 avSegment[2];
    for (size_t i = 0; i < m_pNodeHandles->GetRecordCount(); ++i)
    {
        const SManipulator* pRecord = DraggableRecord(int32_t(i));
        if (pRecord == nullptr)
            continue;
        const float fScale = CNodeManipulators::UnitsPerPixel(pRecord->m_vPosition, *pView) * 40.0f;
        const std::vector<EyeVec3> vStrip = CNodeManipulators::BuildStrip(*pRecord, fScale, vLook);
        std::vector<EyeVec2> vWindow;
        bool bOffScreen = false;
        for (const EyeVec3& p : vStrip)
        {
            double w[3] = {};
            if (gluProject(p.x, p.y, p.z, pView->m_adModelview, pView->m_adProjection, pView->m_anViewport,
                           &w[0], &w[1], &w[2]) != GL_TRUE ||
                w[2] < 0.0 || w[2] > 1.0)
                bOffScreen = true;
            vWindow.emplace_back(float(w[0]), float(w[1]));
        }
        if (bOffScreen)
            continue;
        for (size_t k = 0; k + 2 < vWindow.size(); ++k)
            if (InTriangle(vMouse, vWindow[k], vWindow[k + 1], vWindow[k + 2]))
            {
                // Along the rim there (or at its middle); across it for a handle that drags across.
                size_t a = k + 2, b = k;
                if (pRecord->m_uDragAlongMiddle != 0 && vWindow.size() >= 4)
                {
                    const size_t m = (vWindow.size() / 4) * 2;
                    a = std::min(m + 2, vWindow.size() - 2);
                    b = m >= 2 ? m - 2 : 0;
                }
                avSegment[0] = vWindow[a];
                avSegment[1] = vWindow[b];
                if (pRecord->m_uDragAcross != 0)
                {
                    const EyeVec2 c = (avSegment[0] + avSegment[1]) * 0.5f,
                                  d = (avSegment[0] - avSegment[1]) * 0.5f;
                    avSegment[0] = c + EyeVec2(d.y, -d.x);
                    avSegment[1] = c - EyeVec2(d.y, -d.x);
                }
                nFound = int32_t(i);
                break;
            }
    }
    if (nFound >= 0 && (!MidDepthPoint(*pView, avSegment[1], m_avDragLine[0]) ||
                        !MidDepthPoint(*pView, avSegment[0], m_avDragLine[1])))
        nFound = -1;
    const bool bChanged = nFound != m_nHoveredRecord;
    m_nHoveredRecord = nFound;
    return bChanged;
}

bool CEditTools::PointOnDragLine(const SViewState& rView, float x, float y, EyeVec3& rPoint) const
{
    EyeVec3 vNear, vFar;
    if (!UnprojectPoint(rView, x, y, 0.0, vNear) || !UnprojectPoint(rView, x, y, 1.0, vFar))
        return false;
    // The closest points of the drag line and the mouse ray.
    const EyeVec3 u = (m_avDragLine[1] - m_avDragLine[0]).Normalized(), v = (vFar - vNear).Normalized();
    const EyeVec3 w = m_avDragLine[0] - vNear;
    const float b = u.Dot(v), d = u.Dot(w), e = v.Dot(w), fDenominator = 1.0f - b * b;
    if (std::fabs(fDenominator) < 1e-9f)
    {
        rPoint = m_avDragLine[0];
        return true;
    }
    rPoint = m_avDragLine[0] + u * ((b * e - d) / fDenominator);
    return true;
}

bool CEditTools::BeginDrag(SViewState* pView, int32_t x, int32_t y)
{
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
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(GetActiveNode(), "node manipulation", false);
        m_uiActiveBendHandle = eMoveHandle;
        m_nPreviousDragX = x;
        m_nPreviousDragY = y;
        m_bDragging = true;
        return true;
    }
    if (pView != nullptr && m_uiHoveredBendHandle != 0)
        return BendBeginDrag(*pView, x, y);
    const SManipulator* pRecord = DraggableRecord(m_nHoveredRecord);
    if (pView == nullptr || pRecord == nullptr)
        return false;
    const float fx = float(x + pView->m_anViewport[0]), fy = float(y + pView->m_anViewport[1]);
    if (!PointOnDragLine(*pView, fx, fy, m_vPreviousDragPoint))
        return false;
    // One undo step for every node whose handles show: a drag changes the selected nodes alike.
    if (g_pSysApp != nullptr)
        for (CNode* pNode : m_pNodeHandles->GetNodes())
            g_pSysApp->AddUndo(pNode, "node manipulation", false);
    m_bDragging = true;
    RevealHandleProperty(*pRecord);
    return true;
}

void CEditTools::RevealHandleProperty(const SManipulator& rRecord)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->ShowPropertyGroup(rRecord.m_pProperty != nullptr ? rRecord.m_pProperty->GetLabel() : std::string());
}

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
    const SManipulator* pHovered = DraggableRecord(m_nHoveredRecord);
    if (!m_bDragging || pView == nullptr || pHovered == nullptr)
        return false;
    EyeVec3 p;
    if (!PointOnDragLine(*pView, float(x + pView->m_anViewport[0]), float(y + pView->m_anViewport[1]), p))
    {
        EyePrintf(g_pSysApp, "<warning> Failed to compute property manipulation data %d %d\n", 0, 0);
        return true;
    }
    const EyeVec3 vStep = p - m_vPreviousDragPoint;
    const float fAlong = vStep.Length() > 0.0f
                             ? vStep.Normalized().Dot((m_avDragLine[1] - m_avDragLine[0]).Normalized())
                             : 0.0f;
    const float w = fAlong * vStep.Length();
    m_vPreviousDragPoint = p;
    const float fDelta = w * pHovered->m_afDragScale[pHovered->m_uDragAcross != 0 ? 1 : 0];
    if (fDelta == 0.0f)
        return true;
    const std::string strName = pHovered->m_strName;
    const std::string strType = pHovered->m_pOwner->GetTypeName();
    const std::string strProperty = pHovered->m_pProperty->GetName();
    for (size_t i = 0; i < m_pNodeHandles->GetRecordCount(); ++i)
    {
        const SManipulator* pRecord = DraggableRecord(int32_t(i));
        if (pRecord == nullptr ||
            (int32_t(i) != m_nHoveredRecord &&
             (pRecord->m_pProperty->GetName() != strProperty || pRecord->m_pOwner->GetTypeName() != strType)))
            continue;
        EyeProperty* pProperty = pRecord->m_pProperty;
        pProperty->SetReal(pProperty->GetReal() + double(fDelta));
        if (int32_t(i) == m_nHoveredRecord)
        {
            m_strValueLabel = strName + " (offset)";
            m_fValue = float(pProperty->GetReal());
            m_bValueShown = true;
        }
        // The node takes the changed row over as its edit and computes again.
        pRecord->m_pOwner->EyePropertyContainer::Update();
        pRecord->m_pOwner->Invalidate();
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    RequestRedraw();
    return true;
}

bool CEditTools::EndDrag()
{
    const bool bWasDragging = m_bDragging;
    m_bDragging = false;
    m_uiActiveBrushHandle = 0;
    m_uiActiveBendHandle = 0;
    m_uiHoveredBendHandle = 0;
    m_bValueShown = false;
    return bWasDragging;
}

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
    const SManipulator* pRecord = DraggableRecord(m_nHoveredRecord);
    return pRecord != nullptr ? pRecord->m_strName : std::string();
}

void CEditTools::ClearBends()
{
    m_bBendGizmoVisible = false;
    m_uiVisibleBendHandles = 0;
    m_uiHoveredBendHandle = 0;
    m_uiActiveBendHandle = 0;
    m_vBendCurve.clear();
}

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
    if (IsDragging() || IsBendDragging() || SpaceHeld())
        return std::string();
    bool bHint = false;
    return GetHoverText(bHint);
}

bool CEditTools::IsBendToolActive() const
{
    return GetEditMode() == 2 && m_uiFreehandTool == eBend;
}

int32_t CEditTools::GetClickList(CNode* pClicked)
{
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
    if (pClickedGenerator != nullptr && !vParents.empty() && vParents.front() == pClickedGenerator)
    {
        // The edit node's kind grows on the clicked kind: it places into its own list, or the lowest
        // one none of the clicked generator's children uses yet.
        const int32_t nOwn = int32_t(pEditGenerator->m_pClickPlaceProperty->GetInt());
        if (nOwn >= 1)
            return nOwn;
        std::vector<CGenerator*> vChildren;
        m_pTreeModel->GetChildren(pClickedGenerator, vChildren);
        for (int32_t n = 1; n <= 9; ++n)
        {
            const bool bUsed = std::any_of(vChildren.begin(), vChildren.end(),
                                           [n](CGenerator* p) { return p->m_pClickPlaceProperty->GetInt() == n; });
            if (!bUsed)
            {
                pEditGenerator->SetClickPlace(n);
                return n;
            }
        }
        return 0;
    }
    if (pClicked != pEdit)
    {
        if (pClickedGenerator != nullptr && pClickedGenerator == pEditGenerator)
            return 1;
        EyePrintf(g_pSysApp, "<warning>The selected node is not a child of the clicked node.  No new nodes added.\n");
        return 0;
    }
    return pClickedGenerator != nullptr ? pClickedGenerator->m_nClickGroup : 0;
}
