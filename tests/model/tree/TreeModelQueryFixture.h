/*
 * Runs a real CTreeModel against test doubles that answer from plain fields, so a test changes an
 * SQueryKind or CModelTestApp member and the model meets the new answer at its next call. Each
 * node made from a kind, whether template or instance, points to that one SQueryKind, which must
 * therefore outlive the model. SetUp installs the application before it builds the model, and
 * TearDown destroys them in the reverse order. Tests then grow the graph with AddGenerator and
 * AddNode, and the order of those calls decides the order of the links and nodes.
 */
#pragma once
// Shared helpers of the tree-model query, visibility, settings, editing and asset tests: a node kind
// whose answers the test chooses, an application object that records what the model asks of it, a
// display system that records the objects it is told about, and a fixture with a model holding a
// small graph built from these kinds.

#include "eye/EyeDisplaySystem.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// What one test node kind answers.
struct SQueryKind
{
    std::string m_strName;
    bool m_bStart = false;
    bool m_bComputesBeforeWalk = false;
    bool m_bNeedsPrepass = false;
    bool m_bStitch = false;
    bool m_bSpine = false;
    bool m_bProxy = false;
    bool m_bSecondary = false;
    bool m_bMeshBranch = false;
    // Handed out by GetMaterialSetIndex whatever index it is asked for.
    int32_t m_nMeshAssetId = -1;
    // The position of a record here is also the position of its value in a node's
    // m_pDerivedValues.
    TPropertyRecords m_vRecords;
    std::vector<int32_t> m_vOrder;
    TPropertyRecordMap m_mapRecords;
    // The kind's template in the model under test (owned by the model).
    CNode* m_pTemplate = nullptr;

    // Call after the records are set.
    void IndexRecords()
    {
        // Cleared first because this may run twice for one kind: a derived fixture calls it after
        // filling the records and CTreeModelTest::SetUp calls it again. Without the clearing, two
        // records would give the order 0, 1, 0, 1.
        m_vOrder.clear();
        for (size_t i = 0; i < m_vRecords.size(); ++i)
            m_vOrder.push_back(static_cast<int32_t>(i));
        m_mapRecords.clear();
        ::BuildRecordIndexMap(m_vRecords, m_mapRecords);
    }
};

// Reads its answers from the kind at each call, so a flag changed after the node was made still
// takes effect. The exception is the number of derived values, which is fixed when the node is
// constructed.
class CQueryTestNode : public CNode
{
  public:
    explicit CQueryTestNode(SQueryKind* pKind) : m_pKind(pKind)
    {
        // The value array gets one slot for each record the kind has at this moment. Records must
        // be in place before the first template or node is made, since later ones get no slot.
        m_nNumDerivedValues = static_cast<int32_t>(pKind->m_vRecords.size());
        if (m_nNumDerivedValues > 0)
            m_pDerivedValues = new SEditableValue[static_cast<size_t>(m_nNumDerivedValues)];
    }

