/*
 * Holds an indexed mesh, fills and edits it, and hands it to GPU batches or debug drawing.
 * Vertices and their extras share one memory block, triangle and quad indices have arrays of their
 * own, and each has a count in use beside a larger or equal capacity. Growing any of them discards
 * its contents, so code that adds to a skin saves them first. Callers size the arrays, fill them,
 * edit in place, apply the ambient occlusion, and then copy to a batch, which stamps the
 * per-vertex GPU fields on the way.
 */
#include "model/geometry/Skin.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/ComputeBudget.h"
#include "platform/OpenGL.h"

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace
{
// One allocation serves both arrays, so this is the full cost of a vertex.
constexpr std::size_t kVertexSlotBytes = sizeof(SSkinVertex) + sizeof(SSkinVertexExtra);

void CopyVertices(SSkinVertex* pDestination, const SSkinVertex* pSource, std::uint32_t uiCount)
{
    // An empty skin may have null pointers, which memcpy must not be given even for zero bytes.
    // Source and destination must not overlap.
    if (uiCount > 0)
        std::memcpy(static_cast<void*>(pDestination), pSource, std::size_t(uiCount) * sizeof(SSkinVertex));
}

void CopyExtras(SSkinVertexExtra* pDestination, const SSkinVertexExtra* pSource, std::uint32_t uiCount)
{
    if (uiCount > 0)
        std::memcpy(static_cast<void*>(pDestination), pSource,
                    std::size_t(uiCount) * sizeof(SSkinVertexExtra));
}

void CopyIndices(std::uint32_t* pDestination, const std::uint32_t* pSource, std::uint32_t uiCount)
{
    if (uiCount > 0)
        std::memcpy(pDestination, pSource, std::size_t(uiCount) * sizeof(std::uint32_t));
}

bool HasNaN(const EyeVec3& v)
{
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

// Frees an index array and allocates exactly uiCount entries when the capacity is smaller.
void ResizeIndexArray(std::uint32_t*& pArray, std::uint32_t& uiCount, std::uint32_t& uiCapacity,
                      std::uint32_t uiRequest)
{
    if (uiCapacity < uiRequest)
    {
        // Pointer, count and capacity are cleared before the reservation and the allocation,
        // either of which may throw; the array is then empty instead of pointing at freed memory.
        delete[] pArray;
        pArray = nullptr;
        uiCount = 0;
        uiCapacity = 0;
        // Index arrays count against the compute's budget as vertex blocks do.
        ReserveForCurrentCompute(std::size_t(uiRequest) * sizeof(std::uint32_t));
        pArray = new std::uint32_t[uiRequest];
        uiCapacity = uiRequest;
    }
    // A request within the capacity changes only the count, so the entries already there stay. New
    // entries from an allocation are uninitialised and must be written by the caller.
    uiCount = uiRequest;
}

// Must run between glBegin and glEnd. Without bAllAttributes only attribute 0 is sent, and the
// others keep whatever values the context holds.
void FeedVertexAttributes(const SSkinVertex& v, bool bAllAttributes)
{
    if (bAllAttributes)
    {
        const float* w = v.m_sBranchWind.m_afWords;
        glVertexAttrib4f(1, v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z, v.m_fNormalW);
        glVertexAttrib4f(2, v.m_vBinormal.x, v.m_vBinormal.y, v.m_vBinormal.z, v.m_fBinormalW);
        glVertexAttrib3f(3, v.m_vTangent.x, v.m_vTangent.y, v.m_vTangent.z);
        glVertexAttrib4f(4, v.m_vTexCoords.x, v.m_vTexCoords.y, v.m_vWindExtraXY.x, v.m_vWindExtraXY.y);
        glVertexAttrib4f(5, v.m_vLodPosition.x, v.m_vLodPosition.y, v.m_vLodPosition.z, v.m_fLodDataW);
        glVertexAttrib4f(6, w[0], w[1], w[2], w[3]);
        glVertexAttrib4f(7, w[4], w[5], w[6], w[7]);
        glVertexAttrib4f(8, w[8], w[9], w[10], w[11]);
        glVertexAttrib4f(9, v.m_vAnchor.x, v.m_vAnchor.y, v.m_vAnchor.z, v.m_fWindExtraZ);
        glVertexAttrib1f(10, 0.0f);
        // The colour is sent low byte first and normalised: 0xFF204060 goes out as 0x60, 0x40,
        // 0x20, 0xFF, and 0xFF arrives as 1.0.
        glVertexAttrib4Nub(11, static_cast<GLubyte>(v.m_uiColor & 0xFFu),
                           static_cast<GLubyte>((v.m_uiColor >> 8) & 0xFFu),
                           static_cast<GLubyte>((v.m_uiColor >> 16) & 0xFFu),
                           static_cast<GLubyte>((v.m_uiColor >> 24) & 0xFFu));
    }
    // Attribute 0 last: it emits the vertex.
    glVertexAttrib4f(0, v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z, v.m_fAmbientOcclusion);
}
} // namespace

// Lifetime ---------------------------------------------------------------------------------------

CSkin::CSkin()
    : m_pVertices(nullptr), m_pVertexExtras(nullptr), m_pIndices(nullptr), m_pQuadIndices(nullptr),
      m_uiNumVertices(0), m_uiVertexCapacity(0), m_uiNumIndices(0), m_uiIndexCapacity(0),
      m_uiNumQuadIndices(0), m_uiQuadIndexCapacity(0), m_vAnchor(0.0f, 0.0f, 0.0f), m_iStripLast(-1),
      m_iStripPrevious(-1), m_uiBatchIndexStart(0), m_uiBatchIndexEnd(0), m_uiBatchVertexStart(0),
      m_uiBatchVertexEnd(0), m_pBatch(nullptr), m_uiInstanceIndexCount(0), m_uiInstanceQuadIndexCount(0),
      m_iTileU(0), m_iTileV(0), m_bHasWindExtra(false), m_bStripParity(true), m_bAnchorOffset(false),
      m_bKeepVertexAnchors(false)
{
}

// The default constructor runs first, because assignment compares against the capacities and frees
// the pointers.
CSkin::CSkin(const CSkin& cSource) : CSkin()
{
    *this = cSource;
}

CSkin::~CSkin()
{
    Release();
}

// Deep copy that reuses this skin's arrays where they are large enough. An array that is empty in
// the source is freed here, not just emptied.
CSkin& CSkin::operator=(const CSkin& cSource)
{
    if (this == &cSource)
        return *this;

    if (cSource.m_uiNumVertices > 0)
    {
        ResizeVertices(cSource.m_uiNumVertices);
        CopyVertices(m_pVertices, cSource.m_pVertices, cSource.m_uiNumVertices);
        CopyExtras(m_pVertexExtras, cSource.m_pVertexExtras, cSource.m_uiNumVertices);
    }
    else
        FreeVertexBlock();

    if (cSource.m_uiNumIndices > 0)
    {
        ResizeTriangleIndices(cSource.m_uiNumIndices);
        CopyIndices(m_pIndices, cSource.m_pIndices, cSource.m_uiNumIndices);
    }
    else
        FreeTriangleIndices();

    if (cSource.m_uiNumQuadIndices > 0)
    {
        ResizeQuadIndices(cSource.m_uiNumQuadIndices);
        CopyIndices(m_pQuadIndices, cSource.m_pQuadIndices, cSource.m_uiNumQuadIndices);
    }
    else
        FreeQuadIndices();

    m_bHasWindExtra = cSource.m_bHasWindExtra;
    m_bStripParity = cSource.m_bStripParity;
    m_bAnchorOffset = cSource.m_bAnchorOffset;
    m_bKeepVertexAnchors = cSource.m_bKeepVertexAnchors;
    // Must follow ResizeVertices, which sets this to the copied count. For a source sized to 100
    // and trimmed to 80, it puts the 100 back.
    m_uiComputedVertexCount = cSource.m_uiComputedVertexCount;
    m_vAnchor = cSource.m_vAnchor;
    m_aAmbientOcclusion = cSource.m_aAmbientOcclusion;
    m_iStripLast = cSource.m_iStripLast;
    m_iStripPrevious = cSource.m_iStripPrevious;

    // The cache is built anew from this skin's own data instead of shared, so the vertices and
    // indices must be in place by now.
    if (cSource.m_pTriangleCache)
        BuildTriangleCache();
    else
        m_pTriangleCache.reset();

    // The copy has no place in the source's batch, so its index range starts empty.
    m_uiBatchIndexStart = 0;
    m_uiBatchIndexEnd = 0;
    return *this;
}

// The extras lie inside the vertex block and go with it; they must not be freed on their own. The
// block is raw memory from operator new, so no destructors run.
void CSkin::FreeVertexBlock()
{
    ::operator delete(static_cast<void*>(m_pVertices));
    m_pVertices = nullptr;
    m_pVertexExtras = nullptr;
    m_uiNumVertices = 0;
    m_uiVertexCapacity = 0;
}

void CSkin::FreeTriangleIndices()
{
    delete[] m_pIndices;
    m_pIndices = nullptr;
    m_uiNumIndices = 0;
    m_uiIndexCapacity = 0;
}

void CSkin::FreeQuadIndices()
{
    delete[] m_pQuadIndices;
    m_pQuadIndices = nullptr;
    m_uiNumQuadIndices = 0;
    m_uiQuadIndexCapacity = 0;
}

void CSkin::Release()
{
    FreeVertexBlock();
    FreeTriangleIndices();
    FreeQuadIndices();
    m_pTriangleCache.reset();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::array<float, 4>>().swap(m_aAmbientOcclusion);
}

// Capacities stay, so refilling the skin to the same size allocates nothing.
void CSkin::Reset()
{
    m_uiNumVertices = 0;
    m_uiNumIndices = 0;
    m_uiNumQuadIndices = 0;
    m_uiBatchIndexStart = 0;
    m_uiBatchIndexEnd = 0;
    m_uiBatchVertexStart = 0;
    m_uiBatchVertexEnd = 0;
}

// Sizing -----------------------------------------------------------------------------------------

void CSkin::ResizeVertices(std::uint32_t uiCount)
{
    // Growth loses the old contents, while a count within the capacity keeps them. A new block is
    // raw memory without constructors run, so the caller must write the fields it relies on.
    if (m_uiVertexCapacity < uiCount)
    {
        // Free first: when the allocation fails the block is absent, not stale.
        FreeVertexBlock();
        // Inside a node's compute the block counts against its generator's budget; a block beyond it
        // fails as an allocation would, and the compute's boundary stops the generator.
        m_uiNumVertices = 0;
        m_uiComputedVertexCount = 0;
        ReserveForCurrentCompute(std::size_t(uiCount) * kVertexSlotBytes);
        char* pBlock = static_cast<char*>(::operator new(std::size_t(uiCount) * kVertexSlotBytes));
        m_pVertices = reinterpret_cast<SSkinVertex*>(pBlock);
        // The extras begin after the capacity, not after the count in use. A later smaller count
        // leaves them where they are, so their address must not be worked out from
        // m_uiNumVertices.
        m_pVertexExtras =
            reinterpret_cast<SSkinVertexExtra*>(pBlock + std::size_t(uiCount) * sizeof(SSkinVertex));
        m_uiVertexCapacity = uiCount;
    }
    m_uiNumVertices = uiCount;
    m_uiComputedVertexCount = uiCount;
}

void CSkin::ResizeTriangleIndices(std::uint32_t uiCount)
{
    ResizeIndexArray(m_pIndices, m_uiNumIndices, m_uiIndexCapacity, uiCount);
}

void CSkin::ResizeQuadIndices(std::uint32_t uiCount)
{
    ResizeIndexArray(m_pQuadIndices, m_uiNumQuadIndices, m_uiQuadIndexCapacity, uiCount);
}

// For generators that size for the most they may need and then report what they used.
// m_uiComputedVertexCount keeps the larger figure. A count above the current one is reported and
// changes nothing.
void CSkin::TrimVertexCount(std::uint32_t uiUsed)
{
    if (uiUsed > m_uiNumVertices)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR] Actual vertices used greater than number computed.\n");
        return;
    }
    m_uiNumVertices = uiUsed;
}

