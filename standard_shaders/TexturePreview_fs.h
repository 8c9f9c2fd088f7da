// The texture-preview program's fragment stage: one material map as a picture. Unit 0 holds the
// pass's combined texture; the map is its colour part or its second part (alpha). Inputs:
// 150.x normal pass, 150.y second part, 150.z variations off, 150.w displacement pass;
// 151.xyz colour factor, 151.w one over the normal strength; 152.xyz variation colour (linear),
// 152.w variation amount; 153.x stitch switch, 153.y blend switch, 153.z conversion switch, 153.w displacement; 154-157 the
// map's adjustment block, 158-161 the
// "Normal" map's, 162-165 the "Custom" map's. An adjustment block is four rows: (scale, -, -, tint r),
// (offset, contrast, -, tint g), (second part, brightness, saturation, tint b), (invert and
// to-linear bits, -, range minimum, range maximum).
// Blend geometry is drawn with blending on: its alpha is the vertex's blend alpha (the stitch's blend
// weight with the stitch switch), and with the blend switch the blend masks (units 9 and 10, sampled
// at the texture coordinate; white when none is chosen) break the edge up: the alpha is scaled by the
// lower mask where it is low and by the upper where it is high; a mesh converter's layer (conversion
// switch) is only moved between its full strength at the tile's edge and nothing at its inner end. The
// displacement pass writes the vertex's displacement as grey.
vec3 AdjustMap(vec3 c, int r)
{
return AdjustMapRows(c, CB[r], CB[r + 1], CB[r + 2], CB[r + 3]);
}

void main()
{
vec2 vUv = v_vTexCoords.xy;
vec4 vTexel = texture2D(g_samColorOpacity, vUv);
bool bSecond = CB[150].y > 0.5;
vec3 vValue = bSecond ? vec3(vTexel.a) : vTexel.rgb;
vValue = AdjustMap(vValue, 154) * CB[151].xyz;
if (CB[150].x > 0.5)
{
// Normal maps: the strength scales the tilt; the result is encoded as a colour again.
vec3 vNormal = vValue * 2.0 - 1.0;
vNormal.xy *= CB[151].w;
vValue = SafeNormalize(vNormal) * 0.5 + 0.5;
}
if (CB[150].z < 0.5 && CB[152].w > 0.0)
vValue = mix(vValue, vValue * CB[152].xyz, clamp(CB[152].w, 0.0, 1.0));
if (CB[153].w > 0.5)
vValue = vec3(v_vColor.z);
float fAlpha = CB[153].x > 0.5 ? v_vColor.y : v_vColor.x;
if (CB[153].y > 0.5)
{
float fMask = mix(texture2D(g_samBlendMaskBottom, vUv).r, texture2D(g_samBlendMaskTop, vUv).r, fAlpha);
fAlpha = CB[153].z > 0.5 ? ConversionBlendAlpha(fAlpha, fMask) : fAlpha * fMask;
}
gl_FragColor = vec4(clamp(vValue, 0.0, 1.0), clamp(fAlpha, 0.0, 1.0));
}
