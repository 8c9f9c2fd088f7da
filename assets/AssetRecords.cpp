// The asset records: defaults, copy rules, equivalence and the small helpers the library and its
// readers share.

#include "assets/Assets.h"

#include <algorithm>
#include <cmath>

namespace
{
// Per slot: whether its colour is an sRGB colour, the default source and the default value.
struct SMapDefaults
{
    const char* m_szName;
    bool m_bToLinear;
    int32_t m_nSource;
    // Becomes the map's m_vColor. For Height the first number is the factor BuildHeightImage
    // multiplies into every height, so with the default 0.5 a height of 0.8 comes out as 0.4.
    float m_afValue[3];
};
// Rows are looked up by slot number, so their order must match the eMap values. A slot added to
// the enum without a row would still compile, zero-filled, and its null name would break
// GetMaterialMapName.
constexpr SMapDefaults c_asMapDefaults[CAssets::eMapCount] = {
    {"Color", true, 0, {1.0f, 1.0f, 1.0f}},
    {"Opacity", false, 1, {1.0f, 1.0f, 1.0f}},
    {"Normal", false, 0, {1.0f, 1.0f, 1.0f}},
    {"Gloss", false, 1, {0.25f, 1.0f, 1.0f}},
    {"Specular", true, 0, {0.75f, 0.75f, 0.75f}},
    {"Metallic", false, 1, {0.0f, 0.0f, 0.0f}},
    {"SubsurfaceColor", true, 0, {1.0f, 1.0f, 1.0f}},
    {"SubsurfaceAmount", false, 1, {0.0f, 0.0f, 0.0f}},
    {"AO", false, 1, {1.0f, 1.0f, 1.0f}},
    {"Height", false, 1, {0.5f, 1.0f, 1.0f}},
    {"Custom", true, 0, {0.0f, 0.0f, 0.0f}},
    {"Custom2", false, 1, {0.0f, 0.0f, 0.0f}},
};

bool Near(float fA, float fB)
{
    // The tolerance is absolute: 0.5 and 0.500005 match, 0.5 and 0.5001 do not. From 128 upwards
    // neighbouring floats lie further apart than this, so only equal values match. NaN matches
    // nothing.
    return std::fabs(fA - fB) <= 1e-5f;
}

bool NearVec(const EyeVec3& vA, const EyeVec3& vB)
{
    return Near(vA.x, vB.x) && Near(vA.y, vB.y) && Near(vA.z, vB.z);
}

// The map's values that a copy of a map or of a material takes over.
void CopyMapValues(CAssets::SMaterialMap& rTarget, const CAssets::SMaterialMap& sSource)
{
    // Flags and m_fTexSizeX/Y are not taken here: the callers merge the flags themselves, and the
    // move assignment of a material carries the sizes over.
    rTarget.m_vColor = sSource.m_vColor;
    rTarget.m_strTexFilename = sSource.m_strTexFilename;
    rTarget.m_nTexSource = sSource.m_nTexSource;
    rTarget.m_fTexBrightness = sSource.m_fTexBrightness;
    rTarget.m_fTexContrast = sSource.m_fTexContrast;
    rTarget.m_fTexSaturation = sSource.m_fTexSaturation;
    rTarget.m_vTexTint = sSource.m_vTexTint;
    rTarget.m_fTexMin = sSource.m_fTexMin;
    rTarget.m_fTexMax = sSource.m_fTexMax;
    rTarget.m_fImageMin = sSource.m_fImageMin;
    rTarget.m_fImageMax = sSource.m_fImageMax;
    rTarget.m_fImageMean = sSource.m_fImageMean;
}
} // namespace

uint32_t PackColorRGBA(float fRed, float fGreen, float fBlue, float fAlpha)
{
    // Channels outside 0..1 (or NaN, from a damaged value) would make an undefined conversion: they are
    // clamped first, NaN counting as 0.
    auto Byte = [](float fValue)
    {
        const float fChannel = fValue > 0.0f ? std::min(fValue, 1.0f) : 0.0f;
        return static_cast<uint32_t>(fChannel * 255.0f + 0.5f) & 0xFFu;
    };
    // Red sits in the lowest byte and alpha in the highest. For red 1, green 0.5, blue 0 and alpha
    // 1, green gives 127.5 + 0.5 = 128 and the result is 0xFF0080FF.
    return Byte(fRed) | (Byte(fGreen) << 8) | (Byte(fBlue) << 16) | (Byte(fAlpha) << 24);
}

