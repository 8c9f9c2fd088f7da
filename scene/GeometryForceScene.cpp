// Geometry forces: the ray-tracing scenes over a mesh asset or the skins of chosen generators, their
// preparation at the start of every compute, the generator geometry added as generators finish, the
// point-query callback and the obstruction super-scene of one growing node.

#include "scene/GeometryForce.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/RayCast.h"
#include "model/geometry/Skin.h"
#include "model/geometry/TriangleHelpers.h"
#include "model/graph/ForceSolverSettings.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <embree3/rtcore.h>
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace
{
// Value of "Mesh:Source" that selects generator skins. Any other value, including the 0 that
// ReadSource returns when the property is absent, takes the mesh asset path.
constexpr int32_t c_nSourceGenerators = 1;

// Scenes are built by the thread that runs the compute, between generator passes; a worker of a
// generator pass building one would race the queries of the others.
void CheckBuildingThread()
{
    // Only reports the misuse; the caller carries on and still builds. The check means something
    // only if it runs on the thread that does the building, so it sits inside the helpers that
    // create scenes and attach skins.
    if (omp_in_parallel())
        EyePrintf(g_pSysApp,
                  "<error>[INTERNAL] A geometry force's ray-tracing scene is built by a compute worker.\n");
}

// Returns an empty, uncommitted scene that the caller owns and must give back with
// rtcReleaseScene, or null when there is no ray-tracing device. Callers have to handle the null.
RTCScene NewForceScene()
{
    CheckBuildingThread();
    RTCDevice pDevice = GetRayCastDevice();
    if (pDevice == nullptr)
        return nullptr;
    RTCScene pScene = rtcNewScene(pDevice);
    // The dynamic flag suits scenes whose geometries are attached and detached between commits;
    // the robust flag keeps queries from slipping through the edges shared by neighbouring
    // triangles.
    rtcSetSceneBuildQuality(pScene, RTC_BUILD_QUALITY_HIGH);
    rtcSetSceneFlags(pScene, RTC_SCENE_FLAG_DYNAMIC | RTC_SCENE_FLAG_ROBUST);
    return pScene;
}

// Column-major 4 x 4 matrix times a point.
EyeVec3 TransformPoint(const float* m, const EyeVec3& v)
{
    // The translation sits in elements 12 to 14 and the bottom row is ignored, so only affine
    // matrices work here. An identity matrix with m[12] = 5 takes (1, 2, 3) to (6, 2, 3).
    return EyeVec3(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                   m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]);
}

// The index list refers only to existing vertices (the ray tracer reads it without checks).
bool IndicesInRange(const uint32_t* pIndices, size_t nIndices, size_t nVertices)
{
    // Checks the whole list, including one or two trailing indices that form no full triangle. An
    // empty list passes, so callers test for a minimum count themselves.
    for (size_t i = 0; i < nIndices; ++i)
        if (pIndices[i] >= nVertices)
            return false;
    return true;
}

// Hands the skin's own arrays to the ray tracer without copying. The skin must keep both arrays
// alive and in place until the geometry is detached and released, which is why entries are dropped
// at the start of a compute before the skins are used again.
void ShareSkinBuffers(RTCGeometry pGeometry, CSkin* pSkin)
{
    constexpr unsigned uiStride = sizeof(SSkinVertex);
    const unsigned uiVertices = pSkin->m_uiNumVertices;
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, pSkin->m_pVertices,
                               offsetof(SSkinVertex, m_vPosition), uiStride, uiVertices);
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, pSkin->m_pIndices, 0,
                               3 * sizeof(uint32_t), pSkin->m_uiNumIndices / 3);
    // Attribute slots are 0 normal, 1 binormal, 2 tangent. BuildMeshScene fills the same slots in
    // the same order, so code that interpolates a hit can treat both kinds of geometry alike;
    // change the two together.
    rtcSetGeometryVertexAttributeCount(pGeometry, 3);
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 0, RTC_FORMAT_FLOAT3,
                               pSkin->m_pVertices, offsetof(SSkinVertex, m_vNormal), uiStride, uiVertices);
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 1, RTC_FORMAT_FLOAT3,
                               pSkin->m_pVertices, offsetof(SSkinVertex, m_vBinormal), uiStride, uiVertices);
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 2, RTC_FORMAT_FLOAT3,
                               pSkin->m_pVertices, offsetof(SSkinVertex, m_vTangent), uiStride, uiVertices);
}
} // namespace

// ---- Construction
// ------------------------------------------------------------------------------------------

SForceDisplayMesh::SForceDisplayMesh() : m_pSkin(std::make_unique<CSkin>()) {}

