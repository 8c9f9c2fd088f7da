#pragma once
// The cactus sample's spine: a thorn mesh asset stored in the model file (see MakeThornMesh.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Adds the embedded mesh asset "Thorn" under nMeshId: a pointed cone standing on the fin's base along
// +y, in three levels of detail (8, 5 and 3 sides). Answers false without an asset library.
bool AddThornMesh(CTreeModel& rModel, int32_t nMeshId);

// Chooses the mesh in every row of a generator's material list (the rows' ":Mesh" cells), as the
// property bar does; false when the generator has no such list or no row.
bool ChooseListMesh(CGenerator* pGenerator, const std::string& strList, int32_t nMeshId);
