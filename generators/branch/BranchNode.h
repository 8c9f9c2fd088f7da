#pragma once
// CBranchNode: branches, trunks and twigs, node kind "Branch". A branch grows a spine from its place
// on the parent (start frame, start radius, length, then a walk of shaping steps), resamples it into
// the level-of-detail spine and wraps that in a skin of rings with normals, tangent frames, texture
// coordinates, displacement and triangle or quad lists, which it hands to its generator's GPU batches.
//
// The kind's virtual table: the CNode operations it answers itself are marked override below under
// their CNode names; the branch's own operations (spine walk, start values, sampling, skin stages)
// are plain members, one name each.

#include "assets/Assets.h"
#include "eye/RandomTable.h"
#include "model/file/BoneRecords.h"
#include "model/geometry/Skin.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Node.h"
#include "model/graph/SpineAttachment.h"
#include "model/graph/SpinePoint.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSplineProperty;
class CForceObject;
class CGradientNoise;
struct SGrowthInfo;
struct SDisplacementSettings;
// The flare inputs of one skin build ("Displacement:Flares:"): no flares while the radius is 0.
struct SFlareSettings
{
    float m_fRadius = 0.0f;
    float m_fAngle = 0.0f;
    float m_fNoiseScale = 0.0f;
    float m_fHeight = 0.0f;
    float m_fPinch = 0.0f;
    int32_t m_nSeed = 1337;
};
// The shape displacement inputs of one skin build ("Displacement:Shape:"): none while the amount is 0.
struct SShapeSettings
{
    float m_fAmount = 0.0f;
    float m_fTwist = 0.0f;
    float m_fScale = 0.0f;
    int32_t m_nSeed = 1337;
};
struct SBranchForceWalk;
struct SBranchSolverSettings;
struct SWeldRingContext;

// Where a welded branch meets its parent: three closed rings of parent-surface vertices around the
// weld centre (vertex k at ring fraction k / (n - 1); the last repeats the first's place, as the
// skin's seam does). The skin reads the rings only while m_bValid is set.
struct SManipulator;

struct SBranchWeldData
{
    std::vector<SSkinVertex> m_vOuter;
    std::vector<SSkinVertexExtra> m_vOuterExtras;
    std::vector<SSkinVertex> m_vMiddle;
    std::vector<SSkinVertex> m_vInner;
    // Where the branch's outward axis meets the parent surface.
    EyeVec3 m_vCentre;
    // The start position before the weld moved it.
    EyeVec3 m_vSavedStart;
    // The spine point at which the branch's own rings begin.
    int32_t m_nSkinStartIndex = 0;
    // (|a - 90| / 90)^2 of the start angle a in degrees.
    float m_fLean = 0.0f;
    bool m_bHasRadius = false;
    bool m_bValid = false;
    // The ray of the last failed centre query (for display).
    EyeVec3 m_vFailedRayOrigin;
    EyeVec3 m_vFailedRayDirection;
};

// The U seam of the weld's outer ring made continuous with the parent's U period (from the outer ring's
// first side record), and the inner ring folded into the outer ring's U range.
void RepairWeldSeam(SBranchWeldData& rWeld);

// One level of detail of a branch: its spine samples, their length and the skins built on them.
struct SBranchLodData
{
    std::vector<SSpinePoint> m_vSpine;
    float m_fLength = 0.0f;
    // The branch mesh.
    CSkin m_cSkin0;
    // The weld blend skin over a welded base (empty while branches do not weld).
    CSkin m_cSkin1;
    // The level's physics bones (built with the branch's bones; exported whatever the selection).
    std::vector<SBone> m_vBones;
    // Bit 0: skins hidden ("Skin:Visibility" below 0.5); bit 2: feature-mesh data.
    uint8_t m_uFlags = 0;
    // The two limbs' half spines of a split skin (empty unless split): one point per spine point,
    // framed, placed and sized for its limb, with the ring range of its arc.
    std::vector<SSpinePoint> m_avHalfSpines[2];
    // The spine from tip to base, kept while the parent is the root or a zone (the spine a reversed
    // extension continues); empty otherwise.
    std::vector<SSpinePoint> m_vReversedSpine;
};

// The weld rings of the full-grown branch, relative to its growth start position: the growth frame
// casts them again onto the parent where the partly grown branch starts.
struct SBranchGrowthSnapshot
{
    std::vector<EyeVec3> m_vOuter;
    std::vector<EyeVec3> m_vMiddle;
    std::vector<EyeVec3> m_vInner;
    EyeVec3 m_vCentreOffset;
};

// The full-grown branch kept by every ordinary compute while the model's growth animation is on; each
// growth frame starts again from it.
struct SBranchGrowthState
{
    std::vector<SSpinePoint> m_vSpine;
    // The edited start percentage on the parent and the edited angle around it.
    float m_fStartPercent = 0.0f;
    float m_fAnglePercent = 1.0f;
    // 0: the start frame the grown branch realigns from; 1: the axes of the wobble and the speed
    // noise; 2: the parent's attach frame at full growth.
    EyeMatrix3 m_amatFrames[3];
    float m_fStartTime = 0.0f;
    EyeVec3 m_vStart;
    EyeVec3 m_vGrownStart;
    // From the start position to the spine point where the weld rings end.
    EyeVec3 m_vAnchorDirection;
    float m_fExtensionRadius = 0.0f;
    float m_fExtensionScale = 1.0f;
    // This growth frame gave the extension's spine radii from the two values above (the parent's end
    // radius now and its scale): the skin builder then takes them as they are.
    bool m_bExtensionRadii = false;
    float m_fShownFraction = 0.0f;
    EyeMatrix3 m_matAttach;
    // The last ordinary compute left a skin and a valid position.
    bool m_bSelectable = false;
    float m_afWindFactors[4] = {};
    bool m_abWindFactorSet[4] = {};
    float m_fExtensionRoll = 0.0f;
    float m_fGrowthSpeed = 0.0f;
    // V of the full-grown tip (the last spine point's V of the last ordinary build).
    float m_fFullTipV = 0.0f;
    std::unique_ptr<SBranchGrowthSnapshot> m_pSnapshot;
};

// How a skin build maps texture coordinates; filled by CNode::GetWindSettings for every build.
struct SBranchUvSettings
{
    float m_fURelative = 0.0f;
    bool m_bURelativeIsAbsolute = false;
    float m_fUOffset = 0.0f;
    float m_fVScale = 0.0f;
    bool m_bVAbsolute = false;
    float m_fVOffset = 0.0f;
    float m_fTwist = 0.0f;
    float m_fRadiusBasis = 1.0f;
    float m_fUTileCount = 1.0f;
    int32_t m_nUAbsolute = 1;
    bool m_bVKeepsAspect = false;
    bool m_bAnchoredAtStart = true;
    int32_t m_nExtensionStyle = 0;
};

// The "0-1 patches" texture tiling of one level of detail: the skin cut into one skin per UV cell.
struct SBranchUvTilingLevel
{
    // The cells of skin 0 and of the weld blend skin.
    std::vector<std::unique_ptr<CSkin>> m_vPatchSkins;
    std::vector<std::unique_ptr<CSkin>> m_vBlendPatchSkins;
    // The material of every blend cell.
    std::vector<SMaterialCandidate> m_vBlendAssignments;
};

// A branch's "0-1 patches" texture tiling ("UV Mapping:Tiling:Style" 1 or 2): the material choice of
// every patch row and the materials the user dropped on patches. A material assignment is a material
// id (0: inherit the parent's), a weight and a UV area (-10: the whole texture).
struct SBranchUvTiling
{
    std::vector<SBranchUvTilingLevel> m_vLevels;
    // Style 2: every patch row draws its own material; else one material serves the whole branch.
    bool m_bPerPatch = true;
    SMaterialCandidate m_sDefault{0, 1.0f, -10};
    bool m_bChosen = false;
    int32_t m_nFirstPatch = 0;
    int32_t m_nLastPatch = 0;
    // One per patch, row by row from the base.
    std::vector<SMaterialCandidate> m_vAssignments;
    // The aspect of each patch row's material, base row first; levels above 0 replay them.
    std::vector<float> m_vRowAspects;
    int32_t m_nRowCursor = 0;
    // The dropped materials and the patch of each (parallel lists; -1 marks a whole-branch drop).
    std::vector<SMaterialCandidate> m_vDrops;
    std::vector<int32_t> m_vDropIndices;
    // The patch and UV area of the last pick before a drop.
    int32_t m_nPickedPatch = -1;
    int32_t m_nPickedUvArea = -10;
    // Spine length of one V tile.
    float m_fVTileLength = 1.0f;
    SRandomStream m_uiRandom = 0;
    std::vector<SMaterialCandidate> m_vFirst;
    std::vector<SMaterialCandidate> m_vOther;
    float m_fOtherTotal = 0.0f;
    float m_fFirstTotal = 0.0f;
    // The patch rows were laid out from the tip.
    bool m_bDropFirst = false;
    // The V of the first row's lower edge in the last per-patch layout (patch rows count from it).
    int32_t m_nFirstRowV = 0;
};

// The control-point record of a hand-drawn branch: its drawn control points in model space, the
// resampled spine polyline with the frame of its first segment, and the control-point objects the
// viewport shows and drags.
struct SBranchControlPoints
{
    std::vector<EyeVec3> m_vControlPoints;
    std::vector<EyeVec3> m_vPolyline;
    EyeMatrix3 m_matFirstFrame;
    // Filled by control-point fitting; the spine build only asks whether it is empty.
    std::vector<EyeVec3> m_vFittedPoints;
    // The placement frame after the roll rotation.
    EyeMatrix3 m_matStart;
    bool m_bFlag = false;
    // The spine index from which a welded hand-drawn branch's drawn spine is used; 0 while unwelded.
    int32_t m_nFitIndex = 0;
    // One control-point object per control point, in chain order, listed with the tree model while
    // they live (CBranchNode::ReleaseControlPoints unlists them before they go).
    std::vector<std::unique_ptr<CControlPoint>> m_vObjects;
};

// One quad of a SubD branch's cage: four cage-vertex indices in winding order, free while no child's
// attachment covers it.
struct SBranchCageQuad
{
    int32_t m_anCorners[4] = {0, 0, 0, 0};
    bool m_bFree = true;
    bool m_bAttachable = true;
    // A quad of the band up to a tip ring that closed to one point (two of its corners are that
    // point): left out of the cage, the faces that close the ring before it take its place.
    bool m_bCollapsed = false;
    // One of those closing faces: three points of the ring before the tip and the tip itself.
    bool m_bTipClosing = false;
};

// One point of the loop a SubD branch's base attaches to on its parent's cage: position, texture
// coordinates and four wind words.
using SBranchCageAttachment = SCageLoopVertex;

// One corner of a face a SubD branch hands to its cage.
struct SBranchCageCorner
{
    EyeVec3 m_vPosition;
    // Displacement sums of the vertex (or attachment).
    EyeVec3 m_vSums;
    float m_fRelax = 0.0f;
    EyeVec2 m_vTexCoords;
    // Words 2 of the first, 1 of the second, 0 and 3 of the third branch-wind vector.
    float m_afWind[4] = {};
    float m_fPercent = 0.0f;
};

// A face record: the owning branch, two flag bytes (1, 1 for a quad of the skin; 1, 0 for a face joining
// the first ring to the attachment loop) and four corners.
struct SBranchCageFace
{
    CNode* m_pNode = nullptr;
    uint8_t m_aFlags[2] = {1, 1};
    SBranchCageCorner m_aCorners[4];
};

// The subdivision cage of a SubD branch: its level-0 skin's vertices and quads with the texture seam
// folded shut. The lock guards the free flags against sibling children attaching at the same time.
struct SBranchSubDData
{
    // A new record's wind block is the default block of the current wind mode.
    SBranchSubDData();

    std::vector<EyeVec3> m_vCageVertices;
    // Per cage vertex: how far the cage's subdivision may relax it.
    std::vector<float> m_vCageRelax;
    std::vector<SBranchCageQuad> m_vCageQuads;
    // The loop on the parent's cage this branch's base joins (its attachment records, filled by the
    // attachment to the parent's cage), with its V values and displacement sums.
    std::vector<SBranchCageAttachment> m_vAttachments;
    std::vector<float> m_vAttachmentV;
    std::vector<EyeVec3> m_vAttachmentSums;
    // Per skin-0 vertex: what the relief adds to the cage vertex (a SubD skin keeps its vertices in
    // place and hands the relief to the cage).
    std::vector<EyeVec3> m_vVertexSums;
    // The faces handed to the enclosing cage: attachment faces first, then one per cage quad.
    std::vector<SBranchCageFace> m_vFaces;
    std::vector<SSubdFace> m_vSubdFaces;
    // The branch-wind block a cage built on the branch gives its vertices: spine point 0's wind data
    // when the faces were made.
    float m_afBaseWind[12] = {};
    bool m_bAttachmentFailed = false;
    // The record's second flag: cleared with the record and by a failed attachment; while it is set
    // the wireframe of a failed cage is drawn red instead of orange.
    bool m_bCageMarked = false;
    float m_fTextureDensity = 1.0f;
    std::mutex m_cMutex;
    // The child's side of an attachment to its parent's cage: the start on the cage, the parent's quads
    // it holds and the turn to the loop's first corner (the loop itself is m_vAttachments).
    EyeVec3 m_vStart;
    std::vector<int32_t> m_vAttachQuads;
    float m_fAttachAngle = 0.0f;
    bool m_bAttached = false;
    // Counts the builds of this branch's cage; an attachment remembers the build of its parent's cage
    // it took quads from, so that quads of an older cage are never given back to a newer one.
    uint32_t m_uCageBuild = 0;
    uint32_t m_uParentCageBuild = 0;
    // The subdivision spine: a B-spline smoothed, resampled copy of the LOD 0 spine, which the cage's
    // subdivided surface follows; ordinary children of a SubD branch are placed toward it.
    std::vector<SSpinePoint> m_vSpine;
};

