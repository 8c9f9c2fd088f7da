// What the library does with loaded mesh levels: vertex radii, quads paired from triangles and
// triangles from quads, tangent frames, the lightmap-UV check, level scaling, ray-cast copies and the
// combined levels of a chain of meshes.

#include "assets/Assets.h"

#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

// Distances are measured from the mesh origin and then divided by the largest one, so the radii
// end up in 0..1: lengths 2 and 4 become 0.5 and 1.
void CAssets::ComputeVertexRadii(SMeshData& rLevel)
{
    rLevel.m_vVertexRadii.resize(rLevel.m_vVertices.size());
    float fLargest = 0.0f;
    for (size_t i = 0; i < rLevel.m_vVertices.size(); ++i)
    {
        rLevel.m_vVertexRadii[i] = rLevel.m_vVertices[i].m_vPosition.Length();
        fLargest = std::max(fLargest, rLevel.m_vVertexRadii[i]);
    }
    // With no vertices, or all of them at the origin, the largest length is 0; the radii then stay
    // 0 instead of being divided by it.
    if (fLargest > 0.0f)
    {
        for (float& rfRadius : rLevel.m_vVertexRadii)
            rfRadius /= fLargest;
    }
}

namespace
{
// Below this many elements a pass runs on the calling thread: small leaf meshes gain nothing from a
// thread team.
constexpr long long c_nMinParallelMeshElements = 4096;

// Two triangles that share an edge and the quad they would form. The corners run around the quad's
// outline, and a lower score means corners closer to right angles.
struct SQuadCandidate
{
    uint32_t m_uiFirst = 0;
    uint32_t m_uiSecond = 0;
    std::array<uint32_t, 4> m_auiCorners{};
    float m_fScore = 0.0f;
};

using TMeshEdge = std::pair<uint32_t, uint32_t>;

// Neighbouring triangles usually run along their shared edge in opposite directions, so the
// smaller index goes first and both find the same key: (7, 3) and (3, 7) give (3, 7).
TMeshEdge SortedEdge(uint32_t a, uint32_t b)
{
    return a < b ? TMeshEdge(a, b) : TMeshEdge(b, a);
}

// The z part of the cross product, which is twice the signed area of the triangle spanned by a and
// b. It is positive when b lies counterclockwise from a.
float Cross2(const EyeVec2& a, const EyeVec2& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

// Pairs neighbouring triangles greedily, best shaped quad first, and replaces the level's quad
// list. The triangle list is only read. Merged quads come first in the result, followed by the
// triangles that found no partner, each stored as a quad with its last corner repeated.
void CAssets::BuildQuadsFromTriangles(SMeshData& rLevel)
{
    rLevel.m_vQuadIndices.clear();
    const size_t nTriangles = rLevel.m_vIndices.size() / 3;
    if (nTriangles == 0)
        return;
    const uint32_t* puiCorners = rLevel.m_vIndices.data();
    const std::vector<SMeshVertex>& vVertices = rLevel.m_vVertices;

    // Edge table: at most five triangles per edge.
    std::map<TMeshEdge, std::array<uint32_t, 6>> mapEdges;
    for (size_t t = 0; t < nTriangles; ++t)
    {
        const uint32_t* c = puiCorners + 3 * t;
        for (int n = 0; n < 3; ++n)
        {
            std::array<uint32_t, 6>& rList = mapEdges[SortedEdge(c[n], c[(n + 1) % 3])];
            // Slot 5 is the count of the slots used before it. Triangles arrive in ascending
            // order, so those past the fifth on an edge have higher numbers than all the listed
            // ones and are never paired across that edge.
            if (rList[5] < 5)
                rList[rList[5]++] = static_cast<uint32_t>(t);
        }
    }

    std::vector<SQuadCandidate> vCandidates;
#pragma omp parallel for schedule(static) if (static_cast <long long>(nTriangles) >=                         \
                                              c_nMinParallelMeshElements)
    for (long long t = 0; t < static_cast<long long>(nTriangles); ++t)
    {
        const uint32_t* c = puiCorners + 3 * t;
        std::vector<SQuadCandidate> vOwn;
        for (int n = 0; n < 3; ++n)
        {
            // The lookup cannot miss, because the pass above entered all three edges of every
            // triangle. It must stay a find: operator[] may insert, which is not allowed while
            // other threads read the map.
            const auto it = mapEdges.find(SortedEdge(c[n], c[(n + 1) % 3]));
            const std::array<uint32_t, 6>& rList = it->second;
            for (uint32_t k = 0; k < rList[5]; ++k)
            {
                const uint32_t u = rList[k];
                // Skips the triangle itself and leaves each pair to its lower-numbered member, so
                // that a shared edge yields one candidate instead of two.
                if (u <= static_cast<uint32_t>(t))
                    continue;
                const int anOther[3] = {static_cast<int>(puiCorners[3 * u]),
                                        static_cast<int>(puiCorners[3 * u + 1]),
                                        static_cast<int>(puiCorners[3 * u + 2])};
                const int nFourth =
                    FindThirdCorner(anOther, static_cast<int>(c[n]), static_cast<int>(c[(n + 1) % 3]));
                if (nFourth < 0)
                    continue;
                SQuadCandidate sCandidate;
                sCandidate.m_uiFirst = static_cast<uint32_t>(t);
                sCandidate.m_uiSecond = u;
                int nWrite = 0;
                // The neighbour's far corner goes between the two ends of the shared edge, which
                // keeps the outline in order. For triangle 0 1 2 sharing edge 0-1 (n = 0) with a
                // triangle whose third corner is 3, the quad is 0 3 1 2.
                for (int j = 0; j < 3; ++j)
                {
                    sCandidate.m_auiCorners[static_cast<size_t>(nWrite++)] = c[j];
                    if (j == n)
                        sCandidate.m_auiCorners[static_cast<size_t>(nWrite++)] =
                            static_cast<uint32_t>(nFourth);
                }
                EyeVec3 e[4];
                for (int j = 0; j < 4; ++j)
                    e[j] = (vVertices[sCandidate.m_auiCorners[static_cast<size_t>((j + 1) % 4)]].m_vPosition -
                            vVertices[sCandidate.m_auiCorners[static_cast<size_t>(j)]].m_vPosition)
                               .Normalized();
                // The edges have unit length, so each term is the absolute cosine of a corner
                // angle. A rectangle scores 0, and a rhombus with angles of 60 and 120 degrees
                // scores 4 * 0.5 = 2.
                sCandidate.m_fScore = std::fabs(e[0].Dot(e[1])) + std::fabs(e[1].Dot(e[2])) +
                                      std::fabs(e[2].Dot(e[3])) + std::fabs(e[3].Dot(e[0]));
                vOwn.push_back(sCandidate);
            }
        }
        if (!vOwn.empty())
        {
#pragma omp critical(MeshQuadCandidates)
            // Threads arrive here in no fixed order, so the list has no meaningful order until the
            // sort below.
            vCandidates.insert(vCandidates.end(), vOwn.begin(), vOwn.end());
        }
    }
    // Equal scores in triangle order, so that the pairing does not depend on the threads.
    std::sort(vCandidates.begin(), vCandidates.end(),
              [](const SQuadCandidate& a, const SQuadCandidate& b)
              {
                  if (a.m_fScore != b.m_fScore)
                      return a.m_fScore < b.m_fScore;
                  return a.m_uiFirst != b.m_uiFirst ? a.m_uiFirst < b.m_uiFirst : a.m_uiSecond < b.m_uiSecond;
              });
    std::vector<char> vUsed(nTriangles, 0);
    std::vector<uint32_t>& rQuads = rLevel.m_vQuadIndices;
    for (const SQuadCandidate& sCandidate : vCandidates)
    {
        // The candidates come best first, so a triangle goes to the best quad still open to it and
        // is never used twice.
        if (vUsed[sCandidate.m_uiFirst] || vUsed[sCandidate.m_uiSecond])
            continue;
        vUsed[sCandidate.m_uiFirst] = vUsed[sCandidate.m_uiSecond] = 1;
        rQuads.insert(rQuads.end(), sCandidate.m_auiCorners.begin(), sCandidate.m_auiCorners.end());
    }
    // The diagonal from corner 0 to corner 2 is the one with the larger sum of squared half areas.
    const long long nQuads = static_cast<long long>(rQuads.size() / 4);
#pragma omp parallel for schedule(static) if (nQuads >= c_nMinParallelMeshElements)
    // Only merged quads are in the list at this point. The leftover triangles are appended
    // afterwards, so their repeated corner stays in last place. Each pass writes only its own four
    // indices, so the quads can be handled in parallel.
    for (long long q = 0; q < nQuads; ++q)
    {
        uint32_t* c = rQuads.data() + 4 * q;
        const EyeVec3& p0 = vVertices[c[0]].m_vPosition;
        const EyeVec3& p1 = vVertices[c[1]].m_vPosition;
        const EyeVec3& p2 = vVertices[c[2]].m_vPosition;
        const EyeVec3& p3 = vVertices[c[3]].m_vPosition;
        const float fS02 =
            (p1 - p0).Cross(p2 - p0).LengthSquared() + (p2 - p0).Cross(p3 - p0).LengthSquared();
        const float fS13 =
            (p2 - p1).Cross(p3 - p1).LengthSquared() + (p3 - p1).Cross(p0 - p1).LengthSquared();
        // Moving the start by one corner turns a b c d into b c d a: the winding is kept and the
        // old diagonal 1-3 becomes 0-2. SyncTrianglesAndQuads cuts along 1-3, which is thus the
        // diagonal with the smaller sum.
        if (fS13 > fS02)
            std::rotate(c, c + 1, c + 4);
    }
    for (size_t t = 0; t < nTriangles; ++t)
    {
        if (vUsed[t])
            continue;
        const uint32_t* c = puiCorners + 3 * t;
        // SyncTrianglesAndQuads turns this form back into exactly one triangle, since the half
        // made of corners 1, 2 and 3 has two equal corners.
        rQuads.insert(rQuads.end(), {c[0], c[1], c[2], c[2]});
    }
}

// Fills whichever of the two index lists is missing from the other. If both are present,
// bKeepQuads leaves them as they are; without it the triangles are merged into the quad list and
// the triangle list is rebuilt from all quads. A level with neither list stays empty.
void CAssets::SyncTrianglesAndQuads(SMeshData& rLevel, bool bKeepQuads)
{
    if (!bKeepQuads && !rLevel.m_vIndices.empty() && !rLevel.m_vQuadIndices.empty())
    {
        // The copy has to be taken first, because BuildQuadsFromTriangles clears the quad list.
        const std::vector<uint32_t> vKept = rLevel.m_vQuadIndices;
        BuildQuadsFromTriangles(rLevel);
        rLevel.m_vQuadIndices.insert(rLevel.m_vQuadIndices.end(), vKept.begin(), vKept.end());
        // Emptying the list sends the level into the branch below, which makes triangles from the
        // paired and the kept quads alike.
        rLevel.m_vIndices.clear();
    }
    if (rLevel.m_vIndices.empty())
    {
        rLevel.m_vIndices.reserve(rLevel.m_vQuadIndices.size() * 3 / 4 + 1);
        // One to three indices left over at the end do not make a quad and are ignored.
        for (size_t i = 0; i + 3 < rLevel.m_vQuadIndices.size(); i += 4)
        {
            const uint32_t* q = rLevel.m_vQuadIndices.data() + i;
            // Each half is tested by itself, so a quad with a repeated corner gives one triangle,
            // or none if both halves collapse. The quad 4 5 6 6 gives only 4 5 6.
            if (q[1] != q[0] && q[3] != q[0] && q[1] != q[3])
                rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {q[0], q[1], q[3]});
            if (q[1] != q[2] && q[1] != q[3] && q[3] != q[2])
                rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {q[1], q[2], q[3]});
        }
    }
    else if (rLevel.m_vQuadIndices.empty())
        BuildQuadsFromTriangles(rLevel);
}

