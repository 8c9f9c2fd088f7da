// The generation editor as a new user meets it, in the real main window with real mouse and key
// events: a sample opens and its generators show in the Generation dock; a click on a generator
// selects it for the 3D view too; a branch generator dragged onto another generator is linked there,
// the tree recomputes and the dock shows the new graph; Ctrl+Z gives the tree back exactly.
// With GROVIX_SCREENSHOT_DIR set, the window is saved as PNG pictures at each step.
#include "GenerationEditorTestAccess.h"
#include "MainWindowTestSupport.h"

#include "app/AppPreferences.h"
#include "app/MainWindowForm.h"
#include "assets/Assets.h"
#include "editors/GenerationEditor.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/tree/MessageTable.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/MenuChooser.h"
#include "support/SettledTree.h"
#include "support/VertexWords.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace
{
// Every vertex position of the computed tree, skin by skin, the skins in a fixed order.
std::vector<std::pair<std::string, std::vector<float>>> TreePositions(CTreeModel& rModel)
{
    constexpr size_t nStride = (sizeof(SSkinVertex) + sizeof(SSkinVertexExtra)) / 4;
    constexpr size_t nPosition = offsetof(SSkinVertex, m_vPosition) / 4;
    std::vector<std::pair<std::string, std::vector<float>>> vSkins;
    for (const SVertexWordsSkin& rSkin : CollectVertexWords(rModel))
    {
        std::vector<float> vPositions;
        for (size_t i = 0; i + nStride <= rSkin.m_vWords.size(); i += nStride)
            for (size_t k = 0; k < 3; ++k)
            {
                float f = 0.0f;
                std::memcpy(&f, &rSkin.m_vWords[i + nPosition + k], 4);
                vPositions.push_back(f);
            }
        vSkins.emplace_back(rSkin.m_strWhere, std::move(vPositions));
    }
    std::sort(vSkins.begin(), vSkins.end());
    return vSkins;
}

size_t CountPositions(const std::vector<std::pair<std::string, std::vector<float>>>& vSkins)
{
    size_t n = 0;
    for (const auto& rSkin : vSkins)
        n += rSkin.second.size() / 3;
    return n;
}

// Pixels of the selection outline's yellow in a picture.
int CountYellow(const QImage& cImage)
{
    int n = 0;
    for (int y = 0; y < cImage.height(); ++y)
        for (int x = 0; x < cImage.width(); ++x)
        {
            const QRgb c = cImage.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100 ? 1 : 0;
        }
    return n;
}

// Counts how often the main window loses the activation or the editor's view the focus: the test
// programs run side by side on one virtual display, and another one's window may take them away in
// the middle of a gesture (the editor then gives the press up and changes nothing).
class CDeactivationCounter : public QObject
{
  public:
    CDeactivationCounter(QWidget* pWindow, QWidget* pView) : m_pWindow(pWindow), m_pView(pView)
    {
        qApp->installEventFilter(this);
    }
    ~CDeactivationCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if ((pObject == m_pWindow && pEvent->type() == QEvent::WindowDeactivate) ||
            (pObject == m_pView && pEvent->type() == QEvent::FocusOut))
            ++m_nCount;
        return false;
    }
    int m_nCount = 0;

  private:
    QWidget* m_pWindow;
    QWidget* m_pView;
};

CGenerator* FindGenerator(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// The links into a generator, each by identity and parent.
std::vector<std::pair<EyeGuid, std::string>> LinksInto(CTreeModel& rModel, CGenerator* pChild)
{
    std::vector<CLink*> vLinks;
    rModel.GetLinksInto(pChild, vLinks);
    std::vector<std::pair<EyeGuid, std::string>> vOut;
    for (CLink* pLink : vLinks)
        vOut.emplace_back(pLink->m_guid, pLink->GetParent()->GetName());
    return vOut;
}
// A left-button drag from cFrom to cTo in ten steps; fnBeforeRelease runs while the button is still down.
void DragWithTheMouse(QWindow* pHandle, const QPoint& cFrom, const QPoint& cTo,
                      const std::function<void()>& fnBeforeRelease = {})
{
    QTest::mousePress(pHandle, Qt::LeftButton, Qt::NoModifier, cFrom);
    for (int i = 1; i <= 10; ++i)
    {
        QTest::mouseMove(pHandle, cFrom + (cTo - cFrom) * i / 10);
        QTest::qWait(10);
    }
    if (fnBeforeRelease)
        fnBeforeRelease();
    QTest::mouseRelease(pHandle, Qt::LeftButton, Qt::NoModifier, cTo);
}
} // namespace

namespace menu_flow
{
size_t CountWords(CTreeModel& rModel)
{
    size_t n = 0;
    for (const SVertexWordsSkin& rSkin : CollectVertexWords(rModel))
        n += rSkin.m_vWords.size();
    return n;
}

} // namespace menu_flow
using menu_flow::CMenuChooser;
using menu_flow::CountWords;

