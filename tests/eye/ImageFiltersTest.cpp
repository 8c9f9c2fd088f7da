// The in-place blurs of float images and the edge padding of rendered colour images.
#include "eye/ImageBlur.h"
#include "eye/ImagePadding.h"

#include <QImage>

#include <FreeImage.h>
#include <half.h>
#include <omp.h>

#include <climits>
#include <cmath>
#include <vector>

namespace
{
// A W x H image of three floats per pixel, channel c of pixel (x, y) at 3 * (y * W + x) + c.
struct SFloatImage
{
    int W, H;
    std::vector<float> v;
    // The image starts with f in every channel, which gives the constant images that a blur must
    // leave as they are.
    SFloatImage(int w, int h, float f = 0.0f) : W(w), H(h), v(size_t(w) * size_t(h) * 3, f) {}
    // The index is not checked, so callers keep x and y inside the image, as NaiveBox does by
    // clamping.
    float& At(int x, int y, int c) { return v[size_t(3 * (y * W + x) + c)]; }
};

// Clamped-border box filter of radius r done the slow way, out of place: rows, then columns.
SFloatImage NaiveBox(const SFloatImage& rIn, int r)
{
    // Each pass reads one image and writes another, so no average takes in a value that has
    // already been averaged.
    SFloatImage a = rIn, b = rIn;
    for (int y = 0; y < rIn.H; ++y)
        for (int x = 0; x < rIn.W; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // The sum is kept in double so that the rounding of this reference stays far below
                // the tolerance of 1e-5 used in the comparison.
                double s = 0.0;
                // Positions beyond the border repeat the border pixel, and the divisor stays 2r +
                // 1. With r = 2 at x = 0 the pixels averaged are 0, 0, 0, 1 and 2.
                for (int k = -r; k <= r; ++k)
                    s += a.At(std::clamp(x + k, 0, rIn.W - 1), y, c);
                b.At(x, y, c) = float(s / (2 * r + 1));
            }
    // The column pass reads the finished rows in b and writes to d.
    SFloatImage d = b;
    for (int y = 0; y < rIn.H; ++y)
        for (int x = 0; x < rIn.W; ++x)
            for (int c = 0; c < 3; ++c)
            {
                double s = 0.0;
                for (int k = -r; k <= r; ++k)
                    s += b.At(x, std::clamp(y + k, 0, rIn.H - 1), c);
                d.At(x, y, c) = float(s / (2 * r + 1));
            }
    return d;
}

// A repeatable pattern of the values 0, 1/16, ... 1. Neighbours differ in both directions and the
// channels are shifted against each other, so a blur that mixes up rows, columns or channels gives
// other results.
SFloatImage Pattern(int W, int H)
{
    SFloatImage s(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                s.At(x, y, c) = float((x * 7 + y * 13 + c * 5) % 17) / 16.0f;
    return s;
}

// The largest difference of any channel. Both images must have the same size, because the loop
// runs over the length of the first.
float MaxDifference(const SFloatImage& a, const SFloatImage& b)
{
    float f = 0.0f;
    for (size_t i = 0; i < a.v.size(); ++i)
        f = std::max(f, std::fabs(a.v[i] - b.v[i]));
    return f;
}
} // namespace

TEST(ImageBlurTest, BoxBlurMatchesASlowMovingAverageWithClampedBorders)
{
    struct SCase
    {
        int nWidth;
        int nRadius; // the radius the width stands for
    };
    // An even width is raised by one: 4 behaves as 5.
    for (const SCase& c : {SCase{3, 1}, SCase{4, 2}, SCase{5, 2}, SCase{9, 4}})
    {
        SCOPED_TRACE(c.nWidth);
        SFloatImage s = Pattern(23, 11);
        // The reference is computed first, because BoxBlur overwrites the image it is given.
        const SFloatImage cExpected = NaiveBox(s, c.nRadius);
        // The row pitch is in bytes: three floats of 4 bytes are 12 per pixel.
        BoxBlur(c.nWidth, s.v.data(), s.W, s.H, s.W * 12, false, false);
        EXPECT_LT(MaxDifference(s, cExpected), 1e-5f);
    }
    // Widths below 2 change nothing.
    for (int nWidth : {-3, 0, 1})
    {
        SFloatImage s = Pattern(9, 7);
        const SFloatImage cBefore = s;
        // The comparison is exact, since a width this small must not even rewrite the values with
        // rounding. Wrapping is on to show that it does not matter here.
        BoxBlur(nWidth, s.v.data(), s.W, s.H, s.W * 12, true, true);
        EXPECT_EQ(s.v, cBefore.v) << nWidth;
    }
}

// An average of equal values is that value, whatever the kernel and the border rule, provided the
// weights add up to 1. A value read from outside the image would normally disturb it, which is why
// very small images are among the cases.
TEST(ImageBlurTest, BothBlursKeepAConstantImageAndStayInsideSmallImages)
{
    struct SCase
    {
        int W, H;
        bool bBox;
        float fSize;
    };
    // The last cases ask for kernels wider than the image: the box radius is narrowed to fit.
    for (const SCase& c : {SCase{16, 12, true, 5}, SCase{16, 12, false, 2}, SCase{3, 100, false, 20},
                           SCase{3, 100, true, 41}, SCase{1, 5, true, 9}, SCase{2, 2, true, 1000}})
    {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << (c.bBox ? " box " : " gauss ") << c.fSize);
        SFloatImage s(c.W, c.H, 0.625f);
        // The second round blurs the result of the first. That is still the constant image, since
        // the ASSERT below ends the test otherwise.
        for (bool bWrap : {false, true})
        {
            if (c.bBox)
                BoxBlur(int(c.fSize), s.v.data(), s.W, s.H, s.W * 12, bWrap, bWrap);
            else
                GaussianBlurImage(c.fSize, s.v.data(), s.W, s.H, s.W * 12, bWrap, bWrap);
            for (float f : s.v)
                ASSERT_NEAR(f, 0.625f, 1e-5f);
        }
    }
}

