#include "render/ShaderErrorDialog.h"

#include "eye/ShaderProgram.h"
#include "support/ShaderTestSupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

TEST(ShaderErrorDialogTest, FindsTheLineTheErrorNames)
{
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
    EXPECT_FALSE(cWithSource.m_pDetailsBox->isHidden());
    EXPECT_EQ(cWithSource.m_pDetails->textCursor().selectedText(), "line three");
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
        QCoreApplication::processEvents();
        EXPECT_EQ(bShown, c.m_bDialog);
        EXPECT_EQ(cOutput.Text().empty(), c.m_bDialog) << cOutput.Text();
        if (c.m_bDialog)
        {
            EXPECT_EQ(strTitle, "Shader Error");
        }
    }
}
