/*
 * Builds generators inside small test models and checks their property rows, defaults, seeds,
 * visibility and the values they hand to nodes. A test makes a generator from a template kind,
 * which supplies the property records, their display order and the seed names; it then edits
 * properties by name and reads the effect back from the generator or its nodes. Node-based checks
 * need the order edit, Compute or Update, then read, because nodes receive their values during
 * that step. Constructor errors are visible only if a CCapturedOutput exists before the generator
 * is built. CCustomKind varies the kind's side of this, and CDocumentStateApp varies the
 * application's state.
 */
#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "model/graph/ClassicGeneration.h"
#include "model/graph/ForceObject.h"
#include "model/graph/SplineProperty.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"
#include "support/StandInApp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// A kind whose records, order, seeds and seed-group position a test chooses.
class CCustomKind : public CTestStickNode
{
  public:
    // The records, order and seed names are copied, so a test may pass temporaries. The label list
    // is optional: without it GetGenerationSeedName returns an empty string for each seed.
    CCustomKind(const TPropertyRecords& vRecords, const std::vector<int32_t>& vOrder,
                const std::vector<std::string>& vSeeds, int32_t nSeedPosition,
                std::vector<std::string> vSeedLabels = {})
        : m_vRecords(vRecords), m_vOrder(vOrder), m_vSeeds(vSeeds), m_nSeedPosition(nSeedPosition),
          m_vSeedLabels(std::move(vSeedLabels))
    {
    }
    std::string GetTypeName() const override { return "Custom"; }
    TPropertyRecords& GetPropertyRecords() override { return m_vRecords; }
    const std::vector<int32_t>& GetPropertyOrder() override { return m_vOrder; }
    const std::vector<std::string>& GetRandomSeedNames() override { return m_vSeeds; }
    int32_t GetSeedGroupPosition() override { return m_nSeedPosition; }
    std::string GetGenerationSeedName(uint32_t uSeed) override
    {
        // The bounds check lets a test give fewer labels than seeds. With the one label {"Label"},
        // index 0 returns "Label" and index 1 returns an empty string instead of reading past the
        // end.
        return uSeed < m_vSeedLabels.size() ? m_vSeedLabels[uSeed] : std::string();
    }
    bool IsStructuralProperty(EyeProperty* pProperty) override
    {
        // Null is tested first because the name is read through the pointer. Matching by name lets
        // a test pick the structural property before the generator has created it.
        return pProperty != nullptr && pProperty->GetName() == m_strStructural;
    }

    TPropertyRecords m_vRecords;
    std::vector<int32_t> m_vOrder;
    std::vector<std::string> m_vSeeds;
    int32_t m_nSeedPosition;
    std::vector<std::string> m_vSeedLabels;
    std::string m_strStructural;
    void OnGeneratorPropertyChanged(EyeProperty* pProperty, const TGeneratorProperties&) override
    {
        // A null property is logged as an empty string, so the call still adds an entry and the
        // length of m_vPressed equals the number of calls.
        m_vPressed.push_back(pProperty != nullptr ? pProperty->GetName() : std::string());
    }
    // The generator properties the kind was told about.
    std::vector<std::string> m_vPressed;
};

// An application that answers whether a document is being read or an undo step restored.
class CDocumentStateApp : public CStandInApp
{
  public:
    // Both answers come straight from public flags that start false, so a new object reports the
    // ordinary state until a test raises one of them.
    bool IsLoadingDocument() override { return m_bLoading; }
    bool IsRestoringUndo() override { return m_bRestoringUndo; }
    bool m_bLoading = false;
    bool m_bRestoringUndo = false;
};

// Sets just the name and type; the other fields keep the defaults of SPropertyRecord, and callers
// add choices or the curve flag afterwards.
SPropertyRecord Record(const char* szName, int32_t eType)
{
    SPropertyRecord record;
    record.m_strName = szName;
    record.m_eType = eType;
    return record;
}

// Keeps the sequence GetProperties delivers, which is what the order checks compare. Sorting or
// filtering here would make them meaningless.
std::vector<std::string> Names(const CGenerator& generator)
{
    std::vector<EyeProperty*> vProperties;
    generator.GetProperties(vProperties, false);
    std::vector<std::string> vNames;
    for (EyeProperty* pProperty : vProperties)
        vNames.push_back(pProperty->GetName());
    return vNames;
}

// Returns the index of the first match, or vNames.size() for a name that is absent. An absent name
// therefore compares as standing after each present one, so a less-than check says nothing about
// whether its right-hand name exists.
size_t IndexOf(const std::vector<std::string>& vNames, const std::string& strName)
{
    for (size_t i = 0; i < vNames.size(); ++i)
    {
        if (vNames[i] == strName)
            return i;
    }
    return vNames.size();
}

// Returns null both for an unknown name and for a property of another type. The type query has to
// come before the static_cast, which does no checking of its own.
CSplineProperty* Curve(CGenerator* pGenerator, const char* szName)
{
    EyeProperty* pProperty = pGenerator->FindProperty(szName);
    return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)
                                                                 : nullptr;
}
} // namespace

// Splits the full row list into the rows of the other modes and the remaining rows. The first part
// is checked for position and order, the second is compared with an exact list, so the second
// check doesn't depend on how many rows each mode adds.
TEST(GeneratorTest, PropertiesStandInTheirOrder)
{
    STestTree tree;
    CGenerator* pSticks = tree.AddSticks(tree.pRootGenerator);
    EXPECT_EQ(pSticks->GetName(), "TestStick");
    EXPECT_EQ(pSticks->GetTemplateNode()->GetTypeName(), "TestStick");
    EXPECT_EQ(pSticks->GetClassName(), "TestStick");
    EXPECT_EQ(pSticks->GetClassGuid(), pSticks->GetTemplateNode()->GetKindGuid());
    EXPECT_FALSE(pSticks->IsRootGenerator());
    EXPECT_TRUE(tree.pRootGenerator->IsRootGenerator());

    // The other generation modes' groups stand together, in mode order, right after Classic's rows.
    const std::vector<std::string> vAllNames = Names(*pSticks);
    // The closing colon is part of each prefix. Without it, "Generation:Proportional" would also
    // match the rows of "Generation:Proportional Steps:" and give them the wrong group number.
    const std::vector<std::string> vModeGroups = {
        "Generation:Proportional:", "Generation:Proportional Steps:", "Generation:Absolute:",
        "Generation:Absolute Steps:", "Generation:Phyllotaxy:", "Generation:Interval:",
        "Generation:Bifurcation:", "Generation:Flood:", "Generation:Parent:"};
    auto ModeGroupOf = [&](const std::string& strName) -> int
    {
        // Calling rfind with position 0 can match only at the start of the string, so this is a
        // plain starts-with test. The index of the matching prefix doubles as the mode's rank.
        for (size_t i = 0; i < vModeGroups.size(); ++i)
            if (strName.rfind(vModeGroups[i], 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    std::vector<std::string> vNames;
    int nLastGroup = -1;
    size_t nFirstModeRow = 0, nModeRows = 0;
    for (size_t i = 0; i < vAllNames.size(); ++i)
    {
        const int nGroup = ModeGroupOf(vAllNames[i]);
        if (nGroup < 0)
        {
            vNames.push_back(vAllNames[i]);
            continue;
        }
        // The post-increment compares the old count, so nFirstModeRow is stored for the first mode
        // row and stays fixed while the count goes on growing.
        if (nModeRows++ == 0)
            nFirstModeRow = i;
        // Equal group numbers are allowed because one mode may own several rows in succession. A
        // drop, such as a row of group 2 after one of group 3, fails and prints the row's name.
        EXPECT_GE(nGroup, nLastGroup) << vAllNames[i];
        nLastGroup = nGroup;
    }
    // Must stop the test when no mode row was found: nFirstModeRow would still be 0, and the
    // unsigned subtraction below would wrap to a huge index.
    ASSERT_GT(nModeRows, 0u);
    EXPECT_EQ(vAllNames.at(nFirstModeRow - 1), "Generation:Steps:Per step frequency");
    // Together with the row count this proves the block has no gaps. The first mode row stands at
    // index 13, after thirteen Classic rows; with 20 mode rows "Generation:Anchors" must be at 33.
    // A foreign row in between would leave a mode row at that index instead.
    EXPECT_EQ(vAllNames.at(nFirstModeRow + nModeRows), "Generation:Anchors");

    const std::vector<std::string> vExpectedStart = {
        "Generation:Mode", "Generation:Style", "Generation:Frequency", "Generation:Orientation:Balanced",
        "Generation:Orientation:Alignment", "Generation:Orientation:Offset", "Generation:Orientation:Sweep",
        "Generation:Orientation:Roll", "Generation:Steps:Enabled", "Generation:Steps:Number",
        "Generation:Steps:Spread", "Generation:Steps:Roll", "Generation:Steps:Per step frequency",
        "Generation:Anchors", "Generation:Shared:Active", "Generation:Shared:Pass", "Generation:First",
        "Generation:Last", "Generation:Shared:Boundaries:Clip", "Generation:Shared:Rotation",
        "Generation:Shared:Position", "Generation:Size scalar", "Generation:Sink", "Generation:Pruning",
        "Generation:Shared:Extend parent", "Generation:Shared:Extend parent:Count",
        "Generation:Shared:Click place", "Generation:Knockout", "Generation:Resolution",
        "Generation:Shared:Knockout:Proximity:Range", "Generation:Shared:Knockout:Proximity:Weight",
        "Generation:Shared:Force Mesh Containers:Include", "Generation:Shared:Force Mesh Containers:Exclude",
        "Generation:Masks", "Forces:Allow forces", "Generation:Shared:Mesh alignment",
        // Seed-group position 0: the Random Seeds group comes before the first template property.
        "Random Seeds:Generation", "Random Seeds:Forces", "Random Seeds:Stick", "Random Seeds:Randomize all",
        "Stick:Length", "Stick:Tag", "Stick:Leaves"};
    // Guards the iterator range below, which would run past the end of vNames if the generator had
    // fewer rows than the expected start.
    ASSERT_GE(vNames.size(), vExpectedStart.size());
    EXPECT_EQ(
        std::vector<std::string>(vNames.begin(), vNames.begin() + static_cast<long>(vExpectedStart.size())),
        vExpectedStart);
    EXPECT_EQ(vNames.at(vExpectedStart.size()), "Stick:Twist");

    struct SLabel
    {
        const char* szName;
        const char* szLabel;
    };
    // Lookup goes by name while the label is a separate text, and the two may differ. Renaming a
    // label must leave the name alone, since FindProperty is given the name.
    for (const SLabel& l :
         {SLabel{"Generation:First", "Generation:Shared:Boundaries:First"},
          SLabel{"Generation:Last", "Generation:Shared:Boundaries:Last"},
          SLabel{"Generation:Size scalar", "Generation:Shared:Size scalar"},
          SLabel{"Generation:Sink", "Generation:Shared:Sink"},
          SLabel{"Generation:Pruning", "Generation:Shared:Pruning"},
          SLabel{"Generation:Shared:Extend parent", "Generation:Shared:Extend parent:Type"},
          SLabel{"Generation:Knockout", "Generation:Shared:Knockout:Amount"},
          SLabel{"Generation:Resolution", "Generation:Shared:Knockout:+ Resolution"},
          SLabel{"Forces:Allow forces", "Forces:Forces:Allow"},
          SLabel{"Generation:Shared:Force Mesh Containers:Include",
                 "Generation:Shared:Force Containers:Include"},
          SLabel{"Stick:Tag", "Stick:Shape:Tag"}, SLabel{"Generation:Shared:Pass", "Generation:Shared:Pass"}})
        EXPECT_EQ(pSticks->FindProperty(l.szName)->GetLabel(), l.szLabel) << l.szName;

    std::vector<std::string> vModes;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pSticks->m_pModeProperty->GetChoices(vModes, vValues));
    EXPECT_EQ(vModes, (std::vector<std::string>{"Classic", "Proportional", "Proportional steps", "Absolute",
                                                "Absolute steps", "Phyllotaxy", "Interval", "Bifurcation",
                                                "Flood", "Parent"}));
    // The modes carry no explicit numbers: the names are listed and the value list stays empty.
    EXPECT_TRUE(vValues.empty());
    // Every generation property is saved with the document.
    for (const std::string& strName : vNames)
        EXPECT_TRUE(pSticks->FindProperty(strName)->m_bPersistent) << strName;
}

// Runs a table of curve properties through the same checks, then tests individually what the table
// has no column for: clamps, enabled flags, integer curves and the plain properties.
TEST(GeneratorTest, SharedPropertiesStartAtTheirDefaults)
{
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    struct SCase
    {
        const char* szName;
        float fValue;
        bool bVariance;
        bool bParentCurves;
        bool bProfile;
    };
    const SCase aCases[] = {
        {"Generation:Shared:Active", 0.0f, false, false, true},
        {"Generation:First", 0.0f, true, true, false},
        {"Generation:Last", 1.0f, true, true, false},
        {"Generation:Shared:Boundaries:Clip", 0.025f, false, true, false},
        {"Generation:Shared:Rotation", 0.0f, true, true, false},
        {"Generation:Shared:Position", 0.0f, true, true, false},
        {"Generation:Size scalar", 1.0f, true, true, false},
        {"Generation:Sink", 0.0f, true, true, false},
        {"Generation:Pruning", 1.0f, false, true, false},
        {"Generation:Shared:Extend parent:Count", 1.0f, true, true, false},
        {"Generation:Knockout", 0.0f, false, true, false},
        {"Generation:Resolution", 0.0f, false, false, true},
        {"Generation:Shared:Knockout:Proximity:Range", 0.0f, false, true, false},
        {"Generation:Shared:Knockout:Proximity:Weight", 1.0f, false, true, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CSplineProperty* p = Curve(g, c.szName);
        // The fatal form is needed, because Curve returns null for a missing or non-curve property
        // and the next lines dereference the result.
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->m_fValue, c.fValue);
        EXPECT_EQ(static_cast<bool>(p->m_bUseVariance), c.bVariance);
        EXPECT_EQ(static_cast<bool>(p->m_bUseParentCurves), c.bParentCurves);
        EXPECT_EQ(static_cast<bool>(p->m_bUseProfileCurve), c.bProfile);
        // The parent curve list is looked at only where such curves are in use. With at(0), an
        // empty list throws instead of reading invalid memory.
        if (c.bParentCurves)
        {
            EXPECT_TRUE(p->m_vParentCurves.at(0).IsFlatOne());
        }
    }
    // Active and Resolution have identical rows in the table, base value 0 with a profile curve.
    // What separates them is the curve itself, which starts at 1 for Active and at 0 for
    // Resolution.
    EXPECT_EQ(Curve(g, "Generation:Shared:Active")->EvaluateProfileCurve(0.0f), 1.0f);
    EXPECT_EQ(Curve(g, "Generation:Resolution")->EvaluateProfileCurve(0.0f), 0.0f);
    CSplineProperty* pClip = Curve(g, "Generation:Shared:Boundaries:Clip");
    // Clip can be switched on and off and starts off, so its 0.025 is a stored value that isn't in
    // force yet. It also owns a flat profile curve although the table expects m_bUseProfileCurve
    // to be false: having the curve and using it are separate states.
    EXPECT_TRUE(pClip->m_bUseEnabled);
    EXPECT_FALSE(pClip->m_bEnabled);
    ASSERT_NE(pClip->m_pProfileCurve, nullptr);
    EXPECT_TRUE(pClip->m_pProfileCurve->IsFlatOne());
    EXPECT_TRUE(pClip->m_bClampProfile);
    EXPECT_FLOAT_EQ(Curve(g, "Generation:Shared:Knockout:Proximity:Weight")->m_fVariance, 0.5f);
    EXPECT_TRUE(Curve(g, "Generation:Shared:Extend parent:Count")->m_bIntegerValued);
    EXPECT_EQ(Curve(g, "Generation:Shared:Extend parent:Count")->m_fValueMin, 1.0f);
    EXPECT_EQ(Curve(g, "Generation:Size scalar")->m_fValueMax, FLT_MAX);

    EXPECT_EQ(g->FindProperty("Generation:Shared:Click place")->GetInt(), -3);
    EXPECT_EQ(g->FindProperty("Generation:Shared:Pass")->GetInt(), 1);
    EXPECT_EQ(g->FindProperty("Generation:Shared:Extend parent")->GetInt(), 0);
    EXPECT_EQ(g->FindProperty("Generation:Shared:Mesh alignment")->GetInt(), 0);
    EXPECT_EQ(g->FindProperty("Generation:Anchors")->GetInt(), 0);
    EXPECT_TRUE(g->FindProperty("Forces:Allow forces")->GetBool());
    EXPECT_FALSE(g->FindProperty("Random Seeds:Randomize all")->GetBool());
    EXPECT_EQ(g->FindProperty("Generation:Shared:Force Mesh Containers:Include")->GetString(), "");
    EXPECT_EQ(g->m_pMasksProperty->GetRowCount(), 0u);
    EXPECT_EQ(g->GetNoise().m_nSeed, 777);
    EXPECT_FLOAT_EQ(g->GetNoise().m_fOutputScale, 0.9f);

    // The root generator's size scalar has no variance and no curves.
    CSplineProperty* pRootSize = Curve(tree.pRootGenerator, "Generation:Size scalar");
    // The same property on an ordinary generator has variance and parent curves, as the table
    // above requires, so the constructor has to treat the root generator differently.
    EXPECT_FALSE(pRootSize->m_bUseVariance);
    EXPECT_FALSE(pRootSize->m_bUseParentCurves);
    EXPECT_FALSE(pRootSize->m_bUseProfileCurve);
}

// Follows the kind's records into the properties made from them: value, limits, curve flags and
// columns must arrive unchanged, and each must be reachable by its record index.
TEST(GeneratorTest, DerivedPropertiesTakeTheRecordDefaults)
{
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    CSplineProperty* pLength = Curve(g, "Stick:Length");
    ASSERT_NE(pLength, nullptr);
    // The derived list is indexed by record number, so looking up by index and looking up by name
    // must yield the same object.
    EXPECT_EQ(g->GetDerivedProperties().at(CTestStickNode::eRecordLength), pLength);
    EXPECT_FLOAT_EQ(pLength->m_fValue, 4.0f);
    EXPECT_TRUE(pLength->m_bUseParentCurves);
    EXPECT_FALSE(pLength->m_bIntegerValued);
    EXPECT_EQ(pLength->m_fValueMax, 100.0f);
    EyeProperty* pTag = g->FindProperty("Stick:Tag");
    EXPECT_EQ(pTag->GetInt(), 3);
    float fMin = 0;
    float fMax = 0;
    EXPECT_EQ(pTag->GetClamp(fMin, fMax), 3);
    EXPECT_EQ(fMax, 10.0f);
    // The limit is applied when the value is set, not when it is used: with a maximum of 10,
    // setting 50 stores 10.
    pTag->SetInt(50);
    EXPECT_EQ(pTag->GetInt(), 10);
    EyeProperty* pLeaves = g->FindProperty("Stick:Leaves");
    // The query has to succeed before the cast below, since static_cast would accept a property of
    // any other type.
    ASSERT_TRUE(pLeaves->IsMultiProperty());
    EXPECT_EQ(static_cast<EyeMultiProperty*>(pLeaves)->GetColumnCount(), 2u);
    EXPECT_EQ(g->m_nFirstMaterialListIndex, CTestStickNode::eRecordLeaves);
    // Stops the test on a wrong count, so that element 0 exists when it is read next.
    ASSERT_EQ(g->GetSeedProperties().size(), 1u);
    EXPECT_EQ(g->GetSeedProperties()[0].m_pProperty->GetName(), "Random Seeds:Stick");
}

// The seeds depend on the clock, so the test recomputes the expected table entries from the second
// in which the generators were built. That works only if the whole construction falls within one
// known second.
TEST(GeneratorTest, SeedsComeFromTheTimeOfConstruction)
{
    STestTree tree;
    // Two generators built within the same second draw the same seeds.
    for (int nAttempt = 0; nAttempt < 5; ++nAttempt)
    {
        // The clock is read before and after both constructions. If the readings differ, it is
        // unknown which second each generator saw, so the attempt is dropped and the loop tries
        // again, up to five times.
        const std::time_t t0 = std::time(nullptr);
        CGenerator a(&tree.model, tree.pStickTemplate);
        CGenerator b(&tree.model, tree.pStickTemplate);
        const std::time_t t1 = std::time(nullptr);
        if (t0 != t1)
            continue;
        const uint32_t t = static_cast<uint32_t>(t0);
        EXPECT_EQ(a.m_pGenerationSeedProperty->GetInt(), b.m_pGenerationSeedProperty->GetInt());
        EXPECT_EQ(a.m_pForcesSeedProperty->GetInt(), b.m_pForcesSeedProperty->GetInt());
        EXPECT_EQ(a.GetSeedProperties()[0].m_pProperty->GetInt(),
                  b.GetSeedProperties()[0].m_pProperty->GetInt());
        // The documented draws.
        const uint32_t nGeneration = (t + 1000u) % 9999u + 1u;
        // The table value is scaled by 2^31 in double precision and then cut to an integer. An
        // entry of 0.25 gives 536870912; an entry below 1 stays below 2^31 and so fits into
        // int32_t.
        EXPECT_EQ(a.m_pGenerationSeedProperty->GetInt(),
                  static_cast<int32_t>(static_cast<double>(g_afRandomTable[nGeneration]) * 2147483648.0));
        uint32_t nForces = (t + 300u) % 9999u + 1u;
        if (nForces > 9999u)
            nForces = 0;
        EXPECT_EQ(a.m_pForcesSeedProperty->GetInt(),
                  static_cast<int32_t>(static_cast<double>(g_afRandomTable[nForces]) * 2147483648.0));
        uint32_t nSeed = t % 9999u + 1u;
        if (nSeed > 9999u)
            nSeed = 0;
        EXPECT_EQ(a.GetSeedProperties()[0].m_pProperty->GetInt(),
                  static_cast<int32_t>(static_cast<double>(g_afRandomTable[nSeed]) * 2147483648.0));
        EXPECT_GE(a.m_pGenerationSeedProperty->GetInt(), 0);
        // One attempt within a single second is enough, so the test ends here and the skip below
        // is reached only after five failures.
        return;
    }
    // Skipped rather than failed, because a changing second says nothing about the generator.
    GTEST_SKIP() << "the clock kept changing second";
}

// Each block builds a kind with one peculiarity and a generator from it. The kind is declared
// first and so destroyed last, because the generator is given a pointer to it.
TEST(GeneratorTest, TemplateRecordCasesAndTheirMessages)
{
    STestTree tree;
    {
        // Seed group beyond the records: it comes last, without labels.
        CCustomKind kind({Record("Custom:A", 4), Record("Custom:B", 2)}, {0, 1}, {"Random Seeds:One"}, 5,
                         {"Label"});
        CGenerator g(&tree.model, &kind);
        const std::vector<std::string> vNames = Names(g);
        // Position 5 lies beyond the two records, so no record comes after the seed group and it
        // follows "Custom:B" directly.
        EXPECT_EQ(IndexOf(vNames, "Custom:B") + 1, IndexOf(vNames, "Random Seeds:Generation"));
        EXPECT_EQ(vNames.back(), "Random Seeds:Randomize all");
        // The kind does offer "Label" for this seed, but in this trailing position it isn't
        // applied and the label equals the name.
        EXPECT_EQ(g.FindProperty("Random Seeds:One")->GetLabel(), "Random Seeds:One");
    }
    {
        // Seed group in the middle, in the order list's positions, with the kind's label for each seed
        // that has one.
        CCustomKind kind({Record("Custom:A", 4), Record("Custom:B", 2)}, {1, 0},
                         {"Random Seeds:One", "Random Seeds:Two", "Random Seeds:Three"}, 1,
                         {"Random Seeds:Fronds", "", "Random Seeds:Fins"});
        CGenerator g(&tree.model, &kind);
        const std::vector<std::string> vNames = Names(g);
        // The order list {1, 0} shows B before A. Position 1 counts within that list, so the seed
        // group goes between them: B, seeds, A.
        EXPECT_LT(IndexOf(vNames, "Custom:B"), IndexOf(vNames, "Random Seeds:Generation"));
        EXPECT_LT(IndexOf(vNames, "Random Seeds:Randomize all"), IndexOf(vNames, "Custom:A"));
        EXPECT_EQ(g.FindProperty("Random Seeds:One")->GetLabel(), "Random Seeds:Fronds");
        // An empty label falls back to the property's name. The third seed still gets the third
        // label, so labels are matched by seed index and a gap doesn't shift them.
        EXPECT_EQ(g.FindProperty("Random Seeds:Two")->GetLabel(), "Random Seeds:Two");
        EXPECT_EQ(g.FindProperty("Random Seeds:Three")->GetLabel(), "Random Seeds:Fins");
        // The derived property of record r stands at index r whatever the display order.
        EXPECT_EQ(g.GetPropertyByIndex(0)->GetName(), "Custom:A");
        EXPECT_EQ(g.GetPropertyByIndex(1)->GetName(), "Custom:B");
    }
    {
        CCustomKind kind({Record("Custom:A", 4), Record("Custom:B", 2)}, {0}, {"Random Seeds:One"}, 0);
        // Must exist before the generator, because the message checked below is written by the
        // generator's constructor.
        CCapturedOutput output(false);
        CGenerator g(&tree.model, &kind);
        EXPECT_NE(output.Text().find(
                      "<error>[INTERNAL ERROR - Custom]Property order vector does not match property "
                      "record vector - no properties added."),
                  std::string::npos);
        // One order entry for two records rejects the whole set, not just the record left out.
        // Neither records nor seeds become properties, and the seed pointer stays null, so code
        // that uses it has to allow for that.
        EXPECT_EQ(g.FindProperty("Custom:A"), nullptr);
        EXPECT_EQ(g.FindProperty("Random Seeds:Generation"), nullptr);
        EXPECT_EQ(g.m_pGenerationSeedProperty, nullptr);
        // Without seed properties nothing is placed.
        std::vector<SPlacement> vList;
        EXPECT_TRUE(g.GeneratePlacements(1, vList, 10.0f, tree.pRoot, false));
    }
    {
        SPropertyRecord curve = Record("Custom:Curve", 4);
        // A curve has no use for choice names. The request is reported, but the property is still
        // created as a curve, as the IsSplineProperty check below shows.
        curve.m_bCurveValued = true;
        curve.m_vChoiceNames = {"x"};
        SPropertyRecord real = Record("Custom:Real", 4);
        real.m_vChoiceNames = {"y"};
        SPropertyRecord choice = Record("Custom:Choice", 3);
        choice.m_vChoiceNames = {"Small", "Large"};
        choice.m_vChoiceValues = {5, 9};
        SPropertyRecord mismatched = Record("Custom:Index", 3);
        mismatched.m_vChoiceNames = {"P", "Q", "R"};
        // Three names with one value don't match in length. The names are kept and the value list
        // is dropped, with P, Q and R still offered as choices.
        mismatched.m_vChoiceValues = {1};
        CCustomKind kind({curve, real, choice, mismatched}, {0, 1, 2, 3}, {}, 0);
        CCapturedOutput output(false);
        CGenerator g(&tree.model, &kind);
        const std::string strText = output.Text();
        EXPECT_NE(strText.find(
                      "<error>Property 'Custom:Curve' in generator 'Custom' requested enumeration names for "
                      "a spline property."),
                  std::string::npos);
        EXPECT_NE(strText.find(
                      "<error>Property 'Custom:Real' in generator 'Custom' requested enumeration names for a "
                      "non-integer property."),
                  std::string::npos);
        EXPECT_TRUE(g.FindProperty("Custom:Curve")->IsSplineProperty());
        EXPECT_FALSE(g.FindProperty("Custom:Real")->HasChoices());
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        ASSERT_TRUE(g.FindProperty("Custom:Choice")->GetChoices(vNames, vValues));
        EXPECT_EQ(vValues, (std::vector<int32_t>{5, 9}));
        ASSERT_TRUE(g.FindProperty("Custom:Index")->GetChoices(vNames, vValues));
        // vValues still held 5 and 9 from the previous call, so finding it empty also shows that
        // GetChoices replaces the contents of its output lists.
        EXPECT_TRUE(vValues.empty());
    }
    {
        CCapturedOutput output(false);
        // A null template costs the generator its seed properties but not the shared generation
        // ones. The constructor reports the state and carries on, so such a generator can exist in
        // a model.
        CGenerator g(&tree.model, nullptr);
        EXPECT_NE(output.Text().find("No template node, computing for this generator disabled."),
                  std::string::npos);
        EXPECT_NE(g.FindProperty("Generation:Mode"), nullptr);
        EXPECT_EQ(g.m_pGenerationSeedProperty, nullptr);
    }
}

// Takes one node through the kinds of record: curve with variance, integer curve, plain value and
// material list. The later steps reuse the node and property states left by the earlier ones, so
// the order matters.
TEST(GeneratorTest, AssignNodePropertyByRecordKind)
{
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    static_cast<CSplineProperty*>(g->FindProperty("Generation:Frequency"))->SetValue(2.0f);
    tree.Compute();
    // A frequency of 2 yields two nodes here. The check is fatal because the next line takes the
    // first of them.
    ASSERT_EQ(g->GetNodeCount(), 2u);
    CTestStickNode* pNode = static_cast<CTestStickNode*>(g->GetNodes()[0]);

    // A curve record with variance draws from the node's seed of the record.
    CSplineProperty* pLength = Curve(g, "Stick:Length");
    pLength->m_bUseVariance = 1;
    pLength->m_fVariance = 1.0f;
    pNode->m_uiStickSeed = 500;
    g->AssignNodeProperty(pNode, CTestStickNode::eRecordLength);
    // The stream moves on before it reads: seed 500 becomes 501, and entry 501 is the one used.
    // The new position stays in the node, so a second assignment would draw a different value.
    EXPECT_EQ(pNode->m_uiStickSeed, 501u);
    const float fLength = pNode->m_pDerivedValues[CTestStickNode::eRecordLength].GetRawFloat();
    // The draw r is mapped to 2r - 1 and added to the base value with variance 1. An r of 0.75
    // gives 4 + 0.5 = 4.5, and r from 0 to 1 covers lengths from 3 to 5.
    EXPECT_NEAR(fLength, 4.0f + (2.0f * g_afRandomTable[501] - 1.0f), 1e-5f);
    EXPECT_TRUE(pNode->m_bNeedsCompute);

    // An Integer curve gives the integer part of its sample.
    pLength->m_bUseVariance = 0;
    pLength->m_bIntegerValued = 1;
    pLength->m_fValue = 6.0f;
    g->AssignNodeProperty(pNode, CTestStickNode::eRecordLength);
    // The result is read as an integer here, while the same slot was read as a float before:
    // m_bIntegerValued decides how the value is stored.
    EXPECT_EQ(pNode->m_pDerivedValues[CTestStickNode::eRecordLength].GetRawInt(), 6);

    // A plain record copies the raw value; geometry is invalidated unless the generator is assigning.
    g->FindProperty("Stick:Tag")->SetInt(8);
    g->Update();
    // Cleared after Update, so that work still pending from the SetInt above can't raise the flag
    // again and blur the check.
    pNode->m_bNeedsGeometry = false;
    // While this flag is set the value is still copied but the geometry flag is left alone. The
    // second assignment, with the flag cleared, shows the ordinary behaviour.
    g->m_bAssigningProperties = true;
    g->AssignNodeProperty(pNode, CTestStickNode::eRecordTag);
    EXPECT_EQ(pNode->m_pDerivedValues[CTestStickNode::eRecordTag].GetRawInt(), 8);
    EXPECT_FALSE(pNode->m_bNeedsGeometry);
    g->m_bAssigningProperties = false;
    g->AssignNodeProperty(pNode, CTestStickNode::eRecordTag);
    EXPECT_TRUE(pNode->m_bNeedsGeometry);

    // A material list without rows chooses nothing: the value is 0.
    pNode->m_pDerivedValues[CTestStickNode::eRecordLeaves].SetInt(12);
    static_cast<EyeMultiProperty*>(g->FindProperty("Stick:Leaves"))->RemoveRow(-1);
    g->AssignNodeProperty(pNode, CTestStickNode::eRecordLeaves);
    EXPECT_EQ(pNode->m_pDerivedValues[CTestStickNode::eRecordLeaves].GetRawInt(), 0);

    // Bad indices are reported and change nothing.
    CCapturedOutput output(false);
    // The test kind has four records, so valid indices are 0 to 3. The call for one node and the
    // call for all nodes report the bad index with different messages, and both are looked for
    // below.
    g->AssignNodeProperty(pNode, 99);
    g->AssignPropertyToAllNodes(99);
    EXPECT_EQ(g->GetPropertyByIndex(99), nullptr);
    const std::string strText = output.Text();
    EXPECT_NE(strText.find(
                  "<error>[INTERNAL ERROR - 'TestStick'] property index out of range (99 not int [0, 4)) in "
                  "generator 'TestStick'"),
              std::string::npos);
    EXPECT_NE(
        strText.find("<error>[INTERNAL ERROR]Property for index '99' on generator 'TestStick' not found."),
        std::string::npos);
}

// Covers which edits count as driving, how a random stream is spent on the seeds, and which rows
// get a randomize button. The stream part is one sequence: each expected entry depends on the
// draws before it.
TEST(GeneratorTest, DrivingPropertiesAndRandomize)
{
    STestTree tree;
    // Allocated with new and handed to the model, as the generator is below; the test deletes
    // neither of them.
    CCustomKind* pKind =
        new CCustomKind(CTestStickNode::StickRecords(), {0, 1, 2, 3}, {"Random Seeds:One"}, 0);
    pKind->m_strStructural = "Stick:Tag";
    tree.model.AddNodeTemplate(pKind);
    CGenerator* g = new CGenerator(&tree.model, pKind);
    tree.model.AddGenerator(g);
    tree.model.CreateLink(tree.pRootGenerator, g);

    EXPECT_TRUE(g->IsDrivingProperty(g->m_pRandomizeAllProperty));
    EXPECT_TRUE(g->IsDrivingProperty(g->FindProperty("Stick:Tag")));
    EXPECT_FALSE(g->IsDrivingProperty(g->FindProperty("Stick:Length")));
    // This property is created directly on the generator and belongs to no record of the kind, yet
    // it counts as driving.
    EyeProperty* pOdd = g->CreateProperty("Rules:my shabidoo value", EyeProperty::eReal, true);
    EXPECT_TRUE(g->IsDrivingProperty(pOdd));

    // A stream at 9999 uses table entry 0 next.
    SRandomStream stream = 9999;
    g->Randomize(&stream);
    // Three draws advance the stream from 9999 to 0, 1 and 2, in the order generation seed, forces
    // seed, kind's seed. It ends at the last entry used, not at the next free one.
    EXPECT_EQ(stream, 2u);
    // Randomize scales by 2^30, half the factor the constructor uses. An entry of 0.5 gives
    // 536870912 here, whereas a new generator would get 1073741824 from it.
    auto Seed = [](uint32_t i)
    { return static_cast<int32_t>(static_cast<double>(g_afRandomTable[i]) * 1073741824.0); };
    EXPECT_EQ(g->m_pGenerationSeedProperty->GetInt(), Seed(0));
    EXPECT_EQ(g->m_pForcesSeedProperty->GetInt(), Seed(1));
    EXPECT_EQ(g->GetSeedProperties()[0].m_pProperty->GetInt(), Seed(2));

    // A hand-drawn generator keeps its generation seed.
    g->m_bHandDrawn = true;
    g->Randomize(&stream);
    // The skipped generation seed uses up no draw either: the stream goes from 2 to 3 for the
    // forces seed and to 4 for the kind's seed.
    EXPECT_EQ(g->m_pGenerationSeedProperty->GetInt(), Seed(0));
    EXPECT_EQ(g->m_pForcesSeedProperty->GetInt(), Seed(3));
    EXPECT_EQ(g->GetSeedProperties()[0].m_pProperty->GetInt(), Seed(4));
    g->m_bHandDrawn = false;

    // Ticking "Randomize all" draws new seeds at once (from the C library).
    const int32_t nBefore = g->m_pGenerationSeedProperty->GetInt();
    g->Update();
    g->m_pRandomizeAllProperty->SetBool(true);
    // The new seed isn't predictable, so the test can only ask for a change. No Update follows the
    // tick, which shows that the property's handler does the drawing directly.
    EXPECT_NE(g->m_pGenerationSeedProperty->GetInt(), nBefore);

    EXPECT_TRUE(g->HasRandomizeButton(g->m_pGenerationSeedProperty));
    EXPECT_TRUE(g->HasRandomizeButton(g->m_pForcesSeedProperty));
    EXPECT_TRUE(g->HasRandomizeButton(g->GetSeedProperties()[0].m_pProperty));
    EXPECT_FALSE(g->HasRandomizeButton(g->FindProperty("Stick:Length")));
    EXPECT_FALSE(g->HasRandomizeButton(g->m_pRandomizeAllProperty));
}

// Visibility depends on the generator's state, so the test flips one state at a time and puts it
// back where a later check needs the ordinary case.
TEST(GeneratorTest, WhichPropertiesTheBarShows)
{
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    static_cast<CSplineProperty*>(g->FindProperty("Generation:Frequency"))->SetValue(1.0f);
    tree.Compute();

    EXPECT_FALSE(g->IsPropertyVisible(g->FindProperty("Generation:Shared:Active")));
    EXPECT_FALSE(g->IsPropertyVisible(g->FindProperty("Generation:Resolution")));
    EXPECT_FALSE(g->IsPropertyVisible(g->FindProperty("Generation:Shared:Knockout:Proximity:Range")));
    EXPECT_FALSE(g->IsPropertyVisible(g->FindProperty("Generation:Anchors")));
    // This flag swaps two rows: with placements coming from the parent, Anchors appears and Mode
    // disappears. Clearing it brings Mode back.
    g->m_bParentProvidesPlacements = true;
    EXPECT_TRUE(g->IsPropertyVisible(g->FindProperty("Generation:Anchors")));
    EXPECT_FALSE(g->IsPropertyVisible(g->FindProperty("Generation:Mode")));
    g->m_bParentProvidesPlacements = false;
    EXPECT_TRUE(g->IsPropertyVisible(g->FindProperty("Generation:Mode")));
    EXPECT_TRUE(g->IsPropertyVisible(g->FindProperty("Generation:Frequency")));
    // Without force bindings the forces seed is hidden.
    EXPECT_FALSE(g->IsPropertyVisible(g->m_pForcesSeedProperty));

    // The modes hide their properties when they are not active.
    g->m_pModeProperty->SetInt(eModeAbsolute);
    // Frequency belongs to Classic mode, so it has to vanish once Absolute is chosen. Update lets
    // the mode change take effect before the query.
    g->Update();
    EXPECT_FALSE(g->IsPropertyVisible(g->FindProperty("Generation:Frequency")));

    // The root generator hides the placement settings.
    EXPECT_FALSE(
        tree.pRootGenerator->IsPropertyVisible(tree.pRootGenerator->FindProperty("Generation:Mode")));
    EXPECT_FALSE(
        tree.pRootGenerator->IsPropertyVisible(tree.pRootGenerator->FindProperty("Generation:First")));
    EXPECT_TRUE(
        tree.pRootGenerator->IsPropertyVisible(tree.pRootGenerator->FindProperty("Generation:Size scalar")));

    // A hand-drawn generator hides its boundaries.
    g->m_bHandDrawn = true;
    EXPECT_FALSE(g->IsPropertyVisible(g->FindProperty("Generation:First")));
    EXPECT_TRUE(g->IsPropertyVisible(g->FindProperty("Generation:Sink")));
    // An index beyond the kind's records answers false, so a caller may ask without checking the
    // range first.
    EXPECT_FALSE(g->IsPropertyVisibleAt(99));
    EXPECT_TRUE(g->IsPropertyVisibleAt(CTestStickNode::eRecordLength));
}

// Uses a chain from the root through a and b to c for the depth queries, then tests the alignment
// choices on a alone.
TEST(GeneratorTest, GraphQueriesAndMeshAlignment)
{
    STestTree tree;
    CTestStickNode* pKindA = nullptr;
    CGenerator* a = tree.AddSticks(tree.pRootGenerator, &pKindA);
    CGenerator* b = tree.AddSticks(a);
    CGenerator* c = tree.AddSticks(b);
    // Below the first generator the kinds stop the count unless the asking kind is in magnet mode.
    EXPECT_EQ(tree.pRootGenerator->GetDepthBelow(true, false), 1);
    EXPECT_EQ(a->GetDepthBelow(true, false), 1);
    pKindA->m_bMagnet = true;
    // The count includes the asking generator: a, b and c make 3, and the leaf c alone makes 1.
    // Without magnet mode, a answers 1 although two generators hang below it.
    EXPECT_EQ(a->GetDepthBelow(true, false), 3);
    // A first call takes the flag from its own kind, whatever it is given.
    EXPECT_EQ(b->GetDepthBelow(true, true), 1);
    EXPECT_EQ(c->GetDepthBelow(true, false), 1);
    // The root still answers 1 although a is now in magnet mode, because the kind of the generator
    // being asked decides, not one further down.
    EXPECT_EQ(tree.pRootGenerator->GetDepthBelow(true, false), 1);
    EXPECT_TRUE(tree.pRootGenerator->HasDescendant(c));
    EXPECT_FALSE(c->HasDescendant(a));

    const EyeVec3 vNormal(0, 0, 1);
    const EyeVec3 vBinormal(1, 0, 0);
    const EyeVec3 vTangent(0, 1, 0);
    // The axes are deliberately rotated away from the identity matrix. Otherwise choices 4 to 6,
    // which return the parent's vectors, would give the same results as 7 to 9, which return the
    // fixed x, y and z axes.
    const EyeMatrix3 matParent(EyeVec3(0, 1, 0), EyeVec3(0, 0, 1), EyeVec3(1, 0, 0));
    struct SCase
    {
        int nChoice;
        bool bResult;
        EyeVec3 vExpected;
    };
    // Choices 1 to 3 stand for normal, tangent and binormal, while the call takes normal,
    // binormal, tangent. Swapping the last two would show up in cases 2 and 3.
    const SCase aCases[] = {{0, false, EyeVec3(9, 9, 9)}, {1, true, vNormal},
                            {2, true, vTangent},          {3, true, vBinormal},
                            {4, true, EyeVec3(0, 1, 0)},  {5, true, EyeVec3(0, 0, 1)},
                            {6, true, EyeVec3(1, 0, 0)},  {7, true, EyeVec3(1, 0, 0)},
                            {8, true, EyeVec3(0, 1, 0)},  {9, true, EyeVec3(0, 0, 1)}};
    for (const SCase& k : aCases)
    {
        SCOPED_TRACE(k.nChoice);
        a->FindProperty("Generation:Shared:Mesh alignment")->SetInt(k.nChoice);
        EXPECT_EQ(a->HasMeshAlignment(), k.nChoice != 0);
        // The filler (9, 9, 9) equals none of the valid answers. Choice 0 expects it back, which
        // proves that a false result leaves the output untouched.
        EyeVec3 vOut(9, 9, 9);
        EXPECT_EQ(a->GetMeshAlignmentVector(vOut, vNormal, vBinormal, vTangent, matParent), k.bResult);
        EXPECT_EQ(vOut, k.vExpected);
    }
}

TEST(GeneratorTest, MaskChoicesKeepExistingMasks)
{
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    g->m_pMasksProperty->AddRow();
    g->m_pMasksProperty->AddRow();
    g->m_pMasksProperty->AddRow();
    ASSERT_EQ(g->m_pMasksProperty->GetRowCount(), 3u);
    // The compute of the new rows has run (it gives them the library's masks).
    g->Update();
    // The row number is part of the child's name, so rows of the same column remain
    // distinguishable by name.
    EXPECT_EQ(g->m_pMasksProperty->GetChild(0, 0)->GetName(), "Generation:Masks:Masks 0");
    g->m_pMasksProperty->GetChild(0, 0)->SetInt(5);
    g->m_pMasksProperty->GetChild(1, 0)->SetInt(9);
    g->m_pMasksProperty->GetChild(2, 0)->SetInt(-1);
    // The three rows cover the possible cases. Mask 5 is in the new list and stays; mask 9 is not
    // and falls back to -1; -1 was already "no mask" and stays that way.
    g->UpdateMaskChoices({{"Bark", 5}, {"Moss", 7}});
    EXPECT_EQ(g->m_pMasksProperty->GetChild(0, 0)->GetInt(), 5);
    EXPECT_EQ(g->m_pMasksProperty->GetChild(1, 0)->GetInt(), -1);
    EXPECT_EQ(g->m_pMasksProperty->GetChild(2, 0)->GetInt(), -1);
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(g->m_pMasksProperty->GetChild(0, 0)->GetChoices(vNames, vValues));
    // "None" with the value -1 is put in front of the two masks passed in, so a row can always be
    // set to no mask.
    EXPECT_EQ(vNames, (std::vector<std::string>{"None", "Bark", "Moss"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-1, 5, 7}));
}

// Attaches a force by hand, then follows its strength from the property to the nodes through three
// stages: first compute, edited strength, and forces disallowed.
TEST(GeneratorTest, ForceBindingsReachTheNodes)
{
    STestTree tree;
    CGenerator* g = tree.AddSticks(tree.pRootGenerator);
    static_cast<CSplineProperty*>(g->FindProperty("Generation:Frequency"))->SetValue(2.0f);
    CForceObject force(&tree.model);
    force.SetName("Wind");
    SGeneratorForce binding;
    binding.m_pOwner = g;
    binding.m_pForce = &force;
    binding.m_strForceName = "Wind";
    binding.m_strPrefix = "Forces:";
    binding.m_pStrengthProperty = AddSplineProperty(g, "Forces:Wind");
    binding.m_pStrengthProperty->m_bUseEnabled = 1;
    binding.m_pStrengthProperty->m_bEnabled = 1;
    binding.m_pStrengthProperty->m_fValue = 0.25f;
    binding.m_pStrengthProperty->m_bUseParentCurves = 1;
    // The parent curve has to exist before element 0 is addressed on the next line, since indexing
    // a vector doesn't check its size.
    binding.m_pStrengthProperty->EnsureParentCurve();
    binding.m_pStrengthProperty->m_vParentCurves[0].SetPreset(1);
    // The vector stores a copy of the binding, but both copies hold the same property pointer.
    // Edits made later through the local binding therefore reach the generator.
    g->m_vGeneratorForces.push_back(binding);
    EXPECT_TRUE(g->UsesForce(&force));

    tree.Compute();
    ASSERT_EQ(g->GetNodeCount(), 2u);
    for (CNode* pNode : g->GetNodes())
    {
        ASSERT_EQ(pNode->m_vForces.size(), 1u);
        EXPECT_EQ(pNode->m_vForces[0].m_pForce, &force);
        EXPECT_TRUE(pNode->m_vForces[0].m_bDefaultEnabled);
        EXPECT_FLOAT_EQ(pNode->m_vForces[0].m_fStrength, 0.25f);
    }
    // With a binding present the forces seed is shown, the counterpart of the check made on a
    // generator without forces.
    EXPECT_TRUE(g->IsPropertyVisible(g->m_pForcesSeedProperty));

    // Editing only the strength re-seeds the force streams and invalidates every node.
    for (CNode* pNode : g->GetNodes())
        pNode->m_bNeedsCompute = false;
    // The compute flags were cleared just before, so finding them set after Update must come from
    // this edit.
    binding.m_pStrengthProperty->SetValue(0.75f);
    g->Update();
    for (CNode* pNode : g->GetNodes())
    {
        EXPECT_FLOAT_EQ(pNode->m_vForces[0].m_fStrength, 0.75f);
        EXPECT_TRUE(pNode->m_bNeedsCompute);
        // The product is formed in 64 bits before the remainder is taken. Seeds 100000 and 50000
        // give 5000000000, which leaves 50; in 32 bits the product would wrap to 705032704 and
        // leave 3214. The cast to uint32_t keeps a negative seed from being sign-extended.
        EXPECT_EQ(pNode->m_uiForceRandom,
                  (static_cast<uint64_t>(pNode->GetHierarchySeed()) *
                   static_cast<uint32_t>(g->m_pForcesSeedProperty->GetInt())) %
                      9999u);
    }
    // Forces not allowed: the strength rows become read-only and the bindings default off.
    g->m_pAllowForcesProperty->SetBool(false);
    g->Update();
    // Disallowing forces doesn't remove the bindings: the nodes still have an entry at index 0,
    // merely switched off by default, so allowing them again has something to return to.
    EXPECT_FALSE(binding.m_pStrengthProperty->m_bEditable);
    for (CNode* pNode : g->GetNodes())
        EXPECT_FALSE(pNode->m_vForces[0].m_bDefaultEnabled);
    g->m_vGeneratorForces.clear();
    EXPECT_FALSE(g->UsesForce(&force));
    // The force is a local declared after the tree and is destroyed before it. Emptying the
    // model's list first means the tree's destructor finds no entry for a force that is gone.
    tree.model.m_vForces.clear();
}

// A button of a generator acts only when the user presses it: while a document is read or an undo
// step restored (both write the buttons' stored values back), neither the kind's handler nor the
// seeds' randomizer runs.
TEST(GeneratorTest, ButtonsDoNothingWhileADocumentLoadsOrAnUndoIsRestored)
{
    struct SCase
    {
        // Used only as failure text, to tell which of the four cases went wrong.
        const char* m_szName;
        bool m_bLoading;
        bool m_bRestoringUndo;
        bool m_bActs;
    };
    for (const SCase& c : {SCase{"pressed", false, false, true}, SCase{"loading", true, false, false},
                           SCase{"undo", false, true, false}, SCase{"both", true, true, false}})
    {
        // A fresh tree for each case keeps seeds and logged presses from carrying over into the
        // next one.
        STestTree tree;
        CCustomKind* pKind =
            new CCustomKind(CTestStickNode::StickRecords(), {0, 1, 2, 3}, {"Random Seeds:One"}, 0);
        pKind->m_strStructural = "Stick:Tag";
        tree.model.AddNodeTemplate(pKind);
        CGenerator* g = new CGenerator(&tree.model, pKind);
        tree.model.AddGenerator(g);
        tree.model.CreateLink(tree.pRootGenerator, g);
        g->Update();
        const int32_t nSeed = g->m_pGenerationSeedProperty->GetInt();
        // Building and updating the generator may already have notified the kind. Clearing the log
        // here leaves only what the two edits below cause.
        pKind->m_vPressed.clear();

        // Created after the setup, so that the generator is built and updated in the ordinary
        // state and just the two edits see the loading or undo flags.
        CDocumentStateApp cApp;
        cApp.m_bLoading = c.m_bLoading;
        cApp.m_bRestoringUndo = c.m_bRestoringUndo;
        g->FindProperty("Stick:Tag")->SetInt(7);
        g->m_pRandomizeAllProperty->SetBool(true);
        // The order is part of the expectation: the structural property is set first, then the
        // tick box. Both handlers run directly from the setters, as no Update follows.
        const std::vector<std::string> vExpected =
            c.m_bActs ? std::vector<std::string>{"Stick:Tag", "Random Seeds:Randomize all"}
                      : std::vector<std::string>{};
        EXPECT_EQ(pKind->m_vPressed, vExpected) << c.m_szName;
        // Compares two truth values, so both directions are covered: the seed must change when the
        // buttons act and must keep its value when they don't.
        EXPECT_EQ(g->m_pGenerationSeedProperty->GetInt() != nSeed, c.m_bActs) << c.m_szName;
    }
}
