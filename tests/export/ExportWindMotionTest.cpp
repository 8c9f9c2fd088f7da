// The wind motion of exported points: the shared helpers, the visual-effects, legacy and Lumberyard
// evaluations of single points, and an animated export whose frames move the points by that motion.

#include "export/context/ExportWindMotion.h"
#include "export/context/ExportContext.h"
#include "model/geometry/SkinVertex.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float c_fMotionPi = 3.14159265358979f;

float MotionDistance(const EyeVec3& a, const EyeVec3& b)
{
    return (a - b).Length();
}

// Wind floats of a point that rides on one branch level: level 1 starts at the origin, points up and
// is fLength long; levels 2-4 carry the generators' "absent" values.
void FillLevelOneWind(float* afWind, float fLength)
{
    afWind[0] = DirectionToSphericalKey(EyeVec3(0.0f, 0.0f, 0.0f));
    afWind[4] = QuantizeDirectionKey(EyeVec3(0.0f, 0.0f, 1.0f));
    afWind[8] = fLength;
    for (int k = 1; k < 4; ++k)
    {
        afWind[k] = 0.0001f;
        afWind[k + 4] = 50.51f;
        afWind[k + 8] = 0.0f;
    }
}

// A visual-effects output block with wind along +X at the strength, reference lengths of 10, and
// every bend, noise bend and reach of the levels, fronds and leaves set to fAmount.
void FillVfxBlock(float* b, float fStrength, float fAmount)
{
    std::fill(b, b + c_nVfxWindBlockSize, 0.0f);
    b[0] = 1.0f;
    b[3] = fStrength;
    b[4] = 0.1f;
    for (int k = 8; k < 12; ++k)
        b[k] = 10.0f;
    for (int nRecord = 12; nRecord < 52; nRecord += 8)
    {
        b[nRecord + 0] = 0.3f, b[nRecord + 1] = 1.7f, b[nRecord + 2] = -0.4f;
        b[nRecord + 3] = nRecord == 12 ? 0.0f : 0.2f;
        b[nRecord + 4] = fAmount, b[nRecord + 5] = fAmount, b[nRecord + 6] = fAmount;
    }
    for (int k = 52; k < 59; ++k)
        b[k] = fAmount;
    for (int nGroup : {60, 72})
        for (int k = 0; k < 10; ++k)
            b[nGroup + k] = fAmount * (1.0f + 0.1f * float(k) + (nGroup == 72 ? 0.3f : 0.0f));
}
} // namespace

