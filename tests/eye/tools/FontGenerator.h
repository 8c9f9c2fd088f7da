#pragma once
#include <QByteArray>
#include <QString>

// Renders a TrueType font into the bitmap font file that texture text reads: header (magic 6666,
// texture width, height, glyph cell height), 256 glyph records, then the coverage texture.
// Printable ASCII (32 to 126) is present; every other byte value is absent.
//
// The file app_data/verdana_large.fnt is made from DejaVu Sans by this generator. To write it
// again:  build/bin/test_eye --gtest_also_run_disabled_tests --gtest_filter='FontGenerator*Write*'
namespace FontGenerator
{
constexpr int c_nTextureWidth = 512;
constexpr int c_nTextureHeight = 512;
constexpr int c_nCellHeight = 64; // font height F of the file
constexpr int c_nPixelSize = 50;  // glyphs fit with the baseline 0.19 F above the cell bottom
constexpr int c_nBaseline = 52;   // from the cell top

QString DefaultFontPath();
// The whole font file; empty when the font cannot be read or the glyphs do not fit.
QByteArray Generate(const QString& strTrueTypePath);
} // namespace FontGenerator
