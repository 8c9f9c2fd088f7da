#pragma once
// CExportContext: one export run of one tree model. It holds a copy of the options, the axis and
// scale transform derived from them, every batch the nodes contribute at every level of detail, the
// bones and collision objects, the materials in use and the object tree built from the batches.
// Nodes fill it through CNode::CollectExportBatches; the exporters read it.

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportHierarchy.h"
#include "export/context/ExportOptions.h"
#include "export/context/UnwrapLayout.h"
#include "model/tree/WindState.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// strStem + strEnding, or when rsetTaken holds it already the stem counted on before the ending
// ("Bark_2_Mat", "Bark_3_Mat" ...) until the name is free; the answer is added to rsetTaken. The one
// rule by which exports keep the names of a file apart.
std::string TakeUniqueExportName(const std::string& strStem, const std::string& strEnding,
                                 std::set<std::string>& rsetTaken);

class CTexturePrefetch;
class CTreeModel;
class EyeXMLStreamWriter;
struct SBone;

// One output slot of texture packing: whether it holds an output, its texture file, or the plain
// colour the slot stands for.
struct SPackedTexture
{
    bool m_bUsed = false;
    std::string m_strFile;
    float m_vColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A float image handed between the steps of map baking: row after row from the bottom row, m_nChannels
// floats per pixel (red first), values nominally 0..1.
struct SMapImage
{
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nChannels = 0;
    std::vector<float> m_vTexels;
};

// The run's own copy of a library material. The export name replaces the library name once
// (m_bExportNamed); the map files keep the library names in m_astrSourceFiles.
struct SExportMaterial : CAssets::SMaterial
{
    SExportMaterial() = default;
    explicit SExportMaterial(const CAssets::SMaterial& sSource) : CAssets::SMaterial(sSource) {}
    bool m_bExportNamed = false;
    std::array<std::string, CAssets::eMapCount> m_astrSourceFiles;
};

class CExportContext
{
  public:
    // A run for the model (may be null in tests of the writers) with a copy of the options; builds the
    // axis, flip, scale and unit transform.
    CExportContext(CTreeModel* pModel, const SExportOptions& sOptions);
    ~CExportContext();
    CExportContext(const CExportContext&) = delete;
    CExportContext& operator=(const CExportContext&) = delete;

    // Collection ------------------------------------------------------------------------------------
    // Appends a batch of the current level of detail: whole-skin ranges are resolved, a batch with
    // fewer than 3 triangle indices is dropped, and blend geometry is kept, cleared or split into a
    // blend copy as the options ask.
    void AddBatch(const SExportBatch& sBatch);
    // Records one bone of a branch-type node; a later bone with the same id replaces the earlier one.
    void AddBone(const SBone& sBone, CNode* pNode);
    void AddCollisionObject(const SExportCollisionObject& sObject);
    // Empties the per-run collections (with bFull also the materials) and deletes the temporary files.
    void Reset(bool bFull);

