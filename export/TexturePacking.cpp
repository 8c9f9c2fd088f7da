// Texture packing: definitions, the pass that renders each output from the material's six baked map
// pairs, the look at the result, and the writing of the textures.

#include "export/TexturePacking.h"

#include "export/context/ExportContext.h"
#include "export/materials/MaterialFile.h"
#include "export/materials/TextureImage.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeMath.h"
#include "eye/EyeSysApp.h"
#include "eye/ShaderProgram.h"
#include "platform/OpenGL.h"

#include <FreeImage.h>
#include <pugixml.hpp>

#include "platform/QtOpenGL.h"
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 127 can hold.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only the word "true", in any letter case, is true.
bool IsTrue(const pugi::xml_node& rNode, const char* szAttribute)
{
    return Lower(rNode.attribute(szAttribute).as_string()) == "true";
}

// The comparison ignores letter case, and an empty or unknown word falls back to ePackingAuto, so
// a misspelt type does not make the definition fail to load.
ETexturePackingType ParseType(const std::string& strType)
{
    const std::string s = Lower(strType);
    if (s == "color")
        return ePackingColor;
    if (s == "texture")
        return ePackingTexture;
    if (s == "fulltexture")
        return ePackingFullTexture;
    return ePackingAuto;
}

// A match sets two constants in SetTexturePackingConstants: the atlas flag itself, and the
// two-sided flag even when the material is not marked two-sided.
bool IsAtlasMaterial(const CAssets::SMaterial& m)
{
    return m.m_nID == 12345 || m.m_nID == 23456;
}

// The marker may stand anywhere in the name. PlannedPackedTextureFiles repeats the same search, so
// the two must change together.
bool IsBillboardMaterial(const CAssets::SMaterial& m)
{
    return m.m_strName.find("_Billboard_Mat") != std::string::npos;
}

// One GL texture of a baked image: nearest filtering, clamped, base level only.
GLuint UploadPackingInput(const SMapImage& rImage)
{
    GLuint uiTexture = 0;
    glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Any channel count other than 4 is uploaded as three floats per texel. The internal format
    // has 8 bits per channel, so values outside 0 to 1 are clamped.
    const bool b4 = rImage.m_nChannels == 4;
    // The texels are tightly packed floats. Pixel-store state is global to the context, so a row
    // length left by an earlier upload would shift every row after the first.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, b4 ? GL_RGBA8 : GL_RGB8, rImage.m_nWidth, rImage.m_nHeight, 0,
                 b4 ? GL_RGBA : GL_RGB, GL_FLOAT,
                 rImage.m_vTexels.empty() ? nullptr : rImage.m_vTexels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return uiTexture;
}

