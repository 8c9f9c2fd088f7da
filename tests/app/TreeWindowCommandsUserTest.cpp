// The tree window in the real main window, used as a user would: the viewport's keys, its context
// menu, its scripted commands, the window's remembered toolbar settings and the collision-object
// dialog with the objects it generates.
#include "MainWindowTestSupport.h"
#include "TreeWindowMenuClicker.h"

#include "editors/MessageDialog.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Generator.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/Node.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/MessageTable.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/3dDisplaySystem.h"
#include "render/CollisionObjectDialog.h"
#include "render/DisplaySystemWidget.h"
#include "render/EditTools.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "scene/SceneCamera.h"
#include "support/HeadlessApp.h"
#include "widgets/DragSpinBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <omp.h>

class TreeWindowCommandsUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        // The clipboard is the program's: the next test starts with an empty one.
        g_cClipboard.Clear();
        g_bClipboardHasOneGenerator = false;
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void Open(const char* szSample)
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1200, 900);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        {
            CCapturedOutput cQuiet(false);
            // A copy: a long run (under a memory checker) autosaves beside the model it opened.
            const QString strModel = CopySampleInto(m_cModels.path(), szSample);
            ASSERT_FALSE(strModel.isEmpty()) << szSample;
            ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        }
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        for (CDisplaySystemWidget* p : m_pWindow->findChildren<CDisplaySystemWidget*>())
            if (p->GetDisplaySystem() == m_pTree && (m_pView == nullptr || p->width() > m_pView->width()))
                m_pView = p;
        ASSERT_NE(m_pView, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Model().NeedsCompute() && !Model().m_bComputing; }, 60000));
        m_pView->setFocus();
    }

    // Opens szSample, selects its first generator below the root with three nodes or more alone,
    // waits until the property bar shows it and takes the first table of the bar the user gives rows
    // to, with a row or more and room for one more; with bEveryRowShown, only one whose head shows a
    // row for each of the table's rows. szNoTable is the failure where the bar shows none.
    void ShowATableInTheBar(const char* szSample, bool bEveryRowShown, const char* szNoTable);
    // Whether the bar edits the generator alone and shows rows for it.
    bool ShowsTheGenerator() const;
    // The table's head row in the bar, or nullptr once the bar shows none.
    CGxiMultiGroup* Head() const;

    // Closes the window an earlier case opened, if any, and opens szSample anew.
    void Reopen(const char* szSample)
    {
        m_pScope.reset();
        m_pWindow.reset();
        m_pView = nullptr;
        Open(szSample);
    }

    CTreeModel& Model() { return m_pTree->m_cTreeModel; }
    int Window(CTreeWindow::EWindowProperty e) { return m_pTree->GetWindowProperty(e)->GetInt(); }
    void Press(int nKey, Qt::KeyboardModifiers eModifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_pView, static_cast<Qt::Key>(nKey), eModifiers);
        QApplication::processEvents();
    }

    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTree = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
    // The generator and the table of it the bar shows (ShowATableInTheBar).
    CPropertyBar* m_pBar = nullptr;
    CGenerator* m_pGenerator = nullptr;
    std::string m_strHead;
    EyeMultiProperty* m_pTable = nullptr;
};

namespace
{
std::vector<QString> Titles(const QMenu& rMenu)
{
    std::vector<QString> v;
    for (QAction* pAction : rMenu.actions())
        if (!pAction->isSeparator())
            v.push_back(pAction->text());
    return v;
}

QAction* FindEntry(QMenu& rMenu, const QString& strText)
{
    for (QAction* pAction : rMenu.actions())
    {
        if (pAction->text() == strText)
            return pAction;
        if (QMenu* pSub = pAction->menu())
            if (QAction* pFound = FindEntry(*pSub, strText))
                return pFound;
    }
    return nullptr;
}
} // namespace

TEST_F(TreeWindowCommandsUserTest, KeysOfTheViewportActOncePerPress)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    m.SetAllSelected(false, true);
    struct SCase
    {
        const char* szWhat;
        int nKey;
        Qt::KeyboardModifiers eModifiers;
        std::function<int()> fnState;
        std::function<int(int)> fnExpected;
    };
    const std::vector<SCase> vCases = {
        {"E rotates", Qt::Key_E, Qt::NoModifier, [&] { return Window(CTreeWindow::ePropManipulatorMode); },
         [](int) { return 2; }},
        {"R scales", Qt::Key_R, Qt::NoModifier, [&] { return Window(CTreeWindow::ePropManipulatorMode); },
         [](int) { return 3; }},
        {"W translates", Qt::Key_W, Qt::NoModifier, [&] { return Window(CTreeWindow::ePropManipulatorMode); },
         [](int) { return 1; }},
        {"Q flips the axes", Qt::Key_Q, Qt::NoModifier,
         [&] { return Window(CTreeWindow::ePropManipulatorSpace); }, [](int n) { return n == 0 ? 2 : 0; }},
        {"N flips the normals", Qt::Key_N, Qt::NoModifier, [&] { return int(m.m_uiDrawFlags & 256u); },
         [](int n) { return n ^ 256; }},
        {"1 flips the leaves", Qt::Key_1, Qt::NoModifier, [&] { return int(m.m_uiDrawFlags & 3u); },
         [](int n) { return n ^ 3; }},
        {"F11 stops computing", Qt::Key_F11, Qt::NoModifier, [&] { return int(m.m_bComputeDisabled); },
         [](int n) { return 1 - n; }},
        {"F11 resumes computing", Qt::Key_F11, Qt::NoModifier, [&] { return int(m.m_bComputeDisabled); },
         [](int n) { return 1 - n; }},
        {"Shift+W switches the selection style", Qt::Key_W, Qt::ShiftModifier,
         [&] { return CTreeModel::GetSelectionStyle(); }, [](int n) { return n == 0 ? 1 : 0; }},
        {"Ctrl+Shift+W is the Shift command", Qt::Key_W, Qt::ShiftModifier | Qt::ControlModifier,
         [&] { return CTreeModel::GetSelectionStyle(); }, [](int n) { return n == 0 ? 1 : 0; }},
        {"Tab goes to node editing once", Qt::Key_Tab, Qt::NoModifier, [&] { return m_pTree->GetEditMode(); },
         [](int n) { return (n + 1) % 3; }},
        {"Tab goes on to freehand editing", Qt::Key_Tab, Qt::NoModifier,
         [&] { return m_pTree->GetEditMode(); }, [](int n) { return (n + 1) % 3; }},
        {"Tab comes back to generator editing", Qt::Key_Tab, Qt::NoModifier,
         [&] { return m_pTree->GetEditMode(); }, [](int n) { return (n + 1) % 3; }},
    };
    for (const SCase& c : vCases)
    {
        const int nBefore = c.fnState();
        Press(c.nKey, c.eModifiers);
        EXPECT_EQ(c.fnState(), c.fnExpected(nBefore)) << c.szWhat;
    }

    // An auto-repeated press changes nothing.
    const uint32_t uiFlags = m.m_uiDrawFlags;
    QKeyEvent cRepeat(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(m_pView, &cRepeat);
    EXPECT_EQ(m.m_uiDrawFlags, uiFlags);
    // The same key without repeat flips the normals.
    QKeyEvent cPress(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QString(), false);
    QApplication::sendEvent(m_pView, &cPress);
    EXPECT_EQ(m.m_uiDrawFlags, uiFlags ^ 256u);
}

TEST_F(TreeWindowCommandsUserTest, ArrowsWalkTheGeneratorGraphAndHHidesTheSelection)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    ASSERT_EQ(m_pTree->GetEditMode(), 0);
    CGenerator* pTree = m.FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    std::vector<CGenerator*> vChildren;
    m.GetChildren(pTree, vChildren);
    ASSERT_FALSE(vChildren.empty());
    m.SetAllSelected(false, true);
    pTree->SetSelected(true);
    Press(Qt::Key_Up);
    EXPECT_TRUE(vChildren.front()->IsSelected());
    EXPECT_FALSE(pTree->IsSelected());
    Press(Qt::Key_Down);
    EXPECT_TRUE(pTree->IsSelected());
    EXPECT_FALSE(vChildren.front()->IsSelected());
    // Nothing above the Tree generator: the selection stays.
    Press(Qt::Key_Down);
    EXPECT_TRUE(pTree->IsSelected());

    m.SetAllSelected(false, true);
    vChildren.front()->SetSelected(true);
    ASSERT_FALSE(vChildren.front()->IsHidden());
    Press(Qt::Key_H);
    EXPECT_TRUE(vChildren.front()->IsHidden());
    Press(Qt::Key_H);
    EXPECT_FALSE(vChildren.front()->IsHidden());
}

