// A branch on a parent that adapts its children's skins pulls its base rings onto the parent's
// surface: by the parent's weight along the reach, keeping the blend share of the ring's own radius,
// from an earlier spine point where its own ray misses.

#include "tests/generators/branch/BranchTestSupport.h"

#include <cmath>

using namespace BranchTest;

namespace
{
// A parent whose surface is an upright cylinder of radius m_fRadius about the vertical line through
// m_vAxis; rays from above m_fMissAbove miss it.
class CSnapParent : public CBranchNode
{
  public:
    bool IsStitchAttached() override { return m_bAdapts; }
    bool GetStitchRange(float& rfBlend, float& rfReach, float& rfDistance) override
    {
        rfBlend = m_fBlend;
        rfReach = m_fReach;
        rfDistance = m_fLimit;
        return m_bAdapts;
    }
    float MapStitchPosition(float t) override { return t * t; }
    bool IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                       SSkinVertexExtra&, uint32_t, float, void*) override
    {
        if (vOrigin.z > m_fMissAbove)
            return false;
        const float ox = vOrigin.x - m_vAxis.x, oy = vOrigin.y - m_vAxis.y;
        const float a = vDirection.x * vDirection.x + vDirection.y * vDirection.y;
        const float b = 2.0f * (ox * vDirection.x + oy * vDirection.y);
        const float c = ox * ox + oy * oy - m_fRadius * m_fRadius;
        const float fDisc = b * b - 4.0f * a * c;
        if (a <= 0.0f || fDisc < 0.0f)
            return false;
        const float t = (-b + std::sqrt(fDisc)) / (2.0f * a);
        if (t <= 0.0f)
            return false;
        rsVertex.m_vPosition = vOrigin + vDirection * t;
        return true;
    }
    bool m_bAdapts = true;
    float m_fBlend = 0.0f;
    float m_fReach = 3.0f;
    float m_fLimit = 100.0f;
    float m_fMissAbove = 1e9f;
    float m_fRadius = 2.0f;
    EyeVec3 m_vAxis;
};

// Horizontal distance of a point from the vertical line through vAxis.
float RadialDistance(const EyeVec3& v, const EyeVec3& vAxis)
{
    return std::hypot(v.x - vAxis.x, v.y - vAxis.y);
}
} // namespace

TEST(BranchSnapSkin, BaseRingsMoveTowardTheParentsSurface)
{
    // An upright trunk 6 long of radius 1 whose spine and skin the child borrows.
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 6.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 4u);
    const EyeVec3 vAxis = vSpine.front().m_vPosition;
    for (const SSpinePoint& rPoint : vSpine)
        ASSERT_LT(RadialDistance(rPoint.m_vPosition, vAxis), 1e-3f);

    const struct
    {
        const char* m_szCase;
        bool m_bAdapts;
        float m_fBlend;
        float m_fReach;
        float m_fLimit;
        float m_fMissAbove;
        bool m_bMoves;
    } aCases[] = {
        {"pulled onto the surface", true, 0.0f, 3.0f, 100.0f, 1e9f, true},
        {"half the surface radius kept", true, 0.5f, 3.0f, 100.0f, 1e9f, true},
        {"earlier spine points hit", true, 0.0f, 3.0f, 100.0f, 0.5f, true},
        {"hits beyond the limit", true, 0.0f, 3.0f, 1.5f, 1e9f, false},
        {"no reach", true, 0.0f, 0.0f, 100.0f, 1e9f, false},
        {"parent does not adapt", false, 0.0f, 3.0f, 100.0f, 1e9f, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        CSnapParent cParent;
        cParent.m_bAdapts = c.m_bAdapts;
        cParent.m_fBlend = c.m_fBlend;
        cParent.m_fReach = c.m_fReach;
        cParent.m_fLimit = c.m_fLimit;
        cParent.m_fMissAbove = vAxis.z + c.m_fMissAbove;
        cParent.m_vAxis = vAxis;
        CBranchNode cChild;
        cParent.AddChild(&cChild, true);
        ASSERT_EQ(cChild.GetParentNode(), &cParent);
        cChild.m_sLod0.m_vSpine = vSpine;
        cChild.m_sLod0.m_cSkin0 = pTrunk->m_sLod0.m_cSkin0;
        cChild.SnapSkinToParent(cChild.m_sLod0);

        const CSkin& rBefore = pTrunk->m_sLod0.m_cSkin0;
        const CSkin& rAfter = cChild.m_sLod0.m_cSkin0;
        int nMoved = 0;
        for (const SSpinePoint& rPoint : vSpine)
        {
            const float d = rPoint.m_fDistance - vSpine.front().m_fDistance;
            const bool bInReach = c.m_fReach > 0.0f && d <= c.m_fReach;
            const float t = bInReach ? (d / c.m_fReach) * (d / c.m_fReach) : 0.0f;
            for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
            {
                const EyeVec3& a = rBefore.m_pVertices[rPoint.m_nRingStart + k].m_vPosition;
                const EyeVec3& b = rAfter.m_pVertices[rPoint.m_nRingStart + k].m_vPosition;
                if (!c.m_bMoves || !bInReach)
                {
                    EXPECT_EQ(a, b) << d << " " << k;
                    continue;
                }
                // Along the vertex's own radial line, toward the surface radius (less the blend share).
                const float r = RadialDistance(a, vAxis);
                const float fTarget = 2.0f * (1.0f - c.m_fBlend);
                EXPECT_NEAR(RadialDistance(b, vAxis), r + (fTarget - r) * t, 1e-3f) << d << " " << k;
                EXPECT_NEAR(b.z, a.z + (rPoint.m_vPosition.z - a.z) * t, 1e-3f);
                if ((a - b).Length() > 1e-4f)
                    ++nMoved;
            }
        }
        if (c.m_bMoves)
        {
            EXPECT_GT(nMoved, 0);
        }
    }
}
