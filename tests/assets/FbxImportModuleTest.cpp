// The FBX import module: the core loads it from its own folder on the first camera import, a module that
// is missing or broken fails the import with its reason (no crash, no cameras), and a command-line
// export never loads it or Assimp.

#include "assets/FbxSceneImport.h"
#include "assets/FbxSceneLoader.h"
#include "support/FbxCameraFixture.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace
{
// Puts the module folder back to the core library's own at the end of a test, whatever it checked.
struct SModuleFolderReset
{
    ~SModuleFolderReset() { SetFbxImportModuleFolder(std::string()); }
};

class FbxImportModuleTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_strScene = Path("moving.fbx");
        ASSERT_TRUE(WriteFbxFixture(m_strScene, MovingCameraScene()));
    }

    std::string Path(const char* szName) const { return m_cDir.filePath(szName).toStdString(); }

    // A folder below the test's own, made empty.
    std::string Folder(const char* szName) const
    {
        const std::string strFolder = Path(szName);
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(strFolder)));
        return strFolder;
    }

    QTemporaryDir m_cDir;
    std::string m_strScene;
};

TEST_F(FbxImportModuleTest, AModuleThatCannotBeUsedFailsTheImportWithItsReason)
{
    SModuleFolderReset sReset;
    // Something that is not a library, under the module's name.
    const std::string strNotALibrary = Folder("not_a_library");
    {
        std::ofstream cFile(strNotALibrary + "/" + c_szFbxImportModule);
        cFile << "this is no library\n";
    }
    // A real library without the module's entry point: the core library itself.
    const std::string strOtherLibrary = Folder("other_library");
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationDirPath() + "/../lib/libgrovix_core.so",
                            QString::fromStdString(strOtherLibrary + "/" + c_szFbxImportModule)));

    struct SCase
    {
        const char* szWhat;
        std::string strFolder;
        std::string strReason;
    };
    const SCase aCases[] = {
        {"empty folder", Folder("empty"), "the FBX import module cannot be loaded"},
        {"not a library", strNotALibrary, "the FBX import module cannot be loaded"},
        {"no entry point", strOtherLibrary, "has no entry point"},
        // Never looked for below the working folder.
        {"relative folder", "lib", "cannot be found"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        SetFbxImportModuleFolder(c.strFolder);
        TFbxSceneHolder pScene;
        CreateFbxScene(pScene, m_strScene);
        ASSERT_TRUE(pScene);
        EXPECT_FALSE(pScene->ImportScene());
        EXPECT_NE(pScene->GetImportError().find(c.strReason), std::string::npos) << pScene->GetImportError();
        EXPECT_EQ(pScene->GetStatus(), CFbxSceneLoader::eStatusNotLoadable);
        EXPECT_EQ(pScene->GetCameraCount(), 0);
        EXPECT_EQ(pScene->GetAnimStackCount(), 0);
        EXPECT_FALSE(pScene->SelectAnimStack(0));
        float fFov = 7, fAspect = 8, fNear = 9, fFar = 10;
        EXPECT_FALSE(ApplyFbxSceneCamera(pScene, "ShotCam", fFov, fAspect, fNear, fFar));
        EXPECT_EQ(fFov, 7.0f);
        EXPECT_EQ(fFar, 10.0f);
        EXPECT_EQ(GetFbxSceneCameraAspect(pScene), -1.0f);
    }

    // Back to the core library's folder: the same file imports with its camera.
    SetFbxImportModuleFolder(std::string());
    TFbxSceneHolder pScene;
    CreateFbxScene(pScene, m_strScene);
    ASSERT_TRUE(pScene);
    ASSERT_TRUE(pScene->ImportScene()) << pScene->GetImportError();
    ASSERT_EQ(pScene->GetCameraCount(), 1);
    EXPECT_EQ(pScene->GetCameraName(0), "ShotCam");
    EXPECT_TRUE(pScene->SelectAnimStack(0));
    EXPECT_GT(pScene->GetStopTime(), 0.0);
}

// A command-line export reads no FBX file: the dynamic loader's file log of the run names the core
// library but neither the import module nor Assimp.
TEST_F(FbxImportModuleTest, ACommandLineExportLoadsNeitherTheModuleNorAssimp)
{
    const QString strWork = m_cDir.filePath("run");
    ASSERT_TRUE(QDir().mkpath(strWork));
    SProgramRunOptions sOptions;
    sOptions.bMergeErrors = true;
    sOptions.fnEnvironment = [](QProcessEnvironment& rEnvironment)
    { rEnvironment.insert("LD_DEBUG", "files"); };
    const QString strOut = strWork + "/tree.obj";
    const SProgramRun sRun =
        RunProgramOffscreen({SampleModelPath("Sapling.gxm"), "-export", strOut}, strWork, sOptions);
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput.substr(
        sRun.strOutput.size() > 4000 ? sRun.strOutput.size() - 4000 : 0);
    EXPECT_TRUE(QFile::exists(strOut));
    EXPECT_NE(sRun.strOutput.find("libgrovix_core.so"), std::string::npos);
    EXPECT_EQ(sRun.strOutput.find(c_szFbxImportModule), std::string::npos);
    EXPECT_EQ(sRun.strOutput.find("libassimp"), std::string::npos);
}
} // namespace