// The image to write from the 32-bit read-back after the channel reduction, or null.
FIBITMAP* ReducedImage(FIBITMAP* p32, bool bExr, bool bNoAlpha, bool bRedOnly)
{
    const int W = static_cast<int>(FreeImage_GetWidth(p32)), H = static_cast<int>(FreeImage_GetHeight(p32));
    if (bExr)
    {
        // Red-only counts only when alpha is dropped as well; with alpha kept, all four channels
        // are written even if green and blue are empty.
        const int nChannels = bNoAlpha ? (bRedOnly ? 1 : 3) : 4;
        const FREE_IMAGE_TYPE eType = nChannels == 1 ? FIT_FLOAT : (nChannels == 3 ? FIT_RGBF : FIT_RGBAF);
        FIBITMAP* pOut = FreeImage_AllocateT(eType, W, H);
        if (pOut == nullptr)
            return nullptr;
        for (int y = 0; y < H; ++y)
        {
            const BYTE* pIn = FreeImage_GetScanLine(p32, y);
            float* pRow = reinterpret_cast<float*>(FreeImage_GetScanLine(pOut, y));
            for (int x = 0; x < W; ++x)
            {
                const BYTE* t = pIn + 4 * x;
                const float afRgba[4] = {t[FI_RGBA_RED] / 255.0f, t[FI_RGBA_GREEN] / 255.0f,
                                         t[FI_RGBA_BLUE] / 255.0f, t[FI_RGBA_ALPHA] / 255.0f};
                // Copies a prefix of R, G, B, A: one channel takes red alone, three take the
                // colour, four take everything.
                std::copy_n(afRgba, nChannels, pRow + nChannels * x);
            }
        }
        return pOut;
    }
    if (bNoAlpha && bRedOnly)
    {
        FIBITMAP* pOut = FreeImage_Allocate(W, H, 8);
        if (pOut == nullptr)
            return nullptr;
        // An 8-bit bitmap stores palette indices, so the palette is made a grey ramp: index 200
        // shows as grey 200 and the red byte can be copied straight in.
        RGBQUAD* pPalette = FreeImage_GetPalette(pOut);
        for (int i = 0; i < 256; ++i)
            pPalette[i].rgbRed = pPalette[i].rgbGreen = pPalette[i].rgbBlue = static_cast<BYTE>(i);
        for (int y = 0; y < H; ++y)
        {
            const BYTE* pIn = FreeImage_GetScanLine(p32, y);
            BYTE* pRow = FreeImage_GetScanLine(pOut, y);
            for (int x = 0; x < W; ++x)
                pRow[x] = pIn[4 * x + FI_RGBA_RED];
        }
        return pOut;
    }
    if (bNoAlpha)
        return FreeImage_ConvertTo24Bits(p32);
    // A copy rather than p32 itself, because the caller unloads what it gets here and fills the
    // read-back bitmap again for the next output.
    return FreeImage_Clone(p32);
}

// Accepts both slash styles. "out/tree.fbx" gives "out" and "tree.fbx" gives "."; "/tree.fbx"
// gives an empty string, which still works because callers add "/" before the file name.
std::string FolderOf(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    return uiSlash == std::string::npos ? std::string(".") : strPath.substr(0, uiSlash);
}
} // namespace

bool ReadTexturePackingFile(const std::string& strPath, STexturePackingDefinition& rDefinition)
{
    // Starts from defaults, so nothing of an earlier definition survives, neither after a failed
    // load nor in outputs this file leaves out.
    rDefinition = STexturePackingDefinition();
    pugi::xml_document cDocument;
    if (!cDocument.load_file(strPath.c_str()))
        return false;
    const pugi::xml_node cRoot = cDocument.document_element();
    if (std::strcmp(cRoot.name(), "GrovixTexturePacker") != 0)
        return false;
    rDefinition.m_strShader = cRoot.attribute("Shader").as_string();
    rDefinition.m_bForceTextures = IsTrue(cRoot, "ForceTextures");
    // Outputs are looked up by element name, Texture0 to Texture15, so their order in the file
    // does not matter. A missing one keeps its default m_bSkip of true.
    for (int k = 0; k < 16; ++k)
    {
        const pugi::xml_node cOutput = cRoot.child(("Texture" + std::to_string(k)).c_str());
        if (!cOutput)
            continue;
        STexturePackingOutput& r = rDefinition.m_aOutputs[static_cast<size_t>(k)];
        r.m_bSkip = IsTrue(cOutput, "Skip");
        r.m_strSuffix = cOutput.attribute("Suffix").as_string();
        const std::string strMip = Lower(cOutput.attribute("MipGenerationFlag").as_string());
        // An absent or unknown flag means plain mipmaps. The two words matched here are the
        // lower-cased results of GetTexturePackingMipFlag.
        r.m_nMipmapMode = strMip == "alphaisopacity" ? 1 : (strMip == "rgbisnormal" ? 2 : 0);
        r.m_eType = ParseType(cOutput.attribute("Type").as_string("Auto"));
        // k rises, so the last element found decides. With only Texture0 and Texture3 present the
        // count is 4, and indices 1 and 2 stay as skipped gaps.
        rDefinition.m_nOutputs = k + 1;
    }
    return true;
}

