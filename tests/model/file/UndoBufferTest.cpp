// The undo buffer: steps of one or several actions, the cap of 100 steps, redo cleared by a new step,
// refusal while the serializer is busy, creation, edits and deletions undone and redone, the asset
// library and the rule script as recorded objects, and the modified state against the last save.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "assets/Assets.h"
#include "model/tree/ModelServices.h"

namespace
{
// A force that (wrongly) records itself for undo while it is written.
class CRecordingForce : public CForceObject
{
  public:
    using CForceObject::CForceObject;
    void Save(EyeMasterXMLInterface* pXml) override
    {
        CForceObject::Save(pXml);
        g_pSysApp->AddUndo(this, "property change", false);
    }
};

// A compressor that refuses the next s_nRefusals snapshots, then compresses as documents do.
int s_nRefusals = 0;
unsigned char* RefusingCompressor(const EyeMasterXMLInterface& xmlSnapshot, int& nSize)
{
    if (s_nRefusals > 0)
    {
        --s_nRefusals;
        nSize = 0;
        return nullptr;
    }
    return CompressUndoSnapshot(xmlSnapshot, nSize);
}

class UndoBufferTest : public CTreeDocumentTestBase
{
  protected:
    EyeProperty* Count() { return m_pDocument->FindProperty("Test:Count"); }

    // One recorded edit of the document's counter.
    void EditCount(int32_t nValue, const std::string& strAction = "property change")
    {
        m_pDocument->AddUndo(m_pDocument.get(), strAction, false);
        Count()->SetInt(nValue);
    }
    // One closed step.
    void StepCount(int32_t nValue, const std::string& strAction = "property change")
    {
        EditCount(nValue, strAction);
        m_pDocument->FlushPendingUndo();
    }
    // Trunk and Roots under the Tree generator, Limbs under Trunk.
    void AddTrunkLimbsAndRoots(CGenerator*& rpTrunk, CGenerator*& rpLimbs, CGenerator*& rpRoots)
    {
        CGenerator* pTree = Model().FindTreeGenerator();
        rpTrunk = AddGenerator("Branch", pTree, "Trunk");
        rpLimbs = AddGenerator("Branch", rpTrunk, "Limbs");
        rpRoots = AddGenerator("Branch", pTree, "Roots");
    }
};

TEST_F(UndoBufferTest, StepNamesFollowTheRecordedActions)
{
    struct SCase
    {
        std::vector<std::string> m_vActions;
        const char* m_szStep;
    };
    const SCase asCases[] = {
        {{"property change"}, "property change"},
        {{"curve edit", "curve edit"}, "curve edit"},
        {{"curve edit", "randomize"}, "multiple actions"},
        {{"curve edit", "randomize", "curve edit"}, "multiple actions"},
        // Names are compared exactly.
        {{"paste", "Paste"}, "multiple actions"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szStep);
        m_pDocument->ClearUndoStacks(true, true);
        int32_t nValue = 0;
        for (const std::string& strAction : sCase.m_vActions)
            EditCount(++nValue, strAction);
        m_pDocument->FlushPendingUndo();
        ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
        EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, sCase.m_szStep);
        // A closed step keeps only its compressed snapshot.
        EXPECT_EQ(m_pDocument->m_vUndo.back().m_pSnapshot, nullptr);
        EXPECT_NE(m_pDocument->m_vUndo.back().m_pCompressed, nullptr);
    }
}

TEST_F(UndoBufferTest, AStepKeepsTheStateBeforeItsFirstChange)
{
    Count()->SetInt(1);
    EditCount(2);
    EditCount(3);
    EditCount(4);
    m_pDocument->FlushPendingUndo();
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    m_pDocument->Undo();
    EXPECT_EQ(Count()->GetInt(), 1);
    EXPECT_TRUE(m_pDocument->m_vUndo.empty());
    ASSERT_EQ(m_pDocument->m_vRedo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vRedo.back().m_strName, "property change");
    m_pDocument->Redo();
    EXPECT_EQ(Count()->GetInt(), 4);
    EXPECT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_TRUE(m_pDocument->m_vRedo.empty());
}

