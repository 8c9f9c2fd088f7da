/*
 * Checks how a generator turns its properties into placement records and how it reads property
 * values along a node's ancestors. Each test builds an SPlacing, a tree with one stick generator
 * under the root generator. Many then edit properties by name and call Place, which updates the
 * generator and asks it for a fresh list, and compare positions, angles, indices and rejection
 * marks. The later tests look at pass counters, active and hidden state, and parent curves.
 * Depending on the state it feeds, an edit is followed by Update, UpdateActiveState,
 * PrepareCompute or a full Compute.
 */
#include "eye/EyeBezierSpline.h"
#include "model/graph/ClassicGeneration.h"
#include "model/graph/ForceObject.h"
#include "model/graph/SplineProperty.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Test tree with one stick generator under the root generator. The fields of pTemplate set what
// the generated kind can do, such as m_bBatched, m_bOnePerParent or m_bCap.
struct SPlacing : STestTree
{
    SPlacing()
    {
        pSticks = AddSticks(pRootGenerator, &pTemplate);
        Compute();
        pSticks->Update();
    }
    // Updates first so that property edits made since the last call reach the generator, then asks
    // for placements on the root node directly, without Compute. The list starts empty and the
    // seed addend defaults to 3, so two calls differ just by what was edited between them.
    // pbResult is optional and receives the generator's answer.
    std::vector<SPlacement> Place(uint32_t nSeed = 3, bool bForce = false, bool* pbResult = nullptr)
    {
        pSticks->Update();
        std::vector<SPlacement> vList;
        const bool bResult = pSticks->GeneratePlacements(nSeed, vList, pRoot->GetLength(), pRoot, bForce);
        if (pbResult != nullptr)
            *pbResult = bResult;
        return vList;
    }
    // The cast is not checked: the name must belong to a spline property. For an integer or string
    // property use Property.
    CSplineProperty* Curve(const char* szName)
    {
        return static_cast<CSplineProperty*>(pSticks->FindProperty(szName));
    }
    EyeProperty* Property(const char* szName) { return pSticks->FindProperty(szName); }

    CGenerator* pSticks = nullptr;
    CTestStickNode* pTemplate = nullptr;
};

size_t CountRejected(const std::vector<SPlacement>& vList)
{
    size_t n = 0;
    for (const SPlacement& p : vList)
        n += p.m_bRejected ? 1 : 0;
    return n;
}
} // namespace

TEST(PlacementTest, DriverNumbersAndSeedsTheNewRecords)
{
    SPlacing p;
    p.Curve("Generation:Frequency")->SetValue(4.0f);
    p.pSticks->Update();
    // Two marked records are already in the list. Generating must leave them alone and append: two
    // old ones and a frequency of 4 make 6.
    std::vector<SPlacement> vList(2);
    vList[0].m_nIndex = 77;
    vList[1].m_iSeed = 5;
    p.pSticks->GeneratePlacements(3, vList, 10.0f, p.pRoot, false);
    ASSERT_EQ(vList.size(), 6u);
    EXPECT_EQ(vList[0].m_nIndex, 77);
    EXPECT_EQ(vList[1].m_iSeed, 5);
    for (size_t i = 2; i < vList.size(); ++i)
    {
        // Numbers count the new records from 0, not the place in the list: the record at 2 gets 0
        // and the one at 5 gets 3.
        EXPECT_EQ(vList[i].m_nIndex, static_cast<int32_t>(i - 2));
        EXPECT_GE(vList[i].m_iSeed, 0);
    }
    // Same seed addend, generator seed and parent: the same records.
    const std::vector<SPlacement> a = p.Place(9);
    const std::vector<SPlacement> b = p.Place(9);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].m_iSeed, b[i].m_iSeed);
        EXPECT_EQ(a[i].m_fAbsolutePercent, b[i].m_fAbsolutePercent);
        EXPECT_EQ(a[i].m_fAnglePercent, b[i].m_fAnglePercent);
    }
    EXPECT_NE(p.Place(10).front().m_iSeed, a.front().m_iSeed);
}

