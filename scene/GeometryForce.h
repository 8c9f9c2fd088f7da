#pragma once
// The scene's force object: every force kind of the model, with what a Geometry force adds to the
// model's CForceObject: the ray-tracing scenes over its surface (a mesh asset or the skins of chosen
// generators), the ray and closest-point queries the generators ask while they grow, the obstruction
// solver that bends branches around the surface, and the display and export copies of a mesh asset.
//
// Scenes are built, committed and released on the thread that runs the model's compute, between
// generator passes; the queries run from the generators' OpenMP workers and only read committed
// scenes.

#include "model/graph/ForceObject.h"
#include "model/graph/ForceSolverSettings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CGpuBatch;
class CSkin;
struct RTCGeometryTy;
struct RTCSceneTy;
struct SMeshInfo;

// One generator-sourced triangle geometry of a force scene: it shares the skin's arrays, so the skin
// must stay alive and unmoved while the entry exists. The entry owns the geometry handle.
struct SForceSceneGeometry
{
    CNode* m_pNode = nullptr;
    CGenerator* m_pGenerator = nullptr;
    CSkin* m_pSkin = nullptr;
    RTCGeometryTy* m_pGeometry = nullptr;
};

// The user record of one closest-point query, filled by the point-query callback of the force's
// geometries. A point was found when both ids are no longer -1.
struct SForceClosestHit
{
    EyeVec3 m_vPoint;
    float m_fDistance = 0.0f;
    int32_t m_nPrimitiveId = -1;
    int32_t m_nGeometryId = -1;
    const class CGeometryForce* m_pForce = nullptr;
};

// One display level of detail of a mesh-asset force: the render copy of the chosen asset level.
struct SForceDisplayMesh
{
    SForceDisplayMesh();
    ~SForceDisplayMesh();
    SForceDisplayMesh(const SForceDisplayMesh&) = delete;
    SForceDisplayMesh& operator=(const SForceDisplayMesh&) = delete;

    // The GPU buffers the skin is drawn from (a view of the skin); null until built.
    std::unique_ptr<CGpuBatch> m_pBatch;
    std::unique_ptr<CSkin> m_pSkin;
    int32_t m_nVertexCount = 0;
    int32_t m_nTriangleCount = 0;
};

class CGeometryForce : public CForceObject
{
  public:
    explicit CGeometryForce(CTreeModel* pModel);
    ~CGeometryForce() override;
    CGeometryForce(const CGeometryForce&) = delete;
    CGeometryForce& operator=(const CGeometryForce&) = delete;

    // A moved, turned or scaled force prepares its scenes again at the next compute.
    void OnTransformChanged(bool bFromParent) override;

    // Compute preparation and scenes -----------------------------------------------------------------
    // At the start of every model compute, before any generator computes: prepares a dirty mesh asset
    // and scene, drops the generator geometry of the last compute and resolves the generator set. True
    // for a Geometry force whose surface comes from generators.
    bool PrepareCompute() override;
    // Builds the force scene from the skins of every node of a generator of the set (nothing for a
    // generator outside it); a generator is added once per compute, replacing what an earlier call or
    // AddNodeToGeneratorScene added of it.
    void BuildGeneratorScene(CGenerator* pGenerator) override;
    // The generator's nodes form this force's surface (it is in the resolved set).
    bool AffectsGenerator(const CGenerator* pGenerator) override;
    // Releases the mesh instance, the mesh scene and the force scene and marks the geometry dirty, so
    // that the next preparation builds them again.
    void ReleaseScenes() override;
    // A node of a generator of the set changed during a serial update: its skins replace what the
    // scene held of it.
    void OnNodeChanged(CNode* pNode) override;
    void AddNodeToGeneratorScene(CNode* pNode);

