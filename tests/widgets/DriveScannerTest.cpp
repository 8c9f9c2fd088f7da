// The directory scanner: how it reads the dialog's filter, what it lists of a folder (hidden entries,
// thumbnail side files, links, the user filter, recursion) and the orders it sorts in.
#include "widgets/DriveScanner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
void WriteBytes(const QString& strPath, int nBytes)
{
    QFile cFile(strPath);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly)) << strPath.toStdString();
    cFile.write(QByteArray(nBytes, 'x'));
}

// The scanned paths relative to the folder, in the scanner's order.
QStringList Scan(const QString& strFolder, const QString& strFilter, const QString& strUserFilter,
                 bool bRecursive, int nSortOrder = 0)
{
    CDriveScanner cScanner;
    cScanner.m_strPath = strFolder;
    cScanner.m_strFilter = strFilter;
    cScanner.m_strUserFilter = strUserFilter;
    cScanner.m_bRecursive = bRecursive;
    cScanner.m_nSortOrder = nSortOrder;
    cScanner.start();
    EXPECT_TRUE(cScanner.wait(10000));
    QStringList aRelative;
    const QDir cRoot(strFolder);
    for (const QString& strPath : cScanner.m_aFiles)
        aRelative << cRoot.relativeFilePath(strPath);
    return aRelative;
}

// A folder with files, a sub-folder, hidden entries, thumbnail side files and a link.
class DriveScannerFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        const QDir cDir(m_cDir.path());
        ASSERT_TRUE(cDir.mkpath("sub/deeper"));
        ASSERT_TRUE(cDir.mkpath(".hidden_folder"));
        ASSERT_TRUE(cDir.mkpath("Thumb_folder"));
        for (const char* szFile :
             {"oak.gxm", "bark.png", "Thumb_oak.jpg", "thumb_bark.jpg", ".hidden.gxm", "sub/pine.gxm",
              "sub/deeper/fir.gxm", ".hidden_folder/secret.gxm", "Thumb_folder/inside.gxm", "notes.txt"})
            WriteBytes(cDir.filePath(szFile), 4);
        ASSERT_TRUE(QFile::link(cDir.filePath("oak.gxm"), cDir.filePath("link.gxm")));
        ASSERT_TRUE(QFile::link(cDir.filePath("sub"), cDir.filePath("linked_folder")));
    }
    QTemporaryDir m_cDir;
};
} // namespace

TEST(DriveScannerTest, FilterTextGivesThePatternsOfEveryEntryWithoutTheCatchAll)
{
    const struct
    {
        const char* szFilter;
        QStringList aPatterns;
    } asCases[] = {
        {"", {}},
        {"All Files (*.*)", {}},
        {"Models (*.gxm", {}},
        {"*.png *.jpg", {"*.jpg", "*.png"}},
        {"Models (*.gxm *.gxl);;Images (*.png *.gxm);;All (*.*)", {"*.gxl", "*.gxm", "*.png"}},
        {";;Meshes (  *.obj\t*.fbx ) trailing (*.xml);;", {"*.fbx", "*.obj"}},
    };
    for (const auto& c : asCases)
    {
        QStringList aPatterns = CDriveScanner::NameFilters(c.szFilter);
        aPatterns.sort();
        EXPECT_EQ(aPatterns, c.aPatterns) << c.szFilter;
    }
}

TEST_F(DriveScannerFolder, ListingSkipsHiddenEntriesThumbnailsAndLinksAndPutsFoldersFirst)
{
    // Folders ignore the name filters; the thumbnail rule hides the "Thumb_" folder too.
    EXPECT_EQ(Scan(m_cDir.path(), "Models (*.gxm)", "", false), QStringList({"sub", "oak.gxm"}));
    // Without name filters every file shows.
    EXPECT_EQ(Scan(m_cDir.path(), "All Files (*.*)", "", false),
              QStringList({"sub", "bark.png", "notes.txt", "oak.gxm"}));
    // Sub-folders must pass the user filter as files do, ignoring case.
    EXPECT_EQ(Scan(m_cDir.path(), "Models (*.gxm)", "SUB", false), QStringList({"sub"}));
    EXPECT_EQ(Scan(m_cDir.path(), "Models (*.gxm)", "oak", false), QStringList({"oak.gxm"}));
}

