#pragma once
// CTreeGeometryUSDExporter: an export run as one USD stage (a ".usda" text layer, also under the
// extension ".usd"): one prim per exported object (meshes with points, topology, normals, primvars,
// material subsets and bindings; scopes otherwise), branch spines as curves, leaf references as
// point instancers over hidden leaf prototype meshes, and UsdPreviewSurface materials with their
// texture networks; animation frames become time samples. The material file ".gxmat" is written
// beside it. Registered under "usd" in the mesh registry.
// CTreeGeometryUSDGameExporter: the game variant, registered under "usd" in the game registry: the
// levels of detail (and the billboard) as sibling prims, static geometry, RGBA vertex colours, the
// hierarchy primvars always, materials fed by packed textures and the game material file ".gxgmat".

#include "export/TreeGeometryExporter.h"
#include "eye/EyeMath.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class CNode;
class CUsdPrim;
class CUsdStage;
struct SExportBatch;
struct SExportHierarchy;
struct SExportMaterial;
struct SPackedTexture;

// One exported portion of the tree (a node's share or a scene object), as the hierarchy primvars index it.
struct SUsdHierarchyRecord
{
    int m_nIndex = -1;
    int m_nLevel = -1;
    std::string m_strPath;
    std::string m_strSpine;
    // Row order; rows 0 to 2 the frame's axes, row 3 the position.
    double m_adAnchor[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// A surface input fed by channels of a packed texture: the input's name and value type, and the
// texture reader's output ("rgb", "r", "g", "b" or "a").
struct SUsdPackedChannel
{
    std::string m_strInput;
    std::string m_strType;
    std::string m_strChannel;
};

// Material id, mesh asset id and level of detail of a leaf prototype; ordered field by field.
using TUsdLeafMeshKey = std::tuple<int, int, int>;

class CTreeGeometryUSDExporter : public CTreeGeometryExporter
{
  public:
    CTreeGeometryUSDExporter();
    virtual ~CTreeGeometryUSDExporter();

    bool IsGame() override { return false; }
    std::string GetExtension() override { return "usd"; }
    std::string GetDescription() override { return "  Universal Scene Description"; }
    bool SetupGameDialog(CExportMeshDialogGame&) override { return true; }
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return 4; }
    bool UsesEngineGrouping() override { return false; }
    bool WritesMaterialFile() override { return !IsGame(); }
    bool Export(CExportContext* pContext, const std::string& strPath) override;

    // One export run; true when the stage (and the material file) were written and not cancelled.
    virtual bool ExportStage();
    // The record of a batch's portion (pBatch given) or of a node (pNode given, batch number 0), its parents'
    // records first; names are unique over the run through the name counts.
    void AddHierarchyRecord(CNode* pNode, const SExportBatch* pBatch, std::map<std::string, int>& rmapNames);
    // One object of the export hierarchy and its subtree for the current frame.
    void ExportObject(const SExportHierarchy& rObject, const std::string& strParentPath);
    // The materials under strRoot + "/Materials"; false when the run must fail.
    virtual bool ExportMaterials(const std::string& strRoot);
    // One UsdPreviewSurface input from material map nSlot (0 albedo, 1 opacity, 2 normal, 3 gloss).
    void ExportTextureInput(const SExportMaterial& rMaterial, int nSlot, const std::string& strMaterialPath,
                            const std::string& strInput, CUsdPrim& rSurface, CUsdPrim& rReader);
    // The leaf prototype meshes under strRoot + "/LeafMeshes".
    void ExportLeafMeshes(const std::string& strRoot);

    // The path with the extension of its file name (not of a folder) replaced by strExtension (".gxmat").
    static std::string SiblingFilePath(const std::string& strPath, const std::string& strExtension);
    // A text made a valid prim name: characters other than letters, digits and "_" become "_"; a
    // leading digit or an empty text gets a leading "_".
    static std::string ValidPrimName(const std::string& strName);
    // A mesh asset's name for prim names: white space becomes "_", runs of it (or white space after
    // a "_") give none more.
    static std::string MeshAssetName(const std::string& strName);
    // The orientation of a leaf reference as a quaternion (real, i, j, k) rounded to half
    // precision: the rotation about the axis (as stored) by the angle in degrees, then the 3x3
    // export transform (row-major, row vectors), its rotation extracted.
    static void LeafOrientation(const EyeVec3& vAxis, float fDegrees, const float afTransform[9],
                                float aq[4]);
    // A float rounded to the nearest half-precision value.
    static float RoundToHalf(float f);
    // "{x, y, z}" as %g gives it, locale-independent.
    static std::string SpineItem(const EyeVec3& v);

  protected:
    explicit CTreeGeometryUSDExporter(bool bRegister);
    void ResetExport();
    // The stage's metadata (custom layer data with the tree information, up axis, metres per unit,
    // time codes when animated).
    void WriteStageMetadata(bool bTime);
    void BuildHierarchyRecords();
    // The numbered record of a key; a key without a record of its own gets the shared entry of the
    // portions without one (empty path, identity anchor, no spine, level -1).
    SUsdHierarchyRecord& RecordFor(uintptr_t uiKey);
    // The record paths, anchors and spine texts into every prim that indexes them, once all frames
    // have given their faces.
    void WriteHierarchyArrays();
    // The prim name of a material id, valid and unique over the run.
    std::string MaterialPrimName(int nId);
    // The prim name of an object under its parent path, valid and unique among its siblings.
    std::string ObjectPrimName(const std::string& strParentPath, const std::string& strName);
    void BindMaterial(CUsdPrim& rPrim, int nMaterialId);
    // The leaf instancer and the spine curve of an object, their positions relative to vOrigin: the
    // absolute position that the object's prim places its contents at.
    void WriteLeafReferences(const SExportHierarchy& rObject, const std::string& strPath,
                             const EyeVec3& vOrigin);
    // The object's spine curve at strSpine, its points relative to vOrigin (the origin of the frame
    // the curve stands in).
    void WriteSpine(const SExportHierarchy& rObject, const std::string& strSpine, const EyeVec3& vOrigin);
    // The four arrays of an instancer (value texts) at a time code.
    void WriteLeafReferenceArrays(CUsdPrim& rInstancer, const std::string& strPositions,
                                  const std::string& strScales, const std::string& strOrientations,
                                  const std::string& strIndices, double dTime);
    // A growth frame in which the instancer holds no leaves: its arrays are empty at this time.
    void WriteEmptyLeafReferences(const std::string& strInstancer);
    // A growth frame in which the mesh at strPath has no geometry: its arrays are empty at this time.
    void WriteEmptyFrame(CUsdPrim& rMesh, const std::string& strPath);
    // Empties the sampled arrays of a spine curve at the current growth frame.
    void WriteEmptySpine(const std::string& strSpine);
    // Texture shader for one packed output (game) and the surface inputs its channels feed (see
    // PackedChannels), except inputs already in rsetWired, which gets the ones connected here; the
    // words of the suffix that feed nothing are added to rvUnwired.
    void ExportPackedTexture(const std::string& strMaterialPath, const std::string& strName,
                             const std::string& strSuffix, int nMipmapMode, const SPackedTexture& rTexture,
                             CUsdPrim& rSurface, CUsdPrim& rReader, std::set<std::string>& rsetWired,
                             std::vector<std::string>& rvUnwired);
    double PointTime();
    double TopologyTime();
    bool TopologySkipped() const;

    bool m_bRegistered = false;
    std::string m_strPath;
    int m_nFrame = 0;
    std::unique_ptr<CUsdStage> m_pStage;
    std::vector<float> m_vPositions;
    std::vector<float> m_vPrevious;
    std::vector<float> m_vSpinePositions;
    // The absolute position that the prim of the object being written sits in: the position of the
    // nearest mesh above it (a scope moves nothing), the origin at the root and under growth.
    EyeVec3 m_vParentOrigin;
    // Where the current object's spine curve goes: the nearest prim above it that neither is nor lies
    // in a mesh (empty at the root), and the origin of that prim's frame.
    std::string m_strSpineHome;
    EyeVec3 m_vSpineHomeOrigin;
    // Prim paths defined so far (first visits).
    std::set<std::string> m_setPrims;
    // The object prims that are meshes, and the subset paths of each.
    std::set<std::string> m_setMeshes;
    std::map<std::string, std::set<std::string>> m_mapMeshSubsets;
    // The object prims the current frame has visited.
    std::set<std::string> m_setVisited;
    std::map<uintptr_t, SUsdHierarchyRecord> m_mapHierarchy;
    // The keys of the records in the order they were made.
    std::vector<uintptr_t> m_vHierarchyKeys;
    std::vector<std::string> m_vHierarchyPaths;
    std::vector<std::string> m_vGeometryTypeNames;
    std::vector<double> m_vAnchors;
    std::vector<std::string> m_vSpines;
    // The entry of the portions without a record, -1 until one is met.
    int m_nUnrecordedIndex = -1;
    // The prims that hold the record arrays.
    std::set<std::string> m_setHierarchyPrims;
    std::map<TUsdLeafMeshKey, std::string> m_mapLeafMeshes;
    std::map<TUsdLeafMeshKey, int> m_mapLeafMeshIndices;
    // The prototype path of each key, unique over the run.
    std::map<TUsdLeafMeshKey, std::string> m_mapLeafMeshPaths;
    std::set<std::string> m_setLeafMeshPaths;
    // The leaf instancers defined so far.
    std::set<std::string> m_setInstancers;
    // The spine curves defined so far: object prim path -> the path of its curve, which stands beside
    // the object's prim (a curve inside a mesh prim is no valid stage).
    std::map<std::string, std::string> m_mapSpines;
    // Material id -> material prim path.
    std::map<int, std::string> m_mapMaterials;
    std::map<int, std::string> m_mapMaterialNames;
    std::set<std::string> m_setMaterialNames;
    std::map<std::string, std::string> m_mapObjectNames;
    std::set<std::string> m_setObjectPaths;
    std::set<TUsdLeafMeshKey> m_setMissingLeafMeshes;
    uint32_t m_nProgress = 0;
    // Set by a material step that failed: the run stops and reports failure.
    bool m_bMaterialsFailed = false;
};

class CTreeGeometryUSDGameExporter : public CTreeGeometryUSDExporter
{
  public:
    CTreeGeometryUSDGameExporter();
    ~CTreeGeometryUSDGameExporter() override;

