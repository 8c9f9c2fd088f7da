#pragma once
// The factory table of the scene's classes. Cameras, collision objects, the scene's force kinds, the
// light and the wind object belong to the scene subsystem, which sits above the model; it registers
// their constructors here at start-up. The tree model creates these objects through its own creation
// operations (CTreeModel::CreateSceneCamera and its siblings), which use this table.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CCollisionObject;
class CFan;
class CForceObject;
class CGenerator;
class CLink;
class CNode;
class CSceneCamera;
class CTreeModel;
class EyeBase;
class EyeDisplayObject;
class EyeLight;
struct EyeVec3;
struct SWindState;

struct SSceneObjectFactories
{
    // Constructors of the scene's classes. Cameras and collision objects are not made without one;
    // forces default to the model's CForceObject.
    CSceneCamera* (*m_pfnCreateSceneCamera)(CTreeModel* pModel, bool bOrthographic) = nullptr;
    CCollisionObject* (*m_pfnCreateCollisionObject)(CTreeModel* pModel) = nullptr;
    CForceObject* (*m_pfnCreateForce)(CTreeModel* pModel) = nullptr;
    // A camera as the framework object that carries its name, properties and identity (required with
    // m_pfnCreateSceneCamera). The model deletes a camera by deleting this object.
    EyeDisplayObject* (*m_pfnSceneCameraObject)(CSceneCamera* pCamera) = nullptr;
    // A collision object as the framework object that carries its name, properties and identity
    // (required with m_pfnCreateCollisionObject). The model deletes a collision object by deleting it.
    EyeDisplayObject* (*m_pfnCollisionObject)(CCollisionObject* pObject) = nullptr;
    // CCollisionObject::GetCoreData: the centre, radius, capsule flag, the centre of a capsule's other
    // end and the user text. Without it the model writes no core shapes.
    void (*m_pfnCollisionCoreData)(CCollisionObject* pObject, EyeVec3& vCentre, float& fRadius, bool& bCapsule,
                                   EyeVec3& vCentre2, std::string& strUserData) = nullptr;
    // CCollisionObject::SetShape: centre (a capsule's base), radius, capsule flag and a capsule's end.
    void (*m_pfnSetCollisionShape)(CCollisionObject* pObject, const EyeVec3& vCentre, float fRadius, bool bCapsule,
                                   const EyeVec3& vEnd) = nullptr;
    // CCollisionObject::Scale: radius, height and translation times the factor.
    void (*m_pfnScaleCollisionObject)(CCollisionObject* pObject, float fFactor) = nullptr;
    // The model's light; a model has none without it.
    EyeLight* (*m_pfnCreateLight)() = nullptr;
    // The light as the framework object that carries its properties (required with m_pfnCreateLight).
    EyeDisplayObject* (*m_pfnLightObject)(EyeLight* pLight) = nullptr;
    // EyeLight::GetAmbientOcclusionQuality, EyeLight::GetAmbientOcclusionAdjustments and
    // EyeLight::GetGroundEffectParams: what the model, its exports and its materials read of the light.
    int32_t (*m_pfnLightAmbientOcclusionQuality)(EyeLight* pLight) = nullptr;
    std::array<float, 4> (*m_pfnLightAmbientOcclusionAdjustments)(EyeLight* pLight) = nullptr;
    std::array<float, 4> (*m_pfnLightGroundEffectParams)(EyeLight* pLight) = nullptr;
    // The model's wind object and the framework object it is (both required for a model to have one).
    CFan* (*m_pfnCreateFan)(CTreeModel* pModel) = nullptr;
    EyeDisplayObject* (*m_pfnFanObject)(CFan* pFan) = nullptr;
    // CFan::ApplyToWindState: the wind object writes its settings into a wind state of the mode the
    // state already has. Without it the model's wind state keeps its defaults.
    void (*m_pfnApplyFanToWindState)(CFan* pFan, SWindState& rState) = nullptr;
    // CFan::GetWindMode: the wind mode the object's settings stand for (9 without it).
    int (*m_pfnFanWindMode)(CFan* pFan) = nullptr;
    // Whether the wind object drives grass for games (the runtime SDK's wind with its type Grass).
    bool (*m_pfnFanIsGamesGrass)(CFan* pFan) = nullptr;
    // CFan::ScaleObject: the wind object's distances follow a scene scale.
    void (*m_pfnScaleFan)(CFan* pFan, float fFactor) = nullptr;
    // The object's own paste of the property clipboard (CFan::PasteWindSettings,
    // EyeLight::PasteProperties), recorded as one undo step named strUndoName. Each of the wind
    // object and the light registers its own.
    void (*m_pfnPasteFanSettings)(CFan* pFan, const std::string& strUndoName) = nullptr;
    void (*m_pfnPasteLightSettings)(EyeLight* pLight, const std::string& strUndoName) = nullptr;
};

// The program-wide table: the providing subsystems fill their entries at start-up.
SSceneObjectFactories& GetSceneObjectFactories();

// The light's "Ambient Occlusion:Quality" (see m_pfnLightAmbientOcclusionQuality); 1 for null or
// without a registered reader.
int32_t GetLightAmbientOcclusionQuality(EyeLight* pLight);
// The light's occlusion adjustments and ground effect (see m_pfnLightAmbientOcclusionAdjustments);
// false, both left as they are, for null or without registered readers.
bool GetLightShadingValues(EyeLight* pLight, std::array<float, 4>& rafOcclusion,
                           std::array<float, 4>& rafGround);

// The wind object of a new model; null without a registered class.
CFan* CreateFan(CTreeModel* pModel);
// The wind object as the framework object that carries its properties; null for null.
EyeDisplayObject* GetFanObject(CFan* pFan);
// Clears the selection, selects the model's wind object (if it has one), clears the status text and
// tells the application.
void SelectWindObject(CTreeModel* pModel);
// The framework objects of a collision object and a camera; null for null or without a registered class.
EyeDisplayObject* GetCollisionObjectObject(CCollisionObject* pObject);
EyeDisplayObject* GetSceneCameraObject(CSceneCamera* pCamera);
// The entry of the list whose framework object is pObject; null when none.
CCollisionObject* FindCollisionObjectFor(const std::vector<CCollisionObject*>& vObjects, const EyeBase* pObject);
CSceneCamera* FindSceneCameraFor(const std::vector<CSceneCamera*>& vCameras, const EyeBase* pObject);
// The core shape of a collision object (see m_pfnCollisionCoreData); false without a registered reader.
bool GetCollisionCoreData(CCollisionObject* pObject, EyeVec3& vCentre, float& fRadius, bool& bCapsule,
                          EyeVec3& vCentre2, std::string& strUserData);
// Gives the collision object its shape (see m_pfnSetCollisionShape); false without a registered setter.
bool SetCollisionShape(CCollisionObject* pObject, const EyeVec3& vCentre, float fRadius, bool bCapsule,
                       const EyeVec3& vEnd);
// The camera naming rule on a list of names taken: the base, or the base with its last word counted
// up (" 2" appended when the last word is no number) until the name is free.
std::string MakeUniqueSceneName(const std::string& strBase, const std::vector<std::string>& vTaken);
