// Models whose mask or displacement images are files with lying headers (sizes of millions of pixels
// in a couple of hundred bytes, OpenEXR headers cut short): the command-line export opens the model,
// refuses the image with a message and exports, quickly and well below the memory limit.

#include "assets/Assets.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"
#include "support/BoundedProcess.h"
#include "support/HostileImageFixtures.h"
#include "support/HostileModels.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(HostileImageExport, ImagesWithLyingHeadersAreRefusedAndTheModelExports)
{
    for (const TestSupport::SHostileImageCase& c : TestSupport::HostileImageCases())
    {
        SCOPED_TRACE(c.m_szFile);
        QTemporaryDir cFolder;
        ASSERT_TRUE(cFolder.isValid());
        const std::string strImage = cFolder.filePath(c.m_szFile).toStdString();
        ASSERT_TRUE(WriteHostileImage(strImage, c.m_eImage));
        const std::string strModel = cFolder.filePath("model.gxm").toStdString();
        ASSERT_TRUE(TestSupport::WriteModelWithImage(strModel, strImage, c.m_bMask));
        const std::string strObj = cFolder.filePath("model.obj").toStdString();
        SBoundedRunLimits sLimits;
        // A hang guard, many times a quiet run.
        sLimits.m_dTimeoutSeconds = 240.0;
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   cFolder.path().toStdString(), sLimits);
        EXPECT_FALSE(sRun.m_bTimedOut);
        EXPECT_EQ(sRun.m_nSignal, 0) << sRun.m_strOutput;
        EXPECT_LT(sRun.m_uiPeakBytes, size_t(1) << 30);
        EXPECT_EQ(sRun.m_nExitCode, 0) << sRun.m_strOutput;
        EXPECT_NE(sRun.m_strOutput.find("<error>Image [" + strImage + "]"), std::string::npos)
            << sRun.m_strOutput;
        EXPECT_NE(sRun.m_strOutput.find("refused"), std::string::npos) << sRun.m_strOutput;
    }
}
