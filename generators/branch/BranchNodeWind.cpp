// The wind data a branch bakes into its spine points: each point carries its parent's branch-wind
// block at the attachment, with this branch's own slots (start key, direction key, weight) written
// for its wind level in the layout of the tree's wind mode. The skin copies the blocks into its rings.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t c_nMessageWindLevelSkip = 24;

// W + (ratio - 1) W m, with the ratio (own + base) / base; nothing for a base of 0.
void ScaleInheritedWeight(float& rfWeight, float fOwn, float fBase, float m)
{
    if (fBase > 0.0f)
        rfWeight += ((fOwn + fBase) / fBase - 1.0f) * rfWeight * m;
}

// The unit direction from the first to the last spine point; Z when they coincide.
EyeVec3 SpineDirection(const std::vector<SSpinePoint>& vSpine)
{
    if (vSpine.size() >= 2)
    {
        EyeVec3 d = vSpine.back().m_vPosition - vSpine.front().m_vPosition;
        if (d.Length() > 0.0f)
        {
            d.Normalize();
            return d;
        }
    }
    return EyeVec3(0.0f, 0.0f, 1.0f);
}
} // namespace

void CBranchNode::FillSpineWind(std::vector<SSpinePoint>& vSpine)
{
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    // The LOD 0 fill decides the wind level and whether this node owns it, afresh in every mode: a
    // filler that writes no start key (its "Apply" off, or no filler in this mode) leaves no owner
    // and no level behind from an earlier mode or setting.
    if (&vSpine == &m_sLod0.m_vSpine)
    {
        m_uFlagsB &= static_cast<uint8_t>(~1u);
        m_nWindLevel = 0;
    }
    if (nMode >= 0 && nMode <= 5)
        FillLegacyWind(vSpine);
    else if (nMode == 6)
        FillGamesWind(vSpine);
    else if (nMode == 7)
        FillVfxWind(vSpine);
    else if (nMode == 8)
        FillLumberyardWind(vSpine);
    else
    {
        // No filler in this mode: the points carry the model's default block, whatever mode the
        // application answered when they were made.
        SBranchWind sDefault;
        DefaultBranchWind(sDefault, nMode);
        for (SSpinePoint& rPoint : vSpine)
            std::memcpy(rPoint.m_sBranchWind, sDefault.m_afWords, sizeof(rPoint.m_sBranchWind));
    }
}

void CBranchNode::GetParentWind(SBranchWindBlock& rBlock, int32_t& rnLevel)
{
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
    {
        SBranchWind sDefault;
        DefaultBranchWind(sDefault, CTreeModel::GetWindMode(GetTreeModel()));
        std::memcpy(rBlock.m_afValues, sDefault.m_afWords, sizeof(rBlock.m_afValues));
        rnLevel = 0;
        return;
    }
    // An extension continues its parent: it reads the whole block of the parent's last point, in
    // every wind mode and wherever the parent's spine ends.
    if (IsExtensionNode() && pParent->IsBranchKind())
        static_cast<CBranchNode*>(pParent)->GetTipWind(rBlock, rnLevel);
    else
        pParent->GetBranchWind(rBlock, IsExtensionNode() ? 1.0f : GetEffectiveStartPercent(), m_nAnchorIndex,
                               rnLevel);
    rnLevel = std::max(rnLevel, 0);
}

void CBranchNode::FillVfxWind(std::vector<SSpinePoint>& vSpine)
{
    FillLevelWind(vSpine, GetValueBool(eWindVfxApply), eWindVfxWeight,
                  GetValueFloat(eWindVfxInheritedWeightScale), eWindVfxLevelOffset);
}

void CBranchNode::FillLumberyardWind(std::vector<SSpinePoint>& vSpine)
{
    FillLevelWind(vSpine, GetValueBool(eWindLumberyardApply), eWindLumberyardWeight, 1.0f, -1);
}