TEST_F(DriveScannerFolder, RecursiveListingCollectsTheFilesBelowAndMatchesTheWholePath)
{
    QStringList aFound = Scan(m_cDir.path(), "Models (*.gxm)", "", true);
    // Hidden and linked folders are never entered; the thumbnail rule is for collected entries only,
    // so a "Thumb_" folder is searched like any other.
    EXPECT_EQ(aFound,
              QStringList({"sub/deeper/fir.gxm", "Thumb_folder/inside.gxm", "oak.gxm", "sub/pine.gxm"}));
    // A user filter found in the scanned folder's own path accepts everything below it.
    const QString strTail = QDir(m_cDir.path()).dirName();
    EXPECT_EQ(Scan(m_cDir.path(), "Models (*.gxm)", strTail, true).size(), 4);
    EXPECT_EQ(Scan(m_cDir.path(), "Models (*.gxm)", "deeper", true), QStringList({"sub/deeper/fir.gxm"}));
}

TEST(DriveScannerTest, SortChoicesPutFoldersFirstAndBreakTiesByBaseName)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QDir cFolder(cDir.path());
    ASSERT_TRUE(cFolder.mkdir("zeta"));
    WriteBytes(cFolder.filePath("tree.big.gxm"), 20);
    WriteBytes(cFolder.filePath("apple.gxm"), 10);
    WriteBytes(cFolder.filePath("Moss.png"), 20);
    // Modification times: apple oldest, tree newest.
    const QDateTime cNow = QDateTime::currentDateTime();
    const struct
    {
        const char* szName;
        int nAge;
    } asTimes[] = {{"apple.gxm", 300}, {"Moss.png", 200}, {"tree.big.gxm", 100}};
    for (const auto& t : asTimes)
    {
        QFile cFile(cFolder.filePath(t.szName));
        ASSERT_TRUE(cFile.open(QIODevice::ReadWrite));
        ASSERT_TRUE(cFile.setFileTime(cNow.addSecs(-t.nAge), QFileDevice::FileModificationTime));
    }
    const struct
    {
        int nOrder;
        QStringList aExpected;
    } asCases[] = {
        {0, {"zeta", "apple.gxm", "Moss.png", "tree.big.gxm"}},
        {1, {"zeta", "tree.big.gxm", "Moss.png", "apple.gxm"}},
        // Equal sizes fall back to the name.
        {2, {"zeta", "Moss.png", "tree.big.gxm", "apple.gxm"}},
        {3, {"zeta", "apple.gxm", "Moss.png", "tree.big.gxm"}},
        {4, {"zeta", "tree.big.gxm", "Moss.png", "apple.gxm"}},
        {5, {"zeta", "apple.gxm", "Moss.png", "tree.big.gxm"}},
        {9, {"zeta", "apple.gxm", "Moss.png", "tree.big.gxm"}},
    };
    for (const auto& c : asCases)
        EXPECT_EQ(Scan(cDir.path(), "", "", false, c.nOrder), c.aExpected) << "order " << c.nOrder;
    // Names compare by base name without case: tree.big.gxm ties with Tree.png.
    EXPECT_FALSE(CDriveScanner::LessThan(cFolder.filePath("tree.big.gxm"), cFolder.filePath("Tree.png"), 0));
    EXPECT_FALSE(CDriveScanner::LessThan(cFolder.filePath("Tree.png"), cFolder.filePath("tree.big.gxm"), 0));
}

TEST(DriveScannerTest, AppendingReportsOnlyNonEmptyBatchesAndEmptiesThem)
{
    CDriveScanner cScanner;
    QSignalSpy cReady(&cScanner, &CDriveScanner::FilesReady);
    QStringList aBatch;
    cScanner.AppendFiles(aBatch);
    EXPECT_EQ(cReady.count(), 0);
    aBatch << "/b"
           << "/a";
    cScanner.AppendFiles(aBatch);
    EXPECT_EQ(cReady.count(), 1);
    EXPECT_TRUE(aBatch.isEmpty());
    EXPECT_EQ(cScanner.m_aFiles, QStringList({"/a", "/b"}));
}

TEST(DriveScannerTest, AnEmptyPathListsTheDrivesAndAMissingFolderNothing)
{
    CDriveScanner cScanner;
    cScanner.start();
    ASSERT_TRUE(cScanner.wait(10000));
    EXPECT_TRUE(cScanner.m_aFiles.contains("/"));
    QTemporaryDir cDir;
    EXPECT_TRUE(Scan(cDir.path() + "/missing", "", "", true).isEmpty());
}