class GenerationEditorUserTest : public MainWindowFixture
{
  protected:
    // A generator added from a menu draws its seeds from the time: in about one second of ten a fin
    // hung on the Sapling's stem draws a place where it cannot attach and has no geometry. The tests
    // add their generators at a fixed time.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        CGenerator::SetSeedTime(c_uiSeedTime);
    }
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        CGenerator::SetSeedTime(0);
        MainWindowFixture::TearDown();
    }
    static constexpr uint32_t c_uiSeedTime = 1767225600u;

    // Runs the event loop until the model has computed everything it was asked to, its textures are
    // taken in, and the editor's arrangement has ended.
    bool WaitForTree(CTreeModel& rModel)
    {
        const auto Arranged = [this]
        {
            CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
            return pEditor == nullptr || pEditor->GetAnimFraction() >= 1.0f;
        };
        if (WaitForSettledTree(*m_pWindow, rModel, Arranged))
            return true;
        CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
        ADD_FAILURE() << "still computing: needs compute " << rModel.NeedsCompute() << ", computing "
                      << rModel.m_bComputing << ", arrangement at "
                      << (pEditor != nullptr ? pEditor->GetAnimFraction() : 1.0f) << ", navigating "
                      << m_pWindow->IsNavigating(0) << m_pWindow->IsNavigating(1);
        return false;
    }

    // The point of the editor's view where a generator's icon shows, in the view's own pixels.
    QPoint IconPoint(CGenerator* pGenerator)
    {
        return CGenerationEditorTestAccess::IconPoint(*m_pWindow->GetGenerationEditor(), pGenerator);
    }

    // The same point in the main window's own window, where the platform delivers mouse events.
    QPoint InWindow(const QPoint& cViewPoint)
    {
        return CGenerationEditorTestAccess::InWindow(*m_pWindow->GetGenerationEditor(), cViewPoint);
    }

    // Runs a gesture until it ran once with the window active throughout (or it took effect);
    // false when the display never left the window alone.
    bool WithActiveWindow(CDeactivationCounter& rCounter, const std::function<void()>& fnGesture,
                          const std::function<bool()>& fnDone)
    {
        for (int nTry = 0; nTry < 5; ++nTry)
        {
            m_pWindow->activateWindow();
            QApplication::setActiveWindow(m_pWindow.get());
            if (!QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000))
                continue;
            rCounter.m_nCount = 0;
            fnGesture();
            if (rCounter.m_nCount == 0 || fnDone())
                return true;
        }
        return false;
    }

    void Shot(const char* szName)
    {
        const QByteArray strFolder = qgetenv("GROVIX_SCREENSHOT_DIR");
        if (strFolder.isEmpty())
            return;
        m_pWindow->grab().save(QString::fromUtf8(strFolder) + "/" + szName + ".png");
        if (QOpenGLWidget* pView = m_pWindow->GetGenerationEditor()->GetWidget())
            pView->grabFramebuffer().save(QString::fromUtf8(strFolder) + "/" + szName + "-dock.png");
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

TEST_F(GenerationEditorUserTest, PickRelinkAndUndoWithTheMouse)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));

    // The dock shows the model's generators, every icon inside the view.
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    EXPECT_EQ(pEditor->GetTreeModel(), &rModel);
    QOpenGLWidget* pView = pEditor->GetWidget();
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(pView->isVisible());
    CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_TRUE(pTwigs && pTrunk && pLimbs);
    ASSERT_EQ(rModel.GetParent(pTwigs), pLimbs);
    const QImage cFirst = pView->grabFramebuffer();
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        const QPoint p = IconPoint(pGenerator);
        EXPECT_TRUE(pView->rect().contains(p)) << pGenerator->GetName();
    }
    // An icon is drawn where the Twigs generator stands: its centre differs from the empty corner.
    EXPECT_NE(cFirst.pixel(IconPoint(pTwigs)), cFirst.pixel(QPoint(pView->width() - 3, pView->height() - 3)));
    Shot("1-opened");

    // A click on Twigs selects it alone, and the 3D view outlines its branches.
    CDisplaySystemWidget* p3dView = nullptr;
    for (CDisplaySystemWidget* pCandidate : m_pWindow->findChildren<CDisplaySystemWidget*>())
        if (pCandidate != pView && pCandidate->isVisible() &&
            (p3dView == nullptr ||
             pCandidate->width() * pCandidate->height() > p3dView->width() * p3dView->height()))
            p3dView = pCandidate;
    ASSERT_NE(p3dView, nullptr);
    const int nYellowBefore = CountYellow(p3dView->grabFramebuffer());
    QWindow* pWindowHandle = pView->window()->windowHandle();
    ASSERT_NE(pWindowHandle, nullptr);
    CDeactivationCounter cDeactivations(m_pWindow.get(), pView);
    ASSERT_TRUE(WithActiveWindow(
        cDeactivations,
        [&]
        {
            QTest::mouseMove(pWindowHandle, InWindow(IconPoint(pTwigs)));
            QTest::mouseClick(pWindowHandle, Qt::LeftButton, Qt::NoModifier, InWindow(IconPoint(pTwigs)));
            QTest::qWait(100);
        },
        [&] { return pTwigs->IsSelected(); }));
    EXPECT_TRUE(pTwigs->IsSelected());
    std::vector<CGenerator*> vSelected;
    rModel.GetSelectedGenerators(vSelected);
    EXPECT_EQ(vSelected, std::vector<CGenerator*>{pTwigs});
    // The 3D view draws the outline at its next frame, which may come late on a busy machine.
    int nYellowAfter = 0;
    (void)QTest::qWaitFor(
        [&]
        {
            nYellowAfter = CountYellow(p3dView->grabFramebuffer());
            return nYellowAfter > nYellowBefore + 500;
        },
        10000);
    EXPECT_GT(nYellowAfter, nYellowBefore + 500) << nYellowBefore << " yellow pixels before the click";
    Shot("2-selected");

    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    QAction* pRedo = m_pWindow->findChild<QAction*>("actionRedo");
    ASSERT_TRUE(pUndo && pRedo);
    EXPECT_FALSE(pUndo->isEnabled()) << "a selection is no edit";
    EXPECT_EQ(pUndo->text(), "Nothing to undo");

    // The links into Twigs, each by identity and parent: the relink replaces them, its undo gives
    // back exactly these.
    auto LinksIntoTwigs = [&] { return LinksInto(rModel, pTwigs); };
    const auto vLinksBefore = LinksIntoTwigs();
    ASSERT_EQ(vLinksBefore.size(), 1u);
    ASSERT_EQ(vLinksBefore[0].second, "Limbs");

    // Twigs dragged onto Trunk: linked there, one level below it, and the tree grows anew.
    const auto vBefore = TreePositions(rModel);
    ASSERT_GT(CountPositions(vBefore), 0u);
    const int32_t nTwigsLevel = pTwigs->GetLevel();
    const QPoint cFrom = InWindow(IconPoint(pTwigs));
    const QPoint cTo = InWindow(IconPoint(pTrunk));
    bool bDragged = false;
    CGenerator* pHovered = nullptr;
    ASSERT_TRUE(WithActiveWindow(
        cDeactivations,
        [&]
        {
            DragWithTheMouse(pWindowHandle, cFrom, cTo,
                             [&]
                             {
                                 bDragged = pEditor->IsDragged(pTwigs);
                                 pHovered = pEditor->m_pHoverGenerator;
                                 Shot("3-dragging");
                             });
        },
        [&] { return rModel.GetParent(pTwigs) == pTrunk; }));
    EXPECT_TRUE(bDragged) << "the icon follows the mouse";
    EXPECT_EQ(pHovered, pTrunk);
    EXPECT_EQ(rModel.GetParent(pTwigs), pTrunk);
    EXPECT_EQ(pTwigs->GetLevel(), pTrunk->GetLevel() + 1);
    EXPECT_NE(pTwigs->GetLevel(), nTwigsLevel);
    EXPECT_FALSE(pEditor->IsDragged(pTwigs));
    EXPECT_EQ(pView->cursor().shape(), Qt::ArrowCursor);
    ASSERT_TRUE(WaitForTree(rModel));
    const auto vRelinked = TreePositions(rModel);
    EXPECT_NE(vRelinked, vBefore) << "the twigs grow on the trunk now";
    const QImage cRelinked = pView->grabFramebuffer();
    EXPECT_NE(cRelinked, cFirst) << "the dock shows the new graph";
    EXPECT_EQ(pUndo->text(), "Undo link creation");
    EXPECT_TRUE(pUndo->isEnabled());
    const auto vLinksRelinked = LinksIntoTwigs();
    ASSERT_EQ(vLinksRelinked.size(), 1u);
    EXPECT_EQ(vLinksRelinked[0].second, "Trunk");
    Shot("4-relinked");

    // Ctrl+Z in the editor (which leaves the key to the main window): the link from Limbs is back
    // and the tree is the one first computed.
    ASSERT_TRUE(WithActiveWindow(
        cDeactivations, [&] { QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier); },
        [&] { return rModel.GetParent(pTwigs) == pLimbs; }));
    EXPECT_EQ(rModel.GetParent(pTwigs), pLimbs);
    EXPECT_EQ(pTwigs->GetLevel(), nTwigsLevel);
    ASSERT_TRUE(WaitForTree(rModel));
    const auto vUndone = TreePositions(rModel);
    EXPECT_EQ(CountPositions(vUndone), CountPositions(vBefore));
    EXPECT_EQ(vUndone, vBefore);
    EXPECT_EQ(pRedo->text(), "Redo link creation");
    EXPECT_FALSE(pUndo->isEnabled());
    EXPECT_EQ(LinksIntoTwigs(), vLinksBefore);
    Shot("5-undone");

    // Redo gives the new link back alone, and the next undo the old one alone.
    pRedo->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rModel.GetParent(pTwigs) == pTrunk; }, 5000));
    EXPECT_EQ(LinksIntoTwigs(), vLinksRelinked);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(TreePositions(rModel), vRelinked);
    pUndo->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rModel.GetParent(pTwigs) == pLimbs; }, 5000));
    EXPECT_EQ(LinksIntoTwigs(), vLinksBefore);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(TreePositions(rModel), vBefore);
}

