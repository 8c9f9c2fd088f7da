#pragma once
// Menus worked as the user does, for the window tests: an entry found by its path of texts, and a chooser
// that picks one from the next context menu that pops up.

#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;

namespace menu_flow
{
// The entry reached from the menu through the texts of vPath (submenus on the way); null when one is missing.
QAction* FindPath(QMenu* pMenu, const QStringList& vPath);

// While it lives: the first context menu that pops up gets the entry of the path triggered and is
// closed. The texts of the menu's top level are kept.
class CMenuChooser
{
  public:
    explicit CMenuChooser(const QStringList& vPath);
    QStringList m_vPath;
    QStringList m_vTop;
    bool m_bDone = false;
    bool m_bFound = false;
    // Runs right after the chosen entry, before the program goes on with anything else.
    std::function<void()> m_fnAfterChoice;

  private:
    QTimer m_cTimer;
};
} // namespace menu_flow
