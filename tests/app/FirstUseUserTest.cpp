// What a new user meets in the first hour, through the real main window: closing one of several trees,
// the titles of untitled trees, a file opened twice, the console's lines for file steps, where the
// autosave copy goes.
#include "GenerationEditorTestAccess.h"
#include "MainWindowTestSupport.h"

#include "app/Application.h"
#include "app/ModelFileNames.h"
#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "eye/Eye3dCamera.h"
#include "eye/Navigation.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemWidget.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "support/SettledTree.h"
#include "widgets/MessageConsole.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cfloat>

// Xlib last: its macros clash with Qt names.
#include <X11/Xlib.h>
namespace
{
constexpr int c_nXKeyPress = KeyPress;
constexpr int c_nXKeyRelease = KeyRelease;
} // namespace
#undef KeyPress
#undef KeyRelease
#undef None
#undef Bool
#undef Status
#undef CursorShape
#undef FocusIn
#undef FocusOut
#undef Expose
#undef Unsorted

namespace
{
QStringList SubWindowTitles(MainWindow& cWindow)
{
    QStringList astrTitles;
    for (QMdiSubWindow* pSubWindow : cWindow.GetMdiArea()->subWindowList(QMdiArea::CreationOrder))
        astrTitles << pSubWindow->windowTitle();
    return astrTitles;
}

// Whether the tree in front fills the tab area, as a tab does.
bool CurrentFills(MainWindow& cWindow)
{
    const QMdiSubWindow* pCurrent = cWindow.GetMdiArea()->currentSubWindow();
    return pCurrent != nullptr && pCurrent->isMaximized() &&
           pCurrent->size() == cWindow.GetMdiArea()->viewport()->size();
}

// Whether each tab, chosen in the tab bar in turn, shows its tree filling the tab area; the tab that
// was current before comes back to the front.
bool EveryTabFills(MainWindow& cWindow)
{
    QTabBar* pTabBar = cWindow.GetMdiArea()->findChild<QTabBar*>();
    if (pTabBar == nullptr || pTabBar->count() != cWindow.GetMdiArea()->subWindowList().size())
        return false;
    const int nCurrent = pTabBar->currentIndex();
    bool bFills = true;
    for (int i = 0; i < pTabBar->count(); ++i)
    {
        pTabBar->setCurrentIndex(i);
        bFills = bFills && CurrentFills(cWindow);
    }
    pTabBar->setCurrentIndex(nCurrent);
    return bFills;
}

// Sends key presses and releases of the text's letters through the X server to the window, as typing
// into it does.
bool SendXKeys(WId uiWindow, const char* szText, unsigned uiState = 0)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return false;
    for (const char* p = szText; *p != 0; ++p)
        for (const int nType : {c_nXKeyPress, c_nXKeyRelease})
        {
            XKeyEvent sKey = {};
            sKey.type = nType;
            sKey.display = pDisplay;
            sKey.window = Window(uiWindow);
            sKey.root = DefaultRootWindow(pDisplay);
            sKey.time = CurrentTime;
            sKey.same_screen = 1;
            sKey.keycode = XKeysymToKeycode(pDisplay, KeySym(*p));
            sKey.state = uiState;
            XSendEvent(pDisplay, Window(uiWindow), 1, nType == c_nXKeyPress ? KeyPressMask : KeyReleaseMask,
                       reinterpret_cast<XEvent*>(&sKey));
        }
    XSync(pDisplay, 0);
    XCloseDisplay(pDisplay);
    return true;
}
} // namespace

class FirstUseUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // bStartUp: as a start without a model file on the command line.
    void OpenWindow(bool bStartUp = false)
    {
        m_pWindow = MakeMainWindow(true, bStartUp);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    }

    // A copy of the sapling under strName in the test's folder.
    QString SaplingCopy(const QString& strName)
    {
        const QString strCopy = CopySampleInto(m_cModels.path(), "Sapling.gxm");
        if (strCopy.isEmpty())
            return QString();
        const QString strNamed = m_cModels.filePath(strName);
        if (strNamed != strCopy && !QFile::exists(strNamed) && !QFile::copy(strCopy, strNamed))
            return QString();
        return strNamed;
    }

    std::string Console() const { return m_pWindow->GetConsole()->GetHtml(); }
    CTreeWindow* Current() { return m_pWindow->GetCurrentTreeWindow(false); }
    // Selects the sapling's stem alone, as a click in the generation editor does, and waits for the
    // property bar to show it.
    void SelectOnlyTheStem(CTreeModel& rModel)
    {
        CGenerator* pStem = nullptr;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetName() == "Stem")
                pStem = pGenerator;
        ASSERT_NE(pStem, nullptr);
        SelectOnly(rModel, pStem);
    }
    void SelectOnly(CTreeModel& rModel, CGenerator* pGenerator)
    {
        rModel.SetAllSelected(false, true);
        pGenerator->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->GetObjects().size() == 1u; }, 5000));
    }
    // Types sValue into the stem's "Start angle" field and presses Return, as a user edits a value.
    void EditTheStemsStartAngle(CTreeModel& rModel, const char* szValue)
    {
        ASSERT_NO_FATAL_FAILURE(SelectOnlyTheStem(rModel));
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        // The bar shows this tree's stem (not the one of a tree open before).
        const auto IsStem = [&](EyePropertyContainer* p)
        {
            CGenerator* pGenerator = dynamic_cast<CGenerator*>(p);
            return pGenerator != nullptr && pGenerator->GetName() == "Stem" &&
                   std::count(rModel.m_vGenerators.begin(), rModel.m_vGenerators.end(), pGenerator) == 1;
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                return pBar->GetObjects().size() == 1u && IsStem(pBar->GetObjects().front()) &&
                       pBar->GetRows().count("Spine:Orientation:Start angle") == 1u;
            },
            5000));
        CScrollableToolboxItem* pRow = pBar->GetRows().at("Spine:Orientation:Start angle");
        CScrollableToolbox* pToolbox = pBar->GetToolbox();
        pToolbox->ScrollToItem(pRow, true);
        // The row's field is there once the scroll has arrived and the rows are laid out again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                pToolbox->viewport()->repaint();
                return pToolbox->verticalScrollBar()->value() == pToolbox->m_nScrollTarget &&
                       qobject_cast<QDoubleSpinBox*>(pRow->GetFocusWidget()) != nullptr;
            },
            5000));
        QDoubleSpinBox* pField = qobject_cast<QDoubleSpinBox*>(pRow->GetFocusWidget());
        pField->setFocus();
        pField->selectAll();
        QTest::keyClicks(pField, szValue);
        QTest::keyClick(pField, Qt::Key_Return);
        ASSERT_TRUE(WaitForSettledTree(*m_pWindow, rModel));
    }
    // The tool tip the row's name shows when the pointer rests on it.
    QString RowTip(CScrollableToolboxItem* pRow)
    {
        CScrollableToolbox* pToolbox = m_pWindow->GetPropertyBar()->GetToolbox();
        pToolbox->ScrollToItem(pRow, true);
        // The row is where it shows once the scroll has arrived and the rows are laid out again.
        QScrollBar* pScroll = pToolbox->verticalScrollBar();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pScroll->value() == pToolbox->m_nScrollTarget; }, 5000));
        pToolbox->viewport()->repaint();
        QTest::qWait(0);
        const QPoint cName(pRow->m_rcDisplay.left() + 12, pRow->m_rcDisplay.center().y());
        EXPECT_TRUE(pToolbox->viewport()->rect().contains(cName));
        QHelpEvent cHelp(QEvent::ToolTip, cName, pToolbox->viewport()->mapToGlobal(cName));
        QApplication::sendEvent(pToolbox->viewport(), &cHelp);
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000))
            return QString();
        const QString strTip = QToolTip::text();
        QToolTip::hideText();
        return strTip;
    }
    QMdiSubWindow* CurrentSubWindow() { return m_pWindow->GetMdiArea()->currentSubWindow(); }

    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

