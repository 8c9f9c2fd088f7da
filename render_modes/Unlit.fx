// Unlit: the base colour without light or shadow.
vec4 RenderMode(SSurface s)
{
return s.vBaseColor;
}
