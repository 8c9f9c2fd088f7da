// The height ruler's layout beside a tree box, the ground disc's rim resolution and the lightmap
// preview's square.

#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"
#include "render/WindowImages.h"
#include "eye/EyeImage.h"
#include "platform/OpenGL.h"
#include "support/GLFramebufferTest.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <cmath>
#include <limits>

namespace
{
struct SRulerCase
{
    const char* m_szName;
    float m_fMaxX;
    float m_fHeight;
    float m_fSpacing;
    float m_fSizeIndicator;
    bool m_bSmallFigure;
    float m_fX;
    std::vector<float> m_vTicks;
    const char* m_szLabel;
};

TEST(ViewportAidsTest, HeightRulerStandsBesideTheTreeWithTicksBelowItsTop)
{
    const SRulerCase aCases[] = {
        // Shorter than 0.85 of the figure: the small animal, the ruler half as far out.
        {"five units", 0.0f, 5.0f, 1.0f, 6.0f, true, 0.0375f, {1.0f, 2.0f, 3.0f, 4.0f}, "5.00"},
        // A tick never stands at the top itself.
        {"eight units", 0.0f, 8.0f, 2.0f, 6.0f, false, 0.3f, {2.0f, 4.0f, 6.0f}, "8.00"},
        {"beside a wide crown", 3.5f, 12.25f, 5.0f, 6.0f, false, 3.5f + 5.0f * 0.15f, {5.0f, 10.0f}, "12.25"},
        {"above the figure", 0.0f, 5.2f, 10.0f, 6.0f, false, 1.5f, {}, "5.20"},
        {"no figure", 0.0f, 1.0f, 1.0f, 0.0f, false, 0.15f, {}, "1.00"},
        // A spacing of 0 has no ticks instead of an endless row of them.
        {"zero spacing", 0.0f, 3.0f, 0.0f, 6.0f, true, 0.0f, {}, "3.00"},
    };
    for (const SRulerCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const EyeBounds cTree(EyeVec3(-1.0f, -1.0f, 0.0f), EyeVec3(c.m_fMaxX, 1.0f, c.m_fHeight));
        const C3dDisplaySystem::SHeightRuler r =
            C3dDisplaySystem::LayoutHeightRuler(cTree, c.m_fSpacing, c.m_fSizeIndicator);
        EXPECT_FLOAT_EQ(r.m_fHeight, c.m_fHeight);
        EXPECT_EQ(r.m_bSmallFigure, c.m_bSmallFigure);
        EXPECT_NEAR(r.m_fX, c.m_fX, 1e-6f);
        EXPECT_NEAR(r.m_fTickEnd, c.m_fX + c.m_fSpacing * 0.075f, 1e-6f);
        ASSERT_EQ(r.m_vTicks.size(), c.m_vTicks.size());
        for (size_t i = 0; i < c.m_vTicks.size(); ++i)
            EXPECT_FLOAT_EQ(r.m_vTicks[i], c.m_vTicks[i]);
        EXPECT_EQ(r.m_strLabel, c.m_szLabel);
    }

    // A ruler far taller than its spacing stops adding ticks instead of drawing millions of lines.
    const EyeBounds cTall(EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(1.0f, 1.0f, 1.0e7f));
    const C3dDisplaySystem::SHeightRuler rTall = C3dDisplaySystem::LayoutHeightRuler(cTall, 1.0f, 6.0f);
    EXPECT_LE(rTall.m_vTicks.size(), 10000u);
    EXPECT_GT(rTall.m_vTicks.size(), 100u);
}

TEST(ViewportAidsTest, GroundRimHasTwentyToAThousandVertices)
{
    const float fInfinity = std::numeric_limits<float>::infinity();
    const struct
    {
        float m_fSize;
        int32_t m_nVertices;
    } aCases[] = {{0.0f, 20}, {3.9f, 20}, {4.0f, 20}, {10.0f, 50}, {10.39f, 51}, {199.9f, 999}, {200.0f, 1000},
                  {1.0e6f, 1000}, {fInfinity, 1000}, {-5.0f, 20}, {std::nanf(""), 20}};
    for (const auto& c : aCases)
        EXPECT_EQ(C3dDisplaySystem::GroundRimVertexCount(c.m_fSize), c.m_nVertices) << c.m_fSize;
}

TEST(ViewportAidsTest, LightmapPreviewSquareGrowsWithItsFraction)
{
    const struct
    {
        float W, H, v, fLow, fHigh;
    } aCases[] = {{800.0f, 600.0f, 0.3f, 18.0f, 0.37f * 0.97f * 600.0f},
                  {800.0f, 600.0f, 1.0f, 18.0f, 0.97f * 600.0f},
                  {300.0f, 900.0f, 0.0f, 9.0f, 0.1f * 0.97f * 300.0f},
                  // A fraction outside 0..1 (an old file) stays inside the window.
                  {300.0f, 900.0f, 4.0f, 9.0f, 0.97f * 300.0f}};
    for (const auto& c : aCases)
    {
        float fLow = -1.0f, fHigh = -1.0f;
        CTreeWindow::GetLightmapPreviewSquare(c.W, c.H, c.v, fLow, fHigh);
        EXPECT_NEAR(fLow, c.fLow, 1e-3f) << c.W << " x " << c.H << " at " << c.v;
        EXPECT_NEAR(fHigh, c.fHigh, 1e-3f) << c.W << " x " << c.H << " at " << c.v;
    }
}
} // namespace

