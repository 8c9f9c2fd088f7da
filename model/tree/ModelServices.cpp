#include "model/tree/ModelServices.h"

#include "model/tree/TreeModel.h"

CModelCollisionThread::~CModelCollisionThread() = default;
CModelRuleScript::~CModelRuleScript() = default;
CModelOcclusion::~CModelOcclusion() = default;

SModelServiceFactories& GetModelServiceFactories()
{
    static SModelServiceFactories s_sFactories;
    return s_sFactories;
}

EyePropertyContainer* GetAssetsObject(const CTreeModel& rModel)
{
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    if (rModel.GetAssets() == nullptr || sServices.m_pfnAssetsObject == nullptr)
        return nullptr;
    return sServices.m_pfnAssetsObject(rModel.GetAssets());
}

void WriteModelAssets(CTreeModel& rModel, CTreeDocument& rDocument, EyeMasterXMLInterface& xml, bool bCopyAssets,
                      bool bWriteEngineBlock)
{
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    if (rModel.GetAssets() != nullptr && sServices.m_pfnWriteAssetsXml != nullptr)
        sServices.m_pfnWriteAssetsXml(rModel.GetAssets(), rDocument, xml, bCopyAssets, bWriteEngineBlock);
}

void ReadModelAssets(CTreeModel& rModel, CTreeDocument& rDocument, EyeMasterXMLInterface& xml,
                     STreeImportContext* pImport, const STreeImportOptions* pOptions)
{
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    if (rModel.GetAssets() != nullptr && sServices.m_pfnReadAssetsXml != nullptr)
        sServices.m_pfnReadAssetsXml(rModel.GetAssets(), rDocument, xml, pImport, pOptions);
}

void UpdateModelHeightImages(CTreeModel& rModel)
{
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    if (rModel.GetAssets() != nullptr && sServices.m_pfnUpdateHeightImages != nullptr)
        sServices.m_pfnUpdateHeightImages(rModel.GetAssets());
}
