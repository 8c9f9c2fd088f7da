// The generation editor's picture, drawn offscreen into a framebuffer and read back: icons where the
// layout puts them (portrait and landscape), links between them, the selected look, the empty screen;
// and the link curves and the texts under the icons.

#include "EditorMouseTestSupport.h"

#include "editors/GenerationEditor.h"
#include "eye/EyeGrid.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/GLContext.h"
#include "render/DisplaySystemWidget.h"
#include "support/GLFramebufferTest.h"
#include "support/GeneratorTestKinds.h"

#include <QPalette>
#include <QTest>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int c_nPicture = 256;
const std::array<int, 3> c_aBackground = {141, 158, 176};

// A model with its own Tree generator and three stick generators on level 1.
struct SDrawnTree
{
    // pMiddle: the kind of the middle stick generator (owned by the model), or a plain stick.
    explicit SDrawnTree(CTestStickNode* pMiddle = nullptr) : pRoot(model.FindTreeGenerator())
    {
        for (CGenerator*& rpChild : apChildren)
        {
            CTestStickNode* pTemplate =
                (&rpChild == &apChildren[1] && pMiddle != nullptr) ? pMiddle : new CTestStickNode;
            model.AddNodeTemplate(pTemplate);
            rpChild = new CGenerator(&model, pTemplate);
            model.AddGenerator(rpChild);
            model.CreateLink(pRoot, rpChild);
        }
    }
    CTreeModel model;
    CGenerator* pRoot;
    CGenerator* apChildren[3] = {};
};

class GenerationEditorPicture : public TGLFramebufferTest<c_nPicture>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest<c_nPicture>::SetUp();
        CGenerationEditor::ResetSettings();
        CGenerationEditor::s_bAutoOrient = false;
        m_pEditor = std::make_unique<CGenerationEditor>();
        m_pEditor->InitializeGL();
        m_pEditor->SetSize(c_nPicture, c_nPicture);
    }
    void TearDown() override
    {
        m_pEditor.reset();
        CGenerationEditor::ResetSettings();
        TGLFramebufferTest<c_nPicture>::TearDown();
    }

    // Draws one frame of the model (or the empty screen) and keeps the view the editor framed.
    void Draw(CTreeModel* pModel)
    {
        m_pEditor->SetTreeModel(pModel);
        m_pEditor->SetFitViewPending();
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
        m_pEditor->Render();
        // The same framing on a grid of the same size gives the view the picture shows.
        EyeGrid cGrid;
        cGrid.SetMapSize(c_nPicture, c_nPicture);
        cGrid.SetZoomThreshold(2.0f);
        const SGridBox& b = m_pEditor->GetLayoutBounds();
        if (pModel != nullptr)
            cGrid.ZoomToBoxWithMargin(
                CGenerationEditor::s_bLandscape ? SGridBox(b.fMinY, -b.fMaxX, b.fMaxY, -b.fMinX) : b);
        m_cView = cGrid.GetView();
    }

    // The pixel showing a layout point.
    std::array<int, 3> PixelAt(const EyeVec2& vLayout) const
    {
        const EyeVec2 v = CGenerationEditor::LayoutToView(vLayout);
        const int x = static_cast<int>((v.x - m_cView.fMinX) / m_cView.GetWidth() * c_nPicture);
        const int y = static_cast<int>((v.y - m_cView.fMinY) / m_cView.GetHeight() * c_nPicture);
        return FramebufferPixel(x, y);
    }

    // Every pixel of a layout rectangle, row by row (the picture must be in portrait).
    std::vector<std::array<int, 3>> PixelsIn(const EyeVec2& vMin, const EyeVec2& vMax) const
    {
        std::vector<std::array<int, 3>> v;
        const int x0 = static_cast<int>((vMin.x - m_cView.fMinX) / m_cView.GetWidth() * c_nPicture);
        const int x1 = static_cast<int>((vMax.x - m_cView.fMinX) / m_cView.GetWidth() * c_nPicture);
        const int y0 = static_cast<int>((vMin.y - m_cView.fMinY) / m_cView.GetHeight() * c_nPicture);
        const int y1 = static_cast<int>((vMax.y - m_cView.fMinY) / m_cView.GetHeight() * c_nPicture);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                v.push_back(FramebufferPixel(x, y));
        return v;
    }

    static int CountDifferent(const std::vector<std::array<int, 3>>& a,
                              const std::vector<std::array<int, 3>>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += Near(a[i], b[i], 40) ? 0 : 1;
        return n;
    }

    static bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b, int nTolerance)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > nTolerance)
                return false;
        return true;
    }

    static std::array<int, 3> Bytes(const float afColor[4])
    {
        return {static_cast<int>(std::lround(afColor[0] * 255.0f)),
                static_cast<int>(std::lround(afColor[1] * 255.0f)),
                static_cast<int>(std::lround(afColor[2] * 255.0f))};
    }

    std::unique_ptr<CGenerationEditor> m_pEditor;
    SGridBox m_cView;
};