TEST(PlacementTest, GeneratorsThatPlaceNothing)
{
    {
        SPlacing p;
        p.pSticks->m_bHandDrawn = true;
        bool bResult = true;
        EXPECT_TRUE(p.Place(3, false, &bResult).empty());
        EXPECT_FALSE(bResult);
    }
    {
        SPlacing p;
        // On this curve preset 2 switches the generator off and preset 1 on again.
        // UpdateActiveState carries the curve over into m_bActive.
        p.Curve("Generation:Shared:Active")->GetProfileSpline().SetPreset(2);
        p.pSticks->UpdateActiveState();
        EXPECT_FALSE(p.pSticks->m_bActive);
        bool bResult = true;
        EXPECT_TRUE(p.Place(3, false, &bResult).empty());
        EXPECT_FALSE(bResult);
        p.Curve("Generation:Shared:Active")->GetProfileSpline().SetPreset(1);
        p.pSticks->UpdateActiveState();
        EXPECT_EQ(p.Place().size(), 1u);
    }
    {
        // A batched kind gets placements only when asked with force.
        SPlacing p;
        p.pTemplate->m_bBatched = true;
        EXPECT_TRUE(p.Place(3, false).empty());
        EXPECT_EQ(p.Place(3, true).size(), 1u);
    }
    {
        SPlacing p;
        CCapturedOutput output(false);
        CGenerator orphan(&p.model, nullptr);
        std::vector<SPlacement> vList;
        // This answer is true, unlike the false of the hand-drawn and inactive generators, though
        // all three leave the list empty.
        EXPECT_TRUE(orphan.GeneratePlacements(1, vList, 10.0f, p.pRoot, false));
        EXPECT_TRUE(vList.empty());
        EXPECT_EQ(orphan.CreateNode(1), nullptr);
        EXPECT_NE(output.Text().find("<error>Attempting to create nodes from an invalid generator"),
                  std::string::npos);
    }
}

TEST(PlacementTest, KnockoutAgainstOneDrawPerPlacement)
{
    struct SCase
    {
        float fKnockout;
        int nResolutionPreset;
        bool bAll;
        bool bNone;
    };
    // Two properties share in the rejection. With the resolution curve at preset 2 the knockout
    // decides: 0 spares all 40 records and 1 rejects them all. With preset 1 all 40 are rejected
    // even at knockout 0.
    for (const SCase& c : {SCase{0.0f, 2, false, true}, SCase{1.0f, 2, true, false},
                           SCase{0.0f, 1, true, false}, SCase{0.5f, 2, false, false}})
    {
        SCOPED_TRACE(testing::Message()
                     << "knockout " << c.fKnockout << " resolution preset " << c.nResolutionPreset);
        SPlacing p;
        p.Curve("Generation:Frequency")->SetValue(40.0f);
        p.Curve("Generation:Knockout")->SetValue(c.fKnockout);
        p.Curve("Generation:Resolution")->GetProfileSpline().SetPreset(c.nResolutionPreset);
        const std::vector<SPlacement> vList = p.Place();
        // Rejection marks a record but does not remove it, so the size stays at the frequency.
        ASSERT_EQ(vList.size(), 40u);
        const size_t nRejected = CountRejected(vList);
        if (c.bAll)
            EXPECT_EQ(nRejected, 40u);
        else if (c.bNone)
            EXPECT_EQ(nRejected, 0u);
        else
        {
            // Half of 40 would be 20. The wide bounds check that knockout works per record without
            // tying the test to one random sequence.
            EXPECT_GT(nRejected, 5u);
            EXPECT_LT(nRejected, 35u);
        }
    }
}

