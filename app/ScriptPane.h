#pragma once
// CScriptPane: the "Rules" dock. It edits the rule script of the active tree window's model in a code
// editor, compiles it into the model's rule-script engine (one undo step each time), lists the rule
// parameters the script declares as editable rows and shows the engine's messages.

#include <QDockWidget>

#include <map>
#include <string>

class CCodeEdit;
class CRuleScript;
class CScrollableToolbox;
class CScrollableToolboxItem;
class CTreeWindow;
class EyeProperty;
class QCheckBox;
class QLabel;
class QPushButton;

class CScriptPane : public QDockWidget
{
    Q_OBJECT

  public:
    explicit CScriptPane(QWidget* pParent);
    ~CScriptPane() override;

    // The editor, the enabled box, the rows and the messages show the active window's script.
    void ShowActiveScript();
    // The rows let go of the parameters (before an undo step may delete them).
    void ReleaseRows();
    // The same when the rows show parameters of that engine (one of them or the engine goes).
    void ReleaseRowsOf(const CRuleScript* pRules);
    // Every character above U+007F becomes a blank, except inside quoted strings.
    static QString SanitizeScript(const QString& strText);

    QCheckBox* m_pConfigureBox = nullptr;
    QCheckBox* m_pEnabledBox = nullptr;
    QLabel* m_pMessageLabel = nullptr;
    CCodeEdit* m_pScriptEdit = nullptr;
    CScrollableToolbox* m_pRuleList = nullptr;
    QPushButton* m_pCompileButton = nullptr;
    QPushButton* m_pResetButton = nullptr;
    QPushButton* m_pHelpButton = nullptr;
    std::map<std::string, CScrollableToolboxItem*> m_mapRows;
    // The engine whose parameters the rows show; null without rows.
    const CRuleScript* m_pShownRules = nullptr;
    bool m_bScriptChanged = false;

  public slots:
    void Configure();
    void Compile();
    void Help();
    void ScriptChanged();
    void Enabled();
    void ResetRules();

  private:
    // The active tree window's engine and the window; null without one.
    CRuleScript* ActiveRules(CTreeWindow** ppWindow = nullptr) const;
    // Sanitises the editor's text and, when it changed, sets it as the script; a non-null action name
    // records the change as one undo step of that name.
    void ApplyScript(CRuleScript* pRules, CTreeWindow* pWindow, const char* szUndoAction);
    void RefreshRules(CRuleScript* pRules);
    void RefreshMessages(CRuleScript* pRules);
    CScrollableToolboxItem* GetRow(const std::string& strFullName, EyeProperty* pProperty);
    // Sets the editor's text without counting as an edit.
    void SetEditorText(const QString& strText);
};