TEST_F(UndoBufferTest, TheUndoStackHoldsAtMostOneHundredSteps)
{
    Count()->SetInt(0);
    for (int32_t i = 1; i <= 101; ++i)
    {
        StepCount(i);
        EXPECT_LE(m_pDocument->m_vUndo.size(), 100u);
    }
    EXPECT_EQ(m_pDocument->m_vUndo.size(), 100u);
    for (int i = 0; i < 100; ++i)
        m_pDocument->Undo();
    // The oldest step went: the state before it cannot be reached.
    EXPECT_EQ(Count()->GetInt(), 1);
    EXPECT_TRUE(m_pDocument->m_vUndo.empty());
    EXPECT_EQ(m_pDocument->m_vRedo.size(), 100u);
    m_pDocument->Undo();
    EXPECT_EQ(Count()->GetInt(), 1);
}

TEST_F(UndoBufferTest, ANewStepEmptiesTheRedoStack)
{
    StepCount(1);
    StepCount(2);
    m_pDocument->Undo();
    m_pDocument->Undo();
    ASSERT_EQ(m_pDocument->m_vRedo.size(), 2u);
    // Undo and redo themselves keep it.
    m_pDocument->Redo();
    EXPECT_EQ(m_pDocument->m_vRedo.size(), 1u);
    EditCount(7);
    EXPECT_TRUE(m_pDocument->m_vRedo.empty());
    m_pDocument->FlushPendingUndo();
    m_pDocument->Redo();
    EXPECT_EQ(Count()->GetInt(), 7);
}

TEST_F(UndoBufferTest, RecordingIsRefusedWhileTheSerializerIsBusy)
{
    StepCount(1);
    m_pDocument->SetName("Oak document");
    m_pDocument->m_bSerializerBusy = true;
    CCapturedOutput cOutput(false);
    m_pDocument->AddUndo(m_pDocument.get(), "property change", false);
    m_pDocument->AddUndo(nullptr, "property change", false);
    m_pDocument->m_bSerializerBusy = false;
    EXPECT_EQ(cOutput.Text(),
              "<error> Object [Oak document] tried to be added to the undo buffer during a save or load.\n"
              "<error> Null object tried to be added to the undo buffer during a save or load.\n");
    EXPECT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_FALSE(m_pDocument->HasPendingUndo());

    // An object that records itself while a save writes it.
    CRecordingForce* pForce = new CRecordingForce(&Model());
    pForce->SetName("Eager");
    Model().m_vForces.push_back(pForce);
    CCapturedOutput cSaveOutput(false);
    ASSERT_TRUE(m_pDocument->Save(Path("oak.gxm"), false, false));
    EXPECT_EQ(cSaveOutput.Text(),
              "<error> Object [Eager] tried to be added to the undo buffer during a save or load.\n");
    EXPECT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_FALSE(m_pDocument->HasPendingUndo());
}

TEST_F(UndoBufferTest, UndoOfACreationDeletesItAndRedoBringsItBack)
{
    CGenerator* pTree = Model().FindTreeGenerator();
    CGenerator* pBranch = AddGenerator("Branch", nullptr, "Branch");
    m_pDocument->AddUndo(pBranch, "generator creation", true);
    CLink* pLink = Model().CreateLink(pTree, pBranch);
    m_pDocument->AddUndo(pLink, "link creation", true);
    pBranch->m_pGenerationSeedProperty->SetInt(777);
    m_pDocument->FlushPendingUndo();
    const EyeGuid guidBranch = pBranch->m_guid;
    const EyeGuid guidLink = pLink->m_guid;
    ASSERT_EQ(m_pDocument->m_vUndo.back().m_vCreated.size(), 2u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "multiple actions");

    m_pDocument->Undo();
    EXPECT_EQ(m_pDocument->FindGenerator(guidBranch), nullptr);
    EXPECT_TRUE(Model().m_vLinks.empty());
    EXPECT_EQ(Model().m_vGenerators.size(), 1u);

    m_pDocument->Redo();
    CGenerator* pBack = m_pDocument->FindGenerator(guidBranch);
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->GetName(), "Branch");
    EXPECT_EQ(pBack->m_pGenerationSeedProperty->GetInt(), 777);
    ASSERT_EQ(Model().m_vLinks.size(), 1u);
    EXPECT_EQ(Model().m_vLinks[0]->m_guid, guidLink);
    EXPECT_EQ(Model().m_vLinks[0]->GetParent(), pTree);
    EXPECT_EQ(Model().m_vLinks[0]->GetChild(), pBack);

    // And once more in both directions.
    m_pDocument->Undo();
    EXPECT_EQ(m_pDocument->FindGenerator(guidBranch), nullptr);
    m_pDocument->Redo();
    EXPECT_NE(m_pDocument->FindGenerator(guidBranch), nullptr);
}

