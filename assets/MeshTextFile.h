#pragma once
// The program's plain-text mesh file (".gxh"): the triangle count on the first line, then one line per
// triangle corner with 13 numbers (position, normal, texture coordinates, second texture coordinates,
// colour). Scene objects keep their display models in it.

#include <cstdint>
#include <string>

class CAssets;
class EyeTextScanner;
struct SMeshData;
struct SMeshInfo;

// Reads the triangles from a scanner opened on the file (numbers as reals, blanks separating, quoted
// tokens accepted) into the level: equal corners share one vertex, normals are normalised, the
// original extents grow by every position. A count below 1 leaves the level unchanged; a corner line
// missing one of its first eight numbers is reported and used with the missing ones at 0.
void ReadMeshTextFile(EyeTextScanner& rScanner, SMeshData& rLevel);

// Compiles the triangles of a text mesh file into a new GL display list (normal, texture coordinates
// and position per corner) and returns its name. A file that cannot be read gives a display list name
// with nothing compiled and the error "Failed to load model". GL context current.
uint32_t LoadModelDisplayList(const std::string& strPath);

// Writes level nLevel of a mesh asset at its size before unitizing: a text mesh file when the path's
// extension is "gxh" (in any case), else a Wavefront OBJ file, with quads when the library's model
// asks for quads. Numbers in the "C" notation whatever the locale. An empty path writes nothing; a
// file that cannot be opened gives "<error> Could not save file [...]" and false.
bool WriteMeshAssetFile(const CAssets* pAssets, const SMeshInfo& rMesh, int nLevel,
                        const std::string& strPath);
