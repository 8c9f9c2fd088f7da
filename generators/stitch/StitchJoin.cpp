/*
 * Joins a child mesh to a parent mesh by cutting both with the planes of a shared frame, ordering
 * the cut lines into loops and building a band of triangle rings between them. The cuts move
 * triangles from a source skin into region lists, collapse them in the source, then clip and weld
 * the copies. FindStitchLoop relies on cut marks kept in m_fLodDataW and on the cut points.
 * BuildBandRings casts rays from the axis at both surfaces and stores ring starts in the spine,
 * which ZipBandRings then reads; SplitBandSeam works on the zipped triangles. The remaining
 * functions shape the parent's blend skin and prepare patches for baking.
 */
#include "generators/stitch/StitchJoin.h"

#include "eye/RandomTable.h"
#include "model/geometry/DebugGeometry.h"
#include "model/geometry/RayCast.h"
#include "model/geometry/RegionCapture.h"
#include "model/geometry/Skin.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <omp.h>
#include <set>

namespace
{
constexpr float c_fPi = 3.14159265358979f;
constexpr float c_fRadiansToDegrees = 180.0f / c_fPi;

// The distance of p from the axis through vPoint along the plane's unit normal, measured in the plane.
float RadialDistance(const SPlane& rPlane, const EyeVec3& vPoint, const EyeVec3& p)
{
    // Taking off the height along the normal drops p onto the plane. The normal must have length 1
    // and vPoint must lie in the plane itself, or its own height would enter the result.
    const EyeVec3 vProjected = p - rPlane.m_vNormal * rPlane.SignedDistance(p);
    return (vProjected - vPoint).Length();
}

// The triangles of a skin whose three indices name vertices.
bool TriangleInside(const CSkin& rSkin, uint32_t k)
{
    // k is the position of the triangle's first index, not a triangle number. The loops below make
    // this test before they look up vertices through the three indices, and skip the triangle when
    // it fails.
    return rSkin.m_pIndices[k] < rSkin.m_uiNumVertices && rSkin.m_pIndices[k + 1] < rSkin.m_uiNumVertices &&
           rSkin.m_pIndices[k + 2] < rSkin.m_uiNumVertices;
}

// Copies the named vertices into region lists (region indices in order of first use).
struct SRegionLists
{
    // Source vertex index to region index. A vertex shared by several triangles has one entry, so
    // the region keeps the sharing of the source mesh.
    std::map<uint32_t, uint32_t> m_mapIndex;
    // Three region indices for each added triangle, in the order the triangles were added and with
    // their winding unchanged.
    std::vector<uint32_t> m_vIndices;

    // Must run before MakeDegenerate on the same triangle, because that overwrites the indices
    // read here.
    void AddTriangle(const CSkin& rSkin, uint32_t k)
    {
        for (uint32_t j = 0; j < 3; ++j)
        {
            const uint32_t uiSource = rSkin.m_pIndices[k + j];
            // emplace leaves an existing entry alone, and the size is read before the insertion,
            // so a new vertex gets the next free number. Triangles (7, 9, 4) and (9, 7, 12) give 7
            // to 0, 9 to 1, 4 to 2 and 12 to 3, with the index list 0 1 2 1 0 3.
            const auto it = m_mapIndex.emplace(uiSource, static_cast<uint32_t>(m_mapIndex.size())).first;
            m_vIndices.push_back(it->second);
        }
    }
    // Copies the vertices out of the skin the triangles were added from. The map runs in source
    // order, but each copy is written at its region index, so the list matches m_vIndices.
    std::vector<SSkinVertex> Vertices(const CSkin& rSkin) const
    {
        std::vector<SSkinVertex> v(m_mapIndex.size());
        for (const auto& [uiSource, uiRegion] : m_mapIndex)
        {
            v[uiRegion] = rSkin.m_pVertices[uiSource];
            // A value of 1 means full weight and no cut mark. IsCutVertex tests this field, so a
            // value left over from the source mesh could otherwise pass for a cut line.
            v[uiRegion].m_fLodDataW = 1.0f;
            v[uiRegion].m_fAmbientOcclusion = 1.0f;
        }
        return v;
    }
};

// The vertices the triangles use, in order of first use, with the triangles renumbered onto them; an
// index past the vertices is left as it is. Answers each old vertex's new index (removed when unused).
std::vector<uint32_t> KeepUsedVertices(const std::vector<SSkinVertex>& vVertices,
                                       std::vector<uint32_t>& vIndices, std::vector<SSkinVertex>& vUsed)
{
    // With five vertices and the indices 4 2 4, the triangle becomes 0 1 0, vUsed holds old
    // vertices 4 and 2, and the answer maps 4 to 0 and 2 to 1, with the other three marked as
    // removed. Callers that hold old vertex numbers translate them through this answer.
    std::vector<uint32_t> vNewIndex(vVertices.size(), c_uiRemovedIndex);
    vUsed.clear();
    for (uint32_t& i : vIndices)
    {
        if (i >= vVertices.size())
            continue;
        if (vNewIndex[i] == c_uiRemovedIndex)
        {
            vNewIndex[i] = static_cast<uint32_t>(vUsed.size());
            vUsed.push_back(vVertices[i]);
        }
        i = vNewIndex[i];
    }
    return vNewIndex;
}

// Collapses a triangle in place instead of erasing it, so the index count and the positions of the
// other triangles stay as they are while a loop runs over them. DropDegenerateTriangles recognises
// the three equal indices and packs the list.
void MakeDegenerate(CSkin& rSkin, uint32_t k)
{
    rSkin.m_pIndices[k] = rSkin.m_pIndices[k + 1] = rSkin.m_pIndices[k + 2] = 0;
}

// The tolerance depends on the vertices as they are now. Clipping adds vertices and welding
// removes some, so it is worked out afresh for each weld rather than kept.
float WeldTolerance(const SStitchJoinFrame& rFrame, const std::vector<SSkinVertex>& v)
{
    return rFrame.m_fWeldPositionScale * HalfMinimumVertexDistance(v);
}

// The angle in degrees between two vectors: 0 when either has no length.
float AngleDegrees(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    // Written as a negated comparison so that a length that is not a number also ends here.
    if (!(fLengths > 0.0f))
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    // Rounding can push the cosine of parallel vectors slightly past 1 or -1, where acos gives no
    // number, so both ends are answered directly.
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * c_fRadiansToDegrees;
}

// The fraction of a turn counter-clockwise about Z from X to d (d across Z).
float TurnFraction(const EyeVec3& X, const EyeVec3& Z, const EyeVec3& d)
{
    // The angle alone covers only half a turn; the sign of the triple product tells the halves
    // apart. A direction a quarter turn counter-clockwise gives 90 / 360 = 0.25, a quarter turn
    // clockwise gives 270 / 360 = 0.75. A direction exactly along X, or one without length, takes
    // the second case and gives 1, not 0.
    const float fAlpha = AngleDegrees(d, X);
    return Z.Dot(X.Cross(d)) > 0.0f ? fAlpha / 360.0f : (360.0f - fAlpha) / 360.0f;
}

// The point of the line through a and b nearest to p.
EyeVec3 FootOnLine(const EyeVec3& a, const EyeVec3& b, const EyeVec3& p)
{
    const EyeVec3 ab = b - a;
    const float fLength2 = ab.Dot(ab);
    // Two equal points define no line, so the first one is answered and the division by zero is
    // avoided.
    if (!(fLength2 > 0.0f))
        return a;
    // The foot is not held between a and b. For a = (0, 0, 0), b = (0, 0, 2) and p = (1, 0, 3) the
    // factor is 6 / 4 = 1.5 and the foot is (0, 0, 3), beyond b.
    return a + ab * ((p - a).Dot(ab) / fLength2);
}
// A cut plane that runs through vertices of the mesh makes no cut line there (the vertices stay as they
// are, unmarked): such a plane is moved a ten-thousandth of the stitch radius along its normal, again while
// vertices still lie on it.
SPlane ClearOfVertices(const SPlane& rPlane, const std::vector<SSkinVertex>& vVertices, float fRadius)
{
    SPlane s = rPlane;
    // The lower bound keeps the step above zero for a stitch without radius. For a radius of 2 the
    // step is 0.0002, and a vertex counts as lying on the plane within 0.00005.
    const float fStep = 1.0e-4f * std::max(fRadius, 1.0e-6f);
    // One step clears the vertices that were on the plane but may land on others, so the test is
    // repeated. After eight moves the plane is used as it stands, so the shift stays within eight
    // steps.
    for (int n = 0; n < 8; ++n)
    {
        const bool bOnPlane = std::any_of(
            vVertices.begin(), vVertices.end(),
            [&](const SSkinVertex& v) { return std::fabs(s.SignedDistance(v.m_vPosition)) < 0.25f * fStep; });
        if (!bOnPlane)
            break;
        s.m_fDistance -= fStep;
    }
    return s;
}

// Takes the parent's triangles inside the clearance cylinder above plane 0, and those inside the cone it
// spreads into, out of the parent (made degenerate); the ones inside the cylinder that do not lie wholly
// above plane 1 go to the region lists. The number taken out.
int TakeOutClearedTriangles(const SStitchJoinFrame& rFrame, CSkin& rParent, SRegionLists& sRegion)
{
    const SPlane& rPlane0 = rFrame.m_aPlanes[0];
    const SPlane& rPlane1 = rFrame.m_aPlanes[1];
    const float H = rFrame.m_fClearance;
    const float S = rFrame.m_fSpread;
    int nRemoved = 0;
    for (uint32_t k = 0; k + 2 < rParent.m_uiNumIndices; k += 3)
    {
        if (!TriangleInside(rParent, k))
            continue;
        // Height over plane 0 and distance from the axis for each corner; the cone test needs them
        // in pairs, so they are kept rather than only counted.
        float d[3], r[3];
        int nAbove = 0, nAbovePlane1 = 0;
        for (uint32_t j = 0; j < 3; ++j)
        {
            const EyeVec3& p = rParent.m_pVertices[rParent.m_pIndices[k + j]].m_vPosition;
            d[j] = rPlane0.SignedDistance(p);
            r[j] = RadialDistance(rPlane0, rFrame.m_vP0, p);
            nAbove += d[j] > 0.0f ? 1 : 0;
            nAbovePlane1 += rPlane1.IsAbove(p) ? 1 : 0;
        }
        // A triangle with no corner above plane 0 stays in the parent. One that straddles the
        // plane is taken whole; the clip in the calling function divides it later.
        if (nAbove == 0)
            continue;
        // This limit is optional. A single corner above it is enough to keep the whole triangle in
        // the parent, even when it lies inside the cylinder.
        if (rFrame.m_sKeepAbove &&
            std::any_of(rParent.m_pIndices + k, rParent.m_pIndices + k + 3,
                        [&](uint32_t i)
                        { return rFrame.m_sKeepAbove->IsAbove(rParent.m_pVertices[i].m_vPosition); }))
            continue;
        if (r[0] <= H && r[1] <= H && r[2] <= H)
        {
            // The triangle has to be copied before it is collapsed on the next step. One wholly
            // above plane 1 is removed just the same, but leaves no copy in the region.
            if (nAbovePlane1 < 3)
                sRegion.AddTriangle(rParent, k);
            MakeDegenerate(rParent, k);
            ++nRemoved;
        }
        else if (r[0] < H + d[0] * H * S && r[1] < H + d[1] * H * S && r[2] < H + d[2] * H * S)
        {
            // The permitted distance grows with each corner's own height. With a clearance of 2
            // and a spread of 0.5, a corner 3 above plane 0 may lie up to 2 + 3 * 2 * 0.5 = 5 from
            // the axis. A corner below the plane gets less than the clearance. These triangles are
            // removed without a copy.
            MakeDegenerate(rParent, k);
            ++nRemoved;
        }
    }

    return nRemoved;
}
} // namespace

// ---- Cutting
// -----------------------------------------------------------------------------------------------

