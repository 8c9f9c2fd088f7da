/*
 * Turns image files of many pixel types into one tightly packed 8-bit block, and resamples that
 * block on request. Loading takes a FreeImage bitmap, reads each pixel as floating-point colour,
 * then clamps it to bytes in blue, green, red, alpha order. Size, channel count and pixel pointer
 * live together in one private record, so whatever replaces the block must update them together.
 */
#include "eye/EyeImage.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"
#include <FreeImage.h>
#include <algorithm>
#include <cmath>

// Owns the pixel block, which must come from new[] because it is released with delete[].
class EyeImageDef
{
  public:
    ~EyeImageDef() { delete[] m_pPixels; }

    // Clears the pointer as well, so a second call or the destructor does no harm; the dimensions
    // stay as they were.
    void FreePixels()
    {
        delete[] m_pPixels;
        m_pPixels = nullptr;
    }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nChannels = 0;
    unsigned char* m_pPixels = nullptr;
};

namespace
{
// One converted pixel: colour values where 1.0 is full intensity.
struct SColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// Clamps before the cast, since converting an out-of-range float to a byte is undefined. The
// fraction is dropped, not rounded: 0.5 gives 127.5 and is stored as 127.
unsigned char ToByte(float fValue)
{
    const float fScaled = fValue * 255.0f;
    if (!(fScaled > 0.0f)) // also catches NaN
        return 0;
    if (fScaled >= 255.0f)
        return 255;
    return static_cast<unsigned char>(fScaled);
}

SColor Grey(float fValue)
{
    return {fValue, fValue, fValue, 1.0f};
}

SColor ReadPixel(FREE_IMAGE_TYPE eType, const BYTE* pLine, int x, bool bUseAlpha)
{
    switch (eType)
    {
    case FIT_BITMAP:
    {
        const BYTE* p = pLine + 4 * x;
        return {p[FI_RGBA_RED] / 255.0f, p[FI_RGBA_GREEN] / 255.0f, p[FI_RGBA_BLUE] / 255.0f,
                bUseAlpha ? p[FI_RGBA_ALPHA] / 255.0f : 1.0f};
    }
    case FIT_UINT16:
        return Grey(reinterpret_cast<const uint16_t*>(pLine)[x] / 65535.0f);
    case FIT_INT16:
        return Grey(reinterpret_cast<const int16_t*>(pLine)[x] / 32767.0f);
    case FIT_UINT32:
        // The product is formed in double because a float cannot hold all 32 bits of the sample.
        return Grey(float(double(reinterpret_cast<const uint32_t*>(pLine)[x]) * std::ldexp(1.0, -32)));
    case FIT_INT32:
        return Grey(float(double(reinterpret_cast<const int32_t*>(pLine)[x]) * std::ldexp(1.0, -31)));
    case FIT_FLOAT:
        return Grey(reinterpret_cast<const float*>(pLine)[x]);
    case FIT_RGB16:
    {
        const FIRGB16& s = reinterpret_cast<const FIRGB16*>(pLine)[x];
        return {s.red / 65535.0f, s.green / 65535.0f, s.blue / 65535.0f, 1.0f};
    }
    case FIT_RGBA16:
    {
        const FIRGBA16& s = reinterpret_cast<const FIRGBA16*>(pLine)[x];
        return {s.red / 65535.0f, s.green / 65535.0f, s.blue / 65535.0f, s.alpha / 65535.0f};
    }
    case FIT_RGBF:
    {
        const FIRGBF& s = reinterpret_cast<const FIRGBF*>(pLine)[x];
        return {s.red, s.green, s.blue, 1.0f};
    }
    case FIT_RGBAF:
    {
        const FIRGBAF& s = reinterpret_cast<const FIRGBAF*>(pLine)[x];
        return {s.red, s.green, s.blue, s.alpha};
    }
    default:
        // Types without a case, such as complex or double images, come out opaque black.
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
}
} // namespace

EyeImage::EyeImage() : m_pDef(new EyeImageDef) {}

EyeImage::~EyeImage()
{
    delete m_pDef;
}

// The old image is dropped first, so a failed load leaves no pixels and a size of 0 x 0.
bool EyeImage::Load(const char* szFileName, int /*nFlag*/)
{
    m_pDef->FreePixels();
    m_pDef->m_nWidth = 0;
    m_pDef->m_nHeight = 0;
    if (szFileName == nullptr || szFileName[0] == '\0')
        return false;

    FIBITMAP* pBitmap = LoadImageFileWithinBudget(szFileName);
    if (pBitmap == nullptr)
        return false;

    FREE_IMAGE_TYPE eType = FreeImage_GetImageType(pBitmap);
    bool bUseAlpha = false;
    if (eType == FIT_BITMAP)
    {
        // The conversion returns a separate bitmap, so the source is unloaded whether or not it
        // succeeded. Palette and low-depth images become four bytes per pixel here, as ReadPixel
        // expects.
        FIBITMAP* pConverted = FreeImage_ConvertTo32Bits(pBitmap);
        FreeImage_Unload(pBitmap);
        pBitmap = pConverted;
        if (pBitmap == nullptr)
            return false;
        bUseAlpha = FreeImage_IsTransparent(pBitmap) != FALSE;
    }

    const int nWidth = int(FreeImage_GetWidth(pBitmap));
    const int nHeight = int(FreeImage_GetHeight(pBitmap));
    Allocate(nWidth, nHeight, 4);
    unsigned char* pPixels = m_pDef->m_pPixels;

    // FreeImage keeps scan lines bottom first, as our pixel block does.
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
    {
        const BYTE* pLine = FreeImage_GetScanLine(pBitmap, y);
        for (int x = 0; x < nWidth; ++x)
        {
            const SColor sColor = ReadPixel(eType, pLine, x, bUseAlpha);
            // Each row writes only its own range, which lets rows run in parallel. The size_t
            // arithmetic keeps large images from overflowing int.
            unsigned char* pOut = pPixels + 4 * (size_t(x) + size_t(y) * size_t(nWidth));
            pOut[0] = ToByte(sColor.b);
            pOut[1] = ToByte(sColor.g);
            pOut[2] = ToByte(sColor.r);
            pOut[3] = ToByte(sColor.a);
        }
    }

    FreeImage_Unload(pBitmap);
    return true;
}

void EyeImage::Allocate(int32_t nWidth, int32_t nHeight, int32_t nChannels)
{
    m_pDef->FreePixels();
    m_pDef->m_nWidth = nWidth;
    m_pDef->m_nHeight = nHeight;
    m_pDef->m_nChannels = nChannels;
    // Negative sizes count as zero, and at least one byte is allocated, so the pointer is non-null
    // even for an empty image. The 64-bit product matters: 30000 x 20000 x 4 is 2.4 billion,
    // beyond int32_t.
    const int64_t nBytes = int64_t(std::max(nWidth, 0)) * std::max(nHeight, 0) * std::max(nChannels, 0);
    m_pDef->m_pPixels = new unsigned char[size_t(std::max<int64_t>(nBytes, 1))];
}

bool EyeImage::Resize(int32_t nWidth, int32_t nHeight)
{
    if (m_pDef->m_pPixels == nullptr || g_pSysApp == nullptr)
        return false;
    if (!ImageFitsPixelBudget(nWidth, nHeight, "resampled image"))
        return false;
    unsigned char* pResized = g_pSysApp->ResampleImage(
        m_pDef->m_nWidth, m_pDef->m_nHeight, m_pDef->m_nChannels, m_pDef->m_pPixels, nWidth, nHeight);
    if (pResized == nullptr)
        return false;
    // The old block is the resampler's input, so it is freed only once a result exists. The result
    // now belongs to this image; the channel count carries over.
    m_pDef->FreePixels();
    m_pDef->m_pPixels = pResized;
    m_pDef->m_nWidth = nWidth;
    m_pDef->m_nHeight = nHeight;
    return true;
}

int32_t EyeImage::GetWidth() const
{
    return m_pDef->m_nWidth;
}

int32_t EyeImage::GetHeight() const
{
    return m_pDef->m_nHeight;
}

int32_t EyeImage::GetChannels() const
{
    return m_pDef->m_nChannels;
}

// The image keeps ownership. The pointer goes stale after Load, Allocate or a successful Resize.
unsigned char* EyeImage::GetPixels() const
{
    return m_pDef->m_pPixels;
}

std::string EyeImage::GetFileFilter()
{
    return "Images (*.bmp *.exr *.gif *.hdr *.jpg *.jpeg *.png *.tga *.tif *.tiff);;Bitmap (*.bmp);;"
           "Direct Draw Surface (*.dds);;OpenEXR (*.exr);;Compuserve GIF (*.gif);;Radiance RGBE (*.hdr);;"
           "JPEG (*.jpg *.jpeg);;PNG (*.png);;Targa (*.tga);;TIFF (*.tif *.tiff);;All (*.*);;";
}
