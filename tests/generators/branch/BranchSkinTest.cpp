// The regular branch skin: ring and index counts for a table of segment settings with and without
// quads, quads between rings of different counts, normals of a straight branch, texture coordinates at
// the ring seams, finite V at a zero start radius, and the same geometry on every run and thread count.

#include "tests/generators/branch/BranchTestSupport.h"

#include <omp.h>

#include <cmath>

using namespace BranchTest;

namespace
{
// Round rings: no flares at the base, no displacement.
void MakeRingsRound(SBranchModel& rTree)
{
    SBranchModel::SetCurve(rTree.pTrunks, "Displacement:Flares:Radius", 0.0f);
    SBranchModel::SetCurve(rTree.pTrunks, "Displacement:Amount", 0.0f);
}

struct SCountCase
{
    int nLengthSegments;
    int nRadialSegments;
    bool bQuads;
};

class BranchSkinCounts : public ::testing::TestWithParam<SCountCase>
{
};

// A branch of straight, untapered rings: every ring gets Radial + 1 vertices, every band 2 (n - 1)
// triangles, or n - 1 quads.
TEST_P(BranchSkinCounts, MatchTheRingAndBandFormulas)
{
    const SCountCase c = GetParam();
    SBranchModel tree;
    tree.model.m_bUseQuadsForBranches = c.bQuads;
    SBranchModel::SetCurve(tree.pTrunks, "Segments:Length:Absolute", static_cast<float>(c.nLengthSegments));
    SBranchModel::SetCurve(tree.pTrunks, "Segments:Length: + Relative", 0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial:Absolute", static_cast<float>(c.nRadialSegments));
    SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial: + Relative", 0.0f);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const SBranchLodData& rLevel = pTrunk->m_sLod0;
    const uint32_t n = static_cast<uint32_t>(std::max(c.nRadialSegments + 1, 4));
    const uint32_t nRings = static_cast<uint32_t>(c.nLengthSegments + 1);
    ASSERT_EQ(rLevel.m_vSpine.size(), nRings);
    for (const SSpinePoint& rPoint : rLevel.m_vSpine)
        EXPECT_EQ(rPoint.m_nRingCount, static_cast<int32_t>(n));
    const CSkin& rSkin = rLevel.m_cSkin0;
    EXPECT_EQ(rSkin.m_uiNumVertices, nRings * n);
    EXPECT_EQ(rSkin.m_uiNumIndices, 6u * (n - 1) * (nRings - 1));
    EXPECT_EQ(rSkin.m_uiNumQuadIndices, c.bQuads ? 4u * (n - 1) * (nRings - 1) : 0u);
    EXPECT_TRUE(IndicesInside(rSkin));
    EXPECT_TRUE(pTrunk->m_bHasSkin);
}

INSTANTIATE_TEST_SUITE_P(Settings, BranchSkinCounts,
                         ::testing::Values(SCountCase{1, 3, false}, SCountCase{4, 4, false},
                                           SCountCase{8, 8, false}, SCountCase{12, 15, false},
                                           SCountCase{1, 3, true}, SCountCase{4, 4, true},
                                           SCountCase{8, 8, true}, SCountCase{12, 15, true}));

// Two rings of nLow and nHigh vertices on circles of radius 1 around the Z axis, one unit apart.
SBranchLodData MakeTwoRings(int32_t nLow, int32_t nHigh)
{
    SBranchLodData sLevel;
    sLevel.m_vSpine.resize(2);
    sLevel.m_vSpine[0].m_nRingCount = nLow;
    sLevel.m_vSpine[0].m_nRingStart = 0;
    sLevel.m_vSpine[1].m_nRingCount = nHigh;
    sLevel.m_vSpine[1].m_nRingStart = nLow;
    sLevel.m_vSpine[1].m_vPosition = EyeVec3(0.0f, 0.0f, 1.0f);
    sLevel.m_cSkin0.ResizeVertices(static_cast<uint32_t>(nLow + nHigh));
    for (int32_t r = 0; r < 2; ++r)
    {
        const SSpinePoint& rPoint = sLevel.m_vSpine[static_cast<size_t>(r)];
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(rPoint.m_nRingCount - 1);
            sLevel.m_cSkin0.m_pVertices[rPoint.m_nRingStart + k].m_vPosition =
                EyeVec3(std::cos(a), std::sin(a), static_cast<float>(r));
        }
    }
    return sLevel;
}

struct SQuadCase
{
    int32_t nLow;
    int32_t nHigh;
    uint32_t nQuads;
    int nWide;
};

class BranchSkinQuads : public ::testing::TestWithParam<SQuadCase>
{
};

// Wide quads take three vertices of the larger ring; the band's quads use every vertex of both rings
// and never one past either ring, whichever ring is larger.
TEST_P(BranchSkinQuads, StayInsideTheirRingsWithTheRightNumberOfWideQuads)
{
    const SQuadCase c = GetParam();
    CBranchNode cNode;
    SBranchLodData sLevel = MakeTwoRings(c.nLow, c.nHigh);
    cNode.BuildSkinQuads(sLevel);
    const CSkin& rSkin = sLevel.m_cSkin0;
    ASSERT_EQ(rSkin.m_uiNumQuadIndices, 4u * c.nQuads);
    ASSERT_EQ(rSkin.m_uiNumIndices, 6u * c.nQuads);
    const int32_t nLowEnd = c.nLow;
    const int32_t nHighEnd = c.nLow + c.nHigh;
    int nWide = 0;
    std::set<uint32_t> setUsed;
    for (uint32_t q = 0; q < c.nQuads; ++q)
    {
        int nOnHigh = 0;
        for (uint32_t k = 0; k < 4; ++k)
        {
            const uint32_t v = rSkin.m_pQuadIndices[4 * q + k];
            ASSERT_LT(static_cast<int32_t>(v), nHighEnd);
            setUsed.insert(v);
            if (static_cast<int32_t>(v) >= nLowEnd)
                ++nOnHigh;
        }
        const int nOnLarger = c.nHigh >= c.nLow ? nOnHigh : 4 - nOnHigh;
        if (nOnLarger == 3 && c.nHigh != c.nLow)
            ++nWide;
    }
    EXPECT_EQ(nWide, c.nWide);
    EXPECT_EQ(setUsed.size(), static_cast<size_t>(c.nLow + c.nHigh));
    EXPECT_TRUE(IndicesInside(rSkin));
}

INSTANTIATE_TEST_SUITE_P(RingCounts, BranchSkinQuads,
                         ::testing::Values(SQuadCase{9, 9, 8, 0}, SQuadCase{5, 9, 6, 2},
                                           SQuadCase{9, 5, 6, 2}, SQuadCase{5, 5, 4, 0},
                                           SQuadCase{4, 10, 6, 3}, SQuadCase{7, 13, 9, 3},
                                           SQuadCase{13, 7, 9, 3}));

// Strips between rings of unequal counts never emit a triangle with a repeated vertex.
TEST(BranchSkinTriangles, StripsBetweenUnequalRingsHaveNoDegenerateTriangles)
{
    CBranchNode cNode;
    SBranchLodData sLevel = MakeTwoRings(5, 9);
    cNode.BuildSkinTriangles(sLevel);
    const CSkin& rSkin = sLevel.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumIndices, 0u);
    EXPECT_LE(rSkin.m_uiNumIndices, 3u * (5 + 9 - 2));
    EXPECT_EQ(rSkin.m_uiNumIndices % 3, 0u);
    for (uint32_t t = 0; t < rSkin.m_uiNumIndices; t += 3)
    {
        const uint32_t* p = rSkin.m_pIndices + t;
        EXPECT_TRUE(p[0] != p[1] && p[1] != p[2] && p[0] != p[2]) << t;
    }
    EXPECT_TRUE(IndicesInside(rSkin));
}

