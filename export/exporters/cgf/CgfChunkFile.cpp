// The chunk writer of the Lumberyard exporter: chunk table, data area with its padding, the three
// chunk kinds' fixed heads, and the file written with a single write.

#include "export/exporters/cgf/CgfExporter.h"

#include "export/ExportFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
// Little-endian byte writers: every field is written byte by byte, so that no padding or byte order of
// the machine's structures ever reaches the file.
void PutU16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(static_cast<uint8_t>(x & 0xFF));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// Lowest byte first: 0x00000102 goes out as 02 01 00 00.
void PutU32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>((x >> (8 * i)) & 0xFF));
}

void PutI32(std::vector<uint8_t>& v, int32_t x)
{
    // The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
    PutU32(v, static_cast<uint32_t>(x));
}

void PutF32(std::vector<uint8_t>& v, float f)
{
    uint32_t x = 0;
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined behaviour.
    std::memcpy(&x, &f, sizeof(x));
    PutU32(v, x);
}

// The text cut to nMax bytes, NUL-filled to nField bytes.
void PutFixedText(std::vector<uint8_t>& v, const std::string& strText, size_t uiMax, size_t uiField)
{
    // uiMax has to stay below uiField: the difference guarantees a closing NUL, and a larger uiMax
    // could make the fill count below wrap around. With 63 and 64, a name of 70 characters keeps
    // 63 and gets one NUL.
    const size_t uiLength = std::min(strText.size(), uiMax);
    v.insert(v.end(), strText.begin(), strText.begin() + static_cast<std::ptrdiff_t>(uiLength));
    v.insert(v.end(), uiField - uiLength, 0);
}
} // namespace

// The name field takes 128 bytes and the count 4, so c_uiCgfMaterialNameSize must be at least 132
// for the copy to fit. Bytes beyond those stay zero from the array's initialisation.
std::array<uint8_t, c_uiCgfMaterialNameSize> MakeCgfMaterialNameDescriptor(const std::string& strName,
                                                                           int32_t nSubMaterials)
{
    std::vector<uint8_t> v;
    v.reserve(c_uiCgfMaterialNameSize);
    PutFixedText(v, strName, 127, 128);
    PutI32(v, nSubMaterials);
    std::array<uint8_t, c_uiCgfMaterialNameSize> a{};
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}

// Chunk ids restart at 0 and the material ids of the last run are forgotten, so no node or face
// can refer to a chunk of another file. It also clears the texture folder, which therefore has to
// be set after this call.
void CTreeGeometryCGFExporter::ResetChunks()
{
    m_nNextChunkId = 0;
    m_vChunkTable.clear();
    m_vChunkData.clear();
    m_mapMaterialChunks.clear();
    m_strTextureFolder.clear();
}

// The entry's offset counts from the start of the data area, and its size is filled in by
// EndChunk. A chunk must be ended before the next one begins, because EndChunk measures from the
// last entry.
int32_t CTreeGeometryCGFExporter::BeginMaterialNameChunk(
    const std::array<uint8_t, c_uiCgfMaterialNameSize>& aDescriptor)
{
    SCgfChunkEntry e;
    e.m_uiType = c_uiCgfMaterialNameChunk;
    e.m_uiVersion = c_uiCgfMaterialNameVersion;
    e.m_uiId = static_cast<uint32_t>(m_nNextChunkId++);
    e.m_uiOffset = static_cast<uint32_t>(m_vChunkData.size());
    m_vChunkTable.push_back(e);
    AppendChunkData(aDescriptor.data(), aDescriptor.size());
    return static_cast<int32_t>(e.m_uiId);
}

// Writes just the fixed 20-byte head: two single bytes, a 16-bit zero and four 32-bit counts. The
// caller appends the arrays those counts describe and then calls EndChunk.
int32_t CTreeGeometryCGFExporter::BeginMeshChunk(const SCgfMeshHeader& sHeader)
{
    SCgfChunkEntry e;
    e.m_uiType = c_uiCgfMeshChunk;
    e.m_uiVersion = c_uiCgfMeshVersion;
    e.m_uiId = static_cast<uint32_t>(m_nNextChunkId++);
    e.m_uiOffset = static_cast<uint32_t>(m_vChunkData.size());
    m_vChunkTable.push_back(e);
    std::vector<uint8_t>& v = m_vChunkData;
    v.push_back(sHeader.m_uiFlags);
    v.push_back(sHeader.m_uiArrays);
    PutU16(v, 0);
    PutI32(v, sHeader.m_nVertices);
    PutI32(v, sHeader.m_nTextureVertices);
    PutI32(v, sHeader.m_nFaces);
    PutI32(v, sHeader.m_nVertexAnimation);
    return static_cast<int32_t>(e.m_uiId);
}

// The bytes must not lie in m_vChunkData itself, since a vector cannot insert a range of its own
// elements. With a count of zero the pointer is not looked at.
void CTreeGeometryCGFExporter::AppendChunkData(const void* pBytes, size_t uiCount)
{
    if (uiCount == 0)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(pBytes);
    m_vChunkData.insert(m_vChunkData.end(), p, p + uiCount);
}

