// Custom exporters: descriptors read from a folder and registered (refusing "xml" and built-in
// extensions), the program resolved against the descriptor's folder, the argument list, and exports
// that run a test script on a hand-off document, with the messages of a program that cannot start,
// crashes or fails, and a user's own ".xml" file left alone.

#include "export/exporters/custom/CustomExporter.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "widgets/NoWheelComboBox.h"
#include "ExportTestSupport.h"
#include "support/GeneratorTestKinds.h"
#include "support/ProgramRun.h"
#include "support/StandInApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

namespace
{
class CCustomPrintApp : public CStandInApp
{
  public:
    void Print(const std::string& strText) override { m_strText += strText; }
    std::string m_strText;
};

void WriteCustomFile(const QString& strPath, const std::string& strText)
{
    QFile cFile(strPath);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly)) << strPath.toStdString();
    cFile.write(strText.data(), static_cast<qint64>(strText.size()));
}

std::string CustomDescriptor(const std::string& strExtension, const std::string& strExecutable,
                             const std::string& strArguments, const std::string& strGame = "false",
                             const std::string& strRoot = "GrovixMeshExporter")
{
    return "<?xml version=\"1.0\"?>\n<" + strRoot + ">\n  <Name>Tool " + strExtension +
           "</Name>\n  <Extension>" + strExtension + "</Extension>\n  <Executable>" + strExecutable +
           "</Executable>\n  <ExtraArguments>" + strArguments + "</ExtraArguments>\n  <GameExporter>" +
           strGame + "</GameExporter>\n</" + strRoot + ">\n";
}

// The test program: records its arguments (one a line) in calls.txt of its working folder, copies
// the hand-off document (its last argument) to copy.xml, then ends as its first argument asks.
const char* const c_szCustomScript = "#!/bin/sh\n"
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > calls.txt\n"
                                     "for a in \"$@\"; do last=\"$a\"; done\n"
                                     "cp \"$last\" copy.xml\n"
                                     "case \"$1\" in\n"
                                     "  fail) exit 3 ;;\n"
                                     "  crash) kill -SEGV $$ ;;\n"
                                     "esac\n"
                                     "exit 0\n";

// A folder of descriptors with the test program, and a box to export.
struct SCustomFixture
{
    SCustomFixture()
    {
        strTools = tools.path() + "/custom_exporters";
        EXPECT_TRUE(QDir().mkpath(strTools));
        WriteCustomFile(strTools + "/tool.exe", c_szCustomScript);
        QFile::setPermissions(strTools + "/tool.exe", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        tree.model.GetAssets()->AddMaterial("Bark", 1);
        MakeBoxSkin(cSkin, EyeVec3(0, 0, 0), 1.0f);
    }
    // The test's exporters leave the registries, so that later tests see only the built-in ones.
    ~SCustomFixture()
    {
        for (bool bGame : {false, true})
        {
            std::vector<std::pair<std::string, CTreeGeometryExporter*>> vCustom;
            for (const auto& [strKey, pExporter] : GetExporterRegistry(bGame))
                if (dynamic_cast<CTreeGeometryCustomExporter*>(pExporter) != nullptr)
                    vCustom.emplace_back(strKey, pExporter);
            for (const auto& [strKey, pExporter] : vCustom)
                UnregisterExporter(strKey, pExporter);
        }
    }
    bool Export(const std::string& strPath)
    {
        pContext = std::make_unique<CExportContext>(&tree.model, SExportOptions());
        pContext->AddBatch(MakeBatch(&cSkin, 1));
        pContext->CollectMaterials(nullptr);
        return pContext->Export(strPath);
    }
    QTemporaryDir tools;
    QString strTools;
    STestTree tree;
    CSkin cSkin;
    std::unique_ptr<CExportContext> pContext;
};

std::vector<std::string> CustomLines(const std::string& strText)
{
    return SplitLines(strText);
}
} // namespace