// A relink that would lose node edits asks first: "No" leaves the links, the edits and the undo stack
// as they were; "Yes" relinks in one step whose undo gives the former link and the edits back.
TEST_F(GenerationEditorUserTest, RelinkDropThatLosesNodeEditsAsksBeforeAnythingIsRecorded)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    QOpenGLWidget* pView = pEditor->GetWidget();
    ASSERT_NE(pView, nullptr);
    QWindow* pWindowHandle = pView->window()->windowHandle();
    ASSERT_NE(pWindowHandle, nullptr);
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_TRUE(pTwigs && pTrunk && pLimbs);
    ASSERT_EQ(rModel.GetParent(pTwigs), pLimbs);
    ASSERT_FALSE(pTwigs->GetNodes().empty());
    pTwigs->GetNodes().front()->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.5f);
    ASSERT_EQ(pTwigs->CountEditedNodes(), 1u);

    auto LinksIntoTwigs = [&] { return LinksInto(rModel, pTwigs); };
    const auto vLinksBefore = LinksIntoTwigs();
    ASSERT_EQ(vLinksBefore.size(), 1u);
    const int32_t nTwigsLevel = pTwigs->GetLevel();
    CDeactivationCounter cDeactivations(m_pWindow.get(), pView);

    const struct
    {
        const char* m_szAnswer;
        bool m_bRelinked;
    } aCases[] = {{"No", false}, {"Yes", true}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szAnswer);
        m_pWindow->OnIdle();
        pTreeWindow->FlushPendingUndo();
        const size_t nSteps = pTreeWindow->m_vUndo.size();
        CModalAnswerer cAnswer;
        cAnswer.m_strButton = rCase.m_szAnswer;
        const QPoint cFrom = InWindow(IconPoint(pTwigs));
        const QPoint cTo = InWindow(IconPoint(pTrunk));
        // The question takes the activation away: a gesture that reached it is done.
        ASSERT_TRUE(WithActiveWindow(
            cDeactivations, [&] { DragWithTheMouse(pWindowHandle, cFrom, cTo); },
            [&] { return !cAnswer.m_astrBoxes.isEmpty(); }));
        ASSERT_EQ(cAnswer.m_astrBoxes.size(), 1);
        EXPECT_TRUE(cAnswer.m_astrBoxes.front().startsWith("Confirm Node Edit Loss|"))
            << cAnswer.m_astrBoxes.front().toStdString();
        EXPECT_TRUE(cAnswer.m_astrBoxes.front().contains("1 node/freehand edit"));
        ASSERT_TRUE(WaitForTree(rModel));
        if (!rCase.m_bRelinked)
        {
            EXPECT_FALSE(pTreeWindow->HasPendingUndo()) << "a refused drop records nothing";
            m_pWindow->OnIdle();
            pTreeWindow->FlushPendingUndo();
            EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps);
            EXPECT_EQ(LinksIntoTwigs(), vLinksBefore);
            EXPECT_EQ(pTwigs->GetLevel(), nTwigsLevel);
            EXPECT_EQ(pTwigs->CountEditedNodes(), 1u);
            continue;
        }
        m_pWindow->OnIdle();
        pTreeWindow->FlushPendingUndo();
        EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
        EXPECT_EQ(pTreeWindow->GetUndoName(), "link creation");
        EXPECT_EQ(rModel.GetParent(pTwigs), pTrunk);
        EXPECT_EQ(pTwigs->GetLevel(), pTrunk->GetLevel() + 1);
        EXPECT_EQ(pTwigs->CountEditedNodes(), 0u);
        // The subtree follows though the question took the press away.
        std::vector<CGenerator*> vChildren;
        rModel.GetChildren(pTwigs, vChildren);
        EXPECT_FALSE(vChildren.empty());
        for (CGenerator* pChild : vChildren)
            EXPECT_EQ(pChild->GetLevel(), pTwigs->GetLevel() + 1) << pChild->GetName();
        pUndo->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rModel.GetParent(pTwigs) == pLimbs; }, 5000));
        ASSERT_TRUE(WaitForTree(rModel));
        EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps);
        EXPECT_EQ(LinksIntoTwigs(), vLinksBefore);
        EXPECT_EQ(pTwigs->GetLevel(), nTwigsLevel);
        EXPECT_EQ(pTwigs->CountEditedNodes(), 1u) << "the node edit comes back with the link";
    }
}

