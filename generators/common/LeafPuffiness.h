#pragma once
// Puffiness of small pieces (fins, leaf meshes, leaf cards, batched leaves): the normals of one piece are
// bent outward from the piece's centre, so that the lighting of a cluster reads like a rounded volume.

#include <cstdint>

class CSkin;

// Turns the normal, binormal and tangent of the vertices uiFirst .. uiFirst + uiCount - 1 away from the
// centre of the range's box: each by fAmount x its distance over a quarter of the box's largest extent
// (at most all the way) of the angle between its normal and its outward direction. Positions stay.
void PuffNormalsFromCenter(float fAmount, CSkin& rSkin, uint32_t uiFirst, uint32_t uiCount);
