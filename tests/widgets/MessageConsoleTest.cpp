#include "widgets/MessageConsole.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace
{
// Every default settings store of this test program lives in a temporary folder, so the console's
// "Console/WordWrap" never reaches the user's own settings.
class CSettingsSandbox : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        m_pDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_pDir->isValid());
        for (QSettings::Format eFormat : {QSettings::NativeFormat, QSettings::IniFormat})
            for (QSettings::Scope eScope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(eFormat, eScope, m_pDir->path() + "/settings");
    }
    void TearDown() override { m_pDir.reset(); }

  private:
    std::unique_ptr<QTemporaryDir> m_pDir;
};
::testing::Environment* const g_pSettingsSandbox = ::testing::AddGlobalTestEnvironment(new CSettingsSandbox);

constexpr char c_strBreak[] = "<br/>&gt;&nbsp;";

// Answers every message box and popup menu that opens while it lives, and remembers what it saw.
class CModalWatcher : public QObject
{
  public:
    // Called with each popup menu before it is closed.
    std::function<void(QMenu*)> m_fOnMenu;
    QStringList m_astrBoxes; // "title|text"
    bool m_bPrint = false;   // also write each box to the standard error stream

    CModalWatcher()
    {
        connect(&m_cTimer, &QTimer::timeout, this, &CModalWatcher::Poll);
        m_cTimer.start(5);
    }

