// The fragment program of every render-mode variant: it gathers the surface, the render-mode file
// (spliced in below) decides its colour, then transparency and fog are applied.
#include "variables.h"
#include "math.h"

uniform sampler2D g_samColorOpacity;
uniform sampler2D g_samNormalGloss;
uniform sampler2D g_samSpecularMetal;
uniform sampler2D g_samSubsurface;
uniform sampler2D g_samCustomAO;
uniform sampler2D g_samCustom2Height;
uniform sampler2DShadow g_samShadow;
uniform sampler2D g_samNoiseKernel;
uniform sampler2D g_samIBL;
uniform sampler2D g_samBlendMaskBottom;
uniform sampler2D g_samBlendMaskTop;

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
varying float v_fBlendAlpha;
#endif

#ifndef NUM_SHADOW_SAMPLES
#define NUM_SHADOW_SAMPLES 1
#endif

// What a render mode shades.
struct SSurface
{
vec3 vPosition;
vec3 vNormal;
vec4 vBaseColor;
vec2 vTexCoords;
float fAmbientOcclusion;
float fShadow;
vec3 vToEye;
vec3 vToLight;
// Material gloss 0..1 and the light the surface lets through from behind (colour x amount).
float fGloss;
vec3 vSubsurface;
};

// A material map's texel. A software rasterizer filters anisotropically by reading every texel of the
// footprint's box at the level the filter picks; where the footprint spans the whole map many times
// over (a sliver seen edge-on) that level is already the last, 1 x 1, and the box can hold billions
// of reads of that one texel. Such a block of pixels (maps up to 64 times longer than wide) reads
// through a footprint of 16 map widths instead, which still picks the last level: the same texel,
// at most 16 x 16 reads.
vec4 SampleMap(sampler2D sam, vec2 vUv)
{
#ifdef GX_SOFTWARE_RASTERIZER
vec2 vDx = dFdx(vUv), vDy = dFdy(vUv);
float fLongest = sqrt(max(dot(vDx, vDx), dot(vDy, vDy)));
float fShortest = sqrt(min(dot(vDx, vDx), dot(vDy, vDy)));
if (max(fLongest / 16.0, fShortest) >= 64.0)
vUv = gl_FragCoord.xy * 16.0;
#endif
return texture2D(sam, vUv);
}

// A map's adjustment block of the material being drawn: 16 floats from the third component of CB[n]
// on (the blocks start at float 178, 16 apart, in the order of the combined textures' colour and
// alpha parts). The views shade the maps' stored values, so the sRGB-to-linear bit (which says how
// exports decode the map) is left out here.
vec3 AdjustMaterialMap(vec3 c, int n)
{
vec4 r3 = vec4(CB[n + 3].zw, CB[n + 4].xy);
r3.x = mod(floor(r3.x + 0.5), 8.0);
return AdjustMapRows(c, vec4(CB[n].zw, CB[n + 1].xy), vec4(CB[n + 1].zw, CB[n + 2].xy),
                     vec4(CB[n + 2].zw, CB[n + 3].xy), r3);
}

// A combined texture's texel with the adjustments of its two maps (combined texture k: colour part
// at CB[44 + 8k], alpha part at CB[48 + 8k]).
vec4 SampleAdjusted(sampler2D sam, vec2 vUv, int k)
{
vec4 v = SampleMap(sam, vUv);
return vec4(AdjustMaterialMap(v.rgb, 44 + 8 * k), AdjustMaterialMap(vec3(v.a), 48 + 8 * k).x);
}

// 1 lit, 0 in shadow; the kernel spreads NUM_SHADOW_SAMPLES lookups over the blur radius.
float ShadowTerm()
{
if (ShadowStrength() <= 0.0)
return 1.0;
vec3 vCoord = v_vShadowCoord.xyz / max(v_vShadowCoord.w, 1e-6) * 0.5 + 0.5;
// The kernel spreads over one and a half texels; the bias keeps lit surfaces off their own depth.
float fTexel = 1.5 * ShadowTexel();
float fDepth = vCoord.z - 0.004 * ShadowBias();
float fLit = 0.0;
for (int k = 0; k < NUM_SHADOW_SAMPLES; ++k)
fLit += shadow2D(g_samShadow, vec3(vCoord.xy + KernelPoint(k) * fTexel, fDepth)).r;
fLit /= float(NUM_SHADOW_SAMPLES);
return mix(1.0, fLit, ShadowStrength());
}

// The light's tone mapper (one TONEMAP_* define): the filmic curves squeeze bright light into the
// displayable range. The luminance variants map the brightness and keep the colour's ratios.
float ToneLuminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 AcesCurve(vec3 c) { return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0); }
vec3 FilmicCurve(vec3 c)
{
const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
return (c * (A * c + C * B) + D * E) / (c * (A * c + B) + D * F) - E / F;
}
vec3 ScaleByLuminance(vec3 c, float fMapped)
{
float fLuminance = ToneLuminance(c);
return fLuminance > 1e-6 ? c * (fMapped / fLuminance) : c;
}

