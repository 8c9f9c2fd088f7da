#pragma once
// Chooses entries of the pop-up menus a test opens, with the mouse, as a user does.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <utility>

// Clicks through a chain of pop-up menus with the mouse once the first one is open: every text but the
// last names a submenu; the last names the entry to choose (the text before a tab is enough). Records
// the texts it found, or what was missing.
class CMenuClicker : public QObject
{
  public:
    explicit CMenuClicker(QStringList vPath) : m_vPath(std::move(vPath))
    {
        connect(&m_cTimer, &QTimer::timeout, this, [this] { Step(); });
        m_cTimer.start(50);
    }
    bool Done() const { return m_vPath.isEmpty(); }
    QString m_strProblem;
    // The entries of the first menu, as their texts (separators "-").
    QStringList m_vFirstMenu;

  private:
    void Step()
    {
        if (m_vPath.isEmpty())
            return;
        if (m_bSubmenuChosen && m_pNext == nullptr)
        {
            // The menus went away (deleted after they closed) before the chain was chosen.
            m_strProblem = "the menu closed before " + m_vPath.front();
            m_vPath.clear();
            m_cTimer.stop();
            return;
        }
        QMenu* pMenu =
            m_pNext != nullptr ? m_pNext.data() : qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pMenu == nullptr || !pMenu->isVisible())
            return;
        if (m_vFirstMenu.isEmpty())
            for (QAction* pAction : pMenu->actions())
                m_vFirstMenu << (pAction->isSeparator() ? QString("-") : pAction->text());
        QAction* pFound = nullptr;
        for (QAction* pAction : pMenu->actions())
            if (!pAction->isSeparator() && pAction->text().section('\t', 0, 0) == m_vPath.front())
                pFound = pAction;
        if (pFound == nullptr)
        {
            m_strProblem = "no entry " + m_vPath.front();
            m_vPath.clear();
            pMenu->close();
            return;
        }
        m_vPath.removeFirst();
        // The pointer goes over the entry, then clicks it. The move is an event to the menu, not a warp
        // of the display's pointer, which other programs on the display share.
        const QPoint cAt = pMenu->actionGeometry(pFound).center();
        QMouseEvent cMove(QEvent::MouseMove, QPointF(cAt), QPointF(pMenu->mapToGlobal(cAt)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pMenu, &cMove);
        QTest::mouseClick(pMenu, Qt::LeftButton, Qt::NoModifier, cAt);
        m_pNext = pFound->menu();
        m_bSubmenuChosen = m_pNext != nullptr;
        if (m_vPath.isEmpty())
            m_cTimer.stop();
    }

    QStringList m_vPath;
    // The submenu chosen last, which the next step chooses in; it goes with its menu.
    QPointer<QMenu> m_pNext;
    bool m_bSubmenuChosen = false;
    QTimer m_cTimer;
};
