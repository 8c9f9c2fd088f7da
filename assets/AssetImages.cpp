// Float images of the library: mask and displacement files read through the grey-image loader, and
// the height images that displacement by material samples, read back from the Height texture.

#include "assets/Assets.h"

#include "eye/EyeImage.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "platform/OpenGL.h"

#include <QImage>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The scale that brings a loaded image down before it is blurred: the blur never needs more than
// its own resolution, and no side goes below 32 pixels.
void ReduceForSmoothing(EyeImage& rImage, float fSmooth)
{
    const int nWidth = rImage.GetWidth();
    const int nHeight = rImage.GetHeight();
    if (nWidth <= 0 || nHeight <= 0)
        return;
    const float fScale = std::max(32.0f / float(std::min(nWidth, nHeight)), 1.0f - 0.1f * fSmooth);
    auto NewSide = [fScale](int nSide) { return std::max((int(float(nSide) * fScale) / 2) * 2, 32); };
    const int nNewWidth = NewSide(nWidth);
    const int nNewHeight = NewSide(nHeight);
    // Without a resampler the image keeps its size.
    if (nNewWidth != nWidth || nNewHeight != nHeight)
        rImage.Resize(nNewWidth, nNewHeight);
}

// Separable Gaussian blur of standard deviation fSigma that wraps around the borders. The kernel
// stops where the exponent falls below -10 and never reaches a full image side.
void BlurWrapped(float* pfImage, int nWidth, int nHeight, float fSigma)
{
    // The Gaussian's constant factor cancels in the normalisation below, so the weights are the bare
    // exponentials; the centre is 1 even for a deviation so small that its square vanishes.
    const float fTwoSigmaSquared = 2.0f * fSigma * fSigma;
    std::vector<float> vWeights{1.0f};
    const int nLimit = std::min(nWidth, nHeight);
    for (int i = 1; i < nLimit; ++i)
    {
        const float fExponent = -float(i) * float(i) / fTwoSigmaSquared;
        if (!(fExponent >= -10.0f))
            break;
        vWeights.push_back(std::exp(fExponent));
    }
    float fTotal = vWeights[0];
    for (size_t i = 1; i < vWeights.size(); ++i)
        fTotal += 2.0f * vWeights[i];
    for (float& rfWeight : vWeights)
        rfWeight /= fTotal;
    const int nTaps = int(vWeights.size());

    std::unique_ptr<float[]> pTemp(new float[size_t(nWidth) * size_t(nHeight)]);
    float* pfTemp = pTemp.get();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
    {
        const float* pfIn = pfImage + size_t(y) * size_t(nWidth);
        float* pfOut = pfTemp + size_t(y) * size_t(nWidth);
        for (int x = 0; x < nWidth; ++x)
        {
            float fSum = 0.0f;
            for (int k = -(nTaps - 1); k < nTaps; ++k)
                fSum += vWeights[size_t(std::abs(k))] * pfIn[(x + k + nWidth) % nWidth];
            pfOut[x] = fSum;
        }
    }
#pragma omp parallel for schedule(static)
    for (int x = 0; x < nWidth; ++x)
    {
        for (int y = 0; y < nHeight; ++y)
        {
            float fSum = 0.0f;
            for (int k = -(nTaps - 1); k < nTaps; ++k)
                fSum += vWeights[size_t(std::abs(k))] *
                        pfTemp[size_t((y + k + nHeight) % nHeight) * size_t(nWidth) + size_t(x)];
            pfImage[size_t(y) * size_t(nWidth) + size_t(x)] = fSum;
        }
    }
}

// Brightness and contrast as the displacement and Height adjustments apply them: contrast below 0
// flattens, above 0 steepens four times as fast.
float ContrastFactor(float fContrast)
{
    return (fContrast < 0.0f ? fContrast : 4.0f * fContrast) + 1.0f;
}

float Clamp01(float fValue)
{
    return std::clamp(fValue, 0.0f, 1.0f);
}

void FreeImage(float*& rpfImage, int32_t& rnWidth, int32_t& rnHeight)
{
    delete[] rpfImage;
    rpfImage = nullptr;
    rnWidth = 0;
    rnHeight = 0;
}
} // namespace

