// The test-data dump of a batch run ("-test DIR"): the framing of its views, the names of its images,
// the statistics text, and the real program writing the files, whatever version it is given.

#include "app/TestDataDump.h"

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{
struct SDumpRun
{
    int m_nExitCode = -1;
    std::string m_strOutput;
};

// Runs the program with its own settings folder on the display the tests run under: the images are
// drawn with OpenGL, which the off-screen platform does not draw with.
SDumpRun RunGrovix(const QStringList& astrArguments, const QString& strWorkFolder)
{
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.remove("QT_QPA_PLATFORM");
    cEnvironment.insert("XDG_CONFIG_HOME", strWorkFolder + "/settings");
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.setWorkingDirectory(strWorkFolder);
    cProcess.start(QCoreApplication::applicationDirPath() + "/grovix", astrArguments);
    SDumpRun sRun;
    if (cProcess.waitForStarted(10000) && cProcess.waitForFinished(120000))
        sRun.m_nExitCode = cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
    else
        cProcess.kill();
    sRun.m_strOutput = cProcess.readAllStandardOutput().toStdString();
    return sRun;
}

QString SampleModel(const char* szName)
{
    return QString(GROVIX_TEST_DATA_DIR) + "/../../samples/" + szName;
}

QByteArray FileBytes(const QString& strPath)
{
    QFile cFile(strPath);
    return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray();
}

// Lit pixels (any channel above 8) of one 512 x 512 quadrant of a 24-bit image.
int LitPixels(FIBITMAP* pImage, int nX, int nY)
{
    int nLit = 0;
    for (int y = nY; y < nY + 512; ++y)
    {
        const BYTE* pRow = FreeImage_GetScanLine(pImage, y);
        for (int x = nX; x < nX + 512; ++x)
            if (pRow[3 * x] > 8 || pRow[3 * x + 1] > 8 || pRow[3 * x + 2] > 8)
                ++nLit;
    }
    return nLit;
}
} // namespace