void CSkin::RemoveLastVertices(std::uint32_t uiCount)
{
    // The test stops the unsigned subtraction from wrapping: 3 - 5 would be 4294967294. Indices
    // are not touched, so the caller must drop those that point at removed vertices.
    m_uiNumVertices = m_uiNumVertices < uiCount ? 0 : m_uiNumVertices - uiCount;
}

// Without bRelease the block and its capacity stay for the next fill; the two index variants below
// work the same way.
void CSkin::ClearVertices(bool bRelease)
{
    if (bRelease)
        FreeVertexBlock();
    else
        m_uiNumVertices = 0;
}

void CSkin::ClearTriangleIndices(bool bRelease)
{
    if (bRelease)
        FreeTriangleIndices();
    else
        m_uiNumIndices = 0;
}

void CSkin::ClearQuadIndices(bool bRelease)
{
    if (bRelease)
        FreeQuadIndices();
    else
        m_uiNumQuadIndices = 0;
}

// Filling ----------------------------------------------------------------------------------------

void CSkin::SetVertices(const std::vector<SSkinVertex>& aVertices)
{
    const std::uint32_t uiCount = static_cast<std::uint32_t>(aVertices.size());
    ResizeVertices(uiCount);
    CopyVertices(m_pVertices, aVertices.data(), uiCount);
}