int CutParentSide(const SStitchJoinFrame& rFrame, CSkin& rParent, CSkin& rRegion, CSkin& rPiece,
                  std::vector<EyeVec3>& vCutPoints, std::vector<uint32_t>* pvCutVertices)
{
    const SPlane& rPlane0 = rFrame.m_aPlanes[0];
    const SPlane& rPlane1 = rFrame.m_aPlanes[1];
    SRegionLists sRegion;
    // This changes rParent at once. The count it returns also covers triangles that never reach
    // the region, so it can be larger than the number of triangles in rRegion.
    const int nRemoved = TakeOutClearedTriangles(rFrame, rParent, sRegion);

    std::vector<SSkinVertex> vVertices = sRegion.Vertices(rParent);
    std::vector<uint32_t> vIndices = sRegion.m_vIndices;
    // Built before the clips, so the region skin holds whole triangles reaching past the planes,
    // while rPiece gets the trimmed ones.
    BuildSkinFromVertices(rRegion, vVertices, vIndices, nullptr);

    std::vector<uint32_t> vNew;
    vCutPoints.clear();
    // vNew receives the indices of the vertices on the cut line. They are only good for the
    // present vertex list, which is why each weld below is handed vNew to renumber.
    ClipTrianglesByPlane(ClearOfVertices(rPlane0, vVertices, rFrame.m_fRadius), vVertices, vIndices,
                         rFrame.m_nWindMode, true, true, &vCutPoints, &vNew);
    WeldVertices(vVertices, vIndices, WeldTolerance(rFrame, vVertices), rFrame.m_fWeldUvScale * 0.000001f,
                 &vNew);
    // No cut points or indices are asked for here, so vCutPoints and vNew go on describing the
    // line at plane 0 and not the one at plane 1.
    ClipTrianglesByPlane(rPlane1, vVertices, vIndices, rFrame.m_nWindMode, true, false, nullptr, nullptr);
    // This second weld renumbers the vertices again. Without vNew here, the positions looked up
    // below would belong to other vertices.
    WeldVertices(vVertices, vIndices, WeldTolerance(rFrame, vVertices), rFrame.m_fWeldUvScale * 0.000001f,
                 &vNew);
    BuildSkinFromVertices(rPiece, vVertices, vIndices, nullptr);

    // The cut line follows the weld: one point per remapped cut vertex, in cut order.
    vCutPoints.resize(vNew.size());
    // An index outside the welded list gets a default point instead of being skipped, so that
    // vCutPoints and the optional index list keep the same length and order.
    for (size_t i = 0; i < vNew.size(); ++i)
        vCutPoints[i] = vNew[i] < vVertices.size() ? vVertices[vNew[i]].m_vPosition : EyeVec3();
    if (pvCutVertices != nullptr)
        *pvCutVertices = vNew;
    return nRemoved;
}

// Removes the same parent triangles as CutParentSide, but turns the region into one self-contained
// patch and reports no cut line. vSegmentFractions has an effect only with bWrap. Returns the
// number of triangles taken out of the parent.
int CutParentPatch(const SStitchJoinFrame& rFrame, CSkin& rParent, bool bWrap,
                   const std::vector<float>& vSegmentFractions, CSkin& rPatch)
{
    const SPlane& rPlane0 = rFrame.m_aPlanes[0];
    const SPlane& rPlane1 = rFrame.m_aPlanes[1];
    SRegionLists sRegion;
    const int nRemoved = TakeOutClearedTriangles(rFrame, rParent, sRegion);

    std::vector<SSkinVertex> vVertices = sRegion.Vertices(rParent);
    for (SSkinVertex& v : vVertices)
        DefaultBranchWind(v.m_sBranchWind, rFrame.m_nWindMode);
    std::vector<uint32_t> vIndices = sRegion.m_vIndices;
    // The scale counts in millionths of a texture unit: a setting of 100 welds within 0.0001.
    const float fUvTolerance = rFrame.m_fWeldUvScale * 0.000001f;
    // The lists are captured by reference, so each call measures the tolerance on the vertices the
    // preceding clip left.
    auto Weld = [&]
    { WeldVertices(vVertices, vIndices, WeldTolerance(rFrame, vVertices), fUvTolerance, nullptr); };
    // A cut ends at plane 0: what lies above it is the opening. A wrap keeps both sides of plane 0 and
    // ends at plane 1.
    ClipTrianglesByPlane(ClearOfVertices(rPlane0, vVertices, rFrame.m_fRadius), vVertices, vIndices,
                         rFrame.m_nWindMode, !bWrap, true, nullptr, nullptr);
    Weld();
    if (bWrap)
    {
        ClipTrianglesByPlane(rPlane1, vVertices, vIndices, rFrame.m_nWindMode, true, false, nullptr, nullptr);
        Weld();
        for (float f : vSegmentFractions)
        {
            SPlane sPlane;
            // Each plane is parallel to plane 0 and stands at the given fraction of the way from
            // P0 to P1: for a stitch 8 high, 0.25 puts it 2 up. The clip keeps both sides, so it
            // merely adds a row of vertices there along which the patch can bend.
            PlaneFromNormalAndPoint(sPlane, rPlane0.m_vNormal,
                                    rFrame.m_vP0 + (rFrame.m_vP1 - rFrame.m_vP0) * f);
            ClipTrianglesByPlane(sPlane, vVertices, vIndices, rFrame.m_nWindMode, false, false, nullptr,
                                 nullptr);
            Weld();
        }
        Weld();
    }
    // Only the vertices the triangles still use: the clips leave the cut-away ones behind.
    std::vector<SSkinVertex> vUsed;
    KeepUsedVertices(vVertices, vIndices, vUsed);
    for (SSkinVertex& v : vUsed)
    {
        // The clips have added vertices since the lists were made, so these fields are set once
        // more for the final ones. Equal positions leave nothing to move between detail levels,
        // and a weight of 1 clears the field IsCutVertex tests.
        v.m_vLodPosition = v.m_vPosition;
        v.m_fLodDataW = 1.0f;
        DefaultBranchWind(v.m_sBranchWind, rFrame.m_nWindMode);
    }
    BuildSkinFromVertices(rPatch, vUsed, vIndices, nullptr);
    return nRemoved;
}

// Takes the child's triangles near the join out of rChild, keeps them uncut in rRegion and trimmed
// at plane 2 in rPiece. Plane 0 plays no part: triangles below it are taken as well. Returns the
// number taken out.
int CutChildSide(const SStitchJoinFrame& rFrame, CSkin& rChild, CSkin& rRegion, CSkin& rPiece,
                 std::vector<EyeVec3>& vCutPoints)
{
    const SPlane& rPlane1 = rFrame.m_aPlanes[1];
    const float H2 = rFrame.m_fClearance * rFrame.m_fClearance;
    int nRemoved = 0;
    SRegionLists sRegion;
    for (uint32_t k = 0; k + 2 < rChild.m_uiNumIndices; k += 3)
    {
        if (!TriangleInside(rChild, k))
            continue;
        int nAbove = 0;
        bool bOutside = false;
        for (uint32_t j = 0; j < 3; ++j)
        {
            const EyeVec3& p = rChild.m_pVertices[rChild.m_pIndices[k + j]].m_vPosition;
            nAbove += rPlane1.IsAbove(p) ? 1 : 0;
            const float r = rFrame.ChildAxisDistance(p);
            // Compared as squares against the squared clearance. One corner farther out is enough
            // to leave the whole triangle on the child, so the taken area has a jagged edge within
            // the clearance.
            bOutside = bOutside || r * r > H2;
        }
        // A triangle wholly above plane 1 stays on the child. One with a corner on or below that
        // plane is taken whole.
        if (nAbove == 3 || bOutside)
            continue;
        sRegion.AddTriangle(rChild, k);
        MakeDegenerate(rChild, k);
        ++nRemoved;
    }
    std::vector<SSkinVertex> vVertices = sRegion.Vertices(rChild);
    for (SSkinVertex& s : vVertices)
        DefaultBranchWind(s.m_sBranchWind, rFrame.m_nWindMode);
    std::vector<uint32_t> vIndices = sRegion.m_vIndices;
    BuildSkinFromVertices(rRegion, vVertices, vIndices, nullptr);

    vCutPoints.clear();
    // The points are kept as the clip delivers them; the weld below gets no index list, so they
    // are not rewritten as in CutParentSide. The loop search compares positions within a tolerance
    // for that reason.
    ClipTrianglesByPlane(ClearOfVertices(rFrame.m_aPlanes[2], vVertices, rFrame.m_fRadius), vVertices,
                         vIndices, rFrame.m_nWindMode, true, true, &vCutPoints, nullptr);
    WeldVertices(vVertices, vIndices, WeldTolerance(rFrame, vVertices), rFrame.m_fWeldUvScale * 0.000001f,
                 nullptr);
    BuildSkinFromVertices(rPiece, vVertices, vIndices, nullptr);
    return nRemoved;
}

// Finds the first segment that passes from on or below the plane to above it. A segment running
// downwards through the plane does not count. On failure the two outputs keep their former values.
bool FindSpineCrossing(const std::vector<SSpinePoint>& vSpine, const SPlane& rPlane, EyeVec3& rvPoint,
                       EyeVec3& rvDirection)
{
    for (size_t i = 1; i < vSpine.size(); ++i)
    {
        const EyeVec3& a = vSpine[i - 1].m_vPosition;
        const EyeVec3& b = vSpine[i].m_vPosition;
        const float da = rPlane.SignedDistance(a);
        const float db = rPlane.SignedDistance(b);
        if (da <= 0.0f && db > 0.0f)
        {
            // db is above zero and da is not, so the divisor is positive. With da = -1 and db = 3
            // the crossing lies a quarter of the way from a to b.
            const EyeVec3 p = a + (b - a) * (-da / (db - da));
            const EyeVec3 d = (b - a).Normalized();
            // A proper direction has a squared length of 1. Zero and values that are not numbers
            // fail the test, and the search ends here without trying later segments.
            if (!std::isfinite(p.Dot(p)) || !(d.Dot(d) > 0.5f))
                return false;
            rvPoint = p;
            rvDirection = d;
            return true;
        }
    }
    return false;
}

// ---- Loops
// ---------------------------------------------------------------------------------------------------

namespace
{
// One edge of the cut line with its whole end vertices, so that the loop can carry normals and
// texture coordinates on to the band and not just positions.
struct SLoopEdge
{
    EyeVec3 m_vStart;
    EyeVec3 m_vEnd;
    SSkinVertex m_sStart;
    SSkinVertex m_sEnd;
    // The comparison object in the set has no state of its own, so every edge brings the tolerance
    // with it. Edges in one set must share the same value.
    float m_fTolerance = 0.0f;
    uint32_t m_uiStart = 0;
    uint32_t m_uiEnd = 0;
};

struct SLoopEdgeLess
{
    bool operator()(const SLoopEdge& a, const SLoopEdge& b) const
    {
        const float af[6] = {a.m_vStart.x, a.m_vStart.y, a.m_vStart.z, a.m_vEnd.x, a.m_vEnd.y, a.m_vEnd.z};
        const float bf[6] = {b.m_vStart.x, b.m_vStart.y, b.m_vStart.z, b.m_vEnd.x, b.m_vEnd.y, b.m_vEnd.z};
        for (int j = 0; j < 6; ++j)
        {
            if (std::fabs(af[j] - bf[j]) <= a.m_fTolerance)
                continue;
            return af[j] < bf[j];
        }
        return false;
    }
};

// A box test on each coordinate, not a distance. A tolerance of zero needs its own case, because
// no difference is less than zero and equal points would fail to match.
bool Near(const EyeVec3& a, const EyeVec3& b, float t)
{
    if (t == 0.0f)
        return a.x == b.x && a.y == b.y && a.z == b.z;
    return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t && std::fabs(a.z - b.z) < t;
}

// The mark says only that a vertex lies on some cut, not on which one. WalkLoop therefore also
// compares its position with the cut points.
bool IsCutVertex(const SSkinVertex& s)
{
    return s.m_fLodDataW < c_fCutLineThreshold;
}

// With bBridge, one gap in the cut line is crossed: where the line runs into an open edge of the mesh (a
// child whose base stands above the cut plane on its high side), the walk goes on from the nearest other
// loose end, no farther away than twice the line's reach from the centre.
bool WalkLoop(const SLoopSearch& rSearch, const std::vector<EyeVec3>& vCutPoints, const CSkin& rSkin, float a,
              bool bBridge, std::vector<SSkinVertex>& vLoop)
{
    // Gathers the marked edges, picks the one nearest the reference direction, then follows edges
    // that share a point until the walk is back at its start. False means no closed loop for this
    // tolerance; vLoop may then hold part of a walk, so its content counts only on true.
    vLoop.clear();
    std::set<SLoopEdge, SLoopEdgeLess> setEdges;
    auto Matches = [&](const EyeVec3& p)
    {
        for (const EyeVec3& q : vCutPoints)
            if (Near(p, q, a))
                return true;
        return false;
    };
    for (uint32_t k = 0; k + 2 < rSkin.m_uiNumIndices; k += 3)
    {
        if (!TriangleInside(rSkin, k))
            continue;
        const uint32_t ai[3] = {rSkin.m_pIndices[k], rSkin.m_pIndices[k + 1], rSkin.m_pIndices[k + 2]};
        const int aPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& rPair : aPairs)
        {
            const SSkinVertex& s0 = rSkin.m_pVertices[ai[rPair[0]]];
            const SSkinVertex& s1 = rSkin.m_pVertices[ai[rPair[1]]];
            // Both ends must carry the mark and lie at a cut point. The mark alone would admit
            // edges from another cut, the position alone an unmarked vertex that happens to be
            // close.
            if (!IsCutVertex(s0) || !IsCutVertex(s1) || !Matches(s0.m_vPosition) || !Matches(s1.m_vPosition))
                continue;
            SLoopEdge e;
            e.m_vStart = s0.m_vPosition;
            e.m_vEnd = s1.m_vPosition;
            e.m_sStart = s0;
            e.m_sEnd = s1;
            e.m_fTolerance = a;
            e.m_uiStart = ai[rPair[0]];
            e.m_uiEnd = ai[rPair[1]];
            setEdges.insert(e);
        }
    }
    // Fewer than three edges cannot enclose an area. Leaving here also ensures that the search for
    // a start edge has something to find.
    if (setEdges.size() < 3)
        return false;

