/*
 * Picks an entry from a popup menu without a user, by polling for the active popup every 20 ms. A
 * timer is used because a menu shown with exec blocks its caller but still runs the event loop.
 * The chooser must therefore exist before the menu opens, and it acts on one menu only.
 */
#include "support/MenuChooser.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace menu_flow
{
// The path must not be empty. The first entry whose text matches exactly decides the result; later
// entries of the same text are not tried.
QAction* FindPath(QMenu* pMenu, const QStringList& vPath)
{
    for (QAction* pAction : pMenu->actions())
    {
        if (pAction->text() != vPath.front())
            continue;
        if (vPath.size() == 1)
            return pAction;
        return pAction->menu() != nullptr ? FindPath(pAction->menu(), vPath.mid(1)) : nullptr;
    }
    return nullptr;
}

CMenuChooser::CMenuChooser(const QStringList& vPath) : m_vPath(vPath)
{
    m_cTimer.setInterval(20);
    QObject::connect(&m_cTimer, &QTimer::timeout,
                     [this]
                     {
                         QMenu* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (pMenu == nullptr || m_bDone)
                             return;
                         // Set before anything else, since a triggered action may run its own
                         // event loop, in which this timer goes on firing.
                         m_bDone = true;
                         for (QAction* pAction : pMenu->actions())
                             m_vTop << pAction->text();
                         const QByteArray strFolder = qgetenv("GROVIX_SCREENSHOT_DIR");
                         // A path starting with "Add generator" gives "menu-Add_generato.png".
                         if (!strFolder.isEmpty())
                             pMenu->grab().save(QString::fromUtf8(strFolder) + "/menu-" +
                                                m_vPath.front().left(12).replace(' ', '_') + ".png");
                         QAction* pAction = FindPath(pMenu, m_vPath);
                         m_bFound = pAction != nullptr && pAction->isEnabled();
                         // The popup is closed first, so the action's handler does not run
                         // underneath an open menu.
                         pMenu->close();
                         if (m_bFound)
                             pAction->trigger();
                         if (m_bFound && m_fnAfterChoice)
                             m_fnAfterChoice();
                     });
    m_cTimer.start();
}
} // namespace menu_flow
