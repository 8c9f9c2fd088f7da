#pragma once
#include "eye/EyeMath.h"

#include <cstdint>
#include <memory>
#include <vector>

// One triangle of the 2D triangulator. A triangulation sets the corners and leaves the rest 0;
// the metrics step of a refinement pass fills the rest.
struct STriangle2D
{
    int32_t m_anCorners[3] = {0, 0, 0};
    EyeVec2 m_vCircumcenter;
    float m_fCircumradiusSq = 0.0f;
    // Sort key of refinement: twice the area minus 1 (-1 for a triangle with a negative index).
    float m_fAreaKey = 0.0f;
    // Where refinement inserts a point for this triangle.
    EyeVec2 m_vInsertPoint;
};

// Turns a set of 2D points into a Delaunay triangle mesh, removes triangles against pixel masks
// and refines the mesh by inserting points. Points are kept in scaled coordinates: a unit
// coordinate times the scale of its axis, so that the Delaunay criterion works in the image's true
// proportions. Used on one thread; some operations run OpenMP loops inside.
class CTriangulator2D
{
  public:
    CTriangulator2D();
    ~CTriangulator2D();
    CTriangulator2D(const CTriangulator2D&) = delete;
    CTriangulator2D& operator=(const CTriangulator2D&) = delete;

    // Scales both axes so that the larger one gets scale 1. Sizes that are not positive are ignored.
    void SetAspect(float fWidth, float fHeight);
    // Replaces the points with unit-coordinate points (z ignored) and triangulates them.
    void SetPoints(const std::vector<EyeVec3>& vPoints);
    // Rebuilds the triangles from the points; with fewer than three points nothing happens, and
    // when no triangle can be formed (all points on one line) the list stays empty.
    void Triangulate();

    // The points in unit coordinates, z = 0.
    void GetPoints(std::vector<EyeVec3>& vOut) const;
    // Three indices per triangle, each triangle's second and third corner swapped.
    void GetIndices(std::vector<uint32_t>& vOut) const;
    // The points on the convex hull, in point order and in scaled coordinates, z = 0.
    void GetHullPoints(std::vector<EyeVec3>& vOut) const;

    // Masks are nWidth x nHeight bits in 32-bit words: pixel (column j, row i) is bit
    // i * nWidth + j counted from the lowest bit of word 0. Bits beyond the end of the array count
    // as clear.
    //
    // Deletes every triangle that does not touch the mask (TriangleTouchesMask). A width or height
    // of 0 does nothing.
    void RemoveTriangles(const std::vector<uint32_t>& vMask, int32_t nWidth, int32_t nHeight,
                         bool bRequireInside);
    // A pixel touches the triangle when its centre lies inside it or less than half a pixel from it.
    // bRequireInside false: true when some set pixel of the triangle's pixel box touches it.
    // bRequireInside true: false when some clear pixel of the box touches it.
    bool TriangleTouchesMask(const STriangle2D& sTriangle, const std::vector<uint32_t>& vMask, int32_t nWidth,
                             int32_t nHeight, bool bRequireInside) const;

    // Inserts up to nPoints points, biggest triangles first, re-triangulating after each pass; then,
    // with bUniform, replaces the points by the corners of a uniform grid over the cells they
    // occupy. nPoints below 0 runs only the grid resampling; 0 does nothing.
    void Refine(int32_t nPoints, bool bUniform);

    // Circumcentre, squared circumradius, area key and insert point of one triangle.
    void ComputeTriangle(STriangle2D& sTriangle) const;

    // Empties the points and triangles and sets the input count to 0; the scales stay.
    void Clear();

    std::vector<EyeVec2> m_vPoints;
    std::vector<std::unique_ptr<STriangle2D>> m_lTriangles;
    float m_fScaleX;
    float m_fScaleY;
    // Number of points last given to SetPoints.
    int32_t m_nInputCount;

  private:
    void ComputeAllTriangles();
    void ResampleToGrid();
};