TEST(ExportWindMotion, HelpersWaveRotateUnpackAndNoise)
{
    // The smoothed triangle wave: -1 at whole numbers, 1 at halves, 0 in between.
    const float afIn[4] = {0.0f, 0.5f, 0.25f, 3.0f};
    float afOut[4];
    SmoothTriangleWave4(afIn, afOut);
    EXPECT_NEAR(afOut[0], -1.0f, 1e-6f);
    EXPECT_NEAR(afOut[1], 1.0f, 1e-6f);
    EXPECT_NEAR(afOut[2], 0.0f, 1e-6f);
    EXPECT_NEAR(afOut[3], -1.0f, 1e-6f);

    // A unit axis turns by the angle, as the standard rotation does (Rodrigues' formula), on both
    // sides of a quarter turn.
    const EyeVec3 vProbe(0.3f, -0.8f, 0.5f);
    for (const EyeVec3& vAxis :
         {EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.6f, 0.0f, -0.8f), EyeVec3(1.0f, 2.0f, -2.0f) / 3.0f})
        for (const float fAngle : {0.3f, -1.2f, 0.5f * c_fMotionPi, 2.5f})
        {
            const EyeVec3 vExpected = vProbe * std::cos(fAngle) + vAxis.Cross(vProbe) * std::sin(fAngle) +
                                      vAxis * (vAxis.Dot(vProbe) * (1.0f - std::cos(fAngle)));
            EXPECT_LT(MotionDistance(AxisAngleMatrix(vAxis, fAngle) * vProbe, vExpected), 1e-6f)
                << vAxis.x << " " << fAngle;
        }
    // The axis's length scales the motion: for a small turn the motion is the axis-angle form with
    // the axis as given, I + angle x [axis] (a half-length axis moves half as far as a unit one).
    {
        const EyeVec3 vHalf(0.0f, 0.3f, 0.4f);
        const float fSmall = 1e-3f;
        const EyeVec3 vMotion = AxisAngleMatrix(vHalf, fSmall) * vProbe - vProbe;
        const EyeVec3 vFirstOrder = vHalf.Cross(vProbe) * fSmall;
        EXPECT_GT(vFirstOrder.Length(), 3e-4f);
        EXPECT_LT(MotionDistance(vMotion, vFirstOrder), 0.01f * vFirstOrder.Length());
    }
    // A short axis (the cross product of nearly parallel directions) turns a little at any angle: the
    // turned point, brought back to its length, stays beside where it was and never flips across as
    // the angle passes a quarter turn. No axis turns nothing; a vanishing one nearly nothing.
    for (float fAngle = 1.3f; fAngle < 1.9f; fAngle += 0.05f)
    {
        const EyeVec3 v = AxisAngleMatrix(EyeVec3(0.0f, 0.0f, 0.01f), fAngle) * EyeVec3(1.0f, 0.0f, 0.0f);
        EXPECT_NEAR(v.Length(), 1.0f, 1e-5f) << fAngle;
        EXPECT_LT(MotionDistance(v / std::max(v.Length(), 1e-12f), EyeVec3(1.0f, 0.0f, 0.0f)), 0.02f)
            << fAngle;
    }
    const EyeVec3 vStill = AxisAngleMatrix(EyeVec3(0.0f, 0.0f, 0.0f), 1.0f) * EyeVec3(1.0f, 2.0f, 3.0f);
    EXPECT_NEAR(MotionDistance(vStill, EyeVec3(1.0f, 2.0f, 3.0f)), 0.0f, 1e-6f);
    EXPECT_LT(MotionDistance(AxisAngleMatrix(EyeVec3(1e-6f, 0.0f, 0.0f), 2.0f) * vProbe, vProbe), 1e-5f);

    // Level origins the generators pack come back within their length step of a tenth.
    for (const EyeVec3& o :
         {EyeVec3(3.0f, 1.0f, 2.0f), EyeVec3(-1.5f, 0.5f, 4.0f), EyeVec3(0.2f, -2.0f, -0.5f)})
        EXPECT_LT(MotionDistance(UnpackLevelOrigin(DirectionToSphericalKey(o)), o), 0.15f) << o.x;
    EXPECT_EQ(UnpackLevelOrigin(0.0001f), EyeVec3(0.0f, 0.0f, 0.0f));

    // Both noises stay in 0 .. 1, vary over space and differ from each other.
    float fMinValue = 1.0f, fMaxValue = 0.0f, fMinSimplex = 1.0f, fMaxSimplex = 0.0f, fDifference = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const EyeVec3 p(0.37f * float(i), 0.11f * float(i % 17) - 3.0f, 0.05f * float(i % 91));
        const float fValue = ValueNoise3(p), fSimplex = SimplexNoise3(p);
        fMinValue = std::min(fMinValue, fValue), fMaxValue = std::max(fMaxValue, fValue);
        fMinSimplex = std::min(fMinSimplex, fSimplex), fMaxSimplex = std::max(fMaxSimplex, fSimplex);
        fDifference = std::max(fDifference, std::fabs(fValue - fSimplex));
    }
    EXPECT_GE(fMinValue, 0.0f);
    EXPECT_LE(fMaxValue, 1.0f);
    EXPECT_GE(fMinSimplex, 0.0f);
    EXPECT_LE(fMaxSimplex, 1.0f);
    EXPECT_GT(fMaxValue - fMinValue, 0.5f);
    EXPECT_GT(fMaxSimplex - fMinSimplex, 0.5f);
    EXPECT_GT(fDifference, 0.1f);
    // Both are continuous: a wrong corner or cell choice shows as a jump between close points.
    float fJump = 0.0f;
    for (int i = 0; i < 4000; ++i)
    {
        const EyeVec3 p(0.0131f * float(i) - 7.0f, 0.0077f * float(i) + 2.0f, -0.0053f * float(i));
        const EyeVec3 q = p + EyeVec3(1e-3f, -1e-3f, 1e-3f);
        fJump = std::max({fJump, std::fabs(ValueNoise3(p) - ValueNoise3(q)),
                          std::fabs(SimplexNoise3(p) - SimplexNoise3(q))});
    }
    EXPECT_LT(fJump, 0.05f);
}

