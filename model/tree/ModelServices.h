#pragma once
// What the tree model asks of subsystems that sit above it (the scene side's leaf-collision thread
// and occlusion volume, the rule-script engine). The model reaches them only through these small
// interfaces; the subsystem that provides one registers its factory at start-up. Without a factory
// the model runs without the service (no collision pass, no occlusion volume; a rule script is kept
// but not run).

#include "eye/EyeMath.h"
#include "eye/EyePropertyContainer.h"

#include <set>
#include <string>
#include <vector>

class CAssets;
class CSkin;
class CTreeDocument;
class CTreeModel;
class EyeMasterXMLInterface;
class EyePropertyContainer;
struct SAssetMask;
struct STreeImportContext;
struct STreeImportOptions;

// The model's background leaf-collision pass: a thread whose body runs the model's leaf collision
// and whose end is reported back to the model on the GUI thread.
class CModelCollisionThread
{
  public:
    virtual ~CModelCollisionThread();
    // Starts the pass with the priority of the starting thread.
    virtual void Start() = 0;
    virtual bool IsRunning() const = 0;
    // Blocks until the pass has ended (returns at once when it is not running).
    virtual void Wait() = 0;
};

// The model's rule script, the object of the model file's "RuleScript" record (named "Rules"). Its
// properties are the rule parameters the script declares. This class keeps the script text and its
// switch, so that a model's script travels through files and undo unchanged; the rule-script engine
// derives from it to compile and run the script.
class CModelRuleScript : public EyePropertyContainer
{
  public:
    CModelRuleScript();
    ~CModelRuleScript() override;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // The own record: "Script" (text) and "Enabled" (bool).
    void Save(EyeMasterXMLInterface* pXml) override;
    // Reads "Script" (default empty) and "Enabled" (default true); an enabled script is set through
    // SetScript, a disabled one only kept.
    void Load(EyeMasterXMLInterface* pXml) override;
    // Stores the script text; the engine also compiles and runs it.
    virtual void SetScript(const std::string& strScript);

    std::string m_strScript;
    bool m_bEnabled = true;
};

// The occlusion statistics of a set of skins sampled in the model's occlusion volume, 15 floats.
struct SOcclusionStatistics
{
    float m_fMinOpenness = 0.0f;
    float m_fMaxOpenness = 0.0f;
    // The importance measure of the level-of-detail ranking; -1 when the skins have no vertices.
    float m_fMeanOpenness = 0.0f;
    // The average position of the sampled vertices.
    EyeVec3 m_vCentre;
    EyeVec3 m_vOpenDirection;
    EyeVec3 m_vSecondDirection;
    EyeVec3 m_vThirdDirection;
};

// The model's occlusion volume: built from the tree's depth and sampled over skins.
class CModelOcclusion
{
  public:
    virtual ~CModelOcclusion();
    virtual void BuildOcclusionVolume(int nQuality) = 0;
    virtual void ComputeOcclusionStatistics(SOcclusionStatistics& rStatistics,
                                            const std::vector<CSkin*>& vSkins) = 0;
};

// A plain CModelRuleScript for the model.
CModelRuleScript* CreateStoredRuleScript(CTreeModel* pModel);

