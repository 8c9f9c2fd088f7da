#include "model/tree/SceneObjectFactory.h"

#include "eye/EyeDisplayObject.h"
#include "eye/EyeMath.h"
#include "eye/EyeSysApp.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <charconv>

namespace
{
std::vector<std::string> SplitWords(const std::string& strText)
{
    std::vector<std::string> vWords;
    size_t nStart = 0;
    while (nStart <= strText.size())
    {
        const size_t nSpace = strText.find(' ', nStart);
        const size_t nEnd = nSpace == std::string::npos ? strText.size() : nSpace;
        if (nEnd > nStart)
            vWords.push_back(strText.substr(nStart, nEnd - nStart));
        if (nSpace == std::string::npos)
            break;
        nStart = nSpace + 1;
    }
    return vWords;
}

std::string JoinWords(const std::vector<std::string>& vWords)
{
    std::string strText;
    for (const std::string& strWord : vWords)
    {
        if (!strText.empty())
            strText += ' ';
        strText += strWord;
    }
    return strText;
}

// The whole word as an integer.
bool ReadsAsInteger(const std::string& strWord, long long& rnValue)
{
    if (strWord.empty())
        return false;
    const char* pEnd = strWord.data() + strWord.size();
    const std::from_chars_result result = std::from_chars(strWord.data(), pEnd, rnValue);
    return result.ec == std::errc() && result.ptr == pEnd;
}

void DefaultAddForce(CTreeModel* pModel, CForceObject* pForce, const std::string& strName)
{
    if (std::find(pModel->m_vForces.begin(), pModel->m_vForces.end(), pForce) != pModel->m_vForces.end())
        return;
    std::vector<std::string> vTaken;
    for (CGenerator* pGenerator : pModel->m_vGenerators)
        vTaken.push_back(pGenerator->GetName());
    for (CLink* pLink : pModel->m_vLinks)
        vTaken.push_back(pLink->GetName());
    for (CForceObject* pOther : pModel->m_vForces)
        vTaken.push_back(pOther->GetName());
    pForce->SetName(MakeUniqueSceneName(strName, vTaken));
    pModel->m_vForces.push_back(pForce);
}

// The choice lists of one asset kind of the given generators, from the model's asset library.
void RefreshGeneratorChoices(CTreeModel* pModel, const std::vector<CGenerator*>& vGenerators, EAssetChoiceKind eKind)
{
    TAssetNameList vList;
    switch (eKind)
    {
    case eAssetChoiceMaterials:
        GetMaterialNames(pModel->GetAssets(), vList);
        for (CGenerator* pGenerator : vGenerators)
            pGenerator->UpdateMaterialChoices(vList);
        break;
    case eAssetChoiceDisplacements:
        GetDisplacementNames(pModel->GetAssets(), vList);
        for (CGenerator* pGenerator : vGenerators)
            pGenerator->UpdateDisplacementChoices(vList);
        break;
    case eAssetChoiceMeshes:
        GetMeshNames(pModel->GetAssets(), vList);
        for (CGenerator* pGenerator : vGenerators)
            pGenerator->UpdateMeshChoices(vList);
        break;
    }
}

void DefaultRefreshChoices(CTreeModel* pModel, EAssetChoiceKind eKind)
{
    RefreshGeneratorChoices(pModel, pModel->m_vGenerators, eKind);
}

bool DefaultDeleteObjects(CTreeModel* pModel, const std::vector<EyeBase*>& vObjects, bool /*bFlag*/)
{
    bool bDeleted = false;
    for (EyeBase* pObject : vObjects)
    {
        auto it = std::find(pModel->m_vLinks.begin(), pModel->m_vLinks.end(), pObject);
        if (it == pModel->m_vLinks.end())
            continue;
        CLink* pLink = *it;
        pModel->m_vLinks.erase(it);
        pLink->Release();
        delete pLink;
        bDeleted = true;
    }
    return bDeleted;
}

// The entry of the list whose framework object is pObject.
template <typename T>
T* FindEntryFor(const std::vector<T*>& vEntries, const EyeBase* pObject, EyeDisplayObject* (*pfnFramework)(T*))
{
    if (pObject == nullptr)
        return nullptr;
    for (T* pEntry : vEntries)
    {
        if (pfnFramework(pEntry) == pObject)
            return pEntry;
    }
    return nullptr;
}

void RefreshChoices(CTreeModel* pModel, EAssetChoiceKind eKind)
{
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (rTable.m_pfnRefreshChoices != nullptr)
        rTable.m_pfnRefreshChoices(pModel, eKind);
    else
        DefaultRefreshChoices(pModel, eKind);
}
} // namespace

