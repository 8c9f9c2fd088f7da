/*
 * Precomputes the plane, unit normal and two edges of each triangle in a skin, stored by triangle
 * number.
 */
#include "model/Skin.h"
#include "model/SkinMath.h"

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace SkinMath;

// The cache holds copies, so it must be built again after positions or indices change.
void CSkin::BuildTriangleCache()
{
    if (!m_pTriangleCache)
        m_pTriangleCache = std::make_unique<STriangleCache>();
    STriangleCache& cCache = *m_pTriangleCache;
    // Leftover indices are dropped: 8 indices make 2 triangles.
    const std::uint32_t uiTriangles = m_uiNumIndices / 3;
    cCache.m_aPlanes.resize(uiTriangles);
    cCache.m_aNormals.resize(uiTriangles);
    cCache.m_aEdges01.resize(uiTriangles);
    cCache.m_aEdges02.resize(uiTriangles);
    for (std::uint32_t t = 0; t < uiTriangles; ++t)
    {
        const EyeVec3& p0 = m_pVertices[m_pIndices[3 * t]].m_vPosition;
        const EyeVec3& p1 = m_pVertices[m_pIndices[3 * t + 1]].m_vPosition;
        const EyeVec3& p2 = m_pVertices[m_pIndices[3 * t + 2]].m_vPosition;
        const EyeVec3 vEdge01 = Sub(p1, p0);
        const EyeVec3 vEdge02 = Sub(p2, p0);
        const EyeVec3 n = Normalised(Cross(vEdge01, vEdge02));
        // Points on the plane give 0: with normal (0, 0, 1) and p0.z = 2 the last term is -2.
        cCache.m_aPlanes[t] = {n.x, n.y, n.z, -Dot(n, p0)};
        cCache.m_aNormals[t] = n;
        cCache.m_aEdges01[t] = vEdge01;
        cCache.m_aEdges02[t] = vEdge02;
    }
}
