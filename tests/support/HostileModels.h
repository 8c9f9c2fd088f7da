#pragma once
// Models that ask too much of the command-line export: sample models with values no machine can hold
// (a hundred thousand segments around a branch, a million children per parent) and with mask or
// displacement images whose headers lie. The export tests check what the program makes of them; the
// program-run benchmark times the same runs.

#include "support/HostileImageFixtures.h"

#include <string>
#include <utility>
#include <vector>

class CGenerator;

class CTreeModel;

namespace TestSupport
{
// The generator of that name in the model, or none.
CGenerator* FindGeneratorNamed(CTreeModel& rModel, const std::string& strName);

// Sets a property as the property bar does (a curve takes the value as its own); false when the
// generator has no property of that name.
bool SetBudgetProperty(CGenerator* pGenerator, const std::string& strName, float fValue);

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

// The typed values, one case each, that ask for more geometry than a machine holds.
const std::vector<SBudgetCase>& HugeBudgetCases();

// Opens the sample, applies the case and saves it as a model file of its own.
bool WriteBudgetModel(const SBudgetCase& c, const std::string& strPath);

struct SHostileImageCase
{
    const char* m_szFile;
    EHostileImage m_eImage;
    bool m_bMask;
};

// The image files with lying headers, one case each, and whether each is a mask or a displacement.
const std::vector<SHostileImageCase>& HostileImageCases();

// The Broadleaf sample with one more displacement or mask asset whose image is the file.
bool WriteModelWithImage(const std::string& strModel, const std::string& strImage, bool bMask);
} // namespace TestSupport
