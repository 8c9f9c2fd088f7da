#include "eye/EyeTextureText.h"
#include "eye/EyeSysApp.h"
#include "platform/OpenGL.h"
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t c_uiFontMagic = 6666;
constexpr int32_t c_nHeaderBytes = 16;
constexpr int32_t c_nGlyphBytes = 24;
constexpr int32_t c_nGlyphCount = 256;
constexpr int32_t c_nCoverageOffset = c_nHeaderBytes + c_nGlyphCount * c_nGlyphBytes; // 6160
constexpr float c_fTexelBias = 1.0f / 512.0f;

struct SGlyph
{
    float fLeft = 0.0f, fRight = 0.0f, fUpper = 0.0f, fLower = 0.0f;
    bool bPresent = false;
    float fAdvance = 0.0f;
};

struct SFontState
{
    bool bInitialized = false;
    uint32_t uiWidth = 0, uiHeight = 0, uiFontHeight = 0;
    GLuint uiTexture = 0;
    GLuint uiListBase = 0;
    SGlyph asGlyphs[c_nGlyphCount];
};

SFontState& Font()
{
    static SFontState s_sFont;
    return s_sFont;
}

uint32_t ReadTextureWord(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PrintNotInitialized()
{
    EyePrintf(g_pSysApp, "<error> EyeTextureText is not initialized.\n");
}

void DeleteFontObjects(SFontState& sFont)
{
    if (sFont.uiTexture != 0)
        glDeleteTextures(1, &sFont.uiTexture);
    if (sFont.uiListBase != 0)
        glDeleteLists(sFont.uiListBase, c_nGlyphCount);
    sFont.uiTexture = 0;
    sFont.uiListBase = 0;
}

// Characters count as signed bytes: only 32 to 127 advance.
float AdvanceOf(char c)
{
    const int nCode = static_cast<signed char>(c);
    if (nCode < 32 || nCode > 127)
        return 0.0f;
    return Font().asGlyphs[nCode].fAdvance;
}

// Offset of the text's origin from the drawing position for an alignment code.
EyeVec2 AlignedOrigin(int32_t nAlignment, float fWidth, float fHeight)
{
    float x = 0.0f, y = 0.0f;
    if (nAlignment >= 0 && nAlignment <= 11)
    {
        switch (nAlignment % 3)
        {
        case 1:
            x = -fWidth / 2.0f;
            break;
        case 2:
            x = -fWidth;
            break;
        default:
            break;
        }
        switch (nAlignment / 3)
        {
        case 0:
            y = -fHeight;
            break;
        case 1:
            y = -fHeight / 2.0f;
            break;
        case 2:
            y = -0.19f * fHeight;
            break;
        default:
            break;
        }
    }
    return {x, y};
}
} // namespace

class EyeTextureTextDef
{
  public:
    explicit EyeTextureTextDef(EyeTextureText* pOwner) : m_pOwner(pOwner) {}

    float m_fSize = 1.0f;
    bool m_bKeepTransform = true;
    int32_t m_nAlignment = 9;
    EyeTextureText* m_pOwner;
};

EyeTextureText::EyeTextureText() : m_pDef(new EyeTextureTextDef(this)) {}

EyeTextureText::~EyeTextureText()
{
    delete m_pDef;
}