    EyeGuid GetClassGuid() const override { return GetKindGuid(); }
    std::string GetClassName() const override { return m_pKind->m_strName; }
    std::string GetTypeName() const override { return m_pKind->m_strName; }
    EyeGuid GetKindGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x51E27000u + static_cast<uint32_t>(m_pKind->m_strName.size());
        return guid;
    }
    CNode* CreateInstance(int32_t, CGenerator* pGenerator) override
    {
        CQueryTestNode* pNode = new CQueryTestNode(m_pKind);
        pNode->SetGenerator(pGenerator);
        return pNode;
    }
    // Unlike CreateInstance, this sets no generator on the new nodes. No pointer to the array or
    // its nodes is kept here, so both belong to the caller.
    CNode** CreateInstanceArray(int32_t nCount) override
    {
        CNode** apNodes = new CNode*[static_cast<size_t>(nCount)];
        for (int32_t i = 0; i < nCount; ++i)
            apNodes[i] = new CQueryTestNode(m_pKind);
        return apNodes;
    }
    size_t GetInstanceSize() override { return sizeof(CQueryTestNode); }
    const std::vector<std::string>& GetRandomSeedNames() override
    {
        // Static because the method returns a reference, which has to stay valid after the call.
        static const std::vector<std::string> s_vNone;
        return s_vNone;
    }
    TPropertyRecords& GetPropertyRecords() override { return m_pKind->m_vRecords; }
    const std::vector<int32_t>& GetPropertyOrder() override { return m_pKind->m_vOrder; }
    TPropertyRecordMap& GetPropertyRecordMap() override { return m_pKind->m_mapRecords; }
    // Refuses every child and leaves the position and orientation references as the caller passed
    // them.
    bool AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&, void*,
                     uint32_t, CGenerator*, bool) override
    {
        return false;
    }

    bool IsStartNode() override { return m_pKind->m_bStart; }
    bool ComputesBeforeWalk(int32_t) override { return m_pKind->m_bComputesBeforeWalk; }
    bool NeedsPrepass() override { return m_pKind->m_bNeedsPrepass; }
    bool IsStitchKind() override { return m_pKind->m_bStitch; }
    bool HasSpine() override { return m_pKind->m_bSpine; }
    // Shares the spine flag, so in these tests a kind with a spine can also be hand-drawn.
    bool CanBeHandDrawn() override { return m_pKind->m_bSpine; }
    bool HasProxyGeometry() override { return m_pKind->m_bProxy; }
    bool IsSecondaryGeometry() override { return m_pKind->m_bSecondary; }
    bool IsMeshBranch() override { return m_pKind->m_bMeshBranch; }
    int32_t GetMaterialSetIndex(int32_t) override { return m_pKind->m_nMeshAssetId; }
    // The two proxy values live in the node rather than in the kind, so two proxies of one kind
    // can differ.
    float GetProxyFirstValue() override { return m_fProxyRadius; }
    float GetProxySecondValue() override { return m_fProxyPriority; }
    // Only kinds with proxy geometry take the flag; on other kinds the call changes nothing.
    void SetCulled(bool bCulled) override
    {
        if (m_pKind->m_bProxy)
            m_bCulled = bCulled;
    }
    // Replaces what the caller's list held instead of appending to it.
    void CollectSpineControlPoints(std::vector<EyeVec3>& vPoints) override { vPoints = m_vSpine; }
    void ApplyGeneratorDefaults(const TGeneratorProperties& vProperties, bool, int32_t) override
    {
        // Keeps the address of the list, not a copy, so a test can tell which generator's
        // properties were passed. The entry must not be read through once that generator is gone.
        m_vDefaultsApplied.push_back(&vProperties);
    }

    // Not owned. Nodes of the same kind share it.
    SQueryKind* m_pKind;
    float m_fProxyRadius = 0.0f;
    float m_fProxyPriority = 0.0f;
    std::vector<EyeVec3> m_vSpine;
    // The generator property lists the kind was asked to apply its growth defaults to.
    std::vector<const TGeneratorProperties*> m_vDefaultsApplied;
};

// Records the objects the model tells it about.
class CRecordingDisplaySystem : public EyeDisplaySystem
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "RecordingDisplaySystem"; }
    void OnObjectRemoved(EyeBase* pObject) override { m_setRemoved.insert(pObject); }
    void ForgetObject(EyeDisplayObject* pObject) override { m_setForgotten.insert(pObject); }

    // Both sets hold addresses for comparison only: an object may already be deleted, so do not
    // follow the pointers. An object reported twice appears once.
    std::set<EyeBase*> m_setRemoved;
    std::set<EyeDisplayObject*> m_setForgotten;
};

// The object pointer serves to match an entry to its object and is not owned.
struct SRecordedUndo
{
    EyeBase* m_pObject;
    std::string m_strAction;
};

