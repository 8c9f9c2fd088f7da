#pragma once
// The season shift that season-light forces give a leaf-like node: each light pushes the season of the
// nodes on the side of the tree it shines on, measured against the direction from a point on an ancestor
// (half the generator's level up) to the node's start; the strongest push wins.

#include <cstdint>

class CNode;

// How the forces of the node's generator are read: a force counts when its own switch is on (strength 1),
// or, with bEntryRules, when the generator's entry for it is switched on (at the entry's strength).
// fStartPercent is where the walk up the ancestors starts along the node's parent.
float ComputeSeasonLightShift(CNode* pNode, float fStartPercent, bool bEntryRules);