TEST_F(FirstUseUserTest, TreesStayTabsAreOpenedOnceAndNumberedWhenUntitled)
{
    OpenWindow();
    const QString strFirst = SaplingCopy("First.gxm");
    const QString strSecond = SaplingCopy("Second.gxm");
    ASSERT_FALSE(strFirst.isEmpty());
    ASSERT_FALSE(strSecond.isEmpty());
    // The console starts with the banner and no empty lines.
    const std::string strStart = Console().substr(0, Console().find("Ready."));
    EXPECT_EQ(strStart.find("&gt;&nbsp;<br/>"), std::string::npos) << strStart;

    // Ctrl+W on one of two trees: the other stays a tab that fills the tab area.
    ASSERT_TRUE(m_pWindow->OpenModelFile(strFirst, false, false));
    ASSERT_TRUE(m_pWindow->OpenModelFile(strSecond, false, false));
    EXPECT_NE(Console().find("Opened '" + strSecond.toStdString() + "' ("), std::string::npos) << Console();
    QTest::keyClick(CurrentSubWindow()->widget(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pWindow->GetMdiArea()->subWindowList().size() == 1; }, 5000));
    QTest::qWait(0);
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"First.gxm[*]"}));
    EXPECT_TRUE(EveryTabFills(*m_pWindow));
    EXPECT_NE(Console().find("Closed '" + strSecond.toStdString() + "' ("), std::string::npos) << Console();

    // The first file again from the recent-file entries of the File menu: its tab comes to the front,
    // no second window opens.
    ASSERT_TRUE(m_pWindow->OpenModelFile(strSecond, false, false));
    QAction* pRecent = nullptr;
    for (QAction* pAction : m_pWindow->findChildren<QAction*>())
        if (pAction->data().toString() == strFirst)
            pRecent = pAction;
    ASSERT_NE(pRecent, nullptr);
    pRecent->trigger();
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"First.gxm[*]", "Second.gxm[*]"}));
    ASSERT_NE(CurrentSubWindow(), nullptr);
    EXPECT_EQ(CurrentSubWindow()->windowTitle(), "First.gxm[*]");
    // The same file by another spelling of its path counts too.
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_cModels.path() + "/./Second.gxm", false, false));
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"First.gxm[*]", "Second.gxm[*]"}));
    EXPECT_EQ(CurrentSubWindow()->windowTitle(), "Second.gxm[*]");

    // Untitled trees (a template opened as a new tree) are numbered; a freed title is given again.
    ASSERT_TRUE(m_pWindow->OpenModelFile(strFirst, true, false));
    ASSERT_TRUE(m_pWindow->OpenModelFile(strFirst, true, false));
    EXPECT_EQ(SubWindowTitles(*m_pWindow),
              QStringList({"First.gxm[*]", "Second.gxm[*]", "New Grovix[*]", "New Grovix 2[*]"}));
    EXPECT_NE(Console().find("Loaded template '" + strFirst.toStdString() + "' ("), std::string::npos);
    EXPECT_TRUE(EveryTabFills(*m_pWindow));

    // Exiting with modified trees: each question shows over trees that are still tabs.
    for (QMdiSubWindow* pSubWindow : m_pWindow->GetMdiArea()->subWindowList())
    {
        m_pWindow->GetMdiArea()->setActiveSubWindow(pSubWindow);
        ASSERT_NE(Current(), nullptr);
        Current()->m_bModified = true;
    }
    QStringList astrQuestions;
    QTimer cAnswer;
    QObject::connect(&cAnswer, &QTimer::timeout,
                     [&]
                     {
                         QMessageBox* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         if (pBox == nullptr)
                             return;
                         astrQuestions << pBox->text().section('\n', 0, 0) +
                                              (CurrentFills(*m_pWindow) ? "" : " (not a tab)");
                         for (QAbstractButton* pButton : pBox->buttons())
                             if (pButton->text() == "&No")
                                 pButton->click();
                     });
    cAnswer.start(5);
    EXPECT_TRUE(m_pWindow->close());
    cAnswer.stop();
    astrQuestions.sort();
    EXPECT_EQ(astrQuestions, QStringList({"The tree [First.gxm] has been modified.",
                                          "The tree [Second.gxm] has been modified.",
                                          "This tree has been modified.", "This tree has been modified."}));
}

