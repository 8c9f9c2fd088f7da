// The File menu's export commands: their entries, the save dialog they show (caption, filters,
// preselected filter, proposed name), the export they hand to the export manager, and the cases that
// end without exporting (cancel, a format nobody writes, a declined wind-mode question).
#include "app/ExportCommands.h"
#include "MainWindowTestSupport.h"
#include "export/ExportTestSupport.h"
#include "export/context/UnwrapLayout.h"
#include "export/dialogs/ExportMeshDialog.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "eye/EyeProperty.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "render/TreeWindow.h"
#include "scene/Fan.h"
#include "support/AlembicTestReader.h"
#include "support/CgfReader.h"
#include "support/RuntimeFileReader.h"
#include "support/SettledTree.h"
#include "widgets/NoWheelComboBox.h"

#include "export/ExportProgressDialog.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cstring>
#include <pugixml.hpp>

namespace
{
QAction* FindExportAction(MainWindow& rWindow, const char* pName)
{
    return rWindow.findChild<QAction*>(pName);
}

// The File menu's entries from the first export entry to the separator after the selected mesh export
// ("-" for a separator).
QStringList ExportEntries(MainWindow& rWindow)
{
    QMenu* pFile = rWindow.findChild<QMenu*>("menuFile");
    QStringList astrEntries;
    if (pFile == nullptr)
        return astrEntries;
    bool bInside = false;
    for (QAction* pAction : pFile->actions())
    {
        const QString strText = pAction->isSeparator() ? QString("-") : pAction->text();
        if (strText.contains("xport"))
            bInside = true;
        if (!bInside)
            continue;
        astrEntries << strText;
        if (pAction->objectName() == "actionExportSelected")
            break;
    }
    return astrEntries;
}

class ExportCommandsTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // Opens the small sample tree and computes it, as the idle passes would. Each call opens a copy of
    // its own (in a folder of its own, under the same name): a file that is open already is not opened
    // a second time.
    void OpenSapling()
    {
        const QString strFolder = m_cModels.path() + QString("/tree%1").arg(++m_nSaplings);
        ASSERT_TRUE(QDir().mkpath(strFolder));
        const QString strModel = CopySampleInto(strFolder, "Sapling.gxm");
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(pTreeWindow, nullptr);
        pTreeWindow->m_cTreeModel.MarkAllDirty();
        ASSERT_TRUE(pTreeWindow->m_cTreeModel.ComputeModel());
    }
    int m_nSaplings = 0;

    QString Path(const QString& strName) const { return m_cDir.filePath(strName); }
    QStringList Files() const
    {
        return QDir(m_cDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_cDir;
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
};
} // namespace

TEST(ExportCommandTextsTest, FilterEntriesProposedNamesAndTitles)
{
    const struct
    {
        const char* pEntry;
        const char* pExtension;
    } asExtensions[] = {
        {"Autodesk FBX (*.fbx)", ".fbx"},  {"Grovix Raw XML (*.xml)", ".xml"},
        {"UE4 / Tessary3D (*.gx)", ".gx"}, {"No brackets", ""},
        {"Open only (*.abc", ""},          {"", ""},
    };
    for (const auto& c : asExtensions)
        EXPECT_EQ(ExportFilterExtension(c.pEntry), QString(c.pExtension)) << c.pEntry;

    EXPECT_EQ(SplitExportFilter("A (*.a);;B (*.b)"), QStringList({"A (*.a)", "B (*.b)"}));
    EXPECT_TRUE(SplitExportFilter("").isEmpty());

    const QStringList astrEntries = {"Wavefront OBJ (*.obj)", "Grovix Raw XML (*.xml)"};
    const QStringList astrWithFbx = {"Autodesk FBX (*.fbx)", "Wavefront OBJ (*.obj)"};
    const struct
    {
        QStringList astrEntries;
        const char* pStored;
        const char* pChosen;
    } asChoices[] = {
        {astrEntries, "Grovix Raw XML (*.xml)", "Grovix Raw XML (*.xml)"},
        {astrEntries, "", "Wavefront OBJ (*.obj)"},
        {astrEntries, "Alembic IO (*.abc)", "Wavefront OBJ (*.obj)"},
        {astrWithFbx, "", "Autodesk FBX (*.fbx)"},
        {astrWithFbx, "Wavefront OBJ (*.obj)", "Wavefront OBJ (*.obj)"},
        {{}, "Wavefront OBJ (*.obj)", ""},
    };
    for (const auto& c : asChoices)
        EXPECT_EQ(ChooseExportFilter(c.astrEntries, c.pStored, c_szMeshExportDefaultFilter),
                  QString(c.pChosen))
            << c.pStored;

    const struct
    {
        const char* pModel;
        const char* pName;
    } asNames[] = {
        {"C:/trees/oak.young.gxm", "oak.young"},
        {"C:\\trees\\oak.gxm", "oak"},
        {"/forest.v2/oak", "oak"},
        {"", "New Grovix"},
    };
    for (const auto& c : asNames)
        EXPECT_EQ(ProposedExportName(c.pModel, "New Grovix"), QString(c.pName)) << c.pModel;

    EXPECT_EQ(GameExportDialogTitle("Export to game..."), "Export To Game");
    EXPECT_EQ(GameExportDialogTitle("Quick export to  game..."), "Quick Export To Game");
    EXPECT_EQ(GameExportDialogTitle("Export to Wavefront OBJ..."), "Export To Wavefront OBJ");
}

TEST(ExportCommandTextsTest, CombinedGameExportNamesAndModelOrder)
{
    const struct
    {
        bool bSequential;
        std::vector<std::string> vOwn;
        std::vector<std::string> vNames;
    } asCases[] = {
        {true, {"oak", "birch", "ash"}, {"pine", "pine_2", "pine_3"}},
        {true, {"oak"}, {"pine"}},
        {false, {"oak", "birch", "ash"}, {"oak", "birch", "ash"}},
        // Equal tree names must not write one file over the other.
        {false, {"oak", "oak", "oak"}, {"oak", "oak_2", "oak_3"}},
        {false, {"Oak", "oak", "birch"}, {"Oak", "oak_2", "birch"}},
        // A taken suffix is skipped.
        {false, {"oak", "oak_2", "oak"}, {"oak", "oak_2", "oak_3"}},
    };
    for (const auto& c : asCases)
        EXPECT_EQ(CombinedExportNames("/out/pine.gx", c.vOwn, c.bSequential), c.vNames);

    // The active model takes the first place; the first takes the active one's.
    CTreeModel* a = reinterpret_cast<CTreeModel*>(0x10);
    CTreeModel* b = reinterpret_cast<CTreeModel*>(0x20);
    CTreeModel* c = reinterpret_cast<CTreeModel*>(0x30);
    EXPECT_EQ(GameExportModels({a, b, c}, b), (std::vector<CTreeModel*>{b, a, c}));
    EXPECT_EQ(GameExportModels({a, b, c}, c), (std::vector<CTreeModel*>{c, b, a}));
    EXPECT_EQ(GameExportModels({a, b, c}, a), (std::vector<CTreeModel*>{a, b, c}));
}

TEST(ExportCommandTextsTest, AtlasAdjustmentsCompareWithinATolerance)
{
    std::map<std::string, SAtlasAdjustment> mapA;
    mapA["Bark"].m_fX = 0.25f;
    mapA["Leaf"].m_fRotation = 90.0f;
    std::map<std::string, SAtlasAdjustment> mapB = mapA;
    EXPECT_TRUE(AtlasAdjustmentsEqual(mapA, mapB));
    mapB["Bark"].m_bApplied = true;
    EXPECT_TRUE(AtlasAdjustmentsEqual(mapA, mapB));
    mapB["Bark"].m_fX += 0.000001f;
    EXPECT_TRUE(AtlasAdjustmentsEqual(mapA, mapB));
    mapB["Bark"].m_fX += 0.001f;
    EXPECT_FALSE(AtlasAdjustmentsEqual(mapA, mapB));
    mapB = mapA;
    mapB["Leaf"].m_fScaleY = 0.5f;
    EXPECT_FALSE(AtlasAdjustmentsEqual(mapA, mapB));
    // Same values under other names differ.
    std::map<std::string, SAtlasAdjustment> mapC = {{"Bark", mapA["Bark"]}, {"Twig", mapA["Leaf"]}};
    EXPECT_FALSE(AtlasAdjustmentsEqual(mapA, mapC));
}

TEST_F(ExportCommandsTest, FileMenuOffersTheMeshAndGameExports)
{
    // Two game formats are registered (OBJ and raw XML): one entry lets the user choose.
    EXPECT_EQ(ExportEntries(*m_pWindow), QStringList({"Export to game...", "Quick export to game...", "-",
                                                      "&Export mesh...", "Ex&port selected as mesh..."}));
    QAction* pGame = FindExportAction(*m_pWindow, "actionGameExport");
    QAction* pQuick = FindExportAction(*m_pWindow, "actionQuickGameExport");
    QAction* pMesh = FindExportAction(*m_pWindow, "actionExport");
    ASSERT_NE(pGame, nullptr);
    ASSERT_NE(pQuick, nullptr);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pGame->data().toInt(), -1);
    EXPECT_EQ(pQuick->data().toInt(), -1);
    EXPECT_EQ(pGame->shortcut(), QKeySequence("Ctrl+E"));
    EXPECT_EQ(pMesh->shortcut(), QKeySequence("Ctrl+Shift+E"));