// Returns true if it had to make the frame. A tangent or binormal shorter than 0.1 counts as
// missing, and then both are replaced, even if the other one was usable, so that they fit
// together.
bool CAssets::FillTangentFrame(SMeshVertex& rVertex)
{
    if (rVertex.m_vTangent.Length() >= 0.1f && rVertex.m_vBinormal.Length() >= 0.1f)
        return false;
    const EyeVec3& n = rVertex.m_vNormal;
    // The x axis serves as reference unless the normal is that axis itself, where the cross
    // product would be zero; y takes its place there. For the normal (0, 0, 1) the binormal
    // becomes (0, 1, 0) and the tangent (1, 0, 0).
    const EyeVec3 vReference =
        n == EyeVec3(1.0f, 0.0f, 0.0f) ? EyeVec3(0.0f, 1.0f, 0.0f) : EyeVec3(1.0f, 0.0f, 0.0f);
    rVertex.m_vBinormal = n.Cross(vReference).Normalized();
    rVertex.m_vTangent = rVertex.m_vBinormal.Cross(n).Normalized();
    return true;
}

namespace
{
// One texture coordinate of the level and up to three of the vertices that have it; a coordinate that
// more vertices share counts as held by a vertex outside any one triangle.
struct SUvPoint
{
    float m_fU;
    float m_fV;
    // Counts all the vertices at this coordinate and may exceed 3, while only the first three are
    // stored below. Code that walks the array must stop at 3.
    uint32_t m_uiVertexCount;
    std::array<uint32_t, 3> m_auiVertices;
};

// Whether vertex p lies inside the texture-space triangle t0 t1 t2 of signed area fArea (strictly off
// the edges t0-t1 and t2-t0, on or inside the third).
bool InsideUvTriangle(const EyeVec2& t0, const EyeVec2& t1, const EyeVec2& t2, float fArea, const EyeVec2& p)
{
    // fA and fW are twice the signed areas of t0 t1 p and t2 t0 p, on the same scale as fArea. The
    // point is inside if both have fArea's sign and their sum does not exceed it. For (0,0),
    // (1,0), (0,1), fArea is 1: the point (0.25, 0.25) gives 0.25 + 0.25 and is inside, (1, 1)
    // gives 1 + 1 and is outside.
    const float fA = Cross2(t1 - t0, p - t0);
    const float fW = Cross2(t0 - t2, p - t2);
    // A point equal to one of the corners makes fA or fW zero and fails here, so vertices that
    // merely meet at a corner do not count as overlapping.
    const bool bSameSign = (fA > 0.0f && fW > 0.0f) || (fA < 0.0f && fW < 0.0f);
    return bSameSign && (fArea < 0.0f ? (fW < -1e-7f && fArea <= fA + fW) : (fW > 1e-7f && fArea >= fA + fW));
}

// The distinct texture coordinates of the level in cells about as large as its typical triangle, kept
// by cell (only the cells that hold any), so that a triangle looks only at the coordinates near it. The
// cells follow the triangles, not the bounds: one stray coordinate far away does not crowd the others
// into a few cells. A triangle over many cells looks at the coordinates of its u range instead.
class CUvGrid
{
  public:
    CUvGrid(const std::vector<SMeshVertex>& vVertices, const std::vector<uint32_t>& vIndices)
    {
        std::vector<uint32_t> vOrder;
        vOrder.reserve(vVertices.size());
        for (size_t i = 0; i < vVertices.size(); ++i)
        {
            const EyeVec2& t = vVertices[i].m_vTexCoords;
            // A coordinate that is no finite number is inside no triangle.
            if (std::isfinite(t.x) && std::isfinite(t.y))
                vOrder.push_back(static_cast<uint32_t>(i));
        }
        // Sorting puts equal coordinates side by side, so the merge below needs to look only at
        // the last point. The vertex index as last criterion fixes which three vertices a crowded
        // coordinate keeps.
        std::sort(vOrder.begin(), vOrder.end(),
                  [&](uint32_t a, uint32_t b)
                  {
                      const EyeVec2& ta = vVertices[a].m_vTexCoords;
                      const EyeVec2& tb = vVertices[b].m_vTexCoords;
                      return ta.x < tb.x || (ta.x == tb.x && (ta.y < tb.y || (ta.y == tb.y && a < b)));
                  });
        for (const uint32_t i : vOrder)
        {
            const EyeVec2& t = vVertices[i].m_vTexCoords;
            if (m_vPoints.empty() || m_vPoints.back().m_fU != t.x || m_vPoints.back().m_fV != t.y)
                m_vPoints.push_back({t.x, t.y, 0, {}});
            SUvPoint& rPoint = m_vPoints.back();
            // The count goes on past the three slots, which is how AnyPoint knows that more
            // vertices share the coordinate. Five vertices at one spot give a count of 5 with
            // three indices stored.
            if (rPoint.m_uiVertexCount < 3)
                rPoint.m_auiVertices[rPoint.m_uiVertexCount] = i;
            ++rPoint.m_uiVertexCount;
        }
        // Without points no cells are built, not even the closing entry of m_vCellStart. AnyPoint
        // checks for this before it touches the cells.
        if (m_vPoints.empty())
            return;
        // The order by u gives the u range directly from the two ends; the smallest v can be
        // anywhere and needs the pass below.
        m_fMinU = m_vPoints.front().m_fU;
        m_fMaxU = m_vPoints.back().m_fU;
        m_fMinV = m_vPoints.front().m_fV;
        for (const SUvPoint& rPoint : m_vPoints)
            m_fMinV = std::min(m_fMinV, rPoint.m_fV);
        // The cell's side: the median extent of the triangles that have one.
        std::vector<double> vExtents;
        vExtents.reserve(vIndices.size() / 3);
        for (size_t t = 0; t + 2 < vIndices.size(); t += 3)
        {
            const uint32_t* c = vIndices.data() + t;
            if (c[0] >= vVertices.size() || c[1] >= vVertices.size() || c[2] >= vVertices.size())
                continue;
            const EyeVec2& t0 = vVertices[c[0]].m_vTexCoords;
            const EyeVec2& t1 = vVertices[c[1]].m_vTexCoords;
            const EyeVec2& t2 = vVertices[c[2]].m_vTexCoords;
            const double dExtent =
                std::max(double(std::max({t0.x, t1.x, t2.x})) - std::min({t0.x, t1.x, t2.x}),
                         double(std::max({t0.y, t1.y, t2.y})) - std::min({t0.y, t1.y, t2.y}));
            // Triangles collapsed to a point are left out. The side therefore stays above zero and
            // the division below is defined; if no triangle has an extent, it stays 1.
            if (std::isfinite(dExtent) && dExtent > 0.0)
                vExtents.push_back(dExtent);
        }
        double dSide = 1.0;
        if (!vExtents.empty())
        {
            // The median ignores outliers: extents 1, 1, 1 and 100 give a side of 1, where the
            // mean would be above 25. Only the middle element is needed, so a full sort is
            // avoided.
            std::nth_element(vExtents.begin(), vExtents.begin() + vExtents.size() / 2, vExtents.end());
            dSide = vExtents[vExtents.size() / 2];
        }
        m_dCellsPerUnit = 1.0 / dSide;
        std::vector<std::pair<uint64_t, uint32_t>> vByCell(m_vPoints.size());
        for (size_t i = 0; i < m_vPoints.size(); ++i)
            vByCell[i] = {Key(Column(m_vPoints[i].m_fU), Row(m_vPoints[i].m_fV)), static_cast<uint32_t>(i)};
        std::sort(vByCell.begin(), vByCell.end());
        m_vCellPoints.resize(vByCell.size());
        for (size_t i = 0; i < vByCell.size(); ++i)
        {
            // A change of key starts a new cell. Sorted keys 7, 7, 9 give the cell keys 7, 9 and
            // the starts 0, 2, with 3 added after the loop.
            if (m_vCellKeys.empty() || m_vCellKeys.back() != vByCell[i].first)
            {
                m_vCellKeys.push_back(vByCell[i].first);
                m_vCellStart.push_back(static_cast<uint32_t>(i));
            }
            m_vCellPoints[i] = vByCell[i].second;
        }
        // The closing entry lets AnyPoint read a cell's end as the start of the next one, for the
        // last cell too.
        m_vCellStart.push_back(static_cast<uint32_t>(vByCell.size()));
    }