TEST(TestDataDump, ViewsAreFramedByTheBoxAndNeverByAnEmptyProjection)
{
    struct SCase
    {
        const char* m_szName;
        EyeBounds m_cBox;
        EyeVec3 m_vCenter;
        float m_fRadius;
        float m_fExtent;
    };
    const SCase aCases[] = {
        // A wide crown: half the horizontal diagonal frames it.
        {"wide", EyeBounds({-3.0f, -4.0f, 0.0f}, {3.0f, 4.0f, 2.0f}), {0.0f, 0.0f, 1.0f}, 5.0f, 5.0f},
        // A tall thin tree: its half height frames it, the camera still stands 2R away.
        {"tall", EyeBounds({-0.3f, -0.4f, 0.0f}, {0.3f, 0.4f, 10.0f}), {0.0f, 0.0f, 5.0f}, 0.5f, 5.0f},
        // Nothing in the model: a box of half size 1 around the origin.
        {"empty", EyeBounds(), {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f},
        // A single point or a vertical line has no horizontal extent.
        {"point", EyeBounds({2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}), {2.0f, 2.0f, 2.0f}, 1.0f, 1.0f},
        {"pole", EyeBounds({1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 6.0f}), {1.0f, 0.0f, 3.0f}, 3.0f, 3.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const STestDumpFraming s = TestDumpFraming(c.m_cBox);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(s.m_vCenter[k], c.m_vCenter[k]) << k;
        EXPECT_FLOAT_EQ(s.m_fRadius, c.m_fRadius);
        EXPECT_FLOAT_EQ(s.m_fExtent, c.m_fExtent);
        // Near R and far 3R must differ, and the orthographic box must have a size.
        EXPECT_GT(3.0f * s.m_fRadius - s.m_fRadius, 0.0f);
        EXPECT_GT(s.m_fExtent, 0.0f);
    }
}

TEST(TestDataDump, RenderModesNameTheirImagesAndViewsFillTheQuadrants)
{
    std::vector<std::string> vNames;
    for (const std::string& strMode : TestDumpRenderModes())
        vNames.push_back(TestDumpImageName(strMode));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Opacity", "Color", "Normal", "AO"}));
    const int anExpected[4][2] = {{0, 0}, {512, 0}, {0, 512}, {512, 512}};
    for (int j = 0; j < 4; ++j)
    {
        int nX = -1, nY = -1;
        TestDumpQuadrant(j, nX, nY);
        EXPECT_EQ(nX, anExpected[j][0]) << j;
        EXPECT_EQ(nY, anExpected[j][1]) << j;
    }
}

TEST(TestDataDump, CommandLineWritesTheStatisticsAndEightImagesForAnyVersion)
{
    QTemporaryDir cWork;
    ASSERT_TRUE(cWork.isValid());
    const QString strFirst = cWork.filePath("first");
    const QString strSecond = cWork.filePath("second");
    ASSERT_TRUE(QDir().mkpath(strFirst) && QDir().mkpath(strSecond));
    const SDumpRun sFirst =
        RunGrovix({SampleModel("Sapling.gxm"), "-test", strFirst, "-test_version", "-5"}, cWork.path());
    ASSERT_EQ(sFirst.m_nExitCode, 0) << sFirst.m_strOutput;
    const SDumpRun sSecond =
        RunGrovix({SampleModel("Sapling.gxm"), "-test", strSecond, "-test_version", "3"}, cWork.path());
    ASSERT_EQ(sSecond.m_nExitCode, 0) << sSecond.m_strOutput;

    QStringList astrExpected = {"Info.txt"};
    for (const char* szSet : {"Full_", "Branches_"})
        for (const char* szImage : {"Opacity", "Color", "Normal", "AO"})
            astrExpected << QString("%1%2.png").arg(szSet, szImage);
    astrExpected.sort();
    EXPECT_EQ(QDir(strFirst).entryList(QDir::Files, QDir::Name), astrExpected);

    // One line per generator of the sample, in generator order: the Tree, its stem and its leaves.
    const QStringList astrLines = QString::fromUtf8(FileBytes(strFirst + "/Info.txt")).split('\n');
    ASSERT_EQ(astrLines.size(), 4) << astrLines.join('|').toStdString();
    EXPECT_TRUE(astrLines[3].isEmpty());
    const QRegularExpression cLine("^(.+): (\\d+) nodes, (\\d+) polygons$");
    const char* aszNames[] = {"Tree", "Stem", "Leaves"};
    for (int i = 0; i < 3; ++i)
    {
        const QRegularExpressionMatch cMatch = cLine.match(astrLines[i]);
        ASSERT_TRUE(cMatch.hasMatch()) << astrLines[i].toStdString();
        EXPECT_EQ(cMatch.captured(1), aszNames[i]);
        EXPECT_GE(cMatch.captured(2).toInt(), 1);
    }
    EXPECT_EQ(astrLines[0], "Tree: 1 nodes, 0 polygons");
    EXPECT_GT(cLine.match(astrLines[1]).captured(3).toInt(), 0);

    // Any version gives the same files.
    for (const QString& strName : astrExpected)
        EXPECT_EQ(FileBytes(strFirst + "/" + strName), FileBytes(strSecond + "/" + strName))
            << strName.toStdString();

    // Every image is 1024 x 1024 RGB with the tree seen in each of its four quadrants; the branches
    // set leaves the leaves out, so its opacity covers less.
    int anOpacity[2] = {0, 0};
    for (int nSet = 0; nSet < 2; ++nSet)
        for (const char* szImage : {"Opacity", "Color", "Normal", "AO"})
        {
            const QByteArray strPath =
                (strFirst + "/" + (nSet == 0 ? "Full_" : "Branches_") + szImage + ".png").toUtf8();
            FIBITMAP* pImage = FreeImage_Load(FIF_PNG, strPath.constData(), 0);
            ASSERT_NE(pImage, nullptr) << strPath.constData();
            EXPECT_EQ(FreeImage_GetWidth(pImage), 1024u);
            EXPECT_EQ(FreeImage_GetHeight(pImage), 1024u);
            EXPECT_EQ(FreeImage_GetBPP(pImage), 24u);
            for (int j = 0; j < 4; ++j)
            {
                int nX = 0, nY = 0;
                TestDumpQuadrant(j, nX, nY);
                const int nLit = LitPixels(pImage, nX, nY);
                EXPECT_GT(nLit, 500) << strPath.constData() << " view " << j;
                if (std::string(szImage) == "Opacity")
                    anOpacity[nSet] += nLit;
            }
            FreeImage_Unload(pImage);
        }
    EXPECT_LT(anOpacity[1], anOpacity[0]);
}

TEST(TestDataDump, AFolderThatIsNoFolderIsReported)
{
    QTemporaryDir cWork;
    ASSERT_TRUE(cWork.isValid());
    QFile cPlain(cWork.filePath("plain.txt"));
    ASSERT_TRUE(cPlain.open(QIODevice::WriteOnly));
    cPlain.close();
    for (const QString& strTarget : {cWork.filePath("missing"), cWork.filePath("plain.txt")})
    {
        const SDumpRun sRun = RunGrovix({SampleModel("Sapling.gxm"), "-test", strTarget}, cWork.path());
        EXPECT_EQ(sRun.m_nExitCode, 1) << strTarget.toStdString();
        EXPECT_NE(sRun.m_strOutput.find("<grovix error> Path is not a valid directory\n"), std::string::npos)
            << sRun.m_strOutput;
        EXPECT_FALSE(QFileInfo::exists(strTarget + "/Info.txt"));
    }
}
