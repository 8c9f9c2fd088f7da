// Generator property access: which rows the property bar shows for which generator, randomize from a
// given stream, indexed access, forwarding to the template node, the curve copy between objects and
// the cells the application makes for generator table rows.

#include "tests/model/graph/AssetChoiceTestSupport.h"

#include "eye/EyePropertyContainer.h"
#include "model/graph/ForceObject.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"

#include <gtest/gtest.h>

using namespace AssetTest;

namespace
{
// A stick kind that answers the generator's forwarded questions and records what it was given.
class CAccessNode : public CTestStickNode
{
  public:
    std::string GetClassName() const override { return "AccessClass"; }
    // The new node takes over only the hidden name, as it stands at this moment. The flags and
    // recorded values start at their defaults, and a later change to the template's m_strHidden
    // does not reach nodes already made.
    CNode* CreateInstance(int32_t, CGenerator*) override
    {
        CAccessNode* pNode = new CAccessNode;
        pNode->m_strHidden = m_strHidden;
        return pNode;
    }
    TPropertyRecords& GetPropertyRecords() override
    {
        // Built once, on the first call, and then shared by all instances of this kind. The caller
        // gets a non-const reference, so a change made through it would stay for later tests in
        // the same process.
        static TPropertyRecords s_vRecords = []()
        {
            TPropertyRecords v = CTestStickNode::StickRecords();
            v[eRecordTwist].m_bRandomizable = true;
            return v;
        }();
        return s_vRecords;
    }
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>* pContext) override
    {
        // Keeps the address, not a copy, so a test can check which list the generator passed on.
        m_pTabContext = pContext;
        vTabs.push_back(SPropertyTab{"Shape", "Stick", "", "The stick"});
    }
    std::string GetDetailedTypeName(const TGeneratorProperties* pProperties) override
    {
        // The count goes into the text so that a test can tell from the string alone whether a
        // list arrived; a null list counts as 0.
        return "Stick with " + std::to_string(pProperties != nullptr ? pProperties->size() : 0) + " records";
    }
    void ApplyWindMode(const TGeneratorProperties& vProperties, int32_t nMode, bool bFlag) override
    {
        m_pWindProperties = &vProperties;
        m_nWindMode = nMode;
        m_bWindFlag = bFlag;
    }
    // One answer for whichever seed is asked about; the property itself is not looked at.
    bool IsSeedPropertyVisible(EyeProperty*) override { return m_bSeedsShown; }
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties&, bool) override
    {
        // Compares the whole name including its group, so "Stick:Tag" hides that one row and
        // leaves "Stick:Length" shown.
        return pProperty->GetName() != m_strHidden;
    }
    // With the flag the kind stands for a stitch, which modifies its parent's geometry.
    bool ModifiesParentGeometry() override { return m_bModifiesParent; }
    // Reads the same flag as ModifiesParentGeometry, so the two answers cannot contradict each
    // other.
    bool IsStitchKind() override { return m_bModifiesParent; }

    const std::vector<EyeProperty*>* m_pTabContext = nullptr;
    const TGeneratorProperties* m_pWindProperties = nullptr;
    // Starts at -1 so that a forwarded mode, even 0, can be told from no call at all.
    int32_t m_nWindMode = -1;
    bool m_bWindFlag = false;
    bool m_bSeedsShown = true;
    bool m_bModifiesParent = false;
    std::string m_strHidden;
};

// A generator of the recording kind, linked below the root generator of a test tree. The struct
// deletes neither the kind nor the generator itself; both are handed to the model as raw pointers.
struct SAccessTree
{
    SAccessTree()
    {
        // The member initializers have already run here, so pKind exists. The template is
        // registered before the generator that uses it, and the generator is added to the model
        // before it is linked.
        tree.model.AddNodeTemplate(pKind);
        pGenerator = new CGenerator(&tree.model, pKind);
        tree.model.AddGenerator(pGenerator);
        tree.model.CreateLink(tree.pRootGenerator, pGenerator);
        // The qualified name picks the container's own Update and bypasses virtual dispatch.
        pGenerator->EyePropertyContainer::Update();
    }
    // Makes a node, ties it to the generator and adds it to the generator's list. Tests that need
    // to see nodes call this themselves, because the constructor adds none.
    CNode* AddNode()
    {
        CNode* pNode = pGenerator->CreateNode(1);
        pNode->SetGenerator(pGenerator);
        pGenerator->AddNode(pNode);
        return pNode;
    }

