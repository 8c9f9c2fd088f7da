#pragma once
// The faces of a bone's glyph in the overlays: a double pyramid from the bone's start to its end around
// a ring of four corners near the start.

#include "eye/EyeMath.h"

// Draws (immediate mode, inside no glBegin) the eight triangles joining vStart and vEnd to each edge of
// the ring aRing, each with its face normal: the start's faces wind start-a-b, the end's end-b-a.
void DrawBoneGlyphFaces(const EyeVec3& vStart, const EyeVec3& vEnd, const EyeVec3 (&aRing)[4]);
