/*
 * Writes and reads one binary format from two sides. On the writing side each Append call notes
 * where a field starts and adds its padded bytes, then FinishTable turns the notes into final
 * offsets and GetTableBytes lays out the result. Offsets count from a table's own start, so a
 * finished child table is copied into its parent unchanged. On the reading side CReader::Attach
 * checks the header and sets the range that the CTable views test their accesses against. Views
 * and blob pointers refer to the attached bytes without owning them, so they must not outlive the
 * reader's data.
 */
#include "eye/TableContainer.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <cstring>

namespace GrovixDataBuffer
{

namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    // Built byte by byte because a table follows the header with no alignment, so p need not be a
    // multiple of four; the result is also the same on any host byte order.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
} // namespace

// Writer --------------------------------------------------------------------------------------------

CTableWriter::CTableWriter() : m_vOffsets(1, 0u) {}

CTableWriter::~CTableWriter() = default;

void CTableWriter::WriteTable() {}

void CTableWriter::AppendBytes(const void* pBytes, unsigned uiCount)
{
    const size_t uiNeeded = m_vData.size() + uiCount;
    if (uiNeeded > m_vData.capacity())
    {
        // An empty buffer reserves just what is needed. Otherwise the capacity is above zero, so
        // doubling reaches the goal: capacity 8 with 20 bytes needed goes to 16, then 32.
        size_t uiCapacity = m_vData.empty() ? uiNeeded : m_vData.capacity();
        while (uiCapacity < uiNeeded)
            uiCapacity *= 2;
        m_vData.reserve(uiCapacity);
    }
    const uint8_t* p = static_cast<const uint8_t*>(pBytes);
    // A null source appends uiCount zero bytes, so the field still takes its full size.
    if (p != nullptr)
        m_vData.insert(m_vData.end(), p, p + uiCount);
    else
        m_vData.insert(m_vData.end(), uiCount, uint8_t(0));
}

void CTableWriter::PadData()
{
    static const uint8_t c_aZeros[4] = {0, 0, 0, 0};
    // With 6 bytes in the buffer the rest is 2 and two zeros follow; a multiple of four gets none.
    const unsigned uiRest = unsigned(m_vData.size() % 4);
    if (uiRest != 0)
        AppendBytes(c_aZeros, 4 - uiRest);
}

void CTableWriter::AppendValue(const void* pBytes, unsigned uiSize)
{
    // The offset must be noted before the bytes go in. It counts from the start of the data for
    // now; FinishTable moves it past the offset list.
    m_vOffsets.push_back(uint32_t(m_vData.size()));
    AppendBytes(pBytes, uiSize);
    PadData();
}

void CTableWriter::AppendUInt(uint32_t uiValue)
{
    uint8_t a[4];
    PutU32(a, uiValue);
    AppendValue(a, 4);
}

void CTableWriter::AppendInt(int32_t nValue)
{
    AppendUInt(uint32_t(nValue));
}

void CTableWriter::AppendFloat(float fValue)
{
    uint32_t uiBits = 0;
    // Copies the bit pattern, where a cast would drop the fraction: 1.0f is stored as 0x3F800000.
    std::memcpy(&uiBits, &fValue, 4);
    AppendUInt(uiBits);
}

void CTableWriter::AppendByte(uint8_t uValue)
{
    // The padding zeros let GetUInt read the field as the same number.
    AppendValue(&uValue, 1);
}

void CTableWriter::AppendBool(bool bValue)
{
    AppendByte(bValue ? 1 : 0);
}

void CTableWriter::AppendString(const std::string& strValue)
{
    m_vOffsets.push_back(uint32_t(m_vData.size()));
    uint8_t a[4];
    // "leaf" gives the length word 5, five bytes with the zero and three of padding, 12 in all. An
    // empty string still has length 1.
    PutU32(a, uint32_t(strValue.size() + 1));
    AppendBytes(a, 4);
    AppendBytes(strValue.c_str(), unsigned(strValue.size() + 1));
    PadData();
}

void CTableWriter::AppendBlob(const void* pBytes, unsigned uiCount)
{
    m_vOffsets.push_back(uint32_t(m_vData.size()));
    uint8_t a[4];
    PutU32(a, uiCount);
    AppendBytes(a, 4);
    // An empty blob is the count word alone, which GetBlob reports as success with count 0.
    if (uiCount > 0)
        AppendBytes(pBytes, uiCount);
    PadData();
}

void CTableWriter::AppendArray(const void* pElements, unsigned uiCount, unsigned uiElementSize)
{
    m_vOffsets.push_back(uint32_t(m_vData.size()));
    uint8_t a[8];
    PutU32(a, uiCount);
    PutU32(a + 4, uiElementSize);
    AppendBytes(a, 8);
    // Elements are copied as they lie in memory; only the two leading words are put into
    // little-endian order.
    if (uiCount > 0 && uiElementSize > 0)
        AppendBytes(pElements, uiCount * uiElementSize);
    PadData();
}

