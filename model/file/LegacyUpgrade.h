#pragma once
// The property conversions of the legacy-generator upgrade (CTreeModel::UpgradeLegacyGenerators).
// Generators of the three legacy kinds ("Spine", "SubDiv", "Leaf") are replaced by branch, cap,
// frond, leaf-mesh and batched-leaf generators; each conversion reads properties of the legacy
// generator (old) by name and writes those of its replacement (new) or of a cap or frond companion
// it makes itself. Names either generator lacks are skipped.

#include <set>
#include <string>
#include <vector>

class CGenerator;
class CLink;
class CNode;
class CTreeModel;

// The undo action name of every object the upgrade records.
extern const char* const g_szUpgradeUndoName;

// The kinds of a template node, by its class name.
enum ELegacyKind
{
    eLegacyNone = 0,
    eLegacySpine,
    eLegacySubDiv,
    eLegacyLeaf,
};
ELegacyKind GetLegacyKind(const CNode* pTemplate);

// What one upgrade run shares between its conversions.
struct SLegacyUpgradeRun
{
    // Cap and frond generators made by the conversions, in creation order; not yet in the model's
    // generator list.
    std::vector<CGenerator*> m_vCompanionGenerators;
    // The links of the last companion conversion; not yet in the model's link list.
    std::vector<CLink*> m_vNewLinks;
    // Materials that were given a cutout mesh, and meshes given to a material, during the run.
    std::set<int> m_setCutoutMaterialIds;
    std::set<int> m_setCutoutMeshIds;
    // The asset library was recorded for undo before its first change.
    bool m_bAssetsRecorded = false;
};

// Every property of old whose name contains "Generation" goes to the same-named property of new.
void CopyGenerationProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew);
// new's table newName takes the rows of old's table oldName (nothing when either is missing).
void CopyMultiPropertyByName(CGenerator* pOld, const std::string& strOldName, CGenerator* pNew,
                             const std::string& strNewName);
// Legacy spine to branch: spine shape and forces, then skin, texture, segment and flare settings.
void ConvertLegacySpineProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew, bool bTrunk);
void ConvertLegacyBranchProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew, bool bTrunk);
// Legacy subdivision branch to branch.
void ConvertLegacySpineVariantProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew, bool bTrunk);
// Cap companions: of a legacy spine only when its "Geometry Types:Cap" is on, of a legacy subdivision
// branch always. Answer the companion or null.
CGenerator* ConvertLegacyCapProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNewBranch,
                                       CNode* pCapTemplate, SLegacyUpgradeRun& rRun);
CGenerator* ConvertLegacyCapRingProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNewBranch,
                                           CNode* pCapTemplate, SLegacyUpgradeRun& rRun);
// The frond companion of a legacy spine whose "Geometry Types:Frond" is on; null otherwise.
CGenerator* ConvertLegacyFrondProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNewBranch,
                                         CNode* pFrondTemplate, SLegacyUpgradeRun& rRun);
// Legacy leaves to a leaf-mesh or batched-leaf generator.
void ConvertLegacyLeafProperties(CTreeModel& rModel, CGenerator* pOld, CGenerator* pNew,
                                 SLegacyUpgradeRun& rRun);
// The first material chosen by a cap (frond) generator hanging from the nearest ancestor of the new
// branch generator that has one; 0 when there is none.
int ConvertLegacyCapMaterial(CGenerator* pNewBranch, CTreeModel& rModel);
int ConvertLegacyFrondMaterial(CGenerator* pNewBranch, CTreeModel& rModel);