// H is one undo step wherever it acts: on the selected generators in generator editing and on the
// selected nodes in node editing; Edit > Undo shows them again.
TEST_F(TreeWindowCommandsUserTest, HideKeyIsOneUndoStepForGeneratorsAndForNodes)
{
    Open("Broadleaf.gxm");
    CTreeModel& m = Model();
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    // A generator below the Tree generator with a few nodes, found again by name after an undo.
    std::string strName;
    for (CGenerator* pGenerator : m.m_vGenerators)
        if (!pGenerator->IsRootGenerator() && pGenerator->GetNodes().size() >= 3 && strName.empty())
            strName = pGenerator->GetName();
    ASSERT_FALSE(strName.empty());
    const auto Generator = [&]() -> CGenerator*
    {
        for (CGenerator* pGenerator : m.m_vGenerators)
            if (pGenerator->GetName() == strName)
                return pGenerator;
        return nullptr;
    };
    const auto Settle = [&]
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
        m_pTree->FlushPendingUndo();
    };
    const auto HiddenNodes = [&]
    {
        std::vector<bool> v;
        for (CNode* pNode : Generator()->GetNodes())
            v.push_back(pNode != nullptr && pNode->IsHidden());
        return v;
    };
    const std::vector<bool> vNoneHidden(Generator()->GetNodes().size(), false);
    ASSERT_EQ(HiddenNodes(), vNoneHidden);

    // Generator editing: the generator itself.
    ASSERT_EQ(m_pTree->GetEditMode(), 0);
    m.SetAllSelected(false, true);
    Generator()->SetSelected(true);
    Settle();
    Press(Qt::Key_H);
    EXPECT_TRUE(Generator()->IsHidden());
    Settle();
    EXPECT_EQ(m_pTree->GetUndoName(), "toggle visibility");
    pUndo->trigger();
    Settle();
    ASSERT_NE(Generator(), nullptr);
    EXPECT_FALSE(Generator()->IsHidden()) << "Edit > Undo shows the generator again";

    // Node editing: two of its nodes, in one step.
    Press(Qt::Key_Tab);
    ASSERT_EQ(m_pTree->GetEditMode(), 1);
    m.SetAllSelected(false, true);
    Generator()->GetNodes()[0]->SetSelected(true);
    Generator()->GetNodes()[2]->SetSelected(true);
    Settle();
    const uint64_t nStateBefore = m_pTree->GetUndoState();
    Press(Qt::Key_H);
    std::vector<bool> vExpected = vNoneHidden;
    vExpected[0] = vExpected[2] = true;
    EXPECT_EQ(HiddenNodes(), vExpected);
    EXPECT_FALSE(Generator()->IsHidden()) << "node editing leaves the generator as it is";
    Settle();
    EXPECT_NE(m_pTree->GetUndoState(), nStateBefore);
    EXPECT_EQ(m_pTree->GetUndoName(), "toggle visibility");
    pUndo->trigger();
    Settle();
    ASSERT_NE(Generator(), nullptr);
    EXPECT_EQ(HiddenNodes(), vNoneHidden) << "Edit > Undo shows the nodes again";
    EXPECT_EQ(m_pTree->GetUndoState(), nStateBefore) << "one undo step took the whole key back";
}

namespace
{
// Bindings of the property bar's rows to properties that none of the edited objects holds any more
// (freed ones). Only the pointer values are compared: nothing bound is read.
size_t StaleBindings(const CPropertyBar& rBar)
{
    std::set<const EyeProperty*> setLive;
    for (EyePropertyContainer* pObject : rBar.GetObjects())
    {
        std::vector<EyeProperty*> vProperties;
        pObject->GetProperties(vProperties, false);
        setLive.insert(vProperties.begin(), vProperties.end());
    }
    size_t nStale = 0;
    for (const CScrollableToolboxItem* pRow : rBar.GetToolbox()->GetAllPooledRows())
        for (const EyeProperty* pBound : pRow->m_vBoundProperties)
            nStale += setLive.count(pBound) == 0 ? 1 : 0;
    return nStale;
}

// The first generator below the root with three nodes or more.
CGenerator* FirstGeneratorWithThreeNodes(const CTreeModel& rModel)
{
    for (CGenerator* pCandidate : rModel.m_vGenerators)
        if (!pCandidate->IsRootGenerator() && pCandidate->GetNodes().size() >= 3)
            return pCandidate;
    return nullptr;
}

// Selects pGenerator alone, as a click on it in the generation editor does.
void SelectAlone(CTreeModel& rModel, MainWindow& rWindow, CGenerator* pGenerator)
{
    rModel.SetAllSelected(false, true);
    pGenerator->SetSelected(true);
    rWindow.SelectionChanged(false);
}

// Whether the bar edits pGenerator alone and shows rows for it.
bool ShowsAlone(const CPropertyBar& rBar, const CGenerator* pGenerator)
{
    const std::vector<EyePropertyContainer*>& vObjects = rBar.GetObjects();
    return vObjects.size() == 1 && vObjects.front() == static_cast<const EyePropertyContainer*>(pGenerator) &&
           !rBar.GetRows().empty();
}

// The first table of the bar the user gives rows to, with a row or more and room for one more; with
// bEveryRowShown, only one whose head shows a row for each of the table's rows. Its head row's key and
// the table, or an empty key and nullptr.
std::pair<std::string, EyeMultiProperty*> FirstGrowableTable(const CPropertyBar& rBar, bool bEveryRowShown)
{
    for (const auto& [strKey, pRow] : rBar.GetRows())
    {
        auto* pHead = dynamic_cast<CGxiMultiGroup*>(pRow);
        if (pHead == nullptr || pHead->m_vBoundProperties.size() != 1)
            continue;
        auto* pMulti = dynamic_cast<EyeMultiProperty*>(pHead->m_vBoundProperties.front());
        if (pMulti != nullptr && pMulti->m_bUserRows && pMulti->GetRowCount() > 0 &&
            (!bEveryRowShown || pHead->m_vChildren.size() == static_cast<int>(pMulti->GetRowCount())) &&
            (pMulti->m_nMaxRows < 0 || static_cast<int>(pMulti->GetRowCount()) < pMulti->m_nMaxRows))
            return {strKey, pMulti};
    }
    return {};
}
} // namespace

void TreeWindowCommandsUserTest::ShowATableInTheBar(const char* szSample, bool bEveryRowShown,
                                                    const char* szNoTable)
{
    ASSERT_NO_FATAL_FAILURE(Open(szSample));
    m_pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(m_pBar, nullptr);
    m_pGenerator = FirstGeneratorWithThreeNodes(Model());
    ASSERT_NE(m_pGenerator, nullptr);
    SelectAlone(Model(), *m_pWindow, m_pGenerator);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsTheGenerator(); }, 10000));
    std::tie(m_strHead, m_pTable) = FirstGrowableTable(*m_pBar, bEveryRowShown);
    ASSERT_NE(m_pTable, nullptr) << szNoTable;
}

bool TreeWindowCommandsUserTest::ShowsTheGenerator() const
{
    return ShowsAlone(*m_pBar, m_pGenerator);
}

CGxiMultiGroup* TreeWindowCommandsUserTest::Head() const
{
    const auto it = m_pBar->GetRows().find(m_strHead);
    return it != m_pBar->GetRows().end() ? dynamic_cast<CGxiMultiGroup*>(it->second) : nullptr;
}

// Node editing with the property bar showing the nodes: H, Undo, Redo, H again, the bar's own reset
// button and leaving node editing each keep the bar's rows on live properties at once, before the
// next idle pass rebuilds them, and the bar can be painted in between (an undo step and a reset
// build the nodes' properties anew; leaving node editing deselects the nodes and frees theirs).
TEST_F(TreeWindowCommandsUserTest, PropertyBarOnNodesOutlivesHideUndoRedoResetAndLeavingNodeEditing)
{
    Open("Broadleaf.gxm");
    CTreeModel& m = Model();
    CPropertyBar* pBar = m_pWindow->findChild<CPropertyBar*>();
    ASSERT_NE(pBar, nullptr);
    CGenerator* pGenerator = FirstGeneratorWithThreeNodes(m);
    ASSERT_NE(pGenerator, nullptr);

    // The generator picked as in the generation editor, then Tab: node editing on all of its nodes.
    SelectAlone(m, *m_pWindow, pGenerator);
    Press(Qt::Key_Tab);
    ASSERT_EQ(m_pTree->GetEditMode(), 1);
    const auto ShowsSelectedNodes = [&]
    {
        const std::vector<EyePropertyContainer*>& vObjects = pBar->GetObjects();
        return !vObjects.empty() && !pBar->GetRows().empty() &&
               std::all_of(vObjects.begin(), vObjects.end(),
                           [&](EyePropertyContainer* p)
                           {
                               CNode* pNode = dynamic_cast<CNode*>(p);
                               return pNode != nullptr && pNode->GetGenerator() == pGenerator &&
                                      pNode->IsSelected();
                           });
    };
    ASSERT_TRUE(QTest::qWaitFor(ShowsSelectedNodes, 10000));
    // Two of its nodes instead, as clicks in the viewport pick them.
    m_pWindow->SetAllSelected(false);
    pGenerator->GetNodes()[0]->SetSelected(true);
    pGenerator->GetNodes()[2]->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ShowsSelectedNodes() && pBar->GetObjects().size() == 2; }, 10000));
    const std::vector<EyePropertyContainer*> vNodes = pBar->GetObjects();
    const size_t nRows = pBar->GetRows().size();
    const auto HiddenCount = [&]
    {
        return std::count_if(vNodes.begin(), vNodes.end(),
                             [](EyePropertyContainer* p) { return static_cast<CNode*>(p)->IsHidden(); });
    };
    ASSERT_EQ(HiddenCount(), 0);

    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    QAction* pRedo = m_pWindow->findChild<QAction*>("actionRedo");
    ASSERT_TRUE(pUndo != nullptr && pRedo != nullptr);
    // A step is the H key or Edit > Undo / Redo.
    const struct
    {
        const char* szWhat;
        QAction* pAction;
        size_t nHidden;
        const char* szUndo;
        const char* szRedo;
    } aSteps[] = {
        {"H hides the nodes", nullptr, vNodes.size(), "toggle visibility", ""},
        {"Undo shows them again", pUndo, 0, "", "toggle visibility"},
        {"Redo hides them again", pRedo, vNodes.size(), "toggle visibility", ""},
        {"H shows them", nullptr, 0, "toggle visibility", ""},
    };
    for (const auto& rStep : aSteps)
    {
        SCOPED_TRACE(rStep.szWhat);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
        // The idle pass ends the previous step and enables Edit > Undo and Redo.
        QTest::qWait(20);
        // The key or the command alone, without the event loop: the idle pass has not run yet.
        if (rStep.pAction != nullptr)
            rStep.pAction->trigger();
        else
            QTest::keyClick(m_pView, Qt::Key_H);
        EXPECT_EQ(static_cast<size_t>(HiddenCount()), rStep.nHidden);
        ASSERT_EQ(StaleBindings(*pBar), 0u) << "a row of the bar is bound to a freed property";
        pBar->GetToolbox()->viewport()->repaint();
        ASSERT_TRUE(QTest::qWaitFor(ShowsSelectedNodes, 10000));
        EXPECT_EQ(pBar->GetObjects(), vNodes) << "the bar shows the same nodes again";
        EXPECT_EQ(pBar->GetRows().size(), nRows);
        EXPECT_EQ(StaleBindings(*pBar), 0u);
        m_pTree->FlushPendingUndo();
        EXPECT_EQ(m_pTree->GetUndoName(), rStep.szUndo);
        EXPECT_EQ(m_pTree->GetRedoName(), rStep.szRedo);
    }
    pUndo->trigger();
    EXPECT_EQ(static_cast<size_t>(HiddenCount()), vNodes.size()) << "one undo takes back the second H alone";

    // The bar's own "Clear node edits" button: the reset builds the nodes' properties anew while the
    // button's row is handling the click.
    ASSERT_TRUE(QTest::qWaitFor(ShowsSelectedNodes, 10000));
    const auto itReset = pBar->GetRows().find("Common:Clear node edits");
    ASSERT_NE(itReset, pBar->GetRows().end());
    CScrollableToolboxItem* pResetRow = itReset->second;
    pBar->GetToolbox()->ScrollToItem(pResetRow, true);
    QPushButton* pReset = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            pReset = qobject_cast<QPushButton*>(pResetRow->GetFocusWidget());
            return pReset != nullptr && pReset->isVisible();
        },
        3000));
    QTest::mouseClick(pReset, Qt::LeftButton);
    EXPECT_EQ(StaleBindings(*pBar), 0u) << "a row of the bar is bound to a freed property";
    pBar->GetToolbox()->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor(ShowsSelectedNodes, 10000));
    EXPECT_EQ(StaleBindings(*pBar), 0u);
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->GetUndoName(), "node reset");

    // Tab again leaves node editing: the nodes are deselected and their properties freed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
    QTest::qWait(20);
    QTest::keyClick(m_pView, Qt::Key_Tab);
    EXPECT_NE(m_pTree->GetEditMode(), 1);
    EXPECT_EQ(StaleBindings(*pBar), 0u) << "a row of the bar is bound to a freed property";
    pBar->GetToolbox()->viewport()->repaint();
    QApplication::processEvents();
}

