// Background loading of material textures: the request queue, the worker and the image combination.
#include "assets/TextureStreamer.h"

#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"

#include <FreeImage.h>

#include <QMutexLocker>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Texels of a 16 x 16 placeholder with all its reduced levels.
constexpr int32_t c_nPlaceholderTexels = 342;

// The placeholder texel of a kind, bytes blue, green, red, alpha.
void PlaceholderTexel(int32_t nKind, uint8_t aucTexel[4])
{
    // Kind 1 is the normal map here: 128, 128, 255 in red, green, blue is a vector pointing
    // straight along blue.
    if (nKind == 1)
    {
        // A flat normal, opaque.
        aucTexel[0] = 255;
        aucTexel[1] = 128;
        aucTexel[2] = 128;
        aucTexel[3] = 255;
    }
    else
    {
        aucTexel[0] = aucTexel[1] = aucTexel[2] = 255;
        // White for all other kinds, and only kind 5 starts half transparent.
        aucTexel[3] = nKind == 5 ? 128 : 255;
    }
}

uint8_t ToByte(float fValue)
{
    const float fScaled = fValue * 255.0f;
    // Written as a negated comparison so that NaN also ends up as 0; converting NaN to an integer
    // would be undefined. Values in range are cut off, not rounded: 0.5 gives 127.
    if (!(fScaled > 0.0f))
        return 0;
    return fScaled >= 255.0f ? 255 : static_cast<uint8_t>(fScaled);
}

// The smallest power of two not below n: 600 gives 1024, 512 stays 512, and 0 or less gives 1.
int32_t NextPowerOfTwo(int32_t n)
{
    int32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Scales to the target size and brings standard images to 32 bits per pixel.
FIBITMAP* PrepareImage(FIBITMAP* pImage, int32_t nWidth, int32_t nHeight)
{
    // Takes over the bitmap passed in: whenever a step makes a new one, the old one is unloaded,
    // and the caller must use only the returned pointer. If a step fails the result is null, and
    // LoadTexture treats that image as absent.
    if (pImage == nullptr)
        return nullptr;
    if (static_cast<int32_t>(FreeImage_GetWidth(pImage)) != nWidth ||
        static_cast<int32_t>(FreeImage_GetHeight(pImage)) != nHeight)
    {
        FIBITMAP* pScaled = FreeImage_Rescale(pImage, nWidth, nHeight, FILTER_CATMULLROM);
        FreeImage_Unload(pImage);
        pImage = pScaled;
        if (pImage == nullptr)
            return nullptr;
    }
    // Only standard bitmaps are converted. The 16-bit, integer and float types keep their format,
    // and ReadTexel converts them texel by texel.
    if (FreeImage_GetImageType(pImage) == FIT_BITMAP && FreeImage_GetBPP(pImage) != 32)
    {
        FIBITMAP* pConverted = FreeImage_ConvertTo32Bits(pImage);
        FreeImage_Unload(pImage);
        pImage = pConverted;
    }
    return pImage;
}

// One texel as bytes blue, green, red, alpha, converted by the image's pixel type. Types without
// opacity read as opaque; unknown types as black.
void ReadTexel(FIBITMAP* pImage, FREE_IMAGE_TYPE eType, const uint8_t* pRow, int32_t x, uint8_t aucOut[4])
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    switch (eType)
    {
    case FIT_BITMAP:
    {
        // PrepareImage has brought standard bitmaps to 32 bits; any other depth would fall through
        // to opaque black.
        if (FreeImage_GetBPP(pImage) != 32)
            break;
        const uint8_t* p = pRow + 4 * x;
        // The FI_RGBA constants follow FreeImage's byte order on the platform, while the output
        // order is fixed.
        aucOut[0] = p[FI_RGBA_BLUE];
        aucOut[1] = p[FI_RGBA_GREEN];
        aucOut[2] = p[FI_RGBA_RED];
        aucOut[3] = p[FI_RGBA_ALPHA];
        return;
    }
    case FIT_UINT16:
        r = g = b = reinterpret_cast<const uint16_t*>(pRow)[x] / 65535.0f;
        break;
    case FIT_INT16:
        // Negative samples become 0 in ToByte.
        r = g = b = reinterpret_cast<const int16_t*>(pRow)[x] / 32767.0f;
        break;
    case FIT_UINT32:
        // Divided in double, because a float cannot hold every 32-bit integer exactly.
        r = g = b = static_cast<float>(reinterpret_cast<const uint32_t*>(pRow)[x] / 4294967296.0);
        break;
    case FIT_INT32:
        r = g = b = static_cast<float>(reinterpret_cast<const int32_t*>(pRow)[x] / 2147483648.0);
        break;
    case FIT_FLOAT:
        // Float images are not scaled to their range: what lies above 1 is clipped to 255 by
        // ToByte. The same holds for the two float colour types below.
        r = g = b = reinterpret_cast<const float*>(pRow)[x];
        break;
    case FIT_RGB16:
    {
        const FIRGB16& p = reinterpret_cast<const FIRGB16*>(pRow)[x];
        r = p.red / 65535.0f;
        g = p.green / 65535.0f;
        b = p.blue / 65535.0f;
        break;
    }
    case FIT_RGBA16:
    {
        const FIRGBA16& p = reinterpret_cast<const FIRGBA16*>(pRow)[x];
        r = p.red / 65535.0f;
        g = p.green / 65535.0f;
        b = p.blue / 65535.0f;
        a = p.alpha / 65535.0f;
        break;
    }
    case FIT_RGBF:
    {
        const FIRGBF& p = reinterpret_cast<const FIRGBF*>(pRow)[x];
        r = p.red;
        g = p.green;
        b = p.blue;
        break;
    }
    case FIT_RGBAF:
    {
        const FIRGBAF& p = reinterpret_cast<const FIRGBAF*>(pRow)[x];
        r = p.red;
        g = p.green;
        b = p.blue;
        a = p.alpha;
        break;
    }
    default:
        break;
    }
    aucOut[0] = ToByte(b);
    aucOut[1] = ToByte(g);
    aucOut[2] = ToByte(r);
    aucOut[3] = ToByte(a);
}

