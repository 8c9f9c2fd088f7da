#pragma once
// The mesh converter kind's icon in the generation editor, painted from code so that the image in the
// application's data folder can be made again at any time (grovix_make_icons writes it): a white glyph on
// a transparent square, which the editor tints with the generator's icon colour, of a scanned trunk whose
// middle piece, between its two region dots, turns into an even, tiling one.

#include <QImage>

// File name inside the application's data folder ("app_data").
constexpr const char* c_szConversionIconFile = "generator_conversion-tools.tga";
// The picture, 64 pixels square, ARGB with straight alpha.
constexpr int c_nConversionIconSize = 64;
QImage PaintConversionIcon();
