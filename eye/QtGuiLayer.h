#pragma once
// CQtGuiLayer: a display system hosted in a Qt view. Beyond the mouse, size and paint operations of
// every display system it takes the view's keys, focus changes, leaving and asset drags; each does
// nothing unless the hosted system (tree window, generation editor) answers it.

#include "eye/EyeDisplaySystem.h"

class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QFocusEvent;
class QKeyEvent;

class CQtGuiLayer : public EyeDisplaySystem
{
  public:
    virtual void OnKeyPress(QKeyEvent* pEvent);
    virtual void OnKeyRelease(QKeyEvent* pEvent);
    virtual void OnDrop(QDropEvent* pEvent);
    virtual void OnDragMove(QDragMoveEvent* pEvent);
    virtual void OnLeave(QEvent* pEvent);
    virtual void OnFocusOut(QFocusEvent* pEvent);
    virtual void OnFocusIn(QFocusEvent* pEvent);
};
