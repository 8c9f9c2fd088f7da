/*
 * Turns tagged message text into HTML and shows it in a text widget. AppendText feeds each
 * character to ParseTagChar, which either keeps it as part of a tag or leaves it to be stored as
 * text; finished tags go to ApplyTag. UpdateConsole renders the whole of m_strHtml, called from
 * the refresh timer, from AppendText or on a flush tag. StoreMutex covers the store while text is
 * added, and rendering and boxes run on the widget's own thread, which RunOnOwnThread reaches from
 * elsewhere by a queued call.
 */
#include "widgets/MessageConsole.h"
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace
{
constexpr int c_nRefreshMilliseconds = 50;
constexpr char c_strWordWrapKey[] = "Console/WordWrap";

// Guards the stores against a render or clear on the widget's thread while another thread appends.
std::recursive_mutex& StoreMutex()
{
    // Recursive because a flush tag on the widget's thread calls UpdateConsole, which locks again
    // while AppendText still holds the mutex. The one mutex serves every view.
    static std::recursive_mutex s_cMutex;
    return s_cMutex;
}

// A stored number that matches no wrap mode falls back to no wrapping.
QTextEdit::LineWrapMode ToLineWrapMode(int nStored)
{
    switch (nStored)
    {
    case QTextEdit::WidgetWidth:
    case QTextEdit::FixedPixelWidth:
    case QTextEdit::FixedColumnWidth:
        return static_cast<QTextEdit::LineWrapMode>(nStored);
    default:
        return QTextEdit::NoWrap;
    }
}
} // namespace

CConsoleView::CConsoleView(QWidget* pParent) : QTextEdit(pParent), m_tLastRender(Clock::now())
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    m_pRefreshTimer = new QTimer(this);
    m_pRefreshTimer->setSingleShot(true);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &CConsoleView::UpdateConsole);

    setLineWrapMode(ToLineWrapMode(QSettings().value(c_strWordWrapKey, 0).toInt()));
}

CConsoleView::~CConsoleView()
{
    delete m_pRefreshTimer;
    QSettings().setValue(c_strWordWrapKey, static_cast<int>(lineWrapMode()));
}

void CConsoleView::SetShowDockHandler(std::function<void()> fHandler)
{
    m_fShowDock = std::move(fHandler);
}

void CConsoleView::SetSaveFileNameHandler(SaveFileNameHandler fHandler)
{
    m_fSaveFileName = std::move(fHandler);
}

bool CConsoleView::IsOwnThread() const
{
    // The master thread of an OpenMP region is the widget's thread itself and counts as such.
    return QThread::currentThread() == thread();
}

void CConsoleView::RunOnOwnThread(std::function<void()> fCall)
{
    if (IsOwnThread())
        fCall();
    else
        QMetaObject::invokeMethod(this, std::move(fCall), Qt::QueuedConnection);
}

void CConsoleView::AppendText(const std::string& strText)
{
    std::unique_lock<std::recursive_mutex> cLock(StoreMutex());
    const bool bOwnThread = IsOwnThread();
    for (const char c : strText)
    {
        if (!ParseTagChar(c))
        {
            FlushPendingBreak();
            if (c == '\n')
            {
                // A newline is just noted here; the break and prompt are written when more output
                // comes, so the console does not end in an empty prompt line. In "a\n\nb" the
                // second newline writes out the first, which keeps the blank line.
                m_bPendingBreak = true;
                if (m_bCollectAlert)
                {
                    m_bCollectAlert = false;
                    std::string strAlert;
                    // The swap empties m_strAlert before the lock opens, so a further alert starts
                    // with no old text.
                    strAlert.swap(m_strAlert);
                    // The box runs its own event loop; other threads may go on appending meanwhile.
                    cLock.unlock();
                    ShowAlert(strAlert);
                    cLock.lock();
                }
            }
            else
            {
                if (m_bCollectAlert)
                    m_strAlert += c;
                m_strHtml += c;
            }
        }
        // A QTimer may be started only from its own thread; other threads queue StartRefreshTimer
        // below.
        if (bOwnThread && !m_pRefreshTimer->isActive())
            m_pRefreshTimer->start(c_nRefreshMilliseconds);
    }
    cLock.unlock();

    if (!bOwnThread)
    {
        RunOnOwnThread([this] { StartRefreshTimer(); });
        return;
    }
    // A render older than 50 ms is renewed at once and the timer, now pointless, is stopped; a
    // burst of messages inside 50 ms waits for the timer and shares one render.
    if (Clock::now() - m_tLastRender > std::chrono::milliseconds(c_nRefreshMilliseconds))
    {
        m_pRefreshTimer->stop();
        UpdateConsole();
    }
}