TEST_F(FirstUseUserTest, AutosaveCopiesOnlyModifiedTreesAndKeepsOutOfTheProgramsFolders)
{
    OpenWindow();
    const QString strModel = SaplingCopy("Oak.gxm");
    ASSERT_FALSE(strModel.isEmpty());
    ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
    const QString strBeside = m_cModels.filePath("~Oak.gxb");

    // A tree as it was opened, or with its edits undone, gets no copy.
    m_pWindow->SlotAutoSave();
    EXPECT_FALSE(QFile::exists(strBeside));
    ASSERT_NO_FATAL_FAILURE(EditTheStemsStartAngle(Current()->m_cTreeModel, "0.3"));
    ASSERT_TRUE(Current()->m_bModified) << "the typed value is an edit";
    QTest::keyClick(CurrentSubWindow()->widget(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Current()->m_bModified; }, 5000)) << "Ctrl+Z undid it";
    m_pWindow->SlotAutoSave();
    EXPECT_FALSE(QFile::exists(strBeside));
    EXPECT_FALSE(QSettings().contains("LastBackupFile"));
    // Modified, in a folder of the user's: the copy goes beside the model.
    ASSERT_NO_FATAL_FAILURE(EditTheStemsStartAngle(Current()->m_cTreeModel, "0.3"));
    ASSERT_TRUE(Current()->m_bModified);
    m_pWindow->SlotAutoSave();
    EXPECT_TRUE(QFile::exists(strBeside));
    EXPECT_EQ(QSettings().value("LastBackupFile").toString(), strBeside);

    // Ctrl+S says what it wrote.
    QTest::keyClick(CurrentSubWindow()->widget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Current()->m_bModified; }, 5000));
    EXPECT_NE(Console().find("Saved '" + strModel.toStdString() + "' ("), std::string::npos) << Console();

    // A shipped sample: its copy goes to the user's data folder, never into the samples.
    const QString strSample =
        QDir(QString(GROVIX_TEST_DATA_DIR) + "/../../samples").absoluteFilePath("Sapling.gxm");
    const QString strInSamples = QFileInfo(strSample).absolutePath() + "/~Sapling.gxb";
    ASSERT_FALSE(QFile::exists(strInSamples));
    ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    ASSERT_NO_FATAL_FAILURE(EditTheStemsStartAngle(Current()->m_cTreeModel, "0.3"));
    ASSERT_TRUE(Current()->m_bModified);
    m_pWindow->SlotAutoSave();
    const QString strData = DataFolderCopyPath(strSample);
    const bool bWroteIntoSamples = QFile::exists(strInSamples);
    if (bWroteIntoSamples)
        QFile::remove(strInSamples);
    EXPECT_FALSE(bWroteIntoSamples);
    EXPECT_TRUE(strData.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    EXPECT_TRUE(QFile::exists(strData));
    EXPECT_EQ(QSettings().value("LastBackupFile").toString(), strData);
    // Closing the tree without saving deletes its copy.
    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = "&No";
    QTest::keyClick(CurrentSubWindow()->widget(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pWindow->GetMdiArea()->subWindowList().size() == 1; }, 5000));
    EXPECT_FALSE(QFile::exists(strData));
}

// The wheel over the tree's view: rolled toward the user it takes the camera back, as in the common 3D
// packages; "Reverse zooming" in the preferences turns that round.
TEST_F(FirstUseUserTest, TheWheelRolledTowardTheUserZoomsOutUnlessReversed)
{
    OpenWindow();
    ASSERT_TRUE(m_pWindow->OpenModelFile(SaplingCopy("Wheel.gxm"), false, false));
    CDisplaySystemWidget* pView = nullptr;
    for (CDisplaySystemWidget* pCandidate : CurrentSubWindow()->findChildren<CDisplaySystemWidget*>())
        if (pCandidate->isVisible())
            pView = pCandidate;
    ASSERT_NE(pView, nullptr);
    // Once the view has drawn its first real frame, the console tells how long that took.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            pView->grabFramebuffer();
            return Console().find("View of 'Wheel.gxm") != std::string::npos;
        },
        30000));
    EXPECT_NE(Console().find("first frame "), std::string::npos) << Console();
    // ... and what of it went to building shader programs and uploading textures.
    EXPECT_NE(Console().find(" shader programs "), std::string::npos) << Console();
    EXPECT_NE(Console().find(" textures "), std::string::npos) << Console();
    Eye3dCamera* pCamera = Current()->Get3dDisplaySystem()->GetProjection(2)->GetCamera();
    ASSERT_NE(pCamera, nullptr);
    auto Distance = [&]
    {
        EyeMatrix4 m;
        m.SetIdentity();
        pCamera->GetMatrix(m);
        return MatrixColumn(m, 3).Length();
    };
    auto RollTowardTheUser = [&]
    {
        const QPointF cCentre(pView->width() / 2.0, pView->height() / 2.0);
        QWheelEvent cWheel(cCentre, pView->mapToGlobal(cCentre.toPoint()), QPoint(), QPoint(0, -120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pView, &cWheel);
    };
    const float fStart = Distance();
    RollTowardTheUser();
    const float fOut = Distance();
    EXPECT_GT(fOut, fStart * 1.01f) << "rolled toward the user, the wheel zooms out";

    CModalAnswerer cAnswerer;
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    { pDialog->findChild<QCheckBox*>("m_pwReverseZooming")->setChecked(true); };
    m_pWindow->findChild<QAction*>("actionPreferences")->trigger();
    ASSERT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"AppPreferences|Preferences"});
    EXPECT_TRUE(m_pWindow->GetPreferences().m_bReverseZooming);
    RollTowardTheUser();
    EXPECT_LT(Distance(), fOut * 0.99f) << "reversed, it zooms in";
    Eye3dCamera::SetNavigationOptions(false, false, false);
}

