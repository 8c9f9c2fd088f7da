#pragma once
// CStitchNode: the join between a child branch and the mesh of its parent node, node kind "Stitch". A
// stitch sits where the child leaves the parent mesh: it fits a ring of rays on the parent around its
// centre and, by its style, cuts the parent mesh around the opening and joins parent and child with
// geometry of its own (a wrap skin, a band surface, a baked patch).
//
// The CNode operations the kind answers itself are marked override under their CNode names. The
// join geometry of one level of detail is kept in an SStitchLodData record; the operations that make it
// live in StitchJoin.h.

#include "generators/stitch/StitchJoin.h"
#include "model/geometry/DebugGeometry.h"
#include "model/geometry/RegionCapture.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SViewState;

// The placement a conversion in place leaves for the in-place band stitch it adds: the world position
// and frame (rows: side, second axis, along the stitch) of the end of the converted region. Only the
// stitch generator named by m_guidStitch takes it, once (m_bPlacementApplied); m_pSource is the converter
// node that left it (compared, never followed), which takes it back when it goes with its model.
struct SPendingStitchPlacement
{
    EyeVec3 m_vPosition;
    EyeMatrix3 m_mFrame;
    bool m_bPending = false;
    EyeGuid m_guidStitch;
    const void* m_pSource = nullptr;
};
extern SPendingStitchPlacement g_sPendingStitchPlacement;

// One of the 32 rays of the ring fit: where it hit the parent mesh (or where it ended), and whether it
// hit.
struct SStitchRingPoint
{
    EyeVec3 m_vPosition;
    bool m_bHit = false;
};

// The join geometry of one level of detail.
struct SStitchLodData
{
    // Band: the parent side cut; Wrap and Cut: the piece of the parent around the stitch.
    CSkin m_cParentSkin;
    // Band: the band surface.
    CSkin m_cBandSkin;
    // Band: the child side cut.
    CSkin m_cChildSkin;
    // Cut-line points of the parent side and of the child side.
    std::vector<EyeVec3> m_vParentCutPoints;
    std::vector<EyeVec3> m_vSecondCutPoints;
    // The ordered loop of parent cut vertices and the child loop.
    std::vector<SSkinVertex> m_vParentLoop;
    std::vector<SSkinVertex> m_vSecondLoop;
    // Bake and snapping styles: the loop the child is stitched to, without its closing duplicate, and
    // one cumulative angle per vertex plus a last entry of 2 pi.
    std::vector<SSkinVertex> m_vStitchLoop;
    std::vector<float> m_vLoopAngles;
    // Bit 0: this level is collapsed.
    uint8_t m_uFlags = 0;
    // The band was built since its coordinates were last mapped into the band material's UV area.
    bool m_bBandUvsInMap = false;

    // Empties the three skins and every list.
    void Reset();
};

class CStitchNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 83;
    static constexpr int32_t c_nSeedCount = 2;
    static constexpr int32_t c_nRingRays = 32;

    // Record indices (the node value of each in m_aValues).
    enum ERecord : int32_t
    {
        eChildShaping = 0,
        eHeight = 1,
        eClearance = 2,
        eNoiseAmount = 3,
        eNoiseScale = 4,
        eNoiseContrast = 5,
        eOpacityFade = 6,
        eToolCenter = 7,
        eToolOrient = 8,
        eOpacityEnable = 9,
        eSeal = 10,
        eWrapTesselate = 11,
        eNoiseSeed = 12,
        eMinimumGap = 13,
        eLightmapWeight = 14,
        eWrapSegments = 15,
        eStyle = 16,
        eWeldSpreadAmount = 17,
        eWeldSpreadUpper = 18,
        eWeldSpreadLower = 19,
        eWeldEnabled = 20,
        eWeldOffset = 21,
        eWeldStretch = 22,
        eWeldBlendAmount = 23,
        eWeldBlendContrast = 24,
        eWeldBlendNoise = 25,
        eWeldBlendEnabled = 26,
        eBandMaterial = 27,
        eBandTesselate = 28,
        eBandGenerateTextures = 29,
        eBandBlendShow = 30,
        eBandPinchLow = 31,
        eBandPinchHigh = 32,
        eBandSegments = 33,
        eTextureNoiseScale = 34,
        eTexturePinch = 35,
        eTextureNormalAmount = 36,
        eTextureNormalSharpness = 37,
        eTextureCustomAmount = 38,
        eTextureFive = 39,
        eTextureSharpness = 40,
        eTextureRandomize = 41,
        eBandTextureSize = 42,
        eBandEnable = 43,
        eBandOverlap = 44,
        eLodWeight = 45,
        eLodRestitch = 46,
        eLodSegments = 47,
        eLodTesselation = 48,
        eBakeReverse = 49,
        eBakeRotate = 50,
        eBakeFalloff = 51,
        eBandBlendMask = 52,
        eBandBlendStretch = 53,
        eBandBlendShift = 54,
        eBandBlendRepeat = 55,
        eToolAlignShort = 56,
        eToolReset = 57,
        eToolAlignLengthScale = 58,
        eToolCopy = 59,
        eToolPaste = 60,
        eBandUvStyle = 61,
        eBandUShift = 62,
        eBandVScale = 63,
        eInPlace = 64,
        eClearanceSpread = 65,
        eBakeRange = 66,
        eBakeBlendMask = 67,
        eBakeBlendStretch = 68,
        eBakeBlendShift = 69,
        eBakeBlendRepeat = 70,
        eWeldThreshold = 71,
        eToolAlignMedium = 72,
        eToolAlignLong = 73,
        eWeldScalePosition = 74,
        eWeldScaleUv = 75,
        eBandChildRadiusScale = 76,
        eBakeRelax = 77,
        eBandAllowUvAreas = 78,
        eEnabled = 79,
        eBandCreateMaterial = 80,
        eLoopToleranceScale = 81,
        eLocked = 82,
    };

    // The stored values of "Settings:Style".
    enum EStyle : int32_t
    {
        eStyleWrap = 0,
        eStyleBand = 1,
        eStyleCut = 2,
        eStyleDisabled = 3,
        eStyleSnapToLoop = 4,
        eStyleBake = 5,
    };

    CStitchNode();
    ~CStitchNode() override;
    CStitchNode(const CStitchNode&) = delete;
    CStitchNode& operator=(const CStitchNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    // RGBA (62, 76, 123)/255.
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_stitch_node.tga", or "..._in_place.tga" when the generator's "Settings:In
    // place" is on.
    EyeTexture* GetIconTexture() override;
    EyeTexture* GetIconTexture(CGenerator* pGenerator) override;
    // "Random Seeds:Geometry", "Random Seeds:LOD".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    // Builds the 83 records once for the kind: Settings, Wrap, Band, Weld, Lightmap, Dynamic LOD, Bake.
    void BuildPropertyRecords() override;
    // The band material list (list 0): its second value; the record is ignored while it is 0.
    void SetSecondValue(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nSlot) override;
    bool IsSecondValueEmpty(int32_t nSlot) override;
    void SetSecondValueByRow(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nSlot) override;

    // The gizmo offset ("m_fGizmoOffset") before the node record. A loaded stitch never applies a pending
    // in-place placement.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property rows and the change pass ---------------------------------------------------------
    // Node rows: "Common:Number of children", "Settings:In place", the eight wrap texture-blend rows and
    // "Settings:Tools:Align length scale" are hidden.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // Generator rows by style (see StitchNodeRecords.cpp); also greys the band's U shift and V scale
    // unless the band uses existing maps.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // "Gen" (generator edit mode only), then "Settings" and "Lightmap" by style.
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // Stores changed node rows as edits, then per changed record: a rebuild record invalidates the
    // stitch and its parent, a geometry record rebuilds the stitch's geometry and invalidates the parent.
    void Compute() override;
    bool HasRecordChangeEffects() const override { return true; }

    // ---- Placement and tree answers ----------------------------------------------------------------
    bool IsStitchKind() override;
    // A stitch starts from its parent's start position and frame, moved along its own Z axis by the
    // gizmo offset, and is then placed by its anchor edits.
    bool PlacesOnParentObject() override;
    EyeVec3 GetParentObjectOffset() override;
    // After linking to a node (not while a document loads or an undo is restored): the gizmo offset
    // becomes 0.75 of the new parent's length.
    void LinkTo(EyeDisplayObject* pParent, bool bLink) override;
    // The parent's length.
    float GetLength() override;
    // Children start at the stitch centre with the stitch frame (the end of the stitch spine for the
    // bake and snapping styles).
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    bool AcceptsChildGenerators() override { return true; }
    // Stitches of one generator compute one after another: they write into their parents' skins.
    bool UpdatesSerially() override { return true; }
    bool DependsOnTimeline() override { return false; }
    // Nothing while "Settings:Locked" is on; else the default.
    void Invalidate() override;
    // A stitch counts as placed even when its ring fit failed: it stays shown with its failure.
    bool CountsAsPlaced() override { return true; }
    float GetSurfaceArea() override;
    // Replaces the work records of the lower levels with nCount - 1 fresh ones.
    void SetLodCount(int32_t nCount) override;
    // "Dynamic LOD:Weight".
    float GetLodScale(int32_t nLod) override;
    // Stitches compute their levels of detail after the geometry they join (group 7).
    int32_t GetLodStyle() override { return 7; }
    // Whether the level is collapsed.
    bool IsLodDegenerate(int32_t nLod) override;
    // A stitch always has state of its own: its generator never regenerates it freely.
    bool IsNeverPristine() override { return true; }
    // The gizmo offset scales with the position edits.
    void ScalePositionEdits(float fFactor, const std::string& strActionName) override;

    // ---- What children ask of the stitch --------------------------------------------------------------
    // Whether level 0 has a loop the child is stitched to, and a level's loop.
    bool HasStitchSeams() const override;
    void CopyStitchData(int32_t nLevel, std::vector<SSkinVertex>& rvRing) const override;
    // The loop angle of vertex k of n at fraction u round the loop: the stored angle when n is the loop's
    // size, else interpolated from the stored angles by u (2 pi past the last).
    float GetStitchWeight(int32_t nLevel, int32_t k, float u, int32_t n) const override;
    // 1 without a falloff distance, 0 beyond it, else the "Bake:Falloff" curve at the distance's fraction.
    float GetStitchFalloff(float fDistance) const override;
    // The reported value, the child shaping length (at least 0.001) and the clearance; true for Wrap and
    // Bake, and for Band when it uses existing maps.
    bool GetStitchRange(float& rfBlend, float& rfReach, float& rfDistance) override;
    // The "Wrap:Geometry:Child shaping" curve at the fraction.
    float MapStitchPosition(float fPosition) override;
    // Whether the stitch cuts the parent's mesh round its child: Wrap and snapping, and Band unless it uses
    // existing maps. A branch growing from such a stitch is shaped onto the parent's surface as far as
    // GetStitchRange reaches, and an extension does not weld to or roll with the parent's end.
    bool IsStitchAttached() override;
    // Wrap and Band: a child at the stitch's end takes the branch material and starts its own V.
    bool IsStitchInFirstModes() override;
    // The smallest ring hit distance of the last ring fit.
    float GetMeshAttachRadius() override;
    // The length of the stitch spine (the parent's length while there is none).
    float GetEndPathValue() override;
    // Rays a child casts go to the parent's surface: IntersectRay asks the parent node, IntersectSkin
    // the parent's geometry node. Hits above the stitch's top plane are not taken: the child's skin is
    // shaped onto the parent only below the top of the stitch.
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                      float fHintDistance) override;
    bool IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                       SSkinVertexExtra& rsExtra, uint32_t uiSeedId, float fSize, void* pWeldCache) override;
    // Remember the parent's geometry node and build (release) its ray-cast scene.
    void BuildRayCastScene() override;
    void ReleaseRayCastScene() override;
    CRayCast* GetRayCastScene() override;
    // Up to 40 rays from vOrigin along vDirection at the parent's scene, the origin stepping along vAxis by
    // a twentieth of the falloff distance after each miss or hit beyond the clearance: the distance of the
    // first close hit with its normal, -1 without one.
    float ProjectOntoParent(const EyeVec3& vOrigin, const EyeVec3& vDirection, const EyeVec3& vAxis,
                            EyeVec3& rvNormal) const override;

    // ---- Compute ------------------------------------------------------------------------------------
    // Resets the stitch, places it, fits the ring on the parent's geometry and does the per-style work
    // of the compute; raises its messages.
    void ComputeNode() override;
    void ComputeGeometry() override;
    // The ring fit against the parent's geometry node: validity, radii, colour, spines and planes.
    void FitStitchRing(CNode& rGeometry);
    // Bake: the region curve from the centre into the parent mesh (message 49 on a parent that is no
    // mesh; the stitch is invalid when the fit fails).
    void PlaceBakeRegion(CNode& rGeometry);
    // Writes the pending placement into the anchor rows: the stitch moves to its position and turns to
    // its frame. Nothing when none is pending.
    void ApplyPendingPlacement();
    // Bake: the patch of the parent round the region slices and the opening, trimmed at the stitch's top
    // (message 79 for a parent that cannot be stitched).
    void CutParentPatchForBake(SStitchLodData& rData, int32_t nLod, CNode& rParentGeometry);
    // Snapping: the loop of parent vertices round the opening the child is joined to (empty when none
    // closes), ordered as the bake loop.
    void SnapToParentLoop(SStitchLodData& rData, CNode& rParentGeometry);
    // Reverses ("Bake:Reverse") and rotates ("Bake:Rotate") a level's stitch loop and sets its loop
    // angles; message 71 (with a red hint point) where the angles do not increase.
    void OrderLoop(SStitchLodData& rData);
    // Bake: the patch projected onto the first child into the projected and the reference bake skins
    // (message 80 when the child's U runs over more than one turn), then the tangent bake skin from the two.
    void ProjectChildForBake();
    void BuildBakeTangentSkin();
    // Rolls the stitch-spine frames and the region slices so that their first axes turn toward the loop's
    // first vertex.
    void AlignFramesToSeam(SStitchLodData& rData);

    // ---- Join geometry (one level of detail) ---------------------------------------------------------
    // The placement the join operations read, taken from the last ring fit and the node values.
    SStitchJoinFrame GetJoinFrame() const;
    // The same with the child centre where the child's spine crosses plane 1.
    SStitchJoinFrame GetChildJoinFrame(CNode& rChild) const;
    // The work record of a level: 0 the node's own, further ones from SetLodCount; null outside.
    SStitchLodData* GetLodData(int32_t nLod);
    // The parent side cut and the child side cut of a level (the band road) into the work record:
    // message 79 for a node whose mesh cannot be stitched; nothing without a skin for the level.
    void CutParentSide(SStitchLodData& rData, CNode& rParentGeometry, int32_t nLod);
    // The end of the first child's spine; none without a child or while its spine is not built.
    std::optional<EyeVec3> ChildSpineEnd() const;
    void CutChildSide(SStitchLodData& rData, CNode& rChild, int32_t nLod);
    // One side's loop from its cut points and cut skin; false (the caller raises its message) when no loop
    // closes. Keeps the tolerance it closed with.
    bool FindLoop(const std::vector<EyeVec3>& vCutPoints, const CSkin& rSkin,
                  std::vector<SSkinVertex>& vLoop);
    // One ring per band segment, sized by the two loops; message 76 when a loop has two vertices or fewer.
    void PrepareStitchSpine(SStitchLodData& rData);
    // The child's surface around the stitch with cylindrical coordinates (the first band skin).
    void BuildChildBakeSkin(CNode& rChild, int32_t nLod);
    // The band of a level: its rings (messages 77 and 78 with hint lines), its strips and its seam copies.
    void BuildBandSurface(SStitchLodData& rData, int32_t nLod = 0);
    void ZipBandRings(SStitchLodData& rData);
    void SplitBandSeam(SStitchLodData& rData);
    // The band road of one level: parent piece, band and child piece into the work record with the
    // loops, the working skins and the material ids; every failure leaves the stitch invalid.
    void BuildStitchMesh(SStitchLodData& rData, int32_t nLod);
    // Wrap and Cut: the patch of the parent around the opening into the work record's parent skin
    // (message 79 for a parent whose mesh cannot be stitched).
    void CutParentForWrap(SStitchLodData& rData, int32_t nLod, CNode& rParentGeometry);
    // Wrap: the patch's opacity fades up the stitch, its vertices seal onto the child and keep the
    // minimum gap (a seal ray that finds no child leaves a hint line).
    void ShapeWrapSkin(SStitchLodData& rData);
    // Band: the parent's surface around the stitch from its whole level-0 mesh into the parent blend skin
    // (message 79 for a parent that cannot be stitched), then laid onto the band with its texture
    // coordinates, an opacity fading up the stitch and the texture-blend coordinates (message 75 where a
    // vertex finds no band).
    void BuildParentBlendSkin(SStitchLodData& rData, CNode& rParentGeometry);
    void ShapeParentBlendSkin(SStitchLodData& rData);
    // The material a branch-like node draws its skin with (0 without a node).
    static int32_t NodeMaterial(CNode* pNode);
    // The band of an in-place stitch or one on existing maps: the parent side cut, its loop, the ideal
    // circle at the top of the stitch as the child loop, and the band cast along the stitch spine onto the
    // parent's surface with cylindrical texture coordinates (message 72 without a parent loop, 77 when a
    // ray misses).
    void RebuildBandAlongSpine(SStitchLodData& rData, int32_t nLod);
    void BuildBandSkin(SStitchLodData& rData, CNode& rParentGeometry);
    // Builds a level by style; true when that made a valid stitch invalid.
    bool BuildLevel(SStitchLodData& rData, int32_t nLod);
    // With "Band:Band Material:Allow UV areas" on and the band material chosen with one of its UV areas,
    // a level's newly built band maps its texture coordinates into that area (once per build).
    void RemapBandToUvArea(SStitchLodData& rData);

    // ---- Rebuild pass, levels of detail, drawing and export ------------------------------------------
    // The bone walk is the stitch's once-per-compute rebuild of level 0: a stitch computed since the last
    // walk builds its join geometry, then the walk goes on to its children (not past an invalid stitch).
    bool AddsBones() override;
    void PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag) override;
    // The mapping a child branch continues: one tile round the band's mean ring, V from the band's top.
    void GetWindSettings(SBranchUvSettings& rSettings) override;
    // Builds the join geometry of a lower level (nothing below a collapsed one).
    void ComputeLod(int32_t nLod) override;
    // The skins of one level that morph as the next level takes over (into the stitch's bottom when
    // that level collapses).
    std::vector<CSkin*> MorphingSkins(SStitchLodData& rData, bool bIntoBottom) const;
    // Band, Disabled and snapping: parent piece, child piece and band; Wrap, Cut and Bake: the parent
    // piece.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // One batch per non-empty skin of the level, each in its material, riding the parent's bone.
    void CollectExportBatches(CExportContext* pContext) override;
    // On while the parent's bake takes the stitch in: a bake stitch then exports its patch with the child's
    // surface projected onto it.
    void SetStitchMode(int32_t nMode) override;

    // ---- Viewport overlays (StitchNodeDraw.cpp) -------------------------------------------------------
    // In node editing, or while the generator is selected: the loops, the debug lines and points, then for
    // a placed and selected stitch its blend region, status icon and hint lines, for any other its ring
    // rays and status icon.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // A coloured segment of an overlay.
    struct SOverlaySegment
    {
        EyeVec3 m_vFrom;
        EyeVec3 m_vTo;
        bool m_bHit = false;
    };
    // The ring rays as drawn: hits green from a little off the centre to the hit point, misses red out to
    // 1.1 times the ring's reach; every third ray only when all missed.
    std::vector<SOverlaySegment> GetRingRaySegments();
    // The status icon's file for the edit mode (0 generator editing) and the stitch's placement.
    const char* GetStatusIconFile(int32_t nEditMode) const;
    void DrawRingRays();
    void DrawBlendRegion();
    // Until the parent's stitches are baked into its material: the child's surface projected onto the
    // patch, laid over it through the bake mask in the child's material. Nothing for other styles, with
    // nothing projected, or on a parent whose bake is done.
    void DrawBakePreview();
    void DrawLoops(const SStitchLodData& rData);
    // A picture of the band's unwrapped texture along the foot of the view: the child's surface, with the
    // parent's blend skin laid over it through the band mask ("Band:Texture Blend:Show" picks the layers).
    void DrawBandTexturePreview();
    // A 40-pixel square always on top, yellow while selected; nothing without a view.
    void DrawStatusIcon(const SViewState* pView);

    // ---- Placement tools and texture actions (StitchNodeTools.cpp, StitchNodeBake.cpp) ----------------
    // The node's "Settings:Tools:" buttons and its two band material buttons; nothing while a document
    // loads or an undo step is restored. Each tool that changes the placement is one undo step.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    // The generator's band material buttons and "Randomize" (the tool buttons are node-level only).
    bool IsStructuralProperty(EyeProperty* pProperty) override;
    void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                    const TGeneratorProperties& vGeneratorProperties) override;
    // A stitch cuts its parent: hiding it rebuilds the parent, and the anchor manipulator lets it snap
    // itself onto the parent's surface (SnapToSurfacePoint).
    bool ModifiesParentGeometry() override { return true; }
    // The user places every stitch with the anchor gizmo in node editing.
    bool UsesAnchorHandles() override { return true; }
    // A Bake stitch that projected its child: the mesh it cuts takes it into its texture bake.
    bool HasStitchResult() override;
    // The tool record a node property stands for, -1 for none.
    int32_t FindToolRecord(EyeProperty* pProperty);
    // Centres the stitch in the parent's tube at its position; false (nothing changed) when the probe
    // finds no walls.
    bool CenterStitch();
    // Turns the stitch axis toward the viewer.
    void OrientToLookVector(const EyeVec3& vViewDirection);
    // Turns the stitch axis along the parent's tube, walked nSteps steps of a fifth of the tool radius
    // back from the centre; nothing for a stitch without a valid position.
    bool AlignWithParent(int32_t nSteps);
    // The walk of AlignWithParent: rvSum gets the normalised sum of the step directions that agree with
    // vStart (which may be rvSum itself); false without a successful step.
    bool AverageParentDirection(float fStepFactor, int32_t nSteps, const EyeVec3& vStart, EyeVec3& rvSum);
    // Anchor rows back to none; the gizmo offset back to 0.75 of the parent's length.
    void ResetPlacement();
    // The program-wide placement clipboard: the start position and frame of a stitch.
    void CopyPlacement();
    bool PastePlacement();
    static bool HasCopiedPlacement();
    static void ForgetCopiedPlacement();
    // Places the stitch in the parent's tube under a picked point seen along the view, its axis along
    // the tube; false when the parent has no mesh there.
    bool SnapToSurfacePoint(const EyeVec3& vPoint, const EyeVec3& vViewDirection);
    // The frame the anchor rows are taken in (the start frame without the anchor rotation); the anchor
    // position moved to a world point; the anchor rotation that gives a world frame.
    EyeMatrix3 GetAnchorBaseFrame();
    void MoveAnchorTo(const EyeVec3& vTarget, const EyeMatrix3& matBase);
    void WriteAnchorRotation(const EyeMatrix3& matFrame, const EyeMatrix3& matBase);
    void SetAnchorRow(int32_t nCommonProperty, float fValue);
    // Invalidates the stitch and its parent and refreshes the view's anchors.
    void FinishPlacementEdit(bool bRedraw);
    // The band texture bake into image files the user chooses, and a material made of them that the
    // band then uses. Refused with a message for a generator of several stitches when this one is not
    // selected, and for a stitch without a band. Answer the written file (empty: nothing baked).
    std::string GenerateBandTextures();
    std::string CreateBandMaterial();
    // The empty text when the stitch can be baked, else the reason.
    std::string GetBandBakeRefusal();
    // The bake's picture size: "Band:Band Material:Texture size" wide, the band's aspect high.
    void GetBandTextureSize(int32_t& rnWidth, int32_t& rnHeight) const;
    // An edited "Lightmap:Weight" goes (one undo step), then the children's; the generator's weight curve
    // back to 1 with a "Max" parent curve and a "Droop" profile.
    void ResetLightmapScalars() override;
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    // "Randomize": new values for the seven blend texture rows from a stream seeded by nSeed.
    void RandomizeTextureBlend(const TGeneratorProperties& vGeneratorProperties, uint32_t uSeed);

    // ---- Vertex edits ---------------------------------------------------------------------------------
    // Meshes 0 (parent piece or patch), 1 (band) and 2 (child piece) of each level take vertex edits. The
    // pieces are not offered as the node's skins (GetSkin): children weld to and cast rays at the skin a
    // node offers, and a stitch's children must meet its parent's mesh, not the stitch's pieces.
    int32_t GetVertexEditSkinCount() override { return 3; }
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    CSkin* GetPieceSkin(int32_t nLod, int32_t nSkin);
    // Binds the edits of one mesh of a level to its new skin and applies them; message 102 when the edits
    // were made for another vertex count and had to be reset.
    void ApplyVertexEdits(int32_t nSkin, int32_t nLod);

    // ---- Triangles taken from the parent's and the child's skins -------------------------------------
    struct STakenTriangle
    {
        uint32_t m_uiFirstIndex = 0;
        uint32_t m_auiIndices[3] = {0, 0, 0};
    };
    // The triangles a cut made degenerate in one skin, with the skin's layout at that time.
    struct STakenTriangles
    {
        const CSkin* m_pSkin = nullptr;
        uint32_t m_uiVertexCount = 0;
        uint32_t m_uiIndexCount = 0;
        std::vector<STakenTriangle> m_vTriangles;
    };
    // Records the triangles of rSkin whose indices differ from vBefore.
    static void RememberTakenTriangles(STakenTriangles& rTaken, CSkin& rSkin,
                                       const std::vector<uint32_t>& vBefore);
    // Gives the remembered triangles back to pSkin when it is the same skin with the same layout and
    // they are still degenerate; forgets them. Answers how many came back.
    static int32_t GiveBackTriangles(STakenTriangles& rTaken, CSkin* pSkin);
    // Side 0 the parent's skin of a level, side 1 the child's.
    STakenTriangles& TakenTriangles(int32_t nLod, int32_t nSide);
    // Runs a cut of pSkin (the level's skin of side nSide) and remembers what it took from it. Nothing is
    // remembered for a missing skin or an invalid stitch (whose cut does nothing).
    void CutRemembering(CSkin* pSkin, int32_t nLod, int32_t nSide, const std::function<void()>& fnCut);
    // Has the parent's batches made again when a cut or a give-back changed its skin since the last
    // call: the parent need not have computed itself (an undo, a move of the stitch alone).
    void RedrawParentIfCutChanged();
    // The Bake patch of one level and its loop round the stitch, ordered; false when no closed loop was
    // found (the stitch is invalid then).
    bool CutBakePatchAndLoop(SStitchLodData& rData, int32_t nLod, CNode& rParentGeometry);
    void GiveBackSkins(int32_t nLod);
    void GiveBackAllSkins();
    CNode* GetFirstChildNode() const;
    // The node whose mesh the stitch fits, cuts and gives back to: the parent's spine owner (a "Spine
    // only" branch has no skin of its own and stands for the mesh it grows on).
    CNode* GetParentGeometry();
    // Tells the parent and the first child how many of their level-0 triangles are cut away now (every
    // cut so far, the stitches' and their own, counted in the skin).
    void ReportCutTriangles();

    // ---- Values --------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    // The stored choice of a choice record (an edit's stored choice first).
    int32_t GetValueChoice(int32_t nRecord) const;
    // The generator's curve of a record at t with the node's edit profile added (as the node edits do).
    float GetCurveValue(int32_t nRecord, float t) const;
    // The style read from the node value.
    int32_t GetStyle() const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aValues[c_nRecordCount];
    int32_t m_anListValues[2] = {0, 0};
    // Child bake skin, parent region skin, child region skin, parent blend skin, its backup, and a skin
    // every compute resets.
    std::array<CSkin, 6> m_aBandSkins;
    SStitchLodData m_LodData;
    std::vector<std::unique_ptr<SStitchLodData>> m_vLowerLods;
    std::vector<SSpinePoint> m_vecParentSpine;
    std::vector<SSpinePoint> m_vecStitchSpine;
    float m_fReportedValue = 0.0f;
    float m_fStitchRadius = 1.0f;
    float m_fMinRadius = 0.0f;
    float m_fToolRadius = -1.0f;
    float m_vStatusColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fBandAspect = 1.0f;
    uint32_t m_anRandomSeeds[c_nSeedCount] = {};
    std::vector<SStitchRingPoint> m_vecRing;
    int32_t m_nRingMisses = 0;
    std::vector<EyeVec3> m_vecHintPoints;
    EyeVec3 m_vP0;
    EyeVec3 m_vP1;
    // Plane 0 in the first entry, plane 1 in the third, plane 2 in the fourth.
    std::array<SPlane, 4> m_aPlanes;
    // Parent patch, parent, child and band material.
    enum EMaterialSlot : int32_t
    {
        ePatchMaterialId = 0,
        eParentMaterialId = 1,
        eChildMaterialId = 2,
        eBandMaterialId = 3,
    };
    int32_t m_anMaterialIds[4] = {-1, -1, -1, -1};
    std::vector<STakenTriangles> m_vTakenTriangles;
    int32_t m_nStyle = 0;
    std::vector<SRegionSlice> m_vecRegionSlices;
    std::array<CSkin, 3> m_aBakeSkins;
    float m_afChildTexRange[6] = {};
    float m_fGizmoOffset = 0.0f;
    bool m_bRebuildPending = false;
    // The parent's skin lost or got back triangles and its batches have not been asked for again.
    bool m_bParentCutChanged = false;
    bool m_bBaking = false;
    EyeVec3 m_vCenter;
    EyeMatrix3 m_mFrame;
    float m_fBandMaxV = 0.0f;
    bool m_bInPlace = false;
    bool m_bPlacementApplied = false;
    // The child's spine end the last cut of level 0 kept the parent beyond, in place (none: the child had no
    // spine then, and the cut kept nothing beyond).
    std::optional<EyeVec3> m_vCutAtChildEnd;
    float m_fFalloffDistance = 0.0f;
    CNode* m_pParentGeometry = nullptr;
    bool m_bExportBakeSkin = false;
    float m_fLoopTolerance = 0.1f;
    SDebugGeometry m_DebugGeometry;
    int32_t m_nBandUvArea = -10;
};
