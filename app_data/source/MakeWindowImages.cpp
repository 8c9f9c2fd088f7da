// Writes the tree window's painted images (the gauge handle and its outline, the wind noise tile and
// the height ruler's two figures) into the application's data folder, so that they can be made again
// from the painting code at any time:
//   grovix_make_window_images <app_data folder>

#include "render/WindowImages.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_window_images <app_data folder>\n");
        return 2;
    }
    std::vector<std::string> vWritten;
    const int nFailures = WriteWindowImages(argv[1], &vWritten);
    for (const std::string& strFile : vWritten)
        std::printf("%s\n", strFile.c_str());
    if (nFailures != 0)
        std::fprintf(stderr, "%d image(s) could not be written into %s\n", nFailures, argv[1]);
    return nFailures == 0 ? 0 : 1;
}
