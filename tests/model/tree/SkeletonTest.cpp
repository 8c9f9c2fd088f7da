// The skeleton a compute leaves: the root bone, the bones the nodes hang below it with ids from a
// counter that restarts with every compute, the masses, descendant counts and depths; and the asset
// library's pending material updates at the start of a compute.

#include "tests/model/tree/TreeModelTestSupport.h"

#include "model/tree/ModelServices.h"

#include <gtest/gtest.h>

using namespace TreeModelTest;

namespace
{
// A stick that makes one bone of mass 2 under the bone its parent hands it and hands that bone on to
// its own children.
class CBoneStick : public CModelTestStick
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CBoneStick; }
    void PropagateGrowthStep(void* pParentBone, float fTop, bool bGrass) override
    {
        SBone* pParent = static_cast<SBone*>(pParentBone);
        m_sBone = SBone();
        m_sBone.m_nId = g_nNextBoneId++;
        m_sBone.m_nParentId = pParent->m_nId;
        m_sBone.m_fMass = 2.0f;
        pParent->m_aChildren.push_back(&m_sBone);
        m_fTop = fTop;
        m_bGrass = bGrass;
        CModelTestStick::PropagateGrowthStep(&m_sBone, fTop, bGrass);
    }
    bool AddsBones() override { return true; }
    SBone m_sBone;
    float m_fTop = -1.0f;
    bool m_bGrass = true;
};

class Skeleton : public ::testing::Test
{
  protected:
    CGenerator* AddBoneSticks(CGenerator* pParent, int nFrequency)
    {
        CBoneStick* pTemplate = new CBoneStick;
        t.model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&t.model, pTemplate);
        t.model.AddGenerator(pGenerator);
        t.model.CreateLink(pParent, pGenerator);
        Curve(pGenerator, "Generation:Frequency")->SetValue(static_cast<float>(nFrequency));
        return pGenerator;
    }
    void Compute()
    {
        t.model.MarkAllDirty();
        ASSERT_TRUE(t.model.ComputeModel());
    }
    static CBoneStick* Stick(CNode* pNode) { return static_cast<CBoneStick*>(pNode); }

    CScopedComputeApp m_cApp;
    STestModel t;
};

TEST_F(Skeleton, AComputeBuildsTheBoneTreeFromTheRootBone)
{
    CGenerator* pTrunks = AddBoneSticks(t.pRootGenerator, 2);
    CGenerator* pBranches = AddBoneSticks(pTrunks, 1);
    Compute();
    ASSERT_EQ(pTrunks->GetNodes().size(), 2u);
    ASSERT_EQ(pBranches->GetNodes().size(), 2u);

    ASSERT_EQ(t.model.m_vBones.size(), 1u);
    const SBone& rRoot = t.model.m_vBones[0];
    EXPECT_EQ(rRoot.m_nId, 0);
    EXPECT_TRUE(rRoot.m_bBreakable);
    ASSERT_EQ(rRoot.m_aChildren.size(), 2u);
    EXPECT_EQ(rRoot.m_nNumChildren, 4);
    EXPECT_FLOAT_EQ(rRoot.m_fMassWithChildren, 8.0f);
    EXPECT_EQ(rRoot.m_nDepth, 0);

    std::set<int32_t> setIds;
    for (CNode* pNode : pTrunks->GetNodes())
    {
        const SBone& rBone = Stick(pNode)->m_sBone;
        setIds.insert(rBone.m_nId);
        EXPECT_EQ(rBone.m_nParentId, 0);
        EXPECT_EQ(rBone.m_nDepth, 1);
        EXPECT_EQ(rBone.m_nNumChildren, 1);
        EXPECT_FLOAT_EQ(rBone.m_fMassWithChildren, 4.0f);
    }
    for (CNode* pNode : pBranches->GetNodes())
    {
        const SBone& rBone = Stick(pNode)->m_sBone;
        setIds.insert(rBone.m_nId);
        EXPECT_EQ(rBone.m_nDepth, 2);
        EXPECT_EQ(rBone.m_nNumChildren, 0);
        // The top of the model's box and no grass wind reach every node.
        EXPECT_FLOAT_EQ(Stick(pNode)->m_fTop, t.model.GetPassBounds().vMax.z);
        EXPECT_FALSE(Stick(pNode)->m_bGrass);
    }
    EXPECT_EQ(setIds, (std::set<int32_t>{1, 2, 3, 4}));
}

