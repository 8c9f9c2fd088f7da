#pragma once
// CMeshDetailNode: mesh assets merged into the surface of the parent, node kind "MeshDetail". A mesh
// detail takes its mesh, scale, rotation, attachment and blending settings from the kind's records below.
//
// The CNode operations the kind answers itself are marked override under their CNode names.

#include "generators/common/AttachedMesh.h"
#include "model/geometry/Skin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SMeshData;
struct SMeshInfo;

// The geometry of one level of detail: the mesh skin, the interior strips under its blend band and
// the removed flag (a removed level is neither drawn, uploaded nor exported).
struct SMeshDetailLod
{
    CSkin m_cMesh;
    CSkin m_cStrips;
    bool m_bRemoved = false;
};

// Packed RGBA8 blend of three colours (red in the lowest byte), each channel rounded: c1 x w1 + c2 x w2
// + c3 x (1 - w1 - w2).
uint32_t InterpolatePackedColor(uint32_t uiC1, uint32_t uiC2, uint32_t uiC3, float fW1, float fW2);

// A box of edge s standing on the frame's third axis at vPosition (-s/2..s/2 along the first two rows,
// 0..s along the third): 24 white vertices, four per face, and 36 triangle indices; rBounds is reset and
// grown by every position.
void MakePlaceholderBox(CSkin& rSkin, float s, const EyeVec3& vPosition, const EyeMatrix3& matFrame,
                        EyeBounds& rBounds);

// The level of a mesh asset a mesh detail draws: for the LOD curve value y, the resolution profile r at 0
// and the integer offset o; lowered past levels without vertices. -1 without levels.
int32_t ChooseMeshDetailLevel(const SMeshInfo& rMesh, float y, float r, int32_t o);

class CMeshDetailNode : public CAttachedMeshNode
{
  public:
    static constexpr int32_t c_nRecordCount = 20;
    static constexpr int32_t c_nSeedCount = 2;

    enum ERecord : int32_t
    {
        eUseActualSize = 0,
        eScaleAbsolute = 1,
        eScaleOfParent = 2,
        eMeshLodOffset = 3,
        eResolution = 4,
        eRotationX = 5,
        eRotationY = 6,
        eRotationZ = 7,
        eAttachStyle = 8,
        eEdgesSource = 9,
        eAttachOffset = 10,
        eMaterial = 11,
        eLodWeight = 12,
        eLodMeshIndex = 13,
        eBlendNormals = 14,
        eBlendVertexDistance = 15,
        eBlendStripShift = 16,
        eBlendFlatten = 17,
        eBlendVertexStyle = 18,
        eBlendVertexOffset = 19,
    };

    CMeshDetailNode();
    ~CMeshDetailNode() override;
    CMeshDetailNode(const CMeshDetailNode&) = delete;
    CMeshDetailNode& operator=(const CMeshDetailNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_mesh_detail_node.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Geometry", "Random Seeds:LOD".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    // Mesh details carry no children.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // The single material slot 0 ("Mesh:Material"): the auxiliary value the generator stores for the
    // drawn row, and the node's mesh override (0 none, -1 no mesh, any other value a mesh id).
    void SetSecondValueByRow(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nSlot) override;
    void SetSecondValue(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nSlot) override;
    bool IsSecondValueEmpty(int32_t nSlot) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property rows -----------------------------------------------------------------------------
    // Node rows: "Common:Number of children" is hidden.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // Generator rows: "Forces:" rows are hidden.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // "Gen" (generator edit mode only), "Mesh", "Orientation", "Blend", "Material", "LOD".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;

    // ---- Compute pass and levels of detail -----------------------------------------------------------
    // Stores changed node rows as edits (CNode::Compute), then applies each changed record's own effect:
    // "Mesh:Mesh LOD offset" rebuilds the geometry, "Dynamic LOD:Mesh index" nothing, every other row the
    // whole node.
    void Compute() override;
    bool HasRecordChangeEffects() const override;
    // "Dynamic LOD:Weight" with its node edit.
    float GetLodScale(int32_t nLod) override;
    // Small attached geometry: the model thins mesh details out by its decorations.
    int32_t GetLodStyle() override;

    // ---- Geometry ------------------------------------------------------------------------------------
    // Material and mesh choice, the place on the parent snapped to its surface along the frame's up axis,
    // and the user's rotations (fractions of a turn).
    void ComputeNode() override;
    // Level 0: the mesh (or the placeholder box without one), sunk into the parent and blended.
    void ComputeGeometry() override;
    // Allocates the lower levels (nCount - 1 of them) and clears every removed flag.
    void SetLodCount(int32_t nCount) override;
    // Builds one lower level and sets its LOD positions; a level the detail leaves shrinks level 0 into
    // its place when it is level 1.
    void ComputeLod(int32_t nLod) override;
    float GetSurfaceArea() override;
    // The snap and the sinking read the parent's surface: a rebuilt parent skin places the detail again.
    bool ReadsParentSkinAtPlacement() override { return true; }
    // Mesh and strip skin of a level that is not removed.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // Skin 0 is the mesh skin of a level; there is no other.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    bool SupportsVertexEdits() override { return true; }
    int32_t GetVertexEditSkinCount() override { return 1; }
    // "Main", else "Error".
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    // The mesh skin (blend geometry when the last build blended vertex alpha) and the strip skin of a
    // level into the generator's batches, tag 11; the node is marked uploaded.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // With draw flag 0x100, the edges of a selected mesh detail; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // The mesh skin of the context's level as one branch batch, part 1; the strips are not exported.
    void CollectExportBatches(CExportContext* pContext) override;

    // The geometry of a level: 0 the node's own, further ones from SetLodCount; null outside.
    SMeshDetailLod* GetLevel(int32_t nLod);
    // Empties and removes every level: the detail shows, uploads and exports nothing until its next
    // placement.
    void DiscardLevels();
    // Fills the mesh and strip skin of a level from the mesh asset at LOD value x.
    void BuildMeshLod(SMeshDetailLod& rLevel, int32_t nLod, float x);
    // Sinks the mesh skin into the parent until its edges are hidden and blends the vertices near the
    // surface into it (normals, vertex alpha, flattening, the parent's wind and colour).
    void AttachAndBlend(int32_t nStyle, const SMeshData& rSource, CSkin& rMesh, float fNormalDistance,
                        float fVertexDistance, float fFlatten, float fOffset);
    // The triangles of the blend band, copied and pushed along the direction from the place.
    void BuildInteriorStrips(const CSkin& rMesh, CSkin& rStrips);

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nAuxiliaryValue = 0;
    int32_t m_nMeshOverride = 0;
    uint32_t m_auiSeeds[c_nSeedCount] = {};

    // ---- Geometry state ------------------------------------------------------------------------------
    SMeshDetailLod m_sLod0;
    std::vector<std::unique_ptr<SMeshDetailLod>> m_vLods;
    int32_t m_nMaterial = 0;
    int32_t m_nMesh = 0;
    // The place on the parent before the snap to its surface.
    EyeVec3 m_vPlacement;
    float m_fMeshScale = 0.0f;
    // The last build blended vertex alpha: the mesh skin draws as blend geometry.
    bool m_bVertexBlend = false;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetMeshDetailPropertyRecords();
