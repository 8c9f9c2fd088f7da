#pragma once
// The scanned trunk sample: a trunk piece modelled as a mesh asset, a mesh converter on a region of it,
// and the procedural trunk that region converts into (see MakeConversionSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds the scanned trunk in the model, bark in nBarkMaterial chosen through pfnChooseMaterial (list
// name, material id), the trunk piece as the embedded mesh asset nMeshId; false when a kind, a list row
// or the converter's capture is missing.
bool BuildConversionSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nMeshId,
                           bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