SForceDisplayMesh::~SForceDisplayMesh()
{
    // The batch is a view of the skin: it goes first.
    m_pBatch.reset();
    if (m_pSkin != nullptr)
        m_pSkin->Release();
}

CGeometryForce::CGeometryForce(CTreeModel* pModel) : CForceObject(pModel)
{
    // A Geometry force is placed like any scene object (nothing when the force already has the groups).
    CreateTransformProperties(true, true, true);
    m_vDisplayMeshes.push_back(std::make_unique<SForceDisplayMesh>());
}

CGeometryForce::~CGeometryForce()
{
    // Detaching needs a live force scene, so the entries go before the scenes. ReleaseScenes drops
    // entries as well and then finds the map empty.
    DropAllEntries();
    ReleaseScenes();
}

// Rebuilds nothing itself: it raises the flag that the next PrepareCompute reads. The base class
// goes first so that its own transform state is up to date.
void CGeometryForce::OnTransformChanged(bool bFromParent)
{
    CForceObject::OnTransformChanged(bFromParent);
    m_bGeometryDirty = true;
}

// ---- State
// -------------------------------------------------------------------------------------------------

bool CGeometryForce::IsGeometryForce() const
{
    return const_cast<CGeometryForce*>(this)->GetForceType() == c_nForceTypeGeometry;
}

// Reads the property afresh, whereas m_bGeneratorSource holds the answer from the last
// preparation. Between computes the two can differ after an edit.
int32_t CGeometryForce::ReadSource() const
{
    EyeProperty* pSource = const_cast<CGeometryForce*>(this)->FindProperty("Mesh:Source");
    return pSource != nullptr ? pSource->GetInt() : 0;
}

// ---- Preparation
// -------------------------------------------------------------------------------------------

bool CGeometryForce::PrepareCompute()
{
    // Order matters below: the source is read first, the matrix is brought up to date, dirty
    // scenes are rebuilt, old skins leave the scene, and only then is the generator selection
    // resolved again. The result tells whether the scene still has to be filled by generators
    // during this compute.
    CForceObject::PrepareCompute();
    if (!IsGeometryForce())
        return false;
    m_bGeneratorSource = ReadSource() == c_nSourceGenerators;
    // A transform edited since the last compute rebuilds the matrix here, which marks the geometry dirty.
    EyeMatrix4 mForce;
    GetMatrix(mForce);
    if (m_bGeometryDirty || m_pForceScene == nullptr)
    {
        PrepareMeshAsset();
        PrepareGeometryScene();
    }
    // Skins of the previous compute are detached even when nothing was dirty, because the entries
    // point into buffers that belong to the generators. The commit makes the removal visible to
    // queries; until the first generator is added, the scene holds none of them.
    m_setSelectedGenerators.clear();
    DropAllEntries();
    if (m_pForceScene != nullptr)
        rtcCommitScene(m_pForceScene);
    RefreshGeneratorSet();
    m_setBuiltGenerators.clear();
    // A mesh scene is finished at this point. A generator scene becomes complete only when
    // BuildGeneratorScene has seen the whole selection, so this overrides the true that
    // PrepareGeometryScene may just have set.
    m_bSceneComplete = !m_bGeneratorSource;
    return m_bGeneratorSource;
}

void CGeometryForce::PrepareMeshAsset()
{
    // A matrix rebuilt from changed properties reports the change: it happens before the flag clears.
    EyeMatrix4 mForce;
    GetMatrix(mForce);
    m_bGeometryDirty = false;
    const int32_t nMesh = m_pMeshProperty != nullptr ? m_pMeshProperty->GetInt() : 0;
    CAssets* pAssets = m_pTreeModel != nullptr ? m_pTreeModel->GetAssets() : nullptr;
    // A mesh id of 0 or less, or a force without a model or assets, gives a null mesh, which later
    // steps treat as an empty scene.
    m_pSceneMesh = nMesh > 0 && pAssets != nullptr ? pAssets->GetMeshInfo(nMesh) : nullptr;
    const EyeVec3 vScale = GetScale();
    // Exact comparison on purpose for the shortcut in ForcePointQueryCallback: distances may be
    // measured in the mesh's own frame only if the three axes stretch equally. Scales of (2, 2, 2)
    // qualify, (2, 2, 2.001) do not.
    m_bUniformScaleCached = vScale.x == vScale.y && vScale.y == vScale.z;
}

