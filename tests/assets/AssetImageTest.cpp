// Grey images of the asset library: channel codes and row order, the reduction and Gaussian blur of
// smoothed images, the displacement adjustments, failures that leave no image, height images read back
// from a real texture, and where the program makes these images (asset records read, model compute).

#include "assets/Assets.h"
#include "platform/GLContext.h"
#include "support/TestEnvironment.h"
#include "tests/eye/RenderTestApp.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "platform/OpenGL.h"

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// An image file written with Qt: pixels given top row first as (red, green, blue, alpha).
struct SPixel
{
    // Channel values from 0 to 255; qRgba keeps just the low eight bits of each.
    int r, g, b, a;
};

// Writes the pixels as a PNG into the folder and returns its path. PNG is lossless, so the tests
// can work out the expected samples from the bytes given here. A repeated name overwrites the
// earlier file, which the reduction test uses.
std::string WriteImage(const QTemporaryDir& rFolder, const std::string& strName, int nWidth, int nHeight,
                       const std::vector<SPixel>& vTopRowFirst)
{
    // The format keeps the colours independent of alpha. A premultiplied one would round colours
    // such as (10, 20, 30) at alpha 40 and spoil the expected values.
    QImage cImage(nWidth, nHeight, QImage::Format_ARGB32);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            const SPixel& s = vTopRowFirst[size_t(y * nWidth + x)];
            cImage.setPixel(x, y, qRgba(s.r, s.g, s.b, s.a));
        }
    const std::string strPath = rFolder.filePath(QString::fromStdString(strName)).toStdString();
    // EXPECT and not ASSERT, because the function returns a value.
    EXPECT_TRUE(cImage.save(QString::fromStdString(strPath), "PNG"));
    return strPath;
}

// A float image owned by the test.
struct SGreyImage
{
    // LoadGreyImage leaves its buffer to the caller, who frees it with delete[]. The struct must
    // not be copied, since both copies would free the same buffer.
    ~SGreyImage() { delete[] m_pfImage; }
    // Samples are stored row by row without gaps. Nothing checks the range, so callers keep x and
    // y inside the image.
    float At(int x, int y) const { return m_pfImage[size_t(y) * size_t(m_nWidth) + size_t(x)]; }
    // Must start as null: LoadGreyImage receives this pointer by reference and drops an image that
    // it finds there.
    float* m_pfImage = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};

class GreyImageTest : public ::testing::Test
{
  protected:
    // A fatal failure in SetUp keeps the test body from running without a folder to write to.
    void SetUp() override { ASSERT_TRUE(m_cFolder.isValid()); }
    QTemporaryDir m_cFolder;
};

// The image has a different value in each channel of each pixel. A wrong channel, a swapped pair
// of columns or an unflipped row order therefore gives other numbers.
TEST_F(GreyImageTest, ChannelCodesReadOneChannelBottomRowFirst)
{
    // Top row (10, 20, 30, 40) (50, 60, 70, 80); bottom row (90, 100, 110, 120) (130, 140, 150, 160).
    const std::string strPath =
        WriteImage(m_cFolder, "channels.png", 2, 2,
                   {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}});
    struct SCase
    {
        int m_nChannel;
        // Samples in the float image's order: the bottom row first.
        float m_afBytes[4];
    };
    // For the average, the bottom left pixel gives (90 + 100 + 110) / 3 = 100, the same as its
    // green value, so cases 0 and 2 expect equal samples. Codes outside 0 to 4 still load but give
    // a black image of the right size.
    const SCase asCases[] = {
        {0, {100, 140, 20, 60}}, // average of red, green and blue
        {1, {90, 130, 10, 50}},  {2, {100, 140, 20, 60}}, {3, {110, 150, 30, 70}},
        {4, {120, 160, 40, 80}}, {5, {0, 0, 0, 0}},       {-1, {0, 0, 0, 0}},
    };
    for (const SCase& rCase : asCases)
    {
        SCOPED_TRACE(rCase.m_nChannel);
        SGreyImage s;
        ASSERT_TRUE(
            LoadGreyImage(s.m_pfImage, s.m_nWidth, s.m_nHeight, strPath, rCase.m_nChannel, 0.0f, nullptr));
        ASSERT_EQ(s.m_nWidth, 2);
        ASSERT_EQ(s.m_nHeight, 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(s.m_pfImage[i], rCase.m_afBytes[i] / 255.0f, 1e-6f) << "sample " << i;
    }
}

