#pragma once
// The stitched trunk samples: a trunk that carries on as a thinner top joined to it by a band stitch, and a
// column of pieces joined by a stitch of each style (see MakeStitchSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds the stitched trunk in the model, wood in nBarkMaterial chosen through pfnChooseMaterial (list
// name, material id); false when a kind or a list row is missing.
bool BuildStitchSample(CTreeModel& rModel, int32_t nBarkMaterial,
                       bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));

// Builds the column of stitch styles: a tube mesh in nTubeMaterial (its cut-out mesh nTubeMesh is made here,
// embedded) carrying four ever thinner pieces in nBarkMaterial, joined by a bake, a band, a wrap and a cut
// stitch; false when a kind or a list row is missing.
bool BuildStitchStylesSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nTubeMaterial,
                             int32_t nTubeMesh,
                             bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
