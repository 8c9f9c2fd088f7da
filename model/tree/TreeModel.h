#pragma once
// CTreeModel: the model of one open tree. It holds the generator graph (generators, links), the scene
// objects of the tree, the node templates every new generator is made from, and the working state of
// computing and drawing; it creates the root node and drives the computation of its generators, in
// one go or in time slices spread over several paints, and the level-of-detail assignment after it.
// Each tree document holds exactly one model.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeTimer.h"
#include "model/file/BoneRecords.h"
#include "model/geometry/MeshInfo.h"
#include "model/tree/ModelFileSettings.h"
#include "model/tree/TimelineData.h"
#include "model/tree/WindState.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CAssets;
class CCollisionObject;
class CControlPoint;
class CFan;
class CForceObject;
class CExportContext;
class CGenerator;
class CLink;
class CModelCollisionThread;
class CModelOcclusion;
class CModelRuleScript;
class CNode;
class CSceneCamera;
class CSplineProperty;
class EyeLight;
class EyeSandboxIcon;
struct SViewState;

// Number of geometry kinds: every GPU batch of a generator has one kind, which selects its shader
// slot, its draw-flag bit and its statistics counter.
constexpr int c_nGeometryKindCount = 22;
// The draw-flag word of a new model: bits 0 to 4 and 9 to 12.
constexpr uint32_t c_uiDefaultDrawFlags = 7711;
// The draw-flag group of the extra geometry kinds (bits 5 to 8), toggled together.
constexpr uint32_t c_uiExtraDrawFlags = 0x1E0;

// The model's timeline settings the compute reads (the values; STimelineData adds the curve ownership).
struct STimelineValues
{
    // The timeline animates growth.
    bool m_bGrowth = false;
    uint32_t m_uiCurrentFrame = 0;
    uint32_t m_uiEndFrame = 300;
    // The growth frame the current timeline position maps to through the growth curve.
    float m_fGrowthFrame = 0.0f;
    // Copies of the model's curve properties; not owned.
    CSplineProperty* m_pGrowthCurve = nullptr;
    CSplineProperty* m_pWindCurve = nullptr;

    // Document and file support ------------------------------------------------------------------
    // The rates as the timeline dock shows them, and the rates the generators use.
    float m_fBranchRateGUI = 1.0f;
    float m_fLeafRateGUI = 1.0f;
    float m_fBranchRate = 0.1f;
    float m_fLeafRate = 0.01f;
    // Frames per second as text; the wind update reads it as a number.
    std::string m_strPlaybackFPS;
    // Season position 0..1 and whether the leaves it drops are shown.
    float m_fSeason = 0.0f;
    bool m_bSeasonShowDroppedLeaves = false;
    std::vector<SSeasonLabel> m_vSeasonLabels = DefaultSeasonLabels();
    // Forces follow the timeline (never kept across a load).
    bool m_bForces = false;
    int32_t m_nForceIterations = 1;
    // The wind follows the timeline and its curve.
    bool m_bWind = false;
    // The record owns its curves (never so for the model's own record).
    bool m_bOwnsCurves = false;
};

// The timeline record. A copy shares the two curves of the record it was copied from but never owns
// them, so that only the record that owns them deletes them (once) when it goes.
struct STimelineData : STimelineValues
{
    STimelineData() = default;
    STimelineData(const STimelineData& rOther);
    STimelineData& operator=(const STimelineData& rOther);
    ~STimelineData();
    // Deletes the curves when the record owns them; the pointers are cleared either way.
    void ReleaseCurves();
};

// One render-mode shader slot per geometry kind: the draw-flag bit that must be set for batches of
// the kind to be drawn and the draw pass in which they are drawn. The shader builder adds the
// slot's programs.
struct SBatchKindPrograms
{
    uint32_t m_uiDrawFlagBit = 0;
    int32_t m_nDrawPass = 0;
};

// The geometry counts of one set of generators. A default record is in the reset state.
struct SModelStatistics
{
    // Primitives per geometry kind at the shown level of detail (kinds whose draw bit is set).
    int32_t m_anPrimitives[c_nGeometryKindCount] = {};
    // The OpenGL primitive of each kind's batches; 4 (triangles) in the reset state.
    int32_t m_anPrimitiveModes[c_nGeometryKindCount] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                                        4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    int32_t m_nProxies = 0;
    int32_t m_nGeometryForcePrimitives = 0;
    int32_t m_nGeometryForcePrimitiveMode = 4;
    int32_t m_nBones = 0;
    int32_t m_nCages = 0;
    // The bounding box of the counted geometry; empty in the reset state.
    EyeBounds m_cBounds;
};

// A diagnostic arrow a generator adds while it computes; the viewport draws them on request.
struct SDebugArrow
{
    EyeVec3 m_vStart;
    // The tip is start + vector.
    EyeVec3 m_vVector;
    // Drawn only when not empty.
    std::string m_strLabel;
    bool m_bFlag = false;
    float m_afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_afLabelColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_fPointSize = 10.0f;
    float m_fLineWidth = 1.0f;
};

// One cell of the model's occlusion volume: the mean direction of the views that see it (unit, zero when
// none does) and how open it is (0..1).
struct SOcclusionCell
{
    EyeVec3 m_vDirection;
    float m_fOpenness = 1.0f;
};

// What the level-of-detail pass decided for one node at one level: whether it is present and, for
// leaves, how much it grows there and towards the next level.
struct SNodeLodState
{
    // The level's position in the level range, 0 (full tree) to 1 (last level).
    float m_fPosition = 0.0f;
    bool m_bRemoved = false;
    // The centre the leaf grows around (the average position of its occlusion sample).
    EyeVec3 m_vCentre;
    float m_fGrowHere = 0.0f;
    float m_fGrowNext = 0.0f;
    bool m_bFlag = false;
};

class CTreeModel : public EyeDisplayObject
{
  public:
    // Builds the complete new model: the curve properties, the node templates, the Tree generator
    // with the root node, the draw flags and the shader slots.
    CTreeModel();
    // Stops the collision pass, then deletes the links, the generators with their nodes, the forces
    // and the node templates, then the curve properties and the services.
    ~CTreeModel() override;
    CTreeModel(const CTreeModel&) = delete;
    CTreeModel& operator=(const CTreeModel&) = delete;

    // Framework overrides --------------------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // True while a finished compute has not been drawn yet.
    bool IsAnimating() override;
    // The container's compute hook for the model's own properties: a changed growth curve recomputes
    // the tree while growth is animated. (The full compute of the tree is ComputeModel.)
    void Compute() override;
    bool Supports3DRendering() override;
    // The model draws no bounds of its own.
    void DrawBoundingBox(SViewState* pView, bool bPicking) override;
    // Scene-graph walks stop here: the model reaches its nodes through its own drawing.
    bool SkipsChildTraversal() override;
    // The asset library's drawing resources; the render-mode programs are rebuilt at the next pass and
    // the wind moves on from the present moment.
    void InitResources() override;

    // Object lists ---------------------------------------------------------------------------------
    // Takes ownership of a generator (appended to the generator list).
    void AddGenerator(CGenerator* pGenerator);
    // Takes ownership of an extra node template (tests and legacy conversions; the 21 templates of
    // the node kinds are built by the constructor).
    void AddNodeTemplate(CNode* pTemplate);

    // Creation of the scene's objects besides the nodes. None records an undo step for the object it
    // makes.
    // A camera named "Ortho camera" or "Perspective camera", made unique among the model's cameras and
    // appended to them; null with an error when no camera class is registered.
    CSceneCamera* CreateSceneCamera(bool bOrthographic);
    // A collision object appended to the model's list; null with an error without a registered class.
    CCollisionObject* CreateCollisionObject();
    // A force of the type ("Force:Type"), added as "Force" made unique; then the material and mesh
    // choice lists of the generators are refreshed.
    CForceObject* CreateForce(int32_t nType);
    // Names the force uniquely among the model's generators, links and forces (the last word counted
    // up or " 2" appended) and appends it to the force list; a force already listed is left alone.
    void AddForce(CForceObject* pForce, const std::string& strName);
    // A generator for the template, appended to the generator list and bound to every force. With
    // bRefreshEveryGenerator the material, displacement and mesh choice lists of every generator are
    // refreshed; without it only the new generator's are filled (a reader that makes many generators
    // refreshes the whole model once when it is done, so that a read stays linear).
    CGenerator* CreateGenerator(CNode* pTemplate, bool bRefreshEveryGenerator = true);
    // A link from parent to child (either may be null). A child keeps at most one incoming link: its
    // former links are recorded as "link creation" and deleted, and a hand-drawn child becomes the
    // hand-drawn target among the parent's children. The parent re-places its nodes' children and the
    // child's level becomes the parent's plus one; its m_bEverBeenLinked is left to the caller. A link
    // that would close a cycle (the child is the parent or one of its ancestors) is refused with an
    // error, and a relink whose loss of node edits the user refuses is not made: in both cases nothing
    // changes, nothing is recorded and null is returned.
    CLink* CreateLink(CGenerator* pParent, CGenerator* pChild);
    // True when a link from parent to child would close a cycle of links: the child is the parent
    // itself or one of the parent's ancestors. A model never holds such a link.
    bool LinkWouldCloseCycle(const CGenerator* pParent, const CGenerator* pChild) const;
    // The "<error>" line (with its newline) that refuses a link from parent to child because it would
    // close a cycle; the same words whether the link was asked for or read from a file.
    static std::string FormatLinkCycleError(const CGenerator* pParent, const CGenerator* pChild);
    // The choice lists of one asset kind from the asset library: of every generator with bGenerators
    // (of the listed generators in the second form), of every node below the root with bNodes.
    void RefreshMaterialChoices(bool bGenerators, bool bNodes);
    void RefreshMaterialChoices(const std::vector<CGenerator*>& vGenerators, bool bNodes);
    void RefreshDisplacementChoices(bool bGenerators, bool bNodes);
    void RefreshDisplacementChoices(const std::vector<CGenerator*>& vGenerators, bool bNodes);
    void RefreshMeshChoices(bool bGenerators, bool bNodes);
    void RefreshMeshChoices(const std::vector<CGenerator*>& vGenerators, bool bNodes);
    // The mask choice lists of every generator from the asset library; without a library they stay.
    void RefreshMaskChoices();
    // The generator flagged as the Tree generator, null when there is none.
    CGenerator* FindTreeGenerator() const;
    // The asset library; null while the model has none.
    CAssets* GetAssets() const { return m_pAssets; }

