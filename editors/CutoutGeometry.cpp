/*
 * Turns an opacity picture into a textured mesh cut to its shape and stores it as a mesh level. A
 * band bent over the picture maps the straightened unit square to texture coordinates, and
 * BuildAlphaGrid samples the opacity through it into a bit grid. GenerateCutoutOutline draws a few
 * outline points around the opaque cells, BuildCutoutMesh triangulates, trims and refines them,
 * and StoreCutoutLevel writes vertices, tangent frames and anchors, while ReadCutoutEdit goes the
 * other way. Points, masks and anchors share the coordinates of the unit square; only
 * StoreCutoutLevel moves to pivot-relative positions. The band must be updated after a change of
 * its handles, before anything maps through it.
 */
#include "editors/CutoutGeometry.h"

#include "eye/PolylineFit.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/TriangleHelpers.h"
#include "model/geometry/Triangulator2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

// Bit grids ------------------------------------------------------------------------------------------

void SCutoutBitGrid::Resize(int32_t nWidth, int32_t nHeight, bool bFill)
{
    // Negative sizes become an empty grid. Cells are packed 32 to a word and the count is rounded
    // up, so a grid of 33 cells takes two words; when filled, its last word is 1 because only one
    // bit of it belongs to the grid. Old contents are dropped.
    m_nWidth = std::max(nWidth, 0);
    m_nHeight = std::max(nHeight, 0);
    const size_t uiBits = size_t(m_nWidth) * size_t(m_nHeight);
    m_vWords.assign((uiBits + 31) / 32, bFill ? 0xFFFFFFFFu : 0u);
    // Bits past the end stay clear, so that AnySet and AnyClear see only the grid.
    if (bFill && (uiBits & 31) != 0)
        m_vWords.back() = (1u << (uiBits & 31)) - 1u;
}

// Cells outside the grid read as clear, so callers may probe past the border without a check. Cell
// k = row * width + column lives in word k / 32 at bit k % 32: with a width of 10, column 3 of row
// 4 is cell 43, bit 11 of word 1.
bool SCutoutBitGrid::Get(int32_t nColumn, int32_t nRow) const
{
    if (nColumn < 0 || nRow < 0 || nColumn >= m_nWidth || nRow >= m_nHeight)
        return false;
    const size_t k = size_t(nRow) * size_t(m_nWidth) + size_t(nColumn);
    return ((m_vWords[k >> 5] >> (k & 31)) & 1u) != 0;
}

// Writes outside the grid are ignored, which also keeps the unused bits of the last word clear.
void SCutoutBitGrid::Set(int32_t nColumn, int32_t nRow, bool bValue)
{
    if (nColumn < 0 || nRow < 0 || nColumn >= m_nWidth || nRow >= m_nHeight)
        return;
    const size_t k = size_t(nRow) * size_t(m_nWidth) + size_t(nColumn);
    if (bValue)
        m_vWords[k >> 5] |= 1u << (k & 31);
    else
        m_vWords[k >> 5] &= ~(1u << (k & 31));
}

// Tests whole words, which is right only while the bits past the end stay clear. Code that writes
// m_vWords directly has to keep that rule.
bool SCutoutBitGrid::AnySet() const
{
    return std::any_of(m_vWords.begin(), m_vWords.end(), [](uint32_t w) { return w != 0; });
}

bool SCutoutBitGrid::AnyClear() const
{
    // Goes bit by bit and not by word, because the clear bits past the end would otherwise look
    // like clear cells. An empty grid has neither set nor clear cells, so both tests return false.
    const size_t uiBits = size_t(m_nWidth) * size_t(m_nHeight);
    for (size_t k = 0; k < uiBits; ++k)
        if (((m_vWords[k >> 5] >> (k & 31)) & 1u) == 0)
            return true;
    return false;
}

// Walks the cells under the segment with an integer line algorithm and stops at the first set one.
// The ends are rounded to the nearest cell index, so x = 1 on a grid 8 wide gives column 8, which
// reads as clear. Ends that round to the same cell hit nothing, whatever that cell holds. Swapping
// a and b gives the same answer, since the walk starts at the smaller major coordinate.
bool SegmentHitsOpaque(const EyeVec3& a, const EyeVec3& b, const SCutoutBitGrid& rGrid)
{
    const float fW = float(rGrid.m_nWidth), fH = float(rGrid.m_nHeight);
    int nC0 = int(fW * a.x + 0.5f), nR0 = int(fH * a.y + 0.5f);
    int nC1 = int(fW * b.x + 0.5f), nR1 = int(fH * b.y + 0.5f);
    const bool bRowMajor = std::abs(nC1 - nC0) < std::abs(nR1 - nR0);
    // (major, minor) of both ends; the start has the smaller major coordinate.
    int nMajor0 = bRowMajor ? nR0 : nC0, nMinor0 = bRowMajor ? nC0 : nR0;
    int nMajor1 = bRowMajor ? nR1 : nC1, nMinor1 = bRowMajor ? nC1 : nR1;
    if (nMajor0 == nMajor1)
        return false;
    if (nMajor1 < nMajor0)
    {
        std::swap(nMajor0, nMajor1);
        std::swap(nMinor0, nMinor1);
    }
    const int nLength = nMajor1 - nMajor0;
    const int nMinorSpan = std::abs(nMinor1 - nMinor0);
    const int nStep = nMinor1 > nMinor0 ? 1 : -1;
    // The error term decides when the minor coordinate steps. For a length of 4 and a minor span
    // of 2 it runs 2, 0, then -2, which steps and adds 4 again, so the four cells have minor
    // offsets 0, 0, 1, 1. The cell at the far end is not tested.
    int nError = nLength / 2;
    int nMinor = nMinor0;
    for (int nMajor = nMajor0; nMajor < nMajor1; ++nMajor)
    {
        const int nColumn = bRowMajor ? nMinor : nMajor, nRow = bRowMajor ? nMajor : nMinor;
        if (rGrid.Get(nColumn, nRow))
            return true;
        nError -= nMinorSpan;
        if (nError < 0)
        {
            nMinor += nStep;
            nError += nLength;
        }
    }
    return false;
}

// Merges points that agree within 1e-6 and renumbers the triangles, giving new numbers in the
// order of first use. Points that no kept triangle names disappear, so a point list without
// triangles comes back empty. A triangle whose corners merge stays in the list, without area, and
// an incomplete last triple is dropped.
void WeldVertices(std::vector<EyeVec3>& vPoints, std::vector<uint32_t>& vIndices)
{
    std::map<EyeVec3, uint32_t, CompareVec3WithTolerance> mapSeen(CompareVec3WithTolerance(1e-6f));
    std::vector<EyeVec3> vWelded;
    std::vector<uint32_t> vKept;
    vKept.reserve(vIndices.size());
    for (size_t i = 0; i + 2 < vIndices.size(); i += 3)
    {
        // A triangle naming a point that does not exist is dropped whole.
        if (vIndices[i] >= vPoints.size() || vIndices[i + 1] >= vPoints.size() ||
            vIndices[i + 2] >= vPoints.size())
            continue;
        for (int k = 0; k < 3; ++k)
        {
            // The reference stays valid because the welded points grow in a separate list; vPoints
            // is replaced only after the loop.
            const EyeVec3& v = vPoints[vIndices[i + size_t(k)]];
            auto it = mapSeen.find(v);
            if (it == mapSeen.end())
            {
                it = mapSeen.emplace(v, uint32_t(vWelded.size())).first;
                vWelded.push_back(v);
            }
            vKept.push_back(it->second);
        }
    }
    vPoints.swap(vWelded);
    vIndices.swap(vKept);
}

// The straightening band -----------------------------------------------------------------------------

namespace
{
EyeVec3 Unit(const EyeVec3& v)
{
    return v.Normalized();
}

EyeVec3 BezierPoint(const EyeVec3 avB[4], float t)
{
    const float s = 1.0f - t;
    return avB[0] * (s * s * s) + avB[1] * (3.0f * s * s * t) + avB[2] * (3.0f * s * t * t) +
           avB[3] * (t * t * t);
}
} // namespace

CStraightenBand::CStraightenBand()
{
    // Update must follow Reset, because it fills the sampled lines that Map reads. The default
    // handles give a half width of 0.5 and a length of 1, so the aspect is 1 and the band maps the
    // unit square onto itself.
    Reset();
    Update(1.0f);
}

