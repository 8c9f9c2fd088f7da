// Saving model files: a save that cannot complete leaves the previous file as it was and says so, and
// copying the used files beside the model never replaces an unrelated file.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QFileDevice>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// While it exists, file permissions apply to the calling thread even when the tests run as root: the
// thread lays down the capabilities that override them. Its user stays the same, so it keeps the
// owner's access to the test's folders wherever they are.
class CUnprivilegedFileAccess
{
  public:
    CUnprivilegedFileAccess()
    {
        m_sHeader.version = _LINUX_CAPABILITY_VERSION_3;
        m_sHeader.pid = 0;
        if (syscall(SYS_capget, &m_sHeader, m_asPrevious) != 0)
            return;
        __user_cap_data_struct asReduced[2] = {m_asPrevious[0], m_asPrevious[1]};
        for (const int nCapability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            asReduced[nCapability / 32].effective &= ~(1u << (nCapability % 32));
        m_bChanged = syscall(SYS_capset, &m_sHeader, asReduced) == 0;
    }
    ~CUnprivilegedFileAccess()
    {
        if (m_bChanged)
            syscall(SYS_capset, &m_sHeader, m_asPrevious);
    }
    CUnprivilegedFileAccess(const CUnprivilegedFileAccess&) = delete;
    CUnprivilegedFileAccess& operator=(const CUnprivilegedFileAccess&) = delete;

  private:
    __user_cap_header_struct m_sHeader{};
    __user_cap_data_struct m_asPrevious[2]{};
    bool m_bChanged = false;
};

// While it exists, files the process writes cannot grow beyond a few kilobytes (a full disk).
class CSmallFileLimit
{
  public:
    explicit CSmallFileLimit(rlim_t nBytes)
    {
        m_pfnPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_sPrevious);
        rlimit sLimit = m_sPrevious;
        sLimit.rlim_cur = nBytes;
        setrlimit(RLIMIT_FSIZE, &sLimit);
    }
    ~CSmallFileLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_sPrevious);
        std::signal(SIGXFSZ, m_pfnPreviousHandler);
    }
    CSmallFileLimit(const CSmallFileLimit&) = delete;
    CSmallFileLimit& operator=(const CSmallFileLimit&) = delete;

  private:
    rlimit m_sPrevious{};
    void (*m_pfnPreviousHandler)(int) = nullptr;
};

class ModelFileSaveTest : public CTreeDocumentTestBase
{
  protected:
    // The document saved once, then changed (so that a second save would differ).
    std::string SaveThenChange(const std::string& strPath)
    {
        BuildRichModel(*m_pDocument);
        EXPECT_TRUE(m_pDocument->Save(strPath, false, false));
        AddGenerator("Branch", Model().FindTreeGenerator(), "Added later");
        m_pDocument->m_bModified = true;
        m_pDocument->UpdateTitle();
        return ReadFileBytes(strPath);
    }

