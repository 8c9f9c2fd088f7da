// The generation editor's commands on the real main window, the way a user reaches them: conversions of
// collapsed generators and the questions about node edits, the default-generator titles, templates
// through the main window's file dialogs, the start dialog at start-up and after the last tree closes,
// the start dialog's loader thread, visibility of collision objects, row moves, pasting properties from
// the menu, and menu entries whose object went while the menu was open.
#include "MainWindowTestSupport.h"

#include "app/AppPreferences.h"
#include "editors/GenerationEditor.h"
#include "editors/MessageDialog.h"
#include "editors/NewTreeDialog.h"
#include "editors/ScrollableToolbox.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QOpenGLWidget>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace editor_workflow
{
QStringList MenuTexts(QMenu* pMenu)
{
    QStringList v;
    for (QAction* pAction : pMenu->actions())
        v << (pAction->isSeparator() ? QString("-") : pAction->text());
    return v;
}

QAction* FindEntry(QMenu* pMenu, const QString& strText)
{
    for (QAction* pAction : pMenu->actions())
    {
        if (pAction->text() == strText)
            return pAction;
        if (pAction->menu() != nullptr)
            if (QAction* pFound = FindEntry(pAction->menu(), strText))
                return pFound;
    }
    return nullptr;
}

bool IsListed(CTreeModel& rModel, const CGenerator* pGenerator)
{
    return std::find(rModel.m_vGenerators.begin(), rModel.m_vGenerators.end(), pGenerator) !=
           rModel.m_vGenerators.end();
}

CGenerator* NamedGenerator(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

std::string KindOf(const CGenerator* pGenerator)
{
    return pGenerator->GetTemplateNode() != nullptr ? pGenerator->GetTemplateNode()->GetClassName() : "";
}

// While it lives: every start dialog that opens is counted and handed to the function (which closes it;
// when there is none, the dialog is cancelled).
class CStartDialogWatcher
{
  public:
    explicit CStartDialogWatcher(std::function<void(CNewTreeDialog*)> fnAnswer = nullptr)
        : m_fnAnswer(std::move(fnAnswer))
    {
        m_cTimer.setInterval(20);
        QObject::connect(&m_cTimer, &QTimer::timeout,
                         [this]
                         {
                             CNewTreeDialog* pDialog = qobject_cast<CNewTreeDialog*>(QApplication::activeModalWidget());
                             if (pDialog == nullptr || pDialog == m_pLast)
                                 return;
                             m_pLast = pDialog;
                             ++m_nShown;
                             if (m_fnAnswer)
                                 m_fnAnswer(pDialog);
                             else
                                 pDialog->findChild<QPushButton*>("m_pCancel")->click();
                         });
        m_cTimer.start();
    }
    int m_nShown = 0;

  private:
    std::function<void(CNewTreeDialog*)> m_fnAnswer;
    QPointer<CNewTreeDialog> m_pLast;
    QTimer m_cTimer;
};

// The environment variable that keeps the start dialog away, unset while it lives.
class CStartDialogAllowed
{
  public:
    CStartDialogAllowed() { qunsetenv("GROVIX_NO_START_DIALOG"); }
    ~CStartDialogAllowed() { qputenv("GROVIX_NO_START_DIALOG", "1"); }
};
} // namespace editor_workflow
using namespace editor_workflow;

class GenerationEditorWorkflowTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1400, 900);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(m_pWindow->OpenModelFile(SamplePath("Broadleaf.gxm"), false, false));
        }
        m_pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTreeWindow, nullptr);
        m_pModel = &m_pTreeWindow->m_cTreeModel;
        m_pEditor = m_pWindow->GetGenerationEditor();
        ASSERT_NE(m_pEditor, nullptr);
        m_pWindow->WindowActivated();
        ASSERT_EQ(m_pEditor->GetTreeModel(), m_pModel);
        m_pRoot = m_pModel->FindTreeGenerator();
        ASSERT_NE(m_pRoot, nullptr);
        m_pTreeWindow->FlushPendingUndo();
    }

    void TearDown() override
    {
        g_vecPropertyClipboard.clear();
        g_strClipboardSource.clear();
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // A copy of the sample the window may write beside (its autosave copy), made once per test.
    QString SamplePath(const char* szFile)
    {
        const QString strCopy = CopySampleInto(m_cModels.path(), szFile);
        EXPECT_FALSE(strCopy.isEmpty()) << szFile;
        return strCopy;
    }

    void SelectOnly(std::initializer_list<CGenerator*> vGenerators)
    {
        g_pSysApp->SetAllSelected(false);
        for (CGenerator* pGenerator : vGenerators)
            pGenerator->SetSelected(true);
    }

    CGenerator* Add(CGenerator* pParent, const std::string& strKind)
    {
        int nIndex = -1;
        for (uint32_t i = 0; i < m_pModel->GetNodeTemplateCount(); ++i)
            if (CNode* pTemplate = m_pModel->GetNodeTemplate(i);
                pTemplate != nullptr && pTemplate->GetClassName() == strKind)
                nIndex = int(i);
        EXPECT_GE(nIndex, 0) << strKind;
        g_pSysApp->SetAllSelected(false);
        if (pParent != nullptr)
            pParent->SetSelected(true);
        m_pEditor->AddDefaultGenerator(nIndex);
        std::vector<CGenerator*> vSelected;
        m_pModel->GetSelectedGenerators(vSelected);
        m_pTreeWindow->FlushPendingUndo();
        return vSelected.empty() ? nullptr : vSelected.front();
    }

    bool WaitForCompute() { return WaitForSettledTree(*m_pWindow, *m_pModel); }

    void Undo()
    {
        m_pTreeWindow->FlushPendingUndo();
        m_pTreeWindow->Undo();
    }

    QAction* MainAction(const char* szName) { return m_pWindow->findChild<QAction*>(szName); }

    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
    CTreeWindow* m_pTreeWindow = nullptr;
    CTreeModel* m_pModel = nullptr;
    CGenerationEditor* m_pEditor = nullptr;
    CGenerator* m_pRoot = nullptr;
};

