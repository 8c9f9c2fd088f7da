/*
 * Loads a picture as linear float RGB and turns it into a column of square latitude-longitude
 * maps, one per roughness step. LoadEnvironmentPicture delivers the pixels with the bottom row
 * first, and BuildEnvironmentImage relies on that order. It scales them to one sharp block,
 * derives a stack of ever blurrier copies, and then averages samples from that stack for every
 * texel of the rougher blocks. EnvironmentColumn and EnvironmentRows map a direction to a place in
 * the stack and must stay the inverse of the mapping in PrefilterTexel. Longitude wraps around in
 * all filtering, latitude does not.
 */
#include "scene/EnvironmentMap.h"

#include "eye/EyeImageBudget.h"

#include <FreeImage.h>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int A = c_nEnvironmentSide;
constexpr int c_nSamples = 256;

// A float RGB FreeImage picture of the pixels (rows from the bottom); null when FreeImage refuses.
FIBITMAP* MakeRgbf(const float* pRgb, int nWidth, int nHeight)
{
    FIBITMAP* p = FreeImage_AllocateT(FIT_RGBF, nWidth, nHeight);
    if (p == nullptr)
        return nullptr;
    // Copied row by row because FreeImage may pad its scan lines; 12 bytes are the three floats of
    // one pixel.
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(FreeImage_GetScanLine(p, y), pRgb + size_t(y) * size_t(nWidth) * 3, size_t(nWidth) * 12);
    return p;
}

// The picture must be of type FIT_RGBF, and pOut needs room for width times height times 3 floats.
void ReadRgbf(FIBITMAP* p, float* pOut)
{
    const int w = int(FreeImage_GetWidth(p)), h = int(FreeImage_GetHeight(p));
    for (int y = 0; y < h; ++y)
        std::memcpy(pOut + size_t(y) * size_t(w) * 3, FreeImage_GetScanLine(p, y), size_t(w) * 12);
}

// The picture rescaled (bilinear) to the size, as floats.
std::vector<float> Rescaled(const float* pRgb, int nWidth, int nHeight, int nToWidth, int nToHeight)
{
    std::vector<float> vOut(size_t(nToWidth) * size_t(nToHeight) * 3, 0.0f);
    FIBITMAP* pSource = MakeRgbf(pRgb, nWidth, nHeight);
    FIBITMAP* pScaled =
        pSource != nullptr ? FreeImage_Rescale(pSource, nToWidth, nToHeight, FILTER_BILINEAR) : nullptr;
    // If either FreeImage step failed, the zeros stay and the result is a black picture of the
    // requested size.
    if (pScaled != nullptr)
        ReadRgbf(pScaled, vOut.data());
    for (FIBITMAP* p : {pScaled, pSource})
        if (p != nullptr)
            FreeImage_Unload(p);
    return vOut;
}

// Reverses the 32 bits and divides by 2 to the power 32, which spreads consecutive indices evenly
// over 0 to 1: 1 gives 0.5, 2 gives 0.25 and 3 gives 0.75. For the 256 indices used here the
// result is at most 255/256, so it stays below 1.
float RadicalInverse(uint32_t i)
{
    i = (i << 16u) | (i >> 16u);
    i = ((i & 0x55555555u) << 1u) | ((i & 0xAAAAAAAAu) >> 1u);
    i = ((i & 0x33333333u) << 2u) | ((i & 0xCCCCCCCCu) >> 2u);
    i = ((i & 0x0F0F0F0Fu) << 4u) | ((i & 0xF0F0F0F0u) >> 4u);
    i = ((i & 0x00FF00FFu) << 8u) | ((i & 0xFF00FF00u) >> 8u);
    return float(double(i) * 2.3283064365386963e-10);
}

// The tangent frame ImportanceSampleGGX builds around a unit normal.
void GgxFrame(const EyeVec3& vNormal, EyeVec3& rvT, EyeVec3& rvB)
{
    // Near the poles the Z axis is almost parallel to the normal and the cross product would
    // vanish, so X serves as the reference there.
    const EyeVec3 vReference = std::fabs(vNormal.z) < 0.999f ? EyeVec3(0, 0, 1) : EyeVec3(1, 0, 0);
    rvT = vReference.Cross(vNormal);
    const float fLength = rvT.Length();
    if (fLength > 0.0f)
        rvT = rvT * (1.0f / fLength);
    rvB = vNormal.Cross(rvT);
}

