// Texture packing: definitions read from XML (only the word true counts, outputs Texture0..15, the
// user's folder before the installed one, plain names only), the look at a rendered output (opacity
// cut, a reference pixel chosen the same way every run), the pass constants, and whole packings of a
// small material into files and colours.

#include "export/TexturePacking.h"

#include "export/context/ExportContext.h"
#include "eye/ConstantBuffer.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "platform/OpenGL.h"
#include "support/ShaderTestSupport.h"
#include "support/TestEnvironment.h"

#include <FreeImage.h>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The user folders of Qt's test mode for one test, emptied before and after.
class CUserFolders
{
  public:
    // The old mode is stored before the body changes it. The folder is emptied first and then
    // created again, because Write does not create it.
    CUserFolders() : m_bWasTestMode(QStandardPaths::isTestModeEnabled())
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir(QString::fromStdString(GetUserTexturePackingFolder())).removeRecursively();
        QDir().mkpath(QString::fromStdString(GetUserTexturePackingFolder()));
    }
    // The folder is removed while the test mode is still on, so the path is the one the
    // constructor filled.
    ~CUserFolders()
    {
        QDir(QString::fromStdString(GetUserTexturePackingFolder())).removeRecursively();
        QStandardPaths::setTestModeEnabled(m_bWasTestMode);
    }
    // The name is appended directly to the folder, which therefore has to end in a separator. The
    // bytes are written unchanged, and an existing file is replaced.
    void Write(const std::string& strName, const std::string& strText) const
    {
        QFile cFile(QString::fromStdString(GetUserTexturePackingFolder() + strName));
        cFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
        cFile.write(strText.data(), qint64(strText.size()));
    }

  private:
    bool m_bWasTestMode;
};

// The body begins inside the start tag of the root element, so it brings further attributes and
// the closing ">" itself. Example: the body " ForceTextures=\"yes\">\n<Texture0/>\n" gives a root
// with two attributes and one child.
std::string Packer(const std::string& strBody, const std::string& strRoot = "GrovixTexturePacker")
{
    return "<?xml version=\"1.0\"?>\n<" + strRoot + " Shader=\"S.fx\"" + strBody + "</" + strRoot + ">\n";
}

// Opacity is the fourth channel of a texel. The other three hold 0.5, which is above the opacity
// cut, so code that read the wrong channel would take transparent pixels for opaque ones and fail
// the cases below.
SMapImage OpacityImage(int w, int h, const std::vector<float>& vOpacity)
{
    SMapImage s;
    s.m_nWidth = w;
    s.m_nHeight = h;
    s.m_nChannels = 4;
    s.m_vTexels.assign(static_cast<size_t>(w * h * 4), 0.5f);
    // vOpacity may have at most w * h entries; texels beyond its end keep an opacity of 0.5.
    for (size_t i = 0; i < vOpacity.size(); ++i)
        s.m_vTexels[4 * i + 3] = vOpacity[i];
    return s;
}
} // namespace

TEST(TexturePackingDefinition, AttributesAndOutputsAreReadAsWritten)
{
    CScopedShaderApp cApp;
    struct SCase
    {
        const char* m_szName;
        std::string m_strText;
        bool m_bRead;
        bool m_bForce;
        int m_nOutputs;
        // Per output 0..3: skipped, suffix, mipmap mode, type.
        std::vector<std::tuple<bool, std::string, int, ETexturePackingType>> m_vOutputs;
    };
    // The count is the highest TextureN present plus one, and gaps before it become skipped
    // records: Texture2 alone gives 3, Texture15 alone gives 16. Unknown flags and types do not
    // refuse the file but fall back to mode 0 and ePackingAuto.
    const std::vector<SCase> vCases = {
        {"only Texture2: three records, the first two skipped",
         Packer(">\n<Texture2 Suffix=\"_N\"/>\n"), true, false, 3,
         {{true, "", 0, ePackingAuto}, {true, "", 0, ePackingAuto}, {false, "_N", 0, ePackingAuto}}},
        {"Skip TRUE skips, Skip 1 does not; ForceTextures in any case",
         Packer(" ForceTextures=\"tRuE\">\n<Texture0 Skip=\"TRUE\"/>\n<Texture1 Skip=\"1\"/>\n"), true, true, 2,
         {{true, "", 0, ePackingAuto}, {false, "", 0, ePackingAuto}}},
        {"ForceTextures yes is false", Packer(" ForceTextures=\"yes\">\n<Texture0/>\n"), true, false, 1,
         {{false, "", 0, ePackingAuto}}},
        {"mipmap flags and types without regard to case",
         Packer(">\n<Texture0 MipGenerationFlag=\"alphaisopacity\" Type=\"COLOR\"/>\n"
                "<Texture1 MipGenerationFlag=\"RGBISNORMAL\" Type=\"texture\"/>\n"
                "<Texture2 MipGenerationFlag=\"Other\" Type=\"FullTexture\"/>\n"
                "<Texture3 Type=\"Whatever\"/>\n"),
         true, false, 4,
         {{false, "", 1, ePackingColor},
          {false, "", 2, ePackingTexture},
          {false, "", 0, ePackingFullTexture},
          {false, "", 0, ePackingAuto}}},
        {"Texture15 is the last output; Texture16 is never read",
         Packer(">\n<Texture15 Suffix=\"_Last\"/>\n<Texture16 Suffix=\"_Never\"/>\n"), true, false, 16, {}},
        {"another root element", Packer(">\n<Texture0/>\n", "TexturePacker"), false, false, 0, {}},
        {"not XML", "Shader=S.fx", false, false, 0, {}},
    };
    for (const SCase& c : vCases)
    {
        // The same file is written anew for each case and read into a fresh record, so nothing
        // carries over from the case before.
        cApp.WriteFile("texture_packing/Case.xml", c.m_strText);
        STexturePackingDefinition s;
        ASSERT_EQ(ReadTexturePackingFile(cApp.Path("texture_packing/Case.xml"), s), c.m_bRead) << c.m_szName;
        // For a refused file only the return value is checked, not what the record then holds.
        if (!c.m_bRead)
            continue;
        EXPECT_EQ(s.m_strShader, "S.fx") << c.m_szName;
        EXPECT_EQ(s.m_bForceTextures, c.m_bForce) << c.m_szName;
        EXPECT_EQ(s.m_nOutputs, c.m_nOutputs) << c.m_szName;
        // Compares just the outputs a case lists; the case with sixteen outputs lists none and is
        // checked below.
        for (size_t k = 0; k < c.m_vOutputs.size(); ++k)
        {
            const STexturePackingOutput& o = s.m_aOutputs[k];
            EXPECT_EQ(o.m_bSkip, std::get<0>(c.m_vOutputs[k])) << c.m_szName << " " << k;
            EXPECT_EQ(o.m_strSuffix, std::get<1>(c.m_vOutputs[k])) << c.m_szName << " " << k;
            EXPECT_EQ(o.m_nMipmapMode, std::get<2>(c.m_vOutputs[k])) << c.m_szName << " " << k;
            EXPECT_EQ(o.m_eType, std::get<3>(c.m_vOutputs[k])) << c.m_szName << " " << k;
        }
        if (c.m_nOutputs == 16)
        {
            // "_Last" rather than "_Never" shows that Texture16 did not take the place of the last
            // record.
            EXPECT_FALSE(s.m_aOutputs[15].m_bSkip);
            EXPECT_EQ(s.m_aOutputs[15].m_strSuffix, "_Last");
        }
    }
}

TEST(TexturePackingDefinition, FoundByPlainNameInTheUsersFolderFirst)
{
    CScopedShaderApp cApp;
    CUserFolders cUser;
    cApp.WriteFile("texture_packing/Both.xml", Packer(">\n<Texture0 Suffix=\"_Installed\"/>\n"));
    cUser.Write("Both.xml", Packer(">\n<Texture0 Suffix=\"_Mine\"/>\n"));
    // The installed copy has the wrong root element and cannot be read, while the user's copy can
    // and is the one found.
    cApp.WriteFile("texture_packing/Broken.xml", Packer(">\n<Texture0/>\n", "Other"));
    cUser.Write("Broken.xml", Packer(">\n<Texture0 Suffix=\"_Fallback\"/>\n"));
    cUser.Write("UserOnly.xml", Packer(">\n<Texture0 Suffix=\"_User\"/>\n"));
    cApp.WriteFile("texture_packing/Installed.xml", Packer(">\n<Texture0 Suffix=\"_App\"/>\n"));
    // A definition outside both folders, which a path-like name would reach.
    cApp.WriteFile("Outside.xml", Packer(">\n<Texture0 Suffix=\"_Outside\"/>\n"));

    // The second text is the expected suffix of output 0; an empty one means that the name must
    // not be found. The path-like names lead to a definition that exists, so they are refused for
    // their form and not because a file is missing.
    const std::vector<std::pair<std::string, std::string>> vCases = {
        {"Both", "_Mine"}, {"Broken", "_Fallback"}, {"UserOnly", "_User"}, {"Installed", "_App"},
        {"Standard", "_Color"}, {"", ""}, {"Missing", ""}, {"../Outside", ""}, {"..\\Outside", ""},
        {cApp.Path("Outside"), ""},
    };
    for (const auto& [strName, strSuffix] : vCases)
    {
        STexturePackingDefinition s;
        EXPECT_EQ(FindTexturePackingDefinition(strName, s), !strSuffix.empty()) << strName;
        if (!strSuffix.empty())
        {
            EXPECT_EQ(s.m_aOutputs[0].m_strSuffix, strSuffix) << strName;
        }
    }
}

