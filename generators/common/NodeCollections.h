#pragma once
// The collections a node of a generator kind reports: its generator's ticked collections.

#include <cstdint>
#include <vector>

class CGenerator;

// Appends the ids of pGenerator's ticked collections that vCollections does not hold yet (nothing
// without a generator).
void AppendGeneratorCollections(const CGenerator* pGenerator, std::vector<int32_t>& vCollections);
