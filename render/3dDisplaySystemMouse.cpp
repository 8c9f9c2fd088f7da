// Mouse routing of the 3D display system: splitters, the choice of the active view, pick requests for
// the next frame, rubber-band selection and the active projection's navigation.

#include "render/3dDisplaySystem.h"

#include "eye/EyeDisplayObject.h"
#include "eye/EyeGrid.h"
#include "eye/EyeSysApp.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeForce.h"
#include "model/tree/TreeModel.h"
#include "render/EditHelper.h"
#include "render/Projection.h"
#include "scene/Anchor.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"

#include <cmath>
#include <functional>

namespace
{
// Cursor shapes (Qt::CursorShape values) and the application's own cursors.
constexpr int32_t c_nArrowCursor = 0;
constexpr int32_t c_nSplitVCursor = 11;
constexpr int32_t c_nSplitHCursor = 12;
constexpr int32_t c_nPointingHandCursor = 13;
constexpr int32_t c_nSizeAllCursor = -1;
constexpr int32_t c_nRotateCursor = -2;

// Without an application object every query answers no, so the callers need no null check of their
// own for key states.
bool AppQuery(bool (EyeSysApp::*pfnQuery)())
{
    return g_pSysApp != nullptr && (g_pSysApp->*pfnQuery)();
}
} // namespace

void C3dDisplaySystem::SetCursorShape(int32_t nShape)
{
    m_nCursorShape = nShape;
    if (m_fnSetCursor)
        m_fnSetCursor(nShape);
}

// Handles 7 to 10 get the rotation cursor and the rest of 1 to 17 the sizing cursor. Anything
// else, 0 and negative numbers included, gives the arrow.
void C3dDisplaySystem::SetHandleCursor(int32_t nHandle)
{
    if (nHandle <= 0 || nHandle > 17)
        SetCursorShape(c_nArrowCursor);
    else if (nHandle >= 7 && nHandle <= 10)
        SetCursorShape(c_nRotateCursor);
    else
        SetCursorShape(c_nSizeAllCursor);
}

// Compares the mouse with the dividing lines, each widened by the border half-width. With a width
// of 1000, a fraction of 0.5 and a half-width of 3, the vertical line answers for x from 497 to
// 503. A press stores the mode for the drag that follows; a mere test leaves the stored mode alone
// but still sets the cursor on a hit.
bool C3dDisplaySystem::TestSplitter(const EyeMouseState& cMouse, bool bTestOnly)
{
    if (m_nLayout == LO_ONE)
        return false;
    const int32_t X = int32_t(float(m_nWidth) * m_fSplitterX), Y = int32_t(float(m_nHeight) * m_fSplitterY);
    const int32_t b = m_uiBorderHalfWidth;
    const int32_t x = cMouse.GetX(), y = cMouse.GetY();
    const bool bOnVertical = X - b <= x && x <= X + b;
    const bool bOnHorizontal = Y - b < y && y <= Y + b;
    // Mode 0 moves both lines, 1 the horizontal line, 2 the vertical line, and 3 means that no
    // line was hit. OnMouseUp stores 4 on a release.
    int32_t nMode = 3;
    int32_t nCursor = c_nArrowCursor;
    switch (m_nLayout)
    {
    case LO_FOUR:
        if (bOnVertical && bOnHorizontal)
            nMode = 0, nCursor = c_nSizeAllCursor;
        else if (bOnVertical)
            nMode = 2, nCursor = c_nSplitHCursor;
        else if (bOnHorizontal)
            nMode = 1, nCursor = c_nSplitVCursor;
        break;
    case LO_TWO_HORIZONTAL:
        if (bOnHorizontal)
            nMode = 1, nCursor = c_nSplitVCursor;
        break;
    case LO_TWO_VERTICAL:
        if (bOnVertical)
            nMode = 2, nCursor = c_nSplitHCursor;
        break;
    default:
        break;
    }
    if (!bTestOnly)
        m_nSplitterDragMode = nMode;
    if (nMode != 3)
        SetCursorShape(nCursor);
    return nMode != 3;
}

