// The batched-leaf kind: its schema, leaves generated in batches under branches (the same across runs and
// thread counts), the count text, the interactive preview, the season and empty-mesh messages, picking,
// collision items, property rows, wind rows, exports and the model file.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/NodeEditSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "eye/EyeMultiProperty.h"
#include "generators/batched_leaf/BatchedLeafNode.h"
#include "generators/common/Manipulator.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/Placement.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/LeafCollisionGroups.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

namespace
{
// Stands in for the application while it lives: generator table rows get their curve cells (the
// "Leaves:Type" weights), the wind mode is the test's, and calls that switch the program's
// multithreading are counted; everything else goes to the application it replaced.
class CBatchedLeafTestApp : public EyeSysApp
{
  public:
    CBatchedLeafTestApp() : EyeSysApp(Detach(this)) {}
    ~CBatchedLeafTestApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    int GetWindMode() override { return m_nWindMode; }
    void SetMultithreading(bool /*bOn*/) override { ++m_nMultithreadingCalls; }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }

    int m_nWindMode = 9;
    int m_nMultithreadingCalls = 0;

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious; // set by Detach before the members are initialised
};

struct SBatchedAppHolder
{
    CBatchedLeafTestApp m_cApp;
};

// A trunk with nBranches branches on it and a batched-leaf generator of nLeaves leaves per branch.
struct SBatchedModel : SBatchedAppHolder, BranchTest::SBranchModel
{
    explicit SBatchedModel(int nBranches = 20, int nLeaves = 10)
    {
        pBranches = AddBranches(pTrunks, nBranches, "Branches");
        pLeaves = AddGeneratorOf<CBatchedLeafNode>(pBranches, "Batched leaves");
        SetCurve(pLeaves, "Generation:Frequency", static_cast<float>(nLeaves));
        FixSeeds(pLeaves);
    }
    CBatchedLeafNode* Node() const { return static_cast<CBatchedLeafNode*>(pLeaves->m_pBatchedNode); }
    EyeMultiProperty* TypeRows() const { return GetMaterialListProperty(pLeaves, CBatchedLeafNode::eType); }

    // Every built leaf as its vertex words, sorted: the leaves whatever batch they landed in.
    std::vector<std::vector<uint32_t>> LeafWords() const
    {
        std::vector<std::vector<uint32_t>> vLeaves;
        for (const SBatchedLeafBatch& rBatch : Node()->m_vBatches)
            for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            {
                const CSkin& rSkin = pSet->m_sFrontSkin;
                if (pSet->m_nBuilt == 0)
                    continue;
                const uint32_t n = rSkin.m_uiNumVertices / static_cast<uint32_t>(pSet->m_nBuilt);
                for (int32_t i = 0; i < pSet->m_nBuilt; ++i)
                {
                    std::vector<uint32_t> vWords(n * sizeof(SSkinVertex) / 4);
                    std::memcpy(vWords.data(), rSkin.m_pVertices + i * n, n * sizeof(SSkinVertex));
                    vLeaves.push_back(vWords);
                }
            }
        std::sort(vLeaves.begin(), vLeaves.end());
        return vLeaves;
    }
    // The first leaf set holding leaves.
    SBatchedLeafSet* FirstBuiltSet() const
    {
        for (const SBatchedLeafBatch& rBatch : Node()->m_vBatches)
            for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
                if (pSet->m_nBuilt > 0)
                    return pSet.get();
        return nullptr;
    }

    CGenerator* pBranches = nullptr;
    CGenerator* pLeaves = nullptr;
};

struct SThreadCount
{
    explicit SThreadCount(int nThreads) : m_nPrevious(omp_get_max_threads())
    {
        omp_set_num_threads(nThreads);
    }
    ~SThreadCount() { omp_set_num_threads(m_nPrevious); }
    int m_nPrevious;
};

// The count text the user sees: groups of three digits separated by ",".
std::string GroupedDigits(long long n)
{
    std::string strDigits = std::to_string(n);
    for (int i = static_cast<int>(strDigits.size()) - 3; i > 0; i -= 3)
        strDigits.insert(static_cast<size_t>(i), ",");
    return strDigits;
}
} // namespace

TEST(BatchedLeafSchema, SeedRowsThenTheRecordsInOrder)
{
    SBatchedModel tree(1, 1);
    CBatchedLeafNode* pTemplate = static_cast<CBatchedLeafNode*>(tree.pLeaves->GetTemplateNode());
    const TPropertyRecords& vRecords = pTemplate->GetPropertyRecords();
    ASSERT_EQ(vRecords.size(), 77u);
    std::vector<int32_t> vOrder = pTemplate->GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), 77u);
    EXPECT_EQ(pTemplate->GetRandomSeedNames(), std::vector<std::string>{"Random Seeds:Leaves"});

    std::vector<std::string> vNames;
    for (size_t i = 0; i < tree.pLeaves->GetPropertyCount(); ++i)
        vNames.push_back(tree.pLeaves->GetProperty(i)->GetName());
    const auto itFirst = std::find(vNames.begin(), vNames.end(), "Random Seeds:Generation");
    ASSERT_NE(itFirst, vNames.end());
    std::vector<std::string> vExpected = {"Random Seeds:Generation", "Random Seeds:Forces",
                                          "Random Seeds:Leaves", "Random Seeds:Randomize all"};
    for (int32_t r : vOrder)
        vExpected.push_back(vRecords[static_cast<size_t>(r)].m_strName);
    ASSERT_GE(static_cast<size_t>(vNames.end() - itFirst), vExpected.size());
    EXPECT_EQ(std::vector<std::string>(itFirst, itFirst + static_cast<std::ptrdiff_t>(vExpected.size())),
              vExpected);
    EXPECT_EQ(vExpected[4], "Forces:Align:Style");
    EXPECT_EQ(vExpected.back(), "Lightmap:Weight");

    // Records the code reads by position, with their defaults.
    const struct
    {
        int32_t m_nRecord;
        const char* m_szName;
        int32_t m_nDefault;
        size_t m_nChoices;
    } aChoices[] = {
        {CBatchedLeafNode::eFlip, "Leaves:Flip", 1, 0},
        {CBatchedLeafNode::eKeepFailedWelds, "Leaves:Keep failed welds", 1, 0},
        {CBatchedLeafNode::eWeld, "Leaves:Weld", 0, 0},
        {CBatchedLeafNode::eSensitivityAnchor, "Sensitivity:Parent:Anchor", 2, 5},
        {CBatchedLeafNode::ePuffinessAnchor, "Lighting:Parent Puffiness:Anchor", 1, 6},
        {CBatchedLeafNode::eLocalUnification, "Local Orientation:Unification", 0, 5},
        {CBatchedLeafNode::eColorRedStyle, "Vertex Color:Red:Style", 1, 2},
        {CBatchedLeafNode::eColorAssetStyle, "Vertex Color:Mesh Asset:Style", 0, 2},
        {CBatchedLeafNode::eAlignStyle, "Forces:Align:Style", 1, 3},
        {CBatchedLeafNode::eWindVfxGroup, "Wind:VFX:Group", 0, 2},
    };
    for (const auto& c : aChoices)
    {
        const SPropertyRecord& rRecord = vRecords[static_cast<size_t>(c.m_nRecord)];
        EXPECT_EQ(rRecord.m_strName, c.m_szName);
        EXPECT_EQ(rRecord.GetDefaultInt(), c.m_nDefault) << c.m_szName;
        EXPECT_EQ(rRecord.m_vChoiceNames.size(), c.m_nChoices) << c.m_szName;
    }
    EXPECT_TRUE(vRecords[CBatchedLeafNode::eType].m_bMaterialList);
    EXPECT_FLOAT_EQ(vRecords[CBatchedLeafNode::eSize].GetDefaultFloat(), 1.0f);
    // Collision weight and pivot threshold change neither the nodes nor their geometry.
    for (int32_t r : {CBatchedLeafNode::eCollisionWeight, CBatchedLeafNode::eCollisionPivot})
    {
        EXPECT_FALSE(vRecords[static_cast<size_t>(r)].m_bRecomputeNode);
        EXPECT_FALSE(vRecords[static_cast<size_t>(r)].m_bRecomputeGeometry);
    }
    EXPECT_FALSE(vRecords[CBatchedLeafNode::eCollisionPivot].m_bCurveValued);

    // A second build changes nothing; the order covers every record once.
    pTemplate->BuildPropertyRecords();
    EXPECT_EQ(pTemplate->GetPropertyRecords().size(), 77u);
    std::sort(vOrder.begin(), vOrder.end());
    std::vector<int32_t> vAll(77);
    std::iota(vAll.begin(), vAll.end(), 0);
    EXPECT_EQ(vOrder, vAll);

    // A new node: one stream of value 0 and a leaf size of 1 for its manipulators.
    CBatchedLeafNode cNode;
    ASSERT_NE(cNode.GetSeedSlot(0), nullptr);
    EXPECT_EQ(*cNode.GetSeedSlot(0), 0u);
    EXPECT_FLOAT_EQ(cNode.m_fBaseLeafSize, 1.0f);
    EXPECT_TRUE(cNode.IsBatched());
}

TEST(BatchedLeafCompute, LeavesShowUnderTheBranchesWithTheirCount)
{
    SBatchedModel tree(20, 60);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    ASSERT_NE(pNode, nullptr);
    ASSERT_EQ(pNode->m_vLeafTypes.size(), 1u);
    EXPECT_EQ(pNode->m_vLeafTypes[0].m_nMeshId, -3); // no mesh asset: the built-in leaf

    // Every placement not skipped got a leaf; together well over a thousand.
    int32_t nPlaced = 0;
    for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
        for (const SPlacement& rPlacement : rBatch.m_vPlacements)
            nPlaced += rPlacement.m_bRejected ? 0 : 1;
    const int32_t nCount = pNode->CountBatchedLeaves();
    EXPECT_EQ(nCount, nPlaced);
    ASSERT_GE(nCount, 1000);
    EXPECT_EQ(tree.pLeaves->GetNodeCountText(), GroupedDigits(nCount));

    // Each leaf sits on a branch: its anchor inside the branches' box, its corners within its size.
    EyeBounds cBranches;
    for (CNode* pBranch : tree.pBranches->GetNodes())
        cBranches.Include(pBranch->GetBoundingBox());
    const float fSlack = 1e-3f;
    for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
        {
            const CSkin& rSkin = pSet->m_sFrontSkin;
            EXPECT_TRUE(BranchTest::IndicesInside(rSkin));
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            {
                const EyeVec3 a = rSkin.m_pVertices[i].m_vAnchor;
                for (int k = 0; k < 3; ++k)
                {
                    EXPECT_GE(a[k], cBranches.vMin[k] - fSlack);
                    EXPECT_LE(a[k], cBranches.vMax[k] + fSlack);
                }
                EXPECT_LE((rSkin.m_pVertices[i].m_vPosition - a).Length(), 1.5f * pNode->m_fLeafSize);
            }
        }
    // The node's box holds every leaf.
    const EyeBounds cBox = pNode->GetBoundingBox();
    ASSERT_TRUE(cBox.IsValid());
    EXPECT_LE(cBox.vMin.z, cBranches.vMin.z + pNode->m_fLeafSize);
}

TEST(BatchedLeafCompute, TheNodeOffersItsDialsAndIsSelectableWhileItsGeneratorHasParents)
{
    SBatchedModel tree(4, 5);
    // A new generator of the kind takes the kind's name as the user sees it.
    {
        CGenerator* pFresh = tree.model.CreateGenerator(tree.pLeaves->GetTemplateNode());
        ASSERT_NE(pFresh, nullptr);
        EXPECT_EQ(pFresh->GetName(), "Batched leaf");
        EXPECT_EQ(pFresh->GetTemplateNode()->GetClassName(), "BatchedLeaf");
    }
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    ASSERT_NE(pNode, nullptr);
    ASSERT_GT(pNode->CountBatchedLeaves(), 0);

    const struct
    {
        const char* m_szWhat;
        bool m_bHidden;
        bool m_bRejected;
        bool m_bDeleted;
        bool m_bPresent;
        bool m_bSelectable;
    } aCases[] = {
        {"shown", false, false, false, true, true},
        {"generator hidden", true, false, false, true, false},
        {"proxy-culled", false, true, false, true, false},
        {"deleted", false, false, true, true, false},
        {"shown again", false, false, false, true, true},
    };
    for (const auto& c : aCases)
    {
        tree.pLeaves->SetHidden(c.m_bHidden);
        pNode->m_bRejected = c.m_bRejected;
        pNode->m_bDeleted = c.m_bDeleted;
        EXPECT_EQ(pNode->IsPresent(), c.m_bPresent) << c.m_szWhat;
        EXPECT_EQ(pNode->IsSelectable(false), c.m_bSelectable) << c.m_szWhat;
        EXPECT_EQ(pNode->IsSelectable(true), c.m_bSelectable) << c.m_szWhat;
    }

    // Once the parent generator has no nodes to hold leaves the node has no place: it keeps offering its
    // dials but cannot be selected.
    SBatchedModel::SetCurve(tree.pBranches, "Generation:Frequency", 0.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.Node(), pNode);
    EXPECT_TRUE(pNode->m_vBatches.empty());
    EXPECT_TRUE(pNode->IsPresent());
    EXPECT_FALSE(pNode->IsSelectable(false));
}

