// A generator's own record, the properties it keeps out of its record, and the editor state it
// carries: icon colours, collapse and fade animation, graph positions, the graph mark and the small
// queries of the generation editor.

#include "support/GeneratorTestKinds.h"
#include "tests/model/graph/NodePersistenceTestSupport.h"

#include "eye/EyeMultiProperty.h"
#include "model/graph/ForceObject.h"
#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PersistTest;

namespace
{
// A batched kind: one node stands for all leaves of its generator.
class CBatchedStick : public CTestStickNode
{
  public:
    // This name is expected in the "Type" attribute of a saved "Batched" record, and loading has
    // to find the template from it again.
    std::string GetClassName() const override { return "TestBatched"; }
    std::string GetTypeName() const override { return "TestBatched"; }
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CBatchedStick; }
    bool IsBatched() override { return true; }
    int32_t CountBatchedLeaves() override { return m_nLeaves; }
    std::string DescribeBatchedLeaves() override { return std::to_string(m_nLeaves) + " leaves"; }
    // Used both as the divisor for the compute time per node and in the text shown instead of a
    // node count.
    int32_t m_nLeaves = 4;
};

// A kind that answers the graph-mark questions, skips a property on save and copies a setting.
class CMarkedStick : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CMarkedStick; }
    // Logs the flag of each call, so a test can check how often the kind was asked and with which
    // value. The answers come from the members below, which a test sets per kind object.
    void GetGraphMarkRule(const TGeneratorProperties&, bool bFlag, bool& rbStart, bool& rbStop) override
    {
        m_vFlags.push_back(bFlag);
        rbStart = m_bStart;
        rbStop = m_bStop;
    }
    bool CarriesGraphMark() override { return m_bCarries; }
    bool SkipsGeneratorProperty(EyeProperty* pProperty) override
    {
        return pProperty->GetName() == "Stick:Tag";
    }
    // The first argument is the source and the second the target; only the tag is copied.
    void CopyKindSetting(const TGeneratorProperties& vFrom, const TGeneratorProperties& vTo) override
    {
        vTo.at(eRecordTag)->SetInt(vFrom.at(eRecordTag)->GetInt());
    }
    // The number that GetEditorNodeValue is expected to return once the generator has a selectable
    // node.
    int32_t GetWindLevel() override { return 2; }
    // By default a kind neither starts nor stops the mark but lets it through.
    bool m_bStart = false, m_bStop = false, m_bCarries = true;
    std::vector<bool> m_vFlags;
};

// The stick kind with a material list that has geometry and UV-patch columns.
class CListStick : public CTestStickNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CListStick; }
    // The kind leaves every property out; the list rule comes first.
    bool SkipsGeneratorProperty(EyeProperty*) override { return true; }
    TPropertyRecords& GetPropertyRecords() override { return Records(); }
    TPropertyRecordMap& GetPropertyRecordMap() override
    {
        // Built once, on the first call, from the same Records() that GetPropertyRecords returns,
        // so the map and the records cannot drift apart.
        static TPropertyRecordMap s_map = []
        {
            TPropertyRecordMap map;
            ::BuildRecordIndexMap(Records(), map);
            return map;
        }();
        return s_map;
    }
    static TPropertyRecords& Records()
    {
        static TPropertyRecords s_vRecords = []
        {
            // Works on a copy, so the extra columns stay with this kind and the shared stick
            // records keep their settings.
            TPropertyRecords vRecords = StickRecords();
            vRecords[eRecordLeaves].m_bGeometryColumn = true;
            vRecords[eRecordLeaves].m_bUvPatchColumn = true;
            return vRecords;
        }();
        return s_vRecords;
    }
};

// One generator record of the generator, written as the object writer does: "Extra" holds the block.
std::string SaveGeneratorRecord(CGenerator& rGenerator)
{
    EyeMasterXMLInterface doc;
    doc.NewDocument("Generator", std::string());
    doc.WriteInt("Level", rGenerator.GetLevel());
    doc.AppendChild("Extra");
    // The base makes "Extra" the place where Save writes. It is cleared again before the text is
    // taken. "Level" was written before and so lies beside the block, not in it.
    doc.SetBase();
    rGenerator.Save(&doc);
    doc.ClearBase();
    return doc.SaveToString();
}