void CGeometryForce::PrepareGeometryScene()
{
    if (m_pForceScene == nullptr)
        m_pForceScene = NewForceScene();
    // Has to be current before BuildMeshScene runs, since that method builds nothing while the
    // flag says generators.
    m_bGeneratorSource = ReadSource() == c_nSourceGenerators;
    if (m_bGeneratorSource)
    {
        m_nMeshGeometryId = -1;
        // A mesh instance left from the mesh source leaves the scene with the mesh scene.
        BuildMeshScene(nullptr);
    }
    else
    {
        const int32_t nMesh = m_pMeshProperty != nullptr ? m_pMeshProperty->GetInt() : 0;
        CAssets* pAssets = m_pTreeModel != nullptr ? m_pTreeModel->GetAssets() : nullptr;
        m_pSceneMesh = nMesh > 0 && pAssets != nullptr ? pAssets->GetMeshInfo(nMesh) : nullptr;
        // The mesh scene shares the level's arrays: a reloaded level (new arrays) needs a new scene too.
        const SMeshData* pLevel =
            m_pSceneMesh != nullptr && !m_pSceneMesh->m_vLods.empty() ? &m_pSceneMesh->m_vLods[0] : nullptr;
        const void* pVertices = pLevel != nullptr ? pLevel->m_vVertices.data() : nullptr;
        const void* pIndices = pLevel != nullptr ? pLevel->m_vIndices.data() : nullptr;
        // Together with the two array addresses this number tells whether the level is still the
        // one that was built. A level of 8 vertices and 36 indices gives 8 * 31 + 36 = 284.
        const size_t nSizes =
            pLevel != nullptr ? pLevel->m_vVertices.size() * 31 + pLevel->m_vIndices.size() : 0;
        // Rebuilds only when the asset or its arrays changed; an edit of the transform alone skips
        // to UpdateMeshInstance, which is far cheaper. A null mesh also enters, so that the old
        // instance is torn down. After a spell with the generator source m_pMeshScene is null,
        // which forces a rebuild even for the same mesh id.
        if (m_nBuiltMeshId != nMesh || m_pSceneMesh == nullptr || m_pMeshScene == nullptr ||
            pVertices != m_pBuiltVertices || pIndices != m_pBuiltIndices || nSizes != m_nBuiltSizes)
        {
            BuildMeshScene(m_pSceneMesh);
            m_nBuiltMeshId = nMesh;
            m_pBuiltVertices = pVertices;
            m_pBuiltIndices = pIndices;
            m_nBuiltSizes = nSizes;
        }
        // Runs after a rebuild as well as without one, because BuildMeshScene attaches the
        // instance without computing its matrices.
        UpdateMeshInstance();
    }
    m_bSceneComplete = true;
    if (m_pForceScene != nullptr)
        rtcCommitScene(m_pForceScene);
}

