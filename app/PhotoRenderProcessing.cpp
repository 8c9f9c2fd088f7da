// The photo's sample pattern and its post-processing: bloom, tone mapping, the sRGB curve and the
// image effects, per pixel in parallel rows.
#include "platform/QtOpenGL.h"

#include "app/PhotoRenderDialog.h"

#include "eye/ImageBlur.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QString>

int ApertureSides(int nChoice)
{
    // Indexed by the position of the choice, so the order of the sizes matters; an index outside 0
    // to 6 falls back to 0, the disc.
    static const int s_anSides[] = {0, 8, 7, 6, 5, 4, 3};
    return nChoice >= 0 && nChoice < 7 ? s_anSides[nChoice] : 0;
}

std::vector<std::pair<float, float>> PhotoSamplePattern(int W, int H, float fLensSize, int nSides, bool bFinal)
{
    // For 1600 x 900 and a lens size of 0.25 this is 40 * 0.25 * 8 = 80, or 160 for a final
    // render, which tests 321 x 321 grid points.
    int N = static_cast<int>(std::sqrt(float(std::max(W, H))) * fLensSize * 8.0f);
    if (bFinal)
        N *= 2;
    // A half-size of 0 would make the step below a division by zero.
    N = std::max(N, 1);
    std::vector<std::pair<float, float>> vOutline;
    // Runs to nSides inclusive, so the first corner is repeated at the end and edge e can read
    // corner e + 1 without wrapping.
    for (int k = 0; k <= nSides && nSides > 0; ++k)
    {
        const float a = float(k) * 6.2831855f / float(nSides);
        vOutline.emplace_back(std::cos(a), std::sin(a));
    }
    std::vector<std::pair<float, float>> vSamples;
    const float fStep = 1.0f / float(N);
    for (int i = -N; i <= N; ++i)
        for (int j = -N; j <= N; ++j)
        {
            float x = float(j) * fStep, y = float(i) * fStep;
            bool bInside = false;
            if (nSides == 0)
                bInside = std::sqrt(x * x + y * y) <= 1.0f;
            else
            {
                // Adds up the angles under which the sample sees each edge. They make a full 360
                // degrees inside the polygon or on an edge, and less outside.
                float fSum = 0.0f;
                for (int e = 0; e < nSides; ++e)
                {
                    const float ax = vOutline[size_t(e)].first - x, ay = vOutline[size_t(e)].second - y;
                    const float bx = vOutline[size_t(e) + 1].first - x, by = vOutline[size_t(e) + 1].second - y;
                    const float fLengths = std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by);
                    // A sample exactly on a corner has no angle to that edge; skipping it avoids
                    // dividing by zero, and the sum then stays short of 360.
                    if (fLengths == 0.0f)
                        continue;
                    const float c = (ax * bx + ay * by) / fLengths;
                    // Rounding can push the cosine just past 1 or -1, where acos would return NaN
                    // and spoil the sum.
                    fSum += c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * 57.295776f;
                }
                bInside = std::fabs(fSum - 360.0f) <= 0.01f;
            }
            if (!bInside)
                continue;
            // Squeezed only after the inside test, which works on the unit shape. At 1600 x 900, x
            // shrinks to 0.5625 of its value.
            if (W < H)
                y = y * float(W) / float(H);
            else
                x = x * float(H) / float(W);
            vSamples.emplace_back(x, y);
        }
    return vSamples;
}

