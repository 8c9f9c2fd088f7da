/*
 * Takes snapshots of properties as SPropertyValue records and writes them back into lists of
 * properties, then checks what was stored, changed or left alone. SObject supplies one owner with
 * a curve, a choice, a real, a color and a table, so that a test can fill one object, capture it
 * and apply the result to another. Matching goes by property name within the list passed in, and
 * applying a table snapshot may lengthen that list. The order of the snapshots therefore matters:
 * a table has to come before its cells. The last test covers the Boolean switches kept for
 * collections, which are matched by collection id and not by name.
 */
#include "model/graph/PropertySnapshot.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyePropertyContainer.h"
#include "model/graph/SplineProperty.h"
#include "support/CurveFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CSnapshotOwner : public EyePropertyContainer
{
  public:
    EyeGuid GetClassGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x5BA95407;
        return guid;
    }
    std::string GetClassName() const override { return "SnapshotOwner"; }
};

// An object with one property of each kind a snapshot distinguishes.
struct SObject
{
    SObject()
    {
        // The pointers are borrowed from the owner and nothing here deletes them, so they must not
        // be used after the SObject is gone.
        pCurve = AddSplineProperty(&owner, "Shape:Length");
        pChoice = owner.CreateProperty("Shape:Style", EyeProperty::eInteger, true);
        pChoice->SetChoices({"Round", "Square", "Flat"}, {10, 20, 30});
        pReal = owner.CreateProperty("Shape:Scale", EyeProperty::eReal, true);
        pColor = owner.CreateProperty("Shape:Tint", EyeProperty::eColor, true);
        // Column 0 is the Integer cell and column 1 the Boolean cell; the tests reach them as
        // GetChild(row, column). The table starts without rows.
        pTable = owner.CreateMultiProperty("Shape:Rows", {":%d:Id", ":%d:On"},
                                           {EyeProperty::eInteger, EyeProperty::eBoolean}, true);
        owner.Update();
    }
    CSnapshotOwner owner;
    CSplineProperty* pCurve;
    EyeProperty* pChoice;
    EyeProperty* pReal;
    EyeProperty* pColor;
    EyeMultiProperty* pTable;
};

std::vector<EyeProperty*> AllProperties(const EyePropertyContainer& owner)
{
    // Besides the top-level properties the list holds the cells of a table, behind the table
    // itself. The apply test relies on both facts.
    std::vector<EyeProperty*> vProperties;
    owner.GetProperties(vProperties, false);
    return vProperties;
}

} // namespace

TEST(PropertySnapshotTest, CaptureFillsTheFieldsOfItsKind)
{
    SObject object;
    object.pCurve->m_fValue = 3.0f;
    object.pCurve->m_fVariance = 0.5f;
    object.pCurve->m_bEnabled = 1;
    object.pCurve->EnsureParentCurveCount(2);
    object.pChoice->SetInt(20);
    object.pTable->AddRow();
    object.pTable->AddRow();

    std::vector<SPropertyValue> vSnapshots;
    CapturePropertyValue(object.pCurve, vSnapshots);
    // A null property adds no entry, so the four calls yield three snapshots and the indices below
    // stay 0, 1 and 2.
    CapturePropertyValue(nullptr, vSnapshots);
    CapturePropertyValue(object.pChoice, vSnapshots);
    CapturePropertyValue(object.pTable, vSnapshots);
    ASSERT_EQ(vSnapshots.size(), 3u);

    const SPropertyValue& curve = vSnapshots[0];
    EXPECT_EQ(curve.m_strName, "Shape:Length");
    EXPECT_TRUE(curve.m_bSpline);
    EXPECT_EQ(curve.m_fValue, 3.0f);
    EXPECT_EQ(curve.m_fVariance, 0.5f);
    EXPECT_TRUE(curve.m_bEnabled);
    EXPECT_EQ(curve.m_vecCurves.size(), 2u);
    // Capturing created the profile curve ("Max") on the property.
    ASSERT_NE(object.pCurve->m_pProfileCurve, nullptr);
    EXPECT_TRUE(object.pCurve->m_pProfileCurve->IsFlatOne());
    EXPECT_TRUE(curve.m_Profile.IsFlatOne());
    EXPECT_FALSE(curve.m_bMulti);

    const SPropertyValue& choice = vSnapshots[1];
    EXPECT_FALSE(choice.m_bSpline);
    EXPECT_TRUE(choice.m_bHasChoices);
    EXPECT_EQ(choice.m_nType, EyeProperty::eInteger);
    // The snapshot keeps the value paired with the choice, 20 for "Square", and not its index 1.
    EXPECT_EQ(choice.m_Value.GetInt(), 20);
    EXPECT_EQ(choice.m_vecChoiceNames, (std::vector<std::string>{"Round", "Square", "Flat"}));
    EXPECT_EQ(choice.m_vecChoiceValues, (std::vector<int>{10, 20, 30}));

    const SPropertyValue& table = vSnapshots[2];
    EXPECT_TRUE(table.m_bMulti);
    // The child count is in rows, not cells: two rows of two columns give 2, not 4.
    EXPECT_EQ(table.m_nChildCount, 2);
    EXPECT_TRUE(table.m_vecChoiceNames.empty());
}

