// The model's unwrapped-texture layout numbers and the per-vertex ambient occlusion of its batches:
// every vertex samples the occlusion volume (openness and open direction, trilinear) a little off its
// surface along its normal, and keeps the result in the w of its position for the shaders and exporters.

#include "model/tree/OcclusionSampling.h"
#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/tree/ModelServices.h"
#include "platform/CpuTopology.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <omp.h>

namespace
{
// The batches of every generator, then those of the Geometry forces that occlude, with the two-sided
// flag of their material (two-sided by default). A force batch holds its mesh in the force's own frame
// and comes with the force's world matrix; a generator batch is in world space (no matrix).
struct SOcclusionBatches
{
    std::vector<CGpuBatch*> m_vBatches;
    std::vector<bool> m_vTwoSided;
    std::vector<const EyeMatrix4*> m_vMatrices;
    std::vector<EyeMatrix4> m_vForceMatrices;
};

bool IsTwoSided(CTreeModel& rModel, int32_t nMaterial)
{
    bool bTwoSided = true;
    if (g_sAssetServices.m_pfnGetMaterialTwoSided != nullptr)
        g_sAssetServices.m_pfnGetMaterialTwoSided(rModel.GetAssets(), nMaterial, bTwoSided);
    return bTwoSided;
}

SOcclusionBatches GatherBatches(CTreeModel& rModel)
{
    SOcclusionBatches s;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        std::vector<CGpuBatch*> vBatches;
        std::vector<uint32_t> vMaterials;
        std::vector<bool> vFlags;
        pGenerator->GetGeometryBatches(vBatches, vMaterials, vFlags);
        for (size_t i = 0; i < vBatches.size(); ++i)
        {
            s.m_vBatches.push_back(vBatches[i]);
            s.m_vTwoSided.push_back(i < vMaterials.size() ? IsTwoSided(rModel, int32_t(vMaterials[i]))
                                                          : true);
            s.m_vMatrices.push_back(nullptr);
        }
    }
    std::vector<CGpuBatch*> vBatches;
    std::vector<int32_t> vMaterials;
    std::vector<bool> vTreeFlags;
    for (CForceObject* pForce : rModel.m_vForces)
        if (pForce != nullptr)
            pForce->CollectOcclusionMeshes(vBatches, vMaterials, vTreeFlags, s.m_vForceMatrices);
    // The matrices are referred to once the list stops growing.
    for (size_t i = 0; i < vBatches.size() && i < s.m_vForceMatrices.size(); ++i)
    {
        s.m_vBatches.push_back(vBatches[i]);
        s.m_vTwoSided.push_back(i < vMaterials.size() ? IsTwoSided(rModel, vMaterials[i]) : true);
        s.m_vMatrices.push_back(&s.m_vForceMatrices[i]);
    }
    return s;
}

// Whether a pass over every vertex of the batches is worth a thread team (one batch per thread): two
// batches or more and at least nMinVertices vertices in all; fewer run sooner on this thread than a
// team wakes and ends.
bool SharesBatches(const SOcclusionBatches& rBatches, uint64_t nMinVertices)
{
    if (rBatches.m_vBatches.size() < 2 || omp_in_parallel())
        return false;
    uint64_t nVertices = 0;
    for (const CGpuBatch* pBatch : rBatches.m_vBatches)
        nVertices += pBatch->GetVertexCount();
    return nVertices >= nMinVertices;
}

// The batch's vertex stream: a single-skin batch draws from the skin's own array.
unsigned char* GetBatchVertices(CGpuBatch* pBatch)
{
    if (pBatch->m_pSkin != nullptr)
        return reinterpret_cast<unsigned char*>(pBatch->m_pSkin->m_pVertices);
    if (pBatch->m_aVertices.size() < size_t(pBatch->GetVertexCount()) * sizeof(SSkinVertex))
        return nullptr;
    return pBatch->m_aVertices.data();
}

void UploadAll(const SOcclusionBatches& s)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    for (CGpuBatch* pBatch : s.m_vBatches)
        if (pBatch->m_uiVertexBuffer != 0)
            pBatch->UploadVertices();
}
} // namespace

void CTreeModel::UpdateUnwrapLayout()
{
    const int32_t nRequested = GetTextureResolution();
    int32_t nLayout = nRequested, nDisplay = nRequested;
    m_vLightmapTriangles.clear();
    m_vLightmapTriangleOwners.clear();
    if (GetModelServiceFactories().m_pfnLayoutUnwrap != nullptr)
        GetModelServiceFactories().m_pfnLayoutUnwrap(this, nRequested, nLayout, nDisplay);
    m_nUnwrapRequestedSize = nRequested;
    m_nUnwrapLayoutSize = nLayout;
    m_nUnwrapDisplaySize = nDisplay;
    m_bUnwrapStale = false;
    // The layout numbers reach the batches' lightmap coordinates through a rebuild of the render data.
    m_bInvalidateRendering = true;
}

