// The cap's meshes on a trunk end: vertex and triangle counts by rings and lip segments, the flat fan,
// the lip rows, slope, thickness, spread, the lip-height messages and a mirrored cap.

#include "tests/generators/cap/CapTestSupport.h"

#include <cmath>
#include <cstring>

using namespace CapTest;

namespace
{
struct SCapCountCase
{
    int32_t nRings;
    int32_t nLip;
    // Expected counts for an end ring of N distinct vertices.
    bool bFlat;
};

class CapCounts : public ::testing::TestWithParam<SCapCountCase>
{
};

TEST_P(CapCounts, SurfaceAndLipFollowRingsAndSegments)
{
    const SCapCountCase& c = GetParam();
    SCapModel tree;
    SCapModel::SetCurve(tree.pCaps, "Segments:Rings", static_cast<float>(c.nRings));
    SCapModel::SetCurve(tree.pCaps, "Segments:Lip", static_cast<float>(c.nLip));
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pCaps->GetNodes().size(), 1u);
    CCapNode* pCap = tree.Cap();
    ASSERT_TRUE(pCap->m_bHasSkin);
    const uint32_t g = static_cast<uint32_t>(tree.End().m_nRingCount);
    ASSERT_GE(g, 4u);
    const uint32_t N = g - 1;
    // b rings: the outer ones of N vertices and the centre.
    const uint32_t b = c.bFlat ? 2u : static_cast<uint32_t>(c.nRings + 1);
    const CSkin& rSurface = pCap->m_sLod0.m_cSurface;
    EXPECT_EQ(rSurface.m_uiNumVertices, (b - 1) * N + 1);
    const uint32_t uiTriangles = c.bFlat ? N - 2 : 2 * N * (b - 2) + N;
    EXPECT_EQ(rSurface.GetTriangleCount(), uiTriangles);
    EXPECT_TRUE(BranchTest::IndicesInside(rSurface));
    // No degenerate triangle.
    for (uint32_t t = 0; t < rSurface.m_uiNumIndices; t += 3)
    {
        const uint32_t* i = rSurface.m_pIndices + t;
        EXPECT_TRUE(i[0] != i[1] && i[1] != i[2] && i[0] != i[2]) << t;
    }
    const CSkin& rLip = pCap->m_sLod0.m_cLip;
    EXPECT_EQ(rLip.m_uiNumVertices, g * static_cast<uint32_t>(c.nLip + 1));
    EXPECT_EQ(rLip.GetTriangleCount(), 2 * (g - 1) * static_cast<uint32_t>(c.nLip));
    EXPECT_TRUE(BranchTest::IndicesInside(rLip));
}

INSTANTIATE_TEST_SUITE_P(Cases, CapCounts,
                         ::testing::Values(SCapCountCase{0, 1, true}, SCapCountCase{1, 1, false},
                                           SCapCountCase{2, 1, false}, SCapCountCase{3, 2, false},
                                           SCapCountCase{5, 4, false}));

