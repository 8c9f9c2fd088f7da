#pragma once
// SaveTextureImage: every texture an export writes goes through here. DDS is block-compressed with
// NVIDIA Texture Tools (DXT5 with alpha, else DXT1) over a mipmap chain built here; "gnf" targets are
// a DDS file converted by the console SDK's tool when its folder is set; every other extension is
// written by FreeImage with fixed flags per format.

#include <FreeImage.h>

#include <string>

struct SExportTextureMap;

// Mipmap modes: 0 plain, 1 the alpha channel is opacity, 2 the colour channels are a normal map.
// True when the image was written; the record then holds the file written, its format label and size.
// The bitmap stays the caller's.
bool SaveTextureImage(FIBITMAP* pBitmap, const std::string& strPath, int nMipmapMode,
                      SExportTextureMap& rRecord);
// The same, writing to strWritePath (a temporary file) in the format strPath's extension names; the
// record names strPath.
bool SaveTextureImageAs(FIBITMAP* pBitmap, const std::string& strPath, const std::string& strWritePath,
                        int nMipmapMode, SExportTextureMap& rRecord);

// One mipmap level: destination (32-bit, half the source's size) from the 32-bit source.
void DownsampleHalf(FIBITMAP* pSource, FIBITMAP* pDestination, int nMipmapMode);

// The text of the settings file beside 32-bit TIFF colour maps with opacity.
extern const char* const c_szTextureExportSettings;
