/*
 * Decodes a chunked binary mesh file, and an XML material file, into plain structs. For the binary
 * form ReadCgfBytes reads the header and the chunk table, checks how the chunks are laid out, and
 * then hands known chunks to a decoder by type and version. Deviations are gathered as text in
 * m_vProblems and decoding goes on where it can, but it stops early when the header, the table or
 * a chunk reaches past the end. The decoders rely on those range checks. The XML reader answers
 * false for a structure it does not accept.
 */
#include "support/CgfReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// A little-endian cursor over the bytes from uiBegin up to uiEnd. It refers to the vector without
// copying it, so the vector must outlive it unchanged, and uiEnd must not exceed the vector's
// size, since reads are tested against uiEnd alone.
class CBytes
{
  public:
    CBytes(const std::vector<uint8_t>& v, size_t uiBegin, size_t uiEnd)
        : m_v(v), m_uiAt(uiBegin), m_uiEnd(uiEnd)
    {
    }
    bool Has(size_t n) const { return m_uiAt + n <= m_uiEnd; }
    size_t At() const { return m_uiAt; }
    // A read past the end gives 0, leaves the cursor in place and sets a flag that is never
    // cleared, so a decoder can read a run of fields and ask Short() once afterwards.
    uint8_t U8() { return Has(1) ? m_v[m_uiAt++] : (m_bShort = true, 0); }
    uint16_t U16()
    {
        // Separate statements fix the order of the two reads; the operands of one | expression
        // could be evaluated in either order.
        const uint16_t a = U8();
        const uint16_t b = U8();
        return static_cast<uint16_t>(a | (b << 8));
    }
    uint32_t U32()
    {
        uint32_t x = 0;
        // The bytes 45 07 00 00 (hex) give 0x745. The cast comes before the shift because a byte
        // promoted to int could overflow when shifted by 24.
        for (int i = 0; i < 4; ++i)
            x |= static_cast<uint32_t>(U8()) << (8 * i);
        return x;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32()
    {
        const uint32_t x = U32();
        float f = 0.0f;
        std::memcpy(&f, &x, 4);
        return f;
    }
    // A fixed field: the text up to its first NUL; bNulFilled tells whether everything after it is 0.
    std::string Fixed(size_t n, bool& bNulFilled)
    {
        // All n bytes are consumed whatever they hold, so the next field starts in its place. With
        // n = 4, a b 0 0 gives "ab" and true, a b 0 c gives "ab" and false, and a b c d gives all
        // four letters and false for lack of a terminator.
        std::string s;
        bool bEnded = false;
        bNulFilled = true;
        for (size_t i = 0; i < n; ++i)
        {
            const uint8_t c = U8();
            if (c == 0)
                bEnded = true;
            else if (bEnded)
                bNulFilled = false;
            else
                s += static_cast<char>(c);
        }
        if (!bEnded)
            bNulFilled = false;
        return s;
    }
    bool Short() const { return m_bShort; }

  private:
    const std::vector<uint8_t>& m_v;
    size_t m_uiAt;
    size_t m_uiEnd;
    bool m_bShort = false;
};

void Problem(SCgfReadFile& f, const std::string& strText)
{
    f.m_vProblems.push_back(strText);
}

void ReadMaterial(SCgfReadFile& f, const SCgfReadEntry& e)
{
    CBytes b(f.m_vBytes, e.m_uiOffset, size_t(e.m_uiOffset) + e.m_uiSize);
    SCgfReadMaterial m;
    m.m_uiChunk = e.m_uiId;
    bool bFilled = false;
    m.m_strName = b.Fixed(128, bFilled);
    if (!bFilled)
        Problem(f, "material name not NUL-terminated and NUL-filled: " + m.m_strName);
    m.m_nSubMaterials = b.I32();
    // A count of zero or less still has one physics entry, which makes a chunk of 128 + 4 + 4 =
    // 136 bytes. The Short() test below ends the loop when a huge count outruns the chunk.
    const int32_t nTypes = m.m_nSubMaterials > 0 ? m.m_nSubMaterials : 1;
    for (int32_t i = 0; i < nTypes && !b.Short(); ++i)
        m.m_vPhysics.push_back(b.I32());
    if (m.m_nSubMaterials > 0)
    {
        std::string strName;
        // Empty names are dropped, so a 0 b 0 0 gives the names a and b. Letters after the last
        // NUL stay in m_strNamesBlock but do not become a name.
        while (b.Has(1))
        {
            const char c = static_cast<char>(b.U8());
            m.m_strNamesBlock += c;
            if (c != '\0')
                strName += c;
            else if (!strName.empty())
            {
                m.m_vSubMaterialNames.push_back(strName);
                strName.clear();
            }
        }
        // The length is tested first because size() - 2 would wrap around on a shorter block and
        // make substr throw.
        if (m.m_strNamesBlock.size() < 2 ||
            m.m_strNamesBlock.substr(m.m_strNamesBlock.size() - 2) != std::string(2, '\0'))
            Problem(f, "names block of " + m.m_strName + " does not end with two NULs");
    }
    if (b.Short())
        Problem(f, "material chunk " + std::to_string(e.m_uiId) + " is short");
    else if (b.Has(1))
        Problem(f, "material chunk " + std::to_string(e.m_uiId) + " holds more than its fields");
    f.m_vMaterials.push_back(m);
}

void ReadMesh(SCgfReadFile& f, const SCgfReadEntry& e)
{
    CBytes b(f.m_vBytes, e.m_uiOffset, size_t(e.m_uiOffset) + e.m_uiSize);
    SCgfReadMesh m;
    m.m_uiChunk = e.m_uiId;
    m.m_uiFlags = b.U8();
    m.m_uiArrays = b.U8();
    m.m_uiReserved = b.U16();
    m.m_nVertices = b.I32();
    m.m_nTextureVertices = b.I32();
    m.m_nFaces = b.I32();
    m.m_nVertexAnimation = b.I32();
    const size_t v = m.m_nVertices > 0 ? size_t(m.m_nVertices) : 0;
    const size_t t = m.m_nTextureVertices > 0 ? size_t(m.m_nTextureVertices) : 0;
    const size_t nf = m.m_nFaces > 0 ? size_t(m.m_nFaces) : 0;
    // The 20 header bytes are followed by 24 per vertex (position and normal), 16 per face and 8
    // per texture vertex: 4 vertices, 2 faces and 4 texture vertices make 20 + 96 + 32 + 32 = 180.
    // The bits of m_uiArrays tested below add optional arrays per vertex.
    size_t uiExpected = 20 + 24 * v + 16 * nf + 8 * t;
    if (m.m_uiArrays & 4)
        uiExpected += 4 * v;
    if (m.m_uiArrays & 1)
        uiExpected += 3 * v;
    if (m.m_uiArrays & 2)
        uiExpected += v;
    // This check bounds the loops below: once the sizes agree, none of them can run past the
    // chunk. On a mismatch the mesh is stored with its header fields alone, so FindMesh can still
    // find it.
    if (uiExpected != e.m_uiSize)
    {
        Problem(f, "mesh chunk " + std::to_string(e.m_uiId) + " has " + std::to_string(e.m_uiSize) +
                       " bytes where its counts ask for " + std::to_string(uiExpected));
        f.m_vMeshes.push_back(m);
        return;
    }
    for (size_t i = 0; i < v; ++i)
    {
        // The elements of a braced list are evaluated left to right, unlike ordinary function
        // arguments, so the floats arrive in file order.
        m.m_vPositions.push_back({b.F32(), b.F32(), b.F32()});
        m.m_vNormals.push_back({b.F32(), b.F32(), b.F32()});
    }
    for (size_t i = 0; i < nf; ++i)
        m.m_vFaces.push_back({b.I32(), b.I32(), b.I32(), b.I32()});
    if (m.m_uiArrays & 4)
        for (size_t i = 0; i < v; ++i)
            m.m_vTopology.push_back(b.I32());
    for (size_t i = 0; i < t; ++i)
        m.m_vTexCoords.push_back({b.F32(), b.F32()});
    if (m.m_uiArrays & 1)
        for (size_t i = 0; i < v; ++i)
            m.m_vColors.push_back({b.U8(), b.U8(), b.U8()});
    if (m.m_uiArrays & 2)
        for (size_t i = 0; i < v; ++i)
            m.m_vAlpha.push_back(b.U8());
    for (const auto& face : m.m_vFaces)
        for (int k = 0; k < 3; ++k)
            if (face[k] < 0 || size_t(face[k]) >= v)
                Problem(f,
                        "mesh chunk " + std::to_string(e.m_uiId) + " has a face index outside its vertices");
    f.m_vMeshes.push_back(m);
}

void ReadNode(SCgfReadFile& f, const SCgfReadEntry& e)
{
    CBytes b(f.m_vBytes, e.m_uiOffset, size_t(e.m_uiOffset) + e.m_uiSize);
    SCgfReadNode n;
    n.m_uiChunk = e.m_uiId;
    bool bFilled = false;
    n.m_strName = b.Fixed(64, bFilled);
    if (!bFilled)
        Problem(f, "node name not NUL-terminated and NUL-filled: " + n.m_strName);
    n.m_nObject = b.I32();
    n.m_nParent = b.I32();
    n.m_nChildren = b.I32();
    n.m_nMaterial = b.I32();
    if (b.I32() != 0)
        Problem(f, "node " + n.m_strName + ": reserved word at 80 is not 0");
    for (float& x : n.m_afTransform)
        x = b.F32();
    for (int i = 0; i < 40; ++i)
        if (b.U8() != 0)
        {
            Problem(f, "node " + n.m_strName + ": reserved bytes at 148 are not 0");
            break;
        }
    for (int32_t& c : n.m_anControllers)
        c = b.I32();
    n.m_nPropertyLength = b.I32();
    if (b.Short())
        Problem(f, "node chunk " + std::to_string(e.m_uiId) + " is shorter than 204 bytes");
    // The property text follows the 204 fixed bytes and its NUL is counted in the length: a length
    // of 5 means four characters, the NUL and a chunk of 209 bytes.
    if (e.m_uiSize != 204u + static_cast<uint32_t>(std::max(n.m_nPropertyLength, 0)))
        Problem(f, "node " + n.m_strName + ": size " + std::to_string(e.m_uiSize) +
                       " does not match its property length");
    if (n.m_nPropertyLength > 0)
    {
        for (int32_t i = 0; i + 1 < n.m_nPropertyLength && b.Has(1); ++i)
            n.m_strProperties += static_cast<char>(b.U8());
        if (b.U8() != 0)
            Problem(f, "node " + n.m_strName + ": property text without its NUL");
    }
    f.m_vNodes.push_back(n);
}
} // namespace