// Tears down the old instance and mesh scene, then builds new ones from the mesh's first level.
// Passing null only tears down. The geometry lives in a scene of its own and the force scene holds
// an instance of it, so moving the force changes one matrix and not the triangles.
void CGeometryForce::BuildMeshScene(SMeshInfo* pMesh)
{
    m_nMeshGeometryId = -1;
    if (m_pMeshInstance != nullptr)
    {
        // The force scene holds the instance too: it leaves the scene with the mesh it instances.
        if (m_pForceScene != nullptr)
        {
            rtcDetachGeometry(m_pForceScene, m_uiMeshInstanceId);
            rtcCommitScene(m_pForceScene);
        }
        // Gives back the reference kept from rtcNewGeometry; the detach above gave back the one
        // the force scene held. Both must go for the geometry to be freed.
        rtcReleaseGeometry(m_pMeshInstance);
        m_pMeshInstance = nullptr;
    }
    if (m_pMeshScene != nullptr)
    {
        rtcReleaseScene(m_pMeshScene);
        m_pMeshScene = nullptr;
    }
    if (pMesh == nullptr || m_bGeneratorSource || pMesh->m_vLods.empty())
        return;
    m_pMeshScene = NewForceScene();
    if (m_pMeshScene == nullptr)
        return;
    SMeshData& rLevel = pMesh->m_vLods[0];
    if (rLevel.m_vVertices.empty() || rLevel.m_vIndices.size() < 3)
        return;
    // Checked before the arrays are shared. On failure m_nMeshGeometryId stays -1 and there is no
    // instance, so UpdateMeshInstance and CollectIndicatorTriangles do nothing for this mesh.
    if (!IndicesInRange(rLevel.m_vIndices.data(), rLevel.m_vIndices.size(), rLevel.m_vVertices.size()))
    {
        EyePrintf(g_pSysApp, "<error>Geometry force '%s': its mesh refers to vertices it does not have.\n",
                  GetName().c_str());
        return;
    }
    RTCGeometry pGeometry = rtcNewGeometry(GetRayCastDevice(), RTC_GEOMETRY_TYPE_TRIANGLE);
    constexpr unsigned uiStride = sizeof(SMeshVertex);
    const unsigned uiVertices = static_cast<unsigned>(rLevel.m_vVertices.size());
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                               rLevel.m_vVertices.data(), offsetof(SMeshVertex, m_vPosition), uiStride,
                               uiVertices);
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                               rLevel.m_vIndices.data(), 0, 3 * sizeof(uint32_t),
                               rLevel.m_vIndices.size() / 3);
    rtcSetGeometryVertexAttributeCount(pGeometry, 3);
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 0, RTC_FORMAT_FLOAT3,
                               rLevel.m_vVertices.data(), offsetof(SMeshVertex, m_vNormal), uiStride,
                               uiVertices);
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 1, RTC_FORMAT_FLOAT3,
                               rLevel.m_vVertices.data(), offsetof(SMeshVertex, m_vBinormal), uiStride,
                               uiVertices);
    rtcSetSharedGeometryBuffer(pGeometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 2, RTC_FORMAT_FLOAT3,
                               rLevel.m_vVertices.data(), offsetof(SMeshVertex, m_vTangent), uiStride,
                               uiVertices);
    // Set on the triangles and not on the instance, so the callback receives triangle numbers of
    // this level along with the instance's transforms.
    rtcSetGeometryPointQueryFunction(pGeometry, ForcePointQueryCallback);
    rtcCommitGeometry(pGeometry);
    // The scene takes its own reference when attaching, so the local one is released right after
    // and the geometry lives as long as the mesh scene. The id is kept because the callback
    // recognises mesh triangles by it.
    m_nMeshGeometryId = static_cast<int32_t>(rtcAttachGeometry(m_pMeshScene, pGeometry));
    rtcReleaseGeometry(pGeometry);
    rtcCommitScene(m_pMeshScene);

    m_pMeshInstance = rtcNewGeometry(GetRayCastDevice(), RTC_GEOMETRY_TYPE_INSTANCE);
    // The mesh scene is committed before this point because an instance takes its bounds from the
    // scene it refers to.
    rtcSetGeometryInstancedScene(m_pMeshInstance, m_pMeshScene);
    rtcSetGeometryTimeStepCount(m_pMeshInstance, 1);
    m_sInstanceData.m_pScene = m_pMeshScene;
    m_sInstanceData.m_pRotationScale = m_afInstanceRotation;
    // Embree stores only the address, so m_sInstanceData has to stay in place as long as the
    // instance exists. Its normal matrix and the up-to-date transform are filled in by
    // UpdateMeshInstance before the force scene is committed.
    rtcSetGeometryUserData(m_pMeshInstance, &m_sInstanceData);
    rtcSetGeometryTransform(m_pMeshInstance, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, m_afInstanceMatrix);
    rtcCommitGeometry(m_pMeshInstance);
    if (m_pForceScene != nullptr)
        m_uiMeshInstanceId = rtcAttachGeometry(m_pForceScene, m_pMeshInstance);
}

void CGeometryForce::UpdateMeshInstance()
{
    // No instance means that the mesh was empty, invalid or absent; the matrices then keep their
    // previous values, which is why readers check m_nMeshGeometryId first.
    if (m_pMeshInstance == nullptr || m_pSceneMesh == nullptr)
        return;
    // The asset's scale and the level's own scale multiply: 2 and 0.5 leave the mesh at its stored
    // size.
    float s = m_pSceneMesh->m_fScale;
    if (!m_pSceneMesh->m_vLods.empty())
        s *= m_pSceneMesh->m_vLods[0].m_fOrigScale;
    EyeMatrix4 mForce;
    GetMatrix(mForce);
    // Row vectors: the asset's scale first, then the force's own matrix. The row-major storage of a
    // row-vector matrix is the column-major storage of the same map on column vectors.
    EyeMatrix4 mScale;
    mScale(0, 0) = s;
    mScale(1, 1) = s;
    mScale(2, 2) = s;
    const EyeMatrix4 mInstance = mForce.Multiply(mScale);
    std::copy(mInstance.Data(), mInstance.Data() + 16, m_afInstanceMatrix);
    EyeMatrix4 mInverse = mInstance;
    mInverse.Invert();
    std::copy(mInverse.Data(), mInverse.Data() + 16, m_afInverseInstanceMatrix);
    // Directions of the mesh's frame turn by the force's rotation and scale (the asset's uniform scale
    // only changes lengths); normals by the inverse transpose of that.
    const EyeMatrix3 mRotationScale = mForce.ToMatrix3();
    std::copy(mRotationScale.Data(), mRotationScale.Data() + 9, m_afInstanceRotation);
    // With a force scale of (2, 1, 1) a normal's x is multiplied by 0.5, not 2, which keeps it
    // perpendicular to the stretched surface. The result is not unit length, so users of it have
    // to normalise.
    EyeMatrix3 mNormals = mRotationScale.GetInverse();
    mNormals.Transpose();
    std::copy(mNormals.Data(), mNormals.Data() + 9, m_afInstanceNormalMatrix);
    m_sInstanceData.m_pScene = m_pMeshScene;
    m_sInstanceData.m_pRotationScale = m_afInstanceRotation;
    m_sInstanceData.m_pNormalMatrix = m_afInstanceNormalMatrix;
    rtcSetGeometryUserData(m_pMeshInstance, &m_sInstanceData);
    rtcSetGeometryTransform(m_pMeshInstance, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, m_afInstanceMatrix);
    // Commits the instance only. The force scene picks up the new transform at its own commit,
    // which PrepareGeometryScene does afterwards.
    rtcCommitGeometry(m_pMeshInstance);
}