// A straight, untapered trunk standing up: every normal is a unit vector pointing straight out from the
// axis, every tangent runs around the ring and every binormal along the branch.
TEST(BranchSkinFrames, NormalsOfAStraightBranchPointAwayFromItsAxis)
{
    SBranchModel tree;
    tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
    MakeRingsRound(tree);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    const EyeVec3 vBase = pTrunk->m_sLod0.m_vSpine.front().m_vPosition;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        const SSkinVertex& v = rSkin.m_pVertices[i];
        EyeVec3 vOut = v.m_vPosition - vBase;
        vOut.z = 0.0f;
        vOut.Normalize();
        EXPECT_NEAR(v.m_vNormal.Length(), 1.0f, 1e-4f) << i;
        EXPECT_GT(v.m_vNormal.Dot(vOut), 0.9999f) << i;
        EXPECT_NEAR(v.m_vTangent.z, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(v.m_vTangent.Dot(v.m_vNormal), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(std::fabs(v.m_vBinormal.z), 1.0f, 1e-4f) << i;
    }
}

// The frames of a bent, tapered, displaced trunk whose rings change their vertex count along it, with
// the light seam reduction on, are bit for bit those of the frame rule applied vertex by vertex to the
// finished positions: the normal from the around-ring and along-branch differences (toward the first
// ring vertex where they are parallel), pulled toward the spine direction, the binormal across it and
// the unit tangent; where a ring meets a ring of more vertices the last frame written to a vertex holds.
TEST(BranchSkinFrames, RingFramesFollowTheVertexByVertexRule)
{
    // "Linear growth" and "Linear decay": rings gain or lose vertices toward the tip.
    for (const int nPreset : {4, 5})
    {
        SCOPED_TRACE(nPreset);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.4f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", 0.3f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Light seam reduction", 0.6f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial:Absolute", 13.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial: + Relative", 0.0f);
        SBranchModel::SetProfilePreset(tree.pTrunks, "Segments:Radial:Absolute", nPreset);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        const std::vector<SSpinePoint>& vSpine = pTrunk->m_sLod0.m_vSpine;
        const int32_t N = static_cast<int32_t>(vSpine.size());
        ASSERT_GT(N, 2);
        ASSERT_NE(vSpine.front().m_nRingCount, vSpine.back().m_nRingCount);
        auto Unit = [](EyeVec3 v)
        {
            v.Normalize();
            return v;
        };
        std::vector<EyeVec3> vNormals(rSkin.m_uiNumVertices), vBinormals(rSkin.m_uiNumVertices),
            vTangents(rSkin.m_uiNumVertices);
        const float fLambda = pTrunk->GetValueFloat(CBranchNode::eSkinLightSeamReduction);
        ASSERT_GT(fLambda, 0.0f);
        const float fLast = vSpine.back().m_fDistance;
        for (int32_t i = 0; i < N; ++i)
        {
            const SSpinePoint& rPoint = vSpine[static_cast<size_t>(i)];
            const SSpinePoint& rPrevious = vSpine[static_cast<size_t>(i == 0 ? 0 : i - 1)];
            const SSpinePoint& rNext = vSpine[static_cast<size_t>(i == 0 ? 1 : (i == N - 1 ? i : i + 1))];
            const EyeVec3 a = Unit(rNext.m_vPosition - rPrevious.m_vPosition);
            const float m = fLast > 0.0f ? rPoint.m_fDistance / fLast : 0.0f;
            const float c = pTrunk->GetCurveValue(CBranchNode::eSkinLightSeamReduction, m);
            const int32_t n = rPoint.m_nRingCount;
            const int32_t s = rPoint.m_nRingStart;
            const int32_t K = std::max(n, i + 1 < N ? vSpine[static_cast<size_t>(i + 1)].m_nRingCount : 0);
            auto At = [&rSkin](const SSpinePoint& rRing, float t)
            {
                return rSkin.m_pVertices[rRing.m_nRingStart +
                                         static_cast<int32_t>(static_cast<float>(rRing.m_nRingCount - 1) * t + 0.5f)]
                    .m_vPosition;
            };
            for (int32_t k = 0; k < K; ++k)
            {
                const float t = static_cast<float>(k) / static_cast<float>(K - 1);
                const int32_t j = static_cast<int32_t>(static_cast<float>(n - 1) * t + 0.5f);
                EyeVec3 T;
                if (rPoint.m_fRadius != 0.0f)
                    T = j > 0 && j < n - 1
                            ? rSkin.m_pVertices[s + j + 1].m_vPosition - rSkin.m_pVertices[s + j - 1].m_vPosition
                            : rSkin.m_pVertices[s + 1].m_vPosition - rSkin.m_pVertices[s + n - 2].m_vPosition;
                else
                {
                    EyeMatrix3 matTurned = rPoint.m_mOrientation;
                    matTurned.RotateZ(360.0f * t);
                    T = matTurned.GetRow(1);
                }
                EyeVec3 vNormal = T.Cross(At(rNext, t) - At(rPrevious, t));
                if (vNormal.Normalize() == 0.0f)
                    vNormal = Unit(rSkin.m_pVertices[s].m_vPosition - rPoint.m_vPosition);
                vNormal = a + (vNormal - a) * ((fLambda * m + 1.0f - fLambda) * c);
                vNormals[static_cast<size_t>(s + j)] = vNormal;
                vBinormals[static_cast<size_t>(s + j)] = Unit(vNormal.Cross(T));
                vTangents[static_cast<size_t>(s + j)] = Unit(T);
            }
        }
        int nDiffering = 0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertex& v = rSkin.m_pVertices[i];
            nDiffering += v.m_vNormal == vNormals[i] && v.m_vBinormal == vBinormals[i] && v.m_vTangent == vTangents[i]
                              ? 0
                              : 1;
        }
        EXPECT_EQ(nDiffering, 0) << "of " << rSkin.m_uiNumVertices;
    }
}

// The last vertex of every ring repeats the first one's position and V and carries U one tile count
// further round, so that textures wrap without a seam.
TEST(BranchSkinTexCoords, RingSeamsShareVAndCloseUByTheTileCount)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 3.0f);
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
    SBranchModel::Curve(tree.pTrunks, "UV Mapping:U:Offset")->SetVariance(0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Offset", 0.25f);
    MakeRingsRound(tree);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
    float fPreviousV = -FLT_MAX;
    for (const SSpinePoint& rPoint : pTrunk->m_sLod0.m_vSpine)
    {
        const SSkinVertex& rFirst = rSkin.m_pVertices[rPoint.m_nRingStart];
        const SSkinVertex& rLast = rSkin.m_pVertices[rPoint.m_nRingStart + rPoint.m_nRingCount - 1];
        EXPECT_FLOAT_EQ(rFirst.m_vTexCoords.x, 0.25f);
        EXPECT_FLOAT_EQ(rLast.m_vTexCoords.x, 3.25f);
        EXPECT_FLOAT_EQ(rFirst.m_vTexCoords.y, rLast.m_vTexCoords.y);
        EXPECT_EQ(rFirst.m_vPosition, rLast.m_vPosition);
        // V grows along the branch.
        EXPECT_GT(rFirst.m_vTexCoords.y, fPreviousV);
        fPreviousV = rFirst.m_vTexCoords.y;
    }
}

