// Opening, saving and closing model files in the main window, save-and-exit, and the autosave copy with
// its recovery offer at the next start.
#include "MainWindowTestSupport.h"
#include "app/ModelFileNames.h"
#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/RayCast.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/SplineProperty.h"
#include "platform/QtOpenGL.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QResizeEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace
{
// Writes an empty model with the document's own file writer; answers whether it was written.
bool WriteModel(const QString& strPath)
{
    CTreeDocument cDocument;
    return cDocument.Save(strPath.toStdString(), false, false);
}

QStringList SubWindowTitles(MainWindow& cWindow)
{
    QStringList astrTitles;
    for (QMdiSubWindow* pSubWindow : cWindow.GetMdiArea()->subWindowList(QMdiArea::CreationOrder))
        astrTitles << pSubWindow->windowTitle();
    return astrTitles;
}

QStringList RecentFiles()
{
    return QSettings().value("recentFileList").toStringList();
}

const char* const c_pYes = "&Yes";
const char* const c_pNo = "&No";
const char* const c_pCancel = "Cancel";
} // namespace

TEST(ModelFileNamesTest, BackupCopyNames)
{
    const struct
    {
        const char* pModel;
        const char* pCopy;
    } asCases[] = {
        {"C:/trees/oak.gxm", "C:/trees/~oak.gxb"},
        {"C:/trees/oak.young.gxm", "C:/trees/~oak.young.gxb"},
        {"C:/trees/oak", "C:/trees/~oak.gxb"},
        {"C:/trees/~oak.gxb", "C:/trees/~~oak.gxb"},
        {"C:\\trees\\oak.gxm", "C:\\trees\\~oak.gxb"},
        {"/forest.v2/oak", "/forest.v2/~oak.gxb"},
        {"oak.gxm", "~oak.gxb"},
    };
    for (const auto& c : asCases)
        EXPECT_EQ(BackupCopyPath(c.pModel), QString(c.pCopy)) << c.pModel;
    EXPECT_TRUE(IsBackupCopyName("C:/trees/~oak.gxb"));
    EXPECT_FALSE(IsBackupCopyName("C:/~trees/oak.gxm"));
}

TEST(ModelFileNamesTest, FolderAndFileNameSplitAtTheLastSeparator)
{
    const struct
    {
        const char* pPath;
        const char* pFolder;
        const char* pName;
    } asCases[] = {
        {"C:/trees/oak.gxm", "C:/trees/", "oak.gxm"},
        {"C:\\trees\\oak.gxm", "C:\\trees\\", "oak.gxm"},
        {"C:\\trees/young\\oak.gxm", "C:\\trees/young\\", "oak.gxm"},
        {"/trees/", "/trees/", ""},
        {"oak.gxm", "", "oak.gxm"},
        {"", "", ""},
    };
    for (const auto& c : asCases)
    {
        EXPECT_EQ(FolderOfPath(c.pPath), QString(c.pFolder)) << c.pPath;
        EXPECT_EQ(FileNameOfPath(c.pPath), QString(c.pName)) << c.pPath;
    }
}

TEST(ModelFileNamesTest, SaveAsNamesAndExtensions)
{
    EXPECT_EQ(SaveAsProposal("C:/trees/oak.gxm"), "C:/trees/oak");
    EXPECT_EQ(SaveAsProposal("C:/trees/oak.young.gxm"), "C:/trees/oak.young");
    EXPECT_EQ(SaveAsProposal("/forest.v2/oak"), "/forest.v2/oak");
    EXPECT_EQ(SaveAsProposal("C:/trees/~oak.gxb"), "");
    EXPECT_EQ(SaveAsProposal(""), "");

    EXPECT_EQ(WithModelExtension("/trees/oak"), "/trees/oak.gxm");
    EXPECT_EQ(WithModelExtension("/trees/oak."), "/trees/oak.gxm");
    EXPECT_EQ(WithModelExtension("/trees/oak.xml"), "/trees/oak.xml");
    EXPECT_EQ(WithModelExtension("/forest.v2/oak"), "/forest.v2/oak.gxm");

    EXPECT_EQ(LowerCaseExtension("/drop/Tree.GXM"), "gxm");
    EXPECT_EQ(LowerCaseExtension("/drop.gxm/notes"), "");

    EXPECT_EQ(ModifiedTreeQuestion("C:/trees/oak.gxm"),
              "The tree [oak.gxm] has been modified.\n\nDo you wish to save your changes?\n");
    EXPECT_EQ(ModifiedTreeQuestion(""),
              "This tree has been modified.\n\nDo you wish to save your changes?\n");
}

TEST(ModelFileNamesTest, AutosaveIntervals)
{
    EXPECT_EQ(AutosaveIntervalMs(0.5f), 30000);
    EXPECT_EQ(AutosaveIntervalMs(5.0f), 300000);
    // Off: nothing, negative, less than a millisecond, not a number, beyond the timer's range.
    for (float fMinutes : {0.0f, -1.0f, 0.00001f, std::numeric_limits<float>::quiet_NaN(), 1.0e9f})
        EXPECT_EQ(AutosaveIntervalMs(fMinutes), 0) << fMinutes;
}

class ModelFilesTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_strModel = Path("tree.gxm");
        ASSERT_TRUE(WriteModel(m_strModel));
    }

    QString Path(const QString& strName) const { return m_cDir.filePath(strName); }

    // An interactive window that the documents report to.
    void MakeInteractive()
    {
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    CTreeWindow* Current() { return m_pWindow->GetCurrentTreeWindow(true); }

    QTemporaryDir m_cDir;
    QString m_strModel;
    // The samples' copies the interactive window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
};

