/*
 * Merges a generator's collection ids into the caller's list, keeping existing entries in place;
 * searching again after each append also drops ids the generator repeats.
 */
#include "generators/common/NodeCollections.h"

#include "model/graph/Generator.h"

#include <algorithm>

void AppendGeneratorCollections(const CGenerator* pGenerator, std::vector<int32_t>& vCollections)
{
    if (pGenerator == nullptr)
        return;
    std::vector<int32_t> vOwn;
    pGenerator->GetCollectionIndices(vOwn);
    for (int32_t nCollection : vOwn)
        if (std::find(vCollections.begin(), vCollections.end(), nCollection) == vCollections.end())
            vCollections.push_back(nCollection);
}