TEST_F(UndoBufferTest, UndoOfAnEditUpdatesTheObjectInPlace)
{
    CGenerator* pBranch = AddGenerator("Branch", Model().FindTreeGenerator(), "Branch");
    pBranch->m_pGenerationSeedProperty->SetInt(5);
    m_pDocument->AddUndo(pBranch, "property change", false);
    pBranch->m_pGenerationSeedProperty->SetInt(6);
    pBranch->SetName("Renamed");
    m_pDocument->FlushPendingUndo();

    m_pDocument->Undo();
    EXPECT_EQ(Model().m_vGenerators.back(), pBranch);
    EXPECT_EQ(pBranch->m_pGenerationSeedProperty->GetInt(), 5);
    EXPECT_EQ(pBranch->GetName(), "Branch");
    ASSERT_EQ(Model().m_vLinks.size(), 1u);
    EXPECT_EQ(Model().m_vLinks[0]->GetChild(), pBranch);
    m_pDocument->Redo();
    EXPECT_EQ(Model().m_vGenerators.back(), pBranch);
    EXPECT_EQ(pBranch->m_pGenerationSeedProperty->GetInt(), 6);
    EXPECT_EQ(pBranch->GetName(), "Renamed");
}

TEST_F(UndoBufferTest, UndoOfADeletionRecreatesTheObjects)
{
    CGenerator* pTree = Model().FindTreeGenerator();
    CGenerator* pTrunk = AddGenerator("Branch", pTree, "Trunk");
    CGenerator* pLimbs = AddGenerator("Branch", pTrunk, "Limbs");
    pLimbs->m_pGenerationSeedProperty->SetInt(31);
    const EyeGuid guidLimbs = pLimbs->m_guid;
    const EyeGuid guidLink = Model().m_vLinks.back()->m_guid;
    m_pDocument->FlushPendingUndo();
    ASSERT_TRUE(Model().DeleteObjects({pLimbs}, true));
    m_pDocument->FlushPendingUndo();
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "object deletion");
    ASSERT_EQ(Model().m_vGenerators.size(), 2u);

    m_pDocument->Undo();
    CGenerator* pBack = m_pDocument->FindGenerator(guidLimbs);
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->m_pGenerationSeedProperty->GetInt(), 31);
    EXPECT_EQ(pBack->GetLevel(), 2);
    CLink* pLink = m_pDocument->FindLink(guidLink);
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(pLink->GetParent(), pTrunk);
    EXPECT_EQ(pLink->GetChild(), pBack);

    m_pDocument->Redo();
    EXPECT_EQ(m_pDocument->FindGenerator(guidLimbs), nullptr);
    EXPECT_EQ(m_pDocument->FindLink(guidLink), nullptr);
    EXPECT_EQ(Model().m_vGenerators.size(), 2u);
    m_pDocument->Undo();
    EXPECT_NE(m_pDocument->FindGenerator(guidLimbs), nullptr);
}

// A deletion taken back puts the generators and links where they stood in their lists (the order of
// the model file), not at the end; its redo and the next undo keep the lists as they were each time.
TEST_F(UndoBufferTest, UndoOfADeletionGivesTheListsTheirOrderBack)
{
    CGenerator* pTree = Model().FindTreeGenerator();
    CGenerator* pTrunk = AddGenerator("Branch", pTree, "Trunk");
    CGenerator* pLimbs = AddGenerator("Branch", pTrunk, "Limbs");
    CGenerator* pRoots = AddGenerator("Branch", pTree, "Roots");
    AddGenerator("Branch", pLimbs, "Twigs");
    AddGenerator("Branch", pRoots, "Rootlets");
    m_pDocument->FlushPendingUndo();
    auto Names = [&]
    {
        std::vector<std::string> v;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            v.push_back(pGenerator->GetName());
        for (CLink* pLink : Model().m_vLinks)
            v.push_back(pLink->GetParent()->GetName() + ">" + pLink->GetChild()->GetName());
        return v;
    };
    const std::vector<std::string> vBefore = Names();
    struct SCase
    {
        std::vector<std::string> m_vDeleted;
    };
    const SCase asCases[] = {{{"Limbs"}}, {{"Trunk", "Rootlets"}}, {{"Roots", "Twigs"}}};
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_vDeleted.front());
        std::vector<EyeBase*> vDelete;
        for (const std::string& strName : sCase.m_vDeleted)
            vDelete.push_back(FindGeneratorByName(*m_pDocument, strName));
        ASSERT_TRUE(Model().DeleteObjects(vDelete, true));
        m_pDocument->FlushPendingUndo();
        const std::vector<std::string> vDeleted = Names();
        ASSERT_NE(vDeleted, vBefore);
        m_pDocument->Undo();
        EXPECT_EQ(Names(), vBefore);
        m_pDocument->Redo();
        EXPECT_EQ(Names(), vDeleted);
        m_pDocument->Undo();
        EXPECT_EQ(Names(), vBefore);
        m_pDocument->ClearUndoStacks(true, true);
    }
}