void CStraightenBand::Reset()
{
    m_avHandles[eBase] = EyeVec3(0.5f, 0.0f, 0.0f);
    m_avHandles[eFirst] = EyeVec3(0.5f, 0.25f, 0.0f);
    m_avHandles[eSecond] = EyeVec3(0.5f, 0.75f, 0.0f);
    m_avHandles[eTop] = EyeVec3(0.5f, 1.0f, 0.0f);
    m_avHandles[eWidth] = EyeVec3(1.0f, 0.0f, 0.0f);
}

void CStraightenBand::GetHandles(float afOut[10]) const
{
    for (int i = 0; i < eHandleCount; ++i)
    {
        afOut[2 * i] = m_avHandles[i].x;
        afOut[2 * i + 1] = m_avHandles[i].y;
    }
}

// Changes the handles alone. The sampled lines and the aspect keep their former values until
// Update runs, so Map must not be called in between.
void CStraightenBand::SetHandles(const float afIn[10])
{
    for (int i = 0; i < eHandleCount; ++i)
        m_avHandles[i] = EyeVec3(afIn[2 * i], afIn[2 * i + 1], 0.0f);
}

// Lays a cubic curve through the four points of avQ and returns points on it at equal distances
// along its length. pfLength may be null.
void CStraightenBand::SampleBezierByArcLength(const EyeVec3 avQ[4], EyeVec3 avOut[c_nSamples],
                                              float* pfLength)
{
    // The four points lie on the curve at t = 0, 1/4, 3/4 and 1; they are not its control points.
    // At t = 1/4 the Bernstein weights are 27/64, 27/64, 9/64 and 1/64. The ends' shares are taken
    // off first, then the 2 x 2 system for the inner control points is solved; 6.3209877 is
    // 4096/648, the inverse of its determinant.
    const EyeVec3 vD1 = avQ[1] - avQ[0] * 0.421875f - avQ[3] / 64.0f;
    const EyeVec3 vD2 = avQ[2] - avQ[0] / 64.0f - avQ[3] * 0.421875f;
    const EyeVec3 avB[4] = {avQ[0], (vD1 * 0.421875f - vD2 * 0.140625f) * 6.3209877f,
                            (vD2 * 0.421875f - vD1 * 0.140625f) * 6.3209877f, avQ[3]};
    EyeVec3 avS[100];
    float afA[100];
    // A table of running length over 100 points at even parameters. Even parameters are not even
    // distances on a bent curve, so the output is looked up by length below.
    for (int i = 0; i < 100; ++i)
    {
        avS[i] = BezierPoint(avB, float(i) / 99.0f);
        afA[i] = i == 0 ? 0.0f : afA[i - 1] + (avS[i] - avS[i - 1]).Length();
    }
    const float fLength = afA[99];
    // The ends are copied and not interpolated, so rounding in the length table cannot move them.
    avOut[0] = avQ[0];
    avOut[c_nSamples - 1] = avQ[3];
    for (int j = 1; j < c_nSamples - 1; ++j)
    {
        const float d = float(j) * fLength / float(c_nSamples - 1);
        // Finds the first table entry that reaches distance d and interpolates from the one before
        // it. Starting at 1 keeps k - 1 valid, and a span of no length, left by coinciding points,
        // uses its start point instead of dividing by zero.
        int k = 1;
        while (k < 99 && afA[k] < d)
            ++k;
        const float fSpan = afA[k] - afA[k - 1];
        const float t = fSpan > 0.0f ? (d - afA[k - 1]) / fSpan : 0.0f;
        avOut[j] = avS[k - 1] + (avS[k] - avS[k - 1]) * t;
    }
    if (pfLength != nullptr)
        *pfLength = fLength;
}

void CStraightenBand::Update(float fMaterialAspect)
{
    // Lengths and right angles are measured with x stretched by the material's aspect, and the
    // results are divided by it again at the end. A zero, negative or non-finite aspect counts as
    // 1, so that this division is always possible.
    const float a = fMaterialAspect > 0.0f && std::isfinite(fMaterialAspect) ? fMaterialAspect : 1.0f;
    EyeVec3 avC[4];
    for (int k = 0; k < 4; ++k)
        avC[k] = EyeVec3(a * m_avHandles[k].x, m_avHandles[k].y, 0.0f);
    // The width handle gives only a distance, half the band's width; its direction from the base
    // is ignored here.
    const float g = (EyeVec3(a * m_avHandles[eWidth].x, m_avHandles[eWidth].y, 0.0f) - avC[0]).Length();
    const EyeVec3 avT[4] = {avC[1] - avC[0], avC[2] - avC[0], avC[3] - avC[1], avC[3] - avC[2]};
    EyeVec3 avO[4], avR[4], avL[4];
    for (int k = 0; k < 4; ++k)
    {
        // The cross product with +z turns the tangent to its right: a centre line running up, (0,
        // 1), gives (1, 0). With g = 0.5 and the centre at x = 0.5, the right edge then lies at x
        // = 1 and the left one at x = 0.
        avO[k] = Unit(Unit(avT[k]).Cross(EyeVec3(0.0f, 0.0f, 1.0f))) * g;
        avR[k] = avC[k] + avO[k];
        avL[k] = avC[k] - avO[k];
    }
    EyeVec3 avCentre[c_nSamples], avRight[c_nSamples], avLeft[c_nSamples];
    float fCentreLength = 0.0f;
    SampleBezierByArcLength(avC, avCentre, &fCentreLength);
    // A centre line of no length has no straightened square: the band stays as it was.
    if (!(fCentreLength > 1e-5f) || !std::isfinite(fCentreLength))
        return;
    SampleBezierByArcLength(avR, avRight, nullptr);
    SampleBezierByArcLength(avL, avLeft, nullptr);
    // Full width over centre length, both in stretched units. A half width of 0.25 on a line of
    // length 1 gives an aspect of 0.5, a band twice as long as it is wide.
    m_fAspect = 2.0f * g / fCentreLength;
    for (int j = 0; j < c_nSamples; ++j)
    {
        m_avCentre[j] = EyeVec3(avCentre[j].x / a, avCentre[j].y, avCentre[j].z);
        m_avRight[j] = EyeVec3(avRight[j].x / a, avRight[j].y, avRight[j].z);
        m_avLeft[j] = EyeVec3(avLeft[j].x / a, avLeft[j].y, avLeft[j].z);
    }
    // Puts the width handle back on the right edge, square to the base of the centre line, so that
    // a handle dragged to another angle keeps its distance but not its direction.
    m_avHandles[eWidth] = EyeVec3((avC[0].x + avO[0].x) / a, avC[0].y + avO[0].y, avO[0].z);
}

// Carries a point of the straightened square to its place in the texture. y picks two neighbouring
// samples of the three lines; x runs from the left line at 0 over the centre at 0.5 to the right
// line at 1, so x = 0.25 lies halfway between left and centre.
EyeVec3 CStraightenBand::Map(const EyeVec3& vPoint) const
{
    const float c = float(c_nSamples - 1);
    // Only the index is clamped, not t. At y = 1 both indices are the last sample and t is 0;
    // above 1 the point stays on that last row, while a y below 0 extends the first span
    // backwards.
    const int i = std::clamp(int(c * vPoint.y), 0, c_nSamples - 1);
    const int i2 = std::min(i + 1, c_nSamples - 1);
    const float t = (vPoint.y - float(i) / c) * c;
    const EyeVec3 vM = m_avCentre[i] + (m_avCentre[i2] - m_avCentre[i]) * t;
    if (vPoint.x < 0.5f)
    {
        const EyeVec3 vL = m_avLeft[i] + (m_avLeft[i2] - m_avLeft[i]) * t;
        return vL + (vM - vL) * (2.0f * vPoint.x);
    }
    const EyeVec3 vR = m_avRight[i] + (m_avRight[i2] - m_avRight[i]) * t;
    return vM + (vR - vM) * (2.0f * vPoint.x - 1.0f);
}

// Judges by two opposite corners of the sampled lines, the start of the left one at (0, 0) and the
// end of the right one at (1, 1). It sees the band as of the last Update, not handles changed
// since.
bool CStraightenBand::IsIdentity() const
{
    const EyeVec3& l = m_avLeft[0];
    const EyeVec3& r = m_avRight[c_nSamples - 1];
    return std::fabs(l.x) < 1e-5f && std::fabs(l.y) < 1e-5f && std::fabs(l.z) < 1e-5f &&
           std::fabs(r.x - 1.0f) < 1e-5f && std::fabs(r.y - 1.0f) < 1e-5f && std::fabs(r.z) < 1e-5f;
}