TEST(BatchedLeafCompute, BatchCountFollowsTheThreadsAndLeavesStayTheSame)
{
    const struct
    {
        int m_nThreads;
        size_t m_nBatches;
    } aCases[] = {{1, 12}, {5, 15}, {8, 16}, {12, 12}};
    std::vector<std::vector<uint32_t>> vReference;
    float fReferenceSize = 0.0f;
    EyeBounds cReferenceBox;
    for (const auto& c : aCases)
    {
        for (int nRun = 0; nRun < 2; ++nRun)
        {
            SThreadCount cThreads(c.m_nThreads);
            SBatchedModel tree(20, 12);
            SBatchedModel::SetBool(tree.pLeaves, "Leaves:Weld", true);
            SBatchedModel::SetCurve(tree.pLeaves, "Deformation:Curl", 0.3f);
            SBatchedModel::SetCurve(tree.pLeaves, "Local Orientation:Sky influence", 0.4f);
            ASSERT_TRUE(tree.Compute());
            ASSERT_EQ(tree.Node()->m_vBatches.size(), c.m_nBatches) << c.m_nThreads << " threads";
            const std::vector<std::vector<uint32_t>> vLeaves = tree.LeafWords();
            ASSERT_FALSE(vLeaves.empty());
            if (vReference.empty())
            {
                vReference = vLeaves;
                fReferenceSize = tree.Node()->m_fLeafSize;
                cReferenceBox = tree.Node()->GetBoundingBox();
                continue;
            }
            EXPECT_EQ(vLeaves, vReference) << c.m_nThreads << " threads, run " << nRun;
            EXPECT_EQ(tree.Node()->m_fLeafSize, fReferenceSize);
            EXPECT_EQ(tree.Node()->GetBoundingBox(), cReferenceBox);
        }
    }
}

TEST(BatchedLeafCompute, ParentNodesAreDealtRoundRobinToTheThreadsBatches)
{
    SThreadCount cThreads(1);
    SBatchedModel tree(18, 2);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    ASSERT_EQ(pNode->m_vBatches.size(), 12u);
    // With one thread the 1st parent with placements goes to batch 1, ..., the 12th to batch 0 and the
    // 13th to batch 1.
    std::vector<CNode*> vParents;
    for (CNode* pParent : tree.pBranches->GetNodes())
        if (pParent->IsPresent() && !pParent->IsHiddenOrIsolated())
            vParents.push_back(pParent);
    ASSERT_GE(vParents.size(), 13u);
    for (size_t i = 0; i < vParents.size(); ++i)
    {
        const SBatchedLeafBatch& rBatch = pNode->m_vBatches[(i + 1) % 12];
        EXPECT_TRUE(std::any_of(rBatch.m_vPlacements.begin(), rBatch.m_vPlacements.end(),
                                [&](const SPlacement& p) { return p.m_pParentNode == vParents[i]; }))
            << "parent " << i;
    }
}

// Thread t of the batch layout takes the batches t*c .. t*c+c-1 and the run of parents a static
// schedule gives it (runs of equal length, the first ones a parent longer), dealt round robin in
// parent order; the same whether the parents are few and placed on one thread, or many and placed
// by a team.
TEST(BatchedLeafCompute, EachThreadsBatchesHoldItsRunOfParentsWhateverTeamPlacesThem)
{
    const struct
    {
        int m_nThreads;
        int m_nBranches;
    } aCases[] = {{8, 20}, {5, 23}, {4, 40}, {3, 75}};
    for (const auto& c : aCases)
    {
        SThreadCount cThreads(c.m_nThreads);
        SBatchedModel tree(c.m_nBranches, 2);
        ASSERT_TRUE(tree.Compute());
        const CBatchedLeafNode* pNode = tree.Node();
        const int32_t nPerThread = CBatchedLeafNode::BatchesPerThread(c.m_nThreads);
        ASSERT_EQ(pNode->m_vBatches.size(), static_cast<size_t>(nPerThread * c.m_nThreads));
        const std::vector<CNode*>& vParents = tree.pBranches->GetNodes();
        const int nParents = static_cast<int>(vParents.size());
        ASSERT_GE(nParents, c.m_nBranches / 2) << c.m_nThreads << " threads";
        // The batch each parent's leaves belong in, and its place in the parent order.
        std::map<const CNode*, std::pair<size_t, int>> mapExpected;
        for (int t = 0; t < c.m_nThreads; ++t)
        {
            const int q = nParents / c.m_nThreads;
            const int r = nParents % c.m_nThreads;
            const int nFirst = t * q + std::min(t, r);
            const int nEnd = nFirst + q + (t < r ? 1 : 0);
            int nDealt = 0;
            for (int i = nFirst; i < nEnd; ++i)
            {
                CNode* pParent = vParents[static_cast<size_t>(i)];
                if (!pParent->IsPresent() || pParent->IsHiddenOrIsolated())
                    continue;
                ++nDealt;
                mapExpected[pParent] = {static_cast<size_t>(nDealt % nPerThread + t * nPerThread), i};
            }
        }
        size_t nPlacements = 0;
        for (size_t b = 0; b < pNode->m_vBatches.size(); ++b)
        {
            int nLastParent = -1;
            for (const SPlacement& rPlacement : pNode->m_vBatches[b].m_vPlacements)
            {
                const auto it = mapExpected.find(rPlacement.m_pParentNode);
                ASSERT_NE(it, mapExpected.end()) << c.m_nThreads << " threads, batch " << b;
                EXPECT_EQ(it->second.first, b) << c.m_nThreads << " threads, parent " << it->second.second;
                EXPECT_GE(it->second.second, nLastParent) << c.m_nThreads << " threads, batch " << b;
                nLastParent = it->second.second;
                ++nPlacements;
            }
        }
        EXPECT_GE(nPlacements, mapExpected.size()) << c.m_nThreads << " threads";
    }
}

// Every build starts its debug overlay afresh: lines left from before are gone after a compute.
TEST(BatchedLeafCompute, BuildEmptiesTheDebugOverlay)
{
    SBatchedModel tree(2, 4);
    ASSERT_TRUE(tree.Compute());
    const float afColor[4] = {1, 1, 1, 1};
    tree.Node()->m_sDebugGeometry.AddLine(EyeVec3(), EyeVec3(1, 0, 0), afColor);
    tree.Node()->ComputeBatched();
    EXPECT_GT(tree.Node()->CountBatchedLeaves(), 0);
    EXPECT_TRUE(tree.Node()->m_sDebugGeometry.m_vLines.empty());
}

TEST(BatchedLeafCompute, PreviewBuildsEveryTenthPlacement)
{
    SBatchedModel tree(6, 40);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    const int32_t nFull = pNode->CountBatchedLeaves();

    tree.model.m_sDegradation.m_bDegradedPass = true;
    pNode->ComputeBatched();
    int32_t nExpected = 0;
    for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
        for (size_t k = 0; k < rBatch.m_vPlacements.size(); ++k)
        {
            const bool bSkipped = rBatch.m_vPlacements[k].m_bRejected != 0;
            if (k % 10 != 0)
                EXPECT_TRUE(bSkipped) << k;
            else
                nExpected += bSkipped ? 0 : 1;
        }
    EXPECT_GT(nExpected, 0);
    EXPECT_EQ(pNode->CountBatchedLeaves(), nExpected);
    EXPECT_LT(nExpected, nFull / 5);

    // Once the preview ends, the next generation builds every leaf again.
    tree.model.m_sDegradation.m_bDegradedPass = false;
    pNode->ComputeBatched();
    EXPECT_EQ(pNode->CountBatchedLeaves(), nFull);
}

TEST(BatchedLeafCompute, AParentGeneratorWithoutNodesGivesNoBatches)
{
    SBatchedModel tree(4, 5);
    ASSERT_TRUE(tree.Compute());
    ASSERT_GT(tree.Node()->CountBatchedLeaves(), 0);
    SBatchedModel::SetCurve(tree.pBranches, "Generation:Frequency", 0.0f);
    ASSERT_TRUE(tree.Compute());
    ASSERT_TRUE(tree.pBranches->GetNodes().empty());
    ASSERT_NE(tree.Node(), nullptr);
    EXPECT_TRUE(tree.Node()->m_vBatches.empty());
    EXPECT_EQ(tree.Node()->CountBatchedLeaves(), 0);
    EXPECT_EQ(tree.pLeaves->GetNodeCountText(), "0");
}

TEST(BatchedLeafCompute, FallenLeavesLieOnTheGroundOrAreGone)
{
    const struct
    {
        float m_fSeason;
        bool m_bShowDropped;
        bool m_bFallen;
        bool m_bAny;
    } aCases[] = {{0.5f, true, false, true},
                  {0.8f, true, true, true},
                  {0.8f, false, true, false},
                  {1.4f, true, true, true}};
    for (const auto& c : aCases)
    {
        SBatchedModel tree(4, 6);
        for (const char* szName : {"Season:Start offset", "Season:Time scale", "Season:Drop time",
                                   "Season:Fallen:Ground duration"})
            SBatchedModel::Curve(tree.pLeaves, szName)->SetVariance(0.0f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Start offset", 0.0f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Time scale", 1.0f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Drop time", 0.75f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Fallen:Ground duration", 0.5f);
        tree.model.m_sTimelineData.m_fSeason = c.m_fSeason;
        tree.model.m_sTimelineData.m_bSeasonShowDroppedLeaves = c.m_bShowDropped;
        ASSERT_TRUE(tree.Compute());
        CBatchedLeafNode* pNode = tree.Node();
        EXPECT_EQ(pNode->CountBatchedLeaves() > 0, c.m_bAny) << c.m_fSeason;
        for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
            for (const SPlacement& rPlacement : rBatch.m_vPlacements)
            {
                // A season above 1 counts as 1: past the drop time, not past the ground duration.
                EXPECT_EQ(rPlacement.m_bBatchFlag2 != 0, c.m_bFallen) << c.m_fSeason;
                EXPECT_LE(rPlacement.m_fBatchValue, 1.0f);
            }
        if (!c.m_bFallen || !c.m_bAny)
            continue;
        // Each fallen leaf rests its lowest vertex on the ground plane.
        SBatchedLeafSet* pSet = tree.FirstBuiltSet();
        ASSERT_NE(pSet, nullptr);
        const CSkin& rSkin = pSet->m_sFrontSkin;
        const uint32_t n = rSkin.m_uiNumVertices / static_cast<uint32_t>(pSet->m_nBuilt);
        for (int32_t nLeaf = 0; nLeaf < pSet->m_nBuilt; ++nLeaf)
        {
            float fLowest = FLT_MAX;
            for (uint32_t i = 0; i < n; ++i)
                fLowest =
                    std::min(fLowest, rSkin.m_pVertices[static_cast<uint32_t>(nLeaf) * n + i].m_vPosition.z);
            EXPECT_NEAR(fLowest, 0.0f, 1e-3f) << nLeaf;
        }
    }
}

