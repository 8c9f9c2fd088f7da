// The bake projection of a stitch's child on a fixture with known answers: the patch is an upright
// cylinder of radius 1 from height 0 to 2 (8 sides, rows at 0, 1 and 2), the region slices run down its
// axis from height 2 to 1, the child is a cylinder of radius 0.5 round the same axis from height 3 up. A
// patch vertex at angle theta round the axis then maps to U = theta / 360 degrees, V falls by the child's
// V per unit length times the distance down the region, and its frame becomes the child's frame at that
// angle (the child's outward normal there), whichever way the child's own frame is turned.

#include "generators/stitch/StitchJoin.h"

#include "model/geometry/DebugGeometry.h"
#include "model/geometry/RayCast.h"
#include "model/geometry/RegionCapture.h"
#include "model/geometry/Skin.h"
#include "support/CylinderSkin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// Slices every half unit from height 2 down to 1 along -Z, each frame rows (X, -Y, -Z).
std::vector<SRegionSlice> DownwardSlices()
{
    std::vector<SRegionSlice> vSlices(3);
    for (size_t i = 0; i < vSlices.size(); ++i)
    {
        SRegionSlice& r = vSlices[i];
        r.m_vPosition = EyeVec3(0, 0, 2.0f - 0.5f * static_cast<float>(i));
        r.m_vDirection = EyeVec3(0, 0, -1);
        r.m_afPlane[0] = 0.0f;
        r.m_afPlane[1] = 0.0f;
        r.m_afPlane[2] = -1.0f;
        r.m_afPlane[3] = r.m_vPosition.z;
        r.m_fRadius = 1.0f;
        r.m_mFrame = EyeMatrix3(EyeVec3(1, 0, 0), EyeVec3(0, -1, 0), EyeVec3(0, 0, -1));
    }
    RecomputeSliceLengths(vSlices);
    return vSlices;
}

// The angle in degrees between two directions.
float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float c = a.Normalized().Dot(b.Normalized());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / c_fPi;
}

struct SBakeFixture
{
    // vChildSide: the child's first spine frame's first axis (the frame turns about Z with it).
    explicit SBakeFixture(const EyeVec3& vChildSide, float fChildU0 = 0.0f)
    {
        CylinderTest::SCylinder sPatch;
        sPatch.m_fLength = 2.0f;
        sPatch.m_nSegments = 8;
        sPatch.m_nRows = 2;
        CylinderTest::MakeCylinderSkin(sPatch, cPatch);
        for (uint32_t i = 0; i < cPatch.m_uiNumVertices; ++i)
        {
            // The seam column exactly on the first axis (a turn of 2 pi in floats ends a little past it).
            if (i % 9 == 8)
                cPatch.m_pVertices[i].m_vPosition = cPatch.m_pVertices[i - 8].m_vPosition;
            cPatch.m_pVertexExtras[i].Reset();
            cPatch.m_pVertexExtras[i].m_vTexCoords2 = cPatch.m_pVertices[i].m_vTexCoords;
        }
        // The child: 64 sides turned a third of a side, so that no ray runs along one of its edges.
        CylinderTest::SCylinder sChild;
        sChild.m_vBase = EyeVec3(0, 0, 3.0f);
        sChild.m_fRadius = 0.5f;
        sChild.m_fLength = 2.0f;
        sChild.m_nSegments = 64;
        sChild.m_nRows = 2;
        const float fTurn = 2.0f * c_fPi / 64.0f / 3.0f;
        sChild.m_vSide = EyeVec3(std::cos(fTurn), std::sin(fTurn), 0.0f);
        CylinderTest::MakeCylinderSkin(sChild, cChild);
        for (uint32_t i = 0; i < cChild.m_uiNumVertices; ++i)
            cChild.m_pVertices[i].m_vTexCoords.x += fChildU0;
        cScene.Build(&cChild);

        const EyeVec3 Z(0, 0, 1);
        const EyeVec3 X = vChildSide.Normalized();
        aSpine[0].m_mOrientation = EyeMatrix3(X, Z.Cross(X), Z);
        aSpine[0].m_vPosition = EyeVec3(0, 0, 3.0f);
        aSpine[0].m_fTexV = 0.2f;
        aSpine[0].m_nRingStart = 0;
        aSpine[0].m_nRingCount = 65;
        aSpine[1] = aSpine[0];
        aSpine[1].m_vPosition = EyeVec3(0, 0, 5.0f);
        aSpine[1].m_fDistance = 2.0f;
        aSpine[1].m_fTexV = 1.2f;
        aSpine[1].m_nRingStart = 65;

        sChildInput.m_pFirst = &aSpine[0];
        sChildInput.m_pSecond = &aSpine[1];
        sChildInput.m_pSkin = &cChild;
        sChildInput.m_pScene = &cScene;
        sChildInput.m_pDebug = &sDebug;
        vSlices = DownwardSlices();
    }
    ~SBakeFixture() { cScene.Release(); }

