#pragma once
// CBranchNode: branches, trunks and twigs, node kind "Branch". A branch grows a spine from its place
// on the parent (start frame, start radius, length, then a walk of shaping steps), resamples it into
// the level-of-detail spine and wraps that in a skin of rings with normals, tangent frames, texture
// coordinates, displacement and triangle or quad lists, which it hands to its generator's GPU batches.
//
// The kind's virtual table: the CNode operations it answers itself are marked override below under
// their CNode names; the branch's own operations (spine walk, start values, sampling, skin stages)
// are plain members, one name each.

#include "model/file/BoneRecords.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSplineProperty;
struct SBranchDisplacement;
struct SWeldRingContext;

// Where a welded branch meets its parent: three closed rings of parent-surface vertices around the
// weld centre (vertex k at ring fraction k / (n - 1); the last repeats the first's place, as the
// skin's seam does). The skin reads the rings only while m_bValid is set.
struct SBranchWeldData
{
    std::vector<SSkinVertex> m_vOuter;
    std::vector<SSkinVertexExtra> m_vOuterExtras;
    std::vector<SSkinVertex> m_vMiddle;
    std::vector<SSkinVertex> m_vInner;
    // Where the branch's outward axis meets the parent surface.
    EyeVec3 m_vCentre;
    // The start position before the weld moved it.
    EyeVec3 m_vSavedStart;
    // The spine point at which the branch's own rings begin.
    int32_t m_nSkinStartIndex = 0;
    // (|a - 90| / 90)^2 of the start angle a in degrees.
    float m_fLean = 0.0f;
    bool m_bHasRadius = false;
    bool m_bValid = false;
    // The ray of the last failed centre query (for display).
    EyeVec3 m_vFailedRayOrigin;
    EyeVec3 m_vFailedRayDirection;
};

// One level of detail of a branch: its spine samples, their length and the skins built on them.
struct SBranchLodData
{
    std::vector<SSpinePoint> m_vSpine;
    float m_fLength = 0.0f;
    // The branch mesh.
    CSkin m_cSkin0;
    // The weld blend skin over a welded base (empty while branches do not weld).
    CSkin m_cSkin1;
    // The level's physics bones (built with the branch's bones; exported whatever the selection).
    std::vector<SBone> m_vBones;
    // Bit 0: skins hidden ("Skin:Visibility" below 0.5); bit 2: feature-mesh data.
    uint8_t m_uFlags = 0;
};

// How a skin build maps texture coordinates; filled by CBranchNode::FillUvSettings for every build.
struct SBranchUvSettings
{
    float m_fURelative = 0.0f;
    bool m_bURelativeIsAbsolute = false;
    float m_fUOffset = 0.0f;
    float m_fVScale = 0.0f;
    bool m_bVAbsolute = false;
    float m_fVOffset = 0.0f;
    float m_fTwist = 0.0f;
    float m_fRadiusBasis = 1.0f;
    float m_fUTileCount = 1.0f;
    int32_t m_nUAbsolute = 1;
    bool m_bVKeepsAspect = false;
    bool m_bAnchoredAtStart = true;
    int32_t m_nExtensionStyle = 0;
};

class CBranchNode : public CNode
{
  public:
    // The kind's number of property records and seed groups.
    static constexpr int32_t c_nRecordCount = 257;
    static constexpr int32_t c_nSeedGroupCount = 5;