const SCgfReadNode* SCgfReadFile::FindNode(const std::string& strName) const
{
    for (const SCgfReadNode& n : m_vNodes)
        if (n.m_strName == strName)
            return &n;
    return nullptr;
}

// Ids are compared as signed values, the type of a node's m_nObject. The pointer leads into
// m_vMeshes and is valid until that vector changes.
const SCgfReadMesh* SCgfReadFile::FindMesh(int32_t nChunk) const
{
    for (const SCgfReadMesh& m : m_vMeshes)
        if (static_cast<int32_t>(m.m_uiChunk) == nChunk)
            return &m;
    return nullptr;
}

const SCgfReadNode* SCgfReadFile::FindNodeByChunk(int32_t nChunk) const
{
    for (const SCgfReadNode& n : m_vNodes)
        if (static_cast<int32_t>(n.m_uiChunk) == nChunk)
            return &n;
    return nullptr;
}

std::string SCgfReadFile::Problems() const
{
    std::string s;
    for (const std::string& p : m_vProblems)
        s += p + "\n";
    return s;
}

// vBytes must not be f's own m_vBytes, because the reset empties that before the copy. The cursors
// refer to the copy in f.
void ReadCgfBytes(const std::vector<uint8_t>& vBytes, SCgfReadFile& f)
{
    f = SCgfReadFile();
    f.m_vBytes = vBytes;
    CBytes b(f.m_vBytes, 0, f.m_vBytes.size());
    for (int i = 0; i < 4; ++i)
        f.m_strSignature += static_cast<char>(b.U8());
    f.m_uiVersion = b.U32();
    f.m_uiChunkCount = b.U32();
    f.m_uiTableOffset = b.U32();
    if (b.Short())
    {
        Problem(f, "file shorter than its header");
        return;
    }
    // An entry takes 2 + 2 + 4 + 4 + 4 = 16 bytes. The values are widened first, since 16 times a
    // 32-bit count could wrap and pass the size test.
    const size_t uiTableEnd = size_t(f.m_uiTableOffset) + 16 * size_t(f.m_uiChunkCount);
    if (uiTableEnd > f.m_vBytes.size())
    {
        Problem(f, "chunk table beyond the end of the file");
        return;
    }
    CBytes t(f.m_vBytes, f.m_uiTableOffset, uiTableEnd);
    for (uint32_t i = 0; i < f.m_uiChunkCount; ++i)
    {
        SCgfReadEntry e;
        e.m_uiType = t.U16();
        e.m_uiVersion = t.U16();
        e.m_uiId = t.U32();
        e.m_uiSize = t.U32();
        e.m_uiOffset = t.U32();
        f.m_vEntries.push_back(e);
    }
    // The data area: chunk after chunk from the end of the table, each at a multiple of 4, followed
    // by zero bytes (one at least for an empty chunk) up to the next multiple of 4.
    size_t uiExpected = uiTableEnd;
    for (const SCgfReadEntry& e : f.m_vEntries)
    {
        const std::string strChunk = "chunk " + std::to_string(e.m_uiId);
        if (e.m_uiOffset != uiExpected)
            Problem(f, strChunk + " at " + std::to_string(e.m_uiOffset) + " instead of " +
                           std::to_string(uiExpected));
        if (e.m_uiOffset % 4 != 0)
            Problem(f, strChunk + " not at a multiple of 4");
        const size_t uiEnd = size_t(e.m_uiOffset) + e.m_uiSize;
        // A chunk of 5 bytes at 32 ends at 37 and is padded to 40; an empty one at 40 counts as
        // ending at 41 and is padded to 44.
        size_t uiPadded = uiEnd + (e.m_uiSize == 0 ? 1 : 0);
        uiPadded = (uiPadded + 3) / 4 * 4;
        // Returning here keeps the decoders from seeing a chunk outside the file; no material,
        // mesh or node is stored in that case.
        if (uiPadded > f.m_vBytes.size())
        {
            Problem(f, strChunk + " runs beyond the end of the file");
            return;
        }
        for (size_t k = uiEnd; k < uiPadded; ++k)
            if (f.m_vBytes[k] != 0)
                Problem(f, strChunk + " padding byte at " + std::to_string(k) + " is not 0");
        // Continues from where the chunk really lies, so one misplaced chunk does not make all the
        // later ones look misplaced.
        uiExpected = uiPadded;
    }
    if (uiExpected != f.m_vBytes.size())
        Problem(f, "file has " + std::to_string(f.m_vBytes.size()) + " bytes, the chunks end at " +
                       std::to_string(uiExpected));
    for (size_t i = 0; i < f.m_vEntries.size(); ++i)
    {
        const SCgfReadEntry& e = f.m_vEntries[i];
        if (e.m_uiId != i)
            Problem(f, "chunk " + std::to_string(i) + " has the id " + std::to_string(e.m_uiId));
        // Type and version must both match: a known type in another version is reported and left
        // undecoded.
        if (e.m_uiType == 0x1014 && e.m_uiVersion == 0x802)
            ReadMaterial(f, e);
        else if (e.m_uiType == 0x1000 && e.m_uiVersion == 0x745)
            ReadMesh(f, e);
        else if (e.m_uiType == 0x100B && e.m_uiVersion == 0x824)
            ReadNode(f, e);
        else
            Problem(f, "chunk " + std::to_string(e.m_uiId) + " of unknown type or version");
    }
}

