// What the root does when its values change: the settings it passes to the tree model, its buttons,
// the rows it enables and disables, the rows it offers to rule scripts, scaling, growth set-up and
// the services the tree window and the main window call.

#include "StartNodeTestSupport.h"

#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <bit>

using namespace StartNodeTest;

namespace
{
using TCalls = std::vector<std::string>;

// SetDerivedInt stores 32 raw bits, so a float row needs the bit pattern of its value. An ordinary
// conversion would turn 0.6 into 0.
int32_t Bits(float f)
{
    return std::bit_cast<int32_t>(f);
}

// A loose root node (no generator) with a recording tree-model link.
class StartNodeReaction : public ::testing::Test
{
  protected:
    // Mode 0 gives each test a start without automatic culling or spreading. The comma runs the
    // clear second, which drops the call caused by setting the mode.
    void SetUp() override { m_cNode.SetDerivedInt(CStartNode::eLeafAutomatic, 0), Calls().clear(); }
    TCalls& Calls() { return m_cLink.Calls(); }
    // Sets "Leaf Collision:Automatic" and forgets the reaction to it.
    void SetAutomatic(int32_t nMode)
    {
        m_cNode.SetDerivedInt(CStartNode::eLeafAutomatic, nMode);
        Calls().clear();
    }

    // The link is declared before the node, so it is in place when the node is constructed and
    // still there when the node is destroyed.
    CScopedModelLink m_cLink;
    CStartNode m_cNode;
};
} // namespace

TEST_F(StartNodeReaction, EachSettingReachesTheTreeModel)
{
    struct SCase
    {
        int32_t nPosition;
        int32_t nValue;
        TCalls vExpected;
    };
    // Switches arrive at the model as true or false, choices as their number. A random seed of 0
    // is stored but starts nothing, and the four dynamic LOD rows share one refresh call without
    // arguments.
    const std::vector<SCase> vCases = {
        {CStartNode::eLeafAutomatic, 2, {"SetAutomaticLeafCollision(2)"}},
        {CStartNode::eLeafCollisionEnabled, 1, {"SetLeafCollisionEnabled(true)"}},
        {CStartNode::eLeafCollisionEnabled, 0, {"SetLeafCollisionEnabled(false)"}},
        {CStartNode::eProxyAutomatic, 1, {"SetAutomaticProxyCollision(true)"}},
        {CStartNode::eProxyAutomatic, 0, {"SetAutomaticProxyCollision(false)"}},
        {CStartNode::eGeometryBranches, 1, {"SetQuadsForBranches(true)"}},
        {CStartNode::eGeometryBranches, 0, {"SetQuadsForBranches(false)"}},
        {CStartNode::eGeometryLeaves, 1, {"SetQuadsForMeshes(true)"}},
        {CStartNode::eGeometrySubdivision, 1, {"SetQuadsForSubdivision(true)"}},
        {CStartNode::eLeafCollisionStyle, 1, {"SetLeafCollisionStyle(1)"}},
        {CStartNode::eRandomizeWithSeed, 77, {"RandomizeWithSeed(77)"}},
        {CStartNode::eRandomizeWithSeed, 0, {}},
        {CStartNode::eVertexColorsCompute, 1, {"SetComputeVertexColors(true)"}},
        {CStartNode::eDynamicLodNumber, 3, {"UpdateDynamicLodSettings()"}},
        {CStartNode::eDynamicLodEnabled, 1, {"UpdateDynamicLodSettings()"}},
        {CStartNode::eDynamicLodJumble, Bits(0.2f), {"UpdateDynamicLodSettings()"}},
        {CStartNode::eDynamicLodSeed, 123, {"UpdateDynamicLodSettings()"}},
        // Only stored.
        {CStartNode::eShapeRadius, Bits(4.0f), {}},
        {CStartNode::eSubdivisionLevel, 2, {}},
        {CStartNode::eProxyRestoreCulled, 1, {}},
        {CStartNode::eLodEnabled, 1, {}},
        {CStartNode::eFileEmbedGeometry, 0, {}},
    };
    for (const SCase& c : vCases)
    {
        // The node is shared by all cases and keeps the values of the earlier ones; only the
        // recorded calls start afresh.
        Calls().clear();
        m_cNode.SetDerivedInt(c.nPosition, c.nValue);
        EXPECT_EQ(Calls(), c.vExpected) << "position " << c.nPosition << " value " << c.nValue;
        // The raw bits are stored in each case, also where the model hears nothing.
        EXPECT_EQ(m_cNode.m_pDerivedValues[c.nPosition].m_uValue, static_cast<uint32_t>(c.nValue));
    }
}