TEST(CustomExporter, DescriptorsAreReadAndOnlyFreeExtensionsRegistered)
{
    SCustomFixture f;
    WriteCustomFile(f.strTools + "/a.gxme", CustomDescriptor("GMYX", "tool", "", "TRUE"));
    WriteCustomFile(f.strTools + "/b.GXME", CustomDescriptor("cmb", "tool", "", "yes"));
    WriteCustomFile(f.strTools + "/c.gxme", CustomDescriptor("xml", "tool", ""));
    WriteCustomFile(f.strTools + "/d.gxme", CustomDescriptor("obj", "tool", ""));
    WriteCustomFile(f.strTools + "/e.gxme", CustomDescriptor("cme", "tool", "", "false", "OtherRoot"));
    WriteCustomFile(f.strTools + "/f.gxme", CustomDescriptor("", "tool", ""));
    WriteCustomFile(f.strTools + "/g.gxme", CustomDescriptor("cmg", "tool", "", "1"));
    WriteCustomFile(f.strTools + "/h.txt", CustomDescriptor("cmh", "tool", ""));
    CCustomPrintApp cApp;
    EXPECT_EQ(LoadCustomExporters(f.strTools.toStdString()), 3);

    struct SCase
    {
        const char* szPath;
        bool bGame;
        bool bCustom;
    };
    const SCase aCases[] = {
        {"t.gmyx", true, true},   // upper-case extension, "TRUE" in capitals: a game exporter
        {"t.GMYX", true, true},   // found from an upper-case target too
        {"t.gmyx", false, false}, // not in the mesh registry
        {"t.cmb", false, true},   // upper-case descriptor file name; "yes" is no game exporter
        {"t.cmg", false, true},   // nor is "1"
        {"t.cme", false, false},  // wrong root element
        {"t.cmh", false, false},  // not a descriptor file
        {"t.xml", false, false},  // "xml" stays the raw exporter
        {"t.obj", false, false},  // built-in exporters are not taken over
    };
    for (const SCase& c : aCases)
    {
        CTreeGeometryExporter* p = c.bGame ? FindGameExporter(c.szPath) : FindExporter(c.szPath);
        auto* pCustom = dynamic_cast<CTreeGeometryCustomExporter*>(p);
        EXPECT_EQ(pCustom != nullptr, c.bCustom) << c.szPath;
        if (pCustom != nullptr)
            EXPECT_EQ(pCustom->IsGame(), c.bGame) << c.szPath;
    }
    EXPECT_EQ(FindGameExporter("t.gmyx")->GetDescription(), "Tool GMYX");
    // A game tool packs its vertices itself: the dialog hides both vertex-packing rows.
    {
        CExportMeshDialogGame cDialog(nullptr);
        const Ui_CExportMeshDialogGame& u = *cDialog.m_pUi;
        const QWidget* apRows[] = {u.m_pVertexPacking, u.m_pVertexPackingLabel, u.m_pBillboardVertexPacking,
                                   u.m_pBillboardVertexPackingLabel};
        for (const QWidget* p : apRows)
            EXPECT_TRUE(p->isVisibleTo(&cDialog)) << p->objectName().toStdString();
        EXPECT_TRUE(FindGameExporter("t.gmyx")->SetupGameDialog(cDialog));
        for (const QWidget* p : apRows)
            EXPECT_FALSE(p->isVisibleTo(&cDialog)) << p->objectName().toStdString();
    }
    EXPECT_NE(FindExporter("t.xml"), nullptr);
    EXPECT_NE(cApp.m_strText.find("cannot take the extension \"xml\""), std::string::npos) << cApp.m_strText;
    EXPECT_NE(cApp.m_strText.find("cannot take the extension \"obj\""), std::string::npos) << cApp.m_strText;

    // A descriptor read again replaces the earlier exporter of its extension.
    WriteCustomFile(f.strTools + "/g.gxme", CustomDescriptor("cmg", "other", ""));
    EXPECT_EQ(LoadCustomExporters(f.strTools.toStdString()), 3);
    const auto* pAgain = dynamic_cast<CTreeGeometryCustomExporter*>(FindExporter("t.cmg"));
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(pAgain->m_strExecutable, "other");
}

