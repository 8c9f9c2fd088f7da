/*
 * Derives shading frames, back faces, closest points, surface area, remapped texture coordinates
 * and quads from a skin's vertices and triangle indices. The frame methods share one serial pass
 * that sums triangle terms per vertex, then normalise and store the sums in a loop where each
 * iteration writes its own vertex. Closest-point queries read a per-triangle cache that is built
 * on first use and then kept until it is rebuilt. Quad building pairs triangles across shared
 * edges, takes the most rectangular pairs first and leaves the triangle index array as it was.
 */
#include "model/geometry/Skin.h"
#include "model/geometry/SkinMath.h"
#include "model/geometry/TriangleHelpers.h"

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <utility>

using namespace SkinMath;

namespace
{
// Per-vertex sums of the derived frame: face normals (area weighted) and the texture-space
// directions in which u and v grow.
struct SFrameTerms
{
    std::vector<EyeVec3> m_aFaceNormals;
    std::vector<EyeVec3> m_aTangents;
    std::vector<EyeVec3> m_aBinormals;
};

// Runs serially because triangles that share a vertex add to the same slot. With bFaceNormalsOnly
// the tangent and binormal arrays are not sized, so the caller must not index them.
void AccumulateFrameTerms(const CSkin& cSkin, SFrameTerms& sTerms, bool bFaceNormalsOnly)
{
    const std::uint32_t uiVertices = cSkin.m_uiNumVertices;
    sTerms.m_aFaceNormals.assign(uiVertices, EyeVec3(0.0f, 0.0f, 0.0f));
    if (!bFaceNormalsOnly)
    {
        sTerms.m_aTangents.assign(uiVertices, EyeVec3(0.0f, 0.0f, 0.0f));
        sTerms.m_aBinormals.assign(uiVertices, EyeVec3(0.0f, 0.0f, 0.0f));
    }

    // Rounds down to whole triangles, so 11 indices are read as 9 and the trailing two are
    // ignored.
    const std::uint32_t uiEnd = cSkin.m_uiNumIndices / 3 * 3;
    for (std::uint32_t j = 0; j < uiEnd; j += 3)
    {
        const std::uint32_t a = cSkin.m_pIndices[j];
        const std::uint32_t b = cSkin.m_pIndices[j + 1];
        const std::uint32_t c = cSkin.m_pIndices[j + 2];
        const SSkinVertex& v0 = cSkin.m_pVertices[a];
        const SSkinVertex& v1 = cSkin.m_pVertices[b];
        const SSkinVertex& v2 = cSkin.m_pVertices[c];

        const EyeVec3 e1 = v1.m_vPosition - v0.m_vPosition;
        const EyeVec3 e2 = v2.m_vPosition - v0.m_vPosition;
        // Left unnormalised on purpose of the weighting: the cross product is twice the triangle's
        // area long, so large triangles pull the vertex normal harder than small ones.
        const EyeVec3 n = e1.Cross(e2);
        sTerms.m_aFaceNormals[a] += n;
        sTerms.m_aFaceNormals[b] += n;
        sTerms.m_aFaceNormals[c] += n;
        if (bFaceNormalsOnly)
            continue;

        const float du1 = v1.m_vTexCoords.x - v0.m_vTexCoords.x;
        const float dv1 = v1.m_vTexCoords.y - v0.m_vTexCoords.y;
        const float du2 = v2.m_vTexCoords.x - v0.m_vTexCoords.x;
        const float dv2 = v2.m_vTexCoords.y - v0.m_vTexCoords.y;
        const float fDet = du1 * dv2 - du2 * dv1;
        // This sum points against growing u, which is why the callers negate the tangent but not
        // the binormal. With e1 = (1,0,0) at (du,dv) = (1,0) and e2 = (0,1,0) at (0,1), fDet is 1,
        // t is (-1,0,0) and bn is (0,1,0).
        EyeVec3 t = (e2 * dv1) - (e1 * dv2);
        EyeVec3 bn = (e2 * du1) - (e1 * du2);
        // A zero determinant means the texture triangle has no area; the division is skipped and
        // the undivided vectors are added. They are zero when all three corners share one texture
        // coordinate.
        if (fDet != 0.0f)
        {
            const float fInverse = 1.0f / fDet;
            t = t * fInverse;
            bn = bn * fInverse;
        }
        sTerms.m_aTangents[a] += t;
        sTerms.m_aTangents[b] += t;
        sTerms.m_aTangents[c] += t;
        sTerms.m_aBinormals[a] += bn;
        sTerms.m_aBinormals[b] += bn;
        sTerms.m_aBinormals[c] += bn;
    }
}

// The first corner of the triangle, in corner order, that is neither end of the edge; -1 when
// every corner is an end of it.
std::int64_t FindThirdCorner(const std::uint32_t auiCorners[3],
                             const std::pair<std::uint32_t, std::uint32_t>& cEdge)
{
    for (int i = 0; i < 3; ++i)
    {
        if (auiCorners[i] != cEdge.first && auiCorners[i] != cEdge.second)
            return auiCorners[i];
    }
    // The 64-bit return type keeps -1 distinct from every 32-bit vertex index. It is reached when
    // a triangle repeats a corner, as (4, 7, 7) does for the edge (4, 7).
    return -1;
}

struct SQuadTriangle
{
    std::uint32_t m_auiCorners[3];
    // Edge k joins corner k to corner (k + 1) % 3, stored with the smaller index first so that it
    // can serve as a map key.
    std::pair<std::uint32_t, std::uint32_t> m_acEdges[3];
    bool m_bUsed;
};

// Two triangles that could merge into one quad, with A the lower-numbered of the two. The score
// adds the absolute cosines at the four corners, so 0 is a rectangle and larger values are more
// skewed.
struct SQuadCandidate
{
    std::uint32_t m_uiTriangleA;
    std::uint32_t m_uiTriangleD;
    std::uint32_t m_auiQuad[4];
    float m_fScore;
};

// Upper limit on the triangles remembered per edge; later ones on the same edge are not offered as
// partners through it.
constexpr std::size_t kMaxTrianglesPerEdge = 5;

struct SEdgeTriangles
{
    std::uint32_t m_auiTriangles[kMaxTrianglesPerEdge];
    std::size_t m_nCount = 0;
};
} // namespace

