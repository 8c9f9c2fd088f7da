/*
 * Exercises properties that own other properties in a container: an interpolated colour with three
 * companions, and tables whose rows are made of one cell property per column. Cells and companions
 * are ordinary entries of the container, so the tests compare the container's list of names and
 * its property count as well as what the owner returns. Tables format each cell's name and label
 * from their own name or label plus a column suffix holding the row number. Where a test checks
 * modified or dirty flags, it first clears what setup left behind, mostly by calling Update.
 */
#include "EyeCoreTestObjects.h"
#include "eye/EyeInterpColorProperty.h"
#include "eye/EyeMultiProperty.h"
#include "support/HeadlessApp.h"
#include <gtest/gtest.h>
#include <set>

namespace
{
// A table of two columns (a name and a force per row) whose labels spell its name another way.
EyeMultiProperty* AddActionsTable(CTestContainer& rContainer)
{
    EyeMultiProperty* pTable =
        rContainer.CreateMultiProperty("Behavior:Actions", {":Set %d:Name", ":Set %d:Force"},
                                       {EyeProperty::eString, EyeProperty::eInteger}, true);
    // Cell labels start with the table's label, so it is set before any row is added. The
    // differing spelling lets the tests tell a cell's label from its name.
    pTable->SetLabel("Behaviour:Actions");
    return pTable;
}
} // namespace