// A collapsed generator hides its subtree; converting it hands the whole subtree to the new generator,
// from the menu and in the growth wizard's conversion of every batched leaf (where the hidden child is
// itself converted later in the same walk).
TEST_F(GenerationEditorWorkflowTest, ConvertingACollapsedGeneratorKeepsTheSubtreeItHides)
{
    struct SCase
    {
        const char* m_szName;
        const char* m_szKind;     // the collapsed generator's kind
        const char* m_szChild;    // its hidden child's kind
        bool m_bWizard;           // converted by the walk over every batched leaf
        const char* m_szNewKind;  // the kind the collapsed one becomes
    };
    const SCase aCases[] = {
        {"menu", "Leaf Mesh", "Branch", false, "BatchedLeaf"},
        {"wizard", "BatchedLeaf", "BatchedLeaf", true, "Leaf Mesh"},
    };
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        CGenerator* pBranch = Add(m_pRoot, "Branch");
        CGenerator* pLeaf = Add(pBranch, rCase.m_szKind);
        CGenerator* pChild = Add(nullptr, rCase.m_szChild);
        CGenerator* pGrandChild = Add(nullptr, "Branch");
        ASSERT_TRUE(pBranch && pLeaf && pChild && pGrandChild);
        ASSERT_NE(m_pModel->CreateLink(pLeaf, pChild), nullptr);
        ASSERT_NE(m_pModel->CreateLink(pChild, pGrandChild), nullptr);
        pLeaf->SetName(std::string("Hiding ") + rCase.m_szName);
        pChild->SetName(std::string("Hidden ") + rCase.m_szName);
        pLeaf->m_bCollapsed = true;
        m_pEditor->LayoutGenerators();
        m_pTreeWindow->FlushPendingUndo();
        const size_t nGenerators = m_pModel->m_vGenerators.size();
        const size_t nLinks = m_pModel->m_vLinks.size();

        SelectOnly({pLeaf});
        if (rCase.m_bWizard)
            m_pEditor->ConvertBatchedLeafGenerators();
        else
            m_pEditor->SlotConvertToBatchedLeaf();
        EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators) << "nothing below the collapsed one goes";
        EXPECT_EQ(m_pModel->m_vLinks.size(), nLinks);
        CGenerator* pNew = NamedGenerator(*m_pModel, std::string("Hiding ") + rCase.m_szName);
        if (rCase.m_bWizard)
        {
            // A batched leaf's name is not carried over: find the new one by its parent.
            pNew = nullptr;
            for (CGenerator* pGenerator : m_pModel->m_vGenerators)
                if (m_pModel->GetParent(pGenerator) == pBranch)
                    pNew = pGenerator;
        }
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(KindOf(pNew), rCase.m_szNewKind);
        EXPECT_TRUE(pNew->m_bCollapsed) << "the new generator hides the subtree as the old one did";
        EXPECT_TRUE(IsListed(*m_pModel, pGrandChild));
        CGenerator* pChildNow = nullptr;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            if (m_pModel->GetParent(pGenerator) == pNew)
                pChildNow = pGenerator;
        ASSERT_NE(pChildNow, nullptr) << "the hidden child hangs under the new generator";
        if (rCase.m_bWizard)
            EXPECT_EQ(KindOf(pChildNow), "Leaf Mesh") << "the hidden batched leaf is converted too";
        else
            EXPECT_EQ(pChildNow, pChild);
        EXPECT_EQ(m_pModel->GetParent(pGrandChild), pChildNow);

        // One undo step brings back the old generator (and, from the menu, its child under it).
        if (!rCase.m_bWizard)
        {
            Undo();
            CGenerator* pOld = NamedGenerator(*m_pModel, std::string("Hiding ") + rCase.m_szName);
            ASSERT_NE(pOld, nullptr);
            EXPECT_EQ(KindOf(pOld), rCase.m_szKind);
            EXPECT_EQ(m_pModel->GetParent(pChild), pOld);
            EXPECT_EQ(m_pModel->m_vGenerators.size(), nGenerators);
        }
        m_pTreeWindow->FlushPendingUndo();
    }
}

