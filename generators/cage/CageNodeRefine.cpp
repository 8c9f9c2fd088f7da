// The cage's smooth surface: uniform Catmull-Clark refinement of the validated control mesh through
// OpenSubdiv, and the output of the refined (or unrefined) faces into the skins of the sources they came
// from. Normals and binormals are summed over the whole surface before it is cut, so shading runs on
// across the joints between sources; the per-corner values are interpolated inside their own quad only.

#include "generators/cage/CageNode.h"

#include "eye/EyeSysApp.h"
#include "generators/cage/CageRefinement.h"
#include "model/geometry/ComputeBudget.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace
{
// A corner without a face-varying value number of its own.
constexpr uint32_t c_uiNoValueId = 0xFFFFFFFFu;

// What one face of the finest level takes while it is refined and written: the positions of every
// level, its face-varying values, its corner values, its share of the output skins and of the recorded
// refinement sums a kept layout replays (about 100 bytes).
constexpr std::size_t c_uiBytesPerRefinedFace = 1664;

struct SPoint
{
    float m_af[3];
    void Clear(void* = nullptr) { m_af[0] = m_af[1] = m_af[2] = 0.0f; }
    void AddWithWeight(const SPoint& r, float w)
    {
        m_af[0] += w * r.m_af[0];
        m_af[1] += w * r.m_af[1];
        m_af[2] += w * r.m_af[2];
    }
};

// N words of a record in an array of records, refined on their own with the same sums word for word
// as the whole record takes.
template <int N> struct SLaneValues
{
    float m_af[N];
    void Clear(void* = nullptr)
    {
        for (float& f : m_af)
            f = 0.0f;
    }
    void AddWithWeight(const SLaneValues& r, float w)
    {
        for (int k = 0; k < N; ++k)
            m_af[k] += w * r.m_af[k];
    }
};
template <int N> struct SLanes
{
    float* m_p;
    size_t m_nStride;
    SLaneValues<N>& operator[](int i) const
    {
        return *reinterpret_cast<SLaneValues<N>*>(m_p + m_nStride * static_cast<size_t>(i));
    }
};

using SFaceVaryingValues = SCageFaceVaryingValues;
constexpr int c_nFaceVaryingValues = c_nCageFaceVaryingValues;

inline EyeVec3 Unit(const EyeVec3& v)
{
    const float f = v.Dot(v);
    return f != 0.0f ? v / std::sqrt(f) : v;
}

// What tells apart the output vertices of the corners at one position: source, skin index and the
// values the vertex takes from its corner (u, v, side value, the four wind values it writes), compared
// word for word.
struct SCornerVertexKey
{
    uint32_t m_uiSource;
    uint32_t m_uiSkin;
    float m_afValues[7];
    bool operator==(const SCornerVertexKey& r) const
    {
        return m_uiSource == r.m_uiSource && m_uiSkin == r.m_uiSkin &&
               std::memcmp(m_afValues, r.m_afValues, sizeof(m_afValues)) == 0;
    }
};

// Writes down one level's sums as the primvar refiner makes them (see SCageLevelReplay): the refiner
// is handed stand-ins for its source and destination values that note each Clear and AddWithWeight.
// A sum begun twice, or a term that reads a value of the level not made before it, cannot be replayed.
class CLevelRecorder
{
  public:
    // Into r, with vSumOf for the sum of each value (both written over, their storage kept).
    CLevelRecorder(SCageLevelReplay& r, std::vector<uint32_t>& vSumOf, size_t nTargets, size_t nTermsExpected)
        : m_r(r), m_vSumOf(vSumOf)
    {
        m_vSumOf.assign(nTargets, c_uiNoSum);
        m_r.m_vTargets.clear();
        m_r.m_vStarts.clear();
        m_r.m_vTerms.clear();
        m_r.m_vGroupEnds.clear();
        m_r.m_vTargets.reserve(nTargets);
        m_r.m_vStarts.reserve(nTargets + 1);
        m_r.m_vTerms.reserve(nTermsExpected);
    }
    void Begin(uint32_t uiTarget)
    {
        if (uiTarget >= m_vSumOf.size() || m_vSumOf[uiTarget] != c_uiNoSum)
        {
            m_bBroken = true;
            return;
        }
        m_vSumOf[uiTarget] = static_cast<uint32_t>(m_r.m_vTargets.size());
        m_r.m_vTargets.push_back(uiTarget);
        m_r.m_vStarts.push_back(static_cast<uint32_t>(m_r.m_vTerms.size()));
    }
    void Add(uint32_t uiTarget, uint32_t uiFrom, float fWeight)
    {
        if (m_r.m_vTargets.empty() || m_r.m_vTargets.back() != uiTarget)
        {
            m_bBroken = true;
            return;
        }
        if ((uiFrom & c_uiCageMadeHere) != 0)
        {
            const uint32_t uiMade = uiFrom & ~c_uiCageMadeHere;
            if (uiMade >= m_vSumOf.size() || m_vSumOf[uiMade] == c_uiNoSum || uiMade == uiTarget)
            {
                m_bBroken = true;
                return;
            }
        }
        m_r.m_vTerms.push_back({uiFrom, fWeight});
    }
    // The sums in the refiner's order, cut into groups where a sum reads a value its own group makes
    // (with Catmull-Clark: the face points, then the edge and vertex points that read them).
    bool Finish()
    {
        if (m_bBroken || m_r.m_vTerms.size() >= c_uiCageMadeHere)
            return false;
        const size_t nSums = m_r.m_vTargets.size();
        m_r.m_vStarts.push_back(static_cast<uint32_t>(m_r.m_vTerms.size()));
        uint32_t uiGroupStart = 0;
        for (size_t k = 0; k < nSums; ++k)
            for (uint32_t t = m_r.m_vStarts[k]; t < m_r.m_vStarts[k + 1]; ++t)
                if ((m_r.m_vTerms[t].m_uiFrom & c_uiCageMadeHere) != 0 &&
                    m_vSumOf[m_r.m_vTerms[t].m_uiFrom & ~c_uiCageMadeHere] >= uiGroupStart)
                {
                    m_r.m_vGroupEnds.push_back(static_cast<uint32_t>(k));
                    uiGroupStart = static_cast<uint32_t>(k);
                    break;
                }
        if (nSums > 0)
            m_r.m_vGroupEnds.push_back(static_cast<uint32_t>(nSums));
        return true;
    }

  private:
    static constexpr uint32_t c_uiNoSum = 0xFFFFFFFFu;
    SCageLevelReplay& m_r;
    std::vector<uint32_t>& m_vSumOf;
    bool m_bBroken = false;
};
// The stand-ins: each Clear and AddWithWeight is noted and carried out on values of N floats with the
// refiner's own arithmetic (so recording and refining are one pass).
template <int N> struct SRecordedSource
{
    uint32_t m_ui;
    const float* m_p;
};
template <int N> struct SRecordedTarget
{
    CLevelRecorder* m_pRecorder;
    uint32_t m_ui;
    float* m_p;
    void Clear(void* = nullptr) const
    {
        m_pRecorder->Begin(m_ui);
        for (int j = 0; j < N; ++j)
            m_p[j] = 0.0f;
    }
    void AddWithWeight(const SRecordedSource<N>& r, float fWeight) const
    {
        m_pRecorder->Add(m_ui, r.m_ui, fWeight);
        for (int j = 0; j < N; ++j)
            m_p[j] += fWeight * r.m_p[j];
    }
    void AddWithWeight(const SRecordedTarget& r, float fWeight) const
    {
        m_pRecorder->Add(m_ui, r.m_ui | c_uiCageMadeHere, fWeight);
        for (int j = 0; j < N; ++j)
            m_p[j] += fWeight * r.m_p[j];
    }
};
template <int N> struct SRecordedSources
{
    const float* m_p;
    SRecordedSource<N> operator[](int i) const
    {
        return {static_cast<uint32_t>(i), m_p + N * static_cast<size_t>(i)};
    }
};
template <int N> struct SRecordedTargets
{
    CLevelRecorder* m_pRecorder;
    float* m_p;
    SRecordedTarget<N> operator[](int i) const
    {
        return {m_pRecorder, static_cast<uint32_t>(i), m_p + N * static_cast<size_t>(i)};
    }
};

// Sums nBegin up to nEnd of a replay on values of N floats: the refiner's own arithmetic, term by term.
template <int N>
void ReplaySums(const SCageLevelReplay& r, size_t nBegin, size_t nEnd, const float* pFrom, float* pTo)
{
    const SCageReplayTerm* pTerms = r.m_vTerms.data();
    for (size_t k = nBegin; k < nEnd; ++k)
    {
        float af[N];
        for (int j = 0; j < N; ++j)
            af[j] = 0.0f;
        for (uint32_t t = r.m_vStarts[k]; t < r.m_vStarts[k + 1]; ++t)
        {
            const uint32_t uiFrom = pTerms[t].m_uiFrom;
            const float* q = ((uiFrom & c_uiCageMadeHere) != 0 ? pTo : pFrom) +
                             N * static_cast<size_t>(uiFrom & ~c_uiCageMadeHere);
            const float w = pTerms[t].m_fWeight;
            for (int j = 0; j < N; ++j)
                af[j] += w * q[j];
        }
        float* p = pTo + N * static_cast<size_t>(r.m_vTargets[k]);
        for (int j = 0; j < N; ++j)
            p[j] = af[j];
    }
}

// The corners of each point in corner order (a counting sort by point): those of point p are
// vByPoint[vStarts[p]] up to vByPoint[vStarts[p + 1]].
template <class TIndex>
void SortCornersByPoint(const TIndex* pCorners, size_t nCorners, size_t nPoints,
                        std::vector<uint32_t>& vStarts, std::vector<uint32_t>& vByPoint)
{
    vStarts.assign(nPoints + 1, 0);
    for (size_t k = 0; k < nCorners; ++k)
        ++vStarts[static_cast<size_t>(pCorners[k]) + 1];
    for (size_t p = 0; p < nPoints; ++p)
        vStarts[p + 1] += vStarts[p];
    vByPoint.resize(nCorners);
    // Each start moves on to the next point's while its corners are placed, then all go back one.
    for (size_t k = 0; k < nCorners; ++k)
        vByPoint[vStarts[static_cast<size_t>(pCorners[k])]++] = static_cast<uint32_t>(k);
    for (size_t p = nPoints; p > 0; --p)
        vStarts[p] = vStarts[p - 1];
    vStarts[0] = 0;
}
} // namespace

