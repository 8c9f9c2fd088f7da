// The mesh converter's compute on an open cylinder of radius 1 along Z (0 to 8): the tiling curve from B
// to T, the unwrapped tiling mesh (U round the axis, V along it, heights off it), the blend regions and
// their preview mesh, and the messages of bad input.

#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "generators/conversion/TopoHelper.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "support/SampleReadApp.h"
#include "tests/generators/conversion/ConversionTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using ConversionTest::HeightOf;
using ConversionTest::SConverterModel;
using ConversionTest::UnwrapOf;

namespace
{
constexpr float c_fTwoPi = 6.28318531f;
const EyeVec3 c_vB(0.0f, 0.0f, 2.0f);
const EyeVec3 c_vT(0.0f, 0.0f, 6.0f);

// The angle of a point round the Z axis, 0 to 1.
float TurnOf(const EyeVec3& p)
{
    float a = std::atan2(p.y, p.x) / c_fTwoPi;
    return a < 0.0f ? a + 1.0f : a;
}

float Wrap01(float f)
{
    return f - std::floor(f);
}
} // namespace

TEST(ConversionCompute, StraightTubeGivesATwoSliceCurveFromBToT)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
    CConversionToolsNode* p = tree.Converter();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_bValidPosition);
    EXPECT_FALSE(p->m_bTilingFitFailed);
    EXPECT_TRUE(p->m_bCurvesCurrent);
    EXPECT_NEAR((p->m_avPointWorld[CConversionToolsNode::ePointBottom] - c_vB).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((p->m_avPointWorld[CConversionToolsNode::ePointTop] - c_vT).Length(), 0.0f, 1e-4f);
    // The ray from B toward T meets no wall: the trace reaches T in its first step.
    ASSERT_EQ(p->m_aTilingSlices.size(), 2u);
    EXPECT_NEAR((p->m_aTilingSlices[0].m_vPosition - c_vB).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR((p->m_aTilingSlices[1].m_vPosition - c_vT).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR(p->GetTilingLength(), 4.0f, 1e-3f);
    for (const SRegionSlice& s : p->m_aTilingSlices)
    {
        EXPECT_NEAR(s.m_vDirection.z, 1.0f, 1e-4f);
        // The 32-sided polygon lies between cos(pi / 32) and 1 from the axis.
        EXPECT_NEAR(s.m_fRadius, 1.0f, 0.006f);
    }
    EXPECT_NEAR(p->m_fTilingRadius, 1.0f, 0.006f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tree.HasMessage(i == 0 ? 1 : i == 1 ? 104 : 12));
}

TEST(ConversionCompute, TilingMeshUnwrapsTheCylinderRoundAndAlongTheCurve)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
    CConversionToolsNode* p = tree.Converter();
    const CSkin& rSkin = p->m_TilingSkin;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    ASSERT_NE(rSkin.m_pVertexExtras, nullptr);

    // Captured: every triangle with a corner between the planes at z = 2 and z = 6, i.e. the rows of
    // vertices from z = 2 to z = 6.5; nothing farther.
    float fLow = FLT_MAX, fHigh = -FLT_MAX;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        fLow = std::min(fLow, rSkin.m_pVertices[i].m_vPosition.z);
        fHigh = std::max(fHigh, rSkin.m_pVertices[i].m_vPosition.z);
    }
    EXPECT_NEAR(fLow, 2.0f, 1e-4f);
    EXPECT_NEAR(fHigh, 6.5f, 1e-4f);

    // V: 0 at B, 1 at T, beyond 1 past T's plane (by the distance over the curve's length).
    // U: the turn round the axis from the curve's side axis, one sense for all vertices.
    const uint32_t uiFirst = 0;
    const float fU0 = UnwrapOf(rSkin, uiFirst).x;
    const float fTurn0 = TurnOf(rSkin.m_pVertices[uiFirst].m_vPosition);
    int nSense = 0;
    float fMinU = FLT_MAX, fMaxU = -FLT_MAX;
    size_t nChecked = 0;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        const EyeVec3& v = rSkin.m_pVertices[i].m_vPosition;
        const EyeVec2 uv = UnwrapOf(rSkin, i);
        const float fExpectedV = v.z <= 6.0f ? (v.z - 2.0f) / 4.0f : 1.0f + (v.z - 6.0f) / 4.0f;
        EXPECT_NEAR(uv.y, fExpectedV, 1e-3f) << "z " << v.z;
        const float fForward = Wrap01(TurnOf(v) - fTurn0);
        const float fDu = Wrap01(uv.x - fU0);
        const float fDistanceForward = std::min(std::fabs(fDu - fForward), 1.0f - std::fabs(fDu - fForward));
        const float fDistanceBack =
            std::min(std::fabs(fDu - Wrap01(-fForward)), 1.0f - std::fabs(fDu - Wrap01(-fForward)));
        if (fForward > 0.05f && fForward < 0.45f && nSense == 0)
            nSense = fDistanceForward < fDistanceBack ? 1 : -1;
        if (nSense != 0)
        {
            EXPECT_LT(nSense > 0 ? fDistanceForward : fDistanceBack, 1e-3f) << i;
            ++nChecked;
        }
        fMinU = std::min(fMinU, uv.x);
        fMaxU = std::max(fMaxU, uv.x);
    }
    EXPECT_NE(nSense, 0);
    EXPECT_GT(nChecked, rSkin.m_uiNumVertices / 2);
    // Round the whole tube, with the seam copies reaching a little past 0 and 1 at most.
    EXPECT_LT(fMinU, 0.05f);
    EXPECT_GT(fMaxU, 0.95f);
    EXPECT_GT(fMinU, -0.34f);
    EXPECT_LT(fMaxU, 1.34f);

    // Raw distances from the curve are the cylinder's radius, all equal: every height is the middle one,
    // and so is the profile.
    EXPECT_NEAR(p->m_fRadiusMin, 1.0f, 1e-3f);
    EXPECT_NEAR(p->m_fRadiusMax, 1.0f, 1e-3f);
    EXPECT_NEAR(p->m_fMidRadius, 1.0f, 1e-3f);
    EXPECT_NEAR(p->m_fRadialSpread, 0.0f, 2e-3f);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        EXPECT_NEAR(HeightOf(rSkin, i), 0.5f, 1e-3f) << i;
        EXPECT_EQ(rSkin.m_pVertices[i].m_vNormal, EyeVec3(0.0f, 0.0f, 1.0f));
    }
    ASSERT_EQ(p->m_afTilingProfile.size(), 10u);
    for (float f : p->m_afTilingProfile)
        EXPECT_NEAR(f, 0.5f, 1e-3f);
}

