#pragma once
// CBranchMeshNode: the "Mesh" generator's nodes, node kind "BranchMesh". Each node carries one mesh asset of
// the model's library, chosen from the generator's weighted material and mesh rows, scaled absolutely or by
// the parent, and placed rigidly on the parent or bent along the spine of the nearest ancestor branch (the
// followed branch). Its base can be welded into the parent's surface, and child generators grow on the
// mesh surface or at the mesh's anchors.
//
// The CNode operations the kind answers itself are marked override under their CNode names; the record
// values with the node's edits come from the attached-mesh base it shares with decals and mesh details.

#include "eye/EyeMath.h"
#include "generators/common/AttachedMesh.h"
#include "model/geometry/DebugGeometry.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SAssetMask;
struct SMeshData;
struct SMeshInfo;
struct SSpinePoint;

// The geometry of one level of detail: the mesh skin, the weld skin along the parent's surface and the
// removed flag (a removed level is neither drawn, uploaded nor exported).
struct SBranchMeshLod
{
    CSkin m_cMesh;
    CSkin m_cWeld;
    bool m_bRemoved = false;
};

// One triangle of the placement surface: its first entry in the index list, its area relative to the
// largest triangle's, and its area.
struct SBranchMeshTriangle
{
    uint32_t m_uiFirstIndex = 0xFFFF;
    float m_fRelativeArea = -FLT_MAX;
    float m_fArea = 0.0f;
};

// The mesh-asset level a branch mesh uses for LOD factor x, with a the generator's mesh-resolution curve
// at 0 and o the integer offset. Three levels: trunc(2.75 - 2ax) + o clamped to 0..2; any other count
// n: trunc((n-1)(1 - ax) + 0.5) + o, at most n-1, 0 below 1, or -2 (no mesh) when a <= 0 and
// bParentsHidden. Above 0 the level is lowered past levels without vertices. Without mesh information
// the three-level rule applies with no lowering.
int32_t ChooseBranchMeshLevel(const SMeshInfo* pMesh, float x, float a, int32_t o, bool bParentsHidden);

// The place along a spine at distance K from its start: the frame (the spine frame turned a quarter
// about X, so that its second row runs along the spine), the position, the wind block, the colour
// (0..1 per channel) and the side value (0 before the start, 1 past the last interpolated segment).
// Distances between two points interpolate them; in the last segment and beyond the end the place is
// extrapolated from the point before. False for an empty spine.
struct SSpinePlace
{
    EyeMatrix3 m_matFrame;
    EyeVec3 m_vPosition;
    float m_afWind[12] = {};
    EyeVec3 m_vColor;
    float m_fSide = 0.0f;
};
bool FindSpinePlace(const std::vector<SSpinePoint>& vSpine, float K, int nWindMode, SSpinePlace& rPlace);

class CBranchMeshNode : public CAttachedMeshNode
{
  public:
    static constexpr int32_t c_nRecordCount = 41;
    static constexpr int32_t c_nSeedCount = 3;

    enum ERecord : int32_t
    {
        eMaterial = 0,
        eScale = 1,
        eLightmapWeight = 2,
        eDeformStartAbsolute = 3,
        eDeformStartOfParent = 4,
        eUseActualSize = 5,
        eScaleOfParent = 6,
        eRotateX = 7,
        eRotateY = 8,
        eRotateZ = 9,
        eWeldEnabled = 10,
        eWeldStart = 11,
        eWeldDistance = 12,
        eWeldClearance = 13,
        eWeldSegments = 14,
        eWeldSpread = 15,
        eWeldSpacing = 16,
        eWeldStretch = 17,
        eWeldShift = 18,
        eAdjustForGroup = 19,
        eGroupSizeScale = 20,
        eRadialScale = 21,
        eLodTreatAs = 22,
        eLodWeight = 23,
        eLodMeshIndex = 24,
        eMeshLodOffset = 25,
        eMeshLod = 26,
        eRedStyle = 27,
        eRedValue = 28,
        eGreenStyle = 29,
        eGreenValue = 30,
        eBlueStyle = 31,
        eBlueValue = 32,
        eHiddenGreen = 33,
        eWeldKeep = 34,
        eLockToParent = 35,
        eRenderMaterial = 36,
        eBakeMapsOnly = 37,
        eBakeNewMaterial = 38,
        eBakeResolution = 39,
        eWindApply = 40,
    };

