#pragma once
// A generator: one box of the generation graph. It refers to one template node and produces node
// instances from it on the nodes of its parent generators, by the placement algorithm of its
// generation mode. It carries the generation properties (mode, shared placement settings, random
// seeds, masks, force strengths) and one derived property per property record of the template's
// kind, turns edits of them into node updates, and updates its nodes once per compute pass, all at
// once or in time slices.

#include "eye/EyeInput.h"
#include "eye/EyeTimer.h"
#include "eye/ProgramConstants.h"
#include "eye/RandomTable.h"
#include "model/geometry/ComputeBudget.h"
#include "model/geometry/GradientNoise.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/NodeValue.h"
#include "model/graph/Placement.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/ThreadSlot.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CExportContext;
class CForceObject;
class CNode;
class CSplineProperty;
class CTreeModel;
class EyeBezierSpline;
class EyeMultiProperty;
struct SMaterialCandidate;

// One named random seed of the template's kind.
struct SSeedProperty
{
    // The Integer seed property (owned by the generator's container).
    EyeProperty* m_pProperty = nullptr;
    // The seed changed in the current compute: nodes need the properties that depend on it again.
    bool m_bChanged = false;
};

// While it lasts (a file's generators being read into the model), the whole-model invalidation that
// an edit of a full-recompute property asks for is made once, when the scope ends, instead of once
// for every generator read: each one would walk every generator read before it. One scope per thread.
class CDeferredFullRecomputeScope
{
  public:
    explicit CDeferredFullRecomputeScope(CTreeModel* pModel);
    ~CDeferredFullRecomputeScope();
    CDeferredFullRecomputeScope(const CDeferredFullRecomputeScope&) = delete;
    CDeferredFullRecomputeScope& operator=(const CDeferredFullRecomputeScope&) = delete;

    // True when a scope of the calling thread defers the invalidation of pModel (and notes it as due).
    static bool Defer(CTreeModel* pModel);

  private:
    CTreeModel* m_pModel;
    bool m_bDue = false;
    CDeferredFullRecomputeScope* m_pPrevious;
};

class CGenerator : public EyeInput, public CGrovixBaseObject
{
  public:
    // Builds the generator for a template node: the generation properties with their defaults, one
    // derived property per template record, seeds drawn from the time. The template stays the
    // caller's.
    CGenerator(CTreeModel* pTreeModel, CNode* pTemplateNode);
    // The time the seeds of new generators are drawn from, in seconds: 0 goes back to the clock. A
    // fixed time makes a generator added in a test grow the same way in every run.
    static void SetSeedTime(uint32_t uiSeconds);
    // Deletes the algorithms, the batched node and the member containers, not the template or the
    // node instances.
    ~CGenerator() override;

    // Framework overrides -----------------------------------------------------------------------
    // Deletes every node (with its subtree), then releases the properties.
    void Release() override;
    // Also selects the nodes when the template selects nodes with its generator.
    void SetSelected(bool bSelected) override;
    // Answered by the template node.
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // Reacts to every modified property (see Generator compute).
    void Compute() override;
    // "Random Seeds:Randomize all" draws new seeds; then the first node and the transform react.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    bool HasTransform() override;
    // Mark the batches dirty and the nodes for upload; a stitch kind also clears the messages and
    // invalidates every visible node.
    void SetHidden(bool bHidden) override;
    void ToggleHidden() override;

    // Reporter overrides.
    bool HasRandomizeButton(EyeProperty* pProperty) override;
    SThreadMessageLists* GetMessageLists() override;
    // The template's tabs, asked with the derived properties.
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // The template's class name.
    std::string GetTypeName() const override;

    // Own virtual operations --------------------------------------------------------------------
    virtual int32_t GetLevel();
    virtual void SetLevel(int32_t nLevel);
    // The template binds its icon texture (chosen from the derived properties).
    virtual void BindIconTexture();
    // Reacts to an edit of one scene force.
    virtual void OnForceChanged(CForceObject* pForce);
    // Brings the force bindings of the generator and of its nodes in line with the scene's forces.
    virtual void SyncForces(const std::vector<CForceObject*>& vForces);
    // Asset-refresh operations: the choice lists of the asset properties from the library's
    // (name, id) lists; stored values that no longer name an asset fall back.
    virtual void UpdateMaterialChoices(const std::vector<std::pair<std::string, int32_t>>& vMaterials);
    virtual void
    UpdateDisplacementChoices(const std::vector<std::pair<std::string, int32_t>>& vDisplacements);
    virtual void UpdateMeshChoices(const std::vector<std::pair<std::string, int32_t>>& vMeshes);
    virtual void UpdateMaskChoices(const std::vector<std::pair<std::string, int32_t>>& vMasks);