TEST(BatchedLeafCompute, FlippedLeavesAreWoundTheOtherWayTheSameOnEveryRebuild)
{
    SBatchedModel tree(6, 20);
    SBatchedModel::SetBool(tree.pLeaves, "Leaves:Flip", true);
    ASSERT_TRUE(tree.Compute());
    const std::vector<uint32_t>& vMesh = tree.model.m_sLeafMeshUp.m_vLods[0].m_vIndices;
    const uint32_t nVertices = static_cast<uint32_t>(tree.model.m_sLeafMeshUp.m_vLods[0].m_vVertices.size());
    ASSERT_EQ(vMesh.size() % 3, 0u);
    const uint32_t T = static_cast<uint32_t>(vMesh.size());
    // Per leaf in skin order: whether its triangles are the mesh's with two corners swapped.
    auto Mirrored = [&]()
    {
        std::vector<bool> vMirrored;
        for (const SBatchedLeafBatch& rBatch : tree.Node()->m_vBatches)
            for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            {
                const CSkin& rSkin = pSet->m_sFrontSkin;
                EXPECT_EQ(rSkin.m_uiNumIndices, T * static_cast<uint32_t>(pSet->m_nBuilt));
                for (int32_t i = 0; i < pSet->m_nBuilt; ++i)
                {
                    const uint32_t* p = rSkin.m_pIndices + static_cast<uint32_t>(i) * T;
                    const uint32_t uiBase = static_cast<uint32_t>(i) * nVertices;
                    bool bSame = true;
                    bool bSwapped = true;
                    for (uint32_t j = 0; j < T; j += 3)
                    {
                        bSame = bSame && p[j] == vMesh[j] + uiBase && p[j + 1] == vMesh[j + 1] + uiBase &&
                                p[j + 2] == vMesh[j + 2] + uiBase;
                        bSwapped = bSwapped && p[j] == vMesh[j] + uiBase &&
                                   p[j + 1] == vMesh[j + 2] + uiBase && p[j + 2] == vMesh[j + 1] + uiBase;
                    }
                    EXPECT_TRUE(bSame != bSwapped) << i;
                    vMirrored.push_back(bSwapped);
                }
            }
        return vMirrored;
    };
    const std::vector<bool> vFirst = Mirrored();
    ASSERT_GE(vFirst.size(), 50u);
    const size_t nMirrored = static_cast<size_t>(std::count(vFirst.begin(), vFirst.end(), true));
    EXPECT_GT(nMirrored, vFirst.size() / 4);
    EXPECT_LT(nMirrored, 3 * vFirst.size() / 4);
    ASSERT_TRUE(tree.Compute());
    EXPECT_EQ(Mirrored(), vFirst);

    // Without "Leaves:Flip" no leaf is wound the other way.
    SBatchedModel::SetBool(tree.pLeaves, "Leaves:Flip", false);
    ASSERT_TRUE(tree.Compute());
    const std::vector<bool> vNone = Mirrored();
    EXPECT_EQ(std::count(vNone.begin(), vNone.end(), true), 0);
}

TEST(BatchedLeafCompute, MaterialSetMembersAreChosenByTheirWeights)
{
    SBatchedModel tree(20, 60);
    CAssets* pAssets = tree.model.GetAssets();
    pAssets->AddMaterial("Light", 5);
    pAssets->AddMaterial("Dark", 6);
    pAssets->AddMaterial("Mixed", 9);
    pAssets->GetMaterial(9)->m_bIsGroup = true;
    pAssets->GetMaterial(9)->m_vMembers = {CAssets::SMaterialMember{5, 1.0f},
                                           CAssets::SMaterialMember{6, 3.0f}};
    ASSERT_TRUE(tree.Compute());
    tree.Node()->ApplyBatchedLeafSecondSetting(tree.pLeaves->GetDerivedProperties(), 0, 9);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    ASSERT_EQ(pNode->m_vLeafTypes.size(), 2u);
    EXPECT_EQ(pNode->m_vLeafTypes[0].m_nMaterialId, 5);
    EXPECT_EQ(pNode->m_vLeafTypes[1].m_nMaterialId, 6);
    EXPECT_EQ(pNode->m_vLeafTypes[0].m_nMeshId, -3);
    int32_t anBuilt[2] = {0, 0};
    for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
        for (size_t t = 0; t < 2; ++t)
            anBuilt[t] += rBatch.m_vLeafSets[t]->m_nBuilt;
    ASSERT_GT(anBuilt[0] + anBuilt[1], 800);
    const float fShare = static_cast<float>(anBuilt[1]) / static_cast<float>(anBuilt[0] + anBuilt[1]);
    EXPECT_NEAR(fShare, 0.75f, 0.05f);
}

// A material dropped on the batched-leaf generator: the rows holding the picked material take it, and
// while the generator is shown and hangs from a parent every leaf type takes it.
TEST(BatchedLeafRows, MaterialDroppedOnTheGeneratorReachesTheLeafTypes)
{
    struct SCase
    {
        bool bHidden;
        int32_t anRows[2];
    };
    const SCase aCases[] = {{false, {8, 8}}, {true, {8, 6}}};
    for (const SCase& c : aCases)
    {
        SBatchedModel tree(4, 10);
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Light", 5);
        pAssets->AddMaterial("Dark", 6);
        pAssets->AddMaterial("Dropped", 8);
        EyeMultiProperty* pRows = tree.TypeRows();
        ASSERT_NE(pRows, nullptr);
        pRows->AddRow();
        ASSERT_EQ(pRows->GetRowCount(), 2u);
        auto MaterialCell = [pRows](size_t nRow) -> EyeProperty*
        {
            for (EyeProperty* pCell : pRows->GetRow(static_cast<int>(nRow)))
            {
                const std::string strName = pCell != nullptr ? pCell->GetName() : std::string();
                if (strName.size() >= 9 && strName.compare(strName.size() - 9, 9, ":Material") == 0)
                    return pCell;
            }
            return nullptr;
        };
        ASSERT_NE(MaterialCell(0), nullptr);
        ASSERT_NE(MaterialCell(1), nullptr);
        MaterialCell(0)->SetInt(5);
        MaterialCell(1)->SetInt(6);
        tree.pLeaves->EyePropertyContainer::Update();
        ASSERT_TRUE(tree.Compute());
        ASSERT_NE(tree.Node(), nullptr);
        tree.pLeaves->SetHidden(c.bHidden);
        tree.model.DropMaterialOnBatchedLeaves(tree.pLeaves, 5, 8, CBatchedLeafNode::eType);
        for (size_t nRow = 0; nRow < 2; ++nRow)
            EXPECT_EQ(MaterialCell(nRow)->GetInt(), c.anRows[nRow]) << c.bHidden << " row " << nRow;
        if (!c.bHidden)
        {
            ASSERT_TRUE(tree.Compute());
            ASSERT_FALSE(tree.Node()->m_vLeafTypes.empty());
            for (const SBatchedLeafType& rType : tree.Node()->m_vLeafTypes)
                EXPECT_EQ(rType.m_nMaterialId, 8);
        }
    }
}

TEST(BatchedLeafCompute, MeshLevelFollowsTheResolutionCurve)
{
    SBatchedModel tree(1, 1);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    EyeBezierSpline& rCurve =
        SBatchedModel::Curve(tree.pLeaves, "Leaves:Resolution:Mesh LOD")->GetProfileSpline();
    const struct
    {
        float m_fValue;
        int32_t m_nLevel;
        int32_t m_nWithFallback;
    } aCases[] = {{1.0f, 0, 0}, {0.75f, 1, 1}, {0.5f, 1, 1}, {0.25f, 2, 2}, {0.0f, 2, -2}};
    for (const auto& c : aCases)
    {
        rCurve.Clear();
        rCurve.AddControlPoint(EyeVec2(0.0f, c.m_fValue), EyeVec2(1.0f, 0.0f), 0.0f);
        rCurve.AddControlPoint(EyeVec2(1.0f, c.m_fValue), EyeVec2(1.0f, 0.0f), 0.0f);
        EXPECT_EQ(pNode->GetMeshLodChoice(false), c.m_nLevel) << c.m_fValue;
        EXPECT_EQ(pNode->GetMeshLodChoice(true), c.m_nWithFallback) << c.m_fValue;
    }
}

TEST(BatchedLeafMessages, NoMaterialForTheSeasonAndEmptyMeshes)
{
    // No leaf type at all: message 85, no leaves.
    {
        SBatchedModel tree(3, 4);
        EyeMultiProperty* pRows = tree.TypeRows();
        ASSERT_NE(pRows, nullptr);
        while (pRows->GetRowCount() > 0)
            pRows->RemoveRow(-1);
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(tree.Node()->CountBatchedLeaves(), 0);
        EXPECT_TRUE(BranchTest::HasMessage(tree.pLeaves, tree.Node(), 85));
    }
    // A material whose season curve is 0 at the current season: message 85 too; where the curve is
    // positive every placement gets a leaf.
    for (const float fCurve : {0.0f, 1.0f})
    {
        SBatchedModel tree(3, 4);
        tree.model.GetAssets()->AddMaterial("Autumn", 5);
        EyeBezierSpline& rSeason = tree.model.GetAssets()->GetMaterial(5)->m_cSeasonCurve;
        rSeason.Clear();
        rSeason.AddControlPoint(EyeVec2(0.0f, fCurve), EyeVec2(1.0f, 0.0f), 0.0f);
        rSeason.AddControlPoint(EyeVec2(1.0f, fCurve), EyeVec2(1.0f, 0.0f), 0.0f);
        ASSERT_TRUE(tree.Compute());
        tree.Node()->ApplyBatchedLeafSecondSetting(tree.pLeaves->GetDerivedProperties(), 0, 5);
        ASSERT_TRUE(tree.Compute());
        ASSERT_EQ(tree.Node()->m_vLeafTypes.size(), 1u);
        EXPECT_EQ(tree.Node()->m_vLeafTypes[0].m_nMaterialId, 5);
        const bool bNone = fCurve == 0.0f;
        EXPECT_EQ(tree.Node()->CountBatchedLeaves() == 0, bNone) << fCurve;
        EXPECT_EQ(BranchTest::HasMessage(tree.pLeaves, tree.Node(), 85), bNone) << fCurve;
    }
    // A mesh level without vertices: message 105 and no leaves of that type.
    {
        SBatchedModel tree(3, 4);
        ASSERT_FALSE(tree.model.m_sLeafMeshUp.m_vLods.empty());
        for (SMeshData& rLevel : tree.model.m_sLeafMeshUp.m_vLods)
            rLevel.m_vVertices.clear();
        ASSERT_TRUE(tree.Compute());
        EXPECT_EQ(tree.Node()->CountBatchedLeaves(), 0);
        EXPECT_TRUE(BranchTest::HasMessage(tree.pLeaves, tree.Node(), 105));
        EXPECT_FALSE(BranchTest::HasMessage(tree.pLeaves, tree.Node(), 85));
    }
}

TEST(BatchedLeafCollision, OneItemPerLeafGroupedByBranch)
{
    SBatchedModel tree(5, 6);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    const uint32_t nPerLeaf = static_cast<uint32_t>(tree.model.m_sLeafMeshUp.m_vLods[0].m_vIndices.size());
    ASSERT_GT(nPerLeaf, 0u);

    SLeafCollisionContext sContext;
    pNode->ComputeLeafCollision(&sContext);
    size_t nItems = 0;
    for (const auto& rGroup : sContext.m_mapGroups)
        for (const SLeafCollisionItem& rItem : rGroup.second.m_vItems)
        {
            ++nItems;
            EXPECT_EQ(rItem.m_nIndexCount, static_cast<int32_t>(nPerLeaf));
            EXPECT_EQ(rItem.m_nFirstIndex % static_cast<int32_t>(nPerLeaf), 0);
            ASSERT_NE(rItem.m_pOwner, nullptr);
            // The group key is the start of the branch the leaf grows on.
            ASSERT_NE(rItem.m_pOwner->GetParentNode(), nullptr);
            EXPECT_EQ(rGroup.first, rItem.m_pOwner->GetParentNode()->GetStartPosition());
            EXPECT_TRUE(rItem.m_sBounds.IsValid());
            EXPECT_GT(rItem.m_fRadius, 0.0f);
        }
    EXPECT_EQ(nItems, static_cast<size_t>(pNode->CountBatchedLeaves()));

    // Restoring puts back the rest positions a previous pass moved.
    SBatchedLeafSet* pSet = tree.FirstBuiltSet();
    ASSERT_NE(pSet, nullptr);
    const EyeVec3 vRest = pSet->m_sFrontSkin.m_pVertices[0].m_vPosition;
    pSet->m_sFrontSkin.m_pVertices[0].m_vPosition += EyeVec3(0.0f, 0.0f, 5.0f);
    SLeafCollisionContext sAgain;
    sAgain.m_bRestore = true;
    pNode->ComputeLeafCollision(&sAgain);
    EXPECT_EQ(pSet->m_sFrontSkin.m_pVertices[0].m_vPosition, vRest);

    // "Nothing" gives no items.
    SBatchedModel::SetInt(tree.pLeaves, "Collision:Style", 3);
    SLeafCollisionContext sNone;
    pNode->ComputeLeafCollision(&sNone);
    EXPECT_TRUE(sNone.m_mapGroups.empty());
}

