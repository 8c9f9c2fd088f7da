// The upgrade of legacy generators: which generators are replaced, by what, how the graph is rewired,
// in which order the conversions run and what is refreshed afterwards.

#include "model/file/LegacyUpgrade.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// Both null tests make the call a plain no-op, so the upgrade also runs without an application
// object and with a model that has no root node.
void RecordUpgraded(EyeBase* pObject, bool bCreated)
{
    if (g_pSysApp != nullptr && pObject != nullptr)
        g_pSysApp->AddUndo(pObject, g_szUpgradeUndoName, bCreated);
}

// Raised while the replacements run: curve copies then take values and curves only.
class CUpgradeModeScope
{
  public:
    // The destructor lowers the flag on every way out of the block. It sets false rather than the
    // former value, so these scopes must not be nested: the inner one would end the mode for the
    // outer one too.
    CUpgradeModeScope() { g_bUpgradingLegacyGenerators = true; }
    ~CUpgradeModeScope() { g_bUpgradingLegacyGenerators = false; }
    CUpgradeModeScope(const CUpgradeModeScope&) = delete;
    CUpgradeModeScope& operator=(const CUpgradeModeScope&) = delete;
};

// A branch counts as a trunk when its link starts at a generator whose template is of class "Tree"
// or "Zone" or is a start node. A missing generator or template answers false.
bool IsTrunkSource(const CGenerator* pSource)
{
    CNode* pTemplate = pSource != nullptr ? pSource->GetTemplateNode() : nullptr;
    if (pTemplate == nullptr)
        return false;
    const std::string strKind = pTemplate->GetClassName();
    return strKind == "Tree" || strKind == "Zone" || pTemplate->IsStartNode();
}
} // namespace

