// Geometry forces: what growing generators ask of the surface. Ray casts and closest points over the
// force scenes and super-scenes, the collide test of one growth step, the inside and nearness tests,
// rays against the mesh asset and whether a generator-made surface is complete for a generator.

#include "scene/GeometryForce.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The action codes of a behaviour. TestCollision returns 2, 3 and 4 for prune, stop and destroy,
// so these numbers are also its results.
constexpr int32_t c_nCollideNone = 0;
constexpr int32_t c_nCollideObstruct = 1;
constexpr int32_t c_nCollidePrune = 2;
constexpr int32_t c_nCollideStop = 3;
constexpr int32_t c_nCollideDestroy = 4;

// v * B for a row-vector 3 x 3 matrix stored row by row.
EyeVec3 Turn(const float* B, const EyeVec3& v)
{
    // The vector is on the left, so each output component takes a column of B; swapping the
    // indices would apply the transpose.
    return EyeVec3(v.x * B[0] + v.y * B[3] + v.z * B[6], v.x * B[1] + v.y * B[4] + v.z * B[7],
                   v.x * B[2] + v.y * B[5] + v.z * B[8]);
}

// Row-vector 4 x 4 matrix (row-major storage) times a point.
EyeVec3 MapPoint(const float* m, const EyeVec3& v)
{
    return EyeVec3(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                   m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]);
}

