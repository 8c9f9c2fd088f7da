// The branch-wind blocks of a spine node's geometry samples: the legacy blocks of wind modes 0 to 5 (the
// trunk and branch weights packed with the spine's mean direction) and the hierarchical blocks of modes 6
// and 7 (an anchor, a direction and a weight per level of up to four).

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

// Packs a direction with components from -1 to 1 into one float: x fills the whole part (0 to
// 100), y the first two decimals and z the next two. The factor 0.99 holds y and z at 99 at most,
// so neither carries into the digits beside it. (0, 0, 1) gives 50 + 0.50 + 0.0099 = 50.5099.
float PackSpineWindDirection(const EyeVec3& v)
{
    return std::floor((v.x + 1.0f) * 0.5f * 100.0f) +
           std::floor((0.99f * v.y + 1.0f) * 0.5f * 100.0f) / 100.0f +
           std::floor((0.99f * v.z + 1.0f) * 0.5f * 100.0f) / 10000.0f;
}

// Packs a point as ten times its distance from the origin, then its angle about Z and its angle
// above the XY plane as fractions of a turn, two decimals each. (3, 0, 4) has length 5 and angles
// of 0 and about 53 degrees, which gives 50 + 0.50 + about 0.0065. The clamp keeps the first angle
// below a full 1.00, which would carry into the whole part.
float PackSpineWindAnchor(const EyeVec3& v)
{
    const float fPi = 3.14159265f;
    const float fFlat = std::sqrt(v.x * v.x + v.y * v.y);
    const float a = std::clamp((std::atan2(v.y, v.x) + fPi) / (2.0f * fPi), 0.01f, 0.99f);
    const float b = std::clamp((std::atan2(v.z, fFlat) + fPi) / (2.0f * fPi), 0.01f, 0.99f);
    return std::floor(10.0f * v.Length()) + std::floor(a * 100.0f) / 100.0f + b * 100.0f / 10000.0f;
}

// Asks the parent for its block at the place where this node starts, the position edit included;
// rnLevel returns the parent's wind level. Without a parent the block is the wind mode's default
// and the level is 0.
void CSpineNode::GetParentWind(SBranchWindBlock& rBlock, int32_t& rnLevel)
{
    rnLevel = 0;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
    {
        DefaultBranchWind(rBlock, CTreeModel::GetWindMode(GetTreeModel()));
        return;
    }
    pParent->GetBranchWind(rBlock, m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition),
                           static_cast<int32_t>(m_uiSeedId), rnLevel);
}

// A wind mode outside 0 to 7 leaves the blocks of the samples as they are.
void CSpineNode::SetWindData(SSpineLod& rLevel)
{
    const int nMode = CTreeModel::GetWindMode(GetTreeModel());
    if (nMode == 6 || nMode == 7)
        SetHierarchicalWindData(rLevel);
    else if (nMode >= 0 && nMode <= 5)
        SetLegacyWindData(rLevel);
}

void CSpineNode::SetLegacyWindData(SSpineLod& rLevel)
{
    // The first level of detail stores m_nWindLevel and m_afWindValues and the later ones reuse
    // them, so it has to be processed before the others.
    const bool bFirst = !m_vLods.empty() && m_vLods.front().get() == &rLevel;
    SBranchWindBlock sParent;
    int32_t nParentLevel = 0;
    GetParentWind(sParent, nParentLevel);
    if (bFirst)
        m_nWindLevel = nParentLevel;
    const int nParts = m_bBifurcated ? 3 : 1;
    auto ForEachSample = [&](auto&& fn)
    {
        for (int k = 0; k < nParts; ++k)
            if (SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get())
                for (SSpinePoint& rSample : pPart->m_vPoints)
                    fn(rSample);
    };
    // With wind switched off, two wind levels already above, or the leaf style, the samples repeat
    // the parent's block and m_nWindLevel stays at the parent's level.
    if (!GetValueBool(eWindApply) || nParentLevel > 1 || GetValueBool(eTypesLeafStyle))
    {
        ForEachSample([&](SSpinePoint& rSample)
                      { std::copy(sParent.m_afValues, sParent.m_afValues + 12, rSample.m_sBranchWind); });
        return;
    }
    if (bFirst)
    {
        m_nWindLevel = nParentLevel + 1;
        EyeMatrix3 R;
        R.RotateZ(GetValueFloat(eWindRotation) * 360.0f);
        EyeVec3 v;
        if (rLevel.m_apParts[0] != nullptr)
            for (const SSpinePoint& rSample : rLevel.m_apParts[0]->m_vPoints)
                v += rSample.m_mOrientation.Multiply(R).GetRow(0); // row 0 of R x orientation
        // Opposed orientations can cancel out; a zero sum is left alone to avoid a division by
        // zero and packs as 50.505.
        if (v.Length() > 0.0f)
            v.Normalize();
        const float k = PackSpineWindDirection(v);
        const float fWeight = GetValueFloat(eWindWeight);
        if (m_nWindLevel == 1)
        {
            m_afWindValues[0] = fWeight;
            m_afWindValues[1] = k;
            m_afWindValues[2] = 0.0f;
            m_afWindValues[3] = 0.0f;
        }
        else
        {
            // The parent's weight and direction stay in words 0 and 1, and this node's pair goes
            // into words 2 and 3.
            m_afWindValues[0] = sParent.m_afValues[0];
            m_afWindValues[1] = sParent.m_afValues[1];
            m_afWindValues[2] = fWeight;
            m_afWindValues[3] = k;
        }
    }
    float fWhole = 0.0f;
    // Drops the sign and the whole turns, so 1.25 and -0.25 both give 0.25. The rest shares a word
    // with the truncated weight: weight 0.5 with a curve value of 0.5 packs as 250.25.
    const float r = std::modf(std::fabs(GetValueFloat(eWindRotation)), &fWhole);
    const int nWord = m_nWindLevel == 1 ? 0 : m_nWindLevel == 2 ? 2 : -1;
    ForEachSample(
        [&](SSpinePoint& rSample)
        {
            std::copy(m_afWindValues, m_afWindValues + 4, rSample.m_sBranchWind);
            std::fill(rSample.m_sBranchWind + 4, rSample.m_sBranchWind + 12, 0.0f);
            if (nWord >= 0)
                rSample.m_sBranchWind[nWord] =
                    std::trunc(std::max(0.0f, GetCurveValue(eWindWeight, rSample.m_fPercent)) *
                               rSample.m_sBranchWind[nWord] * 1000.0f) +
                    r;
        });
}

