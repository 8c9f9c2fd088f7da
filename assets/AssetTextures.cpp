// Material textures: the six combined RGBA textures of a material (RGB from one map, alpha from
// another) requested from the background texture streamer and uploaded when they arrive, the default
// textures for geometry without a material, and the material's values and map adjustments written into
// the shader constant block before geometry is drawn.

#include "assets/Assets.h"
#include "assets/TextureFiltering.h"
#include "eye/RenderCosts.h"

#include "assets/TextureStreamer.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The map pairs of the six combined textures: RGB map, alpha map.
constexpr int c_aanCombinedMaps[CAssets::eTexCount][2] = {
    {CAssets::eMapColor, CAssets::eMapOpacity},
    {CAssets::eMapNormal, CAssets::eMapGloss},
    {CAssets::eMapSpecular, CAssets::eMapMetallic},
    {CAssets::eMapSubsurfaceColor, CAssets::eMapSubsurfaceAmount},
    {CAssets::eMapCustom, CAssets::eMapAO},
    {CAssets::eMapCustom2, CAssets::eMapHeight},
};

// The default textures as 0xRRGGBBAA.
constexpr uint32_t c_auiDefaultColors[CAssets::eDefaultTextureCount] = {
    0xFFFFFFFFu, 0x8080FFFFu, 0xFFFFFF00u, 0x00000000u, 0x000000FFu, 0x303030FFu, 0xFFFFFF80u};

// Largest texture side when the driver does not say.
constexpr int32_t c_nDefaultSizeLimit = 2048;

// Float positions of the material values in the constant block.
constexpr int c_nTwoSided = 139;
constexpr int c_nColor = 140;
constexpr int c_nOpacity = 143;
constexpr int c_nNormalScale = 144;
constexpr int c_nGloss = 145;
constexpr int c_nSpecular = 146;
constexpr int c_nMetallic = 149;
constexpr int c_nSubsurfaceColor = 150;
constexpr int c_nSubsurfaceAmount = 153;
constexpr int c_nCustom = 154;
constexpr int c_nAO = 157;
constexpr int c_nCustom2 = 158;
constexpr int c_nHeight = 161;
constexpr int c_nVariationAmount = 163;
constexpr int c_nVariationColors = 164;
constexpr int c_nMaterialSet = 173;
constexpr int c_nColorTextureSize = 175;
constexpr int c_nAdjustments = 178;
constexpr int c_nOcclusionVolume = 406;
constexpr int c_nOcclusionAdjustments = 407;
constexpr int c_nGroundEffect = 411;
constexpr int c_nFlipBackside = 418;
constexpr int c_nClearedFrom = 430;
constexpr int c_nClearedTo = 437;

// The size limit of a material's resolution code (0: the preference).
int32_t SizeLimit(int32_t nCode)
{
    switch (nCode)
    {
    case 1:
    {
        GLint nMax = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMax);
        return nMax > 0 ? nMax : c_nDefaultSizeLimit;
    }
    case 2:
        return 4096;
    case 3:
        return 2048;
    case 4:
        return 1024;
    case 5:
        return 512;
    case 6:
        return 256;
    default:
        return CAssets::GetTextureSizePreference();
    }
}

// 16 x 16 texels of one colour given as 0xAARRGGBB in memory order blue, green, red, alpha.
uint8_t* MakePlaceholder(uint32_t uiColor, size_t& ruiBytes)
{
    ruiBytes = 16 * 16 * 4;
    uint8_t* pPixels = new uint8_t[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; ++i)
        std::memcpy(pPixels + 4 * i, &uiColor, 4);
    return pPixels;
}

void WriteLinear(float* pfOut, const EyeVec3& vColor)
{
    pfOut[0] = SrgbToLinear(vColor.x);
    pfOut[1] = SrgbToLinear(vColor.y);
    pfOut[2] = SrgbToLinear(vColor.z);
}

// The light of the model the library belongs to, or null.
EyeLight* ModelLight(CAssets* pAssets)
{
    return pAssets != nullptr && pAssets->GetTreeModel() != nullptr ? pAssets->GetTreeModel()->m_pLight
                                                                    : nullptr;
}

