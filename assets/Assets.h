#pragma once
// The asset library of one tree model: materials (and material sets), mesh assets, displacement assets
// and masks. The library hands out ids, keeps names unique, maps ids to vector positions and answers
// the lookups generators, panes and exporters make by id. The records are plain values.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeDisplayObject.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetMask.h"
#include "model/graph/GrovixBaseObject.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CTextureStreamer;
struct STextureRequest;
class CTreeDocument;
class CTreeModel;
class QImage;
class EyeMasterXMLInterface;
struct STreeImportContext;
struct STreeImportOptions;

// Four floats in [0, 1] to four bytes (each value x 255 + 0.5, truncated), red in the lowest byte.
uint32_t PackColorRGBA(float fRed, float fGreen, float fBlue, float fAlpha);
// The first three bytes of a packed colour (red lowest), each divided by 255.
EyeVec3 UnpackColorRGB(uint32_t uiColor);
// Slot names of the twelve material maps ("Color" ... "Custom2"); empty outside 0 to 11.
std::string GetMaterialMapName(int nMap);
// Whether the slot's colour is an sRGB colour (Color, Specular, SubsurfaceColor, Custom): its files hold
// sRGB-encoded values that drawing decodes to linear; false outside 0 to 11.
bool IsSrgbMaterialMap(int nMap);
// The text after the last occurrence of the character (empty when it does not occur or ends the text)
// and the text before it (the whole text when it does not occur).
std::string GetSuffixAfterLast(const std::string& strText, char cCharacter);
std::string GetPrefixBeforeLast(const std::string& strText, char cCharacter);
// The first of the three corners that is neither end of the edge; -1 when there is none.
int FindThirdCorner(const int anCorners[3], int nEdgeStart, int nEdgeEnd);
// Bilinear sample of a row-major float image that tiles; u and v wrap into [0, 1).
float SampleImageBilinear(const float* pfImage, int nWidth, int nHeight, float fU, float fV);
// Makes a row-major float image (values 0 to 1) from one channel of an image file: channel 0 the
// average of red, green and blue, 1 red, 2 green, 3 blue, 4 alpha (other codes give 0). With
// fSmooth > 0 the image is first scaled down (no side below 32 pixels) and then blurred with a
// Gaussian of that standard deviation that wraps around the borders. With pAlphaSource the samples
// are that image's alpha channel instead of the file's pixels, at its size. Rows run in storage
// order: the bottom row of a file first, the first scan line of pAlphaSource first. The previous
// array is freed first; on failure (file unreadable without pAlphaSource, a side below 2 pixels)
// the result is false with no array and a size of 0 x 0.
bool LoadGreyImage(float*& rpfImage, int32_t& rnWidth, int32_t& rnHeight, const std::string& strFilename,
                   int nChannel, float fSmooth, const QImage* pAlphaSource);

class CAssets : public EyeDisplayObject
{
  public:
    // Material map slots.
    enum EMaterialMap : int
    {
        eMapColor,
        eMapOpacity,
        eMapNormal,
        eMapGloss,
        eMapSpecular,
        eMapMetallic,
        eMapSubsurfaceColor,
        eMapSubsurfaceAmount,
        eMapAO,
        eMapHeight,
        eMapCustom,
        eMapCustom2,
        eMapCount
    };
    // The six RGBA textures the maps are combined into, pairwise (RGB from the first, alpha from the second).
    enum ECombinedTexture : int
    {
        eTexColorOpacity,
        eTexNormalGloss,
        eTexSpecularMetal,
        eTexSubsurface,
        eTexCustomAO,
        eTexCustom2Height,
        eTexCount
    };

    // Bits of SMaterialMap::m_uiFlags. Bits 0 to 6 are stored; 7 to 9 are working state.
    static constexpr uint32_t c_uiTexEnabled = 1u << 0;
    static constexpr uint32_t c_uiTexToLinear = 1u << 1;
    static constexpr uint32_t c_uiNormalize = 1u << 2;
    static constexpr uint32_t c_uiTexInvert = 1u << 3;
    static constexpr uint32_t c_uiTexInvertRed = 1u << 4;
    static constexpr uint32_t c_uiTexInvertGreen = 1u << 5;
    static constexpr uint32_t c_uiTexInvertBlue = 1u << 6;
    static constexpr uint32_t c_uiRebuild = 1u << 7;
    static constexpr uint32_t c_uiLoadFailed = 1u << 8;
    static constexpr uint32_t c_uiLoadNow = 1u << 9;
    static constexpr uint32_t c_uiStoredFlags = 0x7Fu;

    // A named UV rectangle of a material: four corners, x and y each.
    struct SUVArea
    {
        std::string m_strName;
        float m_afCorners[8] = {};
    };

    // A member of a material set.
    struct SMaterialMember
    {
        int32_t m_nID = -1;
        float m_fWeight = 1.0f;
    };

    // One texture map of a material.
    struct SMaterialMap
    {
        SMaterialMap() = default;
        SMaterialMap(const SMaterialMap&) = default;
        // Copies one map's settings onto another: the colour, file, source, adjustments, image statistics
        // and flag bits 0 to 6; sets the rebuild bit and clears load-failed and load-now. The target keeps
        // its own image size.
        SMaterialMap& operator=(const SMaterialMap& sOther);

        EyeVec3 m_vColor;
        std::string m_strTexFilename;
        int32_t m_nTexSource = 1;
        float m_fTexBrightness = 0.0f;
        float m_fTexContrast = 0.0f;
        float m_fTexSaturation = 0.0f;
        EyeVec3 m_vTexTint;
        float m_fTexMin = 0.0f;
        float m_fTexMax = 1.0f;
        uint32_t m_uiFlags = c_uiTexEnabled | c_uiRebuild | c_uiLoadNow;
        float m_fImageMin = 0.0f;
        float m_fImageMax = 1.0f;
        float m_fImageMean = 0.5f;
        float m_fTexSizeX = 0.0f;
        float m_fTexSizeY = 0.0f;

        // The map's 16 adjustment values for the shaders, four rows of four: the identity when the map
        // is disabled, failed to load or has no file; else scale, contrast, brightness, saturation, tint,
        // range and the invert and to-linear bits. With both flags, row 2 starts with 1.
        void GetShaderAdjustments(float afOut[16], bool bEnable, bool bAlphaPart) const;
    };

    // A displacement asset; also the height image a material makes from its Height map.
    struct SRoughness : SMessageReporterObject
    {
        SRoughness() = default;
        // Copies share the image pointer: the library owns the image once.
        SRoughness(const SRoughness&) = default;
        SRoughness& operator=(const SRoughness&) = default;
        // A move hands the image over: the source keeps none (a removal moves the later records down).
        SRoughness(SRoughness&& sOther) noexcept;
        SRoughness& operator=(SRoughness&& sOther) noexcept;

        std::string m_strName;
        int32_t m_nID = -1;
        std::string m_strFilename;
        int32_t m_nChannel = 0;
        float m_fSmooth = 0.0f;
        float m_fBrightness = 0.0f;
        float m_fContrast = 0.0f;
        bool m_bNormalize = true;
        // Processed image, row-major; owned by the library (freed on removal and clearing).
        float* m_pfImage = nullptr;
        int32_t m_nImageWidth = 0;
        int32_t m_nImageHeight = 0;
    };

    // A material, or a material set when m_bIsGroup is set.
    struct SMaterial : SMessageReporterObject
    {
        // One-sided, id -1, every map enabled without a file, with its slot's defaults.
        SMaterial();
        SMaterial(const SMaterial&) = default;
        // A move hands over everything the material owns (GL textures, height image); the source keeps
        // none. The library moves records when one before them is removed.
        SMaterial(SMaterial&& sOther) noexcept;
        SMaterial& operator=(SMaterial&& sOther) noexcept;
        // Copies every stored field (preview and placeholder too); of each map the values, file,
        // adjustments and image statistics (not the image size) and flag bits 0 to 6, then flags every
        // map for rebuild and immediate load and marks the height image dirty. The target keeps its
        // own GL texture names and sizes and its height image.
        SMaterial& operator=(const SMaterial& sOther);
        // Whether the two render alike (exports merge such materials).
        bool IsEquivalent(const SMaterial& sOther) const;
        // Takes the six GL names and sizes of another material's combined textures (no GL object is
        // made or deleted), so that a copy draws with the source's textures.
        void CopyTextureHandles(const SMaterial& sOther);

