/*
 * Shows the active tree window's rule script in a dock: a text editor, an Enabled switch, a
 * message label and one row for each rule parameter. Edits only set m_bScriptChanged; ApplyScript
 * then cleans the text, hands it to CRuleScript::SetScript and rebuilds rows and messages from the
 * result. Rows refer to the script's properties, so they are released before anything that can
 * delete those properties. ActiveRules looks the script up afresh for each action, while
 * m_pShownRules remembers whose rows are on display.
 */
#include "app/ScriptPane.h"

#include "app/MainWindow.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "render/TreeWindow.h"
#include "app/RuleScript.h"
#include "widgets/CodeEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

// The signals are connected last, so the initial check of the Enabled box does not start a
// compile. The editor begins hidden, matching the unchecked "Edit script" box.
CScriptPane::CScriptPane(QWidget* pParent) : QDockWidget("Rules", pParent)
{
    setObjectName("ScriptPane");
    QWidget* pContents = new QWidget(this);
    pContents->setObjectName("dockWidgetContents");
    QVBoxLayout* pLayout = new QVBoxLayout(pContents);

    QHBoxLayout* pBar = new QHBoxLayout;
    m_pConfigureBox = new QCheckBox("Edit script", pContents);
    m_pConfigureBox->setObjectName("configureBox");
    m_pEnabledBox = new QCheckBox("Enabled", pContents);
    m_pEnabledBox->setObjectName("enabledBox");
    m_pEnabledBox->setChecked(true);
    m_pCompileButton = new QPushButton("Apply", pContents);
    m_pCompileButton->setObjectName("compileButton");
    m_pCompileButton->setToolTip("Compiles the script and runs it (Ctrl+Return in the editor)");
    m_pResetButton = new QPushButton("Reset rules", pContents);
    m_pResetButton->setObjectName("resetButton");
    m_pHelpButton = new QPushButton("?", pContents);
    m_pHelpButton->setObjectName("helpButton");
    pBar->addWidget(m_pConfigureBox);
    pBar->addWidget(m_pEnabledBox);
    pBar->addStretch(1);
    pBar->addWidget(m_pCompileButton);
    pBar->addWidget(m_pResetButton);
    pBar->addWidget(m_pHelpButton);
    pLayout->addLayout(pBar);

    m_pMessageLabel = new QLabel(pContents);
    m_pMessageLabel->setObjectName("messageLabel");
    m_pMessageLabel->setWordWrap(true);
    // Plain text keeps characters such as < in a message from being read as markup.
    m_pMessageLabel->setTextFormat(Qt::PlainText);
    m_pMessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pMessageLabel->hide();
    pLayout->addWidget(m_pMessageLabel);

    QSplitter* pSplitter = new QSplitter(Qt::Vertical, pContents);
    m_pScriptEdit = new CCodeEdit(pSplitter);
    m_pScriptEdit->setObjectName("scriptEdit");
    m_pScriptEdit->hide();
    m_pRuleList = new CScrollableToolbox(pSplitter);
    m_pRuleList->setObjectName("ruleList");
    pSplitter->addWidget(m_pScriptEdit);
    pSplitter->addWidget(m_pRuleList);
    pLayout->addWidget(pSplitter, 1);
    setWidget(pContents);

    connect(m_pConfigureBox, &QCheckBox::toggled, this, &CScriptPane::Configure);
    connect(m_pEnabledBox, &QCheckBox::toggled, this, &CScriptPane::Enabled);
    connect(m_pScriptEdit, &QPlainTextEdit::textChanged, this, &CScriptPane::ScriptChanged);
    connect(m_pScriptEdit, &CCodeEdit::Apply, this, &CScriptPane::Compile);
    connect(m_pCompileButton, &QPushButton::clicked, this, &CScriptPane::Compile);
    connect(m_pResetButton, &QPushButton::clicked, this, &CScriptPane::ResetRules);
    connect(m_pHelpButton, &QPushButton::clicked, this, &CScriptPane::Help);
}

CScriptPane::~CScriptPane() = default;

