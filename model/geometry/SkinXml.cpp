/*
 * Saves skins to and loads them from an element of an XML document that holds one binary array per
 * vertex field, and loads them from a flat binary file. Writing gathers vertices and side records,
 * which share an index, into parallel arrays; reading checks every count against the data behind
 * it before sizing anything. Vertex data is validated in local buffers, so a rejected vertex
 * record or file leaves the skin as it was, while bad indices in a document cost just the
 * triangles. A short form of the element carries the occlusion alone. Document functions that
 * enter an element must return the cursor to its parent on every way out.
 */
#include "model/geometry/Skin.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// Arrays in documents and skin files are the little-endian bytes of the arrays in memory.
static_assert(std::endian::native == std::endian::little);

namespace
{
// Added to the caller's prefix to form the element name, so writer and reader must use the same
// prefix to meet.
const char* const kSkinSuffix = "Skin";

// Largest vertex or index count whose widest per-element array (16 bytes) still has a length that
// the document's binary values can express.
constexpr std::uint32_t kMaxDocumentElements = INT_MAX / 16;

template <typename T>
bool WriteArray(EyeXMLInterface& cDocument, const char* szName, const std::vector<T>& aValues)
{
    return cDocument.WriteBinary(szName, aValues.data(), static_cast<int>(aValues.size() * sizeof(T)));
}

// The number of whole elements of nBytes bytes an array of the record holds data for; 0 when the
// array is missing.
int ElementsInArray(const EyeXMLInterface& cDocument, const char* szName, int nBytes)
{
    // A negative length marks a missing array and is raised to 0. Division drops a partial
    // element: 50 bytes of 12-byte vectors count as 4.
    return std::max(cDocument.GetBinaryLength(szName), 0) / nBytes;
}

// Decodes an array of nCount values. An array the record lacks, or one with too little data, leaves
// aValues empty without sizing anything for it.
template <typename T>
bool ReadArray(const EyeXMLInterface& cDocument, const char* szName, std::vector<T>& aValues,
               std::size_t nCount)
{
    // After the call the vector is either empty or holds exactly nCount values, which is what
    // ValueAt relies on when it tests for emptiness alone.
    aValues.clear();
    if (std::size_t(ElementsInArray(cDocument, szName, static_cast<int>(sizeof(T)))) < nCount)
        return false;
    aValues.resize(nCount);
    if (cDocument.ReadBinary(szName, aValues.data(), static_cast<int>(nCount * sizeof(T))))
        return true;
    // A failed decode may leave the vector partly filled, so it is emptied and counts as missing.
    aValues.clear();
    return false;
}

// The value of vertex i of an array read by ReadArray; zero when the array was not read.
template <typename T> T ValueAt(const std::vector<T>& aValues, std::uint32_t i)
{
    return aValues.empty() ? T{} : aValues[i];
}

// An array of floats read for a record holding a number that is not finite is damaged: reported, and the
// record is not read (the cursor goes back to the record's parent). True for a sound (or empty) array.
template <typename T>
bool FiniteArray(EyeXMLInterface& cDocument, const std::string& strElement, const char* szName,
                 const std::vector<T>& aValues)
{
    // The element is viewed as a run of floats below, so its size must be a whole number of them.
    static_assert(sizeof(T) % sizeof(float) == 0);
    const float* pf = reinterpret_cast<const float*>(aValues.data());
    const std::size_t nFloats = aValues.size() * (sizeof(T) / sizeof(float));
    if (std::all_of(pf, pf + nFloats, [](float f) { return std::isfinite(f); }))
        return true;
    EyePrintf(g_pSysApp,
              "<error>Damaged skin record [%s]: its %s array holds a number that is not finite.  The record "
              "was not read.\n",
              strElement.c_str(), szName);
    // The record is left here, so a caller that gets false must return without calling Parent
    // again; a second call would move the cursor one level too high.
    cDocument.Parent();
    return false;
}

// A request for zero bytes succeeds without touching the file or the buffer, so an empty vector
// with a null data pointer can be passed. A short read counts as failure.
bool ReadExact(std::FILE* pFile, void* pBuffer, std::size_t nBytes)
{
    return nBytes == 0 || std::fread(pBuffer, 1, nBytes, pFile) == nBytes;
}
} // namespace

