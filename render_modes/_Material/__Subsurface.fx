// Billboard subsurface colour: the surface record carries none, so black is drawn.
vec4 RenderMode(SSurface s)
{
return vec4(0.0, 0.0, 0.0, s.vBaseColor.a);
}