// The light's occlusion and ground values, the occlusion-volume flag and the backside flag.
void WriteLightValues(CAssets* pAssets, float* c)
{
    EyeLight* pLight = ModelLight(pAssets);
    const CTreeModel* pModel = pAssets != nullptr ? pAssets->GetTreeModel() : nullptr;
    c[c_nOcclusionVolume] = pModel != nullptr && pModel->m_bOcclusionRender ? 1.0f : 0.0f;
    std::array<float, 4> afOcclusion{};
    std::array<float, 4> afGround{};
    if (GetLightShadingValues(pLight, afOcclusion, afGround))
    {
        std::copy(afOcclusion.begin(), afOcclusion.end(), c + c_nOcclusionAdjustments);
        std::copy(afGround.begin(), afGround.end(), c + c_nGroundEffect);
        EyeDisplayObject* pLightObject = pModel->GetLightObject();
        EyeProperty* pFlip =
            pLightObject != nullptr ? pLightObject->FindProperty("Rendering:Flip backside normals") : nullptr;
        c[c_nFlipBackside] = pFlip != nullptr && pFlip->GetBool() ? 1.0f : 0.0f;
    }
    for (int i = c_nClearedFrom; i <= c_nClearedTo; ++i)
        c[i] = 0.0f;
}

// The values and adjustment blocks of a material.
void WriteMaterialValues(const CAssets::SMaterial& rMaterial, float* c)
{
    const CAssets::SMaterialMap* m = rMaterial.m_aMaps;
    c[c_nTwoSided] = rMaterial.m_bTwoSided ? 1.0f : 0.0f;
    WriteLinear(c + c_nColor, m[CAssets::eMapColor].m_vColor);
    c[c_nOpacity] = m[CAssets::eMapOpacity].m_vColor.x;
    c[c_nNormalScale] = 1.0f / std::max(m[CAssets::eMapNormal].m_vColor.x, 0.001f);
    c[c_nGloss] = m[CAssets::eMapGloss].m_vColor.x;
    WriteLinear(c + c_nSpecular, m[CAssets::eMapSpecular].m_vColor);
    c[c_nMetallic] = m[CAssets::eMapMetallic].m_vColor.x;
    WriteLinear(c + c_nSubsurfaceColor, m[CAssets::eMapSubsurfaceColor].m_vColor);
    c[c_nSubsurfaceAmount] = m[CAssets::eMapSubsurfaceAmount].m_vColor.x;
    WriteLinear(c + c_nCustom, m[CAssets::eMapCustom].m_vColor);
    c[c_nAO] = m[CAssets::eMapAO].m_vColor.x;
    WriteLinear(c + c_nCustom2, m[CAssets::eMapCustom2].m_vColor);
    c[c_nHeight] = m[CAssets::eMapHeight].m_vColor.x;
    c[c_nVariationAmount] = rMaterial.m_fVariationAmount * (1.0f - g_fMaterialVariationOff);
    for (int i = 0; i < 3; ++i)
        WriteLinear(c + c_nVariationColors + 3 * i, rMaterial.m_avVariationColors[i]);
    c[c_nMaterialSet] = 1.0f;
    c[c_nMaterialSet + 1] = 1.0f;
    // The blocks follow the combined textures: RGB map, then alpha map, of each pair.
    for (int k = 0; k < CAssets::eTexCount; ++k)
        for (int h = 0; h < 2; ++h)
            m[c_aanCombinedMaps[k][h]].GetShaderAdjustments(c + c_nAdjustments + 16 * (2 * k + h), false,
                                                            false);
}

void BindTextures(const uint32_t auiTextures[CAssets::eTexCount])
{
    for (int k = 0; k < CAssets::eTexCount; ++k)
        g_cConstantBuffer.SetTexture(auiTextures[k], unsigned(k), false, false);
}

// Binds the default textures and writes the default material's values (drawing without a material).
void UseDefaults(CAssets* pAssets, float* c)
{
    glDisable(GL_CULL_FACE);
    const uint32_t uiWhite = pAssets->GetDefaultTexture(CAssets::eDefaultWhite);
    const uint32_t auiTextures[CAssets::eTexCount] = {
        uiWhite, pAssets->GetDefaultTexture(CAssets::eDefaultFlatNormal), uiWhite, uiWhite,
        uiWhite, pAssets->GetDefaultTexture(CAssets::eDefaultWhiteHalf)};
    BindTextures(auiTextures);
    WriteMaterialValues(pAssets->GetDefaultMaterial(), c);
}