    // Record positions the code reads by name.
    enum ERecord : int32_t
    {
        eSegmentsAccuracy = 0,
        eSegmentsLengthAbsolute = 1,
        eSegmentsLengthRelative = 2,
        eSpineLengthAbsolute = 3,
        eSpineStartAngle = 4,
        eSpineBreakChance = 5,
        eSpineBreakBroken = 6,
        eSpineBreakSpot = 7,
        eSpineBreakSeed = 8,
        eSpineAlignment = 9,
        eSpineRoll = 10,
        eSpineTwist = 11,
        eSkinType = 12,
        eRadialAbsolute = 13,
        eRadialRelative = 14,
        eRadiusAbsolute = 15,
        eRadiusRelative = 16,
        eSkinLightSeamReduction = 17,
        eMaterialsBranch = 18,
        eUvUAbsolute = 19,
        eUvURelative = 20,
        eUvUOffset = 21,
        eUvUTwistAmount = 22,
        eUvUTwistRandomFlip = 23,
        eUvVStyle = 24,
        eUvVAnchor = 25,
        eUvVScale = 26,
        eUvVOffset = 27,
        eDisplacementAmount = 28,
        eDisplacementSource = 29,
        eDisplacementMapping = 30,
        eDisplacementUScale = 31,
        eDisplacementVScale = 32,
        eDisplacementFineAmount = 33,
        eDisplacementFineScale = 34,
        eDisplacementSeed = 35,
        eDisplacementShapeAmount = 36,
        eDisplacementShapeTwist = 37,
        eDisplacementShapeScale = 38,
        eDisplacementShapeSeed = 39,
        eFlaresNoiseScale = 40,
        eFlaresRadius = 41,
        eFlaresHeight = 42,
        eFlaresPinch = 43,
        eFlaresAngle = 44,
        eFlaresSeed = 45,
        eWeldingEnabled = 46,
        eWeldingOffset = 79,
        eWeldingSpreadAmount = 80,
        eWeldingSpreadUpper = 81,
        eWeldingSpreadLower = 82,
        eWeldingKeepFailed = 172,
        eWeldingForceRayCasts = 173,
        eWeldingBlendTextureScale = 246,
        eLightmapWeight = 91,
        eDynamicLodLengthSegments = 53,
        ePhysicsBones = 52,
        ePhysicsBoneStyle = 59,
        ePhysicsBreakableChance = 60,
        ePhysicsDensity = 61,
        ePhysicsRadiusScalar = 62,
        ePhysicsLengthScalar = 63,
        eDynamicLodWeight = 150,
        eDynamicLodRadialSegments = 54,
        eSkinRoll = 72,
        eSpineLengthPercentParent = 73,
        eSpineOrientationUnify = 92,
        eNoiseEarlyAmount = 93,
        eNoiseEarlyTurbulence = 94,
        eNoiseEarlyThreshold = 95,
        eNoiseLateAmount = 96,
        eNoiseLateTurbulence = 97,
        eNoiseLateSmooth = 98,
        eSpineStraightness = 99,
        eNoiseSeed = 100,
        eSpineAncestor = 101,
        eResolutionLength = 108,
        eResolutionRadial = 109,
        ePruneInterior = 118,
        ePruneUp = 119,
        ePruneDown = 120,
        eSkinSmooth = 121,
        eShapeControlStyle = 122,
        eShapeControlPosition = 123,
        eShapeControlSizeAbsolute = 124,
        eShapeControlSizeRelative = 125,
        ePruneGround = 129,
        eSpineGravity = 130,
        eUvExtensionStyle = 133,
        eDecoratorEnabled = 134,
        eSkinVisibility = 137,
        eDisplacementSharpness = 139,
        eDisplacementFineSharpness = 140,
        eSquashAmount = 141,
        eSquashRotate = 142,
        eRadiusClampToParent = 143,
        eRadiusLengthCompensation = 144,
        eRadiusLengthKillRatio = 145,
        eSpineLengthPercentRadius = 146,
        eSpineLengthMatchOneVTile = 151,
        eUvStyle = 158,
        eMaterialsExtension = 159,
        ePruneGeneral = 161,
        eUvFractionalEnable = 164,
        eUvFractionalValue = 165,
        ePathAmount = 166,
        ePathLength = 167,
        ePathOffset = 168,
        ePathTwist = 169,
        eSegmentsInfluence = 176,
        eUvTilingStyle = 177,
        eUvVPinch = 185,
        eJinkAmount = 180,
        eJinkAbsolute = 181,
        eJinkRelative = 182,
        eJinkUniformity = 183,
        eJinkSeed = 184,
        eSegmentsRelativeBasis = 186,
        eSpineOrientationWeldStart = 171,
        eSpineStartRoll = 197,
        eForcesAlignAmount = 205,
        eForcesAlignStyle = 206,
        eObstructionKeepAction = 207,
        eCurlUp = 208,
        eCurlRight = 209,
        eCurlOut = 210,
        eZigzagSegmentAbsolute = 211,
        eZigzagSegmentRelative = 212,
        eZigzagIntensity = 213,
        eUvTilingOptimizeSegments = 220,
        eUvVSkewCorrection = 224,
        eSegmentsLengthStyle = 225,
        eDisplacementLengthAmount = 226,
        eWindVfxApply = 229,
        eWindVfxWeight = 230,
        eWindVfxInheritedWeightScale = 231,
        eWindVfxLevelOffset = 232,
        eWindGamesApply = 233,
        eWindGamesWeightStyle = 234,
        eWindGamesWeightValue = 235,
        eWindGamesWeightAmount = 236,
        eWindGamesLevelOffset = 237,
        eWindLegacyApply = 238,
        eWindLegacyWeight = 239,
        eWindLegacyRotation = 240,
        eWindLumberyardApply = 241,
        eWindLumberyardWeight = 242,
        eWeldingAllow = 247,
        eExtensionLengthScale = 248,
        eExtensionSpread = 249,
        eExtensionSkinRadius = 250,
    };