    // The start edge: the end nearest in angle to the reference axis.
    const EyeVec3 c = rSearch.m_vCentre;
    const EyeVec3 r = rSearch.m_vReference;
    // Angles from AngleDegrees end at 180, so 360 is beaten by the first edge and itStart gets
    // set.
    float fBest = 360.0f;
    auto itStart = setEdges.end();
    bool bFromEnd = false;
    int32_t i = 0;
    for (auto it = setEdges.begin(); it != setEdges.end(); ++it, ++i)
    {
        if (i == rSearch.m_nDrawnEdge && rSearch.m_pDebug != nullptr)
        {
            const float afMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
            rSearch.m_pDebug->AddLine(it->m_vStart, it->m_vEnd, afMagenta);
        }
        const float fStart = AngleDegrees(r, it->m_vStart - c);
        const float fEnd = AngleDegrees(r, it->m_vEnd - c);
        if (fStart < fBest || fEnd < fBest)
        {
            itStart = it;
            // The walk begins at whichever end is nearer in angle. With the start at 30 degrees
            // and the end at 10, it begins from the end, and s below becomes that end.
            bFromEnd = fEnd < fStart && fEnd < fBest;
            fBest = std::min(fStart, fEnd);
        }
    }
    const EyeVec3 s = bFromEnd ? itStart->m_vEnd : itStart->m_vStart;

    // The loose ends of the cut line (an end no other edge meets) and the line's reach from the centre.
    std::vector<EyeVec3> vLooseEnds;
    // The farthest edge end from the centre. It scales the widest gap that may be bridged, and
    // stays 0 without bBridge.
    float fReach = 0.0f;
    if (bBridge)
        for (const SLoopEdge& e : setEdges)
        {
            fReach = std::max({fReach, (e.m_vStart - c).Length(), (e.m_vEnd - c).Length()});
            for (const EyeVec3& p : {e.m_vStart, e.m_vEnd})
            {
                int nMeeting = 0;
                for (const SLoopEdge& f : setEdges)
                    nMeeting += Near(f.m_vStart, p, a) || Near(f.m_vEnd, p, a) ? 1 : 0;
                // The edge itself is among those counted, so 1 means that no other edge touches
                // this end. On a closed line each point is met by two.
                if (nMeeting == 1)
                    vLooseEnds.push_back(p);
            }
        }
    auto IsLooseEnd = [&](const EyeVec3& p)
    {
        for (const EyeVec3& q : vLooseEnds)
            if (Near(p, q, a))
                return true;
        return false;
    };
    bool bBridged = false;

    // The closed loop: repeated vertices dropped, counter-clockwise about the axis.
    auto Close = [&]
    {
        // The walk adds both ends of each edge, so joints appear twice. Edges AB, BC and CA come
        // in as A B B C C A and leave as A B C A. The bound spares the last pair from comparison,
        // and the closing repeat of the first vertex stays in the loop.
        for (size_t j = 0; j + 2 < vLoop.size();)
        {
            if (Near(vLoop[j].m_vPosition, vLoop[j + 1].m_vPosition, a))
                vLoop.erase(vLoop.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
        if (vLoop.size() <= 1)
            return true;
        EyeVec3 d0 = vLoop[0].m_vPosition - c, d1 = vLoop[1].m_vPosition - c;
        d0.Normalize();
        d1.Normalize();
        // The first two vertices decide the direction. When the last vertex repeats the first,
        // reversing the list still leaves the loop starting at the same point.
        if (rSearch.m_vAxis.Dot(d0.Cross(d1)) < 0.0f)
            std::reverse(vLoop.begin(), vLoop.end());
        return true;
    };

    // Each edge is entered at the side that meets the walk and left at its other side.
    SLoopEdge sCurrent = *itStart;
    bool bEnterAtEnd = bFromEnd;
    // Read once before the walk, because edges are erased on the way and the size shrinks. It
    // bounds the walk to one step per edge.
    const size_t nMostSteps = setEdges.size();
    for (size_t nSteps = 0; nSteps < nMostSteps; ++nSteps)
    {
        vLoop.push_back(bEnterAtEnd ? sCurrent.m_sEnd : sCurrent.m_sStart);
        vLoop.push_back(bEnterAtEnd ? sCurrent.m_sStart : sCurrent.m_sEnd);
        const EyeVec3 q = bEnterAtEnd ? sCurrent.m_vStart : sCurrent.m_vEnd;
        // After one edge the loop holds two vertices, so the size test keeps a very short first
        // edge from counting as a closed loop by itself.
        if (vLoop.size() > 2 && Near(q, s, a))
            return Close();
        // Erased before the next edge is sought; otherwise the walk would find the edge it has
        // just left and turn back.
        setEdges.erase(sCurrent);
        auto itNext = setEdges.begin();
        for (; itNext != setEdges.end(); ++itNext)
            if (Near(itNext->m_vStart, q, a) || Near(itNext->m_vEnd, q, a))
                break;
        if (itNext == setEdges.end())
        {
            // A gap may be crossed once, with bBridge, and only from a real loose end. A walk that
            // stops anywhere else has no valid way on.
            if (!bBridge || bBridged || !IsLooseEnd(q))
                return false;
            // The nearest other loose end: on an edge not yet walked, or the walk's own start.
            float fNearest = 2.0f * fReach;
            bool bToStart = false;
            // The start competes with the unwalked edges, so a walk with nothing but the gap left
            // can close across it.
            if (vLoop.size() > 2 && IsLooseEnd(s) && (s - q).Length() < fNearest)
            {
                fNearest = (s - q).Length();
                bToStart = true;
            }
            for (auto it = setEdges.begin(); it != setEdges.end(); ++it)
                for (bool bAtEnd : {false, true})
                {
                    const EyeVec3& p = bAtEnd ? it->m_vEnd : it->m_vStart;
                    const float fGap = (p - q).Length();
                    // The strict comparison against the running best makes the nearest loose end
                    // win, whichever edge it belongs to. A later, nearer edge also takes back a
                    // decision to close at the start.
                    if (fGap < fNearest && IsLooseEnd(p))
                    {
                        fNearest = fGap;
                        itNext = it;
                        bEnterAtEnd = bAtEnd;
                        bToStart = false;
                    }
                }
            // Closing across the gap leaves the far side of the gap as the last vertex; it does
            // not repeat the first one as an ordinary closed loop does.
            if (bToStart)
                return Close();
            if (itNext == setEdges.end())
                return false;
            bBridged = true;
            // The next pass adds the entry point of this edge, so the loop gets a straight piece
            // over the gap.
            sCurrent = *itNext;
            continue;
        }
        // If the edge's start does not meet the walk, its end does, so the edge is walked
        // backwards.
        bEnterAtEnd = !Near(itNext->m_vStart, q, a);
        sCurrent = *itNext;
    }
    return false;
}
} // namespace

// Tries a series of tolerances until WalkLoop closes, first without and then with the gap
// crossing. On success rfTolerance tells which one worked; on failure it is left unchanged.
bool FindStitchLoop(const SLoopSearch& rSearch, const std::vector<EyeVec3>& vCutPoints, const CSkin& rSkin,
                    std::vector<SSkinVertex>& vLoop, float& rfTolerance)
{
    vLoop.clear();
    float fLongest = 0.0f;
    for (uint32_t k = 0; k + 2 < rSkin.m_uiNumIndices; k += 3)
    {
        if (!TriangleInside(rSkin, k))
            continue;
        const SSkinVertex* ap[3] = {&rSkin.m_pVertices[rSkin.m_pIndices[k]],
                                    &rSkin.m_pVertices[rSkin.m_pIndices[k + 1]],
                                    &rSkin.m_pVertices[rSkin.m_pIndices[k + 2]]};
        const int aPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& rPair : aPairs)
            if (IsCutVertex(*ap[rPair[0]]) && IsCutVertex(*ap[rPair[1]]))
                fLongest =
                    std::max(fLongest, (ap[rPair[0]]->m_vPosition - ap[rPair[1]]->m_vPosition).Length());
    }
    // One hundredth of the longest cut edge ties the tolerance to the mesh's own scale. For an
    // edge of 0.5 the base is 0.005, and the tries are 0.005, 0.0025, 0.0005, 0.00005, 0.00625 and
    // 0.01. Finer values come before coarser ones because a coarse match can merge separate
    // points.
    const float fBase = 0.01f * fLongest;
    // A cut line that runs into an open edge of the mesh is crossed there only when no tolerance closes it.
    for (bool bBridge : {false, true})
        for (float m : {1.0f, 0.5f, 0.1f, 0.01f, 1.25f, 2.0f})
        {
            const float a = fBase * m;
            if (WalkLoop(rSearch, vCutPoints, rSkin, a, bBridge, vLoop))
            {
                rfTolerance = a;
                return true;
            }
        }
    return false;
}

// Keeps just the two ends of the spine and places one new point between them for each fraction.
// The fractions must rise, since the points are inserted in the order given and ring order follows
// from it. A spine of fewer than two points is left alone.
void InsertBandRings(std::vector<SSpinePoint>& vSpine, int32_t nParentCount, int32_t nChildCount,
                     const std::vector<float>& vFractions)
{
    if (vSpine.size() < 2)
        return;
    vSpine.erase(vSpine.begin() + 1, vSpine.end() - 1);
    vSpine.front().m_nRingCount = nParentCount;
    vSpine.back().m_nRingCount = nChildCount;
    // Held as copies and not references, because the insertions below can move the spine's
    // storage. The new points also inherit from the first one the fields that are not
    // interpolated.
    const SSpinePoint sFirst = vSpine.front();
    const SSpinePoint sLast = vSpine.back();
    for (float f : vFractions)
    {
        SSpinePoint s = sFirst;
        s.m_vPosition = sFirst.m_vPosition + (sLast.m_vPosition - sFirst.m_vPosition) * f;
        s.m_fDistance = sFirst.m_fDistance + (sLast.m_fDistance - sFirst.m_fDistance) * f;
        s.m_fPercent = sFirst.m_fPercent + (sLast.m_fPercent - sFirst.m_fPercent) * f;
        // The count slides from the parent's to the child's and is cut down to a whole number.
        // From 12 to 8, a fraction of 0.5 gives 10, and 0.3 gives 10.8, thus 10.
        s.m_nRingCount = static_cast<int32_t>(static_cast<float>(nParentCount) +
                                              static_cast<float>(nChildCount - nParentCount) * f);
        vSpine.insert(vSpine.end() - 1, s);
    }
}

// ---- The child's surface with cylindrical coordinates ----------------------------------------------------

