#pragma once
// CFrondNode: fronds, node kind "Frond". A frond is a ribbed, folded leaf surface laid along a stretch of
// its parent's spine: every parent node gets exactly one frond, which cuts its own spine out of the
// parent's spine between the two boundary values, traces two ribs sideways from every spine point
// (bent by gravity, fold, curl and roll) and spans a grid surface between the rib tips. Each level of
// detail holds a front skin (both faces for a two-sided frond) and a separate back skin when the
// material has a back material.
//
// The CNode operations the kind answers itself are marked override under their CNode names; the kind's
// own steps (spine, ribs, surface, lighting adjustments) are plain members.

#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SManipulator;
struct SMeshInfo;

// One level of detail of a frond: the surface, the separate back side and the stale flag (bit 0: the
// level is out of date or shows nothing).
struct SFrondLodLevel
{
    CSkin m_cFront;
    CSkin m_cBack;
    uint8_t m_uFlags = 0;

    bool IsStale() const { return (m_uFlags & 1u) != 0; }
    void SetStale(bool bStale)
    {
        m_uFlags = static_cast<uint8_t>(bStale ? (m_uFlags | 1u) : (m_uFlags & ~1u));
    }
};

// One point of the frond's spine: the parent's spine point re-based to the frond (percentage 0 at the
// start boundary, 1 at the end boundary), its percentage along the parent, and the two ribs traced from
// it (the positive rib for the frame turned +90 degrees about its X axis, the negative one for -90).
struct SFrondSpinePoint : SSpinePoint
{
    float m_fParentPercent = 0.0f;
    std::vector<SSpinePoint> m_vRibPositive;
    std::vector<SSpinePoint> m_vRibNegative;
};

// What the vertex colours of a mesh frond are made from, read once per build.
struct SMeshColorSources
{
    bool m_bColors = false;
    bool m_bLumberyard = false;
    bool m_abOffset[3] = {false, false, false};
    float m_afValue[3] = {0.0f, 0.0f, 0.0f};
    bool m_bAdd = false;
    float m_fContribution = 0.0f;
    int32_t m_nWeight = 0;
    int32_t m_nCross = 0;
    float m_fWeight = 0.0f;
    bool m_bVisibleChildren = false;
};

// The growth playback's additions to a frond's shape at its parent's growth, and the push of its rib
// points.
struct SFrondGrowthTerms
{
    float m_fAmount = 0.0f;
    float m_fGravity = 0.0f;
    float m_fCurl = 0.0f;
    float m_fFold = 0.0f;
    float m_fRoll = 0.0f;
};

class CFrondNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 73;
    static constexpr int32_t c_nSeedCount = 3;

    enum ERecord : int32_t
    {
        eFlip = 0,
        eTwoSided = 1,
        eMaterial = 2,
        eBoundaryStart = 3,
        eBoundaryEnd = 4,
        eScaleWidth = 5,
        eScaleHeight = 6,
        eFold = 7,
        eCurl = 8,
        eVarianceAmount = 9,
        eVarianceSeed = 10,
        eLightingAlignment = 11,
        eLightingSpread = 12,
        eAccuracy = 13,
        eWidthAbsolute = 14,
        eWidthRelative = 15,
        eSeasonStart = 16,
        eSeasonScale = 17,
        eMeshIndex = 18,
        eMeshResolution = 19,
        eCollisionStyle = 20,
        eCollisionWeight = 21,
        eCollisionPivot = 22,
        eWindAmount = 23,
        eWindCross = 24,
        eLodWeight = 25,
        eLodMesh = 26,
        eRedStyle = 27,
        eRedValue = 28,
        eRedCross = 29,
        eGreenStyle = 30,
        eGreenValue = 31,
        eGreenCross = 32,
        eBlueStyle = 33,
        eBlueValue = 34,
        eBlueCross = 35,
        eMeshContribution = 36,
        eUnification = 37,
        eLightmapWeight = 38,
        eMeshStyle = 39,
        eGrowthSpeed = 40,
        eGrowthGravity = 41,
        eGrowthRoll = 42,
        eGrowthCurl = 43,
        eGrowthFold = 44,
        eLightingSmooth = 45,
        ePuffinessAmount = 46,
        ePuffinessAnchor = 47,
        eRemoveDescendants = 48,
        eAlignAmount = 49,
        eGravity = 50,
        eRoll = 51,
        eRibsApplyWind = 52,
        eRibsAmount = 53,
        eWindBoost = 54,
        eVfxWeight = 55,
        eVfxCross = 56,
        eVfxRibsApply = 57,
        eVfxRibsWeight = 58,
        eVfxBoost = 59,
        eGamesWeight = 60,
        eGamesCross = 61,
        eGamesRibsApply = 62,
        eGamesRibsWeight = 63,
        eGamesBoost = 64,
        eLegacyWeight = 65,
        eLegacyCross = 66,
        eLegacyBoost = 67,
        eLumberyardWeight = 68,
        eLumberyardCross = 69,
        eAdjustUp = 70,
        eAdjustRight = 71,
        eAdjustOut = 72,
    };

    CFrondNode();
    ~CFrondNode() override;
    CFrondNode(const CFrondNode&) = delete;
    CFrondNode& operator=(const CFrondNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    // The generator identifier; model files of older versions give fins the same value, and it stays
    // the frond's.
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_new_frond.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors".
    const std::vector<std::string>& GetRandomSeedNames() override;
    // "Random Seeds:Fronds" for stream 0, nothing for the others.
    std::string GetGenerationSeedName(uint32_t uSeed) override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    // Older files have one wind amount and one cross curve: they are copied into every wind mode's
    // Weight and Cross rows.
    void ConfigureGeneratorProperties(CGenerator* pGenerator) override;
    // One frond per parent node, placed at the start of the parent.
    bool IsOnePerParent() override;
    float GetSingleChildPercent() override;
    bool IsFrondKind() override;
    // Children of a frond sit on the anchors of its mesh; a flat frond places none.
    bool ProvidesChildPlacements(size_t nCountSoFar) override;
    void GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                 uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors) override;
    // Anchor -1 attaches to the frond's parent; a mesh anchor to its triangle on the built frond.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // The block at an anchor (the corners' blocks weighted), the first vertex's for anchor -1, the
    // mode's default block on a frond without anchors; the level is the parent's wind level.
    void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel) override;
    // The vertex colour at an anchor; black elsewhere.
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* pPoint = nullptr) override;
    // The anchors of the frond's chosen mesh level; null without a mesh, a valid position or a surface.
    const std::vector<TMeshAnchorRecord>* GetAnchorRecords() const;
    bool AcceptsChildGenerators() override;
    // A frond without material rows is built untextured (material 0).
    bool MaterialOptional() override;
    // The mesh override of the material list ("AltOffset").
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;
    // The CNode record plus "AltOffset" when it is set.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property bar, season, collision and lightmap ------------------------------------------------
    // Only the active wind mode's weight, cross, boost and rib rows; the mode-less wind rows and the
    // mesh resolution never; "Vertex Color:" rows only while vertex colours are computed.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // Node rows: the same wind rule, and "Common:Number of children" hidden.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // "Geometry", "Forces", "Segments", "Lighting", "Material", "Collision", "Animation", "LOD".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // The season clock scaled by "Season:Time scale", shifted by the start offset, the inherited offset
    // and the season lights; clamped to 0..1.
    SNodeSeasonState GetSeasonState() override;
    // One item over the level-0 front skin, grouped under the branch the frond's parent grows on.
    void ComputeLeafCollision(void* pCollisionContext) override;
    // A frond that comes back from the collision pass's cull is computed again.
    void SetCulled(bool bCulled) override;
    // Collapses the level-0 front skin; the children too with "Collision:Also remove descendants".
    void ClearSkinVertexData() override;
    void ResetLightmapScalars() override;
    // "Lightmap:Weight": Value 1 and a "Max" parent curve.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;

    // ---- Wind -----------------------------------------------------------------------------------------
    // In the Games and Visual Effects modes with the mode's rib wind on: the parent's level + 1 while the
    // mode has a level left (2 Games, 4 Visual Effects), else the parent's; -1 otherwise.
    int32_t GetWindLevel() override;
    // Finds the level the ribs' branch wind takes (message 63 when none is left).
    void PrepareRibWind();

    // ---- Compute pass -------------------------------------------------------------------------------
    void Compute() override;
    bool HasRecordChangeEffects() const override;
    // Takes the parent's start, cuts the spine and traces the ribs; the node is valid only when the
    // spine build succeeds.
    void ComputeNode() override;
    // Flip decision, then the level-0 surface.
    void ComputeGeometry() override;

    // ---- Levels of detail, GPU batches and export ----------------------------------------------------
    // The size measure its children and handles scale by: the last spine point's length along the parent
    // times the widest span (m_fMaxWidth); 0 without a spine.
    float GetLength() override;
    // Fronds are ranked by the model's Fronds curve.
    int32_t GetLodStyle() override;
    float GetSurfaceArea() override;
    // "Dynamic LOD:Weight".
    float GetLodScale(int32_t nLod) override;
    void SetLodCount(int32_t nCount) override;
    void ComputeLod(int32_t nLod) override;
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // (level, side): side 0 the front skin, 1 the back skin; null for any other side or level.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    // Front skin as geometry kind 6 with the frond material, the back skin with the back material.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // A "Fronds" batch for the front skin and, with a back side, one for the back skin.
    void CollectExportBatches(CExportContext* pContext) override;
    // The ribs of a selected frond and, with the "Normals" draw flag, the vertex frames; then the
    // children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;

    // ---- Growth playback, the skeleton pass and the wizards ---------------------------------------
    // In the growth-playback walk: the frond is rebuilt along its partly grown parent, its shape moving
    // through the growth transitions; a frond whose parent has not grown yet shows nothing.
    void ComputePrepass(int32_t nPass) override;
    // The shape's growth additions at the parent's current growth.
    SFrondGrowthTerms ComputeFrondGrowthTerms() const;
    // The skeleton pass: with bFlag (the games grass wind) the first two branch-wind words of the
    // level-0 front vertices are scaled by 1 / fTime (the model's height); then the children.
    void PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag) override;
    // The wind wizards' frond defaults for the active wind mode's rows. nFlags bit 0: the parent
    // generator has skin geometry; bit 1: the leaves are wide, flat fronds.
    void ApplyFrondWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nFlags) override;
    // Option 0, the wizard's rib wind: "Wind:Ribs:Apply branch wind", and with it on "Wind:Ribs:Amount"
    // 1 with a "Linear growth" profile, on the generator of this (template) node.
    void SetFrondOption(int32_t nOption, bool bOn) override;
    // The growth wizard's preset of the five "Growth:" rows.
    void ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                int32_t nLevel) override;
    // Vertex edits: "Front" (mesh 0) and "Back" (mesh 1).
    bool SupportsVertexEdits() override { return true; }
    int32_t GetVertexEditSkinCount() override { return 2; }
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    // Binds the node's stored edits of both skins of a level to them and applies them.
    void ApplyFrondVertexEdits(SFrondLodLevel& rLevel, int32_t nLod);

    // ---- Manipulators -----------------------------------------------------------------------------------
    static constexpr int32_t c_nManipulatorCount = 4;
    // Records the node's first handle and makes room for its four.
    void AddManipulators(std::vector<void*>& vManipulators) override;
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    // Writes "Roll", "Width scale", "Fold" and "Curl" from the node's first handle on, as far as the list
    // reaches, at the tip of the frond's spine (the node's own place and frame without one).
    void BuildFrondManipulators(std::vector<SManipulator>& vList);

    // ---- The kind's own steps ------------------------------------------------------------------------
    // The level of a number: 0 the member, further ones from SetLodCount; null outside.
    SFrondLodLevel* GetLevel(int32_t nLod);
    // Resets the level-0 front skin and drops the lower levels.
    void ClearFrondGeometry();
    // Builds m_vSpinePoints and both ribs of every point from the parent's spine at a level of detail;
    // false (with the matching generation message where one applies) when the frond has no spine.
    bool BuildFrondSpine(CNode* pParent, int32_t nLevel);
    static const std::vector<SSpinePoint>* GetParentSpineAtLevel(CNode* pParent, int32_t nLevel);
    // The weight, cross and boost records the surfaces read in a wind mode (the property bar shows these).
    static void GetWindRecords(int nMode, int32_t& rnWeight, int32_t& rnCross, int32_t& rnBoost);
    // Traces one rib of n points from P0 along the third row of M0, a apart. False when a geometry
    // force stopped it.
    bool TraceRib(std::vector<SSpinePoint>& vRib, int32_t n, const EyeVec3& vP0, const EyeMatrix3& matM0,
                  float a, bool bSide, float t, float v, const float afWind[12],
                  const EyeVec3& vGrowthOffset);
    // Turns one spine point about its Z axis toward the node's aligning forces.
    void AlignFrondSpinePoint(SSpinePoint& rPoint);
    // The rib point at parameter x (0 the spine point, 1 the rib tip); rOut is left alone for a rib of
    // fewer than two points.
    static void SampleFrondRib(SSpinePoint& rOut, const std::vector<SSpinePoint>& vRib, float x,
                               int nWindMode);
    // The flat frond surface of a level (position x: the level's place between full and lowest detail).
    void BuildFrondSurface(SFrondLodLevel& rLevel, int32_t nLod, float x);
    // The mesh frond of a level: the chosen level of the frond's mesh asset bent along the spine and
    // ribs. A mesh that offers no level at x (or mesh id c_nBuiltInMesh) takes the built-in frond mesh,
    // and the node keeps c_nBuiltInMesh until its next spine build. False (skins empty) without a mesh
    // record or with a level whose bounds are unusable.
    bool BuildMeshFrond(SFrondLodLevel& rLevel, int32_t nLod, float x);
    // The mesh frond where the frond has a mesh, else (or where the mesh builds nothing) the flat
    // surface.
    void BuildFrondLevel(SFrondLodLevel& rLevel, int32_t nLod, float x);
    // The mesh id of the built-in frond mesh.
    static constexpr int32_t c_nBuiltInMesh = -3;
    // The built-in frond mesh: one level, a flat card one unit long (y 0 to 1) and one wide, facing +z,
    // its texture laid across and along it as on the flat frond surface.
    static const SMeshInfo& GetBuiltInFrondMesh();
    // The packed colour of a mesh-frond vertex at u along and q across the frond (parent position
    // fParentPercent), from the channel values, the parent's colour and the mesh vertex's own colour.
    uint32_t MeshVertexColor(const SMeshColorSources& rSources, float u, float q, float fParentPercent,
                             const EyeVec3& vMeshColor);
    // The frond's mesh asset, null for none (and for the built-in mesh).
    const SMeshInfo* GetFrondMesh() const;
    // The level of the mesh for LOD curve value x (a level without vertices gives way to a finer one).
    int32_t ChooseMeshLevel(const SMeshInfo& rMesh, float x) const;
    // Turns every vertex frame of the level by the three lighting-adjustment angles.
    void ApplyFrondLightingAdjustments(SFrondLodLevel& rLevel);
    // A mesh frond's normals bent away from the ancestor point "Lighting:Parent Puffiness:Anchor"
    // names, by "Lighting:Parent Puffiness:Amount" and its curve along the frond, so that a crown of
    // fronds is lit as one rounded volume. The binormals and tangents turn with the normals.
    void ApplyFrondParentPuffiness(CSkin& rSkin);
    // The automatic flip decision from the parent's hierarchy seed.
    bool RandomFrondFlip();
    // The mesh level a mesh of nLevels levels gives at LOD position x with resolution c and the node's
    // index offset k: full detail (level 0) at x = 0 and c = 1, coarser as x grows, for any number of
    // levels; -2 when the resolution is off and the generator's parents are hidden.
    static int32_t ChooseFrondMeshLod(int32_t nLevels, float c, float x, int32_t k, bool bParentsHidden);

    // ---- Values --------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    // The generator's profile curve of a record at t plus the node edit's profile; 1 without a curve.
    float GetCurveValue(int32_t nRecord, float t) const;
    // The first parent-level curve of the generator's property at t; 1 without one.
    float GetParentCurveValue(int32_t nRecord, float t) const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aDerived[c_nRecordCount];
    int32_t m_nSecondaryValue = 0;
    int32_t m_nAltOffset = 0;
    SFrondLodLevel m_sLevel0;
    std::vector<std::unique_ptr<SFrondLodLevel>> m_vLowerLevels;
    int32_t m_nMaterialId = -1;
    int32_t m_nBackMaterialId = -1;
    int32_t m_nMeshId = -1;
    std::vector<SFrondSpinePoint> m_vSpinePoints;
    uint32_t m_auiSeeds[c_nSeedCount] = {};
    float m_fMaxWidth = 0.0f;
    // The rib profiles of curl and gravity at every rib point's fraction, sampled once per spine build
    // (every rib of a frond has the same point count).
    std::vector<float> m_vRibCurl;
    std::vector<float> m_vRibGravity;
    // The branch-wind level the ribs take in the Games or Visual Effects mode (the parent's level + 1),
    // 0 for no rib wind; found once per spine build.
    int32_t m_nRibWindLevel = 0;
    bool m_bFlipped = false;
    bool m_bHasBackside = false;
    // Set while the growth playback builds the frond.
    bool m_bBuilding = false;
    // The frond shows nothing in the current growth frame.
    bool m_bGrowthHidden = false;
    // The divisor the last skeleton pass applied to the level-0 wind words (1: none since the build).
    float m_fWindScale = 1.0f;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetFrondPropertyRecords();