// Resting the pointer on a row's name in the property bar shows its whole name, what the value does
// (the help of the property's own record) and the range its value is kept in (from the property's own
// bounds); a typed value outside the range shows as the value kept at once.
TEST_F(FirstUseUserTest, RowNamesTellTheirMeaningAndRangeInTheirToolTips)
{
    OpenWindow();
    ASSERT_TRUE(m_pWindow->OpenModelFile(SaplingCopy("Tips.gxm"), false, false));
    CTreeModel& rModel = Current()->m_cTreeModel;
    ASSERT_NO_FATAL_FAILURE(SelectOnlyTheStem(rModel));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    CScrollableToolbox* pToolbox = pBar->GetToolbox();

    // A number row and a curve row whose values are bounded on both sides.
    ASSERT_FALSE(pBar->GetRows().empty());
    CScrollableToolboxItem* apRows[2] = {nullptr, nullptr};
    for (const auto& [strKey, pRow] : pBar->GetRows())
    {
        EyeProperty* pProperty = pRow->GetProperty();
        if (pProperty == nullptr || !pRow->m_vChildren.isEmpty())
            continue;
        float fMin = 0.0f, fMax = 0.0f;
        if (pProperty->IsSplineProperty())
        {
            const CSplineProperty* pCurve = static_cast<const CSplineProperty*>(pProperty);
            if (apRows[1] == nullptr && pCurve->m_fValueMin > -FLT_MAX && pCurve->m_fValueMax < FLT_MAX)
                apRows[1] = pRow;
        }
        else if (apRows[0] == nullptr &&
                 (pProperty->GetType() == EyeProperty::eReal ||
                  pProperty->GetType() == EyeProperty::eInteger) &&
                 pProperty->GetClamp(fMin, fMax) == 3)
            apRows[0] = pRow;
    }
    for (CScrollableToolboxItem* pRow : apRows)
    {
        ASSERT_NE(pRow, nullptr);
        const QString strTip = RowTip(pRow);
        EyeProperty* pProperty = pRow->GetProperty();
        EXPECT_TRUE(strTip.startsWith(QString::fromStdString(pProperty->GetLabel()))) << strTip.toStdString();
        EXPECT_TRUE(strTip.contains(" from ") && strTip.contains(" to ")) << strTip.toStdString();
    }

    // The rows a new user meets first on a trunk tell what they do, with the unit where there is one, and
    // their range; rows without a bound (nullptr) state none, rather than one that is not kept.
    struct SCase
    {
        const char* szRow;
        const char* szMeaning;
        const char* szRange;
    };
    const SCase aCases[] = {
        {"Generation:Classic:Frequency", "How many children each parent gets", "Value at least 0."},
        {"Generation:Classic:Orientation:Sweep", "part of a full turn", nullptr},
        {"Generation:Shared:Boundaries:First", "from its base (0) to its tip (1)", nullptr},
        {"Spine:Orientation:Start angle", "0.5 square to it", "Value from 0 to 1;"},
        {"Spine:Length:Absolute", "in the model's units", "Value at least 0."},
        {"Skin:Radius:Absolute", "in the model's units", "Value at least 0."},
    };
    for (const SCase& c : aCases)
    {
        auto it = pBar->GetRows().find(c.szRow);
        ASSERT_NE(it, pBar->GetRows().end()) << c.szRow;
        const QString strTip = RowTip(it->second);
        EXPECT_TRUE(strTip.contains(c.szMeaning)) << c.szRow << ": " << strTip.toStdString();
        if (c.szRange != nullptr)
            EXPECT_TRUE(strTip.contains(c.szRange)) << c.szRow << ": " << strTip.toStdString();
        else
            EXPECT_FALSE(strTip.contains("\nValue ") || strTip.contains("\nVariance ") ||
                         strTip.contains("\nA number ") || strTip.contains("\nA whole number "))
                << c.szRow << ": " << strTip.toStdString();
    }

    // "Start angle" typed as 60 (degrees, as a new user may think): the field shows the 1 it was kept
    // at as soon as Return is pressed, and the tip has said why.
    CScrollableToolboxItem* pStart = pBar->GetRows().at("Spine:Orientation:Start angle");
    pToolbox->ScrollToItem(pStart, true);
    QTest::qWait(0);
    QDoubleSpinBox* pField = qobject_cast<QDoubleSpinBox*>(pStart->GetFocusWidget());
    ASSERT_NE(pField, nullptr);
    pField->setFocus();
    pField->selectAll();
    QTest::keyClicks(pField, "60");
    QTest::keyClick(pField, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(pField->value(), 1.0);
    EXPECT_EQ(pField->text(), QString("1"));
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(pStart->GetProperty())->m_fValue, 1.0f);
}

// The rows of the other kinds a user meets in the samples tell their meaning and range too: one generator
// of each kind selected, the tool tip of one of its rows.
TEST_F(FirstUseUserTest, RowsOfEveryKindTellTheirMeaningAndRangeInTheirToolTips)
{
    OpenWindow();
    struct SRow
    {
        const char* szKind;
        const char* szRow;
        const char* szMeaning;
        const char* szRange;
    };
    const struct
    {
        const char* szSample;
        std::vector<SRow> vRows;
    } aCases[] = {
        {"Cactus.gxm",
         {{"Fin", "Lighting:Match surface", "toward their parent's surface normal", "Value from 0 to 1;"}}},
        {"SmoothCactus.gxm",
         {{"Cap", "Cap:Scale", "the texture spans the cap", "Value from 0 to 1;"},
          {"Cage", "Subdivision:Level", "control mesh is subdivided", "A whole number from 0 to 12;"}}},
        {"ZoneShoots.gxm",
         {{"Zone", "Placement:Radius", "The radius of the zone's disc", "Value at least 0."}}},
        {"LimbMeshes.gxm",
         {{"BranchMesh", "Weld:Geometry:Segments", "rings the welded band is cut into",
           "Value from 1 to 15;"}}},
        {"Decals.gxm",
         {{"Decal", "Decal:Height:Zero", "leaves the decal on its surface", "Value from 0 to 1;"}}},
        {"Stitched.gxm",
         {{"Stitch", "Lightmap:Weight", "each stitch gets in the exported lightmap", "Value at least 0."}}},
        {"SubDivTree.gxm", {{"SubDiv", "Spine:Start angle", "0 to 180 degrees", "Value from 0 to 1;"}}},
        {"ScannedTrunk.gxm",
         {{"Conversion-Tools", "Region:Clearance", "multiples of the curve's radius",
           "A number at least 0."}}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szSample);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), c.szSample), false, false));
        CTreeModel& rModel = Current()->m_cTreeModel;
        // The bar is built again as the tree settles: the rows are read once it has.
        ASSERT_TRUE(WaitForSettledTree(*m_pWindow, rModel));
        for (const SRow& r : c.vRows)
        {
            SCOPED_TRACE(r.szKind);
            CGenerator* pKind = nullptr;
            for (CGenerator* pGenerator : rModel.m_vGenerators)
                if (pKind == nullptr && pGenerator->GetTemplateNode() != nullptr &&
                    pGenerator->GetTemplateNode()->GetClassName() == r.szKind)
                    pKind = pGenerator;
            ASSERT_NE(pKind, nullptr);
            ASSERT_NO_FATAL_FAILURE(SelectOnly(rModel, pKind));
            // (The bar builds the generator's rows after the selection.)
            CPropertyBar* pBar = m_pWindow->GetPropertyBar();
            ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->GetRows().count(r.szRow) == 1u; }, 5000))
                << r.szRow;
            const QString strTip = RowTip(pBar->GetRows().find(r.szRow)->second);
            EXPECT_TRUE(strTip.contains(r.szMeaning)) << r.szRow << ": " << strTip.toStdString();
            EXPECT_TRUE(strTip.contains(r.szRange)) << r.szRow << ": " << strTip.toStdString();
        }
        // The sample is closed before the next one opens.
        QTest::keyClick(CurrentSubWindow()->widget(), Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m_pWindow->GetMdiArea()->subWindowList().isEmpty(); }, 5000));
    }
}

