// The shared kernels of the generator kinds: count text, default wind blocks, frame rotations, the leaf
// frame steps and the leaf mesh instancer.

#include "generators/common/LeafFrame.h"
#include "generators/common/LeafLighting.h"
#include "generators/common/LeafMeshInstancer.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Node.h"
#include "model/graph/NodeServices.h"
#include "tests/model/geometry/SkinTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace
{
void KernelExpectVec(const EyeVec3& v, const EyeVec3& e, float fTolerance, const char* szCase)
{
    EXPECT_NEAR(v.x, e.x, fTolerance) << szCase;
    EXPECT_NEAR(v.y, e.y, fTolerance) << szCase;
    EXPECT_NEAR(v.z, e.z, fTolerance) << szCase;
}

void KernelExpectRows(const EyeMatrix3& m, const EyeVec3& r0, const EyeVec3& r1, const EyeVec3& r2,
                      const char* szCase)
{
    const EyeVec3 aExpected[3] = {r0, r1, r2};
    for (int nRow = 0; nRow < 3; ++nRow)
    {
        const EyeVec3 v = m.GetRow(nRow);
        EXPECT_NEAR(v.x, aExpected[nRow].x, 1e-5f) << szCase << " row " << nRow;
        EXPECT_NEAR(v.y, aExpected[nRow].y, 1e-5f) << szCase << " row " << nRow;
        EXPECT_NEAR(v.z, aExpected[nRow].z, 1e-5f) << szCase << " row " << nRow;
    }
}

float KernelDeterminant(const EyeMatrix3& m)
{
    return m.GetRow(0).Dot(m.GetRow(1).Cross(m.GetRow(2)));
}

float KernelDegrees(const EyeVec3& a, const EyeVec3& b)
{
    return std::acos(std::clamp(a.Normalized().Dot(b.Normalized()), -1.0f, 1.0f)) * 57.29578f;
}

// A frame turned away from the axes, so that no step meets a degenerate angle by accident.
EyeMatrix3 KernelTiltedFrame()
{
    EyeMatrix3 m;
    m.RotateX(25.0f);
    m.RotateY(-40.0f);
    m.RotateZ(70.0f);
    return m;
}
} // namespace

// The spherical key: whole tenths of the length, then the azimuth in hundredths, then the elevation
// scaled into the last places (no case sits on a rounding edge of the floors).
TEST(GeneratorKernels, DirectionToSphericalKeyPacksLengthAzimuthAndElevation)
{
    struct SCase
    {
        EyeVec3 m_vVector;
        float m_fKey;
    };
    const float d = 2.55f * 0.70710678f;
    const SCase aCases[] = {{EyeVec3(0, 0, 0), 0.505f},         {EyeVec3(2, 0, 0), 20.505f},
                            {EyeVec3(0, 0, 3), 30.5075f},       {EyeVec3(0, 0, -2), 20.5025f},
                            {EyeVec3(d, d, 0), 25.625f},        {EyeVec3(1.2f, 0, 1.7f), 20.5065217f},
                            {EyeVec3(0.33f, -0.44f, 0), 5.355f}};
    for (const SCase& c : aCases)
        EXPECT_NEAR(DirectionToSphericalKey(c.m_vVector), c.m_fKey, 1e-4f)
            << c.m_vVector.x << " " << c.m_vVector.y << " " << c.m_vVector.z;
}

// The node-side defaults take the mode they are given (the node's model's), not the application's.
TEST(GeneratorKernels, DefaultBranchWindFollowsTheWindMode)
{
    const struct
    {
        int m_nMode;
        float m_afWords[12];
    } aCases[] = {
        {7, {0.0001f, 50.5099f, 0, 0.0001f, 50.5099f, 0, 0.0001f, 50.5099f, 0, 0.0001f, 50.5099f, 0}},
        {6, {0, 0, 0, 0, 0, 0, 0, 0, 50.5099f, 50.5099f, 0, 0}},
        {0, {}},
        {5, {}},
        {8, {}},
        {9, {}},
    };
    for (const auto& c : aCases)
    {
        SkinTest::CScopedWindMode cApplication(c.m_nMode == 7 ? 6 : 7);
        SBranchWindBlock sBlock;
        sBlock.m_afValues[4] = 7.0f; // stale content is overwritten
        DefaultBranchWind(sBlock, c.m_nMode);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(sBlock.m_afValues[i], c.m_afWords[i]) << "mode " << c.m_nMode << " word " << i;
    }
}

