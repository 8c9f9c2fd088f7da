// The texture streamer: target sizes and reduced levels, colour and opacity combination, placeholders,
// the worker's queue order and progress, and a stop that joins the worker before its owner goes away.

#include "assets/TextureStreamer.h"

#include "assets/Assets.h"
#include "platform/GLContext.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLContext>

#include <memory>
#include <mutex>

namespace
{
// A PNG of one colour (or of alternating red columns) in the directory; answers its path.
std::string WriteStreamerImage(const QTemporaryDir& cDir, const QString& strName, int nWidth, int nHeight,
                               QColor cColor, bool bStripes = false)
{
    QImage cImage(nWidth, nHeight, QImage::Format_ARGB32);
    cImage.fill(cColor);
    if (bStripes)
        for (int y = 0; y < nHeight; ++y)
            for (int x = 1; x < nWidth; x += 2)
                cImage.setPixelColor(x, y, QColor(0, cColor.green(), cColor.blue(), cColor.alpha()));
    const QString strPath = cDir.filePath(strName);
    EXPECT_TRUE(cImage.save(strPath, "PNG"));
    return strPath.toStdString();
}

// A loaded request frees its pixels when the test ends.
struct SOwnedRequest
{
    STextureRequest m_sRequest;
    ~SOwnedRequest() { delete[] m_sRequest.m_pPixels; }
};

const uint8_t* Texel(const STextureRequest& r, size_t nIndex)
{
    return r.m_pPixels + 4 * nIndex;
}

class TextureStreamerTest : public ::testing::Test
{
  protected:
    QTemporaryDir m_cDir;
};

// Target size from the image sizes and the size limit, and where the last reduced level lies.
TEST_F(TextureStreamerTest, TargetSizesAndReducedLevels)
{
    struct SCase
    {
        int w, h, nLimit;
        float fWidth, fHeight;
        // Texel offsets of the reduced levels, in order; none when the texture is too small.
        std::vector<size_t> vLevelOffsets;
        std::vector<std::pair<int, int>> vLevelSizes;
    };
    const SCase aCases[] = {
        {100, 40, 1024, 128, 64, {128 * 64, 128 * 64 + 64 * 32}, {{64, 32}, {32, 16}}},
        {10, 10, 1024, 16, 16, {}, {}},
        {4096, 4096, 512, 512, 512, {512 * 512}, {{256, 256}}},
        {300, 20, 64, 64, 4, {}, {}},
    };
    const QColor cColor(50, 100, 200, 255);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " limit " + std::to_string(c.nLimit));
        SOwnedRequest s;
        s.m_sRequest.m_nSizeLimit = c.nLimit;
        s.m_sRequest.m_strFirstPath = WriteStreamerImage(m_cDir, "size.png", c.w, c.h, cColor);
        CTextureStreamer::LoadTexture(s.m_sRequest);
        const STextureRequest& r = s.m_sRequest;
        EXPECT_TRUE(r.m_bLoaded);
        EXPECT_FALSE(r.m_bFirstFailed);
        EXPECT_EQ(r.m_fFirstWidth, float(c.w));
        EXPECT_EQ(r.m_fFirstHeight, float(c.h));
        EXPECT_EQ(r.m_fWidth, c.fWidth);
        EXPECT_EQ(r.m_fHeight, c.fHeight);
        // Full image: the colour as blue, green, red, alpha bytes.
        const uint8_t* p = Texel(r, 0);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{200, 100, 50, 255}));
        // The last texel of every reduced level keeps the plain colour.
        for (size_t i = 0; i < c.vLevelOffsets.size(); ++i)
        {
            const auto [lw, lh] = c.vLevelSizes[i];
            const uint8_t* q = Texel(r, c.vLevelOffsets[i] + size_t(lw) * lh - 1);
            EXPECT_EQ((std::vector<int>{q[0], q[1], q[2], q[3]}), (std::vector<int>{200, 100, 50, 255}))
                << "level " << i + 1;
        }
    }
}

