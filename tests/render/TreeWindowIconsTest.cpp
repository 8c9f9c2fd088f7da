// The painted pictures of the tree window's ribbon and menus: every name the folder needs has a
// picture with something on it, the force pictures are light glyphs a menu can tint, the files in
// the data folder are the ones the painter makes, and the menu entries of force kinds read on light
// and dark menus alike.

#include "render/TreeWindow.h"
#include "render/TreeWindowIcons.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QPixmap>

#include <cstdlib>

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

// Menu entries of force kinds: without a tint the glyph takes the menus' text colour, so it stands out
// from a light menu as from a dark one; with a tint it takes the tint whatever the menu's colours.
TEST(TreeWindowIconsTest, ForceEntriesReadOnLightAndDarkMenus)
{
    const QPalette cBefore = QApplication::palette("QMenu");
    QPalette cLight(QColor(240, 240, 240));
    cLight.setColor(QPalette::WindowText, QColor(20, 20, 20));
    QPalette cDark(QColor(45, 45, 48));
    cDark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    struct SMenuLook
    {
        const char* m_szName;
        const QPalette* m_pPalette;
    };
    for (const SMenuLook& rLook : {SMenuLook{"light", &cLight}, SMenuLook{"dark", &cDark}})
    {
        SCOPED_TRACE(rLook.m_szName);
        QApplication::setPalette(*rLook.m_pPalette, "QMenu");
        const int nBackground = rLook.m_pPalette->color(QPalette::Window).lightness();
        QMenu cMenu;
        cMenu.setPalette(*rLook.m_pPalette);
        for (int nKind = 0; nKind <= 10; ++nKind)
        {
            SCOPED_TRACE(nKind);
            QAction* pAction = cMenu.addAction(QString("Kind %1").arg(nKind));
            CTreeWindow::SetForceActionIcon(pAction, nKind, 0);
            const QImage cPlain = pAction->icon().pixmap(32, 32).toImage();
            ASSERT_FALSE(cPlain.isNull()) << "the kind's picture is found";
            double fLightness = 0.0;
            int nOpaque = 0;
            for (int y = 0; y < cPlain.height(); ++y)
                for (int x = 0; x < cPlain.width(); ++x)
                {
                    const QColor c = cPlain.pixelColor(x, y);
                    if (c.alpha() < 128)
                        continue;
                    fLightness += c.lightness();
                    ++nOpaque;
                }
            ASSERT_GT(nOpaque, 30);
            EXPECT_GT(std::abs(fLightness / nOpaque - nBackground), 120.0) << "the glyph stands out from the menu";

            // Red in the low byte: pure red on any menu.
            QAction cTinted;
            CTreeWindow::SetForceActionIcon(&cTinted, nKind, 0xFF0000FFu);
            const QImage cRed = cTinted.icon().pixmap(32, 32).toImage();
            for (int y = 0; y < cRed.height(); ++y)
                for (int x = 0; x < cRed.width(); ++x)
                {
                    if (cRed.pixelColor(x, y).alpha() >= 128)
                    {
                        ASSERT_EQ(cRed.pixelColor(x, y).rgb(), QColor(255, 0, 0).rgb()) << x << "," << y;
                    }
                }
        }
        // With GROVIX_SCREENSHOT_DIR set, the menu as it shows, to look at.
        if (const char* szFolder = std::getenv("GROVIX_SCREENSHOT_DIR"))
        {
            cMenu.adjustSize();
            cMenu.grab().save(QString(szFolder) + "/force_menu_" + rLook.m_szName + ".png");
        }
    }
    QApplication::setPalette(cBefore, "QMenu");
}
