// Settings the Tree generator passes to the model and the model's state setters.

#include "tests/model/tree/TreeModelQueryFixture.h"

namespace
{
// Each test gets its own fixture object from GoogleTest, so what one test does to m_pModel or
// m_vProxies doesn't carry over to the next. Many tests clear a flag or note the redraw count just
// before calling a setter, so that the check afterwards sees the effect of that call alone.
class CModelSettingsTest : public CTreeModelTest
{
  protected:
    // Three proxies in a row, 1.5 apart, radius 1, priorities descending along the row.
    void AddProxyRow()
    {
        CGenerator* pProxies = AddGenerator(m_cProxyKind, m_pTree, "Proxies");
        // The row ends up at x = 0, 1.5 and 3 with priorities 3, 2 and 1. Neighbours are closer
        // than the sum of their radii (1.5 < 2), but the two ends are not (3 > 2), and the
        // expected strings below depend on this.
        for (int i = 0; i < 3; ++i)
        {
            CQueryTestNode* pProxy = AddNode(pProxies, m_pRoot);
            pProxy->m_vecStart = EyeVec3{1.5f * static_cast<float>(i), 0.0f, 0.0f};
            pProxy->m_bValidPosition = true;
            pProxy->m_fProxyRadius = 1.0f;
            pProxy->m_fProxyPriority = 3.0f - static_cast<float>(i);
            m_vProxies.push_back(pProxy);
        }
    }

    // "c" per culled proxy, "-" per kept one.
    std::string Culled() const
    {
        std::string strState;
        for (CNode* pProxy : m_vProxies)
            strState += pProxy->IsCulled() ? 'c' : '-';
        return strState;
    }