// Straightens the centre line between the base and top handles. Only handles change, so Update has
// to follow before the band maps that way.
void CStraightenBand::MakeLinear(float fMaterialAspect)
{
    const float a = fMaterialAspect > 0.0f && std::isfinite(fMaterialAspect) ? fMaterialAspect : 1.0f;
    EyeVec3 avP[eHandleCount];
    for (int i = 0; i < eHandleCount; ++i)
        avP[i] = EyeVec3(m_avHandles[i].x * a, m_avHandles[i].y, m_avHandles[i].z);
    const float l = (avP[eBase] - avP[eWidth]).Length();
    // The inner handles use the full vector from base to top, so they must be set before d is
    // normalised. A quarter and three quarters are the parameters at which the sampled curve
    // passes through them, which spaces the line evenly.
    EyeVec3 d = avP[eTop] - avP[eBase];
    avP[eFirst] = avP[eBase] + d * 0.25f;
    avP[eSecond] = avP[eBase] + d * 0.75f;
    d.Normalize();
    // Keeps the handle at its former distance l from the base, at a right angle to the line in
    // stretched units. Update reads just this distance and then places the handle itself.
    avP[eWidth] = EyeVec3(avP[eBase].x - d.y * l, avP[eBase].y + d.x * l, avP[eBase].z);
    for (int i = 0; i < eHandleCount; ++i)
        m_avHandles[i] = EyeVec3(avP[i].x / a, avP[i].y, avP[i].z);
}

// Finds the triangles too coarse to follow the bend of the band. Level 0 or less flags none, 1 and
// 2 compare with a loose and a tight tolerance, 3 and above flag every triangle with valid
// indices. pOut, which may be null, receives three vertex indices for each flagged triangle in
// mesh order; the result tells whether there was one.
bool CStraightenBand::FindTrianglesNeedingPoints(int nLevel, const std::vector<EyeVec3>& vVertices,
                                                 const std::vector<uint32_t>& vIndices,
                                                 const std::vector<EyeVec3>& vAnchors,
                                                 std::vector<uint32_t>* pOut) const
{
    if (pOut != nullptr)
        pOut->clear();
    if (nLevel <= 0)
        return false;
    // Holds the position of each triangle's first index. A set, because an anchor and an edge can
    // flag the same triangle, which must come out once.
    std::set<size_t> setFlagged;
    const size_t nCount = vIndices.size() / 3 * 3;
    const auto Valid = [&](size_t t)
    {
        return vIndices[t] < vVertices.size() && vIndices[t + 1] < vVertices.size() &&
               vIndices[t + 2] < vVertices.size();
    };
    if (nLevel >= 3)
    {
        for (size_t t = 0; t < nCount; t += 3)
            if (Valid(t))
                setFlagged.insert(t);
    }
    else
    {
        const float fAnchorTolerance = nLevel == 1 ? 0.01f : 0.001f;
        const float fEdgeFactor = nLevel == 1 ? 0.08f : 0.05f;
        // Anchors come in pairs of point and direction; only the point is tested.
        for (size_t k = 0; k < vAnchors.size(); k += 2)
        {
            const EyeVec3& p = vAnchors[k];
            for (size_t t = 0; t < nCount; t += 3)
            {
                if (!Valid(t))
                    continue;
                const EyeVec3& v0 = vVertices[vIndices[t]];
                const EyeVec3& v1 = vVertices[vIndices[t + 1]];
                const EyeVec3& v2 = vVertices[vIndices[t + 2]];
                if (!IsPointInTriangle(p, v0, v1, v2))
                    continue;
                // Compares where the band puts the anchor with where the flat triangle would put
                // it, blending the mapped corners by the anchor's barycentric weights. A triangle
                // without area has no such weights and is not flagged here.
                const EyeVec3 e1 = v1 - v0, e2 = v2 - v0, w = p - v0;
                const float fDen = e2.Dot(e2) * e1.Dot(e1) - e2.Dot(e1) * e2.Dot(e1);
                if (fDen != 0.0f)
                {
                    const float b1 = (w.Dot(e1) * e2.Dot(e2) - w.Dot(e2) * e2.Dot(e1)) / fDen;
                    const float b2 = (w.Dot(e2) * e1.Dot(e1) - w.Dot(e1) * e2.Dot(e1)) / fDen;
                    const float b0 = 1.0f - b1 - b2;
                    const EyeVec3 vLinear = Map(v0) * b0 + Map(v1) * b1 + Map(v2) * b2;
                    if ((Map(p) - vLinear).Length() > fAnchorTolerance)
                        setFlagged.insert(t);
                }
                // The first triangle that holds the anchor settles it; later ones sharing its
                // border are not tried.
                break;
            }
        }
        for (size_t t = 0; t < nCount; t += 3)
        {
            if (!Valid(t))
                continue;
            for (int e = 0; e < 3; ++e)
            {
                const EyeVec3& va = vVertices[vIndices[t + size_t(e)]];
                const EyeVec3& vb = vVertices[vIndices[t + size_t((e + 1) % 3)]];
                // The same comparison at the middle of each edge, with a tolerance that grows with
                // the edge: at level 1 an edge of length 0.5 may be off by 0.04, at level 2 by
                // 0.025. One bad edge is enough.
                const EyeVec3 vMid = Map((va + vb) * 0.5f);
                if ((vMid - (Map(va) + Map(vb)) * 0.5f).Length() > fEdgeFactor * (vb - va).Length())
                {
                    setFlagged.insert(t);
                    break;
                }
            }
        }
    }
    if (pOut != nullptr)
        for (size_t t : setFlagged)
            pOut->insert(pOut->end(), {vIndices[t], vIndices[t + 1], vIndices[t + 2]});
    return !setFlagged.empty();
}

// Opacity and the alpha grid -------------------------------------------------------------------------

float SCutoutOpacity::Sample(float fU, float fV) const
{
    if (IsEmpty())
        return 0.0f;
    // Texel centres lie at half positions, hence the - 0.5. On a width of 4, u = 0.5 gives x =
    // 1.5, an even blend of texels 1 and 2. At u = 0 x is -0.5, and the clamps below turn that
    // into texel 0 alone: the border is repeated, not wrapped round.
    const float x = std::clamp(fU, 0.0f, 1.0f) * float(m_nWidth) - 0.5f;
    const float y = std::clamp(fV, 0.0f, 1.0f) * float(m_nHeight) - 0.5f;
    const int x0 = std::clamp(int(std::floor(x)), 0, m_nWidth - 1),
              y0 = std::clamp(int(std::floor(y)), 0, m_nHeight - 1);
    const int x1 = std::min(x0 + 1, m_nWidth - 1), y1 = std::min(y0 + 1, m_nHeight - 1);
    const float fx = std::clamp(x - float(x0), 0.0f, 1.0f), fy = std::clamp(y - float(y0), 0.0f, 1.0f);
    const auto At = [&](int c, int r) { return m_vValues[size_t(r) * size_t(m_nWidth) + size_t(c)]; };
    const float fBottom = At(x0, y0) + (At(x1, y0) - At(x0, y0)) * fx;
    const float fTop = At(x0, y1) + (At(x1, y1) - At(x0, y1)) * fx;
    return fBottom + (fTop - fBottom) * fy;
}

// Runs a colour through a fixed chain: offset and scale, inversion, a power curve, contrast,
// saturation with tint, and the output range. The steps do not commute, so their order is part of
// the result.
void AdjustColor(const float afIn[3], const float afAdj[16], float afOut[3])
{
    float c[3] = {afIn[0], afIn[1], afIn[2]};
    // The flags arrive as a float and are rounded to an integer. Bits 0 to 2 invert one channel
    // each and bit 3 applies the power curve to all three: 9 inverts the first channel and curves
    // them all.
    const int nBits = int(std::floor(afAdj[12] + 0.5f));
    for (int i = 0; i < 3; ++i)
    {
        c[i] = (c[i] + afAdj[4]) * afAdj[0];
        if ((nBits >> i) & 1)
            c[i] = 1.0f - c[i];
        // A negative base with a fractional exponent would give NaN, so the value is raised to 0
        // first.
        if ((nBits >> 3) & 1)
            c[i] = std::pow(std::max(c[i], 0.0f), 2.2f);
        // Contrast pivots on 0.5: without an offset, a factor of 2 takes 0.75 to 1.0 and leaves
        // 0.5 where it is.
        c[i] = (c[i] + afAdj[9] - 0.5f) * afAdj[5] + 0.5f;
    }
    const float fGrey = c[0] * 0.2126f + c[1] * 0.7152f + c[2] * 0.0722f;
    const float afTint[3] = {afAdj[3], afAdj[7], afAdj[11]};
    for (int i = 0; i < 3; ++i)
    {
        // A factor of 0 leaves plain grey, 1 keeps the colour and more than 1 drives the channels
        // apart. The clamp comes before the output range, so the result stays between afAdj[14]
        // and afAdj[15], in whichever order these two stand.
        const float v = fGrey + (c[i] - fGrey) * afAdj[10] + afTint[i];
        afOut[i] = afAdj[14] + (afAdj[15] - afAdj[14]) * std::clamp(v, 0.0f, 1.0f);
    }
}

