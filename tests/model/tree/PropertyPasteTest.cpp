// Pasting copied property values into the model's selection: matching by name or by the clicked row's
// label, numbers crossing between Integer and Real, choice lists, tables and the test-only run.

#include "model/tree/TreeModelQueryFixture.h"

#include "model/graph/PropertySnapshot.h"

namespace
{
// The tests make properties of the same name on a source and a target generator, put the source's
// value on the clipboard, select where it should go and paste. The clipboard is a global list that
// outlives a test, so it is emptied before and after each one.
class CPropertyPasteTest : public CTreeModelTest
{
  protected:
    void SetUp() override
    {
        CTreeModelTest::SetUp();
        m_pSource = AddGenerator(m_cLeafKind, m_pTree, "Source");
        m_pTarget = AddGenerator(m_cLeafKind, m_pTree, "Target");
        g_vecPropertyClipboard.clear();
    }
    void TearDown() override
    {
        g_vecPropertyClipboard.clear();
        CTreeModelTest::TearDown();
    }

    // A property of the generator made for the test, with a range.
    static EyeProperty* Make(CGenerator* pGenerator, const std::string& strName, int32_t eType,
                             float fMin = -1000.0f, float fMax = 1000.0f)
    {
        EyeProperty* pProperty = pGenerator->CreateProperty(strName, eType, true);
        // The range applies to numbers alone; for the other types fMin and fMax are ignored. The
        // wide default keeps source values such as 500 from being clamped before they are copied.
        if (eType == EyeProperty::eInteger || eType == EyeProperty::eReal)
            pProperty->SetClamp(fMin, fMax);
        return pProperty;
    }
    // Copies one property of the source into the clipboard, named by its label as the property bar does.
    static void Copy(EyeProperty* pProperty)
    {
        CapturePropertyValue(pProperty, g_vecPropertyClipboard);
        // The capture appends its entry, so back() is the one just made; its name is then replaced
        // by the label.
        g_vecPropertyClipboard.back().m_strName = pProperty->GetLabel();
    }

    CGenerator* m_pSource = nullptr;
    CGenerator* m_pTarget = nullptr;
};
} // namespace

TEST_F(CPropertyPasteTest, NumbersCrossBetweenIntegerAndRealConvertedAndClamped)
{
    struct SCase
    {
        int32_t eFrom;
        double dValue;
        int32_t eTo;
        float fMin, fMax;
        double dExpected;
    };
    // Real to Integer rounds to the nearest: 2.6 gives 3 where cutting off the fraction would give
    // 2, and -2.4 gives -2. The target's range applies as well, so 70 ends at 10, 500 at 20 and -4
    // at 0.
    const SCase aCases[] = {
        {EyeProperty::eInteger, 7, EyeProperty::eReal, -10, 10, 7.0},
        {EyeProperty::eInteger, 70, EyeProperty::eReal, -10, 10, 10.0},
        {EyeProperty::eReal, 2.6, EyeProperty::eInteger, -10, 10, 3},
        {EyeProperty::eReal, -2.4, EyeProperty::eInteger, -10, 10, -2},
        {EyeProperty::eReal, 500.0, EyeProperty::eInteger, 0, 20, 20},
        {EyeProperty::eReal, 0.25, EyeProperty::eReal, 0, 1, 0.25},
        {EyeProperty::eInteger, -4, EyeProperty::eInteger, 0, 9, 0},
    };
    int n = 0;
    for (const SCase& c : aCases)
    {
        // A new name for each case keeps the properties of earlier cases, which stay on both
        // generators, from matching.
        const std::string strName = "Case " + std::to_string(n++);
        EyeProperty* pFrom = Make(m_pSource, strName, c.eFrom);
        EyeProperty* pTo = Make(m_pTarget, strName, c.eTo, c.fMin, c.fMax);
        if (c.eFrom == EyeProperty::eInteger)
            pFrom->SetInt(static_cast<int32_t>(c.dValue));
        else
            pFrom->SetReal(c.dValue);
        // Entries left from the case before would still find their target and could make the paste
        // succeed on their own.
        g_vecPropertyClipboard.clear();
        Copy(pFrom);
        m_pModel->SetAllSelected(false, true);
        m_pTarget->SetSelected(true);
        // An empty title and no clicked row select matching by the full name; the last argument
        // makes this a real paste, not a test-only run.
        ASSERT_TRUE(m_pModel->PasteProperties("", nullptr, false)) << strName;
        if (c.eTo == EyeProperty::eInteger)
            EXPECT_EQ(pTo->GetInt(), static_cast<int32_t>(c.dExpected)) << strName;
        else
            EXPECT_FLOAT_EQ(static_cast<float>(pTo->GetReal()), static_cast<float>(c.dExpected)) << strName;
    }
}