// The label area is a strip of 14 pixels at the high-y edge of the active view, as wide as the
// label. With y0 = 100 and a height of 300 it covers y from 386 to 400. A null pointer stands for
// the last stored mouse state.
bool C3dDisplaySystem::IsOverViewLabel(const EyeMouseState* pMouse)
{
    const EyeMouseState& cMouse = pMouse != nullptr ? *pMouse : m_cMouse;
    const SViewState& s = *m_apViewStates[m_nActiveView];
    const int32_t x0 = s.m_anViewRectangle[0], y0 = s.m_anViewRectangle[1], h = s.m_anViewRectangle[3];
    const int32_t x = cMouse.GetX(), y = cMouse.GetY();
    return x0 <= x && x <= x0 + m_apProjections[m_nActiveView]->GetLabelWidth() && y0 + h - 14 <= y &&
           y <= y0 + h;
}

// Walks the subtree and selects objects whose boxes lie entirely inside the band. It only adds to
// the selection, so a caller that wants to replace it must clear it first. Children are visited
// even below a hidden object, and cParent must be the parent's world matrix, identity for a root.
void C3dDisplaySystem::BoxSelect(EyeDisplayObject* pObject, const EyeMatrix4& cParent, const EyeBounds& cBox)
{
    EyeMatrix4 cLocal;
    cLocal.SetIdentity();
    pObject->GetMatrix(cLocal);
    const EyeMatrix4 cWorld = NavigationMultiply(cParent, cLocal);
    if (!pObject->IsHiddenOrIsolated())
    {
        EyeBounds b = pObject->GetBoundingBox();
        if (b.IsValid())
        {
            b.TransformByMatrix(cWorld);
            bool bInside = true;
            // The comparison is strict: an object that merely touches the edge of the band isn't
            // selected.
            for (int i = 0; i < 3; ++i)
                bInside = bInside && b.vMin[i] > cBox.vMin[i] && b.vMax[i] < cBox.vMax[i];
            if (bInside)
                pObject->SetSelected(true);
        }
        // Objects with parts of their own (control points, ...) select those inside the band.
        pObject->SelectPartsInBox(cBox, 0);
    }
    for (EyeDisplayObject* pChild : pObject->GetChildren())
        BoxSelect(pChild, cWorld, cBox);
}

// Decides whether the picked object follows the mouse. A force object has to be selected and must
// not be of the geometry type; fans and lights are refused; other objects can be dragged without
// being selected. A null or refused pick clears the mover, which leaves the drag to the tools, the
// gizmo and the camera.
void C3dDisplaySystem::BeginSceneObjectDrag(EyeDisplayObject* pPicked)
{
    auto IsMovableForce = [](EyeDisplayObject* pObject)
    {
        CForceObject* pForce = dynamic_cast<CForceObject*>(pObject);
        return pForce != nullptr && pForce->IsSelected() && pForce->GetForceType() != c_nForceTypeGeometry;
    };
    bool bDrag = false;
    if (pPicked != nullptr)
    {
        if (dynamic_cast<CForceObject*>(pPicked) != nullptr)
            bDrag = IsMovableForce(pPicked);
        else
            bDrag = dynamic_cast<CFan*>(pPicked) == nullptr && dynamic_cast<EyeLight*>(pPicked) == nullptr;
    }
    if (!bDrag)
    {
        m_cSceneObjectMover.Clear();
        return;
    }
    // The model's other selected forces move along, wherever they hang in the scene.
    std::vector<EyeDisplayObject*> vObjects = {pPicked};
    if (m_pTreeModel != nullptr)
        for (CForceObject* pForce : m_pTreeModel->m_vForces)
            if (pForce != nullptr && pForce != pPicked && IsMovableForce(pForce))
                vObjects.push_back(pForce);
    const CProjection* pProjection = m_apProjections[m_nActiveView];
    m_cSceneObjectMover.Begin(m_apViewStates[m_nActiveView], pProjection->m_nMouseX, pProjection->m_nMouseY,
                              m_fPickedDepth, vObjects);
}