TEST_F(ModelFilesTest, BatchOpenUsesTheBatchTreeWindow)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    CCapturedOutput cOutput;
    ASSERT_TRUE(pWindow->OpenModelFile(m_strModel, false, false));
    EXPECT_EQ(cOutput.Text(), "");
    CTreeWindow* pTree = pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTree, nullptr);
    EXPECT_EQ(pTree->GetFileName(), m_strModel.toStdString());
    EXPECT_EQ(pWindow->FindTreeWindowOfModel(nullptr), pTree);
    // Batch runs keep no recent files and have no active display system: undo records nothing.
    EXPECT_TRUE(RecentFiles().isEmpty());
    EXPECT_EQ(pWindow->GetActiveDisplaySystem(), nullptr);
    pWindow->AddUndo(&pTree->m_cTreeModel, "edit", false);
    EXPECT_EQ(pTree->GetUndoState(), 0u);
    EXPECT_FALSE(pTree->m_bModified);

    // A file that cannot be opened keeps the tree the run works on.
    EXPECT_FALSE(pWindow->OpenModelFile(Path("gone.gxm"), false, false));
    EXPECT_NE(cOutput.Text().find("cannot be found"), std::string::npos);
    EXPECT_EQ(pWindow->GetCurrentTreeWindow(true), pTree);
}

// A command-line export builds only what its file needs. An OBJ file carries no occlusion: its export
// makes no OpenGL context and builds no render-mode shaders, GPU batches or occlusion volume. An FBX
// file carries the vertices' occlusion: its export bakes it, with the context, shaders and batches
// that takes. A game export packs its textures with OpenGL, so it always has the context; a game OBJ
// file draws the tree only for billboard images. None casts rays, so none starts the ray tracer; the
// first ray query does.
TEST_F(ModelFilesTest, BatchExportBuildsOnlyWhatItsFileCarries)
{
    struct SCase
    {
        const char* szFile;
        bool bGame;
        // The "[Options]" lines of an option file, none when null.
        const char* szOptions;
        bool bContext;
        bool bRenders;
    };
    const SCase aCases[] = {
        {"tree.obj", false, nullptr, false, false},
        {"tree.fbx", false, nullptr, true, true},
        {"game.obj", true, "LodHighest=true\nAtlasNone=true", true, false},
        {"game_atlas.obj", true, "LodHighest=true", true, true},
        {"game_billboard.obj", true, "LodAllBillboard=true\nAtlasNone=true", true, true},
        {"game.fbx", true, "LodHighest=true", true, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szFile);
        std::string strOptionsFile;
        if (c.szOptions != nullptr)
        {
            strOptionsFile = Path(QString(c.szFile) + ".ini").toStdString();
            QFile cFile(QString::fromStdString(strOptionsFile));
            ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
            cFile.write(QByteArray("[Options]\n") + c.szOptions + "\n");
        }
        std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
        CSysAppScope cScope(pWindow.get());
        // Whatever an earlier test left current is not this run's.
        if (QOpenGLContext* pCurrent = QOpenGLContext::currentContext())
            pCurrent->doneCurrent();
        CCapturedOutput cOutput;
        ASSERT_TRUE(pWindow->OpenModelFile(QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm",
                                           false, false));
        CTreeModel& rModel = pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
        ASSERT_TRUE(pWindow->ExportCommandLineTree(Path(c.szFile).toStdString(), strOptionsFile, c.bGame))
            << cOutput.Text();
        EXPECT_TRUE(QFileInfo::exists(Path(c.szFile)));
        EXPECT_EQ(QOpenGLContext::currentContext() != nullptr, c.bContext);
        EXPECT_EQ(rModel.m_pShaderTable != nullptr, c.bRenders);
        EXPECT_EQ(!rModel.m_vOcclusionVolume.empty(), c.bRenders);
        bool bBatches = false;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            bBatches = bBatches || !pGenerator->m_vGeometryBatches.empty();
        EXPECT_EQ(bBatches, c.bRenders);
        EXPECT_FALSE(pWindow->HasRayTracingDevice());
        RTCDeviceTy* pDevice = GetRayCastDevice();
        EXPECT_NE(pDevice, nullptr);
        EXPECT_TRUE(pWindow->HasRayTracingDevice());
        EXPECT_EQ(pWindow->GetRayTracingDevice(), pDevice);
    }
}