namespace
{
// The occlusion volume with the box it covers: the tree's bounds widened by one cell on every side.
struct SOcclusionSampleGrid
{
    int32_t m_nSize = 0;
    EyeVec3 m_vMin;
    EyeVec3 m_vExtent;
    EyeVec3 m_vProbe; // how far off its surface, along its normal, a vertex samples
    const std::vector<SOcclusionCell>* m_pVolume = nullptr;
};

// False when the model holds no volume or its box has no extent.
bool MakeOcclusionSampleGrid(const CTreeModel& rModel, SOcclusionSampleGrid& rGrid)
{
    const int32_t N = rModel.m_nOcclusionGridSize;
    if (N < 2 || rModel.m_vOcclusionVolume.size() != size_t(N) * size_t(N) * size_t(N))
        return false;
    // An empty box has no extent.
    const EyeBounds cBox = rModel.GetBoundingBox();
    EyeVec3 vMin, vExtent;
    if (cBox.vMin.x != FLT_MAX && cBox.vMax.x != -FLT_MAX && cBox.vMin.x <= cBox.vMax.x &&
        cBox.vMin.y <= cBox.vMax.y && cBox.vMin.z <= cBox.vMax.z)
    {
        vMin = cBox.vMin;
        vExtent = cBox.vMax - cBox.vMin;
    }
    const EyeVec3 vWiden = vExtent * (1.0f / float(N));
    vMin = vMin - vWiden;
    vExtent = vExtent + vWiden * 2.0f;
    if (vExtent.Length() < 1e-9f)
        return false;
    rGrid.m_nSize = N;
    rGrid.m_vMin = vMin;
    rGrid.m_vExtent = vExtent;
    rGrid.m_vProbe = vExtent * (1.0f / 128.0f);
    rGrid.m_pVolume = &rModel.m_vOcclusionVolume;
    return true;
}

// The openness at the vertex (trilinear over the eight cells around its probe point), darkened where
// the vertex's normal turns away from the open direction (either way for two-sided materials).
float SampleVertexOcclusion(const SOcclusionSampleGrid& rGrid, const SSkinVertex& sVertex, bool bTwoSided)
{
    const int32_t N = rGrid.m_nSize;
    const EyeVec3& vMin = rGrid.m_vMin;
    const EyeVec3& vExtent = rGrid.m_vExtent;
    const EyeVec3& vProbe = rGrid.m_vProbe;
    const std::vector<SOcclusionCell>& vVolume = *rGrid.m_pVolume;
    const EyeVec3 vPoint(sVertex.m_vPosition.x + sVertex.m_vNormal.x * vProbe.x,
                         sVertex.m_vPosition.y + sVertex.m_vNormal.y * vProbe.y,
                         sVertex.m_vPosition.z + sVertex.m_vNormal.z * vProbe.z);
    const float g[3] = {(vPoint.x - vMin.x) / vExtent.x * float(N - 1),
                        (vPoint.y - vMin.y) / vExtent.y * float(N - 1),
                        (vPoint.z - vMin.z) / vExtent.z * float(N - 1)};
    int i[3];
    float f[3];
    for (int a = 0; a < 3; ++a)
    {
        // A flat axis of the box has no extent: its cells are all one.
        const float fCoordinate = std::isfinite(g[a]) ? g[a] : 0.0f;
        i[a] = std::clamp(int(fCoordinate), 0, N - 2);
        f[a] = std::max(fCoordinate - float(i[a]), 0.0f);
    }
    // The openness by nested linear steps (x, then y, then z): cells that are all open give exactly 1,
    // where a sum of eight weighted values can fall short of it by rounding and darken the vertex.
    auto Cell = [&](int dx, int dy, int dz) -> const SOcclusionCell&
    { return vVolume[size_t(i[0] + dx) + size_t(N) * (size_t(i[1] + dy) + size_t(N) * size_t(i[2] + dz))]; };
    auto Lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float afPlane[2];
    for (int dz = 0; dz < 2; ++dz)
    {
        const float fNear = Lerp(Cell(0, 0, dz).m_fOpenness, Cell(1, 0, dz).m_fOpenness, f[0]);
        const float fFar = Lerp(Cell(0, 1, dz).m_fOpenness, Cell(1, 1, dz).m_fOpenness, f[0]);
        afPlane[dz] = Lerp(fNear, fFar, f[1]);
    }
    const float fOpen = Lerp(afPlane[0], afPlane[1], f[2]);
    EyeVec3 vDirection;
    for (int c = 0; c < 8; ++c)
    {
        const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
        const float w = (dx ? f[0] : 1.0f - f[0]) * (dy ? f[1] : 1.0f - f[1]) * (dz ? f[2] : 1.0f - f[2]);
        vDirection = vDirection + Cell(dx, dy, dz).m_vDirection * w;
    }
    if (!(fOpen < 1.0f))
        return fOpen;
    const float fLength = vDirection.Length();
    const EyeVec3 D = fLength > 0.0f ? vDirection * (1.0f / fLength) : EyeVec3();
    const float m = D.Dot(sVertex.m_vNormal);
    const float e = bTwoSided ? std::fabs(m) : -m;
    return (0.5f * e + 0.5f) * fOpen;
}
} // namespace

