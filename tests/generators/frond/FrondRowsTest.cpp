// What the property bar shows of a frond by wind mode, its tabs, its season position and its item in
// the leaf-collision pass.

#include "tests/generators/frond/FrondTestSupport.h"

#include "model/tree/LeafCollisionGroups.h"

using namespace FrondTest;

namespace
{
struct SWindRowCase
{
    int nMode;
    std::vector<const char*> vShown;
    std::vector<const char*> vHidden;
};

TEST(FrondRows, TheGeneratorShowsOnlyTheActiveWindModesRows)
{
    const SWindRowCase aCases[] = {
        {6,
         {"Wind:Games:Weight", "Wind:Games:Cross", "Wind:Games:Boost", "Wind:Games:Ribs:Apply branch wind",
          "Wind:Games:Ribs:Weight"},
         {"Wind:VFX:Weight", "Wind:Legacy UE4/Tessary:Weight", "Wind:Lumberyard:Weight", "Wind:Amount"}},
        {7,
         {"Wind:VFX:Weight", "Wind:VFX:Cross", "Wind:VFX:Boost", "Wind:VFX:Ribs:Weight"},
         {"Wind:Games:Weight", "Wind:Lumberyard:Cross", "Wind:Legacy UE4/Tessary:Boost", "Wind:Boost"}},
        // Lumberyard has no boost of its own: its geometry reads the mode-less one.
        {8,
         {"Wind:Lumberyard:Weight", "Wind:Lumberyard:Cross", "Wind:Boost"},
         {"Wind:Games:Weight", "Wind:VFX:Weight", "Wind:Legacy UE4/Tessary:Weight", "Wind:Ribs:Amount",
          "Wind:Legacy UE4/Tessary:Boost"}},
        {2,
         {"Wind:Legacy UE4/Tessary:Weight", "Wind:Legacy UE4/Tessary:Cross", "Wind:Legacy UE4/Tessary:Boost"},
         {"Wind:Games:Weight", "Wind:VFX:Weight", "Wind:Lumberyard:Weight", "Wind:Cross", "Wind:Boost",
          "Wind:Ribs:Amount", "Wind:Ribs:Apply branch wind"}},
        // Without a wind mode the geometry reads the mode-less rows, never the legacy ones.
        {9,
         {"Wind:Amount", "Wind:Cross", "Wind:Boost"},
         {"Wind:Legacy UE4/Tessary:Weight", "Wind:Legacy UE4/Tessary:Cross", "Wind:Legacy UE4/Tessary:Boost",
          "Wind:Games:Weight", "Wind:VFX:Weight", "Wind:Lumberyard:Weight", "Wind:Ribs:Amount"}},
    };
    for (const SWindRowCase& c : aCases)
    {
        SCOPED_TRACE(c.nMode);
        SFrondModel tree;
        tree.SetWindMode(c.nMode);
        ASSERT_TRUE(tree.Compute());
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        const TGeneratorProperties& vProperties = tree.pFronds->GetDerivedProperties();
        for (const char* szName : c.vShown)
            EXPECT_TRUE(
                pFrond->IsGeneratorPropertyVisible(tree.pFronds->FindProperty(szName), vProperties, true))
                << szName;
        for (const char* szName : c.vHidden)
            EXPECT_FALSE(
                pFrond->IsGeneratorPropertyVisible(tree.pFronds->FindProperty(szName), vProperties, true))
                << szName;
        // Rows that are not wind rows stay.
        EXPECT_TRUE(pFrond->IsGeneratorPropertyVisible(tree.pFronds->FindProperty("Shape:Gravity"),
                                                       vProperties, true));
        EXPECT_FALSE(pFrond->IsGeneratorPropertyVisible(
            tree.pFronds->FindProperty("Material:Mesh:Resolution"), vProperties, true));
    }
}

TEST(FrondRows, TheFrondListsItsEightTabsInOrder)
{
    CFrondNode cFrond;
    std::vector<SPropertyTab> vTabs;
    cFrond.GetPropertyTabs(vTabs, nullptr);
    const std::vector<std::string> vNames = {"Geometry", "Forces",    "Segments",  "Lighting",
                                             "Material", "Collision", "Animation", "LOD"};
    ASSERT_EQ(vTabs.size(), vNames.size());
    for (size_t i = 0; i < vNames.size(); ++i)
        EXPECT_EQ(vTabs[i].m_strTabName, vNames[i]);
    EXPECT_EQ(vTabs[4].m_strFilter, "Season:|Vertex Color:|Material:|Lightmap");
}

TEST(FrondRows, TheSeasonPositionFollowsTheClockScaleAndOffset)
{
    const struct
    {
        float fSeason;
        float fScale;
        float fOffset;
        float fExpected;
    } aCases[] = {{0.5f, 1.0f, 0.0f, 0.5f},
                  {0.5f, 0.5f, 0.1f, 0.35f},
                  {0.9f, 2.0f, 0.0f, 1.0f},
                  {0.1f, 1.0f, -0.25f, 0.0f}};
    for (const auto& c : aCases)
    {
        SFrondModel tree;
        SFrondModel::Curve(tree.pFronds, "Season:Time scale")->SetVariance(0.0f);
        SFrondModel::Curve(tree.pFronds, "Season:Start offset")->SetVariance(0.0f);
        SFrondModel::SetCurve(tree.pFronds, "Season:Time scale", c.fScale);
        SFrondModel::SetCurve(tree.pFronds, "Season:Start offset", c.fOffset);
        tree.model.m_sTimelineData.m_fSeason = c.fSeason;
        ASSERT_TRUE(tree.Compute());
        ASSERT_NE(tree.Frond(), nullptr);
        EXPECT_NEAR(tree.Frond()->GetSeasonState().m_fSeasonPosition, c.fExpected, 1e-5f) << c.fSeason;
    }
}

// Fronds on the stalks of one trunk share one collision group: the trunk's; "Nothing" adds no item.
TEST(FrondRows, FrondsOfOneBranchShareACollisionGroup)
{
    for (const int nStyle : {0, 3})
    {
        SCOPED_TRACE(nStyle);
        SFrondModel tree;
        CGenerator* pStalks = tree.AddBranches(tree.pTrunks, 6, "Stalks");
        SFrondModel::SetCurve(pStalks, "Spine:Length:Absolute", 3.0f);
        SFrondModel::SetCurve(pStalks, "Spine:Length:+ % of parent", 0.0f);
        CGenerator* pFronds = tree.AddFronds(pStalks);
        SFrondModel::SetInt(pFronds, "Collision:Style", nStyle);
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(pFronds->GetNodes().size(), 6u);
        SLeafCollisionContext sContext;
        for (CNode* pNode : pFronds->GetNodes())
            pNode->ComputeLeafCollision(&sContext);
        if (nStyle == 3)
        {
            EXPECT_TRUE(sContext.m_mapGroups.empty());
            continue;
        }
        ASSERT_EQ(sContext.m_mapGroups.size(), 1u);
        EXPECT_EQ(sContext.m_mapGroups.begin()->first, tree.Trunk()->GetStartPosition());
        const std::vector<SLeafCollisionItem>& vItems = sContext.m_mapGroups.begin()->second.m_vItems;
        ASSERT_EQ(vItems.size(), 6u);
        for (const SLeafCollisionItem& rItem : vItems)
        {
            CFrondNode* pFrond = static_cast<CFrondNode*>(rItem.m_pNode);
            EXPECT_EQ(rItem.m_bFrond, 1);
            EXPECT_EQ(rItem.m_nIndexCount, static_cast<int32_t>(pFrond->m_sLevel0.m_cFront.m_uiNumIndices));
            EXPECT_TRUE(rItem.m_sBounds.IsValid());
            EXPECT_GT(rItem.m_fRadius, 0.0f);
        }
    }
}
} // namespace

