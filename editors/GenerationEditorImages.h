#pragma once
// The generation editor's images (icon parts, badges, scene icons, the ground strip, the ribbon
// buttons' icons and the two hand cursors), painted from code so that the files of the application's
// data folder can be made again at any time (grovix_make_generation_editor_images writes them).
// Images the editor tints are white glyphs on transparent pixels; the message badges carry their
// own colours.

#include <QImage>

#include <functional>
#include <string>
#include <vector>

// One file (relative to the data folder "app_data") and the painter of its image.
struct SGenerationEditorImage
{
    const char* m_szFile;
    std::function<QImage()> m_fnPaint;
};
const std::vector<SGenerationEditorImage>& GetGenerationEditorImages();

// A hand cursor, 32 x 32 pixels, hot spot (5, 0): bGrab the closed grabbing hand, else the pointing
// hand. bMask: the cursor's mask (every pixel of the hand set) instead of its image (the outline set).
QImage PaintHandCursor(bool bGrab, bool bMask);

// Writes every image into the folder (".tga" as Targa, others in the format of their extension),
// making sub-folders as needed; answers the number that could not be written and lists the written
// files.
int WriteGenerationEditorImages(const std::string& strFolder, std::vector<std::string>* pvWritten);
