#include "model/file/TreeDocument.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace
{
// The program under test: build/bin/grovix, beside this test program.
QString ProgramPath()
{
    return QCoreApplication::applicationDirPath() + "/grovix";
}

struct SRun
{
    bool bFinished = false;
    int nExitCode = -1;
    std::string strOutput;
    std::string strErrors;
};

// Runs the program in a folder of its own, with a settings folder of its own, and waits for it.
class CProgramRun
{
  public:
    CProgramRun()
    {
        m_cEnvironment = QProcessEnvironment::systemEnvironment();
        m_cEnvironment.insert("XDG_CONFIG_HOME", m_cSettings.path());
    }

    bool IsValid() const { return m_cWork.isValid() && m_cSettings.isValid(); }
    QString WorkFolder() const { return m_cWork.path(); }
    QString SettingsFolder() const { return m_cSettings.path(); }

    // Sets a variable of the program's environment for the following runs.
    void SetVariable(const QString& strName, const QString& strValue)
    {
        m_cEnvironment.insert(strName, strValue);
    }
    // Leaves a variable out of the program's environment for the following runs.
    void RemoveVariable(const QString& strName) { m_cEnvironment.remove(strName); }

    SRun Run(const QStringList& astrArguments, int nTimeoutMs = 240000)
    {
        QProcess cProcess;
        cProcess.setProcessEnvironment(m_cEnvironment);
        cProcess.setWorkingDirectory(m_cWork.path());
        cProcess.start(ProgramPath(), astrArguments);
        SRun sRun;
        sRun.bFinished = cProcess.waitForStarted(10000) && cProcess.waitForFinished(nTimeoutMs);
        if (!sRun.bFinished)
        {
            cProcess.kill();
            cProcess.waitForFinished(5000);
        }
        sRun.nExitCode = cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
        sRun.strOutput = cProcess.readAllStandardOutput().toStdString();
        sRun.strErrors = cProcess.readAllStandardError().toStdString();
        return sRun;
    }

    // Runs the program until its standard output holds the text or the time is up, then ends it: for
    // runs that stop at a message box. The output read so far.
    std::string RunUntilOutput(const QStringList& astrArguments, const std::string& strText,
                               int nTimeoutMs = 240000)
    {
        QProcess cProcess;
        cProcess.setProcessEnvironment(m_cEnvironment);
        cProcess.setWorkingDirectory(m_cWork.path());
        cProcess.start(ProgramPath(), astrArguments);
        std::string strOutput;
        QElapsedTimer cTimer;
        cTimer.start();
        if (cProcess.waitForStarted(10000))
            while (strOutput.find(strText) == std::string::npos && cTimer.elapsed() < nTimeoutMs &&
                   cProcess.state() == QProcess::Running)
            {
                cProcess.waitForReadyRead(200);
                strOutput += cProcess.readAllStandardOutput().toStdString();
            }
        cProcess.kill();
        cProcess.waitForFinished(5000);
        strOutput += cProcess.readAllStandardOutput().toStdString();
        return strOutput;
    }

  private:
    QTemporaryDir m_cWork;
    QTemporaryDir m_cSettings;
    QProcessEnvironment m_cEnvironment;
};

class EndToEndTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(ProgramPath()).isExecutable()) << ProgramPath().toStdString();
        ASSERT_TRUE(m_cProgram.IsValid());
    }
    CProgramRun m_cProgram;
};
} // namespace