// Replaces normal, binormal and tangent outright with the derived frame, whereas RecomputeNormals
// can blend towards it.
void CSkin::ComputeTangentFrames()
{
    SFrameTerms sTerms;
    AccumulateFrameTerms(*this, sTerms, false);
    const std::int64_t nVertices = m_uiNumVertices;
#pragma omp parallel for if (!omp_in_parallel() && nVertices >= c_nMinParallelSkinItems)
    for (std::int64_t i = 0; i < nVertices; ++i)
    {
        SSkinVertex& v = m_pVertices[i];
        v.m_vNormal = sTerms.m_aFaceNormals[i].Normalized();
        v.m_vBinormal = sTerms.m_aBinormals[i].Normalized();
        const EyeVec3 vTangent = sTerms.m_aTangents[i].Normalized();
        v.m_vTangent = -vTangent;
    }
}

void CSkin::RecomputeNormals(float fAmount, bool bNegateTangents)
{
    // NaN has to be caught first because std::clamp would pass it through; it counts as a full
    // replacement.
    const float a = std::isnan(fAmount) ? 1.0f : std::clamp(fAmount, 0.0f, 1.0f);
    // The sums of shared vertices are accumulated serially so that no contribution is lost.
    SFrameTerms sTerms;
    AccumulateFrameTerms(*this, sTerms, false);
    const std::int64_t nVertices = m_uiNumVertices;
#pragma omp parallel for if (!omp_in_parallel() && nVertices >= c_nMinParallelSkinItems)
    for (std::int64_t i = 0; i < nVertices; ++i)
    {
        SSkinVertex& v = m_pVertices[i];
        const EyeVec3 vDerivedNormal = sTerms.m_aFaceNormals[i].Normalized();
        const EyeVec3 vDerivedBinormal = sTerms.m_aBinormals[i].Normalized();
        const EyeVec3 vDerivedTangent = -sTerms.m_aTangents[i].Normalized();
        // Linear blend followed by normalising: an amount of 0.25 moves a quarter of the way from
        // the stored to the derived direction. Even at 0 the stored vectors are normalised again.
        v.m_vNormal = (v.m_vNormal + ((vDerivedNormal - v.m_vNormal) * a)).Normalized();
        v.m_vBinormal = (v.m_vBinormal + ((vDerivedBinormal - v.m_vBinormal) * a)).Normalized();
        v.m_vTangent = (v.m_vTangent + ((vDerivedTangent - v.m_vTangent) * a)).Normalized();
        // Negation follows the blend, so it applies to the blended result and not to the derived
        // tangent alone.
        if (bNegateTangents)
            v.m_vTangent = -v.m_vTangent;
    }
}