// A step that takes nodes along (a relink releases the nodes the generator grew on its old parent, a
// deletion those of the deleted generator and of the generators below it, new seeds from the editor or
// the generator's "Randomize all" button the nodes they make anew, also for a child and its parent in
// one step) gives them back on undo as the user left them: a hidden node is hidden again. Its redo
// takes them away again.
TEST_F(UndoBufferTest, UndoGivesTheNodesAStepTookAlongBackWithTheirEdits)
{
    CGenerator* pTree = Model().FindTreeGenerator();
    CGenerator *pTrunk = nullptr, *pLimbs = nullptr, *pRoots = nullptr;
    AddTrunkLimbsAndRoots(pTrunk, pLimbs, pRoots);
    struct SCase
    {
        const char* m_szStep;
        std::function<void()> m_fnStep;
        // The step makes the nodes anew: its redo gives back the nodes it made, by their identities,
        // so that the steps after it find the nodes they edited.
        bool m_bMakesNodes = false;
        // Before the tree computes (no undo step).
        std::function<void()> m_fnBefore = {};
        // The generator whose node carries the hidden limb.
        const char* m_szGrowsOn = "Trunk";
    };
    // New seeds for the selected generators, as the editor draws them for the selection.
    const auto RandomizeOnly = [&](std::vector<CGenerator*> vSelected)
    {
        for (CGenerator* pOther : Model().m_vGenerators)
            pOther->SetSelected(std::find(vSelected.begin(), vSelected.end(), pOther) != vSelected.end());
        Model().Randomize(true);
        for (CGenerator* pOther : Model().m_vGenerators)
            pOther->SetSelected(false);
    };
    // A relink as the generation editor makes it: the new link replaces the former one and is
    // recorded as created, so that undo takes it away again.
    const auto Relink = [&](CGenerator* pParent, CGenerator* pChild)
    {
        CLink* pLink = Model().CreateLink(pParent, pChild);
        ASSERT_NE(pLink, nullptr);
        m_pDocument->AddUndo(pLink, "link creation", true);
    };
    // Every generator is the child of one link at most, after the step and after its undo.
    const auto ExpectOneParentEach = [&](const char* szWhen)
    {
        std::map<std::string, int> mapParents;
        for (CLink* pLink : Model().m_vLinks)
            if (pLink->GetChild() != nullptr && ++mapParents[pLink->GetChild()->GetName()] > 1)
                ADD_FAILURE() << pLink->GetChild()->GetName() << " has a second parent, "
                              << (pLink->GetParent() != nullptr ? pLink->GetParent()->GetName() : "none") << ", "
                              << szWhen;
    };
    const SCase asCases[] = {
        {"new seeds", [&] { RandomizeOnly({pLimbs}); }, true},
        {"new seeds of the parent", [&] { RandomizeOnly({pTrunk}); }, true},
        {"the Randomize all button",
         [&] { pLimbs->m_pRandomizeAllProperty->SetBool(!pLimbs->m_pRandomizeAllProperty->GetBool()); },
         true},
        {"relink", [&] { Relink(pRoots, pLimbs); }},
        {"deletion", [&] { ASSERT_TRUE(Model().DeleteObjects({pLimbs}, true)); }},
        {"deletion of the parent", [&] { ASSERT_TRUE(Model().DeleteObjects({pTrunk}, true)); }},
        // The trunk's own link now comes after the link to the limbs in the model's list.
        {"deletion of a parent linked after its child", [&] { ASSERT_TRUE(Model().DeleteObjects({pTrunk}, true)); },
         false,
         [&]
         {
             const std::vector<CLink*> vLinks = Model().m_vLinks;
             for (CLink* pLink : vLinks)
                 if (pLink->GetParent() == pTree && pLink->GetChild() == pTrunk)
                     ASSERT_TRUE(Model().DeleteObjects({pLink}, false));
             ASSERT_NE(Model().CreateLink(pTree, pTrunk), nullptr);
         }},
        // The limbs move onto the roots, listed after them: the step records the limbs' seeds before
        // those of their parent.
        {"new seeds of a child and of its parent listed after it",
         [&] { RandomizeOnly({pLimbs, pRoots}); },
         true,
         [&]
         {
             ASSERT_NE(Model().CreateLink(pRoots, pLimbs), nullptr);
             const std::vector<CLink*> vLinks = Model().m_vLinks;
             for (CLink* pLink : vLinks)
                 if (pLink->GetParent() == pTrunk && pLink->GetChild() == pLimbs)
                     ASSERT_TRUE(Model().DeleteObjects({pLink}, false));
             ASSERT_LT(std::find(Model().m_vGenerators.begin(), Model().m_vGenerators.end(), pLimbs),
                       std::find(Model().m_vGenerators.begin(), Model().m_vGenerators.end(), pRoots));
         },
         "Roots"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szStep);
        if (sCase.m_fnBefore)
            sCase.m_fnBefore();
        ASSERT_TRUE(Model().ComputeModel());
        ASSERT_FALSE(pLimbs->GetNodes().empty());
        ExpectOneParentEach("before the step");
        // A limb on the trunk (the limbs also grow on the roots), or on the case's generator.
        CGenerator* pGrowsOn = FindGeneratorByName(*m_pDocument, sCase.m_szGrowsOn);
        CNode* pHidden = nullptr;
        for (CNode* pNode : pLimbs->GetNodes())
            if (pHidden == nullptr && pNode->GetParentNode() != nullptr &&
                pNode->GetParentNode()->GetGenerator() == pGrowsOn)
                pHidden = pNode;
        ASSERT_NE(pHidden, nullptr);
        pHidden->SetHidden(true);
        const EyeGuid guidHidden = pHidden->m_guid;
        const EyeGuid guidHiddenParent = pHidden->GetParentNode()->m_guid;
        m_pDocument->ClearUndoStacks(true, true);
        sCase.m_fnStep();
        m_pDocument->FlushPendingUndo();
        ASSERT_TRUE(Model().ComputeModel());
        EXPECT_EQ(m_pDocument->FindNodeByGuid(guidHidden), nullptr);
        EyeGuid guidMade;
        if (sCase.m_bMakesNodes)
        {
            ASSERT_FALSE(pLimbs->GetNodes().empty());
            guidMade = pLimbs->GetNodes().front()->m_guid;
        }
        for (const bool bRedone : {false, true})
        {
            m_pDocument->Undo();
            ASSERT_TRUE(Model().ComputeModel());
            pTrunk = FindGeneratorByName(*m_pDocument, "Trunk");
            pLimbs = FindGeneratorByName(*m_pDocument, "Limbs");
            ASSERT_TRUE(pTrunk != nullptr && pLimbs != nullptr);
            auto* pBack = dynamic_cast<CNode*>(m_pDocument->FindNodeByGuid(guidHidden));
            ASSERT_NE(pBack, nullptr) << (bRedone ? "undone again" : "undone");
            EXPECT_TRUE(pBack->IsHidden());
            ASSERT_NE(m_pDocument->FindNodeByGuid(guidHiddenParent), nullptr);
            EXPECT_EQ(pBack->GetParentNode(), m_pDocument->FindNodeByGuid(guidHiddenParent));
            ExpectOneParentEach(bRedone ? "undone again" : "undone");
            EXPECT_EQ(Model().GetParent(pLimbs), FindGeneratorByName(*m_pDocument, sCase.m_szGrowsOn))
                << (bRedone ? "undone again" : "undone");
            if (bRedone)
                break;
            m_pDocument->Redo();
            ASSERT_TRUE(Model().ComputeModel());
            EXPECT_EQ(m_pDocument->FindNodeByGuid(guidHidden), nullptr) << "redone";
            ExpectOneParentEach("redone");
            if (sCase.m_bMakesNodes)
                EXPECT_NE(m_pDocument->FindNodeByGuid(guidMade), nullptr) << "redone";
        }
        // Back to the three generators for the next case.
        if (auto* pHiddenAgain = dynamic_cast<CNode*>(m_pDocument->FindNodeByGuid(guidHidden)))
            pHiddenAgain->SetHidden(false);
        m_pDocument->ClearUndoStacks(true, true);
    }
}