// The indices are stored as given and not shifted, so they must already count from the start of
// the whole skin: a triangle on the first three vertices added to a skin of 4 is 4, 5, 6.
void CSkin::AppendVertices(const std::vector<SSkinVertex>& aVertices,
                           const std::vector<std::uint32_t>& aIndices)
{
    const std::uint32_t uiOldVertices = m_uiNumVertices;
    const std::uint32_t uiNewVertices = static_cast<std::uint32_t>(aVertices.size());
    const std::uint32_t uiTotalVertices = uiOldVertices + uiNewVertices;
    if (m_uiVertexCapacity < uiTotalVertices)
    {
        // Growth does not keep contents: put them aside first.
        std::vector<SSkinVertex> aSavedVertices(m_pVertices, m_pVertices + uiOldVertices);
        std::vector<SSkinVertexExtra> aSavedExtras(m_pVertexExtras, m_pVertexExtras + uiOldVertices);
        ResizeVertices(uiTotalVertices);
        CopyVertices(m_pVertices, aSavedVertices.data(), uiOldVertices);
        CopyExtras(m_pVertexExtras, aSavedExtras.data(), uiOldVertices);
    }
    else
        m_uiNumVertices = uiTotalVertices;
    // The pointer is read only now because ResizeVertices may have replaced the block.
    CopyVertices(m_pVertices + uiOldVertices, aVertices.data(), uiNewVertices);
    for (std::uint32_t i = uiOldVertices; i < uiTotalVertices; ++i)
        m_pVertexExtras[i].Reset();

    const std::uint32_t uiOldIndices = m_uiNumIndices;
    const std::uint32_t uiNewIndices = static_cast<std::uint32_t>(aIndices.size());
    const std::uint32_t uiTotalIndices = uiOldIndices + uiNewIndices;
    if (m_uiIndexCapacity < uiTotalIndices)
    {
        // The same save and restore as for the vertices, as growing the index array frees it
        // first.
        std::vector<std::uint32_t> aSavedIndices(m_pIndices, m_pIndices + uiOldIndices);
        ResizeTriangleIndices(uiTotalIndices);
        CopyIndices(m_pIndices, aSavedIndices.data(), uiOldIndices);
    }
    else
        m_uiNumIndices = uiTotalIndices;
    CopyIndices(m_pIndices + uiOldIndices, aIndices.data(), uiNewIndices);
}