// A force added from the viewport's menu binds itself to every generator and, in node editing, to the
// selected nodes; the property bar shows the binding as its row "Forces:Forces:Direction". Ctrl+Z takes the
// force back: the next frame of the view releases the bindings and frees their properties, and the
// bar's rows must let go of them at once, before the idle pass builds them again, so that the bar can
// be painted in between. Ctrl+Y brings the force and its row back.
TEST_F(TreeWindowCommandsUserTest, PropertyBarLetsGoOfForceBindingsAnUndoneForceReleases)
{
    const struct
    {
        const char* szWhat;
        bool bNodeEditing;
    } aModes[] = {{"the generator in the bar", false}, {"its nodes in the bar", true}};
    for (const auto& rMode : aModes)
    {
        SCOPED_TRACE(rMode.szWhat);
        ASSERT_NO_FATAL_FAILURE(Reopen("Broadleaf.gxm"));
        CTreeModel& m = Model();
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        ASSERT_NE(pBar, nullptr);
        CGenerator* pGenerator = FirstGeneratorWithThreeNodes(m);
        ASSERT_NE(pGenerator, nullptr);
        const size_t nForces = m.m_vForces.size();

        SelectAlone(m, *m_pWindow, pGenerator);
        if (rMode.bNodeEditing)
        {
            Press(Qt::Key_Tab);
            ASSERT_EQ(m_pTree->GetEditMode(), 1);
        }
        // The bar shows the generator itself, or nodes of it only.
        const auto ShowsTheSelection = [&]
        {
            const std::vector<EyePropertyContainer*>& vObjects = pBar->GetObjects();
            if (vObjects.empty() || pBar->GetRows().empty())
                return false;
            if (!rMode.bNodeEditing)
                return vObjects.size() == 1 &&
                       vObjects.front() == static_cast<EyePropertyContainer*>(pGenerator);
            return std::all_of(vObjects.begin(), vObjects.end(),
                               [&](EyePropertyContainer* p)
                               {
                                   CNode* pNode = dynamic_cast<CNode*>(p);
                                   return pNode != nullptr && pNode->GetGenerator() == pGenerator;
                               });
        };
        ASSERT_TRUE(QTest::qWaitFor(ShowsTheSelection, 10000));
        const std::vector<EyePropertyContainer*> vShown = pBar->GetObjects();
        const auto HasForceRow = [&] { return pBar->GetRows().count("Forces:Forces:Direction") == 1; };
        EXPECT_FALSE(HasForceRow());

        {
            CMenuClicker cClicker({"Add force", "Direction"});
            QTest::mouseClick(m_pView, Qt::RightButton, Qt::NoModifier, m_pView->rect().center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return cClicker.Done(); }, 20000)) << "the menu opened";
            ASSERT_EQ(cClicker.m_strProblem, "");
        }
        ASSERT_EQ(m.m_vForces.size(), nForces + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsTheSelection() && HasForceRow(); }, 10000))
            << "the bar shows the new binding";
        EXPECT_EQ(pBar->GetObjects(), vShown);

        const struct
        {
            const char* szWhat;
            Qt::Key eKey;
            size_t nForces;
            bool bRow;
        } aSteps[] = {
            {"Ctrl+Z takes the force back", Qt::Key_Z, nForces, false},
            {"Ctrl+Y brings it back", Qt::Key_Y, nForces + 1, true},
            {"Ctrl+Z again", Qt::Key_Z, nForces, false},
        };
        for (const auto& rStep : aSteps)
        {
            SCOPED_TRACE(rStep.szWhat);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
            // The idle pass ends the previous step and enables Edit > Undo and Redo; a loaded machine
            // can take longer than one short wait for it, and a disabled entry ignores its shortcut.
            QAction* pEntry =
                m_pWindow->findChild<QAction*>(rStep.eKey == Qt::Key_Z ? "actionUndo" : "actionRedo");
            ASSERT_NE(pEntry, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return pEntry->isEnabled(); }, 10000));
            QTest::keyClick(m_pView, rStep.eKey, Qt::ControlModifier);
            EXPECT_EQ(m.m_vForces.size(), rStep.nForces);
            // One frame of the view, without the event loop: the bindings follow the forces now.
            m_pView->grabFramebuffer();
            ASSERT_EQ(StaleBindings(*pBar), 0u) << "a row of the bar is bound to a freed property";
            pBar->GetToolbox()->viewport()->repaint();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return ShowsTheSelection() && HasForceRow() == rStep.bRow; }, 10000))
                << "the bar shows the bindings of the forces there are";
            EXPECT_EQ(pBar->GetObjects(), vShown) << "the bar shows the same objects again";
            EXPECT_EQ(StaleBindings(*pBar), 0u);
        }
    }
}

// A table of the generator in the property bar (the head row's + and - buttons): the - button, and
// Ctrl+Z of a + press, free the last row's cells while the bar shows them; the bar lets go of them at
// once and shows the table again with one row fewer.
TEST_F(TreeWindowCommandsUserTest, PropertyBarLetsGoOfTableRowsItsButtonsAndUndoRemove)
{
    ASSERT_NO_FATAL_FAILURE(ShowATableInTheBar("Broadleaf.gxm", false, "the generator shows a table"));
    CTreeModel& m = Model();
    const size_t nRows = m_pTable->GetRowCount();
    const auto Click = [&](bool bPlus)
    {
        CGxiMultiGroup* pHead = Head();
        ASSERT_NE(pHead, nullptr);
        m_pBar->GetToolbox()->ScrollToItem(pHead, true);
        QPushButton* pButton = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                pButton = qobject_cast<QPushButton*>(bPlus ? pHead->m_pMainWidget : pHead->m_pwRemoveButton);
                return pButton != nullptr && pButton->isVisible();
            },
            3000));
        QTest::mouseClick(pButton, Qt::LeftButton);
    };

    const struct
    {
        const char* szWhat;
        std::function<void()> fnAct;
        size_t nRows;
    } aSteps[] = {
        {"+ adds a row", [&] { Click(true); }, nRows + 1},
        {"- removes it", [&] { Click(false); }, nRows},
        {"+ again", [&] { Click(true); }, nRows + 1},
        {"Ctrl+Z takes the + back", [&] { QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier); }, nRows},
    };
    for (const auto& rStep : aSteps)
    {
        SCOPED_TRACE(rStep.szWhat);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
        QTest::qWait(20);
        rStep.fnAct();
        EXPECT_EQ(m_pTable->GetRowCount(), rStep.nRows);
        ASSERT_EQ(StaleBindings(*m_pBar), 0u) << "a row of the bar is bound to a freed property";
        m_pBar->GetToolbox()->viewport()->repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsTheGenerator() && Head() != nullptr; }, 10000));
        EXPECT_EQ(StaleBindings(*m_pBar), 0u);
    }
}

namespace
{
// Whether every object the bar edits is still one of the model's generators or nodes (only the
// pointer values are compared: a freed object is never read).
bool ShowsOnlyLiveObjects(const CPropertyBar& rBar, const CTreeModel& rModel)
{
    std::set<const EyePropertyContainer*> setLive;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        setLive.insert(pGenerator);
        for (CNode* pNode : pGenerator->GetNodes())
            setLive.insert(pNode);
    }
    return std::all_of(rBar.GetObjects().begin(), rBar.GetObjects().end(),
                       [&](const EyePropertyContainer* p) { return setLive.count(p) == 1; });
}

// The generator below the root with the most nodes (each a node of its own, not batched), whose
// mode has a count.
CGenerator* GeneratorWithMostNodes(const CTreeModel& rModel)
{
    CGenerator* pBest = nullptr;
    for (CGenerator* pCandidate : rModel.m_vGenerators)
    {
        CGenerationAlgorithm* pAlgorithm = pCandidate->GetAlgorithm(pCandidate->GetMode());
        CNode* pTemplate = pCandidate->GetTemplateNode();
        if (pCandidate->IsRootGenerator() || pAlgorithm == nullptr || pAlgorithm->GetCountProperty() == nullptr ||
            pTemplate == nullptr || pTemplate->IsBatched())
            continue;
        if (pBest == nullptr || pCandidate->GetNodes().size() > pBest->GetNodes().size())
            pBest = pCandidate;
    }
    return pBest;
}

