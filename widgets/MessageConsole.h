#pragma once
#include <QTextEdit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class QTimer;

// The output pane: every message printed while the program runs with a user interface. Messages carry
// inline tags ("<warning>", "<b>", "<t+>" ...) that a small parser turns into HTML in a store of its own;
// the whole store is rendered into the widget at most every 50 ms, or at once on "<flush>".
class CConsoleView : public QTextEdit
{
    Q_OBJECT

  public:
    // Asks for the file to save the console to: (parent, caption, filter) -> path, empty when cancelled.
    using SaveFileNameHandler = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit CConsoleView(QWidget* pParent = nullptr);
    ~CConsoleView() override;

    // The one entry for messages. Calls are serialised by the caller; parser state carries over from one
    // call to the next. Any thread may call it; only the widget's own thread renders and shows boxes.
    void AppendText(const std::string& strText);

    // Shows and raises the dock holding the console; without a handler the enclosing QDockWidget is
    // shown and raised.
    void SetShowDockHandler(std::function<void()> fHandler);
    // The save dialog; without a handler the platform's save dialog is used.
    void SetSaveFileNameHandler(SaveFileNameHandler fHandler);

    // The accumulated HTML.
    const std::string& GetHtml() const { return m_strHtml; }

  public slots:
    void UpdateConsole();
    void Reset();
    void Save();
    void ToggleLineWrap(bool bEnabled);

  protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

  private:
    bool ParseTagChar(char c);
    static bool IsTagPrefix(const std::string& strText);
    void ApplyTag(const std::string& strTag);
    void FlushPendingBreak();
    void AppendLabel(const char* pFormat, const char* pColor);

    bool IsOwnThread() const;
    // Runs the call at once on the widget's thread, otherwise queues it there.
    void RunOnOwnThread(std::function<void()> fCall);
    void ShowConsoleDock();
    void ShowAlert(const std::string& strText);
    void StartRefreshTimer();

    using Clock = std::chrono::steady_clock;

    std::string m_strHtml;
    std::string m_strTag;
    std::string m_strAlert;
    bool m_bCollectAlert = false;
    uint32_t m_uiIndent = 0;
    bool m_bBold = false;
    bool m_bUnderline = false;
    bool m_bItalic = false;
    bool m_bPendingBreak = true;
    bool m_bInTag = false;
    Clock::time_point m_tLastRender;
    QTimer* m_pRefreshTimer = nullptr;
    bool m_bFatal = false;

    std::function<void()> m_fShowDock;
    SaveFileNameHandler m_fSaveFileName;
};
