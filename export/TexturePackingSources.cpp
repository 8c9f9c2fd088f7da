// The fixed list of texture-packing channel sources.
#include "export/TexturePackingSources.h"

// Order and labels both carry meaning. Callers pass positions in this table, so inserting a row
// shifts the sources after it, and GetTexturePackingMipFlag searches the labels for "Opacity" and
// "Normal". Expressions without the sInput prefix, such as vBlack, need the prelude below.
const std::array<STexturePackingSource, 20> g_asTexturePackingSources = {{
    {true, true, "Empty / Black", "vBlack"},
    {true, true, "White", "vWhite"},
    {true, true, "Color", "sInput.m_vColor"},
    {false, false, "Opacity", "sInput.m_fOpacity"},
    {false, false, "Opacity (noisy)", "fNoisyOpacity"},
    {true, false, "Normal", "sInput.m_vNormal"},
    {true, false, "Normal (flipped green)", "vFlippedGreenNormal"},
    {false, false, "Gloss", "sInput.m_fGloss"},
    {false, false, "Gloss^2", "sInput.m_fGloss * sInput.m_fGloss"},
    {false, false, "Roughness (1-Gloss)", "1.0 - sInput.m_fGloss"},
    {false, false, "Roughness (1-Gloss^2)", "1.0 - sInput.m_fGloss * sInput.m_fGloss"},
    {true, true, "Specular", "sInput.m_vSpecularColor"},
    {false, false, "Metallic", "sInput.m_fMetallic"},
    {true, true, "Subsurface Color", "sInput.m_vSubsurfaceColor"},
    {false, false, "Subsurface Amount", "sInput.m_fSubsurfaceAmount"},
    {true, true, "Subsurface (color*amount)", "vCombinedSubsurface"},
    {false, false, "Ambient Occlusion", "sInput.m_fAmbientOcclusion"},
    {false, false, "Height", "sInput.m_fHeight"},
    {true, true, "Custom", "sInput.m_vCustom"},
    {true, true, "Custom2", "sInput.m_vCustom2"},
}};

// The noise scales opacity by a factor from 1/3 to 1 as it goes from 0 to 1: opacity 0.9 with
// noise 0.5 gives 0.9 * 2 / 3 = 0.6.
const std::string g_strTexturePackingPrelude =
    "\tconst float3 vBlack = float3(0,0,0);\n"
    "\tconst float3 vWhite = float3(1,1,1);\n"
    "\tconst float3 vFlippedGreenNormal = float3(sInput.m_vNormal.r, 1.0 - sInput.m_vNormal.g, "
    "sInput.m_vNormal.b);\n"
    "\tconst float3 vCombinedSubsurface = sInput.m_vSubsurfaceColor * sInput.m_fSubsurfaceAmount;\n"
    "\tconst float fNoisyOpacity = sInput.m_fOpacity * (sInput.m_fNoise * 2.0 + 1.0) / 3.0;\n";

// The sign is checked before the cast to size_t, where -1 would become a huge index.
static const STexturePackingSource* FindSource(int nSource)
{
    if (nSource < 0 || nSource >= static_cast<int>(g_asTexturePackingSources.size()))
        return nullptr;
    return &g_asTexturePackingSources[static_cast<size_t>(nSource)];
}

std::string GetTexturePackingChannelText(int nSource, int nPick)
{
    const STexturePackingSource* pSource = FindSource(nSource);
    if (pSource == nullptr)
        return std::string();
    if (!pSource->m_bVector)
        return pSource->m_strExpression;
    switch (nPick)
    {
    case ePickRed:
        return pSource->m_strExpression + ".r";
    case ePickGreen:
        return pSource->m_strExpression + ".g";
    case ePickBlue:
        return pSource->m_strExpression + ".b";
    // Covers ePickGray and any value outside the enum. For source 2, green gives
    // "sInput.m_vColor.g" and gray gives "Luminance(sInput.m_vColor)".
    default:
        return "Luminance(" + pSource->m_strExpression + ")";
    }
}

// Alpha is tested first, so a normal in red with opacity in alpha yields "AlphaIsOpacity". The
// search is for part of a label, so "Opacity (noisy)" and "Normal (flipped green)" match too.
std::string GetTexturePackingMipFlag(int nRedSource, int nAlphaSource)
{
    const STexturePackingSource* pAlpha = FindSource(nAlphaSource);
    if (pAlpha != nullptr && pAlpha->m_strLabel.find("Opacity") != std::string::npos)
        return "AlphaIsOpacity";
    const STexturePackingSource* pRed = FindSource(nRedSource);
    if (pRed != nullptr && pRed->m_strLabel.find("Normal") != std::string::npos)
        return "RgbIsNormal";
    return std::string();
}