TEST(GeneratorKernels, RotateByVectorToVector)
{
    // The quarter turn about -Y that carries x onto z.
    EyeMatrix3 m;
    RotateByVectorToVector(EyeVec3(0, 0, 1), EyeVec3(1, 0, 0), m);
    KernelExpectRows(m, EyeVec3(0, 0, 1), EyeVec3(0, 1, 0), EyeVec3(-1, 0, 0), "x onto z");

    // Parallel vectors, tiny angles and zero vectors leave the frame alone.
    const EyeMatrix3 t = KernelTiltedFrame();
    for (const auto& pair :
         {std::pair{EyeVec3(2, 0, 0), EyeVec3(1, 0, 0)}, std::pair{EyeVec3(1, 1e-8f, 0), EyeVec3(1, 0, 0)},
          std::pair{EyeVec3(), EyeVec3(1, 0, 0)}})
    {
        EyeMatrix3 u = t;
        RotateByVectorToVector(pair.first, pair.second, u);
        EXPECT_EQ(u, t);
    }

    // Exactly opposite vectors: a proper half turn (determinant +1) that carries the source onto the
    // target, never the mirrored frame that negating every row would give.
    for (const EyeVec3& f :
         {EyeVec3(1, 0, 0), EyeVec3(0, 0, 1), EyeVec3(0.6f, 0.0f, 0.8f), EyeVec3(0, -3, 0)})
    {
        EyeMatrix3 o = KernelTiltedFrame();
        RotateByVectorToVector(f * -1.0f, f, o);
        EXPECT_NEAR(KernelDeterminant(o), 1.0f, 1e-5f);
        EyeMatrix3 s; // the same rotation applied to the identity moves f onto -f
        RotateByVectorToVector(f * -1.0f, f, s);
        const EyeVec3 g = s.Multiply(EyeMatrix3()).TransformVector(f.Normalized());
        EXPECT_NEAR(KernelDegrees(g, f * -1.0f), 0.0f, 1e-2f);
    }
}

TEST(GeneratorKernels, LeafFrameStepsWithZeroFractionsChangeNothing)
{
    const EyeMatrix3 t = KernelTiltedFrame();
    EyeMatrix3 a = t, b = t, c = t;
    ApplyLocalOrientation(a, 0, 0, 0, 0, false, EyeVec3(0, 1, 0));
    ApplyParentSensitivity(b, 0, 0, EyeVec3(5, 5, 5), EyeVec3());
    OrientLeafFrame(c, 0, 0, 0, 0, false, false);
    KernelExpectRows(a, t.GetRow(0), t.GetRow(1), t.GetRow(2), "local");
    KernelExpectRows(b, t.GetRow(0), t.GetRow(1), t.GetRow(2), "parent");
    KernelExpectRows(c, t.GetRow(0), t.GetRow(1), t.GetRow(2), "final");
}

