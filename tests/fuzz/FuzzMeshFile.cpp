// Fuzz target: a mesh file (OBJ, text mesh or raw XML) loaded as level 0 of a mesh asset through the
// library's loader, then read once more as a plain level under the same name. The first byte chooses how:
// bits 0-1 the extension (obj, gxh, xml, obj), bit 2 a group or object selector ("#Twig"), bits 3-6 the
// orientation code, bit 7 the unitized base; the second byte: bits 0-2 the flip code, bit 3 flipped normals.
// The rest is the file.

#include "tests/fuzz/FuzzSupport.h"

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    FuzzSupport::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    static const char* const c_aszExtensions[4] = {".obj", ".gxh", ".xml", ".obj"};
    const uint8_t uiHow = pData[0];
    const uint8_t uiFlip = pData[1];
    const std::string strPath =
        FuzzSupport::WriteScratchFile(pData + 2, nSize - 2, c_aszExtensions[uiHow & 3]);
    const std::string strFilename = strPath + ((uiHow & 4) != 0 ? "#Twig" : "");

    CAssets cAssets(nullptr);
    CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Twig", 1)];
    rMesh.m_nOrient = (uiHow >> 3) & 15;
    rMesh.m_bUnitized = (uiHow & 128) != 0;
    rMesh.m_nFlip = uiFlip & 7;
    rMesh.m_bFlipNormals = (uiFlip & 8) != 0;
    rMesh.m_vLods[0].m_strFilename = strFilename;
    cAssets.LoadMeshFile(rMesh, 0);

    // The plain read opens the whole name: with a selector only raw XML files read anything.
    SMeshData sLevel;
    sLevel.m_strFilename = strFilename;
    sLevel.LoadFile();
    return 0;
}
