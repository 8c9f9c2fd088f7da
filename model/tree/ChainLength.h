#pragma once
// The chain length of a node: the longest accumulated length from the node down through its
// descendants. Both the level-of-detail branch extents and the games-wind level weights measure with
// it, so that the two agree on what a chain is.

class CNode;

// A node that is not selectable ends its chain (answers fStart); otherwise its own length (fronds add
// nothing) is added and the longest of that and its child nodes' chains is answered.
float GetMaxChainLength(CNode* pNode, float fStart);