// The weights are one half of a symmetric kernel: the first belongs to the centre pixel, the
// others to a pixel on each side.
TEST(ImageBlurTest, GaussianWeightsStopAtTheirTailOrAtTheSmallerSide)
{
    struct SCase
    {
        float fSize;
        int W, H;
        size_t uiWeights;
    };
    // Size 2 gives 5 weights on both square images, so there the tail ends the list. Size 20 would
    // need more, but the side of 3 limits it to 3. A size close to zero gives no weights at all.
    for (const SCase& c : {SCase{2.0f, 5, 5, 5}, SCase{2.0f, 100, 100, 5}, SCase{20.0f, 3, 100, 3},
                           SCase{0.000001f, 50, 50, 0}})
    {
        const std::vector<float> v = GaussianBlurWeights(c.fSize, c.W, c.H);
        ASSERT_EQ(v.size(), c.uiWeights) << c.fSize << " " << c.W << "x" << c.H;
        float fSum = 0.0f;
        // Every weight but the first counts twice, for the left and the right pixel, so this is
        // the sum over the whole kernel.
        for (size_t i = 0; i < v.size(); ++i)
            fSum += i == 0 ? v[i] : 2.0f * v[i];
        if (!v.empty())
        {
            EXPECT_NEAR(fSum, 1.0f, 1e-5f);
        }
        // The weights must fall strictly with the distance from the centre.
        for (size_t i = 1; i < v.size(); ++i)
            EXPECT_LT(v[i], v[i - 1]);
    }
}

