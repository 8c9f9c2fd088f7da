// The standard packing: the colour inputs already arrive in sRGB, so no output converts them again.
void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)
{
	sOutput.m_vTexture0 = saturate(float4(sInput.m_vColor, sInput.m_fOpacity));
	sOutput.m_vTexture1 = saturate(float4(sInput.m_vNormal, sInput.m_fGloss));
	sOutput.m_vTexture2 = saturate(float4(sInput.m_vSubsurfaceColor, sInput.m_fSubsurfaceAmount));
	sOutput.m_vTexture3 = saturate(float4(sInput.m_fAmbientOcclusion, 1.0 - sInput.m_fGloss, sInput.m_fMetallic, sInput.m_fHeight));
}