    // Kept in creation order, which is the left-to-right order of the letters in Culled(). This
    // class doesn't delete the nodes.
    std::vector<CQueryTestNode*> m_vProxies;
};

TEST_F(CModelSettingsTest, ProxyCollisionSettingsCullWhenAutomaticOrAsked)
{
    AddProxyRow();
    // The steps run on one model and build on each other, so their order matters. The "-c-" of the
    // third step is simply the state left by the second, since passing false must not recalculate
    // the culling.
    const struct
    {
        const char* m_szStep;
        // A plain function pointer accepts only lambdas without captures, so the model is passed
        // in as the argument.
        void (*m_pfnApply)(CTreeModel&);
        const char* m_szCulled;
    } aSteps[] = {
        {"automatic off", [](CTreeModel& m) { m.SetAutomaticProxyCollision(false); }, "---"},
        {"automatic on", [](CTreeModel& m) { m.SetAutomaticProxyCollision(true); }, "-c-"},
        // A smaller scale lets the middle proxy fit between its neighbours.
        {"scale 0.5 without culling", [](CTreeModel& m) { m.SetProxyCollisionScale(0.5f, false); }, "-c-"},
        {"scale 0.5 culled", [](CTreeModel& m) { m.SetProxyCollisionScale(0.5f, true); }, "---"},
        // Spacing 2: the third proxy overlaps the first one too.
        {"scale 2 culled", [](CTreeModel& m) { m.SetProxyCollisionScale(2.0f, true); }, "-cc"},
    };
    for (const auto& rStep : aSteps)
    {
        rStep.m_pfnApply(*m_pModel);
        EXPECT_EQ(Culled(), rStep.m_szCulled) << rStep.m_szStep;
    }
    // The scale steps must leave the automatic switch as the second step set it, and the last
    // scale must be stored.
    EXPECT_TRUE(m_pModel->m_bAutomaticProxyCollision);
    EXPECT_EQ(m_pModel->m_fProxySpacing, 2.0f);
}

TEST_F(CModelSettingsTest, VertexColourSwitchRecomputesTheTree)
{
    m_pModel->m_bNeedsCompute = false;
    m_pModel->SetComputeVertexColors(false);
    EXPECT_FALSE(m_pModel->m_bComputeVertexColors);
    EXPECT_TRUE(m_pModel->m_bNeedsCompute);
    EXPECT_GE(m_pApp->m_nRedraws, 1);
}

// Smart save is the reverse of the embed option, but a missing option counts as embedding: absent
// gives false, true gives false, false gives true.
TEST_F(CModelSettingsTest, SmartSaveFollowsTheTreeGeneratorsEmbedOption)
{
    // Without the option the model is written in full.
    EXPECT_FALSE(m_pModel->IsSmartSave());
    EyeProperty* pEmbed = m_pTree->CreateProperty("File:Embed geometry", EyeProperty::eBoolean, true);
    pEmbed->SetBool(true);
    EXPECT_FALSE(m_pModel->IsSmartSave());
    pEmbed->SetBool(false);
    EXPECT_TRUE(m_pModel->IsSmartSave());
}

TEST_F(CModelSettingsTest, DegradationResetLeavesDegradationOffWhateverTheRecordSays)
{
    // Both the record passed in and the model's own flags are switched on, so the checks fail if
    // the reset copies the record or keeps the old state.
    auto sSettings = m_pModel->m_sDegradation;
    sSettings.m_bEnabled = true;
    sSettings.m_bWhileNavigating = true;
    m_pModel->m_sDegradation.m_bEnabled = true;
    m_pModel->m_sDegradation.m_bWhileNavigating = true;
    for (bool bMarkDirty : {false, true})
    {
        m_pModel->m_bNeedsCompute = false;
        m_pModel->m_bInvalidateRendering = false;
        m_pModel->ResetDegradationState(sSettings, bMarkDirty);
        EXPECT_FALSE(m_pModel->m_sDegradation.m_bEnabled);
        EXPECT_FALSE(m_pModel->m_sDegradation.m_bWhileNavigating);
        EXPECT_TRUE(m_pModel->m_bInvalidateRendering);
        // The second argument alone decides whether a compute is requested, while rendering is
        // invalidated in both rounds.
        EXPECT_EQ(m_pModel->m_bNeedsCompute, bMarkDirty);
    }
}

TEST_F(CModelSettingsTest, SelectionStyleRedrawsOnlyOnAChange)
{
    // Adding 1 to the current style guarantees a real change, so the first call redraws and the
    // repeated one doesn't.
    const int32_t nStyle = CTreeModel::GetSelectionStyle() + 1;
    const int nRedraws = m_pApp->m_nRedraws;
    m_pModel->SetSelectionStyle(nStyle);
    m_pModel->SetSelectionStyle(nStyle);
    EXPECT_EQ(m_pApp->m_nRedraws, nRedraws + 1);
    EXPECT_EQ(CTreeModel::GetSelectionStyle(), nStyle);
    EXPECT_TRUE(m_pModel->m_bOutlineDirty);
    // The getter is static, so the style is shared beyond this model. Putting the old value back
    // keeps it from leaking into tests that run later in the same process.
    m_pModel->SetSelectionStyle(nStyle - 1);
}

TEST_F(CModelSettingsTest, DrawFlagsAreStoredAndRedrawn)
{
    const int nRedraws = m_pApp->m_nRedraws;
    m_pModel->SetDrawFlags(0x1E0u | 4u);
    // The stored value is the whole mask: 0x1E0 | 0x004 = 0x1E4.
    EXPECT_EQ(m_pModel->m_uiDrawFlags, 0x1E4u);
    EXPECT_EQ(m_pApp->m_nRedraws, nRedraws + 1);
}

TEST_F(CModelSettingsTest, DisablingComputeAndSwitchingBackMarksEverythingDirty)
{
    const bool bDisabled = m_pModel->m_bComputeDisabled;
    m_pModel->m_bNeedsCompute = false;
    m_pModel->ToggleDisableCompute();
    EXPECT_EQ(m_pModel->m_bComputeDisabled, !bDisabled);
    // The starting state may be either one. If computing was enabled, the first toggle disabled it
    // and must not request a compute, and a second toggle is needed to enable it again. Both
    // routes end enabled and dirty.
    if (!bDisabled)
    {
        EXPECT_FALSE(m_pModel->m_bNeedsCompute);
        m_pModel->ToggleDisableCompute();
    }
    EXPECT_FALSE(m_pModel->m_bComputeDisabled);
    EXPECT_TRUE(m_pModel->m_bNeedsCompute);
}

TEST_F(CModelSettingsTest, ComputeStyleToggleAbandonsARunningPass)
{
    m_pModel->m_eComputeStyle = 1;
    m_pModel->m_bDeferredCompute = true;
    m_pModel->m_bNeedsCompute = false;
    m_pModel->ToggleComputeStyle();
    EXPECT_EQ(m_pModel->m_eComputeStyle, 0);
    // Leaving style 1 must drop the deferred pass and request a fresh compute, otherwise a
    // half-finished pass could outlive the switch.
    EXPECT_FALSE(m_pModel->m_bDeferredCompute);
    EXPECT_TRUE(m_pModel->m_bNeedsCompute);
    m_pModel->ToggleComputeStyle();
    EXPECT_EQ(m_pModel->m_eComputeStyle, 1);
}

TEST_F(CModelSettingsTest, SelectAllReachesEveryObjectAndDeselectAllClearsTheModelFirst)
{
    CGenerator* pBranches = AddGenerator(m_cBranchKind, m_pTree, "Branches");
    CNode* pBranch = AddNode(pBranches, m_pRoot);
    CForceObject* pForce = AddForce("Wind", 0);
    // front() is undefined on an empty vector, so the model must already hold a link here.
    CLink* pLink = m_pModel->m_vLinks.front();

    // In node edit mode (in generator edit mode a node hands its selection to its generator).
    m_pApp->m_nEditMode = 1;
    m_pModel->SetAllSelected(true, false);
    // The list type is spelled out because the pointers have different classes and no common type
    // could be deduced.
    for (EyeSandboxIcon* pObject : std::initializer_list<EyeSandboxIcon*>{m_pModel.get(), m_pTree, pBranches,
                                                                          pBranch, m_pRoot, pForce, pLink})
        EXPECT_TRUE(pObject->IsSelected());

    m_pModel->SetAllSelected(false, true);
    for (EyeSandboxIcon* pObject : std::initializer_list<EyeSandboxIcon*>{m_pModel.get(), m_pTree, pBranches,
                                                                          pBranch, m_pRoot, pForce, pLink})
        EXPECT_FALSE(pObject->IsSelected());
}

TEST_F(CModelSettingsTest, HoverDuringSpaceNavigationKeepsOnlyEditableNodesOfUnlockedGenerators)
{
    CGenerator* pBranches = AddGenerator(m_cBranchKind, m_pTree, "Branches");
    CNode* pBranch = AddNode(pBranches, m_pRoot);
    CGenerator* pProxies = AddGenerator(m_cProxyKind, m_pTree, "Proxies");
    CNode* pProxy = AddNode(pProxies, m_pRoot);

    const struct
    {
        bool m_bSpace;
        bool m_bUnlocked;
        EyeBase* m_pHovered;
        EyeBase* m_pExpected;
    } aCases[] = {
        {false, false, pProxy, pProxy}, {false, true, pBranches, pBranches},
        {true, true, pBranch, pBranch}, {true, false, pBranch, nullptr},
        {true, true, pProxy, nullptr},  {true, true, pBranches, nullptr},
    };
    for (const auto& rCase : aCases)
    {
        // Hover is emptied before the flag is cleared, so each row starts from nullptr. A rejected
        // object is then nullptr over nullptr, which must not count as a change.
        m_pModel->SetHoverObject(nullptr);
        m_pModel->m_bHoverChanged = false;
        m_pApp->m_bSpaceDown = rCase.m_bSpace;
        pBranches->m_bHandDrawnSource = rCase.m_bUnlocked;
        m_pModel->SetHoverObject(rCase.m_pHovered);
        EXPECT_EQ(m_pModel->m_pHoverObject, rCase.m_pExpected);
        EXPECT_EQ(m_pModel->m_bHoverChanged, rCase.m_pExpected != nullptr);
    }
    // The same object again changes nothing.
    m_pModel->m_bHoverChanged = false;
    // The last row left the hover object at nullptr, so this repeats nullptr.
    m_pModel->SetHoverObject(m_pModel->m_pHoverObject);
    EXPECT_FALSE(m_pModel->m_bHoverChanged);
}

TEST_F(CModelSettingsTest, RayCastTargetChangesOnlyWithANewNodeAndForgetsItsPoints)
{
    CGenerator* pBranches = AddGenerator(m_cBranchKind, m_pTree, "Branches");
    CNode* pBranch = AddNode(pBranches, m_pRoot);

    m_pModel->SetRayCastTarget(pBranch);
    EXPECT_EQ(m_pModel->m_pRayCastTarget, pBranch);
    EXPECT_TRUE(m_pModel->m_bRayCastTargetChanged);
    // A marker point shows whether the list survives: setting the same target again must keep it,
    // and changing the target must clear it.
    m_pModel->m_vRayCastTargetPoints.push_back(EyeVec3{1, 2, 3});

    m_pModel->m_bRayCastTargetChanged = false;
    m_pModel->SetRayCastTarget(pBranch);
    EXPECT_FALSE(m_pModel->m_bRayCastTargetChanged);
    EXPECT_EQ(m_pModel->m_vRayCastTargetPoints.size(), 1u);

    m_pModel->SetRayCastTarget(nullptr);
    EXPECT_EQ(m_pModel->m_pRayCastTarget, nullptr);
    EXPECT_TRUE(m_pModel->m_bRayCastTargetChanged);
    EXPECT_TRUE(m_pModel->m_vRayCastTargetPoints.empty());

    // Without a target (and a node without a skin) no ray hits.
    const float afRay[6] = {0, 0, -5, 0, 0, 1};
    SRayHit sHit;
    EXPECT_FALSE(m_pModel->IntersectRayCastTarget(afRay, sHit));
}
} // namespace
