/*
 * Answers ray and closest-point queries on skins in two ways. CRayCast wraps an Embree scene that
 * reads the skin's arrays in place: Build creates it once, BindSkin checks and shares the arrays,
 * queries run while both flags are set, and Release frees it. The CSkin methods further down need
 * no scene and test each triangle in turn, then blend the corner attributes of the winning one.
 * Both ways identify a triangle by the position of its first index and express a hit as weights of
 * its three corners.
 */
#include "model/geometry/RayCast.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/geometry/TriangleHelpers.h"

#include <embree3/rtcore.h>

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace
{
// Vertices and their extras are arrays of whole records, so the ray tracer needs the record size
// to step from one field to the next.
constexpr unsigned k_uiVertexStride = sizeof(SSkinVertex);
constexpr unsigned k_uiExtraStride = sizeof(SSkinVertexExtra);

// User record of a closest-point query, filled by ClosestPointCallback.
struct SClosestPointRecord
{
    EyeVec3 m_vClosest;
    float m_fDistance = 0.0f;
    // Stays invalid until the callback accepts a triangle, which is how FindClosestPoint
    // recognises a miss.
    uint32_t m_uiTriangle = RTC_INVALID_GEOMETRY_ID;
    uint32_t m_uiGeometryId = RTC_INVALID_GEOMETRY_ID;
    const CSkin* m_pSkin = nullptr;
};

// Errors reported by the fallback device are dropped here. Failed creation still shows as a null
// handle, which Build checks.
void IgnoreDeviceError(void*, RTCError, const char*) {}

// Column-major 4 x 4 matrix times a point.
EyeVec3 TransformPoint(const float* m, const EyeVec3& v)
{
    // Elements 12 to 14 are the translation. The bottom row is not read, so the matrix must be
    // affine.
    return EyeVec3(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                   m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]);
}

// Runs for every candidate triangle of a closest-point query: keeps the nearest point found so far
// and shrinks the search radius to it.
bool ClosestPointCallback(RTCPointQueryFunctionArguments* pArgs)
{
    // The user pointer is the record FindClosestPoint passes to the query; the skin inside it
    // supplies the vertices, because the callback itself receives just ids.
    SClosestPointRecord* pRecord = static_cast<SClosestPointRecord*>(pArgs->userPtr);
    if (pArgs->geomID == RTC_INVALID_GEOMETRY_ID || !pRecord || !pRecord->m_pSkin)
        return false;
    const CSkin& cSkin = *pRecord->m_pSkin;

    EyeVec3 vPoint(pArgs->query->x, pArgs->query->y, pArgs->query->z);
    const unsigned uiLevels = pArgs->context->instStackSize;
    // Inside an instance the triangle is in local coordinates, so the query point is brought there
    // first. The top entry of the stack holds the complete transform. For a directly attached
    // geometry the stack is empty and the point is used as it is.
    if (uiLevels > 0)
        vPoint = TransformPoint(pArgs->context->world2inst[uiLevels - 1], vPoint);

    // Widened to 64 bits before multiplying, so a large triangle number cannot wrap and pass the
    // range check below.
    const uint64_t uiFirst = static_cast<uint64_t>(pArgs->primID) * 3;
    if (uiFirst + 2 >= cSkin.m_uiNumIndices)
        return false;
    const uint32_t* pIndices = cSkin.m_pIndices + uiFirst;
    const EyeVec3 vClosest = ClosestPointOnTriangle(cSkin.m_pVertices[pIndices[0]].m_vPosition,
                                                    cSkin.m_pVertices[pIndices[1]].m_vPosition,
                                                    cSkin.m_pVertices[pIndices[2]].m_vPosition, vPoint);

    // Dividing by the similarity scale turns a distance measured in instance space back into the
    // world units of the query radius.
    const float fDistance = (vPoint - vClosest).Length() / pArgs->similarityScale;
    // Strictly nearer points win, so of two equally near triangles the one visited first stays,
    // and a point exactly at the radius does not count. Written in negated form, the test also
    // rejects a distance that is not a number.
    if (!(pArgs->query->radius > fDistance))
        return false;

    pRecord->m_vClosest =
        uiLevels > 0 ? TransformPoint(pArgs->context->inst2world[uiLevels - 1], vClosest) : vClosest;
    pRecord->m_fDistance = fDistance;
    pRecord->m_uiTriangle = pArgs->primID;
    pRecord->m_uiGeometryId = pArgs->geomID;
    // The smaller radius lets the traversal skip farther triangles, and returning true tells
    // Embree that the radius has changed.
    pArgs->query->radius = fDistance;
    return true;
}

