#pragma once
// Skins read back by Assimp: whether the bind matrices agree with the joints.

#include <vector>

struct aiScene;

// How far a bound vertex strays from where its mesh node puts it when every joint's global transform
// is applied with its bone offset: zero when the bind matrices agree with the joints at rest; infinite
// when a bone names no node.
float LargestRestPoseOffset(const aiScene* pScene);

// Every vertex where Assimp's skin puts it: the weighted sum of each bone's joint global transform
// times its bone offset applied to the vertex (divided by the weights' sum); vertices without
// weights where their mesh node puts them. Flattened x, y, z per vertex of every mesh in turn.
std::vector<float> AssimpSkinnedPlaces(const aiScene* pScene);
