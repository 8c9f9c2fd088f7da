// The painted pictures of the tree window's ribbon and menus: every name the folder needs has a
// picture with something on it, the force pictures are light glyphs a menu can tint, and the files
// in the data folder are the ones the painter makes.

#include "render/TreeWindowIcons.h"

#include <QColor>
#include <QImage>

#include <set>
#include <string>

namespace
{
int CountOpaque(const QImage& cImage, bool* pbAllLight)
{
    int n = 0;
    for (int y = 0; y < cImage.height(); ++y)
        for (int x = 0; x < cImage.width(); ++x)
        {
            const QColor c = cImage.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            ++n;
            if (pbAllLight != nullptr && c.lightness() < 150)
                *pbAllLight = false;
        }
    return n;
}
} // namespace

TEST(TreeWindowIconsTest, EveryNamePaintsAPictureAndForceGlyphsAreLight)
{
    const std::vector<std::string>& vNames = GetTreeWindowIconNames();
    const std::set<std::string> cNames(vNames.begin(), vNames.end());
    EXPECT_EQ(cNames.size(), vNames.size()) << "no name twice";
    // The files the toolbar, the menus and the gizmo button ask for.
    for (const char* sz :
         {"render_icon.png", "show_icon.png", "edit_season_icon.png", "translate.png", "rotate.png",
          "scale.png", "selection_only.png", "arrow_left.png", "arrow_right.png", "big_checked.png",
          "camera_ortho.png", "collision_capsule.png", "generator.png", "force-knockout.png"})
        EXPECT_EQ(cNames.count(sz), 1u) << sz;
    for (const std::string& strName : vNames)
    {
        SCOPED_TRACE(strName);
        const QImage cImage = PaintTreeWindowIcon(strName);
        ASSERT_FALSE(cImage.isNull());
        EXPECT_EQ(cImage.size(), QSize(32, 32));
        bool bAllLight = true;
        const int nOpaque = CountOpaque(cImage, &bAllLight);
        EXPECT_GT(nOpaque, 30) << "something is drawn";
        EXPECT_LT(nOpaque, 32 * 32) << "the corners stay transparent";
        if (strName.rfind("force-", 0) == 0)
        {
            EXPECT_TRUE(bAllLight) << "a tint keeps the glyph's shape only when it is light";
        }
    }
    EXPECT_TRUE(PaintTreeWindowIcon("no_such_icon.png").isNull());
}

TEST(TreeWindowIconsTest, DataFolderHoldsThePaintedFiles)
{
    const std::string strFolder = std::string(GROVIX_TEST_DATA_DIR) + "/../../app_data/Tree Window ToolBar/";
    for (const std::string& strName : GetTreeWindowIconNames())
    {
        SCOPED_TRACE(strName);
        const QImage cFile(QString::fromStdString(strFolder + strName));
        ASSERT_FALSE(cFile.isNull()) << "made by grovix_make_tree_window_icons";
        EXPECT_EQ(cFile.convertToFormat(QImage::Format_ARGB32), PaintTreeWindowIcon(strName));
    }
}
