#pragma once
// CKnotNode: knot holes on the surface of the parent, node kind "Knot". A knot is made of three parts,
// the outer bulge rising out of the parent surface, the inner slope from its rim into the hole and the
// core closing the hole; each part takes its size, shape, noise, texture and ring settings from the
// kind's records below.
//
// The CNode operations the kind answers itself are marked override under their CNode names.

#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Node.h"
#include "model/graph/SpineAttachment.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGradientNoise;
struct SManipulator;

// One ring of a knot part while it is built: a vertex and its side record per slice.
struct SKnotRing
{
    std::vector<SSkinVertex> m_vVertices;
    std::vector<SSkinVertexExtra> m_vExtras;
};

// The geometry of one level of detail: the three part skins, the removed flag and, on a parent whose
// surface is cut into texture tiles, one skin per tile of each part (the outer tiles with the
// material of their tile).
struct SKnotLodGeometry
{
    CSkin m_cOuter;
    CSkin m_cInner;
    CSkin m_cCore;
    bool m_bRemoved = false;
    std::vector<std::unique_ptr<CSkin>> m_vOuterTiles;
    std::vector<SMaterialCandidate> m_vOuterTileMaterials;
    std::vector<std::unique_ptr<CSkin>> m_vInnerTiles;
    std::vector<std::unique_ptr<CSkin>> m_vCoreTiles;

    // Resets the three skins (the tiles stay).
    void ResetSkins();
};

// What a knot keeps while timeline growth is on: its full-grown place, the parent's growth fraction,
// whether the knot is shown and the parent's motion words written into the vertices of growth steps.
struct SKnotGrowthState
{
    float m_fStartPercent = 0.0f;
    float m_fAnglePercent = 1.0f;
    float m_fGrowthFraction = 0.0f;
    bool m_bShown = false;
    float m_afGrowthData[3] = {};
};

// The knot's property values turned into lengths for one pass. The radii are fractions of the parent's
// circumference, the offsets lengths along the surface normal.
struct SKnotShape
{
    float m_fOuterSize = 0.0f;
    float m_fOuterOffset = 0.0f;
    float m_fOuterScale = 1.0f;
    float m_fLip = 0.0f;
    float m_fRotation = 0.0f;
    float m_afOuterNoise[4] = {};
    float m_fInnerSize = 0.0f;
    float m_fInnerScale = 1.0f;
    float m_fInnerNoiseAmount = 0.0f;
    float m_fInnerNoiseScale = 0.0f;
    float m_fCurvature = 0.0f;
    float m_fOverlap = 0.0f;
    float m_fTunnelLength = 0.0f;
    float m_fCoreSizeFactor = 0.0f;
    float m_fCoreSize = 0.0f;
    float m_fCoreOffset = 0.0f;
    float m_afCoreNoise[4] = {};
    float m_fUvRatio = 0.0f;
};

// The noise of one geometry pass with its 2D and 3D offsets.
struct SKnotNoise
{
    const CGradientNoise* m_pNoise = nullptr;
    EyeVec2 m_vOffset2;
    EyeVec3 m_vOffset3;
};

// What the outer part hands on to the inner and core parts.
struct SKnotOuterResult
{
    EyeVec3 m_vCorePoint;
    float m_fULow = 0.0f;
    float m_fUHigh = 0.0f;
    float m_fTextureWidth = 0.0f;
};

class CKnotNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 43;
    static constexpr int32_t c_nSeedCount = 2;
    // Material list slots: slot 0 belongs to "Material:Inner", slot 1 to "Material:Core".
    static constexpr int32_t c_nMaterialSlotCount = 2;

    enum ERecord : int32_t
    {
        eMaterialInner = 0,
        eMaterialCore = 1,
        eOuterSize = 2,
        eOuterOffset = 3,
        eOuterScale = 4,
        eOuterLip = 5,
        eOuterRotation = 6,
        eOuterNoiseShapeAmount = 7,
        eOuterNoiseShapeScale = 8,
        eOuterNoiseOffsetAmount = 9,
        eOuterNoiseOffsetScale = 10,
        eOuterNoiseSeed = 11,
        eInnerSize = 12,
        eInnerScale = 13,
        eInnerCurvature = 14,
        eInnerOverlap = 15,
        eInnerUvStyle = 16,
        eInnerUvScale = 17,
        eInnerUvU = 18,
        eInnerUvV = 19,
        eInnerNoiseShapeAmount = 20,
        eInnerNoiseShapeScale = 21,
        eCoreSize = 22,
        eCoreOffset = 23,
        eCoreUvStyle = 24,
        eCoreUvScale = 25,
        eCoreUvU = 26,
        eCoreUvV = 27,
        eCoreNoiseShapeAmount = 28,
        eCoreNoiseShapeScale = 29,
        eCoreNoiseOffsetAmount = 30,
        eCoreNoiseOffsetScale = 31,
        eRingsOuter = 32,
        eRingsInner = 33,
        eRingsCore = 34,
        eSlices = 35,
        eResolution = 36,
        eLodWeight = 37,
        eLodSliceSegments = 38,
        eLodRingSegments = 39,
        eLightmapOuter = 40,
        eLightmapInner = 41,
        eLightmapCore = 42,
    };

    CKnotNode();
    ~CKnotNode() override;
    CKnotNode(const CKnotNode&) = delete;
    CKnotNode& operator=(const CKnotNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_knot.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Geometry", "Random Seeds:LOD".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    // Knots carry no children.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // The UV patch of the row the generator drew for a material slot (-10 for none) and the node-level
    // override of a slot (0 for none); slots other than 0 and 1 keep nothing.
    void SetSecondValueByRow(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nSlot) override;
    void SetSecondValue(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nSlot) override;
    bool IsSecondValueEmpty(int32_t nSlot) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property rows -----------------------------------------------------------------------------
    // Node rows: "Common:Number of children", "Forces:" rows and "Segments:Resolution" are hidden.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // Generator rows: "Forces:" rows and the resolution curve are hidden.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // "Gen" (generator edit mode only), "Geometry", "Outer", "Inner", "Core", "Segments", "Material", "LOD".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // Clears the edits of the three lightmap weights (one undo step when any was edited), then the
    // children's.
    void ResetLightmapScalars() override;
    // The generator's three lightmap weights: Values 1, 0 and 0.25 with a "Max" parent curve.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;

    // ---- Compute pass and levels of detail -----------------------------------------------------------
    // Stores changed node rows as edits (CNode::Compute), then applies each changed record's own effect:
    // shape, noise and segment rows rebuild the geometry, the material, UV style, seed, resolution, weight
    // and lightmap rows the whole node, the two LOD segment profiles nothing.
    void Compute() override;
    bool HasRecordChangeEffects() const override;
    // Small attached geometry: the model thins knots out by its decorations.
    int32_t GetLodStyle() override;
    // "Dynamic LOD:Weight" with its node edit.
    float GetLodScale(int32_t nLod) override;

    // ---- Geometry ------------------------------------------------------------------------------------
    // Places the knot on its parent (with the placement hint) and keeps or drops the growth record by the
    // timeline's growth switch; frees the lower levels of detail.
    void ComputeNode() override;
    // Level 0: the outer, inner and core parts, the bounds and the growth record's shown flag.
    void ComputeGeometry() override;
    // The growth-playback pass: the knot re-placed on the partly grown parent, level 0 rebuilt.
    void ComputePrepass(int32_t nPass) override;
    // The extent: 1.25 x the distance from the anchor to the rim's first vertex (0 when unplaced).
    float GetLength() override;
    // The knot's start radius (the parent's radius where it sits), also into rfSecond.
    float GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond) override;

    // ---- Viewport handles ----------------------------------------------------------------------------
    // Seven handles around the anchor: outer size, outer rotation, outer offset, inner size, core size
    // (arcs bound to their records), the position along the parent (arrow) and the turn about the
    // surface normal (arc).
    static constexpr int32_t c_nManipulatorCount = 7;
    void AddManipulators(std::vector<void*>& vManipulators) override;
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    // Fills the knot's records of the list from its first manipulator on; warns about the first that
    // does not fit.
    void BuildKnotManipulators(std::vector<SManipulator>& vList);
    // Allocates the lower levels (nCount - 1 of them) and clears every removed flag.
    void SetLodCount(int32_t nCount) override;
    // Builds one lower level (level 0 is built by ComputeGeometry) and sets the LOD positions of it and,
    // when the knot leaves the level, of the finer level (to the anchor).
    void ComputeLod(int32_t nLod) override;
    float GetSurfaceArea() override;
    // Outer, inner and core skin of a level that is not removed.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // Skin 0 outer, 1 inner, 2 core of a level.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    bool SupportsVertexEdits() override { return true; }
    int32_t GetVertexEditSkinCount() override { return 3; }
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    // The parts of a level into the generator's batches: outer and inner as branch geometry, the core
    // as cap geometry (tiles as branch geometry); the node is marked uploaded.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // With draw flag 0x100, the vertex frames of a selected knot; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // Outer, inner (type "Branches", parts 0 and 1) and core (type "Caps", part 2) of the context's level.
    void CollectExportBatches(CExportContext* pContext) override;

    // The geometry of a level: 0 the node's own, further ones from SetLodCount; null outside.
    SKnotLodGeometry* GetLevel(int32_t nLod);
    // The shape record of the current values, the parent's length and the growth fraction.
    void ComputeShape(SKnotShape& rShape);
    // The three parts of a level into rLevel; false (skins reset) when the knot lost its place.
    void BuildParts(const SKnotShape& rShape, SKnotLodGeometry& rLevel, int32_t nLod, float x);
    bool BuildOuterRings(const SKnotShape& rShape, SKnotLodGeometry& rLevel, int32_t nLod, float x,
                         const SKnotNoise& rNoise, SKnotOuterResult& rResult);
    bool BuildInnerRings(const SKnotShape& rShape, SKnotLodGeometry& rLevel, int32_t nLod, float x,
                         const SKnotNoise& rNoise, const SKnotOuterResult& rOuter);
    bool BuildCoreRings(const SKnotShape& rShape, SKnotLodGeometry& rLevel, int32_t nLod, float x,
                        const SKnotNoise& rNoise);
    // Frames, seam, wrapping and triangles (quads when the model uses them for branches) of a ring grid.
    void BuildSkinFromRings(CSkin& rSkin, const std::vector<SKnotRing>& vRings, bool bKeepFirstFrames,
                            bool bWrapU, bool bRingStyleFrames, bool bCloseLastRing, float fULow,
                            float fUHigh);
    // Vertex edits of a part's mesh, then its texture tiles and UV area.
    void FinishPart(int32_t nMesh, SKnotLodGeometry& rLevel, int32_t nLod);
    // LOD positions of the inner and outer skins set to their positions while the knot is placed.
    void CopyPositionsToLod(SKnotLodGeometry& rLevel);
    // The along-parent start of the knot, with the position edit (during a growth step: on the grown
    // parent).
    float GetKnotStartU() const;
    // The generator's profile of a record at t (clamped) plus the node's edit profile; 1 without one.
    float GetCurveValue(int32_t nRecord, float t) const;
    int32_t GetValueInt(int32_t nRecord) const;

    // ---- Values --------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_anRecordExtras[c_nMaterialSlotCount] = {};
    int32_t m_anRecordExtraOverrides[c_nMaterialSlotCount] = {};
    uint32_t m_auiSeeds[c_nSeedCount] = {};

    // ---- Geometry state ------------------------------------------------------------------------------
    std::vector<SKnotRing> m_vOuterRings;
    std::vector<SKnotRing> m_vInnerRings;
    std::vector<SKnotRing> m_vCoreRings;
    SKnotLodGeometry m_sLod0;
    std::vector<std::unique_ptr<SKnotLodGeometry>> m_vLods;
    int32_t m_nOuterMaterial = 0;
    int32_t m_nInnerMaterial = 0;
    int32_t m_nCoreMaterial = 0;
    EyeVec3 m_vAnchor;
    float m_fExtent = 0.0f;
    SSpineAttachment m_sPlacementHint;
    int32_t m_nInnerUvArea = -10;
    int32_t m_nCoreUvArea = -10;
    std::unique_ptr<SKnotGrowthState> m_pGrowth;
    bool m_bGrowthStep = false;
    // The last placement found the knot's place on its parent (whatever its parts did since).
    bool m_bPlaced = false;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetKnotPropertyRecords();
