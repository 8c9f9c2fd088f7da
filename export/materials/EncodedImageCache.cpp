#include "export/materials/EncodedImageCache.h"

#include <QStandardPaths>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The folder's limits: past the larger ones the least recently used files go until the smaller hold.
constexpr uintmax_t c_uiMaxBytes = uintmax_t(256) << 20;
constexpr uintmax_t c_uiKeptBytes = uintmax_t(192) << 20;
constexpr size_t c_uiMaxFiles = 1024;
constexpr size_t c_uiKeptFiles = 768;

// Two independent 64-bit lanes over the key's bytes, eight at a time: 128 bits that tell two
// different bitmaps apart.
class CKeyHash
{
  public:
    void Add(const void* pData, size_t uiBytes)
    {
        const unsigned char* p = static_cast<const unsigned char*>(pData);
        m_uiLength += uiBytes;
        for (; uiBytes >= 8; uiBytes -= 8, p += 8)
        {
            uint64_t w = 0;
            std::memcpy(&w, p, 8);
            Word(w);
        }
        if (uiBytes > 0)
        {
            uint64_t w = 0;
            std::memcpy(&w, p, uiBytes);
            Word(w ^ (uint64_t(uiBytes) << 56));
        }
    }
    template <typename T> void AddValue(const T& value) { Add(&value, sizeof(value)); }
    void AddText(const char* sz)
    {
        const size_t uiLength = sz != nullptr ? std::strlen(sz) : 0;
        AddValue(uiLength);
        Add(sz, uiLength);
    }
    // The key as 32 hexadecimal digits.
    std::string Hex() const
    {
        const uint64_t a = Final(m_uiA ^ m_uiLength), b = Final(m_uiB + m_uiLength * 0x9e3779b97f4a7c15ull);
        char sz[40];
        std::snprintf(sz, sizeof(sz), "%016llx%016llx", static_cast<unsigned long long>(a),
                      static_cast<unsigned long long>(b));
        return sz;
    }

  private:
    static uint64_t Rotate(uint64_t u, int n) { return (u << n) | (u >> (64 - n)); }
    static uint64_t Final(uint64_t u)
    {
        u ^= u >> 33;
        u *= 0xff51afd7ed558ccdull;
        u ^= u >> 33;
        u *= 0xc4ceb9fe1a85ec53ull;
        u ^= u >> 33;
        return u;
    }
    void Word(uint64_t w)
    {
        m_uiA = Rotate(m_uiA ^ (w * 0x87c37b91114253d5ull), 31) * 0x4cf5ad432745937full;
        m_uiB = Rotate(m_uiB + (w * 0x52dce729da3ed7f5ull), 27) * 0x9e3779b97f4a7c15ull + 0x38495ab5ull;
    }
    uint64_t m_uiA = 0x243f6a8885a308d3ull;
    uint64_t m_uiB = 0x13198a2e03707344ull;
    uint64_t m_uiLength = 0;
};

// Whatever beside the pixels the encoder could write makes the bitmap one that is always encoded.
bool HasExtras(FIBITMAP* pBitmap)
{
    if (FreeImage_GetThumbnail(pBitmap) != nullptr)
        return true;
    const FIICCPROFILE* pProfile = FreeImage_GetICCProfile(pBitmap);
    if (pProfile != nullptr && pProfile->size != 0)
        return true;
    for (int nModel = FIMD_COMMENTS; nModel <= FIMD_EXIF_RAW; ++nModel)
        if (FreeImage_GetMetadataCount(static_cast<FREE_IMAGE_MDMODEL>(nModel), pBitmap) != 0)
            return true;
    return false;
}

// The key of one encoding: the libraries, the format and flags, and everything of the bitmap the
// encoder reads.
std::string EncodingKey(FREE_IMAGE_FORMAT eFormat, FIBITMAP* pBitmap, int nFlags)
{
    CKeyHash cHash;
    cHash.AddText(FreeImage_GetVersion());
    cHash.AddText(zlibVersion());
    cHash.AddValue(static_cast<int>(eFormat));
    cHash.AddValue(nFlags);
    const unsigned uiWidth = FreeImage_GetWidth(pBitmap), uiHeight = FreeImage_GetHeight(pBitmap);
    const unsigned auHeader[] = {uiWidth,
                                 uiHeight,
                                 FreeImage_GetBPP(pBitmap),
                                 static_cast<unsigned>(FreeImage_GetImageType(pBitmap)),
                                 FreeImage_GetRedMask(pBitmap),
                                 FreeImage_GetGreenMask(pBitmap),
                                 FreeImage_GetBlueMask(pBitmap),
                                 FreeImage_GetDotsPerMeterX(pBitmap),
                                 FreeImage_GetDotsPerMeterY(pBitmap),
                                 static_cast<unsigned>(FreeImage_IsTransparent(pBitmap)),
                                 static_cast<unsigned>(FreeImage_GetTransparentIndex(pBitmap)),
                                 FreeImage_GetTransparencyCount(pBitmap),
                                 FreeImage_GetColorsUsed(pBitmap)};
    cHash.Add(auHeader, sizeof(auHeader));
    if (FreeImage_GetTransparencyCount(pBitmap) > 0)
        cHash.Add(FreeImage_GetTransparencyTable(pBitmap), FreeImage_GetTransparencyCount(pBitmap));
    RGBQUAD sBackground{};
    const bool bBackground = FreeImage_GetBackgroundColor(pBitmap, &sBackground) != 0;
    cHash.AddValue(bBackground);
    if (bBackground)
        cHash.AddValue(sBackground);
    if (const RGBQUAD* pPalette = FreeImage_GetPalette(pBitmap))
        cHash.Add(pPalette, sizeof(RGBQUAD) * FreeImage_GetColorsUsed(pBitmap));
    const unsigned uiLine = FreeImage_GetLine(pBitmap);
    for (unsigned y = 0; y < uiHeight; ++y)
        cHash.Add(FreeImage_GetScanLine(pBitmap, static_cast<int>(y)), uiLine);
    return cHash.Hex();
}

// A name of its own in the folder for a file on its way in: no other thread or process writes it.
std::string UniqueTemporaryName(const fs::path& cFolder)
{
    static std::atomic<unsigned> s_uiCount{0};
    char sz[96];
    std::snprintf(sz, sizeof(sz), ".incoming-%ld-%zx-%u", static_cast<long>(getpid()),
                  std::hash<std::thread::id>()(std::this_thread::get_id()), s_uiCount++);
    return (cFolder / sz).string();
}

// The least recently used files go while the folder holds more than its limits.
void TrimFolder(const fs::path& cFolder)
{
    std::error_code e;
    struct SEntry
    {
        fs::file_time_type tTime;
        uintmax_t uiBytes;
        fs::path cPath;
    };
    std::vector<SEntry> vEntries;
    uintmax_t uiTotal = 0;
    for (const fs::directory_entry& rEntry : fs::directory_iterator(cFolder, e))
    {
        if (!rEntry.is_regular_file(e) || rEntry.path().filename().string().front() == '.')
            continue;
        const uintmax_t uiBytes = rEntry.file_size(e);
        vEntries.push_back({rEntry.last_write_time(e), e ? 0 : uiBytes, rEntry.path()});
        uiTotal += vEntries.back().uiBytes;
    }
    if (uiTotal <= c_uiMaxBytes && vEntries.size() <= c_uiMaxFiles)
        return;
    std::sort(vEntries.begin(), vEntries.end(),
              [](const SEntry& a, const SEntry& b) { return a.tTime < b.tTime; });
    size_t uiCount = vEntries.size();
    for (const SEntry& rEntry : vEntries)
    {
        if (uiTotal <= c_uiKeptBytes && uiCount <= c_uiKeptFiles)
            break;
        fs::remove(rEntry.cPath, e);
        uiTotal -= rEntry.uiBytes;
        --uiCount;
    }
}
} // namespace

namespace
{
std::mutex s_cFolderMutex;
bool s_bFolderChosen = false;
std::string s_strFolder;
} // namespace

std::string EncodedImageCacheFolder()
{
    std::lock_guard<std::mutex> cLock(s_cFolderMutex);
    if (!s_bFolderChosen)
    {
        s_bFolderChosen = true;
        if (const char* szFolder = std::getenv("GROVIX_IMAGE_CACHE"))
            s_strFolder = szFolder;
        else if (const QString strBase =
                     QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
                 !strBase.isEmpty())
            s_strFolder = (strBase + "/grovix/encoded-images").toStdString();
    }
    return s_strFolder;
}

void SetEncodedImageCacheFolder(const std::string& strFolder)
{
    std::lock_guard<std::mutex> cLock(s_cFolderMutex);
    s_bFolderChosen = true;
    s_strFolder = strFolder;
}

bool SaveImageThroughCache(FREE_IMAGE_FORMAT eFormat, FIBITMAP* pBitmap, const std::string& strPath,
                           int nFlags)
{
    const std::string strFolder = EncodedImageCacheFolder();
    if (strFolder.empty() || pBitmap == nullptr || HasExtras(pBitmap))
        return FreeImage_Save(eFormat, pBitmap, strPath.c_str(), nFlags) != 0;
    std::error_code e;
    const fs::path cFolder(strFolder);
    const fs::path cEntry = cFolder / EncodingKey(eFormat, pBitmap, nFlags);
    // A file written before: its bytes are the encoding; it counts as used now.
    if (fs::is_regular_file(cEntry, e) && fs::file_size(cEntry, e) > 0 && !e)
    {
        if (fs::copy_file(cEntry, strPath, fs::copy_options::overwrite_existing, e) && !e)
        {
            fs::last_write_time(cEntry, fs::file_time_type::clock::now(), e);
            return true;
        }
        // The copy failed where the encoder would too (the target), or the entry went meanwhile.
        fs::remove(strPath, e);
    }
    if (FreeImage_Save(eFormat, pBitmap, strPath.c_str(), nFlags) == 0)
        return false;
    // The new encoding goes in under its key whole or not at all; a cache that cannot be written is
    // no failure of the export.
    fs::create_directories(cFolder, e);
    const std::string strIncoming = UniqueTemporaryName(cFolder);
    if (fs::copy_file(strPath, strIncoming, fs::copy_options::overwrite_existing, e) && !e)
    {
        fs::rename(strIncoming, cEntry, e);
        if (e)
            fs::remove(strIncoming, e);
        else
            TrimFolder(cFolder);
    }
    else
        fs::remove(strIncoming, e);
    return true;
}