// The batch tree's commands by name: a fixed seed gives the same seeds every time and a free draw
// others; a property is set by its generator's and its own names, and a name no generator bears
// changes nothing.
TEST_F(ModelFilesTest, BatchTreeRandomizesBySeedAndTakesPropertiesByName)
{
    std::unique_ptr<MainWindow> pWindow = MakeMainWindow(false);
    CCapturedOutput cOutput;
    ASSERT_TRUE(
        pWindow->OpenModelFile(QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm", false, false));
    CTreeModel& rModel = pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    auto Seeds = [&]
    {
        std::vector<int32_t> v;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
                if (rSeed.m_pProperty != nullptr)
                    v.push_back(rSeed.m_pProperty->GetInt());
        return v;
    };
    const std::vector<int32_t> vOriginal = Seeds();
    ASSERT_FALSE(vOriginal.empty());
    ASSERT_TRUE(QMetaObject::invokeMethod(pWindow.get(), "RandomizeCommandLineTree", Q_ARG(int, 7)));
    const std::vector<int32_t> vSeven = Seeds();
    EXPECT_NE(vSeven, vOriginal);
    pWindow->RandomizeCommandLineTree(-1);
    EXPECT_NE(Seeds(), vSeven);
    pWindow->RandomizeCommandLineTree(7);
    EXPECT_EQ(Seeds(), vSeven);

    // A generator's frequency curve takes the number from the text as its value.
    CGenerator* pGenerator = nullptr;
    CSplineProperty* pFrequency = nullptr;
    for (CGenerator* pEach : rModel.m_vGenerators)
        if (EyeProperty* p = pEach->FindProperty("Generation:Frequency");
            p != nullptr && p->IsSplineProperty() && pGenerator == nullptr)
        {
            pGenerator = pEach;
            pFrequency = static_cast<CSplineProperty*>(p);
        }
    ASSERT_NE(pFrequency, nullptr);
    const float fWanted =
        pFrequency->m_fValue > 1.0f ? pFrequency->m_fValue - 1.0f : pFrequency->m_fValue + 1.0f;
    const std::string strWanted = QString::number(fWanted).toStdString();
    ASSERT_TRUE(QMetaObject::invokeMethod(
        pWindow.get(), "EditCommandLineTreeProperty", Q_ARG(std::string, pGenerator->GetName()),
        Q_ARG(std::string, "Generation:Frequency"), Q_ARG(std::string, strWanted)));
    EXPECT_FLOAT_EQ(pFrequency->m_fValue, fWanted);
    pWindow->EditCommandLineTreeProperty("No such generator", "Generation:Frequency", "2");
    EXPECT_FLOAT_EQ(pFrequency->m_fValue, fWanted);
}

TEST_F(ModelFilesTest, OpenShowsTheTreeInANewSubWindow)
{
    MakeInteractive();
    const QString strSecond = Path("second.gxm");
    ASSERT_TRUE(WriteModel(strSecond));
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    CTreeWindow* pFirst = Current();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetFileName(), m_strModel.toStdString());
    EXPECT_EQ(m_pWindow->GetActiveDisplaySystem(), pFirst);
    ASSERT_TRUE(m_pWindow->OpenModelFile(strSecond, false, true));
    CTreeWindow* pSecond = Current();
    ASSERT_NE(pSecond, pFirst);

    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"tree.gxm[*]", "second.gxm[*]"}));
    // Each sub-window shows its tree through a display widget whose view draws the tree window.
    const QList<QMdiSubWindow*> apSubWindows =
        m_pWindow->GetMdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(apSubWindows.size(), 2);
    auto* pWidget = dynamic_cast<CDisplaySystemGroupWidget*>(apSubWindows[0]->widget());
    ASSERT_NE(pWidget, nullptr);
    EXPECT_EQ(pWidget->GetView()->GetDisplaySystem(), static_cast<EyeDisplaySystem*>(pFirst));
    EXPECT_EQ(RecentFiles(), QStringList({strSecond, m_strModel}));
    EXPECT_EQ(QSettings().value("FilterDirectories/Grovix Model Files (*.gxm)").toString(), m_cDir.path());
    EXPECT_EQ(m_pWindow->FindTreeWindowOfModel(&pFirst->m_cTreeModel), pFirst);
    EXPECT_EQ(m_pWindow->FindTreeWindowOfModel(&pSecond->m_cTreeModel), pSecond);

    // Undo recordings reach the current tree's document.
    m_pWindow->AddUndo(&pSecond->m_cTreeModel, "edit", false);
    EXPECT_NE(pSecond->GetUndoState(), 0u);
    EXPECT_EQ(pFirst->GetUndoState(), 0u);
    pSecond->FlushPendingUndo();
    EXPECT_TRUE(pSecond->m_bModified);
    EXPECT_FALSE(pFirst->m_bModified);
    EXPECT_FALSE(m_pWindow->IsReadingModelFile());
    EXPECT_FALSE(m_pWindow->IsSavingDocument());
}

TEST_F(ModelFilesTest, ModelOpenedAsFromTheCommandLineShowsAndCountsItsTree)
{
    MakeInteractive();
    // The program's start opens the model named on its command line this way.
    const QString strSample = CopySampleInto(m_cModels.path(), "Sapling.gxm");
    ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    CTreeWindow* pTree = Current();
    ASSERT_NE(pTree, nullptr);
    const QList<QMdiSubWindow*> apSubWindows =
        m_pWindow->GetMdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(apSubWindows.size(), 1);
    auto* pGroup = dynamic_cast<CDisplaySystemGroupWidget*>(apSubWindows[0]->widget());
    ASSERT_NE(pGroup, nullptr);
    CDisplaySystemWidget* pView = pGroup->GetView();
    ASSERT_EQ(pView->GetDisplaySystem(), static_cast<EyeDisplaySystem*>(pTree));

    // The view rendered offscreen, past its start frames; the first frames compute and frame the tree.
    const QSize cSize(200, 240);
    pView->resize(cSize);
    pView->grabFramebuffer();
    QResizeEvent cResize(cSize, QSize());
    QApplication::sendEvent(pView, &cResize);
    while (pView->GetStartFrames() > 0)
        pView->grabFramebuffer();
    pView->grabFramebuffer();
    pView->grabFramebuffer();
    EXPECT_TRUE(pTree->m_cTreeModel.m_bHasComputed);

    // The status overlay counts the triangles of the tree the view draws: its "TOTAL:" value is the
    // sum over every generator's filled batches at full detail.
    long long nTriangles = 0;
    for (CGenerator* pGenerator : pTree->m_cTreeModel.m_vGenerators)
        if (!pGenerator->m_vGeometryBatches.empty())
            for (const TGeometryBatchBucket& rBucket : pGenerator->m_vGeometryBatches.front())
                for (const auto& [key, pBatch] : rBucket)
                    if (key.m_nKind != eGeometryOverlayLines && key.m_nKind != eGeometryDarkOverlay &&
                        key.m_nKind != eGeometryEditOnly && !pBatch->IsEmpty())
                        nTriangles += pBatch->GetVisiblePrimitiveCount();
    EXPECT_GT(nTriangles, 100);
    long long nOverlayTotal = -1;
    const std::vector<SOverlayText>& vTexts = pTree->GetOverlayTexts();
    for (size_t i = 0; i + 1 < vTexts.size() && nOverlayTotal < 0; ++i)
        if (vTexts[i].m_strText == "TOTAL:")
            for (size_t j = i + 1; j < vTexts.size() && nOverlayTotal < 0; ++j)
                if (vTexts[j].m_strText != "TOTAL:")
                {
                    std::string strDigits;
                    for (char c : vTexts[j].m_strText)
                        if (c != ',')
                            strDigits += c;
                    nOverlayTotal = std::atoll(strDigits.c_str());
                }
    EXPECT_EQ(nOverlayTotal, nTriangles);

    // The tree's pixels, with the overlay (whose counts change with the tree) out of the pictures.
    pTree->FindProperty("Viewport:Show overlay")->SetBool(false);
    pView->grabFramebuffer();
    const QImage cWithTree = pView->grabFramebuffer();

    // The same view without the tree's generators: the pixels that change are the tree's.
    for (CGenerator* pGenerator : pTree->m_cTreeModel.m_vGenerators)
        pGenerator->SetHidden(true);
    pView->grabFramebuffer();
    const QImage cWithoutTree = pView->grabFramebuffer();
    ASSERT_EQ(cWithTree.size(), cWithoutTree.size());
    int nTreePixels = 0;
    for (int y = 0; y < cWithTree.height(); ++y)
        for (int x = 0; x < cWithTree.width(); ++x)
        {
            const QColor a = cWithTree.pixelColor(x, y), b = cWithoutTree.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) >
                30)
                ++nTreePixels;
        }
    EXPECT_GT(nTreePixels, cWithTree.width() * cWithTree.height() / 400) << "tree pixels: " << nTreePixels;
}

