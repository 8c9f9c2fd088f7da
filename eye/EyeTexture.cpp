/*
 * Loads image files into OpenGL textures and shares them through a process-wide cache keyed by
 * file name. Each EyeTexture holds its own copy of a texture record; Load takes a reference on the
 * cache entry, and Release or the destructor gives it back by GL name. A count of zero deletes
 * nothing: the entry waits for PurgeCache, the one place where textures are deleted, and a Load
 * before that revives it without reading the file. Uploading, binding and purging need a current
 * OpenGL context, giving back does not. The cache has no lock, so calls must not overlap between
 * threads.
 */
#include "eye/EyeTexture.h"
#include "eye/EyeDDS.h"
#include "eye/EyeImage.h"
#include "eye/EyeSysApp.h"
#include "platform/OpenGL.h"
#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace
{
// Bits of STextureRecord::m_ucFlags. The low five are cleared before a record enters the cache.
constexpr uint8_t c_ucFlagAlpha = 0x20;
constexpr uint8_t c_ucFlagDDS = 0x40;
constexpr uint8_t c_ucLowFlags = 0x1F;

// The texture record shared by handles and cache entries.
struct STextureRecord
{
    // Zero means that no texture is loaded; every loaded test relies on it.
    uint32_t m_uiName = 0;
    // In a handle's copy this is just the count at the time of its Load; later changes reach the
    // cache entry alone.
    int32_t m_nRefCount = 0;
    uint16_t m_usWidth = 0;
    uint16_t m_usHeight = 0;
    uint8_t m_ucFlags = 0;
    uint8_t m_aucReserved[3] = {0, 0, 0};
};
static_assert(sizeof(STextureRecord) == 16, "texture record is 16 bytes");

// Process-wide cache: file name (exact bytes) to record; the count in here is authoritative.
struct STextureCache
{
    std::map<std::string, STextureRecord> m_mapEntries;
    // Set when an entry is added or gives back a reference, so that PurgeCache can skip the walk
    // otherwise. A cache hit leaves it alone, since a higher count makes nothing ready for
    // deletion.
    bool m_bChanged = false;
    std::vector<GLuint> m_aPendingDeletes;
};

STextureCache& Cache()
{
    // Built on the first call, so it is ready even for a texture loaded during static
    // initialisation.
    static STextureCache s_cCache;
    return s_cCache;
}

// Gives one reference of the GL texture back to its cache entry; a name that was never cached
// waits in the deletion list for the next purge.
void GiveBack(GLuint uiName)
{
    if (uiName == 0)
        return;
    STextureCache& cCache = Cache();
    // Searched by GL name because a handle does not remember its file name; the cost grows with
    // the number of cached textures.
    for (auto& [strName, sEntry] : cCache.m_mapEntries)
    {
        if (sEntry.m_uiName == uiName)
        {
            // Keeps the count from falling below zero, where the purge test for exactly 0 would
            // miss the entry.
            if (sEntry.m_nRefCount > 0)
                --sEntry.m_nRefCount;
            cCache.m_bChanged = true;
            return;
        }
    }
    cCache.m_aPendingDeletes.push_back(uiName);
}

bool HasDDSExtension(const std::string& strFileName)
{
    const size_t nDot = strFileName.rfind('.');
    if (nDot == std::string::npos)
        return false;
    // Takes the text after the last dot in any letter case, so "wood.DDS" counts and
    // "wood.dds.png" does not.
    const std::string strExtension = strFileName.substr(nDot + 1);
    if (strExtension.size() != 3)
        return false;
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 may
    // have.
    return std::tolower(static_cast<unsigned char>(strExtension[0])) == 'd' &&
           std::tolower(static_cast<unsigned char>(strExtension[1])) == 'd' &&
           std::tolower(static_cast<unsigned char>(strExtension[2])) == 's';
}

// Next mip level by a 2 x 2 box filter; an odd last row or column is dropped.
void HalveLevel(const unsigned char* pSource, int nWidth, int nChannels, unsigned char* pTarget,
                int nNewWidth, int nNewHeight)
{
    // Expects rows without padding and a target of half the size, rounded down. A source 5 pixels
    // wide gives 2, read from columns 0 to 3.
    const size_t nSourceRow = size_t(nWidth) * size_t(nChannels);
    for (int y = 0; y < nNewHeight; ++y)
    {
        const unsigned char* pRow0 = pSource + size_t(2 * y) * nSourceRow;
        const unsigned char* pRow1 = pRow0 + nSourceRow;
        unsigned char* pOut = pTarget + size_t(y) * size_t(nNewWidth) * size_t(nChannels);
        for (int x = 0; x < nNewWidth; ++x)
        {
            const size_t nLeft = size_t(2 * x) * size_t(nChannels);
            const size_t nRight = nLeft + size_t(nChannels);
            for (int c = 0; c < nChannels; ++c)
            {
                // The mean of the four bytes, truncated.
                const int nSum = pRow0[nLeft + c] + pRow0[nRight + c] + pRow1[nLeft + c] + pRow1[nRight + c];
                // For example 10, 20, 30 and 41 add up to 101 and give 25.
                pOut[size_t(x) * size_t(nChannels) + c] = static_cast<unsigned char>(nSum / 4);
            }
        }
    }
}

// Uploads a decoded image with its box-filtered mip chain.
void UploadImage(const EyeImage& cImage, STextureRecord& sRecord)
{
    const int nWidth = cImage.GetWidth();
    const int nHeight = cImage.GetHeight();
    const int nChannels = cImage.GetChannels();
    sRecord.m_usWidth = static_cast<uint16_t>(nWidth);
    sRecord.m_usHeight = static_cast<uint16_t>(nHeight);
    sRecord.m_ucFlags &= uint8_t(~c_ucFlagDDS);
    if (nChannels == 4)
        sRecord.m_ucFlags |= c_ucFlagAlpha;
    else
        sRecord.m_ucFlags &= uint8_t(~c_ucFlagAlpha);

    // The pack row length is put back afterwards: left at the image width it would make every
    // later glReadPixels write rows of that length, past the end of smaller buffers.
    GLint nPackRowLength = 0;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &nPackRowLength);
    // Sets the unpack alignment to 1 as well, which the uploads below need for rows of 3-byte
    // pixels.
    SetTightPixelStore(nWidth);

    GLuint uiName = 0;
    glGenTextures(1, &uiName);
    glBindTexture(GL_TEXTURE_2D, uiName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    const bool bAlpha = nChannels > 3;
    // The decoded bytes are handed over in blue, green, red order, so the source format differs
    // from the order of the internal one.
    const GLint nInternal = bAlpha ? GL_RGBA8 : GL_RGB8;
    const GLenum eSource = bAlpha ? GL_BGRA : GL_BGR;
    const int nPixelBytes = bAlpha ? 4 : 3;

    std::vector<unsigned char> aCurrent, aNext;
    const unsigned char* pLevel = cImage.GetPixels();
    int w = nWidth, h = nHeight;
    GLint nLevel = 0;
    // Stops as soon as one side falls below 2. An 8 x 4 image gives levels of 8 x 4 and 4 x 2, and
    // the maximum level becomes 1; without that limit the mipmapping filter would find the chain
    // incomplete.
    while (w >= 2 && h >= 2 && pLevel != nullptr)
    {
        glTexImage2D(GL_TEXTURE_2D, nLevel, nInternal, w, h, 0, eSource, GL_UNSIGNED_BYTE, pLevel);
        const int nNextWidth = w / 2, nNextHeight = h / 2;
        aNext.resize(size_t(nNextWidth) * size_t(nNextHeight) * size_t(nPixelBytes));
        HalveLevel(pLevel, w, nPixelBytes, aNext.data(), nNextWidth, nNextHeight);
        // From the second pass on pLevel points into aCurrent, so the new level is built in aNext
        // and swapped in afterwards. OpenGL has copied the old level by then, and its buffer can
        // be reused.
        aCurrent.swap(aNext);
        pLevel = aCurrent.data();
        w = nNextWidth;
        h = nNextHeight;
        ++nLevel;
    }
    // With no level uploaded the maximum level would be -1, which OpenGL refuses; the texture
    // then simply stays without levels.
    if (nLevel > 0)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, nLevel - 1);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, nPackRowLength);

    sRecord.m_uiName = uiName;
    // Without a texture name the size and flags set above must not remain either.
    if (uiName == 0)
        sRecord = STextureRecord();
}
} // namespace