// A step that makes a generator grow nodes (the generator or a link into it is created) and a later
// step that edits one of those nodes: after both are undone and the tree computed, the redo of the
// first gives the nodes back by their identities, so that the redo of the second finds its node and
// the generator keeps one node where it grew one.
TEST_F(UndoBufferTest, RedoOfACreationGivesBackTheNodesTheStepsAfterItEdited)
{
    CGenerator *pTrunk = nullptr, *pLimbs = nullptr, *pRoots = nullptr;
    AddTrunkLimbsAndRoots(pTrunk, pLimbs, pRoots);
    struct SCase
    {
        const char* m_szStep;
        // Makes the generator that grows the edited node, recorded as the editor records it.
        std::function<CGenerator*()> m_fnStep;
        // The generator the edited node's parent belongs to.
        CGenerator*& m_rpParent;
    };
    const SCase asCases[] = {
        {"a generator added",
         [&]
         {
             CGenerator* pShoots = AddGenerator("Branch", pTrunk, "Shoots");
             m_pDocument->AddUndo(pShoots, "generator creation", true);
             m_pDocument->AddUndo(Model().m_vLinks.back(), "generator creation", true);
             return pShoots;
         },
         pTrunk},
        {"a link added",
         [&]
         {
             std::vector<CLink*> vFormer;
             Model().GetLinksInto(pLimbs, vFormer);
             for (CLink* pFormer : vFormer)
                 m_pDocument->AddUndo(pFormer, "link creation", false);
             Model().RecordNodesOf(pLimbs, "link creation");
             EXPECT_TRUE(Model().DeleteObjects(std::vector<EyeBase*>(vFormer.begin(), vFormer.end()), false));
             CLink* pLink = Model().CreateLink(pRoots, pLimbs);
             EXPECT_NE(pLink, nullptr);
             m_pDocument->AddUndo(pLink, "link creation", true);
             return pLimbs;
         },
         pRoots},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szStep);
        ASSERT_TRUE(Model().ComputeModel());
        m_pDocument->ClearUndoStacks(true, true);
        CGenerator* pGrowing = sCase.m_fnStep();
        ASSERT_NE(pGrowing, nullptr);
        const EyeGuid guidGrowing = pGrowing->m_guid;
        m_pDocument->FlushPendingUndo();
        ASSERT_TRUE(Model().ComputeModel());
        CNode* pEdited = nullptr;
        for (CNode* pNode : pGrowing->GetNodes())
            if (pEdited == nullptr && pNode->GetParentNode() != nullptr &&
                pNode->GetParentNode()->GetGenerator() == sCase.m_rpParent)
                pEdited = pNode;
        ASSERT_NE(pEdited, nullptr);
        const size_t nNodes = pGrowing->GetNodes().size();
        const EyeGuid guidEdited = pEdited->m_guid;
        m_pDocument->AddUndo(pEdited, "hide node", false);
        pEdited->SetHidden(true);
        m_pDocument->FlushPendingUndo();
        ASSERT_EQ(m_pDocument->m_vUndo.size(), 2u);

        // The tree settles after every undo and redo.
        for (int i = 0; i < 2; ++i)
        {
            m_pDocument->Undo();
            ASSERT_TRUE(Model().ComputeModel());
        }
        for (int i = 0; i < 2; ++i)
        {
            m_pDocument->Redo();
            ASSERT_TRUE(Model().ComputeModel());
        }
        pGrowing = m_pDocument->FindGenerator(guidGrowing);
        ASSERT_NE(pGrowing, nullptr);
        auto* pBack = dynamic_cast<CNode*>(m_pDocument->FindNodeByGuid(guidEdited));
        ASSERT_NE(pBack, nullptr);
        EXPECT_TRUE(pBack->IsHidden());
        EXPECT_EQ(pBack->GetGenerator(), pGrowing);
        EXPECT_EQ(pGrowing->GetNodes().size(), nNodes);
        m_pDocument->ClearUndoStacks(true, true);
    }
}

