// Material subsurface amount: how much light the surface lets through, the material's amount times the
// subsurface map's alpha, as grey; no material lets none through.
vec4 RenderMode(SSurface s)
{
float fAmount = HasMaterialTextures() > 0.0 ? clamp(MaterialSubsurfaceAmount() * SampleAdjusted(g_samSubsurface, s.vTexCoords, 3).a, 0.0, 1.0) : 0.0;
return vec4(vec3(fAmount), s.vBaseColor.a);
}
