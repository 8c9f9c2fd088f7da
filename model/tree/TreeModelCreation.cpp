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

namespace
{
// The generators' choice lists of one asset kind.
void UpdateGeneratorMaterials(const std::vector<CGenerator*>& vGenerators, const TAssetNameList& vList)
{
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->UpdateMaterialChoices(vList);
}
void UpdateGeneratorDisplacements(const std::vector<CGenerator*>& vGenerators, const TAssetNameList& vList)
{
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->UpdateDisplacementChoices(vList);
}
void UpdateGeneratorMeshes(const std::vector<CGenerator*>& vGenerators, const TAssetNameList& vList)
{
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->UpdateMeshChoices(vList);
}
} // namespace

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
    std::vector<std::string> vTaken;
    for (CGenerator* pGenerator : m_vGenerators)
        vTaken.push_back(pGenerator->GetName());
    for (CLink* pLink : m_vLinks)
        vTaken.push_back(pLink->GetName());
    for (CForceObject* pOther : m_vForces)
        vTaken.push_back(pOther->GetName());
    pForce->SetName(MakeUniqueSceneName(strName, vTaken));
    m_vForces.push_back(pForce);
}

CGenerator* CTreeModel::CreateGenerator(CNode* pTemplate, bool bRefreshEveryGenerator)
{
    CGenerator* pGenerator = new CGenerator(this, pTemplate);
    AddGenerator(pGenerator);
    pGenerator->SyncForces(m_vForces);
    if (bRefreshEveryGenerator)
    {
        RefreshMaterialChoices(true, false);
        RefreshDisplacementChoices(true, false);
        RefreshMeshChoices(true, false);
        return pGenerator;
    }
    TAssetNameList vList;
    GetMaterialNames(m_pAssets, vList);
    UpdateGeneratorMaterials({pGenerator}, vList);
    GetDisplacementNames(m_pAssets, vList);
    UpdateGeneratorDisplacements({pGenerator}, vList);
    GetMeshNames(m_pAssets, vList);
    UpdateGeneratorMeshes({pGenerator}, vList);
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

CLink* CTreeModel::CreateLink(CGenerator* pParent, CGenerator* pChild)
{
    if (LinkWouldCloseCycle(pParent, pChild))
    {
        EyePrintf(g_pSysApp,
                  "<error>A link from '%s' to '%s' would make a cycle of generators; it was not made.\n",
                  pParent->GetName().c_str(), pChild->GetName().c_str());
        return nullptr;
    }

    CLink* pLink = new CLink(this);
    pLink->SetParent(pParent);
    pLink->SetChild(pChild);
    if (pParent != nullptr)
        pParent->InvalidatePlacement();
    if (pChild != nullptr)
    {
        std::vector<EyeBase*> vFormerLinks;
        for (CLink* pFormer : m_vLinks)
        {
            if (pFormer->GetChild() != pChild)
                continue;
            if (g_pSysApp != nullptr)
                g_pSysApp->AddUndo(pFormer, "link creation", false);
            vFormerLinks.push_back(pFormer);
        }
        const bool bDeleted = vFormerLinks.empty() || DeleteObjects(vFormerLinks, true);
        if (bDeleted && pChild->m_bHandDrawn)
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
        if (pParent != nullptr)
        {
            pChild->SetLevel(pParent->GetLevel() + 1);
            pChild->m_bEverBeenLinked = true;
        }
    }
    m_vLinks.push_back(pLink);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    return pLink;
}

void CTreeModel::RefreshMaterialChoices(bool bGenerators, bool bNodes)
{
    TAssetNameList vList;
    GetMaterialNames(m_pAssets, vList);
    if (bGenerators)
        UpdateGeneratorMaterials(m_vGenerators, vList);
    if (bNodes && m_pRootNode != nullptr)
        m_pRootNode->RefreshMaterialChoices(vList, true);
}

void CTreeModel::RefreshDisplacementChoices(bool bGenerators, bool bNodes)
{
    TAssetNameList vList;
    GetDisplacementNames(m_pAssets, vList);
    if (bGenerators)
        UpdateGeneratorDisplacements(m_vGenerators, vList);
    if (bNodes && m_pRootNode != nullptr)
        m_pRootNode->RefreshDisplacementChoices(vList, true);
}

void CTreeModel::RefreshMeshChoices(bool bGenerators, bool bNodes)
{
    TAssetNameList vList;
    GetMeshNames(m_pAssets, vList);
    if (bGenerators)
        UpdateGeneratorMeshes(m_vGenerators, vList);
    if (bNodes && m_pRootNode != nullptr)
        m_pRootNode->RefreshMeshChoices(vList, true);
}
