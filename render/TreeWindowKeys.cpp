// The viewport keys of the transform gizmo and the edit tools: W, E and R choose the gizmo's mode,
// Q flips its axes between global and local, Y turns the targets' Z axis towards the viewer, A shows
// or hides the node handles, S flips the tools' option and "[" and "]" step the tool value. Every key
// release rebuilds the gizmo and the tools' hover.

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "render/TransformManipulator.h"
#include "render/TreeWindow.h"
#include "scene/NodeManipulators.h"

#include <QKeyEvent>

void CTreeWindow::SetManipulatorMode(int32_t nMode, bool bForce)
{
    EyeProperty* pMode = m_vProperties[ePropManipulatorMode];
    if (m_cTreeModel.AnySelected())
    {
        // A selected generator has no transform: its nodes' anchors take the gizmo in node editing.
        pMode->SetInt(nMode);
        EyePropertyContainer::Update();
        if (GetEditMode() == 0)
            SlotNodeEdit();
        return;
    }
    if (bForce || nMode != pMode->GetInt())
        pMode->SetInt(nMode);
    else if (m_p3dDisplaySystem->m_pTransformManipulator->HasTargets())
        pMode->SetInt(0);
    EyePropertyContainer::Update();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

void CTreeWindow::OnKeyPress(QKeyEvent* pEvent)
{
    CTreeDocument::OnKeyPress(pEvent);
    if (pEvent == nullptr || pEvent->isAutoRepeat())
        return;
    const Qt::KeyboardModifiers eModifiers =
        pEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    CEditTools& rTools = *rSystem.GetEditTools();
    if (eModifiers == Qt::NoModifier)
    {
        const bool bEditing = g_pSysApp != nullptr && g_pSysApp->IsNavigating(0);
        switch (pEvent->key())
        {
        case Qt::Key_W:
            if (!bEditing)
                SetManipulatorMode(1, false);
            break;
        case Qt::Key_E:
            SetManipulatorMode(2, false);
            break;
        case Qt::Key_R:
            SetManipulatorMode(3, false);
            break;
        case Qt::Key_Q:
        {
            EyeProperty* pSpace = m_vProperties[ePropManipulatorSpace];
            pSpace->SetInt(pSpace->GetInt() == 0 ? 2 : 0);
            EyePropertyContainer::Update();
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(false, false);
            break;
        }
        case Qt::Key_Y:
        {
            const SViewState* pView = rSystem.GetActiveViewState();
            const EyeVec3 vLook(pView->m_afDirection[0], pView->m_afDirection[1], pView->m_afDirection[2]);
            rSystem.m_pTransformManipulator->OrientAxisToVector(EyeVec3(0, 0, 1), -vLook);
            break;
        }
        case Qt::Key_A:
            rTools.ToggleArtDirectorGizmo();
            m_pNodeManipulators->RequestRebuild();
            break;
        case Qt::Key_S:
            rTools.ToggleOption();
            break;
        case Qt::Key_BracketLeft:
            rTools.AdjustToolValue(-1.0f);
            rSystem.UpdateToolHover();
            break;
        case Qt::Key_BracketRight:
            rTools.AdjustToolValue(1.0f);
            rSystem.UpdateToolHover();
            break;
        default:
            break;
        }
    }
    RequestRedraw();
}

void CTreeWindow::OnKeyRelease(QKeyEvent* pEvent)
{
    CTreeDocument::OnKeyRelease(pEvent);
    if (pEvent != nullptr && pEvent->key() != Qt::Key_Space)
        RequestRedraw();
    m_p3dDisplaySystem->UpdateManipulators();
    m_p3dDisplaySystem->UpdateToolHover();
    RequestRedraw();
}