// The commands as a new user reaches them: a right press on a branch opens the generator menu, whose
// "Add geometry to selected" adds a leaf generator under it; a material dropped on the new icon is
// assigned to it; Delete removes a generator and Ctrl+Z brings it back; the selection saved as a
// template comes back from the empty-space menu's "Add geometry". Every step shows in the computed tree.
TEST_F(GenerationEditorUserTest, AddDropDeleteUndoAndTemplatesThroughTheMenus)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    // 0. No file yet: File > New opens the start dialog, and a click on the shipped "Young sapling"
    // template starts a new untitled tree from it.
    ASSERT_EQ(m_pWindow->GetCurrentTreeWindow(true), nullptr);
    {
        bool bChosen = false;
        QTimer cAnswer;
        cAnswer.setInterval(20);
        QObject::connect(&cAnswer, &QTimer::timeout,
                         [&]
                         {
                             QDialog* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                             if (pDialog == nullptr || pDialog->objectName() != "CNewTreeDialog" || bChosen)
                                 return;
                             QWidget* pRow = pDialog->findChild<QWidget*>("m_pTemplateList");
                             for (QToolButton* pTile : pRow->findChildren<QToolButton*>("NewTemplateButton"))
                                 if (pTile->toolTip().startsWith("Young sapling\n"))
                                 {
                                     bChosen = true;
                                     QTest::mouseClick(pTile, Qt::LeftButton);
                                     return;
                                 }
                             pDialog->reject();
                         });
        cAnswer.start();
        QAction* pNew = m_pWindow->findChild<QAction*>("actionNew");
        ASSERT_NE(pNew, nullptr);
        CCapturedOutput cQuiet(false);
        pNew->trigger();
        cAnswer.stop();
        ASSERT_TRUE(bChosen) << "no template tile \"Young sapling\" in the start dialog";
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    EXPECT_TRUE(pTreeWindow->m_strFileName.empty()) << "the template opens as a new untitled tree";
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    // A right press (and release) at a point of the editor's view; the menu that opens is answered by
    // a menu chooser.
    auto RightClick = [&](const QPoint& cPoint)
    {
        QOpenGLWidget* pEditorView = pEditor->GetWidget();
        QWindow* pHandle = pEditorView->window()->windowHandle();
        const QPoint cInWindow = pEditorView->mapTo(pEditorView->window(), cPoint);
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
        QTest::mouseMove(pHandle, cInWindow);
        QTest::qWait(50);
        QTest::mousePress(pHandle, Qt::RightButton, Qt::NoModifier, cInWindow);
        QTest::mouseRelease(pHandle, Qt::RightButton, Qt::NoModifier, cInWindow);
        QTest::qWait(100);
    };
    CGenerator* pStem = FindGenerator(rModel, "Stem");
    ASSERT_NE(pStem, nullptr);
    const size_t nWordsAtStart = CountWords(rModel);
    ASSERT_GT(nWordsAtStart, 0u);
    const size_t nGenerators = rModel.m_vGenerators.size();

    // 1. Right press on the stem: the generator menu; "Add geometry to selected" > "Default
    // generator" > "Leaf mesh" hangs a new leaf generator under it.
    {
        CMenuChooser cChooser({"Add geometry to selected", "Default generator", "Leaf mesh"});
        RightClick(IconPoint(pStem));
        ASSERT_TRUE(cChooser.m_bDone) << "no menu opened";
        EXPECT_TRUE(cChooser.m_vTop.contains("Delete\tDel")) << cChooser.m_vTop.join("|").toStdString();
        EXPECT_TRUE(cChooser.m_bFound);
    }
    ASSERT_EQ(rModel.m_vGenerators.size(), nGenerators + 1);
    std::vector<CGenerator*> vSelected;
    rModel.GetSelectedGenerators(vSelected);
    ASSERT_EQ(vSelected.size(), 1u);
    CGenerator* pLeaves = vSelected.front();
    EXPECT_EQ(pLeaves->GetTemplateNode()->GetClassName(), "Leaf Mesh");
    EXPECT_EQ(rModel.GetParent(pLeaves), pStem);
    ASSERT_TRUE(WaitForTree(rModel));
    const size_t nWordsWithLeaves = CountWords(rModel);
    EXPECT_GT(nWordsWithLeaves, nWordsAtStart) << "the new leaves show in the 3D view";
    pTreeWindow->FlushPendingUndo();
    EXPECT_NE(pTreeWindow->GetUndoName(), "");

    // 2. A material dragged out of the material pane and dropped on the new icon: the leaves change
    // their look in the 3D view.
    CDisplaySystemWidget* p3dView = nullptr;
    for (CDisplaySystemWidget* pCandidate : m_pWindow->findChildren<CDisplaySystemWidget*>())
        if (pCandidate != pEditor->GetWidget() && pCandidate->isVisible() &&
            (p3dView == nullptr ||
             pCandidate->width() * pCandidate->height() > p3dView->width() * p3dView->height()))
            p3dView = pCandidate;
    ASSERT_NE(p3dView, nullptr);
    const QImage cBeforeDrop = p3dView->grabFramebuffer();
    {
        QMimeData cData;
        // The pane's row of material 2 in the library's list, as the pane writes it.
        std::vector<std::pair<std::string, int32_t>> vMaterials;
        rModel.GetAssets()->GetMaterialNames(vMaterials);
        int32_t nRow = -1;
        for (size_t i = 0; i < vMaterials.size(); ++i)
            if (vMaterials[i].second == 2)
                nRow = static_cast<int32_t>(i);
        ASSERT_GE(nRow, 0) << "the sample has material 2";
        QByteArray aPayload(12, '\0');
        const int32_t anWords[3] = {1, nRow, 2};
        std::memcpy(aPayload.data(), anWords, 12);
        cData.setData("GX_Material", aPayload);
        QOpenGLWidget* pView = pEditor->GetWidget();
        const QPoint cPoint = IconPoint(pLeaves);
        QDragEnterEvent cEnter(cPoint, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pView, &cEnter);
        QDragMoveEvent cMove(cPoint, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pView, &cMove);
        QDropEvent cDrop(cPoint, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pView, &cDrop);
    }
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->GetUndoName(), "dropped material");
    ASSERT_TRUE(WaitForTree(rModel));
    {
        int nChanged = 0;
        (void)QTest::qWaitFor(
            [&]
            {
                const QImage cAfter = p3dView->grabFramebuffer();
                nChanged = 0;
                if (cAfter.size() == cBeforeDrop.size())
                    for (int y = 0; y < cAfter.height(); y += 2)
                        for (int x = 0; x < cAfter.width(); x += 2)
                            nChanged += cAfter.pixel(x, y) != cBeforeDrop.pixel(x, y) ? 1 : 0;
                return nChanged > 100;
            },
            10000);
        EXPECT_GT(nChanged, 100) << "the dropped material shows on the leaves";
    }

    // 3. Delete the leaves with the key, then Ctrl+Z: the tree is as it was with them.
    QOpenGLWidget* pView = pEditor->GetWidget();
    pView->setFocus();
    g_pSysApp->SetAllSelected(false);
    pLeaves->SetSelected(true);
    const std::string strLeaves = pLeaves->GetName();
    QTest::keyClick(pView, Qt::Key_Delete);
    EXPECT_EQ(FindGenerator(rModel, strLeaves), nullptr);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CountWords(rModel), nWordsAtStart);
    pTreeWindow->FlushPendingUndo();
    {
        CDeactivationCounter cDeactivations(m_pWindow.get(), pView);
        ASSERT_TRUE(WithActiveWindow(
            cDeactivations, [&] { QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier); },
            [&] { return FindGenerator(rModel, strLeaves) != nullptr; }));
    }
    ASSERT_NE(FindGenerator(rModel, strLeaves), nullptr);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CountWords(rModel), nWordsWithLeaves);

    // 4. The stem and its leaves saved as a template from the generator menu, and loaded again from
    // the empty-space menu's "Add geometry".
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    pEditor->SetTemplateFolder(cDir.path());
    pLeaves = FindGenerator(rModel, strLeaves);
    pStem = FindGenerator(rModel, "Stem");
    ASSERT_TRUE(pLeaves && pStem);
    g_pSysApp->SetAllSelected(false);
    pStem->SetSelected(true);
    pLeaves->SetSelected(true);
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = cDir.path() + "/Stem_with_leaves";
        CMenuChooser cChooser({"Save selected as template..."});
        RightClick(IconPoint(pStem));
        EXPECT_TRUE(cChooser.m_bFound);
    }
    ASSERT_TRUE(QFile::exists(cDir.path() + "/Stem_with_leaves.gxt"));
    const size_t nBeforeTemplate = rModel.m_vGenerators.size();
    g_pSysApp->SetAllSelected(false);
    {
        CMenuChooser cChooser({"Add geometry", "Stem with leaves"});
        // An empty corner of the view.
        RightClick(QPoint(5, pView->height() / 2));
        ASSERT_TRUE(cChooser.m_bDone);
        EXPECT_TRUE(cChooser.m_bFound) << cChooser.m_vTop.join("|").toStdString();
    }
    EXPECT_EQ(rModel.m_vGenerators.size(), nBeforeTemplate + 2);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_GT(CountWords(rModel), nWordsWithLeaves) << "the second stem grows too";

    // 5. A click on the Forces icon opens the forces menu; "Add" > "Direction" adds a force.
    const size_t nForces = rModel.m_vForces.size();
    {
        const EyeVec2 v = CGenerationEditor::LayoutToView(CGenerationEditorTestAccess::ForcesIcon(*pEditor));
        const SGridBox& r = CGenerationEditorTestAccess::Grid(*pEditor).GetView();
        const QPoint cIcon(int(std::lround((v.x - r.fMinX) / r.GetWidth() * float(pView->width()))),
                           pView->height() -
                               int(std::lround((v.y - r.fMinY) / r.GetHeight() * float(pView->height()))));
        CMenuChooser cChooser({"Add", "Direction"});
        QWindow* pHandle = pView->window()->windowHandle();
        const QPoint cInWindow = pView->mapTo(pView->window(), cIcon);
        QTest::mouseMove(pHandle, cInWindow);
        QTest::qWait(50);
        QTest::mouseClick(pHandle, Qt::LeftButton, Qt::NoModifier, cInWindow);
        QTest::qWait(100);
        ASSERT_TRUE(cChooser.m_bDone) << "no forces menu";
        EXPECT_TRUE(cChooser.m_bFound) << cChooser.m_vTop.join("|").toStdString();
    }
    EXPECT_EQ(rModel.m_vForces.size(), nForces + 1);
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->GetUndoName(), "new force");
}

