// Where the children of a frond go: on the anchors of the frond's mesh, or (anchor -1) on the frond's
// parent.

#include "generators/frond/FrondNode.h"

bool CFrondNode::ProvidesChildPlacements(size_t /*nCountSoFar*/)
{
    return true;
}

void CFrondNode::GenerateChildPlacements(std::vector<SPlacement>& /*vPlacements*/,
                                         CGenerator* /*pChildGenerator*/, uint32_t /*nSeedAddend*/,
                                         float /*fFirst*/, float /*fLast*/, int32_t /*nAnchors*/)
{
    // A flat frond has no anchors (mesh fronds bring them with their mesh).
}

bool CFrondNode::AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                             EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                             float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                             bool bFlag)
{
    if (nAnchorIndex == -1)
    {
        CNode* pParent = GetParentNode();
        return pParent != nullptr && pParent->AttachChild(fPercent, fAngle, nAnchorIndex, rvPosition,
                                                          rmatStartFrame, rmatAttachFrame, rfPathValue,
                                                          rfRadius, pContext, uiSeedId, pGenerator, bFlag);
    }
    return false;
}