TEST(GeneratorKernels, LeafFrameStepsTurnTowardTheirTargets)
{
    // Up 1: half a turn about X negates Y and Z.
    EyeMatrix3 u = KernelTiltedFrame();
    OrientLeafFrame(u, 1, 0, 0, 0, false, false);
    const EyeMatrix3 t = KernelTiltedFrame();
    KernelExpectRows(u, t.GetRow(0), t.GetRow(1) * -1.0f, t.GetRow(2) * -1.0f, "up");

    // Flipped leaves turn out and right the other way round.
    EyeMatrix3 p, q;
    OrientLeafFrame(p, 0, 0.25f, 0.25f, 0, false, false);
    OrientLeafFrame(q, 0, 0.25f, 0.25f, 0, true, false);
    EXPECT_GT((p.GetRow(0) - q.GetRow(0)).Length(), 0.5f);
    EyeMatrix3 r;
    OrientLeafFrame(r, 0, -0.25f, -0.25f, 0, false, false);
    KernelExpectRows(q, r.GetRow(0), r.GetRow(1), r.GetRow(2), "flipped mirrors the signs");

    // Sky 1 stands Z up; sky 0.5 from 60 degrees leaves it 30 degrees from up.
    EyeMatrix3 s = KernelTiltedFrame();
    ApplyLocalOrientation(s, 1, 0, 0, 0, false, EyeVec3(0, 1, 0));
    EXPECT_NEAR(KernelDegrees(s.GetRow(2), EyeVec3(0, 0, 1)), 0.0f, 0.05f);
    EyeMatrix3 h;
    h.RotateX(60.0f);
    ASSERT_NEAR(KernelDegrees(h.GetRow(2), EyeVec3(0, 0, 1)), 60.0f, 1e-3f);
    ApplyLocalOrientation(h, 0.5f, 0, 0, 0, false, EyeVec3(0, 1, 0));
    EXPECT_NEAR(KernelDegrees(h.GetRow(2), EyeVec3(0, 0, 1)), 30.0f, 0.05f);
    EXPECT_NEAR(KernelDeterminant(h), 1.0f, 1e-5f);

    // Parent 1 points Z from the origin to the target; a target on the origin changes nothing.
    EyeMatrix3 a = KernelTiltedFrame();
    ApplyParentSensitivity(a, 0, 1, EyeVec3(4, -1, 2), EyeVec3(1, 1, 1));
    EXPECT_NEAR(KernelDegrees(a.GetRow(2), EyeVec3(3, -2, 1)), 0.0f, 0.05f);
    EyeMatrix3 b = KernelTiltedFrame();
    ApplyParentSensitivity(b, 0, 1, EyeVec3(1, 1, 1), EyeVec3(1, 1, 1));
    KernelExpectRows(b, t.GetRow(0), t.GetRow(1), t.GetRow(2), "no direction");

    // Sky sensitivity rolls about Y only: Y stays, Z comes closer to up.
    EyeMatrix3 k = KernelTiltedFrame();
    ApplyParentSensitivity(k, 1, 0, EyeVec3(), EyeVec3());
    KernelExpectVec(k.GetRow(1), t.GetRow(1), 1e-5f, "Y kept");
    EXPECT_LT(KernelDegrees(k.GetRow(2), EyeVec3(0, 0, 1)), KernelDegrees(t.GetRow(2), EyeVec3(0, 0, 1)));

    // Droop 1 turns -Y onto world up (the tip hangs down).
    EyeMatrix3 d = KernelTiltedFrame();
    OrientLeafFrame(d, 0, 0, 0, 1, false, false);
    EXPECT_NEAR(KernelDegrees(d.GetRow(1) * -1.0f, EyeVec3(0, 0, 1)), 0.0f, 0.05f);
}

namespace
{
// One triangle: a corner on the origin, one on +x, one on +y; weights 0, 1, 0.5.
SMeshInfo KernelTriangleMesh()
{
    SMeshInfo sMesh;
    SMeshData& rLevel = sMesh.m_vLods[0];
    rLevel.m_vVertices.resize(3);
    const EyeVec3 aPositions[3] = {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(0, 1, 0)};
    for (int i = 0; i < 3; ++i)
    {
        SMeshVertex& v = rLevel.m_vVertices[static_cast<size_t>(i)];
        v.m_vPosition = aPositions[i];
        v.m_vNormal = EyeVec3(0, 0, 1);
        v.m_vBinormal = EyeVec3(1, 0, 0);
        v.m_vTangent = EyeVec3(0, 1, 0);
        v.m_vTexCoords = EyeVec2(0.1f * static_cast<float>(i), 0.5f);
        v.m_vTexCoords2 = EyeVec2(0.25f, 0.75f);
    }
    rLevel.m_vIndices = {0, 1, 2};
    rLevel.m_vVertexRadii = {0.0f, 1.0f, 0.5f};
    sMesh.m_vRippleDir = EyeVec3(0, 0, 1);
    return sMesh;
}

struct SKernelInstanced
{
    CSkin m_cSkin;
    bool m_bResult = false;
};

void KernelInstance(SKernelInstanced& r, const SLeafState& s, bool bColors, int nMode,
                    const EyeMatrix3& F = EyeMatrix3())
{
    const SMeshInfo sMesh = KernelTriangleMesh();
    r.m_cSkin.ResizeVertices(4);
    r.m_bResult = InstanceLeafMesh(sMesh, 1, r.m_cSkin, 0, F, s, bColors, nMode);
}
} // namespace