// Node edits a conversion loses: the menu's conversion asks once for the whole selection, and "No"
// converts none of it.
TEST_F(GenerationEditorWorkflowTest, ConversionFromTheMenuAsksOnceAboutNodeEdits)
{
    CGenerator* pTwigs = NamedGenerator(*m_pModel, "Twigs");
    ASSERT_NE(pTwigs, nullptr);
    CGenerator* pA = Add(pTwigs, "Leaf Mesh");
    CGenerator* pB = Add(pTwigs, "Leaf Mesh");
    ASSERT_TRUE(pA && pB);
    ASSERT_TRUE(WaitForCompute());
    ASSERT_FALSE(pA->GetNodes().empty());
    ASSERT_FALSE(pB->GetNodes().empty());
    for (CGenerator* pGenerator : {pA, pB})
        pGenerator->GetNodes().front()->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.5f);
    ASSERT_TRUE(m_pWindow->GetWarnAboutNodeEditLosses());
    const std::string strA = pA->GetName(), strB = pB->GetName();

    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "No";
        SelectOnly({pA, pB});
        m_pEditor->SlotConvertToBatchedLeaf();
        EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 1) << cAnswerer.m_astrBoxes.join("\n").toStdString();
        EXPECT_TRUE(cAnswerer.m_astrBoxes.value(0).contains("2 node/freehand edits"));
    }
    EXPECT_EQ(KindOf(pA), "Leaf Mesh");
    EXPECT_EQ(KindOf(pB), "Leaf Mesh");
    EXPECT_FALSE(m_pTreeWindow->HasPendingUndo()) << "a refused conversion records nothing";
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "Yes";
        SelectOnly({pA, pB});
        m_pEditor->SlotConvertToBatchedLeaf();
        EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 1);
    }
    CGenerator* pNewA = NamedGenerator(*m_pModel, strA);
    CGenerator* pNewB = NamedGenerator(*m_pModel, strB);
    ASSERT_TRUE(pNewA && pNewB);
    EXPECT_EQ(KindOf(pNewA), "BatchedLeaf");
    EXPECT_EQ(KindOf(pNewB), "BatchedLeaf");
}

TEST_F(GenerationEditorWorkflowTest, RandomizeAsksBeforeNodeEditsGo)
{
    ASSERT_TRUE(WaitForCompute());
    CGenerator* pTwigs = NamedGenerator(*m_pModel, "Twigs");
    ASSERT_TRUE(pTwigs && !pTwigs->GetNodes().empty());
    CNode* pNode = pTwigs->GetNodes().front();
    pNode->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.5f);
    SelectOnly({pTwigs});
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "No";
        m_pEditor->SlotRandomize();
        ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1);
        EXPECT_TRUE(cAnswerer.m_astrBoxes.front().startsWith("Confirm Node Edit Loss|"));
    }
    EXPECT_FALSE(m_pTreeWindow->HasPendingUndo()) << "a refused randomize changes nothing";
    EXPECT_TRUE(pNode->HasNodeEdits());
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "Yes";
        m_pEditor->SlotRandomize();
        EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 1);
    }
    m_pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(m_pTreeWindow->GetUndoName(), "randomize");
}

TEST_F(GenerationEditorWorkflowTest, DefaultGeneratorEntriesReadAsTheUserKnowsTheKinds)
{
    QMenu cMenu;
    m_pEditor->BuildTemplateMenu(&cMenu, QString());
    QAction* pDefaults = FindEntry(&cMenu, "Default generator");
    ASSERT_TRUE(pDefaults && pDefaults->menu());
    EXPECT_EQ(MenuTexts(pDefaults->menu()),
              (QStringList{"Branch", "Leaf mesh", "Batched leaf", "Frond", "Cap", "Fin", "Knot", "Mesh",
                           "Mesh converter", "Stitch", "Target", "Zone", "Card", "Cage", "Mesh detail", "Decal"}));
}

// "Save selected as template..." and "From file..." go through the main window's remembering file
// dialogs; a template file is recognised by its extension in any case, and never goes through the
// import options.
TEST_F(GenerationEditorWorkflowTest, TemplateFilesThroughTheMainWindowsDialogsInAnyCase)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    CGenerator* pBranch = Add(m_pRoot, "Branch");
    Add(pBranch, "Leaf Mesh");
    SelectOnly({pBranch});
    m_pEditor->SlotSelectAllDescendants();
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = cDir.path() + "/Upper";
        m_pEditor->SlotSaveAsTemplate();
        ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
        EXPECT_TRUE(cAnswerer.m_astrFileDialogs.front().startsWith("Save Template|Templates (*.gxt);;All files (*.*)|"))
            << cAnswerer.m_astrFileDialogs.front().toStdString();
    }
    ASSERT_TRUE(QFile::rename(cDir.path() + "/Upper.gxt", cDir.path() + "/UPPER.GXT"));

    struct SCase
    {
        QString m_strFile;
        size_t m_nAdded;
    };
    const SCase aCases[] = {{cDir.path() + "/UPPER.GXT", 2}, {QString(), 0}};
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_strFile.toStdString());
        const size_t nBefore = m_pModel->m_vGenerators.size();
        SelectOnly({});
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = rCase.m_strFile;
        m_pEditor->SlotAddTemplateFromFile();
        ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
        EXPECT_TRUE(cAnswerer.m_astrFileDialogs.front().startsWith("Open Template|Templates (*.gxt);;All files (*.*)|"));
        EXPECT_TRUE(cAnswerer.m_astrOptionDialogs.isEmpty()) << cAnswerer.m_astrOptionDialogs.join(",").toStdString();
        EXPECT_EQ(m_pModel->m_vGenerators.size(), nBefore + rCase.m_nAdded);
        if (!rCase.m_strFile.isEmpty())
        {
            // The open dialog starts where the save answer went.
            ASSERT_EQ(cAnswerer.m_astrDialogFolders.size(), 1);
            EXPECT_EQ(QDir(cAnswerer.m_astrDialogFolders.front()), QDir(cDir.path()));
        }
    }
}

