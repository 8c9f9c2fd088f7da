// The main window's compact colour picker, shared by the colour rows of the property bar.
#include "app/MainWindow.h"

#include "widgets/MiniColorDialog.h"

void MainWindow::ShowMiniColorDialog(const QString& strTitle, const QColor& cColor, QObject* pReceiver,
                                     const char* szSlot, const QPoint& ptScreen)
{
    CMiniColorDialog* pDialog = GetMiniColorDialog();
    if (pDialog == nullptr)
    {
        pDialog = new CMiniColorDialog(this);
        pDialog->setObjectName("MiniColorSelector");
    }
    pDialog->PopUp(strTitle, cColor, pReceiver, szSlot, ptScreen);
}

CMiniColorDialog* MainWindow::GetMiniColorDialog() const
{
    return findChild<CMiniColorDialog*>("MiniColorSelector", Qt::FindDirectChildrenOnly);
}
