/*
 * Checks drawing and measuring of text with a font held in a texture. Most tests build font bytes
 * with MakeFont, hand them to EyeTextureText::InitFont and then look at widths, bounds or the
 * translation that drawing leaves on the modelview matrix. One test draws a letter from the
 * committed font file into a framebuffer, and the last two compare that file with the generator's
 * result or rewrite it. The font is shared by all EyeTextureText objects and, once built, stays
 * until ReleaseFont, so the fixture releases it around each test.
 */
#include "eye/EyeSysApp.h"
#include "eye/EyeTextureText.h"
#include "platform/OpenGL.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"
#include "tests/eye/tools/FontGenerator.h"
#include <QFile>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Stores the value with its lowest byte first: 6666 becomes 10, 26, 0, 0. The caller must leave
// four bytes of room at nOffset.
void PutWord(std::vector<unsigned char>& aBytes, size_t nOffset, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        aBytes[nOffset + i] = static_cast<unsigned char>(uiValue >> (8 * i));
}

// A font file with every printable character present at the given advance fraction, except
// those listed otherwise. Glyph cells are not laid out: these fonts are measured, not looked at.
std::vector<unsigned char> MakeFont(uint32_t W, uint32_t H, uint32_t F, float fAdvance,
                                    const std::map<char, float>& mapOther = {})
{
    // 6160 is a header of 16 bytes plus 256 glyph records of 24 bytes; one byte per texel follows.
    // The cast makes the product 64 bits wide where size_t is.
    std::vector<unsigned char> aBytes(6160 + size_t(W) * H, 0);
    PutWord(aBytes, 0, 6666);
    PutWord(aBytes, 4, W);
    PutWord(aBytes, 8, H);
    PutWord(aBytes, 12, F);
    for (int nCode = 32; nCode < 127; ++nCode)
    {
        // The record of 'A', code 65, starts at 16 + 65 * 24 = 1576 and its advance at 1596.
        // Records outside 32 to 126 stay all zero.
        const size_t nRecord = 16 + size_t(nCode) * 24;
        PutWord(aBytes, nRecord + 0, 0);
        PutWord(aBytes, nRecord + 4, 0);
        PutWord(aBytes, nRecord + 8, H);
        PutWord(aBytes, nRecord + 12, W);
        PutWord(aBytes, nRecord + 16, 1);
        const auto it = mapOther.find(char(nCode));
        const float fFraction = it == mapOther.end() ? fAdvance : it->second;
        std::memcpy(&aBytes[nRecord + 20], &fFraction, 4);
    }
    return aBytes;
}

// The length is passed apart from the bytes, so that a test can announce fewer bytes than the
// vector holds.
bool Init(const std::vector<unsigned char>& aBytes, size_t nLength)
{
    return EyeTextureText::InitFont(aBytes.data(), int32_t(nLength));
}

// OpenGL returns the matrix column by column, so element 12 is the x translation, which is how far
// drawing has moved the origin.
float ModelViewX()
{
    float afMatrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, afMatrix);
    return afMatrix[12];
}

// SetUp releases the font because InitFont answers true without looking at its data once a font is
// built, which would hide what a test wants to see. glLoadIdentity in TearDown acts on the current
// matrix stack, so a test that switches to the projection must switch back.
class TextureTextTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        EyeTextureText::ReleaseFont();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override
    {
        EyeTextureText::ReleaseFont();
        glLoadIdentity();
    }
};

std::string FontFilePath()
{
    return g_pSysApp->GetApplicationFolder() + "/../app_data/verdana_large.fnt";
}

// Returns an empty array if the file cannot be opened; callers notice it by checking for emptiness
// or comparing sizes.
QByteArray ReadCommittedFont()
{
    QFile cFile(QString::fromStdString(FontFilePath()));
    if (!cFile.open(QIODevice::ReadOnly))
        return QByteArray();
    return cFile.readAll();
}
} // namespace

// An 8 x 4 texture needs 6160 + 32 = 6192 bytes. One byte less is refused with both numbers in the
// message, and the refusal does not stop the next call from building the font.
TEST_F(TextureTextTest, FontBuildsFromExactlyTheBytesItNeeds)
{
    const auto aFont = MakeFont(8, 4, 16, 0.5f);
    ASSERT_EQ(aFont.size(), 6160u + 32u);
    {
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(Init(aFont, aFont.size() - 1));
        EXPECT_EQ(cOutput.Text(),
                  "<error> Font data of 6191 bytes is too short for its 8 x 4 texture (6192 bytes needed)\n");
    }
    EXPECT_TRUE(Init(aFont, aFont.size()));
    // Built once: later calls answer true whatever they are given.
    EXPECT_TRUE(Init(aFont, 3));
}

