// The rules of the image output that need no window: file names, writable formats, render-mode names,
// the photo's lens samples and its post-processing.
#include "app/ImageRenderDialog.h"
#include "app/PhotoRenderDialog.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>

TEST(ImageOutputNamesTest, FileNamesFollowTheSuffixAndFrameRules)
{
    struct SCase
    {
        const char* pName;
        const char* pSuffix;
        int nFrame;
        int nFrames;
        bool bExr;
        const char* pExpected;
    };
    const SCase asCases[] = {
        {"Oak.PNG", "", 0, 300, false, "Oak_0000.png"},
        {"Oak.PNG", "Opacity", 0, 300, false, "Oak_Opacity_0000.png"},
        {"Oak.PNG", "Opacity", 1, 300, false, "Oak_Opacity_0001.png"},
        {"/a/b.c/Tree.tga", "_AO", -1, 1, false, "/a/b.c/Tree_AO.tga"},
        {"Tree.jpg", "Normal", -1, 1, false, "Tree_Normal.jpg"},
        {"Tree.png", "", 12, 12345, false, "Tree_00012.png"},
        // EXR files hold every row as layers: no suffix in the name.
        {"Tree.EXR", "Opacity", -1, 1, true, "Tree.exr"},
        {"Tree.exr", "Opacity", 59, 60, true, "Tree_0059.exr"},
        {"Tree", "", -1, 1, false, "Tree."},
    };
    for (const SCase& c : asCases)
        EXPECT_EQ(ImageOutputFileName(c.pName, c.pSuffix, c.nFrame, FrameNumberFormat(c.nFrames), c.bExr),
                  QString(c.pExpected))
            << c.pName << " " << c.pSuffix << " " << c.nFrame;
    EXPECT_EQ(FrameNumberFormat(300), QString("_%04d"));
    EXPECT_EQ(FrameNumberFormat(9999), QString("_%04d"));
    EXPECT_EQ(FrameNumberFormat(12345), QString("_%05d"));
    EXPECT_EQ(FrameNumberFormat(1), QString("_%04d"));
}

TEST(ImageOutputNamesTest, NamesWithoutAKnownFormatAreRefusedWithAReason)
{
    struct SCase
    {
        const char* pName;
        bool bAllowExr;
        bool bWritable;
    };
    for (const SCase& c : {SCase{"/tmp/tree.png", true, true}, SCase{"/tmp/tree.JPG", false, true},
                           SCase{"/tmp/tree.bmp", false, true}, SCase{"/tmp/tree.tif", false, true},
                           SCase{"/tmp/tree.tga", false, true}, SCase{"/tmp/tree.exr", true, true},
                           SCase{"/tmp/tree.exr", false, false}, SCase{"/tmp/tree", true, false},
                           SCase{"/tmp/v1.2/tree", true, false}, SCase{"/tmp/tree.xyz", true, false},
                           SCase{"/tmp/tree.", true, false}})
    {
        QString strReason;
        EXPECT_EQ(IsWritableImageName(c.pName, c.bAllowExr, &strReason), c.bWritable) << c.pName;
        EXPECT_EQ(strReason.isEmpty(), c.bWritable) << c.pName << ": " << strReason.toStdString();
    }
}

TEST(ImageOutputNamesTest, RenderModeDisplayNamesDropTheExtensionAndUnderscores)
{
    EXPECT_EQ(RenderModeDisplayName("_Material/____Opacity.fx"), QString("Material / Opacity"));
    EXPECT_EQ(RenderModeDisplayName("___AO.fx"), QString("AO"));
    EXPECT_EQ(RenderModeDisplayName("Other/Billboard_Subsurface_Amount.FX"), QString("Other / BillboardSubsurfaceAmount"));
    // Any character followed by "fx" goes, as the listing has always shown it.
    EXPECT_EQ(RenderModeDisplayName("Effx/Wafx.fx"), QString("E / W"));
}