RTCDevice CreateFallbackDevice()
{
    RTCDevice pDevice = rtcNewDevice("");
    if (pDevice)
        rtcSetDeviceErrorFunction(pDevice, IgnoreDeviceError, nullptr);
    return pDevice;
}
} // namespace

RTCDeviceTy* GetRayCastDevice()
{
    // The application is asked on every call, so its device is preferred as soon as it has one;
    // the fallback is created only when a call finds none.
    if (g_pSysApp)
    {
        if (RTCDevice pDevice = g_pSysApp->GetRayTracingDevice())
            return pDevice;
    }
    // Created once, thread-safely; like the application's device in batch mode it is left to the
    // end of the process.
    static RTCDevice s_pFallbackDevice = CreateFallbackDevice();
    return s_pFallbackDevice;
}

CRayCast::CRayCast()
    : m_pScene(nullptr), m_pGeometry(nullptr), m_pSkin(nullptr), m_bBuilt(false), m_bHasGeometry(false)
{
}

CRayCast::~CRayCast() = default;

// Both Build and Rebind come through here, with the geometry already attached to the scene. The
// checks run before the first buffer is set, so a refused skin leaves geometry and scene as they
// were.
bool CRayCast::BindSkin(CSkin* pSkin)
{
    if (!pSkin || pSkin->m_uiNumIndices < 3 || !pSkin->m_pIndices || !pSkin->m_pVertices)
        return false;

    // The ray tracer reads the arrays without bounds checks: a damaged index list must not reach it.
    for (uint32_t i = 0; i < pSkin->m_uiNumIndices; i++)
    {
        // Valid indices run from 0 to the vertex count minus one: with 100 vertices, index 100 is
        // refused. One bad index rejects the whole skin, and just the first is reported.
        if (pSkin->m_pIndices[i] >= pSkin->m_uiNumVertices)
        {
            EyePrintf(
                g_pSysApp,
                "<error>Ray casting skipped a mesh whose triangle index %u refers to vertex %u of %u.\n", i,
                pSkin->m_pIndices[i], pSkin->m_uiNumVertices);
            return false;
        }
    }

    const uint32_t uiVertices = pSkin->m_uiNumVertices;
    rtcSetSharedGeometryBuffer(m_pGeometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, pSkin->m_pVertices,
                               offsetof(SSkinVertex, m_vPosition), k_uiVertexStride, uiVertices);
    // Each element is one triangle of three indices. The division drops an incomplete last
    // triangle: 10 indices give 3 triangles.
    rtcSetSharedGeometryBuffer(m_pGeometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, pSkin->m_pIndices, 0,
                               3 * sizeof(uint32_t), pSkin->m_uiNumIndices / 3);

    // The slot numbers are a contract with IntersectInterpolated: 0 normal, 1 binormal, 2 tangent,
    // 3 texture coordinates, 4 spine range. Changing one here means changing it there as well.
    rtcSetGeometryVertexAttributeCount(m_pGeometry, 5);
    rtcSetSharedGeometryBuffer(m_pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 0, RTC_FORMAT_FLOAT3,
                               pSkin->m_pVertices, offsetof(SSkinVertex, m_vNormal), k_uiVertexStride,
                               uiVertices);
    rtcSetSharedGeometryBuffer(m_pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 1, RTC_FORMAT_FLOAT3,
                               pSkin->m_pVertices, offsetof(SSkinVertex, m_vBinormal), k_uiVertexStride,
                               uiVertices);
    rtcSetSharedGeometryBuffer(m_pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 2, RTC_FORMAT_FLOAT3,
                               pSkin->m_pVertices, offsetof(SSkinVertex, m_vTangent), k_uiVertexStride,
                               uiVertices);
    rtcSetSharedGeometryBuffer(m_pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 3, RTC_FORMAT_FLOAT2,
                               pSkin->m_pVertices, offsetof(SSkinVertex, m_vTexCoords), k_uiVertexStride,
                               uiVertices);
    rtcSetSharedGeometryBuffer(m_pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 4, RTC_FORMAT_FLOAT2,
                               pSkin->m_pVertexExtras, offsetof(SSkinVertexExtra, m_vSpineRange),
                               k_uiExtraStride, uiVertices);

    rtcSetGeometryPointQueryFunction(m_pGeometry, ClosestPointCallback);
    // The geometry is committed before the scene, because the scene builds its search structure
    // from committed geometry. Buffers and the query function set above take effect with these
    // commits.
    rtcCommitGeometry(m_pGeometry);
    rtcCommitScene(m_pScene);
    return true;
}