void BuildChildBakeSkin(const SStitchJoinFrame& rFrame, const CSkin& rChild, CSkin& rBake,
                        float afTexRange[6])
{
    const SPlane& rPlane1 = rFrame.m_aPlanes[1];
    const float H2 = rFrame.m_fClearance * rFrame.m_fClearance;
    SRegionLists sRegion;
    for (uint32_t k = 0; k + 2 < rChild.m_uiNumIndices; k += 3)
    {
        if (!TriangleInside(rChild, k))
            continue;
        int nAbove = 0;
        bool bOutside = false;
        for (uint32_t j = 0; j < 3; ++j)
        {
            const EyeVec3& p = rChild.m_pVertices[rChild.m_pIndices[k + j]].m_vPosition;
            nAbove += rPlane1.IsAbove(p) ? 1 : 0;
            const float r = rFrame.ChildAxisDistance(p);
            bOutside = bOutside || r * r > H2;
        }
        // This is the same choice CutChildSide makes, but the child is left as it is. CutChildSide
        // collapses these triangles, so this function needs the child's index list from before
        // that cut.
        if (nAbove < 3 && !bOutside)
            sRegion.AddTriangle(rChild, k);
    }
    std::vector<SSkinVertex> vVertices = sRegion.Vertices(rChild);
    std::vector<uint32_t> vIndices = sRegion.m_vIndices;
    // Both clips keep both sides. They divide triangles along the two planes and remove nothing,
    // so the bake skin still reaches beyond the stitch.
    ClipTrianglesByPlane(rFrame.m_aPlanes[0], vVertices, vIndices, rFrame.m_nWindMode, false, true, nullptr,
                         nullptr);
    ClipTrianglesByPlane(rPlane1, vVertices, vIndices, rFrame.m_nWindMode, false, true, nullptr, nullptr);

    // The six values are the lowest U, highest U and their difference, then the same three for V.
    // The limits start inverted so that the first vertex sets them.
    afTexRange[0] = FLT_MAX;
    afTexRange[1] = -FLT_MAX;
    afTexRange[2] = 1.0f;
    afTexRange[3] = FLT_MAX;
    afTexRange[4] = -FLT_MAX;
    afTexRange[5] = 1.0f;
    const EyeVec3 X = rFrame.AxisX();
    const EyeVec3 Z = rFrame.AxisZ();
    const float L = (rFrame.m_vP1 - rFrame.m_vP0).Length();
    std::vector<SSkinVertexExtra> vExtras(vVertices.size());
    for (SSkinVertexExtra& r : vExtras)
        r.Reset();
    // Turns a position into the turn about the stitch axis and the distance along it as a share of
    // the stitch's height: a foot halfway between P0 and P1 gives t = 0.5.
    auto Cylindrical = [&](const EyeVec3& p, float& s, float& t)
    {
        const EyeVec3 vFoot = FootOnLine(rFrame.m_vP0, rFrame.m_vP1, p);
        t = L > 0.0f ? (vFoot - rFrame.m_vP0).Length() / L : 0.0f;
        s = TurnFraction(X, Z, (p - vFoot).Normalized());
    };
    // Counted before the seam copies are appended, so the loop does not visit its own copies.
    const size_t nTriangles = vIndices.size() / 3;
    for (size_t n = 0; n < nTriangles; ++n)
    {
        float as[3];
        for (size_t j = 0; j < 3; ++j)
        {
            const uint32_t i = vIndices[3 * n + j];
            const SSkinVertex& v = vVertices[i];
            afTexRange[0] = std::min(afTexRange[0], v.m_vTexCoords.x);
            afTexRange[1] = std::max(afTexRange[1], v.m_vTexCoords.x);
            afTexRange[3] = std::min(afTexRange[3], v.m_vTexCoords.y);
            afTexRange[4] = std::max(afTexRange[4], v.m_vTexCoords.y);
            float t = 0.0f;
            Cylindrical(v.m_vPosition, as[j], t);
            // The second coordinate set gets the cylindrical position, while m_vTexCoords keeps
            // the child's own mapping. A ray hit can therefore yield both.
            vExtras[i].m_vTexCoords2 = EyeVec2(as[j], t);
        }
        // Corners near both ends of the turn mean that the triangle crosses the seam. Left alone,
        // corners at 0.95, 0.98 and 0.02 would interpolate backwards through the whole turn.
        const bool bLow = as[0] < 0.33f || as[1] < 0.33f || as[2] < 0.33f;
        const bool bHigh = as[0] > 0.667f || as[1] > 0.667f || as[2] > 0.667f;
        if (!(bLow && bHigh))
            continue;
        // Copies on both sides of the seam; the triangle itself shows nothing.
        for (int nSide = 0; nSide < 2; ++nSide)
            for (size_t j = 0; j < 3; ++j)
            {
                const uint32_t i = vIndices[3 * n + j];
                // Works on a copy, because neighbouring triangles away from the seam share the
                // original vertex. For corners at 0.95, 0.98 and 0.02 the first side gives 0.95,
                // 0.98 and 1.02, the second -0.05, -0.02 and 0.02.
                SSkinVertexExtra sExtra = vExtras[i];
                float& s = sExtra.m_vTexCoords2.x;
                if (nSide == 0)
                    while (s < 0.667f)
                        s += 1.0f;
                else
                    while (s > 0.333f)
                        s -= 1.0f;
                vVertices.push_back(vVertices[i]);
                vExtras.push_back(sExtra);
                vIndices.push_back(static_cast<uint32_t>(vVertices.size() - 1));
            }
        vIndices[3 * n] = vIndices[3 * n + 1] = vIndices[3 * n + 2] = 0;
    }
    afTexRange[2] = afTexRange[1] - afTexRange[0];
    afTexRange[5] = afTexRange[4] - afTexRange[3];
    BuildSkinFromVertices(rBake, vVertices, vIndices, &vExtras);
}

// ---- The band
// -------------------------------------------------------------------------------------------------

namespace
{
// Cumulative lengths along a loop (one per vertex) and the total.
float CumulativeLengths(const std::vector<SSkinVertex>& vLoop, std::vector<float>& vLengths)
{
    // A loop A B C A with sides of 3, 4 and 5 gives 0, 3, 7 and 12. The total is the full way
    // round only when the loop ends by repeating its first vertex.
    vLengths.assign(vLoop.size(), 0.0f);
    for (size_t i = 1; i < vLoop.size(); ++i)
        vLengths[i] = vLengths[i - 1] + (vLoop[i].m_vPosition - vLoop[i - 1].m_vPosition).Length();
    return vLengths.empty() ? 0.0f : vLengths.back();
}

// Needs the lengths CumulativeLengths made for the same loop. With lengths 0, 3, 7 and 12, a
// length of 5 falls halfway between the second and third vertices. A length past the end gives the
// last vertex.
EyeVec3 PointAlongLoop(const std::vector<SSkinVertex>& vLoop, const std::vector<float>& vLengths,
                       float fLength)
{
    if (vLoop.empty())
        return EyeVec3();
    for (size_t i = 1; i < vLoop.size(); ++i)
        if (fLength <= vLengths[i])
        {
            const float fSpan = vLengths[i] - vLengths[i - 1];
            // Two vertices at the same place have no span to divide by, so the earlier one is
            // taken.
            const float t = fSpan > 0.0f ? (fLength - vLengths[i - 1]) / fSpan : 0.0f;
            return vLoop[i - 1].m_vPosition + (vLoop[i].m_vPosition - vLoop[i - 1].m_vPosition) * t;
        }
    return vLoop.back().m_vPosition;
}

// A ray against a skin's scene: the hit vertex interpolated over the triangle (position, frame, texture
// coordinates; the rest from the nearest corner) and the first two side-record floats.
bool CastAt(const CRayCast& rScene, const CSkin& rSkin, const EyeVec3& o, const EyeVec3& d,
            const EyeVec3& vAxis, SSkinVertex& rVertex, EyeVec2& rvSideCoords)
{
    SRayHit sHit;
    // A ray along an edge of the mesh can slip between its two triangles: it is tried again turned a
    // little about the stitch axis either way before it counts as a miss.
    bool bHit = rScene.Intersect(o, d, sHit, FLT_MAX);
    // The turn is about 0.01 degrees, first one way and then the other, and is applied to the
    // original direction each time. After a hit the remaining turns do nothing.
    for (float fTurn : {0.0002f, -0.0002f})
        if (!bHit)
        {
            const EyeVec3 vAcross = vAxis.Cross(d);
            bHit = rScene.Intersect(o, (d + vAcross * fTurn).Normalized(), sHit, FLT_MAX);
        }
    // On a miss the outputs are left as they were, so callers must look at the answer before using
    // them.
    if (!bHit || sHit.m_uiFirstIndex + 2 >= rSkin.m_uiNumIndices)
        return false;
    const uint32_t* pi = rSkin.m_pIndices + sHit.m_uiFirstIndex;
    // The three weights add up to 1. A hit with U = 0.2 and V = 0.3 gives 0.5, 0.2 and 0.3, so
    // corner 0 is the nearest.
    const float w[3] = {1.0f - sHit.m_fU - sHit.m_fV, sHit.m_fU, sHit.m_fV};
    const int nNearest = w[0] >= w[1] && w[0] >= w[2] ? 0 : (w[1] >= w[2] ? 1 : 2);
    // The whole corner is copied first and the interpolated fields are laid over it; the other way
    // round, the copy would wipe them out.
    rVertex = rSkin.m_pVertices[pi[nNearest]];
    rVertex.m_vPosition = sHit.m_vPosition;
    EyeVec3 n, b, t;
    EyeVec2 uv;
    rvSideCoords = EyeVec2();
    for (int k = 0; k < 3; ++k)
    {
        const SSkinVertex& c = rSkin.m_pVertices[pi[k]];
        n += c.m_vNormal * w[k];
        b += c.m_vBinormal * w[k];
        t += c.m_vTangent * w[k];
        uv += c.m_vTexCoords * w[k];
        // The skin must have its extra vertex records, as they are read for every hit.
        const SSkinVertexExtra& e = rSkin.m_pVertexExtras[pi[k]];
        rvSideCoords += e.m_vTexCoords2 * w[k];
    }
    // A weighted mean of unit vectors is shorter than 1 when they differ, so the frame is brought
    // back to length.
    rVertex.m_vNormal = n.Normalized();
    rVertex.m_vBinormal = b.Normalized();
    rVertex.m_vTangent = t.Normalized();
    rVertex.m_vTexCoords = uv;
    return true;
}

// Releases a scene when the build leaves.
struct SScopedScene
{
    CRayCast m_cScene;
    ~SScopedScene() { m_cScene.Release(); }
};
} // namespace