// One sample point of a roughness in the tangent frame (x along T, y along B, z along the normal), with
// the stack level it reads: both depend on the point and the roughness only, not on the texel.
struct SGgxSample
{
    float m_afH[3];
    float m_fLevel;
};

// Works out the directions once per roughness, so that the texels need only rotate them into their
// own frames. vPoints must hold two floats for each of the samples.
std::vector<SGgxSample> MakeGgxSamples(const std::vector<float>& vPoints, float r)
{
    const float a = r * r;
    std::vector<SGgxSample> vSamples(c_nSamples);
    for (int s = 0; s < c_nSamples; ++s)
    {
        // Around the normal (0, 0, 1) the frame's T is (0, -1, 0) and B is (1, 0, 0).
        const EyeVec3 H = ImportanceSampleGGX(vPoints[size_t(2 * s)], vPoints[size_t(2 * s + 1)], r,
                                              EyeVec3(0.0f, 0.0f, 1.0f));
        SGgxSample& rSample = vSamples[size_t(s)];
        // Undoes the frame described above: the part along T is -H.y and the part along B is H.x.
        rSample.m_afH[0] = -H.y;
        rSample.m_afH[1] = H.x;
        rSample.m_afH[2] = H.z;
        const float fCos = H.z;
        // N . H is the sample's cosine.
        const float q = std::clamp(fCos, 0.0f, 1.0f);
        const float fBase = q * q * (a - 1.0f) + 1.0f;
        const float v = std::max(fBase * fBase, 1e-10f);
        const float w = std::max(a, 1e-5f);
        // Compares the share of directions one sample stands for with the size of a texel; the
        // larger the ratio, the blurrier the block it reads, which hides the small number of
        // samples. At the normal v/w is a, and it grows as the sample tilts away. At roughness 1
        // the base is 1 for any cosine, so all samples share one level.
        rSample.m_fLevel = 0.707f * std::log2((1.0f / ((w / v) * float(c_nSamples))) /
                                              (float(M_PI) / (6.0f * float(A) * float(A))));
    }
    return vSamples;
}

// One prefiltered texel (row i, column j) from the blur stack with the roughness's samples.
void PrefilterTexel(const std::vector<float>& vStack, const std::vector<SGgxSample>& vSamples, int i, int j,
                    float* pOut)
{
    // Row 0 is latitude -90 degrees and the last row +90, hence the division by A - 1. Columns
    // divide by A, because the column after the last is the first again.
    const float t = (float(i) / float(A - 1) - 0.5f) * float(M_PI);
    const float p = (float(j) / float(A) - 0.5f) * 2.0f * float(M_PI);
    const EyeVec3 N(std::sin(p) * std::cos(t), std::cos(p) * std::cos(t), std::sin(t));
    EyeVec3 T, B;
    GgxFrame(N, T, B);
    double afSum[3] = {0.0, 0.0, 0.0};
    double dWeight = 0.0;
    for (const SGgxSample& rSample : vSamples)
    {
        const EyeVec3 H = T * rSample.m_afH[0] + B * rSample.m_afH[1] + N * rSample.m_afH[2];
        const float NH = N.Dot(H);
        // The view direction is taken to be the normal itself, so the light direction is N
        // mirrored about H.
        const EyeVec3 L = H * (2.0f * NH) - N;
        const float NL = N.Dot(L);
        // Directions below the horizon add nothing; the negated test also drops NaN.
        if (!(NL > 0.0f))
            continue;
        const float u = std::atan2(L.z, std::sqrt(L.x * L.x + L.y * L.y));
        const int nColumn = EnvironmentColumn(std::atan2(L.x, L.y));
        int nRow0 = 0, nRow1 = 0;
        float f = 0.0f;
        EnvironmentRows(u, rSample.m_fLevel, nRow0, nRow1, f);
        const float* p0 = &vStack[(size_t(nRow0) * size_t(A) + size_t(nColumn)) * 3];
        const float* p1 = &vStack[(size_t(nRow1) * size_t(A) + size_t(nColumn)) * 3];
        for (int k = 0; k < 3; ++k)
            afSum[k] += double(p0[k] + f * (p1[k] - p0[k])) * double(NL);
        // The cosine weights are summed as well, so that dividing by them keeps a uniformly
        // coloured environment unchanged.
        dWeight += double(NL);
    }
    for (int k = 0; k < 3; ++k)
        pOut[k] = dWeight > 0.0 ? float(afSum[k] / dWeight) : 0.0f;
}
} // namespace