    // Whether a coordinate with u in fMinU..fMaxU and v near fMinV..fMaxV, held by a vertex other than
    // the corners c, passes fnInside.
    template <typename TInside>
    bool AnyPoint(float fMinU, float fMaxU, float fMinV, float fMaxV, const uint32_t* c,
                  TInside fnInside) const
    {
        // Triangles wholly left or right of all the points need no search, and without points
        // there are no cells to search.
        if (m_vPoints.empty() || fMaxU < m_fMinU || fMinU > m_fMaxU)
            return false;
        // Rounding can let a point a hair outside the triangle's bounds count as inside: the rows
        // looked at reach a triangle's size beyond them.
        const float fMargin =
            (fMaxV - fMinV) + (fMaxU - fMinU) + 1e-6f * (std::fabs(fMinV) + std::fabs(fMaxV));
        const float fLowV = fMinV - fMargin, fHighV = fMaxV + fMargin;
        auto Try = [&](uint32_t uiPoint)
        {
            const SUvPoint& rPoint = m_vPoints[uiPoint];
            // A cell is wider than the range asked for at its borders, so u is tested again here.
            // The v margin is left to fnInside, which makes the exact decision.
            if (rPoint.m_fU < fMinU || rPoint.m_fU > fMaxU)
                return false;
            // A triangle has three corners, so among more than three vertices at least one is no
            // corner of it. With three or fewer, each stored index is compared with the corners.
            bool bOther = rPoint.m_uiVertexCount > 3;
            for (uint32_t j = 0; j < rPoint.m_uiVertexCount && j < 3 && !bOther; ++j)
            {
                const uint32_t v = rPoint.m_auiVertices[j];
                bOther = v != c[0] && v != c[1] && v != c[2];
            }
            return bOther && fnInside(EyeVec2(rPoint.m_fU, rPoint.m_fV));
        };
        const int64_t nU0 = Column(fMinU), nU1 = Column(fMaxU);
        const int64_t nV0 = Row(fLowV), nV1 = Row(fHighV);
        // The points of the u range, sorted by u: fewer to look at than cells for a large triangle.
        const auto itFirst = std::lower_bound(m_vPoints.begin(), m_vPoints.end(), fMinU,
                                              [](const SUvPoint& p, float u) { return p.m_fU < u; });
        const auto itLast = std::upper_bound(itFirst, m_vPoints.end(), fMaxU,
                                             [](float u, const SUvPoint& p) { return u < p.m_fU; });
        // Takes the route with fewer steps. With 40 points in the u range and 10 by 10 cells it
        // walks the 40 points; with 5000 points and 2 by 3 cells it looks up the 6 cells.
        if (static_cast<double>(itLast - itFirst) <= static_cast<double>(nU1 - nU0 + 1) * (nV1 - nV0 + 1))
        {
            for (auto it = itFirst; it != itLast; ++it)
                if (it->m_fV >= fLowV && it->m_fV <= fHighV &&
                    Try(static_cast<uint32_t>(it - m_vPoints.begin())))
                    return true;
            return false;
        }
        for (int64_t nV = nV0; nV <= nV1; ++nV)
            for (int64_t nU = nU0; nU <= nU1; ++nU)
            {
                const uint64_t uiKey = Key(nU, nV);
                // Only occupied cells have an entry, so a key that is not found means an empty
                // cell.
                const auto it = std::lower_bound(m_vCellKeys.begin(), m_vCellKeys.end(), uiKey);
                if (it == m_vCellKeys.end() || *it != uiKey)
                    continue;
                const size_t nCell = static_cast<size_t>(it - m_vCellKeys.begin());
                for (uint32_t k = m_vCellStart[nCell]; k < m_vCellStart[nCell + 1]; ++k)
                    if (Try(m_vCellPoints[k]))
                        return true;
            }
        return false;
    }

