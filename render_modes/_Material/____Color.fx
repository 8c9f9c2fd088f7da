// Billboard colour: the base colour without light or shadow.
vec4 RenderMode(SSurface s)
{
return vec4(s.vBaseColor.rgb, s.vBaseColor.a);
}