TEST_F(TextureStreamerTest, ReducedLevelsAverageColoursInSquaresAndNormalsAsVectors)
{
    // Red alternates 255 and 0 by column; a plain mean would give 127, the mean of squares 180.
    SOwnedRequest s;
    s.m_sRequest.m_nSizeLimit = 1024;
    s.m_sRequest.m_strFirstPath = WriteStreamerImage(m_cDir, "stripes.png", 32, 32, QColor(255, 0, 0), true);
    CTextureStreamer::LoadTexture(s.m_sRequest);
    ASSERT_EQ(s.m_sRequest.m_fWidth, 32.0f);
    EXPECT_EQ(Texel(s.m_sRequest, 0)[2], 255);
    EXPECT_EQ(Texel(s.m_sRequest, 1)[2], 0);
    EXPECT_EQ(Texel(s.m_sRequest, 32 * 32)[2], 180);

    // A normal map of vectors leaning left and right averages to the straight-up normal.
    SOwnedRequest n;
    n.m_sRequest.m_nKind = 1;
    n.m_sRequest.m_nSizeLimit = 1024;
    QImage cNormals(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            cNormals.setPixelColor(x, y, x % 2 == 0 ? QColor(218, 128, 218) : QColor(38, 128, 218));
    const QString strNormals = m_cDir.filePath("normals.png");
    ASSERT_TRUE(cNormals.save(strNormals, "PNG"));
    n.m_sRequest.m_strFirstPath = strNormals.toStdString();
    CTextureStreamer::LoadTexture(n.m_sRequest);
    const uint8_t* q = Texel(n.m_sRequest, 32 * 32);
    // Red (x) back to the middle, blue (z) normalised to full length.
    EXPECT_NEAR(q[2], 127, 1);
    EXPECT_NEAR(q[1], 127, 1);
    EXPECT_NEAR(q[0], 255, 1);
}

TEST_F(TextureStreamerTest, OpacityComesFromTheChosenChannelOfTheSecondImage)
{
    const std::string strColor = WriteStreamerImage(m_cDir, "color.png", 16, 16, QColor(10, 20, 30, 40));
    // Red 200, green 100, blue 50, alpha 64: luminance 0.21 * 200 + 0.72 * 100 + 0.07 * 50 = 117.5.
    const std::string strOpacity =
        WriteStreamerImage(m_cDir, "opacity.png", 16, 16, QColor(200, 100, 50, 64));
    struct SCase
    {
        int32_t nChannel;
        int nOpacity;
    };
    for (const SCase& c : {SCase{1, 200}, SCase{2, 100}, SCase{3, 50}, SCase{4, 64}, SCase{0, 117}})
    {
        SCOPED_TRACE(c.nChannel);
        SOwnedRequest s;
        s.m_sRequest.m_nSizeLimit = 256;
        s.m_sRequest.m_strFirstPath = strColor;
        s.m_sRequest.m_strSecondPath = strOpacity;
        s.m_sRequest.m_nAlphaChannel = c.nChannel;
        CTextureStreamer::LoadTexture(s.m_sRequest);
        const uint8_t* p = Texel(s.m_sRequest, 0);
        // The colour file's own alpha (40) never counts.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{30, 20, 10, c.nOpacity}));
        EXPECT_FLOAT_EQ(s.m_sRequest.m_fMinimumOpacity, c.nOpacity / 255.0f);
        EXPECT_FLOAT_EQ(s.m_sRequest.m_fMaximumOpacity, c.nOpacity / 255.0f);
        EXPECT_NEAR(s.m_sRequest.m_fMeanOpacity, c.nOpacity / 255.0f, 1e-6f);
    }

    // Half transparent, half opaque: minimum, maximum and mean over the image.
    QImage cHalf(16, 16, QImage::Format_ARGB32);
    cHalf.fill(QColor(255, 255, 255, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            cHalf.setPixelColor(x, y, QColor(0, 0, 0, 255));
    const QString strHalf = m_cDir.filePath("half.png");
    ASSERT_TRUE(cHalf.save(strHalf, "PNG"));
    SOwnedRequest h;
    h.m_sRequest.m_nSizeLimit = 256;
    h.m_sRequest.m_strSecondPath = strHalf.toStdString();
    CTextureStreamer::LoadTexture(h.m_sRequest);
    EXPECT_FLOAT_EQ(h.m_sRequest.m_fMinimumOpacity, 0.0f);
    EXPECT_FLOAT_EQ(h.m_sRequest.m_fMaximumOpacity, 1.0f);
    EXPECT_NEAR(h.m_sRequest.m_fMeanOpacity, 0.5f, 1e-6f);
}

TEST_F(TextureStreamerTest, MissingFilesFallBackToDefaultColourAndFullOpacity)
{
    const std::string strOpacity = WriteStreamerImage(m_cDir, "a.png", 20, 20, QColor(0, 0, 0, 255));
    struct SCase
    {
        int32_t nKind;
        std::string strFirst;
        bool bFirstFailed;
        int b, g, r;
    };
    const SCase aCases[] = {
        // A normal map without a colour file is flat everywhere.
        {1, "", false, 255, 128, 128},
        {0, "", false, 255, 255, 255},
        // An unreadable colour file counts as absent.
        {0, m_cDir.filePath("missing.png").toStdString(), true, 255, 255, 255},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nKind);
        SOwnedRequest s;
        s.m_sRequest.m_nKind = c.nKind;
        s.m_sRequest.m_nSizeLimit = 256;
        s.m_sRequest.m_strFirstPath = c.strFirst;
        s.m_sRequest.m_strSecondPath = strOpacity;
        s.m_sRequest.m_nAlphaChannel = 1;
        CTextureStreamer::LoadTexture(s.m_sRequest);
        EXPECT_EQ(s.m_sRequest.m_bFirstFailed, c.bFirstFailed);
        EXPECT_FALSE(s.m_sRequest.m_bSecondFailed);
        ASSERT_EQ(s.m_sRequest.m_fWidth, 32.0f);
        for (size_t i = 0; i < 32 * 32; ++i)
        {
            const uint8_t* p = Texel(s.m_sRequest, i);
            ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{c.b, c.g, c.r}))
                << "texel " << i;
            // The opacity file's red is 0.
            ASSERT_EQ(p[3], 0);
        }
    }
}

