// A model of an older version, with legacy spine and leaf generators, as a user meets it in the real
// main window: opening it warns about the legacy generators and shows the dock's Upgrade button; the
// generators are selected with the mouse and the keyboard, the generator menu's "Upgrade legacy
// generator(s)..." replaces them by branch, cap and leaf-mesh generators, and Ctrl+Z gives the legacy
// tree back exactly.
// With GROVIX_SCREENSHOT_DIR set, the window is saved as PNG pictures at each step.
#include "GenerationEditorTestAccess.h"
#include "MainWindowTestSupport.h"

#include "editors/GenerationEditor.h"
#include "editors/GenerationEditorDockWidget.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "support/VertexWords.h"
#include "widgets/MessageConsole.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace
{
CGenerator* Named(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

std::string KindOf(CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->GetTemplateNode() != nullptr
               ? pGenerator->GetTemplateNode()->GetClassName()
               : std::string();
}

// "kind:name:level" of every generator, sorted.
std::vector<std::string> Graph(CTreeModel& rModel)
{
    std::vector<std::string> v;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        CGenerator* pParent = rModel.GetParent(pGenerator);
        v.push_back(KindOf(pGenerator) + ":" + pGenerator->GetName() + ":" +
                    std::to_string(pGenerator->GetLevel()) +
                    (pParent != nullptr ? " under " + pParent->GetName() : std::string()));
    }
    std::sort(v.begin(), v.end());
    return v;
}

// The legacy model: Tree > spine "Trunk" > spine "Limbs" > leaf "Leaves", written as a model file.
bool WriteLegacyModel(const std::string& strPath)
{
    CTreeDocument cDocument;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pTree = rModel.FindTreeGenerator();
    CNode* pSpine = rModel.FindNodeTemplateByClassName("Spine");
    CNode* pLeaf = rModel.FindNodeTemplateByClassName("Leaf");
    if (pTree == nullptr || pSpine == nullptr || pLeaf == nullptr)
        return false;
    auto Add = [&](CNode* pTemplate, CGenerator* pParent, const char* szName)
    {
        CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
        pGenerator->SetName(szName);
        rModel.CreateLink(pParent, pGenerator);
        pGenerator->m_bEverBeenLinked = true;
        return pGenerator;
    };
    CGenerator* pTrunk = Add(pSpine, pTree, "Trunk");
    CGenerator* pLimbs = Add(pSpine, pTrunk, "Limbs");
    Add(pLeaf, pLimbs, "Leaves");
    // The limbs end in caps; the trunk has none.
    pTrunk->FindProperty("Geometry Types:Cap")->SetBool(false);
    pLimbs->FindProperty("Geometry Types:Cap")->SetBool(true);
    return cDocument.Save(strPath, false, false);
}
} // namespace

class LegacyUpgradeUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // Runs the event loop until the tree is computed, its textures are taken in and the editor's
    // arrangement has ended.
    bool WaitForTree(CTreeModel& rModel)
    {
        return WaitForSettledTree(*m_pWindow, rModel,
                                  [this]
                                  {
                                      CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
                                      return pEditor == nullptr || pEditor->GetAnimFraction() >= 1.0f;
                                  });
    }

    // A generator's icon in the main window's own coordinates, where the platform delivers mouse events.
    QPoint IconInWindow(CGenerator* pGenerator)
    {
        CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
        QOpenGLWidget* pView = pEditor->GetWidget();
        const EyeVec2 v =
            CGenerationEditor::LayoutToView(pGenerator->GetGraphPosition(pEditor->GetAnimFraction()));
        const SGridBox& r = CGenerationEditorTestAccess::Grid(*pEditor).GetView();
        const QPoint cView(int(std::lround((v.x - r.fMinX) / r.GetWidth() * float(pView->width()))),
                           pView->height() -
                               int(std::lround((v.y - r.fMinY) / r.GetHeight() * float(pView->height()))));
        return pView->mapTo(pView->window(), cView);
    }

    void Activate()
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    }

    void Shot(const char* szName)
    {
        const QByteArray strFolder = qgetenv("GROVIX_SCREENSHOT_DIR");
        if (!strFolder.isEmpty())
            m_pWindow->grab().save(QString::fromUtf8(strFolder) + "/legacy-" + szName + ".png");
    }

    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

TEST_F(LegacyUpgradeUserTest, OpenSelectUpgradeAndUndo)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strFile = cFolder.filePath("Legacy.gxm").toStdString();
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(WriteLegacyModel(strFile));
    }

    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1600, 1000);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    Activate();
    const size_t nConsole = m_pWindow->GetConsole()->GetHtml().size();
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(QString::fromStdString(strFile), false, false));
    }
    EXPECT_NE(m_pWindow->GetConsole()->GetHtml().find("This model uses legacy generators.", nConsole),
              std::string::npos);
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    const std::vector<std::string> vLegacyGraph = Graph(rModel);
    const auto vLegacyTree = CollectTreePositions(rModel);
    ASSERT_FALSE(vLegacyTree.empty());
    Shot("1-opened");

    // The Upgrade button shows while legacy generators are in the model; it waits for a selection.
    CGenerationEditorDockWidget* pDock = m_pWindow->findChild<CGenerationEditorDockWidget*>();
    ASSERT_NE(pDock, nullptr);
    QPushButton* pUpgrade = nullptr;
    for (QPushButton* pButton : pDock->findChildren<QPushButton*>())
        if (pButton->text() == "Upgrade")
            pUpgrade = pButton;
    ASSERT_NE(pUpgrade, nullptr);
    m_pWindow->SetAllSelected(false);
    pDock->UpdateButtons();
    EXPECT_TRUE(pUpgrade->isVisible());
    EXPECT_FALSE(pUpgrade->isEnabled());

    // A click on Trunk, then Shift+D: Trunk and everything below it are selected.
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    QOpenGLWidget* pView = pEditor->GetWidget();
    QWindow* pHandle = pView->window()->windowHandle();
    CGenerator* pTrunk = Named(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    for (int nTry = 0; nTry < 5 && !pTrunk->IsSelected(); ++nTry)
    {
        Activate();
        QTest::mouseMove(pHandle, IconInWindow(pTrunk));
        QTest::mouseClick(pHandle, Qt::LeftButton, Qt::NoModifier, IconInWindow(pTrunk));
        QTest::qWait(100);
    }
    ASSERT_TRUE(pTrunk->IsSelected());
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_D, Qt::ShiftModifier);
    ASSERT_TRUE(Named(rModel, "Limbs")->IsSelected());
    ASSERT_TRUE(Named(rModel, "Leaves")->IsSelected());
    pDock->UpdateButtons();
    EXPECT_TRUE(pUpgrade->isEnabled());

    // A right press on Trunk opens the generator menu; its upgrade entry asks how, and the dialog's
    // defaults are taken.
    bool bMenu = false, bFound = false;
    QStringList vTop;
    QTimer cChooser;
    cChooser.setInterval(20);
    QObject::connect(&cChooser, &QTimer::timeout,
                     [&]
                     {
                         QMenu* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (pMenu == nullptr || bMenu)
                             return;
                         bMenu = true;
                         QAction* pChosen = nullptr;
                         for (QAction* pAction : pMenu->actions())
                         {
                             vTop << pAction->text();
                             if (pAction->text() == "Upgrade legacy generator(s)...")
                                 pChosen = pAction;
                         }
                         pMenu->close();
                         bFound = pChosen != nullptr && pChosen->isEnabled();
                         if (bFound)
                             pChosen->trigger();
                     });
    cChooser.start();
    CModalAnswerer cAnswerer;
    Activate();
    // The menu runs inside the press and upgrades Trunk away: the release goes where the icon was.
    const QPoint cTrunk = IconInWindow(pTrunk);
    QTest::mouseMove(pHandle, cTrunk);
    QTest::mousePress(pHandle, Qt::RightButton, Qt::NoModifier, cTrunk);
    QTest::mouseRelease(pHandle, Qt::RightButton, Qt::NoModifier, cTrunk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bMenu; }, 5000)) << "no menu opened";
    cChooser.stop();
    EXPECT_TRUE(bFound) << vTop.join("|").toStdString();
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"UpgradeDialog|Upgrade"});

    // Branch generators stand where the spines stood, the limbs with their cap one level below; the
    // leaves became a leaf-mesh generator.
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pNewTrunk = Named(rModel, "Trunk");
    CGenerator* pNewLimbs = Named(rModel, "Limbs");
    CGenerator* pNewLeaves = Named(rModel, "Leaves");
    ASSERT_TRUE(pNewTrunk && pNewLimbs && pNewLeaves);
    EXPECT_EQ(KindOf(pNewTrunk), "Branch");
    EXPECT_EQ(KindOf(pNewLimbs), "Branch");
    EXPECT_EQ(KindOf(pNewLeaves), "Leaf Mesh");
    EXPECT_EQ(rModel.GetParent(pNewLimbs), pNewTrunk);
    EXPECT_EQ(rModel.GetParent(pNewLeaves), pNewLimbs);
    std::vector<CGenerator*> vBelowLimbs;
    rModel.GetChildren(pNewLimbs, vBelowLimbs);
    ASSERT_EQ(vBelowLimbs.size(), 2u);
    EXPECT_EQ(KindOf(vBelowLimbs[1]), "Cap");
    EXPECT_EQ(vBelowLimbs[1]->GetLevel(), pNewLimbs->GetLevel() + 1);
    EXPECT_EQ(rModel.m_vGenerators.size(), 5u);
    EXPECT_FALSE(pEditor->FindLegacyGenerators(nullptr, nullptr));
    pDock->UpdateButtons();
    EXPECT_FALSE(pUpgrade->isVisible());
    // Without a legacy generator selected the generator menu offers no upgrade.
    {
        m_pWindow->SetAllSelected(false);
        pNewTrunk->SetSelected(true);
        QMenu cMenu;
        pEditor->BuildGeneratorMenu(&cMenu, false);
        for (QAction* pAction : cMenu.actions())
            EXPECT_NE(pAction->text(), "Upgrade legacy generator(s)...");
        EXPECT_FALSE(cMenu.actions().isEmpty());
    }
    const auto vUpgradedTree = CollectTreePositions(rModel);
    EXPECT_NE(vUpgradedTree, vLegacyTree) << "the tree is grown by the new generators";
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->GetUndoName(), "Upgrade generator");
    Shot("2-upgraded");

    // Ctrl+Z: the legacy generators are back, linked as before, and the tree is the one first grown.
    Activate();
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return KindOf(Named(rModel, "Trunk")) == "Spine"; }, 5000));
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(Graph(rModel), vLegacyGraph);
    const auto vUndone = CollectTreePositions(rModel);
    EXPECT_EQ(vUndone.size(), vLegacyTree.size());
    EXPECT_EQ(vUndone, vLegacyTree);
    pDock->UpdateButtons();
    EXPECT_TRUE(pUpgrade->isVisible());
    Shot("3-undone");
}