vec3 ToneMap(vec3 c)
{
c = max(c, vec3(0.0));
if (LinearOutput() > 0.5)
return c;
#if defined(TONEMAP_ACES)
c = AcesCurve(c);
#elif defined(TONEMAP_ACES_LUMINANCE)
c = ScaleByLuminance(c, AcesCurve(vec3(ToneLuminance(c))).x);
#elif defined(TONEMAP_UNREAL)
c = c / (c + 0.155) * 1.019;
#elif defined(TONEMAP_UNCHARTED)
// The filmic curve with its exposure bias of 2, normalised to a white point of 11.2.
c = FilmicCurve(2.0 * c) / FilmicCurve(vec3(11.2));
#elif defined(TONEMAP_REINHARD)
c = c / (1.0 + c);
#elif defined(TONEMAP_REINHARD_LUMINANCE)
c = ScaleByLuminance(c, ToneLuminance(c) / (1.0 + ToneLuminance(c)));
#endif
return c;
}

// The light's environment map on unit 8: eight equirectangular blocks of 128 x 128 texels stacked
// in a 128 x 1024 texture, block 0 the sharp picture and block k the picture prefiltered for roughness
// k / 7. Row i of a block is latitude (i / 127 - 0.5) x pi, column j longitude (j / 128 - 0.5) x 2 pi;
// direction (sin lon x cos lat, cos lon x cos lat, sin lat), z up.
vec3 EnvironmentBlock(vec2 vTexel, float fBlock)
{
return texture2D(g_samIBL, vec2(vTexel.x / 128.0, (fBlock * 128.0 + vTexel.y) / 1024.0)).rgb;
}

vec3 SampleEnvironment(vec3 vDirection, float fRoughness)
{
vec3 d = SafeNormalize(vDirection);
float fLatitude = asin(clamp(d.z, -1.0, 1.0));
float fLongitude = atan(d.x, d.y);
// Texel centres; rows stay inside their block so that neighbouring blocks never bleed in.
vec2 vTexel = vec2((fLongitude / 6.2831853 + 0.5) * 128.0 + 0.5,
clamp((fLatitude / 3.1415927 + 0.5) * 127.0 + 0.5, 0.5, 127.5));
float fLevel = clamp(fRoughness, 0.0, 1.0) * 7.0;
float fLow = floor(fLevel);
float fHigh = min(fLow + 1.0, 7.0);
return mix(EnvironmentBlock(vTexel, fLow), EnvironmentBlock(vTexel, fHigh), fLevel - fLow);
}

// What the environment map adds besides the diffuse ambient: a reflection of the environment
// (Schlick Fresnel of a dielectric, blurred by the roughness) scaled by the specular scale, and the
// environment behind a thin surface shining through it, scaled by the subsurface scale.
vec3 EnvironmentExtras(SSurface s, vec3 vTint, float fIntensity)
{
vec3 vScales = EnvironmentScales();
float fFacing = Saturate(dot(s.vNormal, s.vToEye));
float fFresnel = 0.04 + 0.96 * pow(1.0 - fFacing, 5.0);
vec3 vReflect = reflect(-s.vToEye, s.vNormal);
vec3 vSpecular = SampleEnvironment(vReflect, 1.0 - Saturate(s.fGloss)) * fFresnel * max(vScales.y, 0.0);
vec3 vThrough = SampleEnvironment(-s.vNormal, 1.0) * vTint * s.vSubsurface * max(vScales.z, 0.0);
return (vSpecular + vThrough) * fIntensity * s.fAmbientOcclusion;
}