int32_t CCageNode::BoundLevelByBudget(int32_t nLevel)
{
    const std::size_t nQuads = m_vQuadCorners.size() / 4;
    SComputeBudget* pBudget = m_pGenerator != nullptr ? &m_pGenerator->m_sComputeBudget : nullptr;
    // An empty control mesh has nothing to refine (and OpenSubdiv takes no mesh without faces).
    if (nQuads == 0)
        return 0;
    if (pBudget == nullptr)
        return nLevel;
    const std::size_t uiReserved = pBudget->m_uiReserved.load(std::memory_order_relaxed);
    const std::size_t uiFree = pBudget->m_uiLimit > uiReserved ? pBudget->m_uiLimit - uiReserved : 0;
    int32_t nFit = 0;
    std::size_t uiBytes = 0;
    for (int32_t L = 1; L <= nLevel; ++L)
    {
        // Four faces per face and level; a count past the free bytes ends the search.
        const double dBytes = double(nQuads) * std::pow(4.0, L) * double(c_uiBytesPerRefinedFace);
        if (dBytes > double(uiFree))
            break;
        nFit = L;
        uiBytes = static_cast<std::size_t>(dBytes);
    }
    // Said once while the same level stays bounded to the same level, not on every pass.
    const bool bBounded = nFit < nLevel;
    if (bBounded && (nLevel != m_nBoundLevel || nFit != m_nBoundFit))
        EyePrintf(g_pSysApp,
                  "<warning>Cage '%s': \"Subdivision:Level\" %d would take more memory than its generator "
                  "may use in one compute (%.1f MB); the surface is refined to level %d.\n",
                  GetName().c_str(), nLevel, double(pBudget->m_uiLimit) / double(1 << 20), nFit);
    m_nBoundLevel = bBounded ? nLevel : -1;
    m_nBoundFit = bBounded ? nFit : -1;
    if (nFit > 0)
        pBudget->Reserve(uiBytes);
    return nFit;
}