void CRayCast::Build(CSkin* pSkin)
{
    // The acquire load pairs with the release store at the end of the build: a thread that sees
    // the flag set also sees the finished scene, and skips the critical section.
    if (m_bBuilt.load(std::memory_order_acquire))
        return;

#pragma omp critical(GrovixRayCastBuild)
    {
        // Checked again inside the section, since another thread may have finished the build while
        // this one waited. Relaxed order is enough here because the critical section itself
        // synchronises.
        if (!m_bBuilt.load(std::memory_order_relaxed))
        {
            m_pSkin = pSkin;
            RTCDevice pDevice = GetRayCastDevice();
            m_pScene = pDevice ? rtcNewScene(pDevice) : nullptr;
            m_pGeometry = pDevice ? rtcNewGeometry(pDevice, RTC_GEOMETRY_TYPE_TRIANGLE) : nullptr;
            bool bGeometry = false;
            if (m_pScene && m_pGeometry)
            {
                rtcSetSceneBuildQuality(m_pScene, RTC_BUILD_QUALITY_MEDIUM);
                rtcSetSceneFlags(m_pScene, RTC_SCENE_FLAG_NONE);
                // Attaching comes before BindSkin, whose scene commit has to include this
                // geometry. The scene takes its own reference, so Release gives back the geometry
                // handle separately.
                rtcAttachGeometry(m_pScene, m_pGeometry);
                // Without triangles the scene and its empty geometry stay uncommitted.
                bGeometry = BindSkin(pSkin);
            }
            m_bHasGeometry.store(bGeometry, std::memory_order_relaxed);
            // Stored last, because it publishes everything written above. It is set even when no
            // device or scene could be created, so later calls do not try again and queries miss
            // until Release resets the state.
            m_bBuilt.store(true, std::memory_order_release);
        }
    }
}

void CRayCast::Rebind(CSkin* pSkin)
{
    // Cleared first so that queries miss while the buffers change. It stays cleared when there is
    // no scene or the new skin is refused.
    m_bHasGeometry.store(false, std::memory_order_release);
    if (!m_pScene || !m_pGeometry)
        return;
    // Closest-point queries read the skin through m_pSkin, so it follows the geometry.
    m_pSkin = pSkin;
    if (BindSkin(pSkin))
        m_bHasGeometry.store(true, std::memory_order_release);
}

void CRayCast::Release()
{
    if (!m_bBuilt.load(std::memory_order_acquire))
        return;

#pragma omp critical(GrovixRayCastRelease)
    {
        // Of several threads that passed the first check, just one finds the flag still set and
        // frees the handles; the others leave without touching them.
        if (m_bBuilt.load(std::memory_order_relaxed))
        {
            m_bBuilt.store(false, std::memory_order_release);
            if (m_pScene)
                rtcReleaseScene(m_pScene);
            if (m_pGeometry)
                rtcReleaseGeometry(m_pGeometry);
            m_bHasGeometry.store(false, std::memory_order_release);
            m_pScene = nullptr;
            m_pGeometry = nullptr;
        }
    }
}