    void Project() { ProjectPatchForBake(sChildInput, cPatch, vSlices, cProjected, cReference); }

    CSkin cPatch;
    CSkin cChild;
    CRayCast cScene;
    SSpinePoint aSpine[2];
    SBakeChild sChildInput;
    SDebugGeometry sDebug;
    std::vector<SRegionSlice> vSlices;
    CSkin cProjected;
    CSkin cReference;
};

// The patch vertex's angle round the axis in degrees, 0 to 360.
float AngleRound(const EyeVec3& p)
{
    float a = std::atan2(p.y, p.x) * 180.0f / c_fPi;
    return a < 0.0f ? a + 360.0f : a;
}

bool IsDegenerate(const CSkin& rSkin, uint32_t k)
{
    return rSkin.m_pIndices[k] == 0 && rSkin.m_pIndices[k + 1] == 0 && rSkin.m_pIndices[k + 2] == 0;
}

TEST(StitchBake, PatchVerticesMapRoundAndAlongTheChild)
{
    struct SCase
    {
        const char* szName;
        EyeVec3 vChildSide;
    };
    // The child's frame as the region's, and turned a quarter turn about the axis: the rays turn with
    // it and the frames it gives are turned back, so the answers are the same.
    for (const SCase& c : {SCase{"child frame as the region's", EyeVec3(1, 0, 0)},
                           SCase{"child frame turned a quarter", EyeVec3(0, 1, 0)}})
    {
        SCOPED_TRACE(c.szName);
        SBakeFixture f(c.vChildSide, 0.25f);
        f.sChildInput.m_fStretch = 0.25f;
        f.sChildInput.m_fRepeat = 2.0f;
        f.sChildInput.m_fShift = 0.1f;
        f.Project();
        // 2 rows x 8 sides x 2 triangles; the 4 touching the seam column on its far side are copied.
        ASSERT_EQ(f.cProjected.GetTriangleCount(), 32u + 4u);
        ASSERT_EQ(f.cReference.GetTriangleCount(), 32u + 4u);
        ASSERT_EQ(f.cProjected.m_uiNumVertices, f.cPatch.m_uiNumVertices + 12u);
        ASSERT_EQ(f.cReference.m_uiNumVertices, f.cProjected.m_uiNumVertices);
        EXPECT_TRUE(f.sDebug.m_vPoints.empty());
        for (uint32_t i = 0; i < f.cProjected.m_uiNumVertices; ++i)
        {
            const SSkinVertex& p = f.cProjected.m_pVertices[i];
            const SSkinVertex& q = f.cReference.m_pVertices[i];
            SCOPED_TRACE(i);
            // The reference keeps the patch: same place and texture coordinates as the projected one had.
            EXPECT_EQ(q.m_vPosition, p.m_vPosition);
            EXPECT_EQ(f.cReference.m_pVertexExtras[i].m_vTexCoords2, q.m_vTexCoords);
            EXPECT_EQ(f.cProjected.m_pVertexExtras[i].m_vTexCoords2, q.m_vTexCoords);
            EXPECT_EQ(p.m_fLodDataW, 1.0f);
            EXPECT_EQ(p.m_fAmbientOcclusion, 1.0f);
            // U: the angle round from X as a fraction of a turn (the seam column at 1), plus the child's U0;
            // seam copies past 1.
            const float z = p.m_vPosition.z;
            const float fAngle = AngleRound(p.m_vPosition);
            float u = p.m_vTexCoords.x - 0.25f;
            const bool bSeamCopy = i >= f.cPatch.m_uiNumVertices;
            float fExpected = fAngle < 1.0f ? 1.0f : fAngle / 360.0f;
            if (bSeamCopy && fExpected < 0.667f)
                fExpected += 1.0f;
            EXPECT_NEAR(u, fExpected, 1e-4f);
            // V: 0.2 at the top of the region, 0.5 less per unit down it (the child's dV over its length).
            EXPECT_NEAR(p.m_vTexCoords.y, 0.2f - 0.5f * (2.0f - z), 1e-4f);
            // Blend U = 2 u + 0.1; blend factor 0.75 f + 0.01 with f = 2 - z, at most 0.95.
            EXPECT_NEAR(p.m_sBranchWind.m_afWords[0], 2.0f * u + 0.1f, 1e-4f);
            EXPECT_NEAR(p.m_sBranchWind.m_afWords[1], std::min(0.75f * (2.0f - z) + 0.01f, 0.95f), 1e-4f);
            // The frame is the child's where the ray round the child met it: outward at the vertex's angle,
            // the tangent up the child.
            const EyeVec3 vRadial(std::cos(fAngle * c_fPi / 180.0f), std::sin(fAngle * c_fPi / 180.0f), 0.0f);
            EXPECT_LT(AngleBetween(p.m_vNormal, vRadial), 2.0f);
            EXPECT_LT(AngleBetween(p.m_vTangent, EyeVec3(0, 0, 1)), 1.0f);
        }
        // The seam's triangles: each original one is degenerate in both skins, its copy spans U 0.875-1.125
        // or 1-1.125 with no corner below 1.
        uint32_t nDegenerate = 0;
        for (uint32_t k = 0; k < 96; k += 3)
            nDegenerate += IsDegenerate(f.cProjected, k) && IsDegenerate(f.cReference, k) ? 1 : 0;
        EXPECT_EQ(nDegenerate, 4u);
        for (uint32_t k = 96; k < f.cProjected.m_uiNumIndices; ++k)
            EXPECT_GE(f.cProjected.m_pVertices[f.cProjected.m_pIndices[k]].m_vTexCoords.x - 0.25f,
                      1.0f - 1e-4f);
    }
}

