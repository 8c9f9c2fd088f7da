/*
 * Cuts indexed triangles by a plane, welds near-equal vertices and loads the resulting lists into
 * a skin. Everything works on a flat vertex list plus an index list read in threes. Cutting only
 * appends vertices, so indices held elsewhere stay valid through it, whereas welding replaces the
 * vertex list and renumbers it. A cut first marks removed triangles in place and squeezes them out
 * later, which keeps positions in the index list steady while a pass runs.
 */
#include "model/geometry/MeshClip.h"

#include "eye/EyeTransform.h"
#include "model/geometry/Skin.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

// The distance uses the normal after scaling. Normal (0, 0, 2) through point (0, 0, 3) gives (0,
// 0, 1) with distance -3 and answers 2.
float PlaneFromNormalAndPoint(SPlane& rPlane, const EyeVec3& vNormal, const EyeVec3& vPoint)
{
    EyeVec3 n = vNormal;
    const float fLength = n.Normalize();
    rPlane.m_vNormal = n;
    rPlane.m_fDistance = -n.Dot(vPoint);
    return fLength;
}

namespace
{
// The point where the edge from a to b crosses the plane, as a vertex interpolated from a to b.
SSkinVertex CrossingVertex(const SPlane& rPlane, const SSkinVertex& a, const SSkinVertex& b, int nWindMode)
{
    EyeVec3 vDirection = b.m_vPosition - a.m_vPosition;
    // The direction becomes a unit vector, so the ray distance is in the same units as the edge
    // length. With a one unit below the plane and b three above it on a perpendicular edge, the
    // fraction is 1 / 4 = 0.25. An edge of zero length keeps fraction 0, which avoids the
    // division.
    const float fEdge = vDirection.Normalize();
    float fFraction = 0.0f;
    if (fEdge > 0.0f)
    {
        const float afPlane[4] = {rPlane.m_vNormal.x, rPlane.m_vNormal.y, rPlane.m_vNormal.z,
                                  rPlane.m_fDistance};
        EyeVec3 vPoint;
        float fDistance = 0.0f;
        EyeRayPlaneIntersect(afPlane, a.m_vPosition, vDirection, vPoint, fDistance);
        // The vertices lie on both sides, so the distance lies on the edge; rounding is held there.
        fFraction = std::clamp(fDistance / fEdge, 0.0f, 1.0f);
    }
    SSkinVertex sOut = a;
    LerpSkinVertex(sOut, a, b, fFraction, nWindMode);
    return sOut;
}
} // namespace

void ClipTriangleByPlane(const SPlane& rPlane, std::vector<SSkinVertex>& vVertices,
                         std::vector<uint32_t>& vIndices, size_t k0, size_t k1, size_t k2, int nWindMode,
                         bool bDiscardAbove, bool bMark, std::vector<EyeVec3>* pCutPoints,
                         std::vector<uint32_t>* pNewIndices)
{
    const size_t ak[3] = {k0, k1, k2};
    uint32_t ai[3];
    bool abAbove[3];
    int nAbove = 0;
    for (int j = 0; j < 3; ++j)
    {
        // A bad position or index leaves before anything is written, so the lists stay untouched.
        if (ak[j] >= vIndices.size() || vIndices[ak[j]] >= vVertices.size())
            return;
        ai[j] = vIndices[ak[j]];
        abAbove[j] = rPlane.IsAbove(vVertices[ai[j]].m_vPosition);
        nAbove += abAbove[j] ? 1 : 0;
    }
    // Marking comes before the early exits so that triangles wholly at or below the plane are
    // marked too.
    if (bMark)
        for (int j = 0; j < 3; ++j)
            if (!abAbove[j])
                vVertices[ai[j]].m_fLodDataW = c_fCutBelowMark;
    if (nAbove == 3)
    {
        if (bDiscardAbove)
            for (size_t k : ak)
                vIndices[k] = c_uiRemovedIndex;
        return;
    }
    // A vertex exactly on the plane does not count as above, so a triangle that merely touches it
    // from below stays whole.
    if (nAbove == 0)
        return;

    // The lone vertex is the one above when one is, the one below when two are.
    int nLone = 0;
    // With flags {above, below, above} the count is 2, so the search is for a false flag and finds
    // corner 1. Then v is corner 1, u corner 2 and t corner 0, a cyclic step that preserves the
    // winding.
    for (int j = 0; j < 3; ++j)
        if (abAbove[j] == (nAbove == 1))
            nLone = j;
    const uint32_t v = ai[nLone];
    const uint32_t u = ai[(nLone + 1) % 3];
    const uint32_t t = ai[(nLone + 2) % 3];
    const bool bLoneAbove = abAbove[nLone];

    // Both crossings are finished copies before the list grows, since push_back may move the
    // vertices. Neighbouring triangles each create their own vertices on a shared edge, so a cut
    // leaves coincident ones for WeldVertices to merge.
    SSkinVertex sW = CrossingVertex(rPlane, vVertices[u], vVertices[v], nWindMode);
    SSkinVertex sX = CrossingVertex(rPlane, vVertices[t], vVertices[v], nWindMode);
    if (bMark)
    {
        sW.m_fLodDataW = c_fCutLineMark;
        sX.m_fLodDataW = c_fCutLineMark;
    }
    const uint32_t iW = static_cast<uint32_t>(vVertices.size());
    const uint32_t iX = iW + 1;
    vVertices.push_back(sW);
    vVertices.push_back(sX);
    for (size_t k : ak)
        vIndices[k] = c_uiRemovedIndex;

    // The pair u, t forms a four-sided piece, split along u to X. It is dropped only when the
    // discarded side is the pair's, that is when the lone vertex is below.
    if (!(bDiscardAbove && !bLoneAbove))
        vIndices.insert(vIndices.end(), {u, t, iX, u, iX, iW});
    if (!(bDiscardAbove && bLoneAbove))
        vIndices.insert(vIndices.end(), {iW, iX, v});
    if (pCutPoints != nullptr)
    {
        pCutPoints->push_back(sW.m_vPosition);
        pCutPoints->push_back(sX.m_vPosition);
    }
    if (pNewIndices != nullptr)
    {
        pNewIndices->push_back(iW);
        pNewIndices->push_back(iX);
    }
}

