#pragma once
// A node's binding to one scene force: whether the force acts on the node (the generator's default or
// the user's per-node override), how strong it is on this node and how that strength varies along it.

#include "model/graph/NodeValue.h"

#include <cstdint>

class CNode;
class CForceObject;
class CSplineProperty;
class EyeBezierSpline;

// Force types ("Force:Type") the node code tells apart.
constexpr int32_t c_nForceTypeGeometry = 6;
constexpr int32_t c_nForceTypeKnockout = 10;

struct SNodeForce
{
    // The node-level curve property "Forces:" + force name; owned by the node's container, null until
    // the node-level properties exist.
    CSplineProperty* m_pProperty = nullptr;
    // Strength the generator drew for this node.
    float m_fStrength = 0.0f;
    // The scene force; not owned.
    CForceObject* m_pForce = nullptr;
    // Strength along the node: the profile curve of the generator's strength property; not owned.
    const EyeBezierSpline* m_pStrengthCurve = nullptr;
    // The binding's edit in the node's edit list, -1 without one.
    int32_t m_nEditIndex = -1;
    // Whether the force acts when no edit overrides it.
    bool m_bDefaultEnabled = false;

    // The edit of the binding, null without one (or with an index outside the list).
    const SNodeEdit* GetEdit(const TNodeEdits& vEdits) const;
    // Override 1 on, 2 off; anything else (or no edit) leaves the default.
    bool IsOn(const TNodeEdits& vEdits) const;
    // On and the node allows forces; knockout forces only when asked for.
    bool IsActive(const CNode* pNode, bool bIncludeKnockout) const;
    // Active and the force's "Force:Enabled" is true.
    bool IsEnabled(const CNode* pNode, bool bIncludeKnockout) const;
    // Enabled and the force's "Force:Align strength" is above 0.
    bool IsActiveWithStrength(const CNode* pNode, bool bIncludeKnockout) const;
    bool GetDefaultEnabled() const { return m_bDefaultEnabled; }
    // Strength at a position along the node; a lifetime of 0 or more also applies the force's lifetime
    // curve there. Does not ask whether the binding is on.
    float GetStrength(float fPosition, const CNode* pNode, float fLifetime) const;
    // The force's "Force:Type", -1 without a force.
    int32_t GetForceType() const;
};
