// The generation editor's keys and small commands on a real model: nothing without a model, H on a
// collapsed generator, Shift+D, the legacy search, the background colour, the descendant flags and
// the font's failure messages.

#include "editors/GenerationEditor.h"
#include "eye/EyeSysApp.h"
#include "generators/leaf/LeafNode.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <string>

namespace
{
// Saves the current global application and clears the pointer, so that an application built
// afterwards starts with none registered. The saved pointer is kept for putting back later.
struct SCommandAppDetacher
{
    SCommandAppDetacher() : m_pPrevious(g_pSysApp) { g_pSysApp = nullptr; }
    EyeSysApp* m_pPrevious;
};

// Counts update requests and answers an application folder of the test's choice.
class CCommandApp : private SCommandAppDetacher, public CHeadlessApp
{
  public:
    // Bases are constructed in the order they are listed, so g_pSysApp is already null when
    // CHeadlessApp's constructor runs. Swapping the two bases would lose that.
    CCommandApp()
    {
        SetEcho(false);
        BeginCapture();
    }
    // Ends the capture the constructor began, so a test that ends it early has to begin another
    // before leaving. Then the earlier application becomes the global one again.
    ~CCommandApp() override
    {
        EndCapture();
        g_pSysApp = m_pPrevious;
    }
    // Keeps the flags in call order, so a test can check how many requests a key made as well as
    // their values.
    void RequestUpdate(int nFlags) override { m_vUpdates.push_back(nFlags); }
    std::string GetApplicationFolder() override
    {
        return m_strFolder.empty() ? CHeadlessApp::GetApplicationFolder() : m_strFolder;
    }
    std::vector<int> m_vUpdates;
    std::string m_strFolder;
};

// A model with its tree generator as the root to hang test generators on. The model must stay
// declared before pRoot, because members are initialised in declaration order and pRoot is looked
// up in it.
struct SCommandTree
{
    SCommandTree() : pRoot(model.FindTreeGenerator()) {}
    // Registers the template and the generator with the model before linking the generator under
    // its parent. Without a template it gets a new stick node of its own.
    CGenerator* Add(CGenerator* pParent, CNode* pTemplate = nullptr)
    {
        if (pTemplate == nullptr)
            pTemplate = new CTestStickNode;
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&model, pTemplate);
        model.AddGenerator(pGenerator);
        model.CreateLink(pParent, pGenerator);
        return pGenerator;
    }
    CTreeModel model;
    CGenerator* pRoot;
};

// Hands the key event straight to the editor's handler, so no window, focus or event loop is
// involved.
void Press(CGenerationEditor& rEditor, int nKey, Qt::KeyboardModifiers eModifiers = Qt::NoModifier)
{
    QKeyEvent cEvent(QEvent::KeyPress, nKey, eModifiers);
    rEditor.OnKeyPress(&cEvent);
}
} // namespace

TEST(GenerationEditorCommands, KeysDoNothingWithoutAModel)
{
    CCommandApp app;
    CGenerationEditor cEditor;
    // Drops whatever was requested while the editor was made, so that only the keys count.
    app.m_vUpdates.clear();
    for (int nKey : {Qt::Key_A, Qt::Key_H, Qt::Key_I, Qt::Key_V, Qt::Key_Delete, Qt::Key_F2})
        Press(cEditor, nKey, Qt::ControlModifier);
    EXPECT_TRUE(app.m_vUpdates.empty());
    // With a model every key, handled or not, asks for an update.
    SCommandTree tree;
    cEditor.SetTreeModel(&tree.model);
    app.m_vUpdates.clear();
    Press(cEditor, Qt::Key_V);
    Press(cEditor, Qt::Key_J);
    EXPECT_EQ(app.m_vUpdates, (std::vector<int>{0, 0}));
    // The tree is declared after the editor and so is destroyed first; detaching keeps the editor
    // from holding a pointer to a dead model.
    cEditor.SetTreeModel(nullptr);
}

