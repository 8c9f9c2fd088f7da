#include "export/context/UnwrapRender.h"

#include "assets/Assets.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"
#include "eye/ImagePadding.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"

#include <QOpenGLFramebufferObject>

#include <FreeImage.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

SUnwrapProgressHooks g_sUnwrapProgressHooks;

namespace
{
void ReportProgress(const char* szMessage, float fFraction)
{
    if (g_sUnwrapProgressHooks.m_pfnSetProgress != nullptr)
        g_sUnwrapProgressHooks.m_pfnSetProgress(szMessage, fFraction);
}

bool IsCancelled()
{
    return g_sUnwrapProgressHooks.m_pfnCheckCancel != nullptr && g_sUnwrapProgressHooks.m_pfnCheckCancel();
}

// The renderer takes the hook of the layout when the library loads.
const bool s_bRendererRegistered = []()
{
    g_pfnRenderUnwrappedTextures = RenderUnwrappedTextures;
    return true;
}();

// Registers of the texture-preview program's inputs (standard_shaders/TexturePreview_fs.h reads them).
constexpr int c_nSwitches = 4 * 150;     // normal pass, second part, variations off, displacement
constexpr int c_nColorFactor = 4 * 151;  // xyz colour factor, w one over the normal strength
constexpr int c_nVariation = 4 * 152;    // xyz variation colour (linear), w amount
constexpr int c_nSwitches2 = 4 * 153;    // stitch, blend, displacement in w
constexpr int c_nMapAdjust = 4 * 154;    // 16 floats: the pass's map
constexpr int c_nNormalAdjust = 4 * 158; // 16 floats: the "Normal" map
constexpr int c_nCustomAdjust = 4 * 162; // 16 floats: the "Custom" map

constexpr int c_nUdimFramebuffer = 8192;
constexpr int c_nMapPasses = 12;
constexpr int c_nDisplacementPass = 12;

// Pass -> combined texture and part (false the colour part, true the second).
constexpr int c_anPassTexture[13] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 5, 4, 5, 0};
constexpr bool c_abPassSecond[13] = {false, true, false, true,  false, true, false,
                                     true,  true, true,  false, false, false};

// Uniform colours of dropped page images, by file: the mesh materials then take the colour instead of
// naming a file that was never written.
std::map<std::string, uint32_t> s_mapDroppedColors;