bool EyeTextureText::InitFont(const unsigned char* pBytes, int32_t nLength)
{
    SFontState& sFont = Font();
    if (sFont.bInitialized)
        return true;
    if (pBytes == nullptr || nLength < c_nHeaderBytes)
    {
        EyePrintf(g_pSysApp, "<error> Font data of %d bytes is too short for a font header\n",
                  pBytes ? nLength : 0);
        return false;
    }
    if (ReadTextureWord(pBytes) != c_uiFontMagic)
        return false;
    const uint32_t uiWidth = ReadTextureWord(pBytes + 4);
    const uint32_t uiHeight = ReadTextureWord(pBytes + 8);
    const uint32_t uiFontHeight = ReadTextureWord(pBytes + 12);
    // Unsigned 64-bit sizes: the product of two 32-bit sides and the table before it always fit, so a
    // damaged header can neither wrap the coverage size around nor overflow.
    const uint64_t uiNeeded = uint64_t(c_nCoverageOffset) + uint64_t(uiWidth) * uint64_t(uiHeight);
    if (uint64_t(nLength) < uiNeeded)
    {
        EyePrintf(g_pSysApp,
                  "<error> Font data of %d bytes is too short for its %u x %u texture (%llu bytes needed)\n",
                  nLength, uiWidth, uiHeight, static_cast<unsigned long long>(uiNeeded));
        return false;
    }
    if (uiWidth == 0 || uiHeight == 0 || uiFontHeight == 0)
    {
        EyePrintf(g_pSysApp, "<error> Font data has an empty texture or glyph height (%u x %u, height %u)\n",
                  uiWidth, uiHeight, uiFontHeight);
        return false;
    }

    sFont.uiWidth = uiWidth;
    sFont.uiHeight = uiHeight;
    sFont.uiFontHeight = uiFontHeight;
    for (int i = 0; i < c_nGlyphCount; ++i)
    {
        const unsigned char* pRecord = pBytes + c_nHeaderBytes + i * c_nGlyphBytes;
        SGlyph& sGlyph = sFont.asGlyphs[i];
        sGlyph.fUpper = float(ReadTextureWord(pRecord)) / float(uiHeight);
        sGlyph.fLeft = float(ReadTextureWord(pRecord + 4)) / float(uiWidth);
        sGlyph.fLower = float(ReadTextureWord(pRecord + 8)) / float(uiHeight);
        sGlyph.fRight = float(ReadTextureWord(pRecord + 12)) / float(uiWidth);
        sGlyph.bPresent = ReadTextureWord(pRecord + 16) != 0;
        float fFraction = 0.0f;
        std::memcpy(&fFraction, pRecord + 20, sizeof(float));
        sGlyph.fAdvance = float(uiFontHeight) * fFraction;
    }

    // Coverage becomes the alpha of white texels.
    const size_t nTexels = size_t(uiWidth) * size_t(uiHeight);
    std::vector<unsigned char> aTexels(2 * nTexels);
    const unsigned char* pCoverage = pBytes + c_nCoverageOffset;
    for (size_t i = 0; i < nTexels; ++i)
    {
        aTexels[2 * i] = 255;
        aTexels[2 * i + 1] = pCoverage[i];
    }

    while (glGetError() != GL_NO_ERROR)
    {
    }
    glGenTextures(1, &sFont.uiTexture);
    glBindTexture(GL_TEXTURE_2D, sFont.uiTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint nBuildResult = gluBuild2DMipmaps(GL_TEXTURE_2D, 4, GLint(uiWidth), GLint(uiHeight),
                                                 GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, aTexels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint nWrap = (GLEW_VERSION_1_2 || GLEW_EXT_texture_edge_clamp) ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, nWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, nWrap);

    sFont.uiListBase = glGenLists(c_nGlyphCount);
    if (sFont.uiTexture == 0 || nBuildResult != 0 || sFont.uiListBase == 0)
    {
        EyePrintf(g_pSysApp, "<error> The font texture or its display lists could not be created\n");
        DeleteFontObjects(sFont);
        return false;
    }
    const float fHeight = float(uiFontHeight);
    for (int i = 0; i < c_nGlyphCount; ++i)
    {
        const SGlyph& sGlyph = sFont.asGlyphs[i];
        glNewList(sFont.uiListBase + GLuint(i), GL_COMPILE);
        if (sGlyph.bPresent)
        {
            glBegin(GL_QUADS);
            glNormal3f(0.0f, 0.0f, 1.0f);
            glTexCoord2f(sGlyph.fLeft, sGlyph.fLower + c_fTexelBias);
            glVertex2f(0.0f, 0.0f);
            glTexCoord2f(sGlyph.fRight, sGlyph.fLower + c_fTexelBias);
            glVertex2f(sGlyph.fAdvance, 0.0f);
            glTexCoord2f(sGlyph.fRight, sGlyph.fUpper + c_fTexelBias);
            glVertex2f(sGlyph.fAdvance, fHeight);
            glTexCoord2f(sGlyph.fLeft, sGlyph.fUpper + c_fTexelBias);
            glVertex2f(0.0f, fHeight);
            glEnd();
            glTranslatef(sGlyph.fAdvance, 0.0f, 0.0f);
        }
        glEndList();
    }
    if (glGetError() != GL_NO_ERROR)
    {
        EyePrintf(g_pSysApp, "<error> The font texture or its display lists could not be created\n");
        DeleteFontObjects(sFont);
        return false;
    }
    sFont.bInitialized = true;
    return true;
}

void EyeTextureText::ReleaseFont()
{
    SFontState& sFont = Font();
    DeleteFontObjects(sFont);
    sFont = SFontState();
}

void EyeTextureText::BeginText(bool bEnableTexturing)
{
    const SFontState& sFont = Font();
    if (!sFont.bInitialized)
    {
        PrintNotInitialized();
        return;
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    if (bEnableTexturing)
        glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sFont.uiTexture);
    glListBase(sFont.uiListBase);
}

void EyeTextureText::SetAlignment(int32_t nAlignment)
{
    m_pDef->m_nAlignment = nAlignment;
}

int32_t EyeTextureText::GetAlignment() const
{
    return m_pDef->m_nAlignment;
}

void EyeTextureText::SetShadow(bool) {}

void EyeTextureText::ReservedHook2() {}

void EyeTextureText::ReservedHook3() {}

int32_t EyeTextureText::ReservedHook4()
{
    return 0;
}

void EyeTextureText::ReservedHook5() {}

void EyeTextureText::SetSize(float fSize)
{
    m_pDef->m_fSize = fSize;
}

float EyeTextureText::GetSize() const
{
    return m_pDef->m_fSize;
}

void EyeTextureText::SetKeepTransform(bool bKeep)
{
    m_pDef->m_bKeepTransform = bKeep;
}

float EyeTextureText::GetTextWidth(const std::string& strText) const
{
    const SFontState& sFont = Font();
    if (!sFont.bInitialized)
    {
        PrintNotInitialized();
        return 0.0f;
    }
    float fSum = 0.0f;
    for (char c : strText)
        fSum += AdvanceOf(c);
    return m_pDef->m_fSize / float(sFont.uiFontHeight) * fSum;
}

EyeBounds EyeTextureText::GetBounds(const std::string& strText)
{
    const float fWidth = GetTextWidth(strText);
    const float fHeight = m_pDef->m_fSize;
    const EyeVec2 vOrigin = AlignedOrigin(m_pDef->m_nAlignment, fWidth, fHeight);
    return EyeBounds({vOrigin.x, vOrigin.y, -0.01f}, {vOrigin.x + fWidth, vOrigin.y + fHeight, 0.01f});
}

void EyeTextureText::Draw(const std::string& strText, float fMaxWidth)
{
    const SFontState& sFont = Font();
    if (!sFont.bInitialized)
    {
        PrintNotInitialized();
        return;
    }
    if (strText.empty())
        return;

    const float fScale = m_pDef->m_fSize / float(sFont.uiFontHeight);
    std::string strKept = strText;
    if (fMaxWidth > 0.0f)
    {
        float fSum = 0.0f;
        size_t nLooked = 0;
        bool bReached = false;
        while (nLooked < strKept.size())
        {
            fSum += fScale * AdvanceOf(strKept[nLooked]);
            ++nLooked;
            if (fSum >= fMaxWidth)
            {
                bReached = true;
                break;
            }
        }
        if (bReached)
        {
            strKept.resize(nLooked);
            for (size_t i = nLooked > 3 ? nLooked - 3 : 0; i < nLooked; ++i)
                strKept[i] = '.';
        }
    }

    const EyeVec2 vOrigin = AlignedOrigin(m_pDef->m_nAlignment, GetTextWidth(strKept), m_pDef->m_fSize);
    if (!m_pDef->m_bKeepTransform)
        glPushMatrix();
    glTranslatef(vOrigin.x, vOrigin.y, 0.0f);
    glScalef(fScale, fScale, 1.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glCallLists(GLsizei(strKept.size()), GL_UNSIGNED_BYTE, strKept.data());
    if (!m_pDef->m_bKeepTransform)
        glPopMatrix();
}

void EyeTextureText::DrawText(float fMaxWidth, const std::string& strText)
{
    Draw(strText, fMaxWidth);
}
