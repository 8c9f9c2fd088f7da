#pragma once
#include "eye/EyeMath.h"

#include <atomic>
#include <cstdint>

class CSkin;
struct SSkinVertex;
struct SSkinVertexExtra;
struct RTCDeviceTy;
struct RTCSceneTy;
struct RTCGeometryTy;

// Result of a ray test against a ray-cast scene.
struct SRayHit
{
    // Origin + distance x direction (distances count in lengths of the direction).
    EyeVec3 m_vPosition;
    // The ray tracer's geometric normal of the triangle hit, not normalised.
    EyeVec3 m_vGeometricNormal;
    // Position of the triangle's first index in the skin's triangle index array (triangle x 3).
    uint32_t m_uiFirstIndex = 0;
    // Barycentric coordinates relative to the triangle's second and third vertex.
    float m_fU = 0.0f;
    float m_fV = 0.0f;
};

// An Embree scene with one triangle geometry over one skin, answering ray and closest-point
// queries. The scene shares the skin's arrays without copying them: the skin must keep them in
// place and unchanged in size while the scene exists, so an owner releases (or rebinds) the scene
// after recomputing its skin.
//
// Scenes are built lazily, often by the first query of a compute on an OpenMP worker thread:
// Build and Release each run inside a program-wide OpenMP critical section of their own, and the
// flags are atomic so that every thread sees a finished scene once it reads them set. Queries take
// no lock.
class CRayCast
{
  public:
    CRayCast();
    // Releases nothing: owners call Release first.
    virtual ~CRayCast();
    CRayCast(const CRayCast&) = delete;
    CRayCast& operator=(const CRayCast&) = delete;

    // Builds the scene over the skin once; nothing when already built. A skin without triangles
    // gives a built scene without geometry, on which every query misses.
    void Build(CSkin* pSkin);
    // Points the existing geometry at another skin of the same owner without a new scene. Expects a
    // scene that Build created; takes no lock (GUI thread, before generation starts).
    void Rebind(CSkin* pSkin);
    // Frees scene and geometry when built; the next Build creates a fresh scene.
    void Release();

    bool IsBuilt() const { return m_bBuilt.load(std::memory_order_acquire); }
    bool HasGeometry() const { return m_bHasGeometry.load(std::memory_order_acquire); }

    // The first hit of the ray within fMaxDistance (in lengths of vDirection, which is used as
    // given, not normalised). False when not built, without geometry or on a miss.
    bool Intersect(const EyeVec3& vOrigin, const EyeVec3& vDirection, SRayHit& sHit,
                   float fMaxDistance) const;
    // As Intersect, and sets the vertex's position to the hit and its normal, binormal, tangent
    // (not normalised) and texture coordinates to the values interpolated there; with a side record,
    // also its spine range. Every other field is left as passed.
    bool IntersectInterpolated(const EyeVec3& vOrigin, const EyeVec3& vDirection, SRayHit& sHit,
                               SSkinVertex& sVertex, SSkinVertexExtra* pExtra, float fMaxDistance) const;
    // The point of the skin nearest to vPoint within fRadius, and the first index of its triangle.
    bool FindClosestPoint(const EyeVec3& vPoint, EyeVec3& vClosest, uint32_t& uiFirstIndex,
                          float fRadius) const;

    RTCSceneTy* m_pScene;
    RTCGeometryTy* m_pGeometry;
    CSkin* m_pSkin;
    std::atomic<bool> m_bBuilt;
    std::atomic<bool> m_bHasGeometry;

  private:
    // Shares the skin's arrays with the geometry and commits geometry and scene; false (nothing
    // committed) for a skin without usable triangles.
    bool BindSkin(CSkin* pSkin);
};

// The program's ray-tracing device: the application's (EyeSysApp::GetRayTracingDevice) or, when the
// application object has none (tests, command-line tools), one created here on first use and kept
// to the end of the process. Every ray-cast scene is created on it.
RTCDeviceTy* GetRayCastDevice();
