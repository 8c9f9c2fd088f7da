// Shaping helpers of the branch skin: an extension's normals bent away from its start axis, so that
// the joint with the branch it continues shades smoothly.

#include "generators/branch/BranchNode.h"

#include <algorithm>

namespace
{
constexpr int32_t c_nRecordExtensionNormalSmooth = 251;
} // namespace

void CBranchNode::SmoothExtensionNormals(SBranchLodData& rLevel)
{
    if (!IsExtensionNode())
        return;
    const float a = GetValueFloat(c_nRecordExtensionNormalSmooth);
    if (a == 0.0f)
        return;
    // The plane through the start across the start frame's forward axis.
    EyeVec3 N = m_matStartFrame.GetRow(2);
    if (N.Normalize() <= 0.0f)
        return;
    const EyeVec3 vStart = m_vecStart;
    CSkin& rSkin = rLevel.m_cSkin0;
    const std::vector<SSpinePoint>& vSpine = rLevel.m_vSpine;
    for (size_t i = 1; i < vSpine.size(); ++i)
    {
        const SSpinePoint& rPoint = vSpine[i];
        const float fWeight =
            std::clamp(GetCurveValue(c_nRecordExtensionNormalSmooth, rPoint.m_fPercent) * a, 0.0f, 1.0f);
        if (fWeight == 0.0f)
            continue;
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            SSkinVertex& rVertex = rSkin.m_pVertices[rPoint.m_nRingStart + k];
            const EyeVec3 vProjection = rVertex.m_vPosition - N * (rVertex.m_vPosition - vStart).Dot(N);
            EyeVec3 r = vProjection - vStart;
            if (r.Normalize() <= 0.0f)
                continue;
            const EyeVec3 n = rVertex.m_vNormal;
            const float w = fWeight * (n.Dot(r) + 1.0f) * 0.5f;
            EyeVec3 vNormal = n + (r - n) * w;
            if (vNormal.Normalize() > 0.0f)
                rVertex.m_vNormal = vNormal;
        }
    }
}
