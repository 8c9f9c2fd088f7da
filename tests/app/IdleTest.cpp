#include "MainWindowTestSupport.h"
#include "widgets/MessageConsole.h"
#include <QApplication>
#include <QDockWidget>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <omp.h>

class IdleTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_pWindow = MakeMainWindow(true);
        m_pIdleTimer = FindTimer(*m_pWindow, "IdleTimer");
        m_pDrawTimer = FindTimer(*m_pWindow, "DrawTimer");
        ASSERT_NE(m_pIdleTimer, nullptr);
        ASSERT_NE(m_pDrawTimer, nullptr);
        // Let the passes that start-up scheduled run out (a loaded machine may take a while).
        for (int i = 0; i < 500 && (m_pIdleTimer->isActive() || m_pDrawTimer->isActive()); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(m_pIdleTimer->isActive());
        ASSERT_FALSE(m_pDrawTimer->isActive());
    }
    void TearDown() override
    {
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    std::unique_ptr<MainWindow> m_pWindow;
    QTimer* m_pIdleTimer = nullptr;
    QTimer* m_pDrawTimer = nullptr;
};

TEST_F(IdleTest, RequestsCoalesceIntoOnePass)
{
    QSignalSpy cDraws(m_pDrawTimer, &QTimer::timeout);
    QSignalSpy cIdles(m_pIdleTimer, &QTimer::timeout);
    for (int i = 0; i < 20; ++i)
        m_pWindow->RequestRedraw();
    EXPECT_TRUE(m_pDrawTimer->isActive());
    EXPECT_TRUE(m_pDrawTimer->isSingleShot());
    for (int i = 0; i < 10; ++i)
    {
        m_pWindow->RequestPropertyBarUpdate(i == 3, false);
        m_pWindow->RequestStatusUpdate();
        m_pWindow->SelectionChanged(false);
        m_pWindow->RequestUpdate(2);
        m_pWindow->RequestMeshPaneRefresh(1);
        m_pWindow->SetPropertyBarFilter("Leaf");
    }
    EXPECT_TRUE(m_pIdleTimer->isActive());
    for (int i = 0; i < 500 && (cDraws.count() == 0 || cIdles.count() == 0); ++i)
        QTest::qWait(10);
    QTest::qWait(50);
    EXPECT_EQ(cDraws.count(), 1);
    EXPECT_EQ(cIdles.count(), 1);
    // Nothing animates, so the passes do not re-arm themselves.
    EXPECT_FALSE(m_pIdleTimer->isActive());
    EXPECT_FALSE(m_pDrawTimer->isActive());
}

TEST_F(IdleTest, RunningTimerKeepsItsEarlierDeadline)
{
    m_pWindow->ScheduleIdle(40);
    m_pWindow->ScheduleIdle(5000);
    EXPECT_EQ(m_pIdleTimer->interval(), 40);
    EXPECT_LT(m_pIdleTimer->remainingTime(), 100);
    m_pWindow->ScheduleIdleDraw(30.9f);
    EXPECT_EQ(m_pDrawTimer->interval(), 30); // whole milliseconds, truncated
    m_pWindow->RequestFullRedraw();
    EXPECT_EQ(m_pDrawTimer->interval(), 30);
    QSignalSpy cIdles(m_pIdleTimer, &QTimer::timeout);
    EXPECT_TRUE(cIdles.wait(500));
}

TEST_F(IdleTest, WorkerThreadsArmNoTimer)
{
    int nThreads = 0;
#pragma omp parallel num_threads(4)
    {
#pragma omp single
        nThreads = omp_get_num_threads();
        if (omp_get_thread_num() != 0)
        {
            m_pWindow->ScheduleIdle(1);
            m_pWindow->ScheduleIdleDraw(1);
            m_pWindow->RequestRedraw();
        }
    }
    if (nThreads < 2)
        GTEST_SKIP() << "OpenMP gave one thread only";
    EXPECT_FALSE(m_pIdleTimer->isActive());
    EXPECT_FALSE(m_pDrawTimer->isActive());

    // The master thread of a parallel region is the GUI thread itself.
#pragma omp parallel num_threads(4)
    {
        if (omp_get_thread_num() == 0)
            m_pWindow->ScheduleIdle(1);
    }
    EXPECT_TRUE(m_pIdleTimer->isActive());
}

TEST_F(IdleTest, PropertyBarTimerRoundsItsDelayAndAsksForARefresh)
{
    m_pWindow->SchedulePropertyBarRedraw(10.6f);
    QTimer* pTimer = FindTimer(*m_pWindow, "PropertyBarTimer");
    ASSERT_NE(pTimer, nullptr);
    EXPECT_TRUE(pTimer->isActive());
    EXPECT_TRUE(pTimer->isSingleShot());
    EXPECT_EQ(pTimer->interval(), 11);
    m_pWindow->SchedulePropertyBarRedraw(500);
    EXPECT_EQ(pTimer->interval(), 11);
    QSignalSpy cFired(pTimer, &QTimer::timeout);
    ASSERT_TRUE(cFired.wait(500));
    // The refresh itself waits for the idle pass.
    EXPECT_TRUE(m_pIdleTimer->isActive());
}