float AdjustOpacity(float fValue, const float afAdj[16])
{
    // The three inputs are equal, but inversion flags and tints differ by channel, so the outputs
    // need not be equal and it matters which one is returned.
    const float afIn[3] = {fValue, fValue, fValue};
    float afOut[3];
    AdjustColor(afIn, afAdj, afOut);
    // The grid reads the blue channel of the grey picture.
    return afOut[2];
}

// Fills rOut with the opaque cells of the straightened picture. The width follows the band's
// aspect: a height of 64 with an aspect of 0.5 gives 32 columns. rOut stays empty when there is no
// opacity, no height, or less than one column.
void BuildAlphaGrid(const SCutoutOpacity& rOpacity, const CStraightenBand& rBand, int32_t nHeight,
                    const SCutoutBitGrid* pMask, SCutoutBitGrid& rOut)
{
    rOut.Clear();
    if (rOpacity.IsEmpty() || nHeight <= 0)
        return;
    const float fWidth = float(nHeight) * rBand.GetAspect();
    // A band beyond any sense (thousands of times wider than long) is bounded, not allocated.
    const int32_t nWidth = std::isfinite(fWidth) ? std::min(int32_t(fWidth), int32_t(16384)) : 0;
    if (nWidth <= 0)
        return;
    // One byte per cell lets the parallel rows write their results without sharing a memory
    // location.
    std::vector<uint8_t> vOpaque(size_t(nWidth) * size_t(nHeight), 0);
    const int32_t nMask = pMask != nullptr && !pMask->IsEmpty() ? pMask->m_nWidth : 0;
#pragma omp parallel for schedule(static)
    for (int32_t r = 0; r < nHeight; ++r)
    {
        for (int32_t c = 0; c < nWidth; ++c)
        {
            const EyeVec3 p((float(c) + 0.5f) / float(nWidth), (float(r) + 0.5f) / float(nHeight), 0.0f);
            // The mask is read at the cell's place in the square, before the band bends it, and
            // may have a different resolution. A cell outside the mask keeps its 0 and skips the
            // costlier mapping.
            if (nMask > 0 && !pMask->Get(std::min(int(p.x * float(nMask)), nMask - 1),
                                         std::min(int(p.y * float(pMask->m_nHeight)), pMask->m_nHeight - 1)))
                continue;
            const EyeVec3 t = rBand.Map(p);
            const float fOpacity = rOpacity.Sample(t.x, t.y);
            // The opacity is rounded to a byte and has to exceed 10: 0.04 becomes 10 and counts as
            // clear, 0.042 becomes 11 and counts as opaque.
            vOpaque[size_t(r) * size_t(nWidth) + size_t(c)] =
                int(std::clamp(fOpacity, 0.0f, 1.0f) * 255.0f + 0.5f) > 10;
        }
    }
    // Packing into words runs on one thread: neighbouring texels share a word.
    rOut.Resize(nWidth, nHeight);
    for (size_t k = 0; k < vOpaque.size(); ++k)
        if (vOpaque[k] != 0)
            rOut.m_vWords[k >> 5] |= 1u << (k & 31);
}

// Outline generation ---------------------------------------------------------------------------------

int CutoutPointCount(int nSlider)
{
    // Maps the slider linearly to 4 to 20 points: 0 gives 4, 5000 gives 12 and 10000 gives 20.
    // GenerateCutoutOutline clamps its count to the same range.
    return int(float(std::clamp(nSlider, 0, 10000)) / 10000.0f * 16.0f + 4.0f);
}

namespace
{
// Triangulates the points in the unit square (scale 1 x 1) and welds the result.
void TriangulateAndWeld(const std::vector<EyeVec3>& vPoints, std::vector<EyeVec3>& vOutPoints,
                        std::vector<uint32_t>& vOutIndices)
{
    CTriangulator2D cTriangulator;
    cTriangulator.SetPoints(vPoints);
    cTriangulator.GetPoints(vOutPoints);
    cTriangulator.GetIndices(vOutIndices);
    WeldVertices(vOutPoints, vOutIndices);
}

// The longer side of the grid in cells, at least 1 because callers divide their step sizes by it.
float MaxSide(const SCutoutBitGrid& rGrid)
{
    return float(std::max({rGrid.m_nWidth, rGrid.m_nHeight, 1}));
}

// Builds the outline from two columns of points at the sides of the box and moves them inwards
// until they touch the opaque shape. A count of 12 gives 6 points a side; there are at least 2,
// since the spacing divides by n - 1.
void SlicesOutline(bool bCentre, int nCount, const EyeBounds& cBox, const SCutoutBitGrid& rFine,
                   std::vector<EyeVec3>& vOutline)
{
    const int n = std::max(nCount / 2, 2);
    const bool bValid = cBox.IsValid();
    const float s = bValid ? (cBox.vMax.y - cBox.vMin.y) / float(n - 1) : 0.0f;
    const float fMinX = bValid ? cBox.vMin.x : 0.0f, fMaxX = bValid ? cBox.vMax.x : 1.0f;
    const float fMinY = bValid ? cBox.vMin.y : 0.0f;
    std::vector<EyeVec3> v;
    // The layout matters below: indices 0 to n - 1 are the left column, n to 2n - 1 the right one,
    // and the optional centre column follows and never moves.
    for (int j = 0; j < n; ++j)
        v.emplace_back(fMinX, fMinY + float(j) * s, 0.0f);
    for (int j = 0; j < n; ++j)
        v.emplace_back(fMaxX, fMinY + float(j) * s, 0.0f);
    if (bCentre)
        for (int j = 0; j < n; ++j)
            v.emplace_back(0.5f, fMinY + float(j) * s, 0.0f);

    // A quarter of a cell per step. Moving one point can free its neighbour, so the passes repeat
    // until nothing moves, with a fixed limit as a stop.
    const float fStep = 0.25f / MaxSide(rFine);
    bool bMoved = true;
    for (int nPass = 0; nPass < 9999 && bMoved; ++nPass)
    {
        bMoved = false;
        for (int nSide = 0; nSide < 2; ++nSide)
        {
            for (int i = 0; i < n; ++i)
            {
                const int nIndex = nSide * n + i;
                EyeVec3 vCandidate = v[size_t(nIndex)];
                vCandidate.x += nSide == 0 ? fStep : -fStep;
                // With a centre column the sides stop at x = 0.5. The candidate then equals the
                // point, which does not count as a move, so the loop can end.
                if (bCentre)
                    vCandidate.x = nSide == 0 ? std::min(vCandidate.x, 0.5f) : std::max(vCandidate.x, 0.5f);
                // Only the edges to the neighbours in the same column are tested. The checks on i
                // keep the top of the left column from being joined to the bottom of the right
                // one.
                const bool bBlocked =
                    (i > 0 && SegmentHitsOpaque(vCandidate, v[size_t(nIndex - 1)], rFine)) ||
                    (i < n - 1 && SegmentHitsOpaque(vCandidate, v[size_t(nIndex + 1)], rFine));
                if (!bBlocked && !(vCandidate == v[size_t(nIndex)]))
                {
                    v[size_t(nIndex)] = vCandidate;
                    bMoved = true;
                }
            }
        }
    }
    std::vector<uint32_t> vIndices;
    TriangulateAndWeld(v, vOutline, vIndices);
}

using TEdgeSet = std::set<std::pair<uint32_t, uint32_t>>;

// Collects the edges used by an odd number of triangles, which for a plain mesh is its border.
// Each sighting toggles the edge, with the smaller index first so that direction does not matter:
// triangles 0 1 2 and 0 2 3 cancel the edge 0-2 and leave the four outer ones.
TEdgeSet BoundaryEdges(const std::vector<uint32_t>& vIndices)
{
    TEdgeSet setEdges;
    for (size_t t = 0; t + 2 < vIndices.size(); t += 3)
    {
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t a = vIndices[t + size_t(k)], b = vIndices[t + size_t((k + 1) % 3)];
            const std::pair<uint32_t, uint32_t> e(std::min(a, b), std::max(a, b));
            if (!setEdges.erase(e))
                setEdges.insert(e);
        }
    }
    return setEdges;
}

