// Billboard opacity: the surface opacity as grey (every channel), so a covered pixel is never black.
vec4 RenderMode(SSurface s)
{
return vec4(vec3(s.vBaseColor.a), s.vBaseColor.a);
}
