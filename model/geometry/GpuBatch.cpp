/*
 * Gathers skins into one vertex and index stream, or borrows the arrays of a single skin, and
 * draws the result from GL buffers or straight from client memory. A non-null m_pSkin selects the
 * borrowed source; the upload, draw and count methods branch on it. Filling the stream has two
 * steps: reservations grow the arrays one after another, then the copies fill their separate
 * ranges, possibly on several threads. Uploading comes after the copies, and drawing falls back on
 * client memory while either buffer is missing. The wireframe's edge list is built on first use
 * and kept until a skin is set or added.
 */
#include "model/geometry/GpuBatch.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "platform/QtOpenGL.h"

#include <omp.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

// Vertices are copied, uploaded and strided as raw bytes of this size, so a change to SSkinVertex
// must stop the build here until the constant and the attribute table agree with it.
static_assert(CGpuBatch::k_uiVertexBytes == sizeof(SSkinVertex));
// The batch's modes go to glDrawElements unconverted.
static_assert(CGpuBatch::k_eTriangles == GL_TRIANGLES && CGpuBatch::k_eQuads == GL_QUADS);

namespace
{
// Answers false while there is no application object, which sends drawing to client memory and
// skips uploads.
bool IsBufferedRenderingAllowed()
{
    return g_pSysApp && g_pSysApp->CanUseBufferedRendering();
}

bool SkinHasQuads(const CSkin& cSkin)
{
    return cSkin.m_uiNumQuadIndices > 0 && cSkin.m_pQuadIndices;
}

// A list of skins whose vertices fill more than this is written with streaming stores: it does not
// stay in the caches anyway, and a store that first reads the line it writes doubles the traffic.
constexpr int64_t c_nMinStreamedBytes = 8 * 1024 * 1024;

// Copies uiBytes from pSource to pDestination; the whole cache lines of the destination are written
// with streaming stores, the partial lines at either end with plain ones.
void StreamBytes(unsigned char* pDestination, const unsigned char* pSource, size_t uiBytes)
{
#if defined(__SSE2__)
    // Bytes up to the next 64-byte boundary: an address 20 past one gives 44, an aligned address
    // gives 64 & 63 = 0.
    size_t uiHead = (64u - (reinterpret_cast<uintptr_t>(pDestination) & 63u)) & 63u;
    // A copy shorter than the head would otherwise run past its end.
    uiHead = std::min(uiHead, uiBytes);
    std::memcpy(pDestination, pSource, uiHead);
    size_t i = uiHead;
    for (; i + 64 <= uiBytes; i += 64)
    {
        const __m128i* pFrom = reinterpret_cast<const __m128i*>(pSource + i);
        __m128i* pTo = reinterpret_cast<__m128i*>(pDestination + i);
        // Only the destination is aligned by the head, so the source needs unaligned loads; the
        // streaming stores fault on an address that is not a multiple of 16.
        const __m128i a = _mm_loadu_si128(pFrom);
        const __m128i b = _mm_loadu_si128(pFrom + 1);
        const __m128i c = _mm_loadu_si128(pFrom + 2);
        const __m128i d = _mm_loadu_si128(pFrom + 3);
        _mm_stream_si128(pTo, a);
        _mm_stream_si128(pTo + 1, b);
        _mm_stream_si128(pTo + 2, c);
        _mm_stream_si128(pTo + 3, d);
    }
    // The rest, at most 63 bytes.
    std::memcpy(pDestination + i, pSource + i, uiBytes - i);
    // Streaming stores are weakly ordered; the fence makes them visible before any store that
    // follows, such as the one that tells another thread the copy is done.
    _mm_sfence();
#else
    std::memcpy(pDestination, pSource, uiBytes);
#endif
}

// Writes uiCount indices pSource[i] + uiBase to pDestination, streamed like StreamBytes.
void StreamOffsetIndices(uint32_t* pDestination, const uint32_t* pSource, uint32_t uiCount, uint32_t uiBase)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // Plain writes until the destination reaches a cache line. Indices are 4 bytes wide, so this
    // takes at most 15 steps.
    for (; i < uiCount && (reinterpret_cast<uintptr_t>(pDestination + i) & 63u) != 0; ++i)
        pDestination[i] = pSource[i] + uiBase;
    // The cast keeps the bit pattern, and the vector addition wraps just as the unsigned one in
    // the plain loops does.
    const __m128i vBase = _mm_set1_epi32(static_cast<int>(uiBase));
    for (; i + 16 <= uiCount; i += 16)
    {
        const __m128i* pFrom = reinterpret_cast<const __m128i*>(pSource + i);
        __m128i* pTo = reinterpret_cast<__m128i*>(pDestination + i);
        const __m128i a = _mm_add_epi32(_mm_loadu_si128(pFrom), vBase);
        const __m128i b = _mm_add_epi32(_mm_loadu_si128(pFrom + 1), vBase);
        const __m128i c = _mm_add_epi32(_mm_loadu_si128(pFrom + 2), vBase);
        const __m128i d = _mm_add_epi32(_mm_loadu_si128(pFrom + 3), vBase);
        _mm_stream_si128(pTo, a);
        _mm_stream_si128(pTo + 1, b);
        _mm_stream_si128(pTo + 2, c);
        _mm_stream_si128(pTo + 3, d);
    }
#endif
    // Finishes the last 15 or fewer indices after the vector loop, or handles the whole list where
    // SSE2 is not available.
    for (; i < uiCount; ++i)
        pDestination[i] = pSource[i] + uiBase;
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// One vertex attribute of the stream: components, type, normalised, byte offset.
struct SAttribute
{
    GLint m_nComponents;
    GLenum m_eType;
    // GL_TRUE maps the full integer range to 0..1, so a colour byte of 255 reaches the shader as
    // 1.0 and 51 as 0.2.
    GLboolean m_bNormalized;
    // Counted from the start of the vertex; added to the client pointer, or passed alone as the
    // offset into the bound buffer.
    size_t m_uiOffset;
};

// Attributes 0 to 11 ("in_vPosition" to "in_vColor") over the 164-byte vertex.
const SAttribute k_asAttributes[12] = {
    {4, GL_FLOAT, GL_FALSE, 0},   {4, GL_FLOAT, GL_FALSE, 16},         {4, GL_FLOAT, GL_FALSE, 32},
    {3, GL_FLOAT, GL_FALSE, 48},  {4, GL_FLOAT, GL_FALSE, 60},         {4, GL_FLOAT, GL_FALSE, 76},
    {4, GL_FLOAT, GL_FALSE, 92},  {4, GL_FLOAT, GL_FALSE, 108},        {4, GL_FLOAT, GL_FALSE, 124},
    {4, GL_FLOAT, GL_FALSE, 140}, {4, GL_UNSIGNED_BYTE, GL_TRUE, 156}, {4, GL_UNSIGNED_BYTE, GL_TRUE, 160},
};
} // namespace