// A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
// generator that has read nothing.
void LoadGeneratorExtra(CGenerator& rGenerator, const std::string& strRecord)
{
    EyeMasterXMLInterface doc;
    ASSERT_TRUE(doc.LoadFromString(strRecord));
    ASSERT_TRUE(doc.EnterChild("Extra"));
    doc.SetBase();
    rGenerator.Load(&doc);
    doc.ClearBase();
}

// The values are picked to show up after a round trip: m_bHandDrawnSource is false because a new
// generator has true, the order value is negative, and one third has no finite decimal form. The
// colour setters also set the two flags saying that a colour was chosen.
void SetAllMembers(CGenerator& g)
{
    g.m_bHasDescendants = true;
    g.m_bHandDrawn = true;
    g.m_bHandDrawnTarget = true;
    g.m_bHandDrawnSource = false;
    g.m_bEverBeenLinked = true;
    g.m_bCollapsed = true;
    g.m_bHiddenByCollapse = true;
    g.m_eFadePolicy = 3;
    g.m_nOrderValue = -12;
    g.m_nMaPass = 7;
    const float afForeground[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float afBackground[4] = {0.9f, 0.8f, 0.7f, 1.0f / 3.0f};
    g.SetForegroundIconColor(afForeground);
    g.SetBackgroundIconColor(afBackground);
}
} // namespace