// Builds the band's vertices only, ring by ring from parent to child, blending the surfaces met by
// one ray direction. On failure rBand is empty, and after a missed ray vHints ends with that ray
// as a pair of points. Hints are added to, not cleared, and may be present after success too.
EBandResult BuildBandRings(const SStitchJoinFrame& rFrame, std::vector<SSpinePoint>& vSpine,
                           const SBandInput& rIn, CSkin& rBand, std::vector<EyeVec3>& vHints, float& rfMaxV)
{
    rBand.Reset();
    if (vSpine.size() < 2 || rIn.m_pParentLoop == nullptr || rIn.m_pChildLoop == nullptr ||
        rIn.m_pChildBake == nullptr || rIn.m_pParentRegion == nullptr)
        return EBandResult::eBadSpine;
    const std::vector<SSkinVertex>& vParentLoop = *rIn.m_pParentLoop;
    const std::vector<SSkinVertex>& vChildLoop = *rIn.m_pChildLoop;
    int32_t nTotal = 0;
    for (SSpinePoint& s : vSpine)
    {
        // Running starts of the rings in the vertex list: counts of 12, 10 and 8 give 0, 12 and
        // 22, with 30 vertices in all. ZipBandRings reads these values from the spine afterwards.
        s.m_nRingStart = nTotal;
        nTotal += std::max(s.m_nRingCount, 0);
    }
    // The first ring stands on the parent loop and the last on the child loop: no ring may be larger.
    if (vSpine.front().m_nRingCount > static_cast<int32_t>(vParentLoop.size()) ||
        vSpine.back().m_nRingCount > static_cast<int32_t>(vChildLoop.size()))
        return EBandResult::eBadSpine;
    rBand.ResizeVertices(static_cast<uint32_t>(nTotal));

    SScopedScene sChildScene, sParentScene;
    // CastAt looks up a hit in the skin by index, so each scene must be used with the very skin it
    // was built from.
    sChildScene.m_cScene.Build(const_cast<CSkin*>(rIn.m_pChildBake));
    sParentScene.m_cScene.Build(const_cast<CSkin*>(rIn.m_pParentRegion));

    std::vector<float> vParentLengths, vChildLengths;
    const float Lp = CumulativeLengths(vParentLoop, vParentLengths);
    const float Lc = CumulativeLengths(vChildLoop, vChildLengths);
    const float R = rFrame.m_fRadius;
    const EyeVec3 Z = rFrame.AxisZ();
    // The first ring's rays start this much further along the axis and the last ring's this much
    // back, so they do not run exactly in the end planes where the surfaces may stop.
    const EyeVec3 e = Z * (0.0001f * R);
    SScopedScene sOutsideScene;
    bool bOutsideBuilt = false;
    for (size_t i = 0; i < vSpine.size(); ++i)
    {
        const SSpinePoint& rPoint = vSpine[i];
        const bool bFirst = i == 0;
        const bool bLast = i + 1 == vSpine.size();
        // The ring's coordinates, its first ring standing on the parent's loop and its last on the child's.
        auto FinishBandVertex = [&](SSkinVertex& q, const EyeVec2& vST, int32_t k)
        {
            // Runs after q has been filled from the hits, because it overrides their texture
            // coordinates and uses the normal already in q. The end rings are set exactly onto the
            // loop vertices, so no gap can open there. The pinch values count in hundredths: 2
            // moves V by 0.02.
            q.m_vTexCoords = vST;
            if (bFirst)
            {
                q.m_vPosition = vParentLoop[static_cast<size_t>(k)].m_vPosition;
                q.m_vTexCoords.y += rIn.m_fPinchLow * 0.01f;
            }
            if (bLast)
            {
                q.m_vPosition = vChildLoop[static_cast<size_t>(k)].m_vPosition;
                q.m_vTexCoords.y -= rIn.m_fPinchHigh * 0.01f;
            }
            // The frame is rebuilt from the stitch axis: the tangent runs round the band at right
            // angles to the normal, and the binormal follows from both. The order matters, as the
            // second line needs the first.
            q.m_vTangent = Z.Cross(q.m_vNormal).Normalized();
            q.m_vBinormal = q.m_vNormal.Cross(q.m_vTangent).Normalized();
            q.m_fLodDataW = 1.0f;
            q.m_fAmbientOcclusion = 1.0f;
            rBand.m_pVertexExtras[rPoint.m_nRingStart + k].Reset();
        };
        const float f = rPoint.m_fPercent;
        int32_t nStandIns = 0;
        for (int32_t k = 0; k < rPoint.m_nRingCount; ++k)
        {
            SSkinVertex& q = rBand.m_pVertices[rPoint.m_nRingStart + k];
            EyeVec3 o, d;
            if (bFirst)
            {
                o = rPoint.m_vPosition + e;
                // Aiming at loop vertex k makes ring vertex k take its surface data from the
                // direction of the position it is later set on.
                d = (vParentLoop[static_cast<size_t>(k)].m_vPosition - rFrame.m_vP0).Normalized();
            }
            else if (bLast)
            {
                o = rPoint.m_vPosition - e;
                d = (vChildLoop[static_cast<size_t>(k)].m_vPosition - rFrame.m_vP1).Normalized();
            }
            else
            {
                // Runs from 0 to 1 inclusive: a ring of 5 gives 0, 0.25, 0.5, 0.75 and 1. On a
                // closed loop the last vertex therefore has the direction of the first, and the
                // two form the ring's seam.
                const float g = rPoint.m_nRingCount > 1
                                    ? static_cast<float>(k) / static_cast<float>(rPoint.m_nRingCount - 1)
                                    : 0.0f;
                const EyeVec3 dp =
                    (PointAlongLoop(vParentLoop, vParentLengths, g * Lp) - rFrame.m_vP0).Normalized();
                const EyeVec3 dc =
                    (PointAlongLoop(vChildLoop, vChildLengths, g * Lc) - rFrame.m_vP1).Normalized();
                // Points at the same share of the length on both loops are paired, and the
                // direction turns from the parent's to the child's as f goes from 0 to 1.
                d = (dp + (dc - dp) * f).Normalized();
                o = rPoint.m_vPosition;
            }

            SSkinVertex sChild;
            EyeVec2 vST;
            const EyeVec3 o0 = o;
            // The same seed for every vertex makes the jitter repeatable, so building twice from
            // the same input gives the same band.
            SRandomStream uStream = 0;
            ReduceSeed(uStream, 444);
            bool bHit = false;
            // The first try uses the exact origin. Each later one starts from o0 plus a fresh
            // small offset, so the offsets do not add up.
            for (int nTry = 0; nTry < 10 && !bHit; ++nTry)
            {
                bHit = CastAt(sChildScene.m_cScene, *rIn.m_pChildBake, o, d, Z, sChild, vST);
                if (!bHit)
                {
                    const float r1 = NextRandom(uStream), r2 = NextRandom(uStream), r3 = NextRandom(uStream);
                    o = o0 + EyeVec3(r1, r2, r3) * (0.001f * R);
                }
            }
            // A child leaving at a slant stands higher on one side of its base than on the other: below its
            // base a ray finds no child. It is cast again from further up the axis, up to half the stitch's
            // height past its top (where a steep child's base may reach).
            const EyeVec3 vUp = rFrame.m_vP1 - rFrame.m_vP0;
            // The parent is met from the ring's own height.
            const EyeVec3 vParentOrigin = o;
            // Each step moves a tenth of the way from P0 to P1, so the fifteenth stands 1.5 stitch
            // heights above the ring. The climb changes o, which is why the parent's origin is put
            // aside before it.
            for (int nStep = 1; nStep <= 15 && !bHit; ++nStep)
            {
                o = o0 + vUp * (0.1f * static_cast<float>(nStep));
                bHit = CastAt(sChildScene.m_cScene, *rIn.m_pChildBake, o, d, Z, sChild, vST);
            }
            // Where the child's base stands above the stitch's top (a steep child on a short stitch) a ray
            // over that stretch finds no child at any height: the child's loop there stands in for it, with
            // its coordinates round and along the stitch, and the ray is left as a hint. A ring with more
            // such rays than hits, or a child with no surface round the stitch, builds no band.
            const bool bChildThere =
                rIn.m_pChildBake->m_uiNumIndices > 0 && vChildLoop.size() > 1 && Lc > 0.0f;
            if (!bHit && bChildThere && 2 * (nStandIns + 1) <= rPoint.m_nRingCount)
            {
                const float g = rPoint.m_nRingCount > 1
                                    ? static_cast<float>(k) / static_cast<float>(rPoint.m_nRingCount - 1)
                                    : 0.0f;
                const size_t nNearest =
                    std::min(vChildLoop.size() - 1,
                             static_cast<size_t>(std::lround(g * static_cast<float>(vChildLoop.size() - 1))));
                // The nearest loop vertex by number supplies the frame and the other fields, while
                // the position comes from the exact length along the loop.
                sChild = vChildLoop[nNearest];
                sChild.m_vPosition = PointAlongLoop(vChildLoop, vChildLengths, g * Lc);
                const EyeVec3 vFoot = FootOnLine(rFrame.m_vP0, rFrame.m_vP1, sChild.m_vPosition);
                const float fHeight = (rFrame.m_vP1 - rFrame.m_vP0).Length();
                vST = EyeVec2(TurnFraction(rFrame.AxisX(), Z, (sChild.m_vPosition - vFoot).Normalized()),
                              fHeight > 0.0f ? (vFoot - rFrame.m_vP0).Length() / fHeight : 0.0f);
                vHints.push_back(o0);
                vHints.push_back(o0 + d * (5.0f * R));
                ++nStandIns;
                bHit = true;
            }
            if (!bHit)
            {
                vHints.push_back(o0);
                vHints.push_back(o0 + d * (5.0f * R));
                rBand.Reset();
                return EBandResult::eChildMissed;
            }
            // The last ring is the child's loop: it takes nothing from the parent.
            if (bLast)
            {
                // The overlap weight is not consulted on this ring, so the band ends in the
                // child's own surface data.
                q = sChild;
                FinishBandVertex(q, vST, k);
                continue;
            }
            SSkinVertex sParent;
            EyeVec2 vUnused;
            bool bParentHit =
                CastAt(sParentScene.m_cScene, *rIn.m_pParentRegion, vParentOrigin, d, Z, sParent, vUnused);
            // A stitch leaning off its parent takes the parent's surface on its high side only partly into
            // the region (the region keeps the triangles wholly inside the clearance): a ray that leaves
            // the region there meets the parent's surface as the cut left it.
            if (!bParentHit && rIn.m_pParentOutside != nullptr && rIn.m_pParentOutside->m_uiNumIndices > 0)
            {
                // Built at the first ray that needs it and then reused for the remaining rings; a
                // stitch whose rays all meet the region is spared the work.
                if (!bOutsideBuilt)
                {
                    sOutsideScene.m_cScene.Build(const_cast<CSkin*>(rIn.m_pParentOutside));
                    bOutsideBuilt = true;
                }
                bParentHit = CastAt(sOutsideScene.m_cScene, *rIn.m_pParentOutside, vParentOrigin, d, Z,
                                    sParent, vUnused);
            }
            if (!bParentHit)
            {
                vHints.push_back(vParentOrigin);
                vHints.push_back(vParentOrigin + d * (5.0f * R));
                rBand.Reset();
                return EBandResult::eParentMissed;
            }
            // Without an overlap function the weight handed to the blend is 0 for each vertex.
            const float w = rIn.m_fnOverlap ? rIn.m_fnOverlap(f) : 0.0f;
            LerpSkinVertex(q, sParent, sChild, w, rFrame.m_nWindMode);
            // Must follow the blend, which writes the whole vertex.
            FinishBandVertex(q, vST, k);
        }
    }

    if (rIn.m_bCylindrical)
    {
        const EyeVec3 A = vSpine.front().m_vPosition;
        const EyeVec3 B = vSpine.back().m_vPosition;
        // The length along the axis that one unit of V covers: the circumference divided by the
        // material's aspect. With a radius of 1 and an aspect of 2 it is 6.283 / 2 = 3.14. An
        // aspect of zero or less falls back to 1.
        const float b = rIn.m_fMaterialAspect > 0.0f ? R * 2.0f * c_fPi / rIn.m_fMaterialAspect : 1.0f;
        const EyeVec3 X = rFrame.AxisX();
        for (uint32_t n = 0; n < rBand.m_uiNumVertices; ++n)
        {
            SSkinVertex& p = rBand.m_pVertices[n];
            const EyeVec3 vFoot = FootOnLine(A, B, p.m_vPosition);
            // Replaces the coordinates from the hits, including the pinch at the end rings.
            // Positions must be final by now, since both values are measured from them.
            p.m_vTexCoords.x = TurnFraction(X, Z, p.m_vPosition - vFoot) + rIn.m_fUShift;
            p.m_vTexCoords.y = (A - vFoot).Length() / b * rIn.m_fVScale;
            // The maximum is only raised and not reset here, so the value the caller passes in
            // takes part.
            rfMaxV = std::max(rfMaxV, p.m_vTexCoords.y);
        }
    }
    return EBandResult::eBuilt;
}

// Fills the gap between each pair of neighbouring rings with triangles, advancing on whichever
// ring lags behind in U. Needs the ring starts from BuildBandRings and unchanged ring vertices.
void ZipBandRings(std::vector<SSpinePoint>& vSpine, CSkin& rBand)
{
    uint32_t uiCount = 0;
    // Rings of a and b vertices take (a - 1) + (b - 1) triangles, as each triangle advances one
    // ring by one vertex. Rings of 12 and 10 take 20 triangles, or 60 indices.
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
        uiCount +=
            3u * static_cast<uint32_t>(std::max(vSpine[i].m_nRingCount + vSpine[i + 1].m_nRingCount - 2, 0));
    rBand.ResizeTriangleIndices(uiCount);
    uint32_t uiWrite = 0;
    auto U = [&](int32_t n) { return rBand.m_pVertices[n].m_vTexCoords.x; };
    for (size_t i = 0; i + 1 < vSpine.size(); ++i)
    {
        // Marks where the triangles between this ring and the next begin. It is set even if the
        // pair is skipped; the last ring has none and keeps its value.
        vSpine[i].m_uiFirstIndex = uiWrite;
        const int32_t c = vSpine[i].m_nRingStart, a = vSpine[i].m_nRingCount;
        const int32_t dStart = vSpine[i + 1].m_nRingStart, bCount = vSpine[i + 1].m_nRingCount;
        if (a <= 0 || bCount <= 0)
            continue;
        int32_t f = c, e = dStart;
        float ml = U(c), mu = U(dStart);
        float hl = 0.0f, hu = 0.0f;
        auto Advance = [&](int32_t nStart, int32_t nCount, int32_t nCurrent, float& rfMax, float& rfHeight)
        {
            // Works out how far round the ring its next vertex lies, measured from the ring's
            // start, and leaves 9999 as the height once the ring is used up. The other ring then
            // always compares lower and takes the remaining steps.
            if (nCurrent - nStart < nCount - 1)
            {
                float u = U(nCurrent + 1);
                // U falls back to near 0 at the seam, and this carries it on. After a maximum of
                // 0.95, a next value of 0.03 becomes 1.03. A small step back, such as 0.95 to
                // 0.90, is within the quarter turn allowed and the maximum simply stays.
                while (rfMax - 0.25f > u)
                    u += 1.0f;
                rfMax = std::max(rfMax, u);
                rfHeight = rfMax - U(nStart);
            }
            else
                rfHeight = 9999.0f;
        };
        // Both heights must be known before the first comparison.
        Advance(c, a, f, ml, hl);
        Advance(dStart, bCount, e, mu, hu);
        while (!(hl > 9000.0f && hu > 9000.0f) && uiWrite + 3 <= uiCount)
        {
            // The ring whose next vertex comes sooner round the turn gets the triangle, which
            // keeps the triangles from slanting. On a tie the upper ring moves. Both cases list
            // the corners so that the winding agrees.
            if (hl < hu)
            {
                rBand.m_pIndices[uiWrite++] = static_cast<uint32_t>(e);
                rBand.m_pIndices[uiWrite++] = static_cast<uint32_t>(f);
                rBand.m_pIndices[uiWrite++] = static_cast<uint32_t>(f + 1);
                ++f;
                Advance(c, a, f, ml, hl);
            }
            else
            {
                rBand.m_pIndices[uiWrite++] = static_cast<uint32_t>(e);
                rBand.m_pIndices[uiWrite++] = static_cast<uint32_t>(f);
                rBand.m_pIndices[uiWrite++] = static_cast<uint32_t>(e + 1);
                ++e;
                Advance(dStart, bCount, e, mu, hu);
            }
        }
    }
    // The list was sized for the most triangles possible; this sets the count really written.
    rBand.SetTriangleIndexCount(uiWrite);
}

