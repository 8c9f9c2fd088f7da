#pragma once
// The cactus sample's spine: a thorn mesh asset stored in the model file (see MakeThornMesh.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Adds the embedded mesh asset "Thorn" under nMeshId: a pointed cone standing on the fin's base along
// +y, in three levels of detail (8, 5 and 3 sides), and makes it the cut-out mesh of the material
// nMaterialId, the mesh fins of that material are built from. False without an asset library or the
// material.
bool AddThornMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId);

// Chooses the mesh in every row of a generator's material list (the rows' ":Mesh" cells: -10 any, -9 the
// material's primary cut-out mesh, -8 one of its others), as the property bar does; false when the
// generator has no such list or no row.
bool ChooseListMesh(CGenerator* pGenerator, const std::string& strList, int32_t nMeshId);