// Fits a polygon around the shape in stages: take the hull and thin it to nCount points, push
// points out until the edges clear the opaque cells, pull them in until they touch, bring them
// back into the unit square, push out the edges this has spoiled, then triangulate and trim. Each
// stage works in place on p and relies on the one before it.
void AdaptiveOutline(int nCount, const std::vector<EyeVec3>& vCorners, const EyeBounds& cBox,
                     const SCutoutBitGrid& rFine, const SCutoutBitGrid& rTrim, std::vector<EyeVec3>& vOutline)
{
    std::vector<EyeVec3> p;
    if (nCount <= 4)
    {
        p = {EyeVec3(cBox.vMin.x, cBox.vMin.y, 0.0f), EyeVec3(cBox.vMax.x, cBox.vMin.y, 0.0f),
             EyeVec3(cBox.vMax.x, cBox.vMax.y, 0.0f), EyeVec3(cBox.vMin.x, cBox.vMax.y, 0.0f)};
    }
    else
    {
        CTriangulator2D cHull;
        cHull.SetPoints(vCorners);
        cHull.GetHullPoints(p);
        cHull.Clear();
        if (!p.empty())
        {
            EyeVec3 c;
            for (const EyeVec3& v : p)
                c += v;
            c = c / float(p.size());
            // Thins the hull by merging its closest pair. The point farther from the centre gets
            // three quarters of the weight and the nearer one a quarter, so the outline loses
            // little of its reach. nJ is greater than nI, so erasing it leaves nI valid, and each
            // round removes exactly one point.
            while (p.size() > size_t(nCount))
            {
                size_t nI = 0, nJ = 1;
                float fBest = 3.4e38f;
                for (size_t i = 0; i < p.size(); ++i)
                    for (size_t j = i + 1; j < p.size(); ++j)
                    {
                        const float d = (p[i] - p[j]).LengthSquared();
                        if (d < fBest)
                        {
                            fBest = d;
                            nI = i;
                            nJ = j;
                        }
                    }
                const EyeVec3 f = (p[nI] - c).LengthSquared() > (p[nJ] - c).LengthSquared() ? p[nI] : p[nJ];
                p[nI] = (p[nI] + p[nJ] + f * 2.0f) / 4.0f;
                p.erase(p.begin() + std::ptrdiff_t(nJ));
            }
        }
    }

    CTriangulator2D cTriangulator;
    cTriangulator.SetPoints(p);
    std::vector<uint32_t> vIndices;
    cTriangulator.GetIndices(vIndices);
    // The border edges give each polygon point its two neighbours. The edges stay fixed from here
    // on while the points move, so the later stages need no new triangulation.
    const TEdgeSet setEdges = BoundaryEdges(vIndices);
    std::vector<std::vector<uint32_t>> vNeighbours(p.size());
    for (const auto& [a, b] : setEdges)
    {
        if (a < p.size() && b < p.size())
        {
            vNeighbours[a].push_back(b);
            vNeighbours[b].push_back(a);
        }
    }

    const float fSide = MaxSide(rFine);
    // When an edge crosses opaque cells, its point moves half a cell away from its other
    // neighbour, lengthening that other edge in its own direction. Points may leave the unit
    // square here, which a later stage repairs.
    for (int nPass = 0; nPass < 99; ++nPass)
    {
        for (size_t j = 0; j < p.size(); ++j)
        {
            if (vNeighbours[j].size() < 2)
                continue;
            const uint32_t q0 = vNeighbours[j][0], q1 = vNeighbours[j][1];
            if (SegmentHitsOpaque(p[j], p[q0], rFine))
                p[j] += Unit(p[j] - p[q1]) * (0.5f / fSide);
            if (SegmentHitsOpaque(p[j], p[q1], rFine))
                p[j] += Unit(p[j] - p[q0]) * (0.5f / fSide);
        }
    }

    // The centre is taken again because the points have moved; the inward pull and the outward
    // test of the last stage both use it.
    EyeVec3 c2;
    for (const EyeVec3& v : p)
        c2 += v;
    if (!p.empty())
        c2 = c2 / float(p.size());
    const float fStep = 0.25f / fSide;
    bool bMoved = true;
    for (int nPass = 0; nPass < 9999 && bMoved; ++nPass)
    {
        bMoved = false;
        for (size_t x = 0; x < p.size(); ++x)
        {
            // Tries a quarter-cell step towards the centre. If that makes an edge hit the shape,
            // the point tries to slide towards the blocking neighbour instead, and stays when this
            // is blocked as well. A point already at the centre is left alone, since it has no
            // direction to it.
            const EyeVec3 vCandidate = c2 == p[x] ? p[x] : p[x] + Unit(c2 - p[x]) * fStep;
            EyeVec3 vTarget = vCandidate;
            const std::vector<uint32_t>& vN = vNeighbours[x];
            auto itBlock = std::find_if(
                vN.begin(), vN.end(), [&](uint32_t k) { return SegmentHitsOpaque(vCandidate, p[k], rFine); });
            if (itBlock != vN.end())
            {
                const EyeVec3 vSecond = p[x] + Unit(p[*itBlock] - p[x]) * fStep;
                const bool bClear =
                    std::none_of(vN.begin(), vN.end(),
                                 [&](uint32_t k) { return SegmentHitsOpaque(vSecond, p[k], rFine); });
                vTarget = bClear ? vSecond : p[x];
            }
            if (!(vTarget == p[x]))
            {
                p[x] = vTarget;
                bMoved = true;
            }
        }
    }

    // After this loop the points lie within 0 to 1 on both axes, which the clamp at its end
    // ensures. Such a move can lay an edge over the shape again, hence the next stage.
    for (size_t x = 0; x < p.size(); ++x)
    {
        EyeVec3& v = p[x];
        if (v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f)
            continue;
        EyeVec3 d;
        for (const auto& [a, b] : setEdges)
            if (a == x || b == x)
                d += Unit(p[a == x ? b : a] - v);
        d.Normalize();
        const float ox = (v.x < 0.0f ? -v.x : 0.0f) + (v.x > 1.0f ? v.x - 1.0f : 0.0f);
        const float oy = (v.y < 0.0f ? -v.y : 0.0f) + (v.y > 1.0f ? v.y - 1.0f : 0.0f);
        // A direction without a component along an axis cannot repair that axis: clamping does.
        float fMove = 3.4e38f;
        if (d.y != 0.0f)
            fMove = std::min(fMove, oy / std::fabs(d.y));
        if (d.x != 0.0f)
            fMove = std::min(fMove, ox / std::fabs(d.x));
        if (fMove < 3.4e38f)
            v += d * fMove;
        v = EyeVec3(std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f), 0.0f);
    }

    bool bChanged = true;
    for (int nPass = 0; nPass < 99 && bChanged; ++nPass)
    {
        bChanged = false;
        // Moves both ends of an offending edge outwards. u is the edge's normal, flipped to point
        // away from the centre, with half of the direction from the centre added so that the edge
        // also drifts outwards.
        for (const auto& [a, b] : setEdges)
        {
            if (!SegmentHitsOpaque(p[a], p[b], rFine))
                continue;
            const EyeVec3 m = Unit((p[a] + p[b]) * 0.5f - c2);
            const EyeVec3 e = Unit(p[b] - p[a]);
            EyeVec3 u(e.y, -e.x, e.z);
            if (m.Dot(u) < 0.0f)
                u = -u;
            const EyeVec3 vMove = Unit(u + m * 0.5f) * fStep;
            const EyeVec3 vOldA = p[a], vOldB = p[b];
            for (uint32_t k : {a, b})
            {
                p[k] += vMove;
                p[k] = EyeVec3(std::clamp(p[k].x, 0.0f, 1.0f), std::clamp(p[k].y, 0.0f, 1.0f), 0.0f);
            }
            // A joint movement shorter than 0.001 does not count as a change, so an edge held by
            // the border of the square does not keep the loop running.
            if (((p[a] - vOldA) + (p[b] - vOldB)).LengthSquared() >= 1e-6f)
                bChanged = true;
        }
    }

    CTriangulator2D cFinal;
    cFinal.SetPoints(p);
    // The trim may leave points without a triangle; welding drops them, so the outline holds only
    // points that still carry some of the shape.
    cFinal.RemoveTriangles(rTrim.m_vWords, rTrim.m_nWidth, rTrim.m_nHeight, false);
    std::vector<EyeVec3> vPoints;
    cFinal.GetPoints(vPoints);
    cFinal.GetIndices(vIndices);
    WeldVertices(vPoints, vIndices);
    vOutline = vPoints;
}
} // namespace