void CTreeModel::ComputeVertexAmbientOcclusion()
{
    SOcclusionSampleGrid sGrid;
    if (!MakeOcclusionSampleGrid(*this, sGrid))
        return;

    const SOcclusionBatches sBatches = GatherBatches(*this);
    const int nBatches = int(sBatches.m_vBatches.size());
    // A sample blends eight cells of the grid: a team (of the node update's size, so that no thread of
    // the pool ends or starts) pays from some thousand vertices on.
    const bool bTeam = SharesBatches(sBatches, 4096);
#pragma omp parallel for schedule(static) num_threads(NodeUpdateWorkers()) if (bTeam)
    for (int b = 0; b < nBatches; ++b)
    {
        CGpuBatch* pBatch = sBatches.m_vBatches[size_t(b)];
        const bool bTwoSided = sBatches.m_vTwoSided[size_t(b)];
        const EyeMatrix4* pMatrix = sBatches.m_vMatrices[size_t(b)];
        const uint32_t uiCount = pBatch->GetVertexCount();
        unsigned char* pVertices = GetBatchVertices(pBatch);
        if (pVertices == nullptr)
            continue;
        for (uint32_t v = 0; v < uiCount; ++v)
        {
            SSkinVertex sVertex;
            unsigned char* pBytes = pVertices + size_t(v) * sizeof(SSkinVertex);
            std::memcpy(&sVertex, pBytes, sizeof(SSkinVertex));
            if (pMatrix != nullptr)
            {
                // A force's mesh samples the volume where the force puts it, facing where it faces.
                sVertex.m_vPosition = pMatrix->TransformPoint(sVertex.m_vPosition);
                sVertex.m_vNormal = pMatrix->TransformVector(sVertex.m_vNormal).Normalized();
            }
            const float fValue = SampleVertexOcclusion(sGrid, sVertex, bTwoSided);
            std::memcpy(pBytes + offsetof(SSkinVertex, m_fAmbientOcclusion), &fValue, sizeof(float));
        }
    }
    UploadAll(sBatches);
}

bool SampleSkinAmbientOcclusion(const CTreeModel& rModel, CSkin& rSkin, bool bTwoSided)
{
    SOcclusionSampleGrid sGrid;
    if (rSkin.m_pVertices == nullptr || !MakeOcclusionSampleGrid(rModel, sGrid))
        return false;
    const int64_t nCount = rSkin.m_uiNumVertices;
    // Small skins (most leaves) are sampled on the calling thread: a parallel region per skin costs
    // more than the samples.
#pragma omp parallel for schedule(static) if (!omp_in_parallel() && nCount > 4096)
    for (int64_t i = 0; i < nCount; ++i)
    {
        const float fValue = SampleVertexOcclusion(sGrid, rSkin.m_pVertices[i], bTwoSided);
        rSkin.m_pVertices[i].m_fAmbientOcclusion = fValue;
        if (rSkin.m_pVertexExtras != nullptr)
            rSkin.m_pVertexExtras[i].m_vAmbientOcclusion[3] = fValue;
    }
    return true;
}

void CTreeModel::ClearAmbientOcclusion()
{
    const SOcclusionBatches sBatches = GatherBatches(*this);
    const int nBatches = int(sBatches.m_vBatches.size());
    // One store per vertex: shared only among many.
    const bool bTeam = SharesBatches(sBatches, 65536);
#pragma omp parallel for schedule(static) num_threads(NodeUpdateWorkers()) if (bTeam)
    for (int b = 0; b < nBatches; ++b)
    {
        CGpuBatch* pBatch = sBatches.m_vBatches[size_t(b)];
        const uint32_t uiCount = pBatch->GetVertexCount();
        unsigned char* pVertices = GetBatchVertices(pBatch);
        if (pVertices == nullptr)
            continue;
        const float fOpen = 1.0f;
        for (uint32_t v = 0; v < uiCount; ++v)
            std::memcpy(pVertices + size_t(v) * sizeof(SSkinVertex) +
                            offsetof(SSkinVertex, m_fAmbientOcclusion),
                        &fOpen, sizeof(float));
    }
    UploadAll(sBatches);
    RequestRedraw();
}