// OpenMP's idle workers sleep from the program's start, without the program starting itself again:
// the runtime reports its settings once (a restarted program's would come twice, the first with the
// spinning default), and a choice of the user's environment is kept.
TEST_F(EndToEndTest, WorkerThreadsWaitPassivelyFromTheStart)
{
    struct SCase
    {
        const char* szPolicy;
        const char* szSpinCount;
        const char* szExpected;
    };
    const SCase aCases[] = {
        {nullptr, nullptr, "GOMP_SPINCOUNT = '0'"},
        {"ACTIVE", nullptr, "GOMP_SPINCOUNT = '30000000000'"},
        {nullptr, "5000", "GOMP_SPINCOUNT = '5000'"},
    };
    m_cProgram.SetVariable("OMP_DISPLAY_ENV", "VERBOSE");
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szExpected);
        for (const auto& [szName, szValue] : {std::pair{"OMP_WAIT_POLICY", c.szPolicy},
                                               std::pair{"GOMP_SPINCOUNT", c.szSpinCount}})
        {
            if (szValue == nullptr)
                m_cProgram.RemoveVariable(szName);
            else
                m_cProgram.SetVariable(szName, szValue);
        }
        const SRun sRun = m_cProgram.Run({"-h"});
        ASSERT_TRUE(sRun.bFinished);
        EXPECT_EQ(sRun.nExitCode, 0);
        size_t uiReports = 0;
        for (size_t i = sRun.strErrors.find("OPENMP DISPLAY ENVIRONMENT BEGIN"); i != std::string::npos;
             i = sRun.strErrors.find("OPENMP DISPLAY ENVIRONMENT BEGIN", i + 1))
            ++uiReports;
        EXPECT_EQ(uiReports, 1u) << sRun.strErrors;
        EXPECT_NE(sRun.strErrors.find(c.szExpected), std::string::npos) << sRun.strErrors;
    }
}

TEST_F(EndToEndTest, HelpPrintsTheUsageTextAndStops)
{
    for (const QStringList& astrArguments :
         {QStringList({"-h"}), QStringList({"-h", "tree.gxm", "-export", "x.fbx"})})
    {
        const SRun sRun = m_cProgram.Run(astrArguments);
        ASSERT_TRUE(sRun.bFinished);
        EXPECT_EQ(sRun.nExitCode, 0);
        const std::string strProgram = ProgramPath().toStdString();
        EXPECT_EQ(
            sRun.strOutput,
            "\nGrovix Vurudiz by Orv, Inc.\n\n"
            "usage: " +
                strProgram +
                " [options]\n\n"
                "options:\n"
                "   yourfilehere.gxm     - filename of .gxm tree file to open.\n"
                "  -export file          - export the loaded gxm file to the specified mesh file (fbx, "
                "obj, abc, usd, or xml)\n"
                "  -export_game file     - export the loaded gxm file to the specified game format (fbx, "
                "obj, gx, gxsdk, or xml)\n"
                "  -export_options file  - set options for exporting using the indicated ini file\n"
                "  -h                    - this help message.\n\n");
        EXPECT_EQ(sRun.strErrors, "");
    }
}

