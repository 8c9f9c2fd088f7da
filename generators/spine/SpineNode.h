#pragma once
// CSpineNode: trunks and spines of the older all-in-one "Spine" generator. One node is one spine that
// can fork once into two arms, break, weld into its parent and follow a hand-drawn path. Its compute
// grows up to three full-resolution spines (main, left arm, right arm); its geometry step resamples
// them into the geometry samples of level of detail 0 and wraps those in branch tubes with flares,
// texture coordinates, a weld zone, a junction between the arms and end caps. Every compute raises
// the "No longer supported" message so that the user upgrades the generator.
//
// The kind's virtual table: the CNode operations it answers itself are marked override below under
// their CNode names; the spine's own steps are plain members, one name each.

#include "eye/RandomTable.h"
#include "model/file/BoneRecords.h"
#include "model/geometry/Skin.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CSpineNode;
class CSplineProperty;
class CTreeModel;
class EyeXMLInterface;
struct SManipulator;

// Turns the frame by the smallest rotation that carries its local axis vAxis (taken through the
// frame) onto vTarget. Nothing when either has zero length or the angle is 0.001 degrees or less;
// opposite directions turn half a turn about an axis normal to them.
void CalculateRotationToVector(const EyeVec3& vTarget, const EyeVec3& vAxis, EyeMatrix3& rmatFrame);

// Where a part breaks, as a fraction of its spine; -1 for no spot.
struct SSpineBreak
{
    float m_fSpot = -1.0f;
    bool m_bBroken = false;
};

// One flare at the base of a tube: direction around the spine and angular reach (radians), reach
// along the spine (model units; 0 switches it off) and strength.
struct SSpineFlare
{
    float m_fCentre = 0.0f;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fLength = 0.0f;
};

// The weight of one flare at an angle around the spine and a distance along it. The shape and reach
// curves are the generator's curves, to which the node's profile edits of the two values add.
float ComputeAngularFalloff(const SSpineFlare& sFlare, float fAngle, float fDistance,
                            const SEditableValue& rShape, const EyeBezierSpline* pShapeCurve,
                            const SEditableValue& rReach, const EyeBezierSpline* pReachCurve,
                            const CNode* pNode, float fBias, float fTurns);

// The texture-coordinate settings of one texture layer (CNode::GetSpineStyle fills the detail layer).
// m_bUAbsolute: U repeats a fixed number of times, whatever the radius; m_bVAbsolute: V repeats relative
// to the length, else m_fVTile counts per unit of unscaled length.
struct SUvLayerSettings
{
    float m_fUTile = 1.0f;
    bool m_bUAbsolute = false;
    float m_fUOffset = 0.0f;
    bool m_bClampU = false;
    float m_fClampLeft = 0.0f;
    float m_fClampRight = 1.0f;
    float m_fVTile = 1.0f;
    bool m_bVAbsolute = false;
    // Stored negated.
    float m_fVOffset = 0.0f;
    bool m_bClampV = false;
    float m_fClampBottom = 0.0f;
    float m_fClampTop = 1.0f;
    float m_fTwist = 0.0f;
};

// The largest volume (radius squared times length), radius, frond area and length a spine generator
// can produce; the level-of-detail decisions compare a node against it.
struct SLodBasis
{
    float m_fVolume = 0.0f;
    float m_fRadius = 0.0f;
    float m_fFrondArea = 0.0f;
    float m_fLength = 0.0f;
};

// Where a fraction falls on one part of a spine: the points around it, the blend t between them, the
// index of the point before and the distance from it along the spine.
struct SSpineSegment
{
    const SSpinePoint* m_pBefore = nullptr;
    const SSpinePoint* m_pAfter = nullptr;
    float m_fT = 0.0f;
    int32_t m_nPart = 0;
    int32_t m_nBefore = 0;
    float m_fDistance = 0.0f;
};

// What a spine parent writes into a child's attachment record while placing it: the part the child sits
// on, the index of the point before its place and the distance from that point along the spine.
struct SSpineAttachInfo
{
    uint32_t m_uiPart = 0;
    uint32_t m_uiPoint = 0;
    float m_fDistance = 0.0f;
};

// The drawn path of a hand-drawn spine: control points and evenly spaced path samples in model space.
struct SHandDrawnCurve
{
    std::vector<EyeVec3> m_vControlPoints;
    std::vector<EyeVec3> m_vPath;
    EyeMatrix3 m_mStartFrame;
    EyeMatrix3 m_mDrawFrame;
    uint32_t m_uiRefreshCount = 0;
    // One viewport object per control point while the node shows them (the node owns them; the tree
    // model lists them).
    std::vector<std::unique_ptr<CControlPoint>> m_vControlPointObjects;
};

// One ring of a cap skin: its vertices and side records in ring order.
struct SSpineCapRing
{
    std::vector<SSkinVertex*> m_vVertices;
    std::vector<SSkinVertexExtra*> m_vExtras;
    std::vector<float> m_vScratch;
};

// The end cap of one part: a dome of rings from the tube's last ring to the apex.
class CSpineCap
{
  public:
    CSpineCap();

    // Builds the cap skin on the tube's last ring (moving that ring, and with a border the ring after
    // it, so that tube and cap meet). Fewer than two rings give an empty cap skin.
    void Build(CSkin& rBranchSkin, CTreeModel* pModel, int32_t nDisplacementSource, int32_t nMaterial,
               float fHeightScale);
    void SetDisplacementTransform(float fUOffset, float fVOffset, float fTile, float fAngle);
    float SampleDisplacement(CTreeModel* pModel, int32_t nSource, int32_t nMaterial, float fU,
                             float fV) const;
    // The level-of-detail positions of cap and tube end: the cap centre when collapsed, else their own.
    void SetLodTargets(CSkin& rBranchSkin, bool bCollapseCap, bool bCollapseTube);
    // The cap's record in the model file is its skin alone ("CapSkin"), never its parameters.
    void WriteXml(bool bEmbedded, EyeXMLInterface& rXml, int32_t nMaterial) const;
    void ReadXml(EyeXMLInterface& rXml);

