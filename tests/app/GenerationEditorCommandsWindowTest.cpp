// The generation editor's commands in the real main window with a sample open: the context menus'
// texts, keys and enabled states per selection, deleting and its refusal, level moves and their
// warnings, converting leaf generators (children and links kept, one undo step), the variance
// commands, the templates menu and template files, asset drops, the forces menu and cut, and the
// undo steps of the edits that had none.
#include "MainWindowTestSupport.h"

#include "app/AppPreferences.h"
#include "assets/Assets.h"
#include "editors/AddTemplateDialog.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetPaneCommon.h"
#include "editors/GenerationEditor.h"
#include "editors/MessageDialog.h"
#include "editors/NewTreeDialog.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/MessageTable.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "support/HeadlessApp.h"
#include "widgets/FlowLayout.h"
#include "widgets/MessageConsole.h"
#include "widgets/MiniColorDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace
{
// "text" of every entry of a menu in order, "-" for a separator, sub-menus as "title>" followed by
// their entries indented by two blanks; a disabled entry ends with " (off)", a checked one with
// " (on)".
void Flatten(QMenu* pMenu, QStringList& vOut, const QString& strIndent = QString())
{
    // Separators are handled first because they need no text, sub-menu or state. For an ordinary
    // entry the marks go on in a fixed order, ">" then " (off)" then " (on)", so a disabled
    // sub-menu reads "Title> (off)". The tests compare whole lines, so changing this order or the
    // spacing breaks their expected texts.
    for (QAction* pAction : pMenu->actions())
    {
        if (pAction->isSeparator())
        {
            vOut << strIndent + "-";
            continue;
        }
        QString strLine = strIndent + pAction->text();
        if (pAction->menu() != nullptr)
            strLine += ">";
        if (!pAction->isEnabled())
            strLine += " (off)";
        if (pAction->isCheckable() && pAction->isChecked())
            strLine += " (on)";
        vOut << strLine;
        // The parent's line is already in the list when its entries are added, so the result keeps
        // the order a user sees. Each level adds two blanks, which is why an entry one level down
        // is expected as "  Portrait" while a top-level one has no blanks.
        if (pAction->menu() != nullptr)
            Flatten(pAction->menu(), vOut, strIndent + "  ");
    }
}

// The top-level texts of a menu (separators as "-").
QStringList TopLevel(QMenu* pMenu)
{
    QStringList v;
    for (QAction* pAction : pMenu->actions())
        v << (pAction->isSeparator() ? QString("-") : pAction->text());
    return v;
}

// Depth-first search: an entry is compared before its own sub-menu is entered, and the first match
// wins. The text must match in full, including the tab and the key, as in "Paste\tCtrl+V". A null
// result therefore means that no entry at any depth has the text, and the dock menu checks rely on
// that.
QAction* FindAction(QMenu* pMenu, const QString& strText)
{
    for (QAction* pAction : pMenu->actions())
    {
        if (pAction->text() == strText)
            return pAction;
        if (pAction->menu() != nullptr)
            if (QAction* pFound = FindAction(pAction->menu(), strText))
                return pFound;
    }
    return nullptr;
}

// Takes the first generator in list order when several share a name, and gives null when none
// does. The tests use it after an undo to get the generator that is in the model now, because an
// undo may put a new object in the place of the one a pointer was kept for.
CGenerator* FindNamedGenerator(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// Compares addresses only and never looks into the generator, so it can also be asked about one
// that the model has already dropped.
bool Listed(CTreeModel& rModel, CGenerator* pGenerator)
{
    return std::find(rModel.m_vGenerators.begin(), rModel.m_vGenerators.end(), pGenerator) !=
           rModel.m_vGenerators.end();
}

// The result is the position AddDefaultGenerator expects. The match is on the template's class
// name, such as "Leaf Mesh" or "BatchedLeaf", not on a generator's own name. Empty template slots
// are passed over, and -1 means there is no template of that kind.
int TemplateIndex(CTreeModel& rModel, const std::string& strKind)
{
    for (uint32_t i = 0; i < rModel.GetNodeTemplateCount(); ++i)
        if (CNode* pTemplate = rModel.GetNodeTemplate(i);
            pTemplate != nullptr && pTemplate->GetClassName() == strKind)
            return int(i);
    return -1;
}

// Builds what an asset drag carries: three 32-bit integers in the machine's own byte order, the
// kind at byte 0, the row at byte 4 and the id at byte 8, 12 bytes in all. The drop test cuts or
// lengthens this to check the length rule.
QByteArray Payload(int32_t nKind, int32_t nRow, int32_t nId)
{
    QByteArray a(12, '\0');
    std::memcpy(a.data(), &nKind, 4);
    std::memcpy(a.data() + 4, &nRow, 4);
    std::memcpy(a.data() + 8, &nId, 4);
    return a;
}

// Collects those of the generator's properties that are curves and leaves out the rest by a failed
// dynamic_cast. The pointers belong to that one generator, so after an undo the list has to be
// fetched again from the generator found by name.
std::vector<CSplineProperty*> Curves(CGenerator* pGenerator)
{
    std::vector<EyeProperty*> vProperties;
    pGenerator->GetProperties(vProperties, false);
    std::vector<CSplineProperty*> vCurves;
    for (EyeProperty* pProperty : vProperties)
        if (CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
            vCurves.push_back(pCurve);
    return vCurves;
}
} // namespace

// Gives each test a shown main window with its own copy of the sample open and the generation
// editor working on that model. Tests make generators with Add, choose them with SelectOnly, run
// an editor command, and take it back with Undo. The helpers depend on undo steps being closed at
// known points: SetUp and Add flush at their end, and Undo flushes before it steps back.
class GenerationEditorCommandsWindowTest : public MainWindowFixture
{
  protected:
    // The order matters: the scope needs the window, the model needs the window, and the editor
    // follows the model only once the window counts as activated. A failed ASSERT leaves SetUp
    // early; googletest then skips the test body but still runs TearDown, which copes with members
    // that are still null.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1400, 900);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
        }
        // The tree window, the model and the editor are only looked up here, not owned. The model
        // is a member of the tree window, so m_pModel lives exactly as long as that window does.
        m_pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTreeWindow, nullptr);
        m_pModel = &m_pTreeWindow->m_cTreeModel;
        m_pEditor = m_pWindow->GetGenerationEditor();
        ASSERT_NE(m_pEditor, nullptr);
        // Activation is asked for explicitly instead of waiting for the desktop to give the window
        // focus. The two checks after it make sure that the editor and the application's active
        // display system both point at the sample, since the helpers go through g_pSysApp as well
        // as through the model.
        m_pWindow->WindowActivated();
        ASSERT_EQ(m_pEditor->GetTreeModel(), m_pModel);
        ASSERT_EQ(g_pSysApp->GetActiveDisplaySystem(), static_cast<EyeDisplaySystem*>(m_pTreeWindow));
        m_pRoot = m_pModel->FindTreeGenerator();
        ASSERT_NE(m_pRoot, nullptr);
        // Closes whatever step opening the file may have left pending, so that it cannot run
        // together with the first edit of a test.
        m_pTreeWindow->FlushPendingUndo();
    }

    void TearDown() override
    {
        // The scope was made with the window's raw pointer, so it has to go before the window
        // does. The base class cleans up last, as it was set up first.
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // Clears the selection of the whole application, not only of generators, and then selects the
    // given ones. Anything else a test wants selected, such as a force, must therefore be selected
    // after this call. An empty list simply clears the selection.
    void SelectOnly(std::initializer_list<CGenerator*> vGenerators)
    {
        g_pSysApp->SetAllSelected(false);
        for (CGenerator* pGenerator : vGenerators)
            pGenerator->SetSelected(true);
    }

    // A new generator of the kind under the parent (null: unlinked), selected alone afterwards.
    CGenerator* Add(CGenerator* pParent, const std::string& strKind)
    {
        // A missing kind gives -1 and is reported with EXPECT, because googletest's ASSERT macros
        // cannot be used in a function that returns a value. Callers that need the generator check
        // the returned pointer themselves.
        const int nIndex = TemplateIndex(*m_pModel, strKind);
        EXPECT_GE(nIndex, 0) << strKind;
        g_pSysApp->SetAllSelected(false);
        if (pParent != nullptr)
            pParent->SetSelected(true);
        // The selected generator decides where the new one is hung, so the parent must be the only
        // selection at this moment. The command leaves the new generator selected in its place,
        // and that is how it is found below without comparing lists.
        m_pEditor->AddDefaultGenerator(nIndex);
        std::vector<CGenerator*> vSelected;
        m_pModel->GetSelectedGenerators(vSelected);
        EXPECT_EQ(vSelected.size(), 1u);
        // Each added generator is closed off as its own undo step. A later Undo in a test then
        // takes back the command under test and not the preparation.
        m_pTreeWindow->FlushPendingUndo();
        return vSelected.empty() ? nullptr : vSelected.front();
    }

    // The console's text printed while the function runs.
    std::string Printed(const std::function<void()>& fnRun)
    {
        // The console is read as a growing text: its length is noted, the function runs, and only
        // the part behind the old length is kept. With 500 characters before and 620 after, the
        // last 120 are returned. This holds as long as the function does not clear the console.
        // Without a console the function still runs and the result is empty.
        CConsoleView* pConsole = m_pWindow->GetConsole();
        const size_t nBefore = pConsole != nullptr ? pConsole->GetHtml().size() : 0;
        fnRun();
        if (pConsole == nullptr)
            return std::string();
        // The console holds HTML, so the new part is turned into plain text. Tags disappear and
        // escaped characters such as quotes come back as themselves, which lets the tests search
        // for a message as a user reads it.
        return QTextDocumentFragment::fromHtml(QString::fromStdString(pConsole->GetHtml().substr(nBefore)))
            .toPlainText()
            .toStdString();
    }

    // An edit may still be pending, so it is closed first and becomes the step that is taken back.
    // Without the flush, the edit just made would not yet be a step of its own on the undo list.
    void Undo()
    {
        m_pTreeWindow->FlushPendingUndo();
        m_pTreeWindow->Undo();
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    // Members are destroyed in reverse order: the scope, then the window, then the temporary
    // folder with the model copy. Keep the folder declared before the window, so that the files
    // outlive the window that has them open.
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTreeWindow = nullptr;
    CTreeModel* m_pModel = nullptr;
    CGenerationEditor* m_pEditor = nullptr;
    // Found once in SetUp and compared by address afterwards, also after an undo. The tests thus
    // count on the Tree generator staying the same object while other generators may be replaced.
    CGenerator* m_pRoot = nullptr;
};

// Checks the menus in three ways: a table looks for single lines per selection, one selected
// branch is compared with the complete top-level list, and the empty-space menu is checked with
// nothing selected. The table ignores order and further entries; the complete list does not.
TEST_F(GenerationEditorCommandsWindowTest, MenusFollowTheSelection)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    CGenerator* pBranch2 = Add(m_pRoot, "Branch");
    CGenerator* pBatched = Add(pBranch, "BatchedLeaf");
    CGenerator* pBatched2 = Add(pBranch, "BatchedLeaf");
    CGenerator* pLeafMesh = Add(pBranch, "Leaf Mesh");
    ASSERT_TRUE(pBranch && pBranch2 && pBatched && pBatched2 && pLeafMesh);

    struct SCase
    {
        // The texts in both lists are whole lines as Flatten writes them. An entry can be required
        // with " (off)" and forbidden without it, which tells a disabled entry from an enabled one
        // and from a missing one.
        const char* m_szWhat;
        std::vector<CGenerator*> m_vSelected;
        bool m_bFromDock;
        QStringList m_vPresent;
        QStringList m_vAbsent;
    };
    // The two leading blanks come from Flatten, since the entry sits in a sub-menu. With " (off)"
    // added, the same text serves as the disabled form: one selected branch must give the plain
    // line, two selected branches the other.
    const QString strSelectOne = "  All like selected\tShift+L";
    // The leaf rows show the rule for converting: the command appears only when all selected
    // leaves are of the other kind. Two batched leaves offer 'Leaf Mesh', one leaf mesh offers
    // 'Batched Leaves', and a mixture of both offers neither.
    const std::vector<SCase> vCases = {
        {"one branch",
         {pBranch},
         false,
         {"Add geometry to selected>", strSelectOne, "  All descendants like selected, same color",
          "Delete\tDel", "Rename\tF2", "Zoom all\tA", "  Portrait", "Paste\tCtrl+V (off)",
          "Paste into\tCtrl+Shift+V (off)"},
         {"Convert to 'Leaf Mesh'", "Convert to 'Batched Leaves'", strSelectOne + " (off)"}},
        {"two branches",
         {pBranch, pBranch2},
         false,
         {strSelectOne + " (off)", "  All like selected at this level (off)",
          "  All descendants\tShift+D (off)"},
         {strSelectOne}},
        {"batched leaves only",
         {pBatched, pBatched2},
         false,
         {"Convert to 'Leaf Mesh'"},
         {"Convert to 'Batched Leaves'"}},
        {"leaf meshes only", {pLeafMesh}, false, {"Convert to 'Batched Leaves'"}, {"Convert to 'Leaf Mesh'"}},
        {"mixed leaves",
         {pBatched, pLeafMesh},
         false,
         {},
         {"Convert to 'Leaf Mesh'", "Convert to 'Batched Leaves'"}},
        {"from the dock", {pBranch}, true, {"Duplicate\tCtrl+D"}, {"Zoom all\tA", "Layout generators"}},
    };
    for (const SCase& rCase : vCases)
    {
        SCOPED_TRACE(rCase.m_szWhat);
        SelectOnly({});
        for (CGenerator* pGenerator : rCase.m_vSelected)
            pGenerator->SetSelected(true);
        // A new menu is made for each case, because its entries and their enabled states are set
        // when it is built and describe the selection at that time.
        QMenu cMenu;
        m_pEditor->BuildGeneratorMenu(&cMenu, rCase.m_bFromDock);
        QStringList vLines;
        Flatten(&cMenu, vLines);
        for (const QString& str : rCase.m_vPresent)
            EXPECT_TRUE(vLines.contains(str)) << str.toStdString() << "\n" << vLines.join("\n").toStdString();
        for (const QString& str : rCase.m_vAbsent)
            EXPECT_FALSE(vLines.contains(str)) << str.toStdString() << "\n"
                                               << vLines.join("\n").toStdString();
    }

    // The generator menu's rows in order for one selected branch (no legacy generators, no property
    // clipboard: another test of the program may have copied properties before).
    const std::string strClipboardSource = g_strClipboardSource;
    // The property clipboard is a global of the program, so it is emptied for just this one build
    // and put back right after it. The comparison below is with the complete list of rows, so one
    // extra row would make it fail.
    g_strClipboardSource.clear();
    SelectOnly({pBranch});
    QMenu cMenu;
    m_pEditor->BuildGeneratorMenu(&cMenu, false);
    g_strClipboardSource = strClipboardSource;
    const QStringList vExpected = {"Add geometry to selected",
                                   "Save selected as template...",
                                   "-",
                                   "Make geometry force from selected",
                                   "Geometry force actions",
                                   "-",
                                   "Hand drawing",
                                   "-",
                                   "Toggle visibility\tH",
                                   "-",
                                   "Clear node edits",
                                   "Select nodes with edits",
                                   "Select and reveal hidden nodes",
                                   "-",
                                   "Clear freehand edits",
                                   "-",
                                   "Randomize selected",
                                   "Variance",
                                   "-",
                                   "Select",
                                   "-",
                                   "Cut\tCtrl+X",
                                   "Copy\tCtrl+C",
                                   "Paste\tCtrl+V",
                                   "Paste into\tCtrl+Shift+V",
                                   "Duplicate\tCtrl+D",
                                   "-",
                                   "Rename\tF2",
                                   "Delete\tDel",
                                   "Icon colors",
                                   "-",
                                   "Zoom all\tA",
                                   "Layout generators",
                                   "Style",
                                   "Orientation"};
    // Only the top level is compared, including the place of each separator. Sub-menus count by
    // their title alone, and disabled entries look the same as enabled ones here; the table above
    // covers those.
    EXPECT_EQ(TopLevel(&cMenu), vExpected);
    // After a copy of one generator, paste and paste into are offered.
    m_pEditor->SlotCopy();
    QMenu cAfterCopy;
    m_pEditor->BuildGeneratorMenu(&cAfterCopy, false);
    EXPECT_TRUE(FindAction(&cAfterCopy, "Paste\tCtrl+V")->isEnabled());
    EXPECT_TRUE(FindAction(&cAfterCopy, "Paste into\tCtrl+Shift+V")->isEnabled());

    // Nothing selected: the empty-space menu.
    SelectOnly({});
    QMenu cEmpty;
    m_pEditor->BuildEmptySpaceMenu(&cEmpty, false);
    QStringList vEmpty;
    // The copy made above is still on the clipboard, so "Paste" is expected without " (off)". The
    // " (on)" texts name the choices that are in force when nothing has been changed: all names
    // shown and no statistics.
    Flatten(&cEmpty, vEmpty);
    for (const char* sz :
         {"Add geometry>", "Randomize", "Paste\tCtrl+V", "Show all names (on)", "Show selected names",
          "No statistics (on)", "Total time", "Average time", "Polygon count"})
        EXPECT_TRUE(vEmpty.contains(sz)) << sz << "\n" << vEmpty.join("\n").toStdString();
    QMenu cEmptyDock;
    m_pEditor->BuildEmptySpaceMenu(&cEmptyDock, true);
    // FindAction also searches sub-menus, so a null result shows that the dock's menu has the
    // entry nowhere, not merely that it is missing at the top.
    EXPECT_EQ(FindAction(&cEmptyDock, "Add geometry"), nullptr);
    EXPECT_EQ(FindAction(&cEmptyDock, "Randomize"), nullptr);
}

