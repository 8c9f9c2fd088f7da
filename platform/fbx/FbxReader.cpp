/*
 * Turns the bytes of an FBX file, binary or text, into a tree of FbxRecord, and looks values up in
 * it. The two entry functions clear the output, compare the first 18 bytes and hand over to
 * CBinaryReader or CTextReader, whose flag selects strict or lenient work. The binary reader
 * recurses along the end offsets stored in the records; the text reader loops over tokens and
 * keeps a stack of open records. Both refer to the caller's bytes and keep state between steps, so
 * a new reader is made for each call.
 */
#include "platform/fbx/FbxReader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// Arrays larger than this are taken for damage, not data.
constexpr uint64_t c_uiLargestArray = uint64_t(1) << 28;

// Reads are bounded by the innermost enclosing range: the file for a top-level record, the
// parent's end for a child, the value list for a value. A damaged size thus fails at its own level
// instead of running into neighbouring bytes.
class CBinaryReader
{
  public:
    // bLayoutOnly: arrays are checked to lie inside their record but not unpacked (they come empty).
    CBinaryReader(const std::string& strBytes, bool bLayoutOnly)
        : m_strBytes(strBytes), m_bLayoutOnly(bLayoutOnly)
    {
    }

    bool Read(std::vector<FbxRecord>& rvOut, std::string& rstrError)
    {
        // The header is 27 bytes, with the version in the last 4. This test also covers the copy
        // below, which has no bounds check of its own.
        if (m_strBytes.size() < 27)
            return Fail("the file is too short", rstrError);
        uint32_t uiVersion = 0;
        std::memcpy(&uiVersion, m_strBytes.data() + 23, 4);
        // From 7500 on, the three numbers heading a record take 8 bytes each instead of 4.
        // GetOffset and ReadRecord go by this flag, so it must be set before the first record is
        // read.
        m_bWide = uiVersion >= 7500;
        size_t i = 27;
        while (true)
        {
            FbxRecord sRecord;
            bool bEnd = false;
            // A file that runs out before the closing empty record fails here, and the records
            // read so far stay in rvOut. Only the depth check sets m_strError; other damage gets
            // the general reason.
            if (!ReadRecord(i, m_strBytes.size(), sRecord, bEnd, 0))
                return Fail(m_strError.empty() ? "a record is damaged" : m_strError, rstrError);
            if (bEnd)
                return true;
            rvOut.push_back(std::move(sRecord));
        }
    }

  private:
    static bool Fail(const std::string& strReason, std::string& rstrError)
    {
        rstrError = strReason;
        return false;
    }

    template <typename T> bool Get(size_t i, size_t uiLimit, T& rValue) const
    {
        // The first test keeps the unsigned subtraction from wrapping, and comparing the remainder
        // avoids an overflowing i + sizeof(T). The bytes at i need not be aligned for T, hence
        // memcpy below.
        if (i > uiLimit || uiLimit - i < sizeof(T) || uiLimit > m_strBytes.size())
            return false;
        std::memcpy(&rValue, m_strBytes.data() + i, sizeof(T));
        return true;
    }

    bool GetOffset(size_t i, size_t uiLimit, uint64_t& ruiValue) const
    {
        if (m_bWide)
            return Get(i, uiLimit, ruiValue);
        uint32_t ui = 0;
        if (!Get(i, uiLimit, ui))
            return false;
        ruiValue = ui;
        return true;
    }

