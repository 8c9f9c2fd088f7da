// Billboard height: the window depth of the surface as grey (near is dark).
vec4 RenderMode(SSurface s)
{
return vec4(vec3(gl_FragCoord.z), s.vBaseColor.a);
}