TEST(ImageBlurTest, ABrightPixelAtTheRowStartSpreadsRightOrWrapsAround)
{
    for (bool bWrap : {false, true})
        for (bool bBox : {false, true})
        {
            SCOPED_TRACE(testing::Message() << (bWrap ? "wrap" : "clamp") << (bBox ? " box" : " gauss"));
            // Nine rows: the kernels stay below the smaller side.
            SFloatImage s(20, 9);
            // Only channel 1 of the first pixel in the middle row is lit, so anything found
            // elsewhere has been carried there by the blur.
            s.At(0, 4, 1) = 1.0f;
            if (bBox)
                BoxBlur(5, s.v.data(), s.W, s.H, s.W * 12, bWrap, false);
            else
                GaussianBlurImage(2.0f, s.v.data(), s.W, s.H, s.W * 12, bWrap, false);
            EXPECT_GT(s.At(1, 4, 1), 0.0f);
            EXPECT_GT(s.At(2, 4, 1), 0.0f);
            // The box reaches 2 pixels and the Gaussian with its 5 weights reaches 4. Pixel 10 is
            // out of reach from either side, even when the row wraps around.
            EXPECT_EQ(s.At(10, 4, 1), 0.0f);
            // Pixel 19 is the left neighbour of pixel 0 only when rows wrap, so it must be lit in
            // exactly that case.
            EXPECT_EQ(s.At(19, 4, 1) > 0.0f, bWrap);
            EXPECT_EQ(s.At(1, 4, 0), 0.0f); // other channels untouched
        }
}

namespace
{
// A coverage image that is 0 everywhere except at the given pixels.
QImage Coverage(int W, int H, const std::vector<QPoint>& vCovered, int nLevel = 255)
{
    QImage c(W, H, QImage::Format_RGB32);
    c.fill(0xFF000000u);
    // Coverage is read from byte 1 of the four bytes of a pixel, which is green in this format on
    // a little-endian machine.
    for (const QPoint& p : vCovered)
        c.scanLine(p.y())[4 * p.x() + 1] = uchar(nLevel);
    return c;
}

// Owns the bitmap and unloads it at the end of the scope, so it is also freed when a failed ASSERT
// leaves the test early.
struct SBitmap
{
    FIBITMAP* p;
    explicit SBitmap(FIBITMAP* pBitmap) : p(pBitmap) {}
    ~SBitmap() { FreeImage_Unload(p); }
    // nBytes must be the pixel size of the bitmap's own format. Row y is the scanline with that
    // number, and the tests pair it with the coverage row of the same number.
    uint8_t* Pixel(int x, int y, int nBytes) { return FreeImage_GetScanLine(p, y) + nBytes * x; }
};
} // namespace

TEST(ImagePaddingTest, EveryPixelFindsANearCoveredPixelAtTheDistanceItRecords)
{
    const int W = 41, H = 29;
    // The points include three that touch, whose regions compete closely, and one in the last
    // column of row 0, where a sweep has no neighbours on two sides.
    std::vector<QPoint> vCovered = {{3, 4}, {30, 20}, {30, 21}, {31, 20}, {12, 25}, {40, 0}};
    const QImage cCoverage = Coverage(W, H, vCovered);
    std::vector<int32_t> vTable;
    ComputeNearestCoveredPixels(cCoverage, vTable);
    ASSERT_EQ(vTable.size(), size_t(W * H * 3));
    int nExact = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            // The true nearest distance, squared, found by trying every covered pixel.
            int nBest = INT_MAX;
            for (const QPoint& p : vCovered)
                nBest = std::min(nBest, (p.x() - x) * (p.x() - x) + (p.y() - y) * (p.y() - y));
            // The table holds three numbers per pixel: x and y of the covered pixel found, then
            // the squared distance to it.
            const int32_t* r = &vTable[size_t(3 * (y * W + x))];
            // The named pixel is covered and lies at the recorded distance, never nearer than the
            // nearest and hardly farther (the sweeps are close to an exact transform).
            EXPECT_GT(cCoverage.scanLine(r[1])[4 * r[0] + 1], 64) << x << "," << y;
            EXPECT_EQ((r[0] - x) * (r[0] - x) + (r[1] - y) * (r[1] - y), r[2]) << x << "," << y;
            EXPECT_GE(r[2], nBest) << x << "," << y;
            EXPECT_LE(std::sqrt(double(r[2])), std::sqrt(double(nBest)) + 1.5) << x << "," << y;
            nExact += r[2] == nBest ? 1 : 0;
        }
    // With 1189 pixels, at least 1130 must have found the truly nearest one. The others may be off
    // by the 1.5 pixels allowed above.
    EXPECT_GT(nExact, W * H * 95 / 100);
}

