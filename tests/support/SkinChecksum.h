#pragma once
// One FNV-1a sum over everything a skin carries: counts, vertices, side records (but their reserved
// word, which no initialiser writes), triangle and quad indices and box. Equal sums of two skins say
// their contents are the same to the bit.

#include "model/geometry/Skin.h"

#include <cstddef>
#include <cstdint>

inline uint64_t SkinChecksum(const CSkin& r)
{
    uint64_t h = 1469598103934665603ull;
    auto Add = [&h](const void* p, size_t n)
    {
        for (size_t k = 0; k < n; ++k)
            h = (h ^ static_cast<const unsigned char*>(p)[k]) * 1099511628211ull;
    };
    Add(&r.m_uiNumVertices, sizeof(r.m_uiNumVertices));
    Add(&r.m_uiNumIndices, sizeof(r.m_uiNumIndices));
    Add(&r.m_uiNumQuadIndices, sizeof(r.m_uiNumQuadIndices));
    if (r.m_uiNumVertices > 0)
        Add(r.m_pVertices, r.m_uiNumVertices * sizeof(SSkinVertex));
    for (uint32_t i = 0; i < r.m_uiNumVertices; ++i)
        Add(&r.m_pVertexExtras[i], offsetof(SSkinVertexExtra, m_uiReserved));
    if (r.m_uiNumIndices > 0)
        Add(r.m_pIndices, r.m_uiNumIndices * sizeof(uint32_t));
    if (r.m_uiNumQuadIndices > 0)
        Add(r.m_pQuadIndices, r.m_uiNumQuadIndices * sizeof(uint32_t));
    Add(&r.m_cBounds.vMin, sizeof(r.m_cBounds.vMin));
    Add(&r.m_cBounds.vMax, sizeof(r.m_cBounds.vMax));
    return h;
}
