// The subdivision branch's rows as the generator and a node show them: creation order, defaults, ranges
// and curves, the rows each style choice hides or greys, the tabs, the reaction of a node to a changed
// row (the lowest changed record only) and the rounding of the bone count.

#include "generators/subdiv/SubDivNode.h"
#include "model/graph/AssetChoices.h"
#include "tests/generators/common/KindRowsSupport.h"
#include "tests/generators/subdiv/SubDivTestSupport.h"

#include <QRegExp>

#include <cfloat>

namespace
{
using KindRowsTest::CKindRowsApp;
using SubDivTest::SCagedSubDivs;
using C = CSubDivNode;

// The expected places are spot checks, so a row inserted between two of them fails every later
// entry in the table while the earlier ones still pass. The index printed with a failure is the
// place where the shift first shows.
TEST(SubDivSchema, GeneratorCreatesItsRowsInOrderAfterItsTwoSeeds)
{
    CKindRowsApp cApp;
    // Declared after the app, so the tree is destroyed first and the app outlives it. The other
    // tests that use both keep the same order.
    SCagedSubDivs tree;
    const std::vector<std::string> vRows =
        KindRowsTest::RowsAfterSeeds(*tree.pTrunks, "Random Seeds:Spine", "Random Seeds:Skin");
    // Fatal on purpose: the table below indexes up to 103, the last valid place among 104 rows, so
    // a shorter list must stop the test before it is read out of bounds. Places count from 0 after
    // the two seed rows.
    ASSERT_EQ(vRows.size(), 104u);
    const std::pair<size_t, const char*> aPlaces[] = {
        {0, "Segments:Accuracy"},
        {12, "Spine:Perturbance:Disturbance"},
        {13, "Spine:Perturbance:Jink frequency"},
        {16, "Spine:Perturbance:Seed"},
        {17, "Hand Drawn:Toggle hand drawn"},
        {25, "Branch:Collision radius scale"},
        {27, "Branch:Intersection:Relax scale"},
        {40, "Branch:Flares:Seed"},
        {44, "Branch:Contribute to collections"},
        {58, "Texture Coordinates:Detail:Start"},
        {71, "Texture Coordinates:Cap:Angle"},
        {72, "Texture Coordinates:Cap:Coverage"},
        {97, "Physics:Bone style"},
        {98, "Physics:Bones"},
        {103, "Lightmap:Weight"},
    };
    for (const auto& [nPlace, szName] : aPlaces)
        EXPECT_EQ(vRows[nPlace], szName) << nPlace;
}

TEST(SubDivSchema, BuildingTheTablesTwiceChangesNothing)
{
    C cNode;
    cNode.BuildPropertyRecords();
    // Records and order are copied rather than bound by reference. With references the second
    // build would change the expected values too, and the comparison would match the tables
    // against themselves.
    const TPropertyRecords vFirst = cNode.GetPropertyRecords();
    const std::vector<int32_t> vOrder = cNode.GetPropertyOrder();
    cNode.BuildPropertyRecords();
    // The size must match before the loop, which walks the new records with the old count. It also
    // catches a build that appends to the tables instead of refilling them.
    ASSERT_EQ(cNode.GetPropertyRecords().size(), vFirst.size());
    for (size_t i = 0; i < vFirst.size(); ++i)
        EXPECT_EQ(cNode.GetPropertyRecords()[i].m_strName, vFirst[i].m_strName);
    EXPECT_EQ(cNode.GetPropertyOrder(), vOrder);
    // The whole list is compared, so seed names appended again by the second build would give four
    // entries and fail.
    EXPECT_EQ(cNode.GetRandomSeedNames(),
              (std::vector<std::string>{"Random Seeds:Spine", "Random Seeds:Skin"}));
}

// One expected curve row. The cases fill it by position, so the order of the members is part of
// the table: default, variance, lower and upper limit, then the parent and profile curve names. A
// null name is handed on to ExpectCurveRow as it stands.
struct SRowCase
{
    const char* szName;
    float fDefault;
    float fVariance;
    float fMin;
    float fMax;
    const char* szParent;
    const char* szProfile;
};

TEST(SubDivSchema, CurveRowsStartAtTheirDefaultsWithinTheirRanges)
{
    const SRowCase aCases[] = {
        {"Segments:Absolute length", 20, 0, 1, 100000, "Max", "Max"},
        {"Segments:Radial", 10, 0, 3, 100000, "Max", "Max"},
        {"Spine:Length", 20, 5, 0, FLT_MAX, "Max", nullptr},
        {"Spine:Start angle", 0, 0, 0, 1, "Max", nullptr},
        {"Spine:Perturbance:Disturbance", 0.1f, 0.05f, -FLT_MAX, FLT_MAX, "Max", "Linear growth"},
        {"Spine:Perturbance:Jink frequency", 0.05f, 0, 0, 1, "Max", "Round"},
        {"Branch:Absolute radius", 3, 0.05f, 0, FLT_MAX, "Max", "Linear decay"},
        {"Branch:Intersection:Relax scale", 1, 0, 0, 1, "Max", "Exp decay"},
        {"Branch:Flares:Contribution", 0, 0, 0, 1, nullptr, "Max"},
        {"Texture Coordinates:Cap:Coverage", 1, 0, 0.01f, 1, "Max", nullptr},
        {"Displacement:Branch:U tile", 1, 0, 0, 100000, "Max", nullptr},
        {"Wind:Weight", 1, 0, -FLT_MAX, FLT_MAX, "Max", "Exp growth"},
        {"Physics:Bones", 1, 0, 0, 100000, "Max", "Max"},
        {"Physics:Radius scalar", 1, 0, 0.001f, FLT_MAX, "Max", "Max"},
        {"Lightmap:Weight", 1, 0, 0, FLT_MAX, "Max", "Droop"},
    };
    CKindRowsApp cApp;
    SCagedSubDivs tree;
    // Maps a row name to its index in GetPropertyRecords(). The loop uses it to set the
    // generator's row beside the record it came from, so that both go to the same check.
    const TPropertyRecordMap& rMap = tree.pTrunks->GetTemplateNode()->GetPropertyRecordMap();
    for (const SRowCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        EyeProperty* pRow = tree.pTrunks->FindProperty(c.szName);
        ASSERT_NE(pRow, nullptr);
        // Guards the static_cast to CSplineProperty further down, which has no check of its own. A
        // row that turned into a plain value would otherwise be read as the wrong type.
        ASSERT_TRUE(pRow->IsSplineProperty());
        const auto it = rMap.find(c.szName);
        // The iterator is dereferenced for the record index on the next line, so a name missing
        // from the map has to end the test here.
        ASSERT_NE(it, rMap.end());
        const SPropertyRecord& rRecord = tree.pTrunks->GetTemplateNode()->GetPropertyRecords()[it->second];
        KindRowsTest::ExpectCurveRow(*static_cast<CSplineProperty*>(pRow), rRecord, c.fDefault, c.fVariance,
                                     c.fMin, c.fMax, c.szParent, c.szProfile);
    }
    // Plain rows and choices.
    EXPECT_EQ(tree.pTrunks->FindProperty("Segments:Length Style")->GetInt(), 1);
    EXPECT_EQ(tree.pTrunks->FindProperty("Displacement:Branch:Mapping")->GetInt(), 1);
    EXPECT_TRUE(tree.pTrunks->FindProperty("Spine:Perturbance:Enabled")->GetBool());
    // Narrowed to float so that it is compared with 0.3f at float precision; 0.3 has no exact
    // binary form, and the wider value would differ slightly.
    EXPECT_FLOAT_EQ(static_cast<float>(tree.pTrunks->FindProperty("Ambient Occlusion:Offset")->GetReal()),
                    0.3f);
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(tree.pTrunks->FindProperty("Texture Coordinates:Base:Style")->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Relative", "U relative", "V relative", "Absolute"}));
}

// Each style choice hides the row of the other style; perturbance off greys its three rows without
// hiding them; the breakable chance never shows.
TEST(SubDivRows, StylesHideTheOtherStylesRowsOnGeneratorAndNode)
{
    struct SStyleCase
    {
        // Setting szStyle to nValue must show szShown and hide szHidden. Each style appears with
        // both of its values and the two rows swapped, so a row that is permanently shown or
        // hidden fails one of the pair.
        const char* szStyle;
        int nValue;
        const char* szShown;
        const char* szHidden;
    };
    const SStyleCase aCases[] = {
        {"Segments:Length Style", 1, "Segments:Absolute length", "Segments:Relative length"},
        {"Segments:Length Style", 0, "Segments:Relative length", "Segments:Absolute length"},
        {"Spine:Length style", 0, "Spine:Length", "Spine:Length %"},
        {"Spine:Length style", 1, "Spine:Length %", "Spine:Length"},
        {"Branch:Radius style", 0, "Branch:Absolute radius", "Branch:Relative radius"},
        {"Branch:Radius style", 1, "Branch:Relative radius", "Branch:Absolute radius"},
    };
    CKindRowsApp cApp;
    SCagedSubDivs tree;
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    const TGeneratorProperties& vProperties = tree.pTrunks->GetDerivedProperties();
    for (const SStyleCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.szStyle << " " << c.nValue);
        tree.SetInt(tree.pTrunks, c.szStyle, c.nValue);
        EXPECT_TRUE(
            pTemplate->IsGeneratorPropertyVisible(tree.pTrunks->FindProperty(c.szShown), vProperties, true));
        EXPECT_FALSE(
            pTemplate->IsGeneratorPropertyVisible(tree.pTrunks->FindProperty(c.szHidden), vProperties, true));
    }
    EXPECT_FALSE(pTemplate->IsGeneratorPropertyVisible(tree.pTrunks->FindProperty("Physics:Breakable chance"),
                                                       vProperties, true));
    // Off comes first, so the loop ends with perturbance on again. In both passes the rows must
    // stay visible, and only their editable flag follows the switch.
    for (bool bOn : {false, true})
    {
        SCOPED_TRACE(bOn);
        tree.SetBool(tree.pTrunks, "Spine:Perturbance:Enabled", bOn);
        for (const char* szRow : {"Spine:Perturbance:Disturbance", "Spine:Perturbance:Jink amount",
                                  "Spine:Perturbance:Jink frequency"})
        {
            EyeProperty* pRow = tree.pTrunks->FindProperty(szRow);
            EXPECT_TRUE(pTemplate->IsGeneratorPropertyVisible(pRow, vProperties, true)) << szRow;
            EXPECT_EQ(static_cast<bool>(pRow->m_bEditable), bOn) << szRow;
        }
        // Checked in both passes: the return row sits in the same group but does not depend on the
        // enabled switch.
        EXPECT_TRUE(static_cast<bool>(tree.pTrunks->FindProperty("Spine:Perturbance:Return")->m_bEditable));
    }

    // A node follows its own choice: edited to "Relative" (stored as choice + 1) it shows the relative
    // segment count while its generator still counts absolutely.
    tree.SetInt(tree.pTrunks, "Segments:Length Style", 1);
    // The style cases above left the generator on relative lengths (0), hence the reset to
    // absolute (1) before computing. The node then starts with the absolute row showing, and its
    // own edit is what swaps the two rows.
    ASSERT_TRUE(tree.Compute());
    C* pNode = tree.Node(tree.pTrunks);
    ASSERT_NE(pNode, nullptr);
    // The node's rows are refreshed before they are looked up by name; the other tests that edit a
    // computed node do the same.
    pNode->RefreshNodeProperties();
    EXPECT_FALSE(pNode->IsPropertyVisible(pNode->FindProperty("Segments:Relative length")));
    EXPECT_TRUE(pNode->IsPropertyVisible(pNode->FindProperty("Segments:Absolute length")));
    EyeProperty* pStyle = pNode->FindProperty("Segments:Length Style");
    ASSERT_NE(pStyle, nullptr);
    pStyle->SetInt(1);
    pNode->EyePropertyContainer::Update();
    // The row holds 1 and the choice is read back as 1 - 1 = 0, the value that means relative on
    // the generator. Comparing the row's number directly with a generator's choice would be off by
    // one.
    EXPECT_EQ(pNode->GetValueChoice(C::eSegmentsLengthStyle), 0);
    EXPECT_TRUE(pNode->IsPropertyVisible(pNode->FindProperty("Segments:Relative length")));
    EXPECT_FALSE(pNode->IsPropertyVisible(pNode->FindProperty("Segments:Absolute length")));
    EXPECT_FALSE(pNode->IsPropertyVisible(pNode->FindProperty("Physics:Breakable chance")));
}

std::vector<std::string> TabNames(CGrovixBaseObject& rObject)
{
    // The list starts with a leftover entry to prove that GetPropertyTabs replaces the contents.
    // If it only appended, "stale" would come first in the names and the comparison in the tab
    // test would fail.
    std::vector<SPropertyTab> vTabs = {{"stale", "", "", ""}};
    rObject.GetPropertyTabs(vTabs, nullptr);
    std::vector<std::string> vNames;
    for (const SPropertyTab& rTab : vTabs)
        vNames.push_back(rTab.m_strTabName);
    return vNames;
}

// Tells whether a tab lists a row, using the tab's filter as a case-insensitive regular
// expression. The search is not anchored, so a match anywhere in the row name counts unless the
// filter itself anchors it. The first tab with the given name decides.
bool TabShows(CGrovixBaseObject& rObject, const std::string& strTab, const std::string& strRow)
{
    std::vector<SPropertyTab> vTabs;
    rObject.GetPropertyTabs(vTabs, nullptr);
    for (const SPropertyTab& rTab : vTabs)
        if (rTab.m_strTabName == strTab)
            return QRegExp(QString::fromStdString(rTab.m_strFilter), Qt::CaseInsensitive)
                       .indexIn(QString::fromStdString(strRow)) >= 0;
    // An unknown tab also returns false, which would satisfy the cases that expect a row to be
    // absent. Recording a failure keeps a misspelt or removed tab from passing unnoticed.
    ADD_FAILURE() << "no tab " << strTab;
    return false;
}

// First checks the exact tab list in each edit mode, then which rows a tab's filter lets through.
// The loop leaves the edit mode at 1, so the filter cases run without the "Gen" tab.
TEST(SubDivRows, TabsByEditModeAndTheRowsEachShows)
{
    CKindRowsApp cApp;
    C cNode;
    for (int nMode : {0, 1})
    {
        SCOPED_TRACE(nMode);
        cApp.m_nEditMode = nMode;
        std::vector<std::string> vTabs = {"Spine", "Branch", "Cap", "Material", "Animation"};
        if (nMode == 0)
            vTabs.insert(vTabs.begin(), "Gen");
        EXPECT_EQ(TabNames(cNode), vTabs);
    }
    // A tab is not simply the group of the same name: "Wind:Weight" belongs to Spine and
    // "Segments:Radial" to Branch. The false cases guard against filters that are too wide, such
    // as Cap taking every texture coordinate row.
    const std::tuple<const char*, const char*, bool> aCases[] = {
        {"Spine", "Spine:Roll", true},
        {"Spine", "Wind:Weight", true},
        {"Spine", "Cap:Lip", false},
        {"Branch", "Branch:Flares:Number", true},
        {"Branch", "Segments:Radial", true},
        {"Cap", "Texture Coordinates:Cap:Coverage", true},
        {"Cap", "Texture Coordinates:Base:U tile", false},
        {"Material", "Materials:Cap", true},
        {"Material", "Ambient Occlusion:Min", true},
        {"Material", "Lightmap:Weight", true},
        {"Animation", "Wind:Rotation", true},
        {"Animation", "Physics:Bones", false},
    };
    for (const auto& [szTab, szRow, bShown] : aCases)
    {
        SCOPED_TRACE(std::string(szTab) + " " + szRow);
        EXPECT_EQ(TabShows(cNode, szTab, szRow), bShown);
    }
}

// The node is recomputed (and its cage with it) for shape rows, its geometry rebuilt for texture and
// flare rows; an occlusion row leaves the node as it is and only asks the model to compute.
TEST(SubDivSchema, ANodeRowChangeInvalidatesByItsRecordAndTheCage)
{
    struct SChangeCase
    {
        int32_t nRecord;
        // The expected effect: 'n' recomputes the whole node, 'g' rebuilds only its geometry, '-'
        // leaves the node alone. The cage must be asked to compute for the first two and not for
        // the last.
        char cChange;
    };
    const SChangeCase aCases[] = {
        {C::eSpineLength, 'n'},
        {C::eBranchAbsoluteRadius, 'n'},
        {C::eCapBorder, 'n'},
        {C::eSegmentsRadial, 'g'},
        {C::eFlaresNumber, 'g'},
        {C::eUvBaseUTile, 'g'},
        {C::eDisplacementCapAngle, 'g'},
        {C::eAoOffset, '-'},
        {C::eHandDrawnNewCurveFit, '-'},
        {C::ePhysicsBones, '-'},
    };
    CKindRowsApp cApp;
    for (const SChangeCase& c : aCases)
    {
        SCOPED_TRACE(c.nRecord);
        // A new tree for each case, because the flags are sticky: a node or cage already marked by
        // the previous edit would hide a missing reaction.
        SCagedSubDivs tree;
        ASSERT_TRUE(tree.Compute());
        CNode* pCage = tree.Cage();
        ASSERT_NE(pCage, nullptr);
        // Cleared after the compute so that the model's flag, expected for every record including
        // the '-' ones, can only come from the edit.
        tree.model.m_bNeedsCompute = false;
        // What the edit asks of the cage is seen on a cage that asks for nothing yet.
        pCage->m_bNeedsCompute = false;
        KindRowsTest::ExpectRowChangeEffect(*tree.Node(tree.pTrunks), c.nRecord, c.cChange);
        EXPECT_EQ(static_cast<bool>(pCage->m_bNeedsCompute), c.cChange != '-');
        EXPECT_TRUE(tree.model.m_bNeedsCompute);
    }
}

namespace
{
// A cage that counts the invalidations it receives.
class CCountingCage : public CCageNode
{
  public:
    // Without this override the generator would grow plain cage nodes from the template, and the
    // counter would be lost. The dynamic_cast in the test below would then give null.
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CCountingCage; }
    void Invalidate() override
    {
        ++m_nInvalidations;
        // The call is passed on so that the cage still reacts as usual; the test checks its
        // compute flag as well as the count.
        CCageNode::Invalidate();
    }
    int m_nInvalidations = 0;
};
} // namespace

// A row edit outside a compute pass invalidates the cage once, whether it recomputes the node or only its
// geometry.
TEST(SubDivSchema, ARowEditInvalidatesTheCageOnce)
{
    CKindRowsApp cApp;
    // One record that recomputes the node and two that only rebuild its geometry, so both paths to
    // the cage are counted.
    for (const int32_t nRecord : {C::eSpineLength, C::eSegmentsRadial, C::eUvBaseUTile})
    {
        SCOPED_TRACE(nRecord);
        SubDivTest::TCagedSubDivs<CCountingCage> tree;
        ASSERT_TRUE(tree.Compute());
        CCountingCage* pCage = dynamic_cast<CCountingCage*>(tree.Cage());
        ASSERT_NE(pCage, nullptr);
        C* pNode = tree.Node(tree.pTrunks);
        ASSERT_NE(pNode, nullptr);
        pNode->RefreshNodeProperties();
        // Reset after computing and refreshing, so that invalidations from the setup are not
        // counted as part of the edit.
        pCage->m_nInvalidations = 0;
        EyeProperty* pRow =
            pNode->FindProperty(pNode->GetPropertyRecords()[static_cast<size_t>(nRecord)].m_strName);
        ASSERT_NE(pRow, nullptr);
        NodeEditTest::EditNodeRow(pRow, pNode);
        // Exactly one: 0 would leave the cage out of date, and 2 would mean that the node's path
        // and the geometry path both reported the same edit.
        EXPECT_EQ(pCage->m_nInvalidations, 1);
        EXPECT_TRUE(pCage->m_bNeedsCompute);
    }
}

// Two rows changed at once: only the lower record reacts ("Segments:Radial" rebuilds the geometry; the
// cap border's whole-node recompute is not asked for).
TEST(SubDivSchema, OnlyTheLowestChangedRecordReacts)
{
    CKindRowsApp cApp;
    SCagedSubDivs tree;
    ASSERT_TRUE(tree.Compute());
    C* pNode = tree.Node(tree.pTrunks);
    pNode->RefreshNodeProperties();
    // The node must be clean beforehand, or the final check that no recompute was asked for would
    // say nothing about the edit.
    ASSERT_FALSE(pNode->m_bNeedsCompute);
    static_cast<CSplineProperty*>(pNode->FindProperty("Segments:Radial"))->SetValue(12.0f);
    static_cast<CSplineProperty*>(pNode->FindProperty("Cap:Border"))->SetValue(0.3f);
    // Both values are set before this single update, so the node sees the two changes together. An
    // update after each value would let each record react on its own, and the cap border would
    // then ask for its recompute.
    pNode->EyePropertyContainer::Update();
    EXPECT_TRUE(pNode->m_bNeedsGeometry);
    EXPECT_FALSE(pNode->m_bNeedsCompute);
}

// "Physics:Bones" rounds to a count unless the bone style counts per length: on the generator's row
// (whose Value may then go beyond the record's integer range) and on a node's own row.
TEST(SubDivRows, BoneCountRoundsUnlessCountedPerLength)
{
    CKindRowsApp cApp;
    SCagedSubDivs tree;
    CNode* pTemplate = tree.pTrunks->GetTemplateNode();
    auto* pBones = static_cast<CSplineProperty*>(tree.pTrunks->FindProperty("Physics:Bones"));
    ASSERT_NE(pBones, nullptr);
    for (int nStyle : {1, 0})
    {
        SCOPED_TRACE(nStyle);
        tree.SetInt(tree.pTrunks, "Physics:Bone style", nStyle);
        // Called directly with the generator's properties so that the template has seen the new
        // style before the flag and the limit are read.
        pTemplate->OnGeneratorPropertiesApplied(tree.pTrunks->GetDerivedProperties());
        EXPECT_EQ(static_cast<bool>(pBones->m_bIntegerValued), nStyle != 1);
        // The curve row test gives this record a range up to 100000, yet the row's own limit must
        // be FLT_MAX in both styles, not just when counting per length.
        EXPECT_EQ(pBones->m_fValueMax, FLT_MAX);
    }
    // The loop ended on style 0, so the node is computed while the generator counts whole bones.
    // Its first edit below therefore has to turn rounding off, and the second turns it on again.
    ASSERT_TRUE(tree.Compute());
    C* pNode = tree.Node(tree.pTrunks);
    pNode->RefreshNodeProperties();
    auto* pNodeBones = static_cast<CSplineProperty*>(pNode->FindProperty("Physics:Bones"));
    ASSERT_NE(pNodeBones, nullptr);
    EyeProperty* pStyle = pNode->FindProperty("Physics:Bone style");
    // Node rows store choice + 1, so 2 is the generator's style 1, which counts per length and
    // keeps fractions. The 1 set further down is style 0, which rounds.
    pStyle->SetInt(2); // "Relative"
    pNode->EyePropertyContainer::Update();
    EXPECT_FALSE(static_cast<bool>(pNodeBones->m_bIntegerValued));
    pStyle->SetInt(1); // "Absolute"
    pNode->EyePropertyContainer::Update();
    EXPECT_TRUE(static_cast<bool>(pNodeBones->m_bIntegerValued));
}

