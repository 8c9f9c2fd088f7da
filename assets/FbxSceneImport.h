#pragma once
// What the FBX import module hands the core. Assimp, which reads the files, is large and only camera
// import and FBX mesh assets need it, so it lives in a module library beside the core library that the core
// loads on the first import: a run that reads no FBX file never loads it. The module's one entry point reads
// a file and returns the imported scene behind CFbxImportedScene; everything Assimp-specific stays inside it.

#include "assets/FbxSceneLoader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One vertex of baked mesh geometry in the program's world: position, normal, two pairs of texture
// coordinates and the vertex colour.
struct SFbxMeshVertex
{
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_afNormal[3] = {0.0f, 0.0f, 0.0f};
    float m_afTexCoords[2] = {0.0f, 0.0f};
    float m_afTexCoords2[2] = {0.0f, 0.0f};
    float m_afColor[3] = {1.0f, 1.0f, 1.0f};
};

// A leaf placement: the node's world position, the rows of its world rotation and scale (row r is
// where the node's axis r goes) and the number of its material's name.
struct SFbxLeafPlacement
{
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_afRotation[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    int32_t m_nMaterialGroup = 0;
};

// A mesh node's control points as the file stores them and as its deformers place them at the
// loader's time, both in the mesh's own space.
struct SFbxDeformedMesh
{
    std::string m_strNode;
    std::vector<std::array<float, 3>> m_vRest;
    std::vector<std::array<float, 3>> m_vDeformed;
    // The control point of each polygon corner, grouped by material in the order the materials first
    // appear: the order in which the importer lays out each material's vertices.
    std::vector<std::vector<uint32_t>> m_vCornerGroups;
    // The node's world transform at the loader's time over its stored world transform (the file's
    // axes, rows one after the other): what its animation moves it by. The identity when it does not
    // move; the node's geometry and, for a leaf placement node, its placement follow it.
    std::array<float, 16> m_afNodeMotion = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The mesh geometry of a scene: vertices, three indices per triangle into them, leaf placements.
struct SFbxMeshGeometry
{
    std::vector<SFbxMeshVertex> m_vVertices;
    std::vector<uint32_t> m_vIndices;
    std::vector<SFbxLeafPlacement> m_vLeafPlacements;
};

// One imported FBX scene, in the program's axes (Z up, right-handed; units as in the file).
class CFbxImportedScene
{
  public:
    virtual ~CFbxImportedScene() = default;

    // Appends the scene's mesh geometry: with a selector only the mesh nodes of that name (any letter
    // case) and everything below them, else every mesh node; vertices equal in all their values are
    // shared within one node. Leaf mesh nodes whose names hold "instance" or "anchor" give no geometry
    // but a leaf placement, taken from the whole scene whatever the selector. A mesh node named in
    // vDeformed (the first of that name) takes, for each vertex at a control point's stored place,
    // that control point's deformed place, and is moved by its node motion; nodes are placed by their
    // stored transforms otherwise.
    virtual void ReadMeshData(const std::string& strSelector, const std::vector<SFbxDeformedMesh>& vDeformed,
                              SFbxMeshGeometry& rGeometry) const = 0;

    // Animation stacks in file order.
    virtual int32_t GetAnimStackCount() const = 0;
    virtual std::string GetAnimStackName(int32_t nIndex) const = 0;
    // Makes the stack drive the cameras and gives its length in seconds (counted from its start).
    // -1 leaves every node at its own transform (no stack). False, and nothing changes, for another
    // index outside the list.
    virtual bool SelectAnimStack(int32_t nIndex, double& rdDuration) = 0;

    // Camera nodes depth first, each node before its children.
    virtual int32_t GetCameraCount() const = 0;
    virtual std::string GetCameraName(int32_t nIndex) const = 0;
    // The first camera of the name at a time (seconds from the selected stack's start); false, with
    // rView untouched, when no camera has the name.
    virtual bool EvaluateCamera(const std::string& strName, double dSeconds, SFbxCameraView& rView) const = 0;
};

// The module's entry point: reads the file, with only Assimp's FBX reader. The caller owns the scene
// it returns; null when the file could not be read, with the reason in rstrError.
using TFbxImportFunction = CFbxImportedScene* (*)(const char* szFileName, std::string& rstrError);

// The module's file name (in the core library's folder) and the name of its entry point.
inline constexpr const char* c_szFbxImportModule = "libgrovix_fbx_import.so";
inline constexpr const char* c_szFbxImportEntry = "GrovixImportFbxScene";