// The root and a branch are deleted together. The refusal concerns only the Tree generator and
// must not stop the branch from going. The leaf below the branch is not selected and stays, so the
// count drops by exactly one.
TEST_F(GenerationEditorCommandsWindowTest, DeleteRefusesTheTreeGeneratorAndUndoesInOneStep)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    CGenerator* pLeaf = Add(pBranch, "Leaf Mesh");
    const size_t nGenerators = m_pModel->m_vGenerators.size();
    const size_t nLinks = m_pModel->m_vLinks.size();
    const std::string strLeaf = pLeaf->GetName();
    SelectOnly({m_pRoot, pBranch});
    const std::string strOutput = Printed(
        [&]
        {
            // The key event is handed straight to the editor, so the test does not depend on which
            // widget has the keyboard focus.
            QKeyEvent cDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            m_pEditor->OnKeyPress(&cDelete);
        });
    EXPECT_NE(strOutput.find("The 'Tree Generator' cannot be deleted."), std::string::npos) << strOutput;
    EXPECT_TRUE(Listed(*m_pModel, m_pRoot));
    EXPECT_FALSE(Listed(*m_pModel, pBranch));
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators - 1);
    Undo();
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators);
    EXPECT_EQ(m_pModel->m_vLinks.size(), nLinks);
    // The leaf's two steps to the root are checked because deleting the branch removed the link
    // above it and the link below it. Finding the root as the parent's parent proves that both
    // came back, and the link count alone would not say between whom.
    CGenerator* pBack = FindNamedGenerator(*m_pModel, strLeaf);
    ASSERT_NE(pBack, nullptr);
    ASSERT_NE(m_pModel->GetParent(pBack), nullptr);
    EXPECT_EQ(m_pModel->GetParent(m_pModel->GetParent(pBack)), m_pRoot);
}

// A link needs its parent on a lower level than its child. The upper branch is on level 1 and its
// child on level 2, so neither can move towards the other, while the unlinked branch is free to
// go. Each refusal must name its cause and leave the level as it was.
TEST_F(GenerationEditorCommandsWindowTest, LevelMovesWarnWhereLinksForbidThemAndUndo)
{
    CGenerator* pUpper = Add(m_pRoot, "Branch");
    CGenerator* pLower = Add(pUpper, "Branch");
    CGenerator* pFree = Add(nullptr, "Branch");
    ASSERT_EQ(pUpper->GetLevel(), 1);
    ASSERT_EQ(pLower->GetLevel(), 2);
    const std::string u = pUpper->GetName(), l = pLower->GetName();
    struct SCase
    {
        CGenerator* m_pGenerator;
        bool m_bUp;
        std::string m_strWarning;
        int32_t m_nLevelAfter;
    };
    // Moving the upper branch down would leave level 1, the lowest a branch may have. Moving its
    // child down would put it on level 1 beside its parent, and moving the upper branch up would
    // put it on level 2 beside its child. The last row's level is read while the table is built,
    // before anything moves.
    const std::vector<SCase> vCases = {
        {m_pRoot, true, "The 'Tree Generator' cannot be moved.", 0},
        {m_pRoot, false, "The 'Tree Generator' cannot be moved.", 0},
        {pUpper, false, "'" + u + "' can not go below level 1.", 1},
        {pLower, false, "'" + l + "' cannot move down a level due to its link from '" + u + "'.", 2},
        {pUpper, true, "'" + u + "' cannot move up a level due to its link to '" + l + "'", 1},
        {pFree, true, "", pFree->GetLevel() + 1},
    };
    for (const SCase& rCase : vCases)
    {
        SCOPED_TRACE(rCase.m_pGenerator->GetName() + (rCase.m_bUp ? " up" : " down"));
        SelectOnly({rCase.m_pGenerator});
        const std::string strOutput = Printed(
            [&]
            {
                if (rCase.m_bUp)
                    m_pEditor->SlotMoveUp();
                else
                    m_pEditor->SlotMoveDown();
            });
        // The warnings in the table all contain a quoted name, so output without a single quote
        // means that none of them was printed for the move that is allowed.
        if (rCase.m_strWarning.empty())
            EXPECT_EQ(strOutput.find("'"), std::string::npos) << strOutput;
        else
            EXPECT_NE(strOutput.find(rCase.m_strWarning), std::string::npos) << strOutput;
        EXPECT_EQ(rCase.m_pGenerator->GetLevel(), rCase.m_nLevelAfter);
    }
    // The move that went through is one undo step.
    Undo();
    // The table's last level is the start level plus one, so one less is where the unlinked branch
    // began.
    EXPECT_EQ(pFree->GetLevel(), vCases.back().m_nLevelAfter - 1);
}

// A conversion replaces the generator by a new one of another kind and has to carry over what hung
// on the old one: the parent, the children, the name and the level. The test builds a branch, a
// leaf mesh and a child below the leaf, so that there is a link on either side to lose.
TEST_F(GenerationEditorCommandsWindowTest, ConversionKeepsParentChildrenAndNameAndUndoesWhole)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    CGenerator* pLeaf = Add(pBranch, "Leaf Mesh");
    // The child is made without a parent and linked by hand, so that the leaf has a generator
    // below it. The name and the link are then flushed, which keeps them out of the conversion's
    // own step.
    CGenerator* pChild = Add(nullptr, "Branch");
    ASSERT_NE(m_pModel->CreateLink(pLeaf, pChild), nullptr);
    pLeaf->SetName("Leaf Mesh 2");
    m_pTreeWindow->FlushPendingUndo();
    const size_t nGenerators = m_pModel->m_vGenerators.size();
    const size_t nLinks = m_pModel->m_vLinks.size();
    const std::string strUndoBefore = m_pTreeWindow->GetUndoName();

    // No template of the kind: nothing changes and nothing is recorded.
    EXPECT_EQ(m_pEditor->ConvertLeafGenerator(pLeaf, "No such kind"), nullptr);
    EXPECT_FALSE(m_pTreeWindow->HasPendingUndo());
    EXPECT_TRUE(Listed(*m_pModel, pLeaf));

    SelectOnly({pLeaf});
    m_pEditor->SlotConvertToBatchedLeaf();
    // The old pointer is not used from here on, since its generator has been replaced. The new one
    // is reached through the selection, which the command moves to it.
    std::vector<CGenerator*> vSelected;
    m_pModel->GetSelectedGenerators(vSelected);
    ASSERT_EQ(vSelected.size(), 1u);
    CGenerator* pNew = vSelected.front();
    // The old generator is looked for by name together with kind, because the new one keeps the
    // name "Leaf Mesh 2". The name alone would find the replacement.
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        EXPECT_FALSE(pGenerator->GetName() == "Leaf Mesh 2" &&
                     pGenerator->GetTemplateNode()->GetClassName() == "Leaf Mesh")
            << "the old generator is gone";
    EXPECT_EQ(pNew->GetTemplateNode()->GetClassName(), "BatchedLeaf");
    EXPECT_EQ(pNew->GetName(), "Leaf Mesh 2");
    // The root is on level 0 and the branch on level 1, so the converted leaf belongs on level 2.
    EXPECT_EQ(pNew->GetLevel(), 2);
    EXPECT_EQ(m_pModel->GetParent(pNew), pBranch);
    EXPECT_EQ(m_pModel->GetParent(pChild), pNew) << "the child stays linked";
    // One generator goes and one comes, and the links above and below are both made anew, so the
    // two counts stay the same. A lost link or a leftover old generator would show here.
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators);
    EXPECT_EQ(m_pModel->m_vLinks.size(), nLinks);

    Undo();
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators);
    EXPECT_EQ(m_pModel->m_vLinks.size(), nLinks);
    CGenerator* pOld = FindNamedGenerator(*m_pModel, "Leaf Mesh 2");
    ASSERT_NE(pOld, nullptr);
    EXPECT_EQ(pOld->GetTemplateNode()->GetClassName(), "Leaf Mesh");
    EXPECT_EQ(m_pModel->GetParent(pOld), pBranch);
    EXPECT_EQ(m_pModel->GetParent(pChild), pOld);
    // The undo name is again that of the step before the conversion. Had the conversion been
    // recorded as several steps, another part of it would now be on top.
    EXPECT_EQ(m_pTreeWindow->GetUndoName(), strUndoBefore);

    // Every batched leaf, adjacent ones too, becomes a leaf mesh; a name with "Batched" is not kept.
    auto CountKind = [&](const char* szKind)
    {
        size_t n = 0;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            n += pGenerator->GetTemplateNode()->GetClassName() == szKind ? 1 : 0;
        return n;
    };
    CGenerator* pA = Add(pBranch, "BatchedLeaf");
    Add(pBranch, "BatchedLeaf");
    pA->SetName("Batched A");
    const size_t nLeafMeshes = CountKind("Leaf Mesh");
    const size_t nBatched = CountKind("BatchedLeaf");
    // Both branches of leaves were just added, so a single batched leaf would mean the preparation
    // failed, and the case of neighbours would not be tested.
    ASSERT_GE(nBatched, 2u);
    m_pEditor->ConvertBatchedLeafGenerators();
    // The sample may bring batched leaves of its own, so the sums use counts taken before the
    // conversion and not fixed numbers: every batched leaf must turn up as one more leaf mesh.
    EXPECT_EQ(CountKind("BatchedLeaf"), 0u);
    EXPECT_EQ(CountKind("Leaf Mesh"), nLeafMeshes + nBatched);
    EXPECT_EQ(FindNamedGenerator(*m_pModel, "Batched A"), nullptr);
}