SSceneObjectFactories& GetSceneObjectFactories()
{
    static SSceneObjectFactories s_sTable;
    return s_sTable;
}

std::string MakeUniqueSceneName(const std::string& strBase, const std::vector<std::string>& vTaken)
{
    std::vector<std::string> vWords = SplitWords(strBase);
    std::string strName = JoinWords(vWords);
    while (std::find(vTaken.begin(), vTaken.end(), strName) != vTaken.end())
    {
        long long nValue = 0;
        if (!vWords.empty() && ReadsAsInteger(vWords.back(), nValue))
            vWords.back() = std::to_string(nValue + 1);
        else
            vWords.push_back("2");
        strName = JoinWords(vWords);
    }
    return strName;
}

CSceneCamera* CreateSceneCamera(CTreeModel* pModel, std::vector<CSceneCamera*>& vCameras, bool bOrthographic)
{
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (rTable.m_pfnCreateSceneCamera == nullptr || rTable.m_pfnSceneCameraObject == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR]No scene camera class is registered.\n");
        return nullptr;
    }
    CSceneCamera* pCamera = rTable.m_pfnCreateSceneCamera(pModel, bOrthographic);
    if (pCamera == nullptr)
        return nullptr;
    std::vector<std::string> vTaken;
    for (CSceneCamera* pOther : vCameras)
    {
        if (EyeBase* pObject = rTable.m_pfnSceneCameraObject(pOther))
            vTaken.push_back(pObject->GetName());
    }
    const std::string strName =
        MakeUniqueSceneName(bOrthographic ? "Ortho camera" : "Perspective camera", vTaken);
    if (EyeBase* pObject = rTable.m_pfnSceneCameraObject(pCamera))
        pObject->SetName(strName);
    vCameras.push_back(pCamera);
    return pCamera;
}

CFan* CreateFan(CTreeModel* pModel)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (rTable.m_pfnCreateFan == nullptr || rTable.m_pfnFanObject == nullptr)
        return nullptr;
    return rTable.m_pfnCreateFan(pModel);
}

EyeDisplayObject* GetFanObject(CFan* pFan)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (pFan == nullptr || rTable.m_pfnFanObject == nullptr)
        return nullptr;
    return rTable.m_pfnFanObject(pFan);
}

CCollisionObject* CreateCollisionObject(CTreeModel* pModel, std::vector<CCollisionObject*>& vObjects)
{
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (rTable.m_pfnCreateCollisionObject == nullptr || rTable.m_pfnCollisionObject == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR]No collision object class is registered.\n");
        return nullptr;
    }
    CCollisionObject* pObject = rTable.m_pfnCreateCollisionObject(pModel);
    if (pObject != nullptr)
        vObjects.push_back(pObject);
    return pObject;
}

EyeDisplayObject* GetCollisionObjectObject(CCollisionObject* pObject)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (pObject == nullptr || rTable.m_pfnCollisionObject == nullptr)
        return nullptr;
    return rTable.m_pfnCollisionObject(pObject);
}

EyeDisplayObject* GetSceneCameraObject(CSceneCamera* pCamera)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (pCamera == nullptr || rTable.m_pfnSceneCameraObject == nullptr)
        return nullptr;
    return rTable.m_pfnSceneCameraObject(pCamera);
}

CCollisionObject* FindCollisionObjectFor(const std::vector<CCollisionObject*>& vObjects, const EyeBase* pObject)
{
    return FindEntryFor(vObjects, pObject, GetCollisionObjectObject);
}

CSceneCamera* FindSceneCameraFor(const std::vector<CSceneCamera*>& vCameras, const EyeBase* pObject)
{
    return FindEntryFor(vCameras, pObject, GetSceneCameraObject);
}

