// Models whose mask or displacement images are files with lying headers (sizes of millions of pixels
// in a couple of hundred bytes, OpenEXR headers cut short): the command-line export opens the model,
// refuses the image with a message and exports, quickly and well below the memory limit.

#include "assets/Assets.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"
#include "support/BoundedProcess.h"
#include "support/HostileImageFixtures.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace
{
// The sample with one more displacement or mask asset whose image is the file.
bool WriteModelWithImage(const std::string& strModel, const std::string& strImage, bool bMask)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    if (!cApp.OpenSample(cDocument, "Broadleaf.gxm"))
        return false;
    CAssets* pAssets = cDocument.m_cTreeModel.GetAssets();
    if (pAssets == nullptr)
        return false;
    if (bMask)
    {
        const unsigned n = pAssets->AddMask("Hostile mask", -1);
        pAssets->GetMasks()[n].m_strFilename = strImage;
    }
    else
    {
        const unsigned n = pAssets->AddDisplacement("Hostile bumps", -1);
        CAssets::SRoughness& rDisplacement = pAssets->GetDisplacements()[n];
        rDisplacement.m_strFilename = strImage;
        // Smoothing resamples the image first.
        rDisplacement.m_fSmooth = 2.0f;
    }
    cApp.m_pDocument = &cDocument;
    const bool bSaved = cDocument.Save(strModel, false, false);
    cApp.m_pDocument = nullptr;
    return bSaved;
}
} // namespace

TEST(HostileImageExport, ImagesWithLyingHeadersAreRefusedAndTheModelExports)
{
    struct SCase
    {
        const char* m_szFile;
        EHostileImage m_eImage;
        bool m_bMask;
    };
    const SCase aCases[] = {
        {"wide.dds", EHostileImage::eWideDds, false},
        {"huge.exr", EHostileImage::eHugeExr, false},
        {"cut.exr", EHostileImage::eCutExrHeader, true},
        {"long.exr", EHostileImage::eLongExrAttribute, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szFile);
        QTemporaryDir cFolder;
        ASSERT_TRUE(cFolder.isValid());
        const std::string strImage = cFolder.filePath(c.m_szFile).toStdString();
        ASSERT_TRUE(WriteHostileImage(strImage, c.m_eImage));
        const std::string strModel = cFolder.filePath("model.gxm").toStdString();
        ASSERT_TRUE(WriteModelWithImage(strModel, strImage, c.m_bMask));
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