// Triangles across the unwrap's seam are replaced by a copy on each side; their own triple becomes
// 0, 0, 0.
TEST(ConversionCompute, SeamTrianglesAreCopiedToBothSides)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
    const CSkin& rSkin = tree.Converter()->m_TilingSkin;
    size_t nZeroTriangles = 0;
    size_t nHighCopies = 0;
    size_t nLowCopies = 0;
    for (uint32_t t = 0; t + 2 < rSkin.m_uiNumIndices; t += 3)
    {
        const uint32_t* c = rSkin.m_pIndices + t;
        if (c[0] == 0 && c[1] == 0 && c[2] == 0)
        {
            ++nZeroTriangles;
            continue;
        }
        float fMin = FLT_MAX, fMax = -FLT_MAX;
        for (int k = 0; k < 3; ++k)
        {
            fMin = std::min(fMin, UnwrapOf(rSkin, c[k]).x);
            fMax = std::max(fMax, UnwrapOf(rSkin, c[k]).x);
        }
        // No kept triangle spans more than a few of the 32 columns.
        EXPECT_LT(fMax - fMin, 0.2f) << t / 3;
        if (fMax > 1.0f)
            ++nHighCopies;
        if (fMin < 0.0f)
            ++nLowCopies;
    }
    EXPECT_GT(nZeroTriangles, 0u);
    EXPECT_EQ(nHighCopies, nLowCopies);
    EXPECT_GT(nHighCopies, 0u);
}

// An oval tube narrowing upward (its half-widths 0.925 by 0.65 at B, 0.775 by 0.54 at T): the distances from
// the curve spread round each slice and shrink up the tube. With no localisation the heights are those
// distances, so the long side lies lower at T than at B; fully localised, each height is its distance's
// place between the smallest and largest radius of its slice (0 to 1), so the long side is as high at T
// as at B.
TEST(ConversionCompute, HeightLocalizationChoosesPlainOrLocalDistances)
{
    struct SOvalCone
    {
        SOvalCone()
        {
            ConversionTest::CCylinderMeshNode::s_fTaper = -0.3f;
            ConversionTest::CCylinderMeshNode::s_fSecondAxis = 0.7f;
        }
        ~SOvalCone()
        {
            ConversionTest::CCylinderMeshNode::s_fTaper = 0.0f;
            ConversionTest::CCylinderMeshNode::s_fSecondAxis = 1.0f;
        }
    } sOvalCone;
    for (float h : {0.0f, 1.0f})
    {
        SCOPED_TRACE(::testing::Message() << "localisation " << h);
        SConverterModel tree;
        tree.pConverters->FindProperty("Region:Tiling:Height localization")->SetReal(h);
        // Wide enough to take in the long side whole.
        tree.pConverters->FindProperty("Region:Clearance")->SetReal(2.0);
        tree.pConverters->EyePropertyContainer::Update();
        ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
        CConversionToolsNode* p = tree.Converter();
        const CSkin& rSkin = p->m_TilingSkin;
        ASSERT_GT(rSkin.m_uiNumVertices, 0u);
        // The captured rows run from z = 2 to 6.5: the short side at the top, the long side at B.
        EXPECT_NEAR(p->m_fRadiusMin, 0.7f * (1.0f - 0.3f * 6.5f / 8.0f), 0.01f);
        EXPECT_NEAR(p->m_fRadiusMax, 0.925f, 0.01f);
        // The long side's height (angle 0) on the rows through B and T.
        auto LongSideHeight = [&rSkin](float z)
        {
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            {
                const EyeVec3& v = rSkin.m_pVertices[i].m_vPosition;
                if (std::fabs(v.y) < 1e-4f && v.x > 0.0f && std::fabs(v.z - z) < 1e-4f)
                    return HeightOf(rSkin, i);
            }
            ADD_FAILURE() << "no vertex of the long side at z " << z;
            return 0.0f;
        };
        const float fAtB = LongSideHeight(c_vB.z);
        const float fAtT = LongSideHeight(c_vT.z);
        if (h == 0.0f)
        {
            // Plain distances: the height range is the radius range, and the long side sinks up the tube.
            EXPECT_EQ(p->m_fHeightMin, p->m_fRadiusMin);
            EXPECT_EQ(p->m_fHeightMax, p->m_fRadiusMax);
            EXPECT_NEAR(fAtB, 1.0f, 0.01f);
            EXPECT_NEAR(fAtT, (0.775f - p->m_fRadiusMin) / (p->m_fRadiusMax - p->m_fRadiusMin), 0.02f);
        }
        else
        {
            // Localised: about 0 to 1 (a little beyond past T, whose slice the rows above it share).
            EXPECT_NEAR(p->m_fHeightMin, 0.0f, 0.1f);
            EXPECT_NEAR(p->m_fHeightMax, 1.0f, 0.1f);
            EXPECT_NEAR(fAtT, fAtB, 0.03f);
            EXPECT_GT(fAtB, 0.9f);
        }
    }
}