// A leaf the collision pass removed (collapsed in the shared skin) leaves the instance records and the
// export; the others stay.
TEST(BatchedLeafCollision, CulledLeavesLeaveInstanceRecordsAndExport)
{
    SBatchedModel tree(5, 6);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    auto CountInstances = [pNode]()
    {
        std::map<std::string, std::vector<std::vector<float>>> mapInstances;
        pNode->CollectInstancesByMaterial(mapInstances);
        size_t n = 0;
        for (const auto& rEntry : mapInstances)
            n += rEntry.second.size();
        return n;
    };
    auto CountExported = [&tree, pNode]()
    {
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        pNode->CollectExportBatches(&cContext);
        return cContext.m_vBatches.size();
    };
    const size_t nLeaves = static_cast<size_t>(pNode->CountBatchedLeaves());
    ASSERT_GT(nLeaves, 2u);
    EXPECT_EQ(CountInstances(), nLeaves);
    const size_t nExported = CountExported();
    ASSERT_GT(nExported, 0u);

    SLeafCollisionContext sContext;
    pNode->ComputeLeafCollision(&sContext);
    ASSERT_FALSE(sContext.m_mapGroups.empty());
    sContext.m_mapGroups.begin()->second.m_vItems.front().m_bCulledAcrossGroups = 1;
    int32_t nLeafFaces = 0, nFrondFaces = 0;
    CLeafCollisionCancel cNever;
    ApplyLeafCollision(sContext, nLeafFaces, nFrondFaces, cNever);
    EXPECT_EQ(nLeafFaces, static_cast<int32_t>(tree.model.m_sLeafMeshUp.m_vLods[0].m_vIndices.size() / 3));
    EXPECT_EQ(CountInstances(), nLeaves - 1);
    EXPECT_EQ(CountExported(), nExported - nExported / nLeaves);
}

TEST(BatchedLeafRows, WindRowsFollowTheWindModeAndDependentRowsLock)
{
    SBatchedModel tree(1, 1);
    CNode* pTemplate = tree.pLeaves->GetTemplateNode();
    const TGeneratorProperties& vProperties = tree.pLeaves->GetDerivedProperties();
    auto Shown = [&](int32_t nRecord)
    {
        return pTemplate->IsGeneratorPropertyVisible(vProperties[static_cast<size_t>(nRecord)], vProperties,
                                                     true);
    };
    const struct
    {
        int m_nMode;
        std::vector<int32_t> m_vShown;
    } aCases[] = {
        {6, {CBatchedLeafNode::eWindGamesWeight, CBatchedLeafNode::eWindGamesCross}},
        {7,
         {CBatchedLeafNode::eWindVfxWeight, CBatchedLeafNode::eWindVfxCross,
          CBatchedLeafNode::eWindVfxGroup}},
        {8, {CBatchedLeafNode::eWindLumberyardWeight, CBatchedLeafNode::eWindLumberyardCross}},
        {9, {CBatchedLeafNode::eWindLegacyWeight, CBatchedLeafNode::eWindLegacyCross}},
        {2, {CBatchedLeafNode::eWindLegacyWeight, CBatchedLeafNode::eWindLegacyCross}},
    };
    for (const auto& c : aCases)
    {
        tree.m_cApp.m_nWindMode = c.m_nMode;
        for (int32_t r = CBatchedLeafNode::eWindVfxWeight; r <= CBatchedLeafNode::eWindLumberyardCross; ++r)
            EXPECT_EQ(Shown(r), std::count(c.m_vShown.begin(), c.m_vShown.end(), r) == 1)
                << "mode " << c.m_nMode << " record " << r;
        for (int32_t r : {CBatchedLeafNode::eWindScalar, CBatchedLeafNode::eWindGroup,
                          CBatchedLeafNode::eMeshLod, CBatchedLeafNode::eSizeIncrease})
            EXPECT_FALSE(Shown(r)) << r;
    }
    // Vertex colours off: their rows are hidden.
    tree.model.m_bComputeVertexColors = false;
    EXPECT_FALSE(Shown(CBatchedLeafNode::eColorRedValue));
    tree.model.m_bComputeVertexColors = true;
    EXPECT_TRUE(Shown(CBatchedLeafNode::eColorRedValue));

    // "Keep failed welds" only with "Weld"; "Initial orientation" only without "Flip".
    EyeProperty* pKeep = vProperties[CBatchedLeafNode::eKeepFailedWelds];
    EyeProperty* pInitial = vProperties[CBatchedLeafNode::eInitialOrientation];
    for (const bool bOn : {false, true})
    {
        vProperties[CBatchedLeafNode::eWeld]->SetBool(bOn);
        vProperties[CBatchedLeafNode::eFlip]->SetBool(bOn);
        EXPECT_TRUE(Shown(CBatchedLeafNode::eKeepFailedWelds));
        EXPECT_TRUE(Shown(CBatchedLeafNode::eInitialOrientation));
        EXPECT_EQ(pKeep->m_bEditable != 0, bOn);
        EXPECT_EQ(pInitial->m_bEditable != 0, !bOn);
    }

    // Tabs.
    std::vector<SPropertyTab> vTabs;
    pTemplate->GetPropertyTabs(vTabs, &vProperties);
    ASSERT_EQ(vTabs.size(), 8u);
    EXPECT_EQ(vTabs[1].m_strFilter, "Leaves:|Lighting:|Deformation:");
    EXPECT_EQ(vTabs[4].m_strTabName, "Material");
}

TEST(BatchedLeafRows, WindWizardAndOlderWindRows)
{
    SBatchedModel tree(1, 1);
    CNode* pTemplate = tree.pLeaves->GetTemplateNode();
    const TGeneratorProperties& vProperties = tree.pLeaves->GetDerivedProperties();
    CSplineProperty* pWeight = static_cast<CSplineProperty*>(vProperties[CBatchedLeafNode::eWindVfxWeight]);
    EyeProperty* pGroup = vProperties[CBatchedLeafNode::eWindVfxGroup];

    // Outside the visual-effects mode nothing changes.
    tree.m_cApp.m_nWindMode = 6;
    pTemplate->ApplyWindMode(vProperties, 1, false);
    EXPECT_EQ(pGroup->GetInt(), 0);
    // Choices 0 and 1 set the group; 2 zeroes the weight and keeps the group.
    tree.m_cApp.m_nWindMode = 7;
    pTemplate->ApplyWindMode(vProperties, 1, false);
    EXPECT_EQ(pGroup->GetInt(), 1);
    EXPECT_FLOAT_EQ(EvaluateCurve(pWeight->m_pProfileCurve, 0.0f), 1.0f);
    pTemplate->ApplyWindMode(vProperties, 0, false);
    EXPECT_EQ(pGroup->GetInt(), 0);
    EXPECT_NEAR(EvaluateCurve(pWeight->m_pProfileCurve, 0.0f), 0.8f, 1e-4f);
    pTemplate->ApplyWindMode(vProperties, 2, false);
    EXPECT_EQ(pGroup->GetInt(), 0);
    EXPECT_FLOAT_EQ(pWeight->m_fValue, 0.0f);

    // Older files: the single wind rows are copied into every mode's rows.
    static_cast<CSplineProperty*>(vProperties[CBatchedLeafNode::eWindScalar])->SetValue(0.25f);
    vProperties[CBatchedLeafNode::eWindGroup]->SetInt(1);
    pTemplate->ConfigureGeneratorProperties(tree.pLeaves);
    for (int32_t r : {CBatchedLeafNode::eWindVfxWeight, CBatchedLeafNode::eWindGamesWeight,
                      CBatchedLeafNode::eWindLegacyWeight, CBatchedLeafNode::eWindLumberyardWeight})
        EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(vProperties[static_cast<size_t>(r)])->m_fValue, 0.25f)
            << r;
    EXPECT_EQ(pGroup->GetInt(), 1);
}

TEST(BatchedLeafRows, ResettingTheLightmapScalarsClearsTheNodeRowToo)
{
    SBatchedModel tree(2, 3);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    ASSERT_NE(pNode, nullptr);
    // The node carries an edit of "Lightmap:Weight"; its row shows it once the rows exist.
    pNode->m_vEdits.emplace_back();
    pNode->m_vEdits.back().SetOffsetFloat(0.5f);
    pNode->m_aNodeValues[CBatchedLeafNode::eLightmapWeight].m_nEditIndex =
        static_cast<int16_t>(pNode->m_vEdits.size() - 1);
    pNode->RefreshNodeProperties();
    const SPropertyRecord& rRecord = pNode->GetPropertyRecords()[CBatchedLeafNode::eLightmapWeight];
    ASSERT_GE(rRecord.m_nNodePropertyIndex, 0);
    EyeProperty* pRow = pNode->GetProperty(static_cast<size_t>(rRecord.m_nNodePropertyIndex));
    ASSERT_NE(pRow, nullptr);
    ASSERT_FLOAT_EQ(pRow->GetReal(), 0.5f);

    pNode->ResetLightmapScalars();
    EXPECT_TRUE(pNode->m_aNodeValues[CBatchedLeafNode::eLightmapWeight].IsUnedited());
    EXPECT_FLOAT_EQ(pRow->GetReal(), 0.0f);
}

TEST(BatchedLeafExport, OnlyTheFullDetailLevelCarriesTheLeavesInTheVisibleWindGroup)
{
    SBatchedModel tree(4, 5);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    const int32_t nLeaves = pNode->CountBatchedLeaves();
    ASSERT_GT(nLeaves, 0);
    // The user's group choice is the visible visual-effects row; the plain row stays at its default.
    SBatchedModel::SetInt(tree.pLeaves, "Wind:VFX:Group", 1);

    const struct
    {
        int m_nLod;
        size_t m_nBatches;
    } aCases[] = {{0, static_cast<size_t>(nLeaves)}, {1, 0}, {2, 0}};
    const int nCallsBefore = tree.m_cApp.m_nMultithreadingCalls;
    for (const auto& c : aCases)
    {
        SExportOptions sOptions;
        sOptions.m_nCurrentLod = c.m_nLod;
        CExportContext cContext(&tree.model, sOptions);
        pNode->CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), c.m_nBatches) << "level " << c.m_nLod;
        // Each leaf is numbered by its place in the build's item list, so every leaf has its own
        // hierarchy key.
        for (size_t i = 0; i < cContext.m_vBatches.size(); ++i)
            EXPECT_EQ(cContext.m_vBatches[i].m_nPart, static_cast<int32_t>(i)) << i;
        for (const SExportBatch& b : cContext.m_vBatches)
        {
            EXPECT_EQ(b.m_eGeometryType, eExportLeaves);
            EXPECT_EQ(b.m_bWindLeaf2, 1);
            ASSERT_NE(b.m_pSkin, nullptr);
            EXPECT_EQ(b.m_nEndTriangleIndex - b.m_nFirstTriangleIndex,
                      static_cast<int32_t>(tree.model.m_sLeafMeshUp.m_vLods[0].m_vIndices.size()));
        }
    }
    // With a back material every leaf is sent twice, front then back; both halves keep the leaf's number.
    for (SBatchedLeafType& rType : pNode->m_vLeafTypes)
        rType.m_nBackMaterialId = 7;
    {
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        pNode->CollectExportBatches(&cContext);
        ASSERT_EQ(cContext.m_vBatches.size(), 2 * static_cast<size_t>(nLeaves));
        for (size_t i = 0; i < static_cast<size_t>(nLeaves); ++i)
        {
            const SExportBatch& rFront = cContext.m_vBatches[2 * i];
            const SExportBatch& rBack = cContext.m_vBatches[2 * i + 1];
            EXPECT_EQ(rFront.m_nPart, static_cast<int32_t>(i)) << i;
            EXPECT_EQ(rBack.m_nPart, static_cast<int32_t>(i)) << i;
            EXPECT_EQ(rBack.m_nMaterial, 7) << i;
            EXPECT_NE(rBack.m_pSkin, rFront.m_pSkin) << i;
        }
    }
    // The export rebuilds count afresh: the leaf count shown stays the same.
    EXPECT_EQ(pNode->CountBatchedLeaves(), nLeaves);
    // The export rebuild leaves the program's multithreading setting alone.
    EXPECT_EQ(tree.m_cApp.m_nMultithreadingCalls, nCallsBefore);
}