// Gives triangles that run across the texture seam their own vertices, with the low corners moved
// past 1. Corners at 0.97, 0.99 and 0.02 become 0.97, 0.99 and 1.02. The original vertices stay in
// place, so ring starts stored in the spine remain valid.
void SplitBandSeam(CSkin& rBand)
{
    std::vector<SSkinVertex> vCopies;
    std::vector<uint32_t> vIndices;
    for (uint32_t k = 0; k + 2 < rBand.m_uiNumIndices; k += 3)
    {
        if (!TriangleInside(rBand, k))
            continue;
        bool bHigh = false, bLow = false;
        for (uint32_t j = 0; j < 3; ++j)
        {
            const float u = rBand.m_pVertices[rBand.m_pIndices[k + j]].m_vTexCoords.x;
            bHigh = bHigh || u > 0.667f;
            bLow = bLow || u < 0.33f;
        }
        if (!(bHigh && bLow))
            continue;
        for (uint32_t j = 0; j < 3; ++j)
        {
            SSkinVertex s = rBand.m_pVertices[rBand.m_pIndices[k + j]];
            while (s.m_vTexCoords.x < 0.667f)
                s.m_vTexCoords.x += 1.0f;
            // Numbers the copy as if it were already behind the present vertices. This holds
            // because the append happens once, after the loop, and m_uiNumVertices does not change
            // in between.
            vIndices.push_back(rBand.m_uiNumVertices + static_cast<uint32_t>(vCopies.size()));
            vCopies.push_back(s);
        }
        rBand.m_pIndices[k] = rBand.m_pIndices[k + 1] = rBand.m_pIndices[k + 2] = 0;
    }
    if (!vCopies.empty())
        rBand.AppendVertices(vCopies, vIndices);
}

// Packs the index list in place. Only triangles with three equal indices go, as MakeDegenerate
// leaves them; one with just two equal indices stays. Vertices are not touched, so some may be
// left unused.
void DropDegenerateTriangles(CSkin& rSkin)
{
    uint32_t uiKept = 0;
    for (uint32_t k = 0; k + 2 < rSkin.m_uiNumIndices; k += 3)
    {
        const uint32_t* p = rSkin.m_pIndices + k;
        if (p[0] == p[1] && p[1] == p[2])
            continue;
        // The write position never passes the read position, so no triangle is overwritten before
        // it has been looked at.
        if (uiKept != k)
            std::copy(p, p + 3, rSkin.m_pIndices + uiKept);
        uiKept += 3;
    }
    rSkin.SetTriangleIndexCount(uiKept);
}

// ---- The parent blend skin -------------------------------------------------------------------------------

void GatherParentBlendSkin(const SStitchJoinFrame& rFrame, const CSkin& rParent,
                           const std::vector<uint32_t>& vIndices, CSkin& rBlend)
{
    // The triangles come from vIndices and not from rParent's own list, so a list kept from before
    // the parent was cut can be used with its vertices. rParent is not changed.
    const SPlane& rPlane0 = rFrame.m_aPlanes[0];
    const SPlane& rPlane1 = rFrame.m_aPlanes[1];
    const float H2 = rFrame.m_fClearance * rFrame.m_fClearance;
    std::map<uint32_t, uint32_t> mapIndex;
    std::vector<uint32_t> vRegion;
    for (size_t k = 0; k + 2 < vIndices.size(); k += 3)
    {
        int nAbove = 0, nAbovePlane1 = 0;
        bool bInside = true;
        for (size_t j = 0; j < 3; ++j)
        {
            if (vIndices[k + j] >= rParent.m_uiNumVertices)
            {
                bInside = false;
                break;
            }
            const EyeVec3& p = rParent.m_pVertices[vIndices[k + j]].m_vPosition;
            nAbove += rPlane0.IsAbove(p) ? 1 : 0;
            nAbovePlane1 += rPlane1.IsAbove(p) ? 1 : 0;
            const float r = RadialDistance(rPlane0, rFrame.m_vCenter, p);
            bInside = bInside && r * r <= H2;
        }
        // Taken are triangles wholly within the clearance that reach above plane 0 and are not
        // wholly above plane 1. The index check above also ends here, as it clears bInside.
        if (!bInside || nAbove == 0 || nAbovePlane1 == 3)
            continue;
        for (size_t j = 0; j < 3; ++j)
        {
            const auto it = mapIndex.emplace(vIndices[k + j], static_cast<uint32_t>(mapIndex.size())).first;
            vRegion.push_back(it->second);
        }
    }
    std::vector<SSkinVertex> vVertices(mapIndex.size());
    for (const auto& [uiSource, uiRegion] : mapIndex)
    {
        SSkinVertex& v = vVertices[uiRegion];
        v = rParent.m_pVertices[uiSource];
        v.m_fLodDataW = 1.0f;
        DefaultBranchWind(v.m_sBranchWind, rFrame.m_nWindMode);
    }
    ClipTrianglesByPlane(rPlane0, vVertices, vRegion, rFrame.m_nWindMode, false, false, nullptr, nullptr);
    ClipTrianglesByPlane(rPlane1, vVertices, vRegion, rFrame.m_nWindMode, false, false, nullptr, nullptr);
    // Set again after the clips, which add vertices and can mark the cut line in this field. In a
    // blend skin the same field carries opacity, so a leftover mark would show as a fade.
    for (SSkinVertex& v : vVertices)
        v.m_fLodDataW = 1.0f;
    BuildSkinFromVertices(rBlend, vVertices, vRegion, nullptr);
}

namespace
{
// The texture U of the band where a ray from o along d meets it, with up to ten jittered retries; false
// after eleven misses (vLastOrigin gets the last origin tried).
bool BandUAlong(const CSkin& rBand, const EyeVec3& o, const EyeVec3& d, float& rfU, EyeVec3& rvLastOrigin)
{
    SSkinVertex sHit;
    SSkinVertexExtra sExtra;
    // Tells the caller which ray to draw when the lookup fails; at first that is the unshifted
    // one.
    rvLastOrigin = o;
    if (rBand.IntersectRay(o, d, sHit, sExtra, false))
    {
        rfU = sHit.m_vTexCoords.x;
        return true;
    }
    SRandomStream sStream = 0;
    ReduceSeed(sStream, 444);
    for (int n = 0; n < 10; ++n)
    {
        const float r1 = NextRandom(sStream);
        const float r2 = NextRandom(sStream);
        const float r3 = NextRandom(sStream);
        // The offset is an absolute 0.001 and does not scale with the stitch, unlike the jitter in
        // BuildBandRings. It is added to the original origin each time.
        rvLastOrigin = o + EyeVec3(r1, r2, r3) * 0.001f;
        if (rBand.IntersectRay(rvLastOrigin, d, sHit, sExtra, false))
        {
            rfU = sHit.m_vTexCoords.x;
            return true;
        }
    }
    return false;
}
} // namespace

// Gives each blend vertex band coordinates, an opacity and a place just outside the stitch, then
// treats the texture seam. Returns false if a vertex found no band, but still finishes the skin,
// with the missed rays added to vHints. An empty skin or a height that is not positive counts as
// success and changes nothing.
bool ShapeParentBlendSkin(const SStitchJoinFrame& rFrame, const SBlendShape& rShape, const CSkin& rBand,
                          CSkin& rBlend, std::vector<EyeVec3>& vHints)
{
    const float h = rFrame.m_fHeight;
    if (!(h > 0.0f) || rBlend.m_uiNumVertices == 0)
        return true;
    const float R = rFrame.m_fRadius;
    const EyeVec3 X = rFrame.AxisX();
    const EyeVec3 Z = rFrame.AxisZ();
    const SPlane& rPlane0 = rFrame.m_aPlanes[0];
    const EyeVec3 P0 = rFrame.m_vP0;
    const EyeVec3 P1 = rFrame.m_vP1;
    bool bAllHit = true;
    auto Miss = [&](const EyeVec3& vOrigin, const EyeVec3& d)
    {
        bAllHit = false;
        vHints.push_back(vOrigin);
        vHints.push_back(vOrigin + d * 10.0f);
    };
    for (uint32_t i = 0; i < rBlend.m_uiNumVertices; ++i)
    {
        SSkinVertex& v = rBlend.m_pVertices[i];
        SSkinVertexExtra& e = rBlend.m_pVertexExtras[i];
        DefaultBranchWind(v.m_sBranchWind, rFrame.m_nWindMode);
        EyeVec3 p = v.m_vPosition;
        const float fDist = rPlane0.SignedDistance(p);
        const EyeVec3 vRadial = p - rPlane0.m_vNormal * fDist - P0;
        const float s = TurnFraction(X, Z, vRadial);
        // A first value that needs no ray: the turn about the axis and the height as a share of
        // the stitch's height. With a height of 4, a vertex 1 above plane 0 gets 0.25. If the rays
        // below miss, this is what remains.
        e.m_vTexCoords2 = EyeVec2(s, fDist / h);
        const EyeVec3 vFoot = FootOnLine(P0, P1, p);
        const EyeVec3 d = (p - vFoot).Normalized();
        // Chooses the end of the axis for the second attempt, so that the ray starts at the nearer
        // end of the band and not beyond it.
        const bool bNearBottom = (vFoot - P0).LengthSquared() < (vFoot - P1).LengthSquared();
        float fOpacity = 1.0f;
        EyeVec3 vLast;
        float fU = 0.0f;
        if (rPlane0.IsAbove(p))
        {
            SSkinVertex sHit;
            SSkinVertexExtra sExtra;
            if (rBand.IntersectRay(vFoot, d, sHit, sExtra, false))
            {
                // The seal is the share of the way to the band: 0 leaves the point where it is, 1
                // puts it on the band.
                p = p + (sHit.m_vPosition - p) * rShape.m_fSeal;
                e.m_vTexCoords2 = sHit.m_vTexCoords;
            }
            else
            {
                // At the vertex's own height there is no band, so the ray starts one hundredth
                // inside the nearer end. Only U is taken from such a hit; V keeps the vertex's own
                // height.
                const EyeVec3 o = P0 + (P1 - P0) * (bNearBottom ? 0.01f : 0.99f);
                if (BandUAlong(rBand, o, d, fU, vLast))
                    e.m_vTexCoords2.x = fU;
                else
                    Miss(vLast, d);
            }
            const float fFade = rShape.m_fnHeight ? rShape.m_fnHeight(s) * h : h;
            // Opacity falls evenly from plane 0 to the fade height. With a height of 4 and a
            // height function giving 0.5, the fade ends at 2, and a vertex 0.5 up gets 1 - 0.25 =
            // 0.75. A fade height of zero leaves it opaque.
            const float f = fFade > 0.0f ? std::clamp(fDist / fFade, 0.0f, 1.0f) : 0.0f;
            fOpacity = rShape.m_bOpacity ? 1.0f - f : 1.0f;
        }
        else
        {
            if (BandUAlong(rBand, P0 + (P1 - P0) * 0.01f, d, fU, vLast))
                e.m_vTexCoords2.x = fU;
            else
                Miss(vLast, d);
        }
        v.m_fLodDataW = fOpacity;
        const EyeVec3 vFoot2 = FootOnLine(P0, P1, p);
        // Each vertex ends 1.17 radii from the axis, in its own direction and at its own height.
        // This comes last, because the rays and the height above use the position before the move.
        v.m_vPosition = vFoot2 + (p - vFoot2).Normalized() * (1.17f * R);
    }

    // Triangles across the texture seam get copies on both sides.
    std::vector<SSkinVertex> vVertices(rBlend.m_pVertices, rBlend.m_pVertices + rBlend.m_uiNumVertices);
    std::vector<SSkinVertexExtra> vExtras(rBlend.m_pVertexExtras,
                                          rBlend.m_pVertexExtras + rBlend.m_uiNumVertices);
    std::vector<uint32_t> vIndices(rBlend.m_pIndices, rBlend.m_pIndices + rBlend.m_uiNumIndices);
    // Fixed before copies are added, so the loop below looks at the original triangles alone.
    const size_t nTriangles = vIndices.size() / 3;
    auto AddCopy = [&](size_t t, const std::function<float(float)>& fnS)
    {
        for (size_t k = 0; k < 3; ++k)
        {
            const uint32_t i = vIndices[t * 3 + k];
            SSkinVertex v = vVertices[i];
            SSkinVertexExtra e = vExtras[i];
            e.m_vTexCoords2.x = fnS(e.m_vTexCoords2.x);
            vVertices.push_back(v);
            vExtras.push_back(e);
            vIndices.push_back(static_cast<uint32_t>(vVertices.size() - 1));
        }
    };
    for (size_t t = 0; t < nTriangles; ++t)
    {
        float a[3];
        bool abNear[3];
        for (size_t k = 0; k < 3; ++k)
        {
            a[k] = vExtras[vIndices[t * 3 + k]].m_vTexCoords2.x;
            // True for U between 0.5 and 1.5, the values on the high side of the seam. Low corners
            // just past it, such as 0.03, give false.
            abNear[k] = std::fabs(a[k] - 1.0f) < 0.5f;
        }
        const float fLow = std::min({a[0], a[1], a[2]});
        const float fHigh = std::max({a[0], a[1], a[2]});
        // A triangle wholly past 1 also gets a copy one turn lower: 1.02, 1.05 and 1.10 add 0.02,
        // 0.05 and 0.10. The original stays. The next case does the same for a triangle that only
        // touches or crosses 1.
        if (a[0] > 1.0f && a[1] > 1.0f && a[2] > 1.0f)
            AddCopy(t, [](float s) { return s - 1.0f; });
        else if (abNear[0] && abNear[1] && abNear[2] && fHigh >= 1.0f)
            AddCopy(t, [](float s) { return s - 1.0f; });
        else if (abNear[0] == abNear[1] && abNear[1] == abNear[2])
            continue;
        else if (fHigh - fLow > 0.5f)
        {
            // Corners on both sides with a wide spread jump over the seam. For 0.95, 0.98 and 0.03
            // this copy lifts the last to 1.03, and the second copy lowers the others to -0.05 and
            // -0.02. The original is then collapsed.
            AddCopy(t,
                    [&](float s)
                    {
                        if (std::fabs(s - 1.0f) < 0.5f)
                            return s;
                        while (s < fHigh)
                            s += 1.0f;
                        return s;
                    });
            AddCopy(t,
                    [&](float s)
                    {
                        if (std::fabs(s - 1.0f) >= 0.5f)
                            return s;
                        while (s > fLow)
                            s -= 1.0f;
                        return s;
                    });
            vIndices[t * 3] = vIndices[t * 3 + 1] = vIndices[t * 3 + 2] = 0;
        }
    }
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        const EyeVec2 st = vExtras[i].m_vTexCoords2;
        // Must come after DefaultBranchWind, which sets the same record. For a repeat of 2 and a
        // shift of 0.1, U = 1.02 gives 2.14. Seam copies one turn apart differ here by exactly the
        // repeat.
        vVertices[i].m_sBranchWind.m_afWords[0] =
            static_cast<float>(rShape.m_nRepeat) * st.x + rShape.m_fShift;
        // The height share is reduced by the stretch and capped at 0.95, so the texture's far edge
        // is not reached. With a stretch of 0.2, a height of 0.5 gives 0.4.
        vVertices[i].m_sBranchWind.m_afWords[1] = std::min((1.0f - rShape.m_fStretch) * st.y, 0.95f);
    }
    BuildSkinFromVertices(rBlend, vVertices, vIndices, &vExtras);
    return bAllHit;
}