// True when the image's texels (four bytes each) all hold one value.
bool IsOneColourImage(const uint8_t* pTexels, size_t uiTexels)
{
    for (size_t i = 1; i < uiTexels; ++i)
        if (std::memcmp(pTexels + 4 * i, pTexels, 4) != 0)
            return false;
    return true;
}

// True when the bound texture has a single level of one colour.
bool IsBoundTextureOneColour()
{
    GLint nMaxLevel = 0, nWidth = 0, nHeight = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &nMaxLevel);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &nHeight);
    if (nMaxLevel != 0 || nWidth <= 0 || nHeight <= 0)
        return false;
    std::vector<uint8_t> vTexels(size_t(nWidth) * size_t(nHeight) * 4u);
    // Rows of exactly the texture's width: a row length or skip left behind by other drawing code would
    // make the read write past the end of the buffer. The caller's pixel-store state comes back after.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    SetTightPixelStore(nWidth);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, vTexels.data());
    glPopClientAttrib();
    return IsOneColourImage(vTexels.data(), size_t(nWidth) * size_t(nHeight));
}

// The anisotropy a texture gets. An image of one colour (the stand-in of a map without a file) reads
// the same through every filter, so it takes plain sampling: anisotropic lookups there cost much and
// change nothing (a software rasterizer spent seconds per multisampled frame on them for leaves).
float TextureAnisotropy(float fAnisotropy, bool bOneColour)
{
    return bOneColour ? 1.0f : fAnisotropy;
}

