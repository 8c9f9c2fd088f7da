// The model's leaf-collision pass over real leaf meshes: culled leaves are marked, collapsed, counted and
// left out of the export; a cancel stops the pass; the worker thread completes the pass; the restore
// gives the leaves back; the trunk offers its mesh as obstacles.

#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/Skin.h"
#include "model/tree/CollisionThread.h"
#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace LeafMeshTest;

namespace
{
// Many large leaves on one trunk: plenty of them cut through each other.
struct SCrowdedLeaves : SLeafModel
{
    SCrowdedLeaves() : SLeafModel(30)
    {
        SetCurve(pLeaves, "Leaves:Size", 4.0f);
        EXPECT_TRUE(Compute());
    }
    // Faces of every leaf batch the export collects.
    int32_t ExportedFaces()
    {
        SExportOptions sOptions;
        CExportContext cContext(&model, sOptions);
        for (CLeafMeshNode* pLeaf : Leaves())
            pLeaf->CollectExportBatches(&cContext);
        int32_t nFaces = 0;
        for (const SExportBatch& b : cContext.m_vBatches)
            if (b.m_pSkin != nullptr)
                nFaces += static_cast<int32_t>(b.m_pSkin->m_uiNumIndices / 3);
        return nFaces;
    }
    std::vector<bool> CulledFlags() const
    {
        std::vector<bool> v;
        for (CLeafMeshNode* pLeaf : Leaves())
            v.push_back(pLeaf->IsCulled());
        return v;
    }
};

bool IsCollapsed(const CSkin& rSkin)
{
    for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
        if (rSkin.m_pVertices[rSkin.m_pIndices[i]].m_vPosition != EyeVec3())
            return false;
    return rSkin.m_uiNumIndices > 0;
}
} // namespace

TEST(LeafMeshCollision, CulledLeavesAreCountedCollapsedAndLeftOutOfTheExport)
{
    SCrowdedLeaves tree;
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 30u);
    std::vector<int32_t> vFaces;
    for (CLeafMeshNode* pLeaf : vLeaves)
        vFaces.push_back(static_cast<int32_t>(pLeaf->m_sLod.m_cFront.m_uiNumIndices / 3));
    const int32_t nFacesBefore = tree.ExportedFaces();

    tree.model.m_eCollisionQuality = 1;
    tree.model.m_bCollisionPassDue = true;
    tree.model.RunLeafCollisionNow();
    EXPECT_FALSE(tree.model.m_bCollisionPassDue);

    int32_t nCulledFaces = 0;
    int nCulled = 0;
    for (size_t i = 0; i < vLeaves.size(); ++i)
    {
        const CSkin& rFront = vLeaves[i]->m_sLod.m_cFront;
        if (vLeaves[i]->IsCulled())
        {
            ++nCulled;
            nCulledFaces += vFaces[i];
            EXPECT_TRUE(IsCollapsed(rFront)) << i;
        }
        else
            EXPECT_FALSE(IsCollapsed(rFront)) << i;
    }
    EXPECT_GT(nCulled, 0);
    EXPECT_LT(nCulled, 30);
    EXPECT_EQ(tree.model.GetCollisionCulledLeafFaces(), nCulledFaces);
    EXPECT_EQ(tree.model.GetCollisionCulledFrondFaces(), 0);
    EXPECT_EQ(tree.ExportedFaces(), nFacesBefore - nCulledFaces);

    // The same tree and quality give the same leaves again.
    SCrowdedLeaves again;
    again.model.m_eCollisionQuality = 1;
    again.model.RunLeafCollisionNow();
    EXPECT_EQ(again.CulledFlags(), tree.CulledFlags());

    // A recompute rebuilds every leaf whole; the next pass culls the same leaves again.
    const std::vector<bool> vCulled = tree.CulledFlags();
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(tree.CulledFlags(), std::vector<bool>(30, false));
    EXPECT_EQ(tree.ExportedFaces(), nFacesBefore);
    tree.model.RunLeafCollisionNow();
    EXPECT_EQ(tree.CulledFlags(), vCulled);
    EXPECT_EQ(tree.model.GetCollisionCulledLeafFaces(), nCulledFaces);

    // Restored, the leaves come back with their geometry at the next compute.
    tree.model.RestoreCulledLeaves();
    EXPECT_EQ(tree.CulledFlags(), std::vector<bool>(30, false));
    ASSERT_TRUE(tree.Compute());
    for (CLeafMeshNode* pLeaf : vLeaves)
        EXPECT_FALSE(IsCollapsed(pLeaf->m_sLod.m_cFront));
    EXPECT_EQ(tree.ExportedFaces(), nFacesBefore);
}

