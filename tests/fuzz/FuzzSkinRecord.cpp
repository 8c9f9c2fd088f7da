// Fuzz target: a skin element of a document, read whole and as ambient occlusion only. The input
// is the document text; the skin element is the root's child "BranchSkin".

#include "tests/fuzz/FuzzSupport.h"

#include "eye/EyeXMLInterface.h"
#include "model/geometry/Skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzSupport::InitApplication(false);
    EyeMasterXMLInterface cDocument;
    if (!cDocument.LoadFromString(std::string(reinterpret_cast<const char*>(pData), nSize)))
        return 0;
    for (const bool bWhole : {true, false})
    {
        CSkin cSkin;
        cDocument.GoToBase();
        cSkin.ReadXml(cDocument, "Cap", "Branch", bWhole);
    }
    return 0;
}