TEST(CompoundPropertyTest, InterpolatedColourCreatesItsCompanionsFirst)
{
    CTestContainer container;
    EyeProperty* pTint = container.CreateProperty("Tint", EyeProperty::eInterpolatedColor, true);
    // The object has to be recognised by its class, because GetType reports eColor and not the
    // eInterpolatedColor asked for at creation.
    ASSERT_NE(dynamic_cast<EyeInterpColorProperty*>(pTint), nullptr);
    EXPECT_EQ(PropertyNames(container),
              (std::vector<std::string>{"Tint:High color", "Tint:Low color", "Tint:Interpolation", "Tint"}));
    EXPECT_EQ(pTint->GetType(), EyeProperty::eColor);
    EXPECT_TRUE(pTint->m_bComposite);
    EXPECT_EQ(pTint->GetColor(), 0xFFFFFFFFu);
    // The owner's real value is the interpolation factor. At its initial 1.0 the owner shows the
    // same white as the high colour, not the black of the low one.
    EXPECT_EQ(pTint->GetReal(), 1.0);
    EXPECT_EQ(container.FindProperty("Tint:High color")->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(container.FindProperty("Tint:Low color")->GetColor(), 0xFF000000u);
    for (const char* szChild : {"Tint:High color", "Tint:Low color", "Tint:Interpolation"})
    {
        EXPECT_TRUE(container.FindProperty(szChild)->m_bPersistent) << szChild;
    }
}

TEST(CompoundPropertyTest, InterpolatedColourIsModifiedThroughAnyCompanion)
{
    CTestContainer container;
    EyeProperty* pTint = container.CreateProperty("Tint", EyeProperty::eInterpolatedColor, true);
    // After creation only the owner is modified.
    EXPECT_FALSE(container.FindProperty("Tint:Low color")->IsModified());
    // Creation leaves the owner modified. Without this Update the check after SetColor would pass
    // even if a companion's change never reached the owner.
    container.Update();
    EXPECT_FALSE(pTint->IsModified());
    container.FindProperty("Tint:Low color")->SetColor(0xFF203040u);
    EXPECT_TRUE(pTint->IsModified());
    // Clears the flag again, so that the next check depends on the interpolation companion alone.
    container.Update();
    container.FindProperty("Tint:Interpolation")->SetReal(0.25);
    EXPECT_TRUE(pTint->IsModified());
    // Reading computes the container, which clears every modified flag.
    EXPECT_EQ(pTint->GetReal(), 0.25);
    EXPECT_FALSE(pTint->IsModified());
}

TEST(CompoundPropertyTest, InterpolatedColourRenameAndDelete)
{
    CTestContainer container;
    EyeProperty* pTint = container.CreateProperty("Tint", EyeProperty::eInterpolatedColor, true);
    container.CreateProperty("Taken", EyeProperty::eReal, true);

    // The name belongs to another property, so the rename is refused as a whole: the companions
    // must not be left with the new prefix while the owner keeps the old name.
    EXPECT_FALSE(pTint->SetName("Taken"));
    EXPECT_EQ(PropertyNames(container), (std::vector<std::string>{"Tint:High color", "Tint:Low color",
                                                                  "Tint:Interpolation", "Tint", "Taken"}));

    // Renaming capitalises the companions' "Color"; lookups are case-sensitive.
    EXPECT_TRUE(pTint->SetName("Shade"));
    EXPECT_EQ(PropertyNames(container), (std::vector<std::string>{"Shade:High Color", "Shade:Low Color",
                                                                  "Shade:Interpolation", "Shade", "Taken"}));
    EXPECT_EQ(container.FindProperty("Shade:High color"), nullptr);

    // Deleting the owner takes its three companions along, so of five properties only the
    // unrelated one is left.
    container.DeleteProperty(pTint);
    EXPECT_EQ(PropertyNames(container), std::vector<std::string>{"Taken"});
}

TEST(CompoundPropertyTest, TableColumnValidation)
{
    struct SCase
    {
        const char* szCase;
        std::vector<std::string> vSuffixes;
        std::vector<int32_t> vTypes;
        bool bValid;
    };
    // The valid cases have as many types as suffixes and a %d in each suffix. With several
    // columns, each suffix also has a colon part after the number, as in ":Set %d:Name"; a single
    // column may do without it. A colon directly before %d makes the table invalid.
    const SCase aCases[] = {
        {"two inner-colon columns", {":Set %d:Name", ":Set %d:Force"}, {6, 3}, true},
        {"one column without inner colon", {":Mask %d"}, {3}, true},
        {"one column, no leading colon", {" %d"}, {4}, true},
        {"mixed forms", {":Set %d", ":Set %d:Force"}, {3, 3}, false},
        {"colon before the number", {":Set:%d"}, {3}, false},
        {"colon before the number, two columns", {":A:%d", ":B %d:C"}, {3, 3}, false},
        {"no row number", {":Set"}, {3}, false},
        {"no suffixes", {}, {3}, false},
        {"no types", {":Set %d"}, {}, false},
        {"fewer types than suffixes", {":Set %d:Name", ":Set %d:Force"}, {3}, false},
    };
    for (const SCase& c : aCases)
    {
        CTestContainer container("Owner");
        // The capture must exist before the table is created, because the error is written during
        // creation.
        CCapturedOutput output(false);
        EyeMultiProperty* pTable = container.CreateMultiProperty("Table", c.vSuffixes, c.vTypes, true);
        // An invalid table is still created and returned, so a non-null result says nothing about
        // validity; m_bValid does.
        ASSERT_NE(pTable, nullptr);
        EXPECT_EQ(static_cast<bool>(pTable->m_bValid), c.bValid) << c.szCase;
        EXPECT_EQ(output.Text(),
                  c.bValid ? "" : "<error>Multiproperty [Table] in container [Owner] is invalid\n")
            << c.szCase;
        // An invalid table ignores every row operation.
        EyeProperty* pFirst = pTable->AddRow();
        EXPECT_EQ(pFirst != nullptr, c.bValid) << c.szCase;
        EXPECT_EQ(pTable->GetRowCount(), c.bValid ? 1u : 0u) << c.szCase;
        // The table counts as one property and each cell as another: a valid table with two
        // columns gives 3 after one row, an invalid one stays at 1.
        EXPECT_EQ(container.GetPropertyCount(), 1 + (c.bValid ? c.vSuffixes.size() : 0u)) << c.szCase;
    }
}

TEST(CompoundPropertyTest, RowsAreNamedAndRenumbered)
{
    CTestContainer container;
    EyeMultiProperty* pTable = AddActionsTable(container);
    // Clears the dirty state left by creating the table, so that IsDirty below can only come from
    // AddRow.
    container.Update();

    // AddRow returns the cell in the first column of the new row, here the one ending in ":Name",
    // and null when no row was made.
    EyeProperty* pFirst = pTable->AddRow();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetName(), "Behavior:Actions:Set 0:Name");
    EXPECT_EQ(pFirst->GetLabel(), "Behaviour:Actions:Set 0:Name");
    EXPECT_TRUE(pFirst->m_bRowCell);
    EXPECT_TRUE(pFirst->m_bPersistent);
    EXPECT_TRUE(container.IsDirty());
    EXPECT_TRUE(pTable->m_bModified);
    pTable->AddRow();
    pTable->AddRow();
    EXPECT_EQ(PropertyNames(container),
              (std::vector<std::string>{"Behavior:Actions", "Behavior:Actions:Set 0:Name",
                                        "Behavior:Actions:Set 0:Force", "Behavior:Actions:Set 1:Name",
                                        "Behavior:Actions:Set 1:Force", "Behavior:Actions:Set 2:Name",
                                        "Behavior:Actions:Set 2:Force"}));

    container.Update();
    // Rows 1 and 2 move up and their cells are renamed to Set 0 and Set 1. A cell pointer stays
    // with its row, but a name looked up before the removal may now find another row's cell.
    pTable->RemoveRow(0);
    EXPECT_TRUE(container.IsDirty());
    EXPECT_EQ(pTable->GetRowCount(), 2u);
    // The rows after the removed one take the lower numbers; labels keep theirs.
    EXPECT_EQ(PropertyNames(container),
              (std::vector<std::string>{"Behavior:Actions", "Behavior:Actions:Set 0:Name",
                                        "Behavior:Actions:Set 0:Force", "Behavior:Actions:Set 1:Name",
                                        "Behavior:Actions:Set 1:Force"}));
    // Former row 1 is now row 0: its name says Set 0 while its label still says Set 1.
    EXPECT_EQ(pTable->GetChild(0, 0)->GetLabel(), "Behaviour:Actions:Set 1:Name");
    EXPECT_EQ(pTable->GetChild(1, 1)->GetLabel(), "Behaviour:Actions:Set 2:Force");

    // RemoveRow accepts -1 and takes one row away, although other negative indexes are ignored.
    // One row of two cells plus the table makes 3 properties.
    pTable->RemoveRow(-1);
    EXPECT_EQ(pTable->GetRowCount(), 1u);
    EXPECT_EQ(container.GetPropertyCount(), 3u);
}