    STestTree tree;
    CAccessNode* pKind = new CAccessNode;
    CGenerator* pGenerator = nullptr;
};

// A container that refuses every property.
class CRefusingContainer : public EyePropertyContainer
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "Refusing"; }
    // Always answers false, which lets a test reach the failure path of the helpers that create a
    // property and then add it.
    bool AddProperty(EyeProperty*) override { return false; }
};

// A plain container that accepts everything.
class CPlainContainer : public EyePropertyContainer
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "Plain"; }
};

// GoogleTest builds a new fixture for each test, so the application object and its undo list start
// fresh. It is also destroyed after the locals of the test body, so the trees built there never
// outlive it.
class PropertyAccessTest : public ::testing::Test
{
  protected:
    CScopedGraphApp app;
};
} // namespace

// ---- Visibility rules ---------------------------------------------------------------------------------

TEST_F(PropertyAccessTest, VisibilityRulesPerGeneratorState)
{
    // Each state is one change to the generator or its template, except eOnePerParentCap, which
    // adds the cap flag to the one-per-parent flag. A failure message prints the state as a
    // number, for example 4 for eHandDrawn.
    enum EState
    {
        eNormal,
        eParentPlaces,
        eOnePerParent,
        eOnePerParentCap,
        eHandDrawn,
        eWithForces,
        eTemplateRules
    };
    struct SCase
    {
        EState eState;
        const char* szProperty;
        bool bShown;
    };
    // Several names appear under more than one state, and the contrast is the point.
    // "Generation:Shared:Extend parent" is shown normally, hidden with one node per parent, and
    // shown again once the kind is also a cap.
    const SCase aCases[] = {
        // Always hidden, or by the placement state alone.
        {eNormal, "Generation:Collections:Pines", false},
        {eNormal, "Generation:Shared:Active", false},
        {eNormal, "Generation:Resolution", false},
        {eNormal, "Generation:Shared:Knockout:Proximity:Range", false},
        {eNormal, "Generation:Shared:Knockout:Proximity:Weight", false},
        {eNormal, "Generation:Anchors", false},
        {eParentPlaces, "Generation:Anchors", true},
        // An ordinary generator shows its placement settings and seeds.
        {eNormal, "Generation:Mode", true},
        {eNormal, "Generation:First", true},
        {eNormal, "Generation:Shared:Position", true},
        {eNormal, "Generation:Shared:Extend parent", true},
        {eNormal, "Random Seeds:Generation", true},
        {eNormal, "Random Seeds:Stick", true},
        {eNormal, "Random Seeds:Forces", false},
        {eNormal, "Stick:Tag", true},
        // The parent supplies the placements.
        {eParentPlaces, "Generation:Mode", false},
        {eParentPlaces, "Generation:Shared:Position", false},
        {eParentPlaces, "Generation:Shared:Extend parent", false},
        {eParentPlaces, "Generation:Shared:Boundaries:Clip", false},
        {eParentPlaces, "Generation:Shared:Click place", false},
        {eParentPlaces, "Generation:Size scalar", true},
        // One node per parent.
        {eOnePerParent, "Generation:First", false},
        {eOnePerParent, "Generation:Last", false},
        {eOnePerParent, "Generation:Size scalar", false},
        {eOnePerParent, "Generation:Masks", false},
        {eOnePerParent, "Generation:Sink", false},
        {eOnePerParent, "Generation:Shared:Pass", false},
        {eOnePerParent, "Forces:Allow forces", false},
        {eOnePerParent, "Generation:Shared:Extend parent", false},
        {eOnePerParentCap, "Generation:Shared:Extend parent", true},
        {eOnePerParent, "Stick:Length", true},
        // Hand drawn.
        {eHandDrawn, "Generation:First", false},
        {eHandDrawn, "Generation:Last", false},
        {eHandDrawn, "Random Seeds:Generation", false},
        {eHandDrawn, "Generation:Shared:Mesh alignment", false},
        {eHandDrawn, "Generation:Sink", true},
        {eHandDrawn, "Forces:Allow forces", true},
        // Force bindings.
        {eWithForces, "Random Seeds:Forces", true},
        {eWithForces, "Forces:Wind", true},
        // The template decides for its seeds and its own properties.
        {eTemplateRules, "Random Seeds:Stick", false},
        {eTemplateRules, "Stick:Tag", false},
        {eTemplateRules, "Stick:Length", true},
        {eTemplateRules, "Random Seeds:Generation", true},
    };
    for (const SCase& c : aCases)
    {
        // A new tree for each row keeps the flags set for one case from leaking into the next.
        SAccessTree t;
        CGenerator* g = t.pGenerator;
        // Added by hand so that the lookup below finds it. The case then proves that the row is
        // hidden, not merely absent.
        g->CreateProperty("Generation:Collections:Pines", EyeProperty::eBoolean, true);
        // Declared after the tree and therefore destroyed before it, which is why the force list
        // is emptied at the end of the loop body.
        CForceObject wind(&t.tree.model);
        wind.SetName("Wind");
        switch (c.eState)
        {
        case eNormal:
            break;
        case eParentPlaces:
            // The flags are set after the generator was updated and with no further update, so the
            // visibility query has to read the current state.
            g->m_bParentProvidesPlacements = true;
            break;
        case eOnePerParent:
            t.pKind->m_bOnePerParent = true;
            break;
        case eOnePerParentCap:
            t.pKind->m_bOnePerParent = true;
            t.pKind->m_bCap = true;
            break;
        case eHandDrawn:
            g->m_bHandDrawn = true;
            break;
        case eWithForces:
            // Binding the object gives the generator a property named after it, "Forces:Wind",
            // which the table looks up. The forces seed also becomes visible through this binding.
            g->SyncForces({&wind});
            break;
        case eTemplateRules:
            t.pKind->m_bSeedsShown = false;
            t.pKind->m_strHidden = "Stick:Tag";
            break;
        }
        EyeProperty* pProperty = g->FindProperty(c.szProperty);
        // Stops the whole test, since the pointer is passed on to the visibility query right
        // after. The streamed name tells which table row was misspelled or not created.
        ASSERT_NE(pProperty, nullptr) << c.szProperty;
        EXPECT_EQ(g->IsPropertyVisible(pProperty), c.bShown) << c.szProperty << " in state " << c.eState;
        // Asking again must give the same answer, so the query may not change the state it depends
        // on.
        EXPECT_EQ(g->IsPropertyVisible(pProperty), c.bShown) << c.szProperty << " in state " << c.eState;
        // Releases the binding while the wind object still exists.
        g->SyncForces({});
    }
}

