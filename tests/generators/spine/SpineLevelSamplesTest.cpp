// The geometry samples of a level (weld rings of either weld style, break cuts of the main part and of a
// fork's arm), the frond count of the geometry step and the bound on a frond sheet's vertex storage.

#include "tests/generators/spine/SpineTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "support/HeadlessApp.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace SpineTest;

namespace
{
// Gives a curve property the flat profile f.
void SetFlatProfile(CGenerator* pGenerator, const char* szName, float f)
{
    CSplineProperty* pCurve = SSpineModel::Curve(pGenerator, szName);
    ASSERT_NE(pCurve, nullptr) << szName;
    pCurve->GetProfileSpline() = EyeBezierSpline(f, 0.3f, f, 0.3f);
    pCurve->NotifyChanged();
    pGenerator->EyePropertyContainer::Update();
}

// A straight trunk of "Absolute" segments: four segments give the fractions 0, 1/4, 1/2, 3/4, 1.
struct SStraightTrunk : SSpineModel
{
    SStraightTrunk()
    {
        SetBool(pTrunks, "Spine:Perturbance", false);
        SetInt(pTrunks, "Segments:Style", 3);
        SetCurve(pTrunks, "Segments:Length", 4.0f);
    }
};

std::vector<float> PercentsOf(const SSpinePart& rPart)
{
    std::vector<float> v;
    for (const SSpinePoint& rPoint : rPart.m_vPoints)
        v.push_back(rPoint.m_fPercent);
    return v;
}

void ExpectFractions(const std::vector<float>& vActual, const std::vector<float>& vExpected)
{
    ASSERT_EQ(vActual.size(), vExpected.size());
    for (size_t i = 0; i < vExpected.size(); ++i)
        EXPECT_NEAR(vActual[i], vExpected[i], 2e-3f) << i;
}
} // namespace

TEST(SpineLevelSamples, WeldRingsOfEitherStyleBeginTheFractionList)
{
    SStraightTrunk tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    ExpectFractions(PercentsOf(*pNode->m_vLods.at(0)->m_apParts[0]), {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});

    struct SCase
    {
        int32_t nStyle; // 0 "Classic", 1 "Growth friendly"
        int32_t nWeld;  // "Segments:Weld"
        float o;        // weld length over spine length
        std::vector<float> vExpected;
        int32_t nWeldPoints;
    };
    const SCase aCases[] = {
        // The weld end placed at position 1: two zeros are inserted ahead, the list begins 0, o/3, 2o/3, o.
        {0, 3, 0.2f, {0.0f, 0.2f / 3.0f, 0.4f / 3.0f, 0.2f, 0.25f, 0.5f, 0.75f, 1.0f}, 3},
        // The weld end equal to a fraction is found, not inserted.
        {0, 3, 0.25f, {0.0f, 0.25f / 3.0f, 0.5f / 3.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 3},
        // The weld end past w fractions spreads the fractions before it; the weld count is its position.
        {0, 2, 0.6f, {0.0f, 0.2f, 0.4f, 0.6f, 0.75f, 1.0f}, 3},
        // A fraction closer behind the weld end than 0.15 o is dropped.
        {0, 1, 0.7f, {0.0f, 0.7f / 3.0f, 1.4f / 3.0f, 0.7f, 1.0f}, 3},
        // Growth friendly: interior fractions up to 0.15 o + o go, w rings up to o come in.
        {1, 2, 0.6f, {0.0f, 0.3f, 0.6f, 0.75f, 1.0f}, 2},
        {1, 3, 0.2f, {0.0f, 0.2f / 3.0f, 0.4f / 3.0f, 0.2f, 0.25f, 0.5f, 0.75f, 1.0f}, 3},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.nStyle << " w " << c.nWeld << " o " << c.o);
        SSpineModel::SetInt(tree.pTrunks, "Branch:Welding:Style", c.nStyle);
        SSpineModel::SetCurve(tree.pTrunks, "Segments:Weld", static_cast<float>(c.nWeld));
        ASSERT_TRUE(tree.Compute());
        pNode = tree.Trunk();
        ASSERT_EQ(pNode->GetValueInt(CSpineNode::eSegmentsWeld), c.nWeld);
        SSpineLod& rLevel = *pNode->m_vLods.at(0);
        pNode->m_bWelding = true;
        pNode->m_fWeldLength = c.o * pNode->m_fSpineLength;
        pNode->BuildLevelSamples(rLevel, 0.0f);
        ExpectFractions(PercentsOf(*rLevel.m_apParts[0]), c.vExpected);
        EXPECT_EQ(rLevel.m_nWeldPointCount, c.nWeldPoints);
    }
}

