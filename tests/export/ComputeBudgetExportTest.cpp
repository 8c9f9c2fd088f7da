// Values a user can type that ask for more geometry than any machine holds (a hundred thousand
// segments around a branch, a million children per parent): the command-line export of such a model
// ends quickly, well below the memory limit, with a message naming the property; the program does not
// allocate until it dies.

#include "export/ExportFiles.h"
#include "model/file/TreeDocument.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/BoundedProcess.h"
#include "support/HostileModels.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

namespace
{
using TestSupport::FindGeneratorNamed;
using TestSupport::SBudgetCase;
using TestSupport::SetBudgetProperty;
using TestSupport::WriteBudgetModel;

// The vertex lines of an OBJ file.
size_t ObjVertexCount(const std::string& strPath)
{
    std::ifstream cFile(strPath);
    size_t uiCount = 0;
    for (std::string strLine; std::getline(cFile, strLine);)
        if (strLine.rfind("v ", 0) == 0)
            ++uiCount;
    return uiCount;
}
} // namespace

TEST(ComputeBudgetExport, HugeTypedValuesEndWithAMessageNamingTheProperty)
{
    for (const SBudgetCase& c : TestSupport::HugeBudgetCases())
    {
        SCOPED_TRACE(c.m_szLabel);
        QTemporaryDir cFolder;
        ASSERT_TRUE(cFolder.isValid());
        const std::string strModel = cFolder.filePath("huge.gxm").toStdString();
        ASSERT_TRUE(WriteBudgetModel(c, strModel));
        const std::string strObj = cFolder.filePath("huge.obj").toStdString();
        SBoundedRunLimits sLimits;
        sLimits.m_dTimeoutSeconds = 240.0;
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   cFolder.path().toStdString(), sLimits);
        std::printf("%s: %.1f s, peak %zu MB\n", c.m_szLabel, sRun.m_dSeconds, sRun.m_uiPeakBytes >> 20);
        // Each case takes well under 30 s on two cores when the machine is quiet: the time limit tells a
        // stop from a run that only ends when killed, with room for a machine loaded by other tests.
        EXPECT_FALSE(sRun.m_bTimedOut);
        EXPECT_EQ(sRun.m_nSignal, 0) << sRun.m_strOutput;
        EXPECT_LT(sRun.m_uiPeakBytes, size_t(1) << 30);
        // The rest of the tree still exports; the message says which value was too large.
        EXPECT_EQ(sRun.m_nExitCode, 0) << sRun.m_strOutput;
        EXPECT_NE(sRun.m_strOutput.find(c.m_szProperty), std::string::npos) << sRun.m_strOutput;
        EXPECT_NE(sRun.m_strOutput.find("<error>"), std::string::npos) << sRun.m_strOutput;
        // The generator whose value it is is the one stopped, not its parent.
        const std::string strStopped =
            std::string("Generator '") + (c.m_szAddedKind != nullptr ? "Added" : c.m_szGenerator) + "'";
        EXPECT_NE(sRun.m_strOutput.find(strStopped), std::string::npos) << sRun.m_strOutput;
        EXPECT_GT(ObjVertexCount(strObj), 0u);
    }
}

