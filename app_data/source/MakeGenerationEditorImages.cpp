// Writes the generation editor's painted images (icon parts, badges, scene icons, the ground strip,
// the ribbon buttons' icons and the hand cursors) into the application's data folder, so that they
// can be made again from the painting code at any time:
//   grovix_make_generation_editor_images <app_data folder>

#include "editors/GenerationEditorImages.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_generation_editor_images <app_data folder>\n");
        return 2;
    }
    // Text glyphs are painted with the platform's fonts.
    int nArgs = 1;
    QGuiApplication cApp(nArgs, argv);
    std::vector<std::string> vWritten;
    const int nFailures = WriteGenerationEditorImages(argv[1], &vWritten);
    for (const std::string& strFile : vWritten)
        std::printf("%s\n", strFile.c_str());
    if (nFailures != 0)
        std::fprintf(stderr, "%d image(s) could not be written into %s\n", nFailures, argv[1]);
    return nFailures == 0 ? 0 : 1;
}
