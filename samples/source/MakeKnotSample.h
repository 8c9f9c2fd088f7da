#pragma once
// The knotted trunk sample: knots swelling out of the bark and thorn mesh details on the limbs (see
// MakeKnotSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Builds the knotted trunk in the model: wood in nBarkMaterial, thorns in nThornMaterial (whose cut-out
// mesh the thorn mesh is made), each chosen through pfnChooseMaterial (list name, material id); false
// when a kind, the thorn mesh or a list row is missing.
bool BuildKnotSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nThornMaterial,
                     bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
