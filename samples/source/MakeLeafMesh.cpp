// A leaf blade for leaf meshes: rows of three vertices (left edge, midrib, right edge) from the stalk
// at the origin up along +y, x across the blade and the two halves lifted along +z off the midrib, so
// that the leaf is folded like a half-closed book. The blade is widest a little below its middle and
// closes to a point at its tip; the texture covers it with u across and v up.

#include "samples/source/MakeLeafMesh.h"
#include "samples/source/SampleGenerators.h"

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"
#include "model/tree/TreeModel.h"

#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265f;

void FillLeafLevel(SMeshData& rLevel, int nRows)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_vQuadIndices.clear();
    rLevel.m_cExtents.SetEmpty();
    const float fFold = 0.35f; // rise of an edge over the midrib, per unit of half width
    for (int r = 0; r < nRows; ++r)
    {
        const float t = static_cast<float>(r) / static_cast<float>(nRows - 1);
        const float fHalf = 0.5f * std::sin(c_fPi * std::pow(t, 0.8f));
        for (int c = 0; c < 3; ++c)
        {
            const float s = static_cast<float>(c - 1); // -1 left edge, 0 midrib, 1 right edge
            SMeshVertex v;
            v.m_vPosition = EyeVec3(s * fHalf, t, std::fabs(s) * fHalf * fFold);
            // Each half faces up and out of the fold.
            EyeVec3 n(-s * fFold, 0.0f, 1.0f);
            v.m_vNormal = n * (1.0f / n.Length());
            v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
            v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal);
            v.m_vTexCoords = EyeVec2(0.5f + 0.5f * s, t);
            v.m_vTexCoords2 = v.m_vTexCoords;
            v.m_vLightmapTexCoords = v.m_vTexCoords;
            v.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
            rLevel.m_vVertices.push_back(v);
            rLevel.m_vVertexRadii.push_back(t);
            rLevel.m_cExtents.Include(v.m_vPosition);
        }
    }
    // Two quads a row, counter-clockwise seen from +z.
    for (int r = 0; r + 1 < nRows; ++r)
        for (int c = 0; c < 2; ++c)
        {
            const uint32_t a = static_cast<uint32_t>(3 * r + c);
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {a, a + 1, a + 4, a, a + 4, a + 3});
            rLevel.m_vQuadIndices.insert(rLevel.m_vQuadIndices.end(), {a, a + 1, a + 4, a + 3});
        }
    rLevel.m_cOrigExtents = rLevel.m_cExtents;
}
} // namespace

bool AddFoldedLeafMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId)
{
    return AddSampleCutoutMesh(rModel, nMeshId, nMaterialId, "Folded leaf",
                               [](SMeshData& rLevel, size_t L)
                               {
                                   const int anRows[3] = {5, 3, 2};
                                   FillLeafLevel(rLevel, anRows[L]);
                               });
}
