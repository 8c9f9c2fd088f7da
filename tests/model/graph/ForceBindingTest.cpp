// Force bindings of generators kept in step with the scene's force list and with the nodes' bindings,
// the reaction to an edited force, the force queries, and the generator sets of force objects.

#include "tests/model/graph/AssetChoiceTestSupport.h"

#include "eye/EyeMessageCapture.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GeneratorSet.h"
#include "model/graph/NodeForce.h"
#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <set>

using namespace AssetTest;

namespace
{
// A force with the behaviour table of Geometry forces and a switch for whether it takes its geometry
// from the generator under test.
class CTestForce : public CForceObject
{
  public:
    CTestForce(CTreeModel* pModel, const std::string& strName, int32_t nType) : CForceObject(pModel)
    {
        SetName(strName);
        FindProperty("Force:Type")->SetInt(nType);
        m_pActions = m_pActionsProperty;
    }
    bool UsesNodeAsGeometry(const CGenerator* pGenerator) override { return pGenerator == m_pGeometrySource; }
    void OnNodeChanged(CNode* pNode) override { m_vChangedNodes.push_back(pNode); }

    void AddBehaviorSet(int32_t nId, const std::string& strName)
    {
        m_pActions->AddRow();
        const int nRow = static_cast<int>(m_pActions->GetRowCount()) - 1;
        m_pActions->GetChild(nRow, 0)->SetInt(nId);
        m_pActions->GetChild(nRow, 1)->SetString(strName);
    }

    EyeMultiProperty* m_pActions = nullptr;
    const CGenerator* m_pGeometrySource = nullptr;
    // The nodes the generators reported as changed, in order.
    std::vector<CNode*> m_vChangedNodes;
};

class ForceBindingTest : public ::testing::Test
{
  protected:
    ForceBindingTest()
    {
        pSticks = tree.AddSticks(tree.pRootGenerator);
        pSticks->EyePropertyContainer::Update();
        for (int i = 0; i < 2; ++i)
            AddNode();
    }
    ~ForceBindingTest() override
    {
        for (CForceObject* pForce : vOwned)
            delete pForce;
    }

    CNode* AddNode()
    {
        CNode* pNode = pSticks->CreateNode(1);
        pNode->SetGenerator(pSticks);
        pSticks->AddNode(pNode);
        return pNode;
    }

    CTestForce* MakeForce(const std::string& strName, int32_t nType = 0)
    {
        CTestForce* pForce = new CTestForce(&tree.model, strName, nType);
        vOwned.push_back(pForce);
        return pForce;
    }

    // The forces of the bindings of the generator and of every node, by name.
    std::vector<std::string> GeneratorForceNames() const
    {
        std::vector<std::string> v;
        for (const SGeneratorForce& binding : pSticks->m_vGeneratorForces)
            v.push_back(binding.m_pStrengthProperty != nullptr ? binding.m_pStrengthProperty->GetName()
                                                               : "?");
        return v;
    }
    void ExpectNodesAligned(const std::vector<CForceObject*>& vForces) const
    {
        ASSERT_EQ(pSticks->m_vGeneratorForces.size(), vForces.size());
        for (size_t i = 0; i < vForces.size(); ++i)
            EXPECT_EQ(pSticks->m_vGeneratorForces[i].m_pForce, vForces[i]);
        for (CNode* pNode : pSticks->GetNodes())
        {
            ASSERT_EQ(pNode->m_vForces.size(), vForces.size());
            for (size_t i = 0; i < vForces.size(); ++i)
                EXPECT_EQ(pNode->m_vForces[i].m_pForce, vForces[i]) << "binding " << i;
        }
    }

    CScopedGraphApp app;
    STestTree tree;
    CGenerator* pSticks = nullptr;
    std::vector<CForceObject*> vOwned;
};
} // namespace

