#pragma once
// CConversionToolsNode: the mesh converter, node kind "Conversion-Tools" ("Mesh converter"). One node sits
// on the single node of a mesh generator. It captures a tube-shaped length of the mesh between a bottom
// point B and a top point T as a curve of slices, copies the triangles along that curve into a mesh of
// its own with unwrapped coordinates (U round the curve, V along it, the height off it), captures up to
// two blend regions next to it, and turns the region into texture maps, a material and new generators.
//
// Unwrapped vertices keep U and V in the first two floats of their side record (m_vTexCoords2) and the
// height in m_afGeneratorData0[0]; blend vertices also keep the blend U, the blend weight and the flip
// flag in the first three words of their branch-wind block.

#include "eye/RandomTable.h"
#include "model/geometry/RegionCapture.h"
#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/graph/NodeTextureBakes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CTopoHelper;

// One blend region next to the tiling region: its controls, copied from the generator's values, and the
// curve its fit left.
struct SConversionBlendRegion
{
    bool m_bActive = false;
    std::string m_strName;
    float m_fShift = 0.0f;
    // 0 to 1.
    float m_fStretch = 0.0f;
    // The blend length divided by the length of the tiling curve.
    float m_fRelativeLength = 0.0f;
    float m_fRepeat = 0.0f;
    bool m_bFlipV = false;
    bool m_bMirrorU = false;
    // Fitted from the custom point.
    bool m_bCustomSource = false;
    bool m_bFailedFromBelow = false;
    TRegionCurve m_vSlices;
    bool m_bFitFailed = false;
};

// The internal template files the conversions load, by file name in the internal templates folder.
struct SConversionTemplates
{
    std::string m_strBranch = "convert_to_branch.gxt";
    std::string m_strTrunk = "convert_to_trunk.gxt";
    std::string m_strInPlace = "convert_in_place.gxt";
};
extern SConversionTemplates g_sConversionTemplates;

class CConversionToolsNode : public CNode
{
  public:
    static constexpr int32_t c_nRecordCount = 37;
    // Buckets of the height variation profile.
    static constexpr int32_t c_nProfileBuckets = 10;

    enum ERecord : int32_t
    {
        eClearance = 0,
        eVScale = 1,
        eMode = 2,
        eAspectRatio = 3,
        eMaxIterations = 4,
        eBlendSource = 5,
        eTopBlendRange = 6,
        eTopMask = 7,
        eTopStretch = 8,
        eTopShift = 9,
        eTopRepeat = 10,
        eBottomBlendRange = 11,
        eBottomMask = 12,
        eBottomStretch = 13,
        eBottomShift = 14,
        eBottomRepeat = 15,
        eGeometryNormalCapture = 16,
        eFixedEnabled = 17,
        eFixedMode = 18,
        eFixedAspectRatio = 19,
        eFixedDistance = 20,
        ePreviewSize = 21,
        ePreviewOptions = 22,
        ePreviewShowTiles = 23,
        eResolution = 24,
        eSegmentStyle = 25,
        eTargetPolygons = 26,
        eExportMaps = 27,
        eMakeMaterial = 28,
        eConvertToBranch = 29,
        eConvertToTrunk = 30,
        eConvertInPlace = 31,
        eVertexHeightMap = 32,
        eCaptureStyle = 33,
        eExtraPoints = 34,
        eRelax = 35,
        eHeightLocalization = 36,
    };

    // The stored values of "Region:Tiling:Blend source".
    enum EBlendSource : int32_t
    {
        eFromBelow = 0,
        eFromAbove = 1,
        eCustomPoint = 2,
        eBlendDisabled = 3,
    };

    // Region points: T, B and the custom blend point.
    enum EPoint : int32_t
    {
        ePointTop = 0,
        ePointBottom = 1,
        ePointCustom = 2,
    };

    CConversionToolsNode();
    ~CConversionToolsNode() override;
    CConversionToolsNode(const CConversionToolsNode&) = delete;
    CConversionToolsNode& operator=(const CConversionToolsNode&) = delete;

    // ---- Identity, creation and schema ------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    // "Conversion-Tools".
    std::string GetClassName() const override;
    // "Mesh converter".
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    // Black.
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    // "/../app_data/generator_conversion-tools.tga".
    EyeTexture* GetIconTexture() override;
    // None of its own.
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    // Builds the 37 records once for the kind: Region, Preview, Actions.
    void BuildPropertyRecords() override;
    // Two list slots; no record of the kind uses them.
    void SetSecondValueByRow(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nSlot) override;
    void SetSecondValue(int32_t nSlot, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nSlot) override;
    bool IsSecondValueEmpty(int32_t nSlot) override;

    // The node record, then the nine coordinates of T, B and the custom point; loading recomputes.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Property rows and the change pass ---------------------------------------------------------
    // Ignored while a document loads or an undo is restored.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    // No node-level row is shown.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // Hides the random seed, force and fixed-region rows, the geometry normal capture, capture style and
    // target polygon rows; enables the aspect ratio by the mode and the two blend groups by the blend
    // source; disables "Convert to branch..." while the fixed region is on.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // The five "Actions:" buttons.
    bool IsStructuralProperty(EyeProperty* pProperty) override;
    // Runs the action of a pressed button (not while a document loads or an undo is restored).
    void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                    const TGeneratorProperties& vGeneratorProperties) override;
    // Changed node values: a recompute record invalidates the node and its parent; a bar-refresh record
    // rebuilds the property bar when the node is selected.
    void Compute() override;
    bool HasRecordChangeEffects() const override { return true; }

    // ---- Placement and tree answers ----------------------------------------------------------------
    bool IsConversionOrTargetKind() override;
    // Starts at the parent's start with the parent's start frame.
    bool PlacesOnParentObject() override;
    bool IsConversionToolsKind() override;
    bool IsOnePerParent() override;
    // The parent's spine owner and length.
    CNode* GetSpineOwner() override;
    float GetLength() override;
    // Nothing is placed on a converter.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    bool UpdatesSerially() override { return true; }
    bool DependsOnTimeline() override { return false; }
    bool IsNeverPristine() override { return true; }
    bool ListsNodesForSelection() override { return true; }
    // Adds a batch of the tiling mesh (and the blend mesh) only while a map bake runs.
    void CollectExportBatches(CExportContext* pContext) override;

    // ---- Compute ------------------------------------------------------------------------------------
    // Checks the parent, derives the world points and captures the tiling region, its mesh and the blend
    // meshes; raises the messages of bad input.
    void ComputeNode() override;
    void ComputeGeometry() override;
    // Heights of the tiling mesh into 0 to 1 (the preview on the same scale); mid radius and spread.
    void NormalizeHeights();

    // ---- Region curves -------------------------------------------------------------------------------
    void CaptureTilingRegion(CNode& rMesh);
    // Walks from vStart toward vEnd through the tube; true when it failed.
    bool TraceTilingCurve(CNode& rMesh, const EyeVec3& vStart, const EyeVec3& vDirection, const EyeVec3& vEnd,
                          int32_t nMaxIterations, TRegionCurve& rCurve, float& rfMeanRadius);
    // The axis of the tube at a point inside it, from the nearest wall hits of two fans of random rays.
    EyeVec3 EstimateTubeAxis(CNode& rMesh, const EyeVec3& p);
    void FindNearestWallHit(CNode& rMesh, EyeVec3& rvHit, const EyeVec3& p, SRandomStream& rStream,
                            int32_t nRepeat, bool bOpposite, const EyeVec3& vReference);
    // A slice in the longest segment of the curve.
    void InsertExtraSlice(TRegionCurve& rCurve);
    // Removes the interior slices where the "Extra points" curve is below 0.5.
    void PruneSlicesByCurve(TRegionCurve& rCurve);
    void CaptureBlendRegions(CNode& rMesh);

    // ---- Unwrapped meshes ----------------------------------------------------------------------------
    void BuildTilingMesh(CNode& rMesh);
    void BuildBlendMesh(CNode& rMesh, const SConversionBlendRegion& rRegion,
                        std::vector<SSkinVertex>& vVertices, std::vector<SSkinVertexExtra>& vExtras,
                        std::vector<uint32_t>& vIndices);

    // ---- Actions ---------------------------------------------------------------------------------------
    // The map size the resolution choice and the tiling region's aspect give (width, height), and the
    // aspect (circumference over length; 1 when the length is not positive). The height is at least one
    // pixel: true when the region is so much wider than long that it had to be raised to that.
    bool GetBakeSize(int32_t& rnWidth, int32_t& rnHeight, float& rfAspect) const;
    // Bakes the maps of the tiling mesh into strPath (asked of the user when empty: every action asks,
    // the file dialog remembering the last folder); the written file, empty when nothing was baked.
    std::string BakeRegionMaps(float& rfAspect, const std::string& strPath = std::string());
    // The conversions: each is one undo step (the generators it adds, the material and displacement
    // asset it makes, for the conversion in place this generator too); a template that does not load
    // stops one after the bake with the model and the assets unchanged. The trunk's maps are baked into
    // strPath, asked of the user when empty as the button does.
    void ConvertToBranch();
    void ConvertToTrunk(const std::string& strPath = std::string());
    // Sizes a branch generator G as the trunk the region converts into: the region's length, its mean
    // radius, its radial spread as the displacement amount and, with height based segments, segment
    // profiles from the height variation.
    void SizeConvertedTrunk(CGenerator* G);
    void ConvertInPlace();
    // A displacement asset from the "_VertexDisplacement" companion of a baked map: its id, -2 when the
    // file is missing (with a warning), -1 when the asset got no id. A conversion whose generator gets
    // no asset leaves it undisplaced.
    int32_t AddDisplacementFromBakedMaps(const std::string& strPath);

    // ---- Region point helpers --------------------------------------------------------------------------
    // Moves region point i to a world position; a real change recomputes the node.
    void SetRegionPointWorld(int32_t i, const EyeVec3& vWorld);
    // Point i (0 T, 1 B, 2 the custom point) in the start frame, null for another index.
    EyeVec3* GetRegionPoint(int32_t i);
    // Centres region point i in the tube (along the curve tangent at T and B, the world up axis for the
    // custom point); true when centring failed.
    bool CenterHelper(int32_t i, EyeVec3& rvOut);
    // The centre of the tube a pick ray enters; false when the ray misses, the far wall is not hit or
    // the centring fails.
    bool PlaceHelperOnMesh(const EyeVec3& vStart, const EyeVec3& vDirection, EyeVec3& rvOut);
    // The custom point's helper is shown only while the blend source is "Custom point"; all of them
    // while the generator is shown, or while one of them is selected. -1 asks for the node's overlays.
    bool IsHelperVisible(int32_t nHelper) override;
    bool FollowsGeneratorSelection() override;
    // A selected generator puts the helpers back at their points (a helper moved while the model did not
    // compute, e.g. by an undo of the helper alone, shows where the point is again).
    void OnGeneratorSelected(bool bSelected) override;
    // The point follows its helper (in the node's start frame); the custom point's helper also gives
    // the blend fit its direction. A real change recomputes the node.
    void OnHelperMoved(int32_t nHelper, const EyeVec3& vPosition) override;
    // Turns the helper of T or B to the frame of the curve's slice at that end, once the curves are
    // current.
    void OrientHelper(int32_t nHelper) override;
    void OnHelperDeleted(int32_t nHelper) override;
    // After a compute (on the model's thread): a helper for each point that has none, listed in the
    // active window, and every helper at its point.
    void RefreshControlPoints() override;
    // Turns the custom point's helper so that its direction is the node's custom direction.
    void TurnCustomHelperToAxis();
    // The helpers of T, B and the custom point (owned; null until the first compute in a window).
    std::array<CTopoHelper*, 3> m_apHelpers{};

    // ---- Drawing ---------------------------------------------------------------------------------------
    // The region curves while the node or its generator is selected or the region's overlays are shown
    // (IsHelperVisible(-1)); the preview panel only while selected; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    // Drawn as a scene object: the region curves while one of the helpers was drawn in its last draw;
    // nothing in the pick pass or a render without scene objects.
    void Draw(SViewState* pView, bool bPicking) override;
    // The tiling curve with its tube, the blend mesh outline and the blend curves of a captured region.
    void DrawRegionCurves();
    // The preview panel in the lower left corner of the view: a black backdrop, the unwrapped tiling mesh
    // in its material as one tile or repeated up the view ("Preview:Show tiles"), a bar beside each
    // tile with markers at its ends, and bars for the blend ranges.
    void DrawTexturePreview();
    // One tile: the tiling mesh placed by its unwrap coordinates in the rectangle (window pixels from the
    // lower left corner of the viewport).
    void DrawTilePreview(float x, float y, float fWidth, float fHeight);
    // The panel's width C (Preview:Size of a fifth of the view width), the tile height A (the region's
    // length over its circumference, times C) and the number of tiles for a view.
    void GetPreviewLayout(int32_t nViewWidth, int32_t nViewHeight, int32_t& rnWidth, int32_t& rnTileHeight,
                          int32_t& rnTiles) const;

    // ---- Values ----------------------------------------------------------------------------------------
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    int32_t GetValueChoice(int32_t nRecord) const;
    // The generator's curve of a record at t with the node's edit added.
    float GetCurveValue(int32_t nRecord, float t) const;
    // Arc length of the tiling curve (0 when it is empty).
    float GetTilingLength() const;

    // ---- Data ----------------------------------------------------------------------------------------
    SEditableValue m_aNodeValues[c_nRecordCount];
    int32_t m_anListValues[2] = {0, 0};
    int32_t m_nBlendSource = 0;
    EyeVec3 m_vRegionTop{0.0f, 0.0f, 10.0f};
    EyeVec3 m_vRegionBottom{0.0f, 0.0f, 1.0f};
    EyeVec3 m_vCustomPoint{0.0f, 0.0f, 2.0f};
    std::array<EyeVec3, 3> m_avPointWorld{};
    bool m_bCurvesCurrent = false;
    float m_fTilingRadius = 0.0f;
    CSkin m_TilingSkin;
    float m_fHeightMin = 0.0f;
    float m_fHeightMax = 0.0f;
    float m_fRadiusMin = 0.0f;
    float m_fRadiusMax = 0.0f;
    float m_fTilingAspect = 1.0f;
    std::vector<float> m_afTilingProfile;
    float m_fBlendHeightMin = 0.0f;
    float m_fBlendHeightMax = 0.0f;
    TRegionCurve m_aTilingSlices;
    bool m_bTilingFitFailed = false;
    bool m_bBakingMaps = false;
    bool m_bHeightInMaterial = true;
    float m_fRadialSpread = 0.0f;
    float m_fMidRadius = 0.0f;
    std::array<SConversionBlendRegion, 3> m_aBlendRegions;
    CSkin m_BlendSkin;
    // B in model space as the last successful tiling capture used it.
    EyeVec3 m_vBottomCapture;
    // The custom point's direction for the blend fits (row 2 of its helper's frame; up without one).
    EyeVec3 m_vCustomAxis{0.0f, 0.0f, 1.0f};
};

// The triangles a converter captures of its mesh node: the skin of its spine geometry, or the mesh of a
// mesh generator's node (level of detail 0); null when it has none.
CSkin* ConversionMeshSkin(CNode& rMesh);
// True when rMesh is a mesh a converter can capture (spine geometry, or a mesh generator's editable
// mesh), whether or not it holds triangles yet.
bool IsConvertibleMesh(CNode& rMesh);
// True when heights from fLow to fHigh differ by more than the rounding of their computation (a ten
// thousandth of their size): the heights of a round tube, equal but for rounding, do not.
bool HeightsSpread(float fLow, float fHigh);

// Companion of a baked map: P + suffix + "." + E for the path P.E.
std::string BakedMapCompanion(const std::string& strPath, const std::string& strSuffix);

// The standard deviation of each bucket's heights, scaled, cubed, smoothed and brought into 0.1 to 1
// (0.5 everywhere when the buckets do not differ).
void ComputeHeightVariationProfile(const std::vector<std::vector<float>>& vBuckets,
                                   std::vector<float>& vProfile);
