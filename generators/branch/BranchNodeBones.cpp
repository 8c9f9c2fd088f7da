// The branch's share of the tree's skeleton: its spine cut into physics bones by the "Physics:"
// properties, each hung from the bone before it (the first from the bone the branch hangs from), and
// every child handed the bone at its place along the branch.

#include "generators/branch/BranchNode.h"
#include "generators/common/KindRecords.h"

#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"

#include <cmath>
#include <numbers>

namespace
{
// The last bone starting at or before the fraction (each bone starts where the one before it ends,
// the first at fFirstStart); the incoming bone when none does.
SBone* BoneAt(std::vector<SBone>& vBones, float fFirstStart, float fPercent, SBone* pIncoming)
{
    SBone* pBone = pIncoming;
    float fStart = fFirstStart;
    for (SBone& rBone : vBones)
    {
        if (fStart > fPercent)
            break;
        pBone = &rBone;
        fStart = rBone.m_fEndParameter;
    }
    return pBone;
}
} // namespace

void CBranchNode::PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag)
{
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return;
    SBone* pParentBone = static_cast<SBone*>(pGrowthContext);
    if (!IsVisibleInTree(false) || pParentBone == nullptr)
    {
        CNode::PropagateGrowthStep(pGrowthContext, fTime, bFlag);
        return;
    }
    std::vector<SBone>& vBones = m_sLod0.m_vBones;
    if (GetValueBool(eDecoratorEnabled))
    {
        HandDecoratorBones(pParentBone, fTime, bFlag);
        return;
    }
    bool bMakesBones = false;
    if (HasPreparedBones())
    {
        vBones = std::move(m_sPreparedBones.m_vBones);
        m_sPreparedBones.m_vBones.clear();
        m_sPreparedBones.m_uiPass = 0;
        bMakesBones = m_sPreparedBones.m_bMakesBones;
    }
    else
        bMakesBones = MakeOwnBones(vBones);
    if (!bMakesBones)
    {
        CNode::PropagateGrowthStep(pGrowthContext, fTime, bFlag);
        return;
    }
    // Ids in walk order, each bone below the one before it (the first below the incoming bone).
    SBone* pCurrent = pParentBone;
    for (SBone& rBone : vBones)
    {
        rBone.m_nId = g_nNextBoneId++;
        rBone.m_nParentId = pCurrent->m_nId;
        pCurrent->m_aChildren.push_back(&rBone);
        pCurrent = &rBone;
    }
    for (EyeDisplayObject* pChild : GetChildren())
    {
        if (pChild == nullptr || !pChild->IsNode())
            continue;
        CNode* pNode = static_cast<CNode*>(pChild);
        pNode->PropagateGrowthStep(GetBoneAtPercent(pNode->GetEffectiveStartPercent(), pParentBone), fTime,
                                   bFlag);
    }
}

SBone* CBranchNode::GetBoneAtPercent(float fPercent, SBone* pIncoming)
{
    const float fFirstStart = m_sLod0.m_vSpine.empty() ? 0.0f : m_sLod0.m_vSpine.front().m_fPercent;
    return BoneAt(m_sLod0.m_vBones, fFirstStart, fPercent, pIncoming);
}

void CBranchNode::PrepareOwnBones(bool bAfterCompute)
{
    m_sPreparedBones.m_uiPass = 0;
    if ((m_pGenerator != nullptr && m_pGenerator->IsHidden()) || !IsVisibleInTree(false) ||
        GetValueBool(eDecoratorEnabled))
        return;
    // A subdivision branch's spine and attachment may still change with its cage after its own
    // update: it makes its bones at the skeleton rebuild.
    if (bAfterCompute && ((m_uFlagsA & 8u) != 0 || NeedsPrepass()))
        return;
    m_sPreparedBones.m_bMakesBones = MakeOwnBones(m_sPreparedBones.m_vBones);
    m_sPreparedBones.m_uiPass = g_uiSkeletonPass;
}

bool CBranchNode::HasPreparedBones() const
{
    return m_sPreparedBones.m_uiPass != 0 && m_sPreparedBones.m_uiPass == g_uiSkeletonPass;
}

