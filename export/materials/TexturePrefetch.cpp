#include "export/materials/TexturePrefetch.h"

#include "export/ExportFiles.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportDialogHooks.h"
#include "export/materials/TextureSteps.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <deque>
#include <map>
#include <omp.h>
#include <set>

namespace
{
// The mesh formats whose writers put the material file of the collected materials beside the mesh.
bool WritesMaterialFileBeside(const std::string& strMeshPath)
{
    static const std::set<std::string> s_setFormats = {"obj", "fbx", "abc", "usd", "usda", "xml"};
    return s_setFormats.count(ExportFileExtension(QString::fromStdString(strMeshPath)).toStdString()) != 0;
}

// The library materials the model's generators and nodes choose (a material set: its members), the
// materials the export will most likely collect from the computed batches.
std::set<int32_t> ChosenMaterials(CTreeModel& rModel)
{
    std::set<int32_t> setMaterials, setMeshes, setDisplacements, setMasks;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator == nullptr)
            continue;
        CTreeModel::CollectUsedAssets(pGenerator, setMaterials, setMeshes, setDisplacements, setMasks);
        // A material choice whose list of choices is not filled in yet (the window fills them).
        for (size_t i = 0; i < pGenerator->GetPropertyCount(); ++i)
        {
            EyeProperty* pProperty = pGenerator->GetProperty(i);
            const std::string strName = pProperty != nullptr ? pProperty->GetName() : std::string();
            if (strName.size() > 9 && strName.compare(strName.size() - 9, 9, ":Material") == 0 &&
                pProperty->GetInt() > 0)
                setMaterials.insert(pProperty->GetInt());
        }
    }
    std::deque<EyeDisplayObject*> dqNodes;
    if (rModel.m_pRootNode != nullptr)
        dqNodes.push_back(rModel.m_pRootNode);
    while (!dqNodes.empty())
    {
        EyeDisplayObject* pObject = dqNodes.front();
        dqNodes.pop_front();
        if (CNode* pNode = dynamic_cast<CNode*>(pObject))
            CTreeModel::CollectUsedAssets(pNode, setMaterials, setMeshes, setDisplacements, setMasks);
        for (EyeDisplayObject* pChild : pObject->GetChildren())
            if (pChild != nullptr)
                dqNodes.push_back(pChild);
    }
    CAssets* pAssets = rModel.GetAssets();
    std::set<int32_t> setChosen;
    for (const int32_t nId : setMaterials)
    {
        const CAssets::SMaterial* pMaterial = pAssets->GetMaterial(nId);
        if (pMaterial == nullptr)
            continue;
        if (!pMaterial->m_bIsGroup)
            setChosen.insert(nId);
        else
            for (const CAssets::SMaterialMember& rMember : pMaterial->m_vMembers)
                if (const CAssets::SMaterial* pMember = pAssets->GetMaterial(rMember.m_nID))
                    if (!pMember->m_bIsGroup)
                        setChosen.insert(rMember.m_nID);
    }
    return setChosen;
}
} // namespace

CTexturePrefetch::CTexturePrefetch() = default;

std::unique_ptr<CTexturePrefetch> CTexturePrefetch::Start(CTreeModel* pModel, const SExportOptions& sOptions,
                                                          const std::string& strMeshPath)
{
    if (pModel == nullptr || pModel->GetAssets() == nullptr)
        return nullptr;
    return StartForMaterials(*pModel->GetAssets(), ChosenMaterials(*pModel), sOptions, strMeshPath);
}

