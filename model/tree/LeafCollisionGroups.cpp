// The face and sphere tests of the leaf-collision pass and its culling steps over the groups.

#include "model/tree/LeafCollisionGroups.h"

#include "model/geometry/SkinVertex.h"
#include "model/graph/Node.h"
#include "platform/CpuTopology.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

// Finds leaves that run into each other or into obstacles, marks the ones that must go and then
// removes them from the mesh. Leaves and obstacles are both reduced to a face list, so one set of
// edge and sphere tests serves both. CullCollidingLeaves first prepares and culls each group by
// itself, then compares groups with each other and finally thins out leaves by their footprint; it
// only sets flags on the items. ApplyLeafCollision has to run afterwards, as it turns those flags
// into cleared nodes and collapsed vertices. Both poll the same cancel object and may return with
// part of the work done.
SCollisionFaces SCollisionFaces::Of(const SLeafCollisionItem& rItem)
{
    SCollisionFaces s;
    s.m_pVertices = rItem.m_pVertices;
    s.m_pIndices = rItem.m_pIndices;
    // Negative values are raised to 0 before the cast, since -1 would otherwise become 4294967295.
    s.m_uiFirst = static_cast<uint32_t>(std::max(rItem.m_nFirstIndex, 0));
    s.m_uiCount = static_cast<uint32_t>(std::max(rItem.m_nIndexCount, 0));
    s.m_bQuads = rItem.m_bQuads != 0;
    return s;
}

// An obstacle stores an end index, not a count. A reversed range, such as first 30 and end 12,
// gives 0 faces instead of wrapping round to a huge count.
SCollisionFaces SCollisionFaces::Of(const SCollisionObstacle& rObstacle)
{
    SCollisionFaces s;
    s.m_pVertices = rObstacle.m_pVertices;
    s.m_pIndices = rObstacle.m_pIndices;
    s.m_uiFirst = rObstacle.m_uiFirstIndex;
    s.m_uiCount = rObstacle.m_uiEndIndex > rObstacle.m_uiFirstIndex
                      ? rObstacle.m_uiEndIndex - rObstacle.m_uiFirstIndex
                      : 0;
    s.m_bQuads = rObstacle.m_bQuads != 0;
    return s;
}

// Boxes that merely touch count as overlapping, so a flat box lying on another still reaches the
// face test. This is the cheap filter ahead of the costly tests.
bool CollisionBoxesOverlap(const EyeBounds& a, const EyeBounds& b)
{
    return a.vMin.x <= b.vMax.x && b.vMin.x <= a.vMax.x && a.vMin.y <= b.vMax.y && b.vMin.y <= a.vMax.y &&
           a.vMin.z <= b.vMax.z && b.vMin.z <= a.vMax.z;
}