EyeVec3 UnpackColorRGB(uint32_t uiColor)
{
    return EyeVec3((uiColor & 0xFFu) / 255.0f, ((uiColor >> 8) & 0xFFu) / 255.0f, ((uiColor >> 16) & 0xFFu) / 255.0f);
}

std::string GetMaterialMapName(int nMap)
{
    if (nMap < 0 || nMap >= CAssets::eMapCount)
        return std::string();
    return c_asMapDefaults[nMap].m_szName;
}

bool IsSrgbMaterialMap(int nMap)
{
    return nMap >= 0 && nMap < CAssets::eMapCount && c_asMapDefaults[nMap].m_bToLinear;
}

std::string GetSuffixAfterLast(const std::string& strText, char cCharacter)
{
    const size_t nPosition = strText.find_last_of(cCharacter);
    // A character at the very end leaves no suffix: for '.', "oak.fbx" gives "fbx", while "oak."
    // and "oak" both give an empty string.
    if (nPosition == std::string::npos || nPosition + 1 >= strText.size())
        return std::string();
    return strText.substr(nPosition + 1);
}

std::string GetPrefixBeforeLast(const std::string& strText, char cCharacter)
{
    const size_t nPosition = strText.find_last_of(cCharacter);
    return nPosition == std::string::npos ? strText : strText.substr(0, nPosition);
}

int FindThirdCorner(const int anCorners[3], int nEdgeStart, int nEdgeEnd)
{
    // Corners are compared by value, so the edge's direction does not matter: corners 4, 7, 9 with
    // edge 9 to 4 give 7. A degenerate triangle such as 4, 4, 9 gives -1 for that edge.
    for (int i = 0; i < 3; ++i)
    {
        if (anCorners[i] != nEdgeStart && anCorners[i] != nEdgeEnd)
            return anCorners[i];
    }
    return -1;
}

float SampleImageBilinear(const float* pfImage, int nWidth, int nHeight, float fU, float fV)
{
    if (pfImage == nullptr || nWidth <= 0 || nHeight <= 0)
        return 0.0f;
    // The fraction of a coordinate in [0, 1); an infinite or NaN coordinate samples the corner.
    auto Wrap = [](float fValue)
    {
        if (!std::isfinite(fValue))
            return 0.0f;
        float fFraction = fValue - std::floor(fValue);
        // For a tiny negative such as -1e-9 the subtraction rounds to exactly 1, outside the
        // range; it counts as 0, the same place on a repeating image.
        return fFraction >= 0.0f && fFraction < 1.0f ? fFraction : 0.0f;
    };
    const float fX = Wrap(fU) * static_cast<float>(nWidth);
    const float fY = Wrap(fV) * static_cast<float>(nHeight);
    int nX = static_cast<int>(fX);
    int nY = static_cast<int>(fY);
    // A fraction just below 1 can round up to the full width in the product. Clamping to the last
    // column then makes fTx 1, which blends wholly to column 0, and the index stays inside the
    // image.
    nX = nX >= nWidth ? nWidth - 1 : (nX < 0 ? 0 : nX);
    nY = nY >= nHeight ? nHeight - 1 : (nY < 0 ? 0 : nY);
    const float fTx = fX - static_cast<float>(nX);
    const float fTy = fY - static_cast<float>(nY);
    // The neighbour of the last column or row is the first, so the image tiles without a seam.
    // With width 4 and fU = 0.875, fX is 3.5: columns 3 and 0 are mixed half and half.
    const int nX1 = nX + 1 >= nWidth ? 0 : nX + 1;
    const int nY1 = nY + 1 >= nHeight ? 0 : nY + 1;
    const float f00 = pfImage[nY * nWidth + nX];
    const float f10 = pfImage[nY * nWidth + nX1];
    const float f01 = pfImage[nY1 * nWidth + nX];
    const float f11 = pfImage[nY1 * nWidth + nX1];
    const float fTop = f00 + (f10 - f00) * fTx;
    const float fBottom = f01 + (f11 - f01) * fTx;
    return fTop + (fBottom - fTop) * fTy;
}