// The first export and save dialogs: an export starts beside the model and proposes its name; the save
// of an untitled tree proposes the name its tab shows, in a folder that exists.
TEST_F(FirstUseUserTest, FileDialogsStartBesideTheModelAndProposeTheTreesName)
{
    OpenWindow();
    ASSERT_TRUE(m_pWindow->OpenModelFile(SaplingCopy("Oak.gxm"), false, false));
    CModalAnswerer cAnswerer;
    m_pWindow->findChild<QAction*>("actionExport")->trigger();
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_EQ(cAnswerer.m_astrDialogFolders.value(0), QDir(m_cModels.path()).absolutePath());
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs[0].section('|', 3).startsWith("Oak."))
        << cAnswerer.m_astrFileDialogs[0].toStdString();

    ASSERT_TRUE(m_pWindow->OpenModelFile(m_cModels.filePath("Oak.gxm"), true, false));
    ASSERT_EQ(CurrentSubWindow()->windowTitle(), "New Grovix[*]");
    m_pWindow->findChild<QAction*>("actionSaveAs")->trigger();
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 2);
    EXPECT_EQ(cAnswerer.m_astrFileDialogs[1].section('|', 3), "New Grovix")
        << cAnswerer.m_astrFileDialogs[1].toStdString();
    EXPECT_TRUE(QFileInfo(cAnswerer.m_astrDialogFolders.value(1)).isDir())
        << cAnswerer.m_astrDialogFolders.value(1).toStdString();
}

// On a first start (no saved layout) at 1280x800, the trunk's first group shows its rows, and so does a
// group far down the list once its header is clicked: the group headers pinned above and below it
// leave most of the property bar to the open group.
TEST_F(FirstUseUserTest, TheOpenGroupOfASelectedGeneratorShowsItsRowsAt1280x800)
{
    OpenWindow();
    m_pWindow->setWindowState(Qt::WindowNoState);
    m_pWindow->setGeometry(0, 0, 1280, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pWindow->frameGeometry().height() <= 800; }, 3000));
    ASSERT_TRUE(m_pWindow->OpenModelFile(SaplingCopy("Trunk.gxm"), false, false));
    CTreeModel& rModel = Current()->m_cTreeModel;
    ASSERT_NO_FATAL_FAILURE(SelectOnlyTheStem(rModel));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    CScrollableToolbox* pToolbox = pBar->GetToolbox();
    ASSERT_GT(pToolbox->GetItems().size(), 10) << "the trunk shows its many groups";
    pToolbox->ScrollToItem(nullptr, true);
    pToolbox->viewport()->repaint();
    QTest::qWait(50);

    // The rows of a group, and those of them that show whole between the headers pinned above and
    // below it.
    const int nRow = g_nToolboxRowHeight;
    auto CountRows = [&](CScrollableToolboxItem* pGroup, int& rnRows, int& rnShown)
    {
        rnRows = rnShown = 0;
        std::vector<CScrollableToolboxItem*> vItems{pGroup};
        while (!vItems.empty())
        {
            CScrollableToolboxItem* pItem = vItems.back();
            vItems.pop_back();
            if (!pItem->m_vChildren.isEmpty())
            {
                vItems.insert(vItems.end(), pItem->m_vChildren.begin(), pItem->m_vChildren.end());
                continue;
            }
            ++rnRows;
            const QRect& rc = pItem->m_rcDisplay;
            if (rc.top() >= pToolbox->m_nStackTop && rc.bottom() <= pToolbox->m_nStackBottom &&
                pToolbox->viewport()->rect().contains(rc))
                ++rnShown;
        }
    };
    int nRows = 0, nShown = 0;
    CountRows(pToolbox->GetItems().front(), nRows, nShown);
    EXPECT_GE(pToolbox->m_nStackBottom - pToolbox->m_nStackTop, 8 * nRow)
        << "the open group gets " << pToolbox->m_nStackBottom - pToolbox->m_nStackTop << " of "
        << pToolbox->viewport()->height() << " pixels";
    EXPECT_GE(nShown, std::min(nRows, 8)) << nRows << " rows in the first group";

    // A click on the shown header of the group with the most rows in the last third of the list.
    // (The bar settles its rows after the selection: wait for the last header's button.)
    const QVector<CScrollableToolboxItem*>& vGroups = pToolbox->GetItems();
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            return qobject_cast<QPushButton*>(
                       pToolbox->viewport()->childAt(vGroups.last()->m_rcDisplay.center())) != nullptr;
        },
        5000));
    CScrollableToolboxItem* pLate = nullptr;
    QPushButton* pHeader = nullptr;
    int nLateRows = 0;
    for (int n = vGroups.size() * 2 / 3; n < vGroups.size(); ++n)
    {
        const QPoint cCentre = vGroups[n]->m_rcDisplay.center();
        QPushButton* pButton = qobject_cast<QPushButton*>(pToolbox->viewport()->childAt(cCentre));
        CountRows(vGroups[n], nRows, nShown);
        if (pButton != nullptr && pButton->text() == vGroups[n]->m_strName &&
            pToolbox->viewport()->rect().contains(cCentre) && nRows > nLateRows)
        {
            pLate = vGroups[n];
            pHeader = pButton;
            nLateRows = nRows;
        }
    }
    ASSERT_NE(pLate, nullptr) << "a header of the last third shows";
    QTest::mouseClick(pHeader, Qt::LeftButton);
    QScrollBar* pScroll = pToolbox->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pScroll->value() == pToolbox->m_nScrollTarget; }, 5000));
    pToolbox->viewport()->repaint();
    QTest::qWait(50);
    CountRows(pLate, nRows, nShown);
    EXPECT_GE(pToolbox->m_nStackBottom - pToolbox->m_nStackTop, 8 * nRow)
        << pLate->m_strName.toStdString() << " gets " << pToolbox->m_nStackBottom - pToolbox->m_nStackTop
        << " of " << pToolbox->viewport()->height() << " pixels";
    EXPECT_GE(nShown, std::min(nRows, 8)) << nRows << " rows in " << pLate->m_strName.toStdString();
    // The headers pinned at the top lie one under the other, each where it shows.
    int nPinned = 0;
    for (CScrollableToolboxItem* pGroup : vGroups)
        if (pGroup->m_rcDisplay.top() >= 0 && pGroup->m_rcDisplay.bottom() < pToolbox->m_nStackTop)
        {
            EXPECT_EQ(pGroup->m_rcDisplay.top(), nPinned * nRow) << pGroup->m_strName.toStdString();
            ++nPinned;
        }
    EXPECT_GT(nPinned, 0);
}

// The programs the first frame of a tree builds are in the shader cache file as soon as that frame is
// drawn, not only when the program ends: the next start (here a second window after the cache was
// emptied) draws its first frame from them without building any.
TEST_F(FirstUseUserTest, TheFirstFrameStoresTheProgramsItBuiltForTheNextStart)
{
    OpenWindow();
    ASSERT_TRUE(m_pWindow->MakeSharedGLContextCurrent());
    if (!AreProgramBinariesSupported())
        GTEST_SKIP() << "the driver offers no program binary format";
    ClearShaderCache(false);
    const QString strCache = QString::fromStdString(GetShaderCachePath());
    ASSERT_FALSE(QFile::exists(strCache));
    const QString strModel = SaplingCopy("Stored.gxm");
    // The first real frame of the model's view, told by its console line.
    const auto DrawFirstFrame = [&]() -> bool
    {
        if (!m_pWindow->OpenModelFile(strModel, false, false))
            return false;
        CDisplaySystemWidget* pView = nullptr;
        for (CDisplaySystemWidget* pCandidate : CurrentSubWindow()->findChildren<CDisplaySystemWidget*>())
            if (pCandidate->isVisible())
                pView = pCandidate;
        if (pView == nullptr)
            return false;
        return QTest::qWaitFor(
            [&]
            {
                pView->grabFramebuffer();
                return Console().find("View of 'Stored.gxm") != std::string::npos;
            },
            30000);
    };
    const int nBuiltBefore = GetBuiltProgramCount();
    ASSERT_TRUE(DrawFirstFrame());
    ASSERT_GT(GetBuiltProgramCount(), nBuiltBefore);
    ASSERT_TRUE(QFile::exists(strCache)) << "the cache file waits for the end of the run";
    QByteArray aStored;
    {
        QFile cFile(strCache);
        ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
        aStored = cFile.readAll();
    }

    // The end of this run empties the cache; the next start finds what the first frame stored.
    EXPECT_TRUE(m_pWindow->close());
    m_pScope.reset();
    m_pWindow.reset();
    {
        QFile cFile(strCache);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cFile.write(aStored);
    }
    OpenWindow();
    ASSERT_TRUE(m_pWindow->MakeSharedGLContextCurrent());
    ASSERT_TRUE(GetShaderCacheEntries().empty());
    LoadShaderCache();
    ASSERT_FALSE(GetShaderCacheEntries().empty());
    QOpenGLContext::currentContext()->doneCurrent();
    const int nBuiltAtStart = GetBuiltProgramCount();
    ASSERT_TRUE(DrawFirstFrame());
    EXPECT_EQ(GetBuiltProgramCount(), nBuiltAtStart) << Console();
}

// A start without a model prepares the programs of the tree views while the user chooses what to open
// (the status bar says so), without a tab of its own; the first model's first frame then builds none.
TEST_F(FirstUseUserTest, AStartWithoutAModelPreparesTheTreeProgramsBeforeOneOpens)
{
    OpenWindow(true);
    ASSERT_TRUE(m_pWindow->MakeSharedGLContextCurrent());
    ClearShaderCache(false);
    QOpenGLContext::currentContext()->doneCurrent();
    QStringList astrStatus;
    QStatusBar* pStatus = m_pWindow->findChild<QStatusBar*>("statusBar");
    ASSERT_NE(pStatus, nullptr);
    QObject::connect(pStatus, &QStatusBar::messageChanged,
                     [&](const QString& strMessage) { astrStatus << strMessage; });
    const int nBuiltBefore = GetBuiltProgramCount();
    // (Test runs keep the start dialog itself away.)
    m_pWindow->ShowStartDialogIfWanted(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GetBuiltProgramCount() > nBuiltBefore; }, 20000))
        << "nothing is prepared before a model opens";
    EXPECT_TRUE(m_pWindow->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(Console().find("View of 'Sapling.gxm"), std::string::npos) << "the hidden view reports nothing";
    EXPECT_FALSE(astrStatus.filter("Preparing the shaders").isEmpty()) << astrStatus.join('|').toStdString();
    EXPECT_EQ(pStatus->currentMessage(), QString());

    const int nPrepared = GetBuiltProgramCount();
    ASSERT_TRUE(m_pWindow->OpenModelFile(SaplingCopy("Prepared.gxm"), false, false));
    CDisplaySystemWidget* pView = nullptr;
    for (CDisplaySystemWidget* pCandidate : CurrentSubWindow()->findChildren<CDisplaySystemWidget*>())
        if (pCandidate->isVisible())
            pView = pCandidate;
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            pView->grabFramebuffer();
            return Console().find("View of 'Prepared.gxm") != std::string::npos;
        },
        30000));
    EXPECT_EQ(GetBuiltProgramCount(), nPrepared) << Console();
}

// A model just opened: until the view's first real frame its plain grey frames say that the view is
// being prepared (a grey view of several seconds without a word looked hung); then the tree shows.
TEST_F(FirstUseUserTest, AFreshViewSaysItIsBeingPreparedUntilItsFirstFrame)
{
    OpenWindow();
    ASSERT_TRUE(m_pWindow->OpenModelFile(SaplingCopy("Fresh.gxm"), false, false));
    CDisplaySystemWidget* pView = nullptr;
    for (CDisplaySystemWidget* pCandidate : CurrentSubWindow()->findChildren<CDisplaySystemWidget*>())
        if (pCandidate->isVisible())
            pView = pCandidate;
    ASSERT_NE(pView, nullptr);
    ASSERT_GT(pView->GetStartFrames(), 0);
    // The light pixels of the text about the middle of the grey picture.
    const auto TextPixels = [](const QImage& cPicture)
    {
        int nText = 0;
        for (int y = cPicture.height() / 2 - 10; y < cPicture.height() / 2 + 10; ++y)
            for (int x = 0; x < cPicture.width(); ++x)
            {
                const QColor c = cPicture.pixelColor(x, y);
                nText += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
            }
        return nText;
    };
    const QImage cStart = pView->grabFramebuffer();
    ASSERT_FALSE(cStart.isNull());
    EXPECT_EQ(cStart.pixelColor(2, 2), QColor(102, 102, 102)) << "a plain grey start frame";
    EXPECT_GT(TextPixels(cStart), 20) << "the start frame names what is going on";
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            pView->grabFramebuffer();
            return Console().find("View of 'Fresh.gxm") != std::string::npos;
        },
        30000));
    EXPECT_EQ(pView->GetStartFrames(), 0);
    EXPECT_NE(pView->grabFramebuffer().pixelColor(2, 2), QColor(102, 102, 102)) << "the tree's own view";
}