namespace
{
// The triangles of a face list as index-entry positions: (0, 1, 2) per triangle, (0, 1, 2) and
// (0, 2, 3) per quad.
template <typename F> bool ForEachCollisionTriangle(const SCollisionFaces& s, F&& fnVisit)
{
    // The visitor returns true to stop the walk, and that result is passed on. A list without
    // vertices or indices has no triangles and therefore no hit.
    if (s.m_pVertices == nullptr || s.m_pIndices == nullptr)
        return false;
    const uint32_t uiStep = s.m_bQuads ? 4u : 3u;
    const uint32_t uiEnd = s.m_uiFirst + s.m_uiCount;
    // An incomplete face at the end is left out: ten entries read as quads give two faces, and the
    // last two entries are not visited.
    for (uint32_t i = s.m_uiFirst; i + uiStep <= uiEnd; i += uiStep)
    {
        if (fnVisit(s.m_pIndices[i], s.m_pIndices[i + 1], s.m_pIndices[i + 2]))
            return true;
        if (s.m_bQuads && fnVisit(s.m_pIndices[i], s.m_pIndices[i + 2], s.m_pIndices[i + 3]))
            return true;
    }
    return false;
}

// Möller-Trumbore: the distance along the unit direction to the triangle, or a negative value.
float RayTriangleDistance(const EyeVec3& vOrigin, const EyeVec3& vDirection, const EyeVec3& v0,
                          const EyeVec3& v1, const EyeVec3& v2)
{
    const EyeVec3 e1 = v1 - v0;
    const EyeVec3 e2 = v2 - v0;
    const EyeVec3 p = vDirection.Cross(e2);
    const float fDet = e1.Dot(p);
    // The determinant nears zero when the ray runs parallel to the triangle's plane or the
    // triangle has almost no area. Both count as a miss, which also keeps the division below
    // finite. Its sign is ignored, so a triangle is hit from either side.
    if (std::fabs(fDet) < 1e-6f)
        return -1.0f;
    const float fInv = 1.0f / fDet;
    const EyeVec3 s = vOrigin - v0;
    const float u = s.Dot(p) * fInv;
    // u and v are the hit's barycentric coordinates. Outside 0 to 1, or with a sum above 1, the
    // ray crosses the plane beside the triangle.
    if (u < 0.0f || u > 1.0f)
        return -1.0f;
    const EyeVec3 q = s.Cross(e1);
    const float v = vDirection.Dot(q) * fInv;
    if (v < 0.0f || u + v > 1.0f)
        return -1.0f;
    const float t = e2.Dot(q) * fInv;
    return t >= 0.0f ? t : -1.0f;
}

// Edges of the first mesh against the triangles of the second. The anchor of a hit is chosen by
// fnAnchor(edge start vertex, first vertex of the hit triangle).
template <typename A>
bool EdgesHitTriangles(float fTolerance, const SCollisionFaces& rEdges, const SCollisionFaces& rTriangles,
                       A&& fnAnchor)
{
    // The inner walk stops at the first triangle that counts as a hit, and that ends the outer
    // walk as well. For quads the shared diagonal is tested as an edge too, once from each half.
    return ForEachCollisionTriangle(
        rEdges,
        [&](uint32_t a, uint32_t b, uint32_t c)
        {
            const uint32_t aEdges[3][2] = {{a, b}, {b, c}, {c, a}};
            for (const auto& rEdge : aEdges)
            {
                const EyeVec3 p = rEdges.m_pVertices[rEdge[0]].m_vPosition;
                const EyeVec3 q = rEdges.m_pVertices[rEdge[1]].m_vPosition;
                const EyeVec3 d = q - p;
                const float fLength = d.Length();
                // An edge between two coinciding points has no direction, and scaling by its
                // inverse length would divide by zero.
                if (!(fLength > 0.0f))
                    continue;
                const EyeVec3 vDirection = d * (1.0f / fLength);
                const bool bHit = ForEachCollisionTriangle(
                    rTriangles,
                    [&](uint32_t i0, uint32_t i1, uint32_t i2)
                    {
                        const float t = RayTriangleDistance(
                            p, vDirection, rTriangles.m_pVertices[i0].m_vPosition,
                            rTriangles.m_pVertices[i1].m_vPosition, rTriangles.m_pVertices[i2].m_vPosition);
                        // The end point is excluded because it is the start of the triangle's next
                        // edge and is tested there.
                        if (t < 0.0f || t >= fLength)
                            return false;
                        const EyeVec3 vHit = p + vDirection * t;
                        // Leaves that share an attachment point naturally cross close to it, so a
                        // hit within the tolerance of the anchor is ignored and the search goes
                        // on. With tolerance 0.5, a hit 0.3 from the anchor is passed over and one
                        // at 0.8 counts.
                        return (vHit - fnAnchor(rEdge[0], i0)).Length() > fTolerance;
                    });
                if (bHit)
                    return true;
            }
            return false;
        });
}
} // namespace

