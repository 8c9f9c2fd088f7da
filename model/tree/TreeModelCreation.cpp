// Creation of the scene's objects besides the nodes: scene cameras, collision objects, forces,
// generators and links, and the refresh of the asset choice lists that follows a creation. The
// classes of cameras and collision objects sit above the model and come from the factory table.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"

#include <algorithm>

CSceneCamera* CTreeModel::CreateSceneCamera(bool bOrthographic)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (rTable.m_pfnCreateSceneCamera == nullptr || rTable.m_pfnSceneCameraObject == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR]No scene camera class is registered.\n");
        return nullptr;
    }
    CSceneCamera* pCamera = rTable.m_pfnCreateSceneCamera(this, bOrthographic);
    if (pCamera == nullptr)
        return nullptr;
    std::vector<std::string> vTaken;
    for (CSceneCamera* pOther : m_vSceneCameras)
    {
        if (EyeBase* pObject = rTable.m_pfnSceneCameraObject(pOther))
            vTaken.push_back(pObject->GetName());
    }
    const std::string strName =
        MakeUniqueSceneName(bOrthographic ? "Ortho camera" : "Perspective camera", vTaken);
    if (EyeBase* pObject = rTable.m_pfnSceneCameraObject(pCamera))
        pObject->SetName(strName);
    m_vSceneCameras.push_back(pCamera);
    return pCamera;
}

CCollisionObject* CTreeModel::CreateCollisionObject()
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (rTable.m_pfnCreateCollisionObject == nullptr || rTable.m_pfnCollisionObject == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR]No collision object class is registered.\n");
        return nullptr;
    }
    CCollisionObject* pObject = rTable.m_pfnCreateCollisionObject(this);
    if (pObject != nullptr)
        m_vCollisionObjects.push_back(pObject);
    return pObject;
}

CForceObject* CTreeModel::CreateForce(int32_t nType)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    CForceObject* pForce =
        rTable.m_pfnCreateForce != nullptr ? rTable.m_pfnCreateForce(this) : new CForceObject(this);
    if (pForce == nullptr)
        return nullptr;
    if (EyeProperty* pType = pForce->FindProperty("Force:Type"))
        pType->SetInt(nType);
    AddForce(pForce, "Force");
    RefreshMaterialChoices(true, false);
    RefreshMeshChoices(true, false);
    return pForce;
}

void CTreeModel::AddForce(CForceObject* pForce, const std::string& strName)
{
    if (pForce == nullptr || std::find(m_vForces.begin(), m_vForces.end(), pForce) != m_vForces.end())
        return;
    pForce->SetName(MakeUniqueObjectName(strName, pForce));
    pForce->SetDisplayLodCount(std::max(m_nLodCount, 1));
    m_vForces.push_back(pForce);
}

CGenerator* CTreeModel::CreateGenerator(CNode* pTemplate, bool bRefreshEveryGenerator)
{
    CGenerator* pGenerator = new CGenerator(this, pTemplate);
    AddGenerator(pGenerator);
    pGenerator->SyncForces(m_vForces);
    // A reader fills only the new generator's lists; it refreshes every generator once when it is done.
    const std::vector<CGenerator*> vOnlyNew = {pGenerator};
    const std::vector<CGenerator*>& vRefreshed = bRefreshEveryGenerator ? m_vGenerators : vOnlyNew;
    RefreshMaterialChoices(vRefreshed, false);
    RefreshDisplacementChoices(vRefreshed, false);
    RefreshMeshChoices(vRefreshed, false);
    return pGenerator;
}

bool CTreeModel::LinkWouldCloseCycle(const CGenerator* pParent, const CGenerator* pChild) const
{
    if (pParent == nullptr || pChild == nullptr)
        return false;
    if (pParent == pChild)
        return true;
    std::vector<CGenerator*> vAncestors;
    GetAncestors(pParent, vAncestors);
    return std::find(vAncestors.begin(), vAncestors.end(), pChild) != vAncestors.end();
}

std::string CTreeModel::FormatLinkCycleError(const CGenerator* pParent, const CGenerator* pChild)
{
    const std::string strParent = pParent != nullptr ? pParent->GetName() : std::string();
    const std::string strChild = pChild != nullptr ? pChild->GetName() : std::string();
    return "<error>A link from '" + strParent + "' to '" + strChild +
           "' would make a cycle of generators; it was not made.\n";
}

