#pragma once
#include <cstdint>

// Reader of DirectDraw Surface textures: block-compressed (DXT1, DXT3, DXT5) or uncompressed
// 8-bit data with its stored mip chain, uploaded to a new OpenGL 2D texture. Needs a current GL
// context. Both answer the GL texture name (left bound) or 0, with width and height of level 0.

// Reads the whole file and decodes it with EyeLoadDDS.
unsigned int EyeLoadDDSFile(const char* szFileName, int nMinFilter, int nMagFilter, uint16_t& usWidth,
                            uint16_t& usHeight, bool bFlip, bool* pDamaged = nullptr);

// Decodes DDS bytes held in memory. With bFlip every level is turned upside down before upload
// (DDS stores the top row first, OpenGL expects the bottom row first).
// *pDamaged, when given, tells whether the data was refused because it is shorter than its header
// describes (a message says so); formats the reader does not handle leave it false.
unsigned int EyeLoadDDS(const unsigned char* pBytes, int32_t nLength, int nMinFilter, int nMagFilter,
                        uint16_t& usWidth, uint16_t& usHeight, bool bFlip, bool* pDamaged = nullptr);
