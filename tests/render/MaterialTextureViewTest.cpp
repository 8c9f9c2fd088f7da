// A material's colour map shows on the tree in the window's view: the image streams in the background,
// the render pass uploads it and the branches draw with it.

#include "assets/Assets.h"
#include "assets/TextureStreamer.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "platform/GLContext.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QThread>

namespace
{
// The program's application object gives generators' material lists their cells, so that the rows a
// model file holds are read.
class CMaterialRowTestApp : public CDocumentTestApp
{
  public:
    static std::unique_ptr<CDocumentTestApp> Install()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return std::unique_ptr<CDocumentTestApp>(new CMaterialRowTestApp(pPrevious));
    }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }

  private:
    explicit CMaterialRowTestApp(EyeSysApp* pPrevious) : CDocumentTestApp(pPrevious) {}
};

class MaterialTextureViewTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_pApp = CMaterialRowTestApp::Install(); }
    void TearDown() override
    {
        m_pApp->m_pDocument = nullptr;
        m_pApp.reset();
    }

    static QImage SettleView(CDisplaySystemWidget* pView)
    {
        const QSize cSize(200, 300);
        pView->resize(cSize);
        pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(pView, &cResize);
        while (pView->GetStartFrames() > 0)
            pView->grabFramebuffer();
        pView->grabFramebuffer();
        return pView->grabFramebuffer();
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
};

TEST_F(MaterialTextureViewTest, StreamedColourMapTintsTheBranches)
{
    CTreeWindow* pWindow = new CTreeWindow;
    m_pApp->m_pDocument = pWindow;
    ASSERT_TRUE(pWindow->Open(std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/Broadleaf.gxm", false));
    m_pApp->m_pDocument = nullptr;
    CDisplaySystemGroupWidget cGroup(pWindow, nullptr, CompatibilitySurfaceFormat(), nullptr);
    CDisplaySystemWidget* pView = cGroup.GetView();
    const QImage cPlain = SettleView(pView);

    // Every material takes a pure blue colour map, untinted (the map's colour, which the sample sets to
    // its wood or leaf colour, multiplies the image); the opened model streams it in the background.
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    QImage cBlue(32, 32, QImage::Format_ARGB32);
    cBlue.fill(qRgba(0, 0, 255, 255));
    const std::string strBlue = cFolder.filePath("blue.png").toStdString();
    ASSERT_TRUE(cBlue.save(QString::fromStdString(strBlue), "PNG"));
    CAssets* pAssets = pWindow->m_cTreeModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    ASSERT_FALSE(pAssets->GetMaterials().empty());
    for (CAssets::SMaterial& rMaterial : pAssets->GetMaterials())
    {
        CAssets::SMaterialMap& rColor = rMaterial.m_aMaps[CAssets::eMapColor];
        EXPECT_EQ(rColor.m_uiFlags & CAssets::c_uiLoadNow, 0u) << "a read model streams its textures";
        rColor.m_strTexFilename = strBlue;
        rColor.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
        pAssets->MarkMaterialTexturesDirty(rMaterial.m_nID);
    }

    // Frames go on while the streamer works; the pass after it finished uploads the image.
    CTextureStreamer* pStreamer = pAssets->GetTextureStreamer();
    QElapsedTimer cTimer;
    cTimer.start();
    pView->grabFramebuffer();
    while ((pStreamer->GetProgress(nullptr) || pStreamer->GetQueuedCount() > 0) && cTimer.elapsed() < 20000)
        QThread::msleep(5);
    pView->grabFramebuffer();
    const QImage cTextured = pView->grabFramebuffer();
    ASSERT_EQ(cTextured.size(), cPlain.size());

    // The tree's pixels turn blue: where the pictures differ, blue clearly leads red and green.
    int nChanged = 0, nBlue = 0;
    for (int y = 0; y < cPlain.height(); ++y)
        for (int x = 0; x < cPlain.width(); ++x)
        {
            const QColor a = cPlain.pixelColor(x, y), b = cTextured.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) <=
                30)
                continue;
            ++nChanged;
            if (b.blue() > b.red() + 20 && b.blue() > b.green() + 20)
                ++nBlue;
        }
    EXPECT_GT(nChanged, cPlain.width() * cPlain.height() / 400) << "changed pixels: " << nChanged;
    EXPECT_GT(nBlue, nChanged * 3 / 4) << nBlue << " of " << nChanged;
}
} // namespace
