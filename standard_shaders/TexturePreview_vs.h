// The texture-preview program's vertex stage: the position arrives already placed in texture space
// (x, y in the page or tile, 0..1), the projection of registers 0-3 maps it onto the image; the
// surface frame and the texture coordinate go on to the fragment stage unchanged.
void main()
{
gl_Position = TransformToClip(vec4(in_vPosition.xy, in_vPosition.z, 1.0));
v_vWorldPosition = in_vPosition.xyz;
v_vNormal = in_vNormal.xyz;
v_vBinormal = in_vBinormal.xyz;
v_vTangent = in_vTangent;
v_vTexCoords = in_vTexCoords;
v_vColor = vec4(1.0);
v_vPickIndex = vec4(0.0);
v_vShadowCoord = vec4(0.0);
v_fAmbientOcclusion = 1.0;
v_fEyeDistance = 0.0;
}
