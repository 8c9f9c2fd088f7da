#pragma once
// Small ASCII FBX 7.4 files with cameras and one animation stack, written by the tests themselves.
// Assimp's FBX exporter writes no cameras, so the text is written here: the global axis settings and
// time mode, optional null "Rig" parents, camera node attributes (field of view, aspect, clip planes)
// and translation and rotation curves.

#include <string>
#include <vector>

struct SFbxFixtureKey
{
    double m_dFrame = 0.0; // in the file's own frames
    float m_afTranslation[3] = {0.0f, 0.0f, 0.0f};
    float m_afRotation[3] = {0.0f, 0.0f, 0.0f}; // degrees, X then Y then Z
};

struct SFbxFixtureCamera
{
    std::string m_strName;
    // The camera's local transform (relative to its rig when it has one).
    float m_afTranslation[3] = {0.0f, 0.0f, 0.0f};
    float m_afRotation[3] = {0.0f, 0.0f, 0.0f};
    // Under a null node of this name at this translation; empty: at the root.
    std::string m_strRig;
    float m_afRigTranslation[3] = {0.0f, 0.0f, 0.0f};
    float m_fFieldOfView = 40.0f;
    float m_fAspectWidth = 1920.0f;
    float m_fAspectHeight = 1080.0f;
    float m_fNear = 0.5f;
    float m_fFar = 500.0f;
    // More P records of the camera attribute's properties, as FBX text lines (lens and projection).
    std::string m_strExtraProperties;
    // Translation and rotation keys; none: the camera does not move.
    std::vector<SFbxFixtureKey> m_vKeys;
    // More records of every translation and rotation curve, as FBX text lines (the keys' interpolation
    // and slopes: KeyAttrFlags, KeyAttrDataFloat, KeyAttrRefCount); empty: the keys run straight.
    std::string m_strKeyAttributes;
};

struct SFbxFixtureScene
{
    // The file's axis system (the FBX GlobalSettings values); the default is Z up, front -Y.
    int m_nUpAxis = 2, m_nUpAxisSign = 1;
    int m_nFrontAxis = 1, m_nFrontAxisSign = -1;
    int m_nCoordAxis = 0, m_nCoordAxisSign = 1;
    // FBX time mode: 6 is 30 frames per second, 11 is 24.
    int m_nTimeMode = 6;
    double m_dFramesPerSecond = 30.0;
    std::string m_strStackName = "Take 001";
    // The stack's span in the file's frames.
    double m_dStartFrame = 0.0;
    double m_dStopFrame = 30.0;
    std::vector<SFbxFixtureCamera> m_vCameras;
};

// The FBX text of a scene.
std::string FbxFixtureText(const SFbxFixtureScene& rScene);
// Writes the scene to a file; false when the file cannot be written.
bool WriteFbxFixture(const std::string& strPath, const SFbxFixtureScene& rScene);

// A camera at (0, -10, 2) looking along +Y with +Z up at frame 0, moving to (10, -10, 2) and turning
// to look along -X by frame 30 (one second), in a Z-up file at 30 frames per second.
SFbxFixtureScene MovingCameraScene();

// The text of MovingCameraScene with one more object connection that closes a circle: the camera's
// model connected to itself (bSelf) or to its own node attribute, which is connected to it.
std::string CyclicFbxFixtureText(bool bSelf);