// Returns null when there is no application, no active tree window or no CRuleScript in its model.
// ppWindow is filled even when the script is null; a non-null script implies a non-null window,
// which callers rely on.
CRuleScript* CScriptPane::ActiveRules(CTreeWindow** ppWindow) const
{
    CTreeWindow* pWindow =
        g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
    if (ppWindow != nullptr)
        *ppWindow = pWindow;
    return pWindow != nullptr ? dynamic_cast<CRuleScript*>(pWindow->m_cTreeModel.m_pRuleScript) : nullptr;
}

// Turns each UTF-16 unit above 0x7F into a space, then copies the quoted strings back from the
// original. Both steps keep the length, so offsets found in strText also fit strClean. With a
// no-break space in x = "é" after the x, that unit becomes a space, and the match at offset 4,
// length 3, restores the é.
QString CScriptPane::SanitizeScript(const QString& strText)
{
    QString strClean = strText;
    for (QChar& c : strClean)
        if (c.unicode() > 0x7F)
            c = QLatin1Char(' ');
    // Quoted strings keep what they hold.
    static const QRegularExpression c_cQuoted(R"((["'])(?:[^\1\\]|\\.)*?\1)");
    QRegularExpressionMatchIterator it = c_cQuoted.globalMatch(strText);
    while (it.hasNext())
    {
        const QRegularExpressionMatch cMatch = it.next();
        strClean.replace(cMatch.capturedStart(), cMatch.capturedLength(), cMatch.captured());
    }
    return strClean;
}

// setPlainText emits textChanged, which sets m_bScriptChanged through ScriptChanged; the saved
// flag is put back so that filling the editor does not count as a user edit.
void CScriptPane::SetEditorText(const QString& strText)
{
    // The editor's own signals (its gutter follows the line count) still run.
    const bool bChanged = m_bScriptChanged;
    m_pScriptEdit->setPlainText(strText);
    m_bScriptChanged = bChanged;
}

void CScriptPane::ReleaseRows()
{
    m_mapRows.clear();
    m_pRuleList->Clear();
    m_pShownRules = nullptr;
}

// The null test matters because m_pShownRules is null while no rows are shown. The pointers are
// only compared, so pRules is not dereferenced here.
void CScriptPane::ReleaseRowsOf(const CRuleScript* pRules)
{
    if (pRules != nullptr && pRules == m_pShownRules)
        ReleaseRows();
}

void CScriptPane::ShowActiveScript()
{
    ReleaseRows();
    CRuleScript* pRules = ActiveRules();
    SetEditorText(pRules != nullptr ? QString::fromStdString(pRules->m_strScript) : QString());
    {
        // Without the blocker, setChecked could reach Enabled and compile the script merely
        // because another window became active.
        const QSignalBlocker cBlock(m_pEnabledBox);
        m_pEnabledBox->setChecked(pRules == nullptr || pRules->m_bEnabled);
    }
    // SetEditorText preserves the earlier flag, so it is cleared here: the editor now matches the
    // script.
    m_bScriptChanged = false;
    if (pRules != nullptr)
        RefreshRules(pRules);
    RefreshMessages(pRules);
}

void CScriptPane::Configure()
{
    if (!m_pConfigureBox->isChecked() && !m_pMessageLabel->text().isEmpty())
    {
        // The editor stays open while there are messages about the script.
        const QSignalBlocker cBlock(m_pConfigureBox);
        // Signals are blocked so that checking the box again does not re-enter this slot; the
        // visibility below then follows the restored state.
        m_pConfigureBox->setChecked(true);
    }
    m_pScriptEdit->setVisible(m_pConfigureBox->isChecked());
}

void CScriptPane::ScriptChanged()
{
    m_bScriptChanged = true;
}

void CScriptPane::Enabled()
{
    // Marks the script as changed so that ApplyScript passes its early return and the toggle gets
    // an undo step and a SetScript call.
    m_bScriptChanged = true;
    Compile();
}

void CScriptPane::Help()
{
    MainWindow::OpenUrl(MainWindow::HelpSearchUrl("rule scripts").toStdString());
}

void CScriptPane::Compile()
{
    CTreeWindow* pWindow = nullptr;
    if (CRuleScript* pRules = ActiveRules(&pWindow))
        ApplyScript(pRules, pWindow, "rule script change");
}

// A null szUndoAction means the caller has already opened the undo step and flushes it itself, as
// ResetRules does. pWindow must not be null when an action is given.
void CScriptPane::ApplyScript(CRuleScript* pRules, CTreeWindow* pWindow, const char* szUndoAction)
{
    const QString strText = m_pScriptEdit->toPlainText();
    const QString strClean = SanitizeScript(strText);
    if (strClean != strText)
    {
        SetEditorText(strClean);
        // SetEditorText restores the old flag, so the replacement is marked as a change
        // explicitly.
        m_bScriptChanged = true;
    }
    const bool bEnabled = m_pEnabledBox->isChecked();
    if (!m_bScriptChanged)
    {
        pRules->m_bEnabled = bEnabled;
        return;
    }
    // One step for the text, the switch and the parameters the pass creates or deletes.
    if (szUndoAction != nullptr)
        pWindow->AddUndo(pRules, szUndoAction, false);
    pRules->m_bEnabled = bEnabled;
    // SetScript may delete parameters, so their rows must go first.
    ReleaseRows();
    pRules->SetScript(strClean.toStdString());
    if (szUndoAction != nullptr)
        pWindow->FlushPendingUndo();
    RefreshRules(pRules);
    RefreshMessages(pRules);
    RequestRedraw();
    m_bScriptChanged = false;
}

void CScriptPane::ResetRules()
{
    CTreeWindow* pWindow = nullptr;
    CRuleScript* pRules = ActiveRules(&pWindow);
    if (pRules == nullptr)
        return;
    pWindow->AddUndo(pRules, "reset rules", false);
    ReleaseRows();
    // Deletes from the end, asking for the count again each time, until none is left.
    while (pRules->GetPropertyCount() > 0)
        pRules->DeleteProperty(pRules->GetProperty(pRules->GetPropertyCount() - 1));
    // The text may be unedited, and ApplyScript would then return before running the declaring
    // pass.
    m_bScriptChanged = true;
    RefreshRules(pRules);
    // The declaring pass makes every parameter again with its default.
    ApplyScript(pRules, pWindow, nullptr);
    pWindow->FlushPendingUndo();
    pWindow->m_cTreeModel.MarkAllDirty();
    RequestRedraw();
}

CScrollableToolboxItem* CScriptPane::GetRow(const std::string& strFullName, EyeProperty* pProperty)
{
    return AcquireNamedRow(m_pRuleList, m_mapRows, strFullName, std::string(), pProperty);
}

void CScriptPane::RefreshRules(CRuleScript* pRules)
{
    ReleaseRows();
    for (size_t n = 0; n < pRules->GetPropertyCount(); ++n)
    {
        EyeProperty* pProperty = pRules->GetProperty(n);
        if (CGxiProperty* pRow = dynamic_cast<CGxiProperty*>(GetRow(pProperty->GetLabel(), pProperty)))
            pRow->SetProperties({pProperty});
    }
    // ReleaseRows cleared this pointer, so it is set again once the rows exist; ReleaseRowsOf
    // depends on it.
    m_pShownRules = pRules;
    m_pRuleList->Layout(true, nullptr);
    m_pRuleList->viewport()->update();
}

// Call after RefreshRules, since the "No rules configured" notice depends on m_mapRows being
// empty. Any message, that notice included, checks the "Edit script" box and so opens the editor.
// pRules may be null.
void CScriptPane::RefreshMessages(CRuleScript* pRules)
{
    std::vector<std::string> vMessages;
    if (pRules != nullptr)
        vMessages.assign(pRules->m_setMessages.begin(), pRules->m_setMessages.end());
    if (vMessages.empty() && m_pEnabledBox->isChecked() && m_mapRows.empty())
        vMessages.push_back("No rules configured");
    QStringList vLines;
    for (const std::string& strMessage : vMessages)
        vLines << QString::fromStdString(strMessage);
    m_pMessageLabel->setText(vLines.join('\n'));
    m_pMessageLabel->setVisible(!vLines.isEmpty());
    if (!vLines.isEmpty())
    {
        const QSignalBlocker cBlock(m_pConfigureBox);
        m_pConfigureBox->setChecked(true);
    }
    // Called directly because the blocked signal did not run it; it reads the label text, so the
    // text must be set by now.
    Configure();
}