    bool IsGame() override { return true; }
    std::string GetDescription() override { return " Universal Scene Description"; }
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override;
    // The game material file and the packed textures.
    std::vector<std::string> CompanionFiles(CExportContext& rContext, const std::string& strPath) override;
    bool ExportStage() override;
    bool ExportMaterials(const std::string& strRoot) override;

    // The surface input a packed output's suffix feeds ("_Normal" -> "normal", "_Color" ->
    // "diffuseColor" ...), with its value type; empty when the suffix names no UsdPreviewSurface input.
    static std::pair<std::string, std::string> SurfaceInputOfSuffix(const std::string& strSuffix);
    // The surface inputs a packed output feeds, channel by channel. A suffix that names one input as a
    // whole feeds it ("rgb", or "r" for a value); otherwise its words, split at non-alphanumeric
    // characters, take the channels in turn ("_AO_Roughness_Metallic_Height": occlusion r, roughness
    // g, metallic b), a colour or normal word the first three. Mipmap mode 1 (alpha is opacity) makes
    // an alpha that no word claims the opacity. Words that feed nothing are added to rvUnwired.
    static std::vector<SUsdPackedChannel> PackedChannels(const std::string& strSuffix, int nMipmapMode,
                                                         std::vector<std::string>& rvUnwired);

  protected:
    explicit CTreeGeometryUSDGameExporter(bool bRegister);
    // Packs the material's textures: one record per output and its suffix; false when packing failed.
    virtual bool PackMaterialTextures(SExportMaterial& rMaterial, std::vector<SPackedTexture>& rvTextures,
                                      std::vector<std::string>& rvSuffixes);
    // Set when only the billboard was asked for and none was made.
    bool m_bNoBillboard = false;
};