TEST_F(ForceBindingTest, NewForcesGetBindingsOnGeneratorAndNodes)
{
    pSticks->SetSelected(true);
    CTestForce* pWind = MakeForce("Wind");
    CTestForce* pKnock = MakeForce("Knock", c_nForceTypeKnockout);
    pSticks->SyncForces({pWind, pKnock});
    ExpectNodesAligned({pWind, pKnock});
    EXPECT_EQ(GeneratorForceNames(), (std::vector<std::string>{"Forces:Wind", "Forces:Knock"}));

    const SGeneratorForce& rWind = pSticks->m_vGeneratorForces[0];
    EXPECT_EQ(rWind.m_pOwner, static_cast<EyePropertyContainer*>(pSticks));
    EXPECT_EQ(rWind.m_guidForce, pWind->m_guid);
    EXPECT_EQ(rWind.m_strForceName, "Wind");
    EXPECT_EQ(rWind.m_strPrefix, "Forces:");
    CSplineProperty* pStrength = rWind.m_pStrengthProperty;
    ASSERT_NE(pStrength, nullptr);
    EXPECT_EQ(pStrength->GetLabel(), "Forces:Forces:Wind");
    EXPECT_TRUE(pStrength->m_bEnabled) << "a new force acts on the selected generator";
    EXPECT_FLOAT_EQ(pStrength->m_fValue, 0.25f);
    ASSERT_EQ(pStrength->m_vParentCurves.size(), 1u);
    EXPECT_TRUE(pStrength->m_vParentCurves[0].IsFlatOne());
    // Linear growth along the node for ordinary forces, constant for knockout forces.
    EXPECT_NEAR(pSticks->EvaluateForceCurve(0, 0.3f), 0.3f, 0.02f);
    EXPECT_FLOAT_EQ(pSticks->EvaluateForceCurve(1, 0.3f), 1.0f);
    EXPECT_TRUE(pSticks->m_vGeneratorForces[1].m_pStrengthProperty->m_pProfileCurve->IsFlatOne());

    // The nodes take the strength and curve of the generator and its switch.
    for (CNode* pNode : pSticks->GetNodes())
    {
        const SNodeForce& rBinding = pNode->m_vForces[0];
        EXPECT_TRUE(rBinding.GetDefaultEnabled());
        EXPECT_FLOAT_EQ(rBinding.m_fStrength, 0.25f);
        EXPECT_EQ(rBinding.m_pStrengthCurve, pStrength->m_pProfileCurve);
    }

    // A node added later is bound to every force.
    CNode* pLate = AddNode();
    ASSERT_EQ(pLate->m_vForces.size(), 2u);
    EXPECT_EQ(pLate->m_vForces[1].m_pForce, pKnock);
}

TEST_F(ForceBindingTest, SwitchStateOfANewForce)
{
    struct SCase
    {
        const char* szName;
        bool bSelected, bLoading, bAllowForces;
        bool bPropertyOn, bNodesOn;
    };
    const SCase aCases[] = {
        {"not selected", false, false, true, false, false},
        {"selected", true, false, true, true, true},
        {"loading keeps the stored state", true, true, true, false, false},
        {"forces not allowed", true, false, false, true, false},
    };
    for (const SCase& c : aCases)
    {
        CTestForce* pForce = MakeForce(std::string("F") + std::to_string(vOwned.size()));
        pSticks->SyncForces({});
        pSticks->SetSelected(c.bSelected);
        pSticks->m_pAllowForcesProperty->SetBool(c.bAllowForces);
        app->m_bLoading = c.bLoading;
        pSticks->SyncForces({pForce});
        app->m_bLoading = false;
        ASSERT_EQ(pSticks->m_vGeneratorForces.size(), 1u) << c.szName;
        EXPECT_EQ(static_cast<bool>(pSticks->m_vGeneratorForces[0].m_pStrengthProperty->m_bEnabled),
                  c.bPropertyOn)
            << c.szName;
        for (CNode* pNode : pSticks->GetNodes())
            EXPECT_EQ(pNode->m_vForces[0].GetDefaultEnabled(), c.bNodesOn) << c.szName;
    }

    // The root kind never lets forces act on its nodes.
    CTestForce* pForce = MakeForce("Root force");
    tree.pRootGenerator->SetSelected(true);
    tree.pRootGenerator->SyncForces({pForce});
    ASSERT_EQ(tree.pRoot->m_vForces.size(), 1u);
    EXPECT_FALSE(tree.pRoot->m_vForces[0].GetDefaultEnabled());
}