TEST(CapSurface, RingsCloseTheEndRingAndFaceAlongTheBranch)
{
    SCapModel tree;
    SCapModel::SetCurve(tree.pCaps, "Segments:Rings", 3.0f);
    SCapModel::SetCurve(tree.pCaps, "Cap:Slope", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CCapNode* pCap = tree.Cap();
    ASSERT_NE(pCap, nullptr);
    const SSpinePoint& E = tree.End();
    const EyeVec3 A = E.m_mOrientation.GetRow(2).Normalized();
    const CSkin& rSurface = pCap->m_sLod0.m_cSurface;
    const CSkin& rParent = tree.Trunk()->m_sLod0.m_cSkin0;
    const uint32_t N = static_cast<uint32_t>(E.m_nRingCount - 1);
    // Ring 0 lies on the branch's end ring; the centre on the end point; the flat disc faces along A.
    for (uint32_t k = 0; k < N; ++k)
    {
        const EyeVec3 vRing = rParent.m_pVertices[static_cast<uint32_t>(E.m_nRingStart) + k].m_vPosition;
        EXPECT_LT((rSurface.m_pVertices[k].m_vPosition - vRing).Length(), 1e-4f) << k;
    }
    const SSkinVertex& rCentre = rSurface.m_pVertices[rSurface.m_uiNumVertices - 1];
    EXPECT_LT((rCentre.m_vPosition - E.m_vPosition).Length(), 1e-4f);
    EXPECT_NEAR(rCentre.m_vTexCoords.x, 0.5f, 1e-5f);
    EXPECT_NEAR(rCentre.m_vTexCoords.y, 0.5f, 1e-5f);
    for (uint32_t i = 0; i < rSurface.m_uiNumVertices; ++i)
        EXPECT_GT(rSurface.m_pVertices[i].m_vNormal.Dot(A), 0.99f) << i;
    // Triangles wind so that their geometric normal agrees with the vertex normals.
    for (uint32_t t = 0; t < rSurface.m_uiNumIndices; t += 3)
    {
        const EyeVec3 p0 = rSurface.m_pVertices[rSurface.m_pIndices[t]].m_vPosition;
        const EyeVec3 p1 = rSurface.m_pVertices[rSurface.m_pIndices[t + 1]].m_vPosition;
        const EyeVec3 p2 = rSurface.m_pVertices[rSurface.m_pIndices[t + 2]].m_vPosition;
        EXPECT_GT((p1 - p0).Cross(p2 - p0).Dot(A), 0.0f) << t;
    }
}

struct SCapShapeCase
{
    const char* szName;
    float fSlope;
    float fOffset;
    float fThickness;
};

class CapShape : public ::testing::TestWithParam<SCapShapeCase>
{
};

// Centre height |S R| / 2 + offset R; the highest rim point where cos(theta + phi) is 1 for a positive
// slope and -1 for a negative one; a full lip thickness pulls the surface onto the axis.
TEST_P(CapShape, SlopeOffsetAndThicknessMoveTheSurface)
{
    const SCapShapeCase& c = GetParam();
    SCapModel tree;
    SCapModel::SetCurve(tree.pCaps, "Segments:Rings", 2.0f);
    SCapModel::SetCurve(tree.pCaps, "Cap:Slope", c.fSlope);
    SCapModel::SetCurve(tree.pCaps, "Cap:Offset", c.fOffset);
    SCapModel::SetCurve(tree.pCaps, "Cap:Lip:Thickness", c.fThickness);
    ASSERT_TRUE(tree.Compute());
    CCapNode* pCap = tree.Cap();
    ASSERT_NE(pCap, nullptr);
    const SSpinePoint& E = tree.End();
    const EyeVec3 A = E.m_mOrientation.GetRow(2).Normalized();
    const EyeVec3 C = E.m_vPosition;
    const float R = E.m_fRadius;
    const CSkin& rSurface = pCap->m_sLod0.m_cSurface;
    const uint32_t N = static_cast<uint32_t>(E.m_nRingCount - 1);
    const EyeVec3 vCentre = rSurface.m_pVertices[rSurface.m_uiNumVertices - 1].m_vPosition;
    EXPECT_NEAR(Height(vCentre, C, A), std::fabs(c.fSlope * R) * 0.5f + c.fOffset * R, 1e-4f);
    uint32_t uiHighest = 0;
    for (uint32_t k = 1; k < N; ++k)
        if (Height(rSurface.m_pVertices[k].m_vPosition, C, A) >
            Height(rSurface.m_pVertices[uiHighest].m_vPosition, C, A) + 1e-6f)
            uiHighest = k;
    const float fExpectedHighest = c.fSlope >= 0.0f ? 0.0f : static_cast<float>(N) * 0.5f;
    if (c.fSlope != 0.0f)
    {
        EXPECT_NEAR(static_cast<float>(uiHighest), fExpectedHighest, 0.51f);
    }
    const CSkin& rParent = tree.Trunk()->m_sLod0.m_cSkin0;
    for (uint32_t k = 0; k < N; ++k)
    {
        const EyeVec3 vRing = rParent.m_pVertices[static_cast<uint32_t>(E.m_nRingStart) + k].m_vPosition;
        const float fRadial = RadialDistance(rSurface.m_pVertices[k].m_vPosition, C, A);
        EXPECT_NEAR(fRadial, RadialDistance(vRing, C, A) * (1.0f - c.fThickness), 1e-4f) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CapShape,
    ::testing::Values(SCapShapeCase{"Up", 0.5f, 0.0f, 0.0f}, SCapShapeCase{"Down", -0.5f, 0.0f, 0.0f},
                      SCapShapeCase{"Offset", 0.0f, 0.4f, 0.0f}, SCapShapeCase{"HalfThick", 0.0f, 0.0f, 0.5f},
                      SCapShapeCase{"Collapsed", 0.5f, 0.2f, 1.0f}),
    [](const ::testing::TestParamInfo<SCapShapeCase>& info) { return info.param.szName; });

// Lip rows run from the branch ring (row 0) to the surface rim (row X): evenly without a height, bulged
// along the branch direction with one.
TEST(CapLip, RowsLeadFromTheBranchRingToTheRim)
{
    for (float fHeight : {0.0f, 1.0f})
    {
        SCOPED_TRACE(fHeight);
        SCapModel tree;
        SCapModel::SetCurve(tree.pCaps, "Segments:Lip", 4.0f);
        SCapModel::SetCurve(tree.pCaps, "Cap:Lip:Thickness", 0.5f);
        SCapModel::SetCurve(tree.pCaps, "Cap:Offset", 0.5f);
        SCapModel::SetCurve(tree.pCaps, "Cap:Slope", 0.0f);
        SCapModel::SetCurve(tree.pCaps, "Cap:Lip:Height", fHeight);
        ASSERT_TRUE(tree.Compute());
        CCapNode* pCap = tree.Cap();
        ASSERT_NE(pCap, nullptr);
        const SSpinePoint& E = tree.End();
        const CSkin& rLip = pCap->m_sLod0.m_cLip;
        const CSkin& rSurface = pCap->m_sLod0.m_cSurface;
        const CSkin& rParent = tree.Trunk()->m_sLod0.m_cSkin0;
        const uint32_t g = static_cast<uint32_t>(E.m_nRingCount);
        ASSERT_EQ(rLip.m_uiNumVertices, 5 * g);
        const EyeVec3 A = E.m_mOrientation.GetRow(2).Normalized();
        float fLargestBulge = 0.0f;
        for (uint32_t l = 0; l < g; ++l)
        {
            const EyeVec3 vRing = rParent.m_pVertices[static_cast<uint32_t>(E.m_nRingStart) + l].m_vPosition;
            const EyeVec3 vRim = rSurface.m_pVertices[l + 1 == g ? 0 : l].m_vPosition;
            EXPECT_LT((rLip.m_pVertices[l].m_vPosition - vRing).Length(), 1e-4f);
            EXPECT_LT((rLip.m_pVertices[4 * g + l].m_vPosition - vRim).Length(), 1e-4f);
            for (uint32_t row = 1; row < 4; ++row)
            {
                const EyeVec3 vEven = vRing + (vRim - vRing) * (static_cast<float>(row) / 4.0f);
                const EyeVec3 d = rLip.m_pVertices[row * g + l].m_vPosition - vEven;
                if (fHeight == 0.0f)
                {
                    EXPECT_LT(d.Length(), 1e-4f) << row;
                }
                fLargestBulge = std::max(fLargestBulge, d.Dot(A));
            }
        }
        if (fHeight > 0.0f)
        {
            EXPECT_GT(fLargestBulge, 0.05f * E.m_fRadius);
        }
        // The round default profile is 0 at both ends: no message.
        EXPECT_FALSE(BranchTest::HasMessage(tree.pCaps, pCap, 93));
        EXPECT_FALSE(BranchTest::HasMessage(tree.pCaps, pCap, 94));
    }
}

TEST(CapLip, AHeightProfileOffTheEndsRaisesBothMessages)
{
    SCapModel tree;
    SCapModel::SetCurve(tree.pCaps, "Cap:Lip:Thickness", 0.5f);
    SCapModel::SetCurve(tree.pCaps, "Cap:Lip:Height", 1.0f);
    CSplineProperty* pHeight = SCapModel::Curve(tree.pCaps, "Cap:Lip:Height");
    ASSERT_NE(pHeight->m_pProfileCurve, nullptr);
    pHeight->m_pProfileCurve->SetPreset(KindCurvePreset("Max"));
    tree.pCaps->EyePropertyContainer::Update();
    ASSERT_TRUE(tree.Compute());
    CCapNode* pCap = tree.Cap();
    ASSERT_NE(pCap, nullptr);
    EXPECT_TRUE(BranchTest::HasMessage(tree.pCaps, pCap, 93));
    EXPECT_TRUE(BranchTest::HasMessage(tree.pCaps, pCap, 94));

    // Without thickness the bulge is 0 and nothing is reported.
    SCapModel::SetCurve(tree.pCaps, "Cap:Lip:Thickness", 0.0f);
    ASSERT_TRUE(tree.Compute());
    EXPECT_FALSE(BranchTest::HasMessage(tree.pCaps, tree.Cap(), 93));
    EXPECT_FALSE(BranchTest::HasMessage(tree.pCaps, tree.Cap(), 94));
}

// Spread widens vertices above the branch end; spread 0 or no height leaves them where they were.
TEST(CapSpread, WidensWhatRisesAboveTheEnd)
{
    struct SSpreadCase
    {
        float fSpread;
        float fOffset;
        bool bWider;
    };
    const SSpreadCase aCases[] = {{0.0f, 0.5f, false}, {1.0f, 0.0f, false}, {1.0f, 0.5f, true}};
    for (const SSpreadCase& c : aCases)
    {
        SCOPED_TRACE(c.fSpread);
        SCOPED_TRACE(c.fOffset);
        float afRadial[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            SCapModel tree;
            SCapModel::SetCurve(tree.pCaps, "Cap:Slope", 0.0f);
            SCapModel::SetCurve(tree.pCaps, "Cap:Offset", c.fOffset);
            SCapModel::SetCurve(tree.pCaps, "Cap:Spread", i == 0 ? 0.0f : c.fSpread);
            ASSERT_TRUE(tree.Compute());
            CCapNode* pCap = tree.Cap();
            ASSERT_NE(pCap, nullptr);
            const SSpinePoint& E = tree.End();
            const EyeVec3 A = E.m_mOrientation.GetRow(2).Normalized();
            afRadial[i] =
                RadialDistance(pCap->m_sLod0.m_cSurface.m_pVertices[0].m_vPosition, E.m_vPosition, A);
        }
        if (c.bWider)
        {
            EXPECT_GT(afRadial[1], afRadial[0] * 1.01f);
        }
        else
        {
            EXPECT_NEAR(afRadial[1], afRadial[0], 1e-5f);
        }
    }
}

// A cap on the parent's separate spine end (-5) is mirrored: normals negated, windings reversed.
TEST(CapMirror, FlipsNormalsAndWinding)
{
    CSkin aSurfaces[2];
    for (int i = 0; i < 2; ++i)
    {
        SCapModel tree;
        SCapModel::SetCurve(tree.pCaps, "Segments:Rings", 2.0f);
        ASSERT_TRUE(tree.Compute());
        CCapNode* pCap = tree.Cap();
        ASSERT_NE(pCap, nullptr);
        if (i == 1)
        {
            // The separate spine at the place of the main one: only the mirroring differs.
            CBranchNode* pTrunk = static_cast<CBranchNode*>(pCap->GetParentNode());
            pTrunk->m_sLod0.m_vReversedSpine = pTrunk->m_sLod0.m_vSpine;
            pCap->m_nPlacementCode = -5;
            pCap->ComputeNode();
            pCap->ComputeGeometry();
        }
        EXPECT_EQ(pCap->IsMirrored(), i == 1);
        aSurfaces[i] = pCap->m_sLod0.m_cSurface;
    }
    ASSERT_EQ(aSurfaces[0].m_uiNumIndices, aSurfaces[1].m_uiNumIndices);
    ASSERT_EQ(aSurfaces[0].m_uiNumVertices, aSurfaces[1].m_uiNumVertices);
    for (uint32_t v = 0; v < aSurfaces[0].m_uiNumVertices; ++v)
        EXPECT_LT((aSurfaces[0].m_pVertices[v].m_vNormal + aSurfaces[1].m_pVertices[v].m_vNormal).Length(),
                  1e-5f);
    for (uint32_t t = 0; t < aSurfaces[0].m_uiNumIndices; t += 3)
    {
        const uint32_t* a = aSurfaces[0].m_pIndices + t;
        const uint32_t* b = aSurfaces[1].m_pIndices + t;
        // Same triangle, other orientation.
        const bool bReversed = (a[0] == b[0] && a[1] == b[2] && a[2] == b[1]) ||
                               (a[0] == b[2] && a[1] == b[1] && a[2] == b[0]) ||
                               (a[0] == b[1] && a[1] == b[0] && a[2] == b[2]);
        EXPECT_TRUE(bReversed) << t;
    }
}

// A cap on the separate spine (-5) closes that spine's end: moving the separate spine's last point moves
// the cap's surface with it, while the main spine's end leaves it alone; without a separate spine the
// cap closes the main spine.
TEST(CapSeparateSpine, ClosesTheEndOfTheSeparateSpine)
{
    const EyeVec3 vShift(0.0f, 0.0f, 0.25f);
    struct SSeparateCase
    {
        bool bHasSeparate;
        int16_t nIndex;
        bool bMoves;
    };
    const SSeparateCase aCases[] = {{true, -5, true}, {true, 0, false}, {false, -5, false}};
    for (const SSeparateCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bHasSeparate << " " << c.nIndex);
        SCapModel tree;
        SCapModel::SetCurve(tree.pCaps, "Segments:Rings", 2.0f);
        ASSERT_TRUE(tree.Compute());
        CCapNode* pCap = tree.Cap();
        ASSERT_NE(pCap, nullptr);
        CBranchNode* pTrunk = static_cast<CBranchNode*>(pCap->GetParentNode());
        std::vector<SSpinePoint>& vSeparate = pTrunk->m_sLod0.m_vReversedSpine;
        vSeparate.clear();
        if (c.bHasSeparate)
            vSeparate = pTrunk->m_sLod0.m_vSpine;
        pCap->m_nPlacementCode = c.nIndex;
        pCap->ComputeNode();
        pCap->ComputeGeometry();
        const CSkin cBefore = pCap->m_sLod0.m_cSurface;
        ASSERT_GT(cBefore.m_uiNumVertices, 0u);
        if (c.bHasSeparate)
            vSeparate.back().m_vPosition += vShift;
        pCap->ComputeGeometry();
        const CSkin& rAfter = pCap->m_sLod0.m_cSurface;
        ASSERT_EQ(rAfter.m_uiNumVertices, cBefore.m_uiNumVertices);
        bool bAnyMoved = false;
        for (uint32_t v = 0; v < rAfter.m_uiNumVertices; ++v)
        {
            const EyeVec3 d = rAfter.m_pVertices[v].m_vPosition - cBefore.m_pVertices[v].m_vPosition;
            if (d.Length() > 1e-5f)
                bAnyMoved = true;
            // Nothing moves further than the spine end did.
            EXPECT_LE(d.Length(), vShift.Length() + 1e-4f) << v;
        }
        EXPECT_EQ(bAnyMoved, c.bMoves);
    }
}

// The mirrored state follows the parent's, is always set for the separate spine (-5), and stays as it
// was without a parent.
TEST(CapMirror, FollowsTheParentAndTheSeparateSpine)
{
    struct SMirrorCase
    {
        bool bParentMirrored;
        int16_t nIndex;
        bool bExpected;
    };
    const SMirrorCase aCases[] = {{false, 0, false}, {true, 0, true}, {false, -5, true}, {true, -5, true}};
    for (const SMirrorCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bParentMirrored << " " << c.nIndex);
        SCapModel tree;
        ASSERT_TRUE(tree.Compute());
        CCapNode* pCap = tree.Cap();
        ASSERT_NE(pCap, nullptr);
        pCap->GetParentNode()->SetMirrored(c.bParentMirrored);
        pCap->SetMirrored(!c.bExpected);
        pCap->m_nPlacementCode = c.nIndex;
        pCap->ComputeNode();
        EXPECT_EQ(pCap->IsMirrored(), c.bExpected);
    }
    for (bool bBefore : {false, true})
    {
        CCapNode cOrphan;
        cOrphan.SetMirrored(bBefore);
        cOrphan.m_nPlacementCode = -5;
        cOrphan.ComputeNode();
        EXPECT_EQ(cOrphan.IsMirrored(), bBefore);
        EXPECT_TRUE(cOrphan.m_bValidPosition);
    }
}