TEST(GeneratorPersistenceTest, RecordHoldsTheMembersInOrderAndReadsBackIntoANewGenerator)
{
    CScopedApp app;
    STestTree tree;
    CBatchedStick* pBatchedTemplate = new CBatchedStick;
    // The template has to be in the model because loading finds the batched kind there by its type
    // name. It is not the template of g itself, which is an ordinary stick generator.
    tree.model.AddNodeTemplate(pBatchedTemplate);
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    SetAllMembers(*g);
    g->m_pBatchedNode = pBatchedTemplate->CreateInstance(1, g);
    g->m_pBatchedNode->SetGenerator(g);
    // A value to recognise: finding 6 after loading shows that the batched node read its own
    // record and was not merely created.
    g->m_pBatchedNode->m_nAnchorIndex = 6;

    const std::string strRecord = SaveGeneratorRecord(*g);
    EyeMasterXMLInterface doc;
    doc.LoadFromString(strRecord);
    ASSERT_TRUE(doc.EnterChild("Extra"));
    // The order of the names is part of the check, not just their presence. "Level" is missing
    // from the list because it stands outside the block.
    EXPECT_EQ(ChildNames(doc), (std::vector<std::string>{"m_bHasDescendants",
                                                         "m_bHandDrawn",
                                                         "m_bHandDrawnTarget",
                                                         "m_bHandDrawnSource",
                                                         "m_bEverBeenLinked",
                                                         "m_bCollapsed",
                                                         "m_bHiddenByCollapse",
                                                         "m_eFadePolicy",
                                                         "m_nOrderValue",
                                                         "m_nMaPass",
                                                         "m_bSetForegroundIconColor",
                                                         "m_vecForegroundIconColor_r",
                                                         "m_vecForegroundIconColor_g",
                                                         "m_vecForegroundIconColor_b",
                                                         "m_vecForegroundIconColor_a",
                                                         "m_bSetBackgroundIconColor",
                                                         "m_vecBackgroundIconColor_r",
                                                         "m_vecBackgroundIconColor_g",
                                                         "m_vecBackgroundIconColor_b",
                                                         "m_vecBackgroundIconColor_a",
                                                         "Batched"}));
    EXPECT_EQ(doc.ReadString("m_bHandDrawnSource", ""), "false");
    EXPECT_EQ(doc.ReadString("m_nOrderValue", ""), "-12");
    // 0.3f is written with nine significant digits, which is enough to restore any float exactly.
    // That is why the loaded colours can be compared with EXPECT_EQ below.
    EXPECT_EQ(doc.ReadString("m_vecForegroundIconColor_b", ""), "0.300000012");
    ASSERT_TRUE(doc.EnterChild("Batched"));
    EXPECT_EQ(doc.ReadStringAttribute("Type", ""), "TestBatched");
    EXPECT_EQ(doc.ReadInt("m_nAnchorIndex", 0), 6);

    // Read while the model file is read: every member comes back, and the batched node is made from
    // its template and reads its own record.
    app.m_bReadingModelFile = true;
    CGenerator* h = tree.AddSticks(tree.pRootGenerator);
    // Cleared so that the true expected after loading can only come from the record.
    h->m_bEverBeenLinked = false;
    LoadGeneratorExtra(*h, strRecord);
    EXPECT_TRUE(h->m_bHasDescendants);
    EXPECT_TRUE(h->m_bHandDrawn);
    EXPECT_TRUE(h->m_bHandDrawnTarget);
    EXPECT_FALSE(h->m_bHandDrawnSource);
    EXPECT_TRUE(h->m_bEverBeenLinked);
    EXPECT_TRUE(h->m_bCollapsed);
    EXPECT_TRUE(h->m_bHiddenByCollapse);
    EXPECT_EQ(h->m_eFadePolicy, 3);
    EXPECT_EQ(h->m_nOrderValue, -12);
    EXPECT_EQ(h->m_nMaPass, 7);
    EXPECT_TRUE(h->m_bSetForegroundIconColor);
    EXPECT_TRUE(h->m_bSetBackgroundIconColor);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(h->m_vecForegroundIconColor[i], g->m_vecForegroundIconColor[i]);
        EXPECT_EQ(h->m_vecBackgroundIconColor[i], g->m_vecBackgroundIconColor[i]);
    }
    ASSERT_NE(h->m_pBatchedNode, nullptr);
    EXPECT_EQ(h->m_pBatchedNode->GetTypeName(), "TestBatched");
    EXPECT_EQ(h->m_pBatchedNode->GetGenerator(), h);
    EXPECT_EQ(h->m_pBatchedNode->m_nAnchorIndex, 6);
    // Saving the loaded generator must give the same text, which also covers what the single
    // checks above do not look at.
    EXPECT_EQ(SaveGeneratorRecord(*h), strRecord);

    // The "Level" of the record's element is not part of the block; inside the block it sets the level.
    EXPECT_EQ(h->GetLevel(), 1);
    LoadGeneratorExtra(*h, "<Generator><Extra><Level>4</Level></Extra></Generator>");
    EXPECT_EQ(h->GetLevel(), 4);
    // A level of -1 is not taken over: the 4 from the previous record stays.
    LoadGeneratorExtra(*h, "<Generator><Extra><Level>-1</Level></Extra></Generator>");
    EXPECT_EQ(h->GetLevel(), 4);
    // A record without "Batched" keeps the batched node; unknown types make none.
    CNode* pBatched = h->m_pBatchedNode;
    LoadGeneratorExtra(*h, "<Generator><Extra/></Generator>");
    EXPECT_EQ(h->m_pBatchedNode, pBatched);
    CGenerator* k = tree.AddSticks(tree.pRootGenerator);
    LoadGeneratorExtra(*k, "<Generator><Extra><Batched Type=\"NoSuchKind\"/></Extra></Generator>");
    EXPECT_EQ(k->m_pBatchedNode, nullptr);
    LoadGeneratorExtra(*k, "<Generator><Extra><Batched/></Extra></Generator>");
    EXPECT_EQ(k->m_pBatchedNode, nullptr);
    // Even the unknown type and the missing type were passed over without any output.
    EXPECT_EQ(app.TakeOutput(), "");
}

