/*
 * Turns a skin's mesh into one skin per unit square of texture space, and separately adds
 * triangles to a skin in place until a requested density is reached. Tiling loads the triangles as
 * independent polygons, cuts them at the whole-number U lines and then the V lines, groups the
 * pieces by tile and rebuilds indexed meshes. Refinement copies the vertex arrays, keeps splitting
 * the active triangle with the highest score, and writes everything back at the end. Both keep
 * vertices and side records in parallel arrays, so each append to one must be matched in the
 * other.
 */
#include "eye/PolylineFit.h"
#include "model/geometry/Skin.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <utility>

namespace
{
// Work record of the tiling: three corners, and two slots for the points where a grid line cuts
// the triangle.
struct SSkinPolygon
{
    // Slots 0 to 2 are the corners in winding order, slots 3 and 4 the cut points. The cut slots
    // carry meaning only within one split; the next split that finds a cut overwrites them.
    SSkinVertex m_asVertices[5];
    SSkinVertexExtra m_asExtras[5];
};

// Collects one tile in two stages: the polygons are gathered first, then BuildTileMesh fills the
// vertex, extra and index lists from them.
struct STileMesh
{
    // Not owned: these point into the polygon list of Tessellate, which must not grow or shrink
    // while they are in use.
    std::vector<const SSkinPolygon*> m_apPolygons;
    std::vector<SSkinVertex> m_aVertices;
    // Parallel to m_aVertices; an entry of m_aIndices addresses both lists.
    std::vector<SSkinVertexExtra> m_aExtras;
    std::vector<std::uint32_t> m_aIndices;
};

enum ETileAxis
{
    kAxisU = 0,
    kAxisV = 1
};

float AxisValue(const SSkinVertex& v, ETileAxis eAxis)
{
    return eAxis == kAxisU ? v.m_vTexCoords.x : v.m_vTexCoords.y;
}

void CopyCorner(SSkinPolygon& sTo, int nTo, const SSkinPolygon& sFrom, int nFrom)
{
    sTo.m_asVertices[nTo] = sFrom.m_asVertices[nFrom];
    sTo.m_asExtras[nTo] = sFrom.m_asExtras[nFrom];
}

// Corner 2 moves to place 0, the others shift up; side records move along.
void RotatePolygonCorners(SSkinPolygon& sPolygon)
{
    // Corner 2 has to be saved before the loop, whose first step overwrites it. A cyclic shift
    // keeps the winding, and what was edge 2 (corner 2 to 0) becomes edge 0.
    const SSkinVertex sVertex = sPolygon.m_asVertices[2];
    const SSkinVertexExtra sExtra = sPolygon.m_asExtras[2];
    for (int i = 2; i > 0; --i)
        CopyCorner(sPolygon, i, sPolygon, i - 1);
    sPolygon.m_asVertices[0] = sVertex;
    sPolygon.m_asExtras[0] = sExtra;
}

void SwapCutSlots(SSkinPolygon& sPolygon)
{
    std::swap(sPolygon.m_asVertices[3], sPolygon.m_asVertices[4]);
    std::swap(sPolygon.m_asExtras[3], sPolygon.m_asExtras[4]);
}

// A triangle piece of sSource with the given slots as its corners; cut slots are carried along.
SSkinPolygon MakePiece(const SSkinPolygon& sSource, int a, int b, int c)
{
    // Starting from a full copy brings the cut slots along; the corners are then read from
    // sSource, not from the copy, so a slot already overwritten in sPiece cannot be picked up by
    // mistake.
    SSkinPolygon sPiece = sSource;
    CopyCorner(sPiece, 0, sSource, a);
    CopyCorner(sPiece, 1, sSource, b);
    CopyCorner(sPiece, 2, sSource, c);
    return sPiece;
}

// Cuts the triangle of sPolygon along the line axis = fLine. The piece left in sPolygon and the
// pieces appended to aOut keep the triangle's winding.
void SplitPolygonAtLine(SSkinPolygon& sPolygon, ETileAxis eAxis, float fLine, std::vector<SSkinPolygon>& aOut,
                        int nWindMode)
{
    // anEdges[n] is the edge on which the cut in slot 3 + n lies; edge f runs from corner f to
    // corner (f + 1) % 3. Edges are visited in rising order, so the pair can only be 0-1, 0-2 or
    // 1-2.
    int anEdges[2] = {-1, -1};
    int nCuts = 0;
    for (int f = 0; f < 3 && nCuts < 2; ++f)
    {
        const int nNext = (f + 1) % 3;
        const float fFrom = AxisValue(sPolygon.m_asVertices[f], eAxis);
        const float d = AxisValue(sPolygon.m_asVertices[nNext], eAxis) - fFrom;
        // An edge parallel to the line has no single crossing, and skipping it also avoids a
        // division by zero.
        if (d == 0.0f)
            continue;
        // Fraction of the way along the edge: from 0.5 to 2.5 with the line at 1, g = 0.5 / 2 =
        // 0.25. The strict range rejects a line that merely touches a corner, which would yield a
        // piece without area; written as a negation, the test also rejects NaN.
        const float g = (fLine - fFrom) / d;
        if (!(g > 0.0f && g < 1.0f))
            continue;
        SSkinVertex& sCut = sPolygon.m_asVertices[3 + nCuts];
        LerpSkinVertex(sCut, sPolygon.m_asVertices[f], sPolygon.m_asVertices[nNext], g, nWindMode);
        sPolygon.m_asExtras[3 + nCuts] = sPolygon.m_asExtras[f];
        anEdges[nCuts++] = f;
    }

    // No edge is crossed, so the triangle lies on one side of the line, perhaps touching it, and
    // stays whole.
    if (nCuts == 0)
        return;

    // One cut means the line runs through the opposite corner. With U of 0, 1, 2 and the line at
    // 1, only edge 2 is cut: the appended piece becomes corners 0, 1, cut and the remaining one
    // cut, 1, 2.
    if (nCuts == 1)
    {
        const int f = anEdges[0];
        // The copy must be taken before sPolygon is changed, since both pieces derive from the
        // uncut triangle.
        aOut.push_back(sPolygon);
        CopyCorner(aOut.back(), f, sPolygon, 3);
        CopyCorner(sPolygon, (f + 1) % 3, sPolygon, 3);
        return;
    }

    // Bring the cuts onto edges 0 and 1.
    if (anEdges[0] == 0 && anEdges[1] == 2)
    {
        // After one turn old edge 2 is edge 0 and old edge 0 is edge 1. The cuts were stored in
        // the opposite order, hence the swap.
        RotatePolygonCorners(sPolygon);
        SwapCutSlots(sPolygon);
    }
    else if (anEdges[0] == 1 && anEdges[1] == 2)
    {
        // Two turns put old edge 1 at 0 and old edge 2 at 1, which already matches the order of
        // the cut slots. U of 0.2, 0.6, 1.4 with the line at 1 takes this path.
        RotatePolygonCorners(sPolygon);
        RotatePolygonCorners(sPolygon);
    }

    // Corners C0, C1, C2 in slots 0-2, P0 (on C0-C1) in slot 3, P1 (on C1-C2) in slot 4.
    const EyeVec3& c0 = sPolygon.m_asVertices[0].m_vPosition;
    const EyeVec3& c2 = sPolygon.m_asVertices[2].m_vPosition;
    const EyeVec3& p0 = sPolygon.m_asVertices[3].m_vPosition;
    const EyeVec3& p1 = sPolygon.m_asVertices[4].m_vPosition;
    // The line separates the triangle at C1 from the quad C0, P0, P1, C2. The quad is divided
    // along its shorter diagonal, measured in 3D position and not in texture space, which gives
    // less stretched pieces.
    if ((c2 - p0).LengthSquared() <= (c0 - p1).LengthSquared())
    {
        aOut.push_back(MakePiece(sPolygon, 0, 3, 2));
        aOut.push_back(MakePiece(sPolygon, 2, 3, 4));
    }
    else
    {
        aOut.push_back(MakePiece(sPolygon, 0, 3, 4));
        aOut.push_back(MakePiece(sPolygon, 0, 4, 2));
    }
    // Has to come last: the quad pieces above read corners 0 and 2 from sPolygon, and this
    // assignment replaces them.
    sPolygon = MakePiece(sPolygon, 3, 1, 4);
}

// Cuts every polygon of the list at the integer lines of one axis; pieces join the list.
void CutAtGridLines(std::vector<SSkinPolygon>& aPolygons, ETileAxis eAxis, float fMin, float fMax,
                    float fTolerance, int nWindMode)
{
    const int nFirst = static_cast<int>(std::ceil(fMin + fTolerance));
    const int nEnd = static_cast<int>(std::ceil(fMax - fTolerance));
    std::vector<SSkinPolygon> aPieces;
    for (int nLine = nFirst; nLine < nEnd; ++nLine)
    {
        // Pieces go to a separate list because SplitPolygonAtLine holds a reference into
        // aPolygons, which an append could invalidate. They are joined after each line so that the
        // next line can cut them too.
        aPieces.clear();
        const std::size_t nPresent = aPolygons.size();
        for (std::size_t r = 0; r < nPresent; ++r)
            SplitPolygonAtLine(aPolygons[r], eAxis, static_cast<float>(nLine), aPieces, nWindMode);
        aPolygons.insert(aPolygons.end(), aPieces.begin(), aPieces.end());
    }
}

// Corners with identical texture coordinates become one vertex, the first one met.
void BuildTileMesh(STileMesh& sTile)
{
    // The key compares floats exactly and holds nothing but the texture coordinates. Corners that
    // agree in them are merged even if position or normal differ, and the first corner's data is
    // kept.
    std::map<std::pair<float, float>, std::uint32_t> mapCorners;
    for (const SSkinPolygon* pPolygon : sTile.m_apPolygons)
    {
        for (int i = 0; i < 3; ++i)
        {
            const SSkinVertex& v = pPolygon->m_asVertices[i];
            const std::pair<float, float> cKey(v.m_vTexCoords.x, v.m_vTexCoords.y);
            auto it = mapCorners.find(cKey);
            if (it == mapCorners.end())
            {
                // The current vertex count is the index the new vertex is about to get, so the
                // entry must be made before the push.
                it = mapCorners.emplace(cKey, static_cast<std::uint32_t>(sTile.m_aVertices.size())).first;
                sTile.m_aVertices.push_back(v);
                sTile.m_aExtras.push_back(pPolygon->m_asExtras[i]);
            }
            sTile.m_aIndices.push_back(it->second);
        }
    }
}

// Refinement --------------------------------------------------------------------------------------

struct SRefineTriangle
{
    // Indices into the working vertex list, in winding order.
    std::uint32_t m_auiCorners[3];
    // Edge i runs from corner i to corner (i + 1) % 3 and is named by the position ids of its
    // ends, smaller first. Valid only after ScoreRefineTriangle has run on the triangle.
    std::pair<std::uint32_t, std::uint32_t> m_acEdgeKeys[3];
    float m_fScore;
};

using CPositionIds = std::map<EyeVec3, std::uint32_t, CompareVec3WithTolerance>;

// Returns the id already stored for a matching position, or assigns the next free one: emplace
// leaves an existing entry alone, and the map size before insertion serves as the new id.
std::uint32_t PositionId(CPositionIds& mapIds, const EyeVec3& vPosition)
{
    const auto cResult = mapIds.emplace(vPosition, static_cast<std::uint32_t>(mapIds.size()));
    return cResult.first->second;
}

// Fills in the edge keys and the score from the current corners. It must follow each
// MakeRefineTriangle, or the neighbour search in Refine would compare blank keys.
void ScoreRefineTriangle(SRefineTriangle& sTriangle, const std::vector<SSkinVertex>& aVertices,
                         CPositionIds& mapIds)
{
    EyeVec3 p[3];
    std::uint32_t auiIds[3];
    for (int i = 0; i < 3; ++i)
    {
        p[i] = aVertices[sTriangle.m_auiCorners[i]].m_vPosition;
        auiIds[i] = PositionId(mapIds, p[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
        const std::uint32_t a = auiIds[i];
        const std::uint32_t b = auiIds[(i + 1) % 3];
        // Sorting the two ids makes the key independent of direction, as neighbours with the same
        // winding run through a shared edge in opposite ways. Using position ids instead of vertex
        // indices lets triangles match across a seam where vertices are duplicated.
        sTriangle.m_acEdgeKeys[i] = {std::min(a, b), std::max(a, b)};
    }
    const float l01 = (p[1] - p[0]).LengthSquared();
    const float l12 = (p[2] - p[1]).LengthSquared();
    const float l20 = (p[0] - p[2]).LengthSquared();
    const float fMin = std::min({l01, l12, l20});
    const float fMax = std::max({l01, l12, l20});
    // A triangle collapsed to a point has no shape to improve (and would score NaN).
    if (fMax == 0.0f)
    {
        sTriangle.m_fScore = 0.0f;
        return;
    }
    // The score grows with size and with uneven edges. Legs of 1 and 2 give squared lengths 1, 4,
    // 5, so w = 0.2^0.1, about 0.85, and with a squared cross product of 4 the score is about 0.6.
    // An equilateral triangle scores about 0 at any size.
    const float w = std::pow(fMin / fMax, 0.1f);
    sTriangle.m_fScore = (1.0f - w) * ((p[1] - p[0]).Cross(p[2] - p[0])).LengthSquared();
}

// Decides whether a neighbour may reuse an existing midpoint or needs its own. The float fields
// compared get an absolute tolerance of 1e-5 per component, while pick index and colour must match
// exactly.
bool VerticesNearlyEqual(const SSkinVertex& a, const SSkinVertex& b)
{
    auto Near = [](const EyeVec3& u, const EyeVec3& v) {
        return std::fabs(u.x - v.x) <= 1e-5f && std::fabs(u.y - v.y) <= 1e-5f &&
               std::fabs(u.z - v.z) <= 1e-5f;
    };
    return Near(a.m_vPosition, b.m_vPosition) && Near(a.m_vAnchor, b.m_vAnchor) &&
           Near(a.m_vNormal, b.m_vNormal) && Near(a.m_vBinormal, b.m_vBinormal) &&
           Near(a.m_vTangent, b.m_vTangent) && std::fabs(a.m_vTexCoords.x - b.m_vTexCoords.x) <= 1e-5f &&
           std::fabs(a.m_vTexCoords.y - b.m_vTexCoords.y) <= 1e-5f && a.m_uiPickIndex == b.m_uiPickIndex &&
           a.m_uiColor == b.m_uiColor;
}

// A new vertex between two (midpoint) or three (centroid) parents.
void MakeRefineVertex(const std::vector<SSkinVertex>& aVertices, const std::vector<SSkinVertexExtra>& aExtras,
                      const std::uint32_t* pParents, int nParents, SSkinVertex& sVertex,
                      SSkinVertexExtra& sExtra)
{
    sVertex = SSkinVertex();
    sExtra = SSkinVertexExtra();
    const float fMean = nParents == 2 ? 0.5f : 0.33333334f;

    EyeVec3 vPosition, vAnchor, vNormal, vBinormal, vTangent;
    EyeVec2 vTexCoords, vTexCoords2;
    float fLodW = 0.0f;
    // The sum is 64 bits wide because two or three large 32-bit indices could overflow a 32-bit
    // one.
    std::uint64_t uiPickSum = 0;
    std::uint32_t auiChannels[4] = {0, 0, 0, 0};
    for (int i = 0; i < nParents; ++i)
    {
        const SSkinVertex& v = aVertices[pParents[i]];
        vPosition += v.m_vPosition;
        vAnchor += v.m_vAnchor;
        vNormal += v.m_vNormal;
        vBinormal += v.m_vBinormal;
        vTangent += v.m_vTangent;
        vTexCoords += v.m_vTexCoords;
        vTexCoords2 += aExtras[pParents[i]].m_vTexCoords2;
        fLodW += v.m_fLodDataW;
        uiPickSum += v.m_uiPickIndex;
        // Colour is averaged per 8-bit channel, since adding packed values would carry from one
        // channel into the next.
        for (int c = 0; c < 4; ++c)
            auiChannels[c] += (v.m_uiColor >> (8 * c)) & 0xFFu;
    }

    sVertex.m_vPosition = vPosition * fMean;
    sVertex.m_vAnchor = vAnchor * fMean;
    sVertex.m_vTexCoords = vTexCoords * fMean;
    sVertex.m_fLodDataW = nParents == 2 ? fLodW * 0.5f : fLodW / 3.0f;
    // The mean of unit vectors that point in different directions is shorter than one, so each
    // direction is brought back to unit length.
    sVertex.m_vNormal = (vNormal * fMean).Normalized();
    sVertex.m_vBinormal = (vBinormal * fMean).Normalized();
    sVertex.m_vTangent = (vTangent * fMean).Normalized();
    sVertex.m_uiPickIndex = static_cast<std::uint32_t>(uiPickSum / static_cast<std::uint64_t>(nParents));
    std::uint32_t uiColor = 0;
    // Integer division drops the fraction: channels 255 and 0 average to 127. No mean exceeds 255,
    // so the shifted channels cannot overlap.
    for (int c = 0; c < 4; ++c)
        uiColor |= (auiChannels[c] / static_cast<std::uint32_t>(nParents)) << (8 * c);
    sVertex.m_uiColor = uiColor;
    sExtra.m_vTexCoords2 = vTexCoords2 * fMean;
}

std::uint32_t AppendMidpoint(std::vector<SSkinVertex>& aVertices, std::vector<SSkinVertexExtra>& aExtras,
                             std::uint32_t uiA, std::uint32_t uiB)
{
    const std::uint32_t auiParents[2] = {uiA, uiB};
    SSkinVertex sVertex;
    SSkinVertexExtra sExtra;
    // The vertex is built in locals before either list grows, as an append may move the parents in
    // memory.
    MakeRefineVertex(aVertices, aExtras, auiParents, 2, sVertex, sExtra);
    aVertices.push_back(sVertex);
    aExtras.push_back(sExtra);
    return static_cast<std::uint32_t>(aVertices.size() - 1);
}

SRefineTriangle MakeRefineTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    SRefineTriangle sTriangle;
    sTriangle.m_auiCorners[0] = a;
    sTriangle.m_auiCorners[1] = b;
    sTriangle.m_auiCorners[2] = c;
    sTriangle.m_fScore = 0.0f;
    return sTriangle;
}
} // namespace

// Rebuilds aTiles to hold one skin per occupied tile, ordered by row and then column. Skins
// already in the list are reused and surplus ones dropped; a skin without a complete triangle
// leaves the list empty.
void CSkin::Tessellate(float fTolerance, int nWindMode, std::vector<std::unique_ptr<CSkin>>& aTiles) const
{
    // Load every complete triangle, snapping texture coordinates within the tolerance of a grid line.
    SSkinPolygon sBlank;
    std::vector<SSkinPolygon> aPolygons;
    aPolygons.reserve(std::size_t(m_uiNumIndices) * 2 / 3);
    float fMinU = FLT_MAX, fMaxU = -FLT_MAX, fMinV = FLT_MAX, fMaxV = -FLT_MAX;
    // Rounds down to whole triangles: with 7 indices, 6 are read.
    const std::uint32_t uiEnd = m_uiNumIndices / 3 * 3;
    for (std::uint32_t j = 0; j < uiEnd; j += 3)
    {
        aPolygons.push_back(sBlank);
        SSkinPolygon& sPolygon = aPolygons.back();
        for (int i = 0; i < 3; ++i)
        {
            const std::uint32_t uiVertex = m_pIndices[j + i];
            sPolygon.m_asVertices[i] = m_pVertices[uiVertex];
            sPolygon.m_asExtras[i] = m_pVertexExtras[uiVertex];
            EyeVec2& uv = sPolygon.m_asVertices[i].m_vTexCoords;
            // With tolerance 0.001 a U of 0.9995 becomes 1. A corner exactly on a line gives g of
            // 0 or 1 in the split and causes no cut, which prevents slivers beside the line. The
            // bounds below are taken after the snap.
            if (std::fabs(uv.x - std::round(uv.x)) < fTolerance)
                uv.x = std::round(uv.x);
            if (std::fabs(uv.y - std::round(uv.y)) < fTolerance)
                uv.y = std::round(uv.y);
            fMinU = std::min(fMinU, uv.x);
            fMaxU = std::max(fMaxU, uv.x);
            fMinV = std::min(fMinV, uv.y);
            fMaxV = std::max(fMaxV, uv.y);
        }
    }

    if (!aPolygons.empty())
    {
        CutAtGridLines(aPolygons, kAxisU, fMinU, fMaxU, fTolerance, nWindMode);
        // Runs on the result of the U cuts, so a triangle that spans both directions ends up
        // divided into grid cells.
        CutAtGridLines(aPolygons, kAxisV, fMinV, fMaxV, fTolerance, nWindMode);
    }

    // Tiles keyed by row, then column; texture coordinates become local to the tile.
    std::map<std::pair<int, int>, STileMesh> mapTiles;
    for (SSkinPolygon& sPolygon : aPolygons)
    {
        float fSumU = 0.0f, fSumV = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            fSumU += sPolygon.m_asVertices[i].m_vTexCoords.x;
            fSumV += sPolygon.m_asVertices[i].m_vTexCoords.y;
        }
        // The centroid decides the tile because a corner on a grid line belongs to two. U of 1, 2,
        // 2 averages 1.67 and goes to tile 1, with local values 0, 1, 1. Using floor instead of a
        // plain cast sends a mean of -0.5 to tile -1, not 0.
        const int nTileU = static_cast<int>(std::floor(fSumU * 0.33333334f));
        const int nTileV = static_cast<int>(std::floor(fSumV * 0.33333334f));
        for (int i = 0; i < 3; ++i)
        {
            sPolygon.m_asVertices[i].m_vTexCoords.x -= static_cast<float>(nTileU);
            sPolygon.m_asVertices[i].m_vTexCoords.y -= static_cast<float>(nTileV);
        }
        // The stored address stays valid because aPolygons is not resized from here on.
        mapTiles[{nTileV, nTileU}].m_apPolygons.push_back(&sPolygon);
    }