TEST_F(UndoBufferTest, ModifiedFollowsTheSavedState)
{
    // A new document: undoing every step brings back the state it started with.
    StepCount(1);
    EXPECT_TRUE(m_pDocument->m_bModified);
    StepCount(2);
    m_pDocument->Undo();
    EXPECT_TRUE(m_pDocument->m_bModified);
    m_pDocument->Undo();
    EXPECT_FALSE(m_pDocument->m_bModified);
    m_pDocument->Redo();
    EXPECT_TRUE(m_pDocument->m_bModified);

    // Saved after the first step: undoing it leaves a document that differs from the file.
    ASSERT_TRUE(m_pDocument->Save(Path("oak.gxm"), false, false));
    EXPECT_FALSE(m_pDocument->m_bModified);
    m_pDocument->Undo();
    EXPECT_TRUE(m_pDocument->m_vUndo.empty());
    EXPECT_TRUE(m_pDocument->m_bModified);
    m_pDocument->Redo();
    m_pDocument->Undo();
    EXPECT_TRUE(m_pDocument->m_bModified);
    // A new step after the save, undone: back at the saved state.
    m_pDocument->Redo();
    StepCount(5);
    EXPECT_TRUE(m_pDocument->m_bModified);
    m_pDocument->Undo();
    EXPECT_FALSE(m_pDocument->m_bModified);
    EXPECT_EQ(Count()->GetInt(), 1);
}