TEST_F(StartNodeReaction, CullToleranceForcesTheIdleStepOnlyWhenCullingIsAutomatic)
{
    const TCalls vStore = {"SetLeafCullTolerance(0.6)"};
    const TCalls vStoreAndStep = {"SetLeafCullTolerance(0.6)", "IdleStep(true)"};
    // The index is the automatic mode. Modes 1, 3 and 4 include culling, so only they follow the
    // stored tolerance with a forced step.
    const TCalls aExpected[5] = {vStore, vStoreAndStep, vStore, vStoreAndStep, vStoreAndStep};
    for (int32_t nMode = 0; nMode < 5; ++nMode)
    {
        SetAutomatic(nMode);
        m_cNode.SetDerivedInt(CStartNode::eLeafCullTolerance, Bits(0.6f));
        EXPECT_EQ(Calls(), aExpected[nMode]) << "automatic " << nMode;
        EXPECT_FLOAT_EQ(m_cNode.m_pDerivedValues[CStartNode::eLeafCullTolerance].GetRawFloat(), 0.6f);
    }
}

TEST_F(StartNodeReaction, SpreadFactorForcesTheIdleStepOnlyWhenSpreadingIsAutomatic)
{
    const TCalls vStore = {"SetLeafSpreadFactor(1.5)"};
    const TCalls vStoreAndStep = {"SetLeafSpreadFactor(1.5)", "IdleStep(true)"};
    // Spreading belongs to modes 2, 3 and 4. Read with the culling table, mode 1 only culls, mode
    // 2 only spreads, and modes 3 and 4 do both.
    const TCalls aExpected[5] = {vStore, vStore, vStoreAndStep, vStoreAndStep, vStoreAndStep};
    for (int32_t nMode = 0; nMode < 5; ++nMode)
    {
        SetAutomatic(nMode);
        m_cNode.SetDerivedInt(CStartNode::eLeafSpreadFactor, Bits(1.5f));
        EXPECT_EQ(Calls(), aExpected[nMode]) << "automatic " << nMode;
    }
}

TEST_F(StartNodeReaction, AutomaticModeIsReadWithTheNodeEdit)
{
    // The node's own value stays 0, which alone would give just the store call. The edit 2 means
    // choice 2 - 1 = 1, so the forced step shows that the edited mode was read.
    SetAutomatic(0);
    // An edit choosing "Cull" (stored as choice + 1).
    m_cNode.m_vEdits.resize(1);
    m_cNode.m_vEdits[0].SetOffsetInt(2);
    m_cNode.m_pDerivedValues[CStartNode::eLeafAutomatic].m_nEditIndex = 0;
    m_cNode.SetDerivedInt(CStartNode::eLeafCullTolerance, Bits(0.6f));
    EXPECT_EQ(Calls(), (TCalls{"SetLeafCullTolerance(0.6)", "IdleStep(true)"}));
}

TEST_F(StartNodeReaction, ProxyScaleCullsAtOnceOrStepsByTheAutomaticSwitch)
{
    m_cNode.SetDerivedInt(CStartNode::eProxyScale, Bits(2.0f));
    // The second argument is the opposite of the automatic switch. When it is true the scale call
    // culls at once and no step follows; when it is false the culling is left to the forced idle
    // step.
    EXPECT_EQ(Calls(), (TCalls{"SetProxyCollisionScale(2, true)"}));

    m_cNode.SetDerivedInt(CStartNode::eProxyAutomatic, 1);
    Calls().clear();
    m_cNode.SetDerivedInt(CStartNode::eProxyScale, Bits(3.0f));
    EXPECT_EQ(Calls(), (TCalls{"SetProxyCollisionScale(3, false)", "IdleStep(true)"}));
}

TEST_F(StartNodeReaction, DegradationSwitchesResetTheModelsDegradationState)
{
    m_cNode.SetDerivedInt(CStartNode::eDegradationEnabled, 1);
    // The row already holds 0, yet writing 0 again makes the call: a reaction does not compare the
    // new value with the old one.
    m_cNode.SetDerivedInt(CStartNode::eLowDetailNavigation, 0);
    EXPECT_EQ(Calls(), (TCalls{"ResetDegradationState(true, false, false)",
                               "ResetDegradationState(true, false, false)"}));
    Calls().clear();
    m_cNode.SetDerivedInt(CStartNode::eLowDetailNavigation, 1);
    // The second argument follows the low-detail navigation row, which was 0 in the calls before
    // and is 1 now.
    EXPECT_EQ(Calls(), (TCalls{"ResetDegradationState(true, true, false)"}));
}

TEST_F(StartNodeReaction, CollisionSettingsRestartLeafCollisionOnlyWhileItIsOn)
{
    for (int32_t nPosition :
         {CStartNode::eLeafViewBased, CStartNode::eLeafCollisionTest, CStartNode::eLeafCullSiblings})
    {
        // With collision off, a changed setting is only stored, and there is nothing to restart.
        m_cNode.SetDerivedInt(CStartNode::eLeafCollisionEnabled, 0);
        Calls().clear();
        m_cNode.SetDerivedInt(nPosition, 1);
        EXPECT_TRUE(Calls().empty()) << nPosition;

        m_cNode.SetDerivedInt(CStartNode::eLeafCollisionEnabled, 1);
        Calls().clear();
        // The first half left the row at 1, so writing 0 is a real change here as well.
        m_cNode.SetDerivedInt(nPosition, 0);
        // The restart is an off call followed by an on call. The enabled row itself keeps its
        // value throughout.
        EXPECT_EQ(Calls(), (TCalls{"SetLeafCollisionEnabled(false)", "SetLeafCollisionEnabled(true)"}))
            << nPosition;
    }
}

