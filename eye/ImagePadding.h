#pragma once
#include <cstdint>
#include <vector>

class QImage;
struct FIBITMAP;

// Edge padding ("Streak colors"): colours rendered against a background are divided by their coverage
// and every uncovered pixel takes the colour of its nearest covered pixel.
//
// The coverage image is 32 bits per pixel (Format_RGB32 or ARGB32); a pixel's coverage is its second
// byte (green), covered means above 64. Its rows line up with the padded bitmap's scan lines (row y of
// the one is scan line y of the other).

// For every pixel, three integers at 3 * (y * width + x): the column and row of its nearest covered
// pixel and the squared distance to it; a pixel with no covered pixel anywhere names itself with the
// distance 2147483647. The search is sixteen sweeps of an eight-neighbour propagation (close to the
// exact nearest pixel, not always it); on equal distances the pixel met first in the sweep order wins.
// The sweeps run on one thread, so the table does not depend on the number of threads.
void ComputeNearestCoveredPixels(const QImage& cCoverage, std::vector<int32_t>& vTable);

// Un-premultiplies the first three channels of every pixel with some coverage, then gives every pixel
// all the bytes of its nearest covered pixel. The bitmap is 24- or 32-bit FIT_BITMAP, FIT_RGB16 or
// FIT_RGBA16 (half floats); its size must equal the coverage image's, and the table must come from
// ComputeNearestCoveredPixels on that image. A mismatch changes nothing and returns false.
bool PadImageEdges(FIBITMAP* pBitmap, const QImage& cCoverage, const std::vector<int32_t>& vTable);