// ---- The snap loop
// ------------------------------------------------------------------------------------------

void FindSnapLoop(const SStitchJoinFrame& rFrame, const CSkin& rParent, std::vector<SSkinVertex>& vLoop)
{
    // Finds the border of the parent's triangles around the stitch by cancelling the edges they
    // share, then chains what is left. An empty loop means that no closed border was found. The
    // triangles must still be in rParent, so this has to see it before they are collapsed.
    vLoop.clear();
    const SPlane& rPlane0 = rFrame.m_aPlanes[0];
    const SPlane& rPlane1 = rFrame.m_aPlanes[1];
    const float r = rFrame.m_fClearance;
    SRegionLists sRegion;
    for (uint32_t k = 0; k + 2 < rParent.m_uiNumIndices; k += 3)
    {
        if (!TriangleInside(rParent, k))
            continue;
        int nAbove = 0, nAbovePlane1 = 0;
        bool bInside = true;
        for (uint32_t j = 0; j < 3; ++j)
        {
            const EyeVec3& p = rParent.m_pVertices[rParent.m_pIndices[k + j]].m_vPosition;
            nAbove += rPlane0.IsAbove(p) ? 1 : 0;
            nAbovePlane1 += rPlane1.IsAbove(p) ? 1 : 0;
            bInside = bInside && RadialDistance(rPlane0, rFrame.m_vCenter, p) <= r;
        }
        if (nAbove > 0 && bInside && nAbovePlane1 < 3)
            sRegion.AddTriangle(rParent, k);
    }
    std::vector<SSkinVertex> vVertices = sRegion.Vertices(rParent);
    for (SSkinVertex& v : vVertices)
        DefaultBranchWind(v.m_sBranchWind, rFrame.m_nWindMode);
    // Vertices equal within 0.01 in each coordinate are one.
    std::vector<uint32_t> vSame(vVertices.size());
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        // Vertices split for their texture coordinates or normals share a position but not an
        // index. Without this step the edges between them would not cancel and would look like
        // borders. Each vertex takes the number of the first earlier one it matches.
        vSame[i] = static_cast<uint32_t>(i);
        for (size_t j = 0; j < i; ++j)
        {
            const EyeVec3 d = vVertices[i].m_vPosition - vVertices[j].m_vPosition;
            if (std::fabs(d.x) <= 0.01f && std::fabs(d.y) <= 0.01f && std::fabs(d.z) <= 0.01f)
            {
                vSame[i] = vSame[j];
                break;
            }
        }
    }
    // Edges of the taken triangles with both ends above plane 0; those used twice cancel out.
    std::set<std::pair<uint32_t, uint32_t>> setEdges;
    const std::vector<uint32_t>& vIndices = sRegion.m_vIndices;
    for (size_t t = 0; t + 2 < vIndices.size(); t += 3)
        for (size_t k = 0; k < 3; ++k)
        {
            const uint32_t a = vSame[vIndices[t + k]], b = vSame[vIndices[t + (k + 1) % 3]];
            if (a == b || !rPlane0.IsAbove(vVertices[a].m_vPosition) ||
                !rPlane0.IsAbove(vVertices[b].m_vPosition))
                continue;
            // Neighbouring triangles run along a shared edge in opposite directions; the ordered
            // pair makes both the same key.
            const std::pair<uint32_t, uint32_t> e(std::min(a, b), std::max(a, b));
            // Erasing answers 0 when the edge was not there, and it is then added. An edge met
            // twice is thus gone, and one met once stays as part of the border.
            if (!setEdges.erase(e))
                setEdges.insert(e);
        }
    if (setEdges.size() <= 2)
        return;
    std::vector<uint32_t> vChain = {setEdges.begin()->first, setEdges.begin()->second};
    setEdges.erase(setEdges.begin());
    bool bClosed = false;
    // The chain cannot hold more vertices than exist, apart from the closing repeat, so this bound
    // ends a walk that would not close.
    while (vChain.size() <= vVertices.size())
    {
        const uint32_t uiLast = vChain.back();
        // Follows just the line that holds the first edge. If there are several borders, the
        // others are left out.
        auto it = std::find_if(setEdges.begin(), setEdges.end(),
                               [uiLast](const auto& e) { return e.first == uiLast || e.second == uiLast; });
        if (it == setEdges.end())
            break;
        const uint32_t uiNext = it->first == uiLast ? it->second : it->first;
        setEdges.erase(it);
        vChain.push_back(uiNext);
        if (uiNext == vChain.front())
        {
            bClosed = true;
            break;
        }
    }
    if (!bClosed)
        return;
    vChain.erase(std::unique(vChain.begin(), vChain.end()), vChain.end());
    // The chain still repeats its first vertex at the end, so four entries stand for a triangle,
    // the smallest loop accepted.
    if (vChain.size() < 4)
        return;
    // Leaves out the closing repeat, so this loop does not end with its first vertex, unlike the
    // ordinary closed loops from FindStitchLoop.
    for (size_t i = 0; i + 1 < vChain.size(); ++i)
        vLoop.push_back(vVertices[vChain[i]]);
}

// ---- The bake patch
// -----------------------------------------------------------------------------------------

int CutParentPatchForBake(const SStitchJoinFrame& rFrame, CSkin& rParent,
                          const std::vector<SRegionSlice>& vSlices, float fClearanceScale, CSkin& rPatch,
                          std::vector<EyeVec3>& vCutPoints)
{
    const SPlane& rPlane1 = rFrame.m_aPlanes[1];
    const float r = fClearanceScale * rFrame.m_fRadius;
    const float S = rFrame.m_fSpread;
    const int nTriangles = static_cast<int>(rParent.m_uiNumIndices / 3);
    // 0 untouched, 1 removed, 2 patch.
    std::vector<uint8_t> vMarks(static_cast<size_t>(nTriangles), 0);
#pragma omp parallel for if (nTriangles > 4096 && !omp_in_parallel())
    // Each pass reads the skin and writes its own mark, so the passes do not affect one another.
    // Collecting and collapsing wait for the serial loop below, which keeps the region's vertex
    // order the same for any number of threads.
    for (int t = 0; t < nTriangles; ++t)
    {
        const uint32_t k = static_cast<uint32_t>(t) * 3u;
        if (!TriangleInside(rParent, k))
            continue;
        bool bNear = false;
        int nAbove = 0;
        bool bInCone = true;
        for (uint32_t j = 0; j < 3; ++j)
        {
            const EyeVec3& p = rParent.m_pVertices[rParent.m_pIndices[k + j]].m_vPosition;
            bNear = bNear || IsPointNearSpine(p, fClearanceScale, vSlices);
            const float h = rPlane1.SignedDistance(p);
            nAbove += h > 0.0f ? 1 : 0;
            // The cone has radius r at plane 1 and widens upwards. With r = 2 and a spread of 0.5,
            // a corner 3 above the plane may lie up to 3 * 2 * 0.5 + 2 = 5 from the axis. All
            // three corners must be inside.
            bInCone = bInCone && RadialDistance(rPlane1, rFrame.m_vP1, p) < h * r * S + r;
        }
        // Nearness to the spine comes first, and one near corner is enough: such a triangle goes
        // to the patch even if it lies wholly above plane 1 and would otherwise just be removed.
        if (bNear)
            vMarks[static_cast<size_t>(t)] = 2;
        else if (bInCone && nAbove == 3)
            vMarks[static_cast<size_t>(t)] = 1;
        else if (bInCone && nAbove > 0)
            vMarks[static_cast<size_t>(t)] = 2;
    }
    int nRemoved = 0;
    SRegionLists sRegion;
    for (int t = 0; t < nTriangles; ++t)
    {
        const uint32_t k = static_cast<uint32_t>(t) * 3u;
        // The copy is made before the collapse, since both work on the same three indices.
        if (vMarks[static_cast<size_t>(t)] == 2)
            sRegion.AddTriangle(rParent, k);
        if (vMarks[static_cast<size_t>(t)] != 0)
        {
            MakeDegenerate(rParent, k);
            ++nRemoved;
        }
    }
    std::vector<SSkinVertex> vVertices = sRegion.Vertices(rParent);
    std::vector<uint32_t> vIndices = sRegion.m_vIndices;
    std::vector<uint32_t> vCut;
    vCutPoints.clear();
    ClipTrianglesByPlane(ClearOfVertices(rPlane1, vVertices, rFrame.m_fRadius), vVertices, vIndices,
                         rFrame.m_nWindMode, true, true, nullptr, &vCut);
    // Removes neighbouring repeats only; a vertex that returns later in the line stays, so the
    // order of the cut line is kept.
    vCut.erase(std::unique(vCut.begin(), vCut.end()), vCut.end());
    // Only the vertices the triangles still use (the trim leaves the cut-away ones behind).
    std::vector<SSkinVertex> vUsed;
    // The answer maps old numbers to new ones, which vCut needs below, as it still refers to the
    // list before the unused vertices were dropped.
    const std::vector<uint32_t> vNewIndex = KeepUsedVertices(vVertices, vIndices, vUsed);
    std::vector<SSkinVertexExtra> vExtras(vUsed.size());
    for (size_t i = 0; i < vUsed.size(); ++i)
    {
        vExtras[i].Reset();
        // The parent's texture coordinates are put aside in the second set, so they remain
        // available when the first set is replaced.
        vExtras[i].m_vTexCoords2 = vUsed[i].m_vTexCoords;
    }
    BuildSkinFromVertices(rPatch, vUsed, vIndices, &vExtras);
    // A cut vertex that no remaining triangle uses has no new number and gives no point.
    for (uint32_t i : vCut)
        if (i < vNewIndex.size() && vNewIndex[i] < rPatch.m_uiNumVertices)
            vCutPoints.push_back(rPatch.m_pVertices[vNewIndex[i]].m_vPosition);
    return nRemoved;
}

// ---- The bake projection
// ------------------------------------------------------------------------------------

