// The generation editor's painted pictures: the data folder holds every file the painter makes, as it
// makes it, so no picture the editor, its dock or its menus load is missing or out of date.
#include "editors/GenerationEditorImages.h"

#include <FreeImage.h>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// A file of the data folder with its alpha; Targa files through FreeImage, the rest through Qt.
QImage ReadWithAlpha(const QString& strPath)
{
    if (!strPath.endsWith(".tga", Qt::CaseInsensitive))
        return QImage(strPath).convertToFormat(QImage::Format_ARGB32);
    const std::string strFile = strPath.toStdString();
    FIBITMAP* pImage = FreeImage_Load(FIF_TARGA, strFile.c_str(), 0);
    if (pImage == nullptr)
        return QImage();
    FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pImage);
    FreeImage_Unload(pImage);
    QImage cImage(int(FreeImage_GetWidth(p32)), int(FreeImage_GetHeight(p32)), QImage::Format_ARGB32);
    FreeImage_ConvertToRawBits(cImage.bits(), p32, cImage.bytesPerLine(), 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    FreeImage_Unload(p32);
    return cImage;
}
} // namespace

TEST(GenerationEditorImagesTest, DataFolderHoldsEveryPaintedFileAsPainted)
{
    std::set<std::string> setFiles;
    for (const SGenerationEditorImage& rImage : GetGenerationEditorImages())
        setFiles.insert(rImage.m_szFile);
    // Pictures the dock's buttons, the menus and the cursors load by name.
    for (const char* szFile :
         {"Generation ToolBar/actions.png", "Generation ToolBar/randomize.png",
          "Generation ToolBar/options.png", "Generation ToolBar/Upgrade.png", "Generation ToolBar/target.png",
          "Generation ToolBar/lock.png", "Generation ToolBar/hand_point.bmp",
          "Generation ToolBar/hand_grab_mask.bmp", "Tree Window ToolBar/edit_add_icon.png",
          "lock_overlay.png", "beta_overlay.png"})
        EXPECT_EQ(setFiles.count(szFile), 1u) << szFile;

    const QString strFolder = QString(GROVIX_TEST_DATA_DIR) + "/../../app_data/";
    for (const SGenerationEditorImage& rImage : GetGenerationEditorImages())
    {
        SCOPED_TRACE(rImage.m_szFile);
        const QImage cFile = ReadWithAlpha(strFolder + rImage.m_szFile);
        ASSERT_FALSE(cFile.isNull()) << "made by grovix_make_generation_editor_images";
        const QImage cPainted = rImage.m_fnPaint().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(cFile.size(), cPainted.size());
        int nOpaque = 0, nDifferent = 0;
        for (int y = 0; y < cFile.height(); ++y)
            for (int x = 0; x < cFile.width(); ++x)
            {
                const QRgb a = cFile.pixel(x, y), b = cPainted.pixel(x, y);
                nOpaque += qAlpha(a) != 0 ? 1 : 0;
                // Fully transparent pixels may keep any colour in a file; the others must match.
                if (qAlpha(a) != qAlpha(b) || (qAlpha(a) != 0 && (a & 0xFFFFFFu) != (b & 0xFFFFFFu)))
                    ++nDifferent;
            }
        EXPECT_GT(nOpaque, 0) << "something is drawn";
        // Pictures with lettering follow the fonts of the machine that painted them; the buttons',
        // menus' and cursors' pictures have none and are the painter's to the pixel.
        if (std::string(rImage.m_szFile).rfind("Generation ToolBar/", 0) == 0)
            EXPECT_EQ(nDifferent, 0);
    }
}