TEST(PlacementTest, ExtensionsByTypeAndCandidate)
{
    struct SCase
    {
        const char* szName;
        int nType;
        std::vector<CTestStickNode::SCandidate> vCandidates;
        bool bAvoidsBreaks;
        // Expected candidates by their index in vCandidates, in list order; -5 stands for an
        // extension at the parent's bottom.
        std::vector<int> vExtensionIndices;
    };
    using K = CTestStickNode;
    // The candidate's first two arguments act as the radius at the bottom and at the end: a 0 in
    // the second drops an end extension, a 0 in the first drops the bottom one. The third argument
    // makes a candidate the skinny one, the fourth a broken end. The split types pick by position,
    // so "split 2" with one candidate gives nothing. Under type 1 a broken end is dropped when the
    // kind avoids breaks.
    const SCase aCases[] = {
        {"none", 0, {K::Candidate(1, 1)}, false, {}},
        {"any", 1, {K::Candidate(1, 1), K::Candidate(1, 1)}, false, {0, 1}},
        {"split 1 on one candidate", 2, {K::Candidate(1, 1)}, false, {0}},
        {"split 1 on two", 2, {K::Candidate(1, 1), K::Candidate(1, 1)}, false, {0}},
        {"split 2 on one candidate", 3, {K::Candidate(1, 1)}, false, {}},
        {"split 2 on two", 3, {K::Candidate(1, 1), K::Candidate(1, 1)}, false, {1}},
        {"skinny", 4, {K::Candidate(1, 1), K::Candidate(1, 1, true)}, false, {1}},
        {"fat", 5, {K::Candidate(1, 1), K::Candidate(1, 1, true)}, false, {0}},
        {"breaks only", 6, {K::Candidate(1, 1), K::Candidate(1, 1, false, true)}, false, {1}},
        {"not breaks", 8, {K::Candidate(1, 1), K::Candidate(1, 1, false, true)}, false, {0}},
        {"broken end avoided by the kind",
         1,
         {K::Candidate(1, 1), K::Candidate(1, 1, false, true)},
         true,
         {0}},
        {"end without radius", 1, {K::Candidate(1, 0), K::Candidate(1, 1)}, false, {1}},
        {"bottom", 7, {K::Candidate(1, 0)}, false, {-5}},
        {"bottom without radius", 7, {K::Candidate(0, 1)}, false, {}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SPlacing p;
        p.Curve("Generation:Frequency")->SetValue(0.0f);
        p.Property("Generation:Shared:Extend parent")->SetInt(c.nType);
        p.pRoot->m_vCandidates = c.vCandidates;
        p.pTemplate->m_bAvoidsBreaks = c.bAvoidsBreaks;
        const std::vector<SPlacement> vList = p.Place();
        std::vector<int> vIndices;
        for (const SPlacement& placement : vList)
        {
            vIndices.push_back(placement.m_nExtensionIndex);
            EXPECT_TRUE(placement.m_bExtension);
            EXPECT_FALSE(placement.m_bSiblingExtension);
            const float fAt = placement.m_nExtensionIndex == -5 ? 0.0f : 1.0f;
            EXPECT_EQ(placement.m_fRelativePercent, fAt);
            EXPECT_EQ(placement.m_fAbsolutePercent, fAt);
            EXPECT_EQ(placement.m_fAnglePercent, 0.0f);
            EXPECT_GT(placement.m_fPriority, 0.0f);
            EXPECT_LT(placement.m_fPriority, 1.0f);
        }
        EXPECT_EQ(vIndices, c.vExtensionIndices);
    }
}

// The count turns a candidate's extension into siblings spread evenly round the parent: record i
// of n gets the angle i/n, so a count of 3 gives 0, 1/3 and 2/3.
TEST(PlacementTest, ExtensionCountMakesSiblings)
{
    struct SCase
    {
        float fCount;
        bool bZeroCurve;
        std::vector<float> vAngles;
    };
    for (const SCase& c : {SCase{3.0f, false, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f}}, SCase{1.0f, false, {0.0f}},
                           SCase{1.0f, true, {}}})
    {
        SCOPED_TRACE(testing::Message() << "count " << c.fCount << (c.bZeroCurve ? " scaled to 0" : ""));
        SPlacing p;
        p.Curve("Generation:Frequency")->SetValue(0.0f);
        p.Property("Generation:Shared:Extend parent")->SetInt(1);
        p.pRoot->m_vCandidates = {CTestStickNode::Candidate(1, 1)};
        CSplineProperty* pCount = p.Curve("Generation:Shared:Extend parent:Count");
        pCount->SetValue(c.fCount);
        // Preset 2 on the first parent curve scales the count of 1 to 0, and then no extension is
        // made. The call at(0) throws if the curve is absent, where plain indexing would be
        // undefined behaviour.
        if (c.bZeroCurve)
            pCount->m_vParentCurves.at(0).SetPreset(2);
        const std::vector<SPlacement> vList = p.Place();
        ASSERT_EQ(vList.size(), c.vAngles.size());
        for (size_t i = 0; i < vList.size(); ++i)
        {
            EXPECT_NEAR(vList[i].m_fAnglePercent, c.vAngles[i], 1e-6f);
            EXPECT_EQ(vList[i].m_bSiblingExtension, vList.size() > 1);
            EXPECT_EQ(vList[i].m_fPriority, vList[0].m_fPriority);
        }
    }
}