// Makes no GL call, so a batch can be built without a context; buffer names stay 0 until the first
// upload. The reserves also set the least size of the GL buffers, because Upload allocates them at
// the vectors' capacity.
CGpuBatch::CGpuBatch(uint32_t uiIndexReserve, uint32_t uiVertexReserve)
    : m_nKind(0), m_pSkin(nullptr), m_bEdgesValid(false), m_uiIndexBuffer(0), m_uiVertexBuffer(0),
      m_uiEdgeBuffer(0), m_nStatistic0(0), m_nStatistic1(0), m_nPrimitiveCount(0), m_nSkinCount(0),
      m_nHiddenPrimitives(0), m_eMode(k_eTriangles), m_bDrawAsLines(false), m_uiUploadedIndexCount(0),
      m_nPickIndex(0), m_nMaterialRecord(-1)
{
    m_aIndices.reserve(uiIndexReserve);
    m_aVertices.reserve(static_cast<size_t>(uiVertexReserve) * k_uiVertexBytes);
}

// Deletes only names that were generated. A batch that owns buffers therefore needs its context
// current here, while one that never uploaded makes no GL call.
CGpuBatch::~CGpuBatch()
{
    for (GLuint uiBuffer : {m_uiIndexBuffer, m_uiVertexBuffer, m_uiEdgeBuffer})
    {
        if (uiBuffer != 0)
            glDeleteBuffers(1, &uiBuffer);
    }
    for (SBatchHighlightList& sList : m_aHighlightLists)
    {
        if (sList.m_uiBuffer != 0)
            glDeleteBuffers(1, &sList.m_uiBuffer);
    }
}

// Makes the batch borrow the skin: only the pointer is kept, so the skin and its arrays must
// outlive later uploads and draws. A null skin leaves the batch as it was.
void CGpuBatch::SetSkin(CSkin* pSkin, bool bAltCoords)
{
    if (!pSkin)
        return;
    m_nSkinCount++;
    m_bEdgesValid = false;
    m_pSkin = pSkin;
    m_eMode = SkinHasQuads(*pSkin) ? k_eQuads : k_eTriangles;
    // The batch draws from the skin's own array, so the copy goes onto itself.
    pSkin->CopyToGpuVertices(pSkin->m_pVertices, m_cBounds, 0, bAltCoords);
}

