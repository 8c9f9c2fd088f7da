// The first window of an interactive start: shown maximised on the first screen, it covers that
// screen's available area, also where no window manager carries the maximised state out (the
// virtual display of these tests has none).
#include "MainWindowTestSupport.h"
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

class MainWindowGeometryTest : public MainWindowFixture
{
};

TEST_F(MainWindowGeometryTest, FirstWindowCoversTheFirstScreen)
{
    const QList<QScreen*> apScreens = QGuiApplication::screens();
    ASSERT_FALSE(apScreens.isEmpty());
    const QRect cAvailable = apScreens.first()->availableGeometry();

    // Without stored state and with a stored layout alike: the layout holds the docks, not the size.
    for (bool bStoredLayout : {false, true})
    {
        SCOPED_TRACE(bStoredLayout ? "stored layout" : "first start");
        std::unique_ptr<MainWindow> pWindow = MakeMainWindow(true);
        EXPECT_TRUE(pWindow->isMaximized());
        const QRect cFrame = pWindow->frameGeometry();
        EXPECT_EQ(cFrame.topLeft(), cAvailable.topLeft());
        EXPECT_GE(cFrame.width(), cAvailable.width());
        EXPECT_GE(cFrame.height(), cAvailable.height());
        // The tree area in the middle gets a usable share of the screen.
        EXPECT_GE(pWindow->GetMdiArea()->height(), cAvailable.height() / 2);
        pWindow->close();
    }
}