// Covers a node made on its own, with no generator or model behind it, so the records have to be
// built by hand first.
TEST(SubDivNodeIdentity, NewNodeStartsEmptyAndUnedited)
{
    C cNode;
    cNode.BuildPropertyRecords();
    EXPECT_EQ(cNode.GetClassName(), "SubDiv");
    EXPECT_EQ(cNode.GetTypeName(), "SubDiv");
    CCageNode cCage;
    // Subdivision branches and cages share one kind GUID, so it cannot tell them apart; the class
    // name can.
    EXPECT_EQ(cNode.GetKindGuid(), cCage.GetKindGuid());
    EXPECT_EQ(cNode.m_vSeeds.size(), 2u);
    EXPECT_NE(cNode.GetSeedSlot(1), nullptr);
    // Two seeds fill slots 0 and 1. Asking for the next slot gives null instead of reading past
    // the end.
    EXPECT_EQ(cNode.GetSeedSlot(2), nullptr);
    EXPECT_TRUE(cNode.m_sSpine.m_vPoints.empty());
    EXPECT_EQ(cNode.m_cBranchSkin.m_uiNumVertices, 0u);
    EXPECT_EQ(cNode.m_sCage.m_fBaseUTiles, 1.0f);
    EXPECT_EQ(cNode.m_fDetailUTiles, 1.0f);
    EXPECT_EQ(cNode.m_sAttachment.m_fParentBaseUTiles, 1.0f);
    for (const SEditableValue& rValue : cNode.m_aDerivedValues)
        EXPECT_TRUE(rValue.IsUnedited());
    std::vector<void*> vManipulators = {nullptr};
    cNode.AddManipulators(vManipulators);
    // The list starts with one null entry. A size of 1 afterwards shows that the node neither adds
    // a manipulator nor clears what the caller already had.
    EXPECT_EQ(vManipulators.size(), 1u);
    // Placed without a skin yet: selectable.
    cNode.m_bValidPosition = true;
    EXPECT_TRUE(cNode.IsSelectable(false));
}
TEST(SubDivSchema, MaterialListsStartWithInherited)
{
    CKindRowsApp app;
    SCagedSubDivs m;
    ASSERT_TRUE(m.Compute());
    m.pTrunks->UpdateMaterialChoices({{"Bark", 3}, {"Moss", 8}});
    for (int32_t nRecord : {C::eMaterialsBranch, C::eMaterialsCap})
    {
        SCOPED_TRACE(nRecord);
        EyeMultiProperty* pList = GetMaterialListProperty(m.pTrunks, nRecord);
        ASSERT_NE(pList, nullptr);
        // The list may start without rows, and the choices are read from its first entry, so one
        // is added when needed.
        if (pList->GetRowCount() == 0)
            ASSERT_NE(pList->AddRow(), nullptr);
        // Repeated because a row added just above did not exist during the first call and has to
        // receive its choices too.
        m.pTrunks->UpdateMaterialChoices({{"Bark", 3}, {"Moss", 8}});
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        ASSERT_TRUE(pList->GetChild(0, 0)->GetChoices(vNames, vValues));
        EXPECT_EQ(vNames, (std::vector<std::string>{"Inherited", "Bark", "Moss"}));
        // The values are the material ids as passed in, not positions in the list, with 0 reserved
        // for "Inherited". Picking "Moss" therefore stores 8, although it is the third name.
        EXPECT_EQ(vValues, (std::vector<int32_t>{0, 3, 8}));
    }
}
} // namespace