TEST(TexturePackingDefinition, StandardPackerNamesItsTexturesAndBuildsWithTheConstantBlock)
{
    STexturePackingDefinition s;
    {
        // The definition is read while the scoped application exists; the checks after the block
        // need nothing but the filled record.
        CScopedShaderApp cApp;
        ASSERT_TRUE(FindTexturePackingDefinition("Standard", s));
    }
    EXPECT_EQ(s.m_strShader, "Standard.fx");
    ASSERT_EQ(s.m_nOutputs, 4);
    EXPECT_EQ(s.m_aOutputs[0].m_strSuffix, "_Color");
    // As in the attribute cases above, 1 is AlphaIsOpacity and 2 is RgbIsNormal.
    EXPECT_EQ(s.m_aOutputs[0].m_nMipmapMode, 1);
    EXPECT_EQ(s.m_aOutputs[1].m_strSuffix, "_Normal");
    EXPECT_EQ(s.m_aOutputs[1].m_nMipmapMode, 2);
    // Goes over the whole array and not just the first m_nOutputs records, so unused records have
    // to hold ePackingAuto too.
    for (const STexturePackingOutput& o : s.m_aOutputs)
        EXPECT_EQ(o.m_eType, ePackingAuto);
}

TEST(TexturePackingAnalysis, OpacityCutAndReferencePixel)
{
    // 3 x 2 pixels, BGRA, row 0 first; the opacity image has the same size.
    struct SCase
    {
        const char* m_szName;
        // Given as red, green, blue, alpha for reading; the loop below swaps red and blue for the
        // call.
        std::vector<std::array<uint8_t, 4>> m_vRgba;
        std::vector<float> m_vOpacity;
        ETexturePackingType m_eType;
        // The expected results: which channels differ from the reference, and whether there is a
        // reference at all.
        bool m_bRed, m_bGreenBlue, m_bAlpha, m_bReference;
        std::array<uint8_t, 4> m_aReference;
    };
    const std::array<uint8_t, 4> g = {128, 128, 128, 255};
    // The reference is the first pixel whose opacity reaches 0.3333. Red, green and blue are
    // compared with it only where the opacity reaches that cut, alpha at any opacity. With
    // opacities 0, 0, 0.5 the third pixel is the reference. Color and FullTexture override the
    // flags whatever the pixels hold, but the reference is still looked up.
    const std::vector<SCase> vCases = {
        {"one opaque grey", {g, g, g, g, g, g}, {1, 1, 1, 1, 1, 1}, ePackingAuto, false, false, false, true, g},
        {"red differs where opacity is below the cut: no red flag",
         {g, {9, 128, 128, 255}, g, g, g, g}, {1, 0.3332f, 1, 1, 1, 1}, ePackingAuto, false, false, false, true, g},
        {"opacity exactly at the cut counts",
         {g, {9, 128, 128, 255}, g, g, g, g}, {1, 0.3333f, 1, 1, 1, 1}, ePackingAuto, true, false, false, true, g},
        {"alpha counts below the cut too",
         {g, {128, 128, 128, 0}, g, g, g, g}, {1, 0.0f, 1, 1, 1, 1}, ePackingAuto, false, false, true, true, g},
        {"blue differs", {g, g, g, g, g, {128, 128, 7, 255}}, {1, 1, 1, 1, 1, 1}, ePackingAuto, false, true, false, true, g},
        {"the reference is the first qualifying pixel in row order",
         {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}, {6, 6, 6, 6}},
         {0, 0, 0.5f, 1, 1, 1}, ePackingAuto, true, true, true, true, {3, 3, 3, 3}},
        {"nothing opaque: no reference, nothing varies",
         {g, {1, 2, 3, 4}, g, g, g, g}, {0, 0, 0, 0, 0, 0}, ePackingAuto, false, false, false, false, {0, 0, 0, 0}},
        {"Color clears the flags", {g, {1, 2, 3, 4}, g, g, g, g}, {1, 1, 1, 1, 1, 1}, ePackingColor, false, false,
         false, true, g},
        {"FullTexture sets them", {g, g, g, g, g, g}, {1, 1, 1, 1, 1, 1}, ePackingFullTexture, true, true, true,
         true, g},
    };
    for (const SCase& c : vCases)
    {
        std::vector<uint8_t> vBgra;
        // Example: the pixel {9, 128, 128, 255} goes in as the bytes 128, 128, 9, 255.
        for (const auto& p : c.m_vRgba)
            vBgra.insert(vBgra.end(), {p[2], p[1], p[0], p[3]});
        // The same data is looked at three times, because a reference that depended on timing
        // could change from one run to the next.
        for (int nRun = 0; nRun < 3; ++nRun)
        {
            const SPackedImageAnalysis s =
                AnalysePackedImage(vBgra.data(), 3, 2, OpacityImage(3, 2, c.m_vOpacity), c.m_eType);
            EXPECT_EQ(s.m_bRedVaries, c.m_bRed) << c.m_szName;
            EXPECT_EQ(s.m_bGreenOrBlueVaries, c.m_bGreenBlue) << c.m_szName;
            EXPECT_EQ(s.m_bAlphaVaries, c.m_bAlpha) << c.m_szName;
            EXPECT_EQ(s.m_bHasReference, c.m_bReference) << c.m_szName;
            // Copied into vectors so that the four bytes are compared by value and printed when
            // they differ.
            EXPECT_EQ(std::vector<uint8_t>(s.m_auiReference, s.m_auiReference + 4),
                      std::vector<uint8_t>(c.m_aReference.begin(), c.m_aReference.end()))
                << c.m_szName;
        }
    }
}

