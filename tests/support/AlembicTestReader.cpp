/*
 * Loads an Alembic file in its Ogawa container into memory so that tests can look up objects,
 * properties and raw samples. Load copies the file into m_vFile, ReadNode follows its references
 * to build a tree of SNode under m_sRoot, and ReadObject with ReadProperties decode that tree's
 * header blocks into SObject and SProperty. Properties keep pointers into the m_sRoot tree and
 * fetch samples on demand, so the tree must stay unchanged while they are used. Parsing stops at
 * the first problem and describes it in m_strError.
 */
#include "AlembicTestReader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace abctest
{
namespace
{
// Top bit of a 64-bit reference: set for a data block, clear for a group. The other 63 bits are
// the file position.
constexpr uint64_t c_uiDataBit = 0x8000000000000000ull;

// Assembles the number byte by byte, so the result does not depend on the host's byte order. The
// caller must have checked that 8 bytes are there.
uint64_t Get64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A little-endian number of 1, 2 or 4 bytes (hint 0, 1, 2); false past the end.
bool GetHint(const std::vector<uint8_t>& v, size_t& rPos, int nHint, uint32_t& rOut)
{
    // Hint 3 also means 4 bytes. On failure neither rPos nor rOut has been changed.
    const size_t n = nHint == 0 ? 1 : nHint == 1 ? 2 : 4;
    if (rPos + n > v.size())
        return false;
    rOut = 0;
    for (size_t i = 0; i < n; ++i)
        rOut |= static_cast<uint32_t>(v[rPos + i]) << (8 * i);
    rPos += n;
    return true;
}

// Reinterprets the bytes in host order. An incomplete last element is dropped: 10 bytes read as
// float give 2 values. Copying with memcpy avoids any alignment demand on the byte buffer.
template <typename T> std::vector<T> Convert(const std::vector<uint8_t>& v)
{
    std::vector<T> out(v.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), v.data(), out.size() * sizeof(T));
    return out;
}
} // namespace

// Splits "key=value;key=value" text. A piece without '=' is dropped, a repeated key keeps its last
// value, and only the first '=' separates, so "k=a=b" maps k to "a=b".
std::map<std::string, std::string> ParseMeta(const std::string& strText)
{
    std::map<std::string, std::string> map;
    size_t uiStart = 0;
    while (uiStart < strText.size())
    {
        size_t uiEnd = strText.find(';', uiStart);
        if (uiEnd == std::string::npos)
            uiEnd = strText.size();
        const std::string strPair = strText.substr(uiStart, uiEnd - uiStart);
        const size_t uiEq = strPair.find('=');
        if (uiEq != std::string::npos)
            map[strPair.substr(0, uiEq)] = strPair.substr(uiEq + 1);
        uiStart = uiEnd + 1;
    }
    return map;
}

// Returns the first match, or null. The pointer goes into m_vChildren and is valid only while that
// vector is unchanged.
const SProperty* SProperty::Child(const std::string& strName) const
{
    for (const SProperty& r : m_vChildren)
        if (r.m_strName == strName)
            return &r;
    return nullptr;
}

// An array property (kind 2) uses two group children per sample, a scalar one (kind 1) uses one.
// Compounds hold no samples.
size_t SProperty::StoredSamples() const
{
    if (m_pGroup == nullptr || m_nKind == 0)
        return 0;
    return m_nKind == 2 ? m_pGroup->m_vChildren.size() / 2 : m_pGroup->m_vChildren.size();
}

// Maps a logical sample number to the stored block, because repeated samples are stored once. With
// first changed 3 and last changed 5 the group holds four samples: 0 to 2 read block 0, 3 reads 1,
// 4 reads 2, and 5 or higher reads 3.
std::vector<uint8_t> SProperty::SampleBytes(uint32_t i) const
{
    size_t uiIndex = i;
    // Both zero means a constant property with one stored sample. This must be tested first, since
    // the next branch would give index 1 for it.
    if (m_uiFirstChanged == 0 && m_uiLastChanged == 0)
        uiIndex = 0;
    else if (i >= m_uiLastChanged)
        uiIndex = m_uiLastChanged - m_uiFirstChanged + 1;
    else if (i >= m_uiFirstChanged)
        uiIndex = i - m_uiFirstChanged + 1;
    else
        uiIndex = 0;
    // The sample data is the first child of each pair, so array sample 3 is at child 6.
    if (m_nKind == 2)
        uiIndex *= 2;
    if (m_pGroup == nullptr || uiIndex >= m_pGroup->m_vChildren.size())
        return {};
    const SNode& r = m_pGroup->m_vChildren[uiIndex];
    // The first 16 bytes of a sample block are not part of its values and are cut off. A shorter
    // block, such as an empty node, gives an empty result, as does an index outside the group.
    if (r.m_vBytes.size() < 16)
        return {};
    return std::vector<uint8_t>(r.m_vBytes.begin() + 16, r.m_vBytes.end());
}

