// What other nodes read of a finished branch spine: the shape-control anchor that descendants
// measure their lengths against, and the spine's place and frame at a length fraction.

#include "generators/branch/BranchNode.h"

#include "model/graph/ForceObject.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"

#include <algorithm>
#include <cmath>

// Gives descendants the shape-control volume they measure their lengths against, and gives callers
// the place, frame and radius at a length fraction of the finished spine. The anchor, direction
// and size are stored on this node first. A descendant then climbs its parents in
// FindShapeControlOwner to the nearest branch with the flag set, and GetShapeControlDistance casts
// a ray from inside that volume to its surface. The flag, anchor and size must therefore be
// current before descendants ask. Distances of -1 mean that no limit was found.
void CBranchNode::ComputeShapeControlAnchor()
{
    // Cleared first, so that style 1 on an empty spine leaves the branch without control and the
    // search passes on to its ancestors.
    m_bHasShapeControl = false;
    const int32_t nStyle = GetValueChoice(eShapeControlStyle);
    if (nStyle == 2)
    {
        // Style 2 needs no anchor or size: its distance comes from rays against the meshes of the
        // bound forces.
        m_bHasShapeControl = true;
        return;
    }
    if (nStyle != 1 || m_vSpine.empty())
        return;
    m_bHasShapeControl = true;
    const float b = GetValueFloat(eShapeControlPosition);
    const float L = m_fSpineLength2;
    const SSpinePoint& rFirst = m_vSpine.front();
    const SSpinePoint& rLast = m_vSpine.back();
    if (b < 0.0f)
    {
        // Before the base, along the first point's axis.
        m_vShapeControlAnchor = rFirst.m_vPosition + rFirst.m_mOrientation.GetRow(2) * (b * L);
        // Outside the spine the direction carries a length. With b = -0.5 and L = 10 the anchor
        // lies 5 before the base and the direction is 5 long, ending on the first point.
        m_vShapeControlDirection = rFirst.m_mOrientation.GetRow(2) * (-b * L);
    }
    else if (b > 1.0f)
    {
        // Beyond the tip.
        m_vShapeControlAnchor = rLast.m_vPosition + rLast.m_mOrientation.GetRow(2) * ((b - 1.0f) * L);
        m_vShapeControlDirection = rLast.m_mOrientation.GetRow(2) * ((b - 1.0f) * L);
    }
    else
    {
        // The position counts spine points, not length: b = 0.25 on 11 points gives f = 2.5,
        // halfway between points 2 and 3. At b = 1 the second index runs past the end, hence the
        // clamped lookup.
        const float f = static_cast<float>(m_vSpine.size() - 1) * b;
        const int64_t i = EyeTruncToInt(f);
        const SSpinePoint& rA = GetSpinePointClamped(i, m_vSpine);
        const SSpinePoint& rB = GetSpinePointClamped(i + 1, m_vSpine);
        const float s = f - static_cast<float>(i);
        m_vShapeControlAnchor = rA.m_vPosition + (rB.m_vPosition - rA.m_vPosition) * s;
        EyeVec3 d =
            rA.m_mOrientation.GetRow(2) + (rB.m_mOrientation.GetRow(2) - rA.m_mOrientation.GetRow(2)) * s;
        // Two opposite axes can blend to a zero vector, which has no direction to normalize.
        if (d.Length() > 0.0f)
            d.Normalize();
        m_vShapeControlDirection = d;
    }
    m_fShapeControlSize =
        GetValueFloat(eShapeControlSizeAbsolute) + GetValueFloat(eShapeControlSizeRelative) * L;
}

bool CBranchNode::IsMagnetMode(const TGeneratorProperties& vGeneratorProperties)
{
    return ShapeControlAppliesToDescendants(vGeneratorProperties);
}

void CBranchNode::GetGraphMarkRule(const TGeneratorProperties& vGeneratorProperties, bool, bool& rbStart,
                                   bool& rbStop)
{
    // Reads the raw property records, as this has no node to ask; a record that is absent or null
    // counts as 0.
    auto Value = [&](int32_t nRecord) -> int32_t
    {
        const size_t n = static_cast<size_t>(nRecord);
        return n < vGeneratorProperties.size() && vGeneratorProperties[n] != nullptr
                   ? vGeneratorProperties[n]->GetInt()
                   : 0;
    };
    rbStart = Value(eShapeControlStyle) != 0;
    rbStop = Value(eSpineLengthStopShapeControl) != 0;
}

bool CBranchNode::CarriesGraphMark()
{
    return true;
}

namespace
{
constexpr int32_t c_nMessageNoShapeControl = 31;
} // namespace

float CBranchNode::GetShapeControlDistance(const EyeVec3& P, const EyeVec3& Q, const EyeVec3& D, float fScale,
                                           int32_t nLevelsBelow)
{
    // Above the deepest level of the shape-control depth the distance is shared out by the distribution.
    const int32_t g = m_pGenerator != nullptr ? m_pGenerator->m_nDepthBelow : 0;
    // With a depth of 3, nLevelsBelow 2 takes the whole distance, while 0 and 1 take the
    // distribution's share.
    const bool bDeepest = g < 1 || g == nLevelsBelow + 1;
    const float fDistribution = bDeepest ? 1.0f : GetValueFloat(eShapeControlDistribution);
    const int32_t nStyle = GetValueChoice(eShapeControlStyle);
    if (nStyle == 1)
    {
        const EyeVec3& C = m_vShapeControlAnchor;
        const EyeVec3& A = m_vShapeControlDirection;
        const float R = m_fShapeControlSize;
        const float d = m_fSpineLength2;
        float e = 1.0f;
        if (d > 0.0f)
        {
            const float fAxis = A.Dot(A);
            // Dividing by the squared length gives the true projection of Q for a direction of any
            // length. An axial offset of 3 on a spine of 12 reads the curve at 0.25, on either
            // side of the anchor.
            const float o = fAxis > 0.0f ? (Q - C).Dot(A) / fAxis : 0.0f;
            const float v = std::clamp((A * o).Length() / d, 0.0f, 1.0f);
            e = GetCurveValue(eShapeControlSizeAbsolute, v) *
                GetCurveValue(eShapeControlSizeAbsolute, (A.Dot(D) + 1.0f) * 0.5f);
        }
        const float Re = R * e;
        const float fOffset = (P - C).Length();
        if (fOffset > Re)
            return -1.0f;
        // Far intersection of the ray with the sphere around the anchor; D has to be a unit
        // vector. With the centre 3 ahead of P and a radius of 5, m = 3, fDisc = 25 and t = 8.
        const float m = (C - P).Dot(D);
        const float fDisc = m * m - (fOffset * fOffset - Re * Re);
        if (fDisc < 0.0f)
            return -1.0f;
        const float t = m + std::sqrt(fDisc);
        // The negated comparisons turn away NaN as well as zero and negative values.
        if (!(t > 0.0f) || !(R > 0.0f))
            return -1.0f;
        return t * fDistribution * fScale;
    }
    if (nStyle == 2)
    {
        // The first enabled force in list order that is hit decides, even if a later one is
        // nearer.
        for (const SNodeForce& rBinding : m_vForces)
        {
            if (rBinding.m_pForce == nullptr || !rBinding.IsEnabled(this, false))
                continue;
            EyeVec3 vPoint, vNormal;
            float t = 0.0f;
            if (rBinding.m_pForce->IntersectMeshRay(P, D, vPoint, vNormal, t))
                return t * fDistribution * fScale;
        }
        return -1.0f;
    }
    AddMessage(c_nMessageNoShapeControl);
    return -1.0f;
}

bool CBranchNode::FindShapeControlOwner(CBranchNode*& rpOwner, CNode*& rpChildOnPath, int32_t& rnLevelsBelow)
{
    if (GetValueBool(eSpineLengthStopShapeControl))
        return false;
    CNode* pChild = this;
    int32_t nLevels = 0;
    for (CNode* pAncestor = GetParentNode(); pAncestor != nullptr && pAncestor->IsBranchKind();
         pAncestor = pAncestor->GetParentNode())
    {
        CBranchNode* pBranch = static_cast<CBranchNode*>(pAncestor);
        // Tested before the stop flag, so a branch that stops inherited control can still control
        // its own descendants. The outputs are written only on success: for a controlling
        // grandparent the child on the path is the parent and the level count is 1.
        if (pBranch->m_bHasShapeControl)
        {
            rpOwner = pBranch;
            rpChildOnPath = pChild;
            rnLevelsBelow = nLevels;
            return true;
        }
        // A branch that stops shape control is not controlled itself, so the chain ends there.
        if (pBranch->GetValueBool(eSpineLengthStopShapeControl))
            return false;
        pChild = pBranch;
        ++nLevels;
    }
    return false;
}

bool CBranchNode::FindSpineFrameAt(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, uint32_t,
                                   int32_t& rnKind, float& rfRadius)
{
    rnKind = 16;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return false;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        // The tolerance lets a request for 1.0 still match a last point rounded to just below it;
        // a fraction clearly past the last point finds nothing.
        if (vSpine[i].m_fPercent < fPercent - 0.0000001f)
            continue;
        const SSpinePoint& A = GetSpinePointClamped(static_cast<int64_t>(i) - 1, vSpine);
        const SSpinePoint& B = vSpine[i];
        // For the first point A and B are the same, so s is 1 and the point's own values come back
        // instead of a division by zero.
        const float s =
            B.m_fPercent != A.m_fPercent ? (fPercent - A.m_fPercent) / (B.m_fPercent - A.m_fPercent) : 1.0f;
        rvPosition = A.m_vPosition + (B.m_vPosition - A.m_vPosition) * s;
        rfRadius = A.m_fRadius + (B.m_fRadius - A.m_fRadius) * s + 0.5f * m_fStartRadius;
        for (int e = 0; e < 9; ++e)
            rmatFrame[e] = A.m_mOrientation[e] + (B.m_mOrientation[e] - A.m_mOrientation[e]) * s;
        // Blending matrices element by element leaves axes that are neither unit length nor
        // perpendicular.
        rmatFrame.Orthonormalize();
        // A sunk branch answers the place it shows, not the one it grew from.
        const float fSink = GetEffectiveSink();
        if (fSink != 0.0f && vSpine.size() > 1)
            rvPosition -= vSpine[1].m_mOrientation.GetRow(2) * fSink;
        return true;
    }
    return false;
}