// Frees in order of use: skin entries, the instance, the mesh scene it refers to, then the force
// scene. Can be called repeatedly, since each handle is set to null once released.
void CGeometryForce::ReleaseScenes()
{
    DropAllEntries();
    if (m_pMeshInstance != nullptr)
    {
        rtcReleaseGeometry(m_pMeshInstance);
        m_pMeshInstance = nullptr;
    }
    if (m_pMeshScene != nullptr)
    {
        rtcReleaseScene(m_pMeshScene);
        m_pMeshScene = nullptr;
    }
    if (m_pForceScene != nullptr)
    {
        rtcReleaseScene(m_pForceScene);
        m_pForceScene = nullptr;
    }
    m_nMeshGeometryId = -1;
    // A value that differs from the -1 and 0 range of ordinary "no mesh" ids, so that the next
    // preparation sees a change whatever the property holds.
    m_nBuiltMeshId = -2;
    m_bSceneComplete = false;
    // Without scenes a Geometry force would act on nothing: the next preparation builds them again.
    m_bGeometryDirty = true;
}

// ---- Generator geometry
// ------------------------------------------------------------------------------------

void CGeometryForce::RefreshGeneratorSet()
{
    // Cleared before the early return, so a force that stops being a Geometry force, or switches
    // to a mesh, no longer claims any generator. Other methods rely on an empty set to mean that
    // skins are not wanted.
    m_setSelectedGenerators.clear();
    if (!IsGeometryForce() || !m_bGeneratorSource)
        return;
    m_cGeneratorSet.Resolve(m_setSelectedGenerators);
    if (m_pSelectGeneratorsProperty != nullptr)
    {
        char szLabel[96];
        std::snprintf(szLabel, sizeof(szLabel), "Geometry:Select generators (%d)",
                      static_cast<int>(m_cGeneratorSet.GetCount()));
        // The label is touched only when the count in it changed; otherwise every compute would
        // ask for a refresh of the property bar.
        if (m_pSelectGeneratorsProperty->GetLabel() != szLabel)
        {
            m_pSelectGeneratorsProperty->SetLabel(szLabel);
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(false, false);
        }
    }
}

bool CGeometryForce::AffectsGenerator(const CGenerator* pGenerator)
{
    // Answers from the selection resolved by the last RefreshGeneratorSet, which makes it a plain
    // lookup during a compute. UsesNodeAsGeometry resolves the set anew instead and so also
    // reflects edits made since.
    return m_setSelectedGenerators.count(const_cast<CGenerator*>(pGenerator)) != 0;
}

bool CGeometryForce::UsesNodeAsGeometry(const CGenerator* pGenerator)
{
    if (!IsGeometryForce() || ReadSource() != c_nSourceGenerators)
        return false;
    // Resolves into a local set so that a question asked between computes leaves the selection of
    // the running state untouched.
    std::set<CGenerator*> setMembers;
    m_cGeneratorSet.Resolve(setMembers);
    return setMembers.count(const_cast<CGenerator*>(pGenerator)) != 0;
}

void CGeometryForce::GetGenerators(std::vector<CGenerator*>& vGenerators)
{
    // Appends to what the caller's list already holds. The order follows pointer values, so it can
    // vary from run to run and should not decide a result.
    vGenerators.insert(vGenerators.end(), m_setSelectedGenerators.begin(), m_setSelectedGenerators.end());
}