// The root has a bound force here, yet "Forces:Wind" and "Random Seeds:Forces" stay hidden,
// although the same binding shows both on an ordinary generator. Of the rows tried, only
// "Generation:Size scalar" remains.
TEST_F(PropertyAccessTest, RootGeneratorHidesPlacementAndForces)
{
    STestTree t;
    CForceObject wind(&t.model);
    wind.SetName("Wind");
    CGenerator* g = t.pRootGenerator;
    g->SyncForces({&wind});
    // Precondition of the checks below: the root node hangs directly under the model. The cast
    // gives both sides the same pointer type for the comparison.
    ASSERT_EQ(t.pRoot->GetParent(), static_cast<EyeDisplayObject*>(&t.model));
    struct SCase
    {
        const char* szProperty;
        bool bShown;
    };
    for (const SCase& c :
         {SCase{"Generation:Mode", false}, SCase{"Generation:First", false}, SCase{"Forces:Wind", false},
          SCase{"Forces:Allow forces", false}, SCase{"Generation:Shared:Mesh alignment", false},
          SCase{"Generation:Shared:Pass", false}, SCase{"Random Seeds:Randomize all", false},
          SCase{"Generation:Size scalar", true}, SCase{"Random Seeds:Forces", false}})
    {
        EXPECT_EQ(g->IsPropertyVisible(g->FindProperty(c.szProperty)), c.bShown) << c.szProperty;
    }
    g->SyncForces({});
}