// A cap asks its branch for the spine its attachment index names: the branch has its own spine only
// (index 0), so a cap on an additional spine the branch does not have stays empty.
TEST(CapAttachment, AnAdditionalSpineTheBranchLacksLeavesTheCapEmpty)
{
    for (int16_t nIndex : {int16_t(0), int16_t(1), int16_t(2)})
    {
        SCOPED_TRACE(nIndex);
        SCapModel tree;
        ASSERT_TRUE(tree.Compute());
        CCapNode* pCap = tree.Cap();
        ASSERT_NE(pCap, nullptr);
        pCap->m_nPlacementCode = nIndex;
        pCap->ComputeNode();
        pCap->ComputeGeometry();
        EXPECT_EQ(pCap->m_bHasSkin, nIndex == 0);
        EXPECT_EQ(pCap->m_sLod0.IsEmpty(), nIndex != 0);
        std::vector<SSpinePoint>* pSpine = nullptr;
        bool bThin = true;
        bool bBroken = true;
        EXPECT_EQ(pCap->GetParentNode()->GetExtensionCandidate(nIndex, pSpine, bThin, bBroken), nIndex == 0);
        EXPECT_EQ(pSpine != nullptr, nIndex == 0);
        EXPECT_FALSE(bThin);
        EXPECT_FALSE(bBroken);
    }
}
} // namespace