// Writes the full element, or hands over to the occlusion form when bWhole is false. The arrays
// are parallel, so entry i of each belongs to vertex i, and the wind extra array appears when
// bWindExtra asks for it.
void CSkin::WriteXml(bool bWhole, EyeXMLInterface& cDocument, const std::string& strPrefix, int nMaterial,
                     bool bWindExtra) const
{
    if (!bWhole)
    {
        WriteAmbientOcclusionXml(cDocument, strPrefix);
        return;
    }
    if (!cDocument.AppendChild(strPrefix + kSkinSuffix))
        return;

    const std::uint32_t n = m_uiNumVertices;
    // ReadXml does not read the material or the anchor back; they are there for other readers of
    // the document.
    cDocument.WriteInt("Material", nMaterial);
    cDocument.WriteFloat("AnchorX", m_vAnchor.x);
    cDocument.WriteFloat("AnchorY", m_vAnchor.y);
    cDocument.WriteFloat("AnchorZ", m_vAnchor.z);
    cDocument.WriteInt("m_uiNumVertices", static_cast<int>(n));
    if (n > 0)
    {
        // Stored positions are absolute.
        const EyeVec3 vOffset = m_bAnchorOffset ? m_vAnchor : EyeVec3(0.0f, 0.0f, 0.0f);
        std::vector<float> aPositions, aNormals, aBinormals, aTangents, aTexCoords, aLodPositions, aOcclusion,
            aWindData, aWindExtra;
        std::vector<std::uint32_t> aBoneIds;
        aPositions.reserve(3 * n);
        aNormals.reserve(3 * n);
        aBinormals.reserve(3 * n);
        aTangents.reserve(3 * n);
        aTexCoords.reserve(2 * n);
        aLodPositions.reserve(3 * n);
        aOcclusion.reserve(4 * n);
        aWindData.reserve(4 * n);
        aBoneIds.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const SSkinVertex& v = m_pVertices[i];
            const SSkinVertexExtra& x = m_pVertexExtras[i];
            aPositions.insert(aPositions.end(), {v.m_vPosition.x + vOffset.x, v.m_vPosition.y + vOffset.y,
                                                 v.m_vPosition.z + vOffset.z});
            aNormals.insert(aNormals.end(), {v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z});
            aBinormals.insert(aBinormals.end(), {v.m_vBinormal.x, v.m_vBinormal.y, v.m_vBinormal.z});
            aTangents.insert(aTangents.end(), {v.m_vTangent.x, v.m_vTangent.y, v.m_vTangent.z});
            aTexCoords.insert(aTexCoords.end(), {v.m_vTexCoords.x, v.m_vTexCoords.y});
            aLodPositions.insert(aLodPositions.end(),
                                 {v.m_vLodPosition.x + vOffset.x, v.m_vLodPosition.y + vOffset.y,
                                  v.m_vLodPosition.z + vOffset.z});
            aOcclusion.insert(aOcclusion.end(), x.m_vAmbientOcclusion.begin(), x.m_vAmbientOcclusion.end());
            aBoneIds.push_back(x.m_uiBoneId);
            const float* w = v.m_sBranchWind.m_afWords;
            // Words 0 and 2 each pack a pair, of which the first value alone is stored: 250.5 is
            // written as 0.25. Words 1 and 3 go out unchanged, and words 4 to 11 are not stored.
            aWindData.insert(aWindData.end(),
                             {std::trunc(w[0]) / 1000.0f, w[1], std::trunc(w[2]) / 1000.0f, w[3]});
            if (bWindExtra)
                aWindExtra.insert(aWindExtra.end(),
                                  {v.m_vWindExtraXY.x, v.m_vWindExtraXY.y, v.m_fWindExtraZ});
        }
        WriteArray(cDocument, "Positions", aPositions);
        WriteArray(cDocument, "Normals", aNormals);
        WriteArray(cDocument, "Binormals", aBinormals);
        WriteArray(cDocument, "Tangents", aTangents);
        WriteArray(cDocument, "BaseTexCoords", aTexCoords);
        WriteArray(cDocument, "LodPositions", aLodPositions);
        WriteArray(cDocument, "AmbientOcclusion", aOcclusion);
        WriteArray(cDocument, "BoneIDs", aBoneIds);
        WriteArray(cDocument, "WindData", aWindData);
        if (bWindExtra)
            WriteArray(cDocument, "WindExtra", aWindExtra);
    }
    // The count is written even when it is 0, while the array appears just for a count above 0.
    cDocument.WriteInt("m_uiNumIndices", static_cast<int>(m_uiNumIndices));
    if (m_uiNumIndices > 0)
        cDocument.WriteBinary("m_pIndices", m_pIndices,
                              static_cast<int>(m_uiNumIndices * sizeof(std::uint32_t)));
    cDocument.Parent();
}