void CSpineNode::SetHierarchicalWindData(SSpineLod& rLevel)
{
    const bool bFirst = !m_vLods.empty() && m_vLods.front().get() == &rLevel;
    SBranchWindBlock sParent;
    int32_t nParentLevel = 0;
    GetParentWind(sParent, nParentLevel);
    if (bFirst)
        m_nWindLevel = nParentLevel;
    const int nParts = m_bBifurcated ? 3 : 1;
    // Four levels of three words fill the twelve words of a block, so a node below a level 4
    // parent has no room for its own and repeats the parent's.
    if (!GetValueBool(eWindApply) || nParentLevel >= 4)
    {
        for (int k = 0; k < nParts; ++k)
            if (SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get())
                for (SSpinePoint& rSample : pPart->m_vPoints)
                    std::copy(sParent.m_afValues, sParent.m_afValues + 12, rSample.m_sBranchWind);
        return;
    }
    if (bFirst)
        m_nWindLevel = nParentLevel + 1;
    // Keeps the word index within 0 to 11; for K = 2 this node owns words 3 to 5.
    const int32_t K = std::clamp(m_nWindLevel, 1, 4);
    // The anchor goes into the local copy of the parent's block, from which the loop below fills
    // each sample.
    sParent.m_afValues[3 * (K - 1)] = PackSpineWindAnchor(m_vecStart);

    EyeVec3 vDirection(0.0f, 0.0f, 1.0f);
    const SSpinePart* pMain = rLevel.m_apParts[0].get();
    if (m_nWindLevel >= 1 && m_nWindLevel <= 4 && pMain != nullptr && !pMain->m_vPoints.empty())
    {
        vDirection = pMain->m_vPoints.back().m_vPosition - pMain->m_vPoints.front().m_vPosition;
        if (vDirection.Length() > 0.0f)
            vDirection.Normalize();
    }
    const float fPackedDirection = PackSpineWindDirection(vDirection);

    // The lengths of this node and its ancestors, for the scaling of the ancestors' weights.
    CNode* pParent = GetParentNode();
    CNode* pGrand = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    CNode* pGreat = pGrand != nullptr ? pGrand->GetParentNode() : nullptr;
    const float Cs = GetLength();
    const float Cp = pParent != nullptr ? pParent->GetLength() : 0.0f;
    const float Cg = pGrand != nullptr ? pGrand->GetLength() : 0.0f;
    const float Cgg = pGreat != nullptr ? pGreat->GetLength() : 0.0f;
    const float h = m_bAtParentEnd ? 0.5f : 0.25f;
    // Moves a weight part of the way towards its scaled value: E = 2, ratio 1.5, h = 0.5 and f = 1
    // give 2.5, while f = 0 leaves 2.
    auto Scale = [&](float E, float fRatio, float f) { return E + (fRatio * E - E) * h * f; };
    // A ratio of 1 leaves the weight unscaled where the length to divide by is 0.
    auto Ratio = [](float a, float b) { return b != 0.0f ? a / b : 1.0f; };
    const float fWeight = GetValueFloat(eWindWeight);

    for (int k = 0; k < nParts; ++k)
    {
        SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            continue;
        for (SSpinePoint& rSample : pPart->m_vPoints)
        {
            const float f = rSample.m_fPercent;
            float* w = rSample.m_sBranchWind;
            std::copy(sParent.m_afValues, sParent.m_afValues + 12, w);
            if (K == 2)
                w[2] = Scale(w[2], Ratio(Cp + Cs, Cp), f);
            else if (K == 3 && pGrand != nullptr)
            {
                w[5] = Scale(w[5], Ratio(Cp + Cs, Cp), f);
                w[2] = Scale(w[2], Ratio(Cg + Cp + Cs, Cg + Cp), f);
            }
            else if (K == 4 && pGrand != nullptr && pGreat != nullptr)
            {
                w[8] = Scale(w[8], Ratio(Cp + Cs, Cp), f);
                w[5] = Scale(w[5], Ratio(Cg + Cp + Cs, Cg + Cp), f);
                w[2] = Scale(w[2], Ratio(Cgg + Cg + Cp + Cs, Cgg + Cg + Cp), f);
            }
            w[3 * (K - 1) + 1] = fPackedDirection;
            // The weight grows with the length of the part: weight 1, curve value 0.5 and length 4
            // give 1.
            w[3 * (K - 1) + 2] = fWeight * GetCurveValue(eWindWeight, f) * 0.5f * pPart->m_fLength;
        }
    }
}