// With an alpha source the path and the channel code do not matter: the path names no file, and
// channel 1 would give 1.0 throughout, since red is 255 everywhere.
TEST_F(GreyImageTest, AlphaSourceReplacesTheFileInScanLineOrder)
{
    QImage cSource(3, 2, QImage::Format_ARGB32);
    // Multiples of 51 are steps of exactly 0.2 after the division by 255.
    const int anAlpha[6] = {0, 51, 102, 153, 204, 255};
    // Pixel i goes to column i % 3 and row i / 3, so pixel 4 is at (1, 1). The samples are
    // expected in the same order: unlike a file, the source is not flipped to bottom row first.
    for (int i = 0; i < 6; ++i)
        cSource.setPixel(i % 3, i / 3, qRgba(255, 0, 0, anAlpha[i]));
    // The file is neither needed nor read.
    SGreyImage s;
    ASSERT_TRUE(
        LoadGreyImage(s.m_pfImage, s.m_nWidth, s.m_nHeight, "/nonexistent/height.png", 1, 0.0f, &cSource));
    ASSERT_EQ(s.m_nWidth, 3);
    ASSERT_EQ(s.m_nHeight, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(s.m_pfImage[i], anAlpha[i] / 255.0f, 1e-6f) << "sample " << i;
}

// Each case starts from an image that loaded well and then makes the same variables fail. The
// failure must free the old image and reset both sizes, so a caller cannot mistake stale samples
// for the new file's.
TEST_F(GreyImageTest, FailuresLeaveNoImage)
{
    // Readable images with a side of a single pixel. They are refused for their shape, so a grey
    // image has at least two columns and two rows.
    const std::string strLine = WriteImage(m_cFolder, "line.png", 5, 1, std::vector<SPixel>(5, {1, 2, 3, 4}));
    const std::string strColumn =
        WriteImage(m_cFolder, "column.png", 1, 5, std::vector<SPixel>(5, {1, 2, 3, 4}));
    const std::string strText = m_cFolder.filePath("text.png").toStdString();
    WriteFileBytes(strText, "not really an image");
    const std::string strGood = WriteImage(m_cFolder, "good.png", 2, 2, std::vector<SPixel>(4, {1, 2, 3, 4}));
    // Its pixels are never set, which does no harm because the size alone leads to the refusal.
    // The case also passes a good file, showing that there is no falling back to the path.
    const QImage cThin(1, 4, QImage::Format_ARGB32);
    struct SCase
    {
        const char* m_szWhat;
        std::string m_strPath;
        float m_fSmooth;
        const QImage* m_pSource;
    };
    const SCase asCases[] = {
        {"missing file", m_cFolder.filePath("missing.png").toStdString(), 0.0f, nullptr},
        {"missing file, smoothed", m_cFolder.filePath("missing.png").toStdString(), 2.0f, nullptr},
        {"empty name", std::string(), 0.0f, nullptr},
        {"not an image", strText, 0.0f, nullptr},
        {"one row", strLine, 0.0f, nullptr},
        {"one column", strColumn, 0.0f, nullptr},
        {"alpha source one column wide", strGood, 0.0f, &cThin},
    };
    for (const SCase& rCase : asCases)
    {
        SCOPED_TRACE(rCase.m_szWhat);
        // An image from before is dropped too.
        SGreyImage s;
        // The good image is loaded anew in each round; otherwise the later cases would start with
        // nothing to drop.
        ASSERT_TRUE(LoadGreyImage(s.m_pfImage, s.m_nWidth, s.m_nHeight, strGood, 0, 0.0f, nullptr));
        EXPECT_FALSE(LoadGreyImage(s.m_pfImage, s.m_nWidth, s.m_nHeight, rCase.m_strPath, 0, rCase.m_fSmooth,
                                   rCase.m_pSource));
        EXPECT_EQ(s.m_pfImage, nullptr);
        EXPECT_EQ(s.m_nWidth, 0);
        EXPECT_EQ(s.m_nHeight, 0);
    }

    // The library's loaders report the same and keep no image.
    CAssets::SMask sMask;
    // The mask and the displacement go through their own loading functions, the latter with
    // smoothing on, so the failure has to pass through both without a partial result.
    sMask.m_strFilename = m_cFolder.filePath("missing.png").toStdString();
    CAssets::SRoughness sDisplacement;
    sDisplacement.m_strFilename = sMask.m_strFilename;
    sDisplacement.m_fSmooth = 1.0f;
    CAssets cLibrary(nullptr);
    EXPECT_FALSE(cLibrary.LoadMaskImage(sMask));
    EXPECT_FALSE(cLibrary.ProcessDisplacementImage(sDisplacement));
    EXPECT_EQ(sMask.m_pfImage, nullptr);
    EXPECT_EQ(sMask.m_nImageWidth, 0);
    EXPECT_EQ(sDisplacement.m_pfImage, nullptr);
    EXPECT_EQ(sDisplacement.m_nImageHeight, 0);
}

// Checks the blur by its properties: a constant image stays constant, and a single point spreads
// evenly in both directions without gaining or losing brightness. The 32 pixel size keeps the
// reduction step out of the way.
TEST_F(GreyImageTest, SmoothingKeepsConstantsAndSpreadsAPointSymmetrically)
{
    // 32 pixels a side: smoothing keeps the size (no side goes below 32).
    const std::string strFlat =
        WriteImage(m_cFolder, "flat.png", 32, 32, std::vector<SPixel>(32 * 32, {100, 100, 100, 255}));
    // A constant survives only if the kernel's weights add up to 1, whatever the smoothing. The
    // larger values also give kernels that are wide compared with the image.
    for (float fSmooth : {0.5f, 2.0f, 7.0f, 40.0f})
    {
        SCOPED_TRACE(fSmooth);
        SGreyImage s;
        ASSERT_TRUE(LoadGreyImage(s.m_pfImage, s.m_nWidth, s.m_nHeight, strFlat, 0, fSmooth, nullptr));
        ASSERT_EQ(s.m_nWidth, 32);
        ASSERT_EQ(s.m_nHeight, 32);
        for (int i = 0; i < 32 * 32; ++i)
            ASSERT_NEAR(s.m_pfImage[i], 100.0f / 255.0f, 2e-5f) << "sample " << i;
    }

    // One white pixel (at x 10, y 12 of the float image, which runs bottom row first).
    std::vector<SPixel> vDark(32 * 32, {0, 0, 0, 255});
    // The vector runs top row first, so row 12 from the bottom is row 31 - 12 = 19 from the top,
    // and the index is 19 * 32 + 10 = 618.
    vDark[size_t((31 - 12) * 32 + 10)] = {255, 255, 255, 255};
    const std::string strPoint = WriteImage(m_cFolder, "point.png", 32, 32, vDark);
    SGreyImage s;
    ASSERT_TRUE(LoadGreyImage(s.m_pfImage, s.m_nWidth, s.m_nHeight, strPoint, 1, 1.0f, nullptr));
    ASSERT_EQ(s.m_nWidth, 32);
    // The kernel of deviation 1 reaches 4 pixels (exp(-16/2) is above e^-10, exp(-25/2) below).
    float fKernelSum = 0.0f;
    // The sum is about 2.5066. The blur weights rows and columns alike, so the centre keeps the
    // product of two middle weights, 1 / 2.5066² or about 0.159.
    for (int k = -4; k <= 4; ++k)
        fKernelSum += std::exp(-0.5f * float(k * k));
    EXPECT_NEAR(s.At(10, 12), 1.0f / (fKernelSum * fKernelSum), 1e-5f);
    float fTotal = 0.0f;
    // The window covers columns 4 to 16 and rows 6 to 18, well inside the image. It is wider than
    // the kernel, so the ring outside shows that nothing spreads further than 4 pixels.
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
        {
            const float fValue = s.At(10 + dx, 12 + dy);
            fTotal += fValue;
            if (std::abs(dx) > 4 || std::abs(dy) > 4)
            {
                // Exactly zero, with no tolerance: samples beyond the reach add up nothing but
                // zeros.
                EXPECT_EQ(fValue, 0.0f) << dx << ", " << dy;
                continue;
            }
            EXPECT_GT(fValue, 0.0f) << dx << ", " << dy;
            // The three comparisons mirror the point left to right, mirror it bottom to top and
            // swap the two directions.
            EXPECT_NEAR(fValue, s.At(10 - dx, 12 + dy), 1e-7f) << dx << ", " << dy;
            EXPECT_NEAR(fValue, s.At(10 + dx, 12 - dy), 1e-7f) << dx << ", " << dy;
            EXPECT_NEAR(fValue, s.At(10 + dy, 12 + dx), 1e-7f) << dx << ", " << dy;
            if (std::abs(dx) < 4)
            {
                // The value must fall with each step away from the centre column; the middle
                // itself is compared with its right neighbour. Distance 4 is left out because the
                // sample beyond it is zero, and this value was already found to be greater.
                EXPECT_GT(fValue, s.At(10 + dx + (dx < 0 ? -1 : 1), 12 + dy)) << dx << ", " << dy;
            }
        }
    // One white pixel has a total of 1, and the blur only distributes it.
    EXPECT_NEAR(fTotal, 1.0f, 1e-4f);

    // The blur wraps around the borders: a point in the corner spreads to the opposite sides.
    std::vector<SPixel> vCorner(32 * 32, {0, 0, 0, 255});
    // The first pixel of the last row in the file, index 992, which is the sample (0, 0) of the
    // float image.
    vCorner[size_t(31 * 32)] = {255, 255, 255, 255};
    const std::string strCorner = WriteImage(m_cFolder, "corner.png", 32, 32, vCorner);
    SGreyImage c;
    ASSERT_TRUE(LoadGreyImage(c.m_pfImage, c.m_nWidth, c.m_nHeight, strCorner, 2, 1.0f, nullptr));
    // Column 31 is one step to the left of column 0 across the border, so it must equal column 1.
    // Likewise row 30 below lies two steps from row 0 and equals row 2.
    EXPECT_NEAR(c.At(31, 0), c.At(1, 0), 1e-7f);
    EXPECT_NEAR(c.At(0, 30), c.At(0, 2), 1e-7f);
    EXPECT_NEAR(c.At(31, 31), c.At(1, 1), 1e-7f);
    // Without this check a blur that stopped at the border could pass, since two zeros are equal
    // as well.
    EXPECT_GT(c.At(31, 31), 0.0f);
}

// The reduction depends on the running application's resampling, so the test sets up an
// application and switches this on or off for each case.
TEST_F(GreyImageTest, SmoothedImagesAreReducedToTheBlurResolution)
{
    CScopedRenderApp cApp;
    struct SCase
    {
        int m_nWidth, m_nHeight;
        float m_fSmooth;
        bool m_bResampler;
        // The size expected after the reduction. A side shorter than 32 enlarges the image in
        // proportion: 20 by 40 is scaled by 32 / 20 = 1.6 to 32 by 64. For smoothing 10, 100 * 32
        // / 60 = 53.3 becomes the even 52.
        int m_nNewWidth, m_nNewHeight;
    };
    const SCase asCases[] = {
        {100, 60, 0.0f, true, 100, 60}, // no smoothing, no resampling
        {100, 60, 2.0f, true, 80, 48},  // 0.8 of the size
        {100, 60, 10.0f, true, 52, 32}, // smoothing 10 or more: the smaller side becomes 32 (sides even)
        {100, 60, 25.0f, true, 52, 32},  {20, 40, 1.0f, true, 32, 64}, // no side below 32
        {34, 34, 1.0f, true, 32, 32},                                  // 30.6 is raised to 32
        {100, 60, 2.0f, false, 100, 60}, // without a resampler the image keeps its size
    };
    for (const SCase& rCase : asCases)
    {
        SCOPED_TRACE(testing::Message()
                     << rCase.m_nWidth << "x" << rCase.m_nHeight << " smoothing " << rCase.m_fSmooth);
        // Has to be set before the image is loaded, because the reduction is part of loading.
        cApp->m_bResample = rCase.m_bResampler;
        const std::string strPath =
            WriteImage(m_cFolder, "reduce.png", rCase.m_nWidth, rCase.m_nHeight,
                       std::vector<SPixel>(size_t(rCase.m_nWidth * rCase.m_nHeight), {60, 60, 60, 255}));
        SGreyImage s;
        ASSERT_TRUE(
            LoadGreyImage(s.m_pfImage, s.m_nWidth, s.m_nHeight, strPath, 0, rCase.m_fSmooth, nullptr));
        EXPECT_EQ(s.m_nWidth, rCase.m_nNewWidth);
        EXPECT_EQ(s.m_nHeight, rCase.m_nNewHeight);
        // The picture is one flat grey, so neither resampling nor blur may change it. The last
        // sample is the one most likely to show a buffer or loop that still uses the old size.
        EXPECT_NEAR(s.At(s.m_nWidth - 1, s.m_nHeight - 1), 60.0f / 255.0f, 1e-5f);
    }
}

// The expected values show the order of the adjustments: brightness and contrast first, then
// clamping to 0 to 1, and normalizing last over what is left.
TEST_F(GreyImageTest, DisplacementBrightnessContrastAndNormalizeOnARamp)
{
    // A red ramp 0, 0.2 ... 1 over two rows; green differs so that the channel matters.
    std::vector<SPixel> vRamp;
    // Red rises by 51 a column, which is 0.2, while green falls by the same amount. Reading green
    // by mistake would give the ramp backwards.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            vRamp.push_back({51 * x, 255 - 51 * x, 7, 255});
    const std::string strPath = WriteImage(m_cFolder, "ramp.png", 6, 2, vRamp);
    struct SCase
    {
        const char* m_szWhat;
        // Contrast scales the distance from 0.5. With 0.25 the factor is 4 * 0.25 + 1 = 2, so 0.4
        // becomes 0.5 - 0.1 * 2 = 0.3, and 0.2 falls to -0.1 and is clamped to 0. With -0.5 the
        // factor is 0.5, so 0 becomes 0.25.
        float m_fBrightness, m_fContrast;
        // Stretches the result to the full range. After brightness 0.1 the samples run from 0.1 to
        // 1, so 0.3 becomes (0.3 - 0.1) / 0.9 = 0.2 / 0.9. If all samples are equal there is no
        // range to divide by and they stay as they are.
        bool m_bNormalize;
        float m_afExpected[6];
    };
    const SCase asCases[] = {
        {"unchanged", 0.0f, 0.0f, false, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
        {"normalized full range", 0.0f, 0.0f, true, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
        {"brighter, clamped at 1", 0.1f, 0.0f, false, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f}},
        {"brighter, normalized",
         0.1f,
         0.0f,
         true,
         {0.0f, 0.2f / 0.9f, 0.4f / 0.9f, 0.6f / 0.9f, 0.8f / 0.9f, 1.0f}},
        {"contrast up: 4c + 1", 0.0f, 0.25f, false, {0.0f, 0.0f, 0.3f, 0.7f, 1.0f, 1.0f}},
        {"contrast down: c + 1", 0.0f, -0.5f, false, {0.25f, 0.35f, 0.45f, 0.55f, 0.65f, 0.75f}},
        {"contrast down, normalized", 0.0f, -0.5f, true, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
        {"flat result is not stretched", 0.0f, -1.0f, true, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"all dark", -1.0f, 0.0f, true, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    CAssets cLibrary(nullptr);
    for (const SCase& rCase : asCases)
    {
        SCOPED_TRACE(rCase.m_szWhat);
        CAssets::SRoughness sDisplacement;
        sDisplacement.m_strFilename = strPath;
        sDisplacement.m_nChannel = 1;
        sDisplacement.m_fBrightness = rCase.m_fBrightness;
        sDisplacement.m_fContrast = rCase.m_fContrast;
        sDisplacement.m_bNormalize = rCase.m_bNormalize;
        ASSERT_TRUE(cLibrary.ProcessDisplacementImage(sDisplacement));
        // The displacement is a local one that is not part of the library, so the test takes over
        // the buffer and frees it at the end of each round, also when an ASSERT below leaves
        // early.
        std::unique_ptr<float[]> pOwned(sDisplacement.m_pfImage);
        ASSERT_EQ(sDisplacement.m_nImageWidth, 6);
        ASSERT_EQ(sDisplacement.m_nImageHeight, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_NEAR(sDisplacement.m_pfImage[y * 6 + x], rCase.m_afExpected[x], 1e-5f)
                    << x << ", " << y;
    }
}

// Height images read back from a real texture in the test's GL context.
class HeightImageTest : public CGLTest
{
  protected:
    void TearDown() override
    {
        // Runs after failed tests too, so a texture does not outlive its test in the shared GL
        // context.
        for (GLuint uiTexture : m_vTextures)
            glDeleteTextures(1, &uiTexture);
    }
    // A 4 x 2 texture: row 0 alpha 51, 102, 153, 204 (0.2 to 0.8), row 1 the same reversed.
    GLuint MakeTexture(GLint nInternalFormat)
    {
        // The second row is the first one reversed, which makes a flipped image visible. The
        // colours are the same in each pixel and differ from the alphas, so a wrong channel is
        // noticed as well.
        const uint8_t aucAlpha[8] = {51, 102, 153, 204, 204, 153, 102, 51};
        std::vector<uint8_t> vPixels;
        for (uint8_t ucAlpha : aucAlpha)
            vPixels.insert(vPixels.end(), {200, 100, 50, ucAlpha});
        GLuint uiTexture = 0;
        glGenTextures(1, &uiTexture);
        glBindTexture(GL_TEXTURE_2D, uiTexture);
        // The pixels lie in memory without padding between the rows.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The internal format decides whether the alpha survives: with GL_RGB8 it is dropped on
        // upload, which gives the update test a texture without height data.
        glTexImage2D(GL_TEXTURE_2D, 0, nInternalFormat, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // Reading the error here also clears it, so the checks at the end of the tests see just
        // the errors of the code under test.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        m_vTextures.push_back(uiTexture);
        return uiTexture;
    }
    // Names to delete in TearDown. A test that generates a texture name itself has to add it here.
    std::vector<GLuint> m_vTextures;
};

// Passes the height map's settings to BuildHeightImage one at a time, so each expected row shows
// the effect of a single setting on the alphas 0.2, 0.4, 0.6 and 0.8.
TEST_F(HeightImageTest, BuildsTheImageFromTheTexturesAlphaWithTheHeightAdjustments)
{
    const GLuint uiTexture = MakeTexture(GL_RGBA8);
    struct SCase
    {
        const char* m_szWhat;
        uint32_t m_uiFlags;
        // The range maps a sample s to min + s * (max - min): from 0.5 to 1, the alpha 0.2 becomes
        // 0.5 + 0.2 * 0.5 = 0.6. The value is a plain factor, so 0.5 turns 0.2 into 0.1.
        float m_fBrightness, m_fContrast, m_fMin, m_fMax, m_fValue;
        float m_afRow0[4];
    };
    // Not zero: the map has to be enabled, and the cases add their own flag to this one.
    const uint32_t uiNone = CAssets::c_uiTexEnabled;
    const SCase asCases[] = {
        {"unchanged", uiNone, 0, 0, 0, 1, 1, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"normalized", uiNone | CAssets::c_uiNormalize, 0, 0, 0, 1, 1, {0.0f, 1.0f / 3, 2.0f / 3, 1.0f}},
        {"inverted", uiNone | CAssets::c_uiTexInvert, 0, 0, 0, 1, 1, {0.8f, 0.6f, 0.4f, 0.2f}},
        {"brighter", uiNone, 0.1f, 0, 0, 1, 1, {0.3f, 0.5f, 0.7f, 0.9f}},
        {"more contrast", uiNone, 0, 0.25f, 0, 1, 1, {0.0f, 0.3f, 0.7f, 1.0f}},
        {"range 0.5 to 1", uiNone, 0, 0, 0.5f, 1, 1, {0.6f, 0.7f, 0.8f, 0.9f}},
        {"value 0.5", uiNone, 0, 0, 0, 1, 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    CAssets cLibrary(nullptr);
    for (const SCase& rCase : asCases)
    {
        SCOPED_TRACE(rCase.m_szWhat);
        CAssets::SMaterialMap sHeight;
        sHeight.m_uiFlags = rCase.m_uiFlags;
        sHeight.m_fTexBrightness = rCase.m_fBrightness;
        sHeight.m_fTexContrast = rCase.m_fContrast;
        sHeight.m_fTexMin = rCase.m_fMin;
        sHeight.m_fTexMax = rCase.m_fMax;
        // The height value travels in the first component of the map's colour; the other two are
        // set to 1 for each case.
        sHeight.m_vColor = EyeVec3(rCase.m_fValue, 1, 1);
        CAssets::SRoughness sTarget;
        sTarget.m_nChannel = 4;
        ASSERT_TRUE(cLibrary.BuildHeightImage(uiTexture, sHeight, sTarget));
        // The target is a local one outside the library, so its buffer is freed here after each
        // case.
        std::unique_ptr<float[]> pOwned(sTarget.m_pfImage);
        ASSERT_EQ(sTarget.m_nImageWidth, 4);
        ASSERT_EQ(sTarget.m_nImageHeight, 2);
        // Bytes are truncated on the way: within one step of 1/255 below the exact value.
        for (int x = 0; x < 4; ++x)
        {
            EXPECT_NEAR(sTarget.m_pfImage[x], rCase.m_afRow0[x], 1.01f / 255.0f) << x;
            // Texture row 1 holds the reversed alphas, so sample 4 + x belongs to entry 3 - x. Row
            // 0 of the texture is also row 0 of the image, without a flip.
            EXPECT_NEAR(sTarget.m_pfImage[4 + x], rCase.m_afRow0[3 - x], 1.01f / 255.0f) << x;
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Five materials cover the ways an update can end: one image is built and four are not. The dirty
// mark must go in each case, or a material without a usable texture would be tried again at every
// update.
TEST_F(HeightImageTest, UpdateClearsEveryDirtyMarkWhetherOrNotAnImageResults)
{
    CAssets cLibrary(nullptr);
    // A reference to the container itself, so it stays good while the materials are added below.
    // References to single materials are taken only after that.
    auto& vMaterials = cLibrary.GetMaterials();
    cLibrary.AddMaterial("Textured", -1);
    cLibrary.AddMaterial("Without texture", -1);
    cLibrary.AddMaterial("No alpha", -1);
    cLibrary.AddMaterial("Clean", -1);
    cLibrary.AddMaterial("Unknown name", -1);
    for (CAssets::SMaterial& rMaterial : vMaterials)
        rMaterial.m_aMaps[CAssets::eMapHeight].m_vColor = EyeVec3(1, 1, 1);
    vMaterials[0].m_auiTextures[CAssets::eTexCustom2Height] = MakeTexture(GL_RGBA8);
    // The file does not exist and need not: the samples come from the texture, and the name is
    // only copied into the height displacement.
    vMaterials[0].m_aMaps[CAssets::eMapHeight].m_strTexFilename = "/nonexistent/bark_height.png";
    vMaterials[2].m_auiTextures[CAssets::eTexCustom2Height] = MakeTexture(GL_RGB8);
    vMaterials[3].m_auiTextures[CAssets::eTexCustom2Height] = MakeTexture(GL_RGBA8);
    // Its texture is as good as the first one. Only the missing mark keeps it from being built,
    // and the check for a null image below proves that it was skipped.
    vMaterials[3].m_bHeightImageDirty = false;
    GLuint uiUnused = 0;
    // Generating a name does not create a texture; that happens when it is first bound. The
    // material thus gets a number that is not zero but has no picture behind it.
    glGenTextures(1, &uiUnused);
    m_vTextures.push_back(uiUnused);
    vMaterials[4].m_auiTextures[CAssets::eTexCustom2Height] = uiUnused;
    // A stale image from before goes when the texture is gone.
    vMaterials[1].m_cHeightDisplacement.m_pfImage = new float[4]{1, 1, 1, 1};
    // The sizes have to fit the four floats of the buffer, 2 by 2. The library takes the buffer
    // over and is expected to drop it in the update.
    vMaterials[1].m_cHeightDisplacement.m_nImageWidth = 2;
    vMaterials[1].m_cHeightDisplacement.m_nImageHeight = 2;

    cLibrary.UpdateHeightImages();
    for (const CAssets::SMaterial& rMaterial : vMaterials)
        EXPECT_FALSE(rMaterial.m_bHeightImageDirty) << rMaterial.m_strName;

    const CAssets::SRoughness& rBuilt = vMaterials[0].m_cHeightDisplacement;
    EXPECT_EQ(rBuilt.m_nChannel, 4);
    EXPECT_EQ(rBuilt.m_strFilename, "/nonexistent/bark_height.png");
    ASSERT_NE(rBuilt.m_pfImage, nullptr);
    ASSERT_EQ(rBuilt.m_nImageWidth, 4);
    ASSERT_EQ(rBuilt.m_nImageHeight, 2);
    EXPECT_NEAR(rBuilt.m_pfImage[1], 0.4f, 1.01f / 255.0f);
    // Sample 4 is the first of the second row, alpha 204 or 0.8.
    EXPECT_NEAR(rBuilt.m_pfImage[4], 0.8f, 1.01f / 255.0f);
    // Displacement by material samples it.
    EXPECT_NEAR(cLibrary.SampleDisplacement(-3, vMaterials[0].m_nID, 0.25f, 0.0f), 0.4f, 1.01f / 255.0f);
    for (int i : {1, 2, 3, 4})
    {
        SCOPED_TRACE(vMaterials[size_t(i)].m_strName);
        EXPECT_EQ(vMaterials[size_t(i)].m_cHeightDisplacement.m_pfImage, nullptr);
        EXPECT_EQ(vMaterials[size_t(i)].m_cHeightDisplacement.m_nImageWidth, 0);
    }
    // A material without a height image answers the middle value 0.5 instead of failing.
    EXPECT_FLOAT_EQ(cLibrary.SampleDisplacement(-3, vMaterials[1].m_nID, 0.5f, 0.5f), 0.5f);
    // Binding and reading left no error and no changed pixel-store state behind.
    GLint nRowLength = -1;
    // Zero is OpenGL's default. A row length left behind would shift the rows of the next pixels
    // read elsewhere in the program.
    glGetIntegerv(GL_PACK_ROW_LENGTH, &nRowLength);
    EXPECT_EQ(nRowLength, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
} // namespace

namespace
{
// The images in the running program: read with the asset records, updated by the model's compute.
class AssetImageDocumentTest : public CTreeDocumentTestBase
{
  protected:
    // Asks the model for its library at each call, so a test sees the current one also after
    // opening a file.
    CAssets& Library() { return *Model().GetAssets(); }
};

TEST_F(AssetImageDocumentTest, ModelComputeUpdatesTheHeightImages)
{
    CAssets& rAssets = Library();
    CAssets::SMaterial& rMaterial = rAssets.GetMaterials()[rAssets.AddMaterial("Bark", -1)];
    // A new material starts out marked, so the first compute looks at it without further action.
    ASSERT_TRUE(rMaterial.m_bHeightImageDirty);
    rMaterial.m_aMaps[CAssets::eMapHeight].m_strTexFilename = "bark_height.png";
    ASSERT_TRUE(Model().ComputeModel());
    EXPECT_FALSE(rAssets.GetMaterials()[0].m_bHeightImageDirty);
    // There is no such file and therefore no image, but name and channel are filled in all the
    // same. They show that the compute reached this material.
    EXPECT_EQ(rAssets.GetMaterials()[0].m_cHeightDisplacement.m_strFilename, "bark_height.png");
    EXPECT_EQ(rAssets.GetMaterials()[0].m_cHeightDisplacement.m_nChannel, 4);
}

// A model opened and computed without anything drawn, as a command-line export runs: displacement by
// material samples the material's Height picture from the first compute on.
TEST_F(AssetImageDocumentTest, OpenedModelsSampleTheirHeightPicturesBeforeAnythingIsDrawn)
{
    // The height picture passes through a texture, so the test needs a real GL context, made
    // current before the compute.
    ASSERT_NE(CTestEnvironment::GetGLContext(), nullptr);
    ASSERT_TRUE(CTestEnvironment::GetGLContext()->MakeCurrent());
    // Left half 0.2, right half 0.8, in every channel.
    std::vector<SPixel> vPixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            vPixels.push_back(x < 8 ? SPixel{51, 51, 51, 255} : SPixel{204, 204, 204, 255});
    const std::string strHeight = WriteImage(m_cFolder, "bark_height.png", 16, 16, vPixels);
    int32_t nMaterial = -1;
    {
        CTreeDocument& rSource = NewDocument();
        // Building and saving use the source as the current document. It is switched back after
        // the save, before the file is opened in the fixture's document.
        m_pApp->m_pDocument = &rSource;
        CAssets& rSourceAssets = *rSource.m_cTreeModel.GetAssets();
        CAssets::SMaterial& rBark = rSourceAssets.GetMaterials()[rSourceAssets.AddMaterial("Bark", -1)];
        rBark.m_aMaps[CAssets::eMapHeight].m_strTexFilename = strHeight;
        // A value of 1 leaves the samples as they are in the picture, so 0.2 and 0.8 can be
        // expected unchanged.
        rBark.m_aMaps[CAssets::eMapHeight].m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
        // The id is chosen by the library, so it is kept for finding the material again in the
        // opened document.
        nMaterial = rBark.m_nID;
        ASSERT_TRUE(rSource.Save(Path("bark.gxm"), false, false));
        m_pApp->m_pDocument = m_pDocument.get();
    }

    ASSERT_TRUE(m_pDocument->Open(Path("bark.gxm"), false));
    CAssets& rAssets = Library();
    const CAssets::SMaterial* pBark = rAssets.GetMaterial(nMaterial);
    ASSERT_NE(pBark, nullptr);
    ASSERT_TRUE(Model().ComputeModel());
    // The compute made the Height texture; the other textures still wait for their first draw.
    EXPECT_NE(pBark->m_auiTextures[CAssets::eTexCustom2Height], 0u);
    EXPECT_EQ(pBark->m_aMaps[CAssets::eMapHeight].m_uiFlags & CAssets::c_uiRebuild, 0u);
    // The height and the second custom map share one texture, so building it settles the rebuild
    // mark of both.
    EXPECT_EQ(pBark->m_aMaps[CAssets::eMapCustom2].m_uiFlags & CAssets::c_uiRebuild, 0u);
    EXPECT_NE(pBark->m_aMaps[CAssets::eMapColor].m_uiFlags & CAssets::c_uiRebuild, 0u);
    EXPECT_EQ(pBark->m_auiTextures[CAssets::eTexColorOpacity], 0u);
    // A u of 0.125 is column 2 of 16 and 0.625 is column 10, both well inside their flat halves.
    // Blending with neighbouring pixels therefore cannot change the result.
    EXPECT_NEAR(rAssets.SampleDisplacement(-3, nMaterial, 0.125f, 0.5f), 0.2f, 1.5f / 255.0f);
    EXPECT_NEAR(rAssets.SampleDisplacement(-3, nMaterial, 0.625f, 0.5f), 0.8f, 1.5f / 255.0f);

    // An undo restore that leaves the Height map alone keeps its texture.
    const uint32_t uiHeightTexture = pBark->m_auiTextures[CAssets::eTexCustom2Height];
    // The undo step is opened before the edit, so that it holds the old state, and flushed after
    // it. Only then can Undo take the change back.
    m_pDocument->AddUndo(&rAssets, "material change", false);
    rAssets.GetMaterial(nMaterial)->m_bTwoSided = true;
    m_pDocument->FlushPendingUndo();
    m_pDocument->Undo();
    ASSERT_TRUE(Model().ComputeModel());
    // The restore may have replaced the materials, so the pointer is fetched again before use.
    pBark = rAssets.GetMaterial(nMaterial);
    ASSERT_NE(pBark, nullptr);
    EXPECT_FALSE(pBark->m_bTwoSided);
    // The same texture name means that the picture was not built a second time for a change that
    // had nothing to do with it.
    EXPECT_EQ(pBark->m_auiTextures[CAssets::eTexCustom2Height], uiHeightTexture);
    EXPECT_NEAR(rAssets.SampleDisplacement(-3, nMaterial, 0.625f, 0.5f), 0.8f, 1.5f / 255.0f);
}

// One picture serves a displacement through its red channel and a mask through its blue one.
// Opening must load both, and an undo must reload only the one whose settings differ.
TEST_F(AssetImageDocumentTest, ReadingAssetRecordsLoadsImagesWhoseSourcesChanged)
{
    std::vector<SPixel> vPixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            vPixels.push_back({51 * x, 17, 255 - 51 * x, 255});
    const std::string strImage = Path("ramp.png");
    {
        QImage cImage(6, 2, QImage::Format_ARGB32);
        for (int i = 0; i < 12; ++i)
            cImage.setPixel(i % 6, i / 6,
                            qRgba(vPixels[size_t(i)].r, vPixels[size_t(i)].g, vPixels[size_t(i)].b, 255));
        ASSERT_TRUE(cImage.save(QString::fromStdString(strImage), "PNG"));
    }
    {
        CTreeDocument& rSource = NewDocument();
        m_pApp->m_pDocument = &rSource;
        CAssets& rSourceAssets = *rSource.m_cTreeModel.GetAssets();
        CAssets::SRoughness& rDisplacement =
            rSourceAssets.GetDisplacements()[rSourceAssets.AddDisplacement("Rough", 41)];
        rDisplacement.m_strFilename = strImage;
        rDisplacement.m_nChannel = 1;
        // Left off so that the brightness change below adds exactly 0.1; normalizing would stretch
        // the samples back to start at 0.
        rDisplacement.m_bNormalize = false;
        CAssets::SMask& rMask = rSourceAssets.GetMasks()[rSourceAssets.AddMask("Blue", 51)];
        rMask.m_strFilename = strImage;
        rMask.m_nChannel = 3;
        ASSERT_TRUE(rSource.Save(Path("images.gxm"), false, false));
        m_pApp->m_pDocument = m_pDocument.get();
    }

    ASSERT_TRUE(m_pDocument->Open(Path("images.gxm"), false));
    CAssets& rAssets = Library();
    CAssets::SRoughness* pDisplacement = rAssets.GetDisplacement(41);
    CAssets::SMask* pMask = rAssets.GetMask(51);
    ASSERT_NE(pDisplacement, nullptr);
    ASSERT_NE(pMask, nullptr);
    ASSERT_NE(pDisplacement->m_pfImage, nullptr);
    ASSERT_EQ(pDisplacement->m_nImageWidth, 6);
    ASSERT_NE(pMask->m_pfImage, nullptr);
    ASSERT_EQ(pMask->m_nImageHeight, 2);
    // Both rows of the picture are equal. The displacement is checked in the first and the mask in
    // the second, where sample 6 + x is column x.
    for (int x = 0; x < 6; ++x)
    {
        EXPECT_NEAR(pDisplacement->m_pfImage[x], 0.2f * float(x), 1e-5f) << x;
        EXPECT_NEAR(pMask->m_pfImage[6 + x], 1.0f - 0.2f * float(x), 1e-5f) << x;
    }
    // Opening marks every height image for the next compute.
    for (const CAssets::SMaterial& rMaterial : rAssets.GetMaterials())
        EXPECT_TRUE(rMaterial.m_bHeightImageDirty) << rMaterial.m_strName;

    // An edit of the displacement's brightness, as its pane makes it, then undone: the restore makes
    // the displacement image again from the old values and leaves the unchanged mask image alone.
    const float* pfMaskImage = pMask->m_pfImage;
    // Taken before the edit, so the step holds brightness 0 for Undo to bring back.
    m_pDocument->AddUndo(&rAssets, "displacement change", false);
    pDisplacement->m_fBrightness = 0.1f;
    // Changing the brightness alone leaves the image as it was; it has to be processed again to
    // follow the settings.
    ASSERT_TRUE(rAssets.ProcessDisplacementImage(*pDisplacement));
    EXPECT_NEAR(pDisplacement->m_pfImage[1], 0.3f, 1e-5f);
    m_pDocument->FlushPendingUndo();
    m_pDocument->Undo();
    // Undo restores the records, so both pointers are looked up again by id before they are used.
    pDisplacement = rAssets.GetDisplacement(41);
    pMask = rAssets.GetMask(51);
    ASSERT_NE(pDisplacement, nullptr);
    ASSERT_NE(pMask, nullptr);
    EXPECT_FLOAT_EQ(pDisplacement->m_fBrightness, 0.0f);
    ASSERT_NE(pDisplacement->m_pfImage, nullptr);
    // The samples themselves are back at 0.2, not just the setting, so the restore has processed
    // the image again.
    EXPECT_NEAR(pDisplacement->m_pfImage[1], 0.2f, 1e-5f);
    // The same address shows that the mask's buffer was carried over and not loaded anew.
    EXPECT_EQ(pMask->m_pfImage, pfMaskImage);
}
} // namespace