// The scene light: Lambert diffuse with a soft specular, ambient and shadow. The ambient is the
// hemisphere of the three ambient colours, or, while the light's environment map is in use, the
// roughest block of that map around the normal tinted toward the light's colour by the directional
// tint, with the environment's reflection and its light through the surface added.
vec3 LightSurface(SSurface s)
{
vec4 vTerms = LightTerms();
float fDiffuse = vTerms.x > 0.0 ? vTerms.x : 1.0;
float fSpecular = vTerms.y > 0.0 ? vTerms.y : 0.15;
float fAmbient = vTerms.z > 0.0 ? vTerms.z : 0.35;
vec3 vLightColor = dot(LightColor().rgb, vec3(1.0)) > 0.0 ? LightColor().rgb : vec3(1.0);
vec3 vSky = AmbientSky().rgb;
vec3 vAmbient = dot(vSky, vec3(1.0)) > 0.0
? HemisphereAmbient(s.vNormal, vSky, AmbientHorizon().rgb, AmbientGround().rgb) * max(AmbientIntensity(), 1e-3)
: vec3(1.0);
bool bEnvironment = EnvironmentFlag() > 0.5;
vec3 vTint = vec3(1.0);
float fIntensity = AmbientIntensity() > 0.0 ? AmbientIntensity() : 1.0;
if (bEnvironment)
{
vTint = mix(vec3(1.0), vLightColor, Saturate(EnvironmentScales().x));
vAmbient = SampleEnvironment(s.vNormal, 1.0) * vTint * fIntensity;
}
float fLambert = max(dot(s.vNormal, s.vToLight), 0.0);
vec3 vHalf = SafeNormalize(s.vToLight + s.vToEye);
float fSpec = pow(max(dot(s.vNormal, vHalf), 0.0), 24.0);
vec3 vColor = s.vBaseColor.rgb * (vAmbient * fAmbient * s.fAmbientOcclusion +
vLightColor * fDiffuse * fLambert * s.fShadow) +
vLightColor * fSpecular * fSpec * s.fShadow;
if (bEnvironment)
vColor += EnvironmentExtras(s, vTint, fIntensity);
return ToneMap(vColor);
}

SSurface BuildSurface()
{
SSurface s;
s.vPosition = v_vWorldPosition;
s.vNormal = SafeNormalize(v_vNormal);
s.vToEye = SafeNormalize(CameraPosition() - v_vWorldPosition);
// Two-sided geometry: the side facing the viewer is lit.
if (!gl_FrontFacing)
s.vNormal = -s.vNormal;
vec3 vLight = LightDirection();
s.vToLight = dot(vLight, vLight) > 0.0 ? SafeNormalize(-vLight) : s.vToEye;
// Painted vertex colours tint the surface; unpainted vertices leave it white: a colour word of 0, or
// the spine's default colour, black with full alpha. The material's colour and colour map tint it
// further; the opacity comes from the map's alpha.
vec4 vBase = v_vColor.a > 0.0 && dot(v_vColor.rgb, vec3(1.0)) > 0.0 ? vec4(v_vColor.rgb, 1.0) : vec4(1.0);
// Without material parameters: the default material's gloss, nothing shining through.
s.fGloss = 0.25;
s.vSubsurface = vec3(0.0);
if (HasMaterialTextures() > 0.0)
{
vBase *= vec4(MaterialColor(), 1.0) * SampleAdjusted(g_samColorOpacity, v_vTexCoords.xy, 0);
// Gloss in the normal map's alpha, subsurface colour and amount in unit 3's colour and alpha.
vec4 vNormalGloss = SampleAdjusted(g_samNormalGloss, v_vTexCoords.xy, 1);
s.fGloss = MaterialGloss() * vNormalGloss.a;
vec4 vSubsurfaceMap = SampleAdjusted(g_samSubsurface, v_vTexCoords.xy, 3);
s.vSubsurface = MaterialSubsurfaceColor() * vSubsurfaceMap.rgb * MaterialSubsurfaceAmount() * vSubsurfaceMap.a;
// The normal map bends the normal within the surface's tangent frame (a flat texel leaves it).
vec3 vTangent = v_vTangent, vBinormal = v_vBinormal;
if (dot(vTangent, vTangent) > 1e-8 && dot(vBinormal, vBinormal) > 1e-8)
{
vec3 vMap = vNormalGloss.rgb * 2.0 - 1.0;
vMap.xy *= 1.0 / max(NormalMapScale(), 1e-3);
vec3 vBent = SafeNormalize(vTangent) * vMap.x + SafeNormalize(vBinormal) * vMap.y + s.vNormal * vMap.z;
s.vNormal = SafeNormalize(vBent);
}
}
s.vBaseColor = vBase;
s.vTexCoords = v_vTexCoords.xy;
s.fAmbientOcclusion = clamp(v_fAmbientOcclusion, 0.0, 1.0);
s.fShadow = ShadowTerm();
return s;
}

[[RENDER_MODE]]

