// Billboard normal: the surface normal as a colour.
vec4 RenderMode(SSurface s)
{
return vec4(normalize(s.vNormal) * 0.5 + 0.5, s.vBaseColor.a);
}
