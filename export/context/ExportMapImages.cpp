// Material maps as float images: each used map of a material is loaded from its library image (or
// made of its constant colour), brought to one common size and given the map's adjustments, so that
// texture packing and the material files' textures hold exactly what the viewport shows.

#include "export/context/ExportContext.h"

#include "export/context/FloatMemo.h"
#include "export/context/ImageBands.h"

#include "eye/EyeImageBudget.h"
#include "model/graph/AffinityLoop.h"

#include <FreeImage.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace
{
// The sRGB curve, for example 0.5 to about 0.735. It does not clamp: values above 1 stay above 1
// and negative ones stay negative on the straight part, so a caller that needs 0 to 1 clamps the
// result.
float LinearToSrgb(float c)
{
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(std::max(c, 0.0f), 1.0f / 2.4f) - 0.055f;
}

// The common size of a material's map images: at least 4 x 4; unless billboard-like, limited to the
// maximum texture size and, for games, each side rounded up to a power of two.
std::pair<int, int> MapImageSize(int W, int H, int nMaxSize, bool bGame, bool bKeepSize)
{
    // When no image was loaded both sides arrive as 0, and this gives constant-colour maps a real
    // size of 4 x 4.
    W = std::max(W, 4);
    H = std::max(H, 4);
    if (bKeepSize)
        return {W, H};
    // A maximum of 0 or less means no limit.
    if (nMaxSize > 0)
    {
        // One factor from the longer side keeps the proportions, and the cap at 1 prevents
        // enlarging. With a limit of 2048, 4096 x 1024 gets 0.5 and becomes 2048 x 512.
        const float s = std::min(float(nMaxSize) / float(std::max(W, H)), 1.0f);
        // The product is cut to a whole number, so a thin image could lose its short side: 4096 x
        // 4 at a limit of 512 would give a height of 0 and is held at 1.
        W = std::max(1, static_cast<int>(float(W) * s));
        H = std::max(1, static_cast<int>(float(H) * s));
    }
    if (bGame)
    {
        // The smallest power of two not below n: 600 gives 1024 and 512 stays. Stopping at 1 << 30
        // keeps the shift from overflowing an int.
        const auto NextPowerOfTwo = [](int n)
        {
            int p = 1;
            while (p < n && p < (1 << 30))
                p <<= 1;
            return p;
        };
        W = NextPowerOfTwo(W);
        H = NextPowerOfTwo(H);
    }
    return {W, H};
}

// Map numbers whose constant colour is used as a full sRGB colour and which may carry the
// to-linear flag. Of the other maps' colours LoadMaterialMaps reads just x.
bool IsColorMap(int n)
{
    return n == 0 || n == 4 || n == 6 || n == 10 || n == 11;
}

// Hue, saturation and value, with the hue as a fraction of a full turn. A grey has no hue; it
// returns early with hue and saturation 0, which also avoids dividing by a zero delta.
void RgbToHsv(const float* p, float* hsv)
{
    const float V = std::max({p[0], p[1], p[2]});
    const float fDelta = V - std::min({p[0], p[1], p[2]});
    if (fDelta == 0.0f)
    {
        hsv[0] = hsv[1] = 0.0f;
        hsv[2] = V;
        return;
    }
    // Each term measures how far a channel lies below the maximum. For (1, 0.5, 0) they are 0.5,
    // 0.5833 and 0.6667, and since red is the maximum the hue is 0.6667 - 0.5833 = 0.0833, or 30
    // degrees.
    const float dR = ((V - p[0]) / 6.0f + fDelta / 2.0f) / fDelta;
    const float dG = ((V - p[1]) / 6.0f + fDelta / 2.0f) / fDelta;
    const float dB = ((V - p[2]) / 6.0f + fDelta / 2.0f) / fDelta;
    float h = 0.0f;
    // Exact comparison works because V is a copy of one of the channels. On a tie red goes before
    // green and green before blue.
    if (p[0] == V)
        h = dB - dG;
    else if (p[1] == V)
        h = dR + 1.0f / 3.0f - dB;
    else
        h = dG + 2.0f / 3.0f - dR;
    // Brings the hue back into one turn: (1, 0, 0.5) first gives -0.0833 and ends as 0.9167.
    if (h < 0.0f)
        h += 1.0f;
    if (h > 1.0f)
        h -= 1.0f;
    hsv[0] = h;
    // With no negative channel, a delta above zero means V is above zero as well, so the division
    // holds.
    hsv[1] = fDelta / V;
    hsv[2] = V;
}

// The inverse of RgbToHsv. The whole part of the hue is dropped, so 1 and 0 are the same red.
void HsvToRgb(const float* hsv, float* p)
{
    if (hsv[1] == 0.0f)
    {
        p[0] = p[1] = p[2] = hsv[2];
        return;
    }
    const float h = (hsv[0] - std::floor(hsv[0])) * 6.0f;
    // A hue just below a full turn may round up to 6 when multiplied; the limit keeps the index
    // inside the six sectors.
    const int i = std::min(static_cast<int>(h), 5);
    const float f = h - float(i), v = hsv[2], s = hsv[1];
    // Within a sector, a is the lowest channel, b the falling one and c the rising one. Hue 1/12
    // at full saturation and value gives sector 0, f = 0.5 and c = 0.5, so the result is (1, 0.5,
    // 0).
    const float a = v * (1.0f - s), b = v * (1.0f - s * f), c = v * (1.0f - s * (1.0f - f));
    const float aafSectors[6][3] = {{v, c, a}, {b, v, a}, {a, v, c}, {a, b, v}, {c, a, v}, {v, a, b}};
    std::copy_n(aafSectors[i], 3, p);
}

// The adjustments of a map's texels that need no look-up: everything but the colour conversions,
// the tint and the colour variation.
struct SAdjustment
{
    // May be set only when m_fMax is above m_fMin, because AdjustRun divides by their difference.
    bool m_bNormalised = false;
    // Extremes over all three channels together, so normalising stretches the channels by the same
    // amount and keeps their relation.
    float m_fMin = 0.0f, m_fMax = 1.0f;
    bool m_abInvert[3] = {false, false, false};
    // Brightness is added, contrast scales around 0.5, and saturation scales the distance from the
    // texel's luma. The defaults leave a value unchanged.
    float m_fBrightness = 0.0f, m_fContrast = 1.0f, m_fSaturation = 1.0f;
    float m_afShift[3] = {0.0f, 0.0f, 0.0f};
    // The output is the clamped value times m_fRange plus m_fRangeMin. A negative range is
    // possible, when the map's maximum is below its minimum, and reverses the map.
    float m_fRangeMin = 0.0f, m_fRange = 1.0f;
    // Divides the third component of a normal, so it must not be zero; LoadMaterialMaps keeps it
    // at 0.001 or more.
    float m_fNormalStrength = 1.0f;
};

// Every byte's value as a float, byte / 255.
struct SByteFloats
{
    SByteFloats()
    {
        for (int i = 0; i < 256; ++i)
            m_af[i] = static_cast<float>(i) / 255.0f;
    }
    float m_af[256];
};
// Filled by its constructor and only read afterwards, so the bands can share it without a lock.
const SByteFloats c_sByteFloats;

// The texels of one run at a time.
constexpr int c_nRun = 64;

// Clamping by comparisons the processor does without branching, four at a time or one: the same
// result as std::clamp, also for a NaN (kept) and a negative zero (kept).
inline __m128 Clamp01x4(__m128 v)
{
    // The value has to be the second operand of both instructions, since they return the second
    // one when either is a NaN or when both are zeros. With the operands swapped a NaN would turn
    // into 0.
    return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v));
}
inline float Clamp01(float f)
{
    // The single-value form of the same instructions with the same operand order, so texels left
    // over after the groups of four are clamped exactly like the rest.
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(1.0f), _mm_max_ss(_mm_setzero_ps(), _mm_set_ss(f))));
}

