// The asset add/remove dialog driven through its own buttons and list: unique names for new and
// duplicated entries and the asset a duplicate copies, renaming in place as typed, removing and
// moving the selected rows, the buttons that need a selection, and OK and Cancel.

#include "assets/AssetAddRemoveDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <vector>

namespace
{
using SEntry = CAssetAddRemoveDialog::SEntry;

// A shown dialog of the kind "Mask" over the entries.
struct SShownDialog
{
    // The dialog is a member, so the form, the list and their widgets live only as long as this
    // struct.
    CAssetAddRemoveDialog m_cDialog{nullptr};

    // The title and entries are set before show(), since assigning to the vector afterwards would
    // not by itself refresh the list. Running the pending events lets the show and layout finish
    // before a test clicks at a button's position.
    explicit SShownDialog(const std::vector<SEntry>& vEntries)
    {
        m_cDialog.SetTitle("Mask", "Masks");
        m_cDialog.m_vEntries = vEntries;
        m_cDialog.show();
        QApplication::processEvents();
    }
    Ui_AssetAddRemove& Form() { return *m_cDialog.GetForm(); }
    QListWidget& List() { return *Form().m_pwList; }
    // Replaces the selection, so an empty vector leaves nothing selected. Each row must exist,
    // because item() gives null for a row outside the list.
    void Select(const std::vector<int>& vRows)
    {
        List().clearSelection();
        for (int r : vRows)
            List().item(r)->setSelected(true);
    }
    // Walks the rows from the top, so the result is ascending and can be compared with a literal
    // whatever order the rows were selected in.
    std::vector<int> SelectedRows()
    {
        std::vector<int> v;
        for (int r = 0; r < List().count(); ++r)
            if (List().item(r)->isSelected())
                v.push_back(r);
        return v;
    }
    // Reads the entries, not the list's texts, so ExpectListMatchesEntries has to confirm
    // separately that the two agree.
    std::string Names()
    {
        std::string s;
        for (const SEntry& r : m_cDialog.m_vEntries)
            s += (s.empty() ? "" : ",") + r.m_strName;
        return s;
    }
    // The list shows the entries, each item carrying its entry's index.
    void ExpectListMatchesEntries()
    {
        // The loop indexes both sides with the same row, so a differing count must stop here.
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(List().count(), static_cast<int>(m_cDialog.m_vEntries.size()));
        for (int r = 0; r < List().count(); ++r)
        {
            EXPECT_EQ(List().item(r)->text().toStdString(), m_cDialog.m_vEntries[size_t(r)].m_strName);
            // The index has to be renumbered after every change: with B removed from A, B, C, the
            // item of C must carry 1 and no longer 2.
            EXPECT_EQ(List().item(r)->data(Qt::UserRole).toInt(), r);
            EXPECT_TRUE(List().item(r)->flags() & Qt::ItemIsEditable);
        }
    }
    // The open in-place editor; null when none is open (closed ones wait for their deletion).
    QLineEdit* OpenEditor()
    {
        for (QLineEdit* pEditor : List().findChildren<QLineEdit*>())
            if (pEditor->isVisible())
                return pEditor;
        return nullptr;
    }
    // Types the text into the open in-place editor and confirms it.
    void TypeIntoEditor(const QString& strText)
    {
        QLineEdit* pEditor = OpenEditor();
        ASSERT_NE(pEditor, nullptr);
        pEditor->selectAll();
        // Typing an empty text sends no keys, so without this Backspace the old name would stay in
        // the editor.
        QTest::keyClick(pEditor, Qt::Key_Backspace);
        QTest::keyClicks(pEditor, strText);
        QTest::keyClick(pEditor, Qt::Key_Return);
        // Qt's stock item delegate commits the text on Return through a queued call, so the events
        // must run before the entries are checked.
        QApplication::processEvents();
    }
};

// The ids follow the letters, A = 1 to C = 3, which lets the move and remove test work out an
// entry's id from its name.
const std::vector<SEntry> c_vThree = {{"A", 1, -1}, {"B", 2, -1}, {"C", 3, -1}};
} // namespace