    // Materials (their own file) -------------------------------------------------------------------
    // Copies the material (and blend material) of every batch into m_mapMaterials, from pSource when
    // given (which must hold every id), else from the model's asset library; splits colour variants;
    // ends with IndexMaterialsByName.
    void CollectMaterials(const std::map<int32_t, CAssets::SMaterial>* pSource);
    // Copies one source material into m_mapMaterials under nId, with its colour variants when the
    // options split them (else without variation); an entry already under nId stays.
    void AddCollectedMaterial(int32_t nId, const CAssets::SMaterial& rSource);
    // Map images (ExportMapImages.cpp) --------------------------------------------------------------
    // One 3-channel image per requested map, all of one common size, with the map's adjustments baked
    // in; a map without an image gets its constant colour when bAllowMissing, else the result is false.
    bool LoadMaterialMaps(const CAssets::SMaterial& rMaterial, const std::vector<int>& vMaps,
                          bool bAllowMissing, std::vector<SMapImage>& rImages);
    // RGBA image: RGB of map A, alpha the first channel of map B, at the larger size of the two.
    bool BakeMapPair(const CAssets::SMaterial& rMaterial, int nMapA, int nMapB, bool bAllowMissing,
                     SMapImage& rImage);
    // Texture files of baked maps (MaterialFile.cpp):
    // writes one baked image to strPath in the format its extension names: 8 bits per channel (one grey
    // channel when bSingleChannel; colour maps encoded from linear to sRGB), float for EXR, always RGBA
    // for DDS. nMode is the mipmap mode handed to SaveTextureImage. False when the format cannot be
    // written or the save fails; then nothing is left under strPath.
    bool WriteMapImage(const std::string& strPath, bool bSingleChannel, const SMapImage& rImage,
                       bool bColorMap, SExportTextureMap& rRecord, int nMode);
    // Gives map nMap of an export copy its exported file name and, unless writing is skipped, bakes and
    // writes its texture into strFolder (ending in a separator). A colour variant names its base
    // material's file for maps other than the colour ones and writes nothing. False when the map's
    // image cannot be loaded (the name then stays) or the texture cannot be written.
    bool ExportMaterialMap(CAssets::SMaterial& rMaterial, int nMap, const std::string& strFolder,
                           SExportTextureMap& rRecord);
    // Gives the copies their export names once and rebuilds m_mapMaterialsByName. The names are unique
    // in the file: a copy (in id order) whose name an earlier one has is counted on before its "_Mat"
    // ending ("Bark_Mat", "Bark_2_Mat" ...), so that no material and no texture file named after it
    // takes another one's place.
    void IndexMaterialsByName();
    // Puts back the library resolutions a bake changed.
    void RestoreMaterialResolutions();
    // The game material file: opens it (header and the "Materials" element with the count of the
    // materials the game writers export and the packing name); false when it cannot be created.
    bool WriteGameMaterialFileHeader(EyeXMLStreamWriter& rWriter, const std::string& strPath);
    // One complete "Material" element with a "Map" per used packed texture.
    void WriteGameMaterial(EyeXMLStreamWriter& rWriter, const CAssets::SMaterial& rMaterial,
                           const std::vector<SPackedTexture>& vTextures, bool bBillboard);
    // Whether a game export writes the material (billboard materials only with billboards, others
    // unless only the billboard is exported).
    bool IsGameMaterialExported(const CAssets::SMaterial& rMaterial) const;

    // Object tree (their own files) ------------------------------------------------------------------
    // Builds the object tree under m_sRoot from the batches.
    void BuildObjectHierarchy();
    // Whether the batch is written as a leaf reference: leaf references are asked for and it is a leaf
    // placed from a mesh asset. Card leaves (no mesh asset) stay in the object's mesh.
    bool IsLeafReference(const SExportBatch& rBatch) const;
    // Numbers, adjusts and finishes the object and its subtree for the writers.
    void FinishObject(SExportHierarchy& rObject, const EyeVec3& vParentPivot);
    // Bones into the export's axes (radii scaled too when asked), each linked to its parent; a bone
    // whose parent was not collected becomes a root bone.
    void TransformAndLinkBones(bool bScaleRadii);
    // Counts the objects under m_sRoot, the root included, into m_nNumObjects.
    void CountHierarchyNodes();
    int GetLightmapResolution() const { return m_nLightmapResolution; }
    // Lightmap coordinates (LightmapUVs.cpp): groups the level-0 batches by material, geometry type and
    // node, packs one region per group into a square of rnResolution texels (which may grow) and writes
    // every batch's coordinates into its skin's side records and the model's lightmap lists.
    void GroupBatchesForUnwrap(int32_t& rnResolution);