// Sets a count property, Integer, Real or curve, to a value.
void SetGeneratorCount(EyeProperty* pCount, float fValue)
{
    if (pCount->IsSplineProperty())
        static_cast<CSplineProperty*>(pCount)->SetValue(fValue);
    else if (pCount->GetType() == EyeProperty::eInteger)
        pCount->SetInt(static_cast<int32_t>(fValue));
    else
        pCount->SetReal(fValue);
}

float GeneratorCount(EyeProperty* pCount)
{
    if (pCount->IsSplineProperty())
        return static_cast<CSplineProperty*>(pCount)->m_fValue;
    return pCount->GetType() == EyeProperty::eInteger ? float(pCount->GetInt()) : float(pCount->GetReal());
}
} // namespace

// Node editing with the bar showing every node of a generator, then a lower count for it: the
// compute deletes most of the shown nodes, where their parents make their children anew alone or in
// the walk's node update (on a team of workers or on one thread) when the parents recompute too.
// After every frame of the view, before any idle pass, the bar edits none of the deleted nodes and
// has no row on their properties, and it can be painted; the idle pass then shows the nodes left.
TEST_F(TreeWindowCommandsUserTest, PropertyBarLetsGoOfShownNodesALowerCountDeletes)
{
    const int nThreadsBefore = omp_get_max_threads();
    const struct
    {
        const char* szWhat;
        int nThreads;
        bool bParentsRecompute;
    } aCases[] = {{"a team of four", 4, false},
                  {"a team of four, the parents recomputing too", 4, true},
                  {"one thread, the parents recomputing too", 1, true}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.szWhat);
        omp_set_num_threads(rCase.nThreads);
        ASSERT_NO_FATAL_FAILURE(Reopen("Broadleaf.gxm"));
        CTreeModel& m = Model();
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        ASSERT_NE(pBar, nullptr);
        CGenerator* pGenerator = GeneratorWithMostNodes(m);
        ASSERT_NE(pGenerator, nullptr);
        const size_t nNodesBefore = pGenerator->GetNodes().size();
        ASSERT_GE(nNodesBefore, 8u);
        EyeProperty* pCount = pGenerator->GetAlgorithm(pGenerator->GetMode())->GetCountProperty();

        SelectAlone(m, *m_pWindow, pGenerator);
        Press(Qt::Key_Tab);
        ASSERT_EQ(m_pTree->GetEditMode(), 1);
        const auto ShowsNodes = [&]
        {
            const std::vector<EyePropertyContainer*>& vObjects = pBar->GetObjects();
            return !vObjects.empty() && !pBar->GetRows().empty() &&
                   std::all_of(vObjects.begin(), vObjects.end(),
                               [&](EyePropertyContainer* p)
                               {
                                   CNode* pNode = dynamic_cast<CNode*>(p);
                                   return pNode != nullptr && pNode->GetGenerator() == pGenerator;
                               });
        };
        ASSERT_TRUE(QTest::qWaitFor(ShowsNodes, 10000));
        // All of its nodes, as a box drawn around the whole tree in the viewport picks them.
        m_pWindow->SetAllSelected(false);
        for (CNode* pNode : pGenerator->GetNodes())
            pNode->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsNodes() && pBar->GetObjects().size() == nNodesBefore; },
                                    10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
        QTest::qWait(20);

        // A quarter of the count, as the generation editor sets it, then the view's frames alone.
        const float fCount = GeneratorCount(pCount);
        SetGeneratorCount(pCount, std::floor(fCount / 4.0f));
        pGenerator->Update();
        // The parents then place the nodes anew in the walk's update (a team shares them out);
        // otherwise their children are made anew without it.
        if (rCase.bParentsRecompute)
        {
            std::set<CNode*> setParents;
            for (CNode* pNode : pGenerator->GetNodes())
                setParents.insert(pNode->GetParentNode());
            ASSERT_GT(setParents.size(), 8u);
            for (CNode* pParent : setParents)
                pParent->Invalidate();
        }
        ASSERT_TRUE(m.NeedsCompute()) << pCount->GetName() << " " << fCount;
        for (int nFrame = 0; nFrame < 200 && (m.NeedsCompute() || m.m_bComputing); ++nFrame)
        {
            m_pView->grabFramebuffer();
            ASSERT_TRUE(ShowsOnlyLiveObjects(*pBar, m)) << "the bar edits a deleted node, frame " << nFrame;
            ASSERT_EQ(StaleBindings(*pBar), 0u) << "a row of the bar is bound to a freed property";
            pBar->GetToolbox()->viewport()->repaint();
        }
        ASSERT_FALSE(m.NeedsCompute());
        const size_t nNodesAfter = pGenerator->GetNodes().size();
        EXPECT_LT(nNodesAfter, nNodesBefore / 2) << "the lower count deleted most nodes";
        EXPECT_LT(pBar->GetObjects().size(), nNodesBefore);

        ASSERT_TRUE(QTest::qWaitFor(ShowsNodes, 10000)) << "the bar shows the nodes left";
        EXPECT_TRUE(ShowsOnlyLiveObjects(*pBar, m));
        EXPECT_EQ(StaleBindings(*pBar), 0u);
    }
    omp_set_num_threads(nThreadsBefore);
}

// The bar shows a generator and the user deletes it: the Delete key, and Ctrl+Y of that deletion
// after Ctrl+Z brought it back, destroy the generator while the bar edits it. At once, before the
// idle pass, the bar edits nothing that is gone and is bound to no freed property, and it can be
// painted; then it shows nothing.
TEST_F(TreeWindowCommandsUserTest, PropertyBarLetsGoOfAShownGeneratorThatIsDeleted)
{
    Open("Broadleaf.gxm");
    CTreeModel& m = Model();
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    CGenerator* pFirst = FirstGeneratorWithThreeNodes(m);
    ASSERT_NE(pFirst, nullptr);
    const std::string strName = pFirst->GetName();
    const size_t nGenerators = m.m_vGenerators.size();
    const auto Find = [&]() -> CGenerator*
    {
        for (CGenerator* pGenerator : m.m_vGenerators)
            if (pGenerator->GetName() == strName)
                return pGenerator;
        return nullptr;
    };
    const struct
    {
        const char* szWhat;
        Qt::Key eKey;
        Qt::KeyboardModifiers eModifiers;
        bool bSelectFirst;
        size_t nGenerators;
    } aSteps[] = {
        {"the Delete key", Qt::Key_Delete, Qt::NoModifier, true, nGenerators - 1},
        {"Ctrl+Z brings it back", Qt::Key_Z, Qt::ControlModifier, false, nGenerators},
        {"Ctrl+Y deletes it again", Qt::Key_Y, Qt::ControlModifier, true, nGenerators - 1},
    };
    for (const auto& rStep : aSteps)
    {
        SCOPED_TRACE(rStep.szWhat);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
        if (rStep.bSelectFirst)
        {
            CGenerator* pGenerator = Find();
            ASSERT_NE(pGenerator, nullptr);
            m.SetAllSelected(false, true);
            pGenerator->SetSelected(true);
            m_pWindow->SelectionChanged(false);
            ASSERT_TRUE(QTest::qWaitFor(
                [&]
                {
                    return pBar->GetObjects() == std::vector<EyePropertyContainer*>{pGenerator} &&
                           !pBar->GetRows().empty();
                },
                10000));
        }
        // The idle pass ends the previous step and enables Edit > Undo and Redo.
        QTest::qWait(20);
        m_pView->setFocus();
        QTest::keyClick(m_pView, rStep.eKey, rStep.eModifiers);
        EXPECT_EQ(m.m_vGenerators.size(), rStep.nGenerators);
        ASSERT_TRUE(ShowsOnlyLiveObjects(*pBar, m)) << "the bar edits a deleted generator";
        ASSERT_EQ(StaleBindings(*pBar), 0u) << "a row of the bar is bound to a freed property";
        pBar->GetToolbox()->viewport()->repaint();
        QApplication::processEvents();
        EXPECT_TRUE(ShowsOnlyLiveObjects(*pBar, m));
        EXPECT_EQ(StaleBindings(*pBar), 0u);
    }
    EXPECT_EQ(Find(), nullptr);
}

// A table of the generator in the property bar (given a second row by its + button), each of its
// rows with a delete button in place of its name: the button of the last row and that of the first
// free the row's cells while the bar shows them; the bar lets go of them at once, shows the table again with one row fewer, and Ctrl+Z brings
// each row back.
TEST_F(TreeWindowCommandsUserTest, PropertyBarLetsGoOfATableRowItsDeleteButtonRemoves)
{
    ASSERT_NO_FATAL_FAILURE(
        ShowATableInTheBar("Broadleaf.gxm", true, "the generator shows a table with room for a row more"));
    CTreeModel& m = Model();
    // The head's + button gives it a second row.
    {
        auto* pHead = dynamic_cast<CGxiMultiGroup*>(m_pBar->GetRows().at(m_strHead));
        ASSERT_NE(pHead, nullptr);
        m_pBar->GetToolbox()->ScrollToItem(pHead, true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pHead->m_pMainWidget != nullptr && pHead->m_pMainWidget->isVisible(); }, 3000));
        const size_t nBefore = m_pTable->GetRowCount();
        QTest::mouseClick(pHead->m_pMainWidget, Qt::LeftButton);
        ASSERT_EQ(m_pTable->GetRowCount(), nBefore + 1);
    }
    const size_t nRows = m_pTable->GetRowCount();
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);

    const struct
    {
        const char* szWhat;
        bool bLast;
    } aRows[] = {{"the last row", true}, {"the first row", false}};
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(rRow.szWhat);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
        const auto ShowsRows = [&](size_t n)
        {
            const auto it = m_pBar->GetRows().find(m_strHead);
            return ShowsTheGenerator() && it != m_pBar->GetRows().end() &&
                   it->second->m_vChildren.size() == static_cast<int>(n);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsRows(nRows); }, 10000));
        QTest::qWait(20);
        CScrollableToolboxItem* pHead = m_pBar->GetRows().at(m_strHead);
        auto* pEntry =
            dynamic_cast<CGxiProperty*>(pHead->m_vChildren[rRow.bLast ? pHead->m_vChildren.size() - 1 : 0]);
        ASSERT_NE(pEntry, nullptr);
        m_pBar->GetToolbox()->ScrollToItem(pEntry, true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pEntry->m_pwDeleteButton != nullptr && pEntry->m_pwDeleteButton->isVisible(); }, 3000));
        QTest::mouseClick(pEntry->m_pwDeleteButton, Qt::LeftButton);
        EXPECT_EQ(m_pTable->GetRowCount(), nRows - 1);
        ASSERT_EQ(StaleBindings(*m_pBar), 0u) << "a row of the bar is bound to a freed property";
        m_pBar->GetToolbox()->viewport()->repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsRows(nRows - 1); }, 10000))
            << "the bar shows the table with one row fewer";
        EXPECT_EQ(StaleBindings(*m_pBar), 0u);

        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
        QTest::qWait(20);
        m_pTree->FlushPendingUndo();
        EXPECT_EQ(m_pTree->GetUndoName(), "multiproperty change");
        pUndo->trigger();
        EXPECT_EQ(m_pTable->GetRowCount(), nRows) << "Ctrl+Z brings the row back";
        EXPECT_EQ(StaleBindings(*m_pBar), 0u);
        m_pBar->GetToolbox()->viewport()->repaint();
    }
}

// A table of the generator in the property bar given a second row by its + button: its first row's
// delete button, then the + button, leave the table with as many rows as before; the bar shows every
// cell of every row, each row under a label of its own, and keeps doing so through Ctrl+Z and Ctrl+Y
// of the + press and Ctrl+Z of the delete.
TEST_F(TreeWindowCommandsUserTest, PropertyBarShowsEveryTableRowAfterTheFirstIsDeletedAndOneAdded)
{
    Open("Broadleaf.gxm");
    CTreeModel& m = Model();
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    CGenerator* pGenerator = FirstGeneratorWithThreeNodes(m);
    ASSERT_NE(pGenerator, nullptr);
    m.SetAllSelected(false, true);
    pGenerator->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    const auto ShowsTheGenerator = [&]
    {
        const std::vector<EyePropertyContainer*>& vObjects = pBar->GetObjects();
        return vObjects.size() == 1 && vObjects.front() == static_cast<EyePropertyContainer*>(pGenerator) &&
               !pBar->GetRows().empty();
    };
    ASSERT_TRUE(QTest::qWaitFor(ShowsTheGenerator, 10000));

    // The first table the bar shows row by row with room for two rows more.
    std::string strHead;
    EyeMultiProperty* pTable = nullptr;
    for (const auto& [strKey, pRow] : pBar->GetRows())
    {
        auto* pHead = dynamic_cast<CGxiMultiGroup*>(pRow);
        if (pTable != nullptr || pHead == nullptr || pHead->m_vBoundProperties.size() != 1)
            continue;
        auto* pMulti = dynamic_cast<EyeMultiProperty*>(pHead->m_vBoundProperties.front());
        if (pMulti != nullptr && pMulti->m_bUserRows && pMulti->GetRowCount() > 0 &&
            pHead->m_vChildren.size() == static_cast<int>(pMulti->GetRowCount()) &&
            (pMulti->m_nMaxRows < 0 || static_cast<int>(pMulti->GetRowCount()) + 1 < pMulti->m_nMaxRows))
        {
            strHead = strKey;
            pTable = pMulti;
        }
    }
    ASSERT_NE(pTable, nullptr) << "the generator shows a table with room for two rows more";
    const auto Idle = [&]
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
        QTest::qWait(20);
    };
    const auto Head = [&]() -> CScrollableToolboxItem*
    {
        const auto it = pBar->GetRows().find(strHead);
        return it != pBar->GetRows().end() ? it->second : nullptr;
    };
    const auto Plus = [&]
    {
        auto* pHead = dynamic_cast<CGxiMultiGroup*>(Head());
        ASSERT_NE(pHead, nullptr);
        pBar->GetToolbox()->ScrollToItem(pHead, true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pHead->m_pMainWidget != nullptr && pHead->m_pMainWidget->isVisible(); }, 3000));
        QTest::mouseClick(pHead->m_pMainWidget, Qt::LeftButton);
    };
    // Every cell of the table the generator lets the bar show has a row of the bar bound to it, the
    // head shows one entry per row, and no two of those cells share a label.
    const auto ShowsEveryCell = [&](size_t nRows) -> bool
    {
        if (!ShowsTheGenerator() || pTable->GetRowCount() != nRows || Head() == nullptr ||
            Head()->m_vChildren.size() != static_cast<int>(nRows))
            return false;
        std::set<const EyeProperty*> setShown;
        for (const auto& [strKey, pRow] : pBar->GetRows())
            setShown.insert(pRow->m_vBoundProperties.begin(), pRow->m_vBoundProperties.end());
        std::set<std::string> setLabels;
        for (EyeProperty* pCell : pTable->GetAllChildren())
            if (pGenerator->IsPropertyVisible(pCell) &&
                (setShown.count(pCell) == 0 || !setLabels.insert(pCell->GetLabel()).second))
                return false;
        return true;
    };

    Idle();
    Plus();
    const size_t nRows = pTable->GetRowCount();
    ASSERT_GE(nRows, 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsEveryCell(nRows); }, 10000));

    // The first row's delete button, then the + button.
    Idle();
    {
        CScrollableToolboxItem* pHead = Head();
        ASSERT_NE(pHead, nullptr);
        auto* pEntry = dynamic_cast<CGxiProperty*>(pHead->m_vChildren[0]);
        ASSERT_NE(pEntry, nullptr);
        pBar->GetToolbox()->ScrollToItem(pEntry, true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pEntry->m_pwDeleteButton != nullptr && pEntry->m_pwDeleteButton->isVisible(); },
            3000));
        QTest::mouseClick(pEntry->m_pwDeleteButton, Qt::LeftButton);
    }
    ASSERT_EQ(pTable->GetRowCount(), nRows - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsEveryCell(nRows - 1); }, 10000));
    Idle();
    Plus();
    ASSERT_EQ(pTable->GetRowCount(), nRows);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsEveryCell(nRows); }, 10000))
        << "the bar shows every row of the table, each under its own label";
    EXPECT_EQ(StaleBindings(*pBar), 0u);

    const struct
    {
        const char* szWhat;
        Qt::Key eKey;
        size_t nRows;
    } aSteps[] = {
        {"Ctrl+Z takes the + back", Qt::Key_Z, nRows - 1},
        {"Ctrl+Y makes it again", Qt::Key_Y, nRows},
        {"Ctrl+Z takes it back again", Qt::Key_Z, nRows - 1},
        {"Ctrl+Z brings the deleted row back", Qt::Key_Z, nRows},
        {"Ctrl+Y deletes it again", Qt::Key_Y, nRows - 1},
        {"Ctrl+Y adds the row again", Qt::Key_Y, nRows},
    };
    for (const auto& rStep : aSteps)
    {
        SCOPED_TRACE(rStep.szWhat);
        Idle();
        m_pTree->FlushPendingUndo();
        QTest::keyClick(m_pView, rStep.eKey, Qt::ControlModifier);
        EXPECT_EQ(pTable->GetRowCount(), rStep.nRows);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsEveryCell(rStep.nRows); }, 10000))
            << "the bar shows every row of the table, each under its own label";
        EXPECT_EQ(StaleBindings(*pBar), 0u);
    }
}

// A table row of the bar copied from its row menu and pasted onto the same table after its + button
// gave it a row more: the paste makes the table's rows anew, freeing the cells the bar shows. The bar
// lets go of them at once, before the idle pass, can be painted, and shows the table as copied; Ctrl+Z
// takes the paste back.
TEST_F(TreeWindowCommandsUserTest, PropertyBarLetsGoOfATableAPasteMakesAnew)
{
    ASSERT_NO_FATAL_FAILURE(
        ShowATableInTheBar("Broadleaf.gxm", false, "the generator shows a table with room for a row more"));
    CTreeModel& m = Model();
    const size_t nRows = m_pTable->GetRowCount();
    // The head's row menu, its entry chosen with the mouse.
    const auto Choose = [&](const QString& strEntry)
    {
        CGxiMultiGroup* pHead = Head();
        ASSERT_NE(pHead, nullptr);
        CMenuClicker cClicker({strEntry});
        m_pBar->GetToolbox()->ShowContextMenu(pHead);
        EXPECT_TRUE(cClicker.Done());
        EXPECT_EQ(cClicker.m_strProblem, "");
    };
    ASSERT_NO_FATAL_FAILURE(Choose("Copy '" + Head()->m_strName + "'"));
    ASSERT_FALSE(g_vecPropertyClipboard.empty());

    {
        CGxiMultiGroup* pHead = Head();
        m_pBar->GetToolbox()->ScrollToItem(pHead, true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pHead->m_pMainWidget != nullptr && pHead->m_pMainWidget->isVisible(); }, 3000));
        QTest::mouseClick(pHead->m_pMainWidget, Qt::LeftButton);
        ASSERT_EQ(m_pTable->GetRowCount(), nRows + 1);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsTheGenerator() && Head() != nullptr; }, 10000));
    QTest::qWait(20);
    m_pTree->FlushPendingUndo();
    const size_t nSteps = m_pTree->m_vUndo.size();

    ASSERT_NO_FATAL_FAILURE(Choose("Paste"));
    EXPECT_EQ(m_pTable->GetRowCount(), nRows) << "the table as copied";
    ASSERT_EQ(StaleBindings(*m_pBar), 0u) << "a row of the bar is bound to a freed property";
    m_pBar->GetToolbox()->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ShowsTheGenerator() && Head() != nullptr && Head()->m_vChildren.size() == static_cast<int>(nRows); },
        10000));
    EXPECT_EQ(StaleBindings(*m_pBar), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.NeedsCompute() && !m.m_bComputing; }, 60000));
    QTest::qWait(20);
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(m_pTree->GetUndoName(), "Paste");
    QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_pTable->GetRowCount(), nRows + 1) << "Ctrl+Z takes the paste back";
    EXPECT_EQ(StaleBindings(*m_pBar), 0u);
}

