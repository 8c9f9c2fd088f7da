#pragma once
// A tube mesh standing for an upright trunk, for the tests and benchmarks that put stitches and welds on
// a mesh.

#include "model/geometry/MeshInfo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TestSupport
{
// A round tube along z from 0 to 10 of radius 1: 21 rings of some sides (16 unless told, the seam column
// repeated). Each open column (0 .. sides - 1) has no faces between z 3 and 6: a slit in the wall.
inline SMeshData MakeRoundTube(int nSides = 16, const std::vector<int>& vOpenColumns = {})
{
    SMeshData d;
    constexpr int c_nRings = 21;
    for (int k = 0; k < c_nRings; ++k)
        for (int c = 0; c <= nSides; ++c)
        {
            const float a = 6.2831853f * static_cast<float>(c % nSides) / nSides;
            SMeshVertex v;
            const float t = static_cast<float>(k) / static_cast<float>(c_nRings - 1);
            v.m_vPosition = EyeVec3(std::cos(a), std::sin(a), 10.0f * t);
            v.m_vNormal = EyeVec3(std::cos(a), std::sin(a), 0.0f);
            v.m_vBinormal = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal);
            v.m_vTexCoords = EyeVec2(static_cast<float>(c) / nSides, t);
            d.m_vVertices.push_back(v);
        }
    const uint32_t w = static_cast<uint32_t>(nSides) + 1;
    for (uint32_t k = 0; k + 1 < c_nRings; ++k)
        for (uint32_t c = 0; c < static_cast<uint32_t>(nSides); ++c)
        {
            if (k >= 6 && k < 12 &&
                std::find(vOpenColumns.begin(), vOpenColumns.end(), static_cast<int>(c)) !=
                    vOpenColumns.end())
                continue;
            const uint32_t a = w * k + c, b = a + 1;
            for (uint32_t n : {a, b, b + w, a, b + w, a + w})
                d.m_vIndices.push_back(n);
        }
    d.m_cExtents = EyeBounds(EyeVec3(-1.0f, -1.0f, 0.0f), EyeVec3(1.0f, 1.0f, 10.0f));
    d.m_cOrigExtents = d.m_cExtents;
    d.m_fOrigScale = 1.0f;
    return d;
}
} // namespace TestSupport
