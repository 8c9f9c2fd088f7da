#pragma once
// The cage kind's icon in the generation editor, painted from code so that the image in the
// application's data folder can be made again at any time (grovix_make_icons writes it): a white glyph
// on a transparent square, which the editor tints with the generator's icon colour, of a coarse control
// lattice with its points and the smooth surface it refines into.

#include <QImage>

// File name inside the application's data folder ("app_data").
constexpr const char* c_szCageIconFile = "generator_cage.tga";
// The picture, 64 pixels square, ARGB with straight alpha.
constexpr int c_nCageIconSize = 64;
QImage PaintCageIcon();
