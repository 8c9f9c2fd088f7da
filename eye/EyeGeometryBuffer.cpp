/*
 * Collects vertex attributes in separate arrays and either sends them index by index between
 * glBegin and glEnd or packs them into one interleaved vertex buffer object. The owner sets the
 * component counts, fills the arrays and the index list, then calls Draw, or calls FinishVertices
 * to pack. Both buffer classes work on the same EyeGeometryBufferDef, which holds layout, indices
 * and buffer name, while the arrays live in EyeImmediateModeBufferDef. Packing goes through a
 * scratch area shared by the process and empties the arrays; stride, offsets and vertex count stay
 * readable afterwards.
 */
#include "eye/EyeGeometryBuffer.h"
#include "eye/EyeSysApp.h"
#include "platform/OpenGL.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Slot 0 is special between glBegin and glEnd: writing it submits the vertex with the current
// values of the other slots.
constexpr GLuint c_uiPositionAttribute = 0;
constexpr GLuint c_uiNormalAttribute = 2;
constexpr GLuint c_uiColorAttribute = 3;
constexpr GLuint c_uiTexCoordAttribute0 = 8;

int ClampArray(int nArray)
{
    // An index outside the range lands on the nearest array: -1 gives array 0 and 12 gives array
    // 7.
    return std::clamp(nArray, 0, EyeGeometryBuffer::c_nTexCoordArrays - 1);
}

bool CanUseBufferedRendering()
{
    // Asked afresh at each use, because a rendering failure reported in between may change the
    // answer. Without an application object the answer is no.
    return g_pSysApp != nullptr && g_pSysApp->CanUseBufferedRendering();
}

// One scratch area for packing, shared by every buffer of the process; grows only.
struct SScratch
{
    unsigned char* pBytes = nullptr;
    size_t nSize = 0;

    // Returns at least nBytes of writable memory. Growing discards the old contents, so a pointer
    // from an earlier call is dead once a larger size has been requested.
    unsigned char* Ensure(size_t nBytes)
    {
        if (pBytes == nullptr || nSize < nBytes)
        {
            delete[] pBytes;
            pBytes = new unsigned char[nBytes];
            nSize = nBytes;
        }
        return pBytes;
    }
};

SScratch& Scratch()
{
    // Created on first use and kept until the process ends, so repeated packing does not allocate
    // again unless a larger vertex set arrives.
    static SScratch s_sScratch;
    return s_sScratch;
}

// Kind 6 has no case of its own and falls to plain triangles, like other unlisted numbers.
GLenum PrimitiveMode(int32_t nKind)
{
    switch (nKind)
    {
    case 0:
        return GL_POINTS;
    case 1:
        return GL_LINE_STRIP;
    case 2:
        return GL_LINE_LOOP;
    case 3:
        return GL_LINES;
    case 4:
        return GL_TRIANGLE_STRIP;
    case 5:
        return GL_TRIANGLE_FAN;
    case 7:
        return GL_QUAD_STRIP;
    case 8:
        return GL_QUADS;
    default:
        return GL_TRIANGLES;
    }
}

// Copies nCount values starting at nFirst, or zeros where the array ends early.
void CopyValues(unsigned char* pOut, const std::vector<float>& a, size_t nFirst, int nCount)
{
    for (int i = 0; i < nCount; ++i)
    {
        const float fValue = nFirst + i < a.size() ? a[nFirst + i] : 0.0f;
        // Copied bytewise because pOut is a plain byte position; each value takes four bytes.
        std::memcpy(pOut + 4 * i, &fValue, 4);
    }
}
} // namespace

