#pragma once
// The base of the small floating editors: a frameless popup with a painted title strip, moved by
// dragging inside it and resized at its edges, hidden as soon as another window becomes active.
// Space, Escape and Enter hand the activation back to the main window; Ctrl+Z / Ctrl+Y keep undoing
// and redoing the main window's document.

#include <QDialog>

class CClickAwayDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit CClickAwayDialog(QWidget* pParent = nullptr);

    // Asked before the popup hides on deactivation; false keeps it in front.
    virtual bool CanClickAway();

    QPoint m_ptPress;
    QRect m_rectPress;
    QPoint m_ptShownSize;
    int m_eDragZone = 0;
    bool m_bHideOnDeactivate = true;
    bool m_bReturnCloses = true;
    int m_nIgnoreCloseKeys = 0;

  protected:
    bool event(QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

    // m = 4 x the interface scale.
    int Margin() const;
};

// Keeps the popup 20 pixels inside the working area of the main window's screen.
void KeepWidgetOnScreen(QWidget* pPopup);

// The application's main window (the registered application object), or null.
QWidget* GetApplicationMainWindow();

// Asks for a file to save (bSave) or open through the main window's file dialogs, which start in the
// folder last used with the filter; empty when the user cancelled or there is no main window.
QString GetRememberedFileName(bool bSave, QWidget* pParent, const QString& strCaption,
                              const QString& strFilter);
