// New random seeds for the generators (all, the selected ones, or all from a fixed seed) and the
// removal of the user's per-node edits of the selected generators.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

#include <cstdlib>

namespace
{
void RequestModelRedraw()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}
} // namespace

void CTreeModel::DrawNewSeeds(const std::vector<CGenerator*>& vTargets)
{
    // A new generation seed makes the generator's nodes anew, and with them the nodes grown on them:
    // the step takes the nodes along as a deletion does, so that undo gives them back with their
    // edits.
    std::vector<CGenerator*> vReplacing;
    for (CGenerator* pGenerator : vTargets)
        if (pGenerator->DrawsGenerationSeed() && !pGenerator->IsRootGenerator())
            vReplacing.push_back(pGenerator);
    RecordNodesOf(std::set<CGenerator*>(vReplacing.begin(), vReplacing.end()), "randomize");
    for (CGenerator* pGenerator : vTargets)
    {
        // Records the "randomize" step and sets the seed properties.
        pGenerator->Randomize(nullptr);
        pGenerator->InvalidateAllNodes();
    }
    // The nodes go with the step, not at the next compute: an undo before it finds the model as the
    // step left it.
    for (CGenerator* pGenerator : vReplacing)
        pGenerator->DeleteNodesForNewSeed();
    m_bInvalidateRendering = true;
    m_bRebuildGeneratorBatches = true;
    SetNeedsCompute();
    RequestModelRedraw();
}

bool CTreeModel::RandomizeGenerators(const std::vector<CGenerator*>& vTargets, bool bAskFirst,
                                     bool bWithDescendants)
{
    SetRayCastTarget(nullptr);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestManipulatorUpdate();
    const int32_t nLosses = bAskFirst ? CountNodeEditLosses(vTargets, bWithDescendants) : 0;
    if (nLosses > 0 && g_pSysApp != nullptr && !g_pSysApp->ConfirmNodeEditLoss(nLosses))
        return false;
    // New seeds discard the nodes of the current ones: a running pass must not write them meanwhile.
    StopCollisionThread();
    DrawNewSeeds(vTargets);
    return true;
}

void CTreeModel::Randomize(bool bSelectedOnly)
{
    std::vector<CGenerator*> vTargets;
    if (bSelectedOnly)
        GetSelectedGenerators(vTargets);
    else
        vTargets = m_vGenerators;
    // Descendants count only for a selection: when every generator draws, each counts once as a target.
    RandomizeGenerators(vTargets, true, bSelectedOnly);
}

void CTreeModel::RandomizeWithSeed(uint32_t uiSeed)
{
    SetRayCastTarget(nullptr);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestManipulatorUpdate();
    StopCollisionThread();
    // The generators draw from the C library's generator in list order: one seed, one set of seeds.
    std::srand(uiSeed);
    DrawNewSeeds(m_vGenerators);
}

void CTreeModel::ClearNodeEdits()
{
    std::vector<CGenerator*> vTargets;
    GetSelectedGenerators(vTargets);
    const int32_t nLosses = CountNodeEditLosses(vTargets, false);
    if (nLosses > 0 && g_pSysApp != nullptr && !g_pSysApp->ConfirmNodeEditLoss(nLosses))
        return;
    StopCollisionThread();
    for (CGenerator* pGenerator : vTargets)
    {
        if (g_pSysApp != nullptr)
            for (CNode* pNode : pGenerator->GetNodes())
                if (pNode != nullptr && pNode->HasNodeEdits() && !pNode->m_bDeleted)
                    g_pSysApp->AddUndo(pNode, "clear node edits", false);
        pGenerator->ClearNodeEditsOnLevel();
    }
    m_bInvalidateRendering = true;
    m_bRebuildGeneratorBatches = true;
    SetNeedsCompute();
    RequestModelRedraw();
}