    while (aTiles.size() < mapTiles.size())
        aTiles.push_back(std::make_unique<CSkin>());
    while (aTiles.size() > mapTiles.size())
        aTiles.pop_back();

    std::size_t nTile = 0;
    for (auto& [cKey, sTile] : mapTiles)
    {
        BuildTileMesh(sTile);
        CSkin& cSkin = *aTiles[nTile++];
        cSkin.m_iTileU = cKey.second;
        cSkin.m_iTileV = cKey.first;
        const std::uint32_t uiVertices = static_cast<std::uint32_t>(sTile.m_aVertices.size());
        const std::uint32_t uiIndices = static_cast<std::uint32_t>(sTile.m_aIndices.size());
        // Room must be made first, as the copies below write through raw pointers and do not grow
        // the arrays.
        cSkin.ResizeVertices(uiVertices);
        cSkin.ResizeTriangleIndices(uiIndices);
        std::copy(sTile.m_aVertices.begin(), sTile.m_aVertices.end(), cSkin.m_pVertices);
        std::copy(sTile.m_aExtras.begin(), sTile.m_aExtras.end(), cSkin.m_pVertexExtras);
        std::copy(sTile.m_aIndices.begin(), sTile.m_aIndices.end(), cSkin.m_pIndices);
    }
}

