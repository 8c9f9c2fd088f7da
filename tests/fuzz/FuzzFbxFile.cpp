// Fuzz target: an FBX file read as its object graph by our own reader (binary or text records), then
// walked as mesh loading and camera import walk it: every mesh model's control points deformed (vertex
// cache, blend shapes, skins) at times before, inside and after each of the first stacks (the file's
// own span when it has none), and every camera model's lens values taken at those times. The first
// byte chooses the time step; the rest is the file.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/fbx/FbxFileScene.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    FuzzSupport::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const double dStep = (1 + pData[0]) / 30.0;
    FbxFileScene cScene;
    std::string strError;
    if (!cScene.ReadBytes(std::string(reinterpret_cast<const char*>(pData + 1), nSize - 1), strError))
        return 0;
    // Every stack up to three, and one pass when there is none: a file our exporter writes has no
    // stack, and its skins, shapes and cameras must be reached all the same.
    const int nPasses = std::clamp(cScene.GetStackCount(), 1, 3);
    for (int nStack = 0; nStack < nPasses; ++nStack)
    {
        cScene.SelectStack(nStack);
        double dStart = 0.0, dStop = 0.0;
        cScene.StackSpan(dStart, dStop);
        for (const FbxFileObject* pModel : cScene.ObjectsOf("Model"))
            for (double t = dStart - dStep; t <= dStart + 3.0 * dStep; t += dStep)
            {
                std::vector<std::array<double, 3>> vPoints;
                std::vector<std::string> vProblems;
                cScene.DeformControlPoints(*pModel, t, vPoints, vProblems);
                FbxFileCamera sCamera;
                cScene.CameraValues(*pModel, t, sCamera);
            }
    }
    return 0;
}
