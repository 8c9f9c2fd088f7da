/*
 * Converts a node's anchor between axis-angle property values and matrices: the readers build a
 * rotation from the edit values and strip it from the start frame, while the writers send each
 * component through one null-tolerant setter.
 */
#include "model/graph/NodeAnchorRows.h"

#include "eye/EyeProperty.h"
#include "model/graph/Node.h"

#include <cmath>

namespace
{
constexpr float c_fAxisEpsilon = 1e-7f;
} // namespace

EyeMatrix3 NodeAnchorRotation(const CNode& rNode)
{
    EyeMatrix3 M;
    const float fAngle = rNode.GetCommonEditFloat(CNode::eEditAnchorAngle);
    EyeVec3 vAxis(rNode.GetCommonEditFloat(CNode::eEditAnchorAxisX),
                  rNode.GetCommonEditFloat(CNode::eEditAnchorAxisY),
                  rNode.GetCommonEditFloat(CNode::eEditAnchorAxisZ));
    // Without an axis there is no turn (a turn about a zero axis would scale the frame).
    if (fAngle == 0.0f || vAxis.LengthSquared() == 0.0f)
        return M;
    // The stored axis may have any non-zero length, so (0, 0, 2) turns about the same axis as (0,
    // 0, 1).
    vAxis.Normalize();
    M.RotateAxisAngle({vAxis, fAngle});
    return M;
}

EyeMatrix3 NodeAnchorBaseFrame(const CNode& rNode)
{
    // Multiplying the result by the anchor rotation gives m_matStartFrame back.
    return rNode.m_matStartFrame.Multiply(NodeAnchorRotation(rNode).GetInverse());
}

void SetNodeAnchorRow(CNode& rNode, int nCommonProperty, float fValue)
{
    // A missing array or entry drops the write silently; the index itself must be valid.
    if (rNode.m_apNodeProperties == nullptr)
        return;
    if (EyeProperty* pProperty = rNode.m_apNodeProperties[nCommonProperty])
        pProperty->SetReal(fValue);
}

void WriteNodeAnchorRotation(CNode& rNode, const EyeMatrix3& matLocal)
{
    const EyeAxisAngle cLocal = matLocal.ToAxisAngle();
    const int anAxis[3] = {CNode::ePropAnchorAxisX, CNode::ePropAnchorAxisY, CNode::ePropAnchorAxisZ};
    for (int i = 0; i < 3; ++i)
    {
        const float f = cLocal.vAxis[i];
        // Rounding noise such as 5e-8 is stored as exactly 0; NodeAnchorRotation normalizes the
        // axis again when reading.
        SetNodeAnchorRow(rNode, anAxis[i], std::fabs(f) < c_fAxisEpsilon ? 0.0f : f);
    }
    SetNodeAnchorRow(rNode, CNode::ePropAnchorAngle, cLocal.fAngle);
}

void WriteNodeAnchorOffset(CNode& rNode, const EyeVec3& vLocal)
{
    SetNodeAnchorRow(rNode, CNode::ePropAnchorX, vLocal.x);
    SetNodeAnchorRow(rNode, CNode::ePropAnchorY, vLocal.y);
    SetNodeAnchorRow(rNode, CNode::ePropAnchorZ, vLocal.z);
}