// Replaces both index lists. With bKeep the quads stay beside the triangles made from them,
// otherwise the quad array is freed.
void CSkin::SetQuads(const std::vector<std::uint32_t>& aQuadIndices, bool bKeep)
{
    const std::uint32_t uiCount = static_cast<std::uint32_t>(aQuadIndices.size());
    if (bKeep)
    {
        ResizeQuadIndices(uiCount);
        CopyIndices(m_pQuadIndices, aQuadIndices.data(), uiCount);
    }
    else
        FreeQuadIndices();

    // Integer division drops an incomplete last quad: 7 indices make one quad and six triangle
    // indices.
    const std::uint32_t uiQuads = uiCount / 4;
    ResizeTriangleIndices(uiQuads * 6);
    // Each quad's pair of triangles is written apart from the others: a large skin is cut across the
    // threads (none inside a team already).
    const std::int64_t nQuads = uiQuads;
#pragma omp parallel for schedule(static) if (nQuads >= c_nMinParallelSkinItems && !omp_in_parallel())
    for (std::int64_t q = 0; q < nQuads; ++q)
    {
        const std::uint32_t* pQuad = &aQuadIndices[static_cast<std::size_t>(q) * 4];
        std::uint32_t* pOut = m_pIndices + q * 6;
        // The quad is cut along its first and third corners, and both halves keep its winding: 10,
        // 11, 12, 13 becomes 10, 11, 12 and 10, 12, 13.
        pOut[0] = pQuad[0];
        pOut[1] = pQuad[1];
        pOut[2] = pQuad[2];
        pOut[3] = pQuad[0];
        pOut[4] = pQuad[2];
        pOut[5] = pQuad[3];
    }
}

// Must be called before each new strip, or its first indices would form triangles with the end of
// the strip before.
void CSkin::ResetIdPair()
{
    m_iStripLast = -1;
    m_iStripPrevious = -1;
    m_bStripParity = true;
}

// Turns a triangle strip into separate triangles, one index at a time, with the last two indices
// kept in the skin between calls. The strip 5, 6, 7, 8 writes nothing for 5 and 6, then 5, 6, 7,
// then 8, 7, 6. The count of indices is not changed; the caller takes it from uiWritePosition.
void CSkin::AddStripIndex(std::uint32_t uiIndex, std::uint32_t& uiWritePosition)
{
    // -1 stands for no index yet, so real indices must fit a positive 32-bit integer.
    const std::int32_t iIndex = static_cast<std::int32_t>(uiIndex);
    if (m_iStripLast != -1)
    {
        if (m_iStripPrevious == -1)
            m_iStripPrevious = m_iStripLast;
        else
        {
            const bool bParity = m_bStripParity;
            // The parity turns even when the triangle is dropped below, because strips repeat
            // indices to jump between parts and the winding after the jump depends on it.
            m_bStripParity = !m_bStripParity;
            if (m_iStripLast != iIndex && m_iStripLast != m_iStripPrevious && iIndex != m_iStripPrevious)
            {
                // Nothing is resized here: the array must already have room for the largest case,
                // 3 * (n - 2) entries for a strip of n indices.
                std::uint32_t* pOut = m_pIndices + uiWritePosition;
                if (bParity)
                {
                    pOut[0] = static_cast<std::uint32_t>(m_iStripPrevious);
                    pOut[1] = static_cast<std::uint32_t>(m_iStripLast);
                    pOut[2] = uiIndex;
                }
                else
                {
                    // Every second triangle of a strip runs the other way round; writing it in
                    // reverse order gives it the same facing as its neighbours.
                    pOut[0] = uiIndex;
                    pOut[1] = static_cast<std::uint32_t>(m_iStripLast);
                    pOut[2] = static_cast<std::uint32_t>(m_iStripPrevious);
                }
                uiWritePosition += 3;
            }
            m_iStripPrevious = m_iStripLast;
        }
    }
    m_iStripLast = iIndex;
}

// Whole-skin edits -------------------------------------------------------------------------------

void CSkin::SetAnchor(const EyeVec3& vAnchor, bool bOffset)
{
    m_vAnchor = vAnchor;
    m_bAnchorOffset = bOffset;
}

void CSkin::SetBoneIds(std::uint32_t uiBoneId)
{
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
        m_pVertexExtras[i].m_uiBoneId = uiBoneId;
}

void CSkin::SetLodDataW(float fValue)
{
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
        m_pVertices[i].m_fLodDataW = fValue;
}

void CSkin::ResetLodPositions()
{
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
        m_pVertices[i].m_vLodPosition = m_pVertices[i].m_vPosition;
}

// Takes the LOD positions from m_afGeneratorData3, so those must have been written for each vertex
// beforehand.
void CSkin::RestoreLodPositions()
{
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        const float* pSaved = m_pVertexExtras[i].m_afGeneratorData3;
        m_pVertices[i].m_vLodPosition = EyeVec3(pSaved[0], pSaved[1], pSaved[2]);
    }
}

// Despite the name, only positions change, and they come from each vertex's m_afGeneratorData2.
// Each pass touches only its own vertex, so the loop can be split; small skins and calls from
// inside a parallel team run on one thread.
void CSkin::ParallelCopyVertices()
{
    const std::int64_t nCount = m_uiNumVertices;
#pragma omp parallel for if (!omp_in_parallel() && nCount >= c_nMinParallelSkinItems)
    for (std::int64_t i = 0; i < nCount; ++i)
    {
        const float* pSaved = m_pVertexExtras[i].m_afGeneratorData2;
        m_pVertices[i].m_vPosition = EyeVec3(pSaved[0], pSaved[1], pSaved[2]);
    }
}

// The offset is subtracted: an offset of (1, 0, 0) takes x from 5 to 4. Positions and LOD
// positions move together so the distance between them stays the same.
void CSkin::Translate(const EyeVec3& vOffset)
{
    if (vOffset.x == 0.0f && vOffset.y == 0.0f && vOffset.z == 0.0f)
        return;
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        m_pVertices[i].m_vPosition = m_pVertices[i].m_vPosition - vOffset;
        m_pVertices[i].m_vLodPosition = m_pVertices[i].m_vLodPosition - vOffset;
    }
}

// Pulls the triangles to a single point at the origin, which leaves them without area, while
// vertex and index counts stay. Vertices that no complete triangle uses keep their data, and a
// shared vertex is simply cleared again.
void CSkin::CollapseIndexedVertices()
{
    const std::uint32_t uiEnd = m_uiNumIndices / 3 * 3;
    for (std::uint32_t j = 0; j < uiEnd; ++j)
    {
        SSkinVertex& v = m_pVertices[m_pIndices[j]];
        v.m_vPosition = EyeVec3(0.0f, 0.0f, 0.0f);
        v.m_vNormal = EyeVec3(0.0f, 0.0f, 0.0f);
        v.m_fNormalW = 0.0f;
        ClearBranchWind(v.m_sBranchWind);
        v.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
        v.m_fWindExtraZ = 0.0f;
    }
}

// Moves the collected occlusion values into the extras, where StampGpuVertexFields picks up the
// fourth component. An empty list changes nothing unless bApplyDefault asks for the open value.
void CSkin::ApplyAmbientOcclusion(bool bApplyDefault, bool bClear)
{
    if (m_pVertices == nullptr)
        return;
    static const std::array<float, 4> s_aOpen = {0.0f, 0.0f, 0.0f, 1.0f};
    const std::int64_t nVertices = m_uiNumVertices;
    const bool bParallel = nVertices >= c_nMinParallelSkinItems && !omp_in_parallel();
    if (m_aAmbientOcclusion.empty())
    {
        if (bApplyDefault)
        {
#pragma omp parallel for schedule(static) if (bParallel)
            for (std::int64_t i = 0; i < nVertices; ++i)
                m_pVertexExtras[i].m_vAmbientOcclusion = s_aOpen;
        }
        return;
    }
    // The list is matched to vertices by position only, so when the sizes differ no entry can be
    // trusted to belong to its vertex and all get the open value.
    if (m_aAmbientOcclusion.size() == m_uiNumVertices)
    {
        for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
            m_pVertexExtras[i].m_vAmbientOcclusion = m_aAmbientOcclusion[i];
    }
    else
    {
        for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
            m_pVertexExtras[i].m_vAmbientOcclusion = s_aOpen;
    }
    // Once the list is cleared, another call with bApplyDefault takes the empty path above and
    // writes the open value over the applied ones.
    if (bClear || bApplyDefault)
        m_aAmbientOcclusion.clear();
}

// Windings ---------------------------------------------------------------------------------------

void CSkin::FlipWinding()
{
    const std::uint32_t uiTriangleEnd = m_uiNumIndices / 3 * 3;
    // Exchanging two corners reverses a triangle and keeps its first corner.
    for (std::uint32_t j = 0; j < uiTriangleEnd; j += 3)
        std::swap(m_pIndices[j + 1], m_pIndices[j + 2]);
    const std::uint32_t uiQuadEnd = m_uiNumQuadIndices / 4 * 4;
    // Swapping the second and fourth corners reverses a quad and keeps the diagonal that SetQuads
    // cuts along: 0, 1, 2, 3 becomes 0, 3, 2, 1, which still splits into the same two triangles,
    // seen from behind.
    for (std::uint32_t j = 0; j < uiQuadEnd; j += 4)
        std::swap(m_pQuadIndices[j + 1], m_pQuadIndices[j + 3]);
}