TEST_F(PropertyAccessTest, VisibilityAskedOfTheFirstNode)
{
    SAccessTree t;
    // The downcast holds because the kind's CreateInstance makes a CAccessNode. The node is
    // created before the template's hidden name changes, so it keeps its own value.
    CAccessNode* pNode = static_cast<CAccessNode*>(t.AddNode());
    EyeProperty* pTag = t.pGenerator->FindProperty("Stick:Tag");
    EXPECT_TRUE(t.pGenerator->IsPropertyVisible(pTag));
    // With nodes the first node answers, not the template.
    t.pKind->m_strHidden = "Stick:Tag";
    EXPECT_TRUE(t.pGenerator->IsPropertyVisible(pTag));
    pNode->m_strHidden = "Stick:Tag";
    EXPECT_FALSE(t.pGenerator->IsPropertyVisible(pTag));
    // The lookup by record index must agree with the lookup by property pointer.
    EXPECT_FALSE(t.pGenerator->IsPropertyVisibleAt(CTestStickNode::eRecordTag));
}

// ---- Randomize ------------------------------------------------------------------------------------------

TEST_F(PropertyAccessTest, RandomizeFromAStreamIsRepeatable)
{
    SAccessTree a;
    SAccessTree b;
    auto Seeds = [](CGenerator* g)
    {
        // Collects the generation seed, the forces seed and the template's first seed, so two
        // generators can be compared in one step. It needs at least one entry in
        // GetSeedProperties.
        return std::vector<int32_t>{g->m_pGenerationSeedProperty->GetInt(),
                                    g->m_pForcesSeedProperty->GetInt(),
                                    g->GetSeedProperties()[0].m_pProperty->GetInt()};
    };
    SRandomStream s1 = 4321;
    SRandomStream s2 = 4321;
    a.pGenerator->Randomize(&s1);
    b.pGenerator->Randomize(&s2);
    EXPECT_EQ(Seeds(a.pGenerator), Seeds(b.pGenerator));
    // The stream moves on by one for each draw: 4321 plus three seeds gives 4324.
    EXPECT_EQ(s1, 4324u) << "one draw per seed";
    EXPECT_EQ(s1, s2);
    // The next draws differ from the first ones, and all are below 2^30.
    a.pGenerator->Randomize(&s1);
    // The vectors count as different as soon as one seed differs; this does not demand that all
    // three changed.
    EXPECT_NE(Seeds(a.pGenerator), Seeds(b.pGenerator));
    for (int32_t nSeed : Seeds(a.pGenerator))
    {
        EXPECT_GE(nSeed, 0);
        EXPECT_LT(nSeed, 1 << 30);
    }
    // Guards the calls to back(), which are undefined on an empty list. The newest entry belongs
    // to the first generator because it was randomized again after the second one.
    ASSERT_FALSE(app->m_vUndo.empty());
    EXPECT_EQ(app->m_vUndo.back().first, a.pGenerator);
    EXPECT_EQ(app->m_vUndo.back().second, "randomize");
}