// A branch of start radius 0 (as on a parent's tip) keeps every texture coordinate finite.
TEST(BranchSkinTexCoords, AZeroStartRadiusKeepsVFinite)
{
    SBranchModel tree;
    SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", 0.0f);
    SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Length kill ratio", 0.0f);
    for (int nStyle : {0, 1, 2})
    {
        SBranchModel::SetInt(tree.pTrunks, "UV Mapping:V:Style", nStyle);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->m_fStartRadius, 0.0f);
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        ASSERT_GT(rSkin.m_uiNumVertices, 0u);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            EXPECT_TRUE(std::isfinite(rSkin.m_pVertices[i].m_vTexCoords.x)) << nStyle << " " << i;
            EXPECT_TRUE(std::isfinite(rSkin.m_pVertices[i].m_vTexCoords.y)) << nStyle << " " << i;
        }
        EXPECT_TRUE(std::isfinite(pTrunk->m_fVRate));
    }
}

// Building the first level marks the node as skinned (and so selectable) whatever its start radius,
// a branch on a parent's tip included; building a further level leaves the mark alone.
TEST(BranchSkinHasSkin, TheFirstLevelMarksTheNodeSkinnedAtEveryStartRadius)
{
    for (float fRadius : {0.0f, 0.3f})
    {
        SCOPED_TRACE(fRadius);
        SBranchModel tree;
        tree.model.m_bLodEnabled = true;
        tree.model.m_nLodCount = 2;
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Absolute", fRadius);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Radius:Length kill ratio", 0.0f);
        ASSERT_TRUE(tree.Compute());
        tree.model.ComputeLods();
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        EXPECT_EQ(pTrunk->m_fStartRadius, fRadius);
        ASSERT_GT(pTrunk->m_sLod0.m_cSkin0.m_uiNumVertices, 0u);
        EXPECT_TRUE(pTrunk->m_bHasSkin);
        EXPECT_TRUE(pTrunk->IsSelectable(true));

        ASSERT_EQ(pTrunk->m_vLods.size(), 1u);
        pTrunk->m_bHasSkin = false;
        pTrunk->BuildSkin(*pTrunk->m_vLods[0], 0.5f);
        EXPECT_FALSE(pTrunk->m_bHasSkin);
        pTrunk->BuildSkin(pTrunk->m_sLod0, 0.0f);
        EXPECT_TRUE(pTrunk->m_bHasSkin);
    }
}

