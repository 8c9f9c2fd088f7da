// Billboard custom map: the surface record carries none, so white is drawn.
vec4 RenderMode(SSurface s)
{
return vec4(1.0, 1.0, 1.0, s.vBaseColor.a);
}