TEST(ExportWindMotion, MotionKindOfExportVertices)
{
    struct SCase
    {
        int m_eType;
        uint8_t m_bLeaf2;
        int m_nKind;
        uint8_t m_bNodeMesh = 0;
    };
    const SCase aCases[] = {{eExportBranches, 0, 1},
                            {eExportSubDivBranches, 1, 1},
                            {eExportCaps, 0, 1},
                            {eExportFronds, 0, 2},
                            {eExportLeaves, 0, 3},
                            {eExportLeaves, 1, 4},
                            {eExportCameraFacingLeaves, 0, 5},
                            {eExportCameraFacingLeaves, 1, 6},
                            {eExportMeshes, 0, 0},
                            {eExportMeshes, 0, 2, 1},
                            {eExportTypeUnset, 1, 0}};
    for (const SCase& c : aCases)
    {
        SExportVertex v;
        v.m_eGeometryType = static_cast<uint8_t>(c.m_eType);
        v.m_bWindLeaf2 = c.m_bLeaf2;
        v.m_bNodeMesh = c.m_bNodeMesh;
        EXPECT_EQ(WindMotionKind(v), c.m_nKind) << c.m_eType << " " << int(c.m_bLeaf2) << int(c.m_bNodeMesh);
    }
}

TEST(ExportWindMotion, VisualEffectsPointsBendSwayAndKeepTheirDistances)
{
    SVfxWindScratch sBase;
    FillVfxBlock(sBase.m_afBlock, 0.8f, 0.6f);
    const auto Evaluate = [&sBase](float fKind, const EyeVec3& vPosition, const EyeVec3& vAnchor,
                                   const float* afWind, bool bValueNoise = false)
    {
        SVfxWindScratch s = sBase;
        s.m_fKind = fKind;
        s.m_vPosition = vPosition;
        s.m_vAnchor = vAnchor;
        std::copy(afWind, afWind + 16, s.m_afWind);
        s.m_bValueNoise = bValueNoise ? 1 : 0;
        EvaluateVfxWindVertex(s);
        return s.m_vPosition;
    };

    float afDefaults[16] = {};
    FillLevelOneWind(afDefaults, 0.0f);
    afDefaults[0] = 0.0001f;
    afDefaults[4] = 50.51f;
    float afLevel[16] = {};
    FillLevelOneWind(afLevel, 5.0f);
    const EyeVec3 vPoint(0.5f, 0.2f, 4.0f);

    // Kind 0 stays; a branch point with only default wind floats is moved by the shared sway alone,
    // which keeps its distance to the origin; the origin itself stays.
    EXPECT_EQ(Evaluate(0.0f, vPoint, EyeVec3(), afLevel), vPoint);
    const EyeVec3 vSwayed = Evaluate(1.0f, vPoint, EyeVec3(), afDefaults);
    EXPECT_GT(MotionDistance(vSwayed, vPoint), 1e-3f);
    EXPECT_NEAR(vSwayed.Length(), vPoint.Length(), 1e-5f);
    EXPECT_EQ(Evaluate(1.0f, EyeVec3(), EyeVec3(), afDefaults), EyeVec3());

    // A branch point on level 1 is bent further than the shared sway alone, and the bend shortens its
    // distance to the level origin (the origin) by at most a tenth.
    const EyeVec3 vBent = Evaluate(1.0f, vPoint, EyeVec3(), afLevel);
    EXPECT_GT(MotionDistance(vBent, vSwayed), 1e-3f);
    EXPECT_LE(vBent.Length(), vPoint.Length() * 1.00001f);
    EXPECT_GE(vBent.Length(), 0.9f * vPoint.Length() * 0.99999f);
    // The bend leans the branch downwind (+X).
    EXPECT_GT(vBent.x, vPoint.x);

    // Value noise gives other frames than simplex noise.
    EXPECT_GT(MotionDistance(Evaluate(1.0f, vPoint, EyeVec3(), afLevel, true), vBent), 1e-4f);

    // Leaves: the anchor rides on the branches, the leaf keeps its distance to it; a point at its
    // anchor lands on the moved anchor. Group 2 takes its own record.
    float afLeaf[16] = {};
    std::copy(afLevel, afLevel + 12, afLeaf);
    afLeaf[12] = 0.8f;
    afLeaf[13] = QuantizeDirectionKey(EyeVec3(0.0f, 1.0f, 0.0f));
    afLeaf[15] = 0.3f;
    const EyeVec3 vAnchor(0.3f, 0.0f, 3.0f), vLeafPoint(0.6f, 0.4f, 3.2f);
    const EyeVec3 vMovedAnchor = Evaluate(1.0f, vAnchor, EyeVec3(), afLeaf);
    for (float fKind : {3.0f, 4.0f, 5.0f, 6.0f})
    {
        SCOPED_TRACE(fKind);
        const EyeVec3 vLeaf = Evaluate(fKind, vLeafPoint, vAnchor, afLeaf);
        EXPECT_NEAR(MotionDistance(vLeaf, vMovedAnchor), MotionDistance(vLeafPoint, vAnchor), 1e-5f);
        EXPECT_GT(MotionDistance(vLeaf - vMovedAnchor, vLeafPoint - vAnchor), 1e-4f);
        EXPECT_EQ(Evaluate(fKind, vAnchor, vAnchor, afLeaf), vMovedAnchor);
    }
    EXPECT_GT(MotionDistance(Evaluate(3.0f, vLeafPoint, vAnchor, afLeaf),
                             Evaluate(4.0f, vLeafPoint, vAnchor, afLeaf)),
              1e-5f);

    // Fronds ripple about their anchor before the branches move them; at the anchor only the
    // branches move the point.
    float afFrond[16] = {};
    std::copy(afLevel, afLevel + 12, afFrond);
    afFrond[12] = QuantizeDirectionKey(EyeVec3(1.0f, 0.0f, 0.0f));
    afFrond[13] = 0.7f;
    EXPECT_EQ(Evaluate(2.0f, vAnchor, vAnchor, afFrond), vMovedAnchor);
    EXPECT_GT(MotionDistance(Evaluate(2.0f, vLeafPoint, vAnchor, afFrond),
                             Evaluate(1.0f, vLeafPoint, vAnchor, afFrond)),
              1e-4f);

    // A block without wind (all bends, twists and noise bends zero) moves nothing.
    FillVfxBlock(sBase.m_afBlock, 0.0f, 0.0f);
    for (float fKind : {1.0f, 2.0f, 3.0f, 6.0f})
    {
        const EyeVec3 vStill = Evaluate(fKind, vLeafPoint, vAnchor, fKind == 2.0f ? afFrond : afLeaf);
        EXPECT_LT(MotionDistance(vStill, vLeafPoint), 1e-5f) << fKind;
    }
}

