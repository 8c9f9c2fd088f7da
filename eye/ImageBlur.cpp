/*
 * Blurs three-float images in place by running a one-dimensional filter over the rows and then
 * over the columns. BoxBlur and GaussianBlurImage prepare a radius or kernel and hand a line
 * filter to SeparablePasses, which describes rows and columns alike as SLine and calls the filter
 * from several threads. Both filters keep a ring of the pixels in the window, because the line
 * they read is the line they overwrite.
 */
#include "eye/ImageBlur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
struct SPixel
{
    float a[3];
};

// One line of n pixels, pixel i at pBase + i * nStep bytes.
struct SLine
{
    uint8_t* pBase;
    int n;
    int nStep;
    // The step is in bytes: 12, three floats, along a row and the row stride down a column.
    float* At(int i) const { return reinterpret_cast<float*>(pBase + static_cast<std::ptrdiff_t>(i) * nStep); }
};

// The index a read outside the line lands on.
int BorderIndex(int i, int n, bool bWrap)
{
    // For n = 4, index -1 becomes 3 when wrapping and 0 when clamping; the second modulo is needed
    // because % of a negative number is not positive in C++.
    if (i < 0)
        return bWrap ? ((i % n) + n) % n : 0;
    if (i >= n)
        return bWrap ? i % n : n - 1;
    return i;
}

// Running-sum box filter of radius r over one line, in place: the ring keeps the source values of the
// window, read before they are overwritten.
void BoxLine(const SLine& l, int r, double w, bool bWrap, std::vector<SPixel>& vRing)
{
    const int nLen = 2 * r + 1;
    vRing.assign(static_cast<size_t>(nLen), SPixel{});
    // Doubles keep the rounding error small that builds up as float values are added and
    // subtracted along the line.
    double ad[3] = {0.0, 0.0, 0.0};
    int nHead = 0;
    for (int i = -r; i <= r; ++i)
    {
        const float* p = l.At(BorderIndex(i, l.n, bWrap));
        SPixel& s = vRing[static_cast<size_t>(nHead)];
        for (int c = 0; c < 3; ++c)
        {
            s.a[c] = p[c];
            ad[c] += p[c];
        }
        nHead = (nHead + 1) % nLen;
    }
    for (int x = 0; x < l.n; ++x)
    {
        float* pOut = l.At(x);
        for (int c = 0; c < 3; ++c)
            pOut[c] = static_cast<float>(ad[c] * w);
        const float* pNext = l.At(BorderIndex(x + r + 1, l.n, bWrap));
        // nHead holds the oldest entry: the one leaving the window.
        SPixel& s = vRing[static_cast<size_t>(nHead)];
        for (int c = 0; c < 3; ++c)
        {
            // The leaving value comes from the ring: the pixel itself, r places behind x, may
            // already hold its filtered result.
            ad[c] += static_cast<double>(pNext[c]) - static_cast<double>(s.a[c]);
            s.a[c] = pNext[c];
        }
        nHead = (nHead + 1) % nLen;
    }
}

// Full kernel (length 2 * radius + 1) over one line, in place.
void KernelLine(const SLine& l, const std::vector<float>& vKernel, bool bWrap, std::vector<SPixel>& vRing)
{
    const int nLen = static_cast<int>(vKernel.size());
    const int r = nLen / 2;
    vRing.assign(static_cast<size_t>(nLen), SPixel{});
    int nHead = 0; // oldest entry
    for (int i = -r; i <= r; ++i)
    {
        const float* p = l.At(BorderIndex(i, l.n, bWrap));
        std::copy(p, p + 3, vRing[static_cast<size_t>(i + r)].a);
    }
    for (int x = 0; x < l.n; ++x)
    {
        float af[3] = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < nLen; ++k)
        {
            // Entry k of the window lies k places after the oldest, so kernel weight 0 meets the
            // pixel at x - r.
            const SPixel& s = vRing[static_cast<size_t>((nHead + k) % nLen)];
            for (int c = 0; c < 3; ++c)
                af[c] += vKernel[static_cast<size_t>(k)] * s.a[c];
        }
        std::copy(af, af + 3, l.At(x));
        const float* pNext = l.At(BorderIndex(x + r + 1, l.n, bWrap));
        std::copy(pNext, pNext + 3, vRing[static_cast<size_t>(nHead)].a);
        nHead = (nHead + 1) % nLen;
    }
}