    // Small services ---------------------------------------------------------------------------------
    // Remembers that a hand-drawn point is to be inserted into the node's spine at the segment before
    // the next compute (a second call for the node replaces the index).
    void AddHandDrawnInsert(CNode* pNode, int nSegment);
    // Appends a copy; generator worker threads call it.
    void AddDebugArrow(const SDebugArrow& sArrow);
    // Moves the start of every debug arrow whose follow flag is set to vPoint.
    void MoveFollowingDebugArrows(const EyeVec3& vPoint);
    // True when any generator is selected.
    bool AnySelected() const;
    // For every generator of the compute order whose template lists its nodes for display, appends
    // all of its nodes.
    void AppendNodesForDisplay(std::vector<CNode*>& vNodes) const;
    // A node is about to be destroyed: the model forgets what it kept about it.
    void OnNodeRemoved(CNode* pNode);
    // Lists a node's new control point (the node keeps owning it).
    void AddControlPoint(CControlPoint* pPoint);
    // Appends the generators' own pickable objects: the listed control points that are not hidden.
    void CollectGeneratorPickables(std::vector<EyeDisplayObject*>& vObjects);
    // Drops the control points of a node (null: of every node) from the list and lets each owner
    // release its control point objects. Without bForce nothing of a node with a selected control
    // point is dropped.
    void RemoveControlPoints(CNode* pNode, bool bForce);
    // Lists a node whose control points the next render pass removes unless it is selected again.
    void QueueControlPointRemoval(CNode* pNode);
    // The control point's context actions ask for these; the render pass serves them. Grow selects the
    // unselected previous and next points of every selected point; shrink deselects the end points of
    // every selected run. Each clears its request.
    void GrowControlPointSelection();
    void ShrinkControlPointSelection();
    // The listed control points that are selected anchors.
    int32_t CountSelectedControlPoints() const;
    // Hides every listed control point while selection highlighting is off, shows them while it is on.
    void SetControlPointsVisible();
    // The process-wide blend-mask images (paths) the mesh converter and stitch generators offer, filled
    // once from "blend_masks/standard/" and "blend_masks/custom/" beside the application folder.
    static std::vector<std::string>& GetBlendMaskList();
    static void LoadBlendMaskList();
    bool m_bGrowControlPointSelection = false;
    bool m_bShrinkControlPointSelection = false;

    // Compute ----------------------------------------------------------------------------------------
    // Written only when it changes: workers invalidating nodes in parallel call it for every node. A
    // request that comes between two slices of a time-sliced pass is looked at when the next slice
    // starts (ComputeProgressive): a change to what the pass has computed already starts it again, as
    // an edit does; otherwise it goes on and one more pass follows it (its end would clear the request).
    void SetNeedsCompute()
    {
        if (!m_bNeedsCompute)
            m_bNeedsCompute = true;
        if (m_bDeferredCompute && !m_bInsideCompute &&
            !m_bRequestedDuringPass.load(std::memory_order_relaxed))
            m_bRequestedDuringPass.store(true, std::memory_order_relaxed);
    }
    bool NeedsCompute() const { return m_bNeedsCompute; }
    // Idle-time step: asks for a redraw while a compute is due, runs pending proxy culling and
    // starts the leaf-collision pass when it is due.
    void IdleStep(bool bCullProxies);
    // The two halves of the idle step after a compute: pending (or forced) proxy culling, and the
    // start of a due leaf-collision pass.
    void CullPendingProxies(bool bForce);
    void StartDueCollisionPass();
    // After a property edit: a running progressive pass is abandoned and a new compute requested.
    void OnPropertyEdited();
    // A time-sliced compute pass is under way and not finished.
    bool IsProgressivePassPending() const { return m_bDeferredCompute; }
    // The full compute of the tree; false when the application's progress refused the compute.
    bool ComputeModel();
    // One compute of the generator graph; rbPending is set when work remains (a progressive pass
    // yielded) or the pass changed something. False when the progress refused the compute.
    bool ComputeGenerators(bool& rbPending);
    // All generators in one go, wave by wave from the Tree generator; always true.
    bool ComputeAll(bool& rbChanged);
    // One slice of a progressive pass (see BeginProgressivePass); always true. rbChanged is set when
    // a generator changed something in the slice; m_bDeferredCompute stays set while the pass goes on.
    bool ComputeProgressive(bool& rbChanged);
    // The generators that compute before the walk of the graph.
    void ComputePrepassGenerators();
    // Per-generator flags before a compute (skip flags, force sources, descendants).
    void PrepareGeneratorFlags();
    // Batched-leaf generators whose inputs were computed rebuild their batch; true when any did.
    bool UpdateBatchedLeafGenerators();
    // The growth-animation pass, level by level from the root; false when the progress cancelled it.
    bool GenerateBreadthFirst();
    // Gathers the tree's extents for the wind and hands them to the parameter block of the wind
    // state's mode: the level scales (visual effects), the tree bounds (runtime SDK), the longest
    // branch and the trunks' mean start point (legacy); the block is made active again.
    void UpdateWind();
    // Every generator takes the wind weights of the current wind mode again and recomputes; the
    // wind-dependent node edits are dropped from the whole tree.
    void RefreshRoot();
    // For each wind level 1-4 of the branches: the longest path of that level's shown nodes sets the
    // games-wind weight of their generators (value 1 / (0.05 x longest), a profile curve of the style
    // 0, 1 or 2, the weight style "Anatomical"). pafLongest, when given, receives the four lengths.
    void UpdateLevelScaleCurves(int nStyle, float* pafLongest = nullptr);
    // fStart plus the node's own length and the longest path below it; fStart for a node not shown.
    float GetPathLength(CNode* pNode, float fStart);
    // The tree window's preview resolution: a new value recomputes the whole tree.
    void SetPreviewResolution(float fValue);
    // The wind object exists, its "Settings:Enabled" is on and the timeline does not drive the wind.
    bool IsFanWindActive();
    // The wind mode of the model's own wind state (0-5 legacy presets, 6 games, 7 visual effects,
    // 8 Lumberyard, 9 none); without a model (a kind's shared template node) the active window's mode.
    // Nodes read their wind data, rows and defaults by it, so each tree follows its own wind whatever
    // window is active.
    static int GetWindMode(const CTreeModel* pModel);
    // The capture bracket of an image sequence: the wind state is pre-rolled over 4 s from time 0 and
    // from then on follows the capture clock, which only AdvanceCaptureTime moves, instead of the
    // application's time (unless the timeline drives the wind). EndWindCapture returns to real time.
    void BeginWindCapture();
    void AdvanceCaptureTime(float fSeconds);
    void EndWindCapture();
    bool IsCapturingWind() const { return m_bWindCapture; }
    float GetCaptureTime() const { return m_fCaptureTime; }
    // The timeline's wind curve at the current frame when the timeline drives the wind (rbTimeline
    // set), else the simulated strength of the wind state.
    float GetCurrentWindStrength(bool& rbTimeline);
    // Fills an export run: every node adds its batches and bones breadth-first from the root node,
    // then the generators add theirs (batched leaves), then the scene's collision objects are added.
    // Defined with the export context (export/context/CollectExportData.cpp).
    void CollectExportData(CExportContext& rContext);
    // Readies a model no window draws for a synchronous export: the tree window's transparency choice,
    // the wind reset, one full compute and the leaf-collision pass. An export that draws (its vertex
    // occlusion, billboards, packed or baked textures) also has the application's context made
    // current, the render-mode shaders built, the batches rebuilt and counted and the occlusion volume
    // sampled into them. False when the shaders cannot be built (the build has reported why).
    bool PrepareBatchExport(EyePropertyContainer* pTreeWindow, bool bDraws = true);
    // The statistics of a test dump: one line "name: n nodes, p polygons" per generator, in list order.
    std::string GetTestDataText() const;
    // Rebuilds the bone list from the root node (not during a degraded pass): the root bone, the bones
    // the nodes hang below it, then the masses, descendant counts and depths.
    void RebuildSkeleton();
    // Marks each generator whose kind, or the kind of a generator below it, adds bones: the walk of
    // RebuildSkeleton goes only through those.
    void MarkGeneratorsWithBones();
    // Before the skeleton walk of a large tree: the nodes of the kinds that add bones and that have no
    // bones prepared in this pass (they did not compute in it) work out their own bones on a team
    // (CNode::PrepareOwnBones); the walk then only numbers and links them.
    void PrepareNodeBones();
    // The bookkeeping at the end of every compute; always true.
    bool FinishComputePass(bool bChanged);
    // Cancels a running leaf-collision pass and waits for it (not in batch mode).
    void StopCollisionThread();
    // The leaf-collision pass: leaves that cut through other leaves (and, at quality 2 and 3, through
    // branches) are culled and their faces collapsed; nothing at quality 0. Runs on the collision
    // thread or on the caller's.
    void ComputeLeafCollision();
    // GUI-thread completion of a pass: publishes its counts and schedules the upload and redraw.
    void FinishCollisionPass();
    // Runs a whole pass on the calling thread (exports, batch preparation) when leaf collision is on:
    // counters and cancel flag cleared, the pass, its completion. A pass already running on the
    // collision thread is waited for and completed instead.
    void RunLeafCollisionNow();
    // Whether the cancel flag is set (read under the model's mutex); the collision thread clears it.
    bool IsCollisionStopRequested();
    void ClearCollisionStopRequest();
    // Give culled leaves, moved leaves and culled proxies their state from before the culling back.
    void RestoreCulledLeaves();
    void RestoreLeafPositions();
    void RestoreProxies();
    // Milliseconds one time slice may take: 20 while a navigation button is held, else 300 (1000 with
    // the pointer on the status box).
    float GetSliceBudget() const;
    // The pointer rests on the window's status box: slices then run longer while nothing navigates, so
    // that the texts there settle.
    bool m_bPointerOverStatusBox = false;
    // The overlay text of a running progressive pass.
    const std::string& GetComputeStatus() const { return m_strComputeStatus; }
    // Invalidates the root node and every generator and asks for a compute; abandons a running
    // progressive pass.
    void MarkAllDirty();
    // Clears the highlight state when the application highlights selected generators' nodes.
    void ApplyHighlightPreference();
    // Generators above a pre-pass generator (all generators for null) whose template computes before
    // the walk invalidate all their nodes.
    void InvalidatePrepassGenerators(CGenerator* pGenerator);
    // A viewport drag of node handles begins on the edit node: with m_bRecomputeOnNodeManipulation,
    // the edit node and its ancestors are computed afresh (RecomputeNodes).
    void BeginNodeManipulation();
    // Invalidates the node and every node above it and asks for a compute.
    void RecomputeNodes(CNode* pNode);
    // The drag ended: with m_bRecomputeOnNodeManipulation, every generator is updated again (visible
    // lists, geometry, rendering) and the views redraw. Without it only what the drag changed computes.
    void RefreshAfterManipulation();
    bool m_bRecomputeOnNodeManipulation = false;
    // The box the last compute accumulated over the nodes.
    const EyeBounds& GetPassBounds() const { return m_cModelBounds; }
    // The skeleton of the last compute: the root bone first; the other bones are kept by the nodes and
    // reached through the child lists.
    std::vector<SBone> m_vBones;

