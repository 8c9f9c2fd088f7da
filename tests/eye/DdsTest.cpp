/*
 * Builds DDS images in memory, uploads them through the reader and asks OpenGL what arrived.
 * MakeDDS writes a header and pseudo-random level data, Decode or a temporary file hands them to
 * the reader, and ReadLevel fetches the decoded pixels. The flip tests compare a flipped upload
 * with an unflipped one of the same bytes, so they need no decoder of their own. The fixture skips
 * without S3TC support and deletes the textures registered in m_aNames when a test ends. The last
 * test takes the longer way through EyeTexture and its cache.
 */
#include "eye/EyeDDS.h"
#include "eye/EyeTexture.h"
#include "platform/OpenGL.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Failure traces print these as numbers, from 0 for DXT1 to 6 for LuminanceAlpha, and the flip
// test adds the number to its random seed.
enum class EKind
{
    DXT1,
    DXT3,
    DXT5,
    BGRA,
    BGR,
    Luminance,
    LuminanceAlpha
};

// Bytes in one block of 4 x 4 pixels. Meaningful for the compressed kinds alone; LevelBytes checks
// the kind before asking.
int BlockBytes(EKind eKind)
{
    return eKind == EKind::DXT1 ? 8 : 16;
}

bool IsCompressed(EKind eKind)
{
    return eKind == EKind::DXT1 || eKind == EKind::DXT3 || eKind == EKind::DXT5;
}

// Bytes per pixel of the uncompressed kinds. The compressed ones give 0, since their size is
// counted in blocks.
int Components(EKind eKind)
{
    switch (eKind)
    {
    case EKind::BGRA:
        return 4;
    case EKind::BGR:
        return 3;
    case EKind::Luminance:
        return 1;
    case EKind::LuminanceAlpha:
        return 2;
    default:
        return 0;
    }
}

// Stores the value lowest byte first, whatever the byte order of the machine: 124 becomes 7C 00 00
// 00. The vector must already reach four bytes past the offset.
void PutWord(std::vector<unsigned char>& aBytes, size_t nOffset, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        aBytes[nOffset + i] = static_cast<unsigned char>(uiValue >> (8 * i));
}

