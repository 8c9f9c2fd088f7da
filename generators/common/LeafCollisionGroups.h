#pragma once
// The leaf-collision records of the leaf-like kinds: one item per leaf (a range of a skin's index list
// with its box, weight and owner) and the groups the collision pass keeps them in, one group per branch,
// in a map ordered by the branch's start point (x, then y, then z).

#include "eye/EyeMath.h"

#include <cstdint>
#include <map>
#include <vector>

class CNode;
struct SSkinVertex;

struct SLeafCollisionItem
{
    // Box of the positions of the leaf's indexed vertices.
    EyeBounds m_sBounds;
    // Position of the leaf's first index in the skin's triangle list (quad list with quads).
    int32_t m_nFirstIndex = 0;
    float m_fWeight = 0.0f;
    int16_t m_nPassValue = 0;
    // Largest extent of the box times the pivot threshold (0 for an invalid box).
    float m_fRadius = 0.0f;
    uint8_t m_bIgnoreSiblings = 0;
    // The leaf's parent node (read from the side record of its first indexed vertex).
    CNode* m_pOwner = nullptr;
    void* m_pPassPointer = nullptr;
    int32_t m_nIndexCount = 0;
    uint8_t m_bPassFlag = 0;
    uint8_t m_bKnockOutOthersOnly = 0;
    uint8_t m_bTakeParent = 0;
    float m_fPassStep = 0.1f;
    float m_fPassAmount = 0.0f;
    SSkinVertex* m_pVertices = nullptr;
    const uint32_t* m_pIndices = nullptr;
    uint8_t m_bQuads = 0;
    // The leaf does not collide with its own parent.
    uint8_t m_bIgnoreParent = 0;
};

// One leaf-collision group.
struct SBoundedMeshIndex
{
    SBoundedMeshIndex()
    {
        m_sBounds.SetEmpty();
        m_vItems.reserve(1024);
        m_vRecords.reserve(128);
    }

    EyeBounds m_sBounds;
    std::vector<SLeafCollisionItem> m_vItems;
    std::map<int32_t, int32_t> m_mapIds;
    std::vector<int32_t> m_vRecords;
};

// Keys of the group map: lexicographic order of x, y, z.
struct SLeafCollisionKeyLess
{
    bool operator()(const EyeVec3& a, const EyeVec3& b) const
    {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    }
};

using TLeafCollisionGroups = std::map<EyeVec3, SBoundedMeshIndex, SLeafCollisionKeyLess>;

// What the leaf-collision pass hands every leaf-like generator: its group map and whether the skins
// are first put back to their rest positions.
struct SLeafCollisionContext
{
    TLeafCollisionGroups m_mapGroups;
    bool m_bRestore = false;
};
