#pragma once
// Checks that skin builders write every word of the vertices they make. While an allocation fill is
// set, every block the program takes through operator new comes filled with that byte; a model computed
// once with one fill and once with another then gives the same vertex words unless a builder leaves a
// word as the allocator gave it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CTreeModel;

// Fills every following operator new block with the byte nFill (0 to 255); -1 stops filling.
void SetAllocationFill(int nFill);

// One skin of a computed model: where it came from and the words of its vertices, each vertex followed
// by its side record (the reserved side-record word, which no one writes, as 0).
struct SVertexWordsSkin
{
    std::string m_strWhere; // generator and node kind, level of detail and skin number
    int32_t m_nNode = 0;
    std::vector<uint32_t> m_vWords;
};

// Every skin of every node of the model at every level of detail: the skins the node draws (hidden
// ones included) and the ones it answers for by number.
std::vector<SVertexWordsSkin> CollectVertexWords(CTreeModel& rModel);

// Total vertices of the skins.
std::size_t CountVertices(const std::vector<SVertexWordsSkin>& vSkins);

// The fields whose words differ between two collections of the same model, one line per kind of skin
// ("Branch (Branch) lod 0 skin 0: m_fNormalW m_uiPickIndex"); empty when every word agrees. Skins that
// do not pair up are reported as such.
std::string DescribeVertexWordDifferences(const std::vector<SVertexWordsSkin>& vFirst,
                                          const std::vector<SVertexWordsSkin>& vSecond);

// Every vertex position of the computed tree (x, y, z per vertex), skin by skin, the skins in a fixed
// order: two computes of the same tree give equal lists.
std::vector<std::pair<std::string, std::vector<float>>> CollectTreePositions(CTreeModel& rModel);
