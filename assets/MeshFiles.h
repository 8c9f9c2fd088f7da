#pragma once
// Readers of the mesh files a mesh asset's levels name: Wavefront OBJ, raw XML and the numbers they
// share. Each reader appends to one level and prints nothing; the mesh loader judges the result by the
// level's contents.

#include <cstddef>
#include <string>

class EyeTextScanner;
struct SMeshData;

// The mesh files' own decimal reader, independent of the C library's locale: leading blanks, tabs and
// line ends are skipped, then an optional sign, digits, an optional "." with fraction digits and an
// optional exponent ("E" or "e", optional sign, digits; with bBlanksAfterExponent blanks after the "E"
// are skipped). Built in single precision. Reading stops at the first other character; rpText is left
// there. No digits at all read as 0.
float ReadMeshNumber(const char*& rpText, bool bBlanksAfterExponent = false);

// Reads positions, normals, texture coordinates, faces and groups of an OBJ file from a scanner opened
// on it (numbers as reals, blanks separating, quoted tokens accepted) into the level: equal corners
// share one vertex, four-sided faces become quads and other polygons triangle fans; the level's file
// name selects one group after its "#". A file with no positions or faces, a keyword with a byte outside
// printable ASCII, or a face naming a position the file does not have leaves the level unchanged.
void ReadObjMesh(EyeTextScanner& rScanner, SMeshData& rLevel);

// Reads the objects of a raw XML file (root "GrovixRaw") named by the level's file name into the level:
// with a selector after "#", the named object and the objects whose parents were taken. Counts are
// checked against the lists present and indices against the points and vertices before anything is
// allocated or written; an object whose data does not agree is skipped as a whole.
void ReadRawXmlMesh(SMeshData& rLevel);

// Number lists of raw XML files: up to nCount values from the text written with a byte stride into
// pOut; the number of values read. Floats by ReadMeshNumber (blanks after the exponent skipped);
// integers as an optional "-" and digits, one character after them consumed as the separator.
size_t ParseFloatList(const char* szText, void* pOut, size_t nStride, size_t nCount);
size_t ParseIntList(const char* szText, void* pOut, size_t nStride, size_t nCount);
