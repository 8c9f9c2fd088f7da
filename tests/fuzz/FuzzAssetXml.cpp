// Fuzz target: the asset section of a model file read into a document's asset library, once as an
// open reads it and once as an import adds it. The input is a document whose root is the section.

#include "tests/fuzz/FuzzSupport.h"

#include "assets/Assets.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFile.h"
#include "model/file/ModelFileValues.h"
#include "model/file/ObjectReader.h"
#include "model/file/TreeDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzSupport::InitApplication(false);
    EyeMasterXMLInterface xml;
    if (!xml.LoadFromString(std::string(reinterpret_cast<const char*>(pData), nSize)))
        return 0;
    CTreeDocument cDocument;
    FuzzSupport::SetDocument(&cDocument);
    CAssets& rAssets = *cDocument.m_cTreeModel.GetAssets();
    CNumericLocaleScope cLocale;
    SReadDamage sDamage;
    CReadDamageScope cDamageScope(sDamage);
    xml.GoToBase();
    rAssets.ReadAssetsXml(xml, nullptr, nullptr);
    STreeImportContext sContext;
    const STreeImportOptions sOptions;
    xml.GoToBase();
    rAssets.ReadAssetsXml(xml, &sContext, &sOptions);
    FuzzSupport::SetDocument(nullptr);
    return 0;
}
