// Billboard gloss: the surface record carries no gloss, so the neutral gloss of the map is drawn.
vec4 RenderMode(SSurface s)
{
return vec4(0.2, 0.2, 0.2, s.vBaseColor.a);
}