TEST_F(StartNodeReaction, LightmapChoicesInvalidateTheRoot)
{
    for (int32_t nPosition : {CStartNode::eLightmapTargetResolution, CStartNode::eLightmapDisplayMultiplier})
    {
        // Both flags are lowered first, so only the write below can have raised them.
        m_cNode.m_bNeedsCompute = false;
        m_cNode.m_bNeedsGeometry = false;
        m_cNode.SetDerivedInt(nPosition, 2);
        EXPECT_TRUE(m_cNode.m_bNeedsCompute);
        EXPECT_TRUE(m_cNode.m_bNeedsGeometry);
        EXPECT_TRUE(Calls().empty());
    }
}

TEST_F(StartNodeReaction, SampledCurveValuesRefreshDynamicLodOnly)
{
    for (int32_t nPosition = 0; nPosition < CStartNode::eRecordCount; ++nPosition)
    {
        Calls().clear();
        // SetDerivedFloat is a different path from SetDerivedInt. Rows such as the leaf cull
        // tolerance call the model when set through SetDerivedInt, but are stored silently here,
        // so sampling a curve cannot start culling.
        m_cNode.SetDerivedFloat(nPosition, 0.75f);
        EXPECT_FLOAT_EQ(m_cNode.m_pDerivedValues[nPosition].GetRawFloat(), 0.75f);
        // Nine positions count as dynamic LOD: the seven from 47 to 53, and 58 and 59.
        const bool bDynamicLod = (nPosition >= 47 && nPosition <= 53) || nPosition == 58 || nPosition == 59;
        EXPECT_EQ(Calls(), bDynamicLod ? TCalls{"UpdateDynamicLodSettings()"} : TCalls{}) << nPosition;
    }
}

TEST_F(StartNodeReaction, NothingReachesTheModelWhileADocumentLoadsOrUndoRestores)
{
    CScopedAppState app;
    for (int nState = 0; nState < 2; ++nState)
    {
        // The first pass has only the loading flag up and the second only the undo flag, so each
        // one is shown to block on its own.
        app.m_bLoading = nState == 0;
        app.m_bRestoringUndo = nState == 1;
        m_cNode.SetDerivedInt(CStartNode::eRandomizeWithSeed, 5);
        m_cNode.SetDerivedInt(CStartNode::eLeafCollisionEnabled, 1);
        m_cNode.SetDerivedFloat(CStartNode::eDynamicLodBranches, 0.5f);
        m_cNode.m_bNeedsCompute = false;
        // This row makes no model call even in normal use; its reaction is to invalidate the root,
        // so the flag is what has to stay down.
        m_cNode.SetDerivedInt(CStartNode::eLightmapTargetResolution, 4);
        EXPECT_TRUE(Calls().empty());
        EXPECT_FALSE(m_cNode.m_bNeedsCompute);
        // The values are stored all the same.
        EXPECT_EQ(m_cNode.m_pDerivedValues[CStartNode::eRandomizeWithSeed].GetRawInt(), 5);
        // Choice 4 means 256, so the stored value already counts although its reaction was held
        // back.
        EXPECT_EQ(m_cNode.GetLightmapResolution(), 256);
    }
    // The second pass has already lowered the loading flag, so lowering this one lets the
    // reactions through again.
    app.m_bRestoringUndo = false;
    m_cNode.SetDerivedInt(CStartNode::eRandomizeWithSeed, 6);
    EXPECT_EQ(Calls(), (TCalls{"RandomizeWithSeed(6)"}));
}

TEST(StartNodeReactionWithoutModel, ValuesAreStoredWithoutALink)
{
    // This node has neither a recording link nor a generator, so a reaction finds no model to
    // call. It must return quietly after storing the value.
    CStartNode cNode;
    cNode.SetDerivedInt(CStartNode::eLeafCullTolerance, Bits(0.3f));
    cNode.SetDerivedInt(CStartNode::eRandomizeWithSeed, 9);
    cNode.SetDerivedFloat(CStartNode::eDynamicLodLeaves, 0.4f);
    EXPECT_FLOAT_EQ(cNode.m_pDerivedValues[CStartNode::eLeafCullTolerance].GetRawFloat(), 0.3f);
    EXPECT_EQ(cNode.m_pDerivedValues[CStartNode::eRandomizeWithSeed].GetRawInt(), 9);
    EXPECT_FLOAT_EQ(cNode.m_pDerivedValues[CStartNode::eDynamicLodLeaves].GetRawFloat(), 0.4f);
}

// ---- Through the generator -----------------------------------------------------------------------------