TEST(PropertySnapshotTest, CapturedObjectAppliesOntoAnotherInContainerOrder)
{
    SObject source;
    source.pCurve->m_fValue = 2.5f;
    source.pCurve->m_fVariance = 0.25f;
    source.pCurve->m_bEnabled = 1;
    // Three parent curves are requested and only the last is changed, so the check on index 2
    // shows that the whole list was carried over.
    source.pCurve->EnsureParentCurveCount(3);
    source.pCurve->m_vParentCurves[2] = FlatCurve(0.3f);
    source.pCurve->SetProfileCurve(FlatCurve(0.6f));
    source.pChoice->SetInt(30);
    source.pReal->SetReal(7.25);
    source.pColor->SetColor(0x11223344u);
    for (int i = 0; i < 3; ++i)
        source.pTable->AddRow();
    source.pTable->GetChild(2, 0)->SetInt(99);
    source.pTable->GetChild(1, 1)->SetBool(true);

    std::vector<SPropertyValue> vSnapshots;
    // The loop takes the container's order, which puts the table's snapshot ahead of those for its
    // cells.
    for (EyeProperty* pProperty : AllProperties(source.owner))
        CapturePropertyValue(pProperty, vSnapshots);

    SObject target;
    // The target table has no rows yet, so this list starts with the five top-level properties and
    // no cells.
    std::vector<EyeProperty*> vTarget = AllProperties(target.owner);
    // The same vector goes into each call because applying the table appends the new cells to it.
    // With a fresh copy per call, the later cell snapshots would find no property of their name.
    for (const SPropertyValue& value : vSnapshots)
        ApplyPropertyValue(value, vTarget);

    EXPECT_EQ(target.pCurve->m_fValue, 2.5f);
    EXPECT_EQ(target.pCurve->m_fVariance, 0.25f);
    EXPECT_TRUE(target.pCurve->m_bEnabled);
    ASSERT_EQ(target.pCurve->m_vParentCurves.size(), 3u);
    EXPECT_NEAR(EvaluateCurve(&target.pCurve->m_vParentCurves[2], 0.5f), 0.3f, 1e-4f);
    EXPECT_NEAR(target.pCurve->EvaluateProfileCurve(0.5f), 0.6f, 1e-4f);
    EXPECT_EQ(target.pChoice->GetInt(), 30);
    EXPECT_FLOAT_EQ(static_cast<float>(target.pReal->GetReal()), 7.25f);
    EXPECT_EQ(target.pColor->GetColor(), 0x11223344u);
    // The rows were added and the cells of the new rows found by name in the same pass.
    ASSERT_EQ(target.pTable->GetRowCount(), 3u);
    EXPECT_EQ(target.pTable->GetChild(2, 0)->GetInt(), 99);
    EXPECT_TRUE(target.pTable->GetChild(1, 1)->GetBool());
    // This cell was not ticked in the source; it shows that the true of row 1 did not spread to
    // other rows.
    EXPECT_FALSE(target.pTable->GetChild(0, 1)->GetBool());
    // Five top-level properties plus 3 rows of 2 cells make 11.
    EXPECT_EQ(vTarget.size(), 11u);
}