    // Construction steps ------------------------------------------------------------------------
    void CreateModeProperties();
    void CreateSharedProperties();
    // Gives the generation modes' and the shared properties their help texts (GenerationHelp.cpp).
    void AddGenerationHelp();
    void CreateTemplateProperties();
    void SetSharedDefaults();
    void ApplyRecordDefaults();

    // Node lists --------------------------------------------------------------------------------
    // Appends the node to both lists and binds every force to it.
    void AddNode(CNode* pNode);
    // The two halves of AddNode: the force bindings touch only the node (a worker may make them), the
    // lists are shared by every node of the generator.
    void BindForcesToNode(CNode* pNode) const;
    void AppendToNodeLists(CNode* pNode);
    // Grows both node lists by n entries, to be filled through the answered pointers (the all-nodes
    // list first, the visible list second) before anything else reads or changes the lists.
    std::pair<CNode**, CNode**> ExtendNodeLists(size_t n);
    // Removes the first occurrence from each list.
    void RemoveNode(CNode* pNode);
    // Writes the nodes at the running index of the output vector, advancing it.
    void AppendNodes(size_t& rnIndex, std::vector<CNode*>& vOut) const;
    void CollectSelectableNodes(std::vector<CNode*>& vOut) const;
    // Grows the box by the bounds of every node (empty boxes skipped).
    void UnionNodeBounds(EyeBounds& rBounds) const;
    // Rebuilds the visible list: every node that is neither hidden nor isolated.
    void CollectVisibleNodes();
    // Deletes every node with its subtree and empties both lists.
    void DeleteAllNodes();
    // Destroys every node directly (no subtree walk) and empties both lists.
    void DestroyAllNodes();
    void HideAllNodes();
    void ShowAllNodes();
    // Hides or shows every node (showing also ends isolation), then marks the generator, the model
    // and the touched parents for recompute once.
    void SetAllNodesHidden(bool bHidden);
    void MarkNodesForUpload();
    void RevealHiddenNodes();
    const std::vector<CNode*>& GetNodes() const { return m_vNodes; }
    const std::vector<CNode*>& GetVisibleNodes() const { return m_vVisibleNodes; }
    uint32_t GetNodeCount() const { return m_nNumNodes; }
    uint32_t GetVisibleNodeCount() const { return m_nNumVisibleNodes; }

    // Invalidation ------------------------------------------------------------------------------
    // Clears the messages, marks the batches dirty and invalidates every visible node.
    void InvalidateAllNodes();
    // Every visible node generates its children again (a batched template only marks its nodes).
    void InvalidatePlacement();
    // The parent generators re-place this generator's nodes.
    void InvalidateChildPlacements();
    // After a budget stop deleted this generator's nodes: the parents' nodes that have none of this
    // generator's nodes place their children again; those that placed theirs again since keep them
    // (a batched kind on either side has no nodes to tell by: every parent places again).
    void InvalidatePlacementsStoppedSince();
    void RefreshParentChildData();
    void ClearNodeEditsOnLevel();
    void ApplyLightmapDefaults();
    void ApplyWindMode();
    // For a non-root generator: the child placements are invalidated and every node drops its mesh
    // edits and hand-drawn data.
    void RefreshNodesOnLevel();

    // Selection ---------------------------------------------------------------------------------
    // The live nodes holding edits the user made (edited values, bends, paint, vertex moves, clicks);
    // an empty freehand record does not count.
    uint32_t CountEditedNodes() const;
    void SelectNodesWithEdits();
    void StoreSelectedNodeIndices();
    void GetNodesByStoredIndices(std::vector<CNode*>& vOut) const;
    std::vector<uint32_t> m_vSelectedNodeIndices;

    // Pass flags --------------------------------------------------------------------------------
    // Starts a compute pass; answers whether the batches wait for the pass (m_bPassRunning).
    bool BeginPass(bool bForce);
    bool SetComputePass(int32_t nPass);
    // True exactly once per pass after the node update finished.
    bool TakeUpdateDone();
    void MarkFullUpdate();
    void ClearNodesChanged() { m_bNodesChanged = false; }
    void SetHandDrawn(bool bHandDrawn);
    void ResetToClassicCount(int32_t nCount);
    void SetClickGroup(int32_t nGroup) { m_nClickGroup = nGroup; }
    bool ActiveModeDependsOnParentDetail();