// Finds a pivot and an outline for the opaque cells. It returns false only for an empty coarse
// grid, and then leaves vOutline untouched. A grid with no opaque cell returns true with an empty
// outline and no pivot.
bool GenerateCutoutOutline(bool bAdaptive, bool bCentre, int nCount, const SCutoutBitGrid& rCoarse,
                           const SCutoutBitGrid& rFine, const SCutoutBitGrid& rTrim, bool& rbPivot,
                           EyeVec3& rvPivot, std::vector<EyeVec3>& vOutline)
{
    rbPivot = false;
    if (rCoarse.IsEmpty())
        return false;
    nCount = std::clamp(nCount, 4, 20);
    const int w = rCoarse.m_nWidth, h = rCoarse.m_nHeight;

    // The pivot: the bottom centre of the shape, weighted towards the lowest opaque rows.
    if (h >= 2)
    {
        // At least two rows are needed, because m would be 0 below that and is a divisor. With six
        // rows or more m is 5: row 0 then weighs 1 and row 1 weighs 0.8 squared, 0.64. The height
        // average uses the fourth power of these, about 0.17 for row 1, which keeps the pivot
        // close to the bottom edge.
        const int m = std::min(h - 1, 5);
        double dX = 0.0, dWX = 0.0, dY = 0.0, dWY = 0.0;
        bool bSeen = false;
        int nRows = 0;
        for (int k = 0; k < h && nRows < m; ++k)
        {
            bool bRow = false;
            for (int l = 0; l < w; ++l)
            {
                if (!rCoarse.Get(l, k))
                    continue;
                bRow = bSeen = true;
                const double t = std::pow(1.0 - double(k) / double(m), 2.0);
                const double g = std::pow(t, 4.0);
                dX += t * double(l) / double(w);
                dWX += t;
                dY += g * double(k) / double(h);
                dWY += g;
            }
            if (bRow)
                ++nRows;
        }
        // An opaque row at k = m has a weight of 0, so opaque cells alone do not guarantee a sum
        // to divide by.
        if (bSeen && dWX > 0.0 && dWY > 0.0)
        {
            rbPivot = true;
            rvPivot = EyeVec3(float(dX / dWX), float(dY / dWY), 0.0f);
        }
    }

    // The corners of the opaque cells, each once, with their box.
    std::set<std::pair<int, int>> setSeen;
    // Neighbouring cells share corners, so the set admits each one once. Corners run one past the
    // last cell: the right edge of cell 3 on a grid 4 wide is 4/4 = 1.
    std::vector<EyeVec3> vCorners;
    EyeBounds cBox;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
        {
            if (!rCoarse.Get(c, r))
                continue;
            for (const auto& [dc, dr] : {std::pair(0, 0), std::pair(1, 0), std::pair(0, 1), std::pair(1, 1)})
                if (setSeen.emplace(c + dc, r + dr).second)
                {
                    vCorners.emplace_back(float(c + dc) / float(w), float(r + dr) / float(h), 0.0f);
                    cBox.Include(vCorners.back());
                }
        }

    vOutline.clear();
    if (vCorners.empty())
        return true;
    if (bAdaptive)
        AdaptiveOutline(nCount, vCorners, cBox, rFine, rTrim, vOutline);
    else
        SlicesOutline(bCentre, nCount, cBox, rFine, vOutline);
    return true;
}

// Mesh build -----------------------------------------------------------------------------------------

void BuildCutoutMesh(const SCutoutBuildInput& rIn, SCutoutBuildResult& rOut)
{
    // Starts from an empty result, then goes through optional mirroring, optional snapping, the
    // main triangulation and optional refinement. m_vPoints and m_vIndices receive the last mesh
    // produced; the lists of the earlier stage are kept beside it.
    rOut = SCutoutBuildResult();
    std::vector<EyeVec3> vP = rIn.m_vPoints;
    if (rIn.m_bMirror)
    {
        // The count is fixed beforehand so that the twins are not mirrored again. A point at x =
        // 0.3 gains one at 0.7, while one at 0.495 moves onto the centre line and gains none,
        // which avoids two points almost on top of each other.
        const size_t nBefore = vP.size();
        for (size_t i = 0; i < nBefore; ++i)
        {
            if (std::fabs(vP[i].x - 0.5f) < 0.01f)
                vP[i].x = 0.5f;
            else
                vP.emplace_back(1.0f - vP[i].x, vP[i].y, vP[i].z);
        }
    }
    const SCutoutBitGrid& rMask = rIn.m_cMask;
    static const SCutoutBitGrid c_cNoGrid;
    const SCutoutBitGrid& rAlpha = rIn.m_pAlpha != nullptr ? *rIn.m_pAlpha : c_cNoGrid;
    const float a = rIn.m_fAspect;

    // A slider of 5000 gives 0.5 and thus g = 0.05: a corner closer to the opposite edge than 5%
    // of that edge's length is moved onto it. At 0 the whole stage is skipped.
    const float fSnap = float(rIn.m_nSnapSlider) * 0.0001f;
    if (fSnap > 0.00001f)
    {
        const float g = fSnap * 0.1f;
        CTriangulator2D cSnap;
        cSnap.SetAspect(a, 1.0f);
        cSnap.SetPoints(vP);
        cSnap.RemoveTriangles(rMask.m_vWords, rMask.m_nWidth, rMask.m_nHeight, true);
        cSnap.RemoveTriangles(rAlpha.m_vWords, rAlpha.m_nWidth, rAlpha.m_nHeight, false);
        std::vector<EyeVec3> vPoints;
        std::vector<uint32_t> vT;
        cSnap.GetPoints(vPoints);
        cSnap.GetIndices(vT);
        WeldVertices(vPoints, vT);
        for (size_t t = 0; t + 2 < vT.size(); t += 3)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Edits the shared points in place, so later triangles already see the moved
                // corners. A snapped triangle loses its area; these triangles are thrown away and
                // only the points go on to the main triangulation.
                EyeVec3& q = vPoints[vT[t + size_t(k)]];
                const EyeVec3& vA = vPoints[vT[t + size_t((k + 1) % 3)]];
                const EyeVec3& vB = vPoints[vT[t + size_t((k + 2) % 3)]];
                const EyeVec3 vEdge = vB - vA;
                const float fLengthSq = vEdge.LengthSquared();
                if (fLengthSq == 0.0f)
                    continue;
                const float s = (q - vA).Dot(vEdge) / fLengthSq;
                const EyeVec3 vFoot = vA + vEdge * s;
                // The foot must lie strictly between the ends of the edge, otherwise the corner
                // would be moved onto or beyond another corner.
                if (s > 0.0f && s < 1.0f && (q - vFoot).Length() < g * std::sqrt(fLengthSq))
                    q = vFoot;
            }
        }
        vP = vPoints;
    }

    CTriangulator2D cMain;
    cMain.SetAspect(a, 1.0f);
    cMain.SetPoints(vP);
    cMain.RemoveTriangles(rMask.m_vWords, rMask.m_nWidth, rMask.m_nHeight, true);
    const float s = float(rIn.m_nTessellationSlider) * 0.0001f;
    if (s > 0.0f)
    {
        // The first removal limits refinement to the part that is kept, and the triangulated lists
        // are copied before Refine changes the triangulation.
        cMain.RemoveTriangles(rAlpha.m_vWords, rAlpha.m_nWidth, rAlpha.m_nHeight, false);
        cMain.GetPoints(rOut.m_vTriangulatedPoints);
        cMain.GetIndices(rOut.m_vTriangulatedIndices);
        WeldVertices(rOut.m_vTriangulatedPoints, rOut.m_vTriangulatedIndices);
        // The slider acts squared, for finer control at its low end: 5000 asks for 2500 and 10000
        // for 10000. After refining, both grids are applied again, since the smaller triangles can
        // follow them more closely.
        cMain.Refine(int32_t(s * s * 10000.0f), rIn.m_bGridTessellation);
        cMain.RemoveTriangles(rMask.m_vWords, rMask.m_nWidth, rMask.m_nHeight, true);
        cMain.RemoveTriangles(rAlpha.m_vWords, rAlpha.m_nWidth, rAlpha.m_nHeight, false);
        cMain.GetPoints(rOut.m_vTessellatedPoints);
        cMain.GetIndices(rOut.m_vTessellatedIndices);
        WeldVertices(rOut.m_vTessellatedPoints, rOut.m_vTessellatedIndices);
        rOut.m_vPoints = rOut.m_vTessellatedPoints;
        rOut.m_vIndices = rOut.m_vTessellatedIndices;
    }
    else
    {
        // Without tessellation the alpha grid is not applied to this triangulation, and the
        // tessellated lists stay empty.
        cMain.GetPoints(rOut.m_vTriangulatedPoints);
        cMain.GetIndices(rOut.m_vTriangulatedIndices);
        WeldVertices(rOut.m_vTriangulatedPoints, rOut.m_vTriangulatedIndices);
        rOut.m_vPoints = rOut.m_vTriangulatedPoints;
        rOut.m_vIndices = rOut.m_vTriangulatedIndices;
    }
}