TEST(StitchBake, BlendFactorByStretch)
{
    struct SCase
    {
        float fStretch;
        // Blend factor at the heights 2, 1 and 0 (region fractions 0, 1 and 2).
        float afExpected[3];
    };
    for (const SCase& c : {SCase{1.0f, {0.01f, 0.01f, 0.01f}}, SCase{0.0f, {0.01f, 0.95f, 0.95f}},
                           SCase{0.5f, {0.01f, 0.51f, 0.95f}}})
    {
        SCOPED_TRACE(c.fStretch);
        SBakeFixture f(EyeVec3(1, 0, 0));
        f.sChildInput.m_fStretch = c.fStretch;
        f.Project();
        ASSERT_GT(f.cProjected.m_uiNumVertices, 0u);
        for (uint32_t i = 0; i < f.cProjected.m_uiNumVertices; ++i)
        {
            const SSkinVertex& p = f.cProjected.m_pVertices[i];
            const int nRow = static_cast<int>(std::lround(2.0f - p.m_vPosition.z));
            EXPECT_NEAR(p.m_sBranchWind.m_afWords[1], c.afExpected[nRow], 1e-4f) << p.m_vPosition.z;
        }
    }
}

// A patch vertex on the child's first ring takes the ring vertex's own frame exactly.
TEST(StitchBake, VerticesOnTheChildsFirstRingTakeItsFrame)
{
    SBakeFixture f(EyeVec3(1, 0, 0));
    // The child's first ring laid on the patch's top row (radius 1 at height 2), with a frame no ray gives.
    CylinderTest::SCylinder sRing;
    sRing.m_vBase = EyeVec3(0, 0, 2.0f);
    sRing.m_fLength = 2.0f;
    sRing.m_nSegments = 8;
    sRing.m_nRows = 1;
    CSkin cChild;
    CylinderTest::MakeCylinderSkin(sRing, cChild);
    for (uint32_t i = 0; i < 9; ++i)
    {
        cChild.m_pVertices[i].m_vNormal = EyeVec3(0, 0, 1);
        cChild.m_pVertices[i].m_vTangent = EyeVec3(0.6f, 0.8f, 0);
        cChild.m_pVertices[i].m_vBinormal = EyeVec3(-0.8f, 0.6f, 0);
    }
    f.aSpine[0].m_nRingCount = 9;
    f.sChildInput.m_pSkin = &cChild;
    f.Project();
    ASSERT_EQ(f.cProjected.m_uiNumVertices, f.cPatch.m_uiNumVertices + 12u);
    int nTaken = 0;
    for (uint32_t i = 0; i < f.cPatch.m_uiNumVertices; ++i)
    {
        const SSkinVertex& p = f.cProjected.m_pVertices[i];
        const bool bTop = std::fabs(p.m_vPosition.z - 2.0f) < 1e-4f;
        // Every top vertex matches a ring vertex in place and U, the seam column's U = 1 copy included.
        EXPECT_EQ(p.m_vNormal == EyeVec3(0, 0, 1), bTop) << i;
        if (bTop)
        {
            EXPECT_EQ(p.m_vTangent, EyeVec3(0.6f, 0.8f, 0));
            EXPECT_EQ(p.m_vBinormal, EyeVec3(-0.8f, 0.6f, 0));
            ++nTaken;
        }
    }
    EXPECT_EQ(nTaken, 9);
}

