#pragma once
// The palm sample's generator graph (see MakePalmSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds the palm in the model: wood in nTrunkMaterial, fronds in nFrondMaterial, each chosen through
// pfnChooseMaterial (list name, material id); false when a kind or a list row is missing.
bool BuildPalmSample(CTreeModel& rModel, int32_t nTrunkMaterial, int32_t nFrondMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
