#pragma once
// The sources a texture packer can route into a channel of an output texture, and the shader lines
// that define the derived ones. Both are fixed tables of the program.
#include <array>
#include <string>

struct STexturePackingSource
{
    // A three-component value: the row's channel picker applies.
    bool m_bVector;
    // Picking this source for the red channel sets the texture's sRGB option to this value.
    bool m_bSrgb;
    // Text of the source combo boxes.
    std::string m_strLabel;
    // Shader expression over the packing input record `sInput` or a value the prelude defines.
    std::string m_strExpression;
};

// The combo-box index of a source is its index here.
extern const std::array<STexturePackingSource, 20> g_asTexturePackingSources;

// Written unchanged as the first lines of the packing function's body.
extern const std::string g_strTexturePackingPrelude;

// Channel picks of a vector source, in the order of the row's channel picker.
enum ETexturePackingPick
{
    ePickRed,
    ePickGreen,
    ePickBlue,
    ePickGray
};

// The shader text of one channel: a vector source followed by ".r", ".g" or ".b", or wrapped in
// "Luminance(...)" for gray; a scalar source as it stands, whatever the pick. Empty for an index
// outside the table.
std::string GetTexturePackingChannelText(int nSource, int nPick);

// The mip flag describing a packed texture: "AlphaIsOpacity" when the alpha source's label names
// opacity, else "RgbIsNormal" when the red source's label names a normal, else empty.
std::string GetTexturePackingMipFlag(int nRedSource, int nAlphaSource);