TEST_F(IdleTest, DegradationRecoveryWaitsForTheDragToEnd)
{
    m_pWindow->ScheduleDegradationRecovery();
    QTimer* pTimer = m_pWindow->findChild<QTimer*>("DegradationTimer");
    ASSERT_NE(pTimer, nullptr);
    EXPECT_TRUE(pTimer->isActive());
    EXPECT_EQ(pTimer->interval(), 2);
    // No button is held: the recovery asks for one full redraw.
    QSignalSpy cFired(pTimer, &QTimer::timeout);
    ASSERT_TRUE(cFired.wait(200));
    EXPECT_TRUE(m_pDrawTimer->isActive());
    EXPECT_FALSE(pTimer->isActive());
}

TEST_F(IdleTest, RearrangedDockTabsAreTabifiedInTheirNewOrder)
{
    auto dock = [&](const char* pName) { return m_pWindow->findChild<QDockWidget*>(pName); };
    QDockWidget* pMaterials = dock("AssetMaterialPane");
    ASSERT_NE(pMaterials, nullptr);
    // The tab bar of the asset pane group.
    QTabBar* pTabBar = nullptr;
    for (QTabBar* pCandidate : m_pWindow->findChildren<QTabBar*>())
        if (pCandidate->parent() == m_pWindow.get() && pCandidate->count() == 5)
            pTabBar = pCandidate;
    ASSERT_NE(pTabBar, nullptr);
    ASSERT_TRUE(pTabBar->isMovable());
    ASSERT_EQ(pTabBar->tabText(0), "Materials");

    // The window settles first: a layout request still pending (the panes fill with the first idle
    // passes) would set the tab bar back to the dock layout's order under the simulated drag.
    for (int i = 0; i < 500 && m_pIdleTimer->isActive(); ++i)
        QTest::qWait(10);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();

    // The tab bar shows "Materials" dragged behind "Meshes" while the dock layout still holds the old
    // order (the layout of this Qt version follows some moves itself; here it has not).
    ASSERT_EQ(pTabBar->currentIndex(), 0);
    pTabBar->blockSignals(true);
    pTabBar->moveTab(0, 2);
    pTabBar->blockSignals(false);
    ASSERT_EQ(pTabBar->tabText(2), "Materials");
    ASSERT_EQ(m_pWindow->tabifiedDockWidgets(dock("AssetMaterialSetPane")).first(), pMaterials);
    emit pTabBar->tabMoved(2, 2);
    EXPECT_TRUE(m_pIdleTimer->isActive());
    // A layout pass before the idle pass (a pane that changes its minimum size) sets the tab bar back
    // to the dock layout's order; the moved order is kept all the same.
    m_pWindow->layout()->invalidate();
    m_pWindow->layout()->activate();
    ASSERT_EQ(pTabBar->tabText(0), "Materials");
    for (int i = 0; i < 500 && m_pIdleTimer->isActive(); ++i)
        QTest::qWait(10);

    QStringList astrOrder;
    for (QDockWidget* pDock : m_pWindow->tabifiedDockWidgets(dock("AssetMaterialSetPane")))
        astrOrder << pDock->windowTitle();
    EXPECT_EQ(astrOrder, QStringList({"Meshes", "Materials", "Masks", "Displacements"}));
    QStringList astrTabs;
    for (int i = 0; i < pTabBar->count(); ++i)
        astrTabs << pTabBar->tabText(i);
    EXPECT_EQ(astrTabs, QStringList({"Material Sets", "Meshes", "Materials", "Masks", "Displacements"}));
    // The same tab stays current.
    EXPECT_EQ(pTabBar->tabText(pTabBar->currentIndex()), "Materials");
}

TEST_F(IdleTest, EventFilterRecordsPrintableKeys)
{
    QWidget cTarget;
    QTest::keyPress(&cTarget, Qt::Key_A);
    EXPECT_TRUE(m_pWindow->IsKeyDown('a'));
    EXPECT_TRUE(m_pWindow->IsKeyDown('A'));
    QTest::keyPress(&cTarget, Qt::Key_Space);
    EXPECT_TRUE(m_pWindow->IsSpaceDown());
    QTest::keyRelease(&cTarget, Qt::Key_A);
    EXPECT_FALSE(m_pWindow->IsKeyDown('a'));
    EXPECT_TRUE(m_pWindow->IsSpaceDown());
    // Keys outside the printable range are not recorded.
    QTest::keyPress(&cTarget, Qt::Key_F1);
    EXPECT_FALSE(m_pWindow->IsKeyDown(static_cast<char>(Qt::Key_F1 & 0x7F)));

    // A key still held while the window loses activation reads as released afterwards.
    QEvent cDeactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(m_pWindow.get(), &cDeactivate);
    EXPECT_FALSE(m_pWindow->IsSpaceDown());

    // The keys of a shortcut count as held.
    QShortcutEvent cShortcut(QKeySequence("Ctrl+E"), 1);
    m_pWindow->eventFilter(&cTarget, &cShortcut);
    EXPECT_TRUE(m_pWindow->IsKeyDown('e'));
}