// The message window lists the warnings of nodes below a generator; the Delete key deletes the
// generator and with it those nodes, before any compute has taken in what they cleared. The window,
// brought up to date as the idle pass does, lists none of their messages (it would name freed nodes).
TEST_F(TreeWindowCommandsUserTest, MessageWindowForgetsTheMessagesOfNodesADeletionTakesAway)
{
    Open("Broadleaf.gxm");
    CTreeModel& m = Model();
    CGenerator* pFirst = FirstGeneratorWithThreeNodes(m);
    ASSERT_NE(pFirst, nullptr);
    std::vector<CGenerator*> vBelow;
    m.GetChildren(pFirst, vBelow);
    CGenerator* pBelow = nullptr;
    for (CGenerator* pCandidate : vBelow)
        if (pCandidate->GetNodes().size() >= 3)
            pBelow = pCandidate;
    ASSERT_NE(pBelow, nullptr) << "a generator with nodes below " << pFirst->GetName();
    const int nWarning = FirstGenerationWarning();
    ASSERT_GE(nWarning, 0);
    for (CGenerator* pGenerator : m.m_vGenerators)
        pGenerator->GetMessageLists()->Clear();
    SThreadMessageLists* pLists = pBelow->GetMessageLists();
    for (size_t i = 0; i < 3; ++i)
        pLists->Add(nWarning, pBelow->GetNodes()[i]);
    pLists->Collect();

    CErrorDialog* pDialog = qobject_cast<CErrorDialog*>(m_pTree->m_pMessageDialog);
    ASSERT_NE(pDialog, nullptr);
    pDialog->SetOwner(m_pTree);
    const QString strWarning = GetGenerationMessage(nWarning)->m_strTitle;
    const auto Lines = [&]
    {
        QStringList v;
        QListWidget* pList = pDialog->findChild<QListWidget*>("m_pwList");
        for (int i = 0; pList != nullptr && i < pList->count(); ++i)
            v << pList->item(i)->text();
        return v;
    };
    m.SetAllSelected(false, true);
    pDialog->UpdateMessages();
    ASSERT_EQ(Lines(), QStringList{strWarning});

    pFirst->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    m_pView->setFocus();
    QTest::keyClick(m_pView, Qt::Key_Delete);
    ASSERT_EQ(std::count(m.m_vGenerators.begin(), m.m_vGenerators.end(), pFirst), 0) << "deleted";
    ASSERT_TRUE(pBelow->GetNodes().empty()) << "its nodes went with it";
    pDialog->UpdateMessages();
    EXPECT_EQ(Lines(), QStringList{});
}

TEST_F(TreeWindowCommandsUserTest, ContextMenuEntriesFollowTheSelection)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    m.SetAllSelected(false, true);
    {
        QMenu cMenu;
        m_pTree->BuildContextMenu(&cMenu);
        const std::vector<QString> vTitles = Titles(cMenu);
        const std::vector<QString> vExpected = {
            "Add geometry", "Add force",    "Add collision object", "Add scene camera",  "Select",
            "Cut\tCtrl+X",  "Copy\tCtrl+C", "Paste\tCtrl+V",        "Duplicate\tCtrl+D", "Show",
            "Render mode",  "Zoom",         "Visibility",           "Manipulator",       "Window"};
        EXPECT_EQ(vTitles, vExpected);
        // Opening the menu with nothing selected selects the Tree generator.
        EXPECT_TRUE(m.FindTreeGenerator()->IsSelected());
        EXPECT_FALSE(FindEntry(cMenu, "Cut\tCtrl+X")->isEnabled());
        EXPECT_FALSE(FindEntry(cMenu, "Copy\tCtrl+C")->isEnabled());
        EXPECT_FALSE(FindEntry(cMenu, "Duplicate\tCtrl+D")->isEnabled());
        QAction* pNormals = FindEntry(cMenu, "Normals");
        ASSERT_NE(pNormals, nullptr);
        EXPECT_EQ(pNormals->isChecked(), (m.m_uiDrawFlags & 256u) != 0);
        EXPECT_NE(FindEntry(cMenu, "Drop new perspective camera here"), nullptr);
    }
    // A collision object selected: no template submenu, and the clipboard entries are enabled.
    CCollisionObject* pObject = m.CreateCollisionObject();
    ASSERT_NE(pObject, nullptr);
    pObject->SetName("Sphere 1");
    m.SetAllSelected(false, true);
    pObject->SetSelected(true);
    {
        QMenu cMenu;
        m_pTree->BuildContextMenu(&cMenu);
        EXPECT_EQ(Titles(cMenu).front(), "Add force");
        EXPECT_TRUE(FindEntry(cMenu, "Cut\tCtrl+X")->isEnabled());
        EXPECT_TRUE(FindEntry(cMenu, "Copy\tCtrl+C")->isEnabled());
        QAction* pEntry = FindEntry(cMenu, "Sphere 1");
        ASSERT_NE(pEntry, nullptr);
        EXPECT_TRUE(pEntry->isChecked());
        // Choosing "Four" in the layout submenu switches the layout.
        FindEntry(cMenu, "Four")->trigger();
        EXPECT_EQ(Window(CTreeWindow::ePropLayout), 1);
    }
}

TEST_F(TreeWindowCommandsUserTest, ScriptedCommandsAnswerAndReport)
{
    // Reports go to the standard output through the test program's own application object.
    EyeSysApp* pHeadless = g_pSysApp;
    Open("Sapling.gxm");
    const std::vector<std::string> vExpectedNames = {"SetCameraByName (string)",
                                                     "SetCameraByPointer (unsigned int)",
                                                     "Perspective",
                                                     "XY plane",
                                                     "XZ plane",
                                                     "YZ plane",
                                                     "Zoom all",
                                                     "Zoom selected"};
    EXPECT_EQ(m_pTree->GetCommandNames(), vExpectedNames);
    struct SCase
    {
        const char* szName;
        std::vector<int32_t> vArguments;
        bool bResult;
        const char* szMessage; // expected in the output; null: no error
        int nProjection;       // the active view's kind afterwards, -1 unchecked
    };
    const std::vector<SCase> vCases = {
        {"XY plane", {}, false, nullptr, 1},
        {"XZ plane", {7, 8}, false, nullptr, 2},
        {"YZ plane", {}, false, nullptr, 3},
        {"Perspective", {}, false, nullptr, 0},
        {"Zoom all", {1, 2, 3}, false, nullptr, 0},
        {"Zoom selected", {}, false, nullptr, 0},
        {"SetCameraByPointer",
         {1, 2},
         false,
         "SetCameraByPointer expects one argument (2 were passed in).",
         0},
        {"SetCameraByName", {}, false, "SetCameraByName expects one argument (0 were passed in).", 0},
        // No scene camera has that number: a failure, not a success.
        {"SetCameraByName", {3}, false, "no scene camera 3", 0},
        {"Zoom all ", {}, false, "Command not recognized ('Zoom all ').", 0},
        {"zoom all", {}, false, "Command not recognized ('zoom all').", 0},
    };
    C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
    for (const SCase& c : vCases)
    {
        CSysAppScope cPrinter(pHeadless);
        CCapturedOutput cOutput(false);
        EXPECT_EQ(m_pTree->ExecuteCommand(c.szName, c.vArguments), c.bResult) << c.szName;
        const std::string strText = cOutput.Text();
        if (c.szMessage != nullptr)
        {
            EXPECT_NE(strText.find(c.szMessage), std::string::npos) << c.szName << ": " << strText;
        }
        else
        {
            EXPECT_EQ(strText.find("<error>"), std::string::npos) << c.szName << ": " << strText;
        }
        if (c.nProjection >= 0)
        {
            EXPECT_EQ(rSystem.GetActiveProjectionKind(), c.nProjection) << c.szName;
        }
    }
    // Zoom kinds other than 0 (everything) and 1 (the selection) are refused.
    {
        CSysAppScope cPrinter(pHeadless);
        CCapturedOutput cOutput(false);
        m_pTree->Zoom(2);
        EXPECT_NE(cOutput.Text().find("Invalid zoom type (navigation state unchanged)"), std::string::npos);
    }
    // A scene camera of the model can be named by its number.
    Model().CreateSceneCamera(false);
    EXPECT_TRUE(m_pTree->ExecuteCommand("SetCameraByName", {0}));
}