// A user file that exists but cannot be parsed, or has another root element, also falls through to
// the installed file of that name.
bool FindTexturePackingDefinition(const std::string& strName, STexturePackingDefinition& rDefinition)
{
    if (strName.empty())
        return false;
    // Only a plain name names a definition: nothing outside the two folders is read.
    if (strName.find_first_of("/\\") != std::string::npos || strName.find("..") != std::string::npos)
        return false;
    // The user's folder first: a packer the user wrote under the name of an installed one is the
    // one the user means.
    return ReadTexturePackingFile(GetUserTexturePackingFolder() + strName + ".xml", rDefinition) ||
           ReadTexturePackingFile(GetTexturePackingFolder() + strName + ".xml", rDefinition);
}

// Works in two passes: the first finds the reference pixel, the second compares the pixels with
// it. The requested type is applied last and can overrule what was measured. Without a reference
// the second pass is left out, so the flags stay false and the reference stays zero.
SPackedImageAnalysis AnalysePackedImage(const uint8_t* pBgra, int nWidth, int nHeight,
                                        const SMapImage& rOpacity, ETexturePackingType eType)
{
    SPackedImageAnalysis s;
    const int w0 = rOpacity.m_nWidth, h0 = rOpacity.m_nHeight;
    const int nChannels = rOpacity.m_nChannels;
    const auto Opacity = [&](int x, int y)
    {
        // An input without an alpha channel counts as fully opaque, so every pixel takes part in
        // the comparison.
        if (w0 <= 0 || h0 <= 0 || nChannels < 4)
            return 1.0f;
        // The opacity map may be smaller than the rendered image, so positions are scaled: with
        // 512 texels across 1024 pixels, x = 1023 reads texel 511. The 64-bit product cannot
        // overflow for large sizes.
        const int tx = std::min(static_cast<int>(static_cast<long long>(w0) * x / nWidth), w0 - 1);
        const int ty = std::min(static_cast<int>(static_cast<long long>(h0) * y / nHeight), h0 - 1);
        return rOpacity
            .m_vTexels[(static_cast<size_t>(ty) * static_cast<size_t>(w0) + static_cast<size_t>(tx)) * 4 + 3];
    };
    const auto Pixel = [&](int x, int y)
    { return pBgra + (static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)) * 4; };
    constexpr float c_fOpaque = 0.3333f;

    // The reference: the first qualifying pixel in row order, so that every run picks the same one.
    std::vector<int> vFirst(static_cast<size_t>(std::max(nHeight, 0)), -1);