// Writes the short form: the vertex count and one byte per vertex for the fourth occlusion
// component. It uses the same element name as the full form, and ReadXml tells the two apart by
// the arrays present.
void CSkin::WriteAmbientOcclusionXml(EyeXMLInterface& cDocument, const std::string& strPrefix) const
{
    if (!cDocument.AppendChild(strPrefix + kSkinSuffix))
        return;
    cDocument.WriteInt("m_uiNumVertices", static_cast<int>(m_uiNumVertices));
    if (m_uiNumVertices > 0)
    {
        std::vector<std::uint8_t> aBytes(m_uiNumVertices);
        for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
        {
            const float a = m_pVertexExtras[i].m_vAmbientOcclusion[3];
            // NaN is turned to 0 and other values are held to 0..1 first, because converting a NaN
            // or an out-of-range float to an integer is undefined.
            const float fClamped = std::isnan(a) ? 0.0f : std::fmin(std::fmax(a, 0.0f), 1.0f);
            // The cast rounds down: 0.5 becomes 127 and reads back as about 0.498, while 1 becomes
            // 255 and reads back exactly.
            aBytes[i] = static_cast<std::uint8_t>(static_cast<int>(fClamped * 255.0f));
        }
        WriteArray(cDocument, "CompressedAO", aBytes);
    }
    cDocument.Parent();
}