TEST(PlacementTest, ClipWindowSparesExtensions)
{
    SPlacing p;
    p.Curve("Generation:Frequency")->SetValue(30.0f);
    p.Curve("Generation:First")->SetValue(0.4f);
    p.Curve("Generation:Last")->SetValue(0.6f);
    p.Curve("Generation:Shared:Position")->SetValue(0.1f);
    p.Property("Generation:Shared:Extend parent")->SetInt(1);
    p.pRoot->m_vCandidates = {CTestStickNode::Candidate(1, 1)};
    CSplineProperty* pClip = p.Curve("Generation:Shared:Boundaries:Clip");
    EXPECT_FALSE(pClip->m_bEnabled);
    EXPECT_FLOAT_EQ(pClip->m_fValue, 0.025f);

    // Clip off: the position offset pushes records beyond Last, none is rejected.
    std::vector<SPlacement> vList = p.Place();
    ASSERT_EQ(vList.size(), 31u);
    EXPECT_EQ(CountRejected(vList), 0u);

    // The field is written directly, which by itself tells no one, so the change is announced by
    // hand.
    pClip->m_bEnabled = 1;
    pClip->NotifyChanged();
    vList = p.Place();
    ASSERT_EQ(vList.size(), 31u);
    size_t nOutside = 0;
    for (const SPlacement& placement : vList)
    {
        if (placement.m_bExtension)
        {
            // 1.0 + 0.1: outside the window, yet kept.
            EXPECT_FALSE(placement.m_bRejected);
            EXPECT_FLOAT_EQ(placement.m_fAbsolutePercent, 1.1f);
            continue;
        }
        const bool bOutside = placement.m_fAbsolutePercent < 0.375f || placement.m_fAbsolutePercent > 0.625f;
        EXPECT_EQ(placement.m_bRejected, bOutside) << placement.m_fAbsolutePercent;
        nOutside += bOutside ? 1 : 0;
    }
    EXPECT_GT(nOutside, 0u);
    EXPECT_LT(nOutside, 30u);
}

// Both lists use the same default seed, so record i of one matches record i of the other and the
// difference is the offset alone. The angle is not wrapped: 0.95 would become 1.075.
TEST(PlacementTest, SharedRotationAndPositionOffsets)
{
    SPlacing p;
    p.Curve("Generation:Frequency")->SetValue(4.0f);
    const std::vector<SPlacement> vBase = p.Place();
    p.Curve("Generation:Shared:Rotation")->SetValue(0.125f);
    p.Curve("Generation:Shared:Position")->SetValue(-0.05f);
    const std::vector<SPlacement> vMoved = p.Place();
    ASSERT_EQ(vBase.size(), vMoved.size());
    for (size_t i = 0; i < vBase.size(); ++i)
    {
        EXPECT_NEAR(vMoved[i].m_fAnglePercent, vBase[i].m_fAnglePercent + 0.125f, 1e-6f);
        EXPECT_NEAR(vMoved[i].m_fAbsolutePercent, vBase[i].m_fAbsolutePercent - 0.05f, 1e-6f);
    }
}

// A kind that takes one node per parent ignores the frequency of 5 and the knockout of 1: a single
// record comes back at m_fSingleChildPercent. Extension index -1 marks an ordinary record.
TEST(PlacementTest, OnePerParentKinds)
{
    SPlacing p;
    p.pTemplate->m_bOnePerParent = true;
    p.pTemplate->m_fSingleChildPercent = 0.0f;
    p.Curve("Generation:Frequency")->SetValue(5.0f);
    p.Curve("Generation:Knockout")->SetValue(1.0f);
    std::vector<SPlacement> vList = p.Place();
    ASSERT_EQ(vList.size(), 1u);
    EXPECT_EQ(vList[0].m_nExtensionIndex, -1);
    EXPECT_EQ(vList[0].m_fAbsolutePercent, 0.0f);
    EXPECT_FALSE(vList[0].m_bExtension);
    // Knockout is skipped for one-per-parent kinds.
    EXPECT_FALSE(vList[0].m_bRejected);

    // A cap takes the extensions instead.
    p.pTemplate->m_bCap = true;
    p.Property("Generation:Shared:Extend parent")->SetInt(1);
    p.pRoot->m_vCandidates = {CTestStickNode::Candidate(1, 1), CTestStickNode::Candidate(1, 1)};
    vList = p.Place();
    ASSERT_EQ(vList.size(), 2u);
    EXPECT_TRUE(vList[0].m_bExtension);
}