#pragma omp parallel for schedule(static)
    // Rows are searched in parallel, each writing only its own slot. Stopping at the first hit
    // gives the leftmost qualifying pixel of the row.
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            if (Opacity(x, y) >= c_fOpaque)
            {
                vFirst[static_cast<size_t>(y)] = x;
                break;
            }
    // The serial scan takes the lowest row with a hit, which keeps the choice independent of
    // thread timing.
    for (int y = 0; y < nHeight && !s.m_bHasReference; ++y)
        if (vFirst[static_cast<size_t>(y)] >= 0)
        {
            const uint8_t* p = Pixel(vFirst[static_cast<size_t>(y)], y);
            // The pixel is stored B, G, R, A and the reference R, G, B, A, so red and blue change
            // places here and in the comparisons below.
            s.m_auiReference[0] = p[2], s.m_auiReference[1] = p[1], s.m_auiReference[2] = p[0];
            s.m_auiReference[3] = p[3];
            s.m_bHasReference = true;
        }

    if (s.m_bHasReference)
    {
        // Per-row flags, combined afterwards: no two threads write one value.
        std::vector<uint8_t> vRows(static_cast<size_t>(nHeight), 0);
        const uint8_t* r = s.m_auiReference;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < nHeight; ++y)
        {
            uint8_t uiFlags = 0;
            // A row ends as soon as alpha differs. Colour differences further on may then go
            // unseen, which is harmless: varying alpha already rules out both a single colour and
            // a channel reduction in PackMaterialTextures.
            for (int x = 0; x < nWidth && (uiFlags & 4) == 0; ++x)
            {
                const uint8_t* p = Pixel(x, y);
                // Alpha is compared before the opacity test, so it counts in transparent areas
                // too, while colour there is ignored.
                if (p[3] != r[3])
                    uiFlags |= 4;
                // Colour under nearly transparent texels does not show. Counting it would turn an
                // output that is plain wherever the material is visible into a full texture.
                if (Opacity(x, y) < c_fOpaque)
                    continue;
                if (p[2] != r[0])
                    uiFlags |= 1;
                if (p[1] != r[1] || p[0] != r[2])
                    uiFlags |= 2;
            }
            vRows[static_cast<size_t>(y)] = uiFlags;
        }
        for (const uint8_t u : vRows)
        {
            s.m_bRedVaries = s.m_bRedVaries || (u & 1) != 0;
            s.m_bGreenOrBlueVaries = s.m_bGreenOrBlueVaries || (u & 2) != 0;
            s.m_bAlphaVaries = s.m_bAlphaVaries || (u & 4) != 0;
        }
    }
    // Color forces a single colour, the reference pixel's, even if the image varies. FullTexture
    // forces the opposite, so the image is neither shrunk nor stripped of channels. The reference
    // itself is left alone in both cases.
    if (eType == ePackingColor)
        s.m_bRedVaries = s.m_bGreenOrBlueVaries = s.m_bAlphaVaries = false;
    else if (eType == ePackingFullTexture)
        s.m_bRedVaries = s.m_bGreenOrBlueVaries = s.m_bAlphaVaries = true;
    return s;
}

// Writes into the constant block shared with other passes, where register r begins at float 4 * r:
// 98.z is float 394 and 99.x is float 396. The values stay until ClearTexturePackingConstants
// resets them.
void SetTexturePackingConstants(int nOutput, const CAssets::SMaterial& rMaterial)
{
    float* v = g_cConstantBuffer.m_afValues;
    const bool bAtlas = IsAtlasMaterial(rMaterial);
    v[98 * 4 + 2] = static_cast<float>(nOutput);
    v[98 * 4 + 3] = rMaterial.m_bTwoSided || bAtlas ? 1.0f : 0.0f;
    v[99 * 4 + 0] = bAtlas ? 1.0f : 0.0f;
    v[99 * 4 + 1] = IsBillboardMaterial(rMaterial) ? 1.0f : 0.0f;
}

// Zeroes just the four floats that SetTexturePackingConstants writes. PackMaterialTextures calls
// it once, after the last output.
void ClearTexturePackingConstants()
{
    float* v = g_cConstantBuffer.m_afValues;
    v[98 * 4 + 2] = v[98 * 4 + 3] = v[99 * 4 + 0] = v[99 * 4 + 1] = 0.0f;
}

// Repeats the naming and skipping rules of PackMaterialTextures without rendering, so a change to
// file names there has to be made here too.
std::vector<std::string> PlannedPackedTextureFiles(const CExportContext& rContext,
                                                   const std::string& strTargetPath)
{
    std::vector<std::string> vFiles;
    const SExportOptions& o = rContext.m_sOptions;
    STexturePackingDefinition sDefinition;
    if (o.m_bTextureSkipWriting || !FindTexturePackingDefinition(o.m_strTexturePacking, sDefinition))
        return vFiles;
    const std::string strFolder = FolderOf(strTargetPath);
    const int nLodMode = o.m_eLodMode;
    for (const auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        const std::string& strName = rMaterial.m_strName;
        const bool bBillboard = strName.find("_Billboard_Mat") != std::string::npos;
        // LOD mode 3 leaves only billboard materials, mode 2 keeps both kinds, and any other mode
        // keeps only the non-billboard ones.
        if (bBillboard ? !(nLodMode == 2 || nLodMode == 3) : nLodMode == 3)
            continue;
        // Named as PackMaterialTextures names them: the material's name without its "_Mat" ending.
        const std::string strBase = strName.size() < 4 ? strName : strName.substr(0, strName.size() - 4);
        for (const STexturePackingOutput& rOutput : sDefinition.m_aOutputs)
            if (!rOutput.m_bSkip)
                vFiles.push_back(strFolder + "/" + strBase + rOutput.m_strSuffix +
                                 rContext.GetTextureExtension());
    }
    return vFiles;
}