TEST(ConversionCompute, BadInputRaisesItsMessageAndBuildsNothing)
{
    struct SCase
    {
        const char* m_szName;
        EyeVec3 m_vBottom;
        int32_t m_nMaxIterations;
        int32_t m_nMessage;
    };
    const SCase aCases[] = {
        // B outside the mesh: no probe finds walls.
        {"B off the mesh", EyeVec3(5.0f, 0.0f, 2.0f), 100, 1},
        // One step at most: every trace fails.
        {"one iteration", c_vB, 1, 1},
    };
    for (const SCase& c : aCases)
    {
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Region:Curve Capture:Max iterations", c.m_nMaxIterations);
        ASSERT_TRUE(tree.ComputeWithPoints(c.m_vBottom, c_vT));
        CConversionToolsNode* p = tree.Converter();
        EXPECT_TRUE(tree.HasMessage(c.m_nMessage)) << c.m_szName;
        EXPECT_TRUE(p->m_bTilingFitFailed) << c.m_szName;
        EXPECT_EQ(p->m_TilingSkin.m_uiNumVertices, 0u) << c.m_szName;
        EXPECT_EQ(p->m_BlendSkin.m_uiNumVertices, 0u) << c.m_szName;
    }

    // A mesh generator of two nodes: message 12, no curve.
    {
        SConverterModel tree(2);
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(tree.pMeshes->GetNodes().size(), 2u);
        for (CNode* pNode : tree.pConverters->GetNodes())
        {
            auto* p = static_cast<CConversionToolsNode*>(pNode);
            EXPECT_TRUE(BranchTest::HasMessage(tree.pConverters, p, 12));
            EXPECT_FALSE(p->m_bValidPosition);
            EXPECT_TRUE(p->m_aTilingSlices.empty());
        }
    }

    // A mesh that cannot be converted: message 8, no tiling mesh, and 104 at the end of the pass. A
    // convertible mesh without a level-0 skin builds nothing either, but raises neither.
    struct SMeshCase
    {
        const char* m_szName;
        bool m_bConvertible;
        bool m_bNoLodSkin;
        bool m_bMessages;
    };
    const SMeshCase aMeshCases[] = {
        {"not convertible", false, false, true},
        {"no level-0 skin", true, true, false},
    };
    for (const SMeshCase& c : aMeshCases)
    {
        SConverterModel tree;
        ConversionTest::CCylinderMeshNode::m_bConvertible = c.m_bConvertible;
        ConversionTest::CCylinderMeshNode::s_bNoLodSkin = c.m_bNoLodSkin;
        const bool bComputed = tree.ComputeWithPoints(c_vB, c_vT);
        ConversionTest::CCylinderMeshNode::m_bConvertible = true;
        ConversionTest::CCylinderMeshNode::s_bNoLodSkin = false;
        ASSERT_TRUE(bComputed) << c.m_szName;
        EXPECT_EQ(tree.HasMessage(8), c.m_bMessages) << c.m_szName;
        EXPECT_EQ(tree.HasMessage(104), c.m_bMessages) << c.m_szName;
        EXPECT_FALSE(tree.Converter()->m_bValidPosition) << c.m_szName;
        EXPECT_EQ(tree.Converter()->m_TilingSkin.m_uiNumVertices, 0u) << c.m_szName;
    }
}

// A converter whose parent is a branch, not a mesh: message 104.
TEST(ConversionCompute, ParentThatIsNoMeshRaisesItsMessage)
{
    BranchTest::SBranchModel tree;
    CGenerator* pConverters = tree.AddGeneratorOf<CConversionToolsNode>(tree.pTrunks, "Converter");
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(pConverters->GetNodes().size(), 1u);
    auto* p = static_cast<CConversionToolsNode*>(pConverters->GetNodes().front());
    EXPECT_TRUE(BranchTest::HasMessage(pConverters, p, 104));
    EXPECT_FALSE(p->m_bValidPosition);
    EXPECT_TRUE(p->m_aTilingSlices.empty());
}

