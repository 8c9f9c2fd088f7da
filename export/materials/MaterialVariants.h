#pragma once
// Colour variants of an export material get ids of their own: variant k (1 to 3) of material id is
// id + k x c_nMaterialVariantStride. The stride lies far above the ids of any asset library, so a
// variant never takes the id of a library material (an id of 1005 stays the library's own).

#include <cstdint>

constexpr int32_t c_nMaterialVariantStride = 1 << 24;

constexpr int32_t MaterialVariantId(int32_t nId, int k)
{
    return nId + k * c_nMaterialVariantStride;
}