// Mode 0 is the left button, 1 the middle and 2 the right. A press on a splitter reaches no view;
// otherwise the view under the mouse becomes active first, because the projection and view record
// used below are looked up by it. A left press is offered in turn to painting, the edit tools, the
// gizmo and finally to picking and navigation.
void C3dDisplaySystem::OnMouseDown(EyeMouseState* pMouse)
{
    m_cMouse.Assign(*pMouse);
    m_pTransformManipulator->EndDrag();
    CEditTools* pTools = GetEditTools();
    if (!TestSplitter(m_cMouse, false))
    {
        m_nActiveView = DetermineProjection(m_cMouse);
        int32_t x = m_cMouse.GetX(), y = m_cMouse.GetY();
        ConvertMouseToProjectionCoordinates(m_cMouse, x, y);
        CProjection* pProjection = m_apProjections[m_nActiveView];
        SViewState* pState = m_apViewStates[m_nActiveView];
        // A stroke the right button paints subtracts.
        pTools->SetRightButtonHeld(pMouse->GetMode() == 2);
        switch (pMouse->GetMode())
        {
        case 1:
            m_bClickWithoutDrag = false;
            pProjection->OnMiddleDown(x, y, pMouse, true);
            break;
        case 2:
            if (pTools->IsSpaceToolActive())
            {
                pTools->BeginPaint();
                pTools->Drag(pState, x, y, 0.0f, 0.0f);
            }
            break;
        case 0:
            if (pTools->GetEditMode() == 2 && pTools->GetFreehandTool() == CEditTools::ePaint &&
                AppQuery(&EyeSysApp::IsSpaceDown))
            {
                pTools->BeginPaint();
                pTools->Drag(pState, x, y, 0.0f, 0.0f);
            }
            else if (pTools->BeginDrag(pState, x, y) || m_pTransformManipulator->BeginDrag(pState, pMouse))
            {
                // A tool or a gizmo handle took the press: no pick, no navigation, no click.
                m_bClickWithoutDrag = false;
            }
            else
            {
                // Nothing is picked while the middle button navigates as well. The press remains a
                // possible click, unless that navigation runs without Alt. OnMouseMove withdraws
                // the click at the first movement, and OnMouseUp turns what is left into a
                // selection pick.
                const bool bNavigating = pMouse->IsNavigating(1);
                if (!bNavigating)
                    m_nPickRequest = IsSpaceNavigation() ? ePickSpacePress : ePickSceneObjectPress;
                pProjection->OnLeftDown(x, y, pMouse, true);
                m_bClickWithoutDrag = !(bNavigating && !AppQuery(&EyeSysApp::IsAltDown));
            }
            break;
        default:
            break;
        }
    }
    RequestRedraw();
    // The gizmo's drags snap as the active grid says.
    const EyeGrid* pGrid = m_apGrids[m_nActiveView];
    // Read after the view was chosen, as each view has its own grid.
    pGrid->GetTransSnap(m_sSnapSettings.m_bTranslate, m_sSnapSettings.m_fTranslateSpacing);
    pGrid->GetRotSnap(m_sSnapSettings.m_bRotate, m_sSnapSettings.m_fRotateUnits);
    pGrid->GetScaleSnap(m_sSnapSettings.m_bScale, m_sSnapSettings.m_fScaleUnits);
    UpdateManipulators();
}