TEST(ExportWindMotion, LegacyPointsFollowTheirOptions)
{
    bool abNone[eWindOptionCount] = {};
    LegacyWindRecord sBase;
    for (int k = 0; k < c_nLegacyWindBlockSize; ++k)
        sBase.m_afBlock[k] = 0.1f + 0.05f * float(k % 7);
    sBase.m_afBlock[0] = 1.0f, sBase.m_afBlock[1] = 0.0f, sBase.m_afBlock[2] = 0.0f;
    sBase.m_afBlock[10] = 8.0f; // global height H
    SExportVertex sVertex;
    sVertex.m_eGeometryType = eExportLeaves;
    sVertex.m_vAnchor = EyeVec3(1.0f, 0.5f, 5.0f);
    sVertex.m_vPosition = EyeVec3(0.3f, -0.2f, 0.4f);
    sVertex.m_vNormal = EyeVec3(0.0f, 1.0f, 0.0f);
    sVertex.m_afWind[0] = 2500.37f; // weight 2.5, phase 37
    sVertex.m_afWind[1] = QuantizeDirectionKey(EyeVec3(0.0f, 0.0f, 1.0f));
    sVertex.m_afWind[2] = 1200.5f;
    sVertex.m_afWind[3] = QuantizeDirectionKey(EyeVec3(1.0f, 0.0f, 0.0f));
    for (int k = 4; k < 16; ++k)
        sVertex.m_afWind[k] = 0.2f + 0.03f * float(k);
    sVertex.m_afWind[9] = 0.9f;
    sBase.LoadVertex(sVertex);
    EXPECT_FLOAT_EQ(sBase.m_aafLevels[0][0], 2.5f);
    EXPECT_NEAR(sBase.m_aafLevels[0][5], 37.0f, 0.02f);
    EXPECT_NEAR(sBase.m_aafLevels[0][3], 0.99f, 0.02f);
    EXPECT_EQ(sBase.m_nKind, 3);
    const EyeVec3 vRest = sVertex.m_vAnchor + sVertex.m_vPosition;

    const auto Evaluate =
        [&sBase, &abNone](std::initializer_list<int> lOptions, const EyeVec3* pPosition = nullptr)
    {
        bool abFlags[eWindOptionCount];
        std::copy(abNone, abNone + eWindOptionCount, abFlags);
        for (int n : lOptions)
            abFlags[n] = true;
        LegacyWindRecord s = sBase;
        s.LoadOptions(abFlags);
        if (pPosition != nullptr)
            s.m_vPosition = *pPosition;
        return EvaluateLegacyWindVertex(s);
    };

    // No option: no motion.
    EXPECT_EQ(Evaluate({}), vRest);
    // Each motion on its own moves the point.
    for (int nOption : {eWindOptionGlobalWind, eWindOptionBranch1Simple, eWindOptionBranch2Directional,
                        eWindOptionBranch1DirectionalFrond, eWindOptionLeafRippleVertexNormal1,
                        eWindOptionLeafRippleComputed1, eWindOptionLeafTumble1})
        EXPECT_GT(MotionDistance(Evaluate({nOption}), vRest), 1e-4f) << GetLegacyWindOptionName(nOption);
    // Group 2's options do not move a group-1 leaf.
    EXPECT_EQ(Evaluate({eWindOptionLeafTumble2, eWindOptionLeafRippleVertexNormal2}), vRest);
    // Preserve shape keeps the distance to the origin of the global sway.
    EXPECT_NEAR(Evaluate({eWindOptionGlobalWind, eWindOptionGlobalPreserveShape}).Length(), vRest.Length(),
                1e-4f);
    // Below a quarter of the global height nothing sways.
    const EyeVec3 vLow(0.5f, 0.5f, 1.9f);
    EXPECT_EQ(Evaluate({eWindOptionGlobalWind}, &vLow), vLow);
    // A simple branch moves along its level direction (up for level 1).
    const EyeVec3 vSimple = Evaluate({eWindOptionBranch1Simple}) - vRest;
    EXPECT_NEAR(vSimple.x, 0.0f, 0.05f * vSimple.Length());
    // A leaf point at its anchor gets no tumble.
    const EyeVec3 vAtAnchor = sVertex.m_vAnchor;
    EXPECT_EQ(Evaluate({eWindOptionLeafTumble1, eWindOptionLeafTwitch1}, &vAtAnchor), vAtAnchor);
    // Tumbling keeps the leaf's distance to its anchor.
    EXPECT_NEAR(MotionDistance(Evaluate({eWindOptionLeafTumble1, eWindOptionLeafTwitch1}), sVertex.m_vAnchor),
                sVertex.m_vPosition.Length(), 1e-4f);
}

