/*
 * Builds FBX records in memory and writes them as a binary file. The FbxValue factories pair a
 * type code with the field that carries the data, and Add and Child assemble the tree.
 * EncodeFbxFile writes the header, lets EncodeFbxRecord append each record depth first through
 * EncodeValue, then adds the closing record and footer. All of them append to one string, whose
 * size serves as the file offset, so the records must be encoded into the string that starts with
 * the header. After a false return that string holds a partial file.
 */
#include "platform/fbx/FbxRecord.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace
{
// With the 4-byte version behind it this fills the 27 bytes before the first record. The array has
// no terminating zero of its own, so its sizeof is exactly what gets written.
const char c_acHeaderMagic[23] = {'K', 'a', 'y', 'd', 'a', 'r', 'a', ' ', 'F', 'B',  'X', ' ',
                                  'B', 'i', 'n', 'a', 'r', 'y', ' ', ' ', 0,   0x1a, 0};
const unsigned char c_aucFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                         0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
const unsigned char c_aucFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                            0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// Copies the bytes in the host's order, so the little-endian layout relies on a little-endian
// host.
template <typename T> void PutLittle(std::string& rstrOut, T value)
{
    unsigned char ac[sizeof(T)];
    std::memcpy(ac, &value, sizeof(T));
    rstrOut.append(reinterpret_cast<const char*>(ac), sizeof(T));
}

// Overwrites bytes already in the string; uiAt + sizeof(T) must not pass its end. A position is
// used because appending may move the buffer.
template <typename T> void PutLittleAt(std::string& rstrOut, size_t uiAt, T value)
{
    std::memcpy(&rstrOut[uiAt], &value, sizeof(T));
}

template <typename T> void PutArray(std::string& rstrOut, const std::vector<T>& v)
{
    // Three doubles stored raw give the count 3, the encoding 0, the size 24 and then the 24
    // bytes.
    const size_t uiBytes = v.size() * sizeof(T);
    PutLittle<uint32_t>(rstrOut, static_cast<uint32_t>(v.size()));
    if (uiBytes >= c_uiFbxCompressFrom)
    {
        // compressBound gives the worst-case room; compress2 then lowers uiPacked to the size
        // used, and only that much is appended. If packing fails, the raw form below is written
        // instead.
        uLongf uiPacked = compressBound(static_cast<uLong>(uiBytes));
        std::string strPacked(uiPacked, '\0');
        if (compress2(reinterpret_cast<Bytef*>(&strPacked[0]), &uiPacked,
                      reinterpret_cast<const Bytef*>(v.data()), static_cast<uLong>(uiBytes),
                      Z_BEST_SPEED) == Z_OK)
        {
            PutLittle<uint32_t>(rstrOut, 1);
            PutLittle<uint32_t>(rstrOut, static_cast<uint32_t>(uiPacked));
            rstrOut.append(strPacked.data(), uiPacked);
            return;
        }
    }
    PutLittle<uint32_t>(rstrOut, 0);
    PutLittle<uint32_t>(rstrOut, static_cast<uint32_t>(uiBytes));
    if (uiBytes > 0)
        rstrOut.append(reinterpret_cast<const char*>(v.data()), uiBytes);
}

// False for a type code the file format does not have.
bool EncodeValue(const FbxValue& v, std::string& rstrOut)
{
    // The code is appended before it is checked, so an unknown one stays in rstrOut when false is
    // returned.
    rstrOut += v.m_cType;
    switch (v.m_cType)
    {
    case 'C':
        rstrOut += static_cast<char>(v.m_nInteger != 0 ? 1 : 0);
        break;
    case 'Y':
        // The value must fit in 16 bits: the cast keeps the low ones, so 70000 would come out as
        // 4464.
        PutLittle<int16_t>(rstrOut, static_cast<int16_t>(v.m_nInteger));
        break;
    case 'I':
        PutLittle<int32_t>(rstrOut, static_cast<int32_t>(v.m_nInteger));
        break;
    case 'F':
        PutLittle<float>(rstrOut, static_cast<float>(v.m_dReal));
        break;
    case 'L':
        PutLittle<int64_t>(rstrOut, v.m_nInteger);
        break;
    case 'D':
        PutLittle<double>(rstrOut, v.m_dReal);
        break;
    case 'S':
    case 'R':
        // The length goes in front, so zero bytes inside the string, as FbxObjectName makes them,
        // are kept.
        PutLittle<uint32_t>(rstrOut, static_cast<uint32_t>(v.m_strBytes.size()));
        rstrOut += v.m_strBytes;
        break;
    case 'i':
        PutArray(rstrOut, v.m_vIntegers);
        break;
    case 'd':
        PutArray(rstrOut, v.m_vReals);
        break;
    case 'l':
        PutArray(rstrOut, v.m_vLongs);
        break;
    case 'f':
        PutArray(rstrOut, v.m_vFloats);
        break;
    case 'b':
    {
        // One byte per flag, reduced to 0 or 1: the integers 5, 0, 1 are written as 1, 0, 1.
        std::vector<uint8_t> vBytes(v.m_vIntegers.size());
        for (size_t i = 0; i < vBytes.size(); ++i)
            vBytes[i] = v.m_vIntegers[i] != 0 ? 1 : 0;
        PutArray(rstrOut, vBytes);
        break;
    }
    default:
        return false;
    }
    return true;
}
} // namespace