void CBranchNode::FillLevelWind(std::vector<SSpinePoint>& vSpine, bool bApply, int32_t nWeightRecord,
                                float fInheritedScale, int32_t nOffsetRecord)
{
    const bool bLod0 = &vSpine == &m_sLod0.m_vSpine;
    SBranchWindBlock sParent;
    int32_t nParentLevel = 0;
    GetParentWind(sParent, nParentLevel);
    float* B = sParent.m_afValues;
    if (bLod0)
        m_nWindLevel = nParentLevel;
    if (!bApply || nParentLevel >= 4)
    {
        for (SSpinePoint& rPoint : vSpine)
            std::memcpy(rPoint.m_sBranchWind, B, sizeof(rPoint.m_sBranchWind));
        return;
    }

    if (bLod0)
    {
        int32_t nLevel = nParentLevel + 1;
        const int32_t nOffset = nOffsetRecord >= 0 ? GetValueInt(nOffsetRecord) : 0;
        if (nOffset != 0)
        {
            if (nLevel != 1)
                AddMessage(c_nMessageWindLevelSkip);
            nLevel += nOffset;
        }
        m_nWindLevel = nLevel;
        if (nLevel >= 1 && nLevel <= 4)
        {
            B[3 * (nLevel - 1)] = DirectionToSphericalKey(m_vecStart);
            m_uFlagsB |= 1u;
            if (nLevel >= 2 && B[3 * (nLevel - 1) - 1] == 0.0f)
                B[3 * (nLevel - 1) - 1] = 0.0001f;
        }
    }
    const int32_t k = m_nWindLevel;
    const bool bOwnSlots = k >= 1 && k <= 4;
    const float fDirectionKey =
        QuantizeDirectionKey(bOwnSlots ? SpineDirection(m_sLod0.m_vSpine) : EyeVec3(0.0f, 0.0f, 1.0f));

    const float m0 = fInheritedScale * (IsExtensionNode() ? 2.0f : 1.0f);
    const float L = m_fSpineLength2;
    const float L0 = m_sLod0.m_fLength;
    // The root distance: the length of the spines from the tree's root to the base.
    const float D0 = m_fPathValue;
    CNode* pParent = GetParentNode();
    CNode* pGrandparent = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    CNode* pGreatGrandparent = pGrandparent != nullptr ? pGrandparent->GetParentNode() : nullptr;
    const float P1 = pParent != nullptr ? pParent->GetLength() : 0.0f;
    const float P2 = pGrandparent != nullptr ? pGrandparent->GetLength() : 0.0f;
    const float P3 = pGreatGrandparent != nullptr ? pGreatGrandparent->GetLength() : 0.0f;
    const float fWeight = GetValueFloat(nWeightRecord);

    for (SSpinePoint& rPoint : vSpine)
    {
        const float t = rPoint.m_fPercent;
        const float w = fWeight * GetCurveValue(nWeightRecord, t) * 0.5f;
        float* W = rPoint.m_sBranchWind;
        std::memcpy(W, B, sizeof(rPoint.m_sBranchWind));
        float m = m0 * t;
        if (D0 + L > 0.0f)
            m *= D0 / (D0 + L);
        // The inherited weights grow with the lever this branch adds to them.
        if (k == 2)
            ScaleInheritedWeight(W[2], L, P1, m);
        else if (k == 3 && pGrandparent != nullptr)
        {
            ScaleInheritedWeight(W[5], L, P1, m);
            ScaleInheritedWeight(W[2], L, P1 + P2, m);
        }
        else if (k == 4 && pGrandparent != nullptr && pGreatGrandparent != nullptr)
        {
            ScaleInheritedWeight(W[5], L, P1 + P2, m);
            ScaleInheritedWeight(W[2], L, P1 + P2 + P3, m);
            ScaleInheritedWeight(W[8], L, P1, m);
        }
        if (bOwnSlots)
        {
            W[3 * (k - 1) + 1] = fDirectionKey;
            W[3 * (k - 1) + 2] = w * L0;
        }
    }
}

