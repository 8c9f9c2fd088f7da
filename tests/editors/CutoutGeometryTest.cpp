// The cut-out editor's geometry on small opacity pictures with known results: the alpha grid, the
// outline generation, the mesh build (mirror, snapping, welding) and the levels it stores.
#include "editors/CutoutGeometry.h"
#include "model/geometry/MeshInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SCutoutOpacity MakeOpacity(int w, int h, const std::function<float(float, float)>& fn)
{
    SCutoutOpacity s;
    s.m_nWidth = w;
    s.m_nHeight = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.m_vValues.push_back(fn((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h)));
    return s;
}

float MeshArea(const std::vector<EyeVec3>& v, const std::vector<uint32_t>& t)
{
    float fArea = 0.0f;
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        fArea += 0.5f * std::fabs((v[t[i + 1]] - v[t[i]]).Cross(v[t[i + 2]] - v[t[i]]).z);
    return fArea;
}

// A disc of radius 0.35 centred at (0.5, 0.5).
SCutoutOpacity Disc()
{
    return MakeOpacity(128, 128,
                       [](float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) < 0.35f ? 1.0f : 0.0f; });
}
} // namespace

TEST(CutoutAlphaGrid, ThresholdsTheStraightenedOpacityPerTexel)
{
    // One row of four texels: below, at, just above the threshold of 10 / 255, and opaque.
    const float afValues[4] = {0.0f, 10.0f / 255.0f, 11.0f / 255.0f, 1.0f};
    SCutoutOpacity sOpacity;
    sOpacity.m_nWidth = 4;
    sOpacity.m_nHeight = 1;
    sOpacity.m_vValues.assign(afValues, afValues + 4);
    CStraightenBand cBand;
    cBand.Update(4.0f);
    SCutoutBitGrid cGrid;
    // One row at the aspect 4: the grid's texel centres are the picture's.
    BuildAlphaGrid(sOpacity, cBand, 1, nullptr, cGrid);
    ASSERT_EQ(cGrid.m_nWidth, 4);
    ASSERT_EQ(cGrid.m_nHeight, 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(cGrid.Get(c, 0), c >= 2) << c;

    // Masked cells count as clear; no opacity gives no grid at all.
    SCutoutBitGrid cMask;
    cMask.Resize(2, 2, true);
    cMask.Set(1, 1, false);
    BuildAlphaGrid(sOpacity, cBand, 1, &cMask, cGrid);
    EXPECT_TRUE(cGrid.Get(2, 0) == false && cGrid.Get(3, 0) == false);
    // Two rows: the lower row's mask cells are kept.
    BuildAlphaGrid(sOpacity, cBand, 2, &cMask, cGrid);
    ASSERT_EQ(cGrid.m_nWidth, 8);
    EXPECT_TRUE(cGrid.Get(7, 0));
    EXPECT_FALSE(cGrid.Get(7, 1));
    BuildAlphaGrid(SCutoutOpacity(), cBand, 512, nullptr, cGrid);
    EXPECT_TRUE(cGrid.IsEmpty());
}

TEST(CutoutAlphaGrid, OpacityAdjustmentsOfTheMapApply)
{
    // Identity adjustments keep the value; an inverting map turns clear into opaque.
    float afIdentity[16];
    for (int i = 0; i < 16; ++i)
        afIdentity[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    EXPECT_NEAR(AdjustOpacity(0.25f, afIdentity), 0.25f, 1e-6f);
    float afInvert[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1};
    EXPECT_NEAR(AdjustOpacity(0.0f, afInvert), 1.0f, 1e-6f);
}

TEST(CutoutAlphaGrid, ColourAdjustmentsOfTheMapApplyPerChannel)
{
    // The block's rows: scale, contrast, no tint, saturation; offset, brightness; bits; range.
    float afIdentity[16];
    for (int i = 0; i < 16; ++i)
        afIdentity[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    struct SCase
    {
        const char* m_szName;
        int m_nIndex;
        float m_fValue;
        float m_afExpected[3];
    };
    // The texel (0.8, 0.4, 0.2): its grey is 0.8 x 0.2126 + 0.4 x 0.7152 + 0.2 x 0.0722 = 0.4706.
    const SCase asCases[] = {
        {"identity", 0, 1.0f, {0.8f, 0.4f, 0.2f}},
        {"inverted red and blue", 12, 5.0f, {0.2f, 0.4f, 0.8f}},
        {"no saturation", 10, 0.0f, {0.4706f, 0.4706f, 0.4706f}},
        {"brighter", 9, 0.1f, {0.9f, 0.5f, 0.3f}},
        {"narrow range", 15, 0.5f, {0.4f, 0.2f, 0.1f}},
    };
    const float afTexel[3] = {0.8f, 0.4f, 0.2f};
    for (const SCase& c : asCases)
    {
        float afAdjust[16];
        std::copy(afIdentity, afIdentity + 16, afAdjust);
        afAdjust[c.m_nIndex] = c.m_fValue;
        float afOut[3];
        AdjustColor(afTexel, afAdjust, afOut);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(afOut[i], c.m_afExpected[i], 1e-5f) << c.m_szName << " channel " << i;
    }
}

TEST(CutoutStraightenBand, DefaultBandIsTheWholeTextureAndCurvesPassTheirPoints)
{
    CStraightenBand cBand;
    cBand.Update(2.0f);
    EXPECT_TRUE(cBand.IsIdentity());
    EXPECT_NEAR(cBand.GetAspect(), 2.0f, 1e-5f);
    for (const EyeVec3& p : {EyeVec3(0.3f, 0.7f, 0.0f), EyeVec3(1.0f, 1.0f, 0.0f), EyeVec3(0.0f, 0.0f, 0.0f)})
    {
        const EyeVec3 t = cBand.Map(p);
        EXPECT_NEAR(t.x, p.x, 1e-5f);
        EXPECT_NEAR(t.y, p.y, 1e-5f);
    }
    // u = 1.5 lies as far beyond the right edge as the edge lies from the centre.
    EXPECT_NEAR(cBand.Map(EyeVec3(1.5f, 0.5f, 0.0f)).x, 1.5f, 1e-5f);
    // No triangle of a linear band needs more points; "Always" flags them all.
    const std::vector<EyeVec3> vV = {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(0, 1, 0)};
    const std::vector<uint32_t> vT = {0, 1, 2};
    EXPECT_FALSE(cBand.FindTrianglesNeedingPoints(1, vV, vT, {}, nullptr));
    EXPECT_TRUE(cBand.FindTrianglesNeedingPoints(3, vV, vT, {}, nullptr));

    // A bent band: the centre line passes through the moved curve point, and is no identity.
    cBand.m_avHandles[CStraightenBand::eFirst] = EyeVec3(0.7f, 0.25f, 0.0f);
    cBand.Update(1.0f);
    EXPECT_FALSE(cBand.IsIdentity());
    EyeVec3 avQ[4] = {cBand.m_avHandles[0], cBand.m_avHandles[1], cBand.m_avHandles[2], cBand.m_avHandles[3]};
    EyeVec3 avOut[32];
    CStraightenBand::SampleBezierByArcLength(avQ, avOut, nullptr);
    float fNearest = 1.0f;
    for (const EyeVec3& v : avOut)
        fNearest = std::min(fNearest, (v - avQ[1]).Length());
    EXPECT_LT(fNearest, 0.03f);
    EXPECT_TRUE(cBand.FindTrianglesNeedingPoints(2, vV, vT, {}, nullptr));
    // A centre line of no length keeps the band it had.
    for (int i = 0; i < 4; ++i)
        cBand.m_avHandles[i] = EyeVec3(0.5f, 0.5f, 0.0f);
    const float fAspect = cBand.GetAspect();
    cBand.Update(1.0f);
    EXPECT_EQ(cBand.GetAspect(), fAspect);
}

TEST(CutoutOutline, GeneratedOutlinesHugADisc)
{
    const SCutoutOpacity sDisc = Disc();
    CStraightenBand cBand;
    cBand.Update(1.0f);
    SCutoutBitGrid cCoarse, cFine;
    BuildAlphaGrid(sDisc, cBand, 128, nullptr, cCoarse);
    BuildAlphaGrid(sDisc, cBand, 512, nullptr, cFine);
    const float fDisc = 3.14159265f * 0.35f * 0.35f;
    for (const bool bAdaptive : {false, true})
    {
        bool bPivot = false;
        EyeVec3 vPivot;
        std::vector<EyeVec3> vOutline;
        ASSERT_TRUE(GenerateCutoutOutline(bAdaptive, false, CutoutPointCount(10000), cCoarse, cFine, cFine,
                                          bPivot, vPivot, vOutline));
        SCutoutBuildInput sInput;
        sInput.m_vPoints = vOutline;
        SCutoutBuildResult sResult;
        BuildCutoutMesh(sInput, sResult);
        const float fArea = MeshArea(sResult.m_vPoints, sResult.m_vIndices);
        // The outline wraps the disc: a little more area, never much less or much more.
        EXPECT_GT(fArea / fDisc, 0.97f) << (bAdaptive ? "adaptive" : "slices");
        EXPECT_LT(fArea / fDisc, 1.08f) << (bAdaptive ? "adaptive" : "slices");
        EXPECT_LE(vOutline.size(), 20u);
        // The pivot sits at the bottom of the disc, in the middle.
        ASSERT_TRUE(bPivot);
        EXPECT_NEAR(vPivot.x, 0.5f, 0.03f);
        EXPECT_NEAR(vPivot.y, 0.15f, 0.03f);
    }
    EXPECT_EQ(CutoutPointCount(4000), 10);
    EXPECT_EQ(CutoutPointCount(0), 4);
}

TEST(CutoutOutline, NoOpacityOrNothingOpaqueGivesNoOutline)
{
    CStraightenBand cBand;
    SCutoutBitGrid cEmpty, cClear, cFull;
    bool bPivot = true;
    EyeVec3 vPivot;
    std::vector<EyeVec3> vOutline = {EyeVec3(0.1f, 0.1f, 0.0f)};
    EXPECT_FALSE(GenerateCutoutOutline(false, false, 10, cEmpty, cEmpty, cEmpty, bPivot, vPivot, vOutline));
    EXPECT_EQ(vOutline.size(), 1u);
    cClear.Resize(16, 16, false);
    EXPECT_TRUE(GenerateCutoutOutline(true, false, 10, cClear, cClear, cClear, bPivot, vPivot, vOutline));
    EXPECT_FALSE(bPivot);
    EXPECT_TRUE(vOutline.empty());
    // All opaque: the outline is the whole square's corners, within the square.
    cFull.Resize(16, 16, true);
    EXPECT_TRUE(GenerateCutoutOutline(false, true, 10, cFull, cFull, cFull, bPivot, vPivot, vOutline));
    ASSERT_FALSE(vOutline.empty());
    for (const EyeVec3& v : vOutline)
    {
        EXPECT_GE(v.x, -0.01f);
        EXPECT_LE(v.x, 1.01f);
    }
}

TEST(CutoutMeshBuild, MirrorSnapAndWeldCases)
{
    // Mirroring: a point by the middle is put on it and not doubled; another gets its mirror image.
    SCutoutBuildInput sMirror;
    sMirror.m_vPoints = {EyeVec3(0.505f, 0.9f, 0.0f), EyeVec3(0.3f, 0.1f, 0.0f), EyeVec3(0.2f, 0.6f, 0.0f)};
    sMirror.m_bMirror = true;
    SCutoutBuildResult sResult;
    BuildCutoutMesh(sMirror, sResult);
    EXPECT_EQ(sResult.m_vPoints.size(), 5u);
    const auto Has = [&](float x, float y)
    {
        return std::any_of(sResult.m_vPoints.begin(), sResult.m_vPoints.end(),
                           [&](const EyeVec3& v)
                           { return std::fabs(v.x - x) < 1e-5f && std::fabs(v.y - y) < 1e-5f; });
    };
    EXPECT_TRUE(Has(0.5f, 0.9f));
    EXPECT_TRUE(Has(0.7f, 0.1f));

    // Welding: two points closer than 1e-6 become one vertex; unused points drop out.
    std::vector<EyeVec3> vPoints = {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(0, 1, 0),
                                    EyeVec3(1e-7f, 0, 0), EyeVec3(5, 5, 0)};
    std::vector<uint32_t> vIndices = {0, 1, 2, 3, 2, 1};
    WeldVertices(vPoints, vIndices);
    EXPECT_EQ(vPoints.size(), 3u);
    EXPECT_EQ(vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 1}));

    // Snapping: a corner that almost lies on the opposite edge moves onto it; off, it stays.
    SCutoutBuildInput sSnap;
    sSnap.m_vPoints = {EyeVec3(0.1f, 0.1f, 0.0f), EyeVec3(0.9f, 0.1f, 0.0f), EyeVec3(0.5f, 0.102f, 0.0f),
                       EyeVec3(0.5f, 0.9f, 0.0f)};
    for (const int nSlider : {0, 10000})
    {
        sSnap.m_nSnapSlider = nSlider;
        BuildCutoutMesh(sSnap, sResult);
        float fLowest = 1.0f;
        for (const EyeVec3& v : sResult.m_vPoints)
            if (std::fabs(v.x - 0.5f) < 1e-4f)
                fLowest = std::min(fLowest, v.y);
        EXPECT_NEAR(fLowest, nSlider == 0 ? 0.102f : 0.1f, 1e-5f) << nSlider;
    }

    // Collinear or too few points: no triangles.
    SCutoutBuildInput sLine;
    sLine.m_vPoints = {EyeVec3(0.1f, 0.1f, 0.0f), EyeVec3(0.5f, 0.5f, 0.0f), EyeVec3(0.9f, 0.9f, 0.0f)};
    BuildCutoutMesh(sLine, sResult);
    EXPECT_TRUE(sResult.m_vIndices.empty());
    EXPECT_TRUE(sResult.m_vPoints.empty());
}

TEST(CutoutMeshBuild, TessellationTrimsClearTrianglesAndAddsPoints)
{
    const SCutoutOpacity sDisc = Disc();
    CStraightenBand cBand;
    cBand.Update(1.0f);
    SCutoutBitGrid cAlpha;
    BuildAlphaGrid(sDisc, cBand, 512, nullptr, cAlpha);
    SCutoutBuildInput sInput;
    sInput.m_vPoints = {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(1, 1, 0), EyeVec3(0, 1, 0)};
    sInput.m_pAlpha = &cAlpha;
    SCutoutBuildResult sPlain, sTessellated;
    BuildCutoutMesh(sInput, sPlain);
    EXPECT_TRUE(sPlain.m_vTessellatedIndices.empty());
    EXPECT_NEAR(MeshArea(sPlain.m_vPoints, sPlain.m_vIndices), 1.0f, 1e-5f);
    sInput.m_nTessellationSlider = 1000;
    BuildCutoutMesh(sInput, sTessellated);
    EXPECT_FALSE(sTessellated.m_vTessellatedIndices.empty());
    EXPECT_GT(sTessellated.m_vPoints.size(), 4u + 50u);
    // Triangles over the clear corners are gone: less area than the square, more than the disc.
    const float fArea = MeshArea(sTessellated.m_vPoints, sTessellated.m_vIndices);
    EXPECT_LT(fArea, 0.9f);
    EXPECT_GT(fArea, 3.14159265f * 0.35f * 0.35f);
}

TEST(CutoutLevels, StoredLevelCarriesTheCutoutAndItsBackFace)
{
    SCutoutEdit sEdit;
    sEdit.m_vPivot = EyeVec3(0.5f, 0.0f, 0.0f);
    sEdit.m_vPoints = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.5f, 1.0f, 0.0f)};
    sEdit.m_cMask.Resize(4, 4, true);
    sEdit.m_vColors.assign(16, 0xFF0000FFu);
    // One anchor inside the triangle right of the middle, one outside every triangle.
    sEdit.m_vAnchors = {EyeVec3(0.6f, 0.3f, 0.0f), EyeVec3(0.6f, 0.4f, 0.0f), EyeVec3(0.0f, 0.9f, 0.0f),
                        EyeVec3(0.0f, 1.0f, 0.0f)};
    sEdit.m_vAnchorIds = {3, 1};
    sEdit.m_vAnchorSides = {0, 0};
    sEdit.m_cBand.Update(1.0f);
    SCutoutBuildInput sInput;
    sInput.m_vPoints = sEdit.m_vPoints;
    SCutoutBuildResult sBuilt;
    BuildCutoutMesh(sInput, sBuilt);
    ASSERT_EQ(sBuilt.m_vIndices.size(), 3u);

    for (const bool bTwoSided : {false, true})
    {
        SMeshData sLevel;
        StoreCutoutLevel(sEdit, sBuilt.m_vPoints, sBuilt.m_vIndices, bTwoSided, 0.25f, 0.5f, sLevel);
        const size_t m = bTwoSided ? 6u : 3u;
        ASSERT_EQ(sLevel.m_vVertices.size(), m);
        ASSERT_EQ(sLevel.m_vIndices.size(), bTwoSided ? 6u : 3u);
        EXPECT_EQ(sLevel.m_vPoints.size(), 3u);
        EXPECT_FLOAT_EQ(sLevel.m_fTessellation, 0.25f);
        EXPECT_FLOAT_EQ(sLevel.m_fSnapTolerance, 0.5f);
        // The largest vertex lies at radius 1 after the scaling; the scale is kept.
        float fRadius = 0.0f;
        for (const SMeshVertex& v : sLevel.m_vVertices)
            fRadius = std::max(fRadius, v.m_vPosition.Length());
        EXPECT_NEAR(fRadius, 1.0f, 1e-5f);
        EXPECT_NEAR(sLevel.m_fOrigScale, 1.0f, 1e-3f);
        // Texture coordinates follow the square; colours the grid (red).
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(sLevel.m_vVertices[i].m_vColor.x, 1.0f, 1e-6f);
            EXPECT_NEAR(sLevel.m_vVertices[i].m_vColor.y, 0.0f, 1e-6f);
        }
        if (bTwoSided)
        {
            EXPECT_NEAR(sLevel.m_vVertices[3].m_vTexCoords.x, sLevel.m_vVertices[0].m_vTexCoords.x + 1.0f,
                        1e-6f);
            EXPECT_LT(sLevel.m_vVertices[3].m_vPosition.z, sLevel.m_vVertices[0].m_vPosition.z);
            EXPECT_EQ(sLevel.m_vVertices[3].m_vNormal.z, -1.0f);
            EXPECT_EQ(sLevel.m_vIndices[3], 3u + sLevel.m_vIndices[0]);
            EXPECT_EQ(sLevel.m_vIndices[4], 3u + sLevel.m_vIndices[2]);
        }
        // Only the anchor inside a triangle gets a record: id 3, right-sided (x > 0.5).
        ASSERT_EQ(sLevel.m_vAnchors.size(), 1u);
        int32_t nId = 0;
        std::memcpy(&nId, sLevel.m_vAnchors[0].data() + 32, 4);
        EXPECT_EQ(nId, 3);
        EXPECT_EQ(sLevel.m_vAnchors[0][36], 1);
        EXPECT_EQ(sLevel.m_vCutoutAnchors.size(), 4u);

        // Read back, the edit is the same.
        SCutoutEdit sRead;
        ReadCutoutEdit(sLevel, sRead);
        EXPECT_EQ(sRead.m_vPoints.size(), 3u);
        EXPECT_EQ(sRead.m_vAnchorIds, sEdit.m_vAnchorIds);
        EXPECT_EQ(sRead.m_cMask.m_nWidth, 4);
        EXPECT_FALSE(sRead.m_cMask.AnyClear());
    }
}