// A frond generator, a fin generator, then a knot generator hung under the stem from its generator menu
// as a new user does: each shows its own geometry in the computed tree, and Ctrl+Z takes the last ones
// away again, one at a time.
TEST_F(GenerationEditorUserTest, FrondsFinsAndKnotsAddedFromTheGeneratorMenuShowOnTheStem)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    const QString strSample = CopySampleInto(m_cModels.path(), "Sapling.gxm");
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    CGenerator* pStem = FindGenerator(rModel, "Stem");
    ASSERT_NE(pStem, nullptr);

    auto AddUnderStem = [&](const char* szEntry) -> CGenerator*
    {
        const size_t nGenerators = rModel.m_vGenerators.size();
        CMenuChooser cChooser({"Add geometry to selected", "Default generator", szEntry});
        QOpenGLWidget* pEditorView = pEditor->GetWidget();
        QWindow* pHandle = pEditorView->window()->windowHandle();
        const QPoint cInWindow = pEditorView->mapTo(pEditorView->window(), IconPoint(pStem));
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
        QTest::mouseMove(pHandle, cInWindow);
        QTest::qWait(50);
        QTest::mousePress(pHandle, Qt::RightButton, Qt::NoModifier, cInWindow);
        QTest::mouseRelease(pHandle, Qt::RightButton, Qt::NoModifier, cInWindow);
        QTest::qWait(100);
        EXPECT_TRUE(cChooser.m_bDone) << "no menu opened";
        EXPECT_TRUE(cChooser.m_bFound) << szEntry;
        if (rModel.m_vGenerators.size() != nGenerators + 1)
            return nullptr;
        std::vector<CGenerator*> vSelected;
        rModel.GetSelectedGenerators(vSelected);
        return vSelected.size() == 1 ? vSelected.front() : nullptr;
    };
    const size_t nWordsAtStart = CountWords(rModel);
    CGenerator* pFronds = AddUnderStem("Frond");
    ASSERT_NE(pFronds, nullptr);
    EXPECT_EQ(pFronds->GetTemplateNode()->GetClassName(), "Frond");
    EXPECT_EQ(rModel.GetParent(pFronds), pStem);
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_FALSE(pFronds->GetNodes().empty());
    // The new generator's geometry may arrive a frame after the compute that made its nodes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountWords(rModel) > nWordsAtStart; }, 30000))
        << "the fronds show in the 3D view";
    const size_t nWordsWithFronds = CountWords(rModel);
    pTreeWindow->FlushPendingUndo();

    CGenerator* pFins = AddUnderStem("Fin");
    ASSERT_NE(pFins, nullptr);
    EXPECT_EQ(pFins->GetTemplateNode()->GetClassName(), "Fin");
    EXPECT_EQ(rModel.GetParent(pFins), pStem);
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_FALSE(pFins->GetNodes().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountWords(rModel) > nWordsWithFronds; }, 30000))
        << "the fins show in the 3D view";
    Shot("fronds-and-fins");
    const size_t nWordsWithFins = CountWords(rModel);
    pTreeWindow->FlushPendingUndo();

    // Knots lie on the stem with an outer, an inner and a core part each.
    CGenerator* pKnots = AddUnderStem("Knot");
    ASSERT_NE(pKnots, nullptr);
    EXPECT_EQ(pKnots->GetTemplateNode()->GetClassName(), "Knot");
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_FALSE(pKnots->GetNodes().empty());
    for (CNode* pKnot : pKnots->GetNodes())
    {
        std::vector<CSkin*> vParts;
        pKnot->CollectSkins(0, vParts);
        EXPECT_EQ(vParts.size(), 3u);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountWords(rModel) > nWordsWithFins; }, 30000))
        << "the knots show in the 3D view";
    Shot("knots");
    pTreeWindow->FlushPendingUndo();

    const std::string strKnots = pKnots->GetName();
    const std::string strFins = pFins->GetName();
    const std::string strFronds = pFronds->GetName();
    QOpenGLWidget* pView = pEditor->GetWidget();
    pView->setFocus();
    {
        CDeactivationCounter cDeactivations(m_pWindow.get(), pView);
        ASSERT_TRUE(WithActiveWindow(
            cDeactivations, [&] { QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier); },
            [&] { return FindGenerator(rModel, strKnots) == nullptr; }));
    }
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NE(FindGenerator(rModel, strFins), nullptr);
    EXPECT_EQ(CountWords(rModel), nWordsWithFins);
    {
        CDeactivationCounter cDeactivations(m_pWindow.get(), pView);
        ASSERT_TRUE(WithActiveWindow(
            cDeactivations, [&] { QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier); },
            [&] { return FindGenerator(rModel, strFins) == nullptr; }));
    }
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(FindGenerator(rModel, strFins), nullptr);
    EXPECT_NE(FindGenerator(rModel, strFronds), nullptr);
    EXPECT_EQ(CountWords(rModel), nWordsWithFronds);
}

