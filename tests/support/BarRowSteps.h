#pragma once
// The property bar's rows reached as a user reaches them in window tests: once the bar lists a row it is
// scrolled into view and its field, list or button is taken once that shows.

#include "app/MainWindow.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"

#include <QAbstractSpinBox>
#include <QString>
#include <QTest>

namespace TestSupport
{
// The widget of the bar's row szRow as a TWidget once it shows (and is enabled, with bEnabled), the
// window idling meanwhile; none when it does not within nTimeoutMs.
template <class TWidget>
TWidget* ShownBarRowWidget(MainWindow& rWindow, const char* szRow, bool bEnabled = false,
                           int nTimeoutMs = 10000)
{
    CPropertyBar* pBar = rWindow.GetPropertyBar();
    TWidget* pWidget = nullptr;
    const bool bShown = QTest::qWaitFor(
        [&]
        {
            rWindow.OnIdle();
            const auto it = pBar->GetRows().find(szRow);
            if (it == pBar->GetRows().end())
                return false;
            pBar->GetToolbox()->ScrollToItem(it->second, true);
            pWidget = qobject_cast<TWidget*>(it->second->GetFocusWidget());
            return pWidget != nullptr && pWidget->isVisible() && (!bEnabled || pWidget->isEnabled());
        },
        nTimeoutMs);
    return bShown ? pWidget : nullptr;
}

// Types strText into the number field of the bar's row szRow, as a user does, and presses Return; false
// when the field does not show.
inline bool TypeIntoBarRow(MainWindow& rWindow, const char* szRow, const QString& strText)
{
    QAbstractSpinBox* pField = ShownBarRowWidget<QAbstractSpinBox>(rWindow, szRow);
    if (pField == nullptr)
        return false;
    pField->setFocus();
    pField->selectAll();
    QTest::keyClicks(pField, strText);
    QTest::keyClick(pField, Qt::Key_Return);
    return true;
}
} // namespace TestSupport