    CBranchNode();
    ~CBranchNode() override;
    CBranchNode(const CBranchNode&) = delete;
    CBranchNode& operator=(const CBranchNode&) = delete;

    // ---- Framework identity --------------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;

    // ---- Kind identity, creation and schema -------------------------------------------------------
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // Binds the generator icon chosen by "Decorator:Enabled" and "Skin:Type".
    EyeTexture* GetIconTexture() override;
    // The five "Random Seeds:" names: Spine, Branch, LOD, Vertex colors, Welding.
    const std::vector<std::string>& GetRandomSeedNames() override;
    // The generator inserts its "Random Seeds:" properties before order position 2.
    int32_t GetSeedGroupPosition() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    // The node's stream position of a seed group; null outside the five groups.
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    // Builds the 257 records, the seed names and the order list once per program run.
    void BuildPropertyRecords() override;
    bool IsBranchKind() override;
    // A branch may go without a material (it then shows its parent branch's).
    bool MaterialOptional() override;
    // Whether this generator's branches take part in the wind of the active wind mode.
    bool IsWindWizardOptionOn() override;

    // ---- Compute pass --------------------------------------------------------------------------
    // Placement, start radius and the spine walk (level of detail 0).
    void ComputeNode() override;
    // The LOD 0 spine and its skins, or no geometry.
    void ComputeGeometry() override;

