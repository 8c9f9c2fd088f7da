// The region points' icons drawn offscreen. Behind a surface that lies in front of them (as the points lie
// inside the scanned mesh) they are in front of everything in the view and in the pick pass, so that they
// show and a click picks them; in the pick pass while the user navigates they keep their own depth, so
// that the view turns about the surface under the cursor. Seen through a camera, each icon is the picture
// of its mark the right way up, 40 pixels across at any distance, in the helper's colour or yellow while
// selected.

#include "tests/generators/conversion/ConversionTestSupport.h"

#include "eye/ViewState.h"
#include "generators/conversion/TopoHelper.h"
#include "generators/conversion/TopoHelperIcons.h"
#include "model/graph/NodeKindSupport.h"
#include "support/GLFramebufferTest.h"
#include "support/HeadlessApp.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <memory>

namespace
{
constexpr int c_nHelperView = 96;

// The application object with the navigation and render mode a test gives it.
class CNavigatingApp : public CHeadlessApp
{
  public:
    bool IsNavigating(int nKind) override { return nKind == 0 && m_bNavigating; }
    bool IsBeautyRender() override { return m_bBeauty; }
    bool m_bNavigating = false;
    bool m_bBeauty = false;
};

// The red, green and blue of every pixel of the view, rows bottom first.
using HelperPixels = std::vector<std::array<int, 3>>;

class ConversionHelperDraw : public TGLFramebufferTest<c_nHelperView, true>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<c_nHelperView, true>::SetUp();
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        m_pApp = std::make_unique<CNavigatingApp>();
        ReleaseKindIcons();
    }
    void TearDown() override
    {
        ReleaseKindIcons();
        m_pApp.reset();
        g_pSysApp = m_pPrevious;
        TGLFramebufferTest<c_nHelperView, true>::TearDown();
    }

    // A converter on the stand-in cylinder with its custom point in use, so that all three helpers show.
    static bool ComputeConverter(ConversionTest::SConverterModel& rTree)
    {
        ConversionTest::SConverterModel::SetInt(rTree.pConverters, "Region:Tiling:Blend source", 2);
        return rTree.ComputeWithPoints(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 5.0f)) &&
               rTree.Converter() != nullptr;
    }

    // The view of a perspective camera at fDistance in front of the origin (looking along +Y, Z up), as
    // the display system fills it and with its projection set.
    static SViewState CameraAt(float fDistance)
    {
        SViewState s;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1.0, 0.1, 1000.0);
        glGetDoublev(GL_PROJECTION_MATRIX, s.m_adProjection);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0.0, -fDistance, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
        glGetDoublev(GL_MODELVIEW_MATRIX, s.m_adModelview);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.m_afViewMatrix);
        glLoadIdentity();
        for (int i = 0; i < 4; ++i)
            s.m_anViewport[i] = i < 2 ? 0 : c_nHelperView;
        s.m_nObjectPass = 1;
        return s;
    }

    // The helper drawn over a plain grey view; every pixel read back.
    static HelperPixels DrawOverGrey(CTopoHelper& rHelper, SViewState& rView)
    {
        glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rHelper.Draw(&rView, false);
        std::vector<unsigned char> v(size_t(4) * c_nHelperView * c_nHelperView);
        glReadPixels(0, 0, c_nHelperView, c_nHelperView, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
        HelperPixels vPixels(size_t(c_nHelperView) * c_nHelperView);
        for (size_t i = 0; i < vPixels.size(); ++i)
            vPixels[i] = {v[4 * i], v[4 * i + 1], v[4 * i + 2]};
        return vPixels;
    }

    static bool IsGrey(const std::array<int, 3>& a)
    {
        return std::all_of(a.begin(), a.end(), [](int n) { return std::abs(n - 64) <= 3; });
    }

    // The columns and rows (first, last) of the pixels that are not the grey background; all -1 when none.
    static std::array<int, 4> DrawnExtent(const HelperPixels& vPixels)
    {
        std::array<int, 4> a = {-1, -1, -1, -1};
        for (int y = 0; y < c_nHelperView; ++y)
            for (int x = 0; x < c_nHelperView; ++x)
                if (!IsGrey(vPixels[size_t(y * c_nHelperView + x)]))
                {
                    a[0] = a[0] < 0 ? x : std::min(a[0], x);
                    a[1] = std::max(a[1], x);
                    a[2] = a[2] < 0 ? y : std::min(a[2], y);
                    a[3] = std::max(a[3], y);
                }
        return a;
    }

    EyeSysApp* m_pPrevious = nullptr;
    std::unique_ptr<CNavigatingApp> m_pApp;
};

