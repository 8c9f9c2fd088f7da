#pragma once
// CNode: the base of every generated node. A node is a scene-graph object whose parent is the node it
// grows on and whose children are the nodes its child generators placed on it; it belongs to one
// generator. The base class holds the node's placement, per-node edits, derived values, forces and
// hand data, runs the per-pass compute walk and supplies the default of every node operation, so a
// node kind overrides only what differs.

#include "eye/EyeDisplayObject.h"
#include "eye/RandomTable.h"
#include "model/geometry/RayCast.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/GrowthInfo.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeMemory.h"
#include "model/graph/NodeValue.h"
#include "model/graph/SpineAttachment.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct SWorldBuildingData;
struct SAssetMask;

// A point as text: "(X:" x ", Y:" y ", Z:" z ")", each number in the C runtime's _gcvt form with six
// significant digits (a whole number keeps its point: "2.").
std::string Vec3ToString(const EyeVec3& v);
class CGenerator;
class CTreeModel;
class CSkin;
class CSplineProperty;
class CExportContext;
class EyeBezierSpline;
class EyeProperty;
class EyeTexture;
class EyeMultiProperty;
struct SHandDrawnData;
struct SFreeHandData;
struct SClickSpot;
struct SBend;
struct SPlacement;
struct SSpinePoint;
struct SVertexEdits;
struct SBone;
struct SBranchUvSettings;
struct SUvLayerSettings;
struct SMaterialCandidate;

// A list of (name, id) pairs of assets.
using TAssetList = std::vector<std::pair<std::string, int32_t>>;
// The derived properties of a generator, indexed by record position.
using TGeneratorProperties = std::vector<EyeProperty*>;

// A node's season answer (one share of the asset choice per node).
struct SNodeSeasonState
{
    float m_fSeasonPosition = 0.0f;
    bool m_bBlownAway = false;
};

// The default orientation record a node kind offers the growth settings, with the node's growth
// description for the children growing on it during growth playback.
struct SNodeOrientationDefaults
{
    float m_fStart = 0.0f;
    float m_fEnd = 1.0f;
    float m_fRate = 1.0f;
    int32_t m_nStyle = 0;
    SGrowthInfo m_sGrowth;
};

// The pass number the tree model hands ComputePrepass in its growth-playback walk (one call per node,
// level by level from the root, after the full-grown compute); -1 is the ordinary pre-pass.
constexpr int32_t c_nGrowthPlaybackPass = -2;

// The largest magnitude of a node's common float edits (moves in model units, turns, sizes, anchor
// axes and angles): at a million units float geometry has lost the precision to show a branch, and
// far beyond it sums overflow. Typed values stop there, and so do values read from files.
constexpr float c_fMostCommonEditOffset = 1.0e6f;

// The 48-byte branch-wind block of twelve floats.
struct SBranchWindBlock
{
    float m_afValues[12] = {};
};

// One vertex of the boundary loop a SubD child attaches to on its parent's subdivision cage: the cage
// vertex's position, texture coordinates and four wind words (alpha z, beta y, gamma x, gamma w of its
// branch-wind block). The child keeps the loop as its attachment records.
struct SCageLoopVertex
{
    // Where the parent's control corner lies (the point the cage welds), and the relief the parent
    // adds to it after relaxation.
    EyeVec3 m_vPosition;
    EyeVec3 m_vOffset;
    EyeVec2 m_vTexCoords;
    float m_afWind[4] = {};
};

