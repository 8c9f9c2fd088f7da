/*
 * Picks the generator by a run-time type check on the row's container; a null row gives the
 * fallback.
 */
#include "generators/common/PressedRow.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"

CGenerator* GeneratorOfPressedRow(EyeProperty* pProperty, CGenerator* pFallback)
{
    CGenerator* pGenerator = pProperty != nullptr ? dynamic_cast<CGenerator*>(pProperty->GetContainer()) : nullptr;
    return pGenerator != nullptr ? pGenerator : pFallback;
}