TEST_F(TextureStreamerTest, RequestWithoutFilesGetsThePlaceholderAndIsNotQueued)
{
    CTextureStreamer cStreamer;
    struct SCase
    {
        int32_t nKind;
        int b, g, r, a;
    };
    for (const SCase& c :
         {SCase{1, 255, 128, 128, 255}, SCase{5, 255, 255, 255, 128}, SCase{3, 255, 255, 255, 255}})
    {
        SCOPED_TRACE(c.nKind);
        SOwnedRequest s;
        s.m_sRequest.m_nKind = c.nKind;
        cStreamer.RequestTexture(s.m_sRequest, false);
        EXPECT_EQ(s.m_sRequest.m_fWidth, 16.0f);
        EXPECT_EQ(s.m_sRequest.m_fHeight, 16.0f);
        ASSERT_NE(s.m_sRequest.m_pPixels, nullptr);
        for (size_t i : {size_t(0), size_t(255), size_t(341)})
        {
            const uint8_t* p = Texel(s.m_sRequest, i);
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{c.b, c.g, c.r, c.a}));
        }
    }
    float fProgress = 0.0f;
    EXPECT_FALSE(cStreamer.GetProgress(&fProgress));
    EXPECT_EQ(fProgress, 1.0f);
    STextureRequest sTaken;
    EXPECT_FALSE(cStreamer.TakeLoadedTexture(sTaken));
}

// Loads a large image first so that the worker is busy while the test queues more.
class TextureStreamerQueueTest : public TextureStreamerTest
{
  protected:
    void QueueBusyRequest(CTextureStreamer& rStreamer)
    {
        SOwnedRequest s;
        s.m_sRequest.m_nKind = 9;
        s.m_sRequest.m_nOwnerId = -1;
        s.m_sRequest.m_nSizeLimit = 4096;
        s.m_sRequest.m_strFirstPath = m_strBig;
        rStreamer.RequestTexture(s.m_sRequest, false);
        QElapsedTimer cTimer;
        cTimer.start();
        while (rStreamer.GetQueuedCount() > 0 && cTimer.elapsed() < 5000)
            QThread::usleep(100);
        ASSERT_EQ(rStreamer.GetQueuedCount(), 0);
    }
    // Generous: under a loaded machine twenty decodes can take many seconds.
    static std::vector<STextureRequest> TakeAll(CTextureStreamer& rStreamer, size_t nCount)
    {
        std::vector<STextureRequest> vTaken;
        QElapsedTimer cTimer;
        cTimer.start();
        while (vTaken.size() < nCount && cTimer.elapsed() < 60000)
        {
            STextureRequest s;
            if (rStreamer.TakeLoadedTexture(s))
                vTaken.push_back(s);
            else
                QThread::msleep(1);
        }
        return vTaken;
    }
    void SetUp() override
    {
        m_strBig = WriteStreamerImage(m_cDir, "big.png", 3000, 3000, QColor(1, 2, 3));
        m_strSmall = WriteStreamerImage(m_cDir, "small.png", 20, 20, QColor(4, 5, 6));
    }
    std::string m_strBig, m_strSmall;
};

