#pragma once
// CKnotNode: knot holes on the surface of the parent, node kind "Knot". A knot is made of three parts,
// the outer bulge rising out of the parent surface, the inner slope from its rim into the hole and the
// core closing the hole; each part takes its size, shape, noise, texture and ring settings from the
// kind's records below.
//
// The CNode operations the kind answers itself are marked override under their CNode names.

#include "model/graph/Node.h"

#include <cstdint>
#include <string>
#include <vector>

class CKnotNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 43;
    static constexpr int32_t c_nSeedCount = 2;
    // Material list slots: slot 0 belongs to "Material:Inner", slot 1 to "Material:Core".
    static constexpr int32_t c_nMaterialSlotCount = 2;

    enum ERecord : int32_t
    {
        eMaterialInner = 0,
        eMaterialCore = 1,
        eOuterSize = 2,
        eOuterOffset = 3,
        eOuterScale = 4,
        eOuterLip = 5,
        eOuterRotation = 6,
        eOuterNoiseShapeAmount = 7,
        eOuterNoiseShapeScale = 8,
        eOuterNoiseOffsetAmount = 9,
        eOuterNoiseOffsetScale = 10,
        eOuterNoiseSeed = 11,
        eInnerSize = 12,
        eInnerScale = 13,
        eInnerCurvature = 14,
        eInnerOverlap = 15,
        eInnerUvStyle = 16,
        eInnerUvScale = 17,
        eInnerUvU = 18,
        eInnerUvV = 19,
        eInnerNoiseShapeAmount = 20,
        eInnerNoiseShapeScale = 21,
        eCoreSize = 22,
        eCoreOffset = 23,
        eCoreUvStyle = 24,
        eCoreUvScale = 25,
        eCoreUvU = 26,
        eCoreUvV = 27,
        eCoreNoiseShapeAmount = 28,
        eCoreNoiseShapeScale = 29,
        eCoreNoiseOffsetAmount = 30,
        eCoreNoiseOffsetScale = 31,
        eRingsOuter = 32,
        eRingsInner = 33,
        eRingsCore = 34,
        eSlices = 35,
        eResolution = 36,
        eLodWeight = 37,
        eLodSliceSegments = 38,
        eLodRingSegments = 39,
        eLightmapOuter = 40,
        eLightmapInner = 41,
        eLightmapCore = 42,
    };

    CKnotNode();
    ~CKnotNode() override;
    CKnotNode(const CKnotNode&) = delete;
    CKnotNode& operator=(const CKnotNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_knot.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Geometry", "Random Seeds:LOD".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    // Knots carry no children.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // The UV patch of the row the generator drew for a material slot (-10 for none) and the node-level
    // override of a slot (0 for none); slots other than 0 and 1 keep nothing.
    void SetSecondValueByRow(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nSlot) override;
    void SetSecondValue(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nSlot) override;
    bool IsSecondValueEmpty(int32_t nSlot) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property rows -----------------------------------------------------------------------------
    // Node rows: "Common:Number of children", "Forces:" rows and "Segments:Resolution" are hidden.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    bool ShowsProperty(EyeProperty* pProperty) override;
    // Generator rows: "Forces:" rows and the resolution curve are hidden.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // "Gen" (generator edit mode only), "Geometry", "Outer", "Inner", "Core", "Segments", "Material", "LOD".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // Clears the edits of the three lightmap weights (one undo step when any was edited), then the
    // children's.
    void ResetLightmapScalars() override;
    // The generator's three lightmap weights: Values 1, 0 and 0.25 with a "Max" parent curve.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;

    // ---- Compute pass and levels of detail -----------------------------------------------------------
    // Stores changed node rows as edits (CNode::Compute), then applies each changed record's own effect:
    // shape, noise and segment rows rebuild the geometry, the material, UV style, seed, resolution, weight
    // and lightmap rows the whole node, the two LOD segment profiles nothing.
    void Compute() override;
    bool HasRecordChangeEffects() const override;
    // Small attached geometry: the model thins knots out by its decorations.
    int32_t GetLodStyle() override;
    // "Dynamic LOD:Weight" with its node edit.
    float GetLodScale(int32_t nLod) override;

    // ---- Values --------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_anRecordExtras[c_nMaterialSlotCount] = {};
    int32_t m_anRecordExtraOverrides[c_nMaterialSlotCount] = {};
    uint32_t m_auiSeeds[c_nSeedCount] = {};
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetKnotPropertyRecords();