bool CBranchNode::MakeOwnBones(std::vector<SBone>& vBones)
{
    int32_t n = 0;
    if (GetValueInt(ePhysicsBoneStyle) == 0)
        n = std::max(GetValueInt(ePhysicsBones), 0);
    else
    {
        const float s = GetSizeScalar();
        const float fRatio = s != 0.0f ? m_fSpineLength2 / s : 0.0f;
        n = GenerationMode::TruncateToCount(GetValueFloat(ePhysicsBones) * fRatio + 0.5f);
    }
    n = std::min(n, c_nMostBonesPerNode);
    vBones.clear();
    // A subdivision branch whose attachment to its parent's cage failed has no geometry to carry bones.
    const bool bFailedAttachment =
        (m_uFlagsA & 8u) != 0 && m_pSubD != nullptr && m_pSubD->m_bAttachmentFailed;
    if (n == 0 || (m_sLod0.m_uFlags & 1u) != 0 || bFailedAttachment)
        return false;

    // Bone ends along the spine, spread by the bones curve and scaled by the length scalar.
    std::vector<float> vPositions;
    m_aValues[ePhysicsBones].SampleCurve(
        static_cast<unsigned int>(n), vPositions,
        m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(ePhysicsBones) : nullptr, m_vEdits, false);
    const float fLengthScalar = GetValueFloat(ePhysicsLengthScalar);
    // Room for all of them at once: the walk links the bones by address.
    vBones.reserve(static_cast<size_t>(n));

    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    const float fRadiusScalar = GetValueFloat(ePhysicsRadiusScalar);
    const float fDensity = GetValueFloat(ePhysicsDensity);
    // The curves are looked up once for every point they are read at (GetCurveValue's answer).
    const EyeBezierSpline* pRadiusCurve = FindValueCurve(ePhysicsRadiusScalar);
    const EyeBezierSpline* pDensityCurve = FindValueCurve(ePhysicsDensity);
    auto RadiusAt = [&](float t)
    { return pRadiusCurve != nullptr ? ReadValueCurve(ePhysicsRadiusScalar, pRadiusCurve, t) : 1.0f; };
    auto DensityAt = [&](float t)
    { return pDensityCurve != nullptr ? ReadValueCurve(ePhysicsDensity, pDensityCurve, t) : 1.0f; };
    if (vSpine.size() >= 2)
    {
        size_t s = 0;
        size_t e = 0;
        for (float fPosition : vPositions)
        {
            const float b = fPosition * fLengthScalar;
            while (e + 1 < vSpine.size() && vSpine[e + 1].m_fPercent <= b)
                ++e;
            if (e <= s)
                continue;
            float fMass = 0.0f;
            for (size_t i = s + 1; i <= e; ++i)
            {
                const float t = vSpine[i - 1].m_fPercent;
                const float r =
                    (vSpine[i - 1].m_fRadius + vSpine[i].m_fRadius) * 0.5f * RadiusAt(t) * fRadiusScalar;
                fMass += DensityAt(t) * fDensity * std::numbers::pi_v<float> * r * r *
                         (vSpine[i].m_vPosition - vSpine[i - 1].m_vPosition).Length();
            }
            SBone& rBone = vBones.emplace_back();
            rBone.m_vStart = vSpine[s].m_vPosition;
            rBone.m_vEnd = vSpine[e].m_vPosition;
            rBone.m_fEndParameter = vSpine[e].m_fPercent;
            rBone.m_fMass = fMass > 0.0001f ? fMass : 0.0001f;
            float fRadius = std::max(vSpine[s].m_fRadius, vSpine[e].m_fRadius);
            if (fRadius == 0.0f)
                fRadius = 0.05f * m_sLod0.m_fLength;
            rBone.m_fRadius = fRadius * RadiusAt(vSpine[s].m_fPercent) * fRadiusScalar;
            // A bone breaks off where the chance curve there reaches one half.
            rBone.m_bBreakable = GetCurveValue(ePhysicsBreakableChance, b) >= 0.5f;
            s = e;
        }
    }
    return true;
}