CLink* CTreeModel::CreateLink(CGenerator* pParent, CGenerator* pChild)
{
    if (LinkWouldCloseCycle(pParent, pChild))
    {
        EyePrintf(g_pSysApp, "%s", FormatLinkCycleError(pParent, pChild).c_str());
        return nullptr;
    }
    // The child's former links go; when the user keeps the node edits they would take along, nothing
    // is linked and nothing recorded.
    std::vector<EyeBase*> vFormerLinks;
    if (pChild != nullptr)
        for (CLink* pFormer : m_vLinks)
            if (pFormer->GetChild() == pChild)
                vFormerLinks.push_back(pFormer);
    if (!vFormerLinks.empty() && !ConfirmDeletion(vFormerLinks))
        return nullptr;

    CLink* pLink = new CLink(this);
    pLink->SetParent(pParent);
    pLink->SetChild(pChild);
    if (pParent != nullptr)
        pParent->InvalidatePlacement();
    if (pChild != nullptr)
    {
        if (g_pSysApp != nullptr)
            for (EyeBase* pFormer : vFormerLinks)
                g_pSysApp->AddUndo(pFormer, "link creation", false);
        if (!vFormerLinks.empty())
            DeleteObjects(vFormerLinks, true, true);
        if (pChild->m_bHandDrawn)
        {
            pChild->m_bHandDrawnTarget = true;
            if (pParent != nullptr)
            {
                std::vector<CGenerator*> vSiblings;
                GetChildren(pParent, vSiblings);
                for (CGenerator* pSibling : vSiblings)
                {
                    if (pSibling != pChild)
                        pSibling->m_bHandDrawnTarget = false;
                }
            }
        }
        // The child's m_bEverBeenLinked stays as it is: a paste links its copy through here and keeps
        // the flag; the callers that link for good (template loads) set it themselves.
        if (pParent != nullptr)
            pChild->SetLevel(pParent->GetLevel() + 1);
    }
    m_vLinks.push_back(pLink);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    return pLink;
}

void CTreeModel::RefreshMaterialChoices(bool bGenerators, bool bNodes)
{
    RefreshMaterialChoices(bGenerators ? m_vGenerators : std::vector<CGenerator*>(), bNodes);
    // Without a library the forces keep their choices: an empty list would turn every chosen
    // material into "None".
    if (m_pAssets == nullptr)
        return;
    TAssetNameList vList;
    GetMaterialNames(m_pAssets, vList);
    for (CForceObject* pForce : m_vForces)
        pForce->SetMaterialChoices(vList);
}

void CTreeModel::RefreshMaterialChoices(const std::vector<CGenerator*>& vGenerators, bool bNodes)
{
    TAssetNameList vList;
    GetMaterialNames(m_pAssets, vList);
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->UpdateMaterialChoices(vList);
    if (bNodes && m_pRootNode != nullptr)
        m_pRootNode->RefreshMaterialChoices(vList, true);
}

void CTreeModel::RefreshDisplacementChoices(bool bGenerators, bool bNodes)
{
    RefreshDisplacementChoices(bGenerators ? m_vGenerators : std::vector<CGenerator*>(), bNodes);
}

void CTreeModel::RefreshDisplacementChoices(const std::vector<CGenerator*>& vGenerators, bool bNodes)
{
    TAssetNameList vList;
    GetDisplacementNames(m_pAssets, vList);
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->UpdateDisplacementChoices(vList);
    if (bNodes && m_pRootNode != nullptr)
        m_pRootNode->RefreshDisplacementChoices(vList, true);
}

void CTreeModel::RefreshMeshChoices(bool bGenerators, bool bNodes)
{
    RefreshMeshChoices(bGenerators ? m_vGenerators : std::vector<CGenerator*>(), bNodes);
    if (m_pAssets == nullptr)
        return;
    TAssetNameList vList;
    GetMeshNames(m_pAssets, vList);
    for (CForceObject* pForce : m_vForces)
        pForce->SetMeshChoices(vList);
}

void CTreeModel::RefreshMeshChoices(const std::vector<CGenerator*>& vGenerators, bool bNodes)
{
    // Generators see the combined levels of chained meshes.
    BuildMoreLodsMeshes(m_pAssets);
    TAssetNameList vList;
    GetMeshNames(m_pAssets, vList);
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->UpdateMeshChoices(vList);
    if (bNodes && m_pRootNode != nullptr)
        m_pRootNode->RefreshMeshChoices(vList, true);
}

void CTreeModel::RefreshMaskChoices()
{
    // Without a library the choices stay as they are: an empty list would turn every chosen mask into
    // "None".
    if (m_pAssets == nullptr)
        return;
    TAssetNameList vList;
    GetMaskNames(m_pAssets, vList);
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->UpdateMaskChoices(vList);
}

int32_t CTreeModel::CreateCollectionFromSelection()
{
    if (g_sAssetServices.m_pfnAddCollectionMesh == nullptr || m_pAssets == nullptr)
        return -1;
    const int32_t nId = g_sAssetServices.m_pfnAddCollectionMesh(m_pAssets, "Collection");
    if (nId < 0)
        return -1;
    // Every object gets its toggle for the new collection before the selection joins it.
    RefreshMeshChoices(true, true);
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator != nullptr && pGenerator->IsSelected())
            pGenerator->AddToCollection(nId);
    for (CForceObject* pForce : m_vForces)
        if (pForce != nullptr && pForce->IsSelected() && pForce->IsIncludedInModel(false))
            pForce->EnableCollection(nId);
    return nId;
}