bool CRayCast::Intersect(const EyeVec3& vOrigin, const EyeVec3& vDirection, SRayHit& sHit,
                         float fMaxDistance) const
{
    if (!IsBuilt() || !HasGeometry())
        return false;

    RTCRayHit sRayHit;
    sRayHit.ray.org_x = vOrigin.x;
    sRayHit.ray.org_y = vOrigin.y;
    sRayHit.ray.org_z = vOrigin.z;
    sRayHit.ray.tnear = 0.0f;
    sRayHit.ray.dir_x = vDirection.x;
    sRayHit.ray.dir_y = vDirection.y;
    sRayHit.ray.dir_z = vDirection.z;
    sRayHit.ray.time = 0.0f;
    // Embree treats this as the far limit and overwrites it with the hit distance.
    sRayHit.ray.tfar = fMaxDistance;
    sRayHit.ray.mask = 0xffffffffu;
    sRayHit.ray.id = 0;
    sRayHit.ray.flags = 0;
    // Embree writes the hit part only when something is hit, so the invalid id set here is what
    // marks a miss afterwards.
    sRayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    sRayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
    sRayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;

    RTCIntersectContext sContext;
    rtcInitIntersectContext(&sContext);
    rtcIntersect1(m_pScene, &sContext, &sRayHit);
    if (sRayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;

    // The distance counts in lengths of the direction: with direction (0, 0, 2) and a surface 3
    // units away it is 1.5, which gives the right point without normalising.
    sHit.m_vPosition = vOrigin + vDirection * sRayHit.ray.tfar;
    sHit.m_vGeometricNormal = EyeVec3(sRayHit.hit.Ng_x, sRayHit.hit.Ng_y, sRayHit.hit.Ng_z);
    // Triangle 7 becomes index position 21.
    sHit.m_uiFirstIndex = sRayHit.hit.primID * 3;
    sHit.m_fU = sRayHit.hit.u;
    sHit.m_fV = sRayHit.hit.v;
    return true;
}

bool CRayCast::IntersectInterpolated(const EyeVec3& vOrigin, const EyeVec3& vDirection, SRayHit& sHit,
                                     SSkinVertex& sVertex, SSkinVertexExtra* pExtra, float fMaxDistance) const
{
    if (!Intersect(vOrigin, vDirection, sHit, fMaxDistance))
        return false;

    sVertex.m_vPosition = sHit.m_vPosition;
    const unsigned uiPrimitive = sHit.m_uiFirstIndex / 3;
    // Interpolation reads the attribute buffers shared by BindSkin, so the skin's arrays must
    // still be in place. The last argument is the number of floats written: 3 for a vector, 2 for
    // a coordinate pair.
    rtcInterpolate0(m_pGeometry, uiPrimitive, sHit.m_fU, sHit.m_fV, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 0,
                    &sVertex.m_vNormal.x, 3);
    rtcInterpolate0(m_pGeometry, uiPrimitive, sHit.m_fU, sHit.m_fV, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 1,
                    &sVertex.m_vBinormal.x, 3);
    rtcInterpolate0(m_pGeometry, uiPrimitive, sHit.m_fU, sHit.m_fV, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 2,
                    &sVertex.m_vTangent.x, 3);
    rtcInterpolate0(m_pGeometry, uiPrimitive, sHit.m_fU, sHit.m_fV, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 3,
                    &sVertex.m_vTexCoords.x, 2);
    if (pExtra)
        rtcInterpolate0(m_pGeometry, uiPrimitive, sHit.m_fU, sHit.m_fV, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 4,
                        &pExtra->m_vSpineRange.x, 2);
    return true;
}

bool CRayCast::FindClosestPoint(const EyeVec3& vPoint, EyeVec3& vClosest, uint32_t& uiFirstIndex,
                                float fRadius) const
{
    // A scene without committed geometry has nothing to find (the ray tracer refuses the query).
    if (!IsBuilt() || !HasGeometry())
        return false;

    RTCPointQuery sQuery;
    sQuery.x = vPoint.x;
    sQuery.y = vPoint.y;
    sQuery.z = vPoint.z;
    sQuery.time = 0.0f;
    sQuery.radius = fRadius;

    RTCPointQueryContext sContext;
    rtcInitPointQueryContext(&sContext);

    SClosestPointRecord sRecord;
    sRecord.m_pSkin = m_pSkin;
    // Without a function of its own, the query uses the callback that BindSkin set on the
    // geometry. The call returns after the traversal, so the query, context and record can live on
    // the stack.
    rtcPointQuery(m_pScene, &sQuery, &sContext, nullptr, &sRecord);

    if (sRecord.m_uiTriangle == RTC_INVALID_GEOMETRY_ID || sRecord.m_uiGeometryId == RTC_INVALID_GEOMETRY_ID)
        return false;
    vClosest = sRecord.m_vClosest;
    uiFirstIndex = sRecord.m_uiTriangle * 3;
    return true;
}

// Brute-force ray tests of CSkin ----------------------------------------------------------------

namespace
{
// One-sided Moeller-Trumbore test. The edges are chosen so that the accepted facing gives a
// positive determinant; u weighs the far corner of the first edge, v that of the second.
struct STriangleHit
{
    // In lengths of the ray direction; negative for a triangle behind the origin.
    float m_fDistance;
    float m_afWeights[3]; // of the triangle's three index positions, in order
};

bool TestTriangle(const EyeVec3& vOrigin, const EyeVec3& vDirection, const EyeVec3 avCorners[3],
                  bool bFromFront, STriangleHit& sHit)
{
    const EyeVec3& a = avCorners[0];
    const EyeVec3 vNormal = (avCorners[1] - a).Cross(avCorners[2] - a);
    const float fDet = bFromFront ? -vDirection.Dot(vNormal) : vDirection.Dot(vNormal);
    // The determinant is near zero for a ray along the triangle's plane and negative for the
    // facing not asked for; both are refused. It grows with the direction's length and the
    // triangle's area, while the threshold is fixed.
    if (fDet < 1e-6f)
        return false;
    const float fDetBiased = fDet + 1e-6f;

    // From the front the edges run a->b, a->c; from behind a->c, a->b.
    const int nFirst = bFromFront ? 1 : 2;
    const int nSecond = bFromFront ? 2 : 1;
    const EyeVec3 vEdge1 = avCorners[nFirst] - a;
    const EyeVec3 vEdge2 = avCorners[nSecond] - a;

    const EyeVec3 p = vDirection.Cross(vEdge2);
    const EyeVec3 s = vOrigin - a;
    // u and v are still multiplied by the determinant, so they are compared with it and divided
    // only once the hit is accepted. For corners (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,
    // 0.25, 1) along (0, 0, -1), the front test gives determinant 1, u 0.25, v 0.25 and distance
    // 1, so the weights are about 0.5, 0.25 and 0.25.
    const float u = s.Dot(p);
    if (u < 0.0f || u > fDetBiased)
        return false;
    const EyeVec3 q = s.Cross(vEdge1);
    const float v = vDirection.Dot(q);
    if (v < 0.0f || u + v > fDetBiased)
        return false;

    sHit.m_fDistance = vEdge2.Dot(q) / fDetBiased;
    const float fU = u / fDetBiased, fV = v / fDetBiased;
    // Stored by corner number, not by edge, so the weights match the index order for either
    // facing.
    sHit.m_afWeights[nFirst] = fU;
    sHit.m_afWeights[nSecond] = fV;
    sHit.m_afWeights[0] = 1.0f - fU - fV;
    return true;
}

// Blends the fields both brute-force tests fill, from the triangle at index position uiFirst.
void FillHitVertex(const CSkin& cSkin, uint32_t uiFirst, const float afWeights[3], bool bAddAnchor,
                   uint32_t uiWindSource, SSkinVertex& sVertex)
{
    // Indices are not checked here: the triangle must be one that LoadCorners has accepted.
    const uint32_t* pIndices = cSkin.m_pIndices + uiFirst;
    const SSkinVertex* apCorner[3] = {&cSkin.m_pVertices[pIndices[0]], &cSkin.m_pVertices[pIndices[1]],
                                      &cSkin.m_pVertices[pIndices[2]]};

    EyeVec3 vPosition, vNormal, vBinormal, vTangent;
    EyeVec2 vTexCoords;
    for (int k = 0; k < 3; k++)
    {
        const float w = afWeights[k];
        // The flag must be the one used for the ray test, otherwise the blended position is off by
        // the anchor.
        const EyeVec3 vCorner =
            bAddAnchor ? apCorner[k]->m_vPosition + cSkin.m_vAnchor : apCorner[k]->m_vPosition;
        vPosition += vCorner * w;
        vNormal += apCorner[k]->m_vNormal * w;
        vBinormal += apCorner[k]->m_vBinormal * w;
        vTangent += apCorner[k]->m_vTangent * w;
        vTexCoords += apCorner[k]->m_vTexCoords * w;
    }
    sVertex.m_vPosition = vPosition;
    // Blended directions are not normalised: two perpendicular unit normals at half weight each
    // give a length of about 0.71.
    sVertex.m_vNormal = vNormal;
    sVertex.m_vBinormal = vBinormal;
    sVertex.m_vTangent = vTangent;
    sVertex.m_vTexCoords = vTexCoords;

    // Colour bytes R, G, B, A from the lowest, each blended and rounded.
    uint32_t uiColor = 0;
    for (int nByte = 0; nByte < 4; nByte++)
    {
        float fSum = 0.0f;
        for (int k = 0; k < 3; k++)
            fSum +=
                afWeights[k] * static_cast<float>((apCorner[k]->m_uiColor >> (8 * nByte)) & 0xffu) / 255.0f;
        // Adding one half rounds to the nearest value. Bytes 200, 100 and 0 with weights 0.5, 0.25
        // and 0.25 blend to 125.
        const int nValue = static_cast<int>(fSum * 255.0f + 0.5f);
        uiColor |= (static_cast<uint32_t>(nValue) & 0xffu) << (8 * nByte);
    }
    sVertex.m_uiColor = uiColor;

    // The wind block of one corner, with its blended words (2, 5, 8 and 11) interpolated.
    sVertex.m_sBranchWind = cSkin.m_pVertices[pIndices[uiWindSource]].m_sBranchWind;
    for (int nWord = 2; nWord < 12; nWord += 3)
    {
        float fSum = 0.0f;
        for (int k = 0; k < 3; k++)
            fSum += afWeights[k] * apCorner[k]->m_sBranchWind.m_afWords[nWord];
        sVertex.m_sBranchWind.m_afWords[nWord] = fSum;
    }
}

// The extras array runs parallel to the vertices, so the same index selects both. Like the blend
// above, this relies on indices already checked.
EyeVec2 BlendSpineRange(const CSkin& cSkin, uint32_t uiFirst, const float afWeights[3])
{
    EyeVec2 v;
    for (int k = 0; k < 3; k++)
        v += cSkin.m_pVertexExtras[cSkin.m_pIndices[uiFirst + k]].m_vSpineRange * afWeights[k];
    return v;
}

bool LoadCorners(const CSkin& cSkin, uint32_t uiFirst, bool bAddAnchor, EyeVec3 avCorners[3])
{
    for (int k = 0; k < 3; k++)
    {
        const uint32_t uiIndex = cSkin.m_pIndices[uiFirst + k];
        // A bad index makes the caller skip this one triangle, whereas BindSkin refuses the whole
        // skin.
        if (uiIndex >= cSkin.m_uiNumVertices)
            return false;
        avCorners[k] = cSkin.m_pVertices[uiIndex].m_vPosition;
        if (bAddAnchor)
            avCorners[k] += cSkin.m_vAnchor;
    }
    return true;
}
} // namespace

// Finds the nearest triangle whose winding normal points along the ray, that is, one seen from
// behind. The outputs are written after the search, so a miss leaves them as passed.
bool CSkin::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& sVertex,
                         SSkinVertexExtra& sExtra, bool bAddAnchor) const
{
    if (!m_pIndices || !m_pVertices)
        return false;

    bool bFound = false;
    uint32_t uiBest = 0;
    STriangleHit sBest{};
    for (uint32_t i = 0; i + 2 < m_uiNumIndices; i += 3)
    {
        EyeVec3 avCorners[3];
        STriangleHit sHit;
        if (!LoadCorners(*this, i, bAddAnchor, avCorners) ||
            !TestTriangle(vOrigin, vDirection, avCorners, false, sHit))
            continue;
        // Hits behind the origin are ignored. At equal distance the earlier triangle stays.
        if (sHit.m_fDistance >= 0.0f && (!bFound || sHit.m_fDistance < sBest.m_fDistance))
        {
            bFound = true;
            uiBest = i;
            sBest = sHit;
        }
    }
    if (!bFound)
        return false;

    FillHitVertex(*this, uiBest, sBest.m_afWeights, bAddAnchor, 2, sVertex);
    float fOcclusion = 0.0f;
    EyeVec2 vTexCoords2;
    for (int k = 0; k < 3; k++)
    {
        const uint32_t uiIndex = m_pIndices[uiBest + k];
        fOcclusion += m_pVertices[uiIndex].m_fAmbientOcclusion * sBest.m_afWeights[k];
        vTexCoords2 += m_pVertexExtras[uiIndex].m_vTexCoords2 * sBest.m_afWeights[k];
    }
    sVertex.m_fAmbientOcclusion = fOcclusion;
    sExtra.m_vTexCoords2 = vTexCoords2;
    sExtra.m_vSpineRange = BlendSpineRange(*this, uiBest, sBest.m_afWeights);
    return true;
}