void CCageNode::RefineControlMesh(const std::vector<int32_t>& vFaces, const std::vector<int32_t>& vFaceQuads,
                                  int32_t nLevel)
{
    using namespace OpenSubdiv;
    m_pRefinement = std::make_unique<SCageRefinement>();
    SCageRefinement& rRefinement = *m_pRefinement;
    const int nFaces = static_cast<int>(vFaceQuads.size());
    const int nPoints = static_cast<int>(m_vControlPoints.size());
    const size_t nCorners = vFaces.size();

    // Level 0's face-varying values per corner: u, v, the four wind values and the side value.
    std::vector<SFaceVaryingValues> vCornerValues(nCorners);
    // This and the values' numbers below are light work per item: over the threads only when there are
    // many items.
#pragma omp parallel for schedule(static) if (nFaces >= c_nMinParallelSkinItems)
    for (int f = 0; f < nFaces; ++f)
    {
        const SCageQuad& rQuad = *m_vQuadRecords[static_cast<size_t>(vFaceQuads[static_cast<size_t>(f)])];
        for (int c = 0; c < 4; ++c)
        {
            const SCageCorner& rCorner = rQuad.m_aCorners[c];
            float* v = vCornerValues[static_cast<size_t>(4 * f + c)].m_af;
            v[0] = rCorner.m_vTexCoords.x;
            v[1] = rCorner.m_vTexCoords.y;
            std::copy(std::begin(rCorner.m_afWind), std::end(rCorner.m_afWind), v + 2);
            v[6] = rCorner.m_fSide;
        }
    }
    // The corners of a control point that carry the same values share one face-varying value, so
    // values run on across the quads where they are continuous. Every value is interpolated linearly,
    // so a shared value refines exactly as the copies of it would: each face's values still stay inside
    // the face. The face of a refined face, and with it its source and control quad, comes from the
    // refinement's own parentage.
    std::vector<int> vValueIndices(nCorners);
    std::vector<SFaceVaryingValues> vValues;
    vValues.reserve(nCorners);
    {
        std::vector<uint32_t> vStarts, vByPoint;
        SortCornersByPoint(vFaces.data(), nCorners, static_cast<size_t>(nPoints), vStarts, vByPoint);
        // Each corner's first corner at its point with the same values, then numbers in corner order.
        std::vector<uint32_t> vFirst(nCorners);
#pragma omp parallel for schedule(static) if (nPoints >= c_nMinParallelSkinItems)
        for (int64_t n = 0; n < static_cast<int64_t>(nPoints); ++n)
        {
            const size_t p = static_cast<size_t>(n);
            for (uint32_t a = vStarts[p]; a < vStarts[p + 1]; ++a)
            {
                const uint32_t k = vByPoint[a];
                vFirst[k] = k;
                for (uint32_t b = vStarts[p]; b < a; ++b)
                {
                    const uint32_t j = vByPoint[b];
                    if (vFirst[j] == j &&
                        std::memcmp(&vCornerValues[j], &vCornerValues[k], sizeof(SFaceVaryingValues)) == 0)
                    {
                        vFirst[k] = j;
                        break;
                    }
                }
            }
        }
        for (size_t k = 0; k < nCorners; ++k)
            if (vFirst[k] == k)
            {
                vValueIndices[k] = static_cast<int>(vValues.size());
                vValues.push_back(vCornerValues[k]);
            }
            else
                vValueIndices[k] = vValueIndices[vFirst[k]];
    }

    // The refined layout: the last build's when nothing it was made from changed, else a new one.
    const int nValues = static_cast<int>(vValues.size());
    // The layout this build makes, when it makes one.
    const SCageTopology* pFresh = nullptr;
    if (m_pTopology == nullptr ||
        !m_pTopology->Matches(nPoints, nLevel, nValues, vFaces, vFaceQuads, vValueIndices))
    {
        // The written-down sums belong to the layout that goes (a new one may take its address).
        if (m_pOutputBuffers != nullptr)
            m_pOutputBuffers->m_pReplayLayout = m_pOutputBuffers->m_pRecordedLayout = nullptr;
        m_pTopology.reset();
        auto pTopology = std::make_shared<SCageTopology>();
        pTopology->m_nPoints = nPoints;
        pTopology->m_nLevel = nLevel;
        pTopology->m_nValues = nValues;
        pTopology->m_vFaces = vFaces;
        pTopology->m_vFaceQuads = vFaceQuads;
        pTopology->m_vValueIndices = vValueIndices;

        std::vector<int> vVertsPerFace(static_cast<size_t>(nFaces), 4);
        Far::TopologyDescriptor::FVarChannel sChannel;
        sChannel.numValues = nValues;
        sChannel.valueIndices = vValueIndices.data();
        Far::TopologyDescriptor sDescriptor;
        sDescriptor.numVertices = nPoints;
        sDescriptor.numFaces = nFaces;
        sDescriptor.numVertsPerFace = vVertsPerFace.data();
        sDescriptor.vertIndicesPerFace = vFaces.data();
        sDescriptor.numFVarChannels = 1;
        sDescriptor.fvarChannels = &sChannel;

        Sdc::Options sOptions;
        sOptions.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
        sOptions.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_ALL);
        using TFactory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
        pTopology->m_pRefiner.reset(
            TFactory::Create(sDescriptor, TFactory::Options(Sdc::SCHEME_CATMARK, sOptions)));
        if (pTopology->m_pRefiner == nullptr)
            throw std::runtime_error("subdivision topology refused");
        Far::TopologyRefiner& rNew = *pTopology->m_pRefiner;
        Far::TopologyRefiner::UniformOptions sUniform(nLevel);
        sUniform.fullTopologyInLastLevel = false;
        rNew.RefineUniform(sUniform);

        // Each face's control quad, level by level.
        std::vector<int32_t> vQuadOfFace(vFaceQuads.begin(), vFaceQuads.end());
        std::vector<int32_t> vQuadOfChild;
        for (int L = 1; L <= nLevel; ++L)
        {
            const Far::TopologyLevel& rParent = rNew.GetLevel(L - 1);
            vQuadOfChild.assign(static_cast<size_t>(rNew.GetLevel(L).GetNumFaces()), -1);
            const int nParents = rParent.GetNumFaces();
#pragma omp parallel for schedule(static) if (nParents >= c_nMinParallelSkinItems)
            for (int f = 0; f < nParents; ++f)
                for (const int nChild : rParent.GetFaceChildFaces(f))
                    vQuadOfChild[static_cast<size_t>(nChild)] = vQuadOfFace[static_cast<size_t>(f)];
            vQuadOfFace.swap(vQuadOfChild);
        }
        pTopology->m_vFinestQuads = std::move(vQuadOfFace);

        // The finest level's vertices follow those of the levels before.
        uint32_t uiFirst = 0;
        for (int L = 0; L < nLevel; ++L)
            uiFirst += static_cast<uint32_t>(rNew.GetLevel(L).GetNumVertices());
        const Far::TopologyLevel& rLast = rNew.GetLevel(nLevel);
        pTopology->m_uiFinestFirst = uiFirst;
        pTopology->m_uiFinestVertices = static_cast<uint32_t>(rLast.GetNumVertices());
        const int nLastFaces = rLast.GetNumFaces();
        std::vector<uint32_t>& vCorners = pTopology->m_vFinestCorners;
        vCorners.assign(4 * static_cast<size_t>(nLastFaces), 0);
#pragma omp parallel for schedule(static) if (nLastFaces >= c_nMinParallelSkinItems)
        for (int f = 0; f < nLastFaces; ++f)
        {
            const Far::ConstIndexArray aVertices = rLast.GetFaceVertices(f);
            for (int c = 0; c < 4 && c < aVertices.size(); ++c)
                vCorners[4 * static_cast<size_t>(f) + static_cast<size_t>(c)] =
                    static_cast<uint32_t>(aVertices[c]);
        }
        SortCornersByPoint(vCorners.data(), vCorners.size(), pTopology->m_uiFinestVertices,
                           pTopology->m_vVertexStarts, pTopology->m_vCornersByVertex);
        // The refiner lists the face-varying values of a level of quads four a face, one face after
        // the other; should it not, they are copied so.
        bool bPacked = nLastFaces > 0;
        if (bPacked)
        {
            const int* pFirst = rLast.GetFaceFVarValues(0, 0).begin();
            const Far::ConstIndexArray aLast = rLast.GetFaceFVarValues(nLastFaces - 1, 0);
            bPacked =
                aLast.size() == 4 && aLast.begin() == pFirst + 4 * (static_cast<size_t>(nLastFaces) - 1);
            for (int f = 0; f < nLastFaces && bPacked; f += std::max(1, nLastFaces / 64))
                bPacked = rLast.GetFaceFVarValues(f, 0).begin() == pFirst + 4 * static_cast<size_t>(f) &&
                          rLast.GetFaceFVarValues(f, 0).size() == 4;
        }
        if (bPacked)
            pTopology->m_pFinestValues = rLast.GetFaceFVarValues(0, 0).begin();
        else
        {
            std::vector<int>& vCopy = pTopology->m_vFinestValueCopy;
            vCopy.assign(4 * static_cast<size_t>(nLastFaces), -1);
            for (int f = 0; f < nLastFaces; ++f)
            {
                const Far::ConstIndexArray aValues = rLast.GetFaceFVarValues(f, 0);
                for (int c = 0; c < 4 && c < aValues.size(); ++c)
                    vCopy[4 * static_cast<size_t>(f) + static_cast<size_t>(c)] = aValues[c];
            }
            pTopology->m_pFinestValues = vCopy.data();
        }
        pFresh = pTopology.get();
        m_pTopology = std::move(pTopology);
    }
    rRefinement.m_pTopology = m_pTopology;
    const Far::TopologyRefiner& rRefiner = *m_pTopology->m_pRefiner;

    // Positions of every level, the control points first, written over the last refinement's: every
    // one is written below.
    if (m_pOutputBuffers == nullptr)
        m_pOutputBuffers = std::make_unique<SCageOutputBuffers>();
    rRefinement.m_vPositions.swap(m_pOutputBuffers->m_vPositions);
    rRefinement.m_vPositions.resize(3 * static_cast<size_t>(rRefiner.GetNumVerticesTotal()));
    SPoint* pPoints = reinterpret_cast<SPoint*>(rRefinement.m_vPositions.data());