// Reserves and copies in one go on the calling thread. To fill a batch with many skins, reserve
// them all first and hand the list to CopyReservedSkins.
void CGpuBatch::AppendSkin(CSkin* pSkin, uint32_t uiPickIndex, bool bAltCoords)
{
    if (!pSkin)
        return;
    CopyReservedSkin(ReserveSkin(pSkin, uiPickIndex, bAltCoords));
}

// Makes room for one skin and records where its data goes, without writing any of it. Positions
// are stored as offsets, not pointers, so a later reservation may move the arrays before the
// copies run. Reservations change shared members and must not overlap with each other or with
// copies. A null skin returns an entry that the copy skips.
SPendingSkinCopy CGpuBatch::ReserveSkin(CSkin* pSkin, uint32_t uiPickIndex, bool bAltCoords)
{
    SPendingSkinCopy sCopy;
    if (!pSkin)
        return sCopy;
    m_nSkinCount++;
    m_bEdgesValid = false;
    // From here on the batch reads its own arrays instead of a borrowed skin.
    m_pSkin = nullptr;

    sCopy.m_pBatch = this;
    sCopy.m_pSkin = pSkin;
    sCopy.m_uiPickIndex = uiPickIndex;
    sCopy.m_bAltCoords = bAltCoords;
    sCopy.m_bQuads = SkinHasQuads(*pSkin);

    // Vertices already in the stream; the copy adds this to each index. With 16400 bytes present
    // the base is 100, and the skin's index 7 becomes 107.
    const uint32_t uiBase = static_cast<uint32_t>(m_aVertices.size() / k_uiVertexBytes);
    sCopy.m_uiVertexBase = uiBase;
    sCopy.m_uiIndexStart = static_cast<uint32_t>(m_aIndices.size());
    // The skin keeps its place in the batch as half-open ranges, the form CopyIndexRange takes.
    pSkin->m_uiBatchIndexStart = sCopy.m_uiIndexStart;
    // One mode serves the whole index list and follows the skin reserved last.
    m_eMode = sCopy.m_bQuads ? k_eQuads : k_eTriangles;
    const uint32_t uiIndexCount = sCopy.m_bQuads ? pSkin->m_uiNumQuadIndices : pSkin->m_uiNumIndices;
    // The index list doubles its capacity the way appending index by index does, so that its
    // capacity (the size of the element buffer uploaded) follows the same steps.
    const size_t uiIndicesNeeded = m_aIndices.size() + uiIndexCount;
    size_t uiIndexCapacity = m_aIndices.capacity();
    if (uiIndexCapacity < uiIndicesNeeded)
    {
        // A capacity of 100 with 250 indices needed goes to 200 and then 400; an empty list starts
        // from 1.
        while (uiIndexCapacity < uiIndicesNeeded)
            uiIndexCapacity = uiIndexCapacity != 0 ? uiIndexCapacity * 2 : 1;
        m_aIndices.reserve(uiIndexCapacity);
    }
    m_aIndices.resize(uiIndicesNeeded);
    pSkin->m_uiBatchIndexEnd = static_cast<uint32_t>(m_aIndices.size());
    pSkin->m_uiBatchVertexStart = uiBase;

    // Grow the vertex bytes by doubling, so that a recompute refills without reallocating.
    const size_t uiNeeded =
        m_aVertices.size() + static_cast<size_t>(pSkin->m_uiNumVertices) * k_uiVertexBytes;
    size_t uiCapacity = m_aVertices.capacity();
    // A capacity of 0 skips the doubling and leaves the first allocation to resize below.
    // Otherwise room for 10 vertices, 1640 bytes, with 4100 needed goes to 3280 and then 6560.
    if (uiCapacity != 0 && uiCapacity < uiNeeded)
    {
        while (uiCapacity < uiNeeded)
            uiCapacity *= 2;
        // Moved in one block: the vector itself would move them byte by byte through the allocator.
        std::vector<unsigned char, SUninitializedAllocator<unsigned char>> aGrown;
        aGrown.reserve(uiCapacity);
        aGrown.resize(m_aVertices.size());
        if (!m_aVertices.empty())
            std::memcpy(aGrown.data(), m_aVertices.data(), m_aVertices.size());
        m_aVertices.swap(aGrown);
    }
    m_aVertices.resize(uiNeeded);

    // The copy into the stream grows the bounds by the skin's; the reservation does it instead, so
    // that the copies share nothing.
    if (!m_aVertices.empty() && pSkin->m_cBounds.IsValid())
        m_cBounds.Include(pSkin->m_cBounds);
    pSkin->m_uiBatchVertexEnd = static_cast<uint32_t>(m_aVertices.size() / k_uiVertexBytes);
    return sCopy;
}

