#pragma once

// One child mask tested at a candidate position and frame on a node; CNode::PassesChildMasks runs these
// for every mask of a child generator.

#include "assets/Assets.h"
#include "eye/EyeMath.h"

class CNode;

// One mask: the raw test of its type (false for an unknown type) inverted by "Exclusive".
bool PassesNodeMask(CNode& rNode, const EyeVec3& vPosition, const EyeMatrix3& matFrame, const CAssets::SMask& rMask);
// Elevation (relative to the node's box, or absolute) and slope of the frame's third axis; false for a
// relative window on an empty box.
bool PassesNodeMaskTerrain(CNode& rNode, const EyeVec3& vPosition, const EyeMatrix3& matFrame,
                           const CAssets::SMask& rMask);