void CBranchNode::FillLegacyWind(std::vector<SSpinePoint>& vSpine)
{
    const bool bLod0 = &vSpine == &m_sLod0.m_vSpine;
    SBranchWindBlock sParent;
    int32_t nParentLevel = 0;
    GetParentWind(sParent, nParentLevel);
    const float* G = sParent.m_afValues;
    if (bLod0)
        m_nWindLevel = nParentLevel;
    if (!GetValueBool(eWindLegacyApply) || nParentLevel >= 2)
    {
        for (SSpinePoint& rPoint : vSpine)
            std::copy(G, G + 4, rPoint.m_sBranchWind);
        return;
    }
    m_nWindLevel = nParentLevel + 1;
    const float fRotation = GetValueFloat(eWindLegacyRotation);
    EyeMatrix3 mRotation;
    mRotation.RotateZ(fRotation * 360.0f);
    // The mean of the points' first axes, turned by the rotation.
    EyeVec3 a;
    for (const SSpinePoint& rPoint : vSpine)
        for (int j = 0; j < 3; ++j)
            a += rPoint.m_mOrientation.GetRow(j) * mRotation(0, j);
    a.Normalize();
    const float fKey = QuantizeDirectionKey(a);
    const float fWeight = GetValueFloat(eWindLegacyWeight);
    float afGroup[4] = {fWeight, fKey, 0.0f, 0.0f};
    if (m_nWindLevel == 2)
    {
        afGroup[0] = G[0];
        afGroup[1] = G[1];
        afGroup[2] = fWeight;
        afGroup[3] = fKey;
    }
    // The weight float carries the weight in thousandths in its integer part and the rotation in its
    // fraction.
    const int nWeightFloat = m_nWindLevel == 1 ? 0 : 2;
    const float fAbsRotation = std::fabs(fRotation);
    const float fRotationFraction = fAbsRotation - std::floor(fAbsRotation);
    for (SSpinePoint& rPoint : vSpine)
    {
        std::copy(afGroup, afGroup + 4, rPoint.m_sBranchWind);
        const float fCurve = std::max(GetCurveValue(eWindLegacyWeight, rPoint.m_fPercent), 0.0f);
        rPoint.m_sBranchWind[nWeightFloat] = std::trunc(fCurve * fWeight * 1000.0f) + fRotationFraction;
    }
}

float CBranchNode::MapWindPosition(float fPosition)
{
    return GetCurveValue(eWindGamesWeightAmount, fPosition);
}

CBranchNode* CBranchNode::FindGamesWindOwner(int32_t nLevel, float& rfScale)
{
    rfScale = 0.0f;
    for (CNode* pNode = GetParentNode(); pNode != nullptr && pNode->IsBranchKind();
         pNode = pNode->GetParentNode())
    {
        CBranchNode* pBranch = static_cast<CBranchNode*>(pNode);
        if (pBranch->m_nWindLevel == nLevel && (pBranch->m_uFlagsB & 1u) != 0)
        {
            if (pBranch->GetValueChoice(eWindGamesWeightStyle) == 1)
                rfScale = pBranch->GetValueFloat(eWindGamesWeightAmount) * 0.05f;
            return pBranch;
        }
    }
    return nullptr;
}

CNode* CBranchNode::GetWindPoint(int32_t nLevel, float& rfWeight)
{
    if (m_nWindLevel == nLevel && (m_uFlagsB & 1u) != 0)
    {
        rfWeight =
            GetValueChoice(eWindGamesWeightStyle) == 1 ? GetValueFloat(eWindGamesWeightAmount) * 0.05f : 0.0f;
        return this;
    }
    return FindGamesWindOwner(nLevel, rfWeight);
}

