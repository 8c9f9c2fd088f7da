#pragma once
// Reads an image file of any format FreeImage knows into a 32-bit image, top row first; a null image
// when the file does not open. pFormat, when given, receives the format the file's bytes show.
#include <FreeImage.h>
#include <QImage>
#include <string>

inline QImage ReadImageFileRgb32(const std::string& strPath, FREE_IMAGE_FORMAT* pFormat = nullptr)
{
    const FREE_IMAGE_FORMAT eFormat = FreeImage_GetFileType(strPath.c_str(), 0);
    if (pFormat != nullptr)
        *pFormat = eFormat;
    if (eFormat == FIF_UNKNOWN)
        return QImage();
    FIBITMAP* pImage = FreeImage_Load(eFormat, strPath.c_str(), 0);
    if (pImage == nullptr)
        return QImage();
    FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pImage);
    FreeImage_Unload(pImage);
    const int w = int(FreeImage_GetWidth(p32)), h = int(FreeImage_GetHeight(p32));
    QImage cImage(w, h, QImage::Format_RGB32);
    FreeImage_ConvertToRawBits(cImage.bits(), p32, cImage.bytesPerLine(), 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    FreeImage_Unload(p32);
    return cImage;
}