float SrgbToLinearComponent(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

std::string StemOf(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    std::string strName = uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
    const size_t uiDot = strName.find_last_of('.');
    return uiDot == std::string::npos ? strName : strName.substr(0, uiDot);
}

// Map suffix of pass n in file names.
std::string PassSuffix(int nPass)
{
    return nPass > 0 ? std::string("_") + GetUnwrapPassMapName(nPass) : std::string();
}

// Saves a 32-bit image (top row first) as 24-bit colour; the format follows the file suffix.
bool SaveUnwrapImage(const QImage& cImage, const std::string& strPath)
{
    QImage cCopy = cImage.convertToFormat(QImage::Format_RGB32);
    FIBITMAP* p32 =
        FreeImage_ConvertFromRawBits(cCopy.bits(), cCopy.width(), cCopy.height(), cCopy.bytesPerLine(), 32,
                                     FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    if (p32 == nullptr)
        return false;
    FIBITMAP* p24 = FreeImage_ConvertTo24Bits(p32);
    FreeImage_Unload(p32);
    if (p24 == nullptr)
        return false;
    FREE_IMAGE_FORMAT eFormat = ImageFormatFromFileName(strPath.c_str());
    if (eFormat == FIF_UNKNOWN)
        eFormat = FIF_TIFF;
    const int nFlags = eFormat == FIF_TIFF ? TIFF_NONE : (eFormat == FIF_JPEG ? JPEG_QUALITYSUPERB : 0);
    const bool bSaved = FreeImage_Save(eFormat, p24, strPath.c_str(), nFlags) != FALSE;
    FreeImage_Unload(p24);
    return bSaved;
}

// Saves an image of the context's run and counts it when written.
bool SaveCountedUnwrapImage(CExportContext& rContext, const QImage& cImage, const std::string& strPath)
{
    if (!SaveUnwrapImage(cImage, strPath))
        return false;
    ++rContext.m_nUnwrapImagesWritten;
    return true;
}

bool LoadUnwrapImage(const std::string& strPath, QImage& rImage)
{
    const FREE_IMAGE_FORMAT eFormat = FreeImage_GetFileType(strPath.c_str(), 0);
    if (eFormat == FIF_UNKNOWN)
        return false;
    FIBITMAP* pLoaded = FreeImage_Load(eFormat, strPath.c_str(), 0);
    if (pLoaded == nullptr)
        return false;
    FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pLoaded);
    FreeImage_Unload(pLoaded);
    if (p32 == nullptr)
        return false;
    const int w = int(FreeImage_GetWidth(p32)), h = int(FreeImage_GetHeight(p32));
    rImage = QImage(w, h, QImage::Format_RGB32);
    FreeImage_ConvertToRawBits(rImage.bits(), p32, rImage.bytesPerLine(), 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    FreeImage_Unload(p32);
    return true;
}

// Reads the viewport (w x h from the lower-left corner) into a 32-bit image, top row first. The
// pixel-store state is the caller's again afterwards: a pack row length of w left behind would make
// every later read of a narrower image (glReadPixels, glGetTexImage) write past its buffer. The
// stored values are read as they are: the sRGB write encoding is off during the read (a driver may
// decode an sRGB attachment on read while it is on) and as it was afterwards.
QImage ReadBack(int w, int h)
{
    glFinish();
    const bool bSrgbWrites = glIsEnabled(GL_FRAMEBUFFER_SRGB) == GL_TRUE;
    glDisable(GL_FRAMEBUFFER_SRGB);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    QImage cImage(w, h, QImage::Format_RGB32);
    std::vector<uint8_t> vPixels(size_t(w) * size_t(h) * 4u);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, vPixels.data());
    glPopClientAttrib();
    if (bSrgbWrites)
        glEnable(GL_FRAMEBUFFER_SRGB);
    for (int y = 0; y < h; ++y)
    {
        uint8_t* pRow = cImage.scanLine(h - 1 - y);
        std::memcpy(pRow, vPixels.data() + size_t(y) * size_t(w) * 4u, size_t(w) * 4u);
        for (int x = 0; x < w; ++x)
            pRow[4 * x + 3] = 0xFF;
    }
    return cImage;
}

// The material record of an id as the renderer draws it: the export's copy (a missing id gets a
// default entry), the built-in "Default" one for ids of 0 or less.
CAssets::SMaterial& DrawnMaterial(CExportContext& rContext, int32_t nMaterial)
{
    CAssets* pAssets = rContext.m_pModel != nullptr ? rContext.m_pModel->GetAssets() : nullptr;
    if (nMaterial <= 0 && pAssets != nullptr)
        return const_cast<CAssets::SMaterial&>(pAssets->GetDefaultMaterial());
    return rContext.m_mapMaterials[nMaterial];
}

// The library record whose GL textures a material draws with (its id modulo 1000), else the default.
CAssets::SMaterial* TextureSource(CExportContext& rContext, int32_t nMaterial)
{
    CAssets* pAssets = rContext.m_pModel != nullptr ? rContext.m_pModel->GetAssets() : nullptr;
    if (pAssets == nullptr)
        return nullptr;
    CAssets::SMaterial* pMaterial = nMaterial > 0 ? pAssets->GetMaterial(nMaterial % 1000) : nullptr;
    if (pMaterial == nullptr)
        pMaterial = const_cast<CAssets::SMaterial*>(&pAssets->GetDefaultMaterial());
    pAssets->UpdateMaterialTextures(*pMaterial);
    return pMaterial;
}

uint32_t BoundTexture(CAssets* pAssets, const CAssets::SMaterial* pMaterial, int k)
{
    if (pMaterial != nullptr && pMaterial->m_auiTextures[k] != 0)
        return pMaterial->m_auiTextures[k];
    if (pAssets == nullptr)
        return 0;
    return pAssets->GetDefaultTexture(k == CAssets::eTexNormalGloss     ? CAssets::eDefaultFlatNormal
                                      : k == CAssets::eTexCustom2Height ? CAssets::eDefaultWhiteHalf
                                                                        : CAssets::eDefaultWhite);
}

// One corner of a triangle as the renderer draws it.
struct SDrawVertex
{
    EyeVec2 m_vPlace;
    // Depth (single-node bakes test it; the displacement pass of a bake also writes it).
    float m_fDepth = 0.0f;
    EyeVec2 m_vTexCoords;
    EyeVec3 m_vNormal;
    EyeVec3 m_vBinormal;
    EyeVec3 m_vTangent;
    // Blend geometry only: the LOD data (its w the blend alpha) and the first branch-wind block.
    float m_afLodData[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_afWind[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The blend skin of one batch, drawn over its group with the batch's blend material.
struct SDrawBlend
{
    const SExportBatch* m_pBatch = nullptr;
    std::vector<SDrawVertex> m_vTriangles;
};

// What a group draws in every pass: its own triangles, then the blend geometry of its batches.
struct SDrawGroup
{
    std::vector<SDrawVertex> m_vTriangles;
    std::vector<SDrawBlend> m_vBlends;
};

// One vertex of a batch drawn at its unwrapped place; attribute 0 last, so that it ends the vertex.
void EmitVertex(const SSkinVertex& v, float x, float y)
{
    glVertexAttrib4f(1, v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z, 0.0f);
    glVertexAttrib4f(2, v.m_vBinormal.x, v.m_vBinormal.y, v.m_vBinormal.z, 0.0f);
    glVertexAttrib3f(3, v.m_vTangent.x, v.m_vTangent.y, v.m_vTangent.z);
    glVertexAttrib4f(4, v.m_vTexCoords.x, v.m_vTexCoords.y, 0.0f, 0.0f);
    glVertexAttrib4f(0, x, y, 0.0f, 1.0f);
}

// A triangle corner; w is the depth in the displacement pass of a single-node bake, else 1. Blend
// geometry also sends its LOD data (attribute 5) and first branch-wind block (attribute 6).
void EmitDrawVertex(const SDrawVertex& v, bool bDepthInW, bool bBlend)
{
    glVertexAttrib4f(1, v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z, 0.0f);
    glVertexAttrib4f(2, v.m_vBinormal.x, v.m_vBinormal.y, v.m_vBinormal.z, 0.0f);
    glVertexAttrib3f(3, v.m_vTangent.x, v.m_vTangent.y, v.m_vTangent.z);
    glVertexAttrib4f(4, v.m_vTexCoords.x, v.m_vTexCoords.y, 0.0f, 0.0f);
    if (bBlend)
    {
        glVertexAttrib4fv(5, v.m_afLodData);
        glVertexAttrib4fv(6, v.m_afWind);
    }
    glVertexAttrib4f(0, v.m_vPlace.x, v.m_vPlace.y, v.m_fDepth, bDepthInW ? v.m_fDepth : 1.0f);
}

// The corner of a UDIM group inside its tile (the tile's own 0..1 square).
EyeVec2 IntoTile(const SUnwrapGroup& rGroup, EyeVec2 p)
{
    if (rGroup.m_nUdimTile >= 1001)
    {
        const int k = rGroup.m_nUdimTile - 1001;
        p.x -= float(k % 10);
        p.y -= float(k / 10);
    }
    return p;
}

// Where a vertex lands. A single-node bake draws in the node's own image coordinates, the first two
// values of the side record. Otherwise the placement of the texture coordinate, inside the tile for
// UDIM groups; blend skins are placed by the child's own coordinates, kept in the side record (their
// texture coordinates are the parent's, which they sample).
EyeVec2 Place(const CExportContext& rContext, const SUnwrapGroup& rGroup, const SExportBatch& rBatch,
              const CSkin& rSkin, uint32_t uiVertex, bool bBlendSkin)
{
    const SSkinVertexExtra* pExtra =
        rSkin.m_pVertexExtras != nullptr ? &rSkin.m_pVertexExtras[uiVertex] : nullptr;
    const EyeVec2 vTexCoords = rSkin.m_pVertices[uiVertex].m_vTexCoords;
    if (rContext.m_bBakeSingleNode)
        return pExtra != nullptr ? pExtra->m_vTexCoords2 : vTexCoords;
    const float fSide = pExtra != nullptr ? UnwrapSideOffset(*pExtra) : 0.0f;
    const EyeVec2 vOwn = bBlendSkin && pExtra != nullptr ? pExtra->m_vTexCoords2 : vTexCoords;
    return IntoTile(rGroup, MapUnwrappedUV(rGroup, rBatch, vOwn, fSide));
}

// The depth of a vertex: the first component of the motion vector in its side record, kept inside
// the depth range of the pass (-2 .. 2) so that no triangle is clipped away.
float Depth(const CSkin& rSkin, uint32_t uiVertex)
{
    if (rSkin.m_pVertexExtras == nullptr)
        return 0.0f;
    const float z = rSkin.m_pVertexExtras[uiVertex].m_afGeneratorData0[0];
    return std::isfinite(z) ? std::clamp(z, -1.999f, 1.999f) : 0.0f;
}

SDrawVertex MakeDrawVertex(const CExportContext& rContext, const SUnwrapGroup& rGroup,
                           const SExportBatch& rBatch, const CSkin& rSkin, uint32_t uiVertex, bool bBlendSkin)
{
    const SSkinVertex& v = rSkin.m_pVertices[uiVertex];
    SDrawVertex d;
    d.m_vPlace = Place(rContext, rGroup, rBatch, rSkin, uiVertex, bBlendSkin);
    d.m_fDepth = Depth(rSkin, uiVertex);
    d.m_vTexCoords = v.m_vTexCoords;
    d.m_vNormal = v.m_vNormal;
    d.m_vBinormal = v.m_vBinormal;
    d.m_vTangent = v.m_vTangent;
    d.m_afLodData[0] = v.m_vLodPosition.x;
    d.m_afLodData[1] = v.m_vLodPosition.y;
    d.m_afLodData[2] = v.m_vLodPosition.z;
    d.m_afLodData[3] = v.m_fLodDataW;
    std::copy(v.m_sBranchWind.m_afWords, v.m_sBranchWind.m_afWords + 4, d.m_afWind);
    return d;
}

// The triangles of a group as drawn: every corner's place, texture coordinate and frame. A triangle
// that another batch of the group already brings to the same place with the same texture coordinates
// draws the same texels: it is kept once (stacked leaves share one region, often hundreds deep).
// Then the blend skins the group's batches still carry, each drawn whole.
SDrawGroup BuildGroupTriangles(const CExportContext& rContext, const SUnwrapGroup& rGroup)
{
    SDrawGroup sOut;
    std::vector<SDrawVertex>& vOut = sOut.m_vTriangles;
    std::set<std::array<uint32_t, 13>> setSeen;
    const auto Bits = [](float f)
    {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof(u));
        return u;
    };
    for (const SExportBatch* pBatch : rGroup.m_vBatches)
    {
        const CSkin* pSkin = pBatch->m_pSkin;
        if (pSkin == nullptr || pSkin->m_pVertices == nullptr || pSkin->m_pIndices == nullptr)
            continue;
        const uint32_t uiCount = pSkin->m_uiNumIndices;
        const uint32_t uiFirst =
            pBatch->m_nFirstTriangleIndex >= 0 ? uint32_t(pBatch->m_nFirstTriangleIndex) : 0u;
        const uint32_t uiEnd = pBatch->m_nEndTriangleIndex >= 0
                                   ? std::min(uint32_t(pBatch->m_nEndTriangleIndex), uiCount)
                                   : uiCount;
        for (uint32_t i = uiFirst; i + 2 < uiEnd; i += 3)
        {
            SDrawVertex av[3];
            std::array<uint32_t, 13> auKey = {};
            bool bValid = true;
            for (uint32_t c = 0; c < 3 && bValid; ++c)
            {
                const uint32_t uiVertex = pSkin->m_pIndices[i + c];
                if (uiVertex >= pSkin->m_uiNumVertices)
                {
                    bValid = false;
                    break;
                }
                av[c] = MakeDrawVertex(rContext, rGroup, *pBatch, *pSkin, uiVertex, false);
                auKey[4 * c] = Bits(av[c].m_vPlace.x);
                auKey[4 * c + 1] = Bits(av[c].m_vPlace.y);
                auKey[4 * c + 2] = Bits(av[c].m_vTexCoords.x);
                auKey[4 * c + 3] = Bits(av[c].m_vTexCoords.y);
            }
            // Bakes test depth: triangles at other depths are not the same.
            auKey[12] =
                rContext.m_bBakeSingleNode ? Bits(av[0].m_fDepth + av[1].m_fDepth + av[2].m_fDepth) : 0u;
            if (!bValid || !setSeen.insert(auKey).second)
                continue;
            vOut.insert(vOut.end(), av, av + 3);
        }
    }
    for (const SExportBatch* pBatch : rGroup.m_vBatches)
    {
        const CSkin* pBlend = pBatch->m_pBlendSkin;
        if (pBlend == nullptr || pBlend->m_pVertices == nullptr || pBlend->m_pIndices == nullptr)
            continue;
        SDrawBlend sBlend;
        sBlend.m_pBatch = pBatch;
        for (uint32_t i = 0; i + 2 < pBlend->m_uiNumIndices; i += 3)
        {
            SDrawVertex av[3];
            bool bValid = true;
            for (uint32_t c = 0; c < 3 && bValid; ++c)
            {
                const uint32_t uiVertex = pBlend->m_pIndices[i + c];
                bValid = uiVertex < pBlend->m_uiNumVertices;
                if (bValid)
                    av[c] = MakeDrawVertex(rContext, rGroup, *pBatch, *pBlend, uiVertex, true);
            }
            if (bValid)
                sBlend.m_vTriangles.insert(sBlend.m_vTriangles.end(), av, av + 3);
        }
        if (!sBlend.m_vTriangles.empty())
            sOut.m_vBlends.push_back(std::move(sBlend));
    }
    return sOut;
}

void SetSwitches2(bool bStitch, bool bBlend)
{
    g_cConstantBuffer.m_afValues[c_nSwitches2] = bStitch ? 1.0f : 0.0f;
    g_cConstantBuffer.m_afValues[c_nSwitches2 + 1] = bBlend ? 1.0f : 0.0f;
}

// The passes of sRGB colour slots draw in linear values and are encoded as they are stored: their
// colour factor, the map's sRGB colour, is decoded as the view's shading decodes it.
void DecodeSrgbColourFactor(int nPass)
{
    if (nPass < 0 || nPass >= c_nMapPasses || !IsSrgbMaterialMap(nPass))
        return;
    float* c = g_cConstantBuffer.m_afValues + c_nColorFactor;
    for (int i = 0; i < 3; ++i)
        c[i] = SrgbToLinear(c[i]);
}

// The blend geometry of a group, over what its triangles drew: alpha blending (source alpha for
// colour, one and one for alpha), the batch's blend material, the blend masks on units 9 and 10 and
// repeating textures.
void DrawGroupBlends(CExportContext& rContext, const SDrawGroup& rDraw, int nPass, bool bDisplacement)
{
    if (rDraw.m_vBlends.empty())
        return;
    CAssets* pAssets = rContext.m_pModel != nullptr ? rContext.m_pModel->GetAssets() : nullptr;
    const bool bDepthInW = rContext.m_bBakeSingleNode && nPass == c_nDisplacementPass;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    for (const SDrawBlend& rBlend : rDraw.m_vBlends)
    {
        const SExportBatch& rBatch = *rBlend.m_pBatch;
        bool bStitch = false, bBlendSwitch = bDisplacement;
        if (rContext.m_bBakeBranchMesh)
            bStitch = bBlendSwitch = rBatch.m_bStitchBlend != 0;
        else if (rBatch.m_bStitchBlend)
            bStitch = false, bBlendSwitch = true;
        // A mask that is not chosen reads white: it leaves the alpha as it is. The masks go on before the
        // material: a mask's first load leaves its own texture on unit 0.
        const uint32_t uiWhite = pAssets != nullptr ? pAssets->GetDefaultTexture(CAssets::eDefaultWhite) : 0u;
        g_cConstantBuffer.SetTexture(uiWhite, 9, true, true);
        g_cConstantBuffer.SetTexture(uiWhite, 10, true, true);
        BindBlendMaskTexture(rBatch.m_nStitchBlendB, 0);
        BindBlendMaskTexture(rBatch.m_nStitchBlendA, 1);
        SetupUnwrapMaterialPass(rContext, rBatch.m_nBlendMaterial, nPass, c_anPassTexture[nPass],
                                c_abPassSecond[nPass], bDisplacement, nPass == c_nDisplacementPass);
        DecodeSrgbColourFactor(nPass);
        SetSwitches2(bStitch, bBlendSwitch);
        for (unsigned uiUnit : {0u, 9u, 10u})
        {
            glActiveTexture(GL_TEXTURE0 + uiUnit);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        glActiveTexture(GL_TEXTURE0);
        SetDefaultShaderConstants(rContext.m_pModel);
        glBegin(GL_TRIANGLES);
        for (const SDrawVertex& v : rBlend.m_vTriangles)
            EmitDrawVertex(v, bDepthInW, true);
        glEnd();
    }
    glDisable(GL_BLEND);
    SetSwitches2(false, false);
    // The attributes only blend geometry sends go back to their defaults for what is drawn next.
    glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(6, 0.0f, 0.0f, 0.0f, 1.0f);
}

void DrawGroup(CExportContext& rContext, const SUnwrapGroup& rGroup, const SDrawGroup& rDraw, int nPass,
               bool bDisplacement)
{
    const int32_t nMaterial = rGroup.m_vBatches.empty() ? 0 : rGroup.m_vBatches.front()->m_nMaterial;
    g_cConstantBuffer.m_afValues[c_nVariation + 3] = 0.0f;
    SetupUnwrapMaterialPass(rContext, nMaterial, nPass, c_anPassTexture[nPass], c_abPassSecond[nPass],
                            bDisplacement, nPass == c_nDisplacementPass);
    DecodeSrgbColourFactor(nPass);
    SetSwitches2(rContext.m_bBakeBranchMesh != 0, false);
    SetDefaultShaderConstants(rContext.m_pModel);
    if (rGroup.m_bFullHeight)
    {
        // The strip repeats the texture vertically over the whole page.
        const float a = rGroup.m_vPosition.x + rGroup.m_vAdjustOffset.x;
        const float b = a + rGroup.m_vAdjustScale.x * rGroup.m_vSize.x;
        SSkinVertex v;
        v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
        v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
        glBegin(GL_QUADS);
        const float afCorners[4][4] = {{a, 0.0f, rGroup.m_vMin.x, 0.0f},
                                       {b, 0.0f, rGroup.m_vMax.x, 0.0f},
                                       {b, 1.0f, rGroup.m_vMax.x, 1.0f},
                                       {a, 1.0f, rGroup.m_vMin.x, 1.0f}};
        for (const auto& c : afCorners)
        {
            v.m_vTexCoords = EyeVec2(c[2], c[3]);
            EmitVertex(v, c[0], c[1]);
        }
        glEnd();
        return;
    }
    if (rContext.m_bBakeSingleNode)
        glEnable(GL_DEPTH_TEST);
    if (rGroup.m_bOpaque && !rContext.m_bBakeSingleNode && !rContext.m_bBakeBranchMesh)
    {
        // Tiling textures fill the whole rectangle under the triangles.
        SSkinVertex v;
        v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
        v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
        const EyeVec2 avCorners[4] = {
            EyeVec2(rGroup.m_vMin.x, rGroup.m_vMin.y), EyeVec2(rGroup.m_vMax.x, rGroup.m_vMin.y),
            EyeVec2(rGroup.m_vMax.x, rGroup.m_vMax.y), EyeVec2(rGroup.m_vMin.x, rGroup.m_vMax.y)};
        glBegin(GL_QUADS);
        for (const EyeVec2& c : avCorners)
        {
            const EyeVec2 p = IntoTile(rGroup, PlaceUnwrappedUV(rGroup, c.x, c.y));
            // The corner in the group's frame, turned back into texture space.
            const float cs = std::cos(rGroup.m_fAngle), sn = std::sin(rGroup.m_fAngle);
            v.m_vTexCoords = EyeVec2(cs * c.x + sn * c.y, -sn * c.x + cs * c.y);
            EmitVertex(v, p.x, p.y);
        }
        glEnd();
    }
    // The branch-mesh bake turns the stitch switch off for the batches' own triangles.
    if (rContext.m_bBakeBranchMesh)
    {
        SetSwitches2(false, false);
        SetDefaultShaderConstants(rContext.m_pModel);
    }
    const bool bDepthInW = rContext.m_bBakeSingleNode && nPass == c_nDisplacementPass;
    glBegin(GL_TRIANGLES);
    for (const SDrawVertex& v : rDraw.m_vTriangles)
        EmitDrawVertex(v, bDepthInW, false);
    glEnd();
    DrawGroupBlends(rContext, rDraw, nPass, bDisplacement);
}

void BeginPass(int nPass, int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float fClear = nPass == c_nDisplacementPass ? 1.0f : 0.0f;
    glClearColor(fClear, fClear, fClear, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
} // namespace

bool g_bReportStitchBake = false;

const char* GetUnwrapPassMapName(int nPass)
{
    static const char* const s_aszNames[13] = {"Color",
                                               "Opacity",
                                               "Normal",
                                               "Gloss",
                                               "Specular",
                                               "Metallic",
                                               "SubsurfaceColor",
                                               "SubsurfaceAmount",
                                               "AO",
                                               "Height",
                                               "Custom",
                                               "Custom2",
                                               "VertexDisplacement"};
    return nPass >= 0 && nPass < 13 ? s_aszNames[nPass] : "";
}

bool IsDroppableUniformColor(int nPass, uint32_t uiRgb)
{
    if (nPass == CAssets::eMapOpacity || nPass < 0 || nPass >= c_nMapPasses)
        return false;
    const auto Within = [uiRgb](uint32_t uiNeutral)
    {
        for (int nShift : {0, 8, 16})
        {
            const int a = int((uiRgb >> nShift) & 0xFFu), b = int((uiNeutral >> nShift) & 0xFFu);
            if (std::abs(a - b) > 3)
                return false;
        }
        return true;
    };
    switch (nPass)
    {
    case CAssets::eMapNormal:
        return Within(8421631u);
    case CAssets::eMapGloss:
        return Within(4210752u);
    case CAssets::eMapSpecular:
        return Within(12566463u);
    default:
        return Within(0u) || Within(0xFFFFFFu);
    }
}

void FillFromNearestCoveredPixels(QImage& rImage, const std::vector<int32_t>& vNearest)
{
    const int w = rImage.width(), h = rImage.height();
    if (vNearest.size() < size_t(w) * size_t(h) * 3u)
        return;
    const QImage cSource = rImage.copy();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y)
    {
        QRgb* pRow = reinterpret_cast<QRgb*>(rImage.scanLine(y));
        for (int x = 0; x < w; ++x)
        {
            const size_t i = 3u * (size_t(y) * size_t(w) + size_t(x));
            const int sx = vNearest[i], sy = vNearest[i + 1];
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                pRow[x] = reinterpret_cast<const QRgb*>(cSource.constScanLine(sy))[sx];
        }
    }
}

bool FindDroppedUnwrapColor(const std::string& strFile, EyeVec3& rColor)
{
    const auto it = s_mapDroppedColors.find(strFile);
    if (it == s_mapDroppedColors.end() || QFileInfo::exists(QString::fromStdString(strFile)))
        return false;
    const uint32_t uiRgb = it->second;
    rColor = EyeVec3(float((uiRgb >> 16) & 0xFFu) / 255.0f, float((uiRgb >> 8) & 0xFFu) / 255.0f,
                     float(uiRgb & 0xFFu) / 255.0f);
    return true;
}

void SetupUnwrapMaterialPass(CExportContext& rContext, int32_t nMaterial, int nPass, int nCombined,
                             bool bSecondPart, bool bDisplacement, bool bDisplacementPass)
{
    CAssets::SMaterial& rMaterial = DrawnMaterial(rContext, nMaterial);
    if (nMaterial > 0)
    {
        const int32_t nBase = nMaterial % 1000;
        for (int32_t nVariant : {0, 1000, 2000, 3000})
            rContext.m_mapUnwrapMaterials[nBase + nVariant] = rMaterial.m_bTwoSided ? 1 : 0;
    }
    CAssets* pAssets = rContext.m_pModel != nullptr ? rContext.m_pModel->GetAssets() : nullptr;
    const CAssets::SMaterial* pTextures = TextureSource(rContext, nMaterial);
    const int k = std::clamp(nCombined, 0, int(CAssets::eTexCount) - 1);
    g_cConstantBuffer.SetTexture(BoundTexture(pAssets, pTextures, k), 0, true, false);
    g_cConstantBuffer.SetTexture(BoundTexture(pAssets, pTextures, CAssets::eTexNormalGloss), 1, true, false);
    g_cConstantBuffer.SetTexture(BoundTexture(pAssets, pTextures, CAssets::eTexCustomAO), 4, true, false);

    float* c = g_cConstantBuffer.m_afValues;
    const int nMap = std::clamp(nPass, 0, c_nMapPasses - 1);
    c[c_nSwitches] = nPass == CAssets::eMapNormal ? 1.0f : 0.0f;
    c[c_nSwitches + 1] = bSecondPart ? 1.0f : 0.0f;
    c[c_nSwitches + 3] = bDisplacement && bDisplacementPass ? 1.0f : 0.0f;
    c[c_nSwitches2 + 3] = bDisplacement && bDisplacementPass ? 1.0f : 0.0f;
    rMaterial.m_aMaps[nMap].GetShaderAdjustments(c + c_nMapAdjust, true, bSecondPart);
    rMaterial.m_aMaps[CAssets::eMapNormal].GetShaderAdjustments(c + c_nNormalAdjust, false, false);
    rMaterial.m_aMaps[CAssets::eMapCustom].GetShaderAdjustments(c + c_nCustomAdjust, false, false);

    const CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[nMap];
    EyeVec3 vFactor = rMap.m_vColor;
    if (bDisplacementPass)
        vFactor = EyeVec3(1.0f, 1.0f, 1.0f);
    else if (nPass == 1 || nPass == 2 || nPass == 3 || nPass == 5 || nPass == 7 || nPass == 8 || nPass == 9)
        vFactor = EyeVec3(rMap.m_vColor.x, rMap.m_vColor.x, rMap.m_vColor.x);
    c[c_nColorFactor] = vFactor.x;
    c[c_nColorFactor + 1] = vFactor.y;
    c[c_nColorFactor + 2] = vFactor.z;
    c[c_nColorFactor + 3] = 1.0f / std::max(rMaterial.m_aMaps[CAssets::eMapNormal].m_vColor.x, 0.001f);

    c[c_nVariation + 3] = 0.0f;
    if ((nPass == 0 || nPass == 6) && !bSecondPart && rContext.m_sOptions.m_bTextureVariations)
        for (const EyeVec3& vColor : rMaterial.m_avVariationColors)
            if (vColor.x >= 0.0f)
            {
                c[c_nVariation] = SrgbToLinearComponent(vColor.x);
                c[c_nVariation + 1] = SrgbToLinearComponent(vColor.y);
                c[c_nVariation + 2] = SrgbToLinearComponent(vColor.z);
                c[c_nVariation + 3] = rMaterial.m_fVariationAmount;
                break;
            }
}

void RenderUnwrappedTextures(CExportContext& rContext, bool bAtlas, const EyeVec2& vImageSize,
                             const std::string& strPath, int nPage, bool bDisplacement)
{
    // UDIM tiles are drawn one after the other into the lower-left corner of one framebuffer, as large
    // as the largest tile of the page (never above 8192, the largest tile the layout makes).
    int nTileSide = 16;
    if (!bAtlas)
        for (const auto& [sKey, rGroup] : rContext.m_mapUnwrapGroups)
            if (sKey.m_nAtlas == nPage)
                nTileSide = std::max({nTileSide, int(rGroup.m_vLayoutSize.x), int(rGroup.m_vLayoutSize.y)});
    const int w = bAtlas ? int(vImageSize.x) : std::min(nTileSide, c_nUdimFramebuffer);
    const int h = bAtlas ? int(vImageSize.y) : std::min(nTileSide, c_nUdimFramebuffer);
    CTreeModel* pModel = rContext.m_pModel;
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (w <= 0 || h <= 0 || pModel == nullptr || QOpenGLContext::currentContext() == nullptr)
    {
        if (g_pSysApp != nullptr)
            EyePrintf(g_pSysApp,
                      "<warning> Unwrapped textures need OpenGL rendering, which is not available; "
                      "they are not written.\n");
        return;
    }
    if (!pModel->m_pShaderTable || !pModel->m_pShaderTable->m_sTexturePreview.IsValid())
        pModel->BuildRenderModeShaders();
    if (!pModel->m_pShaderTable || !pModel->m_pShaderTable->m_sTexturePreview.IsValid())
    {
        if (g_pSysApp != nullptr)
            EyePrintf(g_pSysApp, "<error> The unwrapped textures could not be rendered: the texture-preview "
                                 "program failed to build.\n");
        rContext.m_bRenderingFailed = true;
        return;
    }

    QOpenGLFramebufferObjectFormat cFormat;
    cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    // sRGB storage: the passes of sRGB colour slots are encoded as they are written (and blended in
    // linear), the others are stored as drawn (GL_FRAMEBUFFER_SRGB off). Encoding on write keeps the
    // darks that eight bits of linear values would lose.
    cFormat.setInternalTextureFormat(GL_SRGB8_ALPHA8);
    cFormat.setSamples(0);
    cFormat.setMipmap(false);
    QOpenGLFramebufferObject cTarget(w, h, cFormat);
    if (!cTarget.isValid())
    {
        if (g_pSysApp != nullptr)
            EyePrintf(g_pSysApp,
                      "<error> The unwrapped textures could not be rendered: no %d x %d framebuffer.\n", w,
                      h);
        rContext.m_bRenderingFailed = true;
        return;
    }
    const auto Bind = [&cTarget]()
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        cTarget.bind();
    };
    Bind();
    // The renderer leaves the constant block and the GL state as it found them.
    std::vector<float> vSavedBlock(g_cConstantBuffer.m_afValues,
                                   g_cConstantBuffer.m_afValues + CConstantBuffer::c_nFloats);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);

    // Base name B of the files.
    std::string strBase;
    if (rContext.m_bBakeSingleNode)
    {
        const size_t uiDot = strPath.find_last_of('.');
        strBase = uiDot == std::string::npos ? strPath : strPath.substr(0, uiDot);
    }
    else
        strBase = UnwrapImageFolder(rContext) + "/" + StemOf(strPath);
    rContext.m_strUnwrapName = strBase;
    float* c = g_cConstantBuffer.m_afValues;
    c[c_nSwitches + 2] = rContext.m_sOptions.m_bTextureVariations ? 0.0f : 1.0f;

    std::vector<const SUnwrapGroup*> vGroups;
    for (const auto& [sKey, rGroup] : rContext.m_mapUnwrapGroups)
        if (sKey.m_nAtlas == nPage)
            vGroups.push_back(&rGroup);

    const int nPasses = bDisplacement ? c_nMapPasses + 1 : c_nMapPasses;
    // Textures still on their way from the background loader would draw as placeholders: the groups'
    // materials load theirs now.
    if (CAssets* pAssets = pModel->GetAssets())
    {
        std::set<int32_t> setLoaded;
        for (const SUnwrapGroup* pGroup : vGroups)
            for (const SExportBatch* pBatch : pGroup->m_vBatches)
                for (const int32_t nMaterial :
                     {pBatch->m_nMaterial, pBatch->m_pBlendSkin != nullptr ? pBatch->m_nBlendMaterial : -1})
                {
                    const int32_t nId = nMaterial > 0 ? nMaterial % 1000 : 0;
                    CAssets::SMaterial* pMaterial = nId > 0 ? pAssets->GetMaterial(nId) : nullptr;
                    if (pMaterial == nullptr || !setLoaded.insert(nId).second)
                        continue;
                    for (CAssets::SMaterialMap& rMap : pMaterial->m_aMaps)
                        if (!rMap.m_strTexFilename.empty())
                            rMap.m_uiFlags |= CAssets::c_uiRebuild | CAssets::c_uiLoadNow;
                    pAssets->UpdateMaterialTextures(*pMaterial);
                }
    }
    // The triangles of every group, placed once for all passes.
    std::vector<SDrawGroup> vDraws;
    for (const SUnwrapGroup* pGroup : vGroups)
        vDraws.push_back(BuildGroupTriangles(rContext, *pGroup));
    // A caller that set no step total renders this page alone.
    if (rContext.m_nUnwrapStepTotal <= 0)
    {
        rContext.m_nUnwrapStep = 0;
        rContext.m_nUnwrapStepTotal = nPasses * (bAtlas ? 1 : std::max(1, static_cast<int>(vGroups.size())));
    }
    const auto Step = [&rContext]()
    {
        const float fFraction =
            static_cast<float>(rContext.m_nUnwrapStep) / static_cast<float>(rContext.m_nUnwrapStepTotal);
        ReportProgress("Rendering unwrapped textures", fFraction);
        ++rContext.m_nUnwrapStep;
    };
    // Bakes write the export's texture format where the user chose; runs write TIFF files.
    const std::string strExtension = rContext.m_bBakeSingleNode ? rContext.GetTextureExtension() : ".tif";
    std::array<QImage, c_nMapPasses> acKept;
    std::array<bool, c_nMapPasses> abKept = {};
    for (int n = 0; n < nPasses; ++n)
    {
        if (bAtlas)
            Step();
        if (IsCancelled())
            break;
        if (g_bReportStitchBake && n < c_nMapPasses && g_pSysApp != nullptr)
            EyePrintf(g_pSysApp, "  %s\n", GetUnwrapPassMapName(n));
        Bind();
        // The colour slots' files hold sRGB values, which the materials made from them decode again.
        const bool bSrgbPass = n < c_nMapPasses && IsSrgbMaterialMap(n);
        if (bSrgbPass)
            glEnable(GL_FRAMEBUFFER_SRGB);
        else
            glDisable(GL_FRAMEBUFFER_SRGB);
        BeginPass(n, w, h);
        const std::string strSuffix = PassSuffix(n);
        for (size_t g = 0; g < vGroups.size(); ++g)
        {
            const SUnwrapGroup* pGroup = vGroups[g];
            if (!bAtlas)
            {
                Step();
                const int tw = std::clamp(int(pGroup->m_vLayoutSize.x), 1, w);
                const int th = std::clamp(int(pGroup->m_vLayoutSize.y), 1, h);
                glViewport(0, 0, tw, th);
                glScissor(0, 0, tw, th);
                glEnable(GL_SCISSOR_TEST);
                const float fClear = n == c_nDisplacementPass ? 1.0f : 0.0f;
                glClearColor(fClear, fClear, fClear, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
                DrawGroup(rContext, *pGroup, vDraws[g], n, bDisplacement);
                const std::string strTile =
                    strBase + strSuffix + "." + std::to_string(pGroup->m_nUdimTile) + ".tif";
                if (SaveCountedUnwrapImage(rContext, ReadBack(tw, th), strTile))
                    rContext.m_vTemporaryFiles.push_back(strTile);
                continue;
            }
            DrawGroup(rContext, *pGroup, vDraws[g], n, bDisplacement);
        }
        UnbindShaderProgram();
        if (!bAtlas)
            continue;
        const std::string strFile = strBase + strSuffix + strExtension;
        // A bake's images are the user's files: the end of the context must not delete them.
        if (!rContext.m_bBakeSingleNode)
            rContext.m_vTemporaryFiles.push_back(strFile);
        QImage cPage = ReadBack(w, h);
        if (n == c_nDisplacementPass)
        {
            SaveCountedUnwrapImage(rContext, cPage, strFile);
            continue;
        }
        const QRgb uiFirst = cPage.pixel(0, 0) & 0xFFFFFFu;
        bool bUniform = true;
        for (int y = 0; y < h && bUniform; ++y)
        {
            const QRgb* pRow = reinterpret_cast<const QRgb*>(cPage.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if ((pRow[x] & 0xFFFFFFu) != uiFirst)
                {
                    bUniform = false;
                    break;
                }
        }
        if (bUniform && IsDroppableUniformColor(n, uiFirst))
        {
            s_mapDroppedColors[strFile] = uiFirst;
            QFile::remove(QString::fromStdString(strFile));
            continue;
        }
        s_mapDroppedColors.erase(strFile);
        acKept[size_t(n)] = cPage;
        abKept[size_t(n)] = true;
    }

    glDisable(GL_FRAMEBUFFER_SRGB);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    cTarget.release();
    UnbindShaderProgram();
    std::copy(vSavedBlock.begin(), vSavedBlock.end(), g_cConstantBuffer.m_afValues);
    if (g_bReportStitchBake && g_pSysApp != nullptr)
        EyePrintf(g_pSysApp, "Streaking maps...\n");

    if (bAtlas)
    {
        // Without the coverage of the "Opacity" page (a run cancelled before it) no page is written.
        if (!abKept[CAssets::eMapOpacity])
            return;
        std::vector<int32_t> vNearest;
        ComputeNearestCoveredPixels(acKept[CAssets::eMapOpacity], vNearest);
        for (int n = 0; n < c_nMapPasses; ++n)
        {
            if (!abKept[size_t(n)])
                continue;
            const std::string strFile = strBase + PassSuffix(n) + strExtension;
            if (n == CAssets::eMapOpacity)
            {
                if (!rContext.m_bBakeSingleNode)
                    SaveCountedUnwrapImage(rContext, acKept[size_t(n)], strFile);
                continue;
            }
            FillFromNearestCoveredPixels(acKept[size_t(n)], vNearest);
            SaveCountedUnwrapImage(rContext, acKept[size_t(n)], strFile);
        }
        return;
    }
    for (const SUnwrapGroup* pGroup : vGroups)
    {
        const std::string strTile = "." + std::to_string(pGroup->m_nUdimTile) + ".tif";
        QImage cOpacity;
        if (!LoadUnwrapImage(strBase + PassSuffix(CAssets::eMapOpacity) + strTile, cOpacity))
            continue;
        std::vector<int32_t> vNearest;
        ComputeNearestCoveredPixels(cOpacity, vNearest);
        for (int n = 0; n < c_nMapPasses; ++n)
        {
            QImage cTile;
            const std::string strFile = strBase + PassSuffix(n) + strTile;
            if (n == CAssets::eMapOpacity || !LoadUnwrapImage(strFile, cTile) ||
                cTile.size() != cOpacity.size())
                continue;
            FillFromNearestCoveredPixels(cTile, vNearest);
            SaveCountedUnwrapImage(rContext, cTile, strFile);
        }
    }
}

void RenderBranchMeshBakeTextures(CExportContext& rContext, const std::string& strPath)
{
    rContext.m_mapUnwrapGroups.clear();
    rContext.m_mapAtlasIndexByName.clear();
    rContext.m_mapAtlasIndexByName[""] = 0;
    for (size_t i = 0; i < rContext.m_vBatches.size(); ++i)
    {
        SUnwrapGroupKey sKey;
        ComputeUnwrappedUVs(rContext, sKey, rContext.m_vBatches[i], true, rContext.m_sOptions.m_bGame,
                            i == 0 ? 1 : 2);
    }
    // The node's own texture coordinates are the image coordinates.
    for (auto& [sKey, rGroup] : rContext.m_mapUnwrapGroups)
    {
        rGroup.m_vMin = EyeVec2(0.0f, 0.0f);
        rGroup.m_vMax = EyeVec2(1.0f, 1.0f);
        rGroup.m_vPosition = EyeVec2(0.0f, 0.0f);
        rGroup.m_vSize = EyeVec2(1.0f, 1.0f);
        rGroup.m_fAngle = 0.0f;
        rGroup.m_bUnwrapped = 0;
        rGroup.m_bFullHeight = 0;
    }
    rContext.m_nUnwrapStep = 0;
    rContext.m_nUnwrapStepTotal = c_nMapPasses + 1;
    RenderUnwrappedTextures(rContext, true, rContext.m_vBakeImageSize, strPath, 0, true);
}
