// The engine export (".gxe"): the library's material file and the model document beside it; the
// export answers whether both were written.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

// Opens one sample document, then exports its model to three targets, each through a fresh
// context, and compares the returned answer with whether the target exists on disk. The document
// is offered by two routes, the manager's lookup and the app's m_pDocument, so each case sets both
// before exporting. Both are cleared after the loop, because they point at a local of this test.
TEST(EngineFileExport, AnswersWhetherTheMaterialFileAndTheDocumentWereWritten)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.m_pDocument = &cDocument;
    ASSERT_TRUE(cDocument.Open(
        (QCoreApplication::applicationDirPath() + "/../samples/Broadleaf.gxm").toStdString(), false));
    QTemporaryDir cFolder;
    struct SCase
    {
        const char* szWhat;
        QString strPath;
        bool bWithDocument;
        bool bWritten;
    };
    const SCase aCases[] = {
        {"both written", cFolder.filePath("t.gxe"), true, true},
        {"no document to write", cFolder.filePath("u.gxe"), false, false},
        {"a folder that does not exist", cFolder.filePath("none/v.gxe"), true, false},
    };
    CExportManager* pManager = CExportManager::Instance();
    for (const SCase& c : aCases)
    {
        // The lambda holds the loop's case by reference, so it is valid for this iteration only;
        // the next one installs its own, and the null lookup after the loop drops the last.
        pManager->SetDocumentLookup([&c, &cDocument](CTreeModel*)
                                    { return c.bWithDocument ? &cDocument : nullptr; });
        cApp.m_pDocument = c.bWithDocument ? &cDocument : nullptr;
        CExportContext cContext(&cDocument.m_cTreeModel, SExportOptions());
        // Captured output has to be fetched before the checks, since their failure messages print
        // it.
        testing::internal::CaptureStdout();
        const bool bWritten = cContext.Export(c.strPath.toStdString());
        const std::string strOutput = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bWritten, c.bWritten) << c.szWhat << "\n" << strOutput;
        EXPECT_EQ(QFileInfo::exists(c.strPath), c.bWritten) << c.szWhat;
        if (!c.bWithDocument)
        {
            EXPECT_NE(strOutput.find("<error>"), std::string::npos) << strOutput;
        }
    }
    pManager->SetDocumentLookup(nullptr);
    cApp.m_pDocument = nullptr;
}