// A click on a generator's message badge in the dock selects the generator alone and pops up the
// messages in the tree window's own dialog; the window's message bar counts the raising objects
// among those selected.
TEST_F(GenerationEditorUserTest, BadgeClickOpensTheTreeWindowsMessagesAndTheBarCountsReporters)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(
            m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Broadleaf.gxm"), false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    QOpenGLWidget* pView = pEditor->GetWidget();
    CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_TRUE(pTwigs && pTrunk && pLimbs);
    ASSERT_GE(pTwigs->GetNodes().size(), 2u);

    // Two of the twigs' nodes raise a warning.
    const int nWarning = FirstGenerationWarning();
    ASSERT_GE(nWarning, 0);
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->GetMessageLists()->Clear();
    SThreadMessageLists* pLists = pTwigs->GetMessageLists();
    pLists->Add(nWarning, pTwigs->GetNodes()[0]);
    pLists->Add(nWarning, pTwigs->GetNodes()[1]);
    pLists->Collect();
    const QString strTitle = QString::fromUtf8(GetGenerationMessage(nWarning)->m_strTitle);

    // The message bar of three selected generators: one raising object of three examined.
    g_pSysApp->SetAllSelected(false);
    for (CGenerator* pGenerator : {pTwigs, pTrunk, pLimbs})
        pGenerator->SetSelected(true);
    g_pSysApp->SelectionChanged(false);
    const std::string strBar = strTitle.toStdString() + " [1/3]";
    EXPECT_TRUE(QTest::qWaitFor(
        [&]
        {
            g_pSysApp->RequestRedraw();
            return pTreeWindow->m_strDrawnBadgeText == strBar;
        },
        10000))
        << "bar reads '" << pTreeWindow->m_strDrawnBadgeText << "'";
    // Icon only: the bar keeps its icon and drops the text.
    const bool bFull = g_bWindowMessageFull;
    g_bWindowMessageFull = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&]
        {
            g_pSysApp->RequestRedraw();
            return pTreeWindow->m_strDrawnBadgeText.empty() && pTreeWindow->m_nDrawnBadgeIcon == 1;
        },
        10000))
        << "bar reads '" << pTreeWindow->m_strDrawnBadgeText << "'";
    g_bWindowMessageFull = bFull;

    // Click the badge: upper left of the Twigs icon.
    g_pSysApp->SetAllSelected(false);
    pTrunk->SetSelected(true);
    g_pSysApp->SelectionChanged(false);
    pView->update();
    QTest::qWait(200);
    const EyeVec2 p = pTwigs->GetGraphPosition(pEditor->GetAnimFraction());
    const float fAngle = (CGenerationEditor::s_bLandscape ? 250.0f : 160.0f) * 3.14159265f / 180.0f;
    const EyeVec2 vBadge = p + EyeVec2(1.1f * std::cos(fAngle), 1.1f * std::sin(fAngle));
    const EyeVec2 v = CGenerationEditor::LayoutToView(vBadge);
    const SGridBox& r = CGenerationEditorTestAccess::Grid(*pEditor).GetView();
    const QPoint cBadge(int(std::lround((v.x - r.fMinX) / r.GetWidth() * float(pView->width()))),
                        pView->height() -
                            int(std::lround((v.y - r.fMinY) / r.GetHeight() * float(pView->height()))));
    ASSERT_TRUE(pView->rect().contains(cBadge));
    QDialog* pDialog = pTreeWindow->m_pMessageDialog;
    ASSERT_NE(pDialog, nullptr);
    pDialog->hide();
    QWindow* pWindowHandle = pView->window()->windowHandle();
    CDeactivationCounter cDeactivations(m_pWindow.get(), pView);
    ASSERT_TRUE(WithActiveWindow(
        cDeactivations,
        [&]
        {
            QTest::mouseMove(pWindowHandle, InWindow(cBadge) + QPoint(3, 0));
            QTest::qWait(50);
            QTest::mouseMove(pWindowHandle, InWindow(cBadge));
            QTest::qWait(50);
            QTest::mouseClick(pWindowHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cBadge));
            QTest::qWait(100);
        },
        [&] { return pDialog->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pDialog->isVisible(); }, 3000));
    EXPECT_EQ(pDialog->windowTitle(), "Messages for: Twigs");
    std::vector<CGenerator*> vSelected;
    rModel.GetSelectedGenerators(vSelected);
    EXPECT_EQ(vSelected, std::vector<CGenerator*>{pTwigs}) << "the badge's generator alone";
    QListWidget* pList = pDialog->findChild<QListWidget*>("m_pwList");
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->count(), 1);
    EXPECT_EQ(pList->item(0)->text(), strTitle + " (2 nodes)");
    // No second message window of the main window's own pops up beside it.
    int nShown = 0;
    for (QDialog* pOther : m_pWindow->findChildren<QDialog*>("CErrorDialog"))
        nShown += pOther->isVisible() ? 1 : 0;
    EXPECT_EQ(nShown, 1);
    Shot("badge-messages");
    pDialog->hide();
}

// A double click on a generator with children folds its subtree into its icon and a second one opens
// it again. The folded state is kept in the file, so each is one undo step (the document counts as
// changed), neither recomputes the tree, and Ctrl+Z in the dock gives back the open graph and the
// same tree.
TEST_F(GenerationEditorUserTest, DoubleClickCollapsesAndCtrlZOpensTheSubtreeAgain)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    QOpenGLWidget* pView = pEditor->GetWidget();
    ASSERT_NE(pView, nullptr);
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_NE(pLimbs, nullptr);
    std::vector<CGenerator*> vBelow;
    rModel.GetDescendants(pLimbs, vBelow);
    ASSERT_FALSE(vBelow.empty());
    ASSERT_FALSE(pLimbs->m_bCollapsed);
    const auto vTree = TreePositions(rModel);
    ASSERT_GT(CountPositions(vTree), 0u);
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    QAction* pRedo = m_pWindow->findChild<QAction*>("actionRedo");
    ASSERT_TRUE(pUndo && pRedo);
    ASSERT_FALSE(pUndo->isEnabled());
    ASSERT_FALSE(pTreeWindow->m_bModified);

    QWindow* pHandle = pView->window()->windowHandle();
    ASSERT_NE(pHandle, nullptr);
    CDeactivationCounter cDeactivations(m_pWindow.get(), pView);
    auto DoubleClick = [&](CGenerator* pGenerator, bool bCollapsedAfter)
    {
        return WithActiveWindow(
            cDeactivations,
            [&]
            {
                const QPoint cAt = InWindow(IconPoint(pGenerator));
                QTest::mouseMove(pHandle, cAt);
                QTest::qWait(50);
                QTest::mouseDClick(pHandle, Qt::LeftButton, Qt::NoModifier, cAt);
                QTest::qWait(100);
            },
            [&] { return pGenerator->m_bCollapsed == bCollapsedAfter; });
    };
    auto Hidden = [&]
    {
        size_t n = 0;
        for (CGenerator* pGenerator : vBelow)
            n += pGenerator->m_bHiddenByCollapse ? 1 : 0;
        return n;
    };

    struct SStep
    {
        const char* m_szWhat;
        bool m_bCollapsed;
        const char* m_szUndo;
    };
    for (const SStep& rStep : {SStep{"collapse", true, "Undo collapse generators"},
                               SStep{"expand", false, "Undo expand generators"}})
    {
        SCOPED_TRACE(rStep.m_szWhat);
        const QImage cBefore = pView->grabFramebuffer();
        ASSERT_TRUE(DoubleClick(pLimbs, rStep.m_bCollapsed));
        EXPECT_EQ(pLimbs->m_bCollapsed, rStep.m_bCollapsed);
        EXPECT_EQ(Hidden(), rStep.m_bCollapsed ? vBelow.size() : 0u);
        EXPECT_FALSE(rModel.NeedsCompute()) << "folding changes no geometry";
        EXPECT_TRUE(QTest::qWaitFor([&] { return pUndo->text() == rStep.m_szUndo; }, 5000))
            << pUndo->text().toStdString();
        EXPECT_TRUE(pTreeWindow->m_bModified);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pEditor->GetAnimFraction() >= 1.0f; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pView->grabFramebuffer() != cBefore; }, 5000))
            << "the dock shows the folded or opened graph";
        Shot(rStep.m_szWhat);
    }

    // Ctrl+Z twice in the dock: folded again, then open as at the start, with the same tree.
    struct SUndo
    {
        bool m_bCollapsed;
        const char* m_szRedo;
    };
    for (const SUndo& rUndo :
         {SUndo{true, "Redo expand generators"}, SUndo{false, "Redo collapse generators"}})
    {
        SCOPED_TRACE(rUndo.m_szRedo);
        ASSERT_TRUE(WithActiveWindow(
            cDeactivations, [&] { QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier); },
            [&] { return pLimbs->m_bCollapsed == rUndo.m_bCollapsed; }));
        EXPECT_EQ(pLimbs->m_bCollapsed, rUndo.m_bCollapsed);
        EXPECT_EQ(Hidden(), rUndo.m_bCollapsed ? vBelow.size() : 0u);
        EXPECT_EQ(pRedo->text(), rUndo.m_szRedo);
    }
    EXPECT_FALSE(pUndo->isEnabled());
    EXPECT_FALSE(pTreeWindow->m_bModified) << "back at the saved state";
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(TreePositions(rModel), vTree);
}