// The arithmetic of the adjustments over a run of texels, one array per channel: a normal map is
// renormalised and ends clamped; a colour is left after its range, for its conversion and tint.
template <bool bNormalMap>
void AdjustRun(const SAdjustment& a, float* __restrict pR, float* __restrict pG, float* __restrict pB,
               int nCount)
{
    // The settings are copied to locals so that writes through the channel pointers cannot force
    // them to be read again. __restrict promises that the three arrays do not overlap, which a
    // caller has to honour.
    const bool bNormalised = a.m_bNormalised;
    const float fMin = a.m_fMin, fMax = a.m_fMax;
    const bool bInvertR = a.m_abInvert[0], bInvertG = a.m_abInvert[1], bInvertB = a.m_abInvert[2];
    const float fBrightness = a.m_fBrightness, k = a.m_fContrast, fSaturation = a.m_fSaturation;
    const float fShiftR = a.m_afShift[0], fShiftG = a.m_afShift[1], fShiftB = a.m_afShift[2];
    const float fRangeMin = a.m_fRangeMin, fRange = a.m_fRange, fNormalStrength = a.m_fNormalStrength;
    // Each step is a loop of its own that has no branches in it.
    if (bNormalised)
        for (float* pChannel : {pR, pG, pB})
            for (int t = 0; t < nCount; ++t)
                pChannel[t] = (pChannel[t] - fMin) / (fMax - fMin);
    const bool abInvert[3] = {bInvertR, bInvertG, bInvertB};
    float* const apChannels[3] = {pR, pG, pB};
    // Inversion follows normalisation, so it turns the stretched value: 0.25 becomes 0.75.
    for (int c = 0; c < 3; ++c)
        if (abInvert[c])
            for (int t = 0; t < nCount; ++t)
                apChannels[c][t] = 1.0f - apChannels[c][t];
#pragma omp simd
    // From here until the saturation step the values are centred on zero. With brightness 0.1 and
    // contrast 2, 0.7 becomes (0.2 + 0.1) * 2 = 0.6. Blue of a normal map is not scaled, so
    // contrast changes the slope of the normal through red and green alone.
    for (int t = 0; t < nCount; ++t)
    {
        pR[t] = (pR[t] - 0.5f + fBrightness) * k;
        pG[t] = (pG[t] - 0.5f + fBrightness) * k;
        pB[t] = pB[t] - 0.5f + fBrightness;
        if constexpr (!bNormalMap)
            pB[t] *= k;
    }
    if constexpr (bNormalMap)
        for (int t = 0; t < nCount; ++t)
        {
            float r = pR[t], g = pG[t], b = pB[t];
            // Brings the vector to unit length and then halves it, which puts it back in the
            // centred range: (0.3, 0, 0.4) has length 0.5, becomes (0.6, 0, 0.8) and is stored as
            // (0.3, 0, 0.4). A zero vector stays zero instead of being divided by its length.
            const float fLength = std::sqrt(r * r + g * g + b * b);
            if (fLength != 0.0f)
            {
                r = r / fLength;
                g = g / fLength;
                b = b / fLength;
            }
            pR[t] = r * 0.5f;
            pG[t] = g * 0.5f;
            pB[t] = b * 0.5f;
        }
    // Shared by the two loops that follow: the first takes groups of four, and the second goes on
    // from where it stopped.
    int t = 0;
    {
        const __m128 vHalf = _mm_set1_ps(0.5f), vSaturation = _mm_set1_ps(fSaturation);
        const __m128 vRange = _mm_set1_ps(fRange), vRangeMin = _mm_set1_ps(fRangeMin);
        const __m128 vShiftR = _mm_set1_ps(fShiftR), vShiftG = _mm_set1_ps(fShiftG),
                     vShiftB = _mm_set1_ps(fShiftB);
        // The weights add up to one, so a grey texel equals its own luma and the saturation leaves
        // it as it is.
        const __m128 vLR = _mm_set1_ps(0.299f), vLG = _mm_set1_ps(0.587f), vLB = _mm_set1_ps(0.114f);
        for (; t + 4 <= nCount; t += 4)
        {
            const __m128 r = _mm_add_ps(_mm_loadu_ps(pR + t), vHalf);
            const __m128 g = _mm_add_ps(_mm_loadu_ps(pG + t), vHalf);
            const __m128 b = _mm_add_ps(_mm_loadu_ps(pB + t), vHalf);
            const __m128 L =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(vLR, r), _mm_mul_ps(vLG, g)), _mm_mul_ps(vLB, b));
            const auto Channel = [&](__m128 x, __m128 vShift)
            {
                // Moves the channel away from the luma or towards it, then adds the tint shift. A
                // saturation factor of 0 leaves the luma alone, 1 the channel itself.
                const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, L), vSaturation), L), vShift);
                // The inner clamp comes before the range is applied, so an overshoot from contrast
                // or saturation cannot pass the map's own minimum and maximum; the outer one holds
                // the result in 0 to 1.
                return Clamp01x4(_mm_add_ps(_mm_mul_ps(Clamp01x4(q), vRange), vRangeMin));
            };
            _mm_storeu_ps(pR + t, Channel(r, vShiftR));
            _mm_storeu_ps(pG + t, Channel(g, vShiftG));
            _mm_storeu_ps(pB + t, Channel(b, vShiftB));
        }
    }
    // Handles the last one to three texels of a run with the same steps in the same order as the
    // groups of four. A change to either loop has to be made in both.
    for (; t < nCount; ++t)
    {
        const float r = pR[t] + 0.5f, g = pG[t] + 0.5f, b = pB[t] + 0.5f;
        const float L = 0.299f * r + 0.587f * g + 0.114f * b;
        pR[t] = Clamp01(Clamp01((r - L) * fSaturation + L + fShiftR) * fRange + fRangeMin);
        pG[t] = Clamp01(Clamp01((g - L) * fSaturation + L + fShiftG) * fRange + fRangeMin);
        pB[t] = Clamp01(Clamp01((b - L) * fSaturation + L + fShiftB) * fRange + fRangeMin);
    }
    if constexpr (bNormalMap)
        for (int t = 0; t < nCount; ++t)
        {
            // Saturation and range have changed the vector's length, so it is centred and
            // normalised again. Dividing blue by the strength tilts the normal: at strength 2,
            // (0.3, 0, 0.4) becomes (0.3, 0, 0.2), then about (0.832, 0, 0.555), and is stored as
            // (0.916, 0.5, 0.777).
            float r = pR[t] - 0.5f, g = pG[t] - 0.5f, b = pB[t] - 0.5f;
            b /= fNormalStrength;
            const float fLength = std::sqrt(r * r + g * g + b * b);
            if (fLength != 0.0f)
            {
                r = r / fLength;
                g = g / fLength;
                b = b / fLength;
            }
            pR[t] = Clamp01(r * 0.5f + 0.5f);
            pG[t] = Clamp01(g * 0.5f + 0.5f);
            pB[t] = Clamp01(b * 0.5f + 0.5f);
        }
}