TEST_F(TextureStreamerQueueTest, WaitingRequestsAreTakenByKindThenSingleFilesFirst)
{
    CTextureStreamer cStreamer;
    QueueBusyRequest(cStreamer);
    struct SQueued
    {
        int32_t nOwner, nKind;
        bool bTwoFiles;
    };
    // Arrival order; expected order: kind 0 single, kind 0 double, kind 1 single, kind 1 double.
    const SQueued aQueued[] = {{1, 1, true}, {2, 1, false}, {3, 0, true}, {4, 0, false}};
    for (const SQueued& q : aQueued)
    {
        SOwnedRequest s;
        s.m_sRequest.m_nOwnerId = q.nOwner;
        s.m_sRequest.m_nKind = q.nKind;
        s.m_sRequest.m_nSizeLimit = 64;
        s.m_sRequest.m_strFirstPath = m_strSmall;
        if (q.bTwoFiles)
            s.m_sRequest.m_strSecondPath = m_strSmall;
        cStreamer.RequestTexture(s.m_sRequest, false);
        // The requester's copy shows the placeholder meanwhile.
        EXPECT_EQ(s.m_sRequest.m_fWidth, 16.0f);
    }
    // Twenty waiting requests: progress 1 - 40 / 120.
    float fProgress = 0.0f;
    EXPECT_TRUE(cStreamer.GetProgress(&fProgress));
    EXPECT_NEAR(fProgress, 1.0f - 8.0f / 104.0f, 1e-6f);

    std::vector<STextureRequest> vTaken = TakeAll(cStreamer, 5);
    ASSERT_EQ(vTaken.size(), 5u);
    std::vector<int32_t> vOwners;
    for (STextureRequest& r : vTaken)
    {
        vOwners.push_back(r.m_nOwnerId);
        EXPECT_TRUE(r.m_bLoaded);
        delete[] r.m_pPixels;
    }
    EXPECT_EQ(vOwners, (std::vector<int32_t>{-1, 4, 3, 2, 1}));
    EXPECT_EQ(vTaken[1].m_fWidth, 32.0f);
}

TEST_F(TextureStreamerQueueTest, ProgressCountsTheWaitingRequests)
{
    CTextureStreamer cStreamer;
    QueueBusyRequest(cStreamer);
    for (int i = 0; i < 20; ++i)
    {
        SOwnedRequest s;
        s.m_sRequest.m_nSizeLimit = 64;
        s.m_sRequest.m_strFirstPath = m_strSmall;
        cStreamer.RequestTexture(s.m_sRequest, false);
    }
    float fProgress = 0.0f;
    EXPECT_TRUE(cStreamer.GetProgress(&fProgress));
    EXPECT_NEAR(fProgress, 1.0f - 40.0f / 120.0f, 1e-6f);
    std::vector<STextureRequest> vTaken = TakeAll(cStreamer, 21);
    EXPECT_EQ(vTaken.size(), 21u);
    for (STextureRequest& r : vTaken)
        delete[] r.m_pPixels;
    cStreamer.wait();
    EXPECT_TRUE(cStreamer.GetProgress(&fProgress) == false);
    EXPECT_EQ(fProgress, 1.0f);
}

TEST_F(TextureStreamerQueueTest, StopDropsTheQueueJoinsTheWorkerAndRefusesNewRequests)
{
    auto pStreamer = std::make_unique<CTextureStreamer>();
    QueueBusyRequest(*pStreamer);
    for (int i = 0; i < 5; ++i)
    {
        SOwnedRequest s;
        s.m_sRequest.m_nSizeLimit = 64;
        s.m_sRequest.m_strFirstPath = m_strSmall;
        pStreamer->RequestTexture(s.m_sRequest, false);
    }
    pStreamer->Stop();
    // The worker has ended; what it was loading is finished, the waiting requests are gone.
    EXPECT_FALSE(pStreamer->isRunning());
    EXPECT_EQ(pStreamer->GetQueuedCount(), 0);
    STextureRequest sTaken;
    ASSERT_TRUE(pStreamer->TakeLoadedTexture(sTaken));
    EXPECT_EQ(sTaken.m_nOwnerId, -1);
    delete[] sTaken.m_pPixels;
    EXPECT_FALSE(pStreamer->TakeLoadedTexture(sTaken));

    // A later request still shows its placeholder but starts no worker.
    SOwnedRequest sLate;
    sLate.m_sRequest.m_strFirstPath = m_strSmall;
    pStreamer->RequestTexture(sLate.m_sRequest, false);
    EXPECT_EQ(sLate.m_sRequest.m_fWidth, 16.0f);
    EXPECT_FALSE(pStreamer->isRunning());
    EXPECT_EQ(pStreamer->GetQueuedCount(), 0);

    // Destroying a streamer whose worker is busy joins it.
    auto pBusy = std::make_unique<CTextureStreamer>();
    QueueBusyRequest(*pBusy);
    CTextureStreamer* pRaw = pBusy.get();
    EXPECT_TRUE(pRaw->isRunning());
    pBusy.reset();
}