TEST(TexturePackingAnalysis, OpacitySampledAtTheScaledTexel)
{
    // A 4 x 1 output over a 2 x 1 opacity image: output columns 0-1 read texel 0, 2-3 texel 1.
    const std::array<uint8_t, 4> g = {50, 60, 70, 255};
    std::vector<uint8_t> vBgra;
    for (const auto& p : std::vector<std::array<uint8_t, 4>>{{200, 0, 0, 255}, {200, 0, 0, 255}, g, g})
        vBgra.insert(vBgra.end(), {p[2], p[1], p[0], p[3]});
    // Column x reads opacity texel x * 2 / 4, so columns 0 to 3 read 0, 0, 1, 1. The red of 200
    // thus lies wholly in the transparent half and sets no flag. If x were used directly, column 1
    // would read the opaque texel, and 200 would become the reference.
    const SPackedImageAnalysis s = AnalysePackedImage(vBgra.data(), 4, 1, OpacityImage(2, 1, {0.0f, 1.0f}), ePackingAuto);
    EXPECT_FALSE(s.m_bRedVaries);
    // The input is in blue-first order, but the reference comes back red first: 50 is the red of
    // g, 70 its blue.
    EXPECT_EQ(s.m_auiReference[0], 50);
}

TEST(TexturePackingConstants, PassValuesForTheMaterial)
{
    struct SCase
    {
        const char* m_szName;
        int m_nId;
        bool m_bTwoSided;
        // The values expected in the constant block, as floats because the block holds nothing
        // else.
        float m_fTwoSided, m_fAtlas, m_fBillboard;
    };
    // The two atlas materials are not two-sided themselves, yet 1 is expected for them in both the
    // two-sided and the atlas value.
    const std::vector<SCase> vCases = {
        {"Bark_Mat", 3, false, 0, 0, 0},          {"Leaf_Mat", 4, true, 1, 0, 0},
        {"Atlas_Mat", 12345, false, 1, 1, 0},     {"Atlas2_Mat", 23456, false, 1, 1, 0},
        {"tree_Billboard_Mat", 9999, false, 0, 0, 1},
    };
    for (const SCase& c : vCases)
    {
        CAssets::SMaterial m;
        m.m_strName = c.m_szName;
        m.m_nID = c.m_nId;
        m.m_bTwoSided = c.m_bTwoSided;
        // The constant block is global and keeps its values between cases, so every call has to
        // write zeros as well as ones. The last case shows it: the two-sided and atlas values go
        // from 1 back to 0.
        SetTexturePackingConstants(7, m);
        const float* v = g_cConstantBuffer.m_afValues;
        // The index is the register times four plus the component: 98 * 4 + 2 = 394 holds the
        // number of the output being drawn, and 395 to 397 hold the two-sided, atlas and billboard
        // values.
        EXPECT_EQ(v[98 * 4 + 2], 7.0f) << c.m_szName;
        EXPECT_EQ(v[98 * 4 + 3], c.m_fTwoSided) << c.m_szName;
        EXPECT_EQ(v[99 * 4 + 0], c.m_fAtlas) << c.m_szName;
        EXPECT_EQ(v[99 * 4 + 1], c.m_fBillboard) << c.m_szName;
    }
    // The last case left 7 in the output number and 1 in the billboard value, so the zeros below
    // can only come from this call.
    ClearTexturePackingConstants();
    for (int i : {98 * 4 + 2, 98 * 4 + 3, 99 * 4, 99 * 4 + 1})
        EXPECT_EQ(g_cConstantBuffer.m_afValues[i], 0.0f) << i;
}