// Picks the byte that serves as opacity: 1 is red, 2 green, 3 blue, 4 alpha. Any other value takes
// a weighted brightness, in which pure red (255, 0, 0) gives 0.21 * 255, cut to 53.
uint8_t OpacityOf(const uint8_t aucTexel[4], int32_t nChannel)
{
    switch (nChannel)
    {
    case 1:
        return aucTexel[2];
    case 2:
        return aucTexel[1];
    case 3:
        return aucTexel[0];
    case 4:
        return aucTexel[3];
    default:
        return static_cast<uint8_t>(0.21f * aucTexel[2] + 0.72f * aucTexel[1] + 0.07f * aucTexel[0]);
    }
}

// One reduced level from the level below it (nWidth x nHeight is the new level's size).
void ReduceLevel(const uint8_t* pSource, uint8_t* pTarget, int32_t nWidth, int32_t nHeight, bool bNormalMap)
{
    // The source must be exactly twice as wide and high. That holds because LoadTexture starts
    // from powers of two and halves both sides each time.
    const int32_t nSourceWidth = nWidth * 2;
#pragma omp parallel for
    for (int32_t y = 0; y < nHeight; ++y)
    {
        for (int32_t x = 0; x < nWidth; ++x)
        {
            // The 2 x 2 source texels under one target texel. For x = 3, y = 1 and a new width of
            // 8 these are source texels 38, 39, 54 and 55, in rows 2 and 3 of a 16-wide image.
            const uint8_t* apBlock[4] = {pSource + 4 * ((2 * y) * nSourceWidth + 2 * x),
                                         pSource + 4 * ((2 * y) * nSourceWidth + 2 * x + 1),
                                         pSource + 4 * ((2 * y + 1) * nSourceWidth + 2 * x),
                                         pSource + 4 * ((2 * y + 1) * nSourceWidth + 2 * x + 1)};
            uint8_t* pOut = pTarget + 4 * (y * nWidth + x);
            float fOpacity = 0.0f;
            for (const uint8_t* p : apBlock)
                fOpacity += p[3];
            // Opacity is a plain average for both kinds of image, brought to the range 0 to 1.
            fOpacity /= 4.0f * 255.0f;
            if (bNormalMap)
            {
                // The bytes are shifted to vectors around zero, averaged and brought back to full
                // length. Averaging alone would shorten normals that point different ways.
                float afVector[3] = {0.0f, 0.0f, 0.0f};
                for (const uint8_t* p : apBlock)
                    for (int c = 0; c < 3; ++c)
                        afVector[c] += p[c] / 255.0f - 0.5f;
                for (float& f : afVector)
                    f /= 4.0f;
                const float fLength =
                    std::sqrt(afVector[0] * afVector[0] + afVector[1] * afVector[1] + afVector[2] * afVector[2]);
                for (int c = 0; c < 3; ++c)
                {
                    // Opposed normals can cancel out to length zero, and the division is skipped
                    // then.
                    const float f = fLength > 0.0f ? afVector[c] / fLength : afVector[c];
                    pOut[c] = ToByte(0.5f * f + 0.5f);
                }
            }
            else
            {
                // Averaged in squares, which keeps bright detail from going muddy.
                for (int c = 0; c < 3; ++c)
                {
                    float fSum = 0.0f;
                    for (const uint8_t* p : apBlock)
                        fSum += (p[c] / 255.0f) * (p[c] / 255.0f);
                    // Two black and two white texels give sqrt(0.5) * 255, cut to 180, where a
                    // plain mean would give 127.
                    pOut[c] = ToByte(std::sqrt(fSum / 4.0f));
                }
            }
            pOut[3] = ToByte(fOpacity);
        }
    }
}
} // namespace