TEST(ConversionCompute, BlendSourceChoosesTheBlendRegions)
{
    struct SCase
    {
        int32_t m_nSource;
        bool m_bTop;
        bool m_bBottom;
    };
    for (const SCase& c :
         {SCase{0, true, false}, SCase{1, false, true}, SCase{2, true, true}, SCase{3, false, false}})
    {
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Region:Tiling:Blend source", c.m_nSource);
        // The custom point sits on the axis half way up, its blends run down and up from there.
        ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT, EyeVec3(0.0f, 0.0f, 4.0f)));
        CConversionToolsNode* p = tree.Converter();
        const SConversionBlendRegion& rTop = p->m_aBlendRegions[0];
        const SConversionBlendRegion& rBottom = p->m_aBlendRegions[1];
        EXPECT_EQ(rTop.m_bActive, c.m_bTop) << c.m_nSource;
        EXPECT_EQ(rBottom.m_bActive, c.m_bBottom) << c.m_nSource;
        EXPECT_EQ(rTop.m_vSlices.empty(), !c.m_bTop) << c.m_nSource;
        EXPECT_EQ(rBottom.m_vSlices.empty(), !c.m_bBottom) << c.m_nSource;
        EXPECT_FALSE(tree.HasMessage(9)) << c.m_nSource;
        EXPECT_FALSE(tree.HasMessage(10)) << c.m_nSource;
        EXPECT_EQ(p->m_BlendSkin.m_uiNumVertices == 0, !c.m_bTop && !c.m_bBottom) << c.m_nSource;
        if (c.m_nSource == 0)
        {
            // From below: one radius (blend range 1 x r0) below B, flipped; every vertex's flip flag 1.
            EXPECT_TRUE(rTop.m_bFlipV && rTop.m_bMirrorU);
            EXPECT_NEAR(rTop.m_fRelativeLength, p->m_aTilingSlices.front().m_fRadius / 4.0f, 1e-3f);
            EXPECT_LT(rTop.m_vSlices.back().m_vPosition.z, 2.0f);
            for (uint32_t i = 0; i < p->m_BlendSkin.m_uiNumVertices; ++i)
            {
                const float* w = p->m_BlendSkin.m_pVertices[i].m_sBranchWind.m_afWords;
                EXPECT_EQ(w[2], 1.0f);
                // (1 - stretch) x t, at most 0.95 (negative behind B's plane, where t is).
                EXPECT_LE(w[1], 0.95f);
            }
        }
        if (c.m_nSource == 1)
        {
            EXPECT_FALSE(rBottom.m_bFlipV || rBottom.m_bMirrorU);
            EXPECT_GT(rBottom.m_vSlices.back().m_vPosition.z, 6.0f);
            for (uint32_t i = 0; i < p->m_BlendSkin.m_uiNumVertices; ++i)
                EXPECT_EQ(p->m_BlendSkin.m_pVertices[i].m_sBranchWind.m_afWords[2], 0.0f);
        }
    }
}

// A node's own edit of a choice row replaces the generator's choice, choice 0 included: the generator
// says "From above", the node's edit picks another source (edit code = choice + 1; 0 keeps the
// generator's).
TEST(ConversionCompute, ANodeEditOfTheBlendSourceReadsTheEditedChoice)
{
    struct SCase
    {
        int32_t m_nEditCode;
        int32_t m_nSource;
    };
    for (const SCase& c : {SCase{0, 1}, SCase{1, 0}, SCase{3, 2}, SCase{4, 3}})
    {
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Region:Tiling:Blend source", 1);
        ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT, EyeVec3(0.0f, 0.0f, 4.0f)));
        CConversionToolsNode* p = tree.Converter();
        p->m_vEdits.resize(1);
        p->m_vEdits[0].SetOffsetInt(c.m_nEditCode);
        p->m_aNodeValues[CConversionToolsNode::eBlendSource].m_nEditIndex = 0;
        p->Invalidate();
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(p->m_nBlendSource, c.m_nSource) << c.m_nEditCode;
        EXPECT_EQ(p->m_aBlendRegions[0].m_bActive, c.m_nSource == 0 || c.m_nSource == 2) << c.m_nEditCode;
    }
}

TEST(ConversionCompute, BlendControlsShapeThePreviewMesh)
{
    // Stretch 1: weight 0 everywhere. Repeat 2 and shift 0.5: blend U = U x 2 + 0.5.
    SConverterModel tree;
    SConverterModel::SetInt(tree.pConverters, "Region:Tiling:Blend source", 1);
    tree.pConverters->FindProperty("Region:Tiling:Bottom:Stretch")->SetReal(1.0f);
    tree.pConverters->FindProperty("Region:Tiling:Bottom:Shift")->SetReal(0.5f);
    tree.pConverters->FindProperty("Region:Tiling:Bottom:Repeat")->SetInt(2);
    tree.pConverters->EyePropertyContainer::Update();
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
    const CSkin& rBlend = tree.Converter()->m_BlendSkin;
    ASSERT_GT(rBlend.m_uiNumVertices, 0u);
    for (uint32_t i = 0; i < rBlend.m_uiNumVertices; ++i)
    {
        const float* w = rBlend.m_pVertices[i].m_sBranchWind.m_afWords;
        EXPECT_EQ(w[1], 0.0f);
        EXPECT_NEAR(w[0], UnwrapOf(rBlend, i).x * 2.0f + 0.5f, 1e-5f);
    }
}

TEST(ConversionCompute, ZeroBlendRangeFailsThatBlendFit)
{
    for (int32_t nSource : {0, 1})
    {
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Region:Tiling:Blend source", nSource);
        SConverterModel::SetCurve(
            tree.pConverters,
            nSource == 0 ? "Region:Tiling:Top:Blend range" : "Region:Tiling:Bottom:Blend range", 0.0f);
        ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
        EXPECT_TRUE(tree.HasMessage(nSource == 0 ? 9 : 10)) << nSource;
        EXPECT_TRUE(tree.Converter()->m_aBlendRegions[nSource == 0 ? 0 : 1].m_bFitFailed);
        // The tiling results stand.
        EXPECT_GT(tree.Converter()->m_TilingSkin.m_uiNumVertices, 0u);
    }
}