// Both directions are needed: an edge of one mesh can pierce a face of the other while no edge of
// the other touches the first. For a frond the hit is measured from the origin instead of the
// vertex anchor.
bool LeafCollisionExactTest(float fTolerance, const SCollisionFaces& a, const SCollisionFaces& b,
                            bool bObstacle, bool bFrondA, bool bFrondB)
{
    const EyeVec3 vOrigin(0.0f, 0.0f, 0.0f);
    // Edges of a against the triangles of b: the anchor of a's edge start.
    const bool bForward =
        EdgesHitTriangles(fTolerance, a, b,
                          [&](uint32_t uiEdgeStart, uint32_t)
                          { return bFrondA ? vOrigin : a.m_pVertices[uiEdgeStart].m_vAnchor; });
    if (bForward)
        return true;
    // Edges of b against the triangles of a: b's own anchor, or in the obstacle form the leaf's anchor at
    // the first vertex of the leaf triangle that was hit.
    return EdgesHitTriangles(fTolerance, b, a,
                             [&](uint32_t uiEdgeStart, uint32_t uiTriangleFirst)
                             {
                                 if (bObstacle)
                                     return bFrondA ? vOrigin : a.m_pVertices[uiTriangleFirst].m_vAnchor;
                                 return bFrondB ? vOrigin : b.m_pVertices[uiEdgeStart].m_vAnchor;
                             });
}

namespace
{
// The centre is the mean over the index entries, so a vertex used by two faces weighs twice. The
// radius reaches from there to the farthest vertex, so the sphere holds all the faces but need not
// be the smallest one.
bool CollisionSphere(const SCollisionFaces& s, EyeVec3& rvCentre, float& rfRadius)
{
    if (s.m_pVertices == nullptr || s.m_pIndices == nullptr || s.m_uiCount == 0)
        return false;
    EyeVec3 vSum(0.0f, 0.0f, 0.0f);
    for (uint32_t i = s.m_uiFirst; i < s.m_uiFirst + s.m_uiCount; ++i)
        vSum += s.m_pVertices[s.m_pIndices[i]].m_vPosition;
    rvCentre = vSum * (1.0f / static_cast<float>(s.m_uiCount));
    rfRadius = 0.0f;
    for (uint32_t i = s.m_uiFirst; i < s.m_uiFirst + s.m_uiCount; ++i)
        rfRadius = std::max(rfRadius, (s.m_pVertices[s.m_pIndices[i]].m_vPosition - rvCentre).Length());
    return true;
}
} // namespace

// The factor scales the sum of both radii. Radii 1 and 2 with factor 0.5 collide only when the
// centres are less than 1.5 apart. If either side has no faces there is no collision.
bool LeafCollisionSphereTest(float fFactor, const SCollisionFaces& a, const SCollisionFaces& b)
{
    EyeVec3 vA, vB;
    float fA = 0.0f, fB = 0.0f;
    if (!CollisionSphere(a, vA, fA) || !CollisionSphere(b, vB, fB))
        return false;
    return (vA - vB).Length() < (fA + fB) * fFactor;
}

// Factor and radius come from a alone, so swapping the two leaves can change the answer. A
// spherical leaf and an exact one are not compared and never collide here.
bool LeafCollisionPairTest(const SLeafCollisionItem& a, const SLeafCollisionItem& b, bool bSphericalTests)
{
    const bool bSphereA = bSphericalTests || a.m_bSpherical != 0;
    const bool bSphereB = bSphericalTests || b.m_bSpherical != 0;
    if (bSphereA && bSphereB)
        return LeafCollisionSphereTest(a.m_fSphereFactor, SCollisionFaces::Of(a), SCollisionFaces::Of(b));
    if (!bSphereA && !bSphereB)
        return LeafCollisionExactTest(a.m_fRadius, SCollisionFaces::Of(a), SCollisionFaces::Of(b), false,
                                      a.m_bFrond != 0, b.m_bFrond != 0);
    return false;
}

