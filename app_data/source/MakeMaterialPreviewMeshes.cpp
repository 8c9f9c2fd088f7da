// Writes the material preview's three sample meshes into "<app_data folder>/Asset Bars/":
//   grovix_make_material_preview_meshes <app_data folder>
// "material_tex.skd" is a UV sphere standing on the base, "material_notex.skd" a card with rounded
// corners behind it and "material_base.skd" a flat disc under both. The preview camera orbits the
// point (0, 0, 0.9), the sphere's centre, from +y at the start.
//
// File layout (little-endian): vertex count n, n 164-byte vertex records, index count m, m triangle
// indices, all counts and indices 32-bit. Triangles wind counter-clockwise seen from the front.

#include "model/geometry/SkinVertex.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

struct SShape
{
    std::vector<SSkinVertex> m_vVertices;
    std::vector<uint32_t> m_vIndices;
};

void AddVertex(SShape& rShape, const EyeVec3& vPosition, const EyeVec3& vNormal, const EyeVec3& vTangent,
               float u, float v)
{
    SSkinVertex s;
    s.InitWhite();
    s.m_vPosition = vPosition;
    s.m_vLodPosition = vPosition;
    s.m_vNormal = vNormal;
    s.m_vTangent = vTangent;
    s.m_vBinormal = vNormal.Cross(vTangent);
    s.m_vTexCoords = EyeVec2(u, v);
    s.m_vAnchor = EyeVec3(0.0f, 0.0f, 0.0f);
    rShape.m_vVertices.push_back(s);
}

// Two triangles over the grid quad whose lower-left corner is vertex a of a row of nRow vertices.
void AddGridQuad(SShape& rShape, uint32_t a, uint32_t nRow)
{
    const uint32_t b = a + 1, c = a + nRow + 1, d = a + nRow;
    rShape.m_vIndices.insert(rShape.m_vIndices.end(), {a, b, c, a, c, d});
}

// A sphere of radius 0.55 around (0, 0, 0.9): 32 segments around, 16 from pole to pole; u runs twice
// around, v once from the south pole to the north pole.
SShape Sphere()
{
    SShape sShape;
    const int nAround = 32, nUp = 16;
    const EyeVec3 vCentre(0.0f, 0.0f, 0.9f);
    for (int j = 0; j <= nUp; ++j)
    {
        const float fTheta = c_fPi * (float(j) / float(nUp) - 0.5f);
        for (int i = 0; i <= nAround; ++i)
        {
            const float fPhi = 2.0f * c_fPi * float(i) / float(nAround);
            const EyeVec3 vNormal(std::cos(fTheta) * std::cos(fPhi), std::cos(fTheta) * std::sin(fPhi),
                                  std::sin(fTheta));
            const EyeVec3 vTangent(-std::sin(fPhi), std::cos(fPhi), 0.0f);
            AddVertex(sShape, vCentre + vNormal * 0.55f, vNormal, vTangent, 2.0f * float(i) / float(nAround),
                      float(j) / float(nUp));
        }
    }
    for (int j = 0; j < nUp; ++j)
        for (int i = 0; i < nAround; ++i)
            AddGridQuad(sShape, uint32_t(j * (nAround + 1) + i), uint32_t(nAround + 1));
    return sShape;
}