// The batches a leaf lands in follow the thread count, the export does not: at every thread count the
// export sends the same leaves in the order one thread gives them (each with its number, branch, place,
// frame, size and the vertices of its triangles), and the instance records list them in that order.
TEST(BatchedLeafExport, LeavesGoOutInTheSameOrderAtEveryThreadCount)
{
    struct SExported
    {
        std::vector<std::vector<uint32_t>> m_vLeaves;
        std::map<std::string, std::vector<std::vector<float>>> m_mapInstances;
    };
    auto Export = [](int nThreads)
    {
        SThreadCount cThreads(nThreads);
        SBatchedModel tree(20, 6);
        SExported sResult;
        if (!tree.Compute())
            return sResult;
        CBatchedLeafNode* pNode = tree.Node();
        const std::vector<CNode*>& vParents = tree.pBranches->GetNodes();
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        pNode->CollectExportBatches(&cContext);
        for (const SExportBatch& b : cContext.m_vBatches)
        {
            const uint32_t uiParent = static_cast<uint32_t>(
                std::find(vParents.begin(), vParents.end(), b.m_pHierarchyParent) - vParents.begin());
            std::vector<uint32_t> vWords = {static_cast<uint32_t>(b.m_nPart), uiParent};
            const float afValues[] = {b.m_vLeafPosition.x,     b.m_vLeafPosition.y,
                                      b.m_vLeafPosition.z,     b.m_vLeafRotationAxis.x,
                                      b.m_vLeafRotationAxis.y, b.m_vLeafRotationAxis.z,
                                      b.m_fLeafRotationAngle,  b.m_fScale};
            for (float f : afValues)
            {
                uint32_t uiWord = 0;
                std::memcpy(&uiWord, &f, sizeof(f));
                vWords.push_back(uiWord);
            }
            for (int32_t k = b.m_nFirstTriangleIndex; k < b.m_nEndTriangleIndex; ++k)
            {
                const SSkinVertex& rVertex = b.m_pSkin->m_pVertices[b.m_pSkin->m_pIndices[k]];
                const size_t uiAt = vWords.size();
                vWords.resize(uiAt + sizeof(SSkinVertex) / 4);
                std::memcpy(vWords.data() + uiAt, &rVertex, sizeof(SSkinVertex));
            }
            sResult.m_vLeaves.push_back(vWords);
        }
        pNode->CollectInstancesByMaterial(sResult.m_mapInstances);
        return sResult;
    };
    const SExported sOne = Export(1);
    ASSERT_GT(sOne.m_vLeaves.size(), 24u);
    ASSERT_FALSE(sOne.m_mapInstances.empty());
    for (int nThreads : {2, 3, 5, 8})
    {
        const SExported sMany = Export(nThreads);
        EXPECT_TRUE(sMany.m_mapInstances == sOne.m_mapInstances) << nThreads << " threads";
        ASSERT_EQ(sMany.m_vLeaves.size(), sOne.m_vLeaves.size()) << nThreads << " threads";
        for (size_t i = 0; i < sOne.m_vLeaves.size(); ++i)
            ASSERT_TRUE(sMany.m_vLeaves[i] == sOne.m_vLeaves[i]) << nThreads << " threads, leaf " << i;
    }
}

TEST(BatchedLeafExport, LeavesCarryTheBoneOfTheBranchAtTheirPlace)
{
    SBatchedModel tree(4, 12);
    SBatchedModel::SetCurve(tree.pBranches, "Physics:Bones", 3.0f);
    ASSERT_TRUE(tree.Compute());
    tree.model.RebuildSkeleton();
    CBatchedLeafNode* pNode = tree.Node();
    ASSERT_GT(pNode->CountBatchedLeaves(), 0);

    // The bone a leaf at a place along a branch hangs from: the last one starting at or before it.
    auto BoneAtPlace = [](CBranchNode* pBranch, float fPlace) -> int32_t
    {
        int32_t nId = 0;
        float fStart = pBranch->m_sLod0.m_vSpine.front().m_fPercent;
        for (const SBone& rBone : pBranch->m_sLod0.m_vBones)
        {
            if (fStart > fPlace)
                break;
            nId = rBone.m_nId;
            fStart = rBone.m_fEndParameter;
        }
        return nId;
    };
    // Every placement's expected id, looked up by the branch and the leaf's anchor on it.
    std::map<const CNode*, std::set<int32_t>> mapAllowed;
    for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
        for (const SPlacement& rPlacement : rBatch.m_vPlacements)
            if (!rPlacement.m_bRejected)
            {
                CBranchNode* pBranch = dynamic_cast<CBranchNode*>(rPlacement.m_pParentNode);
                ASSERT_NE(pBranch, nullptr);
                ASSERT_GE(pBranch->m_sLod0.m_vBones.size(), 2u);
                mapAllowed[pBranch].insert(BoneAtPlace(pBranch, rPlacement.m_fAbsolutePercent));
            }

    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    pNode->CollectExportBatches(&cContext);
    ASSERT_FALSE(cContext.m_vBatches.empty());
    std::map<const CNode*, std::set<uint32_t>> mapSeen;
    for (const SExportBatch& b : cContext.m_vBatches)
    {
        ASSERT_NE(b.m_pSkin, nullptr);
        ASSERT_NE(b.m_pHierarchyParent, nullptr);
        const std::set<int32_t>& rAllowed = mapAllowed[b.m_pHierarchyParent];
        // Every vertex of the leaf carries one id, a bone of the leaf's own branch at a leaf's place.
        const uint32_t uiFirst = b.m_pSkin->m_pIndices[b.m_nFirstTriangleIndex];
        const uint32_t uiId = b.m_pSkin->m_pVertexExtras[uiFirst].m_uiBoneId;
        EXPECT_NE(uiId, 0u);
        EXPECT_EQ(rAllowed.count(static_cast<int32_t>(uiId)), 1u) << uiId;
        for (int32_t k = b.m_nFirstTriangleIndex; k < b.m_nEndTriangleIndex; ++k)
            EXPECT_EQ(b.m_pSkin->m_pVertexExtras[b.m_pSkin->m_pIndices[k]].m_uiBoneId, uiId) << k;
        mapSeen[b.m_pHierarchyParent].insert(uiId);
    }
    // The leaves spread along a branch reach more than one of its bones.
    size_t nMost = 0;
    for (const auto& rEntry : mapSeen)
        nMost = std::max(nMost, rEntry.second.size());
    EXPECT_GE(nMost, 2u);
}

TEST(BatchedLeafExport, ExportKeepsCollisionDisplacementAndRemovedLeaves)
{
    SBatchedModel tree(4, 5);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    SBatchedLeafSet* pSet = tree.FirstBuiltSet();
    ASSERT_NE(pSet, nullptr);
    ASSERT_GE(pSet->m_nBuilt, 2);
    CSkin& rSkin = pSet->m_sFrontSkin;
    const uint32_t n = rSkin.m_uiNumVertices / static_cast<uint32_t>(pSet->m_nBuilt);
    // The collision pass moved the first leaf up and removed the second one.
    const EyeVec3 vMove(0.0f, 0.0f, 0.5f);
    std::vector<EyeVec3> vMoved;
    for (uint32_t i = 0; i < n; ++i)
    {
        rSkin.m_pVertices[i].m_vPosition += vMove;
        vMoved.push_back(rSkin.m_pVertices[i].m_vPosition);
    }
    for (uint32_t i = n; i < 2 * n; ++i)
    {
        // The removed leaf carries wind data the export must not keep.
        ASSERT_NE(rSkin.m_pVertices[i].m_vWindExtraXY, EyeVec2()) << i;
        rSkin.m_pVertices[i].m_vNormal = EyeVec3();
    }
    const int32_t nLeaves = pNode->CountBatchedLeaves();

    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    pNode->CollectExportBatches(&cContext);
    EXPECT_EQ(cContext.m_vBatches.size(), static_cast<size_t>(nLeaves - 1));
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_EQ(rSkin.m_pVertices[i].m_vPosition, vMoved[i]) << i;
    // The removed leaf is collapsed: no position, frame, wind weight and direction, or fourth anchor value.
    for (uint32_t i = n; i < 2 * n; ++i)
    {
        const SSkinVertex& rV = rSkin.m_pVertices[i];
        EXPECT_EQ(rV.m_vPosition, EyeVec3()) << i;
        EXPECT_EQ(rV.m_vNormal, EyeVec3()) << i;
        EXPECT_EQ(rV.m_vTangent, EyeVec3()) << i;
        EXPECT_EQ(rV.m_vWindExtraXY, EyeVec2()) << i;
        EXPECT_EQ(rV.m_fWindExtraZ, 0.0f) << i;
    }
    for (const SExportBatch& b : cContext.m_vBatches)
        if (b.m_pSkin == &rSkin)
        {
            EXPECT_NE(b.m_nFirstTriangleIndex,
                      static_cast<int32_t>(tree.model.m_sLeafMeshUp.m_vLods[0].m_vIndices.size()));
        }
}

using BatchedLeafPick = CGLTest;

TEST_F(BatchedLeafPick, PickIdsMapBackToTheMaterialsWithKindFour)
{
    SBatchedModel tree(2, 3);
    tree.model.GetAssets()->AddMaterial("Leaf", 5);
    tree.model.GetAssets()->AddMaterial("Leaf back", 7);
    tree.model.GetAssets()->GetMaterial(5)->m_nBackMaterialID = 7;
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    pNode->ApplyBatchedLeafSecondSetting(tree.pLeaves->GetDerivedProperties(), 0, 5);
    ASSERT_TRUE(tree.Compute());
    pNode->ComputeBatchedLeaves();
    SBatchedLeafSet* pSet = tree.FirstBuiltSet();
    ASSERT_NE(pSet, nullptr);
    ASSERT_GT(pSet->m_sBackSkin.m_uiNumVertices, 0u);

    tree.model.m_uiDrawFlags |= 2u;
    int32_t nCounter = 100;
    pNode->DrawBatchedLeaves(eBatchPassPick, nCounter);
    EXPECT_EQ(pSet->m_nFrontPickId, 100);
    EXPECT_EQ(pSet->m_nBackPickId, 101);
    const struct
    {
        int32_t m_nPick;
        int32_t m_nMaterial;
    } aCases[] = {{100, 5}, {101, 7}};
    for (const auto& c : aCases)
    {
        int32_t nMaterial = -1;
        int32_t nKind = -1;
        ASSERT_TRUE(pNode->FindBatchedLeaf(c.m_nPick, nMaterial, nKind));
        EXPECT_EQ(nMaterial, c.m_nMaterial);
        EXPECT_EQ(nKind, 4);
    }
    int32_t nMaterial = -1;
    int32_t nKind = -1;
    EXPECT_FALSE(pNode->FindBatchedLeaf(nCounter, nMaterial, nKind));

    // The render pass of a selected generator with its vertex-frame and anchor overlays draws cleanly.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    tree.pLeaves->SetSelected(true);
    tree.model.m_uiDrawFlags |= 0x180u;
    int32_t nRenderCounter = 0;
    pNode->DrawBatchedLeaves(eBatchPassRender, nRenderCounter);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(nRenderCounter, 0);
    EXPECT_EQ(nCounter - 100,
              2 * std::count_if(pNode->m_vBatches.begin(), pNode->m_vBatches.end(),
                                [](const SBatchedLeafBatch& b) { return b.m_vLeafSets[0]->m_nBuilt > 0; }));
}

TEST_F(BatchedLeafPick, StatisticsCountTheLeafTrianglesInTheChosenWindGroup)
{
    SBatchedModel tree(3, 8);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    pNode->ComputeBatchedLeaves();
    int32_t nTriangles = 0;
    EyeBounds cLeaves;
    for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
        {
            nTriangles += static_cast<int32_t>(pSet->m_sFrontSkin.m_uiNumIndices / 3);
            if (pSet->m_sBounds.IsValid())
                cLeaves.Include(pSet->m_sBounds);
        }
    ASSERT_GT(nTriangles, 0);

    const struct
    {
        int32_t m_nGroup;
        int32_t m_nKind;
        bool m_bSelected;
    } aCases[] = {{0, 8, false}, {1, 10, true}};
    for (const auto& c : aCases)
    {
        SBatchedModel::SetInt(tree.pLeaves, "Wind:VFX:Group", c.m_nGroup);
        tree.pLeaves->SetSelected(c.m_bSelected);
        SGeometryStatistics sModel;
        SGeometryStatistics sSelection;
        EyeBounds cModelBox;
        EyeBounds cSelectionBox;
        SBatchedLeafStatistics sRecord{&sModel, &sSelection, &cModelBox, &cSelectionBox};
        pNode->CollectBatchedLeafGeometry(&sRecord);
        EXPECT_EQ(sModel.m_anPrimitives[c.m_nKind], nTriangles) << c.m_nGroup;
        EXPECT_EQ(sModel.m_anPrimitives[18 - c.m_nKind], 0) << c.m_nGroup;
        EXPECT_EQ(sModel.m_anPrimitiveModes[c.m_nKind], 4);
        EXPECT_EQ(sSelection.m_anPrimitives[c.m_nKind], c.m_bSelected ? nTriangles : 0);
        ASSERT_TRUE(cModelBox.IsValid());
        EXPECT_EQ(cModelBox, cLeaves);
        EXPECT_EQ(cSelectionBox.IsValid(), c.m_bSelected);
    }
}

namespace
{
class BatchedLeafPersistence : public CTreeDocumentTestBase
{
};
} // namespace

