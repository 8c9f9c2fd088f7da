#pragma once
// The stitch's pictures, painted from code so that the images in the application's data folder can be made
// again at any time (grovix_make_icons writes them): the kind icon of the generation editor (a white glyph
// the editor tints, with a variant for stitches made in place) and the four status icons the viewport shows
// on a stitch (a green tick where it fits its parent, a red cross where it does not; the node editing pair
// ringed).

#include <QImage>

#include <vector>

struct SStitchIcon
{
    // File name inside the application's data folder ("app_data").
    const char* m_szFile;
    // 0 kind icon, 1 kind icon in place, 2 good, 3 bad, 4 good in node editing, 5 bad in node editing.
    int m_nPicture;
};

const std::vector<SStitchIcon>& GetStitchIcons();

// The picture, 64 pixels square, ARGB.
constexpr int c_nStitchIconSize = 64;
QImage PaintStitchIcon(int nPicture);