// Keys typed into a file dialog before it has the keyboard focus come from the X server addressed to
// the main window, which the dialog blocks: they reach the dialog's name field instead of being dropped,
// both when they were waiting behind the shortcut that opened it (typed while the window was busy) and
// when they arrive while it opens.
TEST_F(FirstUseUserTest, KeysTypedWhileAFileDialogOpensReachItsNameField)
{
    OpenWindow();
    ASSERT_TRUE(m_pWindow->OpenModelFile(SaplingCopy("Typed.gxm"), false, false));
    // Read once the keys have arrived (or after a few seconds), then cancelled.
    QString strName;
    int nPolls = 0;
    QTimer cWatch;
    QObject::connect(&cWatch, &QTimer::timeout,
                     [&]
                     {
                         QWidget* pModal = QApplication::activeModalWidget();
                         QLineEdit* pName =
                             pModal != nullptr ? pModal->findChild<QLineEdit*>("fileNameEdit") : nullptr;
                         if (pName == nullptr)
                             return;
                         if (pName->text() != "abc" && ++nPolls < 150)
                             return;
                         strName = pName->text();
                         static_cast<QDialog*>(pModal)->reject();
                     });
    cWatch.start(20);
    for (const bool bBehindTheShortcut : {true, false})
    {
        SCOPED_TRACE(bBehindTheShortcut ? "behind the shortcut" : "while it opens");
        strName.clear();
        nPolls = 0;
        if (bBehindTheShortcut)
        {
            // Ctrl+Shift+S ("Save as...") and the name, all before the event loop sees any of them.
            ASSERT_TRUE(SendXKeys(m_pWindow->winId(), "s", ControlMask | ShiftMask));
            ASSERT_TRUE(SendXKeys(m_pWindow->winId(), "abc"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !strName.isEmpty(); }, 10000));
        }
        else
        {
            // The dialog opens before the event loop has seen the keys.
            ASSERT_TRUE(SendXKeys(m_pWindow->winId(), "abc"));
            m_pWindow->findChild<QAction*>("actionSaveAs")->trigger();
        }
        EXPECT_EQ(strName, "abc");
    }
}

// Delete on a generator asks about lost node edits only when one of its nodes holds a real edit: an
// untouched generator, or one whose nodes hold only neutral records (what a visit of a freehand tool
// leaves), goes without a question.
TEST_F(FirstUseUserTest, DeleteAsksAboutLostEditsOnlyWhenANodeWasReallyEdited)
{
    OpenWindow();
    enum EEdit
    {
        eNone,
        eNeutralRecords,
        eOffset,
    };
    const struct
    {
        const char* m_szName;
        EEdit m_eEdit;
        bool m_bAsks;
    } aCases[] = {
        {"never edited", eNone, false},
        {"neutral records only", eNeutralRecords, false},
        {"one node moved", eOffset, true},
    };
    int nCase = 0;
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        const QString strFile = SaplingCopy(QString("Delete%1.gxm").arg(nCase++));
        ASSERT_FALSE(strFile.isEmpty());
        ASSERT_TRUE(m_pWindow->OpenModelFile(strFile, false, false));
        ASSERT_NE(Current(), nullptr);
        CTreeModel& rModel = Current()->m_cTreeModel;
        ASSERT_TRUE(WaitForSettledTree(*m_pWindow, rModel, [] { return true; }));
        // A generator without children, so that only its own nodes count.
        CGenerator* pVictim = nullptr;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            std::vector<CGenerator*> vChildren;
            rModel.GetChildren(pGenerator, vChildren);
            if (vChildren.empty() && !pGenerator->GetNodes().empty())
                pVictim = pGenerator;
        }
        ASSERT_NE(pVictim, nullptr);
        ASSERT_EQ(pVictim->CountEditedNodes(), 0u);
        CNode* pNode = pVictim->GetNodes().front();
        if (rCase.m_eEdit == eNeutralRecords)
        {
            pNode->EnsureCommonEdit(CNode::eEditX);
            if (pNode->m_pFreeHand == nullptr)
                pNode->m_pFreeHand = new SFreeHandData();
        }
        else if (rCase.m_eEdit == eOffset)
            pNode->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.5f);
        const std::string strName = pVictim->GetName();
        const auto Exists = [&]
        {
            for (CGenerator* pGenerator : rModel.m_vGenerators)
                if (pGenerator->GetName() == strName)
                    return true;
            return false;
        };

        CModalAnswerer cAnswer;
        cAnswer.m_strButton = "No";
        QOpenGLWidget* pView = m_pWindow->GetGenerationEditor()->GetWidget();
        pView->setFocus();
        rModel.SetAllSelected(false, true);
        pVictim->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        QTest::keyClick(pView, Qt::Key_Delete);
        if (rCase.m_bAsks)
        {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !cAnswer.m_astrBoxes.isEmpty(); }, 5000));
            EXPECT_EQ(cAnswer.m_astrBoxes.front().toStdString(),
                      "Confirm Node Edit Loss|Warning: this action will result in the loss of 1 "
                      "node/freehand edit.");
            EXPECT_TRUE(Exists()) << "No keeps the generator";
        }
        else
        {
            QTest::qWait(50);
            EXPECT_TRUE(cAnswer.m_astrBoxes.isEmpty()) << cAnswer.m_astrBoxes.join('\n').toStdString();
            EXPECT_FALSE(Exists());
        }
        ASSERT_TRUE(WaitForSettledTree(*m_pWindow, rModel, [] { return true; }));
    }
}