    // Without a tree nothing is asked.
    CModalAnswerer cAnswerer;
    pMesh->trigger();
    pGame->trigger();
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs.isEmpty());

    // The default export is the game export.
    OpenSapling();
    QSettings().setValue("ExportMeshDialog/Filter", "Grovix Raw XML (*.xml)");
    QSettings().setValue("ExportMeshDialogGame/Filter", "Wavefront OBJ (*.obj)");
    m_pWindow->TriggerDefaultExport();
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs[0].endsWith("|Wavefront OBJ (*.obj)|Sapling.obj"))
        << cAnswerer.m_astrFileDialogs[0].toStdString();
}

TEST_F(ExportCommandsTest, MeshExportWritesTheChosenFormatAndRemembersItsFilter)
{
    OpenSapling();
    QAction* pMesh = FindExportAction(*m_pWindow, "actionExport");
    ASSERT_NE(pMesh, nullptr);
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("x.fbx");
    pMesh->trigger();
    // Without a stored filter FBX is preselected; the tree's name is proposed with its extension.
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_EQ(cAnswerer.m_astrFileDialogs[0],
              "Export Mesh|Autodesk FBX (*.fbx);;Wavefront OBJ (*.obj);;Alembic IO "
              "(*.abc);;Universal Scene Description (*.usd);;Grovix Raw XML "
              "(*.xml)|Autodesk FBX (*.fbx)|Sapling.fbx");
    // The sample's textures are written beside the mesh: the stem's bark and the leaf with its opacity.
    EXPECT_EQ(Files(), QStringList({"Leaf.png", "Leaf_Opacity.png", "Stem.png", "x.fbx", "x.gxmat"}));
    EXPECT_EQ(ReadTextFile(Path("x.fbx")).rfind("Kaydara FBX Binary  ", 0), 0u);
    EXPECT_EQ(QSettings().value("ExportMeshDialog/Filter").toString(), "Autodesk FBX (*.fbx)");

    // A stored OBJ filter writes OBJ (replacing the textures of the export before, as the user agrees).
    QSettings().setValue("ExportMeshDialog/Filter", "Wavefront OBJ (*.obj)");
    cAnswerer.m_strButton = "&Yes";
    cAnswerer.m_strFile = Path("o.obj");
    pMesh->trigger();
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 2);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs[1].endsWith("|Wavefront OBJ (*.obj)|Sapling.obj"))
        << cAnswerer.m_astrFileDialogs[1].toStdString();
    const std::string strObj = ReadTextFile(Path("o.obj"));
    EXPECT_EQ(strObj.rfind("# Wavefront Object File\n", 0), 0u);
    EXPECT_GT(CountLinesStartingWith(strObj, "f "), 0u);

    // The remembered filter is preselected next time and gives the proposed extension.
    QSettings().setValue("ExportMeshDialog/Filter", "Grovix Raw XML (*.xml)");
    cAnswerer.m_strFile = Path("y.xml");
    pMesh->trigger();
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 3);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs[2].endsWith("|Grovix Raw XML (*.xml)|Sapling.xml"))
        << cAnswerer.m_astrFileDialogs[2].toStdString();
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(Path("y.xml").toUtf8().constData()));
    EXPECT_TRUE(cDocument.child("GrovixRaw").child("Objects"));

    // Alembic: an archive whose root transform is named after the file, holding the tree's meshes.
    QSettings().setValue("ExportMeshDialog/Filter", "Alembic IO (*.abc)");
    cAnswerer.m_strFile = Path("a.abc");
    pMesh->trigger();
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 4);
    EXPECT_TRUE(cAnswerer.m_astrFileDialogs[3].endsWith("|Alembic IO (*.abc)|Sapling.abc"))
        << cAnswerer.m_astrFileDialogs[3].toStdString();
    abctest::CArchiveReader cArchive;
    ASSERT_TRUE(cArchive.Load(Path("a.abc").toStdString())) << cArchive.Error();
    const abctest::SObject* pRoot = cArchive.Find("/a");
    ASSERT_NE(pRoot, nullptr);
    EXPECT_FALSE(pRoot->m_vChildren.empty());
    EXPECT_TRUE(QFileInfo::exists(Path("a.gxmat")));
}

TEST_F(ExportCommandsTest, CancelAndUnwrittenFormatsEndWithoutExporting)
{
    OpenSapling();
    const char* apActions[] = {"actionExport", "actionExportSelected", "actionGameExport",
                               "actionQuickGameExport"};
    CModalAnswerer cAnswerer;
    for (const char* pName : apActions)
    {
        QAction* pAction = FindExportAction(*m_pWindow, pName);
        ASSERT_NE(pAction, nullptr) << pName;
        for (const QString& strAnswer : {QString(), Path("x.zzz")})
        {
            cAnswerer.m_strFile = strAnswer;
            const int nDialogs = cAnswerer.m_astrFileDialogs.size();
            pAction->trigger();
            EXPECT_EQ(cAnswerer.m_astrFileDialogs.size(), nDialogs + 1) << pName;
            EXPECT_TRUE(Files().isEmpty()) << pName << " " << Files().join(' ').toStdString();
        }
    }
    // No message, and no filter remembered.
    EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty()) << cAnswerer.m_astrBoxes.join('\n').toStdString();
    EXPECT_FALSE(QSettings().contains("ExportMeshDialog/Filter"));
    EXPECT_FALSE(QSettings().contains("ExportMeshDialogGame/Filter"));
}

TEST_F(ExportCommandsTest, EachCommandHandsTheManagerItsKindOfExport)
{
    OpenSapling();
    CRecordingExporter cMesh("tst", false);
    CRecordingExporter cGame("tst", true);
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("t.tst");
    const struct
    {
        const char* pAction;
        CRecordingExporter* pExporter;
        bool bSelectedOnly;
        const char* pFilterKey;
    } asCases[] = {
        {"actionExport", &cMesh, false, "ExportMeshDialog/Filter"},
        {"actionExportSelected", &cMesh, true, "ExportMeshDialog/Filter"},
        {"actionGameExport", &cGame, false, "ExportMeshDialogGame/Filter"},
        {"actionQuickGameExport", &cGame, false, "ExportMeshDialogGame/Filter"},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.pAction);
        QSettings().clear();
        const int nMeshCalls = cMesh.m_nCalls;
        const int nGameCalls = cGame.m_nCalls;
        FindExportAction(*m_pWindow, c.pAction)->trigger();
        EXPECT_EQ(cMesh.m_nCalls, nMeshCalls + (c.pExporter == &cMesh ? 1 : 0));
        EXPECT_EQ(cGame.m_nCalls, nGameCalls + (c.pExporter == &cGame ? 1 : 0));
        EXPECT_EQ(c.pExporter->m_strFilename, Path("t.tst").toStdString());
        EXPECT_EQ(c.pExporter->m_strRootName, "t");
        EXPECT_EQ(c.pExporter->m_sOptions.m_bGame, c.pExporter == &cGame);
        EXPECT_EQ(c.pExporter->m_sOptions.m_bSelectedOnly, c.bSelectedOnly);
        // The filter the dialog ended with is remembered under the command's key.
        EXPECT_FALSE(QSettings().value(c.pFilterKey).toString().isEmpty());
    }
    // The game dialog lists the game formats, sorted by their descriptions.
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 4);
    const char* const szGameFilter =
        "Tessary / UnrealEngine (*.gx);;UnrealEngine (*.gx09);;Grovix SDK (*.gxsdk);;"
        "Lumberyard (*.cgf);;Autodesk FBX (*.fbx);;Wavefront OBJ (*.obj);;"
        "Test (*.tst);;"
        "Universal Scene Description (*.usd);;Grovix Raw XML (*.xml)";
    EXPECT_EQ(cAnswerer.m_astrFileDialogs[2].section('|', 1, 1), szGameFilter);
    EXPECT_EQ(cAnswerer.m_astrFileDialogs[0].section('|', 1, 1),
              "Autodesk FBX (*.fbx);;Wavefront OBJ (*.obj);;Alembic IO (*.abc);;"
              "Universal Scene Description (*.usd);;Test (*.tst);;Grovix Raw XML (*.xml)");
}