TEST_F(Skeleton, EveryComputeStartsTheBoneIdsAgain)
{
    CGenerator* pTrunks = AddBoneSticks(t.pRootGenerator, 3);
    Compute();
    Compute();
    ASSERT_EQ(t.model.m_vBones.size(), 1u);
    EXPECT_EQ(t.model.m_vBones[0].m_aChildren.size(), 3u);
    std::set<int32_t> setIds;
    for (CNode* pNode : pTrunks->GetNodes())
        setIds.insert(Stick(pNode)->m_sBone.m_nId);
    EXPECT_EQ(setIds, (std::set<int32_t>{1, 2, 3}));
}

// Answers whether a value is being dragged, as the property bar does during a slider drag.
class CDraggingApp : public CScopedComputeApp
{
  public:
    bool IsDraggingValue() override { return m_bDragging; }
    bool m_bDragging = false;
};

TEST(SkeletonDegradation, OnlyAFullPassRebuildsTheSkeleton)
{
    // Degradation on: a compute while a value is dragged is a degraded pass and keeps the bones of the
    // last full pass; without the drag the same compute rebuilds them.
    const struct
    {
        bool m_bDragging;
        bool m_bDegradedPass;
        int32_t m_nBones;
    } aCases[] = {{true, true, 2}, {false, false, 3}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_bDragging ? "dragging" : "not dragging");
        CDraggingApp cApp;
        STestModel t;
        CBoneStick* pTemplate = new CBoneStick;
        CGenerator* pSticks = t.AddSticksOfKind(t.pRootGenerator, pTemplate, 2);
        t.model.MarkAllDirty();
        ASSERT_TRUE(t.model.ComputeModel());
        ASSERT_EQ(t.model.m_vBones.size(), 1u);
        ASSERT_EQ(t.model.m_vBones[0].m_nNumChildren, 2);

        Curve(pSticks, "Generation:Frequency")->SetValue(3.0f);
        t.model.m_sDegradation.m_bEnabled = true;
        cApp.m_bDragging = rCase.m_bDragging;
        t.model.MarkAllDirty();
        ASSERT_TRUE(t.model.ComputeModel());
        EXPECT_EQ(t.model.m_sDegradation.m_bDegradedPass, rCase.m_bDegradedPass);
        ASSERT_EQ(pSticks->GetNodes().size(), 3u);
        ASSERT_EQ(t.model.m_vBones.size(), 1u);
        EXPECT_EQ(t.model.m_vBones[0].m_nNumChildren, rCase.m_nBones);
    }
}

// Counts the library's material updates while it lives.
struct SScopedHeightImageCount
{
    SScopedHeightImageCount()
    {
        s_nCalls = 0;
        m_pfnPrevious = GetModelServiceFactories().m_pfnUpdateHeightImages;
        GetModelServiceFactories().m_pfnUpdateHeightImages = [](CAssets*) { ++s_nCalls; };
    }
    ~SScopedHeightImageCount() { GetModelServiceFactories().m_pfnUpdateHeightImages = m_pfnPrevious; }
    void (*m_pfnPrevious)(CAssets*) = nullptr;
    static inline int s_nCalls = 0;
};