void CTableWriter::AppendCounted(const void* pRecords, unsigned uiCount, unsigned uiRecordSize)
{
    m_vOffsets.push_back(uint32_t(m_vData.size()));
    uint8_t a[4];
    PutU32(a, uiCount);
    AppendBytes(a, 4);
    if (uiCount > 0 && uiRecordSize > 0)
        AppendBytes(pRecords, uiCount * uiRecordSize);
    PadData();
}

void CTableWriter::AppendTableArray(CTableWriter* const* ppElements, size_t uiCount)
{
    CTableWriter cArray;
    for (size_t i = 0; i < uiCount; ++i)
        cArray.AppendTable(*ppElements[i]);
    // The fields were appended by hand, so FinishTable is called directly; BuildTable would first
    // clear them.
    cArray.FinishTable();
    const std::vector<uint8_t> vBytes = cArray.GetTableBytes();
    m_vOffsets.push_back(uint32_t(m_vData.size()));
    AppendBytes(vBytes.data(), unsigned(vBytes.size()));
    PadData();
}

void CTableWriter::AppendTable(CTableWriter& rChild)
{
    // BuildTable empties the child and calls its WriteTable, so fields appended to the child by
    // hand beforehand are lost.
    rChild.BuildTable();
    const std::vector<uint8_t> vBytes = rChild.GetTableBytes();
    rChild.ClearBuffers();
    m_vOffsets.push_back(uint32_t(m_vData.size()));
    AppendBytes(vBytes.data(), unsigned(vBytes.size()));
    PadData();
}

void CTableWriter::BuildTable()
{
    // Starting from empty buffers lets the same writer be built again without doubling its fields.
    m_vData.clear();
    m_vOffsets.assign(1, 0u);
    WriteTable();
    FinishTable();
}

void CTableWriter::FinishTable()
{
    const uint32_t n = uint32_t(m_vOffsets.size() - 1);
    m_vOffsets[0] = n;
    // Must run once per build, since a second call would shift the offsets again. Two 32-bit
    // fields start at data offsets 0 and 4; n is 2, the list takes 12 bytes, and the offsets
    // become 12 and 16.
    for (uint32_t i = 1; i <= n; ++i)
        m_vOffsets[i] += 4 * (n + 1);
}

std::vector<uint8_t> CTableWriter::GetTableBytes() const
{
    std::vector<uint8_t> vBytes(m_vOffsets.size() * 4 + m_vData.size());
    for (size_t i = 0; i < m_vOffsets.size(); ++i)
        PutU32(&vBytes[i * 4], m_vOffsets[i]);
    // Without data the index would lie one past the end of vBytes.
    if (!m_vData.empty())
        std::memcpy(&vBytes[m_vOffsets.size() * 4], m_vData.data(), m_vData.size());
    return vBytes;
}

void CTableWriter::ClearBuffers()
{
    m_vData.clear();
    m_vOffsets.assign(1, 0u);
}

std::vector<uint8_t> CWriter::BuildFileBytes()
{
    BuildTable();
    const std::string strHeader = GetHeader();
    // The header goes in without a length or terminating zero, so the reader must expect exactly
    // the same string.
    std::vector<uint8_t> vBytes(strHeader.begin(), strHeader.end());
    const std::vector<uint8_t> vTable = GetTableBytes();
    vBytes.insert(vBytes.end(), vTable.begin(), vTable.end());
    ClearBuffers();
    return vBytes;
}

bool CWriter::SaveFile(const std::string& strPath)
{
    // Qt opens the UTF-8 path as the wide path it stands for, so one attempt covers both forms. The
    // bytes go to a temporary file beside the target, renamed over it only after every write and the
    // flush succeeded: a failure leaves the previous file as it was and no partial file behind.
    QSaveFile cFile(QString::fromUtf8(strPath.c_str()));
    if (!cFile.open(QIODevice::WriteOnly))
        return false;
    const std::vector<uint8_t> vBytes = BuildFileBytes();
    // The write may only fill Qt's buffer; the flush reports what the disk refused. It is checked here
    // because commit closes the file without looking at the result of its own flush (a full disk
    // would otherwise rename a truncated file over the target and report success).
    const bool bWritten = cFile.write(reinterpret_cast<const char*>(vBytes.data()), qint64(vBytes.size())) ==
                              qint64(vBytes.size()) &&
                          cFile.flush();
    if (!bWritten)
    {
        // After cancelWriting, commit discards the temporary file and the target stays as it was.
        cFile.cancelWriting();
        cFile.commit();
        return false;
    }
    return cFile.commit();
}

// Reader --------------------------------------------------------------------------------------------

CTable::CTable(const uint8_t* pTable, const uint8_t* pBegin, const uint8_t* pEnd)
    : m_pTable(pTable), m_pBegin(pBegin), m_pEnd(pEnd)
{
    // A view whose count word does not fit becomes invalid here, which is why GetFieldCount can
    // read that word without a test of its own.
    if (m_pTable != nullptr && !Fits(m_pTable, 4))
        m_pTable = nullptr;
}

