#include "model/graph/ForceObject.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceSolverSettings.h"
#include "model/graph/NodeForce.h"
#include "model/graph/SplineProperty.h"

CForceObject::CForceObject(CTreeModel* pModel) : m_pTreeModel(pModel)
{
    m_cGeneratorSet.SetModel(pModel);
    // These properties live as long as the object (nothing deletes, replaces or renames them), so the
    // readers below, run for every force binding during placement, keep pointers instead of looking up
    // names.
    m_pTypeProperty = CreateProperty("Force:Type", EyeProperty::eInteger, true);
    if (m_pTypeProperty)
        m_pTypeProperty->SetChoices({"Direction", "Magnet", "Gnarl", "Twist", "Curl", "Planar", "Geometry",
                                     "Return", "Season light", "Season wind", "Knockout"});
    m_pEnabledProperty = CreateProperty("Force:Enabled", EyeProperty::eBoolean, true);
    if (m_pEnabledProperty)
        m_pEnabledProperty->SetBool(true);
    m_pAlignStrengthProperty = CreateProperty("Force:Align strength", EyeProperty::eReal, true);
    m_pMeshProperty = CreateProperty("Mesh:Mesh", EyeProperty::eInteger, true);
    if (m_pMeshProperty)
        m_pMeshProperty->SetInt(-1);
    m_pLifetimeProperty = AddSplineProperty(this, "Animation:Growth:Lifetime %");
}

CForceObject::~CForceObject() = default;

EyeGuid CForceObject::GetClassGuid() const
{
    return EyeGuid{0x6b1f420e, 0x935d, 0x4c21, {0xa8, 0x07, 0x3e, 0x51, 0xd2, 0x9c, 0x44, 0x18}};
}

std::string CForceObject::GetClassName() const
{
    return "ForceObject";
}

void CForceObject::ApplyForce(int32_t, int32_t, float, const EyeVec3&, const EyeMatrix3&, const EyeVec3&,
                              const EyeMatrix3&, const EyeVec3&, const EyeVec3&, EyeVec3&, int32_t)
{
}

bool CForceObject::UsesNodeAsGeometry(const CGenerator*)
{
    return false;
}

bool CForceObject::IsNearGeometry(const EyeVec3&, const EyeVec3&, float, float, bool, EyeVec3&)
{
    return false;
}

int32_t CForceObject::TestCollision(const EyeVec3&, const EyeVec3&, EyeVec3&, float, float, float, float, int32_t,
                                    bool&, bool&)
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

bool CForceObject::PrepareCompute()
{
    return false;
}

void CForceObject::BuildGeneratorScene(CGenerator*) {}

bool CForceObject::AffectsGenerator(const CGenerator*)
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

void CForceObject::CollectExportGeometry(CExportContext*) {}

bool CForceObject::FindClosestPoint(const EyeVec3&, EyeVec3&, float&)
{
    return false;
}

float CForceObject::GetDrawSize()
{
    return 1.0f;
}

bool CForceObject::IsInside(const EyeVec3&, float)
{
    if (GetForceType() != c_nForceTypeGeometry)
        return true;
    EyePrintf(g_pSysApp, "<error>[INTERNAL] Scene not initialized for inside test.\n");
    return false;
}

bool CForceObject::IsGeometryPendingFor(const CGenerator*)
{
    return false;
}

void CForceObject::GetGenerators(std::vector<CGenerator*>&) {}

int32_t CForceObject::GetBehaviorSetAction(int32_t)
{
    return 0;
}

void CForceObject::GetBehaviorSets(std::vector<std::pair<int32_t, std::string>>& vSets)
{
    if (GetForceType() != c_nForceTypeGeometry)
        return;
    EyeProperty* pActions = FindProperty("Behavior:Actions");
    if (pActions == nullptr || !pActions->IsMultiProperty())
        return;
    EyeMultiProperty* pTable = static_cast<EyeMultiProperty*>(pActions);
    for (size_t i = 0; i < pTable->GetRowCount(); ++i)
    {
        EyeProperty* pId = pTable->GetChild(static_cast<int>(i), 0);
        EyeProperty* pName = pTable->GetChild(static_cast<int>(i), 1);
        if (pId == nullptr)
            continue;
        vSets.emplace_back(pId->GetInt(), pName != nullptr ? pName->GetString() : std::string());
    }
}

void CForceObject::OnNodeChanged(CNode*) {}

bool CForceObject::ConvertLegacyCollection()
{
    return false;
}

int32_t CForceObject::GetForceType()
{
    return m_pTypeProperty ? m_pTypeProperty->GetInt() : -1;
}

bool CForceObject::IsForceEnabled()
{
    return m_pEnabledProperty && m_pEnabledProperty->GetBool();
}

float CForceObject::GetAlignStrength()
{
    return m_pAlignStrengthProperty ? static_cast<float>(m_pAlignStrengthProperty->GetReal()) : 0.0f;
}

int32_t CForceObject::GetMeshId()
{
    return m_pMeshProperty ? m_pMeshProperty->GetInt() : -1;
}

float CForceObject::GetLifetimeFactor(float fLifetime)
{
    if (!m_pLifetimeProperty)
        return 1.0f;
    return EvaluateCurve(&m_pLifetimeProperty->GetProfileSpline(), fLifetime);
}
