#pragma once
// The light's image-based-lighting environment: an HDRI picture turned into one 128 x 1024 float RGB
// image of eight equirectangular blocks of 128 x 128 (block 0 the picture itself, block k = 1 to 7 the
// environment prefiltered for roughness k / 7), and the separable blur the build and the photo
// renderer share. No OpenGL here: the light uploads the result.

#include "eye/EyeMath.h"

#include <string>
#include <vector>

// Edge of one block, and the number of blocks stacked in the environment image.
inline constexpr int c_nEnvironmentSide = 128;
inline constexpr int c_nEnvironmentBlocks = 8;

// Blurs a float RGB image (12 bytes a texel, rows nPitch bytes apart) in place with a Gaussian of the
// width, horizontally then vertically; beyond an edge the image wraps or repeats its edge texel.
// Nothing happens for a width below 1e-5.
void GaussianBlur(float fWidth, float* pPixels, int nWidth, int nHeight, int nPitch, bool bWrapX,
                  bool bWrapY);

// The GGX half vector for the 2D sample point, roughness and unit normal.
EyeVec3 ImportanceSampleGGX(float fX1, float fX2, float fRoughness, const EyeVec3& vNormal);

// The picture as float RGB, rows from the bottom: the file as named, else inside the folder (empty for
// none). Pictures that are not hdr or exr are linearised from sRGB; every channel is clamped to
// 0..65000. False when neither name loads.
bool LoadEnvironmentPicture(const std::string& strFile, const std::string& strFolder,
                            std::vector<float>& vRgb, int& rnWidth, int& rnHeight);

// Where the prefilter reads a direction of latitude fLatitude and longitude fLongitude (radians) at a
// roughness level (0 to 7, fractions blend towards the next block): the column (longitude +pi is
// the column of -pi) and the two rows of the stack, both inside the stack's blocks.
int EnvironmentColumn(float fLongitude);
void EnvironmentRows(float fLatitude, float fLevel, int& rnRow0, int& rnRow1, float& rfBlend);

// The 128 x 1024 environment image (float RGB, block 0 first) of a float RGB picture.
std::vector<float> BuildEnvironmentImage(const std::vector<float>& vRgb, int nWidth, int nHeight);