// Every round puts two branches into the same known state, runs one command on the first, and
// checks that only the values this command owns have changed. The second branch is the control: it
// is never selected and must keep its cohesion.
TEST_F(GenerationEditorCommandsWindowTest, VarianceCommandsSetDistributionAndCohesionOnly)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    CGenerator* pOther = Add(m_pRoot, "Branch");
    std::vector<CSplineProperty*> vCurves = Curves(pBranch);
    ASSERT_FALSE(vCurves.empty());
    // Each curve's variance as its range lets it be (0.25 where it may).
    std::map<std::string, float> mapVariance;
    auto Prepare = [&]
    {
        for (CGenerator* pGenerator : {pBranch, pOther})
            for (CSplineProperty* pCurve : Curves(pGenerator))
            {
                // Only a curve that keeps a variance in the model file varies.
                pCurve->m_fVariance = pCurve->m_bUseVariance ? 0.25f : 0.0f;
                // Setting the field does not apply the property's range; the notification does.
                // The value is therefore read into the map only after it, and a curve whose range
                // ends below 0.25 is later compared with what it really holds.
                pCurve->NotifyChanged();
                // No row of the table sets a cohesion of 0.3, so a curve that still has it was not
                // touched. The clearing command is expected to leave exactly this value, together
                // with the distribution.
                pCurve->m_fCohesion = 0.3f;
                pCurve->m_eDistribution = 1;
                if (pGenerator == pBranch)
                    mapVariance[pCurve->GetName()] = pCurve->m_fVariance;
            }
        m_pTreeWindow->FlushPendingUndo();
    };
    struct SCase
    {
        // A pointer to the command itself, so that one loop can run all of them. The variance
        // column is not compared directly: zero means the command clears it, and anything else
        // means it keeps what the preparation stored for the curve.
        void (CGenerationEditor::*m_pfnSlot)();
        float m_fCohesion;
        int32_t m_nDistribution;
        float m_fVariance;
        const char* m_szUndo;
    };
    const std::vector<SCase> vCases = {
        {&CGenerationEditor::SlotBlendedVariances, 0.8f, 0, 0.25f, "Clear variances"},
        {&CGenerationEditor::SlotUniformVariances, 0.0f, 0, 0.25f, "Uniform variances"},
        {&CGenerationEditor::SlotGaussianVariances, 0.0f, 1, 0.25f, "Clear variances"},
        {&CGenerationEditor::SlotCohesiveVariances, 1.0f, 1, 0.25f, "Clear variances"},
        {&CGenerationEditor::SlotClearVariances, 0.3f, 1, 0.0f, "Clear variances"},
    };
    for (const SCase& rCase : vCases)
    {
        SCOPED_TRACE(rCase.m_szUndo);
        // The command before has changed these curves, so each round starts by setting them again.
        // The preparation ends with a flush, which leaves the command alone in the step whose name
        // is checked below.
        Prepare();
        SelectOnly({pBranch});
        (m_pEditor->*rCase.m_pfnSlot)();
        for (CSplineProperty* pCurve : Curves(pBranch))
        {
            const std::string strName = pCurve->GetName();
            // Seed curves are outside the reach of these commands and must keep the prepared
            // cohesion. They are recognised by their name, in either spelling of the first letter.
            if (strName.find("Seed") != std::string::npos || strName.find("seed") != std::string::npos)
            {
                EXPECT_FLOAT_EQ(pCurve->m_fCohesion, 0.3f) << strName;
                continue;
            }
            EXPECT_FLOAT_EQ(pCurve->m_fCohesion, rCase.m_fCohesion) << strName;
            EXPECT_EQ(pCurve->m_eDistribution, rCase.m_nDistribution) << strName;
            // For a row with 0.25 the expected value is the curve's own prepared one: 0.25 where
            // it fits, a smaller one where the range cut it, and 0 for a curve that does not use
            // variance. Only the clearing row expects 0 throughout.
            EXPECT_FLOAT_EQ(pCurve->m_fVariance, rCase.m_fVariance == 0.0f ? 0.0f : mapVariance[strName])
                << strName;
        }
        // The unselected generator keeps its settings.
        for (CSplineProperty* pCurve : Curves(pOther))
            EXPECT_FLOAT_EQ(pCurve->m_fCohesion, 0.3f);
        m_pTreeWindow->FlushPendingUndo();
        EXPECT_EQ(m_pTreeWindow->GetUndoName(), rCase.m_szUndo);
    }
    // One undo brings the last command's values back (the undo restores the generator anew).
    const std::string strName = pBranch->GetName();
    Undo();
    CGenerator* pBack = FindNamedGenerator(*m_pModel, strName);
    ASSERT_NE(pBack, nullptr);
    // Comparing the values alone would also pass if all of them were 0, before and after. The
    // count makes sure that at least one curve got a real variance back from the undo.
    size_t nWithVariance = 0;
    for (CSplineProperty* pCurve : Curves(pBack))
    {
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, mapVariance[pCurve->GetName()]) << pCurve->GetName();
        nWithVariance += pCurve->m_fVariance > 0.0f ? 1 : 0;
    }
    EXPECT_GT(nWithVariance, 0u);
}

// These functions need no window, so this is a plain test without the fixture. The extension is
// removed once, at the end and in any case, and underscores become blanks that are trimmed at the
// ends: "_Conifer_tall.gxt" gives "Conifer tall", while "Oak.gxt.gxt" loses only its last part.
TEST(GenerationEditorTemplateTitles, FilesAndFoldersGiveTheseTitles)
{
    const std::vector<std::pair<QString, QString>> vFiles = {
        {"_Conifer_tall.gxt", "Conifer tall"},
        {"X.GXT", "X"},
        {"x.Gxt", "x"},
        {"__.gxt", ""},
        {"Xgxt_tree.gxt", "Xgxt tree"},
        {"Oak.gxt.gxt", "Oak.gxt"},
        {"Shrub_Small.gxt", "Shrub Small"},
    };
    for (const auto& [strFile, strTitle] : vFiles)
        EXPECT_EQ(CGenerationEditor::TemplateFileTitle(strFile), strTitle) << strFile.toStdString();
    // Folder titles follow another rule than file titles: underscores are dropped without leaving
    // a blank, so "My_Trees" reads "MyTrees".
    EXPECT_EQ(CGenerationEditor::TemplateFolderTitle("My_Trees"), "MyTrees");
    EXPECT_EQ(CGenerationEditor::TemplateFolderTitle("A__B_"), "AB");
    // The extension is added unless the chosen path already ends with it in any case. Another
    // ending is kept and not replaced, so "/t/oak.tree" becomes "/t/oak.tree.gxt".
    const std::vector<std::pair<QString, QString>> vSaves = {{"/t/oak", "/t/oak.gxt"},
                                                             {"/t/oak.gxt", "/t/oak.gxt"},
                                                             {"/t/oak.GXT", "/t/oak.GXT"},
                                                             {"/t/oak.tree", "/t/oak.tree.gxt"},
                                                             {"", ""}};
    for (const auto& [strChosen, strPath] : vSaves)
        EXPECT_EQ(CGenerationEditor::TemplateSavePath(strChosen), strPath) << strChosen.toStdString();
}

TEST_F(GenerationEditorCommandsWindowTest, TemplateMenuFromFoldersAndSaveAndLoadATemplate)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strRoot = cDir.path() + "/templates";
    ASSERT_TRUE(QDir().mkpath(strRoot + "/A_Folder"));
    // The files are created without content, since building the menu needs only their names. The
    // text file must give no entry, and the template in the sub-folder must appear in that
    // folder's sub-menu.
    for (const QString& strFile : {strRoot + "/b.gxt", strRoot + "/a.sep", strRoot + "/readme.txt",
                                   strRoot + "/A_Folder/_Inner_one.gxt"})
    {
        QFile cFile(strFile);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    }
    m_pEditor->SetTemplateFolder(strRoot);
    QMenu cMenu;
    m_pEditor->BuildTemplateMenu(&cMenu, QString());
    EXPECT_EQ(TopLevel(&cMenu), (QStringList{"-", "AFolder", "b", "-", "Default generator", "From file..."}));
    QAction* pFolder = FindAction(&cMenu, "AFolder");
    ASSERT_TRUE(pFolder && pFolder->menu());
    EXPECT_EQ(TopLevel(pFolder->menu()), QStringList{"Inner one"});
    // The entry carries the file's absolute path as its data, so it does not depend on the working
    // folder when it is chosen later.
    EXPECT_EQ(FindAction(&cMenu, "b")->data().toString(), QDir(strRoot).absoluteFilePath("b.gxt"));
    QAction* pDefaults = FindAction(&cMenu, "Default generator");
    ASSERT_TRUE(pDefaults && pDefaults->menu());
    const QStringList vDefaults = TopLevel(pDefaults->menu());
    ASSERT_EQ(vDefaults.size(), 16);
    EXPECT_EQ(vDefaults.front(), "Branch");

    // Save a branch with its leaves as a template (the extension is added), then load it from the
    // menu with nothing selected: it hangs under the Tree generator.
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    Add(pBranch, "Leaf Mesh");
    SelectOnly({pBranch});
    // The template is made from the selection, so the leaf has to be selected along with the
    // branch. That makes two generators, the number the model must grow by when the template is
    // loaded.
    m_pEditor->SlotSelectAllDescendants();
    const QString strSaved = cDir.path() + "/Mine";
    {
        // The answerer holds the path the save dialog is to return and has to exist while the
        // command runs. The braces end it straight after the save, so it cannot answer a later
        // dialog.
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = strSaved;
        m_pEditor->SlotSaveAsTemplate();
    }
    ASSERT_TRUE(QFile::exists(strSaved + ".gxt"));
    // The saved file lies outside the template folder and is copied into it. The first menu was
    // built before that, so a second one has to be built to find the new entry.
    ASSERT_TRUE(QFile::copy(strSaved + ".gxt", strRoot + "/Mine.gxt"));
    const size_t nBefore = m_pModel->m_vGenerators.size();
    SelectOnly({});
    QMenu cAgain;
    m_pEditor->BuildTemplateMenu(&cAgain, QString());
    QAction* pMine = FindAction(&cAgain, "Mine");
    ASSERT_NE(pMine, nullptr);
    // A copy of the pointers, not a reference, because loading changes the list. Whatever is
    // missing from this copy afterwards came from the template.
    const std::vector<CGenerator*> vOld = m_pModel->m_vGenerators;
    pMine->trigger();
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nBefore + 2);
    // Two generators are new but only one of them may hang directly under the root: the branch.
    // The leaf must be linked to the branch, as it was when saved.
    size_t nUnderRoot = 0;
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        if (std::find(vOld.begin(), vOld.end(), pGenerator) == vOld.end())
            nUnderRoot += m_pModel->GetParent(pGenerator) == m_pRoot ? 1 : 0;
    EXPECT_EQ(nUnderRoot, 1u) << "the template's branch hangs under the Tree generator";
    // One undo takes the template out again.
    Undo();
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nBefore);
}

// A drop on a generator must carry exactly twelve bytes and a known kind, or nothing happens. A
// pending undo step serves as the sign of a change, so the refused drops come first, while nothing
// is pending.
TEST_F(GenerationEditorCommandsWindowTest, DropsTakeTwelveBytePayloadsOnly)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    const std::vector<SPropertyRecord>& vRecords = pBranch->GetPropertyRecords();
    std::vector<QString> vLabels;
    // Counts the properties a material can be dropped on: material lists that are visible at the
    // moment. The editor should offer the same number, or ask nothing when there is just one.
    for (size_t i = 0; i < vRecords.size(); ++i)
        if (vRecords[i].m_bMaterialList && pBranch->IsPropertyVisibleAt(uint32_t(i)))
            vLabels.push_back(QString::fromStdString(vRecords[i].m_strName));
    ASSERT_FALSE(vLabels.empty());
    // The lambda below captures nothing, so a static list is how it hands over what it saw. A
    // static keeps its content between runs of the test in one process, hence the clearing.
    static QStringList s_vOffered;
    s_vOffered.clear();
    // Takes the place of the pop-up menu, which would otherwise wait for a user. It notes the
    // texts offered and chooses the first entry, or none if the menu is empty.
    m_pEditor->m_pfnChooseMenu = [](QMenu* pMenu) -> QAction*
    {
        for (QAction* pAction : pMenu->actions())
            s_vOffered << pAction->text();
        return pMenu->actions().isEmpty() ? nullptr : pMenu->actions().front();
    };
    // The lengths lie on both sides of twelve, including the nearest ones. Up to the cut, the
    // bytes are those of the drop that is accepted below, so the length is the only reason for a
    // refusal.
    for (int nSize : {0, 11, 13, 16})
    {
        QByteArray a = Payload(1, 0, 1);
        a.resize(nSize);
        m_pEditor->DropAsset(a, pBranch);
        EXPECT_FALSE(m_pTreeWindow->HasPendingUndo()) << nSize;
    }
    // The length is right this time and only the kind is not one the editor knows, so this tests
    // the second condition separately.
    m_pEditor->DropAsset(Payload(9, 0, 1), pBranch);
    EXPECT_FALSE(m_pTreeWindow->HasPendingUndo()) << "unknown kind";
    m_pEditor->DropAsset(Payload(1, 0, 1), pBranch);
    EXPECT_TRUE(m_pTreeWindow->HasPendingUndo());
    m_pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(m_pTreeWindow->GetUndoName(), "dropped material");
    if (vLabels.size() >= 2)
    {
        ASSERT_EQ(size_t(s_vOffered.size()), vLabels.size());
        for (const QString& str : s_vOffered)
        {
            EXPECT_TRUE(str.startsWith("Replace ")) << str.toStdString();
            EXPECT_TRUE(str.endsWith(" material")) << str.toStdString();
            // The text is lowered completely and just its first word gets the capital back.
            // "Replace bark material" survives this unchanged, while "Replace Bark material" would
            // come out different and fail.
            EXPECT_EQ(str, str.toLower().replace("replace ", "Replace ")) << "labels have no capitals";
            EXPECT_FALSE(str.contains(':'));
        }
    }
    else
    {
        EXPECT_TRUE(s_vOffered.isEmpty()) << "one fitting property needs no menu";
    }
    m_pEditor->m_pfnChooseMenu = nullptr;
}

// The menu's entries refer to forces of the model, and the model can change while a menu is open.
// The test adds two forces through the menu, selects one by its entry, removes that force and then
// uses the same entry again.
TEST_F(GenerationEditorCommandsWindowTest, ForcesMenuAddsForcesAndForgetsGoneOnes)
{
    const size_t nForces = m_pModel->m_vForces.size();
    QMenu cMenu;
    m_pEditor->BuildForcesMenu(&cMenu);
    QAction* pAdd = FindAction(&cMenu, "Add");
    ASSERT_TRUE(pAdd && pAdd->menu());
    const QStringList vAdd = TopLevel(pAdd->menu());
    EXPECT_EQ(vAdd, (QStringList{"Direction", "Magnet", "Gnarl", "Twist", "Curl", "Planar", "Return",
                                 "Season light", "Season wind", "Knockout", "Geometry"}));
    FindAction(pAdd->menu(), "Direction")->trigger();
    ASSERT_EQ(m_pModel->m_vForces.size(), nForces + 1);
    FindAction(pAdd->menu(), "Magnet")->trigger();
    ASSERT_EQ(m_pModel->m_vForces.size(), nForces + 2);
    // New forces go to the end of the list, so the old count is the index of the first one added.
    CForceObject* pFirst = m_pModel->m_vForces[nForces];

    // Two or more forces: entries, "Select all" and "Toggle visibility".
    QMenu cForces;
    m_pEditor->BuildForcesMenu(&cForces);
    QStringList vLines = TopLevel(&cForces);
    EXPECT_TRUE(vLines.contains("Select all"));
    EXPECT_TRUE(vLines.contains("Toggle visibility"));
    QAction* pEntry = FindAction(&cForces, QString::fromStdString(pFirst->GetName()));
    ASSERT_NE(pEntry, nullptr);
    pEntry->trigger();
    EXPECT_TRUE(pFirst->IsSelected());

    // The entry's force goes while the menu is open: choosing the entry then does nothing.
    m_pTreeWindow->FlushPendingUndo();
    // The selection is cleared first, so that a force found selected after the second trigger
    // could only have been selected by the outdated entry.
    g_pSysApp->SetAllSelected(false);
    m_pModel->DeleteObjects(std::vector<EyeBase*>{pFirst}, true);
    ASSERT_EQ(m_pModel->m_vForces.size(), nForces + 1);
    // The entry still exists because its menu does, but its force is no longer in the model. The
    // entry must find that out from the model and must not use the force it was made for.
    pEntry->trigger();
    for (CForceObject* pForce : m_pModel->m_vForces)
        EXPECT_FALSE(pForce->IsSelected());

    // Undo of the adding: the force is gone again.
    m_pTreeWindow->FlushPendingUndo();
    Undo();
    Undo();
    EXPECT_EQ(m_pModel->m_vForces.size(), nForces);
}

// Cutting works on two kinds of objects at once. Both must be removed a single time, share one
// undo step and land on the clipboard together.
TEST_F(GenerationEditorCommandsWindowTest, CutDeletesForcesAndGeneratorsOnceInOneStep)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    m_pTreeWindow->CreateForce(0);
    m_pTreeWindow->FlushPendingUndo();
    const size_t nForces = m_pModel->m_vForces.size();
    const size_t nGenerators = m_pModel->m_vGenerators.size();
    CForceObject* pForce = m_pModel->m_vForces.back();
    SelectOnly({pBranch});
    // Selected after SelectOnly, which clears forces as well as generators. In the other order
    // only the branch would be cut.
    pForce->SetSelected(true);
    QKeyEvent cCut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    m_pEditor->OnKeyPress(&cCut);
    EXPECT_EQ(m_pModel->m_vForces.size(), nForces - 1);
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators - 1);
    EXPECT_TRUE(g_cClipboard.IsValid());
    // A single undo has to bring back the force and the generator. If the cut had recorded one
    // step for each kind, one of the two counts would still be short.
    Undo();
    EXPECT_EQ(m_pModel->m_vForces.size(), nForces);
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators);
    // The clipboard pastes both back as new objects.
    m_pEditor->SlotPaste();
    // The undo did not empty the clipboard. With the cut branch restored already, pasting adds one
    // more generator to the full count.
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators + 1);
}

TEST_F(GenerationEditorCommandsWindowTest, ColourVisibilityAndMembershipEditsUndo)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    CForceObject* pForce = m_pTreeWindow->CreateForce(6);
    ASSERT_NE(pForce, nullptr);
    // A geometry force can take its shape from different sources. It is set to use generators
    // here, so that the menu further down can add one to its set, and Update makes the changed
    // property take effect.
    pForce->m_pSourceProperty->SetInt(eForceSourceGenerators);
    pForce->Update();
    const std::string strGeometry = pForce->GetName();
    m_pTreeWindow->FlushPendingUndo();

    // Foreground colour.
    SelectOnly({pBranch});
    float afBefore[4];
    pBranch->GetForegroundIconColor(afBefore);
    m_pEditor->ForegroundColorChanged(QColor(10, 200, 30));
    float afAfter[4];
    pBranch->GetForegroundIconColor(afAfter);
    // Colours are given with 8 bits and stored as floats from 0 to 1: green 200 becomes 200 / 255,
    // about 0.784. Green is the second of the four values, hence index 1.
    EXPECT_NEAR(afAfter[1], 200.0f / 255.0f, 1e-4f);
    Undo();
    CGenerator* pBack = FindNamedGenerator(*m_pModel, pBranch->GetName());
    ASSERT_NE(pBack, nullptr);
    float afUndone[4];
    pBack->GetForegroundIconColor(afUndone);
    EXPECT_FLOAT_EQ(afUndone[1], afBefore[1]);

    // Background colour.
    SelectOnly({pBack});
    pBack->GetBackgroundIconColor(afBefore);
    m_pEditor->BackgroundColorChanged(QColor(250, 20, 40));
    pBack->GetBackgroundIconColor(afAfter);
    EXPECT_NEAR(afAfter[0], 250.0f / 255.0f, 1e-4f);
    Undo();
    pBack = FindNamedGenerator(*m_pModel, pBranch->GetName());
    ASSERT_NE(pBack, nullptr);
    pBack->GetBackgroundIconColor(afUndone);
    EXPECT_FLOAT_EQ(afUndone[0], afBefore[0]);

    // The forces' visibility toggle (the forces that are not Geometry forces).
    CForceObject* pDirection = m_pTreeWindow->CreateForce(0);
    ASSERT_NE(pDirection, nullptr);
    const std::string strDirection = pDirection->GetName();
    m_pTreeWindow->FlushPendingUndo();
    // Forces are found by name after an undo, for the same reason as generators: the object in the
    // model may be a new one.
    const auto FindForce = [&](const std::string& strName) -> CForceObject*
    {
        for (CForceObject* p : m_pModel->m_vForces)
            if (p->GetName() == strName)
                return p;
        return nullptr;
    };
    EXPECT_FALSE(pDirection->IsHidden());
    m_pEditor->SlotToggleForceVisibility();
    EXPECT_TRUE(pDirection->IsHidden());
    Undo();
    ASSERT_NE(FindForce(strDirection), nullptr);
    EXPECT_FALSE(FindForce(strDirection)->IsHidden());
    // Fetched again because the undo above may have replaced this force too, although the undone
    // command concerned another one.
    pForce = FindForce(strGeometry);
    ASSERT_NE(pForce, nullptr);

    // Visibility.
    SelectOnly({pBack});
    EXPECT_FALSE(pBack->IsHidden());
    m_pEditor->SlotToggleVisibility();
    EXPECT_TRUE(pBack->IsHidden());
    Undo();
    pBack = FindNamedGenerator(*m_pModel, pBranch->GetName());
    ASSERT_NE(pBack, nullptr);
    EXPECT_FALSE(pBack->IsHidden());

    // Membership of a geometry force, chosen from the generator menu.
    SelectOnly({pBack});
    QMenu cMenu;
    m_pEditor->BuildGeneratorMenu(&cMenu, false);
    QAction* pActions = FindAction(&cMenu, "Geometry force actions");
    ASSERT_NE(pActions, nullptr);
    EXPECT_TRUE(pActions->isEnabled());
    QAction* pAddTo = FindAction(&cMenu, "Add selected to");
    ASSERT_TRUE(pAddTo && pAddTo->menu() && !pAddTo->menu()->actions().isEmpty());
    pAddTo->menu()->actions().front()->trigger();
    std::vector<CGenerator*> vMembers;
    // The set is read from the force itself, so this checks what the menu entry did to the force
    // and not merely that it could be chosen.
    pForce->ResolveGeneratorSet(vMembers);
    EXPECT_EQ(vMembers, std::vector<CGenerator*>{pBack});
    m_pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(m_pTreeWindow->GetUndoName(), "force generators");
    Undo();
    vMembers.clear();
    m_pModel->m_vForces.back()->ResolveGeneratorSet(vMembers);
    EXPECT_TRUE(vMembers.empty());
}

