/*
 * Parses a binary FBX file from memory into a tree of records and offers lookups on that tree. One
 * cursor runs over the whole byte string, so the absolute end offsets stored in the file can be
 * compared with its position directly. ReadRecord calls itself for nested records and checks the
 * stored sizes against what was consumed; the first mismatch ends the parse. The lookups return
 * pointers into the tree, which hold only while its vectors stay unchanged.
 */
#include "support/FbxBinaryReader.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// Reads forward through a string it only refers to, so the string must outlive it. A read that
// would pass the end fails and leaves the position where it was.
class CCursor
{
  public:
    CCursor(const std::string& s, bool bWide) : m_s(s), m_bWide(bWide) {}
    bool Read(void* p, size_t n)
    {
        if (m_uiAt + n > m_s.size())
            return false;
        // An empty array reads into a vector without storage: nothing to copy.
        if (n != 0)
            std::memcpy(p, m_s.data() + m_uiAt, n);
        m_uiAt += n;
        return true;
    }
    template <typename T> bool Get(T& v) { return Read(&v, sizeof(T)); }
    // Record header fields are 8 bytes wide in files of version 7500 and up and 4 bytes before
    // that; both end up in 64 bits.
    bool Word(uint64_t& v)
    {
        if (m_bWide)
            return Get(v);
        uint32_t u = 0;
        const bool b = Get(u);
        v = u;
        return b;
    }
    const std::string& m_s;
    bool m_bWide;
    size_t m_uiAt = 0;
};

// An array starts with its element count, an encoding and its stored byte length. Encoding 0 means
// raw elements, so 3 doubles must store exactly 24 bytes; any other value is inflated with zlib.
template <typename T> bool ReadArray(CCursor& c, std::vector<T>& v)
{
    uint32_t uiCount = 0, uiEncoding = 0, uiBytes = 0;
    if (!c.Get(uiCount) || !c.Get(uiEncoding) || !c.Get(uiBytes) || c.m_uiAt + uiBytes > c.m_s.size())
        return false;
    v.resize(uiCount);
    if (uiEncoding == 0)
    {
        if (uiBytes != uiCount * sizeof(T))
            return false;
        return c.Read(v.data(), uiBytes);
    }
    uLongf uiOut = uiCount * sizeof(T);
    const int nResult = uncompress(reinterpret_cast<Bytef*>(v.data()), &uiOut,
                                   reinterpret_cast<const Bytef*>(c.m_s.data() + c.m_uiAt), uiBytes);
    // The step is the compressed length, not the inflated one, so the cursor lands on the next
    // value.
    c.m_uiAt += uiBytes;
    // Data that inflates to fewer bytes than the count calls for fails too.
    return nResult == Z_OK && uiOut == uiCount * sizeof(T);
}

// Reads the one-byte type code and then its payload into the matching member. An unknown code has
// to fail, since its length is unknown and the cursor could not find the next value.
bool ReadValue(CCursor& c, FbxValue& v)
{
    if (!c.Get(v.m_cType))
        return false;
    switch (v.m_cType)
    {
    case 'C':
    {
        uint8_t u = 0;
        v.m_nInteger = 0;
        const bool b = c.Get(u);
        v.m_nInteger = u;
        return b;
    }
    case 'Y':
    {
        int16_t n = 0;
        const bool b = c.Get(n);
        v.m_nInteger = n;
        return b;
    }
    case 'I':
    {
        int32_t n = 0;
        const bool b = c.Get(n);
        v.m_nInteger = n;
        return b;
    }
    case 'L':
        return c.Get(v.m_nInteger);
    case 'F':
    {
        float f = 0;
        const bool b = c.Get(f);
        v.m_dReal = f;
        return b;
    }
    case 'D':
        return c.Get(v.m_dReal);
    case 'S':
    case 'R':
    {
        uint32_t n = 0;
        if (!c.Get(n) || c.m_uiAt + n > c.m_s.size())
            return false;
        v.m_strBytes = c.m_s.substr(c.m_uiAt, n);
        c.m_uiAt += n;
        return true;
    }
    case 'i':
        return ReadArray(c, v.m_vIntegers);
    case 'l':
        return ReadArray(c, v.m_vLongs);
    case 'f':
        return ReadArray(c, v.m_vFloats);
    case 'd':
        return ReadArray(c, v.m_vReals);
    case 'b':
    {
        // Elements of this type take one byte each in the file, so they are read as bytes and then
        // widened into the integer list.
        std::vector<uint8_t> vBytes;
        if (!ReadArray(c, vBytes))
            return false;
        v.m_vIntegers.assign(vBytes.begin(), vBytes.end());
        return true;
    }
    default:
        return false;
    }
}

