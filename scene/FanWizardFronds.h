#pragma once
// What the wind wizard's presets share about frond generators: which generators are fronds, whether a
// generator's nodes carry a skin, and running a frond kind's wizard hook on one frond generator's rows.

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"

#include <cstdint>
#include <vector>

namespace FanWizardFronds
{
inline bool IsFrondGenerator(CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->GetTemplateNode() != nullptr &&
           pGenerator->GetTemplateNode()->IsFrondKind();
}

// Whether a generator's nodes carry a skin: its kind decides from the generator's "Skin:Type".
inline bool HasSkinGeometry(CGenerator* pGenerator)
{
    if (pGenerator == nullptr)
        return false;
    std::vector<int32_t> vChoices;
    if (EyeProperty* pType = pGenerator->FindProperty("Skin:Type"))
        vChoices.push_back(pType->GetInt());
    return pGenerator->GetTemplateNode() != nullptr &&
           pGenerator->GetTemplateNode()->AcceptsGeneratorSetting(vChoices);
}

// Runs one of the frond kind's wizard hooks with the template node bound to the frond generator, so the
// hook writes that generator's rows.
template <typename F> void WithFrondTemplate(CGenerator* pGenerator, F&& fHook)
{
    CNode* pTemplate = pGenerator->GetTemplateNode();
    CGenerator* pPrevious = pTemplate->GetGenerator();
    pTemplate->SetGenerator(pGenerator);
    fHook(pTemplate);
    pTemplate->SetGenerator(pPrevious);
}

// The flags of the frond kind's wind hook: 1 when the generator it asks about is skinned, 2 for wide,
// flat fronds.
inline int32_t FrondWindFlags(CGenerator* pAsked, bool bWideFronds)
{
    return (HasSkinGeometry(pAsked) ? 1 : 0) | (bWideFronds ? 2 : 0);
}
} // namespace FanWizardFronds