// The wizard is run twice. Cancelled, it must leave the leaves, the growth setting and the
// selection alone, even with another choice made in the dialog. Accepted, it converts every
// batched leaf of the model, selected or not, and switches growth on.
TEST_F(GenerationEditorCommandsWindowTest, GrowthWizardConvertsBatchedLeavesAndEnablesGrowth)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    Add(pBranch, "BatchedLeaf");
    Add(pBranch, "BatchedLeaf");
    SelectOnly({pBranch});
    auto CountKind = [&](const char* szKind)
    {
        size_t n = 0;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            n += pGenerator->GetTemplateNode()->GetClassName() == szKind ? 1 : 0;
        return n;
    };
    const size_t nBatched = CountKind("BatchedLeaf");
    const size_t nLeafMeshes = CountKind("Leaf Mesh");
    const size_t nGenerators = m_pModel->m_vGenerators.size();
    QAction* pAction = m_pWindow->findChild<QAction*>("actionGrowth_wizard");
    ASSERT_NE(pAction, nullptr);
    EXPECT_EQ(pAction->text(), "Growth wizard...");

    // The dialog opens with Grow checked; the answer is given when it shows.
    struct SRun
    {
        bool m_bAccept;
        bool m_bReveal;
    };
    auto RunWizard = [&](const SRun& rRun)
    {
        // Triggering the action does not return until the dialog is closed, so the answer has to
        // come from a timer that runs inside the dialog's event loop. The lambda uses these locals
        // by reference, which is why the timer is stopped before the function ends.
        bool bSeen = false, bGrowChecked = false;
        QTimer cTimer;
        cTimer.setInterval(20);
        QObject::connect(&cTimer, &QTimer::timeout,
                         [&]
                         {
                             // The timer may fire before the dialog is up or while another one is
                             // active. It then does nothing and tries again 20 milliseconds later.
                             QDialog* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                             if (pDialog == nullptr || pDialog->objectName() != "CGrowthWizardDialog")
                                 return;
                             bSeen = true;
                             bGrowChecked = pDialog->findChild<QRadioButton*>("m_pwGrow")->isChecked();
                             if (rRun.m_bReveal)
                                 pDialog->findChild<QRadioButton*>("m_pwReveal")->setChecked(true);
                             if (rRun.m_bAccept)
                                 pDialog->accept();
                             else
                                 pDialog->reject();
                         });
        cTimer.start();
        pAction->trigger();
        cTimer.stop();
        // Without this check a wizard that never opened would pass the cancelled run, because
        // nothing would have changed there either.
        EXPECT_TRUE(bSeen);
        EXPECT_TRUE(bGrowChecked);
    };
    RunWizard({false, true});
    EXPECT_EQ(CountKind("BatchedLeaf"), nBatched) << "cancel changes nothing";
    EXPECT_FALSE(m_pModel->m_sTimelineData.m_bGrowth);
    EXPECT_TRUE(pBranch->IsSelected());

    RunWizard({true, false});
    EXPECT_EQ(CountKind("BatchedLeaf"), 0u);
    EXPECT_EQ(CountKind("Leaf Mesh"), nLeafMeshes + nBatched);
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators);
    EXPECT_TRUE(m_pModel->m_sTimelineData.m_bGrowth);
    // The selection: the generators made by the conversion are selected beside what was.
    std::vector<CGenerator*> vSelected;
    m_pModel->GetSelectedGenerators(vSelected);
    // The branch was selected before and stays so, which is the one. Each converted leaf adds its
    // replacement, also for batched leaves the sample already had.
    EXPECT_EQ(vSelected.size(), 1 + nBatched);
    for (CGenerator* pGenerator : vSelected)
        EXPECT_TRUE(pGenerator == pBranch || pGenerator->GetTemplateNode()->GetClassName() == "Leaf Mesh");
    // One undo gives the batched leaves back.
    Undo();
    EXPECT_EQ(CountKind("BatchedLeaf"), nBatched);
}

// Loads each template of the two shipped folders into the same model, one after the other without
// undoing. The old list is therefore taken anew for each file, and only what this file added is
// counted.
TEST_F(GenerationEditorCommandsWindowTest, ShippedTemplatesLoadUnderTheTreeGenerator)
{
    const QString strRoot = QString(GROVIX_TEST_DATA_DIR) + "/../../templates";
    QStringList vFiles;
    for (const QString& strFolder : {QString("Generators"), QString("Trees")})
        for (const QString& strFile : QDir(strRoot + "/" + strFolder).entryList({"*.gxt"}, QDir::Files))
            vFiles << strRoot + "/" + strFolder + "/" + strFile;
    // A wrong folder would give an empty list, and the loop below would then pass without loading
    // anything. The minimum turns that into a failure.
    ASSERT_GE(vFiles.size(), 10);
    // The menu of the shipped folder offers both groups.
    m_pEditor->SetTemplateFolder(QDir(strRoot).absolutePath());
    QMenu cMenu;
    m_pEditor->BuildTemplateMenu(&cMenu, QString());
    const QStringList vTop = TopLevel(&cMenu);
    EXPECT_TRUE(vTop.contains("Generators"));
    EXPECT_TRUE(vTop.contains("Trees"));
    for (const QString& strFile : vFiles)
    {
        SCOPED_TRACE(strFile.toStdString());
        const std::vector<CGenerator*> vOld = m_pModel->m_vGenerators;
        SelectOnly({});
        const std::string strOutput = Printed([&] { m_pEditor->LoadTemplateFile(strFile.toStdString()); });
        // The first letter is left out so that both "Error" and "error" are found in the console
        // output.
        EXPECT_EQ(strOutput.find("rror"), std::string::npos) << strOutput;
        size_t nNew = 0, nUnderRoot = 0;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            if (std::find(vOld.begin(), vOld.end(), pGenerator) == vOld.end())
            {
                ++nNew;
                nUnderRoot += m_pModel->GetParent(pGenerator) == m_pRoot ? 1 : 0;
            }
        EXPECT_GE(nNew, 1u);
        EXPECT_EQ(nUnderRoot, 1u);
    }
}

// The dialog is tested through the recent-file list in the settings: what it shows, what it writes
// back, which pictures its loader thread delivers, how it behaves when closed early, and that a
// click on a tile opens the model.
TEST_F(GenerationEditorCommandsWindowTest, StartDialogShowsRecentModelsAndForgetsGoneOnes)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strSample = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Broadleaf.gxm";
    // The copy gets a name with underscores, because the tile is expected to show them as blanks:
    // "Big Oak Tree".
    const QString strModel = cDir.path() + "/Big_Oak_Tree.gxm";
    ASSERT_TRUE(QFile::copy(strSample, strModel));
    // A side thumbnail in pure red.
    QImage cRed(64, 32, QImage::Format_RGB32);
    cRed.fill(QColor(255, 0, 0));
    ASSERT_TRUE(cRed.save(cDir.path() + "/Thumb_Big_Oak_Tree.jpg"));
    // This path is only named and never created. It stands for a recent model that has since been
    // removed from the disk.
    const QString strGone = cDir.path() + "/Gone.gxm";
    struct SCase
    {
        QStringList m_vRecent;
        int m_nTiles;
        QStringList m_vRecentAfter;
    };
    // A fresh install's empty list becomes the sample models, stored as the recent-file list.
    QStringList vSamples;
    for (const QString& strFile :
         QDir(QString::fromStdString(m_pWindow->GetApplicationFolder()) + "/../samples").entryList({"*.gxm"}))
        vSamples << strFile;
    ASSERT_FALSE(vSamples.isEmpty());
    const std::vector<SCase> vCases = {
        {{}, int(std::min<qsizetype>(vSamples.size(), 16)), {}},
        {{strModel, strGone}, 2, {strModel}},
    };
    for (const SCase& rCase : vCases)
    {
        SCOPED_TRACE(rCase.m_vRecent.join(",").toStdString());
        QSettings().setValue("recentFileList", rCase.m_vRecent);
        // Removed so that the value read after the dialog must have been written by it. The read
        // uses true as its default, so a forgotten write does not look like the unticked box.
        QSettings().remove("ShowNewOnStart");
        bool bSeen = false;
        int nTiles = -1;
        QIcon cIcon;
        QTimer cTimer;
        cTimer.setInterval(20);
        QObject::connect(&cTimer, &QTimer::timeout,
                         [&]
                         {
                             CNewTreeDialog* pDialog =
                                 qobject_cast<CNewTreeDialog*>(QApplication::activeModalWidget());
                             // Handling events further down can let the timer fire again while
                             // this handler is still at work. The flag makes such a second call
                             // return at once.
                             if (pDialog == nullptr || bSeen)
                                 return;
                             bSeen = true;
                             EXPECT_EQ(pDialog->windowTitle(), "New Tree");
                             QWidget* pList = pDialog->findChild<QWidget*>("m_pOpenList");
                             ASSERT_NE(pList, nullptr);
                             const QList<QToolButton*> vTiles =
                                 pList->findChildren<QToolButton*>("NewTemplateButton");
                             nTiles = vTiles.size();
                             // Wait for the loader, then take its results.
                             EXPECT_TRUE(pDialog->GetLoader()->wait(20000));
                             QApplication::processEvents();
                             if (!vTiles.isEmpty() && !rCase.m_vRecent.isEmpty())
                             {
                                 EXPECT_EQ(vTiles.front()->text(), "Big Oak Tree");
                                 cIcon = vTiles.front()->icon();
                             }
                             // The box is unticked and the dialog is then cancelled: the choice
                             // about the start must be stored all the same, as checked after the
                             // dialog has closed.
                             pDialog->findChild<QCheckBox*>("m_pStartup")->setChecked(false);
                             pDialog->findChild<QPushButton*>("m_pCancel")->click();
                         });
        cTimer.start();
        m_pWindow->fileNew();
        cTimer.stop();
        EXPECT_TRUE(bSeen);
        EXPECT_EQ(nTiles, rCase.m_nTiles);
        const QStringList vAfter = QSettings().value("recentFileList").toStringList();
        if (rCase.m_vRecent.isEmpty())
        {
            QStringList vNames;
            for (const QString& strPath : vAfter)
            {
                EXPECT_TRUE(QFileInfo(strPath).isAbsolute() && QFileInfo::exists(strPath))
                    << strPath.toStdString();
                vNames << QFileInfo(strPath).fileName();
            }
            // The order in which the samples were stored does not matter here, so both lists are
            // sorted before they are compared.
            vNames.sort();
            vSamples.sort();
            EXPECT_EQ(vNames, vSamples);
        }
        else
        {
            EXPECT_EQ(vAfter, rCase.m_vRecentAfter);
        }
        EXPECT_FALSE(QSettings().value("ShowNewOnStart", true).toBool());
        if (rCase.m_nTiles > 0 && !rCase.m_vRecent.isEmpty())
        {
            const QImage cShown = cIcon.pixmap(90, 90).toImage();
            ASSERT_FALSE(cShown.isNull());
            // The tile shows the model's thumbnail, not the application icon.
            const QImage cExpected = CLoadTreeIconThread::ReadThumbnail(strModel, 90, nullptr);
            // Two empty pictures would also agree, so both are checked for content first. The
            // centre pixels are then compared with a tolerance of 8 per channel, which leaves room
            // for scaling.
            ASSERT_FALSE(cExpected.isNull());
            const QColor c = cShown.pixelColor(cShown.width() / 2, cShown.height() / 2);
            const QColor e = cExpected.pixelColor(45, 45);
            EXPECT_NEAR(c.red(), e.red(), 8);
            EXPECT_NEAR(c.green(), e.green(), 8);
            EXPECT_NEAR(c.blue(), e.blue(), 8);
        }
    }
    // The loader scales to a square; a model without an embedded thumbnail shows its side file.
    const QImage cThumb = CLoadTreeIconThread::ReadThumbnail(strModel, 90, nullptr);
    EXPECT_EQ(cThumb.size(), QSize(90, 90));
    // A model that is not there gives a null image and no failure, because the recent list may
    // name such files.
    EXPECT_TRUE(CLoadTreeIconThread::ReadThumbnail(strGone, 90, nullptr).isNull());
    const QString strPlain = cDir.path() + "/Plain.gxm";
    {
        // A minimal model file without any picture in it. Reading its thumbnail gives nothing at
        // first and succeeds once the "Thumb_" file lies beside it, which shows that the picture
        // comes from there.
        QFile cPlain(strPlain);
        ASSERT_TRUE(cPlain.open(QIODevice::WriteOnly));
        cPlain.write("<?xml version=\"1.0\"?>\n<Grovix Version=\"9.0\"></Grovix>\n");
    }
    EXPECT_TRUE(CLoadTreeIconThread::ReadThumbnail(strPlain, 90, nullptr).isNull());
    ASSERT_TRUE(cRed.save(cDir.path() + "/Thumb_Plain.jpg"));
    const QImage cSide = CLoadTreeIconThread::ReadThumbnail(strPlain, 180, nullptr);
    ASSERT_EQ(cSide.size(), QSize(180, 180));
    // JPEG does not keep colours exactly, so the red picture is checked with limits and not for
    // 255 and 0.
    EXPECT_GT(cSide.pixelColor(90, 90).red(), 200);
    EXPECT_LT(cSide.pixelColor(90, 90).green(), 60);

    // A dialog closed while its loader still has work never leaves a running thread deleted.
    QStringList vMany;
    for (int i = 0; i < 16; ++i)
        vMany << strModel;
    QSettings().setValue("recentFileList", vMany);
    for (int i = 0; i < 5; ++i)
    {
        // The dialog is destroyed right after it was made, with 16 pictures to load. Destroying a
        // QThread object that is still running ends the program, so the dialog has to bring its
        // loader to an end first. Five rounds make a timing problem more likely to show.
        auto pDialog = std::make_unique<CNewTreeDialog>(m_pWindow.get(), nullptr, nullptr);
        pDialog.reset();
    }
    // Delivers what the loaders may have posted before their dialogs went away, so that a late
    // result would cause trouble here and not in a later part.
    QApplication::processEvents();

    // Choosing a recent tile opens the model under its own name.
    QSettings().setValue("recentFileList", QStringList{strModel});
    const int nWindows = int(m_pWindow->findChildren<CTreeWindow*>().size());
    QTimer cClick;
    cClick.setInterval(20);
    QObject::connect(&cClick, &QTimer::timeout,
                     [&]
                     {
                         // Asks for the dialog and its tile on every tick, because neither exists
                         // until the command below has opened the dialog. The click closes the
                         // dialog and lets fileNew return.
                         if (CNewTreeDialog* pDialog =
                                 qobject_cast<CNewTreeDialog*>(QApplication::activeModalWidget()))
                             if (QToolButton* pTile = pDialog->findChild<QWidget*>("m_pOpenList")
                                                          ->findChild<QToolButton*>("NewTemplateButton"))
                                 pTile->click();
                     });
    cClick.start();
    {
        CCapturedOutput cQuiet(false);
        m_pWindow->fileNew();
    }
    cClick.stop();
    CTreeWindow* pOpened = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pOpened, nullptr);
    EXPECT_NE(pOpened, m_pTreeWindow);
    EXPECT_EQ(QFileInfo(QString::fromStdString(pOpened->m_strFileName)).fileName(), "Big_Oak_Tree.gxm");
    (void)nWindows;
}