  private:
    // The cell of a coordinate along one axis, clamped into 0 .. 2^31 - 1 (also for infinite values):
    // the clamp keeps the order, so a range of coordinates still lies in its range of cells.
    int64_t CellAlong(double dOffset) const
    {
        const double d = std::floor(dOffset * m_dCellsPerUnit);
        // Written as a negation so that NaN also ends up in cell 0, along with offsets at or below
        // zero.
        if (!(d > 0.0))
            return 0;
        // The limit is applied before the conversion, because converting a double that does not
        // fit the integer type is undefined.
        return d >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(d);
    }
    int64_t Column(float u) const { return CellAlong(static_cast<double>(u) - m_fMinU); }
    int64_t Row(float v) const { return CellAlong(static_cast<double>(v) - m_fMinV); }
    static uint64_t Key(int64_t nColumn, int64_t nRow)
    {
        // The row fills the upper 32 bits and the column the lower ones, so column 2 of row 1
        // gives 4294967298. CellAlong's limit keeps the column within its half; otherwise
        // different cells could share a key.
        return (static_cast<uint64_t>(nRow) << 32) | static_cast<uint64_t>(nColumn);
    }

    // Sorted by u, then v.
    std::vector<SUvPoint> m_vPoints;
    float m_fMinU = 0.0f, m_fMaxU = 0.0f, m_fMinV = 0.0f;
    double m_dCellsPerUnit = 1.0;
    // The cells that hold points, by key, with where their points start in m_vCellPoints.
    std::vector<uint64_t> m_vCellKeys;
    std::vector<uint32_t> m_vCellStart;
    std::vector<uint32_t> m_vCellPoints;
};
} // namespace

