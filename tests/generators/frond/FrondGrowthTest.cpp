// Fronds in the growth playback (the growth transitions bend the ribs), in the skeleton pass (the
// games grass wind scales the wind words once, whatever the number of passes), and the defaults the
// wind and growth wizards write into a frond generator's rows.

#include "tests/generators/frond/FrondTestSupport.h"

using namespace FrondTest;

namespace
{
std::vector<EyeVec3> FrontPositions(const CFrondNode& rFrond)
{
    std::vector<EyeVec3> v;
    const CSkin& rSkin = rFrond.m_sLevel0.m_cFront;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        v.push_back(rSkin.m_pVertices[i].m_vPosition);
    return v;
}

TEST(FrondGrowth, ThePlaybackBuildRunsThroughTheGrowthTransitions)
{
    SFrondModel tree;
    // A transition that holds all through the growth (its profile flat at 1).
    SFrondModel::SetCurve(tree.pFronds, "Growth:Transitions:Curl", 1.0f);
    SFrondModel::SetProfilePreset(tree.pFronds, "Growth:Transitions:Curl", 1);
    ASSERT_TRUE(tree.Compute());
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    const std::vector<EyeVec3> vGrown = FrontPositions(*pFrond);
    ASSERT_FALSE(vGrown.empty());

    // Other passes leave the frond alone.
    pFrond->ComputePrepass(-1);
    EXPECT_EQ(FrontPositions(*pFrond), vGrown);

    // The playback's build curls the ribs by the transition; the same number of vertices.
    pFrond->ComputePrepass(c_nGrowthPlaybackPass);
    EXPECT_TRUE(pFrond->m_bValidPosition);
    EXPECT_FALSE(pFrond->m_bGrowthHidden);
    EXPECT_FALSE(pFrond->m_bBuilding);
    const std::vector<EyeVec3> vPlayed = FrontPositions(*pFrond);
    ASSERT_EQ(vPlayed.size(), vGrown.size());
    float fMoved = 0.0f;
    for (size_t i = 0; i < vPlayed.size(); ++i)
        fMoved = std::max(fMoved, (vPlayed[i] - vGrown[i]).Length());
    EXPECT_GT(fMoved, 0.01f);

    // A speed curve that never rises keeps the frond hidden in the playback.
    SFrondModel::SetProfilePreset(tree.pFronds, "Growth:Speed scale", 2);
    ASSERT_TRUE(tree.Compute());
    pFrond = tree.Frond();
    pFrond->ComputePrepass(c_nGrowthPlaybackPass);
    EXPECT_TRUE(pFrond->m_bGrowthHidden);
    EXPECT_EQ(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
}

TEST(FrondGrowth, TheSkeletonPassScalesTheWindWordsOnce)
{
    SFrondModel tree;
    ASSERT_TRUE(tree.Compute());
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    std::vector<float> vBuilt;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        vBuilt.insert(vBuilt.end(), {rSkin.m_pVertices[i].m_sBranchWind.m_afWords[0],
                                     rSkin.m_pVertices[i].m_sBranchWind.m_afWords[1],
                                     rSkin.m_pVertices[i].m_sBranchWind.m_afWords[2]});
    const struct
    {
        bool bGrass;
        float fHeight;
        float fDivisor;
    } aPasses[] = {{false, 4.0f, 1.0f}, {true, 4.0f, 4.0f}, {true, 4.0f, 4.0f}, {true, 8.0f, 8.0f}};
    for (const auto& p : aPasses)
    {
        SCOPED_TRACE(p.fHeight);
        pFrond->PropagateGrowthStep(nullptr, p.fHeight, p.bGrass);
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const float* w = rSkin.m_pVertices[i].m_sBranchWind.m_afWords;
            EXPECT_FLOAT_EQ(w[0], vBuilt[3 * i] / p.fDivisor);
            EXPECT_FLOAT_EQ(w[1], vBuilt[3 * i + 1] / p.fDivisor);
            // The other words stay as built.
            EXPECT_FLOAT_EQ(w[2], vBuilt[3 * i + 2]);
        }
    }
}

TEST(FrondWizards, RibWindAndGrowthDefaults)
{
    SFrondModel tree;
    ASSERT_TRUE(tree.Compute());
    // The rib-wind option is set on a node of the generator.
    CFrondNode* pTemplate = tree.Frond();
    ASSERT_NE(pTemplate, nullptr);
    EyeProperty* pApply = tree.pFronds->FindProperty("Wind:Ribs:Apply branch wind");
    CSplineProperty* pAmount = SFrondModel::Curve(tree.pFronds, "Wind:Ribs:Amount");
    ASSERT_NE(pApply, nullptr);
    ASSERT_NE(pAmount, nullptr);
    pAmount->SetValue(0.3f);
    pTemplate->SetFrondOption(0, true);
    EXPECT_TRUE(pApply->GetBool());
    EXPECT_FLOAT_EQ(pAmount->m_fValue, 1.0f);
    // Off only clears the switch.
    pAmount->SetValue(0.3f);
    pTemplate->SetFrondOption(0, false);
    EXPECT_FALSE(pApply->GetBool());
    EXPECT_FLOAT_EQ(pAmount->m_fValue, 0.3f);

    pTemplate->ApplyGeneratorDefaults(tree.pFronds->GetDerivedProperties(), false, 0);
    const struct
    {
        const char* szName;
        float fValue;
        float fVariance;
    } aGrowth[] = {{"Growth:Speed scale", 1.0f, 0.25f},
                   {"Growth:Transitions:Gravity", 0.0f, 0.0f},
                   {"Growth:Transitions:Curl", -0.8f, 0.2f},
                   {"Growth:Transitions:Fold", 0.0f, 0.0f},
                   {"Growth:Transitions:Roll", 0.0f, 0.0f}};
    for (const auto& g : aGrowth)
    {
        CSplineProperty* pCurve = SFrondModel::Curve(tree.pFronds, g.szName);
        ASSERT_NE(pCurve, nullptr);
        EXPECT_FLOAT_EQ(pCurve->m_fValue, g.fValue) << g.szName;
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, g.fVariance) << g.szName;
        EXPECT_EQ(pCurve->m_vParentCurves.size(), 1u) << g.szName;
    }
}

