// The generation editor's pointer state and the landing of dragged generators: what lies under the
// mouse, the cursor, the drag of a generator with its subtree, the drop slots of the row under the
// mouse, the rectangle selection, and the drop itself (row drop, link drop or the way back). Every
// drop that changes the graph records its undo step through the document before it changes anything.
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

#include <QCursor>
#include <QDropEvent>
#include <QOpenGLWidget>

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace
{
// The action names of the editor's undo steps.
const char* const c_szDraggedLinkCreation = "link creation";
const char* const c_szGeneratorMove = "generator move";

float DistanceBetween(const EyeVec2& a, const EyeVec2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Whether the generator's template takes child generators.
bool TemplateTakesChildren(const CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->GetTemplateNode() != nullptr &&
           pGenerator->GetTemplateNode()->AcceptsChildGenerators();
}

// The first parent of a generator through the links, null for none.
CGenerator* FirstParent(const CTreeModel& rModel, const CGenerator* pGenerator)
{
    std::vector<CGenerator*> vParents;
    rModel.GetParents(pGenerator, vParents);
    return vParents.empty() ? nullptr : vParents.front();
}
} // namespace

int32_t CGenerationEditor::DropLevelAt(float fLevelCoordinate)
{
    // Truncation toward zero: -5.9 still counts as level 0.
    return static_cast<int32_t>((fLevelCoordinate + 2.0f) * 0.25f);
}

EyeVec2 CGenerationEditor::ShownPosition(CGenerator* pGenerator) const
{
    return pGenerator->GetGraphPosition(m_fAnimFraction);
}

void CGenerationEditor::SetWidgetCursor(const QCursor& cCursor)
{
    if (m_pWidget != nullptr)
        m_pWidget->setCursor(cCursor);
}

bool CGenerationEditor::UpdateHover()
{
    if (m_pTreeModel == nullptr)
        return false;
    const EyeVec2 m = ViewToLayout(m_cGrid.GetMouse());
    const bool bHandBefore = m_bHandCursor;
    m_bHandCursor = false;
    CGenerator* const pMessageBefore = m_pHoverMessageGenerator;
    m_pHoverMessageGenerator = nullptr;
    CGenerator* const pHoverBefore = m_pHoverGenerator;
    const bool bSceneIconBefore = m_bHoverSceneIcon;
    const bool bDragging = !m_mapDragged.empty();
    std::vector<CGenerator*>& rGenerators = m_pTreeModel->m_vGenerators;

    // Message badges sit at the upper left of their icon on screen.
    const float fBadgeAngle = (s_bLandscape ? 250.0f : 160.0f) * float(M_PI) / 180.0f;
    const EyeVec2 vBadgeOffset(1.1f * std::cos(fBadgeAngle), 1.1f * std::sin(fBadgeAngle));
    for (CGenerator* pGenerator : rGenerators)
    {
        if (pGenerator->m_bHiddenByCollapse || pGenerator->m_cMessages.m_vMessages.empty())
            continue;
        if (DistanceBetween(ShownPosition(pGenerator) + vBadgeOffset, m) < 0.5f)
            m_pHoverMessageGenerator = pGenerator;
    }

    CGenerator* pCandidate = nullptr;
    if ((!bDragging || m_bDropIntoGenerator) && !rGenerators.empty())
    {
        for (CGenerator* pGenerator : rGenerators)
        {
            if (pGenerator->m_bHiddenByCollapse || DistanceBetween(ShownPosition(pGenerator), m) >= 1.0f)
                continue;
            pCandidate = pGenerator;
            if (m_pWidget != nullptr && (!bDragging || TemplateTakesChildren(pGenerator)))
            {
                m_bHandCursor = true;
                if (m_pCursorPoint != nullptr)
                    SetWidgetCursor(*m_pCursorPoint);
            }
        }
        // A generator that moves with the drag is never a drop target.
        if (pCandidate != nullptr && IsDragged(pCandidate))
            pCandidate = nullptr;
    }
    m_pHoverGenerator = pCandidate;

    if (m_pWidget != nullptr)
    {
        if (bDragging && m_bDropIntoGenerator && pCandidate != nullptr)
        {
            const CGenerator* pParent =
                m_pPressedGenerator != nullptr ? FirstParent(*m_pTreeModel, m_pPressedGenerator) : nullptr;
            if (TemplateTakesChildren(pCandidate) && pCandidate != pParent)
            {
                m_bHandCursor = true;
                if (m_pCursorGrab != nullptr)
                    SetWidgetCursor(*m_pCursorGrab);
            }
            else
            {
                m_bHandCursor = false;
                SetWidgetCursor(QCursor(Qt::ForbiddenCursor));
            }
        }
        else if (bDragging)
        {
            if (m_vDropSlots.empty() && pCandidate == nullptr)
                SetWidgetCursor(QCursor(Qt::ForbiddenCursor));
            else if (m_pCursorGrab != nullptr)
                SetWidgetCursor(*m_pCursorGrab);
        }
        else if (pCandidate == nullptr)
        {
            SetWidgetCursor(QCursor(Qt::ArrowCursor));
        }
    }

    m_bHoverSceneIcon =
        DistanceBetween(m, m_vForcesIconPos) < 0.66f || DistanceBetween(m, m_vCollisionIconPos) < 0.66f;
    return m_pHoverGenerator != pHoverBefore || m_bHoverSceneIcon != bSceneIconBefore ||
           m_bHandCursor != bHandBefore || m_pHoverMessageGenerator != pMessageBefore;
}

bool CGenerationEditor::UpdateDropLevel()
{
    const EyeVec2 vMouse = m_cGrid.GetMouse();
    const int32_t nLevel = DropLevelAt(s_bLandscape ? vMouse.x : vMouse.y);
    if (nLevel == m_nDropLevel)
        return false;
    m_nDropLevel = nLevel;
    if (!m_mapDragged.empty())
        UpdateDropSlots();
    return true;
}

void CGenerationEditor::BeginDrag(float x, float)
{
    m_nDragLevel = INT_MAX;
    CGenerator* pPressed = m_pPressedGenerator;
    // The Tree generator never moves.
    const bool bQualifies = pPressed != nullptr && m_pTreeModel != nullptr && pPressed->GetLevel() != 0 &&
                            !pPressed->IsRootGenerator();
    EndDrag();
    if (!bQualifies)
        return;
    m_pPressedGenerator = pPressed;
    m_bGeneratorPressed = true;
    m_bDropIntoGenerator = true;
    m_nDragLevel = pPressed->GetLevel();

    // The pressed generator and, breadth first, everything below it.
    std::vector<CGenerator*> vGroup;
    std::set<CGenerator*> setSeen;
    std::deque<CGenerator*> dqQueue{pPressed};
    while (!dqQueue.empty())
    {
        CGenerator* pGenerator = dqQueue.front();
        dqQueue.pop_front();
        if (!setSeen.insert(pGenerator).second)
            continue;
        vGroup.push_back(pGenerator);
        std::vector<CGenerator*> vChildren;
        m_pTreeModel->GetChildren(pGenerator, vChildren);
        dqQueue.insert(dqQueue.end(), vChildren.begin(), vChildren.end());
    }
    // The group sits on the row under the mouse: its offsets are measured from that row.
    const float fRowY = 4.0f * float(std::max(1, m_nDropLevel));
    for (CGenerator* pGenerator : vGroup)
    {
        const EyeVec2 q = ShownPosition(pGenerator);
        pGenerator->m_bDragged = true;
        m_mapDragged[pGenerator] = EyeVec2(q.x - x, q.y - fRowY);
    }
    if (!m_mapDragged.empty())
        UpdateDropSlots();
    else
        m_bGeneratorPressed = false;
}

void CGenerationEditor::EndDrag()
{
    if (m_pTreeModel != nullptr)
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
            pGenerator->m_bDragged = false;
    m_mapDragged.clear();
    m_vDropSlots.clear();
    m_bGeneratorPressed = false;
    m_pPressedGenerator = nullptr;
}

void CGenerationEditor::UpdateDropSlots()
{
    m_vDropSlots.clear();
    if (m_pTreeModel == nullptr || m_mapDragged.empty())
        return;
    CGenerator* pParent =
        m_pPressedGenerator != nullptr ? FirstParent(*m_pTreeModel, m_pPressedGenerator) : nullptr;
    const int32_t nLowest = pParent != nullptr ? pParent->GetLevel() + 1 : 1;
    if (m_nDropLevel < nLowest)
        return;

    std::vector<CGenerator*> vRow;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        if (pGenerator->GetLevel() == m_nDropLevel && !IsDragged(pGenerator) &&
            !pGenerator->m_bHiddenByCollapse)
            vRow.push_back(pGenerator);
    // Sorted by their targets; reading the target at fraction 1 also moves them there.
    std::vector<std::pair<float, CGenerator*>> vSorted;
    for (CGenerator* pGenerator : vRow)
        vSorted.emplace_back(pGenerator->GetGraphPosition(1.0f).x, pGenerator);
    std::stable_sort(vSorted.begin(), vSorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const float y = 4.0f * float(m_nDropLevel);
    const float g = 2.0f * m_cGrid.GetView().GetWidth();
    auto AddSlot = [&](float x0, float x1, int32_t nSide, int32_t nIndex)
    {
        SDropSlot sSlot;
        sSlot.m_cRect = SGridBox(x0, y - 2.0f, x1, y + 2.0f);
        sSlot.m_nSide = nSide;
        sSlot.m_nIndex = nIndex;
        m_vDropSlots.push_back(sSlot);
    };
    if (vSorted.empty())
    {
        AddSlot(-g, g, 1, 0);
        return;
    }
    const size_t n = vSorted.size();
    auto X = [&](size_t i) { return vSorted[i].second->m_vecShownGraphPosition.x; };
    AddSlot(X(0) - g, X(0) - 1.0f, 2, 0);
    for (size_t i = 0; i + 1 < n; ++i)
        AddSlot(X(i) + 1.0f, X(i + 1) - 1.0f, 1, int32_t(i + 1));
    AddSlot(X(n - 1) + 1.0f, X(n - 1) + g, 0, int32_t(n));
}

void CGenerationEditor::UpdateHoverForceMarker(const float* pView)
{
    m_pHoverForceMarker = nullptr;
    for (auto it = m_vForceMarkers.rbegin(); it != m_vForceMarkers.rend(); ++it)
    {
        const SGridBox& r = it->m_cRect;
        if (pView[0] > r.fMinX && pView[0] < r.fMaxX && pView[1] > r.fMinY && pView[1] < r.fMaxY)
        {
            // A copy of its own: the frame's marker list is rebuilt at every draw.
            m_sHoverForceMarker = *it;
            m_pHoverForceMarker = &m_sHoverForceMarker;
            return;
        }
    }
}

void CGenerationEditor::SelectInRect(const float* pRect)
{
    if (m_pTreeModel == nullptr)
        return;
    const float x0 = pRect[0], y0 = pRect[1], x1 = pRect[2], y1 = pRect[3];
    const float fMinX = std::min(x0, x1), fMaxX = std::max(x0, x1);
    const float fMinY = std::min(y0, y1), fMaxY = std::max(y0, y1);
    auto Inside = [&](const EyeVec2& p) { return p.x > fMinX && p.x < fMaxX && p.y > fMinY && p.y < fMaxY; };
    bool bAny = false;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (pGenerator->m_bHiddenByCollapse || !Inside(ShownPosition(pGenerator)))
            continue;
        if (!bAny && g_pSysApp != nullptr)
            g_pSysApp->EnterGeneratorEditMode();
        bAny = true;
        pGenerator->SetSelected(true);
    }
    if (bAny)
        return;
    for (CLink* pLink : m_pTreeModel->m_vLinks)
    {
        CGenerator* pFrom = pLink->GetParent();
        CGenerator* pTo = pLink->GetChild();
        if (pFrom == nullptr || pTo == nullptr)
            continue;
        if (Inside((ShownPosition(pFrom) + ShownPosition(pTo)) * 0.5f))
            pLink->SetSelected(true);
    }
}

void CGenerationEditor::OnDragMove(QDragMoveEvent* pEvent)
{
    if (pEvent == nullptr)
        return;
    int32_t nWidth = 0, nHeight = 0;
    GetSize(&nWidth, &nHeight, false);
    m_cGrid.PixelToGrid(float(pEvent->pos().x()), float(nHeight - pEvent->pos().y()));
    const bool bHover = UpdateHover();
    const bool bLevel = UpdateDropLevel();
    if ((bHover || bLevel) && g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

// ---------------------------------------------------------------------------------------------
// Dropping

void CGenerationEditor::StartArrangeAnimation()
{
    m_dAnimStart = g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0;
    m_dAnimEnd = m_dAnimStart + 0.2;
    m_fAnimFraction = 0.0f;
}

void CGenerationEditor::RecordLevelsForUndo(const std::set<int32_t>& setLevels, const char* szAction)
{
    if (g_pSysApp == nullptr || m_pTreeModel == nullptr)
        return;
    // Whole rows, so that the order values the step restores agree with each other within a row.
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        if (setLevels.count(pGenerator->GetLevel()) != 0 || IsDragged(pGenerator))
            g_pSysApp->AddUndo(pGenerator, szAction, false);
}

std::set<int32_t> CGenerationEditor::DraggedLevels(int32_t nDelta) const
{
    std::set<int32_t> setLevels;
    for (const auto& [pGenerator, vOffset] : m_mapDragged)
    {
        setLevels.insert(pGenerator->GetLevel());
        setLevels.insert(pGenerator->GetLevel() + nDelta);
        setLevels.insert(pGenerator->GetLevel() + nDelta + 1);
    }
    return setLevels;
}

std::vector<CGenerator*> CGenerationEditor::RowDropOrder(int32_t nIndex, int32_t nDelta) const
{
    // Scanning the list: the generators of the drop level (after the move) and the pressed one leave
    // it; they come back as one block where the last of them stood, the pressed one at the index.
    std::vector<CGenerator*> vList = m_pTreeModel->m_vGenerators;
    std::vector<CGenerator*> vLevel;
    size_t j = vList.size();
    for (size_t i = 0; i < vList.size();)
    {
        CGenerator* pGenerator = vList[i];
        const int32_t nLevel = pGenerator->GetLevel() + (IsDragged(pGenerator) ? nDelta : 0);
        if (pGenerator == m_pPressedGenerator || nLevel == m_nDropLevel)
        {
            if (pGenerator != m_pPressedGenerator)
            {
                vLevel.push_back(pGenerator);
                j = i;
            }
            vList.erase(vList.begin() + long(i));
            continue;
        }
        ++i;
    }
    if (vLevel.empty())
    {
        vList.push_back(m_pPressedGenerator);
        return vList;
    }
    std::vector<CGenerator*> vBlock;
    for (size_t k = 0; k < vLevel.size(); ++k)
    {
        if (int32_t(k) == nIndex)
            vBlock.push_back(m_pPressedGenerator);
        vBlock.push_back(vLevel[k]);
    }
    if (nIndex >= int32_t(vLevel.size()))
        vBlock.push_back(m_pPressedGenerator);
    vList.insert(vList.begin() + long(std::min(j, vList.size())), vBlock.begin(), vBlock.end());
    return vList;
}

void CGenerationEditor::FinishDrop(int nUpdateFlags)
{
    SetWidgetCursor(QCursor(Qt::ArrowCursor));
    EndDrag();
    StartArrangeAnimation();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(nUpdateFlags);
}

void CGenerationEditor::SendDraggedBack(const EyeVec2& vPoint)
{
    // Every icon stays where it shows; the dragged ones start at the mouse and glide back.
    std::map<CGenerator*, EyeVec2> mapBefore;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        const EyeVec2 vShown = ShownPosition(pGenerator);
        mapBefore[pGenerator] = vShown;
        pGenerator->SetGraphPosition(vShown, false);
    }
    for (const auto& [pGenerator, vOffset] : m_mapDragged)
    {
        pGenerator->SetGraphPosition(vPoint + vOffset, true);
        pGenerator->SetGraphPosition(mapBefore[pGenerator], false);
    }
}

void CGenerationEditor::DropDragged(const float* pPoint)
{
    if (m_pTreeModel == nullptr || m_mapDragged.empty() || m_pPressedGenerator == nullptr)
    {
        EndDrag();
        return;
    }
    const EyeVec2 P(pPoint[0], pPoint[1]);
    CTreeModel& rModel = *m_pTreeModel;

    const SDropSlot* pSlot = nullptr;
    for (const SDropSlot& sSlot : m_vDropSlots)
    {
        const SGridBox& r = sSlot.m_cRect;
        if (P.x > r.fMinX && P.x < r.fMaxX && P.y > r.fMinY && P.y < r.fMaxY)
        {
            pSlot = &sSlot;
            break;
        }
    }

    if (pSlot != nullptr)
    {
        const int32_t nDelta = m_nDropLevel - m_nDragLevel;
        const std::vector<CGenerator*> vNewOrder = RowDropOrder(pSlot->m_nIndex, nDelta);
        if (nDelta != 0 || vNewOrder != rModel.m_vGenerators)
        {
            RecordLevelsForUndo(DraggedLevels(nDelta), c_szGeneratorMove);
            for (const auto& [pGenerator, vOffset] : m_mapDragged)
            {
                pGenerator->SetLevel(pGenerator->GetLevel() + nDelta);
                pGenerator->SetGraphPosition(P + vOffset, true);
                // Some kinds shape their nodes by the generator's level: only the moved ones
                // recompute. A move along the row changes no geometry.
                if (nDelta != 0)
                    pGenerator->InvalidateAllNodes();
            }
            if (nDelta != 0)
                rModel.SetNeedsCompute();
            rModel.m_vGenerators = vNewOrder;
            SortLevelByParent(m_nDropLevel + 1);
        }
        else
        {
            // The same place: the icons glide back where they were.
            SendDraggedBack(P);
        }
        FinishDrop(0);
        return;
    }

    CGenerator* pHover = m_pHoverGenerator;
    CGenerator* pPressed = m_pPressedGenerator;
    CGenerator* pParent = FirstParent(rModel, pPressed);
    const bool bLinkDrop = m_bDropIntoGenerator && pHover != nullptr && !IsDragged(pHover) &&
                           TemplateTakesChildren(pHover) && pHover != pParent &&
                           !rModel.LinkWouldCloseCycle(pHover, pPressed);
    if (bLinkDrop)
    {
        const int32_t nDelta = pHover->GetLevel() + 1 - m_nDragLevel;
        std::set<int32_t> setLevels = DraggedLevels(nDelta);
        setLevels.insert(m_nDragLevel + 1);
        // The question below takes the focus, and with it the press: the drop goes on with its own copy.
        const std::map<CGenerator*, EyeVec2> mapDragged = m_mapDragged;
        // The former link into the pressed generator goes first. The user is asked about the node
        // edits it would lose before anything is recorded: kept edits leave no step and nothing moves.
        std::vector<CLink*> vFormer;
        rModel.GetLinksInto(pPressed, vFormer);
        const std::vector<EyeBase*> vDelete(vFormer.begin(), vFormer.end());
        if (!vDelete.empty() && !rModel.ConfirmDeletion(vDelete))
        {
            SendDraggedBack(P);
            FinishDrop(1);
            return;
        }
        // The rows hold every dragged generator, whether or not the press is still on.
        RecordLevelsForUndo(setLevels, c_szDraggedLinkCreation);
        // The former link and the nodes it takes along are recorded under the same name and come back
        // together on undo.
        if (g_pSysApp != nullptr)
            for (EyeBase* pFormer : vDelete)
                g_pSysApp->AddUndo(pFormer, c_szDraggedLinkCreation, false);
        if (!vDelete.empty())
        {
            rModel.RecordNodesOf(pPressed, c_szDraggedLinkCreation);
            rModel.DeleteObjects(vDelete, false, true);
        }
        const bool bCollapsed = pHover->m_bCollapsed;
        if (bCollapsed)
            pHover->ToggleCollapse(1.0f);
        CLink* pLink = rModel.CreateLink(pHover, pPressed);
        if (pLink != nullptr && g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pLink, c_szDraggedLinkCreation, true);
        pPressed->m_bEverBeenLinked = true;
        // CreateLink put the pressed generator one level below the hovered one; its subtree follows
        // with the same step.
        for (const auto& [pGenerator, vOffset] : mapDragged)
        {
            pGenerator->SetLevel(pGenerator == pPressed ? m_nDragLevel + nDelta
                                                        : pGenerator->GetLevel() + nDelta);
            pGenerator->SetGraphPosition(P + vOffset, true);
        }
        pHover->InvalidateAllNodes();
        pHover->m_bHasDescendants = true;
        if (bCollapsed)
            pHover->ToggleCollapse(1.0f);
        rModel.InvalidatePrepassGenerators(pHover);
        UpdateHasDescendants();
        SortLevelByParent(m_nDragLevel + 1);
        if (nDelta != 0)
            SortLevelByParent(m_nDragLevel + nDelta);
        rModel.SetNeedsCompute();
    }
    else
    {
        ReportRefusedDrop(pHover, pPressed, pParent);
        SendDraggedBack(P);
    }
    FinishDrop(1);
}

void CGenerationEditor::ReportRefusedDrop(CGenerator* pTarget, CGenerator* pDragged, CGenerator* pParent)
{
    const std::string strName = pDragged->GetName();
    const char* szName = strName.c_str();
    if (pTarget != nullptr)
    {
        // Onto its own parent nothing changes and nothing needs saying.
        if (m_bDropIntoGenerator && pTarget != pParent && !TemplateTakesChildren(pTarget))
            EyePrintf(g_pSysApp, "<warning>'%s' cannot have child generators; '%s' was not linked to it.\n",
                      pTarget->GetName().c_str(), szName);
        return;
    }
    // A row the generator may not go to: above level 1, or not below its parent.
    if (m_nDropLevel < 0 || m_nDropLevel >= (pParent != nullptr ? pParent->GetLevel() + 1 : 1))
        return;
    if (m_nDropLevel < 1)
        EyePrintf(g_pSysApp, "<warning>'%s' can not go below level 1.\n", szName);
    else if (pParent != nullptr)
        EyePrintf(g_pSysApp, "<warning>'%s' cannot move down a level due to its link from '%s'.\n", szName,
                  pParent->GetName().c_str());
}