// Overlap means that some triangle holds, inside its texture-space area, a coordinate belonging to
// a vertex that is not one of its corners. In that case m_bLightmapUVs is cleared; it is never set
// here. The texture coordinates are copied to the lightmap coordinates either way.
void CAssets::CheckMeshUVOverlap(SMeshInfo& rMesh, int nLevel)
{
    if (nLevel < 0 || nLevel >= static_cast<int>(rMesh.m_vLods.size()))
        return;
    SMeshData& rLevel = rMesh.m_vLods[static_cast<size_t>(nLevel)];
    std::vector<SMeshVertex>& vVertices = rLevel.m_vVertices;
    const long long nVertices = static_cast<long long>(vVertices.size());
    // Built once before the parallel loop and only read inside it, so the threads can share it
    // without locking.
    const CUvGrid cGrid(vVertices, rLevel.m_vIndices);

    bool bOverlap = false;
    const long long nTriangles = static_cast<long long>(rLevel.m_vIndices.size() / 3);
    const uint32_t* puiCorners = rLevel.m_vIndices.data();
#pragma omp parallel for schedule(dynamic, 256) if (nTriangles >= c_nMinParallelMeshElements)
    for (long long t = 0; t < nTriangles; ++t)
    {
        bool bFound = false;
#pragma omp atomic read
        bFound = bOverlap;
        // An OpenMP loop cannot be left with break, so once one thread has found an overlap the
        // remaining triangles are skipped one by one.
        if (bFound)
            continue;
        const uint32_t* c = puiCorners + 3 * t;
        // The grid's constructor skips triangles with missing corners too; here the test also
        // protects the reads just below.
        if (c[0] >= vVertices.size() || c[1] >= vVertices.size() || c[2] >= vVertices.size())
            continue;
        const EyeVec2 t0 = vVertices[c[0]].m_vTexCoords;
        const EyeVec2 t1 = vVertices[c[1]].m_vTexCoords;
        const EyeVec2 t2 = vVertices[c[2]].m_vTexCoords;
        const float fArea = Cross2(t1 - t0, t2 - t0);
        // A triangle without area (a mesh without texture coordinates has only such) holds no vertex.
        if (fArea == 0.0f || std::isnan(fArea))
            continue;
        const bool bInside =
            cGrid.AnyPoint(std::min({t0.x, t1.x, t2.x}), std::max({t0.x, t1.x, t2.x}),
                           std::min({t0.y, t1.y, t2.y}), std::max({t0.y, t1.y, t2.y}), c,
                           [&](const EyeVec2& p) { return InsideUvTriangle(t0, t1, t2, fArea, p); });
        if (bInside)
        {
#pragma omp atomic write
            bOverlap = true;
        }
    }
#pragma omp parallel for schedule(static) if (nVertices >= c_nMinParallelMeshElements)
    // Runs after the test and writes a different member from the one the test read, so the result
    // does not depend on it.
    for (long long i = 0; i < nVertices; ++i)
        vVertices[static_cast<size_t>(i)].m_vLightmapTexCoords =
            vVertices[static_cast<size_t>(i)].m_vTexCoords;
    if (bOverlap)
        rMesh.m_bLightmapUVs = false;
}