std::string Text(const std::array<int, 3>& a)
{
    return std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]);
}
} // namespace

TEST_F(GenerationEditorPicture, IconsStandWhereTheLayoutPutsThemAndLinksJoinThem)
{
    for (const bool bLandscape : {false, true})
    {
        CGenerationEditor::s_bLandscape = bLandscape;
        SDrawnTree tree;
        tree.apChildren[1]->SetSelected(true);
        Draw(&tree.model);
        const char* szCase = bLandscape ? "landscape" : "portrait";

        // Each level-1 icon shows its foreground colour (the stick kind's plain white icon tinted),
        // the selected one yellow.
        for (int i = 0; i < 3; ++i)
        {
            CGenerator* g = tree.apChildren[i];
            const EyeVec2 p = g->m_vecGraphPosition;
            ASSERT_EQ(p, EyeVec2(-4.0f + 4.0f * static_cast<float>(i), 4.0f)) << szCase;
            float afFore[4];
            g->GetForegroundIconColor(afFore);
            const std::array<int, 3> aExpected =
                g->IsSelected() ? std::array<int, 3>{255, 255, 0} : Bytes(afFore);
            EXPECT_TRUE(Near(PixelAt(p), aExpected, 4))
                << szCase << ", icon " << i << ": " << Text(PixelAt(p)) << " instead of " << Text(aExpected);
        }

        // The link into the first child: the link's mark at its midpoint in the link colour, and the
        // curve itself a quarter of the way, where it leaves the parent.
        const EyeVec2 a = tree.pRoot->m_vecGraphPosition, b = tree.apChildren[0]->m_vecGraphPosition;
        const EyeVec2 m = (a + b) * 0.5f;
        EXPECT_TRUE(Near(PixelAt(m), {230, 237, 230}, 12)) << szCase << ": " << Text(PixelAt(m));
        const float s = 1.0f / (1.0f + std::exp(3.0f));
        const EyeVec2 q(a.x + 0.5f + ((b.x - 0.5f) - (a.x + 0.5f)) * s, a.y + (b.y - a.y) * 0.25f);
        int nBrightest = 0;
        const EyeVec2 aOffsets[] = {{0, 0}, {0.04f, 0}, {-0.04f, 0}, {0, 0.04f}, {0, -0.04f}};
        for (const EyeVec2& d : aOffsets)
        {
            const std::array<int, 3> c = PixelAt(q + d);
            nBrightest = std::max(nBrightest, c[0] + c[1] + c[2]);
        }
        EXPECT_GT(nBrightest, 3 * 200) << szCase << ": no link drawn at the curve";

        // Away from icons, links and texts the background shows.
        const EyeVec2 vEmpty(-5.2f, 1.0f);
        EXPECT_TRUE(Near(PixelAt(vEmpty), c_aBackground, 3)) << szCase << ": " << Text(PixelAt(vEmpty));
        m_pEditor->SetTreeModel(nullptr);
    }
}