TEST(PlacementTest, ClickPlacementsByChannel)
{
    SPlacing p;
    p.Curve("Generation:Frequency")->SetValue(0.0f);
    p.Curve("Generation:First")->SetValue(0.2f);
    p.Curve("Generation:Last")->SetValue(0.7f);
    p.pRoot->AddClickSpot(0.45f, 0.1f, 2);
    p.pRoot->AddClickSpot(0.6f, 0.3f, 3);
    // A new generator reads "Ready".
    EXPECT_EQ(p.Property("Generation:Shared:Click place")->GetInt(), -3);
    EXPECT_TRUE(p.Place().empty());
    struct SCase
    {
        int nChannel;
        size_t nCount;
    };
    // -2 places nothing, -1 takes the spots of all channels, and a positive number takes the spots
    // of that channel, so 4 finds none.
    for (const SCase& c : {SCase{-2, 0}, SCase{-1, 2}, SCase{2, 1}, SCase{3, 1}, SCase{4, 0}})
    {
        SCOPED_TRACE(c.nChannel);
        EXPECT_TRUE(p.pSticks->SetClickPlace(c.nChannel) || c.nChannel == -3);
        const std::vector<SPlacement> vList = p.Place();
        ASSERT_EQ(vList.size(), c.nCount);
        if (c.nChannel == 2)
        {
            EXPECT_FLOAT_EQ(vList[0].m_fAbsolutePercent, 0.45f);
            // The spot's position is related to the boundaries: (0.45 - 0.2) / (0.7 - 0.2) = 0.5.
            EXPECT_NEAR(vList[0].m_fRelativePercent, 0.5f, 1e-6f);
        }
    }
    // The last case already set 4, and setting the same value again answers false.
    EXPECT_FALSE(p.pSticks->SetClickPlace(4));
    // The stick kind takes no click placement.
    EXPECT_EQ(p.pSticks->GetClickPlace(), -2);
    EXPECT_FALSE(p.pSticks->IsClickPlaceReady());
}

TEST(PlacementTest, ForceMeshContainers)
{
    SPlacing p;
    p.Curve("Generation:Frequency")->SetValue(6.0f);
    // The test owns this object: the model's list gets a plain pointer, which the test takes out
    // before it deletes the object, so that the model is not left with a dangling one.
    CForceObject* pForce = new CForceObject(&p.model);
    pForce->SetName("Box");
    p.model.m_vForces.push_back(pForce);

    p.Property("Generation:Shared:Force Mesh Containers:Exclude")->SetString("Box");
    // Turns the names in the properties into object lists and flags. It must run after an edit of
    // the names, and so is called again for the include list.
    p.pSticks->PrepareCompute();
    EXPECT_TRUE(p.pSticks->m_bUseExcludeContainers);
    EXPECT_EQ(p.pSticks->m_vExcludeContainers, std::vector<CForceObject*>{pForce});
    std::vector<SPlacement> vList = p.Place();
    EXPECT_EQ(CountRejected(vList), 0u);

    // No point counts as inside a container: an include list rejects every placement of the list,
    // also the records that were there before.
    p.Property("Generation:Shared:Force Mesh Containers:Exclude")->SetString("");
    // The list ends up with the one object named "Box"; the part of the text that names no force
    // adds nothing.
    p.Property("Generation:Shared:Force Mesh Containers:Include")->SetString("Unknown Box");
    p.pSticks->PrepareCompute();
    EXPECT_TRUE(p.pSticks->m_bUseIncludeContainers);
    EXPECT_FALSE(p.pSticks->m_bUseExcludeContainers);
    EXPECT_EQ(p.pSticks->m_vIncludeContainers, std::vector<CForceObject*>{pForce});
    std::vector<SPlacement> vWithOld(1);
    p.pSticks->GeneratePlacements(3, vWithOld, 10.0f, p.pRoot, false);
    ASSERT_EQ(vWithOld.size(), 7u);
    EXPECT_EQ(CountRejected(vWithOld), 7u);

    p.model.m_vForces.clear();
    delete pForce;
}

TEST(PlacementTest, PrepareComputeResetsThePassCounters)
{
    SPlacing p;
    p.pSticks->m_nComputePass = 4;
    p.pSticks->m_bUpdateDone = true;
    p.pSticks->m_bUpdateReported = true;
    EXPECT_EQ(p.Property("Generation:Shared:Pass")->GetInt(), 1);
    p.Property("Generation:Shared:Pass")->SetInt(3);
    p.pSticks->PrepareCompute();
    // The property counts passes from 1 and the generator from 0, so 3 becomes first pass 2.
    EXPECT_EQ(p.pSticks->m_nFirstPass, 2);
    EXPECT_EQ(p.pSticks->m_nComputePass, 0);
    EXPECT_FALSE(p.pSticks->m_bUpdateDone);
    EXPECT_FALSE(p.pSticks->TakeUpdateDone());
    // Pass 1 comes before the first pass, so it is refused and the counter stays at 0; pass 2 is
    // taken.
    EXPECT_FALSE(p.pSticks->SetComputePass(1));
    EXPECT_EQ(p.pSticks->m_nComputePass, 0);
    EXPECT_TRUE(p.pSticks->SetComputePass(2));
    EXPECT_EQ(p.pSticks->m_nComputePass, 2);
}

TEST(PlacementTest, ActiveStateAndHiddenChildren)
{
    SPlacing p;
    p.Curve("Generation:Frequency")->SetValue(3.0f);
    p.Compute();
    ASSERT_EQ(p.pSticks->GetNodeCount(), 3u);
    p.pRootGenerator->UpdateActiveState();
    EXPECT_FALSE(p.pRootGenerator->m_bChildrenHidden);
    p.pSticks->SetHidden(true);
    p.pRootGenerator->UpdateActiveState();
    EXPECT_TRUE(p.pRootGenerator->m_bChildrenHidden);
    p.pSticks->UpdateActiveState();
    EXPECT_TRUE(p.pSticks->m_bChildrenHidden);

    p.pSticks->SetHidden(false);
    // These marks are set to the opposite of what is expected, so a change after UpdateActiveState
    // must come from switching the generator off.
    for (CNode* pNode : p.pSticks->GetNodes())
        pNode->m_bNeedsCompute = false;
    p.pSticks->m_bForceMarked = true;
    EyeBezierSpline cOff;
    cOff.SetPreset(2);
    p.Curve("Generation:Shared:Active")->SetProfileCurve(cOff);
    p.pSticks->UpdateActiveState();
    EXPECT_FALSE(p.pSticks->m_bActive);
    EXPECT_FALSE(p.pSticks->m_bForceMarked);
    for (CNode* pNode : p.pSticks->GetNodes())
        EXPECT_TRUE(pNode->m_bNeedsCompute);
    // The edit of "Generation:Shared:Active" has the parent place again: an inactive generator
    // places nothing, so its nodes go.
    p.Compute();
    EXPECT_EQ(p.pSticks->GetNodeCount(), 0u);
    EXPECT_EQ(p.pRoot->GetChildCount(), 0);
}