// Adds one skin to the force scene and records where it came from. The callers make sure that the
// force scene exists and commit it afterwards, once for a whole batch of skins. Empty skins and
// skins with an index out of range are left out without a message.
void CGeometryForce::AttachSkin(CNode* pNode, CSkin* pSkin)
{
    if (pSkin == nullptr || pSkin->m_uiNumVertices == 0 || pSkin->m_uiNumIndices < 3 ||
        pSkin->m_pVertices == nullptr || pSkin->m_pIndices == nullptr)
        return;
    if (!IndicesInRange(pSkin->m_pIndices, pSkin->m_uiNumIndices, pSkin->m_uiNumVertices))
        return;
    CheckBuildingThread();
    RTCGeometry pGeometry = rtcNewGeometry(GetRayCastDevice(), RTC_GEOMETRY_TYPE_TRIANGLE);
    ShareSkinBuffers(pGeometry, pSkin);
    rtcSetGeometryPointQueryFunction(pGeometry, ForcePointQueryCallback);
    rtcCommitGeometry(pGeometry);
    const uint32_t uiId = rtcAttachGeometry(m_pForceScene, pGeometry);
    // The scene's geometry id is the key, and ForcePointQueryCallback uses it to find the skin
    // that was hit. Embree may hand out a freed id again, so detaching a geometry and erasing its
    // entry have to go together.
    SForceSceneGeometry& rEntry = m_mapSceneGeometry[uiId];
    rEntry.m_pNode = pNode;
    rEntry.m_pGenerator = pNode->GetGenerator();
    rEntry.m_pSkin = pSkin;
    // The reference from rtcNewGeometry is kept here rather than released as for the mesh;
    // DropEntries and DropAllEntries give it back.
    rEntry.m_pGeometry = pGeometry;
}

// Selects by node when one is given and ignores the generator then; with a null node it takes all
// entries of the generator. Leaves the scene uncommitted: the caller must commit before the next
// query.
bool CGeometryForce::DropEntries(const CNode* pNode, const CGenerator* pGenerator)
{
    bool bDropped = false;
    for (auto it = m_mapSceneGeometry.begin(); it != m_mapSceneGeometry.end();)
    {
        const SForceSceneGeometry& rEntry = it->second;
        if ((pNode != nullptr && rEntry.m_pNode == pNode) ||
            (pNode == nullptr && rEntry.m_pGenerator == pGenerator))
        {
            if (m_pForceScene != nullptr)
                rtcDetachGeometry(m_pForceScene, it->first);
            rtcReleaseGeometry(rEntry.m_pGeometry);
            // Erasing invalidates the current iterator, so the loop goes on from the one that
            // erase returns and steps forward only in the other branch.
            it = m_mapSceneGeometry.erase(it);
            bDropped = true;
        }
        else
            ++it;
    }
    return bDropped;
}

void CGeometryForce::DropAllEntries()
{
    for (auto& [uiId, rEntry] : m_mapSceneGeometry)
    {
        if (m_pForceScene != nullptr)
            rtcDetachGeometry(m_pForceScene, uiId);
        rtcReleaseGeometry(rEntry.m_pGeometry);
    }
    // Cleared after the loop and not entry by entry, which keeps the iteration valid. As with
    // DropEntries, the commit is left to the caller.
    m_mapSceneGeometry.clear();
}

void CGeometryForce::BuildGeneratorScene(CGenerator* pGenerator)
{
    // Does nothing for a generator outside the selection, so it can be called for any generator
    // that finishes.
    if (m_pForceScene == nullptr || m_setSelectedGenerators.empty() || !m_bGeneratorSource ||
        m_setSelectedGenerators.count(pGenerator) == 0)
        return;
    // Nodes that a serial update already added are replaced, so that every skin is in the scene once.
    DropEntries(nullptr, pGenerator);
    for (CNode* pNode : pGenerator->GetNodes())
    {
        std::vector<CSkin*> vSkins;
        pNode->CollectSkins(0, vSkins, true);
        for (CSkin* pSkin : vSkins)
            AttachSkin(pNode, pSkin);
    }
    // One commit after all nodes, because each commit rebuilds the scene's search structure.
    rtcCommitScene(m_pForceScene);
    m_setBuiltGenerators.insert(pGenerator);
    // Generators bound to the force that compute later in this compute see the whole surface; the
    // surface is rebuilt at every compute, so no recompute is asked for here (that would never end).
    m_bSceneComplete = m_setBuiltGenerators == m_setSelectedGenerators;
    m_bIndicatorDirty = true;
}