TEST(StitchBake, NothingProjectedWithoutAChildSpineAndNoAngleIsMarked)
{
    {
        SCOPED_TRACE("zero-length first segment");
        SBakeFixture f(EyeVec3(1, 0, 0));
        f.aSpine[1].m_fDistance = 0.0f;
        f.cProjected.AppendVertices(std::vector<SSkinVertex>(3), {0, 1, 2});
        f.Project();
        EXPECT_EQ(f.cProjected.m_uiNumVertices, 0u);
        EXPECT_EQ(f.cReference.m_uiNumVertices, 0u);
    }
    {
        SCOPED_TRACE("a vertex that is not a number");
        SBakeFixture f(EyeVec3(1, 0, 0));
        f.cPatch.m_pVertices[3].m_vPosition.x = std::nanf("");
        f.Project();
        EXPECT_EQ(f.cProjected.m_uiNumVertices, f.cPatch.m_uiNumVertices + 12u);
        for (const SDebugGeometry::SDebugPoint& r : f.sDebug.m_vPoints)
        {
            EXPECT_EQ(r.m_fSize, 20.0f);
            EXPECT_EQ(r.m_afColor[0], 1.0f);
            EXPECT_EQ(r.m_afColor[1], 0.5f);
            EXPECT_EQ(r.m_afColor[2], 0.0f);
            EXPECT_TRUE(std::isnan(r.m_vPosition.x));
        }
        // Once per triangle corner that names it.
        EXPECT_GE(f.sDebug.m_vPoints.size(), 1u);
    }
}

// The tangent skin: each vertex's frame taken relative to its reference frame (columns of A B^-1, A the
// projected frame's rows tangent, binormal, normal, B the reference's).
TEST(StitchBake, TangentSkinFramesAreRelativeToTheReference)
{
    const EyeVec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    struct SCase
    {
        const char* szName;
        EyeVec3 avProjected[3];
        EyeVec3 avReference[3];
        EyeVec3 avExpected[3];
    };
    const SCase aCases[] = {
        {"projected turned a quarter", {Y, X * -1.0f, Z}, {X, Y, Z}, {Y * -1.0f, X, Z}},
        {"both turned alike", {Y, X * -1.0f, Z}, {Y, X * -1.0f, Z}, {X, Y, Z}},
        {"reference turned a quarter", {X, Y, Z}, {Y, X * -1.0f, Z}, {Y, X * -1.0f, Z}},
        {"projected tilted, unit lengths restored",
         {X * 2.0f, Z * -2.0f, Y * 2.0f},
         {X, Y, Z},
         {X, Z, Y * -1.0f}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<SSkinVertex> vP(1), vQ(1);
        vP[0].m_vTangent = c.avProjected[0];
        vP[0].m_vBinormal = c.avProjected[1];
        vP[0].m_vNormal = c.avProjected[2];
        vQ[0].m_vTangent = c.avReference[0];
        vQ[0].m_vBinormal = c.avReference[1];
        vQ[0].m_vNormal = c.avReference[2];
        CSkin cProjected, cReference, cTangent;
        cProjected.AppendVertices(vP, {0, 0, 0});
        cReference.AppendVertices(vQ, {0, 0, 0});
        BuildBakeTangentSkin(cProjected, cReference, cTangent);
        ASSERT_EQ(cTangent.m_uiNumVertices, 1u);
        const SSkinVertex& v = cTangent.m_pVertices[0];
        EXPECT_LT((v.m_vTangent - c.avExpected[0]).Length(), 1e-5f);
        EXPECT_LT((v.m_vBinormal - c.avExpected[1]).Length(), 1e-5f);
        EXPECT_LT((v.m_vNormal - c.avExpected[2]).Length(), 1e-5f);
    }
}
} // namespace