int32_t STextureRequest::CountPaths() const
{
    return (m_strFirstPath.empty() ? 0 : 1) + (m_strSecondPath.empty() ? 0 : 1);
}

// ---------------------------------------------------------------------------------------------
// Streamer

CTextureStreamer::CTextureStreamer()
{
    // The signal is emitted on the worker thread, but this object belongs to the thread that
    // created it, so Qt queues the call and TextureDone runs there.
    connect(this, &CTextureStreamer::TextureLoaded, this, &CTextureStreamer::TextureDone);
}

CTextureStreamer::~CTextureStreamer()
{
    // The worker must have ended first; after that nobody else adds to the finished list, and it
    // can be emptied without its mutex.
    Stop();
    // Results nobody picked up still own their pixel buffers.
    for (STextureRequest& rRequest : m_lFinished)
        delete[] rRequest.m_pPixels;
    m_lFinished.clear();
}

void CTextureStreamer::Stop()
{
    {
        QMutexLocker cLock(&m_cQueueMutex);
        m_bStopped = true;
        // Queued requests own no pixels yet (the placeholder stays with the requester's copy).
        m_lQueue.clear();
    }
    // Waits outside the lock, because the worker needs the queue mutex to see the flag and leave
    // its loop. An image already being loaded is finished first.
    wait();
}