// Messages are raised by hand on two generators of the computed sample. The test follows them
// through the list, the title, the message bar and the selecting buttons, and ends with a message
// that a material raised instead of a node.
TEST_F(GenerationEditorCommandsWindowTest, MessageDialogListsTheSelectionsMessagesWithCounts)
{
    // The tree computed: its generators have nodes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            QApplication::setActiveWindow(m_pWindow.get());
            // Both conditions are needed: a computation may be due without having started, or be
            // running after the request was taken. The wait keeps handling events, which lets the
            // computation go on.
            return !m_pModel->NeedsCompute() && !m_pModel->m_bComputing;
        },
        60000));
    CGenerator* pTwigs = FindNamedGenerator(*m_pModel, "Twigs");
    CGenerator* pLimbs = FindNamedGenerator(*m_pModel, "Limbs");
    ASSERT_TRUE(pTwigs && pLimbs);
    ASSERT_GE(pTwigs->GetNodes().size(), 3u);
    ASSERT_GE(pLimbs->GetNodes().size(), 2u);
    // The table's order is not assumed. The first titled message of each severity is taken, where
    // a lower number is more severe: 3 is a note, 2 a warning, and 1 or less an error.
    int nWarning = -1, nNote = -1, nError = -1;
    for (int i = 0; i < c_nGenerationMessageCount; ++i)
        if (const SMessageInfo* pInfo = GetGenerationMessage(i);
            pInfo != nullptr && pInfo->m_strTitle[0] != 0)
        {
            if (pInfo->m_nSeverity == 2 && nWarning < 0)
                nWarning = i;
            if (pInfo->m_nSeverity == 3 && nNote < 0)
                nNote = i;
            if (pInfo->m_nSeverity <= 1 && nError < 0)
                nError = i;
        }
    ASSERT_TRUE(nWarning >= 0 && nNote >= 0 && nError >= 0);
    auto Raise = [](CGenerator* pGenerator, int nMessage, size_t nNodes)
    {
        // Messages are first added to the generator's lists and reach the dialog's view of them
        // only after Collect. The first nNodes nodes serve as reporters, so the generator must
        // have that many; the checks above ask for 3 and 2.
        SThreadMessageLists* pLists = pGenerator->GetMessageLists();
        for (size_t i = 0; i < nNodes; ++i)
            pLists->Add(nMessage, pGenerator->GetNodes()[i]);
        pLists->Collect();
    };
    // The computation may have left messages of its own on any generator. They are removed so that
    // the counts below come only from what is raised here.
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        pGenerator->GetMessageLists()->Clear();
    Raise(pTwigs, nWarning, 3);
    Raise(pLimbs, nWarning, 2);
    Raise(pLimbs, nNote, 1);

    CErrorDialog* pDialog = qobject_cast<CErrorDialog*>(m_pTreeWindow->m_pMessageDialog);
    ASSERT_NE(pDialog, nullptr);
    pDialog->SetOwner(m_pTreeWindow);
    auto Lines = [&]
    {
        QStringList v;
        QListWidget* pList = pDialog->findChild<QListWidget*>("m_pwList");
        for (int i = 0; i < pList->count(); ++i)
            v << pList->item(i)->text();
        return v;
    };
    const QString strWarning = GetGenerationMessage(nWarning)->m_strTitle;
    const QString strNote = GetGenerationMessage(nNote)->m_strTitle;
    struct SCase
    {
        const char* m_szWhat;
        std::function<void()> m_fnSelect;
        QString m_strTitle;
        QStringList m_vLines;
    };
    // The counts add up over the selection: 3 nodes of Twigs and 2 of Limbs give "(5 nodes)",
    // Limbs alone gives 2. A message from a single node has no count. With nothing selected the
    // messages of the whole model are listed, again without counts.
    const std::vector<SCase> vCases = {
        {"two generators",
         [&] {
             SelectOnly({pTwigs, pLimbs});
         },
         "Messages for: Multiple",
         {strWarning + " (5 nodes)", strNote}},
        {"one generator",
         [&] { SelectOnly({pLimbs}); },
         "Messages for: Limbs",
         {strWarning + " (2 nodes)", strNote}},
        {"one node",
         [&]
         {
             SelectOnly({});
             // Nodes can be chosen only in node editing, so the mode is switched before the node
             // is selected. It stays on for the next row and is set back after the loop.
             g_pSysApp->SetEditMode(1);
             pTwigs->GetNodes()[0]->SetSelected(true);
         },
         "Messages for: Twigs",
         {strWarning}},
        {"nothing", [&] { SelectOnly({}); }, "Messages for: ", {strWarning, strNote}},
    };
    for (const SCase& rCase : vCases)
    {
        SCOPED_TRACE(rCase.m_szWhat);
        rCase.m_fnSelect();
        pDialog->UpdateMessages();
        EXPECT_EQ(pDialog->windowTitle(), rCase.m_strTitle);
        EXPECT_EQ(Lines(), rCase.m_vLines);
    }
    pTwigs->GetNodes()[0]->SetSelected(false);
    g_pSysApp->SetEditMode(0);

    // The message bar: the most severe message first, filtered by the style; "[reporters/examined]".
    SelectOnly({pTwigs, pLimbs, m_pRoot});
    pDialog->UpdateMessages();
    int nReporters = 0, nExamined = 0;
    // The style is a global setting of the program, so its value is kept and restored after the
    // checks.
    const int nSavedStyle = g_nWindowMessageStyle;
    g_nWindowMessageStyle = 0;
    // The warning wins over the note because it is more severe. Three generators are selected and
    // two of them raised it, the root having none, which gives 2 reporters of 3 examined.
    EXPECT_EQ(pDialog->GetDisplayMessage(nReporters, nExamined), nWarning);
    EXPECT_EQ(nReporters, 2);
    EXPECT_EQ(nExamined, 3);
    g_nWindowMessageStyle = 2;
    // The result -2 means that nothing is to be shown: the warning and the note are there, but
    // this style lets only errors through. The error raised next passes, and the following style
    // holds back even that.
    EXPECT_EQ(pDialog->GetDisplayMessage(nReporters, nExamined), -2) << "errors only";
    Raise(pLimbs, nError, 1);
    pDialog->UpdateMessages();
    EXPECT_EQ(pDialog->GetDisplayMessage(nReporters, nExamined), nError);
    g_nWindowMessageStyle = 3;
    EXPECT_EQ(pDialog->GetDisplayMessage(nReporters, nExamined), -2);
    g_nWindowMessageStyle = nSavedStyle;

    // "Nodes" on the warning selects exactly the nodes that raised it, in node editing.
    SelectOnly({pTwigs});
    pDialog->UpdateMessages();
    QPushButton* pGeneratorButton = pDialog->findChild<QPushButton*>("m_pSelectGenerator");
    // The button changes its meaning: on a list made for generators it leads to the nodes, and
    // once these are selected it offers the way back, as the text after the click shows.
    EXPECT_EQ(pGeneratorButton->text(), "Nodes");
    pGeneratorButton->click();
    size_t nSelectedNodes = 0;
    for (CNode* pNode : pTwigs->GetNodes())
        nSelectedNodes += pNode->IsSelected() ? 1 : 0;
    // Exactly three, the number raised on Twigs. More would mean that the button selects the whole
    // generator's nodes and not the reporters.
    EXPECT_EQ(nSelectedNodes, 3u);
    EXPECT_EQ(pGeneratorButton->text(), "Generator");

    // Shown by its window, it lists the selection of that moment.
    pDialog->hide();
    // The selection changes while the dialog is hidden, so its title can be right only if showing
    // it also updates it.
    SelectOnly({pLimbs});
    m_pTreeWindow->ShowMessageDialog();
    EXPECT_TRUE(pDialog->isVisible());
    EXPECT_EQ(pDialog->windowTitle(), "Messages for: Limbs");
    pDialog->hide();

    // A message a material raised: "First" shows that material in the material pane and selects
    // nothing in the viewport.
    CAssets* pAssets = m_pModel->GetAssets();
    ASSERT_NE(pAssets, nullptr);
    std::vector<CAssets::SMaterial>& vMaterials = pAssets->GetMaterials();
    int nMaterial = -1;
    // Searches from the end for a material that is not a group. The result must not be the first
    // entry, because the pane is set to that one below and the click has to make a visible
    // difference.
    for (int i = int(vMaterials.size()) - 1; i >= 0 && nMaterial < 0; --i)
        if (!vMaterials[size_t(i)].m_bIsGroup)
            nMaterial = i;
    ASSERT_GE(nMaterial, 1) << "the sample has materials to choose between";
    CAssetMaterialPane* pPane = m_pWindow->findChild<CAssetMaterialPane*>();
    ASSERT_NE(pPane, nullptr);
    SAssetPaneHost::SelectAsset(1, 0, true);
    ASSERT_NE(pPane->GetCurrentMaterial(), nMaterial);
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        pGenerator->GetMessageLists()->Clear();
    SThreadMessageLists* pLists = pLimbs->GetMessageLists();
    // The message keeps the address of an element of the material vector, so the vector must not
    // grow or shrink until the list has been cleared at the end of the test.
    pLists->Add(nWarning, &vMaterials[size_t(nMaterial)]);
    pLists->Collect();
    SelectOnly({});
    pDialog->UpdateMessages();
    ASSERT_EQ(Lines(), QStringList{strWarning});
    pDialog->findChild<QPushButton*>("m_pSelectFirst")->click();
    EXPECT_EQ(pPane->GetCurrentMaterial(), nMaterial);
    EXPECT_TRUE(pPane->isVisible());
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        EXPECT_FALSE(pGenerator->IsSelected()) << pGenerator->GetName();
    // A material has no nodes to select, so the command for selecting all reporters has to be off.
    EXPECT_FALSE(pDialog->findChild<QPushButton*>("m_pSelectAll")->isEnabled());
    pLists->Clear();
}