// An upright card 2 wide and 1.7 tall facing +y at y = -0.75, wider than the sphere in front of it,
// its corners rounded with radius 0.3: a fan around its centre over the outline.
SShape Card()
{
    SShape sShape;
    const float fHalfWidth = 1.0f, fHalfHeight = 0.85f, fRadius = 0.3f, fY = -0.75f, fMidZ = 0.9f;
    const EyeVec3 vNormal(0.0f, 1.0f, 0.0f), vTangent(-1.0f, 0.0f, 0.0f);
    // Seen from +y, the card's right runs toward -x; (s, t) are the card's own across and up.
    const auto Add = [&](float s, float t)
    {
        AddVertex(sShape, EyeVec3(-s, fY, fMidZ + t), vNormal, vTangent, 0.5f + 0.5f * s / fHalfWidth,
                  0.5f + 0.5f * t / fHalfHeight);
    };
    Add(0.0f, 0.0f);
    const int nPerCorner = 8;
    const float afCorners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k)
    {
        const float cs = afCorners[k][0] * (fHalfWidth - fRadius),
                    ct = afCorners[k][1] * (fHalfHeight - fRadius);
        for (int i = 0; i <= nPerCorner; ++i)
        {
            const float fAngle = 0.5f * c_fPi * (float(k) + float(i) / float(nPerCorner));
            Add(cs + fRadius * std::cos(fAngle), ct + fRadius * std::sin(fAngle));
        }
    }
    const uint32_t nOutline = uint32_t(sShape.m_vVertices.size() - 1);
    for (uint32_t i = 0; i < nOutline; ++i)
        sShape.m_vIndices.insert(sShape.m_vIndices.end(), {0u, 1u + i, 1u + (i + 1) % nOutline});
    return sShape;
}

// A disc of radius 1.4 at height 0 facing up, in 48 segments and 4 rings; texture coordinates follow
// x and y.
SShape Disc()
{
    SShape sShape;
    const int nAround = 48, nRings = 4;
    const float fRadius = 1.4f;
    const EyeVec3 vNormal(0.0f, 0.0f, 1.0f), vTangent(1.0f, 0.0f, 0.0f);
    for (int r = 0; r <= nRings; ++r)
        for (int i = 0; i <= nAround; ++i)
        {
            const float fPhi = 2.0f * c_fPi * float(i) / float(nAround);
            const float fR = fRadius * float(r) / float(nRings);
            const float x = fR * std::cos(fPhi), y = fR * std::sin(fPhi);
            AddVertex(sShape, EyeVec3(x, y, 0.0f), vNormal, vTangent, 0.5f + 0.5f * x / fRadius,
                      0.5f + 0.5f * y / fRadius);
        }
    // Ring r to ring r + 1, counter-clockwise seen from above (around the ring, then outward).
    const uint32_t nRow = uint32_t(nAround + 1);
    for (int r = 0; r < nRings; ++r)
        for (int i = 0; i < nAround; ++i)
        {
            const uint32_t a = uint32_t(r) * nRow + uint32_t(i), b = a + 1, c = a + nRow + 1, d = a + nRow;
            sShape.m_vIndices.insert(sShape.m_vIndices.end(), {a, c, b, a, d, c});
        }
    return sShape;
}

bool Write(const std::string& strFile, const SShape& rShape)
{
    std::FILE* pFile = std::fopen(strFile.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const uint32_t n = uint32_t(rShape.m_vVertices.size()), m = uint32_t(rShape.m_vIndices.size());
    bool bWritten = std::fwrite(&n, 4, 1, pFile) == 1 &&
                    std::fwrite(rShape.m_vVertices.data(), sizeof(SSkinVertex), n, pFile) == n &&
                    std::fwrite(&m, 4, 1, pFile) == 1 &&
                    std::fwrite(rShape.m_vIndices.data(), 4, m, pFile) == m;
    bWritten = std::fclose(pFile) == 0 && bWritten;
    return bWritten;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_material_preview_meshes <app_data folder>\n");
        return 2;
    }
    const std::string strFolder = std::string(argv[1]) + "/Asset Bars/";
    struct SOutput
    {
        const char* szName;
        SShape sShape;
    };
    const SOutput aOutputs[3] = {
        {"material_tex.skd", Sphere()}, {"material_notex.skd", Card()}, {"material_base.skd", Disc()}};
    int nFailures = 0;
    for (const SOutput& r : aOutputs)
    {
        const std::string strFile = strFolder + r.szName;
        if (Write(strFile, r.sShape))
            std::printf("%s\n", strFile.c_str());
        else
        {
            std::fprintf(stderr, "cannot write %s\n", strFile.c_str());
            ++nFailures;
        }
    }
    return nFailures == 0 ? 0 : 1;
}
