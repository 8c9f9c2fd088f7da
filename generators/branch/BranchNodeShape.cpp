// What other nodes read of a finished branch spine: the shape-control anchor that descendants
// measure their lengths against, and the spine's place and frame at a length fraction.

#include "generators/branch/BranchNode.h"

#include <algorithm>
#include <cmath>

void CBranchNode::ComputeShapeControlAnchor()
{
    m_bHasShapeControl = false;
    const int32_t nStyle = GetValueChoice(eShapeControlStyle);
    if (nStyle == 2)
    {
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
        const size_t n = m_vSpine.size();
        const float f = static_cast<float>(n - 1) * b;
        const size_t i = std::min(static_cast<size_t>(f), n - 1);
        const size_t j = std::min(n - 1, i + 1);
        const float s = f - static_cast<float>(i);
        m_vShapeControlAnchor =
            m_vSpine[i].m_vPosition + (m_vSpine[j].m_vPosition - m_vSpine[i].m_vPosition) * s;
        EyeVec3 d = m_vSpine[i].m_mOrientation.GetRow(2) +
                    (m_vSpine[j].m_mOrientation.GetRow(2) - m_vSpine[i].m_mOrientation.GetRow(2)) * s;
        if (d.Length() > 0.0f)
            d.Normalize();
        m_vShapeControlDirection = d;
    }
    m_fShapeControlSize =
        GetValueFloat(eShapeControlSizeAbsolute) + GetValueFloat(eShapeControlSizeRelative) * L;
}

bool CBranchNode::FindSpineFrameAt(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    if (vSpine.empty())
        return false;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        if (vSpine[i].m_fPercent < fPercent - 0.0000001f)
            continue;
        const SSpinePoint& A = vSpine[i > 0 ? i - 1 : 0];
        const SSpinePoint& B = vSpine[i];
        const float s =
            B.m_fPercent != A.m_fPercent ? (fPercent - A.m_fPercent) / (B.m_fPercent - A.m_fPercent) : 1.0f;
        rvPosition = A.m_vPosition + (B.m_vPosition - A.m_vPosition) * s;
        for (int e = 0; e < 9; ++e)
            rmatFrame[e] = A.m_mOrientation[e] + (B.m_mOrientation[e] - A.m_mOrientation[e]) * s;
        rmatFrame.Orthonormalize();
        // A sunk branch answers the place it shows, not the one it grew from.
        const float fSink = GetEffectiveSink();
        if (fSink != 0.0f && vSpine.size() > 1)
            rvPosition -= vSpine[1].m_mOrientation.GetRow(2) * fSink;
        return true;
    }
    return false;
}