// Normals and winding must turn together, or lighting and face culling would disagree about the
// front. A skin without triangle indices is left alone.
void CSkin::TurnInsideOut()
{
    if (m_uiNumIndices == 0 || m_uiNumVertices == 0)
        return;
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        EyeVec3& n = m_pVertices[i].m_vNormal;
        n = -n;
    }
    FlipWinding();
}

// Adds a second copy of each vertex with the normal negated, and a second set of faces that uses
// those copies with reversed winding. Front and back cannot share vertices because a vertex has
// one normal.
void CSkin::MakeDoubleSided()
{
    if (m_uiNumIndices == 0 || m_uiNumVertices == 0)
        return;

    const std::uint32_t n = m_uiNumVertices;
    const std::uint32_t t = m_uiNumIndices;
    const bool bQuads = m_pQuadIndices != nullptr && m_uiNumQuadIndices > 0;
    const std::uint32_t q = bQuads ? m_uiNumQuadIndices : 0;

    // The resizes below discard contents when they grow, so everything is copied out first.
    const std::vector<SSkinVertex> aVertices(m_pVertices, m_pVertices + n);
    const std::vector<SSkinVertexExtra> aExtras(m_pVertexExtras, m_pVertexExtras + n);
    const std::vector<std::uint32_t> aIndices(m_pIndices, m_pIndices + t);
    std::vector<std::uint32_t> aQuads;
    if (bQuads)
    {
        aQuads.assign(m_pQuadIndices, m_pQuadIndices + q);
        ResizeQuadIndices(2 * q);
    }
    ResizeVertices(2 * n);
    ResizeTriangleIndices(2 * t);

    CopyVertices(m_pVertices, aVertices.data(), n);
    CopyVertices(m_pVertices + n, aVertices.data(), n);
    CopyExtras(m_pVertexExtras, aExtras.data(), n);
    CopyExtras(m_pVertexExtras + n, aExtras.data(), n);
    for (std::uint32_t i = n; i < 2 * n; ++i)
    {
        EyeVec3& vNormal = m_pVertices[i].m_vNormal;
        vNormal = -vNormal;
    }

    for (std::uint32_t j = 0; j < t; ++j)
    {
        m_pIndices[j] = aIndices[j];
        // The back faces use the vertex copies, n further on. With n = 4 the triangle 0, 1, 2 gets
        // the partner 4, 5, 6, which the next loop reverses to 4, 6, 5.
        m_pIndices[t + j] = aIndices[j] + n;
    }
    // Starts at t, so the triangle count must be whole for the swaps to stay inside single back
    // triangles.
    for (std::uint32_t j = t; j + 2 < 2 * t; j += 3)
        std::swap(m_pIndices[j + 1], m_pIndices[j + 2]);

    if (bQuads)
    {
        for (std::uint32_t j = 0; j < q; ++j)
        {
            m_pQuadIndices[j] = aQuads[j];
            m_pQuadIndices[q + j] = aQuads[j] + n;
        }
        for (std::uint32_t j = q; j + 3 < 2 * q; j += 4)
            std::swap(m_pQuadIndices[j + 1], m_pQuadIndices[j + 3]);
    }
}

// Compares each triangle's geometric normal with the sum of its vertex normals. Normally each
// reversed triangle is turned on its own; in majority mode they are only counted and the whole
// range is turned or left as one. Quad indices are not changed. An uiEnd of 0 means up to the end
// of the array.
void CSkin::FixTriangleWinding(bool bMajority, bool* pFlipped, std::uint32_t uiStart, std::uint32_t uiEnd)
{
    if (uiEnd == 0)
        uiEnd = m_uiNumIndices;
    // Only complete triangles inside the array are judged.
    uiEnd = std::min(uiEnd, m_uiNumIndices / 3 * 3);
    const bool bMajorityMode = bMajority && uiEnd >= 4;
    if (uiStart >= uiEnd)
    {
        if (pFlipped != nullptr)
            *pFlipped = false;
        return;
    }

    std::uint32_t uiReversed = 0;
    for (std::uint32_t j = uiStart; j + 2 < uiEnd; j += 3)
    {
        const SSkinVertex& v0 = m_pVertices[m_pIndices[j]];
        const SSkinVertex& v1 = m_pVertices[m_pIndices[j + 1]];
        const SSkinVertex& v2 = m_pVertices[m_pIndices[j + 2]];
        const EyeVec3 vFace =
            ((v1.m_vPosition - v0.m_vPosition).Cross(v2.m_vPosition - v0.m_vPosition)).Normalized();
        const EyeVec3 vSum = ((v0.m_vNormal + v1.m_vNormal) + v2.m_vNormal).Normalized();
        // A triangle without area, or vertex normals that cancel out, gives no direction to
        // compare, so it is neither counted nor turned.
        if (vFace.Length() * vSum.Length() == 0.0f)
            continue;
        const float c = vFace.Dot(vSum);
        // Rounding can push the dot product of unit vectors just outside -1..1, where acos gives
        // NaN; the two comparisons catch that first. A value of -0.5 is 120 degrees and counts as
        // reversed, exactly 90 degrees does not.
        const bool bReversed = c < 1.0f && (c <= -1.0f || std::acos(c) * 57.2957763671875f > 90.0f);
        if (!bReversed)
            continue;
        ++uiReversed;
        if (!bMajorityMode)
            std::swap(m_pIndices[j + 1], m_pIndices[j + 2]);
    }

    if (!bMajorityMode)
    {
        if (pFlipped != nullptr)
            *pFlipped = uiReversed > 0;
        return;
    }

    // Half the triangles of the range, rounded down. A range without any reversed triangle is left
    // alone even when that half is 0 (one triangle).
    const std::uint32_t uiHalf = (uiEnd - uiStart) / 6;
    const bool bFlip = uiReversed > 0 && uiReversed >= uiHalf;
    if (pFlipped != nullptr)
        *pFlipped = bFlip;
    if (!bFlip)
        return;
    // Turns every triangle of the range, including those that agreed with their normals, so that
    // neighbours keep a common orientation.
    for (std::uint32_t j = uiStart; j + 2 < uiEnd; j += 3)
        std::swap(m_pIndices[j + 1], m_pIndices[j + 2]);
}