TEST(PlacementTest, EvaluationAlongTheParents)
{
    SPlacing p;
    CTestStickNode* pTwigTemplate = nullptr;
    // A second level: the twigs grow on the sticks, so a twig has the stick, and above it the
    // root, to read curves from.
    CGenerator* pTwigs = p.AddSticks(p.pSticks, &pTwigTemplate);
    // New generators seed themselves from the clock: fixed seeds give the same places every run.
    p.pSticks->m_pGenerationSeedProperty->SetInt(7);
    pTwigs->m_pGenerationSeedProperty->SetInt(11);
    p.Curve("Generation:Frequency")->SetValue(2.0f);
    static_cast<CSplineProperty*>(pTwigs->FindProperty("Generation:Frequency"))->SetValue(2.0f);
    p.Compute();
    ASSERT_EQ(pTwigs->GetNodeCount(), 4u);
    CNode* pTwig = pTwigs->GetNodes()[0];
    CNode* pStick = pTwig->GetParentNode();
    ASSERT_NE(pStick, nullptr);

    // Parent curves: curve 0 at u, curve 1 at the parent's own start, curve 2 at the grandparent's.
    CSplineProperty* pProperty = AddSplineProperty(pTwigs, "Test:Evaluated");
    pProperty->m_fValue = 2.0f;
    pProperty->m_bUseParentCurves = 1;
    pProperty->EnsureParentCurveCount(3);
    pProperty->m_vParentCurves[0].SetPreset(4);
    pProperty->m_vParentCurves[1].SetPreset(4);
    pProperty->m_vParentCurves[2].SetPreset(5);
    const float u = 0.3f;
    // The root's start is -1, read as 0 by the falling curve 2: a factor of 1.
    const float fProduct = u * pStick->m_fRelativeStartPercent * 1.0f;
    EXPECT_GT(fProduct, 0.0f);
    // For a stick that starts at 0.5 the product is 0.3 * 0.5 * 1 = 0.15 and the value 2 * 0.15 =
    // 0.3. GetParentCurveScale returns the 0.15, without the property's value.
    EXPECT_NEAR(pTwigs->EvaluatePropertyForNode(pStick, pProperty, nullptr, u, 0.0f, 0.0f), 2.0f * fProduct,
                1e-5f);
    EXPECT_NEAR(pTwigs->GetParentCurveScale(pStick, pProperty, u), fProduct, 1e-5f);
    // Starting on the root, curve 1 reads the root's own start (-1, read as 0 by the rising curve).
    EXPECT_EQ(pTwigs->GetParentCurveScale(p.pRoot, pProperty, u), 0.0f);

    // For an existing node the walk stops at the root generator's nodes and reads the curve positions.
    const float fForNode = pTwigs->EvaluatePropertyForParent(pTwig, pProperty, nullptr, 0.0f);
    EXPECT_NEAR(fForNode,
                2.0f * pTwig->m_fRelativeStartPercentForParentCurve *
                    pStick->m_fRelativeStartPercentForParentCurve,
                1e-5f);

    // Curves off: the plain value, no variance, no noise.
    pProperty->m_bUseParentCurves = 0;
    pProperty->m_bUseVariance = 1;
    pProperty->m_fVariance = 1.0f;
    // The stream compares as a plain number, which lets the test count draws: it starts at 10 and
    // must still be 10 after calls that draw nothing.
    SRandomStream stream = 10;
    EXPECT_EQ(pTwigs->EvaluatePropertyForNode(pStick, pProperty, &stream, u, 0.0f, 0.0f), 2.0f);
    EXPECT_EQ(pTwigs->EvaluatePropertyForParent(pTwig, pProperty, &stream, 0.0f), 2.0f);
    EXPECT_EQ(pTwigs->GetParentCurveScale(pStick, pProperty, u), 2.0f);
    EXPECT_EQ(stream, 10u);

    // With curves and variance the stream advances by one.
    pProperty->m_bUseParentCurves = 1;
    pTwigs->EvaluatePropertyForParent(pTwig, pProperty, &stream, 0.0f);
    EXPECT_EQ(stream, 11u);

    // Level 1 reads its ground position as polar coordinates for the noise.
    pProperty->m_fCohesion = 1.0f;
    pProperty->m_fVariance = 0.5f;
    pProperty->m_bUseVariance = 1;
    // Two streams with one start value: the call under test and the expected value each use up
    // their own, and so get the same draws.
    SRandomStream streamA = 40;
    SRandomStream streamB = 40;
    const float r = pStick->m_fRelativeStartPercent;
    const float a = pStick->m_fAngleStartPercent;
    // The key adds the root's hierarchy seed and the generator's seed of 7, each divided by 1000,
    // to the 4.0 that is passed to EvaluatePropertyForParent below. The seed of 7 contributes
    // 0.007.
    const float fKey = static_cast<float>(p.pRoot->GetHierarchySeed()) / 1000.0f + 4.0f +
                       static_cast<float>(p.pSticks->m_pGenerationSeedProperty->GetInt()) / 1000.0f;
    // One curve factor is enough here: above the stick comes the root generator's node, where the
    // walk stops.
    const float fF =
        EvaluateCurve(&pProperty->m_vParentCurves[0], pStick->m_fRelativeStartPercentForParentCurve);
    const float fNoise =
        pProperty->SampleValue(fF, r * std::cos(6.2831853f * a), r * std::sin(6.2831853f * a), fKey, &streamA,
                               &p.pSticks->GetNoise());
    EXPECT_NEAR(p.pSticks->EvaluatePropertyForParent(pStick, pProperty, &streamB, 4.0f), fNoise, 1e-5f);
    EXPECT_NE(fNoise, 2.0f * fF);
    EXPECT_EQ(p.pSticks->GetLevel(), 1);
}

