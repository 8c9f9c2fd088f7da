// A fin's growth while the timeline plays it (its own start time, growing to its final size,
// orientation, curl and fold) and its position within the season.

#include "generators/fin/FinNode.h"

#include "generators/common/SeasonLight.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

// Takes the growth from ComputeFinGrowth, places the fin on the parent as grown so far and
// rebuilds the full level's skin. A fin that can't be shown is flagged hidden and its skin
// emptied; UploadGeometry tests that flag.
void CFinNode::ComputePrepass(int32_t nPass)
{
    if (nPass != c_nGrowthPlaybackPass)
        return;
    m_bGrowthHidden = false;
    if (!m_pGrowth || !m_pGrowth->m_bSelectable)
    {
        m_bGrowthHidden = true;
        m_sLevel0.m_cSkin.Reset();
        return;
    }
    CNode* pParent = GetParentNode();
    const SGrowthInfo sParent =
        pParent != nullptr ? pParent->GetOrientationDefaults().m_sGrowth : SGrowthInfo();
    bool bInPlace = false;
    bool bParentRelative = false;
    const float v = ComputeFinGrowth(bInPlace, bParentRelative);
    SFinGrowthState& g = *m_pGrowth;
    // ComputeFinGrowth reads this field as the previous step's growth when it works out the push,
    // so the new value may be stored only after that call.
    g.m_fGrowthFraction = v;
    const CFinNode* pParentFin = dynamic_cast<const CFinNode*>(pParent);
    if (v <= 0.0f || pParent == nullptr || (pParentFin != nullptr && pParentFin->m_bGrowthHidden))
    {
        m_bGrowthHidden = true;
        m_sLevel0.m_cSkin.Reset();
        return;
    }
    // Where the fin sits on the parent as grown so far.
    const float p = g.m_fPosition;
    // With p 0.3 and the parent 0.6 grown, in place gives 0.3 / 0.6 = 0.5. Relative to the parent,
    // p 0.8 at half growth gives 0.8 - 0.5 = 0.3. Otherwise p scales with the parent, so 0.5
    // becomes 0.25 at half growth.
    if (bInPlace)
        g.m_fGrowthPosition = sParent.m_fFraction > 0.0f ? p / sParent.m_fFraction : p;
    else if (bParentRelative)
        g.m_fGrowthPosition = p - (1.0f - sParent.m_fFraction);
    else
        g.m_fGrowthPosition = p * sParent.m_fFraction;
    EyeVec3 vMotion;
    EyeMatrix3 matFrame;
    // The growth position can fall outside 0 to 1, so it is clamped for the path. If the parent
    // yields no place, the node's stored position is used.
    if (!pParent->PlaceAlongPath(std::clamp(g.m_fGrowthPosition, 0.0f, 1.0f), g.m_vGrowthPoint, matFrame,
                                 vMotion))
        g.m_vGrowthPoint = g.m_vNodePosition;
    m_bValidPosition = true;
    // The flag must be dropped again after this call, or a later BuildFinSkin from ComputeLod
    // would run with it still set.
    m_bGrowthBuild = true;
    BuildFinSkin(m_nMeshId, m_sLevel0.m_cSkin, 0, 0.0f, 0.0f);
    m_bGrowthBuild = false;
}