// State behind EyeGeometryBuffer, also read and written directly by EyeImmediateModeBuffer through
// the protected pointer. It owns the buffer object and the CPU copy.
class EyeGeometryBufferDef
{
  public:
    explicit EyeGeometryBufferDef(EyeGeometryBuffer* pOwner) : m_pOwner(pOwner)
    {
        std::fill(std::begin(m_anTexCoordSizes), std::end(m_anTexCoordSizes), 0);
        std::fill(std::begin(m_anOffsets), std::end(m_anOffsets), -1);
    }
    ~EyeGeometryBufferDef()
    {
        // The buffer object is deleted only while buffered rendering is usable, the GL entry
        // points are loaded and GL still knows the name; otherwise the name is simply dropped.
        if (m_uiVertexBuffer != 0 && CanUseBufferedRendering() && glIsBuffer != nullptr &&
            glDeleteBuffers != nullptr && glIsBuffer(m_uiVertexBuffer))
            glDeleteBuffers(1, &m_uiVertexBuffer);
        m_uiVertexBuffer = 0;
        m_nBufferSize = 0;
        FreeCpuCopy();
        m_pOwner = nullptr;
    }
    // May be called repeatedly: deleting null does nothing, and the pointer is cleared after each
    // release.
    void FreeCpuCopy()
    {
        delete[] m_pCpuCopy;
        m_pCpuCopy = nullptr;
    }

    EyeGeometryBuffer* m_pOwner;
    GLuint m_uiVertexBuffer = 0;
    // -1 until the first packing, as are the offsets below.
    int32_t m_nStride = -1;
    // Components per position, used as the divisor when counting vertices. The owner's coordinate
    // limit is a different field, m_nCoordLimit.
    int32_t m_nMaxCoordSize = 0;
    int32_t m_anTexCoordSizes[EyeGeometryBuffer::c_nTexCoordArrays];
    // Indexed by EAttribute, not by the generic attribute slot: the normal's offset is at 2 and
    // the colour's at 1.
    int32_t m_anOffsets[EyeGeometryBuffer::eAttributeCount];
    // Not emptied by FinishVertices, so the drawing order outlives the arrays it was made for.
    std::vector<int32_t> m_anIndices;
    unsigned char* m_pCpuCopy = nullptr;
    int32_t m_nBufferSize = 0;
};

// The per-attribute arrays that the owner fills, plus the vertex count remembered once they have
// been emptied.
class EyeImmediateModeBufferDef
{
  public:
    explicit EyeImmediateModeBufferDef(EyeGeometryBufferDef* pBase) : m_pBase(pBase) {}

    // Vertex count from the positions when they hold values; the stored count otherwise.
    int32_t CountVertices()
    {
        // Whole vertices only: 12 floats at 3 components give 4 vertices, and 13 floats still give
        // 4. With the positions empty the last count stands.
        if (m_pBase->m_nMaxCoordSize > 0 && !m_afPositions.empty())
            m_nVertexCount = int32_t(m_afPositions.size() / size_t(m_pBase->m_nMaxCoordSize));
        return m_nVertexCount;
    }

    // Borrowed from the base class, whose destructor deletes it after the derived destructor has
    // run.
    EyeGeometryBufferDef* m_pBase;
    std::vector<float> m_afPositions;
    std::vector<uint32_t> m_auiColors;
    std::vector<float> m_afNormals;
    std::vector<float> m_aafTexCoords[EyeGeometryBuffer::c_nTexCoordArrays];
    int32_t m_nVertexCount = 0;
    int32_t m_nCoordLimit = 0;
};

// ---------------------------------------------------------------------------------------------

EyeGeometryBuffer::EyeGeometryBuffer() : m_pDef(new EyeGeometryBufferDef(this)) {}

EyeGeometryBuffer::~EyeGeometryBuffer()
{
    delete m_pDef;
}

bool EyeGeometryBuffer::Draw(int32_t)
{
    // The base class has no vertex arrays to draw from, so it reports that nothing was drawn.
    return false;
}

void EyeGeometryBuffer::SetCoordSize(int32_t nSize)
{
    m_pDef->m_nMaxCoordSize = nSize;
}

int32_t EyeGeometryBuffer::GetCoordSize() const
{
    return m_pDef->m_nMaxCoordSize;
}

void EyeGeometryBuffer::SetTexCoordSize(int nArray, int32_t nSize)
{
    m_pDef->m_anTexCoordSizes[ClampArray(nArray)] = nSize;
}

int32_t EyeGeometryBuffer::GetTexCoordSize(int nArray) const
{
    return m_pDef->m_anTexCoordSizes[ClampArray(nArray)];
}