TEST_F(ExportCommandsTest, GameExportToObjWritesTheGameFiles)
{
    OpenSapling();
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("g.obj");
    QSettings().setValue("ExportMeshDialogGame/Filter", "Wavefront OBJ (*.obj)");
    FindExportAction(*m_pWindow, "actionGameExport")->trigger();
    ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_EQ(cAnswerer.m_astrFileDialogs[0],
              "Export Mesh|Tessary / UnrealEngine (*.gx);;UnrealEngine (*.gx09);;"
              "Grovix SDK (*.gxsdk);;Lumberyard (*.cgf);;Autodesk FBX (*.fbx);;"
              "Wavefront OBJ (*.obj);;"
              "Universal Scene Description (*.usd);;"
              "Grovix Raw XML (*.xml)|Wavefront OBJ (*.obj)|Sapling.obj");
    // Beside the mesh, its materials and the textures the standard packer makes of each material: the
    // leaf, which does not wrap, is drawn into the atlas ("g"), the wrapping stem keeps its own.
    EXPECT_EQ(Files(), QStringList({"Stem_AO_Roughness_Metallic_Height.png", "Stem_Color.png",
                                    "Stem_Normal.png", "Stem_Subsurface.png", "g.gxgmat", "g.mtl", "g.obj",
                                    "g_AO_Roughness_Metallic_Height.png", "g_Color.png", "g_Normal.png",
                                    "g_Subsurface.png"}));
    EXPECT_EQ(QSettings().value("ExportMeshDialogGame/Filter").toString(), "Wavefront OBJ (*.obj)");
    // Unchanged atlas adjustments leave the tree unmodified.
    EXPECT_FALSE(m_pWindow->GetCurrentTreeWindow(true)->m_bModified);
}

// The Lumberyard format from the game export command: the user clicks the locked axis box (nothing
// changes) and picks all levels of detail; the chunk file holds a node per level, the material file
// describes the tree's materials and the packed textures lie beside them.
TEST_F(ExportCommandsTest, GameExportToCgfWritesTheChunkFileMaterialsAndTextures)
{
    OpenSapling();
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("g.cgf");
    // The sample's wind is not the engine's: the user goes on when asked.
    cAnswerer.m_strButton = "&Yes";
    QSettings().setValue("ExportMeshDialogGame/Filter", "Lumberyard (*.cgf)");
    bool bSwapLocked = false;
    cAnswerer.m_pfnOptions = [&bSwapLocked](QDialog* pDialog)
    {
        auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog);
        if (pGame == nullptr)
            return;
        Ui_CExportMeshDialogGame& u = *pGame->m_pUi;
        QTest::mouseClick(u.m_pTransformSwapYZ, Qt::LeftButton);
        bSwapLocked = !u.m_pTransformSwapYZ->isChecked() && !u.m_pTransformSwapYZ->isEnabled();
        u.m_pLodAll->click();
    };
    FindExportAction(*m_pWindow, "actionGameExport")->trigger();
    EXPECT_TRUE(bSwapLocked);
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList({"CExportMeshDialogGame|Export To Game"}));
    const QStringList astrFiles = Files();
    EXPECT_TRUE(astrFiles.contains("g.cgf") && astrFiles.contains("g.mtl"))
        << astrFiles.join(' ').toStdString();
    EXPECT_FALSE(astrFiles.filter(".tiff").isEmpty()) << astrFiles.join(' ').toStdString();
    EXPECT_TRUE(astrFiles.filter(".part").isEmpty()) << astrFiles.join(' ').toStdString();
    SCgfReadFile f;
    ASSERT_TRUE(ReadCgfFile(Path("g.cgf").toStdString(), f));
    EXPECT_TRUE(f.m_vProblems.empty()) << f.Problems();
    ASSERT_NE(f.FindNode("g"), nullptr);
    EXPECT_NE(f.FindMesh(f.FindNode("g")->m_nObject), nullptr);
    const int nLods = std::max(m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel.m_nLodCount, 1);
    for (int i = 1; i < nLods; ++i)
        EXPECT_NE(f.FindNode("$lod" + std::to_string(i) + "_g"), nullptr) << i;
    SCgfMtlFile m;
    ASSERT_TRUE(ReadCgfMtlFile(Path("g.mtl").toStdString(), m));
    ASSERT_FALSE(f.m_vMaterials.empty());
    EXPECT_EQ(m.m_vMaterials.size(), f.m_vMaterials[0].m_vSubMaterialNames.size());
}

TEST_F(ExportCommandsTest, AFailedWriteIsReportedInABoxAndLeavesNoFile)
{
    OpenSapling();
    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = "OK";
    const QString strTarget = Path("missing/x.obj");
    cAnswerer.m_strFile = strTarget;
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cAnswerer.m_astrBoxes.isEmpty(); }, 3000));
    // The box names the path the dialog answered (the dialog may resolve a missing folder against its own).
    ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1);
    EXPECT_TRUE(cAnswerer.m_astrBoxes[0].startsWith("Export|Something went wrong when exporting\n/"))
        << cAnswerer.m_astrBoxes[0].toStdString();
    EXPECT_TRUE(cAnswerer.m_astrBoxes[0].endsWith("/missing/x.obj"))
        << cAnswerer.m_astrBoxes[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

TEST_F(ExportCommandsTest, GameFormatsExpectingAnotherWindModeAskFirst)
{
    OpenSapling();
    OpenSapling();
    const std::vector<CTreeWindow*> vTrees = m_pWindow->GetOpenTreeWindows();
    ASSERT_EQ(vTrees.size(), 2u);
    CTreeWindow* pCurrent = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_EQ(pCurrent, vTrees[1]);
    CFan* pCurrentFan = pCurrent->m_cTreeModel.m_pFan;
    CFan* pOtherFan = vTrees[0]->m_cTreeModel.m_pFan;
    ASSERT_NE(pCurrentFan, nullptr);
    ASSERT_NE(pOtherFan, nullptr);
    EyeProperty* pCurrentMode = pCurrentFan->FindProperty("Settings:Mode");
    EyeProperty* pOtherMode = pOtherFan->FindProperty("Settings:Mode");
    ASSERT_NE(pCurrentMode, nullptr);
    ASSERT_NE(pOtherMode, nullptr);

    CRecordingExporter cGame("tst", true);
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("t.tst");
    const QString strCurrentText =
        "Wind Export|The tree being exported is not currently set to the '%1' wind "
        "algorithm expected by this format.\n\nIt may not work correctly in wind.\n\n"
        "Do you wish to continue?";
    const QString strOtherText =
        "Wind Export|One or more open trees is not currently set to the '%1' wind "
        "algorithm expected by this format.\n\nIt may not work correctly in wind if you "
        "combine them during export.\n\nDo you wish to continue?";
    const struct
    {
        int nFormatMode;
        int nCurrentMode;
        int nOtherMode;
        const char* pAnswer;
        QString strBox; // empty: no question
        bool bExported;
    } asCases[] = {
        {4, 0, 1, "&No", QString(), true},
        {1, 1, 1, "&No", QString(), true},
        {2, 0, 2, "&No", strCurrentText.arg("Legacy UE4/Tessary"), false},
        {3, 0, 3, "&Yes", strCurrentText.arg("Lumberyard"), true},
        {0, 0, 3, "&No", strOtherText.arg("Visual Effects"), false},
        {1, 1, 0, "&Yes", strOtherText.arg("Games"), true},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.nFormatMode * 100 + c.nCurrentMode * 10 + c.nOtherMode);
        cGame.m_nWindMode = c.nFormatMode;
        pCurrentMode->SetInt(c.nCurrentMode);
        pOtherMode->SetInt(c.nOtherMode);
        ASSERT_EQ(pCurrentFan->GetMode(), c.nCurrentMode);
        pCurrentFan->SetSelected(false);
        pCurrent->m_cTreeModel.m_pRootNode->SetSelected(true);
        cAnswerer.m_astrBoxes.clear();
        cAnswerer.m_strButton = c.pAnswer;
        const int nCalls = cGame.m_nCalls;
        FindExportAction(*m_pWindow, "actionGameExport")->trigger();
        EXPECT_EQ(cAnswerer.m_astrBoxes, c.strBox.isEmpty() ? QStringList() : QStringList({c.strBox}));
        EXPECT_EQ(cGame.m_nCalls, nCalls + (c.bExported ? 1 : 0));
        // Every tree loses its selection; a declined export selects the current tree's wind object.
        EXPECT_FALSE(pCurrent->m_cTreeModel.m_pRootNode->IsSelected());
        EXPECT_EQ(pCurrentFan->IsSelected(), !c.bExported);
    }
}