TEST_F(ForceBindingTest, RemovingAForceFromTheMiddleShiftsTheRest)
{
    CTestForce* pA = MakeForce("A");
    CTestForce* pB = MakeForce("B");
    CTestForce* pC = MakeForce("C");
    pSticks->SyncForces({pA, pB, pC});
    CSplineProperty* pStrengthC = pSticks->m_vGeneratorForces[2].m_pStrengthProperty;
    pStrengthC->SetValue(0.7f);

    pSticks->SyncForces({pA, pC});
    ExpectNodesAligned({pA, pC});
    EXPECT_EQ(GeneratorForceNames(), (std::vector<std::string>{"Forces:A", "Forces:C"}));
    EXPECT_EQ(pSticks->FindProperty("Forces:B"), nullptr) << "the removed binding's property is deleted";
    EXPECT_EQ(pSticks->m_vGeneratorForces[1].m_pStrengthProperty, pStrengthC);
    EXPECT_FLOAT_EQ(pStrengthC->m_fValue, 0.7f);
    EXPECT_EQ(pSticks->GetForceProperty(1), pStrengthC);

    // A new order: the bindings follow it.
    pSticks->SyncForces({pC, pB, pA});
    ExpectNodesAligned({pC, pB, pA});
    EXPECT_EQ(GeneratorForceNames(), (std::vector<std::string>{"Forces:C", "Forces:B", "Forces:A"}));

    pSticks->SyncForces({});
    ExpectNodesAligned({});
    EXPECT_EQ(pSticks->FindProperty("Forces:A"), nullptr);
}

TEST_F(ForceBindingTest, RenamingAForceRenamesItsPropertiesEverywhere)
{
    CTestForce* pA = MakeForce("A");
    CTestForce* pB = MakeForce("B");
    pSticks->SyncForces({pA, pB});
    CSplineProperty* pStrength = pSticks->m_vGeneratorForces[1].m_pStrengthProperty;
    pStrength->SetValue(0.6f);
    CNode* pNode = pSticks->GetNodes().front();
    pNode->RefreshNodeProperties();
    ASSERT_NE(pNode->FindProperty("Forces:B"), nullptr);

    pB->SetName("Gust");
    pSticks->SyncForces({pA, pB});
    ExpectNodesAligned({pA, pB});
    EXPECT_EQ(pSticks->m_vGeneratorForces[1].m_pStrengthProperty, pStrength);
    EXPECT_EQ(pStrength->GetName(), "Forces:Gust");
    EXPECT_EQ(pStrength->GetLabel(), "Forces:Forces:Gust");
    EXPECT_FLOAT_EQ(pStrength->m_fValue, 0.6f);
    EXPECT_EQ(pSticks->m_vGeneratorForces[1].m_strForceName, "Gust");
    EXPECT_EQ(pSticks->FindProperty("Forces:B"), nullptr);
    EXPECT_NE(pNode->FindProperty("Forces:Gust"), nullptr);
    EXPECT_EQ(pNode->FindProperty("Forces:B"), nullptr);
    EXPECT_EQ(pSticks->FindForceByName("Gust"), pB);
    EXPECT_EQ(pSticks->FindForceByName("B"), nullptr);
}

TEST_F(ForceBindingTest, QueriesByIndexAndName)
{
    CTestForce* pA = MakeForce("A");
    CTestForce* pB = MakeForce("B");
    pSticks->SyncForces({pA, pB});
    EXPECT_EQ(pSticks->GetForceProperty(-1), nullptr);
    EXPECT_EQ(pSticks->GetForceProperty(2), nullptr);
    EXPECT_FLOAT_EQ(pSticks->EvaluateForceCurve(2, 0.4f), 1.0f);

    EXPECT_EQ(pSticks->GetForceColorByName("Nothing"), 0xFFFFFFFFu);
    EXPECT_EQ(pSticks->GetForceColorByName("A"), pA->FindProperty("Force:Color")->GetColor());
    pB->FindProperty("Force:Color")->SetColor(0x80C0FF40u);
    EXPECT_EQ(pSticks->GetForceColorByName("B"), 0x80C0FF40u);

    // Building the model may already have reported selection changes: count from here.
    const int nSelectionChanges = app->m_nSelectionChanged;
    pSticks->SelectForceByName("Nothing");
    EXPECT_TRUE(app->m_vSetAllSelected.empty());
    EXPECT_EQ(app->m_nSelectionChanged, nSelectionChanges);
    pSticks->SelectForceByName("B");
    EXPECT_EQ(app->m_vSetAllSelected, (std::vector<bool>{false}));
    EXPECT_TRUE(pB->IsSelected());
    EXPECT_EQ(app->m_nSelectionChanged, nSelectionChanges + 1);

    // Only forces of switched-on bindings are marked in use.
    pSticks->m_vGeneratorForces[0].m_pStrengthProperty->m_bEnabled = 0;
    pSticks->m_vGeneratorForces[1].m_pStrengthProperty->m_bEnabled = 1;
    pSticks->MarkForcesInUse();
    EXPECT_FALSE(pA->m_bInUse);
    EXPECT_TRUE(pB->m_bInUse);
    EXPECT_TRUE(pSticks->UsesForce(pB));
    EXPECT_FALSE(pSticks->UsesForce(pA));
}

