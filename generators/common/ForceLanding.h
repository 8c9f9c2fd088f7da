#pragma once
// Where a fallen leaf lands on the geometry forces bound to it: the fall ray is cast
// against every geometry force's mesh and the nearest hit wins. Leaf meshes and batched leaves share it;
// each passes its own binding list and says which bindings count.

#include "eye/EyeMath.h"

#include <cfloat>

class CForceObject;

struct SForceLanding
{
    bool m_bGeometry = false; // at least one geometry force was asked
    bool m_bHit = false;      // the fall ray hit one of them
    float m_fDistance = FLT_MAX;
    EyeVec3 m_vPoint;  // nearest hit point
    EyeVec3 m_vNormal; // surface normal there

    // Casts the ray from vFrom along vDirection against pForce's mesh and keeps the hit when it is the
    // nearest so far.
    void AddForce(CForceObject* pForce, const EyeVec3& vFrom, const EyeVec3& vDirection);
};

// Runs the landing search over a binding list: forceOf(binding) answers the geometry force the binding
// contributes, or null when the binding does not count.
template <class TBindings, class TForceOf>
SForceLanding FindForceLanding(const TBindings& vBindings, TForceOf forceOf, const EyeVec3& vFrom,
                               const EyeVec3& vDirection)
{
    SForceLanding sLanding;
    for (const auto& rBinding : vBindings)
        if (CForceObject* pForce = forceOf(rBinding))
            sLanding.AddForce(pForce, vFrom, vDirection);
    return sLanding;
}
