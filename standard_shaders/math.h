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