// Displacement moves vertices off the round ring; the same settings move them the same way.
TEST(BranchSkinDisplacement, NoiseDisplacementChangesRadiiReproducibly)
{
    auto Radii = [](float fAmount)
    {
        SBranchModel tree;
        tree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
        MakeRingsRound(tree);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", fAmount);
        EXPECT_TRUE(tree.Compute());
        std::vector<float> vRadii;
        CBranchNode* pTrunk = tree.Trunk();
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        const EyeVec3 vBase = pTrunk->m_sLod0.m_vSpine.front().m_vPosition;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            EyeVec3 d = rSkin.m_pVertices[i].m_vPosition - vBase;
            d.z = 0.0f;
            vRadii.push_back(d.Length());
        }
        return vRadii;
    };
    const std::vector<float> vPlain = Radii(0.0f);
    const std::vector<float> vDisplaced = Radii(0.3f);
    ASSERT_EQ(vPlain.size(), vDisplaced.size());
    float fLargest = 0.0f;
    for (size_t i = 0; i < vPlain.size(); ++i)
    {
        EXPECT_NEAR(vPlain[i], vPlain[0], 1e-3f);
        fLargest = std::max(fLargest, std::fabs(vDisplaced[i] - vPlain[i]));
    }
    EXPECT_GT(fLargest, 0.01f);
    EXPECT_EQ(Radii(0.3f), vDisplaced);
}

// The vertices of a ring, displaced together, take exactly the relief each takes displaced on its own
// (radial, length and fine noise together), on trunks whose rings lose vertices toward the tip, with
// vertex counts that fill and do not fill the noise's groups of eight points.
TEST(BranchSkinDisplacement, RingsTakeTheReliefOfEachVertexAlone)
{
    for (const float fRadial : {7.0f, 11.0f, 16.0f})
    {
        auto Shape = [fRadial](SBranchModel& rTree, bool bDisplaced)
        {
            rTree.pTrunks->GetPropertyCurve(CBranchNode::eRadiusAbsolute)->SetPreset(1);
            MakeRingsRound(rTree);
            SBranchModel::SetCurve(rTree.pTrunks, "Segments:Radial:Absolute", fRadial);
            SBranchModel::SetCurve(rTree.pTrunks, "Segments:Radial: + Relative", 0.0f);
            SBranchModel::SetProfilePreset(rTree.pTrunks, "Segments:Radial:Absolute", 5);
            SBranchModel::SetCurve(rTree.pTrunks, "Displacement:Amount", bDisplaced ? 0.3f : 0.0f);
            SBranchModel::SetCurve(rTree.pTrunks, "Displacement:Length amount", bDisplaced ? 0.2f : 0.0f);
            SBranchModel::SetCurve(rTree.pTrunks, "Displacement:Fine:Amount", bDisplaced ? 0.1f : 0.0f);
            EXPECT_TRUE(rTree.Compute());
        };
        SBranchModel plain;
        Shape(plain, false);
        SBranchModel displaced;
        Shape(displaced, true);
        CBranchNode* pPlain = plain.Trunk();
        CBranchNode* pDisplaced = displaced.Trunk();
        ASSERT_NE(pPlain, nullptr);
        ASSERT_NE(pDisplaced, nullptr);
        const CSkin& rPlain = pPlain->m_sLod0.m_cSkin0;
        const CSkin& rDisplaced = pDisplaced->m_sLod0.m_cSkin0;
        ASSERT_EQ(rPlain.m_uiNumVertices, rDisplaced.m_uiNumVertices);
        std::shared_ptr<SDisplacementSettings> pSettings = pDisplaced->MakeFeatureDisplacement(pDisplaced->m_sLod0);
        ASSERT_NE(pSettings, nullptr);
        int nCompared = 0, nDiffering = 0, nMoved = 0;
        const std::vector<SSpinePoint>& vSpine = pDisplaced->m_sLod0.m_vSpine;
        ASSERT_FALSE(vSpine.empty());
        EXPECT_GT(vSpine.front().m_nRingCount, vSpine.back().m_nRingCount) << "radial segments " << fRadial;
        for (const SSpinePoint& rPoint : vSpine)
        {
            const int32_t n = rPoint.m_nRingCount;
            // The seam copy takes the ring's first vertex.
            for (int32_t j = 0; j + 1 < n; ++j)
            {
                SSkinVertex sAlone = rPlain.m_pVertices[rPoint.m_nRingStart + j];
                const EyeVec3 vPlain = sAlone.m_vPosition;
                pDisplaced->DisplaceFeatureVertex(sAlone, rPoint, static_cast<float>(j) / static_cast<float>(n - 1),
                                                  1.0f, *pSettings);
                const EyeVec3& v = rDisplaced.m_pVertices[rPoint.m_nRingStart + j].m_vPosition;
                ++nCompared;
                nDiffering += v.x != sAlone.m_vPosition.x || v.y != sAlone.m_vPosition.y ||
                                      v.z != sAlone.m_vPosition.z
                                  ? 1
                                  : 0;
                nMoved += (v - vPlain).Length() > 1e-3f ? 1 : 0;
            }
        }
        EXPECT_EQ(nDiffering, 0) << "radial segments " << fRadial << ", of " << nCompared;
        EXPECT_GT(nMoved, nCompared / 2) << "radial segments " << fRadial;
    }
}