#pragma omp parallel for schedule(static) if (nPoints >= c_nMinParallelSkinItems)
    for (int i = 0; i < nPoints; ++i)
    {
        const EyeVec3& P = m_vControlPoints[static_cast<size_t>(i)];
        pPoints[i].m_af[0] = P.x;
        pPoints[i].m_af[1] = P.y;
        pPoints[i].m_af[2] = P.z;
    }
    const int nFinestFaces = rRefiner.GetLevel(nLevel).GetNumFaces();
    const int nMostThreads = omp_get_max_threads();
    // The positions and the face-varying values refine side by side: both only read the refiner, and
    // every buffer is made before.
    const Far::PrimvarRefiner cPrimvar(rRefiner);
    // The values of the levels after the first likewise (the refiner writes every value of a level).
    std::vector<std::vector<SFaceVaryingValues>>& vLevelValues = m_pOutputBuffers->m_vLevelValues;
    if (vLevelValues.size() != static_cast<size_t>(nLevel) + 1)
    {
        // The finest level's buffer stays the finest.
        std::vector<SFaceVaryingValues> vFinest;
        if (!vLevelValues.empty())
            vFinest.swap(vLevelValues.back());
        vLevelValues.resize(static_cast<size_t>(nLevel) + 1);
        vLevelValues.back().swap(vFinest);
    }
    vLevelValues[0].swap(vValues);
    for (int L = 1; L <= nLevel; ++L)
        vLevelValues[static_cast<size_t>(L)].resize(
            static_cast<size_t>(rRefiner.GetLevel(L).GetNumFVarValues(0)));
    // The positions and the face-varying values refine side by side, the values in groups of a few
    // words each: every group takes the same sums word for word as the whole record would, so the split
    // changes no bit. All only read the refiner, and every buffer is made before.
    auto RefineValues = [&](auto sLanes, int nFirst)
    {
        using TLanes = decltype(sLanes);
        for (int L = 1; L <= nLevel; ++L)
        {
            const TLanes sFrom{vLevelValues[static_cast<size_t>(L) - 1].data()->m_af + nFirst,
                               c_nFaceVaryingValues};
            TLanes sTo{vLevelValues[static_cast<size_t>(L)].data()->m_af + nFirst, c_nFaceVaryingValues};
            cPrimvar.InterpolateFaceVarying(L, sFrom, sTo, 0);
        }
    };
    const bool bSideBySide = nFinestFaces >= c_nMinParallelSkinItems && nMostThreads > 1;
    SCageOutputBuffers& rBuffers = *m_pOutputBuffers;
    const std::vector<SCageLevelReplay>& vPositionReplays = rBuffers.m_avReplays[0];
    const std::vector<SCageLevelReplay>& vValueReplays = rBuffers.m_avReplays[1];
    // Where each level's positions start.
    std::vector<size_t> vFirstVertex(static_cast<size_t>(nLevel) + 1, 0);
    for (int L = 1; L <= nLevel; ++L)
        vFirstVertex[static_cast<size_t>(L)] = vFirstVertex[static_cast<size_t>(L) - 1] +
                                               static_cast<size_t>(rRefiner.GetLevel(L - 1).GetNumVertices());
    if (pFresh == nullptr && rBuffers.m_pRecordedLayout != m_pTopology.get())
    {
        // The first build that keeps a layout: the refiner refines positions and values side by side
        // through the stand-ins, which write its sums down for the builds after (a new layout that
        // may not be kept is refined plainly below).
        rBuffers.m_pRecordedLayout = m_pTopology.get();
        bool abWritten[2] = {true, true};
        std::atomic<bool> bRecordFailed{false};
#pragma omp parallel for schedule(static, 1) num_threads(2) if (bSideBySide)
        for (int nKind = 0; nKind < 2; ++nKind)
            try
            {
                std::vector<SCageLevelReplay>& vReplays = rBuffers.m_avReplays[nKind];
                vReplays.resize(static_cast<size_t>(nLevel));
                for (int L = 1; L <= nLevel; ++L)
                {
                    const size_t l = static_cast<size_t>(L);
                    const Far::TopologyLevel& rLevel = rRefiner.GetLevel(L);
                    const size_t nTargets = static_cast<size_t>(nKind == 0 ? rLevel.GetNumVertices()
                                                                           : rLevel.GetNumFVarValues(0));
                    CLevelRecorder cRecorder(vReplays[l - 1], rBuffers.m_avSumOf[nKind], nTargets,
                                             (nKind == 0 ? 6 : 3) * nTargets);
                    if (nKind == 0)
                    {
                        float* pLevels = rRefinement.m_vPositions.data();
                        const SRecordedSources<3> sFrom{pLevels + 3 * vFirstVertex[l - 1]};
                        SRecordedTargets<3> sTo{&cRecorder, pLevels + 3 * vFirstVertex[l]};
                        cPrimvar.Interpolate(L, sFrom, sTo);
                    }
                    else
                    {
                        const SRecordedSources<c_nFaceVaryingValues> sFrom{vLevelValues[l - 1].data()->m_af};
                        SRecordedTargets<c_nFaceVaryingValues> sTo{&cRecorder, vLevelValues[l].data()->m_af};
                        cPrimvar.InterpolateFaceVarying(L, sFrom, sTo, 0);
                    }
                    if (!cRecorder.Finish())
                        abWritten[nKind] = false;
                }
            }
            catch (const std::exception&)
            {
                bRecordFailed.store(true);
            }
        if (bRecordFailed.load())
            throw std::bad_alloc();
        if (abWritten[0] && abWritten[1])
            rBuffers.m_pReplayLayout = m_pTopology.get();
        rRefinement.m_vValues.swap(vLevelValues[static_cast<size_t>(nLevel)]);
        return;
    }
    if (rBuffers.m_pReplayLayout == m_pTopology.get() &&
        vPositionReplays.size() == static_cast<size_t>(nLevel) &&
        vValueReplays.size() == static_cast<size_t>(nLevel))
    {
        // The written-down sums of each level over all the threads, group after group: positions and
        // values together, a level once the one before is whole.
        constexpr size_t c_nSumsPerChunk = 1024;
#pragma omp parallel if (bSideBySide)
        for (int L = 1; L <= nLevel; ++L)
        {
            const size_t l = static_cast<size_t>(L);
            const SCageLevelReplay& rPositions = vPositionReplays[l - 1];
            const SCageLevelReplay& rValues = vValueReplays[l - 1];
            const float* pPositionsFrom = rRefinement.m_vPositions.data() + 3 * vFirstVertex[l - 1];
            float* pPositionsTo = rRefinement.m_vPositions.data() + 3 * vFirstVertex[l];
            const float* pValuesFrom = vLevelValues[l - 1].data()->m_af;
            float* pValuesTo = vLevelValues[l].data()->m_af;
            const size_t nGroups = std::max(rPositions.m_vGroupEnds.size(), rValues.m_vGroupEnds.size());
            for (size_t g = 0; g < nGroups; ++g)
            {
                // Group g's sums of a replay (none past its last group), in chunks.
                auto Group = [g](const SCageLevelReplay& r, size_t& rBegin, size_t& rEnd)
                {
                    const size_t nGroupCount = r.m_vGroupEnds.size();
                    rBegin = g == 0 || nGroupCount == 0 ? 0 : r.m_vGroupEnds[std::min(g, nGroupCount) - 1];
                    rEnd = g < nGroupCount ? r.m_vGroupEnds[g] : rBegin;
                    return static_cast<int64_t>((rEnd - rBegin + c_nSumsPerChunk - 1) / c_nSumsPerChunk);
                };
                size_t nPositionBegin = 0, nPositionEnd = 0, nValueBegin = 0, nValueEnd = 0;
                const int64_t nPositionChunks = Group(rPositions, nPositionBegin, nPositionEnd);
                const int64_t nValueChunks = Group(rValues, nValueBegin, nValueEnd);
#pragma omp for schedule(dynamic, 1)
                for (int64_t n = 0; n < nPositionChunks + nValueChunks; ++n)
                {
                    if (n < nPositionChunks)
                    {
                        const size_t nBegin = nPositionBegin + static_cast<size_t>(n) * c_nSumsPerChunk;
                        ReplaySums<3>(rPositions, nBegin, std::min(nPositionEnd, nBegin + c_nSumsPerChunk),
                                      pPositionsFrom, pPositionsTo);
                    }
                    else
                    {
                        const size_t nBegin =
                            nValueBegin + static_cast<size_t>(n - nPositionChunks) * c_nSumsPerChunk;
                        ReplaySums<c_nFaceVaryingValues>(rValues, nBegin,
                                                         std::min(nValueEnd, nBegin + c_nSumsPerChunk),
                                                         pValuesFrom, pValuesTo);
                    }
                }
            }
        }
        rRefinement.m_vValues.swap(vLevelValues[static_cast<size_t>(nLevel)]);
        return;
    }
    const int nTasks = bSideBySide ? std::min(nMostThreads, 3) : 1;
#pragma omp parallel for schedule(dynamic, 1) num_threads(nTasks) if (bSideBySide)
    for (int t = 0; t < nTasks; ++t)
    {
        if (t == 0)
        {
            SPoint* pSource = pPoints;
            for (int L = 1; L <= nLevel; ++L)
            {
                SPoint* pDestination = pSource + rRefiner.GetLevel(L - 1).GetNumVertices();
                cPrimvar.Interpolate(L, pSource, pDestination);
                pSource = pDestination;
            }
        }
        if (nTasks == 1 || (nTasks == 2 && t == 1))
            RefineValues(SLanes<c_nFaceVaryingValues>{nullptr, 0}, 0);
        else if (nTasks == 3 && t == 1)
            RefineValues(SLanes<3>{nullptr, 0}, 0);
        else if (nTasks == 3 && t == 2)
            RefineValues(SLanes<4>{nullptr, 0}, 3);
    }
    rRefinement.m_vValues.swap(vLevelValues[static_cast<size_t>(nLevel)]);
}