    // Properties and assignment -----------------------------------------------------------------
    // Pushes the derived property of record nRecord into the node.
    void AssignNodeProperty(CNode* pNode, uint32_t nRecord);
    void AssignPropertyToAllNodes(uint32_t nRecord);
    // The derived property of a record; null (with a message) for an index outside the records.
    EyeProperty* GetPropertyByIndex(uint32_t nRecord) const;
    bool IsPropertyVisibleAt(uint32_t nRecord);
    // Draws new seeds from the stream (or the C library without one).
    void Randomize(SRandomStream* pStream);
    // New seeds include a new generation seed (not for hand-drawn generators, stitch neighbours and
    // kinds that shape their parent's geometry).
    bool DrawsGenerationSeed() const;
    // Deletes every node as a changed generation seed does (nodes first leave their parents).
    void DeleteNodesForNewSeed();
    const std::vector<EyeProperty*>& GetDerivedProperties() const { return m_vDerivedProperties; }
    const std::vector<SPropertyRecord>& GetPropertyRecords() const { return m_vPropertyRecords; }
    const std::vector<SSeedProperty>& GetSeedProperties() const { return m_vSeedProperties; }

    // Seeds and node updates --------------------------------------------------------------------
    // Gives one node its seeds, its seed-dependent properties and, with bForces, its force strengths.
    void AssignNodeSeeds(CNode* pNode, bool bForces, bool bAll);
    // The same for every visible node (OpenMP parallel loop).
    void ReseedNodes(bool bForces, bool bAll);
    // Updates every node in one go; grows the model box and sets rbAnyChanged when a node changed.
    void UpdateNodes(EyeBounds& rModelBounds, const std::vector<CForceObject*>& vForces, bool& rbAnyChanged);
    // Updates nodes until the slice's time is used up; rbDone tells the caller the generator finished.
    void UpdateNodesProgressive(EyeBounds& rModelBounds, const std::vector<CForceObject*>& vForces,
                                bool& rbAnyChanged, EyeTimer& rSliceTimer, bool& rbDone,
                                const EyeTimer& rComputeTimer, bool bProgressive);
    // Appends the nodes that the unfinished time-sliced update has left behind it: updated in this
    // pass and not visited again before the generator finishes.
    void GetNodesPassed(std::vector<CNode*>& vOut) const;
    void ComputeBatchedNode();
    void ComputeBatchedNodePrepass();
    // The pre-pass of the nodes that compute before the walk (NeedsPrepass, ComputesBeforeWalk):
    // their compute steps one node at a time in list order (siblings compete for their parent's cage,
    // so the order must not follow the threads), then their geometry and children in parallel. A node
    // under an ancestor that the walk still computes waits for the walk (it would be placed anew).
    void UpdatePrepassNodes();
    // The walk's share of those nodes: the ones made or invalidated since the pre-pass ran (their
    // parent computed in the walk) get the same two steps; the others are left as they are.
    bool UpdatePendingPrepassNodes();

    // Placement ---------------------------------------------------------------------------------
    // Appends the placements of this generator's instances on one parent node. Whether the parent
    // placed them itself goes to m_bParentProvidesPlacements, or, with pnParentProvides, there (1 or
    // 0; untouched when the call places nothing) for the caller to store later.
    bool GeneratePlacements(uint32_t nSeedAddend, std::vector<SPlacement>& vList, float fLength,
                            CNode* pParent, bool bForce, int* pnParentProvides = nullptr);
    // A new instance of the template's kind; null (with a message) without a template.
    CNode* CreateNode(int32_t nCountHint);
    // A generator property's value for a child about to be placed on pParent at (u, v).
    float EvaluatePropertyForNode(CNode* pParent, CSplineProperty* pProperty, SRandomStream* pStream, float u,
                                  float v, float fKey) const;
    // A generator property's value for an existing node.
    float EvaluatePropertyForParent(CNode* pNode, CSplineProperty* pProperty, SRandomStream* pStream,
                                    float fKey) const;
    // The product of the parent-level curves alone (the plain value when they are off).
    float GetParentCurveScale(CNode* pNode, CSplineProperty* pProperty, float u) const;
    // The derived property's first parent-level curve at x.
    float EvaluatePropertyCurve(uint32_t nRecord, float x) const;
    // Resets the pass counters and resolves the force mesh containers.
    void PrepareCompute();
    // Re-reads "Generation:Shared:Active" and whether every child generator is hidden.
    void UpdateActiveState();
    bool SetClickPlace(int32_t nChoice);
    int32_t GetClickPlace();
    bool IsClickPlaceReady();
    bool IsClickPlaceTarget(int32_t nKind);
    bool HasMeshAlignment();
    bool HasDescendant(CGenerator* pGenerator) const;
    bool GetMeshAlignmentVector(EyeVec3& vOut, const EyeVec3& vNormal, const EyeVec3& vBinormal,
                                const EyeVec3& vTangent, const EyeMatrix3& matParentFrame);
    int32_t GetDepthBelow(bool bFirstCall, bool bFlag);
    bool IsPrepassGenerator();
    bool UsesSelectedForce() const;
    bool UsesForce(const CForceObject* pForce) const;
    bool HasCollections() const;