namespace
{
// A branch whose last spine segment has no length: the cap reads the segment before it for its lip, and
// leaves the branch's spine exactly as it was (siblings and later generators read it too).
TEST(CapLip, NeverWritesTheParentSpine)
{
    SCapModel tree;
    SCapModel::SetCurve(tree.pCaps, "Segments:Lip", 3.0f);
    ASSERT_TRUE(tree.Compute());
    std::vector<SSpinePoint>& vSpine = tree.Trunk()->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 3u);
    vSpine.back().m_fDistance = vSpine[vSpine.size() - 2].m_fDistance;
    const std::vector<SSpinePoint> vBefore = vSpine;
    CCapNode* pCap = tree.Cap();
    ASSERT_NE(pCap, nullptr);
    pCap->ComputeNode();
    pCap->ComputeGeometry();
    EXPECT_TRUE(pCap->m_bHasSkin);
    EXPECT_GT(pCap->m_sLod0.m_cLip.m_uiNumIndices, 0u);
    ASSERT_EQ(vSpine.size(), vBefore.size());
    for (size_t i = 0; i < vSpine.size(); ++i)
        EXPECT_EQ(std::memcmp(&vSpine[i], &vBefore[i], sizeof(SSpinePoint)), 0) << i;

    // The point before the flat segment stands in for the end: the lip's first row is its ring.
    const SSpinePoint& rStandIn = vSpine[vSpine.size() - 2];
    const uint32_t g = static_cast<uint32_t>(vSpine.back().m_nRingCount);
    ASSERT_NE(rStandIn.m_nRingStart, vSpine.back().m_nRingStart);
    ASSERT_EQ(static_cast<uint32_t>(rStandIn.m_nRingCount), g);
    const CSkin& rParent = tree.Trunk()->m_sLod0.m_cSkin0;
    const CSkin& rLip = pCap->m_sLod0.m_cLip;
    ASSERT_EQ(rLip.m_uiNumVertices, 4 * g);
    for (uint32_t l = 0; l < g; ++l)
    {
        const EyeVec3 vRing = rParent.m_pVertices[static_cast<uint32_t>(rStandIn.m_nRingStart) + l].m_vPosition;
        EXPECT_LT((rLip.m_pVertices[l].m_vPosition - vRing).Length(), 1e-4f) << l;
    }
}