TEST_F(BatchedLeafPersistence, TheModelFileHoldsNoBatchedLeafNodeRecord)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    CGenerator* pLeaves = AddGenerator("BatchedLeaf", pTrunk, "Leaves");
    ASSERT_NE(pLeaves, nullptr);
    static_cast<CSplineProperty*>(pLeaves->FindProperty("Generation:Frequency"))->SetValue(7.0f);
    EyeMultiProperty* pRows = GetMaterialListProperty(pLeaves, CBatchedLeafNode::eType);
    ASSERT_NE(pRows, nullptr);
    if (pRows->GetRowCount() == 0)
    {
        // The program's application makes the rows' curve cells.
        CBatchedLeafTestApp cCells;
        pRows->AddRow();
    }
    ASSERT_EQ(pRows->GetRowCount(), 1u);
    pLeaves->EyePropertyContainer::Update();
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_NE(pLeaves->m_pBatchedNode, nullptr);
    const int32_t nLeaves = pLeaves->m_pBatchedNode->CountBatchedLeaves();
    ASSERT_GT(nLeaves, 0) << static_cast<CBatchedLeafNode*>(pLeaves->m_pBatchedNode)->m_vLeafTypes.size()
                          << " types, "
                          << static_cast<CBatchedLeafNode*>(pLeaves->m_pBatchedNode)->m_vBatches.size()
                          << " batches, " << pTrunk->GetNodes().size() << " trunks";

    const std::string strPath = Path("batched.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);
    // The file names the kind by its type key, never by the name the user sees.
    EXPECT_NE(strText.find("Type=\"BatchedLeaf\""), std::string::npos);
    EXPECT_EQ(strText.find("Batched leaf\""), std::string::npos);
    // The generator names its batched node's kind and nothing more: the element is empty.
    const size_t nAt = strText.find("<Batched");
    ASSERT_NE(nAt, std::string::npos);
    const size_t nEnd = strText.find('>', nAt);
    ASSERT_NE(nEnd, std::string::npos);
    EXPECT_EQ(strText[nEnd - 1], '/') << strText.substr(nAt, 200);

    // Reopened, the leaves are generated again from the generator's properties.
    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    {
        // The rows' curve cells are made again while the file is read.
        CBatchedLeafTestApp cCells;
        ASSERT_TRUE(rCopy.Open(strPath, false));
    }
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    m_pApp->m_pDocument = m_pDocument.get();
    int32_t nReopened = -1;
    for (CGenerator* pGenerator : rCopy.m_cTreeModel.m_vGenerators)
        if (pGenerator->m_pBatchedNode != nullptr)
            nReopened = pGenerator->m_pBatchedNode->CountBatchedLeaves();
    EXPECT_EQ(nReopened, nLeaves);
}

namespace
{
// A geometry force whose mesh is the plane through O with normal N; IsNearGeometry answers as the test
// sets (every point near, or none).
class CBatchedPlaneForce : public CForceObject
{
  public:
    CBatchedPlaneForce(CTreeModel* pModel, const EyeVec3& vOrigin, const EyeVec3& vNormal)
        : CForceObject(pModel), m_vOrigin(vOrigin), m_vNormal(vNormal.Normalized())
    {
        FindProperty("Force:Type")->SetInt(6);
        FindProperty("Force:Enabled")->SetBool(true);
    }
    bool IsNearGeometry(const EyeVec3& vPoint, const EyeVec3& vDirection, float fDistance, float,
                        bool, EyeVec3& rvHit) override
    {
        // With m_bRayOnPlane: the ray's crossing of the plane within the asked distance.
        if (m_bRayOnPlane)
        {
            const float d = vDirection.Dot(m_vNormal);
            if (d == 0.0f)
                return false;
            const float t = (m_vOrigin - vPoint).Dot(m_vNormal) / d;
            if (t < 0.0f || t > fDistance)
                return false;
            rvHit = vPoint + vDirection * t;
            return true;
        }
        // Near along the ray at the share the test set of the asked distance, for asked distances
        // above the set least one.
        if (m_fNearShare < 0.0f || fDistance <= m_fLeastDistance)
            return false;
        rvHit = vPoint + vDirection * (fDistance * m_fNearShare);
        return true;
    }
    bool IntersectMeshRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, EyeVec3& rvPoint,
                          EyeVec3& rvNormal, float& rfDistance) override
    {
        const float d = vDirection.Dot(m_vNormal);
        if (d == 0.0f)
            return false;
        rfDistance = (m_vOrigin - vOrigin).Dot(m_vNormal) / d;
        if (rfDistance < 0.0f)
            return false;
        rvPoint = vOrigin + vDirection * rfDistance;
        rvNormal = m_vNormal;
        return true;
    }
    float m_fNearShare = -1.0f;
    float m_fLeastDistance = -1.0f;
    bool m_bRayOnPlane = false;

  private:
    EyeVec3 m_vOrigin;
    EyeVec3 m_vNormal;
};

// Binds the force to the generator with strength 1, switched on.
void BindBatchedForce(CGenerator* pGenerator, CForceObject* pForce)
{
    SGeneratorForce sBinding;
    sBinding.m_pOwner = pGenerator;
    sBinding.m_pForce = pForce;
    sBinding.m_strForceName = "Plane";
    sBinding.m_strPrefix = "Forces:";
    sBinding.m_pStrengthProperty = AddSplineProperty(pGenerator, "Forces:Plane");
    sBinding.m_pStrengthProperty->m_bUseEnabled = 1;
    sBinding.m_pStrengthProperty->m_bEnabled = 1;
    sBinding.m_pStrengthProperty->m_fValue = 1.0f;
    pGenerator->m_vGeneratorForces.push_back(sBinding);
}

// Every leaf's lowest vertex z, and whether the leaf is collapsed to a point.
void BatchedLeafShapes(const SBatchedModel& rTree, std::vector<float>& vLowest, int& rnCollapsed)
{
    rnCollapsed = 0;
    for (const SBatchedLeafBatch& rBatch : rTree.Node()->m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
        {
            if (pSet->m_nBuilt == 0)
                continue;
            const CSkin& rSkin = pSet->m_sFrontSkin;
            const uint32_t n = rSkin.m_uiNumVertices / static_cast<uint32_t>(pSet->m_nBuilt);
            for (int32_t nLeaf = 0; nLeaf < pSet->m_nBuilt; ++nLeaf)
            {
                const SSkinVertex* pLeaf = rSkin.m_pVertices + static_cast<uint32_t>(nLeaf) * n;
                float fLowest = FLT_MAX;
                float fSpread = 0.0f;
                for (uint32_t i = 0; i < n; ++i)
                {
                    fLowest = std::min(fLowest, pLeaf[i].m_vPosition.z);
                    fSpread = std::max(fSpread, (pLeaf[i].m_vPosition - pLeaf[0].m_vPosition).Length());
                }
                vLowest.push_back(fLowest);
                rnCollapsed += fSpread < 1e-6f ? 1 : 0;
            }
        }
}
} // namespace