// Answering Yes to the wind question exports the tree in the format's wind family, so that the file's
// wind fields hold values of the layout they are read in; the tree keeps its own wind settings and its
// document is not modified.
TEST_F(ExportCommandsTest, GameExportAfterTheWindQuestionWritesTheFormatsWindFamily)
{
    OpenSapling();
    CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTree, nullptr);
    CFan* pFan = pTree->m_cTreeModel.m_pFan;
    ASSERT_NE(pFan, nullptr);
    // The sample is set to "Visual Effects" and keeps the legacy style "No wind".
    ASSERT_EQ(pFan->GetMode(), CFan::eModeVisualEffects);
    ASSERT_EQ(pFan->FindProperty("Presets:Style")->GetInt(), 1);
    auto WindSettings = [pFan]
    {
        EyeXMLInterface xml;
        xml.NewDocument("Wind", std::string());
        pFan->SaveProperties(&xml);
        return xml.SaveToString();
    };
    const std::string strBefore = WindSettings();
    const bool bModified = pTree->m_bModified;

    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = "&Yes";
    for (const char* szExtension : {"gx09", "gx"})
    {
        SCOPED_TRACE(szExtension);
        const bool bGeneration9 = std::string(szExtension) == "gx09";
        cAnswerer.m_astrBoxes.clear();
        cAnswerer.m_strFile = Path(QString("tree.") + szExtension);
        FindExportAction(*m_pWindow, "actionGameExport")->trigger();
        ASSERT_FALSE(cAnswerer.m_astrBoxes.isEmpty());
        EXPECT_TRUE(cAnswerer.m_astrBoxes[0].startsWith("Wind Export|The tree being exported"))
            << cAnswerer.m_astrBoxes[0].toStdString();
        TestSupport::CRuntimeFile cFile;
        ASSERT_TRUE(cFile.Load(cAnswerer.m_strFile.toStdString(),
                               bGeneration9 ? "Grovix9_________" : "Grovix______"));
        const TestSupport::CRuntimeTable cRoot = cFile.Root();
        if (bGeneration9)
        {
            // Games wind: every vertex's quantised branch positions are cells of the tree's box, 0 up
            // to 251/256.
            const TestSupport::CRuntimeTable cLods = cRoot.Table(5);
            size_t nValues = 0, nOutside = 0;
            for (uint32_t l = 0; l < cLods.Count(); ++l)
            {
                std::vector<uint8_t> vVertices;
                const uint32_t uiCount = cLods.Table(l).Counted(0, 144, &vVertices);
                ASSERT_EQ(vVertices.size(), size_t(uiCount) * 144u);
                for (uint32_t v = 0; v < uiCount; ++v)
                    for (size_t uiOffset : {size_t(27 * 4), size_t(30 * 4)})
                    {
                        const float fCell =
                            TestSupport::ReadFloatWord(&vVertices[size_t(v) * 144u + uiOffset]) * 256.0f;
                        ++nValues;
                        if (!(fCell >= 0.0f && fCell <= 251.0f && fCell == std::floor(fCell)))
                            ++nOutside;
                    }
            }
            EXPECT_GT(nValues, 200u);
            EXPECT_EQ(nOutside, 0u) << "of " << nValues;
        }
        else
        {
            // Legacy wind in a style that moves: the wind block's quality word is "Best" (4), not the
            // 0 of a tree without wind.
            ASSERT_EQ(cRoot.Count(), 10u);
            ASSERT_GE(cRoot.FieldSize(7), 4u);
            EXPECT_EQ(TestSupport::ReadWord(cRoot.Field(7)), 4u);
        }
        EXPECT_TRUE(cFile.m_vErrors.empty()) << cFile.m_vErrors.front();
        // The tree's own wind is back, and nothing asks to be saved.
        EXPECT_EQ(pFan->GetMode(), CFan::eModeVisualEffects);
        EXPECT_EQ(WindSettings(), strBefore);
        EXPECT_EQ(pTree->m_bModified, bModified);
    }

    // A legacy tree whose switches differ from its style's (as a wind wizard preset leaves them) gets
    // them back after an export in the games family.
    pFan->FindProperty("Settings:Mode")->SetInt(CFan::eModeLegacy);
    pFan->FindProperty("Presets:Style")->SetInt(8);
    pFan->Update();
    pFan->FindProperty("Global Motion:Enabled")->SetBool(false);
    pFan->FindProperty("Branch Motion:Level 2:Style")->SetInt(2);
    pFan->Update();
    const std::string strLegacy = WindSettings();
    cAnswerer.m_astrBoxes.clear();
    cAnswerer.m_strFile = Path("legacy.gx09");
    FindExportAction(*m_pWindow, "actionGameExport")->trigger();
    ASSERT_FALSE(cAnswerer.m_astrBoxes.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(cAnswerer.m_strFile));
    EXPECT_EQ(pFan->GetMode(), CFan::eModeLegacy);
    EXPECT_FALSE(pFan->FindProperty("Global Motion:Enabled")->GetBool());
    EXPECT_EQ(pFan->FindProperty("Branch Motion:Level 2:Style")->GetInt(), 2);
    EXPECT_EQ(WindSettings(), strLegacy);
}

TEST_F(ExportCommandsTest, SelectedExportWritesOnlyTheSelection)
{
    OpenSapling();
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    CModalAnswerer cAnswerer;
    // The exports share one folder: each replaces the textures of the one before.
    cAnswerer.m_strButton = "&Yes";
    QAction* pSelected = FindExportAction(*m_pWindow, "actionExportSelected");
    ASSERT_NE(pSelected, nullptr);

    rModel.SetAllSelected(false, false);
    cAnswerer.m_strFile = Path("none.obj");
    pSelected->trigger();
    EXPECT_EQ(CountLinesStartingWith(ReadTextFile(Path("none.obj")), "f "), 0u);

    rModel.SetAllSelected(true, false);
    cAnswerer.m_strFile = Path("all.obj");
    pSelected->trigger();
    cAnswerer.m_strFile = Path("whole.obj");
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    const size_t uiWhole = CountLinesStartingWith(ReadTextFile(Path("whole.obj")), "f ");
    EXPECT_GT(uiWhole, 0u);
    EXPECT_EQ(CountLinesStartingWith(ReadTextFile(Path("all.obj")), "f "), uiWhole);

    // A selected generator brings its nodes: the leaves alone, in the leaf material.
    rModel.SetAllSelected(false, false);
    CGenerator* pLeaves = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == "Leaves")
            pLeaves = pGenerator;
    ASSERT_NE(pLeaves, nullptr);
    pLeaves->SetSelected(true);
    cAnswerer.m_strFile = Path("leaves.obj");
    pSelected->trigger();
    const std::string strLeaves = ReadTextFile(Path("leaves.obj"));
    const size_t uiLeaves = CountLinesStartingWith(strLeaves, "f ");
    EXPECT_GT(uiLeaves, 0u);
    EXPECT_LT(uiLeaves, uiWhole);
    EXPECT_GT(CountLinesStartingWith(strLeaves, "usemtl "), 0u);
    EXPECT_EQ(CountLinesStartingWith(strLeaves, "usemtl "),
              CountLinesStartingWith(strLeaves, "usemtl Leaf_Mat"));
}

TEST_F(ExportCommandsTest, OptionDialogsChooseTheOptionsAndCancelStops)
{
    OpenSapling();
    CRecordingExporter cMesh("tst", false);
    CRecordingExporter cGame("tst", true);
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("t.tst");
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    {
        if (auto* pMesh = qobject_cast<CExportMeshDialog*>(pDialog))
            pMesh->m_pUi->m_pTransformFlipX->setChecked(true);
        if (auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog))
            pGame->m_pUi->m_pTransformFlipZ->setChecked(true);
    };
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    ASSERT_EQ(cMesh.m_nCalls, 1);
    EXPECT_TRUE(cMesh.m_sOptions.m_bTransformFlipX);
    FindExportAction(*m_pWindow, "actionGameExport")->trigger();
    ASSERT_EQ(cGame.m_nCalls, 1);
    EXPECT_TRUE(cGame.m_sOptions.m_bTransformFlipZ);
    EXPECT_FALSE(cGame.m_sOptions.m_bTransformFlipX);
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs,
              QStringList({"CExportMeshDialog|Export Mesh", "CExportMeshDialogGame|Export To Game"}));
    // The accepted game dialog left its options in the document.
    EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true)->m_mapQuickSaveSettings.count("tst"), 1u);

    // A quick export shows no option dialog and takes the document's options.
    QSettings().remove("ExportMeshDialog3_tstgame");
    FindExportAction(*m_pWindow, "actionQuickGameExport")->trigger();
    ASSERT_EQ(cGame.m_nCalls, 2);
    EXPECT_TRUE(cGame.m_sOptions.m_bTransformFlipZ);
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs.size(), 2);

    // A cancelled option dialog ends the command without an export.
    cAnswerer.m_bCancelOptions = true;
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    FindExportAction(*m_pWindow, "actionGameExport")->trigger();
    EXPECT_EQ(cMesh.m_nCalls, 1);
    EXPECT_EQ(cGame.m_nCalls, 2);
}