std::vector<float> SProperty::Floats(uint32_t i) const
{
    return Convert<float>(SampleBytes(i));
}
std::vector<double> SProperty::Doubles(uint32_t i) const
{
    return Convert<double>(SampleBytes(i));
}
std::vector<int32_t> SProperty::Ints(uint32_t i) const
{
    return Convert<int32_t>(SampleBytes(i));
}
std::vector<uint32_t> SProperty::Uints(uint32_t i) const
{
    return Convert<uint32_t>(SampleBytes(i));
}
std::vector<uint16_t> SProperty::Uint16s(uint32_t i) const
{
    return Convert<uint16_t>(SampleBytes(i));
}
std::vector<uint64_t> SProperty::Uint64s(uint32_t i) const
{
    return Convert<uint64_t>(SampleBytes(i));
}

// Each zero byte ends one string, so the bytes 'a', 0, 0 give "a" and an empty string. Characters
// after the last zero are not returned.
std::vector<std::string> SProperty::Strings(uint32_t i) const
{
    std::vector<std::string> v;
    const std::vector<uint8_t> b = SampleBytes(i);
    std::string s;
    for (uint8_t c : b)
    {
        if (c == 0)
        {
            v.push_back(s);
            s.clear();
        }
        else
            s += static_cast<char>(c);
    }
    return v;
}

const SObject* SObject::Child(const std::string& strName) const
{
    for (const SObject& r : m_vChildren)
        if (r.m_strName == strName)
            return &r;
    return nullptr;
}

std::vector<std::string> SObject::ChildNames() const
{
    std::vector<std::string> v;
    for (const SObject& r : m_vChildren)
        v.push_back(r.m_strName);
    return v;
}

// Walks nested compounds along a path such as "a/b", without a leading slash. The <= lets an empty
// last piece be looked up too, so "" and "a/" give null, as ReadProperties accepts no empty names.
const SProperty* SObject::Property(const std::string& strPath) const
{
    const SProperty* p = &m_sProperties;
    size_t uiStart = 0;
    while (p != nullptr && uiStart <= strPath.size())
    {
        size_t uiEnd = strPath.find('/', uiStart);
        if (uiEnd == std::string::npos)
            uiEnd = strPath.size();
        p = p->Child(strPath.substr(uiStart, uiEnd - uiStart));
        uiStart = uiEnd + 1;
    }
    return p;
}

const SObject* CArchiveReader::Find(const std::string& strPath) const
{
    // Starts at the top object and skips the first character, taken to be the leading '/'. "/"
    // therefore gives the top object itself, and a trailing slash is ignored, unlike in
    // SObject::Property.
    const SObject* p = &m_sTop;
    size_t uiStart = 1;
    while (p != nullptr && uiStart < strPath.size())
    {
        size_t uiEnd = strPath.find('/', uiStart);
        if (uiEnd == std::string::npos)
            uiEnd = strPath.size();
        p = p->Child(strPath.substr(uiStart, uiEnd - uiStart));
        uiStart = uiEnd + 1;
    }
    return p;
}