namespace
{
// Changes only the positions and their box. The vertex radii are relative to the largest one, so a
// common positive factor leaves them correct.
void MultiplyMeshLevel(SMeshData& rLevel, float fFactor)
{
    for (SMeshVertex& rVertex : rLevel.m_vVertices)
        rVertex.m_vPosition *= fFactor;
    if (rLevel.m_cExtents.IsValid())
        rLevel.m_cExtents = EyeBounds(rLevel.m_cExtents.vMin * fFactor, rLevel.m_cExtents.vMax * fFactor);
}
} // namespace

// The box before unitizing (m_cOrigExtents) is in the file's size and stays as it is: only the
// stored positions and their box follow the base.
void CAssets::ScaleMeshLevel(SMeshInfo& rMesh, int nLevel)
{
    if (nLevel < 0 || nLevel >= static_cast<int>(rMesh.m_vLods.size()))
        return;
    // The scale always comes from level 0, whichever level is changed, so that all levels keep
    // their proportions. The range test above also guarantees that level 0 exists.
    const float fScale = rMesh.m_vLods[0].m_fOrigScale;
    // A scale of 0, infinity or NaN leaves the level as it is. UnscaleMeshLevel has the same
    // condition, so the two stay a matching pair.
    if (fScale != 0.0f && std::isfinite(fScale))
        MultiplyMeshLevel(rMesh.m_vLods[static_cast<size_t>(nLevel)], fScale);
}

void CAssets::UnscaleMeshLevel(SMeshInfo& rMesh, int nLevel)
{
    if (nLevel < 0 || nLevel >= static_cast<int>(rMesh.m_vLods.size()))
        return;
    const float fScale = rMesh.m_vLods[0].m_fOrigScale;
    // The reciprocal undoes ScaleMeshLevel up to rounding: with a scale of 2.5, a coordinate of 2
    // goes to 5 and 5 * 0.4 brings it back to 2.
    if (fScale != 0.0f && std::isfinite(fScale))
        MultiplyMeshLevel(rMesh.m_vLods[static_cast<size_t>(nLevel)], 1.0f / fScale);
}

namespace
{
// Combined levels own the skins and scenes a ray-cast preparation made for them.
void ReleaseCombinedLevels(SMeshInfo& rCombined)
{
    for (SMeshData& rLevel : rCombined.m_vLods)
    {
        // The scene was built from the skin, so it is released before the skin is deleted. Both
        // pointers are then cleared, so that a second call finds nothing left to delete.
        rLevel.m_cRayCast.Release();
        rLevel.m_cRayCast.m_pSkin = nullptr;
        delete rLevel.m_pSkin;
        rLevel.m_pSkin = nullptr;
    }
}
} // namespace

// The factor from stored positions to the mesh's own size. In a unitized mesh each level has its
// own; otherwise level 0's applies to all. A level out of range gives 1, which changes nothing.
float SMeshInfo::GetLevelBase(int nLevel) const
{
    if (nLevel < 0 || nLevel >= static_cast<int>(m_vLods.size()))
        return 1.0f;
    return m_bUnitized || nLevel == 0 ? m_vLods[static_cast<size_t>(nLevel)].m_fOrigScale
                                      : m_vLods[0].m_fOrigScale;
}

// Makes the level's skin on first use and then builds the ray-cast scene from it. The critical
// section lets one thread at a time do this, so two callers cannot both find the skin missing and
// make it twice.
void SMeshInfo::PrepareRayCast(int nLevel)
{
    if (nLevel < 0 || nLevel >= static_cast<int>(m_vLods.size()))
        return;
    SMeshData& rLevel = m_vLods[static_cast<size_t>(nLevel)];
    const float fBase = GetLevelBase(nLevel);
#pragma omp critical(MeshAssetRayCast)
    {
        // A skin that already exists is used as it is: later changes to the level's vertices do
        // not reach it.
        if (rLevel.m_pSkin == nullptr)
        {
            CSkin* pSkin = new CSkin();
            const uint32_t uiVertices = static_cast<uint32_t>(rLevel.m_vVertices.size());
            // Only triangles whose corners exist reach the scene.
            std::vector<uint32_t> vIndices;
            vIndices.reserve(rLevel.m_vIndices.size());
            for (size_t i = 0; i + 2 < rLevel.m_vIndices.size(); i += 3)
            {
                const uint32_t* c = rLevel.m_vIndices.data() + i;
                if (c[0] < uiVertices && c[1] < uiVertices && c[2] < uiVertices)
                    vIndices.insert(vIndices.end(), c, c + 3);
            }
            pSkin->ResizeTriangleIndices(static_cast<uint32_t>(vIndices.size()));
            // The vertices are copied one for one below, so the indices remain valid although some
            // triangles were dropped.
            std::copy(vIndices.begin(), vIndices.end(), pSkin->m_pIndices);
            pSkin->ResizeVertices(uiVertices);
            for (uint32_t i = 0; i < uiVertices; ++i)
            {
                const SMeshVertex& v = rLevel.m_vVertices[i];
                SSkinVertex& rOut = pSkin->m_pVertices[i];
                rOut.InitWhite();
                // The scene works in the mesh's own size, so the stored position is multiplied by
                // the level's base.
                rOut.m_vPosition = v.m_vPosition * fBase;
                rOut.m_vLodPosition = rOut.m_vPosition;
                rOut.m_fLodDataW = 1.0f;
                rOut.m_vNormal = v.m_vNormal;
                rOut.m_vBinormal = v.m_vBinormal;
                rOut.m_fBinormalW = 0.0f;
                rOut.m_vTangent = v.m_vTangent;
                rOut.m_vTexCoords = v.m_vTexCoords;
                rOut.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
                SSkinVertexExtra& rExtra = pSkin->m_pVertexExtras[i];
                // Clears the whole record first, so that the members not set below have a defined
                // value.
                std::memset(static_cast<void*>(&rExtra), 0, sizeof(rExtra));
                rExtra.m_vTexCoords2 = v.m_vLightmapTexCoords;
                rExtra.m_vAmbientOcclusion[3] = 1.0f;
            }
            pSkin->ApplyAmbientOcclusion(true, false);
            pSkin->SetBounds(rLevel.m_cExtents);
            rLevel.m_pSkin = pSkin;
        }
        rLevel.m_cRayCast.Build(rLevel.m_pSkin);
    }
}

