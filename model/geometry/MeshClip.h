#pragma once
// Mesh operations on growable vertex and index lists, shared by the kinds that cut meshes apart and join
// them again (stitches, the mesh converter): cutting triangles by a plane, merging coincident vertices,
// the weld tolerance of a vertex list and a skin made from the lists.
//
// A triangle taken out of an index list by a cut is marked with three 0xFFFFFFFF entries; the caller
// compacts the list after each pass (CompactTriangleIndices). Triangles appended by a cut are not
// visited by the same pass.

#include "eye/EyeMath.h"
#include "model/geometry/SkinVertex.h"

#include <cstdint>
#include <vector>

class CSkin;

// A plane (a, b, c, d) with a unit normal (a, b, c): the signed value of p is n . p + d, and p lies above
// the plane when that value is greater than 0.
struct SPlane
{
    EyeVec3 m_vNormal{0.0f, 0.0f, 1.0f};
    float m_fDistance = 0.0f;

    float SignedDistance(const EyeVec3& p) const { return m_vNormal.Dot(p) + m_fDistance; }
    bool IsAbove(const EyeVec3& p) const { return SignedDistance(p) > 0.0f; }
};

// The plane through vPoint with the normalised vNormal (d = -n . point); answers the normal's length
// (0: the plane keeps its unnormalised zero normal).
float PlaneFromNormalAndPoint(SPlane& rPlane, const EyeVec3& vNormal, const EyeVec3& vPoint);

// The removed-triangle marker.
constexpr uint32_t c_uiRemovedIndex = 0xFFFFFFFFu;

// The cut-mark values in a vertex's LOD-data w: a marking cut gives every processed vertex at or below
// the plane c_fCutBelowMark and every vertex it creates on the plane c_fCutLineMark; a vertex whose mark is
// below c_fCutLineThreshold lies on a cut line.
constexpr float c_fCutBelowMark = -1.0f;
constexpr float c_fCutLineMark = -2.0f;
constexpr float c_fCutLineThreshold = -1.5f;

// Cuts the triangle whose three index entries sit at positions k0, k1, k2 of vIndices by the plane.
// A triangle with no vertex above or with all three above is left (with bDiscardAbove, one with all
// three above is removed). Otherwise the two crossing points W (on the edge from u to the lone vertex v)
// and X (from t to v) are appended to vVertices, the triangle is marked removed and (u, t, X), (u, X, W)
// and (W, X, v) are appended in the triangle's winding, leaving out the side above the plane with
// bDiscardAbove. With bMark, the vertices at or below the plane get c_fCutBelowMark and W and X get
// c_fCutLineMark. The positions of W and X go to pCutPoints and their indices to pNewIndices when given.
void ClipTriangleByPlane(const SPlane& rPlane, std::vector<SSkinVertex>& vVertices,
                         std::vector<uint32_t>& vIndices, size_t k0, size_t k1, size_t k2, int nWindMode,
                         bool bDiscardAbove, bool bMark, std::vector<EyeVec3>* pCutPoints,
                         std::vector<uint32_t>* pNewIndices);

// Cuts every triangle of the lists present when it starts by the plane, then compacts the index list.
void ClipTrianglesByPlane(const SPlane& rPlane, std::vector<SSkinVertex>& vVertices,
                          std::vector<uint32_t>& vIndices, int nWindMode, bool bDiscardAbove, bool bMark,
                          std::vector<EyeVec3>* pCutPoints, std::vector<uint32_t>* pNewIndices);

// Deletes every c_uiRemovedIndex entry, keeping the order of the others.
void CompactTriangleIndices(std::vector<uint32_t>& vIndices);

// Merges vertices that agree in texture coordinates within fTextureTolerance and in position within
// fPositionTolerance (compared value by value: u, v, x, y, z); each group keeps its first vertex. The index
// list is rewritten; a triangle whose vertex cannot be found again becomes (0, 0, 0). With pRemap, the
// indices in it are mapped to the new numbering, lost ones dropped and runs of one index collapsed.
// False, nothing changed, for a tolerance that is not greater than 0 or a vertex with a position or
// texture coordinate that is not a number; false (lists rewritten) when a triangle was lost.
bool WeldVertices(std::vector<SSkinVertex>& vVertices, std::vector<uint32_t>& vIndices,
                  float fPositionTolerance, float fTextureTolerance, std::vector<uint32_t>* pRemap);

// Half the smallest distance above 0.00001 between two vertices of the list; half of FLT_MAX without one.
float HalfMinimumVertexDistance(const std::vector<SSkinVertex>& vVertices);

// Fills the skin from the lists: vertices copied whole with their ambient-occlusion value 1.0, side
// records copied from pExtras (one per vertex) or reset, triangle indices copied, no quads. An empty
// vertex list leaves the skin empty, triangles included. Index entries that name no vertex are replaced by
// a degenerate (0, 0, 0) triangle.
void BuildSkinFromVertices(CSkin& rSkin, const std::vector<SSkinVertex>& vVertices,
                           const std::vector<uint32_t>& vIndices,
                           const std::vector<SSkinVertexExtra>* pExtras);