// The editor keeps the context's default texture as it is: a quad whose image is missing is drawn
// with a white texture of the editor's own, so it shows its plain colour, and that texture goes with
// the editor's GL objects.
TEST_F(GenerationEditorPicture, AMissingImageShowsThePlainColourWithoutTouchingTheDefaultTexture)
{
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint nDefaultWidth = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nDefaultWidth);
    EXPECT_EQ(nDefaultWidth, 0) << "texture object 0 was given an image";
    const GLuint uiWhite = CGenerationEditorTestAccess::WhiteTexture(*m_pEditor);
    ASSERT_NE(uiWhite, 0u);
    EXPECT_TRUE(glIsTexture(uiWhite));

    // The ground strip (x -5..5, y -2..0.5 of the view) over the shading below the Tree generator,
    // in (1, 1, 1, 0.35) times its image; without the image the plain colour blends over the shading.
    SDrawnTree tree;
    const EyeVec2 vGround(-4.5f, -1.0f);
    Draw(&tree.model);
    const std::array<int, 3> aTextured = PixelAt(vGround);
    CGenerationEditorTestAccess::Image(*m_pEditor, eGenTexGround).Release();
    Draw(&tree.model);
    const std::array<int, 3> aPlain = PixelAt(vGround);
    const std::array<int, 3> aExpected = {static_cast<int>(std::lround(0.65 * 110 + 0.35 * 255)),
                                          static_cast<int>(std::lround(0.65 * 125 + 0.35 * 255)),
                                          static_cast<int>(std::lround(0.65 * 144 + 0.35 * 255))};
    EXPECT_TRUE(Near(aPlain, aExpected, 3)) << Text(aPlain) << " instead of " << Text(aExpected);
    EXPECT_FALSE(Near(aTextured, aPlain, 3)) << "the ground image shows where it is loaded: " << Text(aTextured);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nDefaultWidth);
    EXPECT_EQ(nDefaultWidth, 0);
    m_pEditor->SetTreeModel(nullptr);

    m_pEditor->ReleaseGraphics();
    EXPECT_EQ(CGenerationEditorTestAccess::WhiteTexture(*m_pEditor), 0u);
    EXPECT_FALSE(glIsTexture(uiWhite));
}

// Editor views opened and closed one after another in one process, as windows come and go: each
// view's context gets the editor's white texture and leaves texture object 0 alone, and closing the
// view deletes that texture from the contexts' shared objects.
TEST(GenerationEditorViews, EveryViewDeletesItsWhiteTextureWhenItCloses)
{
    for (int i = 0; i < 24; ++i)
    {
        SCOPED_TRACE(i);
        auto* pView = new CDisplaySystemWidget(nullptr, CompatibilitySurfaceFormat());
        auto* pEditor = new CGenerationEditor;
        // The view owns the editor.
        pView->SetDisplaySystem(pEditor);
        pEditor->SetWidget(pView);
        pView->resize(64, 64);
        pView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pView));
        pView->makeCurrent();
        const GLuint uiWhite = CGenerationEditorTestAccess::WhiteTexture(*pEditor);
        ASSERT_NE(uiWhite, 0u);
        EXPECT_TRUE(glIsTexture(uiWhite));
        glBindTexture(GL_TEXTURE_2D, 0);
        GLint nDefaultWidth = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nDefaultWidth);
        EXPECT_EQ(nDefaultWidth, 0);
        pView->doneCurrent();
        delete pView;
        COffscreenGLContext* pShared = CTestEnvironment::GetGLContext();
        ASSERT_NE(pShared, nullptr);
        ASSERT_TRUE(pShared->MakeCurrent());
        EXPECT_FALSE(glIsTexture(uiWhite)) << "the closed view's white texture is gone";
    }
}

TEST_F(GenerationEditorPicture, HiddenLinksAreLeftOutAndFadingOnesDrawn)
{
    SDrawnTree tree;
    tree.apChildren[0]->m_eFadePolicy = 2;
    tree.apChildren[2]->m_eFadePolicy = 3;
    Draw(&tree.model);
    const EyeVec2 a = tree.pRoot->m_vecGraphPosition;
    const EyeVec2 vHidden = (a + tree.apChildren[0]->m_vecGraphPosition) * 0.5f;
    const EyeVec2 vFading = (a + tree.apChildren[2]->m_vecGraphPosition) * 0.5f;
    EXPECT_TRUE(Near(PixelAt(vHidden), c_aBackground, 3)) << Text(PixelAt(vHidden));
    EXPECT_TRUE(Near(PixelAt(vFading), {230, 237, 230}, 12)) << Text(PixelAt(vFading));
    // A hidden generator's icon is not drawn.
    EXPECT_TRUE(Near(PixelAt(tree.apChildren[0]->m_vecGraphPosition), c_aBackground, 3));
    m_pEditor->SetTreeModel(nullptr);
}

