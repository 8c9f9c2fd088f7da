#pragma once
// The program's reader of FBX scenes. One loader opens one file through Assimp, keeps the imported
// scene converted to the program's axes (Z up, right-handed; units as in the file) and offers what the
// tree window's camera views need: the file's cameras by name, its animation stacks, a current time
// and the evaluation of the current camera at that time, loaded into the GL matrices; mesh assets read
// the scene's mesh geometry from it. Assimp stays inside the FBX import module (assets/fbx_import),
// which the first import loads. Beside it the loader reads the file's object graph itself (FbxFileScene):
// when that can be followed, the animation stacks, the cameras' places and lenses, the nodes' motion and
// the meshes' deformers come from it, keeping what Assimp drops (stacks that move no node, curve
// slopes, Euler turns).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFbxImportedScene;
class FbxFileScene;
struct FbxFileObject;
struct SMeshData;

// What a camera shows at one time, in the program's world: where it stands, where it looks (the view
// centre lies one unit along the view direction) and its projection values.
struct SFbxCameraView
{
    float m_afEye[3] = {0.0f, 0.0f, 0.0f};
    float m_afCentre[3] = {1.0f, 0.0f, 0.0f};
    float m_afUp[3] = {0.0f, 0.0f, 1.0f};
    // Vertical field of view in degrees, width / height, clip planes.
    float m_fFieldOfView = 45.0f;
    float m_fAspect = 1.333333f;
    float m_fNear = 0.1f;
    float m_fFar = 100.0f;
    // The film offsets as a shift of the projected image (x, y in the unit view square).
    float m_fOffsetX = 0.0f;
    float m_fOffsetY = 0.0f;
    // Orthographic cameras: the half width and half height of the view volume.
    bool m_bOrthographic = false;
    float m_fOrthoRight = 1.0f;
    float m_fOrthoTop = 1.0f;
};

class CFbxSceneLoader
{
  public:
    // 0: the file cannot be imported (also after a failed import); 1: ready to import; 2: imported,
    // and set again whenever the camera state (stack, camera, frame) changes.
    enum EStatus : int32_t
    {
        eStatusNotLoadable = 0,
        eStatusReady = 1,
        eStatusImported = 2
    };

    // Prepares the import of a file: the status becomes 1 when the file can be opened. The viewport
    // size is the one the camera views assume for orthographic cameras.
    CFbxSceneLoader(const std::string& strFileName, int32_t nViewportWidth, int32_t nViewportHeight);
    ~CFbxSceneLoader();
    CFbxSceneLoader(const CFbxSceneLoader&) = delete;
    CFbxSceneLoader& operator=(const CFbxSceneLoader&) = delete;

    // Reads the file (only in status 1): converts it to the program's axes, lists the animation
    // stacks and the camera nodes (depth first, each node before its children). False when the file
    // could not be read; GetImportError then says why.
    bool ImportScene();
    // Why the last import failed (Assimp's reason, or that the FBX import module cannot be loaded);
    // empty otherwise.
    const std::string& GetImportError() const;
    int32_t GetStatus() const;
    const std::string& GetFileName() const;

    // Appends the imported scene's mesh geometry to the level (nothing before a successful import):
    // the mesh nodes the selector after the last "#" of the level's file name names, with everything
    // below them (all mesh nodes without a selector), baked to the world and shared per node, and the
    // leaf placements of the whole file as leaf references. Meshes come in the pose of the current
    // time (the file's time 0 for mesh assets, the first stack driving the joints): a vertex cache gives the
    // whole shape; otherwise blend shapes and then skins deform the stored control points. What cannot be
    // used (a cache that cannot be read, indices outside the mesh, weights that are not numbers) is
    // listed by GetReadProblems and leaves what it touches in its stored shape.
    void ReadMeshData(SMeshData& rData);
    const std::vector<std::string>& GetReadProblems() const;
    // What the import found wrong with the file's cameras (a film aperture of zero size), one line per
    // camera; empty when nothing was.
    const std::vector<std::string>& GetCameraProblems() const;

    // Animation stacks: their names in file order; selecting one makes it drive the cameras, from its
    // start. False for an index outside the list.
    int32_t GetAnimStackCount() const;
    std::string GetAnimStackName(int32_t nIndex) const;
    bool SelectAnimStack(int32_t nIndex);
    // The selected stack; -1 before a selection.
    int32_t GetCurrentAnimStack() const;

    // Camera nodes, in the order ImportScene found them.
    int32_t GetCameraCount() const;
    std::string GetCameraName(int32_t nIndex) const;
    // The camera the views look through, by name; false (and nothing changes) without a name.
    bool SetCurrentCamera(const char* szName);
    const std::string& GetCurrentCameraName() const;