TEST(ConversionCompute, ExtraPointsAndAspectRatioReshapeTheCurve)
{
    {
        // Two extra slices with the default curve (flat at 1): four slices, evenly along the axis.
        SConverterModel tree;
        SConverterModel::SetCurve(tree.pConverters, "Region:Curve Capture:Extra points", 2.0f);
        ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
        const TRegionCurve& rCurve = tree.Converter()->m_aTilingSlices;
        ASSERT_EQ(rCurve.size(), 4u);
        for (size_t i = 1; i < rCurve.size(); ++i)
            EXPECT_GT(rCurve[i].m_fLength, rCurve[i - 1].m_fLength);
        EXPECT_NEAR(rCurve.back().m_fLength, 4.0f, 1e-3f);
    }
    {
        // Aspect ratio 1: the refit from B runs 2 pi x the mean radius up the tube, whatever T's place;
        // from higher up it would leave the open end and fail.
        for (float fBottom : {1.0f, 2.0f})
        {
            SConverterModel tree;
            SConverterModel::SetInt(tree.pConverters, "Region:Mode", 1);
            tree.pConverters->FindProperty("Region:Aspect ratio")->SetReal(1.0f);
            tree.pConverters->EyePropertyContainer::Update();
            ASSERT_TRUE(tree.ComputeWithPoints(EyeVec3(0.0f, 0.0f, fBottom), EyeVec3(0.0f, 0.0f, 3.0f)));
            CConversionToolsNode* p = tree.Converter();
            EXPECT_EQ(tree.HasMessage(11), fBottom == 2.0f);
            EXPECT_EQ(p->m_bTilingFitFailed, fBottom == 2.0f);
            if (fBottom == 1.0f)
            {
                EXPECT_NEAR(p->m_fTilingRadius, 1.0f, 0.006f);
                EXPECT_NEAR(p->GetTilingLength(), c_fTwoPi * p->m_fTilingRadius, 0.05f);
                EXPECT_GT(p->m_TilingSkin.m_uiNumVertices, 0u);
            }
            else
                EXPECT_EQ(p->m_TilingSkin.m_uiNumVertices, 0u);
        }
    }
}

// The same model computed at 1 and at 8 threads gives the same curve and meshes, value for value.
TEST(ConversionCompute, SameResultsAtOneAndEightThreads)
{
    auto Run = [](int nThreads, std::vector<float>& vOut)
    {
        omp_set_num_threads(nThreads);
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Region:Tiling:Blend source", 2);
        ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT, EyeVec3(0.0f, 0.0f, 4.0f)));
        CConversionToolsNode* p = tree.Converter();
        for (const SRegionSlice& s : p->m_aTilingSlices)
            vOut.insert(vOut.end(), {s.m_vPosition.x, s.m_vPosition.y, s.m_vPosition.z, s.m_fRadius});
        for (const CSkin* pSkin : {&p->m_TilingSkin, &p->m_BlendSkin})
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                vOut.insert(vOut.end(), {UnwrapOf(*pSkin, i).x, UnwrapOf(*pSkin, i).y, HeightOf(*pSkin, i)});
    };
    const int nBefore = omp_get_max_threads();
    std::vector<float> vOne, vEight;
    Run(1, vOne);
    Run(8, vEight);
    omp_set_num_threads(nBefore);
    ASSERT_FALSE(vOne.empty());
    ASSERT_EQ(vOne.size(), vEight.size());
    EXPECT_EQ(std::memcmp(vOne.data(), vEight.data(), vOne.size() * sizeof(float)), 0);
}

TEST(ConversionHelpers, MovingAPointRecomputesOnlyWhenItChanges)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
    CConversionToolsNode* p = tree.Converter();
    ASSERT_FALSE(p->m_bNeedsCompute);
    p->SetRegionPointWorld(CConversionToolsNode::ePointBottom,
                           p->m_avPointWorld[CConversionToolsNode::ePointBottom]);
    EXPECT_FALSE(p->m_bNeedsCompute);
    EXPECT_TRUE(p->m_bCurvesCurrent);
    p->SetRegionPointWorld(CConversionToolsNode::ePointBottom, EyeVec3(0.0f, 0.0f, 2.5f));
    EXPECT_TRUE(p->m_bNeedsCompute);
    EXPECT_FALSE(p->m_bCurvesCurrent);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_NEAR(p->m_aTilingSlices.front().m_vPosition.z, 2.5f, 1e-3f);
}

TEST(ConversionHelpers, CentringAndClickPlacementFindTheTubeAxis)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(EyeVec3(0.3f, -0.2f, 2.0f), c_vT, EyeVec3(0.4f, 0.1f, 4.0f)));
    CConversionToolsNode* p = tree.Converter();
    // Each point moves onto the axis at its own height (B along the curve, the custom point along up).
    for (int32_t i : {CConversionToolsNode::ePointBottom, CConversionToolsNode::ePointCustom})
    {
        EyeVec3 vCentre;
        ASSERT_FALSE(p->CenterHelper(i, vCentre)) << i;
        EXPECT_NEAR(std::hypot(vCentre.x, vCentre.y), 0.0f, 0.02f) << i;
        EXPECT_NEAR(vCentre.z, p->m_avPointWorld[static_cast<size_t>(i)].z, 0.05f) << i;
    }
    // A click from the side lands in the middle of the tube it enters.
    EyeVec3 vPlaced(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(p->PlaceHelperOnMesh(EyeVec3(5.0f, 0.1f, 3.0f), EyeVec3(-1.0f, 0.0f, 0.0f), vPlaced));
    EXPECT_NEAR(std::hypot(vPlaced.x, vPlaced.y), 0.0f, 0.02f);
    EXPECT_NEAR(vPlaced.z, 3.0f, 0.05f);
    // A ray that meets only one wall (from inside) or none leaves the point where it was.
    for (const EyeVec3& vStart : {EyeVec3(0.0f, 0.0f, 3.0f), EyeVec3(5.0f, 0.0f, 20.0f)})
    {
        EyeVec3 vOut(9.0f, 9.0f, 9.0f);
        EXPECT_FALSE(p->PlaceHelperOnMesh(vStart, EyeVec3(1.0f, 0.0f, 0.0f), vOut));
        EXPECT_EQ(vOut, EyeVec3(9.0f, 9.0f, 9.0f));
    }
}