// The rotation M (row vectors: v * M) that turns direction vFrom onto vTo about their common normal;
// the identity when they lie within 0.001 degrees of each other.
EyeMatrix3 ComputeAttachRotation(const EyeVec3& vFrom, const EyeVec3& vTo);

// The distance from a point to the segment a..b and the closest point on it.
float DistanceToSegment(const EyeVec3& vPoint, const EyeVec3& a, const EyeVec3& b, EyeVec3& rvClosest);

// One-sided ray and triangle test: 1 with the ray parameter t and the barycentric u (toward p1) and
// v (toward p2) of the hit, 0 for a miss or a triangle seen from behind or edge-on (e1 . (D x e2) below
// 0.000001). Edges are hit within 0.000001 of the determinant; t is not limited to the ray's front.
int IntersectRayTriangle(const EyeVec3& vOrigin, const EyeVec3& vDirection, const EyeVec3& p0,
                         const EyeVec3& p1, const EyeVec3& p2, float& rfT, float& rfU, float& rfV);

// The spine point at nIndex: the first point for a negative index, the last for an index at or past
// the end. The spine must not be empty.
const SSpinePoint& GetSpinePointClamped(int64_t nIndex, const std::vector<SSpinePoint>& vSpine);

class CBranchNode : public CNode
{
  public:
    // The kind's number of property records and seed groups.
    static constexpr int32_t c_nRecordCount = 257;
    static constexpr int32_t c_nSeedGroupCount = 5;

    // Record positions the code reads by name.
    enum ERecord : int32_t
    {
        eSegmentsAccuracy = 0,
        eSegmentsLengthAbsolute = 1,
        eSegmentsLengthRelative = 2,
        eSpineLengthAbsolute = 3,
        eSpineStartAngle = 4,
        eSpineBreakChance = 5,
        eSpineBreakBroken = 6,
        eSpineBreakSpot = 7,
        eSpineBreakSeed = 8,
        eSpineAlignment = 9,
        eSpineRoll = 10,
        eSpineTwist = 11,
        eSkinType = 12,
        eRadialAbsolute = 13,
        eRadialRelative = 14,
        eRadiusAbsolute = 15,
        eRadiusRelative = 16,
        eSkinLightSeamReduction = 17,
        eMaterialsBranch = 18,
        eUvUAbsolute = 19,
        eUvURelative = 20,
        eUvUOffset = 21,
        eUvUTwistAmount = 22,
        eUvUTwistRandomFlip = 23,
        eUvVStyle = 24,
        eUvVAnchor = 25,
        eUvVScale = 26,
        eUvVOffset = 27,
        eDisplacementAmount = 28,
        eDisplacementSource = 29,
        eDisplacementMapping = 30,
        eDisplacementUScale = 31,
        eDisplacementVScale = 32,
        eDisplacementFineAmount = 33,
        eDisplacementFineScale = 34,
        eDisplacementSeed = 35,
        eDisplacementShapeAmount = 36,
        eDisplacementShapeTwist = 37,
        eDisplacementShapeScale = 38,
        eDisplacementShapeSeed = 39,
        eFlaresNoiseScale = 40,
        eFlaresRadius = 41,
        eFlaresHeight = 42,
        eFlaresPinch = 43,
        eFlaresAngle = 44,
        eFlaresSeed = 45,
        eWeldingEnabled = 46,
        eWeldingOffset = 79,
        eWeldingSpreadAmount = 80,
        eWeldingSpreadUpper = 81,
        eWeldingSpreadLower = 82,
        eWeldingKeepFailed = 172,
        eWeldingForceRayCasts = 173,
        eWeldingBlendTextureScale = 246,
        eLightmapWeight = 91,
        eDynamicLodLengthSegments = 53,
        ePhysicsBones = 52,
        ePhysicsBoneStyle = 59,
        ePhysicsBreakableChance = 60,
        ePhysicsDensity = 61,
        ePhysicsRadiusScalar = 62,
        ePhysicsLengthScalar = 63,
        eDynamicLodWeight = 150,
        eDynamicLodRadialSegments = 54,
        eSkinRoll = 72,
        eSpineLengthPercentParent = 73,
        eSpineOrientationUnify = 92,
        eNoiseEarlyAmount = 93,
        eNoiseEarlyTurbulence = 94,
        eNoiseEarlyThreshold = 95,
        eNoiseLateAmount = 96,
        eNoiseLateTurbulence = 97,
        eNoiseLateSmooth = 98,
        eSpineStraightness = 99,
        eNoiseSeed = 100,
        eSpineAncestor = 101,
        eSubdivisionSmooth = 102,
        eResolutionLength = 108,
        eResolutionRadial = 109,
        ePruneInterior = 118,
        ePruneUp = 119,
        ePruneDown = 120,
        eSkinSmooth = 121,
        eShapeControlStyle = 122,
        eShapeControlPosition = 123,
        eShapeControlSizeAbsolute = 124,
        eShapeControlSizeRelative = 125,
        ePruneGround = 129,
        eSpineGravity = 130,
        eUvExtensionStyle = 133,
        eDecoratorEnabled = 134,
        eSkinVisibility = 137,
        eDisplacementSharpness = 139,
        eDisplacementFineSharpness = 140,
        eSquashAmount = 141,
        eSquashRotate = 142,
        eRadiusClampToParent = 143,
        eRadiusLengthCompensation = 144,
        eRadiusLengthKillRatio = 145,
        eSpineLengthPercentRadius = 146,
        eSpineLengthMatchOneVTile = 151,
        eUvStyle = 158,
        eMaterialsExtension = 159,
        ePruneGeneral = 161,
        eUvFractionalEnable = 164,
        eUvFractionalValue = 165,
        eUvFractionalAuto = 187,
        ePathAmount = 166,
        ePathLength = 167,
        ePathOffset = 168,
        ePathTwist = 169,
        eSegmentsInfluence = 176,
        eUvTilingStyle = 177,
        eUvVPinch = 185,
        eJinkAmount = 180,
        eJinkAbsolute = 181,
        eJinkRelative = 182,
        eJinkUniformity = 183,
        eJinkSeed = 184,
        eSegmentsRelativeBasis = 186,
        eSpineOrientationWeldStart = 171,
        eSpineStartRoll = 197,
        eForcesAlignAmount = 205,
        eForcesAlignStyle = 206,
        eObstructionKeepAction = 207,
        eObstructionMaxIterations = 190,
        eObstructionDeflectionLimit = 191,
        eObstructionTolerance = 192,
        eObstructionGiveUpAction = 193,
        eObstructionLookAhead = 194,
        eObstructionFollowStrength = 195,
        eObstructionFollowAngle = 196,
        eObstructionHitBackfaces = 198,
        eObstructionFollowNoiseAmount = 199,
        eObstructionFollowNoiseTurbulence = 200,
        eObstructionFollowNoiseSeed = 201,
        eObstructionBounceChance = 202,
        eObstructionBounceStrength = 203,
        eObstructionBounceVariation = 204,
        eObstructionBounceRecovery = 219,
        eExtensionDisplacementScale = 256,
        eExtensionNormalSmooth = 251,
        eSegmentsOptimization = 64,
        eDynamicLodOptimization = 65,
        eCurlUp = 208,
        eCurlRight = 209,
        eCurlOut = 210,
        eZigzagSegmentAbsolute = 211,
        eZigzagSegmentRelative = 212,
        eZigzagIntensity = 213,
        eUvTilingOptimizeSegments = 220,
        eUvVSkewCorrection = 224,
        eSegmentsLengthStyle = 225,
        eDisplacementLengthAmount = 226,
        eWindVfxApply = 229,
        eWindVfxWeight = 230,
        eWindVfxInheritedWeightScale = 231,
        eWindVfxLevelOffset = 232,
        eWindGamesApply = 233,
        eWindGamesWeightStyle = 234,
        eWindGamesWeightValue = 235,
        eWindGamesWeightAmount = 236,
        eWindGamesLevelOffset = 237,
        eWindLegacyApply = 238,
        eWindLegacyWeight = 239,
        eWindLegacyRotation = 240,
        eWindLumberyardApply = 241,
        eWindLumberyardWeight = 242,
        eWeldingAllow = 247,
        eUvTilingSeed = 178,
        eHandDrawnNewCurveFit = 66,
        eHandDrawnNewStyle = 67,
        eHandDrawnResampleCurveFit = 68,
        eHandDrawnResampleStyle = 69,
        eSplitsChance = 110,
        eSplitsSpread1 = 112,
        eSplitsSpread2 = 113,
        eSplitsBalance = 114,
        eSplitsSeed = 115,
        eSplitsSmoothInner = 116,
        eSplitsSmoothOuter = 117,
        eSplitsExpand1 = 216,
        eSplitsExpand2 = 217,
        eDecoratorExtensionStyle = 223,
        eDecoratorPosition = 135,
        eDecoratorScale = 136,
        eUvTilingVTolerance = 221,
        eExtensionLengthScale = 248,
        eExtensionSpread = 249,
        eExtensionSkinRadius = 250,
        eFeaturesMeshEnabled = 222,
        eFeaturesMeshKeepChance = 255,
        eFeaturesMeshScale = 243,
        eFeaturesMeshLodOffset = 218,
        eFeaturesStitchingStyle = 252,
        eFeaturesStitchingScaleU = 253,
        eFeaturesStitchingScaleV = 254,
        eFeaturesFreehandDensity = 188,
        eFeaturesFreehandSeed = 189,
        eResolutionFeatures = 244,
        eDynamicLodFeatures = 245,
        eSubdivisionUpperSpread = 50,
        eSubdivisionLowerSpread = 51,
        eGrowthAnimateDisplacement = 89,
        eShapeControlDistributionStyle = 163,
        eShapeControlDistribution = 126,
        eSpineLengthShapeScale = 127,
        eSpineLengthStopShapeControl = 128,
    };

    CBranchNode();
    ~CBranchNode() override;
    CBranchNode(const CBranchNode&) = delete;
    CBranchNode& operator=(const CBranchNode&) = delete;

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
    // Binds the generator icon chosen by "Decorator:Enabled" and "Skin:Type".
    EyeTexture* GetIconTexture() override;
    // The five "Random Seeds:" names: Spine, Branch, LOD, Vertex colors, Welding.
    const std::vector<std::string>& GetRandomSeedNames() override;
    // The generator inserts its "Random Seeds:" properties before order position 2.
    int32_t GetSeedGroupPosition() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    // The node's stream position of a seed group; null outside the five groups.
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    // Builds the 257 records, the seed names and the order list once per program run.
    void BuildPropertyRecords() override;
    bool IsBranchKind() override;
    // A branch may go without a material (it then shows its parent branch's).
    bool MaterialOptional() override;
    // The wind wizard counts and sets this kind's generators.
    bool HasWindWizardOption() override { return true; }
    // Whether this generator's branches take part in the wind of the active wind mode.
    bool IsWindWizardOptionOn() override;

    // ---- Compute pass --------------------------------------------------------------------------
    // Placement, start radius and the spine walk (level of detail 0).
    void ComputeNode() override;
    // The LOD 0 spine and its skins, or no geometry.
    void ComputeGeometry() override;

