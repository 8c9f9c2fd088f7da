#pragma once
// Creation of the objects of a scene besides the nodes: scene cameras, collision objects, forces,
// generators and links. Every path that adds such an object goes through these operations, which
// construct the object, name it, append it to the model's list for its kind and bring the dependent
// state up to date (force bindings of generators, asset choice lists, hand-drawn link targets).
//
// The classes of cameras, collision objects and the scene's force kinds belong to the scene subsystem,
// which sits above the model; it registers their constructors in the factory table. The table also
// carries the tree-model services the creation relies on (adding a force under a unique name,
// refreshing the asset choice lists, deleting objects); an entry left null falls back to the default
// noted beside it.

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

// The asset kinds whose choice lists a creation refreshes.
enum EAssetChoiceKind : int32_t
{
    eAssetChoiceMaterials,
    eAssetChoiceDisplacements,
    eAssetChoiceMeshes
};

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
    // The model's light; a model has none without it.
    EyeLight* (*m_pfnCreateLight)() = nullptr;
    // The light as the framework object that carries its properties (required with m_pfnCreateLight).
    EyeDisplayObject* (*m_pfnLightObject)(EyeLight* pLight) = nullptr;
    // The model's wind object and the framework object it is (both required for a model to have one).
    CFan* (*m_pfnCreateFan)(CTreeModel* pModel) = nullptr;
    EyeDisplayObject* (*m_pfnFanObject)(CFan* pFan) = nullptr;

    // CTreeModel::AddForce: names the force uniquely among the model's objects and appends it to the
    // force list. Default: unique among the generators, links and forces (words of the name, a
    // trailing number counted up or " 2" appended), then appended.
    void (*m_pfnAddForce)(CTreeModel* pModel, CForceObject* pForce, const std::string& strName) = nullptr;
    // CTreeModel::RefreshMaterialChoices and its siblings with the generators' flag set. Default: every
    // generator's choice refresh with the asset library's list.
    void (*m_pfnRefreshChoices)(CTreeModel* pModel, EAssetChoiceKind eKind) = nullptr;
    // CTreeModel::DeleteObjects: false when nothing was deleted. Default: links only, each taken off
    // the link list, released and deleted.
    bool (*m_pfnDeleteObjects)(CTreeModel* pModel, const std::vector<EyeBase*>& vObjects,
                               bool bFlag) = nullptr;
};

// The program-wide table: the providing subsystems fill their entries at start-up.
SSceneObjectFactories& GetSceneObjectFactories();

// A camera named "Ortho camera" or "Perspective camera", made unique among vCameras (the model's
// camera list) and appended to it; null without a registered camera class.
CSceneCamera* CreateSceneCamera(CTreeModel* pModel, std::vector<CSceneCamera*>& vCameras, bool bOrthographic);
// The wind object of a new model; null without a registered class.
CFan* CreateFan(CTreeModel* pModel);
// The wind object as the framework object that carries its properties; null for null.
EyeDisplayObject* GetFanObject(CFan* pFan);
// A collision object appended to vObjects (the model's list); null without a registered class.
CCollisionObject* CreateCollisionObject(CTreeModel* pModel, std::vector<CCollisionObject*>& vObjects);
// The framework objects of a collision object and a camera; null for null or without a registered class.
EyeDisplayObject* GetCollisionObjectObject(CCollisionObject* pObject);
EyeDisplayObject* GetSceneCameraObject(CSceneCamera* pCamera);
// The entry of the list whose framework object is pObject; null when none.
CCollisionObject* FindCollisionObjectFor(const std::vector<CCollisionObject*>& vObjects, const EyeBase* pObject);
CSceneCamera* FindSceneCameraFor(const std::vector<CSceneCamera*>& vCameras, const EyeBase* pObject);
// The core shape of a collision object (see m_pfnCollisionCoreData); false without a registered reader.
bool GetCollisionCoreData(CCollisionObject* pObject, EyeVec3& vCentre, float& fRadius, bool& bCapsule,
                          EyeVec3& vCentre2, std::string& strUserData);
// A force of the type ("Force:Type"), added to the model as "Force" made unique; then the material
// and mesh choice lists are refreshed.
CForceObject* CreateForce(CTreeModel* pModel, int32_t nType);
// A generator for the template, appended to the model's generators and bound to every force of the
// model; then the material, displacement and mesh choice lists are refreshed.
CGenerator* CreateGenerator(CTreeModel* pModel, CNode* pTemplate);
// CreateGenerator for a reader that creates many generators: only the new generator's choice lists are
// filled, so that a read stays linear in the generator count. The reader must call
// RefreshAllAssetChoices once it is done, since values read afterwards are validated only by it.
CGenerator* CreateGeneratorForRead(CTreeModel* pModel, CNode* pTemplate);
// Refreshes the material, displacement and mesh choice lists of the whole model (through the table's
// refresh entry when one is registered).
void RefreshAllAssetChoices(CTreeModel* pModel);
// A link from parent to child (either may be null). A child keeps at most one incoming link: its
// former links are deleted (each recorded as "link creation" first), and a hand-drawn child becomes
// the hand-drawn target among the parent's children. The parent re-places its nodes' children.
CLink* CreateLink(CTreeModel* pModel, CGenerator* pParent, CGenerator* pChild);

// The camera naming rule on a list of names taken: the base, or the base with its last word counted
// up (" 2" appended when the last word is no number) until the name is free.
std::string MakeUniqueSceneName(const std::string& strBase, const std::vector<std::string>& vTaken);