TEST(PropertySnapshotTest, ApplyWritesEveryPropertyOfTheName)
{
    CSnapshotOwner first;
    CSnapshotOwner second;
    EyeProperty* a = first.CreateProperty("Shape:Scale", EyeProperty::eReal, true);
    EyeProperty* b = second.CreateProperty("Shape:Scale", EyeProperty::eReal, true);
    EyeProperty* other = second.CreateProperty("Shape:Other", EyeProperty::eReal, true);
    SPropertyValue value;
    value.m_strName = "Shape:Scale";
    value.m_nType = EyeProperty::eReal;
    value.m_Value.SetFloat(4.5f);
    // The unrelated property stands between the two matches, so a search that stopped at the first
    // hit would leave b at 0.
    std::vector<EyeProperty*> vList = {a, other, b};
    ApplyPropertyValue(value, vList);
    EXPECT_FLOAT_EQ(static_cast<float>(a->GetReal()), 4.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(b->GetReal()), 4.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(other->GetReal()), 0.0f);

    // A name that matches nothing changes nothing.
    value.m_strName = "Shape:Missing";
    value.m_Value.SetFloat(9.0f);
    ApplyPropertyValue(value, vList);
    EXPECT_FLOAT_EQ(static_cast<float>(a->GetReal()), 4.5f);
}