// Reads the node behind a reference and, for a group, all nodes below it. rNode should be fresh,
// because an empty node returns without touching its bytes or children.
bool CArchiveReader::ReadNode(uint64_t uiReference, SNode& rNode, int nDepth)
{
    // Also ends the recursion when a group refers back to itself.
    if (nDepth > 256)
    {
        m_strError = "groups nested too deeply";
        return false;
    }
    rNode.m_bData = (uiReference & c_uiDataBit) != 0;
    rNode.m_uiPosition = uiReference & ~c_uiDataBit;
    // Position 0 stands for an empty group or empty data block, which is valid.
    if (rNode.m_uiPosition == 0)
        return true;
    // The top bit is already cleared, so adding 8 cannot wrap. The 8 bytes are the count that
    // starts each block.
    if (rNode.m_uiPosition + 8 > m_vFile.size())
    {
        m_strError = "reference outside the file";
        return false;
    }
    const uint64_t uiCount = Get64(&m_vFile[rNode.m_uiPosition]);
    if (rNode.m_bData)
    {
        // Comparing with the bytes left, rather than adding the count to the position, keeps a
        // huge count from overflowing. In a 100-byte file, a block at 60 can hold 32 data bytes
        // or, as a group, 4 references.
        if (uiCount > m_vFile.size() - rNode.m_uiPosition - 8)
        {
            m_strError = "data block past the end";
            return false;
        }
        rNode.m_vBytes.assign(m_vFile.begin() + rNode.m_uiPosition + 8,
                              m_vFile.begin() + rNode.m_uiPosition + 8 + uiCount);
        return true;
    }
    if (uiCount > (m_vFile.size() - rNode.m_uiPosition - 8) / 8)
    {
        m_strError = "group past the end";
        return false;
    }
    // Sized once before the recursion, so the child nodes do not move afterwards and pointers to
    // them can be kept.
    rNode.m_vChildren.resize(uiCount);
    for (uint64_t i = 0; i < uiCount; ++i)
        if (!ReadNode(Get64(&m_vFile[rNode.m_uiPosition + 8 + 8 * i]), rNode.m_vChildren[i], nDepth + 1))
            return false;
    return true;
}

// Decodes a compound: its group holds one child group per property, in header order, followed by
// one data block with all the headers. Nested compounds recurse.
bool CArchiveReader::ReadProperties(const SNode& rGroup, SProperty& rCompound)
{
    rCompound.m_pGroup = &rGroup;
    if (rGroup.m_bData)
    {
        m_strError = "compound property is a data block";
        return false;
    }
    // A compound without properties has no header block either.
    if (rGroup.m_vChildren.empty())
        return true;
    const SNode& rHeaders = rGroup.m_vChildren.back();
    if (!rHeaders.m_bData)
    {
        m_strError = "property headers missing";
        return false;
    }
    const std::vector<uint8_t>& v = rHeaders.m_vBytes;
    size_t uiPos = 0;
    size_t k = 0;
    while (uiPos < v.size())
    {
        uint32_t uiInfo = 0;
        if (!GetHint(v, uiPos, 2, uiInfo))
            break;
        SProperty p;
        // The low two bits give the kind: 0 compound, 1 scalar, 2 and 3 array. Kind 3 differs from
        // 2 by m_bScalarLike. For example, 0x0ff038a6 is an array with hint 1, m_nPod 10, extent
        // 3, a constant value and inline metadata.
        p.m_nKind = (uiInfo & 3) == 0 ? 0 : (uiInfo & 3) == 1 ? 1 : 2;
        p.m_bScalarLike = (uiInfo & 1) != 0;
        const int nHint = static_cast<int>((uiInfo & 0xc) >> 2);
        bool bOk = true;
        if (p.m_nKind != 0)
        {
            p.m_nPod = static_cast<int>((uiInfo & 0xf0) >> 4);
            p.m_nExtent = static_cast<int>((uiInfo & 0xff000) >> 12);
            p.m_bHomogenous = (uiInfo & 0x400) != 0;
            // The optional fields follow in a fixed order, and each read moves uiPos, so these
            // reads cannot be reordered. Once one fails, bOk skips the rest.
            bOk = bOk && GetHint(v, uiPos, nHint, p.m_uiNumSamples);
            if (uiInfo & 0x200)
            {
                bOk = bOk && GetHint(v, uiPos, nHint, p.m_uiFirstChanged);
                bOk = bOk && GetHint(v, uiPos, nHint, p.m_uiLastChanged);
            }
            else if (uiInfo & 0x800)
                p.m_uiFirstChanged = p.m_uiLastChanged = 0;
            else
            {
                // With neither flag set, every sample from 1 to the last counts as changed, so all
                // are stored.
                p.m_uiFirstChanged = 1;
                p.m_uiLastChanged = p.m_uiNumSamples - 1;
            }
            if (uiInfo & 0x100)
                bOk = bOk && GetHint(v, uiPos, nHint, p.m_uiTimeSampling);
        }
        uint32_t uiName = 0;
        bOk = bOk && GetHint(v, uiPos, nHint, uiName) && uiName > 0 && uiPos + uiName <= v.size();
        if (!bOk)
        {
            m_strError = "truncated property header";
            return false;
        }
        p.m_strName.assign(v.begin() + uiPos, v.begin() + uiPos + uiName);
        uiPos += uiName;
        // Index 0 means no metadata and 0xff means the text follows inline. Any other index is
        // refused.
        const uint32_t uiMetaIndex = (uiInfo & 0xff00000) >> 20;
        if (uiMetaIndex == 0xff)
        {
            uint32_t uiMeta = 0;
            if (!GetHint(v, uiPos, nHint, uiMeta) || uiPos + uiMeta > v.size())
            {
                m_strError = "truncated property metadata";
                return false;
            }
            p.m_mapMeta = ParseMeta(std::string(v.begin() + uiPos, v.begin() + uiPos + uiMeta));
            uiPos += uiMeta;
        }
        else if (uiMetaIndex != 0)
        {
            m_strError = "indexed property metadata not expected";
            return false;
        }
        // The last child is the header block, so k must stay below it.
        if (k + 1 >= rGroup.m_vChildren.size() || rGroup.m_vChildren[k].m_bData)
        {
            m_strError = "property [" + p.m_strName + "] has no group";
            return false;
        }
        const SNode& rChild = rGroup.m_vChildren[k];
        if (p.m_nKind == 0)
        {
            if (!ReadProperties(rChild, p))
                return false;
        }
        else
        {
            p.m_pGroup = &rChild;
            const size_t uiStored = p.StoredSamples();
            // A changed range stores sample 0 plus the samples from first to last: 3 to 5 gives 5
            // - 3 + 2 = 4. SampleBytes relies on this same layout.
            const size_t uiExpected =
                p.m_uiNumSamples == 0 ? 0
                : (p.m_uiFirstChanged == 0 && p.m_uiLastChanged == 0) ? 1
                                                                       : p.m_uiLastChanged - p.m_uiFirstChanged + 2;
            if (uiStored != uiExpected || (p.m_nKind == 2 && rChild.m_vChildren.size() % 2 != 0))
            {
                m_strError = "property [" + p.m_strName + "] stores " + std::to_string(uiStored) +
                             " samples, its header asks for " + std::to_string(uiExpected);
                return false;
            }
        }
        rCompound.m_vChildren.push_back(std::move(p));
        ++k;
    }
    // Catches child groups that no header describes.
    if (k + 1 != rGroup.m_vChildren.size())
    {
        m_strError = "property count does not match the group";
        return false;
    }
    return true;
}