    CSpineNode* m_pOwner = nullptr;
    const SSpinePoint* m_pLastPoint = nullptr;
    float m_fPartLength = 0.0f;
    SUvLayerSettings m_sBaseUv;
    SUvLayerSettings m_sDetailUv;
    float m_fAngle = 0.0f;
    float m_fScale = 0.0f;
    int32_t m_nAmountProperty = -1;
    EyeMatrix4 m_matDisplacement;
    EyeVec3 m_vSlopeDirection;
    int32_t m_nRingCount = 0;
    float m_fBorder = 0.0f;
    float m_fOffset = 0.0f;
    float m_fBorderTextureStep = 0.0f;
    float m_fSlope = 0.0f;
    float m_fSizeScalar = 0.0f;
    CSkin m_cSkin;
    std::vector<SSpineCapRing> m_vRings;

  private:
    float SampleDisplacementAtApex(CTreeModel* pModel, int32_t nSource, int32_t nMaterial) const;
    void ComputeNormals();
    void Smooth(CSkin& rBranchSkin);
    void BuildQuads();
};

// One geometry part of a level: main spine or one arm.
struct SSpinePart
{
    std::vector<SSpinePoint> m_vPoints;
    std::vector<SSpinePoint> m_vSecondPoints;
    float m_fLength = 0.0f;
    float m_fLengthCopy = 0.0f;
    SSpinePoint m_sReferencePoint;
    std::unique_ptr<CSkin> m_pBranchSkin;
    std::vector<SSpineFlare> m_vFlares;
    std::unique_ptr<CSpineCap> m_pCap;
    std::unique_ptr<CSkin> m_pFrondSkin;
    std::unique_ptr<CSkin> m_pFrondMeshSkin;
    uint32_t m_uiFrondStart = 0;
    uint32_t m_uiFrondEnd = 0;
    float m_fFrondLength = 0.0f;
    uint32_t m_uiFrondCount = 0;
    uint32_t m_uiFrondShapeCount = 0;
    uint32_t m_uiFrondSkipped = 0;
    uint32_t m_uiFrondIndexCount = 0;
    bool m_bFrondMappingFlipped = false;
    float m_fFrondStartDistance = 0.0f;
    float m_fFrondSpan = 0.0f;
    std::vector<SBone> m_vBones;
    // Per bone, the fraction along the spine at which it starts.
    std::vector<float> m_vBoneStarts;
    // Per frond-mesh vertex, its fraction along the spine.
    std::vector<float> m_vFrondMeshFractions;
};

// One level of detail: the main part and the two arms of a forked node.
struct SSpineLod
{
    std::array<std::unique_ptr<SSpinePart>, 3> m_apParts;
    int32_t m_nWeldPointCount = 1;
    EyeVec3 m_vBifurcationDirection;
    EyeVec3 m_vBifurcationPoint;
    float m_fBifurcationScale = 0.0f;
    EyeVec3 m_vJunctionA;
    EyeVec3 m_vJunctionB;
    float m_fFrondHalfWidth = 0.0f;
    // Bits 0 to 2: omit branch, cap, frond geometry; bit 3: welded.
    uint8_t m_uFlags = 0;
};

class CSpineNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 196;
    static constexpr int32_t c_nSeedCount = 4;
    // Generation message of every compute of this legacy kind, and of a weld that found no surface.
    static constexpr int32_t c_nMessageNoLongerSupported = 103;
    static constexpr int32_t c_nMessageFailedWeld = 97;
    // Most vertices one part's frond sheet (every copy included) may take; a larger shape or copy count
    // is lowered to fit.
    static constexpr uint32_t c_uiMostFrondVertices = 1u << 19;
    // Most vertices of one branch ring, whatever the segment multipliers.
    static constexpr int32_t c_nMostRingVertices = 10000;

    // Record positions the code reads.
    enum ERecord : int32_t
    {
        eSegmentsAccuracy = 0,
        eSegmentsLength = 1,
        eSpineLength = 2,
        eSpineStartAngle = 3,
        eSpineDisturbance = 4,
        eSpineDisturbanceSeed = 5,
        eSpineBreakChance = 6,
        eSpineBroken = 7,
        eSpineBreakSpot = 8,
        eSpineBreakSeed = 9,
        eSpineAlignment = 10,
        eSpineRoll = 11,
        eTypesBranch = 12,
        eSegmentsRadial = 13,
        eBranchRadius = 14,
        eBranchLightSeamReduction = 15,
        eMaterialsBranch = 16,
        eUvLayer = 17,
        eUvBaseStyle = 18,
        eUvBaseUTile = 19,
        eUvBaseVTile = 20,
        eUvBaseUOffset = 21,
        eUvBaseVOffset = 22,
        eUvBaseTwist = 23,
        eUvBaseFlipTwist = 24,
        eUvDetailStyle = 25,
        eUvDetailUTile = 26,
        eUvDetailVTile = 27,
        eUvDetailUOffset = 28,
        eUvDetailVOffset = 29,
        eUvDetailTwist = 30,
        eUvDetailFlipTwist = 31,
        eUvDetailClampStyle = 32,
        eUvDetailClampLeft = 33,
        eUvDetailClampRight = 34,
        eUvDetailClampBottom = 35,
        eUvDetailClampTop = 36,
        eDisplacementBranchSource = 37,
        eDisplacementBranchMapping = 38,
        eDisplacementBranchAmount = 39,
        eDisplacementBranchUTile = 40,
        eDisplacementBranchVTile = 41,
        eDisplacementBranchUOffset = 42,
        eDisplacementBranchVOffset = 43,
        eFlaresSeed = 44,
        eFlaresNumber = 45,
        eFlaresBalance = 46,
        eFlaresLength = 47,
        eFlaresWidth = 48,
        eFlaresHeight = 49,
        eMaterialsCap = 50,
        eCapAngle = 51,
        eCapScale = 52,
        eCapBorder = 53,
        eCapOffset = 54,
        eSegmentsCap = 55,
        eDisplacementCapSource = 56,
        eDisplacementCapAmount = 57,
        eDisplacementCapUOffset = 58,
        eDisplacementCapVOffset = 59,
        eDisplacementCapUvTile = 60,
        eDisplacementCapAngle = 61,
        eCapSlope = 62,
        eWeldingEnabled = 63,
        eWeldingNormalBlending = 64,
        eWeldingTexturePull = 65,
        eSegmentsWeld = 67,
        eWeldingUpperSpread = 68,
        eWeldingLowerSpread = 69,
        eWeldingDistance = 70,
        eTypesFrond = 71,
        eFrondShapeWidth = 75,
        eFrondShapeHeight = 76,
        eFrondShapeContour = 74,
        eFrondShapeContourStyle = 73,
        eFrondMapping = 84,
        eFrondFlip = 77,
        eFrondLockRatio = 78,
        eFrondRoll = 88,
        eFrondSpacing = 83,
        eFrondNormalsAlignment = 85,
        eFrondNormalsSpread = 86,
        eFrondNormalsLightSeam = 190,
        eSegmentsFrondOptimization = 147,
        eDisplacementFrondSource = 89,
        eDisplacementFrondAmount = 90,
        eDisplacementFrondOffset = 145,
        eDisplacementFrondUTile = 91,
        eDisplacementFrondVTile = 92,
        eDisplacementFrondUOffset = 93,
        eDisplacementFrondVOffset = 94,
        eLodFrondShapeSegments = 100,
        eLodFrondMeshIndex = 164,
        eFrondMeshNormalBias = 154,
        eFrondMeshOffsetDirection = 155,
        eFrondMeshZScale = 156,
        eFrondNormalsInvert = 168,
        eFrondNormalsTwoSided = 169,
        eFrondStart = 80,
        eFrondEnd = 81,
        eFrondCount = 82,
        eBifurcationAdjustFrondStart = 87,
        eBifurcationAdjustFrequency = 143,
        eMaterialsFrond = 79,
        eSegmentsStyle = 95,
        ePhysicsBones = 96,
        eLodLengthSegments = 97,
        eLodRadialSegments = 98,
        eLodCapRings = 99,
        eLodFrondCount = 101,
        eLodCapThreshold = 103,
        eBifurcationSeed = 106,
        eBifurcationChance = 107,
        eBifurcationBifurcated = 108,
        eBifurcationSpot = 109,
        eBifurcationAngle = 110,
        eBifurcationDistance = 111,
        eWebAngle = 112,
        eWebThickness = 113,
        eBifurcationRadiusScale = 114,
        eWebSpread = 115,
        eBifurcationLeftAngle = 116,
        eBifurcationLeftRadiusScale = 117,
        eBifurcationRightAngle = 118,
        eBifurcationRightRadiusScale = 119,
        eBreakLeftSpot = 120,
        eBreakRightSpot = 121,
        eBreakCapVariance = 122,
        eBreakStyle = 123,
        eWindApply = 124,
        eWindWeight = 125,
        eSegmentsMultiplier = 128,
        eSpineJinkFrequency = 129,
        eSpineJinkAmount = 130,
        eLodSegmentMultiplier = 135,
        ePhysicsBoneStyle = 136,
        ePhysicsUseFrondGeometry = 139,
        ePhysicsDensity = 140,
        ePhysicsRadiusScalar = 141,
        ePhysicsLengthScalar = 142,
        eLodBones = 105,
        eSegmentsOptimization = 146,
        eClampRadius = 148,
        eLodOptimization = 149,
        eUvBaseUCorrection = 150,
        eTypesCap = 151,
        eDisplacementBranchJaggedness = 152,
        eDisplacementBranchJaggednessTile = 153,
        eDisplacementBranchOffset = 144,
        eTypesLeafStyle = 162,
        eSpinePerturbance = 166,
        eHandDrawnToggle = 167,
        eBranchRoll = 170,
        eUvBaseULock = 172,
        eSpineLengthStyle = 174,
        eSpineLengthPercent = 175,
        eSpineLimitLength = 176,
        eBranchRadiusStyle = 177,
        eWeldingBlendOffset = 178,
        eWeldingBlendStyle = 180,
        eWeldingRatio = 185,
        eWeldingStyle = 191,
        eSegmentsFrondShape = 72,
        eSpineUnifyOrientation = 195,
        eLightmapWeight = 194,
        eMaterialsSyncIndex = 179,
        eWindRotation = 127,
        eWindFrondRippleScale = 133,
        eHandDrawnNewCurveFit = 157,
        eHandDrawnNewStyle = 158,
        eHandDrawnResampleCurveFit = 159,
        eHandDrawnResampleStyle = 160,
        eWindGroup = 163,
        eWindEditGlobal = 165,
    };

    CSpineNode();
    ~CSpineNode() override;
    CSpineNode(const CSpineNode&) = delete;
    CSpineNode& operator=(const CSpineNode&) = delete;

    // ---- Framework identity --------------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;

    // ---- Kind identity, creation and schema -------------------------------------------------------
    std::string GetTypeName() const override;
    // Generators link below this kind's generators.
    bool AcceptsChildGenerators() override { return true; }
    EyeGuid GetKindGuid() const override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // Binds the legacy icon chosen by the generator's "Geometry Types:Branch", "Frond" and "Leaf style
    // fronds" (the branch icon without a generator); the form without one asks the node's own generator.
    EyeTexture* GetIconTexture() override;
    EyeTexture* GetIconTexture(CGenerator* pGenerator) override;
    // The legacy icon file for the three geometry switches.
    static const char* GetIconFile(bool bBranch, bool bFrond, bool bLeafStyle);
    // The eight toolbar tabs; the Branch and Frond filters grow while their geometry is on (or
    // without a property list).
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    // "Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:Frond", "Random Seeds:LOD".
    const std::vector<std::string>& GetRandomSeedNames() override;
    int32_t GetSeedGroupPosition() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    // Builds the 196 records, the seed names and the order list once per program run.
    void BuildPropertyRecords() override;
    // Asset slot 0 (the drawn frond geometry) and the variances of "Bifurcation:Angle" (1) and
    // "Bifurcation:Radius scale" (2) as float bits.
    void SetSecondValueByRow(int32_t nRow, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nRow) override;
    // The node's own frond mesh override ("MeshOffset").
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;
    // "Segments:Style" and "Physics:Bone style" switch the rounding and ranges of the segment and
    // bone curves.
    void OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties) override;
    // Raises the generator's "Spine:Length" to a drawn spine's length.
    void CheckLengthLimit() override;
    // The node rows of the four seeds get a randomize button.
    bool HasRandomizeButton(EyeProperty* pProperty) override;
    // "Wind:Edit global wind" and "Hand Drawn:Toggle hand drawn" act as buttons.
    bool IsStructuralProperty(EyeProperty* pProperty) override;
    // "Wind:Edit global wind" selects the model's wind object alone; "Hand Drawn:Toggle hand drawn"
    // makes the generator hand drawn. Nothing while a document loads or an undo step is restored.
    void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                    const TGeneratorProperties& vGeneratorProperties) override;
    // A spine node always grows a spine (the hand-drawn toggle asks this of the template).
    bool HasSpine() override;
    // A stroke may start on a spine node.
    bool CanBeHandDrawn() override;
    // The node rows of the two buttons (while the node shows its own rows), else the CNode answer.
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    // Leaf-style fronds offer the wind wizard a wind-group choice.
    bool HasWindWizardChoice() override;
    // Mode above 2 silences "Wind:Weight"; otherwise "Wind:Group" takes the mode, and mode 1 (or
    // bFlag) gives the weight's profile the "Max" shape.
    void ApplyWindMode(const TGeneratorProperties& vGeneratorProperties, int32_t nMode, bool bFlag) override;
    // The wind wizard counts and sets this kind's generators.
    bool HasWindWizardOption() override { return true; }
    // The generator's "Wind:Apply".
    bool IsWindWizardOptionOn() override;
    void SetWindWizardOption(bool bOn) override;
    // A drawn spine follows its path: "Spine:Perturbance" goes off.
    void ApplyHandDrawnProperties(const TGeneratorProperties& vGeneratorProperties, bool bOn) override;
    // The main full-resolution spine as a polyline: its first point, then each point farther than 0.1
    // from the last one appended.
    void CollectSpineControlPoints(std::vector<EyeVec3>& vPoints) override;
    // The first branch-skin vertex of the first level's main part, its first texture coordinate and
    // the first axis of that part's first sample; nothing without such a vertex.
    void GetSpineBase(EyeVec3& rvPosition, float& rfValue, EyeVec3& rvDirection) override;
    // The "Hand Drawn" settings of a new stroke and of a refit.
    float GetDefaultStrokeScale() override;
    int32_t GetDefaultStrokeStyle() override;
    float GetControlPointSpacing() override;
    int32_t GetRefitStyle() override;
    // The fraction along the spine closest to the point: the main part's, or an arm's when that arm
    // passes nearer; 0 without samples.
    float DistanceToSpine(const EyeVec3& vPoint) override;
    // Base radius times geometry length; the model orders nodes by it.
    float GetTipScale() override;
    // Both "Geometry Types:Frond" and "Geometry Types:Leaf style fronds" are on.
    bool IsLeafCollider() override;
    // The main part (or an arm of a forked node): the positions, radii and frames of its geometry samples,
    // then a curve fitted to its full-resolution spine: the kept points as control points, each with the
    // value 5 and its frame.
    void GetSpineShape(int32_t nPart, std::vector<EyeVec3>& vControlPoints, std::vector<EyeVec3>& vPositions,
                       std::vector<float>& vValues, std::vector<EyeMatrix3>& vOrientations) override;
    // The second geometry sample of the first level's main part (the first when it is the only one):
    // its frame and position; nothing without samples.
    void GetSpineEndpoints(EyeMatrix3& rmatFrame, EyeVec3& rvPosition) override;
    // For the node's generator: its "Spine:Length"; with relative lengths, "Spine:Length %" of the
    // single child generator's length (0 with no or several child generators), at most the absolute
    // length when it limits. Without a generator the CNode answer.
    using CNode::GetNominalLength;
    float GetNominalLength(CGenerator* pGenerator) override;
    // "Wind:Weight".
    int32_t GetWindWizardCurveRecord() override;
    // The collections the node's generator is ticked into (each once), then the children's.
    void CollectCollections(std::vector<int32_t>& vCollections) override;
    // While the node shows its own properties, their rounding and types follow the node's segment
    // and bone styles as the generator's follow the generator's.
    void RefreshPropertyLabels() override;

    // ---- Skeleton and export ----------------------------------------------------------------------
    // Cuts the spine of every part of the first level into bones (pGrowthContext is the SBone the node
    // hangs from) and hands each child the bone at its place.
    void PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag) override;
    bool AddsBones() override { return true; }
    // The bones of a level over all parts; 0 for a deleted, inactive or hidden node.
    int32_t GetBoneCount(int32_t nRow) override;
    // The bone covering a fraction of the node (beyond the fork, the arm of bit 0 of uiSeedId); the
    // parent's bone at the node's place when no bone of the node covers it.
    int32_t FindSpinePointAt(float fPosition, uint32_t uiSeedId) override;
    // Branch, frond and cap batches of every part of the context's level, numbered 5 x part + 0 to 3,
    // with bone ids on their vertices, and the parts' bones.
    void CollectExportBatches(CExportContext* pContext) override;
    // The frond mesh asset: the stored choice resolved against the node's override (0 the stored
    // choice, -1 none, any other value itself), whatever the list.
    int32_t GetMaterialSetIndex(int32_t nList) override;

    // ---- Places along the spine -------------------------------------------------------------------
    // The first point of the part (or its second list) at or past the fraction and the one before it;
    // false when the fraction lies beyond the last point.
    bool FindSpineSegment(float fFraction, int32_t nPart, bool bSecondList, SSpineSegment& rSegment) const;
    // The main part 0, or on a forked spine beyond the fork (or beyond part 0's last point) arm 2 for odd
    // sides and arm 1 for even ones.
    int32_t ChoosePart(float fFraction, uint32_t uiSide) const;
    // Minus the sink depth along the growth axis of a point of part 0; zero without sink.
    EyeVec3 GetSinkOffset(int32_t nReferencePoint) const;
    // The frame at a fraction on the part the fork side chooses (beyond the fork an arm): position and
    // orthonormal frame by interpolation, the sink added; the radius there plus half the base radius;
    // the code is always 14. False without a level of detail or a segment there.
    bool FindSpineFrameAt(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, uint32_t uiSide,
                          int32_t& rnCode, float& rfRadius) override;
    // The capsule of level 0 up to a fraction: from the first point to the last visited one (the arms'
    // midpoint on a fork), wide enough for every point and the fronds; the sink added.
    bool FindNearestSpinePoint(EyeVec3& rvStart, float& rfRadius, int32_t& rnFlag, EyeVec3& rvEnd,
                               float fFractionLimit) override;
    // The base of a spine that has a parent and the fork point of a forked one, then the children's.
    void GatherSpineData(std::vector<EyeVec3>& vPoints) override;
    // The wind block at a fraction (the arm of nAnchor's parity beyond the fork) for the wind mode.
    void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel) override;
    // Per point of an unforked main part of 3 or more points: its fraction and the bend angle there.
    void GetBendPoints(std::vector<std::pair<float, float>>& vPoints) override;
    // Two prongs at the fork when the fork adjusts the frequency.
    void GetForkInfo(int32_t& rnProngs, float& rfForkPosition) override;
    // A welded spine follows its parent's geometry.
    bool FollowsParentGeometry() override;
    // Trunks (wind level 1) add their start and raise the first maximum, level 2 the second.
    void AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                               float& rfLeafExtent) override;

    // ---- Wind data of the samples ----------------------------------------------------------------------
    // The parent's wind block and level at the node's place (the defaults and level 0 without a parent).
    void GetParentWind(SBranchWindBlock& rBlock, int32_t& rnLevel);
    // The samples' wind blocks for the application's wind mode: legacy for modes 0 to 5, hierarchical for
    // 6 and 7; other modes leave them as they are.
    void SetWindData(SSpineLod& rLevel);
    void SetLegacyWindData(SSpineLod& rLevel);
    void SetHierarchicalWindData(SSpineLod& rLevel);

    // ---- Rays --------------------------------------------------------------------------------------
    // The index-list offset where the search for a hit near a place begins: walked back from the point
    // towards the start while the search distance exceeds the distance covered.
    uint32_t FindStartTriangle(int32_t nPart, int32_t nPoint, float fDistance, float fSearch) const;
    // The nearest hit of the ray on the first level's branch tubes (else frond meshes), searched near
    // the asking child's place when pInfo is given; rnPart names the arm hit (1 or 2), else 0.
    bool IntersectSurface(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                          SSkinVertexExtra& rExtra, float fSearch, const SSpineAttachInfo* pInfo,
                          int32_t& rnPart) const;
    // A welding child's surface query: the nearest hit on the first level's tubes of every part (the
    // arms of a forked spine included), else on the frond meshes, a hit closer than fAccept ending a
    // part's search early. The hint names no part, so the search covers each part whole.
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                      float fHintDistance) override;
    // A pick ray to a place on the spine: the fraction of the sample point nearest to vPoint (the arm
    // nearer than the main part; arm 2 on a tie) and the angle, in turns, of the ray's hit on the plane
    // through that place spanned by the two plane directions. False when the ray runs along or away
    // from the plane's normal or meets it behind its start.
    bool FindSpinePositionNear(const EyeVec3& vPoint, float& rfFraction, float& rfAngle, int32_t& rnPart,
                               const EyeVec3& vFirstPlane, const EyeVec3& vSecondPlane,
                               const EyeVec3& vRayDirection) override;
    using CNode::FindSpinePositionNear;

    // ---- Lightmap and material lists -------------------------------------------------------------
    // "Materials:Sync index".
    int32_t GetListGateRecord() override;
    // The frond and cap lists take the branch list's row while the generator's "Materials:Sync index" is
    // on, its "Materials:Branch" has more than one row and "Materials:Frond" or "Materials:Cap" does.
    bool SharesMaterialChoice(const TGeneratorProperties& vGeneratorProperties) override;
    // Undoably resets the node's "Lightmap:Weight" edit, then the children's.
    void ResetLightmapScalars() override;
    // The generator's "Lightmap:Weight": Value 1, a flat parent curve and profile preset 9.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;

    // ---- Edits ------------------------------------------------------------------------------------
    // On: the node's perturbance row off and forces off (unless bKeepPerturbance), roll and the
    // position and rotation edits zeroed; off: the drawn curve goes. Then the CNode switch.
    void SetHandDrawn(bool bOn, const EyeVec3& vStartPosition, const EyeMatrix3& matFrame, float fScale,
                      bool bKeepPerturbance = false) override;
    // The CNode clearing and the drawn curve; outside loading and undo the perturbance row follows the
    // generator again and the force flags are the generator's. True when the last spine was drawn.
    bool ClearHandDrawn() override;
    // The CNode update, then the drawn curve starts over and the position and rotation edits detach.
    void UpdateHandDrawnStart() override;
    // The CNode compute (changed rows become node edits), then each changed row's own reaction: a
    // property-bar rebuild, a node or geometry recompute, a refit of the drawn curve, a display refresh;
    // the row states and a rebuild for a selected node once at the end. Runs on the GUI thread.
    void Compute() override;
    // The node rows of the two buttons: "Wind:Edit global wind" selects the wind object alone,
    // "Hand Drawn:Toggle hand drawn" switches this node's hand drawing. Nothing while a document loads
    // or an undo step is restored; then the CNode handling.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    // Ry(pi x "Spine:Roll") x Rx(pi x "Spine:Start angle").
    EyeMatrix3 GetHandDrawnFrame() override;
    // Resets the node's "Wind:Weight", "Wind:Rotation" and "Wind:Fronds:Ripple scale" edits, then the
    // children's.
    void ResetWindPropertyEdits() override;
    // The generator's wind curves back to their defaults.
    void ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                   int32_t nWindMode) override;
    // The spine and LOD seeds always; the branch and frond seeds while their geometry is on.
    bool IsSeedPropertyVisible(EyeProperty* pProperty) override;
    // "Physics:Cap override" stays out of the model file.
    bool SkipsGeneratorProperty(EyeProperty* pProperty) override;
    // The resolved material of "Materials:Branch", "Materials:Cap" or "Materials:Frond"; 0 otherwise.
    int32_t QueryIntValue(int32_t nWhich) override;
    // Its skin draws from "Materials:Branch": the collection a child asks its material for.
    int32_t GetReferenceRecord() override;
    // Every UV cell of its skin shows its branch material (weight 1, the whole map).
    void GetRingRange(SMaterialCandidate& rMaterial, int32_t nRow, int32_t nColumn) const override;
    // The frond mesh in use for "Materials:Frond"; 0 otherwise.
    float QuerySpineValue(int32_t nWhich, float fPercent) override;

    // ---- Handles in node edit mode ------------------------------------------------------------------
    // With samples in the first level's main part: the node's first index, then room for six handles
    // and one per force binding; otherwise no handles (first index -1).
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // The list's entries are SManipulator records; fills the node's from its first index.
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    // Fills the node's records: "Start angle" twice, "Roll", "Length (absolute)" or "(relative)",
    // "Position", "Rotation", then one arrow per force binding. Stops with a warning at the first record
    // that does not fit and answers false; true when every record was filled.
    bool FillManipulators(SManipulator* const* apRecords, int32_t nCount);
    // The node-level property of a record while the node shows them, else null.
    EyeProperty* GetNodeRow(int32_t nRecord);
    // One control point object per control point of the drawn curve, placed at the curve's control
    // points (the unedited positions as references) and, when made in this call, listed with the model
    // and linked into their chain. Nothing without a drawn curve or for a deleted node.
    void RefreshControlPoints() override;
    // Deletes the control point objects; the refresh count remembers whether there were any.
    void RebuildControlPoints() override;
    // Moves the existing objects onto the curve's control points when their number still matches (a
    // compute after an edit); lists and links nothing, so that it may run on a worker thread.
    void FollowControlPoints();

    // ---- Viewport overlays, bones and settings copies ------------------------------------------------
    // A shown node that is selected (or whose generator is) draws the overlays of the model's draw flags
    // for the level; then the children when asked.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // "Normals": the skins' vertex frames (tubes and caps at the base radius, fronds at a fifth of the
    // box); "Bones": each bone as an octahedron, faint through everything, then in place.
    void DrawOverlays(uint32_t uiDrawFlags, const SSpineLod& rLevel);
    // The part slots drawn: the arms only while the spine forks (slots left from a file or an ended
    // fork are not drawn).
    int DrawnParts() const { return m_bBifurcated ? 3 : 1; }
    // The vertices of the tube, frond and cap skins of a level as large points.
    void DrawSelectedPoints(int32_t nLod) override;
    // A child generator's placement range along the spine: markers swept from the range's position
    // (display list, scaled by the falloff), or the path from the node's start to the position and on
    // to the child. Nothing for a deleted, rejected or hidden node, without levels or for an empty range.
    // Drawn on the first level whichever level is named.
    void DrawEditOverlay(int32_t nLod, bool bSweep, float fStart, float fEnd, float fPosition, float fFalloff,
                         float fHardness, CNode* pChild, uint32_t uiDisplayList,
                         bool bAlternateColour) override;
    // The line strips of the path form, per part in use (an arm only for children of its side).
    void GetPlacementRangePaths(float fStart, float fEnd, float fPosition, CNode* pChild,
                                std::vector<std::vector<EyeVec3>>& vPaths);
    // The markers of the sweep form: their places and scales.
    void GetPlacementRangeMarkers(float fStart, float fEnd, float fPosition, float fFalloff, float fHardness,
                                  std::vector<std::pair<EyeVec3, float>>& vMarkers);
    bool IsPlacementRangeShown(float fStart, float fEnd);
    // The place at a fraction of one part of level 0; false past its points.
    bool FindPlacementPoint(int32_t nPart, float fFraction, EyeVec3& rvPosition) const;
    // Copies of every part's bone records of a level (nothing past the levels or for a hidden node).
    void CollectBones(int32_t nLod, std::vector<SBone>& vBones) override;
    // The material rows of each geometry type that is on in the source go to a target list without
    // rows; with bWithTexCoords the base tiles the source's style uses, the style (unless "Absolute")
    // and the detail settings follow. The node itself is not read.
    void DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                bool bWithTexCoords) const override;

    // ---- Model file --------------------------------------------------------------------------------
    // After the node record: "WindGroup" (leaf-style fronds), "MeshOffset" and the skins and bones of
    // every level under "LODs"; nothing more for documents without generated data, hidden nodes,
    // autosave copies and undo snapshots.
    void Save(EyeMasterXMLInterface* pXml) override;
    // Reads "MeshOffset" and the skins of "LODs" and marks the node for compute. A level list with a
    // negative or absurd "Count", a negative "Level" or a "Part" "Index" outside 0 to 2 is reported as
    // damage (the model file then refuses the file) and changes nothing of the node's levels.
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Compute -------------------------------------------------------------------------------
    // Message 103, placement, then the procedural or the hand-drawn spine.
    void ComputeNode() override;
    // Level-of-detail 0: samples, tubes, caps.
    void ComputeGeometry() override;
    // Fills the generator's LOD basis from its properties (called on the template node, which keeps
    // the bases of every generator of the kind in its model, and forgets those of deleted generators).
    void PrepareGeneratorPass(CGenerator* pGenerator,
                              const TGeneratorProperties& vGeneratorProperties) override;
    // A copy of the basis of a generator, from its template node; false (with an internal-error
    // message) when the generator never prepared a compute.
    bool GetLodBasis(CGenerator* pGenerator, SLodBasis& rBasis);

    void ComputeSpine();
    float ComputeNominalLength();
    float ComputeBaseRadius();
    void EvaluateWelding();
    void ClearSpine();
    // The break decision of a procedural spine: collision stops per part and two draws (b drawn
    // first, a second).
    void ComputeBreaks(const int32_t anStopIndices[3], float a, float b);
    void ComputeHandDrawnSpine();
    // False when there is no path or a collision removed the spine.
    bool ComputeDrawnSpine(const std::vector<EyeMatrix3>& vTurns);
    // Turns the frame's rows so that d goes onto dNew (exactly opposite directions turn half a turn about
    // an axis normal to d); nothing for 0.0001 degrees or less.
    static void TurnFrameOnto(EyeMatrix3& F, const EyeVec3& d, const EyeVec3& dNew);
    // What the collision tests of one growth step asked for.
    struct SStepCollision
    {
        bool m_bStopped = false;
        bool m_bPruned = false;
        bool m_bRemoved = false;
    };
    // Tests the step from P with the direction d before forces against every active force binding (with
    // the generator's behaviour entry per force): a bend turns F at once, a stop ends the tests, a
    // removal ends them and asks to clear the spine; any answer outside 0-4 is reported and ignored.
    SStepCollision TestStepCollisions(const EyeVec3& d, const EyeVec3& P, EyeMatrix3& F, float s,
                                      float fRadius, float fTipRadius, float fDistance);
    // The signed angle (degrees) from the drawn start's first axis to the drawing's reference
    // direction, stored in the hand-drawn data when the drawing asks for the correction.
    void ComputeHandDrawnStartAngle();

    // ---- Geometry step ---------------------------------------------------------------------------
    void BuildLevelSamples(SSpineLod& rLevel, float fLodValue);
    // The part's frond samples and length from the samples at the frond's start (c) and end (d) and the
    // fork's sample e (-1 for none); nothing without a start sample.
    void SetFrondRange(SSpinePart& rPart, int32_t e, int32_t c, int32_t d, float a, float z);
    void ReleaseBranchGeometry();
    // Destroys the arms' parts (slots 1 and 2) of every level, once the node no longer forks.
    void ReleaseArms();
    void ReleaseFrondGeometry();
    // Fronds of one part: the sheet, its frames and indices, then the copies around the spine.
    void BuildFrondPart(SSpineLod& rLevel, float fLodPosition, int32_t nPart);
    void BuildFrondSheet(SSpineLod& rLevel, float fLodPosition, int32_t nPart);
    void ComputeFrondNormals(SSpineLod& rLevel, int32_t nPart);
    void BuildFrondIndices(SSpineLod& rLevel, int32_t nPart);
    void CopyFronds(SSpineLod& rLevel, float fLodPosition, int32_t nPart);
    // Bends the vertices of a mesh asset onto the part's frond sheet (which is then emptied). A mesh
    // the library does not hold leaves the sheet. A vertex that finds no cross-section to sit on ends
    // the mapping with a warning, and the node keeps no frond geometry at all: answers false.
    bool MapMeshToFrond(int32_t nMesh, SSpineLod& rLevel, float fLodPosition, int32_t nPart);
    // One cross-section of the sheet at a fraction across it, by arc length.
    void SampleFrondSection(SSkinVertex& rVertex, SSkinVertexExtra& rExtra, const SSpinePoint& rSample,
                            float fAcross, const CSkin& rSkin, EyeVec3& rvEdge, float fTotal,
                            const std::vector<float>& vArc) const;
    void BuildBranchSkin(SSpineLod& rLevel, float fLodPosition);
    void BuildRings(SSpineLod& rLevel, float fLodPosition, int32_t nPart);
    void BuildFlares(SSpineLod& rLevel, int32_t nPart);
    void ReduceSpinePoints(SSpineLod& rLevel, float fLodPosition);
    void BuildTexCoords(SSpineLod& rLevel, float fLodPosition, int32_t nPart);
    void ComputeSkinFrames(SSpineLod& rLevel, int32_t nPart);
    void BuildTriangles(SSpineLod& rLevel, int32_t nPart);
    void BuildQuads(SSpineLod& rLevel, int32_t nPart);
    void WeldToParent(SSpineLod& rLevel, float fLodPosition);
    void SampleBaseRing(const SSpineLod& rLevel, float fFraction, int32_t nRing, SSkinVertex& rVertex,
                        SSkinVertexExtra& rExtra) const;
    void BlendBifurcationWeb(SSpineLod& rLevel);
    void ComputeJunctionPoints(SSpineLod& rLevel);
    void ShapeLeftArmWeb(SSpineLod& rLevel);
    void ShapeRightArmWeb(SSpineLod& rLevel);
    void StitchBifurcation(SSpineLod& rLevel);
    static void AverageVertexFrames(SSkinVertex& rA, SSkinVertex& rB);
    void PrepareCap(SSpineLod& rLevel, float fLodPosition, int32_t nPart);
    void BuildCapSkin(SSpineLod& rLevel, float fLodPosition, int32_t nPart);
    void GetBaseUvSettings(SUvLayerSettings& rSettings);
    // The detail texture mapping ("Texture Coordinates:Detail"), clamps included.
    void GetSpineStyle(SUvLayerSettings& rSettings) override;

    // ---- Queries of children and the rest of the system ----------------------------------------
    // A child's place on the first level's samples (the main part, or beyond the fork the arm of bit 0
    // of the child's seed id): position, frame turned by fAngle turns, distance from the root and 0.85 of
    // the radius there (-1 with bFlag set and no branch geometry); false beyond the part's last point.
    // pContext, when given, is the child's attachment record (an SSpineAttachment): it receives the part,
    // the index of the point before the place and the distance past it, and nothing beyond.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // 0.85 of the interpolated radius (and radius before the arm scale) of the samples; -1 without
    // branch geometry, 0 beyond the part's last point.
    float GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond) override;
    // The length children use as their parent's length.
    float GetLength() override;
    float GetBaseRadius() override;
    bool HasSpineGeometry() override;
    void GetSpineAndSkin(std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin) override;
    // Per part the branch, cap and frond (or frond mesh) skins of a level (the arms' only while
    // forked); nothing for a deleted, inactive or culled node, nor for a hidden one (or one of a hidden
    // generator) unless bIncludeHidden.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    // Adds the first level's skins to the generator's GPU batches: branch skins as kind 0, caps as
    // kind 4, fronds as kind 6 (leaf-style fronds 8 or 10 by wind group).
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // The base bounds plus the skins of every level while the node is visible.
    void ExtendBounds(EyeBounds& rBox) override;
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;

    // ---- Values --------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    int32_t GetValueChoice(int32_t nRecord) const;
    int32_t GetEditOffset(int32_t nRecord) const;
    // The generator's curve of a record at t (clamped to 0..1) plus the node's profile edit.
    float GetCurveValue(int32_t nRecord, float t) const;
    // The generator's curve property of a record, null without one.
    CSplineProperty* GetGeneratorCurve(int32_t nRecord) const;

    // ---- Data ----------------------------------------------------------------------------------
    SEditableValue m_aDerivedValues[c_nRecordCount];
    int32_t m_aiAssetSlots[3] = {0, 0, 0};
    uint32_t m_auiSeeds[c_nSeedCount] = {0, 0, 0, 0};
    std::vector<std::unique_ptr<SSpineLod>> m_vLods;
    std::array<std::unique_ptr<std::vector<SSpinePoint>>, 3> m_apSpines;
    float m_afArmCut[3] = {-1.0f, -1.0f, -1.0f};
    float m_fSpineLength = 0.0f;
    float m_fNodeLength = 0.0f;
    float m_fGeometryLength = 0.0f;
    float m_fBaseRadius = 0.0f;
    int32_t m_nBifurcationIndex = -1;
    float m_fBifurcationSpot = 0.0f;
    float m_fBifurcationRadius = 0.0f;
    int32_t m_nForkRingCount = 0;
    float m_afArmDot[3] = {0.0f, 0.0f, 0.0f};
    float m_fLeftArmRadiusOffset = 0.0f;
    float m_fRightArmRadiusOffset = 0.0f;
    float m_fWeldLength = 0.0f;
    float m_afWindValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    EyeVec3 m_vStartUp;
    std::unique_ptr<SHandDrawnCurve> m_pHandDrawnCurve;
    SSpineBreak m_asBreak[3];
    uint32_t m_uiCurrentFrondCount = 0;
    // Filled by the parent's placement while welding is on (zero when made).
    std::unique_ptr<SSpineAttachment> m_pWeldAttachment;
    int32_t m_nBranchMaterial = 0;
    int32_t m_nCapMaterial = 0;
    int32_t m_nFrondMaterial = 0;
    int32_t m_nFrondMeshInUse = 0;
    float m_fReferenceRadius = 0.0f;
    int32_t m_nWindLevel = 0;
    int32_t m_nMeshOffset = 0;
    // The geometry step's LOD-position states (branch, fronds).
    bool m_bBranchLodPositions = false;
    bool m_bFrondLodPositions = false;
    // Set when laying the frond mesh failed in this geometry step: no part builds fronds after it.
    bool m_bFrondMappingFailed = false;
    // Whether a frond sheet of this geometry step was lowered to the vertex bound, and whether the
    // warning was already printed for the lowering still in force (it is said once, not at every step).
    bool m_bFrondLimitHit = false;
    bool m_bFrondLimitSaid = false;
    bool m_bWelding = false;
    bool m_bBifurcated = false;
    bool m_bBifurcationDrawn = false;
    bool m_bProcedural = false;
    bool m_bOrientationFlipped = false;
    // On a template node: the LOD basis of each generator of the kind, by generator GUID.
    std::map<EyeGuid, SLodBasis> m_mapLodBasis;

  private:
    void ReleasePart(SSpinePart& rPart, bool bBranch, bool bFrond);
    void GrowBounds(const EyeVec3& v);
    EyeBounds m_cWorkBounds;
};

// A unit direction packed into one float: x in the whole part, y and z in two decimal places each.
float PackSpineWindDirection(const EyeVec3& v);
// A point packed into one float: ten times its distance from the origin in the whole part, its azimuth
// and elevation in the fraction.
float PackSpineWindAnchor(const EyeVec3& v);

// The kind's property records, exposed for the schema tests.
const TPropertyRecords& GetSpinePropertyRecords();
