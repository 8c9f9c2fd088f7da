// Image files whose headers claim more pixels than the file could hold, or that end inside their
// header: the image reader refuses them with a message before it decodes anything, within a small
// address space and a few seconds, and a resample beyond the pixel budget is refused too. Formats found
// by file name are the same whichever threads ask at once.

#include "eye/EyeImage.h"
#include "eye/EyeImageBudget.h"
#include "support/AddressSpaceBound.h"
#include "support/HeadlessApp.h"
#include "support/HostileImageFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
// The image at strPath is refused with a message naming szMessage: in a child first, where the read
// must end (a hang guard of 120 s), refuse the file and stay within 256 MB.
void ExpectRefusedBeforeDecoding(const std::string& strPath, const char* szMessage)
{
    const bool bChildRefused = RunsWithinAddressSpace(size_t(256) << 20,
                                                      [&]()
                                                      {
                                                          alarm(120);
                                                          EyeImage cImage;
                                                          if (cImage.Load(strPath.c_str(), 1))
                                                              _exit(4);
                                                      });
    EXPECT_TRUE(bChildRefused);
    if (!bChildRefused)
        return;
    CHeadlessApp* pApp = CHeadlessApp::Get();
    ASSERT_NE(pApp, nullptr);
    pApp->BeginCapture();
    EyeImage cImage;
    EXPECT_FALSE(cImage.Load(strPath.c_str(), 1));
    const std::string strOutput = pApp->EndCapture();
    EXPECT_NE(strOutput.find("<error>"), std::string::npos) << strOutput;
    EXPECT_NE(strOutput.find(szMessage), std::string::npos) << strOutput;
    EXPECT_EQ(cImage.GetPixels(), nullptr);
}
} // namespace

TEST(ImageBudget, LyingHeadersAreRefusedBeforeDecoding)
{
    struct SCase
    {
        const char* m_szFile;
        EHostileImage m_eImage;
        const char* m_szMessage;
    };
    const SCase aCases[] = {
        {"wide.dds", EHostileImage::eWideDds, "9502728 x 8 pixels refused"},
        {"huge.exr", EHostileImage::eHugeExr, "200000 x 200000 pixels refused"},
        {"cut.exr", EHostileImage::eCutExrHeader, "header is damaged"},
        {"long.exr", EHostileImage::eLongExrAttribute, "header is damaged"},
        {"short_channels.exr", EHostileImage::eExrShortChannelList, "header is damaged"},
        {"wide_compression.exr", EHostileImage::eExrWideCompression, "header is damaged"},
        {"huge_preview.exr", EHostileImage::eExrHugePreview, "header is damaged"},
        {"long_strings.exr", EHostileImage::eExrLongStringVector, "header is damaged"},
    };
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szFile);
        const std::string strPath = cFolder.filePath(c.m_szFile).toStdString();
        ASSERT_TRUE(WriteHostileImage(strPath, c.m_eImage));
        ExpectRefusedBeforeDecoding(strPath, c.m_szMessage);
    }
}

// Headers of a few dozen bytes: multi-part and deep OpenEXR headers are walked within the file too,
// a tiled OpenEXR file cannot have more tiles than it holds offsets for, and the formats FreeImage
// cannot read header-only have their sizes read from their own headers.
TEST(ImageBudget, HeadersOfEveryFormatAreReadBeforeDecoding)
{
    struct SCase
    {
        const char* m_szFile;
        const char* m_szMessage;
    };
    const SCase aCases[] = {
        {"hostile_multipart_long.exr", "header is damaged"},
        {"hostile_deep_long.exr", "header is damaged"},
        {"hostile_multipart_huge.exr", "200000 x 200000 pixels refused"},
        {"hostile_tiled1x1_8192.exr", "more tiles than the file holds"},
        {"hostile_ripmap_8192.exr", "more tiles than the file holds"},
        {"hostile_huge.gif", "65535 x 65535 pixels refused"},
        {"hostile_huge.wbmp", "1000000 x 1000000 pixels refused"},
        {"hostile_huge.sgi", "65535 x 65535 pixels refused"},
        // Found by the image fuzz target: the channel lists end before their attributes' sizes, and
        // the reader went on past the end of the file for good.
        {"hostile_exr_walk_1.exr", "header is damaged"},
        {"hostile_exr_walk_2.exr", "header is damaged"},
        {"hostile_exr_walk_3.exr", "header is damaged"},
        {"hostile_exr_walk_4.exr", "header is damaged"},
        {"hostile_exr_walk_5.exr", "header is damaged"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szFile);
        ExpectRefusedBeforeDecoding(std::string(GROVIX_TEST_DATA_DIR) + "/images/" + c.m_szFile,
                                    c.m_szMessage);
    }
}