TEST_F(TextureTextTest, DamagedFontFilesAreRefused)
{
    struct SCase
    {
        const char* szName;
        std::vector<unsigned char> aBytes;
        size_t nLength;
        const char* szMessage; // start of the expected message; empty for a silent refusal
    };
    auto aWrongMagic = MakeFont(8, 4, 16, 0.5f);
    PutWord(aWrongMagic, 0, 6667);
    auto aWrapping = MakeFont(8, 4, 16, 0.5f);
    // A product wrapped to 0 would make 6160 bytes look sufficient, and the 6192 given here would
    // pass the length check.
    PutWord(aWrapping, 4, 0x10000); // 65536 x 65536 texels wrap to 0 in 32 bits
    PutWord(aWrapping, 8, 0x10000);
    auto aOverflowing = MakeFont(8, 4, 16, 0.5f);
    // The product is 2^63 + 2, which still fits an unsigned 64-bit number but turns negative in a
    // signed one. With the 6160 bytes before the texture it gives the 9223372036854781970 expected
    // in the message.
    PutWord(aOverflowing, 4, 4294836226u); // 4294836226 x 2147549185 passes 2^63 texels
    PutWord(aOverflowing, 8, 2147549185u);
    auto aNoHeight = MakeFont(8, 4, 16, 0.5f);
    PutWord(aNoHeight, 12, 0);
    auto aNoWidth = MakeFont(8, 4, 16, 0.5f);
    PutWord(aNoWidth, 4, 0);
    const auto aGood = MakeFont(8, 4, 16, 0.5f);
    const SCase asCases[] = {
        {"wrong magic", aWrongMagic, aWrongMagic.size(), ""},
        {"shorter than the header", aGood, 15,
         "<error> Font data of 15 bytes is too short for a font header"},
        {"shorter than the glyph table", aGood, 6159,
         "<error> Font data of 6159 bytes is too short for its 8 x 4"},
        {"texture size wraps in 32 bits", aWrapping, aWrapping.size(),
         "<error> Font data of 6192 bytes is too short"},
        {"texture size passes 2^63 texels", aOverflowing, aOverflowing.size(),
         "<error> Font data of 6192 bytes is too short for its 4294836226 x 2147549185 texture "
         "(9223372036854781970 bytes needed)"},
        {"glyph height 0", aNoHeight, aNoHeight.size(),
         "<error> Font data has an empty texture or glyph height"},
        {"texture width 0", aNoWidth, aNoWidth.size(),
         "<error> Font data has an empty texture or glyph height"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.szName);
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(Init(sCase.aBytes, sCase.nLength));
        // Taken before GetTextWidth is called below, which writes an error of its own while there
        // is no font.
        const std::string strText = cOutput.Text();
        if (sCase.szMessage[0] == '\0')
        {
            EXPECT_EQ(strText, "");
        }
        else
        {
            EXPECT_EQ(strText.rfind(sCase.szMessage, 0), 0u) << strText;
        }
        // Still unbuilt: measuring reports it.
        EyeTextureText cText;
        EXPECT_EQ(cText.GetTextWidth("A"), 0.0f);
    }
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(EyeTextureText::InitFont(nullptr, 100));
    EXPECT_TRUE(Init(aGood, aGood.size())) << "a good font still builds after refusals";
}

TEST_F(TextureTextTest, WithoutTheFontNothingIsDrawnOrMeasured)
{
    EyeTextureText cText;
    CCapturedOutput cOutput(false);
    EXPECT_EQ(cText.GetTextWidth("abc"), 0.0f);
    cText.Draw("abc");
    EyeTextureText::BeginText(true);
    const std::string strError = "<error> EyeTextureText is not initialized.\n";
    EXPECT_EQ(cOutput.Text(), strError + strError + strError);
    EXPECT_EQ(ModelViewX(), 0.0f);
}

