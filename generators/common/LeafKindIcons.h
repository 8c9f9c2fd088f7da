#pragma once
// The generation editor's icons of the leaf kinds and of the cap kind, painted from code so that the
// images in the application's data folder can be made again at any time (grovix_make_icons writes
// them). Each icon
// is a white glyph on a transparent square: the editor tints it with the generator's icon colour.

#include <QImage>

#include <functional>
#include <string>
#include <vector>

struct SLeafKindIcon
{
    // File name inside the application's data folder ("app_data").
    const char* m_szFile;
    // Glyph: 0 leaf mesh, 1 leaf, 2 batched leaves, 3 leaf card, 4 cap, 5 frond, 6 fin, 7 zone, 8 zone
    // with meshes.
    int m_nGlyph;
};

// Every painted kind icon, in the order of the glyph numbers.
const std::vector<SLeafKindIcon>& GetLeafKindIcons();

class QPainter;

// A transparent image of the size and format, painted by fnPaint with antialiasing on.
QImage PaintTransparentImage(int nWidth, int nHeight, QImage::Format eFormat,
                             const std::function<void(QPainter&)>& fnPaint);

// The icon of one glyph, c_nLeafKindIconSize pixels square, ARGB with straight alpha.
constexpr int c_nLeafKindIconSize = 64;
QImage PaintLeafKindIcon(int nGlyph);

// Writes the image as an uncompressed 32-bit Targa file (rows bottom first, blue, green, red,
// alpha). False when the image is empty or the file cannot be written completely.
bool WriteTargaImage(const QImage& cImage, const std::string& strFile);

// Writes vData (a file's header) and after it the image's pixels, four bytes each (blue, green, red, straight
// alpha), row by row from the top or, with bBottomRowFirst, from the bottom: the body of an uncompressed
// 32-bit Targa or DDS file. False when the file cannot be written completely.
bool WriteBgraImageFile(std::vector<unsigned char> vData, const QImage& cImage, bool bBottomRowFirst,
                        const std::string& strFile);