// Works on the batch named in the entry, not on this one, so a single list may serve several
// batches. It writes only the entry's own ranges and its skin, which is what lets copies of
// different skins run at the same time.
void CGpuBatch::CopyReservedSkin(const SPendingSkinCopy& sCopy)
{
    CGpuBatch* pBatch = sCopy.m_pBatch;
    CSkin* pSkin = sCopy.m_pSkin;
    if (pBatch == nullptr || pSkin == nullptr)
        return;
    const uint32_t* pSource = sCopy.m_bQuads ? pSkin->m_pQuadIndices : pSkin->m_pIndices;
    // The counts are read from the skin again, so they must not have changed since the
    // reservation, or the copy would leave its range.
    const uint32_t uiCount = sCopy.m_bQuads ? pSkin->m_uiNumQuadIndices : pSkin->m_uiNumIndices;
    uint32_t* pIndices = pBatch->m_aIndices.data() + sCopy.m_uiIndexStart;
    const uint32_t uiBase = sCopy.m_uiVertexBase;
    if (sCopy.m_bStream)
        StreamOffsetIndices(pIndices, pSource, uiCount, uiBase);
    else
    {
        for (uint32_t i = 0; i < uiCount; i++)
            pIndices[i] = pSource[i] + uiBase;
    }

    if (pBatch->m_aVertices.empty())
        return;
    SSkinVertex* pDestination = reinterpret_cast<SSkinVertex*>(pBatch->m_aVertices.data() +
                                                               static_cast<size_t>(uiBase) * k_uiVertexBytes);
    // The streamed path is a plain byte copy: it cannot produce the alternative coordinates and
    // needs a source separate from the destination. All other cases go through CopyToGpuVertices.
    if (sCopy.m_bStream && !sCopy.m_bAltCoords && pSkin->m_pVertices != nullptr &&
        pSkin->m_pVertices != pDestination)
    {
        // The same bytes as CopyToGpuVertices writes: the skin's vertices stamped, then copied whole.
        pSkin->StampGpuVertexFields(sCopy.m_uiPickIndex);
        StreamBytes(reinterpret_cast<unsigned char*>(pDestination),
                    reinterpret_cast<const unsigned char*>(pSkin->m_pVertices),
                    static_cast<size_t>(pSkin->m_uiNumVertices) * k_uiVertexBytes);
        return;
    }
    EyeBounds cIgnored; // the reservation has already grown the batch's bounds
    pSkin->CopyToGpuVertices(pDestination, cIgnored, sCopy.m_uiPickIndex, sCopy.m_bAltCoords);
}

// A first pass adds up the vertices and looks for repeated skins; the second copies, with a thread
// team if the list allows it. All reservations must be finished, since the threads take the
// arrays' addresses without locking.
void CGpuBatch::CopyReservedSkins(const std::vector<SPendingSkinCopy>& vCopies)
{
    // The copies also write into their skins (anchor, occlusion, pick index): a skin listed twice
    // must be written in list order, so such a list is written on this thread.
    int64_t nVertices = 0;
    bool bDistinct = true;
    {
        std::unordered_set<const CSkin*> setSkins;
        setSkins.reserve(vCopies.size());
        for (const SPendingSkinCopy& sCopy : vCopies)
        {
            if (sCopy.m_pSkin == nullptr)
                continue;
            nVertices += sCopy.m_pSkin->m_uiNumVertices;
            if (!setSkins.insert(sCopy.m_pSkin).second)
                bDistinct = false;
        }
    }
    const int64_t nCount = static_cast<int64_t>(vCopies.size());
    // A caller already inside a parallel region keeps the copies on its own thread instead of
    // starting a nested team.
    const bool bTeam = bDistinct && nCount > 1 && nVertices >= c_nMinParallelSkinItems && !omp_in_parallel();
    // Decided on the total of the list, not per skin: at 164 bytes a vertex the 8 MiB are reached
    // with 51151 vertices.
    const bool bStream = nVertices * static_cast<int64_t>(k_uiVertexBytes) >= c_nMinStreamedBytes;
    // Skins differ in size; handing them out one by one keeps the team busy to the end.
#pragma omp parallel for schedule(dynamic, 1) if (bTeam)
    for (int64_t i = 0; i < nCount; ++i)
    {
        // A private copy of the entry, because the list is const and shared between the threads.
        SPendingSkinCopy sCopy = vCopies[static_cast<size_t>(i)];
        sCopy.m_bStream = bStream;
        CopyReservedSkin(sCopy);
    }
}

