#include "render/EditTools.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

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

void CEditTools::ScaleVertexFalloff(float fDelta, bool /*bManipulating*/)
{
    const float fFactor = fDelta >= 0.0f ? 1.0f + fDelta / 1000.0f : 1.0f - std::fabs(fDelta) / 1000.0f;
    SetVertexFalloffDistance(m_fVertexFalloffDistance * fFactor);
    RequestRedraw();
}

CNode* CEditTools::GetActiveNode() const
{
    return m_pTreeModel != nullptr ? m_pTreeModel->GetEditNode() : nullptr;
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

// The handles, brushes and the vertex tool are not built yet: nothing below takes input or draws.

void CEditTools::Refresh(const std::vector<EyeDisplayObject*>* /*pObjects*/, int32_t /*x*/, int32_t /*y*/,
                         SViewState* /*pView*/)
{
}

void CEditTools::RemoveHandlesOf(EyeDisplayObject* /*pObject*/) {}

void CEditTools::BindEditHelper(CNode* /*pNode*/) {}

void CEditTools::Draw(SViewState* /*pView*/, bool /*bActiveView*/) {}

bool CEditTools::Hover(int32_t /*x*/, int32_t /*y*/, SViewState* /*pView*/)
{
    return false;
}

bool CEditTools::BeginDrag(SViewState* /*pView*/, int32_t /*x*/, int32_t /*y*/)
{
    return false;
}

bool CEditTools::Drag(SViewState* /*pView*/, int32_t /*x*/, int32_t /*y*/, float /*dx*/, float /*dy*/)
{
    return false;
}

bool CEditTools::EndDrag()
{
    m_bDragging = false;
    return false;
}

void CEditTools::BeginPaint() {}

void CEditTools::EndPaint() {}

void CEditTools::BakeVertexManipulation() {}

bool CEditTools::PickVertices(int32_t /*x*/, int32_t /*y*/, SViewState* /*pView*/)
{
    return false;
}

bool CEditTools::DeleteSelectedVertices()
{
    return false;
}

void CEditTools::RefreshVertexTarget(CNode* /*pNode*/, int32_t /*a*/, int32_t /*b*/) {}

void CEditTools::ClearBends() {}

std::string CEditTools::GetHoverText(bool& rbHint)
{
    rbHint = false;
    return std::string();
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