// Equal distances go to the covered pixel the sweeps meet first: the first pass runs bottom to top and
// right to left, and a pixel asks its neighbours left, right, above, below, then the diagonals.
TEST(ImagePaddingTest, TiesGoToThePixelTheSweepsMeetFirst)
{
    const struct
    {
        const char* szName;
        int W, H;
        QPoint a, b; // two covered pixels at equal distance from the probe
        QPoint vProbe, vWinner;
    } aCases[] = {
        {"diagonal 3 x 3", 3, 3, {0, 0}, {2, 2}, {1, 1}, {2, 2}},
        {"diagonal 5 x 5", 5, 5, {0, 0}, {4, 4}, {2, 2}, {4, 4}},
        {"anti-diagonal 5 x 5", 5, 5, {4, 0}, {0, 4}, {2, 2}, {0, 4}},
        {"across a row", 5, 1, {0, 0}, {4, 0}, {2, 0}, {4, 0}},
        {"down a column", 1, 5, {0, 0}, {0, 4}, {0, 2}, {0, 4}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const QImage cCoverage = Coverage(c.W, c.H, {c.a, c.b});
        std::vector<int32_t> vTable;
        ComputeNearestCoveredPixels(cCoverage, vTable);
        const int32_t* r = &vTable[size_t(3 * (c.vProbe.y() * c.W + c.vProbe.x()))];
        // In the row of five, the first pass comes from the right and brings (4, 0) to the probe
        // at x = 2. The later pass offers (0, 0) at the same distance, which does not replace it.
        EXPECT_EQ(QPoint(r[0], r[1]), c.vWinner);
        // The padded colour follows the winner.
        SBitmap cImage(FreeImage_Allocate(c.W, c.H, 24));
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x)
                std::fill_n(cImage.Pixel(x, y, 3), 3, uint8_t(0));
        // Full coverage leaves these colours undivided, so the value at the probe tells directly
        // which pixel it was copied from.
        cImage.Pixel(c.a.x(), c.a.y(), 3)[0] = 100;
        cImage.Pixel(c.b.x(), c.b.y(), 3)[0] = 200;
        ASSERT_TRUE(PadImageEdges(cImage.p, cCoverage, vTable));
        EXPECT_EQ(cImage.Pixel(c.vProbe.x(), c.vProbe.y(), 3)[0], c.vWinner == c.a ? 100 : 200);
    }
    // A single covered pixel reaches every pixel of a large image.
    const QImage cCoverage = Coverage(256, 256, {{37, 201}});
    std::vector<int32_t> vTable;
    ComputeNearestCoveredPixels(cCoverage, vTable);
    // The loop takes one table entry of three numbers at a time, so i / 3 in the message is the
    // pixel's index.
    for (size_t i = 0; i < vTable.size(); i += 3)
        ASSERT_EQ(QPoint(vTable[i], vTable[i + 1]), QPoint(37, 201)) << i / 3;
}