// The file a map reads: an export copy keeps the library file apart from its export name.
std::string MapSourceFile(const CAssets::SMaterial& rMaterial, int n)
{
    // The cast gives null for a plain library material, which then uses the file name in its map.
    // So does an export copy whose source file is empty.
    const auto* pExport = dynamic_cast<const SExportMaterial*>(&rMaterial);
    if (pExport != nullptr && !pExport->m_astrSourceFiles[static_cast<size_t>(n)].empty())
        return pExport->m_astrSourceFiles[static_cast<size_t>(n)];
    return rMaterial.m_aMaps[n].m_strTexFilename;
}

// The image as RGBA floats of the given size; null when it cannot be read.
FIBITMAP* LoadMapBitmap(const std::string& strFile)
{
    // The caller owns the returned bitmap and has to unload it. An unknown format is treated like
    // an unreadable file.
    const FREE_IMAGE_FORMAT eFormat = ReadableImageFormat(strFile.c_str());
    if (eFormat == FIF_UNKNOWN)
        return nullptr;
    // Rotating a JPEG by its EXIF entry can exchange width and height, so it is done on loading,
    // before the common size is measured.
    const int nFlags =
        eFormat == FIF_JPEG ? JPEG_ACCURATE | JPEG_EXIFROTATE : (eFormat == FIF_ICO ? ICO_MAKEALPHA : 0);
    return LoadImageWithinBudget(strFile.c_str(), eFormat, nFlags);
}
// A grey image of signed 16-bit or 32-bit integer pixels as float grey, scaled as the other readers
// of images scale them (the image library's float conversion takes none of the three); null for
// other image types.
FIBITMAP* IntegerGreyToFloat(FIBITMAP* pBitmap)
{
    // Null also means that no conversion was needed, so the caller tests the result and passes
    // other types to the library directly. A returned bitmap is a new one that the caller unloads.
    const FREE_IMAGE_TYPE eType = FreeImage_GetImageType(pBitmap);
    if (eType != FIT_INT16 && eType != FIT_UINT32 && eType != FIT_INT32)
        return nullptr;
    const unsigned W = FreeImage_GetWidth(pBitmap), H = FreeImage_GetHeight(pBitmap);
    FIBITMAP* pFloat = FreeImage_AllocateT(FIT_FLOAT, static_cast<int>(W), static_cast<int>(H));
    if (pFloat == nullptr)
        return nullptr;
    for (unsigned y = 0; y < H; ++y)
    {
        // Rows may be padded, and differently in the two bitmaps, so both addresses are fetched
        // anew for every row.
        const BYTE* pIn = FreeImage_GetScanLine(pBitmap, static_cast<int>(y));
        float* pOut = reinterpret_cast<float*>(FreeImage_GetScanLine(pFloat, static_cast<int>(y)));
        // The 32-bit types are divided as doubles and rounded once, as a float cannot hold all
        // their digits. An unsigned 2147483648 gives 0.5; negative pixels of the signed types stay
        // negative.
        for (unsigned x = 0; x < W; ++x)
            pOut[x] = eType == FIT_INT16
                          ? static_cast<float>(reinterpret_cast<const int16_t*>(pIn)[x]) / 32767.0f
                      : eType == FIT_UINT32
                          ? static_cast<float>(reinterpret_cast<const uint32_t*>(pIn)[x] / 4294967296.0)
                          : static_cast<float>(reinterpret_cast<const int32_t*>(pIn)[x] / 2147483648.0);
    }
    return pFloat;
}
} // namespace