// Queries ----------------------------------------------------------------------------------------

EyeVec3 CSkin::WorldPosition(std::uint32_t uiVertex) const
{
    const EyeVec3& p = m_pVertices[uiVertex].m_vPosition;
    // The anchor counts only when the positions are stored relative to it. uiVertex must be below
    // the vertex count.
    return m_bAnchorOffset ? p + m_vAnchor : p;
}

// Extends cBounds without resetting it, so several skins can be gathered in one box. Going through
// the indices leaves out vertices that no complete triangle uses.
void CSkin::ComputeBounds(EyeBounds& cBounds) const
{
    const std::uint32_t uiEnd = m_uiNumIndices / 3 * 3;
    for (std::uint32_t j = 0; j < uiEnd; ++j)
    {
        const EyeVec3& p = m_pVertices[m_pIndices[j]].m_vPosition;
        // A single NaN coordinate could spoil the whole box, so such a vertex is passed over.
        if (HasNaN(p))
            continue;
        cBounds.Include(WorldPosition(m_pIndices[j]));
    }
}

void CSkin::ComputeTransformedBounds(EyeBounds& cBounds, const EyeMatrix4& m) const
{
    const std::uint32_t uiEnd = m_uiNumIndices / 3 * 3;
    for (std::uint32_t j = 0; j < uiEnd; ++j)
    {
        const EyeVec3& p = m_pVertices[m_pIndices[j]].m_vPosition;
        if (HasNaN(p))
            continue;
        const EyeVec3 w = WorldPosition(m_pIndices[j]);
        // Row-vector convention with the translation in elements 12 to 14: an identity with m[12]
        // = 10 takes x = 2 to 12. The anchor is added before the matrix is applied.
        cBounds.Include(EyeVec3(w.x * m[0] + w.y * m[4] + w.z * m[8] + m[12],
                                w.x * m[1] + w.y * m[5] + w.z * m[9] + m[13],
                                w.x * m[2] + w.y * m[6] + w.z * m[10] + m[14]));
    }
}

// The centre is the mean of all vertices, used by a triangle or not, so the sphere holds every
// vertex but need not be the smallest. Points at x = 0, 0 and 6 give centre 2 and radius 4, where
// 3 would do. An empty skin gives a zero sphere at the origin.
float CSkin::ComputeBoundingSphere(float afSphere[4]) const
{
    EyeVec3 vCentre(0.0f, 0.0f, 0.0f);
    float fRadius = 0.0f;
    if (m_uiNumVertices > 0)
    {
        for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
            vCentre += WorldPosition(i);
        vCentre = vCentre * (1.0f / static_cast<float>(m_uiNumVertices));
        float fLargestSq = 0.0f;
        // Comparing squared lengths leaves a single square root for the end.
        for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
            fLargestSq = std::max(fLargestSq, (WorldPosition(i) - vCentre).LengthSquared());
        fRadius = std::sqrt(fLargestSq);
    }
    afSphere[0] = vCentre.x;
    afSphere[1] = vCentre.y;
    afSphere[2] = vCentre.z;
    afSphere[3] = fRadius;
    return fRadius;
}

// Upload to GPU batches --------------------------------------------------------------------------

void CSkin::CopyAnchorToVertices()
{
    // Vertices that carry anchors of their own must not have them overwritten by the skin's.
    if (m_bKeepVertexAnchors)
        return;
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
        m_pVertices[i].m_vAnchor = m_vAnchor;
}

void CSkin::StampGpuVertexFields(std::uint32_t uiPickIndex)
{
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        SSkinVertex& v = m_pVertices[i];
        if (!m_bKeepVertexAnchors)
            v.m_vAnchor = m_vAnchor;
        // Taken from the extras, so ApplyAmbientOcclusion has to run before this for its values to
        // reach the GPU.
        v.m_fAmbientOcclusion = m_pVertexExtras[i].m_vAmbientOcclusion[3];
        v.m_uiPickIndex = uiPickIndex;
    }
}