// The engine file has no exporter of its own: a name ending in ".gxe" (in any case) still shows the mesh
// options and writes the library's material file and the model document, which opens as the same tree.
TEST_F(ExportCommandsTest, AnEngineFileTargetExportsTheMaterialsAndTheModel)
{
    OpenSapling();
    CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
    const size_t uiGenerators = pTree->m_cTreeModel.m_vGenerators.size();
    const std::string strModelFile = pTree->GetFileName();
    const QString strTitle = m_pWindow->GetMdiArea()->currentSubWindow()->windowTitle();
    CModalAnswerer cAnswerer;
    for (const char* pName : {"e.gxe", "Upper.GXE"})
    {
        SCOPED_TRACE(pName);
        const QString strTarget = Path(pName);
        cAnswerer.m_strFile = strTarget;
        const int nDialogs = cAnswerer.m_astrOptionDialogs.size();
        // The tree has unsaved changes; the copy leaves them unsaved and the tree with its own file.
        pTree->m_bModified = true;
        m_pWindow->GetMdiArea()->setActiveSubWindow(m_pWindow->GetMdiArea()->subWindowList().front());
        FindExportAction(*m_pWindow, "actionExport")->trigger();
        EXPECT_EQ(pTree->GetFileName(), strModelFile);
        EXPECT_TRUE(pTree->m_bModified);
        EXPECT_EQ(m_pWindow->GetMdiArea()->subWindowList().front()->windowTitle(), strTitle);
        ASSERT_EQ(cAnswerer.m_astrOptionDialogs.size(), nDialogs + 1);
        EXPECT_EQ(cAnswerer.m_astrOptionDialogs.back(), "CExportMeshDialog|Export Mesh");
        const QString strBase = strTarget.left(strTarget.lastIndexOf('.'));
        ASSERT_TRUE(QFileInfo::exists(strBase + ".gxe")) << Files().join(' ').toStdString();
        EXPECT_TRUE(QFileInfo::exists(strBase + ".gxmat")) << Files().join(' ').toStdString();
        // The written document is a model file of the tree.
        ASSERT_TRUE(m_pWindow->OpenModelFile(strBase + ".gxe", true, true));
        EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel.m_vGenerators.size(), uiGenerators);
    }
    EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty()) << cAnswerer.m_astrBoxes.join('\n').toStdString();
}

// A cancelled option dialog remembers no filter; exports and cancels alike leave the view to bake its
// own ambient occlusion again, since the export samples its occlusion into the tree's vertices.
TEST_F(ExportCommandsTest, CancelledOptionsRememberNoFilterAndTheViewBakesItsOcclusionAgain)
{
    OpenSapling();
    CRecordingExporter cMesh("tst", false);
    CRecordingExporter cGame("tst", true);
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("t.tst");
    const struct
    {
        const char* pAction;
        bool bCancel;
        const char* pFilterKey;
        int nMeshCalls, nGameCalls;
    } asCases[] = {
        {"actionExport", true, "ExportMeshDialog/Filter", 0, 0},
        {"actionExport", false, "ExportMeshDialog/Filter", 1, 0},
        {"actionGameExport", false, "ExportMeshDialogGame/Filter", 1, 1},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(std::string(c.pAction) + (c.bCancel ? " cancelled" : " accepted"));
        QSettings().clear();
        rModel.m_bAmbientOcclusionRequested = false;
        cAnswerer.m_bCancelOptions = c.bCancel;
        FindExportAction(*m_pWindow, c.pAction)->trigger();
        EXPECT_EQ(cMesh.m_nCalls, c.nMeshCalls);
        EXPECT_EQ(cGame.m_nCalls, c.nGameCalls);
        EXPECT_EQ(QSettings().contains(c.pFilterKey), !c.bCancel);
        EXPECT_TRUE(rModel.m_bAmbientOcclusionRequested);
    }
}

TEST_F(ExportCommandsTest, CombinedGameExportWritesOneFilePerOpenTree)
{
    OpenSapling();
    OpenSapling();
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("pine.xml");
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    {
        if (auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog))
        {
            EXPECT_TRUE(pGame->m_pUi->m_pVariationsGroup->isVisible());
            pGame->m_pUi->m_pCombinedTrees->setChecked(true);
        }
    };
    QSettings().setValue("ExportMeshDialogGame/Filter", "Grovix Raw XML (*.xml)");
    FindExportAction(*m_pWindow, "actionGameExport")->trigger();
    EXPECT_TRUE(QFileInfo::exists(Path("pine.xml"))) << Files().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path("pine_2.xml"))) << Files().join(' ').toStdString();
}

TEST_F(ExportCommandsTest, CombinedExportByTreeNameKeepsTreesOfEqualNamesApart)
{
    OpenSapling();
    OpenSapling();
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("pine.xml");
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    {
        if (auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog))
        {
            pGame->m_pUi->m_pCombinedTrees->setChecked(true);
            pGame->m_pUi->m_pCombinedFilenames->setCurrentText("Tree name");
        }
    };
    QSettings().setValue("ExportMeshDialogGame/Filter", "Grovix Raw XML (*.xml)");
    FindExportAction(*m_pWindow, "actionGameExport")->trigger();
    EXPECT_TRUE(QFileInfo::exists(Path("Sapling.xml"))) << Files().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path("Sapling_2.xml"))) << Files().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("pine.xml")));
}

namespace
{
// Records every time an export option dialog of the game kind is shown on screen.
class CGameDialogShowWatcher : public QObject
{
  public:
    CGameDialogShowWatcher() { qApp->installEventFilter(this); }
    ~CGameDialogShowWatcher() override { qApp->removeEventFilter(this); }
    int m_nShown = 0;

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show && qobject_cast<CExportMeshDialogGame*>(pObject) != nullptr)
            ++m_nShown;
        return false;
    }
};

// A game format that cannot carry bones: its set-up clears and hides the row, as the OBJ format does.
class CBonelessGameExporter : public CRecordingExporter
{
  public:
    CBonelessGameExporter() : CRecordingExporter("tst", true) {}
    bool SetupGameDialog(CExportMeshDialogGame& rDialog) override
    {
        rDialog.m_pUi->m_pIncludeBones->setChecked(false);
        CExportMeshDialogGame::HideRow(rDialog.m_pUi->m_pIncludeBones);
        return true;
    }
};
} // namespace

TEST_F(ExportCommandsTest, QuickExportNeverShowsTheDialogAndKeepsWhatTheFormatForces)
{
    OpenSapling();
    // The document's quick-save entry and the remembered settings both ask for bones, which the OBJ
    // game format hides and forces off.
    m_pWindow->GetCurrentTreeWindow(true)->m_mapQuickSaveSettings["tst"] =
        "[Options]\nIncludeBones=true\nIncludeLeafReferences=true\nTransformFlipZ=true\n";
    {
        QSettings cSettings;
        cSettings.beginGroup("ExportMeshDialog3_tstgame");
        cSettings.setValue("IncludeBones", true);
        cSettings.setValue("TextureSaveFormat", "PNG");
    }
    CBonelessGameExporter cGame;
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("quick.tst");
    CGameDialogShowWatcher cWatcher;
    FindExportAction(*m_pWindow, "actionQuickGameExport")->trigger();
    ASSERT_EQ(cGame.m_nCalls, 1);
    EXPECT_EQ(cWatcher.m_nShown, 0);
    EXPECT_TRUE(cAnswerer.m_astrOptionDialogs.isEmpty());
    EXPECT_TRUE(cGame.m_sOptions.m_bTransformFlipZ);
    EXPECT_TRUE(cGame.m_sOptions.m_bIncludeLeafReferences);
    EXPECT_FALSE(cGame.m_sOptions.m_bIncludeBones);
}

namespace
{
// Answers the export summary when it shows (keeping its text) and counts the progress window's
// appearances and the largest fraction it reached.
class CSummaryAndProgressWatcher : public QObject
{
  public:
    CSummaryAndProgressWatcher()
    {
        connect(&m_cTimer, &QTimer::timeout, this, &CSummaryAndProgressWatcher::Poll);
        m_cTimer.start(5);
        qApp->installEventFilter(this);
    }
    ~CSummaryAndProgressWatcher() override { qApp->removeEventFilter(this); }

