#pragma once
// CCardNode: leaf cards, node kind "Card". A card is one textured mesh per level of detail: one mesh
// level of the cut-out mesh the card's material names, or the model's built-in card (a plain quad).
// It sits on its parent like a leaf, is sized, flipped, turned by three final adjustments, may be
// welded onto the parent's surface and sunk into it, and is filled through the shared leaf instancer
// (deformation, wind data, facing code, colour), then lit by the puffiness and lighting adjustments.
//
// The CNode operations the kind answers itself are marked override under their CNode names; the kind's
// own steps (placement, mesh level, mesh build, bounds) are plain members.

#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SMeshInfo;
struct SManipulator;

// One level of detail of a card: the card's skin (a second skin is kept empty) and the empty flag.
struct SCardLod
{
    CSkin m_cFirst;
    CSkin m_cSecond;
    // Bit 0: this level has no card.
    uint8_t m_uFlags = 0;

    bool IsEmpty() const { return (m_uFlags & 1u) != 0; }
    void SetEmpty(bool bEmpty)
    {
        m_uFlags = static_cast<uint8_t>(bEmpty ? (m_uFlags | 1u) : (m_uFlags & ~1u));
    }
};

// The card's weld cache: the parent's record of where on its spine the card attaches, written by the
// parent's placement (ComputeStartFrame) and handed back with the card's weld query. Both zero when made.
struct SCardWeldCache
{
    uint64_t m_uPlace = 0;
    int32_t m_nValue = 0;
};
// A spine parent writes three 32-bit words of its attachment record into the cache.
static_assert(sizeof(SCardWeldCache) >= 3 * sizeof(uint32_t));

class CCardNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 45;
    static constexpr int32_t c_nSeedCount = 3;

    enum ERecord : int32_t
    {
        eSize = 0,
        eFlip = 1,
        eWeld = 2,
        eType = 3,
        eFinalUp = 4,
        eFinalRight = 5,
        eFinalOut = 6,
        eScaleX = 7,
        eScaleY = 8,
        eScaleZ = 9,
        eVertexAmount = 10,
        eVertexNoise = 11,
        eVertexSeed = 12,
        eParentPuffinessAmount = 13,
        ePuffiness = 14,
        eWindScalar = 15,
        eWindGroup = 16,
        eSeasonStartOffset = 17,
        eSeasonTimeScale = 18,
        eSeasonDropTime = 19,
        eLightmapWeight = 20,
        eWindSeed = 21,
        eMeshLodOffset = 22,
        eMeshLod = 23,
        eCollisionStyle = 24,
        eCollisionTakeParent = 25,
        eCollisionWeight = 26,
        eSizeIncrease = 27,
        eLodMeshIndex = 28,
        eLodWeight = 29,
        eLodScaleFactor = 30,
        eColorRedStyle = 31,
        eColorRedValue = 32,
        eColorGreenStyle = 33,
        eColorGreenValue = 34,
        eColorBlueStyle = 35,
        eColorBlueValue = 36,
        eColorContribution = 37,
        eCollisionSphereThreshold = 38,
        eLightingUp = 39,
        eLightingOut = 40,
        eLightingRight = 41,
        eFixWinding = 42,
        eParentPuffinessAnchor = 43,
        eColorAssetStyle = 44,
    };

    enum EFlag : uint8_t
    {
        eFlagFlipped = 1u << 0,
        eFlagWeld = 1u << 1,
    };

    CCardNode();
    ~CCardNode() override;
    CCardNode(const CCardNode&) = delete;
    CCardNode& operator=(const CCardNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    // Generators link below this kind's generators.
    bool AcceptsChildGenerators() override { return true; }
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_leaf_card.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    bool IsLeafLike() override;
    // The card's entry of the leaf-collision pass (pCollisionContext: SLeafCollisionContext): its LOD-0
    // first skin, boxed around the card position, in the group of the branch its parent grows on; with
    // the context's restore flag the skin first goes back to its rest positions.
    void ComputeLeafCollision(void* pCollisionContext) override;

    // ---- Manipulators ----------------------------------------------------------------------------------
    static constexpr int32_t c_nManipulatorCount = 6;
    // Records the node's first manipulator index and makes room for its six handles.
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // Writes the six handles from the node's first manipulator index on, as far as the list reaches:
    // the "Up", "Right" and "Out rotation" and "Size" dials at the card's spot on its parent, then the
    // "Position" and "Rotation" handles at its start. Sized by half the card size.
    void BuildManipulators(std::vector<SManipulator>& vList, void* pView);
    // Hides "Leaves:Fix winding" and the two resolution curves, and the vertex-colour rows while the
    // model computes no vertex colours.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // The card's length: its size.
    float GetLength() override;
    // Anchor -1: the card's parent places the child; otherwise the child sits on that mesh anchor of the
    // LOD 0 skin (message 69 for an anchor the mesh level does not have).
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // Child generators take their placements from the card's mesh anchors.
    bool ProvidesChildPlacements(size_t nCountSoFar) override;
    // One placement per mesh anchor inside [fFirst, fLast] (and of the chosen anchor group when not 0);
    // none on the built-in card.
    void GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                 uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors) override;

    // ---- Materials, collections and the attachment value ----------------------------------------------
    // The card's material: the "Leaves:Type" node value, overridden by the second list value when that
    // is set (-1: material 0, -2 kept).
    int32_t GetMaterialSetIndex(int32_t nList) override;
    // One entry per card for the instance lists: the material of a node-level "Leaves:Type" override, or
    // -1 when the card follows its generator's material rows (listed under the generator).
    void CollectMaterialUsage(std::vector<std::pair<int32_t, CNode*>>& vUsage) override;
    // Copies the "Leaves:Type" rows (material, weight) into a target whose list has none.
    void DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                bool bWithTexCoords) const override;
    // The switched-on collections of the card's generator (each once), then the children's.
    void CollectCollections(std::vector<int32_t>& vCollections) override;
    // The radius the card itself received from its parent when it was placed (second radius likewise).
    float GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond) override;

    // ---- List values and the model file ------------------------------------------------------------
    // Row form: the chosen row's list value; position form: the second value, saved as "AltOffset".
    void SetSecondValueByRow(int32_t nRow, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nRow) override;
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;
    // The node record, then "AltOffset" whenever it is not 0 (hidden cards and autosave copies too).
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property rows and wind ---------------------------------------------------------------------
    // Node rows: "Common:Number of children", "Leaves:Fix winding" and the two resolution curves are
    // hidden; the vertex-colour rows without vertex colours; "Wind:Group" and "Wind:Seed" in wind mode 8.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // "Gen" (generator edit mode only), "Skin", "Orientation", "Lighting", "Material", "LOD",
    // "Animation", "Collision".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // Clears the edit of "Lightmap:Weight" (one undo step when it was edited), then the children.
    void ResetLightmapScalars() override;
    // The generator's "Lightmap:Weight": Value 0 and a "Max" parent curve.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    // The generator's "Wind:Scalar": Value 1, Variance 0, a "Max" parent curve and a rising profile.
    void ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                   int32_t nWindMode) override;
    // Choice 2 or more: "Wind:Scalar" Value 0; otherwise "Wind:Group" becomes the choice and the
    // profile of "Wind:Scalar" "Max" (1) or "Linear growth" (0).
    void ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode, bool bFlag) override;
    bool HasWindWizardChoice() override;
    // 15, the record of "Wind:Scalar".
    int32_t GetWindWizardCurveRecord() override;
    // Clears the node edit of "Wind:Scalar", then the children's.
    void ResetWindPropertyEdits() override;
    // Bounding sphere: the card position and a third of the card size.
    void GetLeafDimensions(float afDimensions[4]) override;

    // ---- Compute pass -----------------------------------------------------------------------------
    // Stores changed node rows as edits (CNode::Compute), then applies each changed record's own effect:
    // material, wind scalar, season and mesh offset rows rebuild only the geometry, the collision weight
    // and sphere threshold nothing, every other row the whole node; a changed "Leaves:Weld" on a selected
    // card rebuilds the property bar. The card has no work after the compute.
    void Compute() override;
    bool HasRecordChangeEffects() const override;
    // Placement on the parent; the skin is emptied when that fails.
    void ComputeNode() override;
    // Material and mesh, season, placement, the LOD 0 mesh and the bounds.
    void ComputeGeometry() override;
    // A welded card moves onto the parent's surface as its geometry is built.
    bool FollowsParentGeometry() override;
    // The season value and whether the season drops the card.
    SNodeSeasonState GetSeasonState() override;
    // Leaf collision may remove the card: its LOD 0 positions are zeroed, then the children's.
    void ClearSkinVertexData() override;
    // The colour of the built card at a child's anchor: the anchor point's weights over its triangle's
    // vertex colours (0..1 per channel); zero without a mesh or for a child not on an anchor, zero with
    // message 69 for an anchor the mesh level does not have.
    EyeVec3 GetVertexColorAt(int32_t nAnchor);
    // A child's surface colour query: the colour at its anchor.
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* pPoint = nullptr) override;
    // Leaf collision culls the node; clearing the mark recomputes it, since its skin was collapsed.
    void SetCulled(bool bCulled) override;

    // ---- Levels of detail, GPU batches and export --------------------------------------------------
    // Ranked with the leaves.
    int32_t GetLodStyle() override;
    // π (s / 2)².
    float GetSurfaceArea() override;
    // "Dynamic LOD:Weight".
    float GetLodScale(int32_t nLod) override;
    void SetLodCount(int32_t nCount) override;
    void ComputeLod(int32_t nLod) override;
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    // The skins of a row for the batch lists; nothing of a culled, deleted or rejected node.
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    // Geometry kind 9 for wind group "2", else 7, with the card's material.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // One batch of type 5 ("CameraFacingLeaves") per exported card.
    void CollectExportBatches(CExportContext* pContext) override;
    // On a selected card (or generator): with draw flag 0x100 the vertex frames (0.3 card sizes long);
    // with draw flag 0x80 on a selected card or the model's current node the parent-puffiness anchor
    // cross and the lines from it
    // through every vertex; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // The first skin of the level as pickable points of size 12.
    void DrawSelectedPoints(int32_t nPass) override;

    // ---- The kind's own steps ------------------------------------------------------------------------
    SCardLod* GetLevel(int32_t nLod);
    // Size, flip, orientation, weld and sink; always succeeds.
    bool PlaceCard(EyeMatrix3& rmatFrame);
    // The mesh level for resolution value x, or -2 for the plain card.
    int32_t ChooseMeshLevel(const SMeshInfo* pMesh, bool bFallback, float x);
    const SMeshInfo* FindMesh(int32_t nMeshAsset) const;
    // The anchors of the mesh level children use; null on the built-in card or without a built card.
    const std::vector<TMeshAnchorRecord>* FindAnchors();
    void BuildCardMesh(int32_t nMeshAsset, SCardLod& rLevel, float x, const EyeMatrix3& matFrame);
    void UpdateBounds();
    // The LOD 0 skin holds a built card (vertices, not all cleared by leaf collision).
    bool IsBuilt() const;

    // ---- Values ------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    int32_t GetValueChoice(int32_t nRecord) const;
    float GetCurveValue(int32_t nRecord, float t) const;
    const EyeBezierSpline* GetProfileCurve(int32_t nRecord) const;
    // The profile curve of the node's edit of a record; null without one.
    const EyeBezierSpline* GetEditProfile(int32_t nRecord) const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nLeafType = 0;
    int32_t m_nAltOffset = 0;
    SCardLod m_sLod0;
    std::vector<std::unique_ptr<SCardLod>> m_vLods;
    EyeMatrix3 m_matFrame;
    float m_fSeasonValue = 0.0f;
    EyeVec3 m_vCardPosition;
    EyeVec3 m_vParentColor;
    float m_fCardSize = 1.0f;
    int32_t m_nMaterial = -1;
    int32_t m_nMeshAsset = -1;
    uint32_t m_auiSeeds[c_nSeedCount] = {};
    uint8_t m_uFlags = 0;
    // Made when "Leaves:Weld" is on; kept until the node goes.
    std::unique_ptr<SCardWeldCache> m_pWeldCache;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetCardPropertyRecords();