// Stamps this skin's own vertices first and copies them afterwards, so the skin is changed too.
// pDestination needs room for all its vertices.
void CSkin::CopyToGpuVertices(SSkinVertex* pDestination, EyeBounds& cBatchBounds, std::uint32_t uiPickIndex,
                              bool bAltCoords)
{
    StampGpuVertexFields(uiPickIndex);
    // The destination may be the skin's own array; the stamping has then already done the work,
    // and memcpy onto itself is not allowed.
    if (m_uiNumVertices > 0 && pDestination != m_pVertices)
        std::memcpy(static_cast<void*>(pDestination), m_pVertices,
                    static_cast<size_t>(m_uiNumVertices) * sizeof(SSkinVertex));
    if (bAltCoords)
    {
        for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
        {
            const EyeVec2& vAlt = m_pVertexExtras[i].m_vAltCoords;
            // The second texture coordinates travel in the binormal's place. The change is made in
            // the destination, which keeps the skin's binormals unless both are the same array.
            pDestination[i].m_vBinormal = EyeVec3(vAlt.x, vAlt.y, 0.0f);
        }
    }
    // Uses the stored bounds as they stand and computes nothing, so they must be up to date before
    // the copy.
    if (m_cBounds.IsValid())
        cBatchBounds.Include(m_cBounds);
}

// Debug drawing ----------------------------------------------------------------------------------

void CSkin::DrawDebugLines(bool bAddAnchor, const EyeMatrix4* pTransform, bool bIgnoreVertexAnchors,
                           float fScale)
{
    const float fLength = (g_pSysApp ? g_pSysApp->GetNormalsLength() : 1.0f) * fScale;
    glLineWidth(g_pSysApp ? g_pSysApp->GetLineWidth() : 1.0f);
    glBegin(GL_LINES);

    // Quads are preferred when present. Lines are drawn per index, so a shared vertex is drawn
    // once for each use.
    const bool bQuads = m_pQuadIndices != nullptr;
    const std::uint32_t* pIndices = bQuads ? m_pQuadIndices : m_pIndices;
    const std::uint32_t uiCount = bQuads ? m_uiNumQuadIndices : m_uiNumIndices;
    const EyeVec3 vOffset = (m_bAnchorOffset || bAddAnchor) ? m_vAnchor : EyeVec3(0.0f, 0.0f, 0.0f);
    for (std::uint32_t j = 0; j < uiCount; ++j)
    {
        const SSkinVertex& v = m_pVertices[pIndices[j]];
        EyeVec3 vBase;
        // Anchors of the vertices' own come first, and pTransform is then ignored. In the other
        // cases the skin's anchor is added after the matrix, so it is not transformed.
        if (m_bKeepVertexAnchors && !bIgnoreVertexAnchors)
            vBase = v.m_vPosition + v.m_vAnchor;
        else if (pTransform != nullptr)
        {
            const EyeMatrix4& m = *pTransform;
            const EyeVec3& p = v.m_vPosition;
            vBase = EyeVec3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                            p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]) +
                    vOffset;
        }
        else
            vBase = v.m_vPosition + vOffset;

        const EyeVec3 vNormalEnd = vBase + (v.m_vNormal * fLength);
        const EyeVec3 vTangentEnd = vBase + (v.m_vTangent * fLength);
        const EyeVec3 vBinormalEnd = vBase + (v.m_vBinormal * fLength);
        // Blue is the normal, red the tangent, green the binormal.
        glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
        glVertex3f(vBase.x, vBase.y, vBase.z);
        glVertex3f(vNormalEnd.x, vNormalEnd.y, vNormalEnd.z);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glVertex3f(vBase.x, vBase.y, vBase.z);
        glVertex3f(vTangentEnd.x, vTangentEnd.y, vTangentEnd.z);
        glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        glVertex3f(vBase.x, vBase.y, vBase.z);
        glVertex3f(vBinormalEnd.x, vBinormalEnd.y, vBinormalEnd.z);
    }

    glEnd();
    // The width goes back to 1, not to the value the caller had.
    glLineWidth(1.0f);
}

void CSkin::DrawDebugPoints()
{
    glBegin(GL_POINTS);
    for (std::uint32_t j = 0; j < m_uiNumIndices; ++j)
        FeedVertexAttributes(m_pVertices[m_pIndices[j]], true);
    glEnd();
}

// Face culling stays enabled afterwards. Trailing indices that do not make a full triangle are not
// sent.
void CSkin::DrawImmediate(bool bAllAttributes)
{
    glEnable(GL_CULL_FACE);
    glBegin(GL_TRIANGLES);
    const std::uint32_t uiEnd = m_uiNumIndices / 3 * 3;
    for (std::uint32_t j = 0; j < uiEnd; ++j)
        FeedVertexAttributes(m_pVertices[m_pIndices[j]], bAllAttributes);
    glEnd();
}