const float c_afHelperPink[3] = {1.0f, 0.6f, 0.8f};
const float c_afHelperWhite[3] = {1.0f, 1.0f, 1.0f};
} // namespace

TEST_F(ConversionHelperDraw, TheDotStaysInFrontButForThePickWhileNavigating)
{
    ConversionTest::SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 5.0f)));
    CConversionToolsNode* pNode = tree.Converter();
    ASSERT_NE(pNode, nullptr);
    CTopoHelper cHelper(pNode, CConversionToolsNode::ePointBottom, 1.0f, c_afHelperPink);
    SViewState sView;
    sView.m_nObjectPass = 1;
    // The normal draw answers whether the dot shows; the pick pass draws what was last shown.
    cHelper.Draw(&sView, false);
    ASSERT_TRUE(cHelper.WasLastDrawnVisible());

    const struct
    {
        bool bPick;
        bool bNavigating;
        bool bInFront;
    } asCases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.bPick ? "pick pass" : "view") << (c.bNavigating ? ", navigating" : ""));
        // A grey surface at depth 0.25 over the whole view; the dot sits at the origin (depth 0.5).
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
        glBegin(GL_QUADS);
        glVertex3f(-1.0f, -1.0f, -0.5f);
        glVertex3f(1.0f, -1.0f, -0.5f);
        glVertex3f(1.0f, 1.0f, -0.5f);
        glVertex3f(-1.0f, 1.0f, -0.5f);
        glEnd();
        m_pApp->m_bNavigating = c.bNavigating;
        sView.m_bPickRender = c.bPick;
        cHelper.Draw(&sView, c.bPick);
        const std::array<int, 3> anCentre = FramebufferPixel(c_nHelperView / 2, c_nHelperView / 2);
        const bool bSurface =
            std::all_of(anCentre.begin(), anCentre.end(), [](int n) { return std::abs(n - 128) <= 2; });
        EXPECT_EQ(bSurface, !c.bInFront) << anCentre[0] << ", " << anCentre[1] << ", " << anCentre[2];
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    m_pApp->m_bNavigating = false;
    glDisable(GL_DEPTH_TEST);
}

