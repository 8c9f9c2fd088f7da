#pragma once
// CBatchedLeafNode: the node kind "BatchedLeaf" ("Batched leaf"). A batched-leaf generator owns one node
// of this kind, and that node carries every leaf of the generator: the placements made on all nodes of
// the parent generator, and the leaf geometry merged into a fixed number of batches (at least twelve,
// the same count per OpenMP thread), each batch with one leaf set (front and back skin) per leaf type.
// Thousands of leaves thus cost a few dozen skins.
//
// The node is not computed by the compute walk: its generator drives it through the batched-leaf node
// operations (IsBatched, ComputeBatched, ComputeBatchedLeaves, ...). Leaves are the same across runs and
// thread counts: every random stream is derived from the placement, the leaf size reported to the wind
// update is a maximum over all leaves and the overall box is merged per batch after the loop.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeMath.h"
#include "model/geometry/DebugGeometry.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/Placement.h"
#include "model/graph/ThreadSlot.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CSplineProperty;
struct SMeshInfo;

// One leaf type: a material (or a member of a material set) with one cutout mesh, from one
// "Leaves:Type" row.
struct SBatchedLeafType
{
    int32_t m_nMaterialId = 0;
    // Cutout mesh asset id; -3 the tree model's built-in leaf mesh.
    int32_t m_nMeshId = 0;
    // The Weight cell of the row the type came from.
    CSplineProperty* m_pWeightProperty = nullptr;
    // Back material id (-1 or 0: none) and the distance between the front and back faces.
    int32_t m_nBackMaterialId = 0;
    int32_t m_nReserved0 = 0;
    // Vertices per leaf of the chosen mesh level (1 when the mesh is unknown).
    int32_t m_nVertexCount = 1;
    int32_t m_nReserved1 = -1;
    float m_fBackSpacing = 0.0f;
    // Weight of the material by the season value; the constant 1 when the member has none.
    EyeBezierSpline m_sSeasonCurve;
    EyeBezierSpline m_sSpareCurve;
    float m_fMemberWeight = 0.0f;
};

// The leaves of one leaf type in one batch.
struct SBatchedLeafSet
{
    SBatchedLeafSet();
    SBatchedLeafSet(const SBatchedLeafSet&) = delete;
    SBatchedLeafSet& operator=(const SBatchedLeafSet&) = delete;

    CSkin m_sFrontSkin;
    CGpuBatch m_sFrontBatch;
    // Back faces of the front skin when the leaf type has a back material.
    CSkin m_sBackSkin;
    CGpuBatch m_sBackBatch;
    // Placements of the batch given this type by the placement pass.
    int32_t m_nAssigned = 0;
    // Leaves written by the build pass (killed leaves included).
    int32_t m_nBuilt = 0;
    // Leaves whose attachment on the parent failed.
    int32_t m_nRejected = 0;
    EyeVec3 m_vSensitivityAnchor;
    EyeVec3 m_vPuffinessAnchor;
    // Each built leaf: its position plus and minus its size on every axis.
    EyeBounds m_sBounds;
    int32_t m_nFrontPickId = 0;
    int32_t m_nBackPickId = 0;
    // The largest leaf size of the set in the last build pass.
    float m_fLargestLeafSize = 0.0f;
    // Per built leaf, in skin order: the parent node it grows on (the owner of its collision item).
    std::vector<CNode*> m_vLeafOwners;
};

struct SBatchedLeafBatch
{
    // Placements of the parent nodes dealt to this batch, in generation order.
    std::vector<SPlacement> m_vPlacements;
    // One leaf set per leaf type (entry t for leaf type t); held by pointer since sets do not move.
    std::vector<std::unique_ptr<SBatchedLeafSet>> m_vLeafSets;
};

