// Fuzz target: the binary skin file (".gxk") read into a skin.

#include "tests/fuzz/FuzzSupport.h"

#include "model/geometry/Skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzSupport::InitApplication(false);
    const std::string strPath = FuzzSupport::WriteScratchFile(pData, nSize, ".gxk");
    CSkin cSkin;
    cSkin.ReadBinaryFile(strPath);
    return 0;
}