// An immediate request is loaded on the calling thread and holds its result on return, with no
// signal. Otherwise a copy is queued, and the caller's request leaves with a placeholder, or with
// the pixels it already had if it names a file.
void CTextureStreamer::RequestTexture(STextureRequest& rRequest, bool bImmediate)
{
    if (bImmediate)
    {
        LoadTexture(rRequest);
        return;
    }
    if (rRequest.CountPaths() > 0)
    {
        bool bStart = false;
        {
            QMutexLocker cLock(&m_cQueueMutex);
            // After Stop nothing is queued any more, but the caller still gets its placeholder.
            if (!m_bStopped)
            {
                STextureRequest sCopy = rRequest;
                // The queued copy gets its own buffer when the worker loads it.
                sCopy.m_pPixels = nullptr;
                m_lQueue.push_back(sCopy);
                // The flag changes only under the queue mutex, and run clears it in the same
                // locked stretch in which it finds the queue empty. So a new request is either
                // seen by the running worker or starts a new one.
                if (!m_bWorkerActive)
                {
                    m_bWorkerActive = true;
                    bStart = true;
                }
            }
        }
        if (bStart)
        {
            // A worker that has just found the queue empty may still be returning from run.
            wait();
            // Starting a thread that is still running does nothing, so without the wait above the
            // request could stay queued with the flag set and no worker.
            start(QThread::InheritPriority);
        }
    }
    else
    {
        // Without a path there is nothing to load, so old pixels are replaced by the placeholder.
        delete[] rRequest.m_pPixels;
        rRequest.m_pPixels = nullptr;
    }
    if (rRequest.m_pPixels == nullptr)
    {
        rRequest.m_fWidth = 16.0f;
        rRequest.m_fHeight = 16.0f;
        // 16 x 16 with its levels down to 1 x 1 needs 256 + 64 + 16 + 4 + 1 = 341 texels. All
        // texels are equal, so the levels need no reduction.
        rRequest.m_pPixels = new uint8_t[c_nPlaceholderTexels * 4];
        rRequest.m_uiPixelBytes = size_t(c_nPlaceholderTexels) * 4u;
        uint8_t aucTexel[4];
        PlaceholderTexel(rRequest.m_nKind, aucTexel);
        for (int32_t i = 0; i < c_nPlaceholderTexels; ++i)
            std::memcpy(rRequest.m_pPixels + 4 * i, aucTexel, 4);
    }
}

bool CTextureStreamer::TakeLoadedTexture(STextureRequest& rOut)
{
    QMutexLocker cLock(&m_cFinishedMutex);
    if (m_lFinished.empty())
        return false;
    // The pixel buffer passes to the caller with the request: once it is off the list, the
    // destructor no longer frees it.
    rOut = m_lFinished.front();
    m_lFinished.pop_front();
    return true;
}

bool CTextureStreamer::GetProgress(float* pfProgress)
{
    if (pfProgress != nullptr)
    {
        QMutexLocker cLock(&m_cQueueMutex);
        // An empty queue gives 1, 25 waiting requests give 1 - 50 / 125 = 0.6, and 100 or more
        // give 0. The image being loaded has already left the queue, so progress can be 1 while
        // the return value still says the worker runs.
        const float n = static_cast<float>(m_lQueue.size());
        *pfProgress = std::clamp(1.0f - 2.0f * n / (n + 100.0f), 0.0f, 1.0f);
    }
    return isRunning();
}

int32_t CTextureStreamer::GetQueuedCount()
{
    QMutexLocker cLock(&m_cQueueMutex);
    return static_cast<int32_t>(m_lQueue.size());
}

void CTextureStreamer::TextureDone()
{
    if (g_pSysApp == nullptr)
        return;
    g_pSysApp->RequestRedraw();
    g_pSysApp->RequestMaterialPaneRefresh();
}

void CTextureStreamer::run()
{
    QThread::usleep(10);
    // The mutex is held whenever the loop condition is tested and released only while an image is
    // loaded, so requests can be added meanwhile. Sorting again each round puts those in their
    // place, and equal requests keep their order of arrival.
    m_cQueueMutex.lock();
    while (!m_lQueue.empty() && !m_bStopped)
    {
        // Plain textures before normal maps and the rest, single images before combined ones.
        m_lQueue.sort(
            [](const STextureRequest& a, const STextureRequest& b)
            { return a.m_nKind != b.m_nKind ? a.m_nKind < b.m_nKind : a.CountPaths() < b.CountPaths(); });
        STextureRequest sRequest = m_lQueue.front();
        m_lQueue.pop_front();
        m_cQueueMutex.unlock();

        LoadTexture(sRequest);
        {
            // Stored before the signal is emitted, so whoever reacts to it finds the result.
            QMutexLocker cLock(&m_cFinishedMutex);
            m_lFinished.push_back(sRequest);
        }
        emit TextureLoaded();
        m_cQueueMutex.lock();
    }
    m_bWorkerActive = false;
    m_cQueueMutex.unlock();
}