// A template added to the open tree from the templates menu, and an export from the File menu, each
// say so in the console with the file and the time taken, as opening, saving and closing do.
TEST_F(FirstUseUserTest, AddingATemplateAndExportingEachWriteOneConsoleLine)
{
    OpenWindow();
    const QString strFile = SaplingCopy("Host.gxm");
    ASSERT_FALSE(strFile.isEmpty());
    ASSERT_TRUE(m_pWindow->OpenModelFile(strFile, false, false));
    ASSERT_NE(Current(), nullptr);
    CTreeModel& rModel = Current()->m_cTreeModel;
    ASSERT_TRUE(WaitForSettledTree(*m_pWindow, rModel, [] { return true; }));
    QTemporaryDir cTemplates;
    ASSERT_TRUE(cTemplates.isValid());
    const QString strTemplate = cTemplates.filePath("Little_tree.gxt");
    SelectOnlyTheStem(rModel);
    ASSERT_TRUE(Current()->SaveAsTemplate(strTemplate.toStdString()));
    rModel.SetAllSelected(false, true);
    m_pWindow->SelectionChanged(false);
    m_pWindow->GetGenerationEditor()->SetTemplateFolder(cTemplates.path());
    const size_t nGenerators = rModel.m_vGenerators.size();
    const std::string strLine =
        "Added template '" + QDir::toNativeSeparators(strTemplate).toStdString() + "' (";
    ASSERT_EQ(Console().find(strLine), std::string::npos);

    QMenu cMenu;
    ASSERT_TRUE(CTreeWindow::s_fnBuildTemplateMenu);
    CTreeWindow::s_fnBuildTemplateMenu(&cMenu);
    QAction* pTemplate = nullptr;
    for (QAction* pAction : cMenu.actions())
        if (pAction->data().toString() == strTemplate)
            pTemplate = pAction;
    ASSERT_NE(pTemplate, nullptr);
    pTemplate->trigger();
    EXPECT_GT(rModel.m_vGenerators.size(), nGenerators);
    const size_t nAt = Console().find(strLine);
    EXPECT_NE(nAt, std::string::npos) << Console();
    EXPECT_EQ(Console().find(strLine, nAt + 1), std::string::npos) << "one line";
    ASSERT_TRUE(WaitForSettledTree(*m_pWindow, rModel, [] { return true; }));

    const QString strExport = cTemplates.filePath("host.obj");
    QAction* pExport = m_pWindow->findChild<QAction*>("actionExport");
    ASSERT_NE(pExport, nullptr);
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = strExport;
        pExport->trigger();
    }
    ASSERT_TRUE(QFile::exists(strExport));
    EXPECT_NE(Console().find("Exported '" + QDir::toNativeSeparators(strExport).toStdString() + "' ("),
              std::string::npos)
        << Console();
}

// Run by the next test on a display of the screen size it names: the first start fits the screen, the
// generation editor gets a fair share of its column, and an opened tree's graph is fitted into the
// editor's view.
TEST_F(FirstUseUserTest, DISABLED_TheFirstStartFitsTheScreenAndTheGraphItsDock)
{
    OpenWindow();
    const QRect cAvailable = QGuiApplication::primaryScreen()->availableGeometry();
    // The window at its full size, as the constructor left it.
    const QRect cFrame = m_pWindow->frameGeometry();
    EXPECT_LE(cFrame.height(), cAvailable.height())
        << "screen " << cAvailable.width() << "x" << cAvailable.height();
    EXPECT_LE(cFrame.width(), cAvailable.width())
        << "screen " << cAvailable.width() << "x" << cAvailable.height();
    EXPECT_GE(cFrame.height(), cAvailable.height() - 2);
    ASSERT_TRUE(m_pWindow->OpenModelFile(SaplingCopy("Sapling.gxm"), false, false));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    QOpenGLWidget* pView = pEditor->GetWidget();
    ASSERT_NE(pView, nullptr);
    pView->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pEditor->IsFitViewPending(); }, 10000));
    QWidget* pGenerationDock = m_pWindow->findChild<QWidget*>("dockGenerationEditor");
    ASSERT_NE(pGenerationDock, nullptr);
    const int nColumn =
        pGenerationDock->height() + m_pWindow->findChild<QWidget*>("dockPropertyBar")->height();
    EXPECT_GE(pGenerationDock->height() * 4, nColumn) << pGenerationDock->height() << " of " << nColumn;
    EXPECT_LE(pGenerationDock->height() * 2, nColumn) << pGenerationDock->height() << " of " << nColumn;
    // Every icon shows; their centres reach across two fifths of the view or more one way or the other
    // (half of it at the first start), about its middle: a graph drawn in a third of its dock fails.
    QRect cIcons;
    CTreeModel& rModel = Current()->m_cTreeModel;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        const QPoint cIcon = CGenerationEditorTestAccess::IconPoint(*pEditor, pGenerator);
        EXPECT_TRUE(pView->rect().contains(cIcon))
            << pGenerator->GetName() << " at " << cIcon.x() << "," << cIcon.y();
        cIcons = cIcons.isNull() ? QRect(cIcon, QSize(1, 1)) : cIcons.united(QRect(cIcon, QSize(1, 1)));
    }
    EXPECT_TRUE(cIcons.width() * 5 >= pView->width() * 2 || cIcons.height() * 5 >= pView->height() * 2)
        << "icons over " << cIcons.width() << "x" << cIcons.height() << " of " << pView->width() << "x"
        << pView->height();
    const QPoint cOff = cIcons.center() - pView->rect().center();
    EXPECT_TRUE(std::abs(cOff.x()) * 6 <= pView->width() && std::abs(cOff.y()) * 6 <= pView->height())
        << "icons about " << cIcons.center().x() << "," << cIcons.center().y() << " in " << pView->width()
        << "x" << pView->height();
}

// The first start on the common laptop and desktop screens: the window fits the screen (at 1280 x 800
// the console's start height beside the asset panes used to make it 876 pixels tall, its bottom off
// the screen), the generation editor has its share of the column and shows the whole graph.
TEST_F(FirstUseUserTest, TheFirstStartFitsSmallAndLargeScreens)
{
    for (const char* szScreen : {"1280x800", "1600x1000"})
    {
        QProcess cProcess;
        cProcess.setProcessChannelMode(QProcess::MergedChannels);
        cProcess.start(
            "xvfb-run",
            {"-a", "-s", QString("-screen 0 %1x24 -nolisten tcp").arg(szScreen),
             QCoreApplication::applicationFilePath(),
             "--gtest_filter=FirstUseUserTest.DISABLED_TheFirstStartFitsTheScreenAndTheGraphItsDock",
             "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(cProcess.waitForStarted(10000)) << "xvfb-run";
        ASSERT_TRUE(cProcess.waitForFinished(180000)) << szScreen;
        const QString strOutput = QString::fromUtf8(cProcess.readAll());
        EXPECT_TRUE(cProcess.exitStatus() == QProcess::NormalExit && cProcess.exitCode() == 0 &&
                    strOutput.contains("[  PASSED  ] 1 test"))
            << szScreen << ":\n"
            << strOutput.toStdString();
    }
}