    template <typename T> bool ReadArray(size_t& i, size_t uiLimit, std::vector<T>& rvOut)
    {
        uint32_t uiCount = 0, uiEncoding = 0, uiBytes = 0;
        // An array starts with three 32-bit numbers: element count, encoding (0 raw, 1 zlib) and
        // stored bytes. Once all are read, i + 12 lies within uiLimit, so uiLimit - i below cannot
        // wrap.
        if (!Get(i, uiLimit, uiCount) || !Get(i + 4, uiLimit, uiEncoding) || !Get(i + 8, uiLimit, uiBytes))
            return false;
        i += 12;
        // A stored size that overruns the limit falls through to the next test, which rejects it.
        // Count and encoding are not judged in this mode.
        if (m_bLayoutOnly && uiBytes <= uiLimit - i)
        {
            i += uiBytes;
            return true;
        }
        // The count is judged before the resize, so a damaged one cannot ask for gigabytes: the
        // limit allows 33,554,432 doubles. In 64 bits, a 32-bit count times 8 cannot overflow.
        if (uiBytes > uiLimit - i || uint64_t(uiCount) * sizeof(T) > c_uiLargestArray)
            return false;
        // zlib packs at most about 1032 to 1: a larger count cannot be in the bytes given.
        if (uiEncoding == 1 && uint64_t(uiCount) * sizeof(T) > uint64_t(uiBytes) * 1100 + 64)
            return false;
        // By the test above, 100 packed bytes may claim at most 110,064 unpacked ones, which is
        // 13,758 doubles.
        rvOut.resize(uiCount);
        const uLongf uiWanted = uLongf(uiCount) * sizeof(T);
        if (uiEncoding == 0)
        {
            if (uiBytes != uiWanted)
                return false;
            if (uiWanted > 0)
                std::memcpy(rvOut.data(), m_strBytes.data() + i, uiWanted);
        }
        else if (uiEncoding == 1)
        {
            // uncompress takes the room available in uiOut and leaves the size written there. Data
            // needing more room returns an error, and data yielding less is caught by comparing
            // the sizes.
            uLongf uiOut = uiWanted;
            if (uiWanted > 0 &&
                (uncompress(reinterpret_cast<Bytef*>(rvOut.data()), &uiOut,
                            reinterpret_cast<const Bytef*>(m_strBytes.data() + i), uiBytes) != Z_OK ||
                 uiOut != uiWanted))
                return false;
        }
        else
            return false;
        i += uiBytes;
        return true;
    }

    bool ReadValue(size_t& i, size_t uiLimit, FbxValue& v)
    {
        if (i >= uiLimit)
            return false;
        // The type code decides both how many bytes follow and which field of v is filled. On
        // success i stands just behind the value, ready for the next one.
        v.m_cType = m_strBytes[i++];
        switch (v.m_cType)
        {
        case 'C':
        {
            uint8_t u = 0;
            if (!Get(i, uiLimit, u))
                return false;
            v.m_nInteger = u != 0;
            i += 1;
            return true;
        }
        case 'Y':
        {
            int16_t n = 0;
            if (!Get(i, uiLimit, n))
                return false;
            v.m_nInteger = n;
            i += 2;
            return true;
        }
        case 'I':
        {
            int32_t n = 0;
            if (!Get(i, uiLimit, n))
                return false;
            v.m_nInteger = n;
            i += 4;
            return true;
        }
        case 'L':
        {
            int64_t n = 0;
            if (!Get(i, uiLimit, n))
                return false;
            v.m_nInteger = n;
            i += 8;
            return true;
        }
        case 'F':
        {
            float f = 0.0f;
            if (!Get(i, uiLimit, f))
                return false;
            v.m_dReal = f;
            i += 4;
            return true;
        }
        case 'D':
        {
            if (!Get(i, uiLimit, v.m_dReal))
                return false;
            i += 8;
            return true;
        }
        case 'S':
        case 'R':
        {
            uint32_t uiLength = 0;
            // Get has just shown that 4 bytes are there, so uiLimit - i - 4 cannot wrap.
            if (!Get(i, uiLimit, uiLength) || uiLength > uiLimit - i - 4)
                return false;
            v.m_strBytes.assign(m_strBytes, i + 4, uiLength);
            i += 4 + size_t(uiLength);
            return true;
        }
        case 'i':
            return ReadArray(i, uiLimit, v.m_vIntegers);
        case 'l':
            return ReadArray(i, uiLimit, v.m_vLongs);
        case 'f':
            return ReadArray(i, uiLimit, v.m_vFloats);
        case 'd':
            return ReadArray(i, uiLimit, v.m_vReals);
        case 'b':
        {
            std::vector<uint8_t> vBytes;
            if (!ReadArray(i, uiLimit, vBytes))
                return false;
            // Stored as one byte each, kept as 32-bit integers; the byte values are not reduced to
            // 0 or 1 as they are for 'C'.
            v.m_vIntegers.assign(vBytes.begin(), vBytes.end());
            return true;
        }
        default:
            return false;
        }
    }

