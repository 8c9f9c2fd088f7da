#pragma once
// Shared pieces of the root-node tests: a tree model with the root generator and its one root node,
// a tree-model link that records what the root asks of it, a cage kind that records what the root
// forwards to it, and an application stand-in that can pretend a document is loading.

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/spine/StartNode.h"
#include "model/graph/Generator.h"
#include "model/graph/PlainNodeKind.h"
#include "model/tree/TreeModel.h"
#include "support/StandInApp.h"

#include <cstdio>
#include <string>
#include <vector>

namespace StartNodeTest
{
// Records every call as text, e.g. "SetLeafCullTolerance(0.5)".
class CRecordingModelLink : public CRootModelLink
{
  public:
    void SetLeafCullTolerance(float f) override { Add("SetLeafCullTolerance(" + Num(f) + ")"); }
    void SetLeafSpreadFactor(float f) override { Add("SetLeafSpreadFactor(" + Num(f) + ")"); }
    void SetAutomaticLeafCollision(int32_t n) override
    {
        Add("SetAutomaticLeafCollision(" + std::to_string(n) + ")");
    }
    void SetLeafCollisionStyle(int32_t n) override
    {
        Add("SetLeafCollisionStyle(" + std::to_string(n) + ")");
    }
    void SetLeafCollisionEnabled(bool b) override
    {
        Add(std::string("SetLeafCollisionEnabled(") + Bool(b) + ")");
    }
    void SetAutomaticProxyCollision(bool b) override
    {
        Add(std::string("SetAutomaticProxyCollision(") + Bool(b) + ")");
    }
    void SetProxyCollisionScale(float f, bool b) override
    {
        Add("SetProxyCollisionScale(" + Num(f) + ", " + Bool(b) + ")");
    }
    void CullProxies() override { Add("CullProxies()"); }
    void RestoreProxies() override { Add("RestoreProxies()"); }
    void RestoreCulledLeaves() override { Add("RestoreCulledLeaves()"); }
    void RestoreLeafPositions() override { Add("RestoreLeafPositions()"); }
    void IdleStep(bool b) override { Add(std::string("IdleStep(") + Bool(b) + ")"); }
    void ResetDegradationState(const SDegradationSettings& s, bool b) override
    {
        Add(std::string("ResetDegradationState(") + Bool(s.m_bEnabled) + ", " +
            Bool(s.m_bLowDetailNavigation) + ", " + Bool(b) + ")");
    }
    void SetQuadsForBranches(bool b) override { Add(std::string("SetQuadsForBranches(") + Bool(b) + ")"); }
    void SetQuadsForMeshes(bool b) override { Add(std::string("SetQuadsForMeshes(") + Bool(b) + ")"); }
    void SetQuadsForSubdivision(bool b) override
    {
        Add(std::string("SetQuadsForSubdivision(") + Bool(b) + ")");
    }
    void RandomizeWithSeed(uint32_t u) override { Add("RandomizeWithSeed(" + std::to_string(u) + ")"); }
    void UpdateDynamicLodSettings() override { Add("UpdateDynamicLodSettings()"); }
    void SetComputeVertexColors(bool b) override
    {
        Add(std::string("SetComputeVertexColors(") + Bool(b) + ")");
    }

    std::vector<std::string> m_vCalls;

  private:
    void Add(const std::string& strCall) { m_vCalls.push_back(strCall); }
    static const char* Bool(bool b) { return b ? "true" : "false"; }
    static std::string Num(float f)
    {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%g", static_cast<double>(f));
        return sz;
    }
};

// Answers every model with one recording link while it lives.
class CScopedModelLink
{
  public:
    CScopedModelLink() : m_pfnPrevious(CStartNode::GetModelLinkLookup())
    {
        s_pLink = &m_cLink;
        CStartNode::SetModelLinkLookup([](CTreeModel*) -> CRootModelLink* { return s_pLink; });
    }
    ~CScopedModelLink()
    {
        CStartNode::SetModelLinkLookup(m_pfnPrevious);
        s_pLink = nullptr;
    }
    CScopedModelLink(const CScopedModelLink&) = delete;
    CScopedModelLink& operator=(const CScopedModelLink&) = delete;

    std::vector<std::string>& Calls() { return m_cLink.m_vCalls; }

  private:
    CStartNode::TModelLinkLookup m_pfnPrevious;
    static inline CRecordingModelLink* s_pLink = nullptr;
    CRecordingModelLink m_cLink;
};

// A cage kind that records what reaches it.
struct SCageLog
{
    int m_nCreated = 0;
    int m_nDestroyed = 0;
    int32_t m_nLevelRecord = -1;
    int32_t m_nRelaxRecord = -1;
    CStartNode* m_pRoot = nullptr;
    std::vector<std::string> m_vEvents;
};

class CTestCageNode : public CPlainNodeKind
{
  public:
    explicit CTestCageNode(SCageLog* pLog) : m_pLog(pLog) { ++m_pLog->m_nCreated; }
    ~CTestCageNode() override { ++m_pLog->m_nDestroyed; }