TEST(ExportWindMotion, LumberyardPointsSwayByStrengthAndKeepTheirScaledLength)
{
    LumberyardWindRecord s;
    SExportVertex v;
    v.m_vPosition = EyeVec3(1.0f, 2.0f, 6.0f);
    v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
    v.m_vColor = EyeVec3(0.5f, 0.3f, 0.2f);
    s.LoadVertex(v);
    const float afBlock[12] = {1.0f, 0.0f, 0.0f, 0.0f, 3.7f, 5.0f, -0.1f, 0.1f, 5.0f, 0.02f, 0.0f, 0.0f};
    std::copy(afBlock, afBlock + 12, s.m_afBlock);
    // Strength 0 leaves the point where it is.
    const EyeVec3 vStill = EvaluateLumberyardWindVertex(s);
    EXPECT_LT(MotionDistance(vStill, v.m_vPosition), 1e-5f);
    // With strength the point moves downwind.
    s.m_afBlock[3] = 1.0f;
    const EyeVec3 vMoved = EvaluateLumberyardWindVertex(s);
    EXPECT_GT(vMoved.x - v.m_vPosition.x, 1e-3f);
    // The origin stays at the origin.
    s.m_vPosition = EyeVec3();
    s.m_afBlock[3] = 0.0f;
    EXPECT_EQ(EvaluateLumberyardWindVertex(s), EyeVec3());
}