// Leaves out the translation in m[12] to m[14], as a direction must not shift. The length is not
// restored, so a scaling matrix changes it.
EyeVec3 MapVector(const float* m, const EyeVec3& v)
{
    return EyeVec3(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                   m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

void InitRay(RTCRayHit& rRay, const EyeVec3& o, const EyeVec3& d)
{
    rRay.ray.org_x = o.x;
    rRay.ray.org_y = o.y;
    rRay.ray.org_z = o.z;
    rRay.ray.dir_x = d.x;
    rRay.ray.dir_y = d.y;
    rRay.ray.dir_z = d.z;
    rRay.ray.tnear = 0.0f;
    // No upper limit on the distance. Embree writes the hit distance back into this field, so the
    // ray has to be set up again for each cast.
    rRay.ray.tfar = FLT_MAX;
    rRay.ray.time = 0.0f;
    rRay.ray.mask = 0xFFFFFFFFu;
    rRay.ray.id = 0;
    rRay.ray.flags = 0;
    rRay.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rRay.hit.primID = RTC_INVALID_GEOMETRY_ID;
    // Must be invalid beforehand: after the cast, a valid value here is how CastRay recognises a
    // hit through an instance.
    rRay.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
}

// A front-faces-only cast moves on past the back faces it meets; a closed mesh has few layers, a
// damaged one cannot make the walk endless.
constexpr int c_nMaxBackFacePasses = 256;
} // namespace

// ---- Ray and point primitives
// ------------------------------------------------------------------------------

bool CGeometryForce::CastRay(RTCSceneTy* pScene, const EyeVec3& vOrigin, const EyeVec3& vDirection,
                             EyeVec3* pHit, EyeVec3* pNormal, EyeVec3* pAttribute0, EyeVec3* pAttribute1,
                             EyeVec3* pAttribute2, int32_t* pGeometryId, int32_t* pPrimitiveId,
                             bool bFrontFacesOnly) const
{
    if (pScene == nullptr)
        return false;
    // A moving copy of the origin: each skipped back face puts it just behind that face.
    EyeVec3 o = vOrigin;
    for (int nPass = 0; nPass < c_nMaxBackFacePasses; ++nPass)
    {
        RTCIntersectContext sContext;
        rtcInitIntersectContext(&sContext);
        RTCRayHit sRay;
        InitRay(sRay, o, vDirection);
        rtcIntersect1(pScene, &sContext, &sRay);
        if (sRay.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return false;
        // Measured in lengths of vDirection from the current origin, which is why the hit is built
        // from o and not from vOrigin.
        const float t = sRay.ray.tfar;
        const unsigned uiInstance = sRay.hit.instID[0];
        // For an instanced hit geomID belongs to the inner scene, so the instance's own id is
        // looked up in the cast scene instead. The user data with its matrices hangs on that
        // object.
        RTCGeometry pObject =
            rtcGetGeometry(pScene, uiInstance != RTC_INVALID_GEOMETRY_ID ? uiInstance : sRay.hit.geomID);
        const SForceInstanceData* pData =
            pObject != nullptr ? static_cast<const SForceInstanceData*>(rtcGetGeometryUserData(pObject))
                               : nullptr;
        EyeVec3 n(sRay.hit.Ng_x, sRay.hit.Ng_y, sRay.hit.Ng_z);
        // Embree gives the geometric normal in the instanced object's space, so it is turned into
        // the space of the ray before the facing test.
        if (pData != nullptr && pData->m_pNormalMatrix != nullptr)
            n = Turn(pData->m_pNormalMatrix, n);
        n.Normalize();
        // A ray running exactly along the surface, with a dot product of 0, counts as a back face.
        if (bFrontFacesOnly && vDirection.Dot(n) >= 0.0f)
        {
            o = o + vDirection * (t + 0.0001f);
            continue;
        }
        if (pHit != nullptr)
            *pHit = o + vDirection * t;
        if (pNormal != nullptr)
            *pNormal = n;
        // Attributes come from the hit triangle's own scene: the instanced one, or the cast scene itself
        // for a triangle hit directly.
        RTCScene pAttributeScene = pData != nullptr && pData->m_pScene != nullptr ? pData->m_pScene
                                   : uiInstance == RTC_INVALID_GEOMETRY_ID        ? pScene
                                                                                  : nullptr;
        EyeVec3* apAttributes[3] = {pAttribute0, pAttribute1, pAttribute2};
        // Slots 0 to 2 are separate vertex attribute buffers. An attribute that can't be read
        // leaves the caller's variable as it was, so callers should give it a starting value.
        for (unsigned k = 0; k < 3; ++k)
        {
            if (apAttributes[k] == nullptr || pAttributeScene == nullptr)
                continue;
            RTCGeometry pGeometry = rtcGetGeometry(pAttributeScene, sRay.hit.geomID);
            if (pGeometry == nullptr)
                continue;
            float afValue[3] = {0.0f, 0.0f, 0.0f};
            rtcInterpolate0(pGeometry, sRay.hit.primID, sRay.hit.u, sRay.hit.v,
                            RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, k, afValue, 3);
            EyeVec3 v(afValue[0], afValue[1], afValue[2]);
            // Attributes are turned by the rotation and scale matrix, not the normal matrix, and
            // are not normalized here.
            if (pData != nullptr && pData->m_pRotationScale != nullptr)
                v = Turn(pData->m_pRotationScale, v);
            *apAttributes[k] = v;
        }
        // This is the triangle's geometry in its own scene, not the id of the instance.
        if (pGeometryId != nullptr)
            *pGeometryId = static_cast<int32_t>(sRay.hit.geomID);
        if (pPrimitiveId != nullptr)
            *pPrimitiveId = static_cast<int32_t>(sRay.hit.primID);
        return true;
    }
    // Passes used up on back faces count as a miss.
    return false;
}

bool CGeometryForce::CastScenes(const std::vector<RTCSceneTy*>& vScenes, const EyeVec3& vOrigin,
                                const EyeVec3& vDirection, EyeVec3* pHit, EyeVec3* pNormal,
                                EyeVec3* pAttribute0, EyeVec3* pAttribute1, EyeVec3* pAttribute2,
                                int32_t* pGeometryId, int32_t* pPrimitiveId, bool bFrontFacesOnly) const
{
    // A single scene needs no comparison, and its geometry ids are handed on unchanged.
    if (vScenes.size() == 1)
        return CastRay(vScenes.front(), vOrigin, vDirection, pHit, pNormal, pAttribute0, pAttribute1,
                       pAttribute2, pGeometryId, pPrimitiveId, bFrontFacesOnly);
    bool bFound = false;
    float fBest = FLT_MAX;
    for (size_t i = 0; i < vScenes.size(); ++i)
    {
        EyeVec3 h;
        EyeVec3 n;
        EyeVec3 a0;
        EyeVec3 a1;
        EyeVec3 a2;
        int32_t nGeometry = -1;
        int32_t nPrimitive = -1;
        // Results go to locals first, so that a farther hit cannot overwrite the output of a
        // nearer one. Attributes are interpolated only if the caller asked for them.
        if (!CastRay(vScenes[i], vOrigin, vDirection, &h, &n, pAttribute0 != nullptr ? &a0 : nullptr,
                     pAttribute1 != nullptr ? &a1 : nullptr, pAttribute2 != nullptr ? &a2 : nullptr,
                     &nGeometry, &nPrimitive, bFrontFacesOnly))
            continue;
        const float d = (h - vOrigin).LengthSquared();
        // At equal distance the scene earlier in the list wins. Squared lengths are enough for
        // comparing.
        if (bFound && !(d < fBest))
            continue;
        bFound = true;
        fBest = d;
        if (pHit != nullptr)
            *pHit = h;
        if (pNormal != nullptr)
            *pNormal = n;
        if (pAttribute0 != nullptr)
            *pAttribute0 = a0;
        if (pAttribute1 != nullptr)
            *pAttribute1 = a1;
        if (pAttribute2 != nullptr)
            *pAttribute2 = a2;
        // Puts the scene number above bit 20, so equal ids from different scenes stay apart:
        // geometry 5 of scene 2 becomes 2097157. Solve relies on this when it compares a hit with
        // the previous one.
        if (pGeometryId != nullptr)
            *pGeometryId = nGeometry + static_cast<int32_t>(i << 20);
        if (pPrimitiveId != nullptr)
            *pPrimitiveId = nPrimitive;
    }
    return bFound;
}

bool CGeometryForce::FindClosestPoint(const EyeVec3& vPoint, EyeVec3& rvClosest,
                                      const SBranchSolverSettings* pContext, float fRadius) const
{
    // With a context, each listed force is asked for its own nearest point and the closest one
    // wins. The inner call passes no context, which makes it query that force's scene and ends the
    // recursion. rvClosest is written only when something was found.
    if (pContext != nullptr && !pContext->m_vObstructionForces.empty())
    {
        bool bFound = false;
        float fBest = FLT_MAX;
        for (CForceObject* pListed : pContext->m_vObstructionForces)
        {
            const CGeometryForce* pForce = dynamic_cast<const CGeometryForce*>(pListed);
            EyeVec3 c;
            if (pForce == nullptr || !pForce->FindClosestPoint(vPoint, c, nullptr, fRadius))
                continue;
            const float d = (c - vPoint).Length();
            if (!bFound || d < fBest)
            {
                bFound = true;
                fBest = d;
                rvClosest = c;
            }
        }
        return bFound;
    }
    // A force without a scene reports that nothing was found rather than an error.
    if (m_pForceScene == nullptr)
        return false;
    RTCPointQuery sQuery;
    sQuery.x = vPoint.x;
    sQuery.y = vPoint.y;
    sQuery.z = vPoint.z;
    sQuery.time = 0.0f;
    // Geometry beyond this radius is not visited; callers with a limit pass it here to keep the
    // query cheap, and FLT_MAX searches everywhere.
    sQuery.radius = fRadius;
    RTCPointQueryContext sContext;
    rtcInitPointQueryContext(&sContext);
    SForceClosestHit sHit;
    sHit.m_pForce = this;
    // No callback is passed, so the answer comes from the callbacks attached to the geometries,
    // which receive sHit as user data. An id still at -1 afterwards means that no point was found.
    rtcPointQuery(m_pForceScene, &sQuery, &sContext, nullptr, &sHit);
    if (sHit.m_nGeometryId == -1 || sHit.m_nPrimitiveId == -1)
        return false;
    rvClosest = sHit.m_vPoint;
    return true;
}

bool CGeometryForce::FindClosestPoint(const EyeVec3& vPoint, EyeVec3& rvClosest, float& rfDistance)
{
    // Asks this force's scene alone, without a limit on the distance. On false both outputs keep
    // their values.
    if (!FindClosestPoint(vPoint, rvClosest, nullptr, FLT_MAX))
        return false;
    rfDistance = (rvClosest - vPoint).Length();
    return true;
}

// ---- Collide tests
// -----------------------------------------------------------------------------------------

int32_t CGeometryForce::ReadCollideAction(int32_t nBehavior)
{
    return GetBehaviorSetAction(nBehavior);
}

int32_t CGeometryForce::TestCollision(const EyeVec3& vEntryDirection, const EyeVec3& vPosition,
                                      EyeVec3& rvDirection, float fStep, float fRadius, float fRadiusNext,
                                      float, int32_t nBehavior, bool& rbHit, bool& rbTested)
{
    // Returns 0 when the step may go on, else the code of what stopped it. rbHit and rbTested are
    // only ever raised here, never cleared, so a caller can go through several forces with the
    // same flags and must reset them itself.
    if (!IsGeometryForce())
        return 0;
    int32_t nResult = 0;
    switch (ReadCollideAction(nBehavior))
    {
    case c_nCollideNone:
        break;
    case c_nCollideObstruct:
        // A generator without its own obstruction solver: the step is bent around this force's surface
        // alone, within the force's own limits, and the new direction replaces the proposed one.
        rbTested = true;
        nResult = SolveAlone(vEntryDirection, vPosition, rvDirection, fStep, fRadius, fRadiusNext, rbHit);
        break;
    case c_nCollidePrune:
    {
        // Set before the scene is checked, so a force without a scene counts as tested as well.
        rbTested = true;
        if (m_pForceScene == nullptr)
            break;
        EyeVec3 vHit;
        // Back faces count, so a step that leaves a closed surface is pruned like one that enters
        // it.
        if (CastRay(m_pForceScene, vPosition, rvDirection, &vHit, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, false) &&
            (vHit - vPosition).Length() < fStep)
        {
            nResult = 2;
            break;
        }
        // Near the end of the step: the surface lies closer than what the step has still to grow (the
        // query looks no farther).
        const EyeVec3 vEnd = vPosition + rvDirection * fStep;
        EyeVec3 c;
        // The search radius is the step length: with a step of 4, a surface within 4 of the end
        // point prunes even if it lies off to the side of the ray.
        if (FindClosestPoint(vEnd, c, nullptr, fStep) && (c - vEnd).Length() < fStep)
            nResult = 2;
        break;
    }
    case c_nCollideStop:
        rbTested = true;
        nResult = TestStopCollision(vPosition, rvDirection, fStep, fRadiusNext);
        break;
    case c_nCollideDestroy:
        // Shares the test of the stop action and turns its 3 into 4. rbTested is left alone in
        // this case.
        nResult = TestStopCollision(vPosition, rvDirection, fStep, fRadiusNext) == 3 ? 4 : 0;
        break;
    // An unknown action is logged and then treated like no collision.
    default:
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']Invalid collision type.\n", GetName().c_str());
        break;
    }
    if (nResult != 0)
        rbHit = true;
    return nResult;
}

// Returns 3 when the step comes too close to the surface, else 0. The ray decides first: if it
// meets nothing in the growing direction, the result is 0 without a nearness query.
int32_t CGeometryForce::TestStopCollision(const EyeVec3& vOrigin, const EyeVec3& vDirection, float fLength,
                                          float fEndRadius) const
{
    if (m_pForceScene == nullptr)
        return 0;
    EyeVec3 vHit;
    if (!CastRay(m_pForceScene, vOrigin, vDirection, &vHit, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, false))
        return 0;
    const float fHit = (vHit - vOrigin).Length();
    // Either the surface cuts the step or it lies within the end radius of its start. With length
    // 5 and radius 1, a hit at 4 stops the step, and one at 7 goes on to the test around the end
    // point.
    if (fEndRadius > fHit || fLength > fHit)
        return 3;
    const EyeVec3 vEnd = vOrigin + vDirection * fLength;
    EyeVec3 c;
    if (FindClosestPoint(vEnd, c, nullptr, fEndRadius) && (c - vEnd).Length() < fEndRadius)
        return 3;
    return 0;
}

// ---- Inside and near
// ---------------------------------------------------------------------------------------

bool CGeometryForce::IsInside(const EyeVec3& vPosition, float fStep)
{
    // Only a mesh force limits by its inside; for other forces the answer is true, so that they
    // exclude nothing.
    if (!IsGeometryForce() || m_bGeneratorSource)
        return true;
    // A mesh force without geometry has no inside.
    if (m_nMeshGeometryId == -1)
        return false;
    if (m_pForceScene == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL] Scene not initialized for inside test.\n");
        return false;
    }
    // Counts crossings along one fixed axis: from inside a closed box the ray crosses one face,
    // from outside none or two. An odd count means inside, which holds for closed meshes, whatever
    // direction their faces point.
    const EyeVec3 vAxis(1.0f, 0.0f, 0.0f);
    EyeVec3 o = vPosition;
    int32_t nPreviousGeometry = -1;
    int32_t nPreviousPrimitive = -1;
    int nCrossings = 0;
    // The bound makes the walk end even on a damaged mesh.
    for (int nCast = 0; nCast < 4096; ++nCast)
    {
        EyeVec3 vHit;
        int32_t nGeometry = -1;
        int32_t nPrimitive = -1;
        if (!CastRay(m_pForceScene, o, vAxis, &vHit, nullptr, nullptr, nullptr, nullptr, &nGeometry,
                     &nPrimitive, false))
            break;
        // The same triangle again means the offset did not get past it; counting it twice would
        // flip the answer.
        if (nGeometry == nPreviousGeometry && nPrimitive == nPreviousPrimitive)
            break;
        ++nCrossings;
        nPreviousGeometry = nGeometry;
        nPreviousPrimitive = nPrimitive;
        // The next cast starts just past the hit; a step of 0 still moves off the surface.
        const float fMagnitude = std::max({1.0f, std::fabs(vHit.x), std::fabs(vHit.y), std::fabs(vHit.z)});
        // Floats get coarser with size, so the offset grows with the largest coordinate: at 5000
        // it is at least 0.05, near the origin at least 0.00001. A fixed tiny offset would vanish
        // in rounding far out, and the ray would hit the same triangle again.
        o = vHit + vAxis * std::max(fStep * 0.01f, fMagnitude * 1e-5f);
    }
    return (nCrossings & 1) != 0;
}

bool CGeometryForce::IsNearGeometry(const EyeVec3& vPoint, const EyeVec3& vDirection, float fDistance,
                                    float fRadius, bool bFacing, EyeVec3& rvHit)
{
    // The facing flag is handed on as bAnyFacing: true accepts both sides of the surface.
    return IsNearGeometry(vPoint, vDirection, fDistance, fRadius, bFacing, nullptr, &rvHit);
}

bool CGeometryForce::IsNearGeometry(const EyeVec3& vPoint, const EyeVec3& vDirection, float fDistance,
                                    float fRadius, bool bAnyFacing, const SBranchSolverSettings* pContext,
                                    EyeVec3* pHit)
{
    // Generator-made surfaces have no mesh geometry id, so the id is required of the others only.
    if (!IsGeometryForce() || (!m_bGeneratorSource && m_nMeshGeometryId == -1) || m_pForceScene == nullptr)
        return false;
    EyeVec3 vHit;
    EyeVec3 n;
    if (CastRay(m_pForceScene, vPoint, vDirection, &vHit, &n, nullptr, nullptr, nullptr, nullptr, nullptr,
                false))
    {
        // Written for any ray hit, even one too far away or facing the wrong way, so pHit may
        // change although the result is false. The nearness test below does not write to it.
        if (pHit != nullptr)
            *pHit = vHit;
        // Without bAnyFacing only a surface met from behind counts, as seen from a point on its
        // inner side.
        if ((vHit - vPoint).Length() < fDistance && (bAnyFacing || n.Dot(vDirection) >= 0.0f))
            return true;
    }
    EyeVec3 c;
    // Only a point within the near distance matters: the query looks no farther.
    if (!FindClosestPoint(vPoint, c, pContext, fRadius))
        return false;
    return (c - vPoint).Length() < fRadius;
}

// ---- Mesh rays
// ---------------------------------------------------------------------------------------------

bool CGeometryForce::IntersectMeshRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, EyeVec3& rvPoint,
                                      EyeVec3& rvNormal, float& rfDistance)
{
    // Casts against the mesh's own scene instead of the instanced one, so the matrices are applied
    // by hand: the ray goes in through the inverse, the results come back through the forward
    // matrix.
    if (!IsGeometryForce() || m_bGeneratorSource || m_pSceneMesh == nullptr || m_pMeshScene == nullptr ||
        m_nMeshGeometryId == -1)
        return false;
    // The ray in the mesh's own frame (the asset's scale and the force's matrix undone).
    const EyeVec3 o = MapPoint(m_afInverseInstanceMatrix, vOrigin);
    // Left unnormalized on purpose of the parameter: tfar then means the same along this ray as
    // along the one passed in.
    const EyeVec3 d = MapVector(m_afInverseInstanceMatrix, vDirection);
    RTCIntersectContext sContext;
    rtcInitIntersectContext(&sContext);
    RTCRayHit sRay;
    InitRay(sRay, o, d);
    rtcIntersect1(m_pMeshScene, &sContext, &sRay);
    if (sRay.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    RTCGeometry pGeometry = rtcGetGeometry(m_pMeshScene, sRay.hit.geomID);
    // The normal comes from vertex attribute 0, blended across the triangle, and not from the flat
    // triangle itself. It stays zero if the geometry can't be found.
    float afNormal[3] = {0.0f, 0.0f, 0.0f};
    if (pGeometry != nullptr)
        rtcInterpolate0(pGeometry, sRay.hit.primID, sRay.hit.u, sRay.hit.v, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE,
                        0, afNormal, 3);
    rvPoint = MapPoint(m_afInstanceMatrix, o + d * sRay.ray.tfar);
    rvNormal = Turn(m_afInstanceNormalMatrix, EyeVec3(afNormal[0], afNormal[1], afNormal[2])).Normalized();
    // Measured between the points in the outer frame, so it is a true distance even with a scaled
    // matrix or a direction that isn't of unit length.
    rfDistance = (vOrigin - rvPoint).Length();
    return true;
}

// ---- Readiness
// ---------------------------------------------------------------------------------------------

bool CGeometryForce::IsGeometryPendingFor(const CGenerator* pGenerator)
{
    // Tells a generator whether it has to wait for this surface. An empty set has nothing to wait
    // for, nor does a mesh force, whose surface doesn't come from generators.
    if (!IsGeometryForce() || !m_bGeneratorSource || m_setSelectedGenerators.empty())
        return false;
    // A generator of the set grows into the surface as it is made; any other generator only waits
    // while a generator of the set is still to be added in this compute.
    if (m_setSelectedGenerators.count(const_cast<CGenerator*>(pGenerator)) != 0)
        return false;
    return !m_bSceneComplete;
}
