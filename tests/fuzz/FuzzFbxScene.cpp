// Fuzz target: an FBX file read by the program's FBX scene loader (the Assimp import module), its mesh
// geometry read as a mesh level does (every node, or the nodes named "Twig" when the first byte's top
// bit is set), then every animation stack and camera it lists walked as the tree window's camera
// views do: each camera made current, evaluated at frames before, inside and after the stack, and
// loaded into the GL matrices. The first byte chooses the frame step; the rest is the file.

#include "tests/fuzz/FuzzSupport.h"

#include "assets/FbxSceneLoader.h"
#include "model/geometry/MeshInfo.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    FuzzSupport::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const int32_t nStep = 1 + pData[0];
    const std::string strPath = FuzzSupport::WriteScratchFile(pData + 1, nSize - 1, ".fbx");
    TFbxSceneHolder pScene;
    CreateFbxScene(pScene, strPath);
    if (!pScene || !pScene->ImportScene())
        return 0;
    CFbxSceneLoader& rScene = *pScene;
    SMeshData sLevel;
    sLevel.m_strFilename = strPath + ((pData[0] & 128) != 0 ? "#Twig" : "");
    rScene.ReadMeshData(sLevel);
    const int32_t nStacks = std::min(rScene.GetAnimStackCount(), 4);
    const int32_t nCameras = std::min(rScene.GetCameraCount(), 8);
    for (int32_t nStack = -1; nStack < nStacks; ++nStack)
    {
        if (nStack >= 0)
        {
            rScene.GetAnimStackName(nStack);
            rScene.SelectAnimStack(nStack);
        }
        for (int32_t nCamera = 0; nCamera < nCameras; ++nCamera)
        {
            const std::string strName = rScene.GetCameraName(nCamera);
            if (!rScene.SetCurrentCamera(strName.c_str()))
                continue;
            for (int32_t nFrame = -nStep; nFrame <= 4 * nStep; nFrame += nStep)
            {
                SetFbxSceneFrame(pScene, nFrame);
                SFbxCameraView sView;
                rScene.EvaluateCurrentCamera(sView);
                GetFbxSceneCameraAspect(pScene);
                float fFieldOfView = 45.0f, fAspect = 1.0f, fNear = 0.1f, fFar = 100.0f;
                ApplyFbxSceneCamera(pScene, strName, fFieldOfView, fAspect, fNear, fFar);
            }
        }
    }
    DeleteFbxScene(pScene);
    return 0;
}
