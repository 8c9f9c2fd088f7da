#pragma once
// CErrorDialog: the pop-up "Messages for: <name>" listing the generation messages raised by what is
// selected in a tree window (the selected generators, the selected nodes, or else the model as a
// whole). A line's description shows below the list; "First", "All" and "Generator"/"Nodes" select
// the objects that raised it. It hides when its window loses the activation.

#include "widgets/ClickAwayDialog.h"

#include <map>
#include <set>

class CTreeWindow;
class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;
struct SMessageReporterObject;

struct SMessageReporters
{
    std::set<SMessageReporterObject*> m_setReporters;
    // In generator mode: how many nodes of the selected generators raised the message.
    int m_nNodeCount = 0;
};

// Message ids by the table's order: sort key, then id.
struct SMessageOrder
{
    bool operator()(int a, int b) const;
};

class CErrorDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    // pnStyle and pbFull are the program's message-bar settings (which severities show, full text or
    // icon only); the dialog's hidden display group edits them.
    CErrorDialog(CTreeWindow* pOwner, QWidget* pParent, int* pnStyle, bool* pbFull);

    void SetOwner(CTreeWindow* pOwner) { m_pTreeWindow = pOwner; }
    CTreeWindow* GetOwner() const { return m_pTreeWindow; }
    // Refreshes the map, the title and the list for the owner's selection.
    void UpdateMessages();
    // The id of the message the viewport's message bar shows, -2 for none.
    int GetDisplayMessage(int& nReporters, int& nExamined) const;
    // How many different messages the selection raised.
    int GetMessageCount() const { return int(m_mapMessages.size()); }
    // Shown centred on a global point, kept on the screen.
    void ShowAt(const QPoint& cGlobal);

  public slots:
    void SelectionChanged();
    void FullMessage();
    void IconOnly();
    void WindowStyle(int nWhich);
    void SelectOne();
    void SelectAll();
    void SelectGenerator();

  private:
    int CurrentMessage() const;

    CTreeWindow* m_pTreeWindow = nullptr;
    std::map<int, SMessageReporters, SMessageOrder> m_mapMessages;
    int m_nExaminedCount = 0;
    bool m_bNodeMode = false;
    int* m_pnStyle = nullptr;
    bool* m_pbFull = nullptr;
    QListWidget* m_pwList = nullptr;
    QTextBrowser* m_pwHint = nullptr;
    QPushButton* m_pSelectFirst = nullptr;
    QPushButton* m_pSelectAll = nullptr;
    QPushButton* m_pSelectGenerator = nullptr;
};
