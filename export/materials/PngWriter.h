#pragma once
// PNG files of the textures an export writes, with the bytes the image library's PNG save at its
// fastest compression gives them (the files stay what they have always been), made faster: each row's
// filter is chosen side by side, and the whole image is compressed in one pass.
//
// The library writes a signature, IHDR, pHYs (the bitmap's dots per metre), the compressed rows in
// IDAT chunks of 8192 bytes and IEND. Each row gets the filter whose bytes, read as signed, sum to
// the least absolute value (the first of the smallest, in the order None, Sub, Up, Average, Paeth),
// from all five filters for grey images and from None, Sub and Paeth for colour ones (an image one
// pixel wide leaves out those that look left, one row high those that look up); the rows are
// compressed at zlib level 1 with the filtered strategy and a 32 KB window, while a thread of their own
// filters the rows ahead.

#include <FreeImage.h>

#include <string>

enum class EPngWrite
{
    eWritten,
    // The file could not be created or written completely (what was written is removed).
    eFailed,
    // A bitmap this writer does not make the library's bytes for: 16-bit, 32-bit or palette images,
    // or ones with a colour profile, background colour, transparency, metadata or no resolution, and
    // images whose filtered rows fit in 16 KB (the library shrinks the compression window for them).
    // The caller saves it with the library.
    eNotHandled,
};

// Writes an 8-bit grey (a grey ramp palette) or 24-bit bitmap to the file.
EPngWrite WriteTexturePng(FIBITMAP* pBitmap, const std::string& strPath);
