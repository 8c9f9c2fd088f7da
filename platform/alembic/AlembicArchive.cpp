/*
 * Builds an Alembic scene as a tree in memory and writes it into an Ogawa file. Open stores the
 * version entries and makes the top object, under which callers create objects and properties.
 * Sample bytes go to the file as soon as they are set, and a property keeps only the references to
 * them, its counts and the key of its last stored sample. Close then walks the tree and writes
 * children before parents, since a group lists the references of its children. Misuse throws
 * std::runtime_error, while Open and Close report failure by answering false.
 */
#include "platform/alembic/AlembicArchive.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace abc
{
namespace
{
// The file version of the Ogawa archive layout and the library version it corresponds to.
constexpr int32_t c_nArchiveVersion = 0;
constexpr int32_t c_nLibraryVersion = 10812;

// Appends the number low byte first in 1, 2 or 4 bytes for hint 0, 1 or 2: 300 with hint 1 becomes
// 0x2C 0x01. Higher bytes are dropped without notice, so the caller picks a hint wide enough for
// the value.
void Push32(std::vector<uint8_t>& v, uint32_t x, int nHint)
{
    const int nBytes = nHint == 0 ? 1 : nHint == 1 ? 2 : 4;
    for (int i = 0; i < nBytes; ++i)
        v.push_back(static_cast<uint8_t>((x >> (8 * i)) & 0xFF));
}

void PushDouble(std::vector<uint8_t>& v, double d)
{
    uint8_t a[8];
    std::memcpy(a, &d, 8);
    v.insert(v.end(), a, a + 8);
}

void PushText(std::vector<uint8_t>& v, const std::string& s)
{
    v.insert(v.end(), s.begin(), s.end());
}

// The count has to lie between 1 and 63, because a shift by 64 is undefined; the callers pass 27,
// 31 and 33.
uint64_t Rotl(uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

// The 64-bit finaliser of MurmurHash3. Each step can be undone, so different inputs keep different
// results, and zero stays zero.
uint64_t Mix(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}
} // namespace

// Bytes of one value. Strings fall to the default and give 0, as their length varies; the string
// setters therefore work out their sizes themselves.
size_t PodSize(EPod ePod)
{
    switch (ePod)
    {
    case ePodBool:
    case ePodUint8:
    case ePodInt8:
        return 1;
    case ePodUint16:
    case ePodInt16:
    case ePodFloat16:
        return 2;
    case ePodUint32:
    case ePodInt32:
    case ePodFloat32:
        return 4;
    case ePodUint64:
    case ePodInt64:
    case ePodFloat64:
        return 8;
    default:
        return 0;
    }
}

// The table is indexed by the enum value, so its order has to follow EPod with the string type
// last; larger values give an empty text.
const char* PodName(EPod ePod)
{
    static const char* const s_aszNames[] = {"bool_t",   "uint8_t",  "int8_t",    "uint16_t",  "int16_t",
                                             "uint32_t", "int32_t",  "uint64_t",  "int64_t",   "float16_t",
                                             "float32_t", "float64_t", "string"};
    return ePod <= ePodString ? s_aszNames[ePod] : "";
}

// Joins the pairs with semicolons and none at the end, as in "a=1;b=2". An empty map gives an
// empty text, which the header writers take to mean that there is no metadata.
std::string SerializeMetaData(const TMetaData& mapMeta)
{
    std::string s;
    for (const auto& [strKey, strValue] : mapMeta)
    {
        if (!s.empty())
            s += ';';
        s += strKey + "=" + strValue;
    }
    return s;
}

// Looks through the direct children only. The result stays owned by this property, and null means
// the name is free, which is how AddProperty detects duplicates.
SAbcProperty* SAbcProperty::Find(const std::string& strName) const
{
    for (const auto& pChild : m_vChildren)
        if (pChild->m_strName == strName)
            return pChild.get();
    return nullptr;
}

SAbcObject* SAbcObject::Find(const std::string& strName) const
{
    for (const auto& pChild : m_vChildren)
        if (pChild->m_strName == strName)
            return pChild.get();
    return nullptr;
}

// Makes the 128-bit key by which StoreSample recognises a repeated sample and which is stored in
// front of the sample's bytes. Whole 16-byte blocks are mixed first, then the rest padded with
// zeros: 20 bytes give one block and a tail of 4 bytes and 12 zeros.
void CAlembicArchive::HashBytes(const void* pData, size_t uiSize, uint64_t auiOut[2])
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // The size enters both starting values, so that inputs which the padding makes alike, such as
    // three and five zero bytes, start out differently.
    uint64_t h1 = 0x9e3779b97f4a7c15ull ^ uiSize;
    uint64_t h2 = 0x6a09e667f3bcc909ull ^ (uiSize * 31);
    const uint64_t c1 = 0x87c37b91114253d5ull, c2 = 0x4cf5ad432745937full;
    size_t i = 0;
    for (; i + 16 <= uiSize; i += 16)
    {
        uint64_t k1, k2;
        std::memcpy(&k1, p + i, 8);
        std::memcpy(&k2, p + i + 8, 8);
        k1 *= c1;
        k1 = Rotl(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl(h1, 27) + h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= c2;
        k2 = Rotl(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        h2 = Rotl(h2, 31) + h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    uint8_t acTail[16] = {};
    // An empty sample may come without storage (an empty vector's data): no tail to copy.
    if (uiSize > i)
        std::memcpy(acTail, p + i, uiSize - i);
    // When the size is a multiple of 16 the tail is all zeros, both products are zero and the two
    // halves pass through unchanged.
    uint64_t k1, k2;
    std::memcpy(&k1, acTail, 8);
    std::memcpy(&k2, acTail + 8, 8);
    h1 ^= Rotl(k1 * c1, 31) * c2;
    h2 ^= Rotl(k2 * c2, 33) * c1;
    // Adding the halves to each other before and after the final mixing makes both results depend
    // on the whole input.
    h1 += h2;
    h2 += h1;
    h1 = Mix(h1);
    h2 = Mix(h2);
    h1 += h2;
    h2 += h1;
    auiOut[0] = h1;
    auiOut[1] = h2;
}

CAlembicArchive::CAlembicArchive() = default;

// An archive still open is finished here. No exception may leave a destructor, so a failure gives
// the file up instead.
CAlembicArchive::~CAlembicArchive()
{
    if (IsValid())
    {
        try
        {
            Close();
        }
        catch (const std::exception&)
        {
            m_cFile.Abandon();
        }
    }
}

// When the file cannot be opened, the earlier state of the archive is left alone. Otherwise the
// tables start afresh with time sampling 0, one unit per cycle from time 0, which compounds use
// too.
bool CAlembicArchive::Open(const std::string& strPath, const TMetaData& mapMeta)
{
    if (!m_cFile.Open(strPath))
        return false;
    m_mapMeta = mapMeta;
    m_mapMeta["_ai_AlembicVersion"] = "Grovix Ogawa writer 1.8.12";
    m_vTimeSamplings.assign(1, {1.0, 0.0});
    // Runs parallel to m_vTimeSamplings, one count for each sampling; the two have to grow
    // together.
    m_vMaxSamples.assign(1, 0);
    m_vRootChildren.clear();
    // The versions are the first two entries of the root group, and Close relies on finding them
    // there.
    m_vRootChildren.push_back(m_cFile.AddData(&c_nArchiveVersion, 4));
    m_vRootChildren.push_back(m_cFile.AddData(&c_nLibraryVersion, 4));
    m_pTop = std::make_unique<SAbcObject>();
    m_pTop->m_strName = "ABC";
    m_pTop->m_strFullName = "/";
    return true;
}

// Answers the index of an equal sampling when there is one, so the same rate and start share an
// entry. The doubles are compared exactly: a start that differs by rounding gets its own entry.
uint32_t CAlembicArchive::AddTimeSampling(double dTimePerCycle, double dStart)
{
    for (size_t i = 0; i < m_vTimeSamplings.size(); ++i)
        if (m_vTimeSamplings[i].first == dTimePerCycle && m_vTimeSamplings[i].second == dStart)
            return static_cast<uint32_t>(i);
    m_vTimeSamplings.emplace_back(dTimePerCycle, dStart);
    m_vMaxSamples.push_back(0);
    return static_cast<uint32_t>(m_vTimeSamplings.size() - 1);
}

// The slash is refused because it separates the parts of an object's full name. The caller says
// whether the name is taken, since objects and properties keep separate child lists.
void CAlembicArchive::CheckName(const std::string& strName, bool bTaken) const
{
    if (strName.empty())
        throw std::runtime_error("An Alembic object or property needs a name.");
    if (strName.find('/') != std::string::npos)
        throw std::runtime_error("The Alembic name [" + strName + "] holds a \"/\".");
    if (bTaken)
        throw std::runtime_error("The Alembic name [" + strName + "] is taken.");
}

// The parent owns the new object. The returned pointer survives further siblings, as the list
// holds pointers to separately allocated objects, but it ends with the tree in Close.
SAbcObject* CAlembicArchive::CreateObject(SAbcObject* pParent, const std::string& strName,
                                          const TMetaData& mapMeta)
{
    if (pParent == nullptr)
        throw std::runtime_error("An Alembic object needs a parent.");
    CheckName(strName, pParent->Find(strName) != nullptr);
    auto pObject = std::make_unique<SAbcObject>();
    pObject->m_strName = strName;
    // The top object's "/" is left out so that slashes do not double: "tree" under the top is
    // "/tree", and "leaf" below that is "/tree/leaf".
    pObject->m_strFullName = (pParent->m_strFullName == "/" ? "" : pParent->m_strFullName) + "/" + strName;
    pObject->m_mapMeta = mapMeta;
    pParent->m_vChildren.push_back(std::move(pObject));
    return pParent->m_vChildren.back().get();
}

// The common path of the three creators. All checks come before the property is made, so a throw
// leaves the tree as it was. The sampling index is checked here because CollectMaxSamples later
// uses it unchecked.
SAbcProperty* CAlembicArchive::AddProperty(SAbcProperty* pParent, const std::string& strName,
                                           const TMetaData& mapMeta, EPropertyKind eKind, EPod ePod,
                                           uint32_t uiExtent, uint32_t uiTimeSampling)
{
    if (pParent == nullptr || pParent->m_eKind != eCompoundProperty)
        throw std::runtime_error("An Alembic property needs a compound parent.");
    CheckName(strName, pParent->Find(strName) != nullptr);
    if (uiTimeSampling >= m_vTimeSamplings.size())
        throw std::runtime_error("Unknown Alembic time sampling.");
    auto pProperty = std::make_unique<SAbcProperty>();
    pProperty->m_strName = strName;
    pProperty->m_mapMeta = mapMeta;
    pProperty->m_eKind = eKind;
    pProperty->m_ePod = ePod;
    pProperty->m_uiExtent = uiExtent;
    pProperty->m_uiTimeSampling = uiTimeSampling;
    pParent->m_vChildren.push_back(std::move(pProperty));
    return pParent->m_vChildren.back().get();
}

SAbcProperty* CAlembicArchive::CreateCompound(SAbcProperty* pParent, const std::string& strName,
                                              const TMetaData& mapMeta)
{
    // The type, extent and sampling only fill the parameters: a compound's header carries none of
    // them.
    return AddProperty(pParent, strName, mapMeta, eCompoundProperty, ePodUint8, 0, 0);
}

SAbcProperty* CAlembicArchive::CreateScalar(SAbcProperty* pParent, const std::string& strName,
                                            const TMetaData& mapMeta, EPod ePod, uint32_t uiExtent,
                                            uint32_t uiTimeSampling)
{
    return AddProperty(pParent, strName, mapMeta, eScalarProperty, ePod, uiExtent, uiTimeSampling);
}

SAbcProperty* CAlembicArchive::CreateArray(SAbcProperty* pParent, const std::string& strName,
                                           const TMetaData& mapMeta, EPod ePod, uint32_t uiExtent,
                                           uint32_t uiTimeSampling)
{
    return AddProperty(pParent, strName, mapMeta, eArrayProperty, ePod, uiExtent, uiTimeSampling);
}

// The sampling is read only when Close counts and writes the headers, so it may still change after
// samples were stored.
void CAlembicArchive::SetTimeSampling(SAbcProperty* pProperty, uint32_t uiTimeSampling)
{
    if (uiTimeSampling >= m_vTimeSamplings.size())
        throw std::runtime_error("Unknown Alembic time sampling.");
    pProperty->m_uiTimeSampling = uiTimeSampling;
}

// Adds one sample, writing its bytes only when they differ from the last stored ones. Repeats
// merely raise the count, and references for them are filled in once a later sample differs. The
// samples A A B B C leave the references A B B C, with first change 2 and last change 4: the early
// repeats of A and any repeats at the end need no reference, as the two indices cover them.
void CAlembicArchive::StoreSample(SAbcProperty* p, const void* pBytes, uint64_t uiBytes, uint64_t uiPoints)
{
    if (!IsValid())
        throw std::runtime_error("The Alembic archive is not open.");
    uint64_t auiKey[2] = {0, 0};
    HashBytes(pBytes, uiBytes, auiKey);
    // The first sample has nothing to match and is stored in any case. Size and element count have
    // to agree besides the key.
    const bool bSame = p->m_uiNumSamples > 0 && auiKey[0] == p->m_auiKey[0] && auiKey[1] == p->m_auiKey[1] &&
                       uiBytes == p->m_uiKeyBytes && uiPoints == p->m_uiPreviousPoints;
    if (!bSame)
    {
        // Samples repeated since the last stored one are stored as references to it.
        if (p->m_uiFirstChanged != 0)
            for (uint32_t i = p->m_uiLastChanged + 1; i < p->m_uiNumSamples; ++i)
            {
                p->m_vStored.push_back(p->m_uiPreviousData);
                // An array has two references per sample, data and then dimensions, and repeats
                // have to keep that pairing.
                if (p->m_eKind == eArrayProperty)
                    p->m_vStored.push_back(p->m_uiPreviousDims);
            }
        uint64_t uiData = COgawaWriter::c_uiEmptyData;
        // An empty sample gets the writer's empty-data reference and no block, so not even its key
        // is stored.
        if (uiBytes > 0)
        {
            uint8_t acKey[16];
            std::memcpy(acKey, auiKey, 16);
            uiData = m_cFile.AddData({acKey, pBytes}, {16, uiBytes});
        }
        p->m_vStored.push_back(uiData);
        p->m_uiPreviousData = uiData;
        if (p->m_eKind == eArrayProperty)
        {
            // Numeric arrays of one dimension leave their length to the data size; strings cannot.
            uint64_t uiDims = COgawaWriter::c_uiEmptyData;
            // The bytes of a string array do not tell its length without a scan for terminators,
            // so the count is stored as 8 bytes.
            if (p->m_ePod == ePodString)
                uiDims = m_cFile.AddData(&uiPoints, 8);
            p->m_vStored.push_back(uiDims);
            p->m_uiPreviousDims = uiDims;
            if (uiPoints != 1)
                p->m_bScalarLike = false;
            if (p->m_uiNumSamples > 0 && uiPoints != p->m_uiPreviousPoints)
                p->m_bHomogenous = false;
        }
        // The very first sample sets this to 0 again, so 0 goes on meaning that nothing has
        // changed until a differing sample puts in its own index.
        if (p->m_uiFirstChanged == 0)
            p->m_uiFirstChanged = p->m_uiNumSamples;
        p->m_uiLastChanged = p->m_uiNumSamples;
        p->m_auiKey[0] = auiKey[0];
        p->m_auiKey[1] = auiKey[1];
        p->m_uiKeyBytes = uiBytes;
        p->m_uiPreviousPoints = uiPoints;
    }
    ++p->m_uiNumSamples;
}

// The buffer has to hold one value for each unit of the extent: a 32-bit float with extent 16
// reads 64 bytes.
void CAlembicArchive::SetScalar(SAbcProperty* p, const void* pValues)
{
    if (p->m_eKind != eScalarProperty || p->m_ePod == ePodString)
        throw std::runtime_error("[" + p->m_strName + "] is not a numeric scalar property.");
    StoreSample(p, pValues, PodSize(p->m_ePod) * p->m_uiExtent, 1);
}

void CAlembicArchive::SetScalarString(SAbcProperty* p, const std::string& strValue)
{
    if (p->m_eKind != eScalarProperty || p->m_ePod != ePodString)
        throw std::runtime_error("[" + p->m_strName + "] is not a string scalar property.");
    if (strValue.find('\0') != std::string::npos)
        throw std::runtime_error("A string value holds a NUL character.");
    // The terminator belongs to the sample, so an empty string is one zero byte and still gets a
    // block.
    const std::string strBytes = strValue + std::string(1, '\0');
    StoreSample(p, strBytes.data(), strBytes.size(), 1);
}

// Points count whole elements, not single values: 3 points of 32-bit floats with extent 3 read 3 *
// 4 * 3 = 36 bytes, stored as 52 with the key.
void CAlembicArchive::SetArray(SAbcProperty* p, const void* pValues, uint64_t uiPoints)
{
    if (p->m_eKind != eArrayProperty || p->m_ePod == ePodString)
        throw std::runtime_error("[" + p->m_strName + "] is not a numeric array property.");
    StoreSample(p, pValues, uiPoints * PodSize(p->m_ePod) * p->m_uiExtent, uiPoints);
}

// Packs the strings one after another, each with its terminator: "a" and "bc" give 5 bytes and a
// count of 2. A NUL inside a string would split it in two for a reader, hence the throw.
void CAlembicArchive::SetArrayStrings(SAbcProperty* p, const std::vector<std::string>& vValues)
{
    if (p->m_eKind != eArrayProperty || p->m_ePod != ePodString)
        throw std::runtime_error("[" + p->m_strName + "] is not a string array property.");
    std::string strBytes;
    for (const std::string& s : vValues)
    {
        if (s.find('\0') != std::string::npos)
            throw std::runtime_error("A string value holds a NUL character.");
        strBytes += s;
        strBytes += '\0';
    }
    StoreSample(p, strBytes.data(), strBytes.size(), vValues.size());
}

// Repeats the last sample without hashing any data. The count alone records it, and StoreSample
// later treats it like a repeat it found itself.
void CAlembicArchive::SetFromPrevious(SAbcProperty* p)
{
    if (p->m_eKind == eCompoundProperty || p->m_uiNumSamples == 0)
        throw std::runtime_error("[" + p->m_strName + "] has no sample to repeat.");
    ++p->m_uiNumSamples;
}

// Raises the sampling's count to that of its longest property. Compounds hold no samples and only
// pass the call on to their children.
void CAlembicArchive::CollectMaxSamples(const SAbcProperty& rProperty)
{
    if (rProperty.m_eKind == eCompoundProperty)
    {
        for (const auto& pChild : rProperty.m_vChildren)
            CollectMaxSamples(*pChild);
        return;
    }
    // Every sample set counts, also those that repeat the first: the time range covers them all.
    uint32_t& rMax = m_vMaxSamples[rProperty.m_uiTimeSampling];
    rMax = std::max(rMax, rProperty.m_uiNumSamples);
}

void CAlembicArchive::CollectMaxSamples(const SAbcObject& rObject)
{
    CollectMaxSamples(rObject.m_sProperties);
    for (const auto& pChild : rObject.m_vChildren)
        CollectMaxSamples(*pChild);
}

// Writes the children's groups in order and then one data block with their headers in the same
// order, which is how a reader matches the two. An empty compound becomes an empty group without a
// header block.
uint64_t CAlembicArchive::WriteCompound(const SAbcProperty& rCompound)
{
    std::vector<uint64_t> vChildren;
    std::vector<uint8_t> vHeaders;
    for (const auto& pChild : rCompound.m_vChildren)
    {
        const SAbcProperty& p = *pChild;
        vChildren.push_back(p.m_eKind == eCompoundProperty ? WriteCompound(p) : m_cFile.AddGroup(p.m_vStored));

        const std::string strMeta = SerializeMetaData(p.m_mapMeta);
        // One width serves all numbers of a header, so the largest decides: up to 255 takes 1
        // byte, 256 to 65535 takes 2, and more takes 4. The info word holds the hint and is
        // therefore always 4 bytes itself.
        uint32_t uiMax = std::max<uint32_t>(static_cast<uint32_t>(strMeta.size()),
                                            static_cast<uint32_t>(p.m_strName.size()));
        uiMax = std::max(uiMax, p.m_uiNumSamples);
        uiMax = std::max(uiMax, p.m_uiTimeSampling);
        const int nHint = uiMax > 255 && uiMax < 65536 ? 1 : uiMax >= 65536 ? 2 : 0;
        uint32_t uiInfo = (static_cast<uint32_t>(nHint) << 2) & 0x000c;
        // 0xff says that the metadata text follows in this header, 0 that there is none.
        const uint32_t uiMetaIndex = strMeta.empty() ? 0 : 0xff;
        uiInfo |= (uiMetaIndex << 20) & 0xff00000;
        bool bFirstLast = false;
        if (p.m_eKind != eCompoundProperty)
        {
            // The low two bits hold the kind. Bit 0 is also set for an array as long as no stored
            // sample had an element count other than one.
            uiInfo |= static_cast<uint32_t>(p.m_eKind) & 0x0003;
            if (p.m_eKind == eArrayProperty && p.m_bScalarLike)
                uiInfo |= 1;
            uiInfo |= (static_cast<uint32_t>(p.m_ePod) << 4) & 0x00f0;
            if (p.m_uiTimeSampling != 0)
                uiInfo |= 0x0100;
            // Both indices at 0 mean that one stored sample serves the whole range. The indices
            // are written only when they cannot be inferred: A B C changes from 1 up to its last
            // sample 2 and omits them, while A A B B C has to write 2 and 4.
            if (p.m_uiFirstChanged == 0 && p.m_uiLastChanged == 0)
                uiInfo |= 0x0800;
            else if (p.m_uiFirstChanged != 1 || p.m_uiLastChanged != p.m_uiNumSamples - 1)
            {
                uiInfo |= 0x0200;
                bFirstLast = true;
            }
            // The extent has eight bits, so it can be 255 at most; an extent of 3 adds 0x3000.
            uiInfo |= (p.m_uiExtent << 12) & 0xff000;
            if (p.m_bHomogenous)
                uiInfo |= 0x0400;
            Push32(vHeaders, uiInfo, 2);
            Push32(vHeaders, p.m_uiNumSamples, nHint);
            if (bFirstLast)
            {
                Push32(vHeaders, p.m_uiFirstChanged, nHint);
                Push32(vHeaders, p.m_uiLastChanged, nHint);
            }
            if (p.m_uiTimeSampling != 0)
                Push32(vHeaders, p.m_uiTimeSampling, nHint);
        }
        else
            Push32(vHeaders, uiInfo, 2);
        Push32(vHeaders, static_cast<uint32_t>(p.m_strName.size()), nHint);
        PushText(vHeaders, p.m_strName);
        if (uiMetaIndex == 0xff)
        {
            Push32(vHeaders, static_cast<uint32_t>(strMeta.size()), nHint);
            PushText(vHeaders, strMeta);
        }
    }
    if (!vHeaders.empty())
        vChildren.push_back(m_cFile.AddData(vHeaders.data(), vHeaders.size()));
    return m_cFile.AddGroup(vChildren);
}

// The group holds the properties first, then the child objects, then the block of the children's
// headers, so an object with two children has four entries. The recursion writes each child's
// group before this one.
uint64_t CAlembicArchive::WriteObject(const SAbcObject& rObject)
{
    std::vector<uint64_t> vChildren;
    vChildren.push_back(WriteCompound(rObject.m_sProperties));
    std::vector<uint8_t> vHeaders;
    for (const auto& pChild : rObject.m_vChildren)
    {
        vChildren.push_back(WriteObject(*pChild));
        // Lengths take the full 4 bytes here, since an object header has no info word that could
        // name a smaller width.
        Push32(vHeaders, static_cast<uint32_t>(pChild->m_strName.size()), 2);
        PushText(vHeaders, pChild->m_strName);
        const std::string strMeta = SerializeMetaData(pChild->m_mapMeta);
        if (strMeta.empty())
            Push32(vHeaders, 0, 0);
        else
        {
            Push32(vHeaders, 0xff, 0);
            Push32(vHeaders, static_cast<uint32_t>(strMeta.size()), 2);
            PushText(vHeaders, strMeta);
        }
    }
    // The properties and children hashes, which readers only report: left at zero.
    vHeaders.insert(vHeaders.end(), 32, 0);
    vChildren.push_back(m_cFile.AddData(vHeaders.data(), vHeaders.size()));
    return m_cFile.AddGroup(vChildren);
}

// Completes the file. The root entries have a fixed order: two versions, the object tree, the
// archive's metadata, the time samplings and the shared metadata. An exception on the way abandons
// the file and answers false.
bool CAlembicArchive::Close()
{
    if (!IsValid())
        return false;
    try
    {
        // The counts are taken from the finished tree, because properties may have gained samples
        // or changed their sampling until now.
        std::fill(m_vMaxSamples.begin(), m_vMaxSamples.end(), 0);
        CollectMaxSamples(*m_pTop);
        m_vRootChildren.resize(2);
        m_vRootChildren.push_back(WriteObject(*m_pTop));
        const std::string strMeta = SerializeMetaData(m_mapMeta);
        m_vRootChildren.push_back(m_cFile.AddData(strMeta.data(), strMeta.size()));
        std::vector<uint8_t> vTimes;
        // One entry takes 24 bytes: the largest sample count, the time per cycle, the number of
        // stored times, which is 1, and that start time.
        for (size_t i = 0; i < m_vTimeSamplings.size(); ++i)
        {
            Push32(vTimes, m_vMaxSamples[i], 2);
            PushDouble(vTimes, m_vTimeSamplings[i].first);
            Push32(vTimes, 1, 2);
            PushDouble(vTimes, m_vTimeSamplings[i].second);
        }
        m_vRootChildren.push_back(m_cFile.AddData(vTimes.data(), vTimes.size()));
        // The table of shared metadata stays empty, as the headers above write their own text and
        // refer to no index in it.
        m_vRootChildren.push_back(COgawaWriter::c_uiEmptyData);
        const uint64_t uiRoot = m_cFile.AddGroup(m_vRootChildren);
        // The tree is freed here, so object and property pointers handed out earlier must not be
        // used after Close.
        m_pTop.reset();
        return m_cFile.Close(uiRoot);
    }
    catch (const std::exception&)
    {
        m_cFile.Abandon();
        m_pTop.reset();
        return false;
    }
}

} // namespace abc