TEST(PhotoSamplesTest, SampleCountsFollowTheLensSizeAndTheAperture)
{
    struct SCase
    {
        int W, H;
        float fBlur; // the Focus group's Blur; the lens size is a tenth of it
        int nChoice;
        bool bFinal;
        size_t uiSamples;
    };
    for (const SCase& c : {SCase{500, 400, 0.25f, 0, false, 49}, SCase{2000, 1500, 0.25f, 0, true, 797},
                           SCase{500, 400, 0.0f, 0, false, 5},
                           // The square's corners lie on its outline, which does not count as inside.
                           SCase{500, 400, 0.0f, 5, false, 1}})
    {
        const auto v = PhotoSamplePattern(c.W, c.H, c.fBlur * 0.1f, ApertureSides(c.nChoice), c.bFinal);
        EXPECT_EQ(v.size(), c.uiSamples) << c.W << "x" << c.H << " blur " << c.fBlur << " choice " << c.nChoice;
    }
    // Blur 0: the centre and the four axis points, x scaled to the picture's aspect.
    const auto v = PhotoSamplePattern(500, 400, 0.0f, 0, false);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_FLOAT_EQ(v[0].second, -1.0f);
    EXPECT_FLOAT_EQ(v[1].first, -0.8f);
    EXPECT_FLOAT_EQ(v[2].first, 0.0f);
    EXPECT_FLOAT_EQ(v[3].first, 0.8f);
    EXPECT_FLOAT_EQ(v[4].second, 1.0f);
    // A triangle keeps fewer points than the disc around it.
    EXPECT_LT(PhotoSamplePattern(500, 400, 0.025f, 3, false).size(), 49u);
    EXPECT_EQ(ApertureSides(5), 4);
    EXPECT_EQ(ApertureSides(1), 8);
}

namespace
{
SPhotoImage Gradient(int W, int H)
{
    SPhotoImage s;
    s.m_nWidth = W;
    s.m_nHeight = H;
    s.m_vData.resize(size_t(W) * size_t(H) * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            float* p = s.Row(y) + 3 * x;
            p[0] = 0.05f + 0.9f * float(x) / float(W);
            p[1] = 0.05f + 0.9f * float(y) / float(H);
            p[2] = 0.3f;
        }
    return s;
}

SPhotoLook Plain()
{
    SPhotoLook s;
    s.m_fBloomAmount = 0.0f;
    s.m_fVignette = 0.0f;
    return s;
}
} // namespace

TEST(PhotoProcessingTest, ControlsAtTheirEndsGiveKnownPictures)
{
    const SPhotoImage cPhoto = Gradient(24, 16);
    struct SCase
    {
        const char* pName;
        void (*fnSet)(SPhotoLook&);
        int nMin, nMax;     // every byte lies in this range
        bool bGrey;         // the three bytes of a pixel agree within 1
    };
    const SCase asCases[] = {
        {"brightness 1", [](SPhotoLook& s) { s.m_fBrightness = 1.0f; }, 252, 255, true},
        {"contrast -1", [](SPhotoLook& s) { s.m_fContrast = -1.0f; }, 125, 128, true},
        {"saturation -1", [](SPhotoLook& s) { s.m_fSaturation = -1.0f; }, 0, 255, true},
        {"exposure 0", [](SPhotoLook& s) { s.m_fExposure = 0.0f; }, 0, 0, true},
    };
    for (const SCase& c : asCases)
    {
        SPhotoLook s = Plain();
        c.fnSet(s);
        const std::vector<uint8_t> v = ProcessPhotoPixels(cPhoto, s, true);
        ASSERT_EQ(v.size(), size_t(24 * 16 * 3)) << c.pName;
        for (size_t i = 0; i < v.size(); i += 3)
        {
            for (int k = 0; k < 3; ++k)
            {
                ASSERT_GE(v[i + k], c.nMin) << c.pName << " at " << i;
                ASSERT_LE(v[i + k], c.nMax) << c.pName << " at " << i;
            }
            if (c.bGrey)
            {
                ASSERT_LE(std::abs(int(v[i]) - int(v[i + 2])), 1) << c.pName << " at " << i;
            }
        }
    }
    // No photo, no picture.
    EXPECT_TRUE(ProcessPhotoPixels(SPhotoImage(), Plain(), true).empty());
}