template <typename TLineFilter>
void SeparablePasses(void* pData, int nWidth, int nHeight, int nRowStride, bool bWrapX, bool bWrapY,
                     TLineFilter fnFilter)
{
    uint8_t* pBytes = static_cast<uint8_t*>(pData);
#pragma omp parallel
    {
        // One ring per thread, reused from line to line. The loop over rows ends with an implicit
        // barrier, so no column starts before the last row is done.
        std::vector<SPixel> vRing;
#pragma omp for schedule(static)
        for (int y = 0; y < nHeight; ++y)
            fnFilter(SLine{pBytes + static_cast<std::ptrdiff_t>(y) * nRowStride, nWidth, 12}, bWrapX, vRing);
#pragma omp for schedule(static)
        for (int x = 0; x < nWidth; ++x)
            fnFilter(SLine{pBytes + static_cast<std::ptrdiff_t>(x) * 12, nHeight, nRowStride}, bWrapY, vRing);
    }
}
} // namespace

void BoxBlur(int nWidth, void* pData, int nImageWidth, int nImageHeight, int nRowStride, bool bWrapX,
             bool bWrapY)
{
    if (nWidth < 2 || pData == nullptr || nImageWidth <= 0 || nImageHeight <= 0)
        return;
    // Widths 4 and 5 both give r = 2.
    int r = (nWidth | 1) / 2;
    // The window must fit the image: a radius of a side or more would wrap past a whole line.
    r = std::min(r, std::min(nImageWidth, nImageHeight) - 1);
    if (r < 1)
        return;
    const double w = static_cast<double>(1.0f / static_cast<float>(2 * r + 1));
    SeparablePasses(pData, nImageWidth, nImageHeight, nRowStride, bWrapX, bWrapY,
                    [r, w](const SLine& l, bool bWrap, std::vector<SPixel>& vRing)
                    { BoxLine(l, r, w, bWrap, vRing); });
}

std::vector<float> GaussianBlurWeights(float fSize, int nImageWidth, int nImageHeight)
{
    std::vector<float> vWeights;
    if (fSize < 0.00001f)
        return vWeights;
    const float s = fSize * 0.5f;
    const float fNorm = 1.0f / std::sqrt(2.0f * 3.14159265f * s * s);
    const int nLimit = std::min(nImageWidth, nImageHeight);
    for (int i = 0;; ++i)
    {
        // With fSize 2, s is 1 and i = 5 gives -12.5, so the weights 0 to 4 remain. At i = 0 the
        // exponent is 0, which guarantees at least one weight.
        const float e = -static_cast<float>(i * i) / (2.0f * s * s);
        if (e < -10.0f)
            break;
        vWeights.push_back(std::exp(e) * fNorm);
        if (i + 1 >= nLimit)
            break;
    }
    // Each weight but the middle one stands for two pixels, so it counts twice; dividing by this
    // sum makes the full kernel add up to 1 even when it was cut short by nLimit.
    float fSum = 0.0f;
    for (size_t i = 0; i < vWeights.size(); ++i)
        fSum += i == 0 ? vWeights[i] : 2.0f * vWeights[i];
    for (float& f : vWeights)
        f /= fSum;
    return vWeights;
}

void GaussianBlurImage(float fSize, void* pData, int nImageWidth, int nImageHeight, int nRowStride,
                       bool bWrapX, bool bWrapY)
{
    if (pData == nullptr || nImageWidth <= 0 || nImageHeight <= 0)
        return;
    const std::vector<float> vHalf = GaussianBlurWeights(fSize, nImageWidth, nImageHeight);
    if (vHalf.empty())
        return;
    const int n = static_cast<int>(vHalf.size());
    std::vector<float> vKernel(static_cast<size_t>(2 * n - 1));
    // Mirrors the half kernel: for n = 3 the five entries take weights 2, 1, 0, 1, 2.
    for (int k = 0; k < 2 * n - 1; ++k)
        vKernel[static_cast<size_t>(k)] = vHalf[static_cast<size_t>(std::abs(k - (n - 1)))];
    SeparablePasses(pData, nImageWidth, nImageHeight, nRowStride, bWrapX, bWrapY,
                    [&vKernel](const SLine& l, bool bWrap, std::vector<SPixel>& vRing)
                    { KernelLine(l, vKernel, bWrap, vRing); });
}