TEST_F(ForceBindingTest, AnEditedForceInvalidatesTheNodesItActsOn)
{
    CTestForce* pA = MakeForce("A");
    CTestForce* pB = MakeForce("B");
    pSticks->SetSelected(true);
    pSticks->SyncForces({pA, pB});
    auto ClearFlags = [&]()
    {
        for (CNode* pNode : pSticks->GetNodes())
            pNode->m_bNeedsCompute = false;
    };

    ClearFlags();
    pSticks->OnForceChanged(pB);
    for (CNode* pNode : pSticks->GetNodes())
        EXPECT_TRUE(pNode->m_bNeedsCompute);

    // A force built from this generator's own geometry leaves its nodes alone.
    ClearFlags();
    pB->m_pGeometrySource = pSticks;
    pSticks->OnForceChanged(pB);
    for (CNode* pNode : pSticks->GetNodes())
        EXPECT_FALSE(pNode->m_bNeedsCompute);

    // A force without a binding changes nothing; a batched kind with a switched-on binding asks for a
    // compute.
    CTestForce* pOther = MakeForce("Other");
    tree.model.m_bNeedsCompute = false;
    pSticks->OnForceChanged(pOther);
    EXPECT_FALSE(tree.model.NeedsCompute());
    static_cast<CTestStickNode*>(pSticks->GetTemplateNode())->m_bBatched = true;
    pSticks->m_bNodesChanged = false;
    pSticks->OnForceChanged(pOther);
    EXPECT_TRUE(pSticks->m_bNodesChanged);
    EXPECT_TRUE(tree.model.NeedsCompute());
}

// A binding whose remembered switch no longer matches its property (a converted legacy collection
// flips it) counts as a change at the generator's next compute: the nodes take their bindings again
// and grow anew. A compute without it leaves them alone.
TEST_F(ForceBindingTest, AFlippedBindingIsCountedAtTheNextCompute)
{
    CTestForce* pA = MakeForce("A");
    pSticks->SetSelected(true);
    pSticks->SyncForces({pA});
    pSticks->EyePropertyContainer::Update();
    ASSERT_EQ(pSticks->m_vGeneratorForces.size(), 1u);
    for (bool bFlip : {false, true, false})
    {
        for (CNode* pNode : pSticks->GetNodes())
            pNode->m_bNeedsCompute = false;
        if (bFlip)
            pSticks->m_vGeneratorForces.front().ToggleEnabled();
        pSticks->EyePropertyContainer::Update();
        for (CNode* pNode : pSticks->GetNodes())
            EXPECT_EQ(pNode->m_bNeedsCompute, bFlip) << (bFlip ? "flipped" : "untouched");
    }
}

TEST_F(ForceBindingTest, GeometryForceKeepsAValidBehaviorSet)
{
    CTestForce* pMesh = MakeForce("Mesh", c_nForceTypeGeometry);
    pMesh->AddBehaviorSet(4, "Avoid");
    pMesh->AddBehaviorSet(9, "Attract");
    pSticks->SetSelected(true);
    pSticks->SyncForces({pMesh});
    CSplineProperty* pStrength = pSticks->m_vGeneratorForces[0].m_pStrengthProperty;
    ASSERT_TRUE(pStrength->m_bEnabled);

    // No chosen set yet: the first set is chosen and the force stays on.
    pSticks->OnForceChanged(pMesh);
    EXPECT_EQ(pStrength->m_nForceBehaviorID, 4);
    EXPECT_TRUE(pStrength->m_bEnabled);

    // A chosen set that exists stays.
    pStrength->m_nForceBehaviorID = 9;
    pSticks->OnForceChanged(pMesh);
    EXPECT_EQ(pStrength->m_nForceBehaviorID, 9);

    // The chosen set was removed: the first one is chosen and the user's binding stays on.
    pMesh->m_pActions->RemoveRow(1);
    pSticks->OnForceChanged(pMesh);
    EXPECT_EQ(pStrength->m_nForceBehaviorID, 4);
    EXPECT_TRUE(pStrength->m_bEnabled);

    // The last set was removed: no set, and still on (a switched-off binding stays off).
    pMesh->m_pActions->RemoveRow(0);
    pSticks->OnForceChanged(pMesh);
    EXPECT_EQ(pStrength->m_nForceBehaviorID, -1);
    EXPECT_TRUE(pStrength->m_bEnabled);
    pStrength->m_bEnabled = 0;
    pSticks->OnForceChanged(pMesh);
    EXPECT_FALSE(pStrength->m_bEnabled);
}

