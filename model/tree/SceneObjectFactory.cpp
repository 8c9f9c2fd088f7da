/*
 * Gives the model access to lights, wind objects, cameras and collision objects through a
 * program-wide table of function pointers, so it needs no knowledge of their classes. Each wrapper
 * fetches the table, checks its object and the entry it needs, and returns null, false or a
 * default when either is missing. The table therefore has to be filled before objects are created;
 * until then the wrappers quietly do nothing. Lookups by framework object and the selection of the
 * wind object are built on the same wrappers.
 */
#include "model/tree/SceneObjectFactory.h"

#include "eye/EyeDisplayObject.h"
#include "eye/EyeMath.h"
#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// The entry of the list whose framework object is pObject.
template <typename T>
T* FindEntryFor(const std::vector<T*>& vEntries, const EyeBase* pObject, EyeDisplayObject* (*pfnFramework)(T*))
{
    // The accessors return null when no reader is registered, so without this test a null pObject
    // would match the first entry of the list.
    if (pObject == nullptr)
        return nullptr;
    for (T* pEntry : vEntries)
    {
        if (pfnFramework(pEntry) == pObject)
            return pEntry;
    }
    return nullptr;
}

} // namespace

int32_t GetLightAmbientOcclusionQuality(EyeLight* pLight)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    return pLight != nullptr && rTable.m_pfnLightAmbientOcclusionQuality != nullptr
               ? rTable.m_pfnLightAmbientOcclusionQuality(pLight)
               : 1;
}

bool GetLightShadingValues(EyeLight* pLight, std::array<float, 4>& rafOcclusion,
                           std::array<float, 4>& rafGround)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    // Both readers are checked before either output is written, so a caller never gets new
    // occlusion values beside an old ground effect.
    if (pLight == nullptr || rTable.m_pfnLightAmbientOcclusionAdjustments == nullptr ||
        rTable.m_pfnLightGroundEffectParams == nullptr)
        return false;
    rafOcclusion = rTable.m_pfnLightAmbientOcclusionAdjustments(pLight);
    rafGround = rTable.m_pfnLightGroundEffectParams(pLight);
    return true;
}

SSceneObjectFactories& GetSceneObjectFactories()
{
    // Constructed on the first call, so the table exists whenever a subsystem registers, even
    // during static initialisation.
    static SSceneObjectFactories s_sTable;
    return s_sTable;
}

CFan* CreateFan(CTreeModel* pModel)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    // The accessor is required before anything is created: a wind object that could not be turned
    // into its framework object could not be selected or edited.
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
    // Outputs are reset only once a reader is certain to run, so a failed call leaves the caller's
    // values alone and a successful one carries no leftovers from a previous shape.
    vCentre = EyeVec3();
    vCentre2 = EyeVec3();
    fRadius = 0.0f;
    bCapsule = false;
    strUserData.clear();
    rTable.m_pfnCollisionCoreData(pObject, vCentre, fRadius, bCapsule, vCentre2, strUserData);
    return true;
}

void SelectWindObject(CTreeModel* pModel)
{
    if (g_pSysApp == nullptr)
        return;
    // Clearing comes first so that the wind object ends up as the sole selection. A model without
    // one ends with nothing selected, and the change is still announced.
    g_pSysApp->SetAllSelected(false);
    if (pModel != nullptr)
        if (EyeDisplayObject* pWind = GetFanObject(pModel->m_pFan))
            pWind->SetSelected(true);
    // The status text of the earlier selection no longer applies.
    g_pSysApp->SetPropertyBarFilter("");
    g_pSysApp->SelectionChanged(false);
}

bool SetCollisionShape(CCollisionObject* pObject, const EyeVec3& vCentre, float fRadius, bool bCapsule,
                       const EyeVec3& vEnd)
{
    const SSceneObjectFactories& rTable = GetSceneObjectFactories();
    if (pObject == nullptr || rTable.m_pfnSetCollisionShape == nullptr)
        return false;
    rTable.m_pfnSetCollisionShape(pObject, vCentre, fRadius, bCapsule, vEnd);
    return true;
}