// The whole tree (trunk and two levels of branches) computes to the same vertices on every run, with
// one thread and with several.
TEST(BranchSkinDeterminism, SameGeometryOnEveryRunAndThreadCount)
{
    auto Build = [](int nThreads)
    {
        const int nPrevious = omp_get_max_threads();
        omp_set_num_threads(nThreads);
        SBranchModel tree;
        CGenerator* pBranches = tree.AddBranches(tree.pTrunks, 6, "Branches");
        SBranchModel::SetCurve(pBranches, "Spine:Orientation:Start angle", 0.4f);
        SBranchModel::SetCurve(pBranches, "Spine:Shape:Gravity", 0.3f);
        SBranchModel::SetCurve(pBranches, "Spine:Noise:Early:Amount", 0.5f);
        CGenerator* pTwigs = tree.AddBranches(pBranches, 4, "Twigs");
        SBranchModel::SetCurve(pTwigs, "Spine:Orientation:Start angle", 0.3f);
        EXPECT_TRUE(tree.Compute());
        std::vector<std::vector<float>> vNodes;
        for (CGenerator* pGenerator : {tree.pTrunks, pBranches, pTwigs})
            for (CBranchNode* pNode : SBranchModel::Nodes(pGenerator))
            {
                std::vector<float>& vAll = vNodes.emplace_back();
                const CSkin& rSkin = pNode->m_sLod0.m_cSkin0;
                for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                {
                    const SSkinVertex& v = rSkin.m_pVertices[i];
                    vAll.insert(vAll.end(), {v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z, v.m_vNormal.x,
                                             v.m_vTexCoords.x, v.m_vTexCoords.y});
                }
                vAll.push_back(static_cast<float>(rSkin.m_uiNumIndices));
            }
        omp_set_num_threads(nPrevious);
        // Nodes of one generator may be listed in another order when several threads create them.
        std::sort(vNodes.begin(), vNodes.end());
        return vNodes;
    };
    const std::vector<std::vector<float>> vOne = Build(1);
    EXPECT_EQ(vOne.size(), 1u + 6u + 24u);
    EXPECT_EQ(Build(1), vOne);
    for (int nThreads : {2, 4, 8})
        EXPECT_EQ(Build(nThreads), vOne) << nThreads << " threads";
}

// Skins of about ten thousand vertices (more than two threads' worth of rings) on a level of fewer
// nodes than threads but more than a quarter of them (three branches at 8 threads, whose update leaves
// five workers waiting): their rings go to the waiting workers, and every vertex (position, frame,
// texture coordinates, LOD position and wind words) and every node's box are those of one thread, bit
// for bit. The lone trunk updates on the calling thread, which starts a team of its own for its rings.
TEST(BranchSkinDeterminism, SkinsSharedWithWaitingWorkersMatchOneThread)
{
    auto Build = [](int nThreads)
    {
        const int nPrevious = omp_get_max_threads();
        omp_set_num_threads(nThreads);
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Length:Absolute", 128.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Length: + Relative", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial:Absolute", 72.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial: + Relative", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Displacement:Amount", 0.3f);
        CGenerator* pBranches = tree.AddBranches(tree.pTrunks, 3, "Branches");
        SBranchModel::SetCurve(pBranches, "Segments:Length:Absolute", 128.0f);
        SBranchModel::SetCurve(pBranches, "Segments:Length: + Relative", 0.0f);
        SBranchModel::SetCurve(pBranches, "Segments:Radial:Absolute", 72.0f);
        SBranchModel::SetCurve(pBranches, "Segments:Radial: + Relative", 0.0f);
        SBranchModel::SetCurve(pBranches, "Spine:Orientation:Start angle", 0.4f);
        SBranchModel::SetCurve(pBranches, "Spine:Shape:Gravity", 0.3f);
        SBranchModel::SetCurve(pBranches, "Displacement:Amount", 0.3f);
        EXPECT_TRUE(tree.Compute());
        omp_set_num_threads(nPrevious);
        std::vector<std::vector<float>> vNodes;
        for (CGenerator* pGenerator : {tree.pTrunks, pBranches})
            for (CBranchNode* pNode : SBranchModel::Nodes(pGenerator))
            {
                std::vector<float>& vAll = vNodes.emplace_back();
                const CSkin& rSkin = pNode->m_sLod0.m_cSkin0;
                // Two shares' worth of rings, past which a skin is shared with the waiting workers.
                EXPECT_GT(rSkin.m_uiNumVertices, 2u * 4096u) << "a skin worth sharing";
                const EyeBounds cBox = pNode->GetBoundingBox();
                vAll.insert(vAll.end(), {cBox.vMin.x, cBox.vMin.y, cBox.vMin.z, cBox.vMax.x, cBox.vMax.y,
                                         cBox.vMax.z});
                for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                {
                    const SSkinVertex& v = rSkin.m_pVertices[i];
                    for (const EyeVec3* p : {&v.m_vPosition, &v.m_vNormal, &v.m_vBinormal, &v.m_vTangent,
                                             &v.m_vLodPosition})
                        vAll.insert(vAll.end(), {p->x, p->y, p->z});
                    vAll.insert(vAll.end(), {v.m_vTexCoords.x, v.m_vTexCoords.y});
                    vAll.insert(vAll.end(), std::begin(v.m_sBranchWind.m_afWords),
                                std::end(v.m_sBranchWind.m_afWords));
                }
                vAll.push_back(static_cast<float>(rSkin.m_uiNumIndices));
            }
        std::sort(vNodes.begin(), vNodes.end());
        return vNodes;
    };
    const std::vector<std::vector<float>> vOne = Build(1);
    EXPECT_EQ(vOne.size(), 1u + 3u);
    for (int nThreads : {8, 3})
        EXPECT_EQ(Build(nThreads), vOne) << nThreads << " threads";
}

// A skin of more than 16,384 vertices on a node that updates alone (one trunk at 8 threads): its rings
// are shared among a thread team. Vertices and the node's box are those of one thread, and the box
// holds every vertex.
TEST(BranchSkinDeterminism, LargeSkinSharedAmongThreadsMatchesOneThread)
{
    struct SResult
    {
        std::vector<float> vVertices;
        EyeBounds cBox;
    };
    auto Build = [](int nThreads)
    {
        const int nPrevious = omp_get_max_threads();
        omp_set_num_threads(nThreads);
        SBranchModel tree;
        MakeRingsRound(tree);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Length:Absolute", 200.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Length: + Relative", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial:Absolute", 99.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Segments:Radial: + Relative", 0.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.3f);
        EXPECT_TRUE(tree.Compute());
        omp_set_num_threads(nPrevious);
        SResult r;
        CBranchNode* pTrunk = tree.Trunk();
        EXPECT_NE(pTrunk, nullptr);
        if (pTrunk == nullptr)
            return r;
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        EXPECT_GT(rSkin.m_uiNumVertices, 16384u);
        r.cBox = pTrunk->GetBoundingBox();
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const EyeVec3& p = rSkin.m_pVertices[i].m_vPosition;
            r.vVertices.insert(r.vVertices.end(), {p.x, p.y, p.z, rSkin.m_pVertices[i].m_vTexCoords.x});
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_LE(r.cBox.vMin[k], p[k]) << "vertex " << i << " axis " << k;
                EXPECT_GE(r.cBox.vMax[k], p[k]) << "vertex " << i << " axis " << k;
            }
        }
        return r;
    };
    const SResult cOne = Build(1);
    for (int nThreads : {8, 3})
    {
        const SResult cMany = Build(nThreads);
        EXPECT_EQ(cMany.vVertices, cOne.vVertices) << nThreads << " threads";
        EXPECT_EQ(cMany.cBox, cOne.cBox) << nThreads << " threads";
    }
}
} // namespace

