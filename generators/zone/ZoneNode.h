#pragma once
// CZoneNode: an area on each node of the parent generator in which child generators grow, node kind
// "Zone". Without meshes a zone is a disc of a given radius, shown as an outline (a ring and a filled
// disc); with "Meshes:Enable" it carries a mesh asset of the model's library, scaled and oriented in the
// zone frame, and its children are placed on the mesh surface under the growth settings (surface
// adhesion, sinking, the node's forces), optionally kept to the parts the child generator's masks allow.
//
// The CNode operations the kind answers itself are marked override under their CNode names.

#include "model/geometry/Skin.h"
#include "model/graph/Node.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct SAssetMask;
struct SManipulator;
struct SSkinVertex;

// One triangle of the zone mesh that children may be placed on: the position of its first corner in
// the mesh skin's index list, how well it faces the node's forces (plus its relative area with "Area
// influence"), and its area.
struct SZoneTriangle
{
    uint32_t m_uiFirstIndex = 0;
    float m_fWeight = 0.0f;
    float m_fArea = 0.0f;
};

// The triangles that pass one list of masks, with the masks found for the list's ids.
struct SZoneMaskedTriangles
{
    std::vector<const SAssetMask*> m_vMasks;
    std::vector<SZoneTriangle> m_vTriangles;
};

class CZoneNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 34;
    static constexpr int32_t c_nSeedCount = 3;
    static constexpr int32_t c_nManipulatorCount = 6;

    enum ERecord : int32_t
    {
        eMeshSize = 0,
        eUseActualSize = 1,
        eAlignment = 2,
        eHang = 3,
        eUpRotation = 4,
        eOutRotation = 5,
        eRightRotation = 6,
        eMaxDistance = 7,
        eMinDistance = 8,
        eExponent = 9,
        eDistance = 10,
        eAngle = 11,
        eMeshEnable = 12,
        eIncludeInModel = 13,
        eMeshes = 14,
        eAoOffset = 15,
        eAoContrast = 16,
        eAoMin = 17,
        eAoMax = 18,
        eRadius = 19,
        eForceInfluence = 20,
        eIterationScale = 21,
        eAdaptToMasks = 22,
        eSurfaceAdhesion = 23,
        eConstantSink = 24,
        eSlopeSink = 25,
        eMeshLod = 26,
        eApplyWind = 27,
        eAreaInfluence = 28,
        ePlaceAtOrigin = 29,
        eLightmapWeight = 30,
        eFanOut = 31,
        eAlignAmount = 32,
        eAlignStyle = 33,
    };

    CZoneNode();
    ~CZoneNode() override;
    CZoneNode(const CZoneNode&) = delete;
    CZoneNode& operator=(const CZoneNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "generator_zone_mesh.tga" while the generator's "Meshes:Enable" is on, else "generator_zone.tga".
    EyeTexture* GetIconTexture() override;
    EyeTexture* GetIconTexture(CGenerator* pGenerator) override;
    // "Random Seeds:Placement", "Random Seeds:Skin", "Random Seeds:Level of detail".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    // Slot 0: the mesh the generator drew for the node from "Meshes:Meshes" (ByRow) and the user's
    // override of it ("AltOffset", 0 none).
    void SetSecondValueByRow(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nSlot) override;
    void SetSecondValue(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nSlot) override;
    bool IsSecondValueEmpty(int32_t nSlot) override;

    // ---- Kind answers --------------------------------------------------------------------------------
    // Zones are drawn in the model's late pass and stay out of the selection outline.
    bool IsRootOrZoneKind() override { return true; }
    // "Meshes:Meshes" takes dropped meshes even while it is hidden.
    bool IsZoneKind() override { return true; }
    bool AcceptsChildGenerators() override { return true; }
    // Dropped meshes switch "Meshes:Enable" on; a mesh set into one row switches "Meshes:Include in
    // model" on.
    void OnGeometryListChanged(const TGeneratorProperties& vGeneratorProperties) override;
    void OnMaterialListChanged(const TGeneratorProperties& vGeneratorProperties) override;
    // The square root of the zone's area.
    float GetLength() override;
    // With meshes: the mean size measure of the generator's nodes (0 without nodes); without: the square
    // root of 2 pi r^2 for the generator's "Placement:Radius" r.
    float GetNominalLength(CGenerator* pGenerator) override;
    // 1 plus the amount by which "Placement:Max distance" exceeds "Placement:Min distance".
    float GetPlacementMultiplier() override;
    int32_t GetLodStyle() override { return 5; }
    // No bend gizmos.
    int32_t GetShaderKind() override { return 0; }
    // An outline zone has an anchor object while selected.
    bool UsesAnchorHandles() override { return !m_bMeshMode; }
    // The resolved mesh id of the node: the override, else the generated mesh.
    int32_t GetMaterialSetIndex(int32_t nList) override;
    int32_t GetCardShape() override { return eMeshes; }
    int32_t GetForceAlignMode() override;
    float GetForceAlignStrength() override;
    // A zone needs no skin to be selected.
    bool IsSelectable(bool bWithAncestors) override;
    void CollectCollections(std::vector<int32_t>& vCollections) override;
    // The parent's answer at the same place.
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* pPoint = nullptr) override;
    // The ray against the LOD-0 mesh skin (mesh mode only); a hit farther than 20 x fAccept is no hit.
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                      float fHintDistance) override;
    // Drops the masked triangle lists, then asks the children.
    void RefreshChildData() override;
    void CollectWorldBuilding(SWorldBuildingData& rData, int32_t nNameSource,
                              const std::string& strFolder) override;

    // ---- Property rows and persistence ---------------------------------------------------------------
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // "Gen" (generator edit mode only), "Placement", "Skin", "Lighting", "LOD", "Wind".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    void ResetLightmapScalars() override;
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    void Compute() override;
    bool HasRecordChangeEffects() const override { return true; }
    // The base record, then "AltOffset" and, in mesh mode, the LOD mesh skins.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Compute and placement -----------------------------------------------------------------------
    void ComputeNode() override;
    // Sets the skin flag in mesh mode with "Meshes:Include in model".
    void ComputeGeometry() override;
    // Records the largest and smallest "Meshes:Size" of the generator.
    void PrepareGeneratorPass(CGenerator* pGenerator,
                              const TGeneratorProperties& vGeneratorProperties) override;
    // A child's place: on the zone mesh (mesh mode, bFlag set) or on the disc.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // The point-on-node query of fin and knot children.
    bool PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame,
                        EyeVec3& rvMotion) override;
    // The largest and smallest "Meshes:Size" the generator can give; null (with an internal error)
    // for a generator that was never prepared.
    const std::pair<float, float>* GetLodBasis(const CGenerator* pGenerator);

    void ComputeZoneFrame();
    void BuildTriangleList();
    bool PlaceOnMesh(float a, float b, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, uint32_t uiSeed,
                     CGenerator* pChildGenerator);
    void BuildMaskedTriangleList(const std::vector<int32_t>& vMaskIds, SZoneMaskedTriangles& rRecord);
    // One mask at a point (pnClass null: a random draw from *puiStream when given) or classifying a
    // vertex (pnClass: 0 above the band, 1 below, 2 inside).
    bool TestMask(const SSkinVertex& rVertex, const EyeVec3& vAxis, const SAssetMask& rMask, int32_t* pnClass,
                  uint32_t* puiStream, bool bAnchor) const;
    bool TestHeightSlopeMask(const SSkinVertex& rVertex, const EyeVec3& vAxis, const SAssetMask& rMask,
                             int32_t* pnClass, uint32_t* puiStream, bool bAnchor) const;

    // ---- Geometry, drawing, handles and export -------------------------------------------------------
    void BuildOutlineSkins();
    void BuildMeshSkin();
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // Out, right and up rotation dials at the start, X, Y and Z offset arrows.
    void AddManipulators(std::vector<void*>& vManipulators) override;
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    void FillManipulators(std::vector<SManipulator>& vList);
    // The mesh skin of the context's level as a "Meshes" batch (mesh mode with "Include in model").
    void CollectExportBatches(CExportContext* pContext) override;

    // ---- Values --------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const { return m_aNodeValues[nRecord].GetFloat(m_vEdits); }
    bool GetValueBool(int32_t nRecord) const { return m_aNodeValues[nRecord].GetBool(m_vEdits); }
    // The mesh asset id: ResolveIntOverride of the generated mesh and AltOffset.
    int32_t GetMeshId() const;
    // The packed colour of zone vertices (blue in the Lumberyard wind mode, else white).
    uint32_t GetZoneColor() const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nGeneratedMesh = 0;
    int32_t m_nAltOffset = 0;
    uint32_t m_auiSeeds[c_nSeedCount] = {};
    EyeVec3 m_vCentre;
    float m_fRadius = 0.0f;
    float m_fArea = 0.0f;
    std::vector<CSkin> m_vMeshSkins;
    float m_fMeshMinZ = 0.0f;
    float m_fMeshMaxZ = 0.0f;
    std::vector<SZoneTriangle> m_vTriangles;
    std::map<std::vector<uint32_t>, SZoneMaskedTriangles> m_mapMaskedTriangles;
    std::map<const CGenerator*, std::pair<float, float>> m_mapLodBasis;
    float m_afPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    CSkin m_cRingSkin;
    CSkin m_cDiscSkin;
    bool m_bMeshMode = false;
    bool m_bMeshIsCollection = false;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetZonePropertyRecords();