// Large but sane trees stay within the budget: every leaf is computed and exported.
TEST(ComputeBudgetExport, LargeSaneTreesKeepAllTheirLeaves)
{
    struct SSaneCase
    {
        SBudgetCase m_sCase;
        // Fewer vertices than this means leaves were removed (without them the tree has some thousands).
        size_t m_uiMinVertices;
    };
    const std::vector<SSaneCase> vCases = {
        {{"a thousand leaf meshes per twig",
          "Broadleaf.gxm",
          "Leaves",
          nullptr,
          -1,
          {{"Generation:Frequency", 1000.0f}},
          ""},
         360000},
        {{"six thousand batched needles per whorl",
          "Conifer.gxm",
          "Needles",
          nullptr,
          -1,
          {{"Generation:Frequency", 6000.0f}},
          ""},
         690000},
        // 14,000 twigs carrying 104,000 leaf meshes: each generator well within its own budget (the
        // whole tree has 1,173,817 vertices).
        {{"a thousand twigs per limb",
          "Broadleaf.gxm",
          "Twigs",
          nullptr,
          -1,
          {{"Generation:Frequency", 1000.0f}},
          ""},
         1173817},
    };
    for (const SSaneCase& c : vCases)
    {
        SCOPED_TRACE(c.m_sCase.m_szLabel);
        QTemporaryDir cFolder;
        ASSERT_TRUE(cFolder.isValid());
        const std::string strModel = cFolder.filePath("large.gxm").toStdString();
        ASSERT_TRUE(WriteBudgetModel(c.m_sCase, strModel));
        const std::string strObj = cFolder.filePath("large.obj").toStdString();
        SBoundedRunLimits sLimits;
        sLimits.m_dTimeoutSeconds = 240.0;
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   cFolder.path().toStdString(), sLimits);
        EXPECT_FALSE(sRun.m_bTimedOut);
        EXPECT_EQ(sRun.m_nExitCode, 0) << sRun.m_strOutput;
        EXPECT_EQ(sRun.m_strOutput.find("would take more memory"), std::string::npos) << sRun.m_strOutput;
        EXPECT_EQ(sRun.m_strOutput.find("took more memory"), std::string::npos) << sRun.m_strOutput;
        EXPECT_GE(ObjVertexCount(strObj), c.m_uiMinVertices);
    }
}

// A generator stopped by its budget computes again once the value is lowered.
TEST(ComputeBudgetExport, LoweringTheValueBringsTheGeneratorBack)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    ASSERT_TRUE(cApp.OpenSample(cDocument, "Broadleaf.gxm"));
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pLeaves = FindGeneratorNamed(rModel, "Leaves");
    ASSERT_NE(pLeaves, nullptr);

    ASSERT_TRUE(SetBudgetProperty(pLeaves, "Generation:Frequency", 1e6f));
    rModel.MarkAllDirty();
    rModel.ComputeModel();
    EXPECT_TRUE(pLeaves->GetNodes().empty());

    ASSERT_TRUE(SetBudgetProperty(pLeaves, "Generation:Frequency", 20.0f));
    rModel.MarkAllDirty();
    rModel.ComputeModel();
    EXPECT_FALSE(pLeaves->GetNodes().empty());
    EXPECT_FALSE(pLeaves->m_sComputeBudget.WasExceeded());
}

// A generator's budget holds its own nodes and their geometry only: the leaf meshes on the twigs count
// against the leaves, so the twigs reserve the same with or without leaves on them.
TEST(ComputeBudgetExport, ChildGeneratorsGeometryIsNotChargedToTheirParent)
{
    size_t auiTwigs[2] = {};
    size_t auiTwigNodes[2] = {};
    for (const int nLeaves : {0, 1})
    {
        SCOPED_TRACE(nLeaves != 0 ? "with leaves" : "without leaves");
        TestSupport::CSampleReadApp cApp;
        CTreeDocument cDocument;
        ASSERT_TRUE(cApp.OpenSample(cDocument, "Broadleaf.gxm"));
        CTreeModel& rModel = cDocument.m_cTreeModel;
        CGenerator* pTwigs = FindGeneratorNamed(rModel, "Twigs");
        CGenerator* pLeaves = FindGeneratorNamed(rModel, "Leaves");
        ASSERT_TRUE(pTwigs != nullptr && pLeaves != nullptr);
        ASSERT_TRUE(SetBudgetProperty(pTwigs, "Generation:Frequency", 1000.0f));
        if (nLeaves == 0)
            ASSERT_TRUE(SetBudgetProperty(pLeaves, "Generation:Frequency", 0.0f));
        rModel.MarkAllDirty();
        rModel.ComputeModel();
        EXPECT_FALSE(pTwigs->m_sComputeBudget.WasExceeded());
        EXPECT_FALSE(pLeaves->m_sComputeBudget.WasExceeded());
        auiTwigNodes[nLeaves] = pTwigs->GetNodes().size();
        auiTwigs[nLeaves] = pTwigs->m_sComputeBudget.m_uiReserved.load();
        if (nLeaves != 0)
        {
            EXPECT_GT(pLeaves->GetNodes().size(), 5 * auiTwigNodes[nLeaves]);
            EXPECT_GT(pLeaves->m_sComputeBudget.m_uiReserved.load(), 0u);
        }
        else
            EXPECT_TRUE(pLeaves->GetNodes().empty());
    }
    EXPECT_GT(auiTwigNodes[0], 10000u);
    EXPECT_EQ(auiTwigNodes[0], auiTwigNodes[1]);
    ASSERT_GT(auiTwigs[0], 0u);
    EXPECT_LT(double(auiTwigs[1]), 1.05 * double(auiTwigs[0])) << auiTwigs[1] << " vs " << auiTwigs[0];
}

