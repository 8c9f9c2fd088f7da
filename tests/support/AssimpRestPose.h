#pragma once
// Skins read back by Assimp: whether the bind matrices agree with the joints.

struct aiScene;

// How far a bound vertex strays from where its mesh node puts it when every joint's global transform
// is applied with its bone offset: zero when the bind matrices agree with the joints at rest; infinite
// when a bone names no node.
float LargestRestPoseOffset(const aiScene* pScene);