TEST(GeneratorKernels, InstancerPlacesSizesAndMirrors)
{
    SLeafState s;
    s.m_fSize = 2.0f;
    s.m_vPosition = EyeVec3(10, 20, 30);
    s.m_vPositionOffset = EyeVec3(0, 0, 1);
    s.m_fRandom = 0.625f;
    SKernelInstanced plain;
    KernelInstance(plain, s, false, 9);
    ASSERT_TRUE(plain.m_bResult);
    const SSkinVertex* v = plain.m_cSkin.m_pVertices;
    // The corner on the leaf's origin is lifted by 0.001 x size; the others are sized.
    KernelExpectVec(v[1].m_vPosition, EyeVec3(10, 20, 31.002f), 1e-4f, "lifted origin");
    KernelExpectVec(v[2].m_vPosition, EyeVec3(12, 20, 31), 1e-4f, "x corner");
    KernelExpectVec(v[3].m_vPosition, EyeVec3(10, 22, 31), 1e-4f, "y corner");
    for (int i = 1; i <= 3; ++i)
    {
        KernelExpectVec(v[i].m_vAnchor, EyeVec3(10, 20, 30), 0.0f, "anchor");
        KernelExpectVec(v[i].m_vLodPosition, v[i].m_vPosition, 0.0f, "lod position");
        EXPECT_EQ(v[i].m_fBinormalW, 0.625f);
        EXPECT_EQ(v[i].m_uiColor, 0xFFFFFFFFu);
        EXPECT_EQ(plain.m_cSkin.m_pVertexExtras[i].m_vTexCoords2.y, 0.75f);
        EXPECT_EQ(plain.m_cSkin.m_pVertexExtras[i].m_afGeneratorData2[0], v[i].m_vPosition.x);
    }

    // Mirroring negates x of positions and of the frame vectors before the frame is applied.
    s.m_bMirror = true;
    SKernelInstanced mirrored;
    KernelInstance(mirrored, s, false, 9);
    KernelExpectVec(mirrored.m_cSkin.m_pVertices[2].m_vPosition, EyeVec3(8, 20, 31), 1e-4f,
                    "mirrored corner");
    KernelExpectVec(mirrored.m_cSkin.m_pVertices[2].m_vBinormal, EyeVec3(-1, 0, 0), 1e-6f,
                    "mirrored binormal");

    // The leaf frame turns the copy: a quarter turn about z carries the x corner onto +y.
    s.m_bMirror = false;
    EyeMatrix3 F;
    F.RotateZ(90.0f);
    SKernelInstanced turned;
    KernelInstance(turned, s, false, 9, F);
    KernelExpectVec(turned.m_cSkin.m_pVertices[2].m_vPosition, EyeVec3(10, 22, 31), 1e-4f, "turned corner");

    // A level the mesh does not have, or a skin too small, writes nothing.
    const SMeshInfo sMesh = KernelTriangleMesh();
    CSkin cSmall;
    cSmall.ResizeVertices(2);
    EXPECT_FALSE(InstanceLeafMesh(sMesh, 0, cSmall, 0, EyeMatrix3(), s, false, 9));
    EXPECT_FALSE(InstanceLeafMesh(sMesh, 0, turned.m_cSkin, 5, EyeMatrix3(), s, false, 9));
}