    // One record at i within uiLimit; bEnd for the empty record that closes a list.
    bool ReadRecord(size_t& i, size_t uiLimit, FbxRecord& rRecord, bool& rbEnd, int nDepth)
    {
        // Top-level records have depth 0, so 65 levels are read, 0 to 64. This bounds the
        // recursion whatever the file holds.
        if (nDepth > 64)
        {
            m_strError = "its records nest too deep";
            return false;
        }
        const size_t uiHead = m_bWide ? 25 : 13;
        uint64_t uiEnd = 0, uiCount = 0, uiListBytes = 0;
        if (!GetOffset(i, uiLimit, uiEnd) || !GetOffset(i + (m_bWide ? 8 : 4), uiLimit, uiCount) ||
            !GetOffset(i + (m_bWide ? 16 : 8), uiLimit, uiListBytes) || i + uiHead > uiLimit)
            return false;
        // The end offset alone marks the empty record; its other numbers are not looked at. i
        // moves over its 13 or 25 bytes.
        if (uiEnd == 0)
        {
            rbEnd = true;
            i += uiHead;
            return true;
        }
        // The name length is the last byte of the head. The cast keeps lengths above 127 from
        // turning negative where char is signed.
        const size_t uiNameLength = uint8_t(m_strBytes[i + uiHead - 1]);
        const size_t uiValues = i + uiHead + uiNameLength;
        // uiEnd counts from the start of the file and must lie beyond i, so the walk moves
        // forward. uiValues is held to uiEnd before the subtraction, which would otherwise wrap. A
        // value takes at least its type byte, so a count above uiListBytes is damage, and the
        // reserve below stays bounded. In a narrow file, a record at 27 with a 7-letter name has
        // its values at 27 + 13 + 7 = 47; with 10 bytes of values and no children it ends at 57.
        if (uiEnd <= i || uiEnd > uiLimit || uiValues > uiEnd || uiListBytes > uiEnd - uiValues ||
            uiCount > uiListBytes)
            return false;
        rRecord.m_strName.assign(m_strBytes, i + uiHead, uiNameLength);
        size_t j = uiValues;
        const size_t uiValuesEnd = uiValues + size_t(uiListBytes);
        rRecord.m_vValues.reserve(size_t(uiCount));
        for (uint64_t n = 0; n < uiCount; ++n)
        {
            FbxValue v;
            if (!ReadValue(j, uiValuesEnd, v))
                return false;
            rRecord.m_vValues.push_back(std::move(v));
        }
        // The stored sizes have the last word: bytes left over in the value list are stepped over
        // here, and bytes after the closing empty child are stepped over by setting i to uiEnd.
        j = uiValuesEnd;
        while (j < uiEnd)
        {
            FbxRecord sChild;
            bool bEnd = false;
            if (!ReadRecord(j, size_t(uiEnd), sChild, bEnd, nDepth + 1))
                return false;
            if (bEnd)
                break;
            rRecord.m_vChildren.push_back(std::move(sChild));
        }
        i = size_t(uiEnd);
        return true;
    }

    // A reference, not a copy: the string must outlive the reader.
    const std::string& m_strBytes;
    bool m_bLayoutOnly = false;
    bool m_bWide = false;
    std::string m_strError;
};

// FBX text: "Name: value, value {" opens a record with children, "}" closes it, ';' comments to the
// end of the line, and "*N { a: values }" is an array value.
class CTextReader
{
  public:
    // bTolerant: braces that open or close no record are passed over, records too deep are read into
    // the record they nest in, and records still open at the end count as closed.
    CTextReader(const std::string& strText, bool bTolerant) : m_strText(strText), m_bTolerant(bTolerant) {}