// Empties the contents but keeps the vectors' capacity and the GL buffers, so a refill of similar
// size needs no new allocation. With the uploaded count at 0, a buffered draw of the stream shows
// nothing until the next Upload.
void CGpuBatch::Clear()
{
    m_aIndices.clear();
    m_aVertices.clear();
    m_cBounds.SetEmpty();
    m_nStatistic0 = 0;
    m_nStatistic1 = 0;
    m_nPrimitiveCount = 0;
    m_nSkinCount = 0;
    m_nHiddenPrimitives = 0;
    m_uiUploadedIndexCount = 0;
}

// Looks at the batch's own arrays only; HasIndices also covers a borrowed skin.
bool CGpuBatch::IsEmpty() const
{
    return m_aIndices.empty() || m_aVertices.empty();
}

// Appends the half-open range [uiFirst, uiLast): 6 and 12 add six indices. They are already offset
// to the batch's vertices. An empty or reversed range, or one past the end, adds nothing.
void CGpuBatch::CopyIndexRange(std::vector<uint32_t>& vDestination, uint32_t uiFirst, uint32_t uiLast) const
{
    if (uiLast > m_aIndices.size() || uiFirst >= uiLast)
        return;
    vDestination.insert(vDestination.end(), m_aIndices.begin() + uiFirst, m_aIndices.begin() + uiLast);
}

// Uploads -----------------------------------------------------------------------------------------

void CGpuBatch::ReportUploadError(unsigned int eError, size_t uiBytes)
{
    if (eError == GL_NO_ERROR)
        return;
    std::string strReason;
    if (eError == GL_OUT_OF_MEMORY)
    {
        char szText[128];
        // The size is shown in units of 1048576 bytes, so 3145728 reads as 3.0 MB.
        std::snprintf(szText, sizeof(szText), "OpenGL failed to allocate %.1f MB of video RAM\n",
                      static_cast<double>(static_cast<float>(uiBytes) / 1048576.0f));
        strReason = szText;
    }
    else
    {
        // gluErrorString answers null for a code it does not know.
        const GLubyte* pText = gluErrorString(eError);
        strReason = pText ? reinterpret_cast<const char*>(pText) : "unknown OpenGL error";
    }
    if (g_pSysApp)
        g_pSysApp->ReportRenderingFailure(strReason);
}

// GL holds an error until it is read. Dropping old ones before an upload keeps the check after it
// from blaming that upload for an earlier call.
void CGpuBatch::ClearPendingErrors()
{
    // Bounded: without a context glGetError may never answer GL_NO_ERROR.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; i++)
    {
    }
}

// Reads the error and reports it if there is one; pair it with ClearPendingErrors before the GL
// calls being checked.
unsigned int CGpuBatch::CheckUploadError(size_t uiBytes)
{
    const GLenum eError = glGetError();
    ReportUploadError(eError, uiBytes);
    return eError;
}

void CGpuBatch::UploadIfEnabled()
{
    // Without a current context (a batch run that renders nothing has made none) there is nothing
    // to upload to: the batch keeps its data in memory.
    if (IsBufferedRenderingAllowed() && QOpenGLContext::currentContext() != nullptr)
        Upload();
}