void ClipTrianglesByPlane(const SPlane& rPlane, std::vector<SSkinVertex>& vVertices,
                          std::vector<uint32_t>& vIndices, int nWindMode, bool bDiscardAbove, bool bMark,
                          std::vector<EyeVec3>* pCutPoints, std::vector<uint32_t>* pNewIndices)
{
    // The count is fixed before the first cut because cuts append to this list. Testing one entry
    // per triangle is enough, as removal marks all three.
    const size_t nCount = vIndices.size() - vIndices.size() % 3;
    for (size_t k = 0; k < nCount; k += 3)
        if (vIndices[k] != c_uiRemovedIndex)
            ClipTriangleByPlane(rPlane, vVertices, vIndices, k, k + 1, k + 2, nWindMode, bDiscardAbove, bMark,
                                pCutPoints, pNewIndices);
    CompactTriangleIndices(vIndices);
}

void CompactTriangleIndices(std::vector<uint32_t>& vIndices)
{
    vIndices.erase(std::remove(vIndices.begin(), vIndices.end(), c_uiRemovedIndex), vIndices.end());
}

namespace
{
// Orders vertices by u, v, x, y, z; two values within their tolerance count as equal.
struct STolerantVertexLess
{
    float m_fPosition;
    float m_fTexture;

    // Texture coordinates take part in the order, so vertices at one position with different
    // coordinates stay separate. With a texture tolerance of 0.01, u values 0.500 and 0.505 tie
    // and v decides next.
    bool operator()(const SSkinVertex& a, const SSkinVertex& b) const
    {
        const float afA[5] = {a.m_vTexCoords.x, a.m_vTexCoords.y, a.m_vPosition.x, a.m_vPosition.y,
                              a.m_vPosition.z};
        const float afB[5] = {b.m_vTexCoords.x, b.m_vTexCoords.y, b.m_vPosition.x, b.m_vPosition.y,
                              b.m_vPosition.z};
        for (int j = 0; j < 5; ++j)
        {
            const float fTolerance = j < 2 ? m_fTexture : m_fPosition;
            if (std::fabs(afA[j] - afB[j]) <= fTolerance)
                continue;
            return afA[j] < afB[j];
        }
        return false;
    }
};

// A NaN makes both the tolerance test and the less-than test false, so such a vertex would pass as
// equal to unrelated ones in the map.
bool HasNan(const SSkinVertex& s)
{
    return std::isnan(s.m_vPosition.x) || std::isnan(s.m_vPosition.y) || std::isnan(s.m_vPosition.z) ||
           std::isnan(s.m_vTexCoords.x) || std::isnan(s.m_vTexCoords.y);
}
} // namespace