// The pivot marker's lines: cyan while the window waits for a navigation-focus click, yellow
// otherwise, with a thinner white line over them.
class PivotMarkerTest : public CGLTest
{
};

TEST_F(PivotMarkerTest, ColourFollowsTheFocusMode)
{
    const int nSize = 64;
    GLuint uiTexture = 0, uiFramebuffer = 0, uiDepth = 0;
    glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nSize, nSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &uiDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, uiDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, nSize, nSize);
    glGenFramebuffers(1, &uiFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, uiFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, uiDepth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    C3dDisplaySystem cSystem(nullptr);
    // Seen from above: the lines run from the pivot to the ground box's corners.
    cSystem.m_vPivot = EyeVec3(0.0f, 0.0f, 0.5f);
    cSystem.m_boxGround = EyeBounds(EyeVec3(-0.8f, -0.8f, 0.0f), EyeVec3(0.8f, 0.8f, 0.0f));
    struct SCase
    {
        int32_t m_nFocusMode;
        bool m_bCyan;
    };
    for (const SCase& c : {SCase{0, false}, SCase{1, true}, SCase{2, false}})
    {
        SCOPED_TRACE(c.m_nFocusMode);
        glViewport(0, 0, nSize, nSize);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        cSystem.m_nFocusMode = c.m_nFocusMode;
        cSystem.DrawPivotMarker();
        std::vector<uint8_t> vPixels(size_t(nSize * nSize * 4));
        glReadPixels(0, 0, nSize, nSize, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        int nCyan = 0, nYellow = 0;
        for (size_t i = 0; i < vPixels.size(); i += 4)
        {
            const int r = vPixels[i], g = vPixels[i + 1], b = vPixels[i + 2];
            if (g > 200 && b > 200 && r < 60)
                ++nCyan;
            if (r > 200 && g > 200 && b < 60)
                ++nYellow;
        }
        EXPECT_GT(c.m_bCyan ? nCyan : nYellow, 20);
        EXPECT_EQ(c.m_bCyan ? nYellow : nCyan, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &uiFramebuffer);
    glDeleteRenderbuffers(1, &uiDepth);
    glDeleteTextures(1, &uiTexture);
}

namespace
{
// The gauge, noise and figure images of the data folder are what the painting code makes: every one
// can be made again with grovix_make_window_images, and each differs from the others.
TEST(WindowImageFiles, DataFolderHoldsThePaintedImages)
{
    const std::string strFolder = std::string(GROVIX_TEST_DATA_DIR) + "/../../app_data/";
    std::vector<QImage> vPainted;
    for (const SWindowImage& rImage : GetWindowImages())
    {
        SCOPED_TRACE(rImage.m_szFile);
        const QImage cPainted = rImage.m_fnPaint().convertToFormat(QImage::Format_ARGB32);
        EyeImage cFile;
        ASSERT_TRUE(cFile.Load((strFolder + rImage.m_szFile).c_str(), 1));
        ASSERT_EQ(cFile.GetWidth(), cPainted.width());
        ASSERT_EQ(cFile.GetHeight(), cPainted.height());
        ASSERT_EQ(cFile.GetChannels(), 4);
        int nDifferent = 0, nOpaque = 0;
        const int w = cPainted.width(), h = cPainted.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // The file's rows run bottom up, blue first.
                const unsigned char* p = cFile.GetPixels() + 4 * ((h - 1 - y) * w + x);
                const QRgb c = cPainted.pixel(x, y);
                nDifferent += p[0] != qBlue(c) || p[1] != qGreen(c) || p[2] != qRed(c) || p[3] != qAlpha(c);
                nOpaque += qAlpha(c) > 0;
            }
        EXPECT_EQ(nDifferent, 0);
        EXPECT_GT(nOpaque, w * h / 50);
        for (const QImage& rOther : vPainted)
            EXPECT_NE(rOther, cPainted);
        vPainted.push_back(cPainted);
    }
    EXPECT_EQ(vPainted.size(), 5u);
}
} // namespace

// The inset view's border: black lines around the rectangle, the inside untouched, and the state left
// as a pixel-exact overlay over the whole window.
class InsetOutlineTest : public TGLFramebufferTest<64>
{
};

TEST_F(InsetOutlineTest, BlackBorderAroundTheInsetOverTheWholeWindow)
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(5, 5, 10, 10);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    C3dDisplaySystem::DrawInsetOutline(10, 12, 64, 64, 30, 20);
    // A border pixel within half a pixel of each edge's middle is black.
    auto BlackNear = [](int x, int y)
    {
        for (int dx = -1; dx <= 0; ++dx)
            for (int dy = -1; dy <= 0; ++dy)
                if (FramebufferPixel(x + dx, y + dy) == std::array<int, 3>{0, 0, 0})
                    return true;
        return false;
    };
    EXPECT_TRUE(BlackNear(25, 12)) << "bottom";
    EXPECT_TRUE(BlackNear(25, 32)) << "top";
    EXPECT_TRUE(BlackNear(10, 22)) << "left";
    EXPECT_TRUE(BlackNear(40, 22)) << "right";
    EXPECT_EQ(FramebufferPixel(25, 22), (std::array<int, 3>{255, 255, 255})) << "inside";
    EXPECT_EQ(FramebufferPixel(50, 50), (std::array<int, 3>{255, 255, 255})) << "outside";
    GLint anViewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    EXPECT_EQ(anViewport[2], 64);
    EXPECT_EQ(anViewport[3], 64);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}