bool GetCollisionCoreData(CCollisionObject* pObject, EyeVec3& vCentre, float& fRadius, bool& bCapsule,
                          EyeVec3& vCentre2, std::string& strUserData)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (pObject == nullptr || rTable.m_pfnCollisionCoreData == nullptr)
        return false;
    vCentre = EyeVec3();
    vCentre2 = EyeVec3();
    fRadius = 0.0f;
    bCapsule = false;
    strUserData.clear();
    rTable.m_pfnCollisionCoreData(pObject, vCentre, fRadius, bCapsule, vCentre2, strUserData);
    return true;
}

CForceObject* CreateForce(CTreeModel* pModel, int32_t nType)
{
    if (pModel == nullptr)
        return nullptr;
    SSceneObjectFactories& rTable = GetSceneObjectFactories();
    CForceObject* pForce =
        rTable.m_pfnCreateForce != nullptr ? rTable.m_pfnCreateForce(pModel) : new CForceObject(pModel);
    if (pForce == nullptr)
        return nullptr;
    if (EyeProperty* pType = pForce->FindProperty("Force:Type"))
        pType->SetInt(nType);
    if (rTable.m_pfnAddForce != nullptr)
        rTable.m_pfnAddForce(pModel, pForce, "Force");
    else
        DefaultAddForce(pModel, pForce, "Force");
    RefreshChoices(pModel, eAssetChoiceMaterials);
    RefreshChoices(pModel, eAssetChoiceMeshes);
    return pForce;
}

CGenerator* CreateGenerator(CTreeModel* pModel, CNode* pTemplate)
{
    if (pModel == nullptr)
        return nullptr;
    CGenerator* pGenerator = new CGenerator(pModel, pTemplate);
    pModel->AddGenerator(pGenerator);
    pGenerator->SyncForces(pModel->m_vForces);
    RefreshAllAssetChoices(pModel);
    return pGenerator;
}

CGenerator* CreateGeneratorForRead(CTreeModel* pModel, CNode* pTemplate)
{
    if (pModel == nullptr)
        return nullptr;
    CGenerator* pGenerator = new CGenerator(pModel, pTemplate);
    pModel->AddGenerator(pGenerator);
    pGenerator->SyncForces(pModel->m_vForces);
    for (EAssetChoiceKind eKind : {eAssetChoiceMaterials, eAssetChoiceDisplacements, eAssetChoiceMeshes})
        RefreshGeneratorChoices(pModel, {pGenerator}, eKind);
    return pGenerator;
}

void RefreshAllAssetChoices(CTreeModel* pModel)
{
    if (pModel == nullptr)
        return;
    RefreshChoices(pModel, eAssetChoiceMaterials);
    RefreshChoices(pModel, eAssetChoiceDisplacements);
    RefreshChoices(pModel, eAssetChoiceMeshes);
}

CLink* CreateLink(CTreeModel* pModel, CGenerator* pParent, CGenerator* pChild)
{
    if (pModel == nullptr)
        return nullptr;
    if (pParent != nullptr)
        pParent->InvalidatePlacement();
    if (pChild != nullptr)
    {
        std::vector<EyeBase*> vOldLinks;
        for (CLink* pLink : pModel->m_vLinks)
        {
            if (pLink->GetChild() != pChild)
                continue;
            if (g_pSysApp != nullptr)
                g_pSysApp->AddUndo(pLink, "link creation", false);
            vOldLinks.push_back(pLink);
        }
        bool bDeleted = true;
        if (!vOldLinks.empty())
        {
            SSceneObjectFactories& rTable = GetSceneObjectFactories();
            bDeleted = rTable.m_pfnDeleteObjects != nullptr
                           ? rTable.m_pfnDeleteObjects(pModel, vOldLinks, true)
                           : DefaultDeleteObjects(pModel, vOldLinks, true);
        }
        if (bDeleted && pChild->m_bHandDrawn)
        {
            pChild->m_bHandDrawnTarget = true;
            if (pParent != nullptr)
            {
                std::vector<CGenerator*> vSiblings;
                pModel->GetChildren(pParent, vSiblings);
                for (CGenerator* pSibling : vSiblings)
                {
                    if (pSibling != pChild)
                        pSibling->m_bHandDrawnTarget = false;
                }
            }
        }
    }
    // The model constructs the link, sets its ends and appends it to the link list.
    CLink* pLink = pModel->CreateLink(pParent, pChild);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    return pLink;
}