    // ---- Queries of children and the rest of the system ----------------------------------------
    // The growth state's factors and flags (zeros without growth state).
    void GetSpineSummary(float (&afFactors)[4], bool (&abSet)[4]) override;
    // The start radius and U of the first ring's last vertex less its first (LOD 0 skin 0), for a
    // non-empty spine.
    void GetSpineTip(float& rfRadius, float& rfSpan) override;
    // From the first LOD 0 sample to the last one not beyond fLimit, radius twice the largest sample
    // radius on the way, both ends moved back by the sink along the first frame's forward axis; the
    // flag is set to 1. False for a node not shown in the tree, without spine, skin or with a hidden
    // level 0.
    bool FindNearestSpinePoint(EyeVec3& rvStart, float& rfRadius, int32_t& rnFlag, EyeVec3& rvEnd,
                               float fLimit) override;
    // Along: the length fraction of the LOD 0 polyline point closest to the click; around: the turn
    // from the child frame's second axis at that place to the click (false when the click faces away
    // from the view or no child can be placed there); the part is set to 0.
    bool FindSpinePositionNear(const EyeVec3& vPoint, float& rfAlong, float& rfAround, int32_t& rnFlag,
                               const EyeVec3& vU, const EyeVec3& vV, const EyeVec3& vW) override;
    // The point of a spine polyline closest to vPoint (segment by segment, the first of equal squared
    // distances) and its length percentage, interpolated by the distance from the segment's start over
    // the segment's cumulative length; with fewer than two samples the percentage is -1 and the point
    // stays as it was.
    static void FindClosestSpinePoint(const EyeVec3& vPoint, const std::vector<SSpinePoint>& vSamples,
                                      EyeVec3& rvClosest, float& rfPercent);
    // The frame and position of the second LOD 0 sample (the first when it is the only one).
    void GetSpineEndpoints(EyeMatrix3& rmatFrame, EyeVec3& rvPosition) override;
    // The first vertex of LOD 0 skin 0, its U, and the first axis of the first sample's frame.
    void GetSpineBase(EyeVec3& rvPoint, float& rfValue, EyeVec3& rvDirection) override;
    // The subdivision record's face list (std::vector<SBranchCageFace>*), null without one.
    void* GetPrepassSpine() override;
    // The skins a subdivision cage writes the branch's surface into: level 0's skin 0, and no second.
    void CollectPrepassGeometry(std::vector<CSkin*>& vSkins) override;
    // A child's place on the LOD 0 spine: position, frame turned by fAngle turns, cumulative length
    // and 0.85 of the spine radius there.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // The spine length of the last walk.
    float GetLength() override;
    float GetBaseRadius() override;
    // 0.85 of the LOD 0 spine radius (and second radius) at a length fraction; 0 without a spine,
    // past its end, or while the skin is hidden (which also zeroes the node's second parent radius).
    float GetRadiusAt(float fPercent, uint32_t uiSeedId, float& rfSecond) override;
    // The LOD 0 spine's length from its first to its last sample; an extension answers its parent's.
    float GetEndPathValue() override;
    // The same length, for an extension too.
    float GetSpineSpan() override;
    // The side area of the LOD 0 spine taken as truncated cones.
    float GetSurfaceArea() override;
    // "Forces:Align:Style" and "Forces:Align:Amount".
    int32_t GetForceAlignMode() override;
    float GetForceAlignStrength() override;
    // The base axes, swapped ((0, 1, 0) then (0, 0, 1)) on a branch parent; mode 2.
    void GetAlignmentAxes(EyeVec3& rvFirst, EyeVec3& rvSecond, int32_t& rnMode) override;
    // The LOD 0 spine point nearest to a point (the first of equals; 0 without a spine).
    int32_t FindSpineIndexNear(const EyeVec3& vPoint) override;
    // The start position and the third axis of the second LOD 0 sample ((1, 1, 1) without a spine).
    void GetStartAndDirection(EyeVec3& rvStart, EyeVec3& rvDirection) override;
    // The frame of the first LOD 0 sample; the start frame without a spine.
    EyeMatrix3 GetEndFrame() override;
    // The length fraction at the point of the LOD 0 spine polyline closest to a point.
    float DistanceToSpine(const EyeVec3& vPoint) override;
    bool HasSpineGeometry() override;
    void GetSpineAndSkin(std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin) override;
    // The spine end a node placed at this branch's end continues from (LOD 0): the spine from the tip
    // down for -5, the limb of the index on a split branch (thin: the limb with the smaller share),
    // else the whole spine (not thin, broken when broken off). False without one.
    bool GetExtensionCandidate(int32_t nIndex, std::vector<SSpinePoint>*& rpSpine, bool& rbThin,
                               bool& rbBroken) override;
    // Two spine ends while LOD 0 holds the limbs' half spines of a split build, else one.
    int32_t GetExtensionCount() override;
    // The spine of level nLevel an extension with index nIndex continues (as above); null without
    // that level.
    const std::vector<SSpinePoint>* GetLevelExtensionSpine(int32_t nIndex, int32_t nLevel);
    // The node itself, or its parent's answer for a "Spine only" branch.
    CNode* GetSpineOwner() override;
    // V texture coordinate per unit of length of the last skin build.
    float GetEndScale() override;
    // The texture basis an extension child continues: for an extension its parent's answer, else the
    // largest spine radius and "UV Mapping:V:Skew correction" times its curve at the tip.
    void GetTipFrame(float& rfRadiusBasis, float& rfSkew) override;
    // The wind block of the LOD 0 spine at a length fraction (interpolated between its samples), the
    // default block without one; rnLevel gets the node's wind level.
    void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel) override;
    // The wind block an extension continues: the whole block of the last LOD 0 spine point.
    void GetTipWind(SBranchWindBlock& rBlock, int32_t& rnLevel);
    int32_t GetWindLevel() override;
    // What a child reads as the wind level of the branch it sits on (a leaf mesh in the games wind
    // mode): the level this branch computed for the current wind mode, 0 before its first compute.
    // The branch has no record that chooses a level (only per-mode level offsets), so the level
    // itself is the answer.
    int32_t GetWindChoicePropertyIndex() override;
    // The wind level the node computed (1-4), by which the model and the wind wizard group branches.
    int32_t GetActiveLevel() override;
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override;

    // ---- Geometry hand-off ---------------------------------------------------------------------
    // Adds the LOD 0 skins to the generator's GPU batches (kind 2 for "Spine only", else kind 0;
    // the weld blend skin as kind 1).
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    void CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins) override;
    // The skins to draw of a level: its patch skins while tiled, else skin 0; nothing for a deleted or
    // skipped node, nor for a hidden one (or one of a hidden generator) unless bIncludeHidden.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    // Unless hidden or deleted: the first LOD 0 spine point's position when the node has a parent node;
    // then every child's.
    void GatherSpineData(std::vector<EyeVec3>& vPoints) override;
    // Leaf collision: the LOD-0 mesh as obstacles for the leaves (then the children's), and its collapse.
    void CollectCollisionSegments(void* pCollisionContext) override;
    void ClearSkinVertexData() override;
    // Whether the leaf-collision pass collapsed the skins (branch flags B bit 2): the branch then asks
    // for a recompute.
    bool NeedsRecompute() override;
    // Paint wraps around the branch (across U), not along it.
    void GetLayerWrap(bool& rbWrapU, bool& rbWrapV) override;
    // Adds the batch of the exported level (skin 0, with the weld blend skin in the parent's material)
    // when the run exports all objects or the node or its generator is selected, and the level's
    // bones always; nothing for a node that is not visible in the tree or a "Spine only" skin.
    void CollectExportBatches(CExportContext* pContext) override;
    // The node whose surface the weld blend skin lies on: the parent, or the parent's parent for a
    // decorator (whose blend skin is a copy of the covered branch's); null when there is none.
    CNode* GetBlendParent();
    // The material the weld blend skin shows: the one the blend parent's surface node shows for the
    // blend parent's materials collection; the node's own without a blend parent.
    int32_t GetBlendMaterial();
    // Gives every vertex of skin 0 the bone it sways with (the last bone of the level starting at or
    // below the vertex's length fraction, the bone the branch hangs from before the first) and every
    // vertex of skin 1 the id of the skin 0 vertex of the same index.
    void AssignBoneIds(SBranchLodData& rLevel, CSkin& rSkin0, CSkin* pSkin1);
    // Adds the level's bones to an export, unless they are a decorator's copy of the covered branch's.
    void AddOwnBones(CExportContext* pContext, const SBranchLodData& rLevel);
    // The base bounds plus LOD 0 skin 0 while the node is visible and its skins are shown.
    void ExtendBounds(EyeBounds& rBox) override;

    // ---- Values --------------------------------------------------------------------------------
    // value(P): the node's value of a record with its edit applied.
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    int32_t GetValueChoice(int32_t nRecord) const;
    // curve(P, t): the generator's profile curve of a record at t (0..1), with the node's profile
    // edit added; 1 where the record has no profile curve or the node no generator.
    float GetCurveValue(int32_t nRecord, float t) const;
    // GetCurveValue in two steps, for a loop that reads one record's curve many times: the curve it
    // reads (null: GetCurveValue answers 1), then the value of that curve at t.
    const EyeBezierSpline* FindValueCurve(int32_t nRecord) const;
    float ReadValueCurve(int32_t nRecord, const EyeBezierSpline* pCurve, float t) const;

    // ---- Start values --------------------------------------------------------------------------
    float ComputeStartRadius();
    float ComputeBaseLength();
    // Degrees.
    float ComputeStartAngle();
    // Turns the placement frame into the spine's start frame; answers the spine length (-1 for
    // none) and the roll applied in degrees.
    float ComputeSpineStart(EyeMatrix3& rmatFrame, float& rfRoll);
    // The texture mapping of a skin build; an extension takes U and V from the end ring it continues.
    void GetWindSettings(SBranchUvSettings& rSettings) override;
    // Extension styles 0-2: U (and for 0 and 2 the parent's U mapping) and V from the end ring the
    // extension continues.
    void ContinueParentUvSettings(SBranchUvSettings& rSettings, CNode* pParent);

    // ---- Spine -----------------------------------------------------------------------------------
    // The spine walk of level of detail 0: start, prune and kill tests, shaping, break decision.
    void ComputeSpine();
    // The interior prune test; true keeps the node.
    bool PassesInteriorPrune(float fThreshold, const EyeVec3& vStartDirection);
    // The radius profile at a length fraction (times the start radius it gives the radius).
    float EvaluateProfileAt(float t) const;
    // The resampled spine of a level: segment positions, frames along the path, radii.
    void ComputeSpine(SBranchLodData& rLevel, float fLodValue);
    void SampleSpine(SBranchLodData& rLevel, float fLodValue);
    // The walked spine point the sampled spine and a weld's lead-in start from: a welded drawing's fit
    // index (where it leaves its parent), else 0.
    size_t GetSampleStartIndex() const;
    // Removes the points of a resampled spine where it hardly bends ("Segments:Length:Optimization",
    // "Dynamic LOD:Optimization" at the LOD amount); the ends and a weld's lead-in stay.
    void OptimizeSpineSegments(std::vector<SSpinePoint>& vSpine, float fLodValue);
    void FillSpineRadii(std::vector<SSpinePoint>& vSpine);
    // The passes after the walk: late noise of the given amount, straightening, jinks.
    void ApplyLateNoise(float fAmount);
    // Late noise of a spine that hit a geometry force: it stops before the first point that hit, and
    // within the settings' look-ahead of that point the offsets fade out toward it.
    void ApplyLateNoiseBeforeHits(float fAmount, const SBranchSolverSettings& rSettings);
    // The late-noise steps of both forms (nLookAhead only read before hits).
    void LateNoiseSteps(float fAmount, bool bBeforeHits, int32_t nLookAhead);
    void StraightenSpine();
    void ApplyJink();

    // ---- Forces and obstruction along the spine ---------------------------------------------------
    // Fills the solver settings from the "Forces:Obstruction:" values and collects the enabled
    // geometry forces whose behaviour for this generator obstructs (messages 99 and 100; rbNotReady
    // set for a force whose geometry is not computed yet); builds the joined scene and seeds the
    // follow noise when it collected any. Answers the first collected force, or null.
    CForceObject* FillGrowthSettings(SBranchSolverSettings& rSettings, bool& rbNotReady);
    // The start direction bent by the obstruction solver around the geometry forces that obstruct
    // the node (called by the start frame when its forces ask for obstruction).
    void ProjectOntoMesh(const EyeVec3& vStart, const EyeVec3& vAxis, EyeVec3& rvDirection) override;
    // Node force j is an enabled geometry force whose behaviour obstructs (the solver handles it).
    bool IsObstructionForce(size_t j) const;
    // The force step of segment i: every enabled force deflects the growth direction and the frame
    // turns toward the result.
    void ApplySpineForces(SBranchForceWalk& rWalk, EyeMatrix3& rF, const EyeVec3& p, int32_t i, float t);
    // The obstruction step of segment i: collide tests, then the solver; may turn rF and move rpNext.
    // False when the branch was destroyed or nipped (the walk ends).
    bool ApplySpineObstruction(SBranchForceWalk& rWalk, EyeMatrix3& rF, const EyeVec3& p, EyeVec3& rpNext,
                               int32_t i, float t);
    // Whether the walk annotates the model's debug lines, with the debug segment (-1: none).
    bool IsAnnotatingSpine(int32_t& rnDebugSegment);
    // Debug lines along the walked spine, segments below nCount (all for a negative count).
    void DebugDrawSpine(int32_t nCount);
    // One debug line into the tree model.
    void AddSpineDebugLine(const EyeVec3& vStart, const EyeVec3& vVector, const std::string& strLabel,
                           const float afColor[4], const float afLabelColor[4], bool bFollow);

    // ---- Shape control and spine sampling ---------------------------------------------------------
    // The anchor, direction and size of the "Shape Control:" group on the walked spine (style 1), or
    // the has-shape-control flag alone (style 2).
    void ComputeShapeControlAnchor();
    // The LOD 0 spine's position and orthonormal frame at a length fraction (lowered by the sink), with
    // the radius there plus half the start radius; false without a spine or past its last point. The
    // kind code is always 16 (a branch has no fork, so the side is not read).
    bool FindSpineFrameAt(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, uint32_t uiSide,
                          int32_t& rnKind, float& rfRadius) override;

    // ---- Skin shaping helpers ------------------------------------------------------------------------
    // An extension's normals from its second ring on turn toward the direction away from its start
    // axis, by "Extensions:Skin:Normal smooth" (nothing when 0).
    void SmoothExtensionNormals(SBranchLodData& rLevel);

    // ---- Season, estimates and outlines -------------------------------------------------------------
    // "Season:Descendant offset": what this branch adds to its descendants' season.
    float GetOwnChainOffset() override;
    // A length estimate from the node's generator's settings: "Spine:Length:Absolute" plus its
    // "+ % of parent" share of a single parent generator's estimate.
    using CNode::GetNominalLength;
    float GetNominalLength(CGenerator* pGenerator) override;
    // The same estimate for any branch generator of this node's model.
    float EstimateLength(CGenerator* pGenerator);
    // The season position: the model's season times "Season:Time scale", plus "Season:Start offset",
    // the inherited offset and the pull of season lights facing along the branch; clamped to 0..1.
    SNodeSeasonState GetSeasonState() override;
    // "Wind:Games:Weight:Amount", which the model rescales per level.
    int32_t GetLevelScaleRecord() override;
    // "Wind:Games:Weight:Style", which the model sets to "Anatomical" with the rescaled weight.
    int32_t GetLevelSwitchRecord() override;
    // The base radius times the LOD 0 length (collision objects sort branches by it).
    float GetTipScale() override;
    // The walked spine's outline: its first point, then every point more than 0.1 from the last kept.
    void GetHandDrawnPointsAtStart(std::vector<EyeVec3>& vPoints) override;

    // ---- Spine vertex colours and ring fit ----------------------------------------------------------
    // The packed colour of every point: the "Vertex Color:" settings while the model computes vertex
    // colours, else the Lumberyard wind data in wind mode 8, else opaque white.
    void ComputeSpineVertexColors(std::vector<SSpinePoint>& vSpine);
    // The colour (0..1 per channel) a child reads at a length fraction of the LOD 0 spine: the last
    // point's for an extension, black past the end, the parent's at this node's place without a spine.
    void GetVertexColorAt(float fPosition, int32_t nAnchor, bool bFromExtension, const EyeVec3& vPoint,
                          float afColor[3]);
    // The same colour as a vector, the surface colour query every child kind asks of its parent.
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* pPoint = nullptr) override;
    // The parent's colour at this node's place (black unless the parent is a branch).
    void GetParentVertexColor(float afColor[3]);
    // The distance of a ring of start radius around the first point, turned by angle + offset degrees,
    // to the attachment points (n - 1 of them); 0 when n < 2.
    float MeasureRingFit(float fAngle, float fOffset, const SSpinePoint& rFirst,
                         const std::vector<EyeVec3>& vAttachments, int32_t n) const;

    // ---- Growth animation --------------------------------------------------------------------------
    // The growth frame of the timeline's current time: the full-grown branch of the growth state cut
    // to its grown fraction, placed on the parent's current geometry, realigned, wobbled and unfurled,
    // with its level-0 skins built (nothing, and the not-grown bit, before it starts).
    void ComputePrepass(int32_t nPass) override;
    // The growth state follows the model's growth-animation switch (start of every compute).
    void UpdateGrowthStateSwitch();
    // The full-grown branch into the growth state (end of a successful geometry step).
    void CaptureGrowthState();
    // The grown fraction at the timeline's time from the parent's growth and the "Growth:" settings;
    // rnStyle gets the timing style used, rbFollows whether the branch follows its parent.
    float ComputeGrowthTiming(const SGrowthInfo& sParent, int32_t& rnStyle, bool& rbFollows);
    // Children ask a growing branch through the canonical slots: what it tells the children growing on
    // it (its growth record, with the base orientation defaults); the timeline time at which its growth
    // reaches a length along the full-grown spine (5,000,000 without a growth state, -1 when the branch
    // does not advance); and the point, frame and growth vector at a fraction of its grown spine.
    SNodeOrientationDefaults GetOrientationDefaults() override;
    float GetCapRadius(float fLength) override;
    bool PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame,
                        EyeVec3& rvMotion) override;
    // The weld rings of the snapshot cast again onto the parent around the grown start; false when a
    // ray misses.
    bool ReweldGrowingBranch(const EyeMatrix3& matRotation, CNode* pParent);

    // ---- Physics bones -----------------------------------------------------------------------------
    // The skeleton pass (pGrowthContext: the SBone the branch hangs from): cuts the LOD 0 spine into
    // bones by the "Physics:" properties, links them in a chain below that bone, and hands every
    // child the bone at its place; nothing below a hidden generator.
    void PropagateGrowthStep(void* pGrowthContext, float fTime, bool bFlag) override;
    // The bone of this pass a child at fPercent of the branch hangs from: the last bone starting at or
    // before it, pIncoming when none does (or the branch has no bones).
    SBone* GetBoneAtPercent(float fPercent, SBone* pIncoming);
    bool AddsBones() override { return true; }
    // The bones of a visible branch that is no decorator, worked out for the coming skeleton walk: at the
    // end of the update in which the branch computed, or by the rebuild's team (not a subdivision branch
    // after its update: its cage may still move it).
    void PrepareOwnBones(bool bAfterCompute) override;
    bool HasPreparedBones() const override;
    // The branch's own bones from its LOD 0 spine and "Physics:" values into vBones, without ids,
    // parent ids or child links. False when the branch makes none and its children are handed on as
    // by a node without bones (no bone count, no LOD 0 skin, or a failed subdivision attachment).
    bool MakeOwnBones(std::vector<SBone>& vBones);
    // The decorator's bone step: a copy of the covered branch's bones, children hung from its bones.
    void HandDecoratorBones(SBone* pParentBone, float fTime, bool bFlag);
    // The LOD 0 bones (none for a decorator or a hidden node or generator).
    int32_t GetBoneCount(int32_t nRow) override;
    // The id of the LOD 0 bone a child at fPosition hangs from; a decorator asks the branch it
    // decorates; before the first bone (or without bones) the branch's parent is asked.
    int32_t FindSpinePointAt(float fPosition, uint32_t uiSeedId) override;

    // ---- Levels of detail ------------------------------------------------------------------------
    // Keeps one record per level above 0 (nCount - 1 of them).
    void SetLodCount(int32_t nCount) override;
    // Level 0: the node's own record; null outside the levels.
    SBranchLodData* GetLodRecord(int32_t nLod);
    // 6 for "Spine only", 1 for a decorator, else 0 (a reducible branch).
    int32_t GetLodStyle() override;
    // Appends a level's bones (0: the node's own level) unless the node is hidden or isolated away.
    void CollectBones(int32_t nLod, std::vector<SBone>& vBones) override;
    // Raises the generator's "Spine:Length:Absolute" to this branch's length (sets it when the generator
    // has one node), without variance and with the built-in shape for its parent and profile curves.
    void CheckLengthLimit() override;
    // True while "Decorator:Enabled" is off.
    bool IsSimpleSpine() override;
    // The level-0 spine point at i = (count - 1) x fraction + 0.5 (truncated): point 0 while i is below
    // nOffset, else point i + nOffset, the last point past the end; false for no spine.
    bool FindSpineAt(float fPercent, EyeVec3& rvPoint, int32_t nOffset) override;
    // "Dynamic LOD:Weight".
    float GetLodScale(int32_t nLod) override;
    // Whether level nLod (1 or more) is hidden.
    bool IsLodDegenerate(int32_t nLod) override;
    // Builds level nLod (1 or more) at the model's level amount, or drops it where the level pass
    // removed the branch (a child of a stitch only where the stitch's level is hidden); the node's
    // valid-position flag is kept.
    void ComputeLod(int32_t nLod) override;

    // ---- Weld onto the parent ----------------------------------------------------------------------
    // Moves the start onto the parent's surface and samples the weld rings; clears the weld bit
    // (branch flags A bit 0) on every failure, with message 28, 29 or 30 when the centre ray misses.
    // A branch whose parent cannot be welded to this way (the ground, a mesh) stays unwelded.
    void ComputeWeld(bool bUseRayCastScene);
    // A trunk on the tree's root: the start rises off the ground by the offset and three circles
    // on the ground plane (height 0) stand for the rings; no ray casts, and no surface weld.
    void ComputeGroundWeld();
    // A weld onto a mesh parent (or with "Skin:Welding:Force ray casts"): circles around the weld
    // centre across the branch, projected onto the parent along the branch axis. A miss or a hit too
    // far from the centre fails with message 34 and leaves an empty, invalid weld. The queries go
    // through the surface's ray-cast scene only with bUseRayCastScene (a parent of many children).
    void ComputeMeshWeld(bool bUseRayCastScene);
    // Whether a failed weld keeps the branch: node edits, a target or conversion parent, or
    // "Skin:Welding:Keep failed".
    bool KeepsFailedWeld();
    // One ray against the surface node's skin through its ray-cast scene; the vertex (and side
    // record) interpolated at the hit.
    bool QueryParentSurface(CNode* pSurface, const EyeVec3& vOrigin, const EyeVec3& vDirection,
                            SSkinVertex* pVertex, SSkinVertexExtra* pExtra, EyeVec3& rvHit);
    // With bScene the same; otherwise the surface's own search near the hint place on its spine
    // (index below 0: none) within fWindow.
    bool QueryParentSurface(CNode* pSurface, bool bScene, float fWindow, const EyeVec3& vOrigin,
                            const EyeVec3& vDirection, SSkinVertex* pVertex, SSkinVertexExtra* pExtra,
                            EyeVec3& rvHit, int32_t nHintIndex = -1, float fHintDistance = 0.0f);
    // Empties the weld record's rings and marks it invalid (when there is one).
    void ClearWeldRings();
    // The three ring loops; each fills its ring and sets the shared failure flag.
    void BuildOuterWeldRing(SWeldRingContext& rContext);
    void BuildMiddleWeldRing(SWeldRingContext& rContext);
    void BuildInnerWeldRing(SWeldRingContext& rContext);
    // The body of the middle and inner loops, of half-width W (in turns around the parent).
    void BuildInnerRing(SWeldRingContext& rContext, float W, std::vector<SSkinVertex>& vRing);
    // The parent-surface vertex at a place along and around the parent; false outside 0..1 along, or
    // when the place or the ray fails.
    bool ProjectWeldVertex(SWeldRingContext& rContext, float fAlong, float fAround, SSkinVertex& rVertex,
                           SSkinVertexExtra* pExtra);

    // ---- Weld rings in the skin ------------------------------------------------------------------
    // Whether this build blends the base into the parent: the weld bit is set and the weld record
    // holds complete rings.
    bool WeldsIntoParent() const;
    // The spine sampling's lead-in of a welded branch: points on the straight line from the weld
    // centre to the walked start, put before the sampled points (the weld's skin start index of them
    // at level 0, two at coarser levels). Answers the level's new length; a spine too short for its
    // lead-in raises "Weld failed" and clears the valid-position flag.
    float AddWeldLeadIn(SBranchLodData& rLevel, float fLodValue, float fLength);
    // The vertex count of ring j of a build: the outer weld ring's count for the weld rings (0 to
    // skin start index + 1) of a welding build, else nCount.
    int32_t GetWeldRingCount(int32_t j, int32_t nCount) const;
    // Ring 0 onto the outer weld ring, and the rings inside the weld region blended from it toward
    // the first ring of the branch's own skin, through the middle ring.
    // Whether the level's skin holds the weld rings (each of the outer weld ring's count).
    bool HasWeldRingsInSkin(const SBranchLodData& rLevel) const;
    void BlendWeldRings(SBranchLodData& rLevel);
    // After the texture pass: the base ring back on the outer weld ring (displacement leaves it), and V
    // below the weld ring from the distances to the ring above.
    void FinishWeldRings(SBranchLodData& rLevel);
    // After the frames: the base ring's frames turn toward the parent's surface frames at the outer weld
    // ring, the rings of the weld region toward the base ring's, by "Skin:Welding:Blend:Lighting".
    void BlendWeldFrames(SBranchLodData& rLevel);
    // Skin 1 of a level: the blend skin over the welded base, in the parent's texture coordinates,
    // its alpha fading to the blend edge; skin 0's base rings are pulled in under it. Empty when the
    // build does not weld.
    void BuildWeldBlendSkin(SBranchLodData& rLevel);
    // Skin 1 of a level built with feature vertices: the main skin's triangles reaching below the
    // blend edge, their vertices merged by position, in the parent's texture coordinates from the
    // weld rings; the main skin under it is pulled toward its ring centres. Empty when the build does
    // not weld or "Skin:Welding:Blend:Texture" is 0.
    void BuildFeatureWeldBlendSkin(SBranchLodData& rLevel);
    // The noise that breaks up a blend skin's fade: the node's seed with contrast, else 1337.
    void SetUpWeldBlendNoise(CGradientNoise& rNoise, float fContrast) const;
    // The noise input scale along a blend skin: the weld centre's distance from the branch's own first
    // ring centre over the start radius, times 1.25 (1 when that is 0).
    float GetWeldBlendNoiseScale(const EyeVec3& vSkinStart) const;
    // A fade weight w moved by noise n under contrast c: most near 0.5, not at 0 and 1; clamped to 0..1.
    static float ApplyWeldBlendContrast(float w, float n, float c);
    // A weld ring (outer, middle or inner) read at ring fraction u: entries (int)(u (m - 1)) and the
    // next one blended in the model's wind mode (the last entry alone at the end). False when empty.
    bool SampleWeldRing(const std::vector<SSkinVertex>& vRing, float u, SSkinVertex& rOut) const;
    // A weld record for a coarser level: the node's rings resampled to the level's radial count by
    // arc length, skin start index 1.
    void BuildLodWeldData(SBranchWeldData& rOut, float fLodValue);
    // Level 0's morph targets: the blend skin's rows inside the weld region take the base ring's
    // positions as their LOD positions.
    void MorphWeldRegionToBase();
    // A decorator's level nLod after its build: hidden exactly when its parent's level is, and the finer
    // level's ring vertices then morph onto their spine points (else they keep their own positions).
    void MorphDecoratorFinerLevel(int32_t nLod, bool bParentHidden);

    // ---- Wind data per spine point ---------------------------------------------------------------
    // Fills the wind blocks of a level's spine with the filler of the tree's wind mode (none for 9).
    void FillSpineWind(std::vector<SSpinePoint>& vSpine);
    // The fillers: each point gets the parent's block at the attachment and the slots of this
    // branch's wind level; filling the LOD 0 spine sets the wind level and the owner bit.
    void FillVfxWind(std::vector<SSpinePoint>& vSpine);
    void FillLumberyardWind(std::vector<SSpinePoint>& vSpine);
    void FillLegacyWind(std::vector<SSpinePoint>& vSpine);
    void FillGamesWind(std::vector<SSpinePoint>& vSpine);
    // The body shared by the visual-effects and Lumberyard fillers (nOffsetRecord -1: no level offset).
    void FillLevelWind(std::vector<SSpinePoint>& vSpine, bool bApply, int32_t nWeightRecord,
                       float fInheritedScale, int32_t nOffsetRecord);
    // The parent's block at this node's attachment (its last point for an extension) and its wind
    // level; the default block and level 0 without a parent.
    void GetParentWind(SBranchWindBlock& rBlock, int32_t& rnLevel);
    // The branch ancestor owning games wind level nLevel, with its distance scale ("Wind:Games:Weight:
    // Amount" x 0.05 for weight style 1, else 0); null without one.
    CBranchNode* FindGamesWindOwner(int32_t nLevel, float& rfScale);
    // This branch when it owns games wind level nLevel, else the nearest branch ancestor owning it.
    CNode* GetWindPoint(int32_t nLevel, float& rfWeight) override;
    // The games weight curve ("Wind:Games:Weight:Amount") at a distance along the owner's levels.
    float MapWindPosition(float fPosition) override;
    // The longest spine per wind level (levels 1 to 4), then the children.
    void AccumulateTreeExtents(float afSum[3], int32_t& rnCount, float afExtents[4],
                               float& rfLeafExtent) override;

    // ---- Skin ----------------------------------------------------------------------------------
    void BuildSkin(SBranchLodData& rLevel, float fLodValue);
    // Stores in every vertex of the level's skins the position it morphs to when the next coarser
    // level drops the branch (read back by CSkin::RestoreLodPositions).
    void StoreLodTargets(SBranchLodData& rLevel, const EyeVec3& vSunk);
    // nLevel: the level of detail an extension asks its parent for the ring count it continues.
    int32_t ComputeRadialSegments(float fLodValue, int32_t nLevel = 0);
    void BuildSkinRings(SBranchLodData& rLevel, float fLodValue, const SBranchUvSettings& sSettings);
    void ComputeSkinFrames(SBranchLodData& rLevel);
    // V per spine point (left alone with a tiling record), U and V per vertex, then displacement, the
    // seam copy, LOD positions and wind data. bStopAfterUv stops after U and V (a decorator's shell);
    // bVOnly then keeps every vertex's U.
    void ComputeSkinTexCoords(SBranchLodData& rLevel, const SBranchUvSettings& sSettings,
                              bool bStopAfterUv = false, bool bVOnly = false);
    void BuildSkinTriangles(SBranchLodData& rLevel);
    void BuildSkinQuads(SBranchLodData& rLevel);
    // Moves one vertex at ring fraction u of a spine point's ring by the displacement settings; with
    // the settings' cage sums (a SubD skin) the vertex stays and the move is added to cage entry
    // nCageIndex instead (-1: nothing).
    // The displacement inputs of one skin build: amounts, scales, mapping and source, the noise seeds and
    // fine offsets (an extension scales its amounts by "Extensions:Skin:Displacement scale"); returns
    // three times the start radius, the length over which an extension joins the branch it continues.
    float FillDisplacementSettings(SDisplacementSettings& rSettings, bool bExtension);
    // The flare inputs: the radius counts only with a height; seed, noise scale, height and pinch are
    // read only with a radius.
    void FillFlareSettings(SFlareSettings& rSettings);
    // The shape displacement inputs; the seed is read only with an amount.
    void FillShapeSettings(SShapeSettings& rSettings);
    // nRing < 0: a point between rings (a feature vertex), its amounts read at its own length
    // percentage, its weld fade the settings' sample fraction.
    // fCos and fSin are those of the vertex's angle round the ring, 2 pi u. pNoise, when given, holds the
    // vertex's radial, length and fine noise samples, taken for its whole ring at once (null: the
    // samples are taken here).
    void DisplaceSkinVertex(SSkinVertex& rVertex, const SSpinePoint& rPoint, int32_t nRing, float u,
                            float fCos, float fSin, const SDisplacementSettings& rSettings,
                            int32_t nCageIndex = -1, const float* pNoise = nullptr) const;
    // The displacement inputs of one skin build of a level (per-ring amounts, painted map, growth
    // shifts, an extension's join, the weld fade); false when nothing displaces. With bCageSums a SubD
    // skin's level 0 collects the relief in the cage sums.
    bool FillLevelDisplacement(SBranchLodData& rLevel, SDisplacementSettings& rSettings, bool bCageSums);
    // The same settings kept for the feature-vertex skin (null when nothing displaces), and one
    // feature vertex displaced by them: rSample carries the interpolated ring centre, length
    // percentage, cumulative length, displacement weight and frame; fWeldFraction fades the relief.
    std::shared_ptr<SDisplacementSettings> MakeFeatureDisplacement(SBranchLodData& rLevel);
    void DisplaceFeatureVertex(SSkinVertex& rVertex, const SSpinePoint& rSample, float u, float fWeldFraction,
                               SDisplacementSettings& rSettings) const;
    // Radius and position terms of the ring builder, shared with the feature-vertex skin. The noise of
    // the flare and shape terms; whether a growth frame scales the spine's radii.
    static CGradientNoise MakeRingNoise(int32_t nSeed);
    bool ScalesRingRadii() const;
    // The flare terms of a length percentage p (D = min(p / height, 1), E from the pinch, the height
    // profile), the flare noise at ring fraction u, and the flare applied to radius r with noise q.
    struct SFlareRing
    {
        float m_fD = 0.0f;
        float m_fE = 0.0f;
        float m_fHeightCurve = 0.0f;
    };
    SFlareRing GetFlareRing(const SFlareSettings& rFlares, float p) const;
    static float GetFlareNoise(const SFlareSettings& rFlares, const CGradientNoise& rNoise, float u);
    static float ApplyFlareTerm(const SFlareSettings& rFlares, const SFlareRing& rRing, float q, float r);
    // The flare rule at one point (radius unchanged while the flare radius is 0).
    float ApplyFlaresToRadius(const SFlareSettings& rFlares, const CGradientNoise& rNoise, float p, float u,
                              float r) const;
    // The shape rule at one point: r grows by the shape profile at p (fCurve) times the shape noise
    // around the ring, scaled by r0, the radius before the growth factor.
    static float ApplyShapeToRadius(const SShapeSettings& rShape, const CGradientNoise& rNoise, float fCurve,
                                    float p, float u, float r0, float r);
    // The squash line of a spine point's frame at length percentage t (its right row turned by the
    // rotate profile x b degrees) and the share a x amount profile x w of the way a vertex moves
    // toward it; false when a <= 0.
    bool GetSquashLine(float a, float b, const EyeMatrix3& matFrame, float t, float w, EyeVec3& rvLine,
                       float& rfShare) const;
    static void SquashToward(EyeVec3& rvPosition, const EyeVec3& C, const EyeVec3& A, float fShare);
    // Moves a vertex toward the squash line through ring centre C (false, unchanged, when a <= 0).
    bool SquashSkinVertex(SSkinVertex& rVertex, float a, float b, const EyeVec3& C, const SSpinePoint& q,
                          float t, float w) const;

    // ---- Property reactions of the node's own rows ------------------------------------------------
    // Stores the edited rows as edits (the base), then reacts by the rows' options: rows that only
    // rebuild geometry leave the spine and the children's placements alone; hand-drawn refit rows
    // refit the drawing; adapting rows refresh the node's dependent rows; property-bar rows rebuild
    // the bar of a selected node.
    void Compute() override;
    // The node's buttons: "Wind:Edit global wind" selects the wind object, "Hand Drawn:Convert to hand
    // drawn" toggles hand drawing, "Hand Drawn:Fit to mesh" fits the drawing; nothing while a document
    // loads or an undo step is restored.
    void OnPropertyChanged(EyeProperty* pProperty) override;

    // ---- SubD cage attachment of this branch ---------------------------------------------------------
    // The attachment of this SubD branch to its SubD parent's cage (the parent's FindCageAttachment):
    // spreads by the start angle, valid position on success, messages 13 to 15 on failure. A branch
    // on any other parent keeps its start and its valid position.
    void AttachToParentCage();
    // Gives the parent back the quads this branch holds on its cage.
    void ReleaseParentCageAttachment();
    // After this branch rebuilt its cage (every quad free again): its SubD children still holding quads of
    // the former cage are marked for a full compute, in which they attach anew.
    void ReattachCageChildren();
    // This SubD branch's own attachment failed: its children stop early.
    bool HasPrepassResult() override;
    // The children of a SubD branch compute one after another in seed order: siblings aiming at the same
    // cage quads take them first come, so the order, not the threads, decides which one attaches.
    bool ChildrenUpdateSerially() override;

    // ---- Reversed spine ------------------------------------------------------------------------------
    // The level's spine from tip to base (each frame turned half a turn about Z, then about Y, lengths
    // counted from the tip) while the parent is the root or a zone; emptied otherwise.
    void BuildReversedSpine(SBranchLodData& rLevel);

    // ---- Surface rays and small overrides --------------------------------------------------------------
    // A branch can be drawn by hand.
    bool HasSpine() override;
    // A stroke may start on a branch, and clicks place child nodes on it.
    bool CanBeHandDrawn() override;
    bool SupportsClickPlace(int32_t nKind) override;
    // The weld query of a child: the nearest hit on the level-0 skin over every triangle, its inner
    // faces included (a ray from inside the branch, a child's start on the axis, meets the wall).
    bool IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                       SSkinVertexExtra& rsExtra, uint32_t uiSeedId, float fSize, void* pWeldCache) override;
    // A ray searched near a place on the spine: from the ring of spine point nHintIndex (walked back
    // toward the base while fAccept exceeds the distance covered, fHintDistance past that point)
    // accepting only triangles facing the ray (normal . direction below -0.25), then, without a hit
    // there, over the whole skin; a hit closer than fAccept ends the search. nHintIndex below 0: no hint.
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                      float fHintDistance) override;
    // One of the node's force bindings is enabled and its force acts on the node's generator.
    bool HasAffectingForce();
    // The branch welds onto its parent ("Skin:Welding:Enabled" and "Skin:Welding:Allow" above 0.5): a
    // change of the parent's geometry rebuilds its geometry too.
    bool FollowsParentGeometry() override;
    // The branch finds its weld on its parent's surface, or moves its start onto it ("Spine:Orientation:
    // Weld start"), in its compute: a rebuilt parent skin computes it again.
    bool ReadsParentSkinAtPlacement() override;
    // The level-0 skin into the saved skin and back (around another generator's work on the skin).
    void SaveSpineState() override;
    void RestoreSpineState() override;
    CSkin m_cSavedSkin;
    // A generator drawn from another takes its "Skin:Type".
    void CopyKindSetting(const TGeneratorProperties& vFrom, const TGeneratorProperties& vTo) override;
    // "Shape Control:Distribution style" of the given generator properties is "All descendants" (1).
    static bool ShapeControlAppliesToDescendants(const TGeneratorProperties& vGeneratorProperties);
    // Turning hand drawing on switches the node's forces off and zeroes its roll row and its position
    // and rotation edits; turning it off drops the control-point record.
    void SetHandDrawn(bool bOn, const EyeVec3& vStartPosition, const EyeMatrix3& matFrame, float fScale,
                      bool bKeepPerturbance = false) override;
    // A new hand-drawn start: the control-point record is emptied and the position and rotation edits
    // are let go.
    void UpdateHandDrawnStart() override;

    // ---- Small node operations -------------------------------------------------------------------
    // "Branch" with "_Polygons", "_SubD" or "_Spine" by the generator's "Skin:Type".
    std::string GetDetailedTypeName(const TGeneratorProperties* pGeneratorProperties) override;
    // (length fraction, bend angle in degrees) per LOD 0 spine point, ends at 0; nothing below three points.
    void GetBendPoints(std::vector<std::pair<float, float>>& vPoints) override;
    // The weight row the wind tools set in the current wind mode.
    int32_t GetWindWizardCurveRecord() override;
    // A generator turned hand drawn gives up its early and late spine noise.
    void ApplyHandDrawnProperties(const TGeneratorProperties& vGeneratorProperties, bool bOn) override;

    // The hand-drawn settings: "Hand Drawn:New:Curve fit" and ":Control point style" for new strokes,
    // "Hand Drawn:Resample:Curve fit scalar" (not below 0) and ":Control point style" for refits.
    float GetDefaultStrokeScale() override;
    int32_t GetDefaultStrokeStyle() override;
    float GetControlPointSpacing() override;
    int32_t GetRefitStyle() override;
    // The positions of the walked spine, base to tip.
    void CollectSpineControlPoints(std::vector<EyeVec3>& vPoints) override;

    // ---- Lightmap and wind rows ---------------------------------------------------------------------
    // Resets the node's "Lightmap:Weight" edit, then the children's.
    void ResetLightmapScalars() override;
    // The generator's "Lightmap:Weight" back to value 1 with its default curves.
    void ApplyLightmapDefaults(const TGeneratorProperties& vGeneratorProperties) override;
    // Resets the node's edits of the weight values of the wind mode, then the children's.
    void ResetWindPropertyEdits() override;
    // The generator's weight (and legacy rotation) curves of the wind mode back to their defaults.
    void ApplyWindModeToProperties(const TGeneratorProperties& vGeneratorProperties,
                                   int32_t nWindMode) override;
    // The wind wizard's choice: the wind mode's "Apply" row of the generator (legacy, games, effects).
    void SetWindWizardOption(bool bOn) override;
    // After an older file: its single wind rows copied into the rows of every wind mode.
    void ConfigureGeneratorProperties(CGenerator* pGenerator) override;

    // ---- Skin splits ------------------------------------------------------------------------------
    // The split mode of a build (1 plain, 2 split) from "Skin:Splits:Chance"; messages 26 and 27 when
    // a split cannot be.
    void ChooseSplitMode(const SBranchUvSettings& sSettings);
    // A ring count of a split skin: the smallest count at least nCount and three U tiles whose
    // count less the seam divides into the tiles.
    int32_t ApplySplitCount(int32_t nCount, const SBranchUvSettings& sSettings) const;
    // Pulls the two arcs of every ring onto their limbs and fills the half spines.
    void BuildSplitSkin(SBranchLodData& rLevel, const SBranchUvSettings& sSettings);

    // ---- Decorator ------------------------------------------------------------------------------
    // The shell over the parent branch of a level: the parent's spine points and skins up to
    // "Decorator:Position", each ring scaled about its spine point by "Decorator:Scale".
    void BuildDecoratorSkin(SBranchLodData& rLevel, int32_t nLevel);

    // ---- "0-1 patches" texture tiling -------------------------------------------------------------
    // The geometry step's upkeep of the tiling record: created for the two patch styles (and for an
    // extension continuing a patched parent with "Automatic" extension V), freed with its drops
    // otherwise; its levels follow the model's level count.
    void RefreshUvTiling();
    // Level-0 reset of the material choices: seed, candidate lists, the parent's end material.
    void ResetUvTiling();
    // Chooses the next patch row's material at level 0 (the whole branch's in single mode) and
    // answers the row's aspect; a level above 0 replays the aspects of level 0.
    float ChoosePatchRowMaterial(int32_t nLevel, int32_t nPatchesAround);
    // The user's drop of a material on the picked patch (on the whole branch in single mode); false
    // without a tiling record.
    bool IsCutoutAt(int32_t nMaterial) override;
    // The tiling step before the rings of a level are built: V per spine point, spine points at whole
    // V values, ring alignment; level 0 also chooses the materials.
    void PrepareUvTiling(const SBranchUvSettings& sSettings, SBranchLodData& rLevel, int32_t nLevel);
    void ComputePatchRowVCoords(std::vector<SSpinePoint>& vSpine, int32_t nLevel,
                                const SBranchUvSettings& sSettings);
    // V per spine point by the "UV Mapping:V:" settings (also the texture pass without a tiling record).
    void ComputeTiledVCoords(SBranchLodData& rLevel, const SBranchUvSettings& sSettings);
    // A texture coordinate within a million tiles either way (NaN as 0). That is far beyond any mapping,
    // and the V steps along the spine (scales, offsets and pinches at the ends of their ranges,
    // compounded from point to point), the twist of U and the weld band's V gradient then stay finite
    // instead of running into infinities and NaN.
    static float BoundTexCoord(float f);
    // Single mode with "Optimize segments": a spine point at the whole V nearest each segment's start
    // where that V lies inside the segment (at most one per segment, none where V falls).
    void InsertWholeVSpinePoints(std::vector<SSpinePoint>& vSpine);
    // Removes spine points crowding whole-V points ("UV Mapping:Tiling:V tolerance").
    void OptimizeTilingSegments(SBranchLodData& rLevel);
    // A ring's vertex count rounded to the U tile count (plus the seam) while segments are optimised.
    int32_t AlignRingCountToTiling(int32_t nRingVertexCount, const SBranchUvSettings& sSettings);
    // Cuts a level's skins into patch skins, one per UV cell, and gives every blend patch its material.
    void CutSkinIntoPatches(SBranchLodData& rLevel, int32_t nLevel);
    // Hands a level's patch skins to the generator's GPU batches in their patch materials.
    void AddTilingPatchesToBatches(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nLevel);
    // The material a patch skin shows: its patch's assignment (the branch's own material for 0).
    SMaterialCandidate GetPatchSkinMaterial(const CSkin& rPatch) const;
    // The assignment of the level-0 patch in UV cell (row nRow, column nColumn): a row past either end
    // of the grid reads the row at the other end, the column wraps into the patches' range; (0, 1, -10)
    // when no patch matches, the branch's material (weight 1, whole map) without tiling or without
    // per-level lists in the record.
    void GetRingRange(SMaterialCandidate& rMaterial, int32_t nRow, int32_t nColumn) const override;
    // "Materials:Extension" for an extension, else "Materials:Branch".
    int32_t GetReferenceRecord() override;
    // The patch a pick ray hits nearest (level of the model's shown level of detail) and the UV area
    // the next drop takes; nothing without a tiling record.
    void ApplyCutout(const EyeVec3& vOrigin, const EyeVec3& vDirection, int32_t nUvArea) override;
    // The assignment at a position of the patch assignments (-1: the last one); the default assignment
    // in single mode and (0, 1, -10) in per-patch mode past the list; the branch's own material without
    // tiling.
    SMaterialCandidate GetPatchAssignment(int32_t nPatch) const;
    // Whether the node has a tiling record; whether it takes material drops (the same).
    bool HasCutoutData() override;
    bool HasCutouts() override;
    // The record's V tile length, 1 without a record.
    float GetCutoutScale() override;
    // Empties the dropped materials with the node's other edits.
    void ClearKindEdits() override;

    // ---- Model file ----------------------------------------------------------------------------
    // The common node record, then the material drops ("UvDrops").
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // A derived-value position of an older file as the current record index (-1: removed).
    int32_t MapLegacyPropertyIndex(int32_t nIndex) override;
    // Invalidates a parent that builds on its children's geometry too (outside a compute).
    void Invalidate() override;
    // The materials used only through drops.
    void CollectKindAssets(std::set<int32_t>& setMaterials, std::set<int32_t>& setMeshes,
                           std::set<int32_t>& setDisplacements, std::set<int32_t>& setMasks) override;

    // ---- Geometry state ------------------------------------------------------------------------
    // Empties the node's geometry without deleting the node.
    void ClearGeometry();
    // Empties the patch skins of every level of the tiling record (the record stays).
    void ClearPatchSkins();
    // Drops cached geometry and resets the bounds (a node without valid placement).
    void ResetGeometryCache();
    bool IsExtensionNode() const;
    // An extension that continues its parent's reversed spine (from a root-standing trunk's base down).
    bool IsReversedExtension() const;

    // ---- Hand-drawn branches -----------------------------------------------------------------------
    // The drawn control points turned into the spine of level of detail 0 (instead of the walk); does
    // nothing without a drawing of at least one whole Bezier span.
    void ComputeHandDrawnSpine();
    // The spine points along the record's polyline, vTurns[i] the turn from segment i - 1 to i.
    void BuildHandDrawnSpinePoints(const std::vector<EyeMatrix3>& vTurns);
    // The roll that turns the drawing's first frame to its reference direction (when one is set).
    void ComputeHandDrawnRoll();
    // The roll rotation: the identity turned about Y by "Spine:Orientation:Roll" half turns.
    EyeMatrix3 GetHandDrawnFrame() override;
    // Vertex edits (BranchNodeVertexEdits.cpp): mesh 0 "Branch" is the main skin, mesh 1 "Blend" the
    // weld blend skin; records are only looked up, never created here.
    bool SupportsVertexEdits() override;
    int32_t GetVertexEditSkinCount() override;
    // What re-derives the frames between the moves and the rotations.
    enum EVertexEditFrames
    {
        eVertexEditNoFrames,
        eVertexEditRingFrames,
        eVertexEditRecomputeNormals
    };
    // Binds the edits of mesh nSkin at level nLevel to the level's skin ("Vertex edits lost" when
    // they had to be reset), moves, re-derives the frames, rotates. Nothing without a record.
    void ApplyVertexEdits(SBranchLodData& rLevel, int32_t nSkin, int32_t nLevel, EVertexEditFrames eFrames);
    SVertexEdits* FindVertexEdits(int32_t nSkin, int32_t nLevel);
    // Custom vertices on mesh 0 of the level: the level needs the feature-vertex skin for them.
    bool HasCustomVertexEdits(int32_t nLevel);
    // 0 for the node's own level-0 record, i + 1 for level record i.
    int32_t GetLevelIndex(const SBranchLodData& rLevel) const;

    // Control-point objects of a hand-drawn branch (BranchNodeControlPoints.cpp): created, linked and
    // registered with the tree model when their count changed, named, styled and placed every time.
    void RefreshControlPoints() override;
    // Drops the objects (the tree model has already forgotten them when it asks for this); with a
    // record, sets its flag when there were objects to drop and clears it when there were none.
    void RebuildControlPoints() override;
    // Unlists the objects from the tree model and frees them; before the record goes.
    void ReleaseControlPoints();
    // Frees the drawing and the control-point record; answers false like the base.
    bool ClearHandDrawn() override;
    // The weld of a hand-drawn branch where its drawn spine leaves the parent's surface, and the
    // ray-cast weld of one on a mesh surface.
    void ComputeHandDrawnWeld();
    void ComputeHandDrawnMeshWeld();
    // The nearest hit of a ray on the surface node's skin (through its ray-cast scene with bScene),
    // with the vertex (and side record) at the hit.
    bool QueryParentSurfaceNearest(CNode* pSurface, bool bScene, const EyeVec3& vOrigin,
                                   const EyeVec3& vDirection, SSkinVertex* pVertex, SSkinVertexExtra* pExtra,
                                   EyeVec3& rvHit);
    // Trims a drawing's control points (with their offsets, styles and deletion marks) to whole
    // Bezier spans, 3m + 1 points, none when there is no whole span; true when it was already whole.
    static bool ValidateHandDrawnControlPoints(SHandDrawnData& rData);
    // After a read: trims a drawing that is not whole spans, with a warning naming the node.
    void CheckHandDrawnOnLoad();
    // The compute of a hand-drawn branch after its placement: the drawn spine, the weld where the
    // spine leaves the parent (while welding is on), the shape-control anchor.
    void ComputeHandDrawnNode();

    // ---- Edit-tool queries and property upkeep ---------------------------------------------------
    // False when one of the settings is "Spine only" (3): such a generator offers no surface.
    bool AcceptsGeneratorSetting(const std::vector<int32_t>& vChoices) override;
    // The spine fraction nearest to the line through two points; every spine segment covers an equal
    // share of 0..1.
    float GetDistanceToSpine(const EyeVec3& vLineStart, const EyeVec3& vLineEnd) override;
    // The LOD 0 radius at a length fraction and the direction from the axis there to vPoint; 0 with
    // an empty spine or past its end (rvDirection unchanged).
    float GetBendDistance(float fPercent, const EyeVec3& vPoint, EyeVec3& rvDirection) override;
    // Where a point of a LOD 0 skin triangle (first index nFirst, barycentric a, b) lies on the
    // unrolled surface: around and along (0..1) and the length-to-girth ratio; false without one.
    using CNode::MapHitToLayer;
    bool MapHitToLayer(int32_t nFirst, float a, float b, float& rfAround, float& rfAlong, float& rfRatio);
    // The same for a ray hit (an SRayHit) on the paint surface: U around, V along, the aspect.
    bool MapHitToLayer(const void* pHit, float fHitU, float fHitV, float& rfU, float& rfV,
                       float& rfAspect) override;
    CSkin* GetPaintSurface() override;
    // "Physics:Bones" rounds to whole bones unless "Physics:Bone style" is "Relative".
    void OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties) override;
    void RefreshPropertyLabels() override;
    // The generator's settings warnings, one line each (absolute V coordinates).
    void DescribeDirection(std::vector<std::string>& vLines) override;
    // Copies the material rows and texture-coordinate settings of an older file's properties from one
    // property container into another.
    void DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                bool bWithTexCoords) const override;

    std::unique_ptr<SBranchControlPoints> m_pControlPoints;

    // ---- Fit to mesh and the generator's buttons ------------------------------------------------------
    // Moves every drawn control point (but the first) to the centre of the parent's surface around it,
    // with one undo step "Fit to mesh"; nothing for a branch that is not hand drawn or has no surface.
    void FitToMesh();
    // Centres one point on the parent's surface (fRadius below 0: the start radius); true when moved.
    bool FitPointToMesh(EyeVec3& rvPoint, const EyeMatrix3& matFrame, float fRadius);
    // The generator's button rows: "Hand Drawn:Convert to hand drawn" toggles hand drawing; "Hand
    // Drawn:Fit to mesh" only warns (the fit is per node).
    void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                    const TGeneratorProperties& vGeneratorProperties) override;

    // ---- Edit-tool handles ---------------------------------------------------------------------------
    // Records the first handle's place and makes room for the branch's handles (none without a spine).
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // The number of handles AddManipulators makes room for: the five spine and the radius handle
    // (not for a hand-drawn branch) and one arrow per node force.
    size_t GetManipulatorCount() const;
    // Refreshes the handles in the edit tools' records (before every draw).
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    // Fills the branch's handles from its first-manipulator index on; a missing record counts as past
    // the end (warning, the handles filled before stay).
    void FillManipulators(SManipulator* const* apRecords, int32_t nCount);
    bool FillSpineManipulators(SManipulator* const* apRecords, int32_t nCount, int32_t& rnCursor);
    bool FillRadiusManipulator(SManipulator* const* apRecords, int32_t nCount, int32_t& rnCursor);
    // The node property of a record while the node has node properties, else null.
    EyeProperty* GetHandleProperty(int32_t nRecord);

    // ---- Subdivision cage -----------------------------------------------------------------------------
    // The cage of a SubD branch from its level-0 skin quads (every quad free again).
    void BuildSubdCage();
    // The texture of a growing branch slides out with its tip: while a growth frame builds the skin
    // (not for extensions, with "Growth:Mapping:Animate texture" on) every V grows by (1 - grown
    // fraction) x the full-grown tip V; an ordinary build stores that tip V.
    void ApplyGrowthTextureShift(std::vector<SSpinePoint>& vSpine);
    // The cage's vertices and quads from the level-0 skin, the seam folded.
    void BuildSubdCageQuads();
    // The faces of the cage for the enclosing cage node (the nearest ancestor that collects cages):
    // relax values, one face per cage quad (seam corners one tile on), and with attachment records a
    // ring of faces from the first ring to the attachment loop; the branch then registers with the
    // cage. Without an enclosing cage the branch keeps no geometry and no cage.
    void BuildSubdCageData();
    // The attachment V values: V of ring 0 less the V gradient times each attachment's distance from
    // its ring vertex and the texture density, then all set to their mean.
    void ComputeAttachmentV();
    // A child's attachment to this branch's cage: the ray from rvPoint along matFrame's second axis picks
    // a free quad (rvPoint moves to the hit); the quads within fRadius (spread by fUpper and fLower
    // along the quad's second axis) become the patch (with bRectangular, quads sharing three corners
    // join); they are taken, and vLoop gets the patch's boundary loop from the corner best aligned with
    // the quad's first axis, rfAngle the turn to that corner. 0 attached, 1 conflict or no closed
    // boundary, 3 no quad under the ray, 4 no cage.
    int32_t FindCageAttachment(EyeVec3& rvPoint, float& rfAngle, float& rfDensity, const EyeMatrix3& matFrame,
                               float fRadius, float fUpper, float fLower, std::vector<SCageLoopVertex>& vLoop,
                               std::vector<int32_t>& vQuads, bool bRectangular) override;
    // Gives quads of an attachment back (their subdivision faces join the cage again).
    void ReleaseCageAttachment(const std::vector<int32_t>& vQuads);
    // The cage record's wind block (spine point 0's when the faces were made); without a record the
    // node's default answer.
    void GetPrepassWind(SBranchWindBlock& rBlock) override;
    // The subdivision cage record (SBranchSubDData*), null without one.
    void* GetPrepassRecord() override;
    // A SubD child on this branch marks the cage quads its attachment uses: every listed quad that has
    // a subdivision face is taken and its face left out of the cage; then the list is emptied. Nothing
    // without a record.
    void MarkSubDCageQuadsUsed(std::vector<int32_t>& vQuads) override;
    // Smooths the cage's second ring: the midpoints between the first and third rings are relaxed
    // toward their neighbours (most where their distance from the centre strays most, ten passes), and
    // the second ring's corners of the first two rows of faces take offsets toward them scaled by
    // "Skin:Subdivision:Relax scale", their V following the move. Positions stay; the cage applies the
    // offsets. Nothing unless the first three rings have one count.
    void RelaxCageRing();
    std::unique_ptr<SBranchSubDData> m_pSubD;

    // ---- Shape control handed down to descendants ----------------------------------------------------
    // "Shape Control:Distribution style" "All descendants": the generator graph's shape-control depth
    // runs on through every kind below this generator.
    bool IsMagnetMode(const TGeneratorProperties& vGeneratorProperties) override;
    // The depth count starts at a generator with its own shape control ("Shape Control:Style" not
    // "None") and stops at one with "Spine:Length:Stop shape control" on.
    void GetGraphMarkRule(const TGeneratorProperties& vGeneratorProperties, bool bFlag, bool& rbStart,
                          bool& rbStop) override;
    // The shape-control mark passes on through branch generators.
    bool CarriesGraphMark() override;
    // The distance from P along the unit direction D to this branch's shape-control envelope, times
    // fScale; -1 when there is none. "Sphere": the anchor sphere sized by the "Shape Control:Size:
    // Absolute" curve at Q's place along the anchor axis and at D's slant to it; "Enabled geometry
    // forces": the first hit of an enabled node force's mesh. Below the deepest level of the
    // generator's shape-control depth the answer is scaled by "Shape Control:Distribution";
    // nLevelsBelow counts the levels between this branch and the asking node (0: its own child).
    // Any other style raises message 31.
    float GetShapeControlDistance(const EyeVec3& P, const EyeVec3& Q, const EyeVec3& D, float fScale,
                                  int32_t nLevelsBelow);
    // The nearest branch ancestor with an active shape control of this shape-controlled branch (its own
    // "Spine:Length:Stop shape control" off, every branch in between shape-controlled too), that
    // ancestor's child on the path and the number of branches in between; false when there is none.
    bool FindShapeControlOwner(CBranchNode*& rpOwner, CNode*& rpChildOnPath, int32_t& rnLevelsBelow);

    // ---- Small node answers ------------------------------------------------------------------------------
    // Children of a branch take their placement seeds from the node's own placement number (revision 8
    // of the child generation) instead of its place among its siblings.
    int32_t GetKindRevision() override;
    // The material a property record of this branch resolves to: "Materials:Branch" the last chosen
    // patch material with a UV tiling record (0 when none is chosen yet), else the branch's material;
    // "Materials:Extension" the branch's material; any other record 0.
    int32_t QueryIntValue(int32_t nWhich) override;

    // The growth wizard: the growth rows for revealing the tree in place (bInPlace) or growing it out
    // of its parents; the speed profile and the start % follow the generator's level.
    void ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                int32_t nLevel) override;

    // ---- Extensions: the parent geometry they continue ---------------------------------------------------
    // The index of a level record of this node (0 for LOD 0).
    int32_t GetLodIndex(const SBranchLodData& rLevel) const;
    // The spine and skin-0 of the parent's level nLevel that this extension continues: a reversed
    // extension (placement code -5) the parent's reversed spine (tip toward base, last point the base
    // ring), any other the parent's spine; false when the parent has no such level or spine.
    bool GetContinuedLevel(int32_t nLevel, std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin);
    // An extension's first ring takes the position of the parent's ring it continues (same vertex count
    // only); the joint's frames are shared (copied from the parent for sibling extensions and at the
    // seam of a split parent, else averaged and written to both).
    void WeldExtensionRing(SBranchLodData& rLevel);
    // Pulls the level's base rings onto the parent's surface when the parent adapts its children's
    // skins (GetStitchRange): each ring within the reach moves by the parent's weight at its distance
    // toward the parent's surface along the ray from its spine point through the vertex (or from an
    // earlier spine point when that ray misses), keeping the blend share of its own distance.
    void SnapSkinToParent(SBranchLodData& rLevel);

    // ---- Subdivision spine and children of a SubD branch ---------------------------------------------
    // The subdivision spine from the LOD 0 spine: uniform cubic B-spline samples (cage level + 2 per
    // segment, 5 without a cage), equal neighbours dropped, the last point kept, lengths measured anew.
    void ComputeSubDSpine();
    // FindSpineSegmentAt on the subdivision spine (no attachment record); false without one.
    bool FindCageSpineSegmentAt(float fPercent, const SSpinePoint*& rpPoint, const SSpinePoint*& rpPrevious,
                                float& rfFraction, int32_t& rnPreviousIndex, int32_t& rnIndex);
    // The subdivision level count of the cage this branch belongs to, -1 without a cage.
    int32_t GetEnclosingCageLevel();
    // A SubD branch ("Skin:Type" 1 or 2) computes in the pre-pass before the walk: its SubD children
    // take quads of its cage and its ordinary children are placed toward its subdivision spine.
    bool NeedsPrepass() override;
    // The branch kind leaves the pre-pass to its nodes' skin type.
    bool AsksNodesForPrepass() override;
    // A SubD branch in a cage places its ordinary children itself (toward its subdivision spine).
    bool HasPrepassChildPlacement() override;
    bool AttachChildInPrepass(float fPercent, float fAngle, EyeVec3& rvPosition, EyeMatrix3& rmatStartFrame,
                              float& rfPathValue, uint32_t uiSeedId, CGenerator* pGenerator) override;

    // ---- Overlays ----------------------------------------------------------------------------------
    // The tree model's draw flags of the viewport menu entries "Bones", "Hints" and "Normals".
    static constexpr uint32_t c_uiOverlayBones = 0x20u;
    static constexpr uint32_t c_uiOverlayHints = 0x80u;
    static constexpr uint32_t c_uiOverlayNormals = 0x100u;
    static constexpr uint32_t c_uiOverlayCages = 0x100000u;
    // The overlays of a selected (or SubD) branch, then the children (nPass carries the highlight
    // word: 0x10 while a "Shape Control:" value is dragged).
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    void DrawOverlays(uint32_t uiDrawFlags, uint32_t uiHighlight, int32_t nLod);
    // The pickable points: skin 0's vertices of the level (the cage corners of a failed SubD
    // attachment), point size 12.
    void DrawSelectedPoints(int32_t nPass) override;
    // The filled cage quads of a failed SubD attachment.
    void DrawQuadOverlay(int32_t nPass) override;
    // Edit-tool helpers: falloff beads along the level's spine (the range's centre and falloff radius;
    // no path to a child) and the bend range's spine points.
    void DrawEditOverlay(int32_t nLod, bool bDraw, float fStart, float fEnd, float fCentre, float fRadius,
                         float fHardness, CNode* pChild, uint32_t uiDisplayList, bool bActive) override;
    void SmoothSpineRange(float fStart, float fEnd, float fGrowth, float fMinSize, float fMaxSize,
                          bool bDrawLine) override;
    // What they draw: per bead its place and scale (walking out from the centre both ways, each walk
    // ending after a bead of size 0), per bend-range point its spine index and point size.
    std::vector<std::pair<EyeVec3, float>> ComputeFalloffBeads(int32_t nLod, float fStart, float fEnd,
                                                               float fCentre, float fRadius, float fHardness);
    std::vector<std::pair<int32_t, float>> ComputeBendRangePoints(float fStart, float fEnd, float fGrowth,
                                                                  float fMinSize, float fMaxSize) const;
    void DrawCageQuads();

    // ---- Icon colour, skin names, property tabs --------------------------------------------------
    // Decorator (170, 70, 35), SubD (7, 104, 133), "Spine only" black, polygons (133, 35, 7); over 255.
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    // 0 "Branch", 1 "Blend" (the weld blend skin), else "Error".
    std::string GetVertexEditSkinName(int32_t nSkin) override;
    // The branch's tabs ("Gen" only in generator edit mode); a decorator leaves the list as it is.
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;

    // ---- Kinks ---------------------------------------------------------------------------------------
    // The kinks of the LOD 0 spine (or of the spine before its bends) as (length percentage, roll in
    // turns): candidates of strength at least fThreshold / 4 within the angle window fSpread x 90
    // degrees, merged within half of fHalfSpacing.
    void FindBifurcations(float fThreshold, float fSpread, float fHalfSpacing, float fLocality,
                          std::vector<std::pair<float, float>>& vPoints, bool bBeforeBends) override;
    // The spine before its bends were replayed (empty without bends), with length percentages.
    std::vector<SSpinePoint> m_vBendSamples;

    // ---- Property-bar rows ----------------------------------------------------------------------
    // Whether a generator row is shown (rows of other wind modes, decorator groups, tiling ...); also
    // enables or disables dependent rows.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // The same for a node row, from the node's own values.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // "Wind:Edit global wind", "Hand Drawn:Convert to hand drawn" and "Hand Drawn:Fit to mesh" act as
    // buttons in both bars.
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool IsStructuralProperty(EyeProperty* pProperty) override;
    // The seed rows of the spine noise, the break, the displacement and the flares.
    bool HasRandomizeButton(EyeProperty* pProperty) override;

    // ---- Bend and twist tool ----------------------------------------------------------------------
    // One drag of the bend gizmo: a new drag (or changed arguments) appends a bend with one undo step
    // "Bend" and drops the bends beyond the current index; later steps move the last bend's drag point.
    // A pivot at the last spine point bends nothing, records no undo step and keeps the later bends.
    void ApplyBendAt(float fPivot, float fGrab, const EyeVec3& vGrabPoint, const EyeVec3& vBendPoint,
                     bool bNewDrag, float fCurvature, bool bStretch) override;
    // The same for a twist of fTwist degrees.
    void ApplyBendSpan(float fPivot, float fGrab, float fTwist, bool bNewDrag, float fCurvature) override;
    bool SupportsBends() override;
    // The spine between two fractions as separate segments (pairs of points).
    void CollectSpineRange(float fStart, float fEnd, std::vector<EyeVec3>& vPoints) override;
    // Replays the bends in effect onto the spine (run after every spine build).
    void ApplyBends();

    // ---- Feature-vertex skin ---------------------------------------------------------------------
    // The most painted-density samples one feature skin takes (the grid widens beyond it).
    static constexpr int32_t c_nMaxFeatureDensityGrid = 250000;
    // Sets bit 2 of the level's flags when it carries feature vertices (cutout meshes of its material,
    // a painted feature-density or colour map) and answers it.
    bool UsesFeatureSkin(SBranchLodData& rLevel);
    // Whether the node holds painted data in paint layer nLayer (SFreeHandData::ePaint...).
    bool HasPaintedLayer(int32_t nLayer) const;
    // A feature vertex's colour: the packed colours of spine points q and r blended by f per channel,
    // red, green and blue raised by the painted colour maps at (u, lp) and clamped.
    void BlendVertexColor(SSkinVertex& rVertex, const SSpinePoint& q, const SSpinePoint& r, float f, float u,
                          float lp) const;
    // Replaces the level's regular bands by the Delaunay triangulation of its ring vertices and feature
    // points in the unrolled surface plane, every point rebuilt as a vertex. False on failure, with
    // "Invalid triangulation": the level's skins are emptied (and level 0's geometry cache reset).
    bool BuildFeatureSkin(SBranchLodData& rLevel, int32_t nLevel, float fLodValue);
    // The vertex of a spine point's ring in a skin at ring fraction u: ring vertices (int)(u (n - 1))
    // and the next one (the last one past the end), position, frame and texture coordinates blended.
    // False when the ring does not lie inside the vertex list.
    static bool InterpolateSpineSamples(const SSkinVertex* pVertices, size_t nVertices,
                                        const SSpinePoint& rPoint, float u, SSkinVertex& rOut);
    // The weld region's surface at ring fraction u and weld fraction t (a length percentage over that
    // of the skin start ring): from the base ring toward the skin start ring, drawn through the weld's
    // middle ring by "Skin:Welding:Spread:Amount" and leaning onto the line of the branch's first two
    // own rings. vRegular is the level's regular skin with its weld rings. False without weld rings.
    bool GetWeldBlendPosition(const std::vector<SSkinVertex>& vRegular,
                              const std::vector<SSpinePoint>& vSpine, float u, float t, EyeVec3& rOut) const;
    // The cutout meshes of the branch material while "Segments:Features:Mesh:Enabled" is on.
    std::vector<int32_t> GetFeatureMeshIds();
    // The vertices of those meshes over every texture tile of the level (x, y pairs), scaled to the
    // "Segments:Features:Mesh:Scale" share in stored order; with "Preserve cross section" a tile is
    // dropped by the keep chance, and every kept tile gets cross-section rings across its points
    // (seam copies listed in vSeamPairs).
    void AppendFeatureMeshPoints(std::vector<double>& vPoints, std::vector<int32_t>& vSeamPairs, double D,
                                 const SBranchLodData& rLevel, const std::vector<SSkinVertex>& vRegular,
                                 int32_t nLevel, float fLodValue);
    // One ring of points across the unrolled plane at height y: g = max(4, (int)(n scaleU + 0.5)) points
    // x = i / (g - 1) D (i < g - 1) and the seam copy (D, y) after the first (its index into vSeamPairs);
    // a later point closer than a quarter spacing in x and y to an existing point becomes a copy of point
    // 0. Without bKeepInside, points other than the first inside the cell box (widened by that quarter
    // spacing) are left out. The box is (min x, min y, max x, max y).
    static void AddTriangulationRow(double y, double D, float fScaleU, const double (&adBox)[4], int32_t n,
                                    std::vector<double>& vPoints, std::vector<int32_t>& vSeamPairs,
                                    bool bKeepInside);
    // The feature skin's frames after its vertex edits: light-seam reduction and weld lighting of the
    // normals, an extension's normal smoothing, and one position and frame for the two copies of every
    // ring seam and seam pair. vSegments holds each point's spine segment; bWelds and fWeldLength are the
    // weld decision the vertices were built with (fWeldLength 0: no weld zone length).
    void ComputeFeatureSkinFrames(SBranchLodData& rLevel, const std::vector<double>& vPoints,
                                  const std::vector<int32_t>& vSegments,
                                  const std::vector<int32_t>& vSeamPairs, bool bWelds, float fWeldLength);
    // The Delaunay triangulation of the point set (a copy truncated to five decimals), written as the
    // skin's counter-clockwise triangles over one vertex per point; false when there is none.
    bool TriangulateFeaturePoints(SBranchLodData& rLevel, const std::vector<double>& vPoints,
                                  uint32_t uiGenerated);
    // Every point as a skin vertex rebuilt from the spine at its place (rolled frames, flares, shape,
    // squash, texture, weld blend, relief, colour, a stitch parent's pull), then its frames.
    void BuildFeatureVertices(SBranchLodData& rLevel, int32_t nLevel, const std::vector<double>& vPoints,
                              const std::vector<SSkinVertex>& vRegular,
                              const std::vector<int32_t>& vSeamPairs);
    // The normals of a stitched skin: the stitch ring's own on its first points, pulled toward the
    // cast hit normals by the stitch weight further on.
    void ApplyStitchNormals(SBranchLodData& rLevel, const std::vector<double>& vPoints,
                            const std::vector<SSkinVertex>& vStitch, const std::vector<EyeVec3>& vHitNormals);
    // The points of the painted feature-density map (x, y pairs), seam copies listed in vSeamPairs.
    void AppendFeatureDensityPoints(std::vector<double>& vPoints, std::vector<int32_t>& vSeamPairs, double D,
                                    float fLodValue);

    // ---- Data ----------------------------------------------------------------------------------
    SEditableValue m_aValues[c_nRecordCount];
    uint32_t m_auiSeedStreams[c_nSeedGroupCount] = {};
    SBranchLodData m_sLod0;
    // Bones worked out ahead of the skeleton walk of rebuild m_uiPass (0: none), with what
    // MakeOwnBones answered; the walk moves them into m_sLod0.
    struct SPreparedBones
    {
        std::vector<SBone> m_vBones;
        uint32_t m_uiPass = 0;
        bool m_bMakesBones = false;
    } m_sPreparedBones;
    // The shape-control anchor of the last walk.
    bool m_bHasShapeControl = false;
    EyeVec3 m_vShapeControlAnchor;
    EyeVec3 m_vShapeControlDirection;
    float m_fShapeControlSize = 0.0f;
    // Levels of detail 1, 2, ...
    std::vector<std::unique_ptr<SBranchLodData>> m_vLods;
    // Created by the first weld, kept until the node goes.
    std::unique_ptr<SBranchWeldData> m_pWeld;
    // Exists while the model's growth animation is on.
    std::unique_ptr<SBranchGrowthState> m_pGrowth;
    // The last growth frame did not grow the branch (its children do not grow either).
    bool m_bNotGrown = false;
    // The "0-1 patches" tiling; null for a repeating texture.
    std::unique_ptr<SBranchUvTiling> m_pUvTiling;
    // The accurate spine of the walk, base to tip.
    std::vector<SSpinePoint> m_vSpine;
    // The fraction at which a force stopped the branch; -1 for none.
    float m_fStopPercent = 0.0f;
    float m_fSpineLength = 0.0f;
    float m_fSpineLength2 = 0.0f;
    float m_fLod0Length = 0.0f;
    float m_fStartRadius = 0.0f;
    // Moves the radius profile toward a constant radius (length compensation).
    float m_fLengthFactor = 0.0f;
    float m_fVRate = 1.0f;
    bool m_bBroken = false;
    float m_fBreakSpot = -1.0f;
    float m_fRadiusLengthMeasure = 0.0f;
    int32_t m_nMaterialId = 0;
    // The UV area of the material (-10 the whole map): a branch that inherits its material from a tiled
    // parent shows the area of the parent's last patch; reset at every geometry step.
    int32_t m_nUvArea = -10;
    int16_t m_nSplitMode = 1;
    float m_fGrowthScale = 1.0f;
    // The largest spine radius.
    float m_fMaxRadius = 0.0f;
    int32_t m_nWindLevel = 0;
    // Branch flags A: bit 0 welds, 1 procedural spine, 2 start frame turned half a turn, 3 subdivision
    // skin, 5 fixed-radius stub, 6 growth frame shown, 7 obstructed by a force.
    uint8_t m_uFlagsA = 0;
    // Branch flags B: bit 0 owns its wind level, 1 full length, 2 skins collapsed.
    uint8_t m_uFlagsB = 2;
};

// The spine points around a length percentage: the first point at or past fPercent - 1e-7 (rpPoint,
// index rnIndex), the one before it (point 0 for the first; rnPreviousIndex) and the fraction between
// them (1 when their percentages agree); pAttachment (may be null) gets the previous index and the
// distance past it. False, outputs untouched, when no point lies that far.
bool FindSpineSegmentAt(float fPercent, const SSpinePoint*& rpPoint, const SSpinePoint*& rpPrevious,
                        float& rfFraction, SSpineAttachment* pAttachment,
                        const std::vector<SSpinePoint>& vSpine, int32_t& rnPreviousIndex, int32_t& rnIndex);

// A painted map of a branch's freehand edits sampled bilinearly at ring fraction u and length
// fraction v (0 for a map without data).
struct SPaintLayer;
float SamplePaintedMap(const SPaintLayer& rMap, float u, float v);

// The node's property records, exposed for the schema tests: name, type and kind per record.
const TPropertyRecords& GetBranchPropertyRecords();
