// The leaf mesh instancer: one pass over the source vertices of a mesh level, no allocation.

#include "generators/common/LeafMeshInstancer.h"

#include "eye/EyeBezierSpline.h"
#include "model/geometry/GradientNoise.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fTwoPi = 6.2831853f;
constexpr float c_fInstancerRadiansToDegrees = 57.295776f;
constexpr float c_fInstancerDegreesToRadians = 0.017453292f;

float Clamp01(float f)
{
    return std::clamp(f, 0.0f, 1.0f);
}

// A curve pair at t; fMissing when neither curve is given.
float Pair(const EyeBezierSpline* pCurve, const EyeBezierSpline* pProfile, float t, float fMissing = 1.0f)
{
    // With neither curve the factor is neutral by default. If just one of the two is given,
    // EvaluateCurve still decides the value.
    if (!pCurve && !pProfile)
        return fMissing;
    return EvaluateCurve(pCurve, t, pProfile);
}

uint32_t ChannelByte(float c)
{
    // Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(static_cast<int>(Clamp01(c) * 255.0f + 0.5f)) & 0xFFu;
}

// The vertex noise: value noise, FBm with two octaves, as the leaf kinds have always used it.
void SetUpNoise(CGradientNoise& rNoise, int32_t nSeed)
{
    rNoise.m_nSeed = nSeed;
    rNoise.m_fFrequency = 1.304f;
    rNoise.m_eNoiseType = CGradientNoise::NOISE_VALUE_CUBIC;
    rNoise.m_eRotationType3D = CGradientNoise::ROTATION_NONE;
    rNoise.m_eFractalType = CGradientNoise::FRACTAL_FBM;
    rNoise.m_nOctaves = 2;
    rNoise.m_fLacunarity = 2.0f;
    rNoise.m_fGain = 0.5f;
    rNoise.m_fWeightedStrength = 0.0f;
    rNoise.m_fPingPongStrength = 2.0f;
    rNoise.m_eCellularDistance = CGradientNoise::CELLULAR_DISTANCE_EUCLIDEAN_SQ;
    rNoise.m_eCellularReturn = CGradientNoise::CELLULAR_RETURN_DISTANCE;
    rNoise.m_fCellularJitter = 1.0f;
    rNoise.m_fDomainWarpAmp = 1.0f;
    // InstanceLeafMesh multiplies this factor in itself when it displaces a vertex.
    rNoise.m_fOutputScale = 1.4f;
    rNoise.UpdateTransformType3D();
    rNoise.UpdateFractalBounding();
}
} // namespace

// Writes the skin vertices from uiFirst on, one for each source vertex, and returns false before
// touching any of them if the level does not exist or does not fit. The steps build on each other:
// cross turn, noise, axis scale, fold, curl, twist, size, mirror, leaf frame and finally position.
// The bends work on the leaf before its size is applied, so the same amounts give the same shape
// at any size. Both vertex arrays of the skin must be allocated.
bool InstanceLeafMesh(const SMeshInfo& sMesh, uint32_t uiFirst, CSkin& rSkin, int nLevel,
                      const EyeMatrix3& matFrame, const SLeafState& sState, bool bVertexColors, int nWindMode)
{
    if (nLevel < 0 || nLevel >= static_cast<int>(sMesh.m_vLods.size()))
        return false;
    const SMeshData& rLevel = sMesh.m_vLods[static_cast<size_t>(nLevel)];
    const uint32_t uiCount = static_cast<uint32_t>(rLevel.m_vVertices.size());
    if (uiFirst + uiCount > rSkin.m_uiNumVertices)
        return false;

    // The actual size: the original scale of the copied level with the mesh's per-level switch on,
    // else that of level 0.
    float s = sState.m_fSize;
    // With m_fSize 2 and an original scale of 3 the factor is 6. Level 0 exists here because the
    // level check has passed.
    if (sState.m_bUseActualSize)
        s *= (sMesh.m_bPerLevelScale ? rLevel : sMesh.m_vLods[0]).m_fOrigScale;
    const bool bDeform = sState.m_fCurl != 0.0f || sState.m_fFold != 0.0f || sState.m_fTwist != 0.0f;
    CGradientNoise cNoise;
    SetUpNoise(cNoise, sState.m_nNoiseSeed);
    // The weights are used only if there is one for each vertex; otherwise each vertex counts as
    // weight 0 and the curves are read at 0.
    const bool bWeights = rLevel.m_vVertexRadii.size() == rLevel.m_vVertices.size();
    EyeMatrix3 matCross;
    matCross.RotateY(90.0f);
    EyeVec3 vSecond = sMesh.m_vRippleDir;
    vSecond.Normalize();
    const EyeVec3 vSecondInFrame = matFrame.TransformVector(vSecond);
    const float fLift = 0.001f * sState.m_fSize;

    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const SMeshVertex& rSource = rLevel.m_vVertices[i];
        // The raw weight w scales the wind levels further down, while the curves are read at the
        // clamped wc.
        const float w = bWeights ? rLevel.m_vVertexRadii[i] : 0.0f;
        const float wc = Clamp01(w);
        EyeVec3 p = rSource.m_vPosition;
        EyeVec3 n = rSource.m_vNormal;
        EyeVec3 b = rSource.m_vBinormal;
        EyeVec3 t = rSource.m_vTangent;
        if (sState.m_bCross)
        {
            p = matCross.TransformVector(p);
            n = matCross.TransformVector(n);
            b = matCross.TransformVector(b);
            t = matCross.TransformVector(t);
        }
        // Taken after the cross turn but before noise and scaling, so the wind across the leaf
        // depends on the mesh and not on its deformation.
        const float fSourceX = std::fabs(p.x);
        if (sState.m_fNoiseAmount != 0.0f)
        {
            const float f = sState.m_fNoiseFrequency;
            const float k = cNoise.GetNoise3D(f * p.x + 1000.0f, f * p.y + 1000.0f, f * p.z + 1000.0f);
            // The vertex moves along its own normal. Noise is sampled at unscaled coordinates, so
            // m_vScale stretches the pattern together with the leaf. The normals are not
            // recomputed.
            p += n * (cNoise.m_fOutputScale * k * sState.m_fNoiseAmount *
                      Pair(sState.m_pNoiseCurve, sState.m_pNoiseProfile, wc));
        }
        EyeVec3 q(p.x * sState.m_vScale.x, p.y * sState.m_vScale.y, p.z * sState.m_vScale.z);
        EyeMatrix3 matDeform;

        // A fold of 0 has to skip this block, as the radius is 1 / (2 pi fold).
        if (sState.m_fFold != 0.0f)
        {
            const float a = std::fabs(q.x);
            const float B = Pair(sState.m_pFoldCurve, sState.m_pFoldProfile, a);
            // The fold bends the x axis into a circular arc of unchanged length, since r * fTheta
            // equals a. A fold of 0.25 is a quarter turn per unit: at a = 1 the angle is 90
            // degrees, r is 0.637 and the point lands at (0.637, 0.637) in x and z. A negative
            // fold bends the other way. B blends from flat (0) to the full arc (1).
            const float fTheta = c_fTwoPi * sState.m_fFold * a;
            const float r = 1.0f / (c_fTwoPi * sState.m_fFold);
            const float fSide = p.x > 0.0f ? 1.0f : -1.0f;
            const EyeVec3 vArc(fSide * r * std::sin(fTheta), q.y, r * (1.0f - std::cos(fTheta)));
            float fDegrees = -fSide * fTheta * c_fInstancerRadiansToDegrees * B;
            if (sState.m_bMirror)
                fDegrees = -fDegrees;
            matDeform.RotateY(fDegrees);
            // The blend starts from the flat point; the thickness is carried along the turned z axis.
            const float fThickness = fSide > 0.0f ? 0.95f * q.z : q.z;
            q = EyeVec3(q.x + (vArc.x - q.x) * B, q.y, vArc.z * B) + matDeform.GetRow(2) * fThickness;
        }
        if (sState.m_fCurl != 0.0f)
        {
            const float c = sState.m_fCurl;
            // The curl uses the same arc along y, with curl as full turns per unit. It takes the
            // folded point, so the curl bends the fold as well.
            const float fTheta = c_fTwoPi * c * std::fabs(q.y);
            const float r = 1.0f / (c_fTwoPi * c);
            const float fSide = p.y > 0.0f ? 1.0f : -1.0f;
            EyeVec3 vBase(q.x, fSide * r * std::sin(fTheta), r * (1.0f - std::cos(fTheta)));
            EyeMatrix3 matTilt;
            matTilt.RotateX(-45.0f * c);
            vBase = matTilt.TransformVector(vBase);
            // The surface angle at the vertex less the common tilt. With curl 0.25 and y = 1 this
            // is 90 - 11.25 = 78.75 degrees. The height q.z is then carried along the turned z
            // axis, and the normals get the same turn.
            const float fBeta = fSide * fTheta * c_fInstancerRadiansToDegrees - 45.0f * c;
            EyeMatrix3 matBeta;
            matBeta.RotateX(fBeta);
            q = vBase + matBeta.GetRow(2) * q.z;
            matDeform.RotateX(fBeta);
        }
        if (sState.m_fTwist != 0.0f)
        {
            // The curve is read along the leaf at the unscaled y, and points below 0 take the
            // value at 0. A curve value of 1 and a twist of 0.5 turn the section by 45 degrees.
            const float g = Pair(sState.m_pTwistCurve, sState.m_pTwistProfile, Clamp01(p.y));
            const float fAlpha = g * sState.m_fTwist * 90.0f;
            const float ca = std::cos(fAlpha * c_fInstancerDegreesToRadians);
            const float sa = std::sin(fAlpha * c_fInstancerDegreesToRadians);
            q = EyeVec3(q.x * ca + q.z * sa, q.y, -q.x * sa + q.z * ca);
            // Mirroring x reverses a turn about y. The normals are mirrored before this matrix
            // acts on them, so the angle changes sign; the curl's turn about x is unaffected by
            // mirroring and needs no such change.
            matDeform.RotateY(sState.m_bMirror ? -fAlpha : fAlpha);
        }

        q *= s;
        if (sState.m_bMirror)
            q.x = -q.x;
        EyeVec3 P = matFrame.TransformVector(q);
        // Raises vertices that sit practically on the leaf's origin by a thousandth of m_fSize.
        // With a positive size P cannot be zero afterwards, so the growth motion below has a
        // direction to normalise.
        if (P.Length() < fLift)
            P.z += fLift;

        // Without a bend matDeform is still the identity, so the multiplication is saved.
        const EyeMatrix3 G = bDeform ? matFrame.Multiply(matDeform) : matFrame;
        const float fMirror = sState.m_bMirror ? -1.0f : 1.0f;
        SSkinVertex& rV = rSkin.m_pVertices[uiFirst + i];
        SSkinVertexExtra& rX = rSkin.m_pVertexExtras[uiFirst + i];
        rV.InitWhite();
        // The x components change sign along with the mirrored position, otherwise the lighting
        // would not fit the mirrored shape.
        rV.m_vNormal = G.TransformVector(EyeVec3(fMirror * n.x, n.y, n.z));
        rV.m_vBinormal = G.TransformVector(EyeVec3(fMirror * b.x, b.y, b.z));
        rV.m_vTangent = G.TransformVector(EyeVec3(fMirror * t.x, t.y, t.z));
        rV.m_fBinormalW = sState.m_fRandom;

        // The weight curve scales the base weight and the cross curve adds a share on top: weight
        // 0.5 with curve values 0.8 and 0.4 gives 0.4 + 0.2 = 0.6.
        float e = sState.m_fWindWeight;
        if (sState.m_pWindWeightCurve)
            e = sState.m_fWindWeight *
                EvaluateCurve(sState.m_pWindWeightCurve, wc, sState.m_pWindWeightProfile);
        if (sState.m_pWindCrossCurve)
            e += sState.m_fWindWeight *
                 EvaluateCurve(sState.m_pWindCrossCurve, Clamp01(fSourceX), sState.m_pWindCrossProfile);
        // Mode 6 keeps the result within 0 to 1; the other modes allow -10 to 10.
        e = nWindMode == 6 ? Clamp01(e) : std::clamp(e, -10.0f, 10.0f);

        rV.m_vTexCoords = rSource.m_vTexCoords;
        rV.m_vWindExtraXY = EyeVec2(e, sState.m_fWindDirection);
        rV.m_fLodDataW = 1.0f;
        std::copy(std::begin(sState.m_aBranchWind), std::end(sState.m_aBranchWind),
                  rV.m_sBranchWind.m_afWords);
        if (nWindMode == 6)
        {
            // Added after the copy, so it comes on top of the branch's own wind. The share grows
            // with the final size s and with the vertex weight, and is zero for a mesh without
            // weights.
            rV.m_sBranchWind.m_afWords[3] += s * sState.m_fWindLevel1 * w;
            rV.m_sBranchWind.m_afWords[7] += s * sState.m_fWindLevel2 * w;
        }
        // The key comes either from the vertex's finished normal or from the one mesh direction
        // that all vertices of this leaf share.
        rV.m_fWindExtraZ = QuantizeDirectionKey(sMesh.m_bRippleDirectionIsNormal ? rV.m_vNormal.Normalized()
                                                                                 : vSecondInFrame);

        float afColor[3] = {1.0f, 1.0f, 1.0f};
        if (bVertexColors)
        {
            const float afValue[3] = {sState.m_vColorValue.x, sState.m_vColorValue.y, sState.m_vColorValue.z};
            const float afParent[3] = {sState.m_vParentColor.x, sState.m_vParentColor.y,
                                       sState.m_vParentColor.z};
            const float afAsset[3] = {rSource.m_vColor.x, rSource.m_vColor.y, rSource.m_vColor.z};
            const float k = Pair(sState.m_pContributionCurve, sState.m_pContributionProfile, wc);
            for (int c = 0; c < 3; ++c)
            {
                // Example: curve 1, value 0.6 and parent 0.1 give 0.7. With an asset colour of
                // 0.2, k = 1 and contribution 0.5, adding gives 0.8 and blending gives 0.45.
                // Clamping waits until the end, so sums above 1 can still be blended down.
                float v =
                    Pair(sState.m_pColorCurves[c], sState.m_pColorProfiles[c], wc) * afValue[c] + afParent[c];
                if (sState.m_fAssetColorContribution > 0.0f)
                {
                    if (sState.m_bAddAssetColor)
                        v += k * afAsset[c] * sState.m_fAssetColorContribution;
                    else
                        v += (k * afAsset[c] - v) * sState.m_fAssetColorContribution;
                }
                afColor[c] = Clamp01(v);
            }
            // Red sits in the lowest byte and alpha is full.
            rV.m_uiColor = ChannelByte(afColor[0]) | (ChannelByte(afColor[1]) << 8) |
                           (ChannelByte(afColor[2]) << 16) | 0xFF000000u;
        }
        else if (nWindMode == 8)
        {
            // Mode 8 without vertex colours stores the wind weight in red, leaving out the cross
            // curve's share, and takes green and blue from the parent colour.
            const float fRed = sState.m_pWindWeightCurve
                                   ? sState.m_fWindWeight * EvaluateCurve(sState.m_pWindWeightCurve, wc,
                                                                          sState.m_pWindWeightProfile)
                                   : sState.m_fWindWeight;
            rV.m_uiColor = ChannelByte(fRed) | (ChannelByte(sState.m_vParentColor.y) << 8) |
                           (ChannelByte(sState.m_vParentColor.z) << 16) | 0xFF000000u;
        }
        else
            rV.m_uiColor = 0xFFFFFFFFu;

        // Reset comes first, so the values set below are not wiped.
        rX.Reset();
        rX.m_vAmbientOcclusion = {0.0f, 0.0f, 0.0f, 1.0f};
        rX.m_uiBoneId = 0;
        rX.m_vSpineRange = EyeVec2(0.0f, 0.0f);
        EyeVec3 vMotion = sState.m_vMotion;
        // P is still relative to the leaf's origin here, so growth pushes each vertex outward from
        // that origin. Once the position is added this direction would be lost.
        if (sState.m_fGrowthSpeed > 0.0f)
            vMotion += P.Normalized() * sState.m_fGrowthSpeed;
        rX.m_afGeneratorData0[0] = vMotion.x;
        rX.m_afGeneratorData0[1] = vMotion.y;
        rX.m_afGeneratorData0[2] = vMotion.z;
        rX.m_vTexCoords2 = rSource.m_vTexCoords2;
        rX.m_afGeneratorData1[0] = sState.m_fCollisionWeight;

        // The offset moves the vertices but not the anchor, which stays at m_vPosition. The final
        // position is stored three times, so a later change of the formula must reach all three
        // places.
        const EyeVec3 vFinal = P + sState.m_vPosition + sState.m_vPositionOffset;
        rV.m_vPosition = vFinal;
        rV.m_vLodPosition = vFinal;
        rV.m_vAnchor = sState.m_vPosition;
        rX.m_afGeneratorData2[0] = vFinal.x;
        rX.m_afGeneratorData2[1] = vFinal.y;
        rX.m_afGeneratorData2[2] = vFinal.z;
    }
    return true;
}