void CBranchNode::FillGamesWind(std::vector<SSpinePoint>& vSpine)
{
    const bool bLod0 = &vSpine == &m_sLod0.m_vSpine;
    SBranchWindBlock sParent;
    int32_t nParentLevel = 0;
    GetParentWind(sParent, nParentLevel);
    float* P = sParent.m_afValues;
    if (bLod0)
        m_nWindLevel = nParentLevel;
    for (SSpinePoint& rPoint : vSpine)
        std::memcpy(rPoint.m_sBranchWind, P, sizeof(rPoint.m_sBranchWind));

    if (GetValueBool(eWindGamesApply) && nParentLevel < 2)
    {
        if (bLod0)
        {
            int32_t nLevel = nParentLevel + 1;
            const int32_t nOffset = GetValueInt(eWindGamesLevelOffset);
            if (nOffset != 0)
            {
                if (nLevel != 1)
                    AddMessage(c_nMessageWindLevelSkip);
                nLevel += nOffset;
            }
            m_nWindLevel = nLevel;
        }
        const EyeVec3 d = SpineDirection(m_sLod0.m_vSpine);
        const EyeVec3 T = m_sLod0.m_vSpine.empty() ? m_vecStart : m_sLod0.m_vSpine.back().m_vPosition;
        // Groups A (0..3), B (4..7) and C (8..11) of the block.
        const int32_t k = m_nWindLevel;
        if (k == 1 && nParentLevel == 0)
        {
            m_uFlagsB |= 1u;
            P[0] = T.x;
            P[1] = T.y;
            P[2] = T.z;
            P[8] = QuantizeDirectionKey(d);
            P[9] = QuantizeDirectionKey(EyeVec3(0.0f, 0.0f, 1.0f));
            P[10] = 0.0f;
            P[11] = 0.0f;
        }
        else if (k == 2)
        {
            m_uFlagsB |= 1u;
            P[4] = T.x;
            P[5] = T.y;
            P[6] = T.z;
            P[9] = QuantizeDirectionKey(d);
            P[11] = 0.0f;
        }
        const int32_t nStyle = GetValueChoice(eWindGamesWeightStyle);
        const float s = GetValueFloat(eWindGamesWeightAmount) * 0.05f;
        const float fValue = GetValueFloat(eWindGamesWeightValue);
        float fDistance = 0.0f;
        for (size_t i = 0; i < vSpine.size(); ++i)
        {
            float* W = vSpine[i].m_sBranchWind;
            std::memcpy(W, P, sizeof(vSpine[i].m_sBranchWind));
            float fWeight = 0.0f;
            float fPointDistance = 0.0f;
            if (nStyle == 0)
                fWeight = fValue * GetCurveValue(eWindGamesWeightValue, vSpine[i].m_fPercent);
            else if (nStyle == 1 && i >= 1 && s > 0.0f && m_fStartRadius > 0.0f)
            {
                fDistance += (vSpine[i].m_fDistance - vSpine[i - 1].m_fDistance) * s;
                fPointDistance = fDistance;
                fWeight = GetCurveValue(eWindGamesWeightAmount, fDistance);
            }
            fWeight = std::clamp(fWeight, 0.0f, 1.0f);
            if (k == 1)
            {
                W[3] = fWeight;
                W[10] = fPointDistance;
            }
            else if (k == 2)
            {
                W[7] = fWeight;
                W[11] = fPointDistance;
            }
        }
    }

    // The levels above carry on along this branch: their distance grows by this branch's length.
    for (int32_t j = 1; j <= 2 && j <= nParentLevel; ++j)
    {
        float fScale = 0.0f;
        CBranchNode* pOwner = FindGamesWindOwner(j, fScale);
        const int nWeight = j == 1 ? 3 : 7;
        const int nDistance = j == 1 ? 10 : 11;
        if (vSpine.empty())
            break;
        float fDistance = vSpine.front().m_sBranchWind[nDistance];
        for (size_t i = 1; i < vSpine.size(); ++i)
        {
            fDistance += (vSpine[i].m_fDistance - vSpine[i - 1].m_fDistance) * fScale;
            float* W = vSpine[i].m_sBranchWind;
            W[nWeight] =
                pOwner != nullptr ? std::clamp(pOwner->MapWindPosition(fDistance), 0.0f, 1.0f) : fDistance;
            W[nDistance] = fDistance;
        }
    }
}

void CBranchNode::AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                                        float& rfLeafExtent)
{
    if (!m_bValidPosition || m_bDeleted || m_bCulled)
        return;
    const float L = m_fSpineLength2;
    if (m_nWindLevel == 1)
    {
        // The trunks' start points give the legacy wind its anchor.
        for (int i = 0; i < 3; ++i)
            afSum[i] += m_vecStart[i];
        ++rnCount;
    }
    if (m_nWindLevel >= 1 && m_nWindLevel <= 4)
        afExtents[m_nWindLevel - 1] = std::max(afExtents[m_nWindLevel - 1], L);
    CNode::AccumulateTreeExtents(afSum, rnCount, afExtents, rfLeafExtent);
}