TEST(SpineLevelSamples, ABreakEndsTheListAtItsSpotAndDropsAFractionTooCloseBeforeIt)
{
    SStraightTrunk tree;
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    struct SCase
    {
        float k;
        std::vector<float> vExpected;
    };
    // Five fractions: a gap below 0.5 / 5 = 0.1 before the spot (beyond position 2) closes.
    const SCase aCases[] = {
        {0.7f, {0.0f, 0.25f, 0.5f, 0.7f}},
        {0.55f, {0.0f, 0.25f, 0.55f}},
        {0.5f, {0.0f, 0.25f, 0.5f}},
        {0.3f, {0.0f, 0.25f, 0.3f}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.k);
        SSpineLod& rLevel = *pNode->m_vLods.at(0);
        pNode->m_asBreak[0].m_fSpot = c.k;
        pNode->m_asBreak[0].m_bBroken = true;
        pNode->BuildLevelSamples(rLevel, 0.0f);
        // A broken part measures its fractions against the whole spine's length.
        ExpectFractions(PercentsOf(*rLevel.m_apParts[0]), c.vExpected);
    }
}

TEST(SpineLevelSamples, ABreakOnAnArmBeforeItsFirstSampleCutsTheArmRightAfterThatSample)
{
    SSpineModel tree;
    SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Chance", 1.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Bifurcation:Spot", 0.4f);
    for (const char* szName : {"Bifurcation:Chance", "Bifurcation:Spot"})
        SSpineModel::Curve(tree.pTrunks, szName)->SetVariance(0.0f);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    ASSERT_TRUE(pNode->m_bBifurcated);
    SSpineLod& rLevel = *pNode->m_vLods.at(0);
    const size_t nLeft = rLevel.m_apParts[1]->m_vPoints.size();
    const size_t nRight = rLevel.m_apParts[2]->m_vPoints.size();
    ASSERT_GT(nLeft, 2u);
    ASSERT_GT(nRight, 2u);

    struct SCase
    {
        int nArm;
        float k;
    };
    // Spots between the root and the fork all lie before each arm's first sample after the fork.
    const SCase aCases[] = {{1, 0.0f}, {2, 0.0f}, {1, 0.1f}, {2, 0.2f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "arm " << c.nArm << " spot " << c.k);
        for (SSpineBreak& rBreak : pNode->m_asBreak)
            rBreak = SSpineBreak();
        pNode->m_bBifurcated = true;
        pNode->m_asBreak[c.nArm].m_fSpot = c.k;
        pNode->m_asBreak[c.nArm].m_bBroken = true;
        pNode->BuildLevelSamples(rLevel, 0.0f);
        ASSERT_TRUE(pNode->m_bBifurcated);
        EXPECT_EQ(rLevel.m_apParts[static_cast<size_t>(c.nArm)]->m_vPoints.size(), 2u);
        EXPECT_EQ(rLevel.m_apParts[static_cast<size_t>(3 - c.nArm)]->m_vPoints.size(),
                  c.nArm == 1 ? nRight : nLeft);
    }
}

TEST(SpineLevelSamples, TheFrondCountIsTheCountTimesTheLodCurveTruncatedAndAtLeastOne)
{
    struct SCase
    {
        int32_t nCount;
        float fCurve;
        bool bFronds;
        uint32_t uiExpected;
    };
    const SCase aCases[] = {
        {3, 0.2f, true, 1},   // trunc(0.6) = 0, raised to 1
        {3, 1.0f, false, 3},  // also with fronds off
        {5, 0.5f, true, 2},   // trunc(2.5)
        {7, 0.45f, false, 3}, // trunc(3.15)
        {2, 0.0f, true, 1},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nCount << " x " << c.fCurve);
        SSpineModel tree;
        SSpineModel::SetBool(tree.pTrunks, "Spine:Perturbance", false);
        SSpineModel::SetBool(tree.pTrunks, "Geometry Types:Frond", c.bFronds);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Count", static_cast<float>(c.nCount));
        SetFlatProfile(tree.pTrunks, "Level of Detail:Frond count", c.fCurve);
        ASSERT_TRUE(tree.Compute());
        CSpineNode* pNode = tree.Trunk();
        ASSERT_NE(pNode, nullptr);
        ASSERT_EQ(pNode->GetValueInt(CSpineNode::eFrondCount), c.nCount);
        ASSERT_NEAR(pNode->GetCurveValue(CSpineNode::eLodFrondCount, 0.0f), c.fCurve, 1e-4f);
        EXPECT_EQ(pNode->m_vLods.at(0)->m_apParts[0]->m_uiFrondCount, c.uiExpected);
    }
}

