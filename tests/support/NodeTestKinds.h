#pragma once
// Small node kinds for the node tests: a kind that grows straight along its start frame's z axis, can
// place its own children and counts its compute steps, and a root kind. Both implement the whole node
// interface, so generators, placements and the compute walk run for real.

#include "eye/EyeMath.h"
#include "model/geometry/ComputeBudget.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/Placement.h"
#include "model/tree/TreeModel.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Settings shared by a template node and every node made from it.
struct STestKindConfig
{
    std::string m_strTypeName = "Test";
    float m_fLength = 10.0f;
    bool m_bStartNode = false;
    // Answers of the attachment: false refuses every child.
    bool m_bAttachSucceeds = true;
    // With a function the node places its children itself: that many placements per child generator.
    std::function<int(const CNode&)> m_fnChildCount;
    // A generation message each compute raises, -1 none.
    int32_t m_nMessage = -1;
    bool m_bBranchKind = false;
    bool m_bNeedsPrepass = false;
    // The kind leaves the pre-pass to its nodes (AsksNodesForPrepass).
    bool m_bAsksNodesForPrepass = false;
    // The nodes compute before the walk (ComputesBeforeWalk), as cages do.
    bool m_bComputesBeforeWalk = false;
    // Bytes each compute reserves from the budget of the compute it runs in (none outside one).
    size_t m_uiComputeBytes = 0;
    // Finish steps (RebuildCage) of all nodes of the kind, as a cage builds after its sources (on any
    // thread).
    std::atomic<int> m_nPrepassSteps{0};
    // The placements the node makes are extensions of its spine end 0 with this priority.
    bool m_bExtensionPlacements = false;
    float m_fPriority = 0.5f;
    int32_t m_nForceAlignMode = 1;
    float m_fForceAlignStrength = 1.0f;
    // What the last parent-supplied placement call and the last generator pass were given.
    size_t m_nLastCountSoFar = 0;
    uint32_t m_nLastSeedAddend = 0;
    float m_fLastFirst = -1.0f;
    float m_fLastLast = -1.0f;
    int32_t m_nLastAnchors = -1;
    CGenerator* m_pLastPassGenerator = nullptr;
};

// A fresh configuration with every setting at its default.
inline std::shared_ptr<STestKindConfig> DefaultTestKindConfig()
{
    return std::make_shared<STestKindConfig>();
}

class CTestNode : public CNode
{
  public:
    explicit CTestNode(std::shared_ptr<STestKindConfig> pConfig) : m_pConfig(std::move(pConfig)) {}

    EyeGuid GetClassGuid() const override
    {
        return EyeGuid{0x5e1f0001, 0x2a3b, 0x4c5d, {1, 2, 3, 4, 5, 6, 7, 8}};
    }
    std::string GetClassName() const override { return "TestNode"; }
    std::string GetTypeName() const override { return m_pConfig->m_strTypeName; }
    EyeGuid GetKindGuid() const override { return GetClassGuid(); }

