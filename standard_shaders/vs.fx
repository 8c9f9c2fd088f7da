// The vertex program of every render-mode variant. The geometry kind (TREE_GEOM_*) and the purpose
// (SHADER_*) come as defines in the prologue.
#include "variables.h"
#include "math.h"

attribute vec4 in_vPosition;
attribute vec4 in_vNormal;
attribute vec4 in_vBinormal;
attribute vec3 in_vTangent;
attribute vec4 in_vTexCoords;
attribute vec4 in_vLodData;
attribute vec4 in_vBranchWindAlpha;
attribute vec4 in_vBranchWindBeta;
attribute vec4 in_vBranchWindGamma;
attribute vec4 in_vAnchor;
attribute vec4 in_vPickIndex;
attribute vec4 in_vColor;

varying vec3 v_vWorldPosition;
varying vec3 v_vNormal;
varying vec3 v_vBinormal;
varying vec3 v_vTangent;
varying vec4 v_vTexCoords;
varying vec4 v_vColor;
varying vec4 v_vPickIndex;
varying vec4 v_vShadowCoord;
varying float v_fAmbientOcclusion;
varying float v_fEyeDistance;
#ifdef GX_BLEND_LAYER
// The vertex's blend weight (its LOD data w), for the blend layer.
varying float v_fBlendAlpha;
#endif

#ifdef SHADER_VTF_CHECK
uniform sampler2D g_samNoiseKernel;
#endif

// Wind. The wind state's block starts at 144.z, one four-float row after the other; the rows mean
// different things per wind mode (one GX_WIND_SHADER_MODE_* define is 1), and so do the vertex's
// branch-wind words (alpha, beta, gamma: w0..w11). Row 0 is the wind direction and strength in every
// mode. Without a mode set, or with the mode OFF, the tree stands still whatever the rows hold.
#ifdef GX_WIND_CODE_GPU
#ifndef GX_WIND_SHADER_MODE_LEGACY_CUSTOM
#define GX_WIND_SHADER_MODE_LEGACY_CUSTOM 0
#define GX_WIND_SHADER_MODE_LEGACY_BEST 0
#define GX_WIND_SHADER_MODE_LEGACY_BETTER 0
#define GX_WIND_SHADER_MODE_LEGACY_FAST 0
#define GX_WIND_SHADER_MODE_LEGACY_FASTEST 0
#define GX_WIND_SHADER_MODE_LEGACY_PALM 0
#define GX_WIND_SHADER_MODE_SDK 0
#define GX_WIND_SHADER_MODE_VFX 0
#define GX_WIND_SHADER_MODE_LUMBERYARD 0
#define GX_WIND_SHADER_MODE_OFF 1
#endif

vec4 WindRow(int r) { return vec4(CB[144 + r].zw, CB[145 + r].xy); }
float WindWord(int i)
{
return i < 4 ? in_vBranchWindAlpha[i] : (i < 8 ? in_vBranchWindBeta[i - 4] : in_vBranchWindGamma[i - 8]);
}
float WindTrunc(float f) { return f < 0.0 ? -floor(-f) : floor(f); }
// The oscillation of a phase row: its three phase values together.
float WindSwing(vec4 vPhase) { return sin(vPhase.x + vPhase.y + vPhase.z); }

vec3 WindOffset(vec3 vPosition)
{
vec4 r0 = WindRow(0);
vec3 vDirection = SafeNormalize(r0.xyz);
vec3 vOffset = vec3(0.0);
#if GX_WIND_SHADER_MODE_LEGACY_CUSTOM || GX_WIND_SHADER_MODE_LEGACY_BEST || GX_WIND_SHADER_MODE_LEGACY_BETTER || GX_WIND_SHADER_MODE_LEGACY_FAST || GX_WIND_SHADER_MODE_LEGACY_FASTEST || GX_WIND_SHADER_MODE_LEGACY_PALM
// Row 2: global phase, distance, height and height exponent. The tree bends along the wind by the
// distance at its reference height, with the exponent of the height.
vec4 r2 = WindRow(2);
float fHeight = max(vPosition.z, 0.0) / max(r2.z, 1e-4);
vOffset += vDirection * r2.y * pow(fHeight, max(r2.w, 1e-4)) * (1.0 + 0.25 * sin(r2.x));
// Branch levels 1 and 2: words 0 and 2 pack the branch's weight (integer part / 1000) and its phase
// offset (fraction); rows 4 and 6 give each level's phase and distance.
for (int k = 0; k < 2; ++k)
{
float fPacked = WindWord(2 * k);
float fWeight = WindTrunc(fPacked) / 1000.0;
float fPhase = fPacked - WindTrunc(fPacked);
vec4 vRow = WindRow(4 + 2 * k);
vOffset += vDirection * fWeight * vRow.y * (1.0 + 0.5 * sin(vRow.x + 6.2831853 * fPhase));
}
#elif GX_WIND_SHADER_MODE_SDK
// Rows 1 and 2: the tree's bounds (minimum, start height; maximum, stretch). Rows 3/4 the shared
// motion: phases, then bend and oscillation. The bend grows with the square of the height above the
// start height, as a fraction of the height span.
vec4 r1 = WindRow(1), r2 = WindRow(2), r3 = WindRow(3), r4 = WindRow(4);
float fSpan = max(r2.z - r1.w, 1e-4);
float fHeight = clamp((vPosition.z - r1.w) / fSpan, 0.0, 1.0);
vOffset += vDirection * fSpan * fHeight * fHeight * (r4.x + r4.y * WindSwing(r3));
// Branch levels 1 and 2 (rows 5/6 and 7/8): the weight of level k is word 3k + 2.
for (int k = 0; k < 2; ++k)
{
vec4 vPhase = WindRow(5 + 2 * k), vMotion = WindRow(6 + 2 * k);
vOffset += vDirection * WindWord(3 * k + 2) * (vMotion.x + vMotion.y * WindSwing(vPhase));
}
#elif GX_WIND_SHADER_MODE_VFX
// Row 1.x one over the tree's height, row 2 the scales of the four levels, rows 3/4 the shared group:
// phases with the start height, then bend and turbulence.
vec4 r1 = WindRow(1), r2 = WindRow(2), r3 = WindRow(3), r4 = WindRow(4);
float fInverse = max(r1.x, 1e-4);
float fRelative = max(vPosition.z - r3.w, 0.0) * fInverse;
vOffset += vDirection * (fRelative * fRelative / fInverse) * (r4.x + r4.y * WindSwing(r3));
// Levels 1 to 4 (rows 5/6 .. 11/12): the weight of level k is word 3k + 2, scaled by the level's scale.
for (int k = 0; k < 4; ++k)
{
vec4 vPhase = WindRow(5 + 2 * k), vMotion = WindRow(6 + 2 * k);
vOffset += vDirection * WindWord(3 * k + 2) * r2[k] * (vMotion.x + vMotion.y * WindSwing(vPhase));
}
#elif GX_WIND_SHADER_MODE_LUMBERYARD
// Row 1: time, bend, branch amplitude, leaf amplitude; row 2.x detail frequency, 2.y one over the
// global height. The bend grows with the square of the relative height; the branch amplitude swings.
vec4 r1 = WindRow(1), r2 = WindRow(2);
float fRelative = max(vPosition.z, 0.0) * r2.y;
vOffset += vDirection * r0.w * (r1.y * fRelative * fRelative + r1.z * fRelative * sin(r1.x * r2.x));
#endif
return vOffset;
}
#endif

