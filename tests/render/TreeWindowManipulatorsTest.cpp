// The tree window shows the manipulators of the node it edits: with the root generator selected, the
// root's three ground dials are made and placed by the window's frame and drawn over the tree.

#include "eye/EyeTexture.h"
#include "generators/spine/StartNode.h"
#include "model/graph/Generator.h"
#include "platform/GLContext.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/Anchor.h"
#include "scene/NodeManipulators.h"
#include "support/HeadlessApp.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QResizeEvent>
#include <QTemporaryDir>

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

namespace
{
// A gizmo that counts how often it is built for the selection.
class CCountingGizmoForDials : public CTransformManipulator
{
  public:
    void Build(SViewState* pView, const std::vector<EyeDisplayObject*>& vSelection) override
    {
        ++m_nBuilds;
        CTransformManipulator::Build(pView, vSelection);
    }
    int m_nBuilds = 0;
};
} // namespace

// A rebuild asked through the application and a refresh of the node anchors each build the gizmo
// once at the next frame; a plain frame with an empty gizmo builds nothing.
TEST_F(TreeWindowManipulatorsTest, RebuildRequestsAndAnchorRefreshesBuildTheGizmo)
{
    CTreeWindow* pWindow = OpenSapling();
    ASSERT_NE(pWindow, nullptr);
    C3dDisplaySystem& rSystem = *pWindow->Get3dDisplaySystem();
    auto pOwned = std::make_unique<CCountingGizmoForDials>();
    CCountingGizmoForDials& rGizmo = *pOwned;
    rSystem.m_pTransformManipulator = std::move(pOwned);
    Paint();
    EXPECT_EQ(rGizmo.m_nBuilds, 0);

    pWindow->m_bManipulatorRebuildRequested = true;
    Paint();
    EXPECT_EQ(rGizmo.m_nBuilds, 1);
    EXPECT_FALSE(pWindow->m_bManipulatorRebuildRequested);
    Paint();
    EXPECT_EQ(rGizmo.m_nBuilds, 1);

    CViewGizmos::RequestAnchorRefresh();
    ASSERT_TRUE(pWindow->GetGizmos()->IsAnchorRefreshPending());
    Paint();
    EXPECT_EQ(rGizmo.m_nBuilds, 2);
    EXPECT_FALSE(pWindow->GetGizmos()->IsAnchorRefreshPending());
}

// The height ruler's figures come from the data folder's images; a folder without them is reported
// once per image, and the ruler then paints its own figures.
TEST_F(TreeWindowManipulatorsTest, HeightRulerFiguresComeFromTheDataFolder)
{
    CTreeWindow* pWindow = OpenSapling();
    ASSERT_NE(pWindow, nullptr);
    C3dDisplaySystem& rSystem = *pWindow->Get3dDisplaySystem();
    ASSERT_TRUE(rSystem.m_pManTexture && rSystem.m_pSquirrelTexture);
    EXPECT_TRUE(rSystem.m_pManTexture->IsLoaded());
    EXPECT_TRUE(rSystem.m_pSquirrelTexture->IsLoaded());
    Paint();
    // The ruler drew from the loaded figures: nothing was painted in their place.
    EXPECT_EQ(rSystem.m_auiPaintedFigures[0], 0u);
    EXPECT_EQ(rSystem.m_auiPaintedFigures[1], 0u);
    m_pView->makeCurrent();
    for (bool bSmall : {false, true})
    {
        rSystem.BindFigure(bSmall);
        GLint nBound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
        EXPECT_EQ(uint32_t(nBound), (bSmall ? rSystem.m_pSquirrelTexture : rSystem.m_pManTexture)->GetTextureName())
            << bSmall;
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    // Without the files: each is reported by its name.
    QTemporaryDir cEmpty;
    ASSERT_TRUE(cEmpty.isValid());
    ASSERT_TRUE(QDir(cEmpty.path()).mkpath("bin"));
    m_pApp->m_strApplicationFolder = (cEmpty.path() + "/bin").toStdString();
    rSystem.m_pManTexture.reset();
    rSystem.m_pSquirrelTexture.reset();
    std::string strReport;
    {
        CCapturedOutput cOutput(false);
        rSystem.InitializeGraphics();
        strReport = cOutput.Text();
    }
    m_pApp->m_strApplicationFolder.clear();
    EXPECT_NE(strReport.find("man.tga] failed to load"), std::string::npos) << strReport;
    EXPECT_NE(strReport.find("squirrel.tga] failed to load"), std::string::npos) << strReport;
    EXPECT_FALSE(rSystem.m_pManTexture->IsLoaded());
    rSystem.BindFigure(false);
    EXPECT_NE(rSystem.m_auiPaintedFigures[0], 0u);
    m_pView->doneCurrent();
}