    // The run -------------------------------------------------------------------------------------------
    // Names the root after the file, builds and finishes the object tree, moves bones and collision
    // objects into the export's axes and hands the context to the exporter registered for the path's
    // extension; false when none is registered or the exporter fails.
    bool Export(const std::string& strPath);
    // Game writers: keeps the level-of-detail objects the options' mode asks for (mode 0 the first,
    // mode 3 the last, else all) and recounts the objects.
    void KeepExportedLevelsOfDetail();
    // Game exports: packs the vertex colours of the object and its subtree from the options' selectors.
    void PackVertexColors(SExportHierarchy& rObject);

    // "." and the texture save format in lower case (".png", ".tif").
    std::string GetTextureExtension() const;

    // Transform helpers: a position or direction as a row vector times m_afTransform, and a direction
    // transformed and normalised (a zero vector stays zero).
    EyeVec3 TransformPosition(const EyeVec3& v) const;
    EyeVec3 TransformDirection(const EyeVec3& v) const;
    // Animated writers call this before each frame they write: a growth animation recomputes and
    // recollects the tree at the timeline's frame and moves the timeline on. True while another frame
    // follows. (Wind animations step their wind states with the wind-frame operations.)
    bool AdvanceAnimationFrame();
    // Wind animation (ExportWindFrames.cpp) ---------------------------------------------------------
    // Prepares an animation before its first frame: growth animations start the timeline at 0; wind
    // animations copy the model's wind state, set its strength (or follow the timeline's wind curve)
    // and warm it up for fWarmUpA + fWarmUpB seconds; looping ones also keep the loop state that the
    // last fifth blends into. True when an animation (growth or wind) is on.
    bool BeginWindAnimation(float fWarmUpA, float fWarmUpB);
    // The moved positions (x, y, z per point, model space) of the object's points for the current
    // frame: nKind 0 every vertex, 1 the vertices of its index list, 2 its spine points. nThreads <= 0
    // uses every processor. pPrevious, when given, receives the positions one frame earlier. In the
    // last fifth of a looping animation the running frame is cross-faded into the loop state's.
    // The visual-effects, legacy and Lumberyard modes move the points; the runtime mode (6) and no wind
    // leave them at rest, as do spine points in the legacy and Lumberyard modes. Always true.
    bool ComputeWindFrame(int nKind, const SExportHierarchy& rObject, int nThreads,
                          const float afInstance[12], std::vector<float>& rPositions,
                          std::vector<float>* pPrevious);
    // The same for one given wind state, which is not changed.
    bool EvaluateWindForSource(const SWindState& rState, int nKind, const SExportHierarchy& rObject,
                               int nThreads, const float afInstance[12], std::vector<float>& rPositions,
                               std::vector<float>* pPrevious);
    // The loop cross-fade weight at animation time x of length L: 1 / (1 + e^-(12 (x - 0.8 L) / 0.2 L - 6)).
    static float WindLoopWeight(float x, float fLength);
    // positions = (1 - w) positions + w A, and the same for previous with B when given.
    static void BlendWindFrames(size_t n, float w, std::vector<float>& rPositions,
                                std::vector<float>* pPrevious, const std::vector<float>& rA,
                                const std::vector<float>* pB);
    // The wind part of a frame step; true while another frame follows (without growth).
    bool AdvanceWindFrame();

    // The wind object's bend detail: detail frequency, branch amplitude and edges amplitude (0 without
    // a wind object); a null pointer skips its value.
    void GetBendDetail(float* pFrequency, float* pBranchAmplitude, float* pLeafAmplitude);
    // The wind mode the vertices' wind data is laid out for.
    int GetWindMode() const { return m_nWindMode; }

