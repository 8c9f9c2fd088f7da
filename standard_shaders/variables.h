// The constant block shared by every program: 169 four-float registers, filled by the program's
// drawing code and uploaded whole at each bind. Four-float groups may start inside a register;
// the accessors below put them together.
uniform vec4 CB[169];
// Not in the block: the outline colour, then x = 1 while round points are drawn (their rim takes
// the outline colour).
uniform vec4 g_avOutline[2];

// Registers 0-3: rows of projection x model-view of the pass.
vec4 TransformToClip(vec4 p)
{
return vec4(dot(CB[0], p), dot(CB[1], p), dot(CB[2], p), dot(CB[3], p));
}
// Registers 4-7: camera-to-world matrix, columns.
vec3 CameraToWorldDirection(vec3 v)
{
return CB[4].xyz * v.x + CB[5].xyz * v.y + CB[6].xyz * v.z;
}
// Registers 8-11: rows of the view's model-view matrix.
vec4 TransformToEye(vec4 p)
{
return vec4(dot(CB[8], p), dot(CB[9], p), dot(CB[10], p), dot(CB[11], p));
}
// Registers 12-15: rows of the shadow (light view-projection) matrix.
vec4 TransformToShadow(vec4 p)
{
return vec4(dot(CB[12], p), dot(CB[13], p), dot(CB[14], p), dot(CB[15], p));
}
// Registers 16-19: the camera-facing rotation, columns.
vec3 FacingRotate(vec3 v)
{
return CB[16].xyz * v.x + CB[17].xyz * v.y + CB[18].xyz * v.z;
}
// 20.x-22.x: the turntable of an image sequence, a 3 x 3 rotation row by row (the identity outside
// turntable sequences); 22.y-24.y hold its inverse.
vec3 Turntable(vec3 v)
{
return vec3(dot(CB[20].xyz, v), dot(vec3(CB[20].w, CB[21].xy), v), dot(vec3(CB[21].zw, CB[22].x), v));
}