// Rows added after an earlier row went: names follow the row numbers, labels take numbers no
// other row's labels carry, so no two cells of a column share a label.
TEST(CompoundPropertyTest, RowAddedAfterARemovalGetsLabelsOfItsOwn)
{
    CTestContainer container;
    EyeMultiProperty* pTable = AddActionsTable(container);
    for (int n = 0; n < 3; ++n)
        pTable->AddRow();
    // Removing row 0 twice leaves the row that was added last: it is now named Set 0 but still
    // labelled Set 2.
    pTable->RemoveRow(0);
    pTable->RemoveRow(0);
    // The label number starts at the row count and goes up until it is free. With one row left, 1
    // is free and is taken. With two rows, 2 is held by the oldest row, so the next label gets 3,
    // while the names simply run on as Set 1 and Set 2.
    ASSERT_NE(pTable->AddRow(), nullptr);
    ASSERT_NE(pTable->AddRow(), nullptr);
    ASSERT_EQ(pTable->GetRowCount(), 3u);
    const struct
    {
        int nRow;
        const char* szName;
        const char* szLabel;
    } aCells[] = {
        {0, "Behavior:Actions:Set 0:Name", "Behaviour:Actions:Set 2:Name"},
        {1, "Behavior:Actions:Set 1:Name", "Behaviour:Actions:Set 1:Name"},
        {2, "Behavior:Actions:Set 2:Name", "Behaviour:Actions:Set 3:Name"},
    };
    for (const auto& rCell : aCells)
    {
        SCOPED_TRACE(rCell.nRow);
        EXPECT_EQ(pTable->GetChild(rCell.nRow, 0)->GetName(), rCell.szName);
        EXPECT_EQ(pTable->GetChild(rCell.nRow, 0)->GetLabel(), rCell.szLabel);
    }
    std::set<std::string> setLabels;
    // The insertion reports false for a label already in the set, so a duplicate fails and is
    // printed.
    for (EyeProperty* pCell : pTable->GetAllChildren())
        EXPECT_TRUE(setLabels.insert(pCell->GetLabel()).second) << pCell->GetLabel();
}

// Labels that do not change with the row number (an escaped "%%d") cannot be told apart by any
// number: adding rows still ends, with the row count as the number.
TEST(CompoundPropertyTest, RowsWhoseLabelsIgnoreTheNumberAreStillAdded)
{
    CTestContainer container;
    // Formatting turns "%%d" into a literal "%d", so the suffix passes as valid but gives the same
    // text for any row number.
    EyeMultiProperty* pTable =
        container.CreateMultiProperty("Behavior:Fixed", {":Set %%d:Name"}, {EyeProperty::eString}, true);
    ASSERT_NE(pTable, nullptr);
    pTable->SetLabel("Behaviour:Fixed");
    for (int n = 0; n < 3; ++n)
        ASSERT_NE(pTable->AddRow(), nullptr);
    // The removal makes the row count differ from the number of rows added so far, the situation
    // in which a table has to search for a free label number.
    pTable->RemoveRow(0);
    ASSERT_NE(pTable->AddRow(), nullptr);
    EXPECT_EQ(pTable->GetRowCount(), 3u);
    // The cell is reached by row and column, since its name carries no row number.
    EXPECT_EQ(pTable->GetChild(2, 0)->GetName(), "Behavior:Fixed:Set %d:Name");
}