TEST_F(UndoBufferTest, AnOpenStepIsClosedBeforeUndo)
{
    Count()->SetInt(3);
    EditCount(4);
    ASSERT_TRUE(m_pDocument->HasPendingUndo());
    m_pDocument->Undo();
    EXPECT_FALSE(m_pDocument->HasPendingUndo());
    EXPECT_EQ(Count()->GetInt(), 3);
    m_pDocument->Redo();
    EXPECT_EQ(Count()->GetInt(), 4);
}

TEST_F(UndoBufferTest, RevertRestoresTheLastStepWithoutRedo)
{
    StepCount(1);
    StepCount(2);
    m_pDocument->Undo();
    ASSERT_EQ(m_pDocument->m_vRedo.size(), 1u);
    EditCount(9);
    m_pDocument->RevertToLastUndoState();
    EXPECT_EQ(Count()->GetInt(), 1);
    EXPECT_TRUE(m_pDocument->m_vRedo.empty());
    EXPECT_EQ(m_pDocument->m_vUndo.size(), 1u);
}

TEST_F(UndoBufferTest, TimelineSettingsTravelWithTheDocumentRecord)
{
    STimelineData& s = Model().m_sTimelineData;
    s.m_uiEndFrame = 300;
    s.m_vSeasonLabels = DefaultSeasonLabels();
    m_pDocument->AddUndo(m_pDocument.get(), "timeline", false);
    s.m_uiEndFrame = 48;
    s.m_vSeasonLabels.push_back({"Monsoon", 0.5f});
    Model().m_pGrowthCurve->GetProfileSpline().SetPreset(2);
    m_pDocument->FlushPendingUndo();
    const size_t nGrowthPoints = Model().m_pGrowthCurve->GetProfileSpline().GetControlPoints().size();

    m_pDocument->Undo();
    EXPECT_EQ(s.m_uiEndFrame, 300u);
    EXPECT_EQ(s.m_vSeasonLabels.size(), 4u);
    m_pDocument->Redo();
    EXPECT_EQ(s.m_uiEndFrame, 48u);
    ASSERT_EQ(s.m_vSeasonLabels.size(), 5u);
    EXPECT_EQ(s.m_vSeasonLabels.back().m_strName, "Monsoon");
    EXPECT_EQ(Model().m_pGrowthCurve->GetProfileSpline().GetControlPoints().size(), nGrowthPoints);
}

TEST_F(UndoBufferTest, AssetLibraryChangesAreUndoneAndRedone)
{
    CAssets* pAssets = Model().GetAssets();
    ASSERT_NE(pAssets, nullptr);
    pAssets->AddMaterial("Bark", -1);
    const std::vector<std::string> vBefore = MaterialNames(Model());

    m_pDocument->AddUndo(GetAssetsObject(Model()), "asset change", false);
    pAssets->AddMaterial("Moss", -1);
    pAssets->GetMaterials().front().m_strUserData = "changed";
    m_pDocument->FlushPendingUndo();
    const std::vector<std::string> vAfter = MaterialNames(Model());
    ASSERT_EQ(vAfter.size(), vBefore.size() + 1);

    m_pDocument->Undo();
    EXPECT_EQ(MaterialNames(Model()), vBefore);
    EXPECT_EQ(pAssets->GetMaterials().front().m_strUserData, "");
    m_pDocument->Redo();
    EXPECT_EQ(MaterialNames(Model()), vAfter);
    EXPECT_EQ(pAssets->GetMaterials().front().m_strUserData, "changed");
    m_pDocument->Undo();
    EXPECT_EQ(MaterialNames(Model()), vBefore);
}

