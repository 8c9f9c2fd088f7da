/*
 * Checks the shader error dialog on its own and as the prompt that ReportShaderError opens. The
 * first test calls the line finder directly and builds dialogs that are never shown. The other two
 * let ReportShaderError block in a modal dialog, so each queues a zero-delay timer beforehand,
 * which runs inside the dialog's event loop, records what it sees and closes the dialog. The way
 * it is closed decides the returned code: accepting gives retry and rejecting gives abort.
 */
#include "render/ShaderErrorDialog.h"

#include "eye/ShaderProgram.h"
#include "support/ShaderTestSupport.h"
#include "widgets/CodeEdit.h"

#include <QApplication>
#include <QGroupBox>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

TEST(ShaderErrorDialogTest, FindsTheLineTheErrorNames)
{
    // The number has to stand where a compiler puts a line: 57 is found in both "0(57)" and
    // "0:57(12)", and a number that ends the text counts too. The 1008 of an error code and a 7 in
    // mid-sentence give -1, the answer for no line.
    const std::vector<std::pair<const char*, int>> vCases = {
        {"0(57) : error C0000: syntax error", 57},
        {"0:57(12): error: x undeclared", 57},
        {"error C1008 at line", -1},
        {"line 7 is bad", -1},
        {"bad at 7", 7},
        {"Failed to compile fragment shader", -1},
    };
    for (const auto& [szError, nLine] : vCases)
        EXPECT_EQ(CShaderErrorDialog::FindErrorLine(szError), nLine) << szError;

    CShaderErrorDialog cWithSource("0:3(1): error", "line one\nline two\nline three\nline four", nullptr);
    EXPECT_EQ(cWithSource.windowTitle(), "Shader Error");
    // isHidden() is asked because the dialog is never shown: isVisible() would be false for both
    // dialogs, while isHidden() is true only for a box that was hidden explicitly.
    EXPECT_FALSE(cWithSource.m_pDetailsBox->isHidden());
    EXPECT_EQ(cWithSource.m_pDetails->textCursor().selectedText(), "line three");
    // The source shows in the program's code editor, with line numbers, read-only and unwrapped.
    CCodeEdit* pEditor = qobject_cast<CCodeEdit*>(cWithSource.findChild<QWidget*>("m_pDetails"));
    ASSERT_NE(pEditor, nullptr);
    EXPECT_EQ(pEditor->parentWidget(), cWithSource.m_pDetailsBox);
    EXPECT_TRUE(pEditor->isReadOnly());
    EXPECT_EQ(pEditor->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(pEditor->toPlainText(), "line one\nline two\nline three\nline four");
    CShaderErrorDialog cWithoutSource("Failed to read [x]\n", "", nullptr);
    EXPECT_TRUE(cWithoutSource.m_pDetailsBox->isHidden());
}

TEST(ShaderErrorDialogTest, InteractiveBuildErrorsAskThroughTheDialog)
{
    // The dialog registers itself with the shader layer when the library loads.
    ASSERT_NE(GetShaderErrorPrompt(), nullptr);
    CScopedShaderApp cApp;
    struct SCase
    {
        bool m_bBatch;
        bool m_bAccept;
        int m_nExpected;
        bool m_bDialog;
    };
    // In batch mode nobody can answer, so the result is retry without a dialog, whatever m_bAccept
    // holds.
    for (const SCase& c : {SCase{false, true, eShaderRetry, true}, SCase{false, false, eShaderAbort, true},
                           SCase{true, false, eShaderRetry, false}})
    {
        cApp->m_bInteractive = !c.m_bBatch;
        bool bShown = false;
        QString strTitle;
        QTimer::singleShot(0,
                           [&]()
                           {
                               QDialog* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                               if (pDialog == nullptr)
                                   return;
                               bShown = true;
                               strTitle = pDialog->windowTitle();
                               c.m_bAccept ? pDialog->accept() : pDialog->reject();
                           });
        CCapturedOutput cOutput(false);
        EXPECT_EQ(ReportShaderError("Failed to compile fragment shader: 0:1(1): error", "void main() {}\n"),
                  c.m_nExpected);
        // Without a dialog no event loop has run the timer yet. It must fire here, while the
        // locals it captured by reference still exist.
        QCoreApplication::processEvents();
        EXPECT_EQ(bShown, c.m_bDialog);
        // The message goes to one place only: printed text is expected exactly when no dialog
        // appeared.
        EXPECT_EQ(cOutput.Text().empty(), c.m_bDialog) << cOutput.Text();
        if (c.m_bDialog)
        {
            EXPECT_EQ(strTitle, "Shader Error");
        }
    }
}

// The application object that is also the main window, as the program's own is.
namespace
{
class CMainWindowApp : public QMainWindow, public CHeadlessApp
{
  public:
    bool IsBatchMode() override { return false; }
};
} // namespace

TEST(ShaderErrorDialogTest, DialogStandsOverTheMainWindow)
{
    EyeSysApp* pPrevious = g_pSysApp;
    std::unique_ptr<CMainWindowApp> pApp;
    {
        CCapturedOutput cQuiet(false); // a second application object is reported, and stands in here
        pApp = std::make_unique<CMainWindowApp>();
    }
    CMainWindowApp& cApp = *pApp;
    g_pSysApp = &cApp;
    bool bOverMainWindow = false;
    QTimer::singleShot(0,
                       [&]()
                       {
                           // The dialog is the main window's child; any other modal dialog is closed too,
                           // so that the test never waits.
                           QDialog* pDialog = cApp.findChild<CShaderErrorDialog*>();
                           bOverMainWindow = pDialog != nullptr && pDialog->parentWidget() == &cApp;
                           if (pDialog == nullptr)
                               pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                           if (pDialog != nullptr)
                               pDialog->reject();
                       });
    EXPECT_EQ(ReportShaderError("Failed to compile vertex shader: 0:2(3): error", "a\nb\n"), eShaderAbort);
    // The global pointer is put back before pApp is destroyed at the end of the scope, so it never
    // points at a dead application.
    g_pSysApp = pPrevious;
    EXPECT_TRUE(bOverMainWindow);
}