class EyeTextureDef
{
  public:
    STextureRecord m_sRecord;
};

// The record exists for the whole life of the handle, so the other methods use m_pDef without a
// test.
EyeTexture::EyeTexture() : m_pDef(new EyeTextureDef) {}

EyeTexture::~EyeTexture()
{
    GiveBack(m_pDef->m_sRecord.m_uiName);
    delete m_pDef;
}

bool EyeTexture::Load(const std::string& strFileName, bool bReportFailure)
{
    // Loading the same file again is cheap: the count may drop to 0 here, but the entry stays and
    // is found below.
    Release();
    if (strFileName.empty())
        return false;

    STextureRecord& sRecord = m_pDef->m_sRecord;
    STextureCache& cCache = Cache();
    // The name is compared as written, so two spellings of one path make two entries and two
    // textures.
    const auto itEntry = cCache.m_mapEntries.find(strFileName);
    if (itEntry != cCache.m_mapEntries.end())
    {
        // Raised before the copy, so the handle's snapshot includes its own reference.
        ++itEntry->second.m_nRefCount;
        sRecord = itEntry->second;
    }
    else
    {
        // A DDS file shorter than its header describes is refused outright: other decoders would
        // make up the missing data.
        bool bDamagedDDS = false;
        if (HasDDSExtension(strFileName))
        {
            uint16_t usWidth = 0, usHeight = 0;
            sRecord.m_uiName = EyeLoadDDSFile(strFileName.c_str(), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR,
                                              usWidth, usHeight, true, &bDamagedDDS);
            if (sRecord.m_uiName != 0)
            {
                sRecord.m_usWidth = usWidth;
                sRecord.m_usHeight = usHeight;
                // The alpha flag is set for every texture from the DDS loader, whatever its pixels
                // hold.
                sRecord.m_ucFlags |= c_ucFlagAlpha | c_ucFlagDDS;
            }
        }
        // A file with the DDS extension that the loader rejected without marking it damaged still
        // gets a try with the general image decoder.
        if (sRecord.m_uiName == 0 && !bDamagedDDS)
        {
            EyeImage cImage;
            if (cImage.Load(strFileName.c_str(), 1))
                UploadImage(cImage, sRecord);
        }
        // Failures are not cached, so a later Load of the same name tries the file again.
        if (sRecord.m_uiName != 0)
        {
            sRecord.m_nRefCount = 1;
            sRecord.m_ucFlags &= uint8_t(~c_ucLowFlags);
            cCache.m_mapEntries[strFileName] = sRecord;
            cCache.m_bChanged = true;
        }
    }

    if (sRecord.m_uiName == 0 && bReportFailure)
        EyePrintf(g_pSysApp, "<warning> Texture [%s] failed to load\n", strFileName.c_str());
    return sRecord.m_uiName != 0;
}

