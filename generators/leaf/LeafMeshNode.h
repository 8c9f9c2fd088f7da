#pragma once
// CLeafMeshNode: one leaf made of a mesh, node kind "Leaf Mesh". Each node takes a material and a
// cutout mesh from the generator's weighted "Leaves:Type" list, sits on its parent (usually a branch),
// is oriented by the local, sensitivity and final-adjustment steps, and copies the mesh into its front
// skin through the shared leaf instancer (deformed, wind-coded, coloured), with a back skin when the
// material has a back side. Without a mesh asset the tree model's built-in leaf quad is used.
//
// The CNode operations the kind answers itself are marked override under their CNode names; the kind's
// own steps (placement, mesh build, mesh level, bounds) are plain members.

#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/SpineAttachment.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SMeshInfo;
struct SMeshData;
struct STimelineData;
struct SManipulator;

// The full-grown state of a leaf that growth playback animates toward, recorded by the compute while
// the timeline's growth is on, and the values of the last playback step.
struct SLeafGrowthState
{
    // Position along the parent (position edit + start percent) and turn around it.
    float m_fAnchorPercent = 0.0f;
    float m_fAnglePercent = 1.0f;
    // The leaf frame and the node's start frame at full growth; the leaf frame relative to the start
    // frame (grown frame times the inverse start frame).
    EyeMatrix3 m_mGrownFrame;
    EyeMatrix3 m_mGrownStartFrame;
    EyeMatrix3 m_mRelativeFrame;
    // Timeline time at which the leaf starts growing.
    float m_fStartFrame = 0.0f;
    EyeVec3 m_vStartPosition;
    // The leaf size at full growth.
    float m_fFullSize = 0.0f;
    // Curl and fold added while growing.
    float m_fCurlTransition = 0.0f;
    float m_fFoldTransition = 0.0f;
    // Unit direction and distance from the start position to the welded leaf position.
    EyeVec3 m_vWeldDirection;
    float m_fWeldDistance = 0.0f;
    EyeMatrix3 m_mGrownFrameInverse;
    // The leaf was selectable after its last geometry step.
    bool m_bMayGrow = false;
    // Speed handed on by a parent that times the leaf ("Parent's start and end").
    float m_fSpeedFromParent = 0.0f;
    // Growth fraction of the last playback step.
    float m_fFraction = 0.0f;
    bool m_bSpeedFromParent = false;
};

// One level of detail of a leaf: its front and back skins and the mesh level they were built from.
struct SLeafMeshLod
{
    CSkin m_cFront;
    CSkin m_cBack;
    int32_t m_nMeshLevel = 0;
    bool m_bRemoved = false;
    // Empties both skins (memory kept), clears the removed flag, mesh level 0.
    void Reset();
};

class CLeafMeshNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 112;
    static constexpr int32_t c_nSeedGroupCount = 3;

    // Record positions the code reads.
    enum ERecord : int32_t
    {
        eSize = 0,
        eUseActualSize = 1,
        eFlip = 2,
        eWeld = 3,
        eType = 4,
        eLocalSky = 5,
        eLocalFold = 6,
        eLocalAlign = 7,
        eLocalFace = 8,
        eSensitivityParent = 9,
        eSensitivitySky = 10,
        eFinalUp = 11,
        eFinalRight = 12,
        eFinalOut = 13,
        eDeformFold = 14,
        eDeformCurl = 15,
        eScaleX = 16,
        eScaleY = 17,
        eScaleZ = 18,
        eVertexAmount = 19,
        eVertexNoise = 20,
        eVertexSeed = 21,
        eLightingParentPuffiness = 22,
        eLightingPuffiness = 23,
        eWindScalar = 24,
        eWindGroup = 25,
        eGrowthSpeedScale = 26,
        eOrientationStyle = 27,
        eGrowthOrientation = 28,
        eGrowthCurl = 29,
        eGrowthFold = 30,
        eGrowthTimingStart = 31,
        eGrowthTimingStyle = 32,
        eGrowthTimingOffset = 33,
        eGrowthSize = 34,
        eSeasonStartOffset = 35,
        eSeasonTimeScale = 36,
        eSeasonDropTime = 37,
        eSeasonDroop = 38,
        eSeasonCurl = 39,
        eSeasonFold = 40,
        eSeasonGroundDuration = 41,
        eSeasonSpread = 42,
        eSeasonFlatten = 43,
        eSeasonSlopeLimit = 44,
        eSeasonJumble = 45,
        eLightmapWeight = 46,
        eWindSeed = 47,
        eMeshLodOffset = 48,
        eMeshLod = 49,
        eCollisionStyle = 50,
        eCollisionTakeParent = 51,
        eCollisionWeight = 52,
        eCollisionPivotThreshold = 53,
        eCollisionSphereThreshold = 67,
        eCollisionIgnoreParent = 85,
        eCross = 54,
        eSizeIncrease = 55,
        eDynamicLodMeshIndex = 56,
        eDynamicLodWeight = 57,
        eDynamicLodScaleFactor = 58,
        eColorRedStyle = 59,
        eColorRedValue = 60,
        eColorGreenStyle = 61,
        eColorGreenValue = 62,
        eColorBlueStyle = 63,
        eColorBlueValue = 64,
        eColorContribution = 65,
        eDeformTwist = 66,
        eLightingAdjustUp = 68,
        eLightingAdjustOut = 69,
        eLightingAdjustRight = 70,
        eFixWinding = 71,
        eLightingUnify = 72,
        eLocalUnification = 73,
        eSensitivityAnchor = 74,
        eLightingPuffinessAnchor = 75,
        eColorAssetStyle = 76,
        eGrowthWobbleAmount = 77,
        eGrowthWobbleFrequency = 78,
        eGrowthNoiseSeed = 79,
        eGrowthSpeedAmount = 80,
        eGrowthSpeedFrequency = 81,
        eGrowthSmoothing = 82,
        eLightingSmooth = 83,
        eCollisionAlsoRemoveDescendants = 84,
        ePercentOfParent = 86,
        eWindLock = 87,
        eWindCross = 88,
        eForceAlignAmount = 89,
        eLightingWorldUp = 94,
        eLightingShiftPosition = 95,
        eLightingShiftAmount = 96,
        eForceAlignStyle = 90,
        eForceAlignMatchParent = 91,
        eGeometryKillAction = 92,
        eGeometryTolerance = 93,
        eKeepFailedWelds = 97,
        eWindVfxWeight = 98,
        eWindVfxCross = 99,
        eWindVfxGroup = 100,
        eWindVfxLock = 101,
        eWindGamesWeight = 102,
        eWindGamesCross = 103,
        eWindGamesLock = 104,
        eWindLegacyWeight = 105,
        eWindLegacyCross = 106,
        eWindLegacyLock = 107,
        eWindLumberyardWeight = 108,
        eWindLumberyardCross = 109,
        eInitialOrientation = 110,
        eAnchorStyle = 111,
    };

    // Bits of m_uFlags.
    enum EFlag : uint8_t
    {
        eFlagFlipped = 1u << 0,
        eFlagWelded = 1u << 1,
        eFlagBackSide = 1u << 2,
        eFlagUpsideDown = 1u << 3,
        eFlagFallen = 1u << 4,
        eFlagWindingFixed = 1u << 5,
        eFlagGrowthBuild = 1u << 6,
    };

    CLeafMeshNode();
    ~CLeafMeshNode() override;
    CLeafMeshNode(const CLeafMeshNode&) = delete;
    CLeafMeshNode& operator=(const CLeafMeshNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // "Leaf mesh": the name the user sees and new generators take (the type key is GetClassName).
    std::string GetTypeName() const override;
    // The kind's editor colour (140, 170, 107) / 255, opaque.
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    EyeGuid GetKindGuid() const override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_leaf_mesh.tga", read once (a missing file too) and kept until the icons
    // are released.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    // Builds the 112 records, the seed names and the order list once per program run.
    void BuildPropertyRecords() override;
    bool IsLeafLike() override;
    // The leaf's item of the leaf-collision pass (pCollisionContext: SLeafCollisionContext): the whole
    // level-0 front skin as one item, in the group of the branch the leaf's parent grows on; with the
    // context's restore flag the skin first goes back to its rest positions.
    void ComputeLeafCollision(void* pCollisionContext) override;

    // ---- Compute pass ---------------------------------------------------------------------------------
    // Node-level edits: the changed records become edits; each invalidates the leaf or, for a
    // geometry-only record, only its geometry; a changed record that shapes the rows rebuilds a selected
    // leaf's property bar. Nothing while the node's rows are being refreshed.
    void Compute() override;
    bool HasRecordChangeEffects() const override { return true; }
    // Places the node on its parent (start frame and size scalar); empties the skins when that fails.
    void ComputeNode() override;
    // Material and mesh choice, season, placement and orientation, then the level-0 skins.
    void ComputeGeometry() override;
    // A welded leaf moves onto the parent's surface as its geometry is built.
    bool FollowsParentGeometry() override;
    // A placed leaf raises the tree's largest leaf extent (the wind's leaf size) by the largest side of
    // its box, then its children take part.
    void AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                               float& rfLeafExtent) override;
    // Leaf-mesh generators get a row of the wind wizard.
    bool HasWindWizardChoice() override { return true; }
    // The accurate geometry-force test: true when an edge of the level-0 front skin crosses the mesh
    // of an active geometry force farther from the leaf's position than "Forces:Geometry:Tolerance"
    // times the leaf size (1 % slack). False without such a force or without a built skin.
    bool CrossesGeometryForce();
    // Leaf collision removes the leaf: its level-0 skins collapse; its children go too only with
    // "Collision:Also remove descendants".
    void ClearSkinVertexData() override;
    // Leaf collision culls the node; clearing the mark recomputes it, since its skin was collapsed.
    void SetCulled(bool bCulled) override;

    // ---- Children on the leaf ---------------------------------------------------------------------
    // Anchor -1: the leaf's parent places the child. Otherwise the child sits on the mesh anchor of
    // the level-0 front skin, its frame along the anchor's direction.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // The frame of a child on frame record nAnchor of the recorded mesh level: the record's local frame
    // under the leaf's start frame (nothing without frame records; message 62 past their end).
    void GetMeshAnchorFrame(int32_t nAnchor, EyeVec3& rvPosition, EyeMatrix3& rmatFrame) override;
    // Child generators take their placements from the leaf's mesh anchors.
    bool ProvidesChildPlacements(size_t nCountSoFar) override;
    // One placement per mesh anchor inside [fFirst, fLast] (and of the chosen anchor id when not 0).
    void GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                 uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors) override;

    // The wind block a child on the leaf takes: in the games wind mode, interpolated over the anchor's
    // triangle; otherwise the block of the leaf's first vertex; the default block of the wind mode for
    // a leaf without a usable mesh (not placed, no skin, no mesh asset or the built-in leaf mesh).
    void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel) override;

    // ---- Growth playback --------------------------------------------------------------------------
    // In the tree model's growth walk (c_nGrowthPlaybackPass) one playback frame: how far the leaf has
    // grown at the timeline's current time, hung on its partly grown parent, sized and turned from its
    // start toward its full-grown frame, with smoothing and wobble; the level-0 skins are rebuilt. A
    // leaf that has not started, cannot be placed or has no growth record is hidden for the frame
    // (empty skins, m_bGrowthHidden). Other passes: nothing.
    void ComputePrepass(int32_t nPass) override;
    // The growth fraction 0..1 at time fTime from the timeline rates and the parent's growth; sets
    // rbInPlace / rbParentTiming for the "In place" / "Parent" timing styles. fParentPathLength is the
    // parent's length, fParentFrameAtLength the timeline time at which the parent's growth reaches the
    // length the timing style asks for (-1 when the parent cannot tell).
    float ComputeGrowthFraction(const STimelineData& sTimeline, float fTime, const SGrowthInfo& sParent,
                                float fParentPathLength, float fParentFrameAtLength, bool& rbInPlace,
                                bool& rbParentTiming);
    // What growing children learn of this leaf (m_sGrowth): not growing without a growth record;
    // otherwise growing at "Growth:Speed scale", with the current and full-grown leaf size as lengths.
    SNodeOrientationDefaults GetOrientationDefaults() override;
    // The grown point of a child off the anchors: the leaf's parent places it (as AttachChild with
    // anchor -1 does). Children on anchors ask AttachChild, which reads the anchor on the skin built for
    // the current frame.
    // The parent's motion vector at the grown point comes with it.
    bool PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame,
                        EyeVec3& rvMotion) override;

    // Wind-lock data for a child on anchor nAnchor: with bCompute the wind weight the leaf build wrote
    // at the anchor (rfLockIndex) and the anchor triangle's random value; then, up a chain of leaf
    // meshes, the topmost leaf's position and wind key. Outputs it cannot fill keep their values.
    void GetChildWindLock(int32_t nAnchor, bool bCompute, EyeVec3& rvPosition, float& rfLockIndex,
                          float& rfLockKey, float& rfRandom);

    // The colour of the leaf's skin at anchor nAnchor (red, green, blue 0..1, weighted over the anchor's
    // triangle); (0, 0, 0) without a mesh with anchors, and with message 62 past the anchor list.
    EyeVec3 GetVertexColorAt(int32_t nAnchor);
    // A child's surface colour query: the colour at its anchor.
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* pPoint = nullptr) override;

    // ---- Viewport overlays -----------------------------------------------------------------------------
    // For a shown leaf of a shown generator while the leaf or its generator is selected: the vertex frames
    // of level nLod ("Normals" draw flag), for the selected or current leaf the parent-puffiness anchor
    // with the directions it bends the normals along and the parent-sensitivity anchor ("Hints" draw
    // flag), then the vertex points. The children are drawn when asked, unless the leaf is culled,
    // deleted or excluded.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // The vertices of level nLod's front skin as 12-pixel points (the renderer's separate point pass
    // asks for them; DrawNode does not draw them).
    void DrawSelectedPoints(int32_t nLod) override;

    // ---- Geometry hand-off ------------------------------------------------------------------------
    // Files the level-0 front skin and the back skin (with the back material) into the generator's
    // leaf batches: kind 8 for wind group 1, kind 10 for wind group 2.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    // The level's skins unless the node is proxy-culled, deleted, culled or the level removed: the front
    // skin, and without bFrontOnly (then also nothing for a hidden node or generator) the back skin of a
    // leaf with a back side.
    void CollectLevelSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bFrontOnly);
    // nSkin 0 the front skin, 1 the back skin of level nLod; null otherwise.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;

    // ---- Levels of detail ------------------------------------------------------------------------------
    // Leaves are ranked with the leaf category of the level-of-detail pass.
    int32_t GetLodStyle() override;
    // Drops the further levels and makes nCount - 1 empty ones.
    void SetLodCount(int32_t nCount) override;
    // Builds level nLod from the state the tree model's level-of-detail pass assigned: the mesh level
    // of its position, the leaf shrunk toward or grown around its centre, or removed.
    void ComputeLod(int32_t nLod) override;
    // Level nLod: 0 is m_sLod, further ones are m_vExtraLods; null past the end.
    SLeafMeshLod* GetLevel(int32_t nLod);
    // One "Leaves" batch for the front skin and one for the back skin (its back material).
    void CollectExportBatches(CExportContext* pContext) override;
    // Appends the leaf's instance record (position, the nine floats of the start frame in row order,
    // a third of the leaf size) under the name of the material the node's "Leaves:Type" edit picks, or
    // under the generator's name when the node keeps the generator's choice.
    void CollectInstancesByMaterial(std::map<std::string, std::vector<std::vector<float>>>& mapInstances);
    // 2 in the visual-effects wind mode when "Wind:VFX:Group" is its second choice, else 1.
    int32_t GetWindGroup(int nWindMode) const;

    // ---- Property rows ----------------------------------------------------------------------------------
    // Hides the vertex-colour rows without vertex colours, the plain wind rows and the wind rows of the
    // other wind modes; "Leaves:Keep failed welds" is editable only with "Leaves:Weld" on and
    // "Leaves:Initial orientation" only with "Leaves:Flip" off (and hidden on a leaf sitting on an anchor).
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;

    // Node-level rows: the number of children, the orientation-style row, the plain wind rows and the
    // other wind modes' rows are hidden, the vertex-colour rows without vertex colours;
    // "Leaves:Keep failed welds" is editable only while the node's "Leaves:Weld" is on.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // "Gen" (generator edit mode only), "Skin", "Forces", "Orientation", "Lighting", "Material",
    // "LOD", "Animation", "Collision".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // The node-level property of a record, null without node-level properties.
    EyeProperty* GetNodeRow(int32_t nRecord) const;

    // ---- Manipulators ------------------------------------------------------------------------------
    static constexpr int32_t c_nManipulatorCount = 8;
    // Records the node's first manipulator index and makes room for its eight records.
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // Writes the eight records from the node's first manipulator index on, as far as the list reaches
    // (a warning names the first record that does not fit): the "Up", "Right" and "Out rotation",
    // "Size", "Fold" and "Curl" dials at the leaf's spot on its parent, then the "Position" and
    // "Rotation" handles at its start.
    void BuildManipulators(std::vector<SManipulator>& vList, void* pView);
    // The same eight records in the viewport's list of record pointers (the node's slots from
    // AddManipulators); an empty slot counts as the end of the list.
    void PlaceManipulators(std::vector<void*>& vManipulators) override;

    // ---- Small answers ----------------------------------------------------------------------------
    // Vertex edits: two meshes, "Front" and "Back" ("Error" for any other index).
    bool SupportsVertexEdits() override { return true; }
    int32_t GetVertexEditSkinCount() override { return 2; }
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    // The leaf's size stands for its length.
    float GetLength() override;
    // The area of the leaf's circle: pi (size / 2)^2.
    float GetSurfaceArea() override;
    // "Dynamic LOD:Weight".
    float GetLodScale(int32_t nLod) override;
    // "Forces:Align:Style" and "Forces:Align:Amount".
    int32_t GetForceAlignMode() override;
    float GetForceAlignStrength() override;
    // "Forces:Align:Match branch parent".
    bool GetForceAlignMatchParent() override;
    // True when the last build reversed the triangle winding ("Leaves:Fix winding" on a mirrored asset).
    bool HasFixedWinding() const { return (m_uFlags & eFlagWindingFixed) != 0; }
    // A leaf takes no extension children on a broken spine end, counts as secondary geometry for
    // proxy culling and takes child generators (leaves on leaves).
    bool AvoidsBreakExtensions() override { return true; }
    bool IsSecondaryGeometry() override { return true; }
    bool AcceptsChildGenerators() override { return true; }
    // The back-side material list takes the row chosen for "Leaves:Type".
    bool SharesMaterialChoice(const TGeneratorProperties&) override { return true; }
    // The generator's collections, then the children's.
    void CollectCollections(std::vector<int32_t>& vCollections) override;
    // The parent radius the leaf received at its attachment.
    float GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond) override;
    // Copies the "Leaves:Type" rows (material, mesh, weight) into a target whose list has none.
    void DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                bool bWithTexCoords) const override;
    // The chosen mesh asset.
    int32_t GetMaterialSetIndex(int32_t nList) override;
    // Forces align the leaf's Y axis (row 1), turning about Z.
    void GetAlignmentAxes(EyeVec3& rvFirst, EyeVec3& rvSecond, int32_t& rnMode) override;
    // The leaf's position and a third of its size as radius.
    void GetLeafDimensions(float afDimensions[4]) override;
    // "Leaves:Type" is the record of the leaf's asset choice.
    int32_t GetCardShape() override;
    // "Wind:Scalar" is the record the wind wizard shapes.
    int32_t GetWindWizardCurveRecord() override;

    // ---- Wind rows
    // ------------------------------------------------------------------------------------------ The weight
    // and cross rows of the wind mode get their default curves (mode 9: nothing).
    void ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                   int32_t nWindMode) override;
    // Older files kept one set of wind rows: it is copied into the rows of every wind mode.
    void ConfigureGeneratorProperties(CGenerator* pGenerator) override;

    // ---- Lightmap, wind and growth-wizard resets
    // The node's "Lightmap:Weight" edit goes (with an undo step), then the children's.
    void ResetLightmapScalars() override;
    // The generator's "Lightmap:Weight": Value 0, first parent curve "Max".
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    // The node's edits of the weight and cross rows of its tree model's wind mode go, then the children's.
    void ResetWindPropertyEdits() override;
    // The wind wizard's choice, in the visual-effects wind mode only: 2 or more silences the leaves
    // ("Wind:VFX:Weight" 0); otherwise it becomes "Wind:VFX:Group" and shapes the weight's profile.
    void ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nChoice,
                       bool bFlag) override;
    // The growth wizard's preset of the "Growth:" rows; bInPlace picks the "In place" timing, else the
    // "Parent" timing. The level is not read.
    void ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                int32_t nLevel) override;

    // ---- Persistence ------------------------------------------------------------------------------------
    // The common node record, then "AltOffset" when the node overrides its leaf type.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // Derived-value positions of older files: 0-8 stay, 9, 10, 24, 25 are dropped (-1), 11-23 move
    // down two, 26 and above down four.
    int32_t MapLegacyPropertyIndex(int32_t nIndex) override;
    // Row form: the leaf type the generator chose; position form: the node's override ("AltOffset").
    void SetSecondValueByRow(int32_t nRow, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nRow) override;
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;

    // ---- The kind's own steps --------------------------------------------------------------------------
    // Places and orients the leaf into rmatFrame and m_vLeafPosition; false when it cannot be placed.
    bool PlaceLeaf(EyeMatrix3& rmatFrame, float fSeasonValue, EyeVec3& rvGroundNormal);
    // Copies the mesh level into the level's skins at level-of-detail fraction x.
    // vMotion: the third vector of the parent's grown point during a growth step, else zero.
    void BuildLeafMesh(int32_t nMeshAsset, SLeafMeshLod& rLevel, float x, const EyeMatrix3& matFrame,
                       const EyeVec3& vMotion = EyeVec3());
    // The stored vertex edits of the level's front (side 0) and back (side 1) skins: each record is bound
    // to its freshly built skin (message 102 when its vertex count changed), then its moves and turns
    // are applied.
    void ApplyVertexEdits(SLeafMeshLod& rLevel);
    // The lighting passes over a built skin: smoothing, parent puffiness, unification, adjustments.
    // The lighting passes over the front skin; rLevel gives the per-vertex weights of the mesh level.
    void ApplyLighting(CSkin& rSkin, const SMeshData& rLevel);
    // The mesh level for level-of-detail value x, or -2 for the built-in leaf mesh (no resolution left,
    // the asset's level switch on and every parent generator hidden).
    int32_t ChooseMeshLevel(const SMeshInfo* pMesh, bool bLevelSwitch, float x);
    // Every parent generator of the leaf's generator is hidden, or it has none.
    bool AreParentGeneratorsHidden() const;
    // The mesh of an id: the built-in leaf quad for -3, else the asset library's mesh (null: none).
    const SMeshInfo* FindMesh(int32_t nMeshAsset) const;
    // The season value; bFallen / bGone set when the leaf has dropped / has left the ground.
    float ComputeLeafSeason(bool& rbFallen, bool& rbGone);
    // The season value, blown away once the leaf has left the ground (or has fallen while the timeline
    // hides dropped leaves): the material choice then answers -9 and the leaf is not built.
    SNodeSeasonState GetSeasonState() override;
    // A leaf hidden by the last growth playback step counts as not placed, so that the model's
    // visibility (and with it drawing, uploads and exports) leaves it and its descendants out.
    bool CountsAsPlaced() override;
    // How far the enabled season lights of the generator advance the leaf's season: the strongest
    // light, weighted by how squarely it shines on the side of the tree the leaf sits on.
    float GetSeasonLightShift();
    // A box around m_vLeafPosition from the mesh's level-0 bounds times the leaf size.
    void UpdateBounds();

    // ---- Values ------------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    int32_t GetValueChoice(int32_t nRecord) const;
    // The generator's curve of the record at t plus the node's profile edit; 1 without a curve.
    float GetCurveValue(int32_t nRecord, float t) const;
    // The generator's profile and value curves of a record (null when it has none).
    const EyeBezierSpline* GetProfileCurve(int32_t nRecord) const;
    // Whether the mesh is built mirrored: a flipped leaf, or an upside-down leaf of "Synchronized" initial
    // orientation that does not sit on an attachment point.
    bool MirrorsMesh() const;
    // The profile of the node's edit of a record, null without an edit or profile.
    const EyeBezierSpline* GetEditProfile(int32_t nRecord) const;

  private:
    // Writes the eight manipulator records into the first n records Record(i) gives.
    void WriteManipulators(int32_t n, const std::function<SManipulator*(int32_t)>& Record);
    // Whether a per-mode wind row (found through Row(record)) belongs to the model's wind mode; rows of
    // no wind mode are shown.
    template <class TRow> bool IsWindModeRowShown(EyeProperty* pProperty, TRow&& Row) const;

  public:
    // ---- Data --------------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nLeafType = 0;
    int32_t m_nLeafTypeOverride = 0;
    SLeafMeshLod m_sLod;
    std::vector<std::unique_ptr<SLeafMeshLod>> m_vExtraLods;
    EyeMatrix3 m_mFrame;
    EyeMatrix3 m_mFinalFrame;
    EyeVec3 m_vGroundNormal;
    float m_fSeasonValue = 0.0f;
    EyeVec3 m_vLeafPosition;
    EyeVec3 m_vParentColor;
    float m_fLeafSize = 1.0f;
    int32_t m_nMaterial = -1;
    int32_t m_nMeshAsset = -1;
    int32_t m_nBackMaterial = -1;
    uint32_t m_aSeedStreams[c_nSeedGroupCount] = {};
    uint8_t m_uFlags = 0;
    // Present only while the timeline's growth is on.
    std::unique_ptr<SLeafGrowthState> m_pGrowth;
    // The weld's attachment record handed to the placement: created the first time "Leaves:Weld" is on,
    // then kept until the node goes.
    std::unique_ptr<SSpineAttachment> m_pAttachment;
    // The last growth playback step hid the leaf.
    bool m_bGrowthHidden = false;
    // The last geometry step took away a leaf its placement had kept (the season, the landing or a
    // kill test): the next geometry step decides that again from the placement, so that a rebuild
    // without a new placement brings back the leaf once the value that took it away is undone.
    bool m_bTakenByGeometry = false;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetLeafMeshPropertyRecords();
