// The viewport's key map. Keys act once per press (auto-repeats are ignored) and take the first
// modifier held of Shift, Control and Alt: editing modes, the gizmo (W, E, R, Q, Y), the draw flags
// and what is shown (1-9, N, 6, 7, 8, H, C, X), focus (F), framing (Z), selection walks (arrows),
// the clipboard (Ctrl+C, X, V), subdivision (+, -), renaming (F2) and computing (F11). Every key
// release rebuilds the gizmo and the tools' hover.

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeForce.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "render/Projection.h"
#include "render/TransformManipulator.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include "scene/NodeManipulators.h"

#include <QKeyEvent>
#include <QMetaObject>

#include <algorithm>

namespace
{
// Draw-flag bits of the keys 1 to 5 and 9: leaves, fronds, branches, zones / meshes, targets, proxies.
constexpr uint32_t c_uiLeavesBits = 3;
constexpr uint32_t c_uiFrondsBits = 8;
constexpr uint32_t c_uiBranchesBits = 4;
constexpr uint32_t c_uiZonesBits = 512;
constexpr uint32_t c_uiTargetsBits = 1024;
constexpr uint32_t c_uiProxiesBits = 4096;
constexpr uint32_t c_uiNormalsBit = 256;

// An object can be hidden by its own flag or by isolation, and the two are stored apart; either
// one makes it count as hidden.
bool IsHidden(EyeDisplayObject* pObject)
{
    return pObject->IsHidden() || pObject->IsIsolateHidden();
}

// Shows every object when any is hidden, else hides them all; the choice is made once.
void ShowOrHideTogether(const std::vector<EyeDisplayObject*>& vObjects)
{
    // Decided before the loop, because the loop changes the very flags it depends on. With one
    // object hidden and one visible, the first press shows both and the next hides both. An empty
    // list does nothing.
    const bool bAnyHidden = std::any_of(vObjects.begin(), vObjects.end(), IsHidden);
    for (EyeDisplayObject* pObject : vObjects)
    {
        pObject->SetHidden(!bAnyHidden);
        // Showing must clear the isolation flag as well, or the object would still count as hidden
        // and the next press would try to show it again. Hiding leaves that flag alone.
        if (bAnyHidden)
            pObject->SetIsolateHidden(false);
    }
}
// Records one undo step for everything the hide key flips: the selected forces, and the selected
// generators in generator editing or the selected nodes in the other editing modes.
void RecordHideUndo(CTreeModel& rModel)
{
    // Undo records belong to the application object; without one the hide command still works but
    // cannot be recorded.
    if (g_pSysApp == nullptr)
        return;
    std::vector<EyeDisplayObject*> vObjects;
    for (CForceObject* pForce : rModel.m_vForces)
        if (pForce->IsSelected())
            vObjects.push_back(pForce);
    // Edit modes below 1 are generator editing. In the other modes the selected objects are
    // gathered from the root node down, and a model without a root adds none.
    if (g_pSysApp->GetEditMode() < 1)
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->IsSelected())
                vObjects.push_back(pGenerator);
    }
    else if (rModel.m_pRootNode != nullptr)
        rModel.CollectSelectedObjects(rModel.m_pRootNode, vObjects);
    for (EyeDisplayObject* pObject : vObjects)
        g_pSysApp->AddUndo(pObject, "toggle visibility", false);
}
} // namespace

