#pragma once
#include <cstdint>
#include <vector>

// Delaunay triangulation of 2D points given as one array of doubles (x0, y0, x1, y1, ...).
//
// vTriangles receives three point indices per triangle, each triangle running clockwise (with y
// pointing up). vHalfEdges receives, per triangle corner e, the index of the opposite half-edge in
// the neighbouring triangle, or -1 where the edge lies on the convex hull. Half-edge e runs from
// corner e to corner 3 * (e / 3) + (e + 1) % 3 of the same triangle.
//
// Coincident points and points with a non-finite coordinate belong to no triangle. When no
// triangle can be formed (fewer than three distinct points, or all of them on one line) the answer
// is false and both arrays are empty; callers treat that as an empty result.
bool DelaunayTriangulate(const std::vector<double>& vCoords, std::vector<uint32_t>& vTriangles,
                         std::vector<int32_t>& vHalfEdges);