void CBranchNode::HandDecoratorBones(SBone* pParentBone, float fTime, bool bFlag)
{
    // A decorator makes no bones of its own: it keeps a copy of the covered branch's bones (for the
    // bone ids of its skin) and hangs its children from the covered branch's bones at the same
    // length along both, so that their bones join the skeleton where the covered branch has them.
    std::vector<SBone>& vBones = m_sLod0.m_vBones;
    vBones.clear();
    CNode* pParent = GetParentNode();
    CBranchNode* pCovered = pParent != nullptr && pParent != this && pParent->IsBranchKind()
                                ? static_cast<CBranchNode*>(pParent)
                                : nullptr;
    if (pCovered != nullptr)
    {
        vBones = pCovered->m_sLod0.m_vBones;
        for (SBone& rBone : vBones)
            rBone.m_aChildren.clear();
    }
    std::vector<SBone>* pSource = pCovered != nullptr ? &pCovered->m_sLod0.m_vBones : nullptr;
    const float fFirstStart = pCovered != nullptr && !pCovered->m_sLod0.m_vSpine.empty()
                                  ? pCovered->m_sLod0.m_vSpine.front().m_fPercent
                                  : 0.0f;
    const float fCoveredLength = pCovered != nullptr ? pCovered->m_sLod0.m_fLength : 0.0f;
    for (EyeDisplayObject* pChild : GetChildren())
    {
        if (pChild == nullptr || !pChild->IsNode())
            continue;
        CNode* pNode = static_cast<CNode*>(pChild);
        SBone* pBone = pParentBone;
        if (pSource != nullptr && fCoveredLength > 0.0f)
        {
            const float fScaled = pNode->GetEffectiveStartPercent() * m_sLod0.m_fLength / fCoveredLength;
            pBone = BoneAt(*pSource, fFirstStart, fScaled, pParentBone);
        }
        pNode->PropagateGrowthStep(pBone, fTime, bFlag);
    }
}

void CBranchNode::AssignBoneIds(SBranchLodData& rLevel, CSkin& rSkin0, CSkin* pSkin1)
{
    CNode* pParent = GetParentNode();
    const uint32_t uiParentBone =
        pParent != nullptr ? static_cast<uint32_t>(pParent->FindSpinePointAt(
                                 m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), m_uiSeedId))
                           : 0u;
    if (rLevel.m_vBones.empty())
    {
        rSkin0.SetBoneIds(uiParentBone);
        if (pSkin1 != nullptr)
            pSkin1->SetBoneIds(uiParentBone);
        return;
    }
    // The bones follow the LOD 0 spine: the first starts at its first point.
    const float fFirstStart = m_sLod0.m_vSpine.empty() ? 0.0f : m_sLod0.m_vSpine.front().m_fPercent;
    for (uint32_t i = 0; i < rSkin0.m_uiNumVertices; ++i)
    {
        SSkinVertexExtra& rExtra = rSkin0.m_pVertexExtras[i];
        const float p = rExtra.m_fBoneParameter;
        const SBone* pBone = p > 0.0f ? BoneAt(rLevel.m_vBones, fFirstStart, p, nullptr) : nullptr;
        rExtra.m_uiBoneId = pBone != nullptr ? static_cast<uint32_t>(pBone->m_nId) : uiParentBone;
    }
    if (pSkin1 == nullptr)
        return;
    for (uint32_t i = 0; i < pSkin1->m_uiNumVertices; ++i)
        pSkin1->m_pVertexExtras[i].m_uiBoneId =
            i < rSkin0.m_uiNumVertices ? rSkin0.m_pVertexExtras[i].m_uiBoneId : uiParentBone;
}

int32_t CBranchNode::GetBoneCount(int32_t /*nRow*/)
{
    if (m_bDeleted || m_bExcluded || IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()) ||
        GetValueBool(eDecoratorEnabled))
        return 0;
    return static_cast<int32_t>(m_sLod0.m_vBones.size());
}

int32_t CBranchNode::FindSpinePointAt(float fPosition, uint32_t /*uiSeedId*/)
{
    CNode* pParent = GetParentNode();
    if (GetValueBool(eDecoratorEnabled))
    {
        // A decorator has no bones of its own: its children hang from the bones of the branch it covers,
        // at the same length along both.
        CBranchNode* pCovered = dynamic_cast<CBranchNode*>(pParent);
        if (pCovered != nullptr && pCovered->m_sLod0.m_fLength > 0.0f)
        {
            const float x = fPosition * m_sLod0.m_fLength / pCovered->m_sLod0.m_fLength +
                            GetCommonEditFloat(eEditPosition);
            const int32_t nId = pCovered->FindSpinePointAt(x, m_uiSeedId);
            if (nId != 0)
                return nId;
        }
    }
    else if (fPosition > 0.0f)
    {
        const float fFirstStart = m_sLod0.m_vSpine.empty() ? 0.0f : m_sLod0.m_vSpine.front().m_fPercent;
        const SBone* pBone = BoneAt(m_sLod0.m_vBones, fFirstStart, fPosition, nullptr);
        if (pBone != nullptr && pBone->m_nId != 0)
            return pBone->m_nId;
    }
    return pParent != nullptr ? pParent->FindSpinePointAt(
                                    GetCommonEditFloat(eEditPosition) + m_fAbsoluteStartPercent, m_uiSeedId)
                              : 0;
}
