// The root node kind "Tree" in the node factory: the tree model makes its template and every model's
// root node through it. The root's reactions reach the settings of the tree model that owns it.

#include "generators/spine/StartNode.h"
#include "model/graph/NodeFactory.h"
#include "model/tree/TreeModel.h"

namespace
{
const SNodeKindRegistration s_cRegistration("Tree", "CStartNode", []() -> CNode* { return new CStartNode; });

// Hands the root's settings to one tree model.
class CTreeModelRootLink final : public CRootModelLink
{
  public:
    CTreeModel* m_pModel = nullptr;

    void SetLeafCullTolerance(float fTolerance) override { m_pModel->SetLeafCullTolerance(fTolerance); }
    void SetLeafSpreadFactor(float fFactor) override { m_pModel->SetLeafSpreadFactor(fFactor); }
    void SetAutomaticLeafCollision(int32_t nMode) override { m_pModel->SetAutomaticLeafCollision(nMode); }
    void SetLeafCollisionStyle(int32_t nStyle) override { m_pModel->SetLeafCollisionStyle(nStyle); }
    void SetLeafCollisionEnabled(bool bEnabled) override { m_pModel->SetLeafCollisionEnabled(bEnabled); }
    void SetAutomaticProxyCollision(bool bAutomatic) override
    {
        // A re-applied stored switch is a plain copy: culling belongs to the user's edits.
        if (m_pModel->m_bApplyingRootSettings)
            m_pModel->m_bAutomaticProxyCollision = bAutomatic;
        else
            m_pModel->SetAutomaticProxyCollision(bAutomatic);
    }
    void SetProxyCollisionScale(float fScale, bool bCullNow) override
    {
        m_pModel->SetProxyCollisionScale(fScale, bCullNow);
    }
    void CullProxies() override { m_pModel->CullProxies(); }
    void IdleStep(bool bForce) override { m_pModel->IdleStep(bForce); }
    void ResetDegradationState(const SDegradationSettings& sSettings, bool bMarkDirty) override
    {
        // The model turns degradation off whatever the switches say; it is handed them all the same.
        decltype(m_pModel->m_sDegradation) sModelSettings;
        sModelSettings.m_bEnabled = sSettings.m_bEnabled;
        sModelSettings.m_bWhileNavigating = sSettings.m_bLowDetailNavigation;
        m_pModel->ResetDegradationState(sModelSettings, bMarkDirty);
    }
    // A re-applied stored choice goes through the setter only when it differs from the model's copy, so
    // that a read recomputes the tree only for a changed geometry kind.
    void SetQuadsForBranches(bool bQuads) override
    {
        if (!m_pModel->m_bApplyingRootSettings || bQuads != m_pModel->UseQuadsForBranches())
            m_pModel->SetQuadsForBranches(bQuads);
    }
    void SetQuadsForMeshes(bool bQuads) override
    {
        if (!m_pModel->m_bApplyingRootSettings || bQuads != m_pModel->UseQuadsForMeshes())
            m_pModel->SetQuadsForMeshes(bQuads);
    }
    void SetQuadsForSubdivision(bool bQuads) override
    {
        if (!m_pModel->m_bApplyingRootSettings || bQuads != m_pModel->UseQuadsForSubdivision())
            m_pModel->SetQuadsForSubdivision(bQuads);
    }
    void SetComputeVertexColors(bool bCompute) override { m_pModel->SetComputeVertexColors(bCompute); }
    void UpdateDynamicLodSettings() override { m_pModel->UpdateDynamicLodSettings(); }

    void RestoreProxies() override { m_pModel->RestoreProxies(); }
    void RestoreCulledLeaves() override { m_pModel->RestoreCulledLeaves(); }
    void RestoreLeafPositions() override { m_pModel->RestoreLeafPositions(); }
    void RandomizeWithSeed(uint32_t uiSeed) override { m_pModel->RandomizeWithSeed(uiSeed); }
};

// Root reactions run on the GUI thread, one at a time: one link object serves every model.
CRootModelLink* FindTreeModelLink(CTreeModel* pModel)
{
    static CTreeModelRootLink s_cLink;
    if (pModel == nullptr || pModel->m_bConstructing)
        return nullptr;
    s_cLink.m_pModel = pModel;
    return &s_cLink;
}

const bool s_bLinkRegistered = []() {
    CStartNode::SetModelLinkLookup(&FindTreeModelLink);
    return true;
}();
} // namespace
