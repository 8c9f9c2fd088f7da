#pragma once
// CFinNode: fins, node kind "Fin". One fin is a small mesh (a bark scale, a peeling strip of bark, a
// thorn) laid onto its parent's surface around the node's place: the mesh is scaled, displaced by noise,
// folded across and curled along, then every vertex is carried onto the parent's surface by the parent's
// attachment query and the ray back onto its skin, either standing out (protrusion) or lying on the
// surface (peeling bark, up or down). Each level of detail holds one skin.
//
// The CNode operations the kind answers itself are marked override under their CNode names; the kind's
// own steps (level build, vertex builder, mesh level) are plain members.

#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/SpineAttachment.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SManipulator;
struct SMeshInfo;
struct SMeshData;

// One level of detail of a fin: its skin and the skip flag (the level is left out of drawing, uploads
// and export).
struct SFinLodLevel
{
    CSkin m_cSkin;
    bool m_bSkipped = false;
};

// What a fin keeps while the timeline plays growth: the placement and the final values of its last
// normal build that the growth step blends toward, and the current growth values.
struct SFinGrowthState
{
    float m_fPosition = 0.0f;
    float m_fRotation = 1.0f;
    float m_fFinalStartAngle = 0.0f;
    float m_fFinalRoll = 0.0f;
    float m_fStartTime = 0.0f;
    EyeVec3 m_vNodePosition;
    float m_fFinalSize = 0.0f;
    float m_fTransitionCurl = 0.0f;
    float m_fTransitionFold = 0.0f;
    float m_fSeasonPosition = 0.0f;
    float m_fGrowthFraction = 0.0f;
    float m_fParentRadius = 0.0f;
    float m_fParentLength = 0.0f;
    float m_fGrowthPosition = 0.0f;
    bool m_bSelectable = false;
    EyeVec3 m_vGrowthPoint;
    float m_fGrowthPush = 0.0f;
    bool m_bFollowsParent = false;
};

// The values one level build hands the vertex builder.
struct SFinVertexParams
{
    float m_fSize = 1.0f;
    bool m_bUseQuads = false;
    float m_fAlong = 0.0f;
    float m_fAround = 0.0f;
    float m_fStartAngle = 0.0f;
    float m_fRoll = 0.0f;
    int32_t m_nNoiseSeed = 0;
    float m_fNoiseAmount = 0.0f;
    float m_fNoiseFrequency = 0.0f;
    float m_fCurl = 0.0f;
    float m_fFold = 0.0f;
    bool m_bFlip = false;
    bool m_bPeeling = false;
    bool m_bPeelingUp = false;
    EyeVec3 m_vGrowthPoint;
    float m_fGrowthPush = 0.0f;
    float m_fGrowthValue = 1.0f;
    EyeVec3 m_vScale = EyeVec3(1.0f, 1.0f, 1.0f);
    SBranchWind m_sBranchWind{};
    float m_fRippleScale = 0.0f;
    float m_fMatchSurface = 0.0f;
    float m_fFinRandom = 0.0f;
    bool m_bVertexColors = false;
    bool m_abOffsetFromParent[3] = {true, true, true};
    float m_afColor[3] = {0.0f, 0.0f, 0.0f};
    float m_fMeshContribution = 0.0f;
    int m_nWindMode = -1;
};

class CFinNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 46;
    static constexpr int32_t c_nSeedCount = 3;
    static constexpr int32_t c_nManipulatorCount = 7;
    // The mesh id of the built-in fin mesh.
    static constexpr int32_t c_nBuiltInMesh = -3;

    enum ERecord : int32_t
    {
        eSize = 0,
        eBlend = 1,
        eFlip = 2,
        eType = 3,
        eOrientationStyle = 4,
        eStartAngle = 5,
        eRoll = 6,
        eFold = 7,
        eCurl = 8,
        eScaleX = 9,
        eScaleY = 10,
        eScaleZ = 11,
        eVertexAmount = 12,
        eVertexNoise = 13,
        eVertexSeed = 14,
        ePuffiness = 15,
        eRippleScale = 16,
        eGrowthSpeed = 17,
        eGrowthOrientationStyle = 18,
        eGrowthOrientation = 19,
        eGrowthCurl = 20,
        eGrowthFold = 21,
        eGrowthStart = 22,
        eGrowthTimingStyle = 23,
        eGrowthOffset = 24,
        eGrowthSize = 25,
        eSeasonStart = 26,
        eSeasonScale = 27,
        eSeasonCurl = 28,
        eSeasonFold = 29,
        eLightmapWeight = 30,
        eMeshLodOffset = 31,
        eMeshLod = 32,
        eCollisionStyle = 33,
        eCollisionWeight = 34,
        eCollisionPivot = 35,
        eMatchSurface = 36,
        eLodWeight = 37,
        eLodMeshIndex = 38,
        eRedStyle = 39,
        eRedValue = 40,
        eGreenStyle = 41,
        eGreenValue = 42,
        eBlueStyle = 43,
        eBlueValue = 44,
        eMeshContribution = 45,
    };

    CFinNode();
    ~CFinNode() override;
    CFinNode(const CFinNode&) = delete;
    CFinNode& operator=(const CFinNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    // The fin's own generator identifier; older files that give fins the frond's value read as fronds.
    EyeGuid GetKindGuid() const override;
    // (50, 87, 82) / 255, opaque.
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_fin.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Fins", "Random Seeds:LOD", "Random Seeds:Vertex colors".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    // Fins take no child generators; a child asking for a place is handed on to the fin's parent.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // A fin without "Fins:Type" rows is built untextured (material 0) from the built-in mesh.
    bool MaterialOptional() override { return true; }
    // The mesh override of the "Fins:Type" rows ("AltOffset"): position 0.
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;
    // The mesh the node uses: the generator's seasonal choice without an override, else the override
    // (-1 mesh 0, -2 stays).
    int32_t GetMaterialSetIndex(int32_t nList) override;
    // The CNode record plus "AltOffset" when it is set; loading recomputes the node.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // "Error" for the error report name, else "Fin".
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    bool SupportsVertexEdits() override { return true; }
    int32_t GetVertexEditSkinCount() override { return 1; }

    // ---- Property bar -------------------------------------------------------------------------------
    // Hidden: "Vertex Color:" rows without vertex colours, "Fins:Blend", forces, the growth orientation
    // style and "Fins:Resolution:Mesh LOD".
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // The same rows and "Common:Number of children" at node level.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // "Gen" (generator edit mode only), "Geometry", "LOD", "Animation", "Material", "Collision".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    void ResetLightmapScalars() override;
    // "Lightmap:Weight": Value 1 and a "Max" parent curve.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    // The growth wizard's preset of the "Growth:" rows: "In place" timing with bInPlace, else "Parent".
    void ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                int32_t nLevel) override;

    // ---- Compute pass -------------------------------------------------------------------------------
    void Compute() override;
    bool HasRecordChangeEffects() const override { return true; }
    // Placement on the parent; the growth state follows the timeline's growth switch.
    void ComputeNode() override;
    // Material, mesh, season and flip, then the full-detail level.
    void ComputeGeometry() override;
    // The fin's place comes from its parent's spine, its vertices from the parent's skin (the ray back
    // onto it): a rebuild of the parent's geometry rebuilds the fin's.
    bool FollowsParentGeometry() override { return true; }
    // The growth step of the timeline's growth pass: the fin grows in at its own start time.
    void ComputePrepass(int32_t nPass) override;
    // The season position: the clock scaled by "Season:Time scale", shifted by the start offset, the
    // inherited offset and the season lights; clamped to 0..1.
    SNodeSeasonState GetSeasonState() override;

    // ---- Levels of detail, batches, drawing, export, collision ----------------------------------------
    // A decoration: the tree model's level-of-detail pass thins fins out by its Decorations curve and
    // builds the lower levels of the ones it keeps.
    int32_t GetLodStyle() override;
    float GetSurfaceArea() override;
    // "Dynamic LOD:Weight".
    float GetLodScale(int32_t nLod) override;
    void SetLodCount(int32_t nCount) override;
    void ComputeLod(int32_t nLod) override;
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // Side 0 of a level; null for any other side or level.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // The edges of a selected fin's skin with the mesh-edge display flag, then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    void DrawSelectedPoints(int32_t nLod) override;
    // One "Meshes" batch with the fin's material and mesh.
    void CollectExportBatches(CExportContext* pContext) override;
    // One item over the level-0 skin, grouped under the branch the fin's parent grows on.
    void ComputeLeafCollision(void* pCollisionContext) override;
    // A collision mover: collision style "Everything" or "Ignore siblings" (the leaf-collision pass may
    // collapse its skin, so it is recomputed when collision is asked again).
    bool NeedsRecompute() override;
    void ClearSkinVertexData() override;
    void SetCulled(bool bCulled) override;

    // ---- Manipulators ---------------------------------------------------------------------------------
    void AddManipulators(std::vector<void*>& vManipulators) override;
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    // Writes the seven handles from the node's first handle on, as far as the list reaches.
    void BuildFinManipulators(std::vector<SManipulator>& vList);

    // ---- The kind's own steps --------------------------------------------------------------------------
    // Level 0 the member, further ones from SetLodCount; null outside.
    SFinLodLevel* GetLevel(int32_t nLod);
    // The mesh of an id: the built-in fin mesh for -3, else the asset library's (null: none).
    const SMeshInfo* FindMesh(int32_t nMeshId) const;
    // Builds one level of the fin into rSkin from the mesh, at level position x and season position s.
    void BuildFinSkin(int32_t nMeshId, CSkin& rSkin, int32_t nLod, float x, float s);
    // The mesh level for curve value p (1 full detail, 0 the lowest): level 0 at full detail for any
    // number of levels; -2 asks for the built-in mesh.
    int32_t ChooseFinMeshLod(const SMeshInfo* pMesh, float p) const;
    // The level for nLevels levels, resolution c, curve value p and offset k (empty levels not looked
    // at); -2 for no resolution while the generator's children are hidden.
    static int32_t ChooseFinMeshLevel(int32_t nLevels, float c, float p, int32_t k, bool bChildrenHidden);
    // Lays the mesh level onto the parent; true when the fin failed to attach (the skin is then reset).
    bool BuildFinVertices(const SMeshData& rMesh, CNode* pParent, float r, float L, CSkin& rSkin,
                          int32_t nLod, const SFinVertexParams& rParams, EyeBounds& rBounds);
    // The curl of one mesh point p (distance d from the fin's base) by amount C: the point rolls onto
    // the circle of radius 1 / (2 pi C), weighted by d up to 1; rfBendX the turn of its frame about x.
    static EyeVec3 CurlFinPoint(const EyeVec3& p, float d, float C, float& rfBendX);
    // The ray back onto the parent for a vertex of level nLod: the parent's skin of that level when it
    // has one and the ray meets it, else the parent's own query from the fin's place on it.
    bool CastOntoParent(CNode* pParent, int32_t nLod, const EyeVec3& vOrigin, const EyeVec3& vDirection,
                        float fAccept, SSkinVertex& rHit, SSkinVertexExtra& rHitExtra) const;
    // Fills the vertex parameters of one level build.
    void FillVertexParams(SFinVertexParams& rParams, float fSeason);
    // The growth value of the timeline's current time (-1 not started, 0 none).
    float ComputeFinGrowth(bool& rbInPlace, bool& rbParentRelative);

    // ---- Values --------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    // The generator's profile curve of a record at t with the node edit's profile; 1 without a curve.
    float GetCurveValue(int32_t nRecord, float t) const;
    // The node-level property of a record, null without node-level properties.
    EyeProperty* GetNodeRow(int32_t nRecord);

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aDerived[c_nRecordCount];
    int32_t m_nSecondaryValue = 0;
    int32_t m_nAltOffset = 0;
    SFinLodLevel m_sLevel0;
    std::vector<std::unique_ptr<SFinLodLevel>> m_vLowerLevels;
    EyeVec3 m_vAttachPoint;
    int32_t m_nMaterialId = -1;
    int32_t m_nMeshId = -1;
    int32_t m_nRememberedMaterial = -1;
    uint32_t m_auiSeeds[c_nSeedCount] = {};
    std::unique_ptr<SSpineAttachment> m_pStartFrame;
    std::unique_ptr<SFinGrowthState> m_pGrowth;
    bool m_bFlipped = false;
    bool m_bGrowthBuild = false;
    // Hidden for the current growth frame.
    bool m_bGrowthHidden = false;
    // The last geometry step took away a fin its placement had kept (the season, or vertices it could
    // not build): the next geometry step decides that again from the placement, so that a rebuild
    // without a new placement brings the fin back once the value that took it away is undone.
    bool m_bTakenByGeometry = false;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetFinPropertyRecords();