    // Time: frame numbers are the file's own times at 30 frames per second (frame 45 is 1.5 s into the
    // file, whatever frame the selected stack starts at); a frame outside the stack's span is clamped
    // to its start or stop. The times these answer are seconds from the selected stack's start.
    void SetFrame(int32_t nFrame);
    double GetCurrentTime() const;
    double GetStartTime() const;
    double GetStopTime() const;

    // The current camera at the current time; false (rView untouched) when no camera of the file has
    // the current name.
    bool EvaluateCurrentCamera(SFbxCameraView& rView);
    // Loads the current camera into the GL projection and model-view matrices (the caller's context
    // must be current) and returns its vertical field of view, aspect and clip planes. Without a
    // current camera nothing is loaded, the outputs keep their values and the answer is false.
    bool ApplyCamera(float& rfFieldOfView, float& rfAspect, float& rfNear, float& rfFar);
    // Width / height of the current camera at the current time; -1 without one and for an
    // orthographic camera.
    float GetCameraAspect();
    // Whether the camera ApplyCamera loaded last is orthographic, and its half width and height.
    bool IsOrthographic(float& rfRight, float& rfTop) const;

  private:
    // The camera (file camera, producer camera or the camera switcher's choice) that the current
    // name gives at the current time; false without one.
    bool FindCurrentCamera(SFbxCameraView& rView, bool bOverscan);
    // The first camera node of the name in our own reading of the file; null without one.
    const FbxFileObject* FileCameraModel(const std::string& strName) const;
    // Where a camera node of our own reading stands and looks at a time of the file (seconds), in the
    // program's axes, with its clip planes.
    void FileCameraPlace(const FbxFileObject& rModel, double dFileTime, SFbxCameraView& rView) const;

    // The imported scene; none before a successful import.
    std::unique_ptr<CFbxImportedScene> m_pScene;
    // The same file's object graph, for what Assimp does not hand over (stacks, camera places and
    // lenses, deformers); none when it cannot be followed.
    std::unique_ptr<FbxFileScene> m_pFile;
    // Why our own reading of the file failed; its skins, blend shapes and caches are then not used.
    std::string m_strFileReadError;
    std::vector<std::string> m_vReadProblems;
    std::vector<std::string> m_vCameraProblems;
    // The span the file's point caches cover, in the file's seconds (none found: start after stop).
    double m_dCacheStart = 1.0, m_dCacheStop = -1.0;
    bool m_bLastOrthographic = false;
    float m_fLastOrthoRight = 1.0f, m_fLastOrthoTop = 1.0f;
    std::string m_strFileName;
    int32_t m_nStatus = eStatusNotLoadable;
    std::string m_strImportError;
    std::string m_strCurrentCamera;
    int32_t m_nCurrentStack = -1;
    // Where the selected stack starts in the file's seconds.
    double m_dStackStart = 0.0;
    double m_dStartTime = 0.0;
    double m_dStopTime = 0.0;
    double m_dCurrentTime = 0.0;
    int32_t m_nViewportWidth = 720;
    int32_t m_nViewportHeight = 486;
};

// The owning holder through which the program keeps a loader.
using TFbxSceneHolder = std::unique_ptr<CFbxSceneLoader>;

// Puts a loader for the file into the holder (releasing what it held), with the 720 x 486 viewport;
// the holder stays empty when the file cannot be opened.
void CreateFbxScene(TFbxSceneHolder& rpScene, const std::string& strFileName);
// Releases the held loader; nothing when the holder is empty.
void DeleteFbxScene(TFbxSceneHolder& rpScene);
// Makes the named camera current and loads it into the GL matrices (CFbxSceneLoader::ApplyCamera).
// False, with the outputs untouched, when the holder is empty or no camera has the name.
bool ApplyFbxSceneCamera(TFbxSceneHolder& rpScene, const std::string& strCameraName, float& rfFieldOfView,
                         float& rfAspect, float& rfNear, float& rfFar);
// The current camera's aspect at the current frame; -1 with an empty holder or without a camera.
float GetFbxSceneCameraAspect(TFbxSceneHolder& rpScene);
// Moves the held scene to a frame (CFbxSceneLoader::SetFrame); nothing with an empty holder.
void SetFbxSceneFrame(TFbxSceneHolder& rpScene, int32_t nFrame);

// Where the FBX import module is loaded from: empty (the default) for the folder of the core library
// itself. The next import loads it anew from there; a module loaded before stays loaded.
void SetFbxImportModuleFolder(const std::string& strFolder);
