// Every generation mode driven through a small model: a generator switched to the mode places its
// children on the root node when the model computes.
#include "model/graph/SplineProperty.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One row of the case table. Each row runs on a tree of its own, so no setting carries over to the
// next mode.
struct SModeCase
{
    const char* m_szName;
    int m_nMode;
    // Curve values set before the compute (property name, value).
    std::vector<std::pair<const char*, float>> m_vValues;
    // Exact child count after one compute, e.g. 3 steps with 2 per step give 6 for "Absolute
    // steps". Zero is a valid expectation.
    size_t m_nExpected;
};

TEST(GenerationModeTreeTest, EachModePlacesItsChildrenOnTheRoot)
{
    // The root is 10 long; the stick template's nominal length is 5, so the length ratio is 2.
    const SModeCase aCases[] = {
        {"Proportional", 1, {{"Generation:Proportional:Number", 2.0f}}, 5},
        {"Proportional steps",
         2,
         {{"Generation:Proportional Steps:Steps", 1.0f},
          {"Generation:Proportional Steps:Per Step:Number", 2.0f}},
         6},
        {"Absolute", 3, {{"Generation:Absolute:Number", 4.0f}}, 4},
        {"Absolute steps",
         4,
         {{"Generation:Absolute Steps:Steps", 3.0f}, {"Generation:Absolute Steps:Per Step:Number", 2.0f}},
         6},
        {"Phyllotaxy", 5, {{"Generation:Phyllotaxy:Nodes:Internode length", 2.5f}}, 10},
        {"Interval", 6, {{"Generation:Interval:Frequency", 2.0f}}, 9},
        {"Bifurcation: the root reports no split points", 7, {}, 0},
        {"Flood", 8, {{"Generation:Flood:Absolute", 5.0f}}, 5},
        {"Parent", 9, {{"Generation:Parent:Absolute", 2.0f}}, 2},
    };
    for (const SModeCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        STestTree tree;
        CTestStickNode* pTemplate = nullptr;
        CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator, &pTemplate);
        // Set before the compute, because the expected counts rest on the ratio 10 / 5 = 2.
        pTemplate->m_fNominalLength = 5.0f;
        ASSERT_NE(pSticks->GetAlgorithm(c.m_nMode), nullptr);
        // This only changes the property; the generator takes the mode over in Update() below,
        // together with the curve values.
        pSticks->m_pModeProperty->SetInt(c.m_nMode);
        for (const auto& [szName, fValue] : c.m_vValues)
        {
            // Lookup goes by the full property name, so a renamed property fails here with its
            // name in the message.
            EyeProperty* pProperty = pSticks->FindProperty(szName);
            ASSERT_NE(pProperty, nullptr) << szName;
            // The static_cast below has no runtime check, so the kind has to be established first.
            ASSERT_TRUE(pProperty->IsSplineProperty()) << szName;
            static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
        }
        pSticks->Update();
        ASSERT_EQ(pSticks->GetMode(), c.m_nMode);
        tree.Compute();

        // With an expected count of 0 the loop below has no iterations, which leaves this as the
        // row's only check on placement.
        ASSERT_EQ(pSticks->GetNodeCount(), c.m_nExpected);
        for (CNode* pNode : pSticks->GetNodes())
        {
            EXPECT_EQ(pNode->GetParentNode(), tree.pRoot);
            EXPECT_GE(pNode->m_fAbsoluteStartPercent, 0.0f);
            EXPECT_LE(pNode->m_fAbsoluteStartPercent, 1.0f);
            EXPECT_TRUE(std::isfinite(pNode->m_fAngleStartPercent));
            // Only mode 9 may mark its children as parent generated; in the other modes the flag
            // has to stay false.
            EXPECT_EQ(static_cast<bool>(pNode->m_bParentGeneration), c.m_nMode == 9);
            if (c.m_nMode == 9)
            {
                EXPECT_EQ(pNode->m_fAbsoluteStartPercent, 0.0f);
            }
        }
    }
}
} // namespace