// Closes the chunk begun last and returns its id, or -1 when no chunk was begun.
int32_t CTreeGeometryCGFExporter::EndChunk()
{
    if (m_vChunkTable.empty())
        return -1;
    SCgfChunkEntry& e = m_vChunkTable.back();
    // The size is taken before padding, so a payload of 5 bytes is recorded as 5 although it
    // occupies 8.
    e.m_uiSize = static_cast<uint32_t>(m_vChunkData.size() - e.m_uiOffset);
    // An empty chunk still gets a byte, padded to four below, so that the next chunk does not
    // share its offset; its recorded size stays 0.
    if (e.m_uiSize == 0)
        m_vChunkData.push_back(0);
    while (m_vChunkData.size() % 4 != 0)
        m_vChunkData.push_back(0);
    return static_cast<int32_t>(e.m_uiId);
}

// Writes a complete node chunk, including its end, so the caller must have ended any mesh chunk
// first. The descriptor comes by value because its material and property length are adjusted here.
int32_t CTreeGeometryCGFExporter::AddNodeChunk(SCgfNodeDescriptor sDescriptor,
                                               const std::string& strProperties)
{
    // Material 0 means "not chosen" and is replaced by the multi-material's chunk id, so that id
    // must be in the map before nodes are added.
    if (sDescriptor.m_nMaterial == 0)
        sDescriptor.m_nMaterial = m_mapMaterialChunks[c_nCgfMultiMaterialKey];
    // The length counts the closing NUL: "sphere" gives 7. Without properties the length is 0 and
    // no NUL is written.
    sDescriptor.m_nPropertyLength =
        strProperties.empty() ? 0 : static_cast<int32_t>(strProperties.size() + 1);

    SCgfChunkEntry e;
    e.m_uiType = c_uiCgfNodeChunk;
    e.m_uiVersion = c_uiCgfNodeVersion;
    e.m_uiId = static_cast<uint32_t>(m_nNextChunkId++);
    e.m_uiOffset = static_cast<uint32_t>(m_vChunkData.size());
    m_vChunkTable.push_back(e);

    std::vector<uint8_t>& v = m_vChunkData;
    const SCgfNodeDescriptor& d = sDescriptor;
    PutFixedText(v, d.m_strName, 63, 64);
    PutI32(v, d.m_nObject);
    PutI32(v, d.m_nParent);
    PutI32(v, d.m_nChildren);
    PutI32(v, d.m_nMaterial);
    PutI32(v, 0);
    for (float f : d.m_afTransform)
        PutF32(v, f);
    // These zero bytes keep the controller ids behind them at their fixed place in the record.
    v.insert(v.end(), 40, 0);
    PutI32(v, d.m_nPositionController);
    PutI32(v, d.m_nRotationController);
    PutI32(v, d.m_nScaleController);
    PutI32(v, d.m_nPropertyLength);
    if (!strProperties.empty())
    {
        v.insert(v.end(), strProperties.begin(), strProperties.end());
        v.push_back(0);
    }
    return EndChunk();
}

// The name is cut to 63 characters to match the 64-byte field with its closing NUL.
int32_t CTreeGeometryCGFExporter::AddNode(const std::string& strName, int32_t nObject, int32_t nParent,
                                          const std::string& strProperties)
{
    SCgfNodeDescriptor d;
    d.m_strName = strName.substr(0, 63);
    d.m_nObject = nObject;
    d.m_nParent = nParent;
    return AddNodeChunk(d, strProperties);
}

bool CTreeGeometryCGFExporter::WriteChunkFile()
{
    std::vector<uint8_t> vHead;
    const uint32_t n = static_cast<uint32_t>(m_vChunkTable.size());
    vHead.reserve(c_uiCgfHeaderSize + c_uiCgfEntrySize * n);
    for (char c : {'G', 'X', 'C', 'h'})
        vHead.push_back(static_cast<uint8_t>(c));
    PutU32(vHead, c_uiCgfFileVersion);
    PutU32(vHead, n);
    PutU32(vHead, static_cast<uint32_t>(c_uiCgfHeaderSize));
    // The loop below writes 16 bytes per entry and the head above takes 16, so both size constants
    // must agree with that. Three chunks then put the data at 16 + 3 * 16 = 64, and a chunk at
    // offset 20 of the data area is listed at 84.
    const uint32_t uiDataStart = static_cast<uint32_t>(c_uiCgfHeaderSize + c_uiCgfEntrySize * n);
    for (const SCgfChunkEntry& e : m_vChunkTable)
    {
        PutU16(vHead, e.m_uiType);
        PutU16(vHead, e.m_uiVersion);
        PutU32(vHead, e.m_uiId);
        PutU32(vHead, e.m_uiSize);
        PutU32(vHead, e.m_uiOffset + uiDataStart);
    }

    // Written under a temporary name and moved onto the target once complete: a failed write never
    // leaves a short chunk file, and the previous file stays.
    const std::string strTemporary = TemporaryPathFor(m_strPath);
    FILE* pFile = std::fopen(strTemporary.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    bool bWritten = std::fwrite(vHead.data(), 1, vHead.size(), pFile) == vHead.size();
    if (bWritten && !m_vChunkData.empty())
        bWritten = std::fwrite(m_vChunkData.data(), 1, m_vChunkData.size(), pFile) == m_vChunkData.size();
    // fclose stands first in the condition so that the file is closed even after a failed write.
    // Its result counts too, because buffered bytes may not reach the disk until then.
    bWritten = std::fclose(pFile) == 0 && bWritten;
    if (!bWritten)
    {
        DiscardTemporaryFile(strTemporary);
        return false;
    }
    return CommitTemporaryFile(strTemporary, m_strPath);
}