// The actual size multiplies the leaf size by an original scale: that of the copied level with the
// mesh's per-level switch on, that of level 0 with it off; without the actual size neither counts.
TEST(GeneratorKernels, InstancerActualSizeTakesTheLevelScaleByTheMeshSwitch)
{
    struct SCase
    {
        bool m_bUseActualSize;
        bool m_bPerLevelScale;
        int m_nLevel;
        float m_fCornerX;
    };
    // Size 2; level 0 was scaled by 3, level 1 by 5.
    const SCase aCases[] = {{false, false, 1, 2.0f}, {false, true, 1, 2.0f}, {true, false, 1, 6.0f},
                            {true, true, 1, 10.0f},  {true, true, 0, 6.0f},  {true, false, 0, 6.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "actual " << c.m_bUseActualSize << " per level "
                                        << c.m_bPerLevelScale << " level " << c.m_nLevel);
        SMeshInfo sMesh = KernelTriangleMesh();
        sMesh.m_vLods[1] = sMesh.m_vLods[0];
        sMesh.m_vLods[0].m_fOrigScale = 3.0f;
        sMesh.m_vLods[1].m_fOrigScale = 5.0f;
        sMesh.m_bPerLevelScale = c.m_bPerLevelScale;
        SLeafState s;
        s.m_fSize = 2.0f;
        s.m_bUseActualSize = c.m_bUseActualSize;
        CSkin cSkin;
        cSkin.ResizeVertices(3);
        ASSERT_TRUE(InstanceLeafMesh(sMesh, 0, cSkin, c.m_nLevel, EyeMatrix3(), s, false, 9));
        KernelExpectVec(cSkin.m_pVertices[1].m_vPosition, EyeVec3(c.m_fCornerX, 0, 0), 1e-5f, "x corner");
        KernelExpectVec(cSkin.m_pVertices[2].m_vPosition, EyeVec3(0, c.m_fCornerX, 0), 1e-5f, "y corner");
        // The lift of a corner on the origin follows the leaf size alone.
        KernelExpectVec(cSkin.m_pVertices[0].m_vPosition, EyeVec3(0, 0, 0.002f), 1e-6f, "lifted origin");
    }
}

TEST(GeneratorKernels, InstancerWindWeightAndColourByMode)
{
    const struct
    {
        int m_nMode;
        float m_fWeight;
        float m_fStored;
    } aCases[] = {{6, -0.5f, 0.0f},  {6, 3.0f, 1.0f},   {6, 0.25f, 0.25f},
                  {7, -0.5f, -0.5f}, {7, 30.0f, 10.0f}, {0, -12.0f, -10.0f}};
    for (const auto& c : aCases)
    {
        SLeafState s;
        s.m_fWindWeight = c.m_fWeight;
        s.m_fWindDirection = 12.5f;
        SKernelInstanced r;
        KernelInstance(r, s, false, c.m_nMode);
        for (int i = 1; i <= 3; ++i)
        {
            EXPECT_EQ(r.m_cSkin.m_pVertices[i].m_vWindExtraXY.x, c.m_fStored) << "mode " << c.m_nMode;
            EXPECT_EQ(r.m_cSkin.m_pVertices[i].m_vWindExtraXY.y, 12.5f);
        }
    }

    // Mode 8 without vertex colours: red byte = the wind weight, green and blue from the parent.
    SLeafState s;
    s.m_fWindWeight = 0.5f;
    s.m_vParentColor = EyeVec3(0.9f, 0.2f, 1.0f);
    SKernelInstanced r;
    KernelInstance(r, s, false, 8);
    EXPECT_EQ(r.m_cSkin.m_pVertices[2].m_uiColor, 0xFFFF3380u);

    // Vertex colours: value times curve (none: 1) plus the parent, clamped.
    s.m_vColorValue = EyeVec3(0.5f, 0.25f, 0.5f);
    SKernelInstanced c;
    KernelInstance(c, s, true, 8);
    EXPECT_EQ(c.m_cSkin.m_pVertices[2].m_uiColor, 0xFFFF73FFu);

    // Mode 6 adds the wind levels to the w of the first two wind vectors by the vertex weight.
    SLeafState w;
    w.m_fSize = 2.0f;
    w.m_fWindLevel1 = 0.5f;
    w.m_fWindLevel2 = 0.25f;
    w.m_aBranchWind[3] = 1.0f;
    SKernelInstanced g;
    KernelInstance(g, w, false, 6);
    EXPECT_FLOAT_EQ(g.m_cSkin.m_pVertices[1].m_sBranchWind.m_afWords[3], 1.0f);
    EXPECT_FLOAT_EQ(g.m_cSkin.m_pVertices[2].m_sBranchWind.m_afWords[3], 2.0f);
    EXPECT_FLOAT_EQ(g.m_cSkin.m_pVertices[3].m_sBranchWind.m_afWords[7], 0.25f);
}