TEST_F(GenerationEditorPicture, EmptyScreenAsksForATree)
{
    Draw(nullptr);
    const QColor cWindow = QPalette().color(QPalette::Window);
    const std::array<int, 3> aWindow = {cWindow.red(), cWindow.green(), cWindow.blue()};
    // The view is about one unit per pixel around the centre; the two lines of text stand on the
    // origin and 25 units above it, in a colour darker than the background (lighter on a dark one).
    const QColor cText = std::sqrt(cWindow.redF() * cWindow.redF() + cWindow.greenF() * cWindow.greenF() +
                                   cWindow.blueF() * cWindow.blueF()) < 0.5
                             ? cWindow.lighter(200)
                             : cWindow.darker(200);
    const int nTextSum = cText.red() + cText.green() + cText.blue();
    // The number of pixels of a band of rows that are not background, and the one nearest the text
    // colour; antialiased edges lie in between.
    auto Count = [&](int y0, int y1, int* pnNearest = nullptr)
    {
        int nText = 0, nNearest = 1000;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < c_nPicture; ++x)
            {
                const std::array<int, 3> c = FramebufferPixel(x, y);
                if (Near(c, aWindow, 8))
                    continue;
                ++nText;
                nNearest = std::min(nNearest, std::abs(c[0] + c[1] + c[2] - nTextSum));
            }
        if (pnNearest != nullptr)
            *pnNearest = nNearest;
        return nText;
    };
    const int c = c_nPicture / 2;
    int nNearest = 0;
    EXPECT_GT(Count(c, c + 20, &nNearest), 100) << "\"to view its generators.\"";
    EXPECT_LT(nNearest, 30);
    EXPECT_GT(Count(c + 25, c + 46, &nNearest), 100) << "\"Please load or create a tree\"";
    EXPECT_LT(nNearest, 30);
    // Nothing else: no grid, no icons.
    EXPECT_EQ(Count(0, c - 4), 0);
    EXPECT_EQ(Count(c + 50, c_nPicture), 0);
}

TEST(GenerationEditorCurves, PointCountsFollowTheZoom)
{
    struct SCase
    {
        EyeVec2 p, q;
        float fUnitsPerPixel, fDensity;
        int nMinimum;
        size_t nPoints;
    };
    const SCase aCases[] = {
        // 0.5 units apart at 100 pixels per unit: the minimum of 20.
        {{0, 0}, {0.3f, 0.4f}, 0.01f, 0.1f, 20, 20},
        // 100 units apart at 0.1 units per pixel: 2 + 100.
        {{0, 0}, {60, 80}, 0.1f, 0.1f, 20, 102},
        // The glow dots of marked links are three times as dense.
        {{0, 0}, {60, 80}, 0.1f, 0.3f, 20, 302},
        // Drag links have no minimum.
        {{0, 0}, {0, 1}, 1.0f, 2.1f, 0, 4},
    };
    for (const SCase& c : aCases)
    {
        const std::vector<EyeVec2> v =
            CGenerationEditor::LinkCurvePoints(c.p, c.q, c.fUnitsPerPixel, c.fDensity, c.nMinimum);
        ASSERT_EQ(v.size(), c.nPoints);
        // From half a unit beside the parent to half a unit beside the child, level by level, with the
        // logistic step across the siblings.
        // The step's ends lie 1 / (1 + e^6) short of 0 and 1.
        const float fEnd = 1.0f / (1.0f + std::exp(6.0f));
        const float fFrom = c.p.x + 0.5f, fTo = c.q.x - 0.5f;
        EXPECT_NEAR(v.front().x, fFrom + (fTo - fFrom) * fEnd, 1e-3f);
        EXPECT_FLOAT_EQ(v.front().y, c.p.y);
        EXPECT_NEAR(v.back().x, fTo - (fTo - fFrom) * fEnd, 1e-3f);
        EXPECT_FLOAT_EQ(v.back().y, c.q.y);
        for (size_t i = 1; i < v.size(); ++i)
            EXPECT_GT(v[i].y - v[i - 1].y, -1e-6f);
    }
    const std::vector<EyeVec2> v = CGenerationEditor::LinkCurvePoints({0, 0}, {9, 4}, 1.0f, 0.1f, 21);
    ASSERT_EQ(v.size(), 21u);
    EXPECT_NEAR(v[10].x, 4.5f, 1e-4f);
    EXPECT_NEAR(v[10].y, 2.0f, 1e-4f);
}

TEST(GenerationEditorTexts, TotalsAndStatistics)
{
    EXPECT_EQ(CGenerationEditor::TotalText(0), "Total: 0");
    EXPECT_EQ(CGenerationEditor::TotalText(31), "Total: 31");
    EXPECT_EQ(CGenerationEditor::TotalText(1234567), "Total: 1,234,567");
    EXPECT_EQ(CGenerationEditor::StatisticsText(3, 0.0f, 0.0f, 1234567), "1,234,567 polys");
    EXPECT_EQ(CGenerationEditor::StatisticsText(3, 0.0f, 0.0f, 999), "999 polys");
    EXPECT_EQ(CGenerationEditor::StatisticsText(1, 12.34f, 0.5f, 7), "12.3 ms");
    EXPECT_EQ(CGenerationEditor::StatisticsText(2, 12.34f, 0.25f, 7), "0.2 ms");
    EXPECT_EQ(CGenerationEditor::StatisticsText(0, 12.34f, 0.5f, 7), "");
}

