// Small helpers shared by the vertex and fragment programs.

float Saturate(float f) { return clamp(f, 0.0, 1.0); }

vec3 SafeNormalize(vec3 v)
{
float fLength = length(v);
return fLength > 1e-8 ? v / fLength : vec3(0.0, 0.0, 1.0);
}

// sRGB decoding and encoding of a colour (alpha unchanged).
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToGamma(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

// A material map's adjustments, four rows: (scale, -, -, tint r), (offset, contrast, -, tint g),
// (second part, brightness, saturation, tint b), (invert and to-linear bits, -, range minimum, range
// maximum). The identity rows leave a value in 0..1 as it is.
vec3 InvertBits(vec3 c, float fBits)
{
float b = floor(fBits + 0.5);
if (mod(b, 2.0) >= 1.0) c.r = 1.0 - c.r;
if (mod(floor(b / 2.0), 2.0) >= 1.0) c.g = 1.0 - c.g;
if (mod(floor(b / 4.0), 2.0) >= 1.0) c.b = 1.0 - c.b;
return c;
}

vec3 AdjustMapRows(vec3 c, vec4 r0, vec4 r1, vec4 r2, vec4 r3)
{
c = (c + vec3(r1.x)) * r0.x;
c = InvertBits(c, r3.x);
if (mod(floor(floor(r3.x + 0.5) / 8.0), 2.0) >= 1.0)
c = ToLinear(c);
c = (c + vec3(r2.y) - 0.5) * r1.y + 0.5;
float fGrey = dot(c, vec3(0.2126, 0.7152, 0.0722));
c = mix(vec3(fGrey), c, r2.z);
c += vec3(r0.w, r1.w, r2.w);
c = mix(vec3(r3.z), vec3(r3.w), clamp(c, 0.0, 1.0));
return c;
}

// Rotation of v about a unit axis by an angle in radians.
vec3 RotateAboutAxis(vec3 v, vec3 vAxis, float fAngle)
{
float s = sin(fAngle);
float c = cos(fAngle);
return v * c + cross(vAxis, v) * s + vAxis * dot(vAxis, v) * (1.0 - c);
}

// Hemisphere ambient: ground below, horizon at the side, sky above.
vec3 HemisphereAmbient(vec3 vNormal, vec3 vSky, vec3 vHorizon, vec3 vGround)
{
float z = clamp(vNormal.z, -1.0, 1.0);
return z >= 0.0 ? mix(vHorizon, vSky, z) : mix(vHorizon, vGround, -z);
}
