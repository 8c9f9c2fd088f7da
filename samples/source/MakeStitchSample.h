#pragma once
// The stitched trunk sample: a trunk that carries on as a thinner top joined to it by a band stitch (see
// MakeStitchSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds the stitched trunk in the model, wood in nBarkMaterial chosen through pfnChooseMaterial (list
// name, material id); false when a kind or a list row is missing.
bool BuildStitchSample(CTreeModel& rModel, int32_t nBarkMaterial,
                       bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