TEST_F(UndoBufferTest, RuleScriptChangesAreUndoneAndRedone)
{
    CModelRuleScript* pRules = Model().m_pRuleScript;
    ASSERT_NE(pRules, nullptr);
    EyeProperty* pHeight = pRules->CreateProperty("Rules:height", EyeProperty::eReal, true);
    pRules->SetScript("rule('height', 1)");
    pHeight->SetReal(1.0);

    m_pDocument->AddUndo(pRules, "rule change", false);
    pRules->SetScript("rule('height', 2)");
    pRules->m_bEnabled = false;
    pHeight->SetReal(2.5);
    m_pDocument->FlushPendingUndo();

    m_pDocument->Undo();
    EXPECT_EQ(pRules->m_strScript, "rule('height', 1)");
    EXPECT_TRUE(pRules->m_bEnabled);
    EXPECT_DOUBLE_EQ(pHeight->GetReal(), 1.0);
    m_pDocument->Redo();
    EXPECT_EQ(pRules->m_strScript, "rule('height', 2)");
    EXPECT_FALSE(pRules->m_bEnabled);
    EXPECT_DOUBLE_EQ(pHeight->GetReal(), 2.5);
}
// A step whose snapshot cannot be compressed keeps the snapshot itself, says so, and restores from it
// like any other step: undo brings back the recorded objects' state and removes what the step created,
// redo brings the step back, whether only that step or every step fails to compress.
TEST_F(UndoBufferTest, AStepThatCannotBeCompressedKeepsItsSnapshot)
{
    struct SCase
    {
        const char* m_szName;
        int m_nRefusals;
    };
    const SCase asCases[] = {
        {"only the step's own snapshot is refused", 1},
        {"every snapshot is refused", 1000},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        m_pDocument->ClearUndoStacks(true, true);
        m_pDocument->m_pfnCompressUndo = &CompressUndoSnapshot;
        CGenerator* pKept = AddGenerator("Branch", Model().FindTreeGenerator(), "Kept");
        ASSERT_NE(pKept, nullptr);
        pKept->m_pGenerationSeedProperty->SetInt(5);
        Count()->SetInt(1);
        m_pDocument->FlushPendingUndo();
        m_pDocument->ClearUndoStacks(true, true);
        const size_t nGenerators = Model().m_vGenerators.size();

        // One step: two edits and a creation.
        s_nRefusals = sCase.m_nRefusals;
        m_pDocument->m_pfnCompressUndo = &RefusingCompressor;
        EditCount(2);
        m_pDocument->AddUndo(pKept, "property change", false);
        pKept->m_pGenerationSeedProperty->SetInt(6);
        CGenerator* pMade = AddGenerator("Branch", nullptr, "Made");
        ASSERT_NE(pMade, nullptr);
        m_pDocument->AddUndo(pMade, "generator creation", true);
        const EyeGuid guidMade = pMade->m_guid;
        {
            CCapturedOutput cOutput(false);
            m_pDocument->FlushPendingUndo();
            EXPECT_EQ(cOutput.Text(), "<error>The undo step [multiple actions] could not be compressed; it "
                                      "is kept uncompressed.\n");
        }
        ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
        EXPECT_NE(m_pDocument->m_vUndo.back().m_pSnapshot, nullptr);
        EXPECT_EQ(m_pDocument->m_vUndo.back().m_pCompressed, nullptr);

        for (int nRound = 0; nRound < 2; ++nRound)
        {
            SCOPED_TRACE(nRound);
            m_pDocument->Undo();
            EXPECT_EQ(Count()->GetInt(), 1);
            EXPECT_EQ(pKept->m_pGenerationSeedProperty->GetInt(), 5);
            EXPECT_EQ(m_pDocument->FindGenerator(guidMade), nullptr);
            EXPECT_EQ(Model().m_vGenerators.size(), nGenerators);
            ASSERT_EQ(m_pDocument->m_vRedo.size(), 1u);
            EXPECT_EQ(m_pDocument->m_vRedo.back().m_pSnapshot != nullptr, s_nRefusals > 0);

            m_pDocument->Redo();
            EXPECT_EQ(Count()->GetInt(), 2);
            EXPECT_EQ(pKept->m_pGenerationSeedProperty->GetInt(), 6);
            CGenerator* pBack = m_pDocument->FindGenerator(guidMade);
            ASSERT_NE(pBack, nullptr);
            EXPECT_EQ(pBack->GetName(), "Made");
            EXPECT_EQ(Model().m_vGenerators.size(), nGenerators + 1);
            ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
        }
        m_pDocument->Undo();
        EXPECT_EQ(Count()->GetInt(), 1);
        m_pDocument->m_pfnCompressUndo = &CompressUndoSnapshot;
    }
}
} // namespace