// Compressed sizes round up to whole blocks: a 2 x 1 DXT1 level is (2+3)/4 = 1 by (1+3)/4 = 1
// block, 8 bytes. A width of 0 gives 0 bytes for either sort.
size_t LevelBytes(EKind eKind, uint32_t w, uint32_t h)
{
    if (IsCompressed(eKind))
        return size_t((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(eKind);
    return size_t(w) * h * Components(eKind);
}

// A DDS file with random level data; nLevelsStored levels follow the header whatever the count.
std::vector<unsigned char> MakeDDS(EKind eKind, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiMipCount,
                                   int nLevelsStored = -1, unsigned uSeed = 7)
{
    // The 4 bytes of magic and the 124 of the header. Offsets below count from the magic, and
    // fields not written stay 0.
    std::vector<unsigned char> aBytes(128, 0);
    std::memcpy(aBytes.data(), "DDS ", 4);
    PutWord(aBytes, 4, 124);
    // The mip flag is set just when the count is not 0, so that header and count agree.
    PutWord(aBytes, 8, 0x1007 | (uiMipCount ? 0x20000 : 0));
    PutWord(aBytes, 12, uiHeight);
    PutWord(aBytes, 16, uiWidth);
    PutWord(aBytes, 28, uiMipCount);
    PutWord(aBytes, 76, 32);
    if (IsCompressed(eKind))
    {
        // A compressed kind is named by its four-character code; the other branch describes the
        // pixel by flags and a bit count, for example 4 * 8 = 32 for BGRA.
        PutWord(aBytes, 80, 0x4);
        std::memcpy(aBytes.data() + 84,
                    eKind == EKind::DXT1   ? "DXT1"
                    : eKind == EKind::DXT3 ? "DXT3"
                                           : "DXT5",
                    4);
    }
    else
    {
        uint32_t uiFlags = 0x40; // RGB
        if (eKind == EKind::Luminance || eKind == EKind::LuminanceAlpha)
            uiFlags = 0x20000;
        if (eKind == EKind::BGRA || eKind == EKind::LuminanceAlpha)
            uiFlags |= 0x1;
        PutWord(aBytes, 80, uiFlags);
        PutWord(aBytes, 88, uint32_t(Components(eKind) * 8));
    }
    PutWord(aBytes, 108, 0x1000);

    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 cRandom(uSeed);
    // A negative nLevelsStored follows the header's count. A count of 0 still stores one level, as
    // the base image is there even without mips.
    const int nLevels = nLevelsStored >= 0 ? nLevelsStored : int(uiMipCount == 0 ? 1 : uiMipCount);
    uint32_t w = uiWidth, h = uiHeight;
    for (int i = 0; i < nLevels; ++i)
    {
        const size_t nSize = LevelBytes(eKind, w, h);
        for (size_t n = 0; n < nSize; ++n)
            aBytes.push_back(static_cast<unsigned char>(cRandom()));
        // Sizes halve, rounding down, but stop at 1: 16 x 8 goes on as 8 x 4, 4 x 2, 2 x 1, 1 x 1.
        // A width of 0 also becomes 1 here, so a 0 x 4 image is followed by a level of 1 x 2.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return aBytes;
}

struct SDecoded
{
    GLuint uiName = 0;
    uint16_t usWidth = 0, usHeight = 0;
};

// A uiName of 0 means the data was refused. Otherwise the caller owns the texture, which is why
// the tests go through DecodeKept.
SDecoded Decode(const std::vector<unsigned char>& aBytes, bool bFlip)
{
    SDecoded s;
    s.uiName = EyeLoadDDS(aBytes.data(), int32_t(aBytes.size()), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR,
                          s.usWidth, s.usHeight, bFlip);
    return s;
}

// The level as OpenGL decodes it, RGBA bytes, bottom row first.
std::vector<unsigned char> ReadLevel(GLuint uiName, int nLevel, int& nWidth, int& nHeight)
{
    // Leaves this texture bound, so later queries on GL_TEXTURE_2D refer to it.
    glBindTexture(GL_TEXTURE_2D, uiName);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_WIDTH, &nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_HEIGHT, &nHeight);
    std::vector<unsigned char> aPixels(size_t(nWidth) * nHeight * 4);
    // Rows must be packed tightly to fit the buffer of width * height * 4 bytes. An alignment of
    // 8, for instance, would pad a row one pixel wide from 4 bytes to 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // A level without pixels has an empty vector, whose data pointer may be null.
    if (!aPixels.empty())
        glGetTexImage(GL_TEXTURE_2D, nLevel, GL_RGBA, GL_UNSIGNED_BYTE, aPixels.data());
    return aPixels;
}

class DdsTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        // Uploading DXT blocks needs this extension. The skip covers the whole fixture, including
        // the tests with uncompressed data.
        if (!GLEW_EXT_texture_compression_s3tc)
            GTEST_SKIP() << "no S3TC support in this OpenGL";
    }
    // Runs even when an ASSERT has left the test early, so textures from failed tests are freed
    // too.
    void TearDown() override
    {
        for (GLuint uiName : m_aNames)
            glDeleteTextures(1, &uiName);
    }
    SDecoded DecodeKept(const std::vector<unsigned char>& aBytes, bool bFlip)
    {
        SDecoded s = Decode(aBytes, bFlip);
        if (s.uiName)
            m_aNames.push_back(s.uiName);
        return s;
    }
    std::vector<GLuint> m_aNames;
};
} // namespace

