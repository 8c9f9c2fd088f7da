// The nearest landing point of a falling leaf on its geometry forces.

#include "generators/common/ForceLanding.h"

#include "model/graph/ForceObject.h"

void SForceLanding::AddForce(CForceObject* pForce, const EyeVec3& vFrom, const EyeVec3& vDirection)
{
    m_bGeometry = true;
    EyeVec3 vPoint;
    EyeVec3 vNormal;
    float fDistance = 0.0f;
    if (pForce->IntersectMeshRay(vFrom, vDirection, vPoint, vNormal, fDistance) && fDistance < m_fDistance)
    {
        m_bHit = true;
        m_fDistance = fDistance;
        m_vPoint = vPoint;
        m_vNormal = vNormal;
    }
}