TEST(GenerationEditorCommands, HiddenStateFollowsACollapsedGeneratorBothWays)
{
    CCommandApp app;
    SCommandTree tree;
    // Root > a, with b and d under a, and c under b: a grandchild and a second branch are both
    // covered.
    CGenerator* a = tree.Add(tree.pRoot);
    CGenerator* b = tree.Add(a);
    CGenerator* c = tree.Add(b);
    CGenerator* d = tree.Add(a);
    // One descendant hidden on its own beforehand.
    c->SetHidden(true);
    CGenerationEditor cEditor;
    cEditor.SetTreeModel(&tree.model);
    a->ToggleCollapse(1.0f);
    ASSERT_TRUE(a->m_bCollapsed);
    a->SetSelected(true);

    app.m_vUpdates.clear();
    // The descendants take a's new state rather than each flipping its own: c was already hidden,
    // and a flip would have shown it.
    Press(cEditor, Qt::Key_H);
    for (CGenerator* g : {a, b, c, d})
        EXPECT_TRUE(g->IsHidden()) << g->GetName();
    // The change of visibility asks for 1 first, then the key handler adds its usual 0.
    EXPECT_EQ(app.m_vUpdates, (std::vector<int>{1, 0}));
    // The second press shows c too, so its own earlier hidden state is not brought back.
    Press(cEditor, Qt::Key_H);
    for (CGenerator* g : {a, b, c, d})
        EXPECT_FALSE(g->IsHidden()) << g->GetName();

    // Nothing selected: nothing toggled and no compute update, only the key's own request.
    a->SetSelected(false);
    app.m_vUpdates.clear();
    Press(cEditor, Qt::Key_H);
    EXPECT_FALSE(a->IsHidden());
    EXPECT_EQ(app.m_vUpdates, (std::vector<int>{0}));
    cEditor.SetTreeModel(nullptr);
}

TEST(GenerationEditorCommands, ShiftDSelectsEveryDescendant)
{
    CCommandApp app;
    SCommandTree tree;
    CGenerator* a = tree.Add(tree.pRoot);
    CGenerator* b = tree.Add(a);
    CGenerator* c = tree.Add(b);
    CGenerator* other = tree.Add(tree.pRoot);
    CGenerationEditor cEditor;
    cEditor.SetTreeModel(&tree.model);
    a->SetSelected(true);
    // D without Shift must leave the selection alone.
    Press(cEditor, Qt::Key_D);
    EXPECT_FALSE(b->IsSelected());
    Press(cEditor, Qt::Key_D, Qt::ShiftModifier);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    // The selection spreads downwards only: neither a's sibling nor its parent is taken.
    EXPECT_FALSE(other->IsSelected());
    EXPECT_FALSE(tree.pRoot->IsSelected());
    cEditor.SetTreeModel(nullptr);
}

TEST(GenerationEditorCommands, LockAndTargetKeysActOnTheSelection)
{
    CCommandApp app;
    SCommandTree tree;
    CGenerator* a = tree.Add(tree.pRoot);
    CGenerator* b = tree.Add(tree.pRoot);
    a->m_bHandDrawn = true;
    b->m_bHandDrawn = true;
    // b starts as the target, so the T key below has a mark to move.
    b->m_bHandDrawnTarget = true;
    CGenerationEditor cEditor;
    cEditor.SetTreeModel(&tree.model);
    a->SetSelected(true);
    // L flips m_bHandDrawnSource on the selected generator; b, not selected, still shows the
    // starting value, true.
    Press(cEditor, Qt::Key_L);
    EXPECT_FALSE(a->m_bHandDrawnSource);
    EXPECT_TRUE(b->m_bHandDrawnSource);
    // Shift+L selects every generator like the selection and locks nothing.
    Press(cEditor, Qt::Key_L, Qt::ShiftModifier);
    EXPECT_FALSE(a->m_bHandDrawnSource);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(b->m_bHandDrawnSource);
    // Shift+L also selected b, so it is taken out again to let the next L and T act on a alone.
    b->SetSelected(false);
    Press(cEditor, Qt::Key_L);
    EXPECT_TRUE(a->m_bHandDrawnSource);
    // T makes the selected hand-drawn generator its siblings' target.
    Press(cEditor, Qt::Key_T);
    EXPECT_TRUE(a->m_bHandDrawnTarget);
    // The mark moves instead of being added: setting it on a clears it on its sibling b.
    EXPECT_FALSE(b->m_bHandDrawnTarget);
    cEditor.SetTreeModel(nullptr);
}