// Copies the source, turns the copy's normals and winding around and, for a positive thickness,
// moves both skins apart along the area-weighted face normals. The stored vertex normals do not
// steer the movement.
void CSkin::MakeBackside(CSkin& cSource, float fThickness)
{
    *this = cSource;
    // Without a whole triangle the result stays a plain copy, with normals not reversed and the
    // source unmoved.
    if (m_uiNumIndices <= 2)
        return;

    const float h = fThickness * 0.5f;
    const bool bThick = fThickness > 0.0f;
    SFrameTerms sTerms;
    // Summed before any position moves and before the winding is flipped, so the directions are
    // those of the source's front side.
    if (bThick)
        AccumulateFrameTerms(*this, sTerms, true);

    // Both skins have the same vertex count after the copy.
    const std::int64_t nVertices = m_uiNumVertices;
    SSkinVertex* pBack = m_pVertices;
    SSkinVertex* pFront = cSource.m_pVertices;
#pragma omp parallel for if (nVertices >= c_nMinParallelSkinItems)
    for (std::int64_t i = 0; i < nVertices; ++i)
    {
        EyeVec3& n = pBack[i].m_vNormal;
        n = -n;
        if (bThick)
        {
            const EyeVec3 d = sTerms.m_aFaceNormals[i].Normalized();
            // Each side takes half the distance: a thickness of 0.2 moves the front by +0.1 and
            // the back by -0.1 along the same direction.
            pFront[i].m_vPosition = pFront[i].m_vPosition + (d * h);
            pBack[i].m_vPosition = pBack[i].m_vPosition - (d * h);
        }
    }
    FlipWinding();
}

// Recomputes every entry from the current positions and indices, reusing existing storage. Call it
// again after moving vertices or changing triangles, because FindClosestTriangle does not refresh
// a cache that already exists.
void CSkin::BuildTriangleCache()
{
    if (!m_pTriangleCache)
        m_pTriangleCache = std::make_unique<STriangleCache>();
    STriangleCache& cCache = *m_pTriangleCache;
    const std::uint32_t uiTriangles = m_uiNumIndices / 3;
    cCache.m_aPlanes.resize(uiTriangles);
    cCache.m_aNormals.resize(uiTriangles);
    cCache.m_aEdges01.resize(uiTriangles);
    cCache.m_aEdges02.resize(uiTriangles);
    for (std::uint32_t t = 0; t < uiTriangles; ++t)
    {
        const EyeVec3& p0 = m_pVertices[m_pIndices[3 * t]].m_vPosition;
        const EyeVec3& p1 = m_pVertices[m_pIndices[3 * t + 1]].m_vPosition;
        const EyeVec3& p2 = m_pVertices[m_pIndices[3 * t + 2]].m_vPosition;
        const EyeVec3 vEdge01 = p1 - p0;
        const EyeVec3 vEdge02 = p2 - p0;
        const EyeVec3 n = vEdge01.Cross(vEdge02).Normalized();
        // The fourth value lets n . P plus it give the signed distance of P from the triangle's
        // plane.
        cCache.m_aPlanes[t] = {n.x, n.y, n.z, -n.Dot(p0)};
        cCache.m_aNormals[t] = n;
        cCache.m_aEdges01[t] = vEdge01;
        cCache.m_aEdges02[t] = vEdge02;
    }
}