FbxValue FbxValue::Bool(bool b)
{
    FbxValue v;
    v.m_cType = 'C';
    v.m_nInteger = b ? 1 : 0;
    return v;
}
FbxValue FbxValue::Int(int32_t n)
{
    FbxValue v;
    v.m_cType = 'I';
    v.m_nInteger = n;
    return v;
}
FbxValue FbxValue::Long(int64_t n)
{
    FbxValue v;
    v.m_cType = 'L';
    v.m_nInteger = n;
    return v;
}
FbxValue FbxValue::Double(double d)
{
    FbxValue v;
    v.m_cType = 'D';
    v.m_dReal = d;
    return v;
}
FbxValue FbxValue::String(const std::string& s)
{
    FbxValue v;
    v.m_cType = 'S';
    v.m_strBytes = s;
    return v;
}
FbxValue FbxValue::Raw(const std::string& s)
{
    FbxValue v;
    v.m_cType = 'R';
    v.m_strBytes = s;
    return v;
}
// Taken by value and moved on, so a caller that passes a temporary or uses std::move pays for no
// copy of the elements.
FbxValue FbxValue::IntArray(std::vector<int32_t> a)
{
    FbxValue v;
    v.m_cType = 'i';
    v.m_vIntegers = std::move(a);
    return v;
}
FbxValue FbxValue::DoubleArray(std::vector<double> a)
{
    FbxValue v;
    v.m_cType = 'd';
    v.m_vReals = std::move(a);
    return v;
}

FbxRecord& FbxRecord::Add(FbxValue v)
{
    m_vValues.push_back(std::move(v));
    return *this;
}

// Returns the new child, not this record, so a chained Add fills the child. The reference holds
// until the next Child call on the same parent, which may move the children.
FbxRecord& FbxRecord::Child(const std::string& strName)
{
    m_vChildren.emplace_back(strName);
    return m_vChildren.back();
}

bool EncodeFbxRecord(const FbxRecord& rRecord, uint32_t uiVersion, std::string& rstrOut)
{
    const bool bWide = uiVersion >= 7500;
    const size_t uiWord = bWide ? 8 : 4;
    const size_t uiStart = rstrOut.size();
    // End offset, value count and value bytes, filled in below.
    rstrOut.append(uiWord * 3, '\0');
    // The length is written as a single byte, so 255 is the longest name.
    if (rRecord.m_strName.size() > 255)
        return false;
    rstrOut += static_cast<char>(rRecord.m_strName.size());
    rstrOut += rRecord.m_strName;
    const size_t uiValuesStart = rstrOut.size();
    for (const FbxValue& v : rRecord.m_vValues)
        if (!EncodeValue(v, rstrOut))
            return false;
    const size_t uiValueBytes = rstrOut.size() - uiValuesStart;
    for (const FbxRecord& rChild : rRecord.m_vChildren)
        if (!EncodeFbxRecord(rChild, uiVersion, rstrOut))
            return false;
    // Children end with an empty record; so does a record without values or children.
    if (!rRecord.m_vChildren.empty() || rRecord.m_vValues.empty())
        rstrOut.append(uiWord * 3 + 1, '\0');
    // Taken after the closing empty record, so that record lies inside the range. In a 7400 file,
    // a record at 27 named "Count" with one 'I' value has its values at 27 + 12 + 1 + 5 = 45 and
    // ends at 50; its head holds 50, 1 and 5.
    const size_t uiEnd = rstrOut.size();
    if (bWide)
    {
        PutLittleAt<uint64_t>(rstrOut, uiStart, uiEnd);
        PutLittleAt<uint64_t>(rstrOut, uiStart + 8, rRecord.m_vValues.size());
        PutLittleAt<uint64_t>(rstrOut, uiStart + 16, uiValueBytes);
        return true;
    }
    // This one test covers the three casts below: the value bytes are part of uiEnd, and each
    // value takes at least one byte.
    if (uiEnd > std::numeric_limits<uint32_t>::max())
        return false;
    PutLittleAt<uint32_t>(rstrOut, uiStart, static_cast<uint32_t>(uiEnd));
    PutLittleAt<uint32_t>(rstrOut, uiStart + 4, static_cast<uint32_t>(rRecord.m_vValues.size()));
    PutLittleAt<uint32_t>(rstrOut, uiStart + 8, static_cast<uint32_t>(uiValueBytes));
    return true;
}

bool EncodeFbxFile(const std::vector<FbxRecord>& vTopLevel, uint32_t uiVersion, std::string& rstrOut)
{
    // assign drops earlier content, so offsets count from the start of the file.
    rstrOut.assign(c_acHeaderMagic, sizeof(c_acHeaderMagic));
    PutLittle<uint32_t>(rstrOut, uiVersion);
    for (const FbxRecord& r : vTopLevel)
        if (!EncodeFbxRecord(r, uiVersion, rstrOut))
            return false;
    // The empty record that ends the top-level list, as long as a record head: three words and the
    // name length.
    rstrOut.append(uiVersion >= 7500 ? 25 : 13, '\0');
    rstrOut.append(reinterpret_cast<const char*>(c_aucFooterId), sizeof(c_aucFooterId));
    rstrOut.append(4, '\0');
    // Padding to the next multiple of 16 (a full 16 when already aligned).
    const size_t uiPad = 16 - (rstrOut.size() % 16);
    rstrOut.append(uiPad, '\0');
    PutLittle<uint32_t>(rstrOut, uiVersion);
    rstrOut.append(120, '\0');
    rstrOut.append(reinterpret_cast<const char*>(c_aucFooterMagic), sizeof(c_aucFooterMagic));
    return true;
}

std::string FbxObjectName(const std::string& strName, const std::string& strClass)
{
    std::string s = strName;
    // "Cube" and "Model" give 4 + 2 + 5 = 11 characters. The zero byte is part of the name, so
    // passing the result on through c_str() alone would cut it after "Cube".
    s += '\0';
    s += '\x01';
    s += strClass;
    return s;
}