TEST(PhotoProcessingTest, FileAndScreenLayoutsAreMirroredWithRedAndBlueExchanged)
{
    const int W = 13, H = 9;
    const SPhotoImage cPhoto = Gradient(W, H);
    SPhotoLook s; // defaults: bloom and vignette on
    const std::vector<uint8_t> vFile = ProcessPhotoPixels(cPhoto, s, false);
    const std::vector<uint8_t> vScreen = ProcessPhotoPixels(cPhoto, s, true);
    ASSERT_EQ(vFile.size(), vScreen.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const uint8_t* f = &vFile[size_t(3 * (y * W + x))];
            const uint8_t* q = &vScreen[size_t(3 * ((H - 1 - y) * W + x))];
            ASSERT_EQ(f[0], q[2]);
            ASSERT_EQ(f[1], q[1]);
            ASSERT_EQ(f[2], q[0]);
        }
    // Red grows to the right: screen row 0 is the photo's top row.
    EXPECT_GT(vScreen[size_t(3 * (W - 1))], vScreen[size_t(3 * ((H - 1) * W))]);
}

TEST(PhotoProcessingTest, VignetteDarkensTheCornersOnlyAndToneMappingNoneScalesLinearly)
{
    SPhotoImage cFlat;
    cFlat.m_nWidth = 32;
    cFlat.m_nHeight = 32;
    cFlat.m_vData.assign(32 * 32 * 3, 0.3f);
    SPhotoLook s = Plain();
    // File layout: output row i is photo row i, whose centre is row 16.
    const std::vector<uint8_t> vPlain = ProcessPhotoPixels(cFlat, s, false);
    s.m_fVignette = 1.0f;
    const std::vector<uint8_t> vVignette = ProcessPhotoPixels(cFlat, s, false);
    const size_t uiCentre = size_t(3 * (16 * 32 + 16)), uiCorner = 0;
    EXPECT_EQ(vVignette[uiCentre], vPlain[uiCentre]);
    EXPECT_LT(vVignette[uiCorner] + 40, vPlain[uiCorner]);

    // "Reinhard" maps an exposed 2.4 / 1.4166666 to white; "None" multiplies by 1.4166666.
    s = Plain();
    s.m_nTonemapper = 4;
    SPhotoImage cBright = cFlat;
    std::fill(cBright.m_vData.begin(), cBright.m_vData.end(), 2.4f / 1.4166666f);
    for (uint8_t b : ProcessPhotoPixels(cBright, s, true))
        ASSERT_GE(b, 252);
    s.m_nTonemapper = 6;
    std::fill(cBright.m_vData.begin(), cBright.m_vData.end(), 0.5f / 1.4166666f);
    const std::vector<uint8_t> vNone = ProcessPhotoPixels(cBright, s, true);
    // Linear 0.5 through the sRGB fit is about 0.735.
    EXPECT_NEAR(vNone[uiCentre], 0.735 * 255.0, 4.0);
}

TEST(PhotoSizeLimitTest, VideoMemoryLowersTheRenderbufferLimitWithinItsBounds)
{
    struct SCase
    {
        int nRenderbuffer, nKilobytes, nLimit;
    };
    const SCase aCases[] = {
        {16384, 0, 16384},          // no answer: the renderbuffer's maximum
        {16384, -1, 16384},         // no answer
        {16384, 2097152, 8192},     // 2 GB: sqrt(2097152 * 32) = 8192
        {16384, 8388608, 16384},    // 8 GB: 16384, not above the renderbuffer
        {4096, 8388608, 4096},      // the renderbuffer's maximum holds
        {16384, 1000, 178},         // sqrt(32000) = 178.88, truncated
        {16384, 2, 4096},           // a side of 8 is no answer worth having
        {9, 0, 4096},               // nor a renderbuffer of 9
        {2000000, 0, 16384},        // a renderbuffer beyond a million is capped
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(PhotoSizeLimit(c.nRenderbuffer, c.nKilobytes), c.nLimit) << c.nRenderbuffer << " " << c.nKilobytes;
}
