#pragma once
// Helpers of the tree-model tests: an application object whose compute preferences a test sets, a
// model whose root is a test root with stick generators below it, and a stick kind that records
// what the model asks of it.

#include "support/GeneratorTestKinds.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TreeModelTest
{
// Stands in for the application while it lives: background computing and held navigation buttons as
// the test sets them, everything else passed on to the application registered before, which is
// restored afterwards.
class CScopedComputeApp : public EyeSysApp
{
  public:
    CScopedComputeApp() : EyeSysApp(Detach(this)) {}
    ~CScopedComputeApp() override { g_pSysApp = s_pPrevious; }

    EyeGuid CreateGuid() override { return s_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { s_pPrevious->Print(strText); }
    bool IsBatchMode() override { return m_bBatchMode; }
    bool UseBackgroundComputing() override { return m_bBackgroundComputing; }
    bool IsNavigating(int nKind) override { return nKind >= 0 && nKind < 3 && m_abNavigating[nKind]; }
    int GetEditMode() override { return m_nEditMode; }
    bool BeginProgress(const std::string&, int, bool) override
    {
        ++m_nProgressBegun;
        return m_bAcceptProgress;
    }

    // An interactive application unless the test says otherwise.
    bool m_bBatchMode = false;
    bool m_bBackgroundComputing = false;
    bool m_abNavigating[3] = {false, false, false};
    // 0 edits generators, 1 nodes.
    int m_nEditMode = 0;
    bool m_bAcceptProgress = true;
    int m_nProgressBegun = 0;

  private:
    static EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        s_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }

    // Kept outside the object: the base class registers before the members exist.
    static inline EyeSysApp* s_pPrevious = nullptr;
};

// The order in which test sticks computed, across all sticks of a test.
inline std::atomic<int>& ComputeSequence()
{
    static std::atomic<int> s_nSequence{0};
    return s_nSequence;
}

// A stick that sleeps while it computes (to make time slices run out), remembers when it computed,
// and answers the level-of-detail questions as the test sets them.
class CModelTestStick : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override
    {
        CModelTestStick* pNode = new CModelTestStick;
        pNode->m_nSleepMs = m_nSleepMs;
        pNode->m_nLodStyle = m_nLodStyle;
        return pNode;
    }
    void ComputeNode() override
    {
        if (m_nSleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nSleepMs));
        CTestStickNode::ComputeNode();
        m_nSequence = ++ComputeSequence();
    }
    void ComputeGeometry() override
    {
        CTestStickNode::ComputeGeometry();
        m_bHasSkin = true;
    }
    bool UpdatesSerially() override { return true; }
    // Growth playback: counts the frames and the pass numbers the walk hands over.
    void ComputePrepass(int32_t nPass) override
    {
        if (nPass == c_nGrowthPlaybackPass)
            ++m_nGrowthFrames;
        m_nGrowthSequence = ++ComputeSequence();
    }

    // Level of detail.
    int32_t GetLodStyle() override { return m_nLodStyle; }
    float GetSurfaceArea() override { return m_fArea; }
    float GetLodScale(int32_t) override { return m_fLodWeight; }
    int32_t GetActiveLevel() override { return m_nBranchLevel; }
    float GetLength() override
    {
        return m_fChainLength >= 0.0f ? m_fChainLength : CTestStickNode::GetLength();
    }
    void CollectSkins(int32_t, std::vector<CSkin*>& vSkins, bool) override
    {
        if (m_bWithVertices)
            vSkins.push_back(&m_cSkin);
    }
    void SetLodCount(int32_t nCount) override { m_nLodCount = nCount; }
    void ComputeLod(int32_t nLod) override { m_vLodCalls.push_back(nLod); }

    // Gives the node one vertex at the point, so that it has something to sample.
    void SetVertex(const EyeVec3& vPoint)
    {
        SSkinVertex sVertex;
        sVertex.m_vPosition = vPoint;
        m_cSkin.Reset();
        m_cSkin.AppendVertices({sVertex}, {});
        m_bWithVertices = true;
    }

    int m_nSleepMs = 0;
    int m_nSequence = 0;
    int m_nGrowthFrames = 0;
    int m_nGrowthSequence = 0;
    int32_t m_nLodStyle = 4;
    float m_fArea = 0.0f;
    float m_fLodWeight = 1.0f;
    int32_t m_nBranchLevel = 0;
    float m_fChainLength = -1.0f;
    bool m_bWithVertices = false;
    CSkin m_cSkin;
    int32_t m_nLodCount = 0;
    std::vector<int32_t> m_vLodCalls;
};

