// The wind object's commands on a tree of branches: selecting the generators of a visual-effects wind
// level, resetting the wind weights, the blades turning with the wind, and the model's wind update
// taking the trunks' mean start point and longest spine into the legacy block.

#include "tests/generators/branch/BranchTestSupport.h"

#include "scene/Fan.h"
#include "tests/support/NodeTestKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace BranchTest;

namespace
{
// Stands in for the application while it lives: a chosen wind mode, batch mode (no boxes), and a
// record of the selection calls, property-bar requests and printed text.
class CFanCommandsApp : public EyeSysApp
{
  public:
    explicit CFanCommandsApp(int nMode) : EyeSysApp(Detach(this)), m_nMode(nMode) {}
    ~CFanCommandsApp() override { g_pSysApp = s_pPreviousApp; }
    EyeGuid CreateGuid() override { return s_pPreviousApp->CreateGuid(); }
    void Print(const std::string& strText) override { m_strPrinted += strText; }
    int GetWindMode() override { return m_nMode; }
    bool IsBatchMode() override { return true; }
    void SetAllSelected(bool bSelected) override { m_vSetAllSelected.push_back(bSelected); }
    void SelectionChanged(bool) override { ++m_nSelectionChanges; }
    void RequestPropertyBarUpdate(bool, bool) override { ++m_nBarUpdates; }
    void EnterGeneratorEditMode() override { ++m_nGeneratorEditSwitches; }

    int m_nMode;
    std::string m_strPrinted;
    std::vector<bool> m_vSetAllSelected;
    int m_nSelectionChanges = 0;
    int m_nBarUpdates = 0;
    int m_nGeneratorEditSwitches = 0;

  private:
    static EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        s_pPreviousApp = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    static inline EyeSysApp* s_pPreviousApp = nullptr;
};

// Three trunks on the ground disk, three limbs on each, both applying the wind of one family.
struct SFanTree
{
    explicit SFanTree(const char* szApply)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Generation:Frequency", 3.0f);
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetBool(tree.pTrunks, szApply, true);
        SBranchModel::SetBool(pLimbs, szApply, true);
    }
    CFan* Fan() { return tree.model.m_pFan; }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

std::vector<CGenerator*> SelectedGenerators(CTreeModel& rModel)
{
    std::vector<CGenerator*> vSelected;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->IsSelected())
            vSelected.push_back(pGenerator);
    return vSelected;
}
} // namespace

TEST(FanCommandsTest, SelectWindLevelPicksTheGeneratorsOfThatLevel)
{
    CFanCommandsApp cApp(7);
    SFanTree s("Wind:VFX:Apply");
    s.tree.SetWindMode(7);
    ASSERT_TRUE(s.tree.Compute());
    ASSERT_NE(s.Fan(), nullptr);
    ASSERT_FALSE(s.pLimbs->GetNodes().empty());
    const struct
    {
        int m_nLevel;
        std::vector<CGenerator*> m_vExpected;
    } c_aCases[] = {{1, {s.tree.pTrunks}}, {2, {s.pLimbs}}, {3, {}}, {4, {}}};
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_nLevel);
        // Something else is selected before: a level with generators replaces it, one without keeps it.
        for (CGenerator* pGenerator : s.tree.model.m_vGenerators)
            pGenerator->SetSelected(false);
        s.tree.model.FindTreeGenerator()->SetSelected(true);
        cApp.m_vSetAllSelected.clear();
        cApp.m_nSelectionChanges = 0;
        cApp.m_strPrinted.clear();
        // The level's button in the property bar.
        EyeProperty* pButton =
            s.Fan()->FindProperty("VFX Branch Motion:Level " + std::to_string(c.m_nLevel) + ":Select");
        ASSERT_NE(pButton, nullptr);
        pButton->SetBool(true);
        if (c.m_vExpected.empty())
        {
            EXPECT_NE(cApp.m_strPrinted.find("No generators currently use this wind level."),
                      std::string::npos);
            EXPECT_TRUE(cApp.m_vSetAllSelected.empty());
            EXPECT_EQ(cApp.m_nSelectionChanges, 0);
            EXPECT_EQ(SelectedGenerators(s.tree.model),
                      std::vector<CGenerator*>{s.tree.model.FindTreeGenerator()});
        }
        else
        {
            EXPECT_EQ(cApp.m_vSetAllSelected, std::vector<bool>{false});
            EXPECT_EQ(cApp.m_nSelectionChanges, 1);
            EXPECT_EQ(cApp.m_strPrinted, "");
            // The application's deselect is recorded only here; the tree generator stays selected.
            std::vector<CGenerator*> vSelected = SelectedGenerators(s.tree.model);
            vSelected.erase(std::remove(vSelected.begin(), vSelected.end(), s.tree.model.FindTreeGenerator()),
                            vSelected.end());
            EXPECT_EQ(vSelected, c.m_vExpected);
        }
    }
}