TEST_F(DdsTest, LoadsEveryLevelWithItsSizeAndFormat)
{
    struct SCase
    {
        EKind eKind;
        GLenum eInternal;
    };
    const SCase asCases[] = {{EKind::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
                             {EKind::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
                             {EKind::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT}};
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(int(sCase.eKind));
        const auto aBytes = MakeDDS(sCase.eKind, 16, 8, 5);
        const SDecoded s = DecodeKept(aBytes, true);
        ASSERT_NE(s.uiName, 0u);
        EXPECT_EQ(s.usWidth, 16);
        EXPECT_EQ(s.usHeight, 8);
        GLint nBound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
        // The queries below name no texture and work on the bound one, so they depend on this.
        EXPECT_EQ(GLuint(nBound), s.uiName) << "the new texture stays bound";

        const int anWidths[] = {16, 8, 4, 2, 1};
        const int anHeights[] = {8, 4, 2, 1, 1};
        for (int nLevel = 0; nLevel < 5; ++nLevel)
        {
            GLint nWidth = 0, nHeight = 0, nFormat = 0, nSize = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_WIDTH, &nWidth);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_HEIGHT, &nHeight);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_INTERNAL_FORMAT, &nFormat);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &nSize);
            EXPECT_EQ(nWidth, anWidths[nLevel]) << "level " << nLevel;
            EXPECT_EQ(nHeight, anHeights[nLevel]) << "level " << nLevel;
            EXPECT_EQ(GLenum(nFormat), sCase.eInternal) << "level " << nLevel;
            // For DXT1 the 16 x 8 level takes 4 * 2 * 8 = 64 bytes, and the 1 x 1 level still
            // takes a whole block of 8.
            EXPECT_EQ(size_t(nSize), LevelBytes(sCase.eKind, anWidths[nLevel], anHeights[nLevel]));
        }
        GLint nMinFilter = 0, nMagFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMinFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &nMagFilter);
        EXPECT_EQ(nMinFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(nMagFilter, GL_LINEAR);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(DdsTest, FlipTurnsEveryLevelUpsideDown)
{
    // OpenGL's own decoder is the judge: the flipped upload must decode to the unflipped one with
    // its rows reversed. Levels under 4 pixels high keep their blocks as they are.
    for (EKind eKind : {EKind::DXT1, EKind::DXT3, EKind::DXT5, EKind::BGRA, EKind::BGR})
    {
        SCOPED_TRACE(int(eKind));
        // Four levels of 16, 8, 4 and 2 pixels. The last is below the height of a block, so it
        // covers the case in which compressed data is kept as stored.
        const auto aBytes = MakeDDS(eKind, 16, 16, 4, -1, 11 + unsigned(eKind));
        const SDecoded sPlain = DecodeKept(aBytes, false);
        const SDecoded sFlipped = DecodeKept(aBytes, true);
        ASSERT_NE(sPlain.uiName, 0u);
        ASSERT_NE(sFlipped.uiName, 0u);
        for (int nLevel = 0; nLevel < 4; ++nLevel)
        {
            int w = 0, h = 0, w2 = 0, h2 = 0;
            const auto aPlain = ReadLevel(sPlain.uiName, nLevel, w, h);
            const auto aFlipped = ReadLevel(sFlipped.uiName, nLevel, w2, h2);
            ASSERT_EQ(w, w2);
            ASSERT_EQ(h, h2);
            ASSERT_EQ(w, 16 >> nLevel);
            const bool bKeptAsIs = IsCompressed(eKind) && h < 4;
            for (int y = 0; y < h; ++y)
            {
                // On level 0, row 0 of the flipped texture must equal row 15 of the plain one. For
                // compressed kinds this fails if the reader merely swaps rows of blocks, because
                // the four pixel rows inside each block must turn too.
                const int ySource = bKeptAsIs ? y : h - 1 - y;
                ASSERT_EQ(0, std::memcmp(&aFlipped[size_t(y) * w * 4], &aPlain[size_t(ySource) * w * 4],
                                         size_t(w) * 4))
                    << "level " << nLevel << " row " << y;
            }
        }
    }
}

TEST_F(DdsTest, LuminanceFormatsUploadUncompressed)
{
    for (EKind eKind : {EKind::Luminance, EKind::LuminanceAlpha})
    {
        SCOPED_TRACE(int(eKind));
        auto aBytes = MakeDDS(eKind, 4, 2, 0);
        // Numbers the data bytes from 0 after the 128 of the header, so that each pixel's value
        // tells where it was stored.
        for (size_t i = 128; i < aBytes.size(); ++i)
            aBytes[i] = static_cast<unsigned char>(i - 128);
        const SDecoded s = DecodeKept(aBytes, true);
        ASSERT_NE(s.uiName, 0u);
        int w = 0, h = 0;
        const auto aPixels = ReadLevel(s.uiName, 0, w, h);
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 2);
        const int nComponents = Components(eKind);
        // Row 0 of the texture is the file's last row.
        for (int x = 0; x < 4; ++x)
        {
            // Width 4 and source row 1: x = 2 reads byte 6 for luminance and byte 12 for luminance
            // with alpha, where the alpha is byte 13. Without stored alpha OpenGL supplies 255.
            const int nSource = (1 * 4 + x) * nComponents;
            EXPECT_EQ(aPixels[x * 4 + 0], nSource) << x;
            EXPECT_EQ(aPixels[x * 4 + 3], nComponents == 2 ? nSource + 1 : 255) << x;
        }
    }
}