    // Geometry batches and drawing --------------------------------------------------------------
    // Adds a skin (may be null) to the batch of (kind, material) in a row's bucket, creating it.
    void AddToGeometryBatch(int32_t nKind, uint32_t uiNodeIndex, int32_t nMaterialRecord, int32_t nRow,
                            int32_t nBucket, uint32_t uiMaterial, CSkin* pSkin, int32_t nProxies,
                            int32_t nBones, int32_t nHidden);
    // Refills the batches of one row from the nodes; bKeep keeps them unless a pass asked to clear.
    void RebuildGeometryBatches(int32_t nRow, int32_t nRowCount, bool bKeep);
    // Deletes every batch and leaves no rows (the GL context is made current first).
    void ReleaseGeometryBatches();
    // Sets the number of rows and flags everything for a rebuild.
    void ResizeGeometryBatches(int32_t nRowCount);
    // Draws one pass; answers whether some batch waits for a later draw layer.
    bool DrawGeometryBatches(int32_t nPass, int32_t nRow, int32_t nLayer, int32_t& rnPickCounter,
                             bool bDarkOverlay);
    void DrawBatch(int32_t nPass, int32_t nKind, CGpuBatch* pBatch, int32_t& rnPickCounter);
    void DrawHighlightList(int32_t nPass, int32_t nKind, CGpuBatch* pBatch, unsigned int uiBuffer,
                           uint32_t uiCount);
    // Fills the highlight lists of a row (the whole generator when it is the highlighted one).
    void UpdateHighlightBatches(int32_t nRow, CNode* pHighlightedNode, CGenerator* pHighlightedGenerator);
    // Fills the selection and current-node lists of a row.
    void UpdateSelectionBatches(int32_t nRow, CNode* pCurrentNode);
    // The node under a window pixel of the batches that got the pick index; null for none.
    CNode* PickNode(int32_t nRow, int32_t nPickIndex, int32_t x, int32_t y);
    bool FindPickedBatch(int32_t nRow, int32_t nPickIndex, int32_t& rnMaterial, int32_t& rnMaterialRecord);
    void GatherStatistics(int32_t nRow, SGeometryStatistics& rModel, SGeometryStatistics& rSelection);
    // The non-empty batches of every row for the ambient-occlusion bake, with their material ids and
    // one flag per batch.
    void GetGeometryBatches(std::vector<CGpuBatch*>& vBatches, std::vector<uint32_t>& vMaterials,
                            std::vector<bool>& vFlags);
    bool HasBatchedLeaves();
    void ApplyToBatchedLeaves(uint32_t uiValue);
    void CollectExportBatches(CExportContext* pContext);
    void ComputeLeafCollision(void* pCollisionContext, bool bFlag);
    void GatherBatchedLeafStatistics(SGeometryStatistics& rModel, SGeometryStatistics& rSelection,
                                     void* pThird, void* pFourth);
    TGeometryBatchTable m_vGeometryBatches;
    // While a rebuild fills a row on one thread, the skins added are only reserved in their batches
    // and listed here; the rebuild then writes them all with a team. Null: skins are copied at once.
    std::vector<SPendingSkinCopy>* m_pReservedSkinCopies = nullptr;

