#pragma once
// Asset choices of generators and their nodes: how the choice lists of asset properties follow the
// asset library, and how a material list picks a material, a geometry and a UV area for a node.
//
// The asset library (CAssets) sits above the model: it registers its queries in g_sAssetServices.
// Until it does, every material id stands for a plain material of its own, with no cutout meshes,
// no UV areas and empty asset lists.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CAssets;
class CGenerator;
class CNode;
class EyeBezierSpline;
class EyeMultiProperty;
class EyeProperty;
struct SPropertyRecord;

// (name, id) pairs of assets, in library order.
using TAssetNameList = std::vector<std::pair<std::string, int32_t>>;

// One member of a material (set): its id, weight and season curve (null: none).
struct SMaterialSetMember
{
    int32_t m_nId = 0;
    float m_fWeight = 1.0f;
    const EyeBezierSpline* m_pSeasonCurve = nullptr;
};

// One candidate of GetSeasonMaterialListForNode.
struct SMaterialCandidate
{
    int32_t m_nMaterial = 0;
    float m_fWeight = 0.0f;
    // -10 the whole texture, else the index of one of the material's UV areas.
    int32_t m_nUvArea = -10;

    friend bool operator==(const SMaterialCandidate&, const SMaterialCandidate&) = default;
};

// The asset library's queries (CAssets). Every entry may be left null (see above).
struct SAssetServices
{
    // A material set expands into its members, a plain material into itself, an id that is no asset
    // into id 0 without a curve.
    void (*m_pfnGetMaterialSetMembers)(CAssets* pAssets, int32_t nMaterial,
                                       std::vector<SMaterialSetMember>& vMembers) = nullptr;
    // The cutout mesh a mesh choice selects for the material; -1 for none.
    int32_t (*m_pfnResolveCutoutMesh)(CAssets* pAssets, int32_t nMaterial, int32_t nChoice,
                                      int32_t& rnRunningIndex) = nullptr;
    // The names of the material's UV areas, in area order; nothing for an unknown id.
    void (*m_pfnGetMaterialUvAreas)(CAssets* pAssets, int32_t nMaterial,
                                    std::vector<std::string>& vNames) = nullptr;
    // Names and ids of the material's cutout meshes.
    void (*m_pfnGetCutoutMeshes)(CAssets* pAssets, int32_t nMaterial, TAssetNameList& vMeshes) = nullptr;
    // The library's lists of materials, meshes, displacement assets and masks.
    void (*m_pfnGetMaterialNames)(CAssets* pAssets, TAssetNameList& vList) = nullptr;
    void (*m_pfnGetMeshNames)(CAssets* pAssets, TAssetNameList& vList) = nullptr;
    void (*m_pfnGetDisplacementNames)(CAssets* pAssets, TAssetNameList& vList) = nullptr;
    void (*m_pfnGetMaskNames)(CAssets* pAssets, TAssetNameList& vList) = nullptr;
    // Whether the library holds the material, and then its two-sided setting.
    bool (*m_pfnGetMaterialTwoSided)(CAssets* pAssets, int32_t nMaterial, bool& rbTwoSided) = nullptr;
    // Rebuilds the combined levels of the meshes that chain further meshes as levels of detail.
    void (*m_pfnBuildMoreLodsMeshes)(CAssets* pAssets) = nullptr;
    // Makes the mesh the material's cutout mesh; with bReorient the mesh's orientation code is
    // converted from the leaf convention of older versions and its wind direction reset.
    void (*m_pfnSetMaterialCutoutMesh)(CAssets* pAssets, int32_t nMaterial, int32_t nMesh,
                                       bool bReorient) = nullptr;
    // Adds a mesh with the name (made unique) and the next free id and marks it as a collection;
    // answers its id, or -1 when none was added.
    int32_t (*m_pfnAddCollectionMesh)(CAssets* pAssets, const std::string& strName) = nullptr;
};

extern SAssetServices g_sAssetServices;

// The registered queries with their defaults.
void GetMaterialSetMembers(CAssets* pAssets, int32_t nMaterial, std::vector<SMaterialSetMember>& vMembers);
int32_t ResolveCutoutMesh(CAssets* pAssets, int32_t nMaterial, int32_t nChoice, int32_t& rnRunningIndex);
void GetMaterialUvAreas(CAssets* pAssets, int32_t nMaterial, std::vector<std::string>& vNames);
void GetCutoutMeshes(CAssets* pAssets, int32_t nMaterial, TAssetNameList& vMeshes);
void GetMaterialNames(CAssets* pAssets, TAssetNameList& vList);
void GetMeshNames(CAssets* pAssets, TAssetNameList& vList);
void GetDisplacementNames(CAssets* pAssets, TAssetNameList& vList);
void GetMaskNames(CAssets* pAssets, TAssetNameList& vList);
// Nothing without a library or a registered service.
void SetMaterialCutoutMesh(CAssets* pAssets, int32_t nMaterial, int32_t nMesh, bool bReorient);
void BuildMoreLodsMeshes(CAssets* pAssets);

// The derived property of record nRecord of the generator as a material list; null for a record
// without a derived property, and null with an error for one that is not a list.
EyeMultiProperty* GetMaterialListProperty(CGenerator* pGenerator, int32_t nRecord);

// The node's material, geometry and UV area from the material list of record nRecord of the
// generator, by the node's season and the rows' weights (see AssetChoices.cpp). pnUvArea may be null.
void GetSeasonMaterialForNode(CGenerator* pGenerator, CNode* pNode, int32_t nRecord, int32_t& rnMaterial,
                              int32_t& rnGeometry, bool bQuiet, int32_t* pnUvArea);

// Choice refreshes of one derived property of a generator.
void UpdateMaterialAssetProperty(CGenerator* pGenerator, EyeProperty* pProperty,
                                 const SPropertyRecord& rRecord, const TAssetNameList& vMaterials);
void UpdateMeshAssetProperty(CGenerator* pGenerator, EyeProperty* pProperty, const SPropertyRecord& rRecord,
                             const TAssetNameList& vMeshes);
// The mesh column of a material list: per row the cutout meshes of the row's material. Rows whose
// mesh no longer exists go back to "Any" (and, unless bKeepMaterial, to material 0).
void UpdateManyMeshAssetProperty(CGenerator* pGenerator, EyeProperty* pProperty,
                                 const SPropertyRecord& rRecord, bool bKeepMaterial);
void UpdateDisplacementAssetProperty(EyeProperty* pProperty, const TAssetNameList& vDisplacements);