namespace
{
// A model whose visual-effects wind bends level 1 and sways the whole tree in proportion to the
// strength (every curve rises from 0 at strength 0).
struct SMotionWindModel
{
    explicit SMotionWindModel(int nMode)
    {
        SVfxWindParams sVfx;
        sVfx.m_afLevelScales[0] = 10.0f;
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < c_nVfxWindSamples; ++i)
            {
                const float f = float(i) / float(c_nVfxWindSamples - 1);
                sVfx.m_asBranches[g].m_afFrequency[i] = 2.0f * f;
                sVfx.m_asBranches[g].m_afBend[i] = 0.5f * f;
                sVfx.m_asBranches[g].m_afTurbulence[i] = 0.4f * f;
                sVfx.m_asBranches[g].m_afFlexibility[i] = 0.3f * f;
            }
        model.m_sWindState.SetVfxParams(sVfx);
        model.m_sWindState.m_nMode = nMode;
    }
    CTreeModel model;
};

SExportOptions MotionOptions(float fStrength)
{
    SExportOptions o;
    o.m_bAnimationWind = true;
    o.m_fAnimationFPS = 10.0f;
    o.m_fAnimationLength = 1.0f;
    o.m_fAnimationWindStrength = fStrength;
    o.m_bAnimationWindGusting = false;
    return o;
}
} // namespace

TEST(ExportWindMotion, AnimatedExportFramesMoveThePointsByTheWind)
{
    SExportHierarchy sObject;
    sObject.m_vVertices.resize(2);
    for (size_t i = 0; i < 2; ++i)
    {
        SExportVertex& v = sObject.m_vVertices[i];
        v.m_eGeometryType = eExportBranches;
        v.m_vAnchor = EyeVec3(0.0f, 0.0f, 1.0f);
        v.m_vPosition = EyeVec3(0.4f * float(i), 0.2f, 3.0f + float(i));
        FillLevelOneWind(v.m_afWind, 6.0f);
    }
    sObject.m_vSpinePoints.resize(1);
    float* afSpine = sObject.m_vSpinePoints[0].m_af;
    afSpine[0] = 0.1f, afSpine[1] = 0.0f, afSpine[2] = 5.0f;
    float afSpineWind[16] = {};
    FillLevelOneWind(afSpineWind, 6.0f);
    std::copy(afSpineWind, afSpineWind + 12, afSpine + 7);
    const float afInstance[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};

    const auto Frames = [&](float fStrength, int nKind)
    {
        SMotionWindModel s(c_nWindModeVfx);
        CExportContext cContext(&s.model, MotionOptions(fStrength));
        cContext.BeginWindAnimation(0.0f, 2.0f);
        std::vector<std::vector<float>> vFrames;
        for (int nFrame = 0; nFrame < 2; ++nFrame)
        {
            cContext.AdvanceAnimationFrame();
            std::vector<float> vPositions;
            EXPECT_TRUE(cContext.ComputeWindFrame(nKind, sObject, -1, afInstance, vPositions, nullptr));
            // Each frame's points are the visual-effects motion under the running state's values.
            SVfxWindScratch sScratch;
            int nRows = 0;
            const float* pBlock = cContext.m_sWindRunning.GetShaderValues(nRows);
            std::copy(pBlock, pBlock + 4 * nRows, sScratch.m_afBlock);
            std::copy(afInstance, afInstance + 12, sScratch.m_afInstance);
            for (size_t i = 0; i < vPositions.size() / 3; ++i)
            {
                if (nKind == 2)
                {
                    sScratch.m_vPosition = EyeVec3(afSpine[0], afSpine[1], afSpine[2]);
                    sScratch.m_fKind = 1.0f;
                    std::copy(afSpine + 7, afSpine + 19, sScratch.m_afWind);
                }
                else
                    sScratch.LoadVertex(sObject.m_vVertices[i]);
                EvaluateVfxWindVertex(sScratch);
                EXPECT_NEAR(vPositions[3 * i], sScratch.m_vPosition.x, 1e-5f);
                EXPECT_NEAR(vPositions[3 * i + 1], sScratch.m_vPosition.y, 1e-5f);
                EXPECT_NEAR(vPositions[3 * i + 2], sScratch.m_vPosition.z, 1e-5f);
            }
            vFrames.push_back(vPositions);
        }
        return vFrames;
    };
    const auto Rest = [&](int nKind)
    {
        if (nKind == 2)
            return std::vector<float>{afSpine[0], afSpine[1], afSpine[2]};
        std::vector<float> v;
        for (const SExportVertex& r : sObject.m_vVertices)
            for (int k = 0; k < 3; ++k)
                v.push_back((r.m_vAnchor + r.m_vPosition)[k]);
        return v;
    };
    const auto Largest = [](const std::vector<float>& a, const std::vector<float>& b)
    {
        float f = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            f = std::max(f, std::fabs(a[i] - b[i]));
        return f;
    };
    for (int nKind : {0, 2})
    {
        SCOPED_TRACE(nKind);
        // With wind the points leave their rest positions and move on between two frames.
        const std::vector<std::vector<float>> vWindy = Frames(0.9f, nKind);
        EXPECT_GT(Largest(vWindy[0], Rest(nKind)), 1e-3f);
        EXPECT_GT(Largest(vWindy[1], vWindy[0]), 1e-5f);
        // Without wind they stay at rest.
        const std::vector<std::vector<float>> vCalm = Frames(0.0f, nKind);
        EXPECT_LT(Largest(vCalm[0], Rest(nKind)), 1e-5f);
        EXPECT_LT(Largest(vCalm[1], Rest(nKind)), 1e-5f);
    }

    // Velocities: the previous positions are those one frame step earlier, so they differ.
    SMotionWindModel s(c_nWindModeVfx);
    CExportContext cContext(&s.model, MotionOptions(0.9f));
    cContext.BeginWindAnimation(0.0f, 2.0f);
    cContext.AdvanceAnimationFrame();
    std::vector<float> vPositions, vPrevious;
    cContext.ComputeWindFrame(0, sObject, -1, afInstance, vPositions, &vPrevious);
    ASSERT_EQ(vPrevious.size(), vPositions.size());
    EXPECT_GT(Largest(vPrevious, vPositions), 1e-6f);
}