// One built leaf, recorded by a build pass for an export.
struct SBatchedLeafExportItem
{
    SPlacement* m_pPlacement = nullptr;
    SBatchedLeafSet* m_pLeafSet = nullptr;
    SBatchedLeafType* m_pLeafType = nullptr;
    EyeVec3 m_vPosition;
    EyeMatrix3 m_mFrame;
    float m_fSize = 0.0f;
    int32_t m_nFirstVertex = 0;
    int32_t m_nVertexCount = 0;
    int32_t m_nFirstTriangleIndex = 0;
    int32_t m_nTriangleIndexCount = 0;
    int32_t m_nFirstQuadIndex = 0;
    int32_t m_nQuadIndexCount = 0;
    // Level of detail of the item: always 0, the full-detail level.
    int32_t m_nLod = 0;
    int32_t m_nMeshId = 0;
    int32_t m_nMeshLevel = 0;
};

// An item with no faces, or whose leaf is collapsed (its first vertex has the zero normal: removed by
// the leaf-collision pass or killed); exports and instance records skip it.
bool IsCollapsedExportItem(const SBatchedLeafExportItem& rItem);

struct SManipulator;

class CBatchedLeafNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 77;

    // Record positions (the identity of each property of the kind).
    enum ERecord : int32_t
    {
        eUseActualSize = 0,
        eSize = 1,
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
        eParentPuffiness = 21,
        ePuffiness = 22,
        eAoBias = 23,
        eWindScalar = 24,
        eWindGroup = 25,
        eSeasonStartOffset = 26,
        eSeasonTimeScale = 27,
        eSeasonDropTime = 28,
        eSeasonDroop = 29,
        eSeasonCurl = 30,
        eSeasonFold = 31,
        eSeasonGroundDuration = 32,
        eSeasonSpread = 33,
        eSeasonFlatten = 34,
        eSeasonSlopeLimit = 35,
        eSeasonJumble = 36,
        eMeshLod = 37,
        eCollisionWeight = 38,
        eCollisionPivot = 39,
        eCollisionStyle = 40,
        eCollisionTakeParent = 41,
        eCross = 42,
        eSizeIncrease = 43,
        eColorRedStyle = 44,
        eColorRedValue = 45,
        eColorGreenStyle = 46,
        eColorGreenValue = 47,
        eColorBlueStyle = 48,
        eColorBlueValue = 49,
        eColorContribution = 50,
        eDeformTwist = 51,
        eLightmapWeight = 52,
        eSensitivityAnchor = 53,
        ePuffinessAnchor = 54,
        eColorAssetStyle = 55,
        eLocalUnification = 56,
        eFixWinding = 57,
        eAlignAmount = 58,
        eAlignStyle = 59,
        eAlignMatchParent = 60,
        eKillAction = 61,
        eKillTolerance = 62,
        eShiftPosition = 63,
        eShiftAmount = 64,
        eKeepFailedWelds = 65,
        eWindVfxWeight = 66,
        eWindVfxCross = 67,
        eWindVfxGroup = 68,
        eWindGamesWeight = 69,
        eWindGamesCross = 70,
        eWindLegacyWeight = 71,
        eWindLegacyCross = 72,
        eWindLumberyardWeight = 73,
        eWindLumberyardCross = 74,
        eInitialOrientation = 75,
        eAnchorStyle = 76,
    };

    // Batches per thread for a thread count: the smallest count whose product with the threads is at
    // least twelve.
    static int32_t BatchesPerThread(int32_t nThreads);

    CBatchedLeafNode();
    ~CBatchedLeafNode() override;
    CBatchedLeafNode(const CBatchedLeafNode&) = delete;
    CBatchedLeafNode& operator=(const CBatchedLeafNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // "Batched leaf".
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_leaf_batch.tga", read once (a missing file too) and kept until the icons
    // are released.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Leaves", without a label.
    const std::vector<std::string>& GetRandomSeedNames() override;
    std::string GetGenerationSeedName(uint32_t uSeed) override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    // Builds the 77 records, the seed name and the order list once per program run.
    void BuildPropertyRecords() override;

    // ---- Small kind answers ----------------------------------------------------------------------
    // Nothing while the node-level properties are being rebuilt; a change invalidates the node and a
    // changed record that shapes the rows rebuilds the selected node's property bar.
    void Compute() override;
    // Children never sit on batched leaves: answers true without placing anything.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    bool UsesCollections() override;
    bool IsSecondaryGeometry() override;
    bool AcceptsChildGenerators() override;
    bool AvoidsBreakExtensions() override;
    bool HasWindWizardChoice() override;
    bool IsLeafLike() override;
    // No node record: a batched-leaf generator keeps everything in its generator properties.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Generation -------------------------------------------------------------------------------
    bool IsBatched() override;
    // The whole generation: leaf types, batches, placement pass, build pass.
    void ComputeBatched() override;
    // Makes the non-empty leaf-set halves the views of their GPU batches and uploads them.
    void ComputeBatchedLeaves() override;
    // The built leaf count with "," between groups of three digits.
    std::string DescribeBatchedLeaves() override;
    // pStatistics is an SBatchedLeafStatistics: primitive counts and boxes.
    void CollectBatchedLeafGeometry(void* pStatistics) override;
    bool DrawBatchedLeaves(int32_t nPass, int32_t& rnPickCounter) override;
    // The selected generator's overlays: vertex frames (draw flag 0x100) and anchor crosses (0x80).
    void DrawLeafOverlays(uint32_t uiDrawFlags, float fLineWidth) const;
    // Sets the Material of every "Leaves:Type" row.
    void ApplyBatchedLeafSecondSetting(const TGeneratorProperties& vGeneratorProperties, int32_t nRecord,
                                       int32_t nValue) override;
    // Pick id to material: rnMaterial gets the material, rnKind 4.
    bool FindBatchedLeaf(int32_t nPickId, int32_t& rnMaterial, int32_t& rnKind) override;
    int32_t CountBatchedLeaves() override;
    // Running maximum of the leaf size.
    void ExtendBatchedLeafRadius(float& rfRadius) override;
    // Appends the non-empty GPU batches (as CGpuBatch*), only while the generator draws as a batch.
    void CollectBatchedGeometry(std::vector<void*>& vBatches) override;
    // The same with their material ids (front, then back) and the flag true.
    void CollectBatchedGeometry(std::vector<CGpuBatch*>& vBatches, std::vector<int32_t>& vMaterials,
                                std::vector<bool>& vFlags);
    // pCollisionContext is an SLeafCollisionContext: one item per built leaf, grouped by branch.
    void ComputeLeafCollision(void* pCollisionContext) override;

    // ---- Property bar, manipulators, wind, lightmap and export -----------------------------------
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    bool IsSelectable(bool bWithAncestors) override;
    // Always: node edit mode offers the leaf dials of every batched-leaf node.
    bool IsPresent() override;
    void ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode, bool bFlag) override;
    void ConfigureGeneratorProperties(CGenerator* pGenerator) override;
    void ResetLightmapScalars() override;
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    // Rebuilds the leaves with an export list and hands those of level 0 to the context.
    void CollectExportBatches(CExportContext* pContext) override;
    // One instance record (position, frame, size over the mesh's size: 13 floats) per built leaf,
    // keyed by the material name.
    void CollectInstancesByMaterial(std::map<std::string, std::vector<std::vector<float>>>& mapInstances);

    // ---- Manipulators ----------------------------------------------------------------------------------
    static constexpr int32_t c_nManipulatorCount = 11;
    // Records the node's first manipulator index and makes room for its eleven dials.
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // Writes the records into the viewport's list (each slot an SManipulator) from the first index on.
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    // Writes the eleven ring dials (local orientation, final adjustments, sensitivities, deformation and
    // size) from the node's first manipulator index on, as far as the list reaches; sized by half the
    // base leaf size.
    void BuildManipulators(std::vector<SManipulator>& vList, void* pView);

    // ---- The kind's own steps ------------------------------------------------------------------------
    // The value of one generator property for one placement on pParent.
    float SampleProperty(int32_t nRecord, SRandomStream* pStream, const SPlacement& rPlacement,
                         CNode* pParent, CSplineProperty* pProperty = nullptr) const;
    // The mesh level chosen by "Leaves:Resolution:Mesh LOD"; -2 the built-in leaf (with bFallback).
    int32_t GetMeshLodChoice(bool bFallback) const;
    void BuildLeafTypes();
    void PlaceLeaves(int32_t nTypeCount, int32_t nThinning, std::vector<SThreadSlot<int32_t>>& vCounters,
                     int32_t nBatchesPerThread, CGenerator* pParentGenerator);
    float ComputeSeasonValue(const SPlacement& rPlacement, SRandomStream& rStream, bool& rbFallen,
                             bool& rbGone) const;
    // Builds every batch (in parallel), or, with an export list, every batch on this thread in order.
    void BuildBatches(std::vector<SBatchedLeafExportItem>* pExport);
    // Puts the export list in the order a one-thread layout of the batches would give it.
    void OrderExportItemsAsOneThread(std::vector<SBatchedLeafExportItem>& vItems) const;
    // Builds every leaf set of one batch; rfLeafSize and rcBox collect the batch's largest leaf and box.
    void BuildBatchGeometry(SBatchedLeafBatch& rBatch, std::vector<SBatchedLeafExportItem>* pExport);
    // Turns the leaf frame's Y axis toward the forces' alignment sum ("Forces:Align"); grouped, the turn is
    // worked out on the group frame and carried over to the leaf frame.
    void AlignLeafToForces(bool bGrouped, const EyeVec3& vPosition, const SPlacement& rPlacement,
                           EyeMatrix3& rmatFrame, const EyeMatrix3& matGroup) const;
    // Whether an edge of the built leaf (its triangles from vertex uiFirst of the skin, mesh level nLevel)
    // crosses an enabled geometry force at a point farther than fDistance from the base point.
    bool IsLeafCutByGeometry(const CSkin& rSkin, uint32_t uiFirst, int32_t nLevel, const SMeshInfo& sMesh,
                             const EyeVec3& vBase, float fDistance) const;
    void BuildLeafSetIndices(const SMeshInfo& sMesh, CSkin& rSkin, int32_t nLevel, int32_t nLeaves,
                             bool bFlip, const std::vector<uint32_t>& vFlipBits, bool bFixWinding) const;
    // The mesh of an id: the built-in leaf for -3, else the asset library's (null: none).
    const SMeshInfo* FindMesh(int32_t nMeshId) const;
    // The profile curve of a record's curve property (null when it has none).
    const EyeBezierSpline* GetProfileCurve(int32_t nRecord) const;
    CSplineProperty* GetCurveProperty(int32_t nRecord) const;
    // The generator's plain value of a record.
    float GetPlainFloat(int32_t nRecord) const;
    int32_t GetPlainInt(int32_t nRecord) const;
    bool GetPlainBool(int32_t nRecord) const;
    // The generator's parent generators with their nodes (exactly one, else null).
    CGenerator* FindParentGenerator() const;
    // 1 or 2: the wind group the user chose in the visual-effects rows.
    int32_t GetWindGroup() const;

    // ---- Data
    // ----------------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    std::vector<uint32_t> m_vSeedStreams;
    std::vector<SBatchedLeafBatch> m_vBatches;
    std::vector<SBatchedLeafType> m_vLeafTypes;
    float m_fBaseLeafSize = 1.0f;
    float m_fLeafSize = 0.0f;
    // Lines of the build pass's debug overlay: emptied at the start of every build, drawn with the leaves.
    SDebugGeometry m_sDebugGeometry;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetBatchedLeafPropertyRecords();
