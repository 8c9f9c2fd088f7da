// The card's property records as the generator shows them (names, types, defaults, ranges, seeds,
// curves, change effects and marks, creation order), what a changed node row invalidates, and the
// card's answers about its materials, collections and attachment value.

#include "generators/card/CardNode.h"
#include "generators/common/KindRecords.h"
#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/EyeMultiProperty.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"

#include <cfloat>
#include <cmath>

using namespace BranchTest;

namespace
{
constexpr float c_fCardMax = FLT_MAX;
// NaN is unequal even to itself, so the range check has to ask std::isnan and not compare with
// this constant.
constexpr float c_fNoRange = NAN; // a plain value whose range the table leaves open
constexpr int c_nCardB = EyeProperty::eBoolean;
constexpr int c_nCardR = EyeProperty::eReal;
constexpr int c_nCardI = EyeProperty::eInteger;

// One expected record, matched by position. The variance has a column because some records start
// with one, such as 0.2 for "Season:Drop time" and 15000 for "Wind:Seed".
struct SCardRecordCase
{
    const char* szName;
    int nType;
    // Also holds booleans and integers, which are cast before comparing: 1.0f for "Leaves:Flip" is
    // checked as 1 and 15000.0f for "Wind:Seed" as 15000.
    float fDefault;
    float fVariance;
    // A NaN here skips the check of both limits, so the two range columns must be left open
    // together.
    float fMin;
    float fMax;
    // Matches the seed names at the end of the first test: 0 leaves, 1 LOD, 2 vertex colors, and
    // -1 for rows that use none of them.
    int nSeed;
    char cChange;          // 'n' whole node, 'g' geometry, '-' nothing
    char cMark;            // 'R' property bar when selected, 'H' after-compute hook, ' ' none
    bool bParent;          // a parent-level "Max" curve
    const char* szProfile; // profile curve preset, null for none
};

// In record order.
const SCardRecordCase c_aCardRecords[] = {
    {"Leaves:Size", c_nCardR, 1.0f, 0.0f, 0.0f, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Leaves:Flip", c_nCardB, 1.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', ' ', false, nullptr},
    {"Leaves:Weld", c_nCardB, 0.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', 'R', false, nullptr},
    {"Leaves:Type", c_nCardI, 0.0f, 0.0f, c_fNoRange, c_fNoRange, 0, 'g', ' ', false, nullptr},
    {"Final Adjustments:Up", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Final Adjustments:Right", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Final Adjustments:Out", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Deformation:Scale:X", c_nCardR, 1.0f, 0.0f, 0.0f, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Deformation:Scale:Y", c_nCardR, 1.0f, 0.0f, 0.0f, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Deformation:Scale:Z", c_nCardR, 1.0f, 0.0f, 0.0f, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Deformation:Vertex:Amount", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 0, 'n', ' ', true,
     "Linear growth"},
    {"Deformation:Vertex:Noise", c_nCardR, 0.25f, 0.0f, 0.0f, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Deformation:Vertex:Seed", c_nCardI, 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, 'n', ' ', true, nullptr},
    {"Lighting:Parent Puffiness:Amount", c_nCardR, 1.0f, 0.0f, 0.0f, 1.0f, 0, 'n', ' ', true, nullptr},
    {"Lighting:Puffiness", c_nCardR, 0.0f, 0.0f, 0.0f, 1.0f, 0, 'n', ' ', true, nullptr},
    {"Wind:Scalar", c_nCardR, 1.0f, 0.0f, -10.0f, 10.0f, 0, 'g', ' ', true, "Max"},
    {"Wind:Group", c_nCardI, 0.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', 'H', false, nullptr},
    {"Season:Start offset", c_nCardR, 0.0f, 0.05f, -0.25f, 0.25f, 0, 'g', ' ', true, nullptr},
    {"Season:Time scale", c_nCardR, 1.0f, 0.05f, 0.0f, 2.0f, 0, 'g', ' ', true, nullptr},
    {"Season:Drop time", c_nCardR, 0.75f, 0.2f, 0.0f, 1.0f, 0, 'g', ' ', true, nullptr},
    {"Lightmap:Weight", c_nCardR, 0.0f, 0.0f, 0.0f, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Wind:Seed", c_nCardI, 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, 'n', ' ', true, nullptr},
    {"Leaves:Resolution:Mesh LOD offset", c_nCardI, 0.0f, 0.0f, -2.4f, 2.4f, -1, 'g', ' ', true, nullptr},
    {"Leaves:Resolution:Mesh LOD", c_nCardR, 1.0f, 0.0f, 0.0f, 1.0f, -1, 'n', ' ', false,
     "Resolution - aggressive"},
    {"Collision:Style", c_nCardI, 0.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', ' ', false, nullptr},
    {"Collision:Take parent", c_nCardB, 0.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', ' ', false, nullptr},
    {"Collision:Weight", c_nCardR, 1.0f, 0.0f, 0.0f, c_fCardMax, 0, '-', ' ', true, nullptr},
    {"Leaves:Resolution:Size increase %", c_nCardR, 1.0f, 0.0f, 0.0f, 1.0f, -1, 'n', ' ', false, "Min"},
    {"Dynamic LOD:Mesh index", c_nCardR, 1.0f, 0.0f, 0.0f, 1.0f, -1, '-', ' ', false, "Linear decay"},
    {"Dynamic LOD:Weight", c_nCardR, 1.0f, 0.0f, 0.0f, c_fCardMax, 1, 'n', ' ', true, nullptr},
    {"Dynamic LOD:Scale factor", c_nCardR, 1.0f, 0.0f, 0.0f, c_fCardMax, 1, 'n', ' ', true, nullptr},
    {"Vertex Color:Red:Style", c_nCardI, 1.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', 'H', false, nullptr},
    {"Vertex Color:Red:Value", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 2, 'n', ' ', true, "Max"},
    {"Vertex Color:Green:Style", c_nCardI, 1.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', 'H', false, nullptr},
    {"Vertex Color:Green:Value", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 2, 'n', ' ', true, "Max"},
    {"Vertex Color:Blue:Style", c_nCardI, 1.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', 'H', false, nullptr},
    {"Vertex Color:Blue:Value", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 2, 'n', ' ', true, "Max"},
    {"Vertex Color:Mesh Asset:Contribution", c_nCardR, 0.0f, 0.0f, 0.0f, 1.0f, 0, 'n', ' ', true, "Max"},
    {"Collision:Sphere threshold", c_nCardR, 0.75f, 0.0f, 0.0f, 1.0f, 0, '-', ' ', true, nullptr},
    {"Lighting:Adjustments:Up", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Lighting:Adjustments:Out", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Lighting:Adjustments:Right", c_nCardR, 0.0f, 0.0f, -c_fCardMax, c_fCardMax, 0, 'n', ' ', true, nullptr},
    {"Leaves:Fix winding", c_nCardB, 1.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', ' ', false, nullptr},
    {"Lighting:Parent Puffiness:Anchor", c_nCardI, 2.0f, 0.0f, c_fNoRange, c_fNoRange, 0, 'n', ' ', false,
     nullptr},
    {"Vertex Color:Mesh Asset:Style", c_nCardI, 0.0f, 0.0f, c_fNoRange, c_fNoRange, -1, 'n', 'H', false,
     nullptr},
};

const TPropertyRecords& BuiltCardRecords()
{
    CCardNode cTemplate;
    cTemplate.BuildPropertyRecords();
    return GetCardPropertyRecords();
}

TEST(CardSchema, RecordsInOrderWithTheirSettings)
{
    const TPropertyRecords& vRecords = BuiltCardRecords();
    // The loop walks both lists with one index, so a different count has to end the test before a
    // record is compared with the wrong row or with memory past the table.
    ASSERT_EQ(vRecords.size(), std::size(c_aCardRecords));
    for (size_t r = 0; r < vRecords.size(); ++r)
    {
        const SCardRecordCase& c = c_aCardRecords[r];
        const SPropertyRecord& rRecord = vRecords[r];
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(rRecord.m_strName, c.szName);
        EXPECT_EQ(rRecord.m_eType, c.nType);
        // Reals are compared as floats for default and variance. Booleans and integers share the
        // other branch, where the floats from the table and the stored unsigned variance are cast
        // to int32_t.
        if (c.nType == c_nCardR)
        {
            EXPECT_FLOAT_EQ(rRecord.GetDefaultFloat(), c.fDefault);
            EXPECT_FLOAT_EQ(rRecord.GetDefaultVarianceFloat(), c.fVariance);
        }
        else
        {
            EXPECT_EQ(rRecord.GetDefaultInt(), static_cast<int32_t>(c.fDefault));
            EXPECT_EQ(static_cast<int32_t>(rRecord.m_uDefaultVariance), static_cast<int32_t>(c.fVariance));
        }
        if (!std::isnan(c.fMin))
        {
            EXPECT_FLOAT_EQ(rRecord.m_fMin, c.fMin);
            EXPECT_FLOAT_EQ(rRecord.m_fMax, c.fMax);
        }
        EXPECT_EQ(rRecord.m_nSeedIndex, c.nSeed);
        // The whole-node effect wins over the geometry one; records without either change nothing.
        EXPECT_EQ(rRecord.m_bRecomputeNode, c.cChange == 'n');
        // Under 'n' this flag is left unchecked, because the node effect covers it; only 'g'
        // demands it and '-' forbids it.
        if (c.cChange == 'g')
        {
            EXPECT_TRUE(rRecord.m_bRecomputeGeometry);
        }
        if (c.cChange == '-')
        {
            EXPECT_FALSE(rRecord.m_bRecomputeGeometry);
        }
        // The single mark letter makes the two flags exclusive: 'R' stands on "Leaves:Weld" alone,
        // 'H' on "Wind:Group" and the vertex color styles, and a blank needs both off.
        EXPECT_EQ(rRecord.m_bRefreshWhenSelected, c.cMark == 'R');
        EXPECT_EQ(rRecord.m_bNotifySelection, c.cMark == 'H');
        EXPECT_EQ(rRecord.m_bParentCurves, c.bParent);
        if (c.bParent)
        {
            EXPECT_EQ(rRecord.m_nParentCurvePreset, KindCurvePreset("Max"));
        }
        EXPECT_EQ(rRecord.m_bProfileCurve, c.szProfile != nullptr);
        if (c.szProfile != nullptr)
        {
            EXPECT_EQ(rRecord.m_nProfilePreset, KindCurvePreset(c.szProfile));
        }
    }
    // The type row is a material list and an asset choice at once, but has none of the three extra
    // columns checked here. Its second value goes to list slot 0, the one SetSecondValue fills in
    // the material test.
    const SPropertyRecord& rType = vRecords[CCardNode::eType];
    EXPECT_TRUE(rType.m_bMaterialList);
    EXPECT_TRUE(rType.m_bAssetChoice);
    EXPECT_FALSE(rType.m_bUvPatchColumn);
    EXPECT_FALSE(rType.m_bGeometryColumn);
    EXPECT_FALSE(rType.m_bMeshColumn);
    EXPECT_EQ(rType.m_nSecondValueRecord, 0);
    EXPECT_EQ(vRecords[CCardNode::eWindGroup].m_vChoiceNames, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(vRecords[CCardNode::eParentPuffinessAnchor].m_vChoiceNames,
              (std::vector<std::string>{"Global", "Deep", "Intermediate", "Local", "None"}));
    EXPECT_EQ(vRecords[CCardNode::eCollisionStyle].m_vChoiceNames,
              (std::vector<std::string>{"Everything", "Ignore siblings", "Knock out others only", "Nothing"}));

    CCardNode cTemplate;
    // Entries are record indexes, each of 0 to 44 once. Some records late in the table are created
    // beside related rows: 42 "Leaves:Fix winding" right after 2 "Leaves:Weld", and 43
    // "Lighting:Parent Puffiness:Anchor" right after 13, its amount. "Lightmap:Weight", 20, comes
    // last.
    const std::vector<int32_t> vOrder = {0,  1,  2,  42, 3,  27, 23, 22, 4,  5,  6,  10, 11, 12, 7,
                                         8,  9,  13, 43, 14, 39, 41, 40, 15, 16, 21, 17, 18, 19, 29,
                                         30, 28, 31, 32, 33, 34, 35, 36, 44, 37, 24, 25, 26, 38, 20};
    EXPECT_EQ(cTemplate.GetPropertyOrder(), vOrder);
    EXPECT_EQ(cTemplate.GetRandomSeedNames(),
              (std::vector<std::string>{"Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors"}));
}

// Stands in for the application while it lives, in node edit mode: counts the property-bar rebuilds
// asked for; generator table rows get their cells.
class CCardBarApp : public EyeSysApp
{
  public:
    CCardBarApp() : EyeSysApp(Detach(this)) {}
    // Hands the global back to the application that was there before; a model that uses this one
    // has to be gone by then.
    ~CCardBarApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    void RequestPropertyBarUpdate(bool, bool) override { ++m_nBarUpdates; }
    // Node edit mode: selecting a card selects the card itself.
    int GetEditMode() override { return 1; }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
    int m_nBarUpdates = 0;

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        // Evaluated as the base constructor's argument, so the previous application is saved and
        // the global emptied before EyeSysApp's constructor starts.
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious;
};

// Makes the application a base of SCardRowsModel instead of a member. A member would be built
// after the SBranchModel base and destroyed before it, leaving the model without this application
// at both ends.
struct SCardBarHolder
{
    CCardBarApp m_cApp;
};

// The application holder comes first so that it outlives the model.
struct SCardRowsModel : SCardBarHolder, SBranchModel
{
    // The cards' generator is added in the body, when the application is already in place to make
    // its rows. The tests run Compute before they ask for a card.
    SCardRowsModel()
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 6.0f);
        pCards = AddGeneratorOf<CCardNode>(pTrunks, "Cards");
        SetCurve(pCards, "Generation:Frequency", 3.0f);
        FixSeeds(pCards);
    }
    CCardNode* Card() const
    {
        const std::vector<CNode*>& vNodes = pCards->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CCardNode*>(vNodes.front());
    }
    CGenerator* pCards = nullptr;
};

// A changed node row applies its record's own effect; "Leaves:Weld" also rebuilds the property bar, but
// only on a selected card.
TEST(CardSchema, ANodeRowChangeInvalidatesByItsRecord)
{
    struct SChangeCase
    {
        int32_t nRecord;
        char cChange;
        // Applied before the rows are refreshed; for "Leaves:Weld" it alone decides whether the
        // bar is rebuilt.
        bool bSelected;
        int nBarUpdates;
    };
    // The two "Leaves:Weld" cases differ only in selection, so the expected 0 and 1 show what the
    // selection adds. "Wind:Group" carries the 'H' mark and asks for no bar rebuild here.
    const SChangeCase aCases[] = {
        {CCardNode::eSize, 'n', false, 0},
        {CCardNode::eSeasonDropTime, 'g', false, 0},
        {CCardNode::eMeshLodOffset, 'g', false, 0},
        {CCardNode::eCollisionWeight, '-', false, 0},
        {CCardNode::eCollisionSphereThreshold, '-', false, 0},
        {CCardNode::eWindGroup, 'n', false, 0},
        {CCardNode::eWeld, 'n', false, 0},
        {CCardNode::eWeld, 'n', true, 1},
    };
    for (const SChangeCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nRecord << " selected " << c.bSelected);
        SCardRowsModel tree;
        ASSERT_TRUE(tree.Compute());
        CCardNode* pCard = tree.Card();
        ASSERT_NE(pCard, nullptr);
        // Selection first: a change of selection makes or drops the node rows.
        pCard->SetSelected(c.bSelected);
        pCard->RefreshNodeProperties();
        ASSERT_TRUE(pCard->m_bHasNodeProperties);
        // Clear flags are the starting point; a request left from Compute or from selecting the
        // card could not be told from the one under test.
        ASSERT_FALSE(pCard->m_bNeedsCompute);
        ASSERT_FALSE(pCard->m_bNeedsGeometry);
        const SPropertyRecord& rRecord = pCard->GetPropertyRecords()[static_cast<size_t>(c.nRecord)];
        EyeProperty* pProperty = nullptr;
        for (size_t i = 0; i < pCard->GetPropertyCount(); ++i)
            if (pCard->GetProperty(i)->GetName() == rRecord.m_strName)
                pProperty = pCard->GetProperty(i);
        ASSERT_NE(pProperty, nullptr);
        // Curve rows take SetValue whatever their type. The last branch serves plain rows that are
        // not integers, which includes the boolean "Leaves:Weld", and 0.5 has to count as an edit
        // there too.
        if (pProperty->IsSplineProperty())
            static_cast<CSplineProperty*>(pProperty)->SetValue(0.5f);
        else if (pProperty->GetType() == EyeProperty::eInteger)
            pProperty->SetInt(1);
        else
            pProperty->SetReal(0.5);
        // Taken after the selection and the refresh, which may ask for bar updates of their own;
        // only what the change adds is compared.
        const int nBefore = tree.m_cApp.m_nBarUpdates;
        // Calls the container's Update by its qualified name, so an override further down the
        // class tree is not run in its place.
        pCard->EyePropertyContainer::Update();
        EXPECT_FALSE(pCard->m_aNodeValues[c.nRecord].IsUnedited());
        EXPECT_EQ(pCard->m_bNeedsCompute, c.cChange == 'n');
        // A node recompute brings the geometry with it: "Leaves:Size" sets both flags,
        // "Season:Drop time" the geometry flag alone and "Collision:Weight" neither.
        EXPECT_EQ(pCard->m_bNeedsGeometry, c.cChange != '-');
        EXPECT_EQ(tree.m_cApp.m_nBarUpdates - nBefore, c.nBarUpdates);
        pCard->SetSelected(false);
    }
}

// The card's material follows its "Leaves:Type" value unless the second list value overrides it; an
// instance list groups a card by its node-level material override, else under its generator.
TEST(CardMaterials, MaterialIndexUsageAndGroups)
{
    struct SMaterialCase
    {
        int32_t nValue;
        int32_t nAltOffset;
        int32_t nExpected;
    };
    // With a material value of 4, a second value of 0 keeps 4, -1 gives 0, and -2 and 7 are
    // returned as they are. A second value thus replaces the first and is not added: 7 gives 7,
    // not 11.
    const SMaterialCase aCases[] = {{4, 0, 4}, {4, -1, 0}, {4, -2, -2}, {4, 7, 7}};
    for (const SMaterialCase& c : aCases)
    {
        CCardNode cCard;
        cCard.m_aNodeValues[CCardNode::eType].SetInt(c.nValue);
        cCard.SetSecondValue(0, c.nAltOffset);
        EXPECT_EQ(cCard.GetMaterialSetIndex(0), c.nExpected) << c.nAltOffset;
    }

    CCardNode cCard;
    cCard.m_aNodeValues[CCardNode::eType].SetInt(4);
    std::vector<std::pair<int32_t, CNode*>> vUsage;
    cCard.CollectMaterialUsage(vUsage);
    ASSERT_EQ(vUsage.size(), 1u);
    // The value 4 is not reported: -1 says that the node itself has no override, so the card goes
    // under its generator.
    EXPECT_EQ(vUsage[0].first, -1);
    EXPECT_EQ(vUsage[0].second, &cCard);
    // A node-level material edit of 6.
    SNodeEdit& rEdit = cCard.m_vEdits.emplace_back();
    // The usage list reports this number by itself: 6, not 4 + 6 = 10.
    rEdit.SetOffsetInt(6);
    // Links the type value to the first entry of m_vEdits, which makes the edit a node-level
    // override.
    cCard.m_aNodeValues[CCardNode::eType].m_nEditIndex = 0;
    vUsage.clear();
    cCard.CollectMaterialUsage(vUsage);
    ASSERT_EQ(vUsage.size(), 1u);
    EXPECT_EQ(vUsage[0].first, 6);
}

// A card adds its generator's collections once, and its parent hands them on.
TEST(CardCollections, TheGeneratorsCollectionsOnce)
{
    SCardRowsModel tree;
    const TAssetList vMeshes = {{"Twig", 4}, {"Cone", 7}};
    tree.pCards->UpdateMeshChoices(vMeshes);
    // Of the two offered meshes only 4 is put into the collection; 7 stays out, so the results
    // show the collection and not the list of choices.
    tree.pCards->AddToCollection(4);
    ASSERT_TRUE(tree.Compute());
    CCardNode* pCard = tree.Card();
    ASSERT_NE(pCard, nullptr);
    std::vector<int32_t> vCollections;
    pCard->CollectCollections(vCollections);
    EXPECT_EQ(vCollections, (std::vector<int32_t>{4}));
    // Asked again with the list it filled: nothing twice.
    pCard->CollectCollections(vCollections);
    EXPECT_EQ(vCollections, (std::vector<int32_t>{4}));
    vCollections.clear();
    tree.Trunk()->CollectCollections(vCollections);
    EXPECT_EQ(vCollections, (std::vector<int32_t>{4}));
}

// The radius a card answers for its own children is the one it received from its parent.
TEST(CardAttachment, RadiusIsTheOneReceivedFromTheParent)
{
    SCardRowsModel tree;
    ASSERT_TRUE(tree.Compute());
    CCardNode* pCard = tree.Card();
    ASSERT_NE(pCard, nullptr);
    float fParentSecond = 0.0f;
    // Asked with the card's own start percent and seed id, so the parent gives the radius at the
    // place where this card sits.
    const float fParent = pCard->GetParentNode()->GetRadiusAt(pCard->m_fStartPercent, pCard->m_uiSeedId,
                                                              fParentSecond);
    // Without this, two zero radii would match and the comparisons below would prove nothing.
    ASSERT_GT(fParent, 0.0f);
    float fSecond = 0.0f;
    // 0.3 and 7 are arbitrary: the answer is the stored parent radius whatever position and seed
    // are passed.
    EXPECT_FLOAT_EQ(pCard->GetRadiusAt(0.3f, 7u, fSecond), pCard->m_fParentRadius);
    EXPECT_FLOAT_EQ(pCard->m_fParentRadius, fParent);
    // The second radius comes from a stored field too; it is compared with the card's own field,
    // not with the parent's second answer.
    EXPECT_FLOAT_EQ(fSecond, pCard->m_fParentRadius2);
}
} // namespace
