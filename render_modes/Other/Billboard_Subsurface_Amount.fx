// Billboard subsurface amount: the surface record carries none, so the full amount is drawn.
vec4 RenderMode(SSurface s)
{
return vec4(1.0, 1.0, 1.0, s.vBaseColor.a);
}