// A borrowed skin is sent whole, at its exact size. The batch's own stream gets buffers as large
// as the vectors' capacity, of which the used part is filled. Needs a current context;
// UploadIfEnabled checks for one.
void CGpuBatch::Upload()
{
    if (m_pSkin)
    {
        if (m_pSkin->m_uiNumIndices == 0)
            return;
        const bool bQuads = m_eMode == k_eQuads && SkinHasQuads(*m_pSkin);
        const uint32_t* pIndices = bQuads ? m_pSkin->m_pQuadIndices : m_pSkin->m_pIndices;
        const size_t uiIndexBytes =
            static_cast<size_t>(bQuads ? m_pSkin->m_uiNumQuadIndices : m_pSkin->m_uiNumIndices) * 4;

        if (m_uiIndexBuffer == 0)
            glGenBuffers(1, &m_uiIndexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiIndexBuffer);
        ClearPendingErrors();
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiIndexBytes), pIndices,
                     GL_STATIC_DRAW);
        CheckUploadError(uiIndexBytes);
        // Unbound again so that later draws from client memory do not have their index pointers
        // taken as offsets into this buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        const size_t uiVertexBytes = static_cast<size_t>(m_pSkin->m_uiNumVertices) * k_uiVertexBytes;
        if (m_uiVertexBuffer == 0)
            glGenBuffers(1, &m_uiVertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer);
        ClearPendingErrors();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertexBytes), m_pSkin->m_pVertices,
                     GL_STATIC_DRAW);
        CheckUploadError(uiVertexBytes);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }

    if (m_aIndices.empty() || m_aVertices.empty())
        return;

    // The buffers are specified at the CPU capacity, so that refills of a recompute fit, and only
    // the used part is sent.
    const size_t uiIndexCapacityBytes = m_aIndices.capacity() * 4;
    if (m_uiIndexBuffer == 0)
        glGenBuffers(1, &m_uiIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiIndexBuffer);
    ClearPendingErrors();
    // Buffered draws use this count rather than the vector's size, so the drawn range matches what
    // was sent even if the list changes afterwards.
    m_uiUploadedIndexCount = static_cast<uint32_t>(m_aIndices.size());
    // Null data allocates the storage without filling it.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiIndexCapacityBytes), nullptr,
                 GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_aIndices.size() * 4),
                    m_aIndices.data());
    CheckUploadError(uiIndexCapacityBytes);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    const size_t uiVertexCapacityBytes = m_aVertices.capacity();
    if (m_uiVertexBuffer == 0)
        glGenBuffers(1, &m_uiVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer);
    ClearPendingErrors();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertexCapacityBytes), nullptr, GL_DYNAMIC_DRAW);
    // A failed allocation is a rendering failure; anything else the sub-upload reports below.
    if (glGetError() == GL_OUT_OF_MEMORY)
    {
        ReportUploadError(GL_OUT_OF_MEMORY, uiVertexCapacityBytes);
    }
    else
    {
        ClearPendingErrors();
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_aVertices.size()), m_aVertices.data());
        const GLenum eError = glGetError();
        if (eError == GL_OUT_OF_MEMORY)
            ReportUploadError(eError, uiVertexCapacityBytes);
        else if (eError != GL_NO_ERROR)
            EyePrintf(g_pSysApp, "<error>VB!!!!!\n");
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Sends the vertices again and leaves the index buffer alone, so it suits changed vertex data with
// unchanged topology. The array buffer is specified anew at the used size, not at the capacity.
void CGpuBatch::UploadVertices()
{
    // Only an existing array buffer is refilled: without one the data would go to no buffer.
    if (m_uiVertexBuffer == 0)
        return;
    const void* pData = nullptr;
    size_t uiBytes = 0;
    if (m_pSkin)
    {
        if (m_pSkin->m_uiNumIndices == 0)
            return;
        pData = m_pSkin->m_pVertices;
        uiBytes = static_cast<size_t>(m_pSkin->m_uiNumVertices) * k_uiVertexBytes;
    }
    else
    {
        if (m_aIndices.empty())
            return;
        pData = m_aVertices.data();
        uiBytes = m_aVertices.size();
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer);
    ClearPendingErrors();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiBytes), pData, GL_STATIC_DRAW);
    CheckUploadError(uiBytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Drawing -----------------------------------------------------------------------------------------

bool CGpuBatch::UsesBuffers() const
{
    return IsBufferedRenderingAllowed() && m_uiIndexBuffer != 0 && m_uiVertexBuffer != 0;
}

bool CGpuBatch::HasIndices() const
{
    return m_pSkin ? m_pSkin->m_uiNumIndices > 0 : !m_aIndices.empty();
}

const unsigned char* CGpuBatch::GetVertexData() const
{
    return m_pSkin ? reinterpret_cast<const unsigned char*>(m_pSkin->m_pVertices) : m_aVertices.data();
}

// Pushes the client state and points the 12 attributes at the vertices. Each call needs exactly
// one matching EndDraw or FinishDraw, which pops it; otherwise the client attribute stack fills
// up.
bool CGpuBatch::BindVertexAttributes()
{
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Stays null in buffered mode, where the attribute pointers below are plain offsets into the
    // bound array buffer.
    const unsigned char* pBase = nullptr;
    if (UsesBuffers())
        glBindBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer);
    else
        pBase = GetVertexData();
    for (GLuint i = 0; i < 12; i++)
    {
        const SAttribute& s = k_asAttributes[i];
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, s.m_nComponents, s.m_eType, s.m_bNormalized, k_uiVertexBytes,
                              pBase ? static_cast<const void*>(pBase + s.m_uiOffset)
                                    : reinterpret_cast<const void*>(s.m_uiOffset));
    }
    return true;
}