// The header checks take a whole file whose attributes of every checked layout are right.
TEST(ImageBudget, AWholeExrFileWithEveryCheckedAttributeLoads)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strPath = cFolder.filePath("whole.exr").toStdString();
    ASSERT_TRUE(WriteHostileImage(strPath, EHostileImage::eWholeExr));
    EyeImage cImage;
    ASSERT_TRUE(cImage.Load(strPath.c_str(), 1));
    EXPECT_EQ(cImage.GetWidth(), 4);
    EXPECT_EQ(cImage.GetHeight(), 4);
    ASSERT_NE(cImage.GetPixels(), nullptr);
}

TEST(ImageBudget, ResamplingBeyondTheBudgetIsRefused)
{
    CHeadlessApp* pApp = CHeadlessApp::Get();
    ASSERT_NE(pApp, nullptr);
    EyeImage cImage;
    cImage.Allocate(64, 8, 4);
    pApp->BeginCapture();
    EXPECT_FALSE(cImage.Resize(38010912, 32));
    const std::string strOutput = pApp->EndCapture();
    EXPECT_NE(strOutput.find("38010912 x 32 pixels refused"), std::string::npos) << strOutput;
    EXPECT_EQ(cImage.GetWidth(), 64);
    EXPECT_TRUE(ImageFitsPixelBudget(8192, 8192, "largest"));
    pApp->BeginCapture();
    EXPECT_FALSE(ImageFitsPixelBudget(8192, 8193, "one row more"));
    pApp->EndCapture();
}

// Texture writers ask for formats by name from several threads at once. Every name here ends in the
// last extension of one format's list, so each answer is found deep in a list while other threads
// start lists of their own; every thread must still get the answer one thread alone gets.
TEST(ImageBudget, FormatsFromNamesAgreeWhenThreadsAskAtOnce)
{
    std::vector<std::string> vNames;
    for (int nFormat = 0; nFormat < FreeImage_GetFIFCount(); ++nFormat)
    {
        const char* szList = FreeImage_GetFIFExtensionList(static_cast<FREE_IMAGE_FORMAT>(nFormat));
        if (szList == nullptr)
            continue;
        const std::string strList = szList;
        vNames.push_back("texture." + strList.substr(strList.rfind(',') + 1));
    }
    vNames.push_back("texture.unknown");
    std::vector<FREE_IMAGE_FORMAT> vAlone;
    for (const std::string& strName : vNames)
        vAlone.push_back(ImageFormatFromFileName(strName.c_str()));
    ASSERT_NE(vAlone.front(), FIF_UNKNOWN);
    ASSERT_EQ(vAlone.back(), FIF_UNKNOWN);

    // The askers run at once only on two processors or more: on one the race cannot show.
    constexpr int c_nThreads = 6;
    constexpr int c_nAsks = 20000;
    std::atomic<int> nWrong{0};
    std::vector<std::thread> vThreads;
    for (int nThread = 0; nThread < c_nThreads; ++nThread)
        vThreads.emplace_back(
            [&, nThread]()
            {
                for (int nAsk = 0; nAsk < c_nAsks; ++nAsk)
                {
                    const size_t uiName = static_cast<size_t>(nThread * 7 + nAsk) % vNames.size();
                    if (ImageFormatFromFileName(vNames[uiName].c_str()) != vAlone[uiName])
                        nWrong.fetch_add(1);
                }
            });
    for (std::thread& rThread : vThreads)
        rThread.join();
    EXPECT_EQ(nWrong.load(), 0) << "of " << c_nThreads * c_nAsks << " answers";
}