TEST(CompoundPropertyTest, RowOperationsOutOfRangeDoNothing)
{
    CTestContainer container;
    EyeMultiProperty* pTable = container.CreateIndexedMultiProperty("Masks", EyeProperty::eInteger, true);
    container.Update();
    // On an empty table even -1 finds no row to remove, and the container must not become dirty.
    pTable->RemoveRow(-1);
    EXPECT_FALSE(container.IsDirty());
    pTable->AddRow();
    pTable->AddRow();
    container.Update();
    // With two rows the valid indexes are 0 and 1, so 2 is the first one past the end. Negative
    // values do not count back from the end: -2 is ignored and does not mean row 0.
    for (int nRow : {2, -2, 100})
        pTable->RemoveRow(nRow);
    EXPECT_EQ(pTable->GetRowCount(), 2u);
    EXPECT_FALSE(container.IsDirty());

    EXPECT_EQ(pTable->GetChild(2, 0), nullptr);
    EXPECT_EQ(pTable->GetChild(0, 1), nullptr);
    // Unlike RemoveRow, GetChild gives -1 no special meaning and returns null.
    EXPECT_EQ(pTable->GetChild(-1, 0), nullptr);
    EXPECT_TRUE(pTable->GetRow(5).empty());
    // With a single column the flat index equals the row number.
    EXPECT_EQ(pTable->GetChildAt(1), pTable->GetChild(1, 0));
    EXPECT_EQ(pTable->GetChildAt(2), nullptr);
    EXPECT_EQ(pTable->GetAllChildren().size(), 2u);
}

TEST(CompoundPropertyTest, CellAddressing)
{
    CTestContainer container;
    EyeMultiProperty* pTable =
        container.CreateMultiProperty("T", {":R %d:A", ":R %d:B", ":R %d:C"}, {3, 4, 2}, true);
    pTable->AddRow();
    pTable->AddRow();
    // The flat index runs row by row: row times column count plus column. With three columns,
    // index 4 is 1 * 3 + 1, which is row 1, column B; GetAllChildren uses the same order, so its
    // element 3 is row 1, column A.
    EXPECT_EQ(pTable->GetChildAt(4)->GetName(), "T:R 1:B");
    EXPECT_EQ(pTable->GetChildAt(5)->GetName(), "T:R 1:C");
    EXPECT_EQ(pTable->GetChild(1, 2)->GetType(), EyeProperty::eBoolean);
    const std::vector<EyeProperty*> vAll = pTable->GetAllChildren();
    ASSERT_EQ(vAll.size(), 6u);
    EXPECT_EQ(vAll[3]->GetName(), "T:R 1:A");
    EXPECT_EQ(pTable->GetRow(0).size(), 3u);
    EXPECT_TRUE(pTable->IsMultiProperty());
}

TEST(CompoundPropertyTest, NewCellsTakeColumnChoicesDefaultsAndEditability)
{
    CTestContainer container;
    EyeMultiProperty* pTable = container.CreateMultiProperty(
        "Mat", {":M %d:Id", ":M %d:Weight"}, {EyeProperty::eInteger, EyeProperty::eReal}, true);
    EyePropertyValue id;
    id.SetInt(20);
    EyePropertyValue weight;
    weight.SetFloat(0.5);
    // Defaults, choices and editability are given per column and are read when a row is added, so
    // all three are set before AddRow. There must be one default for each column.
    pTable->SetDefaultValues({id, weight});
    pTable->SetColumnChoices(0, {"Bark", "Leaf"}, {10, 20}, {});
    pTable->m_vColumnEditable = {true, false};

    pTable->AddRow();
    EyeProperty* pId = pTable->GetChild(0, 0);
    EyeProperty* pWeight = pTable->GetChild(0, 1);
    // The default 20 is one of the choice values, so it is kept; the first choice, 10, is not
    // forced on the cell.
    EXPECT_EQ(pId->GetInt(), 20);
    EXPECT_TRUE(pId->HasChoiceValues());
    EXPECT_EQ(pWeight->GetReal(), 0.5);
    EXPECT_TRUE(pId->m_bEditable);
    EXPECT_FALSE(pWeight->m_bEditable);

    // Kept row choices: existing cells keep theirs, later rows get the new lists.
    pTable->SetColumnChoices(0, {"Moss"}, {30}, {true});
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    pId->GetChoices(vNames, vValues);
    EXPECT_EQ(vNames, (std::vector<std::string>{"Bark", "Leaf"}));
    pTable->AddRow();
    // The vectors still hold the two earlier entries. GetChoices replaces their contents, so the
    // result is Moss alone.
    pTable->GetChild(1, 0)->GetChoices(vNames, vValues);
    EXPECT_EQ(vNames, std::vector<std::string>{"Moss"});
    EXPECT_EQ(pTable->GetChild(1, 0)->GetInt(), 30); // the default 20 is not among the choices

    // Without the keep flag, existing cells change too.
    pTable->SetColumnChoices(0, {"Stone"}, {40}, {false});
    pId->GetChoices(vNames, vValues);
    EXPECT_EQ(vNames, std::vector<std::string>{"Stone"});
}