TEST(ExportWindMotion, LumberyardFramesMoveVerticesAndGiveNoVelocity)
{
    SExportHierarchy sObject;
    sObject.m_vVertices.resize(1);
    sObject.m_vVertices[0].m_eGeometryType = eExportBranches;
    sObject.m_vVertices[0].m_vPosition = EyeVec3(0.5f, 0.3f, 6.0f);
    sObject.m_vSpinePoints.resize(1);
    sObject.m_vSpinePoints[0].m_af[2] = 4.0f;
    const float afInstance[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    for (float fStrength : {0.0f, 1.0f})
    {
        SCOPED_TRACE(fStrength);
        CTreeModel cModel;
        cModel.m_sWindState.SetLumberyardParams(SLumberyardWindParams());
        cModel.m_sWindState.m_nMode = c_nWindModeLumberyard;
        CExportContext cContext(&cModel, MotionOptions(fStrength));
        cContext.BeginWindAnimation(0.0f, 2.0f);
        cContext.AdvanceAnimationFrame();
        std::vector<float> vPositions, vPrevious;
        EXPECT_TRUE(cContext.ComputeWindFrame(0, sObject, -1, afInstance, vPositions, &vPrevious));
        ASSERT_EQ(vPositions.size(), 3u);
        const float fMoved = MotionDistance(EyeVec3(vPositions[0], vPositions[1], vPositions[2]),
                                            sObject.m_vVertices[0].m_vPosition);
        if (fStrength > 0.0f)
            EXPECT_GT(fMoved, 1e-3f);
        else
            EXPECT_LT(fMoved, 1e-5f);
        // These modes give no velocities; spine points keep their rest positions.
        EXPECT_EQ(vPrevious, vPositions);
        cContext.ComputeWindFrame(2, sObject, -1, afInstance, vPositions, nullptr);
        EXPECT_EQ(vPositions, std::vector<float>({0.0f, 0.0f, 4.0f}));
    }
}