namespace
{
// The pair rules shared by every test between two leaves: both protected, a parent rule, both weights 0.
bool SkipsLeafPair(const SLeafCollisionItem& a, const SLeafCollisionItem& b)
{
    if (a.m_bKnockOutOthersOnly && b.m_bKnockOutOthersOnly)
        return true;
    // Applies when b is the very node that a belongs to. Without the null check, two items lacking
    // both node and owner would match by accident. The next test is the same rule with the roles
    // swapped.
    if (a.m_bIgnoreParent && b.m_pNode != nullptr && b.m_pNode == a.m_pOwner)
        return true;
    if (b.m_bIgnoreParent && a.m_pNode != nullptr && a.m_pNode == b.m_pOwner)
        return true;
    // One leaf of weight 0 is still tested against a weighted one; only when both are 0 is the
    // pair left alone.
    return a.m_fWeight == 0.0f && b.m_fWeight == 0.0f;
}

// Takes the anchor of the leaf's first index entry to stand for the whole leaf. An item without
// faces sorts as height 0.
float AnchorHeight(const SLeafCollisionItem& r)
{
    if (r.m_pVertices == nullptr || r.m_pIndices == nullptr || r.m_nIndexCount <= 0)
        return 0.0f;
    return r.m_pVertices[r.m_pIndices[std::max(r.m_nFirstIndex, 0)]].m_vAnchor.z;
}

// Has to finish before any culling: the obstacle filter needs the group's box, the culling relies
// on the sorted order, and the steps across groups read the boxes of all groups.
void PrepareGroup(SBoundedMeshIndex& rGroup, const std::vector<SCollisionObstacle>& vObstacles,
                  int32_t nQuality)
{
    rGroup.m_sBounds.SetEmpty();
    for (const SLeafCollisionItem& r : rGroup.m_vItems)
        if (r.m_sBounds.IsValid())
            rGroup.m_sBounds.Include(r.m_sBounds);
    // Higher weight first; at equal weight the higher anchor first.
    std::stable_sort(rGroup.m_vItems.begin(), rGroup.m_vItems.end(),
                     [](const SLeafCollisionItem& a, const SLeafCollisionItem& b)
                     {
                         // Items equal in both weight and height keep their existing order because
                         // the sort is stable, so the same input gives the same survivors.
                         if (a.m_fWeight != b.m_fWeight)
                             return a.m_fWeight > b.m_fWeight;
                         return AnchorHeight(a) > AnchorHeight(b);
                     });
    rGroup.m_vObstacles.clear();
    // At quality 1 and below the group gets no obstacles. From 2 on it keeps only those whose box
    // meets the group's, which shortens the loop run for each leaf later.
    if (nQuality > 1)
        for (const SCollisionObstacle& r : vObstacles)
            if (CollisionBoxesOverlap(r.m_sBounds, rGroup.m_sBounds))
                rGroup.m_vObstacles.push_back(r);
}

void CullWithinGroup(SBoundedMeshIndex& rGroup, const SLeafCollisionSettings& rSettings,
                     CLeafCollisionCancel& rCancel)
{
    std::vector<SLeafCollisionItem>& v = rGroup.m_vItems;
    // A culled leaf no longer knocks out others. Take weights 3, 2 and 1, where the first hits the
    // second and the second hits the third: the second is culled by the first, is then skipped,
    // and the third survives.
    for (size_t i = 0; i < v.size() && !rCancel.IsCancelled(); ++i)
    {
        SLeafCollisionItem& a = v[i];
        // Fronds and protected leaves are not tested against obstacles.
        if (rSettings.m_nQuality > 1 && !a.m_bFrond && !a.m_bKnockOutOthersOnly && !a.m_bCulledByOverlap)
        {
            for (const SCollisionObstacle& o : rGroup.m_vObstacles)
            {
                if (a.m_bCulledByOverlap)
                    break;
                // A leaf that ignores its parent skips obstacles with the same owner as itself.
                // Spherical leaves skip every obstacle, since only the exact test is used here.
                if ((a.m_bIgnoreParent && o.m_pOwner == a.m_pOwner) ||
                    !CollisionBoxesOverlap(a.m_sBounds, o.m_sBounds) || a.m_bSpherical)
                    continue;
                if (LeafCollisionExactTest(a.m_fRadius, SCollisionFaces::Of(a), SCollisionFaces::Of(o), true,
                                           false, false))
                    a.m_bCulledByOverlap = 1;
            }
        }
        // Starts at 0 and not at i + 1 because the pair test uses a's radius or factor, so each
        // order of a pair may answer differently. The loop ends as soon as a itself is culled.
        for (size_t j = 0; j < v.size() && !a.m_bCulledByOverlap; ++j)
        {
            SLeafCollisionItem& b = v[j];
            if (j == i || b.m_bCulledByOverlap || SkipsLeafPair(a, b) ||
                (a.m_bIgnoreSiblings && a.m_pOwner == b.m_pOwner) ||
                !CollisionBoxesOverlap(a.m_sBounds, b.m_sBounds))
                continue;
            if (!LeafCollisionPairTest(a, b, rSettings.m_bSphericalTests))
                continue;
            // At most one of the two is protected here, as pairs with both protected were skipped.
            // Protection outranks weight; otherwise the lighter leaf goes, and on a tie the leaf
            // of the outer loop.
            if (a.m_bKnockOutOthersOnly)
                b.m_bCulledByOverlap = 1;
            else if (b.m_bKnockOutOthersOnly)
                a.m_bCulledByOverlap = 1;
            else if (a.m_fWeight <= b.m_fWeight)
                a.m_bCulledByOverlap = 1;
            else
                b.m_bCulledByOverlap = 1;
        }
        rCancel.Check();
    }
}

// Centre and half-diagonal of a box in x and y; an empty or inverted box counts at the origin.
void ClusterCircle(const EyeBounds& rBox, float& rfX, float& rfY, float& rfHalfDiagonal, float& rfZ)
{
    if (!rBox.IsValid())
    {
        rfX = rfY = rfHalfDiagonal = rfZ = 0.0f;
        return;
    }
    const EyeVec3 c = rBox.GetCenter();
    rfX = c.x;
    rfY = c.y;
    rfZ = c.z;
    // Height plays no part in the circle: a box 6 by 8 in x and y gives a half-diagonal of 5
    // whatever its z range.
    rfHalfDiagonal = std::hypot(rBox.vMax.x - c.x, rBox.vMax.y - c.y);
}
} // namespace

