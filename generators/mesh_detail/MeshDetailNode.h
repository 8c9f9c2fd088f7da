#pragma once
// CMeshDetailNode: mesh assets merged into the surface of the parent, node kind "MeshDetail". A mesh
// detail takes its mesh, scale, rotation, attachment and blending settings from the kind's records below.
//
// The CNode operations the kind answers itself are marked override under their CNode names.

#include "model/graph/Node.h"

#include <cstdint>
#include <string>
#include <vector>

class CMeshDetailNode : public CNode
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
    bool ShowsProperty(EyeProperty* pProperty) override;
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

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nAuxiliaryValue = 0;
    int32_t m_nMeshOverride = 0;
    uint32_t m_auiSeeds[c_nSeedCount] = {};
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetMeshDetailPropertyRecords();
