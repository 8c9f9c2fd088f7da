/*
 * Sets up the properties that forces have in common and reads them back by name. The constructor
 * creates them, and the getters look up the same strings, so a renamed property must be changed in
 * both places. The hooks for applying a force and reporting its generators do nothing here.
 */
#include "model/ForceObject.h"

#include "eye/EyeBezierSpline.h"
#include "model/SplineProperty.h"

CForceObject::CForceObject(CTreeModel* pModel) : m_pTreeModel(pModel)
{
    if (EyeProperty* pType = CreateProperty("Force:Type", EyeProperty::eInteger, true))
        pType->SetChoices({"Direction", "Magnet", "Gnarl", "Twist", "Curl", "Planar", "Geometry", "Return",
                           "Season light", "Season wind", "Knockout"});
    if (EyeProperty* pEnabled = CreateProperty("Force:Enabled", EyeProperty::eBoolean, true))
        pEnabled->SetBool(true);
    CreateProperty("Force:Align strength", EyeProperty::eReal, true);
    // -1 means no mesh, which is also what GetMeshId returns when the property can't be found.
    if (EyeProperty* pMesh = CreateProperty("Mesh:Mesh", EyeProperty::eInteger, true))
        pMesh->SetInt(-1);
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

// Leaves the vector passed by reference as it was, so a force without its own version has no
// effect.
void CForceObject::ApplyForce(int32_t, int32_t, float, const EyeVec3&, const EyeMatrix3&, const EyeVec3&,
                              const EyeMatrix3&, const EyeVec3&, const EyeVec3&, EyeVec3&, int32_t)
{
}

bool CForceObject::UsesNodeAsGeometry(const CGenerator*)
{
    return false;
}

void CForceObject::GetGenerators(std::vector<CGenerator*>&) {}

int32_t CForceObject::GetBehaviorSetAction(int32_t)
{
    return 0;
}

int32_t CForceObject::GetForceType()
{
    // A missing property gives -1, which can't be mistaken for the first type.
    EyeProperty* pProperty = FindProperty("Force:Type");
    return pProperty ? pProperty->GetInt() : -1;
}

bool CForceObject::IsForceEnabled()
{
    EyeProperty* pProperty = FindProperty("Force:Enabled");
    return pProperty && pProperty->GetBool();
}

float CForceObject::GetAlignStrength()
{
    EyeProperty* pProperty = FindProperty("Force:Align strength");
    return pProperty ? static_cast<float>(pProperty->GetReal()) : 0.0f;
}

int32_t CForceObject::GetMeshId()
{
    EyeProperty* pProperty = FindProperty("Mesh:Mesh");
    return pProperty ? pProperty->GetInt() : -1;
}

float CForceObject::GetLifetimeFactor(float fLifetime)
{
    // Without the curve the factor is 1, so scaling by it changes nothing.
    if (!m_pLifetimeProperty)
        return 1.0f;
    return EvaluateCurve(&m_pLifetimeProperty->GetProfileSpline(), fLifetime);
}