    void ExpectFailedSaveKeptEverything(const std::string& strPath, const std::string& strOldBytes,
                                        const std::string& strMessages, const char* szReason)
    {
        EXPECT_EQ(ReadFileBytes(strPath), strOldBytes);
        EXPECT_NE(strMessages.find("<alert>There was an error saving to the file [" + strPath + "]\n"), std::string::npos)
            << strMessages;
        EXPECT_NE(strMessages.find(szReason), std::string::npos) << strMessages;
        EXPECT_NE(strMessages.find("The previous file was left unchanged."), std::string::npos) << strMessages;
        EXPECT_TRUE(m_pDocument->m_bModified);
        EXPECT_EQ(m_pDocument->GetName(), QFileInfo(QString::fromStdString(strPath)).fileName().toStdString() + "*");
        EXPECT_FALSE(m_pDocument->IsSerializing());
        // No temporary file is left behind.
        const QStringList vEntries =
            QDir(QFileInfo(QString::fromStdString(strPath)).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(vEntries.size(), 1) << vEntries.join(", ").toStdString();
    }
};

TEST_F(ModelFileSaveTest, ReadOnlyFolderKeepsTheOldFile)
{
    // The folder refuses new files, while the old file itself could be written in place: a save that
    // wrote it directly would leave a half-written file when it failed.
    ASSERT_TRUE(QDir(m_cFolder.path()).mkdir("locked"));
    const std::string strPath = Path("locked/oak.gxm");
    const std::string strOldBytes = SaveThenChange(strPath);
    ASSERT_FALSE(strOldBytes.empty());
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(strPath),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(Path("locked")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto Unlock = [&]
    {
        QFile::setPermissions(QString::fromStdString(Path("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    bool bSaved = true;
    bool bDropped = true;
    std::string strMessages;
    {
        CUnprivilegedFileAccess cAccess;
        // Where the privileges that override file permissions stay (they cannot be dropped here), the
        // folder takes new files all the same: nothing to test then.
        QFile cProbe(QString::fromStdString(Path("locked/probe")));
        if (cProbe.open(QIODevice::WriteOnly))
        {
            cProbe.close();
            cProbe.remove();
            bDropped = false;
        }
        else
        {
            CCapturedOutput cOutput(false);
            bSaved = m_pDocument->Save(strPath, false, false);
            strMessages = cOutput.Text();
        }
    }
    Unlock();
    if (!bDropped)
        GTEST_SKIP() << "the privileges that override file permissions cannot be dropped here";
    EXPECT_FALSE(bSaved);
    ExpectFailedSaveKeptEverything(strPath, strOldBytes, strMessages, "no temporary file can be created in the folder");
}

TEST_F(ModelFileSaveTest, WriteFailureKeepsTheOldFile)
{
    const std::string strPath = Path("oak.gxm");
    const std::string strOldBytes = SaveThenChange(strPath);
    ASSERT_GT(strOldBytes.size(), 4096u);
    bool bSaved = true;
    std::string strMessages;
    {
        CCapturedOutput cOutput(false);
        {
            CSmallFileLimit cLimit(2048);
            bSaved = m_pDocument->Save(strPath, false, false);
        }
        strMessages = cOutput.Text();
    }
    EXPECT_FALSE(bSaved);
    ExpectFailedSaveKeptEverything(strPath, strOldBytes, strMessages, "writing the new file failed");
    // The same save succeeds once the disk has room again.
    EXPECT_TRUE(m_pDocument->Save(strPath, false, false));
    EXPECT_NE(ReadFileBytes(strPath), strOldBytes);
    EXPECT_FALSE(m_pDocument->m_bModified);
}

TEST_F(ModelFileSaveTest, SaveKeepsPermissionsAndWritesThroughLinks)
{
    const std::string strTarget = Path("real.gxm");
    ASSERT_TRUE(m_pDocument->Save(strTarget, false, false));
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(strTarget), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(QString::fromStdString(strTarget), QString::fromStdString(Path("link.gxm"))));
    BuildRichModel(*m_pDocument);
    ASSERT_TRUE(m_pDocument->Save(Path("link.gxm"), false, false));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("link.gxm"))).isSymLink());
    EXPECT_EQ(QFile::permissions(QString::fromStdString(strTarget)), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                          QFileDevice::ReadUser | QFileDevice::WriteUser);
    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strTarget, false));
    EXPECT_EQ(rOther.m_cTreeModel.m_vGenerators.size(), 4u);
}

TEST_F(ModelFileSaveTest, CopyingAssetsNeverReplacesAnotherFile)
{
    ASSERT_TRUE(QDir(m_cFolder.path()).mkpath("assets"));
    ASSERT_TRUE(QDir(m_cFolder.path()).mkpath("out"));
    const std::string strAsset = Path("assets/bark.png");
    WriteFileBytes(strAsset, "bark pixels");
    m_pDocument->FindProperty("Test:Texture")->SetString(strAsset);
    const std::string strModel = Path("out/oak.gxm");
    auto StoredValue = [&]()
    {
        const std::string strText = ReadDocumentText(strModel);
        const std::string strKey = "<Name>Test:Texture</Name>\n\t\t\t\t<Value>";
        const size_t nAt = strText.find(strKey);
        return nAt == std::string::npos ? std::string() : strText.substr(nAt + strKey.size(), strText.find('<', nAt + strKey.size()) - nAt - strKey.size());
    };

    // Nothing of that name beside the model: the file is copied and named alone.
    {
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(m_pDocument->Save(strModel, true, false));
        EXPECT_EQ(cOutput.Text().find("<warning>"), std::string::npos);
    }
    EXPECT_EQ(StoredValue(), "bark.png");
    EXPECT_EQ(ReadFileBytes(Path("out/bark.png")), "bark pixels");
    EXPECT_FALSE(m_pDocument->m_bCopyAssets);

    // The same content beside the model: nothing to copy, the name alone.
    {
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(m_pDocument->Save(strModel, true, false));
        EXPECT_EQ(cOutput.Text().find("<warning>"), std::string::npos);
    }
    EXPECT_EQ(StoredValue(), "bark.png");

    // A different file of that name: it stays, and the model keeps its path to the original.
    WriteFileBytes(Path("out/bark.png"), "someone else's picture");
    {
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(m_pDocument->Save(strModel, true, false));
        EXPECT_NE(cOutput.Text().find("<warning>The file [" + strAsset + "] was not copied"), std::string::npos);
    }
    EXPECT_EQ(ReadFileBytes(Path("out/bark.png")), "someone else's picture");
    // A save with assets never stores a name that climbs out of the model's folder: the original's
    // absolute path is kept instead, marked verbatim.
    EXPECT_EQ(StoredValue(), "*" + strAsset);
    CTreeDocument& rOther = NewDocument();
    m_pApp->m_pDocument = &rOther;
    ASSERT_TRUE(rOther.Open(strModel, false));
    EXPECT_EQ(rOther.FindProperty("Test:Texture")->GetString(), strAsset);
}
} // namespace