// The width is the sum of the advance fractions times the size: "A A" gives (0.5 + 0.125 + 0.5) *
// 32 = 36. The glyph height of 16 in the font does not enter into it.
TEST_F(TextureTextTest, WidthAddsTheAdvancesOfPrintableCharacters)
{
    const auto aFont = MakeFont(8, 4, 16, 0.25f, {{'A', 0.5f}, {' ', 0.125f}});
    ASSERT_TRUE(Init(aFont, aFont.size()));
    EyeTextureText cText;
    EXPECT_EQ(cText.GetSize(), 1.0f);
    EXPECT_EQ(cText.GetAlignment(), 9);
    cText.SetSize(32.0f);
    EXPECT_FLOAT_EQ(cText.GetTextWidth("AA"), 32.0f);
    EXPECT_FLOAT_EQ(cText.GetTextWidth("A A"), 36.0f);
    EXPECT_FLOAT_EQ(cText.GetTextWidth(""), 0.0f);
    // Control characters and bytes above 127 do not advance.
    EXPECT_FLOAT_EQ(cText.GetTextWidth(std::string("A\tA\n\xC3\xA9")), 32.0f);
}

TEST_F(TextureTextTest, BoundsFollowTheAlignment)
{
    const auto aFont = MakeFont(8, 4, 10, 0.5f);
    ASSERT_TRUE(Init(aFont, aFont.size()));
    EyeTextureText cText;
    cText.SetSize(10.0f); // each character 5 wide, "abcd" 20 wide and 10 high
    struct SCase
    {
        int nAlignment;
        float fX, fY;
    };
    // The remainder by 3 picks the horizontal place: origin at the left edge, the centre or the
    // right edge. The quotient picks the vertical one: origin at the top, the middle, 0.19 of the
    // size above the bottom, or the bottom. Alignment 5 is right and middle, so the box starts at
    // (-20, -5). Values outside 0 to 11 act like 9.
    const SCase asCases[] = {{0, 0, -10},  {1, -10, -10}, {2, -20, -10},   {3, 0, -5},      {4, -10, -5},
                             {5, -20, -5}, {6, 0, -1.9f}, {7, -10, -1.9f}, {8, -20, -1.9f}, {9, 0, 0},
                             {10, -10, 0}, {11, -20, 0},  {12, 0, 0},      {-1, 0, 0}};
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.nAlignment);
        cText.SetAlignment(sCase.nAlignment);
        const EyeBounds cBox = cText.GetBounds("abcd");
        EXPECT_FLOAT_EQ(cBox.vMin.x, sCase.fX);
        EXPECT_FLOAT_EQ(cBox.vMin.y, sCase.fY);
        EXPECT_FLOAT_EQ(cBox.vMax.x, sCase.fX + 20.0f);
        EXPECT_FLOAT_EQ(cBox.vMax.y, sCase.fY + 10.0f);
        EXPECT_FLOAT_EQ(cBox.vMin.z, -0.01f);
        EXPECT_FLOAT_EQ(cBox.vMax.z, 0.01f);
    }
    cText.SetAlignment(9);
    // An empty text has no width but keeps the full height of a line.
    const EyeBounds cEmpty = cText.GetBounds("");
    EXPECT_EQ(cEmpty, EyeBounds({0, 0, -0.01f}, {0, 10, 0.01f}));
}