class StartNodeGenerator : public ::testing::Test
{
  protected:
    // Building the graph can already send values to the model, so each test starts from an empty
    // list.
    void SetUp() override { Calls().clear(); }
    TCalls& Calls() { return m_cLink.Calls(); }
    // Presses a button row of the generator; answers what the press itself asked of the model.
    TCalls Press(int32_t nPosition)
    {
        // A row reports only a change: release it first.
        m_g.Property(nPosition)->SetBool(false);
        // The release is applied and its calls are cleared before the press, so they are not
        // counted as part of it.
        m_g.Update();
        Calls().clear();
        m_g.Property(nPosition)->SetBool(true);
        // The list is copied before the next Update, because a refresh there can add calls the
        // press did not ask for.
        const TCalls vCalls = Calls();
        m_g.Update();
        return vCalls;
    }
    // The last call whose text starts with the prefix, empty when there is none. Rows that refresh
    // the property states make the generator hand every value to the node again, so a change can be
    // followed by the reactions to all the other values.
    std::string LastCall(const std::string& strPrefix)
    {
        // The walk runs from the newest call back. With a start of 0, rfind can match only at the
        // beginning of the text, which makes it a prefix test.
        for (auto it = Calls().rbegin(); it != Calls().rend(); ++it)
            if (it->rfind(strPrefix, 0) == 0)
                return *it;
        return std::string();
    }

    // The link has to outlive the graph, so it is declared first and destroyed last.
    CScopedModelLink m_cLink;
    SRootGraph m_g;
};

TEST_F(StartNodeGenerator, AGeneratorEditReachesTheModelThroughTheRoot)
{
    m_g.SetReal(CStartNode::eLeafCullTolerance, 0.8);
    // The generator's edit has already arrived in the root's own record, without an explicit
    // Update.
    EXPECT_FLOAT_EQ(m_g.m_pRoot->m_pDerivedValues[CStartNode::eLeafCullTolerance].GetRawFloat(), 0.8f);
    // Default automatic mode 4 culls automatically.
    EXPECT_EQ(Calls(), (TCalls{"SetLeafCullTolerance(0.8)", "IdleStep(true)"}));

    Calls().clear();
    m_g.SetInt(CStartNode::eGeometryLeaves, 1);
    EXPECT_EQ(Calls(), (TCalls{"SetQuadsForMeshes(true)"}));

    Calls().clear();
    // Writing 0 first makes 31 a change whatever the row held, and adds no call itself, since a
    // seed of 0 starts nothing.
    m_g.SetInt(CStartNode::eRandomizeWithSeed, 0);
    m_g.SetInt(CStartNode::eRandomizeWithSeed, 31);
    EXPECT_EQ(Calls(), (TCalls{"RandomizeWithSeed(31)"}));
}

TEST_F(StartNodeGenerator, ButtonsAreTheSixButtonRows)
{
    const std::vector<EyeProperty*>& vDerived = m_g.m_pGenerator->GetDerivedProperties();
    for (int32_t nPosition = 0; nPosition < CStartNode::eRecordCount; ++nPosition)
    {
        // The positions are plain numbers and not enumerators, so a row moved within the
        // enumeration fails here.
        const bool bButton = nPosition == 12 || nPosition == 13 || nPosition == 14 || nPosition == 17 ||
                             nPosition == 27 || nPosition == 61;
        EyeProperty* P = vDerived[static_cast<size_t>(nPosition)];
        EXPECT_EQ(m_g.m_pRoot->IsStructuralProperty(P), bButton) << nPosition;
        // The template has no generator of its own and answers by the row's name.
        EXPECT_EQ(m_g.m_pTemplate->IsStructuralProperty(P), bButton) << nPosition;
        // The generator has to agree with its node on each row.
        EXPECT_EQ(m_g.m_pGenerator->IsDrivingProperty(P), bButton) << nPosition;
    }
    EXPECT_FALSE(m_g.m_pRoot->IsStructuralProperty(nullptr));
    // The mode property belongs to the generator but is not one of the kind's rows, so it is no
    // button either.
    EXPECT_FALSE(m_g.m_pRoot->IsStructuralProperty(m_g.m_pGenerator->m_pModeProperty));
}

TEST_F(StartNodeGenerator, ButtonsActByTheAutomaticMode)
{
    struct SCase
    {
        int32_t nMode;
        int32_t nButton;
        TCalls vExpected;
    };
    // The mode governs only the cull and spread buttons, which act when it includes their
    // operation: mode 1 answers cull and ignores spread, mode 2 the reverse. The restore buttons
    // and the proxy cull act even in mode 0, and the script button asks nothing of the model.
    const std::vector<SCase> vCases = {
        {0, CStartNode::eLeafCull, {}},
        {0, CStartNode::eLeafSpreadOut, {}},
        {1, CStartNode::eLeafCull, {"IdleStep(true)"}},
        {1, CStartNode::eLeafSpreadOut, {}},
        {2, CStartNode::eLeafCull, {}},
        {2, CStartNode::eLeafSpreadOut, {"IdleStep(true)"}},
        {3, CStartNode::eLeafCull, {"IdleStep(true)"}},
        {4, CStartNode::eLeafSpreadOut, {"IdleStep(true)"}},
        {0, CStartNode::eLeafRestoreCulled, {"RestoreCulledLeaves()"}},
        {0, CStartNode::eLeafRestoreSpread, {"RestoreLeafPositions()"}},
        {0, CStartNode::eProxyCull, {"CullProxies()"}},
        {0, CStartNode::eRulesEditScript, {}},
    };
    for (const SCase& c : vCases)
    {
        // The calls caused by changing the mode do not count, since Press clears the list before
        // it presses.
        m_g.SetInt(CStartNode::eLeafAutomatic, c.nMode);
        EXPECT_EQ(Press(c.nButton), c.vExpected) << "mode " << c.nMode << " button " << c.nButton;
    }
}

