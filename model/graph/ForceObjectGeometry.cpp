// The answers of a force without a ray-tracing scene: what every force that is not Geometry gives,
// and a Geometry force's defaults until its scene exists. The ray-tracing side replaces these.
#include "model/graph/ForceObject.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceSolverSettings.h"

bool CForceObject::UsesNodeAsGeometry(const CGenerator*)
{
    return false;
}

bool CForceObject::IsNearGeometry(const EyeVec3&, const EyeVec3&, float, float, bool, EyeVec3&)
{
    return false;
}

int32_t CForceObject::TestCollision(const EyeVec3&, const EyeVec3&, EyeVec3&, float, float, float, float,
                                    int32_t, bool&, bool&)
{
    return 0;
}

bool CForceObject::IntersectMeshRay(const EyeVec3&, const EyeVec3&, EyeVec3&, EyeVec3&, float&)
{
    return false;
}

int32_t CForceObject::SolveObstruction(const EyeVec3&, const EyeVec3&, EyeVec3&, float, float, float, float,
                                       SBranchSolverSettings& rSettings, bool&, bool&, EyeVec3*)
{
    if (!rSettings.m_pSuperScene)
        EyePrintf(g_pSysApp, "<error>[INTERNAL] Superscene not initialized for obstruction.\n");
    return 0;
}

bool CForceObject::IsInside(const EyeVec3&, float)
{
    if (GetForceType() != eForceGeometry)
        return true;
    EyePrintf(g_pSysApp, "<error>[INTERNAL] Scene not initialized for inside test.\n");
    return false;
}

bool CForceObject::IsGeometryPendingFor(const CGenerator*)
{
    return false;
}

void CForceObject::GetGenerators(std::vector<CGenerator*>&) {}

void CForceObject::OnNodeChanged(CNode*) {}

bool CForceObject::ConvertLegacyCollection()
{
    return false;
}

void CForceObject::ReleaseScenes() {}

void CForceObject::PrepareMeshAsset()
{
    m_bGeometryDirty = false;
}

void CForceObject::PrepareGeometryScene() {}

void CForceObject::BuildDisplayMeshes()
{
    m_bRebuildDisplayMesh = false;
}

void CForceObject::AddMeshStatistics(SModelStatistics&, SModelStatistics&) {}

void CForceObject::DrawMeshAsset(SViewState*) {}

void CForceObject::DrawMeshFlat(SViewState*) {}

bool CForceObject::FindClosestPoint(const EyeVec3&, EyeVec3&, float&)
{
    return false;
}

float CForceObject::GetContainerWeight(const EyeVec3& vPoint)
{
    // A mesh container holds a point inside its surface (weight 1) and nothing outside it (weight 0).
    if (GetForceType() != eForceGeometry)
        return 0.0f;
    if (m_eSource != eForceSourceGenerators)
        return IsInside(vPoint, 0.0f) ? 1.0f : 0.0f;
    // Generator skins enclose nothing: such a container holds the points near its surface, weighed by
    // its own attenuation over the distance to that surface ("None" holds no point).
    EyeVec3 vClosest;
    float fDistance = 0.0f;
    if (!FindClosestPoint(vPoint, vClosest, fDistance))
        return 0.0f;
    return Attenuate(false, fDistance, true);
}

void CForceObject::CollectIndicatorTriangles(std::vector<EyeVec3>&) {}