namespace
{
// Gives the converter a helper for each of its points, at the point, as a window's compute does.
void AddConversionHelpers(CConversionToolsNode& rNode)
{
    const float afColour[3] = {1.0f, 0.6f, 0.8f};
    for (int32_t i = 0; i < 3; ++i)
    {
        CTopoHelper* pHelper = new CTopoHelper(&rNode, i, 1.0f, afColour);
        pHelper->MoveQuietly(rNode.m_avPointWorld[static_cast<size_t>(i)]);
        rNode.m_apHelpers[static_cast<size_t>(i)] = pHelper;
    }
}
} // namespace

// A helper moved by the user moves its point (a move to the same place recomputes nothing); the helpers of
// T and B turn to the curve's frame at their ends; a deleted helper leaves no entry behind.
TEST(ConversionHelpers, HelpersMoveTheirPointsAndTurnToTheCurve)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
    CConversionToolsNode* p = tree.Converter();
    AddConversionHelpers(*p);
    CTopoHelper* pBottom = p->m_apHelpers[CConversionToolsNode::ePointBottom];

    pBottom->SetTranslation(pBottom->GetTranslation());
    EXPECT_FALSE(p->m_bNeedsCompute);
    pBottom->SetTranslation(EyeVec3(0.1f, 0.0f, 2.5f));
    EXPECT_TRUE(p->m_bNeedsCompute);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_NEAR(p->m_avPointWorld[CConversionToolsNode::ePointBottom].x, 0.1f, 1e-5f);
    EXPECT_NEAR(p->m_aTilingSlices.front().m_vPosition.z, 2.5f, 1e-3f);

    // Turned away by the user, the helper of T turns back to the frame of the curve's last slice.
    CTopoHelper* pTop = p->m_apHelpers[CConversionToolsNode::ePointTop];
    pTop->SetRotation(EyeVec3(1.0f, 0.0f, 0.0f), 40.0f);
    EyeMatrix4 m;
    pTop->GetMatrix(m);
    const EyeMatrix3& rFrame = p->m_aTilingSlices.back().m_mFrame;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m(r, c), rFrame(r, c), 1e-4f) << r << "," << c;
    EXPECT_FALSE(p->m_bNeedsCompute);

    delete pTop;
    EXPECT_EQ(p->m_apHelpers[CConversionToolsNode::ePointTop], nullptr);
}

// The helper names its kind by the 16 little-endian bytes of two 64-bit values (not the converter's
// identifier) and spans the cube from -1 to 1 round its point.
TEST(ConversionHelpers, AHelperCarriesItsKindsIdentifierAndTheUnitCube)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
    CConversionToolsNode* p = tree.Converter();
    AddConversionHelpers(*p);
    const uint64_t auValues[2] = {0x4B95F6AD73C44E79ull, 0xA60884D17856C8BEull};
    unsigned char aExpected[16];
    for (size_t i = 0; i < 16; ++i)
        aExpected[i] = static_cast<unsigned char>(auValues[i / 8] >> (8 * (i % 8)));
    for (CTopoHelper* pHelper : p->m_apHelpers)
    {
        ASSERT_NE(pHelper, nullptr);
        const EyeGuid guid = pHelper->GetClassGuid();
        EXPECT_EQ(std::memcmp(guid.Bytes(), aExpected, 16), 0);
        EXPECT_NE(guid, p->GetClassGuid());
        EXPECT_EQ(pHelper->GetBoundingBox(),
                  EyeBounds(EyeVec3(-1.0f, -1.0f, -1.0f), EyeVec3(1.0f, 1.0f, 1.0f)));
    }
}

// Selecting the converter's generator puts a helper that was moved without telling its node back at the
// node's point; deselecting leaves it where it is.
TEST(ConversionHelpers, SelectingTheGeneratorPutsTheHelpersAtTheirPoints)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
    CConversionToolsNode* p = tree.Converter();
    AddConversionHelpers(*p);
    CTopoHelper* pTop = p->m_apHelpers[CConversionToolsNode::ePointTop];
    const EyeVec3 vAway(3.0f, -2.0f, 1.0f);
    pTop->MoveQuietly(vAway);
    ASSERT_NE(p->m_pGenerator, nullptr);
    p->m_pGenerator->SetSelected(true);
    EXPECT_NEAR((pTop->GetTranslation() - p->m_avPointWorld[CConversionToolsNode::ePointTop]).Length(), 0.0f,
                1e-6f);
    EXPECT_FALSE(p->m_bNeedsCompute);
    pTop->MoveQuietly(vAway);
    p->m_pGenerator->SetSelected(false);
    EXPECT_NEAR((pTop->GetTranslation() - vAway).Length(), 0.0f, 1e-6f);
}

// The helper's "Actions:Center" button, pressed as the property bar does: the point moves onto the tube's
// axis at its height, and the converter captures from there.
TEST(ConversionHelpers, TheCenterButtonMovesThePointOntoTheTubeAxis)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(EyeVec3(0.3f, -0.2f, 2.0f), c_vT));
    CConversionToolsNode* p = tree.Converter();
    AddConversionHelpers(*p);
    CTopoHelper* pBottom = p->m_apHelpers[CConversionToolsNode::ePointBottom];
    EyeProperty* pCenter = pBottom->FindProperty("Actions:Center");
    ASSERT_NE(pCenter, nullptr);
    ASSERT_TRUE(pBottom->IsDrivingProperty(pCenter));
    pCenter->SetBool(!pCenter->GetBool());
    EXPECT_TRUE(p->m_bNeedsCompute);
    ASSERT_TRUE(tree.model.ComputeModel());
    const EyeVec3 vPoint = p->m_avPointWorld[CConversionToolsNode::ePointBottom];
    EXPECT_NEAR(std::hypot(vPoint.x, vPoint.y), 0.0f, 0.02f);
    EXPECT_NEAR(vPoint.z, 2.0f, 0.05f);
    EXPECT_NEAR((pBottom->GetTranslation() - vPoint).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(
        std::hypot(p->m_aTilingSlices.front().m_vPosition.x, p->m_aTilingSlices.front().m_vPosition.y), 0.0f,
        0.02f);
}