TEST_F(ModelFilesTest, FailedOpenLeavesNoWindowAndLeavesTheRecentList)
{
    MakeInteractive();
    const QString strMissing = Path("gone.gxm");
    const QString strDamaged = Path("damaged.gxm");
    {
        QFile cFile(strDamaged);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("<Grovix/>");
    }
    QSettings().setValue("recentFileList", QStringList({strDamaged, "/trees/oak.gxm", strMissing}));
    CModalAnswerer cAnswerer;
    EXPECT_FALSE(m_pWindow->OpenModelFile(strMissing, false, false));
    EXPECT_FALSE(m_pWindow->OpenModelFile(strDamaged, false, false));
    EXPECT_TRUE(m_pWindow->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(RecentFiles(), QStringList({"/trees/oak.gxm"}));
    // The document explains each failure; the window adds nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cAnswerer.m_astrBoxes.size() >= 2; }, 3000));
    EXPECT_EQ(cAnswerer.m_astrBoxes[0], "Alert|File [" + strMissing + "] cannot be found.");
    EXPECT_EQ(cAnswerer.m_astrBoxes[1], "Alert|File [" + strDamaged + "] is not a valid Grovix file.");
    // The damaged file is left as it was.
    QFile cFile(strDamaged);
    ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(cFile.readAll(), "<Grovix/>");
}

TEST_F(ModelFilesTest, OpenAsNewAndUntitledTreesAskForANameWhenSaved)
{
    MakeInteractive();
    QSettings().setValue("FilterDirectories/Grovix Model Files (*.gxm)", "/remembered");
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, true, false));
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"New Grovix[*]"}));
    EXPECT_EQ(Current()->GetFileName(), "");
    EXPECT_TRUE(RecentFiles().isEmpty());
    EXPECT_EQ(QSettings().value("FilterDirectories/Grovix Model Files (*.gxm)").toString(), "/remembered");

    // Saving asks for a name; a bare name gets the model extension.
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("oak");
    ASSERT_TRUE(m_pWindow->Save());
    EXPECT_EQ(cAnswerer.m_astrDialogFolders.size(), 1);
    EXPECT_TRUE(QFileInfo(Path("oak.gxm")).isFile());
    EXPECT_FALSE(QFileInfo::exists(Path("oak")));
    EXPECT_EQ(Current()->GetFileName(), Path("oak.gxm").toStdString());
    EXPECT_EQ(RecentFiles().value(0), Path("oak.gxm"));
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"oak.gxm[*]"}));

    // A titled tree saves without a question; marking it untitled brings the question back.
    ASSERT_TRUE(m_pWindow->Save());
    EXPECT_EQ(cAnswerer.m_astrDialogFolders.size(), 1);
    m_pWindow->MarkCurrentTreeUntitled();
    EXPECT_EQ(Current()->GetFileName(), "");
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"New Grovix[*]"}));
    cAnswerer.m_strFile.clear();
    EXPECT_FALSE(m_pWindow->Save());
    EXPECT_EQ(cAnswerer.m_astrDialogFolders.size(), 2);
}

TEST_F(ModelFilesTest, DroppedModelFilesOpenInOrder)
{
    MakeInteractive();
    ASSERT_TRUE(WriteModel(Path("Tree.GXM")));
    ASSERT_TRUE(WriteModel(Path("b.gxm")));
    {
        QFile cFile(Path("notes.txt"));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("no tree");
    }
    ASSERT_TRUE(QDir(m_cDir.path()).mkdir("folder"));

    const struct
    {
        QStringList astrFiles;
        QStringList astrNewTitles;
    } asCases[] = {
        {{"Tree.GXM"}, {"Tree.GXM[*]"}},
        {{"notes.txt"}, {}},
        {{"folder"}, {}},
        {{"b.gxm", "notes.txt", "tree.gxm"}, {"b.gxm[*]", "tree.gxm[*]"}},
    };
    for (const auto& c : asCases)
    {
        const QStringList astrBefore = SubWindowTitles(*m_pWindow);
        QList<QUrl> acUrls;
        for (const QString& strFile : c.astrFiles)
            acUrls << QUrl::fromLocalFile(Path(strFile));
        QMimeData cData;
        cData.setUrls(acUrls);
        // The window accepts every drag that enters; only the drop looks at the files.
        QDragEnterEvent cEnter(QPoint(10, 10), Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pWindow.get(), &cEnter);
        EXPECT_TRUE(cEnter.isAccepted());
        QDropEvent cDrop(QPointF(10, 10), Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pWindow.get(), &cDrop);
        const QString strWhat = c.astrFiles.join(' ');
        EXPECT_EQ(SubWindowTitles(*m_pWindow), astrBefore + c.astrNewTitles) << strWhat.toStdString();
        EXPECT_EQ(cDrop.isAccepted(), !c.astrNewTitles.isEmpty()) << strWhat.toStdString();
    }
}

TEST_F(ModelFilesTest, SaveAsRemovesTheOldCopyOnlyAfterAWrite)
{
    MakeInteractive();
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    const QString strCopy = Path("~tree.gxb");
    const QString strOtherCopy = Path("~tree.young.gxb");
    ASSERT_TRUE(WriteModel(strCopy));
    ASSERT_TRUE(WriteModel(strOtherCopy));
    Current()->m_bModified = true;

    // A write into a folder that does not exist fails: nothing is reported as saved and the copy stays.
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("missing/new.gxm");
    EXPECT_FALSE(m_pWindow->SaveAs(false));
    EXPECT_TRUE(QFile::exists(strCopy));
    EXPECT_EQ(Current()->GetFileName(), m_strModel.toStdString());
    EXPECT_TRUE(Current()->m_bModified);
    EXPECT_EQ(RecentFiles(), QStringList({m_strModel}));
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"tree.gxm[*]"}));

    cAnswerer.m_strFile = Path("new.gxm");
    ASSERT_TRUE(m_pWindow->SaveAs(false));
    EXPECT_FALSE(QFile::exists(strCopy));
    EXPECT_TRUE(QFile::exists(strOtherCopy));
    EXPECT_TRUE(QFileInfo(Path("new.gxm")).isFile());
    EXPECT_FALSE(Current()->m_bModified);
    EXPECT_EQ(RecentFiles(), QStringList({Path("new.gxm"), m_strModel}));
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"new.gxm[*]"}));
}

TEST_F(ModelFilesTest, SaveOfATreeFromACopyAsksForAName)
{
    MakeInteractive();
    const QString strCopy = Path("~tree.gxb");
    ASSERT_TRUE(WriteModel(strCopy));
    ASSERT_TRUE(m_pWindow->OpenModelFile(strCopy, false, false));
    const QDateTime cWritten = QFileInfo(strCopy).lastModified();
    CModalAnswerer cAnswerer;
    EXPECT_FALSE(m_pWindow->Save());
    EXPECT_EQ(cAnswerer.m_astrDialogFolders.size(), 1);
    EXPECT_EQ(QFileInfo(strCopy).lastModified(), cWritten);
    EXPECT_EQ(Current()->GetFileName(), strCopy.toStdString());
}

TEST_F(ModelFilesTest, FailedSaveReportsFailure)
{
    MakeInteractive();
    ASSERT_TRUE(QDir(m_cDir.path()).mkdir("sub"));
    const QString strModel = Path("sub/oak.gxm");
    ASSERT_TRUE(WriteModel(strModel));
    ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
    Current()->m_bModified = true;
    ASSERT_TRUE(QDir(Path("sub")).removeRecursively());
    QSettings().remove("recentFileList");

    CModalAnswerer cAnswerer;
    EXPECT_FALSE(m_pWindow->Save());
    EXPECT_TRUE(Current()->m_bModified);
    EXPECT_TRUE(RecentFiles().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cAnswerer.m_astrBoxes.isEmpty(); }, 3000));
    EXPECT_EQ(cAnswerer.m_astrBoxes.first(),
              "Alert|There was an error saving to the file [" + strModel + "]");
}

TEST_F(ModelFilesTest, CloseAsksAboutUnsavedChanges)
{
    MakeInteractive();
    const struct
    {
        const char* pAnswer;
        bool bClosed;
        bool bWritten;
    } asCases[] = {
        {c_pNo, true, false},
        {c_pCancel, false, false},
        {c_pYes, true, true},
    };
    for (const auto& c : asCases)
    {
        ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
        Current()->m_bModified = true;
        ASSERT_TRUE(QFile::remove(m_strModel));
        ASSERT_TRUE(WriteModel(BackupCopyPath(m_strModel)));
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = c.pAnswer;
        m_pWindow->SlotClose();
        EXPECT_EQ(
            cAnswerer.m_astrBoxes,
            QStringList({"|The tree [tree.gxm] has been modified.\n\nDo you wish to save your changes?\n"}))
            << c.pAnswer;
        EXPECT_EQ(m_pWindow->GetMdiArea()->subWindowList().isEmpty(), c.bClosed) << c.pAnswer;
        EXPECT_EQ(QFile::exists(m_strModel), c.bWritten) << c.pAnswer;
        // Closing deletes the tree's autosave copy.
        EXPECT_EQ(QFile::exists(BackupCopyPath(m_strModel)), !c.bClosed) << c.pAnswer;
        if (!c.bClosed)
        {
            Current()->m_bModified = false;
            m_pWindow->SlotClose();
            EXPECT_TRUE(m_pWindow->GetMdiArea()->subWindowList().isEmpty());
        }
        if (!QFile::exists(m_strModel))
        {
            ASSERT_TRUE(WriteModel(m_strModel));
        }
    }

    // An unmodified tree closes without a question; a tab index beyond the tabs closes nothing.
    CModalAnswerer cAnswerer;
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    m_pWindow->SlotCloseTab(1);
    EXPECT_EQ(m_pWindow->GetMdiArea()->subWindowList().size(), 1);
    m_pWindow->SlotCloseTab(0);
    EXPECT_TRUE(m_pWindow->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty());
}