TEST(PropertySnapshotTest, TablesGrowButNeverShrink)
{
    struct SCase
    {
        int nRowsBefore;
        int nSnapshotRows;
        // The larger of the two row counts: 2 rows and a snapshot of 5 give 5, while 7 rows and a
        // snapshot of 5 stay at 7.
        size_t nRowsAfter;
        // Added rows times two columns: going from 2 to 5 rows appends 3 * 2 = 6 cells to the
        // list.
        size_t nAppended;
    };
    for (const SCase& c : {SCase{2, 5, 5, 6}, SCase{7, 5, 7, 0}, SCase{0, 1, 1, 2}, SCase{3, 3, 3, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.nRowsBefore << " rows, snapshot " << c.nSnapshotRows);
        SObject object;
        for (int i = 0; i < c.nRowsBefore; ++i)
            object.pTable->AddRow();
        SPropertyValue value;
        value.m_strName = "Shape:Rows";
        value.m_bMulti = true;
        value.m_nChildCount = c.nSnapshotRows;
        // Only the table is in the list, without the cells of the rows it already has. Whatever
        // follows it afterwards was appended by the apply call.
        std::vector<EyeProperty*> vList = {object.pTable};
        ApplyPropertyValue(value, vList);
        EXPECT_EQ(object.pTable->GetRowCount(), c.nRowsAfter);
        ASSERT_EQ(vList.size(), 1 + c.nAppended);
        if (c.nAppended > 0)
        {
            // New cells are appended row by row, so the last entry is column 1 of the last row;
            // for 5 rows that is GetChild(4, 1).
            EXPECT_EQ(vList.back(), object.pTable->GetChild(static_cast<int>(c.nRowsAfter) - 1, 1));
        }
    }

    // A table snapshot does not write into a property of that name that is no table.
    CSnapshotOwner owner;
    EyeProperty* pPlain = owner.CreateProperty("Shape:Rows", EyeProperty::eInteger, true);
    pPlain->SetInt(4);
    SPropertyValue value;
    value.m_strName = "Shape:Rows";
    value.m_bMulti = true;
    value.m_nChildCount = 2;
    // The snapshot also carries a plain value, so that a write which ignored the table flag would
    // show up as 11 in place of 4.
    value.m_Value.SetInt(11);
    std::vector<EyeProperty*> vList = {pPlain};
    ApplyPropertyValue(value, vList);
    EXPECT_EQ(pPlain->GetInt(), 4);
}

TEST(PropertySnapshotTest, CurveApplyAlwaysEndsWithOneNotification)
{
    SObject object;
    object.pCurve->m_fValue = 2.0f;
    std::vector<SPropertyValue> vSnapshots;
    CapturePropertyValue(object.pCurve, vSnapshots);
    // Update() clears the dirty state left by the setup, so the flag checked below can only come
    // from the apply call.
    object.owner.Update();
    ASSERT_FALSE(object.owner.IsDirty());
    std::vector<EyeProperty*> vList = {object.pCurve};
    // The curve already holds the captured values. The owner must become dirty all the same,
    // because a curve is applied without first checking for a difference.
    ApplyPropertyValue(vSnapshots[0], vList);
    EXPECT_EQ(object.pCurve->m_fValue, 2.0f);
    EXPECT_TRUE(object.owner.IsDirty());
    EXPECT_TRUE(object.pCurve->m_bModified);
}

TEST(PropertySnapshotTest, CollectionSwitchesFollowTheirIds)
{
    CSnapshotOwner owner;
    std::vector<SCollectionProperty> vList;
    UpdateCollectionProperties(&owner, vList, {{"Spring", 1}, {"Summer", 2}, {"Autumn", 3}},
                               "Generation:Collections:");
    ASSERT_EQ(vList.size(), 3u);
    // The property name is the prefix followed directly by the collection name, so the prefix has
    // to bring its own closing colon.
    EXPECT_EQ(vList[1].m_pProperty->GetName(), "Generation:Collections:Summer");
    EXPECT_EQ(vList[1].m_nCollectionId, 2);
    EXPECT_EQ(vList[1].m_nValue, -1);
    EXPECT_TRUE(vList[1].m_pProperty->m_bPersistent);
    EXPECT_EQ(vList[1].m_pProperty->GetType(), EyeProperty::eBoolean);
    EXPECT_FALSE(AnyCollectionTicked(vList));

    vList[1].m_pProperty->SetBool(true);
    vList[2].m_pProperty->SetBool(true);
    EXPECT_TRUE(AnyCollectionTicked(vList));
    // The 7 is there to show that ticked ids are appended in list order and that earlier contents
    // are kept.
    std::vector<int> vIds = {7};
    GetTickedCollections(vList, vIds);
    EXPECT_EQ(vIds, (std::vector<int>{7, 2, 3}));

    // Summer is renamed, Autumn removed, Winter new.
    UpdateCollectionProperties(&owner, vList, {{"Spring", 1}, {"Winter", 4}, {"High summer", 2}},
                               "Generation:Collections:");
    ASSERT_EQ(vList.size(), 3u);
    EXPECT_EQ(owner.FindProperty("Generation:Collections:Summer"), nullptr);
    EXPECT_EQ(owner.FindProperty("Generation:Collections:Autumn"), nullptr);
    EyeProperty* pHigh = owner.FindProperty("Generation:Collections:High summer");
    ASSERT_NE(pHigh, nullptr);
    // The tick belongs to id 2 and survives the rename from "Summer" to "High summer", although
    // the property under the old name is gone.
    EXPECT_TRUE(pHigh->GetBool());
    // A collection with a new id starts unticked. It does not take over the tick of Autumn, whose
    // id 3 has left the list.
    EXPECT_FALSE(owner.FindProperty("Generation:Collections:Winter")->GetBool());
    EXPECT_FALSE(owner.FindProperty("Generation:Collections:Spring")->GetBool());
    // The new switches stand in the object's list in the collections' order.
    const std::vector<EyeProperty*> vProperties = AllProperties(owner);
    ASSERT_EQ(vProperties.size(), 3u);
    EXPECT_EQ(vProperties[0]->GetName(), "Generation:Collections:Spring");
    EXPECT_EQ(vProperties[1]->GetName(), "Generation:Collections:Winter");
    EXPECT_EQ(vProperties[2]->GetName(), "Generation:Collections:High summer");
    // Needed because GetTickedCollections() does not empty the vector itself.
    vIds.clear();
    GetTickedCollections(vList, vIds);
    EXPECT_EQ(vIds, std::vector<int>{2});

    // An empty collection list removes the switches from both places, the vector and the owner.
    UpdateCollectionProperties(&owner, vList, {}, "Generation:Collections:");
    EXPECT_TRUE(vList.empty());
    EXPECT_TRUE(AllProperties(owner).empty());
}