TEST_F(StartNodeGenerator, RestoreCulledProxiesActsWhenHandedToTheButtonHandler)
{
    // Writing this row is only stored, as the settings table shows, so the handler is called
    // directly.
    m_g.m_pRoot->OnGeneratorPropertyChanged(m_g.Property(CStartNode::eProxyRestoreCulled),
                                            m_g.m_pGenerator->GetDerivedProperties());
    EXPECT_EQ(Calls(), (TCalls{"RestoreProxies()"}));
    Calls().clear();
    // A property that is not one of the generator's rows does nothing.
    m_g.m_pRoot->OnGeneratorPropertyChanged(m_g.Property(CStartNode::eProxyCull), {});
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StartNodeGenerator, ButtonsDoNothingWhileADocumentLoads)
{
    CScopedAppState app;
    // The flag goes up after the fixture has built its graph, so it holds back only the handler
    // call below.
    app.m_bLoading = true;
    m_g.m_pRoot->OnGeneratorPropertyChanged(m_g.Property(CStartNode::eProxyCull),
                                            m_g.m_pGenerator->GetDerivedProperties());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StartNodeGenerator, RowStatesFollowTheirSwitches)
{
    auto Editable = [this](int32_t nPosition) { return m_g.Property(nPosition)->m_bEditable != 0; };
    // These rows depend on the LOD switch, and those in the next list on the leaf collision
    // switch.
    const std::vector<int32_t> vLod = {8, 3, 4, 5, 9, 6, 7, 39, 34};
    const std::vector<int32_t> vLeaf = {11, 12, 13, 14, 15, 16, 17, 33, 38, 37};

    // Defaults: LOD off, leaf collision off, geometry embedded, billboards on.
    m_g.m_pRoot->OnGeneratorPropertiesApplied(m_g.m_pGenerator->GetDerivedProperties());
    for (int32_t n : vLod)
        EXPECT_FALSE(Editable(n)) << n;
    for (int32_t n : vLeaf)
        EXPECT_FALSE(Editable(n)) << n;
    // Rows 35 and 36 need two switches, LOD and billboards. Billboards are on by default, so here
    // LOD alone holds them back.
    EXPECT_FALSE(Editable(35));
    EXPECT_FALSE(Editable(36));
    EXPECT_TRUE(Editable(20));
    // Row 23 works the other way round: it is open only while geometry embedding is off.
    EXPECT_FALSE(Editable(23));

    // Switching LOD on through the generator refreshes the states by itself.
    m_g.SetBool(CStartNode::eCompileMakeBillboards, false);
    m_g.SetBool(CStartNode::eLodEnabled, true);
    for (int32_t n : vLod)
        EXPECT_TRUE(Editable(n)) << n;
    EXPECT_TRUE(Editable(34));
    EXPECT_FALSE(Editable(35));
    EXPECT_FALSE(Editable(36));

    m_g.SetBool(CStartNode::eCompileMakeBillboards, true);
    EXPECT_TRUE(Editable(35));
    EXPECT_TRUE(Editable(36));

    m_g.SetBool(CStartNode::eLeafCollisionEnabled, true);
    for (int32_t n : vLeaf)
        EXPECT_TRUE(Editable(n)) << n;
    // Rows outside the lists keep their state.
    EXPECT_TRUE(Editable(18));
    EXPECT_TRUE(Editable(44));

    m_g.SetBool(CStartNode::eFileEmbedGeometry, false);
    EXPECT_TRUE(Editable(23));

    // A short list is handled without reading past its end.
    TGeneratorProperties vShort(m_g.m_pGenerator->GetDerivedProperties().begin(),
                                m_g.m_pGenerator->GetDerivedProperties().begin() + 12);
    m_g.m_pRoot->OnGeneratorPropertiesApplied(vShort);
}

TEST_F(StartNodeGenerator, RuleScriptsSeeOnlyTheScriptableRows)
{
    const std::vector<EyeProperty*>& vDerived = m_g.m_pGenerator->GetDerivedProperties();
    // Being a button does not decide this. Positions 27 and 61 are both button rows, but only 27
    // is offered to scripts, so each row needs its own decision.
    const std::vector<int32_t> vScriptable = {0,  1,  2,  26, 27, 28, 29, 30, 31, 32, 40, 41, 45, 46, 47,
                                              48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 62};
    for (int32_t nPosition = 0; nPosition < CStartNode::eRecordCount; ++nPosition)
    {
        const bool bExpected =
            std::find(vScriptable.begin(), vScriptable.end(), nPosition) != vScriptable.end();
        EXPECT_EQ(m_g.m_pRoot->IsGeneratorPropertyVisible(vDerived[static_cast<size_t>(nPosition)], vDerived,
                                                          false),
                  bExpected)
            << vDerived[static_cast<size_t>(nPosition)]->GetName();
    }
    // The generator's own masks row is never offered; its size scalar is.
    EyeProperty* pMasks = m_g.m_pGenerator->FindProperty("Generation:Masks");
    ASSERT_NE(pMasks, nullptr);
    EXPECT_FALSE(m_g.m_pRoot->IsGeneratorPropertyVisible(pMasks, vDerived, false));
    // Both this row and the masks row are the generator's own and not among the kind's rows, so
    // they need an answer apart from the list above.
    EXPECT_TRUE(m_g.m_pRoot->IsGeneratorPropertyVisible(
        m_g.m_pGenerator->FindProperty("Generation:Size scalar"), vDerived, false));
}

