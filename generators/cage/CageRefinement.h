#pragma once
// The refinement objects a cage keeps between builds: OpenSubdiv's uniform Catmull-Clark refiner of
// the control mesh and the refined positions of every level (control points first).

#include <opensubdiv/far/topologyRefiner.h>

#include <memory>
#include <vector>

struct SCageRefinement
{
    std::unique_ptr<OpenSubdiv::Far::TopologyRefiner> m_pRefiner;
    // Three floats per vertex of every level, level 0 (the control points) first.
    std::vector<float> m_vPositions;
    // Nine values per face corner of the finest level (source position, control quad, u, v, four wind
    // values, side value), in face order.
    std::vector<float> m_vCornerValues;
};
