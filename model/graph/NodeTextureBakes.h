#pragma once
// The texture bakes that node kinds ask for from their buttons. The export layer, which renders the maps,
// registers itself here when the program starts; while a bake is null nothing is baked.

#include <string>
#include <vector>

class CNode;

// The map bake of a converter node (node, width, height, file; an empty file is asked of the user): the
// written file, empty when nothing was baked.
using TConversionBake = std::string (*)(CNode* pNode, int nWidth, int nHeight, const std::string& strPath);
extern TConversionBake g_pfnBakeConversionTextures;

// Renders branch-mesh nodes' export batches into texture maps of nWidth x nHeight pixels at a file the user
// chooses; the file name, empty when cancelled or nothing was written.
using TBakeBranchMeshTextures = std::string (*)(const std::vector<CNode*>& vNodes, int nWidth, int nHeight);

// The registered branch-mesh bake (null until the export layer registers it).
TBakeBranchMeshTextures& BranchMeshTextureBake();

// Renders a stitch's band (its export batches while it bakes) into texture maps of nWidth x nHeight pixels
// at a file the user chooses; the file name, empty when cancelled or nothing was written.
using TBakeStitchTextures = std::string (*)(CNode* pNode, int nWidth, int nHeight);

// The registered stitch bake (null until the export layer registers it).
TBakeStitchTextures& StitchTextureBake();