namespace
{
// A trunk with frond sheets of "Absolute" segments and frond shape.
struct SFrondTrunk : SSpineModel
{
    SFrondTrunk(float fSegments, float fShape, float fCount)
    {
        SetBool(pTrunks, "Spine:Perturbance", false);
        SetBool(pTrunks, "Geometry Types:Frond", true);
        SetInt(pTrunks, "Segments:Style", 3);
        SetCurve(pTrunks, "Segments:Length", fSegments);
        SetCurve(pTrunks, "Segments:Frond shape", fShape);
        SetCurve(pTrunks, "Frond:Count", fCount);
    }
};

// The frond sheet of the trunk's main part holds no more than the bound, and every index names a
// stored vertex.
void ExpectSheetWithinBound(const SSpinePart& rPart)
{
    ASSERT_NE(rPart.m_pFrondSkin, nullptr);
    const CSkin& rSkin = *rPart.m_pFrondSkin;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    EXPECT_LE(rSkin.m_uiNumVertices, CSpineNode::c_uiMostFrondVertices);
    EXPECT_EQ(rSkin.m_uiNumIndices, rPart.m_uiFrondIndexCount * rPart.m_uiFrondCount);
    const uint32_t* pBegin = rSkin.m_pIndices;
    const uint32_t* pEnd = pBegin + rSkin.m_uiNumIndices;
    EXPECT_TRUE(std::all_of(pBegin, pEnd, [&rSkin](uint32_t i) { return i < rSkin.m_uiNumVertices; }));
}
} // namespace

TEST(SpineFrondBound, ACopyCountBeyondTheBoundIsLoweredAndSaidOnce)
{
    SFrondTrunk tree(16.0f, 4.0f, 100000.0f);
    CCapturedOutput cFirst(false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    const SSpinePart& rPart = *pNode->m_vLods.at(0)->m_apParts[0];
    ASSERT_EQ(rPart.m_uiFrondShapeCount, 5u);
    const uint32_t uiSamples = rPart.m_uiFrondEnd - rPart.m_uiFrondStart + 1;
    // As many whole copies as the bound holds.
    EXPECT_EQ(rPart.m_uiFrondCount, CSpineNode::c_uiMostFrondVertices / (5u * uiSamples));
    ExpectSheetWithinBound(rPart);
    const std::string strWarning =
        "need more than " + std::to_string(CSpineNode::c_uiMostFrondVertices) + " vertices";
    EXPECT_NE(cFirst.Text().find(strWarning), std::string::npos) << cFirst.Text();

    struct SStep
    {
        float fCount;
        bool bWarned;
    };
    // The same lowering again is not said again; after a step without lowering it is said anew.
    const SStep aSteps[] = {{100000.0f, false}, {100000.0f, false}, {3.0f, false}, {100000.0f, true}};
    for (const SStep& s : aSteps)
    {
        SCOPED_TRACE(s.fCount);
        SSpineModel::SetCurve(tree.pTrunks, "Frond:Count", s.fCount);
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(cOutput.Text().find(strWarning) != std::string::npos, s.bWarned) << cOutput.Text();
        const SSpinePart& rNow = *tree.Trunk()->m_vLods.at(0)->m_apParts[0];
        if (s.fCount < 10.0f)
        {
            EXPECT_EQ(rNow.m_uiFrondCount, 3u);
        }
        ExpectSheetWithinBound(rNow);
    }
}

TEST(SpineFrondBound, ACrossSectionTooLargeForOneCopyIsNarrowedToTheBound)
{
    // 20000 frond-shape vertices are cut to 10000 (the guide limit), doubled by the multiplier: one copy
    // of that many vertices per sample exceeds the bound on its own.
    SFrondTrunk tree(60.0f, 20000.0f, 4.0f);
    SSpineModel::SetCurve(tree.pTrunks, "Segments:Multiplier", 2.0f);
    CCapturedOutput cOutput(false);
    ASSERT_TRUE(tree.Compute());
    CSpineNode* pNode = tree.Trunk();
    ASSERT_NE(pNode, nullptr);
    const SSpinePart& rPart = *pNode->m_vLods.at(0)->m_apParts[0];
    const uint32_t uiSamples = rPart.m_uiFrondEnd - rPart.m_uiFrondStart + 1;
    ASSERT_GT(20001ull * uiSamples, static_cast<unsigned long long>(CSpineNode::c_uiMostFrondVertices));
    EXPECT_EQ(rPart.m_uiFrondShapeCount, CSpineNode::c_uiMostFrondVertices / uiSamples);
    EXPECT_EQ(rPart.m_uiFrondCount, 1u);
    ExpectSheetWithinBound(rPart);
    EXPECT_NE(cOutput.Text().find("Frond guide vertices exceed usable value"), std::string::npos);
}