TEST_F(DdsTest, LevelsWithoutRowsToMoveAreUploadedAsStored)
{
    // Levels of no width hold no bytes, and compressed levels under 4 pixels wide have no whole block
    // to move: flipping leaves them as they are (they once copied from an empty buffer).
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    // The second case stores levels of 0 x 4, 1 x 2 and 1 x 1, so levels with pixels follow an
    // empty one: 0 + 2 + 1 = 3 data bytes. The last case has 2 x 8 and 1 x 4, one block wide on
    // both levels.
    const struct
    {
        const char* szName;
        EKind eKind;
        uint32_t uiWidth, uiHeight, uiMips;
    } asCases[] = {
        {"uncompressed, width 0", EKind::BGRA, 0, 8, 1},
        {"luminance, width 0, with mips", EKind::Luminance, 0, 4, 3},
        {"DXT1, width 0", EKind::DXT1, 0, 8, 1},
        {"DXT5, 2 pixels wide", EKind::DXT5, 2, 8, 2},
    };
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(sCase.szName);
        const auto aBytes = MakeDDS(sCase.eKind, sCase.uiWidth, sCase.uiHeight, sCase.uiMips);
        const QString strPath = cDir.filePath("level.dds");
        QFile cFile(strPath);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cFile.write(reinterpret_cast<const char*>(aBytes.data()), qint64(aBytes.size()));
        // Closing flushes the bytes to disk before the reader opens the same path. The next case
        // overwrites the file.
        cFile.close();
        CCapturedOutput cOutput(false);
        // Starting from 1 proves that the reader itself writes the 0 expected for images of no
        // width.
        uint16_t usWidth = 1, usHeight = 1;
        const GLuint uiFlipped = EyeLoadDDSFile(strPath.toUtf8().constData(), GL_LINEAR_MIPMAP_LINEAR,
                                                GL_LINEAR, usWidth, usHeight, true);
        ASSERT_NE(uiFlipped, 0u);
        // This texture did not come through DecodeKept, so it has to be registered by hand for
        // TearDown.
        m_aNames.push_back(uiFlipped);
        EXPECT_EQ(usWidth, sCase.uiWidth);
        EXPECT_EQ(usHeight, sCase.uiHeight);
        EXPECT_EQ(cOutput.Text(), "");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const SDecoded sPlain = DecodeKept(aBytes, false);
        ASSERT_NE(sPlain.uiName, 0u);
        for (int nLevel = 0; nLevel < int(sCase.uiMips); ++nLevel)
        {
            int w = 0, h = 0, w2 = 0, h2 = 0;
            const auto aFlipped = ReadLevel(uiFlipped, nLevel, w, h);
            const auto aPlain = ReadLevel(sPlain.uiName, nLevel, w2, h2);
            EXPECT_EQ(w, w2);
            EXPECT_EQ(h, h2);
            // Narrow compressed levels keep their blocks; the smaller levels of the chain that have a
            // width turn upside down as usual.
            const bool bKeptAsIs = IsCompressed(sCase.eKind);
            // A level of no width has no row to compare (and its buffers no storage).
            for (int y = 0; w > 0 && y < h; ++y)
            {
                const int ySource = bKeptAsIs ? y : h - 1 - y;
                EXPECT_EQ(0, std::memcmp(&aFlipped[size_t(y) * w * 4], &aPlain[size_t(ySource) * w * 4],
                                         size_t(w) * 4))
                    << "level " << nLevel << " row " << y;
            }
        }
    }
}

