// Billboard specular colour: the surface record carries no specular colour, so none is drawn.
vec4 RenderMode(SSurface s)
{
return vec4(0.0, 0.0, 0.0, s.vBaseColor.a);
}
