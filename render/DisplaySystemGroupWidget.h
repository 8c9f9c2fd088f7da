#pragma once
// CDisplaySystemGroupWidget: the frame around one display widget: a tool bar, a "Ribbon" strip for
// its owner's buttons and the OpenGL view. The main window shows each tree window in one; deleting
// the group widget deletes the view and with it the display system it shows.

#include <QWidget>

class CDisplaySystemWidget;
class EyeDisplaySystem;
class QOpenGLWidget;
class QSurfaceFormat;
class QToolBar;

class CDisplaySystemGroupWidget : public QWidget
{
  public:
    // pShareView: the view whose OpenGL context the new view shares (all views of the program share
    // one context group; null when there is none yet).
    CDisplaySystemGroupWidget(EyeDisplaySystem* pDisplaySystem, QWidget* pParent, const QSurfaceFormat& cFormat,
                              QOpenGLWidget* pShareView = nullptr);
    ~CDisplaySystemGroupWidget() override;
    CDisplaySystemGroupWidget(const CDisplaySystemGroupWidget&) = delete;
    CDisplaySystemGroupWidget& operator=(const CDisplaySystemGroupWidget&) = delete;

    QSize sizeHint() const override;

    CDisplaySystemWidget* GetView() const { return m_pDisplayWidget; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    QWidget* GetRibbon() const { return m_pRibbon; }
    QOpenGLWidget* GetShareView() const { return m_pShareView; }

    // Set by the main window before it deletes the sub-window holding this widget.
    void SetClosing(bool bClosing) { m_bClosing = bClosing; }
    bool IsClosing() const { return m_bClosing; }

  protected:
    // The widget never closes itself: its owner deletes it.
    void closeEvent(QCloseEvent* pEvent) override;

  private:
    QToolBar* m_pToolBar = nullptr;
    QWidget* m_pRibbon = nullptr;
    CDisplaySystemWidget* m_pDisplayWidget = nullptr;
    QOpenGLWidget* m_pShareView = nullptr;
    bool m_bClosing = false;
};