    CBranchMeshNode();
    ~CBranchMeshNode() override;
    CBranchMeshNode(const CBranchMeshNode&) = delete;
    CBranchMeshNode& operator=(const CBranchMeshNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_branch_mesh_node.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Geometry", "Random Seeds:LOD", "Random Seeds:Vertex colors".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    bool IsBranchMeshKind() override { return true; }
    bool AcceptsChildGenerators() override { return true; }
    // The single material slot 0 ("Mesh:Material"): the auxiliary value the generator stores for the
    // drawn row, and the node's mesh override (0 none, -1 no mesh, any other value a mesh id).
    void SetSecondValueByRow(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nSlot) override;
    void SetSecondValue(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nSlot) override;
    bool IsSecondValueEmpty(int32_t nSlot) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property rows -----------------------------------------------------------------------------
    // Hidden: "Common:Number of children", the unused weld rows, "Vertex Color:Hidden Green:Value", and
    // every "Vertex Color:" row while the model computes no vertex colours.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // As the node rows, and no "Forces:" rows; "Mesh:Scale" and "Mesh:+ % of parent" are disabled on a
    // node that follows a branch (its size is the branch's).
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // "Gen" (generator edit mode only), "Mesh", "Weld", "Material", "Animation", "LOD".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // Changed node rows become edits, then each changed record's effect: "Mesh:Resolution:Mesh LOD offset"
    // rebuilds the geometry, "Dynamic LOD:Mesh index" nothing, every other row the whole node. The two
    // bake buttons bake the node's stitches.
    void Compute() override;
    bool HasRecordChangeEffects() const override;

    // ---- Compute pass ------------------------------------------------------------------------------
    // The place: the followed branch's start and start frame, else the node's own place on its parent
    // with its sink and the "Orientation:Rotate:" turns.
    void ComputeNode() override;
    // Material and mesh choice, scale and level 0: the mesh rigid or along the followed branch, or the
    // placeholder box without a mesh; then the surface table and the weld.
    void ComputeGeometry() override;
    // The node's edit of "Lightmap:Weight" goes (one undo step when there was one), then the children's.
    void ResetLightmapScalars() override;
    // The generator's "Lightmap:Weight" back to 1 with its "Max" parent and "Droop" profile curves.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    // "Dynamic LOD:Weight" with its node edit.
    float GetLodScale(int32_t nLod) override;
    // The LOD category of "Dynamic LOD:Treat as": Branches 0, Decorators 1, Leaves 2, Fronds 3, Meshes 8.
    int32_t GetLodStyle() override;
    // Allocates the further levels (nCount - 1 of them) and clears every removed flag.
    void SetLodCount(int32_t nCount) override;
    // Builds one further level; a culled level 1 sets the LOD positions level 0 shrinks to.
    void ComputeLod(int32_t nLod) override;

    // ---- Skins and queries -------------------------------------------------------------------------
    float GetSurfaceArea() override;
    // The largest extent of the bounding box (0 while it is unset).
    float GetLength() override;
    // Mesh and weld skin of a level that is not removed.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // Skin 0 is the mesh skin of a level, skin 1 its weld skin.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    bool SupportsVertexEdits() override { return true; }
    int32_t GetVertexEditSkinCount() override { return 1; }
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    // The colour of the mesh at a child's place (anchor < 0: the level-0 mesh where it is closest to the
    // child's point) or at an anchor.
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* pPoint = nullptr) override;
    // The wind block of vertex 0 of the level-0 mesh, or of an anchor's first corner.
    void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel) override;
    // The bone of the followed branch (or of the parent) at the node.
    int32_t FindSpinePointAt(float fPosition, uint32_t uiSeedId) override;
    // A quarter of the bounding box's smallest extent (0 while the box is unset): the parent radius of
    // the children on the mesh.
    float GetMeshAttachRadius() override;
    // A stroke drawn on the mesh starts at its base: fraction and angle 0, always found.
    bool FindSpinePositionNear(const EyeVec3& vPoint, float& rfFraction, float& rfAngle, int32_t& rnPart,
                               const EyeVec3& vFirstPlane, const EyeVec3& vSecondPlane,
                               const EyeVec3& vRayDirection) override;
    // The skeleton pass: along a followed branch each child hangs from that branch's bone at the point of
    // its spine nearest to the child's start (a stitch child from the bone at the branch's end); otherwise
    // every child gets the bone the node was given. Nothing below a hidden generator.
    void PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag) override;

    // ---- Children on the mesh ----------------------------------------------------------------------
    // A child at a random point of the mesh surface (anchor -1; fPercent and fAngle are the two random
    // values, the seed id the third) tested against the child generator's masks, or at a mesh anchor.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // While the mesh level has anchors, children are placed at them.
    bool ProvidesChildPlacements(size_t nCountSoFar) override;
    void GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                 uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors) override;
    // A mesh without a render material has not had its stitches baked in.
    bool HasNoAnchors() override { return m_nRenderMaterialId <= 0; }
    // The stitches on the mesh report its cut-away triangles (the weld's among them).
    void SetWeldCutCount(uint32_t uiCount) override { m_uiWeldCutCount = uiCount; }
    // Copies the "Mesh:Material" rows (material, mesh, weight) of one object into another that has none.
    void DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                bool bWithTexCoords) const override;
    // The given matrix taken into the node's frame: turned by its start frame, moved to its position.
    void GetSourceMeshFrame(EyeMatrix4& rmatFrame) override;

    // ---- Drawing and export ------------------------------------------------------------------------
    // Mesh and weld skin of a level into the generator's batches: kind 0 (swaying like a branch) or 15
    // (rigid) by "Wind:Apply", under the render material when there is one.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // Selected: the weld discs (red after a failure, cyan with the hints flag) and the vertex frames with
    // the normals flag; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // The mesh and the weld skin of the context's level as branch batches with their bone ids; in bake
    // mode only the level-0 mesh under the node's own material.
    void CollectExportBatches(CExportContext* pContext) override;
    // Bake mode (any mode but 0): the export batches are the level-0 mesh alone under the node's own
    // material.
    void SetStitchMode(int32_t nMode) override;
    // The material the mesh draws with: "Mesh:Render Material" when it has one, else "Mesh:Material"
    // (asked for the mesh's own collection, record 0).
    int32_t QueryIntValue(int32_t nWhich) override;
    int32_t GetReferenceRecord() override { return eMaterial; }
    void OnPropertyChanged(EyeProperty* pProperty) override;
    // The generator's two "Bake Stitch Tools:" buttons bake this node, the generator's first; a selected
    // generator of several meshes asks for one mesh at a time. A new material goes into the first row of
    // the generator's "Mesh:Render Material" (a row is added when there is none).
    void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                    const TGeneratorProperties& vGeneratorProperties) override;
    // The two "Bake Stitch Tools:" rows are buttons: on the generator (asked of the template, which belongs
    // to no generator, so they are known by their names) and on the node.
    bool IsStructuralProperty(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;

    // ---- Building ----------------------------------------------------------------------------------
    SBranchMeshLod* GetLevel(int32_t nLod);
    // Empties a level's skins and the missed-ray list.
    void ResetLod(SBranchMeshLod& rLevel);
    // The mesh scaled and turned by m_matMesh at the start position (mesh-edit slot nSlot, LOD value x).
    void BuildRigidMesh(SBranchMeshLod& rLevel, int32_t nSlot, float x);
    // The mesh bent along the followed branch's spine (LOD value x).
    void BuildFollowingMesh(SBranchMeshLod& rLevel, float x);
    // The mesh level for LOD value x.
    int32_t ChooseMeshLod(const SMeshInfo* pMesh, float x) const;
    // The triangle table of the placement skin, largest first.
    void BuildSurfaceTable();
    // The child generator's masks at a point of the placement surface (its interpolated normal and
    // texture coordinates), each mask drawing once from the stream after uiStream: height masks by the
    // mesh's own height and facing, UV-range and texture masks by the point's texture coordinates.
    bool PassesSurfaceMasks(CGenerator* pChild, const EyeVec3& vPosition, const EyeVec3& vNormal,
                            const EyeVec2& vUv, uint32_t uiStream);
    // A height mask (raw, before "Exclusive"): the point's height above the base plane through the start
    // along the mesh's third axis, moved by the fuzziness (r: the draw), within the mask's window of the
    // mesh's height range (or absolute heights), and the surface's facing, 0 along the axis to 1 against
    // it, within the slope window.
    bool PassesMaskHeight(const EyeVec3& vPosition, const EyeVec3& vNormal, const SAssetMask& rMask,
                          float r) const;
    // The debug frame of a mesh-aligned placement: the alignment vector and the frame's second and third
    // axes at the point, in place of the one before.
    void RecordAlignmentFrame(const EyeVec3& vPosition, const EyeVec3& vTarget, const EyeMatrix3& matFrame);
    // A random point of the placement surface: false when there is none or a mask rejects it. With bAlign
    // the child generator's mesh alignment rolls the frame.
    bool PlaceOnSurface(float a, float b, uint32_t c, bool bAlign, CGenerator* pChild, EyeVec3& rvPosition,
                        EyeMatrix3& rmatFrame);
    // Cuts the base band out of the level's mesh skin into its weld skin and snaps it onto the parent.
    void Weld(SBranchMeshLod& rLevel);
    // The frame and place of an anchor of the level-0 mesh; false when there is none.
    bool GetAnchorPoint(int32_t nAnchor, EyeVec3& rvPosition, EyeMatrix3& rmatFrame);
    bool GetValueBool(int32_t nRecord) const;
    // The nearest branch at or above the parent; none when the chain first reaches a branch mesh, a
    // target or the root.
    CNode* FindFollowedBranch() const;
    // The spine the mesh follows (null without a followed branch).
    const std::vector<SSpinePoint>* GetFollowedSpine() const;
    const SMeshInfo* GetMeshInfo() const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nAuxiliaryValue = 0;
    int32_t m_nMeshOverride = 0;
    uint32_t m_auiSeeds[c_nSeedCount] = {};

    SBranchMeshLod m_sLod0;
    std::vector<std::unique_ptr<SBranchMeshLod>> m_vLods;
    // Copy of the level-0 mesh skin before the weld: the surface children are placed on.
    CSkin m_cPlacementSkin;
    std::vector<SBranchMeshTriangle> m_vTriangles;
    float m_fMeshScale = 1.0f;
    int32_t m_nMaterialId = -1;
    int32_t m_nRenderMaterialId = -1;
    int32_t m_nMeshId = -1;
    CNode* m_pFollowedBranch = nullptr;
    float m_fMinHeight = 0.0f;
    float m_fMaxHeight = 0.0f;
    float m_fDeformStart = 0.0f;
    float m_fGroupSizeFactor = 1.0f;
    EyeMatrix3 m_matMesh;

    // Weld state of the latest weld.
    EyeVec3 m_vWeldStart;
    EyeVec3 m_vWeldEnd;
    EyeVec3 m_vStartRingCentre;
    EyeVec3 m_vEndRingCentre;
    float m_fClearanceRadius = 0.0f;
    uint32_t m_uiWeldCutCount = 0;
    // Two points per ray that found no parent surface: its origin and origin + direction.
    std::vector<EyeVec3> m_vMissedRays;

    // The latest mesh-aligned placement's frame (children are placed on several threads).
    SDebugGeometry m_sDebug;
    std::mutex m_mtxDebug;

    bool m_bHasAnchors = false;
    bool m_bWeldComputed = false;
    bool m_bWeldFailed = false;
    bool m_bBakeMode = false;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetBranchMeshPropertyRecords();
