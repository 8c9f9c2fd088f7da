// The subdivision branch's share of the tree's skeleton and of the tree extents: its ring samples cut
// into physics bones by the "Physics:" settings, children handed the bone at their place, and the start
// point and length a first-level wind node adds to the extents.

#include "generators/subdiv/SubDivNode.h"

#include "generators/common/KindRecords.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Turns a computed branch into a chain of physics bones and hands child nodes the bone they hang
// from. PropagateGrowthStep takes the incoming bone as parent, gets the number of pieces from
// GetBoneCountSetting, walks the ring samples and weighs radius and density through GetCurveValue
// along the way. Bones and their start fractions go into two parallel lists, so an index found by
// start fraction also picks the bone. The ring samples must be built before the growth step runs.
// AccumulateTreeExtents is a separate pass that reads the spine length and wind level.
float CSubDivNode::GetCurveValue(int32_t nRecord, float t) const
{
    SSubDivProfile sProfile;
    if (m_pGenerator != nullptr)
        sProfile.m_pCurve = m_pGenerator->GetPropertyCurve(static_cast<uint32_t>(nRecord));
    if (const SNodeEdit* pEdit = m_aDerivedValues[nRecord].GetEdit(m_vEdits))
        sProfile.m_pEditCurve = pEdit->m_pProfile;
    return sProfile.At(t);
}

int32_t CSubDivNode::GetBoneCountSetting()
{
    int32_t nCount = 0;
    if (GetValueChoice(ePhysicsBoneStyle) == 1)
    {
        const float s = GetSizeScalar();
        const float fRatio = s != 0.0f ? m_sSpine.m_fLength / s : 0.0f;
        // Adding 0.5 rounds to the nearest count: a setting of 2 on a spine 100 long at size 1
        // gives 2 * 100 * 0.04 + 0.5 = 8.5, so 8 bones. A zero size leaves only the 0.5 and no
        // bones.
        nCount = GenerationMode::TruncateToCount(
            std::max(0.0f, GetValueFloat(ePhysicsBones) * fRatio * 0.04f + 0.5f));
    }
    else
        nCount = std::max(GetValueInt(ePhysicsBones), 0);
    return std::min(nCount, c_nMostBonesPerNode);
}

void CSubDivNode::PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag)
{
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return;
    m_vBones.clear();
    m_vBoneStarts.clear();
    SBone* pParentBone = static_cast<SBone*>(pGrowthContext);
    const std::vector<SSpinePoint>& v = m_sRings.m_vSamples;
    const int32_t nCount = IsVisibleInTree(false) ? GetBoneCountSetting() : 0;
    // Without a chain of its own the node passes the incoming bone on unchanged. The size test
    // also protects the read of v[1] below.
    if (nCount == 0 || m_sCage.m_vFaces.empty() || v.size() < 2 || pParentBone == nullptr)
    {
        CNode::PropagateGrowthStep(pGrowthContext, fTime, bFlag);
        return;
    }

    const float fRadiusScalar = GetValueFloat(ePhysicsRadiusScalar);
    const float fLengthScalar = GetValueFloat(ePhysicsLengthScalar);
    const float fDensity = GetValueFloat(ePhysicsDensity);
    const EyeVec3 vSinkOffset = v[1].m_mOrientation.GetRow(2) * -GetSink();

    // The bone ends along the branch, spread by the bones curve and scaled by the length scalar.
    std::vector<float> vSplits;
    const CSplineProperty* pBonesCurve = KindRecordCurve(m_pGenerator, ePhysicsBones);
    m_aDerivedValues[ePhysicsBones].SampleCurve(
        static_cast<unsigned int>(nCount), vSplits,
        pBonesCurve != nullptr ? pBonesCurve->m_pProfileCurve.Get() : nullptr, m_vEdits, false);
    // Children keep their bones by address: the list must not move while it fills.
    m_vBones.reserve(vSplits.size());
    SBone* pCurrent = pParentBone;
    size_t s = 0;
    for (float fSplit : vSplits)
    {
        const float fEnd = fSplit * fLengthScalar;
        size_t k = s;
        while (k < v.size() && v[k].m_fPercent < fEnd)
            ++k;
        if (k >= v.size())
            k = v.size() - 1;
        // A split that does not get past the current start sample makes no bone, so repeated
        // splits or a first split at 0 shorten the chain instead of adding bones of zero length.
        if (k <= s)
            continue;
        float fMass = 0.0f;
        for (size_t j = s + 1; j <= k; ++j)
        {
            const float t = v[j - 1].m_fPercent;
            const float r = (v[j - 1].m_fRadius + v[j].m_fRadius) * 0.5f *
                            GetCurveValue(ePhysicsRadiusScalar, t) * fRadiusScalar;
            // Each stretch between two samples weighs as a cylinder with the mean of its end
            // radii: density * pi * r * r * length.
            fMass += fDensity * GetCurveValue(ePhysicsDensity, t) * std::numbers::pi_v<float> * r * r *
                     (v[j - 1].m_vPosition - v[j].m_vPosition).Length();
        }
        float fRadius = std::max(v[s].m_fRadius, v[k].m_fRadius);
        if (fRadius == 0.0f)
            fRadius = m_sRings.m_fLength * 0.05f;
        SBone& rBone = m_vBones.emplace_back();
        rBone.m_nId = g_nNextBoneId++;
        rBone.m_nParentId = pCurrent->m_nId;
        rBone.m_vStart = v[s].m_vPosition + vSinkOffset;
        rBone.m_vEnd = v[k].m_vPosition + vSinkOffset;
        rBone.m_fRadius = fRadius * GetCurveValue(ePhysicsRadiusScalar, v[s].m_fPercent) * fRadiusScalar;
        rBone.m_fMass = std::max(fMass, 0.0001f);
        rBone.m_fEndParameter = v[k].m_fPercent;
        rBone.m_bBreakable = false;
        m_vBoneStarts.push_back(v[s].m_fPercent);
        // The skeleton's mass, depth and count passes walk the child lists from the root bone.
        pCurrent->m_aChildren.push_back(&rBone);
        pCurrent = &rBone;
        // The next bone starts at this one's end sample. With samples at 0, 0.25, 0.5, 0.75 and 1,
        // splits 0.5 and 1 give bones over samples 0 to 2 and 2 to 4.
        s = k;
    }

    for (EyeDisplayObject* pChild : GetChildren())
    {
        if (pChild == nullptr || !pChild->IsNode())
            continue;
        CNode* pNode = static_cast<CNode*>(pChild);
        const int32_t nBone =
            LastBoneStartingBy(pNode->m_fAbsoluteStartPercent + pNode->GetCommonEditFloat(eEditPosition));
        // A child placed before the first bone's start gets a negative index and hangs from the
        // incoming bone.
        pNode->PropagateGrowthStep(nBone >= 0 ? &m_vBones[static_cast<size_t>(nBone)] : pParentBone, fTime,
                                   bFlag);
    }
}

void CSubDivNode::AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                                        float& rfLeafExtent)
{
    if (!m_bValidPosition || m_bDeleted || m_bRejected)
        return;
    if (m_sRings.m_nWindLevel == 1)
    {
        for (int i = 0; i < 3; ++i)
            afSum[i] += m_vecStart[i];
        ++rnCount;
        afExtents[0] = std::max(afExtents[0], m_sSpine.m_fLength);
    }
    CNode::AccumulateTreeExtents(afSum, rnCount, afExtents, rfLeafExtent);
}
