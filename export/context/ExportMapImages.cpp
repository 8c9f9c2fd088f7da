// Material maps as float images: each used map of a material is loaded from its library image (or
// made of its constant colour), brought to one common size and given the map's adjustments, so that
// texture packing and the material files' textures hold exactly what the viewport shows.

#include "export/context/ExportContext.h"

#include "export/context/FloatMemo.h"
#include "export/context/ImageBands.h"

#include "eye/EyeImageBudget.h"
#include "model/graph/AffinityLoop.h"

#include <FreeImage.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace
{
float LinearToSrgb(float c)
{
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(std::max(c, 0.0f), 1.0f / 2.4f) - 0.055f;
}

// The common size of a material's map images: at least 4 x 4; unless billboard-like, limited to the
// maximum texture size and, for games, each side rounded up to a power of two.
std::pair<int, int> MapImageSize(int W, int H, int nMaxSize, bool bGame, bool bKeepSize)
{
    W = std::max(W, 4);
    H = std::max(H, 4);
    if (bKeepSize)
        return {W, H};
    if (nMaxSize > 0)
    {
        const float s = std::min(float(nMaxSize) / float(std::max(W, H)), 1.0f);
        W = std::max(1, static_cast<int>(float(W) * s));
        H = std::max(1, static_cast<int>(float(H) * s));
    }
    if (bGame)
    {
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

bool IsColorMap(int n)
{
    return n == 0 || n == 4 || n == 6 || n == 10 || n == 11;
}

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
    const float dR = ((V - p[0]) / 6.0f + fDelta / 2.0f) / fDelta;
    const float dG = ((V - p[1]) / 6.0f + fDelta / 2.0f) / fDelta;
    const float dB = ((V - p[2]) / 6.0f + fDelta / 2.0f) / fDelta;
    float h = 0.0f;
    if (p[0] == V)
        h = dB - dG;
    else if (p[1] == V)
        h = dR + 1.0f / 3.0f - dB;
    else
        h = dG + 2.0f / 3.0f - dR;
    if (h < 0.0f)
        h += 1.0f;
    if (h > 1.0f)
        h -= 1.0f;
    hsv[0] = h;
    hsv[1] = fDelta / V;
    hsv[2] = V;
}

void HsvToRgb(const float* hsv, float* p)
{
    if (hsv[1] == 0.0f)
    {
        p[0] = p[1] = p[2] = hsv[2];
        return;
    }
    const float h = (hsv[0] - std::floor(hsv[0])) * 6.0f;
    const int i = std::min(static_cast<int>(h), 5);
    const float f = h - float(i), v = hsv[2], s = hsv[1];
    const float a = v * (1.0f - s), b = v * (1.0f - s * f), c = v * (1.0f - s * (1.0f - f));
    const float aafSectors[6][3] = {{v, c, a}, {b, v, a}, {a, v, c}, {a, b, v}, {c, a, v}, {v, a, b}};
    std::copy_n(aafSectors[i], 3, p);
}

// The file a map reads: an export copy keeps the library file apart from its export name.
std::string MapSourceFile(const CAssets::SMaterial& rMaterial, int n)
{
    const auto* pExport = dynamic_cast<const SExportMaterial*>(&rMaterial);
    if (pExport != nullptr && !pExport->m_astrSourceFiles[static_cast<size_t>(n)].empty())
        return pExport->m_astrSourceFiles[static_cast<size_t>(n)];
    return rMaterial.m_aMaps[n].m_strTexFilename;
}

// The image as RGBA floats of the given size; null when it cannot be read.
FIBITMAP* LoadMapBitmap(const std::string& strFile)
{
    const FREE_IMAGE_FORMAT eFormat = ReadableImageFormat(strFile.c_str());
    if (eFormat == FIF_UNKNOWN)
        return nullptr;
    const int nFlags = eFormat == FIF_JPEG ? JPEG_ACCURATE | JPEG_EXIFROTATE : (eFormat == FIF_ICO ? ICO_MAKEALPHA : 0);
    return LoadImageWithinBudget(strFile.c_str(), eFormat, nFlags);
}
} // namespace

bool CExportContext::LoadMaterialMaps(const CAssets::SMaterial& rMaterial, const std::vector<int>& vMaps,
                                      bool bAllowMissing, std::vector<SMapImage>& rImages)
{
    const SExportOptions& o = m_sOptions;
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
        if ((rMap.m_uiFlags & CAssets::c_uiTexEnabled) == 0 || strFile.empty())
            continue;
        vBitmaps[i] = LoadMapBitmap(strFile);
        if (vBitmaps[i] != nullptr)
        {
            W = std::max(W, static_cast<int>(FreeImage_GetWidth(vBitmaps[i])));
            H = std::max(H, static_cast<int>(FreeImage_GetHeight(vBitmaps[i])));
        }
    }
    const std::pair<int, int> sSize = MapImageSize(W, H, o.m_nTextureMaxSize, o.m_bGame, bKeepSize);
    W = sSize.first;
    H = sSize.second;

    bool bResult = true;
    const bool bRaw = o.m_bTextureUnwrapUVs && (!o.m_bGame || m_mapUnwrapMaterials.count(rMaterial.m_nID) != 0);
    for (size_t i = 0; i < vMaps.size(); ++i)
    {
        const int n = vMaps[i];
        if (n < 0 || n >= CAssets::eMapCount)
            continue;
        const CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[n];
        const bool bColor = IsColorMap(n);
        const bool bToLinear = bColor && (rMap.m_uiFlags & CAssets::c_uiTexToLinear) != 0;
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
            if (!bAllowMissing)
            {
                bResult = false;
                continue;
            }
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
        FIBITMAP* p32 = !bStandard                        ? nullptr
                        : FreeImage_GetBPP(pBitmap) == 32 ? pBitmap
                                                          : FreeImage_ConvertTo32Bits(pBitmap);
        const bool bBytes = p32 != nullptr && static_cast<int>(FreeImage_GetWidth(p32)) == W &&
                            static_cast<int>(FreeImage_GetHeight(p32)) == H;
        FIBITMAP* pFloat = nullptr;
        if (!bBytes)
        {
            pFloat = bStandard ? (p32 != nullptr ? FreeImage_ConvertToRGBAF(p32) : nullptr)
                               : FreeImage_ConvertToRGBAF(pBitmap);
            if (pFloat != nullptr && (static_cast<int>(FreeImage_GetWidth(pFloat)) != W ||
                                      static_cast<int>(FreeImage_GetHeight(pFloat)) != H))
            {
                FIBITMAP* pScaled = FreeImage_Rescale(pFloat, W, H, FILTER_CATMULLROM);
                FreeImage_Unload(pFloat);
                pFloat = pScaled;
            }
        }
        if (!bBytes && pFloat == nullptr)
        {
            if (p32 != nullptr && p32 != pBitmap)
                FreeImage_Unload(p32);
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
        std::vector<std::pair<float, float>> vBandExtremes(static_cast<size_t>(nBands), {FLT_MAX, -FLT_MAX});
        ParallelForOnIdleWorkers(nBands, MapImageWork(W, H), c_uiTexelsPerWorker, c_uiTexelsForTeam, [&](int nBand)
        {
        float fMin = FLT_MAX, fMax = -FLT_MAX;
        for (int y = BandFirstRow(nBand, nBands, H); y < BandFirstRow(nBand + 1, nBands, H); ++y)
        {
            const FIRGBAF* pRow =
                bBytes ? nullptr : reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(pFloat, y));
            const BYTE* pByteRow = bBytes ? FreeImage_GetScanLine(p32, y) : nullptr;
            float* pOut = &rImage.m_vTexels[static_cast<size_t>(y) * static_cast<size_t>(W) * 3];
            for (int x = 0; x < W; ++x, pOut += 3)
            {
                float afPixel[3];
                float fAlpha = 1.0f;
                if (bBytes)
                {
                    const BYTE* b = pByteRow + 4 * static_cast<size_t>(x);
                    afPixel[0] = static_cast<float>(b[FI_RGBA_RED]) / 255.0f;
                    afPixel[1] = static_cast<float>(b[FI_RGBA_GREEN]) / 255.0f;
                    afPixel[2] = static_cast<float>(b[FI_RGBA_BLUE]) / 255.0f;
                    if (bTransparent)
                        fAlpha = static_cast<float>(b[FI_RGBA_ALPHA]) / 255.0f;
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
        float fMin = FLT_MAX, fMax = -FLT_MAX;
        for (const auto& [fBandMin, fBandMax] : vBandExtremes)
        {
            fMin = std::min(fMin, fBandMin);
            fMax = std::max(fMax, fBandMax);
        }
        if (pFloat != nullptr)
            FreeImage_Unload(pFloat);
        if (p32 != nullptr && p32 != pBitmap)
            FreeImage_Unload(p32);

        // The contrast factor the viewport's adjustments use. The map's settings are read once: the
        // texels are written through a float pointer the compiler cannot tell from them.
        const float k = (rMap.m_fTexContrast < 0.0f ? rMap.m_fTexContrast : 4.0f * rMap.m_fTexContrast) + 1.0f;
        const uint32_t f = rMap.m_uiFlags;
        const bool bNormalised = (f & (1u << 2)) != 0 && fMax > fMin;
        const bool bAll = (f & CAssets::c_uiTexInvert) != 0;
        const bool abInvert[3] = {bAll || (f & CAssets::c_uiTexInvertRed) != 0,
                                  bAll || (f & CAssets::c_uiTexInvertGreen) != 0,
                                  bAll || (f & CAssets::c_uiTexInvertBlue) != 0};
        const float fBrightness = rMap.m_fTexBrightness;
        const float fSaturation = rMap.m_fTexSaturation + 1.0f;
        const EyeVec3& s = rMap.m_vTexTint;
        const float afShift[3] = {s.x - (s.y + s.z) / 2.0f, s.y - (s.x + s.z) / 2.0f,
                                  s.z - (s.x + s.y) / 2.0f};
        const float fRangeMin = rMap.m_fTexMin, fRange = rMap.m_fTexMax - rMap.m_fTexMin;
        const float fNormalStrength = std::max(rMap.m_vColor.x, 0.001f);
        const float afTint[3] = {afDefault[0], afDefault[1], afDefault[2]};
        // The colour variation: the first variation colour with a red of 0 or more, when there is one.
        const float fVariation = rMaterial.m_fVariationAmount;
        const EyeVec3* pVariation = nullptr;
        if ((n == 0 || n == 6) && fVariation > 0.0f)
            for (const EyeVec3& v : rMaterial.m_avVariationColors)
                if (pVariation == nullptr && v.x >= 0.0f)
                    pVariation = &v;
        const float afVariation[3] = {pVariation != nullptr ? (*pVariation)[0] : 0.0f,
                                      pVariation != nullptr ? (*pVariation)[1] : 0.0f,
                                      pVariation != nullptr ? (*pVariation)[2] : 0.0f};
        const bool bBackToSrgb = bToLinear && m_bTexturePackingActive && n != 2;
        const bool bFlipOpacity = n == 1 && o.m_bTextureFlipOpacity;
        const bool bFlipGreen = n == 2 && o.m_bTextureFlipNormalG;
        float* const pTexels = rImage.m_vTexels.data();
        ParallelForOnIdleWorkers(nBands, MapImageWork(W, H), c_uiTexelsPerWorker, c_uiTexelsForTeam, [&](int nBand)
        {
        // The colour conversions of texels that repeat their values are looked up.
        CFloatMemo<SrgbToLinear> ToLinear;
        CFloatMemo<LinearToSrgb> ToSrgb;
        const std::ptrdiff_t nEnd = static_cast<std::ptrdiff_t>(BandFirstRow(nBand + 1, nBands, H)) * W;
        for (std::ptrdiff_t nTexel = static_cast<std::ptrdiff_t>(BandFirstRow(nBand, nBands, H)) * W;
             nTexel < nEnd; ++nTexel)
        {
            float* p = pTexels + nTexel * 3;
            if (bRaw)
            {
                if (n != 2 && bToLinear)
                    for (int c = 0; c < 3; ++c)
                        p[c] = ToLinear(p[c]);
            }
            else
            {
                float r = p[0], g = p[1], b = p[2];
                if (bNormalised)
                {
                    r = (r - fMin) / (fMax - fMin);
                    g = (g - fMin) / (fMax - fMin);
                    b = (b - fMin) / (fMax - fMin);
                }
                if (abInvert[0])
                    r = 1.0f - r;
                if (abInvert[1])
                    g = 1.0f - g;
                if (abInvert[2])
                    b = 1.0f - b;
                r = r - 0.5f + fBrightness;
                g = g - 0.5f + fBrightness;
                b = b - 0.5f + fBrightness;
                r *= k;
                g *= k;
                if (n == 2)
                {
                    const float fLength = std::sqrt(r * r + g * g + b * b);
                    if (fLength != 0.0f)
                    {
                        r = r / fLength;
                        g = g / fLength;
                        b = b / fLength;
                    }
                    r *= 0.5f;
                    g *= 0.5f;
                    b *= 0.5f;
                }
                else
                    b *= k;
                r += 0.5f;
                g += 0.5f;
                b += 0.5f;
                const float L = 0.299f * r + 0.587f * g + 0.114f * b;
                r = (r - L) * fSaturation + L;
                g = (g - L) * fSaturation + L;
                b = (b - L) * fSaturation + L;
                float q[3] = {r, g, b};
                for (int c = 0; c < 3; ++c)
                {
                    q[c] = std::clamp(q[c] + afShift[c], 0.0f, 1.0f);
                    q[c] = std::clamp(q[c] * fRange + fRangeMin, 0.0f, 1.0f);
                }
                if (n == 2)
                {
                    for (int c = 0; c < 3; ++c)
                        q[c] -= 0.5f;
                    q[2] /= fNormalStrength;
                    const float fLength = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                    for (int c = 0; c < 3; ++c)
                        q[c] = (fLength != 0.0f ? q[c] / fLength : q[c]) * 0.5f + 0.5f;
                }
                else
                    for (int c = 0; c < 3; ++c)
                        q[c] = (bToLinear ? ToLinear(q[c]) : q[c]) * afTint[c];
                for (int c = 0; c < 3; ++c)
                    q[c] = std::clamp(q[c], 0.0f, 1.0f);
                if (pVariation != nullptr)
                {
                    const float a = fVariation;
                    const float afMixed[3] = {q[0] + (afVariation[0] - q[0]) * a,
                                              q[1] + (afVariation[1] - q[1]) * a,
                                              q[2] + (afVariation[2] - q[2]) * a};
                    float afP[3], afM[3];
                    RgbToHsv(q, afP);
                    RgbToHsv(afMixed, afM);
                    const float afHsv[3] = {afM[0], afP[1] + (afM[1] - afP[1]) * a,
                                            afP[2] + (afM[2] - afP[2]) * a};
                    HsvToRgb(afHsv, q);
                }
                if (bBackToSrgb)
                    for (int c = 0; c < 3; ++c)
                        q[c] = ToSrgb(q[c]);
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[2];
            }
            if (bFlipOpacity)
                p[0] = 1.0f - p[0];
            if (bFlipGreen)
                p[1] = 1.0f - p[1];
        }
        });
    }
    for (FIBITMAP* p : vBitmaps)
        if (p != nullptr)
            FreeImage_Unload(p);
    return bResult;
}

bool CExportContext::BakeMapPair(const CAssets::SMaterial& rMaterial, int nMapA, int nMapB, bool bAllowMissing,
                                 SMapImage& rImage)
{
    std::vector<SMapImage> vImages;
    if (!LoadMaterialMaps(rMaterial, {nMapA, nMapB}, bAllowMissing, vImages))
        return false;
    const SMapImage& a = vImages[0];
    const SMapImage& b = vImages[1];
    rImage.m_nWidth = std::max(a.m_nWidth, b.m_nWidth);
    rImage.m_nHeight = std::max(a.m_nHeight, b.m_nHeight);
    rImage.m_nChannels = 4;
    const size_t uiPixels = static_cast<size_t>(rImage.m_nWidth) * static_cast<size_t>(rImage.m_nHeight);
    rImage.m_vTexels.assign(uiPixels * 4, 0.0f);
    // Both maps were loaded at one common size; a smaller one (none) leaves zeros.
    for (size_t i = 0; i < uiPixels; ++i)
    {
        if (3 * i + 2 < a.m_vTexels.size())
            std::copy_n(&a.m_vTexels[3 * i], 3, &rImage.m_vTexels[4 * i]);
        if (3 * i < b.m_vTexels.size())
            rImage.m_vTexels[4 * i + 3] = b.m_vTexels[3 * i];
    }
    return true;
}
