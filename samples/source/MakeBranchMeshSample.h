#pragma once
// The limb-mesh sample: limbs modelled as a mesh asset bent along their spines and welded to the trunk,
// with twigs and leaves growing on the meshes (see MakeBranchMeshSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Adds the embedded mesh asset "Limb" under nMeshId (a tapered eight-sided tube along +y from 0 to 1
// with a flared base, in three levels of detail) and makes it the cut-out mesh of nMaterialId; false
// without an asset library or the material.
bool AddLimbMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId);

// Builds the sample in the model: the trunk in nBarkMaterial, the limb meshes in nLimbMaterial, the twigs
// in nBarkMaterial and the leaves in nLeafMaterial, each chosen through pfnChooseMaterial; false when a
// kind, the mesh or a list row is missing.
bool BuildBranchMeshSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nLimbMaterial,
                           int32_t nLeafMaterial,
                           bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