// Mode 1 switches between a single view and the previous layout; mode 0 works on the pivot or,
// without a valid one, frames the whole scene in the active view. Both are ignored while the
// active view is locked.
void C3dDisplaySystem::OnMouseDoubleClick(EyeMouseState* pMouse)
{
    m_cMouse.Assign(*pMouse);
    if (m_apProjections[m_nActiveView]->m_bLocked)
        return;
    switch (pMouse->GetMode())
    {
    case 1:
    {
        // The view under the mouse alone, and back to the previous layout.
        const int32_t v = DetermineProjection(m_cMouse);
        m_nActiveView = v;
        if (m_nLayout != LO_ONE)
        {
            m_nPreviousLayout = m_nLayout;
            m_nLayout = LO_ONE;
            m_nSingleView = v;
            m_bViewsChanged = true;
        }
        else
            SetLayout(m_nPreviousLayout);
        RequestRedraw();
        break;
    }
    case 0:
        if (m_bPivotValid)
        {
            // With Alt the tree shows only what the last click picked (the model's edit node) with
            // its ancestors and descendants; without Alt the view glides to the picked point.
            if (AppQuery(&EyeSysApp::IsAltDown))
            {
                CNode* pEditNode = m_pTreeModel != nullptr ? m_pTreeModel->GetEditNode() : nullptr;
                if (pEditNode != nullptr)
                    m_pTreeModel->SetComputeFocus({pEditNode}, 0);
            }
            else
                FocusOnPivot();
        }
        else
            ZoomAll(false);
        RequestRedraw();
        break;
    default:
        break;
    }
}

// An open stroke is closed first in any case. After that a tool's drag, a gizmo drag and the plain
// left or middle release exclude one another, in this order. The result says whether the tools'
// hover state changed, not whether something was dragged or selected.
bool C3dDisplaySystem::OnMouseUp(EyeMouseState* pMouse)
{
    m_cMouse.Assign(*pMouse);
    // The release ends a stroke: the drawn node keeps what was drawn.
    if (m_pFreehandTargetNode != nullptr || m_pStrokeTargetNode != nullptr)
        EndStroke();
    m_bSplitterMoved = false;
    // Like 3, the value 4 lies outside the range 0 to 2 in which OnMouseMove drags a splitter, and
    // it lets hovering test the lines again.
    m_nSplitterDragMode = 4;
    CEditTools* pTools = GetEditTools();
    pTools->EndPaint();
    int32_t x = m_cMouse.GetX(), y = m_cMouse.GetY();
    ConvertMouseToProjectionCoordinates(m_cMouse, x, y);
    CProjection* pProjection = m_apProjections[m_nActiveView];
    // EndDrag both closes the drag and reports whether there was one, so it is called once, ahead
    // of the other cases.
    if (pTools->EndDrag())
    {
        // A tool's drag ended: the release is neither a click nor the end of a rubber band.
        m_bClickWithoutDrag = false;
        UpdateManipulators();
        RequestRedraw();
    }
    else if (m_pTransformManipulator->IsDragging())
    {
        m_bClickWithoutDrag = false;
        m_bViewsChanged = true;
        m_pTransformManipulator->EndDrag();
        pTools->BakeVertexManipulation();
        UpdateManipulators();
    }
    else if (pMouse->GetMode() == 0)
    {
        // A release is a click only if the press left the flag set, no move came between, the
        // middle button isn't navigating and no space-click tool is in use. Then a selection pick
        // is requested, unless m_bSuppressClickSelection withholds it.
        if (pMouse->IsNavigating(1) || pTools->IsSpaceClickTool())
            m_bClickWithoutDrag = false;
        pProjection->OnLeftUp(x, y, pMouse, true);
        if (m_bClickWithoutDrag)
            m_nPickRequest = m_bSuppressClickSelection ? ePickNone : ePickSelect;
        m_bStrokeInProgress = false;
        EyeBounds cBox;
        bool bCrossing = false;
        // The projection has had its OnLeftUp by now, so this asks for the band that the release
        // finished. Without an application object the Ctrl query answers no and the old selection
        // is cleared.
        if (pProjection->GetSelectionBox(cBox, bCrossing))
        {
            // A finished rubber band replaces the selection, or adds to it with Ctrl.
            if (!AppQuery(&EyeSysApp::IsControlDown))
            {
                if (g_pSysApp != nullptr)
                    g_pSysApp->SetAllSelected(false);
                DeselectAll();
            }
            EyeMatrix4 cIdentity;
            cIdentity.SetIdentity();
            for (EyeDisplayObject* pObject : m_vRootObjects)
                BoxSelect(pObject, cIdentity, cBox);
            if (g_pSysApp != nullptr)
                g_pSysApp->SelectionChanged(false);
            UpdateManipulators();
        }
    }
    else if (pMouse->GetMode() == 1)
    {
        m_bClickWithoutDrag = false;
        pProjection->OnMiddleUp(x, y, pMouse, true);
    }
    RequestRedraw();
    m_cSceneObjectMover.Clear();
    const bool bHoverChanged = UpdateToolHover();
    if (bHoverChanged)
        RequestRedraw();
    // The suppression holds for a single release, so the next click selects again.
    m_bSuppressClickSelection = false;
    return bHoverChanged;
}