std::vector<int32_t>& EyeGeometryBuffer::GetIndices()
{
    return m_pDef->m_anIndices;
}

unsigned int EyeGeometryBuffer::GetVertexBufferName() const
{
    return m_pDef->m_uiVertexBuffer;
}

int32_t EyeGeometryBuffer::GetStride() const
{
    return m_pDef->m_nStride;
}

int32_t EyeGeometryBuffer::GetAttributeOffset(int nAttribute) const
{
    // Out of range gives the same -1 as an attribute that is absent from the packed vertex.
    if (nAttribute < 0 || nAttribute >= eAttributeCount)
        return -1;
    return m_pDef->m_anOffsets[nAttribute];
}

int32_t EyeGeometryBuffer::GetBufferSize() const
{
    return m_pDef->m_nBufferSize;
}

const unsigned char* EyeGeometryBuffer::GetCpuCopy() const
{
    return m_pDef->m_pCpuCopy;
}

// ---------------------------------------------------------------------------------------------

EyeImmediateModeBuffer::EyeImmediateModeBuffer(int32_t n)
    : m_pImmediateDef(new EyeImmediateModeBufferDef(m_pDef))
{
    if (n > 0)
    {
        // Widened before multiplying so that a large n cannot overflow 32 bits. For n = 100 this
        // reserves 400 position floats, 100 colours and 300 normal floats.
        m_pImmediateDef->m_afPositions.reserve(size_t(4) * size_t(n));
        m_pImmediateDef->m_auiColors.reserve(size_t(n));
        m_pImmediateDef->m_afNormals.reserve(size_t(3) * size_t(n));
        for (std::vector<float>& a : m_pImmediateDef->m_aafTexCoords)
            a.reserve(size_t(4) * size_t(n));
    }
}

EyeImmediateModeBuffer::~EyeImmediateModeBuffer()
{
    delete m_pImmediateDef;
}

int32_t EyeImmediateModeBuffer::GetVertexCount()
{
    return m_pImmediateDef->CountVertices();
}

void EyeImmediateModeBuffer::SetMaxCoordSize(int32_t nLimit)
{
    m_pImmediateDef->m_nCoordLimit = nLimit;
}

int32_t EyeImmediateModeBuffer::GetMaxCoordSize() const
{
    return m_pImmediateDef->m_nCoordLimit;
}

std::vector<float>& EyeImmediateModeBuffer::GetPositions()
{
    return m_pImmediateDef->m_afPositions;
}

std::vector<uint32_t>& EyeImmediateModeBuffer::GetColors()
{
    return m_pImmediateDef->m_auiColors;
}

std::vector<float>& EyeImmediateModeBuffer::GetNormals()
{
    return m_pImmediateDef->m_afNormals;
}

std::vector<float>& EyeImmediateModeBuffer::GetTexCoords(int nArray)
{
    return m_pImmediateDef->m_aafTexCoords[ClampArray(nArray)];
}

