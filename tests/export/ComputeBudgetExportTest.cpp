// Values a user can type that ask for more geometry than any machine holds (a hundred thousand
// segments around a branch, a million children per parent): the command-line export of such a model
// ends quickly, well below the memory limit, with a message naming the property; the program does not
// allocate until it dies.

#include "model/file/TreeDocument.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/BoundedProcess.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <string>

namespace
{
CGenerator* FindGeneratorNamed(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// Sets a property as the property bar does: a curve takes the value as its own.
bool SetBudgetProperty(CGenerator* pGenerator, const std::string& strName, float fValue)
{
    EyeProperty* pProperty = pGenerator != nullptr ? pGenerator->FindProperty(strName) : nullptr;
    if (pProperty == nullptr)
        return false;
    if (pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else if (pProperty->GetType() == EyeProperty::eInteger)
        pProperty->SetInt(int32_t(fValue));
    else
        pProperty->SetReal(fValue);
    pGenerator->EyePropertyContainer::Update();
    return true;
}

struct SBudgetCase
{
    const char* m_szLabel;
    const char* m_szSample;
    // The generator to change, and (when set) a new generator of this kind added below it first.
    const char* m_szGenerator;
    const char* m_szAddedKind;
    // Generation mode to switch to first, or -1.
    int m_nMode;
    std::vector<std::pair<const char*, float>> m_vValues;
    // What the message names.
    const char* m_szProperty;
};

// Opens the sample, applies the case and saves it as a model file of its own.
bool WriteBudgetModel(const SBudgetCase& c, const std::string& strPath)
{
    TestSupport::CSampleReadApp cApp;
    CTreeDocument cDocument;
    if (!cApp.OpenSample(cDocument, c.m_szSample))
        return false;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pGenerator = FindGeneratorNamed(rModel, c.m_szGenerator);
    if (pGenerator == nullptr)
        return false;
    if (c.m_szAddedKind != nullptr)
    {
        CNode* pTemplate = rModel.FindNodeTemplateByClassName(c.m_szAddedKind);
        if (pTemplate == nullptr)
            return false;
        CGenerator* pAdded = rModel.CreateGenerator(pTemplate);
        pAdded->SetName("Added");
        rModel.CreateLink(pGenerator, pAdded);
        pGenerator = pAdded;
    }
    if (c.m_nMode >= 0 && !SetBudgetProperty(pGenerator, "Generation:Mode", float(c.m_nMode)))
        return false;
    for (const auto& [szName, fValue] : c.m_vValues)
        if (!SetBudgetProperty(pGenerator, szName, fValue))
            return false;
    cApp.m_pDocument = &cDocument;
    const bool bSaved = cDocument.Save(strPath, false, false);
    cApp.m_pDocument = nullptr;
    return bSaved;
}
} // namespace

TEST(ComputeBudgetExport, HugeTypedValuesEndWithAMessageNamingTheProperty)
{
    constexpr int c_nAbsolute = eModeAbsolute;
    const std::vector<SBudgetCase> vCases = {
        {"radial segments of a branch",
         "Broadleaf.gxm",
         "Limbs",
         nullptr,
         -1,
         {{"Segments:Radial:Absolute", 100000.0f}},
         "Segments:Radial"},
        {"length and radial segments of a branch",
         "Broadleaf.gxm",
         "Limbs",
         nullptr,
         -1,
         {{"Segments:Length:Absolute", 100000.0f}, {"Segments:Radial:Absolute", 100000.0f}},
         "Segments"},
        {"branches per parent",
         "Broadleaf.gxm",
         "Limbs",
         nullptr,
         -1,
         {{"Generation:Frequency", 1e6f}},
         "Generation:Frequency"},
        {"absolute number of branches",
         "Broadleaf.gxm",
         "Limbs",
         nullptr,
         c_nAbsolute,
         {{"Generation:Absolute:Number", 1e6f}},
         "Generation:Absolute:Number"},
        {"spines per parent",
         "Sapling.gxm",
         "Stem",
         "Spine",
         -1,
         {{"Generation:Frequency", 1e6f}},
         "Generation:Frequency"},
        {"absolute number of spines",
         "Sapling.gxm",
         "Stem",
         "Spine",
         c_nAbsolute,
         {{"Generation:Absolute:Number", 1e6f}},
         "Generation:Absolute:Number"},
        {"leaf meshes per parent",
         "Broadleaf.gxm",
         "Leaves",
         nullptr,
         -1,
         {{"Generation:Frequency", 1e6f}},
         "Generation:Frequency"},
        {"absolute number of leaf meshes",
         "Broadleaf.gxm",
         "Leaves",
         nullptr,
         c_nAbsolute,
         {{"Generation:Absolute:Number", 1e6f}},
         "Generation:Absolute:Number"},
        {"batched leaves per parent",
         "Conifer.gxm",
         "Needles",
         nullptr,
         -1,
         {{"Generation:Frequency", 1e6f}},
         "Generation:Frequency"},
        {"absolute number of batched leaves",
         "Conifer.gxm",
         "Needles",
         nullptr,
         c_nAbsolute,
         {{"Generation:Absolute:Number", 1e6f}},
         "Generation:Absolute:Number"},
    };
    for (const SBudgetCase& c : vCases)
    {
        SCOPED_TRACE(c.m_szLabel);
        QTemporaryDir cFolder;
        ASSERT_TRUE(cFolder.isValid());
        const std::string strModel = cFolder.filePath("huge.gxm").toStdString();
        ASSERT_TRUE(WriteBudgetModel(c, strModel));
        const std::string strObj = cFolder.filePath("huge.obj").toStdString();
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   cFolder.path().toStdString());
        EXPECT_FALSE(sRun.m_bTimedOut);
        EXPECT_EQ(sRun.m_nSignal, 0) << sRun.m_strOutput;
        EXPECT_LT(sRun.m_dSeconds, 30.0);
        EXPECT_LT(sRun.m_uiPeakBytes, size_t(1) << 30);
        // The rest of the tree still exports; the message says which value was too large.
        EXPECT_EQ(sRun.m_nExitCode, 0) << sRun.m_strOutput;
        EXPECT_NE(sRun.m_strOutput.find(c.m_szProperty), std::string::npos) << sRun.m_strOutput;
        EXPECT_NE(sRun.m_strOutput.find("<error>"), std::string::npos) << sRun.m_strOutput;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strObj)));
    }
}
