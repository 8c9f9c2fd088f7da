// The texture-preview program's vertex stage: the position arrives already placed in texture space
// (x, y in the page or tile, 0..1), the projection of registers 0-3 maps it onto the image; the
// surface frame and the texture coordinate go on to the fragment stage unchanged. The colour varying
// carries what blend geometry and bakes need: x the vertex's blend alpha (LOD data w, or the mesh
// converter's blend strength with the conversion switch), y the first
// branch-wind word (a stitch's blend weight), z the position's w (the displacement of a bake).
void main()
{
gl_Position = TransformToClip(vec4(in_vPosition.xy, in_vPosition.z, 1.0));
v_vWorldPosition = in_vPosition.xyz;
v_vNormal = in_vNormal.xyz;
v_vBinormal = in_vBinormal.xyz;
v_vTangent = in_vTangent;
v_vTexCoords = in_vTexCoords;
// The mesh converter's blend weight is the second wind word and the place along its region the fourth;
// its copies of the mesh hold 1 in the LOD data.
float fBlendAlpha =
ConversionBake() > 0.5 ? ConversionBlendStrength(in_vBranchWindAlpha.y, in_vBranchWindAlpha.w) : in_vLodData.w;
v_vColor = vec4(fBlendAlpha, in_vBranchWindAlpha.x, in_vPosition.w, 1.0);
v_vPickIndex = vec4(0.0);
v_vShadowCoord = vec4(0.0);
v_fAmbientOcclusion = 1.0;
v_fEyeDistance = 0.0;
}
