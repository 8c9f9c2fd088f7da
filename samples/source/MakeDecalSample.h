#pragma once
// The decal sample: the limb-mesh tree with ivy leaves pressed onto its bark as decals, on the trunk
// and on the limb meshes (see MakeDecalSample.cpp).

#include <cstdint>
#include <string>

class CGenerator;
class CTreeModel;

// Adds the embedded mesh asset "Ivy patch" under nMeshId (a flat grid half as wide as long in the xz
// plane, facing +y, texture coordinates over the whole leaf picture, in three levels of detail) and makes
// it the cut-out mesh of nMaterialId; false without an asset library or the material.
bool AddDecalPatchMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId);

// Builds the limb-mesh sample in the model (its materials as BuildBranchMeshSample takes them), then ivy
// decals in nIvyMaterial on the trunk and on the limb meshes, each material chosen through
// pfnChooseMaterial; false when a kind, a mesh or a list row is missing.
bool BuildDecalSample(CTreeModel& rModel, int32_t nBarkMaterial, int32_t nLimbMaterial, int32_t nLeafMaterial,
                      int32_t nIvyMaterial,
                      bool (*pfnChooseMaterial)(CGenerator*, const std::string&, int32_t));