void ResetAdjustments(float* c)
{
    for (int j = 0; j < CAssets::eMapCount; ++j)
        for (int i = 0; i < 16; ++i)
            c[c_nAdjustments + 16 * j + i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
} // namespace

float SrgbToLinear(float fValue)
{
    return fValue <= 0.04045f ? fValue / 12.92f : std::pow((fValue + 0.055f) / 1.055f, 2.4f);
}

// Map adjustments -----------------------------------------------------------------------------------

void CAssets::SMaterialMap::GetShaderAdjustments(float afOut[16], bool bEnable, bool bAlphaPart) const
{
    for (int i = 0; i < 16; ++i)
        afOut[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    if ((m_uiFlags & c_uiTexEnabled) != 0 && (m_uiFlags & c_uiLoadFailed) == 0 && !m_strTexFilename.empty())
    {
        float fScale = 1.0f, fOffset = 0.0f;
        if ((m_uiFlags & c_uiNormalize) != 0 && m_fImageMax > m_fImageMin)
        {
            fScale = 1.0f / (m_fImageMax - m_fImageMin);
            fOffset = -m_fImageMin;
        }
        const float c = m_fTexContrast;
        const bool bInvert = (m_uiFlags & c_uiTexInvert) != 0;
        const int nBits = (((m_uiFlags & c_uiTexInvertRed) != 0) != bInvert ? 1 : 0) +
                          (((m_uiFlags & c_uiTexInvertGreen) != 0) != bInvert ? 2 : 0) +
                          (((m_uiFlags & c_uiTexInvertBlue) != 0) != bInvert ? 4 : 0) +
                          ((m_uiFlags & c_uiTexToLinear) != 0 ? 8 : 0);
        const float afRows[16] = {fScale,
                                  0.0f,
                                  0.0f,
                                  m_vTexTint.x,
                                  fOffset,
                                  (c < 0.0f ? c : 4.0f * c) + 1.0f,
                                  0.0f,
                                  m_vTexTint.y,
                                  0.0f,
                                  m_fTexBrightness,
                                  m_fTexSaturation + 1.0f,
                                  m_vTexTint.z,
                                  float(nBits),
                                  0.0f,
                                  m_fTexMin,
                                  m_fTexMax};
        std::copy(afRows, afRows + 16, afOut);
    }
    if (bEnable && bAlphaPart)
        afOut[8] = 1.0f;
}

void CAssets::SMaterial::CopyTextureHandles(const SMaterial& sOther)
{
    for (int k = 0; k < eTexCount; ++k)
    {
        m_auiTextures[k] = sOther.m_auiTextures[k];
        m_avTextureSizes[k] = sOther.m_avTextureSizes[k];
    }
}

// Size preference ------------------------------------------------------------------------------------

int32_t CAssets::s_nTextureSizePreference = 2048;

void CAssets::SetTextureSizePreference(int32_t nTexels)
{
    s_nTextureSizePreference = std::clamp(nTexels, 16, 16384);
}

int32_t CAssets::GetTextureSizePreference()
{
    return s_nTextureSizePreference;
}

void CAssets::MarkAllMaterialTexturesDirty()
{
    for (const SMaterial& rMaterial : m_vMaterials)
        MarkMaterialTexturesDirty(rMaterial.m_nID);
}

// Default textures ------------------------------------------------------------------------------------

uint32_t CAssets::CreateSolidTexture(uint32_t uiColor)
{
    uint8_t aTexels[4 * 4 * 4];
    for (int i = 0; i < 16; ++i)
    {
        aTexels[4 * i + 0] = uint8_t(uiColor >> 24);
        aTexels[4 * i + 1] = uint8_t(uiColor >> 16);
        aTexels[4 * i + 2] = uint8_t(uiColor >> 8);
        aTexels[4 * i + 3] = uint8_t(uiColor);
    }
    GLuint uiName = 0;
    glGenTextures(1, &uiName);
    glBindTexture(GL_TEXTURE_2D, uiName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, aTexels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return uiName;
}

void CAssets::InitResources()
{
    for (int i = 0; i < eDefaultTextureCount; ++i)
        if (m_auiDefaultTextures[i] == 0)
            m_auiDefaultTextures[i] = CreateSolidTexture(c_auiDefaultColors[i]);
}

uint32_t CAssets::GetDefaultTexture(int nTexture)
{
    if (nTexture < 0 || nTexture >= eDefaultTextureCount)
        return 0;
    if (m_auiDefaultTextures[nTexture] == 0)
        InitResources();
    return m_auiDefaultTextures[nTexture];
}

void CAssets::GetCombinedMaps(int nCombined, int& rnRgbMap, int& rnAlphaMap)
{
    const int k = std::clamp(nCombined, 0, int(eTexCount) - 1);
    rnRgbMap = c_aanCombinedMaps[k][0];
    rnAlphaMap = c_aanCombinedMaps[k][1];
}

// Building and uploading ----------------------------------------------------------------------------

void CAssets::UpdateMaterialTextures(SMaterial& rMaterial)
{
    bool bBuilt = false;
    for (int k = 0; k < eTexCount; ++k)
    {
        const int a = c_aanCombinedMaps[k][0], b = c_aanCombinedMaps[k][1];
        SMaterialMap& rA = rMaterial.m_aMaps[a];
        SMaterialMap& rB = rMaterial.m_aMaps[b];
        if ((rA.m_uiFlags & c_uiRebuild) == 0 && (rB.m_uiFlags & c_uiRebuild) == 0)
            continue;
        // Geometry depends on the height image: it never waits for the streamer.
        if (b == eMapHeight)
            rB.m_uiFlags |= c_uiLoadNow;
        BuildCombinedTexture(rMaterial, k, a, b);
        rA.m_uiFlags &= ~c_uiRebuild;
        rB.m_uiFlags &= ~c_uiRebuild;
        bBuilt = true;
    }
    if (bBuilt && g_pSysApp != nullptr)
        g_pSysApp->RequestMaterialPaneRefresh();
}

void CAssets::BuildHeightTextures()
{
    // A command-line export computes and writes without ever drawing: the height images that
    // displacement by material samples come from these textures. Only a Height picture makes an image
    // worth reading back; a texture that exists is brought up to date by the next draw.
    std::vector<SMaterial*> vDue;
    for (SMaterial& rMaterial : m_vMaterials)
    {
        if (!rMaterial.m_bIsGroup && rMaterial.m_bHeightImageDirty &&
            !rMaterial.m_aMaps[eMapHeight].m_strTexFilename.empty() &&
            rMaterial.m_auiTextures[eTexCustom2Height] == 0)
            vDue.push_back(&rMaterial);
    }
    if (vDue.empty())
        return;
    // A context that is current (a view drawing) is used as it is.
    if (QOpenGLContext::currentContext() == nullptr && g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (QOpenGLContext::currentContext() == nullptr)
        return;
    for (SMaterial* pMaterial : vDue)
    {
        SMaterial& rMaterial = *pMaterial;
        SMaterialMap& rCustom2 = rMaterial.m_aMaps[eMapCustom2];
        SMaterialMap& rHeight = rMaterial.m_aMaps[eMapHeight];
        rHeight.m_uiFlags |= c_uiLoadNow;
        BuildCombinedTexture(rMaterial, eTexCustom2Height, eMapCustom2, eMapHeight);
        rCustom2.m_uiFlags &= ~c_uiRebuild;
        rHeight.m_uiFlags &= ~c_uiRebuild;
    }
}

void CAssets::BuildCombinedTexture(SMaterial& rMaterial, int nCombined, int nRgbMap, int nAlphaMap)
{
    SMaterialMap& rA = rMaterial.m_aMaps[nRgbMap];
    SMaterialMap& rB = rMaterial.m_aMaps[nAlphaMap];
    STextureRequest sRequest;
    sRequest.m_nOwnerId = rMaterial.m_nID;
    sRequest.m_nKind = nCombined;
    sRequest.m_nSizeLimit = SizeLimit(rMaterial.m_eResolution);
    sRequest.m_nFirstMap = nRgbMap;
    if ((rA.m_uiFlags & c_uiTexEnabled) != 0)
        sRequest.m_strFirstPath = rA.m_strTexFilename;
    sRequest.m_nSecondMap = nAlphaMap;
    if ((rB.m_uiFlags & c_uiTexEnabled) != 0)
        sRequest.m_strSecondPath = rB.m_strTexFilename;
    sRequest.m_nAlphaChannel = rB.m_nTexSource;

    // What shows until the images arrive: the image or colour kept from the last upload.
    switch (nCombined)
    {
    case eTexColorOpacity:
        if (rMaterial.m_nPlaceholderSizeX > 0 && rMaterial.m_nPlaceholderSizeY > 0 &&
            rMaterial.m_vPlaceholder.size() >=
                size_t(rMaterial.m_nPlaceholderSizeX) * size_t(rMaterial.m_nPlaceholderSizeY) * 4u)
        {
            sRequest.m_pPixels = new uint8_t[rMaterial.m_vPlaceholder.size()];
            std::copy(rMaterial.m_vPlaceholder.begin(), rMaterial.m_vPlaceholder.end(), sRequest.m_pPixels);
            sRequest.m_uiPixelBytes = rMaterial.m_vPlaceholder.size();
            sRequest.m_fWidth = float(rMaterial.m_nPlaceholderSizeX);
            sRequest.m_fHeight = float(rMaterial.m_nPlaceholderSizeY);
        }
        break;
    case eTexNormalGloss:
        sRequest.m_pPixels = MakePlaceholder(rMaterial.m_uiPlaceholderNormalGloss, sRequest.m_uiPixelBytes);
        break;
    case eTexSpecularMetal:
        sRequest.m_pPixels = MakePlaceholder(rMaterial.m_uiPlaceholderSpecularMetal, sRequest.m_uiPixelBytes);
        break;
    case eTexSubsurface:
        sRequest.m_pPixels = MakePlaceholder(rMaterial.m_uiPlaceholderSubsurface, sRequest.m_uiPixelBytes);
        break;
    case eTexCustom2Height:
        sRequest.m_pPixels = MakePlaceholder(0x80FFFFFFu, sRequest.m_uiPixelBytes);
        break;
    default:
        break;
    }
    if (sRequest.m_pPixels != nullptr && sRequest.m_fWidth <= 0.0f)
    {
        sRequest.m_fWidth = 16.0f;
        sRequest.m_fHeight = 16.0f;
    }

    const bool bLoadNow = ((rA.m_uiFlags | rB.m_uiFlags) & c_uiLoadNow) != 0;
    m_pTextureStreamer->RequestTexture(sRequest, bLoadNow);
    if (sRequest.m_pPixels != nullptr && (bLoadNow || rMaterial.m_auiTextures[nCombined] == 0))
    {
        UploadCombinedTexture(rMaterial, sRequest);
        if (&rMaterial != &m_sDefaultMaterial && nAlphaMap == eMapHeight)
        {
            rMaterial.m_bHeightImageDirty = true;
            if (m_pModel != nullptr)
                m_pModel->RefreshDisplacementChoices(true, true);
        }
    }
    delete[] sRequest.m_pPixels;
    sRequest.m_pPixels = nullptr;
}

namespace
{
// A software rasterizer (Mesa's llvmpipe) filters anisotropically by reading every texel of the
// pixel's footprint at the level the footprint's short side picks. A reduced chain stops at 16 texels,
// so a thin, distant surface (bark seen from afar) reads a box of hundreds of texels per pixel there and
// one frame takes seconds. On such a renderer the chain of the bound texture goes on from its smallest
// level (nLast, nWidth x nHeight) to 1 x 1, made by the driver; the levels uploaded stay as they are,
// and graphics hardware keeps the chain that stops at 16 texels.
void ContinueMipChainToOneTexel(int nLast, int nWidth, int nHeight)
{
    if (glGenerateMipmap == nullptr || (nWidth <= 1 && nHeight <= 1))
        return;
    int nMore = 0;
    for (int n = std::max(nWidth, nHeight); n > 1; n /= 2)
        ++nMore;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, nLast);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, nLast + nMore);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
}
} // namespace

void CAssets::UploadCombinedTexture(SMaterial& rMaterial, const STextureRequest& rRequest)
{
    const CRenderCostTimer cCost(false);
    const int k = std::clamp(rRequest.m_nKind, 0, int(eTexCount) - 1);
    SMaterialMap& rA = rMaterial.m_aMaps[c_aanCombinedMaps[k][0]];
    SMaterialMap& rB = rMaterial.m_aMaps[c_aanCombinedMaps[k][1]];
    auto SetFailed = [](SMaterialMap& rMap, bool bFailed)
    {
        if (bFailed)
            rMap.m_uiFlags |= c_uiLoadFailed;
        else
            rMap.m_uiFlags &= ~c_uiLoadFailed;
    };
    SetFailed(rA, rRequest.m_bFirstFailed);
    SetFailed(rB, rRequest.m_bSecondFailed);
    // A request that was loaded carries the images' sizes and the opacity statistics.
    if (rRequest.m_bLoaded)
    {
        const float fAspectBefore = GetMaterialAspect(rMaterial.m_nID, -1);
        rA.m_fTexSizeX = rRequest.m_fFirstWidth;
        rA.m_fTexSizeY = rRequest.m_fFirstHeight;
        rB.m_fTexSizeX = rRequest.m_fSecondWidth;
        rB.m_fTexSizeY = rRequest.m_fSecondHeight;
        rB.m_fImageMin = rRequest.m_fMinimumOpacity;
        rB.m_fImageMax = rRequest.m_fMaximumOpacity;
        rB.m_fImageMean = rRequest.m_fMeanOpacity;
        rMaterial.m_avTextureSizes[k] = EyeVec2(rRequest.m_fWidth, rRequest.m_fHeight);
        // Leaf shapes follow the image's aspect: a model saved before its images were read grows
        // again once the real sizes are known, so the tree does not depend on when a texture arrived.
        if (m_pModel != nullptr && GetMaterialAspect(rMaterial.m_nID, -1) != fAspectBefore)
            m_pModel->MarkAllDirty();
    }
    if (rRequest.m_bFirstFailed || rRequest.m_bSecondFailed || rRequest.m_pPixels == nullptr)
        return;

    int nWidth = int(rRequest.m_fWidth), nHeight = int(rRequest.m_fHeight);
    if (nWidth <= 0 || nHeight <= 0)
        return;
    if (rMaterial.m_auiTextures[k] == 0)
    {
        GLuint uiName = 0;
        glGenTextures(1, &uiName);
        rMaterial.m_auiTextures[k] = uiName;
    }
    glBindTexture(GL_TEXTURE_2D, rMaterial.m_auiTextures[k]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const uint8_t* pLevel = rRequest.m_pPixels;
    const uint8_t* pLast = pLevel;
    int nLevels = 0, nLastWidth = nWidth, nLastHeight = nHeight;
    // Level 0, then each next level while both halves stay above 8 (the streamer makes these), each
    // only when the buffer holds all of it: a stored placeholder may hold its first level alone.
    size_t uiOffset = 0;
    for (int w = nWidth, h = nHeight;; w /= 2, h /= 2)
    {
        const size_t uiLevelBytes = size_t(w) * size_t(h) * 4u;
        if (uiLevelBytes > rRequest.m_uiPixelBytes - uiOffset)
            break;
        glTexImage2D(GL_TEXTURE_2D, nLevels, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pLevel);
        pLast = pLevel;
        nLastWidth = w;
        nLastHeight = h;
        ++nLevels;
        pLevel += uiLevelBytes;
        uiOffset += uiLevelBytes;
        if (!(w / 2 > 8 && h / 2 > 8))
            break;
    }
    if (nLevels == 0)
    {
        // Not even the first level is there: nothing is uploaded, nothing kept.
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    // A small copy shows at the next load until the real images arrive.
    if (nWidth > 16 && nHeight > 16)
    {
        const size_t nBytes = size_t(nLastWidth) * size_t(nLastHeight) * 4u;
        const size_t nCentre = (size_t(nLastHeight / 2) * size_t(nLastWidth) + size_t(nLastWidth / 2)) * 4u;
        uint32_t uiCentre = 0;
        std::memcpy(&uiCentre, pLast + nCentre, 4);
        switch (k)
        {
        case eTexColorOpacity:
            rMaterial.m_vPlaceholder.assign(pLast, pLast + nBytes);
            rMaterial.m_nPlaceholderSizeX = nLastWidth;
            rMaterial.m_nPlaceholderSizeY = nLastHeight;
            break;
        case eTexNormalGloss:
            rMaterial.m_uiPlaceholderNormalGloss = uiCentre;
            break;
        case eTexSpecularMetal:
            rMaterial.m_uiPlaceholderSpecularMetal = uiCentre;
            break;
        case eTexSubsurface:
            rMaterial.m_uiPlaceholderSubsurface = uiCentre;
            break;
        default:
            break;
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, nLevels - 1);
    if (nLevels > 1 && IsSoftwareRenderer())
        ContinueMipChainToOneTexel(nLevels - 1, nLastWidth, nLastHeight);
    if (GLEW_EXT_texture_filter_anisotropic)
    {
        GLfloat fMax = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fMax);
        const bool bOneColour =
            nLevels == 1 && IsOneColourImage(pLast, size_t(nLastWidth) * size_t(nLastHeight));
        glTexParameterf(
            GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
            TextureAnisotropy(AnisotropyOfLevel(GetTextureAnisotropyLevel(this), fMax), bOneColour));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Anisotropic filtering ----------------------------------------------------------------------------

void SetTextureAnisotropyLevel(CAssets* pAssets, int32_t nLevel)
{
    if (pAssets == nullptr)
        return;
    nLevel = std::clamp(nLevel, 0, 4);
    if (pAssets->m_nAnisotropyLevel == nLevel)
        return;
    pAssets->m_nAnisotropyLevel = nLevel;
    pAssets->m_bTextureSettingsChanged = true;
}

int32_t GetTextureAnisotropyLevel(const CAssets* pAssets)
{
    return pAssets != nullptr ? pAssets->m_nAnisotropyLevel : 4;
}

bool AreTextureSettingsChanged(const CAssets* pAssets)
{
    return pAssets != nullptr && pAssets->m_bTextureSettingsChanged;
}

float AnisotropyOfLevel(int32_t nLevel, float fDriverMaximum)
{
    const float fWanted = float(1 << std::clamp(nLevel, 0, 4));
    return std::max(1.0f, std::min(fWanted, fDriverMaximum));
}

void ApplyTextureSettings(CAssets* pAssets)
{
    if (pAssets == nullptr)
        return;
    pAssets->m_bTextureSettingsChanged = false;
    if (!GLEW_EXT_texture_filter_anisotropic)
        return;
    GLfloat fMax = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fMax);
    const float fAnisotropy = AnisotropyOfLevel(GetTextureAnisotropyLevel(pAssets), fMax);
    GLint nBound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
    auto Apply = [fAnisotropy](const CAssets::SMaterial& rMaterial)
    {
        for (uint32_t uiTexture : rMaterial.m_auiTextures)
            if (uiTexture != 0 && glIsTexture(uiTexture))
            {
                glBindTexture(GL_TEXTURE_2D, uiTexture);
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                TextureAnisotropy(fAnisotropy, IsBoundTextureOneColour()));
            }
    };
    std::vector<std::pair<std::string, int32_t>> vMaterials;
    pAssets->GetMaterialNames(vMaterials);
    for (const auto& rEntry : vMaterials)
        if (const CAssets::SMaterial* pMaterial = pAssets->GetMaterial(rEntry.second))
            Apply(*pMaterial);
    Apply(pAssets->GetDefaultMaterial());
    Apply(pAssets->GetErrorMaterial());
    glBindTexture(GL_TEXTURE_2D, GLuint(nBound));
}

void CAssets::ApplyLoadedTextures()
{
    if (AreTextureSettingsChanged(this))
        ApplyTextureSettings(this);
    STextureRequest sRequest;
    while (m_pTextureStreamer->TakeLoadedTexture(sRequest))
    {
        // A request of a material removed meanwhile is dropped.
        SMaterial* pMaterial = GetMaterial(sRequest.m_nOwnerId);
        const int k = std::clamp(sRequest.m_nKind, 0, int(eTexCount) - 1);
        if (pMaterial != nullptr)
        {
            const uint32_t uiFlags = pMaterial->m_aMaps[c_aanCombinedMaps[k][0]].m_uiFlags |
                                     pMaterial->m_aMaps[c_aanCombinedMaps[k][1]].m_uiFlags;
            // A map waiting for an immediate load gets its own, newer image.
            if ((uiFlags & c_uiLoadNow) == 0)
            {
                UploadCombinedTexture(*pMaterial, sRequest);
                if (pMaterial != &m_sDefaultMaterial && c_aanCombinedMaps[k][1] == eMapHeight)
                {
                    pMaterial->m_bHeightImageDirty = true;
                    if (m_pModel != nullptr)
                        m_pModel->RefreshDisplacementChoices(true, true);
                }
            }
        }
        delete[] sRequest.m_pPixels;
        sRequest = STextureRequest();
    }
}

// Drawing with a material ---------------------------------------------------------------------------

void SetMaterialShaderParameters(CAssets* pAssets, int32_t nMaterial)
{
    if (pAssets == nullptr)
        return;
    float* c = g_cConstantBuffer.m_afValues;
    ResetAdjustments(c);
    WriteLightValues(pAssets, c);
    CAssets::SMaterial* pMaterial = pAssets->GetMaterial(nMaterial);
    if (pMaterial == nullptr)
    {
        pAssets->UpdateMaterialTextures(const_cast<CAssets::SMaterial&>(pAssets->GetDefaultMaterial()));
        UseDefaults(pAssets, c);
        return;
    }
    pAssets->UpdateMaterialTextures(*pMaterial);
    const CAssets::SMaterial* pDrawn = pMaterial;
    for (const CAssets::SMaterialMap& rMap : pMaterial->m_aMaps)
        if ((rMap.m_uiFlags & CAssets::c_uiLoadFailed) != 0)
        {
            CAssets::SMaterial& rError = const_cast<CAssets::SMaterial&>(pAssets->GetErrorMaterial());
            pAssets->UpdateMaterialTextures(rError);
            pDrawn = &rError;
            break;
        }
    const CTreeModel* pModel = pAssets->GetTreeModel();
    if (pDrawn->m_bTwoSided && (pModel == nullptr || !pModel->m_bForceBackfaceCulling))
        glDisable(GL_CULL_FACE);
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    // A combined texture that never uploaded (no context at its build) draws with the default's.
    uint32_t auiTextures[CAssets::eTexCount];
    for (int k = 0; k < CAssets::eTexCount; ++k)
        auiTextures[k] =
            pDrawn->m_auiTextures[k] != 0
                ? pDrawn->m_auiTextures[k]
                : pAssets->GetDefaultTexture(k == CAssets::eTexNormalGloss     ? CAssets::eDefaultFlatNormal
                                             : k == CAssets::eTexCustom2Height ? CAssets::eDefaultWhiteHalf
                                                                               : CAssets::eDefaultWhite);
    BindTextures(auiTextures);
    WriteMaterialValues(*pDrawn, c);
    c[c_nColorTextureSize] = pMaterial->m_avTextureSizes[CAssets::eTexColorOpacity].x;
    c[c_nColorTextureSize + 1] = pMaterial->m_avTextureSizes[CAssets::eTexColorOpacity].y;
}

void SetDefaultShaderParameters(CAssets* pAssets)
{
    if (pAssets == nullptr)
        return;
    float* c = g_cConstantBuffer.m_afValues;
    ResetAdjustments(c);
    WriteLightValues(pAssets, c);
    pAssets->UpdateMaterialTextures(const_cast<CAssets::SMaterial&>(pAssets->GetDefaultMaterial()));
    UseDefaults(pAssets, c);
    c[c_nTwoSided] = 1.0f;
    c[c_nVariationAmount] = 0.0f;
    c[c_nColor] = SrgbToLinear(0.5f);
    c[c_nColor + 1] = 0.0f;
    c[c_nColor + 2] = 1.0f;
    c[c_nOpacity] = 1.0f;
    c[c_nAO] = 1.0f;
    c[377] = 0.0f;
}
