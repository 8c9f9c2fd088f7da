/*
 * Shows a shader build error with its source in a modal dialog and turns the user's choice into
 * retry or abort. A static initialiser registers PromptShaderError with the shader layer; each
 * call builds a dialog, whose constructor takes a line number out of the message and selects that
 * source line. The scrolling waits for showEvent.
 */
#include "render/ShaderErrorDialog.h"

#include "eye/EyeSysApp.h"
#include "eye/ShaderProgram.h"
#include "widgets/CodeEdit.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

CShaderErrorDialog::CShaderErrorDialog(const QString& strError, const QString& strSource, QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName("CShaderErrorDialog");
    setWindowModality(Qt::ApplicationModal);
    resize(878, 438);
    setWindowTitle("Shader Error");

    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setObjectName("verticalLayout");
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 4, 4, 4);

    QGroupBox* pErrorBox = new QGroupBox(this);
    pErrorBox->setObjectName("groupBox_2");
    pErrorBox->setTitle("Error");
    QVBoxLayout* pErrorLayout = new QVBoxLayout(pErrorBox);
    pErrorLayout->setObjectName("verticalLayout_3");
    pErrorLayout->setSpacing(6);
    pErrorLayout->setContentsMargins(6, 0, 6, 6);
    m_pError = new QLabel("TextLabel", pErrorBox);
    m_pError->setObjectName("m_pError");
    pErrorLayout->addWidget(m_pError);
    pLayout->addWidget(pErrorBox);

    m_pDetailsBox = new QGroupBox(this);
    m_pDetailsBox->setObjectName("m_pDetailsBox");
    m_pDetailsBox->setTitle("Shader Source");
    QVBoxLayout* pDetailsLayout = new QVBoxLayout(m_pDetailsBox);
    pDetailsLayout->setObjectName("verticalLayout_2");
    pDetailsLayout->setSpacing(4);
    pDetailsLayout->setContentsMargins(4, 0, 4, 4);
    m_pDetails = new CCodeEdit(m_pDetailsBox);
    m_pDetails->setObjectName("m_pDetails");
    m_pDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pDetails->setReadOnly(true);
    pDetailsLayout->addWidget(m_pDetails);
    pLayout->addWidget(m_pDetailsBox, 1);

    QDialogButtonBox* pButtons = new QDialogButtonBox(Qt::Horizontal, this);
    pButtons->setObjectName("buttonBox");
    pButtons->setStandardButtons(QDialogButtonBox::Retry | QDialogButtonBox::Abort);
    pLayout->addWidget(pButtons);
    // Retry has the accept role and Abort the reject role, so these two signals cover both
    // buttons.
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_pError->setText(strError);
    m_pDetails->setPlainText(strSource);
    // Without source there is no line to look for. The hidden editor still exists, which showEvent
    // relies on.
    if (strSource.isEmpty())
    {
        m_pDetailsBox->hide();
        return;
    }
    const int nLine = FindErrorLine(strError);
    if (nLine >= 0)
    {
        m_pDetails->setFocus();
        const QTextBlock cBlock = m_pDetails->document()->findBlockByNumber(nLine - 1);
        if (cBlock.isValid())
        {
            QTextCursor cCursor(cBlock);
            // Keeping the anchor at the block's start selects the whole line.
            cCursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            m_pDetails->setTextCursor(cCursor);
        }
    }
}

int CShaderErrorDialog::FindErrorLine(const QString& strError)
{
    // Splits at everything but letters, digits and underscores: "0(12) : error" becomes 0, 12,
    // error.
    const QStringList vParts = strError.split(QRegularExpression("\\W+"), Qt::SkipEmptyParts);
    int nCandidate = -1;
    int nIntegers = 0;
    for (const QString& strPart : vParts)
    {
        bool bOk = false;
        const int nValue = strPart.toInt(&bOk, 10);
        if (!bOk)
        {
            nCandidate = -1;
            continue;
        }
        nCandidate = nValue;
        // The second integer ends the search, so later words cannot discard it; in "0(12) : error"
        // that is 12.
        if (++nIntegers == 2)
            break;
    }
    return nCandidate;
}

void CShaderErrorDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // Centring depends on the editor's real height, which the layout has not settled in the
    // constructor. Selecting to the end of a long line can scroll the view sideways, so the next
    // step returns it to the left edge.
    m_pDetails->centerCursor();
    m_pDetails->horizontalScrollBar()->setValue(m_pDetails->horizontalScrollBar()->minimum());
}

namespace
{
// Asks Retry or Abort over the main window (the application object is the main window when there is
// one); without one the dialog stands alone.
int PromptShaderError(const std::string& strError, const std::string& strDetails)
{
    CShaderErrorDialog cDialog(QString::fromStdString(strError), QString::fromStdString(strDetails),
                               dynamic_cast<QWidget*>(g_pSysApp));
    // Closing the dialog with Escape rejects it and so counts as abort.
    return cDialog.exec() == QDialog::Accepted ? eShaderRetry : eShaderAbort;
}

// The shader layer reports interactive build errors through this dialog from the start of the program.
const bool s_bShaderErrorPromptRegistered = []()
{
    // Runs during static initialisation; the constant exists only to trigger the call. The dialog
    // itself needs a running QApplication by the time the prompt is called.
    SetShaderErrorPrompt(&PromptShaderError);
    return true;
}();
} // namespace