TEST_F(CPropertyPasteTest, TypesThatDoNotFitAreSkippedSilently)
{
    struct SCase
    {
        int32_t eFrom;
        int32_t eTo;
        bool bMatches;
    };
    // A Boolean does not cross to Integer or back, unlike the Integer and Real pair, and an
    // Integer is not written out into a String.
    const SCase aCases[] = {
        {EyeProperty::eBoolean, EyeProperty::eBoolean, true},
        {EyeProperty::eBoolean, EyeProperty::eInteger, false},
        {EyeProperty::eColor, EyeProperty::eColor, true},
        {EyeProperty::eColor, EyeProperty::eReal, false},
        {EyeProperty::eInteger, EyeProperty::eBoolean, false},
        {EyeProperty::eInteger, EyeProperty::eString, false},
    };
    m_pTarget->SetSelected(true);
    int n = 0;
    for (const SCase& c : aCases)
    {
        const std::string strName = "Kind " + std::to_string(n++);
        EyeProperty* pFrom = Make(m_pSource, strName, c.eFrom);
        Make(m_pTarget, strName, c.eTo);
        g_vecPropertyClipboard.clear();
        Copy(pFrom);
        // Successful cases leave their steps in the list, so each case compares with the size
        // before its own paste.
        const size_t nUndo = m_pApp->m_vUndo.size();
        EXPECT_EQ(m_pModel->PasteProperties("", nullptr, false), c.bMatches) << strName;
        // A paste that matched nothing records nothing.
        EXPECT_EQ(m_pApp->m_vUndo.size() > nUndo, c.bMatches) << strName;
    }
}

TEST_F(CPropertyPasteTest, ChoiceListsMustBeTheSameList)
{
    EyeProperty* pFrom = Make(m_pSource, "Shape", EyeProperty::eInteger);
    pFrom->SetChoices({"Round", "Flat"}, {0, 1});
    pFrom->SetInt(1);
    EyeProperty* pSame = Make(m_pTarget, "Shape", EyeProperty::eInteger);
    pSame->SetChoices({"Round", "Flat"}, {0, 1});
    CGenerator* pOther = AddGenerator(m_cLeafKind, m_pTree, "Other");
    EyeProperty* pDifferent = Make(pOther, "Shape", EyeProperty::eInteger);
    // The copied value 1 would be valid in this list too; the extra "Cup" alone makes it a
    // different list.
    pDifferent->SetChoices({"Round", "Flat", "Cup"}, {0, 1, 2});
    Copy(pFrom);
    m_pTarget->SetSelected(true);
    pOther->SetSelected(true);
    // One target that takes the value is enough for true, even though the other refuses it.
    EXPECT_TRUE(m_pModel->PasteProperties("", nullptr, false));
    EXPECT_EQ(pSame->GetInt(), 1);
    EXPECT_EQ(pDifferent->GetInt(), 0);
    // Each changed target is one "Paste" step; the generator that took nothing has none.
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pTarget), std::vector<std::string>{"Paste"});
    EXPECT_TRUE(m_pApp->UndoActionsOf(pOther).empty());
}

