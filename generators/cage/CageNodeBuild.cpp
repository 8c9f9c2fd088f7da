// The cage's control mesh: the quads of every registered source joined into one welded mesh, moved by
// the sources' offsets and relaxed, then checked edge by edge before it is refined. A mesh that does
// not pass gives its sources the unrefined quads, so nothing the user made disappears.

#include "generators/cage/CageNode.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/branch/BranchNode.h"
#include "generators/cage/CageRefinement.h"
#include "generators/cap/CapNode.h"
#include "generators/subdiv/SubDivNode.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

namespace
{
// Generation messages of the build.
constexpr int32_t c_nMessageMissingVertex = 87;
constexpr int32_t c_nMessageSelfEdge = 88;
constexpr int32_t c_nMessageNonManifold = 89;
constexpr int32_t c_nMessageDoubleEdge = 90;
constexpr int32_t c_nMessageReverted = 91;
constexpr int32_t c_nMessageInternal = 92;

constexpr int c_nRelaxIterations = 10;

// A source with this many quads has them read over the threads.
constexpr int64_t c_nMinParallelQuads = 4096;

bool IsFinite(const EyeVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Not the zero vector; a component that is not a number counts as not zero.
bool IsSet(const EyeVec3& v)
{
    return !(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
}

// The weld's test: two points join when neither comes before the other by more than the weld
// tolerance in any coordinate.
bool WeldsTo(const EyeVec3& a, const EyeVec3& b)
{
    return !PositionLess(a, b) && !PositionLess(b, a);
}

// The corner positions of the control mesh, hashed by grid cell. A cell is several times as wide as
// the widest the weld's tolerance can become (its own 1e-5 and the rounding of coordinates the size of
// the largest), so a point's partners lie in its own cell or, when it lies near a side, the cell past
// that side: a search looks into those. The table is filled over the threads: a cell's slot belongs to
// the first point that claims it, and its points are listed in no fixed order, so a search that needs
// an order (the earliest partner) makes it itself.
class CWeldGrid
{
  public:
    CWeldGrid(float fLargestCoordinate, std::vector<int32_t>& vSlots, std::vector<int32_t>& vEntries)
        : m_vSlots(vSlots), m_vEntries(vEntries)
    {
        const float fLargest = std::isfinite(fLargestCoordinate) ? std::fabs(fLargestCoordinate) : 0.0f;
        const double dRounding =
            double(std::nextafter(fLargest, std::numeric_limits<float>::infinity())) - double(fLargest);
        const double dTolerance = 1e-5 + 2.0 * dRounding;
        m_dCell = 8.0 * dTolerance;
        m_dNear = 1.5 * dTolerance / m_dCell;
    }

    // Lists every point that is not null in its cell.
    void Build(const std::vector<const EyeVec3*>& vPoints, bool bParallel)
    {
        const int64_t nPoints = static_cast<int64_t>(vPoints.size());
        size_t nSlots = 16;
        while (nSlots < 2 * vPoints.size())
            nSlots *= 2;
        m_nMask = nSlots - 1;
        m_vSlots.resize(2 * nSlots);
        m_vEntries.resize(4 * vPoints.size());
        const int64_t nWords = static_cast<int64_t>(m_vSlots.size());
        int32_t* pSlots = m_vSlots.data();
#pragma omp parallel if (bParallel)
        {
#pragma omp for schedule(static)
            for (int64_t n = 0; n < nWords; ++n)
                pSlots[n] = -1;
#pragma omp for schedule(static)
            for (int64_t n = 0; n < nPoints; ++n)
                if (bParallel)
                    Insert<true>(vPoints, n);
                else
                    Insert<false>(vPoints, n);
        }
    }

    // fn(n) for every listed point n in the cells v's partners may lie in.
    template <class TFunction> void ForNear(const EyeVec3& v, TFunction&& fn) const
    {
        int32_t anLow[3], anHigh[3];
        Cells(v, anLow, anHigh);
        int32_t anCell[3];
        for (anCell[0] = anLow[0]; anCell[0] <= anHigh[0]; ++anCell[0])
            for (anCell[1] = anLow[1]; anCell[1] <= anHigh[1]; ++anCell[1])
                for (anCell[2] = anLow[2]; anCell[2] <= anHigh[2]; ++anCell[2])
                {
                    const int64_t nSlot = Find(anCell);
                    if (nSlot < 0)
                        continue;
                    for (int32_t n = m_vSlots[2 * static_cast<size_t>(nSlot) + 1]; n >= 0; n = Entry(n)[3])
                        fn(n);
                }
    }

  private:
    // A cell's number per coordinate fits in 32 bits: no coordinate is more than 2^24 roundings of the
    // largest, and a cell is more than 16 of them wide.
    static int32_t CellNumber(double dFloor)
    {
        return static_cast<int32_t>(dFloor);
    }
    // A slot's owner (its first word) is the point that claimed it for its cell; the cell's points hang
    // from its head (the second). A point's entry is its cell and the next point of its cell.
    int32_t* Entry(int32_t n)
    {
        return &m_vEntries[4 * static_cast<size_t>(n)];
    }
    const int32_t* Entry(int32_t n) const
    {
        return &m_vEntries[4 * static_cast<size_t>(n)];
    }

    // Point n into its own cell. Without other threads the slots are read and written plainly.
    template <bool bShared> void Insert(const std::vector<const EyeVec3*>& vPoints, int64_t n)
    {
        const EyeVec3* pPoint = vPoints[static_cast<size_t>(n)];
        if (pPoint == nullptr)
            return;
        const int32_t nPoint = static_cast<int32_t>(n);
        int32_t* pEntry = Entry(nPoint);
        for (int k = 0; k < 3; ++k)
            pEntry[k] = CellNumber(std::floor(double((&pPoint->x)[k]) / m_dCell));
        for (size_t i = Hash(pEntry) & m_nMask;; i = (i + 1) & m_nMask)
        {
            int32_t& rOwner = m_vSlots[2 * i];
            int32_t& rHead = m_vSlots[2 * i + 1];
            int32_t nOwner;
            if constexpr (bShared)
            {
                // The cell written above is seen by whoever finds this point the owner.
                std::atomic_ref<int32_t> aOwner(rOwner);
                nOwner = aOwner.load(std::memory_order_acquire);
                if (nOwner < 0 && aOwner.compare_exchange_strong(nOwner, nPoint, std::memory_order_acq_rel))
                    nOwner = nPoint;
            }
            else
            {
                nOwner = rOwner;
                if (nOwner < 0)
                    nOwner = rOwner = nPoint;
            }
            if (nOwner != nPoint && !std::equal(pEntry, pEntry + 3, Entry(nOwner)))
                continue;
            if constexpr (bShared)
                pEntry[3] = std::atomic_ref<int32_t>(rHead).exchange(nPoint, std::memory_order_relaxed);
            else
            {
                pEntry[3] = rHead;
                rHead = nPoint;
            }
            return;
        }
    }

    // The cells a point's partners may lie in, per coordinate.
    void Cells(const EyeVec3& v, int32_t* pLow, int32_t* pHigh) const
    {
        for (int k = 0; k < 3; ++k)
        {
            const double d = double((&v.x)[k]) / m_dCell;
            const double dFloor = std::floor(d);
            pLow[k] = CellNumber(d - dFloor < m_dNear ? dFloor - 1.0 : dFloor);
            pHigh[k] = CellNumber(dFloor + 1.0 - d < m_dNear ? dFloor + 1.0 : dFloor);
        }
    }

    static size_t Hash(const int32_t* pCell)
    {
        uint64_t h = static_cast<uint64_t>(pCell[0]) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(pCell[1]) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= static_cast<uint64_t>(pCell[2]) * 0x165667B19E3779F9ull + (h >> 32);
        h ^= h >> 31;
        return static_cast<size_t>(h);
    }

    // The slot of a cell, or -1 when no point is listed in it. The table is at most half full.
    int64_t Find(const int32_t* pCell) const
    {
        for (size_t i = Hash(pCell) & m_nMask;; i = (i + 1) & m_nMask)
        {
            const int32_t nOwner = m_vSlots[2 * i];
            if (nOwner < 0)
                return -1;
            if (std::equal(pCell, pCell + 3, Entry(nOwner)))
                return static_cast<int64_t>(i);
        }
    }

    double m_dCell = 1.0;
    double m_dNear = 0.0;
    std::vector<int32_t>& m_vSlots;
    std::vector<int32_t>& m_vEntries;
    size_t m_nMask = 0;
};

uint64_t EdgeKey(int32_t a, int32_t b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// The directed edges of the control mesh met so far: a table with room for twice as many as it will
// hold, searched from a slot given by the edge.
class CEdgeSet
{
  public:
    explicit CEdgeSet(size_t nExpected)
    {
        size_t nSlots = 16;
        while (nSlots < 2 * nExpected)
            nSlots *= 2;
        m_vSlots.assign(nSlots, c_uiEmpty);
        m_nMask = nSlots - 1;
    }
    bool Contains(uint64_t uiEdge) const { return m_vSlots[Slot(uiEdge)] == uiEdge; }
    void Insert(uint64_t uiEdge)
    {
        uint64_t& rSlot = m_vSlots[Slot(uiEdge)];
        if (rSlot == uiEdge)
            return;
        rSlot = uiEdge;
        if (++m_nUsed * 2 > m_vSlots.size())
        {
            std::vector<uint64_t> vOld(2 * m_vSlots.size(), c_uiEmpty);
            vOld.swap(m_vSlots);
            m_nMask = m_vSlots.size() - 1;
            for (const uint64_t u : vOld)
                if (u != c_uiEmpty)
                    m_vSlots[Slot(u)] = u;
        }
    }

  private:
    // No edge of two point numbers is this.
    static constexpr uint64_t c_uiEmpty = ~uint64_t(0);
    size_t Slot(uint64_t uiEdge) const
    {
        uint64_t h = uiEdge * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        for (size_t i = static_cast<size_t>(h) & m_nMask;; i = (i + 1) & m_nMask)
            if (m_vSlots[i] == c_uiEmpty || m_vSlots[i] == uiEdge)
                return i;
    }
    std::vector<uint64_t> m_vSlots;
    size_t m_nMask = 0;
    size_t m_nUsed = 0;
};

// -1, 0 or 1 as a comes before, with or after b in a total order of coordinates: every number before
// every NaN, all NaNs together.
int CompareCoordinate(float a, float b)
{
    const bool bNanA = std::isnan(a);
    const bool bNanB = std::isnan(b);
    if (bNanA || bNanB)
        return bNanA == bNanB ? 0 : bNanA ? 1 : -1;
    return a < b ? -1 : b < a ? 1 : 0;
}

// Where a source's quads start, for an order of the sources that does not depend on the order in
// which parallel workers registered them (a strict weak order, corners that are not numbers too).
bool SourceBefore(const SCageSource& a, const SCageSource& b)
{
    auto First = [](const SCageSource& r) -> const SCageQuad*
    {
        for (const SCageQuad& rQuad : r.m_vQuads)
            if (rQuad.m_bUsed)
                return &rQuad;
        return nullptr;
    };
    const SCageQuad* pA = First(a);
    const SCageQuad* pB = First(b);
    if (pA == nullptr || pB == nullptr)
        return pA == nullptr && pB != nullptr ? false : pA != nullptr && pB == nullptr;
    for (int c = 0; c < 4; ++c)
    {
        const EyeVec3& u = pA->m_aCorners[c].m_vPosition;
        const EyeVec3& v = pB->m_aCorners[c].m_vPosition;
        for (const int nOrder :
             {CompareCoordinate(u.x, v.x), CompareCoordinate(u.y, v.y), CompareCoordinate(u.z, v.z)})
            if (nOrder != 0)
                return nOrder < 0;
    }
    if (a.m_vQuads.size() != b.m_vQuads.size())
        return a.m_vQuads.size() < b.m_vQuads.size();
    return pA->m_nSkin < pB->m_nSkin;
}
} // namespace

void ReadCageQuads(CNode* pSource, std::vector<SCageQuad>& vQuads)
{
    // The list keeps its buffer: the quads read write every field of the ones it holds.
    if (pSource == nullptr)
    {
        vQuads.clear();
        return;
    }
    if (CCapNode* pCap = dynamic_cast<CCapNode*>(pSource))
    {
        const auto* pList = static_cast<const std::vector<SCageSourceQuad>*>(pCap->GetPrepassSpine());
        if (pList == nullptr)
        {
            vQuads.clear();
            return;
        }
        vQuads.resize(pList->size());
        const int64_t nQuads = static_cast<int64_t>(pList->size());
#pragma omp parallel for schedule(static) if (nQuads >= c_nMinParallelQuads)
        for (int64_t n = 0; n < nQuads; ++n)
        {
            const size_t q = static_cast<size_t>(n);
            const SCageSourceQuad& rIn = (*pList)[q];
            SCageQuad& rOut = vQuads[q];
            rOut.m_pSource = pSource;
            rOut.m_nSkin = rIn.m_nSkin == 1 ? 1 : 0;
            rOut.m_bUsed = rIn.m_aFlags[0] != 0;
            for (int c = 0; c < 4; ++c)
            {
                const SCageSourceCorner& rCorner = rIn.m_aCorners[c];
                SCageCorner& r = rOut.m_aCorners[c];
                r.m_vPosition = rCorner.m_vPosition;
                r.m_vAfterOffset = rCorner.m_vZeroA;
                r.m_vBeforeOffset = rCorner.m_vZeroB;
                r.m_fRelax = rCorner.m_fZero;
                r.m_vTexCoords = rCorner.m_vTexCoords;
                std::copy(std::begin(rCorner.m_afWind), std::end(rCorner.m_afWind), r.m_afWind);
                r.m_fSide = rCorner.m_fUnused;
            }
        }
        return;
    }
    if (CBranchNode* pBranch = dynamic_cast<CBranchNode*>(pSource))
    {
        const auto* pSubD = static_cast<const SBranchSubDData*>(pBranch->GetPrepassRecord());
        const auto* pList = static_cast<const std::vector<SBranchCageFace>*>(pBranch->GetPrepassSpine());
        if (pSubD == nullptr || pList == nullptr)
        {
            vQuads.clear();
            return;
        }
        vQuads.resize(pList->size());
        const int64_t nQuads = static_cast<int64_t>(pList->size());
#pragma omp parallel for schedule(static) if (nQuads >= c_nMinParallelQuads)
        for (int64_t n = 0; n < nQuads; ++n)
        {
            const size_t q = static_cast<size_t>(n);
            const SBranchCageFace& rIn = (*pList)[q];
            SCageQuad& rOut = vQuads[q];
            rOut.m_pSource = pSource;
            rOut.m_nSkin = 0;
            // A quad a child's attachment holds is replaced by the child's faces.
            const bool bEnabled = q >= pSubD->m_vSubdFaces.size() || pSubD->m_vSubdFaces[q].m_bEnabled;
            rOut.m_bUsed = rIn.m_aFlags[0] != 0 && bEnabled;
            for (int c = 0; c < 4; ++c)
            {
                const SBranchCageCorner& rCorner = rIn.m_aCorners[c];
                SCageCorner& r = rOut.m_aCorners[c];
                r.m_vPosition = rCorner.m_vPosition;
                r.m_vAfterOffset = rCorner.m_vSums;
                r.m_vBeforeOffset = EyeVec3();
                r.m_fRelax = rCorner.m_fRelax;
                r.m_vTexCoords = rCorner.m_vTexCoords;
                std::copy(std::begin(rCorner.m_afWind), std::end(rCorner.m_afWind), r.m_afWind);
                r.m_fSide = rCorner.m_fPercent;
            }
        }
        return;
    }
    // Every other source hands the cage's own quads.
    if (const auto* pList = static_cast<const std::vector<SCageQuad>*>(pSource->GetPrepassSpine()))
        vQuads = *pList;
    else
        vQuads.clear();
}

bool StillFeedsCage(CNode* pSource, const CNode* pCage)
{
    if (pSource == nullptr || !pSource->NeedsPrepass() || pSource->FindCageAncestor() != pCage)
        return false;
    if (const CGenerator* pGenerator = pSource->GetGenerator();
        pGenerator != nullptr && pGenerator->m_bSkipNodeUpdates)
        return false;
    if (CCapNode* pCap = dynamic_cast<CCapNode*>(pSource))
    {
        const auto* pList = static_cast<const std::vector<SCageSourceQuad>*>(pCap->GetPrepassSpine());
        return pList != nullptr && !pList->empty();
    }
    if (CBranchNode* pBranch = dynamic_cast<CBranchNode*>(pSource))
    {
        const auto* pSubD = static_cast<const SBranchSubDData*>(pBranch->GetPrepassRecord());
        return pSubD != nullptr && !pSubD->m_vFaces.empty() && !pSubD->m_bAttachmentFailed;
    }
    if (const CSubDivNode* pSubDiv = dynamic_cast<const CSubDivNode*>(pSource);
        pSubDiv != nullptr && pSubDiv->m_bAttachmentRefused)
        return false;
    const auto* pList = static_cast<const std::vector<SCageQuad>*>(pSource->GetPrepassSpine());
    return pList == nullptr || !pList->empty();
}

void CCageNode::BuildSurface()
{
    m_bErrorPointSet = false;
    if (m_vSources.empty())
        return;
    m_bRebuildRequested = false;
    m_nOffendingQuad = -1;
    int32_t nLevel = GetSubdivisionLevel();
    m_nBuiltLevel = nLevel;

    // The refinement's buffers wait for the next.
    if (m_pRefinement != nullptr)
    {
        if (m_pOutputBuffers == nullptr)
            m_pOutputBuffers = std::make_unique<SCageOutputBuffers>();
        m_pOutputBuffers->m_vPositions.swap(m_pRefinement->m_vPositions);
        std::vector<std::vector<SCageFaceVaryingValues>>& vLevels = m_pOutputBuffers->m_vLevelValues;
        if (vLevels.empty())
            vLevels.resize(1);
        vLevels.back().swap(m_pRefinement->m_vValues);
    }
    m_pRefinement.reset();
    m_vControlPoints.clear();
    m_vQuadCorners.clear();
    m_vQuadSources.clear();
    m_vQuadRecords.clear();

    // A source of the last build takes its buffers again (allocated and paged in already).
    std::sort(m_vSpareSources.begin(), m_vSpareSources.end(),
              [](const SCageSource& a, const SCageSource& b) { return a.m_pNode < b.m_pNode; });
    for (SCageSource& rSource : m_vSources)
    {
        const auto it = std::lower_bound(m_vSpareSources.begin(), m_vSpareSources.end(), rSource.m_pNode,
                                         [](const SCageSource& a, const CNode* p) { return a.m_pNode < p; });
        if (it != m_vSpareSources.end() && it->m_pNode == rSource.m_pNode)
        {
            rSource.m_vQuads.swap(it->m_vQuads);
            for (int s = 0; s < 2; ++s)
                rSource.m_avIndices[s].swap(it->m_avIndices[s]);
            it->m_pNode = nullptr;
        }
    }
    m_vSpareSources.clear();
    for (SCageSource& rSource : m_vSources)
        ReadCageQuads(rSource.m_pNode, rSource.m_vQuads);
    std::stable_sort(m_vSources.begin(), m_vSources.end(), SourceBefore);

    // Gather and weld.
    struct SAccumulator
    {
        EyeVec3 m_vAfter;
        int32_t m_nAfter = 0;
        EyeVec3 m_vBefore;
        int32_t m_nBefore = 0;
        float m_fRelax = 0.0f;
    };
    std::vector<SAccumulator> vAccumulators;
    // The used corners in order, and their positions where they are points.
    std::vector<const SCageCorner*> vCorners;
    for (size_t s = 0; s < m_vSources.size(); ++s)
        for (const SCageQuad& rQuad : m_vSources[s].m_vQuads)
            if (rQuad.m_bUsed)
            {
                for (const SCageCorner& rCorner : rQuad.m_aCorners)
                    vCorners.push_back(&rCorner);
                m_vQuadSources.push_back(static_cast<uint32_t>(s));
                m_vQuadRecords.push_back(&rQuad);
            }
    const int64_t nCorners = static_cast<int64_t>(vCorners.size());
    const bool bParallelCorners = nCorners >= c_nMinParallelQuads;
    // The coordinates' check is light work per corner, over the threads only when there are many
    // corners (else the team takes longer to meet than the work).
    const bool bManyCorners = nCorners >= 16 * c_nMinParallelQuads;
    std::vector<const EyeVec3*> vCornerPoints(vCorners.size(), nullptr);
    float fLargestCoordinate = 0.0f;
#pragma omp parallel for schedule(static) reduction(max : fLargestCoordinate) if (bManyCorners)
    for (int64_t k = 0; k < nCorners; ++k)
    {
        const EyeVec3& v = vCorners[static_cast<size_t>(k)]->m_vPosition;
        if (IsFinite(v))
        {
            vCornerPoints[static_cast<size_t>(k)] = &v;
            fLargestCoordinate =
                std::max({fLargestCoordinate, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
        }
    }
    if (m_pOutputBuffers == nullptr)
        m_pOutputBuffers = std::make_unique<SCageOutputBuffers>();
    CWeldGrid cWeld(fLargestCoordinate, m_pOutputBuffers->m_vWeldSlots, m_pOutputBuffers->m_vWeldEntries);
    cWeld.Build(vCornerPoints, bParallelCorners);

    // A corner welds to the earliest point before it within the tolerance, and a point is a corner that
    // found none. A corner without an earlier partner is a point; one whose earliest partner has none
    // welds to that partner (a point before every other). Only the few others need the answers of the
    // corners before them, in corner order. A corner that is not a point gets none: the edge checks
    // report it.
    constexpr int32_t c_nNone = -1;
    constexpr int32_t c_nOpen = -2;
    // Per corner: itself when it is a point, else the corner it welds to, c_nOpen until known.
    std::vector<int32_t> vWeldedTo(vCorners.size());
    // Per corner: 1 when no corner before it is within the tolerance.
    std::vector<uint8_t> vFirstHere(vCorners.size());
    // Each corner on its own: handed out in chunks, so a thread held up elsewhere holds up no others.
#pragma omp parallel for schedule(dynamic, 2048) if (bParallelCorners)
    for (int64_t k = 0; k < nCorners; ++k)
    {
        const EyeVec3* pPoint = vCornerPoints[static_cast<size_t>(k)];
        int32_t nFound = c_nNone;
        if (pPoint != nullptr)
            cWeld.ForNear(*pPoint,
                          [&](int32_t n)
                          {
                              if (n < k && (nFound < 0 || n < nFound) &&
                                  WeldsTo(*pPoint, *vCornerPoints[static_cast<size_t>(n)]))
                                  nFound = n;
                          });
        vFirstHere[static_cast<size_t>(k)] = pPoint != nullptr && nFound < 0 ? 1 : 0;
        vWeldedTo[static_cast<size_t>(k)] =
            pPoint == nullptr ? c_nNone : (nFound < 0 ? static_cast<int32_t>(k) : nFound);
    }
    bool bOpen = false;
#pragma omp parallel for schedule(static) reduction(|| : bOpen) if (bParallelCorners)
    for (int64_t k = 0; k < nCorners; ++k)
    {
        const int32_t n = vWeldedTo[static_cast<size_t>(k)];
        if (n >= 0 && n != k && vFirstHere[static_cast<size_t>(n)] == 0)
        {
            vWeldedTo[static_cast<size_t>(k)] = c_nOpen;
            bOpen = true;
        }
    }
    if (bOpen)
        for (int64_t k = 0; k < nCorners; ++k)
        {
            if (vWeldedTo[static_cast<size_t>(k)] != c_nOpen)
                continue;
            const EyeVec3& v = *vCornerPoints[static_cast<size_t>(k)];
            int32_t nFound = c_nNone;
            cWeld.ForNear(v,
                          [&](int32_t n)
                          {
                              if (n < k && (nFound < 0 || n < nFound) &&
                                  vWeldedTo[static_cast<size_t>(n)] == n &&
                                  WeldsTo(v, *vCornerPoints[static_cast<size_t>(n)]))
                                  nFound = n;
                          });
            vWeldedTo[static_cast<size_t>(k)] = nFound < 0 ? static_cast<int32_t>(k) : nFound;
        }

    // The points take their numbers in corner order; every corner takes its point's, and the offsets
    // and relax weights of a point's corners are gathered in corner order.
    std::vector<int32_t>& vCornerPointNumbers = m_vQuadCorners;
    vCornerPointNumbers.resize(vCorners.size());
    m_vControlPoints.reserve(vCorners.size());
    vAccumulators.reserve(vCorners.size());
    float fLargestWeight = 0.0f;
    // Until the offsets below the control points are the corner positions they were welded at.
    for (int64_t k = 0; k < nCorners; ++k)
    {
        const int32_t n = vWeldedTo[static_cast<size_t>(k)];
        const SCageCorner& rCorner = *vCorners[static_cast<size_t>(k)];
        if (n == k)
        {
            const int32_t nIndex = static_cast<int32_t>(m_vControlPoints.size());
            m_vControlPoints.push_back(rCorner.m_vPosition);
            SAccumulator sNew;
            sNew.m_vAfter = rCorner.m_vAfterOffset;
            sNew.m_nAfter = 1;
            if (IsSet(rCorner.m_vBeforeOffset))
            {
                sNew.m_vBefore = rCorner.m_vBeforeOffset;
                sNew.m_nBefore = 1;
            }
            sNew.m_fRelax = rCorner.m_fRelax;
            fLargestWeight = std::max(fLargestWeight, rCorner.m_fRelax);
            vAccumulators.push_back(sNew);
            vCornerPointNumbers[static_cast<size_t>(k)] = nIndex;
            continue;
        }
        if (n < 0)
        {
            vCornerPointNumbers[static_cast<size_t>(k)] = -1;
            continue;
        }
        const int32_t nWelded = vCornerPointNumbers[static_cast<size_t>(n)];
        SAccumulator& rAccumulator = vAccumulators[static_cast<size_t>(nWelded)];
        rAccumulator.m_vAfter = rAccumulator.m_vAfter + rCorner.m_vAfterOffset;
        ++rAccumulator.m_nAfter;
        if (IsSet(rCorner.m_vBeforeOffset))
        {
            rAccumulator.m_vBefore = rAccumulator.m_vBefore + rCorner.m_vBeforeOffset;
            ++rAccumulator.m_nBefore;
        }
        rAccumulator.m_fRelax = std::min(rAccumulator.m_fRelax, rCorner.m_fRelax);
        vCornerPointNumbers[static_cast<size_t>(k)] = nWelded;
    }
    const int64_t nPoints = static_cast<int64_t>(m_vControlPoints.size());

    // Offsets before relaxation.
#pragma omp parallel for schedule(static) if (nPoints >= c_nMinParallelSkinItems)
    for (int64_t i = 0; i < nPoints; ++i)
    {
        const SAccumulator& r = vAccumulators[static_cast<size_t>(i)];
        if (r.m_nBefore > 0)
            m_vControlPoints[static_cast<size_t>(i)] =
                m_vControlPoints[static_cast<size_t>(i)] + r.m_vBefore / static_cast<float>(r.m_nBefore);
    }

    // The relax amount, and the curve that maps each point's weight to its share of it.
    float fAmount = 0.0f;
    const EyeBezierSpline* pCurve = nullptr;
    CSplineProperty* pRelaxProperty = nullptr;
    if (m_pGenerator != nullptr && m_nRelaxSource >= 0)
    {
        const uint32_t uiIndex =
            static_cast<uint32_t>(m_nRelaxSource == 1 ? eSubdivisionRelax : m_nRelaxSource);
        EyeProperty* pProperty = m_pGenerator->GetPropertyByIndex(uiIndex);
        if (pProperty != nullptr && pProperty->IsSplineProperty())
        {
            pRelaxProperty = static_cast<CSplineProperty*>(pProperty);
            // The profile curve is made on first use (thread-safe).
            pCurve = m_pGenerator->GetPropertyCurve(uiIndex);
        }
    }
    if (m_nRelaxSource == 1)
        fAmount = m_aDerivedValues[eSubdivisionRelax].GetFloat(m_vEdits);
    else if (pRelaxProperty != nullptr)
        fAmount = pRelaxProperty->m_fValue;
    if (!std::isfinite(fAmount))
        fAmount = 0.0f;
    std::vector<float> vWeights(static_cast<size_t>(nPoints));
    for (int64_t i = 0; i < nPoints; ++i)
    {
        float w = vAccumulators[static_cast<size_t>(i)].m_fRelax;
        if (fLargestWeight > 0.0f)
        {
            const float t = w / fLargestWeight;
            w = m_nRelaxSource == 1 ? m_aDerivedValues[eSubdivisionRelax].EvaluateCurve(t, pCurve, m_vEdits)
                                    : EvaluateCurve(pCurve, t);
        }
        vWeights[static_cast<size_t>(i)] = std::isfinite(w) ? w : 0.0f;
    }

    // Relaxation towards the mean of the edge neighbours, across the joints between sources.
    if (fAmount > 0.0f && nPoints > 0)
    {
        std::vector<std::vector<int32_t>> vNeighbours(static_cast<size_t>(nPoints));
        const size_t nQuads = m_vQuadCorners.size() / 4;
        for (size_t q = 0; q < nQuads; ++q)
        {
            const int32_t* n = &m_vQuadCorners[4 * q];
            for (int c = 0; c < 4; ++c)
            {
                if (n[c] < 0)
                    continue;
                for (int32_t nBeside : {n[(c + 1) % 4], n[(c + 3) % 4]})
                    if (nBeside >= 0 && nBeside != n[c])
                        vNeighbours[static_cast<size_t>(n[c])].push_back(nBeside);
            }
        }
        for (std::vector<int32_t>& v : vNeighbours)
        {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
        }
        std::vector<EyeVec3> vTargets(static_cast<size_t>(nPoints));
        for (int nIteration = 0; nIteration < c_nRelaxIterations; ++nIteration)
        {
#pragma omp parallel for schedule(static) if (nPoints >= c_nMinParallelSkinItems)
            for (int64_t i = 0; i < nPoints; ++i)
            {
                const std::vector<int32_t>& v = vNeighbours[static_cast<size_t>(i)];
                EyeVec3 vSum;
                for (int32_t n : v)
                    vSum = vSum + m_vControlPoints[static_cast<size_t>(n)];
                vTargets[static_cast<size_t>(i)] = v.empty() ? m_vControlPoints[static_cast<size_t>(i)]
                                                             : vSum / static_cast<float>(v.size());
            }
#pragma omp parallel for schedule(static) if (nPoints >= c_nMinParallelSkinItems)
            for (int64_t i = 0; i < nPoints; ++i)
            {
                EyeVec3& P = m_vControlPoints[static_cast<size_t>(i)];
                P = P + (vTargets[static_cast<size_t>(i)] - P) * (fAmount * vWeights[static_cast<size_t>(i)]);
            }
        }
    }

    // Offsets after relaxation.
#pragma omp parallel for schedule(static) if (nPoints >= c_nMinParallelSkinItems)
    for (int64_t i = 0; i < nPoints; ++i)
    {
        const SAccumulator& r = vAccumulators[static_cast<size_t>(i)];
        if (r.m_nAfter > 0)
            m_vControlPoints[static_cast<size_t>(i)] =
                m_vControlPoints[static_cast<size_t>(i)] + r.m_vAfter / static_cast<float>(r.m_nAfter);
    }
    // A point an offset made into no number is no point of the mesh: the checks below report its edges
    // and the unrefined output leaves its quads out.
    for (int32_t& n : m_vQuadCorners)
        if (n >= 0 && !IsFinite(m_vControlPoints[static_cast<size_t>(n)]))
            n = -1;

    const bool bSpaceDrag = g_pSysApp != nullptr && g_pSysApp->IsDraggingValue() && g_pSysApp->IsKeyDown(' ');
    if (nLevel == 0 || bSpaceDrag)
    {
        WriteCageSkins();
        return;
    }

    bool bFailed = false;
    try
    {
        const size_t nQuads = m_vQuadCorners.size() / 4;
        std::vector<int32_t> vFaces;
        std::vector<int32_t> vFaceQuads;
        // The checks read the corners' point numbers only: quads the kept layout took whole, with as
        // many points, pass them again.
        const bool bPassedBefore = m_pTopology != nullptr && m_pTopology->m_nPoints == nPoints &&
                                   m_pTopology->m_vFaceQuads.size() == nQuads &&
                                   m_pTopology->m_vFaces == m_vQuadCorners;
        if (bPassedBefore)
        {
            vFaces = m_vQuadCorners;
            vFaceQuads = m_pTopology->m_vFaceQuads;
        }
        CEdgeSet setEdges(bPassedBefore ? 0 : nQuads * 4);
        if (!bPassedBefore)
        {
            vFaces.reserve(m_vQuadCorners.size());
            vFaceQuads.reserve(nQuads);
        }
        // The point drawn at the failure: the last corner found joined to itself, else the centre of
        // the last rejected quad (of its corners that are points).
        bool bSelfEdgePoint = false;
        bool bErrorPoint = false;
        for (size_t q = 0; q < nQuads && !bPassedBefore; ++q)
        {
            const int32_t* n = &m_vQuadCorners[4 * q];
            bool bBad = false;
            for (int j = 0; j < 4; ++j)
            {
                const int32_t a = n[j];
                const int32_t b = n[(j + 1) % 4];
                if (a < 0 || b < 0 || a >= nPoints || b >= nPoints)
                {
                    AddMessage(c_nMessageMissingVertex);
                    bBad = true;
                    continue;
                }
                if (a == b)
                {
                    AddMessage(c_nMessageSelfEdge);
                    m_vErrorPoint = m_vControlPoints[static_cast<size_t>(a)];
                    bSelfEdgePoint = bErrorPoint = true;
                    bBad = true;
                    continue;
                }
                const bool bForward = setEdges.Contains(EdgeKey(a, b));
                if (bForward && setEdges.Contains(EdgeKey(b, a)))
                {
                    AddMessage(c_nMessageNonManifold);
                    bBad = true;
                }
                if (bForward)
                {
                    AddMessage(c_nMessageDoubleEdge);
                    bBad = true;
                }
            }
            if (bBad)
            {
                bFailed = true;
                CNode* pSource = m_vSources[m_vQuadSources[q]].m_pNode;
                if (pSource != nullptr)
                    pSource->MarkSubdivisionDirty();
                m_nOffendingQuad = static_cast<int32_t>(4 * q);
                EyeVec3 vCentre;
                int nCorners = 0;
                for (int j = 0; j < 4; ++j)
                    if (n[j] >= 0 && n[j] < nPoints)
                    {
                        vCentre += m_vControlPoints[static_cast<size_t>(n[j])];
                        ++nCorners;
                    }
                if (!bSelfEdgePoint && nCorners > 0)
                {
                    m_vErrorPoint = vCentre / static_cast<float>(nCorners);
                    bErrorPoint = true;
                }
                continue;
            }
            for (int j = 0; j < 4; ++j)
            {
                setEdges.Insert(EdgeKey(n[j], n[(j + 1) % 4]));
                vFaces.push_back(n[j]);
            }
            vFaceQuads.push_back(static_cast<int32_t>(q));
        }
        if (bFailed)
        {
            AddMessage(c_nMessageReverted);
            WriteCageSkins();
            m_bErrorPointSet = bErrorPoint;
            return;
        }
        nLevel = BoundLevelByBudget(nLevel);
        if (nLevel == 0)
        {
            WriteCageSkins();
            return;
        }
        RefineControlMesh(vFaces, vFaceQuads, nLevel);
        WriteRefinedSkins();
    }
    catch (const std::exception&)
    {
        m_pRefinement.reset();
        AddMessage(c_nMessageInternal);
        // The unrefined quads need far less memory; when even they fail the skins stay as they were.
        try
        {
            WriteCageSkins();
        }
        catch (const std::exception&)
        {
        }
    }
}