namespace
{
// Three vertices with normals fanned about +z in the xz plane, tangents perpendicular to them.
void KernelFanSkin(CSkin& rSkin)
{
    rSkin.ResizeVertices(3);
    const EyeVec3 aNormals[3] = {EyeVec3(0.6f, 0.0f, 0.8f), EyeVec3(-0.6f, 0.0f, 0.8f),
                                 EyeVec3(0.0f, 0.0f, 1.0f)};
    for (int i = 0; i < 3; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        v.InitWhite();
        v.m_vPosition = EyeVec3(static_cast<float>(i), 0.0f, 0.0f);
        v.m_vNormal = aNormals[i];
        v.m_vTangent = EyeVec3(aNormals[i].z, 0.0f, -aNormals[i].x);
        v.m_vBinormal = aNormals[i].Cross(v.m_vTangent);
    }
}
} // namespace

TEST(GeneratorKernels, UnifyNormalsBlendsTowardTheAverage)
{
    CSkin full;
    KernelFanSkin(full);
    UnifyNormals(1.0f, full, 0, 3);
    for (int i = 0; i < 3; ++i)
    {
        KernelExpectVec(full.m_pVertices[i].m_vNormal, EyeVec3(0, 0, 1), 1e-5f, "average normal");
        KernelExpectVec(full.m_pVertices[i].m_vBinormal, EyeVec3(0, 1, 0), 1e-5f, "rebuilt binormal");
        KernelExpectVec(full.m_pVertices[i].m_vTangent, EyeVec3(1, 0, 0), 1e-5f, "rebuilt tangent");
    }
    // Amount 0 keeps the normals and only rebuilds the binormal and tangent.
    CSkin none;
    KernelFanSkin(none);
    UnifyNormals(0.0f, none, 0, 3);
    KernelExpectVec(none.m_pVertices[0].m_vNormal, EyeVec3(0.6f, 0.0f, 0.8f), 1e-5f, "kept");
    EXPECT_NEAR(none.m_pVertices[0].m_vTangent.Dot(none.m_pVertices[0].m_vNormal), 0.0f, 1e-5f);
}

// World up turns each normal toward +z by its own fraction of the angle; the frame stays orthonormal and
// a straight-down normal turns about its tangent.
TEST(GeneratorKernels, WorldUpTurnsEachNormalByItsFraction)
{
    struct SCase
    {
        EyeVec3 vNormal;
        EyeVec3 vTangent;
        float fFraction;
        EyeVec3 vExpected;
    };
    const float h = std::sqrt(0.5f);
    const SCase aCases[] = {{EyeVec3(1, 0, 0), EyeVec3(0, 0, -1), 0.5f, EyeVec3(h, 0, h)},
                            {EyeVec3(1, 0, 0), EyeVec3(0, 0, -1), 1.0f, EyeVec3(0, 0, 1)},
                            {EyeVec3(1, 0, 0), EyeVec3(0, 0, -1), 0.0f, EyeVec3(1, 0, 0)},
                            {EyeVec3(0, -1, 0), EyeVec3(1, 0, 0), 0.25f,
                             EyeVec3(0, -std::cos(0.125f * 3.14159265f), std::sin(0.125f * 3.14159265f))},
                            {EyeVec3(0, 0, 1), EyeVec3(1, 0, 0), 1.0f, EyeVec3(0, 0, 1)},
                            {EyeVec3(0, 0, -1), EyeVec3(1, 0, 0), 0.5f, EyeVec3(0, 1, 0)}};
    CSkin s;
    s.ResizeVertices(static_cast<uint32_t>(std::size(aCases)));
    std::vector<float> vFractions;
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        SSkinVertex& v = s.m_pVertices[i];
        v.InitWhite();
        v.m_vNormal = aCases[i].vNormal;
        v.m_vTangent = aCases[i].vTangent;
        v.m_vBinormal = aCases[i].vNormal.Cross(aCases[i].vTangent);
        vFractions.push_back(aCases[i].fFraction);
    }
    TurnNormalsTowardWorldUp(vFractions.data(), s, 0, s.m_uiNumVertices);
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        const SSkinVertex& v = s.m_pVertices[i];
        KernelExpectVec(v.m_vNormal, aCases[i].vExpected, 1e-5f, "normal");
        EXPECT_NEAR(v.m_vNormal.Dot(v.m_vTangent), 0.0f, 1e-5f) << i;
        EXPECT_NEAR((v.m_vNormal.Cross(v.m_vTangent) - v.m_vBinormal).Length(), 0.0f, 1e-5f) << i;
    }
}

