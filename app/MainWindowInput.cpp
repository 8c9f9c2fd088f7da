// Input state and navigation gestures: what the event filter recorded, combined with what the
// platform reports at the moment of the question.
#include "app/MainWindow.h"
#include "app/NavigationGestures.h"
#include "editors/FreehandWidget.h"
#include "editors/PropertyBar.h"
#include "model/graph/ControlPoint.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"
#include <QApplication>
#include <QGuiApplication>
#include <QSlider>
#include <algorithm>
#include <cctype>
#include <iterator>

SNavigationInput MainWindow::GetNavigationInput() const
{
    SNavigationInput sInput;
    for (int i = 0; i < 3; ++i)
        sInput.m_abRecorded[i] = m_abButtonDown[i];
    const Qt::MouseButtons eHeld = QGuiApplication::mouseButtons();
    sInput.m_abHeld[SNavigationInput::Left] = eHeld.testFlag(Qt::LeftButton);
    sInput.m_abHeld[SNavigationInput::Middle] =
        (eHeld & (Qt::MiddleButton | Qt::BackButton | Qt::ForwardButton)) != 0;
    sInput.m_abHeld[SNavigationInput::Right] = eHeld.testFlag(Qt::RightButton);
    const Qt::KeyboardModifiers eModifiers = QGuiApplication::queryKeyboardModifiers();
    sInput.m_bAlt = eModifiers.testFlag(Qt::AltModifier);
    sInput.m_bControl = eModifiers.testFlag(Qt::ControlModifier);
    sInput.m_bShift = eModifiers.testFlag(Qt::ShiftModifier);
    sInput.m_nControlScheme = m_sPreferences.m_eControlScheme;
    return sInput;
}

bool MainWindow::IsKeyDown(char cKey)
{
    const int nCode = std::toupper(static_cast<unsigned char>(cKey));
    return nCode >= 0 && nCode < 128 && m_abKeyDown[nCode];
}

bool MainWindow::IsSpaceDown()
{
    return IsKeyDown(' ');
}

bool MainWindow::IsControlDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool MainWindow::IsShiftDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool MainWindow::IsAltDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

bool MainWindow::IsNavigating(int nKind)
{
    // Every navigation holds a button the event filter saw go down. Without one the answer needs no
    // question to the platform: asking for the modifier keys is a round trip to the display server,
    // and a compute asks at every generator step.
    if (std::none_of(std::begin(m_abButtonDown), std::end(m_abButtonDown), [](bool bDown) { return bDown; }))
        return false;
    return GetNavigationInput().IsNavigating(nKind);
}

bool MainWindow::IsRotateGesture()
{
    return GetNavigationInput().IsRotateGesture();
}

bool MainWindow::IsPanGesture(bool bAlsoWithoutModifier)
{
    return GetNavigationInput().IsPanGesture(bAlsoWithoutModifier);
}

bool MainWindow::IsZoomGesture(bool bAlsoWithoutModifier)
{
    return GetNavigationInput().IsZoomGesture(bAlsoWithoutModifier);
}

bool MainWindow::IsNavigationModifierDown()
{
    return GetNavigationInput().IsNavigationModifierDown();
}

bool MainWindow::UsesModifierNavigation()
{
    return GetNavigationInput().UsesModifierNavigation();
}

bool MainWindow::UsesMiddleButtonNavigation()
{
    return GetNavigationInput().UsesMiddleButtonNavigation();
}

bool MainWindow::IsDraggingValue()
{
    if (!IsNavigating(0) || IsNavigating(1))
        return false;
    // Value widgets that are dragged with the left button.
    const QWidget* pFocus = QApplication::focusWidget();
    if (pFocus != nullptr && (qobject_cast<const QSlider*>(pFocus) || pFocus->inherits("CDoubleSpinBox") ||
                              pFocus->inherits("CThumbWheel") || pFocus->inherits("CBezierSplineEditor") ||
                              pFocus->inherits("CScrollableToolbox")))
        return true;
    // In the active tree window: a drag of the edit tools or of a scene object, a selected control
    // point of its model, or Space driving the camera.
    CTreeWindow* pWindow = GetActiveTreeWindow();
    const C3dDisplaySystem* pSystem = pWindow != nullptr ? pWindow->Get3dDisplaySystem() : nullptr;
    if (pSystem == nullptr)
        return false;
    const std::vector<CControlPoint*>& vPoints = pWindow->m_cTreeModel.m_vControlPoints;
    const bool bPointSelected = std::any_of(vPoints.begin(), vPoints.end(), [](CControlPoint* pPoint)
                                            { return pPoint != nullptr && pPoint->IsSelected(); });
    return pSystem->IsDragging() || bPointSelected || pSystem->IsSpaceNavigation();
}

void MainWindow::UpdateToolHover()
{
    CTreeWindow* pWindow = GetActiveTreeWindow();
    if (pWindow != nullptr && pWindow->Get3dDisplaySystem() != nullptr)
        pWindow->Get3dDisplaySystem()->UpdateToolHover();
}

void MainWindow::UpdateFreehandPanel()
{
    if (m_pPropertyBar != nullptr && m_pPropertyBar->GetFreehandWidget() != nullptr)
        m_pPropertyBar->GetFreehandWidget()->UpdateGUI();
}

void MainWindow::ReleaseDeferredCompute()
{
    CTreeWindow* pWindow = GetActiveTreeWindow();
    if (pWindow == nullptr || !pWindow->m_cTreeModel.m_bDeferredCompute)
        return;
    pWindow->m_cTreeModel.SetNeedsCompute();
    RequestRedraw();
}