TEST(LeafMeshCollision, NothingStyleCullsNothing)
{
    // Style "Nothing" adds no record, at every quality.
    for (int32_t nQuality : {1, 3})
    {
        SCrowdedLeaves tree;
        for (CLeafMeshNode* pLeaf : tree.Leaves())
            pLeaf->m_aNodeValues[CLeafMeshNode::eCollisionStyle].m_uValue = 3u;
        tree.model.m_eCollisionQuality = nQuality;
        tree.model.RunLeafCollisionNow();
        EXPECT_EQ(tree.CulledFlags(), std::vector<bool>(30, false)) << nQuality;
        EXPECT_EQ(tree.model.GetCollisionCulledLeafFaces(), 0);
    }
}

TEST(LeafMeshCollision, CancelStopsThePassAndDirectRunsClearIt)
{
    SCrowdedLeaves tree;
    tree.model.m_eCollisionQuality = 1;
    {
        std::lock_guard<std::mutex> cLock(tree.model.m_cMutex);
        tree.model.m_bStopCollision = true;
    }
    // A pass that meets the cancel flag culls nothing.
    tree.model.ComputeLeafCollision();
    tree.model.FinishCollisionPass();
    EXPECT_EQ(tree.CulledFlags(), std::vector<bool>(30, false));
    EXPECT_EQ(tree.model.GetCollisionCulledLeafFaces(), 0);
    // A direct run clears the flag first.
    tree.model.RunLeafCollisionNow();
    EXPECT_FALSE(tree.model.IsCollisionStopRequested());
    EXPECT_GT(tree.model.GetCollisionCulledLeafFaces(), 0);
}

TEST(LeafMeshCollision, WorkerThreadRunsAndCompletesThePass)
{
    SCrowdedLeaves direct;
    direct.model.m_eCollisionQuality = 1;
    direct.model.RunLeafCollisionNow();

    SCrowdedLeaves tree;
    tree.model.m_eCollisionQuality = 1;
    ASSERT_NE(dynamic_cast<CCollisionThread*>(tree.model.m_pCollisionThread), nullptr);
    // A cancel left from an earlier stop does not cut the thread's pass short.
    {
        std::lock_guard<std::mutex> cLock(tree.model.m_cMutex);
        tree.model.m_bStopCollision = true;
    }
    tree.model.m_bCollisionPassDue = true;
    tree.model.m_pCollisionThread->Start();
    tree.model.m_pCollisionThread->Wait();
    EXPECT_FALSE(tree.model.m_pCollisionThread->IsRunning());
    // Waiting completed the pass: the counts are published and the pending state cleared.
    EXPECT_FALSE(tree.model.m_bCollisionPassDue);
    EXPECT_EQ(tree.model.GetCollisionCulledLeafFaces(), direct.model.GetCollisionCulledLeafFaces());
    EXPECT_EQ(tree.CulledFlags(), direct.CulledFlags());
    // The thread's late finish signal completes nothing twice: a compute's new pending state stays.
    tree.model.m_bCollisionPassDue = true;
    static_cast<CCollisionThread*>(tree.model.m_pCollisionThread)->Done();
    EXPECT_TRUE(tree.model.m_bCollisionPassDue);
}