// Sends the movement to one receiver: a waiting pick request, a splitter, a drag or hovering.
// rbJump is only ever set to true here, so the caller must clear it beforehand. Apart from a jump,
// the result is true while a button is held or when there is something new to draw.
bool C3dDisplaySystem::OnMouseMove(EyeMouseState* pMouse, float dx, float dy, bool& rbJump, float fMouseScale)
{
    m_bClickWithoutDrag = false;
    const bool bSpaceNavigation = IsSpaceNavigation();
    const bool bLeft = pMouse->IsNavigating(0), bMiddle = pMouse->IsNavigating(1),
               bRight = pMouse->IsNavigating(2);
    if (!bLeft && !bSpaceNavigation && m_bStrokeInProgress)
        EndStroke();
    // Only the horizontal step is tested: 301 counts as a jump, 300 still as movement. The return
    // comes before m_cMouse is assigned, so the stored position remains the one before the jump.
    if (std::fabs(dx) > 300.0f)
    {
        // The cursor jumped (it was warped): not a drag.
        rbJump = true;
        return false;
    }
    m_cMouse.Assign(*pMouse);
    int32_t x = m_cMouse.GetX(), y = m_cMouse.GetY();
    ConvertMouseToProjectionCoordinates(m_cMouse, x, y);
    const int32_t v = DetermineProjection(m_cMouse);
    CProjection* pProjection = m_apProjections[m_nActiveView];
    SViewState* pState = m_apViewStates[m_nActiveView];
    CEditTools* pTools = GetEditTools();
    const bool bToolsOwnMouse = pTools->IsBendOrPaintToolActive();
    bool bRedraw = false;

    // While a pick request in this range is waiting, the projection gets the movement, and the
    // tools, the gizmo and splitter dragging are left out.
    if (m_nPickRequest >= ePickSpaceHover && m_nPickRequest <= 7)
    {
        pProjection->SetMousePosition(x, y);
        bool bHandled = false;
        pProjection->OnMouseMove(x, y, float(int32_t(dx)), float(int32_t(dy)), pMouse, true, bHandled);
        bRedraw = true;
    }
    else if (bLeft && m_nSplitterDragMode >= 0 && m_nSplitterDragMode <= 2)
    {
        if (!pProjection->m_bLocked)
        {
            // The pixel step becomes a fraction of the window: 50 pixels in a width of 1000 move a
            // line from 0.5 to 0.55. The limits 0.1 and 0.9 keep a view from vanishing, and a
            // width of 0 is taken as 1 to avoid dividing by zero. Mode 0 passes both tests and
            // moves both lines.
            if (m_nSplitterDragMode != 1)
                m_fSplitterX = std::clamp(m_fSplitterX + dx / float(std::max(m_nWidth, 1)), 0.1f, 0.9f);
            if (m_nSplitterDragMode != 2)
                m_fSplitterY = std::clamp(m_fSplitterY + dy / float(std::max(m_nHeight, 1)), 0.1f, 0.9f);
            m_bSplitterMoved = true;
        }
    }
    else if (bLeft || bMiddle || bRight)
    {
        // Unlike the other buttons, the right one drags only with a navigation modifier or an
        // active space tool.
        const bool bRightGesture = bRight && AppQuery(&EyeSysApp::IsNavigationModifierDown);
        if (bLeft && !bMiddle && m_cSceneObjectMover.m_bActive)
        {
            // A pressed scene object follows the mouse instead of the camera moving.
            pProjection->SetMousePosition(x, y);
            // With a bend or paint tool active the object stays put, but this branch is still
            // taken, so the camera doesn't move either.
            if (!bToolsOwnMouse)
                m_cSceneObjectMover.Drag(pState, pProjection->m_nMouseX, pProjection->m_nMouseY);
            if (m_cSceneObjectMover.m_bActive)
                m_bClickWithoutDrag = false;
        }
        else if (bLeft || bMiddle || bRightGesture || (bRight && pTools->IsSpaceToolActive()))
        {
            pTools->SetLeftButtonHeld(bLeft);
            if (pTools->Drag(pState, x, y, dx, dy))
            {
                // An edit tool changed the model and keeps the mouse: a compute the model put off
                // for the drag runs now.
                if (g_pSysApp != nullptr)
                    g_pSysApp->ReleaseDeferredCompute();
            }
            else if (m_pTransformManipulator->IsDragging() && !bToolsOwnMouse)
            {
                m_pTransformManipulator->Drag(pState, pMouse, dx, dy, m_sSnapSettings);
                SetHandleCursor(m_pTransformManipulator->GetActiveHandle());
                RequestRedraw();
            }
            else
            {
                if (!bToolsOwnMouse)
                    m_pTransformManipulator->RefreshHandles(pState);
                // Detaching is left until the camera itself would move, so a drag taken by a tool
                // or the gizmo leaves a frozen camera view as it is. On false nothing moves.
                if (DetachCameraView())
                {
                    // The view may have become a perspective view of its own.
                    pProjection = m_apProjections[m_nActiveView];
                    if (m_bStrokeInProgress)
                        AddStrokePoint(x, y);
                    else if (!bSpaceNavigation && !pProjection->m_bLocked)
                    {
                        pProjection->m_fMouseScale = fMouseScale;
                        bool bHandled = false;
                        pProjection->OnMouseMove(x, y, float(int32_t(dx)), float(int32_t(dy)), pMouse, true,
                                                 bHandled);
                    }
                }
            }
        }
    }
    else
    {
        // Hovering: the tools first, then the view under the mouse becomes the active one.
        const bool bHovered = pTools->Hover(m_cMouse.GetX(), m_cMouse.GetY(), pState);
        SetCursorShape(c_nArrowCursor);
        // With a vertex tool active the view under the mouse doesn't become the active one; the
        // tool stays with its view.
        if (pTools->IsVertexToolActive())
        {
            if (bHovered)
                SetCursorShape(c_nPointingHandCursor);
            else if (m_pTransformManipulator->HasTargets())
            {
                // The gizmo on the selected vertices answers the pointer as anywhere else.
                const int32_t nBefore = m_pTransformManipulator->GetHoveredHandle();
                const int32_t nHandle =
                    m_pTransformManipulator->HitTest(float(m_cMouse.GetX()), float(m_cMouse.GetY()), false);
                SetHandleCursor(nHandle);
                bRedraw = nHandle != nBefore;
            }
        }
        else
        {
            // The handles are refreshed for the view under the mouse when the mouse has entered
            // another view or when m_bViewsChanged reports a change such as a zoom or a new
            // layout. That flag is cleared at the end of this method.
            if (v != m_nMouseView || m_bViewsChanged)
                m_pTransformManipulator->RefreshHandles(m_apViewStates[v]);
            bool bChanged = false;
            if (v != m_nActiveView)
            {
                m_nActiveView = v;
                UpdateManipulators();
                bChanged = true;
            }
            if (pTools->HasCurrentBend() && !pTools->IsBendDragging() && !AppQuery(&EyeSysApp::IsSpaceDown))
            {
                // A bend gizmo is current: it takes the mouse, the transform handles do not.
                if (!bHovered)
                    SetCursorShape(c_nSizeAllCursor);
                bRedraw = bChanged;
            }
            else if (m_pTransformManipulator->GetModeMask() == 0 || bHovered || bToolsOwnMouse)
                bRedraw = bChanged;
            else
            {
                const int32_t nBefore = m_pTransformManipulator->GetHoveredHandle();
                const int32_t nHandle =
                    m_pTransformManipulator->HitTest(float(m_cMouse.GetX()), float(m_cMouse.GetY()), false);
                SetHandleCursor(nHandle);
                bRedraw = bChanged || nHandle != nBefore;
            }
        }
    }
    // Runs after the hover cursors were set, so a splitter line wins over a handle beneath it. It
    // is only a test, so no splitter drag begins before a press.
    if ((m_nSplitterDragMode == 3 || m_nSplitterDragMode == 4) && !bLeft && !bMiddle)
        TestSplitter(m_cMouse, true);
    m_nMouseView = v;
    m_bViewsChanged = false;
    return bLeft || bMiddle || bRight || bRedraw;
}