bool LoadGreyImage(float*& rpfImage, int32_t& rnWidth, int32_t& rnHeight, const std::string& strFilename,
                   int nChannel, float fSmooth, const QImage* pAlphaSource)
{
    FreeImage(rpfImage, rnWidth, rnHeight);

    // With an alpha source nothing of the file is used, so it is not read at all.
    EyeImage cImage;
    if (pAlphaSource == nullptr)
    {
        if (!cImage.Load(strFilename.c_str(), 1))
            return false;
        if (fSmooth > 0.0f)
            ReduceForSmoothing(cImage, fSmooth);
    }

    const int nWidth = pAlphaSource != nullptr ? pAlphaSource->width() : cImage.GetWidth();
    const int nHeight = pAlphaSource != nullptr ? pAlphaSource->height() : cImage.GetHeight();
    if (nWidth < 2 || nHeight < 2)
        return false;

    std::unique_ptr<float[]> pImage(new float[size_t(nWidth) * size_t(nHeight)]);
    float* pfImage = pImage.get();
    if (pAlphaSource != nullptr)
    {
        const QImage cSource = pAlphaSource->convertToFormat(QImage::Format_ARGB32);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < nHeight; ++y)
        {
            const QRgb* pLine = reinterpret_cast<const QRgb*>(cSource.constScanLine(y));
            for (int x = 0; x < nWidth; ++x)
                pfImage[size_t(y) * size_t(nWidth) + size_t(x)] = float(qAlpha(pLine[x])) / 255.0f;
        }
    }
    else
    {
        // EyeImage pixels: blue, green, red, alpha.
        const unsigned char* pPixels = cImage.GetPixels();
        const int nChannels = cImage.GetChannels();
        const size_t nCount = size_t(nWidth) * size_t(nHeight);
#pragma omp parallel for schedule(static)
        for (int64_t i = 0; i < int64_t(nCount); ++i)
        {
            const unsigned char* pPixel = pPixels + size_t(i) * size_t(nChannels);
            float fValue = 0.0f;
            switch (nChannel)
            {
            case 0:
                fValue = float(int(pPixel[0]) + int(pPixel[1]) + int(pPixel[2])) / (3.0f * 255.0f);
                break;
            case 1:
                fValue = float(pPixel[2]) / 255.0f;
                break;
            case 2:
                fValue = float(pPixel[1]) / 255.0f;
                break;
            case 3:
                fValue = float(pPixel[0]) / 255.0f;
                break;
            case 4:
                fValue = nChannels >= 4 ? float(pPixel[3]) / 255.0f : 1.0f;
                break;
            default:
                break;
            }
            pfImage[i] = fValue;
        }
    }

    if (fSmooth > 0.0f)
        BlurWrapped(pfImage, nWidth, nHeight, fSmooth);

    rpfImage = pImage.release();
    rnWidth = nWidth;
    rnHeight = nHeight;
    return true;
}

bool CAssets::LoadMaskImage(SMask& rMask)
{
    return LoadGreyImage(rMask.m_pfImage, rMask.m_nImageWidth, rMask.m_nImageHeight, rMask.m_strFilename,
                         rMask.m_nChannel, 0.0f, nullptr);
}

bool CAssets::ProcessDisplacementImage(SRoughness& rDisplacement)
{
    if (!LoadGreyImage(rDisplacement.m_pfImage, rDisplacement.m_nImageWidth, rDisplacement.m_nImageHeight,
                       rDisplacement.m_strFilename, rDisplacement.m_nChannel, rDisplacement.m_fSmooth,
                       nullptr))
        return false;

    const float fContrast = ContrastFactor(rDisplacement.m_fContrast);
    const float fBrightness = rDisplacement.m_fBrightness;
    const int nWidth = rDisplacement.m_nImageWidth;
    const int nHeight = rDisplacement.m_nImageHeight;
    float* pfImage = rDisplacement.m_pfImage;
    float fSmallest = FLT_MAX;
    float fLargest = -FLT_MAX;
#pragma omp parallel
    {
        float fRowsSmallest = FLT_MAX;
        float fRowsLargest = -FLT_MAX;
#pragma omp for schedule(static)
        for (int y = 0; y < nHeight; ++y)
        {
            float* pfRow = pfImage + size_t(y) * size_t(nWidth);
            for (int x = 0; x < nWidth; ++x)
            {
                const float fValue = Clamp01((fBrightness + pfRow[x] - 0.5f) * fContrast + 0.5f);
                pfRow[x] = fValue;
                fRowsSmallest = std::min(fRowsSmallest, fValue);
                fRowsLargest = std::max(fRowsLargest, fValue);
            }
        }
#pragma omp critical(DisplacementSmallest)
        fSmallest = std::min(fSmallest, fRowsSmallest);
#pragma omp critical(DisplacementLargest)
        fLargest = std::max(fLargest, fRowsLargest);
    }

    // An image that came out (nearly) flat is left as it is rather than stretched.
    const float fRange = fLargest - fSmallest;
    if (rDisplacement.m_bNormalize && fRange > 0.001f)
    {
        const size_t nCount = size_t(nWidth) * size_t(nHeight);
#pragma omp parallel for schedule(static)
        for (int64_t i = 0; i < int64_t(nCount); ++i)
            pfImage[i] = Clamp01((pfImage[i] - fSmallest) / fRange);
    }
    return true;
}