TEST(GeneratorPersistenceTest, LinkingStateIsReadOnlyFromModelFilesAndUndoSnapshots)
{
    CScopedApp app;
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    SetAllMembers(*g);
    const std::string strRecord = SaveGeneratorRecord(*g);

    struct SCase
    {
        bool m_bUndo, m_bModelFile, m_bRead;
    };
    // Neither flag set means the linking state is not read; either flag alone is enough.
    for (const SCase& c : {SCase{false, false, false}, SCase{true, false, true}, SCase{false, true, true}})
    {
        app.m_bRestoringUndo = c.m_bUndo;
        app.m_bReadingModelFile = c.m_bModelFile;
        CGenerator* h = tree.AddSticks(tree.pRootGenerator);
        h->m_bEverBeenLinked = false;
        LoadGeneratorExtra(*h, strRecord);
        EXPECT_EQ(h->m_bEverBeenLinked, c.m_bRead);
        EXPECT_EQ(h->m_bHandDrawnTarget, c.m_bRead);
        // The record holds false and a new generator has true, so true here means that the value
        // was not read. The expectation is therefore the reverse of the two above.
        EXPECT_EQ(h->m_bHandDrawnSource, !c.m_bRead);
        // The editor state is read in every case.
        EXPECT_TRUE(h->m_bCollapsed);
        EXPECT_EQ(h->m_nOrderValue, -12);
    }
    // A record without "m_bHandDrawnSource" leaves a new generator's true.
    app.m_bReadingModelFile = true;
    CGenerator* h = tree.AddSticks(tree.pRootGenerator);
    LoadGeneratorExtra(*h,
                       "<Generator><Extra><m_bHandDrawnTarget>true</m_bHandDrawnTarget></Extra></Generator>");
    EXPECT_TRUE(h->m_bHandDrawnSource);
    EXPECT_TRUE(h->m_bHandDrawnTarget);
}

TEST(GeneratorPersistenceTest, PropertiesKeptOutOfTheRecord)
{
    CScopedApp app;
    // Switched on before the generators exist, so it already applies when they make their
    // properties.
    app.m_bMakesRowProperties = true;
    STestTree tree;
    CMarkedStick* pMarked = nullptr;
    {
        pMarked = new CMarkedStick;
        tree.model.AddNodeTemplate(pMarked);
    }
    CGenerator* g = new CGenerator(&tree.model, pMarked);
    tree.model.AddGenerator(g);
    // The force lives on the stack and is declared after the tree, so it is destroyed first. The
    // pointers to it are removed at the end of the test, while it still exists.
    CForceObject force(&tree.model);
    SGeneratorForce binding;
    binding.m_pOwner = g;
    binding.m_pForce = &force;
    binding.m_pStrengthProperty = AddSplineProperty(g, "Forces:Wind");
    g->m_vGeneratorForces.push_back(binding);

    // Two different reasons to skip: the strength belongs to a force binding of the generator, and
    // the tag is refused by the kind. The length and the mode meet neither and are written.
    EXPECT_TRUE(g->SkipsPropertyOnSave(binding.m_pStrengthProperty));
    EXPECT_TRUE(g->SkipsPropertyOnSave(g->FindProperty("Stick:Tag")));
    EXPECT_FALSE(g->SkipsPropertyOnSave(g->FindProperty("Stick:Length")));
    EXPECT_FALSE(g->SkipsPropertyOnSave(g->m_pModeProperty));
    EXPECT_EQ(app.TakeOutput(), "");

    // A material list with geometry and UV-patch columns is written while a row's first value is
    // below 1; otherwise the kind decides (false here).
    CListStick* pList = new CListStick;
    tree.model.AddNodeTemplate(pList);
    CGenerator* l = new CGenerator(&tree.model, pList);
    tree.model.AddGenerator(l);
    EyeProperty* pLeaves = l->FindProperty("Stick:Leaves");
    ASSERT_NE(pLeaves, nullptr);
    ASSERT_TRUE(pLeaves->IsMultiProperty());
    EyeMultiProperty* pTable = static_cast<EyeMultiProperty*>(pLeaves);
    ASSERT_EQ(pTable->GetColumnCount(), 4u);
    ASSERT_GE(pTable->GetRowCount(), 1u);
    EXPECT_EQ(pTable->GetChild(0, 0)->GetInt(), 0);
    EXPECT_FALSE(l->SkipsPropertyOnSave(pLeaves));
    // With the only value now at 1 no row is below the limit, so the list rule no longer applies
    // and the kind's answer, true, counts.
    pTable->GetChild(0, 0)->SetInt(1);
    EXPECT_TRUE(l->SkipsPropertyOnSave(pLeaves));
    ASSERT_NE(pTable->AddRow(), nullptr);
    // One row is enough: the first holds 1 and the second -3, so the list is written again.
    pTable->GetChild(1, 0)->SetInt(-3);
    EXPECT_FALSE(l->SkipsPropertyOnSave(pLeaves));
    // The tag is not a material list, so the list rule does not concern it and the kind's answer
    // stands.
    EXPECT_TRUE(l->SkipsPropertyOnSave(l->FindProperty("Stick:Tag")));

    // Without a template every property is skipped, with the internal error.
    g->m_pTemplateNode = nullptr;
    EXPECT_TRUE(g->SkipsPropertyOnSave(g->m_pModeProperty));
    EXPECT_NE(app.TakeOutput().find("No template node, computing for this generator disabled."),
              std::string::npos);
    // The template is put back and the bindings are emptied before the tree is torn down.
    g->m_pTemplateNode = pMarked;
    g->m_vGeneratorForces.clear();
    tree.model.m_vForces.clear();
}