// Three separate reasons to keep the generation seed, each tried alone: the generator is hand
// drawn, its kind modifies the parent, or a child generator's kind does. The other seeds must
// still change.
TEST_F(PropertyAccessTest, RandomizeKeepsTheGenerationSeedOfStitchedGenerators)
{
    struct SCase
    {
        const char* szName;
        bool bHandDrawn, bModifiesParent, bChildModifies;
    };
    for (const SCase& c :
         {SCase{"hand drawn", true, false, false}, SCase{"modifies its parent", false, true, false},
          SCase{"next to a stitch", false, false, true}})
    {
        SAccessTree t;
        CGenerator* g = t.pGenerator;
        g->m_bHandDrawn = c.bHandDrawn;
        t.pKind->m_bModifiesParent = c.bModifiesParent;
        if (c.bChildModifies)
        {
            CAccessNode* pChildKind = new CAccessNode;
            // Only the child's kind gets the flag. The generator under test keeps its own at
            // false, so the result can only come from looking at its children.
            pChildKind->m_bModifiesParent = true;
            t.tree.model.AddNodeTemplate(pChildKind);
            CGenerator* pChild = new CGenerator(&t.tree.model, pChildKind);
            t.tree.model.AddGenerator(pChild);
            t.tree.model.CreateLink(g, pChild);
        }
        // The values are read before randomizing, as the checks below compare against them.
        const int32_t nGeneration = g->m_pGenerationSeedProperty->GetInt();
        const int32_t nForces = g->m_pForcesSeedProperty->GetInt();
        const int32_t nStick = g->GetSeedProperties()[0].m_pProperty->GetInt();
        SRandomStream s = 17;
        g->Randomize(&s);
        EXPECT_EQ(g->m_pGenerationSeedProperty->GetInt(), nGeneration) << c.szName;
        EXPECT_NE(g->m_pForcesSeedProperty->GetInt(), nForces) << c.szName;
        EXPECT_NE(g->GetSeedProperties()[0].m_pProperty->GetInt(), nStick) << c.szName;
        // 17 plus two draws gives 19. The kept seed is skipped without a draw, so it takes no
        // number from the stream and the forces and stick seeds share the two that are used.
        EXPECT_EQ(s, 19u) << c.szName;
    }
}

TEST_F(PropertyAccessTest, RandomizeButtonsAndDrivingProperties)
{
    SAccessTree t;
    CGenerator* g = t.pGenerator;
    // True because GetPropertyRecords of this test's kind marks the twist record as randomizable;
    // the tag record carries no such change.
    EXPECT_TRUE(g->HasRandomizeButton(g->FindProperty("Stick:Twist"))) << "a randomizable record";
    EXPECT_FALSE(g->HasRandomizeButton(g->FindProperty("Stick:Tag")));
    EXPECT_FALSE(g->HasRandomizeButton(nullptr));
    // Here the text sits inside a longer word and behind a group name, while the root's property
    // below is named by the text alone. Both must be recognised.
    EyeProperty* pMiddle = g->CreateProperty("Custom:xshabidoox", EyeProperty::eBoolean, true);
    EXPECT_TRUE(g->IsDrivingProperty(pMiddle));
    EXPECT_TRUE(t.tree.pRootGenerator->IsDrivingProperty(
        t.tree.pRootGenerator->CreateProperty("shabidoo", EyeProperty::eBoolean, true)));
    EXPECT_FALSE(g->IsDrivingProperty(g->FindProperty("Stick:Tag")));
}

// ---- Indexed access -------------------------------------------------------------------------------------

TEST_F(PropertyAccessTest, IndexedAccess)
{
    SAccessTree t;
    CGenerator* g = t.pGenerator;
    CNode* pNode = t.AddNode();

    // The profile curve of a curve property is made on first use.
    EyeBezierSpline* pCurve = g->GetPropertyCurve(CTestStickNode::eRecordLength);
    ASSERT_NE(pCurve, nullptr);
    // The returned curve is the property's own m_pProfileCurve, not a copy, so edits through it
    // change the property. The cast relies on "Stick:Length" being a curve property.
    EXPECT_EQ(pCurve, static_cast<CSplineProperty*>(g->FindProperty("Stick:Length"))->m_pProfileCurve);
    // A second request must return the existing curve; making a new one would leave the first
    // pointer stale.
    EXPECT_EQ(g->GetPropertyCurve(CTestStickNode::eRecordLength), pCurve);

    // SetPropertyInt updates the generator and invalidates every visible node.
    pNode->m_bNeedsCompute = false;
    g->SetPropertyInt(7, CTestStickNode::eRecordTag);
    EXPECT_EQ(g->FindProperty("Stick:Tag")->GetValue().GetInt(), 7);
    EXPECT_FALSE(g->FindProperty("Stick:Tag")->m_bModified) << "the generator computed";
    EXPECT_TRUE(pNode->m_bNeedsCompute);

    // Out of range: ignored silently.
    CCapturedOutput output(false);
    pNode->m_bNeedsCompute = false;
    // One index below the range and one above it. The node flag was cleared again just before, so
    // it shows that no invalidation happened either.
    g->SetPropertyInt(9, -1);
    g->SetPropertyInt(9, 99);
    EXPECT_FALSE(pNode->m_bNeedsCompute);
    // Has to come before the next lookup, because GetPropertyByIndex does report a bad index and
    // would fill the captured text.
    EXPECT_EQ(output.Text(), "");
    EXPECT_EQ(g->GetPropertyByIndex(99), nullptr);
    EXPECT_NE(output.Text().find("Property for index '99' on generator"), std::string::npos);
}