// Decodes an object group: the first child holds the properties, the last the headers of the child
// objects, and those between are the child objects in header order. rObject's full name must be
// set beforehand, as child paths are built from it.
bool CArchiveReader::ReadObject(const SNode& rGroup, SObject& rObject)
{
    if (rGroup.m_bData || rGroup.m_vChildren.size() < 2 || !rGroup.m_vChildren.back().m_bData ||
        rGroup.m_vChildren.front().m_bData)
    {
        m_strError = "object group of [" + rObject.m_strFullName + "] is malformed";
        return false;
    }
    if (!ReadProperties(rGroup.m_vChildren.front(), rObject.m_sProperties))
        return false;
    const std::vector<uint8_t>& v = rGroup.m_vChildren.back().m_vBytes;
    if (v.size() < 32)
    {
        m_strError = "object headers without hashes";
        return false;
    }
    // The last 32 bytes are hashes, not headers, so parsing stops before them.
    const size_t uiEnd = v.size() - 32;
    size_t uiPos = 0;
    // Child 0 is the property group, so child objects start at 1.
    size_t k = 1;
    while (uiPos < uiEnd)
    {
        SObject o;
        uint32_t uiName = 0, uiMetaIndex = 0;
        if (!GetHint(v, uiPos, 2, uiName) || uiPos + uiName > uiEnd)
        {
            m_strError = "truncated object header";
            return false;
        }
        o.m_strName.assign(v.begin() + uiPos, v.begin() + uiPos + uiName);
        uiPos += uiName;
        if (!GetHint(v, uiPos, 0, uiMetaIndex))
        {
            m_strError = "truncated object header";
            return false;
        }
        if (uiMetaIndex == 0xff)
        {
            uint32_t uiMeta = 0;
            if (!GetHint(v, uiPos, 2, uiMeta) || uiPos + uiMeta > uiEnd)
            {
                m_strError = "truncated object metadata";
                return false;
            }
            o.m_mapMeta = ParseMeta(std::string(v.begin() + uiPos, v.begin() + uiPos + uiMeta));
            uiPos += uiMeta;
        }
        else if (uiMetaIndex != 0)
        {
            m_strError = "indexed object metadata not expected";
            return false;
        }
        // The top object's name is already "/", so it is left out to get "/a" rather than "//a". A
        // child b of that becomes "/a/b".
        o.m_strFullName = (rObject.m_strFullName == "/" ? "" : rObject.m_strFullName) + "/" + o.m_strName;
        if (k + 1 >= rGroup.m_vChildren.size())
        {
            m_strError = "object [" + o.m_strName + "] has no group";
            return false;
        }
        if (!ReadObject(rGroup.m_vChildren[k], o))
            return false;
        rObject.m_vChildren.push_back(std::move(o));
        ++k;
    }
    if (k + 1 != rGroup.m_vChildren.size())
    {
        m_strError = "object count does not match the group";
        return false;
    }
    return true;
}