  private:
    void Poll()
    {
        if (QMessageBox* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        {
            m_astrBoxes << pBox->windowTitle() + "|" + pBox->text();
            if (m_bPrint)
            {
                std::fprintf(stderr, "box %s\n", qPrintable(m_astrBoxes.last()));
                std::fflush(stderr);
            }
            if (QAbstractButton* pOk = pBox->button(QMessageBox::Ok))
                pOk->click();
            else
                pBox->reject();
        }
        if (QMenu* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        {
            if (m_fOnMenu)
                m_fOnMenu(pMenu);
            pMenu->close();
        }
    }

    QTimer m_cTimer;
};

// Waits (processing events) until the widget shows the text; returns the milliseconds it took, or -1.
int WaitForShown(CConsoleView& cConsole, const QString& strText, int nTimeout = 2000)
{
    QElapsedTimer cClock;
    cClock.start();
    while (!cConsole.toPlainText().contains(strText))
    {
        if (cClock.elapsed() > nTimeout)
            return -1;
        QTest::qWait(2);
    }
    return static_cast<int>(cClock.elapsed());
}
} // namespace

TEST(MessageConsoleTest, TagsBecomeHtml)
{
    struct SCase
    {
        std::vector<std::string> astrMessages;
        std::string strHtml;
    };
    const std::string B = c_strBreak;
    const SCase asCases[] = {
        {{"first\n", "<warning>Low memory\n"},
         B + "first" + B + "<font color=\"#E0990A\">[WARNING]</font>&nbsp;Low memory"},
        {{"<note>n"}, B + "<font color=\"#1252C8\">[NOTE]</font>&nbsp;n"},
        {{"<error>e"}, B + "<font color=\"#C80A0A\">[ERROR]</font>&nbsp;e"},
        // Unknown and unfinished tags are shown as typed.
        {{"<xyz>"}, B + "&lt;xyz>"},
        {{"<war>"}, B + "&lt;war&gt;"},
        {{"<>"}, B + "&lt;&gt;"},
        {{"a</b>"}, B + "a&lt;/b>"},
        {{"<warningx>"}, B + "&lt;warningx>"},
        // Colour tags of up to eight bytes are swallowed.
        {{"a<fc>b<bc>c<fc123456>d"}, B + "abcd"},
        {{"a<fc1234567>b"}, B + "a&lt;fc1234567>b"},
        // Style toggles.
        {{"<b>x<b>y<i>z<i><ul>w<ul>"}, B + "<b>x</b>y<i>z</i><u>w</u>"},
        // Indentation applies to the lines after the tag; "t-" stops at level 0.
        {{"<t+>a\nb\n<t->c\n<t->d"},
         B + "&nbsp;&nbsp;&nbsp;a" + B + "&nbsp;&nbsp;&nbsp;b" + B + "c" + B + "d"},
        {{"<t+><t+>a"}, B + "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;a"},
        // A tag may be split over two messages.
        {{"x<no", "te>y"}, B + "x<font color=\"#1252C8\">[NOTE]</font>&nbsp;y"},
        // A newline inside an unfinished tag ends the attempt without a line break.
        {{"a<no\nb"}, B + "a&lt;no\nb"},
        // Empty lines and carriage returns.
        {{"a\n\nb"}, B + "a" + B + B + "b"},
        {{"a\rb"}, B + "a\rb"},
        // A line ending in a newline writes its break only when something follows.
        {{"a\n"}, B + "a"},
        {{""}, ""},
    };
    for (const SCase& sCase : asCases)
    {
        CConsoleView cConsole;
        std::string strInput;
        for (const std::string& strMessage : sCase.astrMessages)
        {
            cConsole.AppendText(strMessage);
            strInput += strMessage + "|";
        }
        EXPECT_EQ(cConsole.GetHtml(), sCase.strHtml) << "input: " << strInput;
    }
}

TEST(MessageConsoleTest, SeverityTagsShowTheEnclosingDock)
{
    CModalWatcher cWatcher; // answers the alert box
    for (const char* pTag : {"<note>", "<warning>", "<error>", "<alert>"})
    {
        QMainWindow cWindow;
        QDockWidget* pDock = new QDockWidget("Output", &cWindow);
        pDock->setObjectName("dockOutput");
        CConsoleView* pConsole = new CConsoleView(pDock);
        pDock->setWidget(pConsole);
        cWindow.addDockWidget(Qt::RightDockWidgetArea, pDock);
        pDock->hide();

        pConsole->AppendText("plain <b>bold<b> <flush><fc><war> text\n");
        EXPECT_TRUE(pDock->isHidden()) << pTag;
        pConsole->AppendText(std::string(pTag) + "Low memory\n");
        EXPECT_FALSE(pDock->isHidden()) << pTag;
    }
}

TEST(MessageConsoleTest, ShowDockHandlerIsCalledPerSeverityTag)
{
    CModalWatcher cWatcher;
    CConsoleView cConsole;
    int nCalls = 0;
    cConsole.SetShowDockHandler([&nCalls] { ++nCalls; });
    cConsole.AppendText("<b><i><ul><flush><fc><war><t+><t->");
    EXPECT_EQ(nCalls, 0);
    cConsole.AppendText("<note>a<warning>b<error>c<alert>d\n");
    EXPECT_EQ(nCalls, 4);
}

TEST(MessageConsoleTest, AlertLineOpensABoxWhenItEnds)
{
    CModalWatcher cWatcher;
    CConsoleView cConsole;
    cConsole.AppendText("<alert>Disk <b>full");
    EXPECT_TRUE(cWatcher.m_astrBoxes.isEmpty());
    EXPECT_EQ(cConsole.GetHtml(),
              std::string(c_strBreak) + "<font color=\"#C80A0A\"><b>[ALERT]</b></font>&nbsp;Disk <b>full");

    // The box waits for the newline, possibly in a later message; text inside tags is not collected.
    cConsole.AppendText("<b> now\nnext line\n");
    ASSERT_EQ(cWatcher.m_astrBoxes.size(), 1);
    EXPECT_EQ(cWatcher.m_astrBoxes[0], "Alert|Disk full now");

    // Once the line has ended nothing more is collected.
    cConsole.AppendText("<alert>again\n");
    ASSERT_EQ(cWatcher.m_astrBoxes.size(), 2);
    EXPECT_EQ(cWatcher.m_astrBoxes[1], "Alert|again");
}

TEST(MessageConsoleTest, RendersAtOnceAfterQuietPeriodOtherwiseByTimer)
{
    CConsoleView cConsole;
    QTest::qWait(70);
    cConsole.AppendText("first\n");
    EXPECT_TRUE(cConsole.toPlainText().contains("first")) << "more than 50 ms after the last render";

    QElapsedTimer cClock;
    cClock.start();
    cConsole.AppendText("second\n");
    cConsole.AppendText("third\n");
    EXPECT_FALSE(cConsole.toPlainText().contains("second")) << "within 50 ms of the last render";
    // Nothing else happens until the text shows, so the refresh timer rendered it: not before its
    // interval, and within a hang guard (a loaded machine may run the timer late).
    const int nWaited = WaitForShown(cConsole, "third", 20000);
    ASSERT_GE(nWaited, 0) << "the refresh timer never rendered";
    EXPECT_GE(cClock.elapsed(), 40);
    EXPECT_TRUE(cConsole.toPlainText().contains("second"));

    // A flush tag renders at once, whatever the time.
    cConsole.AppendText("fourth<flush>");
    EXPECT_TRUE(cConsole.toPlainText().contains("fourth"));
}

TEST(MessageConsoleTest, ClearKeepsParserState)
{
    CConsoleView cConsole;
    cConsole.AppendText("a\n<b>x");
    cConsole.UpdateConsole();
    cConsole.Reset();
    EXPECT_EQ(cConsole.GetHtml(), "");
    EXPECT_EQ(cConsole.toPlainText(), "");
    // The pending line break and the bold toggle survive.
    cConsole.AppendText("<b>y");
    EXPECT_EQ(cConsole.GetHtml(), "</b>y");
    cConsole.AppendText("\n");
    cConsole.Reset();
    cConsole.AppendText("z");
    EXPECT_EQ(cConsole.GetHtml(), std::string(c_strBreak) + "z");
}

// Without wrapping, a long newest line leaves the view at the start of the lines and at the newest one.
TEST(MessageConsoleTest, ALongNewestLineKeepsTheStartOfTheLinesInView)
{
    QSettings().remove("Console/WordWrap");
    CConsoleView cConsole;
    cConsole.resize(240, 120);
    cConsole.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cConsole));
    for (int i = 0; i < 20; ++i)
        cConsole.AppendText("line " + std::to_string(i) + "\n");
    cConsole.AppendText("View of the tree ready: " + std::string(300, 'x') + "<flush>");
    QApplication::processEvents();
    ASSERT_GT(cConsole.horizontalScrollBar()->maximum(), 0) << "the long line does not fit";
    EXPECT_EQ(cConsole.horizontalScrollBar()->value(), cConsole.horizontalScrollBar()->minimum());
    // The newest line is in view (its top inside the viewport; the scroll bars may settle a few pixels).
    const QRect rectLast = cConsole.cursorRect();
    EXPECT_GE(rectLast.top(), 0);
    EXPECT_LT(rectLast.top(), cConsole.viewport()->height());
}