TEST(ImagePaddingTest, WithoutCoveredPixelsOnlyPartlyCoveredColoursAreDivided)
{
    const int W = 6, H = 4;
    // Coverage up to 64 does not count as covered, yet it divides the colour.
    QImage cCoverage = Coverage(W, H, {{1, 1}}, 20);
    // Two levels below the limit give two different divisions: 20 at (1, 1) and 60 at (3, 2).
    cCoverage.scanLine(2)[4 * 3 + 1] = 60;
    std::vector<int32_t> vTable;
    ComputeNearestCoveredPixels(cCoverage, vTable);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            // With nothing covered, each pixel names itself and the distance is INT_MAX, so there
            // is no colour to copy and padding leaves it its own.
            const int32_t* r = &vTable[size_t(3 * (y * W + x))];
            EXPECT_EQ(r[0], x);
            EXPECT_EQ(r[1], y);
            EXPECT_EQ(r[2], INT_MAX);
        }
    SBitmap cImage(FreeImage_Allocate(W, H, 24));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            std::fill_n(cImage.Pixel(x, y, 3), 3, uint8_t(30));
    // Pixels with coverage 0 keep their 30: they must be left out of the division, which would be
    // by zero.
    ASSERT_TRUE(PadImageEdges(cImage.p, cCoverage, vTable));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            // 30 / (60 / 255) truncated is 127; 30 / (20 / 255) is clamped to 255.
            const int nExpected = (x == 3 && y == 2) ? 127 : (x == 1 && y == 1) ? 255 : 30;
            EXPECT_EQ(cImage.Pixel(x, y, 3)[0], nExpected) << x << "," << y;
        }
}

TEST(ImagePaddingTest, UncoveredPixelsTakeTheColourOfTheNearestCoveredOneInEveryLayout)
{
    const int W = 9, H = 5;
    QImage cCoverage = Coverage(W, H, {{1, 2}, {7, 2}});
    cCoverage.scanLine(0)[4 * 1 + 1] = 50; // partly covered but not covered: nearest is (1, 2)
    std::vector<int32_t> vTable;
    ComputeNearestCoveredPixels(cCoverage, vTable);
    struct SLayout
    {
        FREE_IMAGE_TYPE eType;
        int nBpp, nBytes;
    };
    for (const SLayout& l : {SLayout{FIT_BITMAP, 24, 3}, SLayout{FIT_BITMAP, 32, 4},
                             SLayout{FIT_RGB16, 48, 6}, SLayout{FIT_RGBA16, 64, 8}})
    {
        SCOPED_TRACE(l.nBpp);
        SBitmap cImage(FreeImage_AllocateT(l.eType, W, H, l.nBpp));
        // The 16-bit types hold half floats here and not integers, so a channel takes two bytes
        // and its value is not scaled by 255.
        const bool bHalf = l.eType != FIT_BITMAP;
        const auto Set = [&](int x, int y, float f)
        {
            uint8_t* p = cImage.Pixel(x, y, l.nBytes);
            for (int c = 0; c < l.nBytes / (bHalf ? 2 : 1); ++c)
                if (bHalf)
                    reinterpret_cast<half*>(p)[c] = half(f);
                else
                    p[c] = uint8_t(f * 255.0f);
        };
        const auto Get = [&](int x, int y)
        {
            const uint8_t* p = cImage.Pixel(x, y, l.nBytes);
            return bHalf ? float(reinterpret_cast<const half*>(p)[0]) : float(p[0]) / 255.0f;
        };
        // Uncovered pixels start at 0.1, a value that neither covered pixel has, so one that was
        // not padded is noticed.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                Set(x, y, 0.1f);
        Set(1, 2, 0.4f);
        Set(7, 2, 0.8f);
        Set(1, 0, 0.8f);
        ASSERT_TRUE(PadImageEdges(cImage.p, cCoverage, vTable));
        // Pixel (0, 4) is at squared distance 5 from (1, 2) and 53 from (7, 2). The tolerance of
        // 0.01 leaves room for the 8-bit steps of 1/255.
        EXPECT_NEAR(Get(0, 4), 0.4f, 0.01f);
        EXPECT_NEAR(Get(3, 1), 0.4f, 0.01f);
        EXPECT_NEAR(Get(6, 0), 0.8f, 0.01f);
        EXPECT_NEAR(Get(8, 4), 0.8f, 0.01f);
        // The partly covered pixel was divided and then took its nearest covered pixel's colour.
        EXPECT_NEAR(Get(1, 0), 0.4f, 0.01f);
    }
    // A bitmap of another size is refused and left alone.
    SBitmap cOther(FreeImage_Allocate(W + 1, H, 24));
    // One extra column is enough: the bitmap, the coverage and the table must agree in size,
    // because they are indexed by the same pixel.
    EXPECT_FALSE(PadImageEdges(cOther.p, cCoverage, vTable));
}