// ---------------------------------------------------------------------------------------------
// Maps and materials

CAssets::SMaterialMap& CAssets::SMaterialMap::operator=(const SMaterialMap& sOther)
{
    // Without this exit, self-assignment would drop the working flags and mark an unchanged map
    // for rebuild.
    if (this == &sOther)
        return *this;
    CopyMapValues(*this, sOther);
    m_uiFlags = (sOther.m_uiFlags & c_uiStoredFlags) | c_uiRebuild;
    return *this;
}

CAssets::SMaterial::SMaterial()
{
    m_avVariationColors[0] = EyeVec3(0.28f, 0.37f, 0.0f);
    m_avVariationColors[1] = EyeVec3(0.59f, 0.72f, 0.32f);
    m_avVariationColors[2] = EyeVec3(0.46f, 0.55f, 0.46f);
    for (int i = 0; i < eMapCount; ++i)
    {
        const SMapDefaults& sDefaults = c_asMapDefaults[i];
        SMaterialMap& rMap = m_aMaps[i];
        rMap.m_vColor = EyeVec3(sDefaults.m_afValue[0], sDefaults.m_afValue[1], sDefaults.m_afValue[2]);
        rMap.m_nTexSource = sDefaults.m_nSource;
        if (sDefaults.m_bToLinear)
            rMap.m_uiFlags |= c_uiTexToLinear;
    }
}

CAssets::SMaterial& CAssets::SMaterial::operator=(const SMaterial& sOther)
{
    if (this == &sOther)
        return *this;
    m_strName = sOther.m_strName;
    m_nID = sOther.m_nID;
    m_bTwoSided = sOther.m_bTwoSided;
    for (int i = 0; i < 3; ++i)
        m_avVariationColors[i] = sOther.m_avVariationColors[i];
    m_fVariationAmount = sOther.m_fVariationAmount;
    m_fUnwrapScale = sOther.m_fUnwrapScale;
    m_strUserData = sOther.m_strUserData;
    m_cSeasonCurve = sOther.m_cSeasonCurve;
    m_nCutoutMeshID = sOther.m_nCutoutMeshID;
    m_nBackMaterialID = sOther.m_nBackMaterialID;
    m_fBackSpacing = sOther.m_fBackSpacing;
    m_vSupplementalCutoutMeshIDs = sOther.m_vSupplementalCutoutMeshIDs;
    m_nUnwrapAction = sOther.m_nUnwrapAction;
    m_eResolution = sOther.m_eResolution;
    m_nAtlas = sOther.m_nAtlas;
    m_strAtlasName = sOther.m_strAtlasName;
    m_vUVAreas = sOther.m_vUVAreas;
    for (int i = 0; i < eMapCount; ++i)
    {
        CopyMapValues(m_aMaps[i], sOther.m_aMaps[i]);
        m_aMaps[i].m_uiFlags = (sOther.m_aMaps[i].m_uiFlags & c_uiStoredFlags) | c_uiRebuild | c_uiLoadNow;
    }
    m_vPreview = sOther.m_vPreview;
    m_nPlaceholderSizeX = sOther.m_nPlaceholderSizeX;
    m_nPlaceholderSizeY = sOther.m_nPlaceholderSizeY;
    m_vPlaceholder = sOther.m_vPlaceholder;
    m_uiPlaceholderSpecularMetal = sOther.m_uiPlaceholderSpecularMetal;
    m_uiPlaceholderSubsurface = sOther.m_uiPlaceholderSubsurface;
    m_uiPlaceholderNormalGloss = sOther.m_uiPlaceholderNormalGloss;
    m_bIsGroup = sOther.m_bIsGroup;
    m_bOverrideSeason = sOther.m_bOverrideSeason;
    m_vMembers = sOther.m_vMembers;
    // The GL textures, their sizes and the height image stay the target's own; sharing them would
    // leave two records holding one texture or array. The flag makes the next UpdateHeightImages
    // build the height image anew from this record's Height texture.
    m_bHeightImageDirty = true;
    return *this;
}