// Copy on one helper, paste on another: the second takes the first's position and turn, and its point
// follows.
TEST(ConversionHelpers, ThePastedPlacementMovesAnotherPointToTheCopiedOne)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT, EyeVec3(0.2f, 0.1f, 4.0f)));
    CConversionToolsNode* p = tree.Converter();
    AddConversionHelpers(*p);
    CTopoHelper* pBottom = p->m_apHelpers[CConversionToolsNode::ePointBottom];
    CTopoHelper* pCustom = p->m_apHelpers[CConversionToolsNode::ePointCustom];
    pBottom->SetRotation(EyeVec3(0.0f, 1.0f, 0.0f), 25.0f);
    const EyeVec3 vCopied = pBottom->GetTranslation();
    const EyeAxisAngle cTurn = pBottom->GetRotation();
    auto Press = [](CTopoHelper* pHelper, const char* szName)
    {
        EyeProperty* pButton = pHelper->FindProperty(szName);
        ASSERT_NE(pButton, nullptr) << szName;
        ASSERT_TRUE(pHelper->IsDrivingProperty(pButton)) << szName;
        pButton->SetBool(!pButton->GetBool());
    };
    ASSERT_NO_FATAL_FAILURE(Press(pBottom, "Actions:Copy placement"));
    ASSERT_NO_FATAL_FAILURE(Press(pCustom, "Actions:Paste placement"));
    EXPECT_NEAR((pCustom->GetTranslation() - vCopied).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(pCustom->GetRotation().fAngle, cTurn.fAngle, 1e-3f);
    EXPECT_NEAR((pCustom->GetRotation().vAxis - cTurn.vAxis).Length(), 0.0f, 1e-4f);
    ASSERT_TRUE(tree.model.ComputeModel());
    EXPECT_NEAR((p->m_avPointWorld[CConversionToolsNode::ePointCustom] - vCopied).Length(), 0.0f, 1e-4f);
}

// The custom point's helper shows only with the custom blend source; a hidden converter shows its helpers
// only while one of them is selected.
TEST(ConversionHelpers, HelperVisibilityFollowsTheBlendSourceAndHiding)
{
    struct SCase
    {
        int32_t m_nSource;
        bool m_bHidden;
        bool m_bSelected;
        bool m_abShown[4]; // T, B, custom, the node's overlays
    };
    const SCase aCases[] = {{0, false, false, {true, true, false, true}},
                            {2, false, false, {true, true, true, true}},
                            {2, true, false, {false, false, false, false}},
                            {2, true, true, {true, true, true, true}},
                            {1, true, true, {true, true, false, true}}};
    for (const SCase& c : aCases)
    {
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Region:Tiling:Blend source", c.m_nSource);
        ASSERT_TRUE(tree.ComputeWithPoints(c_vB, c_vT));
        CConversionToolsNode* p = tree.Converter();
        AddConversionHelpers(*p);
        tree.pConverters->SetHidden(c.m_bHidden);
        p->m_apHelpers[CConversionToolsNode::ePointBottom]->SetSelected(c.m_bSelected);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(p->IsHelperVisible(i < 3 ? i : -1), c.m_abShown[i])
                << "source " << c.m_nSource << " hidden " << c.m_bHidden << " selected " << c.m_bSelected
                << " helper " << i;
    }
}

// The shipped scanned trunk: a converter on the node of a real mesh generator (a mesh asset bent along
// a spine) captures its region from the mesh, and the trunk above is as long as the region.
TEST(ConversionSample, ScannedTrunkCapturesItsRegionOnTheMesh)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "ScannedTrunk.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pConverters = nullptr;
    CGenerator* pTop = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->GetName() == "Converter")
            pConverters = pGenerator;
        if (pGenerator->GetName() == "Converted trunk")
            pTop = pGenerator;
    }
    ASSERT_NE(pConverters, nullptr);
    ASSERT_NE(pTop, nullptr);
    ASSERT_EQ(pConverters->GetNodes().size(), 1u);
    auto* p = static_cast<CConversionToolsNode*>(pConverters->GetNodes().front());
    ASSERT_NE(p->GetParentNode(), nullptr);
    EXPECT_EQ(p->GetParentNode()->GetClassName(), "BranchMesh");
    EXPECT_TRUE(p->m_bValidPosition);
    EXPECT_FALSE(p->m_bTilingFitFailed);
    EXPECT_GT(p->m_TilingSkin.m_uiNumVertices, 100u);
    for (int32_t nMessage : {1, 8, 104})
        EXPECT_FALSE(BranchTest::HasMessage(pConverters, p, nMessage)) << nMessage;
    EXPECT_GT(p->GetTilingLength(), 3.0f);
    // The trunk is as long as the region (its foot's width is the other sample test's).
    auto* pLength = static_cast<CSplineProperty*>(pTop->FindProperty("Spine:Length:Absolute"));
    ASSERT_NE(pLength, nullptr);
    EXPECT_NEAR(pLength->m_fValue, p->GetTilingLength(), 1e-4f);
    EXPECT_GT(p->m_fMidRadius, 0.5f);
}