TEST_F(ModelFilesTest, TabButtonsAndSubWindowClosesAskToo)
{
    MakeInteractive();
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    Current()->m_bModified = true;
    QTabBar* pTabBar = m_pWindow->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(pTabBar, nullptr);
    ASSERT_EQ(pTabBar->count(), 1);

    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = c_pCancel;
    emit pTabBar->tabCloseRequested(0);
    QTest::qWait(50);
    EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 1);
    ASSERT_EQ(m_pWindow->GetMdiArea()->subWindowList().size(), 1);

    // A close of the sub-window itself (its system menu) takes the same way.
    m_pWindow->GetMdiArea()->subWindowList().first()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cAnswerer.m_astrBoxes.size() == 2; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(m_pWindow->GetMdiArea()->subWindowList().size(), 1);

    cAnswerer.m_strButton = c_pNo;
    emit pTabBar->tabCloseRequested(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pWindow->GetMdiArea()->subWindowList().isEmpty(); }, 3000));
}

TEST_F(ModelFilesTest, ClosingTheMainWindowStopsAtACancelledQuestion)
{
    MakeInteractive();
    const QString strSecond = Path("second.gxm");
    ASSERT_TRUE(WriteModel(strSecond));
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    Current()->m_bModified = true;
    ASSERT_TRUE(m_pWindow->OpenModelFile(strSecond, false, false));
    Current()->m_bModified = true;
    ASSERT_TRUE(WriteModel(BackupCopyPath(m_strModel)));
    ASSERT_TRUE(WriteModel(BackupCopyPath(strSecond)));

    CModalAnswerer cAnswerer;
    cAnswerer.m_astrButtons = QStringList({c_pNo, c_pCancel});
    EXPECT_FALSE(m_pWindow->close());
    ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 2);
    // The current tree is asked about first; it closes, the other stays.
    EXPECT_TRUE(cAnswerer.m_astrBoxes[0].contains("[second.gxm]"));
    EXPECT_TRUE(cAnswerer.m_astrBoxes[1].contains("[tree.gxm]"));
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"tree.gxm[*]"}));
    EXPECT_FALSE(QFile::exists(BackupCopyPath(strSecond)));
    EXPECT_TRUE(QFile::exists(BackupCopyPath(m_strModel)));
    // The layout was stored all the same.
    EXPECT_TRUE(QSettings().contains("MainWindow/State"));

    cAnswerer.m_astrButtons = QStringList({c_pNo});
    EXPECT_TRUE(m_pWindow->close());
    EXPECT_TRUE(m_pWindow->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(QFile::exists(BackupCopyPath(m_strModel)));
}

TEST_F(ModelFilesTest, SaveAndExitEndsWithTheSaveResult)
{
    // Saved: status 0 and the tree on disk.
    {
        MakeInteractive();
        ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
        Current()->m_bModified = true;
        ASSERT_TRUE(QFile::remove(m_strModel));
        CModalAnswerer cAnswerer;
        int nStatus = -7;
        EXPECT_FALSE(m_pWindow->GetRequestedExitStatus(nStatus));
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pWindow.get(), "SaveAndExit"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_pWindow->isVisible(); }, 5000));
        ASSERT_TRUE(m_pWindow->GetRequestedExitStatus(nStatus));
        EXPECT_EQ(nStatus, 0);
        EXPECT_TRUE(QFile::exists(m_strModel));
        EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty());
        TearDown();
    }
    // Not saved: the close still asks about the changes; closing anyway ends with status 1, cancelling
    // keeps the program running.
    for (const char* pAnswer : {c_pCancel, c_pNo})
    {
        MainWindowFixture::SetUp();
        MakeInteractive();
        ASSERT_TRUE(QDir(m_cDir.path()).mkpath("sub"));
        const QString strModel = Path("sub/oak.gxm");
        ASSERT_TRUE(WriteModel(strModel));
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        Current()->m_bModified = true;
        ASSERT_TRUE(QDir(Path("sub")).removeRecursively());
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = pAnswer;
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pWindow.get(), "SaveAndExit"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                for (const QString& strBox : cAnswerer.m_astrBoxes)
                    if (strBox.contains("has been modified"))
                        return true;
                return false;
            },
            5000))
            << pAnswer;
        QTest::qWait(50);
        int nStatus = -7;
        const bool bClosed = QString(pAnswer) == c_pNo;
        EXPECT_EQ(m_pWindow->isVisible(), !bClosed) << pAnswer;
        EXPECT_EQ(m_pWindow->GetRequestedExitStatus(nStatus), bClosed) << pAnswer;
        if (bClosed)
        {
            EXPECT_EQ(nStatus, 1);
        }
        EXPECT_FALSE(QFile::exists(strModel)) << pAnswer;
        TearDown();
    }
}