// The factories of the services; null entries leave the service out. A model asks for its services
// when it is constructed.
struct SModelServiceFactories
{
    CModelCollisionThread* (*m_pfnCreateCollisionThread)(CTreeModel* pModel) = nullptr;
    // Without an engine the model keeps its script in a plain CModelRuleScript.
    CModelRuleScript* (*m_pfnCreateRuleScript)(CTreeModel* pModel) = &CreateStoredRuleScript;
    CModelOcclusion* (*m_pfnCreateOcclusion)(CTreeModel* pModel) = nullptr;
    // The model's asset library: made and deleted with the model, the object its document record
    // stands for, and that record: the library writes and reads its whole own record at the cursor
    // (the "Assets" element), with file names relative to the document's folder.
    CAssets* (*m_pfnCreateAssets)(CTreeModel* pModel) = nullptr;
    void (*m_pfnDeleteAssets)(CAssets* pAssets) = nullptr;
    EyePropertyContainer* (*m_pfnAssetsObject)(CAssets* pAssets) = nullptr;
    void (*m_pfnWriteAssetsXml)(CAssets* pAssets, CTreeDocument& rDocument, EyeMasterXMLInterface& xml,
                                bool bCopyAssets, bool bWriteEngineBlock) = nullptr;
    void (*m_pfnReadAssetsXml)(CAssets* pAssets, CTreeDocument& rDocument, EyeMasterXMLInterface& xml,
                               STreeImportContext* pImport, const STreeImportOptions* pOptions) = nullptr;
    // The library brings the images of the materials changed since the last compute up to date.
    void (*m_pfnUpdateHeightImages)(CAssets* pAssets) = nullptr;
    // CAssets::ApplyLoadedTextures: uploads the material textures the streamer finished (once per
    // render pass, GL context current).
    void (*m_pfnApplyLoadedTextures)(CAssets* pAssets) = nullptr;
    // The unwrapped-texture layout of the model's batches: from the requested texture size, the layout
    // size the grouping of the batches needs and the size it is displayed at. Null: both equal the
    // requested size.
    void (*m_pfnLayoutUnwrap)(CTreeModel* pModel, int32_t nRequested, int32_t& rnLayout, int32_t& rnDisplay) = nullptr;
    // The asset library's built-in textures (CAssets::GetDefaultTexture: 0 white, 1 flat normal).
    uint32_t (*m_pfnGetDefaultTexture)(CAssets* pAssets, int nTexture) = nullptr;
    // CAssets::RemoveCollectionMeshes: true when a mesh was removed.
    bool (*m_pfnRemoveCollectionMeshes)(CAssets* pAssets) = nullptr;
    // CAssets::RemoveUnusedAssets: keeps the assets of the ids given (materials, meshes, displacements,
    // masks) with what those materials bring along, removes the rest.
    void (*m_pfnRemoveUnusedAssets)(CAssets* pAssets, const std::set<int32_t>& setMaterials,
                                    const std::set<int32_t>& setMeshes, const std::set<int32_t>& setDisplacements,
                                    const std::set<int32_t>& setMasks) = nullptr;
    // CAssets::FindMissingMeshFiles: appends the missing files of meshes that are not embedded.
    void (*m_pfnFindMissingMeshFiles)(const CAssets* pAssets, std::vector<std::string>& vMissing) = nullptr;
    // CAssets::GetMask (the library's mask of an id, or null) and CAssets::SampleMask (the mask image at
    // u, v): the nodes' mask tests. Null: no mask is found.
    const SAssetMask* (*m_pfnGetMask)(CAssets* pAssets, int32_t nId) = nullptr;
    float (*m_pfnSampleMask)(const SAssetMask& rMask, float fU, float fV) = nullptr;
    // CAssets::MarkMaterialTexturesDirty for every material of the library: each map is read again
    // before it is next used. Null: nothing is flagged.
    void (*m_pfnMarkAllMaterialMapsForReload)(CAssets* pAssets) = nullptr;
    // CExportManager::IsProgressVisible: an export is writing a model (its progress shows). Null: never.
    bool (*m_pfnIsExportProgressVisible)() = nullptr;
};

// The program-wide factories: the providing subsystems fill their entry during static initialisation.
SModelServiceFactories& GetModelServiceFactories();

// The model's asset library as the object of its document record; null without a library.
EyePropertyContainer* GetAssetsObject(const CTreeModel& rModel);
// The library's own record at the cursor; nothing without a library.
void WriteModelAssets(CTreeModel& rModel, CTreeDocument& rDocument, EyeMasterXMLInterface& xml, bool bCopyAssets,
                      bool bWriteEngineBlock);
void ReadModelAssets(CTreeModel& rModel, CTreeDocument& rDocument, EyeMasterXMLInterface& xml,
                     STreeImportContext* pImport, const STreeImportOptions* pOptions);
// The library's pending material updates, at the start of every compute; nothing without a library.
void UpdateModelHeightImages(CTreeModel& rModel);
// The library's collection meshes removed; false without a library or when none was there.
bool RemoveModelCollectionMeshes(CTreeModel& rModel);
// The library's missing mesh files; none without a library.
void FindModelMissingMeshFiles(const CTreeModel& rModel, std::vector<std::string>& vMissing);
// Every map of every material of the library flagged to be read again; nothing without a library.
void MarkModelMaterialMapsForReload(CTreeModel& rModel);