// The start dialog: at start-up only without a model on the command line, after the last tree closes,
// never in a batch run, never with "ShowNewOnStart" off, and never while the test variable is set.
TEST_F(GenerationEditorWorkflowTest, StartDialogComesAtStartUpAndAfterTheLastTreeCloses)
{
    // The test variable holds: closing the last tree shows nothing.
    {
        CStartDialogWatcher cWatcher;
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "No";
        MainAction("actionClose")->trigger();
        QTest::qWait(100);
        EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true), nullptr);
        EXPECT_EQ(cWatcher.m_nShown, 0);
    }
    CStartDialogAllowed cAllowed;
    struct SCase
    {
        const char* m_szName;
        bool m_bInteractive;
        bool m_bStartUpAllowed; // no model on the command line
        bool m_bStartUp;        // the start-up call, else the one after the last close
        bool m_bSetting;
        int m_nShown;
    };
    const SCase aCases[] = {
        {"start-up", true, true, true, true, 1},
        {"start-up with a model file", true, false, true, true, 0},
        {"start-up, setting off", true, true, true, false, 0},
        {"batch", false, true, true, true, 0},
        {"last close", true, false, false, true, 1},
        {"last close, batch", false, false, false, true, 0},
    };
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        QSettings().setValue("ShowNewOnStart", rCase.m_bSetting);
        std::unique_ptr<MainWindow> pWindow;
        {
            CCapturedOutput cQuiet(false);
            pWindow = std::make_unique<MainWindow>(rCase.m_bInteractive, rCase.m_bStartUpAllowed);
        }
        CSysAppScope cScope(pWindow.get());
        CStartDialogWatcher cWatcher;
        pWindow->ShowStartDialogIfWanted(rCase.m_bStartUp);
        EXPECT_EQ(cWatcher.m_nShown, rCase.m_nShown);
    }

    // Through the real window: File > Close on the last tree brings the dialog; its template row
    // offers the shipped tree templates, and a click on one opens it as a new untitled tree.
    QSettings().setValue("ShowNewOnStart", true);
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(SamplePath("Broadleaf.gxm"), false, false));
    }
    QStringList vLabels;
    CStartDialogWatcher cWatcher(
        [&](CNewTreeDialog* pDialog)
        {
            QWidget* pRow = pDialog->findChild<QWidget*>("m_pTemplateList");
            ASSERT_NE(pRow, nullptr);
            QToolButton* pChosen = nullptr;
            for (QToolButton* pTile : pRow->findChildren<QToolButton*>("NewTemplateButton"))
            {
                const QString strLabel = pTile->toolTip().section('\n', 0, 0);
                vLabels << strLabel;
                if (strLabel == "Young sapling")
                    pChosen = pTile;
            }
            if (pChosen != nullptr)
                pChosen->click();
            else
                pDialog->findChild<QPushButton*>("m_pCancel")->click();
        });
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "No";
        CCapturedOutput cQuiet(false);
        MainAction("actionClose")->trigger();
        QTest::qWait(100);
    }
    EXPECT_EQ(cWatcher.m_nShown, 1);
    EXPECT_GE(vLabels.size(), 3) << vLabels.join(",").toStdString();
    EXPECT_TRUE(vLabels.contains("Young sapling")) << vLabels.join(",").toStdString();
    CTreeWindow* pOpened = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pOpened, nullptr);
    EXPECT_TRUE(pOpened->m_strFileName.empty()) << "a template opens untitled: " << pOpened->m_strFileName;
    EXPECT_NE(NamedGenerator(pOpened->m_cTreeModel, "Stem"), nullptr);
    EXPECT_FALSE(QSettings().value("recentFileList").toStringList().join(",").contains("tree_templates"));
}

// Every shipped tree template opens, and each carries a thumbnail of its tree.
TEST_F(GenerationEditorWorkflowTest, ShippedTreeTemplatesOpenAndHaveThumbnails)
{
    const QDir cRoot(QString(GROVIX_TEST_DATA_DIR) + "/../../tree_templates");
    QStringList vPaths;
    for (const QString& strFolder : cRoot.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        const QDir cFolder(cRoot.absoluteFilePath(strFolder));
        for (const QString& strFile : cFolder.entryList(QStringList{"*.gxm"}, QDir::Files, QDir::Name))
            vPaths << cFolder.absoluteFilePath(strFile);
    }
    ASSERT_GE(vPaths.size(), 3);
    for (const QString& strPath : vPaths)
    {
        SCOPED_TRACE(strPath.toStdString());
        // A picture of the tree, not an empty (black) one.
        const QImage cThumb = CLoadTreeIconThread::ReadThumbnail(strPath, 90, nullptr);
        ASSERT_FALSE(cThumb.isNull());
        int nLow = 255, nHigh = 0;
        for (int y = 0; y < cThumb.height(); y += 3)
            for (int x = 0; x < cThumb.width(); x += 3)
            {
                const int nGrey = qGray(cThumb.pixel(x, y));
                nLow = std::min(nLow, nGrey);
                nHigh = std::max(nHigh, nGrey);
            }
        EXPECT_GT(nHigh, 60);
        EXPECT_GT(nHigh - nLow, 40);
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strPath, true, false));
        CTreeWindow* pOpened = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(pOpened, nullptr);
        EXPECT_GT(pOpened->m_cTreeModel.m_vGenerators.size(), 2u);
    }
}