namespace
{
// A force whose generator set the test gives.
class CMarkedForce : public CForceObject
{
  public:
    CMarkedForce(CTreeModel* pModel, std::vector<CGenerator*> vGenerators)
        : CForceObject(pModel), m_vGenerators(std::move(vGenerators))
    {
    }
    void GetGenerators(std::vector<CGenerator*>& vOut) override
    {
        vOut.insert(vOut.end(), m_vGenerators.begin(), m_vGenerators.end());
    }
    std::vector<CGenerator*> m_vGenerators;
};
} // namespace

TEST_F(GenerationEditorPicture, ForceMarkersStepAroundTheIconsTheyAct)
{
    SDrawnTree tree;
    CGenerator* pThree = tree.apChildren[0];
    CGenerator* pOne = tree.apChildren[2];
    // Three forces on the first child; the first of them also acts on the last child.
    std::vector<CForceObject*> vForces;
    for (int i = 0; i < 3; ++i)
    {
        std::vector<CGenerator*> vSet = {pThree};
        if (i == 0)
            vSet.push_back(pOne);
        vForces.push_back(new CMarkedForce(&tree.model, vSet));
        tree.model.AddForce(vForces.back(), "Force");
    }
    Draw(&tree.model);
    auto MarkerAt = [](CGenerator* g, float fDegrees)
    {
        const float a = fDegrees * 3.14159265f / 180.0f;
        return g->m_vecGraphPosition + EyeVec2(0.75f * std::cos(a), 0.75f * std::sin(a));
    };
    // Each marker shows its force's colour over the icon.
    auto ColorOf = [](CForceObject* pForce)
    {
        const uint32_t u = pForce->FindProperty("Force:Color")->GetColor();
        return std::array<int, 3>{static_cast<int>(u & 0xFFu), static_cast<int>((u >> 8) & 0xFFu),
                                  static_cast<int>((u >> 16) & 0xFFu)};
    };
    const float afAngles[] = {200.0f, 229.0f, 258.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(PixelAt(MarkerAt(pThree, afAngles[i])), ColorOf(vForces[i]), 10))
            << afAngles[i] << ": " << Text(PixelAt(MarkerAt(pThree, afAngles[i]))) << " instead of "
            << Text(ColorOf(vForces[i]));
    EXPECT_TRUE(Near(PixelAt(MarkerAt(pOne, 200.0f)), ColorOf(vForces[0]), 10));
    EXPECT_FALSE(Near(PixelAt(MarkerAt(pOne, 229.0f)), ColorOf(vForces[1]), 10));
    for (CForceObject* pForce : vForces)
        EXPECT_FALSE(Near(PixelAt(MarkerAt(pThree, 287.0f)), ColorOf(pForce), 10));
    m_pEditor->SetTreeModel(nullptr);
}

TEST_F(GenerationEditorPicture, ForcesIconIsFaintWithoutForces)
{
    // The Forces icon stands at layout (-1.98, -1.875); sampled a little off its centre line.
    const EyeVec2 vIcon(-1.98f, -1.875f + 0.3f);
    auto Distance = [](const std::array<int, 3>& a, const std::array<int, 3>& b)
    { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]); };
    std::array<int, 3> aWithout{}, aWith{};
    {
        SDrawnTree tree;
        Draw(&tree.model);
        aWithout = PixelAt(vIcon);
        m_pEditor->SetTreeModel(nullptr);
    }
    {
        SDrawnTree tree;
        tree.model.AddForce(new CMarkedForce(&tree.model, {}), "Force");
        Draw(&tree.model);
        aWith = PixelAt(vIcon);
        m_pEditor->SetTreeModel(nullptr);
    }
    // Below the Tree generator's level the view is shaded (and the ground strip lies over it): a faint
    // icon stays nearer that colour.
    const std::array<int, 3> aShade = {110, 125, 144};
    EXPECT_GT(Distance(aWith, aShade), Distance(aWithout, aShade) + 20)
        << Text(aWith) << " with a force, " << Text(aWithout) << " without";
    EXPECT_GT(Distance(aWithout, aShade), 5) << "the icon is drawn faintly, not left out";
}