// Reads the arrays, not the buffer object. Once FinishVertices has emptied them no vertex is sent,
// and the packed data is reached through the getters of the base class.
bool EyeImmediateModeBuffer::Draw(int32_t nPrimitive)
{
    const EyeGeometryBufferDef& sBase = *m_pDef;
    const EyeImmediateModeBufferDef& sArrays = *m_pImmediateDef;
    if (sBase.m_anIndices.empty())
        return true;

    // Indices that point past an array's end send nothing from that array.
    const auto reaches = [](const auto& a, int64_t nFirst, int64_t nCount)
    { return nFirst >= 0 && nFirst + nCount <= int64_t(a.size()); };

    glBegin(PrimitiveMode(nPrimitive));
    // Position goes last for each index because it submits the vertex. An attribute skipped for
    // one index keeps the value GL last received for it.
    for (const int32_t i : sBase.m_anIndices)
    {
        for (int k = 0; k < c_nTexCoordArrays; ++k)
        {
            const std::vector<float>& a = sArrays.m_aafTexCoords[k];
            const int32_t nSize = sBase.m_anTexCoordSizes[k];
            // The product is taken in 64 bits so a large index cannot wrap. With size 2, index 3
            // reads elements 6 and 7 and needs at least 8 in the array.
            if (a.empty() || nSize < 1 || nSize > 4 || !reaches(a, int64_t(i) * nSize, nSize))
                continue;
            const float* p = a.data() + size_t(i) * size_t(nSize);
            const GLuint uiAttribute = c_uiTexCoordAttribute0 + GLuint(k);
            switch (nSize)
            {
            case 1:
                glVertexAttrib1fv(uiAttribute, p);
                break;
            case 2:
                glVertexAttrib2fv(uiAttribute, p);
                break;
            case 3:
                glVertexAttrib3fv(uiAttribute, p);
                break;
            default:
                glVertexAttrib4fv(uiAttribute, p);
                break;
            }
        }
        if (!sArrays.m_afNormals.empty() && reaches(sArrays.m_afNormals, int64_t(i) * 3, 3))
            glVertexAttrib3fv(c_uiNormalAttribute, sArrays.m_afNormals.data() + size_t(i) * 3);
        if (!sArrays.m_auiColors.empty() && reaches(sArrays.m_auiColors, i, 1))
        {
            unsigned char aucColor[4];
            // Taking the bytes in memory order keeps red first whatever the byte order of the
            // machine; a byte of 255 becomes 1.0.
            std::memcpy(aucColor, &sArrays.m_auiColors[size_t(i)], 4);
            glVertexAttrib4f(c_uiColorAttribute, aucColor[0] / 255.0f, aucColor[1] / 255.0f,
                             aucColor[2] / 255.0f, aucColor[3] / 255.0f);
        }
        const int32_t nCoords = sBase.m_nMaxCoordSize;
        // With another component count no position is written, so the index produces no vertex.
        if (!sArrays.m_afPositions.empty() && (nCoords == 3 || nCoords == 4) &&
            reaches(sArrays.m_afPositions, int64_t(i) * nCoords, nCoords))
        {
            const float* p = sArrays.m_afPositions.data() + size_t(i) * size_t(nCoords);
            if (nCoords == 3)
                glVertexAttrib3fv(c_uiPositionAttribute, p);
            else
                glVertexAttrib4fv(c_uiPositionAttribute, p);
        }
    }
    glEnd();
    return true;
}