// A node far down a long chain of generators: its parent curves are read along every ancestor until
// the root generator, however many ancestors there are and whether there are more curves or more
// ancestors.
TEST(PlacementTest, EvaluationAlongAVeryDeepChain)
{
    SPlacing p;
    constexpr int c_nLevels = 20;
    std::vector<CGenerator*> vChain{p.pSticks};
    for (int i = 1; i < c_nLevels; ++i)
        vChain.push_back(p.AddSticks(vChain.back()));
    for (size_t i = 0; i < vChain.size(); ++i)
    {
        vChain[i]->m_pGenerationSeedProperty->SetInt(static_cast<int32_t>(7 + i));
        // One child per node keeps the tree a single line; two per node would end in 2^20, over a
        // million nodes, at the deepest level.
        static_cast<CSplineProperty*>(vChain[i]->FindProperty("Generation:Frequency"))->SetValue(1.0f);
    }
    p.Compute();
    CGenerator* pDeepest = vChain.back();
    ASSERT_GE(pDeepest->GetNodeCount(), 1u);
    CNode* pNode = pDeepest->GetNodes()[0];

    // The chain as the test sees it: the node and its ancestors above the root generator.
    std::vector<CNode*> vAncestors;
    // Stops before the root generator's node, which has level 0 and supplies no factor. The assert
    // below makes sure that the test's own walk has the expected 20 entries.
    for (CNode* pCurrent = pNode; pCurrent != nullptr && pCurrent->GetGenerator() != nullptr &&
                                  pCurrent->GetGenerator()->GetLevel() != 0;
         pCurrent = pCurrent->GetParentNode())
        vAncestors.push_back(pCurrent);
    ASSERT_EQ(vAncestors.size(), static_cast<size_t>(c_nLevels));

    CSplineProperty* pProperty = AddSplineProperty(pDeepest, "Test:Deep");
    pProperty->m_fValue = 3.0f;
    pProperty->m_bUseParentCurves = 1;
    // Fewer curves than ancestors, as many as the ancestors, and more (the walk ends at the root).
    for (const size_t nCurves : {3u, 15u, 16u, 17u, 20u, 24u})
    {
        SCOPED_TRACE(nCurves);
        pProperty->EnsureParentCurveCount(static_cast<int32_t>(nCurves));
        ASSERT_EQ(pProperty->m_vParentCurves.size(), nCurves);
        // Rising and falling curves by turns, so that each factor comes from its own ancestor.
        for (size_t i = 0; i < nCurves; ++i)
            pProperty->m_vParentCurves[i].SetPreset(i % 2 == 0 ? 4 : 5);
        float fExpected = 1.0f;
        // The shorter of the two lists sets the number of factors: 3 curves use the three nearest
        // ancestors, and with 24 curves the last four are not read.
        for (size_t i = 0; i < std::min(nCurves, vAncestors.size()); ++i)
        {
            const float x = vAncestors[i]->m_fRelativeStartPercentForParentCurve;
            // A position of -100 or lower brings no factor, which equals multiplying by 1.
            if (x > -100.0f)
                fExpected *= EvaluateCurve(&pProperty->m_vParentCurves[i], x);
        }
        // A single factor of 0 would hide errors in all the others.
        ASSERT_NE(fExpected, 0.0f);
        EXPECT_FLOAT_EQ(pDeepest->EvaluatePropertyForParent(pNode, pProperty, nullptr, 0.0f), 3.0f * fExpected);
    }
}