// The start dialog's loader is stopped and waited for before it is deleted, also when the dialog goes
// while the loader still has files to read.
TEST_F(GenerationEditorWorkflowTest, StartDialogNeverDeletesARunningLoader)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    QStringList vMany;
    for (int i = 0; i < 16; ++i)
    {
        const QString strCopy = cDir.path() + QString("/Tree_%1.gxm").arg(i);
        ASSERT_TRUE(QFile::copy(SamplePath("Broadleaf.gxm"), strCopy));
        vMany << strCopy;
    }
    QSettings().setValue("recentFileList", vMany);
    int nDeleted = 0, nDeletedWhileRunning = 0, nRunningAtClose = 0;
    for (int i = 0; i < 5; ++i)
    {
        auto pDialog = std::make_unique<CNewTreeDialog>(m_pWindow.get(), nullptr, nullptr);
        CLoadTreeIconThread* pLoader = pDialog->GetLoader();
        ASSERT_NE(pLoader, nullptr);
        // Told on the loader's own destruction: whether its thread still ran then.
        QObject::connect(pLoader, &QObject::destroyed, [&, pLoader]
                         {
                             ++nDeleted;
                             nDeletedWhileRunning += pLoader->isRunning() ? 1 : 0;
                         });
        nRunningAtClose += pLoader->isRunning() ? 1 : 0;
        pDialog.reset();
    }
    EXPECT_EQ(nDeleted, 5) << "each dialog deletes its loader";
    EXPECT_EQ(nDeletedWhileRunning, 0);
    // The loader was still busy when at least one dialog went (16 files to read each time).
    EXPECT_GT(nRunningAtClose, 0);
}

// "Toggle visibility" (H) flips the selected collision objects with the selected generators and forces,
// in one undo step.
TEST_F(GenerationEditorWorkflowTest, VisibilityKeyFlipsSelectedCollisionObjectsAndUndoes)
{
    m_pEditor->SlotAddCollisionSphere();
    ASSERT_FALSE(m_pModel->m_vCollisionObjects.empty());
    CCollisionObject* pSphere = m_pModel->m_vCollisionObjects.back();
    m_pTreeWindow->FlushPendingUndo();
    CGenerator* pTwigs = NamedGenerator(*m_pModel, "Twigs");
    ASSERT_NE(pTwigs, nullptr);
    g_pSysApp->SetAllSelected(false);
    pSphere->SetSelected(true);
    pTwigs->SetSelected(true);
    ASSERT_FALSE(pSphere->IsHidden());
    QOpenGLWidget* pView = m_pEditor->GetWidget();
    QApplication::setActiveWindow(m_pWindow.get());
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_H);
    EXPECT_TRUE(pSphere->IsHidden());
    EXPECT_TRUE(pTwigs->IsHidden());
    Undo();
    ASSERT_FALSE(m_pModel->m_vCollisionObjects.empty());
    EXPECT_FALSE(m_pModel->m_vCollisionObjects.back()->IsHidden());
    EXPECT_FALSE(NamedGenerator(*m_pModel, "Twigs")->IsHidden());
}

// Moving along a level swaps with the neighbour of the same level, one place per command, and the
// move is one undo step.
TEST_F(GenerationEditorWorkflowTest, RowMovesSwapWithTheNeighbourAndUndo)
{
    CGenerator* pA = Add(m_pRoot, "Branch");
    CGenerator* pB = Add(m_pRoot, "Branch");
    CGenerator* pC = Add(m_pRoot, "Branch");
    ASSERT_TRUE(pA && pB && pC);
    auto Order = [&]
    {
        std::vector<CGenerator*> v;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            if (pGenerator == pA || pGenerator == pB || pGenerator == pC)
                v.push_back(pGenerator);
        return v;
    };
    using V = std::vector<CGenerator*>;
    ASSERT_EQ(Order(), (V{pA, pB, pC}));
    struct SCase
    {
        const char* m_szName;
        CGenerator* m_pMoved;
        bool m_bRight;
        V m_vAfter;
    };
    const SCase aCases[] = {
        {"B left", pB, false, {pB, pA, pC}},
        {"A right", pA, true, {pB, pC, pA}},
        {"B left at the front", pB, false, {pB, pC, pA}},
    };
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        const V vBefore = Order();
        SelectOnly({rCase.m_pMoved});
        if (rCase.m_bRight)
            m_pEditor->SlotMoveRight();
        else
            m_pEditor->SlotMoveLeft();
        EXPECT_EQ(Order(), rCase.m_vAfter);
        m_pTreeWindow->FlushPendingUndo();
        if (rCase.m_vAfter != vBefore)
        {
            EXPECT_EQ(m_pTreeWindow->GetUndoName(), "generator move");
            Undo();
            EXPECT_EQ(Order(), vBefore);
            m_pTreeWindow->Redo();
            EXPECT_EQ(Order(), rCase.m_vAfter);
        }
    }
}