// Raises the number of active triangles to about (fDensity + 1) times the present count. The count
// can overshoot, because one step may add several triangles, and it is never reduced.
void CSkin::Refine(float fDensity)
{
    if (m_uiNumIndices == 0 || m_uiNumVertices == 0)
        return;

    // Positions closer than a fraction of the skin's smallest extent share one id.
    EyeBounds cBox;
    for (std::uint32_t i = 0; i < m_uiNumVertices; ++i)
        cBox.Include(m_pVertices[i].m_vPosition);
    float fExtent = 0.0f;
    if (cBox.IsValid())
    {
        const EyeVec3 vSize = cBox.GetSize();
        fExtent = std::min({vSize.x, vSize.y, vSize.z});
    }
    // A higher density produces shorter edges, so the tolerance shrinks with it: a smallest extent
    // of 2 at density 4 gives 0.0005. A flat, axis-aligned skin has extent 0 and hence tolerance
    // 0.
    CPositionIds mapIds(CompareVec3WithTolerance(fExtent * 0.001f / fDensity));

    std::vector<SSkinVertex> aVertices(m_pVertices, m_pVertices + m_uiNumVertices);
    std::vector<SSkinVertexExtra> aExtras(m_pVertexExtras, m_pVertexExtras + m_uiNumVertices);

    std::vector<std::uint32_t> aFrozen;
    std::vector<SRefineTriangle> aActive;
    aActive.reserve(std::size_t(m_uiNumIndices) *
                    static_cast<std::size_t>(std::max(0, static_cast<int>(fDensity + 1.5f))) / 3);
    const std::uint32_t uiEnd = m_uiNumIndices / 3 * 3;
    for (std::uint32_t j = 0; j < uiEnd; j += 3)
    {
        const std::uint32_t* c = m_pIndices + j;
        // One corner above -0.5 is enough to make a triangle active. The others are passed through
        // unchanged and do not count towards the target.
        const bool bActive = m_pVertices[c[0]].m_fLodDataW > -0.5f || m_pVertices[c[1]].m_fLodDataW > -0.5f ||
                             m_pVertices[c[2]].m_fLodDataW > -0.5f;
        if (!bActive)
        {
            aFrozen.insert(aFrozen.end(), c, c + 3);
            continue;
        }
        aActive.push_back(MakeRefineTriangle(c[0], c[1], c[2]));
        ScoreRefineTriangle(aActive.back(), aVertices, mapIds);
    }

    // With density 1.5 and 10 active triangles the target is int(25.4) = 25. Without active
    // triangles it is 0 for ordinary densities, so the loop does not run and front() is not called
    // on an empty list.
    const std::size_t nTarget = static_cast<std::size_t>(
        std::max(0, static_cast<int>((fDensity + 1.0f) * static_cast<float>(aActive.size()) + 0.4f)));
    while (aActive.size() < nTarget)
    {
        // Sorted anew in each round, since a split changes the scores of several triangles. The
        // highest score comes first.
        std::sort(aActive.begin(), aActive.end(),
                  [](const SRefineTriangle& a, const SRefineTriangle& b) { return a.m_fScore > b.m_fScore; });
        // A copy, not a reference: t points into it, and the entry in aActive is overwritten and
        // possibly moved while t is still needed.
        const SRefineTriangle sTriangle = aActive.front();
        const std::uint32_t* t = sTriangle.m_auiCorners;

        float afLengths[3];
        for (int k = 0; k < 3; ++k)
            afLengths[k] = ((aVertices[t[(k + 1) % 3]].m_vPosition) - aVertices[t[k]].m_vPosition).Length();
        int nLongest = 0;
        for (int k = 1; k < 3; ++k)
        {
            if (afLengths[k] > afLengths[nLongest])
                nLongest = k;
        }
        const float fLongest = afLengths[nLongest];
        const float fShortest = std::min({afLengths[0], afLengths[1], afLengths[2]});
        // Edges of 3, 4, 5 have a ratio of 1.67 and are split at the longest edge; nearly even
        // ones such as 1, 1, 1.2 get a centre point instead. The zero test comes before the
        // division, and a triangle shrunk to a point takes the centre branch.
        const bool bSplitEdge = fLongest > 0.0f && (fShortest == 0.0f || fLongest / fShortest > 1.25f);

        if (bSplitEdge)
        {
            const int k = nLongest;
            const std::uint32_t uiFrom = t[k];
            const std::uint32_t uiTo = t[(k + 1) % 3];
            const std::uint32_t uiOpposite = t[(k + 2) % 3];
            const std::pair<std::uint32_t, std::uint32_t> cSplitKey = sTriangle.m_acEdgeKeys[k];
            const std::uint32_t uiMid = AppendMidpoint(aVertices, aExtras, uiFrom, uiTo);

            // Both halves list their corners in the parent's order, so the winding is kept.
            aActive.front() = MakeRefineTriangle(uiFrom, uiMid, uiOpposite);
            ScoreRefineTriangle(aActive.front(), aVertices, mapIds);
            aActive.push_back(MakeRefineTriangle(uiMid, uiTo, uiOpposite));
            ScoreRefineTriangle(aActive.back(), aVertices, mapIds);

            // Neighbours that share the split edge are split at the same point. Pieces made by this
            // pass are not visited again, so an edge whose midpoint merges with one of its ends
            // under the position tolerance cannot be split without end.
            const std::size_t nPresent = aActive.size();
            // Without this pass a neighbour would keep the long edge, with the new vertex lying in
            // its middle, and a crack could open there.
            for (std::size_t r = 0; r < nPresent; ++r)
            {
                int j = -1;
                for (int e = 0; e < 3; ++e)
                {
                    if (aActive[r].m_acEdgeKeys[e] == cSplitKey)
                    {
                        j = e;
                        break;
                    }
                }
                if (j < 0)
                    continue;
                const std::uint32_t* c = aActive[r].m_auiCorners;
                // The indices are copied out because c points into aActive, which is rewritten and
                // extended below.
                const std::uint32_t uiA = c[j];
                const std::uint32_t uiB = c[(j + 1) % 3];
                const std::uint32_t uiC = c[(j + 2) % 3];
                SSkinVertex sMid;
                SSkinVertexExtra sMidExtra;
                const std::uint32_t auiParents[2] = {uiA, uiB};
                MakeRefineVertex(aVertices, aExtras, auiParents, 2, sMid, sMidExtra);
                std::uint32_t uiShared;
                // The neighbour's midpoint is computed from its own corners. If it agrees with the
                // newest vertex, that one is shared; across a seam, say with other texture
                // coordinates, a separate vertex is added at the matching place.
                if (VerticesNearlyEqual(aVertices.back(), sMid))
                    uiShared = static_cast<std::uint32_t>(aVertices.size() - 1);
                else
                {
                    aVertices.push_back(sMid);
                    aExtras.push_back(sMidExtra);
                    uiShared = static_cast<std::uint32_t>(aVertices.size() - 1);
                }
                aActive[r] = MakeRefineTriangle(uiA, uiShared, uiC);
                ScoreRefineTriangle(aActive[r], aVertices, mapIds);
                aActive.push_back(MakeRefineTriangle(uiShared, uiB, uiC));
                ScoreRefineTriangle(aActive.back(), aVertices, mapIds);
            }
        }
        else
        {
            SSkinVertex sCentroid;
            SSkinVertexExtra sCentroidExtra;
            MakeRefineVertex(aVertices, aExtras, t, 3, sCentroid, sCentroidExtra);
            aVertices.push_back(sCentroid);
            aExtras.push_back(sCentroidExtra);
            const std::uint32_t uiCentroid = static_cast<std::uint32_t>(aVertices.size() - 1);
            const std::uint32_t t0 = t[0], t1 = t[1], t2 = t[2];
            // The three pieces keep the outer edges undivided, so no neighbour has to be touched
            // here. The count rises by two.
            aActive.front() = MakeRefineTriangle(t0, t1, uiCentroid);
            ScoreRefineTriangle(aActive.front(), aVertices, mapIds);
            aActive.push_back(MakeRefineTriangle(t1, t2, uiCentroid));
            ScoreRefineTriangle(aActive.back(), aVertices, mapIds);
            aActive.push_back(MakeRefineTriangle(t2, t0, uiCentroid));
            ScoreRefineTriangle(aActive.back(), aVertices, mapIds);
        }
    }

    const std::uint32_t uiVertices = static_cast<std::uint32_t>(aVertices.size());
    // The original vertices still lead the list at their old indices, which is why the frozen
    // triangles' indices can be written back as they are.
    ResizeVertices(uiVertices);
    std::copy(aVertices.begin(), aVertices.end(), m_pVertices);
    std::copy(aExtras.begin(), aExtras.end(), m_pVertexExtras);
    // Frozen triangles come first, then the active ones in their last working order, so the
    // original triangle order is not preserved. Leftover indices that formed no full triangle are
    // gone.
    ResizeTriangleIndices(static_cast<std::uint32_t>(aFrozen.size() + 3 * aActive.size()));
    std::copy(aFrozen.begin(), aFrozen.end(), m_pIndices);
    std::uint32_t* pOut = m_pIndices + aFrozen.size();
    for (const SRefineTriangle& sTriangle : aActive)
    {
        *pOut++ = sTriangle.m_auiCorners[0];
        *pOut++ = sTriangle.m_auiCorners[1];
        *pOut++ = sTriangle.m_auiCorners[2];
    }
}