TEST_F(StartNodeGenerator, ScalingTheTreeScalesSizeSinkAndDistancesButNotTheRadius)
{
    CSplineProperty* pSize = m_g.m_pGenerator->m_pSizeScalarProperty;
    ASSERT_NE(pSize, nullptr);
    pSize->SetValue(1.5f);
    m_g.SetReal(CStartNode::eShapeSink, 0.25);
    // The starting values are applied before scaling, so the factor works on 1.5 and 0.25.
    m_g.Update();

    m_g.m_pRoot->ScalePositionEdits(2.0f, "scale tree");
    m_g.Update();
    // The size scalar goes from 1.5 to 3 and the sink from 0.25 to 0.5, each multiplied by the
    // factor 2.
    EXPECT_FLOAT_EQ(pSize->m_fValue, 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(m_g.Property(CStartNode::eShapeSink)->GetReal()), 0.5f);
    // The distances were not set here, so their defaults are doubled: 100, 300, 400 and 500 become
    // 200, 600, 800 and 1000.
    EXPECT_FLOAT_EQ(static_cast<float>(m_g.Property(CStartNode::eLodNear)->GetReal()), 200.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(m_g.Property(CStartNode::eLodFar)->GetReal()), 600.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(m_g.Property(CStartNode::eLodBillboardStart)->GetReal()), 800.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(m_g.Property(CStartNode::eLodBillboardEnd)->GetReal()), 1000.0f);
    // The radius row keeps its default of 10, so only rows that are meant to scale may be
    // multiplied.
    EXPECT_FLOAT_EQ(static_cast<float>(m_g.Property(CStartNode::eShapeRadius)->GetReal()), 10.0f);
    // The node follows its generator.
    EXPECT_FLOAT_EQ(m_g.m_pRoot->m_pDerivedValues[CStartNode::eLodFar].GetRawFloat(), 600.0f);

    // A loose node only scales its own edits.
    CStartNode cLoose;
    // There is no generator whose rows could be scaled, and the call has to cope with that.
    cLoose.ScalePositionEdits(2.0f, "scale tree");
}

TEST_F(StartNodeGenerator, GrowthSetUpSwitchesLeafCollisionOff)
{
    // Starting from true shows that the row is switched off; starting from false shows that it is
    // set and not toggled.
    for (bool bBefore : {true, false})
    {
        m_g.SetBool(CStartNode::eLeafCollisionEnabled, bBefore);
        // The template is called, but it changes the rows of the list passed in. Update then
        // carries the value to the graph's root, which is why the row and the root's record are
        // both checked.
        m_g.m_pTemplate->ApplyGeneratorDefaults(m_g.m_pGenerator->GetDerivedProperties(), false, 1);
        m_g.Update();
        EXPECT_FALSE(m_g.Property(CStartNode::eLeafCollisionEnabled)->GetBool());
        EXPECT_FALSE(m_g.m_pRoot->m_pDerivedValues[CStartNode::eLeafCollisionEnabled].GetRawBool());
    }
}