// Runs in three stages: pick the templates, replace the selected legacy generators level by level,
// then add the companions and free the replaced generators. Generators that are not selected, or
// whose level is below 1, stay as they are.
void CTreeModel::UpgradeLegacyGenerators(bool bCreateCaps, bool bCreateFronds, bool bEnableExtensions,
                                         bool bFavourIndividualLeaves)
{
    // The list holds one template per kind; the last of a kind wins.
    CNode *pBranchTemplate = nullptr, *pCapTemplate = nullptr, *pBatchedLeafTemplate = nullptr;
    CNode *pFrondTemplate = nullptr, *pLeafMeshTemplate = nullptr;
    for (CNode* pTemplate : m_vNodeTemplates)
    {
        if (pTemplate == nullptr)
            continue;
        const std::string strKind = pTemplate->GetClassName();
        if (strKind == "Branch")
            pBranchTemplate = pTemplate;
        else if (strKind == "Cap")
            pCapTemplate = pTemplate;
        else if (strKind == "BatchedLeaf")
            pBatchedLeafTemplate = pTemplate;
        else if (strKind == "Frond")
            pFrondTemplate = pTemplate;
        else if (strKind == "Leaf Mesh")
            pLeafMeshTemplate = pTemplate;
    }
    // This bound stays valid during the run: a replacement takes the level of its predecessor, and
    // companions stay out of the list until the loops are done.
    int32_t nMaxLevel = 0;
    for (CGenerator* pGenerator : m_vGenerators)
        nMaxLevel = std::max(nMaxLevel, pGenerator->GetLevel());

    // A running pass works on the nodes that go now.
    OnPropertyEdited();
    StopCollisionThread();

    SLegacyUpgradeRun sRun;
    std::vector<CGenerator*> vReplaced;
    {
        CUpgradeModeScope cUpgrading;
        RecordUpgraded(this, false);
        RecordUpgraded(m_pRootNode, false);
        // Going from low to high levels replaces a parent before its children. With a "Spine" on
        // level 1 and another on level 2, the link into the second already starts at the new
        // branch generator when its turn comes, so the trunk test judges the replacement and not
        // the legacy parent.
        for (int32_t nLevel = 1; nLevel <= nMaxLevel; ++nLevel)
        {
            // The body changes the list, which would invalidate iterators; the index stays usable
            // because the list is back to its former length and order at the end of each turn.
            for (size_t i = 0; i < m_vGenerators.size(); ++i)
            {
                CGenerator* pOld = m_vGenerators[i];
                if (pOld == nullptr || pOld->GetLevel() != nLevel || !pOld->IsSelected())
                    continue;
                const ELegacyKind eKind = GetLegacyKind(pOld->GetTemplateNode());
                // Both branch-like kinds become "Branch". A leaf becomes "Leaf Mesh" or
                // "BatchedLeaf" by the caller's choice, with no fallback to the other: if that
                // template is absent, the legacy generator is skipped and stays in the model.
                CNode* pTemplate = eKind == eLegacyLeaf
                                       ? (bFavourIndividualLeaves ? pLeafMeshTemplate : pBatchedLeafTemplate)
                                       : pBranchTemplate;
                if (eKind == eLegacyNone || pTemplate == nullptr)
                    continue;
                // The old generator is recorded ahead of the node deletion and the rewiring, as
                // undo has to bring it back.
                RecordUpgraded(pOld, false);
                if (!pOld->IsRootGenerator())
                {
                    ForgetNodesOf(pOld);
                    pOld->DeleteAllNodes();
                }

                // The replacement takes the old generator's level, links and place in the list.
                CGenerator* pNew = CreateGenerator(pTemplate, false);
                if (pNew == nullptr)
                    continue;
                // Takes the new generator out of wherever its creation put it, so that it can go
                // into slot i instead. With T, S, L in the list and S replaced by N, this restores
                // T, S, L and the later assignment gives T, N, L; without it N would be listed
                // twice.
                m_vGenerators.erase(std::remove(m_vGenerators.begin(), m_vGenerators.end(), pNew),
                                    m_vGenerators.end());
                RecordUpgraded(pNew, true);
                pNew->SetLevel(pOld->GetLevel());
                bool bTrunk = false;
                // The links are gathered before the first is changed, because the end they are
                // looked up by is the one that gets redirected.
                std::vector<CLink*> vInto, vFrom;
                GetLinksInto(pOld, vInto);
                for (CLink* pLink : vInto)
                {
                    RecordUpgraded(pLink, false);
                    pLink->SetChild(pNew);
                    // One incoming link from a trunk source is enough. Leaves never set the flag,
                    // and their conversion does not take it.
                    if (eKind != eLegacyLeaf && IsTrunkSource(pLink->GetParent()))
                        bTrunk = true;
                }
                GetLinksFrom(pOld, vFrom);
                for (CLink* pLink : vFrom)
                {
                    RecordUpgraded(pLink, false);
                    pLink->SetParent(pNew);
                }
                m_vGenerators[i] = pNew;
                pOld->CopyEditorState(pNew);
                pNew->m_bEverBeenLinked = pOld->m_bEverBeenLinked;
                pNew->m_nOrderValue = pOld->m_nOrderValue;
                // Comes before the conversions by kind, so that what they write has the last word
                // over a plainly copied value.
                CopyGenerationProperties(*this, pOld, pNew);

                // Moves the links of the last companion conversion into the model and empties the
                // buffer, so that no link is inserted twice. The companion generators themselves
                // wait in the run until all levels are done.
                auto JoinNewLinks = [&]()
                {
                    m_vLinks.insert(m_vLinks.end(), sRun.m_vNewLinks.begin(), sRun.m_vNewLinks.end());
                    sRun.m_vNewLinks.clear();
                };
                if (eKind == eLegacySpine)
                {
                    // Has to follow the copy of the generation properties: this name contains
                    // "Generation" too, so a copy made afterwards could overwrite the 1. With the
                    // option off, the value the new generator has by then stands.
                    if (bEnableExtensions)
                        if (EyeProperty* pExtend = pNew->FindProperty("Generation:Shared:Extend parent"))
                            pExtend->SetInt(1);
                    ConvertLegacySpineProperties(*this, pOld, pNew, bTrunk);
                    ConvertLegacyBranchProperties(*this, pOld, pNew, bTrunk);
                    if (bCreateCaps)
                    {
                        sRun.m_vNewLinks.clear();
                        ConvertLegacyCapProperties(*this, pOld, pNew, pCapTemplate, sRun);
                        JoinNewLinks();
                    }
                    if (bCreateFronds)
                    {
                        // The cap links have already joined the model here, so clearing the buffer
                        // loses nothing.
                        sRun.m_vNewLinks.clear();
                        ConvertLegacyFrondProperties(*this, pOld, pNew, pFrondTemplate, sRun);
                        JoinNewLinks();
                    }
                }
                else if (eKind == eLegacyLeaf)
                    ConvertLegacyLeafProperties(*this, pOld, pNew, sRun);
                else
                {
                    if (bEnableExtensions)
                        if (EyeProperty* pExtend = pNew->FindProperty("Generation:Shared:Extend parent"))
                            pExtend->SetInt(1);
                    // One conversion does the work that a spine splits into two. This kind gets no
                    // frond companion, whatever bCreateFronds says.
                    ConvertLegacySpineVariantProperties(*this, pOld, pNew, bTrunk);
                    if (bCreateCaps)
                    {
                        sRun.m_vNewLinks.clear();
                        ConvertLegacyCapRingProperties(*this, pOld, pNew, pCapTemplate, sRun);
                        JoinNewLinks();
                    }
                }
                vReplaced.push_back(pOld);
            }
        }
    }

    // The companions join at the end, in the order they were made, one level below their branch
    // generator and named uniquely.
    for (CGenerator* pCompanion : sRun.m_vCompanionGenerators)
    {
        // A companion of a branch on level 2 goes to level 3; one without a parent keeps the level
        // it has.
        if (CGenerator* pParent = GetParent(pCompanion))
            pCompanion->SetLevel(pParent->GetLevel() + 1);
        pCompanion->SetName(MakeUniqueGeneratorName(pCompanion->GetName(), pCompanion));
        m_vGenerators.push_back(pCompanion);
    }

    // Nothing refers to the replaced generators any more: the undo step holds their records and
    // brings them back, so they are freed now.
    for (CGenerator* pOld : vReplaced)
        DestroyGenerator(pOld);

    MarkAllDirty();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestUpdate(0);
        g_pSysApp->RequestRedraw();
    }
    // The choice lists are rebuilt last, after the conversions that may have given materials a
    // cutout mesh, and also when there is no application object.
    RefreshMaterialChoices(true, true);
    RefreshMeshChoices(true, true);
    RefreshDisplacementChoices(true, true);
}