    QStringList m_astrSummaries;
    int m_nProgressShown = 0;

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show && qobject_cast<CExportProgressDialog*>(pObject) != nullptr)
            ++m_nProgressShown;
        return false;
    }

  private:
    void Poll()
    {
        QDialog* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (pDialog == nullptr || pDialog->objectName() != "ExportSummaryDialog")
            return;
        if (QPlainTextEdit* pText = pDialog->findChild<QPlainTextEdit*>("m_pText"))
            m_astrSummaries << pDialog->windowTitle() + "|" + pText->toPlainText();
        pDialog->accept();
    }
    QTimer m_cTimer;
};

QByteArray ReadBytes(const QString& strPath)
{
    QFile cFile(strPath);
    return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray();
}
} // namespace

// As a new user would: File > Export, OBJ with textures, a summary; the dialog remembers the choices
// next time, saves them as an option file, and the command line with that file writes the same mesh.
TEST_F(ExportCommandsTest, MenuExportWithSummaryRemembersAndItsOptionFileGivesTheSameFilesInBatch)
{
    OpenSapling();
    ASSERT_TRUE(QDir().mkpath(Path("menu")));
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("menu/tree.obj");
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    {
        auto* pMesh = qobject_cast<CExportMeshDialog*>(pDialog);
        ASSERT_NE(pMesh, nullptr);
        pMesh->m_pUi->m_pShowSummary->setChecked(true);
        pMesh->m_pUi->m_pTransformFlipX->setChecked(true);
        pMesh->m_pUi->m_pTextureSkipWriting->setChecked(false);
    };
    CSummaryAndProgressWatcher cWatcher;
    QSettings().setValue("ExportMeshDialog/Filter", "Wavefront OBJ (*.obj)");
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    ASSERT_TRUE(QFileInfo::exists(Path("menu/tree.obj"))) << Files().join(' ').toStdString();
    EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList({"CExportMeshDialog|Export Mesh"}));
    EXPECT_GE(cWatcher.m_nProgressShown, 1);
    ASSERT_EQ(cWatcher.m_astrSummaries.size(), 1);
    const QString strSummary = cWatcher.m_astrSummaries.front();
    EXPECT_TRUE(strSummary.startsWith("Export Summary|" + Path("menu") + "/tree.obj\n{\n\tGeometry\n\t{\n"))
        << strSummary.toStdString();
    for (const char* szLine : {"\t\t\tVertices: ", "\t\t\tPolygons: ", "\t\t\tDraw calls: ", "\tMaterials\n",
                               "\tOther\n\t{\n\t\tBones: "})
        EXPECT_TRUE(strSummary.contains(szLine)) << szLine << "\n" << strSummary.toStdString();
    // The written textures are listed under their material.
    EXPECT_TRUE(
        strSummary.contains(QRegularExpression("\t\tID \\d+ - .+\n\t\t\\{\n\t\t\t/.+\n\t\t\t\t\\d+x\\d+\n")))
        << strSummary.toStdString();

    // Next time the dialog starts with the same choices; there the user saves them as an option file.
    const QString strOptions = Path("mine.ini");
    bool bSeen = false;
    cAnswerer.m_bCancelOptions = true;
    cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
    {
        auto* pMesh = qobject_cast<CExportMeshDialog*>(pDialog);
        ASSERT_NE(pMesh, nullptr);
        bSeen = true;
        EXPECT_TRUE(pMesh->m_pUi->m_pShowSummary->isChecked());
        EXPECT_TRUE(pMesh->m_pUi->m_pTransformFlipX->isChecked());
        // The answerer is busy with this dialog: a second one answers the file dialog of "Save...".
        CModalAnswerer cSaveAnswerer;
        cSaveAnswerer.m_strFile = strOptions;
        pMesh->Save(false);
        EXPECT_EQ(cSaveAnswerer.m_astrFileDialogs.size(), 1);
    };
    cAnswerer.m_strFile = Path("menu/again.obj");
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    EXPECT_TRUE(bSeen);
    EXPECT_FALSE(QFileInfo::exists(Path("menu/again.obj")));
    ASSERT_TRUE(QFileInfo::exists(strOptions));

    // The command line, with settings of its own, applies the file and writes the same mesh.
    // A batch run never asks: it replaces a texture of the same name that is already there.
    ASSERT_TRUE(QDir().mkpath(Path("batch")));
    {
        QFile cOld(Path("batch/Stem.png"));
        ASSERT_TRUE(cOld.open(QIODevice::WriteOnly));
        cOld.write("older");
    }
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.remove("QT_QPA_PLATFORM");
    cEnvironment.insert("XDG_CONFIG_HOME", Path("batchsettings"));
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.start(QCoreApplication::applicationDirPath() + "/grovix",
                   {QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm", "-export",
                    Path("batch/tree.obj"), "-export_options", strOptions});
    ASSERT_TRUE(cProcess.waitForStarted(10000) && cProcess.waitForFinished(120000));
    EXPECT_EQ(cProcess.exitCode(), 0) << cProcess.readAllStandardOutput().toStdString();
    EXPECT_EQ(ReadBytes(Path("batch/Stem.png")), ReadBytes(Path("menu/Stem.png")));
    const QByteArray strMenu = ReadBytes(Path("menu/tree.obj"));
    const QByteArray strBatch = ReadBytes(Path("batch/tree.obj"));
    ASSERT_FALSE(strBatch.isEmpty());
    EXPECT_EQ(strBatch.count("\nv "), strMenu.count("\nv "));
    EXPECT_EQ(strBatch.count("\nf "), strMenu.count("\nf "));
    // The interactive tree and the batch run's tree may place a leaf slightly apart (the batch run
    // computes afresh): positions and normals are compared by count, every other line exactly.
    const auto Structure = [](const QByteArray& strObj)
    {
        QList<QByteArray> vLines;
        for (const QByteArray& strLine : strObj.split('\n'))
            if (!strLine.startsWith("v ") && !strLine.startsWith("vn "))
                vLines << strLine;
        return vLines;
    };
    const QList<QByteArray> vMenuLines = Structure(strMenu);
    const QList<QByteArray> vBatchLines = Structure(strBatch);
    for (int i = 0; i < std::min(vMenuLines.size(), vBatchLines.size()); ++i)
        if (vMenuLines[i] != vBatchLines[i])
        {
            ADD_FAILURE() << "line " << i << ": menu [" << vMenuLines[i].toStdString() << "], batch ["
                          << vBatchLines[i].toStdString() << "]";
            break;
        }
    EXPECT_EQ(vBatchLines.size(), vMenuLines.size());
    // The trunk stands where it stood: the option file's transform (the flipped x) applied in batch.
    const int nFirstVertex = strMenu.indexOf("\nv ");
    ASSERT_GE(nFirstVertex, 0);
    const QByteArray strVertex =
        strMenu.mid(nFirstVertex, strMenu.indexOf('\n', nFirstVertex + 1) - nFirstVertex);
    EXPECT_TRUE(strBatch.contains(strVertex)) << strVertex.toStdString();
    EXPECT_EQ(QDir(Path("batch")).entryList(QDir::Files, QDir::Name),
              QDir(Path("menu")).entryList(QDir::Files, QDir::Name));
}

// An export replaces only the file the user named without asking: textures of the same names beside
// it are listed in one question first. No cancels the export with nothing written, Yes replaces them.
TEST_F(ExportCommandsTest, ReplacingTexturesBesideTheTargetAsksFirst)
{
    OpenSapling();
    QSettings().setValue("ExportMeshDialog/Filter", "Autodesk FBX (*.fbx)");
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = Path("first.fbx");
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    ASSERT_TRUE(QFileInfo::exists(Path("first.fbx")));
    EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty()) << cAnswerer.m_astrBoxes.join('\n').toStdString();
    const QStringList astrTextures = {"Leaf.png", "Leaf_Opacity.png", "Stem.png"};
    for (const QString& strTexture : astrTextures)
    {
        QFile cFile(Path(strTexture));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cFile.write("the user's own");
    }
    const QStringList astrBefore = Files();

    // No: nothing is written, the user's files stay.
    cAnswerer.m_strFile = Path("second.fbx");
    cAnswerer.m_strButton = "&No";
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1);
    const QString strBox = cAnswerer.m_astrBoxes[0];
    EXPECT_TRUE(strBox.startsWith("Export|") && strBox.contains("3 files")) << strBox.toStdString();
    for (const QString& strTexture : astrTextures)
        EXPECT_TRUE(strBox.contains(Path(strTexture))) << strBox.toStdString();
    EXPECT_EQ(Files(), astrBefore);
    for (const QString& strTexture : astrTextures)
        EXPECT_EQ(ReadBytes(Path(strTexture)), QByteArray("the user's own"));

    // Yes: the export is written and replaces them.
    cAnswerer.m_strButton = "&Yes";
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    EXPECT_EQ(cAnswerer.m_astrBoxes.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(Path("second.fbx")));
    for (const QString& strTexture : astrTextures)
        EXPECT_NE(ReadBytes(Path(strTexture)), QByteArray("the user's own"));
}

