// Single-triangle and single-strip cases of the stitch's join operations: the clearance cone of the parent
// cut, the seam copies of the child's cylindrical skin, and the zip of rings whose U wraps.

#include "generators/stitch/StitchJoin.h"

#include "model/geometry/Skin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The stitch at the origin looking up Z, radius 1, P1 at z = 1, clearance 1.2.
SStitchJoinFrame CaseFrame(float fSpread)
{
    SStitchJoinFrame s;
    s.m_fRadius = 1.0f;
    s.m_vP1 = EyeVec3(0, 0, 1);
    PlaneFromNormalAndPoint(s.m_aPlanes[0], EyeVec3(0, 0, 1), s.m_vP0);
    PlaneFromNormalAndPoint(s.m_aPlanes[1], EyeVec3(0, 0, 1), s.m_vP1);
    PlaneFromNormalAndPoint(s.m_aPlanes[2], EyeVec3(0, 0, -1), s.m_vP1);
    s.m_fHeight = 1.0f;
    s.m_fClearance = 1.2f;
    s.m_fSpread = fSpread;
    s.m_nWindMode = 9;
    return s;
}

SSkinVertex CaseVertex(const EyeVec3& p)
{
    SSkinVertex s;
    s.m_vPosition = p;
    s.m_vNormal = EyeVec3(p.x, p.y, 0.0f).Normalized();
    s.m_fLodDataW = 1.0f;
    return s;
}

void OneTriangle(CSkin& r, const EyeVec3& a, const EyeVec3& b, const EyeVec3& c)
{
    r.Reset();
    r.AppendVertices({CaseVertex(a), CaseVertex(b), CaseVertex(c)}, {0, 1, 2});
}

// A triangle at height 2 with one corner just outside the clearance radius (1.25 > 1.2): taken out of the
// parent only when the clearance widens into a cone (1.2 + 2 x 1.2 x 0.1 = 1.44 there), and then into no
// stitch skin; one wholly inside the cylinder goes to the region either way.
TEST(StitchJoinCases, ClearanceConeTakesTrianglesIntoNoSkin)
{
    struct SConeCase
    {
        const char* szName;
        float fSpread;
        float fOuterRadius;
        int nRemoved;
        uint32_t nRegionTriangles;
    };
    const SConeCase aCases[] = {
        {"outside the cylinder, no cone", 0.0f, 1.25f, 0, 0},
        {"outside the cylinder, inside the cone", 0.1f, 1.25f, 1, 0},
        {"outside the cone too", 0.1f, 1.5f, 0, 0},
        {"inside the cylinder", 0.0f, 1.1f, 1, 1},
    };
    for (const SConeCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CSkin cParent, cRegion, cPiece;
        // Below plane 1 in part, so that a triangle inside the cylinder is not wholly above it.
        OneTriangle(cParent, EyeVec3(0.2f, 0, 2), EyeVec3(c.fOuterRadius, 0, 2), EyeVec3(0, 0.5f, 0.5f));
        std::vector<EyeVec3> vCut;
        EXPECT_EQ(CutParentSide(CaseFrame(c.fSpread), cParent, cRegion, cPiece, vCut), c.nRemoved);
        EXPECT_EQ(cRegion.GetTriangleCount(), c.nRegionTriangles);
        const bool bDegenerate =
            cParent.m_pIndices[0] == 0 && cParent.m_pIndices[1] == 0 && cParent.m_pIndices[2] == 0;
        EXPECT_EQ(bDegenerate, c.nRemoved == 1);
    }
}

// A child triangle whose corners turn 0.95, 0.05 and 0.9 of a turn about the axis straddles the seam: it
// is replaced by a copy with (0.95, 1.05, 0.9) and one with (-0.05, 0.05, -0.1).
TEST(StitchJoinCases, ChildTriangleAcrossTheSeamIsCopiedToBothSides)
{
    auto At = [](float fTurn, float z)
    {
        const float a = fTurn * 6.2831853f;
        return EyeVec3(0.5f * std::cos(a), 0.5f * std::sin(a), z);
    };
    CSkin cChild, cBake;
    OneTriangle(cChild, At(0.95f, 0.3f), At(0.05f, 0.4f), At(0.9f, 0.6f));
    float afRange[6];
    BuildChildBakeSkin(CaseFrame(0.0f), cChild, cBake, afRange);
    ASSERT_EQ(cBake.GetTriangleCount(), 3u);
    EXPECT_EQ(cBake.m_pIndices[0] + cBake.m_pIndices[1] + cBake.m_pIndices[2], 0u);
    const float aafExpected[2][3] = {{0.95f, 1.05f, 0.9f}, {-0.05f, 0.05f, -0.1f}};
    for (uint32_t t = 0; t < 2; ++t)
        for (uint32_t n = 0; n < 3; ++n)
        {
            const uint32_t i = cBake.m_pIndices[3 * (t + 1) + n];
            EXPECT_NEAR(cBake.m_pVertexExtras[i].m_vTexCoords2.x, aafExpected[t][n], 1e-4f) << t << " " << n;
        }
    // t is the height fraction between P0 and P1.
    EXPECT_NEAR(cBake.m_pVertexExtras[cBake.m_pIndices[3]].m_vTexCoords2.y, 0.3f, 1e-5f);
}

// Two rings of four vertices whose U wraps from 0.9 to 0.1: the wrapped U reads as 1.1, so the strip
// advances in angular order, the upper ring first at equal steps, (a - 1) + (b - 1) triangles.
TEST(StitchJoinCases, ZipReadsWrappedTextureUInAngularOrder)
{
    const float afU[4] = {0.7f, 0.8f, 0.9f, 0.1f};
    std::vector<SSkinVertex> v;
    for (int nRing = 0; nRing < 2; ++nRing)
        for (int k = 0; k < 4; ++k)
        {
            SSkinVertex s;
            s.m_vPosition = EyeVec3(static_cast<float>(k), 0.0f, static_cast<float>(nRing));
            s.m_vTexCoords = EyeVec2(afU[k], static_cast<float>(nRing));
            v.push_back(s);
        }
    CSkin cBand;
    cBand.AppendVertices(v, {});
    std::vector<SSpinePoint> vSpine(2);
    vSpine[0].m_nRingStart = 0;
    vSpine[0].m_nRingCount = 4;
    vSpine[1].m_nRingStart = 4;
    vSpine[1].m_nRingCount = 4;
    ZipBandRings(vSpine, cBand);
    ASSERT_EQ(cBand.GetTriangleCount(), 6u);
    const std::vector<uint32_t> vExpected = {4, 0, 5, 5, 0, 1, 5, 1, 6, 6, 1, 2, 6, 2, 7, 7, 2, 3};
    EXPECT_EQ(std::vector<uint32_t>(cBand.m_pIndices, cBand.m_pIndices + cBand.m_uiNumIndices), vExpected);
    EXPECT_EQ(vSpine[0].m_uiFirstIndex, 0u);
}
} // namespace