// Adds a single node while its generator is still growing, so that later nodes can meet it. It
// leaves m_setBuiltGenerators and the completeness flag alone: one node does not finish a
// generator.
void CGeometryForce::AddNodeToGeneratorScene(CNode* pNode)
{
    if (pNode == nullptr || m_pForceScene == nullptr || m_setSelectedGenerators.empty() ||
        m_setSelectedGenerators.count(pNode->GetGenerator()) == 0)
        return;
    // A node that changed again replaces its earlier skins; without this the scene would hold both
    // the old and the new surface.
    DropEntries(pNode, nullptr);
    std::vector<CSkin*> vSkins;
    pNode->CollectSkins(0, vSkins, true);
    for (CSkin* pSkin : vSkins)
        AttachSkin(pNode, pSkin);
    rtcCommitScene(m_pForceScene);
}

void CGeometryForce::OnNodeChanged(CNode* pNode)
{
    AddNodeToGeneratorScene(pNode);
}

// Appends world-space corners in a flat list, three per triangle. Which source is shown follows
// the last preparation, not the current property value.
void CGeometryForce::CollectIndicatorTriangles(std::vector<EyeVec3>& vCorners)
{
    if (!IsGeometryForce())
        return;
    if (m_bGeneratorSource)
    {
        // The skins the generators hold now: the scene's entries may name nodes deleted since the last
        // compute (a deleted generator or link), and the lines are drawn between computes.
        std::vector<CGenerator*> vGenerators;
        ResolveGeneratorSet(vGenerators);
        for (CGenerator* pGenerator : vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                std::vector<CSkin*> vSkins;
                pNode->CollectSkins(0, vSkins, true);
                for (const CSkin* pSkin : vSkins)
                {
                    if (pSkin->m_pVertices == nullptr || pSkin->m_pIndices == nullptr ||
                        !IndicesInRange(pSkin->m_pIndices, pSkin->m_uiNumIndices, pSkin->m_uiNumVertices))
                        continue;
                    // Dividing and multiplying by 3 drops an incomplete last triangle: 11 indices
                    // yield 9 corners.
                    for (uint32_t i = 0; i < pSkin->m_uiNumIndices / 3 * 3; ++i)
                        vCorners.push_back(pSkin->m_pVertices[pSkin->m_pIndices[i]].m_vPosition);
                }
            }
        return;
    }
    // A geometry id of -1 means that the level was not accepted into a scene. Passing this test
    // also implies that its indices were checked, so the lookups below need no range test.
    if (m_pSceneMesh == nullptr || m_pSceneMesh->m_vLods.empty() || m_nMeshGeometryId == -1)
        return;
    const SMeshData& rLevel = m_pSceneMesh->m_vLods[0];
    const size_t nCorners = rLevel.m_vIndices.size() / 3 * 3;
    for (size_t i = 0; i < nCorners; ++i)
        vCorners.push_back(
            TransformPoint(m_afInstanceMatrix, rLevel.m_vVertices[rLevel.m_vIndices[i]].m_vPosition));
}

// ---- Point queries
// -----------------------------------------------------------------------------------------

