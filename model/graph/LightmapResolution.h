#pragma once
#include <cstdint>

// The lightmap target resolution of the choice "Lightmap:Target resolution": 16, 32, ... 4096 for
// choices 0 to 8 (128 at choice 3); any other choice gives 128.
inline int32_t LightmapResolutionFromChoice(int32_t nChoice)
{
    return nChoice >= 0 && nChoice <= 8 ? 16 << nChoice : 128;
}
