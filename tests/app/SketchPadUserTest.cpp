// The sketch pad as a user meets it in the real main window: File > "New from sketch..." opens a new
// untitled tree window and the pad over it; strokes are drawn with the mouse on the surface (a trunk
// from the ground, a branch from the trunk), OK turns them into the forces and one generator per
// level, and one Ctrl+Z takes the whole conversion back, Ctrl+Y gives it again. Cancel leaves the
// empty tree window; the reference image's placement is remembered.
#include "MainWindowTestSupport.h"

#include "editors/Sketch.h"
#include "editors/SketchPad.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "widgets/MessageConsole.h"
#include "widgets/ThumbWheel.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace SketchPadUser
{
std::vector<std::string> GeneratorNames(const CTreeModel& rModel)
{
    std::vector<std::string> vNames;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        vNames.push_back(pGenerator->GetName());
    return vNames;
}

std::vector<std::string> ForceNames(const CTreeModel& rModel)
{
    std::vector<std::string> vNames;
    for (CForceObject* pForce : rModel.m_vForces)
        vNames.push_back(pForce->GetName());
    return vNames;
}

CGenerator* GeneratorNamed(const CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// The window pixel of a sketch point: the surface's own mapping, inverted from two probes.
QPoint PixelOf(CSketch* pSketch, const EyeVec2& vPoint)
{
    const EyeVec2 a = pSketch->WindowToSketch(QPoint(0, 0));
    const EyeVec2 b = pSketch->WindowToSketch(QPoint(100, 100));
    const float fx = (vPoint.x - a.x) / (b.x - a.x) * 100.0f;
    const float fy = (vPoint.y - a.y) / (b.y - a.y) * 100.0f;
    return QPoint(int(std::lround(fx)), int(std::lround(fy)));
}

// A left-button stroke through the sketch points, as a user drags it.
void DrawStroke(CSketch* pSketch, const std::vector<EyeVec2>& vPoints)
{
    QTest::mouseMove(pSketch, PixelOf(pSketch, vPoints.front()));
    QTest::mousePress(pSketch, Qt::LeftButton, Qt::NoModifier, PixelOf(pSketch, vPoints.front()));
    for (size_t i = 1; i < vPoints.size(); ++i)
    {
        QMouseEvent cMove(QEvent::MouseMove, PixelOf(pSketch, vPoints[i]), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pSketch, &cMove);
    }
    QTest::mouseRelease(pSketch, Qt::LeftButton, Qt::NoModifier, PixelOf(pSketch, vPoints.back()));
}

std::vector<EyeVec2> Line(EyeVec2 a, EyeVec2 b, int nSteps)
{
    std::vector<EyeVec2> v;
    for (int i = 0; i <= nSteps; ++i)
        v.push_back(a + (b - a) * (float(i) / float(nSteps)));
    return v;
}

class SketchPadUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void OpenWindow()
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1400, 1000);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    }

    // Runs File > "New from sketch..." and fnUse on the pad once it shows; fnUse ends the dialog.
    bool RunSketchPad(const std::function<void(CSketchPad*)>& fnUse)
    {
        bool bSeen = false;
        QTimer cTimer;
        cTimer.setInterval(30);
        QObject::connect(&cTimer, &QTimer::timeout,
                         [&]
                         {
                             auto* pPad = qobject_cast<CSketchPad*>(QApplication::activeModalWidget());
                             if (pPad == nullptr || !pPad->isVisible() || bSeen)
                                 return;
                             CSketch* pSketch = pPad->GetSketch();
                             if (!QTest::qWaitForWindowExposed(pPad) || pSketch->context() == nullptr)
                                 return;
                             bSeen = true;
                             cTimer.stop();
                             fnUse(pPad);
                             // A pad the answer left open is closed, so that the test goes on.
                             if (pPad->isVisible())
                                 pPad->reject();
                         });
        cTimer.start();
        QAction* pAction = m_pWindow->findChild<QAction*>("actionNew_from_sketch");
        EXPECT_NE(pAction, nullptr);
        if (pAction == nullptr)
            return false;
        EXPECT_TRUE(pAction->isEnabled());
        pAction->trigger();
        cTimer.stop();
        return bSeen;
    }

    static void ClickButton(CSketchPad* pPad, QDialogButtonBox::StandardButton eButton)
    {
        QDialogButtonBox* pBox = pPad->findChild<QDialogButtonBox*>("m_pwButtonBox");
        ASSERT_NE(pBox, nullptr);
        QTest::mouseClick(pBox->button(eButton), Qt::LeftButton);
    }

    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