void C3dDisplaySystem::OnMouseWheel(EyeMouseState* pMouse, int16_t nDelta)
{
    m_cMouse.Assign(*pMouse);
    CEditTools* pTools = GetEditTools();
    if (pTools->IsVertexToolActive() && AppQuery(&EyeSysApp::IsSpaceDown))
    {
        // The wheel sizes the vertex tool's soft selection instead of zooming.
        pTools->ScaleVertexFalloff(float(nDelta), m_pTransformManipulator->IsDragging());
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(true, false);
        return;
    }
    if (pTools->IsBendToolActive() && AppQuery(&EyeSysApp::IsControlDown))
    {
        // A wheel delta of 120 changes the bend size by an amount of 2.4.
        pTools->AdjustBendSize(float(nDelta) * 0.02f);
        UpdateToolHover();
        RequestRedraw();
        return;
    }
    // The order of the tests counts: space navigation is ruled out before DetachCameraView can
    // replace the projection, and the lock is read after it, from the projection then in place.
    if (IsSpaceNavigation() || !DetachCameraView() || m_apProjections[m_nActiveView]->m_bLocked)
        return;
    int32_t x = m_cMouse.GetX(), y = m_cMouse.GetY();
    ConvertMouseToProjectionCoordinates(m_cMouse, x, y);
    m_apProjections[m_nActiveView]->OnWheel(x, y, nDelta, pMouse, true);
    m_bViewsChanged = true;
    RequestRedraw();
}

