// The fragment program of texture packing: the packing file (spliced in below) combines the
// material's maps into one output texel.
#include "variables.h"
#include "math.h"

uniform sampler2D g_samColorOpacity;
uniform sampler2D g_samNormalGloss;
uniform sampler2D g_samSpecularMetal;
uniform sampler2D g_samSubsurface;
uniform sampler2D g_samCustomAO;
uniform sampler2D g_samCustom2Height;

varying vec4 v_vTexCoords;
varying vec4 v_vColor;

[[TEXTURE_PACKING]]

void main()
{
gl_FragColor = PackTexel(v_vTexCoords.xy, v_vColor);
}