void CCageNode::WriteRefinedSkins()
{
    if (m_pRefinement == nullptr || m_pRefinement->m_pTopology == nullptr)
        return;
    const SCageTopology& rTopology = *m_pRefinement->m_pTopology;
    WriteSourceSkins(m_pRefinement->m_vPositions.data() + 3 * static_cast<size_t>(rTopology.m_uiFinestFirst),
                     rTopology.m_uiFinestVertices, rTopology.m_vFinestCorners,
                     rTopology.m_vFinestQuads.data(),
                     m_pRefinement->m_vValues.empty() ? nullptr : m_pRefinement->m_vValues[0].m_af,
                     rTopology.m_pFinestValues, true, rTopology.m_vVertexStarts.data(),
                     rTopology.m_vCornersByVertex.data());
}

void CCageNode::WriteCageSkins()
{
    // Quads with a corner that is no point are left out: they have nothing to draw.
    const size_t nQuads = std::min(m_vQuadCorners.size() / 4, m_vQuadRecords.size());
    std::vector<uint32_t> vQuads;
    vQuads.reserve(4 * nQuads);
    std::vector<int32_t> vFaceQuads;
    vFaceQuads.reserve(nQuads);
    std::vector<float> vValues;
    vValues.reserve(c_nFaceVaryingValues * 4 * nQuads);
    for (size_t q = 0; q < nQuads; ++q)
    {
        const int32_t* n = &m_vQuadCorners[4 * q];
        if (std::any_of(n, n + 4, [](int32_t i) { return i < 0; }))
            continue;
        const SCageQuad& rQuad = *m_vQuadRecords[q];
        vFaceQuads.push_back(static_cast<int32_t>(q));
        for (int c = 0; c < 4; ++c)
        {
            vQuads.push_back(static_cast<uint32_t>(n[c]));
            const SCageCorner& rCorner = rQuad.m_aCorners[c];
            vValues.push_back(rCorner.m_vTexCoords.x);
            vValues.push_back(rCorner.m_vTexCoords.y);
            vValues.insert(vValues.end(), std::begin(rCorner.m_afWind), std::end(rCorner.m_afWind));
            vValues.push_back(rCorner.m_fSide);
        }
    }
    // Every corner has values of its own.
    std::vector<int> vCornerValues(vQuads.size());
    for (size_t k = 0; k < vCornerValues.size(); ++k)
        vCornerValues[k] = static_cast<int>(k);
    static_assert(sizeof(EyeVec3) == 3 * sizeof(float));
    WriteSourceSkins(m_vControlPoints.empty() ? nullptr : &m_vControlPoints[0].x, m_vControlPoints.size(),
                     vQuads, vFaceQuads.data(), vValues.data(), vCornerValues.data(), false);
}