TEST_F(DdsTest, MipCountZeroUploadsOneLinearLevel)
{
    const auto aBytes = MakeDDS(EKind::DXT5, 8, 8, 0);
    const SDecoded s = DecodeKept(aBytes, true);
    ASSERT_NE(s.uiName, 0u);
    GLint nMinFilter = 0, nMagFilter = 0, nWidth = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMinFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &nMagFilter);
    // Mipmapped minification was asked for, but with a single level such a filter would normally
    // leave the texture incomplete. The reader is expected to fall back to GL_LINEAR.
    EXPECT_EQ(nMinFilter, GL_LINEAR);
    EXPECT_EQ(nMagFilter, GL_LINEAR);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    EXPECT_EQ(nWidth, 8);
}

TEST_F(DdsTest, RefusedHeaders)
{
    struct SCase
    {
        const char* szName;
        // Changes a valid image in place, so that each refusal can be put down to this one change.
        std::function<void(std::vector<unsigned char>&)> fDamage;
        bool bMessage; // the data checks explain themselves; format refusals are silent
    };
    const SCase asCases[] = {
        {"bad magic", [](auto& a) { a[3] = 'X'; }, false},
        {"bit 0x200 after the second caps word", [](auto& a) { PutWord(a, 116, 0x200); }, false},
        {"unknown four-character code", [](auto& a) { std::memcpy(a.data() + 84, "ATI2", 4); }, false},
        {"header only", [](auto& a) { a.resize(128); }, true},
        {"short header", [](auto& a) { a.resize(124); }, false},
        {"fourth level cut short", [](auto& a) { a.resize(a.size() - 8 - 8 - 1); }, true},
        {"mip count beyond the data", [](auto& a) { PutWord(a, 28, 40); }, true},
        {"width larger than the data", [](auto& a) { PutWord(a, 16, 4096); }, true},
        // 65536 x 65536 x 4 bytes wraps to 0 in 32 bits
        {"size that wraps in 32 bits",
         [](auto& a)
         {
             // Replaces the four-character code flag with the flags MakeDDS uses for BGRA. A size
             // worked out in 32 bits would be 0 and seem to fit the data, so the check needs wider
             // arithmetic.
             PutWord(a, 80, 0x41);
             PutWord(a, 16, 65536);
             PutWord(a, 12, 65536);
             PutWord(a, 28, 1);
         },
         true},
        {"huge width", [](auto& a) { PutWord(a, 16, 0xFFFFFFF0u); }, true},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.szName);
        // Before the damage there are 128 header bytes and levels of 128, 32, 8, 8 and 8, together
        // 312. Cutting 17 leaves 295, one byte short of the end of the 4 x 4 level at 296. A width
        // of 4096 would need 1024 * 4 * 8 = 32768 bytes for the first level, against 184 present.
        auto aBytes = MakeDDS(EKind::DXT1, 16, 16, 5);
        sCase.fDamage(aBytes);
        CCapturedOutput cOutput(false);
        // Taken just before the load and compared with a name taken just after it. This relies on
        // OpenGL handing out names in sequence: a texture left over from the refused load would
        // have used up the next one.
        GLuint uiBefore = 0;
        glGenTextures(1, &uiBefore);
        const SDecoded s = DecodeKept(aBytes, true);
        EXPECT_EQ(s.uiName, 0u);
        EXPECT_EQ(s.usWidth, 0);
        EXPECT_EQ(s.usHeight, 0);
        // No texture was left behind: the next name is the one after ours.
        GLuint uiAfter = 0;
        glGenTextures(1, &uiAfter);
        EXPECT_EQ(uiAfter, uiBefore + 1);
        glDeleteTextures(1, &uiBefore);
        glDeleteTextures(1, &uiAfter);
        const std::string strText = cOutput.Text();
        if (sCase.bMessage)
        {
            // Searching backwards from position 0 can match at the start alone, so this tests for
            // a prefix.
            EXPECT_EQ(strText.rfind("<error> DDS", 0), 0u) << strText;
        }
        else
        {
            EXPECT_EQ(strText, "");
        }
    }
    // Nonzero at first, to show that the reader clears the width even when it is given no data at
    // all.
    uint16_t w = 1, h = 1;
    EXPECT_EQ(EyeLoadDDS(nullptr, 1000, GL_LINEAR, GL_LINEAR, w, h, true), 0u);
    EXPECT_EQ(w, 0);
}