// Works in two passes, because the common size is known only after every image has been opened.
// rImages runs parallel to vMaps; an entry with an invalid map number, or whose image could not be
// produced, keeps no texels. A required map that fails makes the result false, but the other maps
// are still processed.
bool CExportContext::LoadMaterialMaps(const CAssets::SMaterial& rMaterial, const std::vector<int>& vMaps,
                                      bool bAllowMissing, std::vector<SMapImage>& rImages)
{
    const SExportOptions& o = m_sOptions;
    // These materials keep the size of their images: neither the maximum texture size nor the
    // power-of-two rounding applies to them.
    const bool bKeepSize = rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos ||
                           rMaterial.m_nID == 12345 || rMaterial.m_nID == 23456;
    rImages.assign(vMaps.size(), SMapImage());
    std::vector<FIBITMAP*> vBitmaps(vMaps.size(), nullptr);
    int W = 0, H = 0;
    for (size_t i = 0; i < vMaps.size(); ++i)
    {
        const int n = vMaps[i];
        if (n < 0 || n >= CAssets::eMapCount)
            continue;
        const CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[n];
        const std::string strFile = MapSourceFile(rMaterial, n);
        // A map that is switched off or has no file keeps a null bitmap, which the second pass
        // turns into a constant colour or a failure.
        if ((rMap.m_uiFlags & CAssets::c_uiTexEnabled) == 0 || strFile.empty())
            continue;
        vBitmaps[i] = LoadMapBitmap(strFile);
        if (vBitmaps[i] != nullptr)
        {
            // Width and height are collected separately, so images of 1024 x 256 and 512 x 512
            // give a common size of 1024 x 512.
            W = std::max(W, static_cast<int>(FreeImage_GetWidth(vBitmaps[i])));
            H = std::max(H, static_cast<int>(FreeImage_GetHeight(vBitmaps[i])));
        }
    }
    const std::pair<int, int> sSize = MapImageSize(W, H, o.m_nTextureMaxSize, o.m_bGame, bKeepSize);
    W = sSize.first;
    H = sSize.second;

    bool bResult = true;
    // Raw maps skip the adjustments, tint and variation; the conversion to linear and the two
    // flips still apply. Outside games the unwrap option covers every material, in a game export
    // just those listed in m_mapUnwrapMaterials.
    const bool bRaw =
        o.m_bTextureUnwrapUVs && (!o.m_bGame || m_mapUnwrapMaterials.count(rMaterial.m_nID) != 0);
    for (size_t i = 0; i < vMaps.size(); ++i)
    {
        const int n = vMaps[i];
        if (n < 0 || n >= CAssets::eMapCount)
            continue;
        const CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[n];
        const bool bColor = IsColorMap(n);
        const bool bToLinear = bColor && (rMap.m_uiFlags & CAssets::c_uiTexToLinear) != 0;
        // The fill colour when there is no image, and also the tint factor when there is one.
        // Colour maps use all three components in linear form, map 2 gets the flat normal (0.5,
        // 0.5, 1), and the others repeat x as a grey.
        float afDefault[3] = {rMap.m_vColor.x, rMap.m_vColor.x, rMap.m_vColor.x};
        if (bColor)
            for (int c = 0; c < 3; ++c)
                afDefault[c] = SrgbToLinear(rMap.m_vColor[c]);
        else if (n == 2)
            afDefault[0] = 0.5f, afDefault[1] = 0.5f, afDefault[2] = 1.0f;

        SMapImage& rImage = rImages[i];
        rImage.m_nChannels = 3;
        FIBITMAP* pBitmap = vBitmaps[i];
        if (pBitmap == nullptr)
        {
            // The loop goes on after a failure rather than returning, so the bitmaps loaded for
            // the other maps still reach the unloading at the end.
            if (!bAllowMissing)
            {
                bResult = false;
                continue;
            }
            // A constant map is filled out to the full common size, so it can be combined texel by
            // texel with the others.
            rImage.m_nWidth = W;
            rImage.m_nHeight = H;
            rImage.m_vTexels.resize(static_cast<size_t>(W) * static_cast<size_t>(H) * 3);
            const float afFill[3] = {bToLinear ? rMap.m_vColor.x : afDefault[0],
                                     bToLinear ? rMap.m_vColor.y : afDefault[1],
                                     bToLinear ? rMap.m_vColor.z : afDefault[2]};
            for (size_t t = 0; t < rImage.m_vTexels.size(); ++t)
                rImage.m_vTexels[t] = afFill[t % 3];
            // Packing converts colours back to sRGB at the end; a plain colour goes the same way.
            if (bToLinear && m_bTexturePackingActive && n != 2)
                for (float& f : rImage.m_vTexels)
                    f = std::clamp(LinearToSrgb(SrgbToLinear(f)), 0.0f, 1.0f);
            continue;
        }
        // Everything is read as RGBA floats: 8- and 16-bit, integer and float images alike. An 8-bit
        // image of the common size is read from its bytes (each byte / 255, as the image library's
        // float conversion gives it); any other is converted, and rescaled, by the library.
        const bool bTransparent = FreeImage_IsTransparent(pBitmap) != 0;
        const bool bStandard = FreeImage_GetImageType(pBitmap) == FIT_BITMAP;
        // A 24-bit image of the common size is read as it is (its alpha would be one everywhere).
        const unsigned uiBits = bStandard ? FreeImage_GetBPP(pBitmap) : 0u;
        const bool bOwnSize = static_cast<int>(FreeImage_GetWidth(pBitmap)) == W &&
                              static_cast<int>(FreeImage_GetHeight(pBitmap)) == H;
        // p32 may be the loaded bitmap itself or a converted copy. Only a copy may be unloaded
        // here, because pBitmap is released with vBitmaps at the end; hence the repeated
        // comparison of the two.
        FIBITMAP* p32 = !bStandard                                   ? nullptr
                        : uiBits == 32 || (uiBits == 24 && bOwnSize) ? pBitmap
                                                                     : FreeImage_ConvertTo32Bits(pBitmap);
        // The step between pixels in a byte row: 3 only when a 24-bit image is read in place.
        const size_t uiTexelBytes = p32 == pBitmap && uiBits == 24 ? 3 : 4;
        // Compared again on p32, as the conversion keeps the size: a 32-bit image of another size
        // still has to go through floats and be rescaled.
        const bool bBytes = p32 != nullptr && static_cast<int>(FreeImage_GetWidth(p32)) == W &&
                            static_cast<int>(FreeImage_GetHeight(p32)) == H;
        FIBITMAP* pFloat = nullptr;
        if (!bBytes)
        {
            if (bStandard)
                pFloat = p32 != nullptr ? FreeImage_ConvertToRGBAF(p32) : nullptr;
            else if (FIBITMAP* pGrey = IntegerGreyToFloat(pBitmap))
            {
                pFloat = FreeImage_ConvertToRGBAF(pGrey);
                FreeImage_Unload(pGrey);
            }
            else
                pFloat = FreeImage_ConvertToRGBAF(pBitmap);
            if (pFloat != nullptr && (static_cast<int>(FreeImage_GetWidth(pFloat)) != W ||
                                      static_cast<int>(FreeImage_GetHeight(pFloat)) != H))
            {
                // Rescaling returns a new bitmap, so the old one is freed straight away. A null
                // result is handled below like a failed conversion. This filter can overshoot 0 to
                // 1 slightly; the clamps of AdjustRun take that back when they run.
                FIBITMAP* pScaled = FreeImage_Rescale(pFloat, W, H, FILTER_CATMULLROM);
                FreeImage_Unload(pFloat);
                pFloat = pScaled;
            }
        }
        if (!bBytes && pFloat == nullptr)
        {
            if (p32 != nullptr && p32 != pBitmap)
                FreeImage_Unload(p32);
            // An image that loads but cannot be converted counts against the result only when
            // missing maps are not allowed. Its entry stays without texels.
            bResult = bResult && bAllowMissing;
            continue;
        }
        rImage.m_nWidth = W;
        rImage.m_nHeight = H;
        rImage.m_vTexels.resize(static_cast<size_t>(W) * static_cast<size_t>(H) * 3);
        // The extremes serve only the normalisation.
        const bool bNormalise = (rMap.m_uiFlags & (1u << 2)) != 0;
        // Rows are stored from the bottom, as the image library and OpenGL keep them. Every texel is
        // its own work (the extremes are the same in any order), here and in the adjustments below:
        // bands of rows go to a team, or, while the textures of a material file are written side by
        // side, to the writers that have finished theirs.
        const int nBands = MapImageBands(W, H);
        // Each band writes its own slot, so the workers need no lock; the slots are merged after
        // all bands are done.
        std::vector<std::pair<float, float>> vBandExtremes(static_cast<size_t>(nBands), {FLT_MAX, -FLT_MAX});
        ParallelForOnIdleWorkers(
            nBands, MapImageWork(W, H), c_uiTexelsPerWorker, c_uiTexelsForTeam,
            [&](int nBand)
            {
                float fMin = FLT_MAX, fMax = -FLT_MAX;
                for (int y = BandFirstRow(nBand, nBands, H); y < BandFirstRow(nBand + 1, nBands, H); ++y)
                {
                    const FIRGBAF* pRow =
                        bBytes ? nullptr : reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(pFloat, y));
                    const BYTE* pByteRow = bBytes ? FreeImage_GetScanLine(p32, y) : nullptr;
                    // The output rows are packed with no padding, so the address follows from the
                    // row number alone and bands cannot overlap.
                    float* pOut = &rImage.m_vTexels[static_cast<size_t>(y) * static_cast<size_t>(W) * 3];
                    for (int x = 0; x < W; ++x, pOut += 3)
                    {
                        float afPixel[3];
                        float fAlpha = 1.0f;
                        if (bBytes)
                        {
                            // The FI_RGBA constants give the library's byte order for the
                            // platform, which need not be red first.
                            const BYTE* b = pByteRow + uiTexelBytes * static_cast<size_t>(x);
                            afPixel[0] = c_sByteFloats.m_af[b[FI_RGBA_RED]];
                            afPixel[1] = c_sByteFloats.m_af[b[FI_RGBA_GREEN]];
                            afPixel[2] = c_sByteFloats.m_af[b[FI_RGBA_BLUE]];
                            // A 24-bit pixel has no fourth byte, and reading one would run into
                            // the next pixel.
                            if (bTransparent && uiTexelBytes == 4)
                                fAlpha = c_sByteFloats.m_af[b[FI_RGBA_ALPHA]];
                        }
                        else
                        {
                            const FIRGBAF& t = pRow[x];
                            afPixel[0] = t.red;
                            afPixel[1] = t.green;
                            afPixel[2] = t.blue;
                            if (bTransparent)
                                fAlpha = t.alpha;
                        }
                        // Runs before the extremes are taken, so normalisation sees the selected
                        // channel. Sources 1 to 4 repeat red, green, blue or alpha as a grey, and
                        // an image without transparency gives 1 for alpha. Source 5 is a
                        // luminance, so pure red becomes 0.2126; any other value keeps the colour.
                        switch (rMap.m_nTexSource)
                        {
                        case 1:
                            afPixel[1] = afPixel[2] = afPixel[0];
                            break;
                        case 2:
                            afPixel[0] = afPixel[2] = afPixel[1];
                            break;
                        case 3:
                            afPixel[0] = afPixel[1] = afPixel[2];
                            break;
                        case 4:
                            afPixel[0] = afPixel[1] = afPixel[2] = fAlpha;
                            break;
                        case 5:
                            afPixel[0] = afPixel[1] = afPixel[2] =
                                0.2126f * afPixel[0] + 0.7152f * afPixel[1] + 0.0722f * afPixel[2];
                            break;
                        default:
                            break;
                        }
                        for (int c = 0; c < 3; ++c)
                            pOut[c] = afPixel[c];
                        if (bNormalise)
                            for (int c = 0; c < 3; ++c)
                            {
                                fMin = std::min(fMin, afPixel[c]);
                                fMax = std::max(fMax, afPixel[c]);
                            }
                    }
                }
                vBandExtremes[static_cast<size_t>(nBand)] = {fMin, fMax};
            });
        // Without normalisation the bands keep their starting values, so fMax stays below fMin and
        // no stretch can follow.
        float fMin = FLT_MAX, fMax = -FLT_MAX;
        for (const auto& [fBandMin, fBandMax] : vBandExtremes)
        {
            fMin = std::min(fMin, fBandMin);
            fMax = std::max(fMax, fBandMax);
        }
        // The texels now live in rImage, so the temporary bitmaps are freed before the adjustments
        // begin.
        if (pFloat != nullptr)
            FreeImage_Unload(pFloat);
        if (p32 != nullptr && p32 != pBitmap)
            FreeImage_Unload(p32);

        // The contrast factor the viewport's adjustments use. The map's settings are read once: the
        // texels are written through a float pointer the compiler cannot tell from them.
        const float k =
            (rMap.m_fTexContrast < 0.0f ? rMap.m_fTexContrast : 4.0f * rMap.m_fTexContrast) + 1.0f;
        const uint32_t f = rMap.m_uiFlags;
        // An image of one single value has equal extremes and is left as it is, since stretching
        // would divide by zero.
        const bool bNormalised = (f & (1u << 2)) != 0 && fMax > fMin;
        // The flag for all channels is combined with the single ones by OR, so a channel named by
        // both is inverted once, not twice.
        const bool bAll = (f & CAssets::c_uiTexInvert) != 0;
        const bool abInvert[3] = {bAll || (f & CAssets::c_uiTexInvertRed) != 0,
                                  bAll || (f & CAssets::c_uiTexInvertGreen) != 0,
                                  bAll || (f & CAssets::c_uiTexInvertBlue) != 0};
        const float fBrightness = rMap.m_fTexBrightness;
        // The setting is an offset from neutral: 0 leaves the colour alone and -1 turns it grey.
        const float fSaturation = rMap.m_fTexSaturation + 1.0f;
        const EyeVec3& s = rMap.m_vTexTint;
        // Each channel gets its tint less the mean of the other two, so the shifts add up to zero.
        // A tint of (0.3, 0, 0) gives (0.3, -0.15, -0.15), and a grey tint changes nothing.
        const float afShift[3] = {s.x - (s.y + s.z) / 2.0f, s.y - (s.x + s.z) / 2.0f,
                                  s.z - (s.x + s.y) / 2.0f};
        const float fRangeMin = rMap.m_fTexMin, fRange = rMap.m_fTexMax - rMap.m_fTexMin;
        // For map 2 the x of the colour is the strength of the normals; the lower limit keeps
        // AdjustRun from dividing by zero.
        const float fNormalStrength = std::max(rMap.m_vColor.x, 0.001f);
        const float afTint[3] = {afDefault[0], afDefault[1], afDefault[2]};
        // The colour variation: the first variation colour with a red of 0 or more, when there is one.
        const float fVariation = rMaterial.m_fVariationAmount;
        const EyeVec3* pVariation = nullptr;
        // Variation applies to maps 0 and 6 alone, and only with an amount above zero. pVariation
        // stays null otherwise, and the texel loop uses that as its switch.
        if ((n == 0 || n == 6) && fVariation > 0.0f)
            for (const EyeVec3& v : rMaterial.m_avVariationColors)
                if (pVariation == nullptr && v.x >= 0.0f)
                    pVariation = &v;
        const float afVariation[3] = {pVariation != nullptr ? (*pVariation)[0] : 0.0f,
                                      pVariation != nullptr ? (*pVariation)[1] : 0.0f,
                                      pVariation != nullptr ? (*pVariation)[2] : 0.0f};
        // Undoes the earlier conversion, so it depends on bToLinear: a map that was not made
        // linear must not be converted back.
        const bool bBackToSrgb = bToLinear && m_bTexturePackingActive && n != 2;
        const bool bFlipOpacity = n == 1 && o.m_bTextureFlipOpacity;
        const bool bFlipGreen = n == 2 && o.m_bTextureFlipNormalG;
        float* const pTexels = rImage.m_vTexels.data();
        SAdjustment a;
        a.m_bNormalised = bNormalised;
        a.m_fMin = fMin;
        a.m_fMax = fMax;
        for (int c = 0; c < 3; ++c)
        {
            a.m_abInvert[c] = abInvert[c];
            a.m_afShift[c] = afShift[c];
        }
        a.m_fBrightness = fBrightness;
        a.m_fContrast = k;
        a.m_fSaturation = fSaturation;
        a.m_fRangeMin = fRangeMin;
        a.m_fRange = fRange;
        a.m_fNormalStrength = fNormalStrength;
        // Each band changes only the texels of its own rows, so the image can be adjusted in place
        // without locking.
        ParallelForOnIdleWorkers(
            nBands, MapImageWork(W, H), c_uiTexelsPerWorker, c_uiTexelsForTeam,
            [&](int nBand)
            {
                // The colour conversions of texels that repeat their values are looked up.
                CFloatMemo<SrgbToLinear> ToLinear;
                // Both memos are local to the band, so no two workers share one.
                CFloatMemo<LinearToSrgb> ToSrgb;
                // The texels go through the arithmetic of the adjustments a run at a time, channel by
                // channel, and through the looked-up conversions after.
                alignas(32) float afR[c_nRun], afG[c_nRun], afB[c_nRun];
                const std::ptrdiff_t nEnd =
                    static_cast<std::ptrdiff_t>(BandFirstRow(nBand + 1, nBands, H)) * W;
                // Counts texels, not rows: the rows are packed, so a run may cross a row end
                // within the band. A band of 3 rows of 100 texels is 300 texels, done as four runs
                // of 64 and one of 44.
                for (std::ptrdiff_t nRun = static_cast<std::ptrdiff_t>(BandFirstRow(nBand, nBands, H)) * W;
                     nRun < nEnd; nRun += c_nRun)
                {
                    const int nCount = static_cast<int>(std::min<std::ptrdiff_t>(c_nRun, nEnd - nRun));
                    float* const pRun = pTexels + nRun * 3;
                    if (bRaw)
                    {
                        if (n != 2 && bToLinear)
                            for (int t = 0; t < 3 * nCount; ++t)
                                pRun[t] = ToLinear(pRun[t]);
                    }
                    else
                    {
                        // Splits the interleaved texels into one array per channel, the form
                        // AdjustRun works on; the loop further down joins them again.
                        for (int t = 0; t < nCount; ++t)
                        {
                            afR[t] = pRun[3 * t];
                            afG[t] = pRun[3 * t + 1];
                            afB[t] = pRun[3 * t + 2];
                        }
                        if (n == 2)
                            AdjustRun<true>(a, afR, afG, afB, nCount);
                        else
                        {
                            AdjustRun<false>(a, afR, afG, afB, nCount);
                            float* const apfChannels[3] = {afR, afG, afB};
                            for (int c = 0; c < 3; ++c)
                            {
                                float* const pChannel = apfChannels[c];
                                const float fTint = afTint[c];
                                // The conversion comes before the tint, as the tint of a colour
                                // map is itself linear and the two have to be multiplied in the
                                // same space.
                                if (bToLinear)
                                    for (int t = 0; t < nCount; ++t)
                                        pChannel[t] = ToLinear(pChannel[t]);
                                int t = 0;
                                for (; t + 4 <= nCount; t += 4)
                                    _mm_storeu_ps(pChannel + t,
                                                  Clamp01x4(_mm_mul_ps(_mm_loadu_ps(pChannel + t),
                                                                       _mm_set1_ps(fTint))));
                                for (; t < nCount; ++t)
                                    pChannel[t] = Clamp01(pChannel[t] * fTint);
                            }
                        }
                        for (int t = 0; t < nCount; ++t)
                        {
                            float q[3] = {afR[t], afG[t], afB[t]};
                            // The texel is mixed with the variation colour and takes the hue of
                            // the mixture, while saturation and value go only the part v of the
                            // way to it. At v = 0.5, a grey of 0.4 with a variation of 0.8 mixes
                            // to 0.6 and ends at 0.4 + 0.2 * 0.5 = 0.5.
                            if (pVariation != nullptr)
                            {
                                const float v = fVariation;
                                const float afMixed[3] = {q[0] + (afVariation[0] - q[0]) * v,
                                                          q[1] + (afVariation[1] - q[1]) * v,
                                                          q[2] + (afVariation[2] - q[2]) * v};
                                float afP[3], afM[3];
                                RgbToHsv(q, afP);
                                RgbToHsv(afMixed, afM);
                                const float afHsv[3] = {afM[0], afP[1] + (afM[1] - afP[1]) * v,
                                                        afP[2] + (afM[2] - afP[2]) * v};
                                HsvToRgb(afHsv, q);
                            }
                            // Last of the colour steps, so the tint and the variation above still
                            // work on linear values.
                            if (bBackToSrgb)
                                for (int c = 0; c < 3; ++c)
                                    q[c] = ToSrgb(q[c]);
                            pRun[3 * t] = q[0];
                            pRun[3 * t + 1] = q[1];
                            pRun[3 * t + 2] = q[2];
                        }
                    }
                    // Stands outside the raw test, so unwrapped maps are flipped as well. Only the
                    // first channel changes, the one BakeMapPair copies when the map comes second.
                    if (bFlipOpacity)
                        for (int t = 0; t < nCount; ++t)
                            pRun[3 * t] = 1.0f - pRun[3 * t];
                    if (bFlipGreen)
                        for (int t = 0; t < nCount; ++t)
                            pRun[3 * t + 1] = 1.0f - pRun[3 * t + 1];
                }
            });
    }
    // The bitmaps are kept until here, and the loop above has no early return, so each one is
    // unloaded exactly once whatever happened to its map.
    for (FIBITMAP* p : vBitmaps)
        if (p != nullptr)
            FreeImage_Unload(p);
    return bResult;
}