namespace
{
// Surrounds whole packings with a clean OpenGL state: no pending errors, no cached programs and,
// afterwards, a constant block at its defaults.
class TexturePackingRunTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        ClearShaderCache(false);
        // glGetError gives back one pending error at a time, so it is called until none is left.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }
    void TearDown() override
    {
        // Unbound first, so that emptying the cache does not meet a program that is still in use.
        UnbindShaderProgram();
        ClearShaderCache(false);
        // The block is shared by the whole test program, and values left in it would reach later
        // tests.
        g_cConstantBuffer.ResetToDefaults();
    }
};

// An 8 x 2 RGB picture whose colour changes along x.
std::string WriteColorImage(const std::string& strPath)
{
    // Red runs from 0 to 30 * 7 = 210 and blue from 200 down to 200 - 20 * 7 = 60, so both stay
    // within a byte. The two rows are equal, which makes it irrelevant that FreeImage stores the
    // bottom row first.
    FIBITMAP* p = FreeImage_Allocate(8, 2, 24);
    for (int y = 0; y < 2; ++y)
    {
        BYTE* pRow = FreeImage_GetScanLine(p, y);
        for (int x = 0; x < 8; ++x)
        {
            // The FI_RGBA constants give the position of a channel in FreeImage's byte order,
            // which differs between platforms.
            pRow[3 * x + FI_RGBA_RED] = static_cast<BYTE>(30 * x);
            pRow[3 * x + FI_RGBA_GREEN] = 100;
            pRow[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(200 - 20 * x);
        }
    }
    FreeImage_Save(FIF_PNG, p, strPath.c_str(), 0);
    FreeImage_Unload(p);
    return strPath;
}

// The defaults, zeros and FIT_UNKNOWN, are also what a missing or unreadable file gives, so such a
// file fails the size checks.
struct SWrittenImage
{
    int m_nWidth = 0, m_nHeight = 0, m_nBits = 0;
    FREE_IMAGE_TYPE m_eType = FIT_UNKNOWN;
};

SWrittenImage ReadWritten(const std::string& strPath)
{
    SWrittenImage s;
    // The format is taken from the content of the file and not from its extension.
    const FREE_IMAGE_FORMAT eFormat = FreeImage_GetFileType(strPath.c_str(), 0);
    FIBITMAP* p = eFormat == FIF_UNKNOWN ? nullptr : FreeImage_Load(eFormat, strPath.c_str(), 0);
    if (p == nullptr)
        return s;
    s.m_nWidth = static_cast<int>(FreeImage_GetWidth(p));
    s.m_nHeight = static_cast<int>(FreeImage_GetHeight(p));
    // Bits of a whole pixel, all channels together: 8 for one byte channel, 32 for one float
    // channel, 128 for four.
    s.m_nBits = static_cast<int>(FreeImage_GetBPP(p));
    s.m_eType = FreeImage_GetImageType(p);
    FreeImage_Unload(p);
    return s;
}

// One output for each way a result can go: an even opaque grey, nothing at all, the colour
// picture, a gradient in red alone, an even colour, and plain white for the output that is
// skipped.
const char* const c_szRunShader =
    "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)\n{\n"
    "\tsOutput.m_vTexture0 = float4(128.0 / 255.0, 128.0 / 255.0, 128.0 / 255.0, 1.0);\n"
    "\tsOutput.m_vTexture1 = float4(0.0, 0.0, 0.0, 0.0);\n"
    "\tsOutput.m_vTexture2 = float4(sInput.m_vColor, 1.0);\n"
    "\tsOutput.m_vTexture3 = float4(sInput.m_vTexCoords.x, 0.0, 0.0, 0.0);\n"
    "\tsOutput.m_vTexture4 = float4(0.25, 0.5, 0.75, 1.0);\n"
    "\tsOutput.m_vTexture5 = float4(1.0);\n"
    "}\n";
// Output 4 has the type Texture, so it becomes a file although nothing in it varies. The others
// that are not skipped are Auto, so their pixels decide.
const char* const c_szRunDefinition =
    "<GrovixTexturePacker Shader=\"Run.fx\">\n"
    "<Texture0 Suffix=\"_Grey\"/>\n<Texture1 Suffix=\"_Empty\"/>\n"
    "<Texture2 Suffix=\"_Normal\" MipGenerationFlag=\"RgbIsNormal\"/>\n<Texture3 Suffix=\"_Red\"/>\n"
    "<Texture4 Suffix=\"_Kept\" Type=\"Texture\"/>\n<Texture5 Suffix=\"_Skipped\" Skip=\"true\"/>\n"
    "</GrovixTexturePacker>\n";
} // namespace