// Works out one layout for all vertices, packs them into the scratch area, uploads that and then
// empties the arrays. Returning early leaves arrays and earlier packing untouched.
void EyeImmediateModeBuffer::FinishVertices()
{
    EyeGeometryBufferDef& sBase = *m_pDef;
    EyeImmediateModeBufferDef& sArrays = *m_pImmediateDef;
    if (!CanUseBufferedRendering())
        return;
    // Counted before the arrays are cleared; the call also stores the count that GetVertexCount
    // returns afterwards.
    const int32_t nCount = sArrays.CountVertices();
    if (nCount <= 0)
        return;
    if (sBase.m_nMaxCoordSize < 1)
        EyePrintf(g_pSysApp, "<warning> COrvImmediateModeBuffer::FinishVertices, m_nMaxCoordSize < 1, cannot "
                             "run sanity test\n");

    // With no usable component count the positions are left out of the vertex, and packing goes on
    // with the remaining attributes.
    const int32_t nCoords = std::max(sBase.m_nMaxCoordSize, 0);
    const bool bColors = !sArrays.m_auiColors.empty();
    const bool bNormals = !sArrays.m_afNormals.empty();
    bool abTexCoords[c_nTexCoordArrays];
    // Three coordinates, a colour, a normal and one 2-component texture coordinate give 12 + 4 +
    // 12 + 8 = 36 bytes, at offsets 0, 12, 16 and 28.
    int32_t nStride = 4 * nCoords;
    if (bColors)
        nStride += 4;
    if (bNormals)
        nStride += 12;
    for (int k = 0; k < c_nTexCoordArrays; ++k)
    {
        // An array takes part only if it has values and a positive size. The packing loop uses the
        // same flags, so it writes exactly the stride computed here.
        abTexCoords[k] = !sArrays.m_aafTexCoords[k].empty() && sBase.m_anTexCoordSizes[k] > 0;
        if (abTexCoords[k])
            nStride += 4 * sBase.m_anTexCoordSizes[k];
    }
    sBase.m_nStride = nStride;
    std::fill(std::begin(sBase.m_anOffsets), std::end(sBase.m_anOffsets), -1);

    const size_t nBytes = size_t(nStride) * size_t(nCount);
    unsigned char* pPacked = Scratch().Ensure(nBytes);
    unsigned char* pOut = pPacked;
    for (int32_t i = 0; i < nCount; ++i)
    {
        const unsigned char* pVertex = pOut;
        const auto record = [&](int nAttribute)
        {
            // The layout is the same for each vertex, so measuring the distance from the start of
            // the first one is enough.
            if (i == 0)
                sBase.m_anOffsets[nAttribute] = int32_t(pOut - pVertex);
        };
        if (nCoords > 0)
        {
            record(eAttributePosition);
            CopyValues(pOut, sArrays.m_afPositions, size_t(i) * size_t(nCoords), nCoords);
            pOut += 4 * nCoords;
        }
        if (bColors)
        {
            record(eAttributeColor);
            const uint32_t uiColor =
                size_t(i) < sArrays.m_auiColors.size() ? sArrays.m_auiColors[size_t(i)] : 0;
            // Stored as it is, so the bytes keep their red, green, blue, alpha order; a vertex
            // without a colour gets four zero bytes.
            std::memcpy(pOut, &uiColor, 4);
            pOut += 4;
        }
        if (bNormals)
        {
            record(eAttributeNormal);
            CopyValues(pOut, sArrays.m_afNormals, size_t(i) * 3, 3);
            pOut += 12;
        }
        for (int k = 0; k < c_nTexCoordArrays; ++k)
        {
            if (!abTexCoords[k])
                continue;
            const int32_t nSize = sBase.m_anTexCoordSizes[k];
            record(eAttributeTexCoord0 + k);
            CopyValues(pOut, sArrays.m_aafTexCoords[k], size_t(i) * size_t(nSize), nSize);
            pOut += 4 * nSize;
        }
    }

    if (CanUseBufferedRendering())
    {
        if (sBase.m_uiVertexBuffer != 0)
        {
            glDeleteBuffers(1, &sBase.m_uiVertexBuffer);
            sBase.m_uiVertexBuffer = 0;
        }
        glGenBuffers(1, &sBase.m_uiVertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, sBase.m_uiVertexBuffer);
        // Takes an error already pending from earlier calls, so that the same code seen after the
        // upload is not blamed on it.
        const GLenum eBefore = glGetError();
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(nBytes), pPacked, GL_STATIC_DRAW);
        const GLenum eAfter = glGetError();
        if (eAfter != GL_NO_ERROR && eAfter != eBefore)
        {
            if (eAfter == GL_OUT_OF_MEMORY)
            {
                char szReason[128];
                // 1048576 bytes count as one MB, so 3145728 bytes are shown as 3.0.
                std::snprintf(szReason, sizeof(szReason), "OpenGL failed to allocate %.1f MB of video RAM\n",
                              double(nBytes) / 1048576.0);
                g_pSysApp->ReportRenderingFailure(szReason);
            }
            else
                g_pSysApp->ReportRenderingFailure(reinterpret_cast<const char*>(gluErrorString(eAfter)));
        }
        sBase.m_nBufferSize = int32_t(nBytes);
        // Unbound so that later code passing client memory to GL does not have its pointers read
        // as offsets into this buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // Clearing keeps the capacity, so refilling to the same size needs no new allocation.
    // Component sizes and indices are kept too.
    sArrays.m_afPositions.clear();
    sArrays.m_auiColors.clear();
    sArrays.m_afNormals.clear();
    for (std::vector<float>& a : sArrays.m_aafTexCoords)
        a.clear();

    // A failure reported during this call: keep the packed vertices on this side.
    if (!CanUseBufferedRendering())
    {
        sBase.FreeCpuCopy();
        // A copy of its own is needed because the next buffer to be packed overwrites the shared
        // scratch area.
        sBase.m_pCpuCopy = new unsigned char[nBytes];
        std::memcpy(sBase.m_pCpuCopy, pPacked, nBytes);
    }
}
