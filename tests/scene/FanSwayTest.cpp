// A sample tree drawn offscreen by a tree window: with the wind object switched on the tree sways
// (two frames some time apart differ), with it off the tree stands still (they are equal).

#include "platform/GLContext.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QResizeEvent>
#include <QThread>

#include <cstdlib>

namespace
{
class FanSwayTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_pSwayApp = CDocumentTestApp::Install(); }
    void TearDown() override
    {
        m_pSwayGroup.reset();
        m_pSwayApp->m_pDocument = nullptr;
        m_pSwayApp.reset();
    }

    CTreeWindow* OpenSwaySample(const char* szName)
    {
        const QSize cSize(320, 400);
        CTreeWindow* pWindow = new CTreeWindow;
        m_pSwayApp->m_pDocument = pWindow;
        const std::string strPath = std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/" + szName;
        EXPECT_TRUE(pWindow->Open(strPath, false)) << strPath;
        m_pSwayApp->m_pDocument = nullptr;
        m_pSwayGroup = std::make_unique<CDisplaySystemGroupWidget>(pWindow, nullptr,
                                                                   CompatibilitySurfaceFormat(), nullptr);
        m_pSwayView = m_pSwayGroup->GetView();
        m_pSwayView->resize(cSize);
        m_pSwayView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(m_pSwayView, &cResize);
        while (m_pSwayView->GetStartFrames() > 0)
            m_pSwayView->grabFramebuffer();
        m_pSwayView->grabFramebuffer();
        m_pSwayView->grabFramebuffer();
        return pWindow;
    }

    // Two frames 0.4 s apart.
    std::pair<QImage, QImage> TwoFrames()
    {
        QImage a = m_pSwayView->grabFramebuffer();
        QThread::msleep(400);
        QImage b = m_pSwayView->grabFramebuffer();
        return {a, b};
    }

    // Pixels of the tree's area of the picture (the overlay's wind gauge at the right edge and the
    // status line at the bottom left out) whose colour differs between the two frames.
    static int ChangedTreePixels(const QImage& a, const QImage& b)
    {
        int nChanged = 0;
        for (int y = 0; y < a.height() - 40; ++y)
            for (int x = 0; x < a.width() - 80; ++x)
            {
                const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
                if (std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) +
                        std::abs(ca.blue() - cb.blue()) >
                    6)
                    ++nChanged;
            }
        return nChanged;
    }

    std::unique_ptr<CDocumentTestApp> m_pSwayApp;
    std::unique_ptr<CDisplaySystemGroupWidget> m_pSwayGroup;
    CDisplaySystemWidget* m_pSwayView = nullptr;
};
} // namespace

TEST_F(FanSwayTest, TheTreeSwaysWithTheWindOnAndStandsStillWithItOff)
{
    CTreeWindow* pWindow = OpenSwaySample("Broadleaf.gxm");
    CTreeModel& rModel = pWindow->m_cTreeModel;
    ASSERT_TRUE(rModel.m_bHasComputed);
    CFan* pFan = rModel.m_pFan;
    ASSERT_NE(pFan, nullptr);

    // Off: the frames are equal.
    if (pFan->IsEnabled())
        pFan->ToggleEnabled();
    ASSERT_FALSE(rModel.IsFanWindActive());
    auto [cStillA, cStillB] = TwoFrames();
    ASSERT_FALSE(cStillA.isNull());
    EXPECT_EQ(ChangedTreePixels(cStillA, cStillB), 0);

    // On (the wind menu's switch), blowing hard: the frames differ where the tree is.
    pFan->FindProperty("Settings:Strength")->SetReal(1.0);
    pFan->ToggleEnabled();
    ASSERT_TRUE(rModel.IsFanWindActive());
    m_pSwayView->grabFramebuffer();
    QThread::msleep(1000);
    auto [cWindA, cWindB] = TwoFrames();
    EXPECT_GT(ChangedTreePixels(cWindA, cWindB), 50);
    EXPECT_GT(rModel.m_sWindState.m_fEffectiveStrength, 0.0f);

    // Off again: still once more.
    pFan->ToggleEnabled();
    m_pSwayView->grabFramebuffer();
    auto [cAgainA, cAgainB] = TwoFrames();
    EXPECT_EQ(ChangedTreePixels(cAgainA, cAgainB), 0);
}