// The step within groups sets m_bCulledByOverlap, the later steps set m_bCulledAcrossGroups. After
// a cancel the flags set so far remain, so the result is then incomplete.
void CullCollidingLeaves(SLeafCollisionContext& rContext, const SLeafCollisionSettings& rSettings,
                         CLeafCollisionCancel& rCancel)
{
    // The parallel loops need a list they can index by number. The pointers refer to the map's own
    // groups, so no group may be added or removed while they are in use.
    std::vector<SBoundedMeshIndex*> vGroups;
    vGroups.reserve(rContext.m_mapGroups.size());
    for (auto& rEntry : rContext.m_mapGroups)
        vGroups.push_back(&rEntry.second);
    const int nGroups = static_cast<int>(vGroups.size());
    const std::vector<SCollisionObstacle>& vObstacles = rContext.m_vObstacles;
    // Culling within groups and by cluster planes does not depend on this value. Obstacles take
    // part from 2 upwards, and groups are compared with each other only at 1, 2 and 3.
    const int32_t nQuality = rSettings.m_nQuality;
    // Each group is handled by one thread, which writes only that group's items. A team (of the node
    // update's size) is started only for two groups or more with enough leaves among them: a few
    // leaves are tested sooner on this thread than a team wakes and ends.
    constexpr size_t c_nMinParallelItems = 256;
    size_t nItems = 0;
    for (const SBoundedMeshIndex* pGroup : vGroups)
        nItems += pGroup->m_vItems.size();
    // Three groups of 80 leaves make 240 and stay on this thread. The last condition prevents a
    // nested team when the caller already runs inside a parallel region.
    const bool bTeam = nGroups >= 2 && nItems >= c_nMinParallelItems && !omp_in_parallel();
    const int nTeam = NodeUpdateWorkers();

#pragma omp parallel for schedule(static) num_threads(nTeam) if (bTeam)
    for (int g = 0; g < nGroups; ++g)
    {
        PrepareGroup(*vGroups[static_cast<size_t>(g)], vObstacles, nQuality);
        rCancel.Check();
    }
    if (rCancel.IsCancelled())
        return;

#pragma omp parallel for schedule(static) num_threads(nTeam) if (bTeam)
    // An OpenMP loop cannot be left with break or return, so after a cancel the remaining groups
    // are passed over and the function returns behind the loop.
    for (int g = 0; g < nGroups; ++g)
        if (!rCancel.IsCancelled())
            CullWithinGroup(*vGroups[static_cast<size_t>(g)], rSettings, rCancel);
    if (rCancel.IsCancelled())
        return;

    // Across groups: low and medium quality remove both leaves of a colliding pair, high only one.
    if (nQuality == 1 || nQuality == 2)
    {
        // Every two groups meet twice, once in each order, because the pair test depends on which
        // leaf comes first. Leaves culled on the first visit are skipped on the second.
        for (SBoundedMeshIndex* pG : vGroups)
            for (SBoundedMeshIndex* pH : vGroups)
            {
                if (pG == pH || !CollisionBoxesOverlap(pG->m_sBounds, pH->m_sBounds))
                    continue;
                for (SLeafCollisionItem& a : pG->m_vItems)
                {
                    if (rCancel.IsCancelled())
                        return;
                    if (a.IsCulled())
                        continue;
                    for (SLeafCollisionItem& b : pH->m_vItems)
                    {
                        // An unprotected leaf is gone after its first collision and so takes only
                        // one partner with it. If it hits two leaves, the second stays unless
                        // something else removes it. A protected leaf carries on and removes every
                        // unprotected leaf it hits.
                        if (a.m_bCulledAcrossGroups)
                            break;
                        if (b.IsCulled() || SkipsLeafPair(a, b) ||
                            !CollisionBoxesOverlap(a.m_sBounds, b.m_sBounds))
                            continue;
                        if (!LeafCollisionPairTest(a, b, rSettings.m_bSphericalTests))
                            continue;
                        // Weight is not compared here; only protection saves a leaf.
                        if (!b.m_bKnockOutOthersOnly)
                            b.m_bCulledAcrossGroups = 1;
                        if (!a.m_bKnockOutOthersOnly)
                            a.m_bCulledAcrossGroups = 1;
                    }
                    rCancel.Check();
                }
            }
    }
    else if (nQuality == 3)
    {
        for (SBoundedMeshIndex* pG : vGroups)
            for (SBoundedMeshIndex* pH : vGroups)
            {
                if (pG == pH || !CollisionBoxesOverlap(pG->m_sBounds, pH->m_sBounds))
                    continue;
                for (SLeafCollisionItem& a : pG->m_vItems)
                {
                    if (a.IsCulled())
                        continue;
                    for (SLeafCollisionItem& b : pH->m_vItems)
                    {
                        if (rCancel.IsCancelled())
                            return;
                        // Checked again on every turn because a may have lost to the previous b,
                        // and a culled leaf must not remove any more.
                        if (a.IsCulled())
                            break;
                        if (b.IsCulled() || SkipsLeafPair(a, b) ||
                            !CollisionBoxesOverlap(a.m_sBounds, b.m_sBounds))
                            continue;
                        if (LeafCollisionPairTest(a, b, rSettings.m_bSphericalTests))
                        {
                            // Only one leaf goes: the unprotected one if the other is protected,
                            // otherwise the lighter. On equal weight it is a, the leaf of the
                            // group visited first.
                            if (a.m_bKnockOutOthersOnly)
                                b.m_bCulledAcrossGroups = 1;
                            else if (b.m_bKnockOutOthersOnly)
                                a.m_bCulledAcrossGroups = 1;
                            else if (a.m_fWeight > b.m_fWeight)
                                b.m_bCulledAcrossGroups = 1;
                            else
                                a.m_bCulledAcrossGroups = 1;
                        }
                        rCancel.Check();
                    }
                }
            }
    }

    // Cluster planes: leaves whose footprints in x and y lie too close are thinned out, the group itself
    // included.
    const float fScale = rSettings.m_fClusterPlaneScale;
    // A scale of zero or less turns this step off. There is no box filter here, since leaves far
    // apart in height can still share a footprint.
    if (fScale > 0.0f)
    {
        for (SBoundedMeshIndex* pG : vGroups)
            for (SBoundedMeshIndex* pH : vGroups)
                for (SLeafCollisionItem& a : pG->m_vItems)
                {
                    if (a.IsCulled())
                        continue;
                    float fAx, fAy, fAr, fAz;
                    ClusterCircle(a.m_sBounds, fAx, fAy, fAr, fAz);
                    for (SLeafCollisionItem& b : pH->m_vItems)
                    {
                        if (rCancel.IsCancelled())
                            return;
                        // This flag alone is enough: a was not culled when its turn began, and
                        // this step sets no other flag.
                        if (a.m_bCulledAcrossGroups)
                            break;
                        // A group is also compared with itself, so a leaf would otherwise meet
                        // itself at distance 0 and be culled.
                        if (&b == &a || b.IsCulled() || SkipsLeafPair(a, b))
                            continue;
                        float fBx, fBy, fBr, fBz;
                        ClusterCircle(b.m_sBounds, fBx, fBy, fBr, fBz);
                        // Only b's radius is scaled. With both radii 5 and scale 0.5 the reach is
                        // 7.5: centres 7 apart are thinned out, centres 8 apart are kept. For
                        // unequal radii the reach depends on the order, and both orders are
                        // visited.
                        if (std::hypot(fAx - fBx, fAy - fBy) < fBr * fScale + fAr)
                        {
                            // Protection decides first, then weight, then height: on equal weight
                            // the leaf whose box centre is lower goes, and at equal height it is
                            // a.
                            if (a.m_bKnockOutOthersOnly)
                                b.m_bCulledAcrossGroups = 1;
                            else if (b.m_bKnockOutOthersOnly)
                                a.m_bCulledAcrossGroups = 1;
                            else if (a.m_fWeight != b.m_fWeight)
                                (a.m_fWeight < b.m_fWeight ? a : b).m_bCulledAcrossGroups = 1;
                            else if (fBz < fAz)
                                b.m_bCulledAcrossGroups = 1;
                            else
                                a.m_bCulledAcrossGroups = 1;
                        }
                        rCancel.Check();
                    }
                }
    }
}