    CNode* CreateInstance(int32_t, CGenerator*) override { return new CTestCageNode(m_pLog); }
    CNode** CreateInstanceArray(int32_t) override { return nullptr; }
    size_t GetInstanceSize() override { return sizeof(CTestCageNode); }

    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void*) override
    {
        m_pLog->m_vEvents.push_back("cage draw " + std::to_string(bChildren) + " " + std::to_string(nPass) +
                                    " " + std::to_string(nLod));
    }
    void SetGenerator(CGenerator* pGenerator) override
    {
        CNode::SetGenerator(pGenerator);
        m_pLog->m_vEvents.push_back(pGenerator != nullptr ? "cage generator" : "cage no generator");
    }
    float GetCageSize() override { return 42.0f; }
    void ComputeNode() override { m_pLog->m_vEvents.push_back("cage compute"); }

    SCageLog* m_pLog;

  protected:
    const SNodeKindIdentity& GetIdentity() const override
    {
        static const SNodeKindIdentity s_sIdentity = {"TestCage",
                                                      {12, 12, 12, 12, 1, 0, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10},
                                                      {12, 12, 12, 12, 1, 0, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10}};
        return s_sIdentity;
    }
};

// A drawable child of the root that logs its drawing next to the cage's.
class CDrawLogNode : public CTestCageNode
{
  public:
    using CTestCageNode::CTestCageNode;
    void DrawNode(bool, int32_t, int32_t, void*) override { m_pLog->m_vEvents.push_back("child draw"); }
};

// Root nodes made while it lives get a recording cage node.
class CScopedCageKind
{
  public:
    CScopedCageKind()
    {
        m_pfnPrevious = CStartNode::GetSubdivisionNodeFactory();
        s_pLog = &m_sLog;
        CStartNode::SetSubdivisionNodeFactory(
            [](CStartNode* pRoot, int32_t nLevel, int32_t nRelax) -> CNode*
            {
                s_pLog->m_pRoot = pRoot;
                s_pLog->m_nLevelRecord = nLevel;
                s_pLog->m_nRelaxRecord = nRelax;
                return new CTestCageNode(s_pLog);
            });
    }
    ~CScopedCageKind()
    {
        CStartNode::SetSubdivisionNodeFactory(m_pfnPrevious);
        s_pLog = nullptr;
    }
    CScopedCageKind(const CScopedCageKind&) = delete;
    CScopedCageKind& operator=(const CScopedCageKind&) = delete;

    SCageLog m_sLog;

  private:
    CStartNode::TSubdivisionNodeFactory m_pfnPrevious = nullptr;
    static inline SCageLog* s_pLog = nullptr;
};

// No cage kind while it lives (the cage kind registers itself); the factory before is restored.
class CScopedNoCageKind
{
  public:
    CScopedNoCageKind() : m_pfnPrevious(CStartNode::GetSubdivisionNodeFactory())
    {
        CStartNode::SetSubdivisionNodeFactory(nullptr);
    }
    ~CScopedNoCageKind() { CStartNode::SetSubdivisionNodeFactory(m_pfnPrevious); }
    CScopedNoCageKind(const CScopedNoCageKind&) = delete;
    CScopedNoCageKind& operator=(const CScopedNoCageKind&) = delete;

  private:
    CStartNode::TSubdivisionNodeFactory m_pfnPrevious;
};

// Stands in for the application while it lives: a chosen wind mode, and a document that can be
// loading or restoring an undo step. The application registered before is restored afterwards.
class CScopedAppState : public CStandInApp
{
  public:
    EyeGuid CreateGuid() override { return EyeGuid(); }
    bool IsLoadingDocument() override { return m_bLoading; }
    bool IsRestoringUndo() override { return m_bRestoringUndo; }
    void Print(const std::string&) override {}

    bool m_bLoading = false;
    bool m_bRestoringUndo = false;
};

// A tree model holding the root template, the root generator and its single root node, which has
// received every generator property.
struct SRootGraph
{
    SRootGraph()
    {
        m_pModel = new CTreeModel();
        // No wind unless a test chooses a mode (the new wind object would give visual effects).
        m_pModel->m_sWindState.SetMode(c_nWindModeOff);
        m_pTemplate = CStartNode::CreateTemplateNode();
        m_pModel->AddNodeTemplate(m_pTemplate);
        m_pGenerator = new CGenerator(m_pModel, m_pTemplate);
        m_pModel->AddGenerator(m_pGenerator);
        m_pRoot = static_cast<CStartNode*>(m_pGenerator->CreateNode(1));
        m_pRoot->SetGenerator(m_pGenerator);
        m_pGenerator->AddNode(m_pRoot);
        m_pGenerator->EyePropertyContainer::Update();
        m_pGenerator->AssignNodeSeeds(m_pRoot, true, true);
    }
    ~SRootGraph() { delete m_pModel; }
    SRootGraph(const SRootGraph&) = delete;
    SRootGraph& operator=(const SRootGraph&) = delete;

    // The generator's property of a record position.
    EyeProperty* Property(int32_t nRecord) const
    {
        return m_pGenerator->GetPropertyByIndex(static_cast<uint32_t>(nRecord));
    }
    // Changes a generator property the way the property bar does and lets the generator react.
    void SetBool(int32_t nRecord, bool b) { Property(nRecord)->SetBool(b), Update(); }
    void SetInt(int32_t nRecord, int32_t n) { Property(nRecord)->SetInt(n), Update(); }
    void SetReal(int32_t nRecord, double d) { Property(nRecord)->SetReal(d), Update(); }
    void Update() { m_pGenerator->EyePropertyContainer::Update(); }

    CTreeModel* m_pModel = nullptr;
    CStartNode* m_pTemplate = nullptr;
    CGenerator* m_pGenerator = nullptr;
    CStartNode* m_pRoot = nullptr;
};
} // namespace StartNodeTest