TEST(GeneratorKernels, PuffNormalsLeanAwayFromThePoint)
{
    CSkin s;
    KernelFanSkin(s);
    // Fully puffed from below the middle vertex: each normal points from the point to its vertex.
    const EyeVec3 vPoint(1.0f, 0.0f, -1.0f);
    PuffNormalsFromPoint(1.0f, EyeVec3(), vPoint, 1.0f, s, 0, 3);
    for (int i = 0; i < 3; ++i)
    {
        const SSkinVertex& v = s.m_pVertices[i];
        EXPECT_NEAR(KernelDegrees(v.m_vNormal, v.m_vPosition - vPoint), 0.0f, 0.05f) << i;
        EXPECT_NEAR(v.m_vNormal.Dot(v.m_vTangent), 0.0f, 1e-5f) << i;
    }
    // A vertex on the point keeps its frame; amount 0.5 turns half the way.
    CSkin h;
    KernelFanSkin(h);
    PuffNormalsFromPoint(0.5f, EyeVec3(), EyeVec3(2.0f, 0.0f, 0.0f), 1.0f, h, 0, 3);
    KernelExpectVec(h.m_pVertices[2].m_vNormal, EyeVec3(0, 0, 1), 0.0f, "on the point");
    const float fBefore = KernelDegrees(EyeVec3(0.6f, 0.0f, 0.8f), EyeVec3(-2, 0, 0));
    EXPECT_NEAR(KernelDegrees(h.m_pVertices[0].m_vNormal, EyeVec3(-2, 0, 0)), 0.5f * fBefore, 0.05f);
}

TEST(GeneratorKernels, TurnFrameOntoDirectionTurnsAboveATenMillionthOfADegree)
{
    struct SCase
    {
        const char* szName;
        float fDegrees; // angle of the target from (0, 1, 0), toward (0, 0, 1)
        bool bTurns;
    };
    const SCase aCases[] = {
        {"zero", 0.0f, false},
        {"below the cut", 5e-8f, false},
        {"a two-thousandth of a degree", 0.0005f, true},
        {"quarter turn", 90.0f, true},
        {"opposite", 180.0f, true},
    };
    for (const SCase& c : aCases)
    {
        const float fRadians = c.fDegrees * 0.017453292f;
        const EyeVec3 vFrom(0.0f, 1.0f, 0.0f);
        const EyeVec3 vTo(0.0f, std::cos(fRadians), std::sin(fRadians));
        EyeMatrix3 m;
        m.SetRow(0, EyeVec3(1.0f, 0.0f, 0.0f));
        m.SetRow(1, vFrom);
        m.SetRow(2, EyeVec3(0.0f, 0.0f, 1.0f));
        const EyeMatrix3 mBefore = m;
        TurnFrameOntoDirection(m, vFrom, vTo);
        if (!c.bTurns)
        {
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(m[i], mBefore[i]) << c.szName;
            continue;
        }
        // The Y row lands on the target, and the frame stays a proper rotation.
        KernelExpectVec(m.GetRow(1), vTo, 1e-6f, c.szName);
        EXPECT_NEAR(m.GetRow(0).Cross(m.GetRow(1)).Dot(m.GetRow(2)), 1.0f, 1e-5f) << c.szName;
        if (c.fDegrees < 1.0f)
        {
            EXPECT_LT(m.GetRow(2).y, -0.5f * std::sin(fRadians)) << c.szName;
        }
    }
}