std::unique_ptr<CTexturePrefetch> CTexturePrefetch::StartForMaterials(CAssets& rAssets,
                                                                      const std::set<int32_t>& setIds,
                                                                      const SExportOptions& sOptions,
                                                                      const std::string& strMeshPath)
{
    const SExportOptions& o = sOptions;
    if (o.m_bGame || o.m_bTextureUnwrapUVs || o.m_bAtlas || o.m_bAnimationGrowth || o.m_bAnimationWind ||
        o.m_bTextureSkipWriting || !WritesMaterialFileBeside(strMeshPath))
        return nullptr;
    std::unique_ptr<CTexturePrefetch> pPrefetch(new CTexturePrefetch);
    pPrefetch->m_pContext = std::make_unique<CExportContext>(nullptr, sOptions);
    CExportContext& rContext = *pPrefetch->m_pContext;
    const std::string strExtension = rContext.GetTextureExtension();
    if (strExtension == ".dds" || strExtension == ".gnf")
        return nullptr;
    rContext.m_bKeepTexturesTemporary = 1;
    for (const int32_t nId : setIds)
        if (const CAssets::SMaterial* pMaterial = rAssets.GetMaterial(nId))
            rContext.AddCollectedMaterial(nId, *pMaterial);
    rContext.IndexMaterialsByName();
    pPrefetch->m_pPlan = std::make_unique<STexturePlan>();
    PlanTextureSteps(rContext, *pPrefetch->m_pPlan);
    // Two steps of one file run one after the other in the export; here they would share one
    // temporary file.
    if (pPrefetch->m_pPlan->m_vExports.empty() || !pPrefetch->m_pPlan->m_bDistinctFiles)
        return nullptr;
    pPrefetch->m_strOptionsKey = TextureOptionsKey(rContext);
    // The keys of the steps as they begin: a step renames its map.
    for (const auto& [pSteps, pStep] : pPrefetch->m_pPlan->m_vExports)
        pPrefetch->m_vKeys.push_back(TextureStepKey(*pSteps->m_pMaterial, pStep->m_nMap));
    const size_t uiFolderEnd = strMeshPath.find_last_of("/\\");
    pPrefetch->m_strFolder =
        uiFolderEnd == std::string::npos ? std::string() : strMeshPath.substr(0, uiFolderEnd + 1);
    CTexturePrefetch* pRun = pPrefetch.get();
    // The writers share their rows among as many threads as the program computes with: a new thread
    // would otherwise start from the runtime's default rather than the user's setting.
    const int nThreads = omp_get_max_threads();
    pPrefetch->m_cThread = std::thread(
        [pRun, nThreads]()
        {
            omp_set_num_threads(nThreads);
            try
            {
                RunTextureSteps(*pRun->m_pContext, *pRun->m_pPlan, pRun->m_strFolder);
            }
            catch (...)
            {
                // Every step keeps what it threw; anything else leaves the textures to the export.
                pRun->m_bSpent = true;
            }
        });
    return pPrefetch;
}

CTexturePrefetch::~CTexturePrefetch()
{
    Join();
    Discard();
}

void CTexturePrefetch::Join()
{
    if (m_cThread.joinable())
        m_cThread.join();
}

void CTexturePrefetch::Discard()
{
    if (m_pPlan == nullptr)
        return;
    for (const auto& [pSteps, pStep] : m_pPlan->m_vExports)
    {
        for (const std::string& strFile : pStep->m_vWritten)
            DiscardTemporaryFile(TemporaryPathFor(strFile));
        pStep->m_vWritten.clear();
    }
}

bool CTexturePrefetch::TakeOver(STexturePlan& rPlan, const CExportContext& rContext,
                                const std::string& strFolder)
{
    Join();
    if (m_bSpent || strFolder != m_strFolder || TextureOptionsKey(rContext) != m_strOptionsKey)
    {
        m_bSpent = true;
        Discard();
        return false;
    }
    m_bSpent = true;
    std::map<std::string, std::pair<SMaterialSteps*, SMapStep*>> mapEarly;
    for (size_t k = 0; k < m_vKeys.size(); ++k)
        mapEarly.emplace(m_vKeys[k], m_pPlan->m_vExports[k]);
    // Every step of the plan must have its early twin, begun and finished without throwing: a step
    // that threw while the tree computed (out of memory beside the compute, say) is written again by
    // the export itself, which then fails only where it would have failed on its own.
    std::vector<std::pair<SMaterialSteps*, SMapStep*>> vTwins;
    for (const auto& [pSteps, pStep] : rPlan.m_vExports)
    {
        const auto it = mapEarly.find(TextureStepKey(*pSteps->m_pMaterial, pStep->m_nMap));
        if (it == mapEarly.end() || pSteps->m_bAtlas || !it->second.second->m_bBegun ||
            it->second.second->m_pFailure != nullptr)
        {
            Discard();
            return false;
        }
        vTwins.push_back(it->second);
    }
    for (size_t k = 0; k < vTwins.size(); ++k)
    {
        SMaterialSteps& rSteps = *rPlan.m_vExports[k].first;
        SMapStep& rStep = *rPlan.m_vExports[k].second;
        SMapStep& rEarly = *vTwins[k].second;
        rSteps.m_pMaterial->m_aMaps[rStep.m_nMap].m_strTexFilename =
            vTwins[k].first->m_pMaterial->m_aMaps[rEarly.m_nMap].m_strTexFilename;
        rStep.m_bExported = rEarly.m_bExported;
        rStep.m_bBegun = rEarly.m_bBegun;
        rStep.m_sRecord = rEarly.m_sRecord;
        rStep.m_vMessages = std::move(rEarly.m_vMessages);
        rStep.m_pFailure = rEarly.m_pFailure;
        // The textures take their names in the plan's order, as they would have been written.
        for (const std::string& strFile : rEarly.m_vWritten)
        {
            if (CommitTemporaryFile(TemporaryPathFor(strFile), strFile))
                rStep.m_vWritten.push_back(strFile);
            else
            {
                // A texture that cannot take its name was not written.
                rStep.m_bExported = false;
                rStep.m_sRecord = SExportTextureMap();
            }
        }
        rEarly.m_vWritten.clear();
    }
    Discard();
    m_bTakenOver = true;
    return true;
}