namespace
{
// The standard 8 x 8 ordered-dither matrix.
const int c_aanBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// Decodes an sRGB value to linear light, for example 0.75 to about 0.52.
float Linear(float x)
{
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

float AcesCurve(float x)
{
    return x * (2.51f * x + 0.03f) / (x * (2.43f * x + 0.59f) + 0.14f);
}

// The subtracted constant brings an input of 0 back to 0, since 0.004 / 0.06 is the same 0.0667.
float UnchartedCurve(float y)
{
    return (y * (0.15f * y + 0.05f) + 0.004f) / (y * (0.15f * y + 0.5f) + 0.06f) - 0.06666666f;
}
} // namespace

std::vector<uint8_t> ProcessPhotoPixels(const SPhotoImage& rPhoto, const SPhotoLook& rLook, bool bScreenLayout)
{
    const int W = rPhoto.m_nWidth, H = rPhoto.m_nHeight;
    // An image without three channels or with too few floats gives an empty result, so callers
    // must check before using the pixels.
    if (W <= 0 || H <= 0 || rPhoto.m_nChannels != 3 || rPhoto.m_vData.size() < size_t(W) * size_t(H) * 3)
        return {};
    // The tenth power gives fine control at low thresholds: a cutoff of 0.75 gives about 5.6, and
    // 1 gives 100.
    const float T = std::pow(rLook.m_fBloomCutoff, 10.0f) * 100.0f;
    const float S = rLook.m_fBloomAmount * rLook.m_fBloomBlur * rLook.m_fBloomBlur * 10.0f;
    const bool bBloom = S > 0.0f;
    const float b = rLook.m_fBrightness;
    // Used as an exponent on values in 0..1, so below 1 brightens: brightness 0.5 gives 0.75, and
    // -0.5 gives 3.5.
    const float g = b > 0.0f ? 1.0f - b * b : 1.0f + 10.0f * b * b;
    // Keeps the sign of the control while squaring it: -1 gives 0, which is grey, and 1 gives 2.
    const float s = 1.0f + rLook.m_fSaturation * std::fabs(rLook.m_fSaturation);
    const float v = rLook.m_fContrast;
    const float c = v >= 0.0f ? 1.0f + 2.0f * v * v : 1.0f - v * v;
    const float e = rLook.m_fExposure, av = rLook.m_fVignette, as = rLook.m_fSepia;
    const float afSepia[3] = {Linear(rLook.m_afSepiaColor[0]), Linear(rLook.m_afSepiaColor[1]),
                              Linear(rLook.m_afSepiaColor[2])};
    // Scales a pixel's distance from the centre so that the corner of a square picture comes out
    // at about 1.
    const float k = 2.0f / float(std::max(W, H)) / 1.414f;

    SPhotoImage cBloom;
    if (bBloom)
    {
        cBloom.m_nWidth = W;
        cBloom.m_nHeight = H;
        cBloom.m_vData.assign(size_t(W) * size_t(H) * 3, 0.0f);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < H; ++y)
        {
            const float* p = rPhoto.Row(y);
            float* q = cBloom.Row(y);
            for (int x = 0; x < W; ++x)
            {
                const float* px = p + 3 * x;
                // Tests the unexposed pixel by its brightest channel; pixels under the threshold
                // stay black in the bloom image.
                if (T > std::max({px[0], px[1], px[2]}))
                    continue;
                // The root tames very bright pixels before blurring, and the max keeps negative
                // input from turning into NaN.
                for (int ch = 0; ch < 3; ++ch)
                    q[3 * x + ch] = std::sqrt(std::max(px[ch], 0.0f));
            }
        }
        // The radius follows the shorter side, so bloom looks alike at preview and final size. A
        // radius under 0.00001 leaves the bloom image unblurred.
        const float rb = rLook.m_fBloomBlur * float(std::min(W, H)) * 0.5f;
        if (rb >= 0.00001f && rb < 10.0f)
            GaussianBlurImage(rb, cBloom.m_vData.data(), W, H, W * 12, false, false);
        else if (rb >= 10.0f)
        {
            const float sigma = rb / 2.0f;
            // Five box blurs stand in for a wide Gaussian. A box of width w has variance (w * w -
            // 1) / 12, so V is twelve times the variance wanted.
            const float V = 12.0f * sigma * sigma;
            int w = static_cast<int>(std::sqrt(V / 5.0f + 1.0f));
            // Widths must be odd to stay centred on the pixel.
            if (w % 2 == 0)
                --w;
            // The number of passes using the narrower box. With rb = 50, sigma is 25 and V is
            // 7500, so w goes from 38 to 37 and m is 1: one pass of 37 and four of 39.
            const int m = static_cast<int>(0.5f - (V - 5.0f * w * w - 20.0f * w - 15.0f) / (4.0f * w + 4.0f));
            for (int p = 0; p < 5; ++p)
                BoxBlur(p < m ? w : w + 2, cBloom.m_vData.data(), W, H, W * 12, false, false);
        }
    }

    const int t = rLook.m_nTonemapper;
    const float q = 1.4166666f;
    // Each factor is the reciprocal of its curve at an input of 2.4, so that input lands on 1. For
    // Reinhard, 2.4 / 3.4 inverts to 1.4166666. Change a curve and its factor must change too.
    float pw = 1.0f;
    if (t == 0 || t == 1)
        pw = 1.0704218f;
    else if (t == 2)
        pw = 1.0f / std::pow(0.95718205f, 2.2f);
    else if (t == 3)
        pw = 2.5094516f;
    else if (t == 4 || t == 5)
        pw = 1.4166666f;

