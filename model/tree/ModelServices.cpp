/*
 * Connects the tree model to optional subsystems through one table of function pointers, and
 * supplies the plain rule script used when no engine has registered its own. Providers fill
 * entries of the table returned by GetModelServiceFactories. The asset functions below look it up
 * on every call and forward the model's library pointer only when both the library and the
 * matching entry exist. Otherwise they do nothing, or return null or false, so callers need no
 * check of their own.
 */
#include "model/tree/ModelServices.h"

#include "eye/EyeXMLInterface.h"
#include "model/tree/TreeModel.h"

CModelCollisionThread::~CModelCollisionThread() = default;

CModelRuleScript::CModelRuleScript()
{
    SetName("Rules");
}

CModelRuleScript::~CModelRuleScript() = default;

// On a little-endian machine the first three fields lie low byte first, so 0xd2b39ab1 is stored as
// b1 9a b3 d2; the last eight bytes stay in the order written.
EyeGuid CModelRuleScript::GetClassGuid() const
{
    // Bytes in memory order: b1 9a b3 d2 c9 b2 a5 4b b5 dd e3 d5 f2 7e 98 f2.
    return EyeGuid{0xd2b39ab1, 0xb2c9, 0x4ba5, {0xb5, 0xdd, 0xe3, 0xd5, 0xf2, 0x7e, 0x98, 0xf2}};
}

std::string CModelRuleScript::GetClassName() const
{
    return "RuleScript";
}

void CModelRuleScript::Save(EyeMasterXMLInterface* pXml)
{
    pXml->WriteString("Script", m_strScript);
    pXml->WriteBool("Enabled", m_bEnabled);
}

void CModelRuleScript::Load(EyeMasterXMLInterface* pXml)
{
    const std::string strScript = pXml->ReadString("Script", std::string());
    // The switch is set before SetScript is called, so an override already sees the loaded state.
    m_bEnabled = pXml->ReadBool("Enabled", true);
    // A disabled script is kept as it is, so that the next save writes it back.
    if (m_bEnabled)
        SetScript(strScript);
    else
        m_strScript = strScript;
}

void CModelRuleScript::SetScript(const std::string& strScript)
{
    m_strScript = strScript;
}

// The default script factory; the caller receives a raw pointer from new. The model is not needed
// because a plain script only stores its text.
CModelRuleScript* CreateStoredRuleScript(CTreeModel* /*pModel*/)
{
    return new CModelRuleScript;
}
CModelOcclusion::~CModelOcclusion() = default;

SModelServiceFactories& GetModelServiceFactories()
{
    // Built on the first call, so a provider can register during static initialisation whatever
    // the order of the source files. The reference makes its assignments last.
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

bool RemoveModelCollectionMeshes(CTreeModel& rModel)
{
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    // The checks short-circuit from left to right, so the entry is called only once both pointers
    // are known to be non-null.
    return rModel.GetAssets() != nullptr && sServices.m_pfnRemoveCollectionMeshes != nullptr &&
           sServices.m_pfnRemoveCollectionMeshes(rModel.GetAssets());
}

// The list is not cleared here; without a library or an entry it keeps what the caller put in.
void FindModelMissingMeshFiles(const CTreeModel& rModel, std::vector<std::string>& vMissing)
{
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    if (rModel.GetAssets() != nullptr && sServices.m_pfnFindMissingMeshFiles != nullptr)
        sServices.m_pfnFindMissingMeshFiles(rModel.GetAssets(), vMissing);
}

void MarkModelMaterialMapsForReload(CTreeModel& rModel)
{
    const SModelServiceFactories& sServices = GetModelServiceFactories();
    if (rModel.GetAssets() != nullptr && sServices.m_pfnMarkAllMaterialMapsForReload != nullptr)
        sServices.m_pfnMarkAllMaterialMapsForReload(rModel.GetAssets());
}
