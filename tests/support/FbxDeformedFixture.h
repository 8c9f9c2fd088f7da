#pragma once
// Small FBX scenes with deformers, written with our FBX layer for the tests: a triangle bound to
// joints that stand away from their bind places.

#include <string>
#include <utility>
#include <vector>

struct FbxRecord;
class FbxManager;
class FbxMesh;
class FbxScene;

struct SFbxFixtureJoint
{
    double m_adTranslation[3] = {0, 0, 0};
    double m_adRotation[3] = {0, 0, 0};
    // Control point and weight pairs.
    std::vector<std::pair<int, double>> m_vWeights;
};

// A triangle (0,0,0), (1,0,0), (0,1,0) bound to joints whose bind place is the origin; each joint then
// stands at its own translation and rotation.
FbxScene* SkinnedTriangle(FbxManager* pManager, const std::vector<SFbxFixtureJoint>& vJoints, int nLinkMode,
                          FbxMesh** ppMesh = nullptr);

// The records of a triangle (0,0,0), (1,0,0), (0,1,0) whose mesh node stands at (2, 0, 0) with a
// geometric translation of (0, 0, 1), bound with weight 1 on every point to one joint whose bind place
// is (1, 0, 0) and which then stands at (1, 0, 3) turned a quarter about Z. Posed, the points are at
// (1, 1, 4), (1, 2, 4) and (0, 1, 4).
std::vector<FbxRecord> OffsetBoundTriangleRecords();

// Writes the skinned triangle to a binary FBX file; false when it cannot be written.
bool WriteSkinnedTriangle(const std::string& strPath, const std::vector<SFbxFixtureJoint>& vJoints);
