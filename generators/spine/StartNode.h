#pragma once
// CStartNode: the root node of every tree, kind "Tree". Its generator carries the model-wide
// settings (ground disk, levels of detail, leaf and proxy collision, interactive degradation, file,
// lightmap and compile options, subdivision, vertex colour, rule scripts, a global randomise seed);
// the node passes changes of them on to the tree model, stores the model's tree information and owns
// the cage node that drives model-wide subdivision.

#include "model/geometry/Skin.h"
#include "generators/common/Manipulator.h"
#include "model/graph/Node.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CStartNode;

// The interactive-degradation switches the root hands to the tree model when one of them changes.
struct SDegradationSettings
{
    bool m_bEnabled = false;
    bool m_bLowDetailNavigation = false;
};

// The tree-model operations the root's reactions call: the model keeps its own copy of the leaf- and
// proxy-collision, degradation, geometry-kind, dynamic-LOD and vertex-colour settings. The tree model
// registers the object that answers for one model with CStartNode::SetModelLinkLookup.
class CRootModelLink
{
  public:
    virtual ~CRootModelLink() = default;

    virtual void SetLeafCullTolerance(float fTolerance) = 0;
    virtual void SetLeafSpreadFactor(float fFactor) = 0;
    // Restores culled leaves and leaf positions, then stores the mode.
    virtual void SetAutomaticLeafCollision(int32_t nMode) = 0;
    // Restores culled leaves and leaf positions, then stores the style.
    virtual void SetLeafCollisionStyle(int32_t nStyle) = 0;
    // Stores the switch when it changed; switching off restores culled leaves and leaf positions.
    virtual void SetLeafCollisionEnabled(bool bEnabled) = 0;
    // On: culls proxies at once; off: restores them.
    virtual void SetAutomaticProxyCollision(bool bAutomatic) = 0;
    virtual void SetProxyCollisionScale(float fScale, bool bCullNow) = 0;
    virtual void CullProxies() = 0;
    virtual void RestoreProxies() = 0;
    virtual void RestoreCulledLeaves() = 0;
    virtual void RestoreLeafPositions() = 0;
    virtual void IdleStep(bool bForce) = 0;
    virtual void ResetDegradationState(const SDegradationSettings& sSettings, bool bMarkDirty) = 0;
    // Each stores the choice, marks what depends on it dirty and asks for a redraw.
    virtual void SetQuadsForBranches(bool bQuads) = 0;
    virtual void SetQuadsForMeshes(bool bQuads) = 0;
    virtual void SetQuadsForSubdivision(bool bQuads) = 0;
    virtual void RandomizeWithSeed(uint32_t uiSeed) = 0;
    // Re-reads the root generator's dynamic-LOD properties.
    virtual void UpdateDynamicLodSettings() = 0;
    virtual void SetComputeVertexColors(bool bCompute) = 0;
};

class CStartNode : public CNode
{
  public:
    // Record positions of the kind's property records.
    enum ERecord : int32_t
    {
        eShapeRadius = 0,
        eShapeSink = 1,
        eShapeRoll = 2,
        eLodCount = 3,
        eLodNear = 4,
        eLodFar = 5,
        eLodBillboardStart = 6,
        eLodBillboardEnd = 7,
        eLodPreviewStyle = 8,
        eLodTransitionRange = 9,
        eLodEnabled = 10,
        eLeafCullTolerance = 11,
        eLeafCull = 12,
        eLeafSpreadOut = 13,
        eLeafRestoreCulled = 14,
        eLeafSpreadFactor = 15,
        eLeafAutomatic = 16,
        eLeafRestoreSpread = 17,
        eLeafCollisionEnabled = 18,
        eDegradationEnabled = 19,
        eLowDetailNavigation = 20,
        eFileUseCompression = 21,
        eFileEmbedGeometry = 22,
        eFileComputeAoOnLoad = 23,
        eFileFixLeafWinding = 24,
        eFileMaximizeCompatibility = 25,
        eProxyAutomatic = 26,
        eProxyCull = 27,
        eProxyRestoreCulled = 28,
        eProxyScale = 29,
        eGeometryBranches = 30,
        eGeometryLeaves = 31,
        eGeometrySubdivision = 32,
        eLeafCollisionStyle = 33,
        eCompileMakeBillboards = 34,
        eCompileHorizontalBillboard = 35,
        eCompileBillboardAtlasSize = 36,
        eLeafViewBased = 37,
        eLeafCollisionTest = 38,
        eLodScreenAreaScale = 39,
        eLightmapTargetResolution = 40,
        eLightmapDisplayMultiplier = 41,
        eLightmapWorldUnitsScale = 42,
        eRandomizeWithSeed = 43,
        eLeafCullSiblings = 44,
        eSubdivisionRelax = 45,
        eSubdivisionLevel = 46,
        eDynamicLodNumber = 47,
        eDynamicLodBranches = 48,
        eDynamicLodLeaves = 49,
        eDynamicLodFronds = 50,
        eDynamicLodEnabled = 51,
        eDynamicLodGrowScale = 52,
        eDynamicLodDecorations = 53,
        eVertexColorsCompute = 54,
        eVertexColorRed = 55,
        eVertexColorGreen = 56,
        eVertexColorBlue = 57,
        eDynamicLodJumble = 58,
        eDynamicLodSeed = 59,
        eSdkUserData = 60,
        eRulesEditScript = 61,
        eUnifyChildOrientations = 62,
        eRecordCount = 63
    };

    // Finds the link to the tree model's settings for a model (which may be null); null: no link.
    using TModelLinkLookup = CRootModelLink* (*)(CTreeModel* pModel);
    // Makes the cage node a root drives for model-wide subdivision; its subdivision level and relax
    // are the root generator's properties at the two record positions given.
    using TSubdivisionNodeFactory = CNode* (*)(CStartNode* pRoot, int32_t nLevelRecord, int32_t nRelaxRecord);

    CStartNode();
    ~CStartNode() override;
    CStartNode(const CStartNode&) = delete;
    CStartNode& operator=(const CStartNode&) = delete;

    // The tree model's node factory: a root template with the kind's tables filled.
    static CStartNode* CreateTemplateNode();
    // Registration points of the layers above: the tree model's settings link and the cage kind.
    static void SetModelLinkLookup(TModelLinkLookup pfnLookup);
    static TModelLinkLookup GetModelLinkLookup();
    static void SetSubdivisionNodeFactory(TSubdivisionNodeFactory pfnFactory);
    static TSubdivisionNodeFactory GetSubdivisionNodeFactory();

    // ---- Framework identity, selection and persistence -----------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // The root never changes its own selected state through this path.
    void SetSelected(bool bSelected) override;
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // The root is never removed.
    bool IsInactive() override;
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;

    // ---- Node interface ------------------------------------------------------------------------
    bool IsStartNode() override;
    bool IsRootOrZoneKind() override;
    // The root has no parent to be placed on: computing it marks it placed, so that its subtree
    // counts as visible in the tree (drawing and export).
    void ComputeNode() override;
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    void SetGenerator(CGenerator* pGenerator) override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    EyeTexture* GetIconTexture() override;
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    void SetDerivedInt(int32_t nPosition, int32_t nValue) override;
    void SetDerivedFloat(int32_t nPosition, float fValue) override;
    // The reaction to the stored value without its follow-ups; dynamic-LOD records and the vertex-colour
    // switch are left to the model (it refreshes the first once and keeps the second in its own record).
    void ReapplyDerivedValue(int32_t nPosition) override;
    // The radius children see: the ground radius plus 0.001.
    float GetLength() override;
    float GetBaseRadius() override;
    // The generator's "Shape:Radius".
    using CNode::GetNominalLength;
    float GetNominalLength(CGenerator* pGenerator) override;
    // Scales the size scalar, the sink and the level-of-detail distances of the generator first.
    void ScalePositionEdits(float fFactor, const std::string& strActionName) override;
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // "Shape:Unify child orientations".
    bool ChildrenInheritStartFrame() override;
    bool UsesCollections() override;
    bool DependsOnTimeline() override;
    // Whether a generator property is offered to rule scripts.
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    bool IsSeedPropertyVisible(EyeProperty* pProperty) override;
    // The buttons of the generator's property bar.
    void OnGeneratorPropertyChanged(EyeProperty* pProperty,
                                    const TGeneratorProperties& vGeneratorProperties) override;
    bool IsStructuralProperty(EyeProperty* pProperty) override;
    // Enables and disables the generator's rows by the switches they depend on.
    void OnGeneratorPropertiesApplied(const TGeneratorProperties& vGeneratorProperties) override;
    bool IsSelectable(bool bWithAncestors) override;
    // The default block of the current wind mode, level 0.
    void GetBranchWind(SBranchWindBlock& rBlock, float fPosition, int32_t nAnchor, int32_t& rnLevel) override;
    bool AcceptsChildGenerators() override;
    bool CanBeHandDrawn() override;
    // The ground plane: normal (0, 0, 1), offset "Shape:Sink".
    EyeVec3 GetUpVector(float& rfScalar) override;
    // Growth set-up switches leaf collision off.
    void ApplyGeneratorDefaults(const TGeneratorProperties& vGeneratorProperties, bool bInPlace,
                                int32_t nLevel) override;
    bool ComputesBeforeWalk(int32_t nPass) override;
    CNode* GetCageNode() override;
    float GetCageSize() override;
    int32_t GetShaderKind() override;

    // ---- Ground disk ---------------------------------------------------------------------------
    // Segments of the disk of radius fRadius: 32 + ten per unit of radius, at least 1024 and at most
    // c_nMaxGroundSegments (so that a huge radius cannot take gigabytes).
    static int32_t GroundSegmentCount(float fRadius);
    static constexpr int32_t c_nMinGroundSegments = 1024;
    static constexpr int32_t c_nMaxGroundSegments = 16384;
    static constexpr int32_t c_nGroundDials = 3;
    // The outline (as line pairs) and the filled disk, into the generator's overlay batches.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // Highlights the placement range [fStart, fEnd] of the radius as twenty rings whose opacity peaks
    // at fPeak (fPosition) over fWidth (fFalloff) with fSharpness (fHardness), immediate-mode OpenGL,
    // GUI thread. The disk has one level and no paths to children; it draws in one colour, and the
    // last flag (the other kinds' alternate colour) suppresses the highlight.
    void DrawEditOverlay(int32_t nLod, bool bDraw, float fStart, float fEnd, float fPeak, float fWidth,
                         float fSharpness, CNode* pChild, uint32_t uiDisplayList, bool bSuppress) override;
    // The model's overlay pass: while a generator linked below the root is selected, the range of the
    // disk its nodes are placed on ("Generation:Boundaries:First" to "Last", the whole disk without them)
    // is highlighted evenly.
    void DrawSelectedChildRange(int32_t nPass) override;
    // The placement range that DrawSelectedChildRange highlights for the selected child generators: false
    // when none of the root's child generators is selected and shown.
    bool GetSelectedChildRange(float& rfStart, float& rfEnd);
    // The placement under a point of the disk: rfPercent the radial fraction, rfDistance the angle
    // fraction in (-0.5, 0.5], rnIndex 0. False (radial -1, angle 0) outside the disk or while the
    // model's placement drawing (draw flag 0x200) is off.
    bool FindSpinePositionNear(const EyeVec3& vPoint, float& rfPercent, float& rfDistance, int32_t& rnIndex,
                               const EyeVec3& vFirstPlane, const EyeVec3& vSecondPlane,
                               const EyeVec3& vRayDirection) override;
    // The surface queries on the ground plane z = -"Shape:Sink": the hit with the plane's frame, normal
    // (0, 0, 1), binormal (0, 1, 0), tangent (1, 0, 0), and empty extras. IntersectRay looks ahead of
    // the ray; IntersectSkin behind the ray origin first, then ahead of it.
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                      float fHintDistance) override;
    bool IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                       SSkinVertexExtra& rsExtra, uint32_t uiSeedId, float fSize, void* pWeldCache) override;
    // Three more manipulator slots: the radius, roll and sink dials.
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // Fills the three dials (each slot an SManipulator record) from the node's first manipulator index
    // on; a slot past the list's end or without a record stops the filling with a warning.
    void PlaceManipulators(std::vector<void*>& vManipulators) override;
    // The disk colour packed (red in the lowest byte, alpha 255).
    uint32_t GetGroundColor();
    // The colour children take from the root, wherever they sit: the "Vertex Color:" values while the
    // model computes vertex colours, else blue (0, 0, 1) in wind mode 8 and black otherwise.
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* pPoint = nullptr) override;

    // ---- Services of the tree model, the tree window and the main window -----------------------
    // Texels of "Lightmap:Target resolution".
    int GetLightmapResolution();
    // 1, 2, 4 or 8 by "Lightmap:Display multiplier".
    int GetLightmapMultiplier();
    // The compile command's billboard options; true when billboards are made (and LOD is on).
    bool GetCompileBillboardSettings(bool& rbHorizontal, unsigned& ruiAtlasChoice);
    std::string GetSdkUserData();
    void SetDegradationEnabled(bool bEnabled);
    void SetLowDetailNavigation(bool bEnabled);
    void ToggleDegradation();
    void ToggleDynamicLod();
    void ToggleLowDetailNavigation();

    // Ground radius of the last compute or load; 0 before.
    float m_fRadius = 0.0f;
    // Outline and filled ground disk.
    CSkin m_cRingSkin;
    CSkin m_cDiskSkin;
    // The cage node of model-wide subdivision; owned, not part of the scene graph.
    CNode* m_pSubdivisionNode = nullptr;
    // One entry per extra seed name ("Random Seeds:Physics").
    std::vector<uint32_t> m_aSeedValues;
    // Tree-information metadata, edited by the main window's tree-info dialog.
    std::map<std::string, std::string> m_mapTreeInfo;
    // The record as text: one "Key:Value\n" line per entry, the nine known keys first in their fixed order,
    // then every other key in byte order. Values are written as they are.
    static std::string FormatTreeInfo(const std::map<std::string, std::string>& mapInfo);

  private:
    // The derived values, one per record; the base node's derived-value pointer refers to them.
    SEditableValue m_aDerivedValues[eRecordCount];

    // The root's own value of a record with its edit applied.
    float GetValueFloat(int32_t nRecord) const;
    bool GetValueBool(int32_t nRecord) const;
    int32_t GetValueChoice(int32_t nRecord) const;
    // The link to the settings of the generator's tree model; null without one.
    CRootModelLink* GetModelLink() const;
    // A generator property by its record name; null without a generator or such a property.
    EyeProperty* FindGeneratorProperty(const std::string& strName) const;
    // Sets a Boolean generator property and updates the generator; nothing when it is missing.
    void SetGeneratorSwitch(const std::string& strName, bool bValue);
    void ToggleGeneratorSwitch(const std::string& strName);
    // The reactions of SetDerivedInt and SetDerivedFloat after the value is stored. With bEdit false the
    // value is stored state (a read): the model takes its copy, and nothing that an edit sets off runs
    // (idle steps, restores, restarts, randomizing, degradation resets, invalidation).
    void ReactToValue(int32_t nPosition, uint32_t uValue, bool bEdit);
    void ReactToDynamicLod(int32_t nPosition);
    // Rebuilds both skins of the ground disk from m_fRadius and the shape values.
    void BuildGroundDisk();
};