bool CTable::Fits(const uint8_t* p, uint64_t uiSize) const
{
    // The position is tested first so that the difference below cannot be negative. Comparing the
    // remaining bytes, not p + uiSize, keeps a huge size from wrapping the pointer.
    if (p == nullptr || m_pBegin == nullptr || p < m_pBegin || p > m_pEnd)
        return false;
    return uint64_t(m_pEnd - p) >= uiSize;
}

uint32_t CTable::GetFieldCount() const
{
    if (m_pTable == nullptr)
        return 0;
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass the test.
    const uint32_t n = ReadU32(m_pTable);
    // A count whose offset table does not fit is treated as no fields at all.
    return Fits(m_pTable + 4, uint64_t(n) * 4) ? n : 0;
}

const uint8_t* CTable::GetField(uint32_t uiField) const
{
    if (uiField >= GetFieldCount())
        return nullptr;
    // Entry 0 is the count, so field 0 has its offset at byte 4 and field 2 at byte 12.
    const uint32_t uiOffset = ReadU32(m_pTable + 4 + 4 * uint64_t(uiField));
    // Fits accepts an offset that lands exactly on the end, hence the second test. Only one byte
    // is certain to exist at the result; callers check the size they need.
    if (!Fits(m_pTable, uiOffset) || m_pTable + uiOffset == m_pEnd)
        return nullptr;
    return m_pTable + uiOffset;
}

CTable CTable::GetTable(uint32_t uiField) const
{
    const uint8_t* p = GetField(uiField);
    if (p == nullptr)
        return CTable();
    // The child view is bounded by the whole attached range, not by its parent's extent.
    return CTable(p, m_pBegin, m_pEnd);
}

std::string CTable::GetString(uint32_t uiField) const
{
    const uint8_t* p = GetField(uiField);
    if (p == nullptr || !Fits(p, 4))
        return std::string();
    const uint32_t uiLength = ReadU32(p);
    // The order matters: length 0 would make the last index point into the length word, and the
    // final byte may be read only once the length is known to fit.
    if (uiLength == 0 || !Fits(p + 4, uiLength) || p[4 + uiLength - 1] != 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(p + 4), uiLength - 1);
}

bool CTable::GetBlob(uint32_t uiField, uint32_t& ruiCount, const uint8_t*& rpBytes) const
{
    ruiCount = 0;
    rpBytes = nullptr;
    const uint8_t* p = GetField(uiField);
    if (p == nullptr || !Fits(p, 4))
        return false;
    const uint32_t uiCount = ReadU32(p);
    if (!Fits(p + 4, uiCount))
        return false;
    ruiCount = uiCount;
    rpBytes = p + 4;
    return true;
}

bool CTable::GetValue(uint32_t uiField, void* pOut, unsigned uiSize) const
{
    const uint8_t* p = GetField(uiField);
    // A table does not record field sizes, so uiSize must match what was written; a larger one
    // would copy bytes of the next field.
    if (p == nullptr || !Fits(p, uiSize))
        return false;
    std::memcpy(pOut, p, uiSize);
    return true;
}

uint32_t CTable::GetUInt(uint32_t uiField) const
{
    // A missing field leaves the zeros in place, so the answer is 0.
    uint8_t a[4] = {0, 0, 0, 0};
    GetValue(uiField, a, 4);
    return ReadU32(a);
}

float CTable::GetFloat(uint32_t uiField) const
{
    const uint32_t uiBits = GetUInt(uiField);
    float f = 0.0f;
    std::memcpy(&f, &uiBits, 4);
    return f;
}

CReader::~CReader()
{
    Release();
}

void CReader::Release()
{
    // The ownership flag decides; borrowed data stays with the caller.
    if (m_bOwnsData)
        delete[] m_pData;
    m_pData = nullptr;
    m_bOwnsData = false;
    m_pTable = nullptr;
    m_pBegin = nullptr;
    m_pEnd = nullptr;
}

bool CReader::Attach(const void* pData, unsigned uiSize, bool bTakeOwnership)
{
    // Old data goes first, so pData must not be the block this reader already owns. With
    // bTakeOwnership the new block belongs to the reader even when the call fails, and the caller
    // must not free it.
    Release();
    m_pData = static_cast<const uint8_t*>(pData);
    m_bOwnsData = bTakeOwnership;
    const std::string strHeader = GetHeader();
    const size_t L = strHeader.size();
    // With an 8-byte header, 8 bytes fail here, 9 to 11 fail the Fits test below, and 12 is the
    // smallest size accepted.
    if (m_pData != nullptr && L < uiSize && std::memcmp(m_pData, strHeader.data(), L) == 0)
    {
        m_pBegin = m_pData;
        m_pEnd = m_pData + uiSize;
        m_pTable = m_pData + L;
        if (Fits(m_pTable, 4))
            return true;
    }
    Release();
    return false;
}

} // namespace GrovixDataBuffer