// Replaces the registered application object while it exists and records what the model asks.
class CModelTestApp : public CHeadlessApp
{
  public:
    // The previous application is remembered before the global is cleared, because the destructor
    // puts it back from that copy. The caller owns the returned object and has to delete it.
    static CModelTestApp* Install()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return new CModelTestApp(pPrevious);
    }
    // Installed applications must be deleted in the reverse order of their installation, or the
    // global would be set back to the wrong one.
    ~CModelTestApp() override { g_pSysApp = m_pPrevious; }

    void AddUndo(EyeBase* pObject, const std::string& strAction, bool) override
    {
        m_vUndo.push_back({pObject, strAction});
    }
    bool GetWarnAboutNodeEditLosses() override { return m_bWarn; }
    bool ConfirmNodeEditLoss(int nCount) override
    {
        // The count is recorded before the answer is given, so a refused question can be checked
        // as well as an accepted one.
        m_vConfirmCounts.push_back(nCount);
        return m_bConfirm;
    }
    bool IsRestoringUndo() override { return m_bRestoringUndo; }
    int GetEditMode() override { return m_nEditMode; }
    bool IsSpaceDown() override { return m_bSpaceDown; }
    // Only one kind can be active at a time. With the initial -1, kinds from 0 upwards all answer
    // false.
    bool IsNavigating(int nKind) override { return nKind == m_nNavigatingKind; }
    EyeDisplaySystem* GetActiveDisplaySystem() override { return m_pDisplay; }
    void RequestRedraw() override { ++m_nRedraws; }
    void RequestUpdate(int nFlags) override { m_vUpdates.push_back(nFlags); }
    bool GetHighlightSelectedGeneratorsNodes() override { return m_bHighlight; }
    bool BeginProgress(const std::string& strTitle, int nTotal, bool) override
    {
        // A title "Compute" with a total of 5 is logged as "begin Compute 5".
        m_vProgress.push_back("begin " + strTitle + " " + std::to_string(nTotal));
        return true;
    }
    bool StepProgress(int nStep, const std::string& strText) override
    {
        m_vProgress.push_back(std::to_string(nStep) + " " + strText);
        // With m_nCancelAtStep at 3, steps 0 to 2 return true and step 3 returns false. The
        // refused step is still in the log, because it is written first.
        return nStep < m_nCancelAtStep;
    }
    void EndProgress() override { m_vProgress.push_back("end"); }

    // The undo actions recorded for one object.
    std::vector<std::string> UndoActionsOf(const EyeBase* pObject) const
    {
        std::vector<std::string> vActions;
        for (const SRecordedUndo& rUndo : m_vUndo)
        {
            if (rUndo.m_pObject == pObject)
                vActions.push_back(rUndo.m_strAction);
        }
        return vActions;
    }

    std::vector<SRecordedUndo> m_vUndo;
    std::vector<int> m_vConfirmCounts;
    std::vector<int> m_vUpdates;
    std::vector<std::string> m_vProgress;
    bool m_bWarn = true;
    bool m_bConfirm = true;
    bool m_bRestoringUndo = false;
    bool m_bSpaceDown = false;
    bool m_bHighlight = false;
    int m_nEditMode = 0;
    int m_nNavigatingKind = -1;
    // 1073741824, far above the steps a test reaches, so progress runs through unless a test
    // lowers it.
    int m_nCancelAtStep = 1 << 30;
    int m_nRedraws = 0;
    EyeDisplaySystem* m_pDisplay = nullptr;

  private:
    // Private so that Install, which saves and clears the global first, is the only way to make
    // one.
    explicit CModelTestApp(EyeSysApp* pPrevious) : m_pPrevious(pPrevious) {}
    EyeSysApp* m_pPrevious;
};