// The whole process's heap has a bound tied to the machine: a compute that passes it stops the
// generator computing then, says so, and computes again once memory is there.
TEST(ComputeBudgetExport, PassingTheWholeComputesBoundStopsTheGeneratorComputingThen)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    ASSERT_TRUE(cApp.OpenSample(cDocument, "Broadleaf.gxm"));
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pLeaves = FindGeneratorNamed(rModel, "Leaves");
    ASSERT_NE(pLeaves, nullptr);
    ASSERT_TRUE(SetBudgetProperty(pLeaves, "Generation:Frequency", 200.0f));
    EXPECT_GE(SComputeBudget::PassHeapBound(), size_t(256) << 20);

    // A bound just above what the process holds now: the leaves' geometry passes it.
    const struct mallinfo2 sInfo = mallinfo2();
    SComputeBudget::SetPassHeapBound(sInfo.uordblks + sInfo.hblkhd + (size_t(16) << 20));
    rModel.MarkAllDirty();
    rModel.ComputeModel();
    SComputeBudget::SetPassHeapBound(0);
    bool bAnyPastBound = false;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        bAnyPastBound = bAnyPastBound || pGenerator->m_sComputeBudget.m_bPastPassBound.load();
    EXPECT_TRUE(bAnyPastBound);
    EXPECT_TRUE(pLeaves->GetNodes().empty());

    rModel.MarkAllDirty();
    rModel.ComputeModel();
    EXPECT_FALSE(pLeaves->GetNodes().empty());
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        EXPECT_FALSE(pGenerator->m_sComputeBudget.WasExceeded()) << pGenerator->GetName();
}

// An export whose copy of the tree does not fit in memory fails with a message and a non-zero status:
// the program does not abort, no half-written file is left and a file already there stays as it was.
TEST(ComputeBudgetExport, ExportOutOfMemoryFailsWithAMessageAndWritesNothing)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strModel = cFolder.filePath("tree.gxm").toStdString();
    ASSERT_TRUE(WriteBudgetModel({"sample", "Broadleaf.gxm", "Twigs", nullptr, -1, {}, ""}, strModel));
    for (const bool bExisting : {false, true})
    {
        SCOPED_TRACE(bExisting ? "target already there" : "no target yet");
        const std::string strObj = cFolder.filePath("tree.obj").toStdString();
        std::remove(strObj.c_str());
        if (bExisting)
            std::ofstream(strObj) << "previous\n";
        setenv("GROVIX_TEST_EXPORT_OUT_OF_MEMORY", "1", 1);
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   cFolder.path().toStdString());
        unsetenv("GROVIX_TEST_EXPORT_OUT_OF_MEMORY");
        EXPECT_FALSE(sRun.m_bTimedOut);
        EXPECT_EQ(sRun.m_nSignal, 0) << sRun.m_strOutput;
        EXPECT_NE(sRun.m_nExitCode, 0) << sRun.m_strOutput;
        EXPECT_NE(sRun.m_strOutput.find("<error>There is not enough memory to export"), std::string::npos)
            << sRun.m_strOutput;
        std::ifstream cRead(strObj);
        if (bExisting)
        {
            std::string strLine;
            std::getline(cRead, strLine);
            EXPECT_EQ(strLine, "previous");
        }
        else
            EXPECT_FALSE(cRead.is_open());
        EXPECT_FALSE(std::ifstream(TemporaryPathFor(strObj)).is_open());
    }
    // Without the failure the same export writes the tree.
    const std::string strObj = cFolder.filePath("tree.obj").toStdString();
    const SBoundedRun sRun =
        RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj}, cFolder.path().toStdString());
    EXPECT_EQ(sRun.m_nExitCode, 0) << sRun.m_strOutput;
    EXPECT_GT(ObjVertexCount(strObj), 1000u);
}
