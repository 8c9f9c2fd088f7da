// Channel texts and texture flags derived from the texture-packing source list.
#include "export/TexturePackingSources.h"
#include <gtest/gtest.h>

namespace
{
// Gives the index of the first source with exactly this label, or -1. Where the result is used as
// an index at once, the label has to exist in the table.
int FindByLabel(const std::string& strLabel)
{
    for (size_t i = 0; i < g_asTexturePackingSources.size(); ++i)
    {
        if (g_asTexturePackingSources[i].m_strLabel == strLabel)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

TEST(TexturePackingSourcesTest, ChannelTextFollowsSourceKindAndPick)
{
    struct SCase
    {
        const char* m_szLabel;
        int m_nPick;
        const char* m_szText;
    };
    // A single value ignores the pick, so Height reads the same for Gray and Red. A vector gets
    // the picked component, or its luminance for Gray. An expression such as "1.0 - ..." is passed
    // on without brackets.
    const SCase asCases[] = {
        {"Height", ePickGray, "sInput.m_fHeight"},
        {"Height", ePickRed, "sInput.m_fHeight"},
        {"Specular", ePickGray, "Luminance(sInput.m_vSpecularColor)"},
        {"Normal (flipped green)", ePickGreen, "vFlippedGreenNormal.g"},
        {"Color", ePickRed, "sInput.m_vColor.r"},
        {"Custom2", ePickBlue, "sInput.m_vCustom2.b"},
        {"Roughness (1-Gloss^2)", ePickBlue, "1.0 - sInput.m_fGloss * sInput.m_fGloss"},
    };
    for (const SCase& sCase : asCases)
    {
        const int nSource = FindByLabel(sCase.m_szLabel);
        // Stops here for an unknown label, whose -1 would otherwise just give an empty text.
        ASSERT_GE(nSource, 0) << sCase.m_szLabel;
        EXPECT_EQ(GetTexturePackingChannelText(nSource, sCase.m_nPick), sCase.m_szText) << sCase.m_szLabel;
    }
    // Both sides of the valid range 0 to 19 give an empty text; 20 is the first index past the
    // table.
    EXPECT_EQ(GetTexturePackingChannelText(-1, ePickRed), "");
    EXPECT_EQ(GetTexturePackingChannelText(20, ePickRed), "");
}

TEST(TexturePackingSourcesTest, TableOrderAndChannelFlags)
{
    ASSERT_EQ(g_asTexturePackingSources.size(), 20u);
    EXPECT_EQ(g_asTexturePackingSources[0].m_strLabel, "Empty / Black");
    EXPECT_EQ(g_asTexturePackingSources[19].m_strLabel, "Custom2");
    // Red-channel picks decide the sRGB option: normals are linear, colours are not.
    EXPECT_FALSE(g_asTexturePackingSources[static_cast<size_t>(FindByLabel("Normal"))].m_bSrgb);
    EXPECT_TRUE(g_asTexturePackingSources[static_cast<size_t>(FindByLabel("Color"))].m_bSrgb);
    EXPECT_FALSE(g_asTexturePackingSources[static_cast<size_t>(FindByLabel("Height"))].m_bVector);
    // Every derived name an expression uses is defined by the prelude.
    for (const char* szName : {"vBlack", "vWhite", "vFlippedGreenNormal", "vCombinedSubsurface", "fNoisyOpacity"})
        EXPECT_NE(g_strTexturePackingPrelude.find(std::string("const float") + (szName[0] == 'f' ? " " : "3 ") + szName),
                  std::string::npos)
            << szName;
    // The text can be put directly after "{\n", already indented, and one more newline after it
    // makes a blank line.
    EXPECT_EQ(g_strTexturePackingPrelude.front(), '\t');
    EXPECT_EQ(g_strTexturePackingPrelude.back(), '\n');
}

TEST(TexturePackingSourcesTest, MipFlagFromLabels)
{
    struct SCase
    {
        const char* m_szRed;
        const char* m_szAlpha;
        const char* m_szFlag;
    };
    // Opacity in alpha is looked at first, the noisy one included, so it wins over a normal in red
    // as in the third case. With neither of them the flag is empty.
    const SCase asCases[] = {
        {"Color", "Opacity (noisy)", "AlphaIsOpacity"},
        {"Normal (flipped green)", "Gloss", "RgbIsNormal"},
        {"Normal", "Opacity", "AlphaIsOpacity"},
        {"Color", "White", ""},
    };
    for (const SCase& sCase : asCases)
        EXPECT_EQ(GetTexturePackingMipFlag(FindByLabel(sCase.m_szRed), FindByLabel(sCase.m_szAlpha)), sCase.m_szFlag)
            << sCase.m_szRed << " / " << sCase.m_szAlpha;
}