// A model whose root node is a test root (standing in for the Tree generator's root), with helpers
// to add stick generators below it and nodes by hand.
struct STestModel
{
    STestModel()
    {
        CTestRootNode* pRootTemplate = new CTestRootNode;
        model.AddNodeTemplate(pRootTemplate);
        pRootGenerator = new CGenerator(&model, pRootTemplate);
        model.AddGenerator(pRootGenerator);
        pRootGenerator->SetLevel(0);
        pRoot = static_cast<CTestRootNode*>(pRootGenerator->CreateNode(1));
        pRoot->SetGenerator(pRootGenerator);
        model.AddChild(pRoot, true);
        pRootGenerator->AddNode(pRoot);
        model.m_pRootNode = pRoot;
    }

    // A stick generator below pParent with its own template; nFrequency children per parent node.
    CGenerator* AddSticks(CGenerator* pParent, int nFrequency, int nSleepMs = 0, const char* szName = nullptr)
    {
        CModelTestStick* pTemplate = new CModelTestStick;
        pTemplate->m_nSleepMs = nSleepMs;
        return AddSticksOfKind(pParent, pTemplate, nFrequency, szName);
    }

    // As AddSticks, with a template of a stick kind the test derives (the model takes it over).
    CGenerator* AddSticksOfKind(CGenerator* pParent, CModelTestStick* pTemplate, int nFrequency,
                                const char* szName = nullptr)
    {
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&model, pTemplate);
        if (szName != nullptr)
            pGenerator->SetName(szName);
        model.AddGenerator(pGenerator);
        model.CreateLink(pParent, pGenerator);
        static_cast<CSplineProperty*>(pGenerator->FindProperty("Generation:Frequency"))
            ->SetValue(static_cast<float>(nFrequency));
        return pGenerator;
    }

    // A generator below pParent whose nodes the test adds by hand (AddNode), for the level-of-detail
    // pass, which only reads nodes.
    CGenerator* AddManualGenerator(CGenerator* pParent)
    {
        CGenerator* pGenerator = AddLooseGenerator();
        model.CreateLink(pParent, pGenerator);
        return pGenerator;
    }

    // A stick generator of the model that no link reaches.
    CGenerator* AddLooseGenerator()
    {
        CModelTestStick* pTemplate = new CModelTestStick;
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&model, pTemplate);
        model.AddGenerator(pGenerator);
        // The generator takes up its new properties now: that first update drops the nodes it has.
        pGenerator->Update();
        return pGenerator;
    }

    // A selectable node of the generator below the parent node, with the level-of-detail answers given.
    CModelTestStick* AddNode(CGenerator* pGenerator, CNode* pParent, int32_t nLodStyle, float fArea)
    {
        CModelTestStick* pNode = new CModelTestStick;
        pNode->SetGenerator(pGenerator);
        pParent->AddChild(pNode, true);
        pGenerator->AddNode(pNode);
        pNode->m_nLodStyle = nLodStyle;
        pNode->m_fArea = fArea;
        pNode->m_bHasSkin = true;
        pNode->m_bValidPosition = true;
        pNode->m_bShown = true;
        pNode->SetVertex(EyeVec3(0.0f, 0.0f, fArea));
        return pNode;
    }

    // Marks the root shown and valid, as a compute leaves it, so that nodes below it are selectable.
    void ShowRoot()
    {
        pRoot->m_bValidPosition = true;
        pRoot->m_bShown = true;
        pRoot->m_bHasSkin = true;
    }

    CTreeModel model;
    CGenerator* pRootGenerator = nullptr;
    CTestRootNode* pRoot = nullptr;
};

inline CSplineProperty* Curve(CGenerator* pGenerator, const char* szName)
{
    return static_cast<CSplineProperty*>(pGenerator->FindProperty(szName));
}
} // namespace TreeModelTest
