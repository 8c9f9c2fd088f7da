#pragma once
// The scanned trunk sample: a trunk piece modelled as a mesh asset, a mesh converter on a region of it,
// and the procedural trunk that region converts into (see MakeConversionSample.cpp).

#include <cstdint>
#include <functional>
#include <string>

class CGenerator;
class CTreeModel;

// Runs one of the converter's actions (true when it did what it should) as the program runs a button:
// with the program's shaders and internal templates at hand, an OpenGL context to bake in and the
// model's document the active one.
using TRunConverterAction = std::function<bool(const std::function<bool()>&)>;

// Builds the scanned trunk in the model, bark in nBarkMaterial chosen through pfnChooseMaterial (list
// name, material id), the trunk piece as the embedded mesh asset nMeshId, and converts the converter's
// region into the trunk above through fnWithProgram, its maps baked into strMapFile (and the companion
// files beside it); false when a kind, a list row, the converter's capture or the conversion is missing.
bool BuildConversionSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nMeshId,
                           bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t),
                           const std::string& strMapFile, const TRunConverterAction& fnWithProgram);