// Levels ---------------------------------------------------------------------------------------------

void ReadCutoutEdit(const SMeshData& rLevel, SCutoutEdit& rEdit)
{
    rEdit.m_vPivot = EyeVec3(rLevel.m_fPivotX, rLevel.m_fPivotY, 0.0f);
    rEdit.m_vPoints.clear();
    for (const EyeVec2& v : rLevel.m_vPoints)
        rEdit.m_vPoints.emplace_back(v.x, v.y, 0.0f);
    // The mask is taken as square and its side comes from the bit count: 4096 bits give 64 x 64.
    const int32_t n = int32_t(std::sqrt(double(rLevel.m_vSolidMask.m_uiBitCount)));
    rEdit.m_cMask.Resize(n, n, true);
    for (size_t k = 0; k < size_t(n) * size_t(n); ++k)
    {
        // Bits that the stored words do not reach count as clear, so a short mask cannot cause a
        // read past its end.
        const bool bKeep = (k >> 5) < rLevel.m_vSolidMask.m_vWords.size() &&
                           ((rLevel.m_vSolidMask.m_vWords[k >> 5] >> (k & 31)) & 1u);
        if (!bKeep)
            rEdit.m_cMask.m_vWords[k >> 5] &= ~(1u << (k & 31));
    }
    rEdit.m_vColors = rLevel.m_vColors;
    rEdit.m_vAnchors.clear();
    for (const EyeVec2& v : rLevel.m_vCutoutAnchors)
        rEdit.m_vAnchors.emplace_back(v.x, v.y, 0.0f);
    // Pairs only: an odd last point has no direction.
    if (rEdit.m_vAnchors.size() % 2 != 0)
        rEdit.m_vAnchors.pop_back();
    const size_t nPairs = rEdit.m_vAnchors.size() / 2;
    rEdit.m_vAnchorIds = rLevel.m_vAnchorIds;
    rEdit.m_vAnchorSides = rLevel.m_vAnchorSides;
    // Exactly one id and one side for each pair: missing ids become 1 and missing sides 0, and
    // surplus entries are cut off.
    rEdit.m_vAnchorIds.resize(nPairs, 1);
    rEdit.m_vAnchorSides.resize(nPairs, 0);
    // Only the handles are restored. The band needs an Update with the material's aspect before it
    // is used to map.
    rEdit.m_cBand.SetHandles(rLevel.m_afStraighten);
}

namespace
{
// Barycentric weights of p in the triangle, in x and y.
void Barycentric(const EyeVec3& p, const EyeVec3& c0, const EyeVec3& c1, const EyeVec3& c2, float afOut[3])
{
    // Solves for the weights with z ignored. They add up to 1, and a point outside the triangle
    // gets negative ones. A triangle without area gives 1, 0, 0, so the point falls on the first
    // corner.
    const EyeVec3 v0(c1.x - c0.x, c1.y - c0.y, 0.0f), v1(c2.x - c0.x, c2.y - c0.y, 0.0f),
        v2(p.x - c0.x, p.y - c0.y, 0.0f);
    const float d00 = v0.Dot(v0), d01 = v0.Dot(v1), d11 = v1.Dot(v1), d20 = v2.Dot(v0), d21 = v2.Dot(v1);
    const float fDen = d00 * d11 - d01 * d01;
    const float w1 = fDen != 0.0f ? (d11 * d20 - d01 * d21) / fDen : 0.0f;
    const float w2 = fDen != 0.0f ? (d00 * d21 - d01 * d20) / fDen : 0.0f;
    afOut[0] = 1.0f - w1 - w2;
    afOut[1] = w1;
    afOut[2] = w2;
}

// Accepts either winding by asking for one sign on all three edges. Zero counts as positive, so
// the border belongs to counterclockwise triangles.
bool ContainsXY(const EyeVec3& p, const EyeVec3& a, const EyeVec3& b, const EyeVec3& c)
{
    const auto Edge = [&](const EyeVec3& u, const EyeVec3& v)
    { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
    const float e0 = Edge(a, b), e1 = Edge(b, c), e2 = Edge(c, a);
    return (e0 < 0.0f && e1 < 0.0f && e2 < 0.0f) || (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f);
}

float SignLike(float fValue, float fSign)
{
    return fSign < 0.0f ? -std::fabs(fValue) : std::fabs(fValue);
}
} // namespace

// Writes the edit state and the finished mesh into the level. vP is in the unit square and every
// index in vT must be below its size; the band has to be updated. Tangents, anchors and boxes are
// computed at full size, and the positions are scaled to radius 1 last of all.
void StoreCutoutLevel(const SCutoutEdit& rEdit, const std::vector<EyeVec3>& vP,
                      const std::vector<uint32_t>& vT, bool bTwoSided, float fTessellation,
                      float fSnapTolerance, SMeshData& rLevel)
{
    const EyeVec3& vPivot = rEdit.m_vPivot;
    rLevel.m_bIsCutout = true;
    rLevel.m_fPivotX = vPivot.x;
    rLevel.m_fPivotY = vPivot.y;
    rLevel.m_fTessellation = fTessellation;
    rLevel.m_vSolidMask.m_vWords = rEdit.m_cMask.m_vWords;
    rLevel.m_vSolidMask.m_uiBitCount = uint32_t(rEdit.m_cMask.m_nWidth) * uint32_t(rEdit.m_cMask.m_nHeight);
    rLevel.m_vPoints.clear();
    float fRadius = 0.0f;
    for (const EyeVec3& v : rEdit.m_vPoints)
    {
        rLevel.m_vPoints.emplace_back(v.x, v.y);
        // The largest distance of an outline point from the pivot, in square units. It serves only
        // the relative distance of the anchors and is not the scale computed at the end.
        fRadius = std::max(fRadius, std::hypot(v.x - vPivot.x, v.y - vPivot.y));
    }
    rEdit.m_cBand.GetHandles(rLevel.m_afStraighten);
    rLevel.m_fAngle = 0.0f;
    rLevel.m_fSnapTolerance = fSnapTolerance;
    rLevel.m_vColors = rEdit.m_vColors;
    // The colours form a square table, so its side is the root of their number; without colours
    // the vertices stay at the default colour.
    const int n = int(std::sqrt(double(rEdit.m_vColors.size())));

    const float s = rEdit.m_cBand.GetAspect();
    std::vector<SMeshVertex>& vVertices = rLevel.m_vVertices;
    vVertices.clear();
    vVertices.reserve(vP.size() * (bTwoSided ? 2 : 1));
    for (const EyeVec3& p : vP)
    {
        SMeshVertex v;
        // Puts the pivot at the origin and restores the band's proportions: with an aspect of 2
        // and a pivot at 0.5, the right border x = 1 lands at 1.0.
        v.m_vPosition = EyeVec3((p.x - vPivot.x) * s, p.y - vPivot.y, -vPivot.z);
        v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        const EyeVec3 t = rEdit.m_cBand.Map(p);
        v.m_vTexCoords = EyeVec2(t.x, t.y);
        v.m_vColor = EyeVec3();
        if (n > 0)
        {
            // Takes one table entry without blending, clamped because x = 1 on a table 4 wide
            // rounds to column 4. The lowest byte of the entry becomes the first colour component.
            const int c = std::min(std::max(int(float(n) * p.x + 0.5f), 0), n - 1);
            const int r = std::min(std::max(int(float(n) * p.y + 0.5f), 0), n - 1);
            const uint32_t uiColor = rEdit.m_vColors[size_t(r) * size_t(n) + size_t(c)];
            v.m_vColor = EyeVec3(float(uiColor & 0xFF) / 255.0f, float((uiColor >> 8) & 0xFF) / 255.0f,
                                 float((uiColor >> 16) & 0xFF) / 255.0f);
        }
        vVertices.push_back(v);
    }
    rLevel.m_vIndices = vT;
    rLevel.m_bTwoSided = bTwoSided;
    if (bTwoSided)
    {
        // The back is a second copy of the vertices, so that vertex i has its partner at m + i. It
        // lies 0.001 behind, faces the other way and has its u shifted by 1. Its triangles swap
        // two corners to turn the winding: 0 1 2 with m = 4 becomes 4 6 5.
        const uint32_t m = uint32_t(vVertices.size());
        for (uint32_t i = 0; i < m; ++i)
        {
            SMeshVertex v = vVertices[i];
            v.m_vPosition.z -= 0.001f;
            v.m_vNormal = -v.m_vNormal;
            v.m_vTexCoords.x += 1.0f;
            vVertices.push_back(v);
        }
        for (size_t t = 0; t + 2 < vT.size(); t += 3)
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {m + vT[t], m + vT[t + 2], m + vT[t + 1]});
    }