TEST_F(ModelFilesTest, AutosaveWritesACopyBesideTheModel)
{
    MakeInteractive();
    m_pWindow->GetPreferences().m_fAutosaveInterval = 0.5f;
    m_pWindow->RestartAutosaveTimer();
    QTimer* pTimer = m_pWindow->findChild<QTimer*>("AutosaveTimer");
    ASSERT_NE(pTimer, nullptr);
    EXPECT_TRUE(pTimer->isActive());
    EXPECT_TRUE(pTimer->isSingleShot());
    EXPECT_EQ(pTimer->interval(), 30000);

    // Off: disabled, or an interval of 0 or less.
    m_pWindow->GetPreferences().m_bEnableAutosave = false;
    m_pWindow->RestartAutosaveTimer();
    EXPECT_FALSE(pTimer->isActive());
    m_pWindow->GetPreferences().m_bEnableAutosave = true;
    for (float fMinutes : {0.0f, -2.0f})
    {
        m_pWindow->GetPreferences().m_fAutosaveInterval = fMinutes;
        m_pWindow->RestartAutosaveTimer();
        EXPECT_FALSE(pTimer->isActive()) << fMinutes;
    }

    // An untitled tree gets no copy.
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, true, false));
    m_pWindow->SlotAutoSave();
    EXPECT_FALSE(QSettings().contains("LastBackupFile"));
    EXPECT_EQ(QDir(m_cDir.path()).entryList({"~*"}, QDir::Files), QStringList());
    m_pWindow->SlotClose();

    // One interval after the start of the timer the current tree is written to its copy; the tree
    // itself keeps its name and its unsaved state.
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    Current()->m_bModified = true;
    m_pWindow->GetPreferences().m_fAutosaveInterval = 0.002f; // 120 ms
    m_pWindow->RestartAutosaveTimer();
    const QString strCopy = Path("~tree.gxb");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(strCopy); }, 10000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QSettings().value("LastBackupFile").toString() == strCopy; }, 2000));
    EXPECT_EQ(Current()->GetFileName(), m_strModel.toStdString());
    EXPECT_TRUE(Current()->m_bModified);
    EXPECT_FALSE(m_pWindow->IsAutosaving());
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"tree.gxm[*]"}));
    // The timer is armed again for the next copy.
    EXPECT_TRUE(pTimer->isActive());
    m_pWindow->GetPreferences().m_bEnableAutosave = false;
    m_pWindow->RestartAutosaveTimer();

    // The copy is a model file of its own.
    CTreeDocument cCopy;
    EXPECT_TRUE(cCopy.Open(strCopy.toStdString(), false));

    // A failed copy empties the remembered copy (a folder stands where the copy would go).
    ASSERT_TRUE(QFile::remove(strCopy));
    ASSERT_TRUE(QDir(m_cDir.path()).mkdir("~tree.gxb"));
    m_pWindow->SlotAutoSave();
    EXPECT_EQ(QSettings().value("LastBackupFile").toString(), "");
}

TEST_F(ModelFilesTest, ACopyLeftBehindIsOfferedAtTheNextStart)
{
    const QString strCopy = Path("~tree.gxb");
    ASSERT_TRUE(WriteModel(strCopy));
    const QString strBox =
        "Backup File Detected|The Grovix Vurudiz has detected the presence of the following "
        "recovery file: '" +
        strCopy + "'";
    // A copy that is gone, or none remembered, offers nothing.
    for (const QString& strRemembered : {Path("~gone.gxb"), QString()})
    {
        MainWindowFixture::SetUp();
        QSettings().setValue("LastBackupFile", strRemembered);
        CModalAnswerer cAnswerer;
        MakeInteractive();
        EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty()) << strRemembered.toStdString();
        TearDown();
    }
    const struct
    {
        const char* pAnswer;
        bool bKept;
        int nOpened;
    } asCases[] = {
        {c_pNo, true, 0},
        {"No (and delete the file)", false, 0},
    };
    for (const auto& c : asCases)
    {
        MainWindowFixture::SetUp();
        QSettings().setValue("LastBackupFile", strCopy);
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = c.pAnswer;
        MakeInteractive();
        EXPECT_EQ(cAnswerer.m_astrBoxes, QStringList({strBox})) << c.pAnswer;
        EXPECT_EQ(QFile::exists(strCopy), c.bKept) << c.pAnswer;
        EXPECT_EQ(m_pWindow->GetMdiArea()->subWindowList().size(), c.nOpened) << c.pAnswer;
        TearDown();
    }
}

TEST_F(ModelFilesTest, RecoveryOpensTheCopy)
{
    // The recovery offer comes from the window's construction, before any scope can make it the
    // registered application: the copy opens under the headless application.
    const QString strCopy = Path("~tree.gxb");
    ASSERT_TRUE(WriteModel(strCopy));
    QSettings().setValue("LastBackupFile", strCopy);
    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = c_pYes;
    MakeInteractive();
    ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1);
    EXPECT_EQ(SubWindowTitles(*m_pWindow), QStringList({"~tree.gxb[*]"}));
    EXPECT_EQ(Current()->GetFileName(), strCopy.toStdString());
    EXPECT_EQ(RecentFiles().value(0), strCopy);
}

TEST_F(ModelFilesTest, ImportWithoutATreeShowsNoDialog)
{
    MakeInteractive();
    CModalAnswerer cAnswerer;
    m_pWindow->fileImport();
    QTest::qWait(20);
    EXPECT_TRUE(cAnswerer.m_astrDialogFolders.isEmpty());

    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    cAnswerer.m_strFile = m_strModel;
    m_pWindow->fileImport();
    EXPECT_EQ(cAnswerer.m_astrDialogFolders.size(), 1);
}