        std::string m_strName;
        int32_t m_nID = -1;
        bool m_bTwoSided = false;
        EyeVec3 m_avVariationColors[3];
        float m_fVariationAmount = 0.0f;
        float m_fUnwrapScale = 1.0f;
        std::string m_strUserData;
        EyeBezierSpline m_cSeasonCurve;
        int32_t m_nCutoutMeshID = -1;
        int32_t m_nBackMaterialID = -1;
        float m_fBackSpacing = 0.001f;
        std::vector<int32_t> m_vSupplementalCutoutMeshIDs;
        int32_t m_nUnwrapAction = 0;
        int32_t m_eResolution = 0;
        int32_t m_nAtlas = 0;
        std::string m_strAtlasName;
        std::vector<SUVArea> m_vUVAreas;
        SMaterialMap m_aMaps[eMapCount];
        // GL names of the six combined textures (0: not created) and their pixel sizes.
        uint32_t m_auiTextures[eTexCount] = {};
        EyeVec2 m_avTextureSizes[eTexCount];
        std::vector<uint8_t> m_vPreview;
        int32_t m_nPlaceholderSizeX = 0;
        int32_t m_nPlaceholderSizeY = 0;
        std::vector<uint8_t> m_vPlaceholder;
        uint32_t m_uiPlaceholderSpecularMetal = 0xFFFFFFFFu;
        uint32_t m_uiPlaceholderSubsurface = 0xFFFFFFFFu;
        uint32_t m_uiPlaceholderNormalGloss = 0xFF8080FFu;
        bool m_bIsGroup = false;
        bool m_bOverrideSeason = false;
        std::vector<SMaterialMember> m_vMembers;
        SRoughness m_cHeightDisplacement;
        bool m_bHeightImageDirty = true;
    };

    // A mask asset (declared outside the class so node code can name it without this header).
    using SMask = SAssetMask;

    // A mesh asset: its description with three levels, and the asset's own settings.
    struct SMesh : SMessageReporterObject, SMeshInfo
    {
        SMesh() = default;
        // Copies share the combined-level record: the library deletes it once.
        SMesh(const SMesh&) = default;
        SMesh& operator=(const SMesh&) = default;
        // A move hands the levels' skins and scenes and the combined-level record over.
        SMesh(SMesh&& sOther) noexcept;
        SMesh& operator=(SMesh&& sOther) noexcept;

        int32_t m_nID = -1;
        bool m_bFixWinding = false;
        bool m_bFlipNormals = false;
        bool m_bEmbedded = false;
        // Legacy kind: converted to geometry forces after loading and removed.
        bool m_bCollection = false;
        int32_t m_nCutoutMaterialID = -1;
        int32_t m_nMoreLodsMeshID = -1;
        // The combined levels of a chain of meshes; owned by the library, present only while
        // m_nMoreLodsMeshID is not -1.
        SMeshInfo* m_pMoreLodsInfo = nullptr;
    };

    // A set of assets' ids of each kind.
    struct SUsedAssets
    {
        std::set<int32_t> m_setMaterials;
        std::set<int32_t> m_setMeshes;
        std::set<int32_t> m_setDisplacements;
        std::set<int32_t> m_setMasks;
    };

