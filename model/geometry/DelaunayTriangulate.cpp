// The only source file that includes CGAL: its headers are heavy, so they stay here.
#include "model/geometry/DelaunayTriangulate.h"

// Exact predicates fall back on CGAL's own multi-precision numbers instead of GMP, so the library
// needs no extra link dependency; the fallback only runs for nearly degenerate configurations.
#define CGAL_NO_GMP 1

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>

namespace
{
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<uint32_t, Kernel>;
using FaceBase = CGAL::Triangulation_face_base_with_info_2<int32_t, Kernel>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;
using Point = Kernel::Point_2;

// CGAL's faces run counter-clockwise; the output runs clockwise, so output corner e holds CGAL
// vertex k_anCorner[e]. Output half-edge e lies opposite CGAL vertex k_anOpposite[e] (the mapping
// is its own inverse).
constexpr int k_anCorner[3] = {0, 2, 1};
constexpr int k_anOpposite[3] = {1, 0, 2};
} // namespace

bool DelaunayTriangulate(const std::vector<double>& vCoords, std::vector<uint32_t>& vTriangles,
                         std::vector<int32_t>& vHalfEdges)
{
    vTriangles.clear();
    vHalfEdges.clear();

    const size_t nCount = vCoords.size() / 2;
    std::vector<std::pair<Point, uint32_t>> vPoints;
    vPoints.reserve(nCount);
    for (size_t i = 0; i < nCount; i++)
    {
        const double x = vCoords[2 * i], y = vCoords[2 * i + 1];
        if (std::isfinite(x) && std::isfinite(y))
            vPoints.emplace_back(Point(x, y), static_cast<uint32_t>(i));
    }
    // Of coincident points the first one in the list keeps the vertex: callers mark a point as left
    // out by giving it the place of an earlier one (the branch's deleted vertices copy point 0).
    std::stable_sort(vPoints.begin(), vPoints.end(),
                     [](const std::pair<Point, uint32_t>& a, const std::pair<Point, uint32_t>& b)
                     {
                         if (a.first.x() != b.first.x())
                             return a.first.x() < b.first.x();
                         if (a.first.y() != b.first.y())
                             return a.first.y() < b.first.y();
                         return a.second < b.second;
                     });
    vPoints.erase(std::unique(vPoints.begin(), vPoints.end(),
                              [](const std::pair<Point, uint32_t>& a, const std::pair<Point, uint32_t>& b)
                              { return a.first == b.first; }),
                  vPoints.end());
    if (vPoints.size() < 3)
        return false;

    // CGAL inserts the range in spatially sorted order, shuffled by a generator of its own with a
    // fixed seed, so the same points always give the same triangles.
    Delaunay cTriangulation;
    cTriangulation.insert(vPoints.begin(), vPoints.end());
    if (cTriangulation.dimension() < 2)
        return false;

    int32_t nFace = 0;
    for (auto hFace : cTriangulation.finite_face_handles())
        hFace->info() = nFace++;

    vTriangles.reserve(static_cast<size_t>(nFace) * 3);
    vHalfEdges.reserve(static_cast<size_t>(nFace) * 3);
    for (auto hFace : cTriangulation.finite_face_handles())
    {
        for (int e = 0; e < 3; e++)
            vTriangles.push_back(hFace->vertex(k_anCorner[e])->info());
        for (int e = 0; e < 3; e++)
        {
            const Delaunay::Face_handle hNeighbour = hFace->neighbor(k_anOpposite[e]);
            if (cTriangulation.is_infinite(hNeighbour))
            {
                vHalfEdges.push_back(-1);
                continue;
            }
            const int nOpposite = hNeighbour->index(hFace);
            vHalfEdges.push_back(hNeighbour->info() * 3 + k_anOpposite[nOpposite]);
        }
    }
    return true;
}
