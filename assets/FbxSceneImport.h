#pragma once
// What the FBX import module hands the core. Assimp, which reads the files, is large and only camera
// import needs it, so it lives in a module library beside the core library that the core loads on the
// first import: a run that reads no FBX file never loads it. The module's one entry point reads a file
// and returns the imported scene behind CFbxImportedScene; everything Assimp-specific stays inside it.

#include "assets/FbxSceneLoader.h"

#include <cstdint>
#include <string>

// One imported FBX scene, in the program's axes (Z up, right-handed; units as in the file).
class CFbxImportedScene
{
  public:
    virtual ~CFbxImportedScene() = default;

    // Animation stacks in file order.
    virtual int32_t GetAnimStackCount() const = 0;
    virtual std::string GetAnimStackName(int32_t nIndex) const = 0;
    // Makes the stack drive the cameras and gives its length in seconds (counted from its start).
    // False, and nothing changes, for an index outside the list.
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