#ifdef SHADER_TEXTURE_PREVIEW
#include "TexturePreview_vs.h"
#else
void main()
{
vec3 vPosition = in_vPosition.xyz;
vec3 vNormal = in_vNormal.xyz;
// The mesh converter's flat pictures lie where they are given.
bool bFlatPicture = ConversionBake() > 0.5;
#if defined(TREE_GEOM_FACINGLEAF1) || defined(TREE_GEOM_FACINGLEAF2)
// The corner's offset from its anchor turns with the camera.
vec3 vOffset = vPosition - in_vAnchor.xyz;
vPosition = in_vAnchor.xyz + FacingRotate(vOffset);
vNormal = FacingRotate(vNormal);
#endif
// Levels of detail: between two levels the vertex slides towards its position at the next level.
if (in_vLodData.w > 0.0 && !bFlatPicture)
vPosition = mix(in_vLodData.xyz, vPosition, clamp(LodTransition(), 0.0, 1.0));
#ifdef GX_WIND_CODE_GPU
if (!bFlatPicture)
vPosition += WindOffset(vPosition);
#endif
#ifdef SHADER_VTF_CHECK
vPosition += texture2DLod(g_samNoiseKernel, in_vTexCoords.xy, 0.0).xyz * 0.0;
#endif
vec3 vBinormal = in_vBinormal.xyz;
vec3 vTangent = in_vTangent;
#if !defined(SHADER_GROUND) && !defined(SHADER_ENVIRONMENT)
// The turntable of an image sequence turns the model about the vertical axis through the origin; the
// ground and the background stay. A facing leaf's corner keeps facing the camera.
#if defined(TREE_GEOM_FACINGLEAF1) || defined(TREE_GEOM_FACINGLEAF2)
vec3 vCorner = FacingRotate(vOffset);
vPosition = Turntable(vPosition - vCorner) + vCorner;
#else
if (!bFlatPicture)
{
vPosition = Turntable(vPosition);
vNormal = Turntable(vNormal);
vBinormal = Turntable(vBinormal);
vTangent = Turntable(vTangent);
}
#endif
#endif
vec4 vWorld = vec4(vPosition, 1.0);
vec4 vDrawn = vWorld;
#ifndef SHADER_ENVIRONMENT
// A photo sample looks through one point of the lens: the eye moves across the view by that point
// times the lens size (a fraction of the focus distance, so that framing decides the blur, not the
// model's scale), and the view is sheared so that the plane at the focus distance stays put. What
// lies nearer or farther then shifts with its distance from that plane. Not in the shadow map.
vec4 vLens = PhotoLens();
if (vLens.x > 0.0 && IsShadowPass() < 0.5 && !bFlatPicture)
{
vec2 vShift = vLens.zw * vLens.y * (abs(TransformToEye(vWorld).z) - vLens.x);
vDrawn.xyz += SafeNormalize(CB[8].xyz) * vShift.x + SafeNormalize(CB[9].xyz) * vShift.y;
}
#endif
gl_Position = TransformToClip(vDrawn);
v_vWorldPosition = vPosition;
v_vNormal = vNormal;
v_vBinormal = vBinormal;
v_vTangent = vTangent;
v_vTexCoords = in_vTexCoords;
v_vColor = in_vColor;
v_vPickIndex = in_vPickIndex;
v_vShadowCoord = TransformToShadow(vWorld);
v_fAmbientOcclusion = in_vPosition.w;
// Fog depth along the view, as fixed-function fog measures it: right for plane views too, whose
// camera position lies far behind the scene.
v_fEyeDistance = bFlatPicture ? 0.0 : abs(TransformToEye(vWorld).z);
#ifdef GX_BLEND_LAYER
v_fBlendAlpha = bFlatPicture ? ConversionBlendStrength(in_vBranchWindAlpha.y, in_vBranchWindAlpha.w) : in_vLodData.w;
#endif
}
#endif
