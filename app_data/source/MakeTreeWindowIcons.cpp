// Writes the pictures of the tree window's ribbon buttons and menu entries into a folder (normally
// "app_data/Tree Window ToolBar"), so that they can be made again from the painting code at any time:
//   grovix_make_tree_window_icons <folder>

#include "render/TreeWindowIcons.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_tree_window_icons <folder>\n");
        return 2;
    }
    int nArgs = 1;
    QGuiApplication cApp(nArgs, argv);
    std::vector<std::string> vWritten;
    const int nFailures = WriteTreeWindowIcons(argv[1], &vWritten);
    for (const std::string& strFile : vWritten)
        std::printf("%s\n", strFile.c_str());
    if (nFailures != 0)
        std::fprintf(stderr, "%d picture(s) could not be written into %s\n", nFailures, argv[1]);
    return nFailures == 0 ? 0 : 1;
}
