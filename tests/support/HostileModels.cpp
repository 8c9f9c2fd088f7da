/*
 * Turns shipped sample models into demanding ones and saves them under a new path. Two tables list
 * the cases; WriteBudgetModel applies one of the first by setting generator properties by name,
 * while WriteModelWithImage adds an asset that points at an image file. Both writers open the
 * sample through a local CSampleReadApp, change the document in memory, and register it with the
 * application just for the save. A false result can mean a missing sample, generator, template,
 * property or asset store, or a failed save.
 */
#include "support/HostileModels.h"

#include "assets/Assets.h"
#include "model/file/TreeDocument.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/SampleReadApp.h"

namespace TestSupport
{
// Returns the first match in the model's generator order, so later generators of the same name are
// not reached.
CGenerator* FindGeneratorNamed(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

// A null generator counts as a missing property and gives false.
bool SetBudgetProperty(CGenerator* pGenerator, const std::string& strName, float fValue)
{
    EyeProperty* pProperty = pGenerator != nullptr ? pGenerator->FindProperty(strName) : nullptr;
    if (pProperty == nullptr)
        return false;
    // The curve test comes first because it decides whether the cast is valid. For the rest, an
    // integer property drops any fraction, so 1e6f is stored as 1000000.
    if (pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    else if (pProperty->GetType() == EyeProperty::eInteger)
        pProperty->SetInt(int32_t(fValue));
    else
        pProperty->SetReal(fValue);
    // Naming the base class calls exactly its Update, even if a derived class overrides it.
    pGenerator->EyePropertyContainer::Update();
    return true;
}

const std::vector<SBudgetCase>& HugeBudgetCases()
{
    constexpr int c_nAbsolute = eModeAbsolute;
    // Built on the first call and kept for the program's life, so references to the cases stay
    // valid. A row gives label, sample, generator, added kind or null, mode or -1, values and the
    // property to be named. The Sapling rows add a Spine generator below "Stem", and their mode
    // and values go to that new generator.
    static const std::vector<SBudgetCase> vCases = {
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
        // Modes with no single count: their typed values are named.
        {"intervals and children per interval",
         "Broadleaf.gxm",
         "Limbs",
         nullptr,
         eModeInterval,
         {{"Generation:Interval:Frequency", 1e6f}, {"Generation:Interval:Count", 1e6f}},
         "Generation:Interval:Count"},
        {"branches per absolute step",
         "Broadleaf.gxm",
         "Limbs",
         nullptr,
         eModeAbsoluteSteps,
         {{"Generation:Absolute Steps:Per Step:Number", 1e6f}},
         "Generation:Absolute Steps:Per Step:Number"},
        {"branches per proportional step",
         "Broadleaf.gxm",
         "Limbs",
         nullptr,
         eModeProportionalSteps,
         {{"Generation:Proportional Steps:Per Step:Number", 1e6f}},
         "Generation:Proportional Steps:Per Step:Number"},
    };
    return vCases;
}

// Stops at the first step that fails, before anything is saved, so a misspelt name in a case shows
// up as false and not as an unchanged model.
bool WriteBudgetModel(const SBudgetCase& c, const std::string& strPath)
{
    CSampleReadApp cApp;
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
        // From here on the mode and the values apply to the added generator, not to the one named
        // in the case.
        pGenerator = pAdded;
    }
    // A mode of -1 keeps what the sample or the new generator already has; 0 is a real mode and is
    // set.
    if (c.m_nMode >= 0 && !SetBudgetProperty(pGenerator, "Generation:Mode", float(c.m_nMode)))
        return false;
    for (const auto& [szName, fValue] : c.m_vValues)
        if (!SetBudgetProperty(pGenerator, szName, fValue))
            return false;
    // The application is declared before the document and so outlives it. The pointer is cleared
    // whether or not the save worked, so that it does not dangle once the document is destroyed.
    cApp.m_pDocument = &cDocument;
    const bool bSaved = cDocument.Save(strPath, false, false);
    cApp.m_pDocument = nullptr;
    return bSaved;
}

const std::vector<SHostileImageCase>& HostileImageCases()
{
    // Only some of the EHostileImage values have a case here. The two files with size claims go in
    // as displacements, the two with broken headers as masks.
    static const std::vector<SHostileImageCase> vCases = {
        {"wide.dds", EHostileImage::eWideDds, false},
        {"huge.exr", EHostileImage::eHugeExr, false},
        {"cut.exr", EHostileImage::eCutExrHeader, true},
        {"long.exr", EHostileImage::eLongExrAttribute, true},
    };
    return vCases;
}

// The image path is stored as given; this function does not itself check that the file exists.
bool WriteModelWithImage(const std::string& strModel, const std::string& strImage, bool bMask)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    if (!cApp.OpenSample(cDocument, "Broadleaf.gxm"))
        return false;
    CAssets* pAssets = cDocument.m_cTreeModel.GetAssets();
    if (pAssets == nullptr)
        return false;
    if (bMask)
    {
        // The add call returns the new asset's index, which is then used to look it up for
        // editing.
        const unsigned n = pAssets->AddMask("Hostile mask", -1);
        pAssets->GetMasks()[n].m_strFilename = strImage;
    }
    else
    {
        const unsigned n = pAssets->AddDisplacement("Hostile bumps", -1);
        // The reference is taken after the asset has been added, so the addition cannot invalidate
        // it.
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
} // namespace TestSupport