TEST_F(IdleTest, TabIsTakenOnlyOutsideTextAndValueFields)
{
    QWidget cPanel;
    QVBoxLayout* pLayout = new QVBoxLayout(&cPanel);
    QLineEdit* pEdit = new QLineEdit(&cPanel);
    QWidget* pPlain = new QWidget(&cPanel);
    pPlain->setFocusPolicy(Qt::StrongFocus);
    pLayout->addWidget(pEdit);
    pLayout->addWidget(pPlain);
    cPanel.show();
    QApplication::setActiveWindow(&cPanel);
    pEdit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == pEdit; }, 1000));

    QKeyEvent cPress(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QKeyEvent cRelease(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    // In a line edit Tab moves the focus as usual.
    EXPECT_FALSE(m_pWindow->eventFilter(pEdit, &cPress));
    EXPECT_FALSE(m_pWindow->eventFilter(pEdit, &cRelease));

    pPlain->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == pPlain; }, 1000));
    // Elsewhere the press and its release are taken; one switch per release.
    EXPECT_TRUE(m_pWindow->eventFilter(pPlain, &cPress));
    EXPECT_TRUE(m_pWindow->eventFilter(pPlain, &cRelease));
    EXPECT_FALSE(m_pWindow->eventFilter(pPlain, &cRelease));
    // Another key between press and release cancels the switch.
    QKeyEvent cOther(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_TRUE(m_pWindow->eventFilter(pPlain, &cPress));
    EXPECT_FALSE(m_pWindow->eventFilter(pPlain, &cOther));
    EXPECT_FALSE(m_pWindow->eventFilter(pPlain, &cRelease));
}

TEST_F(IdleTest, ButtonsCountOnlyWhileThePlatformStillHoldsThem)
{
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    QWidget cTarget;
    QMouseEvent cPress(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    EXPECT_FALSE(m_pWindow->eventFilter(&cTarget, &cPress));
    // The filter saw the button go down, but the platform reports it released.
    for (int nKind = 0; nKind < 4; ++nKind)
        EXPECT_FALSE(m_pWindow->IsNavigating(nKind)) << nKind;
    EXPECT_FALSE(m_pWindow->IsRotateGesture());
    EXPECT_FALSE(m_pWindow->IsDraggingValue());

    // Every release arms the idle pass.
    QMouseEvent cRelease(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    EXPECT_FALSE(m_pWindow->eventFilter(&cTarget, &cRelease));
    EXPECT_TRUE(m_pIdleTimer->isActive());
}

TEST_F(IdleTest, FileOpenEventsOpenModels)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strMissing = cDir.filePath("gone.gxm");
    QSettings().setValue("recentFileList", QStringList({"/trees/oak.gxm", strMissing}));

    CModalAnswerer cAnswerer;
    const CSysAppScope cApp(m_pWindow.get());
    QFileOpenEvent cOpen(strMissing);
    EXPECT_TRUE(m_pWindow->eventFilter(qApp, &cOpen));
    // The console raises an alert box for the failed open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cAnswerer.m_astrBoxes.isEmpty(); }, 2000));
    EXPECT_EQ(cAnswerer.m_astrBoxes.first(), "Alert|File [" + strMissing + "] cannot be found.");
    // A file that has gone away leaves the recent-file list.
    EXPECT_EQ(QSettings().value("recentFileList").toStringList(), QStringList({"/trees/oak.gxm"}));
}

TEST_F(IdleTest, BatchModeAndClosingScheduleNothing)
{
    std::unique_ptr<MainWindow> pBatch = MakeMainWindow(false);
    pBatch->ScheduleIdle(1);
    pBatch->ScheduleIdleDraw(1);
    EXPECT_FALSE(FindTimer(*pBatch, "IdleTimer")->isActive());
    EXPECT_FALSE(FindTimer(*pBatch, "DrawTimer")->isActive());

    ASSERT_TRUE(m_pWindow->close());
    m_pWindow->ScheduleIdle(1);
    m_pWindow->ScheduleIdleDraw(1);
    EXPECT_FALSE(m_pIdleTimer->isActive());
    EXPECT_FALSE(m_pDrawTimer->isActive());
}