// The material files an export writes beside its target (".gxmat", the OBJ library ".mtl", a game
// format's ".gxgmat") are the user's when they were there before: the export asks before replacing
// them, and No writes nothing. Exported again over the same target, its own material files go with it.
TEST_F(ExportCommandsTest, ReplacingMaterialFilesBesideTheTargetAsksFirst)
{
    OpenSapling();
    struct SCase
    {
        const char* szAction;
        const char* szFilterKey;
        const char* szFilter;
        const char* szTarget;
        const char* szUsersFile;
    };
    const SCase aCases[] = {
        {"actionExport", "ExportMeshDialog/Filter", "Wavefront OBJ (*.obj)", "own.obj", "own.mtl"},
        {"actionExport", "ExportMeshDialog/Filter", "Autodesk FBX (*.fbx)", "scene.fbx", "scene.gxmat"},
        {"actionGameExport", "ExportMeshDialogGame/Filter", "Wavefront OBJ (*.obj)", "game.obj",
         "game.gxgmat"},
        {"actionGameExport", "ExportMeshDialogGame/Filter", "Wavefront OBJ (*.obj)", "engine.obj",
         "engine.mtl"},
    };
    CModalAnswerer cAnswerer;
    cAnswerer.m_strButton = "&No";
    for (const SCase& c : aCases)
    {
        {
            QFile cFile(Path(c.szUsersFile));
            ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cFile.write("the user's own");
        }
        const QStringList astrBefore = Files();
        QSettings().setValue(c.szFilterKey, c.szFilter);
        cAnswerer.m_strFile = Path(c.szTarget);
        cAnswerer.m_astrBoxes.clear();
        FindExportAction(*m_pWindow, c.szAction)->trigger();
        ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1) << c.szTarget;
        EXPECT_TRUE(cAnswerer.m_astrBoxes[0].contains(Path(c.szUsersFile)))
            << c.szTarget << ": " << cAnswerer.m_astrBoxes[0].toStdString();
        EXPECT_EQ(Files(), astrBefore) << c.szTarget << ": No writes nothing";
        EXPECT_EQ(ReadBytes(Path(c.szUsersFile)), QByteArray("the user's own")) << c.szTarget;
    }

    // Yes replaces them; the same export once more (over the target the user chose) asks about the
    // textures it writes again, not about the target's own material files.
    cAnswerer.m_strButton = "&Yes";
    QSettings().setValue("ExportMeshDialog/Filter", "Wavefront OBJ (*.obj)");
    cAnswerer.m_strFile = Path("own.obj");
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    ASSERT_TRUE(QFileInfo::exists(Path("own.obj")));
    EXPECT_NE(ReadBytes(Path("own.mtl")), QByteArray("the user's own"));
    cAnswerer.m_astrBoxes.clear();
    // (The file dialog asks whether to replace the chosen file from inside the first answerer's
    // reply: a second answerer agrees.)
    CModalAnswerer cInner;
    cInner.m_strFile = Path("own.obj");
    cInner.m_strButton = "&Yes";
    {
        QFile cFile(Path("own.obj"));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cFile.write("to be replaced");
    }
    FindExportAction(*m_pWindow, "actionExport")->trigger();
    EXPECT_NE(ReadBytes(Path("own.obj")), QByteArray("to be replaced"));
    for (const QString& strBox : cAnswerer.m_astrBoxes + cInner.m_astrBoxes)
    {
        EXPECT_FALSE(strBox.contains(Path("own.mtl"))) << strBox.toStdString();
        EXPECT_FALSE(strBox.contains(Path("own.gxmat"))) << strBox.toStdString();
    }
}

// Unwrapped textures (one atlas page, or one file per UDIM tile) are named by their layout: the export
// asks before it replaces same-named files of the user's beside the target, and No writes nothing.
TEST_F(ExportCommandsTest, ReplacingUnwrappedTexturesBesideTheTargetAsksFirst)
{
    OpenSapling();
    // Small pages; the program's reader comes back at the end.
    struct SRestore
    {
        TUnwrapSettingsReader m_pfnReader;
        ~SRestore() { g_pfnReadUnwrapSettings = m_pfnReader; }
    } sRestore{g_pfnReadUnwrapSettings};
    static bool s_bAtlas = true;
    g_pfnReadUnwrapSettings = [](SUnwrapSettings& r)
    {
        r.m_bAtlas = s_bAtlas;
        r.m_nSize = 64;
    };
    QSettings().setValue("ExportMeshDialog/Filter", "Wavefront OBJ (*.obj)");
    CModalAnswerer cAnswerer;
    cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    {
        if (auto* pMesh = qobject_cast<CExportMeshDialog*>(pDialog))
            pMesh->m_pUi->m_pTextureUnwrapUVs->setChecked(true);
    };
    const struct
    {
        bool bAtlas;
        const char* szFirst;
        const char* szSecond;
    } aCases[] = {{true, "atlas", "keepatlas"}, {false, "tiles", "keeptiles"}};
    for (const auto& c : aCases)
    {
        s_bAtlas = c.bAtlas;
        // A first export into an empty spot asks nothing and shows which textures the layout names.
        const QStringList astrBefore = Files();
        cAnswerer.m_strButton = "&Yes";
        cAnswerer.m_strFile = Path(QString(c.szFirst) + ".obj");
        cAnswerer.m_astrBoxes.clear();
        FindExportAction(*m_pWindow, "actionExport")->trigger();
        EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty()) << c.szFirst;
        QStringList astrTextures;
        for (const QString& strFile : Files())
            if (!astrBefore.contains(strFile) && strFile.startsWith(c.szFirst) && !strFile.endsWith(".obj") &&
                !strFile.endsWith(".mtl") && !strFile.endsWith(".gxmat"))
                astrTextures << strFile;
        ASSERT_FALSE(astrTextures.isEmpty()) << c.szFirst << ": " << Files().join(' ').toStdString();

        // The user's own files of the names an export to the second target writes.
        QStringList astrOwn;
        for (const QString& strTexture : astrTextures)
        {
            astrOwn << QString(c.szSecond) + strTexture.mid(int(std::strlen(c.szFirst)));
            QFile cFile(Path(astrOwn.back()));
            ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cFile.write("the user's own");
        }
        const QStringList astrKept = Files();
        cAnswerer.m_strButton = "&No";
        cAnswerer.m_strFile = Path(QString(c.szSecond) + ".obj");
        cAnswerer.m_astrBoxes.clear();
        FindExportAction(*m_pWindow, "actionExport")->trigger();
        ASSERT_EQ(cAnswerer.m_astrBoxes.size(), 1) << c.szSecond;
        // The question counts every one of them and lists the first ones by name.
        const QString strBox = cAnswerer.m_astrBoxes[0];
        EXPECT_TRUE(strBox.contains(QString("would replace %1 file").arg(astrOwn.size())))
            << strBox.toStdString();
        int nListed = 0;
        for (const QString& strOwn : astrOwn)
        {
            nListed += strBox.contains(Path(strOwn) + "\n") ? 1 : 0;
            EXPECT_EQ(ReadBytes(Path(strOwn)), QByteArray("the user's own")) << strOwn.toStdString();
        }
        EXPECT_EQ(nListed, std::min<int>(int(astrOwn.size()), 12)) << strBox.toStdString();
        EXPECT_EQ(Files(), astrKept) << c.szSecond << ": No writes nothing";
    }
}

