/*
 * Runs the command-line parser on argument lists and checks both the fields it fills in and the
 * exact text it prints. Each test gets a temporary directory holding one small model file, and
 * that directory is passed as the start directory against which relative names are resolved. Two
 * tests walk tables of cases and label failures with the joined arguments, so a broken row can be
 * told from its neighbours.
 */
#include "app/CommandLine.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace
{
// Runs the parser with its messages captured.
struct SParsed
{
    SCommandLine sLine;
    std::string strOutput;
};

// The parser writes to a memory stream instead of a terminal. The stream sets the buffer pointer
// and size reliably only on a flush or close, so fclose must come before the text is copied; the
// buffer then belongs to the caller and is freed here.
SParsed Parse(const QStringList& astrArgs, const QString& strStart)
{
    SParsed sResult;
    char* pBuffer = nullptr;
    size_t nSize = 0;
    FILE* pOut = open_memstream(&pBuffer, &nSize);
    sResult.sLine = ParseCommandLine("grovix", astrArgs, strStart, pOut);
    std::fclose(pOut);
    sResult.strOutput.assign(pBuffer, nSize);
    std::free(pBuffer);
    return sResult;
}
} // namespace

class CommandLineTest : public ::testing::Test
{
protected:
    // The file must exist before a test body runs: canonicalFilePath returns an empty string for a
    // missing file, which would spoil the expected model path.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(m_dir.path() + "/tree.gxm");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QTemporaryDir m_dir;
};

TEST_F(CommandLineTest, OptionErrorsStopWithTheirMessage)
{
    struct SCase
    {
        QStringList astrArgs;
        const char* pMessage;
        // Expected even though the option's value is missing: -export and -test already switch
        // interactive mode off, while -export_options and -test_version leave it on.
        bool bInteractive;
    } aCases[] = {
        {{"-export"}, "<grovix error> Option '-export' must be followed by a filename.\n", false},
        {{"-export_game"}, "<grovix error> Option '-export' must be followed by a filename.\n", false},
        {{"-export_options"}, "<grovix error> Option '-export_options' must be followed by a filename.\n", true},
        {{"-test"}, "<grovix error> Option '-test' must be followed by a directory path.\n", false},
        {{"-test_version"}, "<grovix error> Option '-test_version' must be followed by a version number.\n", true},
    };
    for (const SCase& c : aCases)
    {
        const SParsed s = Parse(c.astrArgs, m_dir.path());
        EXPECT_EQ(s.strOutput, c.pMessage) << c.astrArgs.join(' ').toStdString();
        EXPECT_FALSE(s.sLine.m_bGoOn);
        EXPECT_TRUE(s.sLine.m_bOptionError);
        EXPECT_EQ(s.sLine.m_bInteractive, c.bInteractive) << c.astrArgs.join(' ').toStdString();
    }
}

TEST_F(CommandLineTest, HelpPrintsUsageAndOpensNothing)
{
    // The model name follows -h and must stay unread, so help ends the run without counting as an
    // option error.
    const SParsed s = Parse({"-h", "tree.gxm"}, m_dir.path());
    EXPECT_FALSE(s.sLine.m_bGoOn);
    EXPECT_FALSE(s.sLine.m_bOptionError);
    EXPECT_TRUE(s.sLine.m_strModelFile.isEmpty());
    EXPECT_NE(s.strOutput.find("usage: grovix [options]\n"), std::string::npos);
    EXPECT_EQ(s.strOutput.find("-test"), std::string::npos);
}

TEST_F(CommandLineTest, ModelExportAndValues)
{
    // Canonical because the temporary directory may be reached through a symbolic link; export
    // targets are instead compared with the plain start directory plus the name.
    const QString strModel = QFileInfo(m_dir.path() + "/tree.gxm").canonicalFilePath();
    struct SCase
    {
        QStringList astrArgs;
        QString strModel;
        QString strTarget;
        bool bInteractive;
        bool bGame;
        // -1 when the option is absent; a value that is no number, such as "word", gives 0.
        int nTestVersion;
        QString strArgument; // the model argument as given
        QString strOpen;     // the file the run opens
    } aCases[] = {
        {{"tree.gxm"}, strModel, "", true, false, -1, "tree.gxm", strModel},
        {{"-bogus", "tree.gxm"}, strModel, "", true, false, -1, "tree.gxm", strModel},
        {{"missing.gxm", "tree.gxm"}, strModel, "", true, false, -1, "tree.gxm", strModel},
        // The model argument is kept as given, also when it names no file; the run opens it under its
        // absolute name, so that the open reports the missing file.
        {{"tree.gxm", "missing.gxm"}, "", "", true, false, -1, "missing.gxm", m_dir.path() + "/missing.gxm"},
        {{"/abs/missing.gxm"}, "/abs/missing.gxm", "", true, false, -1, "/abs/missing.gxm", "/abs/missing.gxm"},
        {{"tree.gxm", "-export", "out.fbx"}, strModel, m_dir.path() + "/out.fbx", false, false, -1, "tree.gxm",
         strModel},
        {{"-export_game", "/abs/out.gx", "tree.gxm"}, strModel, "/abs/out.gx", false, true, -1, "tree.gxm",
         strModel},
        {{"-test_version", "word"}, "", "", true, false, 0, "", ""},
        {{"-test_version", "12", "", "tree.gxm"}, strModel, "", true, false, 12, "tree.gxm", strModel},
    };
    for (const SCase& c : aCases)
    {
        // The last model argument wins: "missing.gxm tree.gxm" yields tree.gxm, while the reverse
        // order leaves the model file empty. Empty arguments are skipped.
        const SParsed s = Parse(c.astrArgs, m_dir.path());
        const std::string strWhat = c.astrArgs.join(' ').toStdString();
        EXPECT_TRUE(s.sLine.m_bGoOn) << strWhat;
        EXPECT_FALSE(s.sLine.m_bOptionError) << strWhat;
        EXPECT_EQ(s.sLine.m_strModelFile, c.strModel) << strWhat;
        EXPECT_EQ(s.sLine.m_strExportTarget, c.strTarget) << strWhat;
        EXPECT_EQ(s.sLine.m_bInteractive, c.bInteractive) << strWhat;
        EXPECT_EQ(s.sLine.m_bGameExport, c.bGame) << strWhat;
        EXPECT_EQ(s.sLine.m_nTestVersion, c.nTestVersion) << strWhat;
        // Holds for "-bogus" too: an unknown option is passed over without a message.
        EXPECT_TRUE(s.strOutput.empty()) << strWhat;
        EXPECT_EQ(s.sLine.m_strModelArgument, c.strArgument) << strWhat;
        EXPECT_EQ(ModelToOpen(s.sLine, m_dir.path()), c.strOpen) << strWhat;
    }
}
