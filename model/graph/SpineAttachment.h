#pragma once
// Where a point lies on a spine: the index of the spine point before it and the distance past that
// point. Placement keeps one per node that welds to its parent's surface, as a hint for later searches.

#include <cstdint>

struct SSpineAttachment
{
    int32_t m_nIndex = 0;
    float m_fDistance = 0.0f;
};