TEST_F(TexturePackingRunTest, OutputsBecomeFilesColoursOrNothing)
{
    CScopedShaderApp cApp;
    cApp.WriteFile("texture_packing/Run.fx", c_szRunShader);
    cApp.WriteFile("texture_packing/Run.xml", c_szRunDefinition);
    QDir().mkpath(QString::fromStdString(cApp.Path("out")));
    // The picture lies beside the out folder and not in it, because that folder is removed before
    // each case.
    const std::string strImage = WriteColorImage(cApp.Path("bark.png"));

    struct SCase
    {
        const char* m_szName;
        bool m_bForce;
        const char* m_szFormat;
        bool m_bSkipWriting;
        // Expected per output 0..5: file ("" none), used, and for files width, height and bits per
        // pixel (0: the image writer's choice). Every side is at least 4 pixels.
        std::vector<std::tuple<std::string, bool, int, int, int>> m_vOutputs;
    };
    // An even grey is used but needs no file, and an empty output is not used at all. Forcing
    // turns both into files but leaves the skipped output alone. The 8 x 2 picture gives 8 x 4
    // files because of the minimum side, and outputs without variation shrink to 4 x 4.
    const std::vector<SCase> vCases = {
        {"Auto outputs", false, "PNG", false,
         {{"", true, 0, 0, 0},
          {"", false, 0, 0, 0},
          {"Bark_Normal.png", true, 8, 4, 0},
          {"Bark_Red.png", true, 8, 4, 8},
          {"Bark_Kept.png", true, 4, 4, 0},
          {"", false, 0, 0, 0}}},
        {"forced by the caller", true, "PNG", false,
         {{"Bark_Grey.png", true, 4, 4, 0},
          {"Bark_Empty.png", true, 4, 4, 0},
          {"Bark_Normal.png", true, 8, 4, 0},
          {"Bark_Red.png", true, 8, 4, 8},
          {"Bark_Kept.png", true, 4, 4, 0},
          {"", false, 0, 0, 0}}},
        {"EXR keeps a single float channel for red", false, "EXR", false,
         {{"", true, 0, 0, 0},
          {"", false, 0, 0, 0},
          {"Bark_Normal.exr", true, 8, 4, 128},
          {"Bark_Red.exr", true, 8, 4, 32},
          {"Bark_Kept.exr", true, 4, 4, 128},
          {"", false, 0, 0, 0}}},
        {"nothing written when skipping", false, "PNG", true,
         {{"", true, 0, 0, 0},
          {"", false, 0, 0, 0},
          {"Bark_Normal.png", true, 0, 0, 0},
          {"Bark_Red.png", true, 0, 0, 0},
          {"Bark_Kept.png", true, 0, 0, 0},
          {"", false, 0, 0, 0}}},
    };
    for (const SCase& c : vCases)
    {
        // Emptied for each case, so that a file from an earlier one cannot pass for a new one. The
        // last case depends on it most: it expects no files under names that earlier cases have
        // written.
        QDir(QString::fromStdString(cApp.Path("out"))).removeRecursively();
        QDir().mkpath(QString::fromStdString(cApp.Path("out")));
        SExportOptions o;
        o.m_bGame = true;
        o.m_strTexturePacking = "Run";
        o.m_strTextureSaveFormat = c.m_szFormat;
        o.m_bTextureSkipWriting = c.m_bSkipWriting;
        CExportContext cContext(nullptr, o);
        SExportMaterial m;
        // The file names are built from this name without its "_Mat" ending, followed by the
        // suffix: "Bark_Mat" and "_Normal" give "Bark_Normal.png".
        m.m_strName = "Bark_Mat";
        m.m_nID = 7;
        m.m_aMaps[0].m_strTexFilename = strImage;
        m.m_astrSourceFiles[0] = strImage;
        // Starts with two entries to show that the call sets the size itself: six results are
        // expected, one per output of the definition.
        std::vector<SPackedTexture> vResults(2);
        std::vector<std::string> vSuffixes;
        // Set to a value other than 0 beforehand, so the zero found afterwards shows that the
        // packing cleared its pass constants.
        g_cConstantBuffer.m_afValues[98 * 4 + 2] = 5.0f;
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(PackMaterialTextures(cContext, m, cApp.Path("out/tree.obj"), vResults, c.m_bForce, &vSuffixes))
            << c.m_szName << cOutput.Text();
        ASSERT_EQ(vResults.size(), 6u) << c.m_szName;
        // The suffix list has room for all sixteen possible outputs, with empty texts for those
        // the definition does not name.
        ASSERT_EQ(vSuffixes.size(), 16u);
        EXPECT_EQ(vSuffixes[2], "_Normal");
        EXPECT_EQ(vSuffixes[9], "");
        EXPECT_EQ(g_cConstantBuffer.m_afValues[98 * 4 + 2], 0.0f) << c.m_szName;
        // Counts the files expected on disk. It stays 0 when writing is skipped, since that branch
        // goes on to the next output before the count.
        size_t uiFiles = 0;
        for (size_t k = 0; k < 6; ++k)
        {
            const auto& [strFile, bUsed, nWidth, nHeight, nBits] = c.m_vOutputs[k];
            const SPackedTexture& r = vResults[k];
            EXPECT_EQ(r.m_bUsed, bUsed) << c.m_szName << " " << k;
            EXPECT_EQ(r.m_strFile, strFile) << c.m_szName << " " << k;
            const std::string strPath = cApp.Path("out/" + strFile);
            if (strFile.empty())
                continue;
            // An output that has a file keeps a neutral colour of 1, even when the writing of that
            // file is skipped.
            EXPECT_EQ(r.m_vColor[0], 1.0f);
            EXPECT_EQ(r.m_vColor[3], 1.0f);
            if (c.m_bSkipWriting)
            {
                // The result still names the file it would have had, although nothing is on disk.
                EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(strPath))) << strPath;
                continue;
            }
            ++uiFiles;
            const SWrittenImage s = ReadWritten(strPath);
            EXPECT_EQ(s.m_nWidth, nWidth) << strPath;
            EXPECT_EQ(s.m_nHeight, nHeight) << strPath;
            if (nBits != 0)
            {
                EXPECT_EQ(s.m_nBits, nBits) << strPath;
            }
        }
        // The grey output as a colour when it is no file.
        if (vResults[0].m_strFile.empty())
        {
            // Without a file the reference pixel becomes the colour, its bytes divided by 255.
            EXPECT_FLOAT_EQ(vResults[0].m_vColor[0], 128.0f / 255.0f);
            EXPECT_FLOAT_EQ(vResults[0].m_vColor[2], 128.0f / 255.0f);
            EXPECT_FLOAT_EQ(vResults[0].m_vColor[3], 1.0f);
        }
        // When forced, the empty output is a file and has the neutral colour; otherwise its alpha
        // of 0 stays.
        EXPECT_EQ(vResults[1].m_vColor[3], c.m_bForce ? 1.0f : 0.0f);
        // The context lists a texture for each written file, so colours, unused outputs and
        // skipped writing add nothing.
        ASSERT_EQ(cContext.m_vTextureFiles.size(), uiFiles) << c.m_szName;
        for (const SExportTextureMap& t : cContext.m_vTextureFiles)
            EXPECT_EQ(t.m_nMaterialId, 7u);
        // The flag in the context is down again once the packing is over, so later steps do not
        // take it as still running.
        EXPECT_EQ(cContext.m_bTexturePackingActive, 0);
    }
}

