#pragma once
// The subdivision-branch sample: a trunk and limbs of subdivision branches under one cage (see
// MakeSubDivSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds the tree in the model, its bark drawn in nBarkMaterial chosen through pfnChooseMaterial (list
// name, material id); false when a kind or a list row is missing.
bool BuildSubDivSample(CTreeModel& rModel, int32_t nBarkMaterial,
                       bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