TEST(CompoundPropertyTest, TableConfigurationErrors)
{
    CTestContainer container("Gen");
    EyeMultiProperty* pTable = container.CreateMultiProperty(
        "Mat", {":M %d:Id", ":M %d:Weight"}, {EyeProperty::eInteger, EyeProperty::eReal}, true);
    pTable->AddRow();
    CCapturedOutput output(false);
    // One default for two columns is refused with an error that names the container and the table.
    pTable->SetDefaultValues({EyePropertyValue()});
    EXPECT_EQ(output.Text(), "<error>EyeMultiProperty (Gen.Mat): size of default values (1) does not match "
                             "size of children (2).\n");
    // The refused list leaves no default behind, so the integer cell of the new row starts at 0.
    pTable->AddRow();
    EXPECT_EQ(pTable->GetChild(1, 0)->GetInt(), 0);

    // Column 1 exists but holds reals, while 2 and -1 lie outside the table. Both kinds of mistake
    // give the same message.
    for (int nColumn : {1, 2, -1})
    {
        // A fresh capture for each column keeps the compared text to a single message.
        CCapturedOutput columnOutput(false);
        pTable->SetColumnChoices(nColumn, {"A"}, {}, {});
        EXPECT_EQ(columnOutput.Text(), "<error>EyeMultiProperty (Gen.Mat): index " + std::to_string(nColumn) +
                                           " is out of range or not an int type.\n");
    }
    EXPECT_FALSE(pTable->GetChild(0, 0)->HasChoices());
}

TEST(CompoundPropertyTest, SetEditableReachesEveryCellButNotTheTable)
{
    CTestContainer container;
    EyeMultiProperty* pTable = container.CreateMultiProperty("T", {":R %d:A", ":R %d:B"}, {3, 4}, true);
    pTable->AddRow();
    pTable->AddRow();
    // The call is passed on to the cells and leaves the table's own flag as it was, so m_bEditable
    // of the table does not tell whether its cells can be edited.
    pTable->SetEditable(false);
    for (EyeProperty* pCell : pTable->GetAllChildren())
        EXPECT_FALSE(pCell->m_bEditable) << pCell->GetName();
    EXPECT_TRUE(pTable->m_bEditable);
}

TEST(CompoundPropertyTest, ApplicationMadeColumnsNeedTheApplication)
{
    // The headless application makes no curve cells, so a row with a curve column stays incomplete.
    // Whatever column fails, the cells made before it go again: the container keeps only the table.
    const std::vector<std::vector<int32_t>> vColumnTypes = {{EyeProperty::eCurve, 2},
                                                            {2, EyeProperty::eCurve}};
    for (const std::vector<int32_t>& vTypes : vColumnTypes)
    {
        CTestContainer container;
        EyeMultiProperty* pTable =
            container.CreateMultiProperty("Forces", {":F %d:Strength", ":F %d:On"}, vTypes, true);
        const size_t nBefore = container.GetPropertyCount();
        // Cleared by hand after creation, so the last check shows that a failed AddRow does not
        // mark the table as modified.
        pTable->m_bModified = 0;
        EXPECT_EQ(pTable->AddRow(), nullptr);
        EXPECT_EQ(pTable->GetRowCount(), 0u);
        EXPECT_EQ(container.GetPropertyCount(), nBefore);
        // The names are those the cells of row 0 would have had, so a leftover cell would be found
        // by lookup as well as by the count.
        EXPECT_EQ(container.FindProperty("Forces:F 0:On"), nullptr);
        EXPECT_EQ(container.FindProperty("Forces:F 0:Strength"), nullptr);
        EXPECT_FALSE(pTable->m_bModified);
    }
}