// A texture that cannot be written names no file: no material refers to an image that is not there,
// and the packer says which file it could not write.
TEST_F(TexturePackingRunTest, ATextureThatCannotBeWrittenNamesNoFile)
{
    CScopedShaderApp cApp;
    cApp.WriteFile("texture_packing/Run.fx", c_szRunShader);
    cApp.WriteFile("texture_packing/Run.xml", c_szRunDefinition);
    const std::string strImage = WriteColorImage(cApp.Path("bark.png"));
    SExportOptions o;
    o.m_bGame = true;
    o.m_strTexturePacking = "Run";
    o.m_strTextureSaveFormat = "PNG";
    CExportContext cContext(nullptr, o);
    SExportMaterial m;
    m.m_strName = "Bark_Mat";
    m.m_nID = 7;
    m.m_aMaps[0].m_strTexFilename = strImage;
    m.m_astrSourceFiles[0] = strImage;
    std::vector<SPackedTexture> vResults;
    CCapturedOutput cOutput(false);
    // The target's folder does not exist: every forced output fails to be written.
    ASSERT_TRUE(PackMaterialTextures(cContext, m, cApp.Path("gone/tree.obj"), vResults, true, nullptr));
    ASSERT_EQ(vResults.size(), 6u);
    for (size_t k = 0; k < vResults.size(); ++k)
    {
        // Differs from an even output turned into a colour, which has no file either but counts as
        // used.
        EXPECT_FALSE(vResults[k].m_bUsed) << k;
        EXPECT_EQ(vResults[k].m_strFile, "") << k;
    }
    // A failed texture is not entered in the context either, so the list of textures names no
    // missing file.
    EXPECT_TRUE(cContext.m_vTextureFiles.empty());
    EXPECT_NE(cOutput.Text().find("<error> Unable to write the packed texture ["), std::string::npos)
        << cOutput.Text();
}

