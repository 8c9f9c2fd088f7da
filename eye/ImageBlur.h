#pragma once
#include <vector>

// In-place blurs of images of three 32-bit floats per pixel (rows nRowStride bytes apart). Both are
// separable: every row is filtered, then every column, each line by one OpenMP thread. The borders
// either wrap (the image repeats) or clamp (the edge pixel repeats), per axis.

// Moving average over nWidth pixels (an even width is raised by one; below 2 nothing happens). The
// radius is kept below both image sides: a wider kernel is narrowed to 2 * (smaller side - 1) + 1.
void BoxBlur(int nWidth, void* pData, int nImageWidth, int nImageHeight, int nRowStride, bool bWrapX,
             bool bWrapY);

// Sampled Gaussian of sigma fSize / 2 (below 0.00001 nothing happens); the kernel stops where the
// weights fall under e^-10 and never reaches past the smaller image side.
void GaussianBlurImage(float fSize, void* pData, int nImageWidth, int nImageHeight, int nRowStride,
                       bool bWrapX, bool bWrapY);

// The normalised half kernel w_0 .. w_(n-1) GaussianBlurImage uses for an image of the given sides.
std::vector<float> GaussianBlurWeights(float fSize, int nImageWidth, int nImageHeight);
