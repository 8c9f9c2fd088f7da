// Fuzz target: a model file opened through a new document, as the program opens one. The input is
// the file's bytes (plain XML text or gzip-compressed).

#include "tests/fuzz/FuzzSupport.h"

#include "eye/EyeXMLInterface.h"
#include "model/file/TreeDocument.h"

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    FuzzSupport::InitApplication(false);
    // The seed models decompress to a few kilobytes: a limit far below the program's lets a
    // decompression bomb be refused after 32 MB of data instead of running until the 512 MB default.
    EyeXMLInterface::SetLoadLimit(std::size_t(32) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strPath = FuzzSupport::WriteScratchFile(pData, nSize, ".gxm");
    CTreeDocument cDocument;
    FuzzSupport::SetDocument(&cDocument);
    cDocument.Open(strPath, false);
    FuzzSupport::SetDocument(nullptr);
    return 0;
}