// A game export packs every material's maps into textures named after the material (and, with the
// atlas, after the atlas page), beside the target. Over same-named files of the user's it asks before
// replacing them, and No writes nothing. A combined export asks about the other trees' files first and
// about the textures in a second question once its atlas layout has named them; each file is asked
// about once.
TEST_F(ExportCommandsTest, ReplacingPackedGameTexturesBesideTheTargetAsksFirst)
{
    OpenSapling();
    OpenSapling();
    QSettings().setValue("ExportMeshDialogGame/Filter", "Wavefront OBJ (*.obj)");
    const struct
    {
        bool bCombined;
        const char* szFolder;
    } aCases[] = {{false, "single"}, {true, "combined"}};
    for (const auto& c : aCases)
    {
        ASSERT_TRUE(QDir().mkpath(Path(c.szFolder)));
        const QString strFolder = Path(c.szFolder);
        const auto FolderFiles = [&]() { return QDir(strFolder).entryList(QDir::Files, QDir::Name); };
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = strFolder + "/tree.obj";
        cAnswerer.m_strButton = "&Yes";
        const bool bCombined = c.bCombined;
        cAnswerer.m_pfnOptions = [bCombined](QDialog* pDialog)
        {
            if (auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog))
                pGame->m_pUi->m_pCombinedTrees->setChecked(bCombined);
        };
        // Into an empty folder: no question; the packed textures are what it writes besides the meshes
        // and their material files.
        FindExportAction(*m_pWindow, "actionGameExport")->trigger();
        EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty())
            << c.szFolder << ": " << cAnswerer.m_astrBoxes.join('\n').toStdString();
        QStringList astrTextures;
        for (const QString& strFile : FolderFiles())
            if (!strFile.endsWith(".obj") && !strFile.endsWith(".mtl") && !strFile.endsWith(".gxgmat"))
                astrTextures << strFile;
        ASSERT_FALSE(astrTextures.isEmpty()) << c.szFolder << ": " << FolderFiles().join(' ').toStdString();
        ASSERT_EQ(FolderFiles().contains("tree_2.obj"), c.bCombined) << FolderFiles().join(' ').toStdString();

        // The folder holds the user's own files of those names (and, combined, of the second tree's
        // mesh) when the same export runs again.
        for (const QString& strFile : FolderFiles())
            ASSERT_TRUE(QFile::remove(strFolder + "/" + strFile));
        QStringList astrOwn = astrTextures;
        if (c.bCombined)
            astrOwn << "tree_2.obj";
        for (const QString& strOwn : astrOwn)
        {
            QFile cFile(strFolder + "/" + strOwn);
            ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cFile.write("the user's own");
        }
        const QStringList astrKept = FolderFiles();
        cAnswerer.m_astrBoxes.clear();
        cAnswerer.m_astrButtons = c.bCombined ? QStringList({"&Yes", "&No"}) : QStringList({"&No"});
        FindExportAction(*m_pWindow, "actionGameExport")->trigger();
        ASSERT_EQ(cAnswerer.m_astrBoxes.size(), c.bCombined ? 2 : 1)
            << c.szFolder << ": " << cAnswerer.m_astrBoxes.join('\n').toStdString();
        const QString strTextureBox = cAnswerer.m_astrBoxes.back();
        EXPECT_TRUE(strTextureBox.contains(QString("would replace %1 file").arg(astrTextures.size())))
            << strTextureBox.toStdString();
        for (const QString& strTexture : astrTextures.mid(0, 12))
            EXPECT_TRUE(strTextureBox.contains(strFolder + "/" + strTexture + "\n"))
                << strTexture.toStdString() << ": " << strTextureBox.toStdString();
        if (c.bCombined)
        {
            const QString strMeshBox = cAnswerer.m_astrBoxes.front();
            EXPECT_TRUE(strMeshBox.contains(strFolder + "/tree_2.obj\n")) << strMeshBox.toStdString();
            EXPECT_TRUE(strMeshBox.contains("would replace 1 file")) << strMeshBox.toStdString();
            EXPECT_FALSE(strTextureBox.contains("tree_2.obj")) << strTextureBox.toStdString();
        }
        EXPECT_EQ(FolderFiles(), astrKept) << c.szFolder << ": No writes nothing";
        for (const QString& strOwn : astrOwn)
            EXPECT_EQ(ReadBytes(strFolder + "/" + strOwn), QByteArray("the user's own"))
                << strOwn.toStdString();
    }
}

// Each axis choice the mesh export dialog offers for FBX, picked with the keyboard as a user would:
// read back by Assimp, the file's up axis is the one the choice names and the tree stands along it,
// its foot on the ground and its top as high as in the choice that keeps the model's own Z up, taller
// than it is wide.
TEST_F(ExportCommandsTest, EveryFbxAxisChoiceOfTheExportDialogStandsTheTreeUp)
{
    OpenSapling();
    // Once its textures have loaded (the leaf's picture gives the leaf its aspect), the tree is the one
    // the view shows, the same for every export.
    ASSERT_TRUE(WaitForSettledTree(*m_pWindow, m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel));
    QSettings().setValue("ExportMeshDialog/Filter", "Autodesk FBX (*.fbx)");
    // The choices in the dialog's order and the axis each stands the tree along (1 Y, 2 Z).
    const struct
    {
        const char* szChoice;
        int nUp;
    } aCases[] = {{"Maya Y-Up", 1},     {"Maya Z-Up", 2}, {"3D Studio Max", 2}, {"Lightwave", 1},
                  {"Motionbuilder", 1}, {"OpenGL", 1},    {"DirectX", 1}};
    const int c_nModelsOwn = 1;
    // Per choice: the lowest and highest vertex along the up axis, the widest across it.
    std::vector<std::array<float, 3>> vExtents;
    CModalAnswerer cAnswerer;
    for (int i = 0; i < int(std::size(aCases)); ++i)
    {
        const auto& c = aCases[i];
        SCOPED_TRACE(c.szChoice);
        QString strChosen;
        cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
        {
            auto* pMesh = qobject_cast<CExportMeshDialog*>(pDialog);
            if (pMesh == nullptr)
                return;
            QComboBox* pAxis = pMesh->m_pUi->m_pFBXAxis;
            EXPECT_TRUE(pAxis->isVisibleTo(pDialog));
            EXPECT_EQ(pAxis->count(), int(std::size(aCases)));
            pAxis->setFocus();
            QTest::keyClick(pAxis, Qt::Key_Home);
            for (int k = 0; k < i; ++k)
                QTest::keyClick(pAxis, Qt::Key_Down);
            strChosen = pAxis->currentText();
        };
        ASSERT_TRUE(QDir().mkpath(Path(QString("axis%1").arg(i))));
        const QString strFile = Path(QString("axis%1/tree.fbx").arg(i));
        cAnswerer.m_strFile = strFile;
        FindExportAction(*m_pWindow, "actionExport")->trigger();
        EXPECT_EQ(strChosen, QString(c.szChoice));
        ASSERT_TRUE(QFileInfo::exists(strFile));
        Assimp::Importer cImporter;
        const aiScene* pScene = cImporter.ReadFile(strFile.toStdString(), 0);
        ASSERT_NE(pScene, nullptr) << cImporter.GetErrorString();
        int32_t nUp = -1, nSign = 0;
        ASSERT_TRUE(pScene->mMetaData != nullptr && pScene->mMetaData->Get("UpAxis", nUp) &&
                    pScene->mMetaData->Get("UpAxisSign", nSign));
        EXPECT_EQ(nUp, c.nUp);
        ASSERT_TRUE(nUp >= 0 && nUp <= 2 && (nSign == 1 || nSign == -1)) << nUp << " " << nSign;
        // Every vertex in world space, along the declared up axis and across it.
        std::array<float, 3> afExtent = {FLT_MAX, -FLT_MAX, 0.0f};
        size_t uiVertices = 0;
        std::function<void(const aiNode*, const aiMatrix4x4&)> fnWalk =
            [&](const aiNode* p, const aiMatrix4x4& m)
        {
            const aiMatrix4x4 g = m * p->mTransformation;
            for (unsigned k = 0; k < p->mNumMeshes; ++k)
            {
                const aiMesh* pMeshData = pScene->mMeshes[p->mMeshes[k]];
                for (unsigned v = 0; v < pMeshData->mNumVertices; ++v)
                {
                    const aiVector3D vWorld = g * pMeshData->mVertices[v];
                    const float fUp = float(nSign) * vWorld[unsigned(nUp)];
                    afExtent[0] = std::min(afExtent[0], fUp);
                    afExtent[1] = std::max(afExtent[1], fUp);
                    for (unsigned a = 0; a < 3; ++a)
                        if (a != unsigned(nUp))
                            afExtent[2] = std::max(afExtent[2], std::fabs(vWorld[a]));
                    ++uiVertices;
                }
            }
            for (unsigned k = 0; k < p->mNumChildren; ++k)
                fnWalk(p->mChildren[k], g);
        };
        fnWalk(pScene->mRootNode, aiMatrix4x4());
        ASSERT_GT(uiVertices, 0u);
        vExtents.push_back(afExtent);
    }
    const std::array<float, 3>& rOwn = vExtents[c_nModelsOwn];
    const float fHeight = rOwn[1] - rOwn[0];
    ASSERT_GT(fHeight, 0.0f);
    for (size_t i = 0; i < vExtents.size(); ++i)
    {
        SCOPED_TRACE(aCases[i].szChoice);
        EXPECT_NEAR(vExtents[i][0], 0.0f, 0.01f * fHeight) << "the foot on the ground";
        EXPECT_NEAR(vExtents[i][1], rOwn[1], 0.001f * fHeight);
        EXPECT_NEAR(vExtents[i][2], rOwn[2], 0.001f * fHeight);
        EXPECT_GT(vExtents[i][1] - vExtents[i][0], 2.0f * vExtents[i][2]) << "taller than wide";
    }
}