// A trunk drawn from the ground and a branch drawn from it become "Trunk" and "Branches" under the
// Tree generator, with the three forces; one undo takes all of it away, redo gives it back.
TEST_F(SketchPadUserTest, DrawnStrokesBecomeGeneratorsAsOneUndoStep)
{
    OpenWindow();
    const int nWindowsBefore = m_pWindow->findChild<QMdiArea*>()->subWindowList().size();
    float fTrunkLength = 0.0f;
    const bool bSeen = RunSketchPad(
        [&](CSketchPad* pPad)
        {
            CSketch* pSketch = pPad->GetSketch();
            EXPECT_EQ(pPad->windowTitle(), "Dialog");
            // A press beside everything starts nothing.
            QTest::mouseClick(pSketch, Qt::LeftButton, Qt::NoModifier, PixelOf(pSketch, {-30.0f, 50.0f}));
            EXPECT_TRUE(pSketch->GetGroundLine().m_vChildren.empty());
            DrawStroke(pSketch, Line({4.0f, 0.0f}, {4.0f, 60.0f}, 40));
            ASSERT_EQ(pSketch->GetGroundLine().m_vChildren.size(), 1u);
            const SSketchStroke& rTrunk = *pSketch->GetGroundLine().m_vChildren.front();
            EXPECT_EQ(rTrunk.m_nLevel, 1);
            EXPECT_NEAR(rTrunk.m_fPosition, 0.4f, 0.03f);
            EXPECT_TRUE(rTrunk.IsFinished());
            fTrunkLength = rTrunk.m_fLength;
            DrawStroke(pSketch, Line({4.0f, 40.0f}, {25.0f, 55.0f}, 20));
            ASSERT_EQ(rTrunk.m_vChildren.size(), 1u);
            EXPECT_EQ(rTrunk.m_vChildren.front()->m_nLevel, 2);
            ClickButton(pPad, QDialogButtonBox::Ok);
        });
    ASSERT_TRUE(bSeen);
    EXPECT_EQ(m_pWindow->findChild<QMdiArea*>()->subWindowList().size(), nWindowsBefore + 1);
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(false);
    ASSERT_NE(pTreeWindow, nullptr);
    EXPECT_TRUE(pTreeWindow->m_strFileName.empty());
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    const std::vector<std::string> vGenerators = GeneratorNames(rModel);
    const std::vector<std::string> vForces = ForceNames(rModel);
    EXPECT_EQ(vForces, (std::vector<std::string>{"Down", "Return", "Up"}));
    ASSERT_EQ(vGenerators.size(), 3u);
    CGenerator* pTrunk = GeneratorNamed(rModel, "Trunk");
    CGenerator* pBranches = GeneratorNamed(rModel, "Branches");
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pBranches, nullptr);
    // Chained: Tree -> Trunk -> Branches.
    std::set<std::pair<CGenerator*, CGenerator*>> setLinks;
    for (CLink* pLink : rModel.m_vLinks)
        setLinks.insert({pLink->GetParent(), pLink->GetChild()});
    EXPECT_EQ(setLinks.count({rModel.FindTreeGenerator(), pTrunk}), 1u);
    EXPECT_EQ(setLinks.count({pTrunk, pBranches}), 1u);
    EXPECT_EQ(pTrunk->FindProperty("Generation:Mode")->GetInt(), 3);
    EXPECT_EQ(pBranches->FindProperty("Generation:Mode")->GetInt(), 6);
    auto* pLength = dynamic_cast<CSplineProperty*>(pTrunk->FindProperty("Spine:Length:Absolute"));
    ASSERT_NE(pLength, nullptr);
    EXPECT_NEAR(pLength->m_fValue, fTrunkLength, 1e-3f);
    EXPECT_GT(fTrunkLength, 50.0f);
    auto* pDown = dynamic_cast<CSplineProperty*>(pBranches->FindProperty("Forces:Down"));
    ASSERT_NE(pDown, nullptr);
    EXPECT_TRUE(pDown->m_bEnabled);

    // Ctrl+Z in the tree window takes the whole sketch back; Ctrl+Y gives it again.
    EXPECT_EQ(pTreeWindow->GetUndoName(), "sketch");
    CDisplaySystemWidget* pView = nullptr;
    for (CDisplaySystemWidget* pWidget : m_pWindow->findChildren<CDisplaySystemWidget*>())
        if (pWidget->GetDisplaySystem() == pTreeWindow)
            pView = pWidget;
    ASSERT_NE(pView, nullptr);
    m_pWindow->activateWindow();
    QApplication::setActiveWindow(m_pWindow.get());
    (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(GeneratorNames(rModel), (std::vector<std::string>{rModel.FindTreeGenerator()->GetName()}));
    EXPECT_TRUE(rModel.m_vForces.empty());
    EXPECT_TRUE(rModel.m_vLinks.empty());
    QTest::keyClick(pView, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(GeneratorNames(rModel), vGenerators);
    EXPECT_EQ(ForceNames(rModel), vForces);
    EXPECT_EQ(rModel.m_vLinks.size(), 2u);

    // Ctrl+S on the untitled tree asks for a name; the file opened again has the sketched tree.
    QTemporaryDir cDir;
    const QString strFile = cDir.filePath("Sketched.gxm");
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = strFile;
        QTest::keyClick(pView, Qt::Key_S, Qt::ControlModifier);
    }
    ASSERT_TRUE(QFile::exists(strFile));
    // A copy is read: the saved file is open already, and opening it again only brings its tab forward.
    const QString strCopy = cDir.filePath("Sketched copy.gxm");
    ASSERT_TRUE(QFile::copy(strFile, strCopy));
    ASSERT_TRUE(m_pWindow->OpenModelFile(strCopy, false, false));
    CTreeWindow* pOpened = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pOpened, nullptr);
    ASSERT_NE(pOpened, pTreeWindow);
    EXPECT_EQ(GeneratorNames(pOpened->m_cTreeModel), vGenerators);
    EXPECT_EQ(ForceNames(pOpened->m_cTreeModel), vForces);
    CGenerator* pOpenedBranches = GeneratorNamed(pOpened->m_cTreeModel, "Branches");
    ASSERT_NE(pOpenedBranches, nullptr);
    EXPECT_EQ(pOpenedBranches->FindProperty("Generation:Mode")->GetInt(), 6);
}