    // ---- Queries of children and the rest of the system ----------------------------------------
    // A child's place on the LOD 0 spine: position, frame turned by fAngle turns, cumulative length
    // and 0.85 of the spine radius there.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // The spine length of the last walk.
    float GetLength() override;
    float GetBaseRadius() override;
    // 0.85 of the LOD 0 spine radius (and second radius) at a length fraction; 0 without a spine,
    // past its end, or while the skin is hidden (which also zeroes the node's second parent radius).
    float GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond) override;
    // The LOD 0 spine's length from its first to its last sample; an extension answers its parent's.
    float GetEndPathValue() override;
    // The same length, for an extension too.
    float GetSpineSpan() override;
    // The side area of the LOD 0 spine taken as truncated cones.
    float GetSurfaceArea() override;
    // "Forces:Align:Style" and "Forces:Align:Amount".
    int32_t GetForceAlignMode() override;
    float GetForceAlignStrength() override;
    // The base axes, swapped ((0, 1, 0) then (0, 0, 1)) on a branch parent; mode 2.
    void GetAlignmentAxes(EyeVec3& rvFirst, EyeVec3& rvSecond, int32_t& rnMode) override;
    // The LOD 0 spine point nearest to a point (the first of equals; 0 without a spine).
    int32_t FindSpineIndexNear(const EyeVec3& vPoint) override;
    // The start position and the third axis of the second LOD 0 sample ((1, 1, 1) without a spine).
    void GetStartAndDirection(EyeVec3& rvStart, EyeVec3& rvDirection) override;
    // The frame of the first LOD 0 sample; the start frame without a spine.
    EyeMatrix3 GetEndFrame() override;
    // The length fraction at the point of the LOD 0 spine polyline closest to a point.
    float DistanceToSpine(const EyeVec3& vPoint) override;
    bool HasSpineGeometry() override;
    void GetSpineAndSkin(std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin) override;
    // The node itself, or its parent's answer for a "Spine only" branch.
    CNode* GetSpineOwner() override;
    // V texture coordinate per unit of length of the last skin build.
    float GetEndScale() override;
    // The wind block of the LOD 0 spine at a length fraction (interpolated between its samples), the
    // default block without one; rnLevel gets the node's wind level.
    void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel) override;
    int32_t GetWindLevel() override;
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;

    // ---- Geometry hand-off ---------------------------------------------------------------------
    // Adds the LOD 0 skins to the generator's GPU batches (kind 2 for "Spine only", else kind 0;
    // the weld blend skin as kind 1).
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins) override;
    // Adds the batch of the exported level (skin 0, with the weld blend skin in the parent's material)
    // when the run exports all objects or the node or its generator is selected, and the level's
    // bones always; nothing for a node that is not visible in the tree or a "Spine only" skin.
    void CollectExportBatches(CExportContext* pContext) override;
    // The material the weld blend skin shows: the one of the parent's surface (the parent's parent
    // for a decorator); -1 without a branch surface.
    int32_t GetBlendMaterial();
    // The base bounds plus LOD 0 skin 0 while the node is visible and its skins are shown.
    void ExtendBounds(EyeBounds& rBox) override;

    // ---- Values --------------------------------------------------------------------------------
    // value(P): the node's value of a record with its edit applied.
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    int32_t GetValueChoice(int32_t nRecord) const;
    // curve(P, t): the generator's profile curve of a record at t (0..1), with the node's profile
    // edit added; 1 where the record has no profile curve or the node no generator.
    float GetCurveValue(int32_t nRecord, float t) const;

    // ---- Start values --------------------------------------------------------------------------
    float ComputeStartRadius();
    float ComputeBaseLength();
    // Degrees.
    float ComputeStartAngle();
    // Turns the placement frame into the spine's start frame; answers the spine length (-1 for
    // none) and the roll applied in degrees.
    float ComputeSpineStart(EyeMatrix3& rmatFrame, float& rfRoll);
    void FillUvSettings(SBranchUvSettings& rSettings);

    // ---- Spine -----------------------------------------------------------------------------------
    // The spine walk of level of detail 0: start, prune and kill tests, shaping, break decision.
    void ComputeSpine();
    // The interior prune test; true keeps the node.
    bool PassesInteriorPrune(float fThreshold, const EyeVec3& vStartDirection);
    // The radius profile at a length fraction (times the start radius it gives the radius).
    float EvaluateProfileAt(float t) const;
    // The resampled spine of a level: segment positions, frames along the path, radii.
    void ComputeSpine(SBranchLodData& rLevel, float fLodValue);
    void SampleSpine(SBranchLodData& rLevel, float fLodValue);
    void FillSpineRadii(std::vector<SSpinePoint>& vSpine);
    // The passes after the walk: late noise of the given amount, straightening, jinks.
    void ApplyLateNoise(float fAmount);
    void StraightenSpine();
    void ApplyJink();

    // ---- Shape control and spine sampling ---------------------------------------------------------
    // The anchor, direction and size of the "Shape Control:" group on the walked spine (style 1), or
    // the has-shape-control flag alone (style 2).
    void ComputeShapeControlAnchor();
    // The LOD 0 spine's position and orthonormal frame at a length fraction (lowered by the sink);
    // false without a spine or past its last point.
    bool FindSpineFrameAt(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame) override;

    // ---- Physics bones -----------------------------------------------------------------------------
    // The skeleton pass (pGrowthContext: the SBone the branch hangs from): cuts the LOD 0 spine into
    // bones by the "Physics:" properties, links them in a chain below that bone, and hands every
    // child the bone at its place; nothing below a hidden generator.
    void PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag) override;
    // The LOD 0 bones (none for a decorator or a hidden node or generator).
    int32_t GetBoneCount(int32_t nRow) override;

    // ---- Levels of detail ------------------------------------------------------------------------
    // Keeps one record per level above 0 (nCount - 1 of them).
    void SetLodCount(int32_t nCount) override;
    // Level 0: the node's own record; null outside the levels.
    SBranchLodData* GetLodRecord(int32_t nLod);
    // 6 for "Spine only", 1 for a decorator, else 0 (a reducible branch).
    int32_t GetLodStyle() override;
    // "Dynamic LOD:Weight".
    float GetLodScale(int32_t nLod) override;
    // Whether level nLod (1 or more) is hidden.
    bool IsLodDegenerate(int32_t nLod) override;
    // Builds level nLod (1 or more) at the model's level amount, or drops it where the level pass
    // removed the branch (a child of a stitch only where the stitch's level is hidden); the node's
    // valid-position flag is kept.
    void ComputeLod(int32_t nLod) override;

    // ---- Weld onto the parent ----------------------------------------------------------------------
    // Moves the start onto the parent's surface and samples the weld rings; clears the weld bit
    // (branch flags A bit 0) on every failure, with message 28, 29 or 30 when the centre ray misses.
    // A branch whose parent cannot be welded to this way (the ground, a mesh) stays unwelded.
    void ComputeWeld(bool bUseRayCastScene);
    // A trunk on the tree's root: the start rises off the ground by the offset and three circles
    // on the ground plane (height 0) stand for the rings; no ray casts, and no surface weld.
    void ComputeGroundWeld();
    // One ray against the surface node's skin; the vertex (and side record) interpolated at the hit.
    bool QueryParentSurface(CNode* pSurface, const EyeVec3& vOrigin, const EyeVec3& vDirection,
                            SSkinVertex* pVertex, SSkinVertexExtra* pExtra, EyeVec3& rvHit);
    // The three ring loops; each fills its ring and sets the shared failure flag.
    void BuildOuterWeldRing(SWeldRingContext& rContext);
    void BuildMiddleWeldRing(SWeldRingContext& rContext);
    void BuildInnerWeldRing(SWeldRingContext& rContext);
    // The body of the middle and inner loops, of half-width W (in turns around the parent).
    void BuildInnerRing(SWeldRingContext& rContext, float W, std::vector<SSkinVertex>& vRing);
    // The parent-surface vertex at a place along and around the parent; false outside 0..1 along, or
    // when the place or the ray fails.
    bool ProjectWeldVertex(SWeldRingContext& rContext, float fAlong, float fAround, SSkinVertex& rVertex,
                           SSkinVertexExtra* pExtra);

    // ---- Wind data per spine point ---------------------------------------------------------------
    // Fills the wind blocks of a level's spine with the filler of the tree's wind mode (none for 9).
    void FillSpineWind(std::vector<SSpinePoint>& vSpine);
    // The fillers: each point gets the parent's block at the attachment and the slots of this
    // branch's wind level; filling the LOD 0 spine sets the wind level and the owner bit.
    void FillVfxWind(std::vector<SSpinePoint>& vSpine);
    void FillLumberyardWind(std::vector<SSpinePoint>& vSpine);
    void FillLegacyWind(std::vector<SSpinePoint>& vSpine);
    void FillGamesWind(std::vector<SSpinePoint>& vSpine);
    // The body shared by the visual-effects and Lumberyard fillers (nOffsetRecord -1: no level offset).
    void FillLevelWind(std::vector<SSpinePoint>& vSpine, bool bApply, int32_t nWeightRecord,
                       float fInheritedScale, int32_t nOffsetRecord);
    // The parent's block at this node's attachment (its last point for an extension) and its wind
    // level; the default block and level 0 without a parent.
    void GetParentWind(SBranchWindBlock& rBlock, int32_t& rnLevel);
    // The branch ancestor owning games wind level nLevel, with its distance scale ("Wind:Games:Weight:
    // Amount" x 0.05 for weight style 1, else 0); null without one.
    CBranchNode* FindGamesWindOwner(int32_t nLevel, float& rfScale);
    // The games weight curve ("Wind:Games:Weight:Amount") at a distance along the owner's levels.
    float MapWindPosition(float fPosition) override;
    // The longest spine per wind level (levels 1 to 4), then the children.
    void AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4], float& rfLeafExtent) override;

    // ---- Skin ----------------------------------------------------------------------------------
    void BuildSkin(SBranchLodData& rLevel, float fLodValue);
    int32_t ComputeRadialSegments(float fLodValue);
    void BuildSkinRings(SBranchLodData& rLevel, float fLodValue, const SBranchUvSettings& sSettings);
    void ComputeSkinFrames(SBranchLodData& rLevel);
    void ComputeSkinTexCoords(SBranchLodData& rLevel, const SBranchUvSettings& sSettings);
    void BuildSkinTriangles(SBranchLodData& rLevel);
    void BuildSkinQuads(SBranchLodData& rLevel);
    // Moves one vertex at ring fraction u of a spine point's ring by the displacement settings.
    void DisplaceSkinVertex(SSkinVertex& rVertex, const SSpinePoint& rPoint, int32_t nRing, float u,
                            const SBranchDisplacement& rSettings) const;

    // ---- Geometry state ------------------------------------------------------------------------
    // Empties the node's geometry without deleting the node.
    void ClearGeometry();
    // Drops cached geometry and resets the bounds (a node without valid placement).
    void ResetGeometryCache();
    bool IsExtensionNode() const;

    // ---- Data ----------------------------------------------------------------------------------
    SEditableValue m_aValues[c_nRecordCount];
    uint32_t m_auiSeedStreams[c_nSeedGroupCount] = {};
    SBranchLodData m_sLod0;
    // The shape-control anchor of the last walk.
    bool m_bHasShapeControl = false;
    EyeVec3 m_vShapeControlAnchor;
    EyeVec3 m_vShapeControlDirection;
    float m_fShapeControlSize = 0.0f;
    // Levels of detail 1, 2, ...
    std::vector<std::unique_ptr<SBranchLodData>> m_vLods;
    // Created by the first weld, kept until the node goes.
    std::unique_ptr<SBranchWeldData> m_pWeld;
    // The accurate spine of the walk, base to tip.
    std::vector<SSpinePoint> m_vSpine;
    // The fraction at which a force stopped the branch; -1 for none.
    float m_fStopPercent = 0.0f;
    float m_fSpineLength = 0.0f;
    float m_fSpineLength2 = 0.0f;
    float m_fLod0Length = 0.0f;
    float m_fStartRadius = 0.0f;
    // Moves the radius profile toward a constant radius (length compensation).
    float m_fLengthFactor = 0.0f;
    float m_fVRate = 1.0f;
    bool m_bBroken = false;
    float m_fBreakSpot = -1.0f;
    float m_fRadiusLengthMeasure = 0.0f;
    int32_t m_nMaterialId = 0;
    int16_t m_nSplitMode = 1;
    float m_fGrowthScale = 1.0f;
    // The largest spine radius.
    float m_fMaxRadius = 0.0f;
    int32_t m_nWindLevel = 0;
    // Branch flags A: bit 0 welds, 1 procedural spine, 2 start frame turned half a turn, 3 subdivision
    // skin, 5 fixed-radius stub, 6 growth frame shown, 7 obstructed by a force.
    uint8_t m_uFlagsA = 0;
    // Branch flags B: bit 0 owns its wind level, 1 full length, 2 skins collapsed.
    uint8_t m_uFlagsB = 2;
};

// The node's property records, exposed for the schema tests: name, type and kind per record.
const TPropertyRecords& GetBranchPropertyRecords();