TEST_F(StartNodeGenerator, DegradationServicesSetTheGeneratorSwitches)
{
    CStartNode* pRoot = m_g.m_pRoot;
    // The service writes the generator's row, and that change comes back to the node as an
    // ordinary edit. The row, the node's record and the model call are therefore all checked.
    pRoot->SetDegradationEnabled(true);
    EXPECT_TRUE(m_g.Property(CStartNode::eDegradationEnabled)->GetBool());
    EXPECT_TRUE(pRoot->m_pDerivedValues[CStartNode::eDegradationEnabled].GetRawBool());
    // Only the last matching call counts, because refreshing the row states can send the other
    // values again.
    EXPECT_EQ(LastCall("ResetDegradationState"), "ResetDegradationState(true, false, false)");

    Calls().clear();
    pRoot->SetLowDetailNavigation(true);
    EXPECT_TRUE(m_g.Property(CStartNode::eLowDetailNavigation)->GetBool());
    EXPECT_EQ(LastCall("ResetDegradationState"), "ResetDegradationState(true, true, false)");

    // Both switches are on from the calls above, so one toggle each must turn them off.
    pRoot->ToggleDegradation();
    EXPECT_FALSE(m_g.Property(CStartNode::eDegradationEnabled)->GetBool());
    pRoot->ToggleLowDetailNavigation();
    EXPECT_FALSE(m_g.Property(CStartNode::eLowDetailNavigation)->GetBool());

    Calls().clear();
    // Dynamic LOD starts off, so the first toggle turns it on and the second one below turns it
    // off again.
    pRoot->ToggleDynamicLod();
    EXPECT_TRUE(m_g.Property(CStartNode::eDynamicLodEnabled)->GetBool());
    EXPECT_TRUE(pRoot->m_pDerivedValues[CStartNode::eDynamicLodEnabled].GetRawBool());
    EXPECT_EQ(LastCall("UpdateDynamicLodSettings"), "UpdateDynamicLodSettings()");
    pRoot->ToggleDynamicLod();
    EXPECT_FALSE(m_g.Property(CStartNode::eDynamicLodEnabled)->GetBool());

    // Without a generator the services do nothing.
    CStartNode cLoose;
    cLoose.SetDegradationEnabled(true);
    cLoose.ToggleDynamicLod();
    // The value does not reach even the node's own record: without a generator the service returns
    // before it stores anything.
    EXPECT_FALSE(cLoose.m_pDerivedValues[CStartNode::eDegradationEnabled].GetRawBool());
    EXPECT_EQ(cLoose.GetSdkUserData(), "");
}

TEST_F(StartNodeGenerator, SdkUserDataIsTheGeneratorsText)
{
    EXPECT_EQ(m_g.m_pRoot->GetSdkUserData(), "");
    m_g.Property(CStartNode::eSdkUserData)->SetString("engine=7;lod=2");
    // The text is read from the generator's row at the moment of the call, so no Update is needed
    // in between.
    EXPECT_EQ(m_g.m_pRoot->GetSdkUserData(), "engine=7;lod=2");
}

// ---- Lightmap and compile services ------------------------------------------------------------------

TEST(StartNodeServices, LightmapResolutionByChoice)
{
    CStartNode cNode;
    // Choices 0 to 8 double from 16: choice 3 is 128 and choice 8 is 4096. A choice outside that
    // range, negative or too large, answers 128.
    const std::vector<std::pair<int32_t, int>> vCases = {{0, 16},   {1, 32},  {2, 64},   {3, 128},
                                                         {4, 256},  {5, 512}, {6, 1024}, {7, 2048},
                                                         {8, 4096}, {9, 128}, {-1, 128}, {1000, 128}};
    for (const auto& [nChoice, nTexels] : vCases)
    {
        cNode.SetDerivedInt(CStartNode::eLightmapTargetResolution, nChoice);
        EXPECT_EQ(cNode.GetLightmapResolution(), nTexels) << nChoice;
    }
    // A node edit choosing "4096" (choice 8, stored as 9) wins over the own value.
    cNode.SetDerivedInt(CStartNode::eLightmapTargetResolution, 3);
    cNode.m_vEdits.resize(1);
    cNode.m_vEdits[0].SetOffsetInt(9);
    cNode.m_pDerivedValues[CStartNode::eLightmapTargetResolution].m_nEditIndex = 0;
    EXPECT_EQ(cNode.GetLightmapResolution(), 4096);
}

TEST(StartNodeServices, LightmapMultiplierByChoice)
{
    CStartNode cNode;
    // Choices 0 to 3 give 1, 2, 4 and 8. The out-of-range choice 33 answers 2, the same as choice
    // 1.
    const std::vector<std::pair<int32_t, int>> vCases = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {33, 2}};
    for (const auto& [nChoice, nMultiplier] : vCases)
    {
        cNode.SetDerivedInt(CStartNode::eLightmapDisplayMultiplier, nChoice);
        EXPECT_EQ(cNode.GetLightmapMultiplier(), nMultiplier) << nChoice;
    }
}

TEST(StartNodeServices, CompileBillboardsNeedLevelOfDetailButFillBothOutputs)
{
    CStartNode cNode;
    struct SCase
    {
        bool bLod;
        bool bMake;
        bool bHorizontal;
        int32_t nAtlas;
        bool bExpected;
    };
    // The answer is true only when LOD and billboards are both on, as in the third case. The
    // outputs are filled in all four, so a caller must go by the answer and not by the outputs.
    const std::vector<SCase> vCases = {
        {false, true, true, 2, false},
        {true, false, false, 5, false},
        {true, true, false, 10, true},
        {false, false, true, 0, false},
    };
    for (const SCase& c : vCases)
    {
        cNode.SetDerivedInt(CStartNode::eLodEnabled, c.bLod);
        cNode.SetDerivedInt(CStartNode::eCompileMakeBillboards, c.bMake);
        cNode.SetDerivedInt(CStartNode::eCompileHorizontalBillboard, c.bHorizontal);
        cNode.SetDerivedInt(CStartNode::eCompileBillboardAtlasSize, c.nAtlas);
        // The outputs start at the opposite switch and at 99, so one that is not written fails in
        // each case.
        bool bHorizontal = !c.bHorizontal;
        unsigned uiAtlas = 99;
        EXPECT_EQ(cNode.GetCompileBillboardSettings(bHorizontal, uiAtlas), c.bExpected);
        EXPECT_EQ(bHorizontal, c.bHorizontal);
        EXPECT_EQ(uiAtlas, static_cast<unsigned>(c.nAtlas));
    }
    // The atlas choice adds the node edit's offset.
    cNode.m_vEdits.resize(1);
    // The own choice is 0 after the last case, and 0 + 3 = 3. The edit is added here, unlike the
    // lightmap resolution, where an edit replaces the choice and is stored one higher.
    cNode.m_vEdits[0].SetOffsetInt(3);
    cNode.m_pDerivedValues[CStartNode::eCompileBillboardAtlasSize].m_nEditIndex = 0;
    bool bHorizontal = false;
    unsigned uiAtlas = 0;
    cNode.GetCompileBillboardSettings(bHorizontal, uiAtlas);
    EXPECT_EQ(uiAtlas, 3u);
}

