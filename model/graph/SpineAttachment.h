#pragma once
// Where a child sits on its parent's spine: the index of the spine point before its place, the distance
// past that point and, on a spine node, the part the place lies on (0 the main part, 1 and 2 the arms
// of a forked spine; 0 on every other kind). A parent writes one while placing a child that hands it an
// attachment record, and the child keeps it as the hint for its later searches of the parent's surface.
// Every node that hands its parent an attachment record holds at least one whole SSpineAttachment.

#include <cstdint>

struct SSpineAttachment
{
    int32_t m_nIndex = 0;
    float m_fDistance = 0.0f;
    int32_t m_nPart = 0;
};