    CNode* CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/) override
    {
        return new CTestNode(m_pConfig);
    }
    CNode** CreateInstanceArray(int32_t nCount) override
    {
        CNode** apNodes = new CNode*[static_cast<size_t>(nCount)];
        for (int32_t i = 0; i < nCount; ++i)
            apNodes[i] = new CTestNode(m_pConfig);
        return apNodes;
    }
    size_t GetInstanceSize() override { return sizeof(CTestNode); }

    const std::vector<std::string>& GetRandomSeedNames() override
    {
        static const std::vector<std::string> s_vNames;
        return s_vNames;
    }
    TPropertyRecords& GetPropertyRecords() override { return Records(); }
    const std::vector<int32_t>& GetPropertyOrder() override
    {
        static const std::vector<int32_t> s_vOrder{2, 0, 1};
        return s_vOrder;
    }
    TPropertyRecordMap& GetPropertyRecordMap() override
    {
        static TPropertyRecordMap s_mapNames;
        return s_mapNames;
    }

    // Three records: a Real, an Integer with choice names and a Boolean.
    static TPropertyRecords& Records()
    {
        static TPropertyRecords s_vRecords = []
        {
            TPropertyRecords vRecords(3);
            vRecords[0].m_strName = "Test:Real";
            vRecords[0].m_eType = 4;
            vRecords[1].m_strName = "Test:Choice";
            vRecords[1].m_eType = 3;
            vRecords[1].m_vChoiceNames = {"One", "Two"};
            vRecords[2].m_strName = "Test:Flag";
            vRecords[2].m_eType = 2;
            return vRecords;
        }();
        return s_vRecords;
    }

    void PrepareGeneratorPass(CGenerator* pGenerator, const TGeneratorProperties&) override
    {
        m_pConfig->m_pLastPassGenerator = pGenerator;
    }
    bool IsStartNode() override { return m_pConfig->m_bStartNode; }
    bool IsBranchKind() override { return m_pConfig->m_bBranchKind; }
    bool NeedsPrepass() override { return m_pConfig->m_bNeedsPrepass; }
    bool AsksNodesForPrepass() override { return m_pConfig->m_bAsksNodesForPrepass; }
    bool ComputesBeforeWalk(int32_t) override { return m_pConfig->m_bComputesBeforeWalk; }
    void RebuildCage() override { ++m_pConfig->m_nPrepassSteps; }
    float GetLength() override { return m_pConfig->m_fLength; }
    int32_t GetForceAlignMode() override { return m_pConfig->m_nForceAlignMode; }
    float GetForceAlignStrength() override { return m_pConfig->m_fForceAlignStrength; }

    void ComputeNode() override
    {
        ++m_nComputeCount;
        if (m_pConfig->m_uiComputeBytes > 0)
            ReserveForCurrentCompute(m_pConfig->m_uiComputeBytes);
        if (IsStartNode())
            m_bValidPosition = true;
        else
            ComputeStartFrame(nullptr);
        if (m_pConfig->m_nMessage >= 0)
            AddMessage(m_pConfig->m_nMessage);
    }
    void ComputeGeometry() override { ++m_nGeometryCount; }

    bool ProvidesChildPlacements(size_t nCountSoFar) override
    {
        m_pConfig->m_nLastCountSoFar = nCountSoFar;
        return static_cast<bool>(m_pConfig->m_fnChildCount);
    }
    void GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                 uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors) override
    {
        m_pConfig->m_nLastSeedAddend = nSeedAddend;
        m_pConfig->m_fLastFirst = fFirst;
        m_pConfig->m_fLastLast = fLast;
        m_pConfig->m_nLastAnchors = nAnchors;
        const int n = m_pConfig->m_fnChildCount(*this);
        for (int i = 0; i < n; ++i)
        {
            SPlacement sPlacement;
            sPlacement.m_fAbsolutePercent = static_cast<float>(i + 1) / static_cast<float>(n + 1);
            sPlacement.m_fRelativePercent = sPlacement.m_fAbsolutePercent;
            sPlacement.m_fAnglePercent = 0.25f * static_cast<float>(i);
            sPlacement.m_fSizeScalar = 1.0f;
            sPlacement.m_pGenerator = pChildGenerator;
            if (pChildGenerator->GetTemplateNode())
            {
                const STestKindConfig& rChild =
                    *static_cast<CTestNode*>(pChildGenerator->GetTemplateNode())->m_pConfig;
                sPlacement.m_bExtension = rChild.m_bExtensionPlacements ? 1 : 0;
                sPlacement.m_fPriority = rChild.m_fPriority;
                sPlacement.m_nExtensionIndex = 0;
            }
            vPlacements.push_back(sPlacement);
        }
    }

    // A child at fraction p sits p x length along the node's z axis, its frame turned about that axis
    // by the angle (in turns); the radius shrinks from 1 to 0.5 along the node.
    bool AttachChild(float fPercent, float fAngle, int32_t /*nAnchorIndex*/, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* /*pContext*/, uint32_t /*uiSeedId*/, CGenerator* /*pGenerator*/,
                     bool /*bFlag*/) override
    {
        ++m_nAttachCount;
        if (!m_pConfig->m_bAttachSucceeds)
            return false;
        rvPosition = m_vecStart + m_matStartFrame.GetRow(2) * (fPercent * GetLength());
        EyeMatrix3 matTurn;
        matTurn.RotateAxisAngle({m_matStartFrame.GetRow(2).Normalized(), fAngle * 360.0f});
        rmatStartFrame = matTurn.Multiply(m_matStartFrame);
        rmatAttachFrame = rmatStartFrame;
        rfPathValue = fPercent;
        rfRadius = 1.0f - 0.5f * fPercent;
        return true;
    }

    std::shared_ptr<STestKindConfig> m_pConfig;
    int m_nComputeCount = 0;
    int m_nGeometryCount = 0;
    int m_nAttachCount = 0;
};

