#pragma once
// The world-building collection: every placed instance of a tree's proxies by name, and the box of its
// zones. CTreeModel::ExportWorldBuilding writes it as a text file for level editors.

#include "eye/EyeMath.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class CNode;

// One placed instance: position (0-2), the three rows of the node's orientation (3-5, 6-8, 9-11) and
// the node's size scale (12).
using SWorldBuildingRecord = std::array<float, 13>;
// Records by name; std::map orders the names byte by byte, a prefix before the longer name.
using TWorldBuildingMap = std::map<std::string, std::vector<SWorldBuildingRecord>>;

// Where an instance's name comes from. A source that asks for an asset the proxy does not have falls
// back to the generator name.
enum EWorldBuildingNameSource : int32_t
{
    eWorldNameMeshFile = 0, // the mesh asset's file, relative to the export folder
    eWorldNameMeshName = 1,
    eWorldNameMaterial = 2,
    eWorldNameGenerator = 3
};

struct SWorldBuildingData
{
    TWorldBuildingMap m_mapRecords;
    // Grown by the zones; starts empty.
    EyeBounds m_cBox;
};

// True when the node takes part in the collection: the model shows proxies (draw-flag bit 0x1000), the
// node is not culled, deleted, hidden or isolated away, its generator is not hidden and its position
// is valid.
bool IsCollectedForWorldBuilding(CNode& rNode);

// "{ min:" min point "\n" "  max:" max point " }\n", the points as Vec3ToString writes them.
std::string FormatBoundsText(const EyeBounds& cBox);