int EnvironmentColumn(float fLongitude)
{
    // Longitude -pi gives column 0 and 0 gives the middle. Exactly pi gives A, which the remainder
    // folds back to column 0, since both are the same meridian.
    const int nColumn = int(float(A) * (fLongitude / (2.0f * float(M_PI)) + 0.5f));
    return std::clamp(nColumn, 0, A) % A;
}

void EnvironmentRows(float fLatitude, float fLevel, int& rnRow0, int& rnRow1, float& rfBlend)
{
    // The stack has blocks 0 to 7: the level stays inside it (NaN, from a degenerate sample, counts as
    // the sharpest block), and a row stays inside its block.
    fLevel = std::isfinite(fLevel) ? std::clamp(fLevel, 0.0f, float(c_nEnvironmentBlocks - 1)) : 0.0f;
    // Level 2.25 blends blocks 2 and 3 with weight 0.25. At the top level both rows lie in the
    // last block and the weight is 0, so nothing past the stack is read.
    const int c = std::min(int(std::floor(fLevel)), c_nEnvironmentBlocks - 1);
    const int c1 = std::min(c + 1, c_nEnvironmentBlocks - 1);
    rfBlend = std::min(fLevel - float(c), 1.0f);
    const float t = fLatitude / float(M_PI) + 0.5f;
    const int nRow = std::isfinite(t) ? std::clamp(int(t * float(A)), 0, A - 1) : 0;
    rnRow0 = c * A + nRow;
    rnRow1 = c1 * A + nRow;
}

// Blurs in place, first along the rows and then along the columns, which equals a two-dimensional
// Gaussian at far less cost. nPitch is in bytes, and a width that is tiny or NaN leaves the pixels
// untouched.
void GaussianBlur(float fWidth, float* pPixels, int nWidth, int nHeight, int nPitch, bool bWrapX, bool bWrapY)
{
    if (!(fWidth >= 1e-5f) || pPixels == nullptr || nWidth <= 0 || nHeight <= 0)
        return;
    const double s = double(fWidth) * 0.5;
    std::vector<double> vWeights;
    // Keeping the radius below the shorter side means an index outside the line is less than one
    // length away, so a single addition or subtraction wraps it.
    const int nLimit = std::min(nWidth, nHeight);
    for (int k = 0; k < nLimit; ++k)
    {
        // The standard deviation is half the width, and the tail is cut where the exponent falls
        // below -10. Width 2 gives a radius of 4 texels, since 5 would give -12.5; width 1.25
        // gives a radius of 2.
        const double e = -double(k) * double(k) / (2.0 * s * s);
        if (e < -10.0)
            break;
        vWeights.push_back(std::exp(e) / std::sqrt(2.0 * M_PI * s * s));
    }
    const int R = int(vWeights.size()) - 1;
    // The centre counts once and the other weights twice, for both sides. Dividing by this total
    // makes up for the cut tail, so the blur does not darken the picture.
    double dTotal = vWeights[0];
    for (int k = 1; k <= R; ++k)
        dTotal += 2.0 * vWeights[size_t(k)];
    for (double& w : vWeights)
        w /= dTotal;

    auto Texel = [pPixels, nPitch](int x, int y) -> float*
    {
        return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(pPixels) +
                                        size_t(y) * size_t(nPitch)) +
               size_t(x) * 3;
    };
    // One line of n texels: read through fnAt (index 0..n-1), padded by R on either side, convolved back.
    auto Convolve = [&](int n, bool bWrap, auto&& fnAt)
    {
        // The line is copied before anything is written back, because fnAt reads and writes the
        // same pixels. The buffer is local to the call, so parallel lines do not share it.
        std::vector<float> vLine(size_t(n + 2 * R) * 3);
        for (int i = -R; i < n + R; ++i)
        {
            int k = i;
            if (k < 0)
                k = bWrap ? k + n : 0;
            else if (k >= n)
                k = bWrap ? k - n : n - 1;
            k = std::clamp(k, 0, n - 1);
            std::memcpy(&vLine[size_t(i + R) * 3], fnAt(k), 12);
        }
        for (int i = 0; i < n; ++i)
        {
            double afSum[3] = {0.0, 0.0, 0.0};
            for (int d = -R; d <= R; ++d)
                for (int c = 0; c < 3; ++c)
                    afSum[c] +=
                        vWeights[size_t(std::abs(d))] * double(vLine[size_t(i + R + d) * 3 + size_t(c)]);
            float* pOut = fnAt(i);
            for (int c = 0; c < 3; ++c)
                pOut[c] = float(afSum[c]);
        }
    };
