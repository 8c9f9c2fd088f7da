#pragma once
// The images the tree window's gauges and wind and the height ruler's figures are drawn with, painted
// from code so that the files of the application's data folder can be made again at any time.

#include <QImage>

#include <functional>
#include <string>
#include <vector>

// The gauge handle: a rounded body pointing left (white, shaded towards the bottom, with grip lines),
// or its outline alone.
QImage PaintGaugeHandle(bool bOutline);
// A smooth tiling noise tile from a fixed seed, four independent channels.
QImage PaintWindNoise();
// The height ruler's scale figure, standing on the bottom edge: a person, or a small animal.
QImage PaintHeightFigure(bool bSmall);

// One file of the data folder and the painter of its image.
struct SWindowImage
{
    const char* m_szFile;
    std::function<QImage()> m_fnPaint;
};
const std::vector<SWindowImage>& GetWindowImages();
// Writes every image into the folder as a Targa file; answers the number that could not be written
// and lists the written files.
int WriteWindowImages(const std::string& strFolder, std::vector<std::string>* pvWritten);