// "Layout generators" puts every generator one level below its parent again. Only a generator it
// moves to another level computes anew (some kinds shape their nodes by the level), the change is one
// undo step, and a run that changes nothing records none.
TEST_F(GenerationEditorUserTest, LayoutGeneratorsRestoresLevelsRecomputesWhatMovedAndUndoes)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    QOpenGLWidget* pView = pEditor->GetWidget();
    CGenerator* pLeaves = FindGenerator(rModel, "Leaves");
    CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
    ASSERT_TRUE(pLeaves && pTwigs);
    ASSERT_EQ(rModel.GetParent(pLeaves), pTwigs);
    const int32_t nLevel = pLeaves->GetLevel();
    ASSERT_EQ(nLevel, pTwigs->GetLevel() + 1);

    // A level up leaves a gap between the leaves and their parent.
    g_pSysApp->SetAllSelected(false);
    pLeaves->SetSelected(true);
    pEditor->SlotMoveUp();
    ASSERT_EQ(pLeaves->GetLevel(), nLevel + 1);
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    const std::string strMoveStep = pTreeWindow->GetUndoName();
    g_pSysApp->SetAllSelected(false);

    // Which generators have nodes waiting for a compute, right after the command ran.
    std::map<std::string, bool> mapWaiting;
    auto RunLayout = [&]
    {
        mapWaiting.clear();
        CMenuChooser cChooser({"Layout generators"});
        cChooser.m_fnAfterChoice = [&]
        {
            for (CGenerator* pGenerator : rModel.m_vGenerators)
            {
                bool bWaiting = false;
                for (CNode* pNode : pGenerator->GetNodes())
                    bWaiting |= pNode != nullptr && pNode->m_bNeedsCompute;
                mapWaiting[pGenerator->GetName()] = bWaiting;
            }
        };
        QWindow* pHandle = pView->window()->windowHandle();
        const QPoint cEmpty = InWindow(QPoint(pView->width() - 12, 12));
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
        QTest::mouseMove(pHandle, cEmpty);
        QTest::qWait(50);
        QTest::mousePress(pHandle, Qt::RightButton, Qt::NoModifier, cEmpty);
        QTest::mouseRelease(pHandle, Qt::RightButton, Qt::NoModifier, cEmpty);
        QTest::qWait(100);
        EXPECT_TRUE(cChooser.m_bFound) << "no menu with \"Layout generators\" opened";
        EXPECT_EQ(mapWaiting.size(), rModel.m_vGenerators.size());
    };

    RunLayout();
    EXPECT_EQ(pLeaves->GetLevel(), nLevel);
    for (const auto& [strName, bWaiting] : mapWaiting)
        EXPECT_EQ(bWaiting, strName == "Leaves") << strName;
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->GetUndoName(), "layout generators");
    Shot("layout-generators");

    // Nothing left to change: no step and no compute; one Ctrl+Z takes the first run back.
    RunLayout();
    for (const auto& [strName, bWaiting] : mapWaiting)
        EXPECT_FALSE(bWaiting) << strName;
    pTreeWindow->FlushPendingUndo();
    pView->setFocus();
    {
        CDeactivationCounter cDeactivations(m_pWindow.get(), pView);
        ASSERT_TRUE(WithActiveWindow(
            cDeactivations, [&] { QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier); },
            [&] { return pLeaves->GetLevel() == nLevel + 1; }));
    }
    EXPECT_EQ(pLeaves->GetLevel(), nLevel + 1);
    EXPECT_EQ(pTreeWindow->GetUndoName(), strMoveStep);
    ASSERT_TRUE(WaitForTree(rModel));
}