    // Queries (concurrent readers of committed scenes) --------------------------------------------
    // The first hit of a ray on a force scene or super-scene; every output may be null. With
    // bFrontFacesOnly the cast passes the back faces it meets.
    bool CastRay(RTCSceneTy* pScene, const EyeVec3& vOrigin, const EyeVec3& vDirection, EyeVec3* pHit,
                 EyeVec3* pNormal, EyeVec3* pAttribute0, EyeVec3* pAttribute1, EyeVec3* pAttribute2,
                 int32_t* pGeometryId, int32_t* pPrimitiveId, bool bFrontFacesOnly) const;
    // CastRay over several scenes: the nearest hit of any. Geometry ids are told apart by the scene
    // (the position of the scene times 2^20 is added).
    bool CastScenes(const std::vector<RTCSceneTy*>& vScenes, const EyeVec3& vOrigin,
                    const EyeVec3& vDirection, EyeVec3* pHit, EyeVec3* pNormal, EyeVec3* pAttribute0,
                    EyeVec3* pAttribute1, EyeVec3* pAttribute2, int32_t* pGeometryId, int32_t* pPrimitiveId,
                    bool bFrontFacesOnly) const;
    // The nearest surface point within fRadius: over the forces of the context when it lists any,
    // else over this force's scene.
    bool FindClosestPoint(const EyeVec3& vPoint, EyeVec3& rvClosest, const SBranchSolverSettings* pContext,
                          float fRadius) const;
    // The same over this force's scene without limit, with the distance.
    bool FindClosestPoint(const EyeVec3& vPoint, EyeVec3& rvClosest, float& rfDistance) override;
    int32_t TestCollision(const EyeVec3& vEntryDirection, const EyeVec3& vPosition, EyeVec3& rvDirection,
                          float fStep, float fRadius, float fRadiusNext, float fDistance, int32_t nBehavior,
                          bool& rbHit, bool& rbTested) override;
    // 3 when the step from vOrigin along vDirection of length fLength runs into the surface (the ray
    // hit lies within the step or the end radius, or the end point lies within the end radius of it).
    int32_t TestStopCollision(const EyeVec3& vOrigin, const EyeVec3& vDirection, float fLength,
                              float fEndRadius) const;
    bool IsInside(const EyeVec3& vPosition, float fStep) override;
    bool IsNearGeometry(const EyeVec3& vPoint, const EyeVec3& vDirection, float fDistance, float fRadius,
                        bool bFacing, EyeVec3& rvHit) override;
    // IsNearGeometry with an obstruction context: the closest-point fallback asks the context's forces.
    bool IsNearGeometry(const EyeVec3& vPoint, const EyeVec3& vDirection, float fDistance, float fRadius,
                        bool bFacing, const SBranchSolverSettings* pContext, EyeVec3* pHit);
    bool IntersectMeshRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, EyeVec3& rvPoint,
                          EyeVec3& rvNormal, float& rfDistance) override;
    bool IsGeometryPendingFor(const CGenerator* pGenerator) override;
    bool UsesNodeAsGeometry(const CGenerator* pGenerator) override;
    void GetGenerators(std::vector<CGenerator*>& vGenerators) override;
    int32_t SolveObstruction(const EyeVec3& vEntryDirection, const EyeVec3& vPosition, EyeVec3& rvDirection,
                             float fStep, float fRadius, float fRadiusNext, float fDistance,
                             SBranchSolverSettings& rSettings, bool& rbHit, bool& rbTooBent,
                             EyeVec3* pHitPoint) override;

    // Mesh asset: display and export copies ----------------------------------------------------------
    // Rebuilds the display meshes of every display level of detail and the object's bounding box.
    void BuildDisplayMeshes() override;
    // A force over a legacy mesh collection becomes a force over the generators that used the collection.
    bool ConvertLegacyCollection() override;
    void AddMeshStatistics(SModelStatistics& rTotals, SModelStatistics& rSelected) override;
    // Adds the mesh of a visible Geometry force included in the model, with a material, to the export.
    bool GetExportMesh(int32_t nLod, SForceExportMesh& rMesh) override;
    // The display mesh of the view's level of detail, shaded in "Mesh:Material:Color" (with its edges,
    // outlined in yellow when selected), under the force's matrix.
    void DrawMeshAsset(SViewState* pView) override;
    void DrawMeshFlat(SViewState* pView) override;
    void DrawMeshNormals(int32_t nLod) override;
    // The GPU batches of the display meshes (in the force's own frame) of a Geometry force that is
    // included in the model or occludes ambient light.
    void CollectOcclusionMeshes(std::vector<CGpuBatch*>& vBatches, std::vector<int32_t>& vMaterials,
                                std::vector<bool>& vTreeFlags, std::vector<EyeMatrix4>& vMatrices) override;
    // The world-space corners of the surface's triangles (the attenuation lines are drawn on them).
    void CollectIndicatorTriangles(std::vector<EyeVec3>& vCorners) override;
    const std::vector<std::unique_ptr<SForceDisplayMesh>>& GetDisplayMeshes() const
    {
        return m_vDisplayMeshes;
    }

    // Steps of the preparation ------------------------------------------------------------------------
    void PrepareMeshAsset() override;
    void PrepareGeometryScene() override;
    void BuildMeshScene(SMeshInfo* pMesh);
    void UpdateMeshInstance();
    void RefreshGeneratorSet();

    // State read by the queries and tests -------------------------------------------------------------
    bool IsGeometryForce() const;
    // The cached source: 1 Generators, 0 Mesh asset.
    bool TakesGeneratorSource() const { return m_bGeneratorSource; }
    RTCSceneTy* GetForceScene() const { return m_pForceScene; }
    RTCSceneTy* GetMeshScene() const { return m_pMeshScene; }
    int32_t GetMeshGeometryId() const { return m_nMeshGeometryId; }
    const SMeshInfo* GetSceneMesh() const { return m_pSceneMesh; }
    bool IsSceneComplete() const { return m_bSceneComplete; }
    const float* GetInstanceMatrix() const { return m_afInstanceMatrix; }
    const float* GetInstanceRotation() const { return m_afInstanceRotation; }
    const float* GetInstanceNormalMatrix() const { return m_afInstanceNormalMatrix; }
    size_t GetSceneGeometryCount() const { return m_mapSceneGeometry.size(); }
    const std::map<uint32_t, SForceSceneGeometry>& GetSceneGeometry() const { return m_mapSceneGeometry; }
    bool IsUniformScale() const { return m_bUniformScaleCached; }
    // The skin the view draws: the display mesh of its level of detail (rebuilt when due); null for
    // none.
    const CSkin* GetDrawnSkin();
    // The display mesh record the view's level of detail draws (rebuilt when due); null for none.
    SForceDisplayMesh* GetDrawnMesh();

  private:
    // Attaches one skin's triangles to the force scene as a shared geometry.
    void AttachSkin(CNode* pNode, CSkin* pSkin);
    // Detaches and releases every entry of the node (or, with null, of the generator).
    bool DropEntries(const CNode* pNode, const CGenerator* pGenerator);
    void DropAllEntries();
    int32_t ReadSource() const;
    int32_t ReadCollideAction(int32_t nBehavior);
    // Guards and steps of the obstruction solver.
    int32_t Solve(const std::vector<RTCSceneTy*>& vScenes, const EyeVec3& vReference,
                  const EyeVec3& vPosition, EyeVec3& rvDirection, float fStep, float fStartRadius,
                  float fEndRadius, SBranchSolverSettings& rContext, bool& rbObstructed, bool& rbTooBent,
                  EyeVec3* pDebugPoint);
    // The mesh lit by the model's shader for its material; false when no shader could be bound.
    bool DrawMeshLit(SForceDisplayMesh& rMesh, SViewState* pView, int32_t nMaterial);
    // Whether any force of the context has a surface to find.
    bool HasSurface(const SBranchSolverSettings& rContext) const;
    // TestCollision's obstruct action: one solve over this force alone, with the force's own limits.
    int32_t SolveAlone(const EyeVec3& vEntryDirection, const EyeVec3& vPosition, EyeVec3& rvDirection,
                       float fStep, float fRadius, float fRadiusNext, bool& rbHit);

    RTCSceneTy* m_pForceScene = nullptr;
    RTCSceneTy* m_pMeshScene = nullptr;
    RTCGeometryTy* m_pMeshInstance = nullptr;
    SMeshInfo* m_pSceneMesh = nullptr;
    int32_t m_nMeshGeometryId = -1;
    float m_afInstanceMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_afInstanceRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The inverse of the instance matrix, for rays into the mesh's frame.
    float m_afInverseInstanceMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The normals' matrix of the instance: the inverse transpose of the rotation-scale matrix.
    float m_afInstanceNormalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    SForceInstanceData m_sInstanceData;
    uint32_t m_uiMeshInstanceId = 0;
    bool m_bSceneComplete = false;
    bool m_bGeneratorSource = false;
    bool m_bUniformScaleCached = true;
    // The mesh id and type the mesh scene was built for.
    int32_t m_nBuiltMeshId = -2;
    const void* m_pBuiltVertices = nullptr;
    const void* m_pBuiltIndices = nullptr;
    size_t m_nBuiltSizes = 0;
    std::set<CGenerator*> m_setSelectedGenerators;
    std::set<CGenerator*> m_setBuiltGenerators;
    std::map<uint32_t, SForceSceneGeometry> m_mapSceneGeometry;
    std::vector<std::unique_ptr<SForceDisplayMesh>> m_vDisplayMeshes;
    // Whether the display meshes carry the Lumberyard wind mode's vertex colour (they are built again
    // when the model's wind mode changes that).
    bool m_bLumberyardDisplayColour = false;
    // Whether the display meshes must be built again before use: asked for, never built, or built
    // with the colour of another wind mode. Drawing, export and occlusion all go by it.
    bool DisplayMeshesOutOfDate() const;
};

// The Embree point-query function of every triangle geometry of a force scene.
bool ForcePointQueryCallback(struct RTCPointQueryFunctionArguments* pArgs);