// Bakes the six inputs once, then for each output that is not skipped draws a quad with the
// packing shader, reads it back, analyses it and decides between no entry, a colour and a file.
// The GL objects live for this one call, so the early returns all come before the first of them is
// created.
bool PackMaterialTextures(CExportContext& rContext, const CAssets::SMaterial& rMaterial,
                          const std::string& strTargetPath, std::vector<SPackedTexture>& rResults,
                          bool bForceTextures, std::vector<std::string>* pSuffixes)
{
    // Emptied before the first check, so a failed call never leaves the previous material's
    // records with the caller.
    rResults.clear();
    // Packing renders; without a current context there is nothing to render with.
    if (QOpenGLContext::currentContext() == nullptr)
        return false;
    STexturePackingDefinition sDefinition;
    if (!FindTexturePackingDefinition(rContext.m_sOptions.m_strTexturePacking, sDefinition))
        return false;
    // Either the caller or the definition can force files; a single-colour output is then written
    // instead of being kept as a value.
    const bool bForce = bForceTextures || sDefinition.m_bForceTextures;
    SShaderProgram sProgram;
    // Retry (1) builds again after the user edited the shader; without an interactive prompt (batch
    // runs, tests) the same answer means the build failed, and building again would never end.
    int nBuild = LoadTexturePackingShader(sProgram, sDefinition.m_strShader, true);
    // Decides whether a retry can change anything: there must be a prompt to show and the
    // application must not be in batch mode.
    const bool bInteractive =
        GetShaderErrorPrompt() != nullptr && !(g_pSysApp != nullptr && g_pSysApp->IsBatchMode());
    while (nBuild == eShaderRetry && bInteractive)
        nBuild = LoadTexturePackingShader(sProgram, sDefinition.m_strShader, true);
    if (nBuild != eShaderSuccess || !sProgram.IsValid())
        return false;
    // Skipped indices get a default record, so a record's position equals its output number.
    rResults.resize(static_cast<size_t>(sDefinition.m_nOutputs));
    if (pSuffixes != nullptr)
    {
        // Holds all 16 suffixes, unlike rResults, which stops at the highest defined output.
        // Absent outputs give an empty string.
        pSuffixes->assign(16, std::string());
        for (size_t k = 0; k < 16; ++k)
            (*pSuffixes)[k] = sDefinition.m_aOutputs[k].m_strSuffix;
    }

    // The six inputs, each two maps: colour + opacity, normal + gloss, specular + metallic, subsurface
    // colour + amount, custom + ambient occlusion, custom2 + height.
    static const int c_aanPairs[6][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {10, 8}, {11, 9}};
    std::array<SMapImage, 6> aInputs;
    // The flag is raised only around the baking and lowered straight after, so later bakes with
    // this context run without it.
    rContext.m_bTexturePackingActive = 1;
    for (int i = 0; i < 6; ++i)
        rContext.BakeMapPair(rMaterial, c_aanPairs[i][0], c_aanPairs[i][1], true,
                             aInputs[static_cast<size_t>(i)]);
    rContext.m_bTexturePackingActive = 0;
    GLuint auiInputs[6] = {};
    // The target takes the largest width and the largest height, which may come from different
    // inputs: 1024x256 and 512x512 give 1024x512. Starting at 1 keeps the target valid when the
    // inputs are empty.
    int W = 1, H = 1;
    for (int i = 0; i < 6; ++i)
    {
        auiInputs[i] = UploadPackingInput(aInputs[static_cast<size_t>(i)]);
        W = std::max(W, aInputs[static_cast<size_t>(i)].m_nWidth);
        H = std::max(H, aInputs[static_cast<size_t>(i)].m_nHeight);
    }

    // The caller may be drawing into its own framebuffer, so the binding found here is put back,
    // not framebuffer 0.
    GLint nPreviousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPreviousFramebuffer);
    GLuint uiTarget = 0, uiFramebuffer = 0;
    glGenTextures(1, &uiTarget);
    glBindTexture(GL_TEXTURE_2D, uiTarget);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &uiFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, uiFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiTarget, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(nPreviousFramebuffer));
    FIBITMAP* pReadBack =
        FreeImage_Allocate(W, H, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);

    const std::string strMaterialName = rMaterial.m_strName;
    // Cuts the four characters of "_Mat", so "Bark_Mat" becomes "Bark" and the output suffix
    // follows directly.
    const std::string strBase =
        strMaterialName.size() < 4 ? strMaterialName : strMaterialName.substr(0, strMaterialName.size() - 4);
    const SExportOptions& o = rContext.m_sOptions;
    const bool bExr = o.m_strTextureSaveFormat == "EXR";
    const std::string strFolder = FolderOf(strTargetPath);

    EyeMatrix4 cTransform;
    // Maps the unit square onto the whole viewport, so the quad with corners 0 and 1 covers each
    // target pixel once.
    cTransform.Ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    std::vector<uint8_t> vPixels(static_cast<size_t>(W) * static_cast<size_t>(H) * 4);
    // Saves the enables, viewport and clear colour changed in the loop. Framebuffer binding and
    // pixel-store settings are not part of this stack and are restored by hand.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (int k = 0; k < 16 && pReadBack != nullptr; ++k)
    {
        const STexturePackingOutput& rOutput = sDefinition.m_aOutputs[static_cast<size_t>(k)];
        if (rOutput.m_bSkip)
            continue;
        glDisable(GL_LIGHTING);
        // Blending or alpha testing would alter or discard pixels according to their alpha, but
        // here alpha is packed data and must arrive as the shader wrote it.
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBindFramebuffer(GL_FRAMEBUFFER, uiFramebuffer);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, W, H);
        for (int i = 0; i < 6; ++i)
        {
            // The texture unit equals the index in c_aanPairs, so reordering the pairs changes
            // which maps the shader finds on each unit.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, auiInputs[i]);
        }
        glActiveTexture(GL_TEXTURE0);
        SetTexturePackingConstants(k, rMaterial);
        g_cConstantBuffer.SetMatrix(0, cTransform.Data());
        BindShaderProgram(sProgram);
        glBegin(GL_QUADS);
        const float aafCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : aafCorners)
        {
            // The attribute has to precede glVertex3f, which emits the vertex with the attribute
            // values current at that moment. Using the corner as both position and coordinate
            // keeps target row 0 on input row 0.
            glVertexAttrib2f(4, c[0], c[1]);
            glVertex3f(c[0], c[1], 0.0f);
        }
        glEnd();
        UnbindShaderProgram();
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, W);
        // BGRA is the byte order AnalysePackedImage expects. GL returns the bottom row first.
        glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, vPixels.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // Rebound before the analysis, so none of the continue statements below leaves the packing
        // framebuffer bound.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(nPreviousFramebuffer));

        // aInputs[0] is the colour and opacity pair, the input whose alpha decides which pixels
        // count.
        const SPackedImageAnalysis s = AnalysePackedImage(vPixels.data(), W, H, aInputs[0], rOutput.m_eType);
        SPackedTexture& rResult = rResults[static_cast<size_t>(k)];
        const uint8_t* r = s.m_auiReference;
        const bool bSingle = !s.m_bRedVaries && !s.m_bGreenOrBlueVaries && !s.m_bAlphaVaries;
        bool bWrite = false, bSmall = false;
        // A single colour normally needs no file. Forcing, or the Texture type, still asks for one
        // and gets the small version below.
        if (bSingle && !(bForce || rOutput.m_eType == ePackingTexture))
        {
            // An all-zero reference leaves the record unused, which drops the output. Otherwise
            // bytes become 0 to 1 values: 255, 128, 0, 255 is kept as 1, 0.502, 0, 1.
            if (r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 0)
            {
                rResult.m_bUsed = true;
                for (int c = 0; c < 4; ++c)
                    rResult.m_vColor[c] = static_cast<float>(r[c]) / 255.0f;
            }
            continue;
        }
        bWrite = true;
        // A forced single colour is written as 4x4 pixels rather than at full size.
        bSmall = bSingle;
        rResult.m_bUsed = true;
        std::fill(rResult.m_vColor, rResult.m_vColor + 4, 1.0f);
        rResult.m_strFile = strBase + rOutput.m_strSuffix + rContext.GetTextureExtension();
        // With writing switched off the record still names its file, so materials can refer to
        // textures that already exist.
        if (!bWrite || o.m_bTextureSkipWriting)
            continue;

        // FreeImage also numbers scan lines from the bottom, so rows are copied without flipping.
        // Going through FreeImage_GetScanLine respects the bitmap's own row pitch.
        for (int y = 0; y < H; ++y)
            std::memcpy(FreeImage_GetScanLine(pReadBack, y), vPixels.data() + static_cast<size_t>(y) * W * 4,
                        static_cast<size_t>(W) * 4);
        // Alpha is dropped only when it is 0 throughout; a constant 255 is kept. Small images keep
        // all four channels.
        const bool bNoAlpha = !bSmall && !s.m_bAlphaVaries && r[3] == 0;
        const bool bRedOnly = !bSmall && !s.m_bGreenOrBlueVaries && r[1] == 0 && r[2] == 0;
        FIBITMAP* pImage = ReducedImage(pReadBack, bExr, bNoAlpha, bRedOnly);
        if (pImage != nullptr && bSmall)
        {
            // FreeImage_Rescale returns a new bitmap, so the old one is released here. If scaling
            // fails, pImage becomes null and the error branch below handles it.
            FIBITMAP* pScaled = FreeImage_Rescale(pImage, 4, 4, FILTER_BOX);
            FreeImage_Unload(pImage);
            pImage = pScaled;
        }
        SExportTextureMap sRecord;
        sRecord.m_nMaterialId = static_cast<uint32_t>(rMaterial.m_nID);
        if (pImage != nullptr &&
            SaveTextureImage(pImage, strFolder + "/" + rResult.m_strFile, rOutput.m_nMipmapMode, sRecord))
        {
            // The id is set again after saving, so the stored record belongs to this material
            // whatever the call wrote into it.
            sRecord.m_nMaterialId = static_cast<uint32_t>(rMaterial.m_nID);
            rContext.m_vTextureFiles.push_back(sRecord);
        }
        else
        {
            // No file: the output names none, so no material refers to a texture that is not there.
            EyePrintf(g_pSysApp, "<error> Unable to write the packed texture [%s].\n",
                      (strFolder + "/" + rResult.m_strFile).c_str());
            rResult = SPackedTexture();
        }
        if (pImage != nullptr)
            FreeImage_Unload(pImage);
    }
    glPopAttrib();

    if (pReadBack != nullptr)
        FreeImage_Unload(pReadBack);
    // Follows glPopAttrib, which restores earlier texture bindings, so units 0 to 5 end with no 2D
    // texture bound.
    for (int i = 0; i < 6; ++i)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(6, auiInputs);
    ClearTexturePackingConstants();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(nPreviousFramebuffer));
    glDeleteFramebuffers(1, &uiFramebuffer);
    glDeleteTextures(1, &uiTarget);
    // A file that could not be written does not make the call fail; it only empties that output's
    // record.
    return true;
}