// For callers that issue their own draw call: bind the attributes, then the indices, draw, unbind
// the indices and call EndDraw. Without buffers nothing is bound, and the caller has to pass
// client indices.
bool CGpuBatch::BindIndexBuffer()
{
    if (UsesBuffers())
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiIndexBuffer);
    return true;
}

void CGpuBatch::UnbindIndexBuffer()
{
    if (IsBufferedRenderingAllowed())
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CGpuBatch::EndDraw()
{
    if (IsBufferedRenderingAllowed())
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopClientAttrib();
}

// Closes a draw: the array buffer, the client state and the element buffer back to their defaults.
void CGpuBatch::FinishDraw(bool bBuffered)
{
    if (bBuffered)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopClientAttrib();
    // Comes after the pop, since the pop can bring back the element buffer that was bound at the
    // push.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Draws everything in one call. An empty batch also counts as success.
bool CGpuBatch::Draw()
{
    if (!HasIndices())
        return true;
    const GLenum eMode = m_bDrawAsLines ? GL_LINES : m_eMode;
    const bool bBuffered = UsesBuffers();

    BindVertexAttributes();
    if (bBuffered)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiIndexBuffer);

    if (m_pSkin)
    {
        const bool bQuads = m_eMode == k_eQuads && SkinHasQuads(*m_pSkin);
        const uint32_t uiCount = bQuads ? m_pSkin->m_uiNumQuadIndices : m_pSkin->m_uiNumIndices;
        const uint32_t* pIndices = bQuads ? m_pSkin->m_pQuadIndices : m_pSkin->m_pIndices;
        // With an element buffer bound the last argument is an offset, so null means its start;
        // otherwise it is the address of the skin's indices.
        glDrawElements(eMode, static_cast<GLsizei>(uiCount), GL_UNSIGNED_INT, bBuffered ? nullptr : pIndices);
    }
    else if (!m_aVertices.empty())
    {
        if (bBuffered)
            glDrawElements(eMode, static_cast<GLsizei>(m_uiUploadedIndexCount), GL_UNSIGNED_INT, nullptr);
        else
            glDrawElements(eMode, static_cast<GLsizei>(m_aIndices.size()), GL_UNSIGNED_INT,
                           m_aIndices.data());
    }
    FinishDraw(bBuffered);
    return true;
}

// Turns the primitives into line pairs: quad 0 1 2 3 gives 0-1, 1-2, 2-3, 3-0. An edge shared by
// two primitives appears twice, and an incomplete primitive at the end is left out.
void CGpuBatch::BuildEdgeList()
{
    const uint32_t* pIndices = m_aIndices.data();
    size_t uiCount = m_aIndices.size();
    bool bQuads = m_eMode == k_eQuads;
    if (m_pSkin)
    {
        bQuads = bQuads && SkinHasQuads(*m_pSkin);
        pIndices = bQuads ? m_pSkin->m_pQuadIndices : m_pSkin->m_pIndices;
        uiCount = bQuads ? m_pSkin->m_uiNumQuadIndices : m_pSkin->m_uiNumIndices;
    }

    m_aEdgeIndices.clear();
    // Exact for both kinds: a quad's 4 indices become 8, a triangle's 3 become 6.
    m_aEdgeIndices.reserve(uiCount * 2);
    if (bQuads)
    {
        // The bound adds to i rather than subtracting from the unsigned count, which would wrap
        // around for an empty list.
        for (size_t i = 0; i + 3 < uiCount; i += 4)
        {
            const uint32_t a = pIndices[i], b = pIndices[i + 1], c = pIndices[i + 2], d = pIndices[i + 3];
            m_aEdgeIndices.insert(m_aEdgeIndices.end(), {a, b, b, c, c, d, d, a});
        }
    }
    else
    {
        for (size_t i = 0; i + 2 < uiCount; i += 3)
        {
            const uint32_t a = pIndices[i], b = pIndices[i + 1], c = pIndices[i + 2];
            m_aEdgeIndices.insert(m_aEdgeIndices.end(), {a, b, b, c, a, c});
        }
    }
}

// Skips batches whose indices already describe lines. The edges are rebuilt only after SetSkin or
// ReserveSkin has cleared the flag; code that changes topology another way has to clear it too.
bool CGpuBatch::DrawWireframe()
{
    if (m_bDrawAsLines || !HasIndices())
        return true;
    const bool bBuffered = UsesBuffers();

    BindVertexAttributes();
    if (m_bEdgesValid)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiEdgeBuffer);
    }
    else
    {
        BuildEdgeList();
        // The edge buffer object is used in both rendering modes.
        const size_t uiBytes = m_aEdgeIndices.size() * 4;
        if (m_uiEdgeBuffer == 0)
            glGenBuffers(1, &m_uiEdgeBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiEdgeBuffer);
        ClearPendingErrors();
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiBytes), m_aEdgeIndices.data(),
                     GL_STATIC_DRAW);
        CheckUploadError(uiBytes);
        m_bEdgesValid = true;
    }
    // Either branch has bound the edge buffer, so null means its start. The count comes from the
    // list kept in memory, which must therefore stay in step with the buffer.
    glDrawElements(GL_LINES, static_cast<GLsizei>(m_aEdgeIndices.size()), GL_UNSIGNED_INT, nullptr);
    FinishDraw(bBuffered);
    return true;
}

