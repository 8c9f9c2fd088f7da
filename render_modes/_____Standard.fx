// Standard: the lit, textured tree.
vec4 RenderMode(SSurface s)
{
return vec4(LightSurface(s), s.vBaseColor.a);
}
