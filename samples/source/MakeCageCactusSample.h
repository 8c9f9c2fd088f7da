#pragma once
// The smooth cactus sample: a SubD stem and its cap joined by a cage (see MakeCageCactusSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds the smooth cactus in the model, its skin drawn in nSkinMaterial chosen through
// pfnChooseMaterial (list name, material id); false when a kind or a list row is missing.
bool BuildCageCactusSample(CTreeModel& rModel, int32_t nSkinMaterial,
                           bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