// The text is cut at the character whose right edge reaches the limit, and up to three of the last
// characters kept become dots. At 44 the sixth letter ends at 48, so three letters and three dots
// remain. At 10 the second letter ends at 16 and two dots remain, 8 wide. A limit of 0 or less
// means none.
TEST_F(TextureTextTest, LongTextsEndInThreeDots)
{
    // Letters 8 wide, dots 4 wide: what was drawn shows in the advance left on the matrix.
    const auto aFont = MakeFont(8, 4, 16, 0.5f, {{'.', 0.25f}});
    ASSERT_TRUE(Init(aFont, aFont.size()));
    EyeTextureText::BeginText(true);
    EyeTextureText cText;
    cText.SetSize(16.0f);

    struct SCase
    {
        const char* szName;
        const char* szText;
        float fMaxWidth;
        int nAlignment;
        float fEndX; // matrix translation after the draw
    };
    const SCase asCases[] = {
        // The sixth character reaches 44: "Hel..." (3 x 8 + 3 x 4) is drawn.
        {"reached at the sixth character", "Hello world", 44.0f, 9, 36.0f},
        {"reached exactly", "Hello world", 48.0f, 9, 36.0f},
        {"never reached", "Hello world", 1000.0f, 9, 88.0f},
        {"no limit", "Hello world", 0.0f, 9, 88.0f},
        {"negative limit", "Hello world", -5.0f, 9, 88.0f},
        {"reached at the first character", "Hello", 1.0f, 9, 4.0f},
        {"reached at the second character", "Hello", 10.0f, 9, 8.0f},
        // Right alignment uses the width of what is drawn.
        {"right aligned", "Hello world", 44.0f, 2, 0.0f},
        {"centred", "Hello world", 44.0f, 1, 18.0f},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.szName);
        glLoadIdentity();
        cText.SetAlignment(sCase.nAlignment);
        cText.Draw(sCase.szText, sCase.fMaxWidth);
        EXPECT_FLOAT_EQ(ModelViewX(), sCase.fEndX);
        // Draw has left its translation on the matrix, so DrawText needs a fresh start to end at
        // the same place.
        glLoadIdentity();
        cText.DrawText(sCase.fMaxWidth, sCase.szText);
        EXPECT_FLOAT_EQ(ModelViewX(), sCase.fEndX);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTextTest, KeptTransformLetsTheNextDrawContinue)
{
    const auto aFont = MakeFont(8, 4, 16, 0.5f);
    ASSERT_TRUE(Init(aFont, aFont.size()));
    EyeTextureText::BeginText(false);
    EyeTextureText cText;
    cText.SetSize(32.0f); // scale 2, characters 16 wide
    cText.Draw("ab");
    EXPECT_FLOAT_EQ(ModelViewX(), 32.0f);
    // The second draw is translated and scaled by the first: it starts at 32 and its own scale
    // doubles again.
    cText.Draw("ab");
    // The first "ab" is 2 * 0.5 * 32 = 32 wide. The second is drawn inside the scale of 2 left by
    // the first and so moves on by 64, to 96.
    EXPECT_FLOAT_EQ(ModelViewX(), 32.0f + 2.0f * 32.0f);

    glLoadIdentity();
    glTranslatef(5.0f, 0.0f, 0.0f);
    cText.SetKeepTransform(false);
    cText.Draw("ab");
    EXPECT_FLOAT_EQ(ModelViewX(), 5.0f);
    cText.Draw("");
    EXPECT_FLOAT_EQ(ModelViewX(), 5.0f);
}

