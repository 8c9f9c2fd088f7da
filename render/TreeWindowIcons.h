#pragma once
// The pictures of the tree window's ribbon buttons and of its menus' force, camera and collision
// entries, painted from code so that the files of "app_data/Tree Window ToolBar/" can be made again at
// any time (grovix_make_tree_window_icons writes them). Force pictures are light glyphs on
// transparent pixels, so that a menu can tint them with a force's colour.

#include <QImage>

#include <string>
#include <vector>

// The file names of the folder this program paints, in a fixed order.
const std::vector<std::string>& GetTreeWindowIconNames();
// The picture of one file of the folder (a null image for a name the list does not have).
QImage PaintTreeWindowIcon(const std::string& strFile);
// Writes every picture into the folder as PNG, making it as needed; answers the number that could not
// be written and lists the written files.
int WriteTreeWindowIcons(const std::string& strFolder, std::vector<std::string>* pvWritten);