// Manipulators -------------------------------------------------------------------------------------

void C3dDisplaySystem::UpdateManipulators()
{
    // The gizmo and the edit tools are both set up from this list, so this method has to run again
    // whenever the selection or the active view changes. The list is gathered afresh each time,
    // and an empty one is passed on as well.
    std::vector<EyeDisplayObject*> vSelection;
    for (EyeDisplayObject* pObject : m_vRootObjects)
        pObject->CollectSelected(vSelection);
    // The anchors of selected nodes (or of nodes of selected generators) follow the selection.
    for (EyeDisplayObject* pObject : m_vRootObjects)
        if (CAnchor* pAnchor = dynamic_cast<CAnchor*>(pObject); pAnchor != nullptr && pAnchor->GetNode() != nullptr)
        {
            CNode* pNode = pAnchor->GetNode();
            const CGenerator* pGenerator = pNode->GetGenerator();
            if (pNode->IsSelected() || (pGenerator != nullptr && pGenerator->IsSelected()))
                vSelection.push_back(pAnchor);
        }
    CEditTools* pTools = GetEditTools();
    SViewState* pState = m_apViewStates[m_nActiveView];
    if (pTools->IsVertexToolActive() && pTools->GetSelectedVertexCount() > 0 && pTools->GetActiveNode() != nullptr)
    {
        // The vertex tool moves its selection through the object that carries it, alone.
        CEditHelper* pHelper = pTools->GetEditHelper();
        // Without a usable helper the gizmo isn't rebuilt here and keeps its earlier targets.
        if (pHelper != nullptr && !pHelper->IsInactive())
            m_pTransformManipulator->Build(pState, {pHelper});
    }
    else
        m_pTransformManipulator->Build(pState, vSelection);
    int32_t x = m_cMouse.GetX(), y = m_cMouse.GetY();
    ConvertMouseToProjectionCoordinates(m_cMouse, x, y);
    if (m_pTreeModel != nullptr && m_pTreeModel->m_sTimelineData.m_bGrowth)
    {
        // While the timeline grows the tree, nodes come and go: the tools hold no target.
        m_pTreeModel->SetRayCastTarget(nullptr);
        const std::vector<EyeDisplayObject*> vNone;
        pTools->Refresh(&vNone, x, y, pState);
    }
    else
        pTools->Refresh(&vSelection, x, y, pState);
}

