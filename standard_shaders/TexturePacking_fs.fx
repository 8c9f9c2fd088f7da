// The fragment program of texture packing. The packing file spliced in below defines
// "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)", written
// in the shader dialect the texture-packing editor writes (float3, saturate, const locals set from
// the inputs); the lines up to the splice map that dialect onto GLSL 1.20. The pass draws output
// texture number CB[98].z of the sixteen the function fills.
#include "variables.h"
#include "math.h"

// The editor's locals are "const" but set from the inputs, which GLSL 1.20 allows only for
// constant expressions: the word is dropped.
#define const
#define float2 vec2
#define float3 vec3
#define float4 vec4
#define saturate(x) clamp(x, 0.0, 1.0)
#define lerp mix
#define frac fract
// Output k is element k of one array, so that the pass can pick it by number.
#define m_vTexture0 m_avTexture[0]
#define m_vTexture1 m_avTexture[1]
#define m_vTexture2 m_avTexture[2]
#define m_vTexture3 m_avTexture[3]
#define m_vTexture4 m_avTexture[4]
#define m_vTexture5 m_avTexture[5]
#define m_vTexture6 m_avTexture[6]
#define m_vTexture7 m_avTexture[7]
#define m_vTexture8 m_avTexture[8]
#define m_vTexture9 m_avTexture[9]
#define m_vTexture10 m_avTexture[10]
#define m_vTexture11 m_avTexture[11]
#define m_vTexture12 m_avTexture[12]
#define m_vTexture13 m_avTexture[13]
#define m_vTexture14 m_avTexture[14]
#define m_vTexture15 m_avTexture[15]

uniform sampler2D g_samColorOpacity;
uniform sampler2D g_samNormalGloss;
uniform sampler2D g_samSpecularMetal;
uniform sampler2D g_samSubsurface;
uniform sampler2D g_samCustomAO;
uniform sampler2D g_samCustom2Height;

varying vec4 v_vTexCoords;

// The material's maps at one texel, as the six baked pairs deliver them, plus a noise value 0..1
// and the pass's material switches (1 or 0).
struct STexturePackingInput
{
vec3 m_vColor;
float m_fOpacity;
vec3 m_vNormal;
float m_fGloss;
vec3 m_vSpecularColor;
float m_fMetallic;
vec3 m_vSubsurfaceColor;
float m_fSubsurfaceAmount;
vec3 m_vCustom;
float m_fAmbientOcclusion;
vec3 m_vCustom2;
float m_fHeight;
float m_fNoise;
vec2 m_vTexCoords;
float m_fTwoSided;
float m_fAtlas;
float m_fBillboard;
};

struct STexturePackingOutput
{
vec4 m_avTexture[16];
};

float Luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float Luminance(float f) { return f; }

// The sRGB transfer curve of a linear colour.
vec3 LinearTosRgb(vec3 c)
{
vec3 v = clamp(c, 0.0, 1.0);
vec3 vLow = v * 12.92;
vec3 vHigh = 1.055 * pow(v, vec3(1.0 / 2.4)) - 0.055;
return mix(vHigh, vLow, vec3(lessThanEqual(v, vec3(0.0031308))));
}

// A stable noise value 0..1 per texture coordinate.
float PackingNoise(vec2 vUv)
{
return fract(sin(dot(vUv, vec2(12.9898, 78.233))) * 43758.5453);
}

[[TEXTURE_PACKING]]

void main()
{
vec2 vUv = v_vTexCoords.xy;
vec4 vColorOpacity = texture2D(g_samColorOpacity, vUv);
vec4 vNormalGloss = texture2D(g_samNormalGloss, vUv);
vec4 vSpecularMetal = texture2D(g_samSpecularMetal, vUv);
vec4 vSubsurface = texture2D(g_samSubsurface, vUv);
vec4 vCustomAO = texture2D(g_samCustomAO, vUv);
vec4 vCustom2Height = texture2D(g_samCustom2Height, vUv);
STexturePackingInput sInput;
sInput.m_vColor = vColorOpacity.rgb;
sInput.m_fOpacity = vColorOpacity.a;
sInput.m_vNormal = vNormalGloss.rgb;
sInput.m_fGloss = vNormalGloss.a;
sInput.m_vSpecularColor = vSpecularMetal.rgb;
sInput.m_fMetallic = vSpecularMetal.a;
sInput.m_vSubsurfaceColor = vSubsurface.rgb;
sInput.m_fSubsurfaceAmount = vSubsurface.a;
sInput.m_vCustom = vCustomAO.rgb;
sInput.m_fAmbientOcclusion = vCustomAO.a;
sInput.m_vCustom2 = vCustom2Height.rgb;
sInput.m_fHeight = vCustom2Height.a;
sInput.m_fNoise = PackingNoise(vUv);
sInput.m_vTexCoords = vUv;
sInput.m_fTwoSided = CB[98].w;
sInput.m_fAtlas = CB[99].x;
sInput.m_fBillboard = CB[99].y;
STexturePackingOutput sOutput;
for (int i = 0; i < 16; ++i)
sOutput.m_avTexture[i] = vec4(0.0);
TexturePacking(sInput, sOutput);
int nOutput = int(clamp(CB[98].z, 0.0, 15.0) + 0.5);
gl_FragColor = sOutput.m_avTexture[nOutput];
}