TEST_F(PropertyAccessTest, ForwardingToTheTemplate)
{
    SAccessTree t;
    CGenerator* g = t.pGenerator;
    // Starts with three blank tabs. The kind only appends, so a final size of 1 shows that the
    // generator empties the list before forwarding.
    std::vector<SPropertyTab> vTabs(3);
    g->GetPropertyTabs(vTabs, nullptr);
    ASSERT_EQ(vTabs.size(), 1u);
    EXPECT_EQ(vTabs[0].m_strTabName, "Shape");
    // A null context was passed in, yet the kind received the generator's derived properties. The
    // addresses are compared, so a copy with equal contents would fail.
    EXPECT_EQ(t.pKind->m_pTabContext, &g->GetDerivedProperties());

    EXPECT_EQ(g->GetTypeName(), "AccessClass");
    // The 4 is the size of the list handed to the kind, which proves that the generator passed its
    // properties and not null.
    EXPECT_EQ(g->GetDetailedTypeName(), "Stick with 4 records");
    EXPECT_EQ(g->GetClassGuid(), t.pKind->GetKindGuid());

    g->SetWindApply(3, true);
    EXPECT_EQ(t.pKind->m_nWindMode, 3);
    EXPECT_TRUE(t.pKind->m_bWindFlag);
    EXPECT_EQ(t.pKind->m_pWindProperties, &g->GetDerivedProperties());

    g->SetLevel(4);
    EXPECT_EQ(g->GetLevel(), 4);
    EXPECT_EQ(g->GetMessageLists(), &g->m_cMessages);
}

TEST_F(PropertyAccessTest, StoredSelectionWithoutNodesGivesNothing)
{
    SAccessTree t;
    // Neither index has a node behind it, as the tree was built without calling AddNode. The
    // lookup must skip them instead of reading past the end.
    t.pGenerator->m_vSelectedNodeIndices = {0, 3};
    std::vector<CNode*> vOut;
    t.pGenerator->GetNodesByStoredIndices(vOut);
    EXPECT_TRUE(vOut.empty());
}

// ---- Shared helpers -------------------------------------------------------------------------------------

TEST_F(PropertyAccessTest, CurveAndPatchPropertiesOnContainersThatRefuseThem)
{
    CRefusingContainer refusing;
    // The helper must turn the container's refusal into a null result, so callers have to check
    // what they get back.
    EXPECT_EQ(AddSplineProperty(&refusing, "Shape:Curve"), nullptr);
    EXPECT_EQ(AddUvPatchProperty(&refusing, "Shape:Patch"), nullptr);
    EXPECT_EQ(AddUvPatchProperty(nullptr, "Shape:Patch"), nullptr);
    EXPECT_EQ(refusing.GetPropertyCount(), 0u);

    CPlainContainer plain;
    CUvPatchProperty* pPatch = AddUvPatchProperty(&plain, "Shape:Patch");
    ASSERT_NE(pPatch, nullptr);
    // The helper returns the very object that the container now holds, not a separate one.
    EXPECT_EQ(plain.FindProperty("Shape:Patch"), pPatch);
    EXPECT_EQ(pPatch->m_nAreaIndex, -10);
    EXPECT_EQ(pPatch->m_eVSetting, 0);
    // Without an owning generator the area has no name.
    pPatch->m_nAreaIndex = 0;
    // The index is set, but there is no generator to look up a name in, so the label falls back to
    // "[Anywhere]". The group "Shape" is kept and the property's own name "Patch" is not used.
    EXPECT_EQ(pPatch->GetLabel(), "Shape:[Anywhere] ...");
}

TEST_F(PropertyAccessTest, RowCellsForGeneratorTables)
{
    SAccessTree t;
    EyeProperty* pCurve = CreateGeneratorRowProperty(EyeProperty::eCurve, t.pGenerator, "Test:Row:Weight");
    ASSERT_NE(pCurve, nullptr);
    // Must hold before the static_cast below, which does no check of its own.
    ASSERT_TRUE(pCurve->IsSplineProperty());
    EXPECT_TRUE(pCurve->m_bRowCell);
    // A new row curve already has a parent curve, and it is flat at one. Using at() makes a
    // missing curve throw instead of reading outside the vector.
    EXPECT_TRUE(static_cast<CSplineProperty*>(pCurve)->m_vParentCurves.at(0).IsFlatOne());
    EyeProperty* pPatch =
        CreateGeneratorRowProperty(EyeProperty::eUvPatch, t.pGenerator, "Test:Row:UV patch");
    ASSERT_NE(dynamic_cast<CUvPatchProperty*>(pPatch), nullptr);
    EXPECT_TRUE(pPatch->m_bRowCell);
    EXPECT_EQ(pPatch->GetType(), EyeProperty::eUvPatch);
    // A type without a row cell, such as eReal, and a missing generator both give null instead of
    // some default property.
    EXPECT_EQ(CreateGeneratorRowProperty(EyeProperty::eReal, t.pGenerator, "Test:Row:Other"), nullptr);
    EXPECT_EQ(CreateGeneratorRowProperty(EyeProperty::eCurve, nullptr, "Test:Row:Other"), nullptr);
}

TEST_F(PropertyAccessTest, CopyingACurvePropertyBetweenObjects)
{
    CPlainContainer source;
    CPlainContainer target;
    CSplineProperty* pFrom = AddSplineProperty(&source, "Shape:Length");
    CSplineProperty* pTo = AddSplineProperty(&target, "Shape:Length");
    pFrom->m_fValue = 3.5f;
    pFrom->m_fVariance = 0.5f;
    // Has to come before the access to element 0, since the vector may be empty until then. The
    // same order applies to the profile pointer below.
    pFrom->EnsureParentCurve();
    pFrom->m_vParentCurves[0].SetPreset(5);
    pFrom->EnsureProfileCurve();
    pFrom->m_pProfileCurve->SetPreset(2);

    // The name selects the property in both containers. The test never calls the Ensure methods on
    // the target, so the copy is responsible for the curves it needs.
    CopySplinePropertyValue(&source, &target, "Shape:Length");
    EXPECT_FLOAT_EQ(pTo->m_fValue, 3.5f);
    EXPECT_FLOAT_EQ(pTo->m_fVariance, 0.5f);
    ASSERT_FALSE(pTo->m_vParentCurves.empty());
    // Compares the curves by their value at a single point, 0.3, so it does not depend on how the
    // control points are stored.
    EXPECT_FLOAT_EQ(EvaluateCurve(&pTo->m_vParentCurves[0], 0.3f),
                    EvaluateCurve(&pFrom->m_vParentCurves[0], 0.3f));
    ASSERT_NE(pTo->m_pProfileCurve, nullptr);
    EXPECT_TRUE(pTo->m_pProfileCurve->IsFlatZero());

    // A second copy changes nothing, so nothing is reported.
    pTo->m_bModified = 0;
    CopySplinePropertyValue(&source, &target, "Shape:Length");
    EXPECT_FALSE(pTo->m_bModified);

    // Plain properties take the raw value; missing ones are left alone.
    source.CreateProperty("Shape:Count", EyeProperty::eInteger, true)->SetInt(12);
    // The target has its own property of the same name, and the copy writes the 12 into it.
    EyeProperty* pCount = target.CreateProperty("Shape:Count", EyeProperty::eInteger, true);
    CopySplinePropertyValue(&source, &target, "Shape:Count");
    EXPECT_EQ(pCount->GetInt(), 12);
    CopySplinePropertyValue(&source, &target, "Shape:Missing");
    // A null source must be ignored as well. The count still reads 12 afterwards, so neither call
    // touched the target's value.
    CopySplinePropertyValue(nullptr, &target, "Shape:Count");
    EXPECT_EQ(pCount->GetInt(), 12);
}