// The first half scans a folder made for the test, where each detail is known. The second half
// opens the program's own pop-up with the shipped templates and clicks two of them.
TEST_F(GenerationEditorCommandsWindowTest, AddGeometryPopUpListsTemplateFoldersAndAddsEachClick)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strRoot = cDir.path() + "/templates";
    ASSERT_TRUE(QDir().mkpath(strRoot + "/Empty"));
    ASSERT_TRUE(QDir().mkpath(strRoot + "/Trees"));
    auto Write = [](const QString& strPath, const QByteArray& aData)
    {
        QFile cFile(strPath);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(aData);
    };
    // A template may have companions with the same base name: a text file for the description and
    // a picture for the icon. The underscores in front must not show in the title.
    Write(strRoot + "/__Shrub_Small.gxt", "");
    Write(strRoot + "/__Shrub_Small.txt", "A small shrub.");
    QImage cGreen(8, 8, QImage::Format_RGB32);
    cGreen.fill(Qt::green);
    ASSERT_TRUE(cGreen.save(strRoot + "/__Shrub_Small.png"));
    Write(strRoot + "/Trees/Big_oak.gxt", "");
    Write(strRoot + "/Trees/notes.txt", "");
    const QString strAppIcon = QString(GROVIX_TEST_DATA_DIR) + "/../../app_data/grovix.png";
    const std::vector<STemplateCategory> vCategories = CAddTemplateDialog::ScanTemplates(strRoot, strAppIcon);
    // The template folder itself comes first, followed by one category for each sub-folder. An
    // empty sub-folder counts as well, which makes three.
    ASSERT_EQ(vCategories.size(), 3u);
    EXPECT_EQ(vCategories[0].m_strName, "");
    ASSERT_EQ(vCategories[0].m_vTemplates.size(), 1u);
    const STemplateEntry& rShrub = vCategories[0].m_vTemplates[0];
    EXPECT_EQ(rShrub.m_strTitle, "Shrub Small");
    EXPECT_EQ(rShrub.m_strDescription, "A small shrub.");
    EXPECT_EQ(rShrub.m_strFilename, QDir(strRoot).absoluteFilePath("__Shrub_Small.gxt"));
    EXPECT_FALSE(rShrub.m_cIcon.isNull());
    // The sub-folders are compared through a map, so their order is left open. "Trees" has one
    // template, because a text file without a template beside it is not counted.
    std::map<QString, size_t> mapCounts;
    for (size_t i = 1; i < vCategories.size(); ++i)
        mapCounts[vCategories[i].m_strName] = vCategories[i].m_vTemplates.size();
    EXPECT_EQ(mapCounts, (std::map<QString, size_t>{{"Empty", 0}, {"Trees", 1}}));

    // The program's pop-up shows the shipped templates; two clicks add two templates.
    m_pWindow->ShowAddTemplateDialog(QPoint(50, 50));
    CAddTemplateDialog* pDialog = m_pWindow->findChild<CAddTemplateDialog*>();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(pDialog->windowTitle(), "Add Geometry");
    // Each group is a flow of tiles: the picture button carries the file, the title sits under it.
    std::vector<CTemplateButton*> vTiles;
    // The groups are collected through their object name, and each one's tiles are read from it.
    // Two tiles are needed for the clicks below.
    for (QWidget* pGroup : pDialog->findChildren<QWidget*>("m_pTemplateList"))
    {
        EXPECT_NE(dynamic_cast<CFlowLayout*>(pGroup->layout()), nullptr);
        for (CTemplateButton* pTile : pGroup->findChildren<CTemplateButton*>("NewTemplateButton"))
            vTiles.push_back(pTile);
    }
    ASSERT_GE(vTiles.size(), 2u);
    for (CTemplateButton* pTile : vTiles)
    {
        const QString strFile = pTile->GetButton()->property("filename").toString();
        EXPECT_TRUE(strFile.endsWith(".gxt")) << strFile.toStdString();
        // A template without a picture of its own shows the application's.
        EXPECT_FALSE(pTile->GetButton()->icon().pixmap(64, 64).isNull()) << strFile.toStdString();
        EXPECT_FALSE(pTile->GetLabel()->text().isEmpty());
        EXPECT_FALSE(pTile->GetLabel()->text().contains('_')) << pTile->GetLabel()->text().toStdString();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDialog));
    if (const QByteArray strFolder = qgetenv("GROVIX_SCREENSHOT_DIR"); !strFolder.isEmpty())
        pDialog->grab().save(QString::fromUtf8(strFolder) + "/add-geometry.png");
    const size_t nBefore = m_pModel->m_vGenerators.size();
    SelectOnly({});
    QTest::mouseClick(vTiles[0]->GetButton(), Qt::LeftButton);
    const size_t nAfterOne = m_pModel->m_vGenerators.size();
    // Only growth is asked for, since a shipped template may bring one generator or several.
    EXPECT_GT(nAfterOne, nBefore);
    QTest::mouseClick(vTiles[1]->GetButton(), Qt::LeftButton);
    EXPECT_GT(m_pModel->m_vGenerators.size(), nAfterOne);
    EXPECT_TRUE(pDialog->isVisible()) << "the pop-up stays open for the next template";
    pDialog->hide();
}

// The arrow keys follow the links as the graph is drawn, with the root at the bottom: down leads
// to the parent, up to the first child, and left and right along the siblings.
TEST_F(GenerationEditorCommandsWindowTest, ArrowKeysWalkTheGraphAndShiftLSelectsAlike)
{
    CGenerator* pTrunk = FindNamedGenerator(*m_pModel, "Trunk");
    CGenerator* pLimbs = FindNamedGenerator(*m_pModel, "Limbs");
    ASSERT_TRUE(pTrunk && pLimbs);
    // Gives Limbs a sibling below the same parent. With exactly these two children a second step
    // to the right has to come back to Limbs, and a step to the left from there has to wrap to the
    // new branch.
    CGenerator* pSide = Add(pTrunk, "Branch");
    ASSERT_EQ(m_pModel->GetParent(pLimbs), pTrunk);
    auto Key = [&](int nKey, Qt::KeyboardModifiers eModifiers = Qt::NoModifier)
    {
        QKeyEvent cEvent(QEvent::KeyPress, nKey, eModifiers);
        m_pEditor->OnKeyPress(&cEvent);
    };
    auto Selected = [&]
    {
        std::vector<CGenerator*> v;
        m_pModel->GetSelectedGenerators(v);
        return v;
    };
    SelectOnly({pLimbs});
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), std::vector<CGenerator*>{pTrunk}) << "down goes to the parent";
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), std::vector<CGenerator*>{pLimbs}) << "up goes to the first child";
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), std::vector<CGenerator*>{pSide}) << "right goes to the next sibling";
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), std::vector<CGenerator*>{pLimbs}) << "and wraps";
    Key(Qt::Key_Left);
    EXPECT_EQ(Selected(), std::vector<CGenerator*>{pSide});
    // Every selected generator moves: two children of different parents go down to both parents.
    CGenerator* pTwigs = FindNamedGenerator(*m_pModel, "Twigs");
    ASSERT_NE(pTwigs, nullptr);
    ASSERT_EQ(m_pModel->GetParent(pTwigs), pLimbs);
    SelectOnly({pLimbs, pTwigs});
    Key(Qt::Key_Down);
    std::vector<CGenerator*> vParents = Selected();
    // The order in which the selection is listed does not matter, so both lists are sorted by
    // address before the comparison. Limbs leads to Trunk and Twigs leads to Limbs, so Limbs is
    // selected again although it also moved on.
    std::sort(vParents.begin(), vParents.end());
    std::vector<CGenerator*> vExpected = {pTrunk, pLimbs};
    std::sort(vExpected.begin(), vExpected.end());
    EXPECT_EQ(vParents, vExpected);

    // Shift+L: every branch generator like the selected one.
    SelectOnly({pSide});
    Key(Qt::Key_L, Qt::ShiftModifier);
    // Compares both ways: generators of the same detailed type must be selected, and all others
    // must not be.
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        EXPECT_EQ(pGenerator->IsSelected(), pGenerator->GetDetailedTypeName() == pSide->GetDetailedTypeName())
            << pGenerator->GetName();
    // Ctrl+D duplicates the selection as one undo step.
    SelectOnly({pSide});
    const size_t nBefore = m_pModel->m_vGenerators.size();
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nBefore + 1);
    Undo();
    EXPECT_EQ(m_pModel->m_vGenerators.size(), nBefore);
}

// Two commands whose effect depends on what is selected: new seeds go to all generators or to the
// selected ones only, and the background colour picker takes its start from the generator under
// the mouse.
TEST_F(GenerationEditorCommandsWindowTest, RandomizeAndIconColourStartFollowTheSelection)
{
    CGenerator* pTrunk = FindNamedGenerator(*m_pModel, "Trunk");
    CGenerator* pLimbs = FindNamedGenerator(*m_pModel, "Limbs");
    ASSERT_TRUE(pTrunk && pLimbs);
    auto Seeds = [&](CGenerator* pGenerator)
    {
        // Returns the seed values and not the properties, so that a list taken before the command
        // can be compared with one taken after it.
        std::vector<int> v;
        for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
            v.push_back(rSeed.m_pProperty->GetInt());
        return v;
    };
    ASSERT_FALSE(Seeds(pTrunk).empty());
    // Only the Tree generator selected: every generator gets new seeds; with a branch too, only the
    // selected ones.
    struct SCase
    {
        std::vector<CGenerator*> m_vSelected;
        bool m_bLimbsChange;
    };
    // In both cases the Tree generator is selected. Alone it stands for the whole tree, so Limbs
    // changes too; together with Trunk the selection is taken literally and Limbs must keep its
    // seeds through all three tries.
    for (const SCase& rCase : {SCase{{m_pRoot}, true}, SCase{{m_pRoot, pTrunk}, false}})
    {
        SelectOnly({});
        for (CGenerator* pGenerator : rCase.m_vSelected)
            pGenerator->SetSelected(true);
        // New seeds may repeat one by chance; three tries make that negligible.
        bool bTrunkChanged = false, bLimbsChanged = false;
        for (int nTry = 0; nTry < 3; ++nTry)
        {
            const auto vTrunk = Seeds(pTrunk), vLimbs = Seeds(pLimbs);
            m_pEditor->SlotRandomize();
            bTrunkChanged |= Seeds(pTrunk) != vTrunk;
            bLimbsChanged |= Seeds(pLimbs) != vLimbs;
        }
        EXPECT_TRUE(bTrunkChanged);
        EXPECT_EQ(bLimbsChanged, rCase.m_bLimbsChange);
    }

    // "Background..." starts from the hovered generator's colour, truncated to 8 bits, and gives it
    // to every selected generator at once.
    const float afGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    pLimbs->SetBackgroundIconColor(afGrey);
    SelectOnly({pTrunk, pLimbs});
    // No mouse is moved here, so the hovered generator is set directly. It is cleared straight
    // after the command, because it is only a pointer into the model and later commands would
    // start from it.
    m_pEditor->m_pHoverGenerator = pLimbs;
    m_pEditor->SlotSetBackgroundColor();
    m_pEditor->m_pHoverGenerator = nullptr;
    for (CGenerator* pGenerator : {pTrunk, pLimbs})
    {
        // Opening the picker already gives the start colour to both generators: 0.5 * 255 is
        // 127.5, cut to 127, so the stored value becomes 127 / 255. Rounding up would give 128 and
        // fail.
        float afColor[4];
        pGenerator->GetBackgroundIconColor(afColor);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(afColor[i], 127.0f / 255.0f, 1e-6f) << pGenerator->GetName();
    }
    const QList<CMiniColorDialog*> vPickers = m_pWindow->findChildren<CMiniColorDialog*>();
    // Two generators are selected but they share one picker; a picker for each would make the next
    // step ambiguous.
    ASSERT_EQ(vPickers.size(), 1);
    for (CMiniColorDialog* pPicker : vPickers)
    {
        EXPECT_EQ(pPicker->windowTitle(), "Background Color");
        EXPECT_EQ(pPicker->GetColor(), QColor(127, 127, 127));
        // A colour picked in the picker goes to every selected generator at once.
        pPicker->SetRed(255);
        for (CGenerator* pGenerator : {pTrunk, pLimbs})
        {
            float afRed[4];
            pGenerator->GetBackgroundIconColor(afRed);
            EXPECT_NEAR(afRed[0], 1.0f, 1e-6f);
            EXPECT_NEAR(afRed[1], 127.0f / 255.0f, 1e-6f);
        }
        pPicker->hide();
    }
}

