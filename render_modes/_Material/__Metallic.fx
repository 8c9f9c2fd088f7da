// Billboard metallic: the surface record carries no metalness, so none is drawn.
vec4 RenderMode(SSurface s)
{
return vec4(0.0, 0.0, 0.0, s.vBaseColor.a);
}
