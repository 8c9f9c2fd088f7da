// A model computed with different OpenMP thread counts grows exactly the same nodes: same count, and
// for every node the same placement, start frame, size, seeds and length, bit for bit.

#include "model/graph/SplineProperty.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace
{
// Three levels of sticks below the test root with curve-shaped frequencies (drawn by weight), fixed
// seeds and a length that varies per node.
struct SThreadTree : STestTree
{
    SThreadTree()
    {
        CGenerator* pParent = pRootGenerator;
        const float afChildren[] = {7.0f, 9.0f, 11.0f};
        int nPreset = 5;
        for (float fChildren : afChildren)
        {
            CGenerator* pLevel = AddSticks(pParent);
            CSplineProperty* pFrequency = Curve(pLevel, "Generation:Frequency");
            pFrequency->SetValue(fChildren);
            pFrequency->GetProfileSpline().SetPreset(nPreset++);
            pFrequency->NotifyChanged();
            m_vLevels.push_back(pLevel);
            pParent = pLevel;
        }
        int nSeed = 1000;
        for (CGenerator* pGenerator : model.m_vGenerators)
            for (size_t i = 0; i < pGenerator->GetPropertyCount(); ++i)
            {
                EyeProperty* pProperty = pGenerator->GetProperty(i);
                if (pProperty->GetName().rfind("Random Seeds:", 0) == 0 &&
                    pProperty->GetType() == EyeProperty::eInteger)
                    pProperty->SetInt(nSeed++);
            }
    }

    static CSplineProperty* Curve(CGenerator* pGenerator, const char* szName)
    {
        return static_cast<CSplineProperty*>(pGenerator->FindProperty(szName));
    }

    std::vector<CGenerator*> m_vLevels;
};

void Append(std::ostringstream& rText, float f)
{
    char szText[32];
    std::snprintf(szText, sizeof(szText), " %a", static_cast<double>(f));
    rText << szText;
}

// Every node depth first from the root, in child-list order, with its values in hexadecimal floats.
void Describe(CNode* pNode, std::ostringstream& rText, int nDepth)
{
    rText << nDepth << ' ' << (pNode->GetGenerator() ? pNode->GetGenerator()->GetName() : "") << ' '
          << pNode->m_uiSeedId << ' ' << pNode->m_bRejected << ' ' << pNode->m_uiRandom << ' '
          << pNode->m_uiForceRandom << ' ' << pNode->m_iPlacementSeed << ' ' << pNode->m_bShown;
    for (int i = 0; i < 3; ++i)
        Append(rText, pNode->m_vecStart[i]);
    for (int i = 0; i < 9; ++i)
        Append(rText, pNode->m_matStartFrame[i]);
    Append(rText, pNode->m_fAbsoluteStartPercent);
    Append(rText, pNode->m_fRelativeStartPercent);
    Append(rText, pNode->m_fAngleStartPercent);
    Append(rText, pNode->GetSizeScalar());
    Append(rText, pNode->GetLength());
    rText << '\n';
    for (EyeDisplayObject* pChild : pNode->GetChildren())
        if (pChild && pChild->IsNode())
            Describe(static_cast<CNode*>(pChild), rText, nDepth + 1);
}

std::string DescribeTree(SThreadTree& rTree)
{
    std::ostringstream cText;
    Describe(rTree.pRoot, cText, 0);
    return cText.str();
}

class ComputeThreadCountTest : public ::testing::Test
{
  protected:
    void TearDown() override { omp_set_num_threads(m_nThreads); }
    const int m_nThreads = omp_get_max_threads();
};
} // namespace

TEST_F(ComputeThreadCountTest, EveryThreadCountGrowsTheSameNodesFromScratchAndAfterAChange)
{
    std::string strFresh[2];
    std::string strChanged[2];
    size_t nNodes = 0;
    for (int nThreads : {1, 2, 3, 4, 8})
    {
        omp_set_num_threads(nThreads);
        SThreadTree cTree;
        cTree.Compute();
        const std::string strNow = DescribeTree(cTree);
        // A change of the last level's length recomputes that level only.
        CSplineProperty* pLength = SThreadTree::Curve(cTree.m_vLevels.back(), "Stick:Length");
        pLength->SetValue(pLength->m_fValue + 0.75f);
        cTree.Compute();
        const std::string strAfter = DescribeTree(cTree);
        if (nThreads == 1)
        {
            strFresh[0] = strNow;
            strChanged[0] = strAfter;
            nNodes = cTree.m_vLevels.back()->GetNodes().size();
            continue;
        }
        EXPECT_EQ(cTree.m_vLevels.back()->GetNodes().size(), nNodes) << nThreads;
        EXPECT_EQ(strNow, strFresh[0]) << nThreads << " threads";
        EXPECT_EQ(strAfter, strChanged[0]) << nThreads << " threads";
    }
    // The model is big enough to share among threads, and the change reached the nodes.
    EXPECT_GT(nNodes, 200u);
    EXPECT_NE(strFresh[0], strChanged[0]);
}