// The spread measures heights from the stand-in end too: every vertex moves away from its axis by the
// spread curve at its height above that point.
TEST(CapLip, SpreadOnAFlatLastSegmentMeasuresFromTheStandIn)
{
    struct SSpreadRun
    {
        std::vector<EyeVec3> vPositions; // lip, then surface
        SSpinePoint sStandIn;
        float fSpread = 0.0f;
    };
    auto Run = [](float fSpread, SSpreadRun& rRun, CCapNode*& rpCap, SCapModel& tree)
    {
        SCapModel::SetCurve(tree.pCaps, "Cap:Slope", 0.0f);
        SCapModel::SetCurve(tree.pCaps, "Cap:Offset", 0.5f);
        SCapModel::SetCurve(tree.pCaps, "Cap:Spread", fSpread);
        CSplineProperty* pSpread = SCapModel::Curve(tree.pCaps, "Cap:Spread");
        ASSERT_NE(pSpread->m_pProfileCurve, nullptr);
        pSpread->m_pProfileCurve->SetPreset(KindCurvePreset("Linear growth"));
        tree.pCaps->EyePropertyContainer::Update();
        ASSERT_TRUE(tree.Compute());
        std::vector<SSpinePoint>& vSpine = tree.Trunk()->m_sLod0.m_vSpine;
        ASSERT_GE(vSpine.size(), 3u);
        vSpine.back().m_fDistance = vSpine[vSpine.size() - 2].m_fDistance;
        rRun.sStandIn = vSpine[vSpine.size() - 2];
        rpCap = tree.Cap();
        ASSERT_NE(rpCap, nullptr);
        rpCap->ComputeNode();
        rpCap->ComputeGeometry();
        rRun.fSpread = fSpread * (rpCap->GetValueFloat(CCapNode::eLipHeight) +
                                  rpCap->GetValueFloat(CCapNode::eOffset));
        for (const CSkin* pSkin : {&rpCap->m_sLod0.m_cLip, &rpCap->m_sLod0.m_cSurface})
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                rRun.vPositions.push_back(pSkin->m_pVertices[i].m_vPosition);
    };
    SSpreadRun aRuns[2];
    SCapModel trees[2];
    CCapNode* apCaps[2] = {};
    Run(0.0f, aRuns[0], apCaps[0], trees[0]);
    Run(1.0f, aRuns[1], apCaps[1], trees[1]);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(aRuns[0].vPositions.size(), aRuns[1].vPositions.size());
    ASSERT_FALSE(aRuns[0].vPositions.empty());
    ASSERT_GT(aRuns[1].fSpread, 0.0f);

    const EyeVec3 A = aRuns[0].sStandIn.m_mOrientation.GetRow(2).Normalized();
    const EyeVec3 C = aRuns[0].sStandIn.m_vPosition;
    float fMax = 0.0f;
    for (const EyeVec3& v : aRuns[0].vPositions)
        fMax = std::max(fMax, Height(v, C, A));
    ASSERT_GT(fMax, 0.0f);
    int nMoved = 0;
    for (size_t i = 0; i < aRuns[0].vPositions.size(); ++i)
    {
        const EyeVec3& v = aRuns[0].vPositions[i];
        const float h = Height(v, C, A);
        const EyeVec3 vRadial = (v - C) - A * h;
        const EyeVec3 vExpected =
            v + vRadial * (apCaps[1]->GetCurveValue(CCapNode::eSpread, h / fMax) * aRuns[1].fSpread * 0.5f);
        EXPECT_LT((aRuns[1].vPositions[i] - vExpected).Length(), 1e-4f) << i;
        nMoved += (aRuns[1].vPositions[i] - v).Length() > 1e-3f ? 1 : 0;
    }
    EXPECT_GT(nMoved, 0);
}
} // namespace
