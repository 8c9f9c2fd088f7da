#pragma once
// The anisotropic filtering of an asset library's material textures (CAssets::m_nAnisotropyLevel):
// a level 0 (none), 1 (x2), 2 (x4), 3 (x8) or 4 (x16, the start), at most what the graphics driver
// allows. The tree window sets it from "General Rendering:Anisotropic filtering"; a change marks the
// library's texture settings changed, and its next render pass (CAssets::ApplyLoadedTextures) gives
// every material texture already uploaded the new level. New uploads take the level as they are made.

#include <cstdint>

class CAssets;

void SetTextureAnisotropyLevel(CAssets* pAssets, int32_t nLevel);
int32_t GetTextureAnisotropyLevel(const CAssets* pAssets);
bool AreTextureSettingsChanged(const CAssets* pAssets);
// Gives every uploaded material texture of the library the current level and clears the changed
// mark. GUI thread, GL context current.
void ApplyTextureSettings(CAssets* pAssets);
// The GL maximum anisotropy of a level: 2 to the level, at most fDriverMaximum and at least 1.
float AnisotropyOfLevel(int32_t nLevel, float fDriverMaximum);