    // Asset choices -----------------------------------------------------------------------------
    // Every candidate material of a list for a node with its weight; answers the total weight.
    float GetSeasonMaterialListForNode(int32_t nRecord, CNode* pNode, std::vector<SMaterialCandidate>& vList,
                                       bool bFirst);
    // Dropping a material onto the generator or a node: replaces old by new in a material list.
    void SetMultiPropertyItem(int32_t nOld, int32_t nNew, int32_t nRecord, bool bAll, bool bAppend);
    void SetMultiPropertyItemsMatching(int32_t nMaterial, int32_t nOldGeometry, int32_t nNewGeometry,
                                       int32_t nRecord, bool bAll, bool bAppend);
    void DropMask(int32_t nMask);
    void GetMaskIndices(std::vector<int32_t>& vOut);
    void AddToCollection(int32_t nCollectionId);
    void GetCollectionIndices(std::vector<int32_t>& vOut) const;

    // Force bindings ----------------------------------------------------------------------------
    void MarkForcesInUse();
    // The profile curve of a binding's strength property at x; 1 without such a binding.
    float EvaluateForceCurve(uint32_t nBinding, float x) const;
    CSplineProperty* GetForceProperty(int32_t nBinding) const;
    CForceObject* FindForceByName(const std::string& strName) const;
    // Packed RGBA of the named force's colour; 0xFFFFFFFF when there is none.
    uint32_t GetForceColorByName(const std::string& strName) const;
    void SelectForceByName(const std::string& strName);

    // Property access ---------------------------------------------------------------------------
    // The profile curve of the curve property of a record, created on first use.
    EyeBezierSpline* GetPropertyCurve(uint32_t nRecord);
    // Sets an Integer derived property, updates and invalidates every node.
    void SetPropertyInt(int32_t nValue, int32_t nRecord);
    std::string GetDetailedTypeName();
    void SetWindApply(uint32_t uiMode, bool bFlag);

    // Generation editor -------------------------------------------------------------------------
    void SetCollapsed(bool bCollapse, const EyeVec2& vPosition);
    void UpdateCollapseAnimation(float x);

    // Persistence and editor state ----------------------------------------------------------------
    // The generator's own block of the model file (cursor inside its "Extra" element).
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // True: the object writer leaves the property out of the generator's record.
    bool SkipsPropertyOnSave(EyeProperty* pProperty);
    // Legacy-generator upgrade: hidden state, name, collapse flags and the descendants flag.
    void CopyEditorState(CGenerator* pTarget);
    // The force strength curves, position by position, when both have as many force bindings.
    void CopyForceStrengths(CGenerator* pTarget);
    // The template kind's chosen setting from the other generator (same template only).
    void CopyTemplateSetting(CGenerator* pOther);
    // RGBA: the chosen colour, else the template's default (foreground) or kind colour (background).
    void GetForegroundIconColor(float afColor[4]);
    void GetBackgroundIconColor(float afColor[4]);
    void SetForegroundIconColor(const float afColor[4]);
    void SetBackgroundIconColor(const float afColor[4]);
    // Starts a move of the generator's box toward vPosition (there at once with bImmediate).
    void SetGraphPosition(const EyeVec2& vPosition, bool bImmediate);
    // The box position at animation fraction t; it becomes the shown position.
    EyeVec2 GetGraphPosition(float t);
    void ToggleCollapse(float t);
    // The box's opacity at animation fraction t; the fade ends itself at t >= 1.
    float GetFadeFactor(float t);
    // Marks this generator and, recursively, its child generators for the generation editor's ring.
    void UpdateGraphMark(bool bInherited);
    bool GetGraphMarkFlag() const { return m_bGraphMark; }
    float GetComputeTimePerNode();
    std::string GetNodeCountText();
    int32_t GetEditorNodeValue();
    // The angle of the next force marker beside the box; each call advances it by 29.
    float NextForceMarkerAngle();

    // Accessors ---------------------------------------------------------------------------------
    CTreeModel* GetTreeModel() const { return m_pTreeModel; }
    CNode* GetTemplateNode() const { return m_pTemplateNode; }
    bool IsRootGenerator() const { return m_bRootGenerator; }
    int32_t GetMode() const { return m_nMode; }
    CGenerationAlgorithm* GetAlgorithm(int32_t nMode) const;
    const CGradientNoise& GetNoise() const { return m_cNoise; }