std::int32_t CSkin::FindClosestTriangle(const EyeVec3& vPoint, EyeVec3& vClosest, float& fDistance,
                                        bool bAllTriangles)
{
    if (!m_pTriangleCache)
        BuildTriangleCache();
    const STriangleCache& cCache = *m_pTriangleCache;

    float fBest = FLT_MAX;
    std::int32_t iResult = -1;
    // The cache may be older than the triangles; only triangles it describes are searched.
    const std::uint32_t uiTriangles =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(cCache.m_aNormals.size()), m_uiNumIndices / 3);
    for (std::uint32_t t = 0; t < uiTriangles; ++t)
    {
        const std::uint32_t j = 3 * t;
        const EyeVec3& n = cCache.m_aNormals[t];
        const EyeVec3& p0 = m_pVertices[m_pIndices[j]].m_vPosition;
        // Unless all triangles are wanted, those whose plane has the point behind it are skipped.
        // With n = (0,0,1) and p0 at the origin, the point (0,0,-1) gives a dot product of 1 and
        // is passed over.
        if (!bAllTriangles && (p0 - vPoint).Dot(n) > 0.0f)
            continue;
        // No point of the triangle can be closer than its plane, so the squared plane distance
        // rules out triangles cheaply. With a best squared distance of 4, a plane 3 away (9) needs
        // no exact test.
        const float s = n.Dot(vPoint) + cCache.m_aPlanes[t][3];
        if (fBest < s * s)
            continue;
        const EyeVec3& p1 = m_pVertices[m_pIndices[j + 1]].m_vPosition;
        const EyeVec3& p2 = m_pVertices[m_pIndices[j + 2]].m_vPosition;
        const EyeVec3 q = ClosestPointOnTriangle(p0, p1, p2, vPoint);
        const float fDistanceSq = (q - vPoint).LengthSquared();
        // The strict comparison keeps the earlier triangle when two are equally close. The result
        // is an index position, so triangle 2 is reported as 6.
        if (fDistanceSq < fBest)
        {
            fBest = fDistanceSq;
            vClosest = q;
            iResult = static_cast<std::int32_t>(j);
        }
    }
    // When nothing qualified, this is the square root of FLT_MAX and vClosest is untouched, so
    // callers must check the result for -1 first.
    fDistance = std::sqrt(fBest);
    return iResult;
}

float CSkin::ComputeSurfaceArea() const
{
    float fArea = 0.0f;
    const std::uint32_t uiEnd = m_uiNumIndices / 3 * 3;
    for (std::uint32_t j = 0; j < uiEnd; j += 3)
    {
        const EyeVec3& p0 = m_pVertices[m_pIndices[j]].m_vPosition;
        const EyeVec3& p1 = m_pVertices[m_pIndices[j + 1]].m_vPosition;
        const EyeVec3& p2 = m_pVertices[m_pIndices[j + 2]].m_vPosition;
        // Half the cross product of the two edges leaving p1; perpendicular edges of 3 and 4 add
        // 6.
        fArea += 0.5f * ((p0 - p1).Cross(p2 - p1)).Length();
    }
    return fArea;
}

void CSkin::RemapTexCoords(const float afCorners[8])
{
    const EyeVec2 a(afCorners[0], afCorners[1]);
    const EyeVec2 b(afCorners[2], afCorners[3]);
    const EyeVec2 c(afCorners[4], afCorners[5]);
    const EyeVec2 d(afCorners[6], afCorners[7]);
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        EyeVec2& uv = m_pVertices[i].m_vTexCoords;
        // Bilinear mapping: u runs along A to B and D to C, then v runs between those two points.
        // For corners (0,0), (0.5,0), (0.5,0.5), (0,0.5), the input (1, 0.5) becomes (0.5, 0.25).
        // Both u steps must precede the write, as uv refers to the stored coordinates.
        const EyeVec2 vBottom = Lerp(a, b, uv.x);
        const EyeVec2 vTop = Lerp(d, c, uv.x);
        uv = Lerp(vBottom, vTop, uv.y);
    }
}