bool ForcePointQueryCallback(RTCPointQueryFunctionArguments* pArgs)
{
    // Called by Embree for each candidate triangle. It keeps the closest point found so far in the
    // SForceClosestHit behind userPtr. It must return true exactly when it shrinks the query
    // radius, since that tells Embree to skip triangles farther away than the new radius.
    SForceClosestHit* pHit = static_cast<SForceClosestHit*>(pArgs->userPtr);
    if (pHit == nullptr || pHit->m_pForce == nullptr || pArgs->geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    const CGeometryForce& rForce = *pHit->m_pForce;
    const EyeVec3 vQuery(pArgs->query->x, pArgs->query->y, pArgs->query->z);
    // Triangle 7 uses indices 21, 22 and 23, hence the test below that the first index plus 2
    // still lies inside the list.
    const uint64_t uiFirst = static_cast<uint64_t>(pArgs->primID) * 3;
    const unsigned uiLevels = pArgs->context->instStackSize;
    EyeVec3 a;
    EyeVec3 b;
    EyeVec3 c;
    // Mesh triangles are reached through the instance, skins directly. Ids are numbered per scene,
    // so a skin can have the same id as the mesh geometry; the instance level tells them apart.
    if (static_cast<int32_t>(pArgs->geomID) == rForce.GetMeshGeometryId() && uiLevels > 0)
    {
        const SMeshInfo* pMesh = rForce.GetSceneMesh();
        if (pMesh == nullptr || pMesh->m_vLods.empty() || uiFirst + 2 >= pMesh->m_vLods[0].m_vIndices.size())
            return false;
        const SMeshData& rLevel = pMesh->m_vLods[0];
        const uint32_t* pIndices = rLevel.m_vIndices.data() + uiFirst;
        a = rLevel.m_vVertices[pIndices[0]].m_vPosition;
        b = rLevel.m_vVertices[pIndices[1]].m_vPosition;
        c = rLevel.m_vVertices[pIndices[2]].m_vPosition;
        const float* pToWorld = pArgs->context->inst2world[uiLevels - 1];
        if (rForce.IsUniformScale() && pArgs->similarityScale > 0.0f)
        {
            // Distances measured in the mesh's frame scale back into world space.
            const EyeVec3 vLocal = TransformPoint(pArgs->context->world2inst[uiLevels - 1], vQuery);
            const EyeVec3 vClosest = ClosestPointOnTriangle(a, b, c, vLocal);
            // similarityScale converts world lengths to mesh lengths, so dividing goes back. For a
            // mesh enlarged twice it is 0.5, and a local distance of 1.5 becomes 3 in world space,
            // the unit of the query radius.
            const float d = (vLocal - vClosest).Length() / pArgs->similarityScale;
            // Written as a negated comparison so that a NaN from a degenerate triangle is rejected
            // too. At equal distance the triangle found first stays.
            if (!(d < pArgs->query->radius))
                return false;
            pHit->m_vPoint = TransformPoint(pToWorld, vClosest);
            pHit->m_fDistance = d;
            pHit->m_nPrimitiveId = static_cast<int32_t>(pArgs->primID);
            pHit->m_nGeometryId = static_cast<int32_t>(pArgs->geomID);
            pArgs->query->radius = d;
            return true;
        }
        // Under uneven scaling the closest point in the mesh's frame need not be the closest in
        // the world, so the corners are moved to world space and the distance is measured there.
        a = TransformPoint(pToWorld, a);
        b = TransformPoint(pToWorld, b);
        c = TransformPoint(pToWorld, c);
    }
    else
    {
        const auto& mapGeometry = rForce.GetSceneGeometry();
        // Read without a lock by whichever threads run queries, so attaching and dropping entries
        // must not overlap with them. Skin vertices are used as they are, with no transform.
        const auto it = mapGeometry.find(pArgs->geomID);
        if (it == mapGeometry.end() || it->second.m_pSkin == nullptr)
            return false;
        const CSkin& rSkin = *it->second.m_pSkin;
        if (uiFirst + 2 >= rSkin.m_uiNumIndices)
            return false;
        const uint32_t* pIndices = rSkin.m_pIndices + uiFirst;
        a = rSkin.m_pVertices[pIndices[0]].m_vPosition;
        b = rSkin.m_pVertices[pIndices[1]].m_vPosition;
        c = rSkin.m_pVertices[pIndices[2]].m_vPosition;
    }
    // Here the corners and the query point are both in world space, for skins and for unevenly
    // scaled meshes, so the distance compares directly with the radius.
    const EyeVec3 vClosest = ClosestPointOnTriangle(a, b, c, vQuery);
    const float d = (vQuery - vClosest).Length();
    if (!(d < pArgs->query->radius))
        return false;
    pHit->m_vPoint = vClosest;
    pHit->m_fDistance = d;
    pHit->m_nPrimitiveId = static_cast<int32_t>(pArgs->primID);
    pHit->m_nGeometryId = static_cast<int32_t>(pArgs->geomID);
    pArgs->query->radius = d;
    return true;
}

// ---- Super-scene
// -------------------------------------------------------------------------------------------

void SForceSuperScene::Build(SBranchSolverSettings& rSettings)
{
    // Reset first, so settings without obstruction forces end up with no super-scene instead of
    // one from an earlier build.
    rSettings.m_pSuperScene.reset();
    if (rSettings.m_vObstructionForces.empty())
        return;
    auto pSuper = std::make_shared<SForceSuperScene>();
    pSuper->m_vForces = rSettings.m_vObstructionForces;
    for (CForceObject* pListed : pSuper->m_vForces)
    {
        const CGeometryForce* pForce = dynamic_cast<const CGeometryForce*>(pListed);
        // Keeps each scene once, in the order of the forces, and skips forces of other types or
        // without a scene. With three forces of which one is not a Geometry force, m_vForces has 3
        // items and m_vScenes at most 2, so positions in the two lists do not correspond.
        if (pForce != nullptr && pForce->IsGeometryForce() && pForce->GetForceScene() != nullptr &&
            std::find(pSuper->m_vScenes.begin(), pSuper->m_vScenes.end(), pForce->GetForceScene()) ==
                pSuper->m_vScenes.end())
            pSuper->m_vScenes.push_back(pForce->GetForceScene());
    }
    // The scene handles are stored without taking a reference, so the super-scene must not be
    // queried after one of its forces has released its scenes.
    rSettings.m_pSuperScene = std::move(pSuper);
}

void SForceSuperScene::Release(SBranchSolverSettings& rSettings)
{
    rSettings.m_pSuperScene.reset();
}