    // The library of the model (not owned); starts with the mask "Terrain".
    explicit CAssets(CTreeModel* pModel);
    ~CAssets() override;
    CAssets(const CAssets&) = delete;
    CAssets& operator=(const CAssets&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    void Compute() override;
    bool IsModified() const { return m_bModified; }
    CTreeModel* GetTreeModel() const { return m_pModel; }
    // The background loader of this library's material textures.
    CTextureStreamer* GetTextureStreamer() const { return m_pTextureStreamer.get(); }
    // Whether the texture streamer is working, with the part of its queue done into pfProgress.
    bool GetStreamingProgress(float* pfProgress) const;

    // Asset XML ---------------------------------------------------------------------------------------
    // Appends one element per record to the cursor element ("Assets"); the cursor ends where it was.
    // bCollectFiles copies every asset file beside the saved model and stores the bare names;
    // bEmbedAllMeshes writes every mesh with its geometry.
    void WriteAssetsXml(EyeMasterXMLInterface& xml, bool bCollectFiles, bool bEmbedAllMeshes);
    // Reads the children of the cursor element into the library. Without pImport the library is replaced
    // (updated in place during an undo restore); with it the chosen kinds are added under new ids and the
    // context's id maps record file id -> library id. The cursor ends on the section element.
    void ReadAssetsXml(EyeMasterXMLInterface& xml, STreeImportContext* pImport,
                       const STreeImportOptions* pOptions);
    // The document whose folder stored file names are relative to while a write or read runs (null:
    // names are stored as they are); its restore flag selects the in-place undo read.
    void SetFileDocument(CTreeDocument* pDocument) { m_pDocument = pDocument; }
    // The text stored for a file path: relative to the model's folder, or with bCollect the name of a
    // copy beside the model (the path itself then points at the copy). mapCollected: path -> stored name
    // of the files copied by the running write.
    std::string MakeStoredFilename(std::string& strPath, bool bCollect,
                                   std::map<std::string, std::string>& mapCollected);

    // Adding, renaming, removing ------------------------------------------------------------------------
    // Adds a record with the name (made unique) and id (-1: the next free id); answers its index. An id
    // that a record of the kind has already answers that record, renamed when the name differs.
    unsigned AddMask(std::string strName, int32_t nID);
    unsigned AddMaterial(std::string strName, int32_t nID);
    unsigned AddMesh(std::string strName, int32_t nID);
    unsigned AddDisplacement(std::string strName, int32_t nID);
    // The name made unique among the names of the records: a trailing number counted up, else " 2".
    template <class TRecord>
    static std::string MakeUniqueName(std::string strName, const std::vector<TRecord>& vRecords);

    void RemoveMaterial(unsigned nIndex);
    void RemoveMesh(unsigned nIndex);
    void RemoveDisplacement(unsigned nIndex);
    void RemoveMask(unsigned nIndex);
    // Removes every collection mesh and refreshes the model's mesh choices; false (and nothing
    // refreshed) when the library holds none.
    bool RemoveCollectionMeshes();
    // Removes every asset whose id is not in the set of its kind.
    void RemoveUnusedAssets(const SUsedAssets& sUsed);
    // Adds to the used sets what the used materials bring along: a set's members, back materials and
    // cut-out meshes.
    void AddAssetsOfUsedMaterials(SUsedAssets& rUsed) const;
    // Frees every image, skin, scene and combined-level record, then destroys all records.
    void ClearAll();
    void RebuildIndexMaps();

    // Records by index and count ---------------------------------------------------------------------------
    std::vector<SMaterial>& GetMaterials() { return m_vMaterials; }
    std::vector<SMesh>& GetMeshes() { return m_vMeshes; }
    std::vector<SRoughness>& GetDisplacements() { return m_vDisplacements; }
    std::vector<SMask>& GetMasks() { return m_vMasks; }
    const std::vector<SMaterial>& GetMaterials() const { return m_vMaterials; }
    const std::vector<SMesh>& GetMeshes() const { return m_vMeshes; }
    const std::vector<SRoughness>& GetDisplacements() const { return m_vDisplacements; }
    const std::vector<SMask>& GetMasks() const { return m_vMasks; }

    // Lookups by id (null or the neutral result for an unknown id) -----------------------------------------
    SMaterial* GetMaterial(int32_t nID);
    SMesh* GetMesh(int32_t nID);
    SRoughness* GetDisplacement(int32_t nID);
    SMask* GetMask(int32_t nID);
    int GetMaterialIndex(int32_t nID) const;
    int GetMeshIndex(int32_t nID) const;
    int GetDisplacementIndex(int32_t nID) const;
    int GetMaskIndex(int32_t nID) const;
    std::string GetMaterialName(int32_t nID) const;
    // The combined levels when set, else the mesh's own description; stale vertex radii are recomputed.
    SMeshInfo* GetMeshInfo(int32_t nID);
    bool IsMeshCollection(int32_t nID) const;
    int32_t GetBackMaterial(int32_t nID, float& rfSpacing) const;
    float GetMaterialAspect(int32_t nID, int nUvArea) const;
    EyeVec2 GetMaterialMaxMapSize(int32_t nID) const;
    void GetMaterialUvAreas(int32_t nID, std::vector<SUVArea>& vAreas) const;
    // (member id, weight, season curve) of a set's members; a plain material is its own single member.
    void
    GetMaterialSetMembers(int32_t nID,
                          std::vector<std::pair<SMaterialMember, const EyeBezierSpline*>>& vMembers) const;
    void GetCutoutMeshIds(int32_t nID, int32_t nCode, std::vector<int32_t>& vIds) const;
    int32_t ResolveCutoutMesh(int32_t nID, int32_t nCode, int32_t nRunningIndex) const;
    void GetCutoutMeshNames(int32_t nID, std::vector<std::string>& vNames, std::vector<int32_t>& vIds) const;
    EyeBounds GetMaterialCutoutBounds(int32_t nID) const;
    float SampleDisplacement(int32_t nDisplacement, int32_t nMaterial, float fU, float fV) const;
    static float SampleMask(const SMask& sMask, float fU, float fV);
    const SMaterial& GetDefaultMaterial() const { return m_sDefaultMaterial; }
    const SMaterial& GetErrorMaterial() const { return m_sErrorMaterial; }

    // (name, id) lists in library order.
    void GetMaskNames(std::vector<std::pair<std::string, int32_t>>& vList) const;
    void GetMaterialNames(std::vector<std::pair<std::string, int32_t>>& vList) const;
    void GetMeshNames(std::vector<std::pair<std::string, int32_t>>& vList) const;
    void GetDisplacementNames(std::vector<std::pair<std::string, int32_t>>& vList) const;

    // Other operations ------------------------------------------------------------------------------------
    // "mesh name: file" for every level file of a non-embedded mesh that did not load and is missing.
    void FindMissingMeshFiles(std::vector<std::string>& vMissing) const;
    // A material named after the image with its companion maps found by suffix; its id or -1.
    int32_t AddMaterialFromTexture(const std::string& strImagePath, bool bVertexDisplacement);
    static bool FindCompanionMap(const std::string& strImagePath, const std::string& strSuffix,
                                 SMaterial& rMaterial, int nMap, bool bAssign);
    void SetMaterialCutoutMesh(int32_t nMaterial, int32_t nMesh, bool bReorient);
    // The filter of the file dialogs that choose a material's pictures.
    static std::string GetImageFileFilter();
    void MarkMaterialTexturesDirty(int32_t nMaterial);

    // The model's asset choice lists follow the library.
    void RefreshModelChoices();

    // Mesh asset services (MeshAssetServices.cpp) -----------------------------------------------------
    // Per vertex |position| divided by the largest one (left as is when all are 0).
    static void ComputeVertexRadii(SMeshData& rLevel);
    // Makes triangles and quads agree: without bKeepQuads, quads that stand beside triangles are added
    // to the quads paired from the triangles; an empty triangle list is rebuilt from the quads, an
    // empty quad list from the triangles.
    static void SyncTrianglesAndQuads(SMeshData& rLevel, bool bKeepQuads);
    // Pairs triangles sharing an edge into quads, the most rectangular pairs first; an unpaired
    // triangle (a, b, c) becomes the quad (a, b, c, c).
    static void BuildQuadsFromTriangles(SMeshData& rLevel);
    // Rebuilds binormal and tangent from the normal when either is shorter than 0.1; whether it did.
    static bool FillTangentFrame(SMeshVertex& rVertex);
    // Copies the first texture coordinates into the lightmap ones; clears the mesh's lightmap-UV
    // flag when a vertex lies inside another triangle's UV area.
    static void CheckMeshUVOverlap(SMeshInfo& rMesh, int nLevel);
    // Multiplies / divides a level's positions and stored-position box by level 0's original scale
    // (a scale of 0 or one that is not finite changes nothing).
    static void ScaleMeshLevel(SMeshInfo& rMesh, int nLevel);
    static void UnscaleMeshLevel(SMeshInfo& rMesh, int nLevel);
    // Switches a mesh's legacy collection flag: on empties its three levels, off reads them from
    // their files again. Nothing when the flag does not change.
    void SetMeshCollection(SMesh& rMesh, bool bCollection);
    // Rebuilds the combined levels of every mesh with a more-LODs chain (and drops those of meshes
    // without one).
    void BuildMoreLodsMeshes();

    // Mesh file loading (MeshFileLoading.cpp) ----------------------------------------------------------
    // Loads level nLevel (0 to 2, or -1 for all three) of the mesh from its file, or refreshes what an
    // embedded mesh derives from its stored geometry, then orients, cleans, unitizes and attaches leaf
    // references. False when a level that names a file fails (a warning names it) or nLevel is out
    // of range; the other levels are still loaded.
    bool LoadMeshFile(SMesh& rMesh, int nLevel);

    // Material textures (AssetTextures.cpp); GUI thread with a GL context current ------------------------
    // The default textures (made once; InitResources makes them when a context first exists).
    enum EDefaultTexture : int
    {
        eDefaultWhite,
        eDefaultFlatNormal,
        eDefaultWhiteClear,
        eDefaultClearBlack,
        eDefaultBlack,
        eDefaultDarkGrey,
        eDefaultWhiteHalf,
        eDefaultTextureCount
    };
    void InitResources() override;
    uint32_t GetDefaultTexture(int nTexture);
    // A 4 x 4 texture of one colour given as 0xRRGGBBAA, nearest filtering; its GL name.
    static uint32_t CreateSolidTexture(uint32_t uiColor);
    // Rebuilds every combined texture one of whose two maps has the rebuild bit, then clears both bits.
    void UpdateMaterialTextures(SMaterial& rMaterial);
    // Asks the streamer for combined texture k of the material from maps a (RGB) and b (alpha); loads
    // at once when either map has the load-now bit, else shows a placeholder until the images arrive.
    void BuildCombinedTexture(SMaterial& rMaterial, int nCombined, int nRgbMap, int nAlphaMap);
    // Builds at once the Custom2Height texture of every plain material whose height image is due, that
    // has a Height picture and no such texture yet, when a GL context is or can be made current;
    // without one the first draw builds it. Runs before the height images are made, since geometry
    // reads them before anything is drawn.
    void BuildHeightTextures();
    // Uploads a finished request into combined texture k of the material with all its levels.
    void UploadCombinedTexture(SMaterial& rMaterial, const STextureRequest& rRequest);
    // Takes every request the streamer finished and uploads those whose material still exists and
    // waits for them; frees the pixels of all. The model calls it once per render pass.
    void ApplyLoadedTextures();
    // The map pair of a combined texture (RGB map, alpha map).
    static void GetCombinedMaps(int nCombined, int& rnRgbMap, int& rnAlphaMap);

    // Images of masks, displacements and materials' Height maps (AssetImages.cpp) -------------------------
    // The mask's file channel as its image, unsmoothed; false (and no image) when the file cannot be read.
    bool LoadMaskImage(SMask& rMask);
    // The displacement's file channel, smoothed, then brightness and contrast applied and, with
    // m_bNormalize, stretched to [0, 1] (unless its range is 0.001 or less); false (no image) when the
    // file cannot be read.
    bool ProcessDisplacementImage(SRoughness& rDisplacement);
    // Rebuilds the height image of every material marked dirty from its Height map's combined texture
    // and clears the mark, also when the image cannot be made. Needs the GL context when a texture exists.
    void UpdateHeightImages();
    // Reads the alpha channel of the texture (the Height map in its combined texture), applies the Height
    // map's adjustments and makes the target's image from it with the target's smoothing. False, and the
    // target without image, when the texture is 0, its alpha is not 8 bits or OpenGL reports an error.
    bool BuildHeightImage(uint32_t uiTexture, const SMaterialMap& rHeightMap, SRoughness& rTarget);

    // The largest side of a combined texture whose material leaves the size to the application (its
    // resolution code 0): the user's "Max texture resolution" preference, 2048 until it is set. Values
    // are kept between 16 and 16384.
    static void SetTextureSizePreference(int32_t nTexels);
    static int32_t GetTextureSizePreference();
    // Flags every material's textures for rebuilding, as after a change of the size preference.
    void MarkAllMaterialTexturesDirty();

    // Anisotropic filtering of the material textures: level 0 (none) to 4 (x16, the start), set by
    // the tree window (SetTextureAnisotropyLevel); the flag marks a change that the uploaded textures
    // take at the next render pass (ApplyTextureSettings).
    int32_t m_nAnisotropyLevel = 4;
    bool m_bTextureSettingsChanged = false;

  private:
    // Removes the records whose ids are not in the set of their kind; the index maps stay to be rebuilt.
    void RemoveAssetsOutside(const SUsedAssets& sKeep);
    template <class TRecord>
    unsigned AddRecord(std::vector<TRecord>& vRecords, int32_t& rnCounter, std::string strName, int32_t nID);
    // Releases what the library owns of a mesh level / a mesh.
    static void ReleaseMeshLevels(SMesh& sMesh);
    // After a mesh left: cut-out references to meshes that no longer exist become -1.
    void ClearStaleCutoutReferences();

    // XML parts (AssetXml.cpp, MeshAssetXml.cpp).
    void WriteMaterialXml(EyeMasterXMLInterface& xml, SMaterial& sMaterial, bool bCollectFiles,
                          bool bSavingToFile, std::map<std::string, std::string>& mapCollected);
    void WriteMeshXml(EyeMasterXMLInterface& xml, SMesh& sMesh, bool bCollectFiles, bool bEmbedAllMeshes,
                      std::map<std::string, std::string>& mapCollected);
    void ReadMaterialXml(EyeMasterXMLInterface& xml, SMaterial& sMaterial);
    void ReadMeshXml(EyeMasterXMLInterface& xml, SMesh& sMesh);
    std::string ReadFilename(EyeMasterXMLInterface& xml, const char* szKey,
                             const std::string& strDefault) const;
    std::string AbsolutePath(const std::string& strStored) const;
    // The path relative to the model's folder, or "*" + the path where a relative name would not read
    // back as this file.
    std::string StoredRelativePath(const std::string& strPath) const;

    CTreeModel* m_pModel = nullptr;
    std::unique_ptr<CTextureStreamer> m_pTextureStreamer;
    uint32_t m_auiDefaultTextures[eDefaultTextureCount] = {};
    CTreeDocument* m_pDocument = nullptr;
    bool m_bModified = false;
    std::vector<SMaterial> m_vMaterials;
    std::map<int32_t, int> m_mapMaterialIndices;
    SMaterial m_sErrorMaterial;
    SMaterial m_sDefaultMaterial;
    std::vector<SMesh> m_vMeshes;
    std::map<int32_t, int> m_mapMeshIndices;
    std::vector<SRoughness> m_vDisplacements;
    std::map<int32_t, int> m_mapDisplacementIndices;
    std::vector<SMask> m_vMasks;
    std::map<int32_t, int> m_mapMaskIndices;

    // Process-wide id counters, one per kind; they never decrease.
    static int32_t s_nNextMaterialID;
    static int32_t s_nNextDisplacementID;
    static int32_t s_nNextMeshID;
    static int32_t s_nNextMaskID;
    static int32_t s_nTextureSizePreference;
};

// Prepares drawing with a material: its combined textures on units 0 to 5 (the error material's while
// one of its maps failed to load; the default material's and the default textures for an id the
// library does not hold), face culling by its sidedness, and its values and map adjustments in the
// shader constant block. GUI thread, GL context current.
void SetMaterialShaderParameters(CAssets* pAssets, int32_t nMaterial);
// The same for geometry drawn without a material: the default textures and neutral values.
void SetDefaultShaderParameters(CAssets* pAssets);
// sRGB to linear (IEC 61966-2-1).
float SrgbToLinear(float fValue);