TEST_F(DdsTest, TexturesLoadDdsFilesThroughTheReader)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    // Empties the cache first, so the reference count of 1 checked below comes from this test's
    // own load.
    EyeTexture::PurgeCache(true);
    const auto aGood = MakeDDS(EKind::DXT1, 32, 16, 6);
    // 200 bytes hold the whole header but just 72 of the 8 * 4 * 8 = 256 bytes of the first level.
    const auto aShort = std::vector<unsigned char>(aGood.begin(), aGood.begin() + 200);
    const auto write = [&](const char* szName, const std::vector<unsigned char>& aBytes)
    {
        QFile cFile(cDir.filePath(szName));
        EXPECT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(reinterpret_cast<const char*>(aBytes.data()), qint64(aBytes.size()));
        // The path is copied before cFile goes out of scope, and its destructor then closes the
        // file, so the data is complete when the texture loads it.
        return cFile.fileName().toStdString();
    };
    // The upper-case ending also checks that the extension is recognised whatever its case.
    const std::string strGood = write("bark.DDS", aGood);
    const std::string strShort = write("short.dds", aShort);
    const std::string strEmpty = write("empty.dds", {});

    EyeTexture cGood;
    ASSERT_TRUE(cGood.Load(strGood, true));
    EXPECT_TRUE(cGood.IsDDS());
    EXPECT_TRUE(cGood.HasAlpha());
    EXPECT_EQ(cGood.GetWidth(), 32);
    EXPECT_EQ(cGood.GetHeight(), 16);
    EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strGood), 1);

    // A DDS shorter than its header is refused outright (FreeImage would invent the missing
    // data); an empty one goes on to FreeImage, which cannot read it either.
    for (const std::string& strName : {strShort, strEmpty})
    {
        CCapturedOutput cOutput(false);
        EyeTexture cDamaged;
        EXPECT_FALSE(cDamaged.Load(strName, true));
        const std::string strText = cOutput.Text();
        EXPECT_NE(strText.find("<warning> Texture [" + strName + "] failed to load\n"), std::string::npos);
        // Compares two truths, so it works both ways: the shortened file must begin its output
        // with this error, and the empty one must not.
        EXPECT_EQ(strText.find("<error> DDS data of 200 bytes is shorter") == 0, strName == strShort)
            << strText;
        // -1 stands for a name the cache does not know: a failed load must leave no entry behind.
        EXPECT_EQ(EyeTexture::GetCacheReferenceCount(strName), -1);
    }
    uint16_t w = 0, h = 0;
    // A missing file and an empty path both give 0, the same answer as for refused data.
    EXPECT_EQ(
        EyeLoadDDSFile(cDir.filePath("missing.dds").toUtf8().constData(), GL_LINEAR, GL_LINEAR, w, h, true),
        0u);
    EXPECT_EQ(EyeLoadDDSFile("", GL_LINEAR, GL_LINEAR, w, h, true), 0u);
    EyeTexture::PurgeCache(true);
}