    // Compute bookkeeping ------------------------------------------------------------------------------
    // The compute order: the Tree generator, its children, then the generators below each child.
    void RebuildGeneratorOrder();
    // Prepares the state of a progressive pass.
    void BeginProgressivePass();
    // Whether a request between two slices changed what the running pass computed or the graph it
    // walks: an edited generator, a node of a finished generator (or one that the generator being
    // computed has passed) waiting for a compute, a generator or link added or removed.
    bool PassMustStartAgain() const;
    // Whether the walk leaves the generator's nodes alone whole: it is hidden and so is every generator
    // below it (the walk reads the answer PrepareGeneratorFlags kept in m_bSkipNodeUpdates).
    bool SkipsNodeUpdates(CGenerator* pGenerator) const;
    // Whether a node of the generator (of vNodes when given) that a pass computes waits for a compute
    // or its geometry: none in a generator whose nodes the walk leaves alone whole, otherwise as the
    // node's update decides (CNode::UpdateComputesMarks).
    bool HasWalkedNodeWork(CGenerator* pGenerator) const;
    bool HasWalkedNodeWork(CGenerator* pGenerator, const std::vector<CNode*>& vNodes) const;
    // Whether a compute would do node work: a generator with changed properties, or a node of the
    // compute order waiting for a compute or its geometry that the walk computes.
    bool HasPendingNodeWork() const;
    // Moves the generators whose pass has come from the waiting set into the pass list.
    void TakeNextComputePass();
    // Every generator hears of every changed force object; the set is emptied.
    void ApplyDirtyObjects();
    // The interactive level limit and the low-detail navigation state.
    void UpdateInteractiveLevelLimit();

    // Levels of detail -------------------------------------------------------------------------------
    // Decides for every participating node and every level of detail whether it is present and how
    // much leaves grow (runs only when levels of detail are on and there is more than one).
    void ComputeLods();
    // The longest branch chain per branch level 1 to 4 (pafOut may be null).
    void GetMaxValuePerLevel(float* pafOut) const;
    // The state the last level-of-detail pass gave a node at a level; null when it gave none.
    const SNodeLodState* GetNodeLodState(const CNode* pNode, int nLod) const;

    // Data ------------------------------------------------------------------------------------------
    // Object lists.
    std::vector<CNode*> m_vNodeTemplates;
    std::vector<CGenerator*> m_vGenerators;
    std::vector<CGenerator*> m_vComputeOrder;
    std::vector<CLink*> m_vLinks;
    std::vector<CForceObject*> m_vForces;
    std::set<EyeBase*> m_setChangedForces;
    std::set<EyeBase*> m_setChangedForcesDeferred;
    std::vector<CCollisionObject*> m_vCollisionObjects;
    std::vector<CSceneCamera*> m_vSceneCameras;
    bool m_bRebuildGeneratorBatches = false;

    // Object counts of the counting pass.
    int32_t m_nSelectedGenerators = 0;
    int32_t m_nSelectedLinks = 0;
    int32_t m_nSelectedNodes = 0;
    int32_t m_nSelectedForces = 0;
    int32_t m_nSelectedCollisionObjects = 0;
    int32_t m_nSelectedControlPoints = 0;
    int32_t m_nSelectedActiveControlPoints = 0;
    int32_t m_nSelectedGeometryForces = 0;
    int32_t m_nSelectedOtherForces = 0;
    int32_t m_nForces = 0;
    int32_t m_nGeometryForces = 0;

    // State flags.
    bool m_bCountedSelection = false;
    bool m_bPrepassSelected = false;
    bool m_bNeedsCompute = false;
    // Set until the constructor has made the Tree generator: the root's first values do not reach
    // the model's own settings, which keep their construction defaults.
    bool m_bConstructing = true;
    // Set while ApplyRootNodeSettings hands the root's stored values back to the model.
    bool m_bApplyingRootSettings = false;
    bool m_bProxyCullPending = false;
    bool m_bRefreshForceBindings = false;
    bool m_bComputeStarted = false;
    bool m_bComputedSinceDraw = false;
    bool m_bRefreshDisplacementChoices = false;
    bool m_bProxyCullInitial = true;
    bool m_bComputeDisabled = false;

    // Render-mode shader slots, one per geometry kind.
    SBatchKindPrograms m_aShaderSlots[c_nGeometryKindCount];
    uint32_t m_uiDrawFlags = 0;
    // Option word the draw pass hands to the root node's drawing; 16 after a "Shape Control:" curve
    // changed (set by the application).
    int32_t m_nNodeDrawOption = 0;
    bool m_bResourcesReady = false;
    bool m_bUseQuadsForBranches = false;
    bool m_bUseQuadsForMeshes = false;

    CAssets* m_pAssets = nullptr;
    int32_t m_nDrawMaterial = -1;
    int32_t m_nPickedAssetId = -1;
    int32_t m_nPickedPropertyIndex = -1;
    int32_t m_anDrawMaterialParams[4] = {};

    // The root node "Tree" (a CStartNode); it belongs to the Tree generator's node list.
    CNode* m_pRootNode = nullptr;

    // Drawing and compute state.
    bool m_bInvalidateRendering = false;
    bool m_bHasGeneratorForce = false;
    float m_fFormatVersion = 8.0f;
    float m_fLastComputeMs = 0.0f;
    float m_fLastFrameMs = 0.0f;
    EyeTimer m_cFrameTimer;
    bool m_bStatisticsDirty = false;
    SModelStatistics m_sModelStatistics;
    SModelStatistics m_sSelectionStatistics;
    bool m_bHighlightActive = false;
    EyeBase* m_pHoverObject = nullptr;
    // The node an asset dragged over the view would be dropped on (generator editing).
    CNode* m_pDropNode = nullptr;
    // Level-of-detail preview: the level that is drawn and counted (0 = full tree).
    float m_fLodManualPosition = 0.0f;
    int32_t m_nShownLod = 0;
    float m_fLodPreviewPosition = 0.0f;
    int32_t m_nLodPreviewMode = 0;
    float m_fLodBlend = 0.0f;

    // Wind inputs gathered after a compute.
    bool m_bWindUpdateDue = false;
    float m_afTreeExtents[4] = {};
    float m_fLeafExtent = 0.0f;
    // The tree's wind: filled by the wind object, advanced every frame, read by the shaders and the
    // exporters.
    SWindState m_sWindState{c_nWindModeLumberyard};
    // The capture flag pair (set and cleared together) and the capture clock in seconds.
    bool m_bWindCapture = false;
    bool m_bWindCaptureClock = false;
    float m_fCaptureTime = 0.0f;

    // Interactive degradation: while a value is dragged (or a compute-focus node is set) only the
    // generators up to m_nMaxLevel are computed.
    struct
    {
        bool m_bEnabled = false;
        bool m_bWhileNavigating = false;
        bool m_bDegradedPass = false;
        bool m_bFullPassRequested = false;
        bool m_bNavigating = false;
        int32_t m_nMaxLevel = INT_MAX;
        CNode* m_pComputeFocusNode = nullptr;
        CNode* m_pFocusNodeInUse = nullptr;
    } m_sDegradation;
    bool m_bDegradedResult = false;
    // The node of a hand-drawn stroke in progress.
    CNode* m_pDrawnNode = nullptr;
    // The node the stroke in progress started on and the start position along it (-1 outside a
    // stroke).
    CNode* m_pStrokeParentNode = nullptr;
    float m_fStrokeStartParameter = -1.0f;