void CAssets::UpdateHeightImages()
{
    // The Height textures come first: a model read since the last draw (or never drawn) has none yet.
    BuildHeightTextures();
    bool bContextCurrent = false;
    for (SMaterial& rMaterial : m_vMaterials)
    {
        if (!rMaterial.m_bHeightImageDirty)
            continue;
        const uint32_t uiTexture = rMaterial.m_auiTextures[eTexCustom2Height];
        if (uiTexture != 0 && !bContextCurrent && g_pSysApp != nullptr)
        {
            g_pSysApp->MakeGLContextCurrent();
            bContextCurrent = true;
        }
        SRoughness& rHeight = rMaterial.m_cHeightDisplacement;
        rHeight.m_nChannel = 4;
        rHeight.m_strFilename = rMaterial.m_aMaps[eMapHeight].m_strTexFilename;
        BuildHeightImage(uiTexture, rMaterial.m_aMaps[eMapHeight], rHeight);
        // A failed image is not retried until the material changes again.
        rMaterial.m_bHeightImageDirty = false;
    }
}

bool CAssets::BuildHeightImage(uint32_t uiTexture, const SMaterialMap& rHeightMap, SRoughness& rTarget)
{
    // A stale image of an earlier Height map must not outlive a failed rebuild.
    FreeImage(rTarget.m_pfImage, rTarget.m_nImageWidth, rTarget.m_nImageHeight);
    if (uiTexture == 0)
        return false;

    // Errors left by earlier calls would be taken for errors of this read.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLint nPreviousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nPreviousTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    GLint nWidth = 0;
    GLint nHeight = 0;
    GLint nAlphaBits = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &nHeight);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &nAlphaBits);
    if (nAlphaBits != 8 || nWidth <= 0 || nHeight <= 0 || glGetError() != GL_NO_ERROR)
    {
        glBindTexture(GL_TEXTURE_2D, GLuint(nPreviousTexture));
        return false;
    }

    // Tightly packed rows; the pixel-store state of the drawing code is restored afterwards.
    QImage cImage(nWidth, nHeight, QImage::Format_RGBA8888);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    SetTightPixelStore(nWidth);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, cImage.bits());
    const bool bReadFailed = glGetError() != GL_NO_ERROR;
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, GLuint(nPreviousTexture));
    if (bReadFailed)
        return false;

    // Alpha is the fourth byte of every pixel.
    int nSmallest = 255;
    int nLargest = 0;
    for (int y = 0; y < nHeight; ++y)
    {
        const uchar* pLine = cImage.constScanLine(y);
        for (int x = 0; x < nWidth; ++x)
        {
            nSmallest = std::min<int>(nSmallest, pLine[4 * x + 3]);
            nLargest = std::max<int>(nLargest, pLine[4 * x + 3]);
        }
    }
    const float fSmallest = float(nSmallest) / 255.0f;
    const float fLargest = float(nLargest) / 255.0f;
    // A Height map of a single value has nothing to stretch: Normalize leaves it as it is.
    const bool bNormalize = (rHeightMap.m_uiFlags & c_uiNormalize) != 0 && fLargest > fSmallest;
    const bool bInvert = (rHeightMap.m_uiFlags & c_uiTexInvert) != 0;
    const float fContrast = ContrastFactor(rHeightMap.m_fTexContrast);
    const float fBrightness = rHeightMap.m_fTexBrightness;
    const float fMin = rHeightMap.m_fTexMin;
    const float fMax = rHeightMap.m_fTexMax;
    const float fValue = rHeightMap.m_vColor.x;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
    {
        uchar* pLine = cImage.scanLine(y);
        for (int x = 0; x < nWidth; ++x)
        {
            float fHeight = float(pLine[4 * x + 3]) / 255.0f;
            if (bNormalize)
                fHeight = (fHeight - fSmallest) / (fLargest - fSmallest);
            if (bInvert)
                fHeight = 1.0f - fHeight;
            fHeight = Clamp01((fHeight + fBrightness - 0.5f) * fContrast + 0.5f);
            fHeight = Clamp01(fHeight * (fMax - fMin) + fMin);
            fHeight = Clamp01(fHeight * fValue);
            pLine[4 * x + 3] = uchar(fHeight * 255.0f);
        }
    }

    return LoadGreyImage(rTarget.m_pfImage, rTarget.m_nImageWidth, rTarget.m_nImageHeight,
                         rTarget.m_strFilename, rTarget.m_nChannel, rTarget.m_fSmooth, &cImage);
}
