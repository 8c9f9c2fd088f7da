// Fuzz target: a model file opened through a new document, as the program opens one. The input is
// the file's bytes (plain XML text or gzip-compressed).

#include "tests/fuzz/FuzzSupport.h"

#include "model/file/TreeDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzSupport::InitApplication(false);
    const std::string strPath = FuzzSupport::WriteScratchFile(pData, nSize, ".gxm");
    CTreeDocument cDocument;
    FuzzSupport::SetDocument(&cDocument);
    cDocument.Open(strPath, false);
    FuzzSupport::SetDocument(nullptr);
    return 0;
}
