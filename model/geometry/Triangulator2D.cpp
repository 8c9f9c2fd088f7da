/*
 * Keeps a list of scaled 2D points and the Delaunay triangles built from it, each triangle holding
 * indices into that list. SetPoints, each refinement pass and the grid resampling change the
 * points and then call Triangulate, which builds new triangles with corners only, so metrics last
 * until the next triangulation. Mask removal deletes triangles but keeps their points, so a later
 * Triangulate can bring the triangles back. SetAspect belongs before SetPoints: stored points are
 * not rescaled, yet the conversions back to unit or pixel coordinates divide by the current
 * scales.
 */
#include "model/geometry/Triangulator2D.h"

#include "model/geometry/DelaunayTriangulate.h"
#include "model/geometry/TriangleHelpers.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace
{
// Pixel bound of a mapped coordinate: truncated and clamped to 0 .. nLimit - 1.
int32_t PixelBound(float fValue, int32_t nLimit)
{
    // Written as a negated comparison so that NaN also ends at 0 and does not reach the integer
    // cast.
    if (!(fValue >= 0.0f))
        return 0;
    // Compared as a float before the cast, because converting a float beyond the int32_t range is
    // undefined. With a limit of 640, 700.2 gives 639 and 12.9 gives 12.
    if (fValue >= static_cast<float>(nLimit - 1))
        return nLimit - 1;
    return static_cast<int32_t>(fValue);
}

bool IsMaskBitSet(const std::vector<uint32_t>& vMask, int64_t nBit)
{
    // Bit 70 is bit 6 of word 2: 70 >> 5 is 2 and 70 & 31 is 6.
    const uint64_t uiWord = static_cast<uint64_t>(nBit) >> 5;
    if (uiWord >= vMask.size())
        return false;
    return (vMask[uiWord] >> (nBit & 31)) & 1u;
}

// Twice the signed area of the triangle spanned by a and b; swapping the arguments flips the sign.
float Cross2D(const EyeVec2& a, const EyeVec2& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

// Scales of 1 leave coordinates unchanged until SetAspect is called, and keep the divisions by
// scale valid.
CTriangulator2D::CTriangulator2D() : m_fScaleX(1.0f), m_fScaleY(1.0f), m_nInputCount(0) {}

CTriangulator2D::~CTriangulator2D() = default;

void CTriangulator2D::SetAspect(float fWidth, float fHeight)
{
    // The negated tests reject NaN as well as zero and negative sizes; the previous scales then
    // stay.
    if (!(fWidth > 0.0f) || !(fHeight > 0.0f))
        return;
    // A 1920 x 1080 image gets the scales 1 and 0.5625.
    const float fLarger = std::max(fWidth, fHeight);
    m_fScaleX = fWidth / fLarger;
    m_fScaleY = fHeight / fLarger;
}

void CTriangulator2D::SetPoints(const std::vector<EyeVec3>& vPoints)
{
    const int32_t nCount = static_cast<int32_t>(vPoints.size());
    m_vPoints.resize(vPoints.size());
#pragma omp parallel for
    for (int32_t i = 0; i < nCount; i++)
        m_vPoints[i] = EyeVec2(vPoints[i].x * m_fScaleX, vPoints[i].y * m_fScaleY);
    // Refinement appends its points behind these, so indices below this count stay input points
    // until a grid resampling replaces the list.
    m_nInputCount = nCount;
    Triangulate();
}

void CTriangulator2D::Triangulate()
{
    if (m_vPoints.size() < 3)
        return;

    const int32_t nCount = static_cast<int32_t>(m_vPoints.size());
    std::vector<double> vCoords(m_vPoints.size() * 2);
#pragma omp parallel for
    for (int32_t i = 0; i < nCount; i++)
    {
        vCoords[2 * i] = m_vPoints[i].x;
        vCoords[2 * i + 1] = m_vPoints[i].y;
    }
    // Cleared before the call, so that a failed triangulation leaves an empty list and not
    // triangles of the earlier points.
    m_lTriangles.clear();

    std::vector<uint32_t> vTriangles;
    std::vector<int32_t> vHalfEdges;
    // Collinear points give no triangles; that is an empty result, not an error.
    if (!DelaunayTriangulate(vCoords, vTriangles, vHalfEdges))
        return;

    m_lTriangles.reserve(vTriangles.size() / 3);
    for (size_t i = 0; i + 2 < vTriangles.size(); i += 3)
    {
        auto pTriangle = std::make_unique<STriangle2D>();
        for (int k = 0; k < 3; k++)
            pTriangle->m_anCorners[k] = static_cast<int32_t>(vTriangles[i + k]);
        m_lTriangles.push_back(std::move(pTriangle));
    }
}

void CTriangulator2D::GetPoints(std::vector<EyeVec3>& vOut) const
{
    const int32_t nCount = static_cast<int32_t>(m_vPoints.size());
    vOut.resize(m_vPoints.size());
#pragma omp parallel for
    for (int32_t i = 0; i < nCount; i++)
        vOut[i] = EyeVec3(m_vPoints[i].x / m_fScaleX, m_vPoints[i].y / m_fScaleY, 0.0f);
}

void CTriangulator2D::GetIndices(std::vector<uint32_t>& vOut) const
{
    vOut.clear();
    vOut.reserve(m_lTriangles.size() * 3);
    for (const auto& pTriangle : m_lTriangles)
    {
        const int32_t* pCorners = pTriangle->m_anCorners;
        if (pCorners[0] < 0 || pCorners[1] < 0 || pCorners[2] < 0)
            continue;
        // The triangulation runs clockwise; callers want counter-clockwise faces.
        vOut.push_back(static_cast<uint32_t>(pCorners[0]));
        vOut.push_back(static_cast<uint32_t>(pCorners[2]));
        vOut.push_back(static_cast<uint32_t>(pCorners[1]));
    }
}

// Triangulates the points afresh instead of reading m_lTriangles, so triangles deleted by a mask
// do not change the hull.
void CTriangulator2D::GetHullPoints(std::vector<EyeVec3>& vOut) const
{
    vOut.clear();
    std::vector<double> vCoords;
    vCoords.reserve(m_vPoints.size() * 2);
    for (const EyeVec2& v : m_vPoints)
    {
        vCoords.push_back(v.x);
        vCoords.push_back(v.y);
    }

    std::vector<uint32_t> vTriangles;
    std::vector<int32_t> vHalfEdges;
    if (!DelaunayTriangulate(vCoords, vTriangles, vHalfEdges))
        return;

    // Both ends of every half-edge without an opposite lie on the hull.
    std::vector<bool> vOnHull(m_vPoints.size(), false);
    for (size_t e = 0; e < vHalfEdges.size(); e++)
    {
        if (vHalfEdges[e] != -1)
            continue;
        // The half-edge runs from corner e to the next corner of the same triangle, wrapping at
        // the third: e = 3 leads to 4, and e = 5 back to 3.
        const size_t nNext = 3 * (e / 3) + (e + 1) % 3;
        vOnHull[vTriangles[e]] = true;
        vOnHull[vTriangles[nNext]] = true;
    }
    // Going through the flags gives each hull point once, although it is an end of more than one
    // border edge.
    for (size_t i = 0; i < m_vPoints.size(); i++)
        if (vOnHull[i])
            vOut.emplace_back(m_vPoints[i].x, m_vPoints[i].y, 0.0f);
}

void CTriangulator2D::RemoveTriangles(const std::vector<uint32_t>& vMask, int32_t nWidth, int32_t nHeight,
                                      bool bRequireInside)
{
    // Needed before the erase: for an empty size TriangleTouchesMask returns bRequireInside, so
    // with false every triangle would be deleted.
    if (nWidth <= 0 || nHeight <= 0)
        return;
    std::erase_if(m_lTriangles, [&](const std::unique_ptr<STriangle2D>& pTriangle)
                  { return !TriangleTouchesMask(*pTriangle, vMask, nWidth, nHeight, bRequireInside); });
}

bool CTriangulator2D::TriangleTouchesMask(const STriangle2D& sTriangle, const std::vector<uint32_t>& vMask,
                                          int32_t nWidth, int32_t nHeight, bool bRequireInside) const
{
    if (nWidth <= 0 || nHeight <= 0)
        return bRequireInside;

    // A triangle whose corners are not all stored points touches nothing.
    EyeVec3 avCorners[3];
    for (int k = 0; k < 3; k++)
    {
        const int32_t nIndex = sTriangle.m_anCorners[k];
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vPoints.size())
            return false;
        const EyeVec2& v = m_vPoints[nIndex];
        // Dividing by the scale gives the unit coordinate, and the mask size turns it into pixels:
        // a stored y of 0.28125 with scale 0.5625 and height 1080 lands at 540.
        avCorners[k] = EyeVec3(v.x * static_cast<float>(nWidth) / m_fScaleX,
                               v.y * static_cast<float>(nHeight) / m_fScaleY, 0.0f);
    }

    const float fMinX = std::min({avCorners[0].x, avCorners[1].x, avCorners[2].x});
    const float fMaxX = std::max({avCorners[0].x, avCorners[1].x, avCorners[2].x});
    const float fMinY = std::min({avCorners[0].y, avCorners[1].y, avCorners[2].y});
    const float fMaxY = std::max({avCorners[0].y, avCorners[1].y, avCorners[2].y});
    // Truncated bounds are enough for the half-pixel reach: if the largest x is 3.9 the box ends
    // at column 3, and the centre of column 4, at 4.5, is already 0.6 away. A triangle outside the
    // image still gets border pixels, which the distance test then turns down.
    const int32_t nColumn0 = PixelBound(fMinX, nWidth), nColumn1 = PixelBound(fMaxX, nWidth);
    const int32_t nRow0 = PixelBound(fMinY, nHeight), nRow1 = PixelBound(fMaxY, nHeight);

    // Set pixels are searched when one is enough; clear pixels when none may touch.
    const bool bLookForSet = !bRequireInside;
    for (int32_t i = nRow0; i <= nRow1; i++)
    {
        for (int32_t j = nColumn0; j <= nColumn1; j++)
        {
            // The bit number is computed in 64 bits, since a 50000 x 50000 mask has 2.5 billion
            // pixels, more than int32_t holds.
            const bool bSet = IsMaskBitSet(vMask, static_cast<int64_t>(i) * nWidth + j);
            // Only one kind of pixel can decide the result, so the others skip the costlier
            // geometry tests.
            if (bSet != bLookForSet)
                continue;
            const EyeVec3 vCentre(static_cast<float>(j) + 0.5f, static_cast<float>(i) + 0.5f, 0.0f);
            const EyeVec3 vClosest =
                ClosestPointOnTriangle(avCorners[0], avCorners[1], avCorners[2], vCentre);
            // 0.25 is half a pixel squared; a centre exactly that far away does not count by
            // distance.
            const bool bTouches = (vCentre - vClosest).LengthSquared() < 0.25f ||
                                  IsPointInTriangle(vCentre, avCorners[0], avCorners[1], avCorners[2]);
            if (bTouches)
                return bLookForSet;
        }
    }
    // No deciding pixel was found: false if a set one was needed, true if clear ones were
    // forbidden.
    return !bLookForSet;
}

void CTriangulator2D::ComputeTriangle(STriangle2D& sTriangle) const
{
    const int32_t* pCorners = sTriangle.m_anCorners;
    for (int k = 0; k < 3; k++)
    {
        if (pCorners[k] < 0 || static_cast<size_t>(pCorners[k]) >= m_vPoints.size())
        {
            // The insert point is left as it was. The key of -1 sorts such a triangle to the end,
            // as no real area gives a lower one.
            sTriangle.m_vCircumcenter = EyeVec2(-100.0f, -100.0f);
            sTriangle.m_fCircumradiusSq = 0.0f;
            sTriangle.m_fAreaKey = -1.0f;
            return;
        }
    }
    const EyeVec2& a = m_vPoints[pCorners[0]];
    const EyeVec2& b = m_vPoints[pCorners[1]];
    const EyeVec2& c = m_vPoints[pCorners[2]];

    // Circumcentre where the perpendicular bisectors of ab and bc meet.
    const float fDet = (a.x - b.x) * (b.y - c.y) - (a.y - b.y) * (b.x - c.x);
    // fDet is twice the signed area, so nearly collinear corners skip the division and get a
    // radius of 0.
    if (std::fabs(fDet) >= 1e-5f)
    {
        const float fAB = (a.x * a.x + a.y * a.y - b.x * b.x - b.y * b.y) * 0.5f;
        const float fBC = (b.x * b.x + b.y * b.y - c.x * c.x - c.y * c.y) * 0.5f;
        // Cramer's rule on the two bisector equations. For a = (0, 0), b = (1, 0), c = (0, 1),
        // fDet is 1, fAB -0.5 and fBC 0, which gives the centre (0.5, 0.5) and a squared radius of
        // 0.5.
        sTriangle.m_vCircumcenter.x = (fAB * (b.y - c.y) - fBC * (a.y - b.y)) / fDet;
        sTriangle.m_vCircumcenter.y = ((a.x - b.x) * fBC - (b.x - c.x) * fAB) / fDet;
        const EyeVec2 vRadius = sTriangle.m_vCircumcenter - a;
        sTriangle.m_fCircumradiusSq = vRadius.Dot(vRadius);
    }
    else
    {
        sTriangle.m_vCircumcenter = EyeVec2(-100.0f, -100.0f);
        sTriangle.m_fCircumradiusSq = 0.0f;
    }

    sTriangle.m_fAreaKey = std::fabs(Cross2D(b - a, c - a)) - 1.0f;

    // The centroid, or the middle of an edge that is much longer than the other two.
    sTriangle.m_vInsertPoint = (a + b + c) * 0.33333334f;
    const float fAB = (b - a).Length(), fBC = (c - b).Length(), fCA = (a - c).Length();
    if (fAB > 0.75f * (fBC + fCA))
        sTriangle.m_vInsertPoint = (a + b) * 0.5f;
    // More than one test can hold, and the last one wins: with fAB and fBC 1 and fCA 0.1, both
    // long edges exceed 0.75 * 1.1 = 0.825, and the middle of bc is kept.
    if (fBC > 0.75f * (fCA + fAB))
        sTriangle.m_vInsertPoint = (b + c) * 0.5f;
    if (fCA > 0.75f * (fBC + fAB))
        sTriangle.m_vInsertPoint = (c + a) * 0.5f;
}

void CTriangulator2D::ComputeAllTriangles()
{
    const int32_t nCount = static_cast<int32_t>(m_lTriangles.size());
#pragma omp parallel for
    // Each iteration writes its own triangle and only reads the points, so the loop needs no
    // locking.
    for (int32_t i = 0; i < nCount; i++)
        ComputeTriangle(*m_lTriangles[i]);
}

void CTriangulator2D::Refine(int32_t nPoints, bool bUniform)
{
    if (nPoints == 0 || m_lTriangles.empty() || m_vPoints.empty())
        return;

    while (nPoints > 0 && !m_lTriangles.empty())
    {
        // Has to run in every pass, because Triangulate has just replaced the triangles and their
        // sort keys are 0.
        ComputeAllTriangles();
        std::sort(m_lTriangles.begin(), m_lTriangles.end(),
                  [](const std::unique_ptr<STriangle2D>& a, const std::unique_ptr<STriangle2D>& b)
                  { return a->m_fAreaKey > b->m_fAreaKey; });

        // Split the biggest triangles first, stopping at the first whose circumcircle has less than
        // half the squared radius of the biggest one's.
        const float fLimit = m_lTriangles.front()->m_fCircumradiusSq * 0.5f;
        const size_t nCandidates = std::min(static_cast<size_t>(nPoints), m_lTriangles.size());
        int32_t nTaken = 0;
        for (size_t k = 0; k < nCandidates; k++)
        {
            // The first triangle is exempt, so every pass inserts at least one point and the loop
            // ends. With a squared radius of 0.08 in front, a third triangle of 0.03 ends the
            // pass, even if a later one would qualify.
            if (k > 0 && m_lTriangles[k]->m_fCircumradiusSq < fLimit)
                break;
            m_vPoints.push_back(m_lTriangles[k]->m_vInsertPoint);
            nTaken++;
        }
        Triangulate();
        nPoints -= nTaken;
    }

    if (bUniform)
        ResampleToGrid();
}

void CTriangulator2D::ResampleToGrid()
{
    if (m_lTriangles.empty())
        return;

    double dEdgeSum = 0.0;
    for (const auto& pTriangle : m_lTriangles)
    {
        const int32_t* pCorners = pTriangle->m_anCorners;
        if (pCorners[0] < 0 || pCorners[1] < 0 || pCorners[2] < 0)
            continue;
        const EyeVec2& a = m_vPoints[pCorners[0]];
        const EyeVec2& b = m_vPoints[pCorners[1]];
        const EyeVec2& c = m_vPoints[pCorners[2]];
        dEdgeSum += (b - a).Length() + (c - b).Length() + (a - c).Length();
    }
    const float fMeanEdge = static_cast<float>(dEdgeSum / static_cast<double>(m_lTriangles.size()) / 3.0);
    // A zero or non-finite mean edge would make the cell size below useless, so the points stay as
    // they are.
    if (!(fMeanEdge > 0.0f) || !std::isfinite(fMeanEdge))
        return;
    // Shrinks the cell so that a whole number of them spans the x axis: scale 1 and a mean edge of
    // 0.3 give ceil(3.33) = 4 cells of 0.25. The y axis uses the same size and need not divide
    // evenly.
    const float fCell = m_fScaleX / std::ceil(m_fScaleX / fMeanEdge);

    // The cells the points occupy, then their corners, each once.
    std::set<std::pair<int32_t, int32_t>> sCells;
    for (const EyeVec2& v : m_vPoints)
    {
        float fX = v.x / fCell, fY = v.y / fCell;
        // The cast truncates towards zero, so negative values are moved down first: -0.3 becomes
        // -1.3 and falls in cell -1, not in cell 0.
        if (fX < 0.0f)
            fX -= 1.0f;
        if (fY < 0.0f)
            fY -= 1.0f;
        sCells.emplace(static_cast<int32_t>(fX), static_cast<int32_t>(fY));
    }
    std::set<std::pair<float, float>> sCorners;
    for (const auto& [nX, nY] : sCells)
    {
        const float fX = static_cast<float>(nX) * fCell, fY = static_cast<float>(nY) * fCell;
        sCorners.emplace(fX, fY);
        sCorners.emplace(fX + fCell, fY);
        sCorners.emplace(fX, fY + fCell);
        sCorners.emplace(fX + fCell, fY + fCell);
    }

    m_vPoints.clear();
    m_vPoints.reserve(sCorners.size());
    // Border cells can reach past the image: with cells of 0.25 a point at x = 1 falls in cell 4,
    // whose right corners at 1.25 are pulled back to 1.
    for (const auto& [fX, fY] : sCorners)
        m_vPoints.emplace_back(std::clamp(fX, 0.0f, m_fScaleX), std::clamp(fY, 0.0f, m_fScaleY));
    Triangulate();
}

void CTriangulator2D::Clear()
{
    m_vPoints.clear();
    m_lTriangles.clear();
    m_nInputCount = 0;
}