// An edited force reaches the generators through the model's dirty-object pass: the nodes it acts on
// compute again (not those its own geometry comes from), and a chosen row that was deleted falls back
// to the first row with the binding left on.
TEST_F(ForceBindingTest, TheDirtyObjectPassTellsTheGeneratorsOfAnEditedForce)
{
    CTestForce* pMesh = MakeForce("Mesh", c_nForceTypeGeometry);
    pMesh->AddBehaviorSet(4, "Avoid");
    pMesh->AddBehaviorSet(9, "Attract");
    pSticks->SetSelected(true);
    pSticks->SyncForces({pMesh});
    CSplineProperty* pStrength = pSticks->m_vGeneratorForces[0].m_pStrengthProperty;
    pStrength->m_nForceBehaviorID = 9;
    auto ApplyEdit = [&]()
    {
        for (CNode* pNode : pSticks->GetNodes())
            pNode->m_bNeedsCompute = false;
        tree.model.AddDirtyObject(pMesh);
        tree.model.ApplyDirtyObjects();
    };

    // The deleted row's ID is reported once, as a lookup of a missing ID is.
    std::vector<std::string> vMessages;
    std::vector<std::string>* pvPrevious = CaptureThreadMessages(&vMessages);
    pMesh->m_pActions->RemoveRow(1);
    ApplyEdit();
    ApplyEdit();
    CaptureThreadMessages(pvPrevious);
    ASSERT_EQ(vMessages.size(), 1u);
    EXPECT_NE(vMessages[0].find("behavior ID not found"), std::string::npos) << vMessages[0];
    EXPECT_EQ(pStrength->m_nForceBehaviorID, 4);
    EXPECT_TRUE(pStrength->m_bEnabled);
    ASSERT_FALSE(pSticks->GetNodes().empty());
    for (CNode* pNode : pSticks->GetNodes())
        EXPECT_TRUE(pNode->m_bNeedsCompute);

    pMesh->m_pGeometrySource = pSticks;
    ApplyEdit();
    for (CNode* pNode : pSticks->GetNodes())
        EXPECT_FALSE(pNode->m_bNeedsCompute) << "a force built from these nodes does not act back on them";
}

// The model's compute gives every binding the position of its chosen set among the force's sets, which
// the nodes hand to the force when they apply it; an ID no row carries falls back to the first row.
TEST_F(ForceBindingTest, ComputeFindsThePositionOfTheChosenSet)
{
    CTestForce* pMesh = new CTestForce(&tree.model, "Mesh", c_nForceTypeGeometry);
    tree.model.m_vForces.push_back(pMesh);
    for (int32_t nId : {40, 41, 42})
        pMesh->AddBehaviorSet(nId, "Set " + std::to_string(nId));
    pSticks->SyncForces(tree.model.m_vForces);
    SGeneratorForce& rBinding = pSticks->m_vGeneratorForces.at(0);
    struct SCase
    {
        int32_t nChosenId;
        int32_t nExpectedIndex;
    };
    for (const SCase& c : {SCase{42, 2}, SCase{40, 0}, SCase{41, 1}, SCase{7, 0}})
    {
        rBinding.m_pStrengthProperty->m_nForceBehaviorID = c.nChosenId;
        tree.model.MarkAllDirty();
        tree.Compute();
        EXPECT_EQ(rBinding.m_nSetIndex, c.nExpectedIndex) << "chosen set " << c.nChosenId;
    }
}