#pragma omp parallel for schedule(static)
    // The columns must wait until all rows are done; within one pass the lines are independent.
    for (int y = 0; y < nHeight; ++y)
        Convolve(nWidth, bWrapX, [&](int x) { return Texel(x, y); });
#pragma omp parallel for schedule(static)
    for (int x = 0; x < nWidth; ++x)
        Convolve(nHeight, bWrapY, [&](int y) { return Texel(x, y); });
}

// Turns two numbers in 0 to 1 into a half vector around the normal, fX1 choosing the angle around
// it and fX2 the tilt. fX2 = 0 gives the normal itself, and roughness 0 gives it for any fX2 below
// 1. At roughness 1, fX2 = 0.75 gives cosine 0.5, a tilt of 60 degrees. vNormal must have unit
// length.
EyeVec3 ImportanceSampleGGX(float fX1, float fX2, float fRoughness, const EyeVec3& vNormal)
{
    const float r4 = fRoughness * fRoughness * fRoughness * fRoughness;
    const float fCos = std::sqrt((1.0f - fX2) / ((r4 - 1.0f) * fX2 + 1.0f));
    // Rounding can push the squared cosine just above 1; the floor keeps the root from becoming
    // NaN.
    const float fSin = std::sqrt(std::max(1.0f - fCos * fCos, 0.0f));
    const float fPhi = 2.0f * float(M_PI) * fX1;
    EyeVec3 T, B;
    GgxFrame(vNormal, T, B);
    return T * (fSin * std::cos(fPhi)) + B * (fSin * std::sin(fPhi)) + vNormal * fCos;
}

bool LoadEnvironmentPicture(const std::string& strFile, const std::string& strFolder,
                            std::vector<float>& vRgb, int& rnWidth, int& rnHeight)
{
    if (strFile.empty())
        return false;
    FIBITMAP* pLoaded = nullptr;
    // The name is tried as given first, then behind the folder. The two strings are simply joined,
    // so the folder must end with a separator.
    for (const std::string& strTry : {strFile, strFolder.empty() ? std::string() : strFolder + strFile})
    {
        if (strTry.empty())
            continue;
        // FreeImage's wide-name entry points exist only on Windows: here names are UTF-8 bytes.
        const FREE_IMAGE_FORMAT eFormat = ReadableImageFormat(strTry.c_str());
        if (eFormat == FIF_UNKNOWN)
            continue;
        const int nFlags =
            eFormat == FIF_ICO ? ICO_MAKEALPHA : (eFormat == FIF_JPEG ? JPEG_ACCURATE | JPEG_EXIFROTATE : 0);
        pLoaded = FreeImage_Load(eFormat, strTry.c_str(), nFlags);
        if (pLoaded != nullptr)
            break;
    }
    if (pLoaded == nullptr)
        return false;
    FIBITMAP* pFloat = FreeImage_ConvertToRGBF(pLoaded);
    FreeImage_Unload(pLoaded);
    if (pFloat == nullptr)
        return false;
    // The outputs are written only from here on, so a failed load leaves the caller's values as
    // they were.
    rnWidth = int(FreeImage_GetWidth(pFloat));
    rnHeight = int(FreeImage_GetHeight(pFloat));
    vRgb.assign(size_t(rnWidth) * size_t(rnHeight) * 3, 0.0f);
    ReadRgbf(pFloat, vRgb.data());
    FreeImage_Unload(pFloat);

    const QString strSuffix = QFileInfo(QString::fromStdString(strFile)).suffix().toLower();
    // HDR and EXR pictures already hold linear light; other formats are taken as sRGB and decoded
    // below, where 0.5 becomes about 0.214.
    const bool bLinearise = strSuffix != "hdr" && strSuffix != "exr";
    const int nRows = rnHeight;
    const size_t nRow = size_t(rnWidth) * 3;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nRows; ++y)
        for (size_t k = 0; k < nRow; ++k)
        {
            float& v = vRgb[size_t(y) * nRow + k];
            // Runs before the decoding so that the power function sees neither NaN nor a negative
            // value. One infinite pixel would otherwise spread through every later blur.
            v = std::isfinite(v) ? std::clamp(v, 0.0f, 65000.0f) : 0.0f;
            if (bLinearise)
                v = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        }
    return true;
}

