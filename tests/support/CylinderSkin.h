#pragma once
// An open cylinder skin of known radius and frame for the mesh-cutting and region tests: rings of
// nSegments + 1 vertices (the seam column repeated with U = 1) from vBase along vAxis, outward normals,
// U around (0 at vSide, counter-clockwise about the axis), V along (0 to 1), triangles facing out.

#include "model/geometry/Skin.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace CylinderTest
{
struct SCylinder
{
    EyeVec3 m_vBase{0.0f, 0.0f, 0.0f};
    EyeVec3 m_vAxis{0.0f, 0.0f, 1.0f};
    EyeVec3 m_vSide{1.0f, 0.0f, 0.0f};
    float m_fRadius = 1.0f;
    float m_fLength = 4.0f;
    int m_nSegments = 32;
    int m_nRows = 16;
};

inline void MakeCylinderLists(const SCylinder& c, std::vector<SSkinVertex>& vVertices,
                              std::vector<uint32_t>& vIndices)
{
    const EyeVec3 a = c.m_vAxis.Normalized();
    const EyeVec3 x = c.m_vSide.Normalized();
    const EyeVec3 y = a.Cross(x);
    const int nColumns = c.m_nSegments + 1;
    vVertices.clear();
    vIndices.clear();
    for (int j = 0; j <= c.m_nRows; ++j)
        for (int k = 0; k < nColumns; ++k)
        {
            const float fU = static_cast<float>(k) / static_cast<float>(c.m_nSegments);
            const float fV = static_cast<float>(j) / static_cast<float>(c.m_nRows);
            const float fAngle = fU * 6.28318531f;
            const EyeVec3 n = x * std::cos(fAngle) + y * std::sin(fAngle);
            SSkinVertex s;
            s.m_vPosition = c.m_vBase + a * (fV * c.m_fLength) + n * c.m_fRadius;
            s.m_vNormal = n;
            s.m_vTangent = a;
            s.m_vBinormal = a.Cross(n);
            s.m_vTexCoords = EyeVec2(fU, fV);
            s.m_fLodDataW = 1.0f;
            vVertices.push_back(s);
        }
    for (int j = 0; j < c.m_nRows; ++j)
        for (int k = 0; k < c.m_nSegments; ++k)
        {
            const uint32_t i0 = static_cast<uint32_t>(j * nColumns + k);
            const uint32_t i1 = i0 + 1;
            const uint32_t i2 = i0 + static_cast<uint32_t>(nColumns);
            const uint32_t i3 = i2 + 1;
            vIndices.insert(vIndices.end(), {i0, i1, i3, i0, i3, i2});
        }
}

inline void MakeCylinderSkin(const SCylinder& c, CSkin& rSkin)
{
    std::vector<SSkinVertex> vVertices;
    std::vector<uint32_t> vIndices;
    MakeCylinderLists(c, vVertices, vIndices);
    rSkin.Reset();
    rSkin.AppendVertices(vVertices, vIndices);
}
} // namespace CylinderTest