bool CAssets::SMaterial::IsEquivalent(const SMaterial& sOther) const
{
    // Names, ids, user data and preview do not count, so separately made materials can be
    // equivalent. The unwrap scale must match exactly, the variation amount only within Near.
    if (m_bTwoSided != sOther.m_bTwoSided || m_nAtlas != sOther.m_nAtlas || m_strAtlasName != sOther.m_strAtlasName ||
        m_nUnwrapAction != sOther.m_nUnwrapAction || m_nBackMaterialID != sOther.m_nBackMaterialID ||
        m_fUnwrapScale != sOther.m_fUnwrapScale || !Near(m_fVariationAmount, sOther.m_fVariationAmount))
        return false;
    if (m_fVariationAmount > 0.0f)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (!NearVec(m_avVariationColors[i], sOther.m_avVariationColors[i]))
                return false;
        }
    }
    for (int i = 0; i < eMapCount; ++i)
    {
        const SMaterialMap& sA = m_aMaps[i];
        const SMaterialMap& sB = sOther.m_aMaps[i];
        if (!NearVec(sA.m_vColor, sB.m_vColor) || !Near(sA.m_fTexBrightness, sB.m_fTexBrightness) ||
            !Near(sA.m_fTexContrast, sB.m_fTexContrast) || !Near(sA.m_fTexSaturation, sB.m_fTexSaturation) ||
            !NearVec(sA.m_vTexTint, sB.m_vTexTint) || !Near(sA.m_fTexMin, sB.m_fTexMin) ||
            !Near(sA.m_fTexMax, sB.m_fTexMax) || sA.m_strTexFilename != sB.m_strTexFilename ||
            sA.m_nTexSource != sB.m_nTexSource || (sA.m_uiFlags & c_uiStoredFlags) != (sB.m_uiFlags & c_uiStoredFlags))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Moves: what a record owns goes with it, so that a record moved down after a removal keeps its own
// textures, images, skins and scenes and the moved-from record holds none of them.

CAssets::SRoughness::SRoughness(SRoughness&& sOther) noexcept
    : SRoughness(static_cast<const SRoughness&>(sOther))
{
    // FreeImage deletes the array through whichever record holds the pointer, so two holders would
    // mean deleting it twice. The source is left as FreeImage leaves a record: null, 0, 0.
    sOther.m_pfImage = nullptr;
    sOther.m_nImageWidth = 0;
    sOther.m_nImageHeight = 0;
}

CAssets::SRoughness& CAssets::SRoughness::operator=(SRoughness&& sOther) noexcept
{
    // The images are exchanged: the target's own is saved before the copy overwrites its pointer,
    // then handed to the source, where it can still be freed. Moving a record onto itself puts the
    // same values back.
    float* pfImage = m_pfImage;
    const int32_t nWidth = m_nImageWidth;
    const int32_t nHeight = m_nImageHeight;
    *this = static_cast<const SRoughness&>(sOther);
    sOther.m_pfImage = pfImage;
    sOther.m_nImageWidth = nWidth;
    sOther.m_nImageHeight = nHeight;
    return *this;
}

CAssets::SMaterial::SMaterial(SMaterial&& sOther) noexcept : SMaterial(static_cast<const SMaterial&>(sOther))
{
    for (int k = 0; k < eTexCount; ++k)
    {
        // 0 is GL's name for no texture, and BuildHeightImage returns at once on it.
        sOther.m_auiTextures[k] = 0;
        sOther.m_avTextureSizes[k] = EyeVec2();
    }
    sOther.m_cHeightDisplacement.m_pfImage = nullptr;
    sOther.m_cHeightDisplacement.m_nImageWidth = 0;
    sOther.m_cHeightDisplacement.m_nImageHeight = 0;
}

CAssets::SMaterial& CAssets::SMaterial::operator=(SMaterial&& sOther) noexcept
{
    if (this == &sOther)
        return *this;
    // The stored fields as a copy takes them, but with the working state of the maps unchanged: the
    // record only changes its place.
    uint32_t auiFlags[eMapCount];
    float afSizes[eMapCount][2];
    for (int i = 0; i < eMapCount; ++i)
    {
        // Must be read before the copy assignment below, which does not take the sizes and sets
        // c_uiRebuild and c_uiLoadNow on every map, even though the record has merely been
        // shifted.
        auiFlags[i] = sOther.m_aMaps[i].m_uiFlags;
        afSizes[i][0] = sOther.m_aMaps[i].m_fTexSizeX;
        afSizes[i][1] = sOther.m_aMaps[i].m_fTexSizeY;
    }
    const bool bHeightDirty = sOther.m_bHeightImageDirty;
    *this = static_cast<const SMaterial&>(sOther);
    for (int i = 0; i < eMapCount; ++i)
    {
        m_aMaps[i].m_uiFlags = auiFlags[i];
        m_aMaps[i].m_fTexSizeX = afSizes[i][0];
        m_aMaps[i].m_fTexSizeY = afSizes[i][1];
    }
    // The copy assignment has set this to true; without the saved value UpdateHeightImages would
    // read the height image of every shifted material back again.
    m_bHeightImageDirty = bHeightDirty;
    for (int k = 0; k < eTexCount; ++k)
    {
        // Exchanging keeps the target's old texture names reachable. When a list A, B, C loses A
        // by shifting down, A's textures pass to the second place and then the third, so the
        // leftover last record holds them.
        std::swap(m_auiTextures[k], sOther.m_auiTextures[k]);
        std::swap(m_avTextureSizes[k], sOther.m_avTextureSizes[k]);
    }
    m_cHeightDisplacement = std::move(sOther.m_cHeightDisplacement);
    return *this;
}

// The cast moves only the SMeshInfo part. The members read after it belong to SMesh itself, so
// that move has not touched them.
CAssets::SMesh::SMesh(SMesh&& sOther) noexcept
    : SMessageReporterObject(sOther), SMeshInfo(std::move(static_cast<SMeshInfo&>(sOther))),
      m_nID(sOther.m_nID), m_bFixWinding(sOther.m_bFixWinding), m_bFlipNormals(sOther.m_bFlipNormals),
      m_bEmbedded(sOther.m_bEmbedded), m_bCollection(sOther.m_bCollection),
      m_nCutoutMaterialID(sOther.m_nCutoutMaterialID), m_nMoreLodsMeshID(sOther.m_nMoreLodsMeshID),
      m_pMoreLodsInfo(sOther.m_pMoreLodsInfo)
{
    sOther.m_pMoreLodsInfo = nullptr;
}

CAssets::SMesh& CAssets::SMesh::operator=(SMesh&& sOther) noexcept
{
    if (this == &sOther)
        return *this;
    // The levels are exchanged with the source's, so that skins and scenes each stay with one level.
    std::vector<SMeshData> vMine = std::move(m_vLods);
    // Both level lists are taken out before the base is copied, so the copy meets an empty list:
    // no level is duplicated and none of the target's is overwritten.
    std::vector<SMeshData> vTheirs = std::move(sOther.m_vLods);
    static_cast<SMeshInfo&>(*this) = static_cast<const SMeshInfo&>(sOther);
    m_vLods = std::move(vTheirs);
    sOther.m_vLods = std::move(vMine);
    m_nID = sOther.m_nID;
    m_bFixWinding = sOther.m_bFixWinding;
    m_bFlipNormals = sOther.m_bFlipNormals;
    m_bEmbedded = sOther.m_bEmbedded;
    m_bCollection = sOther.m_bCollection;
    m_nCutoutMaterialID = sOther.m_nCutoutMaterialID;
    m_nMoreLodsMeshID = sOther.m_nMoreLodsMeshID;
    // Swapped like the levels: overwriting the pointer would lose the target's old object and
    // leave two meshes holding the source's.
    std::swap(m_pMoreLodsInfo, sOther.m_pMoreLodsInfo);
    return *this;
}