// Searches the triangles seen from the front, starting at uiFirstIndex. Corners are grouped in
// threes from there, so it should be a multiple of three. Ambient occlusion and the second texture
// coordinates are not filled, unlike in IntersectRay.
bool CSkin::IntersectRayFrom(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& sVertex,
                             SSkinVertexExtra& sExtra, float& fDistance, float fLimit,
                             std::uint32_t uiFirstIndex, bool bAddAnchor, bool bStopEarly,
                             float fFacingLimit) const
{
    if (uiFirstIndex >= m_uiNumIndices || !m_pIndices || !m_pVertices)
        return false;

    bool bFound = false;
    uint32_t uiBest = 0;
    STriangleHit sBest{};
    // Starting at the largest float lets the comparison below accept the first valid hit without a
    // separate case.
    sBest.m_fDistance = FLT_MAX;
    for (uint32_t i = uiFirstIndex; i + 2 < m_uiNumIndices; i += 3)
    {
        EyeVec3 avCorners[3];
        STriangleHit sHit;
        if (!LoadCorners(*this, i, bAddAnchor, avCorners) ||
            !TestTriangle(vOrigin, vDirection, avCorners, true, sHit))
            continue;
        if (!(sHit.m_fDistance >= 0.0f) || !(sHit.m_fDistance < sBest.m_fDistance))
            continue;
        // A limit of 1 or more switches this filter off. Otherwise the mean of the corner normals
        // must point against the ray enough: with limit 0, a normal at a right angle to a unit
        // direction gives 0 and is refused.
        if (fFacingLimit < 1.0f)
        {
            const EyeVec3 vNormal =
                (m_pVertices[m_pIndices[i]].m_vNormal + m_pVertices[m_pIndices[i + 1]].m_vNormal +
                 m_pVertices[m_pIndices[i + 2]].m_vNormal)
                    .Normalized();
            if (!(vDirection.Dot(vNormal) < fFacingLimit))
                continue;
        }
        bFound = true;
        uiBest = i;
        sBest = sHit;
        // An early stop returns a hit closer than the limit, though a later triangle might be
        // closer still. The limit does nothing else: hits beyond it are still returned when no
        // closer one turns up.
        if (bStopEarly && sHit.m_fDistance < fLimit)
            break;
    }
    if (!bFound)
        return false;

    fDistance = sBest.m_fDistance;
    FillHitVertex(*this, uiBest, sBest.m_afWeights, bAddAnchor, 0, sVertex);
    sExtra.m_vSpineRange = BlendSpineRange(*this, uiBest, sBest.m_afWeights);
    return true;
}