TEST(ImagePaddingTest, HalfFloatColoursAreDividedAndClampedToOne)
{
    // The coverage of 128 is above the limit, so the pixel is covered, yet its colour is still
    // multiplied by 255 / 128, about 1.99. 0.8 would become 1.59 and is held at 1, while 0.25
    // becomes 0.498.
    QImage cCoverage = Coverage(1, 1, {{0, 0}}, 128);
    std::vector<int32_t> vTable;
    ComputeNearestCoveredPixels(cCoverage, vTable);
    SBitmap cImage(FreeImage_AllocateT(FIT_RGB16, 1, 1, 48));
    // The pointer goes into the bitmap itself, so after padding it shows the changed colours.
    half* p = reinterpret_cast<half*>(FreeImage_GetScanLine(cImage.p, 0));
    p[0] = half(0.8f), p[1] = half(0.25f), p[2] = half(0.0f);
    ASSERT_TRUE(PadImageEdges(cImage.p, cCoverage, vTable));
    EXPECT_EQ(float(p[0]), 1.0f);
    EXPECT_NEAR(float(p[1]), 0.25f * 255.0f / 128.0f, 0.002f);
    EXPECT_EQ(float(p[2]), 0.0f);
}

TEST(ImagePaddingTest, PaddingIsTheSameWithOneThreadAndWithEight)
{
    // Neither side is a multiple of 8, so the rows cannot be shared out evenly among eight
    // threads.
    const int W = 257, H = 193;
    std::vector<QPoint> vCovered;
    for (int i = 0; i < 40; ++i)
        vCovered.emplace_back((i * 97 + 13) % W, (i * 61 + 7) % H);
    QImage cCoverage = Coverage(W, H, vCovered);
    std::vector<std::vector<uint8_t>> vResults;
    // The thread count is a setting that outlives this test, so it is remembered here and put back
    // after the loop.
    const int nThreadsBefore = omp_get_max_threads();
    for (int nThreads : {1, 8})
    {
        omp_set_num_threads(nThreads);
        std::vector<int32_t> vTable;
        ComputeNearestCoveredPixels(cCoverage, vTable);
        SBitmap cImage(FreeImage_Allocate(W, H, 24));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c)
                    cImage.Pixel(x, y, 3)[c] = uint8_t((x * 3 + y * 5 + c * 70) & 0xFF);
        ASSERT_TRUE(PadImageEdges(cImage.p, cCoverage, vTable));
        std::vector<uint8_t> v;
        // Only the 3 x 257 = 771 bytes of colour are copied. FreeImage rounds rows up to a
        // multiple of 4, and the filler byte has no defined value that could be compared.
        for (int y = 0; y < H; ++y)
            v.insert(v.end(), FreeImage_GetScanLine(cImage.p, y), FreeImage_GetScanLine(cImage.p, y) + 3 * W);
        vResults.push_back(v);
    }
    omp_set_num_threads(nThreadsBefore);
    EXPECT_TRUE(vResults[0] == vResults[1]);
    // Every uncovered pixel took a covered pixel's colour.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const uint8_t* p = &vResults[0][size_t(3 * (y * W + x))];
            bool bFound = false;
            // Channels 0 and 2 identify the source: the starting pattern adds c x 70, hence 140
            // for channel 2. Covered pixels have full coverage and keep their starting colour, so
            // it can be computed again here.
            for (const QPoint& q : vCovered)
                bFound = bFound || (p[0] == uint8_t((q.x() * 3 + q.y() * 5) & 0xFF) &&
                                    p[2] == uint8_t((q.x() * 3 + q.y() * 5 + 140) & 0xFF));
            ASSERT_TRUE(bFound) << x << "," << y;
        }
}
