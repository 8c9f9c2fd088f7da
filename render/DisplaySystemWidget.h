#pragma once
// CDisplaySystemWidget: the OpenGL view that puts one display system on screen. It initialises GLEW,
// lets the display system set up its GL resources, paints it and passes size changes and mouse input
// on. The widget owns its display system: deleting the widget deletes it.

#include "platform/QtOpenGL.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class CQtGuiLayer;
class EyeDisplaySystem;
class EyeMouseState;

// The mouse-state user value that is 1 while the widget reports a button change that no press or
// release event announced, found on a later move: the release went elsewhere (another window, a
// dialog), so the host saw it late and at the wrong place.
constexpr int c_nUnreportedButtonValue = 0;

// Q_OBJECT so that lookups by type (findChildren) find the views alone, not every GL widget.
class CDisplaySystemWidget : public QOpenGLWidget
{
    Q_OBJECT
  public:
    CDisplaySystemWidget(QWidget* pParent, const QSurfaceFormat& cFormat);
    // Deletes the display system (with the widget's context current, so it can free GL objects).
    ~CDisplaySystemWidget() override;
    CDisplaySystemWidget(const CDisplaySystemWidget&) = delete;
    CDisplaySystemWidget& operator=(const CDisplaySystemWidget&) = delete;

    // Takes ownership of the display system.
    void SetDisplaySystem(EyeDisplaySystem* pDisplaySystem) { m_pDisplaySystem = pDisplaySystem; }
    EyeDisplaySystem* GetDisplaySystem() const { return m_pDisplaySystem; }
    EyeMouseState& GetMouseState() { return *m_pMouseState; }
    // Grey frames still to paint before the display system is drawn.
    int GetStartFrames() const { return m_nStartFrames; }

    // Whether GLEW has been initialised in this process.
    static bool IsGlewInitialized();
    // The message printed when GLEW fails with the code it returned.
    static std::string GlewFailureMessage(uint32_t uiCode);

  signals:
    // After a frame that built shader programs from their sources (emitted while the view's context is
    // current): the host may store the shader cache now instead of at the end of the run, so that the
    // next start finds them even when this run never ends normally.
    void ProgramsBuilt();

  protected:
    bool event(QEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    // Keys, focus changes and leaving go to a hosted GUI layer as they are.
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void initializeGL() override;
    void resizeGL(int nWidth, int nHeight) override;
    void paintGL() override;

  private:
    // The hosted display system when it takes key, focus and drag input; null otherwise.
    CQtGuiLayer* GuiLayer() const;
    // Position (y from the bottom edge) and held buttons of a mouse event into the mouse state.
    void StoreMouseEvent(QMouseEvent* pEvent);
    // Reports every button whose held state differs from the one last reported.
    void ReportButtonChanges(Qt::MouseButtons eButtons);

    EyeDisplaySystem* m_pDisplaySystem = nullptr;
    std::unique_ptr<EyeMouseState> m_pMouseState;
    // The next move only re-reads the position.
    bool m_bResyncMouse = false;
    int m_nStartFrames = 4;
    bool m_bPainting = false;
    // A tree's view reports how long its set-up and first real frame took, once.
    bool m_bFirstFrameReported = false;
    double m_dSetUpSeconds = 0.0;
    std::chrono::steady_clock::time_point m_tCreated = std::chrono::steady_clock::now();
    // Left, middle, right as last reported.
    bool m_abButtonDown[3] = {false, false, false};
    // The last press came as a double click, which reports no press of its own: the press that moves
    // find held after it is that click's, not one lost to another window.
    bool m_bDoubleClickHeld = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