TEST_F(TreeWindowCommandsUserTest, CollisionDialogShowsTheSettingsAndGeneratesNamedObjects)
{
    Open("Broadleaf.gxm");
    CTreeModel& m = Model();
    CModalAnswerer cAnswerer;
    struct SSeen
    {
        bool bClear = false, bCapsules = false, bSpheres = false, bLeaves = false, bForces = false,
             bZones = false;
        double dCapsules = 0, dCapsulePercentage = 0, dSpheres = 0, dSpherePercentage = 0;
    } sSeen;
    cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
    {
        sSeen.bClear = pDialog->findChild<QCheckBox*>("m_pwClear")->isChecked();
        sSeen.bCapsules = pDialog->findChild<QGroupBox*>("m_pwCapsules")->isChecked();
        sSeen.bSpheres = pDialog->findChild<QGroupBox*>("m_pwSpheres")->isChecked();
        sSeen.bLeaves = pDialog->findChild<QCheckBox*>("m_pwLeaves")->isChecked();
        sSeen.bForces = pDialog->findChild<QCheckBox*>("m_pwForces")->isChecked();
        sSeen.bZones = pDialog->findChild<QCheckBox*>("m_pwZones")->isChecked();
        sSeen.dCapsules = pDialog->findChild<CDoubleSpinBox*>("m_pwNumCapsules")->value();
        sSeen.dCapsulePercentage = pDialog->findChild<CDoubleSpinBox*>("m_pwCapsulePercentage")->value();
        sSeen.dSpheres = pDialog->findChild<CDoubleSpinBox*>("m_pwNumSpheres")->value();
        sSeen.dSpherePercentage = pDialog->findChild<CDoubleSpinBox*>("m_pwSpherePercentage")->value();
        const QString strShots = qEnvironmentVariable("GROVIX_SCREENSHOT_DIR");
        if (!strShots.isEmpty())
            pDialog->grab().save(strShots + "/collision-dialog.png");
    };
    m_pTree->FlushPendingUndo();
    const size_t nSteps = m_pTree->m_vUndo.size();
    m_pTree->GenerateCollisionObjects();
    ASSERT_EQ(cAnswerer.m_astrOptionDialogs.size(), 1);
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs.front(), "CollisionObjectDialog|Generate Collision Objects");
    EXPECT_TRUE(sSeen.bClear && sSeen.bCapsules && sSeen.bSpheres && sSeen.bLeaves && sSeen.bForces &&
                sSeen.bZones);
    EXPECT_EQ(sSeen.dCapsules, 3.0);
    EXPECT_DOUBLE_EQ(sSeen.dCapsulePercentage, 0.75);
    EXPECT_EQ(sSeen.dSpheres, 3.0);
    EXPECT_DOUBLE_EQ(sSeen.dSpherePercentage, 0.5);

    // Three capsules, the first on the trunk, numbered from 1 after their generators; three leaf
    // spheres. The view draws them from the model's list: none is a root object of its own, which
    // would be drawn twice and left behind when an undo step deletes it.
    std::vector<std::string> vCapsules, vSpheres;
    const std::vector<EyeDisplayObject*>& vRoots = m_pTree->Get3dDisplaySystem()->m_vRootObjects;
    const std::vector<EyeDisplayObject*> vDrawn = m_pTree->Get3dDisplaySystem()->GetModelSceneObjects();
    for (CCollisionObject* pObject : m.m_vCollisionObjects)
    {
        (pObject->IsCapsule() ? vCapsules : vSpheres).push_back(pObject->GetName());
        EXPECT_NE(std::find(vDrawn.begin(), vDrawn.end(), pObject), vDrawn.end()) << pObject->GetName();
        EXPECT_EQ(std::find(vRoots.begin(), vRoots.end(), pObject), vRoots.end()) << pObject->GetName();
    }
    ASSERT_EQ(vCapsules.size(), 3u);
    // The trunk: the first spine or branch node below the root.
    CNode* pTrunk = nullptr;
    for (EyeDisplayObject* pChild : m.m_pRootNode->GetChildren())
        if (CNode* pNode = dynamic_cast<CNode*>(pChild); pNode != nullptr && pTrunk == nullptr)
            pTrunk = pNode;
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->GetGenerator(), nullptr);
    EXPECT_EQ(vCapsules[0], pTrunk->GetGenerator()->GetName() + " Capsule 1");
    EXPECT_NE(vCapsules[1].find(" Capsule 2"), std::string::npos) << vCapsules[1];
    EXPECT_NE(vCapsules[2].find(" Capsule 3"), std::string::npos) << vCapsules[2];
    EXPECT_EQ(vSpheres, (std::vector<std::string>{"Leaf Sphere 1", "Leaf Sphere 2", "Leaf Sphere 3"}));

    // GROVIX_SCREENSHOT_DIR names a folder that keeps the model with its collision objects for a look.
    const QString strShots = qEnvironmentVariable("GROVIX_SCREENSHOT_DIR");
    if (!strShots.isEmpty())
    {
        CCapturedOutput cQuiet(false);
        m_pTree->Save((strShots + "/collision-objects.gxm").toStdString(), false, false);
    }

    // The whole generation is one undo step, which takes the objects away again.
    m_pTree->FlushPendingUndo();
    ASSERT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);
    m_pTree->Undo();
    EXPECT_TRUE(m.m_vCollisionObjects.empty());
    m_pView->grabFramebuffer();
    m_pTree->Redo();
    EXPECT_EQ(m.m_vCollisionObjects.size(), 6u);

    // Fewer objects, confirmed: the old ones go first and the dialog reopens with the new values.
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    {
        pDialog->findChild<CDoubleSpinBox*>("m_pwNumCapsules")->setValue(1);
        pDialog->findChild<QGroupBox*>("m_pwSpheres")->setChecked(false);
    };
    m_pTree->GenerateCollisionObjects();
    ASSERT_EQ(m.m_vCollisionObjects.size(), 1u);
    EXPECT_TRUE(m.m_vCollisionObjects.front()->IsCapsule());
    EXPECT_EQ(m.m_sCollisionGenerationSettings.m_nBranchCapsules, 1);
    EXPECT_FALSE(m.m_sCollisionGenerationSettings.m_bSpheres);
    EXPECT_EQ(m.m_sCollisionGenerationSettings.m_nLeafSpheres, 3);

    // Cancel after editing: settings and objects stay.
    cAnswerer.m_bCancelOptions = true;
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    { pDialog->findChild<CDoubleSpinBox*>("m_pwNumCapsules")->setValue(7); };
    m_pTree->GenerateCollisionObjects();
    EXPECT_EQ(m.m_sCollisionGenerationSettings.m_nBranchCapsules, 1);
    EXPECT_EQ(m.m_vCollisionObjects.size(), 1u);
}

TEST_F(TreeWindowCommandsUserTest, CollisionNamesTakeTheLowestFreeNumber)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    EXPECT_EQ(m.MakeUniqueCollisionName("Sphere"), "Sphere 1");
    CCollisionObject* pOne = m.CreateCollisionObject();
    CCollisionObject* pThree = m.CreateCollisionObject();
    ASSERT_NE(pOne, nullptr);
    ASSERT_NE(pThree, nullptr);
    pOne->SetName("Sphere 1");
    pThree->SetName("Sphere 3");
    EXPECT_EQ(m.MakeUniqueCollisionName("Sphere"), "Sphere 2");
    EXPECT_EQ(m.MakeUniqueCollisionName("Capsule"), "Capsule 1");
}