TEST(FrondWizards, TheWindWizardWritesTheActiveModesRows)
{
    const struct
    {
        int nMode;
        const char* szWeight;
        const char* szRibsApply;
        const char* szRibsWeight;
        float fRibsWeight;
    } aModes[] = {{c_nWindModeSdk, "Wind:Games:Weight", "Wind:Games:Ribs:Apply branch wind",
                   "Wind:Games:Ribs:Weight", 1.0f},
                  {7, "Wind:VFX:Weight", "Wind:VFX:Ribs:Apply branch wind", "Wind:VFX:Ribs:Weight", 0.5f}};
    for (const auto& m : aModes)
    {
        SCOPED_TRACE(m.nMode);
        SFrondModel tree;
        tree.SetWindMode(m.nMode);
        CNode* pTemplate = tree.pFronds->GetTemplateNode();
        SFrondModel::Curve(tree.pFronds, m.szWeight)->SetValue(0.2f);
        SFrondModel::Curve(tree.pFronds, m.szRibsWeight)->SetValue(0.2f);
        // Wide fronds on a skinned parent.
        pTemplate->ApplyFrondWindMode(tree.pFronds->GetDerivedProperties(), 3);
        EXPECT_FLOAT_EQ(SFrondModel::Curve(tree.pFronds, m.szWeight)->m_fValue, 1.0f);
        EXPECT_TRUE(tree.pFronds->FindProperty(m.szRibsApply)->GetBool());
        EXPECT_FLOAT_EQ(SFrondModel::Curve(tree.pFronds, m.szRibsWeight)->m_fValue, m.fRibsWeight);
        // Narrow fronds take no rib wind.
        pTemplate->ApplyFrondWindMode(tree.pFronds->GetDerivedProperties(), 1);
        EXPECT_FALSE(tree.pFronds->FindProperty(m.szRibsApply)->GetBool());
    }
}
} // namespace
