#pragma once
// The texture bake a branch mesh asks for from its "Bake Stitch Tools:" buttons. The export layer, which
// renders the maps, registers itself here; without it a bake writes nothing.

#include <string>
#include <vector>

class CNode;

// Renders the nodes' export batches into texture maps of nWidth x nHeight pixels at a file the user
// chooses; the file name, empty when cancelled or nothing was written.
using TBakeBranchMeshTextures = std::string (*)(const std::vector<CNode*>& vNodes, int nWidth, int nHeight);

// The registered bake (null until the export layer registers it).
TBakeBranchMeshTextures& BranchMeshTextureBake();

// Whether a branch-mesh bake is running (the texture renderer then reports each map it writes).
bool IsBakingBranchMeshStitches();