TEST_F(TreeWindowCommandsUserTest, WindowOperationsOfOtherSubsystems)
{
    Open("Sapling.gxm");
    CTreeWindow& w = *m_pTree;

    // Placement: the ray point nearest the model's centre; below the ground it moves up to z = 0.
    const EyeVec3 vCentre = Model().GetBoundingBox().GetCenter();
    w.m_avPlacementRay[0] = EyeVec3(vCentre.x - 100.0f, vCentre.y, vCentre.z + 1.0f);
    w.m_avPlacementRay[1] = EyeVec3(vCentre.x + 100.0f, vCentre.y, vCentre.z + 1.0f);
    EXPECT_NEAR((w.ComputePlacementPoint() - EyeVec3(vCentre.x, vCentre.y, vCentre.z + 1.0f)).Length(), 0.0f,
                1e-3f);
    // Passing above the centre but pointing below the ground: the point on the ground.
    w.m_avPlacementRay[0] = EyeVec3(vCentre.x, vCentre.y - 50.0f, 40.0f);
    w.m_avPlacementRay[1] = EyeVec3(vCentre.x, vCentre.y + 50.0f, -60.0f);
    const EyeVec3 vGround = w.ComputePlacementPoint();
    EXPECT_NEAR(vGround.z, 0.0f, 1e-4f);
    EXPECT_NEAR(vGround.y, vCentre.y - 10.0f, 1e-3f);
    w.m_avPlacementRay[1] = w.m_avPlacementRay[0];
    EXPECT_EQ(w.ComputePlacementPoint(), EyeVec3(0.0f, 0.0f, 0.0f));

    // The safe frame gives image output its aspect: 1920 x 1080 at a width of 800 is 450 high.
    w.GetWindowProperty(CTreeWindow::ePropSafeFrameShow)->SetBool(true);
    w.GetWindowProperty(CTreeWindow::ePropSafeFrameWidth)->SetInt(1920);
    w.GetWindowProperty(CTreeWindow::ePropSafeFrameHeight)->SetInt(1080);
    int32_t nWidth = 0, nHeight = 0;
    w.GetSize(&nWidth, &nHeight, false);
    const int32_t nPlainHeight = nHeight;
    ASSERT_GT(nWidth, 0);
    w.GetSize(&nWidth, &nHeight, true);
    EXPECT_EQ(nHeight, static_cast<int32_t>(nWidth / (1920.0 / 1080.0)));
    w.GetWindowProperty(CTreeWindow::ePropSafeFrameShow)->SetBool(false);
    w.GetSize(&nWidth, &nHeight, true);
    EXPECT_EQ(nHeight, nPlainHeight);

    // Descriptions, file filters and tabs.
    EXPECT_EQ(w.GetPropertyDescription(w.GetWindowProperty(CTreeWindow::ePropLayout)),
              "Determines the number of viewports visible");
    EXPECT_EQ(w.GetPropertyDescription(w.GetWindowProperty(CTreeWindow::ePropZoomSelectedBias)),
              "Scales how far away cameras are placed from target objects during zoom operations");
    EXPECT_FALSE(w.GetFileFilter(w.GetWindowProperty(CTreeWindow::ePropBackgroundImage)).empty());
    EXPECT_TRUE(w.GetFileFilter(w.GetWindowProperty(CTreeWindow::ePropLayout)).empty());
    std::vector<SPropertyTab> vTabs(1);
    w.GetPropertyTabs(vTabs, nullptr);
    ASSERT_EQ(vTabs.size(), 3u);
    EXPECT_EQ(vTabs[0].m_strTabName + "=" + vTabs[0].m_strFilter,
              "Rendering=General Rendering:|Shadow Mapping:|Frustum:|Misc");
    EXPECT_EQ(vTabs[1].m_strTabName + "=" + vTabs[1].m_strFilter, "Viewport=Viewport:|Screenshot");
    EXPECT_EQ(vTabs[2].m_strTabName + "=" + vTabs[2].m_strFilter, "Interaction=Manipulator:|Hand Draw");

    // Scaling the scene is one undo step and scales the 3D icons.
    EyeProperty* pIconScale = w.GetWindowProperty(CTreeWindow::ePropIconScale);
    const double dScale = pIconScale->GetReal();
    w.FlushPendingUndo();
    const size_t nSteps = w.m_vUndo.size();
    w.ScaleScene(2.0f, "scale scene");
    w.FlushPendingUndo();
    EXPECT_NEAR(pIconScale->GetReal(), dScale * 2.0, 1e-6);
    ASSERT_EQ(w.m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(w.m_vUndo.back().m_strName, "scale scene");
}

TEST_F(TreeWindowCommandsUserTest, LookingThroughASceneCameraComesBackToTheSameView)
{
    Open("Sapling.gxm");
    CTreeWindow& w = *m_pTree;
    C3dDisplaySystem& rSystem = *w.Get3dDisplaySystem();
    CSceneCamera* pCamera = Model().CreateSceneCamera(false);
    ASSERT_NE(pCamera, nullptr);
    rSystem.SetLayout(LO_FOUR);
    rSystem.m_nActiveView = 1;
    CProjection* pOriginal = rSystem.m_apProjections[1];
    w.ViewThroughSceneCamera(pCamera);
    EXPECT_EQ(rSystem.m_nLayout, LO_ONE);
    EXPECT_TRUE(rSystem.m_apProjections[1]->IsSceneCameraProjection());
    // A second look before the view came back keeps the projection to return to.
    w.ViewThroughSceneCamera(pCamera);
    EXPECT_TRUE(rSystem.m_apProjections[1]->IsSceneCameraProjection());
    w.EndViewThroughSceneCamera();
    EXPECT_EQ(rSystem.m_nLayout, LO_FOUR);
    EXPECT_EQ(rSystem.m_nActiveView, 1);
    EXPECT_EQ(rSystem.m_apProjections[1], pOriginal);
    EXPECT_EQ(w.m_pSavedProjection, nullptr);

    // From the single layout only the projection changes and comes back.
    rSystem.SetLayout(LO_ONE);
    const int32_t nActive = rSystem.m_nActiveView;
    CProjection* pSingle = rSystem.m_apProjections[nActive];
    w.ViewThroughSceneCamera(pCamera);
    EXPECT_EQ(rSystem.m_nLayout, LO_ONE);
    w.EndViewThroughSceneCamera();
    EXPECT_EQ(rSystem.m_nLayout, LO_ONE);
    EXPECT_EQ(rSystem.m_apProjections[nActive], pSingle);
}

TEST_F(TreeWindowCommandsUserTest, KeysChangeTheModelAsTheUserSeesIt)
{
    Open("Broadleaf.gxm");
    CTreeModel& m = Model();

    // Ctrl+C and Ctrl+V copy and paste a generator.
    std::vector<CGenerator*> vChildren;
    m.GetChildren(m.FindTreeGenerator(), vChildren);
    ASSERT_FALSE(vChildren.empty());
    m.SetAllSelected(false, true);
    vChildren.front()->SetSelected(true);
    const size_t nGenerators = m.m_vGenerators.size();
    Press(Qt::Key_C, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m.m_vGenerators.size(), nGenerators + 1);

    // Key 7 shows all collision objects when any is hidden, else hides them all.
    std::vector<CCollisionObject*> vObjects;
    for (int i = 0; i < 3; ++i)
        vObjects.push_back(m.CreateCollisionObject());
    vObjects[1]->SetHidden(true);
    Press(Qt::Key_7);
    for (CCollisionObject* pObject : vObjects)
        EXPECT_FALSE(pObject->IsHidden());
    Press(Qt::Key_7);
    for (CCollisionObject* pObject : vObjects)
        EXPECT_TRUE(pObject->IsHidden());

    // "-" stops at subdivision level 0; Shift and "+" raise it.
    EyeProperty* pLevel = m.FindTreeGenerator()->FindProperty("Subdivision:Level");
    ASSERT_NE(pLevel, nullptr);
    pLevel->SetInt(0);
    Press(Qt::Key_Minus);
    EXPECT_EQ(pLevel->GetInt(), 0);
    Press(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(pLevel->GetInt(), 1);
    Press(Qt::Key_Minus);
    EXPECT_EQ(pLevel->GetInt(), 0);

    // F shows only the edit node's family; Ctrl+F shows every node again.
    m_pView->update();
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            return !m.NeedsCompute() && !m.m_bComputing;
        },
        60000));
    CGenerator* pLeaves = m.m_vGenerators.back();
    for (CGenerator* pGenerator : m.m_vGenerators)
        if (pGenerator->GetNodeCount() > 1)
            pLeaves = pGenerator;
    ASSERT_GT(pLeaves->GetNodeCount(), 1);
    CNode* pFocus = pLeaves->GetNodes().front();
    m.SetRayCastTarget(pFocus);
    Press(Qt::Key_F);
    EXPECT_FALSE(pFocus->IsHidden());
    EXPECT_TRUE(pLeaves->GetNodes().back()->IsHidden());
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(pLeaves->GetNodes().back()->IsHidden());
}

// What the user selects in the window is what the property bar edits: the wind object (Ctrl+G), the
// light ("Edit light properties..." of the corner button's menu) and a collision object added from the
// viewport menu.
TEST_F(TreeWindowCommandsUserTest, ObjectsSelectedInTheWindowFillThePropertyBar)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    const auto ChooseFromMenu = [&](const QPoint& cAt, const QStringList& vPath)
    {
        CMenuClicker cClicker(vPath);
        QTest::mouseClick(m_pView, Qt::RightButton, Qt::NoModifier, cAt);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cClicker.Done(); }, 20000)) << "the menu opened";
        EXPECT_EQ(cClicker.m_strProblem, "");
    };
    struct SCase
    {
        const char* szWhat;
        std::function<void()> fnSelect;
        std::function<EyeDisplayObject*()> fnObject;
    };
    const SCase aCases[] = {
        {"Ctrl+G", [&] { Press(Qt::Key_G, Qt::ControlModifier); }, [&] { return GetFanObject(m.m_pFan); }},
        {"Edit light properties...",
         [&] { ChooseFromMenu(QPoint(m_pView->width() - 10, 10), {"Edit light properties..."}); },
         [&] { return m.GetLightObject(); }},
        {"Add collision object > Sphere",
         [&] { ChooseFromMenu(m_pView->rect().center(), {"Add collision object", "Sphere"}); },
         [&]
         {
             return m.m_vCollisionObjects.empty() ? nullptr
                                                  : GetCollisionObjectObject(m.m_vCollisionObjects.back());
         }},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        m_pWindow->SetAllSelected(false);
        m_pWindow->SelectionChanged(true);
        c.fnSelect();
        EyeDisplayObject* pObject = c.fnObject();
        ASSERT_NE(pObject, nullptr);
        EXPECT_TRUE(pObject->IsSelected());
        EyePropertyContainer* pExpected = pObject;
        EXPECT_TRUE(QTest::qWaitFor(
            [&]
            {
                const std::vector<EyePropertyContainer*>& v = pBar->GetObjects();
                return v.size() == 1 && v.front() == pExpected;
            },
            5000))
            << pBar->GetObjects().size() << " objects in the property bar";
    }
}

// A model that names the old gradient file as its background image loses that name when it is opened
// with a background style that shows no image; a style that shows images keeps it.
TEST_F(TreeWindowCommandsUserTest, OldGradientBackgroundIsDroppedUnlessAnImageStyleShowsIt)
{
    Open("Sapling.gxm");
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const std::string strGradient = "/opt/old/app_data/background_gradient.png";
    const std::string strSky = "/opt/old/app_data/sky.png";
    struct SCase
    {
        int nStyle;
        std::string strImage;
        std::string strOpened;
    };
    const SCase aCases[] = {
        {1, strGradient, ""},          // solid colour
        {0, strGradient, ""},          // ambient light
        {5, strGradient, strGradient}, // spherical panorama
        {1, strSky, strSky},           // another image
    };
    int nFile = 0;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nStyle);
        CTreeWindow* pSaved = m_pWindow->GetCurrentTreeWindow(true);
        pSaved->GetWindowProperty(CTreeWindow::ePropBackgroundStyle)->SetInt(c.nStyle);
        pSaved->GetWindowProperty(CTreeWindow::ePropBackgroundImage)->SetString(c.strImage);
        const QString strPath = cDir.filePath(QString("window%1.gxm").arg(++nFile));
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(pSaved->Save(strPath.toStdString(), false, false));
            // A copy is read: the saved file is open already, and opening it again only brings its tab
            // to the front.
            const QString strCopy = cDir.filePath(QString("window%1 copy.gxm").arg(nFile));
            ASSERT_TRUE(QFile::copy(strPath, strCopy));
            ASSERT_TRUE(m_pWindow->OpenModelFile(strCopy, false, false));
        }
        CTreeWindow* pOpened = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(pOpened, pSaved);
        // The view of the opened model has made its graphics.
        for (CDisplaySystemWidget* p : m_pWindow->findChildren<CDisplaySystemWidget*>())
            if (p->GetDisplaySystem() == pOpened)
                p->grabFramebuffer();
        EXPECT_EQ(pOpened->GetWindowProperty(CTreeWindow::ePropBackgroundImage)->GetString(), c.strOpened);
        EXPECT_EQ(pOpened->GetWindowProperty(CTreeWindow::ePropBackgroundStyle)->GetInt(), c.nStyle);
    }
}