// A node update that changes a node is reported to the forces that use the generator, one node at a
// time in seed order.
TEST_F(ForceBindingTest, ChangedNodesAreReportedToTheForcesTheyUse)
{
    static_cast<CSplineProperty*>(pSticks->FindProperty("Generation:Frequency"))->SetValue(3.0f);
    CTestForce* pMesh = new CTestForce(&tree.model, "Mesh", c_nForceTypeGeometry);
    CTestForce* pUnused = new CTestForce(&tree.model, "Unused", 0);
    tree.model.m_vForces = {pMesh, pUnused};
    // The forces' own edits reach the generators before the passes, as a render pass hands them on.
    pMesh->Update();
    pUnused->Update();
    tree.model.ApplyDirtyObjects();
    pMesh->m_pGeometrySource = pSticks;
    pSticks->SyncForces(tree.model.m_vForces);
    pSticks->m_vGeneratorForces.at(0).m_pStrengthProperty->m_bEnabled = 1;
    pSticks->m_vGeneratorForces.at(1).m_pStrengthProperty->m_bEnabled = 0;
    tree.Compute();

    std::vector<CNode*> vNodes = pSticks->GetNodes();
    ASSERT_FALSE(vNodes.empty());
    std::sort(vNodes.begin(), vNodes.end(), [](CNode* a, CNode* b) { return a->m_uiSeedId < b->m_uiSeedId; });
    EXPECT_EQ(pMesh->m_vChangedNodes, vNodes);
    EXPECT_TRUE(pUnused->m_vChangedNodes.empty());

    // A pass that changes no node reports none.
    pMesh->m_vChangedNodes.clear();
    tree.Compute();
    EXPECT_TRUE(pMesh->m_vChangedNodes.empty());
}

// ---- Generator sets -------------------------------------------------------------------------------------

TEST_F(ForceBindingTest, GeneratorSetResolvesSavesAndLoads)
{
    CGenerator* pMore = tree.AddSticks(tree.pRootGenerator);
    SGeneratorSet set;
    set.SetModel(&tree.model);
    set.Insert(pSticks);
    set.Insert(pMore);
    set.Insert(pSticks);
    set.Insert(nullptr);
    EXPECT_EQ(set.GetCount(), 2u);

    std::vector<CGenerator*> vList;
    set.ResolveList(vList);
    std::vector<CGenerator*> vExpected = {pSticks, pMore};
    if (pMore->m_guid < pSticks->m_guid)
        std::swap(vExpected[0], vExpected[1]);
    EXPECT_EQ(vList, vExpected) << "GUID order";

    // Save, then load into an empty set.
    EyeXMLInterface xml;
    xml.NewDocument("Force", "");
    set.Save(&xml);
    xml.GoToBase();
    SGeneratorSet loaded;
    loaded.SetModel(&tree.model);
    loaded.Load(&xml);
    EXPECT_EQ(loaded.m_setGuids, set.m_setGuids);
    // The same through the document's text form, with its indentation between the elements.
    EyeXMLInterface reread;
    ASSERT_TRUE(reread.LoadFromString(xml.SaveToString()));
    SGeneratorSet fromText;
    fromText.Load(&reread);
    EXPECT_EQ(fromText.m_setGuids, set.m_setGuids);
    // Loading without "Generators" adds nothing.
    EyeXMLInterface empty;
    empty.NewDocument("Force", "");
    SGeneratorSet untouched;
    untouched.Load(&empty);
    EXPECT_EQ(untouched.GetCount(), 0u);

    // A GUID without a generator is dropped when the set is resolved.
    CTestStickNode dummy;
    EyeSandboxIcon* pGone = &dummy;
    set.Insert(pGone);
    EXPECT_EQ(set.GetCount(), 3u);
    std::set<CGenerator*> setResolved;
    set.Resolve(setResolved);
    EXPECT_EQ(setResolved, (std::set<CGenerator*>{pSticks, pMore}));
    EXPECT_EQ(set.GetCount(), 2u);

    set.Erase(pMore);
    set.Erase(pMore);
    EXPECT_EQ(set.GetCount(), 1u);
    set.SelectGenerators();
    EXPECT_TRUE(pSticks->IsSelected());
    EXPECT_FALSE(pMore->IsSelected());
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0u);
}