// Fallen batched leaves land on the nearest geometry force along their fall (not on z = 0); a slope
// steeper than the limit, or no hit at all, drops them.
TEST(BatchedLeafForces, FallenLeavesLandOnGeometryForces)
{
    struct SCase
    {
        EyeVec3 vNormal;
        float fPlaneZ;
        bool bAny;
    };
    const SCase aCases[] = {{EyeVec3(0.0f, 0.0f, 1.0f), -2.0f, true},
                            {EyeVec3(0.9165f, 0.0f, 0.4f), -2.0f, false},
                            {EyeVec3(0.0f, 0.0f, 1.0f), 1000.0f, false}};
    for (const SCase& c : aCases)
    {
        SBatchedModel tree(4, 6);
        for (const char* szName : {"Season:Start offset", "Season:Time scale", "Season:Drop time",
                                   "Season:Fallen:Ground duration", "Season:Fallen:Spread"})
            SBatchedModel::Curve(tree.pLeaves, szName)->SetVariance(0.0f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Start offset", 0.0f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Time scale", 1.0f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Drop time", 0.75f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Fallen:Ground duration", 0.5f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Fallen:Spread", 0.0f);
        SBatchedModel::SetCurve(tree.pLeaves, "Season:Fallen:Slope limit", 0.5f);
        tree.model.m_sTimelineData.m_fSeason = 0.8f;
        tree.model.m_sTimelineData.m_bSeasonShowDroppedLeaves = true;
        CBatchedPlaneForce cGround(&tree.model, EyeVec3(0.0f, 0.0f, c.fPlaneZ), c.vNormal);
        BindBatchedForce(tree.pLeaves, &cGround);
        ASSERT_TRUE(tree.Compute());
        std::vector<float> vLowest;
        int nCollapsed = 0;
        BatchedLeafShapes(tree, vLowest, nCollapsed);
        EXPECT_EQ(!vLowest.empty(), c.bAny) << c.fPlaneZ;
        for (float z : vLowest)
            EXPECT_NEAR(z, c.fPlaneZ, 1e-3f);
        tree.pLeaves->m_vGeneratorForces.clear();
    }
}

// Leaves that grow into a geometry force are collapsed: near it at their base, or (quick action) with
// their tip reaching it farther from the base than the tolerance.
TEST(BatchedLeafForces, GeometryForcesKillLeaves)
{
    struct SCase
    {
        float fNearShare; // -1: never near
        float fLeastDistance;
        int32_t nAction;
        float fTolerance;
        bool bAllKilled;
        bool bForcesOn = true;
    };
    // Leaves of size 1 (scaled by their branch): the base test asks within 0.1 x size, the quick tip test
    // over the whole size. With every query near, the base test kills whatever the action. With only
    // the tip's query near (least distance 0.15), the surface lies half a leaf down from the tip: beyond
    // a tolerance of 0.3, within 0.6, and nothing without the quick action. The generator's forces
    // switch turns the base test off; the quick test asks the geometry bindings regardless.
    const SCase aCases[] = {{-1.0f, -1.0f, 1, 0.3f, false},      {0.5f, -1.0f, 0, 0.3f, true},
                            {0.5f, 0.15f, 1, 0.3f, true},        {0.5f, 0.15f, 1, 0.6f, false},
                            {0.5f, 0.15f, 0, 0.3f, false},       {0.5f, -1.0f, 0, 0.3f, false, false},
                            {0.5f, 0.15f, 1, 0.3f, true, false}, {0.5f, 0.15f, 1, 0.6f, false, false}};
    for (const SCase& c : aCases)
    {
        SBatchedModel tree(3, 5);
        tree.pLeaves->m_pAllowForcesProperty->SetBool(c.bForcesOn);
        SBatchedModel::SetCurve(tree.pLeaves, "Leaves:Size", 1.0f);
        SBatchedModel::Curve(tree.pLeaves, "Leaves:Size")->SetVariance(0.0f);
        SBatchedModel::SetInt(tree.pLeaves, "Forces:Geometry:Kill action", c.nAction);
        SBatchedModel::SetCurve(tree.pLeaves, "Forces:Geometry:Tolerance", c.fTolerance);
        // Without the force: the leaf size and the box the killed leaves must still count.
        ASSERT_TRUE(tree.Compute());
        const float fGrownSize = tree.Node()->m_fLeafSize;
        const EyeBounds cGrownBox = tree.Node()->GetBoundingBox();
        ASSERT_GT(fGrownSize, 0.0f);
        CBatchedPlaneForce cWall(&tree.model, EyeVec3(0.0f, 0.0f, -1000.0f), EyeVec3(0.0f, 0.0f, 1.0f));
        cWall.m_fNearShare = c.fNearShare;
        cWall.m_fLeastDistance = c.fLeastDistance;
        BindBatchedForce(tree.pLeaves, &cWall);
        ASSERT_TRUE(tree.Compute());
        std::vector<float> vLowest;
        int nCollapsed = 0;
        BatchedLeafShapes(tree, vLowest, nCollapsed);
        ASSERT_FALSE(vLowest.empty());
        EXPECT_EQ(nCollapsed, c.bAllKilled ? static_cast<int>(vLowest.size()) : 0)
            << c.fNearShare << " " << c.fLeastDistance << " " << c.nAction << " " << c.fTolerance << " "
            << c.bForcesOn;
        // Killed or not, each leaf counts at the size it grew to: the largest leaf and the box (the
        // leaves sit where they would without the force) are those of the force-free build.
        EXPECT_EQ(tree.Node()->m_fLeafSize, fGrownSize) << c.bAllKilled;
        const EyeBounds cBox = tree.Node()->GetBoundingBox();
        for (int nAxis = 0; nAxis < 3; ++nAxis)
        {
            EXPECT_NEAR((&cBox.vMin.x)[nAxis], (&cGrownBox.vMin.x)[nAxis], 1e-4f) << nAxis << " " << c.bAllKilled;
            EXPECT_NEAR((&cBox.vMax.x)[nAxis], (&cGrownBox.vMax.x)[nAxis], 1e-4f) << nAxis << " " << c.bAllKilled;
        }
        tree.pLeaves->m_vGeneratorForces.clear();
    }
}

// The accurate cut test walks every triangle edge of a leaf (from its first vertex in the skin) and cuts
// when an edge crosses a geometry force farther than the distance from the base point.
TEST(BatchedLeafForces, AccurateCutTestsEveryTriangleEdge)
{
    // Two vertices of another leaf sit first, high above; the leaf is the triangle (0,0,0), (1,0,0),
    // (0,0,2): its edge from (0,0,2) to the origin crosses z = 1 one unit from the base.
    SBatchedModel tree(3, 5);
    ASSERT_TRUE(tree.Compute());
    CSkin cSkin;
    cSkin.ResizeVertices(5);
    const EyeVec3 avPositions[5] = {EyeVec3(0.0f, 0.0f, 50.0f), EyeVec3(3.0f, 0.0f, 50.0f),
                                    EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(1.0f, 0.0f, 0.0f),
                                    EyeVec3(0.0f, 0.0f, 2.0f)};
    for (uint32_t i = 0; i < 5; ++i)
        cSkin.m_pVertices[i].m_vPosition = avPositions[i];
    SMeshInfo sMesh;
    sMesh.m_vLods[0].m_vIndices = {0, 1, 2};
    struct SCase
    {
        float fPlaneZ;
        float fDistance;
        int32_t nForceType;
        bool bBound;
        bool bCut;
    };
    const SCase aCases[] = {
        {1.0f, 0.5f, 6, true, true},   // crossing one unit from the base, beyond 0.5
        {1.0f, 1.5f, 6, true, false},  // the same crossing within 1.5
        {1.9f, 1.5f, 6, true, true},   // crossing near the top vertex
        {3.0f, 0.1f, 6, true, false},  // the leaf lies below the plane (the other leaf would cross it)
        {1.0f, 0.5f, 1, true, false},  // not a geometry force
        {1.0f, 0.5f, 6, false, false}, // no binding
    };
    for (const SCase& c : aCases)
    {
        CBatchedPlaneForce cPlane(&tree.model, EyeVec3(0.0f, 0.0f, c.fPlaneZ), EyeVec3(0.0f, 0.0f, 1.0f));
        cPlane.m_bRayOnPlane = true;
        cPlane.FindProperty("Force:Type")->SetInt(c.nForceType);
        if (c.bBound)
            BindBatchedForce(tree.pLeaves, &cPlane);
        EXPECT_EQ(tree.Node()->IsLeafCutByGeometry(cSkin, 2, 0, sMesh, EyeVec3(0.0f, 0.0f, 0.0f), c.fDistance), c.bCut)
            << c.fPlaneZ << " " << c.fDistance << " " << c.nForceType << " " << c.bBound;
        tree.pLeaves->m_vGeneratorForces.clear();
    }
}

// The accurate kill action collapses built leaves whose edges meet the geometry beyond the tolerance;
// the base test stays out of it (queries up to 0.15 are never near).
TEST(BatchedLeafForces, AccurateKillActionCollapsesLeaves)
{
    struct SCase
    {
        int32_t nAction;
        float fTolerance;
        bool bAllKilled;
        bool bForcesOn = true;
    };
    // Every edge query answers a hit half way along the edge: beyond 0.001 x size from the base, within
    // 100 x size; the quick action's tip query hits within its tolerance of 100 as well. The forces
    // switch does not stop the accurate test.
    const SCase aCases[] = {{2, 0.001f, true},  {2, 100.0f, false},       {1, 100.0f, false},
                            {0, 0.001f, false}, {2, 0.001f, true, false}, {2, 100.0f, false, false}};
    for (const SCase& c : aCases)
    {
        SBatchedModel tree(3, 5);
        tree.pLeaves->m_pAllowForcesProperty->SetBool(c.bForcesOn);
        SBatchedModel::SetCurve(tree.pLeaves, "Leaves:Size", 1.0f);
        SBatchedModel::Curve(tree.pLeaves, "Leaves:Size")->SetVariance(0.0f);
        SBatchedModel::SetInt(tree.pLeaves, "Forces:Geometry:Kill action", c.nAction);
        SBatchedModel::SetCurve(tree.pLeaves, "Forces:Geometry:Tolerance", c.fTolerance);
        CBatchedPlaneForce cWall(&tree.model, EyeVec3(0.0f, 0.0f, -1000.0f), EyeVec3(0.0f, 0.0f, 1.0f));
        cWall.m_fNearShare = 0.5f;
        cWall.m_fLeastDistance = 0.15f;
        BindBatchedForce(tree.pLeaves, &cWall);
        ASSERT_TRUE(tree.Compute());
        std::vector<float> vLowest;
        int nCollapsed = 0;
        BatchedLeafShapes(tree, vLowest, nCollapsed);
        ASSERT_FALSE(vLowest.empty());
        EXPECT_EQ(nCollapsed, c.bAllKilled ? static_cast<int>(vLowest.size()) : 0)
            << c.nAction << " " << c.fTolerance << " " << c.bForcesOn;
        tree.pLeaves->m_vGeneratorForces.clear();
    }
}

namespace
{
// Every built vertex position of the node, batch by batch.
std::vector<EyeVec3> BatchedLeafPositions(const SBatchedModel& rTree)
{
    std::vector<EyeVec3> vPositions;
    for (const SBatchedLeafBatch& rBatch : rTree.Node()->m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            for (uint32_t i = 0; i < pSet->m_sFrontSkin.m_uiNumVertices; ++i)
                vPositions.push_back(pSet->m_sFrontSkin.m_pVertices[i].m_vPosition);
    return vPositions;
}
} // namespace

// Leaves align to their forces only while the generator's forces switch is on.
TEST(BatchedLeafForces, AlignmentFollowsTheForcesSwitch)
{
    auto Build = [](bool bBound, bool bForcesOn)
    {
        SBatchedModel tree(3, 5);
        tree.pLeaves->m_pAllowForcesProperty->SetBool(bForcesOn);
        SBatchedModel::SetInt(tree.pLeaves, "Forces:Align:Style", 1);
        SBatchedModel::SetCurve(tree.pLeaves, "Forces:Align:Amount", 1.0f);
        NodeEditTest::CAlignOnlyForce cPull(&tree.model, EyeVec3(1.0f, 0.0f, 0.0f));
        if (bBound)
            BindBatchedForce(tree.pLeaves, &cPull);
        EXPECT_TRUE(tree.Compute());
        std::vector<EyeVec3> vPositions = BatchedLeafPositions(tree);
        tree.pLeaves->m_vGeneratorForces.clear();
        return vPositions;
    };
    const std::vector<EyeVec3> vFree = Build(false, true);
    ASSERT_FALSE(vFree.empty());
    EXPECT_EQ(Build(true, false), vFree);
    EXPECT_NE(Build(true, true), vFree);
}

// Leaves on a branch read the branch's vertex colour where they sit: with every channel offset from the
// parent and no colour of their own, their vertices carry the branch's colour.
TEST(BatchedLeafCompute, LeavesOnBranchesTakeTheBranchColour)
{
    SBatchedModel tree(3, 5);
    tree.model.m_bComputeVertexColors = true;
    const char* aszChannels[3] = {"Red", "Green", "Blue"};
    const float afBranch[3] = {0.6f, 0.4f, 0.2f};
    for (int c = 0; c < 3; ++c)
    {
        const std::string strStyle = std::string("Vertex Color:") + aszChannels[c] + ":Style";
        const std::string strValue = std::string("Vertex Color:") + aszChannels[c] + ":Value";
        for (CGenerator* pBranches : {tree.pTrunks, tree.pBranches})
        {
            SBatchedModel::SetInt(pBranches, strStyle, 0);
            SBatchedModel::Curve(pBranches, strValue)->SetVariance(0.0f);
            SBatchedModel::SetCurve(pBranches, strValue, afBranch[c]);
        }
        SBatchedModel::SetInt(tree.pLeaves, strStyle, 1);
        SBatchedModel::Curve(tree.pLeaves, strValue)->SetVariance(0.0f);
        SBatchedModel::SetCurve(tree.pLeaves, strValue, 0.0f);
    }
    SBatchedModel::Curve(tree.pLeaves, "Vertex Color:Mesh Asset:Contribution")->SetVariance(0.0f);
    SBatchedModel::SetCurve(tree.pLeaves, "Vertex Color:Mesh Asset:Contribution", 0.0f);
    ASSERT_TRUE(tree.Compute());
    int nVertices = 0;
    for (const SBatchedLeafBatch& rBatch : tree.Node()->m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            for (uint32_t i = 0; i < pSet->m_sFrontSkin.m_uiNumVertices; ++i, ++nVertices)
            {
                const uint32_t uiColor = pSet->m_sFrontSkin.m_pVertices[i].m_uiColor;
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(static_cast<float>((uiColor >> (8 * c)) & 0xFFu), afBranch[c] * 255.0f, 1.5f)
                        << "vertex " << i << " channel " << c;
            }
    EXPECT_GT(nVertices, 0);
}

// A growth pass leaves the built batched leaves as they are and only marks the render batches stale.
TEST(BatchedLeafCompute, GrowthPassDoesNotRebuildLeaves)
{
    SBatchedModel tree(3, 5);
    tree.model.m_sTimelineData.m_bGrowth = true;
    ASSERT_TRUE(tree.Compute());
    ASSERT_GT(tree.Node()->CountBatchedLeaves(), 0);
    // A mark in every built leaf set that a rebuild would overwrite.
    std::vector<SSkinVertex*> vMarked;
    for (SBatchedLeafBatch& rBatch : tree.Node()->m_vBatches)
        for (std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            if (pSet->m_sFrontSkin.m_uiNumVertices > 0)
            {
                pSet->m_sFrontSkin.m_pVertices[0].m_vPosition = EyeVec3(123.0f, 456.0f, 789.0f);
                vMarked.push_back(&pSet->m_sFrontSkin.m_pVertices[0]);
            }
    ASSERT_FALSE(vMarked.empty());
    tree.pLeaves->m_bBatchesDirty = false;
    ASSERT_TRUE(tree.model.GenerateBreadthFirst());
    EXPECT_TRUE(tree.pLeaves->m_bBatchesDirty);
    for (const SSkinVertex* pVertex : vMarked)
        EXPECT_EQ(pVertex->m_vPosition, EyeVec3(123.0f, 456.0f, 789.0f));
}

// The season value of each leaf starts from the season offset its parent accumulated from its
// ancestors.
TEST(BatchedLeafCompute, TheParentsSeasonOffsetShiftsTheSeasonValue)
{
    SBatchedModel tree(3, 5);
    for (const char* szName : {"Season:Start offset", "Season:Time scale"})
        SBatchedModel::Curve(tree.pLeaves, szName)->SetVariance(0.0f);
    SBatchedModel::SetCurve(tree.pLeaves, "Season:Start offset", 0.1f);
    SBatchedModel::SetCurve(tree.pLeaves, "Season:Time scale", 1.0f);
    tree.model.m_sTimelineData.m_fSeason = 0.2f;
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    std::map<CNode*, float> mapPlain;
    for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
        for (const SPlacement& rPlacement : rBatch.m_vPlacements)
            mapPlain[rPlacement.m_pParentNode] = rPlacement.m_fBatchValue;
    ASSERT_FALSE(mapPlain.empty());
    // Each branch carries its own offset.
    float fOffset = 0.05f;
    std::map<CNode*, float> mapOffset;
    for (CNode* pBranch : tree.pBranches->GetNodes())
    {
        pBranch->m_fChainOffset = fOffset;
        mapOffset[pBranch] = fOffset;
        fOffset += 0.1f;
    }
    pNode->ComputeBatched();
    for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
        for (const SPlacement& rPlacement : rBatch.m_vPlacements)
            EXPECT_NEAR(rPlacement.m_fBatchValue,
                        mapPlain[rPlacement.m_pParentNode] + mapOffset[rPlacement.m_pParentNode], 1e-5f);
}

// The eleven ring dials, sized by half the base leaf size, from the node's first manipulator index on;
// a short list is written as far as it reaches.
TEST(BatchedLeafManipulators, ElevenDialsFromTheFirstIndex)
{
    SBatchedModel tree(2, 3);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    pNode->RefreshNodeProperties();
    pNode->m_fBaseLeafSize = 3.0f;
    const float t = 1.5f;
    std::vector<void*> vRoom(2, nullptr);
    pNode->AddManipulators(vRoom);
    ASSERT_EQ(pNode->m_nFirstManipulator, 2);
    ASSERT_EQ(vRoom.size(), 13u);
    std::vector<SManipulator> vList(13);
    pNode->BuildManipulators(vList, nullptr);
    const struct
    {
        const char* m_szName;
        int32_t m_nRecord;
        float m_fInner, m_fOuter, m_fHalfDegrees;
        int32_t m_nSegments;
        float m_fDrag;
        uint8_t m_uDialMode;
    } aCases[] = {{"Fold", 6, 2.0f, 2.75f, 35.0f, 69, 500.0f, 0},
                  {"Face", 8, 2.0f, 2.75f, 35.0f, 69, -500.0f, 0},
                  {"Align", 7, 2.0f, 2.75f, 35.0f, 69, 500.0f, 0},
                  {"Up rotation", 11, 2.9f, 3.125f, 25.0f, 49, 500.0f, 0},
                  {"Right rotation", 12, 2.9f, 3.125f, 25.0f, 49, -500.0f, 0},
                  {"Out rotation", 13, 2.9f, 3.125f, 25.0f, 49, 500.0f, 0},
                  {"Sky sensitivity", 10, 3.275f, 3.725f, 12.0f, 23, 500.0f, 1},
                  {"Parent sensitivity", 9, 3.275f, 3.725f, 6.0f, 11, -500.0f, 1},
                  {"Fold (deformation)", 14, 3.275f, 3.725f, 6.0f, 11, 500.0f, 1},
                  {"Size", 1, 3.275f, 3.725f, 6.0f, 11, 100.0f, 1},
                  {"Curl", 15, 3.5f, 3.95f, 6.0f, 11, 500.0f, 1}};
    for (size_t k = 0; k < 11; ++k)
    {
        const auto& c = aCases[k];
        const SManipulator& r = vList[2 + k];
        EXPECT_EQ(r.m_strName, c.m_szName);
        EXPECT_EQ(r.m_pOwner, pNode);
        EXPECT_EQ(r.m_nKind, 4);
        EXPECT_EQ(r.m_nValueIndex, c.m_nRecord);
        EXPECT_EQ(r.m_pProperty, FindNodeRecordRow(pNode, c.m_nRecord)) << c.m_szName;
        EXPECT_NEAR(r.m_fInnerRadius, c.m_fInner * t, 1e-4f) << c.m_szName;
        EXPECT_NEAR(r.m_fOuterRadius, c.m_fOuter * t, 1e-4f) << c.m_szName;
        EXPECT_NEAR(r.m_fEndAngle, c.m_fHalfDegrees * 0.017453292f, 1e-6f);
        EXPECT_FLOAT_EQ(r.m_fStartAngle, -r.m_fEndAngle);
        EXPECT_EQ(r.m_nSegments, c.m_nSegments);
        EXPECT_FLOAT_EQ(r.m_afDragScale[0], c.m_fDrag);
        EXPECT_FLOAT_EQ(r.m_afDragScale[1], c.m_fDrag);
        EXPECT_EQ(r.m_uDialMode, c.m_uDialMode);
        EXPECT_FLOAT_EQ(r.m_fSize, t);
        EXPECT_FLOAT_EQ(r.m_fHandleWidth, 0.05f * t);
        EXPECT_EQ(r.m_uActive, 1);
    }
    // "Fold" lies in the node frame (frame B) tilted 45 degrees about X; "Align" in that frame turned
    // -90 degrees about Y first (frame A).
    EyeMatrix3 mB = pNode->m_matStartFrame;
    mB.RotateX(45.0f);
    EyeMatrix3 mA = pNode->m_matStartFrame;
    mA.RotateY(-90.0f);
    mA.RotateX(45.0f);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(vList[2].m_matFrame[i], mB[i], 1e-4f) << i;
        EXPECT_NEAR(vList[4].m_matFrame[i], mA[i], 1e-4f) << i;
    }

    std::vector<SManipulator> vShort(6);
    pNode->BuildManipulators(vShort, nullptr);
    EXPECT_EQ(vShort[4].m_strName, "Align");
    EXPECT_EQ(vShort[5].m_strName, "Up rotation");
    EXPECT_TRUE(vShort[1].m_strName.empty());
}

// Through the node's slot the viewport's list (each slot an SManipulator) receives the same eleven dials,
// leaves the records before the node's first index alone, and stops at an empty slot.
TEST(BatchedLeafManipulators, PlacedThroughTheNodeSlotIntoTheViewportList)
{
    SBatchedModel tree(2, 3);
    ASSERT_TRUE(tree.Compute());
    CBatchedLeafNode* pNode = tree.Node();
    pNode->RefreshNodeProperties();
    CNode* pAsNode = pNode;
    std::vector<void*> vSlots(1, nullptr);
    pAsNode->AddManipulators(vSlots);
    ASSERT_EQ(vSlots.size(), 12u);
    std::vector<SManipulator> vRecords(12);
    vRecords[0].m_strName = "Other";
    for (size_t i = 0; i < vSlots.size(); ++i)
        vSlots[i] = &vRecords[i];
    pAsNode->PlaceManipulators(vSlots);
    std::vector<SManipulator> vBuilt(12);
    pNode->BuildManipulators(vBuilt, nullptr);
    EXPECT_EQ(vRecords[0].m_strName, "Other");
    for (size_t i = 1; i < 12; ++i)
    {
        EXPECT_EQ(vRecords[i].m_strName, vBuilt[i].m_strName) << i;
        EXPECT_FALSE(vRecords[i].m_strName.empty()) << i;
        EXPECT_EQ(vRecords[i].m_pOwner, pNode) << i;
        EXPECT_EQ(vRecords[i].m_pProperty, vBuilt[i].m_pProperty) << i;
        EXPECT_EQ(vRecords[i].m_vPosition, vBuilt[i].m_vPosition) << i;
        EXPECT_EQ(vRecords[i].m_matFrame, vBuilt[i].m_matFrame) << i;
    }

    std::vector<SManipulator> vShort(12);
    std::vector<void*> vShortSlots(12, nullptr);
    for (size_t i = 0; i < 5; ++i)
        vShortSlots[i] = &vShort[i];
    pAsNode->PlaceManipulators(vShortSlots);
    EXPECT_EQ(vShort[4].m_strName, vBuilt[4].m_strName);
    EXPECT_TRUE(vShort[5].m_strName.empty());
}

namespace
{
// Batched leaves placed only at the ends of a trunk: on a split trunk one leaf sits on the end of each
// limb (not both on the tip of the whole spine), on a trunk that does not split one sits on its end.
TEST(BatchedLeafCompute, LeavesAtTheEndsOfASplitTrunkSitOnTheLimbEnds)
{
    struct SEndLeaves : SBatchedAppHolder, BranchTest::SBranchModel
    {
        explicit SEndLeaves(bool bSplit)
        {
            ShapeSplitTrunk(bSplit);
            pLeaves = AddGeneratorOf<CBatchedLeafNode>(pTrunks, "Batched leaves");
            FixSeeds(pLeaves);
            SetCurve(pLeaves, "Generation:Frequency", 0.0f);
            SetInt(pLeaves, "Generation:Shared:Extend parent", 1);
        }
        CGenerator* pLeaves = nullptr;
    };
    for (bool bSplit : {true, false})
    {
        SCOPED_TRACE(bSplit ? "split" : "whole");
        SEndLeaves tree(bSplit);
        ASSERT_TRUE(tree.Compute());
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_EQ(pTrunk->GetExtensionCount(), bSplit ? 2 : 1);
        std::vector<EyeVec3> vEnds;
        if (bSplit)
            for (const std::vector<SSpinePoint>& vHalf : pTrunk->m_sLod0.m_avHalfSpines)
                vEnds.push_back(vHalf.back().m_vPosition);
        else
            vEnds.push_back(pTrunk->m_sLod0.m_vSpine.back().m_vPosition);
        auto* pNode = static_cast<CBatchedLeafNode*>(tree.pLeaves->m_pBatchedNode);
        ASSERT_NE(pNode, nullptr);
        // The anchor every vertex of a leaf carries is the leaf's place.
        std::vector<EyeVec3> vAnchors;
        for (const SBatchedLeafBatch& rBatch : pNode->m_vBatches)
            for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            {
                if (pSet->m_nBuilt == 0)
                    continue;
                const CSkin& rSkin = pSet->m_sFrontSkin;
                const uint32_t n = rSkin.m_uiNumVertices / static_cast<uint32_t>(pSet->m_nBuilt);
                for (int32_t i = 0; i < pSet->m_nBuilt; ++i)
                    vAnchors.push_back(rSkin.m_pVertices[static_cast<uint32_t>(i) * n].m_vAnchor);
            }
        ASSERT_EQ(vAnchors.size(), vEnds.size());
        // Each end holds exactly one leaf.
        for (const EyeVec3& vEnd : vEnds)
            EXPECT_EQ(std::count_if(vAnchors.begin(), vAnchors.end(),
                                    [&](const EyeVec3& a) { return (a - vEnd).Length() < 1e-3f; }),
                      1);
    }
}

// Branches knocked out after their leaves were built carry no leaves any more: no built leaf and no
// leaf-collision item belongs to a rejected branch.
TEST(BatchedLeafRejected, RejectedParentsCarryNoLeavesAndNoCollisionItems)
{
    SBatchedModel tree;
    ASSERT_TRUE(tree.Compute());
    SBatchedModel::SetCurve(tree.pBranches, "Generation:Knockout", 0.5f);
    ASSERT_TRUE(tree.Compute());
    int nRejected = 0;
    for (CNode* pBranch : tree.pBranches->GetNodes())
        nRejected += pBranch->IsRejected() ? 1 : 0;
    ASSERT_GT(nRejected, 3);
    ASSERT_LT(nRejected, static_cast<int>(tree.pBranches->GetNodes().size()));
    int nOwned = 0;
    for (const SBatchedLeafBatch& rBatch : tree.Node()->m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
            for (CNode* pOwner : pSet->m_vLeafOwners)
                if (pOwner != nullptr)
                {
                    EXPECT_FALSE(pOwner->IsRejected());
                    ++nOwned;
                }
    EXPECT_GT(nOwned, 0);
    SLeafCollisionContext sContext;
    tree.Node()->ComputeLeafCollision(&sContext);
    int nItems = 0;
    for (const auto& rGroup : sContext.m_mapGroups)
        for (const SLeafCollisionItem& rItem : rGroup.second.m_vItems)
        {
            ASSERT_NE(rItem.m_pOwner, nullptr);
            EXPECT_FALSE(rItem.m_pOwner->IsRejected());
            ++nItems;
        }
    EXPECT_EQ(nItems, nOwned);
}

// A node-level edit of a record that shapes the rows ("Leaves:Weld", "Forces:Align:Style") rebuilds the
// property bar of the selected node; other records and an unselected node ask for nothing.
TEST(BatchedLeafRecordChanges, RowShapingEditsRebuildTheSelectedNodesPropertyBar)
{
    const struct
    {
        int32_t nRecord;
        bool bRefreshBar;
    } aCases[] = {{CBatchedLeafNode::eWeld, true},
                  {CBatchedLeafNode::eAlignStyle, true},
                  {CBatchedLeafNode::eSeasonDroop, false}};
    for (const auto& c : aCases)
        for (bool bSelected : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.nRecord << (bSelected ? " selected" : ""));
            SBatchedModel tree(2, 3);
            ASSERT_TRUE(tree.Compute());
            CBatchedLeafNode* pNode = tree.Node();
            pNode->RefreshNodeProperties();
            if (bSelected)
                pNode->ToggleSelected();
            ASSERT_EQ(pNode->IsSelected(), bSelected);
            const SPropertyRecord& rRecord = pNode->GetPropertyRecords()[static_cast<size_t>(c.nRecord)];
            ASSERT_GE(rRecord.m_nNodePropertyIndex, 0);
            EyeProperty* pRow = pNode->GetProperty(static_cast<size_t>(rRecord.m_nNodePropertyIndex));
            ASSERT_NE(pRow, nullptr);
            NodeEditTest::CBarRequestApp cApp;
            NodeEditTest::EditNodeRow(pRow, pNode);
            EXPECT_FALSE(pNode->m_aNodeValues[c.nRecord].IsUnedited());
            const std::vector<std::pair<bool, bool>> vExpected =
                c.bRefreshBar && bSelected ? std::vector<std::pair<bool, bool>>{{true, false}}
                                           : std::vector<std::pair<bool, bool>>{};
            EXPECT_EQ(cApp.m_vRequests, vExpected);
        }
}
} // namespace