TEST(FanCommandsTest, ResetWindWeightsRecomputesEveryGeneratorAndRefreshesTheBar)
{
    CFanCommandsApp cApp(7);
    SFanTree s("Wind:VFX:Apply");
    s.tree.SetWindMode(7);
    ASSERT_TRUE(s.tree.Compute());
    for (CGenerator* pGenerator : {s.tree.pTrunks, s.pLimbs})
        for (CNode* pNode : pGenerator->GetNodes())
            ASSERT_FALSE(pNode->m_bNeedsCompute);
    s.tree.model.m_bNeedsCompute = false;
    cApp.m_nBarUpdates = 0;
    s.Fan()->FindProperty("Wind Commands:Reset wind weights")->SetBool(true);
    EXPECT_TRUE(s.tree.model.m_bNeedsCompute);
    for (CGenerator* pGenerator : {s.tree.pTrunks, s.pLimbs})
        for (CNode* pNode : pGenerator->GetNodes())
            EXPECT_TRUE(pNode->m_bNeedsCompute) << pGenerator->GetName();
    EXPECT_GE(cApp.m_nBarUpdates, 1);
    // The recompute gives the same tree and wind levels again.
    ASSERT_TRUE(s.tree.Compute());
    EXPECT_EQ(static_cast<CBranchNode*>(s.pLimbs->GetNodes().front())->m_nWindLevel, 2);
}

TEST(FanCommandsTest, SelectingTheFanSwitchesToGeneratorEditing)
{
    CFanCommandsApp cApp(7);
    CFan cFan(nullptr);
    cFan.SetSelected(false);
    EXPECT_EQ(cApp.m_nGeneratorEditSwitches, 0);
    cFan.SetSelected(true);
    EXPECT_EQ(cApp.m_nGeneratorEditSwitches, 1);
    EXPECT_TRUE(cFan.IsSelected());
}

TEST(FanCommandsTest, BladesTurnWithTheWindStrengthOnlyWhileTheWindIsOn)
{
    CFanCommandsApp cApp(7);
    CTreeModel cModel;
    CFan* pFan = cModel.m_pFan;
    ASSERT_NE(pFan, nullptr);
    const struct
    {
        bool m_bEnabled;
        float m_fTime;
        float m_fAngle;
    } c_aSteps[] = {
        {false, 1.0f, 0.0f},    // wind off: the blades stand still
        {true, 2.0f, -900.0f},  // on: 450 degrees per second since the last turn (at 0), decreasing
        {true, 2.5f, -1125.0f}, // half a second more
        {false, 4.0f, -1125.0f},
        {true, 4.0f, -1800.0f}, // the time of the last turn is kept while the wind was off
    };
    for (const auto& c : c_aSteps)
    {
        pFan->FindProperty("Settings:Enabled")->SetBool(c.m_bEnabled);
        pFan->Update();
        // The model's current strength (the switch above handed the settings to the state again).
        cModel.m_sWindState.m_fEffectiveStrength = 0.5f;
        pFan->TurnBlades(c.m_fTime);
        EXPECT_FLOAT_EQ(pFan->GetBladeAngle(), c.m_fAngle) << c.m_fTime;
    }
}