bool WeldVertices(std::vector<SSkinVertex>& vVertices, std::vector<uint32_t>& vIndices,
                  float fPositionTolerance, float fTextureTolerance, std::vector<uint32_t>* pRemap)
{
    // The negated test also turns away a NaN tolerance.
    if (!(fPositionTolerance > 0.0f))
        return false;
    for (const SSkinVertex& s : vVertices)
        if (HasNan(s))
            return false;

    std::map<SSkinVertex, uint32_t, STolerantVertexLess> mapVertices(
        STolerantVertexLess{fPositionTolerance, fTextureTolerance});
    std::vector<SSkinVertex> vDistinct;
    // The map value is the slot the vertex will take in vDistinct. For A, a near copy of A, then
    // B, the slots are 0 and 1, and old index 2 becomes 1.
    for (const SSkinVertex& s : vVertices)
        if (mapVertices.emplace(s, static_cast<uint32_t>(vDistinct.size())).second)
            vDistinct.push_back(s);

    // Looks up by vertex value, so vVertices must keep its old contents until the swap at the end.
    auto Find = [&](uint32_t uiOld, uint32_t& ruiNew)
    {
        if (uiOld >= vVertices.size())
            return false;
        const auto it = mapVertices.find(vVertices[uiOld]);
        if (it == mapVertices.end())
            return false;
        ruiNew = it->second;
        return true;
    };

    bool bAll = true;
    for (size_t k = 0; k + 2 < vIndices.size(); k += 3)
    {
        uint32_t au[3];
        bool bFound = true;
        for (int j = 0; j < 3; ++j)
            bFound = Find(vIndices[k + static_cast<size_t>(j)], au[j]) && bFound;
        // A leftover removed marker also lands here, so compact the list before welding. Triangles
        // whose corners merge are kept, for example as (0, 0, 1).
        if (!bFound)
        {
            au[0] = au[1] = au[2] = 0;
            bAll = false;
        }
        for (int j = 0; j < 3; ++j)
            vIndices[k + static_cast<size_t>(j)] = au[j];
    }
    if (pRemap != nullptr)
    {
        const std::vector<uint32_t> vOld = *pRemap;
        pRemap->clear();
        for (uint32_t uiOld : vOld)
        {
            uint32_t uiNew = 0;
            // Only neighbouring repeats collapse: 2, 2, 3 becomes 2, 3, but 2, 3, 2 stays.
            if (Find(uiOld, uiNew) && (pRemap->empty() || pRemap->back() != uiNew))
                pRemap->push_back(uiNew);
        }
    }
    vVertices.swap(vDistinct);
    return bAll;
}

// Points at distance d differ by at least about 0.58 d along some axis, so half the smallest
// distance, used as a position tolerance, does not make them compare equal. Every pair is
// measured, so time grows with the square of the vertex count.
float HalfMinimumVertexDistance(const std::vector<SSkinVertex>& vVertices)
{
    float fSmallest = FLT_MAX;
    for (size_t i = 0; i < vVertices.size(); ++i)
        for (size_t j = i + 1; j < vVertices.size(); ++j)
        {
            const float d = (vVertices[i].m_vPosition - vVertices[j].m_vPosition).Length();
            if (d > 0.00001f && d < fSmallest)
                fSmallest = d;
        }
    return fSmallest * 0.5f;
}

void BuildSkinFromVertices(CSkin& rSkin, const std::vector<SSkinVertex>& vVertices,
                           const std::vector<uint32_t>& vIndices,
                           const std::vector<SSkinVertexExtra>* pExtras)
{
    rSkin.Reset();
    if (vVertices.empty())
        return;
    rSkin.ResizeVertices(static_cast<uint32_t>(vVertices.size()));
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        if (pExtras != nullptr && i < pExtras->size())
            rSkin.m_pVertexExtras[i] = (*pExtras)[i];
        else
            rSkin.m_pVertexExtras[i].Reset();
        rSkin.m_pVertices[i] = vVertices[i];
        rSkin.m_pVertices[i].m_fAmbientOcclusion = 1.0f;
    }
    const size_t nIndices = vIndices.size() - vIndices.size() % 3;
    rSkin.ResizeTriangleIndices(static_cast<uint32_t>(nIndices));
    for (size_t k = 0; k < nIndices; k += 3)
    {
        // One bad index zeroes the whole triple, keeping the triangle count and the places of
        // later triangles. Vertex 0 exists because an empty list has already returned.
        const bool bValid = vIndices[k] < vVertices.size() && vIndices[k + 1] < vVertices.size() &&
                            vIndices[k + 2] < vVertices.size();
        for (size_t j = 0; j < 3; ++j)
            rSkin.m_pIndices[k + j] = bValid ? vIndices[k + j] : 0u;
    }
    // CGpuBatch prefers a skin's quads over its triangles, so any quads here would hide the
    // triangles just written.
    rSkin.ResizeQuadIndices(0);
}