// Needs the flags left by CullCollidingLeaves. The removed faces are added to the two counters,
// which are not reset here, so the caller sets their starting values. A cancel leaves the leaves
// handled so far removed and the rest untouched.
void ApplyLeafCollision(SLeafCollisionContext& rContext, int32_t& rnLeafFaces, int32_t& rnFrondFaces,
                        CLeafCollisionCancel& rCancel)
{
    for (auto& rEntry : rContext.m_mapGroups)
        for (SLeafCollisionItem& r : rEntry.second.m_vItems)
        {
            if (rCancel.IsCancelled())
                return;
            if (!r.IsCulled())
                continue;
            // An item with its own node is removed as a whole node. Any other item is a range of
            // faces inside a larger mesh, so only its own vertices may be touched.
            if (r.m_pNode != nullptr)
            {
                r.m_pNode->SetCulled(true);
                r.m_pNode->ClearSkinVertexData();
            }
            else if (r.m_pVertices != nullptr && r.m_pIndices != nullptr)
            {
                const uint32_t uiFirst = static_cast<uint32_t>(std::max(r.m_nFirstIndex, 0));
                for (uint32_t i = uiFirst; i < uiFirst + static_cast<uint32_t>(std::max(r.m_nIndexCount, 0));
                     ++i)
                {
                    SSkinVertex& v = r.m_pVertices[r.m_pIndices[i]];
                    // With every corner at the origin the faces have no area and draw nothing,
                    // while the index list keeps its length and the ranges of the other leaves
                    // stay valid. A vertex shared with a surviving leaf would collapse that leaf's
                    // faces too.
                    v.m_vPosition = EyeVec3(0.0f, 0.0f, 0.0f);
                    v.m_vNormal = EyeVec3(0.0f, 0.0f, 0.0f);
                    v.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
                    v.m_fWindExtraZ = 0.0f;
                    ClearBranchWind(v.m_sBranchWind);
                }
            }
            // A quad counts as one face: 12 entries are 3 faces as quads and 4 as triangles.
            const int32_t nFaces = std::max(r.m_nIndexCount, 0) / (r.m_bQuads ? 4 : 3);
            (r.m_bFrond ? rnFrondFaces : rnLeafFaces) += nFaces;
            // For a frond, or a leaf flagged to take its parent along, the owner's vertex data is
            // cleared as well.
            if ((r.m_bFrond || r.m_bTakeParent) && r.m_pOwner != nullptr)
                r.m_pOwner->ClearSkinVertexData();
            rCancel.Check();
        }
}