namespace
{
// A stick kind whose generators the editor marks with the lock or the beta overlay.
class COverlaidStickNode : public CTestStickNode
{
  public:
    COverlaidStickNode(bool bLock, bool bBeta) : m_bLock(bLock), m_bBeta(bBeta) {}
    bool ShowsLockOverlay() override { return m_bLock; }
    bool ShowsBetaOverlay() override { return m_bBeta; }

  private:
    bool m_bLock, m_bBeta;
};
} // namespace

TEST_F(GenerationEditorPicture, LockAndBetaOverlaysShowOnTheIconsOfKindsThatAskForThem)
{
    // The icon square of the middle level-1 generator, drawn with its kind asking for each overlay.
    auto IconPixels = [&](bool bLock, bool bBeta)
    {
        SDrawnTree tree(new COverlaidStickNode(bLock, bBeta));
        CGenerator* pMarked = tree.apChildren[1];
        Draw(&tree.model);
        const EyeVec2 p = pMarked->m_vecGraphPosition;
        std::vector<std::array<int, 3>> v = PixelsIn(p - EyeVec2(0.95f, 0.95f), p + EyeVec2(0.95f, 0.95f));
        m_pEditor->SetTreeModel(nullptr);
        return v;
    };
    const std::vector<std::array<int, 3>> vPlain = IconPixels(false, false);
    ASSERT_FALSE(vPlain.empty());
    EXPECT_EQ(CountDifferent(vPlain, IconPixels(false, false)), 0) << "the same picture twice";
    const std::vector<std::array<int, 3>> vLock = IconPixels(true, false);
    const std::vector<std::array<int, 3>> vBeta = IconPixels(false, true);
    const std::vector<std::array<int, 3>> vBoth = IconPixels(true, true);
    const int nLock = CountDifferent(vPlain, vLock);
    const int nBeta = CountDifferent(vPlain, vBeta);
    EXPECT_GT(nLock, 20) << "lock overlay";
    EXPECT_GT(nBeta, 20) << "beta overlay";
    EXPECT_GT(CountDifferent(vLock, vBeta), 20) << "the two overlays are different pictures";
    // Both together cover what each covers alone.
    EXPECT_GE(CountDifferent(vPlain, vBoth), std::max(nLock, nBeta));
}

TEST_F(GenerationEditorPicture, TextLinesFollowTheStatisticsUnderTheIcon)
{
    // The lines hang below the statistics, right-aligned one unit left of the icon's centre; the
    // right-hand level-1 generator leaves room for them.
    struct SCase
    {
        int m_nTimesMode;
        std::vector<std::string> m_vLines;
        bool m_bDrawn;
    };
    const SCase aCases[] = {
        {1, {"Leaves 120", "Cards 3"}, true},
        {3, {"Leaves 120"}, true},
        {0, {"Leaves 120", "Cards 3"}, false}, // no statistics, no lines
    };
    for (const SCase& rCase : aCases)
    {
        SCOPED_TRACE("times mode " + std::to_string(rCase.m_nTimesMode));
        m_pEditor->SetTimesMode(rCase.m_nTimesMode);
        // Pixels where the lines belong, and of a wider area round the icon.
        std::vector<std::array<int, 3>> avInside[2], avAround[2];
        for (int nWith = 0; nWith < 2; ++nWith)
        {
            SDrawnTree tree;
            CGenerator* g = tree.apChildren[2];
            if (nWith == 1)
                g->m_vTextLines = rCase.m_vLines;
            Draw(&tree.model);
            const EyeVec2 p = g->m_vecGraphPosition;
            // Line k hangs 0.4 high from 0.4 x (k + 2) below the centre.
            const float fBottom = p.y - 0.4f * static_cast<float>(rCase.m_vLines.size() + 2) - 0.1f;
            avInside[nWith] = PixelsIn(EyeVec2(p.x - 3.5f, fBottom), EyeVec2(p.x - 0.9f, p.y - 0.75f));
            avAround[nWith] = PixelsIn(p - EyeVec2(5.0f, 2.5f), p + EyeVec2(1.8f, 1.5f));
            m_pEditor->SetTreeModel(nullptr);
        }
        const int nChanged = CountDifferent(avInside[0], avInside[1]);
        if (rCase.m_bDrawn)
            EXPECT_GT(nChanged, 15) << "pixels changed by the lines";
        else
            EXPECT_EQ(nChanged, 0);
        EXPECT_EQ(CountDifferent(avAround[0], avAround[1]), nChanged) << "nothing changes elsewhere";
    }
    m_pEditor->SetTimesMode(0);
}
