#pragma once
// CLeafNode: one leaf of the older leaf generator, node kind "Leaf". Each node is drawn as a card (four
// vertices facing the camera) or as a copy of a mesh asset, chosen per node from the generator's
// weighted "Leaves:Type" list; the node sits at a distance from its parent or welded onto its surface.
// The kind is kept so that older models still open and compute; every compute raises the generation
// message that tells the user it is deprecated.
//
// The CNode operations the kind answers itself are marked override under their CNode names; the kind's
// own steps (placement, card and mesh skins, lighting helpers, keep test, bounds) are plain members.

#include "model/geometry/Skin.h"
#include "model/graph/Node.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SMeshInfo;
struct SManipulator;

// One skin of a leaf and whether the level-of-detail keep test removed the leaf there.
struct SLeafSkinSlot
{
    std::unique_ptr<CSkin> m_pSkin;
    uint8_t m_uFlags = 0;
    static constexpr uint8_t c_uRemoved = 1u << 0;
    bool IsRemoved() const { return (m_uFlags & c_uRemoved) != 0; }
};

class CLeafNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 77;
    static constexpr int32_t c_nSeedGroupCount = 3;

    // Record positions the code reads.
    enum ERecord : int32_t
    {
        eSize = 0,
        eFlip = 1,
        eAspectRatio = 2,
        ePivotX = 3,
        ePivotY = 4,
        eCardJitter = 5,
        eCardOffsetA = 6,
        eCardOffsetB = 7,
        eCardOffsetC = 8,
        eCardOffsetD = 9,
        eAlignment = 10,
        eHang = 11,
        eUpRotation = 12,
        eOutRotation = 13,
        eRightRotation = 14,
        eMaxDistance = 15,
        eMinDistance = 16,
        eExponent = 17,
        eDistance = 18,
        eAngle = 19,
        eType = 20,
        eLocalSmoothing = 21,
        eGlobalReference = 22,
        eGlobalSmoothing = 23,
        eCardSmoothing = 24,
        eDimming = 25,
        eKeepOverride = 26,
        eSizeScale = 27,
        eKeep = 28,
        ePositionInfluence = 29,
        eSizeInfluence = 30,
        eFuzziness = 31,
        eLightingRange = 32,
        eSpreadScalar = 33,
        eCullScalar = 34,
        eEditLeafCollision = 35,
        eIgnoreSpread = 36,
        eWindScalar = 37,
        eWindGroup = 38,
        eMeshIndex = 39,
        eEditGlobalWind = 40,
        eWeld = 41,
        eSurfaceAdhesion = 42,
        eFaceCamera = 43,
        eMeshJitter = 44,
        eOrientation = 45,
        eSensitivityParent = 46,
        eSensitivitySky = 47,
        eSensitivityAngle = 48,
        eSensitivityParentAmount = 49,
        eUseActualSize = 50,
        eGrowthStartRotation = 52,
        eGlobalStyle = 65,
        eGlobalAnchor = 66,
        ePerVertexSmoothing = 67,
        ePuffiness = 74,
        eLightmapWeight = 75,
        eUnifyOrientation = 76,
    };

    // Bits of m_uFlags.
    enum EFlag : uint8_t
    {
        eFlagFlipped = 1u << 0,
        eFlagWelded = 1u << 1,
        eFlagFacing = 1u << 2,
    };

    CLeafNode();
    ~CLeafNode() override;
    CLeafNode(const CLeafNode&) = delete;
    CLeafNode& operator=(const CLeafNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    // "Leaf" (the type key and the name shown to the user).
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_leaf.tga", read once (a missing file too) and kept until the icons are
    // released.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Placement", "Random Seeds:Skin", "Random Seeds:Level of detail".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    // Builds the 77 records, the seed names and the order list once per program run.
    void BuildPropertyRecords() override;

    // ---- Small answers ------------------------------------------------------------------------------
    // Nothing can be attached to a leaf.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    bool IsSecondaryGeometry() override;
    bool AvoidsBreakExtensions() override;
    bool HasWindWizardChoice() override;
    // Leaves are ranked with the leaf category of the level-of-detail pass (5).
    int32_t GetLodStyle() override;
    // The generator's collections, then the base's.
    void CollectCollections(std::vector<int32_t>& vCollections) override;
    // Copies the "Leaves:Type" rows (geometry, material, weight) into a target whose list has none.
    void DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                bool bWithTexCoords) const override;
    // The resolved geometry choice: 0 cards, -3 the simple leaf, -2 inherited, else a mesh asset id.
    int32_t GetMaterialSetIndex(int32_t nList) override;
    // Record of "Leaves:Type" (20).
    int32_t GetCardShape() override;
    // Record of "Wind:Scalar" (37).
    int32_t GetWindWizardCurveRecord() override;
    float GetLeafFactor() override;
    float GetLeafSecondFactor() override;
    // (Max distance - Min distance when positive, else 0) + 1 from the generator's rows.
    float GetPlacementMultiplier() override;
    void SetCulled(bool bCulled) override;
    // The leaf's sphere (centre x, y, z, radius): with bFromSkin the bounding sphere of the first slot's
    // skin (zero without one), otherwise the placed (bPlaced) or current position with a third of the
    // leaf's width. The plain slot answers the current position's sphere.
    void GetLeafDimensions(float afDimensions[4], bool bPlaced, bool bFromSkin);
    void GetLeafDimensions(float afDimensions[4]) override;

    // ---- Compute pass ---------------------------------------------------------------------------------
    // Raises the deprecation message, places the leaf (weld or distance) and updates the bounds.
    void ComputeNode() override;
    // Builds the card or mesh skin of the only slot at full detail.
    void ComputeGeometry() override;
    // A welded leaf finds its place on the parent's skin in its compute.
    bool ReadsParentSkinAtPlacement() override;
    // Refreshes the generator's entry of the size table the keep test ranks leaves by.
    void PrepareGeneratorPass(CGenerator* pGenerator,
                              const TGeneratorProperties& vGeneratorProperties) override;

    // ---- The kind's own steps --------------------------------------------------------------------------
    // Turns the start frame by "Placement:Angle", then welds the leaf onto its parent's surface or puts
    // it at its distance from the parent.
    void PlaceLeaf();
    bool IsFlipped() const;
    void UpdateBounds();
    // Frees every slot's skin; the slots stay.
    void ReleaseSkins();
    // The centre global lighting points away from; false (and zero) when none was found.
    bool FindGlobalLightingCenter(EyeVec3& rvCenter);
    // The point fraction of the way back from the leaf toward the tree base along its ancestors.
    EyeVec3 FindAnatomicalPoint(float fFraction);
    // The normal reshaped by the "Lighting:Range" curve.
    EyeVec3 ApplyLightingRange(const EyeVec3& vNormal);
    // Whether the keep test drops the leaf at level-of-detail fraction x (0 full detail, 1 coarsest).
    bool IsRemovedAtLod(float x);
    // Card size, pivot, flip and the card's lighting frame (normal, up, side).
    void PrepareCard(EyeVec3& rvNormal, EyeVec3& rvUp, EyeVec3& rvSide);
    void BuildCardSkin(SLeafSkinSlot& rSlot, float x, EyeVec3 vNormal, const EyeVec3& vUp,
                       const EyeVec3& vSide);
    // Size, flip and the frame a mesh leaf is placed in; the three vectors are the frame's z, x and y.
    void OrientMeshLeaf(int32_t nType, EyeMatrix3& rmatFrame, EyeVec3& rvNormal, EyeVec3& rvBinormal,
                        EyeVec3& rvTangent);
    void ApplySkySensitivity(EyeMatrix3& rmatFrame, const EyeVec3& vStart);
    void BuildMeshSkin(int32_t nType, SLeafSkinSlot& rSlot, float x, const EyeMatrix3& matFrame);
    // The mesh of a type: the tree model's built-in simple leaf for -3, else the asset library's mesh.
    const SMeshInfo* FindMesh(int32_t nType) const;
    // The generator's (largest, smallest) leaf size from the size table; null with an error without one.
    const std::pair<float, float>* GetLodBasisData(CGenerator* pGenerator);
    // Whether the size table holds an entry for the generator. A generator's entry is dropped when it is
    // destroyed (deleted, or with its model); entries of generators no longer in their model are also
    // dropped whenever another generator of that model is prepared.
    static bool HasLodBasis(const CGenerator* pGenerator);
    // Drops the generator's entry of the size table.
    void ForgetGenerator(const CGenerator* pGenerator) override;

    // ---- Geometry hand-off ------------------------------------------------------------------------
    // Files the first slot's skin into the generator's leaf batches (kinds 7 / 9 for cards, 8 / 10 for
    // meshes, by wind group).
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // The skin of level nRow unless the keep test removed the leaf there (one skin: a leaf has no back).
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // The same for the level-of-detail pass, nothing for a hidden leaf or generator.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    // One "Leaves" batch ("CameraFacingLeaves" for cards) of the export's level.
    void CollectExportBatches(CExportContext* pContext) override;
    // The wind group of the leaf's batches and exports (1 or 2).
    int32_t GetWindGroup() const;
    // The overlays of a shown leaf whose node or generator is selected: the vertex frames of level nLod
    // (draw flag "Normals"), the sensitivity point of a sky-sensitive mesh leaf and the lighting centre
    // as markers on top (draw flag "Hints"), the level's vertices as points; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // The vertices of level nLod's skin as 12-pixel points; the point size is restored afterwards.
    void DrawSelectedPoints(int32_t nLod) override;
    // Appends the leaf's instance record (centre of its skin's sphere, the nine floats of its start frame
    // row by row, the sphere's radius) to the list of its material's name, or of the generator's name
    // when the leaf has no material.
    void CollectInstancesByMaterial(std::map<std::string, std::vector<std::vector<float>>>& mapInstances);

    // ---- Leaf collision --------------------------------------------------------------------------------
    // Moves the leaf to a spread position, keeping the offset for the next placement. Nothing for a
    // welded leaf, one that ignores spreading or one with node edits.
    void UpdateDrop(const EyeVec3& vPosition) override;
    // Puts the leaf back where placement left it.
    void ResetDrop() override;

    // ---- Property rows and buttons ------------------------------------------------------------------
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                    const TGeneratorProperties& vGeneratorProperties) override;
    // The node-level "Wind:Edit global wind" selects the tree's wind object (not while a document is read
    // or an undo step restored).
    void OnPropertyChanged(EyeProperty* pProperty) override;
    // Node-level edits: the changed records become edits; each invalidates the leaf or, for a
    // geometry-only record, only its geometry; a changed record that shapes the rows rebuilds a selected
    // leaf's property bar. Nothing while the node's rows are being refreshed.
    void Compute() override;
    bool HasRecordChangeEffects() const override { return true; }
    // The node rows of the two buttons, "Placement:Edit leaf collision..." and "Wind:Edit global wind".
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    // The generator rows of the two buttons.
    bool IsStructuralProperty(EyeProperty* pProperty) override;
    // The node-level rows: the distance, card-offset and face-camera rows, the collision button and
    // "Common:Number of children" are hidden, the orientation and global-lighting rows follow their
    // choices, and no Season, Growth or Level of Detail row is shown.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // "Gen" (generator edit mode only), "Placement", "Meshes", "Cards", "Lighting", "LOD", "Animation".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // The node-level property of a record, null without node-level properties.
    EyeProperty* GetNodeRow(int32_t nRecord) const;

    // ---- Manipulators ----------------------------------------------------------------------------------
    static constexpr int32_t c_nManipulatorCount = 3;
    // Records the node's first manipulator index and makes room for its three records; a leaf without
    // skin slots offers none (its first index becomes -1).
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // Writes the records into the viewport's list (each slot an SManipulator) from the first index on.
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    // Writes the "Size" dial at the leaf's spot on its parent and the "Position" and "Rotation" handles
    // at its start, from the node's first manipulator index on, as far as the list reaches.
    void BuildManipulators(std::vector<SManipulator>& vList, void* pView);

    // ---- Wind and lightmap rows ---------------------------------------------------------------------
    void ResetWindPropertyEdits() override;
    void ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                   int32_t nWindMode) override;
    // The wind wizard's choice: 3 or more zeroes the wind scalar; otherwise it becomes the wind group.
    void ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode, bool bFlag) override;
    void ResetLightmapScalars() override;
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;

    // ---- Persistence ------------------------------------------------------------------------------------
    // The common node record, "Collision", then (for a visible node outside autosaves) "WindGroup",
    // "Facing", "AltOffset" and the stored skins in "LODs".
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // Row form: the leaf type the generator chose; position form: the node's override ("AltOffset").
    void SetSecondValueByRow(int32_t nRow, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nRow) override;
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;

    // ---- Values ------------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    int32_t GetValueChoice(int32_t nRecord) const;
    // The generator's curve of the record at t (clamped to 0..1) plus the node's profile edit; 1 without
    // a curve.
    float GetCurveValue(int32_t nRecord, float t) const;
    const EyeBezierSpline* GetProfileCurve(int32_t nRecord) const;

    // ---- Data --------------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nLeafType = 0;
    int32_t m_nLeafTypeOverride = 0;
    std::vector<SLeafSkinSlot> m_vSkinSlots;
    EyeVec3 m_vLeafPosition;
    EyeVec3 m_vPlacedPosition;
    EyeVec3 m_vOutDirection;
    EyeVec3 m_vCollisionOffset;
    float m_fPivotX = 0.0f;
    float m_fPivotY = 0.0f;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    // The leaf frame turned half a turn about Z as axis x, y, z and angle in degrees (for the export).
    float m_vAxisAngle[4] = {};
    uint32_t m_aSeedStreams[c_nSeedGroupCount] = {};
    uint8_t m_uFlags = 0;
    // Where the leaf sits on its parent's spine, the starting hint of the weld ray: made (zero-filled)
    // on the first compute with "Placement:Weld" on and kept while the node lives.
    std::unique_ptr<SSpineAttachment> m_pAttachment;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetLeafPropertyRecords();