TEST_F(TextureTextTest, BeginTextBindsTheFontAndSetsTheListBase)
{
    const auto aFont = MakeFont(8, 4, 16, 0.5f);
    ASSERT_TRUE(Init(aFont, aFont.size()));
    // Cleared on purpose, so that the binding and the enabled texturing found below can only come
    // from BeginText.
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    EyeTextureText::BeginText(true);
    GLint nBound = 0, nListBase = 0, nBlendSource = 0, nBlendAlphaDest = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
    glGetIntegerv(GL_LIST_BASE, &nListBase);
    glGetIntegerv(GL_BLEND_SRC_RGB, &nBlendSource);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &nBlendAlphaDest);
    EXPECT_NE(nBound, 0);
    EXPECT_NE(nListBase, 0);
    // Each character's display list sits at the list base plus its code, so 'A' is at base + 65.
    EXPECT_TRUE(glIsList(GLuint(nListBase) + 'A'));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(nBlendSource, GL_SRC_ALPHA);
    EXPECT_EQ(nBlendAlphaDest, GL_ONE);
    GLint nMinFilter = 0, nWrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMinFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &nWrap);
    EXPECT_EQ(nMinFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(nWrap, GL_CLAMP_TO_EDGE);

    // Released fonts give their objects back.
    EyeTextureText::ReleaseFont();
    EXPECT_FALSE(glIsTexture(GLuint(nBound)));
    EXPECT_FALSE(glIsList(GLuint(nListBase) + 'A'));
    // BeginText leaves texturing and blending switched on, so they are switched off for the tests
    // that follow.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

TEST_F(TextureTextTest, ApplicationFontFileLoadsAndDraws)
{
    const QByteArray aFile = ReadCommittedFont();
    ASSERT_FALSE(aFile.isEmpty()) << FontFilePath();
    const auto* pBytes = reinterpret_cast<const unsigned char*>(aFile.constData());
    ASSERT_TRUE(EyeTextureText::InitFont(pBytes, int32_t(aFile.size())));

    // Widths are the advances of the file.
    const auto advance = [&](char c)
    {
        float fFraction = 0.0f;
        std::memcpy(&fFraction, pBytes + 16 + 24 * c + 20, 4);
        return fFraction;
    };
    EyeTextureText cText;
    cText.SetSize(20.0f);
    EXPECT_GT(advance('W'), advance('i'));
    EXPECT_FLOAT_EQ(cText.GetTextWidth("Wi"), 20.0f * (advance('W') + advance('i')));

    // Draw a large "H" into a framebuffer: ink only inside its cell, none after the advance.
    const int W = 96, H = 64;
    GLuint uiColor = 0, uiFramebuffer = 0;
    glGenTextures(1, &uiColor);
    glBindTexture(GL_TEXTURE_2D, uiColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &uiFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, uiFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiColor, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, so text sizes and advances can be compared directly with pixel
    // positions.
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    // Must come after the framebuffer set-up, which leaves uiColor bound: the glyphs have to be
    // sampled from the font texture, not from the texture being drawn into.
    EyeTextureText::BeginText(true);
    // The size equals the framebuffer height and alignment 9 puts the bottom of the cell at y = 0,
    // so the cell fills the height and the baseline is expected near 0.19 * 64 = 12.
    cText.SetSize(float(H));
    cText.Draw("H");
    std::vector<unsigned char> aPixels(W * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, aPixels.data());

    const int nAdvance = int(advance('H') * H);
    int nInk = 0, nOutside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const unsigned char ucRed = aPixels[(y * W + x) * 4];
            // White is drawn on black, so red alone shows the ink, and the threshold leaves out
            // faint edge pixels.
            if (ucRed > 128)
                (x < nAdvance ? nInk : nOutside)++;
        }
    EXPECT_GT(nInk, 200) << "two stems and a bar of a 64-pixel H";
    EXPECT_EQ(nOutside, 0);
    // The H stands upright: its bar is in the middle height, the stems reach well above and below.
    const auto inkAt = [&](int x, int y) { return aPixels[(y * W + x) * 4] > 128; };
    int nTop = -1, nBottom = H;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < nAdvance; ++x)
            if (inkAt(x, y))
            {
                nTop = std::max(nTop, y);
                nBottom = std::min(nBottom, y);
            }
    EXPECT_NEAR(nBottom, 0.19 * H, 3.0) << "the baseline";
    EXPECT_GT(nTop, nBottom + H / 2);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &uiFramebuffer);
    glDeleteTextures(1, &uiColor);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Leaves the modelview stack current, which glLoadIdentity in TearDown relies on.
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// The committed font file is what the generator makes from DejaVu Sans.
TEST(FontGeneratorTest, CommittedFontMatchesTheGenerator)
{
    const QByteArray aGenerated = FontGenerator::Generate(FontGenerator::DefaultFontPath());
    ASSERT_FALSE(aGenerated.isEmpty()) << "DejaVu Sans (fonts-dejavu-core) is needed";
    const QByteArray aCommitted = ReadCommittedFont();
    // Stops on different sizes, since the loop below uses one index for both arrays.
    ASSERT_EQ(aCommitted.size(), aGenerated.size());
    EXPECT_EQ(aCommitted.left(6160), aGenerated.left(6160)) << "header and glyph table";
    // Coverage may differ in rounding between rasteriser versions, not in shape.
    int nDiffering = 0;
    for (int i = 6160; i < aGenerated.size(); ++i)
        if (std::abs(int(uchar(aGenerated[i])) - int(uchar(aCommitted[i]))) > 8)
            ++nDiffering;
    EXPECT_LT(nDiffering, 100);
}

// Writes app_data/verdana_large.fnt; run on purpose only (see FontGenerator.h).
TEST(FontGeneratorTest, DISABLED_WriteApplicationFontFile)
{
    const QByteArray aGenerated = FontGenerator::Generate(FontGenerator::DefaultFontPath());
    // Checked before opening, because Truncate empties the existing file as soon as it is opened.
    ASSERT_FALSE(aGenerated.isEmpty());
    QFile cFile(QStringLiteral(GROVIX_TEST_DATA_DIR "/../../app_data/verdana_large.fnt"));
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(cFile.write(aGenerated), aGenerated.size());
}