TEST(GeneratorPersistenceTest, FadeFactorFollowsThePolicyAndEndsTheFade)
{
    CScopedApp app;
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    struct SCase
    {
        int32_t m_nPolicy;
        float m_fT, m_fFactor;
        int32_t m_nPolicyAfter;
    };
    // Policy 1 rises from 0 to 1 and then becomes 0; policy 3 falls from 1 to 0 and then becomes
    // 2. Halfway, policy 3 gives 0.35355339, which is 0.5 to the power of 1.5, and policy 1 gives
    // one minus that. The time 1.5 shows that passing the end still gives a plain 0. The unknown
    // policy 7 gives 1 and is kept.
    const SCase aCases[] = {
        {0, 0.5f, 1.0f, 0}, {0, 1.0f, 1.0f, 0}, {1, 0.5f, 0.64644661f, 1}, {1, 0.0f, 0.0f, 1},
        {1, 1.0f, 1.0f, 0}, {2, 0.5f, 0.0f, 2}, {3, 0.5f, 0.35355339f, 3}, {3, 0.0f, 1.0f, 3},
        {3, 1.5f, 0.0f, 2}, {7, 0.5f, 1.0f, 7},
    };
    for (const SCase& c : aCases)
    {
        // Set anew for every row, because asking for the factor at the end of a fade changes the
        // policy.
        g->m_eFadePolicy = c.m_nPolicy;
        EXPECT_NEAR(g->GetFadeFactor(c.m_fT), c.m_fFactor, 1e-6f) << c.m_nPolicy << " " << c.m_fT;
        EXPECT_EQ(g->m_eFadePolicy, c.m_nPolicyAfter);
    }
    // The message comes from the last row; the output was gathered over the whole loop.
    EXPECT_NE(app.TakeOutput().find("<error>INTERNAL ERROR:  Invalid fade policy for "), std::string::npos);
}

TEST(GeneratorPersistenceTest, GraphPositionsAnimateFromTheShownPosition)
{
    CScopedApp app;
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    // With true the box jumps: even time 0 gives the new position. With false, as below, it moves
    // there from where it was.
    g->SetGraphPosition(EyeVec2(1.0f, 2.0f), true);
    EXPECT_EQ(g->GetGraphPosition(0.0f), EyeVec2(1.0f, 2.0f));
    g->SetGraphPosition(EyeVec2(5.0f, -2.0f), false);
    EXPECT_EQ(g->GetGraphPosition(0.0f), EyeVec2(1.0f, 2.0f));
    // Halfway from (1, 2) to (5, -2) is (3, 0). The query also remembers this as the shown
    // position, so it is not a plain getter and the order of these calls matters.
    EXPECT_EQ(g->GetGraphPosition(0.5f), EyeVec2(3.0f, 0.0f));
    // A new move starts where the box was last shown.
    g->SetGraphPosition(EyeVec2(3.0f, 10.0f), false);
    // The start is (3, 0), from the last query, and neither the old start (1, 2) nor the old
    // target (5, -2).
    EXPECT_EQ(g->GetGraphPosition(0.0f), EyeVec2(3.0f, 0.0f));
    EXPECT_EQ(g->GetGraphPosition(1.0f), EyeVec2(3.0f, 10.0f));
    EXPECT_EQ(g->m_vecShownGraphPosition, EyeVec2(3.0f, 10.0f));
}