// A model with a root generator, a trunk generator under it and a branch generator under the trunk,
// their templates and one root node.
struct STestGraph
{
    STestGraph()
    {
        m_pRootConfig->m_strTypeName = "Tree";
        m_pRootConfig->m_bStartNode = true;
        m_pTrunkConfig->m_strTypeName = "Trunk";
        m_pBranchConfig->m_strTypeName = "Branch";
        m_pModel = new CTreeModel();
        m_pRoot = AddGenerator(m_pRootConfig);
        m_pTrunk = AddGenerator(m_pTrunkConfig);
        m_pBranch = AddGenerator(m_pBranchConfig);
        m_pModel->CreateLink(m_pRoot, m_pTrunk);
        m_pModel->CreateLink(m_pTrunk, m_pBranch);
        m_pRootNode = static_cast<CTestNode*>(m_pRoot->CreateNode(1));
        m_pRootNode->SetGenerator(m_pRoot);
        m_pRoot->AddNode(m_pRootNode);
        // The test root heads the model's compute order in place of the Tree generator's root node.
        m_pModel->m_pRootNode = m_pRootNode;
    }
    ~STestGraph() { delete m_pModel; }
    STestGraph(const STestGraph&) = delete;
    STestGraph& operator=(const STestGraph&) = delete;

    CGenerator* AddGenerator(const std::shared_ptr<STestKindConfig>& pConfig)
    {
        CTestNode* pTemplate = new CTestNode(pConfig);
        m_pModel->AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(m_pModel, pTemplate);
        pGenerator->m_pGenerationSeedProperty->SetInt(1234);
        m_pModel->AddGenerator(pGenerator);
        // The generator reacts to its new properties now, before nodes are added by hand (a first
        // compute with a modified generation seed drops the generator's nodes).
        pGenerator->EyePropertyContainer::Update();
        return pGenerator;
    }

    // One pass root-down in the model's compute order: every generator brings its properties up to
    // date, then its nodes update in a parallel loop on nThreads threads; the messages are collected at
    // the end.
    void RunPass(int nThreads)
    {
        m_pModel->RebuildGeneratorOrder();
        for (CGenerator* pGenerator : m_pModel->m_vComputeOrder)
            pGenerator->EyePropertyContainer::Update();
        for (CGenerator* pGenerator : m_pModel->m_vComputeOrder)
        {
            const std::vector<CNode*> vNodes = pGenerator->GetNodes();
            const int nCount = static_cast<int>(vNodes.size());
#pragma omp parallel for num_threads(nThreads) schedule(dynamic, 1)
            for (int i = 0; i < nCount; ++i)
                vNodes[static_cast<size_t>(i)]->Update(0);
        }
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            pGenerator->m_cMessages.Collect();
    }

    std::shared_ptr<STestKindConfig> m_pRootConfig = std::make_shared<STestKindConfig>();
    std::shared_ptr<STestKindConfig> m_pTrunkConfig = std::make_shared<STestKindConfig>();
    std::shared_ptr<STestKindConfig> m_pBranchConfig = std::make_shared<STestKindConfig>();
    CTreeModel* m_pModel = nullptr;
    CGenerator* m_pRoot = nullptr;
    CGenerator* m_pTrunk = nullptr;
    CGenerator* m_pBranch = nullptr;
    CTestNode* m_pRootNode = nullptr;
};

// The node kinds' children that are nodes, in list order.
inline std::vector<CTestNode*> ChildNodes(const CNode* pNode)
{
    std::vector<CTestNode*> vChildren;
    for (EyeDisplayObject* pChild : pNode->GetChildren())
        if (pChild && pChild->IsNode())
            vChildren.push_back(static_cast<CTestNode*>(pChild));
    return vChildren;
}

// A graph with one trunk node on the root, placed but not yet computed.
struct STrunkGraph : STestGraph
{
    STrunkGraph()
    {
        m_pRootConfig->m_fnChildCount = [](const CNode&) { return 1; };
        m_pTrunkConfig->m_fnChildCount = [](const CNode&) { return 0; };
        m_pRootNode->Invalidate();
        RunPass(1);
        m_pTrunkNode = ChildNodes(m_pRootNode).at(0);
    }
    CTestNode* m_pTrunkNode = nullptr;
};