#ifdef SHADER_TEXTURE_PREVIEW
#include "TexturePreview_fs.h"
#else
void main()
{
#if !defined(SHADER_GROUND) && !defined(SHADER_ENVIRONMENT)
if (ClipBelowGround() > 0.5 && v_vWorldPosition.z < 0.0)
discard;
#endif
#if defined(SHADER_DEPTH)
// Depth only: transparent texels leave no depth.
float fAlpha = HasMaterialTextures() > 0.0 ? SampleAdjusted(g_samColorOpacity, v_vTexCoords.xy, 0).a : 1.0;
if (fAlpha < 0.1)
discard;
// Picking: the batch's pick colour, or with a white pick colour the node index of the vertex.
vec4 vPick = DrawColor();
gl_FragColor = all(greaterThanEqual(vPick, vec4(1.0))) ? v_vPickIndex : vPick;
#elif defined(SHADER_SOLID) || defined(SHADER_VTF_CHECK)
vec4 vSolid = DrawColor();
// Round points (point sprites) get a rim in the outline colour; the corners outside the disc go.
if (g_avOutline[1].x > 0.5)
{
vec2 vOffset = gl_PointCoord * 2.0 - 1.0;
float fRadius = dot(vOffset, vOffset);
if (fRadius > 1.0)
discard;
if (fRadius > 0.45)
vSolid = vec4(g_avOutline[0].rgb, vSolid.a);
}
gl_FragColor = vSolid;
#elif defined(SHADER_ENVIRONMENT)
// The background image on unit 0 (a transparent texel without one): 175, 176 its scale on the view,
// x below 0 for a spherical panorama turned by 174; 183 contrast and 187 brightness.
vec2 vScale = vec2(CB[43].w, CB[44].x);
vec2 vUv;
bool bInside = true;
if (vScale.x < 0.0)
{
vec3 vDirection = SafeNormalize(v_vWorldPosition - CameraPosition());
vUv = vec2(atan(vDirection.y, vDirection.x) / 6.2831853 + CB[43].z, 0.5 + asin(clamp(vDirection.z, -1.0, 1.0)) / 3.1415927);
}
else
{
vec4 vClip = TransformToClip(vec4(v_vWorldPosition, 1.0));
vUv = 0.5 + (vClip.xy / vClip.w * 0.5) * vScale;
bInside = all(greaterThanEqual(vUv, vec2(0.0))) && all(lessThanEqual(vUv, vec2(1.0)));
}
// The image is linear; pictures get it gamma-encoded, linear output (EXR) keeps it linear and takes
// the background colour in linear space too (106.z while the background draws).
vec4 vImage = texture2D(g_samColorOpacity, vUv);
vec3 vAdjusted = max(vImage.rgb * CB[45].w + vec3(CB[46].w), vec3(0.0));
bool bLinear = LinearOutput() > 0.5;
vec4 vColor = bLinear ? vec4(DrawColor().rgb, BackgroundColor().a) : BackgroundColor();
gl_FragColor = mix(vColor, vec4(bLinear ? vAdjusted : ToGamma(vAdjusted), 1.0), bInside ? vImage.a : 0.0);
#elif defined(SHADER_GROUND)
// The ground disc: a soft darkening from the tree's foot (texture x 1) to its rim (0), deepened where
// the tree's shadow falls.
float fFade = Saturate(v_vTexCoords.x);
fFade = fFade * fFade * (3.0 - 2.0 * fFade);
float fShade = 1.0 - ShadowTerm();
float fWeight = ShadowStrength() > 0.0 ? clamp(ShadowGroundWeight(), 0.0, 1.0) : 0.0;
gl_FragColor = vec4(0.0, 0.0, 0.0, fFade * (0.2 + 0.6 * fShade * fWeight));
#else
SSurface s = BuildSurface();
// The mesh converter's flat pictures show the surface's colour as its bake writes the colour map:
// unlit, without shadow or fog.
bool bFlatPicture = ConversionBake() > 0.5;
vec4 vColor = bFlatPicture ? s.vBaseColor : RenderMode(s);
#ifdef GX_BLEND_LAYER
// A blend layer lies over what is drawn below it as the bake lays it: its alpha is the vertex's blend
// weight, broken up by the lower mask where the weight is low and by the upper where it is high (a mesh
// converter's layer keeps its full strength at the tile's edge and its end, see ConversionBlendAlpha).
if (BlendLayer() > 0.5)
{
float fWeight = Saturate(v_fBlendAlpha);
float fMask = mix(texture2D(g_samBlendMaskBottom, v_vTexCoords.xy).r, texture2D(g_samBlendMaskTop, v_vTexCoords.xy).r, fWeight);
vColor.a = bFlatPicture ? ConversionBlendAlpha(fWeight, fMask) : Saturate(fWeight * fMask);
}
else
#endif
// Transparency: alpha to coverage keeps the alpha, the other styles use the fixed alpha test.
if (UsesAlphaToCoverage() > 0.5 && !bFlatPicture)
vColor.a = Saturate((vColor.a - 0.1) / max(fwidth(vColor.a), 1e-4) + 0.5);
// Fog towards the background over the far part of the view.
vec4 vFog = FogTerms();
if (vFog.y > 0.0 && !bFlatPicture)
{
float fFog = pow(Saturate((v_fEyeDistance - vFog.x) * vFog.y), max(vFog.z, 1e-3));
vColor.rgb = mix(vColor.rgb, BackgroundColor().rgb, fFog);
}
gl_FragColor = vColor;
#endif
}
#endif
