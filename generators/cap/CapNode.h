#pragma once
// CCapNode: branch end caps, node kind "Cap". A cap has no placement of its own: it reads the last
// point of its parent branch's spine and the parent's last ring of skin vertices and builds, per level
// of detail, a surface (a disc of concentric rings closing the ring, lifted along the branch axis by
// offset, slope and displacement) and a lip (rows leading from the branch ring up to the surface rim).
// When the parent feeds a subdivision cage, both meshes are handed to the cage as quad records.
//
// The CNode operations the kind answers itself are marked override under their CNode names; the kind's
// own steps (surface, frames, lip, spread, cage hand-over) are plain members.

#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One corner of a quad handed to a subdivision cage.
class CBranchNode;
struct SManipulator;

struct SCageSourceCorner
{
    EyeVec3 m_vPosition;
    // Not written by the cap.
    float m_afUnused[6] = {};
    EyeVec3 m_vZeroA;
    EyeVec3 m_vZeroB;
    float m_fZero = 0.0f;
    EyeVec2 m_vTexCoords;
    // Words 2 of the first, 1 of the second, 0 and 3 of the third branch-wind vector.
    float m_afWind[4] = {};
    float m_fUnused = 0.0f;
};

// One quad a cap hands to the cage it feeds: the cap, which skin (0 lip, 1 surface), two flag bytes
// (both 1) and the four corners in index order.
struct SCageSourceQuad
{
    CNode* m_pNode = nullptr;
    int32_t m_nSkin = 0;
    uint8_t m_aFlags[2] = {1, 1};
    SCageSourceCorner m_aCorners[4];
};

// The cage kind's intake of a node that holds cage-source quads; the cage kind sets it when it is built.
// While it is null the quads stay with the node (GetPrepassSpine) and nothing is registered.
using TCageSourceIntake = void (*)(CNode* pCage, CNode* pSource);
extern TCageSourceIntake g_pfnAddCageSource;

// One level of detail of a cap: the surface and the lip, the empty flag and, when the lip was cut at
// whole texture coordinates, the tiles that stand for it.
struct SCapLod
{
    CSkin m_cSurface;
    CSkin m_cLip;
    // Bit 0: this level has no cap.
    uint8_t m_uFlags = 0;
    std::vector<std::unique_ptr<CSkin>> m_vLipTiles;

    bool IsEmpty() const { return (m_uFlags & 1u) != 0; }
    void SetEmpty(bool bEmpty)
    {
        m_uFlags = static_cast<uint8_t>(bEmpty ? (m_uFlags | 1u) : (m_uFlags & ~1u));
    }
};

// One ring of the surface while it is built: its vertices (indices into the surface skin) and one
// displacement sample per vertex.
struct SCapRing
{
    std::vector<uint32_t> m_vVertices;
    std::vector<float> m_vSamples;
};

class CCapNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 23;
    static constexpr int32_t c_nSeedCount = 3;

    enum ERecord : int32_t
    {
        eMaterial = 0,
        eAngle = 1,
        eScale = 2,
        eOffset = 3,
        eSlope = 4,
        eSpread = 5,
        eLipThickness = 6,
        eLipHeight = 7,
        eRings = 8,
        eLipSegments = 9,
        eDisplacementSource = 10,
        eDisplacementAmount = 11,
        eDisplacementU = 12,
        eDisplacementV = 13,
        eDisplacementTile = 14,
        eDisplacementAngle = 15,
        eLodWeight = 16,
        eLodRingSegments = 17,
        eLodLipSegments = 18,
        eLightmapBranchWeight = 19,
        eLightmapCapWeight = 20,
        eRingsResolution = 21,
        eLipResolution = 22,
    };

    CCapNode();
    ~CCapNode() override;
    CCapNode(const CCapNode&) = delete;
    CCapNode& operator=(const CCapNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_cap.tga", loaded once.
    EyeTexture* GetIconTexture() override;
    // "Random Seeds:Geometry", "Random Seeds:Displacement", "Random Seeds:LOD".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    // Exactly one cap per parent, placed at the parent's spine end.
    bool IsOnePerParent() override;
    bool IsCapKind() override;
    // Caps sit on their parent's spine end: children cannot attach to a cap.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // Hides "Forces:" rows and the two resolution curves of the generator.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // The chosen row's UV patch (list value) and the second list value.
    void SetSecondValueByRow(int32_t nRow, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nRow) override;
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property rows -----------------------------------------------------------------------------
    // Node rows: "Common:Number of children" and the two resolution curves are hidden.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // "Gen" (generator edit mode only), "Geometry", "Displacement", "Material", "Segments", "LOD".
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // Clears the edits of both lightmap weights (one undo step when either was edited), then the children.
    void ResetLightmapScalars() override;
    // The generator's two lightmap weights: Value 0 and a "Max" parent curve.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;

    // ---- Compute pass -------------------------------------------------------------------------------
    // Stores changed node rows as edits (CNode::Compute), then applies each changed record's own effect:
    // the segment, shape and displacement rows rebuild only the geometry, the material, weight and
    // lightmap rows the whole node, the two LOD segment profiles nothing.
    void Compute() override;
    bool HasRecordChangeEffects() const override;
    // Valid position always; mirrored like the parent, and always for the parent's separate spine (-5);
    // without a parent the mirrored state stays as it is.
    void ComputeNode() override;
    // LOD 0: surface, lip, spread, finish, bounds, cage hand-over.
    void ComputeGeometry() override;
    // The cap generator computes before the tree walk when its caps feed a cage: node, then geometry.
    void ComputePrepass(int32_t nPass) override;
    bool AsksNodesForPrepass() override;
    // The parent's answers (false without a parent).
    bool NeedsPrepass() override;
    bool HasPrepassResult() override;
    // The parent's block; the default block without a parent.
    void GetPrepassWind(SBranchWindBlock& rBlock) override;
    // The cap's geometry carries the wind levels of the branch it closes.
    int32_t GetWindLevel() override;
    // The cage-source list (std::vector<SCageSourceQuad>*).
    void* GetPrepassSpine() override;
    // The skins a subdivision cage writes the cap's surface into: level 0's lip (0) and surface (1).
    void CollectPrepassGeometry(std::vector<CSkin*>& vSkins) override;

    // ---- Levels of detail, GPU batches and export ----------------------------------------------------
    // Caps follow their parent branch at every level (never ranked away on their own).
    int32_t GetLodStyle() override;
    // π r² of the parent's end radius.
    float GetSurfaceArea() override;
    // "Dynamic LOD:Weight".
    float GetLodScale(int32_t nLod) override;
    void SetLodCount(int32_t nCount) override;
    void ComputeLod(int32_t nLod) override;
    // The surface, then the lip of a level: LOD 0 whatever the cap's state (the LOD ranking weighs it),
    // a further level only when it is shown.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    // The skins of a row for the batch lists; nothing of a culled, deleted or rejected node.
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // Index 0 the LOD 0 lip, 1 the LOD 0 surface.
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;
    // Surface as geometry kind 4 with the cap material, lip (or tiles) as kind 0 with the lip material.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // Lip batches (type "Branches") and a surface batch (type "Caps") of the context's level.
    void CollectExportBatches(CExportContext* pContext) override;

    // The start point of a selected cap (size 8, orange) and, with draw flag 0x100, the vertex frames of
    // both meshes of the level, a quarter of the end radius long; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;

    // ---- Manipulators ----------------------------------------------------------------------------------
    static constexpr int32_t c_nManipulatorCount = 7;
    // Records the node's first manipulator index and makes room for its seven dials.
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // Writes the seven dials (angle, slope twice, displacement, offset, lip thickness and height) from the
    // node's first manipulator index on, as far as the list reaches, around the parent's last spine point
    // moved along the spine by the cap's offset; nothing without the parent's spine.
    void BuildManipulators(std::vector<SManipulator>& vList, void* pView);

    // ---- The kind's own steps ------------------------------------------------------------------------
    // The level of a pair: 0 the node's own, further ones from SetLodCount; null outside.
    SCapLod* GetLevel(int32_t nLod);
    // The parent's spine and skin of a level; false when the parent has none.
    bool GetParentSpineAndSkin(int32_t nLod, const std::vector<SSpinePoint>*& rpSpine, const CSkin*& rpSkin);
    void BuildSurface(SCapLod& rLevel, int32_t nLod, float x);
    void ComputeSurfaceFrames(const EyeVec3& vReference, uint32_t N, int32_t b, CSkin& rSurface);
    void BuildCageQuads(CSkin& rSurface, uint32_t N, int32_t b);
    void BuildLip(SCapLod& rLevel, int32_t nLod, float x);
    // The material of a branch's end-material slot (its ordinary slot, or the extension slot) and its
    // UV area: the last dropped material of a branch with UV drops (0 without a drop), else the branch's
    // material with the whole texture (-10); any other slot gives 0.
    static int32_t LipMaterialForSlot(CBranchNode* pBranch, int32_t nSlot, int32_t& rnUvArea);
    void ApplySpread(SCapLod& rLevel, int32_t nLod);
    void FinishSkins(SCapLod& rLevel);
    void BuildCageSourceQuads();
    // Builds surface, lip, spread and finish of one level; false when the surface left it empty.
    bool BuildLevel(SCapLod& rLevel, int32_t nLod, float x);

    // ---- Values --------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    // The generator's profile curve of a record at t plus the node edit's profile; 1 without a curve.
    float GetCurveValue(int32_t nRecord, float t) const;
    const EyeBezierSpline* GetProfileCurve(int32_t nRecord) const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_nUvPatch = 0;
    int32_t m_nListSecond = 0;
    std::vector<SCageSourceQuad> m_vCageQuads;
    SCapLod m_sLod0;
    std::vector<std::unique_ptr<SCapLod>> m_vLods;
    int32_t m_nCapMaterial = 0;
    int32_t m_nLipMaterial = 0;
    float m_fDebugLineScale = 1.0f;
    int32_t m_nLipUvArea = -10;
    int32_t m_nSurfaceUvArea = -10;
    uint32_t m_auiSeeds[c_nSeedCount] = {};
    std::vector<SCapRing> m_vRings;
};

// The kind's property records, for the schema tests.
const TPropertyRecords& GetCapPropertyRecords();
