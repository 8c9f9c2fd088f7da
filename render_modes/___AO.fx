// Billboard ambient occlusion: the surface ambient occlusion as grey.
vec4 RenderMode(SSurface s)
{
return vec4(vec3(s.fAmbientOcclusion), s.vBaseColor.a);
}