TEST(GeneratorPersistenceTest, ToggleCollapseCollapsesTheChildGenerators)
{
    CScopedApp app;
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    CGenerator* c = tree.AddSticks(g);
    CGenerator* d = tree.AddSticks(c);

    // Without child generators nothing changes.
    d->ToggleCollapse(1.0f);
    EXPECT_FALSE(d->m_bCollapsed);

    g->SetGraphPosition(EyeVec2(0.0f, 0.0f), true);
    // Leaves g in the middle of a move from (0, 0) to (4, 8). Toggling at time 0.5 therefore shows
    // it at (2, 4), and the boxes below are sent to that point.
    g->SetGraphPosition(EyeVec2(4.0f, 8.0f), false);
    c->SetGraphPosition(EyeVec2(1.0f, 1.0f), true);
    g->ToggleCollapse(0.5f);
    EXPECT_TRUE(g->m_bCollapsed);
    EXPECT_EQ(g->m_vecShownGraphPosition, EyeVec2(2.0f, 4.0f));
    // The grandchild d is checked along with c: collapsing reaches the whole subtree, not just the
    // direct children.
    for (CGenerator* pBelow : {c, d})
    {
        EXPECT_TRUE(pBelow->m_bHiddenByCollapse);
        // Policy 3 fades the boxes out as they move into their parent; opening below uses policy
        // 1, which fades them in.
        EXPECT_EQ(pBelow->m_eFadePolicy, 3);
        EXPECT_EQ(pBelow->m_vecGraphPosition, EyeVec2(2.0f, 4.0f));
    }
    // The child's movement starts at its own old place, so it slides into g instead of jumping
    // there.
    EXPECT_EQ(c->m_vecPreviousGraphPosition, EyeVec2(1.0f, 1.0f));

    g->ToggleCollapse(1.0f);
    EXPECT_FALSE(g->m_bCollapsed);
    for (CGenerator* pBelow : {c, d})
    {
        EXPECT_FALSE(pBelow->m_bHiddenByCollapse);
        EXPECT_EQ(pBelow->m_eFadePolicy, 1);
        // At time 1 the move of g is finished, so the boxes reappear from its final position (4,
        // 8).
        EXPECT_EQ(pBelow->m_vecShownGraphPosition, EyeVec2(4.0f, 8.0f));
    }
}

TEST(GeneratorPersistenceTest, GraphMarkStartsStopsAndPassesThroughCarryingKinds)
{
    CScopedApp app;
    STestTree tree;
    // Each generator gets a kind object of its own, returned through rpKind, because the start,
    // stop and carry answers are members of the kind and would otherwise be shared.
    auto AddMarked = [&](CGenerator* pParent, CMarkedStick*& rpKind)
    {
        rpKind = new CMarkedStick;
        tree.model.AddNodeTemplate(rpKind);
        CGenerator* pGenerator = new CGenerator(&tree.model, rpKind);
        tree.model.AddGenerator(pGenerator);
        tree.model.CreateLink(pParent, pGenerator);
        return pGenerator;
    };
    CMarkedStick *pA, *pB, *pC, *pD, *pE;
    CGenerator* a = AddMarked(tree.pRootGenerator, pA); // carries, no start
    CGenerator* b = AddMarked(a, pB);                   // starts
    CGenerator* c = AddMarked(b, pC);                   // carries the mark on
    CGenerator* d = AddMarked(c, pD);                   // stops
    CGenerator* e = AddMarked(c, pE);                   // does not carry
    // The rules are set after linking and before the update, which is when the kinds are asked.
    pB->m_bStart = true;
    pD->m_bStop = true;
    pE->m_bCarries = false;

    // The walk begins unmarked at the root. The mark appears at b, passes through c, and ends
    // separately at d and e, which are both children of c.
    tree.pRootGenerator->UpdateGraphMark(false);
    EXPECT_FALSE(tree.pRootGenerator->GetGraphMarkFlag());
    EXPECT_FALSE(a->GetGraphMarkFlag());
    EXPECT_TRUE(b->GetGraphMarkFlag());
    EXPECT_TRUE(b->m_bGraphMarkStart);
    EXPECT_TRUE(c->GetGraphMarkFlag());
    // Only the generator where the mark begins counts as its start; c merely inherits it.
    EXPECT_FALSE(c->m_bGraphMarkStart);
    EXPECT_FALSE(d->GetGraphMarkFlag());
    EXPECT_FALSE(e->GetGraphMarkFlag());
    // The kind is asked for its own rule.
    EXPECT_EQ(pA->m_vFlags, std::vector<bool>{true});

    // The default kind neither starts nor stops but does not carry the mark either.
    CGenerator* f = tree.AddSticks(c);
    // Starting at a with true marks a although its kind starts nothing: the mark can also be
    // handed in from outside.
    a->UpdateGraphMark(true);
    EXPECT_TRUE(a->GetGraphMarkFlag());
    EXPECT_FALSE(f->GetGraphMarkFlag());
}