TEST(CustomExporter, ProgramAndArguments)
{
    SCustomFixture f;
    WriteCustomFile(f.strTools + "/plain", "#!/bin/sh\n");
    CTreeGeometryCustomExporter e;
    e.m_strFolder = f.strTools.toStdString();
    struct SProgram
    {
        std::string strExecutable;
        std::string strResolved;
    };
    const SProgram aPrograms[] = {
        {"tool", f.strTools.toStdString() + "/tool.exe"}, // the folder's file with ".exe"
        {"plain", f.strTools.toStdString() + "/plain"},   // the folder's file as named
        {"/bin/sh", "/bin/sh"},                           // an absolute path
        {"no-such-tool", "no-such-tool"},                 // as written when nothing matches
    };
    for (const SProgram& c : aPrograms)
    {
        e.m_strExecutable = c.strExecutable;
        EXPECT_EQ(e.ResolveProgram(), c.strResolved) << c.strExecutable;
    }

    struct SArguments
    {
        std::string strExtra;
        std::vector<std::string> vArguments;
    };
    const std::string strHandOff = "/tmp/out dir/tree.a1b2c3.xml";
    const SArguments aArguments[] = {
        {"two words", {"two", "words", strHandOff}},
        {"", {strHandOff}},
        {"\"one arg\" -v", {"one arg", "-v", strHandOff}},
    };
    for (const SArguments& c : aArguments)
    {
        e.m_strExtraArguments = c.strExtra;
        EXPECT_EQ(e.BuildArguments(strHandOff), c.vArguments) << c.strExtra;
    }
}