// "Paste '<source>'" in the generator menu: shown only with a source, enabled when a value fits the
// selection, one undo step.
TEST_F(GenerationEditorWorkflowTest, PasteFromThePropertyClipboardInTheGeneratorMenu)
{
    CGenerator* pTwigs = NamedGenerator(*m_pModel, "Twigs");
    CGenerator* pLimbs = NamedGenerator(*m_pModel, "Limbs");
    ASSERT_TRUE(pTwigs && pLimbs);
    CSplineProperty* pSource = nullptr;
    std::vector<EyeProperty*> vProperties;
    pTwigs->GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
        if (CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pProperty); pCurve != nullptr && pSource == nullptr)
            pSource = pCurve;
    ASSERT_NE(pSource, nullptr);
    const std::string strName = pSource->GetName();
    auto ValueIn = [&](CGenerator* pGenerator)
    {
        std::vector<EyeProperty*> v;
        pGenerator->GetProperties(v, false);
        for (EyeProperty* pProperty : v)
            if (pProperty->GetName() == strName)
                if (CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
                    return pCurve->m_fValue;
        return -12345.0f;
    };
    const float fLimbs = ValueIn(pLimbs);
    ASSERT_NE(fLimbs, -12345.0f);
    pSource->m_fValue = fLimbs + 0.375f;
    SelectOnly({pLimbs});

    QMenu cNoSource;
    m_pEditor->BuildGeneratorMenu(&cNoSource, false);
    for (const QString& strText : MenuTexts(&cNoSource))
        EXPECT_FALSE(strText.startsWith("Paste '")) << strText.toStdString();

    g_vecPropertyClipboard.clear();
    CapturePropertyValue(pSource, g_vecPropertyClipboard);
    // Named by its label, as the property bar's rows copy it.
    g_vecPropertyClipboard.back().m_strName = pSource->GetLabel();
    g_strClipboardSource = "Length";
    QMenu cMenu;
    m_pEditor->BuildGeneratorMenu(&cMenu, false);
    QAction* pPaste = FindEntry(&cMenu, "Paste 'Length'");
    ASSERT_NE(pPaste, nullptr) << MenuTexts(&cMenu).join("|").toStdString();
    EXPECT_TRUE(pPaste->isEnabled());
    pPaste->trigger();
    EXPECT_FLOAT_EQ(ValueIn(pLimbs), fLimbs + 0.375f);
    m_pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(m_pTreeWindow->GetUndoName(), "Paste");
    Undo();
    EXPECT_FLOAT_EQ(ValueIn(NamedGenerator(*m_pModel, "Limbs")), fLimbs);

    // A value no property of the selection takes: the entry is there but disabled.
    g_vecPropertyClipboard.front().m_strName = "No such property";
    QMenu cUnfit;
    m_pEditor->BuildGeneratorMenu(&cUnfit, false);
    QAction* pUnfit = FindEntry(&cUnfit, "Paste 'Length'");
    ASSERT_NE(pUnfit, nullptr);
    EXPECT_FALSE(pUnfit->isEnabled());
}