bool EyeTexture::Bind() const
{
    // With nothing loaded this binds texture 0, which removes the previous binding, and false is
    // returned.
    glBindTexture(GL_TEXTURE_2D, m_pDef->m_sRecord.m_uiName);
    return m_pDef->m_sRecord.m_uiName != 0;
}

bool EyeTexture::IsLoaded() const
{
    return m_pDef->m_sRecord.m_uiName != 0;
}

uint16_t EyeTexture::GetWidth() const
{
    return m_pDef->m_sRecord.m_usWidth;
}

uint16_t EyeTexture::GetHeight() const
{
    return m_pDef->m_sRecord.m_usHeight;
}

bool EyeTexture::HasAlpha() const
{
    return (m_pDef->m_sRecord.m_ucFlags & c_ucFlagAlpha) != 0;
}

bool EyeTexture::IsDDS() const
{
    return (m_pDef->m_sRecord.m_ucFlags & c_ucFlagDDS) != 0;
}

unsigned int EyeTexture::GetTextureName() const
{
    return m_pDef->m_sRecord.m_uiName;
}

void EyeTexture::Release()
{
    GiveBack(m_pDef->m_sRecord.m_uiName);
    // With the name back at 0, a second Release or the destructor gives nothing back again.
    m_pDef->m_sRecord = STextureRecord();
}

// Deletes unreferenced textures, or with bAll the referenced ones too. Handles still loaded would
// then keep names that OpenGL has deleted, so release them first.
void EyeTexture::PurgeCache(bool bAll)
{
    STextureCache& cCache = Cache();
    if (cCache.m_bChanged || bAll)
    {
        for (auto it = cCache.m_mapEntries.begin(); it != cCache.m_mapEntries.end();)
        {
            if (bAll || it->second.m_nRefCount == 0)
            {
                glDeleteTextures(1, &it->second.m_uiName);
                // The name is read from the entry before this line destroys it; erase returns the
                // next entry to look at.
                it = cCache.m_mapEntries.erase(it);
            }
            else
                ++it;
        }
        cCache.m_bChanged = false;
    }
    for (GLuint uiName : cCache.m_aPendingDeletes)
        glDeleteTextures(1, &uiName);
    cCache.m_aPendingDeletes.clear();
}

// Returns -1 for a name that is not cached and 0 for an entry that waits for the purge.
int32_t EyeTexture::GetCacheReferenceCount(const std::string& strFileName)
{
    const STextureCache& cCache = Cache();
    const auto it = cCache.m_mapEntries.find(strFileName);
    return it == cCache.m_mapEntries.end() ? -1 : it->second.m_nRefCount;
}

// Alignment 1 matters for uploads: a row of 5 BGR pixels has 15 bytes, and the default alignment
// of 4 would make OpenGL step 16. The width affects reading back only. The settings stay in the
// context, so a caller that needs the old ones must save and restore them.
void SetTightPixelStore(int nWidth)
{
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, nWidth);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}
