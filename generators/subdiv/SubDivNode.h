#pragma once
// CSubDivNode: subdivision-surface branches, node kind "SubDiv". A node grows a spine from its parent,
// turns it into a quad control cage of rings (with an opening where it meets a subdivision parent and
// an end cap) and hands the cage faces to its nearest cage ancestor, which subdivides the faces of all
// its sources and writes the result back into the node's two skins, the branch skin and the cap skin.
// The kind is kept for older models: every compute raises the "No longer supported" message, and the
// generation editor offers the upgrade to plain branches.
//
// The kind's files: SubDivNode.cpp (identity, construction, small answers), SubDivNodeRecords.cpp (the
// 104 records, rows, tabs and change reactions), SubDivNodeCompute.cpp with SubDivGeometry.* (spine,
// ring samples, cage, attachment), SubDivNodePersistence.cpp (the model file), SubDivNodeServices.cpp
// (exporters, children, wind, lightmaps, hand drawing), SubDivNodeBones.cpp (bones and tree extents)
// and SubDivNodeDraw.cpp (upload, overlays and control points).
//
// The CNode operations the kind answers itself are marked override under their CNode names.

#include "generators/subdiv/SubDivGeometry.h"
#include "model/file/BoneRecords.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CControlPoint;
class CTreeModel;

// The control points of a hand-drawn node: one viewport object per point of its drawn path (the node
// owns them; the tree model lists them while they exist).
struct SSubDivControlPoints
{
    std::vector<std::unique_ptr<CControlPoint>> m_vPoints;
};

class CSubDivNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 104;
    static constexpr int32_t c_nSeedCount = 2;
    // The generation message every compute of this legacy kind raises.
    static constexpr int32_t c_nMessageNoLongerSupported = 103;

    // Record positions (value k of m_aDerivedValues belongs to record k).
    enum ERecord : int32_t
    {
        eSegmentsAccuracy = 0,
        eSegmentsLengthStyle = 1,
        eSegmentsRelativeLength = 2,
        eSegmentsAbsoluteLength = 3,
        eSegmentsRadial = 4,
        eSegmentsCapRings = 5,
        eSpineLengthStyle = 6,
        eSpineLength = 7,
        eSpineLengthPercent = 8,
        eSpineStartAngle = 9,
        eSpineRoll = 10,
        ePerturbanceEnabled = 11,
        ePerturbanceDisturbance = 12,
        ePerturbanceSeed = 13,
        ePerturbanceJinkFrequency = 14,
        ePerturbanceJinkAmount = 15,
        ePerturbanceReturn = 16,
        eBranchRadiusStyle = 17,
        eBranchAbsoluteRadius = 18,
        eBranchRelativeRadius = 19,
        eIntersectionSmooth = 20,
        eIntersectionUpperSpread = 21,
        eIntersectionLowerSpread = 22,
        eIntersectionRelaxScale = 23,
        eIntersectionTexturePull = 24,
        eIntersectionTextureDensity = 25,
        eFlaresStyle = 26,
        eFlaresSeed = 27,
        eFlaresNumber = 28,
        eFlaresBalance = 29,
        eFlaresLength = 30,
        eFlaresWidth = 31,
        eFlaresHeight = 32,
        eFlaresPinch = 33,
        eFlaresTwist = 34,
        eFlaresContribution = 35,
        eCapBorder = 36,
        eCapOffset = 37,
        eCapLip = 38,
        eCapLipSharpness = 39,
        eCapAngle = 40,
        eCapSlope = 41,
        eUvBaseStyle = 42,
        eUvBaseUTile = 43,
        eUvBaseVTile = 44,
        eUvBaseUOffset = 45,
        eUvBaseVOffset = 46,
        eUvBaseTwist = 47,
        eUvBaseFlipTwist = 48,
        eUvDetailStyle = 49,
        eUvDetailUTile = 50,
        eUvDetailVTile = 51,
        eUvDetailUOffset = 52,
        eUvDetailVOffset = 53,
        eUvDetailTwist = 54,
        eUvDetailFlipTwist = 55,
        eUvDetailClampStyle = 56,
        eUvDetailClampLeft = 57,
        eUvDetailClampRight = 58,
        eUvDetailClampBottom = 59,
        eUvDetailClampTop = 60,
        eUvDetailStart = 61,
        eUvCapCoverage = 62,
        eUvCapAngle = 63,
        eMaterialsBranch = 64,
        eMaterialsCap = 65,
        eDisplacementBranchSource = 66,
        eDisplacementBranchMapping = 67,
        eDisplacementBranchAmount = 68,
        eDisplacementBranchDirectionOffset = 69,
        eDisplacementBranchUTile = 70,
        eDisplacementBranchVTile = 71,
        eDisplacementBranchUOffset = 72,
        eDisplacementBranchVOffset = 73,
        eDisplacementBranchOffset = 74,
        eDisplacementCapSource = 75,
        eDisplacementCapAmount = 76,
        eDisplacementCapUOffset = 77,
        eDisplacementCapVOffset = 78,
        eDisplacementCapUvTile = 79,
        eDisplacementCapAngle = 80,
        eWindApply = 81,
        eWindWeight = 82,
        eWindRotation = 83,
        eAoOffset = 84,
        eAoContrast = 85,
        eAoMin = 86,
        eAoMax = 87,
        eHandDrawnToggle = 88,
        eHandDrawnNewCurveFit = 89,
        eHandDrawnNewControlPointStyle = 90,
        eHandDrawnResampleCurveFit = 91,
        eHandDrawnResampleControlPointStyle = 92,
        ePhysicsBones = 93,
        ePhysicsBoneStyle = 94,
        ePhysicsBreakableChance = 95,
        ePhysicsDensity = 96,
        ePhysicsRadiusScalar = 97,
        ePhysicsLengthScalar = 98,
        eLightmapWeight = 99,
        eBranchCollisionRadiusScale = 100,
        eSqueezeAmount = 101,
        eSqueezeVerticalDampening = 102,
        eContributeToCollections = 103
    };

    CSubDivNode();
    ~CSubDivNode() override;
    CSubDivNode(const CSubDivNode&) = delete;
    CSubDivNode& operator=(const CSubDivNode&) = delete;

    // ---- Identity and creation (SubDivNode.cpp) ----------------------------------------------
    EyeGuid GetClassGuid() const override;
    // "SubDiv", as the type name.
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    // The generator GUID, the same value the cage kind's generators report.
    EyeGuid GetKindGuid() const override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    EyeTexture* GetIconTexture() override;

    // ---- Schema, rows and change reactions (SubDivNodeRecords.cpp) ---------------------------
    // Seeds "Random Seeds:Spine" (0) and "Random Seeds:Skin" (1).
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    // Builds the class-wide tables on the first call; later calls change nothing.
    void BuildPropertyRecords() override;
    // The base's compute (changed node properties become edits), then the reaction of the lowest
    // changed record only: its node or geometry invalidation (and the cage ancestor's), the tree
    // model's compute request, the node's bone rounding and a property-bar rebuild when asked for.
    void Compute() override;
    bool HasRecordChangeEffects() const override;
    // The node-level "Hand Drawn:Toggle hand drawn" drives others; else the base's answer.
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool IsStructuralProperty(EyeProperty* pProperty) override;
    // Hides rows by the style choices and greys the perturbance rows while perturbance is off.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // The generator's "Hand Drawn:Toggle hand drawn" is an action: it switches the generator's nodes
    // to or from hand drawing.
    void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                    const TGeneratorProperties& vGeneratorProperties) override;
    // The integer rounding of "Physics:Bones" follows "Physics:Bone style": a count is rounded, a
    // per-length value is not; the generator's row (with its Value range 0 .. FLT_MAX) and the node's.
    void OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties) override;
    void RefreshPropertyLabels() override;

    // ---- Small answers (SubDivNode.cpp) ------------------------------------------------------
    bool AcceptsChildGenerators() override { return true; }
    bool UsesCollections() override;
    bool IsSelectable(bool bWithAncestors) override;
    void AddManipulators(std::vector<void*>& vManipulators) override;
    bool CanBeHandDrawn() override;
    // Deleting one of these nodes or their generator asks the model for the refresh after deletions.
    bool IsSecondaryGeometry() override { return true; }
    // The generator's material lists start with "Inherited".
    bool MaterialOptional() override { return true; }
    bool HasSpine() override;
    // The node's "Hand Drawn:Toggle hand drawn" switches this node to or from hand drawing.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    float GetLength() override;

    // ---- Model file (SubDivNodePersistence.cpp) -----------------------------------------------
    // The common node record, then (a visible node, the model embedding geometry, not an autosave or
    // an undo snapshot) "AmbientOcclusion" with the node's four effective occlusion settings.
    void Save(EyeMasterXMLInterface* pXml) override;
    // The occlusion of stored level-0 skins, the common node record, then a full recompute.
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Compute and the cage (SubDivNodeCompute.cpp) ------------------------------------------
    // Raises "No longer supported", places the node under its cage or on a subdivision parent (whose
    // cage opens a hole for it), builds the generated or hand-drawn spine; empty when it cannot exist.
    void ComputeNode() override;
    // Ring samples, cage vertices, faces with the attachment band and the end cap, and registration
    // with the cage ancestor, which writes the branch and cap skins.
    void ComputeGeometry() override;
    // As a subdivision parent: takes the patch of cage faces under a child's start (the child's line
    // along its start frame's second axis) and answers its boundary loop; rfDensity gets this node's
    // U repetitions. 0 attached, 1 not attached, 4 this node is under no cage or detached.
    int32_t FindCageAttachment(EyeVec3& rvPoint, float& rfAngle, float& rfDensity, const EyeMatrix3& matFrame,
                               float fRadius, float fUpper, float fLower, std::vector<SCageLoopVertex>& vLoop,
                               std::vector<int32_t>& vQuads, bool bRectangular) override;
    void MarkSubDCageQuadsUsed(std::vector<int32_t>& vQuads) override;
    // A node placed on a subdivision parent's tip ("Extend parent") continues the parent's surface from
    // its last ring, in place of the parent's end cap, and its texture V from the parent's last ring.
    bool IsExtension() override;
    // The tip: the ring samples, while the node has a cage.
    bool GetExtensionCandidate(int32_t nIndex, std::vector<SSpinePoint>*& rpSpine, bool& rbThin,
                               bool& rbBroken) override;
    // Only a subdivision branch continues the surface from the tip: other kinds have no ring layout of
    // its skin to grow from.
    bool AcceptsExtensionOf(CNode* pTemplate) override;
    // A node under a cage feeds it, and so computes in the pre-pass before the cage builds.
    bool NeedsPrepass() override;
    // The nearest cage generator's node above: never the Tree node's own cage, so a subdivision branch
    // with no cage generator above it feeds no cage.
    CNode* FindCageAncestor() override;
    bool AsksNodesForPrepass() override;
    // The faces handed to the cage (a list of SCageQuad) and the two skins it writes back.
    void* GetPrepassSpine() override;
    void CollectPrepassGeometry(std::vector<CSkin*>& vSkins) override;
    // Set by the cage generator while it reads the node's faces; cleared by every compute.
    void MarkSubdivisionDirty() override;
    bool IsSubdivisionDirty() override;
    // True when a subdivision parent refused this node's attachment: branch and cap children on it
    // then grow nothing of their own.
    bool HasPrepassResult() override;
    // Outside a compute pass the cage builds again with the node: the cage writes the node's skins,
    // which the node's geometry step empties.
    void Invalidate() override;
    void InvalidateGeometry() override;
    // The start radius from the radius style, capped by the parent's radius.
    float ComputeRadius();
    // "Spine:Start angle" in degrees.
    float GetStartAngle();
    void BuildGeneratedSpine();
    void BuildHandDrawnSpine();
    // A place found on the parent (nResult 0) makes the node valid, else refused; either way its spine is
    // built.
    void FinishAttachment(int32_t nResult);
    // Empties the spine and the ring samples, hands the claimed parent faces back, empties the box.
    void ClearSpine();

    // ---- Services (SubDivNodeServices.cpp) ----------------------------------------------------
    // The ring samples around a length fraction: the first sample whose fraction reaches it (less a
    // hair), the one before it (the same at the base) and the weight between them (1 for two equal
    // fractions); false beyond the last sample.
    struct SRingSampleSpan
    {
        const SSpinePoint* m_pBefore = nullptr;
        const SSpinePoint* m_pAfter = nullptr;
        int32_t m_nBefore = 0;
        float m_fWeight = 0.0f;
    };
    bool FindRingSamplesAt(float fFraction, SRingSampleSpan& rSpan) const;
    // A child's place at a fraction: blended position and frame (turned fAngle turns about its third
    // axis), distance from the root and 0.85 of the blended ring radius; the sink moves it along the
    // second sample's axis. False on a detached node and beyond the last sample.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // 0.85 of the blended ring radius (and of the second radius); 0 and 0 without samples, 0 with the
    // second radius untouched beyond the last sample.
    float GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond) override;
    // One (fraction, bend angle in degrees) pair per ring sample; nothing with fewer than three.
    void GetBendPoints(std::vector<std::pair<float, float>>& vPoints) override;
    // "Spine:Length", or with the relative length style the share of the one linked generator's length.
    float GetNominalLength(CGenerator* pGenerator) override;
    // A click on the node: the fraction of the ring-sample polyline nearest the point and the angle
    // around it where the view ray meets the plane of the two plane directions.
    bool FindSpinePositionNear(const EyeVec3& vPoint, float& rfFraction, float& rfAngle, int32_t& rnPart,
                               const EyeVec3& vFirstPlane, const EyeVec3& vSecondPlane,
                               const EyeVec3& vRayDirection) override;
    // The wind block at a fraction: blended samples in the game-engine and effects modes, the packed
    // legacy words (weight blended, direction of the sample before) in the older modes.
    void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel) override;
    int32_t GetWindLevel() override;
    // The node's own branch-wind block.
    void GetPrepassWind(SBranchWindBlock& rBlock) override;
    bool HasWindWizardOption() override { return true; }
    bool IsWindWizardOptionOn() override;
    void SetWindWizardOption(bool bOn) override;
    int32_t GetWindWizardCurveRecord() override;
    // The default wind curves: "Wind:Weight" 1 with a rising profile and the length's parent curve,
    // "Wind:Rotation" 0 with variance 1.
    void ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                   int32_t nWindMode) override;
    void ResetWindPropertyEdits() override;
    void ResetLightmapScalars() override;
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    // The branch skin, then the cap skin; nothing for a culled, deleted or rejected node, nor for a
    // hidden one unless bIncludeHidden, nor while the model's draw flags keep subdivision branches out
    // of the scenes (the branch skin still takes the node's bounds).
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    void ExtendBounds(EyeBounds& rBox) override;
    // The cage generator's collections, then the children's.
    void CollectCollections(std::vector<int32_t>& vCollections) override;
    // The id of the last bone starting at or before the fraction, else the parent's bone at this node's
    // start.
    int32_t FindSpinePointAt(float fPosition, uint32_t uiSeedId) override;
    bool AddsBones() override { return true; }
    // The bones of the ring samples ("Physics:Bones" of them, spread by its curve over the length
    // scalar's share of the branch) under the parent's bone, then the children with the bone at their
    // place. No bones without geometry, for a zero count or an invisible node.
    void PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag) override;
    // A placed first-level wind node adds its start and its length.
    void AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                               float& rfLeafExtent) override;
    // The bone count the settings ask for (per length with the relative bone style).
    int32_t GetBoneCountSetting();
    // A record's profile at t: the generator's curve, or the node edit's own profile over it.
    float GetCurveValue(int32_t nRecord, float t) const;
    void CollectBones(int32_t nLod, std::vector<SBone>& vBones) override;
    int32_t GetBoneCount(int32_t nRow) override;
    // Batches of the branch skin ("SubDivBranches") and the cap skin with their bone ids, then the
    // bones.
    void CollectExportBatches(CExportContext* pContext) override;
    // The start frame's turn by the start angle: strokes are drawn, stored and rebuilt in the turned frame.
    EyeMatrix3 GetHandDrawnFrame() override;
    // The base's reset of the start, then the node's own start and turned frame: the spine is rebuilt from
    // there (over a subdivision parent the start lies on the parent's cage, not at its ring sample).
    void UpdateHandDrawnStart() override;
    void SetHandDrawn(bool bOn, const EyeVec3& vStartPosition, const EyeMatrix3& matFrame, float fScale,
                      bool bKeepPerturbance = false) override;
    bool ClearHandDrawn() override;
    // Switches the generator's perturbance off when it goes hand drawn.
    void ApplyHandDrawnProperties(const TGeneratorProperties& vGeneratorProperties, bool bOn) override;
    // The spine's points, for the drawn curve made from a generated node.
    void CollectSpineControlPoints(std::vector<EyeVec3>& vPoints) override;
    void GetSpineBase(EyeVec3& rvPosition, float& rfValue, EyeVec3& rvDirection) override;
    float GetDefaultStrokeScale() override;
    int32_t GetDefaultStrokeStyle() override;
    float GetControlPointSpacing() override;
    int32_t GetRefitStyle() override;
    // ---- Drawing (SubDivNodeDraw.cpp) ---------------------------------------------------------
    // Both skins into the generator's batches (subdivision branch and cap kinds), once per pass unless
    // forced; only the node of this bucket, computed, shown and not hidden.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // The cage of a detached node (when the detached-cage flag is on and the node is selected, a tool
    // edits nodes or the space key is held), bone glyphs, and for a selected node the skins'
    // wireframes and the ring samples with the cage vertices; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    bool ShowsDetachedCage(uint32_t uiDrawFlags);
    // The pick pass: a detached node's cage faces as filled quads, so the cage can be clicked though
    // no skin covers it.
    void DrawQuadOverlay(int32_t nPass) override;
    // The corners DrawQuadOverlay sends, four per cage face; none unless the node is detached, shown
    // and not deleted.
    void GetPickQuadCorners(std::vector<EyeVec3>& vCorners);
    // A child generator's placement range along the ring samples: markers fading from the marked
    // place, or the path from the node's start to the child.
    void DrawEditOverlay(int32_t nLod, bool bDraw, float fStart, float fEnd, float fPosition, float fFalloff,
                         float fHardness, CNode* pChild, uint32_t uiDisplayList,
                         bool bAlternateColour) override;
    bool IsPlacementRangeShown(float fStart, float fEnd);
    // The markers (position, scale) and the path DrawEditOverlay draws.
    void GetPlacementRangeMarkers(float fStart, float fEnd, float fPosition, float fFalloff, float fHardness,
                                  std::vector<std::pair<EyeVec3, float>>& vMarkers);
    void GetPlacementRangePath(float fStart, float fEnd, float fPosition, CNode* pChild,
                               std::vector<EyeVec3>& vPath);
    // One control point "cp.<i>" per point of the drawn path, placed where the path has it, linked as
    // a Bezier chain and listed with the tree model when new; a drag writes its offset into the
    // drawing.
    void RefreshControlPoints() override;
    void RebuildControlPoints() override;

    // Draw flags of the tree model this kind reads.
    static constexpr uint32_t c_uiDrawFlagBones = 0x20u;
    static constexpr uint32_t c_uiDrawFlagCagePoints = 0x80u;
    static constexpr uint32_t c_uiDrawFlagSkinLines = 0x100u;
    static constexpr uint32_t c_uiDrawFlagDetachedCages = 0x100000u;

    // Lets go of the control points (the tree model first).
    void ReleaseControlPoints();

    // The tree model's draw flag that keeps subdivision branches out of force and collision scenes.
    static constexpr uint32_t c_uiDrawFlagNoSubDivScenes = 0x100000u;

    // ---- Values --------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    // A choice: the node's choice when edited, else the generator's.
    int32_t GetValueChoice(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;

    // ---- State ---------------------------------------------------------------------------------
    SEditableValue m_aDerivedValues[c_nRecordCount];
    std::vector<uint32_t> m_vSeeds;
    // The spine (generated or hand-drawn), its length and start radius.
    SSubDivSpine m_sSpine;
    // The cage generator writes the subdivided surface into these.
    CSkin m_cBranchSkin;
    CSkin m_cCapSkin;
    // The spine resampled into ring samples, with the legacy wind of the node.
    SSubDivRings m_sRings;
    // The control cage: ring vertices, seam vertices, flares, faces and end cap.
    SSubDivCage m_sCage;
    // The opening in a subdivision parent: its loop, the claimed parent faces and the angles.
    SSubDivAttachment m_sAttachment;
    // The drawn path's by-products the control points show.
    SSubDivDrawnPath m_sDrawnPath;
    // Detail texture U repetitions (the detail coordinates reach no output of this kind).
    float m_fDetailUTiles = 1.0f;
    SBranchWindBlock m_sWindBlock;
    bool m_bMarkedByCage = false;
    // A subdivision parent refused this node's attachment (see HasPrepassResult).
    bool m_bAttachmentRefused = false;
    int32_t m_nBranchMaterial = 0;
    int32_t m_nCapMaterial = 0;
    std::unique_ptr<SSubDivControlPoints> m_pControlPoints;
    std::vector<SBone> m_vBones;
    // Per bone, the fraction along the branch at which it starts.
    std::vector<float> m_vBoneStarts;

    // The base texture mapping of the branch ("Texture Coordinates:Base"), for the node's own cage and for
    // a child that continues it: U tiles and offset, U fixed, V tiles (per unit of unscaled length unless
    // V relative), minus the V offset and the twist. Other members keep the caller's values.
    void GetWindSettings(SBranchUvSettings& rSettings) override;
    // The detail texture mapping ("Texture Coordinates:Detail"): U tiles, U fixed, U offset, the U clamp
    // and its left and right, V tiles (per unit of unscaled length unless V relative), V relative, minus
    // the V offset, the V clamp and its bottom and top, and the twist. Every member is written.
    void GetSpineStyle(SUvLayerSettings& rSettings) override;
    // The material the node resolved for "Materials:Branch" or "Materials:Cap" (a child without its own
    // takes it); 0 for any other record.
    int32_t QueryIntValue(int32_t nWhich) override;

  private:
    // The spine's settings from the node's values, forces included.
    void FillSpineInput(SSubDivSpineInput& rIn);
    void FillCageInput(SSubDivCageInput& rIn, CTreeModel* pModel);
    void ReportCollisionCodes();
    void InvalidateCageOutsidePass();
    int32_t LastBoneStartingBy(float fFraction) const;
    int32_t ParentBoneId();
};
