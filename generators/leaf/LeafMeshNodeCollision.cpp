// A leaf mesh's part in the leaf-collision pass: one item covering its whole level-0 front skin, kept
// in the group of the branch its parent grows on.

#include "generators/leaf/LeafMeshNode.h"

#include "eye/RandomTable.h"
#include "model/graph/Generator.h"
#include "model/tree/LeafCollisionGroups.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// A box that has no coordinate at +-FLT_MAX and whose minimum lies at or below its maximum.
bool IsCollisionBoxUsable(const EyeBounds& cBox)
{
    for (float f : {cBox.vMin.x, cBox.vMin.y, cBox.vMin.z, cBox.vMax.x, cBox.vMax.y, cBox.vMax.z})
        if (std::fabs(f) >= FLT_MAX)
            return false;
    return cBox.vMin.x <= cBox.vMax.x && cBox.vMin.y <= cBox.vMax.y && cBox.vMin.z <= cBox.vMax.z;
}
} // namespace

void CLeafMeshNode::ComputeLeafCollision(void* pCollisionContext)
{
    SLeafCollisionContext* pContext = static_cast<SLeafCollisionContext*>(pCollisionContext);
    if (pContext == nullptr)
        return;
    const int32_t nStyle = GetValueChoice(eCollisionStyle);
    if (IsHiddenOrIsolated() || (m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated()) ||
        m_bCulled || m_bRejected || m_bDeleted || nStyle == 3 || m_sLod.m_bRemoved)
        return;
    CSkin& rSkin = m_sLod.m_cFront;
    if (pContext->m_bRestore)
        rSkin.ParallelCopyVertices();

    SLeafCollisionItem sItem;
    sItem.m_sBounds.SetEmpty();
    for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
        sItem.m_sBounds.Include(rSkin.m_pVertices[rSkin.m_pIndices[i]].m_vPosition);
    sItem.m_nFirstIndex = 0;

    // The weight varies per leaf by a draw seeded from where the leaf starts and its turn.
    const EyeVec3 s = m_vecStart;
    const int32_t nSeed = static_cast<int32_t>(100.0f * s.x) + static_cast<int32_t>(100.0f * s.y) +
                          static_cast<int32_t>(100.0f * s.z) + static_cast<int32_t>(500.0f * m_fAngleStartPercent);
    SRandomStream uiStream = 0;
    ReduceSeed(uiStream, static_cast<uint32_t>(nSeed));
    sItem.m_fWeight = GetValueFloat(eCollisionWeight) * NextRandom(uiStream);

    if (IsCollisionBoxUsable(sItem.m_sBounds))
    {
        const EyeVec3 e = sItem.m_sBounds.GetSize();
        sItem.m_fRadius = std::max({e.x, e.y, e.z}) * GetValueFloat(eCollisionPivotThreshold);
    }
    sItem.m_bIgnoreSiblings = nStyle == 1 ? 1 : 0;
    sItem.m_bKnockOutOthersOnly = nStyle == 2 ? 1 : 0;
    sItem.m_bTakeParent = GetValueBool(eCollisionTakeParent) ? 1 : 0;
    CNode* pParent = GetParentNode();
    sItem.m_pOwner = pParent;
    sItem.m_pNode = this;
    sItem.m_nIndexCount = static_cast<int32_t>(rSkin.m_uiNumIndices);
    const float fSphere = GetValueFloat(eCollisionSphereThreshold);
    sItem.m_fSphereFactor = fSphere * fSphere * fSphere * fSphere;
    sItem.m_bIgnoreParent = GetValueBool(eCollisionIgnoreParent) ? 1 : 0;
    sItem.m_pVertices = rSkin.m_pVertices;
    sItem.m_pIndices = rSkin.m_pIndices;
    sItem.m_bQuads = 0;

    CNode* pBranch = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    const EyeVec3 vKey = pBranch != nullptr ? pBranch->GetStartPosition() : EyeVec3();
    pContext->m_mapGroups[vKey].m_vItems.push_back(sItem);
}

void CLeafMeshNode::SetCulled(bool bCulled)
{
    const bool bWasCulled = m_bCulled;
    m_bCulled = bCulled;
    if (bWasCulled && !bCulled)
        Invalidate();
}