void CConsoleView::StartRefreshTimer()
{
    if (!m_pRefreshTimer->isActive())
        m_pRefreshTimer->start(c_nRefreshMilliseconds);
}

// Answers true when the character was used up by the tag parser. After '<', characters are
// collected as long as they can still become a known tag; "<5" cannot, so "&lt;5" goes to the
// store.
bool CConsoleView::ParseTagChar(char c)
{
    if (!m_bInTag)
    {
        if (c != '<')
            return false;
        m_strTag.clear();
        m_bInTag = true;
        return true;
    }

    if (c == '>')
    {
        m_bInTag = false;
        // The indent tags write nothing and leave a pending break alone, so a "<t+>" at the start
        // of a line already indents that line.
        if (m_strTag == "t+")
            ++m_uiIndent;
        else if (m_strTag == "t-")
        {
            if (m_uiIndent > 0)
                --m_uiIndent;
        }
        else
        {
            // The break goes first, so the tag's markup lands on the new line.
            FlushPendingBreak();
            ApplyTag(m_strTag);
        }
        return true;
    }

    m_strTag += c;
    if (IsTagPrefix(m_strTag))
        return true;

    // Not a tag after all: show what was collected as typed and go on with ordinary text.
    FlushPendingBreak();
    m_strHtml += "&lt;";
    m_strHtml += m_strTag;
    m_bInTag = false;
    return true;
}

bool CConsoleView::IsTagPrefix(const std::string& strText)
{
    if (strText.empty() || strText.size() > 8)
        return false;
    // Colour tags may carry up to six characters after these two, as the size limit is 8. Their
    // first letters alone pass through the list below, by "fatal" and "b".
    if (strText.rfind("fc", 0) == 0 || strText.rfind("bc", 0) == 0)
        return true;
    static constexpr std::string_view c_astrTags[] = {"note", "warning", "error", "alert", "fatal", "flush",
                                                      "b",    "i",       "ul",    "t+",    "t-"};
    for (const std::string_view strTag : c_astrTags)
    {
        if (strTag.starts_with(strText))
            return true;
    }
    return false;
}

void CConsoleView::ApplyTag(const std::string& strTag)
{
    // Style tags are switches: the first "<b>" opens bold and the next closes it. "</b>" is no tag
    // here and shows as typed.
    if (strTag == "ul")
    {
        m_strHtml += m_bUnderline ? "</u>" : "<u>";
        m_bUnderline = !m_bUnderline;
    }
    else if (strTag == "b")
    {
        m_strHtml += m_bBold ? "</b>" : "<b>";
        m_bBold = !m_bBold;
    }
    else if (strTag == "i")
    {
        m_strHtml += m_bItalic ? "</i>" : "<i>";
        m_bItalic = !m_bItalic;
    }
    else if (strTag == "flush")
    {
        RunOnOwnThread([this] { UpdateConsole(); });
    }
    else if (strTag == "note")
    {
        m_strHtml += "<font color=\"#1252C8\">[NOTE]</font>&nbsp;";
        ShowConsoleDock();
    }
    else if (strTag == "warning")
    {
        m_strHtml += "<font color=\"#E0990A\">[WARNING]</font>&nbsp;";
        ShowConsoleDock();
    }
    else if (strTag == "error")
    {
        m_strHtml += "<font color=\"#C80A0A\">[ERROR]</font>&nbsp;";
        ShowConsoleDock();
    }
    else if (strTag == "alert")
    {
        m_bCollectAlert = true;
        m_strHtml += "<font color=\"#C80A0A\"><b>[ALERT]</b></font>&nbsp;";
        ShowConsoleDock();
    }
    else if (strTag == "fatal")
    {
        m_strHtml += "<font color=\"#C80A0A\"><b>[FATAL ERROR]</b></font>&nbsp;";
        // The box and the exit wait for the next render, which leaves room for the message text
        // after the tag.
        m_bFatal = true;
    }
    else if (strTag.size() >= 2 && strTag[1] == 'c')
    {
        // Colour tags are accepted and ignored.
    }
    else
    {
        // Reached by an empty tag or by a cut-off one such as "<warn>", which is shown as typed.
        m_strHtml += "&lt;";
        m_strHtml += strTag;
        m_strHtml += "&gt;";
    }
}

