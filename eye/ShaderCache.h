#pragma once
// The process-wide cache of built shader programs. Every program built during a run is kept under its
// key (file name, followed by the define text for render-mode programs), so that a second request costs
// nothing; with program binaries the linked binary and the newest modification time of the sources are
// kept too, stored in one cache file per installation folder and reloaded at the next start. GUI thread
// only, with a GL context current.

#include "eye/TableContainer.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One cache entry.
struct SCachedShader
{
    // Newest modification time of the sources when built (or as read from the file); invalid when
    // never built or after Reset.
    QDateTime m_cTime;
    std::vector<uint8_t> m_vBinary;
    uint32_t m_uiFormat = 0;
    // Live GL program, 0 when none, and its "CB" location.
    uint32_t m_uiProgram = 0;
    int32_t m_nCBLocation = 0;
    int32_t m_nOutlineLocation = -1;

    // Invalid time, no binary, format 0.
    void Reset();
    // Deletes the live program and the shaders attached to it; program and location become 0.
    void DeleteProgram();
};

// Writer of one entry: key, time (8 bytes), binary (blob), format.
class CShaderWriter : public SCachedShader, public GrovixDataBuffer::CTableWriter
{
  public:
    CShaderWriter(const std::string& strKey, const SCachedShader& sEntry);
    void WriteTable() override;

    std::string m_strKey;
};

// Writer of the cache file: one nested list table of the entries.
class CCacheWriter : public GrovixDataBuffer::CWriter
{
  public:
    void WriteTable() override;
    std::string GetHeader() override;

    std::vector<CShaderWriter> m_vEntries;
};

class CCacheReader : public GrovixDataBuffer::CReader
{
  public:
    std::string GetHeader() override;
};

// The 8-byte form of an entry time in the cache file (milliseconds since the epoch, UTC; the smallest
// 64-bit value stands for the invalid time).
int64_t EncodeShaderTime(const QDateTime& cTime);
QDateTime DecodeShaderTime(int64_t nValue);

// True when the driver offers program binaries: the three entry points exist and at least one binary
// format is reported (Mesa may report none; the cache then keeps programs for the run only).
bool AreProgramBinariesSupported();
// Makes the cache behave as on a driver that reports no binary format (bOff), or as the driver says
// (false, the default). For the settings of drivers whose binaries are unreliable, and for tests.
void SetProgramBinariesDisabled(bool bOff);

// The entry of a key, created empty when absent.
SCachedShader& FindCachedShader(const std::string& strKey);
// The whole cache, in key order (byte-wise).
const std::map<std::string, SCachedShader>& GetShaderCacheEntries();

// Fills the cache from the cache file (only with program binaries). Every failure is silent.
void LoadShaderCache();
// Writes every entry to the cache file (only with program binaries). Every failure is silent.
void SaveShaderCache();
// At the end of the run: writes the file (bSave) or deletes it, then releases every program and
// empties the cache.
void ClearShaderCache(bool bSave);
// Per-user cache folder + "/" + Base64 of the MD5 of the executable's folder + ".bin"; the folder is
// created. The Base64 "/" becomes "_" so that the name stays one file name.
std::string GetShaderCachePath();