    bool Read(std::vector<FbxRecord>& rvOut, std::string& rstrError)
    {
        // Points into the tree being built, outermost record first. The pointers stay valid
        // because new records go only into the innermost open one, so the vectors that hold open
        // records do not grow meanwhile.
        std::vector<FbxRecord*> vOpen;
        FbxRecord* pCurrent = nullptr; // the record whose values are being read
        std::vector<FbxRecord> vTop;
        auto Owner = [&]() -> std::vector<FbxRecord>&
        { return vOpen.empty() ? vTop : vOpen.back()->m_vChildren; };
        std::string strToken;
        int nKind = 0;
        bool bArrayPending = false;
        while ((nKind = Next(strToken)) != 0)
        {
            if (nKind == 'K')
            {
                // "Vertices: *3 { a: 0,1.5,2 }" gives the record one 'd' value with 0, 1.5 and 2:
                // "*3" starts it, the brace and "a:" are passed over, the numbers are appended and
                // '}' ends it. The count after '*' is not compared with what follows.
                if (bArrayPending && pCurrent != nullptr && strToken == "a")
                    continue; // the values of the array follow
                std::vector<FbxRecord>& rOwner = Owner();
                rOwner.emplace_back(strToken);
                pCurrent = &rOwner.back();
                bArrayPending = false;
            }
            else if (nKind == '{')
            {
                if (bArrayPending)
                    continue;
                if (pCurrent == nullptr)
                {
                    if (m_bTolerant)
                    {
                        ++m_nUnopened;
                        continue;
                    }
                    return Fail("a '{' opens no record", rstrError);
                }
                if (vOpen.size() > 64)
                {
                    if (!m_bTolerant)
                        return Fail("its records nest too deep", rstrError);
                    // The records inside this brace join the children of the innermost open
                    // record. Counting the brace keeps its closing partner from popping that
                    // record.
                    ++m_nUnopened;
                    pCurrent = nullptr;
                    continue;
                }
                vOpen.push_back(pCurrent);
                pCurrent = nullptr;
            }
            else if (nKind == '}')
            {
                if (bArrayPending)
                {
                    bArrayPending = false;
                    continue;
                }
                // In "{ A: 1 }" at the top level the first brace has no record and is counted; A
                // becomes a top-level record, and the last brace only lowers the count.
                if (m_bTolerant && m_nUnopened > 0)
                {
                    --m_nUnopened;
                    pCurrent = nullptr;
                    continue;
                }
                if (vOpen.empty())
                {
                    if (m_bTolerant)
                        continue;
                    return Fail("a '}' closes no record", rstrError);
                }
                pCurrent = nullptr;
                vOpen.pop_back();
                // The closed record's siblings are appended after it: pointers into the owner stay valid
                // only until then, so none is kept.
            }
            else if (pCurrent != nullptr)
            {
                // Values that follow a record's brace with no key in between do not get here and
                // are dropped.
                if (nKind == '*')
                {
                    FbxValue v;
                    v.m_cType = 'd';
                    pCurrent->m_vValues.push_back(std::move(v));
                    bArrayPending = true;
                }
                else if (bArrayPending && nKind == 'N')
                    pCurrent->m_vValues.back().m_vReals.push_back(std::strtod(strToken.c_str(), nullptr));
                else if (nKind == 'N')
                {
                    FbxValue v;
                    // '12' gives 'L' 12 and '1e3' gives 'D' 1000; the letter n sends -inf and -nan
                    // to strtod. strtoll clamps a whole number beyond 64 bits to the nearest
                    // limit.
                    if (strToken.find_first_of(".eEnN") == std::string::npos)
                    {
                        v.m_cType = 'L';
                        v.m_nInteger = std::strtoll(strToken.c_str(), nullptr, 10);
                    }
                    else
                    {
                        v.m_cType = 'D';
                        v.m_dReal = std::strtod(strToken.c_str(), nullptr);
                    }
                    pCurrent->m_vValues.push_back(std::move(v));
                }
                else
                    pCurrent->m_vValues.push_back(FbxValue::String(strToken));
            }
        }
        if (!vOpen.empty() && !m_bTolerant)
            return Fail("a record is not closed", rstrError);
        // Filled only on success, so a failed read hands back no partial tree, unlike the binary
        // reader.
        rvOut = std::move(vTop);
        return true;
    }

  private:
    static bool Fail(const std::string& strReason, std::string& rstrError)
    {
        rstrError = strReason;
        return false;
    }