std::vector<float> BuildEnvironmentImage(const std::vector<float>& vRgb, int nWidth, int nHeight)
{
    const size_t nBlock = size_t(A) * size_t(A) * 3;
    std::vector<float> vOut(nBlock * c_nEnvironmentBlocks, 0.0f);
    // Unusable input yields a black image of the full size, so the caller can use the result's
    // dimensions in either case.
    if (nWidth <= 0 || nHeight <= 0 || vRgb.size() < size_t(nWidth) * size_t(nHeight) * 3)
        return vOut;

    // The picture between its own right and left halves, so that the horizontal filtering wraps.
    const int W = nWidth, H = nHeight, nHalf = W / 2;
    std::vector<float> vExtended(size_t(2 * W) * size_t(H) * 3, 0.0f);
    for (int y = 0; y < H; ++y)
    {
        const float* pRow = &vRgb[size_t(y) * size_t(W) * 3];
        float* pOut = &vExtended[size_t(y) * size_t(2 * W) * 3];
        // A row 0 1 2 3 becomes 2 3 0 1 2 3 0 1.
        std::memcpy(pOut, pRow + size_t(nHalf) * 3, size_t(W - nHalf) * 12);
        std::memcpy(pOut + size_t(W - nHalf) * 3, pRow, size_t(W) * 12);
        std::memcpy(pOut + size_t(2 * W - nHalf) * 3, pRow, size_t(nHalf) * 12);
    }
    const std::vector<float> vWide = Rescaled(vExtended.data(), 2 * W, H, 2 * A, A);
    std::vector<float> vSharp(nBlock);
    // Cuts the middle half back out, which is the original picture again, now with edge texels
    // that were filtered across the seam.
    for (int y = 0; y < A; ++y)
        std::memcpy(&vSharp[size_t(y) * size_t(A) * 3],
                    &vWide[(size_t(y) * size_t(2 * A) + size_t(A / 2)) * 3], size_t(A) * 12);

    // The blur stack: the sharp map through ever smaller sizes, each blurred a little.
    std::vector<float> vStack(nBlock * c_nEnvironmentBlocks);
    for (int p = 0; p < c_nEnvironmentBlocks; ++p)
    {
        // The edge halves with each block but stays at 3 or more. Scaling down and back up does
        // most of the blurring, and the Gaussian then softens the blocky steps. Block 0 keeps its
        // full size and is not blurred.
        const int e = std::max(3, A >> p);
        const std::vector<float> vSmall = Rescaled(vSharp.data(), A, A, e, e);
        std::vector<float> vBack = Rescaled(vSmall.data(), e, e, A, A);
        if (p > 0)
            GaussianBlur(1.25f, vBack.data(), A, A, A * 12, true, false);
        std::copy(vBack.begin(), vBack.end(), vStack.begin() + std::ptrdiff_t(nBlock * size_t(p)));
    }

    std::vector<float> vPoints(2 * c_nSamples);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < c_nSamples; ++i)
    {
        // Evenly spaced first coordinates paired with bit-reversed second ones cover the unit
        // square evenly without random numbers, so repeated builds use the same samples.
        vPoints[size_t(2 * i)] = float(i) / float(c_nSamples);
        vPoints[size_t(2 * i + 1)] = RadicalInverse(uint32_t(i));
    }

    std::copy(vStack.begin(), vStack.end(), vOut.begin());
    std::copy(vSharp.begin(), vSharp.end(), vOut.begin());
    // The texels write here while reading vStack, so no thread sees another's results and each
    // roughness starts from the unfiltered stack.
    std::vector<float> vBlock(nBlock);
    for (int k = 1; k < c_nEnvironmentBlocks; ++k)
    {
        // Roughness runs in equal steps to exactly 1 in the last block; with blocks 0 to 7, block
        // 1 has 1/7.
        const std::vector<SGgxSample> vSamples =
            MakeGgxSamples(vPoints, float(k) / float(c_nEnvironmentBlocks - 1));
#pragma omp parallel for schedule(static)
        for (int i = 0; i < A; ++i)
            for (int j = 0; j < A; ++j)
                PrefilterTexel(vStack, vSamples, i, j, &vBlock[(size_t(i) * size_t(A) + size_t(j)) * 3]);
        // Smooths out what unevenness the limited number of samples left between neighbouring
        // texels.
        GaussianBlur(2.0f, vBlock.data(), A, A, A * 12, true, false);
        std::copy(vBlock.begin(), vBlock.end(), vOut.begin() + std::ptrdiff_t(nBlock * size_t(k)));
    }
    return vOut;
}