TEST_F(TextureStreamerQueueTest, FinishedTextureReachesTheGuiThreadAsASignal)
{
    CTextureStreamer cStreamer;
    int nSignals = 0;
    QObject::connect(&cStreamer, &CTextureStreamer::TextureLoaded, &cStreamer, [&nSignals] { ++nSignals; });
    SOwnedRequest s;
    s.m_sRequest.m_nSizeLimit = 64;
    s.m_sRequest.m_strFirstPath = m_strSmall;
    cStreamer.RequestTexture(s.m_sRequest, false);
    cStreamer.wait(10000);
    EXPECT_EQ(nSignals, 0) << "delivered on the worker thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(nSignals, 1);
}

TEST_F(TextureStreamerQueueTest, AssetLibraryJoinsItsLoaderBeforeItGoesAway)
{
    auto pModel = std::make_unique<CTreeModel>();
    ASSERT_NE(pModel->GetAssets(), nullptr);
    CTextureStreamer* pStreamer = pModel->GetAssets()->GetTextureStreamer();
    ASSERT_NE(pStreamer, nullptr);
    bool bFinished = false;
    QObject::connect(
        pStreamer, &QThread::finished, pStreamer, [&bFinished] { bFinished = true; }, Qt::DirectConnection);
    QueueBusyRequest(*pStreamer);
    ASSERT_TRUE(pStreamer->isRunning());
    // The model (and with it the window and its context) goes away only after the worker ended.
    pModel.reset();
    EXPECT_TRUE(bFinished);
}

TEST_F(TextureStreamerQueueTest, ClosingATreeWindowJoinsItsLoaderBeforeTheViewsContextGoes)
{
    std::unique_ptr<CDocumentTestApp> pApp = CDocumentTestApp::Install();
    CTreeWindow* pWindow = new CTreeWindow;
    auto pGroup =
        std::make_unique<CDisplaySystemGroupWidget>(pWindow, nullptr, CompatibilitySurfaceFormat(), nullptr);
    CDisplaySystemWidget* pView = pGroup->GetView();
    pView->resize(32, 32);
    pView->grabFramebuffer();
    QOpenGLContext* pContext = pView->context();
    ASSERT_NE(pContext, nullptr);
    CTextureStreamer* pStreamer = pWindow->m_cTreeModel.GetAssets()->GetTextureStreamer();
    ASSERT_NE(pStreamer, nullptr);
    // What happened, in order: the worker's end (signalled on the worker thread), the context's end.
    std::vector<std::string> vEvents;
    std::mutex cEventsMutex;
    QObject::connect(
        pStreamer, &QThread::finished, pStreamer,
        [&vEvents, &cEventsMutex]
        {
            std::lock_guard<std::mutex> cLock(cEventsMutex);
            vEvents.push_back("joined");
        },
        Qt::DirectConnection);
    QObject::connect(
        pContext, &QOpenGLContext::aboutToBeDestroyed, pContext,
        [&vEvents, &cEventsMutex]
        {
            std::lock_guard<std::mutex> cLock(cEventsMutex);
            vEvents.push_back("context destroyed");
        },
        Qt::DirectConnection);
    QueueBusyRequest(*pStreamer);
    ASSERT_TRUE(pStreamer->isRunning());
    // Closing the tab deletes the view, which deletes the window (and its model) in its context.
    pGroup.reset();
    ASSERT_EQ(vEvents.size(), 2u);
    EXPECT_EQ(vEvents[0], "joined");
    EXPECT_EQ(vEvents[1], "context destroyed");
}
} // namespace
