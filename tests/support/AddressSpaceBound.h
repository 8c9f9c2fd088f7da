#pragma once
#include <cstddef>
#include <functional>

// Runs fnWork in a forked child whose address space may grow by at most nHeadroomBytes beyond the
// size it had when forked, so that a test can see an allocation far larger than it should be without
// the machine having to grant it, and whatever memory earlier tests held. True when the child
// finished normally; false when it ran out of memory (an allocation failed), crashed, or the fork
// failed. Checks belong in the parent: the child's test results are not seen.
bool RunsWithinAddressSpace(std::size_t nHeadroomBytes, const std::function<void()>& fnWork);
