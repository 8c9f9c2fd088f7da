// A mesh-detail or mesh generator hung under the Sapling's stem from the generation editor's generator menu,
// as a new user adds one: its meshes show on the stem in the 3D view, and Ctrl+Z takes the generator and its
// geometry away again.

#include "app/GenerationEditorTestAccess.h"
#include "app/MainWindowTestSupport.h"

#include "editors/GenerationEditor.h"
#include "model/graph/Generator.h"
#include "render/TreeWindow.h"
#include "support/SettledTree.h"
#include "support/VertexWords.h"

#include <QApplication>
#include <QMenu>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

// The menu and word-count helpers of the generation-editor user tests, and the generator lookup of the
// undo-chain user tests (all in this test program).
namespace menu_flow
{
size_t CountWords(CTreeModel& rModel);
QAction* FindPath(QMenu* pMenu, const QStringList& vPath);
} // namespace menu_flow
namespace undo_chain
{
CGenerator* GeneratorNamed(CTreeModel& rModel, const std::string& strName);
} // namespace undo_chain

// A kind that places mesh assets on its parent: its entry in the generator menu, its class and the file of
// the screenshot the test may save.
struct SMeshKindCase
{
    const char* m_szMenuEntry;
    const char* m_szClassName;
    const char* m_szShot;
};

class MeshDetailUserTest : public MainWindowFixture, public ::testing::WithParamInterface<SMeshKindCase>
{
  protected:
    // Generators added from a menu draw their seeds from the time: the test adds at a fixed one.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        CGenerator::SetSeedTime(1767225600u);
    }
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        CGenerator::SetSeedTime(0);
        MainWindowFixture::TearDown();
    }
    bool WaitForTree(CTreeModel& rModel)
    {
        const auto Arranged = [this]
        {
            CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
            return pEditor == nullptr || pEditor->GetAnimFraction() >= 1.0f;
        };
        return WaitForSettledTree(*m_pWindow, rModel, Arranged);
    }
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

TEST_P(MeshDetailUserTest, AddedFromTheGeneratorMenuTheyShowOnTheStemAndGoWithCtrlZ)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1600, 1000);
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
    CGenerator* pStem = undo_chain::GeneratorNamed(rModel, "Stem");
    ASSERT_NE(pStem, nullptr);
    const size_t nGenerators = rModel.m_vGenerators.size();
    const size_t nWordsAtStart = menu_flow::CountWords(rModel);

    // Right-click the stem's icon and choose the mesh detail from the default generators.
    const QStringList vPath = {"Add geometry to selected", "Default generator", GetParam().m_szMenuEntry};
    bool bFound = false;
    QTimer cTimer;
    cTimer.setInterval(20);
    QObject::connect(&cTimer, &QTimer::timeout,
                     [&]
                     {
                         QMenu* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (pMenu == nullptr)
                             return;
                         cTimer.stop();
                         QAction* pAction = menu_flow::FindPath(pMenu, vPath);
                         bFound = pAction != nullptr && pAction->isEnabled();
                         pMenu->close();
                         if (bFound)
                             pAction->trigger();
                     });
    cTimer.start();
    QOpenGLWidget* pEditorView = pEditor->GetWidget();
    QWindow* pHandle = pEditorView->window()->windowHandle();
    const QPoint cAt =
        pEditorView->mapTo(pEditorView->window(), CGenerationEditorTestAccess::IconPoint(*pEditor, pStem));
    QTest::mouseMove(pHandle, cAt);
    QTest::qWait(50);
    QTest::mousePress(pHandle, Qt::RightButton, Qt::NoModifier, cAt);
    QTest::mouseRelease(pHandle, Qt::RightButton, Qt::NoModifier, cAt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cTimer.isActive(); }, 5000)) << "no menu opened";
    ASSERT_TRUE(bFound);
    ASSERT_EQ(rModel.m_vGenerators.size(), nGenerators + 1);
    std::vector<CGenerator*> vSelected;
    rModel.GetSelectedGenerators(vSelected);
    ASSERT_EQ(vSelected.size(), 1u);
    CGenerator* pDetails = vSelected.front();
    EXPECT_EQ(pDetails->GetTemplateNode()->GetClassName(), GetParam().m_szClassName);
    EXPECT_EQ(rModel.GetParent(pDetails), pStem);
    ASSERT_TRUE(WaitForTree(rModel));

    // Without a material each mesh stands on the stem as a box, and the view shows it.
    ASSERT_FALSE(pDetails->GetNodes().empty());
    size_t nShown = 0;
    for (CNode* pDetail : pDetails->GetNodes())
    {
        std::vector<CSkin*> vSkins;
        pDetail->CollectSkins(0, vSkins);
        if (!vSkins.empty())
        {
            ++nShown;
            EXPECT_EQ(vSkins.front()->m_uiNumIndices, 36u);
        }
    }
    EXPECT_GT(nShown, 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu_flow::CountWords(rModel) > nWordsAtStart; }, 30000))
        << "the meshes show in the 3D view";
    const QByteArray strShots = qgetenv("GROVIX_SCREENSHOT_DIR");
    if (!strShots.isEmpty())
        m_pWindow->grab().save(QString::fromUtf8(strShots) + "/" + GetParam().m_szShot);
    pTreeWindow->FlushPendingUndo();

    // Ctrl+Z in the editor's view takes the generator away and the tree is as it was.
    const std::string strDetails = pDetails->GetName();
    pEditorView->setFocus();
    for (int nTry = 0; nTry < 5 && undo_chain::GeneratorNamed(rModel, strDetails) != nullptr; ++nTry)
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
        pEditorView->setFocus();
        QTest::keyClick(pEditorView, Qt::Key_Z, Qt::ControlModifier);
        (void)QTest::qWaitFor([&] { return undo_chain::GeneratorNamed(rModel, strDetails) == nullptr; },
                              2000);
    }
    ASSERT_EQ(undo_chain::GeneratorNamed(rModel, strDetails), nullptr);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(rModel.m_vGenerators.size(), nGenerators);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu_flow::CountWords(rModel) == nWordsAtStart; }, 30000));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeshDetailUserTest,
                         ::testing::Values(SMeshKindCase{"Mesh detail", "MeshDetail", "mesh-details.png"},
                                           SMeshKindCase{"Mesh", "BranchMesh", "branch-meshes.png"},
                                           SMeshKindCase{"Decal", "Decal", "decals.png"}),
                         [](const ::testing::TestParamInfo<SMeshKindCase>& rInfo)
                         { return std::string(rInfo.param.m_szClassName); });