// ---------------------------------------------------------------------------------------------
// Loading

void CTextureStreamer::LoadTexture(STextureRequest& rRequest)
{
    // Set even when a file cannot be read: it means the attempt is over, and the two failure flags
    // tell how it went.
    rRequest.m_bLoaded = true;
    FIBITMAP* apImages[2] = {nullptr, nullptr};
    const std::string* apPaths[2] = {&rRequest.m_strFirstPath, &rRequest.m_strSecondPath};
    bool* apFailed[2] = {&rRequest.m_bFirstFailed, &rRequest.m_bSecondFailed};
    float* apWidths[2] = {&rRequest.m_fFirstWidth, &rRequest.m_fSecondWidth};
    float* apHeights[2] = {&rRequest.m_fFirstHeight, &rRequest.m_fSecondHeight};
    for (int i = 0; i < 2; ++i)
    {
        // An empty path is no failure, just an image that is not wanted.
        if (apPaths[i]->empty())
            continue;
        apImages[i] = LoadImageFileWithinBudget(apPaths[i]->c_str());
        if (apImages[i] == nullptr)
        {
            *apFailed[i] = true;
            continue;
        }
        *apWidths[i] = static_cast<float>(FreeImage_GetWidth(apImages[i]));
        *apHeights[i] = static_cast<float>(FreeImage_GetHeight(apImages[i]));
    }

    // Both images are brought to one common size, the larger of each side and at least 16, so that
    // one x and y addresses the same place in both.
    const float e = std::max({apImages[0] ? rRequest.m_fFirstWidth : 0.0f,
                              apImages[1] ? rRequest.m_fSecondWidth : 0.0f, 16.0f});
    const float f = std::max({apImages[0] ? rRequest.m_fFirstHeight : 0.0f,
                              apImages[1] ? rRequest.m_fSecondHeight : 0.0f, 16.0f});
    // Scales down only, with one factor for both sides, and then rounds each side up. A 3000 x
    // 1500 image with a limit of 2048 becomes 2048 x 1024; a 600 x 300 one becomes 1024 x 512.
    const float s = std::min(static_cast<float>(rRequest.m_nSizeLimit) / std::max(e, f), 1.0f);
    const int32_t nWidth = NextPowerOfTwo(static_cast<int32_t>(e * s));
    const int32_t nHeight = NextPowerOfTwo(static_cast<int32_t>(f * s));

#pragma omp parallel for
    for (int i = 0; i < 2; ++i)
        apImages[i] = PrepareImage(apImages[i], nWidth, nHeight);

    // Each level has a quarter of the texels of the one before, so all together stay below 4/3 of
    // the full image. For 256 x 256 that reserves 87381 texels, and the levels down to 16 x 16 use
    // 87296.
    const int64_t nTexels = 4LL * nWidth * nHeight / 3;
    delete[] rRequest.m_pPixels;
    rRequest.m_pPixels = new uint8_t[static_cast<size_t>(std::max<int64_t>(nTexels, 1)) * 4];
    rRequest.m_uiPixelBytes = static_cast<size_t>(std::max<int64_t>(nTexels, 1)) * 4;
    uint8_t* pPixels = rRequest.m_pPixels;

    uint8_t aucDefault[4];
    // The colour used when there is no first image, for example when only an opacity file is named
    // or the colour file failed.
    if (rRequest.m_nKind == 1)
    {
        aucDefault[0] = 255;
        aucDefault[1] = 128;
        aucDefault[2] = 128;
    }
    else
        aucDefault[0] = aucDefault[1] = aucDefault[2] = 255;
    aucDefault[3] = 255;

    FIBITMAP* pColor = apImages[0];
    FIBITMAP* pOpacity = apImages[1];
    const FREE_IMAGE_TYPE eColorType = pColor ? FreeImage_GetImageType(pColor) : FIT_UNKNOWN;
    const FREE_IMAGE_TYPE eOpacityType = pOpacity ? FreeImage_GetImageType(pOpacity) : FIT_UNKNOWN;
    const int32_t nChannel = rRequest.m_nAlphaChannel;
    float fMinimum = FLT_MAX, fMaximum = 0.0f;
    double dSum = 0.0;
#pragma omp parallel
    {
        // Each thread gathers its own figures and merges them once in the critical section, which
        // avoids locking per texel.
        float fThreadMinimum = FLT_MAX, fThreadMaximum = 0.0f;
        double dThreadSum = 0.0;
#pragma omp for
        for (int32_t y = 0; y < nHeight; ++y)
        {
            // FreeImage counts scan lines from the bottom, so the buffer begins with the bottom
            // row of the picture.
            const uint8_t* pColorRow = pColor ? FreeImage_GetScanLine(pColor, y) : nullptr;
            const uint8_t* pOpacityRow = pOpacity ? FreeImage_GetScanLine(pOpacity, y) : nullptr;
            for (int32_t x = 0; x < nWidth; ++x)
            {
                uint8_t* pOut = pPixels + 4 * (static_cast<size_t>(y) * nWidth + x);
                uint8_t aucTexel[4];
                if (pColorRow != nullptr)
                    ReadTexel(pColor, eColorType, pColorRow, x, aucTexel);
                else
                    std::memcpy(aucTexel, aucDefault, 4);
                pOut[0] = aucTexel[0];
                pOut[1] = aucTexel[1];
                pOut[2] = aucTexel[2];
                // Opacity comes from the second image only; an alpha channel in the colour image
                // is not used. Without a second image every texel is opaque.
                uint8_t ucOpacity = 255;
                if (pOpacityRow != nullptr)
                {
                    ReadTexel(pOpacity, eOpacityType, pOpacityRow, x, aucTexel);
                    ucOpacity = OpacityOf(aucTexel, nChannel);
                }
                pOut[3] = ucOpacity;
                const float fOpacity = ucOpacity / 255.0f;
                fThreadMinimum = std::min(fThreadMinimum, fOpacity);
                fThreadMaximum = std::max(fThreadMaximum, fOpacity);
                // Summed in double, since a float sum would stop growing by ones at 16777216, the
                // texel count of a 4096 x 4096 image.
                dThreadSum += fOpacity;
            }
        }
#pragma omp critical
        {
            fMinimum = std::min(fMinimum, fThreadMinimum);
            fMaximum = std::max(fMaximum, fThreadMaximum);
            dSum += dThreadSum;
        }
    }
    rRequest.m_fWidth = static_cast<float>(nWidth);
    rRequest.m_fHeight = static_cast<float>(nHeight);
    rRequest.m_fMinimumOpacity = fMinimum;
    rRequest.m_fMaximumOpacity = fMaximum;
    rRequest.m_fMeanOpacity = static_cast<float>(dSum / (static_cast<double>(nWidth) * nHeight));
    // Unloaded only now, because the scan line pointers above point into these images.
    for (FIBITMAP* pImage : apImages)
        if (pImage != nullptr)
            FreeImage_Unload(pImage);

    // Reduced levels follow each other directly behind the full image.
    uint8_t* pLevel = pPixels;
    int32_t w = nWidth, h = nHeight;
    // Both sides of a new level must stay above 8, which for powers of two means at least 16. 256
    // x 64 gives 128 x 32 and 64 x 16 and then ends.
    while (w / 2 > 8 && h / 2 > 8)
    {
        // Computed before w and h are halved, as it needs the size of the current level;
        // ReduceLevel then expects the size of the new one.
        uint8_t* pNext = pLevel + 4 * static_cast<size_t>(w) * h;
        w /= 2;
        h /= 2;
        ReduceLevel(pLevel, pNext, w, h, rRequest.m_nKind == 1);
        pLevel = pNext;
    }
}
