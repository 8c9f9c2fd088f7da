// Fuzz target: the tree window's record of its four views (grids, projection kinds, the cameras of
// the perspective views, views bound to scene cameras or to FBX cameras) read into a display system
// of a document whose model holds two scene cameras, each view's projection then applied to the GL
// matrices, and the record written again. The input is a document whose root is the window's element.

#include "tests/fuzz/FuzzSupport.h"

#include "eye/EyeXMLInterface.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "render/Projection.h"

namespace
{
CTreeDocument* g_pDocument = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    FuzzSupport::InitApplication(true);
    g_pDocument = new CTreeDocument;
    FuzzSupport::SetDocument(g_pDocument);
    g_pDocument->m_cTreeModel.CreateSceneCamera(false);
    g_pDocument->m_cTreeModel.CreateSceneCamera(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    EyeMasterXMLInterface xml;
    if (!xml.LoadFromString(std::string(reinterpret_cast<const char*>(pData), nSize)))
        return 0;
    C3dDisplaySystem cSystem(nullptr);
    cSystem.Resize(64, 48);
    xml.GoToBase();
    cSystem.Load(&xml);
    for (int32_t v = 0; v < 4; ++v)
    {
        if (CProjection* pProjection = cSystem.GetProjection(v))
        {
            pProjection->GetName();
            pProjection->ApplyProjection(false);
        }
    }
    EyeMasterXMLInterface cOut;
    cOut.NewDocument("TreeWindow", std::string());
    cSystem.Save(&cOut);
    cOut.SaveToString();
    return 0;
}