    // Click placement and hand drawing -------------------------------------------------------------
    // A click on a surface of the parent generator's nodes: the first child that accepts click
    // placement and takes that surface id (or -1) already places there; else an unassigned (-3) child
    // takes it; else a click-place generator from "click_place.gxt" is linked under the parent.
    void ClickPlace(CGenerator* pParent, int32_t nSurface);
    // A click gives the generator click-place list nList: the generator goes into the click's undo
    // step first, so that undo takes the list back with the click.
    void AssignClickList(CGenerator* pGenerator, int32_t nList);
    // A stroke starting on the node at (fStart, fSecond): the hand-drawn receiver among the node
    // generator's children gets a new drawn node, created first from the matching hand-drawn template
    // when there is none. rvOut gets the start direction the parent's surface gives. False when no
    // drawn node exists afterwards (no node, or the templates are missing).
    bool CreateHandDrawnGenerator(CNode* pParentNode, float fStart, float fSecond, const EyeVec3& vStartPoint,
                                  const EyeVec3& vDirection, EyeVec3& rvOut);
    // Attaches a new node to its parent at the stroke start: placement, name "<generator>.<n>", seeds
    // and its hand-drawn record along the parent's surface normal there (rvOut; vDirection on a miss).
    void StartHandDrawnNode(CNode* pNode, CNode* pParent, float fStart, float fAngle, uint32_t uiSeed,
                            const EyeVec3& vStartPoint, const EyeVec3& vDirection, EyeVec3& rvOut);
    // The drawn node's generator length follows it and its control points are made; the stroke state
    // is cleared.
    void EndHandDrawnStroke();
    // The folder the hand-drawn and click-place templates are read from.
    static std::string GetHandDrawnTemplateFolder();
    // Loads a template of that folder into the model's document (the active one); the generators it
    // added, none when it failed or the document is not active.
    std::vector<CGenerator*> LoadHandDrawnTemplate(const std::string& strFile);
    // A stitch receiver holds one drawn node: a further stroke goes into a copy the document makes of
    // it, linked under the same parent generator, without nodes. Null when there is no active document
    // of this model or the copy fails.
    CGenerator* DuplicateHandDrawnTarget(CGenerator* pTarget);

    // Control points and hand-drawn edits.
    std::vector<CControlPoint*> m_vControlPoints;
    std::vector<CNode*> m_vControlPointRemovals;
    std::map<CNode*, int> m_mapHandDrawnInserts;

    // The model's light (owned); null when no light class is registered.
    EyeLight* m_pLight = nullptr;
    // The light as the framework object that carries its properties; null without a light.
    EyeDisplayObject* GetLightObject() const;
    // The window's axis object (owned by the window's gizmos); null until a window shows the model.
    EyeDisplayObject* m_pAxisObject = nullptr;

    bool m_bHasProxies = false;
    bool m_bDrawDataDirty = true;
    bool m_bHoverChanged = false;
    float m_fProxySpacing = 1.0f;
    bool m_bHasComputed = false;
    // The built-in "Simple leaf" meshes for leaf geometry without a mesh asset: the quad hanging
    // down from the origin and the one standing up.
    SMeshInfo m_sLeafMeshDown;
    SMeshInfo m_sLeafMeshUp;
    bool m_bHighlightRequested = false;

    STimelineData m_sTimelineData;
    // The model's own properties "Growth" and "Wind Strength" (owned).
    CSplineProperty* m_pGrowthCurve = nullptr;
    CSplineProperty* m_pWindCurve = nullptr;
    bool m_bQuietProgress = false;

    // Ray casting: the node whose skin the ray caster holds.
    CNode* m_pRayCastTarget = nullptr;
    bool m_bRayCastTargetChanged = false;
    float m_fPreviewResolution = 0.0f;

    // Leaf collision.
    int32_t m_eCollisionQuality = 0;
    bool m_bSphericalTests = false;
    std::mutex m_cMutex;
    bool m_bStopCollision = false;
    CModelCollisionThread* m_pCollisionThread = nullptr;
    bool m_bCollisionPassDue = false;
    // The counts of the last finished pass (published by FinishCollisionPass).
    int32_t m_nCollisionRemovedLeafFaces = 0;
    int32_t m_nCollisionRemovedFrondFaces = 0;
    // The counts of the pass in progress.
    int32_t m_nCollisionCullingLeafFaces = 0;
    int32_t m_nCollisionCullingFrondFaces = 0;
    float m_fClusterPlaneScale = 0.0f;

    // Level-of-detail settings, copies of the Tree generator's "Dynamic LOD:" properties.
    bool m_bLodEnabled = false;
    int32_t m_nLodCount = 1;
    EyeBezierSpline m_cLodBranchesCurve;
    EyeBezierSpline m_cLodDecorationsCurve;
    EyeBezierSpline m_cLodLeavesCurve;
    EyeBezierSpline m_cLodFrondsCurve;
    EyeBezierSpline m_cLodGrowScaleCurve;
    float m_fLodGrowScale = 2.0f;
    int32_t m_nLodSeed = 0;
    float m_fLodJumble = 0.0f;

    bool m_bPostComputeDue = true;
    bool m_bGeneratorsUnchanged = false;
    bool m_bOcclusionVolumeValid = false;
    bool m_bVertexAoPending = false;
    // Whether geometry builders drop a skin's stored ambient occlusion once they have applied it.
    bool m_bDiscardAmbientOcclusion = false;
    bool m_bComputeVertexColors = true;

    CModelRuleScript* m_pRuleScript = nullptr;
    // The wind object (owned); null when no wind object class is registered.
    CFan* m_pFan = nullptr;
    CModelOcclusion* m_pOcclusion = nullptr;

    // Progressive compute.
    bool m_bComputing = false;
    // Set (from any thread) when a node left a control-point refresh for the end of the compute.
    std::atomic<bool> m_bControlPointRefreshesDue{false};
    bool m_bShowDebugArrows = false;
    // Hides the viewport's height ruler.
    bool m_bSuppressHeightIndicator = false;
    std::vector<SDebugArrow> m_vDebugArrows;
    // Spine debugging: generators of selected nodes annotate their walks with debug arrows; the
    // debug node (picked in node edit mode) also marks its debug segment (-1: none).
    bool m_bSpineDebugging = false;
    CNode* m_pDebugNode = nullptr;
    int32_t m_nDebugSegment = -1;
    float m_fSceneUnitScale = -1.0f;
    bool m_bDeferredCompute = false;
    // Set while ComputeGenerators or a slice of a time-sliced pass runs: the compute's own requests
    // (nodes invalidating others) do not abandon the pass.
    bool m_bInsideCompute = false;
    // A compute request came between two slices of the running time-sliced pass (SetNeedsCompute), and
    // one that the pass went on after: another pass follows it.
    std::atomic<bool> m_bRequestedDuringPass{false};
    bool m_bFollowUpPass = false;
    // The generators and links when the running time-sliced pass began.
    size_t m_nPassGeneratorCount = 0;
    size_t m_nPassLinkCount = 0;
    int32_t m_nComputePass = 0;
    int32_t m_nComputeOrderCount = 0;
    bool m_bPromotePending = false;
    int32_t m_nResumeIndex = 0;
    int32_t m_nWaveSize = 0;
    // 0 computes in one go, 1 progressively.
    int32_t m_eComputeStyle = 0;
    std::set<CGenerator*> m_setWaitingGenerators;
    std::vector<CGenerator*> m_vWaveQueue;
    std::vector<CGenerator*> m_vWaveDone;
    std::vector<CForceObject*> m_vPassForces;
    EyeTimer m_cPassTimer;
    EyeTimer m_cComputeTimer;
    bool m_bPassChanged = false;
    std::string m_strComputeStatus;
    bool m_bSlowSlices = false;

    // Flags the generator core reads and sets while it computes.
    // Every node computes and rebuilds its geometry in this pass.
    bool m_bComputeAll = false;
    // Nodes of generators at or above this level are not drawn.
    int32_t m_nHighestDrawnLevel = 1000000;
    // Set while the model computes its generators.
    bool m_bGeneratorCompute = false;
    // Only property assignments are pending (no placement changed).
    bool m_bAssignOnly = true;
    // While set, generators do not re-seed nodes.
    bool m_bComputingSuspended = false;
    bool m_bDisplayRefresh = false;
    // The switch passed to the node kinds' IsGeneratorPropertyVisible.
    bool m_bPropertyDisplay = false;
    // The generator or node shown highlighted, null for none.
    EyeBase* m_pHighlighted = nullptr;

  private:
    // Construction steps.
    void CreateCurveProperties();
    void CreateLeafMeshes();
    void CreateNodeTemplates();
    void CreateTreeGenerator();
    void InitShaderSlots();

    // Steps of the compute.
    // The degradation decision of a generator compute.
    void DecideDegradation();
    // Replaces vForces by the forces of m_vForces whose surface the generator forms and that it uses.
    void CollectGeneratorForces(CGenerator* pGenerator, std::vector<CForceObject*>& vForces) const;
    // Hands a generator whose walk of this compute is done to every force (Geometry forces made from
    // it add its skins to their scenes).
    void BuildGeneratorScenes(CGenerator* pGenerator);
    // After a wave: the children of its generators are queued for the pass or wait.
    void DistributeChildren(const std::vector<CGenerator*>& vWave, int32_t nPass,
                            std::vector<CGenerator*>& vQueue, std::set<CGenerator*>& setWaiting) const;
    // Moves the waiting generators that take part in pass nPass to the end of vQueue.
    static void TakeWaitingGenerators(std::set<CGenerator*>& setWaiting, int32_t nPass,
                                      std::vector<CGenerator*>& vQueue);
    // The pass after nPass at which a waiting generator takes part.
    static int32_t NextComputePass(const std::set<CGenerator*>& setWaiting, int32_t nPass);
    // The status text of a progressive pass for a generator.
    void UpdateComputeStatus(CGenerator* pGenerator);
    // Merges every generator's messages of the pass into its list (CGeneratorMessages::Collect); a team
    // shares the generators only when there are many.
    void CollectGeneratorMessages();

    // The model's bounds accumulated by the current compute.
    EyeBounds m_cModelBounds;
    // Generators computed in the current pass.
    std::set<CGenerator*> m_setComputedThisPass;
    // Generators that started stepping in the current progressive pass.
    std::set<CGenerator*> m_setSteppingGenerators;
    // The slice timer of the progressive compute.
    EyeTimer m_cSliceTimer;
    // What the last level-of-detail pass decided, per node and level.
    std::unordered_map<const CNode*, std::vector<SNodeLodState>> m_mapLodStates;
    // Guards m_vDebugArrows against generator worker threads.
    std::mutex m_cDebugArrowMutex;