    // Data members --------------------------------------------------------------------------------
    CTreeModel* m_pTreeModel = nullptr;
    CNode* m_pTemplateNode = nullptr;
    int32_t m_nLevel = 0;
    bool m_bRootGenerator = false;
    std::vector<CNode*> m_vNodes;
    uint32_t m_nNumNodes = 0;
    std::vector<CNode*> m_vVisibleNodes;
    uint32_t m_nNumVisibleNodes = 0;
    std::vector<SPropertyRecord> m_vPropertyRecords;
    uint32_t m_nNumPropertyRecords = 0;
    std::vector<EyeProperty*> m_vDerivedProperties;
    std::vector<SSeedProperty> m_vSeedProperties;
    uint32_t m_nNumSeeds = 0;

    // The fixed generation properties.
    EyeProperty* m_pModeProperty = nullptr;
    CSplineProperty* m_pFirstProperty = nullptr;
    CSplineProperty* m_pLastProperty = nullptr;
    CSplineProperty* m_pSizeScalarProperty = nullptr;
    CSplineProperty* m_pSinkProperty = nullptr;
    CSplineProperty* m_pPruningProperty = nullptr;
    CSplineProperty* m_pKnockoutProperty = nullptr;
    CSplineProperty* m_pResolutionProperty = nullptr;
    EyeProperty* m_pGenerationSeedProperty = nullptr;
    EyeMultiProperty* m_pMasksProperty = nullptr;
    EyeProperty* m_pRandomizeAllProperty = nullptr;
    EyeProperty* m_pIncludeContainersProperty = nullptr;
    EyeProperty* m_pExcludeContainersProperty = nullptr;
    EyeProperty* m_pExtendParentProperty = nullptr;
    CSplineProperty* m_pExtendParentCountProperty = nullptr;
    EyeProperty* m_pClickPlaceProperty = nullptr;
    CSplineProperty* m_pProximityRangeProperty = nullptr;
    CSplineProperty* m_pProximityWeightProperty = nullptr;
    CSplineProperty* m_pActiveProperty = nullptr;
    CSplineProperty* m_pRotationProperty = nullptr;
    CSplineProperty* m_pPositionProperty = nullptr;
    CSplineProperty* m_pClipProperty = nullptr;
    EyeProperty* m_pPassProperty = nullptr;
    EyeProperty* m_pForcesSeedProperty = nullptr;
    EyeProperty* m_pAllowForcesProperty = nullptr;
    EyeProperty* m_pAnchorsProperty = nullptr;
    EyeProperty* m_pMeshAlignmentProperty = nullptr;

