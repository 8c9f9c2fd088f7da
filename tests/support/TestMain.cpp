#include "support/TestEnvironment.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Every test process gets a temporary folder of its own, before any test environment asks for
    // one: ctest runs tests in parallel, and files the program writes under fixed names in the
    // temporary folder (billboard images, for one) would otherwise be overwritten or deleted by a
    // neighbouring test. Programs a test starts inherit it.
    QTemporaryDir cTempFolder(QDir::tempPath() + "/grovix-test-XXXXXX");
    if (cTempFolder.isValid())
    {
        // Open to every user like the system's temporary folder, for tests that drop their privileges.
        chmod(QFile::encodeName(cTempFolder.path()).constData(), 01777);
        setenv("TMPDIR", QFile::encodeName(cTempFolder.path()).constData(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CTestEnvironment);
    const int nResult = RUN_ALL_TESTS();
    CTestEnvironment::ReleaseApplication();
    return nResult;
}