TEST(GeneratorPersistenceTest, EditorQueriesCountTimeColoursAndMarkers)
{
    CScopedApp app;
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);

    // Node counts with thousands separators; time per node.
    struct SCount
    {
        uint32_t m_nNodes;
        const char* m_szText;
    };
    // Covers both sides of the first separator, 999 and 1000, and a number that needs two.
    for (const SCount& c :
         {SCount{0, "0"}, SCount{999, "999"}, SCount{1000, "1,000"}, SCount{1234567, "1,234,567"}})
    {
        // The count is written directly, without any nodes, since only the arithmetic and the text
        // are of interest here.
        g->m_nNumNodes = c.m_nNodes;
        EXPECT_EQ(g->GetNodeCountText(), c.m_szText);
    }
    g->m_fUpdateMilliseconds = 10.0f;
    g->m_nNumNodes = 4;
    EXPECT_FLOAT_EQ(g->GetComputeTimePerNode(), 2.5f);
    // Without nodes the time is 0 instead of a division by zero.
    g->m_nNumNodes = 0;
    EXPECT_EQ(g->GetComputeTimePerNode(), 0.0f);

    CBatchedStick* pBatchedTemplate = new CBatchedStick;
    tree.model.AddNodeTemplate(pBatchedTemplate);
    CGenerator* b = new CGenerator(&tree.model, pBatchedTemplate);
    tree.model.AddGenerator(b);
    b->m_fUpdateMilliseconds = 8.0f;
    // A misleading count: a batched generator must ignore it. Without a batched node the result is
    // 0, and with one it is 8 ms over 4 leaves, which is 2.
    b->m_nNumNodes = 100;
    EXPECT_EQ(b->GetComputeTimePerNode(), 0.0f);
    b->m_pBatchedNode = pBatchedTemplate->CreateInstance(1, b);
    EXPECT_FLOAT_EQ(b->GetComputeTimePerNode(), 2.0f);
    EXPECT_EQ(b->GetNodeCountText(), "4 leaves");
    b->m_nNumNodes = 0;

    // Force markers spread by 29 each.
    EXPECT_EQ(g->NextForceMarkerAngle(), 0.0f);
    EXPECT_EQ(g->NextForceMarkerAngle(), 29.0f);
    EXPECT_EQ(g->NextForceMarkerAngle(), 58.0f);

    // Icon colours: the template's until the user chooses one.
    float afColor[4];
    g->GetForegroundIconColor(afColor);
    // The two defaults lie close together, 128/255 (about 0.502) for the foreground and 0.5 for
    // the background, but the comparison is tight enough to notice a mix-up.
    EXPECT_FLOAT_EQ(afColor[0], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(afColor[3], 1.0f);
    g->GetBackgroundIconColor(afColor);
    EXPECT_FLOAT_EQ(afColor[0], 0.5f);
    const float afChosen[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    g->SetBackgroundIconColor(afChosen);
    EXPECT_TRUE(g->m_bSetBackgroundIconColor);
    // Each colour has its own flag; choosing the background leaves the foreground with the
    // template.
    EXPECT_FALSE(g->m_bSetForegroundIconColor);
    g->GetBackgroundIconColor(afColor);
    EXPECT_EQ(std::vector<float>(afColor, afColor + 4), std::vector<float>(afChosen, afChosen + 4));
    g->SetForegroundIconColor(afChosen);
    g->GetForegroundIconColor(afColor);
    EXPECT_EQ(afColor[2], 0.75f);

    // The editor value comes from the first selectable node.
    CMarkedStick* pMarked = new CMarkedStick;
    tree.model.AddNodeTemplate(pMarked);
    CGenerator* m = new CGenerator(&tree.model, pMarked);
    tree.model.AddGenerator(m);
    EXPECT_EQ(m->GetEditorNodeValue(), -1);
    // The first update of a new generator drops hand-made nodes: it runs before the node is added.
    m->EyePropertyContainer::Update();
    CNode* pNode = m->CreateNode(1);
    pNode->SetGenerator(m);
    m->AddNode(pNode);
    // Having a node is not enough. It becomes selectable only with a skin and a valid position,
    // which are set next.
    EXPECT_EQ(m->GetEditorNodeValue(), -1);
    pNode->m_bHasSkin = true;
    pNode->m_bValidPosition = true;
    EXPECT_EQ(m->GetEditorNodeValue(), 2);
    m->DeleteAllNodes();
}

TEST(GeneratorPersistenceTest, UpgradeCopiesEditorStateForceStrengthsAndTheKindsSetting)
{
    CScopedApp app;
    STestTree tree;
    CMarkedStick* pMarked = new CMarkedStick;
    tree.model.AddNodeTemplate(pMarked);
    CGenerator* a = new CGenerator(&tree.model, pMarked);
    CGenerator* b = new CGenerator(&tree.model, pMarked);
    tree.model.AddGenerator(a);
    tree.model.AddGenerator(b);

    a->SetName("Old branches");
    a->m_bCollapsed = true;
    a->m_bHiddenByCollapse = true;
    a->m_bHasDescendants = true;
    a->SetIsolateHidden(true);
    b->m_bChildDependsOnParentDetail = true;
    // The copying calls in this test differ in direction: CopyEditorState and CopyForceStrengths
    // write to their argument, while CopyTemplateSetting reads from it.
    a->CopyEditorState(b);
    EXPECT_FALSE(b->m_bChildDependsOnParentDetail) << "the target's children are its own";
    EXPECT_EQ(b->GetName(), "Old branches");
    // The isolation of the source arrives as hidden on the target. Copying again after it is
    // lifted clears that state too, so the copy works both ways.
    EXPECT_TRUE(b->IsHidden());
    EXPECT_TRUE(b->m_bCollapsed);
    EXPECT_TRUE(b->m_bHiddenByCollapse);
    EXPECT_TRUE(b->m_bHasDescendants);
    a->SetIsolateHidden(false);
    a->CopyEditorState(b);
    EXPECT_FALSE(b->IsHidden());

    // The kind's setting, only between generators of the same template.
    a->FindProperty("Stick:Tag")->SetInt(7);
    b->CopyTemplateSetting(a);
    EXPECT_EQ(b->FindProperty("Stick:Tag")->GetInt(), 7);
    CGenerator* other = tree.AddSticks(tree.pRootGenerator);
    other->FindProperty("Stick:Tag")->SetInt(1);
    // This generator comes from another template, so its tag keeps the 1 although the source holds
    // 7.
    other->CopyTemplateSetting(a);
    EXPECT_EQ(other->FindProperty("Stick:Tag")->GetInt(), 1);

    // Force strengths position by position, only for equal binding counts.
    CForceObject force(&tree.model);
    // All bindings share one force object; they differ only in their owner and in the strength set
    // here.
    auto Bind = [&](CGenerator* pGenerator, const char* szName, float fValue)
    {
        SGeneratorForce binding;
        binding.m_pOwner = pGenerator;
        binding.m_pForce = &force;
        binding.m_pStrengthProperty = AddSplineProperty(pGenerator, szName);
        binding.m_pStrengthProperty->m_fValue = fValue;
        pGenerator->m_vGeneratorForces.push_back(binding);
    };
    Bind(a, "Forces:One", 0.25f);
    Bind(b, "Forces:One", 0.75f);
    Bind(other, "Forces:One", 0.5f);
    Bind(other, "Forces:Two", 0.5f);
    a->CopyForceStrengths(b);
    // One binding on each side, so b takes over 0.25 in place of its 0.75.
    EXPECT_EQ(b->m_vGeneratorForces[0].m_pStrengthProperty->m_fValue, 0.25f);
    a->CopyForceStrengths(other);
    // One binding against two: nothing is copied, not even for the first position, which exists on
    // both sides.
    EXPECT_EQ(other->m_vGeneratorForces[0].m_pStrengthProperty->m_fValue, 0.5f);
    // The force is destroyed before the tree, so no generator may still point to it when the test
    // ends.
    for (CGenerator* pGenerator : {a, b, other})
        pGenerator->m_vGeneratorForces.clear();
    tree.model.m_vForces.clear();
}