TEST(FanCommandsTest, LegacyWindUpdateTakesTheTrunksMeanStartAndLongestSpine)
{
    CFanCommandsApp cApp(2);
    SFanTree s("Wind:Legacy UE4/Tessary:Apply");
    s.tree.SetWindMode(2);
    CFan* pFan = s.Fan();
    ASSERT_NE(pFan, nullptr);
    pFan->FindProperty("Presets:Style")->SetInt(128);
    pFan->FindProperty("Settings:Mode")->SetInt(2);
    pFan->Update();
    ASSERT_EQ(s.tree.model.m_sWindState.m_nMode, 2);
    ASSERT_TRUE(s.tree.Compute());

    // The expected anchor: the mean start of the branches of wind level 1; and their longest spine.
    struct SExpected
    {
        float m_afMean[3] = {0.0f, 0.0f, 0.0f};
        float m_fLongest = 0.0f;
        int m_nCount = 0;
    };
    auto Expected = [&s]()
    {
        SExpected e;
        for (CGenerator* pGenerator : {s.tree.pTrunks, s.pLimbs})
            for (CBranchNode* pNode : SBranchModel::Nodes(pGenerator))
            {
                if (pNode->m_nWindLevel != 1)
                    continue;
                ++e.m_nCount;
                for (int i = 0; i < 3; ++i)
                    e.m_afMean[i] += pNode->m_vecStart[i];
                e.m_fLongest = std::max(e.m_fLongest, pNode->m_fSpineLength2);
            }
        for (float& f : e.m_afMean)
            f /= float(std::max(e.m_nCount, 1));
        return e;
    };
    SLegacyWindParams& rLegacy = s.tree.model.m_sWindState.m_sLegacy;

    const SExpected eTrunks = Expected();
    ASSERT_EQ(eTrunks.m_nCount, 3);
    EXPECT_NEAR(eTrunks.m_fLongest, 8.0f, 1e-3f);
    std::fill(rLegacy.m_afFrondStyleBranchAnchor, rLegacy.m_afFrondStyleBranchAnchor + 3, 99.0f);
    s.tree.model.UpdateWind();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rLegacy.m_afFrondStyleBranchAnchor[i], eTrunks.m_afMean[i], 1e-4f) << i;
    EXPECT_NEAR(rLegacy.m_fMaxBranchLength, eTrunks.m_fLongest, 1e-4f);
    EXPECT_EQ(s.tree.model.m_sWindState.GetActiveParams(), &rLegacy.m_sCommon);

    // Without the trunks' wind the limbs carry level 1: the anchor moves up to their mean start.
    SBranchModel::SetBool(s.tree.pTrunks, "Wind:Legacy UE4/Tessary:Apply", false);
    ASSERT_TRUE(s.tree.Compute());
    const SExpected eLimbs = Expected();
    ASSERT_EQ(eLimbs.m_nCount, 9);
    ASSERT_GT(std::abs(eLimbs.m_afMean[2] - eTrunks.m_afMean[2]), 0.5f);
    s.tree.model.UpdateWind();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rLegacy.m_afFrondStyleBranchAnchor[i], eLimbs.m_afMean[i], 1e-4f) << i;
    EXPECT_NEAR(rLegacy.m_fMaxBranchLength, eLimbs.m_fLongest, 1e-4f);
}

namespace
{
// A leaf kind whose one driver node holds all of a generator's leaves; the driver reports its leaf
// size, or not at all when the kind is not batched.
class CFanLeafDriverNode : public CTestNode
{
  public:
    CFanLeafDriverNode(bool bBatched, float fLeafSize)
        : CTestNode(DefaultTestKindConfig()), m_bBatchedKind(bBatched), m_fLeafSize(fLeafSize)
    {
    }
    bool IsBatched() override { return m_bBatchedKind; }
    void ExtendBatchedLeafRadius(float& rfRadius) override { rfRadius = std::max(rfRadius, m_fLeafSize); }

    bool m_bBatchedKind;
    float m_fLeafSize;
};
} // namespace

TEST(FanCommandsTest, WindUpdateTakesTheLargestLeafOfTheBatchedLeafDrivers)
{
    CFanCommandsApp cApp(7);
    CTreeModel cModel;
    const struct
    {
        bool m_bBatched;
        float m_fLeafSize;
    } c_aKinds[] = {{true, 0.3f}, {true, 0.7f}, {false, 5.0f}};
    std::vector<CGenerator*> vGenerators;
    for (const auto& k : c_aKinds)
    {
        CNode* pTemplate = new CFanLeafDriverNode(k.m_bBatched, k.m_fLeafSize);
        cModel.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = cModel.CreateGenerator(pTemplate);
        ASSERT_NE(pGenerator, nullptr);
        cModel.CreateLink(cModel.FindTreeGenerator(), pGenerator);
        pGenerator->m_pBatchedNode = new CFanLeafDriverNode(k.m_bBatched, k.m_fLeafSize);
        vGenerators.push_back(pGenerator);
    }
    cModel.RebuildGeneratorOrder();
    cModel.m_fLeafExtent = 9.0f;
    cModel.UpdateWind();
    // Only batched kinds count, and the value starts again from nothing on every update.
    EXPECT_FLOAT_EQ(cModel.m_fLeafExtent, 0.7f);
    static_cast<CFanLeafDriverNode*>(vGenerators[1]->m_pBatchedNode)->m_fLeafSize = 0.1f;
    cModel.UpdateWind();
    EXPECT_FLOAT_EQ(cModel.m_fLeafExtent, 0.3f);
    // A generator whose driver is not made yet adds nothing.
    delete vGenerators[0]->m_pBatchedNode;
    vGenerators[0]->m_pBatchedNode = nullptr;
    cModel.UpdateWind();
    EXPECT_FLOAT_EQ(cModel.m_fLeafExtent, 0.1f);
}