// Pairs triangles greedily into quads and stores each unpaired triangle as a quad with a repeated
// last corner. The old quads are dropped even when there are no triangles to work from.
void CSkin::BuildQuadIndices()
{
    m_uiNumQuadIndices = 0;
    if (m_uiNumIndices == 0)
        return;

    const std::int64_t nTriangles = m_uiNumIndices / 3;
    std::vector<SQuadTriangle> aTriangles(static_cast<std::size_t>(nTriangles));
#pragma omp parallel for if (!omp_in_parallel() && nTriangles >= c_nMinParallelSkinItems)
    for (std::int64_t t = 0; t < nTriangles; ++t)
    {
        SQuadTriangle& sTriangle = aTriangles[t];
        const std::uint32_t* pCorners = m_pIndices + 3 * t;
        for (int k = 0; k < 3; ++k)
        {
            sTriangle.m_auiCorners[k] = pCorners[k];
            const std::uint32_t uiFrom = pCorners[k];
            const std::uint32_t uiTo = pCorners[(k + 1) % 3];
            // Neighbours usually run along a shared edge in opposite directions; sorting the ends
            // makes 7 to 3 and 3 to 7 the same key.
            sTriangle.m_acEdges[k] = {std::min(uiFrom, uiTo), std::max(uiFrom, uiTo)};
        }
        sTriangle.m_bUsed = false;
    }

    // Filled serially, in triangle order, since operator[] inserts. The parallel loop below uses
    // find, which leaves the map unchanged and can therefore run on several threads.
    std::map<std::pair<std::uint32_t, std::uint32_t>, SEdgeTriangles> mapEdges;
    for (std::int64_t t = 0; t < nTriangles; ++t)
    {
        for (int k = 0; k < 3; ++k)
        {
            SEdgeTriangles& sEdge = mapEdges[aTriangles[t].m_acEdges[k]];
            if (sEdge.m_nCount < kMaxTrianglesPerEdge)
                sEdge.m_auiTriangles[sEdge.m_nCount++] = static_cast<std::uint32_t>(t);
        }
    }

    std::vector<SQuadCandidate> aCandidates;
    aCandidates.reserve(static_cast<std::size_t>(nTriangles) * 3);
    const SSkinVertex* pVertices = m_pVertices;
#pragma omp parallel for if (!omp_in_parallel() && nTriangles >= c_nMinParallelSkinItems)
    for (std::int64_t t = 0; t < nTriangles; ++t)
    {
        const SQuadTriangle& sA = aTriangles[t];
        for (int k = 0; k < 3; ++k)
        {
            const SEdgeTriangles& sEdge = mapEdges.find(sA.m_acEdges[k])->second;
            for (std::size_t e = 0; e < sEdge.m_nCount; ++e)
            {
                const std::uint32_t uiD = sEdge.m_auiTriangles[e];
                // Considers a pair just from its lower-numbered triangle and keeps a triangle from
                // pairing with itself.
                if (uiD <= static_cast<std::uint32_t>(t))
                    continue;
                const std::int64_t nOpposite = FindThirdCorner(aTriangles[uiD].m_auiCorners, sA.m_acEdges[k]);
                if (nOpposite < 0)
                    continue;
                const std::uint32_t x = static_cast<std::uint32_t>(nOpposite);
                const std::uint32_t* c = sA.m_auiCorners;
                SQuadCandidate sCandidate;
                sCandidate.m_uiTriangleA = static_cast<std::uint32_t>(t);
                sCandidate.m_uiTriangleD = uiD;
                // A's corners with x inserted after corner k.
                int nOut = 0;
                // Putting x between the ends of the shared edge keeps A's winding and turns that
                // edge into a diagonal. For A = (0, 1, 2), k = 1 and x = 3, the quad is (0, 1, 3,
                // 2), with 1 to 2 as the diagonal.
                for (int i = 0; i < 3; ++i)
                {
                    sCandidate.m_auiQuad[nOut++] = c[i];
                    if (i == k)
                        sCandidate.m_auiQuad[nOut++] = x;
                }

                EyeVec3 q[4];
                for (int i = 0; i < 4; ++i)
                    q[i] = pVertices[sCandidate.m_auiQuad[i]].m_vPosition;
                const EyeVec3 e0 = (q[0] - q[1]).Normalized();
                const EyeVec3 e1 = (q[1] - q[2]).Normalized();
                const EyeVec3 e2 = (q[2] - q[3]).Normalized();
                const EyeVec3 e3 = (q[3] - q[0]).Normalized();
                // Only the angles count, not the size: a square scores 0, and two equilateral
                // triangles forming a rhombus score 4 * 0.5 = 2.
                sCandidate.m_fScore = std::fabs(e0.Dot(e1)) + std::fabs(e1.Dot(e2)) + std::fabs(e2.Dot(e3)) +
                                      std::fabs(e3.Dot(e0));
#pragma omp critical
                // The vector is shared by all threads, and reserved capacity alone would not make
                // concurrent appends valid.
                aCandidates.push_back(sCandidate);
            }
        }
    }

    // Ascending score; equal scores are ordered by their triangles so that the result does not
    // depend on the order in which the threads appended them.
    std::sort(aCandidates.begin(), aCandidates.end(),
              [](const SQuadCandidate& a, const SQuadCandidate& b)
              {
                  if (a.m_fScore != b.m_fScore)
                      return a.m_fScore < b.m_fScore;
                  if (a.m_uiTriangleA != b.m_uiTriangleA)
                      return a.m_uiTriangleA < b.m_uiTriangleA;
                  if (a.m_uiTriangleD != b.m_uiTriangleD)
                      return a.m_uiTriangleD < b.m_uiTriangleD;
                  // Two triangles with the same three corners share several edges and so yield
                  // several candidates; the corner lists then settle the order.
                  return std::lexicographical_compare(a.m_auiQuad, a.m_auiQuad + 4, b.m_auiQuad,
                                                      b.m_auiQuad + 4);
              });

    std::vector<std::uint32_t> aOutput;
    // Two triangles give four indices, so 12 triangle indices need 8 when all pair up. Unpaired
    // triangles take four each and may make the vector grow.
    aOutput.reserve(std::size_t(m_uiNumIndices) * 2 / 3);
    for (const SQuadCandidate& sCandidate : aCandidates)
    {
        SQuadTriangle& sA = aTriangles[sCandidate.m_uiTriangleA];
        SQuadTriangle& sD = aTriangles[sCandidate.m_uiTriangleD];
        // The best-scoring pair claims its triangles first; a later candidate that touches either
        // of them is dropped, so no triangle is output twice.
        if (sA.m_bUsed || sD.m_bUsed)
            continue;
        aOutput.insert(aOutput.end(), sCandidate.m_auiQuad, sCandidate.m_auiQuad + 4);
        sA.m_bUsed = true;
        sD.m_bUsed = true;
    }

    // Split each quad along the diagonal that gives the smaller sum of squared triangle areas.
    const std::int64_t nQuads = static_cast<std::int64_t>(aOutput.size() / 4);
#pragma omp parallel for if (!omp_in_parallel() && nQuads >= c_nMinParallelSkinItems)
    for (std::int64_t i = 0; i < nQuads; ++i)
    {
        std::uint32_t* pQuad = &aOutput[4 * i];
        const EyeVec3& q0 = pVertices[pQuad[0]].m_vPosition;
        const EyeVec3& q1 = pVertices[pQuad[1]].m_vPosition;
        const EyeVec3& q2 = pVertices[pQuad[2]].m_vPosition;
        const EyeVec3& q3 = pVertices[pQuad[3]].m_vPosition;
        // s1 belongs to the diagonal q0-q2 and s2 to q1-q3. Squared cross products are four times
        // the squared areas, a common factor that does not affect the comparison.
        const float s1 =
            ((q1 - q0).Cross(q2 - q0)).LengthSquared() + ((q2 - q0).Cross(q3 - q0)).LengthSquared();
        const float s2 =
            ((q2 - q1).Cross(q3 - q1)).LengthSquared() + ((q3 - q1).Cross(q0 - q1)).LengthSquared();
        if (s1 > s2)
        {
            // SetQuads splits a quad from its first corner to its third, so rotating by one corner
            // selects the other diagonal while keeping the winding. Equal sums leave the order
            // alone.
            const std::uint32_t uiFirst = pQuad[0];
            pQuad[0] = pQuad[1];
            pQuad[1] = pQuad[2];
            pQuad[2] = pQuad[3];
            pQuad[3] = uiFirst;
        }
    }

    for (const SQuadTriangle& sTriangle : aTriangles)
    {
        if (sTriangle.m_bUsed)
            continue;
        const std::uint32_t* c = sTriangle.m_auiCorners;
        // Repeating the last corner keeps four indices per entry; split from first to third
        // corner, the second half (c0, c2, c2) has no area.
        aOutput.insert(aOutput.end(), {c[0], c[1], c[2], c[2]});
    }

    // Resizing sets the count and may discard the old contents, so the copy has to follow it.
    ResizeQuadIndices(static_cast<std::uint32_t>(aOutput.size()));
    std::copy(aOutput.begin(), aOutput.end(), m_pQuadIndices);
}
