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

#ifdef SHADER_VTF_CHECK
uniform sampler2D g_samNoiseKernel;
#endif

void main()
{
vec3 vPosition = in_vPosition.xyz;
vec3 vNormal = in_vNormal.xyz;
#if defined(TREE_GEOM_FACINGLEAF1) || defined(TREE_GEOM_FACINGLEAF2)
// The corner's offset from its anchor turns with the camera.
vec3 vOffset = vPosition - in_vAnchor.xyz;
vPosition = in_vAnchor.xyz + FacingRotate(vOffset);
vNormal = FacingRotate(vNormal);
#endif
// Levels of detail: between two levels the vertex slides towards its position at the next level.
if (in_vLodData.w > 0.0)
vPosition = mix(in_vLodData.xyz, vPosition, clamp(LodTransition(), 0.0, 1.0));
#ifdef GX_WIND_CODE_GPU
// Global sway: the tree bends along the wind with the square of the height.
vec4 vWind = WindDirection();
vec4 vSway = WindSway();
#ifdef GX_WIND_SHADER_MODE_VFX
#if GX_WIND_SHADER_MODE_VFX
// Visual effects: the shared bend (row 4.x) over the height relative to the tree (row 1.x, the
// inverse height), swinging with the shared phase (row 3.xyz).
vSway = vec4(CB[145].z, 0.0, 0.0, 0.0);
if (vWind.w != 0.0)
{
float fRelative = max(vPosition.z, 0.0) * vSway.x;
float fSwing = 1.0 + 0.3 * sin(CB[147].z + CB[147].w + CB[148].x);
vPosition += SafeNormalize(vWind.xyz) * (CB[148].z * fRelative * fRelative * fSwing / max(vSway.x, 0.0001));
}
vWind.w = 0.0;
#endif
#endif
if (vWind.w != 0.0)
{
float fHeight = max(vPosition.z, 0.0);
float fBend = vWind.w * vSway.y * fHeight * fHeight * (1.0 + 0.25 * sin(WindTime() * vSway.x));
vPosition += SafeNormalize(vWind.xyz) * fBend;
}
#endif
#ifdef SHADER_VTF_CHECK
vPosition += texture2DLod(g_samNoiseKernel, in_vTexCoords.xy, 0.0).xyz * 0.0;
#endif
vec4 vWorld = vec4(vPosition, 1.0);
gl_Position = TransformToClip(vWorld);
v_vWorldPosition = vPosition;
v_vNormal = vNormal;
v_vBinormal = in_vBinormal.xyz;
v_vTangent = in_vTangent;
v_vTexCoords = in_vTexCoords;
v_vColor = in_vColor;
v_vPickIndex = in_vPickIndex;
v_vShadowCoord = TransformToShadow(vWorld);
v_fAmbientOcclusion = in_vPosition.w;
// Fog depth along the view, as fixed-function fog measures it: right for plane views too, whose
// camera position lies far behind the scene.
v_fEyeDistance = abs(TransformToEye(vWorld).z);
}