TEST_F(TexturePackingRunTest, NoDefinitionOrNoShaderIsAFailureWithNoResults)
{
    CScopedShaderApp cApp;
    cApp.WriteFile("texture_packing/NoShader.xml", "<GrovixTexturePacker Shader=\"Missing.fx\"><Texture0/></GrovixTexturePacker>");
    cApp.WriteFile("texture_packing/Bad.fx", "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput) { nonsense; }\n");
    cApp.WriteFile("texture_packing/Bad.xml", "<GrovixTexturePacker Shader=\"Bad.fx\"><Texture0/></GrovixTexturePacker>");
    // Each name fails one step later than the one before: no name, no definition, a definition
    // whose shader is missing, and a shader that does not compile.
    for (const char* szName : {"", "Missing", "NoShader", "Bad"})
    {
        SExportOptions o;
        o.m_strTexturePacking = szName;
        CExportContext cContext(nullptr, o);
        SExportMaterial m;
        m.m_strName = "Bark_Mat";
        // Starts with three entries to show that a failure empties the list instead of leaving old
        // results in it.
        std::vector<SPackedTexture> vResults(3);
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(PackMaterialTextures(cContext, m, cApp.Path("tree.obj"), vResults, false, nullptr)) << szName;
        EXPECT_TRUE(vResults.empty()) << szName;
    }
}

TEST_F(TexturePackingRunTest, StandardPackerBuildsAndReadsTheConstantBlock)
{
    CScopedShaderApp cApp;
    SShaderProgram sProgram;
    CCapturedOutput cOutput(false);
    // 0 means success; the captured output is shown otherwise, since it can hold the reason.
    ASSERT_EQ(LoadTexturePackingShader(sProgram, "Standard.fx", true), 0) << cOutput.Text();
    EXPECT_TRUE(sProgram.IsValid());
    // Mesa drops uniforms a program never reads: the pass constants reach only a program that reads "CB".
    EXPECT_GE(sProgram.m_nCBLocation, 0);
}