TEST(MessageConsoleTest, WordWrapIsRemembered)
{
    QSettings().remove("Console/WordWrap");
    {
        CConsoleView cConsole;
        EXPECT_EQ(cConsole.lineWrapMode(), QTextEdit::NoWrap);
        cConsole.ToggleLineWrap(true);
        EXPECT_EQ(cConsole.lineWrapMode(), QTextEdit::WidgetWidth);
    }
    EXPECT_EQ(QSettings().value("Console/WordWrap").toInt(), 1);
    {
        CConsoleView cConsole;
        EXPECT_EQ(cConsole.lineWrapMode(), QTextEdit::WidgetWidth);
        cConsole.ToggleLineWrap(false);
    }
    EXPECT_EQ(QSettings().value("Console/WordWrap").toInt(), 0);

    // A damaged value falls back to no wrapping.
    QSettings().setValue("Console/WordWrap", 77);
    CConsoleView cConsole;
    EXPECT_EQ(cConsole.lineWrapMode(), QTextEdit::NoWrap);
}

TEST(MessageConsoleTest, ContextMenuOffersSaveClearAndWordWrap)
{
    CConsoleView cConsole;
    cConsole.resize(300, 200);
    cConsole.AppendText("some text\n<flush>");
    cConsole.ToggleLineWrap(false);

    CModalWatcher cWatcher;
    QStringList astrActions;
    bool bWrapChecked = true;
    cWatcher.m_fOnMenu = [&](QMenu* pMenu)
    {
        const QList<QAction*> apActions = pMenu->actions();
        for (QAction* pAction : apActions)
            astrActions << (pAction->isSeparator() ? QString("|") : pAction->text());
        QAction* pWrap = apActions.last();
        bWrapChecked = pWrap->isChecked();
        EXPECT_TRUE(pWrap->isCheckable());
        pWrap->trigger();
    };
    QContextMenuEvent cEvent(QContextMenuEvent::Mouse, QPoint(10, 10), cConsole.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(cConsole.viewport(), &cEvent);

    ASSERT_GE(astrActions.size(), 4);
    EXPECT_EQ(astrActions.mid(astrActions.size() - 4), (QStringList{"Save...", "Clear", "|", "Word wrap"}));
    EXPECT_GT(astrActions.size(), 4) << "the standard entries come first";
    EXPECT_FALSE(bWrapChecked);
    EXPECT_EQ(cConsole.lineWrapMode(), QTextEdit::WidgetWidth);
}

class MessageConsoleSaveTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_cConsole.AppendText("<warning>saved <b>text<b>\nsecond line\n<flush>");
        m_cConsole.SetSaveFileNameHandler(
            [this](QWidget* pParent, const QString& strCaption, const QString& strFilter)
            {
                EXPECT_EQ(pParent, &m_cConsole);
                EXPECT_EQ(strCaption, "Save Console Text");
                EXPECT_EQ(strFilter, "Text files (*.txt);;HTML files (*.htm *.html);;");
                ++m_nAsked;
                return m_strAnswer;
            });
    }

    QString ReadFile(const QString& strPath)
    {
        QFile cFile(strPath);
        EXPECT_TRUE(cFile.open(QIODevice::ReadOnly)) << strPath.toStdString();
        return QString::fromUtf8(cFile.readAll());
    }

    QTemporaryDir m_dir;
    CConsoleView m_cConsole;
    QString m_strAnswer;
    int m_nAsked = 0;
};