// A model read from an older file carries its frond wind in "Wind:Amount" and "Wind:Cross": the
// upgrade copies both into every wind mode's Weight and Cross rows.
TEST(FrondRows, OlderFilesCopyTheWindAmountAndCrossIntoEveryMode)
{
    SFrondModel tree;
    auto Curve = [&](const std::string& strName)
    { return dynamic_cast<CSplineProperty*>(tree.pFronds->FindProperty(strName)); };
    CSplineProperty* pAmount = Curve("Wind:Amount");
    CSplineProperty* pCross = Curve("Wind:Cross");
    ASSERT_NE(pAmount, nullptr);
    ASSERT_NE(pCross, nullptr);
    pAmount->SetValue(0.375f);
    pCross->SetValue(0.625f);
    pCross->GetProfileSpline().Clear();
    pCross->GetProfileSpline().AddControlPoint(EyeVec2(0.0f, 0.2f), EyeVec2(1.0f, 0.0f), 0.0f);
    pCross->GetProfileSpline().AddControlPoint(EyeVec2(1.0f, 0.9f), EyeVec2(1.0f, 0.0f), 0.0f);
    const std::vector<std::string> vModes = {"VFX", "Games", "Legacy UE4/Tessary", "Lumberyard"};
    for (const std::string& strMode : vModes)
    {
        ASSERT_NE(Curve("Wind:" + strMode + ":Weight"), nullptr) << strMode;
        ASSERT_NE(Curve("Wind:" + strMode + ":Cross"), nullptr) << strMode;
        EXPECT_NE(Curve("Wind:" + strMode + ":Weight")->m_fValue, 0.375f) << strMode;
    }

    tree.model.RecoverWindFromV8();
    for (const std::string& strMode : vModes)
    {
        SCOPED_TRACE(strMode);
        CSplineProperty* pWeight = Curve("Wind:" + strMode + ":Weight");
        CSplineProperty* pModeCross = Curve("Wind:" + strMode + ":Cross");
        EXPECT_FLOAT_EQ(pWeight->m_fValue, 0.375f);
        EXPECT_FLOAT_EQ(pModeCross->m_fValue, 0.625f);
        for (float x : {0.0f, 0.5f, 1.0f})
            EXPECT_NEAR(EvaluateCurve(&pModeCross->GetProfileSpline(), x),
                        EvaluateCurve(&pCross->GetProfileSpline(), x), 1e-5f)
                << x;
    }
    // The sources keep their values.
    EXPECT_FLOAT_EQ(pAmount->m_fValue, 0.375f);
}