void CConsoleView::FlushPendingBreak()
{
    if (!m_bPendingBreak)
        return;
    m_strHtml += "<br/>&gt;&nbsp;";
    for (uint32_t i = 0; i < m_uiIndent; ++i)
        m_strHtml += "&nbsp;&nbsp;&nbsp;";
    m_bPendingBreak = false;
}

void CConsoleView::ShowConsoleDock()
{
    RunOnOwnThread(
        [this]
        {
            if (m_fShowDock)
            {
                m_fShowDock();
                return;
            }
            for (QWidget* pWidget = parentWidget(); pWidget; pWidget = pWidget->parentWidget())
            {
                if (QDockWidget* pDock = qobject_cast<QDockWidget*>(pWidget))
                {
                    pDock->show();
                    pDock->raise();
                    return;
                }
            }
        });
}

void CConsoleView::ShowAlert(const std::string& strText)
{
    // The text is captured by value because a queued call can run after the caller's string is
    // gone.
    RunOnOwnThread(
        [this, strText]
        { QMessageBox::warning(this, "Alert", QString::fromStdString(strText), QMessageBox::Ok); });
}

void CConsoleView::UpdateConsole()
{
    if (!IsOwnThread())
    {
        RunOnOwnThread([this] { UpdateConsole(); });
        return;
    }
    QString strHtml;
    bool bFatal = false;
    {
        // The copy is taken under the lock, so an append on another thread cannot change the text
        // during setHtml.
        std::lock_guard<std::recursive_mutex> cLock(StoreMutex());
        strHtml = QString::fromStdString(m_strHtml);
        bFatal = m_bFatal;
    }
    moveCursor(QTextCursor::End);
    setHtml(strHtml);
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
    // The newest line shows from its start: without wrapping, the end of a long last line would scroll
    // the start of every line out of sight.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    m_tLastRender = Clock::now();

    // Checked after the render, so the console already holds the message. _Exit runs no
    // destructors and need not flush stdio buffers, so the wrap mode is not stored on this path
    // and fflush has to come first.
    if (bFatal)
    {
        QMessageBox::critical(this, "Error", "A fatal error has occured", QMessageBox::Ok);
        // Ends the program at once, without the main window's shutdown.
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

void CConsoleView::Reset()
{
    // The parser state stays, so the indent reached before still applies to later lines.
    std::lock_guard<std::recursive_mutex> cLock(StoreMutex());
    m_strHtml.clear();
    clear();
}

void CConsoleView::ToggleLineWrap(bool bEnabled)
{
    setLineWrapMode(bEnabled ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void CConsoleView::Save()
{
    const QString strCaption = QStringLiteral("Save Console Text");
    const QString strFilter = QStringLiteral("Text files (*.txt);;HTML files (*.htm *.html);;");
    const QString strFile = m_fSaveFileName
                                ? m_fSaveFileName(this, strCaption, strFilter)
                                : QFileDialog::getSaveFileName(this, strCaption, QString(), strFilter);
    if (strFile.isEmpty())
        return;

    QFile cFile(strFile);
    if (!cFile.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
    {
        QMessageBox::warning(this, "File error", "The selected output file could not be opened",
                             QMessageBox::Ok);
        return;
    }
    QTextStream cStream(&cFile);
    cStream.setCodec("UTF-8");
    // What is saved is the rendered document. The suffix test is case-sensitive: "log.txt" gets
    // plain text, "log.TXT" and names without a suffix get HTML.
    cStream << (QFileInfo(strFile).suffix() == QLatin1String("txt") ? toPlainText() : toHtml());
    cStream.flush();
    cFile.close();
}

void CConsoleView::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QMenu* pMenu = createStandardContextMenu(pEvent->pos());
    pMenu->addAction("Save...", this, &CConsoleView::Save);
    pMenu->addAction("Clear", this, &CConsoleView::Reset);
    pMenu->addSeparator();
    QAction* pWrap = pMenu->addAction("Word wrap");
    pWrap->setCheckable(true);
    // Set before the connect, so opening the menu does not itself change the wrap mode.
    pWrap->setChecked(lineWrapMode() != QTextEdit::NoWrap);
    connect(pWrap, &QAction::toggled, this, &CConsoleView::ToggleLineWrap);
    pMenu->exec(pEvent->globalPos());
    delete pMenu;
}