TEST(LeafMeshCollision, TrunkMeshBecomesObstaclesInRuns)
{
    SLeafModel tree(2);
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    ASSERT_NE(pTrunk, nullptr);
    const CSkin* pSkin = pTrunk->GetSkin(0, 0);
    ASSERT_NE(pSkin, nullptr);
    ASSERT_GT(pSkin->m_uiNumIndices, 99u);

    SLeafCollisionContext sContext;
    tree.model.m_pRootNode->CollectCollisionSegments(&sContext);
    // Only the trunk has a branch mesh; the leaves add no obstacles.
    ASSERT_FALSE(sContext.m_vObstacles.empty());
    uint32_t uiNext = 0;
    for (const SCollisionObstacle& o : sContext.m_vObstacles)
    {
        EXPECT_EQ(o.m_pOwner, pTrunk);
        EXPECT_EQ(o.m_uiFirstIndex, uiNext);
        EXPECT_LE(o.m_uiEndIndex - o.m_uiFirstIndex, 99u);
        EXPECT_EQ(o.m_pIndices, pSkin->m_pIndices);
        EXPECT_EQ(o.m_bQuads, 0);
        for (uint32_t i = o.m_uiFirstIndex; i < o.m_uiEndIndex; ++i)
        {
            const EyeVec3 v = pSkin->m_pVertices[pSkin->m_pIndices[i]].m_vPosition;
            EXPECT_TRUE(v.x >= o.m_sBounds.vMin.x && v.y >= o.m_sBounds.vMin.y && v.z >= o.m_sBounds.vMin.z &&
                        v.x <= o.m_sBounds.vMax.x && v.y <= o.m_sBounds.vMax.y && v.z <= o.m_sBounds.vMax.z);
        }
        uiNext = o.m_uiEndIndex;
    }
    EXPECT_EQ(uiNext, pSkin->m_uiNumIndices);

    // A hidden trunk offers nothing.
    tree.pTrunks->SetHidden(true);
    for (CNode* pNode : tree.pTrunks->GetNodes())
        pNode->SetHidden(true);
    SLeafCollisionContext sHidden;
    tree.model.m_pRootNode->CollectCollisionSegments(&sHidden);
    EXPECT_TRUE(sHidden.m_vObstacles.empty());

    // Clearing the trunk (a culled leaf that takes its parent) collapses its mesh and the leaves on it.
    pTrunk->ClearSkinVertexData();
    EXPECT_TRUE(IsCollapsed(*pSkin));
    for (CLeafMeshNode* pLeaf : tree.Leaves())
        EXPECT_TRUE(IsCollapsed(pLeaf->m_sLod.m_cFront));
}

TEST(LeafMeshCollision, RemovedLeafStaysAwayDuringGrowthPlayback)
{
    SLeafModel tree(3);
    tree.model.m_sTimelineData.m_bGrowth = true;
    tree.model.m_sTimelineData.m_uiCurrentFrame = tree.model.m_sTimelineData.m_uiEndFrame;
    tree.model.m_sTimelineData.m_fBranchRate = 1.0e6f;
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 3u);
    vLeaves[1]->SetCulled(true);
    // Long after every leaf has grown.
    tree.model.m_sTimelineData.m_fGrowthFrame = 1.0e6f;
    for (size_t i = 0; i < vLeaves.size(); ++i)
    {
        ASSERT_NE(vLeaves[i]->m_pGrowth, nullptr);
        vLeaves[i]->ComputePrepass(c_nGrowthPlaybackPass);
        EXPECT_EQ(vLeaves[i]->m_bGrowthHidden, i == 1) << i;
        EXPECT_EQ(vLeaves[i]->m_sLod.m_cFront.m_uiNumVertices == 0, i == 1) << i;
    }
}

TEST(LeafMeshCollision, SwitchingTheTreeSettingsRestoresCulledLeaves)
{
    struct SCase
    {
        const char* szWhat;
        void (*pfnSwitch)(CTreeModel&);
        bool bApplyingStoredSettings;
        bool bRestored;
    };
    const SCase aCases[] = {
        {"collision off", [](CTreeModel& m) { m.SetLeafCollisionEnabled(false); }, false, true},
        {"collision off, stored", [](CTreeModel& m) { m.SetLeafCollisionEnabled(false); }, true, false},
        {"collision on", [](CTreeModel& m) { m.SetLeafCollisionEnabled(true); }, false, false},
        {"style", [](CTreeModel& m) { m.SetLeafCollisionStyle(1); }, false, true},
        {"style, stored", [](CTreeModel& m) { m.SetLeafCollisionStyle(1); }, true, false},
        {"automatic", [](CTreeModel& m) { m.SetAutomaticLeafCollision(2); }, false, true},
    };
    for (const SCase& c : aCases)
    {
        SCrowdedLeaves tree;
        tree.model.m_bLeafCollisionEnabled = true;
        tree.model.m_eCollisionQuality = 1;
        tree.model.RunLeafCollisionNow();
        const std::vector<bool> vCulled = tree.CulledFlags();
        ASSERT_NE(vCulled, std::vector<bool>(30, false));
        tree.model.m_bApplyingRootSettings = c.bApplyingStoredSettings;
        c.pfnSwitch(tree.model);
        tree.model.m_bApplyingRootSettings = false;
        EXPECT_EQ(tree.CulledFlags(), c.bRestored ? std::vector<bool>(30, false) : vCulled) << c.szWhat;
    }
}
