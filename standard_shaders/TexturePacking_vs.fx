// The vertex program of texture packing: a textured quad in the pass transform.
#include "variables.h"
#include "math.h"

attribute vec4 in_vPosition;
attribute vec4 in_vTexCoords;

varying vec4 v_vTexCoords;

void main()
{
gl_Position = TransformToClip(vec4(in_vPosition.xyz, 1.0));
v_vTexCoords = in_vTexCoords;
}
