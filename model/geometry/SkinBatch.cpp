/*
 * Copies a chosen set of vertex fields back from the attached batch into the skin's own vertices,
 * using the vertex range recorded on the skin to find its part of the batch.
 */
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
template <typename T> void CopyField(T& field, const unsigned char* pVertex, std::size_t nOffset)
{
    // The source is a raw byte stream, so bytes are copied rather than read through an SSkinVertex
    // pointer, which would presume alignment and object type.
    std::memcpy(static_cast<void*>(&field), pVertex + nOffset, sizeof(T));
}
} // namespace

void CSkin::ReadBackFromBatch()
{
    if (m_pBatch == nullptr)
        return;
    const std::uint32_t uiBatchVertices = m_pBatch->GetVertexCount();
    if (uiBatchVertices == 0)
        return;

    // The batch's single skin, or its merged vertex stream.
    const unsigned char* pSource =
        m_pBatch->m_pSkin != nullptr ? reinterpret_cast<const unsigned char*>(m_pBatch->m_pSkin->m_pVertices)
                                     : m_pBatch->m_aVertices.data();

    // The recorded range is read only where both the batch and this skin still hold it.
    if (m_uiBatchVertexEnd <= m_uiBatchVertexStart || m_uiBatchVertexStart >= uiBatchVertices)
        return;
    // The smallest of three limits wins: a recorded range of 100 to 160 in a batch of 150
    // vertices, for a skin of 40, gives min(60, 50, 40) = 40.
    const std::uint32_t uiCount = std::min(
        {m_uiBatchVertexEnd - m_uiBatchVertexStart, uiBatchVertices - m_uiBatchVertexStart, m_uiNumVertices});
    const std::int64_t nCount = uiCount;
    const std::size_t nFirstByte = std::size_t(m_uiBatchVertexStart) * sizeof(SSkinVertex);
#pragma omp parallel for if (!omp_in_parallel() && nCount >= c_nMinParallelSkinItems)
    for (std::int64_t i = 0; i < nCount; ++i)
    {
        const unsigned char* pVertex = pSource + nFirstByte + std::size_t(i) * sizeof(SSkinVertex);
        SSkinVertex& v = m_pVertices[i];
        // Six fields are overwritten; the rest of the vertex keeps the skin's own values.
        CopyField(v.m_vPosition, pVertex, offsetof(SSkinVertex, m_vPosition));
        CopyField(v.m_fAmbientOcclusion, pVertex, offsetof(SSkinVertex, m_fAmbientOcclusion));
        CopyField(v.m_vNormal, pVertex, offsetof(SSkinVertex, m_vNormal));
        CopyField(v.m_vWindExtraXY, pVertex, offsetof(SSkinVertex, m_vWindExtraXY));
        CopyField(v.m_sBranchWind, pVertex, offsetof(SSkinVertex, m_sBranchWind));
        CopyField(v.m_fWindExtraZ, pVertex, offsetof(SSkinVertex, m_fWindExtraZ));
    }
}