TEST_F(EndToEndTest, OptionErrorsPrintTheirMessageAndExitWithTwo)
{
    const struct
    {
        QStringList astrArguments;
        const char* pMessage;
    } asCases[] = {
        {{"-export"}, "<grovix error> Option '-export' must be followed by a filename.\n"},
        {{"tree.gxm", "-export_game"}, "<grovix error> Option '-export' must be followed by a filename.\n"},
        {{"-export_options"}, "<grovix error> Option '-export_options' must be followed by a filename.\n"},
        {{"-test"}, "<grovix error> Option '-test' must be followed by a directory path.\n"},
        {{"-test_version"}, "<grovix error> Option '-test_version' must be followed by a version number.\n"},
    };
    for (const auto& c : asCases)
    {
        const SRun sRun = m_cProgram.Run(c.astrArguments);
        const std::string strWhat = c.astrArguments.join(' ').toStdString();
        ASSERT_TRUE(sRun.bFinished) << strWhat;
        EXPECT_EQ(sRun.nExitCode, 2) << strWhat;
        EXPECT_EQ(sRun.strOutput, c.pMessage) << strWhat;
    }
    // No run wrote any setting: no window was built.
    EXPECT_TRUE(
        QDir(m_cProgram.SettingsFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(EndToEndTest, BatchRunsFailWithoutAModel)
{
    const QString strMissing = m_cProgram.WorkFolder() + "/missing.gxm";
    const struct
    {
        QStringList astrArguments;
        std::string strOutput;
    } asCases[] = {
        // A relative name of a missing file is reported under the name given, made absolute.
        {{"missing.gxm", "-export", "out.fbx"},
         "<grovix error> File [" + strMissing.toStdString() + "] cannot be found.\n<alert>File [" +
             strMissing.toStdString() + "] cannot be found.\n"},
        {{"-export_game", "out.gx", strMissing},
         "<grovix error> File [" + strMissing.toStdString() + "] cannot be found.\n<alert>File [" +
             strMissing.toStdString() + "] cannot be found.\n"},
        {{"missing.gxm", "-test", "dump"},
         "<grovix error> File [" + strMissing.toStdString() + "] cannot be found.\n<alert>File [" +
             strMissing.toStdString() + "] cannot be found.\n"},
        // A batch option without a model exports nothing and says so.
        {{"-export", "out.fbx"}, "<grovix error> No model file was given for the export.\n"},
    };
    for (const auto& c : asCases)
    {
        const SRun sRun = m_cProgram.Run(c.astrArguments);
        const std::string strWhat = c.astrArguments.join(' ').toStdString();
        ASSERT_TRUE(sRun.bFinished) << strWhat;
        EXPECT_EQ(sRun.nExitCode, 1) << strWhat;
        EXPECT_EQ(sRun.strOutput, c.strOutput) << strWhat;
        EXPECT_FALSE(QFile::exists(m_cProgram.WorkFolder() + "/out.fbx")) << strWhat;
    }
}

TEST_F(EndToEndTest, BatchRunFailsOnAModelItCannotRead)
{
    const QString strModel = m_cProgram.WorkFolder() + "/tree.gxm";
    {
        QFile cFile(strModel);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("<Grovix/>");
    }
    const SRun sRun = m_cProgram.Run({"tree.gxm", "-export", "out.obj"});
    ASSERT_TRUE(sRun.bFinished);
    EXPECT_EQ(sRun.nExitCode, 1);
    EXPECT_NE(
        sRun.strOutput.find("<alert>File [" + strModel.toStdString() + "] is not a valid Grovix file.\n"),
        std::string::npos)
        << sRun.strOutput;
    EXPECT_FALSE(QFile::exists(m_cProgram.WorkFolder() + "/out.obj"));
    // The model file is left as it was.
    QFile cFile(strModel);
    ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(cFile.readAll(), "<Grovix/>");
}

TEST_F(EndToEndTest, InteractiveRunWaitsInTheEventLoop)
{
    // Without a batch option the window is built and the program keeps running until it is closed.
    const SRun sRun = m_cProgram.Run({"-unknown_option"}, 3000);
    EXPECT_FALSE(sRun.bFinished);
    // Its messages went to the console pane, not to the standard output.
    EXPECT_EQ(sRun.strOutput, "");
}

TEST_F(EndToEndTest, BatchRunOpensAModelWithoutMessages)
{
    const QString strModel = m_cProgram.WorkFolder() + "/tree.gxm";
    {
        CTreeDocument cDocument;
        ASSERT_TRUE(cDocument.Save(strModel.toStdString(), false, false));
    }
    // The model opens into the batch tree and exports without a word.
    const SRun sRun = m_cProgram.Run({"tree.gxm", "-export", "out.obj"});
    ASSERT_TRUE(sRun.bFinished);
    EXPECT_EQ(sRun.nExitCode, 0);
    EXPECT_EQ(sRun.strOutput, "");
    EXPECT_EQ(sRun.strErrors, "");
    // Batch runs keep no recent files: nothing was stored.
    EXPECT_TRUE(
        QDir(m_cProgram.SettingsFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(EndToEndTest, BatchExportFailsOnAShaderThatDoesNotBuild)
{
    // An installation of its own: a copy of the program beside copies of the shader folders (the
    // program finds them beside its own folder), the other data folders linked to the build's.
    QTemporaryDir cInstall;
    ASSERT_TRUE(cInstall.isValid());
    const QString strRoot = cInstall.path();
    const QString strBuild = QCoreApplication::applicationDirPath() + "/..";
    ASSERT_TRUE(QDir().mkpath(strRoot + "/bin"));
    ASSERT_TRUE(QFile::copy(ProgramPath(), strRoot + "/bin/grovix"));
    for (const QString& strFolder : QDir(strBuild).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        if (!QFileInfo(strBuild + "/" + strFolder).isSymLink())
            continue;
        if (strFolder != "standard_shaders" && strFolder != "render_modes")
        {
            ASSERT_TRUE(QFile::link(QFileInfo(strBuild + "/" + strFolder).canonicalFilePath(),
                                    strRoot + "/" + strFolder));
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(strRoot + "/" + strFolder));
        const QDir cSource(strBuild + "/" + strFolder);
        for (const QString& strName : cSource.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(cSource.filePath(strName), strRoot + "/" + strFolder + "/" + strName));
    }
    // Shader cache and user folders of its own as well.
    QTemporaryDir cCache;

    const QString strModel = m_cProgram.WorkFolder() + "/tree.gxm";
    {
        CTreeDocument cDocument;
        ASSERT_TRUE(cDocument.Save(strModel.toStdString(), false, false));
    }
    const QString strVertexShader = strRoot + "/standard_shaders/vs.fx";
    const struct
    {
        const char* pName;
        const char* pVertexShader; // null: the shipped one
        const char* pOutput;
        int nExitCode;
    } asCases[] = {
        {"shipped shaders", nullptr, "out.xml", 0},
        // The raw export carries the vertices' occlusion, which is drawn with the shaders.
        {"vertex shader that does not compile", "void main() { gl_Position = nothing; }\n", "out.xml", 1},
        // A Wavefront file has no vertex colours: its export draws nothing and builds no shader.
        {"vertex shader that does not compile, OBJ export", "void main() { gl_Position = nothing; }\n",
         "out.obj", 0},
    };
    for (const auto& c : asCases)
    {
        const QString strOutput = m_cProgram.WorkFolder() + "/" + c.pOutput;
        if (c.pVertexShader != nullptr)
        {
            QFile cFile(strVertexShader);
            ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.pName;
            cFile.write(c.pVertexShader);
        }
        QFile::remove(strOutput);
        QProcess cProcess;
        QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
        cEnvironment.insert("XDG_CONFIG_HOME", m_cProgram.SettingsFolder());
        cEnvironment.insert("XDG_CACHE_HOME", cCache.path());
        cEnvironment.insert("XDG_DATA_HOME", cCache.path());
        cProcess.setProcessEnvironment(cEnvironment);
        cProcess.setWorkingDirectory(m_cProgram.WorkFolder());
        cProcess.start(strRoot + "/bin/grovix", {"tree.gxm", "-export", c.pOutput});
        const bool bFinished = cProcess.waitForStarted(10000) && cProcess.waitForFinished(120000);
        if (!bFinished)
        {
            cProcess.kill();
            cProcess.waitForFinished(5000);
        }
        ASSERT_TRUE(bFinished) << c.pName;
        ASSERT_EQ(cProcess.exitStatus(), QProcess::NormalExit) << c.pName;
        const std::string strText = cProcess.readAllStandardOutput().toStdString();
        EXPECT_EQ(cProcess.exitCode(), c.nExitCode) << c.pName << ": " << strText;
        EXPECT_EQ(QFile::exists(strOutput), c.nExitCode == 0) << c.pName;
        if (c.nExitCode == 0)
            EXPECT_EQ(strText, "") << c.pName;
        else
            EXPECT_EQ(strText.rfind("Failed to compile vertex shader: ", 0), 0u)
                << c.pName << ": " << strText;
    }
}

// A sample opened from the command line: the view shows the computed tree (pixels that change when
// the model is hidden) and the status overlay counts the triangles of the model's batches.
TEST_F(EndToEndTest, InteractiveRunShowsTheComputedTreeOfTheCommandLine)
{
    const QString strModel = m_cProgram.WorkFolder() + "/Sapling.gxm";
    ASSERT_TRUE(QFile::copy(QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm", strModel));
    m_cProgram.SetVariable("GROVIX_TEST_QUIT_WHEN_IDLE", "1");
    const SRun sRun = m_cProgram.Run({"Sapling.gxm"});
    ASSERT_TRUE(sRun.bFinished);
    EXPECT_EQ(sRun.nExitCode, 0);
    auto Value = [&sRun](const std::string& strKey) -> long long
    {
        const size_t n = sRun.strOutput.find(strKey);
        if (n == std::string::npos)
            return -1;
        std::string strDigits;
        for (size_t i = n + strKey.size(); i < sRun.strOutput.size() && sRun.strOutput[i] != '\n'; ++i)
            if (sRun.strOutput[i] >= '0' && sRun.strOutput[i] <= '9')
                strDigits += sRun.strOutput[i];
        return strDigits.empty() ? -1 : std::atoll(strDigits.c_str());
    };
    EXPECT_NE(sRun.strOutput.find("tree window: Sapling.gxm[*]\n"), std::string::npos) << sRun.strOutput;
    EXPECT_GT(Value("tree pixels "), 200) << sRun.strOutput;
    const long long nTriangles = Value("model triangles: ");
    EXPECT_GT(nTriangles, 100) << sRun.strOutput;
    EXPECT_EQ(Value("overlay total: "), nTriangles) << sRun.strOutput;
}

TEST_F(EndToEndTest, InteractiveRunOpensTheModelOfTheCommandLine)
{
    const QString strModel = m_cProgram.WorkFolder() + "/tree.gxm";
    {
        CTreeDocument cDocument;
        ASSERT_TRUE(cDocument.Save(strModel.toStdString(), false, false));
    }
    // The test hook lists the open trees and the console once the program idles, then closes it.
    m_cProgram.SetVariable("GROVIX_TEST_QUIT_WHEN_IDLE", "1");
    const SRun sRun = m_cProgram.Run({"tree.gxm"});
    ASSERT_TRUE(sRun.bFinished);
    EXPECT_EQ(sRun.nExitCode, 0);
    EXPECT_NE(sRun.strOutput.find("tree window: tree.gxm[*]\n"), std::string::npos) << sRun.strOutput;
    EXPECT_EQ(sRun.strOutput.find("tree window:"), sRun.strOutput.rfind("tree window:")) << sRun.strOutput;
    const size_t nConsole = sRun.strOutput.find("console:\n");
    ASSERT_NE(nConsole, std::string::npos) << sRun.strOutput;
    const std::string strConsole = sRun.strOutput.substr(nConsole);
    EXPECT_NE(strConsole.find("Ready."), std::string::npos) << strConsole;
    for (const char* pWord : {"rror", "arning", "cannot", "invalid", "lert"})
        EXPECT_EQ(strConsole.find(pWord), std::string::npos) << pWord << " in " << strConsole;

    // Without a model the program starts with no tree.
    const SRun sEmpty = m_cProgram.Run({});
    ASSERT_TRUE(sEmpty.bFinished);
    EXPECT_EQ(sEmpty.nExitCode, 0);
    EXPECT_EQ(sEmpty.strOutput.find("tree window:"), std::string::npos) << sEmpty.strOutput;
}

// A model named on the command line that does not exist is reported under its absolute name, whether it
// was given relative to the start folder or absolute (the alert box then waits for the user).
TEST_F(EndToEndTest, InteractiveRunReportsAMissingModelOfTheCommandLine)
{
    const QString strMissing = m_cProgram.WorkFolder() + "/missing.gxm";
    const std::string strMessage = "<grovix error> File [" + strMissing.toStdString() + "] cannot be found.\n";
    // Without the report the run would end by itself once idle.
    m_cProgram.SetVariable("GROVIX_TEST_QUIT_WHEN_IDLE", "1");
    for (const QString& strArgument : {QString("missing.gxm"), strMissing})
    {
        SCOPED_TRACE(strArgument.toStdString());
        const std::string strOutput = m_cProgram.RunUntilOutput({strArgument}, strMessage);
        EXPECT_NE(strOutput.find(strMessage), std::string::npos) << strOutput;
        EXPECT_EQ(strOutput.find("tree window:"), std::string::npos) << strOutput;
    }
}
