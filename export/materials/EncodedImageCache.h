#pragma once
// Encoded image files of earlier exports, kept by the bitmap they were encoded from. Exports write the
// same textures again and again (a tree's maps do not change between two exports of its shape), and
// encoding is most of a small export's work: an image whose bitmap, format and flags match an earlier
// one is copied from that one's file instead, byte for byte what the encoder wrote.
//
// The folder is "grovix/encoded-images" in the user's cache folder; the environment variable
// GROVIX_IMAGE_CACHE names another folder, or turns the cache off when it is empty.

#include <FreeImage.h>

#include <string>

// Writes the bitmap to strPath as FreeImage_Save (eFormat, bitmap, strPath, nFlags) does; true when the
// file was written. Bitmaps with metadata, a colour profile or a thumbnail are always encoded.
bool SaveImageThroughCache(FREE_IMAGE_FORMAT eFormat, FIBITMAP* pBitmap, const std::string& strPath,
                           int nFlags);

// The cache folder of this process; empty when the cache is off.
std::string EncodedImageCacheFolder();
// Another folder for the rest of the process (empty: off); not while an export writes textures.
void SetEncodedImageCacheFolder(const std::string& strFolder);