    // Data ------------------------------------------------------------------------------------------
    SExportOptions m_sOptions;
    // The running wind simulation of an animation, the loop state it blends into at the end, the
    // simulation time at which the animation starts, and whether the timeline's curve sets the strength.
    SWindState m_sWindRunning;
    SWindState m_sWindLoop;
    float m_fWindStartTime = 0.0f;
    bool m_bWindTimelineDriven = false;
    // Set when a picture the export needs (the billboard images) could not be rendered because its
    // programs failed to build: the export then fails instead of writing a file without them.
    bool m_bRenderingFailed = false;
    // Scratch positions of the loop blend, kept between frames.
    std::vector<float> m_vWindBlendA;
    std::vector<float> m_vWindBlendB;
    // Row-major 3 x 3 transform of positions and directions (v' = v . M, no translation).
    float m_afTransform[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    uint32_t m_nNumObjects = 0;
    int32_t m_nNumPolygons = 0;
    uint32_t m_nFrame = 0;
    int32_t m_nNumFrames = 1;
    SExportHierarchy m_sRoot;
    std::map<int32_t, SExportMaterial> m_mapMaterials;
    std::map<std::string, SExportMaterial*> m_mapMaterialsByName;
    std::map<uint32_t, SExportBone> m_mapBones;
    std::vector<SExportCollisionObject> m_vCollisionObjects;
    CTreeModel* m_pModel = nullptr;
    std::vector<SExportBatch> m_vBatches;
    // Wind mode of the exported tree (its model's wind state at construction; 9 none).
    int m_nWindMode = 9;
    // Unwrap and lightmap groups of the run, and the atlas pages: page index by atlas name, atlas name by
    // material id.
    TUnwrapGroups m_mapUnwrapGroups;
    std::map<std::string, int32_t> m_mapAtlasIndexByName;
    std::map<int32_t, std::string> m_mapAtlasNameByMaterial;
    // The user's unwrap choices the layout read (the vertex writers read the same copy).
    SUnwrapSettings m_sUnwrapSettings;
    std::map<int32_t, uint8_t> m_mapUnwrapMaterials;
    std::string m_strUnwrapName;
    std::vector<std::string> m_vTemporaryFiles;
    uint8_t m_bTexturePackingActive = 0;
    // Map textures are left under their temporary names (TemporaryPathFor) for a later export to take
    // over: set only in the context of textures written ahead of their export.
    uint8_t m_bKeepTexturesTemporary = 0;
    // Textures of this export begun early (not owned); the first material file takes them over.
    CTexturePrefetch* m_pTexturePrefetch = nullptr;
    int32_t m_nLightmapResolution = 0;
    // A "Save Image" bake of one node (or of a branch-mesh node and its stitches): the images go where
    // the user chose, in the options' texture format, placed by the side records' coordinates.
    uint8_t m_bBakeSingleNode = 0;
    uint8_t m_bBakeBranchMesh = 0;
    EyeVec2 m_vBakeImageSize;
    // Images the unwrapped-texture renderer wrote in this context (a bake that wrote none failed).
    int32_t m_nUnwrapImagesWritten = 0;
    // Progress of the unwrapped-texture renderer: steps done and the steps of the whole run.
    int32_t m_nUnwrapStep = 0;
    int32_t m_nUnwrapStepTotal = 0;
    int32_t m_nNumUdimTiles = 0;
    std::map<int32_t, int32_t> m_mapMaterialRemap;
    std::vector<SExportTextureMap> m_vTextureFiles;
    std::map<int32_t, int32_t> m_mapSavedResolutions;
    // The light's ambient-occlusion brightness, contrast, minimum and maximum, and its ground effect
    // (strength, unused, start height, height range); neutral until the run takes the light's.
    std::array<float, 4> m_afAmbientOcclusionAdjust = {0.0f, 1.0f, 0.0f, 1.0f};
    std::array<float, 4> m_afGroundEffect = {1.0f, 0.0f, 0.0f, 1.0f};
    // The three reference lightmap coordinates the billboard cards' lightmap coordinates blend
    // (set by the unwrapped-texture layout).
    std::array<EyeVec2, 3> m_avLightmapReferenceUVs = {};
};
