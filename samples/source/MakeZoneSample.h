#pragma once
// The zone sample's generator graph (see MakeZoneSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds a trunk whose zones, on its lower part only, grow small shoots with leaves, and whose moss
// patches higher up (zones covered by a mesh stored in the model) carry leaves: wood in nWoodMaterial,
// leaves and patches in nLeafMaterial, each chosen through pfnChooseMaterial (list name, material id);
// false when a kind, the mesh or a list row is missing.
bool BuildZoneSample(CTreeModel& rModel, int32_t nWoodMaterial, int32_t nLeafMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
