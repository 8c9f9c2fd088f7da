#pragma once
// Whether a node of a generator kind hands the geometry of a level to a collection of skins.

class CNode;

// Never for a hidden, deleted, culled or rejected node; not while the node or its generator is hidden or
// isolated, unless bIncludeIsolated asks for those too.
bool CollectsLevelGeometry(CNode& rNode, bool bIncludeIsolated);