    std::vector<SGeneratorForce> m_vGeneratorForces;
    std::string m_strForcePrefix = g_strForcesGroup;
    bool m_bHasDescendants = false;
    // Some child generator's active mode places its nodes by the detail of this generator's nodes
    // (their splits, the whole parent), so that detail has to be there before the children are placed.
    // Set by the tree model when it orders its generators; the child kinds that place by parent detail
    // read it.
    bool m_bChildDependsOnParentDetail = false;
    bool m_bHandDrawn = false;
    bool m_bHandDrawnTarget = false;
    bool m_bHandDrawnSource = true;
    bool m_bEverBeenLinked = false;
    EyeVec2 m_vecGraphPosition;
    EyeVec2 m_vecPreviousGraphPosition;
    EyeVec2 m_vecShownGraphPosition;
    bool m_bCollapsed = false;
    bool m_bHiddenByCollapse = false;
    int32_t m_eFadePolicy = 0;
    // Generation editor, not saved: the icon follows the mouse in a drag; every descendant is of a leaf
    // kind (or there is none).
    bool m_bDragged = false;
    bool m_bLeafOnlyDescendants = true;
    // -1 until a material list is created.
    int32_t m_nFirstMaterialListIndex = -1;
    int32_t m_nChosenMaterialRow = -1;
    // The same per OpenMP worker while nodes are assigned in parallel, one cache line each.
    std::vector<SThreadSlot<int32_t>> m_vChosenMaterialRows;
    // The remembered list row of the calling thread (m_nChosenMaterialRow outside parallel loops).
    int32_t& ChosenMaterialRowSlot();
    // Where the draw of a material list's row for a node starts: for a list with a seed, the seed's
    // stream restarted for the node (seed 0 when the seed has no property; the assignment continues
    // from the node's seed slot instead, which earlier records of the seed may have moved on); for a
    // list without one, a start of the node's own, so that the node draws the same row at every
    // assignment of the list.
    SRandomStream MaterialListStream(const CNode* pNode, const SPropertyRecord& rRecord) const;
    std::vector<SCollectionProperty> m_vCollections;
    int32_t m_nOrderValue = 0;
    CGenerationAlgorithm* m_apAlgorithms[eGenerationModeCount] = {};
    int32_t m_nMode = 0;
    CNode* m_pBatchedNode = nullptr;
    bool m_bHighlightBatches = false;
    bool m_bBatchesDirty = true;
    std::vector<CForceObject*> m_vIncludeContainers;
    std::vector<CForceObject*> m_vExcludeContainers;
    bool m_bUseIncludeContainers = false;
    bool m_bUseExcludeContainers = false;
    SThreadMessageLists m_cMessages;
    int32_t m_nDepthBelow = 0;
    bool m_bActive = true;
    CGradientNoise m_cNoise;
    float m_fNoiseAmplitude = 0.9f;
    // Whether the parent of the last placement run placed this generator's children itself. A parallel
    // node update stores its parents' answers once its workers are done, in node order, so that the
    // last is that of the last parent in the list, as in a serial update; the batched-leaf
    // generator's parallel loop writes it from its workers.
    std::atomic<bool> m_bParentProvidesPlacements{false};
    bool m_bChildrenHidden = false;
    bool m_bPickThrough = false;
    // Whether the generator was selected when the current pick started.
    bool m_bSelectedAtPick = false;
    bool m_bGraphMark = false;
    bool m_bGraphMarkStart = false;
    bool m_bAssigningProperties = false;
    int32_t m_nMaPass = 0;
    int32_t m_nFirstPass = 0;
    int32_t m_nComputePass = 0;
    bool m_bUpdateReported = false;
    // A mode reduced a count to the per-parent limit and said so in this compute (cleared by
    // PrepareCompute); set from the compute threads.
    std::atomic<bool> m_bCountCapReported{false};
    float m_fForceMarkerAngle = 0.0f;
    bool m_bSetForegroundIconColor = false;
    float m_vecForegroundIconColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bSetBackgroundIconColor = false;
    float m_vecBackgroundIconColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bForceMarked = false;
    int32_t m_nClickGroup = 1;
    // A branch-mesh generator under an edited hand-drawn branch: skipped by picking.
    bool m_bPassThrough = false;
    int32_t m_nPrimitiveTotal = 0;
    // Extra statistics lines the generation editor shows under the icon (not saved).
    std::vector<std::string> m_vTextLines;
    bool m_bPassRunning = false;
    bool m_bPendingBatchClear = true;
    bool m_bForceGeometryUpload = true;

    // Compute-pass state.
    // What this generator's nodes and their geometry may take in one pass (the tree model resets it
    // as a pass starts); m_bBudgetByCount tells that the node count passed it, not the geometry.
    SComputeBudget m_sComputeBudget;
    std::atomic<bool> m_bBudgetByCount{false};
    // Set when a pass deleted the nodes for the budget: the next change of the generator's properties
    // has the parents' nodes that did not place them again since place them (a pass of its own would
    // only pass the budget again).
    bool m_bStoppedPastBudget = false;
    bool m_bNodesChanged = false;
    bool m_bSkipNodeUpdates = false;
    // Whether this generator's kind or the kind of a generator below it adds bones: the skeleton walk
    // leaves the subtrees of the others out (set before every walk, CTreeModel::RebuildSkeleton). The
    // kind is the template's: a node of another kind under the generator, which only a damaged file can
    // hold, makes no bones where the generator's kind makes none.
    bool m_bBonesBelow = true;
    bool m_bAnyNodeChanged = false;
    float m_fUpdateMilliseconds = 0.0f;
    bool m_bUpdateDone = false;
    bool m_bFullUpdate = true;
    int32_t m_nResumeIndex = 0;
    bool m_bProgressiveStarted = false;
    bool m_bSerialUpdate = false;
    bool m_bFewNodes = false;
    int32_t m_nUpdateThreads = 1;
    // One cache line per worker, so that no two workers write the same line.
    std::vector<SThreadSlot<uint8_t>> m_vThreadChanged;
    std::vector<SThreadSlot<EyeBounds>> m_vThreadBounds;
    bool m_bProgressiveDone = false;
    EyeTimer m_cTimer;
    float m_fProgress = 0.0f;
    // Nodes of this generator that are selected (kept by the nodes' selection).
    int32_t m_nSelectedNodeCount = 0;

    // Brings every property up to date on the calling thread before OpenMP workers read them, and
    // makes one remembered list row per worker.
    void RefreshPropertiesForWorkers();

