/*
 * Reads a binary file made of a header text followed by nested tables of little-endian words, and
 * records each departure from the layout as a text. A table starts with its field count and one
 * offset per field, counted from the table's own start; a field ends where the next one begins, or
 * at the table's end. Typed readers pass through one size check and fall back to zero or empty
 * values, so a test can go on reading and look at the collected errors afterwards. Tables point
 * into the bytes held by the file object, which must outlive them unchanged.
 */
#include "support/RuntimeFileReader.h"

#include <QFile>
#include <QString>

#include <cstring>

namespace TestSupport
{

uint32_t ReadWord(const uint8_t* p)
{
    // Assembled byte by byte, so neither the host's byte order nor the pointer's alignment
    // matters: 01 02 00 00 gives 513.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float ReadFloatWord(const uint8_t* p)
{
    const uint32_t u = ReadWord(p);
    float f = 0.0f;
    // Copies the bit pattern; a cast of the integer would convert its value instead.
    std::memcpy(&f, &u, 4);
    return f;
}

namespace
{
size_t Padded(size_t n)
{
    // Rounds up to whole words: 5 becomes 8, while 8 and 0 stay.
    return (n + 3) / 4 * 4;
}
} // namespace

CRuntimeTable::CRuntimeTable(const uint8_t* pTable, size_t uiSize, std::vector<std::string>* pErrors,
                             std::string strName)
    : m_pTable(pTable), m_uiSize(uiSize), m_pErrors(pErrors), m_strName(std::move(strName))
{
    if (m_pTable == nullptr || m_uiSize < 4)
    {
        Error("table shorter than its count word");
        // With a null pointer the accessors return their defaults, so nothing is read through a
        // broken offset list.
        m_pTable = nullptr;
        return;
    }
    const uint32_t n = ReadWord(m_pTable);
    if (uint64_t(n + 1) * 4 > m_uiSize)
    {
        Error("offset list of " + std::to_string(n) + " fields leaves the table");
        m_pTable = nullptr;
        return;
    }
    m_uiCount = n;
    uint32_t uiPrevious = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Faults in single offsets are only recorded and the table stays usable. With two fields
        // the list takes bytes 4 to 11, so the first field has to start at 12.
        const uint32_t o = Offset(i);
        if (o % 4 != 0)
            Error("field " + std::to_string(i) + " offset " + std::to_string(o) +
                  " is not on a 4-byte boundary");
        if (i == 0 && o != 4 * (n + 1))
            Error("first field at " + std::to_string(o) + " instead of " + std::to_string(4 * (n + 1)));
        if (i > 0 && o <= uiPrevious)
            Error("field " + std::to_string(i) + " offset does not grow");
        if (o >= m_uiSize)
            Error("field " + std::to_string(i) + " starts outside the table");
        uiPrevious = o;
    }
    // Without fields, the count word is the whole table.
    if (n == 0 && m_uiSize != 4)
        Error("empty table with " + std::to_string(m_uiSize - 4) + " bytes of data");
}

void CRuntimeTable::Error(const std::string& strText) const
{
    if (m_pErrors != nullptr)
        m_pErrors->push_back(m_strName + ": " + strText);
}

uint32_t CRuntimeTable::Offset(uint32_t i) const
{
    return m_pTable != nullptr && i < m_uiCount ? ReadWord(m_pTable + 4 + 4 * size_t(i)) : 0u;
}

size_t CRuntimeTable::FieldSize(uint32_t i) const
{
    if (m_pTable == nullptr || i >= m_uiCount)
        return 0;
    // The last field runs to the end of the table, so it also takes in whatever follows its
    // content. Offsets that do not grow or that leave the table give size 0.
    const size_t uiEnd = i + 1 < m_uiCount ? Offset(i + 1) : m_uiSize;
    const size_t uiStart = Offset(i);
    return uiEnd > uiStart && uiEnd <= m_uiSize ? uiEnd - uiStart : 0;
}

const uint8_t* CRuntimeTable::Field(uint32_t i) const
{
    // The index is tested first because Offset() answers 0 for a bad one, which would otherwise
    // pass as the table's start.
    if (m_pTable == nullptr || i >= m_uiCount || Offset(i) >= m_uiSize)
    {
        Error("no field " + std::to_string(i));
        return nullptr;
    }
    return m_pTable + Offset(i);
}

// Compares a field's extent with its content padded to whole words. A false result means the
// content must not be read; true can still come with a recorded error.
bool CRuntimeTable::CheckSize(uint32_t i, size_t uiBytes, const char* szKind) const
{
    if (Field(i) == nullptr)
        return false;
    if (FieldSize(i) != Padded(uiBytes))
    {
        Error(std::string("field ") + std::to_string(i) + " (" + szKind + ") takes " +
              std::to_string(FieldSize(i)) + " bytes, its content " + std::to_string(uiBytes));
        // A field that is too large is reported yet stays readable: a 4-byte value in an 8-byte
        // field records an error and returns its value.
        return FieldSize(i) >= uiBytes;
    }
    // The padding is zero.
    const uint8_t* p = Field(i);
    for (size_t k = uiBytes; k < Padded(uiBytes); ++k)
        if (p[k] != 0)
        {
            Error("field " + std::to_string(i) + " has non-zero padding");
            break;
        }
    return true;
}

uint32_t CRuntimeTable::U32(uint32_t i) const
{
    return CheckSize(i, 4, "u32") ? ReadWord(Field(i)) : 0u;
}

float CRuntimeTable::F32(uint32_t i) const
{
    return CheckSize(i, 4, "f32") ? ReadFloatWord(Field(i)) : 0.0f;
}

uint8_t CRuntimeTable::Byte(uint32_t i) const
{
    return CheckSize(i, 1, "byte") ? Field(i)[0] : uint8_t(0);
}

std::string CRuntimeTable::String(uint32_t i) const
{
    if (Field(i) == nullptr || FieldSize(i) < 4)
        return std::string();
    const uint32_t uiLength = ReadWord(Field(i));
    // The stored length includes the closing NUL, so even an empty text has length 1 and 0 is
    // refused. "abc" stores 4 and takes 4 + 4 = 8 bytes.
    if (uiLength == 0 || !CheckSize(i, 4 + size_t(uiLength), "string"))
    {
        Error("field " + std::to_string(i) + " is no string");
        return std::string();
    }
    const char* p = reinterpret_cast<const char*>(Field(i) + 4);
    if (p[uiLength - 1] != 0)
        Error("field " + std::to_string(i) + " string without its NUL");
    // Leaves out the last byte, whether or not it was the expected NUL.
    return std::string(p, uiLength - 1);
}

std::vector<float> CRuntimeTable::Floats(uint32_t i, size_t n) const
{
    // The result has n entries even on failure, so callers can index it without asking for its
    // size.
    std::vector<float> v(n, 0.0f);
    if (CheckSize(i, 4 * n, "fixed block"))
        for (size_t k = 0; k < n; ++k)
            v[k] = ReadFloatWord(Field(i) + 4 * k);
    return v;
}

CRuntimeTable CRuntimeTable::Table(uint32_t i) const
{
    const uint8_t* p = Field(i);
    // The child counts offsets from its own start, shares the error list and extends the name, so
    // an error in field 2 of the root reads "root.2: ...".
    return CRuntimeTable(p, p != nullptr ? FieldSize(i) : 0, m_pErrors, m_strName + "." + std::to_string(i));
}

uint32_t CRuntimeTable::Counted(uint32_t i, uint32_t uiRecordSize, std::vector<uint8_t>* pRecords) const
{
    if (Field(i) == nullptr || FieldSize(i) < 4)
        return 0;
    const uint32_t uiCount = ReadWord(Field(i));
    // The count word comes before the records: 3 records of 6 bytes need 4 + 18 = 22 bytes and
    // fill a field of 24, the last 2 zero. On failure the caller's vector keeps its old content.
    if (!CheckSize(i, 4 + size_t(uiCount) * uiRecordSize, "counted array"))
        return 0;
    if (pRecords != nullptr)
        pRecords->assign(Field(i) + 4, Field(i) + 4 + size_t(uiCount) * uiRecordSize);
    return uiCount;
}

uint32_t CRuntimeTable::Block(uint32_t i, uint32_t* pWidth, std::vector<uint8_t>* pBytes) const
{
    if (Field(i) == nullptr || FieldSize(i) < 8)
        return 0;
    const uint32_t uiCount = ReadWord(Field(i));
    const uint32_t uiWidth = ReadWord(Field(i) + 4);
    // Handed out before the size check, so the caller sees the stored width even when the block is
    // refused and the count comes back as 0.
    if (pWidth != nullptr)
        *pWidth = uiWidth;
    if (!CheckSize(i, 8 + size_t(uiCount) * uiWidth, "block"))
        return 0;
    if (pBytes != nullptr)
        pBytes->assign(Field(i) + 8, Field(i) + 8 + size_t(uiCount) * uiWidth);
    return uiCount;
}

bool CRuntimeFile::Load(const std::string& strPath, const std::string& strHeader)
{
    QFile cFile(QString::fromStdString(strPath));
    if (!cFile.open(QIODevice::ReadOnly))
    {
        m_vErrors.push_back("cannot read " + strPath);
        return false;
    }
    const QByteArray a = cFile.readAll();
    return LoadBytes(std::vector<uint8_t>(a.begin(), a.end()), strHeader);
}

bool CRuntimeFile::LoadBytes(const std::vector<uint8_t>& vBytes, const std::string& strHeader)
{
    m_vBytes = vBytes;
    m_uiHeaderSize = strHeader.size();
    // At least the root table's count word must follow the header. The length is tested first, so
    // the comparison stays inside the data.
    if (m_vBytes.size() < m_uiHeaderSize + 4 ||
        std::memcmp(m_vBytes.data(), strHeader.data(), m_uiHeaderSize) != 0)
    {
        m_vErrors.push_back("the file does not start with " + strHeader);
        return false;
    }
    return true;
}

CRuntimeTable CRuntimeFile::Root() const
{
    // Covers a file that was never loaded or is too short; the null table then records its own
    // error.
    if (m_vBytes.size() < m_uiHeaderSize + 4)
        return CRuntimeTable(nullptr, 0, &m_vErrors, "root");
    return CRuntimeTable(m_vBytes.data() + m_uiHeaderSize, m_vBytes.size() - m_uiHeaderSize, &m_vErrors,
                         "root");
}

} // namespace TestSupport
