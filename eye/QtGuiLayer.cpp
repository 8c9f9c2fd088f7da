/*
 * Empty defaults for the view events, so that a hosted system overrides just the ones it answers.
 */
#include "eye/QtGuiLayer.h"

void CQtGuiLayer::OnKeyPress(QKeyEvent*) {}
void CQtGuiLayer::OnKeyRelease(QKeyEvent*) {}
void CQtGuiLayer::OnDrop(QDropEvent*) {}
void CQtGuiLayer::OnDragMove(QDragMoveEvent*) {}
void CQtGuiLayer::OnLeave(QEvent*) {}
void CQtGuiLayer::OnFocusOut(QFocusEvent*) {}
void CQtGuiLayer::OnFocusIn(QFocusEvent*) {}
