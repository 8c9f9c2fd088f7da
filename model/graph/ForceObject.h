#pragma once
// A force of the scene: the object that bends, attracts, repels, aligns, prunes or knocks out what the
// generators grow. Eleven kinds share the class; "Force:Type" chooses one and may change at any time.
// The object keeps its properties, the state its compute caches for the generators' worker threads
// (which only read it), the behaviour rows and generator set of a Geometry force, and answers the
// evaluation (ApplyForce). Drawing lives in scene/ForceDraw.cpp; the ray-tracing side of Geometry
// forces in scene/GeometryForce*.cpp.

#include "eye/EyeDisplayObject.h"
#include "model/graph/GeneratorSet.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/PropertySnapshot.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CGenerator;
class CGpuBatch;
class CNode;
class CSkin;
class CTreeModel;
class CSplineProperty;
class EyeMultiProperty;
class EyeProperty;
struct SBranchSolverSettings;
struct SModelStatistics;
struct SViewState;

// The mesh a Geometry force adds to an export at one level of detail: its skin in the force's frame,
// drawn with one material, and the lightmap scale of that material's batch.
struct SForceExportMesh
{
    CSkin* m_pSkin = nullptr;
    int32_t m_nMaterial = 0;
    float m_fLightmapScalar = 1.0f;
};

// The values of "Force:Type".
enum EForceType : int32_t
{
    eForceDirection = 0,
    eForceMagnet = 1,
    eForceGnarl = 2,
    eForceTwist = 3,
    eForceCurl = 4,
    eForcePlanar = 5,
    eForceGeometry = 6,
    eForceReturn = 7,
    eForceSeasonLight = 8,
    eForceSeasonWind = 9,
    eForceKnockout = 10,
    eForceTypeCount = 11
};

// The values of "Mesh:Source" of a Geometry force.
enum EForceSource : int32_t
{
    eForceSourceMeshAsset = 0,
    eForceSourceGenerators = 1
};

// The values of "Attenuation:Type" and "Attenuation:Align:Type".
enum EForceAttenuation : int32_t
{
    eAttenuationNone = 0,
    eAttenuationLinear = 1,
    eAttenuationQuadratic = 2,
    eAttenuationHard = 3
};

// The force column of a behaviour row.
enum EForceAction : int32_t
{
    eForceActionAvoid = 0,
    eForceActionAttract = 1,
    eForceActionNone = 2
};

// The collide column of a behaviour row.
enum ECollideAction : int32_t
{
    eCollideNone = 0,
    eCollideObstruct = 1,
    eCollidePrune = 2,
    eCollideStop = 3
};

// The values of "Attenuation:Indicator".
enum EForceIndicator : int32_t
{
    eIndicatorSelected = 0,
    eIndicatorAlways = 1,
    eIndicatorNever = 2
};

// One row of a Geometry force's "Behavior:Actions": what a generator bound to the force does when its
// points meet the geometry. Generators name a row by its ID, never by its position.
struct SForceBehavior
{
    int32_t m_nId = -1;
    std::string m_strName;
    int32_t m_nForceAction = eForceActionAttract;
    int32_t m_nCollideAction = eCollideObstruct;
};

// The name of a force type ("Direction" ... "Knockout"); the index must lie in 0..10.
const char* GetForceTypeName(int32_t nType);

class CForceObject;
// Appends to vResult, once each and in list order, every Geometry force of vForces other than pAsking
// whose name contains any of the blank-separated words of strText (plain, case-sensitive substring).
void ResolveContainerForces(const std::vector<CForceObject*>& vForces, const std::string& strText,
                            std::vector<CForceObject*>& vResult, const CForceObject* pAsking);

class CForceObject : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    // Builds every property with its default, the transform groups, the (empty) behaviour table and
    // the flags of a new force.
    explicit CForceObject(CTreeModel* pModel);
    ~CForceObject() override;
    CForceObject(const CForceObject&) = delete;
    CForceObject& operator=(const CForceObject&) = delete;

    // Framework slots ---------------------------------------------------------------------------------
    // A unique name in the model; the generators rename their bindings at the next render pass.
    bool SetName(const std::string& strName) override;
    // Selecting also un-hides and leaves freehand edit mode.
    void SetSelected(bool bSelected) override;
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // "fmv2" and the generator set.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // The reaction to changed properties: cached values, renaming on a type change, dirty marks.
    void Compute() override;
    // The "Geometry:Select generators" button; the transform's reset buttons otherwise.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    bool IsDrivingProperty(EyeProperty* pProperty) override;
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    void OnTransformChanged(bool bFromParent) override;
    // False for a Geometry force made from generators (its surface is their world-space geometry).
    bool HasTransform() override;
    // True only for Geometry forces.
    bool ContributesToBounds() override;
    // Forces are scene objects of the window's selection.
    bool IsSceneObject() override { return true; }
    // The force's model, indicator, attenuation rings and pivot (scene/ForceDraw.cpp).
    void Draw(SViewState* pView, bool bPicking) override;
    bool Supports3DRendering() override;

    // Evaluation --------------------------------------------------------------------------------------
    // Adds the vector the force gives one point (or Knockout's flag in x) into rvOut. nAlign 0:
    // deflection, 1: alignment. nAxis chooses the growth axis in matPointFrame. Read-only: called from the
    // workers of a generator pass.
    virtual void ApplyForce(int32_t nAlign, int32_t nAxis, float fStrength, const EyeVec3& vReference,
                            const EyeMatrix3& matAlignFrame, const EyeVec3& vPoint,
                            const EyeMatrix3& matPointFrame, const EyeVec3& vTarget,
                            const EyeVec3& vCrossAxis, EyeVec3& rvOut, int32_t nBehavior);
    // The attenuation factor at a distance from the force (align or plain settings).
    float Attenuate(bool bAlign, float fDistance, bool bNoneGivesZero) const;
    // The value of "Animation:Growth:Lifetime %" at t.
    float EvaluateLifetimeCurve(float t);
    // The same (the name node strengths use).
    float GetLifetimeFactor(float fLifetime) { return EvaluateLifetimeCurve(fLifetime); }
    // The weight of this force as a container at a point (Geometry forces): over a mesh 1 inside and 0
    // outside; over generators its attenuation over the distance to their skins. Other forces weigh 0.
    virtual float GetContainerWeight(const EyeVec3& vPoint);

    // Per-compute preparation on the GUI thread before any generator computes: world frame, container
    // lists and behaviour records; for Geometry forces the scenes. True when the force is a Geometry
    // force made from generators (its scene fills during the compute).
    virtual bool PrepareCompute();

    // Geometry forces (answered by scene/GeometryForce*.cpp; the model's defaults below) --------------
    // A Geometry force built from generators whose set includes the generator.
    virtual bool UsesNodeAsGeometry(const CGenerator* pGenerator);
    // Geometry forces with a mesh: true when the ray from vPoint along vDirection hits the mesh within
    // fDistance (with bFacing, only where the hit faces the ray), rvHit the hit point; otherwise whether
    // the mesh's closest point, rvHit, lies closer than fRadius. Every other force answers false.
    virtual bool IsNearGeometry(const EyeVec3& vPoint, const EyeVec3& vDirection, float fDistance,
                                float fRadius, bool bFacing, EyeVec3& rvHit);
    // Geometry forces with a mesh: true when the ray hits the mesh, with the hit point, the surface
    // normal there and the distance along the ray. Every other force answers false.
    virtual bool IntersectMeshRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, EyeVec3& rvPoint,
                                  EyeVec3& rvNormal, float& rfDistance);
    // Tests one growth step of a spine against the force by the collide action of the generator's
    // behaviour entry for it: 0 nothing, 1 the step direction rvDirection was bent, 2 stop, 3 prune (a
    // kind the subdivision spine ignores), 4 remove the whole node. rbHit tells whether the step hit the
    // mesh, rbTested whether the force took part in the test. Only geometry forces collide: the base
    // answers 0 and leaves both flags unset.
    virtual int32_t TestCollision(const EyeVec3& vEntryDirection, const EyeVec3& vPosition,
                                  EyeVec3& rvDirection, float fStep, float fRadius, float fRadiusNext,
                                  float fDistance, int32_t nBehavior, bool& rbHit, bool& rbTested);
    // Bends a proposed growth step around the meshes of every force in the settings' joined scene
    // (called on any one of them): 0 no hit, or the solver gave up with "Keep it" (it then sets the
    // settings' kept flag); 1 hit and solved (rvDirection replaced by a direction that clears the
    // meshes); 2, 3, 4 gave up with "Prune it", "Stop it", "Destroy it". rbTooBent tells whether the
    // deflection limit made it give up; pHitPoint (may be null) receives the hit. Without a joined
    // scene it reports the internal error and answers 0; the base has no mesh and answers 0.
    virtual int32_t SolveObstruction(const EyeVec3& vEntryDirection, const EyeVec3& vPosition,
                                     EyeVec3& rvDirection, float fStep, float fRadius, float fRadiusNext,
                                     float fDistance, SBranchSolverSettings& rSettings, bool& rbHit,
                                     bool& rbTooBent, EyeVec3* pHitPoint);
    // Whether a point lies inside the force's mesh. Forces that are not geometry forces answer true
    // (they exclude nothing); a geometry force without a ray-tracing scene reports the internal error
    // and answers false, which is the base's answer for a geometry force.
    virtual bool IsInside(const EyeVec3& vPosition, float fStep);
    // A geometry force built from generators whose geometry is not computed yet for a node of
    // pGenerator. The base holds no generator geometry and is never pending.
    virtual bool IsGeometryPendingFor(const CGenerator* pGenerator);
    // Appends the generators of the force's generator set.
    virtual void GetGenerators(std::vector<CGenerator*>& vGenerators);
    // The collide action of the behaviour at a position of m_vBehaviors, 0 for one that does not exist.
    virtual int32_t GetBehaviorSetAction(int32_t nSet);
    // Appends the behaviour rows of a Geometry force as (ID, name) in row order. Other forces have none.
    virtual void GetBehaviorSets(std::vector<std::pair<int32_t, std::string>>& vSets);
    // The update of a node of a generator whose geometry the force uses changed the node: the force
    // rebuilds what it holds of it. The base holds nothing and does nothing.
    virtual void OnNodeChanged(CNode* pNode);
    // After a model was read: a geometry force built from a legacy mesh collection switches to the
    // collection's generators as its sources; true when it converted. The base converts nothing.
    virtual bool ConvertLegacyCollection();
    // After a generator's walk of a compute, on the thread that runs the compute: a Geometry force made
    // from generators adds that generator's skins to its scene when the generator is in its set.
    virtual void BuildGeneratorScene(CGenerator* pGenerator);
    // The generator's nodes form the force's surface (it is in the set resolved for this compute).
    virtual bool AffectsGenerator(const CGenerator* pGenerator);
    // Releases the ray-tracing scenes (the next preparation builds them again).
    virtual void ReleaseScenes();
    // The mesh asset's data and the ray-tracing scene of a Geometry force, prepared when
    // m_bGeometryDirty is set (the base only clears the flag).
    virtual void PrepareMeshAsset();
    virtual void PrepareGeometryScene();
    // The display meshes of a mesh-asset Geometry force (the base has none and clears the flag).
    virtual void BuildDisplayMeshes();
    // Adds the shown mesh of a visible Geometry force that is part of the model to the model's
    // statistics (and to the selection's when the force is selected); other forces add nothing.
    virtual void AddMeshStatistics(SModelStatistics& rTotals, SModelStatistics& rSelected);
    // Draws the mesh asset of a Geometry force (lit, in its material) or flat in one colour.
    virtual void DrawMeshAsset(SViewState* pView);
    virtual void DrawMeshFlat(SViewState* pView);
    // The mesh a visible Geometry force included in the model exports with the tree at level of detail
    // nLod, its world matrix made its local one for the export's placement; false (the base) when the
    // force exports nothing at that level.
    virtual bool GetExportMesh(int32_t nLod, SForceExportMesh& rMesh);
    // The world-space triangles (three corners each) of a Geometry force's surface, for its
    // attenuation lines; the base has none.
    virtual void CollectIndicatorTriangles(std::vector<EyeVec3>& vCorners);
    // The vertex frames of the display mesh of level of detail nLod, for a visible, selected Geometry
    // force while the model shows mesh frames; the base has no mesh.
    virtual void DrawMeshNormals(int32_t nLod);
    // Appends the force's occluder meshes to the ambient-occlusion input: each GPU batch with its
    // material id, a false tree flag and the force's world matrix. The base has none.
    virtual void CollectOcclusionMeshes(std::vector<CGpuBatch*>& vBatches, std::vector<int32_t>& vMaterials,
                                        std::vector<bool>& vTreeFlags, std::vector<EyeMatrix4>& vMatrices);
    // Switches on every legacy collection flag of the force whose collection id is nCollectionId.
    void EnableCollection(int32_t nCollectionId);

    // Model-facing operations -------------------------------------------------------------------------
    // The size the force's indicator is drawn at in the viewport (scene units); the handles of nodes
    // bound to the force are scaled by it.
    virtual float GetDrawSize();
    // Scene scaling: the four attenuation distances, the translation and a Geometry force's uniform
    // scale times f.
    virtual void Scale(float f);
    // The behaviour row position of a behaviour ID (0 for -1; 0 with a message when no row has it).
    int32_t FindBehaviorIndex(int32_t nId) const;
    // Gives every row whose ID is -1 a new ID and the name "Behavior <ID + 1>"; true when any got one.
    bool AssignBehaviorIds();
    // The behaviour records of the rows, in row order (none for other types).
    void CollectBehaviors(std::vector<SForceBehavior>& vBehaviors);
    // strName made unique among the behaviour rows other than nRow (the last word counted up).
    std::string MakeUniqueBehaviorName(const std::string& strName, int32_t nRow);
    // Asset choices of the geometry group, kept in step with the model's asset library.
    void SetMaterialChoices(const std::vector<std::pair<std::string, int32_t>>& vMaterials);
    void SetMeshChoices(const std::vector<std::pair<std::string, int32_t>>& vMeshes);
    // A Geometry force whose mesh is part of the model (and, when asked, has a material).
    bool IsIncludedInModel(bool bNeedMaterial);
    void SetDisplayLodCount(int32_t nCount);
    void ResetLightmapScale();
    // An asset dropped on the force in the viewport; only a Geometry force takes it. A material
    // ("dropped material") becomes "Mesh:Material:Material" and switches "Mesh:Include in model" on; a
    // mesh ("dropped mesh") becomes "Mesh:Mesh".
    void OnMaterialDropped(int32_t nMaterial);
    void OnMeshDropped(int32_t nMesh);
    // "Mesh:Mesh" of a Geometry force, -1 for any other type.
    int32_t GetMeshAssetId();
    // GetForceTypeName of the force's own type.
    std::string GetForceKindName();
    // The generators of the set that still exist.
    void ResolveGeneratorSet(std::vector<CGenerator*>& vGenerators);
    // Makes the set the given generators.
    void SetGenerators(const std::vector<CGenerator*>& vGenerators);

    // Property readers (defaults when a property is missing: type -1, disabled, 0).
    int32_t GetForceType();
    bool IsForceEnabled();
    float GetAlignStrength();
    float GetStrength();

    CTreeModel* GetTreeModel() const { return m_pTreeModel; }

    // Set by nodes whose binding is active.
    bool m_bInUse = false;

    // Cached state, written on the GUI thread (compute and preparation), read by evaluation ------------
    int32_t m_eType = eForceDirection;
    int32_t m_eSource = eForceSourceMeshAsset;
    EyeVec3 m_vPosition;
    EyeVec3 m_vDirection{0.0f, 0.0f, -1.0f};
    EyeVec3 m_vSideAxis{-1.0f, 0.0f, 0.0f};
    float m_fFalloffStart = 10.0f;
    float m_fFalloffEnd = 15.0f;
    float m_fAlignFalloffStart = 0.5f;
    float m_fAlignFalloffEnd = 1.0f;
    uint32_t m_uiAnimationStart = 0;
    uint32_t m_uiAnimationDuration = 300;
    std::vector<CForceObject*> m_vIncludeForces;
    std::vector<CForceObject*> m_vExcludeForces;
    bool m_bHasIncludeForces = false;
    bool m_bHasExcludeForces = false;
    std::vector<SForceBehavior> m_vBehaviors;
    // The generators whose geometry forms a Geometry force with source Generators, by GUID.
    SGeneratorSet m_cGeneratorSet;
    int32_t m_nDisplayLodCount = 1;
    // The legacy collection flags ("Mesh:Collections:<mesh>", never shown), one per mesh of the library.
    std::vector<SCollectionProperty> m_vCollections;

    // OpenGL display lists of the type's model, its indicator and a Geometry force's attenuation lines.
    uint32_t m_uiModelList = 0;
    uint32_t m_uiIndicatorList = 0;
    uint32_t m_uiIndicatorLinesList = 0;
    // The drawing quadric (a GLUquadric), created on first use.
    void* m_pQuadric = nullptr;
    // The icon box of the type's model (the drawn box is this times the draw scale).
    EyeBounds m_cIconBounds;

    // Flags (see the constructor for the state of a new force).
    bool m_bReloadModels = true;
    bool m_bRebuildDisplayMesh = false;
    bool m_bConstructed = false;
    bool m_bBehaviorsV2 = true;
    bool m_bLegacyConverted = false;
    bool m_bIndicatorDirty = true;
    bool m_bGeometryDirty = true;
    bool m_bUniformScale = true;
    bool m_bGeometrySourceChanged = true;
    // Set by Load: the next compute treats the type as read, not edited (no renaming).
    bool m_bKeepStoredName = false;
    // Whether evaluation reported a behaviour position without a row, or a type without a meaning,
    // since the last preparation: every point of a pass would report it again.
    std::atomic<bool> m_bBehaviorReported{false};
    std::atomic<bool> m_bTypeReported{false};

    // Properties (created by the constructor, never deleted or renamed) ------------------------------
    EyeProperty* m_pEnabledProperty = nullptr;
    EyeProperty* m_pTypeProperty = nullptr;
    EyeProperty* m_pStrengthProperty = nullptr;
    EyeProperty* m_pAlignStrengthProperty = nullptr;
    EyeProperty* m_pColorProperty = nullptr;
    EyeProperty* m_pIndicatorScaleProperty = nullptr;
    EyeProperty* m_pLegacyForceActionProperty = nullptr;
    EyeProperty* m_pLegacyCollideActionProperty = nullptr;
    EyeProperty* m_pKeepActionProperty = nullptr;
    EyeProperty* m_pSourceProperty = nullptr;
    EyeProperty* m_pSelectGeneratorsProperty = nullptr;
    EyeMultiProperty* m_pActionsProperty = nullptr;
    EyeProperty* m_pMeshProperty = nullptr;
    EyeProperty* m_pIncludeInModelProperty = nullptr;
    EyeProperty* m_pAmbientOccluderProperty = nullptr;
    EyeProperty* m_pMeshColorProperty = nullptr;
    EyeProperty* m_pMaterialProperty = nullptr;
    CSplineProperty* m_pLodProperty = nullptr;
    EyeProperty* m_pLightmapScaleProperty = nullptr;
    EyeProperty* m_pObstructionDistanceProperty = nullptr;
    EyeProperty* m_pMaxIterationsProperty = nullptr;
    EyeProperty* m_pMaxAngleProperty = nullptr;
    EyeProperty* m_pGiveUpActionProperty = nullptr;
    EyeProperty* m_pDebugProperty = nullptr;
    EyeProperty* m_pAttenuationTypeProperty = nullptr;
    EyeProperty* m_pAttenuationDistanceProperty = nullptr;
    EyeProperty* m_pFalloffDistanceProperty = nullptr;
    EyeProperty* m_pAlignTypeProperty = nullptr;
    EyeProperty* m_pAlignDistanceProperty = nullptr;
    EyeProperty* m_pAlignFalloffDistanceProperty = nullptr;
    EyeProperty* m_pIncludeContainersProperty = nullptr;
    EyeProperty* m_pExcludeContainersProperty = nullptr;
    EyeProperty* m_pIndicatorProperty = nullptr;
    EyeProperty* m_pStartFrameProperty = nullptr;
    EyeProperty* m_pDurationProperty = nullptr;
    CSplineProperty* m_pProfileProperty = nullptr;
    CSplineProperty* m_pLifetimeProperty = nullptr;

  protected:
    // The generator set changed: the surface is prepared again and the model computes again.
    void OnGeneratorSetChanged();
    // The geometry behaviours of ApplyForce.
    void ApplyAttract(bool bAlign, int32_t nAxis, float s, const EyeVec3& vPoint,
                      const EyeMatrix3& matPointFrame, const EyeVec3& vCrossAxis, EyeVec3& rvResult);
    void ApplyAvoid(bool bAlign, int32_t nAxis, float s, const EyeVec3& vPoint,
                    const EyeMatrix3& matPointFrame, EyeVec3& rvResult);
    // The closest surface point of a Geometry force's scene; false without a scene or a hit.
    virtual bool FindClosestPoint(const EyeVec3& vPoint, EyeVec3& rvClosest, float& rfDistance);
    // Drawing helpers (scene/ForceDraw.cpp).
    void ApplyDrawColor(bool bModelPart);
    void DrawMeshOverlay(SViewState* pView);
    void DrawAttenuationIndicator(SViewState* pView);
    void DrawAttenuationRings(SViewState* pView);
    void BuildIndicatorLines();
    void ReloadModels();
    void ReleaseDrawing();

    CTreeModel* m_pTreeModel;
};