// A model emptied of the objects its construction made, holding a Tree generator with its root node
// built from the test kinds. Tests add generators, links and nodes with the helpers.
class CTreeModelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Must come before the model is constructed, so that whatever the model asks of g_pSysApp
        // from the start reaches this object.
        m_pApp = CModelTestApp::Install();
        m_pApp->m_pDisplay = &m_cDisplay;
        m_pApp->SetEcho(false);
        m_pModel = std::make_unique<CTreeModel>();
        // Afterwards the graph holds only what the helpers add, which lets tests compare whole
        // lists and counts.
        m_pModel->DeleteAllObjects(true, false);

        m_cTreeKind.m_strName = "TestTree";
        m_cTreeKind.m_bStart = true;
        m_cTreeKind.m_bComputesBeforeWalk = true;
        m_cBranchKind.m_strName = "TestBranch";
        m_cBranchKind.m_bSpine = true;
        m_cStitchKind.m_strName = "TestStitch";
        m_cStitchKind.m_bStitch = true;
        m_cProxyKind.m_strName = "TestProxy";
        m_cProxyKind.m_bProxy = true;
        m_cCageKind.m_strName = "TestCage";
        m_cCageKind.m_bComputesBeforeWalk = true;
        m_cLeafKind.m_strName = "TestLeaf";
        for (SQueryKind* pKind :
             {&m_cTreeKind, &m_cBranchKind, &m_cStitchKind, &m_cProxyKind, &m_cCageKind, &m_cLeafKind})
        {
            // Runs before the first AddGenerator, because the template made there sizes its values
            // from the records. A derived fixture that adds records to one of these kinds has to
            // do so before calling this SetUp.
            pKind->IndexRecords();
            pKind->m_pTemplate = nullptr;
        }

        m_pTree = AddGenerator(m_cTreeKind, nullptr);
        // The root has no parent node, so AddNode attaches it to nothing; the two lines below hand
        // it to the model and make it the root.
        m_pRoot = AddNode(m_pTree, nullptr);
        m_pModel->AddChild(m_pRoot, true);
        m_pModel->m_pRootNode = m_pRoot;
    }

    void TearDown() override
    {
        // The model goes first, while the application and the kinds its nodes point to still
        // exist.
        m_pModel.reset();
        delete m_pApp;
    }

    // The template of a kind, made once and owned by the model.
    CNode* TemplateOf(SQueryKind& rKind)
    {
        // Made on first use, so a kind no test has asked for has no template in the model. The
        // template lookup test relies on this.
        if (rKind.m_pTemplate == nullptr)
        {
            rKind.m_pTemplate = new CQueryTestNode(&rKind);
            m_pModel->AddNodeTemplate(rKind.m_pTemplate);
        }
        return rKind.m_pTemplate;
    }

    // Registers the generator with the model before linking it. Without a parent it stays
    // unlinked, and without a name it keeps the one it was constructed with.
    CGenerator* AddGenerator(SQueryKind& rKind, CGenerator* pParent,
                             const std::string& strName = std::string())
    {
        CGenerator* pGenerator = new CGenerator(m_pModel.get(), TemplateOf(rKind));
        if (!strName.empty())
            pGenerator->SetName(strName);
        m_pModel->AddGenerator(pGenerator);
        if (pParent != nullptr)
            m_pModel->CreateLink(pParent, pGenerator);
        // The new generator reacts to its initial properties now, not when it first gets nodes (a
        // changed generation seed would delete them again).
        pGenerator->Update();
        return pGenerator;
    }

    CQueryTestNode* AddNode(CGenerator* pGenerator, CNode* pParent)
    {
        // The cast holds only for generators made by AddGenerator, whose template is a
        // CQueryTestNode.
        CQueryTestNode* pNode = static_cast<CQueryTestNode*>(pGenerator->CreateNode(0));
        pGenerator->AddNode(pNode);
        if (pParent != nullptr)
            pParent->AddChild(pNode, true);
        // Comes last, so that the generator's list of visible nodes is gathered when the new node
        // already has its place in the tree.
        pGenerator->CollectVisibleNodes();
        return pNode;
    }

    CForceObject* AddForce(const std::string& strName, int32_t nType)
    {
        CForceObject* pForce = new CForceObject(m_pModel.get());
        pForce->SetName(strName);
        // If the property is not found, the force silently keeps its initial type.
        if (EyeProperty* pType = pForce->FindProperty("Force:Type"))
            pType->SetInt(nType);
        // Forces stand in the model's list in the order of these calls.
        m_pModel->m_vForces.push_back(pForce);
        return pForce;
    }

    CModelTestApp* m_pApp = nullptr;
    CRecordingDisplaySystem m_cDisplay;
    std::unique_ptr<CTreeModel> m_pModel;
    // The kinds are declared after m_pModel and would be destroyed before it. The reset in
    // TearDown is what ends the model while they still exist.
    SQueryKind m_cTreeKind;
    SQueryKind m_cBranchKind;
    SQueryKind m_cStitchKind;
    SQueryKind m_cProxyKind;
    SQueryKind m_cCageKind;
    SQueryKind m_cLeafKind;
    CGenerator* m_pTree = nullptr;
    CQueryTestNode* m_pRoot = nullptr;
};