// Near and far, the icon covers the same 40-pixel square round the point (its ring just inside), and
// the draw leaves the depth range, the matrices and texturing as it found them.
TEST_F(ConversionHelperDraw, TheIconSpansFortyPixelsAtEveryDistance)
{
    ConversionTest::SConverterModel tree;
    ASSERT_TRUE(ComputeConverter(tree));
    CTopoHelper cHelper(tree.Converter(), CConversionToolsNode::ePointTop, 1.0f, c_afHelperPink);
    std::vector<std::array<int, 4>> vExtents;
    for (const float fDistance : {1.5f, 12.0f, 300.0f})
    {
        SCOPED_TRACE(testing::Message() << "at " << fDistance);
        SViewState sView = CameraAt(fDistance);
        const std::array<int, 4> a = DrawnExtent(DrawOverGrey(cHelper, sView));
        EXPECT_GE(a[1] - a[0] + 1, 34);
        EXPECT_LE(a[1] - a[0] + 1, 41);
        EXPECT_GE(a[3] - a[2] + 1, 34);
        EXPECT_LE(a[3] - a[2] + 1, 41);
        // Centred on the point, the middle of the view.
        EXPECT_NEAR(0.5 * (a[0] + a[1]), 0.5 * (c_nHelperView - 1), 1.0);
        EXPECT_NEAR(0.5 * (a[2] + a[3]), 0.5 * (c_nHelperView - 1), 1.0);
        vExtents.push_back(a);

        GLfloat afRange[2] = {-1.0f, -1.0f};
        glGetFloatv(GL_DEPTH_RANGE, afRange);
        EXPECT_EQ(afRange[0], 0.0f);
        EXPECT_EQ(afRange[1], 1.0f);
        GLfloat afModelview[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, afModelview);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(afModelview[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    for (size_t i = 1; i < vExtents.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(vExtents[i][k], vExtents[0][k], 1) << i << ", " << k;

    // Twice the size, twice the span.
    CTopoHelper cLarge(tree.Converter(), CConversionToolsNode::ePointTop, 2.0f, c_afHelperPink);
    SViewState sView = CameraAt(12.0f);
    const std::array<int, 4> a = DrawnExtent(DrawOverGrey(cLarge, sView));
    EXPECT_NEAR(a[1] - a[0], 2 * (vExtents[0][1] - vExtents[0][0]), 3);
}

// Each mark shows its own picture the right way up (it matches its painting better than the painting of
// any other mark or its own upside down): a user tells T from B at a glance.
TEST_F(ConversionHelperDraw, EachMarkShowsItsOwnPictureUpright)
{
    ConversionTest::SConverterModel tree;
    ASSERT_TRUE(ComputeConverter(tree));
    constexpr int nEdge = 40, nFirst = (c_nHelperView - nEdge) / 2;
    // The painting over the grey background, shrunk to the icon's square on the screen (rows top first).
    const auto Painted = [](int nPicture, bool bFlipped)
    {
        QImage cOver(c_nTopoHelperIconSize, c_nTopoHelperIconSize, QImage::Format_ARGB32);
        cOver.fill(QColor(64, 64, 64));
        QPainter cPainter(&cOver);
        cPainter.drawImage(0, 0, PaintTopoHelperIcon(nPicture).mirrored(false, bFlipped));
        cPainter.end();
        return cOver.scaled(nEdge, nEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    std::vector<HelperPixels> vDrawn;
    for (int nMark = 0; nMark < 3; ++nMark)
    {
        CTopoHelper cHelper(tree.Converter(), nMark, 1.0f, c_afHelperWhite);
        SViewState sView = CameraAt(12.0f);
        vDrawn.push_back(DrawOverGrey(cHelper, sView));
    }
    for (int nMark = 0; nMark < 3; ++nMark)
    {
        SCOPED_TRACE(testing::Message() << "mark " << nMark);
        // The mean difference to each painting, upright and upside down.
        std::map<std::pair<int, bool>, double> mapDifference;
        for (int nPicture = 0; nPicture < 3; ++nPicture)
            for (const bool bFlipped : {false, true})
            {
                const QImage cPicture = Painted(nPicture, bFlipped);
                double f = 0.0;
                for (int y = nFirst; y < nFirst + nEdge; ++y)
                    for (int x = nFirst; x < nFirst + nEdge; ++x)
                    {
                        const std::array<int, 3>& a = vDrawn[size_t(nMark)][size_t(y * c_nHelperView + x)];
                        const QRgb c = cPicture.pixel(x - nFirst, nEdge - 1 - (y - nFirst));
                        f += std::abs(a[0] + a[1] + a[2] - qRed(c) - qGreen(c) - qBlue(c)) / 3.0;
                    }
                mapDifference[{nPicture, bFlipped}] = f / (nEdge * nEdge);
            }
        const double fOwn = mapDifference[{nMark, false}];
        EXPECT_LT(fOwn, 9.0);
        for (const auto& [rKey, fDifference] : mapDifference)
        {
            // The cross-hair reads the same upside down.
            if (rKey.first == nMark && (rKey.second == false || nMark == 2))
                continue;
            EXPECT_LT(fOwn, 0.6 * fDifference)
                << "picture " << rKey.first << (rKey.second ? " upside down" : "");
        }
    }
    int nDiffering = 0;
    for (size_t i = 0; i < vDrawn[0].size(); ++i)
        nDiffering += std::abs(vDrawn[0][i][0] - vDrawn[1][i][0]) > 64 ? 1 : 0;
    EXPECT_GT(nDiffering, 100) << "T and B look alike";
}

// The icon takes the helper's colour, yellow while the helper is selected; in the beauty render
// nothing is drawn.
TEST_F(ConversionHelperDraw, TheIconIsInTheHelpersColourAndYellowWhileSelected)
{
    ConversionTest::SConverterModel tree;
    ASSERT_TRUE(ComputeConverter(tree));
    const struct
    {
        bool bSelected;
        bool bBeauty;
        std::array<int, 3> anBrightest;
    } asCases[] = {
        {false, false, {255, 153, 204}}, {true, false, {255, 255, 0}}, {false, true, {64, 64, 64}}};
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.bSelected ? "selected" : "not selected") << (c.bBeauty ? ", beauty render" : ""));
        CTopoHelper cHelper(tree.Converter(), CConversionToolsNode::ePointBottom, 1.0f, c_afHelperPink);
        cHelper.SetSelected(c.bSelected);
        m_pApp->m_bBeauty = c.bBeauty;
        SViewState sView = CameraAt(12.0f);
        const HelperPixels vPixels = DrawOverGrey(cHelper, sView);
        m_pApp->m_bBeauty = false;
        const std::array<int, 3> a = *std::max_element(vPixels.begin(), vPixels.end(),
                                                       [](const auto& p, const auto& q)
                                                       { return p[0] + p[1] + p[2] < q[0] + q[1] + q[2]; });
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], c.anBrightest[k], 6) << k;
        if (c.bBeauty)
            EXPECT_EQ(DrawnExtent(vPixels)[0], -1);
    }
}

// The pictures in the data folder are the painted ones (made again with grovix_make_icons after a change
// of the painting).
TEST_F(ConversionHelperDraw, TheShippedIconsAreThePaintedOnes)
{
    for (const STopoHelperIcon& rIcon : GetTopoHelperIcons())
    {
        SCOPED_TRACE(rIcon.m_szFile);
        const QImage cShipped =
            QImage(QCoreApplication::applicationDirPath() + "/../app_data/" + rIcon.m_szFile)
                .convertToFormat(QImage::Format_ARGB32);
        const QImage cPainted = PaintTopoHelperIcon(rIcon.m_nMark);
        ASSERT_EQ(cShipped.size(), cPainted.size());
        int nDiffering = 0, nOpaque = 0;
        for (int y = 0; y < cPainted.height(); ++y)
            for (int x = 0; x < cPainted.width(); ++x)
            {
                const QRgb a = cShipped.pixel(x, y), b = cPainted.pixel(x, y);
                nOpaque += qAlpha(b) > 128 ? 1 : 0;
                nDiffering += std::abs(qAlpha(a) - qAlpha(b)) > 2 ||
                                      (qAlpha(b) > 128 && (std::abs(qRed(a) - qRed(b)) > 2 ||
                                                           std::abs(qGreen(a) - qGreen(b)) > 2 ||
                                                           std::abs(qBlue(a) - qBlue(b)) > 2))
                                  ? 1
                                  : 0;
            }
        EXPECT_EQ(nDiffering, 0);
        EXPECT_GT(nOpaque, c_nTopoHelperIconSize * c_nTopoHelperIconSize / 10);
    }
}