TEST_F(CPropertyPasteTest, RowPasteMatchesByLabelAndTitlesCutTheNames)
{
    EyeProperty* pFrom = Make(m_pSource, "Leaves:Size", EyeProperty::eReal);
    pFrom->SetReal(4.0);
    EyeProperty* pOtherName = Make(m_pTarget, "Fronds:Width", EyeProperty::eReal);
    pOtherName->SetLabel("Width");
    EyeProperty* pRow = Make(m_pTarget, "Fronds:Height", EyeProperty::eReal);
    pRow->SetLabel("Height");
    Copy(pFrom);
    m_pTarget->SetSelected(true);
    // One value and a clicked row: the row's label decides, whatever the copied name.
    ASSERT_TRUE(m_pModel->PasteProperties("", pRow, false));
    EXPECT_FLOAT_EQ(static_cast<float>(pRow->GetReal()), 4.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(pOtherName->GetReal()), 0.0f);

    // By name with a title: what follows the title must agree.
    g_vecPropertyClipboard.clear();
    SPropertyValue sValue;
    sValue.m_strName = "Leaves:Width";
    sValue.m_nType = EyeProperty::eReal;
    sValue.m_Value.SetFloat(2.5);
    g_vecPropertyClipboard.push_back(sValue);
    EyeProperty* pTitled = Make(m_pTarget, "Trunk:Width", EyeProperty::eReal);
    pTitled->SetLabel("Trunk:Width");
    EXPECT_FALSE(m_pModel->PasteProperties("Leaves", nullptr, false)); // the title is not in the label
    // Both names are cut after the colon: "Leaves:Width" and "Trunk:Width" each leave "Width", so
    // they match.
    EXPECT_TRUE(m_pModel->PasteProperties(":", nullptr, false));
    EXPECT_FLOAT_EQ(static_cast<float>(pTitled->GetReal()), 2.5f);
}

TEST_F(CPropertyPasteTest, TestOnlyRunsChangeNothingAndAnEmptySelectionPastesIntoTheTreeGenerator)
{
    EyeProperty* pFrom = Make(m_pSource, "Amount", EyeProperty::eInteger);
    pFrom->SetInt(5);
    EyeProperty* pTree = Make(m_pTree, "Amount", EyeProperty::eInteger);
    Copy(pFrom);
    // With no generator selected, the paste falls back to the Tree generator, which is why
    // "Amount" was made on it.
    m_pModel->SetAllSelected(false, true);
    const int nRedraws = m_pApp->m_nRedraws;
    // The test-only run still reports that a paste would match. It leaves the clipboard as it is,
    // and the real paste below uses the same entry.
    EXPECT_TRUE(m_pModel->PasteProperties("", nullptr, true));
    EXPECT_EQ(pTree->GetInt(), 0);
    EXPECT_TRUE(m_pApp->m_vUndo.empty());
    EXPECT_EQ(m_pApp->m_nRedraws, nRedraws);
    EXPECT_TRUE(m_pModel->PasteProperties("", nullptr, false));
    EXPECT_EQ(pTree->GetInt(), 5);
    EXPECT_EQ(m_pApp->UndoActionsOf(m_pTree), std::vector<std::string>{"Paste"});
}

TEST_F(CPropertyPasteTest, TablesGetTheirRowsBackWithTheirValues)
{
    auto MakeTable = [](CGenerator* pGenerator)
    {
        // Both tables get the same name and column patterns, so a copied cell can find its
        // counterpart in the other table.
        EyeMultiProperty* pTable = pGenerator->CreateMultiProperty(
            "Masks", {" %d:Mask", " %d:Weight"}, {EyeProperty::eInteger, EyeProperty::eReal}, true);
        return pTable;
    };
    EyeMultiProperty* pFrom = MakeTable(m_pSource);
    EyeMultiProperty* pTo = MakeTable(m_pTarget);
    ASSERT_NE(pFrom, nullptr);
    ASSERT_NE(pTo, nullptr);
    // Each row gets its own values (10 and 0, 11 and 0.5, 12 and 1), so a lost or swapped row
    // shows.
    for (int i = 0; i < 3; ++i)
    {
        pFrom->AddRow();
        pFrom->GetChild(i, 0)->SetInt(10 + i);
        pFrom->GetChild(i, 1)->SetReal(0.5 * i);
    }
    // The target starts with one row, so the paste has to add two before rows 1 and 2 have cells
    // to take values.
    pTo->AddRow();
    // The table, then its cells, as the property bar copies a table row with its children.
    Copy(pFrom);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 2; ++c)
            Copy(pFrom->GetChild(i, c));
    m_pTarget->SetSelected(true);
    ASSERT_TRUE(m_pModel->PasteProperties("", nullptr, false));
    // The test stops here on a wrong count, because the loop below reads the cells of all three
    // rows.
    ASSERT_EQ(pTo->GetRowCount(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pTo->GetChild(i, 0)->GetInt(), 10 + i) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(pTo->GetChild(i, 1)->GetReal()), 0.5f * i) << i;
    }
}