    std::vector<uint8_t> vOut(size_t(W) * size_t(H) * 3);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < H; ++i)
    {
        const float* pRow = rPhoto.Row(i);
        const float* pBloomRow = bBloom ? cBloom.Row(i) : nullptr;
        // Each input row has its own output row, in either layout, so the parallel rows never
        // write to the same bytes.
        uint8_t* pOut = vOut.data() + size_t(bScreenLayout ? H - 1 - i : i) * size_t(W) * 3;
        for (int j = 0; j < W; ++j)
        {
            float rgb[3];
            for (int ch = 0; ch < 3; ++ch)
                rgb[ch] = e * pRow[3 * j + ch] + (bBloom ? S * pBloomRow[3 * j + ch] : 0.0f);
            const float Y = 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
            switch (t)
            {
            case 0:
                for (float& x : rgb)
                    x = AcesCurve(x) * pw;
                break;
            case 1:
                // Scales all channels by the curve of the luminance, which keeps their ratios; the
                // test avoids dividing by zero on black.
                for (float& x : rgb)
                    x = Y > 0.0f ? x * AcesCurve(Y) * pw / Y : 0.0f;
                break;
            case 2:
                for (float& x : rgb)
                    x = std::pow(std::max(x, 0.0f) / (std::max(x, 0.0f) + 0.155f) * 1.019f, 2.2f) * pw;
                break;
            case 3:
                for (float& x : rgb)
                    x = UnchartedCurve(2.0f * q * x) * pw;
                break;
            case 4:
                for (float& x : rgb)
                    x = (q * x) / (q * x + 1.0f) * pw;
                break;
            case 5:
                for (float& x : rgb)
                    x = Y > 0.0f ? x * ((q * Y) / (q * Y + 1.0f)) * pw / Y : 0.0f;
                break;
            default:
                for (float& x : rgb)
                    x = q * x;
                break;
            }
            for (float& x : rgb)
            {
                // Must come before the roots, which would give NaN for negative input.
                x = std::clamp(x, 0.0f, 1.0f);
                const float s1 = std::sqrt(x), s2 = std::sqrt(s1), s3 = std::sqrt(s2);
                // Approximates the sRGB curve with the square, fourth and eighth roots. The
                // weights add up to 1, so white stays white; near black the sum turns negative,
                // and the clamp keeps the power below from producing NaN.
                x = std::clamp(0.5851224f * s1 + 0.78314036f * s2 - 0.36826274f * s3, 0.0f, 1.0f);
                x = std::pow(x, g);
                x = std::clamp((x - 0.5f) * c + 0.5f, 0.0f, 1.0f);
            }
            const float yl = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
            for (float& x : rgb)
                x = std::clamp(x * s + (1.0f - s) * yl, 0.0f, 1.0f);
            const float dx = float(j - W / 2), dy = float(i - H / 2);
            const float rho = std::min(1.0f, std::max(0.0f, k * std::sqrt(dx * dx + dy * dy)));
            // With a vignette of 0.1, a corner at rho 1 has u = 0.9 and keeps 0.99 * 0.81, about
            // 80 percent of its brightness.
            const float u = 1.0f - rho * rho * av;
            const float fVignette = ((u - 1.0f) * av + 1.0f) * u * u;
            for (float& x : rgb)
                x *= fVignette;
            // Measured again because saturation and the vignette have changed the colour.
            const float ys = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
            for (int ch = 0; ch < 3; ++ch)
            {
                float fTint;
                // The tint runs from black through the sepia colour at 0.5 to white at 1, and both
                // branches meet at the colour itself.
                if (ys < 0.5f)
                    fTint = afSepia[ch] * 2.0f * ys;
                else
                {
                    const float tau = (ys - 0.5f) * 2.0f;
                    fTint = afSepia[ch] * (1.0f - tau) + tau;
                }
                rgb[ch] = fTint * as + rgb[ch] * (1.0f - as);
            }
            // The offset varies over an 8 x 8 tile, which breaks up banding in smooth gradients.
            const float o = float(c_aanBayer[i % 8][j % 8]) * 0.03125f / 255.0f - 0.0078125f;
            uint8_t abByte[3];
            // The offset can take dark values below 0; clamping before the cast to a byte keeps
            // them from wrapping round to bright ones.
            for (int ch = 0; ch < 3; ++ch)
                abByte[ch] = static_cast<uint8_t>(std::clamp(static_cast<int>((rgb[ch] + o) * 255.0f), 0, 255));
            uint8_t* px = pOut + 3 * j;
            if (bScreenLayout)
                px[0] = abByte[0], px[1] = abByte[1], px[2] = abByte[2];
            else
                px[0] = abByte[2], px[1] = abByte[1], px[2] = abByte[0];
        }
    }
    return vOut;
}

int PhotoSizeLimit(int nRenderbufferMax, int nFreeKilobytes)
{
    int nLimit = nRenderbufferMax;
    // A kilobyte holds 32 pixels of 32 bytes. With 1048576 free, the root of 33554432 gives a side
    // of 5792. The product is taken in double because it can overflow an int.
    if (nFreeKilobytes >= 1)
        nLimit = std::min(int(std::sqrt(double(nFreeKilobytes) * 32.0)), nRenderbufferMax);
    if (nLimit <= 9)
        return 4096;
    if (nLimit > 1000000)
        return 16384;
    return nLimit;
}

int FreeVideoMemoryKilobytes()
{
    const GLubyte* pVendor = glGetString(GL_VENDOR);
    const std::string strVendor =
        pVendor != nullptr ? QString(reinterpret_cast<const char*>(pVendor)).toUpper().toStdString() : std::string();
    // Room for four values, since the AMD query writes that many; the zeros remain as the answer
    // if a query fails.
    GLint anValues[4] = {0, 0, 0, 0};
    // Must be tested first, because "NVIDIA CORPORATION" also contains "ATI".
    if (strVendor.find("NVIDIA") != std::string::npos)
        glGetIntegerv(0x9049, anValues);
    else if (strVendor.find("AMD") != std::string::npos || strVendor.find("ATI") != std::string::npos)
        glGetIntegerv(0x87FD, anValues);
    else
        return 0;
    // A driver without the extension answers GL_INVALID_ENUM and leaves the values alone.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    return int(anValues[0]);
}