// Looks for the element under the first prefix, then under the second, and returns silently if
// neither exists. Checks run first, then the occlusion is stored, then the vertices and last the
// indices, which are tested against the new vertex count. With bWhole false it stops after the
// occlusion.
void CSkin::ReadXml(EyeXMLInterface& cDocument, const std::string& strPrefix,
                    const std::string& strSecondPrefix, bool bWhole)
{
    std::string strElement = strPrefix + kSkinSuffix;
    if (!cDocument.EnterChild(strElement))
    {
        strElement = strSecondPrefix + kSkinSuffix;
        // An empty second prefix is skipped, since it would search for an element named by the
        // bare suffix.
        if (strSecondPrefix.empty() || !cDocument.EnterChild(strElement))
            return;
    }

    // A missing count reads as 0. Negative counts are refused before the cast, which would turn
    // them into huge unsigned ones.
    const int nVertices = cDocument.ReadInt("m_uiNumVertices", 0);
    if (nVertices < 0 || static_cast<std::uint32_t>(nVertices) > kMaxDocumentElements)
    {
        EyePrintf(g_pSysApp,
                  "<error>The skin record [%s] has an invalid vertex count (%d) and was not read.\n",
                  strElement.c_str(), nVertices);
        cDocument.Parent();
        return;
    }
    // A whole read needs the positions of every vertex, which the writer always stores; a read of the
    // occlusion alone needs the occlusion array it decodes. A count beyond that array's data is backed
    // by nothing in the record, so nothing is sized for it.
    const char* szBacking = "Positions";
    int nBacked = ElementsInArray(cDocument, szBacking, 12);
    if (!bWhole)
    {
        // The presence of the full array decides here, not its length: if it is present but too
        // short, the record is refused even when a compressed array exists.
        const bool bFull = cDocument.GetBinaryLength("AmbientOcclusion") >= 0;
        szBacking = bFull ? "AmbientOcclusion" : "CompressedAO";
        nBacked = ElementsInArray(cDocument, szBacking, bFull ? 16 : 1);
    }
    if (nVertices > nBacked)
    {
        EyePrintf(g_pSysApp,
                  "<error>The skin record [%s] counts %d vertices but its %s array holds data for %d and was "
                  "not read.\n",
                  strElement.c_str(), nVertices, szBacking, nBacked);
        cDocument.Parent();
        return;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(nVertices);

    // The full occlusion array, or else the compressed one that stores the last component only.
    std::vector<std::array<float, 4>> aOcclusion;
    const bool bFull = n > 0 && ReadArray(cDocument, "AmbientOcclusion", aOcclusion, n);
    // FiniteArray has already moved the cursor back to the parent, hence the plain return.
    if (bFull && !FiniteArray(cDocument, strElement, "AmbientOcclusion", aOcclusion))
        return;

    std::vector<EyeVec3> aPositions, aNormals, aBinormals, aTangents, aLodPositions, aWindExtra;
    std::vector<EyeVec2> aTexCoords;
    std::vector<std::array<float, 4>> aWindData;
    std::vector<std::uint32_t> aBoneIds;
    bool bWindExtra = false;
    if (bWhole && n > 0)
    {
        // The results are ignored on purpose of the format: an array that is absent or too short
        // stays empty and yields zeros through ValueAt. For the wind extra the result is kept,
        // because it decides whether those fields are touched at all.
        ReadArray(cDocument, "Positions", aPositions, n);
        ReadArray(cDocument, "Normals", aNormals, n);
        ReadArray(cDocument, "Binormals", aBinormals, n);
        ReadArray(cDocument, "Tangents", aTangents, n);
        ReadArray(cDocument, "BaseTexCoords", aTexCoords, n);
        ReadArray(cDocument, "LodPositions", aLodPositions, n);
        ReadArray(cDocument, "WindData", aWindData, n);
        ReadArray(cDocument, "BoneIDs", aBoneIds, n);
        bWindExtra = ReadArray(cDocument, "WindExtra", aWindExtra, n);
        // An empty array passes this test, so optional arrays may be absent. The chain stops at
        // the first damaged array, so one message is printed and the cursor moves up once.
        if (!FiniteArray(cDocument, strElement, "Positions", aPositions) ||
            !FiniteArray(cDocument, strElement, "Normals", aNormals) ||
            !FiniteArray(cDocument, strElement, "Binormals", aBinormals) ||
            !FiniteArray(cDocument, strElement, "Tangents", aTangents) ||
            !FiniteArray(cDocument, strElement, "BaseTexCoords", aTexCoords) ||
            !FiniteArray(cDocument, strElement, "LodPositions", aLodPositions) ||
            !FiniteArray(cDocument, strElement, "WindData", aWindData) ||
            !FiniteArray(cDocument, strElement, "WindExtra", aWindExtra))
            return;
    }

    // The first change to the skin; every refusal above returns with its members untouched.
    m_aAmbientOcclusion.resize(n, std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<std::uint8_t> aCompressed;
    if (bFull)
        std::copy(aOcclusion.begin(), aOcclusion.end(), m_aAmbientOcclusion.begin());
    else if (ReadArray(cDocument, "CompressedAO", aCompressed, n))
    {
        // The compressed form has just the fourth component, so the first three become 0. A byte
        // of 51 reads back as 0.2.
        for (std::uint32_t i = 0; i < n; ++i)
            m_aAmbientOcclusion[i] = {0.0f, 0.0f, 0.0f, static_cast<float>(aCompressed[i]) / 255.0f};
    }

    // An occlusion read ends here: the values wait in m_aAmbientOcclusion, and vertices, side
    // records and indices are not touched.
    if (!bWhole)
    {
        cDocument.Parent();
        return;
    }

    if (n > 0)
    {
        // Must be tested before ResizeVertices, as it needs the capacity from before that call.
        const bool bFreshBlock = m_uiVertexCapacity < n;
        ResizeVertices(n);
        if (bFreshBlock)
        {
            // A new block holds no values yet: the fields a record does not store start at their
            // defaults instead of undefined memory.
            const SSkinVertex sDefault;
            const SSkinVertexExtra sDefaultExtra;
            for (std::uint32_t i = 0; i < n; ++i)
            {
                // This covers what the loop below does not write, such as the pick index, the
                // colour and wind words 4 to 11. In a reused block the loop leaves those fields
                // alone.
                m_pVertices[i] = sDefault;
                m_pVertexExtras[i] = sDefaultExtra;
            }
        }
        m_bHasWindExtra = bWindExtra;

        for (std::uint32_t i = 0; i < n; ++i)
        {
            SSkinVertex& v = m_pVertices[i];
            SSkinVertexExtra& x = m_pVertexExtras[i];
            v.m_vPosition = ValueAt(aPositions, i);
            v.m_vNormal = ValueAt(aNormals, i);
            v.m_vBinormal = ValueAt(aBinormals, i);
            v.m_vTangent = ValueAt(aTangents, i);
            v.m_vTexCoords = ValueAt(aTexCoords, i);
            v.m_vLodPosition = ValueAt(aLodPositions, i);
            const std::array<float, 4> afWind = ValueAt(aWindData, i);
            for (int w = 0; w < 4; ++w)
                v.m_sBranchWind.m_afWords[w] = afWind[w];
            x.m_vAmbientOcclusion = m_aAmbientOcclusion[i];
            x.m_uiBoneId = ValueAt(aBoneIds, i);
            // The array can be indexed directly because the flag is set when ReadArray filled all
            // n entries. Without it the vertex fields keep the values they had.
            if (m_bHasWindExtra)
            {
                v.m_vWindExtraXY = EyeVec2(aWindExtra[i].x, aWindExtra[i].y);
                v.m_fWindExtraZ = aWindExtra[i].z;
            }
        }
    }

    // From here on an error drops the triangles but keeps the vertices already stored.
    const int nIndices = cDocument.ReadInt("m_uiNumIndices", 0);
    if (nIndices < 0 || static_cast<std::uint32_t>(nIndices) > kMaxDocumentElements)
    {
        EyePrintf(
            g_pSysApp,
            "<error>The skin record [%s] has an invalid index count (%d); its triangles were not read.\n",
            strElement.c_str(), nIndices);
        ResizeTriangleIndices(0);
        cDocument.Parent();
        return;
    }
    // Counts whole 4-byte indices, so a count larger than the stored data is refused before the
    // index buffer is sized by it.
    const int nBackedIndices = ElementsInArray(cDocument, "m_pIndices", 4);
    if (nIndices > nBackedIndices)
    {
        EyePrintf(g_pSysApp,
                  "<error>The skin record [%s] counts %d indices but holds data for %d; its triangles were "
                  "not read.\n",
                  strElement.c_str(), nIndices, nBackedIndices);
        ResizeTriangleIndices(0);
        cDocument.Parent();
        return;
    }
    const std::uint32_t m = static_cast<std::uint32_t>(nIndices);
    ResizeTriangleIndices(m);
    if (m > 0)
    {
        // A missing or damaged index array must not leave stale indices behind.
        std::memset(m_pIndices, 0, std::size_t(m) * sizeof(std::uint32_t));
        cDocument.ReadBinary("m_pIndices", m_pIndices, static_cast<int>(m * sizeof(std::uint32_t)));
        for (std::uint32_t j = 0; j < m; ++j)
        {
            // An index equal to the vertex count is already out of range: with 4 vertices the
            // highest valid index is 3.
            if (m_pIndices[j] >= m_uiNumVertices)
            {
                EyePrintf(
                    g_pSysApp,
                    "<error>The skin record [%s] refers to vertex %u of %u; its triangles were not read.\n",
                    strElement.c_str(), m_pIndices[j], m_uiNumVertices);
                // One bad index discards the whole list, not just its triangle. The count alone is
                // cleared, and a count of 0 makes the buffer's contents irrelevant.
                m_uiNumIndices = 0;
                break;
            }
        }
    }
    cDocument.Parent();
}

// Expects a 4-byte vertex count, the raw vertices, a 4-byte index count and the raw indices.
// Returns false without a message when the file cannot be opened, and with one when its contents
// do not fit that layout.
bool CSkin::ReadBinaryFile(const std::string& strPath)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return false;

    // The counts are checked against the file's length before anything is allocated, and the
    // whole file is read before the skin changes.
    bool bValid = false;
    std::uint32_t n = 0;
    std::uint32_t m = 0;
    std::vector<SSkinVertex> aVertices;
    std::vector<std::uint32_t> aIndices;
    // The loop runs once; it lets each failed check break out to the single fclose below with
    // bValid still false.
    do
    {
        if (std::fseek(pFile, 0, SEEK_END) != 0)
            break;
        const long nFileLength = std::ftell(pFile);
        if (nFileLength < 0 || std::fseek(pFile, 0, SEEK_SET) != 0)
            break;
        const std::uint64_t uiLength = static_cast<std::uint64_t>(nFileLength);

        if (uiLength < 4 || !ReadExact(pFile, &n, 4))
            break;
        // The product is formed in 64 bits because it can pass the 32-bit range: 30 million
        // vertices of 164 bytes need 4.92 billion bytes.
        const std::uint64_t uiVertexBytes = std::uint64_t(n) * sizeof(SSkinVertex);
        // The last 4 bytes are the index count, which must also fit before the vertices are read.
        if (uiLength < 4 + uiVertexBytes + 4)
            break;
        aVertices.resize(n);
        if (!ReadExact(pFile, aVertices.data(), uiVertexBytes))
            break;
        if (!ReadExact(pFile, &m, 4))
            break;
        const std::uint64_t uiIndexBytes = std::uint64_t(m) * sizeof(std::uint32_t);
        // The length must match exactly, so trailing bytes are refused as well as missing ones.
        // Three vertices and three indices take 4 + 492 + 4 + 12 = 512 bytes.
        if (uiLength != 4 + uiVertexBytes + 4 + uiIndexBytes)
            break;
        aIndices.resize(m);
        if (!ReadExact(pFile, aIndices.data(), uiIndexBytes))
            break;
        // Set once everything has been read, then withdrawn if an index points past the last
        // vertex.
        bValid = true;
        for (std::uint32_t uiIndex : aIndices)
        {
            if (uiIndex >= n)
            {
                bValid = false;
                break;
            }
        }
    } while (false);
    std::fclose(pFile);

    if (!bValid)
    {
        EyePrintf(g_pSysApp, "<error>The skin file [%s] is damaged or incomplete and was not read.\n",
                  strPath.c_str());
        return false;
    }

    // All data is now held in local vectors and checked, so the old contents can be dropped.
    Reset();
    ResizeVertices(n);
    if (n > 0)
        std::memcpy(static_cast<void*>(m_pVertices), aVertices.data(), std::size_t(n) * sizeof(SSkinVertex));
    ResizeTriangleIndices(m);
    if (m > 0)
        std::memcpy(m_pIndices, aIndices.data(), std::size_t(m) * sizeof(std::uint32_t));
    // The file has no side records, so each is zeroed, its reserved word included. The fourth
    // occlusion component is then taken from the vertex, so the vertices must be copied before
    // this loop.
    for (std::uint32_t i = 0; i < n; ++i)
    {
        std::memset(static_cast<void*>(&m_pVertexExtras[i]), 0, sizeof(SSkinVertexExtra));
        m_pVertexExtras[i].m_vAmbientOcclusion[3] = m_pVertices[i].m_fAmbientOcclusion;
    }
    return true;
}