namespace
{
// Where a seam copy of a corner goes: its U and blend U raised by whole units until U reaches 0.667.
void MoveAcrossSeam(SSkinVertex& v)
{
    // U and the blend U move together so that they stay in step. A corner at 0.02 goes to 1.02,
    // while one at 0.7 stays. ProjectPatchForBake calls this while both hold the plain turn
    // fraction, before offset, repeat and shift are applied.
    for (int n = 0; n < 4 && v.m_vTexCoords.x < 0.667f; ++n)
    {
        v.m_vTexCoords.x += 1.0f;
        v.m_sBranchWind.m_afWords[0] += 1.0f;
    }
}

// The frame vectors of a vertex as the rows of a matrix: tangent, binormal, normal.
EyeMatrix3 VertexFrame(const SSkinVertex& v)
{
    return EyeMatrix3(v.m_vTangent, v.m_vBinormal, v.m_vNormal);
}
} // namespace

// Maps the patch onto the child's texture space as rProjected and keeps an unmapped twin in
// rReference. Both get the same vertex order and triangles, which BuildBakeTangentSkin relies on
// to pair them. With missing input both stay empty.
void ProjectPatchForBake(const SBakeChild& rChild, const CSkin& rPatch,
                         const std::vector<SRegionSlice>& vSlices, CSkin& rProjected, CSkin& rReference)
{
    rProjected.Reset();
    rReference.Reset();
    if (rChild.m_pFirst == nullptr || rChild.m_pSecond == nullptr || rChild.m_pSkin == nullptr ||
        rPatch.m_uiNumVertices == 0 || vSlices.empty())
        return;
    const SSpinePoint& rFirst = *rChild.m_pFirst;
    const SSpinePoint& rSecond = *rChild.m_pSecond;
    // The distance of the second spine point is the divisor for the V slope below, so zero ends
    // the work here.
    if (!(rSecond.m_fDistance != 0.0f))
        return;
    const float V0 = rFirst.m_fTexV;
    // The change of V per unit of length on the child's first segment: from 0.2 to 0.7 over a
    // distance of 2 it is 0.25.
    const float dV = (rSecond.m_fTexV - V0) / rSecond.m_fDistance;

    // P: the vertices mapped onto the child; Q: the patch as it is. Both share the triangle list.
    std::vector<SSkinVertex> vP(rPatch.m_pVertices, rPatch.m_pVertices + rPatch.m_uiNumVertices);
    std::vector<SSkinVertexExtra> vPExtras(rPatch.m_pVertexExtras,
                                           rPatch.m_pVertexExtras + rPatch.m_uiNumVertices);
    std::vector<SSkinVertex> vQ = vP;
    std::vector<SSkinVertexExtra> vQExtras = vPExtras;
    for (size_t i = 0; i < vP.size(); ++i)
    {
        vP[i].m_fLodDataW = 1.0f;
        vQ[i].m_fLodDataW = 1.0f;
        // Saved before the loop below writes the projected U and V over them.
        vPExtras[i].m_vTexCoords2 = vP[i].m_vTexCoords;
        vPExtras[i].m_vAltCoords = vP[i].m_vTexCoords;
    }
    std::vector<uint32_t> vPIndices(rPatch.m_pIndices, rPatch.m_pIndices + rPatch.m_uiNumIndices);
    std::vector<uint32_t> vQIndices = vPIndices;

    const float L = vSlices.back().m_fLength;
    const float fStretch = rChild.m_fStretch;
    // The origin of the rays stands a hundredth into the child's first segment, so that they meet
    // its surface just inside its beginning.
    const EyeVec3 O = rFirst.m_vPosition + (rSecond.m_vPosition - rFirst.m_vPosition) * 0.01f;
    const EyeVec3 X = rFirst.m_mOrientation.GetRow(0);
    const EyeVec3 Y = rFirst.m_mOrientation.GetRow(1);
    const bool bCastable = std::isfinite(O.Dot(O)) && std::isfinite(X.Dot(X)) && std::isfinite(Y.Dot(Y));
    const float U0 =
        rChild.m_pSkin->m_uiNumVertices > 0 ? rChild.m_pSkin->m_pVertices[0].m_vTexCoords.x : 0.0f;
    const EyeMatrix3 mChildInverse = rFirst.m_mOrientation.GetInverse();
    // The child's first ring.
    const uint32_t uiRingStart = static_cast<uint32_t>(std::max(rFirst.m_nRingStart, 0));
    // Held to the vertices the skin has, so a ring count that is too large cannot lead past the
    // end.
    const uint32_t uiRingEnd =
        std::min<uint32_t>(rChild.m_pSkin->m_uiNumVertices,
                           uiRingStart + static_cast<uint32_t>(std::max(rFirst.m_nRingCount, 0)));
    const float afOrange[4] = {1.0f, 0.5f, 0.0f, 1.0f};

    // Taken before seam copies are appended, as these are already complete and must not be
    // projected again.
    const uint32_t uiIndexCount = static_cast<uint32_t>(vPIndices.size());
    for (uint32_t k = 0; k + 2 < uiIndexCount; k += 3)
    {
        bool bLow = false;
        bool bHigh = false;
        bool bInside = true;
        for (uint32_t j = 0; j < 3; ++j)
            bInside = bInside && vPIndices[k + j] < vP.size();
        if (!bInside)
            continue;
        for (uint32_t j = 0; j < 3; ++j)
        {
            // A vertex shared by several triangles is worked out anew for each one. Its position
            // is not written here, so the coordinates come out the same. The reference stays good
            // because copies are appended only after the three corners are done.
            SSkinVertex& t = vP[vPIndices[k + j]];
            const EyeVec3 p = t.m_vPosition;
            EyeVec3 avSegment[2] = {EyeVec3(), EyeVec3()};
            float f = 0.0f;
            EyeMatrix3 F;
            ProjectPointOntoSpine(p, rChild.m_fRadiusScale, vSlices, avSegment, f, F, nullptr, nullptr);
            const EyeVec3 K = FootOnLine(avSegment[0], avSegment[1], p);
            // V runs on backwards from the child's first point at the child's own rate. With V0 =
            // 0.2, a slope of 0.25, L = 2 and f = 0.5 it is 0.2 - 0.25 = -0.05, so the texture
            // continues without a jump at f = 0.
            const float v = V0 - f * L * dV;
            // With a stretch of 0.2 and f = 0.5 the blend V is 0.4 + 0.01 = 0.41. The small addend
            // keeps it off zero at f = 0 for a stretch of up to 1, and the cap keeps it below the
            // far edge.
            const float fBlend = std::min((1.0f - fStretch) * f + 0.01f, 0.95f);
            const EyeVec3 F0 = F.GetRow(0);
            const EyeVec3 F2 = F.GetRow(2);
            const EyeVec3 r = (p - K).Normalized();
            const bool bNoAngle = !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) ||
                                  !std::isfinite(F0.Dot(F0));
            // AngleDegrees would answer 0 for such vectors, which looks like a real angle. The
            // explicit value makes the turn not finite, and the ray below is skipped.
            const float a = bNoAngle ? std::nanf("") : AngleDegrees(r, F0);
            if (bNoAngle && rChild.m_pDebug != nullptr)
                rChild.m_pDebug->AddPoint(p, 20.0f, afOrange, "");
            float u = 0.0f;
            // U runs the other way round than in TurnFraction: a quarter turn on the negative side
            // gives 0.25, on the positive side 0.75. The two flags note whether the triangle has
            // corners at both ends of the turn.
            if (F2.Dot(F0.Cross(r)) < 0.0f)
            {
                u = a / 360.0f;
                bLow = bLow || u < 0.33f;
            }
            else
            {
                u = (360.0f - a) / 360.0f;
                bHigh = bHigh || u > 0.667f;
            }
            t.m_vTexCoords = EyeVec2(u, v);
            t.m_sBranchWind.m_afWords[1] = fBlend;

            // The child's surface frame in that direction, carried into the region frame.
            SRayHit sHit;
            SSkinVertex sSurface;
            const float fTurn = 2.0f * c_fPi * u;
            // U serves as the angle from the child's X towards its Y, so the ray meets the child's
            // surface where that U belongs. On a miss the vertex keeps the frame it had.
            const EyeVec3 d = X * std::cos(fTurn) + Y * std::sin(fTurn);
            // (A vertex without an angle casts no ray: the tracer takes no direction that is not a number.)
            if (rChild.m_pScene != nullptr && bCastable && std::isfinite(fTurn) &&
                rChild.m_pScene->IntersectInterpolated(O, d, sHit, sSurface, nullptr, FLT_MAX))
            {
                EyeMatrix3 mSlice = F;
                mSlice.RotateX(180.0f);
                auto Carry = [&](const EyeVec3& w)
                { return mChildInverse.TransformVector(mSlice.TransformVector(w)); };
                t.m_vNormal = Carry(sSurface.m_vNormal);
                t.m_vBinormal = Carry(sSurface.m_vBinormal);
                t.m_vTangent = Carry(sSurface.m_vTangent);
            }
            // At the child's first ring the child's own frame, so that the two meet without a crease.
            for (uint32_t z = uiRingStart; z < uiRingEnd; ++z)
            {
                const SSkinVertex& s = rChild.m_pSkin->m_pVertices[z];
                // Position alone cannot tell apart two ring vertices that share a place but stand
                // at opposite ends of U; the last test does. If several match, the last one
                // decides.
                if (std::fabs(p.x - s.m_vPosition.x) < 0.1f && std::fabs(p.y - s.m_vPosition.y) < 0.1f &&
                    std::fabs(p.z - s.m_vPosition.z) < 0.1f && std::fabs(u - s.m_vTexCoords.x) < 0.1f)
                {
                    t.m_vNormal = s.m_vNormal;
                    t.m_vBinormal = s.m_vBinormal;
                    t.m_vTangent = s.m_vTangent;
                }
            }
            t.m_sBranchWind.m_afWords[0] = u;
        }
        if (bLow && bHigh)
        {
            // Across the seam: a copy of the triangle whose low corners move past 1 takes its place.
            const uint32_t uiFirst = static_cast<uint32_t>(vP.size());
            for (uint32_t j = 0; j < 3; ++j)
            {
                const uint32_t i = vPIndices[k + j];
                SSkinVertex sCopy = vP[i];
                MoveAcrossSeam(sCopy);
                vP.push_back(sCopy);
                vPExtras.push_back(vPExtras[i]);
                // The reference gets a plain copy without the shift. It keeps its own coordinates,
                // yet its vertex numbers continue to match those of the projected skin.
                vQ.push_back(vQ[vQIndices[k + j]]);
                vQExtras.push_back(vQExtras[vQIndices[k + j]]);
            }
            for (uint32_t j = 0; j < 3; ++j)
            {
                vPIndices.push_back(uiFirst + j);
                vQIndices.push_back(uiFirst + j);
                vPIndices[k + j] = 0;
                vQIndices[k + j] = 0;
            }
        }
    }
    for (size_t i = 0; i < vP.size(); ++i)
    {
        SSkinVertex& t = vP[i];
        // Done once per vertex after all triangles. The seam tests and MoveAcrossSeam need U as a
        // plain turn fraction, so the child's offset cannot go in earlier.
        t.m_vTexCoords.x += U0;
        // For a repeat of 3 and a shift of 0.25, a seam copy at 1.02 gives 3.06 + 0.25 = 3.31.
        t.m_sBranchWind.m_afWords[0] = rChild.m_fRepeat * t.m_sBranchWind.m_afWords[0] + rChild.m_fShift;
        t.m_fAmbientOcclusion = 1.0f;
        vPExtras[i].m_vAmbientOcclusion[3] = 1.0f;
    }
    BuildSkinFromVertices(rProjected, vP, vPIndices, &vPExtras);
    BuildSkinFromVertices(rReference, vQ, vQIndices, &vQExtras);
}

// Stores in each vertex the relation between its projected frame and its reference frame, in place
// of the frame itself. The other fields are those of rProjected. The two skins must come from the
// same ProjectPatchForBake call, since vertices are paired by number.
void BuildBakeTangentSkin(const CSkin& rProjected, const CSkin& rReference, CSkin& rTangent)
{
    rTangent = rProjected;
    const uint32_t n = std::min(rTangent.m_uiNumVertices, rReference.m_uiNumVertices);
    for (uint32_t i = 0; i < n; ++i)
    {
        SSkinVertex& v = rTangent.m_pVertices[i];
        // Taken as a copy before the vectors are overwritten below.
        const EyeMatrix3 A = VertexFrame(v);
        const EyeMatrix3 B = VertexFrame(rReference.m_pVertices[i]).GetInverse();
        // A x B (Multiply answers its argument times the matrix).
        const EyeMatrix3 M = B.Multiply(A);
        // The columns of M, not its rows, become the new vectors. Where both frames agree, M is
        // the identity and the result is (1, 0, 0), (0, 1, 0) and (0, 0, 1).
        v.m_vTangent = EyeVec3(M(0, 0), M(1, 0), M(2, 0)).Normalized();
        v.m_vBinormal = EyeVec3(M(0, 1), M(1, 1), M(2, 1)).Normalized();
        v.m_vNormal = EyeVec3(M(0, 2), M(1, 2), M(2, 2)).Normalized();
    }
}