    // The next token: 'K' a key (its ':' removed), 'S' a string, 'N' a number, 'W' a bare word,
    // '*' an array count, '{' and '}'; 0 at the end.
    int Next(std::string& rstrToken)
    {
        const size_t uiSize = m_strText.size();
        while (m_uiAt < uiSize)
        {
            const char c = m_strText[m_uiAt];
            // Zero bytes start no token: they are passed over like blanks.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '\0')
                ++m_uiAt;
            else if (c == ';')
            {
                const size_t uiEnd = m_strText.find('\n', m_uiAt);
                m_uiAt = uiEnd == std::string::npos ? uiSize : uiEnd;
            }
            else
                break;
        }
        if (m_uiAt >= uiSize)
            return 0;
        const char c = m_strText[m_uiAt];
        if (c == '{' || c == '}')
        {
            ++m_uiAt;
            return c;
        }
        if (c == '"')
        {
            const size_t uiEnd = m_strText.find('"', m_uiAt + 1);
            // A string has no escapes and may span lines; without a closing quote it runs to the
            // end of the text. m_uiAt can then be one past the size, which the tests at the top of
            // Next allow for.
            const size_t uiStop = uiEnd == std::string::npos ? uiSize : uiEnd;
            rstrToken = m_strText.substr(m_uiAt + 1, uiStop - m_uiAt - 1);
            m_uiAt = uiStop + 1;
            return 'S';
        }
        size_t j = m_uiAt;
        while (j < uiSize && m_strText[j] != '\0' && std::strchr(" \t\r\n,;{}\"", m_strText[j]) == nullptr)
            ++j;

        rstrToken = m_strText.substr(m_uiAt, j - m_uiAt);
        m_uiAt = j;
        // Whatever could end a word at once was handled above, so the word has at least one
        // character and rstrToken[0] below exists. The colon is tested before the digits, so "12:"
        // is a key.
        if (!rstrToken.empty() && rstrToken.back() == ':')
        {
            rstrToken.pop_back();
            return 'K';
        }
        if (rstrToken[0] == '*')
            return '*';
        const char c0 = rstrToken[0];
        if ((c0 >= '0' && c0 <= '9') || c0 == '-' || c0 == '+' || c0 == '.')
            return 'N';
        return 'W';
    }

    const std::string& m_strText;
    bool m_bTolerant = false;
    // Braces passed over that the closing braces to come answer first.
    int m_nUnopened = 0;
    size_t m_uiAt = 0;
};
} // namespace

bool ReadFbxRecords(const std::string& strBytes, std::vector<FbxRecord>& rvTopLevel, std::string& rstrError)
{
    rvTopLevel.clear();
    // Input shorter than 18 bytes compares unequal and goes to the text reader.
    if (strBytes.compare(0, 18, "Kaydara FBX Binary") == 0)
    {
        CBinaryReader cReader(strBytes, false);
        return cReader.Read(rvTopLevel, rstrError);
    }
    CTextReader cReader(strBytes, false);
    if (!cReader.Read(rvTopLevel, rstrError))
        return false;
    // Text without a colon, such as plain prose, passes the text reader without yielding a record,
    // so an empty result counts as failure.
    if (rvTopLevel.empty())
    {
        rstrError = "the file holds no FBX records";
        return false;
    }
    return true;
}

bool ReadFbxRecordLayout(const std::string& strBytes, std::vector<FbxRecord>& rvTopLevel,
                         std::string& rstrError)
{
    rvTopLevel.clear();
    if (strBytes.compare(0, 18, "Kaydara FBX Binary") == 0)
    {
        CBinaryReader cReader(strBytes, true);
        return cReader.Read(rvTopLevel, rstrError);
    }
    // An empty result is not a failure here: text without records gives true and an empty list.
    CTextReader cReader(strBytes, true);
    return cReader.Read(rvTopLevel, rstrError);
}

double FbxNumber(const FbxValue& rValue)
{
    switch (rValue.m_cType)
    {
    case 'C':
    case 'Y':
    case 'I':
    case 'L':
        // Integers beyond 2^53 may be rounded, since a double cannot hold them all.
        return double(rValue.m_nInteger);
    case 'F':
    case 'D':
        return rValue.m_dReal;
    default:
        return 0.0;
    }
}

std::vector<double> FbxNumbers(const FbxValue& rValue)
{
    switch (rValue.m_cType)
    {
    case 'i':
    case 'b':
        return std::vector<double>(rValue.m_vIntegers.begin(), rValue.m_vIntegers.end());
    case 'l':
        return std::vector<double>(rValue.m_vLongs.begin(), rValue.m_vLongs.end());
    case 'f':
        return std::vector<double>(rValue.m_vFloats.begin(), rValue.m_vFloats.end());
    case 'd':
        return rValue.m_vReals;
    case 'S':
    case 'R':
        return {};
    default:
        // A scalar becomes a list of one; an unknown type code gives a single 0.
        return {FbxNumber(rValue)};
    }
}

// The pointer leads into rRecord and holds only while that record lives and its children stay
// unchanged.
const FbxRecord* FbxChild(const FbxRecord& rRecord, const std::string& strName)
{
    for (const FbxRecord& rChild : rRecord.m_vChildren)
        if (rChild.m_strName == strName)
            return &rChild;
    return nullptr;
}