// False means that the file could not be opened. A malformed file still answers true and shows in
// Problems().
bool ReadCgfFile(const std::string& strPath, SCgfReadFile& rFile)
{
    rFile = SCgfReadFile();
    FILE* p = std::fopen(strPath.c_str(), "rb");
    if (p == nullptr)
        return false;
    std::vector<uint8_t> vBytes;
    uint8_t aBuffer[65536];
    size_t n = 0;
    while ((n = std::fread(aBuffer, 1, sizeof(aBuffer), p)) > 0)
        vBytes.insert(vBytes.end(), aBuffer, aBuffer + n);
    std::fclose(p);
    ReadCgfBytes(vBytes, rFile);
    return true;
}

namespace
{
std::vector<std::pair<std::string, std::string>> AttributesOf(const pugi::xml_node& n)
{
    std::vector<std::pair<std::string, std::string>> v;
    for (const pugi::xml_attribute& a : n.attributes())
        v.emplace_back(a.name(), a.value());
    return v;
}

// The marker tells a missing key from one with an empty value. Of equal keys the first wins.
std::string Lookup(const std::vector<std::pair<std::string, std::string>>& v, const std::string& strName)
{
    for (const auto& [strKey, strValue] : v)
        if (strKey == strName)
            return strValue;
    return "<absent>";
}
} // namespace