void CCageNode::WriteSourceSkins(const float* pPositions, size_t nPositions,
                                 const std::vector<uint32_t>& vQuadIndices, const int32_t* pFaceQuads,
                                 const float* pValues, const int* pCornerValues, bool bSharedValues,
                                 const uint32_t* pPositionStarts, const uint32_t* pCornersByPosition)
{
    const size_t nFaces = vQuadIndices.size() / 4;
    const size_t nQuads = m_vQuadRecords.size();
    auto Position = [pPositions](uint32_t i) {
        return EyeVec3(pPositions[3 * size_t(i)], pPositions[3 * size_t(i) + 1],
                       pPositions[3 * size_t(i) + 2]);
    };
    // u, v, the four wind values and the side value of a corner.
    auto Values = [pValues, pCornerValues](size_t nCorner)
    { return pValues + c_nFaceVaryingValues * static_cast<size_t>(pCornerValues[nCorner]); };
    if (m_pOutputBuffers == nullptr)
        m_pOutputBuffers = std::make_unique<SCageOutputBuffers>();
    SCageOutputBuffers& rBuffers = *m_pOutputBuffers;

    // Each face's skin index and its own normal and binormal; a face whose values name no control quad
    // or source stops the output.
    std::vector<uint8_t>& vFaceSkins = rBuffers.m_vFaceSkins;
    std::vector<uint32_t>& vFaceSources = rBuffers.m_vFaceSources;
    using SFrame = SCageFrame;
    std::vector<SFrame>& vFaceFrames = rBuffers.m_vFaceFrames;
    vFaceSkins.resize(nFaces);
    vFaceSources.resize(nFaces);
    vFaceFrames.resize(nFaces);
    std::atomic<bool> bInvalid{false};
    const int64_t nFaceCount = static_cast<int64_t>(nFaces);
    // Here, in the pass over the positions and in the vertices' the items are handed out in chunks (each
    // item is written on its own), so a thread held up elsewhere holds up no others.
#pragma omp parallel for schedule(dynamic, 2048) if (nFaceCount >= c_nMinParallelSkinItems)
    for (int64_t k = 0; k < nFaceCount; ++k)
    {
        const size_t f = static_cast<size_t>(k);
        const uint32_t* n = &vQuadIndices[4 * f];
        const int32_t nQuad = pFaceQuads[f];
        const int64_t nSource = nQuad >= 0 && static_cast<size_t>(nQuad) < nQuads
                                    ? static_cast<int64_t>(m_vQuadSources[static_cast<size_t>(nQuad)])
                                    : -1;
        if (nSource < 0 || static_cast<size_t>(nSource) >= m_vSources.size() ||
            m_vSources[static_cast<size_t>(nSource)].m_pNode == nullptr ||
            std::any_of(n, n + 4, [nPositions](uint32_t i) { return i >= nPositions; }) ||
            std::any_of(pCornerValues + 4 * f, pCornerValues + 4 * f + 4, [](int i) { return i < 0; }))
        {
            bInvalid.store(true, std::memory_order_relaxed);
            continue;
        }
        vFaceSkins[f] = m_vQuadRecords[static_cast<size_t>(nQuad)]->m_nSkin == 1 ? 1 : 0;
        vFaceSources[f] = static_cast<uint32_t>(nSource);
        const EyeVec3 pa = Position(n[0]), pb = Position(n[1]), pc = Position(n[2]), pd = Position(n[3]);
        const EyeVec3 vAC = pa - pc, vBD = pb - pd;
        vFaceFrames[f].m_vNormal = Unit(vAC.Cross(vBD));
        const float dU1 = Values(4 * f)[0] - Values(4 * f + 2)[0];
        const float dU2 = Values(4 * f + 1)[0] - Values(4 * f + 3)[0];
        const float dV1 = Values(4 * f)[1] - Values(4 * f + 2)[1];
        const float dV2 = Values(4 * f + 1)[1] - Values(4 * f + 3)[1];
        EyeVec3 vBinormal = vBD * dU1 - vAC * dU2;
        const float fDivisor = dU1 * dV2 - dU2 * dV1;
        if (fDivisor != 0.0f)
            vBinormal = vBinormal / fDivisor;
        vFaceFrames[f].m_vBinormal = vBinormal;
    }
    if (bInvalid.load())
    {
        EyePrintf(g_pSysApp, "<error> Invalid subdivsion surface detected.\n");
        return;
    }

    // The corners at each position, in corner order, unless the caller knows them.
    const size_t nCorners = vQuadIndices.size();
    if (pPositionStarts == nullptr || pCornersByPosition == nullptr)
    {
        SortCornersByPoint(vQuadIndices.data(), nCorners, nPositions, rBuffers.m_vPositionStarts,
                           rBuffers.m_vCornersByPosition);
        pPositionStarts = rBuffers.m_vPositionStarts.data();
        pCornersByPosition = rBuffers.m_vCornersByPosition.data();
    }

    // The faces source by source, each source's in face order (a counting sort by source), and the
    // number of faces per source and skin index. Over the threads each run of faces counts its own, on
    // counters a cache line apart from the other runs'; the counts before a run say where its faces go.
    const size_t nSources = m_vSources.size();
    std::vector<uint32_t>& vSourceFaces = rBuffers.m_vSourceFaces;
    vSourceFaces.resize(nFaces);
    std::vector<size_t> vKeyFaces(2 * nSources, 0);
    {
        // The faces of one source are in order already but for their count per skin index: one
        // thread counts them sooner than a team is brought together.
        const bool bParallelSort = nFaces >= static_cast<size_t>(c_nMinParallelSkinItems) && nSources > 1;
        const size_t nMostSortRuns =
            bParallelSort ? static_cast<size_t>(std::max(1, omp_get_max_threads())) : 1;
        const size_t nSortStride = (2 * nSources + 7) / 8 * 8 + 8;
        std::vector<size_t> vRunCounts(nMostSortRuns * nSortStride, 0);
        size_t nSortRuns = 1;
#pragma omp parallel num_threads(static_cast <int>(nMostSortRuns)) if (bParallelSort)
        {
#pragma omp single
            nSortRuns = static_cast<size_t>(omp_get_num_threads());
            const size_t r = static_cast<size_t>(omp_get_thread_num());
            const size_t nBegin = nFaces * r / nSortRuns;
            const size_t nEnd = nFaces * (r + 1) / nSortRuns;
            size_t* pCounts = &vRunCounts[r * nSortStride];
            for (size_t f = nBegin; f < nEnd; ++f)
                ++pCounts[2 * size_t(vFaceSources[f]) + vFaceSkins[f]];
#pragma omp barrier
#pragma omp single
            {
                // Each run's count per source and skin index becomes where its faces of the source start.
                size_t nNext = 0;
                for (size_t i = 0; i < nSources; ++i)
                {
                    for (size_t q = 0; q < nSortRuns; ++q)
                    {
                        size_t* pRun = &vRunCounts[q * nSortStride + 2 * i];
                        const size_t nRunFaces = pRun[0] + pRun[1];
                        vKeyFaces[2 * i] += pRun[0];
                        vKeyFaces[2 * i + 1] += pRun[1];
                        pRun[0] = nNext;
                        nNext += nRunFaces;
                    }
                }
            }
            for (size_t f = nBegin; f < nEnd; ++f)
                vSourceFaces[pCounts[2 * size_t(vFaceSources[f])]++] = static_cast<uint32_t>(f);
        }
    }
    CTreeModel* pModel = GetTreeModel();
    const int nWindMode = CTreeModel::GetWindMode(pModel);
    const bool bWindValues = nWindMode == 6 || nWindMode == 7;
    const bool bKeepQuads = pModel != nullptr && pModel->UseQuadsForSubdivision();
    std::vector<std::vector<CSkin*>> vSkins(nSources);
    std::vector<SBranchWindBlock> vWind(nSources);
    std::vector<int32_t> vWindLevels(nSources);
    for (size_t i = 0; i < nSources; ++i)
    {
        m_vSources[i].m_pNode->CollectPrepassGeometry(vSkins[i]);
        vSkins[i].resize(2, nullptr);
        m_vSources[i].m_pNode->GetPrepassWind(vWind[i]);
        vWindLevels[i] = m_vSources[i].m_pNode->GetWindLevel();
    }

    // What makes a corner's output vertex apart from its position: its skin index, texture coordinates,
    // side value and the wind values it writes (none outside the per-corner wind modes). Two corners of
    // one source at one position with the same of these are the same vertex, word for word.
    // Made where they are compared rather than kept: a surface has several corners a point.
    auto KeyOf = [&](size_t nCorner)
    {
        const float* v = Values(nCorner);
        SCornerVertexKey r;
        r.m_uiSource = vFaceSources[nCorner / 4];
        r.m_uiSkin = vFaceSkins[nCorner / 4];
        r.m_afValues[0] = v[0];
        r.m_afValues[1] = v[1];
        r.m_afValues[2] = v[6];
        for (int w = 0; w < 4; ++w)
        {
            float fValue = 0.0f;
            if (bWindValues)
            {
                const int32_t nLevels = vWindLevels[r.m_uiSource];
                fValue = v[2 + w];
                if (nLevels < w + 1 || fValue < 0.1f)
                    fValue = 0.0f;
            }
            r.m_afValues[3 + w] = fValue;
        }
        return r;
    };

    // One pass over the positions. Frames over the whole surface, per skin index: at every position
    // the sums of the normals and binormals of its faces, in face order, then made unit length (a skin
    // index no face has needs none; a position no face meets gets zero frames). And each corner's first
    // twin: the earliest corner at its position with the same key (itself when it has none). A source
    // meets its faces in corner order, so the first twin always comes first.
    bool abSkinUsed[2] = {false, false};
    for (size_t f = 0; f < nFaces && !(abSkinUsed[0] && abSkinUsed[1]); ++f)
        abSkinUsed[vFaceSkins[f]] = true;
    std::vector<SFrame>* avFrames = rBuffers.m_avFrames;
    for (int s = 0; s < 2; ++s)
        if (abSkinUsed[s])
            avFrames[s].resize(nPositions);
    std::vector<uint32_t>& vFirstTwin = rBuffers.m_vFirstTwin;
    vFirstTwin.resize(nCorners);
    const int64_t nPositionCount = static_cast<int64_t>(nPositions);
#pragma omp parallel for schedule(dynamic, 1024) if (nPositionCount >= c_nMinParallelSkinItems)
    for (int64_t p = 0; p < nPositionCount; ++p)
    {
        const uint32_t uiBegin = pPositionStarts[static_cast<size_t>(p)];
        const uint32_t uiEnd = pPositionStarts[static_cast<size_t>(p) + 1];
        EyeVec3 avN[2], avB[2];
        for (uint32_t a = uiBegin; a < uiEnd; ++a)
        {
            const size_t f = pCornersByPosition[a] / 4;
            const int s = vFaceSkins[f];
            avN[s] = avN[s] + vFaceFrames[f].m_vNormal;
            avB[s] = avB[s] + vFaceFrames[f].m_vBinormal;
        }
        for (int s = 0; s < 2; ++s)
            if (abSkinUsed[s])
            {
                avFrames[s][static_cast<size_t>(p)].m_vNormal = Unit(avN[s]);
                avFrames[s][static_cast<size_t>(p)].m_vBinormal = Unit(avB[s]);
            }

        // The usual few corners of a position are compared with the position's first twins so far, kept
        // here in corner order. Another source or skin index is another key; one value number is one
        // set of values; only else are the keys made (each at most once).
        constexpr uint32_t c_nLocal = 16;
        if (uiEnd - uiBegin <= c_nLocal)
        {
            struct SFirst
            {
                uint32_t m_uiCorner;
                uint32_t m_uiSource;
                uint32_t m_uiSkin;
                uint32_t m_uiValueId;
                bool m_bKey;
                SCornerVertexKey m_sKey;
            };
            SFirst asFirst[c_nLocal];
            uint32_t nFirst = 0;
            for (uint32_t a = uiBegin; a < uiEnd; ++a)
            {
                const uint32_t uiCorner = pCornersByPosition[a];
                const uint32_t uiSource = vFaceSources[uiCorner / 4];
                const uint32_t uiSkin = vFaceSkins[uiCorner / 4];
                const uint32_t uiValueId =
                    bSharedValues ? static_cast<uint32_t>(pCornerValues[uiCorner]) : c_uiNoValueId;
                bool bKey = false;
                SCornerVertexKey sKey;
                uint32_t uiTwin = uiCorner;
                for (uint32_t j = 0; j < nFirst; ++j)
                {
                    SFirst& rFirst = asFirst[j];
                    if (rFirst.m_uiSource != uiSource || rFirst.m_uiSkin != uiSkin)
                        continue;
                    if (uiValueId != c_uiNoValueId && uiValueId == rFirst.m_uiValueId)
                    {
                        uiTwin = rFirst.m_uiCorner;
                        break;
                    }
                    if (!rFirst.m_bKey)
                    {
                        rFirst.m_sKey = KeyOf(rFirst.m_uiCorner);
                        rFirst.m_bKey = true;
                    }
                    if (!bKey)
                    {
                        sKey = KeyOf(uiCorner);
                        bKey = true;
                    }
                    if (rFirst.m_sKey == sKey)
                    {
                        uiTwin = rFirst.m_uiCorner;
                        break;
                    }
                }
                if (uiTwin == uiCorner)
                    asFirst[nFirst++] = SFirst{uiCorner, uiSource, uiSkin, uiValueId, bKey, sKey};
                vFirstTwin[uiCorner] = uiTwin;
            }
            continue;
        }
        for (uint32_t a = uiBegin; a < uiEnd; ++a)
        {
            const uint32_t uiCorner = pCornersByPosition[a];
            const SCornerVertexKey sKey = KeyOf(uiCorner);
            uint32_t uiTwin = uiCorner;
            for (uint32_t b = uiBegin; b < a; ++b)
            {
                const uint32_t uiEarlier = pCornersByPosition[b];
                if (vFirstTwin[uiEarlier] == uiEarlier && KeyOf(uiEarlier) == sKey)
                {
                    uiTwin = uiEarlier;
                    break;
                }
            }
            vFirstTwin[uiCorner] = uiTwin;
        }
    }

    // Vertex numbers per source and skin index in the order the source's faces meet them. The faces
    // are cut into one run per thread: each run counts its new vertices and corners per source and skin
    // index, the counts before a run say where its numbers and indices start, then each run numbers its
    // new vertices and, once all have, writes the indices of its corners.
    std::vector<uint32_t>& vCornerVertex = rBuffers.m_vCornerVertex;
    vCornerVertex.resize(nCorners);
    std::vector<std::vector<uint32_t>> avFirstCorners[2];
    for (int s = 0; s < 2; ++s)
        avFirstCorners[s].resize(nSources);
    const size_t nKeys = 2 * nSources;
    const bool bParallelNumbers = nFaces >= static_cast<size_t>(c_nMinParallelSkinItems);
    const size_t nMostRuns = bParallelNumbers ? static_cast<size_t>(std::max(1, omp_get_max_threads())) : 1;
    // Per run and key: new vertices, then corners; made into starts. Each run's counters start a cache
    // line of their own: the runs count on them side by side.
    const size_t nRunStride = (nKeys + 15) / 16 * 16;
    std::vector<uint32_t> vRunFirsts(nMostRuns * nRunStride), vRunCorners(nMostRuns * nRunStride);
    std::vector<uint32_t> vKeyFirsts(nKeys), vKeyCorners(nKeys);
    size_t nRuns = 1;
    // fn(f, i, s) for each face f of run r, in source order, with its source and skin index.
    auto ForRunFaces = [&](size_t r, auto&& fn)
    {
        const size_t nBegin = nFaces * r / nRuns;
        const size_t nEnd = nFaces * (r + 1) / nRuns;
        for (size_t k = nBegin; k < nEnd; ++k)
        {
            const uint32_t f = vSourceFaces[k];
            fn(f, static_cast<size_t>(vFaceSources[f]), static_cast<int>(vFaceSkins[f]));
        }
    };
    auto CountRun = [&](size_t r)
    {
        uint32_t* pFirsts = &vRunFirsts[r * nRunStride];
        uint32_t* pCorners = &vRunCorners[r * nRunStride];
        std::fill(pFirsts, pFirsts + nKeys, 0u);
        std::fill(pCorners, pCorners + nKeys, 0u);
        ForRunFaces(r,
                    [&](uint32_t f, size_t i, int s)
                    {
                        const size_t nKey = 2 * i + static_cast<size_t>(s);
                        pCorners[nKey] += 4;
                        for (uint32_t c = 0; c < 4; ++c)
                            if (vFirstTwin[4 * f + c] == 4 * f + c)
                                ++pFirsts[nKey];
                    });
    };
    auto StartRuns = [&]()
    {
        for (size_t nKey = 0; nKey < nKeys; ++nKey)
        {
            uint32_t uiFirsts = 0, uiCorners = 0;
            for (size_t r = 0; r < nRuns; ++r)
            {
                std::swap(uiFirsts, vRunFirsts[r * nRunStride + nKey]);
                uiFirsts += vRunFirsts[r * nRunStride + nKey];
                std::swap(uiCorners, vRunCorners[r * nRunStride + nKey]);
                uiCorners += vRunCorners[r * nRunStride + nKey];
            }
            // Now each entry holds its run's start; the totals are kept apart.
            vKeyFirsts[nKey] = uiFirsts;
            vKeyCorners[nKey] = uiCorners;
        }
    };
    // The corners of face f that are their own first twins take the next numbers of rNext.
    auto NumberFace = [&](uint32_t f, size_t i, int s, uint32_t& rNext, bool bAppend)
    {
        for (uint32_t uiCorner = 4 * f; uiCorner < 4 * f + 4; ++uiCorner)
            if (vFirstTwin[uiCorner] == uiCorner)
            {
                vCornerVertex[uiCorner] = rNext;
                if (bAppend)
                    avFirstCorners[s][i].push_back(uiCorner);
                else
                    avFirstCorners[s][i][rNext] = uiCorner;
                ++rNext;
            }
    };
    // The vertex numbers of face f's corners go to its source's indices from rNext on.
    auto IndexFace = [&](uint32_t f, size_t i, int s, uint32_t& rNext)
    {
        uint32_t* pOut = m_vSources[i].m_avIndices[s].data();
        for (uint32_t uiCorner = 4 * f; uiCorner < 4 * f + 4; ++uiCorner)
            pOut[rNext++] = vCornerVertex[vFirstTwin[uiCorner]];
    };
    auto NumberRun = [&](size_t r)
    {
        uint32_t* pFirsts = &vRunFirsts[r * nRunStride];
        ForRunFaces(r, [&](uint32_t f, size_t i, int s)
                    { NumberFace(f, i, s, pFirsts[2 * i + static_cast<size_t>(s)], false); });
    };
    auto IndexRun = [&](size_t r)
    {
        uint32_t* pCorners = &vRunCorners[r * nRunStride];
        ForRunFaces(r, [&](uint32_t f, size_t i, int s)
                    { IndexFace(f, i, s, pCorners[2 * i + static_cast<size_t>(s)]); });
    };
    // Sized between the counts and the numbers: nothing is allocated inside the team.
    auto SizeOutputs = [&]()
    {
        for (size_t i = 0; i < nSources; ++i)
            for (int s = 0; s < 2; ++s)
            {
                const size_t nKey = 2 * i + static_cast<size_t>(s);
                m_vSources[i].m_auiVertexCounts[s] = vKeyFirsts[nKey];
                avFirstCorners[s][i].resize(vKeyFirsts[nKey]);
                m_vSources[i].m_avIndices[s].resize(vKeyCorners[nKey]);
            }
    };
    // An allocation that fails inside a loop is handed on after it (no exception may leave a team).
    std::atomic<bool> bFailed{false};
    if (nMostRuns == 1)
    {
        // One thread needs no counts first: it numbers and indexes the corners as it meets them (each
        // source's indices are four a face; its vertices at most as many).
        for (size_t i = 0; i < nSources; ++i)
            for (int s = 0; s < 2; ++s)
            {
                const size_t nKey = 2 * i + static_cast<size_t>(s);
                m_vSources[i].m_auiVertexCounts[s] = 0;
                m_vSources[i].m_avIndices[s].resize(4 * vKeyFaces[nKey]);
                avFirstCorners[s][i].reserve(4 * vKeyFaces[nKey]);
                vKeyCorners[nKey] = 0;
            }
        ForRunFaces(0,
                    [&](uint32_t f, size_t i, int s)
                    {
                        NumberFace(f, i, s, m_vSources[i].m_auiVertexCounts[s], true);
                        IndexFace(f, i, s, vKeyCorners[2 * i + static_cast<size_t>(s)]);
                    });
    }
    else
    {
#pragma omp parallel num_threads(static_cast <int>(nMostRuns))
        {
#pragma omp single
            nRuns = static_cast<size_t>(omp_get_num_threads());
            const size_t r = static_cast<size_t>(omp_get_thread_num());
            CountRun(r);
#pragma omp barrier
#pragma omp single
            {
                try
                {
                    StartRuns();
                    SizeOutputs();
                }
                catch (const std::exception&)
                {
                    bFailed.store(true);
                }
            }
            if (!bFailed.load())
                NumberRun(r);
#pragma omp barrier
            if (!bFailed.load())
                IndexRun(r);
        }
    }
    if (bFailed.load())
        throw std::bad_alloc();
    // The vertices themselves, all sources' at once, straight into the skins they go to (a source without
    // a skin for an index has its vertices for it counted and dropped). The side value goes to the side
    // record; the vertex's own fourth position word is 1.
    // Each skin's box is gathered on the way (positions that are no numbers left out).
    struct SVertexJob
    {
        size_t m_nSource;
        int m_nSkin;
        size_t m_nFirst;
        SSkinVertex* m_pVertices;
        SSkinVertexExtra* m_pExtras;
        bool m_bAnchor;
        EyeVec3 m_vAnchor;
        // What every vertex of the job starts from: all words set, the source's wind block.
        SSkinVertex m_sPrototype;
    };
    std::vector<SVertexJob> vJobs;
    std::vector<int32_t> avJobOfSkin[2];
    for (std::vector<int32_t>& v : avJobOfSkin)
        v.assign(nSources, -1);
    size_t nVertexCount = 0;
    for (size_t i = 0; i < nSources; ++i)
        for (int s = 0; s < 2; ++s)
        {
            CSkin* pSkin = vSkins[i][static_cast<size_t>(s)];
            const size_t nCount = avFirstCorners[s][i].size();
            if (pSkin == nullptr || nCount == 0)
                continue;
            pSkin->ResizeVertices(static_cast<uint32_t>(nCount));
            avJobOfSkin[s][i] = static_cast<int32_t>(vJobs.size());
            SVertexJob& rJob = vJobs.emplace_back();
            rJob.m_nSource = i;
            rJob.m_nSkin = s;
            rJob.m_nFirst = nVertexCount;
            rJob.m_pVertices = pSkin->m_pVertices;
            rJob.m_pExtras = pSkin->m_pVertexExtras;
            rJob.m_bAnchor = pSkin->m_bAnchorOffset;
            rJob.m_vAnchor = pSkin->m_bAnchorOffset ? pSkin->m_vAnchor : EyeVec3();
            rJob.m_sPrototype.InitWhite();
            rJob.m_sPrototype.m_fAmbientOcclusion = 1.0f;
            std::memcpy(rJob.m_sPrototype.m_sBranchWind.m_afWords, vWind[i].m_afValues,
                        sizeof(rJob.m_sPrototype.m_sBranchWind.m_afWords));
            nVertexCount += nCount;
        }
    // The side record as the skins' default occlusion leaves it (open); a skin with pending occlusion
    // records takes them below.
    SSkinVertexExtra sExtraPrototype;
    sExtraPrototype.Reset();
    sExtraPrototype.m_vAmbientOcclusion = {0.0f, 0.0f, 0.0f, 1.0f};
    const int64_t nVertices = static_cast<int64_t>(nVertexCount);
    const bool bParallelVertices = nVertices >= c_nMinParallelSkinItems;
    const size_t nJobs = vJobs.size();
    std::vector<EyeBounds> vThreadBounds(nJobs *
                                         static_cast<size_t>(bParallelVertices ? omp_get_max_threads() : 1));
    std::vector<EyeBounds> vJobBounds(nJobs);
#pragma omp parallel if (bParallelVertices)
    {
        EyeBounds* pOwn = vThreadBounds.data() + nJobs * static_cast<size_t>(omp_get_thread_num());
        // The box of the job in hand is kept here, away from the other threads' boxes.
        EyeBounds cCurrent;
        ptrdiff_t nCurrent = -1;
        auto it = vJobs.begin();
        int64_t nJobBegin = 0, nJobEnd = 0;
#pragma omp for schedule(dynamic, 4096) nowait
        for (int64_t n = 0; n < nVertices; ++n)
        {
            // The job holding vertex n: the last one starting at or before it (mostly the one before).
            if (n < nJobBegin || n >= nJobEnd)
            {
                it = std::upper_bound(vJobs.begin(), vJobs.end(), static_cast<size_t>(n),
                                      [](size_t u, const SVertexJob& r) { return u < r.m_nFirst; }) -
                     1;
                nJobBegin = static_cast<int64_t>(it->m_nFirst);
                nJobEnd = it + 1 == vJobs.end() ? nVertices : static_cast<int64_t>((it + 1)->m_nFirst);
            }
            const size_t i = it->m_nSource;
            const int s = it->m_nSkin;
            const size_t nLocal = static_cast<size_t>(n) - it->m_nFirst;
            const uint32_t uiCorner = avFirstCorners[s][i][nLocal];
            const uint32_t uiPosition = vQuadIndices[uiCorner];
            const float* v = Values(uiCorner);
            SSkinVertex& rVertex = it->m_pVertices[nLocal];
            // Every word is set here or below.
            rVertex = it->m_sPrototype;
            rVertex.m_vPosition = Position(uiPosition);
            rVertex.m_vNormal = avFrames[s][uiPosition].m_vNormal;
            rVertex.m_vBinormal = avFrames[s][uiPosition].m_vBinormal;
            rVertex.m_vTangent = rVertex.m_vBinormal.Cross(rVertex.m_vNormal);
            rVertex.m_vBinormal = Unit(rVertex.m_vBinormal);
            rVertex.m_vTexCoords = EyeVec2(v[0], v[1]);
            rVertex.m_vLodPosition = rVertex.m_vPosition;
            if (bWindValues)
            {
                const SCornerVertexKey sKey = KeyOf(uiCorner);
                float* w = rVertex.m_sBranchWind.m_afWords;
                for (int k = 0; k < 4; ++k)
                    w[3 * k + 2] = sKey.m_afValues[3 + k];
            }
            SSkinVertexExtra& rExtra = it->m_pExtras[nLocal];
            rExtra = sExtraPrototype;
            rExtra.m_fBoneParameter = v[6];
            const EyeVec3& p = rVertex.m_vPosition;
            if (!(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)))
            {
                const EyeVec3 q = it->m_bAnchor ? p + it->m_vAnchor : p;
                if (it - vJobs.begin() != nCurrent)
                {
                    if (nCurrent >= 0)
                        pOwn[nCurrent].Include(cCurrent);
                    cCurrent = EyeBounds();
                    nCurrent = it - vJobs.begin();
                }
                for (int k = 0; k < 3; ++k)
                {
                    cCurrent.vMin[k] = std::min(cCurrent.vMin[k], q[k]);
                    cCurrent.vMax[k] = std::max(cCurrent.vMax[k], q[k]);
                }
            }
        }
        if (nCurrent >= 0)
            pOwn[nCurrent].Include(cCurrent);
#pragma omp critical(CageVertexBounds)
        for (size_t j = 0; j < nJobs; ++j)
            vJobBounds[j].Include(pOwn[j]);
    }

    // Then the skins. Each source is written by one thread.
    const int64_t nSourceCount = static_cast<int64_t>(nSources);
    auto WriteSource = [&](int64_t i)
    {
        SCageSource& rSource = m_vSources[static_cast<size_t>(i)];
        for (int s = 0; s < 2; ++s)
        {
            CSkin* pSkin = vSkins[static_cast<size_t>(i)][static_cast<size_t>(s)];
            if (pSkin == nullptr)
                continue;
            if (rSource.m_avIndices[s].empty())
            {
                pSkin->Reset();
                continue;
            }
            pSkin->SetQuads(rSource.m_avIndices[s], bKeepQuads);
            // The vertices were written open; pending records are taken (and dropped) here.
            if (!pSkin->m_aAmbientOcclusion.empty())
                pSkin->ApplyAmbientOcclusion(true, false);
            // Every vertex is a corner of a face, so the box of the vertices is the box of the faces.
            const int32_t nJob = avJobOfSkin[s][static_cast<size_t>(i)];
            pSkin->SetBounds(nJob >= 0 ? vJobBounds[static_cast<size_t>(nJob)] : EyeBounds());
        }
    };
#pragma omp parallel for schedule(dynamic) if (nFaces >= 4096 && nSources > 1)
    for (int64_t i = 0; i < nSourceCount; ++i)
        try
        {
            WriteSource(i);
        }
        catch (const std::exception&)
        {
            bFailed.store(true);
        }
    if (bFailed.load())
        throw std::bad_alloc();
}