class CNode : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    // Common node-level properties, positions in m_apNodeProperties.
    enum ECommonProperty
    {
        ePropPosition,
        ePropRotation,
        ePropSizeScalar,
        ePropNumChildren,
        ePropClearNodeEdits,
        ePropX,
        ePropY,
        ePropZ,
        ePropSink,
        ePropAllowForces,
        ePropAnchorX,
        ePropAnchorY,
        ePropAnchorZ,
        ePropAnchorAxisX,
        ePropAnchorAxisY,
        ePropAnchorAxisZ,
        ePropAnchorAngle,
        eCommonPropertyCount
    };
    // The fifteen common edit indices, positions in m_anEditIndex.
    enum ECommonEdit
    {
        eEditPosition,
        eEditRotation,
        eEditSizeScalar,
        eEditNumChildren,
        eEditX,
        eEditY,
        eEditZ,
        eEditSink,
        eEditAnchorX,
        eEditAnchorY,
        eEditAnchorZ,
        eEditAnchorAxisX,
        eEditAnchorAxisY,
        eEditAnchorAxisZ,
        eEditAnchorAngle,
        eCommonEditCount
    };
    // The compute marker of a node the per-pass update has never computed.
    static constexpr int32_t c_nNeverComputed = 5000000;

    CNode();
    ~CNode() override;

    // Nodes of every kind come from the node memory (NodeMemory.h): a parallel update makes them by the
    // thousand on its workers, where the general heap's locks would hold each one up.
    static void* operator new(std::size_t nBytes) { return NodeMemory::Allocate(nBytes); }
    static void operator delete(void* p) noexcept { NodeMemory::Free(p); }
    // A kind aligned beyond 16 bytes takes the general heap's aligned blocks.
    static void* operator new(std::size_t nBytes, std::align_val_t eAlign)
    {
        return ::operator new(nBytes, eAlign);
    }
    static void operator delete(void* p, std::align_val_t eAlign) noexcept { ::operator delete(p, eAlign); }

    // ---- Inherited operations the node replaces ----------------------------------------------
    // Generator name + "_node_" + start position; the class name without a generator.
    std::string GetName() const override;
    // A node's name is derived: any name is accepted and nothing is kept.
    bool SetName(const std::string& strName) override;
    void SetSelected(bool bSelected) override;
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // Records changes of the node-level properties as edits.
    void Compute() override;
    // The "Common:Clear node edits" button.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    // True only for "Common:Clear node edits".
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    uint32_t GetDefaultColor() override;
    bool HasTransform() override;
    void SetHidden(bool bHidden) override;
    // The part of SetHidden that touches this node alone (its flag and its own compute flags); safe
    // to run for many nodes at once. The caller then does what SetHidden does beyond the node: the
    // generator's flags, the parent's geometry and, when shown, the node's seeds.
    void SetHiddenOwnState(bool bHidden);
    void ToggleHidden() override;
    // Rejected, deleted or culled.
    bool IsInactive() override;
    // Nodes are drawn through their generator's batches only.
    void Draw(SViewState* pView, bool bPicking) override;
    void DrawBoundingBox(SViewState* pView, bool bPicking) override;
    bool IsNode() override;
    // Whether any child is a node (the others are attachments such as control points).
    bool HasChildNodes() const;

    // ---- Identity, colours and kind markers --------------------------------------------------
    // The icon colour of the kind (RGBA); pGeneratorProperties may be null.
    virtual void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties);
    virtual bool IsStitchKind();
    virtual bool IsStartNode();
    virtual bool IsRootOrZoneKind();
    virtual bool IsBranchMeshKind();
    virtual bool ModifiesParentGeometry();
    virtual bool IsConversionOrTargetKind();
    virtual bool IsBranchKind();
    virtual bool PlacesOnParentObject();
    virtual bool IsConversionToolsKind();
    // Whether the generation editor marks the kind's generators with the lock or the beta overlay (a
    // kind that the user cannot edit freely, or one still being tried out); no by default.
    virtual bool ShowsLockOverlay();
    virtual bool ShowsBetaOverlay();
    // Neither the node nor its generator is hidden, and one of them is selected.
    virtual bool IsHighlighted();

    // ---- Drawing ------------------------------------------------------------------------------
    virtual void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                bool bForce);
    // The node's skins of a level-of-detail row (each skin records its batch and index range).
    virtual void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins);
    virtual int32_t GetBoneCount(int32_t nRow);
    // Appends copies of the node's bone records of a level of detail (nothing by default).
    virtual void CollectBones(int32_t nLod, std::vector<SBone>& vBones);
    virtual int32_t GetProxyCount(int32_t nRow);
    // Default: the same call on every child unless this node or its generator is out of the drawing.
    virtual void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext);
    virtual void DrawSelectedPoints(int32_t nPass);
    virtual void DrawQuadOverlay(int32_t nPass);
    // The model's overlay pass, once per frame on the root: the placement range of a selected child
    // generator.
    virtual void DrawSelectedChildRange(int32_t nPass);
    // Helper the edit tools draw for the node they work on: a placement range [fStart, fEnd] of a
    // level, centred at fPosition within it and fading over fFalloff with fHardness (markers from the
    // display list, a path to pChild, or rings of the ground disk, as the kind draws it); the
    // alternate colour marks the active range.
    virtual void DrawEditOverlay(int32_t nLod, bool bDraw, float fStart, float fEnd, float fPosition,
                                 float fFalloff, float fHardness, CNode* pChild, uint32_t uiDisplayList,
                                 bool bAlternateColour);

    // ---- Generator, kind identity and creation ----------------------------------------------
    virtual void SetGenerator(CGenerator* pGenerator);
    virtual CGenerator* GetGenerator() const;
    // The kind's name as the user sees it ("Tree", "Branch", "Batched leaf" ...); new generators take it.
    // The type key in model files is GetClassName.
    std::string GetTypeName() const override = 0;
    // The kind's name in menus ("Leaf mesh", "Mesh converter", "Mesh detail" ...).
    virtual std::string GetDisplayName() const;
    virtual EyeGuid GetKindGuid() const = 0;
    virtual std::string GetDetailedTypeName(const TGeneratorProperties* pGeneratorProperties);
    virtual int32_t GetKindRevision();
    virtual CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) = 0;
    virtual CNode** CreateInstanceArray(int32_t nCount) = 0;
    virtual size_t GetInstanceSize() = 0;
    EyeTexture* GetIconTexture() override;
    // The kind's icon for a generator's settings: kinds whose icon follows generator settings read them
    // from pGenerator (the shared template node has none). Default: the icon above.
    virtual EyeTexture* GetIconTexture(CGenerator* pGenerator);

    // ---- Property records, random seeds and second values ------------------------------------
    virtual bool AcceptsGeneratorSetting(const std::vector<int32_t>& vChoices);
    virtual const std::vector<std::string>& GetRandomSeedNames() = 0;
    // The label of the kind's seed at a position of GetRandomSeedNames; empty for none.
    virtual std::string GetGenerationSeedName(uint32_t uSeed);
    virtual int32_t GetSeedGroupPosition();
    virtual TPropertyRecords& GetPropertyRecords() = 0;
    virtual const std::vector<int32_t>& GetPropertyOrder() = 0;
    virtual TPropertyRecordMap& GetPropertyRecordMap() = 0;
    // The node's stored 32-bit seed at a seed position; null when the kind keeps none there.
    virtual uint32_t* GetSeedSlot(int32_t nSeedPosition);
    virtual void BuildPropertyRecords();
    virtual void SetDerivedInt(int32_t nPosition, int32_t nValue);
    virtual void SetDerivedFloat(int32_t nPosition, float fValue);
    // Hands the stored value at a record position once more to whatever keeps a copy of it, as stored
    // state: the follow-up actions an edit of the value starts do not run. Nothing by default.
    virtual void ReapplyDerivedValue(int32_t nPosition);
    // Second values; ByRow counts positions from 1.
    virtual void SetSecondValueByRow(int32_t nRow, int32_t nValue);
    virtual void SetSecondValue(int32_t nPosition, int32_t nValue);
    virtual bool IsSecondValueEmpty(int32_t nPosition);
    virtual int32_t GetSecondValueByRow(int32_t nRow);
    virtual int32_t GetSecondValue(int32_t nPosition);
    // Copies material rows (and, with bWithTexCoords, texture-coordinate settings) from the properties
    // of one object to those of another; the node itself is not read. Nothing by default.
    virtual void DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                        bool bWithTexCoords) const;
    virtual bool IsZoneKind();
    virtual void OnGeometryListChanged(const TGeneratorProperties& vGeneratorProperties);
    virtual void OnMaterialListChanged(const TGeneratorProperties& vGeneratorProperties);

    // ---- Placement values, tree walks and child placement -----------------------------------
    // Sets the relative start and the relative start read by the parent-level curves.
    virtual void SetRelativeStartPercent(float fPercent);
    virtual float GetRelativeStartPercent();
    virtual float GetRelativeStartPercentForParentCurve();
    virtual void SetAbsoluteStartPercent(float fPercent);
    virtual float GetAbsoluteStartPercent();
    virtual void SetAngleStartPercent(float fPercent);
    virtual float GetAngleStartPercent();
    virtual void SetSink(float fSink);
    virtual float GetSink();
    // GetSizeScalar x (GetSink + the sink edit).
    virtual float GetEffectiveSink();
    virtual float GetChainOffset();
    virtual float GetOwnChainOffset();
    // Adds one for this node and every descendant.
    virtual void CountSubtree(int32_t& rnCount);
    virtual CNode* GetSpineOwner();
    // True when the node shows no surface of its own (its spine owner is another node): its children
    // stand on, weld to and follow the surface of the node it answers for.
    bool PassesParentSkinOn();
    virtual CNode* FindBranchAncestor();
    // Whether this node makes its children's placements itself, asked with the number of placements
    // the list already holds.
    virtual bool ProvidesChildPlacements(size_t nCountSoFar);
    // Appends the child generator's placements on this node: seeded with the seed addend, inside the
    // first/last window, on the anchors chosen by the generator's "Generation:Anchors" value.
    virtual void GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                         uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors);
    virtual bool PlacesItselfAtParentEnd();

    // ---- Stitch and branch helpers -----------------------------------------------------------
    virtual bool IsStitchAttached();
    // How a node that adapts its children's skins pulls their bases onto its surface: the blend (0 the
    // vertex lands on the surface, 1 it keeps its distance from the spine), the reach along the child and
    // the largest distance of a surface hit; false when it does not.
    virtual bool GetStitchRange(float& rfBlend, float& rfReach, float& rfDistance);
    // The weight of that pull at a fraction of the reach (default: the fraction).
    virtual float MapStitchPosition(float fPosition);
    virtual bool HasSpineGeometry();
    virtual void GetSpineAndSkin(std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin);
    virtual bool IsStitchInFirstModes();
    virtual void SaveSpineState();
    virtual void RestoreSpineState();

    // ---- Measures and size -------------------------------------------------------------------
    virtual float GetLength();
    virtual float GetMeshAttachRadius();
    virtual float GetEndPathValue();
    virtual float GetSpineSpan();
    virtual float GetBaseRadius();
    virtual float GetSurfaceArea();
    // The length a node of the generator has by the generator's settings alone (1 by default); kinds
    // answer it from the given generator, so a shared template node answers for any generator.
    virtual float GetNominalLength(CGenerator* pGenerator);
    // The same for the node's own generator.
    float GetNominalLength() { return GetNominalLength(m_pGenerator); }
    // Local size scalar: stored, then the new effective size runs down the subtree.
    virtual void SetSizeScalar(float fValue);
    virtual float GetBaseSizeScalar();
    virtual void SetInheritedSizeScalar(float fValue);
    // Inherited x (local + the size_scalar edit).
    virtual float GetSizeScalar();
    virtual float GetPlacementMultiplier();
    virtual void ScalePositionEdits(float fFactor, const std::string& strActionName);

    // ---- Invalidation --------------------------------------------------------------------------
    virtual void Invalidate();
    virtual void InvalidateGeometry();
    virtual void InvalidatePlacement();
    // Kinds whose records carry their own change effects answer true: a changed node-level record value
    // then applies only that record's effect (ApplyRecordChangeEffects) instead of invalidating the node.
    virtual bool HasRecordChangeEffects() const { return false; }
    // For every record whose node-level property changed, in record order: a whole-node effect runs
    // Invalidate, else a geometry effect runs InvalidateGeometry; records without an effect change nothing.
    // A changed record marked to refresh the property bar on selection asks for a property-bar update when
    // the node is selected.
    void ApplyRecordChangeEffects();
    // The Compute of kinds with record change effects: CNode::Compute, then the changed records'
    // effects; nothing while the node's rows are being refreshed.
    void ComputeWithRecordEffects();
    // Whether the node-level property of a record changed; for a material list, whether a cell of its
    // rows did.
    static bool RecordPropertyChanged(EyeProperty* pProperty);
    // The node-level property of a record (null without one).
    EyeProperty* GetRecordProperty(const SPropertyRecord& rRecord) const;
    // The node's mirrored state, set by the kinds' node compute step (a cap copies its parent's).
    bool IsMirrored() const { return m_bMirrored; }
    void SetMirrored(bool bMirrored) { m_bMirrored = bMirrored; }

    // ---- Stitch and branch-mesh collaboration ------------------------------------------------
    // A parent that hands its children a ring of skin vertices to start from (a stitch): whether it
    // does (HasStitchSeams), the ring of a level (CopyStitchData), the angle (radians) of ring vertex
    // k of n at ring fraction u (GetStitchWeight), the weight of the ring's pull at a cumulative
    // length along the child (GetStitchFalloff), and rays cast at its surface (ProjectOntoParent: the
    // distance along vDirection, not above 0 for a miss, with the hit normal; a missed or too distant
    // hit steps the origin along vAxis).
    // Children ask from the worker threads that compute them, siblings at the same time. The parent
    // is computed before its children and does not change while they compute: the questions are
    // const and read only what its compute left. BuildRayCastScene is asked by every child before
    // its first ProjectOntoParent: the first call builds the scene and the others return once it is
    // built (a once-guarded build, safe to call concurrently); the parent releases it when it is
    // computed again (ReleaseRayCastScene).
    virtual bool HasStitchSeams() const;
    virtual void CopyStitchData(int32_t nLevel, std::vector<SSkinVertex>& rvRing) const;
    virtual float GetStitchWeight(int32_t nLevel, int32_t k, float u, int32_t n) const;
    virtual void BuildRayCastScene();
    virtual void ReleaseRayCastScene();
    virtual CRayCast* GetRayCastScene();
    virtual float ProjectOntoParent(const EyeVec3& vOrigin, const EyeVec3& vDirection, const EyeVec3& vAxis,
                                    EyeVec3& rvNormal) const;
    virtual float GetStitchFalloff(float fDistance) const;
    // Whether the node's mesh still needs the stitches on it baked into its material (asked by bake
    // stitches; a branch mesh answers true while it has no render material). Default true.
    virtual bool HasNoAnchors();
    // How many of the node's level-0 mesh triangles are cut away (a stitch tells its parent and its child
    // after cutting them). Only kinds that report hidden triangles with their batches keep it.
    virtual void SetWeldCutCount(uint32_t uiCount);
    virtual bool HasStitchResult();
    virtual void SetStitchMode(int32_t nMode);

    // ---- Compute pipeline --------------------------------------------------------------------
    virtual void ComputePrepass(int32_t nPass);
    // The growth playback's four per-wind-level factors and their set flags (zeros and false).
    virtual void GetSpineSummary(float (&afFactors)[4], bool (&abSet)[4]);
    virtual void ComputeNode();
    virtual void ComputeGeometry();
    // Default: nothing while the generator skips node updates or no generator from this node's down
    // adds bones (CGenerator::m_bBonesBelow), else the same call on every child.
    virtual void PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag);
    // Whether nodes of this kind add bones of their own in PropagateGrowthStep: every kind that
    // overrides it to make bones answers true. The skeleton walk leaves out the subtrees in which no
    // kind does.
    virtual bool AddsBones();
    // Works out the bones the node makes of its own ahead of the skeleton walk, from its own spine and
    // values only and without ids or links (the walk gives those in its order); safe to run on many
    // nodes at once. bAfterCompute: called at the end of the update in which the node computed (a kind
    // whose geometry may still move after its update leaves them to the rebuild); otherwise by the
    // rebuild, for nodes without bones prepared in this pass. A node that has none prepared when the
    // walk reaches it makes them there. Default: nothing.
    virtual void PrepareOwnBones(bool bAfterCompute);
    // Whether the node holds bones prepared for the coming skeleton walk (PrepareOwnBones). Default:
    // false.
    virtual bool HasPreparedBones() const;
    // The physics bone id at a position along the node, for the asking child's seed id. A kind with
    // bones answers its own; by default the node asks its parent at its own effective start with its
    // own seed id (0 without a parent).
    virtual int32_t FindSpinePointAt(float fPosition, uint32_t uiSeedId);
    // For every child: ComputeNode, ComputeGeometry and the child's own subtree; then clears
    // m_bNeedsChildren.
    virtual void ComputeSubtreeNow();
    virtual void RebuildCage();
    // One (relative percent, bend angle in degrees) pair per spine point.
    virtual void GetBendPoints(std::vector<std::pair<float, float>>& vPoints);
    // Split points as (relative position, angle in turns).
    virtual void FindBifurcations(float fThreshold, float fSpread, float fHalfSpacing, float fLocality,
                                  std::vector<std::pair<float, float>>& vPoints, bool bBeforeBends);
    // The base radius and the U span of the first ring (outputs untouched).
    virtual void GetSpineTip(float& rfRadius, float& rfSpan);

    // ---- Attachment and spine queries --------------------------------------------------------
    // Where a child goes on this node. False when the child cannot be attached.
    virtual bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                             EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                             float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                             bool bFlag) = 0;
    // Every mask of the child generator's "Generation:Masks" (ids without a mask asset are skipped)
    // passes at a candidate position and frame of a child.
    bool PassesChildMasks(CGenerator* pChildGenerator, const EyeVec3& vPosition, const EyeMatrix3& matFrame);
    // True when a mask of a child generator reads this node's skin where it tests a child (the
    // texture-coordinate and image masks) or the box the skin spans (a terrain mask by relative
    // elevation): the children are placed again when the skin is rebuilt.
    bool ChildMasksReadSkin();
    // One mask at a child's candidate position and frame: the raw test of its "Type" (false for an
    // unknown type) inverted by "Exclusive". Each raw test draws its jitter from the candidate's
    // coordinate sum, so the same candidate always gets the same answer.
    bool PassesMask(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const SAssetMask& rMask);
    // "Terrain": the candidate's height in the elevation window (relative to the node's bounding box,
    // false on an empty box, or absolute) and the frame's third axis within the slope window.
    bool PassesMaskTerrain(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const SAssetMask& rMask);
    // "Texcoord": the texture coordinates of the node's surface under the candidate within the U and V
    // window, widened by the fuzziness; false when the probe ray misses the surface.
    bool PassesMaskUvRange(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const SAssetMask& rMask);
    // "Image": the mask image at those texture coordinates at or above one half, moved by the
    // fuzziness; false when the probe ray misses the surface. The probe ray runs along the frame's
    // second axis from ten node lengths out, cast with IntersectRay (no hint, the length as the accept
    // distance).
    bool PassesMaskTexture(const EyeVec3& vPosition, const EyeMatrix3& matFrame, const SAssetMask& rMask);
    virtual float MapChildPercent(float fPercent);
    virtual bool ChildrenInheritStartFrame();
    virtual bool AttachChildInPrepass(float fPercent, float fAngle, EyeVec3& rvPosition,
                                      EyeMatrix3& rmatStartFrame, float& rfPathValue, uint32_t uiSeedId,
                                      CGenerator* pGenerator);
    virtual void GetMeshAnchorFrame(int32_t nAnchor, EyeVec3& rvPosition, EyeMatrix3& rmatFrame);
    // The surface query a welding child asks: a ray on the surface this node stands for, with the
    // interpolated vertex at the hit; a hit closer than fAccept ends the search. nHintIndex (below 0: no
    // hint) and fHintDistance tell where on the spine the child sits, for kinds that search from there.
    // Default: the LOD-0 skin of the node owning this node's spine, searched whole.
    virtual bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                              SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                              float fHintDistance);
    // The weld query a child asks of its parent: the nearest hit of the ray on the surface this node
    // stands for, with the surface vertex there (position, frame, texture coordinates, packed colour).
    // The child's seed, size and weld cache (null without one) are handed along for surfaces that choose
    // among several parts. Default: the LOD-0 skin of the node owning this node's spine.
    virtual bool IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                               SSkinVertexExtra& rsExtra, uint32_t uiSeedId, float fSize, void* pWeldCache);
    // Closest point of the level-0 skin; the distance, or false (0) when nothing was found.
    virtual float FindClosestSkinPoint(const EyeVec3& vPoint, EyeVec3& rvClosest, float& rfDistance,
                                       uint32_t& ruiTriangle);
    // Writes -1 to the second radius and answers -1.
    virtual float GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond);
    virtual void GetForkInfo(int32_t& rnProngs, float& rfForkPosition);
    // The number of spine ends a child can extend: 2 while the node's skin is split into two limbs.
    virtual int32_t GetExtensionCount();
    virtual bool GetExtensionCandidate(int32_t nIndex, std::vector<SSpinePoint>*& rpSpine, bool& rbThin,
                                       bool& rbBroken);
    // Whether children of the template's kind may continue this node's ends ("Extend parent"); any kind
    // may by default.
    virtual bool AcceptsExtensionOf(CNode* pTemplate);
    // Where a child placed at this node's end sits: when the node offers a spine for the child's
    // extension index apart from its main spine (a limb of a split branch), at fPercent (1.0: its end)
    // along that spine, turned by the angle and tested against the child generator's masks; for the
    // separate end (-5) AttachChild at 1 - fPercent (the base); otherwise AttachChild at fPercent.
    // False when the child cannot be attached.
    bool AttachChildAtEnd(int32_t nExtensionIndex, float fPercent, float fAngle, int32_t nAnchorIndex,
                          EyeVec3& rvPosition, EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame,
                          float& rfPathValue, float& rfRadius, void* pContext, uint32_t uiSeedId,
                          CGenerator* pGenerator);
    // The spine a child at this node's end with that extension index continues, when it is not the
    // node's main spine (a split limb); null otherwise.
    std::vector<SSpinePoint>* GetEndSpineOfExtension(int32_t nExtensionIndex);
    // This node's own spot on its parent at fPercent, turned by fAngle, with its seed and generator:
    // the parent's AttachChildAtEnd with the node's placement code while it sits at the parent's end,
    // else the parent's AttachChild. False without a parent or when the parent refuses.
    bool AttachToParent(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                        EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                        float& rfRadius, void* pContext);
    // The radius basis and V skew an extension child continues its texture mapping from; the
    // default leaves both untouched.
    virtual void GetTipFrame(float& rfRadiusBasis, float& rfSkew);
    virtual bool FollowsParentGeometry();
    // True when the node's compute reads its parent's skin where it stands (set on the parent's mesh
    // triangles by default): a rebuilt parent skin computes it again.
    virtual bool ReadsParentSkinAtPlacement();
    virtual int32_t QueryIntValue(int32_t nWhich);
    virtual float QuerySpineValue(int32_t nWhich, float fPercent);
    virtual int32_t GetReferenceRecord();

    // ---- Wind, levels of detail, properties and collections ----------------------------------
    virtual void ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                           int32_t nWindMode);
    virtual void ResetWindPropertyEdits();
    virtual bool UsesCollections();
    virtual void CollectCollections(std::vector<int32_t>& vCollections);
    virtual bool UpdatesSerially();
    virtual bool ChildrenUpdateSerially();
    // Some active binding's force is a "Geometry" force using the mesh asset nMeshId (others: id -1).
    virtual bool HasActiveForceOfType(int32_t nMeshId);
    virtual bool IsSecondaryGeometry();
    // The surface colour (0..1 per channel) a child reads at its place on this node: a length fraction,
    // an attachment index, whether it extends this node, and the child's point where it has one (kinds
    // whose surface is no spine, a branch mesh, look the colour up there). Default: black. Kinds with one
    // colour (the root) leave the place aside.
    virtual EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                                      const EyeVec3* pPoint = nullptr);
    virtual float GetSingleChildPercent();
    virtual bool UsesAlternateOrientation();
    virtual float GetEndScale();
    // The material assignment the node's surface shows in the unit UV cell (row = whole V, column =
    // whole U): a child's blend patch in that cell shows it. Default: material 0, weight 1.0, UV area
    // -10 (none). Asked by children from the worker threads that compute them.
    virtual void GetRingRange(SMaterialCandidate& rMaterial, int32_t nRow, int32_t nColumn) const;
    virtual bool HasCutoutData();
    virtual float GetCutoutScale();
    virtual bool HasCutouts();
    // A material dropped on the node (on the patch ApplyCutout picked); true when the node took it.
    virtual bool IsCutoutAt(int32_t nMaterial);
    // Picks what the next material drop lands on: the pick ray (origin, unit direction) and the
    // material's UV area (-10 for the whole map).
    virtual void ApplyCutout(const EyeVec3& vOrigin, const EyeVec3& vDirection, int32_t nUvArea);
    virtual bool HasGeometryForce();
    virtual void ProjectOntoMesh(const EyeVec3& vStart, const EyeVec3& vAxis, EyeVec3& rvDirection);
    virtual bool DependsOnTimeline();
    // The skins of a level, with or without hidden nodes (ray casting and mesh editing want them).
    virtual void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false);
    virtual void SetLodCount(int32_t nCount);
    virtual void ComputeLod(int32_t nLod);
    virtual float GetLodScale(int32_t nLod);
    virtual int32_t GetLodStyle();
    virtual bool IsLodDegenerate(int32_t nLod);
    virtual bool CountsAsPlaced();
    // Merges the node's box into rBox when it is set, then asks every child.
    virtual void ExtendBounds(EyeBounds& rBox);
    // World-building collection: kinds with placed instances (proxies) or a bounding area (zones) add
    // to rData; every node passes the call on to its children.
    virtual void CollectWorldBuilding(SWorldBuildingData& rData, int32_t nNameSource,
                                      const std::string& strFolder);
    virtual void CollectBatchedGeometry(std::vector<void*>& vBatches);
    virtual void ClearNodeEdits();
    virtual void ClearKindEdits();
    virtual void ClearMeshEdits();
    virtual bool IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                            const TGeneratorProperties& vGeneratorProperties, bool bDisplay);
    virtual bool IsSeedPropertyVisible(EyeProperty* pProperty);
    virtual bool SkipsGeneratorProperty(EyeProperty* pProperty);
    // Whether the kind's other material lists reuse the row chosen in the first list, by the generator's
    // own settings.
    virtual bool SharesMaterialChoice(const TGeneratorProperties& vGeneratorProperties);
    virtual int32_t GetListGateRecord();
    virtual void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                            const TGeneratorProperties& vGeneratorProperties);
    virtual bool IsStructuralProperty(EyeProperty* pProperty);
    virtual void OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties);
    virtual void RefreshPropertyLabels();
    virtual bool IsNeverPristine();

    // ---- Visibility and selection ------------------------------------------------------------
    virtual bool IsSelectable(bool bWithAncestors);
    virtual bool IsPresent();
    virtual bool IsShownAndValid();
    virtual bool AncestorsAllowSelection();

    // ---- Forces, materials, assets and export ------------------------------------------------
    virtual int32_t GetMaterialSetIndex(int32_t nList);
    virtual int32_t GetCardShape();
    virtual int32_t GetForceAlignMode();
    virtual float GetForceAlignStrength();
    // Whether the force alignment of a node on a branch rolls the node about its secondary axis (true,
    // the default) or turns its aligned axis onto the force.
    virtual bool GetForceAlignMatchParent();
    // Two axes and a mode for the force alignment; default (0, 0, 1), (0, 1, 0), mode 2.
    virtual void GetAlignmentAxes(EyeVec3& rvFirst, EyeVec3& rvSecond, int32_t& rnMode);
    virtual void RefreshMaterialChoices(const TAssetList& vMaterials, bool bRecurse);
    virtual void RefreshDisplacementChoices(const TAssetList& vDisplacements, bool bRecurse);
    virtual void RefreshMeshChoices(const TAssetList& vMeshes, bool bRecurse);
    virtual void RefreshChildData();
    virtual SNodeSeasonState GetSeasonState();
    // Adds the asset ids the kind uses beyond its properties (materials, meshes, displacements, masks).
    virtual void CollectKindAssets(std::set<int32_t>& setMaterials, std::set<int32_t>& setMeshes,
                                   std::set<int32_t>& setDisplacements, std::set<int32_t>& setMasks);
    virtual void CollectMaterialUsage(std::vector<std::pair<int32_t, CNode*>>& vUsage);
    virtual void CollectExportBatches(CExportContext* pContext);
    // On a template node, after a version-8 file was read: copies the generator's single-mode wind
    // values into the per-mode ones. The base has none.
    virtual void ConfigureGeneratorProperties(CGenerator* pGenerator);
    virtual float GetTipScale();
    // The collision capsule of the node's spine up to fFractionLimit: its start, its end (in/out), its
    // radius and a flag (set to 1); false when the node gives none.
    virtual bool FindNearestSpinePoint(EyeVec3& rvStart, float& rfRadius, int32_t& rnFlag, EyeVec3& rvEnd,
                                       float fFractionLimit);
    virtual float GetLeafFactor();
    virtual float GetLeafSecondFactor();
    virtual bool IsLeafLike();
    virtual void ComputeLeafCollision(void* pCollisionContext);
    virtual void RegisterSkin(CSkin* pSkin);
    // Forwarded to every child; branches add their skin segments.
    virtual void CollectCollisionSegments(void* pCollisionContext);
    // Forwarded to every child.
    virtual void ClearSkinVertexData();
    virtual void MarkForRefit();
    virtual bool NeedsRecompute();
    // Called on the template node once per compute pass of its generator.
    virtual void PrepareGeneratorPass(CGenerator* pGenerator,
                                      const TGeneratorProperties& vGeneratorProperties);
    // Called on the template node while one of its generators is destroyed: the kind drops whatever it
    // keeps for that generator (default: nothing).
    virtual void ForgetGenerator(const CGenerator* pGenerator);
    virtual void* GetPrepassData();
    virtual void CheckLengthLimit();

    // ---- Wind data of a point, culling, rejection and kind answers ---------------------------
    // The parent's block at this node's effective start, or the default block at level 0.
    virtual void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel);
    virtual int32_t GetWindLevel();
    // The record index of the kind's wind-level choice; -1 for kinds without one.
    virtual int32_t GetWindChoicePropertyIndex();
    // Running totals of the wind inputs: the start points of the trunks (sum and count), the longest
    // spine of each wind level and the largest leaf size.
    virtual void AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                                       float& rfLeafExtent);
    // The node owning games wind level nLevel on the path from this node to the root, with the weight
    // that level contributes below it; null and weight 0 when no node owns that level.
    virtual CNode* GetWindPoint(int32_t nLevel, float& rfWeight);
    virtual float MapWindPosition(float fPosition);
    virtual int32_t GetActiveLevel();
    virtual int32_t GetLevelScaleRecord();
    virtual int32_t GetLevelSwitchRecord();
    virtual bool AvoidsBreakExtensions();
    virtual bool IsFrondKind();
    virtual bool AcceptsChildGenerators();
    virtual bool MaterialOptional();
    virtual void GetLeafDimensions(float afDimensions[4]);
    virtual void SetCulled(bool bCulled);
    virtual bool IsCulled();
    // Moves the node to the position the collision spread found for it (default: nothing).
    virtual void UpdateDrop(const EyeVec3& vPosition);
    virtual void ResetDrop();
    virtual void SetRejected(bool bRejected);
    virtual bool IsRejected();
    virtual bool HasWindWizardChoice();
    virtual void ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode, bool bFlag);
    virtual void ApplyFrondWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode);
    virtual bool IsOnePerParent();
    virtual bool IsCapKind();

    // ---- Manipulators, spines and hand drawing -----------------------------------------------
    // Records the position of the node's first manipulator: the number of records already listed.
    virtual void AddManipulators(std::vector<void*>& vManipulators);
    virtual void PlaceManipulators(std::vector<void*>& vManipulators);
    // The node's manipulator records are out of date: set by every node update, by a new force binding
    // and by AddManipulators; cleared by the kind once it has filled all of its records.
    bool NeedsManipulatorRebuild() const { return m_bManipulatorRebuild; }
    void SetManipulatorRebuild(bool bRebuild) { m_bManipulatorRebuild = bRebuild; }
    // The position and frame at a fraction of the node's spine, on the part the fork side chooses, with
    // the radius there and a code naming the kind that answered (14 spine, 16 branch); false where the
    // node has no spine there.
    virtual bool FindSpineFrameAt(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, uint32_t uiSide,
                                  int32_t& rnKind, float& rfRadius);
    virtual float DistanceToSpine(const EyeVec3& vPoint);
    virtual void SetBranchMeshOption(int32_t nOption, int32_t nValue);
    virtual bool SelectsNodesWithGenerator();
    virtual void SetNodeSelected(bool bSelected);
    virtual bool HasSpine();
    virtual bool CanBeHandDrawn();
    virtual bool SupportsClickPlace(int32_t nKind);
    virtual bool IsMeshBranch();
    // A pick ray's place on the node: the fraction along it, the angle around it in turns and the part
    // (arm) it lies on, for a ray through vPoint along vRayDirection seen on the plane spanned by the two
    // plane directions (the root answers radial fraction, angle and extra index). Default: writes -1.0,
    // -1 and 0 and answers false.
    virtual bool FindSpinePositionNear(const EyeVec3& vPoint, float& rfFraction, float& rfAngle,
                                       int32_t& rnPart, const EyeVec3& vFirstPlane,
                                       const EyeVec3& vSecondPlane, const EyeVec3& vRayDirection);
    virtual EyeMatrix3 GetHandDrawnFrame();
    virtual void ApplyHandDrawnProperties(const TGeneratorProperties& vGeneratorProperties, bool bOn);
    // bKeepPerturbance: switching on leaves the node's own perturbance and force settings as they are
    // (the whole generator goes hand drawn and sets them itself).
    virtual void SetHandDrawn(bool bOn, const EyeVec3& vStartPosition, const EyeMatrix3& matFrame,
                              float fScale, bool bKeepPerturbance = false);
    virtual void AnnounceNewStart(const EyeVec3& vPosition, float fScale, const EyeVec3& vDirection);
    virtual void CreateHandDrawnFromPoints(const EyeVec3& vAimPoint, float fScale,
                                           const EyeVec3& vTargetPoint);
    virtual void UpdateHandDrawnStart();
    virtual void FitHandDrawnStroke(const std::vector<EyeVec3>& vPoints, float fScale, int32_t nStyle);
    virtual EyeVec3 GetUpVector(float& rfScalar);
    virtual void CopyHandDrawnPoints(std::vector<EyeVec3>& vPoints);
    virtual void GetHandDrawnPointsAtStart(std::vector<EyeVec3>& vPoints);
    virtual void CollectSpineControlPoints(std::vector<EyeVec3>& vPoints);
    virtual void RefitHandDrawn();
    virtual void RefreshControlPoints();
    // A compute that finds the control-point objects outdated asks for the refresh here: while the
    // model computes (node computes run side by side on worker threads) the node only notes it, and
    // the model refreshes the noted nodes afterwards on its own thread, in compute order; otherwise
    // the refresh runs at once.
    void RequestControlPointRefresh();
    bool m_bControlPointRefreshDue = false;
    virtual void RebuildControlPoints();
    virtual void SetControlPointOffset(int32_t nIndex, const EyeVec3& vOffset);
    virtual void SetControlPointStyle(int32_t nIndex, int32_t nStyle);
    virtual float GetDefaultStrokeScale();
    virtual float GetControlPointSpacing();
    virtual int32_t GetDefaultStrokeStyle();
    virtual int32_t GetRefitStyle();
    virtual void MarkHandDrawnForRefit();
    // The start a hand-drawn record of the node takes: the first skin vertex's position, its first
    // texture coordinate and the first axis of the first spine sample's frame (outputs untouched).
    virtual void GetSpineBase(EyeVec3& rvPoint, float& rfValue, EyeVec3& rvDirection);
    // Deletes the hand-drawn record and lets forces act again; answers false.
    virtual bool ClearHandDrawn();
    virtual void GetStartAndDirection(EyeVec3& rvStart, EyeVec3& rvDirection);
    virtual void CopyForceMode(CNode* pSource);
    virtual void ApplyHandDrawnPath(const std::vector<EyeVec3>& vPoints);
    virtual bool ListsNodesForSelection();
    // m_fAbsoluteStartPercent + the position edit, clamped to [0, 1].
    virtual float GetEffectiveStartPercent();
    // m_fAngleStartPercent + the rotation edit.
    virtual float GetEffectiveAnglePercent();
    // Appends the node's spine points of interest (its base, a fork), then every child's.
    virtual void GatherSpineData(std::vector<EyeVec3>& vPoints);
    virtual void ResetSpineData();
    virtual void CollectProxyGeometry(std::vector<CSkin*>& vSkins);
    virtual bool HasProxyGeometry();
    virtual float GetProxyFirstValue();
    virtual float GetProxySecondValue();
    virtual EyeVec3 GetStartPosition();
    virtual bool HasValidPosition();
    virtual void GetSourceMeshFrame(EyeMatrix4& rmatFrame);
    virtual bool HasWindWizardOption();
    virtual bool IsWindWizardOptionOn();
    virtual void SetWindWizardOption(bool bOn);
    virtual void SetFrondOption(int32_t nOption, bool bOn);
    virtual int32_t GetWindWizardCurveRecord();
    // The frame and position of the second sample of the node's spine (the first when it is the only
    // one); the outputs stay as they are without samples.
    virtual void GetSpineEndpoints(EyeMatrix3& rmatFrame, EyeVec3& rvPosition);
    // Whether leaf collision treats the node's bounding box as a leaf volume; false by default.
    virtual bool IsLeafCollider() { return false; }
    // The shape of one part of the node's spine: its control points, the positions of its samples,
    // one value per sample (then per kept control point) and the matching frames. Nothing by default.
    virtual void GetSpineShape(int32_t /*nPart*/, std::vector<EyeVec3>& /*vControlPoints*/,
                               std::vector<EyeVec3>& /*vPositions*/, std::vector<float>& /*vValues*/,
                               std::vector<EyeMatrix3>& /*vOrientations*/)
    {
    }
    // The growth wizard's defaults for the generator's rows, with its "In place" choice and the
    // generator's level (kinds whose presets depend on neither leave them aside). Default: nothing.
    virtual void ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                        int32_t nLevel);
    virtual SNodeOrientationDefaults GetOrientationDefaults();
    // The timeline time at which the node's growth reaches the given length along it; -1 when the node
    // cannot tell (it does not grow on the timeline).
    virtual float GetCapRadius(float fLength);
    // The position and (unturned) frame of the node's geometry as grown at this moment, at a fraction of
    // its path, with the motion vector of the grown geometry at that point (what growing leaves write
    // into their vertices; zero for kinds without one); default false.
    virtual bool PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame,
                                EyeVec3& rvMotion);

    // ---- Pre-pass and cage support -----------------------------------------------------------
    virtual bool NeedsPrepass();
    virtual bool AsksNodesForPrepass();
    virtual bool UsesForceMode();
    virtual bool ComputesBeforeWalk(int32_t nPass);
    // The cage node of the first ancestor that computes before the walk; null without one.
    virtual CNode* FindCageAncestor();
    virtual CNode* GetCageNode();
    virtual bool HasPrepassResult();
    virtual bool HasPrepassChildPlacement();
    virtual float GetCageSize();
    virtual void MarkSubdivisionDirty();
    virtual bool IsSubdivisionDirty();
    virtual void GetPrepassWind(SBranchWindBlock& rBlock);
    // The face records the node hands to its subdivision cage (null: none).
    virtual void* GetPrepassSpine();

    // ---- Subdivision cage attachment ----------------------------------------------------------
    // A SubD child's attachment to this node's subdivision cage: the ray from rvPoint along matFrame's
    // second axis picks the patch of cage quads under the child's base, which are taken; vLoop gets the
    // patch's boundary loop, rfAngle its start angle, rfDensity the cage's texture density. Results: 0
    // attached, 1 conflict, 2 no place to attach here (kinds without a cage), 3 no quad under the ray,
    // 4 under no cage.
    virtual int32_t FindCageAttachment(EyeVec3& rvPoint, float& rfAngle, float& rfDensity,
                                       const EyeMatrix3& matFrame, float fRadius, float fUpper, float fLower,
                                       std::vector<SCageLoopVertex>& vLoop, std::vector<int32_t>& vQuads,
                                       bool bRectangular);
    virtual void* GetPrepassRecord();
    // A subdivision child marks the quads of this node's subdivision cage that its attachment uses and
    // empties the list; default nothing.
    virtual void MarkSubDCageQuadsUsed(std::vector<int32_t>& /*vQuads*/) {}
    virtual int32_t BuildPrepassSpine();
    virtual void CollectPrepassGeometry(std::vector<CSkin*>& vSkins);
    virtual void ResetLightmapScalars();
    virtual void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties);
    virtual void ForwardLightmapRequest();

    // ---- Batched-leaf driving ----------------------------------------------------------------
    virtual bool IsBatched();
    virtual void ComputeBatched();
    virtual void ComputeBatchedLeaves();
    virtual std::string DescribeBatchedLeaves();
    virtual void CollectBatchedLeafGeometry(void* pStatistics);
    virtual bool DrawBatchedLeaves(int32_t nPass, int32_t& rnPickCounter);
    virtual void ApplyBatchedLeafSetting(const TGeneratorProperties& vGeneratorProperties, int32_t nRecord,
                                         int32_t nValue);
    virtual void ApplyBatchedLeafSecondSetting(const TGeneratorProperties& vGeneratorProperties,
                                               int32_t nRecord, int32_t nValue);
    virtual bool FindBatchedLeaf(int32_t nPickId, int32_t& rnBatch, int32_t& rnLeaf);
    virtual void ReleaseBatchedLeaves();
    virtual int32_t CountBatchedLeaves();
    virtual void ExtendBatchedLeafRadius(float& rfRadius);

    // ---- Branch, bend, graph-mark, vertex-edit and conversion hooks --------------------------
    // Fills the texture mapping of a branch skin (an extension continues its parent's); nothing.
    virtual void GetWindSettings(SBranchUvSettings& rSettings);
    // Fills the detail texture mapping (U and V tiles, offsets, clamps, twist); members the kind does
    // not set keep the caller's values. Nothing by default.
    virtual void GetSpineStyle(SUvLayerSettings& rSettings);
    virtual int32_t GetShaderKind();
    virtual bool CarriesGraphMark();
    virtual bool IsExtension();
    virtual int32_t GetBranchSpecificValue(int32_t nWhich);
    // Whether the generator graph mark starts (rbStart) and stops here; default start false, stop
    // true unless bFlag.
    virtual void GetGraphMarkRule(const TGeneratorProperties& vGeneratorProperties, bool bFlag, bool& rbStart,
                                  bool& rbStop);
    virtual bool IsMagnetMode(const TGeneratorProperties& vGeneratorProperties);
    virtual void DescribeDirection(std::vector<std::string>& vLines);
    virtual bool IsOptionEnabled(int32_t nOption);
    virtual bool UsesAnchorHandles();
    virtual EyeVec3 GetParentObjectOffset();
    virtual bool IsSimpleSpine();
    // The position of the spine point at a fraction, its index moved on by nOffset; false without one.
    virtual bool FindSpineAt(float fPercent, EyeVec3& rvPoint, int32_t nOffset);
    // The spine fraction nearest to the line through two points (-1: no spine to ask).
    virtual float GetDistanceToSpine(const EyeVec3& vLineStart, const EyeVec3& vLineEnd);
    // One step of a bend drag (pivot and grab fractions, the drag's start and current points): the first
    // step of a drag adds a bend and one undo step, later steps move the last bend.
    virtual void ApplyBendAt(float fPivot, float fGrab, const EyeVec3& vGrabPoint, const EyeVec3& vBendPoint,
                             bool bNewDrag, float fCurvature, bool bStretch);
    // One step of a twist drag, as ApplyBendAt.
    virtual void ApplyBendSpan(float fPivot, float fGrab, float fTwist, bool bNewDrag, float fCurvature);
    // Draws the spine points of a bend range, the points growing from minimum to maximum size.
    virtual void SmoothSpineRange(float fStart, float fEnd, float fGrowth, float fMinSize, float fMaxSize,
                                  bool bDrawLine);
    virtual void CollectSpineRange(float fStart, float fEnd, std::vector<EyeVec3>& vPoints);
    // Empties the bends of the freehand record and invalidates the node.
    virtual void ClearBends();
    virtual void SetCurrentBend(int32_t nIndex);
    virtual int32_t GetCurrentBendIndex();
    virtual int32_t GetBendCount();
    virtual bool SupportsBends();
    virtual CSkin* GetPaintSurface();
    virtual bool MapHitToLayer(const void* pHit, float fHitU, float fHitV, float& rfU, float& rfV,
                               float& rfAspect);
    // The spine's radius at a fraction and, in rvDirection, the unit direction from the axis towards
    // vPoint.
    virtual float GetBendDistance(float fPercent, const EyeVec3& vPoint, EyeVec3& rvDirection);
    // Whether the paint brush wraps across U and across V.
    virtual void GetLayerWrap(bool& rbWrapU, bool& rbWrapV);
    virtual bool SupportsVertexEdits();
    virtual int32_t GetVertexEditSkinCount();
    virtual std::string GetVertexEditSkinName(int32_t nSkin);
    virtual CSkin* GetSkin(int32_t nLod, int32_t nSkin);
    virtual EyeMatrix3 GetEndFrame();
    virtual bool AcceptsConversion();
    virtual void ApplyConversionPoint(const EyeVec3& vPoint);
    virtual void UpdateConversionObject();
    virtual void ClearConversionObject();
    // The calls of a node's scene helpers (the draggable point objects a node may place in the view),
    // each with the helper's index: whether the helper draws itself (-1: whether the node's own overlays
    // for its helpers show; default false), the helper was moved to a model-space position by the user,
    // the helper should turn to the node's frame at its point, and the helper is being destroyed.
    virtual bool IsHelperVisible(int32_t nHelper);
    virtual void OnHelperMoved(int32_t nHelper, const EyeVec3& vPosition);
    // Whether the generator tells each node of its selection (OnGeneratorSelected); the template answers.
    virtual bool FollowsGeneratorSelection();
    virtual void OnGeneratorSelected(bool bSelected);
    virtual void OrientHelper(int32_t nHelper);
    virtual void OnHelperDeleted(int32_t nHelper);
    virtual int32_t FindSpineIndexNear(const EyeVec3& vPoint);
    virtual int32_t MapLegacyPropertyIndex(int32_t nIndex);
    virtual void GetMeshPointFrame(int32_t nPoint, EyeVec3& rvPosition, EyeMatrix3& rmatFrame);

    // ---- Node objects ------------------------------------------------------------------------
    // Creates the common, force and record node-level properties once.
    void CreateNodeProperties(TPropertyRecords& vRecords);
    // Makes sure the node-level properties exist and show the node's current values.
    void RefreshNodeProperties();
    // User deletion of one node: it stays in the tree, inactive.
    void MarkDeleted();
    void MarkControlPointForDeletion(int32_t nPosition);
    void DeleteMarkedControlPoints();
    void InsertControlPoints(int32_t nPosition);
    void AddClickSpotOnMesh(int32_t nTriangle, float fU, float fV, int32_t nGroup);
    void AddClickSpot(float fPercent, float fAngle, int32_t nGroup);
    // One placement per click spot of the group (every spot for group -1).
    void AppendClickPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pGenerator, float fFirst,
                               float fLast, int32_t nGroup);
    void ClearClickSpots();
    // Moves the point by the x, y, z and anchor edits and turns the frame by the anchor rotation.
    void ApplyPositionEdits(EyeVec3& rvPoint, EyeMatrix3& rmatFrame);
    // Deletes the children and their subtrees, then this node.
    void DeleteSubtree(bool bRemoveFromGenerator, bool bDetached);

    // ---- Node interface helpers --------------------------------------------------------------
    // The scene-graph parent when it is a node.
    CNode* GetParentNode() const;
    // Depth-first search of this object and its descendants.
    EyeDisplayObject* FindObjectByGuid(const EyeGuid& guid);
    void InvalidateRequested(bool bCheck);
    void FindRecomputeRequest(bool bCheckSelf, bool& rbFound);
    // Marks the geometry of this node and of its descendants that follow their parent's geometry; a
    // node that passes its parent's skin on is not rebuilt, the followers below it are.
    void MarkGeometrySubtree();
    // Sets whether the node and its subtree are shown; bSequential keeps the whole subtree on the
    // calling thread.
    void UpdateShownState(bool bParentShown, bool bSequential);
    bool IsVisibleInTree(bool bIgnoreGeneratorHidden);
    // The node's own part of IsVisibleInTree, without its ancestors.
    bool IsVisibleItself(bool bIgnoreGeneratorHidden);
    // Raises generation message nMessage for this node; -1 clears the node's messages.
    void AddMessage(int32_t nMessage);
    bool IsDerivedValueActive(int32_t nPosition);
    float EvaluateEditedCurve(float t, int32_t nPosition);
    // The node-level property of one of the fifteen common edits.
    EyeProperty* GetCommonProperty(int32_t nCommonEdit);
    // The record linked to the record at nPosition (its companion), -1 outside the records.
    int32_t GetRecordLinkIndex(int32_t nPosition);
    // Set the node-level property of a record to an integer (the material cell of a list record, the
    // first cell of its row, or the property itself), creating the node-level properties when needed,
    // then invalidate and update the node.
    void SetRecordListValue(int32_t nValue, int32_t nPosition);
    void SetRecordFirstRowValue(int32_t nValue, int32_t nPosition);
    void SetRecordValue(int32_t nValue, int32_t nPosition);
    void LoadPropertiesFromEdits(TPropertyRecords& vRecords);
    void DeleteNodeProperties();
    bool NeedsAnchorHandles();
    void RefreshAssetChoices(bool bRecurse);
    bool* GetModelPassFlag();
    void BuildRayCast();
    bool IntersectRayUnlimited(const EyeVec3& vOrigin, const EyeVec3& vDirection, SRayHit& rHit);
    void ReleaseRayCast();
    void ResetDerivedEdit(int32_t nPosition);
    // Rebuilds the kind's record-name map from its record list.
    void BuildRecordIndexMap();
    // The same for any record list and map (node kinds building their static lists call it).
    static void BuildRecordIndexMap(const TPropertyRecords& vRecords, TPropertyRecordMap& rMap)
    {
        ::BuildRecordIndexMap(vRecords, rMap);
    }
    // Removes edit nEdit from the list; every owner's higher index is lowered by one and the owner of
    // nEdit loses it. Nothing for a position outside the list.
    void RemoveEdit(int32_t nEdit);
    // Drops the edits that no longer change anything.
    void PruneNeutralEdits();
    // Whether edit j (a position in m_vEdits) changes nothing: it belongs to a value, force or common
    // edit and adds zero (and a flat or no profile). *pbOwned, when given, tells whether any owns it.
    bool IsNeutralEdit(size_t j, bool* pbOwned) const;
    // Allocates the derived values (one reset value per record of the kind) when they are missing.
    void EnsureDerivedValues();

    // ---- Compute walk ------------------------------------------------------------------------
    // The property container's update stays reachable beside the per-pass update.
    using EyePropertyContainer::Update;
    // The per-pass update: pass -1 prepass nodes only, 0 or more ordinary nodes only, below -1 all.
    // True when the node computed or rebuilt its geometry.
    bool Update(int32_t nPass);
    // True when a child continues this node's end (an extension, which may weld into its end ring).
    bool HasExtensionChild();
    // The extensions (children that continue this node's end ring) compute again: they start from
    // that ring and weld into it.
    void InvalidateExtensions();
    // After a geometry rebuild that places no child again: the children that start from the rebuilt
    // skin (extensions, children whose compute reads the skin, children on the anchors of a node that
    // places its children on its own mesh) compute again, and when a child generator's mask reads the
    // skin the children are placed again. A child that passes the skin on to its own children brings
    // those up to it in the same way.
    void RefreshChildrenOnRebuiltSkin();
    // Before children are placed again on a node an extension continues: the node's own geometry is
    // rebuilt (its end ring unwelded) and the extensions rebuild theirs. True when it rebuilt.
    bool UnweldBeforeChildren();
    void UpdateChildrenOnly();
    // The compute step alone, when the node is dirty (or the pass computes everything): true when it ran.
    bool ComputeIfDirty();
    // Whether the per-pass update computes the node's marks: not for a node hidden, isolated or
    // rejected by a proxy, nor for one of a hidden generator with nothing below it, unless a force takes
    // its generator's geometry.
    bool UpdateComputesMarks();
    // Creates, reuses and deletes the children from the placements of the child generators.
    void GenerateChildren();

    // A child generator's answer on one worker to whether a parent placed its children itself, from
    // the parent latest in the update's list among those the worker placed children on.
    struct SPlacementAnswer
    {
        CGenerator* m_pGenerator = nullptr;
        int m_nPosition = 0;
        bool m_bParentProvides = false;

        // Puts rAnswer in vAnswers unless the entry held there for its generator comes from a parent
        // later in the list (an answer from the same parent, given again, replaces it).
        static void KeepLatest(std::vector<SPlacementAnswer>& vAnswers, const SPlacementAnswer& rAnswer)
        {
            for (SPlacementAnswer& rHeld : vAnswers)
                if (rHeld.m_pGenerator == rAnswer.m_pGenerator)
                {
                    if (rAnswer.m_nPosition >= rHeld.m_nPosition)
                        rHeld = rAnswer;
                    return;
                }
            vAnswers.push_back(rAnswer);
        }
    };
    // The changes to shared lists and generator state that child generation leaves to its caller while
    // a parallel node update collects them (see SDeferredChildScope): the nodes made, in creation order,
    // still to be entered in their generators' lists and to draw their random tags, and the children
    // already taken out of this node's list, still to be deleted. Whether the node placed a child
    // generator's children itself goes to its worker's answers (one entry per child generator, so that
    // nothing grows per node), with the node's position in the update's list.
    struct SDeferredChildChanges
    {
        std::vector<std::pair<CNode*, CGenerator*>> m_vCreated; // each node with its generator
        std::vector<CNode*> m_vRemoved;
        std::vector<SPlacementAnswer>* m_pPlacementAnswers = nullptr;
        int m_nPosition = 0;
        // The generator of every created node while they all have one and the same (else null, and
        // null for good), so that applying the changes need not read each record to know which lists
        // grow.
        CGenerator* m_pOnlyGenerator = nullptr;

        void AddCreated(CNode* pNode, CGenerator* pGenerator)
        {
            if (m_vCreated.empty())
                m_pOnlyGenerator = pGenerator;
            else if (pGenerator != m_pOnlyGenerator)
                m_pOnlyGenerator = nullptr;
            m_vCreated.emplace_back(pNode, pGenerator);
        }
        // This node's answer for a child generator, kept by its worker unless a node later in the
        // list has answered there.
        void AddPlacementAnswer(CGenerator* pGenerator, bool bParentProvides)
        {
            if (m_pPlacementAnswers != nullptr)
                SPlacementAnswer::KeepLatest(*m_pPlacementAnswers,
                                             {pGenerator, m_nPosition, bParentProvides});
        }
    };
    // While one exists on a thread, the child generation of the node updates on that thread makes and
    // links its new nodes without the child-generation section and records the shared-list changes in
    // rChanges instead of making them.
    class SDeferredChildScope
    {
      public:
        explicit SDeferredChildScope(SDeferredChildChanges& rChanges);
        ~SDeferredChildScope();
        SDeferredChildScope(const SDeferredChildScope&) = delete;
        SDeferredChildScope& operator=(const SDeferredChildScope&) = delete;

      private:
        SDeferredChildChanges* m_pPrevious;
    };
    // Makes the recorded changes of several parents, as if one parent after the other in the given
    // order: each created node takes the next position of the shared random stream as its tag and is
    // appended to its generator's lists; then each removed child is deleted with its subtree. In a
    // fixed order the nodes draw the same stream positions and stand in the same list order at every
    // thread count. Many tags are written by a team of nThreads, each parent's on one worker.
    static void ApplyDeferredChildChanges(const std::vector<SDeferredChildChanges*>& vInOrder, int nThreads);
    bool UpdatePristine();
    bool FindAncestorByDepthFraction(int32_t nKind, EyeVec3& rvPoint, float t, float fScale);

    // ---- Forces --------------------------------------------------------------------------------
    void AddForceBinding(CForceObject* pForce, bool bDefaultEnabled);
    void SetForceBinding(int32_t nPosition, bool bDefaultEnabled, float fStrength,
                         const EyeBezierSpline* pStrengthCurve);
    void CreateForceProperty(SNodeForce& rBinding);
    void RenameForceProperty(int32_t nPosition, const std::string& strForceName);
    void RemoveStaleForceBindings(const std::vector<CForceObject*>& vForces);
    void OnForceChanged(int32_t nPosition);
    void SyncForceFlagsFromGenerator();
    void MarkUsedForces();
    void DisableForcesProperty();
    // The behaviour position the generator chose for node force j, for a Geometry force's
    // evaluation (0 without one).
    int32_t GetForceBehavior(size_t j) const;
    // False when a knockout force knocks the node out.
    bool PassesKnockoutForces();
    bool AlignStartFrameToForces(bool bUseReference, float fWeight, CNode* pParent, EyeMatrix3& rmatStart,
                                 EyeMatrix3& rmatReference);

    // ---- Placement on the parent -------------------------------------------------------------
    // Places the node on its parent; true when the node has a valid position.
    bool ComputeStartFrame(void* pContext);
    // The radius a node placed on its parent object takes: a fifth of the largest extent of the box the
    // parent spans, 0 while that box is unset.
    static float ParentObjectRadius(CNode& rParent);
    uint32_t GetHierarchySeed() const;
    void PropagateSizeScalar(float fValue);

    // ---- Freehand data ------------------------------------------------------------------------
    bool HasNodeEdits() const;
    SBend* GetCurrentBend();

    // The float offset of a common edit, 0 when unedited, within c_fMostCommonEditOffset either way.
    float GetCommonEditFloat(int32_t nCommonEdit) const;
    int32_t GetCommonEditInt(int32_t nCommonEdit) const;
    // The edit of a common index, created when missing.
    SNodeEdit& EnsureCommonEdit(int32_t nCommonEdit);
    // The generator's tree model, null without one.
    CTreeModel* GetTreeModel() const;
    bool IsHandDrawn() const { return m_pHandDrawn != nullptr; }
    // The position of the last control point of the hand-drawn stroke, -1 without one.
    int32_t GetLastControlPointIndex() const;

    // ---- Persistence and freehand editing ----------------------------------------------------
    // One brush dab into the paint layers: nLayer 0 displacement, 1 vertices, 2 the colour layers
    // chosen by the bits 1, 2 and 4 of uChannels, each painted toward its entry of afColor; nMode 0
    // add, 1 smooth, 2 blend. fRadius is a fraction of the layer size, fFalloff of the radius.
    void PaintLayers(const void* pHit, float fHitU, float fHitV, float fRadius, float fFalloff,
                     float fStrength, float fValue, const float afColor[3], uint32_t uChannels,
                     int32_t nLayer, int32_t nMode);
    // Sizes the vertex-edit table: a row per skin the kind offers for vertex editing, an entry per
    // level of detail of the model; entries inside the new bounds stay.
    void EnsureVertexEditTable();
    // The vertex-edit record of a skin and level of detail, null outside the table or without
    // freehand data; with bCreate an empty entry gets a new record bound to that skin.
    SVertexEdits* GetMeshEdits(int32_t nSkin, int32_t nLod, bool bCreate);
    // Copies the kind's chosen setting from one generator's derived properties into another's
    // (generators of the same template); nothing by default.
    virtual void CopyKindSetting(const TGeneratorProperties& vFrom, const TGeneratorProperties& vTo);

    // ---- Data ----------------------------------------------------------------------------------
    EyeMatrix3 m_matStartFrame;
    EyeMatrix3 m_matAttachFrame;
    std::vector<SNodeForce> m_vForces;
    EyeVec3 m_vecStart;
    SRandomStream m_uiRandom = 0;
    SRandomStream m_uiForceRandom = 0;
    CGenerator* m_pGenerator = nullptr;
    EyeProperty** m_apNodeProperties = nullptr;
    SEditableValue* m_pDerivedValues = nullptr;
    // Number of entries of m_pDerivedValues.
    int32_t m_nNumDerivedValues = 0;
    uint32_t m_uiSeedId = 0;
    float m_fAbsoluteStartPercent = 0.0f;
    float m_fRelativeStartPercent = -1.0f;
    float m_fRelativeStartPercentForParentCurve = -1.0f;
    float m_fAngleStartPercent = 0.0f;
    float m_fLocalSizeScalar = 1.0f;
    float m_fInheritedSizeScalar = 1.0f;
    float m_fSink = 0.0f;
    float m_fChainOffset = 0.0f;
    float m_fParentRadius = -1.0f;
    float m_fParentRadius2 = -1.0f;
    int32_t m_nFirstManipulator = -1;
    bool m_bManipulatorRebuild = false;
    float m_fPathValue = 0.0f;
    SHandDrawnData* m_pHandDrawn = nullptr;
    int32_t m_nRandomTag = 0;
    int32_t m_nComputeMarker = c_nNeverComputed;
    float m_fStartPercent = 0.0f;
    int32_t m_nFlip = 2;
    CRayCast m_cRayCast;
    int16_t m_anEditIndex[eCommonEditCount];
    TNodeEdits m_vEdits;
    int16_t m_nPlacementCode = 0;
    int32_t m_iPlacementSeed = 0;
    int32_t m_nAnchorIndex = -1;
    SFreeHandData* m_pFreeHand = nullptr;
    EyeMatrix3 m_matForceRotation;

    bool m_bCulled : 1;
    bool m_bValidPosition : 1;
    bool m_bNeedsCompute : 1;
    bool m_bNeedsGeometry : 1;
    bool m_bNeedsChildren : 1;
    bool m_bHasSkin : 1;
    bool m_bRefreshingProperties : 1;
    bool m_bRejected : 1;
    bool m_bDeleted : 1;
    bool m_bVisited : 1;
    bool m_bExcluded : 1;
    bool m_bPristine : 1;
    bool m_bHasNodeProperties : 1;
    bool m_bShown : 1;
    bool m_bAllowForces : 1;
    bool m_bAtParentEnd : 1;
    bool m_bExtensionChain : 1;
    bool m_bOnParentMesh : 1;
    bool m_bInheritsPrepass : 1;
    bool m_bParentGeneration : 1;
    bool m_bSiblingExtensions : 1;
    bool m_bGeometryUploaded : 1;
    // Set by MarkForRefit: the kind refits the node at its next compute.
    bool m_bRefitPending : 1;
    // Set by ComputeIfDirty when the node computed: its messages of this pass are cleared and its
    // compute's messages stand; the Update that follows keeps them (and clears this).
    bool m_bComputedBeforeUpdate : 1;
    bool m_bMirrored = false;

  private:
    // The draw of m_nRandomTag from the program-wide stream.
    void DrawRandomTag();
    // The changes the child generation of this thread records instead of making (null: make them).
    static thread_local SDeferredChildChanges* s_pDeferredChildChanges;
    // The node creations of ApplyDeferredChildChanges on a team of nThreads.
    static void ApplyCreatedInParallel(const std::vector<SDeferredChildChanges*>& vInOrder, int nThreads);
    // Set while a worker makes a node whose tag is drawn when its creation is applied.
    static thread_local bool s_bDeferNodeTag;
    // Child generation without the critical section (the caller serialises it).
    void GenerateChildrenUnlocked();
    // Child generation; with bLock only the creation, linking and deletion of nodes run in the
    // program-wide child-generation section, or, under an SDeferredChildScope, the shared-list changes
    // are recorded for the caller and nothing waits.
    void GenerateChildNodes(bool bLock);
    // Sets m_bShown from the parent's state into rbShown; false (nothing set) when the generator skips
    // node updates. bParentSettled: the parent node set its own state to shown in this same walk.
    bool RefreshShown(bool bParentShown, bool& rbShown, bool bParentSettled);
    // UpdateShownState below a parent whose state the walk has settled (bParentSettled) or not.
    void UpdateShownStateBelow(bool bParentShown, bool bSequential, bool bParentSettled);
    // Whether this node is the parent node of pChild (its state then vouches for the child's ancestors).
    bool IsParentOf(const EyeDisplayObject* pChild) const { return pChild->GetParent() == this; }
    // A run of children of one node whose subtrees still need their shown state.
    struct SShownSubtrees
    {
        CNode* m_pParent;
        uint32_t m_nFirst; // position in the parent's child list
        uint32_t m_nEnd;
        bool m_bParentShown;
    };
    // Settles the shown state down to the children of nodes with 21 children or more, which it lists
    // in runs with their parents' state.
    void CollectShownSubtrees(bool bParentShown, std::vector<SShownSubtrees>& vSubtrees, bool bParentSettled);
    // The node-level property of one property record, bound to the node's value.
    EyeProperty* CreateRecordProperty(SEditableValue& rValue, const SPropertyRecord& rRecord);
    // Shows the node's edit of one record in its node-level property.
    void LoadRecordProperty(const SEditableValue& rValue, const SPropertyRecord& rRecord,
                            EyeProperty* pProperty);
    // Runs an operation on every child node in child-list order.
    void ForEachChildNode(void (CNode::*pfnOperation)());
    // Stores a click spot in the freehand data, makes its group the generator's current one and
    // redraws.
    void AppendClickSpot(const SClickSpot& sSpot);
};

// A node-level table property of exactly one row that the user cannot extend.
void ConfigureSingleRowTable(EyeMultiProperty* pTable);
// The common node-level property that shows a common edit, -1 for none.
int32_t CommonPropertyOfEdit(int32_t nCommonEdit);
// The common edit a common node-level property shows, -1 for the button and the forces switch.
int32_t CommonEditOfProperty(int32_t nProperty);

// Nodes of a kind draw their icon from this 4 x 4 white texture unless they bind their own.
EyeTexture* GetDefaultNodeIconTexture();