TEST(CutoutLevels, StoredLevelScalesToRadiusOneAndWeighsItsAnchors)
{
    // A triangle whose farthest corner from the pivot is half a unit away: the stored scale is 0.5,
    // the vertices and boxes are divided by it, and the anchor records its distance and weights.
    SCutoutEdit sEdit;
    sEdit.m_vPivot = EyeVec3(0.5f, 0.0f, 0.0f);
    sEdit.m_vPoints = {EyeVec3(0.1f, 0.0f, 0.0f), EyeVec3(0.9f, 0.0f, 0.0f), EyeVec3(0.5f, 0.5f, 0.0f)};
    sEdit.m_vAnchors = {EyeVec3(0.5f, 0.25f, 0.0f), EyeVec3(0.5f, 0.45f, 0.0f)};
    sEdit.m_vAnchorIds = {2};
    sEdit.m_vAnchorSides = {0};
    sEdit.m_cBand.Update(1.0f);
    SCutoutBuildInput sInput;
    sInput.m_vPoints = sEdit.m_vPoints;
    SCutoutBuildResult sBuilt;
    BuildCutoutMesh(sInput, sBuilt);
    ASSERT_EQ(sBuilt.m_vIndices.size(), 3u);
    SMeshData sLevel;
    StoreCutoutLevel(sEdit, sBuilt.m_vPoints, sBuilt.m_vIndices, false, 0.0f, 0.0f, sLevel);

    EXPECT_NEAR(sLevel.m_fOrigScale, 0.5f, 1e-5f);
    float fRadius = 0.0f;
    for (const SMeshVertex& v : sLevel.m_vVertices)
        fRadius = std::max(fRadius, v.m_vPosition.Length());
    EXPECT_NEAR(fRadius, 1.0f, 1e-5f);
    // The boxes hold the origin: before the scaling (-0.4, 0) to (0.4, 0.5), after it twice that.
    const struct
    {
        const char* m_szName;
        EyeBounds m_cBox;
        EyeVec3 m_vMin, m_vMax;
    } asBoxes[] = {{"original", sLevel.m_cOrigExtents, EyeVec3(-0.4f, 0.0f, 0.0f), EyeVec3(0.4f, 0.5f, 0.0f)},
                   {"scaled", sLevel.m_cExtents, EyeVec3(-0.8f, 0.0f, 0.0f), EyeVec3(0.8f, 1.0f, 0.0f)}};
    for (const auto& c : asBoxes)
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(c.m_cBox.vMin[i], c.m_vMin[i], 1e-5f) << c.m_szName << " min " << i;
            EXPECT_NEAR(c.m_cBox.vMax[i], c.m_vMax[i], 1e-5f) << c.m_szName << " max " << i;
        }

    // The anchor: a quarter unit from the pivot over a radius of a half; its weights and its handle's
    // weights give the two points back from the triangle's corners.
    ASSERT_EQ(sLevel.m_vAnchors.size(), 1u);
    const TMeshAnchorRecord& rRecord = sLevel.m_vAnchors[0];
    int32_t nTriangle = -1;
    float fDistance = 0.0f, afPoint[3], afDirection[3];
    std::memcpy(&nTriangle, rRecord.data(), 4);
    std::memcpy(&fDistance, rRecord.data() + 4, 4);
    std::memcpy(afPoint, rRecord.data() + 8, 12);
    std::memcpy(afDirection, rRecord.data() + 20, 12);
    ASSERT_EQ(nTriangle, 0);
    EXPECT_NEAR(fDistance, 0.5f, 1e-5f);
    for (const auto& [pWeights, vExpected] :
         {std::pair<const float*, EyeVec3>{afPoint, sEdit.m_vAnchors[0]}, {afDirection, sEdit.m_vAnchors[1]}})
    {
        EyeVec3 vBack(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 3; ++k)
            vBack = vBack + sBuilt.m_vPoints[sBuilt.m_vIndices[size_t(k)]] * pWeights[k];
        EXPECT_NEAR(pWeights[0] + pWeights[1] + pWeights[2], 1.0f, 1e-5f);
        EXPECT_NEAR(vBack.x, vExpected.x, 1e-5f);
        EXPECT_NEAR(vBack.y, vExpected.y, 1e-5f);
    }
    // Neither left nor right asked: the anchor at the middle (x = 0.5) counts as left.
    EXPECT_EQ(rRecord[36], 0);
}