// Cancel converts nothing and leaves the new, empty tree window; the image placement the wheels
// made is written to the settings and comes back in the next pad.
TEST_F(SketchPadUserTest, CancelKeepsTheEmptyWindowAndThePlacementIsRemembered)
{
    OpenWindow();
    QSettings().remove("SketchImage");
    const bool bSeen = RunSketchPad(
        [&](CSketchPad* pPad)
        {
            CSketch* pSketch = pPad->GetSketch();
            EXPECT_EQ(pSketch->m_fImageX, 0.0f);
            EXPECT_EQ(pSketch->m_fImageScale, 1.0f);
            DrawStroke(pSketch, Line({0.0f, 0.0f}, {0.0f, 30.0f}, 10));
            // Dragging the X wheel 15 pixels to the right moves the image by 15 units.
            CThumbWheel* pWheel = pPad->findChild<CThumbWheel*>("m_pwXWheel");
            ASSERT_NE(pWheel, nullptr);
            const QPoint cStart(pWheel->width() / 2 - 10, pWheel->height() / 2);
            QTest::mousePress(pWheel, Qt::LeftButton, Qt::NoModifier, cStart);
            QMouseEvent cMove(QEvent::MouseMove, cStart + QPoint(15, 0), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(pWheel, &cMove);
            QTest::mouseRelease(pWheel, Qt::LeftButton, Qt::NoModifier, cStart + QPoint(15, 0));
            EXPECT_EQ(pSketch->m_fImageX, 15.0f);
            QTest::keyClick(pPad, Qt::Key_Escape);
        });
    ASSERT_TRUE(bSeen);
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(false);
    ASSERT_NE(pTreeWindow, nullptr);
    EXPECT_EQ(pTreeWindow->m_cTreeModel.m_vGenerators.size(), 1u);
    EXPECT_TRUE(pTreeWindow->m_cTreeModel.m_vForces.empty());
    EXPECT_EQ(QSettings().value("SketchX").toFloat(), 15.0f);

    const bool bSeenAgain = RunSketchPad(
        [&](CSketchPad* pPad)
        {
            // Every pad starts with an empty sketch and the remembered placement.
            EXPECT_TRUE(pPad->GetSketch()->GetGroundLine().m_vChildren.empty());
            EXPECT_EQ(pPad->GetSketch()->m_fImageX, 15.0f);
            ClickButton(pPad, QDialogButtonBox::Cancel);
        });
    EXPECT_TRUE(bSeenAgain);
}
// "Choose..." opens the remembering file dialog with the image filter; the picture chosen is the
// reference image, remembered with its placement for the next pad. Once the file is gone the next pad
// reports it, shows no image and still keeps the placement.
TEST_F(SketchPadUserTest, TheChosenReferenceImageComesBackInTheNextPad)
{
    OpenWindow();
    QTemporaryDir cDir;
    QImage cImage(200, 100, QImage::Format_RGB32);
    cImage.fill(Qt::darkGreen);
    const QString strImage = cDir.filePath("Outline.png");
    ASSERT_TRUE(cImage.save(strImage, "PNG"));
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = strImage;
    ASSERT_TRUE(RunSketchPad(
        [&](CSketchPad* pPad)
        {
            CSketch* pSketch = pPad->GetSketch();
            EXPECT_FALSE(pSketch->HasBackgroundImage());
            QTest::mouseClick(pPad->findChild<QPushButton*>("m_pwChooseImage"), Qt::LeftButton);
            EXPECT_TRUE(pSketch->HasBackgroundImage());
            EXPECT_EQ(pSketch->m_fImageHeight, 20.0f);
            pSketch->m_fImageY = 4.0f;
            ClickButton(pPad, QDialogButtonBox::Cancel);
        }));
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs[0].startsWith("Open Image|"));
    EXPECT_EQ(QSettings().value("SketchImage").toString(), strImage);

    ASSERT_TRUE(RunSketchPad(
        [&](CSketchPad* pPad)
        {
            EXPECT_TRUE(pPad->GetSketch()->HasBackgroundImage());
            EXPECT_EQ(pPad->GetSketch()->m_fImageY, 4.0f);
            ClickButton(pPad, QDialogButtonBox::Cancel);
        }));

    ASSERT_TRUE(QFile::remove(strImage));
    ASSERT_TRUE(RunSketchPad(
        [&](CSketchPad* pPad)
        {
            EXPECT_FALSE(pPad->GetSketch()->HasBackgroundImage());
            EXPECT_EQ(pPad->GetSketch()->m_fImageY, 4.0f);
            ClickButton(pPad, QDialogButtonBox::Cancel);
        }));
    CConsoleView* pConsole = m_pWindow->GetConsole();
    ASSERT_NE(pConsole, nullptr);
    pConsole->UpdateConsole();
    EXPECT_TRUE(pConsole->toPlainText().contains("Failed to load '" + strImage + "'."));
    EXPECT_EQ(QSettings().value("SketchY").toFloat(), 4.0f);
}
} // namespace SketchPadUser
