#pragma once
// CDecalNode: decals, node kind "Decal". A decal lays a small mesh (a cut-out mesh of its material, or
// the fallback grid "/../app_data/grid.obj") flat onto its parent's surface: placed where the node's up
// axis meets the surface, spun about that axis by "Decal:Rotation", and every vertex then dropped onto
// the surface along the placement's down direction, lifted by "Decal:Offset" and displaced by the
// material's height map.
//
// The CNode operations the kind answers itself are marked override under their CNode names.

#include "generators/common/AttachedMesh.h"
#include "model/geometry/Skin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SMeshInfo;

// The geometry of one level of detail: the decal mesh in model coordinates and the removed flag (a
// removed level is neither drawn, uploaded nor exported).
struct SDecalLod
{
    CSkin m_cSkin;
    bool m_bRemoved = false;
};

// The mesh level a decal (or a mesh detail) draws for the LOD curve value y, the resolution profile r
// at 0 and the integer offset o. With a mesh: -2 when r <= 0 and the generator's parent rows are
// hidden (bParentsHidden) for a mesh whose level count is not 3; otherwise the mesh's level, lowered
// past empty levels. Without a mesh: the level 0..2 of a three-level mesh.
int32_t ChooseDecalMeshLevel(const SMeshInfo* pMesh, float y, float r, int32_t o, bool bParentsHidden);

class CDecalNode : public CAttachedMeshNode
{
  public:
    static constexpr int32_t c_nRecordCount = 12;
    static constexpr int32_t c_nSeedCount = 2;

    enum ERecord : int32_t
    {
        eUseActualSize = 0,
        eScaleAbsolute = 1,
        eScaleOfParent = 2,
        eMeshLodOffset = 3,
        eResolution = 4,
        eOrientation = 5,
        eOffset = 6,
        eHeightAmount = 7,
        eHeightZero = 8,
        eMaterial = 9,
        eLodWeight = 10,
        eLodMeshIndex = 11,
    };

    CDecalNode();
    ~CDecalNode() override;
    CDecalNode(const CDecalNode&) = delete;
    CDecalNode& operator=(const CDecalNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_decal_node.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Geometry", "Random Seeds:LOD".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    // Decals carry no children.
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
    // A decal placed at its parent's end is placed there.
    bool PlacesItselfAtParentEnd() override { return true; }

    // ---- Property rows -----------------------------------------------------------------------------
    // Node rows: "Common:Number of children" is hidden.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // Generator rows: "Forces:" rows are hidden.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // "Gen" (generator edit mode only), "Mesh", "Decal", "Material", "LOD".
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
    // Small attached geometry.
    int32_t GetLodStyle() override;

    // ---- Geometry ------------------------------------------------------------------------------------
    // Material and mesh choice, the place on the parent snapped to its surface along the frame's up axis,
    // and the turn that stands the mesh's thin axis along it, spun by "Decal:Rotation".
    void ComputeNode() override;
    // Level 0: the decal mesh projected onto the parent (or the placeholder box without a mesh).
    void ComputeGeometry() override;
    // Allocates the lower levels (nCount - 1 of them) and clears every removed flag.
    void SetLodCount(int32_t nCount) override;
    // Builds one lower level and sets its LOD positions; a level the decal leaves shrinks level 0 into
    // its place when it is level 1.
    void ComputeLod(int32_t nLod) override;
    float GetSurfaceArea() override { return 1.0f; }
    // The snap and the projection read the parent's surface: a rebuilt parent skin places the decal again.
    bool ReadsParentSkinAtPlacement() override { return true; }
    // The skin of a level that is not removed.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // Skin 0 is the decal skin of a level; there is no other.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    bool SupportsVertexEdits() override { return true; }
    int32_t GetVertexEditSkinCount() override { return 1; }
    // "Main", else "Error".
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    // The skin of a level into the generator's batches, render kind 0, tag 9; the node is marked uploaded.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // With draw flag 0x100, the edges of a selected decal; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // The skin of the context's level as one branch batch, part 1.
    void CollectExportBatches(CExportContext* pContext) override;
    // The generator's collections, then the children's.
    void CollectCollections(std::vector<int32_t>& vCollections) override;

    // Turns the start frame so that its second axis is the outward normal of the surface node's face at the
    // start position (the side its vertex normals give), its first axis kept in the surface as far as it
    // goes. False when the start position is off that surface (a spot on a part of a branch mesh its weld
    // has cut away) or no face is there.
    bool AlignFrameToSurfaceNormal();
    // The geometry of a level: 0 the node's own, further ones from SetLodCount; null outside.
    SDecalLod* GetLevel(int32_t nLod);
    // Fills the skin of one level from the mesh asset (or the fallback grid) at LOD value x and projects
    // it onto the parent.
    void BuildDecalMesh(SDecalLod& rLevel, int32_t nLod, float x);
    // Drops every vertex of the skin onto the parent's surface along the placement's down direction,
    // lifts it by the offset and displaces it by the material's height map.
    void ConformToSurface(CSkin& rSkin);
    // The mesh level to use for the LOD curve value y (ChooseDecalMeshLevel with the generator's
    // resolution at 0 and the node's mesh LOD offset).
    int32_t ChooseMeshLod(const SMeshInfo* pMesh, float y) const;
    // The node that owns the surface the decal lies on (the parent's spine owner), null without one.
    CNode* GetSurfaceNode() const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nAuxiliaryValue = 0;
    int32_t m_nMeshOverride = 0;
    SDecalLod m_sLod0;
    std::vector<std::unique_ptr<SDecalLod>> m_vLods;
    uint32_t m_auiSeeds[c_nSeedCount] = {};
    // -9: no material passed the season test.
    int32_t m_nMaterial = -1;
    // 0 or -1: no mesh.
    int32_t m_nMesh = -1;
    float m_fMeshScale = 0.0f;
    // The frame after the snap, before the user's rotation: the projection looks down its up axis.
    EyeMatrix3 m_matPlacement;
    // The place on the parent before the snap to its surface.
    EyeVec3 m_vPlacement;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetDecalPropertyRecords();
