#pragma once
// A force or collision object of the scene as the generator graph core sees it: the properties nodes
// read, the in-use mark, the generator set of mesh forces and the force evaluation. The force kinds
// themselves (direction, magnet, gnarl ... knockout) replace the virtual operations.

#include "eye/EyeDisplayObject.h"
#include "model/graph/GeneratorSet.h"
#include "model/graph/GrovixBaseObject.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CGenerator;
class CNode;
class CExportContext;
class CTreeModel;
class CSplineProperty;
class EyeProperty;
struct SBranchSolverSettings;

class CForceObject : public EyeDisplayObject, public CGrovixBaseObject
{
  public:
    // Creates "Force:Type", "Force:Enabled", "Force:Align strength", "Mesh:Mesh" and the curve property
    // "Animation:Growth:Lifetime %".
    explicit CForceObject(CTreeModel* pModel);
    ~CForceObject() override;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    // Forces are scene objects of the window's selection.
    bool IsSceneObject() override { return true; }

    // Adds the force's effect at a point into rvOut; the base adds nothing.
    virtual void ApplyForce(int32_t nModeFlag, int32_t nMode, float fStrength, const EyeVec3& vPosition,
                            const EyeMatrix3& matFrame, const EyeVec3& vReferencePosition,
                            const EyeMatrix3& matReferenceFrame, const EyeVec3& vDirection,
                            const EyeVec3& vSecondDirection, EyeVec3& rvOut, int32_t nBehaviorSet);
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
    virtual int32_t TestCollision(const EyeVec3& vEntryDirection, const EyeVec3& vPosition, EyeVec3& rvDirection,
                                  float fStep, float fRadius, float fRadiusNext, float fDistance,
                                  int32_t nBehavior, bool& rbHit, bool& rbTested);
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
    // The action code of a behaviour set, 0 for a set that does not exist.
    virtual int32_t GetBehaviorSetAction(int32_t nSet);
    // Appends the generator sets of a Geometry force as (set id, name): the rows of its
    // "Behavior:Actions" table (column 0 the hidden id, column 1 the name). Other forces have none.
    virtual void GetBehaviorSets(std::vector<std::pair<int32_t, std::string>>& vSets);
    // The update of a node of a generator whose geometry the force uses changed the node: the force
    // rebuilds what it holds of it. The base holds nothing and does nothing; the force kinds that hold
    // generator geometry override it.
    virtual void OnNodeChanged(CNode* pNode);
    // After a model was read: a geometry force built from a legacy mesh collection switches to the
    // collection's generators as its sources; true when it converted. The base converts nothing.
    virtual bool ConvertLegacyCollection();
    // Per-compute preparation on the GUI thread before any generator computes. True when the force is a
    // Geometry force made from generators (its scene fills during the compute).
    virtual bool PrepareCompute();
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
    // Adds what the force exports with the tree (a Geometry force's mesh) to an export; the base adds
    // nothing.
    virtual void CollectExportGeometry(CExportContext* pContext);
    // The size the force's indicator is drawn at in the viewport (scene units); the handles of nodes
    // bound to the force are scaled by it. The base answers one unit.
    virtual float GetDrawSize();

    // Property readers (defaults when a property is missing: type -1, disabled, 0, -1).
    int32_t GetForceType();
    bool IsForceEnabled();
    float GetAlignStrength();
    int32_t GetMeshId();
    // The lifetime factor at a lifetime fraction: the profile curve of "Animation:Growth:Lifetime %".
    float GetLifetimeFactor(float fLifetime);

    CTreeModel* GetTreeModel() const { return m_pTreeModel; }

    // Set by nodes whose binding is active.
    bool m_bInUse = false;

    // The generators whose geometry forms a Geometry force with source Generators, by GUID.
    SGeneratorSet m_cGeneratorSet;
    // Mesh-asset data and the ray-tracing scene are to be prepared again.
    bool m_bGeometryDirty = true;
    // The display meshes are rebuilt at the next draw or export.
    bool m_bRebuildDisplayMesh = true;
    bool m_bIndicatorDirty = true;
    int32_t m_nDisplayLodCount = 1;

  protected:
    CTreeModel* m_pTreeModel;
    EyeProperty* m_pTypeProperty = nullptr;
    EyeProperty* m_pEnabledProperty = nullptr;
    EyeProperty* m_pAlignStrengthProperty = nullptr;
    EyeProperty* m_pMeshProperty = nullptr;
    EyeProperty* m_pSelectGeneratorsProperty = nullptr;
    CSplineProperty* m_pLifetimeProperty = nullptr;
    // The closest surface point of a Geometry force's scene; false without a scene or a hit.
    virtual bool FindClosestPoint(const EyeVec3& vPoint, EyeVec3& rvClosest, float& rfDistance);
};