TEST(CustomExporter, ExportRunsTheProgramOnAHandOffDocumentAndReportsFailures)
{
    SCustomFixture f;
    WriteCustomFile(f.strTools + "/ok.gxme", CustomDescriptor("cxok", "tool", "ok two"));
    WriteCustomFile(f.strTools + "/fail.gxme", CustomDescriptor("cxfail", "tool", "fail"));
    WriteCustomFile(f.strTools + "/crash.gxme", CustomDescriptor("cxcrash", "tool", "crash"));
    WriteCustomFile(f.strTools + "/missing.gxme", CustomDescriptor("cxmiss", "no-such-tool", ""));
    // A program whose name holds a blank is one program, not a program and an argument.
    WriteCustomFile(f.strTools + "/my tool", c_szCustomScript);
    QFile::setPermissions(f.strTools + "/my tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteCustomFile(f.strTools + "/blank.gxme", CustomDescriptor("cxblank", "my tool", "ok"));
    CCustomPrintApp cApp;
    ASSERT_EQ(LoadCustomExporters(f.strTools.toStdString()), 5);

    QTemporaryDir cOut;
    const QString strFolder = cOut.path() + "/out dir";
    ASSERT_TRUE(QDir().mkpath(strFolder));
    // The user's own document beside the target is neither overwritten nor removed.
    WriteCustomFile(strFolder + "/tree.xml", "mine");

    struct SCase
    {
        const char* szFile;
        bool bResult;
        const char* szMessage;
    };
    const SCase aCases[] = {
        {"tree.cxok", true, nullptr},
        {"tree.cxfail", false, "<warning>The custom exporter application ended with exit code 3.\n"},
        {"tree.cxcrash", false,
         "<warning>There may have been a problem with the custom exporter application.\n"},
        {"tree.cxmiss", false, "<warning>The custom exporter application could not be started.\n"},
        {"tree.cxblank", true, nullptr},
    };
    for (const SCase& c : aCases)
    {
        cApp.m_strText.clear();
        QFile::remove(strFolder + "/calls.txt");
        QFile::remove(strFolder + "/copy.xml");
        EXPECT_EQ(f.Export((strFolder + "/" + c.szFile).toStdString()), c.bResult) << c.szFile;
        if (c.szMessage != nullptr)
            EXPECT_NE(cApp.m_strText.find(c.szMessage), std::string::npos)
                << c.szFile << ": " << cApp.m_strText;
        else
            EXPECT_EQ(cApp.m_strText.find("<warning>"), std::string::npos) << cApp.m_strText;
        // Only the user's file and what the program wrote remain: no hand-off document.
        QStringList astrLeft = QDir(strFolder).entryList({"*.xml"}, QDir::Files);
        astrLeft.removeAll("copy.xml");
        EXPECT_EQ(astrLeft, QStringList{"tree.xml"}) << c.szFile;
        EXPECT_EQ(ReadTextFile(strFolder + "/tree.xml"), "mine");
        if (std::string(c.szFile) == "tree.cxmiss")
            continue;
        const std::vector<std::string> vCalls = CustomLines(ReadTextFile(strFolder + "/calls.txt"));
        ASSERT_FALSE(vCalls.empty()) << c.szFile;
        const QFileInfo cHandOff(QString::fromStdString(vCalls.back()));
        EXPECT_EQ(cHandOff.absolutePath(), QFileInfo(strFolder).absoluteFilePath());
        EXPECT_EQ(cHandOff.suffix(), "xml");
        EXPECT_TRUE(cHandOff.fileName().startsWith("tree.")) << vCalls.back();
        EXPECT_NE(ReadTextFile(strFolder + "/copy.xml").find("<GrovixRaw"), std::string::npos);
        if (std::string(c.szFile) == "tree.cxok")
            EXPECT_EQ(std::vector<std::string>(vCalls.begin(), vCalls.end() - 1),
                      (std::vector<std::string>{"ok", "two"}));
        if (std::string(c.szFile) == "tree.cxblank")
            EXPECT_EQ(std::vector<std::string>(vCalls.begin(), vCalls.end() - 1),
                      std::vector<std::string>{"ok"});
    }
}

// The program reads the descriptors of its own data folder when its window is made, in batch runs
// too: a copy of the program in a folder of its own, beside a custom_exporters folder with a
// descriptor, exports to the descriptor's extension from the command line.
TEST(CustomExporter, CommandLineExportFindsTheDescriptorsBesideTheProgram)
{
    QTemporaryDir cInstall;
    const QString strBuild = QCoreApplication::applicationDirPath() + "/..";
    ASSERT_TRUE(QDir().mkpath(cInstall.path() + "/bin"));
    ASSERT_TRUE(
        QFile::copy(QCoreApplication::applicationDirPath() + "/grovix", cInstall.path() + "/bin/grovix"));
    QFile::setPermissions(cInstall.path() + "/bin/grovix",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char* szFolder :
         {"app_data", "templates", "tree_templates", "samples", "export_to_game_presets", "texture_packing",
          "vertex_packing", "render_modes", "standard_shaders"})
        ASSERT_TRUE(QFile::link(QFileInfo(strBuild + "/" + szFolder).canonicalFilePath(),
                                cInstall.path() + "/" + szFolder))
            << szFolder;
    const QString strTools = cInstall.path() + "/custom_exporters";
    ASSERT_TRUE(QDir().mkpath(strTools));
    WriteCustomFile(strTools + "/tool.exe", c_szCustomScript);
    QFile::setPermissions(strTools + "/tool.exe", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteCustomFile(strTools + "/cli.gxme", CustomDescriptor("CXCLI", "tool", "ok"));

    QTemporaryDir cWork;
    SProgramRunOptions sOptions;
    sOptions.strProgram = cInstall.path() + "/bin/grovix";
    sOptions.bMergeErrors = true;
    const SProgramRun sRun = RunProgramOffscreen(
        {strBuild + "/samples/Sapling.gxm", "-export", cWork.filePath("tree.cxcli")}, cWork.path(), sOptions);
    const std::string& strOutput = sRun.strOutput;
    EXPECT_EQ(sRun.nExitCode, 0) << strOutput;
    const std::vector<std::string> vCalls = CustomLines(ReadTextFile(cWork.filePath("calls.txt")));
    ASSERT_EQ(vCalls.size(), 2u) << strOutput;
    EXPECT_EQ(vCalls[0], "ok");
    EXPECT_NE(ReadTextFile(cWork.filePath("copy.xml")).find("<GrovixRaw"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(vCalls[1])));
}
