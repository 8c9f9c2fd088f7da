#pragma once
// The pictures the region point helpers draw in the viewport, painted from code so that the images in the
// application's data folder can be made again at any time (grovix_make_icons writes them): a ringed "T" for
// the top point, a ringed "B" for the bottom point and a cross-hair for the custom blend point. Each is a
// white glyph with a dark rim on a faint dark disc, so that the helper's colour tints it and it reads over
// light and dark geometry alike.

#include <QImage>

#include <vector>

struct STopoHelperIcon
{
    // File name inside the application's data folder ("app_data").
    const char* m_szFile;
    // The point the picture marks: 0 top, 1 bottom, 2 the custom point.
    int m_nMark;
};

// The three pictures, in the order of the marks.
const std::vector<STopoHelperIcon>& GetTopoHelperIcons();

// The picture of a mark (any mark past 1 is the custom point's), c_nTopoHelperIconSize pixels square,
// ARGB with straight alpha.
constexpr int c_nTopoHelperIconSize = 64;
QImage PaintTopoHelperIcon(int nMark);