// Puts two maps into one four-channel image: the three channels of nMapA as the colour and the
// first channel of nMapB as alpha. When loading fails it returns before touching rImage.
bool CExportContext::BakeMapPair(const CAssets::SMaterial& rMaterial, int nMapA, int nMapB,
                                 bool bAllowMissing, SMapImage& rImage)
{
    std::vector<SMapImage> vImages;
    if (!LoadMaterialMaps(rMaterial, {nMapA, nMapB}, bAllowMissing, vImages))
        return false;
    const SMapImage& a = vImages[0];
    const SMapImage& b = vImages[1];
    // An image that could not be produced has no size, so the larger of the two is the size of
    // whichever is present.
    rImage.m_nWidth = std::max(a.m_nWidth, b.m_nWidth);
    rImage.m_nHeight = std::max(a.m_nHeight, b.m_nHeight);
    rImage.m_nChannels = 4;
    const size_t uiPixels = static_cast<size_t>(rImage.m_nWidth) * static_cast<size_t>(rImage.m_nHeight);
    rImage.m_vTexels.assign(uiPixels * 4, 0.0f);
    // Both maps were loaded at one common size; a smaller one (none) leaves zeros.
    for (size_t i = 0; i < uiPixels; ++i)
    {
        // The bounds checks let an empty map pass: without the first its colour stays 0, without
        // the second the alpha stays 0.
        if (3 * i + 2 < a.m_vTexels.size())
            std::copy_n(&a.m_vTexels[3 * i], 3, &rImage.m_vTexels[4 * i]);
        if (3 * i < b.m_vTexels.size())
            rImage.m_vTexels[4 * i + 3] = b.m_vTexels[3 * i];
    }
    return true;
}