// The wind object's and the light's own copies go to the one property clipboard: the generator menu
// offers "Paste 'Fan object'" or "Paste 'Light object'" like any other copy, pastes into the selected
// object as its own paste does (settings shown under another label too) as one "Paste" step that the
// main window's Undo takes back, and only the copied object's own paste is offered. One object's copy
// never goes into the other object.
TEST_F(GenerationEditorWorkflowTest, WindAndLightCopiesPasteFromTheGeneratorMenuAndUndo)
{
    CFan* pFan = m_pModel->m_pFan;
    EyeLight* pLight = m_pModel->m_pLight;
    ASSERT_TRUE(pFan != nullptr && pLight != nullptr);
    QAction* pUndo = MainAction("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    // The wind menu's Paste entry, and the light's Paste button as the property bar shows it.
    auto WindPasteOffered = [&]
    {
        QMenu cWind;
        m_pTreeWindow->BuildWindMenu(&cWind);
        QAction* pPaste = FindEntry(&cWind, "Paste");
        return pPaste != nullptr && pPaste->isEnabled();
    };
    auto LightPasteOffered = [&]
    {
        EyeProperty* pPaste = pLight->FindProperty("Commands:Paste");
        pLight->IsPropertyVisible(pPaste);
        return bool(pPaste->m_bEditable);
    };
    auto TriggerWindEntry = [&](const char* szEntry)
    {
        QMenu cWind;
        m_pTreeWindow->BuildWindMenu(&cWind);
        QAction* pEntry = FindEntry(&cWind, szEntry);
        ASSERT_NE(pEntry, nullptr) << szEntry;
        pEntry->trigger();
    };
    // "Edit wind properties..." selects the wind object alone; "Copy" copies its settings.
    auto SelectFan = [&] { TriggerWindEntry("Edit wind properties..."); };
    auto CopyFan = [&] { TriggerWindEntry("Copy"); };
    auto SelectLight = [&]
    {
        g_pSysApp->SetAllSelected(false);
        pLight->SetSelected(true);
        g_pSysApp->SelectionChanged(false);
    };
    auto CopyLight = [&]
    {
        EyeProperty* pCopy = pLight->FindProperty("Commands:Copy");
        ASSERT_NE(pCopy, nullptr);
        pCopy->SetBool(!pCopy->GetBool());
    };
    struct SCase
    {
        const char* m_szEntry;
        std::function<void()> m_fnCopy, m_fnSelectTarget;
        EyePropertyContainer* m_pTarget;
        // Properties of the target changed after the copy, with their changed values.
        std::vector<std::pair<const char*, double>> m_vChanged;
        bool m_bPasted;
        bool m_bWindPaste, m_bLightPaste;
    };
    const SCase asCases[] = {
        // "Settings:Strength response time" is shown as "Settings:Response Times:Strength".
        {"Paste 'Fan object'", CopyFan, SelectFan, pFan,
         {{"Settings:Strength", 0.75}, {"Settings:Strength response time", 0.125}}, true, true, false},
        {"Paste 'Light object'", CopyLight, SelectLight, pLight, {{"Environment:Directional:Intensity", 3.5}},
         true, false, true},
        {"Paste 'Light object'", CopyLight, SelectFan, pFan, {{"Transform:Rotation:Angle", 20.0}}, false, false,
         true},
        {"Paste 'Fan object'", CopyFan, SelectLight, pLight, {{"Transform:Rotation:Angle", 20.0}}, false, true,
         false},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(std::string(sCase.m_szEntry) + (sCase.m_pTarget == pFan ? " into the wind object"
                                                                              : " into the light"));
        auto Value = [&](const char* szName)
        {
            EyeProperty* pValue = sCase.m_pTarget->FindProperty(szName);
            EXPECT_NE(pValue, nullptr) << szName;
            return pValue != nullptr ? pValue->GetReal() : 0.0;
        };
        auto SetValue = [&](const char* szName, double dValue)
        {
            EyeProperty* pValue = sCase.m_pTarget->FindProperty(szName);
            ASSERT_NE(pValue, nullptr) << szName;
            pValue->SetReal(dValue);
        };
        std::vector<double> vBefore;
        for (const auto& [szName, dChanged] : sCase.m_vChanged)
        {
            vBefore.push_back(Value(szName));
            ASSERT_NE(vBefore.back(), dChanged) << szName;
        }
        sCase.m_fnCopy();
        sCase.m_fnSelectTarget();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(sCase.m_pTarget->IsSelected());
        EXPECT_EQ(WindPasteOffered(), sCase.m_bWindPaste);
        EXPECT_EQ(LightPasteOffered(), sCase.m_bLightPaste);
        for (const auto& [szName, dChanged] : sCase.m_vChanged)
            SetValue(szName, dChanged);
        m_pTreeWindow->FlushPendingUndo();
        const size_t nUndoBefore = m_pTreeWindow->m_vUndo.size();

        QMenu cMenu;
        m_pEditor->BuildGeneratorMenu(&cMenu, true);
        QAction* pPaste = FindEntry(&cMenu, sCase.m_szEntry);
        ASSERT_NE(pPaste, nullptr) << MenuTexts(&cMenu).join("|").toStdString();
        EXPECT_EQ(pPaste->isEnabled(), sCase.m_bPasted);
        if (!sCase.m_bPasted)
        {
            // The refused object is still what the paste aims at: it does not fall to the Tree generator.
            std::vector<EyePropertyContainer*> vTargets;
            m_pModel->CollectPasteTargets(vTargets);
            EXPECT_TRUE(vTargets.empty()) << vTargets.size() << " targets";
            // Even when asked, the editor's paste leaves the other object as it is.
            m_pEditor->SlotPasteProperties();
            m_pTreeWindow->FlushPendingUndo();
            for (const auto& [szName, dChanged] : sCase.m_vChanged)
                EXPECT_DOUBLE_EQ(Value(szName), dChanged) << szName;
            EXPECT_EQ(m_pTreeWindow->m_vUndo.size(), nUndoBefore) << "no step recorded";
        }
        else
        {
            pPaste->trigger();
            for (size_t i = 0; i < sCase.m_vChanged.size(); ++i)
                EXPECT_DOUBLE_EQ(Value(sCase.m_vChanged[i].first), vBefore[i]) << sCase.m_vChanged[i].first;
            m_pTreeWindow->FlushPendingUndo();
            EXPECT_EQ(m_pTreeWindow->GetUndoName(), "Paste");
            // The main window's Undo follows the undo stack at its next idle pass.
            ASSERT_TRUE(QTest::qWaitFor([&] { return pUndo->isEnabled() && pUndo->text() == "Undo Paste"; },
                                        5000))
                << pUndo->text().toStdString();
            pUndo->trigger();
            for (const auto& [szName, dChanged] : sCase.m_vChanged)
                EXPECT_DOUBLE_EQ(Value(szName), dChanged) << szName << " undone";
            // The pasted values stay on the clipboard for the next paste.
            EXPECT_FALSE(g_vecPropertyClipboard.empty());
        }
        for (size_t i = 0; i < sCase.m_vChanged.size(); ++i)
            SetValue(sCase.m_vChanged[i].first, vBefore[i]);
        m_pTreeWindow->FlushPendingUndo();
    }
}

// Entries of collision objects and of geometry forces whose object went while the menu was open do
// nothing when chosen.
TEST_F(GenerationEditorWorkflowTest, MenuEntriesOfObjectsDeletedWhileOpenDoNothing)
{
    m_pEditor->SlotAddCollisionSphere();
    m_pEditor->SlotAddCollisionSphere();
    ASSERT_GE(m_pModel->m_vCollisionObjects.size(), 2u);
    CCollisionObject* pGone = m_pModel->m_vCollisionObjects.front();
    for (CCollisionObject* pObject : m_pModel->m_vCollisionObjects)
        pObject->SetSelected(false);
    QMenu cCollision;
    m_pEditor->BuildCollisionMenu(&cCollision);
    QAction* pEntry = FindEntry(&cCollision, QString::fromStdString(pGone->GetName()));
    ASSERT_NE(pEntry, nullptr);
    m_pTreeWindow->FlushPendingUndo();
    m_pModel->DeleteObjects(std::vector<EyeBase*>{pGone}, true);
    pEntry->trigger();
    for (CCollisionObject* pObject : m_pModel->m_vCollisionObjects)
        EXPECT_FALSE(pObject->IsSelected());

    // A geometry force made from the selection, then deleted while "Add selected to" is open.
    CGenerator* pTwigs = NamedGenerator(*m_pModel, "Twigs");
    CGenerator* pLimbs = NamedGenerator(*m_pModel, "Limbs");
    ASSERT_TRUE(pTwigs && pLimbs);
    SelectOnly({pTwigs});
    const size_t nForces = m_pModel->m_vForces.size();
    {
        QMenu cMenu;
        m_pEditor->BuildGeneratorMenu(&cMenu, false);
        QAction* pMake = FindEntry(&cMenu, "Make geometry force from selected");
        ASSERT_NE(pMake, nullptr);
        // The new force is named at once.
        CModalAnswerer cAnswerer;
        cAnswerer.m_strInput = "Twig force";
        pMake->trigger();
    }
    ASSERT_EQ(m_pModel->m_vForces.size(), nForces + 1);
    CForceObject* pForce = m_pModel->m_vForces.back();
    SelectOnly({pLimbs});
    QMenu cMenu;
    m_pEditor->BuildGeneratorMenu(&cMenu, false);
    QAction* pAddTo = FindEntry(&cMenu, "Add selected to");
    ASSERT_TRUE(pAddTo && pAddTo->menu());
    QAction* pForceEntry = FindEntry(pAddTo->menu(), QString::fromStdString(pForce->GetName()));
    ASSERT_NE(pForceEntry, nullptr);
    m_pTreeWindow->FlushPendingUndo();
    const std::string strUndo = m_pTreeWindow->GetUndoName();
    m_pModel->DeleteObjects(std::vector<EyeBase*>{pForce}, false);
    pForceEntry->trigger();
    EXPECT_FALSE(m_pTreeWindow->HasPendingUndo()) << "nothing was changed";
    EXPECT_EQ(m_pModel->m_vForces.size(), nForces);
}

// An open message pop-up follows a change of selection without waiting for a compute.
TEST_F(GenerationEditorWorkflowTest, MessagePopUpFollowsTheSelection)
{
    CGenerator* pTwigs = NamedGenerator(*m_pModel, "Twigs");
    CGenerator* pLimbs = NamedGenerator(*m_pModel, "Limbs");
    ASSERT_TRUE(pTwigs && pLimbs);
    SelectOnly({pTwigs});
    m_pTreeWindow->ShowMessageDialog();
    CErrorDialog* pDialog = qobject_cast<CErrorDialog*>(m_pTreeWindow->m_pMessageDialog);
    ASSERT_NE(pDialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pDialog->isVisible(); }, 3000));
    EXPECT_EQ(pDialog->windowTitle(), "Messages for: Twigs");
    SelectOnly({pLimbs});
    g_pSysApp->SelectionChanged(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pDialog->windowTitle() == "Messages for: Limbs"; }, 5000))
        << pDialog->windowTitle().toStdString() << (pDialog->isVisible() ? " (shown)" : " (hidden)");
    pDialog->hide();

    // Its display settings show the program's message-bar settings each time it is refreshed.
    QComboBox* pStyle = pDialog->findChild<QComboBox*>("m_pwWindowStyle");
    QRadioButton* pFull = pDialog->findChild<QRadioButton*>("m_pwFullMessage");
    QRadioButton* pIcon = pDialog->findChild<QRadioButton*>("m_pwIconOnly");
    ASSERT_TRUE(pStyle && pFull && pIcon);
    const int nStyle = g_nWindowMessageStyle;
    const bool bFull = g_bWindowMessageFull;
    for (const auto& [nSetStyle, bSetFull] : {std::pair<int, bool>{2, false}, std::pair<int, bool>{1, true}})
    {
        g_nWindowMessageStyle = nSetStyle;
        g_bWindowMessageFull = bSetFull;
        pDialog->UpdateMessages();
        EXPECT_EQ(pStyle->currentIndex(), nSetStyle);
        EXPECT_EQ(pFull->isChecked(), bSetFull);
        EXPECT_EQ(pIcon->isChecked(), !bSetFull);
        EXPECT_EQ(g_nWindowMessageStyle, nSetStyle) << "showing the settings does not change them";
    }
    g_nWindowMessageStyle = nStyle;
    g_bWindowMessageFull = bFull;
}