TEST_F(MessageConsoleSaveTest, TxtGetsPlainTextOtherNamesGetHtml)
{
    struct SCase
    {
        const char* pName;
        bool bPlain;
    };
    for (const SCase& sCase : {SCase{"log.txt", true}, SCase{"log.TXT", false}, SCase{"log.htm", false},
                               SCase{"log.html", false}, SCase{"log", false}})
    {
        m_strAnswer = m_dir.filePath(sCase.pName);
        m_cConsole.Save();
        const QString strContent = ReadFile(m_strAnswer);
        if (sCase.bPlain)
        {
            EXPECT_EQ(strContent, m_cConsole.toPlainText());
            EXPECT_TRUE(strContent.contains("[WARNING] saved text"));
        }
        else
        {
            EXPECT_EQ(strContent, m_cConsole.toHtml()) << sCase.pName;
            EXPECT_TRUE(strContent.contains("#e0990a", Qt::CaseInsensitive)) << sCase.pName;
        }
    }
    EXPECT_EQ(m_nAsked, 5);
}

TEST_F(MessageConsoleSaveTest, ExistingFileIsReplaced)
{
    m_strAnswer = m_dir.filePath("log.txt");
    {
        QFile cFile(m_strAnswer);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(QByteArray(10000, 'x'));
    }
    m_cConsole.Save();
    EXPECT_EQ(ReadFile(m_strAnswer), m_cConsole.toPlainText());
}

TEST_F(MessageConsoleSaveTest, CancelWritesNothing)
{
    m_strAnswer.clear();
    CModalWatcher cWatcher;
    m_cConsole.Save();
    EXPECT_EQ(m_nAsked, 1);
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(cWatcher.m_astrBoxes.isEmpty());
}

TEST_F(MessageConsoleSaveTest, UnwritableFileShowsFileError)
{
    m_strAnswer = m_dir.filePath("missing/folder/log.txt");
    CModalWatcher cWatcher;
    m_cConsole.Save();
    ASSERT_EQ(cWatcher.m_astrBoxes.size(), 1);
    EXPECT_EQ(cWatcher.m_astrBoxes[0], "File error|The selected output file could not be opened");
    EXPECT_FALSE(QFile::exists(m_strAnswer));
}

// Messages from other threads only change the stores; the widget's thread renders them and shows the
// dock and the alert box.
TEST(MessageConsoleTest, OtherThreadsNeverTouchTheWidget)
{
    QMainWindow cWindow;
    QDockWidget* pDock = new QDockWidget("Output", &cWindow);
    CConsoleView* pConsole = new CConsoleView(pDock);
    pDock->setWidget(pConsole);
    cWindow.addDockWidget(Qt::RightDockWidgetArea, pDock);
    pDock->hide();
    QTest::qWait(70);

    CModalWatcher cWatcher;
    std::thread cWorker([pConsole]
                        { pConsole->AppendText("<warning>from worker\n<alert>worker alert\n<flush>"); });
    cWorker.join();

    EXPECT_NE(pConsole->GetHtml().find("from worker"), std::string::npos);
    EXPECT_FALSE(pConsole->toPlainText().contains("from worker"));
    EXPECT_TRUE(pDock->isHidden());
    EXPECT_TRUE(cWatcher.m_astrBoxes.isEmpty());

    EXPECT_GE(WaitForShown(*pConsole, "worker alert"), 0);
    EXPECT_FALSE(pDock->isHidden());
    // The alert box follows the shown text from the event loop; the wait is a hang guard.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cWatcher.m_astrBoxes.isEmpty(); }, 20000));
    EXPECT_EQ(cWatcher.m_astrBoxes, QStringList{"Alert|worker alert"});
}

// A fatal tag ends the program at the next render, after an "Error" box.
TEST(MessageConsoleDeathTest, FatalTagExitsAtNextRender)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QMainWindow cWindow;
            QDockWidget* pDock = new QDockWidget("Output", &cWindow);
            CConsoleView* pConsole = new CConsoleView(pDock);
            pDock->setWidget(pConsole);
            cWindow.addDockWidget(Qt::RightDockWidgetArea, pDock);
            pDock->hide();
            CModalWatcher cWatcher;
            cWatcher.m_bPrint = true;
            pConsole->AppendText("<fatal>the end\n");
            // Not yet: the tag is written, the dock stays hidden, and the process lives until a render.
            if (pConsole->GetHtml().find("[FATAL ERROR]") == std::string::npos || !pDock->isHidden())
                std::_Exit(3);
            pConsole->UpdateConsole();
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(1), "box Error[|]A fatal error has occured");
}