float CFinNode::ComputeFinGrowth(bool& rbInPlace, bool& rbParentRelative)
{
    rbInPlace = false;
    rbParentRelative = false;
    if (!m_pGrowth)
        return 0.0f;
    SFinGrowthState& g = *m_pGrowth;
    g.m_fGrowthPush = 0.0f;
    g.m_bFollowsParent = false;
    const float S = g.m_fFinalSize;
    // The negated test also catches a NaN size. The size is a divisor in GrowFrom.
    if (!(S > 0.0f))
        return 0.0f;
    CTreeModel* pModel = GetTreeModel();
    const float fLeafRate = pModel != nullptr ? pModel->m_sTimelineData.m_fLeafRate : 1.0f;
    const float fBranchRate = pModel != nullptr ? pModel->m_sTimelineData.m_fBranchRate : 1.0f;
    const float T = pModel != nullptr ? pModel->m_sTimelineData.m_fGrowthFrame : 0.0f;
    const float s = GetValueFloat(eGrowthSpeed);
    CNode* pParent = GetParentNode();
    const SGrowthInfo sParent =
        pParent != nullptr ? pParent->GetOrientationDefaults().m_sGrowth : SGrowthInfo();

    // Gives -1 until the timeline has passed the start. With speed 2, leaf rate 1, size 80, start
    // 10 and frame 30, f is 2 * 20 / 80 = 0.5, which the speed curve then maps.
    auto GrowFrom = [&](float fStart)
    {
        g.m_fStartTime = fStart;
        if (!(T > fStart))
            return -1.0f;
        const float f = std::clamp(s * fLeafRate * (T - fStart) / S, 0.0f, 1.0f);
        return GetCurveValue(eGrowthSpeed, f);
    };
    float v = 0.0f;
    const float fOffset = static_cast<float>(GetValueInt(eGrowthOffset));
    if (pParent == nullptr || !sParent.m_bGrowing)
        v = GrowFrom(fOffset);
    else
    {
        const float fParentLength = sParent.m_fFullLength;
        switch (m_aDerived[eGrowthTimingStyle].GetChoice(m_vEdits, false))
        {
        case 2: // "Parent's start and end"
            v = sParent.m_fFraction;
            g.m_fStartTime = sParent.m_fStartFrame;
            // A fin has no length of its own, so it takes no push from the parent.
            g.m_fGrowthPush = 0.0f;
            g.m_bFollowsParent = true;
            break;
        case 1: // "Parent"
        {
            rbParentRelative = true;
            const float fRate = fBranchRate * sParent.m_fSpeed;
            // With a start value of 0.5, a parent length of 10 and a rate of 2, the fin waits 2.5
            // frames after the parent's start, plus the offset. A rate of zero adds no wait and
            // avoids the division.
            float fStart = (fRate > 0.0f ? GetValueFloat(eGrowthStart) * fParentLength / fRate : 0.0f) +
                           sParent.m_fStartFrame + fOffset;
            const float fReach = pParent->GetCapRadius(fParentLength - fParentLength * g.m_fPosition);
            fStart = std::max(fStart, fReach);
            v = GrowFrom(fStart);
            break;
        }
        case 0: // "In place"
        {
            rbInPlace = true;
            const float fReach = pParent->GetCapRadius(fParentLength * g.m_fPosition);
            // A reach of -1 is a marker and not a time, so the offset must not be added to it.
            // ComputePrepass hides the fin for this result.
            v = fReach != -1.0f ? GrowFrom(fReach + fOffset) : -1.0f;
            break;
        }
        default:
            v = 0.0f;
        }
    }
    g.m_fTransitionCurl = GetValueFloat(eGrowthCurl) * GetCurveValue(eGrowthCurl, v);
    g.m_fTransitionFold = GetValueFloat(eGrowthFold) * GetCurveValue(eGrowthFold, v);
    if (!g.m_bFollowsParent)
    {
        // The slope of the speed curve at the previous step's growth.
        const float x = g.m_fGrowthFraction;
        constexpr float e = 0.001f;
        if (x > e)
            g.m_fGrowthPush = (GetCurveValue(eGrowthSpeed, x) - GetCurveValue(eGrowthSpeed, x - e)) / e;
        else if (x < 1.0f - e)
            g.m_fGrowthPush = (GetCurveValue(eGrowthSpeed, x + e) - GetCurveValue(eGrowthSpeed, x)) / e;
    }
    return v;
}

SNodeSeasonState CFinNode::GetSeasonState()
{
    CTreeModel* pModel = GetTreeModel();
    const float m = pModel != nullptr ? pModel->m_sTimelineData.m_fSeason : 0.0f;
    const float a = GetValueFloat(eSeasonStart) + GetChainOffset() +
                    ComputeSeasonLightShift(this, m_fAbsoluteStartPercent, true);
    SNodeSeasonState sState;
    // Season 0.4 with scale 2 and a shift of -0.1 gives 0.7. The clamp holds early and late fins
    // at the ends of the season.
    sState.m_fSeasonPosition = std::clamp(GetValueFloat(eSeasonScale) * m + a, 0.0f, 1.0f);
    return sState;
}
