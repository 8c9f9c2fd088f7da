#pragma once
// The shrub sample's leaf: a leaf mesh asset stored in the model file (see MakeLeafMesh.cpp).

#include <cstdint>

class CTreeModel;

// Adds the embedded mesh asset "Folded leaf" under nMeshId: a leaf blade standing up from its stalk
// along +y, folded along its midrib, in three levels of detail (5, 3 and 2 rows), and makes it the
// cut-out mesh of the material nMaterialId, the mesh leaves of that material are built from. False
// without an asset library or the material.
bool AddFoldedLeafMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId);