// 24.z camera position, 25.z view direction, 26.z light direction.
vec3 CameraPosition() { return vec3(CB[24].zw, CB[25].x); }
vec3 ViewDirection() { return vec3(CB[25].zw, CB[26].x); }
vec3 LightDirection() { return vec3(CB[26].zw, CB[27].x); }
// 27.z, 28.z, 29.z ambient sky, horizon and ground colours; 30.z their intensity.
vec4 AmbientSky() { return vec4(CB[27].zw, CB[28].xy); }
vec4 AmbientHorizon() { return vec4(CB[28].zw, CB[29].xy); }
vec4 AmbientGround() { return vec4(CB[29].zw, CB[30].xy); }
float AmbientIntensity() { return CB[30].z; }
// 30.w light strength terms (diffuse, specular, ambient, exposure), 32.w the light's colour.
vec4 LightTerms() { return vec4(CB[30].w, CB[31].xyz); }
vec4 LightColor() { return vec4(CB[32].w, CB[33].xyz); }
// 33.w 1 while the scene light's environment map (unit 8) lights the scene, 0 for the three-colour
// ambient; 34.x-z the environment's directional tint, specular scale and subsurface scale.
float EnvironmentFlag() { return CB[33].w; }
vec3 EnvironmentScales() { return CB[34].xyz; }
// 35.x-z the drawn material's colour (linear), 35.w its opacity value, 36.x one over its normal-map
// strength, 36.y its gloss, 37.z-38.x its subsurface colour (linear), 38.y its subsurface amount;
// 43.y above 0 once material parameters are set (its textures are then bound to units 0-5; the
// material preview writes the texture's aspect there).
vec3 MaterialColor() { return CB[35].xyz; }
float MaterialOpacity() { return CB[35].w; }
float NormalMapScale() { return CB[36].x; }
float MaterialGloss() { return CB[36].y; }
vec3 MaterialSubsurfaceColor() { return vec3(CB[37].zw, CB[38].x); }
float MaterialSubsurfaceAmount() { return CB[38].y; }
float HasMaterialTextures() { return CB[43].y; }
// 92.z level-of-detail transition, 92.w level-of-detail amount.
float LodTransition() { return CB[92].z; }
float LodAmount() { return CB[92].w; }
// 93.z shadow bias (0..1), 93.w one over the shadow map's side in texels, 94.x 1 while the depth map
// is drawn, 94.y 1 when depth shadows are on.
float ShadowBias() { return CB[93].z; }
float ShadowTexel() { return CB[93].w; }
float ShadowStrength() { return CB[94].y; }
// 94.z the time of the wind simulation in seconds.
float WindTime() { return CB[94].z; }
// 95.z 1 while the shadow map is rendered.
float IsShadowPass() { return CB[95].z; }
// The photo's lens: 105.x the focus distance while a photo sample is drawn (0 otherwise), 105.z the
// lens size, 105.w and 106.x the sample's point on the lens (within the unit disc or polygon).
vec4 PhotoLens() { return vec4(CB[105].x, CB[105].z, CB[105].w, CB[106].x); }
// 96.z the render mode's own four values.
vec4 RenderModeValues() { return vec4(CB[96].zw, CB[97].xy); }
// 153.y 1 while blend layers are drawn: the blend programs then take their alpha from the vertex's
// blend weight through the blend masks (the texture-preview program reads the same switch).
float BlendLayer() { return CB[153].y; }
// 153.z 1 while the mesh converter draws its preview tiles or bakes: the vertices are a flat picture
// of an unwrapped region (z the normalised height), placed as given and shaded unlit, and a blend
// layer's weight is the second word of the vertex's first wind block (the converter's blend weight).
float ConversionBake() { return CB[153].z; }
// The strength of a mesh converter's blend layer at fAlong along its region (0 where the region starts,
// at the tile's edge the layer continues, 1 at its inner end) with its blend weight fWeight ((1 -
// stretch) x fAlong, at most 0.95): full at the edge, nothing at the inner end, evenly between at
// stretch 1 and held near full until the last twentieth at stretch 0.
float ConversionBlendStrength(float fWeight, float fAlong)
{
float t = clamp(fAlong, 0.0, 1.0);
return clamp((1.0 - t) / max(1.0 - fWeight, 0.05), 0.0, 1.0);
}
// A converter's blend strength broken up by its mask value: white keeps the strength, black lowers it
// to its square; neither moves its ends, so the layer still meets the tile's edge in full and vanishes
// at its inner end.
float ConversionBlendAlpha(float fStrength, float fMask)
{
float a = clamp(fStrength, 0.0, 1.0);
return a * mix(a, 1.0, clamp(fMask, 0.0, 1.0));
}
// The blend programs: the geometry kinds that lay one skin over another.
#if defined(TREE_GEOM_BRANCH_BLEND) || defined(TREE_GEOM_STITCH_BLEND)
#define GX_BLEND_LAYER 1
#endif
// 44.y the texel density target in texels per scene unit (a preference).
float TexelDensityTarget() { return CB[44].y; }
// 99.y how dark the tree's shadow falls on the ground disc (with depth shadows on).
float ShadowGroundWeight() { return CB[99].y; }
// 99.z depth reference: centre and half depth of the tree along the view.
vec4 DepthReference() { return vec4(CB[99].zw, CB[100].xy); }
// 98.z 1 while an image leaves out what lies below the ground (height 0).
float ClipBelowGround() { return CB[98].z; }
// 103.w 1 while the picture is drawn into a half-float target (OpenEXR images, photo samples): the
// colour stays linear, the light's tone curve is left to whoever reads the picture.
float LinearOutput() { return CB[103].w; }
// 104.w 1 when transparency goes through alpha to coverage.
float UsesAlphaToCoverage() { return CB[104].w; }
// 106.z draw colour.
vec4 DrawColor() { return vec4(CB[106].zw, CB[107].xy); }
// 109.z user shader constant 1.
vec4 UserConstant1() { return vec4(CB[109].zw, CB[110].xy); }
// 111.z fog: start distance, inverse range, exponent.
vec4 FogTerms() { return vec4(CB[111].zw, CB[112].xy); }
// 112.z background colour.
vec4 BackgroundColor() { return vec4(CB[112].zw, CB[113].xy); }
// 118.z user shader constant 2.
vec4 UserConstant2() { return vec4(CB[118].zw, CB[119].xy); }
// 119.z + 4k: the 25 points of the disc kernel.
vec2 KernelPoint(int k) { return CB[119 + k].zw; }
// 144.z on: the wind state's rows, laid out per wind mode (vs.fx reads them); the first is the wind
// direction (xyz) and strength (w) in every mode.
vec4 WindDirection() { return vec4(CB[144].zw, CB[145].xy); }