namespace
{
// A sunken branch moves back along its first segment, skin and spine alike.
TEST(BranchSkinSink, SinkMovesTheBranchBackAlongItsFirstSegment)
{
    auto Base = [](float fSink, float& rfSpineBase)
    {
        SBranchModel tree;
        tree.pTrunks->m_pSinkProperty->SetValue(fSink);
        tree.pTrunks->EyePropertyContainer::Update();
        EXPECT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        rfSpineBase = pTrunk->m_sLod0.m_vSpine.front().m_vPosition.z;
        float fLowest = FLT_MAX;
        const CSkin& rSkin = pTrunk->m_sLod0.m_cSkin0;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            fLowest = std::min(fLowest, rSkin.m_pVertices[i].m_vPosition.z);
        EXPECT_LE(pTrunk->GetBoundingBox().vMin.z, fLowest + 1e-4f);
        return fLowest;
    };
    float fPlainSpine = 0.0f, fSunkSpine = 0.0f;
    const float fPlain = Base(0.0f, fPlainSpine);
    const float fSunk = Base(0.5f, fSunkSpine);
    EXPECT_NEAR(fSunk - fPlain, -0.5f, 1e-3f);
    EXPECT_NEAR(fSunkSpine - fPlainSpine, -0.5f, 1e-3f);
}
} // namespace

namespace
{
// The two limb spines of a split skin sink with the branch.
TEST(BranchSkinSink, SplitLimbSpinesSinkWithTheBranch)
{
    auto HalfBases = [](float fSink, float(&afBase)[2])
    {
        SBranchModel tree;
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 12.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Chance", 1.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Skin:Splits:Spread 1", 0.5f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:Absolute", 2.0f);
        SBranchModel::SetCurve(tree.pTrunks, "UV Mapping:U:+ Relative", 0.0f);
        tree.pTrunks->m_pSinkProperty->SetValue(fSink);
        tree.pTrunks->EyePropertyContainer::Update();
        EXPECT_TRUE(tree.Compute());
        const SBranchLodData& rLevel = tree.Trunk()->m_sLod0;
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_FALSE(rLevel.m_avHalfSpines[i].empty());
            afBase[i] = rLevel.m_avHalfSpines[i].front().m_vPosition.z;
        }
    };
    float afPlain[2] = {}, afSunk[2] = {};
    HalfBases(0.0f, afPlain);
    HalfBases(0.5f, afSunk);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(afSunk[i] - afPlain[i], -0.5f, 1e-3f) << i;
}

// Sinking a welded branch is reported: the sink moves it off the weld.
TEST(BranchSkinSink, SinkOnAWeldedBranchIsReported)
{
    struct SCase
    {
        bool m_bWelded;
        float m_fSink;
        bool m_bMessage;
    };
    for (const SCase& c : {SCase{true, 0.2f, true}, SCase{true, 0.0f, false}, SCase{false, 0.2f, false}})
    {
        SCOPED_TRACE(testing::Message() << c.m_bWelded << " " << c.m_fSink);
        SWeldedLimbsTree t(0.0f);
        SBranchModel::SetBool(t.pLimbs, "Skin:Welding:Enabled", c.m_bWelded);
        t.pLimbs->m_pSinkProperty->SetValue(c.m_fSink);
        t.pLimbs->EyePropertyContainer::Update();
        ASSERT_TRUE(t.tree.Compute());
        std::vector<CBranchNode*> vLimbs = SBranchModel::Nodes(t.pLimbs);
        ASSERT_FALSE(vLimbs.empty());
        bool bAny = false;
        for (CBranchNode* pLimb : vLimbs)
        {
            const bool bWelds = pLimb->WeldsIntoParent();
            bAny = bAny || bWelds;
            if (bWelds || !c.m_bMessage)
            {
                EXPECT_EQ(HasMessage(t.pLimbs, pLimb, 52), c.m_bMessage && bWelds);
            }
        }
        EXPECT_EQ(bAny, c.m_bWelded);
    }
}
} // namespace