// Sets the gizmo mode in two ways. With a selection the mode is always applied, so the same key
// pressed twice leaves the gizmo on. Without one, choosing the current mode again can switch the
// gizmo off, unless bForce is set.
void CTreeWindow::SetManipulatorMode(int32_t nMode, bool bForce)
{
    EyeProperty* pMode = m_vProperties[ePropManipulatorMode];
    if (m_cTreeModel.AnySelected())
    {
        // A selected generator has no transform: its nodes' anchors take the gizmo in node editing.
        pMode->SetInt(nMode);
        // The container is updated before the edit mode is looked at, and the return below skips
        // both the toggling and the property bar request.
        EyePropertyContainer::Update();
        if (GetEditMode() == 0)
            SlotNodeEdit();
        return;
    }
    // With nothing selected, mode 2 requested while 2 is active falls through to the last test and
    // becomes 0, but only if the gizmo has targets; otherwise it stays 2.
    if (bForce || nMode != pMode->GetInt())
        pMode->SetInt(nMode);
    else if (m_p3dDisplaySystem->m_pTransformManipulator->HasTargets())
        pMode->SetInt(0);
    EyePropertyContainer::Update();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

void CTreeWindow::ToggleForcesTogether()
{
    // Forces that keep their visibility are left out before the common decision is made. A hidden
    // one therefore cannot cause the others to be shown.
    std::vector<EyeDisplayObject*> vEligible;
    for (CForceObject* pForce : m_cTreeModel.m_vForces)
    {
        if (pForce->GetForceType() == c_nForceTypeGeometry)
        {
            // Geometry made from generators, or included in the model, keeps its visibility.
            EyeProperty* pSource = pForce->FindProperty("Mesh:Source");
            EyeProperty* pInclude = pForce->FindProperty("Mesh:Include in model");
            if ((pSource != nullptr && pSource->GetInt() == eForceSourceGenerators) ||
                (pInclude != nullptr && pInclude->GetBool()))
                continue;
        }
        // A geometry force that lacks one or both of the properties passes the test above on that
        // point, since a missing property counts as not set.
        vEligible.push_back(pForce);
    }
    ShowOrHideTogether(vEligible);
}

void CTreeWindow::ToggleCollisionObjectsTogether()
{
    std::vector<EyeDisplayObject*> vObjects;
    // A collision object for which no display object is returned is skipped, so the shared
    // decision never meets a null pointer.
    for (CCollisionObject* pObject : m_cTreeModel.m_vCollisionObjects)
        if (EyeDisplayObject* pFramework = GetCollisionObjectObject(pObject))
            vObjects.push_back(pFramework);
    ShowOrHideTogether(vObjects);
}

void CTreeWindow::OnKeyPress(QKeyEvent* pEvent)
{
    // The base class sees every press, auto-repeats and null events included; the filter below
    // applies only to this window's own keys.
    CTreeDocument::OnKeyPress(pEvent);
    if (pEvent == nullptr || pEvent->isAutoRepeat())
        return;
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    CEditTools& rTools = *rSystem.GetEditTools();
    const int nKey = pEvent->key();
    const Qt::KeyboardModifiers eModifiers = pEvent->modifiers();
    // Modifier state comes from the application when it tracks it, else from the event.
    const bool bShift = eModifiers.testFlag(Qt::ShiftModifier) || nKey == Qt::Key_Backtab;
    const bool bControl = eModifiers.testFlag(Qt::ControlModifier);
    const bool bAlt = eModifiers.testFlag(Qt::AltModifier);
    CProjection* pActive = rSystem.m_apProjections[rSystem.m_nActiveView];
    auto fnStatus = []
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestStatusUpdate();
    };
    // Steps the Tree generator's subdivision level within the property's range.
    auto fnSubdivision = [this](int nStep)
    {
        CGenerator* pTree = m_cTreeModel.FindTreeGenerator();
        EyeProperty* pLevel = pTree != nullptr ? pTree->FindProperty("Subdivision:Level") : nullptr;
        if (pLevel == nullptr)
            return;
        // Holding the level between 0 and 12 makes a step at either end a no-op: 12 + 1 is clamped
        // to 12, equals the current value, and the tree is not marked dirty.
        const int nValue = std::clamp(pLevel->GetInt() + nStep, 0, 12);
        if (nValue != pLevel->GetInt())
        {
            pLevel->SetInt(nValue);
            pTree->OnPropertyChanged(pLevel);
            m_cTreeModel.AddDirtyObject(pTree);
        }
    };
    // Passes false for bForce, so pressing the key of the active mode again can switch the gizmo
    // off.
    auto fnGizmoMode = [&](int32_t nMode)
    {
        SetManipulatorMode(nMode, false);
        fnStatus();
        UpdateToolbar();
    };
    auto fnToggleDrawFlags = [this](uint32_t uiBits)
    { m_cTreeModel.SetDrawFlags(m_cTreeModel.m_uiDrawFlags ^ uiBits); };

    // The branches exclude each other, so a combination is handled by the first one alone.
    // Ctrl+Shift+C ends up here, finds no case for C and copies nothing.
    if (bShift)
    {
        switch (nKey)
        {
        case Qt::Key_Space:
            SlotFreehandEdit();
            break;
        // Qt reports the typed character, so plus arrives in this branch on layouts where it is
        // typed with Shift.
        case Qt::Key_Plus:
            fnSubdivision(1);
            break;
        case Qt::Key_Greater:
            if (pActive->CanResetCamera())
                rSystem.CameraCommand(2);
            break;
        case Qt::Key_F:
            SlotComputeFocusSiblings();
            break;
        case Qt::Key_W:
            // Switches between styles 0 and 1; any style other than 0 goes back to 0.
            m_cTreeModel.SetSelectionStyle(CTreeModel::GetSelectionStyle() == 0 ? 1 : 0);
            break;
        case Qt::Key_AsciiTilde:
            // The slot is looked up by its name at run time. Renaming it without changing this
            // text would still compile, but the key would stop working.
            QMetaObject::invokeMethod(this, "SlotToggleHighlighting");
            break;
        case Qt::Key_Backtab:
        // Qt normally delivers Shift+Tab as Key_Backtab, which bShift accepts even without the
        // modifier flag. Both cases are listed so that either form cycles the mode.
        case Qt::Key_Tab:
            CycleEditMode();
            break;
        default:
            break;
        }
    }
    else if (bControl)
    {
        switch (nKey)
        {
        case Qt::Key_Space:
            SlotFreehandEdit();
            break;
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
        case Qt::Key_5:
        case Qt::Key_6:
        case Qt::Key_7:
        case Qt::Key_8:
        case Qt::Key_9:
            // The digit key codes are consecutive, so Ctrl+1 gives index 0 and Ctrl+9 gives index
            // 8.
            SetRenderModeByIndex(nKey - Qt::Key_1);
            break;
        case Qt::Key_C:
            CopySelection(nullptr, false);
            break;
        case Qt::Key_X:
            CopySelection(nullptr, true);
            break;
        case Qt::Key_V:
            Paste(nullptr);
            break;
        case Qt::Key_F:
            m_cTreeModel.RevealAllNodes();
            m_cTreeModel.SetNeedsCompute();
            break;
        case Qt::Key_G:
            // Only the wind object stays selected (the property bar's pending filter text goes too).
            SelectWindObject(&m_cTreeModel);
            if (g_pSysApp != nullptr)
                g_pSysApp->SetPropertyBarFilter(std::string());
            break;
        default:
            break;
        }
    }
    else if (bAlt)
    {
        // Alt+S pops the season selector up at the cursor; Alt+K only redraws.
        if (nKey == Qt::Key_S)
            SlotSeasonMouse();
    }
    else
    {
        const bool bEditing = g_pSysApp != nullptr && g_pSysApp->IsNavigating(0);
        switch (nKey)
        {
        case Qt::Key_Space:
            SlotFreehandEdit();
            break;
        case Qt::Key_QuoteLeft:
            QMetaObject::invokeMethod(this, "SlotToggleHighlighting");
            break;
        case Qt::Key_Tab:
            CycleEditMode();
            break;
        case Qt::Key_1:
            // The mask is applied with exclusive or, so each of its bits flips on its own: flags
            // of 0 become 3, and 3 becomes 0 again.
            fnToggleDrawFlags(c_uiLeavesBits);
            break;
        case Qt::Key_2:
            fnToggleDrawFlags(c_uiFrondsBits);
            break;
        case Qt::Key_3:
            fnToggleDrawFlags(c_uiBranchesBits);
            break;
        case Qt::Key_4:
            fnToggleDrawFlags(c_uiZonesBits);
            break;
        case Qt::Key_5:
            fnToggleDrawFlags(c_uiTargetsBits);
            break;
        case Qt::Key_9:
            fnToggleDrawFlags(c_uiProxiesBits);
            break;
        case Qt::Key_6:
            ToggleForcesTogether();
            fnStatus();
            break;
        case Qt::Key_7:
            ToggleCollisionObjectsTogether();
            fnStatus();
            break;
        case Qt::Key_8:
            if (m_cTreeModel.m_pFan != nullptr)
                m_cTreeModel.m_pFan->ToggleEnabled();
            break;
        case Qt::Key_Minus:
            fnSubdivision(-1);
            break;
        case Qt::Key_A:
            rTools.ToggleArtDirectorGizmo();
            m_pNodeManipulators->RequestRebuild();
            break;
        case Qt::Key_C:
            m_cTreeModel.Conceal();
            break;
        case Qt::Key_E:
            fnGizmoMode(2);
            break;
        case Qt::Key_F:
            SlotComputeFocus();
            break;
        case Qt::Key_H:
            // The undo records are made first, while the objects still have the visibility they
            // had before the key.
            RecordHideUndo(m_cTreeModel);
            m_cTreeModel.ApplyVisibilityCommand(0);
            break;
        case Qt::Key_N:
            // This extra reset is why the normals flag does not go through fnToggleDrawFlags like
            // the digit keys.
            m_nRememberedExtras = 0;
            m_cTreeModel.SetDrawFlags(m_cTreeModel.m_uiDrawFlags ^ c_uiNormalsBit);
            break;
        case Qt::Key_Q:
        {
            EyeProperty* pSpace = m_vProperties[ePropManipulatorSpace];
            // Switches between 0 and 2 only; any other value, such as 1, goes to 0 first.
            pSpace->SetInt(pSpace->GetInt() == 0 ? 2 : 0);
            EyePropertyContainer::Update();
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(false, false);
            fnStatus();
            UpdateToolbar();
            break;
        }
        case Qt::Key_R:
            fnGizmoMode(3);
            break;
        case Qt::Key_S:
            rTools.ToggleOption();
            break;
        case Qt::Key_W:
            // W does nothing while IsNavigating(0) reports true; E and R have no such test.
            if (!bEditing)
                fnGizmoMode(1);
            break;
        case Qt::Key_X:
            m_cTreeModel.Expose();
            break;
        case Qt::Key_Y:
        {
            const SViewState* pView = rSystem.GetActiveViewState();
            const EyeVec3 vLook(pView->m_afDirection[0], pView->m_afDirection[1], pView->m_afDirection[2]);
            // The view direction is negated, so a view along (0, 1, 0) hands over (0, -1, 0) and
            // the Z axis is turned against the line of sight.
            rSystem.m_pTransformManipulator->OrientAxisToVector(EyeVec3(0, 0, 1), -vLook);
            break;
        }
        case Qt::Key_Z:
            SlotZoomSmart();
            break;
        case Qt::Key_BracketLeft:
            rTools.AdjustToolValue(-1.0f);
            // Refreshes the hover at once, so the new tool value takes effect there before the key
            // is released.
            rSystem.UpdateToolHover();
            break;
        case Qt::Key_BracketRight:
            rTools.AdjustToolValue(1.0f);
            rSystem.UpdateToolHover();
            break;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            m_cTreeModel.DeleteSelection();
            break;
        case Qt::Key_Down:
            // All four arrow keys clear the bends before the selection changes. The direction
            // codes are 0, 1, 2 and 4, so they cannot be computed from the order of the keys.
            rTools.ClearBends();
            m_cTreeModel.ExtendSelection(0);
            break;
        case Qt::Key_Right:
            rTools.ClearBends();
            m_cTreeModel.ExtendSelection(1);
            break;
        case Qt::Key_Left:
            rTools.ClearBends();
            m_cTreeModel.ExtendSelection(2);
            break;
        case Qt::Key_Up:
            rTools.ClearBends();
            m_cTreeModel.ExtendSelection(4);
            break;
        case Qt::Key_F2:
            if (g_pSysApp != nullptr)
                g_pSysApp->RenameSelected();
            break;
        case Qt::Key_F11:
            m_cTreeModel.ToggleDisableCompute();
            break;
        default:
            break;
        }
    }
    // Reached by every first press, also when no case matched, which is how a key without a
    // command still redraws.
    RequestRedraw();
}

// Unlike a press, a release is not filtered for auto-repeat, so release events that Qt sends for a
// held key come through here as well. A null event skips only the key test and still refreshes the
// tools.
void CTreeWindow::OnKeyRelease(QKeyEvent* pEvent)
{
    CTreeDocument::OnKeyRelease(pEvent);
    if (pEvent != nullptr && pEvent->key() != Qt::Key_Space)
        RequestRedraw();
    // Manipulators and hover are brought up to date before the last redraw request.
    m_p3dDisplaySystem->UpdateManipulators();
    m_p3dDisplaySystem->UpdateToolHover();
    RequestRedraw();
}
