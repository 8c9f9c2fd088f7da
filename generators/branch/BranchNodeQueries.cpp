// The branch's answers to the small questions the rest of the system asks a node: spine extents,
// surface area, radius along the spine, force alignment, and places and frames on its spine.

#include "generators/branch/BranchNode.h"

#include <cfloat>
#include <cmath>
#include <numbers>

float CBranchNode::GetEndPathValue()
{
    // An extension continues its parent's spine and answers for it.
    if (IsExtensionNode())
        if (CNode* pParent = GetParentNode())
            return pParent->GetEndPathValue();
    return GetSpineSpan();
}

float CBranchNode::GetSpineSpan()
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    return vSpine.empty() ? 0.0f : vSpine.back().m_fDistance - vSpine.front().m_fDistance;
}

float CBranchNode::GetSurfaceArea()
{
    // The spine taken as a chain of truncated cones.
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    float fArea = 0.0f;
    for (size_t i = 1; i < vSpine.size(); ++i)
        fArea += 2.0f * std::numbers::pi_v<float> * (vSpine[i - 1].m_fRadius + vSpine[i].m_fRadius) * 0.5f *
                 (vSpine[i].m_fDistance - vSpine[i - 1].m_fDistance);
    return fArea;
}

float CBranchNode::GetRadiusAt(float fPercent, uint32_t /*uiSeedId*/, float& rfSecond)
{
    // A hidden skin offers its children no radius.
    if ((m_sLod0.m_uFlags & 1u) != 0)
    {
        m_fParentRadius2 = 0.0f;
        return 0.0f;
    }
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        if (vSpine[i].m_fPercent < fPercent - 0.0000001f)
            continue;
        const SSpinePoint& A = vSpine[i > 0 ? i - 1 : 0];
        const SSpinePoint& B = vSpine[i];
        const float f =
            B.m_fPercent != A.m_fPercent ? (fPercent - A.m_fPercent) / (B.m_fPercent - A.m_fPercent) : 1.0f;
        rfSecond = (A.m_fUnscaledRadius + (B.m_fUnscaledRadius - A.m_fUnscaledRadius) * f) * 0.85f;
        return (A.m_fRadius + (B.m_fRadius - A.m_fRadius) * f) * 0.85f;
    }
    return 0.0f;
}

int32_t CBranchNode::GetForceAlignMode()
{
    return GetValueChoice(eForcesAlignStyle);
}

float CBranchNode::GetForceAlignStrength()
{
    return GetValueFloat(eForcesAlignAmount);
}

void CBranchNode::GetAlignmentAxes(EyeVec3& rvFirst, EyeVec3& rvSecond, int32_t& rnMode)
{
    CNode* pParent = GetParentNode();
    const bool bOnBranch = pParent != nullptr && pParent->IsBranchKind();
    rvFirst = bOnBranch ? EyeVec3(0.0f, 1.0f, 0.0f) : EyeVec3(0.0f, 0.0f, 1.0f);
    rvSecond = bOnBranch ? EyeVec3(0.0f, 0.0f, 1.0f) : EyeVec3(0.0f, 1.0f, 0.0f);
    rnMode = 2;
}

int32_t CBranchNode::FindSpineIndexNear(const EyeVec3& vPoint)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    int32_t nBest = 0;
    float fBest = FLT_MAX;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        const EyeVec3 d = vSpine[i].m_vPosition - vPoint;
        const float fDistance = d.Dot(d);
        if (fDistance < fBest)
        {
            fBest = fDistance;
            nBest = static_cast<int32_t>(i);
        }
    }
    return nBest;
}

void CBranchNode::GetStartAndDirection(EyeVec3& rvStart, EyeVec3& rvDirection)
{
    rvStart = m_vecStart;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        rvDirection = EyeVec3(1.0f, 1.0f, 1.0f);
    else
        rvDirection = vSpine[std::min<size_t>(1, vSpine.size() - 1)].m_mOrientation.GetRow(2);
}

EyeMatrix3 CBranchNode::GetEndFrame()
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    return vSpine.empty() ? m_matStartFrame : vSpine.front().m_mOrientation;
}

float CBranchNode::DistanceToSpine(const EyeVec3& vPoint)
{
    // The length fraction at the point of the spine polyline closest to vPoint.
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return 0.0f;
    float fBest = FLT_MAX;
    float fPercent = vSpine.front().m_fPercent;
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
    {
        const EyeVec3 a = vSpine[i].m_vPosition;
        const EyeVec3 ab = vSpine[i + 1].m_vPosition - a;
        const float fLength2 = ab.Dot(ab);
        const float t = fLength2 > 0.0f ? std::clamp((vPoint - a).Dot(ab) / fLength2, 0.0f, 1.0f) : 0.0f;
        const EyeVec3 d = a + ab * t - vPoint;
        const float fDistance = d.Dot(d);
        if (fDistance < fBest)
        {
            fBest = fDistance;
            fPercent = vSpine[i].m_fPercent + (vSpine[i + 1].m_fPercent - vSpine[i].m_fPercent) * t;
        }
    }
    return fPercent;
}