bool C3dDisplaySystem::UpdateToolHover()
{
    return GetEditTools()->Hover(m_cMouse.GetX(), m_cMouse.GetY(), m_apViewStates[m_nActiveView]);
}

// False means that no vertices were deleted, and the gizmo is then left as it is. After a deletion
// it is rebuilt, because it may have been standing on the vertices that are gone.
bool C3dDisplaySystem::DeleteToolSelection()
{
    if (!GetEditTools()->DeleteSelectedVertices())
        return false;
    UpdateManipulators();
    return true;
}

void C3dDisplaySystem::RefreshVertexTarget(int32_t a, int32_t b)
{
    GetEditTools()->RefreshVertexTarget(m_pRayCastTargetNode, a, b);
    UpdateManipulators();
}

// Covers the edit tools and a dragged scene object. A drag of the transform gizmo isn't included
// and has to be asked of the manipulator itself.
bool C3dDisplaySystem::IsDragging() const
{
    return m_pEditTools->IsDragging() || m_cSceneObjectMover.m_bActive;
}

// A callback, when set, decides alone. Otherwise the space key must be down; in edit mode 2 it
// counts only with the hand-draw and click-place tools, since space with the paint tool starts
// painting in OnMouseDown. While this is true, the wheel and a plain drag leave the camera alone.
bool C3dDisplaySystem::IsSpaceNavigation() const
{
    if (m_fnIsSpaceNavigation)
        return m_fnIsSpaceNavigation();
    if (!AppQuery(&EyeSysApp::IsSpaceDown))
        return false;
    const uint32_t uiTool = m_pEditTools->GetFreehandTool();
    return m_pEditTools->GetEditMode() != 2 || uiTool == CEditTools::eHandDraw || uiTool == CEditTools::eClickPlace;
}

// Appends to vObjects without clearing it. A parent comes before its children, and the walk goes
// on below objects that aren't selected.
void C3dDisplaySystem::CollectSelectedSceneObjects(std::vector<EyeDisplayObject*>& vObjects)
{
    // Hidden subtrees count: a selected force stays selected while its parent is hidden.
    std::function<void(EyeDisplayObject*)> fnWalk = [&](EyeDisplayObject* pObject)
    {
        if (pObject->IsSelected() && pObject->IsSceneObject())
            vObjects.push_back(pObject);
        for (EyeDisplayObject* pChild : pObject->GetChildren())
            fnWalk(pChild);
    };
    for (EyeDisplayObject* pObject : m_vRootObjects)
        fnWalk(pObject);
}
