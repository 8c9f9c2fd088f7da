#pragma once
// The zone sample's generator graph (see MakeZoneSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds a trunk whose zones, on its lower part only, grow small shoots with leaves: wood in
// nWoodMaterial, leaves in nLeafMaterial, each chosen through pfnChooseMaterial (list name, material
// id); false when a kind or a list row is missing.
bool BuildZoneSample(CTreeModel& rModel, int32_t nWoodMaterial, int32_t nLeafMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
