#pragma once
// The refinement objects a cage keeps between builds: OpenSubdiv's uniform Catmull-Clark refiner of
// the control mesh with what it was made from, and the refined positions of every level (control
// points first).

#include "eye/EyeMath.h"

#include <opensubdiv/far/topologyRefiner.h>

#include <cstdint>
#include <memory>
#include <vector>

// The values refined as face-varying data: u, v, the four wind values and the side value.
constexpr int c_nCageFaceVaryingValues = 7;
struct SCageFaceVaryingValues
{
    float m_af[c_nCageFaceVaryingValues];
    void Clear(void* = nullptr)
    {
        for (float& f : m_af)
            f = 0.0f;
    }
    void AddWithWeight(const SCageFaceVaryingValues& r, float w)
    {
        for (int k = 0; k < c_nCageFaceVaryingValues; ++k)
            m_af[k] += w * r.m_af[k];
    }
};

// One level's refinement as OpenSubdiv's primvar refiner runs it, written down sum by sum: each sum
// starts at zero and adds weight times value term by term in the refiner's order, so a replay gives the
// refiner's values to the bit, and its sums may run on any thread. A term reads the level before, or
// (c_uiCageMadeHere set) a value of the level being made by a sum of an earlier group.
constexpr uint32_t c_uiCageMadeHere = 0x80000000u;
struct SCageReplayTerm
{
    uint32_t m_uiFrom;
    float m_fWeight;
};
struct SCageLevelReplay
{
    // Per sum in the refiner's order: the value it makes, and where its terms start (one more at the end).
    std::vector<uint32_t> m_vTargets;
    std::vector<uint32_t> m_vStarts;
    std::vector<SCageReplayTerm> m_vTerms;
    // Group g's sums end at m_vGroupEnds[g]; a group reads only values of the groups before it.
    std::vector<uint32_t> m_vGroupEnds;
};

// One refined layout of the control mesh. A later build whose faces, shared face-varying values and
// level are the same (points moved, values changed in place) uses it again instead of refining the
// topology anew.
struct SCageTopology
{
    int m_nPoints = 0;
    int m_nLevel = 0;
    int m_nValues = 0;
    std::vector<int32_t> m_vFaces;
    std::vector<int32_t> m_vFaceQuads;
    std::vector<int> m_vValueIndices;
    std::unique_ptr<OpenSubdiv::Far::TopologyRefiner> m_pRefiner;
    // Per face of the finest level: its control quad, and its four corners as numbers of the finest
    // level's vertices, which follow those of the levels before in the buffer of every level's
    // vertices from m_uiFinestFirst on.
    std::vector<int32_t> m_vFinestQuads;
    std::vector<uint32_t> m_vFinestCorners;
    uint32_t m_uiFinestFirst = 0;
    uint32_t m_uiFinestVertices = 0;
    // The corners of each vertex of the finest level in corner order: those of vertex v are
    // m_vCornersByVertex[m_vVertexStarts[v]] up to the next vertex's start.
    std::vector<uint32_t> m_vVertexStarts;
    std::vector<uint32_t> m_vCornersByVertex;
    // The face-varying value of each corner of the finest level, four per face: the refiner's own list
    // when it keeps them so, else this copy.
    std::vector<int> m_vFinestValueCopy;
    const int* m_pFinestValues = nullptr;

    bool Matches(int nPoints, int nLevel, int nValues, const std::vector<int32_t>& vFaces,
                 const std::vector<int32_t>& vFaceQuads, const std::vector<int>& vValueIndices) const
    {
        return m_pRefiner != nullptr && m_nPoints == nPoints && m_nLevel == nLevel && m_nValues == nValues &&
               m_vFaces == vFaces && m_vFaceQuads == vFaceQuads && m_vValueIndices == vValueIndices;
    }
};

// The working buffers of the weld and of the output into the skins, kept between builds: a build of the
// same size finds them allocated and written over (every element a build reads it has written first).
struct SCageFrame
{
    EyeVec3 m_vNormal;
    EyeVec3 m_vBinormal;
};
struct SCageOutputBuffers
{
    std::vector<uint8_t> m_vFaceSkins;
    std::vector<uint32_t> m_vFaceSources;
    std::vector<SCageFrame> m_vFaceFrames;
    std::vector<uint32_t> m_vPositionStarts;
    std::vector<uint32_t> m_vCornersByPosition;
    std::vector<SCageFrame> m_avFrames[2];
    std::vector<uint32_t> m_vSourceFaces;
    std::vector<uint32_t> m_vFirstTwin;
    std::vector<uint32_t> m_vCornerVertex;
    // The weld's hash table: per slot its owner and the first point of its list; per point its cell
    // and the next point of its list.
    std::vector<int32_t> m_vWeldSlots;
    std::vector<int32_t> m_vWeldEntries;
    // The refined positions and the face-varying values of every level but the first of the refinement
    // before, for the next to write over.
    std::vector<float> m_vPositions;
    std::vector<std::vector<SCageFaceVaryingValues>> m_vLevelValues;
    // The written-down refinement of the positions [0] and of the face-varying values [1], level by
    // level (level 1 first), of the layout m_pReplayLayout names (none while it is null: then the
    // refiner runs itself), and per value the number of its sum while they are written down. The
    // first build that keeps a layout writes them down (m_pRecordedLayout names the layout it tried),
    // over the last layout's, in their storage.
    const SCageTopology* m_pReplayLayout = nullptr;
    const SCageTopology* m_pRecordedLayout = nullptr;
    std::vector<SCageLevelReplay> m_avReplays[2];
    std::vector<uint32_t> m_avSumOf[2];
};

struct SCageRefinement
{
    std::shared_ptr<const SCageTopology> m_pTopology;
    // Three floats per vertex of every level, level 0 (the control points) first.
    std::vector<float> m_vPositions;
    // The finest level's face-varying values; the layout names each corner's.
    std::vector<SCageFaceVaryingValues> m_vValues;
};