std::string SCgfMtlMaterial::Attribute(const std::string& strName) const
{
    return Lookup(m_vAttributes, strName);
}

std::string SCgfMtlMaterial::PublicParam(const std::string& strName) const
{
    return Lookup(m_vPublicParams, strName);
}

// After a false answer rFile may be partly filled: the root attributes, for example, are stored
// before SubMaterials is looked for.
bool ReadCgfMtlFile(const std::string& strPath, SCgfMtlFile& rFile)
{
    rFile = SCgfMtlFile();
    FILE* p = std::fopen(strPath.c_str(), "rb");
    if (p == nullptr)
        return false;
    std::string strText;
    char aBuffer[4096];
    size_t n = 0;
    while ((n = std::fread(aBuffer, 1, sizeof(aBuffer), p)) > 0)
        strText.append(aBuffer, n);
    std::fclose(p);
    // True when the UTF-8 byte order mark is directly followed by the root tag and the text holds
    // no declaration or comment. The result is recorded and does not affect the return value.
    rFile.m_bBomWithoutDeclaration = strText.rfind("\xEF\xBB\xBF<Material", 0) == 0 &&
                                     strText.find("<?xml") == std::string::npos &&
                                     strText.find("<!--") == std::string::npos;
    pugi::xml_document cDocument;
    if (!cDocument.load_string(strText.c_str()))
        return false;
    const pugi::xml_node cRoot = cDocument.document_element();
    if (std::string(cRoot.name()) != "Material")
        return false;
    rFile.m_vRootAttributes = AttributesOf(cRoot);
    const pugi::xml_node cSubs = cRoot.child("SubMaterials");
    // SubMaterials has to be present and the last child of the root.
    if (!cSubs || cSubs.next_sibling())
        return false;
    for (const pugi::xml_node& m : cSubs.children("Material"))
    {
        SCgfMtlMaterial s;
        s.m_vAttributes = AttributesOf(m);
        // pugixml answers missing children and attributes with null handles, so a material without
        // Textures gets no entries and a texture without File gets an empty string.
        for (const pugi::xml_node& t : m.child("Textures").children("Texture"))
            s.m_vTextures.emplace_back(t.attribute("Map").value(), t.attribute("File").value());
        s.m_vPublicParams = AttributesOf(m.child("PublicParams"));
        rFile.m_vMaterials.push_back(s);
    }
    return true;
}