bool CArchiveReader::Load(const std::string& strPath)
{
    std::ifstream cFile(strPath, std::ios::binary);
    if (!cFile)
    {
        m_strError = "cannot open " + strPath;
        return false;
    }
    m_vFile.assign(std::istreambuf_iterator<char>(cFile), std::istreambuf_iterator<char>());
    // 16 bytes cover the magic, the frozen flag at byte 5, the version at 6 and 7, and the root
    // reference at 8 to 15.
    if (m_vFile.size() < 16 || std::memcmp(m_vFile.data(), "Ogawa", 5) != 0)
    {
        m_strError = "no Ogawa header";
        return false;
    }
    if (m_vFile[5] != 0xff)
    {
        m_strError = "archive not frozen";
        return false;
    }
    if (m_vFile[6] != 0 || m_vFile[7] != 1)
    {
        m_strError = "unknown Ogawa version";
        return false;
    }
    // Cleared because ReadNode fills in a node without resetting it. Properties from an earlier
    // load point into the old tree and must not be used after this.
    m_sRoot = SNode();
    if (!ReadNode(Get64(&m_vFile[8]), m_sRoot, 0))
        return false;
    const std::vector<SNode>& c = m_sRoot.m_vChildren;
    // Checks the kind of the first six children before they are used by index. The two version
    // blocks must be exactly 4 bytes, which the copies below rely on. Child 5 is only checked for
    // its kind.
    if (m_sRoot.m_bData || c.size() < 6 || !c[0].m_bData || !c[1].m_bData || c[2].m_bData || !c[3].m_bData ||
        !c[4].m_bData || !c[5].m_bData || c[0].m_vBytes.size() != 4 || c[1].m_vBytes.size() != 4)
    {
        m_strError = "root group is not an Alembic archive";
        return false;
    }
    std::memcpy(&m_nArchiveVersion, c[0].m_vBytes.data(), 4);
    std::memcpy(&m_nLibraryVersion, c[1].m_vBytes.data(), 4);
    m_mapArchiveMeta = ParseMeta(std::string(c[3].m_vBytes.begin(), c[3].m_vBytes.end()));
    m_vTimeSamplings.clear();
    const std::vector<uint8_t>& t = c[4].m_vBytes;
    size_t uiPos = 0;
    // Each entry is a 4-byte sample maximum, an 8-byte cycle time, a 4-byte count and that many
    // 8-byte times. An entry with one time takes 24 bytes.
    while (uiPos < t.size())
    {
        STimeSampling s;
        uint32_t uiTimes = 0;
        if (!GetHint(t, uiPos, 2, s.m_uiMaxSamples) || uiPos + 8 > t.size())
        {
            m_strError = "truncated time sampling";
            return false;
        }
        std::memcpy(&s.m_dTimePerCycle, &t[uiPos], 8);
        uiPos += 8;
        if (!GetHint(t, uiPos, 2, uiTimes) || uiPos + 8ull * uiTimes > t.size())
        {
            m_strError = "truncated time sampling";
            return false;
        }
        s.m_vTimes.resize(uiTimes);
        std::memcpy(s.m_vTimes.data(), &t[uiPos], 8ull * uiTimes);
        uiPos += 8ull * uiTimes;
        m_vTimeSamplings.push_back(s);
    }
    // ReadObject appends children, so it needs a fresh object. The name and path are set here
    // because the file's headers describe child objects only.
    m_sTop = SObject();
    m_sTop.m_strName = "ABC";
    m_sTop.m_strFullName = "/";
    if (!ReadObject(c[2], m_sTop))
        return false;
    return true;
}

} // namespace abctest