TEST(ComputeStart, EveryComputeAppliesThePendingMaterialUpdates)
{
    CScopedComputeApp cApp;
    SScopedHeightImageCount cCount;
    STestModel t;
    ASSERT_NE(t.model.GetAssets(), nullptr);
    ASSERT_TRUE(t.model.ComputeModel());
    EXPECT_EQ(SScopedHeightImageCount::s_nCalls, 1);
    // Also when computing is switched off: the library's images stay current.
    t.model.m_bComputeDisabled = true;
    ASSERT_TRUE(t.model.ComputeModel());
    EXPECT_EQ(SScopedHeightImageCount::s_nCalls, 2);
}
} // namespace

namespace
{
// Records the update requests the compute makes.
class CUpdateRecordingApp : public CScopedComputeApp
{
  public:
    void RequestUpdate(int nFlags) override { m_vUpdates.push_back(nFlags); }
    std::vector<int> m_vUpdates;
};

TEST(ComputeStart, OnlyAComputeThatChangedNodesAsksForAnotherIdlePass)
{
    CUpdateRecordingApp cApp;
    STestModel t;
    t.AddSticks(t.pRootGenerator, 2);
    ASSERT_TRUE(t.model.ComputeModel());

    // Later computes: generators with nothing edited make no requests of their own, so every request
    // is the compute's, and it comes only when nodes were recomputed.
    const struct
    {
        const char* m_szCase;
        bool m_bMarkDirty;
        bool m_bComputeDisabled;
        size_t m_nRequests;
    } aCases[] = {
        {"nodes recomputed", true, false, 1},
        {"nothing dirty", false, false, 0},
        {"compute switched off", true, true, 0},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szCase);
        t.model.m_bComputeDisabled = rCase.m_bComputeDisabled;
        if (rCase.m_bMarkDirty)
            t.model.MarkAllDirty();
        cApp.m_vUpdates.clear();
        ASSERT_TRUE(t.model.ComputeModel());
        EXPECT_EQ(cApp.m_vUpdates, std::vector<int>(rCase.m_nRequests, 0));
    }
}
} // namespace

// The walk leaves out the generators below which no kind makes bones: bone sticks under plain sticks,
// under a plain stick between two bone levels, and added after a compute without any, still make their
// bones, hung from the nearest bone above them.
TEST_F(Skeleton, BonesBelowKindsWithoutBonesAreStillMade)
{
    CGenerator* pPlain = t.AddSticks(t.pRootGenerator, 2);
    t.AddSticks(pPlain, 3); // plain sticks with nothing below: left out of the walk
    Compute();
    ASSERT_EQ(t.model.m_vBones.size(), 1u);
    EXPECT_TRUE(t.model.m_vBones[0].m_aChildren.empty());

    CGenerator* pUpper = AddBoneSticks(pPlain, 1);
    CGenerator* pBetween = t.AddSticks(pUpper, 1);
    CGenerator* pLower = AddBoneSticks(pBetween, 2);
    Compute();
    ASSERT_EQ(pUpper->GetNodes().size(), 2u);
    ASSERT_EQ(pLower->GetNodes().size(), 4u);

    const SBone& rRoot = t.model.m_vBones[0];
    EXPECT_EQ(rRoot.m_aChildren.size(), 2u);
    EXPECT_EQ(rRoot.m_nNumChildren, 6);
    std::set<int32_t> setIds;
    for (CNode* pNode : pUpper->GetNodes())
    {
        const SBone& rBone = Stick(pNode)->m_sBone;
        setIds.insert(rBone.m_nId);
        EXPECT_EQ(rBone.m_nParentId, 0);
        EXPECT_EQ(rBone.m_nNumChildren, 2);
    }
    for (CNode* pNode : pLower->GetNodes())
    {
        const SBone& rBone = Stick(pNode)->m_sBone;
        setIds.insert(rBone.m_nId);
        // The plain stick in between hands on the bone of the bone stick above it.
        CNode* pUpperNode = pNode->GetParentNode()->GetParentNode();
        EXPECT_EQ(rBone.m_nParentId, Stick(pUpperNode)->m_sBone.m_nId);
        EXPECT_EQ(rBone.m_nDepth, 2);
    }
    EXPECT_EQ(setIds, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));
}