    // Tangent frames from the texture coordinates.
    std::vector<EyeVec3> vBinormals(vVertices.size()), vTangents(vVertices.size());
    const std::vector<uint32_t>& vAll = rLevel.m_vIndices;
    for (size_t t = 0; t + 2 < vAll.size(); t += 3)
    {
        const SMeshVertex& a = vVertices[vAll[t]];
        const SMeshVertex& b = vVertices[vAll[t + 1]];
        const SMeshVertex& c = vVertices[vAll[t + 2]];
        const EyeVec3 e1 = b.m_vPosition - a.m_vPosition, e2 = c.m_vPosition - a.m_vPosition;
        const float du1 = b.m_vTexCoords.x - a.m_vTexCoords.x, dv1 = b.m_vTexCoords.y - a.m_vTexCoords.y;
        const float du2 = c.m_vTexCoords.x - a.m_vTexCoords.x, dv2 = c.m_vTexCoords.y - a.m_vTexCoords.y;
        // Twice the signed area of the triangle in texture space. When it is 0 the division uses
        // 1, which keeps infinities out of the sums of the shared vertices.
        float r = du1 * dv2 - du2 * dv1;
        if (r == 0.0f)
            r = 1.0f;
        // vB is the direction in which v grows. vT2 is the opposite of the direction in which u
        // grows, which is why the sum is negated when it is read below. Adding them up over the
        // triangles blends the directions at shared vertices.
        const EyeVec3 vB = (e2 * du1 - e1 * du2) / r, vT2 = (e2 * dv1 - e1 * dv2) / r;
        for (int k = 0; k < 3; ++k)
        {
            vBinormals[vAll[t + size_t(k)]] += vB;
            vTangents[vAll[t + size_t(k)]] += vT2;
        }
    }
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        SMeshVertex& v = vVertices[i];
        const EyeVec3& N = v.m_vNormal;
        const EyeVec3 B = vBinormals[i], T = -vTangents[i];
        // The cross products supply the sizes of the components and the summed directions supply
        // their signs. This makes the frame follow the texture on both sides: with B = (0, 1, 0),
        // the normals +z and -z both give a tangent of size (1, 0, 0).
        EyeVec3 vTangent = B.Cross(N);
        vTangent = EyeVec3(std::fabs(vTangent.x), std::fabs(vTangent.y), std::fabs(vTangent.z)).Normalized();
        EyeVec3 vBinormal = N.Cross(vTangent);
        vBinormal =
            EyeVec3(std::fabs(vBinormal.x), std::fabs(vBinormal.y), std::fabs(vBinormal.z)).Normalized();
        v.m_vTangent =
            EyeVec3(SignLike(vTangent.x, T.x), SignLike(vTangent.y, T.y), SignLike(vTangent.z, T.z));
        v.m_vBinormal =
            EyeVec3(SignLike(vBinormal.x, B.x), SignLike(vBinormal.y, B.y), SignLike(vBinormal.z, B.z));
    }

    // Anchors: the triangle each anchor point lies in, with the weights of both points there.
    rLevel.m_vAnchors.clear();
    rLevel.m_vCutoutAnchors.clear();
    for (const EyeVec3& v : rEdit.m_vAnchors)
        rLevel.m_vCutoutAnchors.emplace_back(v.x, v.y);
    rLevel.m_vAnchorIds = rEdit.m_vAnchorIds;
    rLevel.m_vAnchorSides = rEdit.m_vAnchorSides;
    // Each anchor is tied to the first front triangle that holds its point. An anchor outside the
    // mesh gets no record, so m_vAnchors can be shorter than the list of pairs, while
    // m_vCutoutAnchors keeps them all for editing.
    for (size_t k = 0; k + 1 < rEdit.m_vAnchors.size(); k += 2)
    {
        const EyeVec3& a = rEdit.m_vAnchors[k];
        const EyeVec3& b = rEdit.m_vAnchors[k + 1];
        for (size_t t = 0; t + 2 < vT.size(); t += 3)
        {
            const EyeVec3& c0 = vP[vT[t]];
            const EyeVec3& c1 = vP[vT[t + 1]];
            const EyeVec3& c2 = vP[vT[t + 2]];
            if (!ContainsXY(a, c0, c1, c2))
                continue;
            // The position of the triangle's first index, not its number: the third triangle is
            // stored as 6.
            const int32_t nTriangle = int32_t(t);
            const float fDistance =
                fRadius != 0.0f ? std::hypot(a.x - vPivot.x, a.y - vPivot.y) / fRadius : 0.0f;
            float afPoint[3], afDirection[3];
            Barycentric(a, c0, c1, c2, afPoint);
            // The direction point is expressed in the triangle of the anchor point even when it
            // lies outside it, where weights are negative. Both points then follow the same
            // triangle.
            Barycentric(b, c0, c1, c2, afDirection);
            const size_t nPair = k / 2;
            const int32_t nId = nPair < rEdit.m_vAnchorIds.size() ? rEdit.m_vAnchorIds[nPair] : 1;
            const int32_t nSide = nPair < rEdit.m_vAnchorSides.size() ? rEdit.m_vAnchorSides[nPair] : 0;
            // Side 0 decides by position, right when x is above 0.5; 2 means right and other
            // values mean left.
            const uint8_t uRight = nSide == 0 ? (a.x > 0.5f ? 1 : 0) : (nSide == 2 ? 1 : 0);
            TMeshAnchorRecord sRecord{};
            // The record is packed at fixed byte offsets: triangle at 0, distance at 4, the two
            // weight triples at 8 and 20, id at 32 and side at 36. Bytes not written stay 0 from
            // the initialisation.
            std::memcpy(sRecord.data() + 0, &nTriangle, 4);
            std::memcpy(sRecord.data() + 4, &fDistance, 4);
            std::memcpy(sRecord.data() + 8, afPoint, 12);
            std::memcpy(sRecord.data() + 20, afDirection, 12);
            std::memcpy(sRecord.data() + 32, &nId, 4);
            sRecord[36] = uRight;
            rLevel.m_vAnchors.push_back(sRecord);
            break;
        }
    }

    // Boxes that always hold the origin, and the scale that makes the radius 1.
    rLevel.m_vQuadIndices.clear();
    EyeBounds cBox(EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, 0.0f));
    float fScale = 0.0f;
    for (const SMeshVertex& v : vVertices)
    {
        cBox.Include(v.m_vPosition);
        // Measured from the pivot, which is now the origin, after the aspect has been applied.
        fScale = std::max(fScale, v.m_vPosition.Length());
    }
    rLevel.m_cOrigExtents = cBox;
    // An empty outline has no radius; a scale of 0 would divide every later user by nothing.
    rLevel.m_fOrigScale = fScale != 0.0f ? fScale : 1.0f;
    rLevel.m_cExtents = cBox;
    // Must stay last, because the original box needs the unscaled positions. With a scale of 0.5 a
    // vertex 0.5 from the pivot ends at distance 1, and multiplying by m_fOrigScale brings it
    // back. If every vertex sits on the pivot, nothing is divided.
    if (fScale != 0.0f)
    {
        rLevel.m_cExtents = EyeBounds(cBox.vMin / fScale, cBox.vMax / fScale);
        for (SMeshVertex& v : vVertices)
            v.m_vPosition = v.m_vPosition / fScale;
    }
}
