// The generation editor's answers to the mouse: click and rubber-band selection of generators and
// links, the start and end of generator drags, pan and zoom of the 2D view, collapse by double click,
// and the clean end of a press whose release never comes or that ends outside the view.
#include "editors/GenerationEditor.h"

#include "eye/Eye3dCamera.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/tree/TreeModel.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QOpenGLWidget>

#include <algorithm>
#include <cmath>

namespace
{
// Takes a pointer to one of the application's yes/no queries. Without an application the answer is
// false, so modifier keys then read as not held and callers need no null check of their own.
bool AppQuery(bool (EyeSysApp::*pfnQuery)())
{
    return g_pSysApp != nullptr && (g_pSysApp->*pfnQuery)();
}

// OnMouseMove reads kind 0 as the left, 1 as the middle and 2 as the right button; without an
// application none counts as held.
bool Navigating(int nKind)
{
    return g_pSysApp != nullptr && g_pSysApp->IsNavigating(nKind);
}

bool ControlOrShift()
{
    return AppQuery(&EyeSysApp::IsControlDown) || AppQuery(&EyeSysApp::IsShiftDown);
}

float Distance(const EyeVec2& a, const EyeVec2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

// Compares addresses only and never dereferences, so it works on pointers whose generators are
// already destroyed. It must run before a handler touches the hover, press or drag pointers, and
// it needs a non-null m_pTreeModel, which its callers check first.
void CGenerationEditor::ForgetGoneGenerators()
{
    // Generators deleted elsewhere since the last event (the 3D view, a command) are no longer
    // hovered, pressed or dragged.
    const std::vector<CGenerator*>& rList = m_pTreeModel->m_vGenerators;
    auto Gone = [&](CGenerator* p)
    { return p != nullptr && std::find(rList.begin(), rList.end(), p) == rList.end(); };
    if (Gone(m_pHoverGenerator))
        m_pHoverGenerator = nullptr;
    if (Gone(m_pHoverMessageGenerator))
        m_pHoverMessageGenerator = nullptr;
    // One missing generator ends the drag for the whole group, even if the other dragged
    // generators still exist.
    bool bDragGone = Gone(m_pPressedGenerator);
    for (const auto& rEntry : m_mapDragged)
        bDragGone = bDragGone || Gone(rEntry.first);
    if (bDragGone)
    {
        EndDrag();
        SetWidgetCursor(QCursor(Qt::ArrowCursor));
        // The left button may still be down. The flag keeps later moves from stretching a box and
        // makes the coming release land nothing.
        m_bPressAbandoned = true;
    }
}

// Converts in two steps, from widget pixels to grid units and from there to layout units, the
// space in which generator and icon positions are compared.
EyeVec2 CGenerationEditor::MouseInLayout(EyeMouseState* pMouse)
{
    return ViewToLayout(m_cGrid.PixelToGrid(float(pMouse->GetX()), float(pMouse->GetY())));
}

bool CGenerationEditor::IsInsideView(EyeMouseState* pMouse)
{
    int32_t nWidth = 0, nHeight = 0;
    GetSize(&nWidth, &nHeight, false);
    const int32_t x = pMouse->GetX(), y = pMouse->GetY();
    // The far edges are exclusive: a view 800 wide takes x from 0 to 799, and 800 is already
    // outside.
    return x >= 0 && y >= 0 && x < nWidth && y < nHeight;
}

// Only prepares what the left button may become: a generator press, a box or neither. Selection
// waits for the release in ReleaseLeft, while menus open right here.
void CGenerationEditor::OnMouseDown(EyeMouseState* pMouse)
{
    if (m_pTreeModel == nullptr || pMouse == nullptr)
        return;
    ForgetGoneGenerators();
    // The press state is kept apart from m_cMouse, which later moves and the left release
    // overwrite.
    m_cMouseAtPress.Assign(*pMouse);
    m_cMouse.Assign(*pMouse);
    const int32_t nButton = pMouse->GetMode();
    if (nButton == 0)
    {
        // A new press of the left button starts afresh, whatever an abandoned press left.
        m_bPressAbandoned = false;
        // Over a message badge or a force marker the press starts neither a drag nor a box;
        // ReleaseLeft answers such a click.
        if (m_pHoverMessageGenerator == nullptr && m_pHoverForceMarker == nullptr)
        {
            const EyeVec2 m = MouseInLayout(pMouse);
            const bool bSceneIcon =
                Distance(m, m_vForcesIconPos) < 0.66f || Distance(m, m_vCollisionIconPos) < 0.66f;
            if (Distance(m, m_vForcesIconPos) < 0.66f)
                ShowForcesMenu();
            else if (Distance(m, m_vCollisionIconPos) < 0.66f)
                ShowCollisionMenu();
            // A press on a scene icon has done its work with the menu, and with the middle button
            // held the press belongs to navigation, so neither may start a drag or a box.
            if (!bSceneIcon && !Navigating(1))
            {
                for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
                {
                    // Root generators cannot be dragged, so a press on one starts a box instead.
                    // ClickSelect does not exclude them, so a click without movement still selects
                    // a root.
                    if (pGenerator->m_bHiddenByCollapse || pGenerator->IsRootGenerator() ||
                        Distance(ShownPosition(pGenerator), m) >= 0.75f)
                        continue;
                    // The last one in list order wins.
                    m_bGeneratorPressed = true;
                    m_pPressedGenerator = pGenerator;
                }
                // Mode 2 is the box that ReleaseLeft turns into a selection. With Alt held mode 1
                // is used, which ends there without selecting anything.
                if (!m_bGeneratorPressed)
                    m_cGrid.BeginDrag(float(pMouse->GetX()), float(pMouse->GetY()),
                                      AppQuery(&EyeSysApp::IsAltDown) ? 1 : 2);
            }
        }
    }
    else if (nButton == 1)
    {
        m_cGrid.PixelToGrid(float(pMouse->GetX()), float(pMouse->GetY()));
        m_cGrid.SetDragMode(0);
    }
    else if (nButton == 2)
    {
        // The idle flag drops further right presses that arrive while this one is still being
        // handled, for example while its menu is open.
        if (!AppQuery(&EyeSysApp::IsNavigationModifierDown) && s_bContextMenuIdle)
        {
            s_bContextMenuIdle = false;
            const EyeVec2 m = MouseInLayout(pMouse);
            if (Distance(m, m_vForcesIconPos) < 0.66f)
            {
                ShowForcesMenu();
            }
            else if (Distance(m, m_vCollisionIconPos) < 0.66f)
            {
                ShowCollisionMenu();
            }
            else
            {
                // The old selection is cleared only when the hovered generator is not part of it.
                // With three generators selected, a right click on one of them keeps all three for
                // the menu; a right click on empty space keeps them too.
                ClickSelect(m_pHoverGenerator != nullptr && !m_pHoverGenerator->IsSelected());
                if (g_pSysApp != nullptr)
                    g_pSysApp->RequestUpdate(0);
                if (CountSelectedGenerators() > 0)
                    ShowGeneratorMenu(false);
                else
                    ShowEmptySpaceMenu(false);
            }
            s_bContextMenuIdle = true;
        }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
    // Kept in grid units, not layout units, and set for every button.
    m_vPressPosition = m_cGrid.PixelToGrid(float(pMouse->GetX()), float(pMouse->GetY()));
}

// Returns true when the hover, the force marker, the drop level, a drag or the view changed. False
// means the move altered none of these or was ignored.
bool CGenerationEditor::OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool*)
{
    if (m_pTreeModel == nullptr || pMouse == nullptr)
        return false;
    ForgetGoneGenerators();
    m_cMouse.Assign(*pMouse);
    // A horizontal jump of more than 300 is not treated as movement: 300 still passes, 301 is
    // dropped. The mouse state above is recorded even then.
    if (std::fabs(vDelta.x) > 300.0f)
        return false;
    const EyeVec2 vView = m_cGrid.PixelToGrid(float(pMouse->GetX()), float(pMouse->GetY()));
    // The hover state is saved before the two updates below overwrite it. The marker is copied by
    // value so its old force and rectangle can be compared at the end.
    CGenerator* const pHoverBefore = m_pHoverGenerator;
    const bool bMarkerBefore = m_pHoverForceMarker != nullptr;
    const SForceMarker sMarkerBefore = m_sHoverForceMarker;
    const bool bHoverChanged = UpdateHover();
    const float afView[2] = {vView.x, vView.y};
    UpdateHoverForceMarker(afView);

    bool bChanged = false;
    const bool bLeft = Navigating(0), bMiddle = Navigating(1), bRight = Navigating(2);
    if (!bLeft && !bMiddle && bRight && !AppQuery(&EyeSysApp::IsNavigationModifierDown))
    {
        m_cGrid.UpdateDrag(float(pMouse->GetX()), float(pMouse->GetY()));
        bChanged = true;
    }
    else if (bLeft && !bMiddle && !bRight)
    {
        // The order of these cases matters: icons already in motion come first, then a pressed
        // generator that has not moved far enough, and only a press on neither stretches the box.
        if (!m_mapDragged.empty())
        {
            bChanged = true;
        }
        else if (m_bGeneratorPressed)
        {
            // Until HasDragMoved agrees, the press remains a possible click, and a slight tremble
            // of the hand does not move generators.
            if (HasDragMoved())
            {
                const EyeVec2 m = ViewToLayout(vView);
                BeginDrag(m.x, m.y);
            }
        }
        else if (!m_bPressAbandoned)
        {
            m_cGrid.UpdateDrag(float(pMouse->GetX()), float(pMouse->GetY()));
            bChanged = true;
            // A box begun over a hovered generator while two or more are selected: with Control or
            // Shift the selection stays and only the hover is dropped, otherwise the selection
            // shrinks to that one generator.
            if (pHoverBefore != nullptr && CountSelectedGenerators() >= 2)
            {
                if (ControlOrShift())
                {
                    m_pHoverGenerator = nullptr;
                }
                else
                {
                    m_pTreeModel->SetAllSelected(false, true);
                    pHoverBefore->SetSelected(true);
                }
            }
        }
    }
    else if (g_pSysApp != nullptr && g_pSysApp->IsPanGesture(true))
    {
        bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
        Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
        const float fSign = bReversePan ? -1.0f : 1.0f;
        // Fractions are cut toward zero before the sign is applied: a delta of 3.7 pans by 3, or
        // by -3 when panning is reversed.
        m_cGrid.Pan(fSign * std::trunc(vDelta.x), fSign * std::trunc(vDelta.y));
        bChanged = true;
    }
    else if (g_pSysApp != nullptr && g_pSysApp->IsZoomGesture(true))
    {
        bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
        Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
        float dx = std::trunc(vDelta.x), dy = std::trunc(vDelta.y);
        // The two flips of dy cancel each other: with middle button navigation 5 becomes -5, and
        // reversed zoom makes it 5 again. dx is flipped by the reverse option alone.
        if (AppQuery(&EyeSysApp::UsesMiddleButtonNavigation))
            dy = -dy;
        if (bReverseZoom)
        {
            dx = -dx;
            dy = -dy;
        }
        m_cGrid.Zoom(dx, dy);
        bChanged = true;
    }

    // The first UpdateHover ran before the drop level was known, so a changed level during a drag
    // needs a second one.
    const bool bLevelChanged = UpdateDropLevel();
    // The cursor tells whether the new row takes the drop.
    if (bLevelChanged && !m_mapDragged.empty())
        UpdateHover();
    // Changed means the marker appeared or vanished, or the pointer went from one marker straight
    // to another, which only the force and the rectangle reveal.
    const bool bMarkerChanged = (m_pHoverForceMarker != nullptr) != bMarkerBefore ||
                                (bMarkerBefore && (m_sHoverForceMarker.m_pForce != sMarkerBefore.m_pForce ||
                                                   !(m_sHoverForceMarker.m_cRect == sMarkerBefore.m_cRect)));
    return bLevelChanged || bChanged || bHoverChanged || bMarkerChanged;
}

void CGenerationEditor::OnMouseUp(EyeMouseState* pMouse)
{
    if (m_pTreeModel == nullptr || pMouse == nullptr)
        return;
    ForgetGoneGenerators();
    SetWidgetCursor(QCursor(Qt::ArrowCursor));
    const int32_t nButton = pMouse->GetMode();
    if (nButton == 1)
    {
        m_cGrid.SetDragMode(0);
    }
    else if (nButton == 0)
    {
        m_cMouse.Assign(*pMouse);
        // A release the platform never reported (found on a later move), or one outside the view,
        // lands nothing: the press is given up and dragged icons glide home.
        const bool bLost = pMouse->GetUserValue(c_nUnreportedButtonValue) != 0;
        // This release belongs to a press that was already given up. It uses up the flag and must
        // not reach ReleaseLeft, where it would count as a click.
        if (m_bPressAbandoned)
        {
            m_bPressAbandoned = false;
            m_cGrid.SetDragMode(0);
        }
        else if (bLost || (!m_mapDragged.empty() && !IsInsideView(pMouse)))
        {
            // Being outside the view matters only while icons are dragged; a box released outside
            // still selects. AbandonPress raises the flag for a release yet to come, but this is
            // that release, so the flag is lowered again at once.
            AbandonPress();
            m_bPressAbandoned = false;
        }
        else
        {
            ReleaseLeft(pMouse);
        }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
    // Must come last, because ReleaseLeft and AbandonPress still need the dragged generators. It
    // runs for every button.
    EndDrag();
}

// Tries the targets in a fixed order: message badge, force marker, then drop, click or box. The
// first two return early. OnMouseUp ends the drag afterwards, so that is not done here.
void CGenerationEditor::ReleaseLeft(EyeMouseState* pMouse)
{
    CTreeModel& rModel = *m_pTreeModel;
    if (m_pHoverMessageGenerator != nullptr)
    {
        // The generator whose badge was clicked is selected and the messages pop up in the dialog of
        // the tree window that shows it; without an active tree window the click does nothing.
        CGenerator* pGenerator = m_pHoverMessageGenerator;
        m_pHoverMessageGenerator = nullptr;
        CTreeWindow* pTreeWindow =
            g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
        // A null application also yields a null tree window, so beyond this return g_pSysApp is
        // known to be set and is used unchecked.
        if (pTreeWindow == nullptr)
            return;
        if (!ControlOrShift())
            g_pSysApp->SetAllSelected(false);
        pGenerator->SetSelected(true);
        g_pSysApp->SelectionChanged(false);
        pTreeWindow->ShowMessageDialog();
        return;
    }
    if (m_pHoverForceMarker != nullptr)
    {
        CForceObject* pForce = m_sHoverForceMarker.m_pForce;
        // The marker may outlive its force. The pointer is looked up in the model's list first and
        // dereferenced only if found.
        const bool bListed =
            std::find(rModel.m_vForces.begin(), rModel.m_vForces.end(), pForce) != rModel.m_vForces.end();
        if (bListed)
        {
            // Only Control adds to the selection here; Shift replaces it, unlike clicks on
            // generators.
            if (!AppQuery(&EyeSysApp::IsControlDown) && g_pSysApp != nullptr)
                g_pSysApp->SetAllSelected(false);
            pForce->SetSelected(true);
        }
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->SelectionChanged(false);
            g_pSysApp->RequestUpdate(0);
            g_pSysApp->RequestRedraw();
        }
        return;
    }

    bool bRedraw = false;
    bool bClickSelected = false;
    if (!m_mapDragged.empty())
    {
        const EyeVec2 m = MouseInLayout(pMouse);
        const float afPoint[2] = {m.x, m.y};
        DropDragged(afPoint);
    }
    else if (!HasDragMoved() && !AppQuery(&EyeSysApp::IsAltDown))
    {
        // The click clears the old selection first unless Control or Shift is held.
        bRedraw = ClickSelect(true);
        bClickSelected = bRedraw;
    }

    const int32_t nMode = m_cGrid.GetDragMode();
    if (nMode == 1)
    {
        m_cGrid.EndDrag(nullptr);
    }
    else if (nMode == 2 && !bClickSelected && HasDragMoved())
    {
        SGridBox cBox;
        m_cGrid.EndDrag(&cBox);
        if (!ControlOrShift())
        {
            if (g_pSysApp != nullptr)
                g_pSysApp->SetAllSelected(false);
        }
        // Widens the box by 0.7 grid units on each side, so a box from 2 to 3 reaches from 1.3 to
        // 3.7 and also catches icons whose centre lies just outside it.
        cBox = SGridBox(cBox.fMinX - 0.7f, cBox.fMinY - 0.7f, cBox.fMaxX + 0.7f, cBox.fMaxY + 0.7f);
        const EyeVec2 a = ViewToLayout(EyeVec2(cBox.fMinX, cBox.fMinY));
        const EyeVec2 b = ViewToLayout(EyeVec2(cBox.fMaxX, cBox.fMaxY));
        const float afRect[4] = {a.x, a.y, b.x, b.y};
        SelectInRect(afRect);
        if (g_pSysApp != nullptr)
            g_pSysApp->SelectionChanged(false);
        m_cGrid.SetDragMode(0);
    }
    else
    {
        m_cGrid.SetDragMode(0);
    }
    if (bRedraw && g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Ends a press without a drop, click or box selection. It may be called with nothing dragged or
// without a model; then only the press state is reset.
void CGenerationEditor::AbandonPress()
{
    if (m_pTreeModel != nullptr)
        ForgetGoneGenerators();
    if (m_pTreeModel != nullptr && !m_mapDragged.empty())
    {
        // Has to precede EndDrag, since it works on the generators that are still being dragged.
        SendDraggedBack(ViewToLayout(m_cGrid.GetMouse()));
        StartArrangeAnimation();
    }
    EndDrag();
    m_cGrid.SetDragMode(0);
    m_pHoverMessageGenerator = nullptr;
    SetWidgetCursor(QCursor(Qt::ArrowCursor));
    // Set last for the case that the button is still down: moves until the release then do
    // nothing, and the release only clears the flag.
    m_bPressAbandoned = true;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CGenerationEditor::OnFocusOut(QFocusEvent*)
{
    // The release of a press in progress may go elsewhere now (a dialog, another window).
    if (m_pTreeModel != nullptr &&
        (m_bGeneratorPressed || !m_mapDragged.empty() || m_cGrid.GetDragMode() != 0))
        AbandonPress();
}

void CGenerationEditor::OnLeave(QEvent*)
{
    // While a button is held the view keeps the mouse; leaving without it means the release went
    // elsewhere.
    const bool bPressActive = m_bGeneratorPressed || !m_mapDragged.empty() || m_cGrid.GetDragMode() != 0;
    // Asks Qt for the real button state. If the left button is still held, the drag goes on
    // outside the view and OnMouseUp settles it.
    if (m_pTreeModel != nullptr && bPressActive && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        AbandonPress();
}

void CGenerationEditor::RestoreAfterUndo()
{
    if (m_pTreeModel == nullptr)
        return;
    // A press in progress ends without landing anything: the step may have taken its generators.
    if (!m_mapDragged.empty() || m_bGeneratorPressed || m_cGrid.GetDragMode() != 0)
    {
        // Unlike AbandonPress this does not send the icons gliding home; LayoutGenerators below
        // places everything anew.
        EndDrag();
        m_cGrid.SetDragMode(0);
        SetWidgetCursor(QCursor(Qt::ArrowCursor));
        m_bPressAbandoned = true;
    }
    // The hover pointers are dropped without a check, since the undo step may have removed their
    // targets. The next mouse move finds them again.
    m_pHoverGenerator = nullptr;
    m_pHoverMessageGenerator = nullptr;
    m_pHoverForceMarker = nullptr;
    // The document has given the generator list its order from before the step back.
    UpdateHasDescendants();
    LayoutGenerators();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

// On empty space it shows everything, with Control it selects all generators like the hovered one,
// and otherwise it collapses or expands the hovered generator.
void CGenerationEditor::OnMouseDoubleClick(EyeMouseState* pMouse)
{
    if (m_pTreeModel == nullptr || pMouse == nullptr)
        return;
    ForgetGoneGenerators();
    if (m_pHoverGenerator == nullptr)
    {
        ZoomAll();
        return;
    }
    if (AppQuery(&EyeSysApp::IsControlDown))
    {
        SlotSelectAllLike();
        return;
    }
    // The collapsed state is kept in the file: collapsing or expanding is one undo step of the
    // generator and everything below it, and changes no geometry.
    std::vector<CGenerator*> vBelow;
    m_pTreeModel->GetDescendants(m_pHoverGenerator, vBelow);
    // A generator with nothing below it gets no undo step.
    if (!vBelow.empty() && g_pSysApp != nullptr)
    {
        // The name is chosen before the toggle, so a generator that is collapsed now gives "expand
        // generators". The undo entries too must be added before ToggleCollapse changes the state.
        const char* szAction = m_pHoverGenerator->m_bCollapsed ? "expand generators" : "collapse generators";
        g_pSysApp->AddUndo(m_pHoverGenerator, szAction, false);
        for (CGenerator* pGenerator : vBelow)
            g_pSysApp->AddUndo(pGenerator, szAction, false);
    }
    m_pHoverGenerator->ToggleCollapse(m_fAnimFraction);
    LayoutGenerators();
    StartArrangeAnimation();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditor::OnMouseWheel(EyeMouseState*, int32_t nDelta)
{
    if (m_pTreeModel == nullptr)
        return;
    // Only the low 16 bits count, read as signed: 120 gives 30, and 65416 is taken as -120 and
    // gives -30. The division cuts toward zero, so deltas from -3 to 3 do not zoom.
    int32_t nAmount = int16_t(nDelta) / 4;
    bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
    Eye3dCamera::GetNavigationOptions(bReversePan, bReverseRotate, bReverseZoom);
    // Modifier navigation inverts the user's option, so with both set the wheel keeps its normal
    // direction.
    if (AppQuery(&EyeSysApp::UsesModifierNavigation))
        bReverseZoom = !bReverseZoom;
    if (bReverseZoom)
        nAmount = -nAmount;
    m_cGrid.Zoom(0.0f, float(nAmount));
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

int32_t CGenerationEditor::CountSelectedGenerators() const
{
    int32_t nCount = 0;
    if (m_pTreeModel != nullptr)
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
            nCount += pGenerator->IsSelected() ? 1 : 0;
    return nCount;
}

// Returns true only if a generator was hit, ended up selected and no drag is running. Picking a
// link changes the selection but returns false, as does a click that deselects a generator.
bool CGenerationEditor::ClickSelect(bool bClearFirst)
{
    if (m_pTreeModel == nullptr)
        return false;
    // Clearing comes before the hit test, so a plain click on empty space deselects everything.
    if (bClearFirst && !ControlOrShift())
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->SetAllSelected(false);
    }
    const EyeVec2 m = ViewToLayout(m_cGrid.GetMouse());
    CGenerator* pTaken = nullptr;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        // The reach of 1.0 is wider than the 0.75 of OnMouseDown: a press 0.8 away starts a box,
        // yet still selects the generator if the mouse does not move. The first hit in list order
        // is taken.
        if (pGenerator->m_bHiddenByCollapse || Distance(ShownPosition(pGenerator), m) >= 1.0f)
            continue;
        pTaken = pGenerator;
        break;
    }
    if (pTaken != nullptr)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->EnterGeneratorEditMode();
        // Control or Shift toggles, but not while the right button is held: a right click must
        // leave the generator selected for its menu.
        if (ControlOrShift() && !Navigating(2))
            pTaken->SetSelected(!pTaken->IsSelected());
        else
            pTaken->SetSelected(true);
        // A click with the space bar held also makes this generator the hand-drawn target.
        if (g_pSysApp != nullptr && g_pSysApp->IsKeyDown(' '))
            m_pTreeModel->SetHandDrawnTarget(pTaken);
    }
    else if (!PickLink())
    {
        return false;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(true);
    return pTaken != nullptr && pTaken->IsSelected() && m_mapDragged.empty();
}

// Selects the first link in list order that is near enough, not the nearest one, and leaves
// clearing the old selection to the caller.
bool CGenerationEditor::PickLink()
{
    if (m_pTreeModel == nullptr)
        return false;
    const EyeVec2 m = ViewToLayout(m_cGrid.GetMouse());
    // Five pixels expressed in units, so the reach follows the zoom: at 0.02 units per pixel it is
    // 0.1.
    const float fSegmentReach = 5.0f * m_cGrid.GetUnitsPerPixel();
    for (CLink* pLink : m_pTreeModel->m_vLinks)
    {
        CGenerator* pFrom = pLink->GetParent();
        CGenerator* pTo = pLink->GetChild();
        if (pFrom == nullptr || pTo == nullptr)
            continue;
        const EyeVec2 s = ShownPosition(pFrom), t = ShownPosition(pTo);
        const EyeVec2 d = t - s, v = m - s;
        const float fLength = std::hypot(d.x, d.y);
        // Distance to the endless line through both ends. For s (0,0), t (4,0) and m (2,1) the
        // cross product 4 divided by length 4 gives 1. Two icons at the same spot have length 0,
        // so the distance to s avoids a division by zero.
        float fDistance = fLength > 0.0f ? std::fabs(d.x * v.y - d.y * v.x) / fLength : Distance(m, s);
        const float fDot = d.x * v.x + d.y * v.y;
        // Beyond an end the line distance is misleading. With m at (6,0) it would be 0, but the
        // dot product 24 exceeds the squared length 16, so the distance to t, 2, is used.
        if (fDot < 0.0f)
            fDistance = Distance(m, s);
        else if (fDot > fLength * fLength)
            fDistance = Distance(m, t);
        // The middle of the link has a fixed reach of 0.2, so it stays easy to hit when zooming in
        // makes the five pixels very small.
        if (fDistance < fSegmentReach || Distance((s + t) * 0.5f, m) < 0.2f)
        {
            pLink->SetSelected(true);
            return true;
        }
    }
    return false;
}