  public:
    // Graph queries, visibility, settings and editing --------------------------------------------------
    // The display object's own parent, child and ancestor accessors stay reachable beside the graph
    // queries of the same names.
    using EyeDisplayObject::GetAncestors;
    using EyeDisplayObject::GetChildren;
    using EyeDisplayObject::GetParent;

    // Graph queries. Links run from the parent generator (source) to the child generator (target);
    // lists are appended to in link-list order, never cleared.
    void GetChildren(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    void GetParents(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    // All children, then the descendants of the first child, of the second ...; sets m_bHasDescendants
    // on every generator visited that has children.
    void GetDescendants(CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    // Every generator upstream: the parents, then their parents, nearest first.
    void GetAncestors(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    void GetLinksFrom(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const;
    // Whether a link runs from the generator to a child generator.
    bool HasLinksFrom(const CGenerator* pGenerator) const;
    void GetLinksInto(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const;
    // The source of the first link into the generator, null when none.
    CGenerator* GetParent(const CGenerator* pGenerator) const;
    bool HasParent(const CGenerator* pGenerator) const;
    // A child or a parent generator is made from the stitch template.
    bool HasStitchNeighbour(const CGenerator* pGenerator) const;

    // Selection and target queries.
    void GetSelectedGenerators(std::vector<CGenerator*>& vOut) const;
    // The selection counters of the last count, plus the selected ones of light, wind and axis.
    int32_t GetSelectedObjectCount() const;
    // The union of the node boxes of the selected generators; empty when none is selected.
    EyeBounds GetSelectedGeneratorBounds() const;
    // The objects an edit of one object applies to: every selected one when it is selected, else the
    // object alone (a generator then goes to the front of the list).
    void CollectTargetGenerators(CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    void CollectTargetNodes(CNode* pNode, std::vector<CNode*>& vOut);
    void CollectTargetForces(CForceObject* pForce, std::vector<CForceObject*>& vOut) const;
    // Depth-first, pre-order from pStart: appends every selected object; a selected node raises the
    // selection-content flags and marks the forces bound to it.
    void CollectSelectedObjects(EyeDisplayObject* pStart, std::vector<EyeDisplayObject*>& vOut);

    // Lookups.
    // Null with an internal-error message when the index is out of range.
    CNode* GetNodeTemplate(unsigned int uIndex) const;
    uint32_t GetNodeTemplateCount() const;
    // The first template whose class name equals the text exactly ("Branch", "Leaf Mesh" ...).
    CNode* FindNodeTemplateByClassName(const std::string& strClassName) const;
    // Null when the index is negative or not below the count.
    CSceneCamera* GetSceneCamera(int32_t nIndex) const;
    // -1 when the camera is not the model's.
    int32_t GetSceneCameraIndex(const CSceneCamera* pCamera) const;

    // Edit-mode helpers: the ray-cast target (or its generator), else the first generator in compute
    // order with selected nodes / the first node of the first selected generator that has nodes.
    CGenerator* GetEditGenerator() const;
    CNode* GetEditNode() const;

    // Values read by other parts of the program.
    // Faces the last leaf-collision pass culled; 0 while a reduced level of detail is shown.
    int32_t GetCollisionCulledLeafFaces() const;
    int32_t GetCollisionCulledFrondFaces() const;
    // The root node's "File:Embed geometry" (with its node edits).
    bool IsGeometryEmbedded() const;
    // The root node's lightmap resolution choice in pixels (16 x 2^choice, 128 for choice 3 or any
    // unknown value).
    int32_t GetTextureResolution() const;
    // The root node's "Lightmap:Display multiplier": 1, 2, 4 or 8 (1 for any unknown choice).
    int32_t GetLightmapDisplayMultiplier() const;
    // The tree-information text of the root node ("Key:Value" lines, the known keys first in their
    // fixed order, then the others by key); empty when the root is not the Tree kind's node.
    std::string GetTreeInfoText() const;
    // The root node's tree-information record (key to value); null when the root is not the Tree kind's
    // node.
    const std::map<std::string, std::string>* GetTreeInfo() const;
    // The root node's "Grovix SDK:User data" text; empty when the root is not the Tree kind's node.
    std::string GetSdkUserData() const;
    // Every object read from a file or the clipboard gets a chance to settle.
    void CallNodeLoadHooks();

    // Repairs after a model file was read. Drops stray generators and those hidden by a collapse that
    // no longer exists (with their links) and refreshes the collapse flags.
    void RepairCollapsedGenerators();
    // Files of version 8.0 and 8.1 ("major.minor..."): every Frond generator gets "Collision:Style" 3.
    void UpgradeFrondCollisionStyle(const std::string& strVersion);
    // Files before version 9 ("RecoverWindFromV8"): every generator's template node converts the
    // generator's wind values (CNode::ConfigureGeneratorProperties), then the wind object its own.
    void RecoverWindFromV8();
    // Forces built from legacy mesh collections take the collections' generators as sources and the
    // asset library drops its collection meshes; a note tells the user when anything changed.
    void ConvertLegacyCollections();
    // Replaces every selected generator of a legacy kind ("Spine", "SubDiv", "Leaf") by a branch (with
    // cap and frond generators as asked for) or by a leaf-mesh (bFavourIndividualLeaves) or batched-leaf
    // generator that carries its settings over; links, names and places follow. One undo step
    // ("Upgrade generator"); the replaced generators are freed, the step brings them back. Levels of
    // the new generators are left to the generation editor's arrangement, which follows the run.
    void UpgradeLegacyGenerators(bool bCreateCaps, bool bCreateFronds, bool bEnableExtensions,
                                 bool bFavourIndividualLeaves);

    // Visibility by level, isolation and compute focus.
    // Hides the deepest shown level below the selection (below level 1 without a selection).
    void Conceal();
    // Shows the shallowest hidden level at or below the selection (the deepest shown level).
    void Expose();
    void ToggleIsolateSelection();
    // Shows only the nodes with their ancestors and, by mode, their descendants (0), their siblings
    // (1) or nothing more (2).
    void SetComputeFocus(const std::vector<CNode*>& vNodes, int32_t nMode);
    // Shows every node of every generator but the Tree generator again.
    void RevealAllNodes();
    void MarkAllDirtyAndRedraw();
    // The object is recomputed at the next compute (the set ignores duplicates).
    void AddDirtyObject(EyeBase* pObject);
    void SetLeafCollisionEnabled(bool bEnabled);

    // Collision-object generation with m_sCollisionGenerationSettings: capsules along the largest
    // spines and branches, level by level from the root, and spheres around the leaves, zones and
    // included geometry forces merged down to the requested count. One undo step; nothing without an
    // active display system.
    void GenerateCollisionObjects();
    // Sphere candidates (centre x, y, z, radius) cut to the largest max(round(count x fPercentage / 2),
    // nTarget), then merged pair by pair (smallest squared centre distance minus radius sum first)
    // down to nTarget.
    static void ReduceCollisionSpheres(std::vector<std::array<float, 4>>& vSpheres, int32_t nTarget,
                                       float fPercentage);
    // "<base> <n>" with the smallest n from 1 that no collision object of the model is named.
    std::string MakeUniqueCollisionName(const std::string& strBase) const;

    // Visibility commands: kind 0 toggles the selection's hidden flag, 1 isolation, 2 shows all.
    void ApplyVisibilityCommand(int32_t nKind);
    void ToggleSelectedHidden();
    void ShowAllObjects();
    // The group is hidden when any of it is shown, else shown.
    void ToggleMeshForceVisibility();
    void ToggleForceVisibility();
    // Recomputes m_bIsolationActive after a load.
    void UpdateIsolationFlag();
    // m_bHandDrawnSource of the selected generators flips.
    void ToggleGeneratorLock();
    // A selected hand-drawn generator becomes (or stops being) the hand-drawn target of its siblings.
    void ToggleHandDrawnTarget();
    // A hand-drawn generator becomes the receiver of new strokes among the children of its one parent;
    // any other generator is left alone. An update is requested in every case.
    void SetHandDrawnTarget(CGenerator* pGenerator);

    // Unique names: on a clash the last word counts up ("Force 2" -> "Force 3") or " 2" is appended.
    // The object being named (may be null) is no clash.
    // A name no other generator, link or scene object of the model carries (pSelf may be null).
    std::string MakeUniqueObjectName(const std::string& strName, const EyeBase* pSelf) const;
    std::string MakeUniqueGeneratorName(const std::string& strName, const CGenerator* pGenerator) const;

    // Settings the Tree generator's properties pass on, and state setters.
    void SetLeafCullTolerance(float fTolerance);
    void SetLeafSpreadFactor(float fFactor);
    void SetAutomaticLeafCollision(int32_t nMode);
    void SetLeafCollisionStyle(int32_t nStyle);
    // On: culls the proxies now.
    void SetAutomaticProxyCollision(bool bAutomatic);
    void SetProxyCollisionScale(float fScale, bool bCullNow);
    void SetComputeVertexColors(bool bCompute);
    bool UseQuadsForBranches() const { return m_bUseQuadsForBranches; }
    bool UseQuadsForMeshes() const { return m_bUseQuadsForMeshes; }
    // Stores the choice; the down leaf mesh's first level gets its quad (or loses it), everything is
    // marked dirty and redrawn, and the mesh pane refreshed.
    void SetQuadsForMeshes(bool bQuads);
    bool UseQuadsForSubdivision() const { return m_bUseQuadsForSubdivision; }
    // Store the choice; branches mark everything dirty, subdivision recomputes from the root node.
    // Both redraw and refresh the mesh pane.
    void SetQuadsForBranches(bool bQuads);
    void SetQuadsForSubdivision(bool bQuads);
    // True when the Tree generator's "File:Embed geometry" is off.
    bool IsSmartSave() const;
    // Turns interactive degradation and low-detail navigation off (the record is not read).
    void ResetDegradationState(const decltype(m_sDegradation)& rSettings, bool bMarkDirty);
    // Copies the Tree generator's "Dynamic LOD:" settings into the model (nothing without a root node).
    void UpdateDynamicLodSettings();
    // Takes the model's copies of the root node's settings (leaf and proxy collision, geometry kinds,
    // dynamic LOD) from the root's values; vertex colours travel in the model's own record. The root's own
    // reactions are held back while a document reads objects, so every read (open, import, paste, template,
    // undo and redo) ends here.
    void ApplyRootNodeSettings();
    void SetDrawFlags(uint32_t uiFlags);
    // Writes every proxy instance (the world-building collection) as world-building text (format 0) or
    // forest text (format 1), repeated on a grid of 2 x tile count - 1 tiles per side sized by the
    // zones' box; progress and problems go to the console. Nothing without a root node.
    void ExportWorldBuilding(const std::string& strPath, int32_t nNameSource, int32_t nTileCount,
                             int32_t nFormat);
    // The selection style shared by every open model (g_nSelectionStyle).
    void SetSelectionStyle(int32_t nStyle);
    static int32_t GetSelectionStyle();
    void ToggleDisableCompute();
    void ToggleComputeStyle();
    // With bClearModelFirst the model's own flag is cleared first; then the model and everything
    // below it, every generator, link and force get the flag.
    void SetAllSelected(bool bSelected, bool bClearModelFirst);
    void SetHoverObject(EyeBase* pObject);
    // Builds the model's ray-cast scene over the node's level-0 skin.
    void SetRayCastTarget(CNode* pNode);
    // The root node's notification hook; nothing to do.
    void OnRootNodeNotify();
    // The ray (origin then direction) against the ray-cast target's scene.
    bool IntersectRayCastTarget(const float afRay[6], struct SRayHit& rHit) const;

    // Editing operations.
    // Deletes generators, links, nodes and forces (a collapsed generator takes its descendants). Asks
    // before node edits are lost (not while an undo step is restored); false when refused, with
    // nothing deleted. bUndo records an "object deletion" step per object. bExactly: only the objects
    // given go (a collapsed generator's hidden subtree stays) and nobody is asked; for a conversion, whose
    // new generator takes over the subtree, for undo steps, which list every object themselves, and for
    // callers that asked ConfirmDeletion before recording anything.
    bool DeleteObjects(const std::vector<EyeBase*>& vObjects, bool bUndo, bool bExactly = false);
    // The question DeleteObjects asks: true when deleting the objects loses no node edits, when the
    // user accepts the loss, or while an undo step is restored.
    bool ConfirmDeletion(const std::vector<EyeBase*>& vObjects) const;
    // Records for undo, under the action's name, every node the generator grew with the subtree below
    // it, parents first: a step that releases them (a link into the generator or the generator goes)
    // gives them back with their edits when it is undone.
    void RecordNodesOf(CGenerator* pGenerator, const std::string& strAction);
    // The same for several generators, parents first across them (the step keeps one record of a node
    // that two of them reach).
    void RecordNodesOf(const std::set<CGenerator*>& setGenerators, const std::string& strAction);
    // Every node the generator grew with the subtree below it, parents first.
    std::vector<EyeDisplayObject*> NodesOf(CGenerator* pGenerator) const;
    // The same for several generators, parents first across them and each node once.
    std::vector<EyeDisplayObject*> NodesOf(const std::set<CGenerator*>& setGenerators) const;
    // Set while an undo step is restored: takes over a generator whose restored generation seed makes
    // its nodes anew, which then leaves them in place. The restore deletes the nodes of all such
    // generators together, after the opposite step has kept them with their identities, parents first.
    std::function<void(CGenerator*)> m_fnTakeNodesForNewSeed;
    // Set while an undo step is restored: every node of the model by its GUID, which the restore's
    // lookups of nodes take; a node leaves it as it is deleted.
    std::map<EyeGuid, EyeDisplayObject*>* m_pNodeGuidIndex = nullptr;
    // The tree window's delete of the selection.
    void DeleteSelection();
    // After a deletion that touched a pre-pass generator (a cage or one of its sources): every pre-pass
    // generator computes again, so that each cage collects its sources anew.
    void InvalidatePrepassGenerators();
    // Node edits the generators (and with bRecursive their unselected descendants) would lose; 0 when
    // the application does not warn about such losses.
    int32_t CountNodeEditLosses(const std::vector<CGenerator*>& vGenerators, bool bRecursive) const;
    void ToggleHandDrawn(CGenerator* pGenerator);
    // bExplicit: switch to bOn, else toggle. True only when hand drawing was switched off and the
    // node had a hand-drawn record.
    bool SetHandDrawn(CNode* pNode, bool bExplicit, bool bOn, bool bFlag);
    void ConvertSelectionToHandDrawn();
    void ClearFreehandEdits();
    // Keeps the proxies of highest priority that do not overlap one kept before.
    void CullProxies();
    // The growth wizard over every template in compute order; bInPlace is its "In place" choice.
    void ApplyGrowthWizard(bool bInPlace);
    // Resets every lightmap scalar of the model: the node edits of the whole tree, each force's
    // lightmap scale and each generator's lightmap row (with undo steps); then marks everything dirty.
    void ResetLightmapScalars();
    // New random seeds for every generator, or only for the selected ones (in generator-list order),
    // each one undo step "randomize"; asks first when node edits would be lost (refused: nothing
    // changes). The tree is recomputed.
    void Randomize(bool bSelectedOnly);
    // New random seeds for the generators, recorded as "randomize" with the nodes they make anew. With
    // bAskFirst it asks first when node edits would be lost (with bWithDescendants also those of the
    // generators below them); false when refused, with nothing changed. A generator's "Randomize all"
    // button comes here without the question (undo gives the nodes back with their edits).
    bool RandomizeGenerators(const std::vector<CGenerator*>& vTargets, bool bAskFirst, bool bWithDescendants);
    // New seeds for every generator drawn from the C library's generator seeded with uiSeed, without
    // the question: the same seed always gives the same seeds.
    void RandomizeWithSeed(uint32_t uiSeed);
    // Removes the per-node and hand-drawn edits of the selected generators' nodes, with one undo step
    // "clear node edits" per edited node; asks first when edits would be lost.
    void ClearNodeEdits();
    // Moves or widens the selection along the structure: 0 parents, 1 next sibling, 2 previous
    // sibling (both wrapping), 3 all siblings, 4 a child, 5 all children, 6 whole subtrees added at
    // once. Generators in generator editing (edit mode 0), nodes otherwise; the first newly selected
    // node becomes the ray-cast target. Other modes leave the selection as it is.
    void ExtendSelection(int32_t nMode);
    // Deselects everything of the active tree window and of this model.
    void DeselectEverything();
    // Writes the property clipboard (g_vecPropertyClipboard) into the selected objects (forces, links,
    // generators, nodes, then the wind object, the light and the active window), or into the Tree
    // generator when nothing is selected. With a clicked row's property and a one-value clipboard the
    // first property of the same label and a compatible type takes it; otherwise names decide (after the
    // title, when one is given). Integer and Real values are converted and clamped; a table gets its rows
    // back with the values copied after it. The wind object and the light take no copy of the other's
    // kind, and a whole copy of their own kind, pasted without a title or row, goes in through the
    // object's own paste. Each changed target is one undo step "Paste". bTestOnly changes nothing.
    // True when any property matched.
    bool PasteProperties(std::string strTitle, EyeProperty* pRowProperty, bool bTestOnly);
    // The paste targets in order (see PasteProperties).
    void CollectPasteTargets(std::vector<EyePropertyContainer*>& vTargets);
    // The command line's edit of one property of the first generator named exactly strGenerator: a
    // curve takes the number as its value, a Boolean is true only for "true", numbers are converted and
    // clamped, texts taken as they are. No undo step. A missing generator or property, or a type that
    // takes no text, prints "<grovix error> Unable to set property ..." to the standard output and
    // answers false.
    bool SetPropertyByName(const std::string& strGenerator, const std::string& strProperty,
                           const std::string& strValue);
    // Scales the tree (its size scalar and position edits), every force and every collision object by
    // the factor, under one undo label; nothing without a root node.
    void ScaleScene(double dFactor, const std::string& strUndoLabel);

    // Used assets, counting and render data.
    // Inserts the asset ids (above 0) the object references into the four sets.
    // Removes from the asset library every asset that no generator, geometry force or node uses (with
    // the members, back materials and cut-out meshes of the used materials).
    void RemoveUnusedAssets();
    // Recomputes the generators (with their nodes) that use one of the materials, and nothing else; a
    // material of id 0, which a choice cannot be told from no choice by, recomputes the whole model.
    void InvalidateMaterialUsers(const std::set<int32_t>& setMaterials);
    // The same for the generators that use one of the meshes, displacement assets or masks.
    void InvalidateMeshUsers(const std::set<int32_t>& setMeshes);
    void InvalidateDisplacementUsers(const std::set<int32_t>& setDisplacements);
    void InvalidateMaskUsers(const std::set<int32_t>& setMasks);
    static void CollectUsedAssets(EyePropertyContainer* pObject, std::set<int32_t>& setMaterials,
                                  std::set<int32_t>& setMeshes, std::set<int32_t>& setDisplacements,
                                  std::set<int32_t>& setMasks);
    // bObjects: generators with their nodes, links, forces and collision objects; bTemplates: the node
    // templates. Scene cameras stay (DeleteSceneCameras).
    void DeleteAllObjects(bool bObjects, bool bTemplates);
    // Deletes every scene camera and empties the list.
    void DeleteSceneCameras();
    // The model's objects taken out of it alive: generators with their nodes, links, forces, collision
    // objects, scene cameras, the root node and the compute state that refers to them.
    struct SDetachedObjects
    {
        std::vector<CGenerator*> m_vGenerators;
        std::vector<CGenerator*> m_vComputeOrder;
        std::vector<CLink*> m_vLinks;
        std::vector<CForceObject*> m_vForces;
        std::set<EyeBase*> m_setChangedForces;
        std::set<EyeBase*> m_setChangedForcesDeferred;
        std::vector<CCollisionObject*> m_vCollisionObjects;
        std::vector<CSceneCamera*> m_vSceneCameras;
        std::set<CGenerator*> m_setWaitingGenerators;
        std::vector<CGenerator*> m_vWaveQueue;
        std::vector<CGenerator*> m_vWaveDone;
        std::vector<CForceObject*> m_vPassForces;
        CNode* m_pRootNode = nullptr;
        // The root node's place in the model's child list.
        size_t m_nRootPlace = 0;
    };
    // Sets the model's objects aside without deleting or telling anything: the model is empty
    // afterwards and a read can fill it. The caller owns the set-aside objects until it puts them back.
    void DetachAllObjects(SDetachedObjects& rDetached);
    // Puts set-aside objects back into the emptied model, in their former places; rDetached is empty
    // afterwards.
    void ReattachObjects(SDetachedObjects& rDetached);
    static void ResetStatistics(SModelStatistics& rStatistics);
    // Recounts the model and the selection statistics from the generators' batches of the shown level
    // of detail.
    void UpdatePolygonStatistics();
    // Marks the branch-mesh parents and ancestors of the hand-drawn generators whose control points
    // are listed: the pick pass looks through them, so that a drawn branch on a mesh stays editable.
    void UpdatePassThroughFlags(const std::vector<EyeDisplayObject*>& vObjects);
    // The pass-through marks again from the control points selected now: after the batches were
    // rebuilt or the ray-cast target changed.
    void RefreshPassThroughFlags();
    // After every selection change of the window: highlighting on (unless a save runs), outline and
    // statistics refreshed, the ray-cast target dropped when neither it nor its generator is still
    // selected, the pass-through marks updated. True when the ray-cast target was dropped.
    bool OnSelectionChanged(const std::vector<EyeDisplayObject*>& vSelected);
    // Rebuilds the generators' batches of a level of detail (of every level with bAllLods), then
    // recounts the statistics; starts a due leaf-collision pass after an interactive redraw.
    void RebuildGeneratorBatches(int32_t nLod, bool bAllLods);
    // The rebuild itself: the generators' batches of a level (of every level with bAllLods) are filled
    // and uploaded into the current OpenGL context; no flag of the model changes.
    void UploadGeneratorBatches(int32_t nLod, bool bAllLods);
    // Brings the statistics up to date for a save: batches a compute left stale are rebuilt first (with
    // the view's context made current), so that a model computed but not drawn since (batch mode) is
    // counted. The model's compute and draw flags stay as they were.
    void UpdateStatisticsForSave();
    // Every generator's batches and every force's render data are rebuilt (nothing before the OpenGL
    // entry points exist).
    void InvalidateRendering();
    // A material dropped on a generator of batched leaves: the generator's material rows that hold the
    // picked material take the dropped one (no undo step of its own) and, while the leaves hang from a
    // parent, every leaf type of the batched node takes it too; then the render data are rebuilt, the
    // view redrawn and the property bar rebuilt. Nothing for a generator of another kind.
    void DropMaterialOnBatchedLeaves(CGenerator* pGenerator, int32_t nPickedMaterial, int32_t nMaterial,
                                     int32_t nRecord);
    // An asset dropped on the object under the cursor (a node, generator or force; null for empty space,
    // which only a mesh may be dropped on, and where the tree window offers a geometry force). The
    // record is checked first: a kind outside 1 to 4 changes nothing, and an asset the library does not
    // list at the record's row changes nothing but a warning. Answers whether the drop was applied.
    // After every drop the cage and the Tree generator are invalidated.
    bool DropAsset(const struct SAssetDrop& sDrop, EyeBase* pObject);
    // The four kinds of drop. Each touched object records its undo step under the drop's label first.
    void DropMaterial(const struct SAssetDrop& sDrop, EyeBase* pObject);
    void DropMesh(const struct SAssetDrop& sDrop, EyeBase* pObject);
    void DropDisplacement(const struct SAssetDrop& sDrop, EyeBase* pObject);
    void DropMask(const struct SAssetDrop& sDrop, EyeBase* pObject);
    // True when the library lists the record's id at the record's row in the list of its kind.
    bool IsValidAssetDrop(const struct SAssetDrop& sDrop) const;
    // The end of a drop that changed something: the changed nodes, and every node of the changed
    // generators, computed again with their generators' batches; render data rebuilt, redraw, property
    // bar rebuilt.
    void FinishAssetDrop(const std::vector<CNode*>& vNodes, const std::vector<CGenerator*>& vGenerators);
    // Refreshes the selection counters and appends the selected objects: forces, links, then
    // generators, then nodes (generators and nodes only with bGeneratorsAndNodesOnly).
    void UpdateCounts(std::vector<EyeDisplayObject*>& vSelected, bool bGeneratorsAndNodesOnly);

    // Selection-content flags of the last count.
    bool m_bSelectionHasSubdivision = false;
    bool m_bSelectionHasCageOrRoot = false;
    // Some object is hidden by isolation.
    bool m_bIsolationActive = false;
    // The Tree generator's leaf-collision switch.
    bool m_bLeafCollisionEnabled = false;
    // Leaf- and proxy-collision settings of the Tree generator.
    float m_fLeafCullTolerance = 0.45f;
    float m_fLeafSpreadFactor = 1.0f;
    int32_t m_nAutomaticLeafCollision = 4;
    int32_t m_nLeafCollisionStyle = 2;
    bool m_bAutomaticProxyCollision = false;
    bool m_bUseQuadsForSubdivision = false;
    // The selection outline must be rebuilt before it is drawn again.
    bool m_bOutlineDirty = false;
    // Points the tools placed on the ray-cast target.
    std::vector<EyeVec3> m_vRayCastTargetPoints;

  private:
    // Recomputes the generators that use one of the ids among the assets of the kind (the set
    // position CollectUsedAssets fills: 0 materials, 2 displacements, 3 masks).
    void InvalidateAssetUsers(int nKind, const std::set<int32_t>& setIds);
    void CollectDescendants(CGenerator* pGenerator, std::vector<CGenerator*>& vOut,
                            std::vector<const CGenerator*>& vPath) const;
    // The position of a record in the root node's record table; -1 without a root node or such a record.
    int32_t FindRootRecord(const std::string& strRecord) const;
    // The Tree generator's property of a root record; null without one.
    EyeProperty* FindRootRecordProperty(const std::string& strRecord) const;
    // A value of the root node's record (with its edits); the Tree generator's property when the root
    // keeps no values.
    int32_t ReadRootNodeInt(const std::string& strRecord, int32_t nDefault) const;
    bool ReadRootNodeBool(const std::string& strRecord, bool bDefault) const;
    void GatherIsolationObjects(bool bGenerators, std::vector<EyeDisplayObject*>& vObjects);
    void ToggleForceGroupVisibility(bool bGeometryForces);
    // Destroys one object and forgets every pointer to it the model keeps (hover, compute focus,
    // pending lists) and tells the active display system.
    void DestroyLink(CLink* pLink);
    void DestroyGenerator(CGenerator* pGenerator);
    void DestroyForce(CForceObject* pForce);
    // Takes the object off its list and deletes it through its framework object.
    void DestroyCollisionObject(CCollisionObject* pObject);
    void DestroySceneCamera(CSceneCamera* pCamera);
    // The targets draw new seeds and invalidate their nodes; the tree is recomputed and redrawn.
    void DrawNewSeeds(const std::vector<CGenerator*>& vTargets);
    template <typename T>
    void DestroySceneObject(std::vector<T*>& vList, T* pObject, EyeDisplayObject* (*pfnFramework)(T*));
    void ForgetObject(EyeBase* pObject);
    void ForgetNodesOf(CGenerator* pGenerator);
    // Deletes the node with its subtree; every object of the subtree goes into setDeleted.
    void DeleteNodeSubtree(CNode* pNode, std::set<EyeBase*>& setDeleted);

    // While objects are deleted: every object forgotten so far (deleted or about to be).
    std::set<EyeBase*>* m_pDeletedObjects = nullptr;
    // The scene of the ray-cast target's skin (released with the model).
    std::shared_ptr<class CRayCast> m_pRayCast;

  public:
    // Document and file support --------------------------------------------------------------------
    // The model's own record in documents: the timeline settings and the model settings beside them.
    void Save(EyeMasterXMLInterface* pXml) override;
    // Every key missing from the record keeps its value (the playback rate becomes empty and forces
    // stop following the timeline).
    void Load(EyeMasterXMLInterface* pXml) override;
    // Moves the timeline; with growth on the tree is computed again.
    void SetTimelineTime(uint32_t uiFrame);
    // Takes over a timeline record (the dock's edits) and recomputes what it changes.
    void SetTimelineData(const STimelineData& sRecord);
    // Loads a template of the "internal_templates" folder into the active tree document without
    // selection or undo; answers the template's top generator (linked under the Tree generator with
    // bLinkUnderRoot), null when nothing was added.
    CGenerator* LoadInternalTemplate(const std::string& strFileName, bool bLinkUnderRoot);
    // Texture placements of the game export's atlas, by texture name.
    std::map<std::string, SAtlasAdjustment> m_mapAtlasAdjustments;
    // The remembered choices of the collision-object generation.
    SCollisionGenerationSettings m_sCollisionGenerationSettings;

    // Rendering ----------------------------------------------------------------------------------------
    // The model's part of a frame for the view being drawn: computes what is due (or continues a
    // progressive compute) and applies the state changes other operations only flagged.
    void RenderPass(SViewState* pView);
    // A force object tells the model that the force list changed: the next render pass hands the
    // list to every generator.
    void MarkForcesChanged() { m_bForcesChanged = true; }
    bool m_bForcesChanged = false;
    // A Geometry force included in the model moved or changed its inclusion: the render batches of the
    // included force meshes are rebuilt at the next draw.
    bool m_bForceMeshesChanged = false;
    // Makes a mesh asset named "Collection" that is a collection, and switches the toggle for it on in
    // every selected generator and every selected Geometry force included in the model. Answers the
    // new mesh's id, or -1 when the library could not add it.
    int32_t CreateCollectionFromSelection();
    // The display system draws the model in two passes (the view record's object pass): the geometry
    // in pass 0, the selection outline, hover highlight and the nodes' overlays in pass 1.
    void Draw(SViewState* pView, bool bPicking) override;
    // Draws the geometry of the given generators as lines in one colour, under the caller's matrices
    // (a selected generator-made force shows its generators this way).
    void DrawGeneratorsInColor(SViewState* pView, const std::vector<CGenerator*>& vGenerators,
                               const float* pafColor);
    // Walks the node tree from the root drawing each node's overlays (`CNode::DrawNode`), then the
    // vertex points of every shown node selected on its own (`CNode::DrawSelectedPoints`).
    void DrawNodeOverlays(SViewState* pView);
    void DrawGeometryPasses(SViewState* pView);
    // Darkens what the geometry passes drew by the window's dimming, over the tree's pixels only.
    void DrawDimming();
    void DrawSelectionOutline(SViewState* pView);
    void DrawHoverHighlight(SViewState* pView);
    // Picks the tree at window pixel (x, y) of the bound pick target, which the caller cleared to
    // white: every batch is drawn in its pick colour, the pixel names the batch and so the generator;
    // with bNode the generator's batch is drawn again in node colours to name the node. Answers the
    // window depth under the pixel (1 where the tree was missed); both outputs null on a miss.
    float PickPass(CGenerator*& rpGenerator, CNode*& rpNode, SViewState* pView, int32_t x, int32_t y,
                   bool bNode);
    // Records on every generator whether it is selected; the display system calls it before a pick.
    void StoreGeneratorSelection();
    // Runs the passes 0 to 9 of a draw mode over the generators (only pGenerator when given) until a
    // pass in which no generator has more to draw.
    void RunPassLoop(int32_t nMode, CGenerator* pOnlyGenerator, bool bSkipRootAndZone);
    // "#define NUM_SHADOW_SAMPLES", the wind code lines and the screenshot-assist line.
    std::string BuildShaderPrologue();
    // Builds every program of the render mode; false when the set could not be built (a failure that
    // was answered with Abort, or one that kept failing without a user to answer: in batch mode a
    // failure counts as retry at most c_nBatchShaderRetries times).
    bool BuildRenderModeShaders();
    static constexpr int c_nBatchShaderRetries = 2;
    // The camera-facing rotation of leaves for the view.
    void UpdateFacingMatrix(SViewState* pView);
    // The per-view registers of the constant block.
    void SetFrameShaderConstants(SViewState* pView);
    // The light's part of the per-view registers: the shadow transform (floats 48-63) and the shadow
    // map on its unit (not while the shadow map is the target), then the light's environment. The
    // per-view constants end with it and the view background runs it before its program draws.
    void UpdateLightMatrices(SViewState* pView);
    void SetAmbientColors(const float* pafSky, const float* pafHorizon, const float* pafGround,
                          float fIntensity);
    // OpenGL current colour and the draw-colour register.
    void SetDrawColor(const float* pafColor);
    // The material preview widget's constants: the material's textures and values (the built-in
    // textures for a plain preview), the current GL matrices, a camera at the eye looking at the
    // origin, the texture's aspect; then binds the second mesh render-mode program.
    void SetMaterialPreviewConstants(int32_t nMaterial, bool bSingleMap, bool bPlain, const float* pafEye);
    // The constants of one scene object drawn with a shader under an object matrix, then binds the
    // mesh render-mode program, or the solid program when the given colour is used.
    void SetObjectShaderConstants(int32_t nMaterial, SViewState* pView, const float* pafObjectMatrix,
                                  bool bUseColor, const float* pafColor);
    // Blend, alpha-test and alpha-to-coverage states of the transparency style and the render mode.
    void ApplyTransparencyStyle();
    // The level of detail previewed in the view: amount, index and transition.
    void UpdatePreviewLod(SViewState* pView);
    // Brings the wind state to the present moment (or, when the timeline drives the wind, replays the
    // timeline up to its current frame on a copy), writes the time register and copies the shader
    // values of the wind mode into the constant block from 144.z on. Simulates only while the wind
    // object is enabled and bLightmapMode is off.
    void ResetWindSimulation(bool bLightmapMode);
    // The state part of ResetWindSimulation: advances the model's wind state to now, or replays the
    // timeline's wind into rReplay; returns the state whose shader values the frame uses.
    const SWindState& AdvanceFrameWind(bool bLightmapMode, SWindState& rReplay);
    // Rebuilds every level's batches after a compute (only with dynamic level of detail and more than
    // one level, while a level other than full detail is previewed or when forced).
    void RebuildLodBatches(bool bForce);
    // The render-mode file name (relative to its folder); the next frame rebuilds the programs.
    void SetRenderMode(const std::string& strFileName);
    // The model's programs; created at the first build.
    std::shared_ptr<struct SModelShaderTable> m_pShaderTable;
    std::string m_strRenderMode;
    // The programs must be built before the next draw.
    bool m_bRenderModesDirty = true;
    // The light's shadow quality changed: the window makes its shadow map again at the new size.
    bool m_bShadowBufferDirty = false;
    bool m_bLightmapRenderMode = false;
    // The render-mode file's name holds "_scribed".
    bool m_bScribedRenderMode = false;
    bool m_bOcclusionRender = false;
    // The window's render state "Backface culling": two-sided materials are culled too.
    bool m_bForceBackfaceCulling = false;
    bool m_bBillboardRender = false;
    bool m_bShadowPass = false;
    bool m_bOffscreenRender = false;
    // Asked by every geometry draw: how much the owning window dims the tree (0 = not at all), for
    // instance while a bend gizmo holds the focus.
    float (*m_pfnDrawDimming)(void* pContext) = nullptr;
    void* m_pDrawDimmingContext = nullptr;
    bool m_bForceLod0 = false;
    bool m_bWireOverlay = false;
    bool m_bSelectionHighlighting = true;
    // 0 "Best available (A2C if possible)" .. 4 "None".
    int32_t m_nTransparencyStyle = 0;
    // The tree window's "Manipulator:Size scale": the size of the manipulators drawn over the tree.
    float m_fManipulatorSizeScale = 1.0f;
    // Light projection x light view, written by the shadow pass.
    float m_afLightViewProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_afFacingMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Position and view direction of the last view the constants were set for.
    float m_afCameraCopy[6] = {};
    float m_afUserShaderConstant1[4] = {};
    // "User Shader Constant 2" of the tree window; the per-view constants put it at floats 474-477.
    float m_afUserShaderConstant2[4] = {};
    // The depth texture the tree window's shadow pass rendered (0 = none); the per-view constants
    // bind it on the shadow unit, so a widget that used that unit in between does not leave the
    // tree's shadow lookups on its texture.
    uint32_t m_uiShadowTexture = 0;
    float m_afScreenshotAssist[12] = {};
    int32_t m_nUnwrapLayout = 0;
    float m_fLightmapWorldScale = 1.0f;

    // What the tree window's status overlay tells besides the compute state: a stitch is shown
    // without its blend preview, leaf collision is off while growth plays, and the model's warning
    // lines (drawn centred at the bottom, the last line lowest).
    bool m_bStitchPreviewHint = false;
    // Some generator of the stitch kind has selected nodes (kept by every selection change).
    bool m_bStitchSelected = false;
    // Stitches show their status icon only while they or their generator are selected.
    bool m_bHideUnselectedStitchIcons = false;
    // Texts gathered while a frame is drawn; the tree window empties the list at the end of each frame.
    std::vector<std::string> m_vFrameStrings;
    // Set by the "compute ambient occlusion" command: the tree window's next frame bakes the occlusion
    // volume and samples it into the vertices, once the leaf-collision pass is not running.
    bool m_bAmbientOcclusionRequested = false;
    bool m_bCollisionDisabledForGrowth = false;
    std::vector<std::string> m_vWarningLines;

    // Unwrapped-texture layout and per-vertex ambient occlusion (TreeModelOcclusion.cpp) --------------
    // The layout numbers the layout overlay shows: requested texture size, layout size, display size.
    // The render pass updates them in a lightmap render mode while they are stale.
    void UpdateUnwrapLayout();
    bool m_bUnwrapStale = false;
    int32_t m_nUnwrapRequestedSize = 0;
    int32_t m_nUnwrapLayoutSize = 0;
    int32_t m_nUnwrapDisplaySize = 0;
    // The unwrapped layout itself, as the layout service leaves it: three (u, v) pairs per triangle
    // (six floats, u and v in 0..1) and, per triangle, the object that owns it (null: none). The
    // lightmap view's preview draws it; emptied before every layout and every compute, so that it
    // never names an object the compute removed.
    std::vector<float> m_vLightmapTriangles;
    std::vector<EyeSandboxIcon*> m_vLightmapTriangleOwners;
    // Samples the occlusion volume at every vertex of every generator's batches into the vertex's
    // ambient occlusion (position w) and uploads the vertices again; nothing without a volume.
    void ComputeVertexAmbientOcclusion();
    // Every vertex of every generator's batches becomes fully open (1) and is uploaded again.
    void ClearAmbientOcclusion();
    // The occlusion volume over the tree's bounds: N cells per axis, cell (x, y, z) at x + N (y + N z).
    int32_t m_nOcclusionGridSize = 0;
    std::vector<SOcclusionCell> m_vOcclusionVolume;
};

// The selection drawing style of every tree window: 0 outline, 1 wireframe. Stored with the
// application's preferences.
extern int32_t g_nSelectionStyle;