// C in the dock hides the deepest shown level and X shows the next hidden one; each is one undo step,
// so Ctrl+Z walks back through them, and the 3D view follows every step.
TEST_F(GenerationEditorUserTest, ConcealAndExposeKeysAreUndoneStepByStep)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    QOpenGLWidget* pView = pEditor->GetWidget();
    CDisplaySystemWidget* p3dView = nullptr;
    for (CDisplaySystemWidget* pCandidate : m_pWindow->findChildren<CDisplaySystemWidget*>())
        if (pCandidate != pView && pCandidate->isVisible() &&
            (p3dView == nullptr ||
             pCandidate->width() * pCandidate->height() > p3dView->width() * p3dView->height()))
            p3dView = pCandidate;
    ASSERT_NE(p3dView, nullptr);
    // Pixels of the leaves' green in the 3D view.
    auto Green = [&]
    {
        const QImage cImage = p3dView->grabFramebuffer();
        int n = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                const QRgb c = cImage.pixel(x, y);
                n += qGreen(c) > qRed(c) + 30 && qGreen(c) > qBlue(c) + 30 ? 1 : 0;
            }
        return n;
    };
    g_pSysApp->SetAllSelected(false);
    pTreeWindow->FlushPendingUndo();
    ASSERT_TRUE(WaitForTree(rModel));
    const int nGreen = Green();
    ASSERT_GT(nGreen, 1000) << "the leaves show";
    const auto vTree = TreePositions(rModel);
    auto Hidden = [&]
    {
        QStringList v;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->IsHidden())
                v << QString::fromStdString(pGenerator->GetName());
        v.sort();
        return v.join(",");
    };
    ASSERT_EQ(Hidden(), "");

    struct SStep
    {
        Qt::Key m_eKey;
        Qt::KeyboardModifiers m_eModifiers;
        const char* m_szHidden;
    };
    const SStep asSteps[] = {
        {Qt::Key_C, Qt::NoModifier, "Leaves"},      {Qt::Key_C, Qt::NoModifier, "Leaves,Twigs"},
        {Qt::Key_X, Qt::NoModifier, "Leaves"},      {Qt::Key_Z, Qt::ControlModifier, "Leaves,Twigs"},
        {Qt::Key_Z, Qt::ControlModifier, "Leaves"}, {Qt::Key_Z, Qt::ControlModifier, ""},
    };
    for (const SStep& rStep : asSteps)
    {
        SCOPED_TRACE(std::string(rStep.m_eModifiers != Qt::NoModifier ? "Ctrl+" : "") + char(rStep.m_eKey) +
                     " to " + rStep.m_szHidden);
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        pView->setFocus();
        QTest::keyClick(pView, rStep.m_eKey, rStep.m_eModifiers);
        QTest::qWait(50);
        EXPECT_EQ(Hidden(), rStep.m_szHidden);
        pTreeWindow->FlushPendingUndo();
        if (rStep.m_eModifiers == Qt::NoModifier)
            EXPECT_EQ(pTreeWindow->GetUndoName(), "toggle visibility");
        ASSERT_TRUE(WaitForTree(rModel));
        const bool bLeavesHidden = QString(rStep.m_szHidden).contains("Leaves");
        int nNow = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&]
            {
                nNow = Green();
                return bLeavesHidden ? nNow < nGreen / 4 : nNow > nGreen / 2;
            },
            10000))
            << nNow << " green pixels, " << nGreen << " at the start";
    }
    EXPECT_EQ(TreePositions(rModel), vTree);
}

// T and L in the dock switch the hand-drawn target and the lock of the selected hand-drawn generator,
// flags the file keeps: each is one undo step, and Ctrl+Z gives them back in turn.
TEST_F(GenerationEditorUserTest, TargetAndLockKeysAreUndoSteps)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    QOpenGLWidget* pView = pEditor->GetWidget();
    CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
    ASSERT_NE(pTwigs, nullptr);
    g_pSysApp->SetAllSelected(false);
    pTwigs->SetSelected(true);
    pEditor->SlotConvertToHandDrawn();
    ASSERT_TRUE(pTwigs->m_bHandDrawn);
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    const bool bTarget = pTwigs->m_bHandDrawnTarget;
    const bool bSource = pTwigs->m_bHandDrawnSource;

    struct SStep
    {
        Qt::Key m_eKey;
        Qt::KeyboardModifiers m_eModifiers;
        bool m_bTargetFlipped;
        bool m_bSourceFlipped;
        const char* m_szUndo;
    };
    const SStep asSteps[] = {
        {Qt::Key_T, Qt::NoModifier, true, false, "hand drawn target"},
        {Qt::Key_L, Qt::NoModifier, true, true, "toggle lock"},
        {Qt::Key_Z, Qt::ControlModifier, true, false, "hand drawn target"},
        {Qt::Key_Z, Qt::ControlModifier, false, false, "Toggle hand drawn"},
    };
    for (const SStep& rStep : asSteps)
    {
        SCOPED_TRACE(std::string(rStep.m_eModifiers != Qt::NoModifier ? "Ctrl+" : "") + char(rStep.m_eKey));
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        pView->setFocus();
        QTest::keyClick(pView, rStep.m_eKey, rStep.m_eModifiers);
        QTest::qWait(50);
        pTreeWindow->FlushPendingUndo();
        // Undo brings back generators by identity: look the generator up again.
        pTwigs = FindGenerator(rModel, "Twigs");
        ASSERT_NE(pTwigs, nullptr);
        EXPECT_EQ(pTwigs->m_bHandDrawnTarget, bTarget != rStep.m_bTargetFlipped);
        EXPECT_EQ(pTwigs->m_bHandDrawnSource, bSource != rStep.m_bSourceFlipped);
        EXPECT_EQ(pTreeWindow->GetUndoName(), rStep.m_szUndo);
        ASSERT_TRUE(WaitForTree(rModel));
    }
}

// "Select and reveal hidden nodes" from the generator menu of a right-clicked generator shows its
// hidden nodes again, selected; Ctrl+Z hides them once more.
TEST_F(GenerationEditorUserTest, RevealingHiddenNodesFromTheMenuIsUndone)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1100, 800);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    QOpenGLWidget* pView = pEditor->GetWidget();
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_NE(pLimbs, nullptr);
    ASSERT_GE(pLimbs->GetNodes().size(), 3u);
    auto HiddenNodes = [&]
    {
        size_t n = 0;
        for (CNode* pNode : FindGenerator(rModel, "Limbs")->GetNodes())
            n += pNode != nullptr && pNode->IsHidden() ? 1 : 0;
        return n;
    };
    // Two limbs hidden, as the tree window's H leaves them.
    pLimbs->GetNodes()[0]->SetHidden(true);
    pLimbs->GetNodes()[2]->SetHidden(true);
    ASSERT_EQ(HiddenNodes(), 2u);
    // The tree window's hide command asks for the pass that takes them out of the view.
    g_pSysApp->RequestUpdate(1);
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    g_pSysApp->SetAllSelected(false);

    CMenuChooser cChooser({"Select and reveal hidden nodes"});
    QWindow* pHandle = pView->window()->windowHandle();
    const QPoint cAt = InWindow(IconPoint(pLimbs));
    m_pWindow->activateWindow();
    QApplication::setActiveWindow(m_pWindow.get());
    (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    QTest::mouseMove(pHandle, cAt);
    QTest::qWait(50);
    QTest::mousePress(pHandle, Qt::RightButton, Qt::NoModifier, cAt);
    QTest::mouseRelease(pHandle, Qt::RightButton, Qt::NoModifier, cAt);
    QTest::qWait(100);
    ASSERT_TRUE(cChooser.m_bFound) << "the generator menu offers the entry";
    EXPECT_EQ(HiddenNodes(), 0u);
    EXPECT_TRUE(pLimbs->GetNodes()[0]->IsSelected() && pLimbs->GetNodes()[2]->IsSelected());
    EXPECT_FALSE(pLimbs->GetNodes()[1]->IsSelected()) << "a node that was shown stays unselected";
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->GetUndoName(), "reveal hidden nodes");
    ASSERT_TRUE(WaitForTree(rModel));

    pView->setFocus();
    {
        CDeactivationCounter cDeactivations(m_pWindow.get(), pView);
        ASSERT_TRUE(WithActiveWindow(
            cDeactivations, [&] { QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier); },
            [&] { return HiddenNodes() == 2u; }));
    }
    EXPECT_EQ(HiddenNodes(), 2u);
    ASSERT_TRUE(WaitForTree(rModel));
}
