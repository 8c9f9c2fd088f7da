#pragma once
// The twelve edges of an axis-aligned box, drawn as OpenGL lines in the current state.

// Line loops around the faces at corner0's z and at corner1's z, then the four edges between them.
void DrawBoxOutline(const float afCorner0[3], const float afCorner1[3]);
