// A sample model opened into a tree window shows its tree: the first frame computes the model, the
// branch generators' GPU batches hold the skins, the view frames the model, and the picture holds
// the tree's pixels besides the background and the grid.

#include "eye/ViewState.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "platform/GLContext.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <GL/glu.h>
#include <QApplication>

#include <QImage>
#include <QResizeEvent>

namespace
{
class TreeWindowModelViewTest : public ::testing::TestWithParam<const char*>
{
  protected:
    void SetUp() override { m_pApp = CDocumentTestApp::Install(); }
    void TearDown() override
    {
        m_pApp->m_pDocument = nullptr;
        m_pApp.reset();
    }

    static std::string SamplePath(const char* szName)
    {
        return std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/" + szName;
    }

    // Paints until the view's start frames are over; answers the last picture.
    static QImage Settle(CDisplaySystemWidget* pView)
    {
        const QSize cSize(200, 300);
        pView->resize(cSize);
        pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(pView, &cResize);
        while (pView->GetStartFrames() > 0)
            pView->grabFramebuffer();
        // The first frame of the display system computes the model and frames it; the next shows it.
        pView->grabFramebuffer();
        return pView->grabFramebuffer();
    }

    // Pixels whose colour differs clearly between two pictures of the same size.
    static int CountChangedPixels(const QImage& a, const QImage& b)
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
};

TEST_P(TreeWindowModelViewTest, OpenedSampleShowsItsTree)
{
    CTreeWindow* pWindow = new CTreeWindow;
    m_pApp->m_pDocument = pWindow;
    ASSERT_TRUE(pWindow->Open(SamplePath(GetParam()), false));
    m_pApp->m_pDocument = nullptr;
    CDisplaySystemGroupWidget cGroup(pWindow, nullptr, CompatibilitySurfaceFormat(), nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();
    const QImage cWithTree = Settle(pView);

    // The paint computed the tree.
    CTreeModel& rModel = pWindow->m_cTreeModel;
    EXPECT_TRUE(rModel.m_bHasComputed);
    EXPECT_FALSE(rModel.m_bNeedsCompute);
    const EyeBounds cBox = rModel.GetBoundingBox();
    ASSERT_TRUE(cBox.IsValid());
    const EyeVec3 vSize = cBox.GetSize();
    EXPECT_GT(std::max({vSize.x, vSize.y, vSize.z}), 0.1f);

    // Every branch generator holds its skins in a filled batch of branch geometry.
    std::vector<CGenerator*> vBranchGenerators;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetTemplateNode() != nullptr &&
            pGenerator->GetTemplateNode()->GetClassName() == "Branch")
            vBranchGenerators.push_back(pGenerator);
    ASSERT_FALSE(vBranchGenerators.empty());
    for (CGenerator* pGenerator : vBranchGenerators)
    {
        SCOPED_TRACE(pGenerator->GetName());
        EXPECT_GT(pGenerator->GetNodeCount(), 0u);
        int nPrimitives = 0;
        ASSERT_FALSE(pGenerator->m_vGeometryBatches.empty());
        for (const TGeometryBatchBucket& rBucket : pGenerator->m_vGeometryBatches.front())
            for (const auto& [key, pBatch] : rBucket)
                if (key.m_nKind == eGeometryBranch && !pBatch->IsEmpty())
                    nPrimitives += pBatch->GetVisiblePrimitiveCount();
        EXPECT_GT(nPrimitives, 0);
    }

    // The active view frames the model: the centre of its box lies inside the view.
    const SViewState* pState = pWindow->Get3dDisplaySystem()->GetActiveViewState();
    const EyeVec3 vCentre = cBox.GetCenter();
    double x = 0.0, y = 0.0, z = 0.0;
    ASSERT_EQ(gluProject(vCentre.x, vCentre.y, vCentre.z, pState->m_adModelview, pState->m_adProjection,
                         pState->m_anViewport, &x, &y, &z),
              GL_TRUE);
    EXPECT_GE(x, pState->m_anViewport[0]);
    EXPECT_LE(x, pState->m_anViewport[0] + pState->m_anViewport[2]);
    EXPECT_GE(y, pState->m_anViewport[1]);
    EXPECT_LE(y, pState->m_anViewport[1] + pState->m_anViewport[3]);
    EXPECT_GT(z, 0.0);
    EXPECT_LT(z, 1.0);

    // The same view without the branches: what disappears is the tree. A slender sapling framed whole
    // still covers well over a quarter of a percent of the view; nothing drawn changes no pixel.
    for (CGenerator* pGenerator : vBranchGenerators)
        pGenerator->SetHidden(true);
    const QImage cWithoutTree = pView->grabFramebuffer();
    ASSERT_EQ(cWithoutTree.size(), cWithTree.size());
    const int nTreePixels = CountChangedPixels(cWithTree, cWithoutTree);
    EXPECT_GT(nTreePixels, cWithTree.width() * cWithTree.height() / 400) << "tree pixels: " << nTreePixels;
}

INSTANTIATE_TEST_SUITE_P(Samples, TreeWindowModelViewTest,
                         ::testing::Values("Broadleaf.gxm", "Conifer.gxm", "Sapling.gxm"),
                         [](const ::testing::TestParamInfo<const char*>& rInfo)
                         { return std::string(rInfo.param).substr(0, std::string(rInfo.param).find('.')); });
} // namespace
