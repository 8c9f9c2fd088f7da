// The handles of a frond in the real main window, tried as a user does: open the palm sample, switch to
// node editing, click on a frond in the view: the viewport shows the frond's roll, width, fold and curl
// handles at the tip of its spine; a click on the empty sky clears them.
#include "MainWindowTestSupport.h"

#include "eye/ViewState.h"
#include "generators/common/Manipulator.h"
#include "generators/frond/FrondNode.h"
#include "model/graph/Generator.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/NodeManipulators.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"

#include <GL/glu.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace
{
class FrondHandlesUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    bool WaitForTree(CTreeModel& rModel) { return WaitForSettledTree(*m_pWindow, rModel); }

    CDisplaySystemWidget* TreeView()
    {
        CDisplaySystemWidget* pBest = nullptr;
        for (CDisplaySystemWidget* p : m_pWindow->findChildren<CDisplaySystemWidget*>())
            if (p->isVisible() && dynamic_cast<CTreeWindow*>(p->GetDisplaySystem()) != nullptr &&
                (pBest == nullptr || p->width() * p->height() > pBest->width() * pBest->height()))
                pBest = p;
        return pBest;
    }

    QPoint ToWidget(const EyeVec3& p)
    {
        const SViewState* s = m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        double x = 0, y = 0, z = 0;
        gluProject(p.x, p.y, p.z, s->m_adModelview, s->m_adProjection, s->m_anViewport, &x, &y, &z);
        const qreal r = m_pView->devicePixelRatioF();
        return QPoint(int(std::lround(x / r)), m_pView->height() - int(std::lround(y / r)));
    }

    QPoint InWindow(const QPoint& p) { return m_pView->mapTo(m_pView->window(), p); }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTree = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
};
} // namespace

TEST_F(FrondHandlesUserTest, ClickingAFrondShowsItsHandles)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1400, 1000);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    m_pWindow->activateWindow();
    (void)QTest::qWaitForWindowActive(m_pWindow.get(), 3000);
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Palm.gxm"), false,
                                             false));
    }
    m_pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(m_pTree, nullptr);
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView = TreeView();
    ASSERT_NE(m_pView, nullptr);
    QWindow* pHandle = m_pView->window()->windowHandle();
    ASSERT_NE(pHandle, nullptr);
    CNodeManipulators* pHandles = m_pTree->GetNodeManipulators();
    ASSERT_NE(pHandles, nullptr);

    // The frond whose middle stands nearest the viewer's side of the crown.
    std::vector<CFrondNode*> vFronds;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            if (CFrondNode* pFrond = dynamic_cast<CFrondNode*>(pNode))
                if (pFrond->m_sLevel0.m_cFront.m_uiNumVertices > 0)
                    vFronds.push_back(pFrond);
    ASSERT_FALSE(vFronds.empty());

    m_pTree->SlotNodeEdit();
    QTest::qWait(100);
    CFrondNode* pClicked = nullptr;
    for (CFrondNode* pFrond : vFronds)
    {
        // A point on the frond's spine half way along it.
        const std::vector<SFrondSpinePoint>& vSpine = pFrond->m_vSpinePoints;
        ASSERT_GE(vSpine.size(), 2u);
        const QPoint cAt = ToWidget(vSpine[vSpine.size() / 2].m_vPosition);
        if (!m_pView->rect().contains(cAt))
            continue;
        QTest::mouseMove(pHandle, InWindow(cAt));
        m_pView->grabFramebuffer();
        QTest::mouseClick(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cAt));
        if (QTest::qWaitFor(
                [&]
                {
                    m_pView->grabFramebuffer();
                    return pHandles->GetRecordCount() > 0 &&
                           dynamic_cast<CFrondNode*>(pHandles->GetRecord(0).m_pOwner) != nullptr;
                },
                3000))
        {
            pClicked = static_cast<CFrondNode*>(pHandles->GetRecord(0).m_pOwner);
            break;
        }
    }
    ASSERT_NE(pClicked, nullptr) << "a click on a frond selects it in node editing";
    EXPECT_TRUE(pClicked->IsSelected());

    // The frond's four handles, at the tip of its full-detail spine.
    ASSERT_EQ(pHandles->GetRecordCount(), static_cast<size_t>(CFrondNode::c_nManipulatorCount));
    const char* const aszNames[] = {"Roll", "Width scale", "Fold", "Curl"};
    for (size_t i = 0; i < 4; ++i)
    {
        const SManipulator& r = pHandles->GetRecord(i);
        EXPECT_EQ(r.m_strName, aszNames[i]);
        EXPECT_EQ(r.m_pOwner, pClicked);
        EXPECT_EQ(r.m_uActive, 1);
    }
    const EyeVec3 vTip = pClicked->m_vSpinePoints.back().m_vPosition;
    EXPECT_LT((pHandles->GetRecord(0).m_vPosition - vTip).Length(), 1.0f);

    // A click on the empty sky above the palm clears the selection and the handles.
    QTest::mouseClick(pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(QPoint(m_pView->width() / 2, 5)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            m_pView->grabFramebuffer();
            return pHandles->GetRecordCount() == 0;
        },
        3000));
}