// The icon colour picker recolours the selected generators live while the user drags across one of
// its sliders, and the whole opening is one undo step: Edit > Undo gives the colour the icon had
// before the picker opened, however many idle passes ended steps during the drag.
TEST_F(GenerationEditorCommandsWindowTest, DraggingAcrossTheIconColourPickerIsOneUndoStep)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    ASSERT_NE(pBranch, nullptr);
    const std::string strName = pBranch->GetName();
    SelectOnly({pBranch});
    float afBefore[4];
    pBranch->GetForegroundIconColor(afBefore);
    m_pTreeWindow->FlushPendingUndo();
    // The undo state identifies a position in the undo history. Equal values before the drag and
    // after one undo prove that no further step lies between them.
    const uint64_t nStateBefore = m_pTreeWindow->GetUndoState();

    m_pEditor->SlotSetForegroundColor();
    CMiniColorDialog* pPicker = nullptr;
    // The window may keep pickers that are hidden, so the visible one is taken, which is the one
    // just opened.
    for (CMiniColorDialog* p : m_pWindow->findChildren<CMiniColorDialog*>())
        if (p->isVisible())
            pPicker = p;
    ASSERT_NE(pPicker, nullptr);
    QSlider* pRed = pPicker->findChild<QSlider*>("m_pwRed");
    ASSERT_NE(pRed, nullptr);
    ASSERT_TRUE(pRed->isVisible());

    // Press at a tenth of the slider, drag to nine tenths, let go; an idle pass of the main window
    // (which ends an open undo step) comes after every event.
    const int y = pRed->height() / 2;
    std::set<int> setReds;
    const auto Send = [&](QEvent::Type eType, double fAlong)
    {
        // The position is a fraction of the slider's width, so the test does not depend on the
        // layout: 0.1 on a slider 200 pixels wide is pixel 20.
        const QPoint cAt(int(fAlong * pRed->width()), y);
        // Qt reports the buttons that are held after the event, so a release of the last one comes
        // with none, while press and move come with the left one.
        const Qt::MouseButtons eHeld = eType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent cEvent(eType, QPointF(cAt), QPointF(pRed->mapToGlobal(cAt)), Qt::LeftButton, eHeld,
                           Qt::NoModifier);
        QApplication::sendEvent(pRed, &cEvent);
        EXPECT_TRUE(pPicker->isVisible());
        m_pTreeWindow->FlushPendingUndo();
        float afNow[4];
        // Found by name each time, because the loop runs the undo machinery between the events and
        // the test should read the generator that the model has now.
        FindNamedGenerator(*m_pModel, strName)->GetForegroundIconColor(afNow);
        setReds.insert(int(std::lround(afNow[0] * 255.0f)));
    };
    Send(QEvent::MouseButtonPress, 0.1);
    for (double f : {0.3, 0.5, 0.7, 0.9})
        Send(QEvent::MouseMove, f);
    Send(QEvent::MouseButtonRelease, 0.9);
    // Five different places are visited, as the release is at the last one. At least four
    // different reds show that the icon changed during the drag and not only at its end.
    EXPECT_GE(setReds.size(), 4u) << "the icon follows the drag";
    pPicker->hide();
    EXPECT_NE(m_pTreeWindow->GetUndoState(), nStateBefore);
    EXPECT_EQ(m_pTreeWindow->GetUndoName(), "icon color");

    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    // The action's enabled state is refreshed here, because triggering a disabled action has no
    // effect and the undo would silently not happen.
    m_pWindow->UpdateActions();
    ASSERT_TRUE(pUndo->isEnabled());
    pUndo->trigger();
    EXPECT_EQ(m_pTreeWindow->GetUndoState(), nStateBefore) << "one step holds the whole drag";
    CGenerator* pBack = FindNamedGenerator(*m_pModel, strName);
    ASSERT_NE(pBack, nullptr);
    float afUndone[4];
    pBack->GetForegroundIconColor(afUndone);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(afUndone[i], afBefore[i]) << i;

    // Opening the picker again starts a step of its own.
    SelectOnly({pBack});
    m_pTreeWindow->FlushPendingUndo();
    const uint64_t nStateReopened = m_pTreeWindow->GetUndoState();
    m_pEditor->SlotSetForegroundColor();
    m_pTreeWindow->FlushPendingUndo();
    EXPECT_NE(m_pTreeWindow->GetUndoState(), nStateReopened);
    for (CMiniColorDialog* p : m_pWindow->findChildren<CMiniColorDialog*>())
        p->hide();
}

// The menus show the pictures of what their entries stand for: each force and each force kind to add
// by its kind, the geometry sub-menu, collision capsules and spheres, the geometry forces of the
// generator menu, and the hand-drawing target and lock.
TEST_F(GenerationEditorCommandsWindowTest, MenuEntriesCarryThePicturesOfTheirKinds)
{
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    ASSERT_NE(pBranch, nullptr);
    CForceObject* pMagnet = m_pTreeWindow->CreateForce(1);
    CForceObject* pGeometry = m_pTreeWindow->CreateForce(6);
    ASSERT_TRUE(pMagnet && pGeometry);
    pGeometry->m_pSourceProperty->SetInt(eForceSourceGenerators);
    pGeometry->Update();
    m_pEditor->SlotAddCollisionCapsule();
    ASSERT_FALSE(m_pModel->m_vCollisionObjects.empty());
    CCollisionObject* pCapsule = m_pModel->m_vCollisionObjects.back();
    ASSERT_TRUE(pCapsule->IsCapsule());
    m_pTreeWindow->FlushPendingUndo();
    SelectOnly({pBranch});

    // The menus are built after the forces and the capsule exist, since these objects get entries
    // of their own beside the kinds that can be added.
    QMenu cGenerator, cForces, cCollision;
    m_pEditor->BuildGeneratorMenu(&cGenerator, false);
    m_pEditor->BuildForcesMenu(&cForces);
    m_pEditor->BuildCollisionMenu(&cCollision);
    const QString strData = QString::fromStdString(g_pSysApp->GetApplicationFolder()) + "/../app_data/";
    // Pictures can be compared only in the same size and format. Both the entry's icon and the
    // file go through this one function, so a difference must come from the picture itself.
    auto Picture = [](const QIcon& cIcon)
    { return cIcon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32); };
    struct SCase
    {
        QMenu* m_pMenu;
        QString m_strEntry;
        const char* m_szFile;
    };
    // Entries are found by their whole text, so the kind "Capsule" is not mistaken for an object
    // whose name merely starts with that word. An object and the entry that adds its kind must
    // show the same file.
    const SCase asCases[] = {
        {&cGenerator, "Draw into selected\tT", "Generation ToolBar/target.png"},
        {&cGenerator, "Toggle lock on selected\tL", "Generation ToolBar/lock.png"},
        {&cGenerator, QString::fromStdString(pGeometry->GetName()), "Tree Window ToolBar/force-mesh.png"},
        {&cForces, QString::fromStdString(pMagnet->GetName()), "Tree Window ToolBar/force-magnet.png"},
        {&cForces, QString::fromStdString(pGeometry->GetName()), "Tree Window ToolBar/force-mesh.png"},
        {&cForces, "Twist", "Tree Window ToolBar/force-twist.png"},
        {&cForces, "Knockout", "Tree Window ToolBar/force-knockout.png"},
        {&cForces, "Geometry", "Tree Window ToolBar/force-mesh.png"},
        {&cCollision, QString::fromStdString(pCapsule->GetName()),
         "Tree Window ToolBar/collision_capsule.png"},
        {&cCollision, "Sphere", "Tree Window ToolBar/collision_sphere.png"},
        {&cCollision, "Capsule", "Tree Window ToolBar/collision_capsule.png"},
    };
    for (const SCase& rCase : asCases)
    {
        SCOPED_TRACE(rCase.m_strEntry.toStdString());
        QAction* pAction = FindAction(rCase.m_pMenu, rCase.m_strEntry);
        ASSERT_NE(pAction, nullptr);
        const QImage cExpected = Picture(QIcon(strData + rCase.m_szFile));
        // A missing file would give an empty picture, which an entry without an icon would match.
        // The test stops here before that comparison can pass.
        ASSERT_FALSE(cExpected.isNull()) << rCase.m_szFile << " is in the data folder";
        EXPECT_EQ(Picture(pAction->icon()), cExpected) << rCase.m_szFile;
    }
    // With GROVIX_SCREENSHOT_DIR set, the menus are saved as pictures to look at.
    const QByteArray strShots = qgetenv("GROVIX_SCREENSHOT_DIR");
    if (!strShots.isEmpty())
    {
        QAction* pHand = FindAction(&cGenerator, "Hand drawing");
        QAction* pAdd = FindAction(&cForces, "Add");
        for (const auto& [pMenu, szName] : {std::pair<QMenu*, const char*>{&cForces, "forces"},
                                            {&cCollision, "collision"},
                                            {pHand != nullptr ? pHand->menu() : nullptr, "hand-drawing"},
                                            {pAdd != nullptr ? pAdd->menu() : nullptr, "add-force"}})
            if (pMenu != nullptr)
                pMenu->grab().save(QString::fromUtf8(strShots) + "/menu-" + szName + ".png");
    }
    // Entries that stand for no kind carry no picture.
    for (const auto& [pMenu, szEntry] : {std::pair<QMenu*, const char*>{&cGenerator, "Toggle visibility\tH"},
                                         {&cCollision, "Generate collision objects..."}})
    {
        QAction* pAction = FindAction(pMenu, szEntry);
        ASSERT_NE(pAction, nullptr) << szEntry;
        EXPECT_TRUE(pAction->icon().isNull()) << szEntry;
    }
}

// "Convert to hand drawn" on a second child makes it the hand-drawn target among its siblings; one
// undo gives the target back to the sibling that had it.
TEST_F(GenerationEditorCommandsWindowTest, ConvertingToHandDrawnTakesTheTargetAndUndoGivesItBack)
{
    // The two new branches hang under the same parent, which makes them siblings. Siblings share
    // one hand-drawn target, so converting the second must take the mark away from the first.
    CGenerator* pTrunk = FindNamedGenerator(*m_pModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    CGenerator* pFirst = Add(pTrunk, "Branch");
    CGenerator* pSecond = Add(pTrunk, "Branch");
    ASSERT_TRUE(pFirst && pSecond);
    const std::string strFirst = pFirst->GetName(), strSecond = pSecond->GetName();
    auto Computed = [&]
    {
        return QTest::qWaitFor(
            [&]
            {
                QApplication::setActiveWindow(m_pWindow.get());
                return !m_pModel->NeedsCompute() && !m_pModel->m_bComputing;
            },
            60000);
    };
    ASSERT_TRUE(Computed());
    // Converting works on the nodes a generator has computed, so both must have some before the
    // menu entry is used.
    ASSERT_GT(pFirst->GetNodeCount(), 0);
    ASSERT_GT(pSecond->GetNodeCount(), 0);

    // Each conversion through the generator menu, as a user picks it.
    auto Convert = [&](CGenerator* pGenerator)
    {
        // The menu is built after selecting the generator, since it describes that selection. A
        // failed ASSERT in here leaves only the lambda, so the results are checked again after the
        // calls.
        SelectOnly({pGenerator});
        QMenu cMenu;
        m_pEditor->BuildGeneratorMenu(&cMenu, false);
        QAction* pEntry = FindAction(&cMenu, "Convert to hand drawn");
        ASSERT_TRUE(pEntry != nullptr && pEntry->isEnabled());
        pEntry->trigger();
        // Closes the conversion as its own step. The single undo below then takes back the second
        // conversion only, and the first branch has to remain hand drawn.
        m_pTreeWindow->FlushPendingUndo();
        ASSERT_TRUE(Computed());
    };
    Convert(pFirst);
    ASSERT_TRUE(pFirst->m_bHandDrawn && pFirst->m_bHandDrawnTarget);
    Convert(pSecond);
    EXPECT_TRUE(pSecond->m_bHandDrawnTarget);
    EXPECT_FALSE(pFirst->m_bHandDrawnTarget) << "one target among the siblings";

    Undo();
    CGenerator* pFirstBack = FindNamedGenerator(*m_pModel, strFirst);
    CGenerator* pSecondBack = FindNamedGenerator(*m_pModel, strSecond);
    ASSERT_TRUE(pFirstBack && pSecondBack);
    EXPECT_FALSE(pSecondBack->m_bHandDrawn);
    EXPECT_FALSE(pSecondBack->m_bHandDrawnTarget);
    EXPECT_TRUE(pFirstBack->m_bHandDrawn);
    EXPECT_TRUE(pFirstBack->m_bHandDrawnTarget) << "the target goes back to the first";
}

// "Add" > "Sphere" and "Capsule" of the collision menu make the tree window's own objects: named,
// shown among the 3D view's objects and selected; Ctrl+Z takes each away again.
TEST_F(GenerationEditorCommandsWindowTest, CollisionMenuAddsNamedShownObjectsThatUndo)
{
    const size_t nBefore = m_pModel->m_vCollisionObjects.size();
    struct SCase
    {
        const char* m_szEntry;
        const char* m_szName;
        bool m_bCapsule;
    };
    // Each round ends with an undo that restores the old count, so both kinds start from the same
    // model and the expected number is one more than before in either round.
    for (const SCase& rCase : {SCase{"Sphere", "Sphere 1", false}, SCase{"Capsule", "Capsule 1", true}})
    {
        SCOPED_TRACE(rCase.m_szEntry);
        QMenu cMenu;
        m_pEditor->BuildCollisionMenu(&cMenu);
        QAction* pAdd = FindAction(&cMenu, "Add");
        ASSERT_TRUE(pAdd != nullptr && pAdd->menu() != nullptr);
        QAction* pEntry = FindAction(pAdd->menu(), rCase.m_szEntry);
        ASSERT_NE(pEntry, nullptr);
        pEntry->trigger();
        ASSERT_EQ(m_pModel->m_vCollisionObjects.size(), nBefore + 1);
        CCollisionObject* pNew = m_pModel->m_vCollisionObjects.back();
        EXPECT_EQ(pNew->GetName(), rCase.m_szName);
        EXPECT_EQ(pNew->IsCapsule(), rCase.m_bCapsule);
        EXPECT_TRUE(pNew->IsSelected());
        // This is the list the 3D view draws from. An object could be in the model and still be
        // missing here, so both places are checked.
        const std::vector<EyeDisplayObject*>& vShown = m_pTreeWindow->Get3dDisplaySystem()->m_vRootObjects;
        EXPECT_NE(std::find(vShown.begin(), vShown.end(), static_cast<EyeDisplayObject*>(pNew)), vShown.end())
            << "the 3D view shows it";
        m_pTreeWindow->FlushPendingUndo();
        EXPECT_EQ(m_pTreeWindow->GetUndoName(), "new collision object");
        Undo();
        EXPECT_EQ(m_pModel->m_vCollisionObjects.size(), nBefore);
    }
}