  private:
    // What the records of one node share while it is seeded, gathered once for the node rather than
    // once for each of its hundred or so records: its place and the terms of its noise key, the
    // parent-curve positions of the node and its ancestors, whether it is assigned on a worker, and the
    // invalidations its records ask for, applied together once the records are assigned (repeating an
    // invalidation changes nothing).
    struct SNodeSeeding
    {
        static constexpr int32_t c_nStoredAncestors = 16;
        CNode* m_pNode = nullptr;
        float m_fU = 0.0f;
        float m_fV = 0.0f;
        float m_fHierarchyKey = 0.0f; // the parent's hierarchy seed / 1000
        float m_fSeedKey = 0.0f;      // the generation seed / 1000
        // Parent-curve positions of the node (0), its parent (1), ... up to the first node without a
        // generator or on the root level; m_pMoreAncestors goes on past the stored ones.
        float m_afCurvePercent[c_nStoredAncestors] = {};
        int32_t m_nStoredCurvePercents = 0;
        CNode* m_pMoreAncestors = nullptr;
        bool m_bOnWorker = false;
        bool m_bDeferInvalidation = false;
        bool m_bInvalidatePending = false;
        bool m_bGeometryInvalidationFirst = false;
    };
    // Material-list and plain assignment of one record (parts of AssignNodeProperty).
    void AssignListProperty(CNode* pNode, uint32_t nRecord, SRandomStream* pStream,
                            const SNodeSeeding* pSeeding = nullptr);
    void AssignPlainProperty(CNode* pNode, uint32_t nRecord, SRandomStream* pStream,
                             const SNodeSeeding* pSeeding = nullptr);
    // Fills everything but the invalidation state of rSeeding for pNode (null allowed).
    void GatherNodeSeeding(CNode* pNode, SNodeSeeding& rSeeding) const;
    // EvaluatePropertyForParent for the node of rSeeding, from what was gathered.
    float EvaluateForSeeding(const SNodeSeeding& rSeeding, CSplineProperty* pProperty, SRandomStream* pStream,
                             float fKey) const;
    // Applies the invalidations rSeeding holds back, in the order they were first asked for.
    static void ApplySeedingInvalidation(SNodeSeeding& rSeeding);
    // AssignNodeProperty; with bKeepUnchanged a record that comes out as the node held it, from a
    // property nobody edited, leaves the node valid (a seed's other records drawn again). With
    // pSeeding the record reads the node's gathered terms and leaves its invalidations to it.
    void AssignRecord(CNode* pNode, uint32_t nRecord, bool bKeepUnchanged, SNodeSeeding* pSeeding = nullptr);
    // The rows' weights for the node, cumulated, and their total (negative weights become 0).
    void UpdateMaterialSumPerNode(CNode* pNode, uint32_t nRecord, EyeMultiProperty* pList, float& rfSum,
                                  std::vector<float>& vSums, const SNodeSeeding* pSeeding = nullptr);
    // Before SyncForces releases a binding: the property bar lets go of the rows bound to the
    // generator's strength properties when some binding no longer matches the force list.
    void ReleaseRowsOfStaleBindings(const std::vector<CForceObject*>& vForces);
    // The force objects named in a space-separated list of the model's forces.
    void FindForceContainers(const std::string& strNames, std::vector<CForceObject*>& vOut) const;
    // The walk of parent-level curves shared by the evaluations (curve 0 at u).
    float ParentCurveProduct(CNode* pNode, CSplineProperty* pProperty, float u) const;
    void ReportNoTemplate() const;
    // The same for this generator and the generators of its children, before workers update its nodes.
    void RefreshPropertiesForChildWorkers();
    bool IsSerialUpdate(const std::vector<CForceObject*>& vForces);
    // Whether the walk's update of this generator's nodes runs on a team of nWorkers: never for a
    // level with nothing to do but visits, else for more than a quarter of the workers in nodes.
    bool UsesNodeTeam(int nWorkers) const;
    // Whether a node of this generator computes or builds its geometry in this pass.
    bool BuildsGeometry() const;
    // Update(nPass) of the nodes on nThreads workers; children made by the workers enter the child
    // generators in node order, so the result is the same at every thread count. True when any
    // node computed; the nodes' boxes grow rBounds.
    bool UpdateNodesInParallel(const std::vector<CNode*>& vNodes, int32_t nPass, int nThreads,
                               EyeBounds& rBounds);
    // The compute steps one at a time, then Update(-1) of the nodes (UpdatePrepassNodes).
    bool RunPrepassSteps(const std::vector<CNode*>& vNodes);
};
