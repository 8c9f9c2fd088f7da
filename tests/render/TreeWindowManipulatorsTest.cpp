// The tree window shows the manipulators of the node it edits: with the root generator selected, the
// root's three ground dials are made and placed by the window's frame and drawn over the tree.

#include "generators/spine/StartNode.h"
#include "model/graph/Generator.h"
#include "platform/GLContext.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/NodeManipulators.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QResizeEvent>

#include <algorithm>
#include <cstdlib>

namespace
{
class TreeWindowManipulatorsTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_pApp = CDocumentTestApp::Install(); }
    void TearDown() override
    {
        m_pGroup.reset();
        m_pApp->m_pDocument = nullptr;
        m_pApp.reset();
    }

    CTreeWindow* OpenSapling()
    {
        CTreeWindow* pWindow = new CTreeWindow;
        m_pApp->m_pDocument = pWindow;
        const std::string strPath = std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm";
        EXPECT_TRUE(pWindow->Open(strPath, false)) << strPath;
        m_pApp->m_pDocument = nullptr;
        m_pGroup = std::make_unique<CDisplaySystemGroupWidget>(pWindow, nullptr, CompatibilitySurfaceFormat(),
                                                               nullptr);
        m_pView = m_pGroup->GetView();
        const QSize cSize(240, 320);
        m_pView->resize(cSize);
        m_pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(m_pView, &cResize);
        while (m_pView->GetStartFrames() > 0)
            m_pView->grabFramebuffer();
        Paint();
        Paint();
        return pWindow;
    }

    QImage Paint() { return m_pView->grabFramebuffer(); }

    static int CountDifferentPixels(const QImage& a, const QImage& b)
    {
        int nChanged = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
                if (std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) +
                        std::abs(ca.blue() - cb.blue()) >
                    30)
                    ++nChanged;
            }
        return nChanged;
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CDisplaySystemGroupWidget> m_pGroup;
    CDisplaySystemWidget* m_pView = nullptr;
};
} // namespace

TEST_F(TreeWindowManipulatorsTest, SelectedRootGeneratorShowsTheGroundDials)
{
    CTreeWindow* pWindow = OpenSapling();
    ASSERT_NE(pWindow, nullptr);
    CNodeManipulators* pManipulators = pWindow->GetNodeManipulators();
    ASSERT_NE(pManipulators, nullptr);
    C3dDisplaySystem& rSystem = *pWindow->Get3dDisplaySystem();
    std::vector<EyeDisplayObject*> vObjects;
    rSystem.GetObjects(vObjects);
    EXPECT_NE(std::find(vObjects.begin(), vObjects.end(), pManipulators), vObjects.end());

    // Nothing selected: no edit node, no records.
    EXPECT_EQ(pManipulators->GetRecordCount(), 0u);

    CGenerator* pTree = pWindow->m_cTreeModel.FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    ASSERT_GT(pTree->GetNodeCount(), 0u);
    CStartNode* pRoot = dynamic_cast<CStartNode*>(pTree->GetNodes().front());
    ASSERT_NE(pRoot, nullptr);
    pTree->SetSelected(true);
    const QImage cWithDials = Paint();
    ASSERT_EQ(pManipulators->GetRecordCount(), 3u);
    const char* const apNames[3] = {"Radius", "Roll", "Sink"};
    for (size_t i = 0; i < 3; ++i)
    {
        const SManipulator& r = pManipulators->GetRecord(i);
        EXPECT_EQ(r.m_strName, apNames[i]);
        EXPECT_EQ(r.m_pOwner, pRoot);
        EXPECT_EQ(r.m_nKind, 4);
        EXPECT_GT(r.m_nSegments, 0);
    }
    EXPECT_EQ(pManipulators->GetNodes(), std::vector<CNode*>{pRoot});

    // The same frame without the manipulators differs where the dials lie.
    rSystem.ForgetObject(pManipulators);
    const QImage cWithout = Paint();
    rSystem.AddObject(pManipulators);
    EXPECT_GT(CountDifferentPixels(cWithDials, cWithout), 20);

    // Deselected: the records go.
    pTree->SetSelected(false);
    Paint();
    EXPECT_EQ(pManipulators->GetRecordCount(), 0u);
}
