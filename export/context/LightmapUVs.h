#pragma once
// Lightmap coordinates of an export: the geometry of each node at the highest level of detail gets a
// region of its own in one square lightmap texture. CExportContext::GroupBatchesForUnwrap groups the
// level-0 batches by material, geometry type and node, sizes each group's region from the shape of its
// texture coordinates, its surface area and its lightmap scalar, packs the regions and writes the
// coordinates into the skins' side records (which the vertex writers copy into exported vertices).

#include "eye/EyeMath.h"

#include <cstdint>
#include <vector>

class CExportContext;
struct SExportBatch;
struct SUnwrapGroup;
struct SUnwrapGroupKey;

// The lightmap group key of a batch: pass 0, the batch's material, its geometry type as class, and its
// scene object (else its node's address plus its part index) as instance.
SUnwrapGroupKey LightmapGroupKey(const SExportBatch& rBatch);

// The relative region size of a measured group (written to m_vLayoutSize and m_vRelativeSize): (0, 0)
// when its bounds are unset or its larger extent is below 1e-5; fLargestArea is the largest group area.
EyeVec2 LightmapRelativeSize(const SUnwrapGroup& rGroup, float fLargestArea);

// The packing size in texels of a group at exponent fExponent: (6, 6) for a group without batches,
// else (max(1, floor(w^e)) + 1, max(1, floor(h^e)) + 1) of its relative size (w, h).
EyeVec2 LightmapPackingSize(const SUnwrapGroup& rGroup, float fExponent);

// The resolution the packer starts from: at least 1, doubled while 2 x ceil(sqrt(groups)) exceeds it,
// so that every group fits at 2 x 2 texels.
int32_t LightmapStartResolution(int32_t nResolution, size_t uiGroups);

// The groups of rContext.m_mapUnwrapGroups in the order of their first batch in the context (groups
// without batches last): the packing order's ties then follow the model's own order, not the addresses
// in the keys, so every run lays a model out alike.
std::vector<SUnwrapGroup*> LightmapGroupsInBatchOrder(CExportContext& rContext);

// The work after which a successful bisection trial ends the exponent search: groups times trials.
// (A count rather than a clock, so that every run of the same model packs alike.)
constexpr uint64_t c_uiLightmapSearchBudget = 4000000;

// (LightmapPacking.cpp) Sizes the groups of rContext.m_mapUnwrapGroups and packs their regions into a square
// of rnResolution texels (which may grow, see LightmapStartResolution). The exponent of the sizes is searched
// by doubling and five bisection steps; a bounded number of packing trials, so the result depends on the
// input alone. Once the work passes uiSearchBudget, the first successful bisection trial ends the search.
void PackLightmapGroups(CExportContext& rContext, int32_t& rnResolution,
                        uint64_t uiSearchBudget = c_uiLightmapSearchBudget);

// (LightmapPacking.cpp) One packing trial of the groups, in the order given, into nResolution x nResolution texels at the
// exponent: true when every group found a place (each region is then shrunk by 1.2 texels and moved
// by 0.1 texels, so no two regions touch and none reaches the square's edge). The application's
// progress hook is asked after every placed group; a refusal fails the trial.
bool TryPackLightmapGroups(std::vector<SUnwrapGroup*>& vRects, int32_t nResolution, float fExponent);