TEST(GenerationEditorCommands, LegacySearchColoursAndDescendantFlags)
{
    CCommandApp app;
    SCommandTree tree;
    CGenerator* pLeaves = tree.Add(tree.pRoot, new CLeafNode);
    CGenerator* pSticks = tree.Add(tree.pRoot);
    CGenerationEditor cEditor;
    // Without a model the search finds nothing, and it accepts null for both flags.
    EXPECT_FALSE(cEditor.FindLegacyGenerators(nullptr, nullptr));
    cEditor.SetTreeModel(&tree.model);

    bool bSpine = false, bLeaf = false;
    // An unselected legacy generator is found, but the flags stay as they were.
    EXPECT_TRUE(cEditor.FindLegacyGenerators(&bSpine, &bLeaf));
    EXPECT_FALSE(bSpine);
    EXPECT_FALSE(bLeaf);
    pLeaves->SetSelected(true);
    // The return value covers the whole model, while each flag needs a selected generator of its
    // kind; a leaf node sets only the second.
    EXPECT_TRUE(cEditor.FindLegacyGenerators(&bSpine, &bLeaf));
    EXPECT_FALSE(bSpine);
    EXPECT_TRUE(bLeaf);

    // The background colour goes to the selected generators only.
    pLeaves->SetSelected(false);
    app.m_vUpdates.clear();
    // With nothing selected no generator changes, yet one update is still requested.
    cEditor.BackgroundColorChanged(QColor(255, 0, 0));
    EXPECT_FALSE(pLeaves->m_bSetBackgroundIconColor);
    EXPECT_EQ(app.m_vUpdates, (std::vector<int>{0}));
    pSticks->SetSelected(true);
    // The alpha of 10 is ignored: red 255 becomes 1.0, and the stored alpha reads back as 1.0.
    cEditor.BackgroundColorChanged(QColor(255, 0, 0, 10));
    float afColor[4];
    pSticks->GetBackgroundIconColor(afColor);
    EXPECT_EQ(std::vector<float>(afColor, afColor + 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));

    // The descendant flags follow the links, also clearing stale ones.
    pSticks->m_bHasDescendants = true;
    // pSticks has no children, so the flag set by hand above is cleared, while the root has two
    // and gets it.
    cEditor.UpdateHasDescendants();
    EXPECT_TRUE(tree.pRoot->m_bHasDescendants);
    EXPECT_FALSE(pSticks->m_bHasDescendants);
    EXPECT_FALSE(pLeaves->m_bHasDescendants);
    cEditor.SetTreeModel(nullptr);
}

class GenerationEditorFont : public CGLTest
{
};

TEST_F(GenerationEditorFont, MissingAndEmptyFontFilesAreReported)
{
    CCommandApp app;
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    // The font path goes through bin/.. and the folder must exist for that path to resolve on
    // systems that walk each part.
    ASSERT_TRUE(QDir().mkpath(cDir.path() + "/bin"));
    ASSERT_TRUE(QDir().mkpath(cDir.path() + "/app_data"));
    app.m_strFolder = (cDir.path() + "/bin").toStdString();
    const std::string strFont = app.m_strFolder + "/../app_data/verdana_large.fnt";

    CGenerationEditor cEditor;
    // Restarting the capture discards anything printed while the editor was made.
    app.EndCapture();
    app.BeginCapture();
    cEditor.LoadFont();
    std::string strText = app.EndCapture();
    EXPECT_NE(strText.find("<error>Font load failure - failed to load file '" + strFont + "'"),
              std::string::npos)
        << strText;

    // Opening for writing creates a file of zero length, so the next load gets past opening and
    // fails at the seek instead.
    QFile cEmpty(QString::fromStdString(strFont));
    ASSERT_TRUE(cEmpty.open(QIODevice::WriteOnly));
    cEmpty.close();
    app.BeginCapture();
    cEditor.LoadFont();
    strText = app.EndCapture();
    EXPECT_NE(strText.find("<error>Font load failure - file seek failed on '" + strFont + "'"),
              std::string::npos)
        << strText;
    // Leaves a capture open for the application's destructor to end.
    app.BeginCapture();
}
