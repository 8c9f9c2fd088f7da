// Games-wind weights per branch level: the longest path of each level's shown nodes sets the weight
// of their generators; and the preview resolution's recompute.

#include "eye/EyeBezierSpline.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>

namespace
{
// A stick of a chosen wind level that names its twist curve as the games-wind weight and its tag as
// the weight style.
class CLevelStick : public CTestStickNode
{
  public:
    explicit CLevelStick(int32_t nLevel) : m_nLevel(nLevel) {}
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CLevelStick(m_nLevel); }
    int32_t GetWindLevel() override { return m_nLevel; }
    int32_t GetLevelScaleRecord() override { return eRecordTwist; }
    int32_t GetLevelSwitchRecord() override { return eRecordTag; }
    float GetLength() override { return m_fOwnLength; }
    bool IsFrondKind() override { return m_bFrond; }
    int32_t m_nLevel;
    float m_fOwnLength = 4.0f;
    bool m_bFrond = false;
};

struct SLevelTree
{
    SLevelTree()
    {
        for (int32_t nLevel = 1; nLevel <= 2; ++nLevel)
        {
            CLevelStick* pTemplate = new CLevelStick(nLevel);
            tree.model.AddNodeTemplate(pTemplate);
            CGenerator* pGenerator = new CGenerator(&tree.model, pTemplate);
            tree.model.AddGenerator(pGenerator);
            tree.model.CreateLink(nLevel == 1 ? tree.pRootGenerator : apGenerators[0], pGenerator);
            pGenerator->Update();
            apGenerators[nLevel - 1] = pGenerator;
        }
        tree.pRoot->m_bValidPosition = true;
        tree.pRoot->m_bShown = true;
        // Two trunks: the first (4) carries a limb (4) and a shorter one (1).
        CLevelStick* pTrunk = Add(0, tree.pRoot, 4.0f);
        Add(0, tree.pRoot, 4.0f);
        Add(1, pTrunk, 4.0f);
        Add(1, pTrunk, 1.0f);
        tree.model.RebuildGeneratorOrder();
    }
    CLevelStick* Add(int nGenerator, CNode* pParent, float fLength)
    {
        CLevelStick* pNode = static_cast<CLevelStick*>(apGenerators[nGenerator]->CreateNode(1));
        pNode->SetGenerator(apGenerators[nGenerator]);
        pParent->AddChild(pNode, true);
        apGenerators[nGenerator]->AddNode(pNode);
        pNode->m_fOwnLength = fLength;
        pNode->m_bValidPosition = true;
        pNode->m_bHasSkin = true;
        pNode->m_bShown = true;
        return pNode;
    }
    CSplineProperty* Weight(int nGenerator)
    {
        return static_cast<CSplineProperty*>(
            apGenerators[nGenerator]->GetPropertyByIndex(CTestStickNode::eRecordTwist));
    }
    STestTree tree;
    CGenerator* apGenerators[2] = {};
};
} // namespace

TEST(WindLevels, LongestPathOfEachLevelSetsItsGeneratorsWeight)
{
    SLevelTree s;
    float afLongest[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    s.tree.model.UpdateLevelScaleCurves(1, afLongest);
    // Level 1: a trunk and its longest limb (4 + 4); level 2: the longest limb alone.
    EXPECT_FLOAT_EQ(afLongest[0], 8.0f);
    EXPECT_FLOAT_EQ(afLongest[1], 4.0f);
    EXPECT_EQ(afLongest[2], 0.0f);
    EXPECT_EQ(afLongest[3], 0.0f);
    EXPECT_FLOAT_EQ(s.Weight(0)->m_fValue, 1.0f / (8.0f * 0.05f));
    EXPECT_FLOAT_EQ(s.Weight(1)->m_fValue, 1.0f / (4.0f * 0.05f));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(s.apGenerators[i]->GetPropertyByIndex(CTestStickNode::eRecordTag)->GetInt(), 1);
        ASSERT_NE(s.Weight(i)->m_pProfileCurve, nullptr);
        const EyeBezierSpline& rCurve = *s.Weight(i)->m_pProfileCurve;
        EXPECT_NEAR(EvaluateCurve(&rCurve, 0.0f), 0.0f, 1e-4f);
        EXPECT_NEAR(EvaluateCurve(&rCurve, 1.0f), 1.0f, 1e-4f);
    }

    // Style 0 takes the preset curve; a level whose nodes are all hidden keeps its weight.
    EyeBezierSpline cPreset;
    cPreset.SetPreset(4);
    for (CNode* pNode : s.apGenerators[1]->GetNodes())
        pNode->m_bHasSkin = false;
    s.Weight(1)->SetValue(3.0f);
    s.tree.model.UpdateLevelScaleCurves(0, afLongest);
    EXPECT_EQ(afLongest[1], 0.0f);
    EXPECT_FLOAT_EQ(afLongest[0], 4.0f);
    EXPECT_FLOAT_EQ(s.Weight(0)->m_fValue, 5.0f);
    EXPECT_FLOAT_EQ(s.Weight(1)->m_fValue, 3.0f);
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
        EXPECT_NEAR(EvaluateCurve(s.Weight(0)->m_pProfileCurve, t), EvaluateCurve(&cPreset, t), 1e-5f) << t;
}

// Paths measure as the level-of-detail chains do: a frond adds no length, wherever it hangs.
TEST(WindLevels, FrondsAddNoLengthToAPath)
{
    SLevelTree s;
    CLevelStick* pTrunk = static_cast<CLevelStick*>(s.apGenerators[0]->GetNodes().front());
    CLevelStick* pFrond = s.Add(1, pTrunk, 10.0f);
    pFrond->m_bFrond = true;
    float afLongest[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    s.tree.model.UpdateLevelScaleCurves(1, afLongest);
    EXPECT_FLOAT_EQ(afLongest[0], 8.0f);
    EXPECT_FLOAT_EQ(afLongest[1], 4.0f);
    // The same node as a limb lengthens both.
    pFrond->m_bFrond = false;
    s.tree.model.UpdateLevelScaleCurves(1, afLongest);
    EXPECT_FLOAT_EQ(afLongest[0], 14.0f);
    EXPECT_FLOAT_EQ(afLongest[1], 10.0f);
}

TEST(WindLevels, PreviewResolutionRecomputesOnlyOnAChange)
{
    SLevelTree s;
    CTreeModel& rModel = s.tree.model;
    rModel.SetPreviewResolution(0.25f);
    EXPECT_FLOAT_EQ(rModel.m_fPreviewResolution, 0.25f);
    EXPECT_TRUE(rModel.NeedsCompute());
    EXPECT_TRUE(rModel.m_bInvalidateRendering);
    rModel.m_bInvalidateRendering = false;
    rModel.SetPreviewResolution(0.25f);
    EXPECT_FALSE(rModel.m_bInvalidateRendering);
}
