#pragma once
// Whether a node of a generator kind hands the geometry of a level to a collection of skins, and the
// levels of a kind that keeps level 0 as a member and the further levels in a list.

#include <cstdint>
#include <memory>
#include <vector>

class CNode;

// The level: 0 the node's own, 1.. the list's entries; null outside.
template <class TLevel>
TLevel* LevelAt(TLevel& rLevel0, const std::vector<std::unique_ptr<TLevel>>& vFurther, int32_t nLod)
{
    if (nLod == 0)
        return &rLevel0;
    if (nLod < 0 || static_cast<size_t>(nLod) > vFurther.size())
        return nullptr;
    return vFurther[static_cast<size_t>(nLod - 1)].get();
}

// Levels for nCount levels of detail: level 0 kept (and no longer removed), the further ones new.
template <class TLevel>
void ResetLevels(TLevel& rLevel0, std::vector<std::unique_ptr<TLevel>>& vFurther, int32_t nCount)
{
    vFurther.clear();
    for (int32_t i = 1; i < nCount; ++i)
        vFurther.push_back(std::make_unique<TLevel>());
    rLevel0.m_bRemoved = false;
}

// Never for a hidden, deleted, culled or rejected node; not while the node or its generator is hidden or
// isolated, unless bIncludeIsolated asks for those too.
bool CollectsLevelGeometry(CNode& rNode, bool bIncludeIsolated);