// One record; false at the empty end record (bEnd) or on a fault (bEnd false).
bool ReadRecord(CCursor& c, FbxRecord& r, bool& rbEnd, std::string& rstrError)
{
    rbEnd = false;
    uint64_t uiEnd = 0, uiValues = 0, uiValueBytes = 0;
    uint8_t uiName = 0;
    if (!c.Word(uiEnd) || !c.Word(uiValues) || !c.Word(uiValueBytes) || !c.Get(uiName))
    {
        rstrError = "truncated record header";
        return false;
    }
    if (uiEnd == 0)
    {
        // A zero end offset marks the end of a list only if the other three fields are zero as
        // well: 13 zero bytes in the narrow layout, 25 in the wide one.
        rbEnd = uiValues == 0 && uiValueBytes == 0 && uiName == 0;
        if (!rbEnd)
            rstrError = "malformed end record";
        return false;
    }
    // The end must lie after the header just read and inside the file.
    if (uiEnd > c.m_s.size() || uiEnd <= c.m_uiAt)
    {
        rstrError = "end offset out of range";
        return false;
    }
    r.m_strName.resize(uiName);
    if (!c.Read(&r.m_strName[0], uiName))
        return false;
    const size_t uiValuesStart = c.m_uiAt;
    for (uint64_t i = 0; i < uiValues; ++i)
    {
        FbxValue v;
        if (!ReadValue(c, v))
        {
            rstrError = "bad value in " + r.m_strName;
            return false;
        }
        r.m_vValues.push_back(std::move(v));
    }
    if (c.m_uiAt - uiValuesStart != uiValueBytes)
    {
        rstrError = "value byte count of " + r.m_strName + " is wrong";
        return false;
    }
    // Bytes left after the values are child records, closed by an end record. A record without a
    // nested list is already at its end here.
    if (c.m_uiAt < uiEnd)
    {
        for (;;)
        {
            FbxRecord cChild;
            bool bEnd = false;
            if (!ReadRecord(c, cChild, bEnd, rstrError))
            {
                if (!bEnd)
                    return false;
                break;
            }
            r.m_vChildren.push_back(std::move(cChild));
        }
    }
    // This also catches a child list that runs past its parent's end, as children are checked only
    // against the file size.
    if (c.m_uiAt != uiEnd)
    {
        rstrError = "end offset of " + r.m_strName + " does not match";
        return false;
    }
    return true;
}
} // namespace

// Records are appended to rFile. On failure it keeps the version and the top-level records read
// before the fault.
bool ReadFbxBytes(const std::string& strBytes, SFbxFile& rFile, std::string& rstrError)
{
    static const char c_acMagic[] = "Kaydara FBX Binary  ";
    // The 21 bytes compared are the 20 characters of the text and its terminating NUL. With 0x1a,
    // 0 and the four version bytes that makes the 27-byte header.
    if (strBytes.size() < 27 || std::memcmp(strBytes.data(), c_acMagic, 21) != 0 || strBytes[21] != 0x1a ||
        strBytes[22] != 0)
    {
        rstrError = "no binary FBX header";
        return false;
    }
    std::memcpy(&rFile.m_uiVersion, strBytes.data() + 23, 4);
    CCursor c(strBytes, rFile.m_uiVersion >= 7500);
    c.m_uiAt = 27;
    for (;;)
    {
        FbxRecord r;
        bool bEnd = false;
        if (!ReadRecord(c, r, bEnd, rstrError))
        {
            if (!bEnd)
                return false;
            break;
        }
        rFile.m_vRecords.push_back(std::move(r));
    }
    // Footer: 16 id bytes, 4 zeros, padding to 16, the version, 120 zeros, 16 magic bytes.
    static const unsigned char c_aucMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    size_t uiAt = c.m_uiAt + 20;
    // Padding is 1 to 16 bytes, never none: position 1020 moves to 1024, but 1024 moves to 1040.
    uiAt += 16 - uiAt % 16;
    uint32_t uiFooterVersion = 0;
    // The footer must end exactly at the end of the file. A bad footer does not fail the read; it
    // only leaves m_bFooter unset.
    if (uiAt + 4 + 120 + 16 == strBytes.size())
    {
        std::memcpy(&uiFooterVersion, strBytes.data() + uiAt, 4);
        rFile.m_bFooter = uiFooterVersion == rFile.m_uiVersion &&
                          std::memcmp(strBytes.data() + uiAt + 124, c_aucMagic, 16) == 0;
    }
    return true;
}

bool ReadFbxFile(const std::string& strPath, SFbxFile& rFile, std::string& rstrError)
{
    std::ifstream cIn(strPath, std::ios::binary);
    if (!cIn)
    {
        rstrError = "cannot open " + strPath;
        return false;
    }
    std::stringstream cBuffer;
    cBuffer << cIn.rdbuf();
    return ReadFbxBytes(cBuffer.str(), rFile, rstrError);
}

// Goes down into the first record that matches each path part and does not try later ones:
// "Objects/Model" gives null if the first Objects has no Model, even if a second one does.
const FbxRecord* FindFbxRecord(const std::vector<FbxRecord>& vRecords, const std::string& strPath)
{
    const size_t uiSlash = strPath.find('/');
    const std::string strHead = strPath.substr(0, uiSlash);
    for (const FbxRecord& r : vRecords)
        if (r.m_strName == strHead)
            return uiSlash == std::string::npos ? &r
                                                : FindFbxRecord(r.m_vChildren, strPath.substr(uiSlash + 1));
    return nullptr;
}

std::vector<const FbxRecord*> FbxChildren(const FbxRecord& rRecord, const std::string& strName)
{
    std::vector<const FbxRecord*> v;
    for (const FbxRecord& r : rRecord.m_vChildren)
        if (r.m_strName == strName)
            v.push_back(&r);
    return v;
}

const FbxRecord* FindFbxProperty(const FbxRecord& rOwner, const std::string& strName)
{
    const FbxRecord* pList = FindFbxRecord(rOwner.m_vChildren, "Properties70");
    if (pList == nullptr)
        return nullptr;
    for (const FbxRecord& p : pList->m_vChildren)
        if (!p.m_vValues.empty() && p.m_vValues[0].m_strBytes == strName)
            return &p;
    return nullptr;
}