// Tests only level 0 and never builds anything itself: until that level has a skin, which
// PrepareRayCast(0) provides, it reports no hit.
bool SMeshInfo::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SRayHit& rHit,
                             SSkinVertex& rAttributes) const
{
    if (m_vLods.empty() || m_vLods[0].m_pSkin == nullptr)
        return false;
    return m_vLods[0].m_cRayCast.IntersectInterpolated(vOrigin, vDirection, rHit, rAttributes, nullptr,
                                                       FLT_MAX);
}

// Turning the flag on empties the geometry and boxes of every level but keeps the level entries;
// turning it off loads the mesh again. If the flag already has the wanted value nothing happens,
// so a repeated call costs no reload.
void CAssets::SetMeshCollection(SMesh& rMesh, bool bCollection)
{
    if (rMesh.m_bCollection == bCollection)
        return;
    rMesh.m_bCollection = bCollection;
    if (!bCollection)
    {
        LoadMeshFile(rMesh, -1);
        return;
    }
    for (SMeshData& rLevel : rMesh.m_vLods)
    {
        rLevel.m_vVertices.clear();
        rLevel.m_vIndices.clear();
        rLevel.m_vQuadIndices.clear();
        rLevel.m_vVertexRadii.clear();
        rLevel.m_cExtents = EyeBounds();
        rLevel.m_cOrigExtents = EyeBounds();
    }
}

// Gives each mesh that links to another one a combined description: its own settings plus the
// levels of all the meshes along the chain. Meshes without a link lose theirs. Calling it again
// rebuilds the levels from scratch, so skins and scenes made for the earlier ones are gone.
void CAssets::BuildMoreLodsMeshes()
{
    for (SMesh& rMesh : m_vMeshes)
    {
        if (rMesh.m_nMoreLodsMeshID == -1)
        {
            if (rMesh.m_pMoreLodsInfo != nullptr)
                ReleaseCombinedLevels(*rMesh.m_pMoreLodsInfo);
            delete rMesh.m_pMoreLodsInfo;
            rMesh.m_pMoreLodsInfo = nullptr;
            continue;
        }
        // An existing object is kept and refilled, so its address stays the same from one call to
        // the next.
        if (rMesh.m_pMoreLodsInfo == nullptr)
            rMesh.m_pMoreLodsInfo = new SMeshInfo();
        SMeshInfo& rCombined = *rMesh.m_pMoreLodsInfo;
        // The description without the levels.
        rCombined.m_vWind = rMesh.m_vWind;
        rCombined.m_bRippleDirectionIsNormal = rMesh.m_bRippleDirectionIsNormal;
        rCombined.m_vRippleDir = rMesh.m_vRippleDir;
        rCombined.m_nFlip = rMesh.m_nFlip;
        rCombined.m_nOrient = rMesh.m_nOrient;
        rCombined.m_nSpineStyle = rMesh.m_nSpineStyle;
        rCombined.m_nPivotStyle = rMesh.m_nPivotStyle;
        rCombined.m_strName = rMesh.m_strName;
        rCombined.m_fWeight = rMesh.m_fWeight;
        rCombined.m_fCollisionScale = rMesh.m_fCollisionScale;
        rCombined.m_bUnitized = rMesh.m_bUnitized;
        rCombined.m_bLightmapUVs = rMesh.m_bLightmapUVs;
        rCombined.m_bDraftIsSimple = rMesh.m_bDraftIsSimple;
        rCombined.m_fScale = rMesh.m_fScale;
        // Must come before the clear, which would otherwise drop the only pointers to the skins
        // these levels own.
        ReleaseCombinedLevels(rCombined);
        rCombined.m_vLods.clear();

        const float fFirstScale = rMesh.m_vLods.empty() ? 1.0f : rMesh.m_vLods[0].m_fOrigScale;
        std::set<int32_t> setVisited;
        SMesh* pCurrent = &rMesh;
        // The set of visited IDs ends a chain that leads back into itself: A to B to A gives the
        // levels of A and B once each.
        while (pCurrent != nullptr && setVisited.insert(pCurrent->m_nID).second)
        {
            const bool bLater = !rCombined.m_vLods.empty();
            const float fCurrentScale = pCurrent->m_vLods.empty() ? 1.0f : pCurrent->m_vLods[0].m_fOrigScale;
            // Later meshes of the chain keep their size relative to the first one (a scale of 0 is not used).
            const float fFactor = bLater && fFirstScale != 0.0f ? fCurrentScale / fFirstScale : 1.0f;
            for (const SMeshData& rLevel : pCurrent->m_vLods)
            {
                // Levels without triangles are passed over, so a level's number here can differ
                // from its number in the source mesh.
                if (rLevel.m_vIndices.empty())
                    continue;
                // A copy of its own: the source's skin and scene stay with the source.
                rCombined.m_vLods.emplace_back();
                rCombined.m_vLods.back() = rLevel;
                if (fFactor != 1.0f)
                    MultiplyMeshLevel(rCombined.m_vLods.back(), fFactor);
            }
            pCurrent = GetMesh(pCurrent->m_nMoreLodsMeshID);
        }
        // Pads with empty levels so that levels 0 to 2 exist even for a short chain; longer ones
        // keep all their levels.
        while (rCombined.m_vLods.size() < 3)
            rCombined.m_vLods.emplace_back();
    }
}