// Without a test link the root's reactions reach the real tree model that owns the node.
TEST(StartNodeModelLink, RootSettingsChangeTheOwningTreeModel)
{
    SRootGraph g;
    CTreeModel& rModel = *g.m_pModel;
    // The edit runs from the generator row through the root into the model that owns it, and the
    // model's own member shows that it arrived.
    g.SetReal(CStartNode::eLeafCullTolerance, 0.8);
    EXPECT_FLOAT_EQ(rModel.m_fLeafCullTolerance, 0.8f);

    g.SetInt(CStartNode::eGeometryLeaves, 1);
    EXPECT_TRUE(rModel.UseQuadsForMeshes());
    // Switching quads on also builds the index data: the first level gets one quad made of the
    // corners 0 to 3. Switching them off empties the list again.
    EXPECT_EQ(rModel.m_sLeafMeshDown.m_vLods[0].m_vQuadIndices, (std::vector<uint32_t>{0, 1, 2, 3}));
    g.SetInt(CStartNode::eGeometryLeaves, 0);
    EXPECT_FALSE(rModel.UseQuadsForMeshes());
    EXPECT_TRUE(rModel.m_sLeafMeshDown.m_vLods[0].m_vQuadIndices.empty());

    g.SetInt(CStartNode::eGeometryBranches, 1);
    EXPECT_TRUE(rModel.UseQuadsForBranches());
    g.SetInt(CStartNode::eGeometrySubdivision, 1);
    EXPECT_TRUE(rModel.UseQuadsForSubdivision());
    // Asking for quads has to leave the model due for a compute, so that its geometry follows the
    // new setting.
    EXPECT_TRUE(rModel.NeedsCompute());

    g.SetBool(CStartNode::eVertexColorsCompute, false);
    EXPECT_FALSE(rModel.m_bComputeVertexColors);
}

TEST_F(StartNodeReaction, AReappliedValueOnlyGivesTheModelItsCopy)
{
    // Automatic culling and proxies on, collision on: an edit of any row below would set off more.
    SetAutomatic(4);
    // These switches go through the normal path, so their own calls are recorded; the loop clears
    // the list before each check.
    m_cNode.SetDerivedInt(CStartNode::eProxyAutomatic, 1);
    m_cNode.SetDerivedInt(CStartNode::eLeafCollisionEnabled, 1);
    struct SCase
    {
        int32_t nPosition;
        int32_t nValue;
        TCalls vExpected;
    };
    // The same rows do more on the edit path: the tolerance, the spread factor and the proxy scale
    // would each add IdleStep(true), the view-based row would restart collision, and the seed
    // would randomize. Reapplying passes on the stored copy and starts no action.
    const std::vector<SCase> vCases = {
        {CStartNode::eLeafCullTolerance, Bits(0.6f), {"SetLeafCullTolerance(0.6)"}},
        {CStartNode::eLeafSpreadFactor, Bits(1.5f), {"SetLeafSpreadFactor(1.5)"}},
        {CStartNode::eProxyScale, Bits(2.0f), {"SetProxyCollisionScale(2, false)"}},
        {CStartNode::eProxyAutomatic, 1, {"SetAutomaticProxyCollision(true)"}},
        {CStartNode::eGeometryBranches, 1, {"SetQuadsForBranches(true)"}},
        {CStartNode::eDegradationEnabled, 1, {}},
        {CStartNode::eLeafViewBased, 1, {}},
        {CStartNode::eRandomizeWithSeed, 77, {}},
        // The model refreshes its dynamic LOD once and keeps vertex colours in its own record.
        {CStartNode::eDynamicLodNumber, 3, {}},
        {CStartNode::eVertexColorsCompute, 1, {}},
    };
    for (const SCase& c : vCases)
    {
        // The value goes straight into the record, past SetDerivedInt, so that ReapplyDerivedValue
        // is the only source of calls.
        m_cNode.m_pDerivedValues[c.nPosition].m_uValue = static_cast<uint32_t>(c.nValue);
        Calls().clear();
        m_cNode.ReapplyDerivedValue(c.nPosition);
        EXPECT_EQ(Calls(), c.vExpected) << "position " << c.nPosition;
    }
}