// Draws the first uiCount indices of the given element buffer over the batch's own vertices; a
// batch that borrows a skin draws nothing.
bool CGpuBatch::DrawRange(unsigned int uiElementBuffer, uint32_t uiCount)
{
    if (m_pSkin)
        return true;
    const bool bBuffered = UsesBuffers();
    // Drawing from client memory takes the indices from the batch's own copy of that list.
    const uint32_t* puiIndices = nullptr;
    if (!bBuffered)
    {
        // The buffer name identifies the list even when nothing is drawn from buffers. A list
        // shorter than uiCount is passed over, because the draw would read beyond its end.
        for (const SBatchHighlightList& rList : m_aHighlightLists)
            if (rList.m_uiBuffer == uiElementBuffer && rList.m_vIndices.size() >= uiCount)
                puiIndices = rList.m_vIndices.data();
        if (puiIndices == nullptr)
            return true;
    }
    BindVertexAttributes();
    // Binding 0 makes GL take puiIndices as a memory address.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bBuffered ? uiElementBuffer : 0);
    glDrawElements(m_bDrawAsLines ? GL_LINES : m_eMode, static_cast<GLsizei>(uiCount), GL_UNSIGNED_INT,
                   puiIndices);
    FinishDraw(bBuffered);
    return true;
}

// Counts ------------------------------------------------------------------------------------------

uint32_t CGpuBatch::GetIndexCount() const
{
    if (m_pSkin)
        return m_eMode == k_eQuads ? m_pSkin->m_uiNumQuadIndices : m_pSkin->m_uiNumIndices;
    return static_cast<uint32_t>(m_aIndices.size());
}

uint32_t CGpuBatch::GetVertexCount() const
{
    if (m_pSkin)
        return m_pSkin->m_uiNumVertices;
    return static_cast<uint32_t>(m_aVertices.size() / k_uiVertexBytes);
}

// A borrowed skin is counted from its indices. For the batch's own stream a non-zero
// m_nPrimitiveCount takes precedence over the index count. 36 triangle indices with 2 hidden
// primitives give 12 - 2 = 10.
int32_t CGpuBatch::GetVisiblePrimitiveCount() const
{
    if (m_pSkin)
    {
        const int32_t nPrimitives = m_eMode == k_eQuads
                                        ? static_cast<int32_t>(m_pSkin->m_uiNumQuadIndices / 4)
                                        : static_cast<int32_t>(m_pSkin->m_uiNumIndices / 3);
        return nPrimitives - m_nHiddenPrimitives;
    }
    if (m_nPrimitiveCount != 0)
        return m_nPrimitiveCount - m_nHiddenPrimitives;
    const int32_t nIndices = static_cast<int32_t>(m_aIndices.size());
    if (m_eMode == k_eTriangles)
        return nIndices / 3 - m_nHiddenPrimitives;
    if (m_eMode == k_eQuads)
        return nIndices / 4 - m_nHiddenPrimitives;
    return -m_nHiddenPrimitives;
}