TEST(AssetAddRemoveDialogTest, NewAndDuplicatedEntriesGetUniqueNamesAndTheirSource)
{
    SShownDialog s({{"Mask", 4, -1}, {"Mask 2", 5, -1}});
    EXPECT_EQ(s.m_cDialog.windowTitle().toStdString(), "Masks");
    QTest::mouseClick(s.Form().m_pwAdd, Qt::LeftButton);
    // The plain name and "Mask 2" are both taken, so the new entry gets the next number and goes
    // to the end.
    EXPECT_EQ(s.Names(), "Mask,Mask 2,Mask 3");
    EXPECT_EQ(s.m_cDialog.m_vEntries[2].m_nID, -1);
    EXPECT_EQ(s.m_cDialog.m_vEntries[2].m_nSourceID, -1);
    s.ExpectListMatchesEntries();

    SShownDialog sEmpty({});
    QTest::mouseClick(sEmpty.Form().m_pwAdd, Qt::LeftButton);
    EXPECT_EQ(sEmpty.Names(), "Mask");

    // Duplicates go right after their entry, copy the existing asset behind it and open their editor.
    SShownDialog sBark({{"Bark", 7, -1}, {"Leaf", 8, -1}});
    // The steps build on one another in the same dialog. Copying Bark again finds "Bark Copy"
    // taken, becomes "Bark Copy 2" and pushes the first copy down to row 2. The last step copies
    // that copy, which gives "Bark Copy Copy" at row 3.
    const struct
    {
        int m_nRow;
        const char* m_szNames;
        int m_nNewRow;
    } c_aSteps[] = {
        {0, "Bark,Bark Copy,Leaf", 1},
        {0, "Bark,Bark Copy 2,Bark Copy,Leaf", 1},
        {2, "Bark,Bark Copy 2,Bark Copy,Bark Copy Copy,Leaf", 3},
    };
    for (const auto& c : c_aSteps)
    {
        SCOPED_TRACE(c.m_szNames);
        sBark.Select({c.m_nRow});
        QTest::mouseClick(sBark.Form().m_pwDuplicate, Qt::LeftButton);
        EXPECT_EQ(sBark.Names(), c.m_szNames);
        const SEntry& rNew = sBark.m_cDialog.m_vEntries[size_t(c.m_nNewRow)];
        EXPECT_EQ(rNew.m_nID, -1);
        // In the last step the duplicated entry is itself new and has the id -1, so its source,
        // Bark's 7, must be passed on.
        EXPECT_EQ(rNew.m_nSourceID, 7);
        EXPECT_EQ(sBark.SelectedRows(), std::vector<int>{c.m_nNewRow});
        QLineEdit* pEditor = sBark.OpenEditor();
        ASSERT_NE(pEditor, nullptr);
        EXPECT_EQ(pEditor->text().toStdString(), rNew.m_strName);
        sBark.ExpectListMatchesEntries();
        // Escape closes the editor without changing the name, which the next step expects as it
        // is.
        QTest::keyClick(pEditor, Qt::Key_Escape);
    }
    // With nothing selected Duplicate does nothing.
    sBark.Select({});
    QTest::mouseClick(sBark.Form().m_pwDuplicate, Qt::LeftButton);
    EXPECT_EQ(sBark.m_cDialog.m_vEntries.size(), 5u);
}

TEST(AssetAddRemoveDialogTest, RenamingTakesTheTextAsTyped)
{
    SShownDialog s(c_vThree);
    // "C" is already the name of row 2 and the second text is empty: unlike adding, renaming
    // enforces neither a unique nor a filled name.
    for (const char* szName : {"C", "", "Bark 2"})
    {
        SCOPED_TRACE(szName);
        s.Select({1});
        QTest::mouseClick(s.Form().m_pwRename, Qt::LeftButton);
        s.TypeIntoEditor(szName);
        EXPECT_EQ(s.m_cDialog.m_vEntries[1].m_strName, szName);
        EXPECT_EQ(s.m_cDialog.m_vEntries[1].m_nID, 2);
        s.ExpectListMatchesEntries();
    }
    EXPECT_EQ(s.Names(), "A,Bark 2,C");
}