namespace
{
// The ring of a skin's vertices at its lowest (bTop false) or highest height along Z: that height and the
// ring's mean distance from its centre.
struct SSkinRing
{
    float m_fHeight = 0.0f;
    float m_fRadius = 0.0f;
    size_t m_nVertices = 0;
};

SSkinRing EndRingOf(const CSkin& rSkin, bool bTop)
{
    SSkinRing sRing;
    if (rSkin.m_uiNumVertices == 0)
        return sRing;
    float fEnd = rSkin.m_pVertices[0].m_vPosition.z;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        fEnd = bTop ? std::max(fEnd, rSkin.m_pVertices[i].m_vPosition.z)
                    : std::min(fEnd, rSkin.m_pVertices[i].m_vPosition.z);
    std::vector<EyeVec3> vRing;
    EyeVec3 vCentre(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        if (std::fabs(rSkin.m_pVertices[i].m_vPosition.z - fEnd) < 1e-3f)
        {
            vRing.push_back(rSkin.m_pVertices[i].m_vPosition);
            vCentre = vCentre + rSkin.m_pVertices[i].m_vPosition;
        }
    vCentre = vCentre * (1.0f / static_cast<float>(vRing.size()));
    for (const EyeVec3& p : vRing)
        sRing.m_fRadius += EyeVec2(p.x - vCentre.x, p.y - vCentre.y).Length();
    sRing.m_fRadius /= static_cast<float>(vRing.size());
    sRing.m_fHeight = fEnd;
    sRing.m_nVertices = vRing.size();
    return sRing;
}

int32_t FirstRowMaterial(CGenerator* pGenerator, const char* szList)
{
    auto* pRows = dynamic_cast<EyeMultiProperty*>(pGenerator->FindProperty(szList));
    if (pRows == nullptr || pRows->GetRowCount() == 0)
        return -1;
    for (EyeProperty* pCell : pRows->GetRow(0))
        if (pCell != nullptr && QString::fromStdString(pCell->GetName()).endsWith(":Material"))
            return pCell->GetInt();
    return -1;
}
} // namespace

// The shipped scanned trunk's top is what "Convert to trunk..." makes of the region: a trunk generator
// linked on at the tip of the scan's spine, in the material made from the maps baked beside the sample
// (colour and vertex height, shipped), displaced by that height, and starting as thick as the scan ends.
TEST(ConversionSample, TheConvertedTrunkWearsTheBakedBarkAndMeetsTheScan)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, "ScannedTrunk.gxm");
    CTreeModel& rModel = cDocument.m_cTreeModel;
    auto Named = [&rModel](const char* szName) -> CGenerator*
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetName() == szName)
                return pGenerator;
        return nullptr;
    };
    CGenerator* pSpine = Named("Scan spine");
    CGenerator* pScan = Named("Scanned trunk");
    CGenerator* pTop = Named("Converted trunk");
    ASSERT_NE(pSpine, nullptr);
    ASSERT_NE(pScan, nullptr);
    ASSERT_NE(pTop, nullptr);
    std::vector<CLink*> vInto;
    rModel.GetLinksInto(pTop, vInto);
    ASSERT_EQ(vInto.size(), 1u);
    EXPECT_EQ(vInto.front()->GetParent(), pSpine);

    // The baked material and its files.
    const int32_t nScanMaterial = FirstRowMaterial(pScan, "Mesh:Material");
    const int32_t nMaterial = FirstRowMaterial(pTop, "Materials:Branch");
    EXPECT_NE(nMaterial, nScanMaterial);
    const CAssets::SMaterial* pMaterial = rModel.GetAssets()->GetMaterial(nMaterial);
    ASSERT_NE(pMaterial, nullptr) << nMaterial;
    const struct
    {
        int32_t m_nMap;
        const char* m_szFile;
    } aMaps[] = {{CAssets::eMapColor, "ConvertedBark.png"},
                 {CAssets::eMapHeight, "ConvertedBark_VertexDisplacement.png"}};
    for (const auto& m : aMaps)
    {
        const QFileInfo cFile(QString::fromStdString(pMaterial->m_aMaps[m.m_nMap].m_strTexFilename));
        EXPECT_EQ(cFile.fileName().toStdString(), m.m_szFile);
        EXPECT_TRUE(cFile.exists()) << cFile.filePath().toStdString();
        EXPECT_EQ(cFile.dir().dirName(), "textures");
    }
    auto* pSource = pTop->FindProperty("Displacement:Source");
    ASSERT_NE(pSource, nullptr);
    EXPECT_EQ(pSource->GetInt(), -3);
    auto* pAmount = static_cast<CSplineProperty*>(pTop->FindProperty("Displacement:Amount"));
    ASSERT_NE(pAmount, nullptr);
    EXPECT_GT(pAmount->m_fValue, 0.0f);

    // The join: the trunk's lowest ring where the scan's highest is, as wide.
    ASSERT_EQ(pScan->GetNodes().size(), 1u);
    ASSERT_EQ(pTop->GetNodes().size(), 1u);
    const CSkin* pScanSkin = pScan->GetNodes().front()->GetSkin(0, 0);
    const CSkin* pTopSkin = pTop->GetNodes().front()->GetSkin(0, 0);
    ASSERT_NE(pScanSkin, nullptr);
    ASSERT_NE(pTopSkin, nullptr);
    const SSkinRing sScan = EndRingOf(*pScanSkin, true);
    const SSkinRing sTop = EndRingOf(*pTopSkin, false);
    ASSERT_GT(sScan.m_nVertices, 8u);
    ASSERT_GT(sTop.m_nVertices, 8u);
    EXPECT_NEAR(sTop.m_fHeight, sScan.m_fHeight, 0.01f * sScan.m_fHeight);
    EXPECT_NEAR(sTop.m_fRadius, sScan.m_fRadius, 0.03f * sScan.m_fRadius);
}
