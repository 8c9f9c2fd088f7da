#pragma once
// The one pixel budget of every image the program reads from a file or resamples. A header of a few
// hundred bytes can claim millions of pixels on a side; a reader that believed it would ask for
// gigabytes, or (a damaged OpenEXR header) read on past the end of the file for good. Sizes are read
// from the header first, within the file's length, and checked here before anything is decoded.

#include <FreeImage.h>

#include <cstdint>
#include <string>

// The most pixels an image may have: 8192 x 8192.
constexpr int64_t c_nMaxImagePixels = int64_t(8192) * 8192;

// Whether an image of this size may be decoded or made; when not, a message names what (a file name
// or an operation) and the size.
bool ImageFitsPixelBudget(int64_t nWidth, int64_t nHeight, const std::string& strWhat);

// Reads the image's width and height from its header without decoding any pixel: DDS, OpenEXR (every
// part), GIF, WBMP and SGI headers are read here, within the file's length; other formats through
// FreeImage's header-only load. False, with a message, when the header is damaged (an OpenEXR header
// that does not end inside the file, or a tile layout the file cannot hold), the size is beyond the
// budget, or the format's size cannot be read without decoding; true when the size is within it.
bool CheckImageFileSize(const char* szFileName, FREE_IMAGE_FORMAT eFormat);

// FreeImage_Load after CheckImageFileSize; null when the check or the load fails.
FIBITMAP* LoadImageWithinBudget(const char* szFileName, FREE_IMAGE_FORMAT eFormat, int nFlags);

// FreeImage_GetFIFFromFilename, one caller at a time: FreeImage splits each format's extension list
// with strtok, whose place in the string all threads share, so two threads asking at once walk each
// other's copies, freed or not, and may get the wrong format. Every format-from-name question of the
// program and its tests goes through here (the lock keeps those apart; a library that calls strtok
// itself, as Mesa does for its extension-override variables when they are set, is not covered).
FREE_IMAGE_FORMAT ImageFormatFromFileName(const char* szFileName);

// The file's format from its first bytes, else from its name; FIF_UNKNOWN when neither tells it or
// FreeImage cannot read it. File names are UTF-8, which FreeImage's byte-string functions hand to the
// file system as is.
FREE_IMAGE_FORMAT ReadableImageFormat(const char* szFileName);

// Reads an image file the way every viewer of the program does: its readable format, icons with
// their alpha made, JPEGs decoded accurately and turned by their EXIF orientation, within the pixel
// budget. Null when the format is unknown or unreadable, or the check or the load fails.
FIBITMAP* LoadImageFileWithinBudget(const char* szFileName);