TEST_F(ModelFilesTest, IdlePassEndsTheActiveTreesUndoStepAndRepaintsItsView)
{
    MakeInteractive();
    m_pWindow->show();
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    CTreeWindow* pTree = Current();
    ASSERT_NE(pTree, nullptr);
    QMdiArea* pArea = m_pWindow->GetMdiArea();
    QMdiSubWindow* pSubWindow = pArea->currentSubWindow();
    ASSERT_NE(pSubWindow, nullptr);
    auto* pWidget = dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget());
    ASSERT_NE(pWidget, nullptr);

    // The passes act on the active sub-window only, which exists only while the main window holds
    // the focus. Other test programs share the virtual display and may take the focus at any time:
    // a step that lost the activation on the way is run again; one that kept it must succeed. With
    // many test programs at once (a full parallel run) the focus moves often: enough attempts that a
    // quiet moment comes.
    QSignalSpy cActivations(pArea, &QMdiArea::subWindowActivated);
    const auto RunWhileActive = [&](const std::function<bool()>& fnStep)
    {
        for (int nAttempt = 0; nAttempt < 20; ++nAttempt)
        {
            m_pWindow->activateWindow();
            if (!QTest::qWaitForWindowActive(m_pWindow.get()) ||
                !QTest::qWaitFor([&] { return pArea->activeSubWindow() == pSubWindow; }))
                continue;
            cActivations.clear();
            const bool bDone = fnStep();
            if (cActivations.isEmpty() && pArea->activeSubWindow() == pSubWindow)
                return bDone;
        }
        ADD_FAILURE() << "the main window never kept the focus";
        return false;
    };

    // An edit opens a step; the next idle pass closes it and the tree counts as changed.
    uint64_t nState = 0;
    EXPECT_TRUE(RunWhileActive(
        [&]
        {
            pTree->m_bModified = false;
            m_pWindow->AddUndo(&pTree->m_cTreeModel, "edit", false);
            const bool bOpened = pTree->HasPendingUndo() && !pTree->m_bModified;
            m_pWindow->OnIdle();
            nState = pTree->GetUndoState();
            return bOpened && !pTree->HasPendingUndo() && pTree->m_bModified;
        }));
    EXPECT_NE(nState, 0u);

    // Once the view has settled, a tree that still has to compute asks for a frame in the idle pass,
    // and the draw pass hands it to the active view.
    QTRY_COMPARE(pWidget->GetView()->GetStartFrames(), 0);
    QTest::qWait(50);
    EXPECT_TRUE(RunWhileActive(
        [&]
        {
            QSignalSpy cFrames(pWidget->GetView(), &QOpenGLWidget::frameSwapped);
            pTree->m_cTreeModel.SetNeedsCompute();
            m_pWindow->OnIdle();
            return cFrames.wait(5000);
        }));
    // A pass without an edit adds no step.
    EXPECT_EQ(pTree->GetUndoState(), nState);
}

TEST_F(ModelFilesTest, ServicesAnswerForTheCurrentTreeWindow)
{
    MakeInteractive();
    EXPECT_FALSE(m_pWindow->IsLocalManipulatorSpace());
    EXPECT_FALSE(m_pWindow->IsRenderingImage());
    m_pWindow->NotifyPropertyEdited();
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    CTreeWindow* pTree = Current();
    ASSERT_NE(pTree, nullptr);

    // "Manipulator:Coordinate system": Global, Parent, Local.
    for (int nSpace : {0, 1, 2})
    {
        pTree->GetWindowProperty(CTreeWindow::ePropManipulatorSpace)->SetInt(nSpace);
        EXPECT_EQ(m_pWindow->IsLocalManipulatorSpace(), nSpace == 2) << nSpace;
    }
    pTree->m_bRenderingImage = true;
    EXPECT_TRUE(m_pWindow->IsRenderingImage());
    pTree->m_bRenderingImage = false;

    // A compute held back while a value was dragged is due once the edit ends.
    pTree->m_cTreeModel.m_bNeedsCompute = false;
    pTree->m_cTreeModel.m_bDeferredCompute = true;
    m_pWindow->NotifyPropertyEdited();
    EXPECT_TRUE(pTree->m_cTreeModel.m_bNeedsCompute);
    EXPECT_FALSE(pTree->m_cTreeModel.m_bDeferredCompute);

    // The window's own settings are what the property bar shows next.
    EXPECT_FALSE(pTree->IsSelected());
    m_pWindow->ShowWindowProperties();
    EXPECT_TRUE(pTree->IsSelected());
}

TEST_F(ModelFilesTest, CloseWarnsAboutMeshFilesThatAreGone)
{
    MakeInteractive();
    ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
    CAssets* pAssets = Current()->m_cTreeModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    const unsigned nIndex = pAssets->AddMesh("Twig", -1);
    CAssets::SMesh& rMesh = pAssets->GetMeshes()[nIndex];
    rMesh.m_bEmbedded = false;
    rMesh.m_vLods[0].m_strFilename = Path("gone/twig.obj").toStdString();
    rMesh.m_vLods[0].m_bLoaded = false;
    const QString strWarning =
        "|The following meshes were unembedded but their associated files have not been "
        "confirmed via reloading or reassigning.\n\nTwig: " +
        Path("gone/twig.obj") + "\n";

    // Cancel keeps the tree open; Close goes on to the (unmodified) tree and closes it.
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = c_pCancel;
        m_pWindow->SlotClose();
        EXPECT_EQ(cAnswerer.m_astrBoxes, QStringList({strWarning}));
        EXPECT_EQ(m_pWindow->GetMdiArea()->subWindowList().size(), 1);
    }
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "&Close";
        m_pWindow->SlotClose();
        EXPECT_EQ(cAnswerer.m_astrBoxes, QStringList({strWarning}));
        EXPECT_TRUE(m_pWindow->GetMdiArea()->subWindowList().isEmpty());
    }
}