TEST(AssetAddRemoveDialogTest, SelectedRowsMoveAndAreRemoved)
{
    const struct
    {
        const char* m_szCase;
        // A function picks the button because each case builds its own dialog later, so no widget
        // exists yet when the table is written.
        QWidget* (*m_pfnButton)(Ui_AssetAddRemove&);
        std::vector<int> m_vSelected;
        const char* m_szNames;
        // A selected row already at the edge stays put and loses its selection: for "up A, B", B
        // passes A and only row 0 remains selected. After a removal the row that moved into the
        // first removed place is selected, so removing B selects C at row 1, while removing C at
        // the end selects nothing.
        std::vector<int> m_vSelectedAfter;
    } c_aCases[] = {
        {"up B, C", [](Ui_AssetAddRemove& f) -> QWidget* { return f.m_pwMoveUp; }, {1, 2}, "B,C,A", {0, 1}},
        {"up A, B", [](Ui_AssetAddRemove& f) -> QWidget* { return f.m_pwMoveUp; }, {0, 1}, "B,A,C", {0}},
        {"down A, B",
         [](Ui_AssetAddRemove& f) -> QWidget* { return f.m_pwMoveDown; },
         {0, 1},
         "C,A,B",
         {1, 2}},
        {"down B, C", [](Ui_AssetAddRemove& f) -> QWidget* { return f.m_pwMoveDown; }, {1, 2}, "A,C,B", {2}},
        {"remove B", [](Ui_AssetAddRemove& f) -> QWidget* { return f.m_pwRemove; }, {1}, "A,C", {1}},
        {"remove C", [](Ui_AssetAddRemove& f) -> QWidget* { return f.m_pwRemove; }, {2}, "A,B", {}},
        {"remove A, C", [](Ui_AssetAddRemove& f) -> QWidget* { return f.m_pwRemove; }, {0, 2}, "B", {0}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        SShownDialog s(c_vThree);
        s.Select(c.m_vSelected);
        QTest::mouseClick(c.m_pfnButton(s.Form()), Qt::LeftButton);
        EXPECT_EQ(s.Names(), c.m_szNames);
        EXPECT_EQ(s.SelectedRows(), c.m_vSelectedAfter);
        s.ExpectListMatchesEntries();
        // Entries move and go whole, with their ids.
        for (const SEntry& r : s.m_cDialog.m_vEntries)
            EXPECT_EQ(r.m_nID, r.m_strName[0] - 'A' + 1);
    }
}

TEST(AssetAddRemoveDialogTest, ButtonsNeedingASelectionFollowIt)
{
    SShownDialog s(c_vThree);
    auto Enabled = [&s]()
    {
        const Ui_AssetAddRemove& f = s.Form();
        return std::vector<bool>{f.m_pwRemove->isEnabled(), f.m_pwRename->isEnabled(),
                                 f.m_pwMoveUp->isEnabled(), f.m_pwMoveDown->isEnabled(),
                                 f.m_pwAdd->isEnabled(),    f.m_pwDuplicate->isEnabled(),
                                 f.okButton->isEnabled(),   f.cancelButton->isEnabled()};
    };
    // Shown without a selection.
    EXPECT_TRUE(s.SelectedRows().empty());
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, false, true, true, true, true}));
    s.Select({1});
    EXPECT_EQ(Enabled(), std::vector<bool>(8, true));
    s.Select({});
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, false, true, true, true, true}));
    // Qt keeps the current item apart from the selection, so clearing one does not clear the
    // other.
    EXPECT_EQ(s.List().currentItem(), nullptr);
    // Without a selection those buttons change nothing even when pressed through their slots.
    s.m_cDialog.Remove();
    s.m_cDialog.MoveUp();
    s.m_cDialog.MoveDown();
    s.m_cDialog.Rename();
    EXPECT_EQ(s.Names(), "A,B,C");
    EXPECT_EQ(s.OpenEditor(), nullptr);
}

TEST(AssetAddRemoveDialogTest, OkAcceptsAndCancelRejects)
{
    for (bool bOk : {true, false})
    {
        SCOPED_TRACE(bOk ? "OK" : "Cancel");
        CAssetAddRemoveDialog cDialog(nullptr);
        cDialog.SetTitle("Mesh", "Meshes");
        cDialog.m_vEntries = c_vThree;
        // exec() blocks in its own event loop, so the clicks are queued beforehand and run once
        // that loop starts.
        QTimer::singleShot(0, &cDialog,
                           [&cDialog, bOk]()
                           {
                               QTest::mouseClick(cDialog.GetForm()->m_pwAdd, Qt::LeftButton);
                               QTest::mouseClick(bOk ? cDialog.GetForm()->okButton
                                                     : cDialog.GetForm()->cancelButton,
                                                 Qt::LeftButton);
                           });
        EXPECT_EQ(cDialog.exec(), bOk ? QDialog::Accepted : QDialog::Rejected);
        // The added entry is there after Cancel too: the dialog does not roll its entries back, so
        // a caller must go by the result of exec().
        EXPECT_EQ(cDialog.m_vEntries.back().m_strName, "Mesh");
        EXPECT_TRUE(cDialog.GetForm()->okButton->isDefault());
    }
}
